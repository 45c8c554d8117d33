/*
 * Adds or edits one entry of a given kind, building its form lazily inside a stack whose first
 * page holds a spinner or an error. In edit mode the constructor schedules loadTags, which reads
 * the entry's linked tags and then calls showBody; in add mode showBody first runs from showEvent.
 * showBody records the starting fields, tag ids and favourite flag, and hasUnsavedChanges compares
 * against that record to decide whether leave asks before discarding. On confirm the form is
 * validated, save stores the entry and its tag links through the kind's store function, and
 * closeOnce pops the page. The flags saving_ and closed_ stop a second save or a second close.
 */
#include "pages/add_edit_page.h"
#include "core/util/json_reader.h"
#include "ui/secret_text.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/entry_save.h"
#include "core/util/local_time.h"
#include "entry_views/entry_form.h"
#include "entry_views/tag_favorite_selector.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/circular_progress.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_button.h"
#include "widgets/custom_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// True when any tag in the list has this id; a linear scan.
bool sameId(const std::vector<Tag> &tags, const std::string &id) {
  return std::any_of(tags.begin(), tags.end(), [&](const Tag &t) { return t.id == id; });
}

// Keeps list order, so comparing two results is order-sensitive: the same tags in a different
// order count as a change.
std::vector<std::string> idsOf(const std::vector<Tag> &tags) {
  std::vector<std::string> ids;
  ids.reserve(tags.size());
  for (const Tag &t : tags)
    ids.push_back(t.id);
  return ids;
}

} // namespace

AddEditPage::~AddEditPage() {
  // The form wipes its fields' texts once nothing else holds them.
  startFields_.clear();
  // The copy of the edited record is wiped in place as well, since it may hold a password.
  if (entry_)
    json_reader::wipeTexts(*entry_);
}

AddEditPage::AddEditPage(EntryKind kind, std::optional<ColumnMap> entry, QWidget *parent)
    : QWidget(parent), kind_(kind), entry_(std::move(entry)) {
  setObjectName("addEditPage");
  AppTheme::setSurface(this, "surfaceContainer");
  if (entry_) {
    // Marked as favourite only when the column is a number equal to 1. A missing, null, textual or
    // 0 value leaves it false.
    auto flag = entry_->find("is_favorite");
    isFavorite_ = flag != entry_->end() && flag->is_number() && flag->get<double>() == 1.0;
  }

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The back arrow goes through leave(), the same as Escape, so the unsaved-changes check covers
  // both.
  appBar_ = new CustomAppBar(QString(), {}, nullptr, true, false, this);
  appBar_->setOnBack([this] { leave(); });
  outer->addWidget(appBar_);

  auto *stackHolder = new QWidget(this);
  // Index 0 is the spinner or load-error page and index 1 holds the form; showBody switches to 1.
  stack_ = new QStackedLayout(stackHolder);
  auto *spinnerPage = new QWidget(stackHolder);
  auto *spinnerBox = new QVBoxLayout(spinnerPage);
  spinner_ = new CircularProgress(spinnerPage);
  loadError_ = new QLabel(spinnerPage);
  loadError_->setObjectName("loadError");
  loadError_->setWordWrap(true);
  loadError_->setAlignment(Qt::AlignCenter);
  loadError_->setTextFormat(Qt::PlainText);
  loadError_->hide();
  spinnerBox->addStretch(1);
  spinnerBox->addWidget(spinner_, 0, Qt::AlignCenter);
  spinnerBox->addWidget(loadError_);
  spinnerBox->addStretch(1);
  stack_->addWidget(spinnerPage);
  bodyHolder_ = new QWidget(stackHolder);
  new QVBoxLayout(bodyHolder_);
  bodyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(bodyHolder_);
  outer->addWidget(stackHolder, 1);

  // At this point confirm_ is still null, so only the title is set; showBody calls this again once
  // the button exists.
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &AddEditPage::retranslate);

  stack_->setCurrentIndex(0);
  if (entry_) {
    // Opens on the spinner; the links are read once the page is up.
    isLoading_ = true;
    // The zero-delay timer runs loadTags on the next event-loop turn, after the constructor has
    // returned.
    QTimer::singleShot(0, this, &AddEditPage::loadTags);
  }
}

