#include "core/i18n/own_texts.h"
#include "platform/relay_client.h"
#include "support/peak_memory.h"
#include "support/test_relay.h"

#include <QStringEncoder>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

RelayAnswer wait(std::optional<RelayAnswer> &slot) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return slot.has_value(); }, 10000));
  return slot.value_or(RelayAnswer{QStringLiteral("no answer"), 0, {}});
}

RelayAnswer upload(const RelayConfig &config, const QByteArray &file) {
  std::optional<RelayAnswer> got;
  RelayClient(config).upload(file, nullptr, [&](const RelayAnswer &a) { got = a; });
  return wait(got);
}

RelayAnswer download(const RelayConfig &config, const QString &code) {
  std::optional<RelayAnswer> got;
  RelayClient(config).download(code, nullptr, [&](const RelayAnswer &a) { got = a; });
  return wait(got);
}

} // namespace

TEST(RelayClient, MultipartBodyByteForByte) {
  const QByteArray file("{\"salt\":\"x\"}\r\n\0\xff", 16);
  const QByteArray expected =
      QByteArray("--B0und\r\n"
                 "content-disposition: form-data; name=\"expiry\"\r\n"
                 "\r\n"
                 "10\r\n"
                 "--B0und\r\n"
                 "content-disposition: form-data; name=\"uses\"\r\n"
                 "\r\n"
                 "1\r\n"
                 "--B0und\r\n"
                 "content-type: application/octet-stream\r\n"
                 "content-disposition: form-data; name=\"file\"; filename=\"sync.enc\"\r\n"
                 "\r\n") +
      file + "\r\n--B0und--\r\n";
  EXPECT_EQ(RelayClient::multipartBody(file, "B0und"), expected);
}

TEST(RelayClient, UploadSendsTheBodyWithAFreshBoundaryAndOnlyItsOwnHeaders) {
  TestRelay relay;
  ASSERT_TRUE(relay.listening());
  const QByteArray file = "{\"salt\":\"s\",\"iv\":\"i\",\"ciphertext\":\"c\",\"hmac\":\"h\"}";
  for (int i = 0; i < 2; ++i) {
    const RelayAnswer answer = upload(relay.config(), file);
    ASSERT_TRUE(answer.ok()) << answer.failure->toStdString();
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("/download/"));
  }
  ASSERT_EQ(relay.requests.size(), 2);
  EXPECT_TRUE(relay.lastUploadProblem.isEmpty()) << relay.lastUploadProblem.toStdString();
  QList<QByteArray> boundaries;
  for (const auto &r : relay.requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/upload/");
    EXPECT_EQ(r.headers.value("accept"), "application/json");
    EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
    EXPECT_FALSE(r.headers.contains("transfer-encoding"));
    const QByteArray type = r.headers.value("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = type.mid(30);
    EXPECT_LE(boundary.size(), 70);
    for (char c : boundary)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << c;
    EXPECT_EQ(r.body, RelayClient::multipartBody(file, boundary));
    boundaries.append(boundary);
  }
  EXPECT_NE(boundaries[0], boundaries[1]);
  ASSERT_EQ(relay.files.size(), 2);
  EXPECT_EQ(relay.files.first(), file);
}

