/*
 * Drives the add and edit page for every entry kind through the running app: pages are pushed over
 * the home page, filled through their form widgets, confirmed, and checked against the rows read
 * back from the vault database, the in-memory stores and the tag links. kindCases holds, per kind,
 * a complete entry in screen order, the messages an empty confirm shows and the optional columns;
 * most tests loop over it, and some pick a kind from it by index. Temporary SQLite triggers,
 * created by the tests, make chosen writes fail or log every link change. Every page is opened
 * through open(), which settles the event loop before the test looks at it.
 */
#include "app/main_app.h"
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/session/app_lock_service.h"
#include "entry_views/entry_form.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/tag_favorite_selector.h"
#include "entry_views/tag_input_field.h"
#include "pages/add_edit_page.h"
#include "pages/home_view_page.h"
#include "pages/page_routes.h"
#include "support/app_fixture.h"
#include "support/manual_time.h"
#include "support/scramble_witness.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/app_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/circular_progress.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <cctype>
#include <map>

namespace {

using K = EntryKind;
using Values = std::vector<std::pair<std::string, QString>>;

// Expected Spanish validation texts; which column shows which is set per kind in kindCases.
const QString kRequired = "Campo requerido";
const QString kMustFill = "Debe rellenar el campo";

// What each kind's form is given and must show, table-driven.
struct KindCase {
  K kind;
  const char *name;
  Values valid;                               // a complete entry, in screen order
  std::map<std::string, QString> emptyErrors; // confirming an empty form
  std::vector<std::string> optional;          // stored as "---" when left empty
};

// Built once. The order credential, database, note, server, token is relied on by index elsewhere:
// [0] for a credential, [1] a database, [3] a server and [4] a token. An empty string in
// emptyErrors means that column shows no error.
const std::vector<KindCase> &kindCases() {
  static const std::vector<KindCase> cases = {
      {K::Credential,
       "credential",
       {{"service_name", "GitHub"}, {"username", "ana"}, {"email", "ana@example.com"}, {"password", "pw-1"}},
       {{"service_name", kRequired}, {"username", ""}, {"email", ""}, {"password", kRequired}},
       {"username", "email"}},
      {K::Database,
       "database",
       {{"db_type", "PostgreSQL"},
        {"db_name", "orders"},
        {"host", "db.local"},
        {"port", "5432"},
        {"username", "pg"},
        {"password", "pg-pw"},
        {"notes", "replica"}},
       {{"db_type", kRequired},
        {"db_name", kRequired},
        {"host", kRequired},
        {"port", kRequired},
        {"username", kRequired},
        {"password", kMustFill},
        {"notes", ""}},
       {"notes"}},
      {K::Note,
       "note",
       {{"title", "Wifi"}, {"content", "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7"}},
       {{"title", kRequired}, {"content", kRequired}},
       {}},
      {K::Server,
       "server",
       {{"provider", "Hetzner"},
        {"host", "10.0.0.7"},
        {"port", "22"},
        {"username", "root"},
        {"password_or_key", "ssh-ed25519 AAAA"},
        {"notes", "bastion"}},
       {{"provider", kRequired},
        {"host", kRequired},
        {"port", kRequired},
        {"username", kRequired},
        {"password_or_key", kMustFill},
        {"notes", ""}},
       {"notes"}},
      {K::Token,
       "token",
       {{"service_name", "OpenAI"},
        {"key_type", "Bearer"},
        {"expiration_date", "2025-03-14"},
        {"token_value", "sk-1"},
        {"notes", "ci"}},
       {{"service_name", kRequired},
        {"key_type", kRequired},
        {"expiration_date", kRequired},
        {"token_value", kMustFill},
        {"notes", ""}},
       {"notes"}},
  };
  return cases;
}

// The stored rows of a kind, read back from the database file.
std::vector<ColumnMap> storedRows(K kind) {
  std::vector<ColumnMap> out;
  // Record types are visited one by one; only the kind asked for reads its rows, each turned back
  // into a column map in the order getAll returns.
  forEachEntryKind([&]<class R>() {
    if (EntryTraits<R>::kind != kind)
      return;
    for (const R &r : VaultDatabase::instance().entries<R>().getAll())
      out.push_back(r.toMap());
  });
  return out;
}

// Sets a column the way a user would: a type list through chooseType, checked to show the value,
// so the value must be a list item; the expiry through the date picker with an ISO date; other
// fields through their controller or plain editor. The expiry branch comes before the controller
// one because the date field also has a controller and must never be typed into directly.
void setField(EntryForm *form, const std::string &column, const QString &value) {
  QWidget *editor = form->editorOf(column);
  if (auto *combo = qobject_cast<QComboBox *>(editor)) {
    form->chooseType(value);
    ASSERT_EQ(combo->currentText(), value);
  } else if (column == "expiration_date") {
    form->pickExpiration(QDate::fromString(value, Qt::ISODate));
  } else if (TextController *text = form->controller(column)) {
    text->setText(value);
  } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
    line->setText(value);
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
    plain->setPlainText(value);
  } else {
    FAIL() << "no field " << column;
  }
}

// Reads a column's text from its controller, line edit or plain text editor; any other editor,
// such as a type list, reads as an empty string.
QString fieldText(EntryForm *form, const std::string &column) {
  if (TextController *text = form->controller(column))
    return text->text();
  QWidget *editor = form->editorOf(column);
  if (auto *line = qobject_cast<QLineEdit *>(editor))
    return line->text();
  if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
    return plain->toPlainText();
  return {};
}

class AddEditPageTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    createFixedMasterKey(); // with the fixed foreign text below: the same outcome in every run
    S::load(AppLocale{"es", {}, std::nullopt});
    // Every test starts from the home page, which the add and edit pages are pushed over.
    start([] { return new HomeViewPage; });
    settle();
  }
  AppStores &stores() { return root->state()->stores(); }
  HomeViewPage *home() const { return window->findChild<HomeViewPage *>(); }
  // Pushes the add page, or the edit page when an entry map is given, settles, and returns the top
  // page, or nullptr if that is not an add or edit page.
  AddEditPage *open(K kind, std::optional<ColumnMap> entry = std::nullopt) {
    PageRoutes::openFast(home(), PageRoutes::addEditPage(kind, entry));
    settle();
    return qobject_cast<AddEditPage *>(nav().top());
  }
  // The snack bar's text while it shows, else an empty string.
  QString message() const { return SnackBar::instance()->isShowing() ? SnackBar::instance()->text() : ""; }
  // Leaves the page, answering "discard" when it asks about unsaved changes.
  // A page that leaves without asking is gone once the wait is over.
  void leaveDiscarding(AddEditPage *page) {
    // The page may be gone after leave, so it is held in a guarded pointer.
    QPointer<AddEditPage> open(page);
    page->leave();
    settle();
    if (AppDialog *ask = open ? open->discardDialog() : nullptr) {
      // The dialog's last action is the discard answer.
      ask->actions().last()->click();
      settle();
    }
  }
  // A Tag of the name with the ID tagId gives for it.
  Tag tag(const std::string &name) { return Tag{tagId(name), name}; }
  QStringList linkedNames(K kind, const std::string &id) {
    QStringList out;
    // Links are read through the app's tag store for the kind's entity type, in the order it
    // returns them.
    for (const Tag &t : stores().tags.getTagsForEntity(id, kindInfo(kind).entityType))
      out << QString::fromStdString(t.name);
    return out;
  }
  void fill(AddEditPage *page, const KindCase &c) {
    for (const auto &[column, value] : c.valid)
      setField(page->form(), column, value);
  }
  // Adds a complete entry of the kind through its page; returns its row.
  ColumnMap addThroughPage(const KindCase &c, std::vector<Tag> tags = {}, bool favourite = false) {
    AddEditPage *page = open(c.kind);
    fill(page, c);
    // Each tag is typed into the tag field and submitted.
    for (const Tag &t : tags) {
      page->selector()->tagInput()->controller()->setText(QString::fromStdString(t.name));
      page->selector()->tagInput()->submit();
    }
    // The box starts unchecked when adding, so one click makes the entry a favourite.
    if (favourite)
      page->selector()->favoriteBox()->click();
    page->confirmButton()->click();
    settle();
    const auto rows = storedRows(c.kind);
    // The last stored row of the kind, or a null map when nothing was stored, which fails the
    // callers' is_object checks.
    return rows.empty() ? ColumnMap() : rows.back();
  }
  // Logs every link write of the database, in order.
  void logLinks() {
    // Temporary triggers copy each insert and delete on entity_tags into link_log with the tag ID;
    // the table and triggers must be dropped before logLinks is called again.
    auto &db = VaultDatabase::instance().database();
    db.exec("CREATE TEMP TABLE link_log (op TEXT, tag TEXT)");
    db.exec("CREATE TEMP TRIGGER log_add AFTER INSERT ON entity_tags BEGIN INSERT INTO link_log VALUES "
            "('add', NEW.tag_id); END");
    db.exec("CREATE TEMP TRIGGER log_remove AFTER DELETE ON entity_tags BEGIN INSERT INTO link_log VALUES "
            "('remove', OLD.tag_id); END");
  }
  QStringList linkLog() {
    // ID to name, so the log reads as tag names; an ID with no tag reads as an empty name.
    std::map<std::string, std::string> names;
    for (const ColumnMap &t : VaultDatabase::instance().tags().getAllTags())
      names[t["id"]] = t["name"];
    QStringList out;
    // Ordered by rowid, which is the order of the writes.
    SQLite::Statement q(VaultDatabase::instance().database(), "SELECT op, tag FROM link_log ORDER BY rowid");
    while (q.executeStep())
      out << QString::fromStdString(q.getColumn(0).getString() + " " + names[q.getColumn(1).getString()]);
    return out;
  }
};

// For each kind, an empty confirm must show each column's message, fill the optional columns with
// "---", store nothing, keep the page open and move focus to the first failing field.
TEST_F(AddEditPageTest, AnEmptyConfirmShowsEachFieldsMessageStoresNothingAndFocusesTheFirst) {
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    AddEditPage *page = open(c.kind);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isEditing());
    // The page opens with focus in its first field.
    EXPECT_EQ(window->focusWidget(), page->form()->firstField());
    EXPECT_TRUE(qobject_cast<QLineEdit *>(window->focusWidget())) << "a text field, never the type list";
    page->confirmButton()->click();
    settle();
    for (const auto &[column, error] : c.emptyErrors)
      EXPECT_EQ(page->form()->errorOf(column), error) << column;
    for (const std::string &column : c.optional)
      EXPECT_EQ(fieldText(page->form(), column), "---") << column;
    EXPECT_TRUE(storedRows(c.kind).empty());
    EXPECT_EQ(nav().top(), page);
    QWidget *failing = page->form()->firstFailing();
    ASSERT_TRUE(failing);
    // A field with a focus proxy takes focus through it.
    EXPECT_EQ(window->focusWidget(), failing->focusProxy() ? failing->focusProxy() : failing);
    // The failed confirm's "---" filling is no unsaved change, so leave closes the page at once.
    page->leave();
    settle();
    EXPECT_EQ(nav().depth(), 1);
  }
}

TEST_F(AddEditPageTest, AddingStoresTheEntryItsTagsAndFlagAndClosesThePage) {
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    // Two tags and the favourite flag go in with each kind's complete entry.
    ColumnMap row = addThroughPage(c, {tag("infra"), tag("trabajo")}, true);
    EXPECT_EQ(nav().depth(), 1); // closed, the home screen below it stays
    ASSERT_TRUE(row.is_object());
    for (const auto &[column, value] : c.valid) {
      // The picked expiry is stored as an ISO date with a zero time and milliseconds.
      if (column == "expiration_date")
        EXPECT_EQ(row[column], "2025-03-14T00:00:00.000");
      else
        EXPECT_EQ(QString::fromStdString(row[column].get<std::string>()), value) << column;
    }
    const std::string id = row["id"];
    // A 26-character ID, favourite 1, count 0, and a creation time of at least 23 characters with
    // T at index 10, right after the date.
    EXPECT_EQ(id.size(), 26u);
    EXPECT_EQ(row["is_favorite"], 1);
    EXPECT_EQ(row["modification_count"], 0);
    const std::string created = row["created_at"];
    EXPECT_GE(created.size(), 23u);
    EXPECT_EQ(created[10], 'T');
    // Links come back in the order the tags were chosen.
    EXPECT_EQ(linkedNames(c.kind, id), QStringList({"infra", "trabajo"}));
    // The home screen's list has it too.
    EXPECT_NE(entryKindView(c.kind).find(stores(), id), nullptr);
  }
}

