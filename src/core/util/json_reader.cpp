#include "core/util/json_reader.h"

#include "core/crypto/crypto.h"
#include "core/platform/heap_pages.h"
#include "core/platform/side_thread.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale.h>
#include <string>
#include <system_error>
#include <vector>

namespace json_reader {

namespace {

using Value = nlohmann::ordered_json;

// Numbers with a fraction or exponent are read in the C locale whatever the
// process's own is, as nlohmann does by swapping the decimal point.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

class Reader {
public:
  Reader(std::string_view text, int maxDepth)
      : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool document(Value &out) {
    // A byte-order mark is passed over; a partial one is an error.
    if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
      if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
          static_cast<unsigned char>(p_[2]) != 0xBF)
        return false;
      p_ += 3;
    }
    skipSpace();
    if (!value(out, 0))
      return false;
    skipSpace();
    // nlohmann takes a NUL byte after the value as the end of the input.
    return p_ == end_ || *p_ == '\0';
  }

  // The whole text is one value at `depth` (a member of a map one level
  // up), nothing around it.
  bool exactly(Value &out, int depth) { return value(out, depth) && p_ == end_; }

  // A map at the top as its members, each value as its span of text, for
  // reading the values apart: false when the text is not plainly that (the
  // whole reading then decides). A value's span is found by its brackets
  // and quotes only; reading it checks it.
  bool members(std::vector<std::pair<std::string, std::string_view>> &out) {
    if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF)
      return false;
    skipSpace();
    if (p_ == end_ || *p_ != '{')
      return false;
    ++p_;
    std::string key;
    const bool ok = elements('}', [&] {
      if (!memberKey(key))
        return false;
      const char *begin = p_;
      if (!skipValue())
        return false;
      out.emplace_back(key, std::string_view(begin, static_cast<size_t>(p_ - begin)));
      return true;
    });
    skipSpace();
    return ok && p_ == end_;
  }

