#include "widgets/detail_label_value.h"

#include "ui/shown_text.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

bool hasLongWord(const QString &text, int limit) {
  int run = 0;
  for (const QChar c : text) {
    if (c.isSpace()) {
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

SelectableText::SelectableText(const QString &text, QWidget *parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(wrapModeFor(text));
  setTabChangesFocus(true);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  text_ = text;
  setPlainText(text);
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { updateGeometry(); });
}

void SelectableText::setText(const QString &text) {
  if (text == text_)
    return;
  text_ = text;
  setWordWrapMode(wrapModeFor(text));
  setPlainText(text);
  updateGeometry();
}

int SelectableText::heightForWidth(int width) const {
  // Measured on a copy: the shown document keeps its own width.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setDefaultFont(font());
  copy->setDocumentMargin(document()->documentMargin());
  QTextOption option = copy->defaultTextOption();
  option.setWrapMode(wordWrapMode());
  copy->setDefaultTextOption(option);
  copy->setTextWidth(qMax(1, width - 2 * frameWidth()));
  return static_cast<int>(std::ceil(copy->size().height())) + 2 * frameWidth();
}

QSize SelectableText::sizeHint() const {
  const int w = width() > 1 ? width() : 200;
  return QSize(w, heightForWidth(w));
}

QSize SelectableText::minimumSizeHint() const {
  // A few characters wide: the row decides the width, the text the height.
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")), fontMetrics().lineSpacing());
}

void SelectableText::resizeEvent(QResizeEvent *event) {
  QTextEdit::resizeEvent(event);
  if (heightForWidth(width()) != height())
    updateGeometry();
}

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
  value_ = new SelectableText(shownText(value), this);
  value_->setObjectName("detailValue");
  value_->setAccessibleName(label); // the text itself is its value
  // The body style at 13 px; the label bold.
  label_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700;"));
  value_->setStyleSheet(QStringLiteral("QTextEdit { font-size: 13px; background: transparent; }"));
  column->addWidget(label_, 0, Qt::AlignLeft);
  column->addWidget(value_);
}
