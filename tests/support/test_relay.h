#pragma once

#include "platform/relay_client.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A relay on 127.0.0.1 that speaks the upload and download protocol over
// HTTP/1.1, keeps uploads in memory and answers as scripted. With TLS it
// serves a certificate from a throwaway CA made for it with the openssl tool.
class TestRelay : public QObject {
  Q_OBJECT
public:
  enum class Fault {
    None,
    Stall,          // reads the request, never answers
    StallMidBody,   // sends the headers and part of the body, then nothing
    Drop,           // closes the connection without an answer
    DropMidBody,    // closes it after part of the announced body
    Oversize,       // a body of `oversizeBytes`, its length announced
    OversizeStream, // the same without a length, ended by closing
    Drip            // the headers, then one byte of the body every `dripMs`
  };
  // Replaces the relay's own answer while set.
  struct Script {
    std::optional<int> status{}; // with `body`; none: the relay's own status and body
    QByteArray body{};
    QByteArray contentType = "application/json";
    QByteArray location{};        // a Location header, for redirects
    QByteArray contentEncoding{}; // a Content-Encoding header (the body given already encoded)
    int delayMs = 0;              // before answering
    Fault fault = Fault::None;
    qint64 oversizeBytes = 0;
    int dripMs = 200;
  };
  struct Request {
    QByteArray method;
    QByteArray target;                    // as sent, percent-encoding included
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
  };

  explicit TestRelay(bool tls = false, QObject *parent = nullptr);
  ~TestRelay() override;

  bool listening() const;
  // http://127.0.0.1:<port>, or https:// with TLS.
  QString baseUrl() const;
  // A client configuration for this relay (its CA trusted), short stall.
  RelayConfig config(int stallTimeoutMs = 30000) const;
  QSslCertificate caCertificate() const { return ca_; }

  void script(const Script &s) { script_ = s; }
  void clearScript() { script_.reset(); }

  QList<Request> requests;
  QMap<QString, QByteArray> files; // code -> the uploaded file's bytes
  // The multipart body of the last upload did not have the expected shape.
  QString lastUploadProblem;

  // `data` in the gzip format, for answers sent compressed.
  static QByteArray gzip(const QByteArray &data);

private:
  void onConnection();
  void onData(QTcpSocket *socket);
  void handle(QTcpSocket *socket, const Request &request);
  void answer(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
              const QByteArray &location = {}, const QByteArray &contentEncoding = {});
  void ownAnswer(QTcpSocket *socket, const Request &request);
  bool makeCertificates();

  bool tls_;
  std::unique_ptr<QTcpServer> server_;
  std::optional<Script> script_;
  QTemporaryDir dir_;
  QSslCertificate ca_;
  QMap<QTcpSocket *, QByteArray> buffers_;
  int counter_ = 0;
};
