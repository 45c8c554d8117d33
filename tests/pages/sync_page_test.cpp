#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "pages/sync_dialog_parts.h"
#include "support/dialog_host_fixture.h"
#include "support/peak_memory.h"
#include "support/sync_driver.h"
#include "support/test_relay.h"
#include "support/vault_samples.h"
#include "support/wait_until.h"
#include "widgets/app_dialog.h"
#include "widgets/icon_button.h"
#include "widgets/qr_code_view.h"
#include "widgets/selectable_text.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <gtest/gtest.h>
#include <qrcodegen.hpp>
#include <zbar.h>

using sync_driver::send;
using sync_driver::startReceive;
using Fault = TestRelay::Fault;

namespace {

using namespace zbar;

// The texts a QR image decodes to, read back with zbar.
QStringList decodeQr(const QImage &picture) {
  QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  // zbar wants the symbol dark on light, with no row padding.
  QImage packed(gray.width(), gray.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < gray.height(); ++y)
    memcpy(packed.scanLine(y), gray.constScanLine(y), size_t(gray.width()));
  QByteArray pixels(reinterpret_cast<const char *>(packed.constBits()),
                    qsizetype(gray.width()) * gray.height());
  zbar_image_scanner_t *scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t *image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
  zbar_image_set_data(image, pixels.constData(), unsigned(pixels.size()), nullptr);
  QStringList texts;
  if (zbar_scan_image(scanner, image) > 0)
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
      texts << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

// The view on white, enlarged without smoothing, as a camera would see it.
QImage shot(QrCodeView *view) {
  QImage canvas(QrCodeView::kSide, QrCodeView::kSide, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  view->render(&canvas);
  return canvas.scaled(canvas.size() * 3);
}

class SyncPageTest : public DialogHostFixture {
protected:
  void SetUp() override {
    DialogHostFixture::SetUp();
    createMasterKey("master");
    vault_samples::fill(VaultDatabase::instance());
    rowsBefore = vault_samples::rawRows(VaultDatabase::instance());
    keysBefore = keys().entries;
  }
  SyncOptionsPage *page(const RelayConfig &config) {
    auto *p = new SyncOptionsPage(config, &host);
    p->resize(host.size());
    p->show();
    return p;
  }
  void expectNothingChanged() {
    EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), rowsBefore);
    EXPECT_EQ(keys().entries, keysBefore);
  }
  std::vector<std::string> rowsBefore;
  std::map<std::string, std::string> keysBefore;
};

constexpr int kStallMs = 1000;
constexpr qint64 kCap = 64 * 1024;
constexpr int kDeadlineMs = 1500;

struct RelayCase {
  const char *name;
  TestRelay::Script script;
  QString error;       // the whole error line, or
  QString errorPrefix; // how it begins
  bool tlsUnknownCa = false;
  qint64 cap = kCap;
  int stallMs = kStallMs;
  qint64 maxGrowth = 0; // the most the peak memory may rise; 0: not measured
};

// The case's client configuration for `relay`; "{hostport}" in the
// scripted body stands for the relay's own host and port.
RelayConfig configFor(TestRelay &relay, RelayCase c) {
  c.script.body.replace("{hostport}", QUrl(relay.baseUrl()).authority().toUtf8());
  relay.script(c.script);
  RelayConfig config = relay.config(c.stallMs);
  config.maxAnswerBytes = c.cap;
  // Only the drip is about the deadline; the large answers get room for a
  // loaded machine, or they would end by the clock now and then.
  config.deadlineMs = c.script.fault == Fault::Drip ? kDeadlineMs : 120000;
  if (c.tlsUnknownCa)
    config.extraCaCertificates.clear();
  return config;
}

QString upErr(int status) {
  return S::of().syncUploadError(QString::number(status));
}
QString downErr(int status) {
  return S::of().syncDownloadError(QString::number(status));
}
QString net(const QString &why = {}) {
  return S::of().syncNetworkError(why);
}

QString stalled() {
  return net(OwnTexts::of().releSinDatos().arg("1 s"));
}
QString tooLarge() {
  return net(OwnTexts::of().releRespuestaGrande().arg("65536 bytes"));
}
QString tooSlow() {
  return net(OwnTexts::of().releSinTerminar().arg("1500 ms"));
}

// Faults every request shares, with the line each dialog shows.
std::vector<RelayCase> transportCases() {
  return {
      {"stall", {.fault = Fault::Stall}, stalled(), {}},
      {"stall mid-body", {.fault = Fault::StallMidBody}, stalled(), {}},
      {"drop", {.fault = Fault::Drop}, {}, net()},
      {"drop mid-body", {.fault = Fault::DropMidBody}, {}, net()},
      {"oversize", {.fault = Fault::Oversize, .oversizeBytes = 1 << 20}, tooLarge(), {}},
      {"oversize without length", {.fault = Fault::OversizeStream, .oversizeBytes = 1 << 20}, tooLarge(), {}},
      {"unknown CA", {}, {}, net(), true},
      // Never idle long enough to stall: the deadline ends it.
      {"slow drip",
       {.body = QByteArray(1000, 'x'), .fault = Fault::Drip, .dripMs = 100},
       tooSlow(),
       {},
       false,
       kCap,
       60000},
      // Qt gives up decoding 32 MiB of zeros sent as 32 KiB: a failure, not
      // an answer cut short.
      {"gzip bomb",
       {.status = 200, .body = TestRelay::gzip(QByteArray(32 << 20, '\0')), .contentEncoding = "gzip"},
       net(OwnTexts::of().releNoDescomprime()),
       {},
       false,
       qint64{64} << 20,
       kStallMs,
       24 << 20},
  };
}

void expectLine(const RelayCase &c, const std::optional<QString> &line) {
  ASSERT_TRUE(line.has_value());
  if (!c.error.isEmpty())
    EXPECT_EQ(*line, c.error);
  else
    EXPECT_TRUE(line->startsWith(c.errorPrefix) && line->size() > c.errorPrefix.size())
        << line->toStdString();
}

} // namespace

