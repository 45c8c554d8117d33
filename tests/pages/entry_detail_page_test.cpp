/*
 * Parameterised GoogleTest suites that drive the entry detail page for each of the five entry
 * kinds, over a real vault and a plain root widget. cases() holds one KindCase per kind: a full
 * and a bare entry, plus the Spanish rows, labels and messages the page should show for them. The
 * DetailPageTest fixture loads Spanish, puts the clipboard service on a manual timer, and starts
 * the app. Its add() writes an entry straight to the kind's table, links its tags and reloads the
 * in-memory stores; open() builds the page through PageRoutes and pushes it onto the navigator.
 * The three empty subclasses are instantiated over case lists that casesWhere filters from each
 * kind's own row table, and the edit tests inject StandInEditPage through setEditPageFactory.
 */
#include "app/main_app.h"
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/session/app_lock_service.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_metadata_card.h"
#include "entry_views/entry_kind_view.h"
#include "pages/entry_detail_page.h"
#include "pages/home_tabs.h"
#include "pages/page_routes.h"
#include "support/app_fixture.h"
#include "support/manual_time.h"
#include "ui/clipboard_service.h"
#include "ui/navigator.h"
#include "ui/shown_date.h"
#include "ui/snack_bar.h"
#include "widgets/app_dialog.h"
#include "widgets/custom_app_bar.h"
#include "widgets/detail_label_value.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// One kind's expectations, in Spanish. `full` fills every field, `bare`
// leaves the optional ones empty.
struct KindCase {
  // Printed by PrintTo and used by caseName as the test's name suffix, so it must be unique among
  // the cases and hold only letters, digits or underscores, as GoogleTest parameter names require.
  const char *name;
  // Picks the table in add and storeUpdate, the EntryKindView returned by view(), and the edit
  // column changed by edited().
  EntryKind kind;
  // Called afresh at each use. The entries are built with no id, and add reads the id back from
  // the map after the insert.
  std::function<ColumnMap()> full;
  std::function<ColumnMap()> bare;
  QString title;         // of the full entry
  QString fallbackTitle; // with no entry
  // Compared as a whole list by rowsOf, so the order must match the page's row order. The values
  // are the stored ones, not the masked or date-formatted text.
  QStringList fullRows;  // "label=value"
  QStringList bareRows;
  // Rows that must have a reveal button, start masked, and schedule a clipboard clear when copied.
  QStringList secretLabels;
  // The copy confirmations by label; rows without one have no copy button.
  QList<std::pair<QString, QString>> copied;
  // The snack bar duration expected after every copy: 2000 for the credential, 4000 for the other
  // kinds.
  int copiedMs;
  // True only for the credential, so copying its username also leaves a clear pending, and the
  // clipboard is empty after the 30 000 ms advance.
  bool everyCopyClears; // else only the secret rows
  // Text of the not-found label in Spanish; notFoundEn is checked after the test switches to
  // English.
  QString notFound;
  QString notFoundEn;
  // Empty for the note, which has no copy rows; CopiesConfirmAndOnlyTheSecretOnesClear returns
  // before reading it in that case.
  QString firstCopiedEn; // the first copy row's confirmation in English
};

// GoogleTest calls this to print a parameter in test output, so a failure shows the case's name
// instead of a byte dump of the struct.
void PrintTo(const KindCase &c, std::ostream *os) {
  *os << c.name;
}

// The lambda captures the record by value, so every call builds a new map from the same record. A
// test can then change its map without touching the case.
template <class R> std::function<ColumnMap()> mapOf(R r) {
  return [r] { return r.toMap(); };
}

