#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Sets the process's local zone for one test and puts the old one back: by
// default two hours east of UTC all year, so a zoned time read as local
// time shows a difference.
class LocalZone {
public:
  explicit LocalZone(const char *tz = "XYZ-2") : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~LocalZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }
  LocalZone(const LocalZone &) = delete;
  LocalZone &operator=(const LocalZone &) = delete;

private:
  bool had_;
  QByteArray old_;
};
