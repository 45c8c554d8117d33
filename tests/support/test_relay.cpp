/*
 * Serves a small HTTP/1.1 relay for the tests over a plain or TLS server. Each accepted socket
 * gets a buffer that fills until the headers and the Content-Length body are in; the request is
 * then recorded and, after any scripted delay, handed to handle(). There a set script's fault or
 * fixed answer wins; otherwise ownAnswer() stores uploads in `files` and serves them back. Only
 * one request is read per connection, and every answer ends by closing it, with large bodies sent
 * piece by piece as the socket drains.
 */
#include "support/test_relay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// Runs the openssl tool in `dir` with its output merged into one channel; a run that takes over 20
// s or exits non-zero logs that output and fails.
bool run(const QString &dir, const QStringList &args) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("openssl"), args);
  if (!p.waitForFinished(20000) || p.exitCode() != 0) {
    qWarning("openssl %s: %s", qPrintable(args.join(' ')), p.readAll().constData());
    return false;
  }
  return true;
}

// Codes not listed here, such as the 400 that ownAnswer sends, get the phrase "Status".
QByteArray reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 307:
    return "Temporary Redirect";
  case 404:
    return "Not Found";
  case 500:
    return "Internal Server Error";
  default:
    return "Status";
  }
}

} // namespace

// When makeCertificates fails, the TLS server is kept without a certificate, and listening() then
// reports false because ca_ stays null.
TestRelay::TestRelay(bool tls, QObject *parent) : QObject(parent), tls_(tls) {
  if (tls_) {
    auto ssl = std::make_unique<QSslServer>();
    if (makeCertificates()) {
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      QFile cert(dir_.filePath("server.pem")), key(dir_.filePath("server.key"));
      cert.open(QIODevice::ReadOnly);
      key.open(QIODevice::ReadOnly);
      config.setLocalCertificate(QSslCertificate(cert.readAll()));
      config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
      config.setPeerVerifyMode(QSslSocket::VerifyNone);
      ssl->setSslConfiguration(config);
    }
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // A TLS server reports a connection once its handshake is over.
  if (tls_)
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &TestRelay::onConnection);
  else
    connect(server_.get(), &QTcpServer::newConnection, this, &TestRelay::onConnection);
  // Port 0 lets the system choose a free port; baseUrl() reads the chosen one back through
  // serverPort().
  server_->listen(QHostAddress::LocalHost, 0);
}

TestRelay::~TestRelay() {
  // The sockets go with the server; none may call back into this half-gone relay.
  for (QTcpSocket *socket : server_->findChildren<QTcpSocket *>())
    QObject::disconnect(socket, nullptr, this, nullptr);
  // Reset here, while buffers_ still exists, because the member would otherwise be destroyed only
  // after buffers_.
  server_.reset();
}

// A TLS relay counts as ready only once its CA was made, since clients cannot trust it without
// one.
bool TestRelay::listening() const {
  return server_->isListening() && (!tls_ || !ca_.isNull());
}

QString TestRelay::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(server_->serverPort());
}

RelayConfig TestRelay::config(int stallTimeoutMs) const {
  RelayConfig c;
  c.baseUrl = baseUrl();
  if (!ca_.isNull())
    c.extraCaCertificates = {ca_};
  c.stallTimeoutMs = stallTimeoutMs;
  return c;
}

bool TestRelay::makeCertificates() {
  const QString d = dir_.path();
  QFile ext(dir_.filePath("ext.cnf"));
  ext.open(QIODevice::WriteOnly);
  ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  ext.close();
  const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  if (!run(d, QStringList{"req", "-x509"} + ec +
                  QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                              "/CN=quorv test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign"}) ||
      !run(d, QStringList{"req"} + ec +
                  QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) ||
      !run(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
               "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}))
    return false;
  QFile ca(dir_.filePath("ca.pem"));
  ca.open(QIODevice::ReadOnly);
  ca_ = QSslCertificate(ca.readAll());
  return !ca_.isNull();
}

// Drains every pending connection, not only one per signal.
void TestRelay::onConnection() {
  while (QTcpSocket *socket = server_->nextPendingConnection()) {
    buffers_[socket] = {};
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.remove(socket);
      socket->deleteLater();
    });
    // Data may have arrived before readyRead was connected, so it is read at once rather than
    // waiting for a signal that could never come.
    if (socket->bytesAvailable())
      onData(socket);
  }
}

