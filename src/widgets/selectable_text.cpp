/*
 * A read-only text widget that wraps its lines, paints a mouse or keyboard selection and copies
 * it, while keeping few copies of the text in memory and wiping them. setText stores a private
 * copy in text_ and the displayed form in shown_; measure() records each character's advance, and
 * linesFor() breaks shown_ into lines for a width, cached until the width or the text changes.
 * Painting, hit testing and the size hints all go through linesFor, and selection positions are
 * indices into shown_. An accessibility factory, installed once, reports the text as the value of
 * a static text.
 */
#include "widgets/selectable_text.h"

#include "ui/secret_text.h"
#include "ui/shown_text.h"
#include "widgets/detail_label_value.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A static text named by its row (or, without a name, by its text) whose
// value is the text, each control written out for the screen reader.
class SelectableTextAccessible : public QAccessibleWidget {
public:
  explicit SelectableTextAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    const auto *view = static_cast<const SelectableText *>(widget());
    // Value, and Name when no name was set, are built from text() with controls written out; every
    // other text comes from the base class.
    if (t == QAccessible::Value)
      return accessibleText(view->text());
    if (t == QAccessible::Name && view->accessibleName().isEmpty())
      return accessibleText(view->text());
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface *selectableTextAccessible(const QString &className, QObject *object) {
  // Answers only for objects whose class name is SelectableText and returns null for every other
  // object.
  if (className == QLatin1String("SelectableText") && object && object->isWidgetType())
    return new SelectableTextAccessible(static_cast<QWidget *>(object));
  return nullptr;
}

bool isBreak(QChar c) {
  // A line feed, the Unicode line separator and the paragraph separator each end a line.
  return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

SelectableText::SelectableText(const QString &text, QWidget *parent) : QWidget(parent) {
  // A function-local static, so the factory is installed once, by the first widget made.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(&selectableTextAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height for width, so layouts ask heightForWidth for the wrapped height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setCursor(Qt::IBeamCursor);
  setText(text);
}

SelectableText::~SelectableText() {
  wipe();
}

// Overwrites shown_ and text_ before clearing them; when shown_ shares text_'s buffer, only the
// wipe of text_ runs, so the same buffer is not wiped twice.
void SelectableText::wipe() {
  // The painted text is the given one, or a copy made from it here.
  if (shown_.constData() != text_.constData())
    SecretText::wipe(shown_);
  SecretText::wipe(text_);
  shown_.clear();
  text_.clear();
}

void SelectableText::setText(const QString &text) {
  // The same non-empty text is skipped, but an empty text always goes through and resets the
  // state.
  if (text == text_ && !text.isEmpty())
    return;
  wipe();
  // A deep copy built from the characters, so text_ shares no buffer with the caller's string and
  // can be wiped without touching it.
  text_ = QString(text.constData(), text.size());
  // As shownText() makes it, its step between wiped as well.
  const QString visible = withVisibleControls(text_);
  shown_ = isolated(visible);
  // The in-between string is wiped only when it owns a buffer of its own, not when text_ or shown_
  // still holds it.
  if (visible.constData() != text_.constData() && visible.constData() != shown_.constData())
    SecretText::wipe(visible);
  wrap_ = wrapModeFor(shown_);
  // The selection is reset, since old indices may not fit the new text.
  anchor_ = cursor_ = 0;
  measure();
  updateGeometry();
  update();
}

void SelectableText::measure() {
  const QFontMetricsF fm(font());
  // One advance per UTF-16 unit: line breaks and the low half of a pair stay at 0, so a pair's
  // width is stored on its first unit.
  advances_.assign(static_cast<size_t>(shown_.size()), 0.0);
  const QChar *chars = shown_.constData();
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    if (isBreak(chars[i]))
      continue;
    if (chars[i].isHighSurrogate() && i + 1 < shown_.size() && chars[i + 1].isLowSurrogate()) {
      // Measured where it lies: no copy of the text is made.
      advances_[size_t(i)] = fm.horizontalAdvance(QString::fromRawData(chars + i, 2));
      ++i;
      continue;
    }
    advances_[size_t(i)] = fm.horizontalAdvance(chars[i]);
  }
  // -1 matches no width, so the next linesFor call rebuilds the lines.
  linesWidth_ = -1;
}

const std::vector<SelectableText::Line> &SelectableText::linesFor(int width) const {
  // Only the last width is cached, so painting and hit testing at the same width share one set of
  // lines.
  if (width == linesWidth_)
    return lines_;
  linesWidth_ = width;
  lines_.clear();
  const QChar *chars = shown_.constData();
  const qsizetype n = shown_.size();
  // At least 1 px, so a zero or negative width still yields lines, one character each.
  const qreal room = qMax(1, width);
  qsizetype start = 0;
  // The loop runs while start <= n, so an empty text still gets one empty line.
  while (start <= n) {
    qreal used = 0;
    qsizetype lastSpace = -1; // the break after the last space of the line
    qsizetype i = start;
    for (; i < n && !isBreak(chars[i]); ++i) {
      const qreal a = advances_[size_t(i)];
      // Spaces may hang past the edge; a pair is never split.
      if (used + a > room && i > start && !chars[i].isSpace() && !chars[i].isLowSurrogate()) {
        // Example: with 'ab cd' and room for four equal characters, lastSpace is 3, so the line is
        // 'ab ' and 'cd' starts the next one; with WrapAnywhere the first line is 'ab c'.
        if (wrap_ != QTextOption::WrapAnywhere && lastSpace > start)
          i = lastSpace;
        break;
      }
      used += a;
      if (chars[i].isSpace())
        lastSpace = i + 1;
    }
    lines_.push_back({start, i - start});
    if (i >= n)
      break;
    // A break character belongs to no line and is skipped; after a wrap, the next line starts at
    // the wrap point.
    start = isBreak(chars[i]) ? i + 1 : i;
    // A text that ends in a break gets a last empty line, so the height counts it.
    if (start == n && isBreak(chars[i])) {
      lines_.push_back({n, 0});
      break;
    }
  }
  return lines_;
}

// The width of the units from from up to but not including to, summed from the stored advances.
qreal SelectableText::advance(qsizetype from, qsizetype to) const {
  qreal sum = 0;
  for (qsizetype i = from; i < to; ++i)
    sum += advances_[size_t(i)];
  return sum;
}

qreal SelectableText::lineLeft(const Line &line) const {
  const qreal left = contentsMargins().left();
  const qreal room = width() - contentsMargins().left() - contentsMargins().right();
  const qreal used = advance(line.first, line.first + line.second);
  // Centred and right-aligned lines move within the room, but a line wider than the room still
  // starts at the left margin.
  if (alignment_ & Qt::AlignHCenter)
    return left + qMax<qreal>(0, (room - used) / 2);
  if (alignment_ & Qt::AlignRight)
    return left + qMax<qreal>(0, room - used);
  return left;
}

QString SelectableText::part(qsizetype from, qsizetype length) const {
  // Read where it lies; what is drawn from it keeps no copy.
  return QString::fromRawData(shown_.constData() + from, length);
}

int SelectableText::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const auto &lines = linesFor(width - m.left() - m.right());
  const qreal spacing = QFontMetricsF(font()).lineSpacing();
  // At least one line high, so an empty text still takes a line; for example, 3 lines at 18 px
  // spacing give 54 px plus the top and bottom margins.
  return static_cast<int>(std::ceil(qMax<size_t>(1, lines.size()) * spacing)) + m.top() + m.bottom();
}

