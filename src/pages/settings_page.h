#pragma once

#include "core/session/account_service.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class AnimatedInfoButton;
class AppDialog;
class CustomAppBar;
class ListTile;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class SwitchButton;

// Security (lock time, start with the system, asking for the master password
// at start), appearance (theme, language, accent) and account deletion. Every
// choice takes effect at once. The page never stores "remember_password":
// it hands the value to the home screen's toggle.
class SettingsPage : public QWidget {
  Q_OBJECT
public:
  static constexpr std::array<std::uint32_t, 9> kAccentColors = {0xFF76ABAE, 0xFFE57373, 0xFF64B5F6,
                                                                 0xFF81C784, 0xFFFFB74D, 0xFFBA68C8,
                                                                 0xFFFFD54F, 0xFF4DD0E1, 0xFFA1887F};
  static constexpr int kHighlightMs = 3000;
  static QString autoStartOn();
  static QString autoStartOff();

  SettingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged,
               QWidget *parent = nullptr);

  // The handlers of the page's controls.
  void handleLockTimeChanged(int minutes);
  void setAutoStart(bool on);
  void handleAskSwitch(bool on);
  void chooseTheme(const QString &name);
  void chooseLanguage(const QString &code);
  void chooseAccent(std::uint32_t argb);
  AppDialog *showSecurityInfo();
  AppDialog *showDeleteAccountDialog();
  // Deletes the account (see AccountService::deleteAccount) and goes to the
  // start. False (nothing changed) for a wrong password; throws with the
  // failing step's message.
  bool eliminarCuenta(const QString &password);

  bool askPassword() const { return rememberPassword_; }
  const QString &themeName() const { return themeName_; }
  const QString &languageCode() const { return languageCode_; }
  bool autoStart() const { return autoStart_; }
  int lockMinutes() const { return lockMinutes_; }
  bool highlightSecurityInfo() const { return highlightSecurityInfo_; }

  QComboBox *lockTimeBox() const { return lockBox_; }
  SwitchButton *autoStartSwitch() const { return autoStartSwitch_; }
  SwitchButton *askSwitch() const { return askSwitch_; }
  AnimatedInfoButton *infoButton() const { return info_; }
  // "auto", "oscuro", "claro".
  QAbstractButton *themeButton(const QString &name) const;
  // "es", "en".
  QAbstractButton *flagButton(const QString &code) const;
  const QList<QAbstractButton *> &accentButtons() const { return swatches_; }
  QPushButton *deleteAccountButton() const { return deleteButton_; }
  CustomAppBar *appBar() const { return appBar_; }

private:
  void loadPreferences();
  void showState();
  void retranslate();
  void highlightInfo();
  // Runs `store`; when it throws, the page shows the failure and what is
  // stored. False then.
  bool storeOrSay(const std::function<void()> &store);

  std::function<void(bool)> onRememberPasswordChanged_;
  bool rememberPassword_ = false; // the ask switch: true asks at start
  QString themeName_ = QStringLiteral("auto");
  QString languageCode_ = QStringLiteral("es");
  bool biometricsEnabled_ = false;
  bool autoStart_ = false;
  int lockMinutes_ = 0;
  bool highlightSecurityInfo_ = false;
  AccountService accountService_;

  CustomAppBar *appBar_;
  AnimatedInfoButton *info_;
  QLabel *security_;
  QLabel *appearance_;
  QLabel *account_;
  ListTile *lockTile_;
  ListTile *autoStartTile_;
  ListTile *askTile_;
  ListTile *themeTile_;
  ListTile *languageTile_;
  ListTile *accentTile_;
  QComboBox *lockBox_;
  SwitchButton *autoStartSwitch_;
  SwitchButton *askSwitch_;
  QList<QAbstractButton *> themes_;
  QList<QAbstractButton *> flags_;
  QList<QAbstractButton *> swatches_;
  QPushButton *deleteButton_;
};