void TestRelay::onData(QTcpSocket *socket) {
  // A socket whose request was already taken has no buffer, so anything more it sends is ignored.
  if (!buffers_.contains(socket))
    return;
  QByteArray &buf = buffers_[socket];
  buf += socket->readAll();
  const qsizetype end = buf.indexOf("\r\n\r\n");
  if (end < 0)
    return;
  Request r;
  // Splitting on '\n' leaves a '\r' on each line; the trimmed() calls drop it.
  const QList<QByteArray> lines = buf.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.method = first.value(0);
  r.target = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  // Without a Content-Length the body is taken as empty. With "Content-Length: 5", the request is
  // complete only once buf holds end + 4 + 5 bytes.
  const qsizetype length = r.headers.value("content-length", "0").toLongLong();
  if (buf.size() < end + 4 + length)
    return;
  r.body = buf.mid(end + 4, length);
  buffers_.remove(socket); // one request per connection
  requests.append(r);
  // The socket may be deleted by its disconnect handler while the delay runs, hence the QPointer
  // check before answering.
  const int delay = script_ ? script_->delayMs : 0;
  if (delay > 0) {
    QPointer<QTcpSocket> s(socket);
    QTimer::singleShot(delay, this, [this, s, r] {
      if (s)
        handle(s, r);
    });
  } else {
    handle(socket, r);
  }
}

void TestRelay::handle(QTcpSocket *socket, const Request &request) {
  if (!script_)
    return ownAnswer(socket, request);
  // A copy, so the Drip timer's body and this answer stay as scripted even if the test changes or
  // clears the script meanwhile.
  const Script s = *script_;
  auto head = [&](int status, std::optional<qint64> length) {
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
    h += "Content-Type: " + s.contentType + "\r\n";
    if (length)
      h += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    h += "Connection: close\r\n\r\n";
    return h;
  };
  switch (s.fault) {
  case Fault::Stall:
    return;
  case Fault::Drop:
    socket->disconnectFromHost();
    return;
  case Fault::StallMidBody:
  case Fault::DropMidBody:
    // Announces 1000 bytes but sends only 100, so the client sees a truncated body.
    socket->write(head(200, 1000) + QByteArray(100, 'x'));
    socket->flush();
    if (s.fault == Fault::DropMidBody)
      socket->disconnectFromHost();
    return;
  case Fault::Oversize:
  case Fault::OversizeStream: {
    // Oversize announces its length; OversizeStream announces none and ends by closing. With
    // oversizeBytes 100000, the loop writes 65536 and then 34464 bytes, stopping early if the
    // socket has left the connected state.
    socket->write(head(200, s.fault == Fault::Oversize ? std::optional(s.oversizeBytes) : std::nullopt));
    const QByteArray chunk(64 * 1024, 'x');
    for (qint64 sent = 0; sent < s.oversizeBytes && socket->state() == QAbstractSocket::ConnectedState;
         sent += chunk.size())
      socket->write(chunk.left(qMin<qint64>(chunk.size(), s.oversizeBytes - sent)));
    socket->disconnectFromHost();
    return;
  }
  case Fault::Drip: {
    // Announces the whole length, then a timer owned by the socket sends one byte per tick; after
    // the last byte it stops, yet the connection stays open.
    socket->write(head(200, s.body.size()));
    // Never idle for long, never done: only a deadline ends it.
    auto *drip = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = s.body] {
      if (*sent >= body.size())
        return drip->stop();
      socket->write(body.mid((*sent)++, 1));
    });
    drip->start(s.dripMs);
    return;
  }
  case Fault::None:
    break;
  }
  // A script with no status, for example one that only sets a delay, still gets the relay's own
  // answer.
  if (!s.status)
    return ownAnswer(socket, request);
  answer(socket, *s.status, s.contentType, s.body, s.location, s.contentEncoding);
}

