/*
 * A fixed-height bar with three parts in one row: a start container for a leading widget or a back
 * button, the title, and an end container for the actions. A left-aligned title takes all spare
 * width; a centred title sits between two equal stretches, and updateBackControl gives both side
 * containers the same minimum width. The back button is created lazily on show and only after that
 * shown or hidden; a click runs onBack_ or pops the navigator.
 */
#include "widgets/custom_app_bar.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

CustomAppBar::CustomAppBar(const QString &title, const QList<QWidget *> &actions, QWidget *leading,
                           bool impliesBackControl, bool titleCentered, QWidget *parent)
    : QWidget(parent), leading_(leading), actions_(actions), impliesBackControl_(impliesBackControl),
      titleCentered_(titleCentered) {
  setObjectName("customAppBar");
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(0);

  start_ = new QWidget(this);
  auto *startRow = new QHBoxLayout(start_);
  startRow->setContentsMargins(0, 0, 0, 0);
  startRow->setSpacing(0);
  if (leading_) {
    // The leading widget and the actions are reparented into the side containers, so the bar's
    // containers own them.
    leading_->setParent(start_);
    startRow->addWidget(leading_);
  }
  end_ = new QWidget(this);
  auto *endRow = new QHBoxLayout(end_);
  endRow->setContentsMargins(0, 0, 0, 0);
  endRow->setSpacing(0);
  for (QWidget *action : actions_) {
    action->setParent(end_);
    endRow->addWidget(action);
  }

  // A long title ends in an ellipsis before the actions, whole in its
  // tooltip and accessible name.
  title_ = new ElidedLabel(title, this);
  title_->setObjectName("appBarTitle");
  AppTheme::setTextRole(title_, TextRole::headlineLarge); // the headline style, 18 px
  title_->setAlignment(titleCentered_ ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));

  row->addWidget(start_);
  if (titleCentered_) {
    // Equal room on both sides keeps the title in the bar's centre.
    row->addStretch(1);
    row->addWidget(title_);
    row->addStretch(1);
  } else {
    // The gap before a left-aligned title depends only on the leading widget: 8 px with one, 12 px
    // otherwise, including when the back button appears.
    row->addSpacing(leading_ ? 8 : 12);
    row->addWidget(title_, 1);
  }
  row->addWidget(end_);
}

void CustomAppBar::setTitle(const QString &title) {
  title_->setFullText(title);
}

QString CustomAppBar::title() const {
  return title_->text();
}

QSize CustomAppBar::sizeHint() const {
  // The maximum width lets a layout give the bar the whole row.
  return QSize(QWIDGETSIZE_MAX, kHeight);
}

void CustomAppBar::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Re-evaluated on every show, because whether the navigator can pop may differ from one showing
  // to the next.
  updateBackControl();
}

void CustomAppBar::updateBackControl() {
  Navigator *nav = Navigator::of(this);
  // A leading widget always wins over the back button, and so does impliesBackControl_ being
  // false.
  const bool wanted = impliesBackControl_ && !leading_ && nav && nav->canPop();
  if (wanted && !back_) {
    back_ = new IconButton(AppIcons::Icon::ArrowBack, OwnTexts::of().atras(), start_);
    back_->setObjectName("appBarBack");
    // back_ is the context object, so this connection ends with the button; its tooltip follows
    // language changes.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, back_,
            [b = back_] { b->setToolTip(OwnTexts::of().atras()); });
    connect(back_, &QAbstractButton::clicked, this, [this] {
      // onBack_ takes precedence. Without it, the navigator is looked up at click time rather than
      // captured at creation.
      if (onBack_)
        onBack_();
      else if (Navigator *n = Navigator::of(this))
        n->pop();
    });
    start_->layout()->addWidget(back_);
  }
  if (back_)
    back_->setVisible(wanted);
  if (titleCentered_) {
    // Example: a 40 px back button and 96 px of actions give both sides 96 px, so the stretches
    // leave the title centred in the bar.
    const int side = qMax(start_->sizeHint().width(), end_->sizeHint().width());
    start_->setMinimumWidth(side);
    end_->setMinimumWidth(side);
  }
}

void CustomAppBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::current().appBarBackground);
}
