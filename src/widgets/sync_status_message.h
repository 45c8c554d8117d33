#pragma once

#include <QWidget>
#include <optional>

class CircularProgress;
class QLabel;

// The status line of the sync dialogs: while loading a progress indicator
// alone, else the error in the theme's error colour, else the status text,
// else nothing. Always plain text.
class SyncStatusMessage : public QWidget {
  Q_OBJECT
public:
  explicit SyncStatusMessage(QWidget *parent = nullptr);
  void set(const std::optional<QString> &statusMessage, const std::optional<QString> &errorMessage,
           bool isLoading);

  bool showsProgress() const;
  // The line shown; empty while loading or when nothing is shown.
  QString text() const;
  bool showsError() const { return showsError_; }

private:
  void applyColour();

  CircularProgress *progress_;
  QLabel *label_;
  bool showsError_ = false;
};