void TestRelay::answer(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
                       const QByteArray &location, const QByteArray &contentEncoding) {
  QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
  if (!contentType.isEmpty())
    h += "Content-Type: " + contentType + "\r\n";
  if (!location.isEmpty())
    h += "Location: " + location + "\r\n";
  if (!contentEncoding.isEmpty())
    h += "Content-Encoding: " + contentEncoding + "\r\n";
  h += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  // A body of at most 256 KiB is written whole; disconnectFromHost lets Qt finish writing pending
  // data before it closes.
  static constexpr qsizetype kPiece = 256 * 1024;
  if (body.size() <= kPiece) {
    socket->write(h + body);
    socket->disconnectFromHost();
    return;
  }
  // A large body goes out a piece at a time as the socket drains, so the
  // relay holds no second copy of it (tests measure the client's memory).
  socket->write(h);
  auto sent = std::make_shared<qsizetype>(0);
  // Runs on each bytesWritten and tops the write buffer up only while no more than a piece is
  // queued. A 600 KiB body goes out as 256, 256 and 88 KiB, and the call after the last piece
  // closes the socket.
  auto more = [socket, sent, body] {
    if (socket->bytesToWrite() > kPiece)
      return;
    if (*sent >= body.size())
      return socket->disconnectFromHost();
    const qsizetype n = std::min(kPiece, body.size() - *sent);
    socket->write(body.constData() + *sent, n);
    *sent += n;
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, more);
  more();
}

QByteArray TestRelay::gzip(const QByteArray &data) {
  // qCompress gives a 4-byte length and a zlib stream: its deflate data,
  // between a 2-byte header and a 4-byte checksum, is what gzip wraps.
  const QByteArray z = qCompress(data, 9);
  // Skips the 4-byte length and the 2-byte zlib header, and drops the 4-byte checksum at the end.
  const QByteArray deflate = z.mid(6, z.size() - 10);
  quint32 crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    // Bitwise CRC-32 as gzip requires it: the mask is all ones when the low bit is set and zero
    // otherwise, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  auto le32 = [](quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
      b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
  };
  // A fixed 10-byte gzip header, the deflate data, then the CRC and the input size, each as 4
  // little-endian bytes.
  return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10) + deflate + le32(crc) + le32(quint32(data.size()));
}

void TestRelay::ownAnswer(QTcpSocket *socket, const Request &r) {
  if (r.method == "POST" && r.target == "/upload/") {
    // The three parts, in order, exactly as the client builds them.
    const QByteArray type = r.headers.value("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    // Cleared on each upload, so it only ever describes the latest one.
    lastUploadProblem.clear();
    if (!type.startsWith(prefix)) {
      lastUploadProblem = "content type";
      return answer(socket, 400, "application/json", "{\"error\":\"bad request\"}");
    }
    const QByteArray boundary = type.mid(prefix.size());
    const QByteArray head = "--" + boundary +
                            "\r\ncontent-disposition: form-data; name=\"expiry\"\r\n\r\n10\r\n--" + boundary +
                            "\r\ncontent-disposition: form-data; name=\"uses\"\r\n\r\n1\r\n--" + boundary +
                            "\r\ncontent-type: application/octet-stream\r\ncontent-disposition: form-data; "
                            "name=\"file\"; filename=\"sync.enc\"\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    if (!r.body.startsWith(head) || !r.body.endsWith(tail)) {
      lastUploadProblem = "body";
      return answer(socket, 400, "application/json", "{\"error\":\"bad request\"}");
    }
    // Codes count up from 1, zero-padded to five digits: the first upload gets "k00001x".
    const QString code = QStringLiteral("k%1x").arg(++counter_, 5, 10, QLatin1Char('0'));
    // Keeps only the bytes between the file part's headers and the closing boundary.
    files[code] = r.body.mid(head.size(), r.body.size() - head.size() - tail.size());
    QJsonObject o{{"download_url", baseUrl() + "/download/" + code}};
    return answer(socket, 200, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  const QByteArray prefix = "/download/";
  if (r.method == "GET" && r.target.startsWith(prefix)) {
    // The code is percent-decoded before lookup; an unknown code falls through to the 404 below.
    const QString code = QUrl::fromPercentEncoding(r.target.mid(prefix.size()));
    if (files.contains(code))
      return answer(socket, 200, "application/octet-stream", files.value(code));
  }
  answer(socket, 404, "application/json", "{\"error\":\"not found\"}");
}