TEST_F(SyncPageTest, UploadAnswersTable) {
  const S &s = S::of();
  std::vector<RelayCase> cases = {
      {"404", {.status = 404, .body = "{}"}, upErr(404), {}},
      {"500", {.status = 500, .body = "oops", .contentType = "text/plain"}, upErr(500), {}},
      {"200 without link", {.status = 200, .body = "{}"}, s.syncLinkError(), {}},
      {"201 null link", {.status = 201, .body = "{\"download_url\":null}"}, s.syncLinkError(), {}},
      {"200 empty link", {.status = 200, .body = "{\"download_url\":\"\"}"}, s.syncLinkError(), {}},
      {"link not a text",
       {.status = 200, .body = "{\"download_url\":42}"},
       net(OwnTexts::of().releEnlaceNoTexto()),
       {}},
      {"not JSON",
       {.status = 200, .body = "<html>"},
       {},
       net(OwnTexts::of().releNoEsJson().arg(OwnTexts::of().jsonValorNoValido()).section(" (", 0, 0))},
      {"JSON list", {.status = 200, .body = "[\"x\"]"}, net(OwnTexts::of().releNoEsObjeto()), {}},
      {"redirect", {.status = 302, .body = "", .location = "/elsewhere/"}, upErr(302), {}},
  };
  for (const RelayCase &c : transportCases())
    cases.push_back(c);

  for (const RelayCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRelay relay(c.tlsUnknownCa);
    ASSERT_TRUE(relay.listening());
    const RelayConfig config = configFor(relay, c);
    SyncSendModal *modal = send(page(config), "master");
    expectLine(c, modal->errorMessage());
    EXPECT_FALSE(modal->downloadUrl());
    EXPECT_FALSE(modal->codeBlock()->isVisible());
    EXPECT_EQ(modal->statusLine()->text(), *modal->errorMessage());
    EXPECT_TRUE(modal->statusLine()->showsError());
    // No redirect followed, no retry of ours; Qt's HTTP layer itself sends a
    // request once more when the connection closes before any answer.
    EXPECT_LE(relay.requests.size(), c.script.fault == Fault::Drop ? 2 : 1);
    modal->closeButton()->click();
    expectNothingChanged();
  }
}

