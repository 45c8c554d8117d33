/*
 * Uploads a file to a relay as a multipart form and downloads one by code; both go through send.
 * send gives each request its own QNetworkAccessManager, with no redirects, no cache and peer
 * verification. It collects the answer into a shared buffer up to a byte cap. When the reply
 * finishes it makes a RelayAnswer holding either a status and decoded body or a failure text. done
 * runs only while the optional context object still exists. Refusals of the base address also
 * reach done through the event loop, not from inside the call.
 */
#include "utils/relay_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#ifndef QUORV_RELAY_URL
#define QUORV_RELAY_URL "https://relay.invalid"
#endif

namespace {

QString seconds(int ms) {
  // 30000 gives "30 s", and 1500 gives "1500 ms".
  return ms % 1000 == 0 ? QString::number(ms / 1000) + QStringLiteral(" s")
                        : QString::number(ms) + QStringLiteral(" ms");
}

QString mebibytes(qint64 bytes) {
  // 8388608 gives "8 MiB"; any size that is not a whole number of MiB is shown in bytes.
  return bytes % (1 << 20) == 0 ? QString::number(bytes >> 20) + QStringLiteral(" MiB")
                                : QString::number(bytes) + QStringLiteral(" bytes");
}

// The media type (lower case) and the charset parameter of a content type.
std::pair<QByteArray, std::optional<QByteArray>> parseContentType(const QByteArray &value) {
  // `Text/HTML; Charset="utf-8"` gives "text/html" and utf-8: the quotes are stripped and the
  // value keeps its case. With several charset parameters, the last one wins.
  const QList<QByteArray> parts = value.split(';');
  QByteArray type = parts.value(0).trimmed().toLower();
  std::optional<QByteArray> charset;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts[i].trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
      continue;
    QByteArray v = param.mid(eq + 1).trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
      v = v.mid(1, v.size() - 2);
    charset = v;
  }
  return {type, charset};
}

// Returns a failure text or nothing; on success out holds the decoded text. hasError after the
// single decode catches any invalid sequence.
std::optional<QString> decodeStrict(const QByteArray &bytes, const QByteArray &charset, QString &out) {
  QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
  if (!decoder.isValid())
    return QStringLiteral("unknown character set \"%1\" in the relay's answer")
        .arg(QString::fromLatin1(charset));
  out = decoder.decode(bytes);
  if (decoder.hasError())
    return QStringLiteral("the relay's answer is not valid %1").arg(QString::fromLatin1(charset));
  return std::nullopt;
}

enum class Decode { Utf8, ByContentType };

// Errors that still come with a full HTTP answer (4xx, 5xx): the status
// decides, not the error.
bool answeredWithStatus(QNetworkReply::NetworkError e) {
  // Qt reports HTTP 4xx statuses in its 201–299 range, 5xx in 401–499, and 400 as
  // ProtocolInvalidOperationError. These still carry a status and body; every other error means
  // there is no usable answer.
  return e == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499) ||
         e == QNetworkReply::ProtocolInvalidOperationError;
}

void send(const RelayConfig &config, QNetworkRequest request, const QByteArray *body, Decode decode,
          QObject *context, RelayClient::Done done) {
  QPointer<QObject> guard(context);
  // A null context always gets the answer; a context that was given and has since been destroyed
  // gets nothing.
  auto deliver = [guard, hasContext = context != nullptr, done](const RelayAnswer &answer) {
    if (hasContext && !guard)
      return;
    done(answer);
  };

  auto *manager = new QNetworkAccessManager;
  // A 3xx comes back as its own status instead of being followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // A transfer that sends no data for stallTimeoutMs is aborted, and Qt reports this as
  // OperationCanceledError.
  request.setTransferTimeout(config.stallTimeoutMs);
  if (request.url().scheme() == QLatin1String("https")) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!config.extraCaCertificates.isEmpty())
      tls.addCaCertificates(config.extraCaCertificates);
    request.setSslConfiguration(tls);
  }

  QNetworkReply *reply = body ? manager->post(request, *body) : manager->get(request);
  struct Progress {
    QByteArray data;
    bool oversize = false;
  };
  auto progress = std::make_shared<Progress>();
  const qint64 cap = config.maxAnswerBytes;
  // The flag is set before the abort so the finished handler can tell an oversize answer from a
  // stall; both end as OperationCanceledError.
  auto tooLarge = [reply, progress] {
    progress->oversize = true;
    reply->abort();
  };
  // A declared Content-Length over the cap aborts before any of the body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, tooLarge] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap)
      tooLarge();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, cap, tooLarge] {
    if (progress->oversize)
      return;
    // Checked before reading, so the buffer never exceeds the cap: with a 1 MiB cap, 900 KiB held
    // and 200 KiB waiting, the reply is aborted.
    if (progress->data.size() + reply->bytesAvailable() > cap)
      return tooLarge();
    progress->data += reply->readAll();
  });
  const int stallMs = config.stallTimeoutMs;
  QObject::connect(reply, &QNetworkReply::finished, manager,
                   [reply, manager, progress, cap, stallMs, decode, deliver, tooLarge] {
                     // Deleted only later, since both are still used in this handler.
                     reply->deleteLater();
                     manager->deleteLater();
                     // Bytes that arrived without a last readyRead are taken here under the same
                     // cap.
                     if (!progress->oversize && reply->isReadable()) {
                       if (progress->data.size() + reply->bytesAvailable() > cap)
                         progress->oversize = true;
                       else
                         progress->data += reply->readAll();
                     }
                     RelayAnswer answer;
                     const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                     const auto error = reply->error();
                     // Oversize is tested first because its abort also sets
                     // OperationCanceledError.
                     if (progress->oversize) {
                       answer.failure =
                           QStringLiteral("the relay's answer is larger than %1").arg(mebibytes(cap));
                     } else if (error == QNetworkReply::OperationCanceledError) {
                       answer.failure = QStringLiteral("the relay sent no data for %1").arg(seconds(stallMs));
                     } else if (!status.isValid() || !answeredWithStatus(error)) {
                       answer.failure = reply->errorString();
                     } else {
                       answer.status = status.toInt();
                       QByteArray charset = "UTF-8";
                       // A download uses its declared charset; with none declared,
                       // application/json means UTF-8 and any other type ISO-8859-1. An upload is
                       // always read as UTF-8.
                       if (decode == Decode::ByContentType) {
                         auto [type, declared] =
                             parseContentType(reply->rawHeader(QByteArrayLiteral("Content-Type")));
                         if (declared)
                           charset = *declared;
                         else if (type != "application/json")
                           charset = "ISO-8859-1";
                       }
                       // Only the exact spelling "ISO-8859-1" takes the Latin-1 path; every other
                       // name goes through decodeStrict.
                       if (charset == "ISO-8859-1")
                         answer.body = QString::fromLatin1(progress->data);
                       else
                         answer.failure = decodeStrict(progress->data, charset, answer.body);
                       // A decoding failure keeps the status but drops any partly decoded body.
                       if (answer.failure)
                         answer.body.clear();
                     }
                     deliver(answer);
                   });
}

