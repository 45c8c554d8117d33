/*
 * Tests VaultDatabase's typed entry tables for all five entry kinds and the full load that reads
 * them together. It covers round trips through insert, getAll, find, update, upsert and remove,
 * and which columns hold cipher text in the raw SQLite rows. It also covers how links in
 * entity_tags replace the tags column, and what an unconvertible row, a broken table or a missing
 * key does to one read versus loadAll. Typed tests run once per kind in AllKinds through
 * Sample<R>. rawRow and count query SQLite directly to see what lies beneath the typed API. All
 * tests share the database singleton and the fixture's counting key store, whose cache some tests
 * drop to force a fresh read.
 */
#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"
#include "support/entry_samples.h"
#include "support/test_env.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every helper and test works on this single shared instance.
VaultDatabase &db() {
  return VaultDatabase::instance();
}

// A raw row of a table, as SQLite holds it.
ColumnMap rawRow(const std::string &table, const std::string &id) {
  SQLite::Statement q(db().database(), "SELECT * FROM " + table + " WHERE id = ?");
  q.bind(1, id);
  EXPECT_TRUE(q.executeStep()) << "no row " << id << " in " << table;
  ColumnMap row = ColumnMap::object();
  // Integer columns become int64 and NULL becomes null; every other value, blobs included, is read
  // as text.
  for (int i = 0; i < q.getColumnCount(); ++i) {
    SQLite::Column c = q.getColumn(i);
    if (c.isNull())
      row[c.getName()] = nullptr;
    else if (c.isInteger())
      row[c.getName()] = c.getInt64();
    else
      row[c.getName()] = c.getString();
  }
  return row;
}

int64_t count(const std::string &sql) {
  return db().database().execAndGet(sql).getInt64();
}

// At least 48 characters, the shortest cipher text (a 24-character IV plus one block). "==" sits
// at 22 and 23 where the IV ends, and the rest is whole 4-character groups. A 68-character text
// leaves 44, divisible by 4.
bool looksEncrypted(const std::string &s) {
  return s.size() >= 48 && s.compare(22, 2, "==") == 0 && (s.size() - 24) % 4 == 0;
}

} // namespace

template <class R> class EntryPersistenceTest : public VaultFixture {};
// Each TYPED_TEST below runs once for every kind in AllKinds.
TYPED_TEST_SUITE(EntryPersistenceTest, AllKinds);

TYPED_TEST(EntryPersistenceTest, InsertReadUpdateDeleteRoundTrip) {
  using R = TypeParam;
  this->createMasterKey();
  const R r = Sample<R>::make();
  ColumnMap map = r.toMap();
  // insert writes a new 26-character ULID into the map it is given and returns the SQLite rowid.
  const int64_t rowid = db().entries<R>().insert(map);
  EXPECT_GT(rowid, 0);
  ASSERT_TRUE(map["id"].is_string());
  const std::string id = map["id"];
  EXPECT_EQ(id.size(), 26u) << "a new ULID is put into the map given";

  std::vector<R> all = db().entries<R>().getAll();
  ASSERT_EQ(all.size(), 1u);
  // The record read back must equal the sample apart from the id insert assigned.
  expectSameFields(all[0], r.copyWith(EntryChanges{.id = id}));

  EntryChanges edit;
  edit.title = "edited";
  edit.modificationCount = 8;
  R edited = all[0].copyWith(edit);
  // update and remove return the count of rows changed: 1 for the stored id, 0 for an unknown one.
  EXPECT_EQ(db().entries<R>().update(edited), 1);
  all = db().entries<R>().getAll();
  ASSERT_EQ(all.size(), 1u);
  expectSameFields(all[0], edited);

  EXPECT_EQ(db().entries<R>().update(R(edited).copyWith(EntryChanges{.id = "nobody"})), 0);
  EXPECT_EQ(db().entries<R>().remove("nobody"), 0);
  EXPECT_EQ(db().entries<R>().remove(id), 1);
  EXPECT_TRUE(db().entries<R>().getAll().empty());
}

