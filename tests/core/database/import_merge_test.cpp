/*
 * These tests drive the vault's import merge from end to end. detectConflicts compares imported
 * lists with the stored entries and, for each entry kind, sorts every difference into conflicts,
 * localOnly or importedOnly records. ImportDecisions attaches an action to particular records of
 * that result. applyImportDecisions then writes what was decided, optionally inside the caller's
 * transaction. The fixture creates a master key once per test, and cases that need a fresh vault
 * delete and recreate the database file under that same key.
 */
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "support/imported_lists.h"
#include "support/test_env.h"
#include "support/vault_samples.h"

#include <gtest/gtest.h>

namespace {

// One fixed timestamp for every entry, so two entries built with the same id and fields compare
// equal and only the chosen fields make a difference.
const char *const kTime = "2024-01-01T00:00:00.000";

// Builds a credential through fromMap with an empty tag list, not a favourite and zero
// modifications; the password defaults to "pw" when a case does not care about it.
Credential cred(const std::string &id, const std::string &service, const std::string &user,
                const std::string &password = "pw") {
  return Credential::fromMap({{"id", id},
                              {"service_name", service},
                              {"username", user},
                              {"email", "e@example.org"},
                              {"password", password},
                              {"tags", ""},
                              {"is_favorite", 0},
                              {"created_at", kTime},
                              {"modified_at", kTime},
                              {"modification_count", 0}});
}

Note note(const std::string &id, const std::string &title, const std::string &content) {
  return Note::fromMap({{"id", id},
                        {"title", title},
                        {"content", content},
                        {"tags", ""},
                        {"is_favorite", 0},
                        {"created_at", kTime},
                        {"modified_at", kTime},
                        {"modification_count", 0}});
}

Token token(const std::string &id, const std::string &service) {
  return Token::fromMap({{"id", id},
                         {"service_name", service},
                         {"key_type", "bearer"},
                         {"token_value", "t"},
                         {"tags", ""},
                         {"created_at", kTime},
                         {"modified_at", kTime}});
}

// Inserts each entry's column map one by one with no transaction of its own, so the rows are
// committed as they are written.
template <class R> void store(VaultDatabase &db, const std::vector<R> &entries) {
  for (const R &e : entries) {
    ColumnMap map = e.toMap();
    db.entries<R>().insert(map);
  }
}

// "service|password" of every credential, in table order.
std::vector<std::string> credentialTexts(VaultDatabase &db) {
  std::vector<std::string> out;
  for (const auto &c : db.entries<Credential>().getAll())
    out.push_back(c.serviceName + "|" + c.password);
  return out;
}

} // namespace

// Every test gets a vault with a master key already in the default store, so entries can be
// encrypted on insert.
class ImportMergeTest : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    createMasterKey();
  }
  VaultDatabase &db = VaultDatabase::instance();

  // Wraps the three lists with importedLists before detection; kinds left empty count as a file
  // with none of that kind.
  ImportConflictResult detect(const std::vector<Credential> &credentials, const std::vector<Note> &notes = {},
                              const std::vector<Token> &tokens = {}) {
    return db.merge().detectConflicts(importedLists(credentials, notes, tokens));
  }
  // Must be given the same lists that produced the result, because the result refers to them (an
  // unrelated list throws logic_error, see DecisionsAreKeyedByTheRecordItself). A null outer lets
  // the merge run its own transaction.
  void apply(const ImportConflictResult &result, const ImportDecisions &decisions,
             const std::vector<Credential> &credentials, const std::vector<Note> &notes = {},
             const std::vector<Token> &tokens = {}, SQLite::Transaction *outer = nullptr) {
    db.merge().applyImportDecisions(result, decisions, importedLists(credentials, notes, tokens), outer);
  }
};

