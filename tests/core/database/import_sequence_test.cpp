/*
 * Tests ImportMergeSequence, which opens a vault file, compares its entries with the vault's, and
 * on commit writes the chosen entries and moves the vault to the file's salt and key. The
 * parameterised test crosses four callers with four outcomes. It checks that comparing writes
 * nothing, that a refused write or a sequence dropped without commit leaves the rows and keys as
 * they were, and that success adopts the file's key and removes the plain password copy. The other
 * tests cover tag order, malformed files, duplicate ids, dangling links, "keep both" tags, key
 * store and COMMIT failures, and start-up recovery of a pending switch. All tests share the
 * VaultDatabase singleton and the FailingPendingWrite store installed by SetUp.
 */
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/database/vault_preload.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"
#include "support/entry_samples.h"
#include "support/import_decisions.h"
#include "support/test_env.h"
#include "support/vault_samples.h"

#include <gtest/gtest.h>

namespace {

// Builds a note row as a file carries it: fixed content, tags text "viaje" and timestamps, with
// the id and title chosen by the caller.
ColumnMap fileNote(const std::string &id, const std::string &title) {
  return {{"id", id},
          {"title", title},
          {"content", "del archivo"},
          {"tags", "viaje"},
          {"is_favorite", 0},
          {"created_at", "2024-02-01T09:00:00.000"},
          {"modified_at", "2024-02-01T09:00:00.000"},
          {"modification_count", 0}};
}

// An in-memory key store that throws SecureStoreError only when `fail` is set and the key written
// is kPendingKeySwitch; every other write goes through to MemorySecureStore.
class FailingPendingWrite : public MemorySecureStore {
public:
  bool fail = false;
  void write(const std::string &key, const std::string &value) override {
    if (fail && key == kPendingKeySwitch)
      throw SecureStoreError("The secure key store is not available.");
    MemorySecureStore::write(key, value);
  }
};

} // namespace

// Creation starts from a vault with no master key and no entries, and SyncReplacing runs
// Mode::ReplaceLocal. Home and Sync both merge into a filled vault, so in this test they differ
// only in name.
enum class Caller { Home, Creation, Sync, SyncReplacing };
// Differences commits every entry with keepAndAddAll; LeftThePage destroys the sequence without
// committing; FailingWrite commits a file holding a token the database refuses.
enum class Outcome { NothingDiffers, Differences, LeftThePage, FailingWrite };

// `name` becomes the test's name suffix through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct SequenceCase {
  const char *name;
  Caller caller;
  Outcome outcome;
};

class ImportSequenceTest : public VaultFixture, public ::testing::WithParamInterface<SequenceCase> {
protected:
  VaultDatabase &db = VaultDatabase::instance();

  // Both raw pointers are taken before the unique_ptr is moved into the default backend, because
  // `store` is null after the move; the backend then owns the object.
  void SetUp() override {
    VaultFixture::SetUp();
    auto store = std::make_unique<FailingPendingWrite>();
    failing_ = store.get();
    keys_ = store.get();
    setDefaultSecureStoreBackend(std::move(store));
  }

  // A file under its own password and salt.
  OpenedVaultFile fileWith(const ColumnMap &inner, const std::string &password = "file password") {
    // A fresh 16-byte salt and the key derived from it are sealed into file bytes, which are then
    // opened with the password the way an import would, so `salt` and `key` are the file's own.
    const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
    const std::string bytes =
        vault_file::build(vault_file::dump(inner), salt, EncryptionHelper::deriveKey(password, salt));
    auto opened = vault_file::openWithPassword(bytes, password);
    EXPECT_TRUE(opened);
    return std::move(*opened);
  }

  // Non-owning; it lets a test switch the installed store's failure on and off.
  FailingPendingWrite *failing_ = nullptr;
};