// Sample<R>::encrypted() names the columns that must hold cipher text in the raw row. Every other
// column must equal the plain map's value.
TYPED_TEST(EntryPersistenceTest, RawRowsHoldCipherTextExactlyWhereExpected) {
  using R = TypeParam;
  this->createMasterKey();
  ColumnMap plain = Sample<R>::make("01HZZZZZZZZZZZZZZZZZZZZZZZ").toMap();
  ColumnMap map = plain;
  db().entries<R>().insert(map);
  const ColumnMap raw = rawRow(R::info().table, "01HZZZZZZZZZZZZZZZZZZZZZZZ");
  const auto encrypted = Sample<R>::encrypted();
  EncryptionHelper cipher;
  for (const auto &[column, value] : plain.items()) {
    SCOPED_TRACE(column);
    ASSERT_TRUE(raw.contains(column));
    // A fresh EncryptionHelper reads the same stored key, so it can decrypt what the table wrote.
    if (encrypted.count(column)) {
      ASSERT_TRUE(raw[column].is_string());
      EXPECT_TRUE(looksEncrypted(raw[column])) << raw[column];
      EXPECT_EQ(cipher.decryptText(raw[column]), value.template get<std::string>());
    } else {
      EXPECT_EQ(raw[column], value) << "stored in plain";
    }
  }

  // The update encrypts the same columns.
  EntryChanges edit;
  edit.title = "new title";
  // The update starts again from the plain map, with only the title changed.
  db().entries<R>().update(R::fromMap(plain).copyWith(edit));
  const ColumnMap after = rawRow(R::info().table, "01HZZZZZZZZZZZZZZZZZZZZZZZ");
  for (const auto &col : encrypted)
    EXPECT_TRUE(looksEncrypted(after[col])) << col;
  EXPECT_EQ(cipher.decryptText(after[Sample<R>::title]), "new title");
}

// An upsert with an id inserts once and then updates that row. With no id it always inserts, with
// a new ULID each time.
TYPED_TEST(EntryPersistenceTest, UpsertInsertsOnceThenUpdatesTheSameRow) {
  using R = TypeParam;
  this->createMasterKey();
  const std::string table = R::info().table;
  R r = Sample<R>::make("01HAAAAAAAAAAAAAAAAAAAAAAA");
  db().entries<R>().upsert(r);
  EntryChanges edit;
  edit.title = "second";
  db().entries<R>().upsert(r.copyWith(edit));
  EXPECT_EQ(count("SELECT COUNT(*) FROM " + table), 1);
  auto all = db().entries<R>().getAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, "01HAAAAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(all[0].toMap()[Sample<R>::title], "second");

  db().entries<R>().upsert(Sample<R>::make());
  db().entries<R>().upsert(Sample<R>::make());
  EXPECT_EQ(count("SELECT COUNT(*) FROM " + table), 3) << "no id: a new row with a new ULID each time";
}

// An upsert of exactly what a row holds leaves the row as it is (its cipher
// texts too); a difference in any column, encrypted or not, is written.
TYPED_TEST(EntryPersistenceTest, UpsertWritesARowOnlyWhenSomethingDiffers) {
  using R = TypeParam;
  this->createMasterKey();
  const std::string table = R::info().table;
  const R r = Sample<R>::make("01HBBBBBBBBBBBBBBBBBBBBBBB");
  db().entries<R>().upsert(r);
  const ColumnMap stored = rawRow(table, *r.id);
  // Both the repeat upsert and the one inside a WriteBatch must leave the raw row identical. Any
  // rewrite of an encrypted column would change its cipher text, because each encryption takes a
  // fresh IV.
  db().entries<R>().upsert(r);
  {
    VaultDatabase::WriteBatch batch(db());
    db().entries<R>().upsert(r);
  }
  EXPECT_EQ(rawRow(table, *r.id).dump(), stored.dump()) << "nothing differs: nothing written";

  // Each edit changes one column: title and tags among the encrypted sample columns, and a flag, a
  // date and a count among the plain ones.
  const EntryChanges edits[] = {{.title = "other"},
                                {.tags = "x, y"},
                                {.isFavorite = !r.isFavorite},
                                {.modifiedAt = "2031-01-01T00:00:00.000"},
                                {.modificationCount = 41}};
  R current = r;
  for (const EntryChanges &edit : edits) {
    const ColumnMap before = rawRow(table, *r.id);
    current = current.copyWith(edit);
    // The checks run while the batch is still open, so the row read back must already show the
    // upsert.
    VaultDatabase::WriteBatch batch(db());
    db().entries<R>().upsert(current);
    EXPECT_NE(rawRow(table, *r.id).dump(), before.dump());
    expectSameFields(db().template entries<R>().getAll().at(0), current);
  }
}