TEST(RelayClient, DownloadSendsTheCodeAsOnePercentEncodedSegment) {
  TestRelay relay;
  const RelayAnswer answer = download(relay.config(), QStringLiteral("a/b?c#d%e f"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.status, 404);
  ASSERT_EQ(relay.requests.size(), 1);
  EXPECT_EQ(relay.requests[0].method, "GET");
  EXPECT_EQ(relay.requests[0].target, "/download/a%2Fb%3Fc%23d%25e%20f");
  EXPECT_FALSE(relay.requests[0].headers.contains("content-type"));
}

TEST(RelayClient, DownloadDecodesByTheDeclaredCharset) {
  struct Case {
    QByteArray contentType;
    QByteArray body;
    std::optional<QString> text; // none: a failure
  };
  QStringEncoder utf16("UTF-16LE");
  const QByteArray utf16Body = utf16.encode(QStringLiteral("{\"ñ\":1}"));
  const std::vector<Case> cases = {
      {"application/json", "{\"\xc3\xb1\":1}", QStringLiteral("{\"ñ\":1}")},
      {"application/octet-stream", "\xf1", QStringLiteral("ñ")},
      {"text/plain", "\xc3\xb1", QString::fromLatin1("\xc3\xb1")},
      {"text/plain; charset=utf-8", "\xc3\xb1", QStringLiteral("ñ")},
      {"application/json; charset=\"UTF-16LE\"", utf16Body, QStringLiteral("{\"ñ\":1}")},
      {"application/json", "\xff\xfe", std::nullopt},
      {"text/plain; charset=no-such-charset", "abc", std::nullopt},
  };
  TestRelay relay;
  for (const Case &c : cases) {
    relay.script({.status = 200, .body = c.body, .contentType = c.contentType});
    const RelayAnswer answer = download(relay.config(), "code");
    SCOPED_TRACE(c.contentType.toStdString());
    if (c.text) {
      ASSERT_TRUE(answer.ok()) << answer.failure->toStdString();
      EXPECT_EQ(QString::fromUtf8(answer.body), *c.text);
    } else {
      EXPECT_FALSE(answer.ok());
    }
  }
}

TEST(RelayClient, UploadAnswerMustBeUtf8) {
  TestRelay relay;
  relay.script({.status = 200, .body = "{\"download_url\":\"\xff\"}"});
  EXPECT_FALSE(upload(relay.config(), "x").ok());
}

TEST(RelayClient, TlsIsVerifiedAgainstTheTrustedAuthorities) {
  TestRelay relay(/*tls=*/true);
  ASSERT_TRUE(relay.listening());
  RelayAnswer trusted = upload(relay.config(), "file");
  ASSERT_TRUE(trusted.ok()) << trusted.failure->toStdString();
  EXPECT_EQ(trusted.status, 200);
  EXPECT_EQ(relay.files.size(), 1);

  RelayConfig unknownCa = relay.config();
  unknownCa.extraCaCertificates.clear();
  EXPECT_FALSE(upload(unknownCa, "file").ok());
  EXPECT_FALSE(download(unknownCa, relay.files.firstKey()).ok());
  EXPECT_EQ(relay.files.size(), 1);
  EXPECT_EQ(relay.requests.size(), 1);
}

TEST(RelayClient, OnlyHttpsOrThisMachineAsBaseAddress) {
  EXPECT_FALSE(RelayClient::refuseBaseUrl("https://relay.example.org"));
  EXPECT_FALSE(RelayClient::refuseBaseUrl("https://relay.example.org:8443"));
  EXPECT_FALSE(RelayClient::refuseBaseUrl("http://127.0.0.1:8080"));
  for (const char *refused :
       {"http://relay.example.org", "ftp://relay.example.org", "https://relay.example.org/",
        "https://relay.example.org/api", "https://u:p@relay.example.org", "relay.example.org", ""})
    EXPECT_TRUE(RelayClient::refuseBaseUrl(refused)) << refused;

  RelayConfig config;
  config.baseUrl = "http://relay.example.org";
  const RelayAnswer answer = upload(config, "x");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(*answer.failure, "the relay address is not an https address");

  const RelayConfig standard = RelayConfig::standard();
  EXPECT_TRUE(standard.baseUrl.startsWith("https://"));
  EXPECT_FALSE(RelayClient::refuseBaseUrl(standard.baseUrl));
  EXPECT_EQ(standard.stallTimeoutMs, 30000);
  EXPECT_EQ(standard.deadlineMs, 15 * 60 * 1000);
  EXPECT_EQ(standard.maxAnswerBytes, qint64{256} << 20);
}

// Answers meant to hang the client or exhaust its memory: each ends as a
// failure, whichever way the file goes, at a small cost in memory.
TEST(RelayClient, HostileAnswersFailWithoutCostingMemory) {
  using Fault = TestRelay::Fault;
  constexpr qint64 kMiB = 1 << 20;
  // 32 MiB of zeros in 32 KiB: Qt gives up on such a ratio; 3 MiB of text
  // that decodes past a 1 MiB cap is stopped by the cap.
  const QByteArray bomb = TestRelay::gzip(QByteArray(32 * kMiB, '\0'));
  QByteArray text;
  for (int i = 0; text.size() < 3 * kMiB; ++i)
    text += QByteArray::number(i * 2654435761u, 36);
  struct Case {
    const char *name;
    TestRelay::Script script;
    qint64 cap;
    int stallMs, deadlineMs;
    QString failure; // empty: any failure
    qint64 maxGrowth;
  };
  const std::vector<Case> cases = {
      {"slow drip",
       {.body = QByteArray(1000, 'x'), .fault = Fault::Drip, .dripMs = 100},
       kMiB,
       60000,
       1500,
       OwnTexts::of().releSinTerminar().arg("1500 ms"),
       8 * kMiB},
      {"gzip bomb",
       {.status = 200, .body = bomb, .contentEncoding = "gzip"},
       64 * kMiB,
       10000,
       60000,
       OwnTexts::of().releNoDescomprime(),
       24 * kMiB},
      {"gzip past the cap",
       {.status = 200, .body = TestRelay::gzip(text), .contentEncoding = "gzip"},
       kMiB,
       10000,
       60000,
       OwnTexts::of().releRespuestaGrande().arg("1 MiB"),
       8 * kMiB},
  };
  TestRelay relay;
  for (const Case &c : cases)
    for (bool up : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (up ? " (upload)" : " (download)"));
      relay.script(c.script);
      RelayConfig config = relay.config(c.stallMs);
      config.maxAnswerBytes = c.cap;
      config.deadlineMs = c.deadlineMs;
      const auto memory = PeakMemory::start();
      const RelayAnswer answer = up ? upload(config, "file") : download(config, "code");
      ASSERT_FALSE(answer.ok()) << answer.status << " " << answer.body.size();
      if (!c.failure.isEmpty()) {
        EXPECT_EQ(*answer.failure, c.failure);
      }
      EXPECT_TRUE(answer.body.isEmpty());
      if (memory) {
        EXPECT_LT(memory->growth(), PeakMemory::allowed(c.maxGrowth));
      }
      EXPECT_TRUE(relay.files.isEmpty());
    }
}

// An answer at the cap is held once, as the bytes received.
TEST(RelayClient, AnswerAtTheCapIsHeldOnce) {
  constexpr qint64 kCap = qint64{32} << 20;
  QByteArray body(kCap, 'a');
  body[0] = '"';
  body[kCap - 1] = '"';
  TestRelay relay;
  relay.script({.status = 200, .body = body, .contentType = "application/json"});
  RelayConfig config = relay.config();
  config.maxAnswerBytes = kCap;
  const auto memory = PeakMemory::start();
  {
    const RelayAnswer answer = download(config, "code");
    ASSERT_TRUE(answer.ok()) << answer.failure->toStdString();
    EXPECT_EQ(answer.body.size(), kCap);
    EXPECT_EQ(answer.body, body);
    if (memory) {
      EXPECT_LT(memory->growth(), PeakMemory::allowed(kCap + kCap / 2));
    }
  }
  // One byte more is refused.
  relay.script({.status = 200, .body = body + "a", .contentType = "application/json"});
  EXPECT_FALSE(download(config, "code").ok());
}
