/*
 * Sends upload and download requests to the relay and delivers each outcome as one RelayAnswer.
 * Both first check the base address with refuseBaseUrl and report a refusal through failLater.
 * Otherwise send gives the request its own network manager and reads the body into a shared buffer
 * under a size cap, a stall timeout and an overall deadline. When the reply finishes, the result
 * is either a failure text or a status with its body decoded to UTF-8. readUploadLink then takes
 * the link out of an upload's JSON answer.
 */
#include "platform/relay_client.h"

#include "core/i18n/own_texts.h"
#include "core/util/utf8.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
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

// Picks the largest whole unit: 900000 gives 15 min, 30000 gives 30 s, and 1500 gives 1500 ms.
QString duration(int ms) {
  if (ms % 60000 == 0)
    return QString::number(ms / 60000) + QStringLiteral(" min");
  return ms % 1000 == 0 ? QString::number(ms / 1000) + QStringLiteral(" s")
                        : QString::number(ms) + QStringLiteral(" ms");
}

// Only whole mebibytes get the unit: 268435456 gives 256 MiB, while 1000 gives 1000 bytes.
QString mebibytes(qint64 bytes) {
  return bytes % (1 << 20) == 0 ? QString::number(bytes >> 20) + QStringLiteral(" MiB")
                                : QString::number(bytes) + QStringLiteral(" bytes");
}