// A second insert with an existing id throws SQLite::Exception. The row stays byte for byte, and
// the table still holds one row.
TYPED_TEST(EntryPersistenceTest, InsertOfAnExistingIdFailsAndWritesNothing) {
  using R = TypeParam;
  this->createMasterKey();
  db().entries<R>().insert(Sample<R>::make("DUP").toMap());
  const ColumnMap before = rawRow(R::info().table, "DUP");
  EntryChanges edit;
  edit.title = "other";
  EXPECT_THROW(db().entries<R>().insert(Sample<R>::make("DUP").copyWith(edit).toMap()), SQLite::Exception);
  EXPECT_EQ(rawRow(R::info().table, "DUP").dump(), before.dump());
  EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + R::info().table), 1);
}

// Empty versus NULL tags round-trip through insert and update while no link exists. Once links
// exist, their names replace the column.
TYPED_TEST(EntryPersistenceTest, LinksWinOverTheTagsColumnWhenTheyNameSomething) {
  using R = TypeParam;
  this->createMasterKey();
  R r = Sample<R>::make("E1");
  r.tags = "";
  db().entries<R>().insert(r.toMap());
  EXPECT_EQ(db().entries<R>().getAll()[0].tags, "") << "no links: the column as inserted";

  r.tags.reset();
  db().entries<R>().update(r);
  EXPECT_EQ(db().entries<R>().getAll()[0].tags, std::nullopt) << "updated with no tags: NULL";

  db().tags().insertTag("zeta");
  db().tags().insertTag("alpha");
  auto tags = db().tags().getAllTags();
  const std::string type = R::info().entityType;
  // Links made zeta then alpha read back as "zeta, alpha": link order, not name order.
  db().tags().addTagToEntity("E1", tags[0]["id"], type); // zeta first
  db().tags().addTagToEntity("E1", tags[1]["id"], type);
  // A link with the same entity id under another kind's type is not joined into this kind's tags.
  db().tags().addTagToEntity("E1", tags[1]["id"], type == "note" ? "token" : "note"); // another kind's link
  EXPECT_EQ(db().entries<R>().getAll()[0].tags, "zeta, alpha") << "in the order the links were made";

  db().entries<R>().remove("E1");
  // Removing the entry leaves all three of its links in entity_tags, including the other kind's.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE entity_id = 'E1'"), 3) << "links stay";
}

// One row read by its id is the row as the full read gives it, its own
// kind's links joined; another kind's row of that id is not it.
TYPED_TEST(EntryPersistenceTest, FindReadsOneRowWithItsTagsOrNothing) {
  using R = TypeParam;
  this->createMasterKey();
  db().entries<R>().insert(Sample<R>::make("E1").toMap());
  db().entries<R>().insert(Sample<R>::make("E2").toMap());
  db().tags().insertTag("bank");
  const std::string tag = db().tags().getAllTags()[0]["id"];
  const std::string type = R::info().entityType;
  db().tags().addTagToEntity("E2", tag, type);
  // E1's only link is under another kind, so E1 keeps its tags column. E2 gets "bank" from its own
  // link.
  db().tags().addTagToEntity("E1", tag, type == "note" ? "token" : "note");

  for (const char *id : {"E1", "E2"}) {
    SCOPED_TRACE(id);
    std::optional<R> found = db().entries<R>().find(id);
    ASSERT_TRUE(found);
    const std::vector<R> all = db().entries<R>().getAll();
    const auto same = std::find_if(all.begin(), all.end(), [&](const R &r) { return r.id == id; });
    ASSERT_NE(same, all.end());
    expectSameFields(*found, *same);
  }
  EXPECT_EQ(db().entries<R>().find("E2")->tags, "bank");
  EXPECT_EQ(db().entries<R>().find("missing"), std::nullopt);
}