// Each kind with optional columns is added with those columns left out; the note kind has none and
// is skipped.
TEST_F(AddEditPageTest, EmptyOptionalFieldsAreStoredAsDashes) {
  for (const KindCase &c : kindCases()) {
    if (c.optional.empty())
      continue;
    SCOPED_TRACE(c.name);
    KindCase partial = c;
    // Drops the optional columns from the complete entry, so the page never touches them.
    std::erase_if(partial.valid, [&](const auto &v) {
      return std::find(c.optional.begin(), c.optional.end(), v.first) != c.optional.end();
    });
    ColumnMap row = addThroughPage(partial);
    for (const std::string &column : c.optional)
      EXPECT_EQ(row[column], "---") << column;
    // The favourite box was not clicked here.
    EXPECT_EQ(row["is_favorite"], 0);
  }
}

TEST_F(AddEditPageTest, EditingKeepsIdAndCreationRaisesTheCountAndTakesTheBoxsFlag) {
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    // Added as a favourite, then the stored row is rewritten: a database entry gets a count of 4,
    // a credential no count at all, the others 0.
    ColumnMap before = addThroughPage(c, {}, true);
    before["modification_count"] = c.kind == K::Database ? 4 : 0;
    if (c.kind == K::Credential)
      before["modification_count"] = nullptr; // a credential may have none: counts as 0
    forEachEntryKind([&]<class R>() {
      if (EntryTraits<R>::kind == c.kind)
        VaultDatabase::instance().entries<R>().update(R::fromMap(before));
    });
    AddEditPage *page = open(c.kind, before);
    ASSERT_TRUE(page->isEditing());
    settle();
    ASSERT_NE(page->form(), nullptr);
    EXPECT_TRUE(page->selector()->favoriteBox()->isChecked());
    EXPECT_EQ(page->confirmButton()->text(), "Actualizar");
    // The first column, except for the database, whose first is a type list where "changed" is no
    // item, so db_name is used instead.
    const std::string changed = c.valid.front().first == "db_type" ? "db_name" : c.valid.front().first;
    setField(page->form(), changed, "changed");
    // Unchecks the favourite box, which starts checked from the stored flag.
    page->selector()->favoriteBox()->click();
    page->confirmButton()->click();
    settle();
    EXPECT_EQ(nav().depth(), 1);
    ColumnMap after = storedRows(c.kind).back();
    // ID and creation time stay, the modification time changes, the count rises by one, 4 to 5 or
    // 0 or none to 1, and the flag follows the box.
    EXPECT_EQ(after["id"], before["id"]);
    EXPECT_EQ(after["created_at"], before["created_at"]);
    EXPECT_NE(after["modified_at"], before["modified_at"]);
    EXPECT_EQ(after["modification_count"], c.kind == K::Database ? 5 : 1);
    EXPECT_EQ(after["is_favorite"], 0);
    EXPECT_EQ(after[changed], "changed");
    EXPECT_EQ(storedRows(c.kind).size(), 1u);
  }
}

// A field that did not decrypt shows as "": an edit of another field keeps
// its stored text (neither "---" nor "" is written over it), and a value
// typed into it is stored as any other.
TEST_F(AddEditPageTest, AnEditKeepsTheStoredTextOfFieldsThatDidNotDecrypt) {
  const struct {
    K kind;
    std::vector<std::string> unreadable;
    std::string changed; // the field the user changes
    std::string retyped; // then the unreadable field the user types into ("": none)
  } cases[] = {
      {K::Credential, {"username", "created_at"}, "service_name", "username"},
      {K::Database, {"notes"}, "db_name", "notes"},
      {K::Note, {"tags"}, "title", ""},
      {K::Server, {"notes"}, "host", "notes"},
      {K::Token, {"notes"}, "service_name", "notes"},
  };
  // Text sealed outside this vault, written raw into the columns that must fail to decrypt.
  const std::string foreign = test_env::sealedElsewhere("sealed elsewhere");
  // Reads a column's raw stored text by ID, bypassing decryption; "<no row>" when the ID is
  // absent.
  auto raw = [](const char *table, const std::string &column, const std::string &id) {
    SQLite::Statement q(VaultDatabase::instance().database(),
                        "SELECT " + column + " FROM " + table + " WHERE id = ?");
    q.bind(1, id);
    return q.executeStep() ? q.getColumn(0).getString() : std::string("<no row>");
  };
  for (const auto &c : cases) {
    // The kind's full table entry; every case's kind is in kindCases.
    const KindCase &kc = *std::find_if(kindCases().begin(), kindCases().end(),
                                       [&](const KindCase &k) { return k.kind == c.kind; });
    SCOPED_TRACE(kc.name);
    const std::string id = addThroughPage(kc)["id"];
    const char *table = kindInfo(c.kind).table;
    // Overwrites each unreadable column directly in the table.
    for (const std::string &column : c.unreadable)
      VaultDatabase::instance().database().exec(std::string("UPDATE ") + table + " SET " + column + " = '" +
                                                foreign + "' WHERE id = '" + id + "'");

    // Opened with the record's map, as the detail page opens it.
    AddEditPage *page = open(c.kind, storedRows(c.kind).back());
    ASSERT_NE(page->form(), nullptr);
    // Only a readable field is changed before confirming.
    setField(page->form(), c.changed, "changed");
    page->confirmButton()->click();
    settle();
    ASSERT_EQ(nav().depth(), 1);
    // The raw text of each unreadable column is still the foreign one after the save.
    for (const std::string &column : c.unreadable)
      EXPECT_EQ(raw(table, column, id), foreign) << column;
    ColumnMap after = storedRows(c.kind).back();
    EXPECT_EQ(after[c.changed], "changed");
    // The row read back lists one undecryptable entry per overwritten column.
    EXPECT_EQ(after[kUndecryptableKey].size(), c.unreadable.size());

    if (c.retyped.empty())
      continue;
    // Opened again with the map read back, which still carries the undecryptable list.
    page = open(c.kind, after);
    ASSERT_NE(page->form(), nullptr);
    setField(page->form(), c.retyped, "typed");
    page->confirmButton()->click();
    settle();
    after = storedRows(c.kind).back();
    EXPECT_EQ(after[c.retyped], "typed");
    // Typing into one unreadable column stores it normally and leaves any other unreadable one as
    // it was.
    for (const std::string &column : c.unreadable) {
      if (column != c.retyped) {
        EXPECT_EQ(raw(table, column, id), foreign) << column;
      }
    }
  }
}