// Prefers the shared stores. Otherwise it creates one store owned by the page on first use and
// returns that same store on every later call.
TagProvider &AddEditPage::tagStore() {
  if (AppStores *stores = storesOf(this))
    return stores->tags;
  // Outside a root view (a bare page) it makes do with a store of its own.
  if (!ownTags_)
    ownTags_ = new TagProvider(this);
  return *ownTags_;
}

void AddEditPage::retranslate() {
  const EntryFormDef &def = entryFormDef(kind_);
  const S &s = S::of();
  // def holds pointers to members of S, so each kind picks its own title text.
  appBar_->setTitle(isEditing() ? (s.*def.editTitle)() : (s.*def.addTitle)());
  if (confirm_)
    confirm_->setText(isEditing() ? s.actualizar() : (s.*def.addButton)());
}

void AddEditPage::loadTags() {
  const char *type = kindInfo(kind_).entityType;
  // loadTags is scheduled only in edit mode, so entry_ is set here. An entry with no id, or a null
  // id, gets an empty tag list without a lookup.
  const auto id = entry_->find("id");
  try {
    selectedTags_ = id != entry_->end() && !id->is_null()
                        ? tagStore().getTagsForEntity(entry_detail::textForm(*id), type)
                        : std::vector<Tag>();
  } catch (const std::exception &e) {
    // No form on a half-read entry: the message, and the back arrow.
    loadFailed_ = true;
    spinner_->hide();
    loadError_->setText(userErrorText(e));
    loadError_->show();
    SnackBar::show(userErrorText(e));
    return;
  }
  isLoading_ = false;
  showBody();
}

void AddEditPage::showBody() {
  // Called once per page: from loadTags in edit mode, or from showEvent, which checks form_, in
  // add mode.
  TagProvider &tags = tagStore();

  auto *scroll = new QScrollArea(bodyHolder_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *body = new QWidget(scroll);
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(12, 8, 12, 16);
  auto *card = new CustomCard({}, body);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  form_ = new EntryForm(kind_, entry_, card);
  form_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  card->addWidget(form_);
  card->addSpacing(16);
  // The callbacks write the selector's choices straight into selectedTags_ and isFavorite_. Those
  // fields therefore always match the selector, and save and hasUnsavedChanges read them.
  selector_ = new TagFavoriteSelector(
      tags, selectedTags_, [this](const std::vector<Tag> &list) { selectedTags_ = list; }, isFavorite_,
      [this](bool value) { isFavorite_ = value; }, card);
  selector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  card->addWidget(selector_);
  card->addSpacing(20);
  confirm_ = new CustomButton(
      QString(), [this] { onConfirmPressed(); }, card);
  confirm_->setObjectName("confirmButton");
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(confirm_);
  row->addStretch(1);
  card->column()->addLayout(row);
  column->addWidget(card);
  column->addStretch(1);
  scroll->setWidget(body);
  bodyHolder_->layout()->addWidget(scroll);
  stack_->setCurrentIndex(1);
  // The baseline is taken after the form is filled from the entry, so a freshly opened page has no
  // unsaved changes.
  startFields_ = form_->fieldsState();
  startTags_ = idsOf(selectedTags_);
  startFavorite_ = isFavorite_;
  // Enter in the last one-line field confirms (nothing while a save runs).
  if (QLineEdit *last = form_->submitField())
    linkSubmit(last, confirm_);
  retranslate();
  // If the page is hidden, focused_ stays false and showEvent does the focusing later.
  if (isVisible())
    focusFirstFieldSoon();
}

void AddEditPage::focusFirstFieldSoon() {
  // Set before the timer fires, so showEvent does not schedule a second focus.
  focused_ = true;
  // Once the new fields are shown.
  QPointer<EntryForm> form(form_);
  // The form may be deleted before the timer fires; the guarded pointer then skips the call. The
  // timer is tied to the page, so it is dropped along with the page.
  QTimer::singleShot(0, this, [form] {
    if (form)
      form->focusFirstField();
  });
}

void AddEditPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Built once the page stands in the window, next to the stores.
  if (!form_ && !isLoading_ && !loadFailed_)
    showBody();
  if (!focused_ && form_)
    focusFirstFieldSoon();
}