QSize SelectableText::sizeHint() const {
  // Before the widget has a width of its own, the hint assumes 200 px.
  const int w = width() > 1 ? width() : 200;
  return QSize(w, heightForWidth(w));
}

QSize SelectableText::minimumSizeHint() const {
  // A few characters wide: the row decides the width, the text the height.
  const QMargins m = contentsMargins();
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + m.left() + m.right(),
               fontMetrics().lineSpacing() + m.top() + m.bottom());
}

void SelectableText::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A new width that changes the wrapped height makes the layout size the widget again.
  if (heightForWidth(width()) != height())
    updateGeometry();
}

void SelectableText::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // A new font changes every advance, and measure() also drops the cached lines.
    measure();
    updateGeometry();
  }
}

void SelectableText::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setFont(font());
  const QMargins m = contentsMargins();
  const auto &lines = linesFor(width() - m.left() - m.right());
  const QFontMetricsF fm(font());
  const qreal spacing = fm.lineSpacing();
  const qsizetype selFrom = std::min(anchor_, cursor_), selTo = std::max(anchor_, cursor_);
  const QColor textColor =
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line &line = lines[k];
    const qreal top = m.top() + k * spacing;
    // Lines that start below the bottom edge are not drawn.
    if (top > height())
      break;
    const qreal left = lineLeft(line);
    const QPointF baseline(left, top + fm.ascent());
    p.setPen(textColor);
    p.drawText(baseline, part(line.first, line.second));
    // The part of the selection that falls on this line; if it is empty, nothing more is drawn.
    const qsizetype a = std::max(selFrom, line.first), b = std::min(selTo, line.first + line.second);
    if (a >= b)
      continue;
    const QRectF marked(left + advance(line.first, a), top, advance(a, b), spacing);
    p.save();
    // The line is drawn again in the highlight colour, clipped to the selected span, so the
    // unselected parts keep the normal colour.
    p.setClipRect(marked);
    p.fillRect(marked, palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(baseline, part(line.first, line.second));
    p.restore();
  }
}