TEST_F(SyncPageTest, DownloadAnswersTable) {
  const S &s = S::of();
  std::vector<RelayCase> cases = {
      {"404", {.status = 404, .body = "{}"}, downErr(404), {}},
      {"500", {.status = 500, .body = "{}"}, downErr(500), {}},
      {"201 is not accepted", {.status = 201, .body = "{\"salt\":\"x\"}"}, downErr(201), {}},
      {"redirect", {.status = 301, .body = "", .location = "/download/other"}, downErr(301), {}},
      {"not JSON", {.status = 200, .body = "not json"}, s.syncInvalidFile(), {}},
      {"JSON list", {.status = 200, .body = "[1]"}, s.syncInvalidFile(), {}},
      {"JSON null", {.status = 200, .body = "null"}, s.syncInvalidCrypto(), {}},
      {"no salt", {.status = 200, .body = "{\"iv\":\"x\"}"}, s.syncInvalidCrypto(), {}},
      {"null salt", {.status = 200, .body = "{\"salt\":null}"}, s.syncInvalidCrypto(), {}},
      {"salt not a text", {.status = 200, .body = "{\"salt\":7}"}, net(OwnTexts::of().saltNoTexto()), {}},
      {"undecodable",
       {.status = 200, .body = "{\"salt\":\"\xff\"}", .contentType = "application/json"},
       {},
       net()},
      // Refused unread at the third level, with little memory, not parsed
      // into a tree of a billion levels.
      {"deep body",
       {.status = 200, .body = QByteArray(8 << 20, '[')},
       s.syncInvalidFile(),
       {},
       false,
       qint64{16} << 20,
       kStallMs,
       48 << 20},
      // An answer at the cap is held about once, as it arrived.
      {"object at the cap",
       {.status = 200, .body = "{\"iv\":\"" + QByteArray((16 << 20) - 9, 'A') + "\"}"},
       s.syncInvalidCrypto(),
       {},
       false,
       qint64{16} << 20,
       kStallMs,
       48 << 20},
  };
  for (const RelayCase &c : transportCases())
    cases.push_back(c);

  for (const RelayCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRelay relay(c.tlsUnknownCa);
    ASSERT_TRUE(relay.listening());
    const RelayConfig config = configFor(relay, c);
    SyncReceiveModal *modal = page(config)->showReceiveModal();
    const auto memory = PeakMemory::start();
    startReceive(modal, "  code  ");
    if (memory && c.maxGrowth > 0) {
      EXPECT_LT(memory->growth(), PeakMemory::allowed(c.maxGrowth));
    }
    expectLine(c, modal->errorMessage());
    EXPECT_FALSE(modal->statusMessage());
    EXPECT_TRUE(modal->downloadButton()->isEnabled());
    EXPECT_EQ(modal->codeField()->text(), "  code  ");
    EXPECT_FALSE(sync_driver::waitForDialog<PasswordBiometricDialog>(50));
    if (!c.tlsUnknownCa) {
      ASSERT_GE(relay.requests.size(), 1);
      EXPECT_EQ(relay.requests[0].target, "/download/code");
    }
    modal->closeButton()->click();
    expectNothingChanged();
  }
}

TEST_F(SyncPageTest, SendShowsTheCodeAsTextAndQrAtLevelL) {
  TestRelay relay;
  SyncSendModal *modal = send(page(relay.config()), "master");
  ASSERT_TRUE(modal->downloadUrl()) << modal->errorMessage().value_or("").toStdString();
  ASSERT_EQ(relay.files.size(), 1);
  const QString code = relay.files.firstKey();
  EXPECT_EQ(modal->code(), code);
  EXPECT_EQ(modal->codeLabel()->text(), code);
  EXPECT_EQ(modal->codeLabel()->shownText(), code) << "shown as plain text";
  ASSERT_TRUE(modal->qrCode() && modal->qrCode()->code());
  EXPECT_EQ(modal->qrCode()->code()->getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::LOW);
  EXPECT_EQ(modal->qrCode()->code()->getVersion(), 1);
  EXPECT_EQ(decodeQr(shot(modal->qrCode())), QStringList{code});
  // The file on the relay is this vault's export.
  auto opened = vault_file::parseEnvelope(relay.files.first().toStdString());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->salt, keysBefore.at(kSaltKey));

  modal->copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
  expectNothingChanged();
}

