#pragma once

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Local time as ISO 8601 text without zone: "2024-03-01T10:15:30.123", with
// three more digits of microseconds when these are not zero
// ("2024-03-01T10:15:30.123456").
std::string localIsoTime(std::chrono::system_clock::time_point t);
std::string localIsoNow();

// An ISO 8601 date ("2024-03-01"), or date and time ("2024-03-01T10:15",
// "...:30", "...:30.123456", a space in place of the "T"), read as
// microseconds of its local wall-clock time counted from Julian day 0.
// Stored times have no zone and are local already; a time with one ("Z",
// "+02:00", "-0530", "+02"), as another program may write it, is moved into
// the local zone first, so both kinds sort and show together. None when the
// text is no such date.
std::optional<int64_t> localDateKey(std::string_view text);
// The same reading as a local date and time (to the millisecond); an invalid
// one when the text is no date.
QDateTime localDateTime(std::string_view text);