// Natural keys ignore case, so "MAIL"/"Ana" meets "Mail"/"ana". In that case local 01A and
// imported 01C share a key but not an id, giving one conflict, 01A local only and 01C imported
// only (1,1,1). In the last case, imported a equals local 01A by id, yet local 01B has the same
// key "mail|ana" with another password, so 01B is the conflict and is also local only.
TEST_F(ImportMergeTest, DetectionSortsEveryDifference) {
  const Credential a = cred("01A", "Mail", "ana", "old");
  struct Case {
    const char *what;
    std::vector<Credential> local, imported;
    size_t conflicts, localOnly, importedOnly;
    std::string conflictLocalId = "";
  } cases[] = {
      {"identical", {a}, {a}, 0, 0, 0},
      {"one added", {a}, {a, cred("01B", "Bank", "ana")}, 0, 0, 1},
      {"one missing from the file", {a, cred("01B", "Bank", "ana")}, {a}, 0, 1, 0},
      {"same id, another password", {a}, {cred("01A", "Mail", "ana", "new")}, 1, 0, 0, "01A"},
      {"same key in other case, another id", {a}, {cred("01C", "MAIL", "Ana", "old")}, 1, 1, 1, "01A"},
      {"non-ASCII key in other case",
       {cred("01A", "Ñandú", "ÉLAN")},
       {cred("01C", "ñandú", "élan")},
       1,
       1,
       1,
       "01A"},
      {"equal by id, but a later local entry with its key differs",
       {a, cred("01B", "mail", "ANA", "other")},
       {a},
       1,
       1,
       0,
       "01B"},
  };
  for (const auto &c : cases) {
    // Recreating the file clears the previous case's rows while the key in the store stays valid.
    db.deleteDatabaseFile();
    db.createDatabase(); // a new vault under the same key
    store(db, c.local);
    ImportConflictResult r = detect(c.imported);
    EXPECT_EQ(r.of<Credential>().conflicts.size(), c.conflicts) << c.what;
    EXPECT_EQ(r.of<Credential>().localOnly.size(), c.localOnly) << c.what;
    EXPECT_EQ(r.of<Credential>().importedOnly.size(), c.importedOnly) << c.what;
    // hasConflicts is expected true as soon as any of the three lists is non-empty, not only when
    // there are conflicts.
    EXPECT_EQ(r.hasConflicts(), c.conflicts + c.localOnly + c.importedOnly > 0) << c.what;
    if (!c.conflictLocalId.empty() && !r.of<Credential>().conflicts.empty()) {
      // Only the first conflict's local id is checked, and only for cases that name one.
      EXPECT_EQ(r.of<Credential>().conflicts[0].local.id, c.conflictLocalId) << c.what;
    }
  }
}

// Keys join a kind's identifying fields with "|" and lowercase text, non-ASCII letters included.
// Port text is kept as it is: "54AB" and "22X" keep their case. The password, db_type, provider
// and token value are not part of any key.
TEST_F(ImportMergeTest, NaturalKeysOfEveryKind) {
  DatabaseAccess d = DatabaseAccess::fromMap({{"host", "DB.Local"},
                                              {"port", "54AB"},
                                              {"username", "Root"},
                                              {"password", "x"},
                                              {"db_name", "Ventas"},
                                              {"db_type", "pg"},
                                              {"created_at", kTime},
                                              {"modified_at", kTime}});
  ServerAccess s = ServerAccess::fromMap({{"host", "SRV"},
                                          {"username", "Admin"},
                                          {"password_or_key", "k"},
                                          {"port", "22X"},
                                          {"provider", "p"},
                                          {"created_at", kTime},
                                          {"modified_at", kTime}});
  Token t = token("01T", "API");
  EXPECT_EQ(import_merge::naturalKey(cred("1", "Correo Ñ", "Ana")), "correo ñ|ana");
  EXPECT_EQ(import_merge::naturalKey(d), "db.local|54AB|root|ventas");
  EXPECT_EQ(import_merge::naturalKey(note("1", "Título ÀÉ", "")), "título àé");
  EXPECT_EQ(import_merge::naturalKey(s), "srv|22X|admin");
  EXPECT_EQ(import_merge::naturalKey(t), "api|bearer");
}

// The id is reset only on the imported entry, so the throw comes from the file side of the
// comparison.
TEST_F(ImportMergeTest, ImportedEntryWithoutIdFailsDetection) {
  store(db, std::vector{cred("01A", "Mail", "ana")});
  Credential noId = cred("x", "Bank", "ana");
  // A credential whose id is empty is expected to make detection throw rather than be sorted into
  // a list.
  noId.id.reset();
  EXPECT_THROW(detect({noId}), std::exception);
}