// Links a server to the tags of linked directly in the database, opens it for editing, removes
// every chip, chooses the tags of chosen by typing, then logs the link writes the confirm makes.
// For a, b, c linked and d, b, e chosen: b counts as kept, a and c are removed in link order, then
// d and e are added in selection order.
TEST_F(AddEditPageTest, TheLinkDiffRemovesInLinkOrderThenAddsInSelectionOrder) {
  struct Case {
    const char *name;
    std::vector<std::string> linked, chosen;
    QStringList log;
  };
  const Case cases[] = {
      {"untouched", {"a", "b"}, {"a", "b"}, {}},
      {"all chips removed", {"a", "b", "c"}, {}, {"remove a", "remove b", "remove c"}},
      {"kept, removed, added", {"a", "b", "c"}, {"d", "b", "e"}, {"remove a", "remove c", "add d", "add e"}},
      {"only additions", {}, {"c", "a"}, {"add c", "add a"}},
  };
  const KindCase &c = kindCases()[3]; // server
  for (const Case &lc : cases) {
    SCOPED_TRACE(lc.name);
    ColumnMap row = addThroughPage(c);
    const std::string id = row["id"];
    for (const std::string &t : lc.linked)
      VaultDatabase::instance().tags().addTagToEntity(id, tagId(t), "server");
    AddEditPage *page = open(c.kind, row);
    settle();
    ASSERT_NE(page->selector(), nullptr);
    TagInputField *input = page->selector()->tagInput();
    std::vector<std::string> have;
    for (const Tag &t : input->selectedTags())
      have.push_back(t.name);
    EXPECT_EQ(have, lc.linked); // the page starts from the entry's links
    // Every chip is removed first, so a re-chosen tag is typed back in.
    for (const std::string &t : lc.linked)
      input->removeTag(tagId(t));
    for (const std::string &t : lc.chosen) {
      input->controller()->setText(QString::fromStdString(t));
      input->submit();
    }
    // Logging starts only now, after the direct link writes above.
    logLinks();
    page->confirmButton()->click();
    settle();
    // Re-chosen tags count as kept: matched by id.
    QStringList expected = lc.log;
    if (std::string(lc.name) == "untouched")
      expected = {};
    EXPECT_EQ(linkLog(), expected);
    QStringList names;
    for (const std::string &t : lc.chosen)
      names << QString::fromStdString(t);
    // The final links, sorted, equal the chosen names whatever order they were written in.
    QStringList linkedNow = linkedNames(c.kind, id);
    linkedNow.sort();
    names.sort();
    EXPECT_EQ(linkedNow, names);
    // Dropped so the next case's logLinks can create them again.
    VaultDatabase::instance().database().exec("DROP TABLE temp.link_log");
    VaultDatabase::instance().database().exec("DROP TRIGGER temp.log_add");
    VaultDatabase::instance().database().exec("DROP TRIGGER temp.log_remove");
  }
}

// The first click may already save and close the page; if it is still there, a second click, a
// direct confirm call and a leave must add nothing.
TEST_F(AddEditPageTest, ADoublePressStoresOnceAndClosesOnlyThisPage) {
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    AddEditPage *page = open(c.kind);
    fill(page, c);
    QPointer<AddEditPage> alive(page);
    page->confirmButton()->click();
    if (alive) {
      page->confirmButton()->click();
      page->onConfirmPressed();
      page->leave();
    }
    settle();
    // Runs pending deletions so the closed page is destroyed before alive is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(storedRows(c.kind).size(), 1u);
    // Only the add page is closed; the home page stays at depth 1.
    EXPECT_EQ(nav().depth(), 1);
    EXPECT_NE(home(), nullptr);
    EXPECT_FALSE(alive);
  }
}

TEST_F(AddEditPageTest, AFailingStoreWritesNothingSaysWhyAndKeepsWhatWasTyped) {
  auto &db = VaultDatabase::instance().database();
  // Every link insert now aborts, so saving an entry that has a tag fails at its link.
  db.exec("CREATE TEMP TRIGGER refuse_links BEFORE INSERT ON entity_tags BEGIN "
          "SELECT RAISE(ABORT, 'disco lleno'); END");
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    // Adding: the entry goes in, its link fails: neither stays.
    AddEditPage *page = open(c.kind);
    fill(page, c);
    page->selector()->tagInput()->controller()->setText("infra");
    tagId("infra");
    page->selector()->tagInput()->submit();
    page->confirmButton()->click();
    settle();
    // The entry insert is undone with the failed link: no row, and the kind's in-memory list is
    // empty too.
    EXPECT_TRUE(storedRows(c.kind).empty());
    EXPECT_EQ(entryKindView(c.kind).count(stores()), 0u);   // the list is untouched too
    EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita()); // our words, not the engine's
    ASSERT_EQ(nav().top(), page);
    // The page is ready to confirm again.
    EXPECT_TRUE(page->confirmButton()->isEnabled());
    EXPECT_FALSE(page->isSaving());
    for (const auto &[column, value] : c.valid)
      if (column != "db_type" && column != "key_type" && column != "expiration_date") {
        EXPECT_EQ(fieldText(page->form(), column), value) << column;
      }
    // Typed fields are unsaved changes, so the page asks and the discard answer is given.
    leaveDiscarding(page);
    settle();
  }
  // Editing: the update and a removal go in, the addition fails: the row
  // and its links stay as they were.
  db.exec("DROP TRIGGER temp.refuse_links");
  const KindCase &c = kindCases()[0];
  ColumnMap before = addThroughPage(c, {tag("old")});
  // Link inserts are refused again before the edit.
  db.exec("CREATE TEMP TRIGGER refuse_links BEFORE INSERT ON entity_tags BEGIN "
          "SELECT RAISE(ABORT, 'disco lleno'); END");
  AddEditPage *page = open(c.kind, before);
  settle();
  setField(page->form(), "service_name", "Changed");
  // The edit changes the service name, removes the old link and adds a new one; only the addition
  // is refused.
  page->selector()->tagInput()->removeTag(tagId("old"));
  page->selector()->tagInput()->controller()->setText("new");
  page->selector()->tagInput()->submit();
  page->confirmButton()->click();
  settle();
  const ColumnMap after = storedRows(c.kind).back();
  // The stored row is exactly as before, the old link remains, and the in-memory credential keeps
  // the service name it was added with.
  EXPECT_EQ(after.dump(), before.dump());
  EXPECT_EQ(linkedNames(c.kind, before["id"]), QStringList({"old"}));
  EXPECT_EQ(stores().of<Credential>().entries().back().serviceName, "GitHub");
  EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita()); // our words, not the engine's
  EXPECT_EQ(nav().top(), page);
  // The page stays open with the typed change still in the field.
  EXPECT_EQ(fieldText(page->form(), "service_name"), "Changed");
}

