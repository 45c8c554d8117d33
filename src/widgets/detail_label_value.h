#pragma once

#include "widgets/selectable_text.h"

#include <QTextOption>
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