// With no decision recorded, the conflict keeps the local entry. keepBoth keeps the local one and
// adds the imported one under the service name with " (copy)" appended.
TEST_F(ImportMergeTest, ConflictDecisionsWriteWhatTheyAskFor) {
  struct Case {
    const char *what;
    std::optional<ConflictResolutionAction> action;
    std::vector<std::string> expected;
  } cases[] = {
      {"overwrite", ConflictResolutionAction::overwriteWithImported, {"Mail|new"}},
      {"keep local", ConflictResolutionAction::keepLocal, {"Mail|old"}},
      {"no decision", std::nullopt, {"Mail|old"}},
      {"keep both", ConflictResolutionAction::keepBoth, {"Mail|old", "Mail (copy)|new"}},
  };
  for (const auto &c : cases) {
    db.deleteDatabaseFile();
    db.createDatabase(); // a new vault under the same key
    store(db, std::vector{cred("01A", "Mail", "ana", "old")});
    const std::vector<Credential> imported = {cred("01A", "Mail", "ana", "new")};
    ImportConflictResult r = detect(imported);
    ASSERT_EQ(r.of<Credential>().conflicts.size(), 1u);
    ImportDecisions decisions;
    if (c.action)
      decisions.set(r.of<Credential>().conflicts[0], *c.action);
    apply(r, decisions, imported);
    EXPECT_EQ(credentialTexts(db), c.expected) << c.what;
  }
  // These rows are from the last case, keepBoth: the original and the copy.
  auto all = db.entries<Credential>().getAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[1].id, all[0].id); // the copy has an id of its own
  // The copy gets a freshly made 26-character id instead of the imported "01A".
  EXPECT_EQ(all[1].id->size(), 26u);
}

// The local token is absent from the file, so it is local only, and the file's credential is
// imported only. With no decisions the token stays and the credential is not added, the same as
// keep and ignore.
TEST_F(ImportMergeTest, PresenceDecisionsAddAndRemove) {
  struct Case {
    const char *what;
    std::optional<PresenceResolutionAction> forLocal, forImported;
    bool tokenStays, credentialAdded;
  } cases[] = {
      {"remove and add", PresenceResolutionAction::remove, PresenceResolutionAction::add, false, true},
      {"keep and ignore", PresenceResolutionAction::keep, PresenceResolutionAction::ignore, true, false},
      {"no decisions", std::nullopt, std::nullopt, true, false},
  };
  for (const auto &c : cases) {
    db.deleteDatabaseFile();
    db.createDatabase(); // a new vault under the same key
    store(db, std::vector{token("01T", "api")});
    db.tags().insertTag("work");
    // Links the token to the tag, so removing the token shows what happens to its link.
    db.tags().addTagToEntity("01T", db.tags().getAllTags()[0]["id"].get<std::string>(), "token");
    const std::vector<Credential> imported = {cred("01N", "New", "ana")};
    ImportConflictResult r = detect(imported);
    ASSERT_EQ(r.of<Token>().localOnly.size(), 1u);
    ASSERT_EQ(r.of<Credential>().importedOnly.size(), 1u);
    ImportDecisions decisions;
    if (c.forLocal)
      decisions.set(r.of<Token>().localOnly[0], *c.forLocal);
    if (c.forImported)
      decisions.set(r.of<Credential>().importedOnly[0], *c.forImported);
    apply(r, decisions, imported);
    EXPECT_EQ(db.entries<Token>().getAll().size(), c.tokenStays ? 1u : 0u) << c.what;
    EXPECT_EQ(db.entries<Credential>().getAll().size(), c.credentialAdded ? 1u : 0u) << c.what;
    // The tag link is expected to remain in every case, including the one where the token itself
    // is removed.
    EXPECT_EQ(db.tags().getAllEntityTags().size(), 1u) << c.what; // links stay
  }
}