private:
  // A member's key and its colon, up to its value.
  bool memberKey(std::string &key) {
    if (p_ == end_ || *p_ != '"')
      return false;
    key.clear();
    if (!string(key))
      return false;
    skipSpace();
    if (p_ == end_ || *p_ != ':')
      return false;
    ++p_;
    skipSpace();
    return true;
  }

  // Past one value, by its brackets and quotes, without reading it.
  bool skipValue() {
    int open = 0;
    do {
      if (p_ == end_)
        return false;
      const char c = *p_;
      if (c == '"') {
        for (++p_; p_ < end_ && *p_ != '"'; ++p_)
          if (*p_ == '\\' && ++p_ == end_)
            return false;
        if (p_ == end_)
          return false;
        ++p_;
      } else if (c == '[' || c == '{') {
        ++open;
        ++p_;
      } else if (c == ']' || c == '}') {
        if (--open < 0)
          return false;
        ++p_;
      } else if (open == 0) {
        // A number or a word: up to what ends it.
        while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\n' &&
               *p_ != '\r' && *p_ != '\t')
          ++p_;
      } else {
        ++p_;
      }
    } while (open > 0);
    return true;
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }

  bool literal(const char *word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
      return false;
    p_ += n;
    return true;
  }

  // `members`: how many members a map here likely has (its sibling's count).
  bool value(Value &out, int depth, size_t members = 0) {
    if (p_ == end_)
      return false;
    switch (*p_) {
    case '{':
      return object(out, depth + 1, members);
    case '[':
      return array(out, depth + 1);
    case '"': {
      out = std::string();
      return string(out.get_ref<std::string &>());
    }
    case 't':
      out = true;
      return literal("true", 4);
    case 'f':
      out = false;
      return literal("false", 5);
    case 'n':
      out = nullptr;
      return literal("null", 4);
    default:
      return number(out);
    }
  }

  // The elements of a list or map up to `close`, comma-separated, each read
  // by `element`.
  template <class Element> bool elements(char close, Element element) {
    skipSpace();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!element())
        return false;
      skipSpace();
      if (p_ == end_)
        return false;
      if (*p_ == close) {
        ++p_;
        return true;
      }
      if (*p_ != ',')
        return false;
      ++p_;
      skipSpace();
    }
  }

  bool object(Value &out, int depth, size_t expected) {
    if (depth > maxDepth_)
      return false;
    ++p_; // '{'
    out = Value::object();
    auto &members = out.get_ref<Value::object_t &>();
    // The rows of a list share their columns: room for them at once, not
    // by doubling.
    members.reserve(expected);
    std::string key;
    // A repeated key keeps its first place and takes the last value.
    return elements('}', [&] {
      if (!memberKey(key))
        return false;
      if (members.size() == members.capacity())
        grow(members);
      return value(members[key], depth);
    });
  }

  // A growing ordered map copies its members (the keys are const), and the
  // copies' originals would be freed holding decrypted text: the values are
  // moved into a larger map by hand instead, leaving only keys behind.
  static void grow(Value::object_t &members) {
    Value::object_t larger;
    larger.reserve(members.capacity() < 4 ? 8 : members.capacity() * 2);
    for (auto &member : members)
      larger.emplace_back(member.first, std::move(member.second));
    members.swap(larger);
  }

  bool array(Value &out, int depth) {
    if (depth > maxDepth_)
      return false;
    ++p_; // '['
    out = Value::array();
    auto &items = out.get_ref<Value::array_t &>();
    size_t members = 0;
    return elements(']', [&] {
      items.emplace_back();
      if (!value(items.back(), depth, members))
        return false;
      if (items.back().is_object())
        members = items.back().size();
      return true;
    });
  }

  static bool continuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return c >= lo && c <= hi;
  }

  // One well-formed UTF-8 sequence starting at p_, copied; false otherwise.
  bool utf8(std::string &out) {
    const auto *u = reinterpret_cast<const unsigned char *>(p_);
    const size_t left = static_cast<size_t>(end_ - p_);
    const unsigned char c = u[0];
    size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF)
      n = left >= 2 && continuation(u[1]) ? 2 : 0;
    else if (c == 0xE0)
      n = left >= 3 && continuation(u[1], 0xA0) && continuation(u[2]) ? 3 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
      n = left >= 3 && continuation(u[1]) && continuation(u[2]) ? 3 : 0;
    else if (c == 0xED)
      n = left >= 3 && continuation(u[1], 0x80, 0x9F) && continuation(u[2]) ? 3 : 0;
    else if (c == 0xF0)
      n = left >= 4 && continuation(u[1], 0x90) && continuation(u[2]) && continuation(u[3]) ? 4 : 0;
    else if (c >= 0xF1 && c <= 0xF3)
      n = left >= 4 && continuation(u[1]) && continuation(u[2]) && continuation(u[3]) ? 4 : 0;
    else if (c == 0xF4)
      n = left >= 4 && continuation(u[1], 0x80, 0x8F) && continuation(u[2]) && continuation(u[3]) ? 4 : 0;
    if (n == 0)
      return false;
    out.append(p_, n);
    p_ += n;
    return true;
  }

  bool hex4(unsigned &out) {
    if (end_ - p_ < 4)
      return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  static void appendCodePoint(std::string &out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // After a backslash.
  bool escape(std::string &out) {
    if (p_ == end_)
      return false;
    const char c = *p_++;
    switch (c) {
    case '"':
    case '\\':
    case '/':
      out += c;
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u': {
      unsigned cp = 0;
      if (!hex4(cp))
        return false;
      if (cp >= 0xDC00 && cp <= 0xDFFF)
        return false; // a low surrogate alone
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        unsigned low = 0;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
          return false;
        p_ += 2;
        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
          return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      appendCodePoint(out, cp);
      return true;
    }
    default:
      return false;
    }
  }

  bool string(std::string &out) {
    ++p_; // '"'
    for (;;) {
      const char *run = p_;
      while (p_ < end_ && kTextClasses[static_cast<unsigned char>(*p_)] == 0)
        ++p_;
      // Texts grow by hand: they may be decrypted ones.
      crypto::makeRoomWiped(out, static_cast<size_t>(p_ - run));
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_)
        return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      crypto::makeRoomWiped(out, 4); // an escape or a UTF-8 sequence
      if (c == '\\') {
        ++p_;
        if (!escape(out))
          return false;
      } else if (c >= 0x80) {
        if (!utf8(out))
          return false;
      } else {
        return false; // a control character
      }
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(Value &out) {
    const char *start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative)
      ++p_;
    if (p_ == end_ || !digit(*p_))
      return false;
    if (*p_ == '0')
      ++p_;
    else
      while (p_ < end_ && digit(*p_))
        ++p_;
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !digit(*p_))
        return false;
      while (p_ < end_ && digit(*p_))
        ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
        ++p_;
      if (p_ == end_ || !digit(*p_))
        return false;
      while (p_ < end_ && digit(*p_))
        ++p_;
    }
    if (integral) {
      // Out of range falls through to a floating value, as nlohmann does.
      if (negative) {
        int64_t v = 0;
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      } else {
        uint64_t v = 0;
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      }
    }
    const std::string token(start, p_);
    const double v = strtod_l(token.c_str(), nullptr, cLocale());
    if (!std::isfinite(v))
      return false; // nlohmann refuses a number that overflows
    out = v;
    return true;
  }

  const char *p_;
  const char *end_;
  int maxDepth_;
};

} // namespace

