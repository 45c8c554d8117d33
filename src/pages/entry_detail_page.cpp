/*
 * Builds the detail page of one entry as a title bar with edit and delete buttons over a stack of
 * three views: loading, the entry's scrolled field rows with a metadata card, and a not-found
 * message. The first show defers load until the navigator's first frame; load reads the entry
 * through the kind's view, then its tags, then switches to the entry or not-found view, and
 * afterEdit repeats that read once the edit page closes. Each field is a DetailFieldRow, which
 * masks secrets with bullets, copies through the clipboard or its auto-clear service and wipes its
 * value when destroyed. view_ gates editing and deletion: both act only while the entry view
 * shows.
 */
#include "pages/entry_detail_page.h"
#include "core/util/json_reader.h"
#include "ui/secret_text.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_metadata_card.h"
#include "entry_views/entry_kind_view.h"
#include "pages/page_routes.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/clipboard_service.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "ui/shown_date.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/circular_progress.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_card.h"
#include "widgets/detail_label_value.h"
#include "widgets/icon_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Icon = AppIcons::Icon;

// Reads the accent from the current theme at each call; primaryButton hands the function itself to
// the button, not a colour fixed at creation.
QColor accentMark() {
  return AppTheme::current().accentMark;
}

// Used for the rows' copy buttons and for the title bar's edit and delete; those two are made with
// a null parent and handed to the app bar.
IconButton *primaryButton(Icon icon, const QString &name, QWidget *parent) {
  auto *b = new IconButton(icon, name, parent); // named after its tooltip
  b->setColorFn(accentMark);
  return b;
}

// Counts code points, not UTF-16 units, so a character outside the BMP gets one bullet: "a😀" has
// QString size 3 but two UCS-4 units, giving two bullets.
QString bullets(const QString &value) {
  return QString(value.toUcs4().size(), QChar(0x2022));
}

QString errorText(const std::exception &e) {
  return userErrorText(e);
}

// The bold label of a row, as DetailLabelValue draws it.
QLabel *rowLabel(const QString &text, QWidget *parent) {
  // Plain text so a label is never taken as rich-text markup.
  auto *l = new QLabel(text, parent);
  l->setObjectName("detailLabel");
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700;"));
  return l;
}

} // namespace

// ---- BoundedTextBox

BoundedTextBox::BoundedTextBox(const QString &text, QWidget *parent) : QScrollArea(parent) {
  // The object name is the selector the stylesheet below styles, so the border applies to this box
  // only and not to nested scroll areas.
  setObjectName("boundedTextBox");
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar only when the text overflows the box.
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab stops at the text inside, which is named; the frame is no stop.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Caps the box itself; heightForWidth caps its hint at the same value, past which the text
  // scrolls.
  setMaximumHeight(kMaxHeight);
  const ThemeData &th = AppTheme::current();
  setStyleSheet(QStringLiteral("QScrollArea#boundedTextBox { border: 1px solid %1; border-radius: 8px;"
                               " background: transparent; }")
                    .arg(AppTheme::cssColor(th.divider)));
  // With the stylesheet's transparent background, the page surface shows through the box.
  viewport()->setAutoFillBackground(false);
  // Wraps anywhere in a word longer than the box, so it never widens it.
  text_ = new SelectableText(text);
  text_->setObjectName("detailValue");
  text_->setContentsMargins(7, 7, 7, 7);
  text_->setStyleSheet(QStringLiteral("font-size: 13px;"));
  setWidget(text_);
}

// The width taken off for the scroll bar is taken even when no bar shows, so the text wraps at the
// width it would have with one. With a 1-pixel frame and a 12-pixel bar, width 300 gives inner 300
// - 2 - 12 = 286; text 120 high gives 122, text 500 high gives 190. qMax keeps inner at least 1
// for very narrow widths.
int BoundedTextBox::heightForWidth(int width) const {
  const int frame = 2 * frameWidth();
  const int inner = qMax(1, width - frame - verticalScrollBar()->sizeHint().width());
  return qMin(kMaxHeight, text_->heightForWidth(inner) + frame);
}