// Two imported notes with the same title, each with a record of its own:
// each follows its own decision, not the first one found for the title.
TEST_F(ImportMergeTest, EachEntryFollowsItsOwnRecord) {
  // Both local notes have the title "x"; matching by id gives two conflicts that share one natural
  // key.
  store(db, std::vector{note("01A", "x", "a"), note("01B", "x", "b")});
  const std::vector<Note> imported = {note("01A", "x", "a2"), note("01B", "x", "b2")};
  ImportConflictResult r = detect({}, imported);
  ASSERT_EQ(r.of<Note>().conflicts.size(), 2u);
  ImportDecisions decisions;
  // Decisions differ per record: conflicts[0] (01A) takes the file's content and conflicts[1]
  // (01B) keeps its own.
  decisions.set(r.of<Note>().conflicts[0], ConflictResolutionAction::overwriteWithImported);
  decisions.set(r.of<Note>().conflicts[1], ConflictResolutionAction::keepLocal);
  apply(r, decisions, {}, imported);
  auto notes = db.entries<Note>().getAll();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].content, "a2");
  EXPECT_EQ(notes[1].content, "b");
}

// An entry without a record of its own follows the first record whose
// imported entry has its natural key.
TEST_F(ImportMergeTest, EntryWithoutARecordFollowsTheRecordOfItsKey) {
  // Imported 01A matches by id and differs in title ("y" against "x"). Imported 01C has title "X",
  // whose key "x" equals that of 01A's imported entry, and it is sorted imported only.
  store(db, std::vector{note("01A", "y", "a")});
  const std::vector<Note> imported = {note("01A", "x", "a"), note("01C", "X", "c")};
  ImportConflictResult r = detect({}, imported);
  ASSERT_EQ(r.of<Note>().conflicts.size(), 1u);
  ASSERT_EQ(r.of<Note>().importedOnly.size(), 1u);
  ImportDecisions decisions;
  decisions.set(r.of<Note>().conflicts[0], ConflictResolutionAction::overwriteWithImported);
  decisions.set(r.of<Note>().importedOnly[0], PresenceResolutionAction::ignore);
  apply(r, decisions, {}, imported);
  auto notes = db.entries<Note>().getAll();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].title, "x");
  EXPECT_EQ(notes[1].title, "X");
}

// Decisions belong to the result's own objects: an equal copy decides
// nothing, and moving the result keeps them.
TEST_F(ImportMergeTest, DecisionsAreKeyedByTheRecordItself) {
  store(db, std::vector{cred("01A", "Mail", "ana", "old")});
  const std::vector<Credential> imported = {cred("01A", "Mail", "ana", "new")};
  ImportConflictResult r = detect(imported);
  // An equal copy of the record, made outside the result, carries the decision below.
  const ConflictRecord<Credential> copy = r.of<Credential>().conflicts[0];
  ImportDecisions onCopy;
  onCopy.set(copy, ConflictResolutionAction::overwriteWithImported);
  // The copy's decision is not found for the result's record, so the conflict falls back to
  // keeping the local entry.
  apply(r, onCopy, imported);
  EXPECT_EQ(credentialTexts(db), std::vector<std::string>{"Mail|old"});

  ImportDecisions decisions;
  decisions.set(r.of<Credential>().conflicts[0], ConflictResolutionAction::overwriteWithImported);
  // The decision was set before the move and must still apply to the moved result.
  ImportConflictResult moved = std::move(r);
  apply(moved, decisions, imported);
  EXPECT_EQ(credentialTexts(db), std::vector<std::string>{"Mail|new"});

  const std::vector<Credential> otherList = {imported[0], cred("01Z", "Z", "z")};
  // A list other than the compared one is rejected with logic_error, and the row count shows
  // nothing was written.
  EXPECT_THROW(apply(moved, decisions, otherList), std::logic_error);
  EXPECT_EQ(db.entries<Credential>().getAll().size(), 1u);
}

