#pragma once

#include <QString>

// Launch at system start. On Linux an XDG autostart entry named after the
// application; set up registers the command, enable/disable switch it.
class AutoStart {
public:
  static void setup(const QString &appName, const QString &executablePath);
  static void enable();
  static void disable();
  static bool isEnabled();
  // The Exec value that runs `executable` as the Desktop Entry rules read it;
  // throws for a path with a control character.
  static QString execValue(const QString &executable);

private:
  static QString entryPath();
  static QString appName_;
  static QString executable_;
};