// A function-local static is built on first use. This matters because the INSTANTIATE macros at
// namespace scope call cases() during static initialisation.
const std::vector<KindCase> &cases() {
  // Points worth knowing: the bare credential has an empty creation date and "x" as its
  // modification date, which cannot be parsed and must appear as stored; the bare note keeps a
  // Contenido row with an empty value; the note lists no secret or copy labels.
  static const std::vector<KindCase> all = {
      {"credential",
       EntryKind::Credential,
       mapOf(Credential(std::nullopt, "GitHub", "ana", "ana@example.com", "s3cr3t-ñ", std::nullopt, true,
                        "2024-03-05T14:07:00.000", "2024-03-06T09:05:10.123456", 3)),
       mapOf(Credential(std::nullopt, "GitHub", "---", "---", "pw", std::nullopt, false, "", "x", 0)),
       "GitHub",
       "Servicio",
       {"Usuario:=ana", "Email:=ana@example.com", "Contraseña:=s3cr3t-ñ"},
       {"Usuario:=---", "Email:=---", "Contraseña:=pw"},
       {"Contraseña:"},
       {{"Usuario:", "Usuario copiado (se limpiará en 30s)"},
        {"Email:", "Email copiado (se limpiará en 30s)"},
        {"Contraseña:", "Contraseña copiada (se limpiará en 30s)"}},
       2000,
       true,
       "Credencial no encontrada",
       "Credential not found",
       "Username copied (cleared in 30s)"},
      {"database",
       EntryKind::Database,
       mapOf(DatabaseAccess(std::nullopt, "db.example.com", "5432", "postgres", "pg-pass", "orders",
                            "PostgreSQL", "primary replica", std::nullopt, true, "2024-03-01T10:15:30.123456",
                            "2024-03-02T11:00:00.000", 2)),
       mapOf(DatabaseAccess(std::nullopt, "h", "1", "u", "p", "n", "t", "", std::nullopt, false, "2024-01-01",
                            "2024-01-01", 0)),
       "orders",
       "Nombre",
       {"Host:=db.example.com", "Puerto:=5432", "Usuario:=postgres", "Contraseña:=pg-pass", "Nombre:=orders",
        "Tipo:=PostgreSQL", "Notas:=primary replica"},
       {"Host:=h", "Puerto:=1", "Usuario:=u", "Contraseña:=p", "Nombre:=n", "Tipo:=t"},
       {"Contraseña:"},
       {{"Host:", "Host copiado"},
        {"Puerto:", "Puerto copiado"},
        {"Usuario:", "Usuario copiado"},
        {"Contraseña:", "Contraseña copiada"},
        {"Nombre:", "Nombre copiado"},
        {"Tipo:", "Tipo copiado"},
        {"Notas:", "Notas copiadas"}},
       4000,
       false,
       "Base de datos no encontrada",
       "Database not found",
       "Host copied"},
      {"server",
       EntryKind::Server,
       mapOf(ServerAccess(std::nullopt, "10.0.0.7", "root", "ssh-ed25519 AAAA", "22", "Hetzner", "bastion",
                          std::nullopt, true, "2024-03-01T10:15:30", "2024-03-05T09:00:00", 7)),
       mapOf(ServerAccess(std::nullopt, "10.0.0.8", "u", "k", "2", "p", std::nullopt, std::nullopt, false,
                          "2024-01-01", "2024-01-01", 0)),
       "10.0.0.7",
       "Servidor",
       {"Host:=10.0.0.7", "Usuario:=root", "Contraseña/Clave:=ssh-ed25519 AAAA", "Puerto:=22",
        "Proveedor:=Hetzner", "Notas:=bastion"},
       {"Host:=10.0.0.8", "Usuario:=u", "Contraseña/Clave:=k", "Puerto:=2", "Proveedor:=p"},
       {"Contraseña/Clave:"},
       {{"Host:", "Host copiado"},
        {"Usuario:", "Usuario copiado"},
        {"Contraseña/Clave:", "Contraseña/Clave copiada"},
        {"Puerto:", "Puerto copiado"},
        {"Proveedor:", "Proveedor copiado"},
        {"Notas:", "Notas copiadas"}},
       4000,
       false,
       "Servidor no encontrado",
       "Server not found",
       "Host copied"},
      {"token",
       EntryKind::Token,
       mapOf(Token(std::nullopt, "OpenAI", "API key", "sk-test-123", "2025-01-01T00:00:00.000", "ci only",
                   std::nullopt, false, "2024-03-01T10:15:30", "2024-03-01T10:15:30", 1)),
       mapOf(Token(std::nullopt, "Stripe", "secret", "sk-live", std::nullopt, "", std::nullopt, false,
                   "2024-01-01", "2024-01-01", 0)),
       "OpenAI",
       "Servicio",
       {"Servicio:=OpenAI", "Tipo de Clave:=API key", "Valor:=sk-test-123",
        "Expiración:=2025-01-01T00:00:00.000", "Notas:=ci only"},
       {"Servicio:=Stripe", "Tipo de Clave:=secret", "Valor:=sk-live"},
       {"Valor:"},
       {{"Servicio:", "Servicio copiado"},
        {"Tipo de Clave:", "Tipo de clave copiado"},
        {"Valor:", "Valor copiado"},
        {"Expiración:", "Expiración copiada"},
        {"Notas:", "Notas copiadas"}},
       4000,
       false,
       "Token no encontrado",
       "Token not found",
       "Service copied"},
      {"note",
       EntryKind::Note,
       mapOf(Note(std::nullopt, "Wifi", "SSID casa\nclave 1234", std::nullopt, false,
                  "2024-03-01T10:15:30.123", "2024-03-01T10:15:30.123", 0)),
       mapOf(Note(std::nullopt, "Vacía", "", std::nullopt, false, "2024-01-01", "2024-01-01", 0)),
       "Wifi",
       "Nota",
       {"Título:=Wifi", "Contenido:=SSID casa\nclave 1234"},
       {"Título:=Vacía", "Contenido:="},
       {},
       {},
       4000,
       false,
       "Nota no encontrada",
       "Note not found",
       ""},
  };
  return all;
}

