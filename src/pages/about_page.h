#pragma once

#include "core/session/app_settings.h"
#include "platform/link_opener.h"
#include "widgets/app_icons.h"

#include <QHash>
#include <QUrl>
#include <QWidget>

class CustomAppBar;
class ListTile;
class QLabel;
class QVBoxLayout;

// The version, who made the application and where to reach them. Links go
// to `opener` (the platform's by default).
class AboutPage : public QWidget {
  Q_OBJECT
public:
  explicit AboutPage(LinkOpener::Opener opener = LinkOpener::openWithDesktop, QWidget *parent = nullptr);

  // The rows by name: "version", "developer", "email", "profile", "website", "sync".
  ListTile *row(const QString &name) const;
  const AppSettings::About &values() const { return about_; }

  // Opens a web address; a failure says so at the bottom of the window.
  void launchUrl(const QUrl &url);
  void launchEmail();

private:
  void retranslate();
  ListTile *addRow(const QString &name, AppIcons::Icon icon, const QString &subtitle);

  AppSettings::About about_;
  LinkOpener::Opener opener_;
  CustomAppBar *appBar_;
  QLabel *phrase_;
  QHash<QString, ListTile *> rows_;
  QVBoxLayout *column_ = nullptr;
};