void AddEditPage::keyPressEvent(QKeyEvent *event) {
  // Escape takes the same path as the back arrow, including the discard question.
  if (event->key() == Qt::Key_Escape) {
    leave();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppDialog *AddEditPage::discardDialog() const {
  return discard_;
}

bool AddEditPage::hasUnsavedChanges() const {
  // Before the form exists nothing can have been typed.
  if (!form_)
    return false;
  // Toggling the favourite on and then off again, or removing a tag and adding it back in the same
  // place, counts as no change.
  return form_->fieldsState() != startFields_ || idsOf(selectedTags_) != startTags_ ||
         isFavorite_ != startFavorite_;
}

void AddEditPage::leave() {
  // Ignored during a save, after closing, and while a discard question is still open, so repeated
  // Escape presses do not stack dialogs.
  if (saving_ || closed_)
    return;
  if (discard_ && !discard_->isClosed())
    return;
  if (!hasUnsavedChanges()) {
    closeOnce();
    return;
  }
  // Destructive: no default action, so Enter discards nothing.
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("discardChangesDialog");
  dialog->setDestructive(true);
  dialog->setTitle(OwnTexts::of().descartarCambiosTitulo());
  dialog->setText(OwnTexts::of().descartarCambiosTexto());
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  dialog->addAction(OwnTexts::of().descartar(), [dialog] { dialog->done(AppDialog::kYes); });
  QPointer<AddEditPage> self(this);
  // The page may be gone when the dialog finishes. Cancelling or dismissing leaves the page open.
  connect(dialog, &AppDialog::finished, this, [self](int answer) {
    if (self && answer == AppDialog::kYes)
      self->closeOnce();
  });
  discard_ = dialog;
  dialog->open();
}

void AddEditPage::onConfirmPressed() {
  if (!form_ || saving_ || closed_)
    return;
  // When validation fails, nothing is stored and focus moves to the first failing field.
  if (!form_->validateAndSave()) {
    if (QWidget *first = form_->firstFailing())
      first->setFocus(Qt::OtherFocusReason);
    return;
  }
  save(form_->value());
}

void AddEditPage::save(ColumnMap value) {
  AppStores *stores = storesOf(this);
  // With no shared stores, confirm does nothing: saving_ stays false and the button stays enabled.
  if (!stores)
    return;
  saving_ = true;
  confirm_->setEnabled(false);
  const EntryFormDef &def = entryFormDef(kind_);
  const std::string type = kindInfo(kind_).entityType;
  const bool adding = !isEditing();
  // Stored as 1 or 0, the same form the constructor reads back.
  value["is_favorite"] = isFavorite_ ? 1 : 0;
  EntrySave::prepareForSave(value, adding, localIsoNow());
  // The id is read after prepareForSave, so the links use whatever id that step left in the map. A
  // null id gives an empty string.
  const std::string id = value["id"].is_null() ? std::string() : entry_detail::textForm(value["id"]);
  const std::vector<Tag> selected = selectedTags_;
  TagProvider &tags = stores->tags;
  // Captures by reference and is handed to def.store to run there, so it must not be kept beyond
  // this call.
  auto links = [&] {
    if (adding) {
      for (const Tag &t : selected)
        tags.addTagToEntity(id, t.id, type);
      return;
    }
    // Read afresh, not the list loaded at start; removals first, in link
    // order, then additions in selection order.
    const std::vector<Tag> linked = tags.getTagsForEntity(id, type);
    // For example, with linked {a, b} and selected {b, c}, it removes a and then adds c; b is left
    // as it is.
    for (const Tag &t : linked)
      if (!sameId(selected, t.id))
        tags.removeTagFromEntity(id, t.id, type);
    for (const Tag &t : selected)
      if (!sameId(linked, t.id))
        tags.addTagToEntity(id, t.id, type);
  };
  try {
    // The tag store's pings wait for the commit.
    const QSignalBlocker quiet(&tags);
    def.store(*stores, value, adding, links);
  } catch (const std::exception &e) {
    // After a failure, the button works again and the typed values stay in the form.
    saving_ = false;
    confirm_->setEnabled(true);
    SnackBar::show(userErrorText(e));
    return;
  }
  emit tags.changed();
  saving_ = false;
  closeOnce();
}

void AddEditPage::closeOnce() {
  // closed_ is set before navigating, so a call that arrives while closePage runs returns at once.
  if (closed_)
    return;
  closed_ = true;
  if (confirm_)
    confirm_->setEnabled(false);
  // Only while it is the top page: never the page beneath.
  Navigator::closePage(this);
}
