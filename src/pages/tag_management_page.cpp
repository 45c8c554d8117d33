#include "pages/tag_management_page.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/circular_progress.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_card.h"
#include "widgets/custom_form_field.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
enum Page { kLoading = 0, kList = 1, kEmpty = 2, kFailed = 3 };

class TagMark : public QWidget {
public:
  explicit TagMark(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    AppIcons::paint(p, AppIcons::Icon::Label, QRectF(rect()), AppTheme::current().accentMark);
  }
};

QLabel *centredText(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(24, 0, 24, 0);
  return label;
}

// The large body style in the theme's muted text colour.
void mute(QLabel *label) {
  const ThemeData &th = AppTheme::current();
  QColor c = th.onSurface;
  c.setAlphaF(0.6f);
  label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;")
                           .arg(th.textStyle(TextRole::bodyLarge).size)
                           .arg(AppTheme::cssColor(c)));
}
} // namespace

TagManagementPage::TagManagementPage(QWidget *parent) : QWidget(parent) {
  setObjectName("tagManagementPage");
  AppTheme::setSurface(this, "surfaceContainer");
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  appBar_ = new CustomAppBar(QString(), {}, nullptr, true, true, this);
  outer->addWidget(appBar_);

  body_ = new QStackedWidget(this);
  auto *loading = new QWidget(body_);
  auto *loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new CircularProgress(loading), 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  body_->addWidget(loading);

  auto *scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll);
  AppTheme::setSurface(list_, "surfaceContainer");
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(16, 16, 16, 16);
  listColumn_->setSpacing(8);
  listColumn_->addStretch(1);
  scroll->setWidget(list_);
  body_->addWidget(scroll);

  empty_ = centredText(body_, "tagsEmpty");
  body_->addWidget(empty_);
  failure_ = centredText(body_, "tagsFailure");
  body_->addWidget(failure_);
  outer->addWidget(body_, 1);

  retranslate();
  rebuild();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &TagManagementPage::retranslate);
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &TagManagementPage::retranslate);
  // After the first frame, without waiting.
  QTimer::singleShot(0, this, &TagManagementPage::load);
}

void TagManagementPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The keys are in the page as it opens, on its first control, the back
  // one (the bar makes it as it shows): Escape, which the controls leave
  // alone, reaches the page from there. The page itself is no stop.
  QTimer::singleShot(0, this, [this] {
    QWidget *focus = QApplication::focusWidget();
    if (isVisible() && (!focus || !isAncestorOf(focus)) && appBar_->backButton())
      appBar_->backButton()->setFocus(Qt::OtherFocusReason);
  });
}

void TagManagementPage::keyPressEvent(QKeyEvent *event) {
  // Escape leaves, as the back control does (a dialog takes its own).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Navigator::closePage(this);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

TagProvider *TagManagementPage::store() const {
  AppStores *stores = storesOf(this);
  return stores ? &stores->tags : nullptr;
}

void TagManagementPage::load() {
  TagProvider *tags = store();
  if (!tags)
    return;
  if (!followed_) {
    followed_ = true;
    connect(tags, &NotifyingStore::changed, this, &TagManagementPage::rebuild);
  }
  try {
    loadError_.reset();
    tags->loadTags();
  } catch (const std::exception &e) {
    // The store stays marked as loading: show why instead of a spinner.
    loadError_ = userErrorText(e);
    rebuild();
    SnackBar::show(*loadError_);
  }
}

TagManagementPage::View TagManagementPage::view() const {
  switch (body_->currentIndex()) {
  case kList:
    return View::List;
  case kEmpty:
    return View::Empty;
  case kFailed:
    return View::Failed;
  default:
    return View::Loading;
  }
}

void TagManagementPage::rebuild() {
  for (const Card &card : cards_) {
    // Later: a card's own button may be what is running now.
    card.name->parentWidget()->hide();
    card.name->parentWidget()->deleteLater();
  }
  cards_.clear();
  TagProvider *tags = store();
  if (loadError_) {
    failure_->setText(*loadError_);
    body_->setCurrentIndex(kFailed);
    return;
  }
  if (!tags || tags->isLoading()) {
    body_->setCurrentIndex(kLoading);
    return;
  }
  if (tags->tags().empty()) {
    body_->setCurrentIndex(kEmpty);
    return;
  }
  int at = 0;
  for (const Tag &tag : tags->tags()) {
    auto *card = new CustomCard({}, list_);
    card->setObjectName("tagCard");
    card->column()->setContentsMargins(14, 6, 6, 6);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new TagMark(card));
    // A long name ends in an ellipsis within the card; the whole name is the
    // tooltip.
    auto *name = new ElidedLabel(QString::fromStdString(tag.name), card);
    name->setObjectName("tagName");
    AppTheme::setTextRole(name, TextRole::bodyLarge);
    row->addWidget(name, 1);
    auto *edit = new IconButton(AppIcons::Icon::Edit, S::of().editarEtiqueta(), card);
    edit->setObjectName("tagEdit");
    edit->setAccessibleName(S::of().editarEtiqueta() + QStringLiteral(" ") + name->text());
    edit->setColorFn([] { return AppTheme::current().accentMark; });
    auto *remove = new IconButton(AppIcons::Icon::Delete, S::of().eliminar(), card);
    remove->setObjectName("tagDelete");
    remove->setAccessibleName(S::of().eliminar() + QStringLiteral(" ") + name->text());
    remove->setColorFn([] { return AppTheme::current().error; });
    row->addWidget(edit);
    row->addWidget(remove);
    card->column()->addLayout(row);
    listColumn_->insertWidget(at, card);
    const int index = at++;
    connect(edit, &QAbstractButton::clicked, this, [this, index] { showEditDialog(index); });
    connect(remove, &QAbstractButton::clicked, this, [this, index] { showDeleteDialog(index); });
    cards_.append(Card{QString::fromStdString(tag.id), name, edit, remove});
  }
  body_->setCurrentIndex(kList);
}