// Add titles and buttons per kind: every kind's button reads "Confirmar" except the note's
// "Guardar". Edit titles are checked on a page built directly, outside the navigator, with a map
// holding only an ID.
TEST_F(AddEditPageTest, TitlesAndButtonsFollowTheModeAndTheKind) {
  struct Case {
    K kind;
    QString add, edit, button;
  };
  for (const Case &c : {Case{K::Credential, "Nueva Credencial", "Editar Credencial", "Confirmar"},
                        Case{K::Database, "Nueva Base de Datos", "Editar Base de Datos", "Confirmar"},
                        Case{K::Server, "Nuevo Servidor", "Editar Servidor", "Confirmar"},
                        Case{K::Token, "Nuevo Token/API Key", "Editar Token/API Key", "Confirmar"},
                        Case{K::Note, "Nueva Nota", "Editar Nota", "Guardar"}}) {
    AddEditPage *adding = open(c.kind);
    EXPECT_EQ(adding->appBar()->title(), c.add);
    EXPECT_EQ(adding->confirmButton()->text(), c.button);
    adding->leave();
    settle();
    // Its links are still loading right after construction, so it shows only the spinner.
    AddEditPage editing(c.kind, ColumnMap{{"id", "X"}});
    EXPECT_EQ(editing.appBar()->title(), c.edit);
    // While the links load: the spinner only, no form, no button.
    EXPECT_TRUE(editing.isLoading());
    EXPECT_EQ(editing.form(), nullptr);
    EXPECT_EQ(editing.confirmButton(), nullptr);
  }
}

TEST_F(AddEditPageTest, TagsThatCannotBeReadShowTheMessageInsteadOfTheSpinner) {
  // Dropping the link table makes the edit page's tag read fail.
  ColumnMap row = addThroughPage(kindCases()[0]);
  VaultDatabase::instance().database().exec("DROP TABLE entity_tags");
  AddEditPage *page = open(K::Credential, row);
  settle();
  EXPECT_EQ(page->form(), nullptr);
  // The load error replaces the spinner and no form is built; the back button still closes the
  // page.
  EXPECT_TRUE(page->loadError()->isVisible());
  EXPECT_FALSE(page->spinner()->isVisible());
  EXPECT_EQ(page->loadError()->text(), OwnTexts::of().bovedaNoEscrita()) << "our words, not the engine's";
  ASSERT_NE(page->appBar()->backButton(), nullptr);
  page->appBar()->backButton()->click();
  settle();
  EXPECT_EQ(nav().depth(), 1);
}