// An entry that cannot be read whole would reach the other machine without
// its fields: the send asks first, as the export does; cancelling sends
// nothing and shows no failure, going on sends.
TEST_F(SyncPageTest, AnEntryThatCannotBeReadIsAskedAboutBeforeTheSend) {
  VaultDatabase::instance().database().exec(
      "UPDATE credentials SET modification_count = 1e30 WHERE rowid = (SELECT min(rowid) FROM credentials)");
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "sent anyway" : "cancelled");
    TestRelay relay;
    SyncSendModal *modal = page(relay.config())->showSendModal();
    ASSERT_TRUE(sync_driver::typePassword("master"));
    AppDialog *ask = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (AppDialog *d : AppDialog::openDialogs())
            if (d->objectName() == QLatin1String("exportUnreadableDialog"))
              ask = d;
          return ask != nullptr;
        },
        10000));
    EXPECT_TRUE(relay.requests.isEmpty()) << "asked before anything is sent";
    EXPECT_EQ(ask->textLabel()->text(), OwnTexts::of().exportarIlegibleTexto());
    ASSERT_EQ(ask->actions().size(), 2);
    ask->actions()[goOn ? 1 : 0]->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !modal->isLoading() && (!goOn || modal->errorMessage() || modal->downloadUrl()); },
        10000));
    settle(); // the dialog may be idle before a send it set going reaches the relay
    EXPECT_EQ(relay.files.size(), goOn ? 1 : 0);
    EXPECT_EQ(bool(modal->downloadUrl()), goOn);
    EXPECT_FALSE(modal->errorMessage());
    modal->closeButton()->click();
  }
}

TEST_F(SyncPageTest, QrOfLongAndOddTexts) {
  // A link without "/download/" is its own code.
  EXPECT_EQ(syncCodeFromLink("https://r.example/download/a/download/b7"), "b7");
  EXPECT_EQ(syncCodeFromLink("plain-code"), "plain-code");
  for (const QString &text : {QStringLiteral("ABC-123"), QStringLiteral("código ñ"), QString(300, 'k')}) {
    QrCodeView view(text);
    ASSERT_TRUE(view.code());
    EXPECT_EQ(view.code()->getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::LOW);
    EXPECT_EQ(decodeQr(shot(&view)).value(0), text);
  }
  // Longer than version 40 can hold at level L: a line of text, no symbol.
  QrCodeView tooLong(QString(3000, QChar(0x4e00)));
  EXPECT_FALSE(tooLong.code());
  auto *line = tooLong.findChild<QLabel *>();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), OwnTexts::of().syncQrTooLong());
}

// A downloaded file that its password authenticates but that holds no vault
// is damaged: said so, not taken for a wrong password; nothing is written.
TEST_F(SyncPageTest, AnAuthenticFileWithoutAVaultIsInvalidNotAWrongPassword) {
  TestRelay relay;
  ASSERT_TRUE(relay.listening());
  const std::string salt = keys().entries.at(kSaltKey); // the vault's: no warning first
  relay.script({.status = 200,
                .body = QByteArray::fromStdString(
                    vault_file::build("[1,2,3]", salt, EncryptionHelper::deriveKey("master", salt)))});
  SyncReceiveModal *modal = page(relay.config())->showReceiveModal();
  startReceive(modal, "code");
  ASSERT_TRUE(sync_driver::typePassword("master"));
  sync_driver::waitImported(modal);
  EXPECT_EQ(modal->errorMessage(), S::of().syncInvalidFile());
  EXPECT_TRUE(modal->downloadButton()->isEnabled());
  expectNothingChanged();
}

TEST_F(SyncPageTest, WrongPasswordUploadsNothing) {
  TestRelay relay;
  SyncSendModal *modal = send(page(relay.config()), "not the master");
  EXPECT_EQ(modal->errorMessage(), S::of().syncExportError());
  EXPECT_TRUE(relay.requests.isEmpty());
}

TEST_F(SyncPageTest, CancelledPromptLeavesAnEmptyLine) {
  TestRelay relay;
  SyncSendModal *modal = page(relay.config())->showSendModal();
  auto *prompt = sync_driver::waitForDialog<PasswordBiometricDialog>();
  ASSERT_TRUE(prompt);
  prompt->cancelButton()->click();
  settle();
  EXPECT_FALSE(modal->isLoading());
  EXPECT_FALSE(modal->statusLine()->showsProgress());
  EXPECT_TRUE(modal->statusLine()->text().isEmpty());
  EXPECT_TRUE(relay.requests.isEmpty());
}

