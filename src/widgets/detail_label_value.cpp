/*
 * hasLongWord walks the text, counting a run of non-space characters and stopping at the first run
 * longer than the limit; wrapModeFor picks the wrap mode from that answer. DetailLabelValue stacks
 * a plain-text bold label over a selectable value in a margin-free column.
 */
#include "widgets/detail_label_value.h"

#include <QLabel>
#include <QVBoxLayout>

bool hasLongWord(const QString &text, int limit) {
  int run = 0;
  for (const QChar c : text) {
    if (c.isSpace()) {
      // Any whitespace resets the run. Example with the 256 default: 256 letters pass, and the
      // 257th returns true at once.
      run = 0;
    } else if (++run > limit) {
      return true;
    }
  }
  return false;
}

QTextOption::WrapMode wrapModeFor(const QString &text) {
  return hasLongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

DetailLabelValue::DetailLabelValue(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent) {
  setObjectName("detailLabelValue");
  // It expands across the row, while its height follows its content.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = new QLabel(label, this);
  label_->setObjectName("detailLabel");
  label_->setTextFormat(Qt::PlainText);
  value_ = new SelectableText(value, this); // shown with its controls visible
  value_->setObjectName("detailValue");
  value_->setAccessibleName(label); // the text itself is its value
  // The body style at 13 px; the label bold.
  label_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700;"));
  value_->setStyleSheet(QStringLiteral("font-size: 13px;"));
  // The label hugs the left edge; the value takes the column's full width.
  column->addWidget(label_, 0, Qt::AlignLeft);
  column->addWidget(value_);
}