TEST_F(AddEditPageTest, EscapeLeavesWithoutStoringAndEnterInTheLastLineConfirms) {
  // Escape on an untouched page leaves at once. On a filled page Enter in the submit field
  // confirms and stores the entry; in a note's content Enter adds a new line instead.
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    AddEditPage *page = open(c.kind);
    QTest::keyClick(page->form()->firstField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(nav().depth(), 1) << "nothing typed: it leaves at once";

    page = open(c.kind);
    fill(page, c);
    if (c.kind == K::Note) {
      // Enter in the content is a new line.
      auto *content = qobject_cast<QPlainTextEdit *>(page->form()->editorOf("content"));
      // Lines are counted before and after the Return key.
      const auto lines = content->toPlainText().count('\n');
      QTest::keyClick(content, Qt::Key_Return);
      EXPECT_EQ(content->toPlainText().count('\n'), lines + 1);
      EXPECT_EQ(nav().top(), page);
    }
    QTest::keyClick(page->form()->submitField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(nav().depth(), 1);
    EXPECT_EQ(storedRows(c.kind).size(), 1u);
  }
}

TEST_F(AddEditPageTest, TheAddMenuOpensEveryKindsPage) {
  // The rows as the home screen offers them, written out here rather than
  // read from the kinds' table, so that a change of order there shows.
  struct Row {
    const char *value;
    AppIcons::Icon icon;
    QString label;
    EntryKind kind;
  };
  const S &s = S::of();
  // Order credential, note, server, database, token, each with its icon and label.
  const Row expected[] = {{"credential", AppIcons::Icon::Lock, s.inicioSesion(), K::Credential},
                          {"note", AppIcons::Icon::StickyNote, s.nota(), K::Note},
                          {"server", AppIcons::Icon::Server, s.servidor(), K::Server},
                          {"database", AppIcons::Icon::Database, s.baseDatos(), K::Database},
                          {"token", AppIcons::Icon::Key, s.token(), K::Token}};
  // Icons compare as 24-pixel images, the expected one drawn in the theme's accent colour.
  auto image = [](const QIcon &icon) { return icon.pixmap(24).toImage(); };
  QMenu *menu = home()->openAddMenu();
  const QList<QAction *> rows = menu->actions();
  ASSERT_EQ(size_t(rows.size()), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    QAction *row = rows[qsizetype(i)];
    SCOPED_TRACE(expected[i].value);
    EXPECT_EQ(row->data().toString(), expected[i].value);
    EXPECT_EQ(row->text(), expected[i].label);
    EXPECT_EQ(image(row->icon()), image(AppIcons::icon(expected[i].icon, AppTheme::current().accentMark)));
    // Triggering the row opens an add page whose kind's entity type equals the row's data.
    row->trigger();
    settle();
    auto *page = qobject_cast<AddEditPage *>(nav().top());
    ASSERT_NE(page, nullptr) << row->data().toString().toStdString();
    EXPECT_EQ(page->kind(), expected[i].kind);
    EXPECT_EQ(kindInfo(page->kind()).entityType, row->data().toString().toStdString());
    // Nothing typed, so the page leaves at once.
    leaveDiscarding(page);
    settle();
  }
  menu->close();
}

// The generator starts at length 16 with numbers and special characters on and an empty password;
// option boxes alone start no scramble, a slider change does. A confirm pressed while a scramble
// runs must store the text the field ends on.
TEST_F(AddEditPageTest, TheGeneratorFollowsTheSliderAndAConfirmMidScrambleSavesThePassword) {
  AddEditPage *page = open(K::Credential);
  EntryForm *form = page->form();
  EXPECT_EQ(form->lengthSlider()->value(), 16);
  EXPECT_EQ(form->lengthLabel()->text(), "16");
  EXPECT_TRUE(form->numbersBox()->isChecked());
  EXPECT_TRUE(form->specialBox()->isChecked());
  EXPECT_EQ(form->controller("password")->text(), "");
  form->numbersBox()->click(); // an option alone does not regenerate
  form->specialBox()->click();
  // Two option clicks and still no scramble.
  EXPECT_EQ(form->runningScrambles(), 0);
  form->lengthSlider()->setValue(20);
  EXPECT_EQ(form->lengthLabel()->text(), "20");
  // The slider change starts a scramble; the password is read only after it ends.
  ASSERT_TRUE(waitUntil([&] { return form->runningScrambles() == 0; }, "the scramble's end"));
  const QString generated = form->controller("password")->text();
  EXPECT_EQ(generated.size(), 20);
  for (QChar ch : generated)
    EXPECT_TRUE(ch.isLetter()) << generated.toStdString(); // both boxes off: letters only

  // Confirm while the scramble runs: the stored password is the final one.
  form->numbersBox()->click();
  // The service name is required, so it is filled for the confirm to pass.
  setField(form, "service_name", "GitHub");
  form->regenerateButton()->click();
  // Waits for the first shown frame of the new scramble.
  ASSERT_TRUE(waitUntil([&] { return form->controller("password")->text() != generated; }, "a first frame"));
  EXPECT_EQ(form->runningScrambles(), 1);
  QString lastShown;
  // Records each text the password field shows from here on; the last one is what the field ends
  // on.
  QObject::connect(form->controller("password"), &TextController::textChanged,
                   [&](const QString &t) { lastShown = t; });
  page->confirmButton()->click();
  settle();
  ASSERT_EQ(storedRows(K::Credential).size(), 1u);
  const std::string stored = storedRows(K::Credential)[0]["password"];
  EXPECT_EQ(QString::fromStdString(stored), lastShown);
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), ::isdigit)) << stored; // the final, with digits
  // The page is gone: the scramble's later ticks write nothing any more.
  ASSERT_TRUE(waitForAWholeScramble());
}

// The slider starts at the stored key's length clamped to 8 through 60: 0 and 5 give 8, 20 stays,
// 75 and 300 give 60. The stored key itself is kept whole.
TEST_F(AddEditPageTest, EditingPutsTheSliderAtTheStoredLengthWithinItsRange) {
  struct Case {
    int stored;
    int slider;
  };
  for (const Case &c : {Case{0, 8}, Case{5, 8}, Case{20, 20}, Case{75, 60}, Case{300, 60}}) {
    // The row is only a map handed to the page and is never inserted; its ID carries the length so
    // each case differs.
    ColumnMap row = ServerAccess(std::string("S") + std::to_string(c.stored), "h", "u",
                                 std::string(size_t(c.stored), 'k'), "22", "p", std::nullopt, std::nullopt,
                                 false, "2024-01-01", "2024-01-01", 0)
                        .toMap();
    AddEditPage *page = open(K::Server, row);
    settle();
    EXPECT_EQ(page->form()->lengthSlider()->value(), c.slider) << c.stored;
    EXPECT_EQ(page->form()->controller("password_or_key")->text().size(), c.stored); // kept until regenerated
    leaveDiscarding(page);
    settle();
  }
}

// Database and token type lists: adding shows no item and hides the free field; "Otro" shows it,
// and a confirm then flags both the list and the empty free field. A stored value that is no list
// item shows as "Otro" with the free field visible, while "Otro" itself shows without it; either
// is saved unchanged.
TEST_F(AddEditPageTest, TypeListsWithTheirFreeField) {
  struct Case {
    K kind;
    const char *column;
    const char *stored; // "" when adding
    QString shownItem;
    bool freeShown;
    QString missing;
  };
  for (const Case &c : {Case{K::Database, "db_type", "", "", false, "Especifique el tipo de base de datos"},
                        Case{K::Database, "db_type", "Redis", "Otro", true, ""},
                        Case{K::Database, "db_type", "Otro", "Otro", false, ""},
                        Case{K::Token, "key_type", "", "", false, "Especifique el tipo de token"},
                        Case{K::Token, "key_type", "Custom", "Otro", true, ""}}) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.stored);
    std::optional<ColumnMap> entry;
    if (*c.stored) {
      // Edit cases start from a stored entry whose type column is replaced in the map only, before
      // the page opens.
      ColumnMap row = addThroughPage(kindCases()[c.kind == K::Database ? 1 : 4]);
      row[c.column] = c.stored;
      entry = row;
    }
    AddEditPage *page = open(c.kind, entry);
    settle();
    EntryForm *form = page->form();
    EXPECT_EQ(form->typeList()->currentText(), c.shownItem);
    EXPECT_EQ(form->customTypeField()->isVisible(), c.freeShown);
    if (!*c.stored) {
      form->chooseType("Otro");
      EXPECT_TRUE(form->customTypeField()->isVisible());
      page->confirmButton()->click();
      EXPECT_EQ(form->typeListError(), c.missing);
      EXPECT_EQ(form->customTypeField()->shownError(), kRequired);
      // Text typed into the free field is cleared once a list item is chosen and the field hides.
      form->customTypeField()->controller()->setText("CockroachDB");
      form->chooseType("Bearer");
      form->chooseType("MySQL");
      EXPECT_FALSE(form->customTypeField()->isVisible());
      EXPECT_EQ(form->customTypeField()->controller()->text(), "");
      leaveDiscarding(page);
    } else {
      page->confirmButton()->click();
      settle();
      EXPECT_EQ(storedRows(c.kind).back()[c.column], c.stored); // saved unchanged
    }
    settle();
    // Every row of the kind is removed after each case, so the next case's back() is its own row.
    for (const ColumnMap &row : storedRows(c.kind))
      forEachEntryKind([&]<class R>() {
        if (EntryTraits<R>::kind == c.kind)
          VaultDatabase::instance().entries<R>().remove(row["id"]);
      });
  }
}