TEST_P(ImportSequenceTest, WritesAllOrNothing) {
  const SequenceCase c = GetParam();
  const bool creation = c.caller == Caller::Creation;
  const bool replacing = c.caller == Caller::SyncReplacing;
  // Only non-creation callers get a master key, the sample entries and a plain password copy;
  // later checks expect that copy to vanish whenever the key switches.
  if (!creation) {
    createMasterKey("local password");
    vault_samples::fill(db);
    keys().entries[kPlainKey] = "local password";
  }
  // Decoded lists, raw encrypted rows and key store entries are all snapshotted before anything
  // runs, so both "nothing changed" and "read back the same" can be checked.
  const ColumnMap localBefore = vault_samples::readLists(db);
  const auto rawBefore = vault_samples::rawRows(db);
  const auto keysBefore = keys().entries;
  // The trigger aborts only an insert of token 't-bad'. Only the FailingWrite file holds that
  // token, so the other cases never hit it.
  db.database().exec("CREATE TRIGGER refuse BEFORE INSERT ON tokens WHEN NEW.id = 't-bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  OpenedVaultFile file;
  // Creation's file has just one tag. Every other NothingDiffers case exports the vault's own
  // lists under its stored salt and decoded key, so there is no key to switch.
  if (c.outcome == Outcome::NothingDiffers) {
    if (creation) {
      // An empty vault and a file without entries: only its tags come in.
      file = fileWith({{"tags", {{{"id", "t-solo"}, {"name", "solo"}}}}});
    } else {
      // The vault's own export, under its own key.
      OpenedVaultFile own{localBefore, keys().entries[kSaltKey],
                          *crypto::base64Decode(keys().entries[kDerivedKey])};
      file = std::move(own);
    }
  } else {
    // One note, its tag and the link between them, none of which the sample vault holds.
    ColumnMap inner = {
        {"notes", {fileNote("n-file", "del archivo")}},
        {"tags", {{{"id", "t-viaje"}, {"name", "viaje"}}}},
        {"entity_tags", {{{"entity_id", "n-file"}, {"tag_id", "t-viaje"}, {"entity_type", "note"}}}}};
    if (c.outcome == Outcome::FailingWrite)
      // The database refuses this token, after the note has been written.
      inner["tokens"] = {{{"id", "t-bad"},
                          {"service_name", "s"},
                          {"key_type", "k"},
                          {"token_value", "v"},
                          {"created_at", "2024-01-01T00:00:00.000"},
                          {"modified_at", "2024-01-01T00:00:00.000"}}};
    file = fileWith(inner);
  }
  // Both are copied before `file` is moved into the sequence. The key is base64-encoded because
  // kDerivedKey stores it in that form.
  const std::string fileSalt = file.salt;
  const std::string fileKey = crypto::base64Encode(file.key);

  {
    // The block scope destroys the sequence before the final checks; for LeftThePage that
    // destruction without commit is the page being left.
    ImportMergeSequence sequence(db, std::move(file),
                                 replacing ? ImportMergeSequence::Mode::ReplaceLocal
                                           : ImportMergeSequence::Mode::Merge);
    // Decisions are needed exactly when the file differs from the vault.
    EXPECT_EQ(sequence.needsDecisions(), c.outcome != Outcome::NothingDiffers);
    if (replacing) {
      // In ReplaceLocal mode no kind reports local-only entries.
      forEachEntryKind([&]<class R>() { EXPECT_TRUE(sequence.result().of<R>().localOnly.empty()); });
    }
    // Construction alone reads and compares; neither rows nor keys may change until commit.
    EXPECT_EQ(vault_samples::rawRows(db), rawBefore) << "comparing writes nothing";
    EXPECT_EQ(keys().entries, keysBefore);

    if (c.outcome == Outcome::LeftThePage) {
      // The page was left: the sequence ends without commit.
    } else if (c.outcome == Outcome::FailingWrite) {
      // The trigger's RAISE(ABORT) reaches the caller as SQLite::Exception, and the note written
      // before it must be rolled back.
      EXPECT_THROW(sequence.commit(keepAndAddAll(sequence.result())), SQLite::Exception);
    } else {
      sequence.commit(keepAndAddAll(sequence.result()));
    }
  }

  // Failure and abandonment end alike: raw rows, keys and decoded lists are unchanged, and no key
  // override is left on the key switch.
  if (c.outcome == Outcome::LeftThePage || c.outcome == Outcome::FailingWrite) {
    EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
    EXPECT_EQ(keys().entries, keysBefore);
    EXPECT_FALSE(db.keySwitch().hasKeyOverride());
    EXPECT_EQ(vault_samples::readLists(db), localBefore);
    return;
  }

  // A successful commit clears the pending switch entry and leaves no override behind.
  EXPECT_FALSE(keys().entries.count(kPendingKeySwitch));
  EXPECT_FALSE(db.keySwitch().hasKeyOverride());
  // Same key and same entries: nothing is rewritten, so raw rows keep their old IVs and the plain
  // copy survives.
  if (c.outcome == Outcome::NothingDiffers && !creation) {
    EXPECT_EQ(keys().entries, keysBefore) << "the same key: nothing switched, the plain copy stays";
    EXPECT_EQ(vault_samples::readLists(db), localBefore);
    EXPECT_EQ(vault_samples::rawRows(db), rawBefore) << "no row written again, not even with new IVs";
    return;
  }
  // Every other success adopts the file's salt and key.
  EXPECT_EQ(keys().entries[kSaltKey], fileSalt);
  EXPECT_EQ(keys().entries[kDerivedKey], fileKey);
  EXPECT_FALSE(keys().entries.count(kPlainKey)) << "it would hand over the old password";

  const ColumnMap after = vault_samples::readLists(db);
  // The empty vault took in nothing but the file's one tag.
  if (creation && c.outcome == Outcome::NothingDiffers) {
    EXPECT_EQ(after["tags"], ColumnMap::parse(R"([{"id":"t-solo","name":"solo"}])"));
    return;
  }
  // The file's note with its tag and link, under the new key.
  if (!creation && !replacing) {
    // Every local entry reads back unchanged, though encrypted anew.
    for (const char *list : {"credentials", "databases", "tokens", "servers"})
      EXPECT_EQ(after[list], localBefore[list]) << list;
    // Merge keeps the vault's notes and adds n-file, one more in all; every raw row changes
    // because it is resealed under the new key.
    EXPECT_EQ(after["notes"].size(), localBefore["notes"].size() + 1);
    EXPECT_NE(vault_samples::rawRows(db), rawBefore);
  } else {
    // Creation had no local entries, and ReplaceLocal drops them, so only the file's note is left.
    for (const char *list : {"credentials", "databases", "tokens", "servers"})
      EXPECT_TRUE(after[list].empty()) << list;
    EXPECT_EQ(after["notes"].size(), 1u);
  }
  // The file's note reads back last, with its tags text from fileNote.
  const ColumnMap &note = after["notes"].back();
  EXPECT_EQ(note["title"], "del archivo");
  EXPECT_EQ(note["tags"], "viaje");
  // The master password is now the file's.
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
}

// Thirteen cases: Home and Creation each with all four outcomes, Sync with two, and SyncReplacing
// with three but no NothingDiffers.
INSTANTIATE_TEST_SUITE_P(
    Callers, ImportSequenceTest,
    ::testing::Values(SequenceCase{"HomeNothingDiffers", Caller::Home, Outcome::NothingDiffers},
                      SequenceCase{"HomeDifferences", Caller::Home, Outcome::Differences},
                      SequenceCase{"HomeLeftThePage", Caller::Home, Outcome::LeftThePage},
                      SequenceCase{"HomeFailingWrite", Caller::Home, Outcome::FailingWrite},
                      SequenceCase{"CreationNothingDiffers", Caller::Creation, Outcome::NothingDiffers},
                      SequenceCase{"CreationDifferences", Caller::Creation, Outcome::Differences},
                      SequenceCase{"CreationLeftThePage", Caller::Creation, Outcome::LeftThePage},
                      SequenceCase{"CreationFailingWrite", Caller::Creation, Outcome::FailingWrite},
                      SequenceCase{"SyncNothingDiffers", Caller::Sync, Outcome::NothingDiffers},
                      SequenceCase{"SyncDifferences", Caller::Sync, Outcome::Differences},
                      SequenceCase{"SyncReplacingDifferences", Caller::SyncReplacing, Outcome::Differences},
                      SequenceCase{"SyncReplacingLeftThePage", Caller::SyncReplacing, Outcome::LeftThePage},
                      SequenceCase{"SyncReplacingFailingWrite", Caller::SyncReplacing,
                                   Outcome::FailingWrite}),
    [](const auto &c) { return std::string(c.param.name); });

// The vault's own entries in a file under another password: nothing differs,
// so no entry is written from the file, yet every row ends up sealed under
// the file's key and reads back as it was, tags and links included.
TEST_F(ImportSequenceTest, NothingDiffersUnderAnotherKeyMovesEveryRowToIt) {
  // The file holds exactly the vault's lists but is sealed under "file password" with a new salt,
  // so no decisions are needed, yet the key still switches.
  createMasterKey("local password");
  vault_samples::fill(db);
  const ColumnMap localBefore = vault_samples::readLists(db);
  const auto rawBefore = vault_samples::rawRows(db);
  OpenedVaultFile file = fileWith(localBefore);
  const crypto::Bytes fileKey = file.key;
  ImportMergeSequence sequence(db, std::move(file));
  ASSERT_FALSE(sequence.needsDecisions());
  ASSERT_TRUE(sequence.switchesKey());
  // commit() without decisions, since there is nothing to decide.
  sequence.commit();

  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
  EXPECT_EQ(vault_samples::readLists(db), localBefore);
  const auto rawAfter = vault_samples::rawRows(db);
  // Same number of rows, yet every one has different bytes because each is resealed.
  ASSERT_EQ(rawAfter.size(), rawBefore.size());
  EXPECT_NE(rawAfter, rawBefore) << "sealed anew";
  // Every sealed credential field opens under the file's key alone.
  SQLite::Statement q(db.database(), "SELECT service_name, password FROM credentials");
  while (q.executeStep())
    for (int i = 0; i < 2; ++i)
      EXPECT_FALSE(EncryptionHelper::decryptWithKey(fileKey, q.getColumn(i).getString()).empty());
}

// The tags of an import whose entries all agree end as writing each of the
// file's tags again would leave them: a tag already in place stays, any
// other order or name is written, and the stored tags the file lacks stay
// first.
TEST_F(ImportSequenceTest, TagsOfANothingDiffersImportEndAsWrittenAgain) {
  // `stored` is the vault's tag order before the import; `after` is the order read back by rowid,
  // so a rewritten tag shows up after the tags that stayed.
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> stored, file; // id, name
    std::vector<std::string> after;                                  // "id=name" in order
  };
  // Example "a local one after them": stored a,b,c and file a,b give c,a,b, because a and b are
  // rewritten after c. In "same name, another id", x is gone and b takes its place.
  const Case cases[] = {
      {"already in place", {{"a", "A"}, {"b", "B"}}, {{"a", "A"}, {"b", "B"}}, {"a=A", "b=B"}},
      {"in place after a local one",
       {{"c", "C"}, {"a", "A"}, {"b", "B"}},
       {{"a", "A"}, {"b", "B"}},
       {"c=C", "a=A", "b=B"}},
      {"another order", {{"b", "B"}, {"a", "A"}}, {{"a", "A"}, {"b", "B"}}, {"a=A", "b=B"}},
      {"a local one after them",
       {{"a", "A"}, {"b", "B"}, {"c", "C"}},
       {{"a", "A"}, {"b", "B"}},
       {"c=C", "a=A", "b=B"}},
      {"renamed", {{"a", "A"}, {"b", "B"}}, {{"a", "A"}, {"b", "B2"}}, {"a=A", "b=B2"}},
      {"same name, another id", {{"a", "A"}, {"x", "B"}}, {{"a", "A"}, {"b", "B"}}, {"a=A", "b=B"}},
      {"none in the file", {{"a", "A"}}, {}, {"a=A"}},
  };
  // Each case clears the tags, inserts the stored ones in order and imports the vault's own lists
  // with only the tags replaced.
  createMasterKey("local password");
  for (const Case &c : cases) {
    db.database().exec("DELETE FROM tags");
    for (const auto &[id, name] : c.stored) {
      SQLite::Statement st(db.database(), "INSERT INTO tags (id, name) VALUES (?, ?)");
      st.bind(1, id);
      st.bind(2, name);
      st.exec();
    }
    ColumnMap inner = vault_samples::readLists(db);
    inner["tags"] = ColumnMap::array();
    for (const auto &[id, name] : c.file)
      inner["tags"].push_back({{"id", id}, {"name", name}});
    // Sealed under the vault's own salt and key, so the only difference is in the tags.
    ImportMergeSequence sequence(db, OpenedVaultFile{inner, keys().entries[kSaltKey],
                                                     *crypto::base64Decode(keys().entries[kDerivedKey])});
    ASSERT_FALSE(sequence.needsDecisions()) << c.name;
    sequence.commit();
    std::vector<std::string> after;
    SQLite::Statement q(db.database(), "SELECT id, name FROM tags ORDER BY rowid");
    while (q.executeStep())
      after.push_back(q.getColumn(0).getString() + "=" + q.getColumn(1).getString());
    EXPECT_EQ(after, c.after) << c.name;
  }
}

