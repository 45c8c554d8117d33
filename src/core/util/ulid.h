#pragma once

#include <cstdint>
#include <string>

// A ULID in its 26-character canonical text form: 48 bits of milliseconds
// since the epoch, then 80 random bits from the secure generator.
std::string newUlid();
std::string ulidFrom(uint64_t millis, const unsigned char random[10]);