// Token expiry: a stored ISO time shows as its date, text in another form shows as stored, none
// shows empty, and a stored value saves back unchanged. The picker starts from today, not from the
// stored date, until a date is picked in it.
TEST_F(AddEditPageTest, TheExpiryDateIsPickedShownAndStored) {
  struct Case {
    std::optional<std::string> stored;
    QString shown;
  };
  for (const Case &c : {Case{"2026-06-30T00:00:00.000", "2026-06-30"}, Case{"30/06/2026", "30/06/2026"},
                        Case{std::nullopt, ""}}) {
    SCOPED_TRACE(c.stored.value_or("none"));
    ColumnMap row = Token(std::string("T") + c.shown.toStdString(), "OpenAI", "JWT", "sk", c.stored, "ci",
                          std::nullopt, false, "2024-01-01", "2024-01-01", 0)
                        .toMap();
    VaultDatabase::instance().entries<Token>().insert(ColumnMap(row)); // insert encrypts the map it is given
    AddEditPage *page = open(K::Token, row);
    settle();
    EntryForm *form = page->form();
    EXPECT_EQ(form->controller("expiration_date")->text(), c.shown);
    EXPECT_EQ(form->pickerInitialDate(), QDate::currentDate()); // the stored date is not the start
    page->confirmButton()->click();
    settle();
    if (c.stored) {
      EXPECT_EQ(nav().depth(), 1);
      EXPECT_EQ(storedRows(K::Token).back()["expiration_date"], *c.stored);
      continue;
    }
    // None stored: required, and picked through the dialog.
    EXPECT_EQ(form->errorOf("expiration_date"), kRequired);
    // A click on the expiry editor opens one dialog holding a calendar limited to 2000-01-01
    // through 2100-01-01.
    QTest::mouseClick(form->field("expiration_date")->editor(), Qt::LeftButton);
    QList<AppDialog *> dialogs = AppDialog::openDialogs(window.get());
    ASSERT_EQ(dialogs.size(), 1);
    auto *calendar = dialogs[0]->findChild<QCalendarWidget *>();
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2025, 3, 14));
    // Its last action accepts the selected date.
    dialogs[0]->actions().last()->click();
    settle();
    EXPECT_EQ(form->controller("expiration_date")->text(), "2025-03-14");
    EXPECT_EQ(form->pickerInitialDate(), QDate(2025, 3, 14));
    page->confirmButton()->click();
    settle();
    // A picked date is stored with a zero time and milliseconds.
    EXPECT_EQ(storedRows(K::Token).back()["expiration_date"], "2025-03-14T00:00:00.000");
  }
}

} // namespace

namespace {

// The rightmost edge, in window pixels, of what `page` shows: nothing of a
// page may lie past the window's right edge.
int rightmostEdge(QWidget *page) {
  int right = 0;
  // Goes over every descendant of the page, whatever its depth.
  for (QWidget *w : page->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(page) || w->isWindow())
      continue;
    // Hidden widgets and separate windows such as popups were skipped; each remaining widget's
    // top-right corner is mapped into window coordinates and the largest x kept, 0 when none
    // remains.
    right = qMax(right, w->mapTo(page->window(), QPoint(w->width(), 0)).x());
  }
  return right;
}

} // namespace

