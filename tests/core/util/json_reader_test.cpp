#include "core/util/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

using Value = nlohmann::ordered_json;

namespace {

// The same tree: kinds of number included, and the order of keys.
bool sameTree(const Value &a, const Value &b) {
  if (a.type() != b.type())
    return false;
  if (a.is_object()) {
    if (a.size() != b.size())
      return false;
    auto ia = a.items().begin(), ib = b.items().begin();
    for (; ia != a.items().end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !sameTree(ia.value(), ib.value()))
        return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameTree(a[i], b[i]))
        return false;
    return true;
  }
  if (a.is_number_float())
    return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// What nlohmann's own parser makes of the text, as the reader must.
void expectAsNlohmann(const std::string &text) {
  SCOPED_TRACE(text.size() > 200 ? text.substr(0, 100) + "..." + text.substr(text.size() - 100) : text);
  const Value theirs = Value::parse(text, nullptr, false);
  const std::optional<Value> mine = json_reader::parse(text, 64);
  ASSERT_EQ(theirs.is_discarded(), !mine.has_value());
  if (mine) {
    EXPECT_TRUE(sameTree(*mine, theirs));
  }
}

} // namespace

TEST(JsonReader, ReadsWhatNlohmannReads) {
  const char *cases[] = {
      // documents and whitespace
      "{}",
      "[]",
      " \t\r\n{ } \n",
      "\"top\"",
      "12",
      "true",
      "null",
      "\xEF\xBB\xBF{\"a\":1}",
      R"({"credentials":[{"id":"01J","service_name":"Correo ñandú","is_favorite":1,"tags":null}],"x":[]})",
      // keys: order kept, a repeated one keeps its place and takes the last value
      R"({"b":1,"a":2,"b":[3]})",
      R"({"":0})",
      // strings and escapes
      R"(["\"\\\/\b\f\n\r\t"])",
      R"(["\u00e9\u20AC\ud83d\udd11\u0000"])",
      "[\"caf\xC3\xA9 \xF0\x9F\x94\x91\"]",
      // numbers: unsigned, signed, out of range, fractions, exponents
      "[0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
      "[1.5,-0.0,1e3,1E-3,2.5e+10,1e-400,-1e-400,4.9e-324]",
      // not JSON
      "",
      " ",
      "{",
      "}",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "[01]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[+1]",
      "[-]",
      "[1e400]",
      "[-1e400]",
      "[tru]",
      "[nul]",
      "{} {}",
      "[1] x",
      "\xEF\xBB{}",
      "[\"a",
      "[\"\\x\"]",
      "[\"\\u12\"]",
      "[\"\\ud83d\"]",
      "[\"\\ud83dx\"]",
      "[\"\\udd11\"]",
      "[\"\\ud83d\\u0041\"]",
      "[\"\x01\"]",
      "[\"\t\"]",
      "[\"\xC3\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xE0\x80\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\xFF\"]",
      "[\"\x80\"]",
      "//c\n{}",
      "[NaN]",
      "[Infinity]",
  };
  for (const char *text : cases)
    expectAsNlohmann(text);
  for (const std::string &text : {std::string("[\"a\0b\"]", 7), std::string("0\0}", 3),
                                  std::string("[1]\0x", 5), std::string("[1,\0]", 5), std::string("\0", 1)})
    expectAsNlohmann(text); // raw NUL bytes
}

// A map of megabytes is read in parts on two threads: the same answers,
// valid or not.
TEST(JsonReader, ReadsLargeMapsAsNlohmannDoes) {
  const std::string big(size_t{1} << 20, 'a');
  const std::string pad = "\"pad\":\"" + big + "\"";
  const std::string row = R"({"id":"01J","service_name":"x","is_favorite":1})";
  std::string rows = "[";
  for (int i = 0; i < 3000; ++i)
    rows += (i ? "," : "") + row;
  rows += "]";
  const std::string cases[] = {
      "{" + pad + "}",
      "{" + pad + R"(,"credentials":)" + rows + R"(,"tags":[],"n":-1.5e3,"t":true,"z":null})",
      " \r\n{ " + pad + " , \"credentials\" : " + rows + " } \n",
      "{" + pad + R"(,"pad":[1,{"a":[2]}],"x":"\u00e9\"]}"})", // a repeated key; brackets in a text
      "\xEF\xBB\xBF{" + pad + ",\"a\":1}",
      "{" + pad + ",\"a\":1}" + std::string("\0junk", 5),
      // not JSON, in one member or around them
      "{" + pad + R"(,"credentials":)" + rows + R"(,"bad":[1,]})",
      "{" + pad + R"(,"a":01})",
      "{" + pad + R"(,"a":1 2})",
      "{" + pad + R"(,"a":"\x"})",
      "{" + pad + R"(,"a":1})" + " x",
      "{" + pad + R"(,"a":1)",
      "{" + pad + R"(,"a":[1}})",
      "{" + pad +
          R"(,"a":{"b":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}})",
      "[" + pad.substr(6) + "]",
  };
  for (const std::string &text : cases)
    expectAsNlohmann(text);
  // Nesting is counted from the top as in one reading.
  const std::string nested = "{" + pad + R"(,"a":{"b":[1]}})";
  EXPECT_TRUE(json_reader::parse(nested, 3));
  EXPECT_FALSE(json_reader::parse(nested, 2));
}

TEST(JsonReader, RefusesNestingDeeperThanAsked) {
  EXPECT_TRUE(json_reader::parse("[[{}]]", 3));
  EXPECT_FALSE(json_reader::parse("[[{}]]", 2));
  EXPECT_FALSE(json_reader::parse(R"({"a":{"b":1}})", 1));
  EXPECT_TRUE(json_reader::parse(R"({"a":"[[[[{{{{"})", 1)); // brackets in a text do not count
  // Deep enough to overflow a stack if it were followed.
  EXPECT_FALSE(json_reader::parse(std::string(200000, '[') + std::string(200000, ']'), 64));
}
