#pragma once

#include <QTextEdit>
#include <QWidget>

class QLabel;

// Whether `text` holds a run of more than `limit` characters without a
// space or line break. Laying such a run out at word boundaries costs time
// that grows with the square of its length (a pasted megabyte freezes the
// window), so text with one wraps anywhere instead.
bool hasLongWord(const QString &text, int limit = 256);
// The wrap mode for `text`: between words, and anywhere in a word longer
// than the line; anywhere throughout when a run is very long (above).
QTextOption::WrapMode wrapModeFor(const QString &text);

// Selectable plain text that wraps between words and, where one word is
// longer than the row (a key, a token, a row of mask dots), anywhere in it;
// so a long value grows downwards and never widens its page. Its height
// follows its width.
class SelectableText : public QTextEdit {
  Q_OBJECT
public:
  explicit SelectableText(const QString &text = {}, QWidget *parent = nullptr);

  // The text as given (the document would turn no-break spaces into spaces).
  QString text() const { return text_; }
  void setText(const QString &text);
  bool hasSelectedText() const { return textCursor().hasSelection(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QString text_;
};

// A bold label above a selectable value, both 13 px, 2 px apart.
class DetailLabelValue : public QWidget {
  Q_OBJECT
public:
  DetailLabelValue(const QString &label, const QString &value, QWidget *parent = nullptr);
  QLabel *labelWidget() const { return label_; }
  SelectableText *valueWidget() const { return value_; }

private:
  QLabel *label_;
  SelectableText *value_;
};