namespace {

std::optional<Value> parseWhole(std::string_view text, int maxDepth) {
  Value out;
  Reader reader(text, maxDepth);
  if (!reader.document(out)) {
    wipeTexts(out); // what was read before the error
    return std::nullopt;
  }
  return out;
}

// A map of megabytes (a vault file's lists) is read on two threads, its
// members shared out by size. Anything short of every member read whole
// leaves the decision to one reading of the whole text, so the answer is
// always exactly that reading's.
std::optional<Value> parseInTwo(std::string_view text, int maxDepth) {
  std::vector<std::pair<std::string, std::string_view>> members;
  if (maxDepth < 1 || !Reader(text, maxDepth).members(members) || members.size() < 2)
    return std::nullopt;
  std::vector<size_t> bySize(members.size());
  for (size_t i = 0; i < members.size(); ++i)
    bySize[i] = i;
  std::sort(bySize.begin(), bySize.end(),
            [&](size_t a, size_t b) { return members[a].second.size() > members[b].second.size(); });
  std::vector<char> second(members.size(), 0);
  size_t load[2] = {0, 0};
  for (size_t i : bySize) {
    const int side = load[1] < load[0] ? 1 : 0;
    second[i] = static_cast<char>(side);
    load[side] += members[i].second.size();
  }
  std::vector<Value> values(members.size());
  auto readSide = [&](char side) {
    for (size_t i = 0; i < members.size(); ++i)
      if (second[i] == side && !Reader(members[i].second, maxDepth).exactly(values[i], 1))
        return false;
    return true;
  };
  bool otherRead = false;
  SideThread other([&] {
    preferHugePagesForNextAllocations(load[1] * 3);
    otherRead = readSide(1);
  });
  bool read = false;
  std::exception_ptr error;
  try {
    read = readSide(0);
  } catch (...) {
    error = std::current_exception();
  }
  const std::exception_ptr otherError = other.join();
  if (error || otherError || !read || !otherRead)
    for (Value &v : values)
      wipeTexts(v);
  if (error)
    std::rethrow_exception(error);
  if (otherError)
    std::rethrow_exception(otherError);
  if (!read || !otherRead)
    return std::nullopt;
  Value out = Value::object();
  auto &object = out.get_ref<Value::object_t &>();
  object.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i)
    object[members[i].first] = std::move(values[i]); // a repeated key: first place, last value
  return out;
}

} // namespace

void wipeTexts(nlohmann::ordered_json &value) {
  if (value.is_string()) {
    crypto::wipe(value.get_ref<std::string &>());
  } else if (value.is_structured()) {
    for (auto &element : value)
      wipeTexts(element);
  }
}

std::optional<nlohmann::ordered_json> parse(std::string_view text, int maxDepth) {
  if (text.size() >= (size_t{1} << 20))
    if (auto out = parseInTwo(text, maxDepth))
      return out;
  return parseWhole(text, maxDepth);
}

} // namespace json_reader
