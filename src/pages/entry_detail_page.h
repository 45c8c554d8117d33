#pragma once

#include "core/model/entry_model.h"

#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class CustomAppBar;
class EntityMetadataCard;
class IconButton;
class QLabel;
class QStackedWidget;
class SelectableText;
struct AppStores;
struct DetailPageDef;
struct DetailRowDef;
struct EntryKindView;

// Selectable text in a framed box that grows with it up to `maxHeight` and
// scrolls beyond, with a scroll bar only then.
class BoundedTextBox : public QScrollArea {
  Q_OBJECT
public:
  static constexpr int kMaxHeight = 190;
  explicit BoundedTextBox(const QString &text, QWidget *parent = nullptr);
  SelectableText *textLabel() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  SelectableText *text_;
};

// One field row of a detail page: the label above the value, then the reveal
// toggle of a secret and the copy button. Ctrl+C anywhere in the row copies
// the way its button does.
class DetailFieldRow : public QWidget {
  Q_OBJECT
public:
  // `unreadable`: the stored field did not decrypt; the row says so in place
  // of a value, and has nothing to reveal or copy.
  DetailFieldRow(const DetailRowDef &def, const DetailPageDef &page, const QString &value,
                 QWidget *parent = nullptr, bool unreadable = false);
  // The value is wiped where it lies: it may be a password.
  ~DetailFieldRow() override;

  const DetailRowDef &def() const { return def_; }
  QString label() const;
  QString value() const { return value_; }
  // What the row shows: a bullet per character of a hidden secret.
  QString shownValue() const;
  bool isSecret() const;
  bool isUnreadable() const { return unreadable_; }
  bool isRevealed() const { return revealed_; }
  void setRevealed(bool revealed);
  // Copies the real value and confirms it; secrets through the auto-clear.
  void copy();
  // The confirmation the copy shows.
  QString copiedMessage() const;

  SelectableText *valueLabel() const { return value_label_; }
  IconButton *copyButton() const { return copy_; }
  IconButton *revealButton() const { return reveal_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  const DetailRowDef &def_;
  const DetailPageDef &page_;
  QString value_;
  bool unreadable_ = false;
  bool revealed_ = false;
  SelectableText *value_label_ = nullptr;
  IconButton *copy_ = nullptr;
  IconButton *reveal_ = nullptr;
};

// The detail page of an entry of any kind, laid out from the kind's
// description: its field rows with their copy buttons, the metadata card,
// and editing and deletion in the title bar. An id that names no entry
// shows the not-found view.
class EntryDetailPage : public QWidget {
  Q_OBJECT
public:
  enum class View { Loading, Entry, NotFound };
  // Builds the edit page for an entry; null when there is none (yet).
  using EditPageFactory = std::function<QWidget *(EntryKind kind, const ColumnMap &entry)>;

  EntryDetailPage(EntryKind kind, const QString &id, QWidget *parent = nullptr);

  EntryKind kind() const;
  QString id() const { return id_; }
  View view() const { return view_; }
  QString title() const;
  // The entry shown; null in the loading and not-found views.
  const EntryCommon *entry() const { return view_ == View::Entry ? entry_.get() : nullptr; }
  QStringList tagNames() const { return tagNames_; }

  CustomAppBar *appBar() const { return appBar_; }
  IconButton *editButton() const { return edit_; }
  IconButton *deleteButton() const { return delete_; }
  QList<DetailFieldRow *> rows() const { return rows_; }
  EntityMetadataCard *metadataCard() const { return metadata_; }
  QLabel *notFoundLabel() const { return notFound_; }

  // The edit page comes from PageRoutes unless replaced here.
  void setEditPageFactory(EditPageFactory factory) { editPage_ = std::move(factory); }

  // Reads the entry and its tags anew; done once when the page first shows.
  void load();
  // Opens the edit page and reads the entry anew once it has closed.
  void edit();
  // Asks as the kind does, then deletes through the kind's store.
  void requestDelete();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  const DetailPageDef &def() const;
  std::shared_ptr<const EntryCommon> read(const AppStores &stores) const;
  void readTags(const AppStores &stores);
  void afterEdit();
  void deleteNow();
  void showLoading();
  void showEntry();
  void showNotFound(const QString &text);
  QWidget *buildEntryView();

  const EntryKindView &kindView_;
  QString id_;
  View view_ = View::Loading;
  bool loaded_ = false;
  bool firstLoadPending_ = false; // the first read waits for the first frame
  std::shared_ptr<const EntryCommon> entry_;
  QStringList tagNames_;
  EditPageFactory editPage_;

  CustomAppBar *appBar_;
  IconButton *edit_;
  IconButton *delete_;
  QStackedWidget *body_;
  QWidget *loading_;
  QLabel *loadingText_ = nullptr;
  QScrollArea *entryArea_;
  QLabel *notFound_;
  QList<DetailFieldRow *> rows_;
  EntityMetadataCard *metadata_ = nullptr;
};