// The media type (lower case) and the charset parameter of a content type.
std::pair<QByteArray, std::optional<QByteArray>> parseContentType(const QByteArray &value) {
  // Example: Text/HTML; Charset="UTF-8" gives type text/html and charset UTF-8. The charset keeps
  // its case, a later charset parameter replaces an earlier one, and no charset parameter gives
  // nullopt.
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

bool isAscii(const QByteArray &bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

// The body as UTF-8 text decoded from `charset`, in place where it already
// is that text; a failure's description otherwise.
std::optional<QString> toUtf8Text(QByteArray &body, const QByteArray &charset) {
  const QByteArray name = charset.toLower();
  if (name == "utf-8" || name == "utf8") {
    // Valid UTF-8 stays exactly the received bytes.
    if (utf8::isValid(std::string_view(body.constData(), static_cast<size_t>(body.size()))))
      return std::nullopt;
    return OwnTexts::of().releTextoNoValido().arg(QString::fromLatin1(charset));
  }
  if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii") {
    // Latin-1 maps each byte to the code point of the same value, so a pure ASCII body is already
    // UTF-8 and is kept; only a body with a high byte is re-encoded.
    if (!isAscii(body))
      body = QString::fromLatin1(body).toUtf8();
    return std::nullopt;
  }
  QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
  if (!decoder.isValid())
    return OwnTexts::of().releJuegoDesconocido().arg(QString::fromLatin1(charset));
  const QString text = decoder.decode(body);
  // A sequence that is invalid for the charset fails the whole answer instead of being replaced.
  if (decoder.hasError())
    return OwnTexts::of().releTextoNoValido().arg(QString::fromLatin1(charset));
  body = text.toUtf8();
  return std::nullopt;
}

enum class Decode { Utf8, ByContentType };

// Qt reports an HTTP error status as a reply error too; such an answer is
// still an answer, and its status decides. Any other error (a body that
// did not decode, a decompression refused, an aborted reply) is a failure,
// whatever status line came before it.
bool answeredWithStatus(QNetworkReply::NetworkError e, int status) {
  if (e == QNetworkReply::NoError)
    return true;
  // With an error pending, a status below 400 cannot be an HTTP error answer, so the error stands.
  if (status < 400)
    return false;
  // Qt's content errors (4xx) and server errors (5xx), including their catch-all codes, plus the
  // code Qt gives a 400 status.
  return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::ContentGoneError) ||
         e == QNetworkReply::UnknownContentError || e == QNetworkReply::ProtocolInvalidOperationError ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

void send(const RelayConfig &config, QNetworkRequest request, const QByteArray *body, Decode decode,
          QObject *context, RelayClient::Done done) {
  QPointer<QObject> guard(context);
  // hasContext separates a null context, which always gets the answer, from one that was given and
  // has since been destroyed, which gets none.
  auto deliver = [guard, hasContext = context != nullptr, done](const RelayAnswer &answer) {
    if (hasContext && !guard)
      return;
    done(answer);
  };

  // Each request gets a manager of its own, deleted together with the reply once it finishes.
  auto *manager = new QNetworkAccessManager;
  // A redirect is not followed; its 3xx status comes back as the answer.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Qt aborts a transfer that stays idle this long; that abort later shows up as
  // OperationCanceledError with neither flag set.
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
    bool expired = false;
  };
  // Shared by the handlers below, each of which may run after the others; the flags record why an
  // abort happened.
  auto progress = std::make_shared<Progress>();
  const qint64 cap = config.maxAnswerBytes;
  auto tooLarge = [reply, progress] {
    progress->oversize = true;
    reply->abort();
  };
  // However slowly the data trickles in, the request ends by this time.
  auto *deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  // The timer is a child of the reply, so it is deleted along with the reply and cannot abort a
  // later request.
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, progress] {
    progress->expired = true;
    reply->abort();
  });
  deadline->start(config.deadlineMs);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, progress, cap, tooLarge] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
      return;
    // A body announced as larger than the cap is refused before any of it is read.
    if (length.toLongLong() > cap)
      return tooLarge();
    // The announced length of a plain body: one allocation of its size. A
    // compressed one may decode to more, counted as it arrives.
    if (reply->rawHeader(QByteArrayLiteral("Content-Encoding")).isEmpty() && progress->data.isEmpty())
      progress->data.reserve(length.toLongLong());
  });
  // Read as it arrives, in place: decoded bytes count against the cap.
  auto take = [reply, progress, cap] {
    // Returns false only when the waiting bytes would push the buffer past the cap. For example,
    // with 255 MiB held, 2 MiB waiting and a 256 MiB cap, nothing is read and the answer is
    // refused.
    const qint64 n = reply->bytesAvailable();
    if (n <= 0)
      return true;
    if (progress->data.size() + n > cap)
      return false;
    const qsizetype at = progress->data.size();
    progress->data.resize(at + n);
    const qint64 got = reply->read(progress->data.data() + at, n);
    // Trimmed to what read actually returned; a negative result leaves the buffer as it was.
    progress->data.resize(at + std::max<qint64>(got, 0));
    return true;
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [progress, take, tooLarge] {
    if (!progress->oversize && !progress->expired && !take())
      tooLarge();
  });
  QObject::connect(reply, &QNetworkReply::finished, manager,
                   [reply, manager, progress, cap, stallMs = config.stallTimeoutMs,
                    deadlineMs = config.deadlineMs, decode, deliver, take] {
                     reply->deleteLater();
                     manager->deleteLater();
                     // Bytes still buffered in the reply after the last readyRead are taken here,
                     // under the same cap.
                     if (!progress->oversize && !progress->expired && reply->isReadable() && !take())
                       progress->oversize = true;
                     RelayAnswer answer;
                     const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                     const auto error = reply->error();
                     // Both of this code's own aborts also report OperationCanceledError, so their
                     // flags are tested first; a cancel with neither flag set is Qt's stall
                     // timeout.
                     if (progress->oversize) {
                       answer.failure = OwnTexts::of().releRespuestaGrande().arg(mebibytes(cap));
                     } else if (progress->expired) {
                       answer.failure = OwnTexts::of().releSinTerminar().arg(duration(deadlineMs));
                     } else if (error == QNetworkReply::OperationCanceledError) {
                       answer.failure = OwnTexts::of().releSinDatos().arg(duration(stallMs));
                     } else if (!status.isValid() || !answeredWithStatus(error, status.toInt())) {
                       answer.failure = reply->errorString();
                       // Qt's text for a body it refused to unpack (a bomb, a damaged
                       // stream) gives no reason at all.
                       if (answer.failure->startsWith(QLatin1String("Decompression failed")))
                         answer.failure = OwnTexts::of().releNoDescomprime();
                     } else {
                       answer.status = status.toInt();
                       // Upload answers are always read as UTF-8. A download uses its declared
                       // charset; without one, JSON counts as UTF-8 and any other type as
                       // ISO-8859-1.
                       QByteArray charset = "UTF-8";
                       if (decode == Decode::ByContentType) {
                         auto [type, declared] =
                             parseContentType(reply->rawHeader(QByteArrayLiteral("Content-Type")));
                         if (declared)
                           charset = *declared;
                         else if (type != "application/json")
                           charset = "ISO-8859-1";
                       }
                       // Moved rather than copied, so after this the answer holds the body and the
                       // buffer is empty.
                       answer.body = std::move(progress->data);
                       answer.failure = toUtf8Text(answer.body, charset);
                       // A failed decode leaves no partial body behind.
                       if (answer.failure)
                         answer.body.clear();
                     }
                     progress->data.clear();
                     deliver(answer);
                   });
}