// The result copies no record: it views the file's own, holds each local one
// once however many lists show it, and moving it moves none of them.
TEST_F(ImportMergeTest, ResultViewsTheRecordsItCompared) {
  // A single local entry whose key "mail|ana" is shared by both imported credentials below.
  store(db, std::vector{cred("01A", "Mail", "ana", "old")});
  {
    SCOPED_TRACE("one local entry in two conflicts, by id and by key");
    const std::vector<Credential> imported = {cred("01A", "Mail", "ana", "new"),
                                              cred("01C", "MAIL", "Ana", "third")};
    ImportConflictResult r = detect(imported);
    ASSERT_EQ(r.of<Credential>().conflicts.size(), 2u);
    ASSERT_EQ(r.of<Credential>().importedOnly.size(), 1u);
    const auto &conflicts = r.of<Credential>().conflicts;
    // Both conflicts refer to one local object at the same address, not to two copies of it.
    EXPECT_EQ(&conflicts[0].local, &conflicts[1].local);
    for (const auto &c : conflicts)
      EXPECT_EQ(c.local.password, "old");
    // Imported sides point into the caller's own vector, so that vector must outlive the result.
    EXPECT_EQ(&conflicts[0].imported, &imported[0]);
    EXPECT_EQ(&conflicts[1].imported, &imported[1]);
    EXPECT_EQ(&r.of<Credential>().importedOnly[0], &imported[1]);

    const Credential *local = &conflicts[0].local;
    ImportConflictResult moved = std::move(r);
    // After the move, the same address is still valid and holds the same data.
    EXPECT_EQ(&moved.of<Credential>().conflicts[1].local, local);
    EXPECT_EQ(moved.of<Credential>().conflicts[1].local.password, "old");
  }
  {
    SCOPED_TRACE("one local entry in a conflict and local only");
    const std::vector<Credential> imported = {cred("01C", "MAIL", "Ana", "x")};
    ImportConflictResult r = detect(imported);
    ASSERT_EQ(r.of<Credential>().conflicts.size(), 1u);
    ASSERT_EQ(r.of<Credential>().localOnly.size(), 1u);
    // The conflict and the localOnly list share one local object, since 01A is matched by key
    // only.
    EXPECT_EQ(&r.of<Credential>().conflicts[0].local, &r.of<Credential>().localOnly[0]);
    EXPECT_EQ(r.of<Credential>().localOnly[0].password, "old");
  }
}

// A write that fails half-way undoes the writes made before it.
TEST_F(ImportMergeTest, FailedMergeLeavesTheVaultAsBefore) {
  store(db, std::vector{cred("01A", "Mail", "ana")});
  // Sample rows of other kinds, so the snapshot covers more than one table.
  vault_samples::fill(db);
  const auto before = vault_samples::rawRows(db);
  const std::vector<Note> imported = {note("01N", "new", "n")};
  ImportConflictResult r = detect({}, imported);
  ImportDecisions decisions;
  for (const auto &c : r.of<Credential>().localOnly)
    decisions.set(c, PresenceResolutionAction::remove); // written first
  decisions.set(r.of<Note>().importedOnly[0], PresenceResolutionAction::add);

  const std::string key = *defaultSecureStore().read(kDerivedKey);
  // Removing the derived key makes encrypting the added note fail after the removals.
  defaultSecureStore().remove(kDerivedKey); // the note's encryption fails
  try {
    apply(r, decisions, {}, imported);
    ADD_FAILURE() << "the merge went through without a key";
  } catch (const std::exception &e) {
    // The error raised when no key is found is expected to surface unchanged through the merge.
    EXPECT_STREQ(e.what(), "Master password not found.");
  }
  defaultSecureStore().write(kDerivedKey, key);
  // Equal raw rows mean the earlier removals were rolled back along with the failed add.
  EXPECT_EQ(vault_samples::rawRows(db), before);
}

// The caller's own transaction carries the merge and what it adds after.
TEST_F(ImportMergeTest, MergeJoinsTheCallersTransaction) {
  const std::vector<Credential> imported = {cred("01N", "New", "ana")};
  // Uncommitted first: the database is left empty, so the committed run detects the same single
  // imported-only credential again.
  for (bool commit : {false, true}) {
    ImportConflictResult r = detect(imported);
    ImportDecisions decisions;
    decisions.set(r.of<Credential>().importedOnly[0], PresenceResolutionAction::add);
    {
      SQLite::Transaction tx(db.database());
      // The merge writes into tx and commits nothing itself, so the tag inserted after it shares
      // its fate.
      apply(r, decisions, imported, {}, {}, &tx);
      db.tags().insertTagFromMap({{"id", "01TAG"}, {"name", "work"}});
      if (commit)
        tx.commit();
    }
    // Both counts follow the caller's commit: without it, neither the merged credential nor the
    // later tag survives.
    EXPECT_EQ(db.entries<Credential>().getAll().size(), commit ? 1u : 0u);
    EXPECT_EQ(db.tags().getAllTags().size(), commit ? 1u : 0u);
  }
}
