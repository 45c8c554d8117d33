// What the vault holds but cannot read: a field that does not decrypt under
// the vault's key, and a row whose values do not fit their columns. Neither
// is ever shown, exported or written back as a value, and neither hides the
// entries around it.
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "entry_views/entry_form.h"
#include "entry_views/entry_kind_view.h"
#include "pages/add_edit_page.h"
#include "pages/entry_detail_page.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "pages/vault_work.h"
#include "support/app_fixture.h"
#include "support/entry_samples.h"
#include "support/fake_file_dialogs.h"
#include "widgets/app_dialog.h"
#include "widgets/custom_button.h"
#include "widgets/detail_label_value.h"
#include "widgets/icon_button.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class UnreadableEntriesTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    createFixedMasterKey(); // with the fixed foreign texts: the same outcome in every run
    S::load(AppLocale{"es", {}, std::nullopt});
    dialogs = &installFakeFileDialogs();
  }
  AppStores &stores() { return root->state()->stores(); }
  HomeViewPage *home() const { return window->findChild<HomeViewPage *>(); }
  static SQLite::Database &sql() { return VaultDatabase::instance().database(); }

  // The sample entry of the kind under `id`.
  static void insertSample(EntryKind kind, const std::string &id) {
    forEachEntryKind([&]<class R>() {
      if (EntryTraits<R>::kind == kind)
        VaultDatabase::instance().entries<R>().insert(Sample<R>::make(id).toMap());
    });
  }
  // A row exactly as the file holds it, every column quoted by SQLite.
  static std::string rawRow(EntryKind kind, const std::string &id) {
    std::string sql = "SELECT ";
    for (const ColumnInfo &c : kindInfo(kind).columns)
      sql += std::string(sql.size() > 7 ? " || '|' || " : "") + "quote(" + c.name + ")";
    SQLite::Statement q(UnreadableEntriesTest::sql(),
                        sql + " FROM " + kindInfo(kind).table + " WHERE id = ?");
    q.bind(1, id);
    return q.executeStep() ? q.getColumn(0).getString() : "<no row>";
  }
  static AppDialog *openDialog() {
    const QList<AppDialog *> open = AppDialog::openDialogs();
    return open.isEmpty() ? nullptr : open.back();
  }
  FakeFileDialogs *dialogs = nullptr;
};

// One field of each kind sealed under another key (the secret ones, a date
// the credential keeps encrypted, a type list, a note's text, an optional
// note): the detail page says it cannot be read and offers nothing to reveal
// or copy; the edit page shows it empty with that hint and, left so, keeps
// the stored text; the export names how many entries hold such fields and
// writes only when the user goes on.
TEST_F(UnreadableEntriesTest, AFieldThatDoesNotDecryptIsMarkedOnEveryPageAndAnnouncedByTheExport) {
  const struct {
    EntryKind kind;
    const char *column;
    bool inMetadata; // shown in the metadata card rather than in a row
  } cases[] = {
      {EntryKind::Credential, "password", false}, {EntryKind::Credential, "created_at", true},
      {EntryKind::Database, "db_type", false},    {EntryKind::Server, "notes", false},
      {EntryKind::Token, "token_value", false},   {EntryKind::Note, "content", false},
  };
  start([] { return new HomeViewPage; });
  settle();
  const std::string foreign = test_env::sealedElsewhere("sealed elsewhere");
  const std::string id = "01HUUUUUUUUUUUUUUUUUUUUUUU";
  const QString unreadable = OwnTexts::of().campoIlegible();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    const char *table = kindInfo(c.kind).table;
    for (EntryKind k : kAllKinds)
      sql().exec(std::string("DELETE FROM ") + kindInfo(k).table);
    insertSample(c.kind, id);
    sql().exec(std::string("UPDATE ") + table + " SET " + c.column + " = '" + foreign + "'");
    const std::string stored = rawRow(c.kind, id);
    const EntryKindView &view = entryKindView(c.kind);
    view.load(stores());

    // The detail page.
    auto *detail =
        qobject_cast<EntryDetailPage *>(PageRoutes::entryDetailPage(c.kind, QString::fromStdString(id)));
    ASSERT_TRUE(detail);
    nav().push(detail);
    settle();
    if (c.inMetadata) {
      QStringList texts;
      for (const QLabel *l : detail->findChildren<QLabel *>())
        texts << l->text();
      for (const SelectableText *t : detail->findChildren<SelectableText *>())
        texts << t->text();
      EXPECT_TRUE(texts.join(" | ").contains(unreadable)) << texts.join(" | ").toStdString();
    } else {
      DetailFieldRow *row = nullptr;
      for (DetailFieldRow *r : detail->rows())
        if (r->def().column && std::string(r->def().column) == c.column)
          row = r;
      ASSERT_TRUE(row);
      EXPECT_TRUE(row->isUnreadable());
      EXPECT_EQ(row->shownValue(), unreadable);
      EXPECT_EQ(row->valueLabel()->text(), unreadable);
      EXPECT_FALSE(row->copyButton());
      EXPECT_FALSE(row->revealButton());
    }

    // The edit page, opened from the detail page: confirmed as it opened.
    detail->edit();
    settle();
    auto *edit = qobject_cast<AddEditPage *>(nav().top());
    ASSERT_TRUE(edit && edit->form());
    if (std::string(c.column) != "created_at") {
      QWidget *editor = edit->form()->editorOf(c.column);
      ASSERT_TRUE(editor);
      QString shown, hint;
      if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        shown = line->text();
        hint = line->placeholderText();
      } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        shown = plain->toPlainText();
        hint = plain->placeholderText();
      } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        shown = combo->currentText();
        hint = combo->placeholderText();
      }
      EXPECT_EQ(shown, "");
      EXPECT_EQ(hint, unreadable);
    }
    edit->confirmButton()->click();
    settle();
    ASSERT_EQ(nav().top(), detail) << "the edit was saved";
    EXPECT_NE(rawRow(c.kind, id).find(foreign), std::string::npos) << "the stored text stays";
    EXPECT_NE(rawRow(c.kind, id), stored) << "the edit wrote the row's other fields";
    Navigator::closePage(detail);
    settle();

    // The export: asked first; cancelling writes nothing, going on writes.
    const QString file = dir_->filePath("export.json");
    dialogs->saveAnswer = file;
    for (const bool goOn : {false, true}) {
      QFile::remove(file);
      dialogs->saveAsked = 0;
      SnackBar::show(kNoMessage);
      home()->exportWithPassword("master");
      settle();
      AppDialog *ask = openDialog();
      ASSERT_TRUE(ask);
      EXPECT_EQ(dialogs->saveAsked, 0) << "asked before the save dialog";
      EXPECT_EQ(ask->textLabel()->text(), OwnTexts::of().exportarIlegibleTexto());
      ASSERT_EQ(ask->actions().size(), 2);
      EXPECT_EQ(ask->actions()[1]->text(), OwnTexts::of().exportarIgualmente());
      ask->actions()[goOn ? 1 : 0]->click();
      settle();
      EXPECT_EQ(dialogs->saveAsked, goOn ? 1 : 0);
      EXPECT_EQ(QFile::exists(file), goOn);
      EXPECT_EQ(message(), goOn ? HomeViewPage::exportDone() : kNoMessage);
    }
  }
}