QSize BoundedTextBox::sizeHint() const {
  // Before the first layout the width may still be tiny; at least 200 keeps the hinted height from
  // being that of text wrapped into a sliver.
  const int w = qMax(width(), 200);
  return QSize(w, heightForWidth(w));
}

QSize BoundedTextBox::minimumSizeHint() const {
  return QSize(80, qMin(kMaxHeight, 40));
}

// ---- DetailFieldRow

DetailFieldRow::DetailFieldRow(const DetailRowDef &def, const DetailPageDef &page, const QString &value,
                               QWidget *parent, bool unreadable)
    : QWidget(parent), def_(def), page_(page), value_(unreadable ? QString() : value),
      unreadable_(unreadable) {
  // An unreadable field keeps no value at all (value_ is empty), so nothing of it can be shown,
  // revealed or copied.
  setObjectName("detailFieldRow");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(label());
  // A boxed row puts its label above a BoundedTextBox and has no reveal or copy buttons; Ctrl+C on
  // its value still copies through the event filter.
  if (def_.boxed) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(rowLabel(label(), this), 0, Qt::AlignLeft);
    auto *box = new BoundedTextBox(shownValue(), this);
    column->addWidget(box);
    value_label_ = box->textLabel();
  } else {
    // An inline row: the label-value pair takes the stretch, the optional reveal and copy buttons
    // sit at its right.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *pair = new DetailLabelValue(label(), shownValue(), this);
    value_label_ = pair->valueWidget();
    row->addWidget(pair, 1);
    // Only a readable secret gets a reveal toggle; it starts hidden, as revealed_ is false.
    if (isSecret() && !unreadable_) {
      reveal_ = new IconButton(Icon::Eye, OwnTexts::of().mostrar(), this);
      reveal_->setObjectName("detailReveal");
      connect(reveal_, &QAbstractButton::clicked, this, [this] { setRevealed(!revealed_); });
      row->addWidget(reveal_, 0, Qt::AlignVCenter);
    }
    if (def_.copyable() && !unreadable_) {
      // The button is named "copy" followed by the row's label, so each copy button has its own
      // tooltip.
      copy_ = primaryButton(Icon::Copy, OwnTexts::of().copiar() + QStringLiteral(" ") + label(), this);
      copy_->setObjectName("detailCopy");
      connect(copy_, &QAbstractButton::clicked, this, [this] { copy(); });
      row->addWidget(copy_, 0, Qt::AlignVCenter);
    }
  }
  // Tab reaches the value; the ring shows where the focus is.
  value_label_->setFocusPolicy(Qt::StrongFocus);
  value_label_->setAccessibleName(label());
  FocusRing::install(value_label_, FocusRing::Shape::Rounded, 4);
  // The filter on the value and on both buttons routes Ctrl+C from any of them through
  // eventFilter.
  value_label_->installEventFilter(this);
  if (copy_)
    copy_->installEventFilter(this);
  if (reveal_)
    reveal_->installEventFilter(this);
}

QString DetailFieldRow::label() const {
  return def_.label();
}

bool DetailFieldRow::isSecret() const {
  return def_.secret;
}

QString DetailFieldRow::shownValue() const {
  // The order decides: an unreadable row shows only its notice, a date row shows the formatted
  // date even when marked secret, and only then is a hidden secret masked.
  if (unreadable_)
    return OwnTexts::of().campoIlegible();
  if (def_.date)
    return shownDate(value_);
  return isSecret() && !revealed_ ? bullets(value_) : value_;
}

// Ignored for rows that are not secret or did not decrypt; otherwise the text, the eye icon and
// the tooltip change together.
void DetailFieldRow::setRevealed(bool revealed) {
  if (!isSecret() || unreadable_)
    return;
  revealed_ = revealed;
  value_label_->setText(shownValue());
  if (reveal_) {
    const QString name = revealed_ ? OwnTexts::of().ocultar() : OwnTexts::of().mostrar();
    reveal_->setIconShape(revealed_ ? Icon::EyeOff : Icon::Eye);
    reveal_->setToolTip(name);
  }
}

