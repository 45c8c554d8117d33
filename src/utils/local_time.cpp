/*
 * Formats a system_clock time as local ISO text: QDateTime gives the milliseconds, and the
 * remaining microsecond digits are appended here.
 */
#include "utils/local_time.h"

#include <QDateTime>
#include <cstdio>

std::string localIsoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const int64_t micros = duration_cast<microseconds>(t.time_since_epoch()).count();
  int64_t ms = micros / 1000;
  // Division truncates toward zero, so the remainder is negative before 1970: -1500 µs gives ms -1
  // and rest -500, which becomes ms -2 and rest 500.
  int64_t rest = micros % 1000;
  if (rest < 0) { // before 1970
    rest += 1000;
    --ms;
  }
  std::string out = QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
  if (rest != 0) {
    char digits[4];
    // Zero-padded, so a rest of 7 appends "007"; the buffer holds three digits and the NUL.
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(rest));
    out += digits;
  }
  return out;
}

std::string localIsoNow() {
  return localIsoTime(std::chrono::system_clock::now());
}
