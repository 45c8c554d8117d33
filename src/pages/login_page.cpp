#include "pages/login_page.h"

#include "components/app_icons.h"
#include "utils/app_style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
class LockBadge : public QWidget {
public:
  explicit LockBadge(QWidget *parent) : QWidget(parent) { setFixedSize(88, 88); }

protected:
  void paintEvent(QPaintEvent *) override {
    const ThemeData &th = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = th.primary;
    ring.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(rect());
    AppIcons::paint(p, AppIcons::Icon::Lock, QRectF(22, 22, 44, 44), th.primary);
  }
};
} // namespace

LoginPage::LoginPage(QWidget *parent) : QWidget(parent) {
  setObjectName("loginPage");
  AppTheme::setSurface(this, "surface");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(2);
  column->addWidget(new LockBadge(this), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto *title = new QLabel(QStringLiteral("quorv"), this);
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignHCenter);
  AppTheme::setTextRole(title, TextRole::displayMedium);
  column->addWidget(title);
  column->addStretch(3);
}