// The root view over a real vault with the five stores loaded; pages are
// pushed onto its stack as the home screen does.
class DetailPageTest : public AppFixture, public ::testing::WithParamInterface<KindCase> {
protected:
  // The base set-up runs first. A master key is created so the vault opens. Spanish is loaded
  // because every expectation is written in Spanish. The 30-second clipboard clear is tied to
  // clipTime so it fires only on advance(). The clipboard is emptied so nothing left from earlier
  // matches a copy.
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey();
    S::load(AppLocale{"es", {}, std::nullopt});
    ClipboardService::instance().setTimer(clipTime.makeTimer());
    QGuiApplication::clipboard()->clear();
    start([] { return new QWidget; });
  }
  // Unhooks the manual timer from the long-lived ClipboardService before clipTime, a member, is
  // destroyed. Spanish is reloaded because several tests switch to English mid-test.
  void TearDown() override {
    AppFixture::TearDown();
    ClipboardService::instance().setTimer(nullptr);
    S::load(AppLocale{"es", {}, std::nullopt});
  }

  // The stores of the running app. The page reads entries from these, not from the database.
  AppStores &stores() { return root->state()->stores(); }
  // The kind's table of detail row definitions, along with its load, find, title and toMap
  // functions.
  const EntryKindView &view() const { return entryKindView(GetParam().kind); }

  // Inserts the entry of the case's kind, links its tags and reloads the stores.
  std::string add(ColumnMap map, std::initializer_list<const char *> tags = {}) {
    VaultDatabase &db = VaultDatabase::instance();
    switch (GetParam().kind) {
    case EntryKind::Credential:
      db.entries<Credential>().insert(map);
      break;
    case EntryKind::Database:
      db.entries<DatabaseAccess>().insert(map);
      break;
    case EntryKind::Note:
      db.entries<Note>().insert(map);
      break;
    case EntryKind::Server:
      db.entries<ServerAccess>().insert(map);
      break;
    case EntryKind::Token:
      db.entries<Token>().insert(map);
      break;
    }
    // The id is read from the map after the insert, because the cases build their entries without
    // one.
    const std::string id = map["id"];
    // tagId gives the id for a tag name, and the link is stored under the kind's entityType so the
    // metadata card finds it.
    for (const char *t : tags)
      db.tags().addTagToEntity(id, tagId(t), view().entityType);
    // The insert bypassed the stores, so they must be reloaded before a page opens. Without this,
    // find() would miss the new entry and the page would show its not-found view. Tags are
    // reloaded so the chips appear.
    view().load(stores());
    stores().tags.loadTags();
    return id;
  }
  // Built through PageRoutes, as the app routes an entry. settle() lets layout and queued events
  // run before the caller inspects the page.
  EntryDetailPage *open(const std::string &id) {
    auto *page = qobject_cast<EntryDetailPage *>(
        PageRoutes::entryDetailPage(GetParam().kind, QString::fromStdString(id)));
    EXPECT_NE(page, nullptr);
    nav().push(page);
    settle();
    return page;
  }
  // A page that has closed, or that has another page pushed over it, is no longer on top.
  bool isOpen(EntryDetailPage *page) { return nav().top() == page; }
  // Pairs each row's label with its stored value() rather than its shown text. A masked password
  // therefore compares as its real text.
  static QStringList rowsOf(EntryDetailPage *page) {
    QStringList out;
    for (DetailFieldRow *r : page->rows())
      out << r->label() + "=" + r->value();
    return out;
  }
  // findChildren searches recursively. QLabel texts come first, then SelectableText texts, so the
  // metadata values are found whichever widget shows them.
  static QStringList labelTexts(const QWidget *w) {
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
      out << l->text();
    for (const SelectableText *t : w->findChildren<SelectableText *>())
      out << t->text();
    return out;
  }
  // Returns the first row with that label. ADD_FAILURE is non-fatal, so the test goes on and the
  // caller checks for null.
  static DetailFieldRow *row(EntryDetailPage *page, const QString &label) {
    for (DetailFieldRow *r : page->rows())
      if (r->label() == label)
        return r;
    ADD_FAILURE() << "no row " << label.toStdString();
    return nullptr;
  }
  // Empty when no snack bar exists yet.
  QString message() const { return SnackBar::instance() ? SnackBar::instance()->text() : QString(); }
  QString clipboard() const { return QGuiApplication::clipboard()->text(); }
  // Looks only at the in-memory store. The delete test reloads the store from the database before
  // asking again.
  bool storeHas(const std::string &id) { return view().find(stores(), id) != nullptr; }
  // The last entry of the open-dialog list, or null when none is open.
  static AppDialog *openDialog() {
    const QList<AppDialog *> open = AppDialog::openDialogs();
    return open.isEmpty() ? nullptr : open.back();
  }

  // Makes every deletion of the kind's table fail the way a broken disk would.
  void failDeletes() {
    // The trigger goes only on this kind's table. RAISE(ABORT) makes SQLite fail each DELETE on
    // that table with the given message. The name no_delete is what the delete test drops later.
    const std::string table = kindInfo(GetParam().kind).table;
    VaultDatabase::instance().database().exec("CREATE TRIGGER no_delete BEFORE DELETE ON " + table +
                                              " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
  }

  // Drives the clipboard service's clear timer; advance(30'000) reaches the 30-second clear.
  ManualTime clipTime;
};

// Gives instances names such as Kinds/DetailPageTest.EscapeAndTheBackArrowClose/credential.
std::string caseName(const ::testing::TestParamInfo<KindCase> &info) {
  return info.param.name;
}

