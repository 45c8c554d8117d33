#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AppDialog;
class CustomAppBar;
class IconButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class TagProvider;

// Every tag of the vault, each with rename and delete. What it shows comes
// from the tag store; only a failed load is remembered here, so the page
// says why instead of spinning for ever.
class TagManagementPage : public QWidget {
  Q_OBJECT
public:
  explicit TagManagementPage(QWidget *parent = nullptr);

  enum class View { Loading, List, Empty, Failed };
  View view() const;
  // The tag cards in the store's order: the name label and the two buttons.
  struct Card {
    QString id;
    QLabel *name;
    IconButton *edit;
    IconButton *remove;
  };
  const QList<Card> &cards() const { return cards_; }
  QLabel *emptyLabel() const { return empty_; }
  QLabel *failureLabel() const { return failure_; }
  CustomAppBar *appBar() const { return appBar_; }

  // The dialogs of the tag at `index`; each closes itself.
  AppDialog *showEditDialog(int index);
  AppDialog *showDeleteDialog(int index);

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  TagProvider *store() const;
  void load();
  void rebuild();
  void retranslate();
  // Renames the tag; the reason when the name is refused (the dialog stays).
  std::optional<QString> rename(const QString &id, const QString &oldName, const QString &result);
  void remove(const QString &id);

  CustomAppBar *appBar_;
  QStackedWidget *body_;
  QWidget *list_;
  QVBoxLayout *listColumn_;
  QLabel *empty_;
  QLabel *failure_;
  QList<Card> cards_;
  std::optional<QString> loadError_;
  bool followed_ = false;
  bool renamed_ = false; // the last rename changed the tag
};