void failLater(QObject *context, RelayClient::Done done, const QString &why) {
  QPointer<QObject> guard(context);
  // The timer has no context object of its own; the guard check decides delivery instead.
  QTimer::singleShot(0, [guard, hasContext = context != nullptr, done, why] {
    if (hasContext && !guard)
      return;
    RelayAnswer answer;
    answer.failure = why;
    done(answer);
  });
}

} // namespace

RelayConfig RelayConfig::standard() {
  RelayConfig config;
  config.baseUrl = QStringLiteral(QUORV_RELAY_URL);
  return config;
}

RelayClient::RelayClient(RelayConfig config) : config_(std::move(config)) {}

std::optional<QString> RelayClient::refuseBaseUrl(const QString &baseUrl) {
  const QUrl url(baseUrl, QUrl::StrictMode);
  const bool shapeOk = url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
                       !url.hasFragment() && url.userInfo().isEmpty();
  // Plain HTTP only to this machine itself: nothing then leaves it.
  const bool schemeOk = url.scheme() == QLatin1String("https") ||
                        (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback());
  if (shapeOk && schemeOk)
    return std::nullopt;
  return QStringLiteral("the relay address is not an https address");
}

QByteArray RelayClient::multipartBody(const QByteArray &fileBytes, const QByteArray &boundary) {
  const QByteArray delimiter = "--" + boundary + "\r\n";
  QByteArray body;
  // Room for the file, four copies of the boundary and 320 bytes for the fixed part headers.
  body.reserve(fileBytes.size() + 4 * boundary.size() + 320);
  body += delimiter;
  // Three parts, each opened by the delimiter: expiry 10, uses 1 and the file named sync.enc, then
  // the closing "--boundary--".
  body += "content-disposition: form-data; name=\"expiry\"\r\n\r\n10\r\n";
  body += delimiter;
  body += "content-disposition: form-data; name=\"uses\"\r\n\r\n1\r\n";
  body += delimiter;
  body += "content-type: application/octet-stream\r\n";
  body += "content-disposition: form-data; name=\"file\"; filename=\"sync.enc\"\r\n\r\n";
  body += fileBytes;
  body += "\r\n--" + boundary + "--\r\n";
  return body;
}

QByteArray RelayClient::newBoundary(const QByteArray &fileBytes) {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (;;) {
    QByteArray boundary = "quorv-";
    for (int i = 0; i < 40; ++i)
      boundary += kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))];
    // Drawn again while the file contains it, so the boundary can never appear inside the file
    // part.
    if (!fileBytes.contains(boundary))
      return boundary;
  }
}

QByteArray RelayClient::downloadAddress(const QString &code) const {
  // The code is percent-encoded, '/' included, so "a b/c" becomes "a%20b%2Fc" and stays one path
  // segment; the base address goes in as it is.
  return config_.baseUrl.toUtf8() + "/download/" + QUrl::toPercentEncoding(code);
}

void RelayClient::upload(const QByteArray &fileBytes, QObject *context, Done done) const {
  if (auto why = refuseBaseUrl(config_.baseUrl))
    return failLater(context, std::move(done), *why);
  const QByteArray boundary = newBoundary(fileBytes);
  const QByteArray body = multipartBody(fileBytes, boundary);
  // refuseBaseUrl allows no path on the base address, so this gives host/upload/.
  QNetworkRequest request(QUrl(config_.baseUrl + QStringLiteral("/upload/")));
  request.setRawHeader("Accept", "application/json");
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("multipart/form-data; boundary=" + boundary));
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  send(config_, request, &body, Decode::Utf8, context, std::move(done));
}

void RelayClient::download(const QString &code, QObject *context, Done done) const {
  if (auto why = refuseBaseUrl(config_.baseUrl))
    return failLater(context, std::move(done), *why);
  // Strict mode on the already encoded bytes keeps the code's percent-encoding as it is.
  QNetworkRequest request(QUrl::fromEncoded(downloadAddress(code), QUrl::StrictMode));
  send(config_, request, nullptr, Decode::ByContentType, context, std::move(done));
}