class EntryPersistence : public VaultFixture {};

// A credential inserted from a bare map gets "" for missing dates and tags and 0 for the flag and
// the count, and the map is filled with those values.
TEST_F(EntryPersistence, CredentialWithoutDatesIsStoredWithEmptyDates) {
  createMasterKey();
  ColumnMap map = {{"service_name", "svc"}, {"username", "u"}, {"email", "e"}, {"password", "p"}};
  db().entries<Credential>().insert(map);
  const ColumnMap raw = rawRow("credentials", map["id"]);
  EXPECT_EQ(raw["created_at"], "");
  EXPECT_EQ(raw["modified_at"], "");
  EXPECT_EQ(raw["tags"], "");
  EXPECT_EQ(raw["is_favorite"], 0);
  EXPECT_EQ(raw["modification_count"], 0);
  Credential c = db().entries<Credential>().getAll().at(0);
  EXPECT_EQ(c.createdAt, "");
  EXPECT_EQ(c.modifiedAt, "");
  EXPECT_EQ(map["is_favorite"], 0) << "the map given holds what was stored";

  c.createdAt.reset();
  // An update whose record lacks createdAt throws ConversionError and leaves the raw row
  // unchanged.
  EXPECT_THROW(db().entries<Credential>().update(c), ConversionError) << "an update needs both dates";
  EXPECT_EQ(rawRow("credentials", *c.id).dump(), raw.dump());
}

// Notes keep their dates as given. A missing created_at or a NULL is_favorite is left to the
// table's constraints, which reject the insert.
TEST_F(EntryPersistence, OtherKindsPassPlainColumnsThroughToTheirConstraints) {
  createMasterKey();
  ColumnMap note = {{"title", "t"},
                    {"content", "c"},
                    {"created_at", "2024-01-02T03:04:05.678901"},
                    {"modified_at", "2024-01-02T03:04:05"}};
  db().entries<Note>().insert(note);
  Note n = db().entries<Note>().getAll().at(0);
  EXPECT_EQ(n.createdAt, "2024-01-02T03:04:05.678901") << "plain dates read back exactly";
  EXPECT_FALSE(n.isFavorite);
  EXPECT_EQ(n.modificationCount, 0) << "column default";
  EXPECT_EQ(rawRow("notes", *n.id)["created_at"], "2024-01-02T03:04:05.678901");

  ColumnMap undated = {{"title", "t"}, {"content", "c"}, {"modified_at", "x"}};
  EXPECT_THROW(db().entries<Note>().insert(undated), SQLite::Exception);
  ColumnMap nullFlag = {
      {"title", "t"}, {"content", "c"}, {"created_at", "x"}, {"modified_at", "x"}, {"is_favorite", nullptr}};
  EXPECT_THROW(db().entries<Note>().insert(nullFlag), SQLite::Exception);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 1);
}

TEST_F(EntryPersistence, ColumnNamesNeverComeFromTheMap) {
  createMasterKey();
  ColumnMap map = Sample<Token>::make().toMap();
  // Map keys that are not columns of the table are dropped. A key shaped like SQL is never joined
  // into the statement, so the notes table survives.
  map["id) VALUES ('x'); DROP TABLE notes; --"] = "boom";
  map["colour"] = "blue";
  map["expiration_date"] = nullptr;
  map["notes"] = 12; // stored as its text form
  // A null optional is stored as "", and the number 12 as the text "12".
  EXPECT_NO_THROW(db().entries<Token>().insert(map));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 0) << "the notes table is still there";
  Token t = db().entries<Token>().getAll().at(0);
  EXPECT_EQ(t.expirationDate, "") << "an absent optional value is stored as \"\"";
  EXPECT_EQ(t.notes, "12");
}

