/*
 * Tests the strong-password generator, its unbiased index draw, the matrix text effect and the
 * local ISO timestamp. Passwords are checked over many runs for their length and character
 * classes. Injected RandomSource callbacks then count or script the bytes, so the exact number of
 * bytes drawn and the rejection of biasing values can be asserted. The effect tests drive
 * startMatrixEffect with recording callbacks and wait on the event loop for its frames, checking
 * that it stops with its owner or after finish.
 */
#include "core/util/local_time.h"
#include "core/util/matrix_fx.h"
#include "core/util/password_generator.h"
#include "support/scramble_witness.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the characters of text found in the ASCII set; the ASCII check keeps characters with no
// Latin-1 form, which toLatin1 turns into 0, from matching the set's terminating NUL.
int countIn(const QString &text, const char *set) {
  int n = 0;
  for (QChar c : text)
    if (std::strchr(set, c.toLatin1()) && c.unicode() < 128)
      ++n;
  return n;
}

// Counts the bytes it hands out; draws from the secure source.
struct CountingSource {
  // Shared, so every copy of the handed-out source adds to the one count that the test reads after
  // the call.
  std::shared_ptr<size_t> bytes = std::make_shared<size_t>(0);
  RandomSource source() const {
    auto counter = bytes;
    return [counter](unsigned char *out, size_t count) {
      *counter += count;
      secureRandom()(out, count);
    };
  }
};

struct Options {
  int length;
  bool digits;
  bool symbols;
};

TEST(PasswordGeneratorTest, EveryResultHasItsLengthAndTheClassesItWasAskedFor) {
  for (const Options &o :
       {Options{8, true, true}, Options{2, false, false}, Options{4, true, true}, Options{16, true, false},
        Options{16, false, true}, Options{60, false, false}, Options{60, true, true}}) {
    // 200 runs per option set, so a class that is only likely rather than guaranteed would show up
    // as a failure.
    for (int run = 0; run < 200; ++run) {
      const QString p = generateStrongPassword(o.digits, o.symbols, o.length);
      SCOPED_TRACE(p.toStdString());
      ASSERT_EQ(p.size(), o.length);
      EXPECT_GE(countIn(p, kLowerChars), 1);
      EXPECT_GE(countIn(p, kUpperChars), 1);
      EXPECT_EQ(countIn(p, kDigitChars) > 0, o.digits);
      EXPECT_EQ(countIn(p, kSpecialChars) > 0, o.symbols);
      EXPECT_EQ(countIn(p, kLowerChars) + countIn(p, kUpperChars) + countIn(p, kDigitChars) +
                    countIn(p, kSpecialChars),
                o.length); // nothing from outside the four sets
    }
  }
}

// The mandatory count is one lower and one upper letter plus one per requested class: 3 with
// digits and symbols is one short of 4, and 2 with digits is one short of 3.
TEST(PasswordGeneratorTest, ALengthBelowTheMandatoryCharactersFails) {
  for (const Options &o : {Options{3, true, true}, Options{1, false, false}, Options{2, true, false},
                           Options{0, false, true}, Options{-5, false, false}})
    EXPECT_THROW(generateStrongPassword(o.digits, o.symbols, o.length), std::invalid_argument) << o.length;
}

TEST(PasswordGeneratorTest, EveryDrawAndTheShuffleComeFromTheGivenSource) {
  // One 32-bit draw per character and one per swap of the shuffle; the
  // rejection of a draw is one in billions for these small sets.
  for (const Options &o : {Options{8, true, true}, Options{20, false, false}, Options{60, true, false}}) {
    CountingSource counting;
    generateStrongPassword(o.digits, o.symbols, o.length, counting.source());
    // Example: length 8 takes 8 character draws and 7 swaps, which is 15 draws of 4 bytes, or 60
    // bytes.
    EXPECT_EQ(*counting.bytes, size_t(4 * (o.length + o.length - 1))) << o.length;
  }
  // A source of fixed bytes gives the same password every time.
  const RandomSource zeros = [](unsigned char *out, size_t n) { std::fill(out, out + n, 0); };
  EXPECT_EQ(generateStrongPassword(true, true, 12, zeros), generateStrongPassword(true, true, 12, zeros));
}