TEST_P(DetailPageTest, RowsFollowTheKindAndItsConditions) {
  const KindCase &c = GetParam();
  // The full entry gets two tags, and the first chip is expected to read "work". The bare entry
  // gets none, so its card must show the no-tags text.
  const std::string full = add(c.full(), {"work", "infra"});
  const std::string bare = add(c.bare());

  EntryDetailPage *page = open(full);
  ASSERT_EQ(page->view(), EntryDetailPage::View::Entry);
  EXPECT_EQ(page->title(), c.title);
  EXPECT_EQ(rowsOf(page), c.fullRows);
  EXPECT_TRUE(page->editButton()->isVisible());
  EXPECT_TRUE(page->deleteButton()->isVisible());
  ASSERT_NE(page->metadataCard(), nullptr);
  ASSERT_EQ(page->metadataCard()->tagChips().size(), 2);
  EXPECT_EQ(page->metadataCard()->tagChips()[0]->text(), "work");
  // Copy buttons exactly on the rows with a confirmation.
  for (DetailFieldRow *r : page->rows()) {
    const bool copyable =
        std::any_of(c.copied.begin(), c.copied.end(), [&](const auto &p) { return p.first == r->label(); });
    EXPECT_EQ(r->copyButton() != nullptr, copyable) << r->label().toStdString();
  }

  // Only the credential has date labels of its own; every kind shows its
  // dates in the one form of every page.
  const QStringList meta = labelTexts(page->metadataCard());
  // The stored text of created_at. The card must show the shownDateTime form of it and never this
  // raw text.
  const QString created = QString::fromStdString(c.full()["created_at"].get<std::string>());
  if (c.kind == EntryKind::Credential) {
    EXPECT_TRUE(meta.contains("Fecha de Creado:")) << meta.join("|").toStdString();
    EXPECT_TRUE(meta.contains("Última modificación:"));
    EXPECT_EQ(meta.count("Modificaciones:"), 1);
    // The Spanish afternoon marker holds a no-break space (U+00A0) between its two parts, so a
    // string with a plain space would not match.
    EXPECT_TRUE(meta.contains("05 mar 2024, 02:07 p.\u00a0m.")) << meta.join("|").toStdString();
  } else {
    EXPECT_TRUE(meta.contains("Creado:"));
    EXPECT_TRUE(meta.contains("Modificado:"));
  }
  EXPECT_TRUE(meta.contains(shownDateTime(created))) << meta.join("|").toStdString();
  EXPECT_FALSE(meta.contains(created)) << "not the stored text";
  // The expiry row keeps the stored text as its value, which is what copy uses, but its label
  // shows the date alone.
  if (c.kind == EntryKind::Token) {
    // The expiry: the date alone; its copy is the stored text.
    EXPECT_EQ(row(page, "Expiración:")->shownValue(), "01 ene 2025");
    EXPECT_EQ(row(page, "Expiración:")->valueLabel()->text(), "01 ene 2025");
  }

  // The bare entry leaves out empty optional rows: the database's empty notes give no Notas row,
  // while the note's empty content still gives a Contenido row.
  EntryDetailPage *second = open(bare);
  EXPECT_EQ(rowsOf(second), c.bareRows);
  EXPECT_NE(second->metadataCard()->noTagsText(), nullptr);

  // The bare credential's modification date "x" cannot be parsed, so it appears as stored. English
  // is then loaded and the full entry is reopened, which is needed to see the English labels.
  if (c.kind == EntryKind::Credential) {
    // Dates that do not parse stay as stored; the English marker follows the language.
    EXPECT_TRUE(labelTexts(second->metadataCard()).contains("x"));
    S::load(AppLocale{"en", {}, std::nullopt});
    const QStringList en = labelTexts(open(full)->metadataCard());
    EXPECT_TRUE(en.contains("Created Date:"));
    EXPECT_TRUE(en.contains("05 Mar 2024, 02:07 PM")) << en.join("|").toStdString();
  }
}

// For each copyable label: clear the clipboard, click the row's copy button, then check the
// clipboard, the confirmation, the snack bar duration and whether a clear is pending. After a 30
// 000 ms advance, the clipboard must be empty only if a clear was pending. A database Host copy,
// for example, is neither secret nor always cleared, so its value stays.
TEST_P(DetailPageTest, CopiesConfirmAndOnlyTheSecretOnesClear) {
  const KindCase &c = GetParam();
  EntryDetailPage *page = open(add(c.full()));
  for (const auto &[label, confirmation] : c.copied) {
    SCOPED_TRACE(label.toStdString());
    QGuiApplication::clipboard()->clear();
    DetailFieldRow *r = row(page, label);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->copyButton(), nullptr);
    r->copyButton()->click();
    EXPECT_EQ(clipboard(), r->value()); // the real value, also of a masked secret
    EXPECT_EQ(message(), confirmation);
    EXPECT_EQ(SnackBar::instance()->durationMs(), c.copiedMs);
    const bool clears = c.everyCopyClears || c.secretLabels.contains(label);
    EXPECT_EQ(ClipboardService::instance().isClearPending(), clears);
    clipTime.advance(30'000);
    EXPECT_EQ(clipboard(), clears ? QString() : r->value());
  }
  // The note copies nothing, so it stops here and its empty firstCopiedEn is never compared.
  if (c.copied.isEmpty())
    return;
  // The confirmations follow the language, the credential's suffix and its
  // e-mail text too.
  S::load(AppLocale{"en", {}, std::nullopt});
  // A second entry is added and opened, so the English texts come from a page built after the
  // language change.
  EntryDetailPage *en = open(add(c.full()));
  ASSERT_FALSE(en->rows().isEmpty());
  en->rows().front()->copyButton()->click();
  EXPECT_EQ(message(), c.firstCopiedEn);
  if (c.kind == EntryKind::Credential) {
    row(en, "Email:")->copyButton()->click();
    EXPECT_EQ(message(), "Email copied (cleared in 30s)");
  }
}