// get returns one credential with its linked tags, and throws VaultError naming the id when there
// is none.
TEST_F(EntryPersistence, GetCredentialByIdReadsOneWithItsTags) {
  createMasterKey();
  db().entries<Credential>().insert(Sample<Credential>::make("C1").toMap());
  db().entries<Credential>().insert(Sample<Credential>::make("C2").toMap());
  db().tags().insertTag("bank");
  db().tags().addTagToEntity("C2", db().tags().getAllTags()[0]["id"], "credential");
  Credential c = db().entries<Credential>().get("C2");
  EXPECT_EQ(c.id, "C2");
  EXPECT_EQ(c.password, "s3cr3t-ñ");
  EXPECT_EQ(c.tags, "bank");
  try {
    db().entries<Credential>().get("missing");
    FAIL();
  } catch (const VaultError &e) {
    EXPECT_STREQ(e.what(), "No credential found for id: missing");
  }
}

TEST_F(EntryPersistence, UnreadableRowsAndMissingKeysFailTheWholeRead) {
  createMasterKey();
  db().entries<ServerAccess>().insert(Sample<ServerAccess>::make("S1").toMap());
  db().entries<ServerAccess>().insert(Sample<ServerAccess>::make("S2").toMap());
  // A one-byte blob in an encrypted column makes that row fail to convert.
  db().database().exec("UPDATE servers SET host = X'01' WHERE id = 'S2'");
  EXPECT_THROW(db().entries<ServerAccess>().getAll(), ConversionError) << "no partial list";
  // Asked to, the read leaves the row out and counts it; so does the full load.
  size_t unread = 0;
  // Passing a counter makes getAll skip unconvertible rows and count them, instead of throwing.
  // loadAll reports the same count without an error.
  const std::vector<ServerAccess> rest = db().entries<ServerAccess>().getAll(&unread);
  EXPECT_EQ(unread, 1u);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].id, "S1");
  const VaultLoad load = db().loadAll();
  EXPECT_FALSE(load.part<ServerAccess>().error);
  EXPECT_EQ(load.part<ServerAccess>().entries.size(), 1u);
  EXPECT_EQ(load.part<ServerAccess>().unreadRows, 1u);
  EXPECT_EQ(load.unreadRows(), 1u);

  // Text that is not a cipher text does not fail the row: that field reads as "".
  db().database().exec("UPDATE servers SET host = 'not a cipher text' WHERE id = 'S2'");
  EXPECT_EQ(db().entries<ServerAccess>().getAll().at(1).host, "") << "what does not decrypt reads as empty";

  keys().entries.clear();
  // Dropping the cache forces the next key lookup back to the fixture's store, which is now empty.
  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  // An empty table reads without asking for the key. A table with rows throws VaultError with or
  // without a counter.
  EXPECT_TRUE(db().entries<Credential>().getAll().empty()) << "an empty table needs no key";
  for (size_t *counted : {static_cast<size_t *>(nullptr), &unread}) {
    try {
      db().entries<ServerAccess>().getAll(counted);
      FAIL();
    } catch (const VaultError &e) {
      EXPECT_STREQ(e.what(), "Master password not found.");
    }
  }
  // Without a key, insert throws and adds no row; the count stays 2.
  EXPECT_THROW(db().entries<ServerAccess>().insert(Sample<ServerAccess>::make().toMap()), VaultError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM servers"), 2);
}

// Two kinds' separate reads after the cache is dropped cost one key-store read between them.
TEST_F(EntryPersistence, AFullLoadReadsTheKeyStoreOnce) {
  createMasterKey();
  for (int i = 0; i < 5; ++i) {
    db().entries<Credential>().insert(Sample<Credential>::make().toMap());
    db().entries<Note>().insert(Sample<Note>::make().toMap());
  }
  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  const int before = keys().reads;
  db().entries<Credential>().getAll();
  db().entries<Note>().getAll();
  EXPECT_EQ(keys().reads - before, 1);
}

namespace {
// Each record's map as JSON text, so two lists compare field by field and in order.
template <class R> std::vector<std::string> described(const std::vector<R> &records) {
  std::vector<std::string> out;
  for (const R &r : records)
    out.push_back(r.toMap().dump());
  return out;
}
} // namespace

