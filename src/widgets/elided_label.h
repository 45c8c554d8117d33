#pragma once

#include <QLabel>

// One line of plain text that shrinks with its row: what does not fit ends
// in an ellipsis, and the full text is the tooltip and the accessible name.
// It asks for its text's width but needs only a few characters' worth, so a
// long text never makes its row, nor the page, wider than the window.
class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

  void setFullText(const QString &text);
  // What is drawn at the current width.
  QString shownText() const;
  bool isElided() const { return shownText() != text(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  // The longest prefix worth measuring: no row is wider than this many
  // characters, so a huge text costs no more than a long one.
  static constexpr int kMeasured = 512;
  QString measured() const;
  int boxWidth() const;
};
