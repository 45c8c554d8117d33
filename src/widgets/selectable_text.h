#pragma once

#include <QString>
#include <QTextOption>
#include <QWidget>
#include <utility>
#include <vector>

// Plain text that wraps between words and, where one word is longer than
// the row (a key, a token, a row of mask dots), anywhere in it; so a long
// value grows downwards and never widens its page. Its height follows its
// width.
//
// The text may be a password or a note: the widget keeps the one copy it
// draws from, lays it out and paints it itself, and overwrites it when the
// text changes and when it goes, so that no copy is left where this code
// cannot reach it (a document, a layout's cache). Selectable by mouse and
// keyboard unless told otherwise; Ctrl+C copies the selection.
class SelectableText : public QWidget {
  Q_OBJECT
public:
  explicit SelectableText(const QString &text = {}, QWidget *parent = nullptr);
  ~SelectableText() override;

  // The text as given. It shares this widget's characters, which read zeros
  // once the text changes or the widget goes.
  QString text() const { return text_; }
  // Takes a copy of its own; the former one is wiped.
  void setText(const QString &text);
  // What is painted: the text with its controls made visible.
  QString shownText() const { return shown_; }

  void setSelectable(bool selectable);
  Qt::TextInteractionFlags textInteractionFlags() const;
  void setAlignment(Qt::Alignment alignment);
  bool hasSelectedText() const { return anchor_ != cursor_; }
  // The selected part of the shown text.
  QString selectedText() const;
  void selectAll();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  using Line = std::pair<qsizetype, qsizetype>; // start and length in the shown text
  void wipe();
  void measure();
  const std::vector<Line> &linesFor(int width) const;
  qreal advance(qsizetype from, qsizetype to) const;
  qreal lineLeft(const Line &line) const;
  qsizetype positionAt(const QPointF &point) const;
  QString part(qsizetype from, qsizetype length) const;

  QString text_;
  QString shown_;
  std::vector<qreal> advances_; // per UTF-16 unit; a pair's second unit adds nothing
  QTextOption::WrapMode wrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool selectable_ = true;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
  mutable int linesWidth_ = -1;
  mutable std::vector<Line> lines_;
};