// The load of all five kinds gives exactly what each kind's own read gives:
// tags joined per kind in link order, a gone tag naming nothing, the column
// kept where no link names anything; a kind that cannot be read fails alone.
TEST_F(EntryPersistence, TheFullLoadGivesWhatEachKindsReadGives) {
  createMasterKey();
  db().entries<Credential>().insert(Sample<Credential>::make("C1").toMap());
  db().entries<Credential>().insert(Sample<Credential>::make("C2").toMap());
  db().entries<DatabaseAccess>().insert(Sample<DatabaseAccess>::make("D1").toMap());
  db().entries<Note>().insert(Sample<Note>::make("N1").toMap());
  db().entries<ServerAccess>().insert(Sample<ServerAccess>::make("S1").toMap());
  db().entries<Token>().insert(Sample<Token>::make("T1").toMap());
  db().tags().insertTag("zeta");
  db().tags().insertTag("alpha");
  db().tags().insertTag("gone");
  auto tags = db().tags().getAllTags();
  db().tags().addTagToEntity("C1", tags[1]["id"], "credential");
  db().tags().addTagToEntity("C1", tags[0]["id"], "credential");
  // C1 gets a link under the note type too. Since no note has id C1, it affects nothing.
  db().tags().addTagToEntity("C1", tags[0]["id"], "note"); // the same id under another kind
  db().tags().addTagToEntity("N1", tags[2]["id"], "note");
  db().tags().addTagToEntity("T1", tags[0]["id"], "token");
  db().tags().addTagToEntity("T1", tags[2]["id"], "token");
  // A link to an id with no entry is ignored.
  db().tags().addTagToEntity("X9", tags[0]["id"], "server"); // an entry that is gone
  db().tags().deleteTag(tags[2]["id"]);

  VaultLoad load = db().loadAll();
  EXPECT_EQ(described(load.part<Credential>().entries), described(db().entries<Credential>().getAll()));
  EXPECT_EQ(described(load.part<DatabaseAccess>().entries),
            described(db().entries<DatabaseAccess>().getAll()));
  EXPECT_EQ(described(load.part<Note>().entries), described(db().entries<Note>().getAll()));
  EXPECT_EQ(described(load.part<ServerAccess>().entries), described(db().entries<ServerAccess>().getAll()));
  EXPECT_EQ(described(load.part<Token>().entries), described(db().entries<Token>().getAll()));
  // C1 was linked alpha (tags[1]) then zeta (tags[0]), so it reads "alpha, zeta". T1's link to the
  // deleted tag drops out, leaving "zeta".
  EXPECT_EQ(load.part<Credential>().entries.at(0).tags, "alpha, zeta");
  // N1's only link names a deleted tag, so N1 keeps its own column, which the sample sets to
  // "home".
  EXPECT_EQ(load.part<Note>().entries.at(0).tags, "home") << "only a gone tag: the column";
  EXPECT_EQ(load.part<Token>().entries.at(0).tags, "zeta");
  for (auto *error : {&load.part<Credential>().error, &load.part<DatabaseAccess>().error,
                      &load.part<Note>().error, &load.part<ServerAccess>().error, &load.part<Token>().error})
    EXPECT_FALSE(*error);

  // A row that does not convert is left out and counted, as the kind's own
  // read counts it; it fails nothing.
  db().database().exec("UPDATE servers SET host = X'01' WHERE id = 'S1'");
  load = db().loadAll();
  EXPECT_FALSE(load.part<ServerAccess>().error);
  EXPECT_TRUE(load.part<ServerAccess>().entries.empty());
  EXPECT_EQ(load.part<ServerAccess>().unreadRows, 1u);
  EXPECT_THROW(std::rethrow_exception(load.part<ServerAccess>().unreadError), ConversionError);
  EXPECT_EQ(load.part<Credential>().entries.size(), 2u) << "the other kinds still load";
  EXPECT_EQ(load.part<Token>().entries.at(0).tags, "zeta");

  // With no key, each kind's error holds the VaultError the read would have thrown.
  keys().entries.clear();
  static_cast<CachedSecureStore &>(defaultSecureStore()).dropCache();
  load = db().loadAll();
  try {
    std::rethrow_exception(load.part<Note>().error);
  } catch (const VaultError &e) {
    EXPECT_STREQ(e.what(), "Master password not found.");
  }
}