// A file whose lists have the wrong shape fails before anything is compared
// or written, whatever the caller.
// The home import reads the local entries while the file opens: the
// comparison is the one a read of its own makes.
TEST_F(ImportSequenceTest, ALocalReadStartedBeforehandComparesTheSame) {
  // The file is the vault's lists plus one note, with every credential at modification_count 7 and
  // no tokens. Every credential therefore differs, and the local tokens are local-only.
  createMasterKey("local password");
  vault_samples::fill(db);
  ColumnMap inner = vault_samples::readLists(db);
  inner["notes"].push_back(fileNote("n-file", "del archivo"));
  for (ColumnMap &c : inner["credentials"])
    c["modification_count"] = 7;
  inner["tokens"] = ColumnMap::array();

  // Summarises each kind's conflict, local-only and file-only counts, comparing with or without a
  // VaultPreload started before the file opens.
  auto compared = [&](bool beforehand) {
    std::unique_ptr<VaultPreload> local(beforehand ? VaultPreload::start() : nullptr);
    EXPECT_EQ(local != nullptr, beforehand);
    ImportMergeSequence sequence(db, fileWith(inner), ImportMergeSequence::Mode::Merge, local.get());
    std::string out;
    forEachEntryKind([&]<class R>() {
      const auto &found = sequence.result().of<R>();
      out += std::string(R::info().table) + ": " + std::to_string(found.conflicts.size()) + " differ, " +
             std::to_string(found.localOnly.size()) + " local only, " +
             std::to_string(found.importedOnly.size()) + " file only; ";
    });
    return out;
  };
  const std::string own = compared(false);
  // Confirms the raised modification_count made every credential differ, so the comparison has
  // something to report.
  EXPECT_NE(own.find("credentials: " + std::to_string(inner["credentials"].size()) + " differ"),
            std::string::npos)
      << own;
  // The preloaded read must give the very same summary.
  EXPECT_EQ(compared(true), own);
}

