#pragma once

#include <QObject>
#include <QString>

// A field's text, owned by the page that reads it; the field shows it and
// writes what the user types back into it.
class TextController : public QObject {
  Q_OBJECT
public:
  explicit TextController(QObject *parent = nullptr) : QObject(parent) {}
  explicit TextController(QString text, QObject *parent = nullptr)
      : QObject(parent), text_(std::move(text)) {}

  const QString &text() const { return text_; }
  void setText(const QString &text) {
    if (text == text_)
      return;
    text_ = text;
    emit textChanged(text_);
  }
  void clear() { setText(QString()); }

signals:
  void textChanged(const QString &text);

private:
  QString text_;
};