namespace {
// Enough rows per kind that the load's threads share the kinds between them.
void seedEveryKind(int perKind) {
  // getAllTags returns red as tags[0] and blue as tags[1], in insertion order as the zeta and
  // alpha cases show.
  db().tags().insertTag("red");
  db().tags().insertTag("blue");
  auto tags = db().tags().getAllTags();
  // All rows go in inside one transaction.
  db().database().exec("BEGIN");
  for (int i = 0; i < perKind; ++i) {
    const std::string n = std::to_string(i);
    db().entries<Credential>().insert(Sample<Credential>::make("C" + n).toMap());
    db().entries<DatabaseAccess>().insert(Sample<DatabaseAccess>::make("D" + n).toMap());
    db().entries<Note>().insert(Sample<Note>::make("N" + n).toMap());
    db().entries<ServerAccess>().insert(Sample<ServerAccess>::make("S" + n).toMap());
    db().entries<Token>().insert(Sample<Token>::make("T" + n).toMap());
    // Notes alternate one link between red and blue. Servers get two links whose order flips with
    // i, so for i = 3 the links are red then blue, and N3 gets blue.
    db().tags().addTagToEntity("N" + n, tags[i % 2]["id"], "note");
    db().tags().addTagToEntity("S" + n, tags[(i + 1) % 2]["id"], "server");
    db().tags().addTagToEntity("S" + n, tags[i % 2]["id"], "server");
  }
  db().database().exec("COMMIT");
}

template <class R> const VaultLoad::Part<R> &partOf(const VaultLoad &load) {
  return const_cast<VaultLoad &>(load).part<R>();
}
} // namespace

// A field that does not decrypt is marked alone, wherever it stands in its
// row and however long its neighbours are; the rest of the row reads as stored.
TEST_F(EntryPersistence, AFullLoadMarksExactlyTheFieldsThatDoNotDecrypt) {
  // A fixed master key and sealedElsewhere's text under another key give the same undecryptable
  // field on every run.
  createFixedMasterKey(); // with the fixed foreign text: the same outcome in every run
  seedEveryKind(40);
  ServerAccess longOne = Sample<ServerAccess>::make("S-long");
  longOne.passwordOrKey = std::string(2500, 'k'); // more than one run of the cipher
  db().entries<ServerAccess>().insert(longOne.toMap());
  const std::string foreign = test_env::sealedElsewhere("other key");
  // Each column in turn is overwritten with the foreign cipher text, the load is checked, and the
  // stored text is put back.
  for (const char *column : {"host", "username", "password_or_key", "port", "provider", "notes", "tags"}) {
    const std::string stored = rawRow("servers", "S-long")[column].get<std::string>();
    db().database().exec(std::string("UPDATE servers SET ") + column + " = '" + foreign +
                         "' WHERE id = 'S-long'");
    VaultLoad load = db().loadAll();
    ASSERT_FALSE(load.part<ServerAccess>().error) << column;
    auto it = std::find_if(load.part<ServerAccess>().entries.begin(), load.part<ServerAccess>().entries.end(),
                           [](const ServerAccess &s) { return s.id == "S-long"; });
    ASSERT_NE(it, load.part<ServerAccess>().entries.end()) << column;
    // Only that column is listed as undecryptable, and its value reads as "". The rest of the row
    // matches the inserted record.
    EXPECT_EQ(it->undecryptable, std::vector<std::string>{column});
    ColumnMap expected = longOne.toMap(), got = it->toMap();
    expected[column] = "";
    got.erase(kUndecryptableKey);
    EXPECT_EQ(got.dump(), expected.dump()) << column;
    // All 40 seeded servers plus S-long still load, none of them marked.
    EXPECT_EQ(load.part<ServerAccess>().entries.size(), 41u);
    for (const ServerAccess &s : load.part<ServerAccess>().entries) {
      if (s.id != "S-long") {
        EXPECT_TRUE(s.undecryptable.empty()) << *s.id;
      }
    }
    db().database().exec(std::string("UPDATE servers SET ") + column + " = '" + stored +
                         "' WHERE id = 'S-long'");
  }
}