QString DetailFieldRow::copiedMessage() const {
  // copiedKey and copiedFixed are member-function pointers into S and OwnTexts; the row's own key
  // wins, the fixed text is the fallback, and the page's suffix, when set, is appended.
  const QString base = def_.copiedKey ? (S::of().*def_.copiedKey)() : (OwnTexts::of().*def_.copiedFixed)();
  return page_.copiedSuffix ? base + (OwnTexts::of().*page_.copiedSuffix)() : base;
}

DetailFieldRow::~DetailFieldRow() {
  // The value's widget wipes its own copy; a value held anywhere else than
  // in this row is left alone.
  SecretText::wipeUnshared(value_, 1);
}

void DetailFieldRow::copy() {
  // An unreadable row has no value to copy, and a non-copyable row copies nothing even on Ctrl+C.
  if (!def_.copyable() || unreadable_)
    return;
  // The clipboard gets a copy of its own: the row wipes its value as it goes.
  const QString copied(value_.constData(), value_.size());
  // Secrets, and every value on pages with allCopiesAutoClear, go through the auto-clear service
  // with this row as its context; other values go straight to the clipboard and the confirmation
  // shows for copiedMs.
  if (isSecret() || page_.allCopiesAutoClear) {
    ClipboardService::instance().copyWithAutoClear(copied, this, copiedMessage(), page_.copiedMs);
  } else {
    QGuiApplication::clipboard()->setText(copied);
    SnackBar::show(copiedMessage(), page_.copiedMs);
  }
}

bool DetailFieldRow::eventFilter(QObject *watched, QEvent *event) {
  // Only the Copy key sequence on a copyable row is taken; returning true stops the event, so the
  // label's own copy never sees it.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) &&
      def_.copyable()) {
    // A part of a plain value the user selected is copied as selected; a
    // secret always goes through the copy path (never its bullets, never
    // unmarked).
    if (!isSecret() && watched == value_label_ && value_label_->hasSelectedText())
      return QWidget::eventFilter(watched, event);
    copy();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- EntryDetailPage

EntryDetailPage::EntryDetailPage(EntryKind kind, const QString &id, QWidget *parent)
    : QWidget(parent), kindView_(entryKindView(kind)), id_(id) {
  setObjectName("entryDetailPage");
  AppTheme::setSurface(this, "surfaceContainer");
  // The default factory copies the entry into the optional PageRoutes takes, then wipes that
  // copy's texts once the edit page has been built.
  editPage_ = [](EntryKind k, const ColumnMap &entry) {
    std::optional<ColumnMap> copy(entry);
    QWidget *page = PageRoutes::addEditPage(k, copy);
    json_reader::wipeTexts(*copy);
    return page;
  };

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Edit and delete stay hidden except in the entry view.
  edit_ = primaryButton(Icon::EditNote, OwnTexts::of().editar(), nullptr);
  edit_->setObjectName("detailEdit");
  delete_ = primaryButton(Icon::Delete, S::of().eliminar(), nullptr);
  delete_->setObjectName("detailDelete");
  connect(edit_, &QAbstractButton::clicked, this, [this] { edit(); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { requestDelete(); });
  // loadingTitle is a member-function pointer into S; the title changes again with each view.
  appBar_ = new CustomAppBar((S::of().*def().loadingTitle)(), {edit_, delete_}, nullptr, true, false, this);
  column->addWidget(appBar_);

  // The body stacks the loading, entry and not-found views; the show* methods switch between them
  // with setCurrentWidget.
  body_ = new QStackedWidget(this);
  column->addWidget(body_, 1);

  loading_ = new QWidget(body_);
  auto *loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new CircularProgress(loading_), 0, Qt::AlignHCenter);
  // The "updating" text shows only for kinds whose description asks for it.
  if (def().loadingText) {
    loadingText_ = new QLabel(S::of().actualizando(), loading_);
    loadingText_->setTextFormat(Qt::PlainText);
    loadingColumn->addSpacing(12);
    loadingColumn->addWidget(loadingText_, 0, Qt::AlignHCenter);
  }
  loadingColumn->addStretch(1);
  body_->addWidget(loading_);

  entryArea_ = new QScrollArea(body_);
  entryArea_->setObjectName("detailScroll");
  entryArea_->setWidgetResizable(true);
  entryArea_->setFrameShape(QFrame::NoFrame);
  entryArea_->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  entryArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  entryArea_->setStyleSheet(QStringLiteral("QScrollArea#detailScroll { background: transparent; }"));
  entryArea_->viewport()->setAutoFillBackground(false);
  body_->addWidget(entryArea_);

  notFound_ = new QLabel(body_);
  notFound_->setObjectName("detailNotFound");
  notFound_->setTextFormat(Qt::PlainText);
  notFound_->setAlignment(Qt::AlignCenter);
  notFound_->setWordWrap(true);
  notFound_->setContentsMargins(24, 0, 24, 0);
  body_->addWidget(notFound_);

  // The page starts loading but reads nothing here; the read waits for the first show.
  showLoading();
}

EntryKind EntryDetailPage::kind() const {
  return kindView_.kind;
}

const DetailPageDef &EntryDetailPage::def() const {
  return kindView_.detail;
}

QString EntryDetailPage::title() const {
  return appBar_->title();
}

void EntryDetailPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // loaded_ makes the read happen once per page; later shows, and shows after a direct load(), do
  // nothing. Without a navigator the read is immediate.
  if (loaded_)
    return;
  loaded_ = true;
  Navigator *nav = Navigator::of(this);
  if (!nav) {
    load();
    return;
  }
  // The first frame shows the page as it stands, its title bar over the
  // loading view; the entry is read and its rows built right after it, and
  // come into the transition still running.
  firstLoadPending_ = true;
  // If load() runs directly before this frame, it clears firstLoadPending_, and this deferred call
  // does nothing.
  nav->afterFirstFrame(this, [this] {
    if (firstLoadPending_)
      load();
  });
}