TEST_F(SyncPageTest, ClosingDuringTheUploadDropsItsResult) {
  TestRelay relay;
  relay.script({.delayMs = 300});
  SyncSendModal *modal = page(relay.config())->showSendModal();
  QPointer<SyncSendModal> guard(modal);
  ASSERT_TRUE(sync_driver::typePassword("master"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.requests.size() == 1; }, kEventBoundMs));
  modal->closeButton()->click();
  // The upload still completes on the relay; the closed dialog shows nothing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return relay.files.size() == 1; }, kEventBoundMs));
  ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isUploading(); }, "the relay's answer came back"));
  EXPECT_TRUE(!guard || !guard->downloadUrl());
}

TEST_F(SyncPageTest, EmptyCodeAndPaste) {
  TestRelay relay;
  SyncReceiveModal *modal = page(relay.config())->showReceiveModal();
  modal->codeField()->setText("   ");
  modal->downloadButton()->click();
  EXPECT_EQ(modal->errorMessage(), S::of().syncPasteCode());
  EXPECT_TRUE(relay.requests.isEmpty());
  QGuiApplication::clipboard()->setText(" k00001x \n");
  modal->pasteAction()->trigger();
  EXPECT_EQ(modal->codeField()->text(), " k00001x \n");
  QGuiApplication::clipboard()->clear();
  modal->pasteAction()->trigger();
  EXPECT_EQ(modal->codeField()->text(), " k00001x \n");
  EXPECT_TRUE(modal->codeField()->hasFocus());
  QTest::keyClick(modal->codeField(), Qt::Key_Escape);
  EXPECT_TRUE(modal->isClosed());
}

// Whatever the link names, the code is what follows its last "/download/",
// the whole text without one; it is shown and drawn whole, and the receiving
// side asks the built-in relay for it, percent-encoded as one segment.
TEST_F(SyncPageTest, AnyLinkGivesItsCodeAndTheReceiverAsksTheRelayForIt) {
  struct LinkCase {
    const char *name;
    QByteArray link; // "{hostport}": the test relay's
    QString code;
    QByteArray target; // the download's request target; "{port}": the test relay's
  };
  const LinkCase cases[] = {
      {"own link", "http://{hostport}/download/k1", "k1", "/download/k1"},
      {"another host", "http://evil.example/download/k1", "k1", "/download/k1"},
      {"another scheme", "https://{hostport}/download/k1", "k1", "/download/k1"},
      {"another port", "http://127.0.0.1:1/download/k1", "k1", "/download/k1"},
      {"relative", "/download/k1", "k1", "/download/k1"},
      {"last marker", "https://r.example/download/a/download/b7", "b7", "/download/b7"},
      {"code with a slash and a question mark", "https://r.example/download/a/b?c#d", "a/b?c#d",
       "/download/a%2Fb%3Fc%23d"},
      {"own link without the marker", "http://{hostport}/get/k9", "http://{hostport}/get/k9",
       "/download/http%3A%2F%2F127.0.0.1%3A{port}%2Fget%2Fk9"},
      {"bare code", "k1", "k1", "/download/k1"},
      {"bare code with a percent", "50%off", "50%off", "/download/50%25off"},
  };
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRelay relay;
    ASSERT_TRUE(relay.listening());
    const QByteArray hostPort = QUrl(relay.baseUrl()).authority().toUtf8();
    const QByteArray link = QByteArray(c.link).replace("{hostport}", hostPort);
    const QString code = QString(c.code).replace("{hostport}", QString::fromUtf8(hostPort));
    const RelayConfig config =
        configFor(relay, {"", {.status = 200, .body = "{\"download_url\":\"" + link + "\"}"}, {}, {}});
    SyncOptionsPage *p = page(config);
    SyncSendModal *modal = send(p, "master");
    ASSERT_TRUE(modal->downloadUrl()) << modal->errorMessage().value_or("").toStdString();
    EXPECT_EQ(*modal->downloadUrl(), QString::fromUtf8(link));
    EXPECT_EQ(modal->code(), code);
    EXPECT_EQ(modal->codeLabel()->text(), code);
    ASSERT_TRUE(modal->qrCode());
    EXPECT_EQ(decodeQr(shot(modal->qrCode())), QStringList{code});
    modal->closeButton()->click();

    relay.clearScript();
    relay.requests.clear();
    SyncReceiveModal *receive = p->showReceiveModal();
    startReceive(receive, code);
    ASSERT_EQ(relay.requests.size(), 1) << "asked of the built-in relay, wherever the link pointed";
    const QByteArray target =
        QByteArray(c.target).replace("{port}", QByteArray::number(QUrl(relay.baseUrl()).port()));
    EXPECT_EQ(relay.requests[0].target, target);
    receive->closeButton()->click();
    expectNothingChanged();
  }
}

