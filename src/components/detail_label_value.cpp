/*
 * Builds a two-line field display: a bold caption above a word-wrapped value that the user can
 * select with the mouse or the keyboard, stacked with no margins.
 */
#include "components/detail_label_value.h"

#include "utils/shown_text.h"

#include <QLabel>
#include <QVBoxLayout>

DetailLabelValue::DetailLabelValue(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent) {
  setObjectName("detailLabelValue");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = new QLabel(label, this);
  label_->setObjectName("detailLabel");
  label_->setTextFormat(Qt::PlainText);
  // Both labels use plain text, so markup characters in a stored value show literally; the value
  // first passes through shownText.
  value_ = new QLabel(shownText(value), this);
  value_->setObjectName("detailValue");
  value_->setTextFormat(Qt::PlainText);
  value_->setWordWrap(true);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  value_->setCursor(Qt::IBeamCursor);
  // The body style at 13 px; the label bold.
  label_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700;"));
  value_->setStyleSheet(QStringLiteral("font-size: 13px;"));
  column->addWidget(label_, 0, Qt::AlignLeft);
  column->addWidget(value_);
}