void EntryDetailPage::keyPressEvent(QKeyEvent *event) {
  // Only a bare Escape closes the page; with modifiers the key goes on to QWidget.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Navigator::closePage(this);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Kinds that read the database and have readById read the entry anew by id; the others look it up
// in the stores' loaded lists. Either may throw, which the callers turn into a message.
std::shared_ptr<const EntryCommon> EntryDetailPage::read(const AppStores &stores) const {
  const std::string id = id_.toStdString();
  if (def().readsDatabase && kindView_.readById)
    return kindView_.readById(id);
  return kindView_.lookup(stores, id);
}

// tagNames_ is replaced only when the whole lookup succeeds.
void EntryDetailPage::readTags(const AppStores &stores) {
  try {
    QStringList names;
    for (const Tag &t : stores.tags.getTagsForEntity(id_.toStdString(), kindView_.entityType))
      names << QString::fromStdString(t.name);
    tagNames_ = names;
  } catch (const std::exception &) {
    // A failing tag lookup keeps the names the page had.
  }
}

void EntryDetailPage::load() {
  // Setting both flags here keeps showEvent and the deferred first-frame call from reading a
  // second time. Without stores the page stays in the loading view.
  loaded_ = true;
  firstLoadPending_ = false;
  AppStores *stores = storesOf(this);
  if (!stores)
    return;
  showLoading();
  try {
    // A null result means no entry has this id; an exception carries the read's own error.
    entry_ = read(*stores);
  } catch (const std::exception &e) {
    // The read's own message in place of the entry (a vault that does not
    // open, a field that does not decrypt).
    entry_.reset();
    showNotFound(errorText(e));
    // Each outcome, failed, missing or found, ends by telling the navigator once the view has been
    // switched.
    if (Navigator *nav = Navigator::of(this))
      nav->refreshEntering(this);
    return;
  }
  if (!entry_) {
    showNotFound(def().notFoundText());
    if (Navigator *nav = Navigator::of(this))
      nav->refreshEntering(this);
    return;
  }
  readTags(*stores);
  showEntry();
  if (Navigator *nav = Navigator::of(this))
    nav->refreshEntering(this);
}

void EntryDetailPage::edit() {
  // Only in the entry view, where the buttons show and entry_ is set.
  if (view_ != View::Entry || !entry_)
    return;
  Navigator *nav = Navigator::of(this);
  // The entry's texts, its password among them, are wiped once the page has its own.
  ColumnMap map = kindView_.toMap(*entry_);
  QWidget *page = editPage_ ? editPage_(kind(), map) : nullptr;
  json_reader::wipeTexts(map);
  // A page the factory built but that cannot be pushed without a navigator is deleted here rather
  // than leaked.
  if (!page || !nav) {
    delete page;
    return;
  }
  // Whatever result the edit page returns, the entry is read anew.
  nav->pushForResult(
      page, this, [this](const QVariant &) { afterEdit(); }, RouteTransition::Plain);
}

// Also runs after an edit that was cancelled; the entry may meanwhile have been changed or
// deleted.
void EntryDetailPage::afterEdit() {
  AppStores *stores = storesOf(this);
  if (!stores)
    return;
  if (def().loadingWhileRefreshing)
    showLoading();
  std::shared_ptr<const EntryCommon> fresh;
  try {
    // The home lists see the change; rows left out of them are said to be.
    if (def().reloadsStoreAfterEdit && kindView_.load(*stores) > 0)
      SnackBar::show(OwnTexts::of().entradasNoLeidas());
    fresh = read(*stores);
  } catch (const std::exception &e) {
    // The message, and the values the page had.
    SnackBar::show(errorText(e));
    // On failure entry_ keeps the values read before the edit and the rows are rebuilt from them.
    if (entry_)
      showEntry();
    else
      showNotFound(def().notFoundText());
    return;
  }
  entry_ = fresh;
  // An entry deleted while editing ends in the not-found view.
  if (!entry_) {
    showNotFound(def().notFoundText());
    return;
  }
  readTags(*stores);
  showEntry();
}

void EntryDetailPage::requestDelete() {
  if (view_ != View::Entry || !entry_)
    return;
  // Each callback holds a QPointer, so an answer given after the page is destroyed deletes
  // nothing.
  QPointer<EntryDetailPage> self(this);
  switch (def().deleteFlow) {
  case DeleteFlow::Confirm:
    showConfirmDialog(this, deleteRecordQuestion(), {.id = id_, .lastFunc = [self] {
                                                       if (self)
                                                         self->deleteNow();
                                                     }});
    return;
  case DeleteFlow::Alert: {
    // A dismissible dialog; a dismissal finishes with a result that is not kYes, so only the
    // delete button deletes.
    auto *dialog = new AppDialog(this, /*dismissible=*/true);
    dialog->setObjectName("detailDeleteDialog");
    dialog->setDestructive(true);
    dialog->setTitle((S::of().*def().deleteQuestion)());
    dialog->setText(S::of().accionNoDeshacer());
    dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
    dialog->addAction(S::of().eliminar(), [dialog] { dialog->done(AppDialog::kYes); });
    connect(dialog, &AppDialog::finished, this, [self](int answer) {
      if (self && answer == AppDialog::kYes)
        self->deleteNow();
    });
    dialog->open();
    return;
  }
  // This kind deletes with no question asked.
  case DeleteFlow::AtOnce:
    deleteNow();
    return;
  }
}

void EntryDetailPage::deleteNow() {
  AppStores *stores = storesOf(this);
  if (!stores)
    return;
  try {
    // On success the page closes; on failure it stays open in the entry view.
    kindView_.remove(*stores, id_.toStdString());
  } catch (const std::exception &e) {
    // Reported, and the page stays with the entry.
    SnackBar::show(errorText(e));
    return;
  }
  Navigator::closePage(this);
}

void EntryDetailPage::showLoading() {
  // The previous content stays in the scroll area, hidden, until the next showEntry or
  // showNotFound replaces it.
  view_ = View::Loading;
  appBar_->setTitle((S::of().*def().loadingTitle)());
  edit_->setVisible(false);
  delete_->setVisible(false);
  body_->setCurrentWidget(loading_);
}

void EntryDetailPage::showNotFound(const QString &text) {
  view_ = View::NotFound;
  appBar_->setTitle((S::of().*def().fallbackTitle)());
  edit_->setVisible(false);
  delete_->setVisible(false);
  notFound_->setText(text);
  // rows_ and metadata_ are forgotten before their widgets go, so the getters never return rows
  // that are about to be deleted.
  rows_.clear();
  metadata_ = nullptr;
  // takeWidget hands the old content back; deleteLater destroys it, and the rows' wipes of their
  // values run, only once control returns to the event loop.
  if (QWidget *old = entryArea_->takeWidget())
    old->deleteLater();
  body_->setCurrentWidget(notFound_);
}

void EntryDetailPage::showEntry() {
  view_ = View::Entry;
  appBar_->setTitle(kindView_.title(*entry_));
  edit_->setVisible(true);
  delete_->setVisible(true);
  // buildEntryView clears rows_ and fills it with the new rows before the old content is taken out
  // and scheduled for deletion.
  QWidget *content = buildEntryView();
  if (QWidget *old = entryArea_->takeWidget())
    old->deleteLater();
  entryArea_->setWidget(content);
  body_->setCurrentWidget(entryArea_);
}

QWidget *EntryDetailPage::buildEntryView() {
  const DetailPageDef &d = def();
  const EntryCommon &e = *entry_;
  auto *content = new QWidget;
  content->setObjectName("detailContent");
  content->setAttribute(Qt::WA_TranslucentBackground);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(d.margin, d.margin, d.margin, d.margin);
  column->setSpacing(0);

  auto *fields = new CustomCard({}, content);
  fields->setObjectName("detailFieldsCard");
  // Each row keeps references to its rowDef and to d, which live in the kind's view, not copies of
  // them.
  rows_.clear();
  // A row with no column name can never be unreadable.
  auto unreadable = [&e](const char *name) {
    return name && std::find(e.undecryptable.begin(), e.undecryptable.end(), name) != e.undecryptable.end();
  };
  for (const DetailRowDef &rowDef : d.rows) {
    const QString value = rowDef.value(e);
    const bool unread = unreadable(rowDef.column);
    // An empty optional field is skipped, but an unreadable one still shows, so the failure is
    // visible; spacing goes between rows only, never before the first.
    if (rowDef.onlyWhenFilled && value.isEmpty() && !unread)
      continue;
    if (!rows_.isEmpty())
      fields->addSpacing(12);
    auto *row = new DetailFieldRow(rowDef, d, value, fields, unread);
    fields->addWidget(row);
    rows_ << row;
  }
  column->addWidget(fields);
  column->addSpacing(12);

  // A missing date becomes an empty text.
  auto text = [](const std::optional<std::string> &s) {
    return QString::fromStdString(s.value_or(std::string()));
  };
  EntityMetadataCard::Params meta{.isFavorite = e.isFavorite,
                                  .tags = tagNames_,
                                  .createdAt = text(e.createdAt),
                                  .modifiedAt = text(e.modifiedAt),
                                  .modificationCount = e.modificationCount.value_or(0)};
  // Labels are set only for kinds that format dates; otherwise the card's own labels are used.
  if (d.formatsDates) {
    meta.createdLabel = S::of().fechaCreado() + QStringLiteral(":");
    meta.modifiedLabel = S::of().ultimaModificacion() + QStringLiteral(":");
    meta.modificationsLabel = S::of().modificaciones(); // ends in its own colon
  }
  // Credentials keep their dates encrypted: one may not decrypt either.
  if (unreadable("created_at"))
    meta.createdAt = OwnTexts::of().campoIlegible();
  if (unreadable("modified_at"))
    meta.modifiedAt = OwnTexts::of().campoIlegible();
  metadata_ = new EntityMetadataCard(meta, content);
  column->addWidget(metadata_);
  column->addStretch(1);
  return content;
}