TEST(PasswordGeneratorTest, IndexDrawsThrowBackTheValuesThatWouldBiasThem) {
  // For 3 the largest multiple below 2^32 is 2^32 - 1: 0xFFFFFFFF is drawn
  // again, the next value (5) gives 5 mod 3.
  std::vector<unsigned char> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 5};
  size_t at = 0;
  const RandomSource scripted = [&](unsigned char *out, size_t n) {
    for (size_t i = 0; i < n; ++i)
      out[i] = bytes.at(at++);
  };
  // 0xFFFFFFFF is thrown back and the second value gives 2; at is 8 because two 4-byte draws were
  // taken.
  EXPECT_EQ(uniformIndex(3, scripted), 2u);
  EXPECT_EQ(at, 8u);
  // A power of two rejects nothing.
  at = 0;
  bytes = {0xFF, 0xFF, 0xFF, 0xFF};
  // 2^32 is a multiple of 64, so 0xFFFFFFFF is kept and gives 63 after a single draw.
  EXPECT_EQ(uniformIndex(64, scripted), 63u);
  EXPECT_EQ(at, 4u);
  // A range of zero has no index and is rejected.
  EXPECT_THROW(uniformIndex(0, scripted), std::invalid_argument);
  // Every value of a small range turns up.
  std::vector<int> seen(26);
  // 2600 draws over 26 values average 100 each; a floor of 40 fails only when a value is close to
  // missing.
  for (int i = 0; i < 2600; ++i)
    ++seen[uniformIndex(26)];
  for (int n : seen)
    EXPECT_GT(n, 40);
}

TEST(MatrixEffectTest, FiveFramesThenTheFinalTextInTheFifthTick) {
  QObject owner;
  QStringList updates;
  int generated = 0;
  // The generator receives the requested length and returns the final text; the update callback
  // receives every frame.
  startMatrixEffect(
      [&](int length) {
        ++generated;
        return QString(length, 'x');
      },
      12, [&](const QString &t) { updates << t; }, &owner);
  EXPECT_TRUE(updates.isEmpty()); // returns at once
  ASSERT_TRUE(waitUntil([&] { return updates.size() == 6; }, "five frames and the final text"));
  // Waiting through another whole scramble after the sixth update shows that no frame follows the
  // final text.
  ASSERT_TRUE(waitForAWholeScramble());
  EXPECT_EQ(updates.size(), 6);
  // The final text is made once, not once per frame.
  EXPECT_EQ(generated, 1);
  EXPECT_EQ(updates.last(), QString(12, 'x'));
  // Each scramble frame has the final length and uses only characters from the effect's
  // 88-character alphabet.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(updates[i].size(), 12);
    for (QChar c : updates[i])
      EXPECT_TRUE(MatrixEffect::kAlphabet.contains(c));
  }
  EXPECT_EQ(MatrixEffect::kAlphabet.size(), 88);
}

TEST(MatrixEffectTest, EndsWithItsOwnerAndCanBeFinishedEarly) {
  QStringList updates;
  auto owner = std::make_unique<QObject>();
  startMatrixEffect([](int) { return QStringLiteral("final"); }, 8, [&](const QString &t) { updates << t; },
                    owner.get());
  ASSERT_TRUE(waitUntil([&] { return updates.size() >= 1; }, "a first frame"));
  owner.reset(); // the field is gone: no frame may reach it
  const qsizetype seen = updates.size();
  ASSERT_TRUE(waitForAWholeScramble());
  EXPECT_EQ(updates.size(), seen);
  // The final text never arrived, since the effect ended with its owner in the middle of the
  // scramble.
  EXPECT_NE(updates.last(), "final");

  QObject other;
  updates.clear();
  MatrixEffect *fx = startMatrixEffect([](int) { return QStringLiteral("final"); }, 8,
                                       [&](const QString &t) { updates << t; }, &other);
  // finish delivers the final text at once, inside the call, and ends the scramble.
  fx->finish();
  EXPECT_EQ(updates, QStringList({"final"}));
  ASSERT_TRUE(waitForAWholeScramble());
  EXPECT_EQ(updates, QStringList({"final"})); // nothing after the final text
}

TEST(LocalTimeTest, MillisecondsAlwaysMicrosecondsWhenNotZero) {
  using namespace std::chrono;
  const system_clock::time_point t{seconds(1709288130)};
  const std::string plain = localIsoTime(t);
  // 23 characters is the date, T, the time to the second and a three-digit fraction.
  ASSERT_EQ(plain.size(), 23u) << plain;
  EXPECT_EQ(plain.substr(19), ".000");
  EXPECT_EQ(plain[10], 'T');
  EXPECT_EQ(localIsoTime(t + microseconds(123000)).substr(19), ".123");
  // A fraction that is not a whole number of milliseconds is written with six digits; a
  // whole-millisecond fraction is written with three.
  EXPECT_EQ(localIsoTime(t + microseconds(123456)).substr(19), ".123456");
  EXPECT_EQ(localIsoTime(t + microseconds(7)).substr(19), ".000007");
  // The text is local time, with no UTC marker.
  EXPECT_EQ(localIsoNow().find('Z'), std::string::npos);
}

} // namespace