// Every change is tried with both ways of leaving. Only real changes ask: not an untouched add or
// edit page, and not a failed confirm, even though it filled the optional fields with "---".
TEST_F(AddEditPageTest, LeavingWithUnsavedChangesAsksFirstAndEnterDiscardsNothing) {
  // A stored credential, used by the edit cases and as the row that must survive every discard.
  const ColumnMap stored = addThroughPage(kindCases()[0]);
  struct Change {
    const char *name;
    std::optional<ColumnMap> entry; // edit mode when given
    std::function<void(AddEditPage *)> make;
    bool asks;
  };
  const Change changes[] = {
      {"nothing", std::nullopt, [](AddEditPage *) {}, false},
      {"an edit left as it was", stored, [](AddEditPage *) {}, false},
      {"a failed confirm filling the optional fields", std::nullopt,
       [](AddEditPage *p) { p->confirmButton()->click(); }, false},
      {"a typed field", std::nullopt, [](AddEditPage *p) { setField(p->form(), "username", "ana"); }, true},
      {"a changed stored value", stored, [](AddEditPage *p) { setField(p->form(), "password", "new"); },
       true},
      {"the favourite box", std::nullopt, [](AddEditPage *p) { p->selector()->favoriteBox()->click(); },
       true},
      {"a chosen tag", std::nullopt,
       [](AddEditPage *p) {
         p->selector()->tagInput()->controller()->setText("infra");
         p->selector()->tagInput()->submit();
       },
       true},
  };
  struct Way {
    const char *name;
    std::function<void(AddEditPage *)> leave;
  };
  const Way ways[] = {
      {"Escape", [](AddEditPage *p) { QTest::keyClick(p->form()->firstField(), Qt::Key_Escape); }},
      {"the back arrow", [](AddEditPage *p) { p->appBar()->backButton()->click(); }},
  };
  for (const Change &c : changes)
    for (const Way &w : ways) {
      SCOPED_TRACE(std::string(c.name) + " / " + w.name);
      AddEditPage *page = open(K::Credential, c.entry);
      settle();
      ASSERT_TRUE(page && page->form());
      ASSERT_NE(page->appBar()->backButton(), nullptr);
      // The back button's accessible name.
      QAccessibleInterface *back = QAccessible::queryAccessibleInterface(page->appBar()->backButton());
      EXPECT_EQ(back->text(QAccessible::Name), "Atrás") << "the back control is named";
      c.make(page);
      settle();
      EXPECT_EQ(page->hasUnsavedChanges(), c.asks);
      w.leave(page);
      settle();
      if (!c.asks) {
        EXPECT_EQ(nav().depth(), 1) << "nothing to lose: it leaves at once";
        continue;
      }
      AppDialog *ask = page->discardDialog();
      ASSERT_NE(ask, nullptr);
      EXPECT_EQ(ask->titleLabel()->text(), "¿Descartar los cambios?");
      // No default action, and focus starts on the first action, keep editing, so Return there
      // closes the dialog and discards nothing.
      EXPECT_EQ(ask->defaultAction(), nullptr);
      // It opens on its safe answer, keep editing, as the other destructive
      // dialogs do: Enter presses that one and discards nothing.
      EXPECT_EQ(QApplication::focusWidget(), ask->actions().first());
      QPointer<AppDialog> asked(ask);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ask, Qt::Key_Return);
      settle();
      // The dialog may be deleted or only closed once answered.
      EXPECT_TRUE(!asked || asked->isClosed());
      // Keep editing: the page stays with what was changed.
      EXPECT_EQ(nav().top(), page);
      EXPECT_TRUE(page->hasUnsavedChanges());
      // Asked again, discarded: closed, nothing stored.
      w.leave(page);
      settle();
      ASSERT_NE(page->discardDialog(), nullptr);
      EXPECT_EQ(page->discardDialog()->actions().last()->text(), "Descartar");
      page->discardDialog()->actions().last()->click();
      settle();
      EXPECT_EQ(nav().depth(), 1);
      // Discarding stores nothing: only the first credential is there, unchanged.
      EXPECT_EQ(storedRows(K::Credential).size(), 1u);
      EXPECT_EQ(storedRows(K::Credential)[0].dump(), stored.dump());
    }
}

// After an empty confirm, filling each field clears its own message at once; emptying a field
// again raises nothing until the next confirm.
TEST_F(AddEditPageTest, ARequiredMessageGoesOnceTheFieldIsFilled) {
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    AddEditPage *page = open(c.kind);
    page->confirmButton()->click();
    settle();
    for (const auto &[column, value] : c.valid) {
      SCOPED_TRACE(column);
      const QString before = page->form()->errorOf(column);
      setField(page->form(), column, value);
      settle();
      EXPECT_EQ(page->form()->errorOf(column), "") << "was: " << before.toStdString();
    }
    // Emptying a field again shows nothing until the next confirm.
    setField(page->form(), c.valid[c.kind == K::Database ? 1 : 0].first, "");
    settle();
    for (const auto &[column, value] : c.valid)
      EXPECT_EQ(page->form()->errorOf(column), "") << column;
    leaveDiscarding(page);
  }
}

TEST_F(AddEditPageTest, LongValuesNeverMakeThePageWiderThanTheWindow) {
  // A 100,000-character tag and a 1 MB paste, in every kind's page.
  const std::string longTag(100'000, 'w');
  // 1 << 20 is 1,048,576 characters.
  const QString pasted(1 << 20, QChar('p'));
  for (const KindCase &c : kindCases()) {
    SCOPED_TRACE(c.name);
    AddEditPage *page = open(c.kind);
    fill(page, c);
    page->selector()->tagInput()->controller()->setText(QString::fromStdString(longTag));
    page->selector()->tagInput()->submit();
    settle();
    ASSERT_EQ(page->selectedTags().size(), 1u);
    // The paste goes into the first text field through the clipboard.
    QGuiApplication::clipboard()->setText(pasted);
    QWidget *first = page->form()->firstField();
    // A type list takes no paste, so the second column's editor is used instead.
    if (qobject_cast<QComboBox *>(first))
      first = page->form()->editorOf(c.valid[1].first);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    settle();
    if (c.kind == K::Note) {
      // The content takes the whole paste, and wraps it anywhere.
      auto *content = qobject_cast<QPlainTextEdit *>(page->form()->editorOf("content"));
      content->setFocus();
      QTest::keyClick(content, Qt::Key_V, Qt::ControlModifier);
      settle();
      // The content's length grows by exactly the paste's, with nothing cut.
      EXPECT_EQ(content->toPlainText().size(), pasted.size() + c.valid[1].second.size());
      EXPECT_EQ(content->wordWrapMode(), QTextOption::WrapAnywhere);
    }
    // Nothing on the page, the page itself and the confirm button all stay within the window's
    // right edge.
    EXPECT_LE(rightmostEdge(page), window->width());
    EXPECT_LE(page->width(), window->width());
    const QRect button(page->confirmButton()->mapTo(window.get(), QPoint(0, 0)),
                       page->confirmButton()->size());
    EXPECT_LE(button.right(), window->width()) << "the confirm button stays in the window";
    // The chip shows what fits, and the whole name where it is asked for.
    QWidget *chip = page->selector()->tagInput()->chips().value(0);
    ASSERT_TRUE(chip);
    auto *name = chip->findChild<ElidedLabel *>("tagChipName");
    ASSERT_TRUE(name);
    // The 100,000-character name is elided on the chip, while its tooltip and accessible name
    // carry every character.
    EXPECT_TRUE(name->isElided());
    EXPECT_EQ(name->toolTip().size(), int(longTag.size()));
    EXPECT_EQ(name->accessibleName().size(), int(longTag.size()));
    leaveDiscarding(page);
  }
}