// The code is read to a screen reader with every control of the link
// written out, as the conflict page's rows are: in the code's name and in
// the symbol's.
TEST_F(SyncPageTest, TheCodesAccessibleNameWritesOutTheLinksControls) {
  struct NameCase {
    const char *name;
    QByteArray json; // the code as the relay's answer writes it
    QString spoken;
  };
  const NameCase cases[] = {
      {"plain", "k1", "k1"},
      {"right-to-left override", "ab\\u202Ecd", "ab[U+202E]cd"},
      {"line feed", "ab\\ncd", "ab[U+000A]cd"},
      {"bell", "ab\\u0007cd", "ab[U+0007]cd"},
      {"zero-width space", "ab\\u200Bcd", "ab[U+200B]cd"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRelay relay;
    const RelayConfig config = configFor(
        relay, {"", {.status = 200, .body = "{\"download_url\":\"/download/" + c.json + "\"}"}, {}, {}});
    SyncSendModal *modal = send(page(config), "master");
    ASSERT_TRUE(modal->downloadUrl()) << modal->errorMessage().value_or("").toStdString();
    QAccessibleInterface *code = QAccessible::queryAccessibleInterface(modal->codeLabel());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(QAccessible::Name), c.spoken);
    ASSERT_TRUE(modal->qrCode());
    EXPECT_EQ(modal->qrCode()->accessibleName(), c.spoken);
    modal->closeButton()->click();
  }
}