// The kinds whose detail page has a row of the given sort, from the kinds' own
// tables: a kind without one has no case here rather than a skipped one.
std::vector<KindCase> casesWhere(bool (*has)(const EntryKindView &)) {
  std::vector<KindCase> out;
  for (const KindCase &c : cases())
    if (has(entryKindView(c.kind)))
      out.push_back(c);
  return out;
}

// True when any row definition of the kind is shown in a bounded box.
bool hasBoxedRow(const EntryKindView &v) {
  return std::any_of(v.detail.rows.begin(), v.detail.rows.end(),
                     [](const DetailRowDef &r) { return r.boxed; });
}

// True when any row definition of the kind is copyable.
bool hasCopyRow(const EntryKindView &v) {
  return std::any_of(v.detail.rows.begin(), v.detail.rows.end(),
                     [](const DetailRowDef &r) { return r.copyable(); });
}

// The kind's flag for reading the store's list again after an edit returns.
bool reloadsAfterEdit(const EntryKindView &v) {
  return v.detail.reloadsStoreAfterEdit;
}

// Empty subclasses let each suite get its own INSTANTIATE over a filtered case list, while
// DetailPageTest runs for every kind.
class BoxedRowDetailPageTest : public DetailPageTest {};

TEST_P(BoxedRowDetailPageTest, LongTextsScrollInABoundedBox) {
  // The result is dereferenced unchecked. This suite is only instantiated for kinds where
  // hasBoxedRow found such a row.
  const DetailRowDef &boxed = *std::find_if(view().detail.rows.begin(), view().detail.rows.end(),
                                            [](const DetailRowDef &d) { return d.boxed; });
  QString content;
  // Sixty newline-ended lines, so the text is taller than BoundedTextBox::kMaxHeight and the box
  // must scroll.
  for (int i = 0; i < 60; ++i)
    content += QStringLiteral("línea %1\n").arg(i);
  ColumnMap map = GetParam().full();
  map[boxed.column] = content.toStdString();
  EntryDetailPage *page = open(add(map));
  DetailFieldRow *r = row(page, boxed.label());
  ASSERT_NE(r, nullptr);
  auto *box = page->findChild<BoundedTextBox *>();
  ASSERT_NE(box, nullptr);
  EXPECT_LE(box->height(), BoundedTextBox::kMaxHeight);
  EXPECT_GT(box->widget()->height(), box->viewport()->height()) << "the text scrolls";
  EXPECT_TRUE(box->verticalScrollBar()->isVisible()) << "a bar while the text overflows";
  EXPECT_TRUE(r->valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
  // A short text gets a box of its own height, and no bar.
  EntryDetailPage *small = open(add(GetParam().full()));
  auto *smallBox = small->findChild<BoundedTextBox *>();
  EXPECT_LT(smallBox->height(), BoundedTextBox::kMaxHeight);
  EXPECT_FALSE(smallBox->verticalScrollBar()->isVisible()) << "no bar when the text fits";
}

// Every string field a very long word, the secrets masked, a long tag:
// the rows wrap downwards and nothing lies past the window's right edge.
TEST_P(DetailPageTest, LongValuesWrapAndNeverMakeThePageWiderThanTheWindow) {
  ColumnMap map = GetParam().full();
  // Every string column except the id, the two timestamps and the expiry date, which must stay
  // parseable, gets 300 'k's. The password columns get 44, so even the secrets meet the
  // 44-character wrap check below.
  for (auto &[column, value] : map.items())
    if (value.is_string() && column != "id" && column != "created_at" && column != "modified_at" &&
        column != "expiration_date")
      value = std::string(column == "password" || column == "password_or_key" ? 44 : 300, 'k');
  const std::string tag(2000, 't');
  EntryDetailPage *page = open(add(map, {tag.c_str()}));
  ASSERT_EQ(page->view(), EntryDetailPage::View::Entry);
  // The largest right edge, in window coordinates, of any visible descendant that is not a window
  // of its own.
  const auto rightmost = [&] {
    int right = 0;
    for (QWidget *w : page->findChildren<QWidget *>())
      if (w->isVisibleTo(page) && !w->isWindow())
        right = qMax(right, w->mapTo(window.get(), QPoint(w->width(), 0)).x());
    return right;
  };
  // Masked bullets and revealed text differ in width, so both states are checked.
  for (bool revealed : {false, true}) {
    SCOPED_TRACE(revealed ? "revealed" : "masked");
    for (DetailFieldRow *r : page->rows())
      r->setRevealed(revealed);
    settle();
    EXPECT_LE(rightmost(), window->width());
    for (DetailFieldRow *r : page->rows()) {
      SCOPED_TRACE(r->label().toStdString());
      if (r->copyButton()) {
        const QRect copy(r->copyButton()->mapTo(window.get(), QPoint()), r->copyButton()->size());
        EXPECT_LE(copy.right(), window->width()) << "the copy button stays in the window";
      }
      // A value of 44 characters or more must take more than two lines. For example, 300 'k's
      // cannot fit on one line at the window's width.
      if (r->value().size() >= 44) {
        EXPECT_GT(r->valueLabel()->height(), 2 * r->valueLabel()->fontMetrics().lineSpacing())
            << "the long value wraps onto more lines";
      }
      EXPECT_EQ(r->valueLabel()->text(), r->shownValue());
    }
  }
  // The long title ends in an ellipsis before the edit button, whole in its
  // tooltip and accessible name.
  auto *title = qobject_cast<ElidedLabel *>(page->appBar()->titleLabel());
  ASSERT_TRUE(title);
  const QString fullTitle = title->text();
  // The title column got 300 'k's above, so the full title is at least 44 characters long and must
  // be elided. U+2026 is the ellipsis character.
  EXPECT_GE(fullTitle.size(), 44);
  EXPECT_TRUE(title->isElided());
  EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
  EXPECT_EQ(title->toolTip(), fullTitle);
  EXPECT_EQ(title->accessibleName(), fullTitle);
  // The title's right edge must not pass the left edge of the edit button.
  EXPECT_LE(title->mapTo(window.get(), QPoint(title->width(), 0)).x(),
            page->editButton()->mapTo(window.get(), QPoint()).x());
  // The tag chip ends in an ellipsis; its tooltip holds the whole name.
  ASSERT_EQ(page->metadataCard()->tagChips().size(), 1);
  // The 2000-character tag gives one chip. It must fit the window, and its tooltip must hold the
  // whole name.
  QLabel *chip = page->metadataCard()->tagChips()[0];
  EXPECT_EQ(chip->toolTip(), QString::fromStdString(tag));
  EXPECT_LE(chip->width(), window->width());
}

TEST_P(DetailPageTest, SecretsStartMaskedAndTheToggleRevealsThem) {
  const KindCase &c = GetParam();
  const std::string id = add(c.full());
  EntryDetailPage *page = open(id);
  for (DetailFieldRow *r : page->rows()) {
    SCOPED_TRACE(r->label().toStdString());
    const bool secret = c.secretLabels.contains(r->label());
    // Only secret rows have a reveal button. A non-secret row's label shows its value, or
    // shownDate of it when the row definition is a date.
    EXPECT_EQ(r->revealButton() != nullptr, secret);
    if (!secret) {
      // A date shows in the one form of every page.
      EXPECT_EQ(r->valueLabel()->text(), r->def().date ? shownDate(r->value()) : r->value());
      continue;
    }
    // A bullet per character, "ñ" included.
    EXPECT_EQ(r->valueLabel()->text(), QString(r->value().toUcs4().size(), QChar(0x2022)));
    EXPECT_FALSE(r->valueLabel()->text().contains(r->value()));
    // Three clicks leave the row revealed, so the check after reopening shows the state is not
    // carried over to a new page.
    r->revealButton()->click();
    EXPECT_EQ(r->valueLabel()->text(), r->value());
    r->revealButton()->click();
    EXPECT_NE(r->valueLabel()->text(), r->value());
    r->revealButton()->click();
  }
  // Opened again, everything is hidden again.
  EntryDetailPage *again = open(id);
  for (DetailFieldRow *r : again->rows()) {
    EXPECT_FALSE(r->isRevealed());
  }
}

class CopyRowDetailPageTest : public DetailPageTest {};

TEST_P(CopyRowDetailPageTest, CtrlCOnAFocusedRowCopiesLikeItsButton) {
  const KindCase &c = GetParam();
  ASSERT_FALSE(c.copied.isEmpty()) << "the kind's table has copy rows";
  EntryDetailPage *page = open(add(c.full()));
  // The window is activated so setFocus takes effect and the key press reaches the focused value
  // label.
  window->activateWindow();
  for (const auto &[label, confirmation] : c.copied) {
    SCOPED_TRACE(label.toStdString());
    QGuiApplication::clipboard()->clear();
    DetailFieldRow *r = row(page, label);
    r->valueLabel()->setFocus();
    QTest::keyClick(r->valueLabel(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), r->value());
    EXPECT_EQ(message(), confirmation);
    EXPECT_EQ(ClipboardService::instance().isClearPending(),
              c.everyCopyClears || c.secretLabels.contains(label));
    // Firing the pending clear before the next row keeps one row's clear from landing in the
    // middle of the next row's checks.
    clipTime.advance(30'000);
  }
}

TEST_P(DetailPageTest, AnIdThatNamesNoEntryShowsTheNotFoundView) {
  const KindCase &c = GetParam();
  // One entry exists, so the store is not empty; the not-found view comes from the id alone.
  add(c.full());
  EntryDetailPage *page = open("no-such-id");
  EXPECT_EQ(page->view(), EntryDetailPage::View::NotFound);
  EXPECT_EQ(page->title(), c.fallbackTitle);
  EXPECT_EQ(page->notFoundLabel()->text(), c.notFound);
  EXPECT_TRUE(page->notFoundLabel()->isVisible());
  EXPECT_FALSE(page->editButton()->isVisible());
  EXPECT_FALSE(page->deleteButton()->isVisible());
  EXPECT_TRUE(page->rows().isEmpty());
  // Nothing happens on a stray edit or delete.
  page->edit();
  page->requestDelete();
  EXPECT_TRUE(isOpen(page));
  EXPECT_TRUE(AppDialog::openDialogs().isEmpty());

  S::load(AppLocale{"en", {}, std::nullopt});
  EXPECT_EQ(open("no-such-id")->notFoundLabel()->text(), c.notFoundEn);
}

// Answers the kind's delete question: true confirms, false rejects.
void answer(EntryKind kind, bool yes) {
  // The credential and the note ask with a ConfirmDialog that has its own title. The other kinds
  // ask with an AppDialog whose action 0 is Cancelar and action 1 is Eliminar.
  AppDialog *dialog = AppDialog::openDialogs().isEmpty() ? nullptr : AppDialog::openDialogs().back();
  ASSERT_NE(dialog, nullptr) << "every kind asks before it deletes, the note too";
  if (auto *confirm = qobject_cast<ConfirmDialog *>(dialog)) {
    EXPECT_TRUE(kind == EntryKind::Credential || kind == EntryKind::Note);
    EXPECT_EQ(confirm->titleLabel()->text(), "Seguro que desea ELIMINAR el registro?");
    (yes ? confirm->confirmButton() : confirm->rejectButton())->click();
    return;
  }
  EXPECT_EQ(dialog->textLabel()->text(), "Esta acción no se puede deshacer.");
  ASSERT_EQ(dialog->actions().size(), 2);
  EXPECT_EQ(dialog->actions()[0]->text(), "Cancelar");
  EXPECT_EQ(dialog->actions()[1]->text(), "Eliminar");
  dialog->actions()[yes ? 1 : 0]->click();
}

// The steps run in order on one page: reject, dismiss with kNoAnswer, confirm while the trigger
// makes deletes fail, then confirm again after dropping it. Only the last step may close the page
// and remove the entry.
TEST_P(DetailPageTest, DeleteRejectedKeepsConfirmedRemovesFailingReports) {
  const KindCase &c = GetParam();
  const std::string id = add(c.full());
  EntryDetailPage *page = open(id);

  page->deleteButton()->click();
  settle();
  if (c.kind != EntryKind::Credential && c.kind != EntryKind::Note) {
    // The question titles of the three kinds that use AppDialog.
    const QString questions[] = {"¿Eliminar base de datos?", "¿Eliminar servidor?", "¿Eliminar token?"};
    EXPECT_TRUE(std::find(std::begin(questions), std::end(questions), openDialog()->titleLabel()->text()) !=
                std::end(questions));
  }
  answer(c.kind, false);
  settle();
  EXPECT_TRUE(isOpen(page));
  EXPECT_TRUE(storeHas(id));
  // Dismissed without an answer: nothing either.
  page->deleteButton()->click();
  settle();
  openDialog()->done(AppDialog::kNoAnswer);
  settle();
  EXPECT_TRUE(isOpen(page));
  EXPECT_TRUE(storeHas(id));

  failDeletes();
  page->deleteButton()->click();
  settle();
  answer(c.kind, true);
  settle();
  EXPECT_TRUE(isOpen(page)) << "a failing deletion keeps the page";
  EXPECT_EQ(page->view(), EntryDetailPage::View::Entry);
  // The snack bar shows the app's own vault-not-written text, not SQLite's "disk I/O error" text
  // from the trigger.
  EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita()) << "our words, not the engine's";
  EXPECT_TRUE(storeHas(id));

  VaultDatabase::instance().database().exec("DROP TRIGGER no_delete");
  page->deleteButton()->click();
  settle();
  answer(c.kind, true);
  settle();
  EXPECT_FALSE(isOpen(page));
  EXPECT_FALSE(storeHas(id));
  // Reloads from the database, so the check covers the table as well as the memory.
  view().load(stores());
  EXPECT_FALSE(storeHas(id)) << "gone from the database too";
}

// Stands in for the edit page: on `save` it writes `change` through the
// kind's store, runs `after` and closes itself, as the edit page does.
class StandInEditPage : public QWidget {
public:
  // Keeps the map the page hands to the factory. save() runs the change on that map, then closes
  // through Navigator::closePage, which returns to the detail page under it.
  StandInEditPage(ColumnMap entryIn) : entry(std::move(entryIn)) {}
  void save(const std::function<void(const ColumnMap &)> &change) {
    change(entry);
    Navigator::closePage(this);
  }
  ColumnMap entry;
};

// The entry's map with its title field renamed and its count raised.
ColumnMap edited(EntryKind kind, ColumnMap map, const std::string &title) {
  // The column the page's title comes from, for each kind. The server, for example, is titled by
  // its host.
  static const std::map<EntryKind, const char *> titleColumn = {{EntryKind::Credential, "service_name"},
                                                                {EntryKind::Database, "db_name"},
                                                                {EntryKind::Note, "title"},
                                                                {EntryKind::Server, "host"},
                                                                {EntryKind::Token, "service_name"}};
  map[titleColumn.at(kind)] = title;
  // Raises the stored count by one. The test then expects the page's entry to show the full case's
  // count plus one.
  map["modification_count"] = map["modification_count"].get<int64_t>() + 1;
  return map;
}

// Writes the map through the kind's store, as the edit page does.
void storeUpdate(AppStores &s, EntryKind kind, const ColumnMap &map) {
  // Each case converts the map with the kind's fromMap and updates through the store, so both the
  // store's list and the vault change.
  switch (kind) {
  case EntryKind::Credential:
    return s.of<Credential>().update(Credential::fromMap(map));
  case EntryKind::Database:
    return s.of<DatabaseAccess>().update(DatabaseAccess::fromMap(map));
  case EntryKind::Note:
    return s.of<Note>().update(Note::fromMap(map));
  case EntryKind::Server:
    return s.of<ServerAccess>().update(ServerAccess::fromMap(map));
  case EntryKind::Token:
    return s.of<Token>().update(Token::fromMap(map));
  }
}

TEST_P(DetailPageTest, EditShowsTheNewValuesWithoutLeaving) {
  const KindCase &c = GetParam();
  const std::string id = add(c.full());
  EntryDetailPage *page = open(id);
  StandInEditPage *editor = nullptr;
  // Records the page the factory returns, so the test can drive its save.
  page->setEditPageFactory([&](EntryKind kind, const ColumnMap &entry) {
    EXPECT_EQ(kind, c.kind);
    editor = new StandInEditPage(entry);
    return editor;
  });
  page->editButton()->click();
  settle();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(nav().top(), editor);
  EXPECT_EQ(editor->entry["id"], id);
  // The map given to the edit page must equal the shown entry converted by the kind's toMap.
  EXPECT_EQ(editor->entry.dump(), view().toMap(*page->entry()).dump()) << "the entry as shown";

  editor->save([&](const ColumnMap &m) { storeUpdate(stores(), c.kind, edited(c.kind, m, "Renamed")); });
  settle();
  ASSERT_TRUE(isOpen(page));
  EXPECT_EQ(page->view(), EntryDetailPage::View::Entry);
  EXPECT_EQ(page->title(), "Renamed");
  EXPECT_EQ(page->entry()->modificationCount.value_or(0), c.full()["modification_count"].get<int64_t>() + 1);
  // The credential's title column has no row of its own, so only the other kinds must show
  // "Renamed" in a row.
  if (c.kind != EntryKind::Credential) { // its title is no row
    const QList<DetailFieldRow *> rows = page->rows();
    EXPECT_TRUE(
        std::any_of(rows.begin(), rows.end(), [](DetailFieldRow *r) { return r->value() == "Renamed"; }));
  }
  // The raised modification count must appear among the metadata card's texts.
  EXPECT_TRUE(labelTexts(page->metadataCard())
                  .contains(QString::number(page->entry()->modificationCount.value_or(0))));
  // The home lists see it.
  EXPECT_EQ(view().title(*view().find(stores(), id)), "Renamed");
}

// A kind that only reads the store's list after an edit cannot fail there.
class ReloadingDetailPageTest : public DetailPageTest {};

TEST_P(ReloadingDetailPageTest, AFailingReloadAfterAnEditShowsTheMessageAndTheLastValues) {
  const KindCase &c = GetParam();
  const std::string id = add(c.full());
  EntryDetailPage *page = open(id);
  const QStringList before = rowsOf(page);
  StandInEditPage *editor = nullptr;
  page->setEditPageFactory(
      [&](EntryKind, const ColumnMap &entry) { return editor = new StandInEditPage(entry); });
  page->editButton()->click();
  settle();
  ASSERT_NE(editor, nullptr);
  const std::string table = kindInfo(c.kind).table;
  // Renaming the kind's table makes the reload that follows the edit fail. The page must then keep
  // its last title and rows, and show the app's own message.
  editor->save([&](const ColumnMap &) {
    VaultDatabase::instance().database().exec("ALTER TABLE " + table + " RENAME TO gone");
  });
  settle();
  ASSERT_TRUE(isOpen(page));
  EXPECT_EQ(page->view(), EntryDetailPage::View::Entry);
  EXPECT_EQ(page->title(), c.title);
  EXPECT_EQ(rowsOf(page), before);
  EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita()) << "our words, not the engine's";
  // Renames the table back, so the vault has its usual tables again for the rest of the test's
  // teardown.
  VaultDatabase::instance().database().exec("ALTER TABLE gone RENAME TO " + table);
}