// Rows whose values do not fit their columns, of several types and sizes:
// the home screen shows every other entry of the kind and says that some
// could not be read; the bad row stays in the file exactly as it was.
TEST_F(UnreadableEntriesTest, ABadRowHidesNoneOfItsNeighbours) {
  const struct {
    const char *name;
    EntryKind kind;
    const char *set; // the SET clause that spoils the row
  } cases[] = {
      {"a BLOB service name", EntryKind::Credential, "service_name = x'00ff10'"},
      {"a count beyond 64 bits", EntryKind::Credential, "modification_count = 1e30"},
      {"a count with a fraction", EntryKind::Server, "modification_count = 1.5"},
      {"a count that is text", EntryKind::Token, "modification_count = 'many'"},
      {"an empty BLOB where a cipher text goes", EntryKind::Note, "content = x''"},
      {"a BLOB of 1 MiB where a cipher text goes", EntryKind::Token, "token_value = zeroblob(1048576)"},
      {"a BLOB in an optional encrypted field", EntryKind::Database, "notes = x'41'"},
  };
  const std::string bad = "01HBADBADBADBADBADBADBADBAD", good1 = "01HGOOD1GOOD1GOOD1GOOD1GOO",
                    good2 = "01HGOOD2GOOD2GOOD2GOOD2GOO";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    root.reset();
    window.reset();
    const char *table = kindInfo(c.kind).table;
    for (EntryKind k : kAllKinds)
      sql().exec(std::string("DELETE FROM ") + kindInfo(k).table);
    for (const std::string &id : {good1, bad, good2})
      insertSample(c.kind, id);
    insertSample(c.kind == EntryKind::Note ? EntryKind::Token : EntryKind::Note,
                 "01HOTHERKINDOTHERKINDOTHER");
    sql().exec(std::string("UPDATE ") + table + " SET " + c.set + " WHERE id = '" + bad + "'");
    const std::string stored = rawRow(c.kind, bad);

    start([] { return new HomeViewPage; });
    settle();
    ASSERT_TRUE(home());
    const EntryKindView &view = entryKindView(c.kind);
    ASSERT_EQ(view.count(stores()), 2u);
    EXPECT_TRUE(view.find(stores(), good1));
    EXPECT_TRUE(view.find(stores(), good2));
    EXPECT_EQ(entryKindView(c.kind == EntryKind::Note ? EntryKind::Token : EntryKind::Note).count(stores()),
              1u);
    EXPECT_EQ(message(), OwnTexts::of().entradasNoLeidas());
    // A store's own load says the same.
    EXPECT_EQ(view.load(stores()), 1u);
    EXPECT_EQ(view.count(stores()), 2u);
    EXPECT_EQ(rawRow(c.kind, bad), stored) << "left as it was";
  }
}

} // namespace