void SelectableText::setSelectable(bool selectable) {
  selectable_ = selectable;
  // Changing selectability clears any selection.
  anchor_ = cursor_ = 0;
  setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
  update();
}

Qt::TextInteractionFlags SelectableText::textInteractionFlags() const {
  return selectable_ ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction;
}

void SelectableText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QString SelectableText::selectedText() const {
  const qsizetype from = std::min(anchor_, cursor_);
  // The text between anchor and cursor in either order, taken from shown_, the displayed form.
  return shown_.mid(from, std::max(anchor_, cursor_) - from);
}

void SelectableText::selectAll() {
  if (!selectable_)
    return;
  anchor_ = 0;
  cursor_ = shown_.size();
  update();
}

qsizetype SelectableText::positionAt(const QPointF &point) const {
  const QMargins m = contentsMargins();
  const auto &lines = linesFor(width() - m.left() - m.right());
  if (lines.empty())
    return 0;
  const qreal spacing = QFontMetricsF(font()).lineSpacing();
  // The line under the point, clamped, so a point above the first line or below the last one hits
  // those lines.
  const auto k = static_cast<size_t>(std::clamp<qreal>((point.y() - m.top()) / spacing, 0, lines.size() - 1));
  const Line &line = lines[k];
  qreal x = lineLeft(line);
  for (qsizetype i = line.first; i < line.first + line.second; ++i) {
    const qreal a = advances_[size_t(i)];
    // Example: on a line starting at x 10 with 8 px characters, a point at x 13 lands before the
    // first character, and a point at x 15 lands after it.
    if (point.x() < x + a / 2)
      return i;
    x += a;
  }
  return line.first + line.second;
}

void SelectableText::mousePressEvent(QMouseEvent *event) {
  if (!selectable_ || event->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(event);
  cursor_ = positionAt(event->position());
  // Shift-click extends from the old anchor; a plain click collapses the selection at the clicked
  // spot.
  if (!(event->modifiers() & Qt::ShiftModifier))
    anchor_ = cursor_;
  update();
}

void SelectableText::mouseMoveEvent(QMouseEvent *event) {
  if (!selectable_ || !(event->buttons() & Qt::LeftButton))
    return QWidget::mouseMoveEvent(event);
  cursor_ = positionAt(event->position());
  update();
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent *event) {
  if (!selectable_ || event->button() != Qt::LeftButton)
    return QWidget::mouseDoubleClickEvent(event);
  // The word under the pointer.
  const qsizetype at = positionAt(event->position());
  qsizetype from = at, to = at;
  // Spreads both ways over letters and digits only; on a space or punctuation both ends stay put
  // and nothing is selected.
  while (from > 0 && shown_.at(from - 1).isLetterOrNumber())
    --from;
  while (to < shown_.size() && shown_.at(to).isLetterOrNumber())
    ++to;
  anchor_ = from;
  cursor_ = to;
  update();
}

void SelectableText::keyPressEvent(QKeyEvent *event) {
  if (!selectable_)
    return QWidget::keyPressEvent(event);
  // Copy takes the text from shown_, as displayed, not the stored text_.
  if (event->matches(QKeySequence::Copy)) {
    if (hasSelectedText())
      QGuiApplication::clipboard()->setText(selectedText());
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    return;
  }
  // Each handled key moves only the cursor while the anchor stays, so the selection grows or
  // shrinks; the line and document keys all go to the ends of the whole text.
  qsizetype to = cursor_;
  if (event->matches(QKeySequence::SelectPreviousChar))
    to = std::max<qsizetype>(0, cursor_ - 1);
  else if (event->matches(QKeySequence::SelectNextChar))
    to = std::min(shown_.size(), cursor_ + 1);
  else if (event->matches(QKeySequence::SelectStartOfLine) ||
           event->matches(QKeySequence::SelectStartOfDocument))
    to = 0;
  else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfDocument))
    to = shown_.size();
  else
    return QWidget::keyPressEvent(event);
  // A surrogate pair is selected whole.
  if (to > 0 && to < shown_.size() && shown_.at(to).isLowSurrogate())
    to += to < cursor_ ? -1 : 1;
  cursor_ = to;
  update();
}