// The long work runs off the UI thread: the dialog keeps answering, and
// when it goes meanwhile (the cross, Escape) what the work gives is dropped.
TEST_F(SyncPageTest, WorkOffTheUiThreadIsDroppedWhenTheDialogGoes) {
  // A vault without entries, and a file of its own key that adds one tag:
  // nothing differs, so an import that went on would write the tag at once.
  for (EntryKind kind : kAllKinds)
    VaultDatabase::instance().database().exec(std::string("DELETE FROM ") + kindInfo(kind).table);
  rowsBefore = vault_samples::rawRows(VaultDatabase::instance());
  const std::string salt = keysBefore.at(kSaltKey);
  const std::string file =
      vault_file::build("{\"credentials\":[],\"databases\":[],\"notes\":[],\"tokens\":[],\"servers\":[],"
                        "\"tags\":[{\"id\":\"t-new\",\"name\":\"nueva\"}],\"entity_tags\":[]}",
                        salt, EncryptionHelper::deriveKey("master", salt));

  enum class Stage { Export, ReadDownload, OpenFile };
  struct Case {
    const char *name;
    Stage stage;
  };
  const Case stages[] = {{"export", Stage::Export},
                         {"reading the download", Stage::ReadDownload},
                         {"opening the file", Stage::OpenFile}};
  for (const Case &c : stages)
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (escape ? ", Escape" : ", close cross"));
      TestRelay relay;
      relay.files["k1"] = QByteArray::fromStdString(file);
      SyncOptionsPage *p = page(relay.config());
      std::optional<sync_driver::PoolGate> gate;
      AppDialog *dialog = nullptr;
      std::function<bool()> working;
      if (c.stage == Stage::Export) {
        SyncSendModal *modal = p->showSendModal();
        ASSERT_TRUE(sync_driver::waitForDialog<PasswordBiometricDialog>());
        gate.emplace(&host);
        ASSERT_TRUE(sync_driver::typePassword("master"));
        dialog = modal;
        working = [modal] { return modal->isWorking(); };
        ASSERT_TRUE(QTest::qWaitFor(working, kEventBoundMs));
        EXPECT_TRUE(modal->statusLine()->showsProgress());
      } else {
        SyncReceiveModal *modal = p->showReceiveModal();
        dialog = modal;
        working = [modal] { return modal->isWorking(); };
        if (c.stage == Stage::ReadDownload)
          gate.emplace(&host);
        modal->codeField()->setText("k1");
        modal->downloadButton()->click();
        if (c.stage == Stage::OpenFile) {
          auto *prompt = sync_driver::waitForDialog<PasswordBiometricDialog>();
          ASSERT_TRUE(prompt);
          gate.emplace(&host);
          prompt->passwordField()->setText("master");
          prompt->acceptButton()->click();
        }
        ASSERT_TRUE(QTest::qWaitFor(working, kEventBoundMs));
        EXPECT_TRUE(modal->statusLine()->showsProgress());
        EXPECT_FALSE(modal->downloadButton()->isEnabled());
      }
      QPointer<AppDialog> guard(dialog);
      if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        dialog->findChild<IconButton *>("syncCloseButton")->click();
      EXPECT_TRUE(dialog->isClosed());
      gate->open();
      // Nothing follows: no upload, no prompt, no import, once what the work
      // gave has come back and all it could set going has run.
      ASSERT_TRUE(waitUntil([&] { return !guard || !working(); }, "the work's result came back"));
      settle();
      if (auto *send = qobject_cast<SyncSendModal *>(guard.data())) {
        EXPECT_FALSE(send->isUploading());
      }
      EXPECT_FALSE(relay.requests.size() > (c.stage == Stage::Export ? 0 : 1) ||
                   sync_driver::waitForDialog<PasswordBiometricDialog>(0));
      EXPECT_TRUE(relay.requests.isEmpty() || c.stage != Stage::Export);
      expectNothingChanged();
      delete p;
    }
}

// The send dialog builds its file off the UI thread over a connection of its
// own: the same file, byte for byte inside, as the vault's export.
TEST_F(SyncPageTest, SendBuildsTheVaultsOwnExport) {
  VaultDatabase &db = VaultDatabase::instance();
  const std::string salt = keysBefore.at(kSaltKey);
  const std::string stored = keysBefore.at(kDerivedKey);
  const crypto::Bytes key = EncryptionHelper::deriveKey("master", salt);
  auto inner = [&](const std::optional<std::string> &file) -> std::optional<std::string> {
    if (!file)
      return std::nullopt;
    auto envelope = vault_file::parseEnvelope(*file);
    if (!envelope || envelope->salt != salt)
      return std::nullopt;
    return EncryptionHelper::decryptWithDerivedKey(envelope->ciphertext, envelope->hmac, envelope->iv, key);
  };
  const auto expected = inner(db.transfer().exportDatabaseToBytes("master"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(inner(VaultTransfer::exportFileToBytes(db.databasePath(), salt, stored, "master")), expected);

  EXPECT_FALSE(VaultTransfer::exportFileToBytes(db.databasePath(), salt, stored, "not the master"));
  EXPECT_FALSE(VaultTransfer::exportFileToBytes(db.databasePath(), salt, std::nullopt, "master"));
  EXPECT_FALSE(VaultTransfer::exportFileToBytes(db.databasePath() + ".missing", salt, stored, "master"));
  expectNothingChanged();
}

// Typed in, the code field's placeholder is gone; its name stays above it.
TEST_F(SyncPageTest, CodeFieldKeepsItsLabelOnceTypedIn) {
  TestRelay relay;
  SyncReceiveModal *modal = page(relay.config())->showReceiveModal();
  QLabel *label = modal->codeLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), S::of().syncPasteOrType());
  EXPECT_EQ(label->buddy(), modal->codeField());
  EXPECT_FALSE(label->isVisible());
  const int fieldTop = modal->codeField()->y();
  QTest::keyClicks(modal->codeField(), "k00001x");
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(modal->codeField()->y(), fieldTop); // the room was kept: nothing moves
  modal->codeField()->clear();
  EXPECT_FALSE(label->isVisible());
}
