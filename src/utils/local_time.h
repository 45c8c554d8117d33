#pragma once

#include <chrono>
#include <string>

// Local time as ISO 8601 text without zone: "2024-03-01T10:15:30.123", with
// three more digits of microseconds when these are not zero
// ("2024-03-01T10:15:30.123456").
std::string localIsoTime(std::chrono::system_clock::time_point t);
std::string localIsoNow();