// Whatever stops one kind's read stops that kind alone; a failing read of the
// links fails every kind with entries, as each kind's own read would.
TEST_F(EntryPersistence, AFullLoadKeepsEachFailureWhereItBelongs) {
  // For each case, the database is broken, loaded, checked per kind and then mended before the
  // next case.
  createMasterKey();
  seedEveryKind(60);
  struct Case {
    const char *name;
    const char *breakIt, *mendIt;
    std::set<std::string> failing;   // tables
    std::set<std::string> oneRowOut; // tables that load without their bad row
  };
  // failing lists tables whose part carries an error and no entries. oneRowOut lists tables that
  // load 59 of 60 rows, with unreadRows 1.
  const Case cases[] = {
      {"a kind's table gone",
       "ALTER TABLE tokens RENAME TO tokens_aside",
       "ALTER TABLE tokens_aside RENAME TO tokens",
       {"tokens"},
       {}},
      {"a row that is no text",
       "UPDATE notes SET title = X'01' WHERE id = 'N7'",
       "UPDATE notes SET title = (SELECT title FROM notes WHERE id = 'N8') WHERE id = 'N7'",
       {},
       {"notes"}},
      {"two kinds at once",
       "UPDATE credentials SET username = X'05' WHERE id = 'C59'; ALTER TABLE servers RENAME TO s2",
       "ALTER TABLE s2 RENAME TO servers; UPDATE credentials SET username = (SELECT username FROM "
       "credentials "
       "WHERE id = 'C1') WHERE id = 'C59'",
       {"servers"},
       {"credentials"}},
      {"the links gone",
       "ALTER TABLE entity_tags RENAME TO links_aside",
       "ALTER TABLE links_aside RENAME TO entity_tags",
       {"credentials", "databases", "notes", "servers", "tokens"},
       {}},
  };
  for (const Case &c : cases) {
    db().database().exec(c.breakIt);
    const VaultLoad load = db().loadAll();
    forEachEntryKind([&]<class R>() {
      const auto &part = partOf<R>(load);
      // forEachEntryKind calls the lambda once per entry kind, with R set to that kind.
      if (c.failing.count(R::info().table)) {
        EXPECT_TRUE(part.error) << c.name << ": " << R::info().table;
        EXPECT_TRUE(part.entries.empty()) << c.name << ": " << R::info().table;
      } else {
        const size_t out = c.oneRowOut.count(R::info().table);
        EXPECT_FALSE(part.error) << c.name << ": " << R::info().table;
        EXPECT_EQ(part.entries.size(), 60u - out) << c.name << ": " << R::info().table;
        EXPECT_EQ(part.unreadRows, out) << c.name << ": " << R::info().table;
      }
    });
    // The mend copies a good value back from another row, or renames the table back, so later
    // cases start from a sound database.
    db().database().exec(c.mendIt);
  }
  const VaultLoad mended = db().loadAll();
  // After mending, links read as seeded: S3 has red then blue, and N3 has blue.
  EXPECT_EQ(mended.part<ServerAccess>().entries.at(3).tags, "red, blue");
  EXPECT_EQ(mended.part<Note>().entries.at(3).tags, "blue");
  EXPECT_EQ(described(mended.part<Credential>().entries), described(db().entries<Credential>().getAll()));
}

// A load inside an open transaction sees that transaction's writes.
TEST_F(EntryPersistence, AFullLoadInsideATransactionSeesItsWrites) {
  createMasterKey();
  seedEveryKind(30);
  // Inside the transaction, the insert and the removal are not yet committed, yet loadAll sees
  // both. After the rollback, a new load sees 30 notes again.
  db().database().exec("BEGIN");
  db().entries<Note>().insert(Sample<Note>::make("N-new").toMap());
  db().entries<ServerAccess>().remove("S0");
  const VaultLoad load = db().loadAll();
  db().database().exec("ROLLBACK");
  EXPECT_EQ(load.part<Note>().entries.size(), 31u);
  EXPECT_EQ(load.part<Note>().entries.back().id, "N-new");
  EXPECT_EQ(load.part<ServerAccess>().entries.size(), 29u);
  EXPECT_EQ(db().loadAll().part<Note>().entries.size(), 30u);
}