TEST_F(ImportSequenceTest, WrongShapesFailBeforeAnythingIsWritten) {
  createMasterKey("local password");
  vault_samples::fill(db);
  const auto rawBefore = vault_samples::rawRows(db);
  // A good note but for its id: none (`drop`), or the one given.
  const auto withId = [](ColumnMap id, bool drop = false) {
    ColumnMap note = fileNote("x", "sin id");
    if (drop)
      note.erase("id");
    else
      note["id"] = id;
    return note;
  };
  // Bad shapes: a list that is a scalar or an object, a list item that is not a map, and an id
  // that is missing, empty or null, the id cases placed after a valid note.
  const ColumnMap bad[] = {
      {{"notes", "not a list"}},
      {{"notes", {42}}},
      {{"notes", {{{"title", 5}}}}},
      {{"tags", {"not a map"}}},
      {{"entity_tags", ColumnMap::object()}},
      // An entry without an id, or with an empty or null one, after a good one.
      {{"notes", {fileNote("n-ok", "bien"), withId(nullptr, true)}}},
      {{"notes", {fileNote("n-ok", "bien"), withId("")}}},
      {{"notes", {withId(nullptr)}}},
  };
  for (const ColumnMap &inner : bad) {
    // The constructor itself throws ConversionError, before any comparison, and the raw rows stay
    // unchanged.
    EXPECT_THROW(ImportMergeSequence(db, fileWith(inner)), ConversionError) << inner.dump();
    EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
  }
  // A number is an id in its decimal text.
  ColumnMap numbered = fileNote("x", "numerada");
  // A numeric id is accepted and read as its decimal text, "42".
  numbered["id"] = 42;
  ImportMergeSequence withNumber(db, fileWith({{"notes", {numbered}}}));
  ASSERT_EQ(withNumber.result().of<Note>().importedOnly.size(), 1u);
  EXPECT_EQ(withNumber.result().of<Note>().importedOnly[0].id, "42");
  EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
  // Absent and null lists are empty ones: nothing differs, nothing is written.
  ImportMergeSequence empty(db, fileWith({{"notes", nullptr}, {"tags", nullptr}}));
  // Null lists count as empty, so the filled vault's entries are all missing from the file and
  // need decisions.
  EXPECT_TRUE(empty.needsDecisions()) << "the local entries are missing from the file";
}

