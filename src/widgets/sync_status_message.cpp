/*
 * Shows one sync status line beneath a centred progress indicator. When not loading, set() picks
 * the error over the status text and records whether the error won. applyColour() turns that flag
 * into the label's colour. The colour step also reruns on every theme change, so an error keeps
 * the theme's error colour after a switch.
 */
#include "widgets/sync_status_message.h"

#include "ui/app_style.h"
#include "widgets/circular_progress.h"

#include <QLabel>
#include <QVBoxLayout>

SyncStatusMessage::SyncStatusMessage(QWidget *parent) : QWidget(parent) {
  setObjectName("syncStatusMessage");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  progress_ = new CircularProgress(this);
  column->addWidget(progress_, 0, Qt::AlignHCenter);
  label_ = new QLabel(this);
  label_->setObjectName("syncStatusText");
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  AppTheme::setTextRole(label_, TextRole::bodyMedium);
  column->addWidget(label_);
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &SyncStatusMessage::applyColour);
  set(std::nullopt, std::nullopt, false);
}

void SyncStatusMessage::set(const std::optional<QString> &statusMessage,
                            const std::optional<QString> &errorMessage, bool isLoading) {
  progress_->setVisible(isLoading);
  showsError_ = false;
  QString text;
  // While loading, the text stays empty, so the label hides and only the indicator shows. An empty
  // error falls through to the status, so ("Synced", "", false) shows "Synced" in the surface text
  // colour.
  if (!isLoading) {
    if (errorMessage && !errorMessage->isEmpty()) {
      text = *errorMessage;
      showsError_ = true;
    } else if (statusMessage && !statusMessage->isEmpty()) {
      text = *statusMessage;
    }
  }
  label_->setText(text);
  label_->setVisible(!text.isEmpty());
  applyColour();
}

bool SyncStatusMessage::showsProgress() const {
  return !progress_->isHidden();
}

QString SyncStatusMessage::text() const {
  return label_->isHidden() ? QString() : label_->text();
}

void SyncStatusMessage::applyColour() {
  const ThemeData &t = AppTheme::current();
  label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(AppTheme::cssColor(showsError_ ? t.error : t.onSurface)));
}
