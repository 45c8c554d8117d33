#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

// How the relay client reaches the relay. The program uses the address it
// was built with; tests hand their own loopback relay in.
struct RelayConfig {
  QString baseUrl;
  // Trusted in addition to the system's authorities (tests' throwaway CA).
  QList<QSslCertificate> extraCaCertificates;
  // A request fails when no data moves for this long.
  int stallTimeoutMs = 30000;
  // A request fails when it has not ended this long after it started, data
  // moving or not: room for the largest answer on a slow line.
  int deadlineMs = 15 * 60 * 1000;
  // A larger answer fails: far above the largest vault file.
  qint64 maxAnswerBytes = qint64{256} << 20;

  // The build's relay address and the limits above.
  static RelayConfig standard();
};

// What a relay request ended with: a failure's description, or the status
// and the whole body decoded to text, as UTF-8 (a vault file, being ASCII,
// stays the very bytes received, held once).
struct RelayAnswer {
  std::optional<QString> failure;
  int status = 0;
  QByteArray body;
  bool ok() const { return !failure; }
};

// Upload and download of a vault file through the relay, one network client
// per request, the whole answer read before the callback runs. Redirects are
// not followed and TLS errors are never ignored.
class RelayClient {
public:
  using Done = std::function<void(const RelayAnswer &)>;

  explicit RelayClient(RelayConfig config = RelayConfig::standard());

  // POST <base>/upload/ with the multipart body of `fileBytes`; `done` runs
  // once, on this thread's event loop, unless `context` is gone by then.
  void upload(QByteArrayView fileBytes, QObject *context, Done done) const;
  // GET <base>/download/<code>, the code percent-encoded as one segment.
  void download(const QString &code, QObject *context, Done done) const;

  const RelayConfig &config() const { return config_; }

  // The body of the upload, byte for byte, around `boundary`.
  static QByteArray multipartBody(QByteArrayView fileBytes, const QByteArray &boundary);
  // A fresh random boundary that does not occur in `fileBytes`.
  static QByteArray newBoundary(QByteArrayView fileBytes);
  // The download address of `code`.
  QByteArray downloadAddress(const QString &code) const;
  // Why the base address may not be used; nothing when it may.
  static std::optional<QString> refuseBaseUrl(const QString &baseUrl);

  // An upload's answer body read for its "download_url": the link, or why
  // the body cannot hold one, in our own words; both empty when it names no
  // link (none, null or empty).
  struct UploadLink {
    QString link;
    std::optional<QString> failure;
  };
  static UploadLink readUploadLink(const QByteArray &body);

private:
  RelayConfig config_;
};