// Two entries of one kind under one id: refused before anything is written,
// naming the kind and the id, for every kind of the registry.
TEST_F(ImportSequenceTest, TwoEntriesUnderOneIdFailBeforeAnythingIsWritten) {
  // For every kind, "twice" appears twice, the second time with another title. The constructor
  // must refuse the file with a message naming the file list and the id, leaving rows and keys
  // untouched.
  createMasterKey("local password");
  vault_samples::fill(db);
  const auto rawBefore = vault_samples::rawRows(db);
  const auto keysBefore = keys().entries;
  forEachEntryKind([&]<class R>() {
    SCOPED_TRACE(R::info().fileList);
    ColumnMap second = Sample<R>::make("twice").toMap();
    second[Sample<R>::title] = "otro";
    const ColumnMap inner = {
        {R::info().fileList, {Sample<R>::make("once").toMap(), Sample<R>::make("twice").toMap(), second}}};
    try {
      ImportMergeSequence sequence(db, fileWith(inner));
      ADD_FAILURE() << "a file with two entries under one id was taken";
    } catch (const ConversionError &e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Two entries of \"") + R::info().fileList + "\" have the id \"twice\".");
    }
    EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
    EXPECT_EQ(keys().entries, keysBefore);
  });
}

// Links that point to nothing (a tag neither in the file nor in the vault,
// an entity type no kind has) are left out; everything else comes in.
TEST_F(ImportSequenceTest, LinksToNothingAreLeftOut) {
  createMasterKey("local password");
  // A vault tag whose generated id is read back, so one link can point at it.
  db.tags().insertTag("local");
  const std::string localTag = db.tags().getAllTags()[0]["id"].get<std::string>();
  struct Link {
    const char *name;
    ColumnMap row;
    bool stored;
  };
  // `stored` marks the links expected to survive: those to the file's tag or the vault's tag with
  // the known type "note". A missing tag, a missing type or type "repo" drops the link.
  const Link links[] = {
      {"to the file's tag", {{"entity_id", "n-file"}, {"tag_id", "t-viaje"}, {"entity_type", "note"}}, true},
      {"to the vault's tag", {{"entity_id", "n-file"}, {"tag_id", localTag}, {"entity_type", "note"}}, true},
      {"to a tag nowhere", {{"entity_id", "n-file"}, {"tag_id", "t-none"}, {"entity_type", "note"}}, false},
      {"of no kind", {{"entity_id", "n-file"}, {"tag_id", "t-viaje"}, {"entity_type", "repo"}}, false},
      {"without a type", {{"entity_id", "n-file"}, {"tag_id", "t-viaje"}}, false},
      {"without a tag", {{"entity_id", "n-file"}, {"entity_type", "note"}}, false},
  };
  ColumnMap inner = {{"notes", {fileNote("n-file", "del archivo")}},
                     {"tags", {{{"id", "t-viaje"}, {"name", "viaje"}}}},
                     {"entity_tags", ColumnMap::array()}};
  for (const Link &l : links)
    inner["entity_tags"].push_back(l.row);
  ImportMergeSequence sequence(db, fileWith(inner));
  sequence.commit(keepAndAddAll(sequence.result()));

  // Stored links are compared in the order the table lists them, as "tag/type".
  std::vector<std::string> stored, expected;
  for (const ColumnMap &row : db.tags().getAllEntityTags())
    stored.push_back(row["tag_id"].get<std::string>() + "/" + row["entity_type"].get<std::string>());
  for (const Link &l : links)
    if (l.stored)
      expected.push_back(l.row["tag_id"].get<std::string>() + "/note");
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(vault_samples::readLists(db)["notes"].size(), 1u);
  // The vault's tag plus t-viaje; the dangling "t-none" is never created as a tag.
  EXPECT_EQ(db.tags().getAllTags().size(), 2u);
}