TEST_P(DetailPageTest, EscapeAndTheBackArrowClose) {
  EntryDetailPage *page = open(add(GetParam().full()));
  QTest::keyClick(page, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(isOpen(page));
  // The second page comes from the bare entry, so both close paths are exercised on freshly pushed
  // pages.
  EntryDetailPage *again = open(add(GetParam().bare()));
  ASSERT_NE(again->appBar()->backButton(), nullptr);
  again->appBar()->backButton()->click();
  settle();
  EXPECT_FALSE(isOpen(again));
}

TEST_P(DetailPageTest, EveryHomeCardOpensItsDetailPage) {
  const std::string id = add(GetParam().full());
  // Builds the home card for the new entry on the root widget. Its onTap must push a detail page
  // of the same kind and title.
  EntityCard card = entryCard(nav().top(), {GetParam().kind, id});
  ASSERT_TRUE(card.onTap);
  card.onTap();
  settle();
  auto *page = qobject_cast<EntryDetailPage *>(nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind(), GetParam().kind);
  EXPECT_EQ(page->title(), GetParam().title);
}

// Every case, named by caseName, with the Kinds prefix.
INSTANTIATE_TEST_SUITE_P(Kinds, DetailPageTest, ::testing::ValuesIn(cases()), caseName);
// Each filtered list is computed once, when the suite is instantiated, from the kinds' row tables.
INSTANTIATE_TEST_SUITE_P(Kinds, BoxedRowDetailPageTest, ::testing::ValuesIn(casesWhere(hasBoxedRow)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Kinds, CopyRowDetailPageTest, ::testing::ValuesIn(casesWhere(hasCopyRow)), caseName);
INSTANTIATE_TEST_SUITE_P(Kinds, ReloadingDetailPageTest, ::testing::ValuesIn(casesWhere(reloadsAfterEdit)),
                         caseName);

} // namespace