void failLater(QObject *context, RelayClient::Done done, const QString &why) {
  QPointer<QObject> guard(context);
  // Delivered from the event loop and never inside upload or download itself, just as send's
  // answers are.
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
  // Strict parsing: a malformed address becomes invalid instead of being repaired.
  const QUrl url(baseUrl, QUrl::StrictMode);
  // Only a scheme, a host and an optional port are allowed. A trailing slash makes a non-empty
  // path and is refused, as are user info, a query and a fragment.
  const bool shapeOk = url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
                       !url.hasFragment() && url.userInfo().isEmpty();
  // Plain HTTP only to this machine itself: nothing then leaves it.
  const bool schemeOk = url.scheme() == QLatin1String("https") ||
                        (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback());
  if (shapeOk && schemeOk)
    return std::nullopt;
  return QStringLiteral("the relay address is not an https address");
}

namespace {

// Why a text is not JSON, named by its kind of fault.
QString notJsonReason(QJsonParseError::ParseError error) {
  const OwnTexts &t = OwnTexts::of();
  switch (error) {
  case QJsonParseError::IllegalValue:
  case QJsonParseError::TerminationByNumber:
  case QJsonParseError::IllegalNumber:
    return t.jsonValorNoValido();
  case QJsonParseError::IllegalEscapeSequence:
  case QJsonParseError::IllegalUTF8String:
  case QJsonParseError::UnterminatedString:
    return t.jsonTextoNoValido();
  case QJsonParseError::DeepNesting:
  case QJsonParseError::DocumentTooLarge:
    return t.jsonDemasiadoGrande();
  case QJsonParseError::GarbageAtEnd:
    return t.jsonSobraAlFinal();
  // Every other fault, such as an unclosed object or array or a missing separator.
  default:
    return t.jsonSinCerrar();
  }
}

} // namespace

RelayClient::UploadLink RelayClient::readUploadLink(const QByteArray &body) {
  const OwnTexts &t = OwnTexts::of();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    return {{}, t.releNoEsJson().arg(notJsonReason(error.error)).arg(error.offset)};
  if (!doc.isObject())
    return {{}, t.releNoEsObjeto()};
  const QJsonValue link = doc.object().value(QStringLiteral("download_url"));
  // A missing or null link is not a failure: both fields stay empty.
  if (link.isUndefined() || link.isNull())
    return {};
  if (!link.isString())
    return {{}, t.releEnlaceNoTexto()};
  // Read once and handed on: every reading is a copy of the link, which the
  // dialog wipes.
  QString text = link.toString();
  // An empty string counts as no link, the same as null.
  if (text.isEmpty())
    return {};
  return {std::move(text), std::nullopt};
}

QByteArray RelayClient::multipartBody(QByteArrayView fileBytes, const QByteArray &boundary) {
  const QByteArray delimiter = "--" + boundary + "\r\n";
  QByteArray body;
  // Room for the file, four copies of the boundary and the fixed text of the parts.
  body.reserve(fileBytes.size() + 4 * boundary.size() + 320);
  body += delimiter;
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

QByteArray RelayClient::newBoundary(QByteArrayView fileBytes) {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (;;) {
    QByteArray boundary = "quorv-";
    for (int i = 0; i < 40; ++i)
      boundary += kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))];
    // A boundary that occurs in the file would split it, so a new one is drawn until it is absent
    // from the file.
    if (!fileBytes.contains(boundary))
      return boundary;
  }
}

QByteArray RelayClient::downloadAddress(const QString &code) const {
  // Encoded as one segment: a slash in the code becomes %2F and cannot add a path level.
  return config_.baseUrl.toUtf8() + "/download/" + QUrl::toPercentEncoding(code);
}

void RelayClient::upload(QByteArrayView fileBytes, QObject *context, Done done) const {
  // A refused address fails through the callback like any network failure, and no request is made.
  if (auto why = refuseBaseUrl(config_.baseUrl))
    return failLater(context, std::move(done), *why);
  const QByteArray boundary = newBoundary(fileBytes);
  const QByteArray body = multipartBody(fileBytes, boundary);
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
  QNetworkRequest request(QUrl::fromEncoded(downloadAddress(code), QUrl::StrictMode));
  send(config_, request, nullptr, Decode::ByContentType, context, std::move(done));
}
