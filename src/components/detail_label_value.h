#pragma once

#include <QWidget>

class QLabel;

// A bold label above a selectable value, both 13 px, 2 px apart.
class DetailLabelValue : public QWidget {
  Q_OBJECT
public:
  DetailLabelValue(const QString &label, const QString &value, QWidget *parent = nullptr);
  QLabel *labelWidget() const { return label_; }
  QLabel *valueWidget() const { return value_; }

private:
  QLabel *label_;
  QLabel *value_;
};