void TagManagementPage::retranslate() {
  appBar_->setTitle(S::of().gestionarEtiquetas());
  empty_->setText(S::of().sinEtiquetasCreadas());
  mute(empty_);
  mute(failure_);
}

AppDialog *TagManagementPage::showEditDialog(int index) {
  if (index < 0 || index >= cards_.size())
    return nullptr;
  const QString id = cards_[index].id;
  const QString oldName = cards_[index].name->text();
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("tagEditDialog");
  dialog->setTitle(S::of().editarEtiqueta());
  auto *text = new TextController(oldName, dialog);
  auto *field = new CustomFormField({.label = S::of().nombreEtiqueta(), .controller = text}, dialog->card());
  field->setObjectName("tagNameField");
  dialog->content()->addSpacing(12);
  dialog->content()->addWidget(field);
  // A name that is refused keeps the dialog open with what was typed and
  // says why under the field; typing again clears that.
  connect(text, &TextController::textChanged, field, [field] { field->setErrorText(std::nullopt); });
  QPointer<TagManagementPage> self(this);
  auto save = [dialog, text, field, self, id, oldName] {
    if (dialog->isClosed())
      return;
    const QString result = text->text().trimmed();
    if (self) {
      if (const std::optional<QString> refused = self->rename(id, oldName, result)) {
        field->setErrorText(*refused);
        field->editor()->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    dialog->done(AppDialog::kYes);
    if (!self || !self->renamed_)
      return;
    SnackBar::show(S::of().etiquetaActualizada());
    // The list was made again with the new name: the keyboard goes on from
    // the renamed tag's edit button, as it came from the old one.
    for (const Card &card : self->cards_)
      if (card.id == id)
        card.edit->setFocus(Qt::OtherFocusReason);
  };
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  // Enter in the name saves, as the Save button does.
  QPushButton *saveButton = dialog->addAction(S::of().guardar(), save);
  field->setSubmits(saveButton);
  dialog->setDefaultAction(saveButton);
  dialog->open();
  return dialog;
}

std::optional<QString> TagManagementPage::rename(const QString &id, const QString &oldName,
                                                 const QString &result) {
  renamed_ = false;
  if (result.isEmpty() || result == oldName)
    return std::nullopt;
  TagProvider *tags = store();
  if (!tags)
    return std::nullopt;
  // Names are unique, exactly as written.
  const std::string wanted = result.toStdString();
  for (const Tag &t : tags->tags())
    if (t.name == wanted && QString::fromStdString(t.id) != id)
      return OwnTexts::of().etiquetaYaExiste();
  try {
    tags->updateTag(id.toStdString(), wanted);
  } catch (const std::exception &e) {
    // A tag the list did not show yet, or a failing vault: in our words.
    return isUniqueViolation(e) ? OwnTexts::of().etiquetaYaExiste() : userErrorText(e);
  }
  renamed_ = true;
  return std::nullopt;
}

AppDialog *TagManagementPage::showDeleteDialog(int index) {
  if (index < 0 || index >= cards_.size())
    return nullptr;
  const QString id = cards_[index].id;
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("tagDeleteDialog");
  dialog->setDestructive(true);
  dialog->setTitle(S::of().eliminarEtiqueta());
  dialog->setText(QStringLiteral("\"") + cards_[index].name->text() + QStringLiteral("\""));
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  QPushButton *yes = dialog->addAction(S::of().eliminar(), [dialog] { dialog->done(AppDialog::kYes); });
  yes->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().error)));
  QPointer<TagManagementPage> self(this);
  connect(dialog, &AppDialog::finished, this, [self, id](int answer) {
    if (self && answer == AppDialog::kYes)
      self->remove(id);
  });
  dialog->open();
  return dialog;
}

void TagManagementPage::remove(const QString &id) {
  TagProvider *tags = store();
  if (!tags)
    return;
  int at = 0;
  while (at < cards_.size() && cards_[at].id != id)
    ++at;
  QPointer<TagManagementPage> self(this);
  try {
    tags->deleteTag(id.toStdString());
  } catch (const std::exception &e) {
    if (self)
      SnackBar::show(userErrorText(e));
    return;
  }
  if (!self)
    return;
  SnackBar::show(S::of().etiquetaEliminada());
  // The deleted card's button had the keyboard: it goes to the card that
  // took its place (or the one before), else to the back control. Once the
  // dialog has handed the focus back.
  QTimer::singleShot(0, this, [this, at] {
    if (!isVisible())
      return;
    QWidget *next = cards_.isEmpty() ? static_cast<QWidget *>(appBar_->backButton())
                                     : cards_[qMin(at, int(cards_.size()) - 1)].remove;
    next->setFocus(Qt::OtherFocusReason);
  });
}