// "Keep both": the copy carries the tags of the file's entry it copies, as
// links, not only as its tags text; the local entry keeps its own.
TEST_F(ImportSequenceTest, KeepingBothLinksTheCopyToTheCopiedEntrysTags) {
  // The local credential has tags text and links to two tags; the file's copy has the same id and
  // a different password, which makes exactly one conflict.
  createMasterKey("local password");
  Credential local("c-gh", "GitHub personal", "ana", "ana@example.org", "local pass", "trabajo, git", false,
                   "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0);
  db.entries<Credential>().upsert(local);
  db.tags().insertTagFromMap({{"id", "t-trabajo"}, {"name", "trabajo"}});
  db.tags().insertTagFromMap({{"id", "t-git"}, {"name", "git"}});
  for (const char *tag : {"t-trabajo", "t-git"})
    db.tags().addTagToEntity("c-gh", tag, "credential");
  ColumnMap imported = local.toMap();
  imported["password"] = "file pass";
  const ColumnMap inner = {
      {"credentials", {imported}},
      {"tags", {{{"id", "t-trabajo"}, {"name", "trabajo"}}, {{"id", "t-git"}, {"name", "git"}}}},
      {"entity_tags",
       {{{"entity_id", "c-gh"}, {"tag_id", "t-trabajo"}, {"entity_type", "credential"}},
        {{"entity_id", "c-gh"}, {"tag_id", "t-git"}, {"entity_type", "credential"}}}}};
  ImportMergeSequence sequence(db, fileWith(inner));
  ASSERT_EQ(sequence.result().of<Credential>().conflicts.size(), 1u);
  ImportDecisions decisions;
  decisions.set(sequence.result().of<Credential>().conflicts[0], ConflictResolutionAction::keepBoth);
  sequence.commit(decisions);

  // Names are sorted, so the check ignores link order.
  auto tagNames = [&](const std::string &id) {
    std::vector<std::string> names;
    for (const ColumnMap &tag : db.tags().getTagsForEntity(id, "credential"))
      names.push_back(tag["name"].get<std::string>());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> both = {"git", "trabajo"};
  std::optional<Credential> copy;
  // The copy is found by the " (copy)" suffix added to its service name.
  for (const Credential &c : db.entries<Credential>().getAll())
    if (c.serviceName == "GitHub personal (copy)")
      copy = c;
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->id, "c-gh");
  EXPECT_EQ(copy->password, "file pass");
  EXPECT_EQ(copy->tags, "trabajo, git");
  EXPECT_EQ(tagNames(*copy->id), both);
  EXPECT_EQ(tagNames("c-gh"), both) << "the local entry keeps its tags";
}

// The key store failing at the pending entry, and COMMIT failing under a
// reader's lock: both leave the rows and the keys as they were.
TEST_F(ImportSequenceTest, FailuresAroundTheKeySwitchLeaveRowsAndKeys) {
  createMasterKey("local password");
  vault_samples::fill(db);
  const auto rawBefore = vault_samples::rawRows(db);
  const auto keysBefore = keys().entries;
  const ColumnMap inner = {{"notes", {fileNote("n-file", "del archivo")}}};

  // First failure: the key store refuses the pending entry, and commit throws SecureStoreError.
  failing_->fail = true;
  {
    ImportMergeSequence s(db, fileWith(inner));
    EXPECT_THROW(s.commit(keepAndAddAll(s.result())), SecureStoreError);
  }
  failing_->fail = false;
  EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
  EXPECT_EQ(keys().entries, keysBefore);

  {
    // Second failure: a read-only connection opens a transaction and steps a SELECT, so it holds a
    // read on the file while commit runs and is expected to throw.
    SQLite::Database reader(db.databasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Transaction hold(reader);
    SQLite::Statement(reader, "SELECT COUNT(*) FROM credentials").executeStep();
    ImportMergeSequence s(db, fileWith(inner));
    EXPECT_ANY_THROW(s.commit(keepAndAddAll(s.result())));
    EXPECT_EQ(keys().entries, keysBefore);
  }
  EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
  EXPECT_EQ(keys().entries, keysBefore);
  // Still only the sample's note; n-file was not written.
  EXPECT_EQ(vault_samples::readLists(db)["notes"].size(), 1u);
}

// What start-up finds after a kill at each point of a switch.
TEST_F(ImportSequenceTest, StartUpFinishesOrUndoesAPendingSwitch) {
  createMasterKey("local password");
  keys().entries[kPlainKey] = "local password";
  const auto keysBefore = keys().entries;
  const ColumnMap pending = {{"token", "abc"}, {"salt", "NEWSALT"}, {"key", "NEWKEY"}};
  // Closing, dropping the key cache and initialising again acts like a restart, and start-up
  // resolves any pending switch.
  auto reopen = [&] {
    db.closeDatabase();
    static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
    db.initDatabase();
  };

  // Killed before COMMIT: the pending entry has no marker; the old key stays.
  keys().entries[kPendingKeySwitch] = pending.dump();
  reopen();
  // A pending entry with no key_switch table is discarded, and the keys return to exactly their
  // earlier state.
  EXPECT_EQ(keys().entries, keysBefore);

  // Killed after COMMIT, before the keys were stored.
  keys().entries[kPendingKeySwitch] = pending.dump();
  // The marker table holds the same token as the pending entry, so start-up adopts its salt and
  // key, removes the plain copy and the pending entry, then drops the table.
  db.database().exec("CREATE TABLE key_switch (token TEXT NOT NULL)");
  db.database().exec("INSERT INTO key_switch VALUES ('abc')");
  reopen();
  EXPECT_EQ(keys().entries[kSaltKey], "NEWSALT");
  EXPECT_EQ(keys().entries[kDerivedKey], "NEWKEY");
  EXPECT_FALSE(keys().entries.count(kPlainKey));
  EXPECT_FALSE(keys().entries.count(kPendingKeySwitch));
  EXPECT_EQ(db.database().execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name = 'key_switch'").getInt(),
            0);

  // A marker of another switch does not make a stale pending entry count.
  keys().entries[kPendingKeySwitch] = ColumnMap{{"token", "zzz"}, {"salt", "S"}, {"key", "K"}}.dump();
  db.database().exec("CREATE TABLE key_switch (token TEXT NOT NULL)");
  db.database().exec("INSERT INTO key_switch VALUES ('abc')");
  reopen();
  EXPECT_EQ(keys().entries[kSaltKey], "NEWSALT");
  EXPECT_FALSE(keys().entries.count(kPendingKeySwitch));
}
