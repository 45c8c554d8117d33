/*
 * Converts between system-clock instants and zone-less local ISO 8601 text. localIsoTime lets
 * QDateTime format down to the millisecond and appends the sub-millisecond digits itself.
 * localDateKey parses by hand with digits and readZone, checks ranges through QDate, and moves
 * zoned times through Qt's UTC-to-local conversion. localDateTime turns that key back into a
 * QDateTime.
 */
#include "core/util/local_time.h"

#include <QDateTime>
#include <cstdio>

std::string localIsoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const int64_t micros = duration_cast<microseconds>(t.time_since_epoch()).count();
  // Splits into whole milliseconds for QDateTime and the remaining microseconds. C++ division
  // truncates toward zero, so a negative remainder is moved up: -1500 µs gives ms -1 and rest
  // -500, then ms -2 and rest 500.
  int64_t ms = micros / 1000;
  int64_t rest = micros % 1000;
  if (rest < 0) { // before 1970
    rest += 1000;
    --ms;
  }
  std::string out = QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
  // Only a non-zero remainder adds digits, as three zero-padded places: rest 7 appends "007".
  if (rest != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(rest));
    out += digits;
  }
  return out;
}

std::string localIsoNow() {
  return localIsoTime(std::chrono::system_clock::now());
}

namespace {

// Reads exactly n decimal digits starting at `at` into `out`; false when the text is too short or
// any of them is not a digit.
bool digits(std::string_view s, size_t at, size_t n, int &out) {
  if (at + n > s.size())
    return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

constexpr int64_t kMicrosPerDay = 86'400'000'000;

// The zone designator at the end of a time: its offset from UTC in seconds,
// none when there is none, false when what follows the time is no zone.
bool readZone(std::string_view s, std::optional<int> &offset) {
  offset.reset();
  if (s.empty())
    return true;
  if (s == "Z" || s == "z") {
    offset = 0;
    return true;
  }
  if (s[0] != '+' && s[0] != '-')
    return false;
  int h = 0, m = 0;
  if (!digits(s, 1, 2, h))
    return false;
  // Accepts "+hh:mm" (6 chars), "+hhmm" (5) or "+hh" (3); "-0530" gives -(5·3600 + 30·60) = -19800
  // seconds.
  if (s.size() == 6 && s[3] == ':') {
    if (!digits(s, 4, 2, m))
      return false;
  } else if (s.size() == 5) {
    if (!digits(s, 3, 2, m))
      return false;
  } else if (s.size() != 3) {
    return false;
  }
  if (h > 23 || m > 59)
    return false;
  offset = (s[0] == '-' ? -1 : 1) * (h * 3600 + m * 60);
  return true;
}

} // namespace

std::optional<int64_t> localDateKey(std::string_view s) {
  int y, mo, d, h = 0, mi = 0, sec = 0;
  if (s.size() < 10 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d))
    return std::nullopt;
  int64_t micros = 0;
  std::optional<int> zone;
  size_t at = 10;
  if (at < s.size()) {
    if ((s[at] != 'T' && s[at] != ' ') || !digits(s, at + 1, 2, h) || s.size() < at + 6 || s[at + 3] != ':' ||
        !digits(s, at + 4, 2, mi))
      return std::nullopt;
    at += 6;
    if (at < s.size() && s[at] == ':') {
      if (!digits(s, at + 1, 2, sec))
        return std::nullopt;
      at += 3;
      if (at < s.size() && s[at] == '.') {
        ++at;
        const size_t first = at;
        // Each fraction digit is worth a tenth of the one before, starting at 100000 µs, so ".5"
        // adds 500000. From the seventh digit on, scale is 0, so further digits are read but add
        // nothing.
        int64_t scale = 100000;
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
          micros += (s[at] - '0') * scale;
          scale /= 10;
        }
        if (at == first)
          return std::nullopt;
      }
    }
    if (!readZone(s.substr(at), zone))
      return std::nullopt;
  }
  const QDate date(y, mo, d);
  if (!date.isValid() || h > 23 || mi > 59 || sec > 59)
    return std::nullopt;
  const int64_t wall = (date.toJulianDay() * 86400 + h * 3600 + mi * 60 + sec) * 1'000'000 + micros;
  if (!zone)
    return wall;
  // The same instant on the local clock; what lies below the millisecond
  // keeps its place.
  const int64_t utcMicros = wall - int64_t(*zone) * 1'000'000;
  const QDateTime utc(QDate::fromJulianDay(utcMicros / kMicrosPerDay),
                      QTime::fromMSecsSinceStartOfDay(int(utcMicros % kMicrosPerDay / 1000)), Qt::UTC);
  const QDateTime local = utc.toLocalTime();
  if (!local.isValid())
    return std::nullopt;
  return (local.date().toJulianDay() * 86400 + local.time().msecsSinceStartOfDay() / 1000) * 1'000'000 +
         int64_t(local.time().msec()) * 1000 + utcMicros % 1000;
}

QDateTime localDateTime(std::string_view text) {
  const std::optional<int64_t> key = localDateKey(text);
  if (!key)
    return {};
  return QDateTime(QDate::fromJulianDay(*key / kMicrosPerDay),
                   QTime::fromMSecsSinceStartOfDay(int(*key % kMicrosPerDay / 1000)));
}
