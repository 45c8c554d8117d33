#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class IconButton;
class QAbstractButton;
class QLabel;
class QVariantAnimation;

// The home screen's side menu: import, export, sync, settings, tag
// management, about and logout. Each row hands its action to the owner; the
// rows that open a page or a prompt close the drawer first.
class AppDrawer : public QWidget {
  Q_OBJECT
public:
  struct Params {
    std::function<void()> onImport{};
    std::function<void()> onExport{};
    std::function<void()> onLogout{};
    std::function<void()> onSync{};
    std::function<void()> onSettings{};
    std::function<void()> onTagManagement{};
    std::function<void()> onAbout{};
    bool rememberPassword = false;
  };

  static constexpr int kWidth = 304;

  explicit AppDrawer(Params params, QWidget *parent = nullptr);

  // The value the home screen holds now, handed on to the settings page.
  void setRememberPassword(bool value) { params_.rememberPassword = value; }
  bool rememberPassword() const { return params_.rememberPassword; }

  // The rows by their label key: "importarBD", "exportarBD", "syncTitle",
  // "ajustes", "gestionarEtiquetas", "aboutTitle", "cerrarSesion".
  QAbstractButton *row(const QString &key) const;
  QList<QAbstractButton *> rows() const { return rows_; }
  IconButton *closeButton() const { return close_; }
  void retranslate();

signals:
  void closeRequested();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  Params params_;
  QLabel *title_;
  IconButton *close_;
  QList<QAbstractButton *> rows_;
};

// Holds the drawer over a page: a scrim, the panel sliding in from the start
// edge. A tap on the scrim or Escape closes it.
class DrawerHost : public QWidget {
  Q_OBJECT
public:
  DrawerHost(AppDrawer *drawer, QWidget *page);
  void open();
  void close();
  bool isOpen() const { return open_; }
  AppDrawer *drawer() const { return drawer_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void place();
  AppDrawer *drawer_;
  QVariantAnimation *slide_;
  double t_ = 0; // 0 closed, 1 open
  bool open_ = false;
  QPointer<QWidget> previousFocus_; // where the focus goes back on closing
};
