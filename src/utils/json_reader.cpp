/*
 * Parses JSON text by recursive descent straight into nlohmann::ordered_json values. Reader walks
 * a pointer over the text. value picks object, array, string, a literal or number by the first
 * character, and containers recurse through value with the depth one higher. Every method returns
 * false at the first error and leaves p_ where it stopped; parse turns that into nothing. Strings
 * are copied in runs of plain bytes, and each escape and multibyte UTF-8 sequence is checked on
 * its own.
 */
#include "utils/json_reader.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace json_reader {

namespace {

using Value = nlohmann::ordered_json;

// Numbers with a fraction or exponent are read in the C locale whatever the
// process's own is, as nlohmann does by swapping the decimal point.
locale_t cLocale() {
  // Made once per process on first use and kept; with it, strtod_l reads "1.5" the same even under
  // a locale whose decimal mark is a comma.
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
    // After the value and any trailing spaces, only the end or a NUL byte may follow: "1 2" is
    // refused.
    skipSpace();
    // nlohmann takes a NUL byte after the value as the end of the input.
    return p_ == end_ || *p_ == '\0';
  }

private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }

  bool literal(const char *word, size_t n) {
    // value has already stored the literal's value; if the word does not match, the false ends the
    // whole parse, so that value is never seen.
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
      return false;
    p_ += n;
    return true;
  }

  bool value(Value &out, int depth) {
    if (p_ == end_)
      return false;
    switch (*p_) {
    case '{':
      return object(out, depth + 1);
    case '[':
      return array(out, depth + 1);
    case '"': {
      // Made an empty string first so the characters are appended straight into the stored value.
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
      // Every other first character goes to number, which refuses what is not a number.
      return number(out);
    }
  }

  // The elements of a list or map up to `close`, comma-separated, each read
  // by `element`.
  template <class Element> bool elements(char close, Element element) {
    skipSpace();
    // An empty container is accepted straight after the opening character. A trailing comma is
    // not: "[1,]" reaches element again, and value fails on ']'.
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

  bool object(Value &out, int depth) {
    // value passes depth + 1, so a top-level container has depth 1: maxDepth 1 accepts [1] but
    // refuses [[1]].
    if (depth > maxDepth_)
      return false;
    ++p_; // '{'
    out = Value::object();
    auto &members = out.get_ref<Value::object_t &>();
    // Rows run to a dozen columns: room for them at once, not by doubling.
    members.reserve(16);
    std::string key;
    return elements('}', [&] {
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
      // A repeated key keeps its first place and takes the last value.
      return value(members[key], depth);
    });
  }

  bool array(Value &out, int depth) {
    if (depth > maxDepth_)
      return false;
    ++p_; // '['
    out = Value::array();
    auto &items = out.get_ref<Value::array_t &>();
    return elements(']', [&] {
      // The element is appended as null and filled in place; on failure the whole result is thrown
      // away.
      items.emplace_back();
      return value(items.back(), depth);
    });
  }

  // Continuation bytes are 0x80 to 0xBF by default, and callers narrow the range for the second
  // byte.
  static bool continuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return c >= lo && c <= hi;
  }

  // One well-formed UTF-8 sequence starting at p_, copied; false otherwise.
  bool utf8(std::string &out) {
    const auto *u = reinterpret_cast<const unsigned char *>(p_);
    const size_t left = static_cast<size_t>(end_ - p_);
    const unsigned char c = u[0];
    size_t n = 0;
    // First bytes 0xC0, 0xC1, 0xF5 and above, and a lone continuation byte, leave n at zero. The
    // narrowed ranges after E0 and F0 refuse overlong forms, ED refuses UTF-16 surrogates, and F4
    // stops at U+10FFFF.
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
    // Characters are used up as they are read, so a bad digit leaves p_ inside the escape; the
    // false ends the parse anyway.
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

  // escape never passes a surrogate or anything above 0x10FFFF. For example, U+00E9 becomes C3 A9.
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
      // Bytes whose kTextClasses entry is zero are copied as one run; any other byte stops the run
      // and is handled below.
      while (p_ < end_ && kTextClasses[static_cast<unsigned char>(*p_)] == 0)
        ++p_;
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_)
        return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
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
    // A leading zero is the whole integer part: "01" reads 0 and leaves '1', which the caller then
    // refuses.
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
    // 18446744073709551615 fits uint64_t, but one more overflows in from_chars and becomes the
    // double 1.8446744073709552e19; -9223372036854775809 likewise becomes a double.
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
    // "1e400" overflows to infinity in strtod_l and is refused.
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

std::optional<nlohmann::ordered_json> parse(std::string_view text, int maxDepth) {
  Value out;
  // A new Reader on each call; no state is kept between calls.
  Reader reader(text, maxDepth);
  if (!reader.document(out))
    return std::nullopt;
  return out;
}

} // namespace json_reader
