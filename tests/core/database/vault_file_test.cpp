/*
 * Tests the encrypted vault file: its envelope, the streaming sealer, the JSON writers and export
 * and import through the vault database. The envelope tests check against OpenSSL directly. The
 * sealer must open to the whole text however its input is cut. The entry and row writers must give
 * the same text as dump(). The fixture tests drive the shared VaultDatabase singleton and the
 * fixture's key store, and use fake file dialogs for the chosen-file paths. otherVaultFile
 * switches folders and creates a key there, so keys() holds the other vault's salt until the next
 * createMasterKey.
 */
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "support/fake_file_dialogs.h"
#include "support/test_env.h"
#include "support/vault_file_choice.h"
#include "support/vault_samples.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// A fixed 32-byte key, the length AES-256 and the HMAC here take, so every run seals under the
// same key. Products above 255 wrap in the cast; for example, i = 28 gives 257, stored as 1.
crypto::Bytes testKey() {
  crypto::Bytes key(32);
  for (int i = 0; i < 32; ++i)
    key[i] = static_cast<unsigned char>(i * 9 + 5);
  return key;
}

// Lower-case hex, high nibble first: byte 0xA5 gives "a5". This is the form the hmac member must
// match exactly; the upper-case case below is refused.
std::string hexOf(const unsigned char *p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += {kHex[p[i] >> 4], kHex[p[i] & 15]};
  return s;
}

// The cast to unsigned char keeps toupper defined for bytes above 0x7F. It builds an hmac that
// differs from the real one only in letter case.
std::string upperCase(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// EXPECT rather than ASSERT, since gtest's ASSERT needs a void function. A failed open gives an
// empty string.
std::string readFile(const QString &path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll().toStdString();
}

void writeFile(const QString &path, const std::string &bytes) {
  QFile f(path);
  // Truncate drops any longer earlier content, so the file holds only these bytes. For example,
  // the 100000 x's written before an export are gone afterwards.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

ColumnMap smallNote(const char *title) {
  return {{"title", title},
          {"content", "c"},
          {"created_at", "2024-01-01T00:00:00.000"},
          {"modified_at", "2024-01-01T00:00:00.000"}};
}

} // namespace

// The envelope checked against OpenSSL directly: HMAC over iv text + ciphertext
// text, AES-256-CTR of the PKCS#7-padded text.
TEST(VaultEnvelope, MatchesTheFormatAndRejectsTampering) {
  const crypto::Bytes key = testKey();
  const std::string text = R"({"notes":[{"title":"ñandú 🔑"}]})";
  // The sealed map's member order is part of the format: iv, ciphertext, hmac.
  ColumnMap sealed = EncryptionHelper::encryptWithDerivedKey(key, text);
  std::vector<std::string> names;
  for (auto &[name, value] : sealed.items())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"iv", "ciphertext", "hmac"}));
  const std::string iv = sealed["iv"], ciphertext = sealed["ciphertext"], hmac = sealed["hmac"];
  // A 16-byte IV in base64 takes ceil(16/3)*4 = 24 characters.
  EXPECT_EQ(iv.size(), 24u);

  // The MAC covers the base64 texts of iv and ciphertext concatenated, not their decoded bytes,
  // keyed with all 32 key bytes.
  std::string message = iv + ciphertext;
  unsigned char mac[32];
  unsigned int macLen = 0;
  HMAC(EVP_sha256(), key.data(), 32, reinterpret_cast<const unsigned char *>(message.data()), message.size(),
       mac, &macLen);
  EXPECT_EQ(hmac, hexOf(mac, macLen));

  auto ivBytes = crypto::base64Decode(iv);
  auto cipher = crypto::base64Decode(ciphertext);
  ASSERT_TRUE(ivBytes && cipher);
  // CTR is a stream mode, but the plaintext is PKCS#7-padded first, so the ciphertext is always a
  // whole number of 16-byte blocks.
  ASSERT_EQ(cipher->size() % 16, 0u);
  std::vector<unsigned char> plain(cipher->size());
  int len = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  // In CTR mode, encrypting XORs the same keystream that decryption would, so EncryptUpdate
  // recovers the padded plaintext.
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), ivBytes->data());
  EVP_EncryptUpdate(ctx, plain.data(), &len, cipher->data(), static_cast<int>(cipher->size()));
  EVP_CIPHER_CTX_free(ctx);
  // The last byte gives the pad count, from 1 to 16. A text of 33 bytes gets 15 bytes of value 15,
  // for 48 in all.
  const size_t pad = plain.back();
  ASSERT_TRUE(pad >= 1 && pad <= 16);
  EXPECT_EQ(std::string(plain.begin(), plain.end() - static_cast<long>(pad)), text);

  EXPECT_EQ(EncryptionHelper::decryptWithDerivedKey(ciphertext, hmac, iv, key), text);

  // Any character other than 'A' becomes 'A', and 'A' becomes 'B', so the string always changes.
  // It stays within the base64 alphabet, so only the MAC check can refuse it.
  auto changed = [](std::string s, size_t at) {
    s[at] = s[at] == 'A' ? 'B' : 'A';
    return s;
  };
  crypto::Bytes otherKey = key;
  otherKey[0] ^= 1;
  struct Case {
    const char *what;
    std::string ciphertext, hmac, iv;
    crypto::Bytes key;
  } cases[] = {
      {"one ciphertext character", changed(ciphertext, 5), hmac, iv, key},
      {"one iv character", ciphertext, hmac, changed(iv, 3), key},
      {"upper-case hmac", ciphertext, upperCase(hmac), iv, key},
      {"hmac cut short", ciphertext, hmac.substr(0, 63), iv, key},
      {"another key", ciphertext, hmac, iv, otherKey},
  };
  // Every altered input must give nullopt. The hex hmac is compared case-sensitively and must be
  // all 64 characters.
  for (const auto &c : cases)
    EXPECT_EQ(EncryptionHelper::decryptWithDerivedKey(c.ciphertext, c.hmac, c.iv, c.key), std::nullopt)
        << c.what;
}

// The export seals the inner text as it is written: any cut into pieces
// gives a file that opens to the whole text.
TEST(VaultEnvelope, SealerFedInPiecesOpensToTheWholeText) {
  const crypto::Bytes key = testKey();
  std::string text;
  // 200000 bytes cycling a to z, longer than the largest cut below.
  for (int i = 0; i < 200000; ++i)
    text += static_cast<char>('a' + i % 26);
  for (size_t length : {size_t{0}, size_t{5}, text.size() - 1, text.size()}) {
    const std::string_view whole = std::string_view(text).substr(0, length);
    // 48 and 49152 are multiples of both 16 and 3, so these cuts land on, just before and just
    // after block and base64-group boundaries.
    for (size_t cut : {0, 1, 2, 3, 47, 48, 49, 49151, 49152, 49153, 150001}) {
      // substr throws when its start passes the end, so the cut is clamped for the short lengths.
      cut = std::min(cut, whole.size());
      EnvelopeSealer sealer(key);
      sealer.feed(whole.substr(0, cut));
      // A one-character middle piece, or an empty one when the cut is at the end. The min on the
      // next line keeps that start in range.
      sealer.feed(whole.substr(cut, 1));
      sealer.feed(whole.substr(std::min(cut + 1, whole.size())));
      ColumnMap sealed = sealer.finish();
      EXPECT_EQ(
          EncryptionHelper::decryptWithDerivedKey(sealed["ciphertext"], sealed["hmac"], sealed["iv"], key),
          whole)
          << "length " << length << ", cut at " << cut;
    }
  }
}

TEST(VaultEnvelope, DumpKeepsUtf8AndReplacesMalformedBytes) {
  ColumnMap value = {{"b", "ñ \"q\" \xF0\x9F\x94\x91"}, {"a", "bad \xC3("}};
  // Members keep insertion order ("b" before "a"). Non-ASCII stays raw UTF-8, and quotes are
  // escaped. The malformed "\xC3" becomes U+FFFD (EF BF BD), and the '(' after it is kept.
  EXPECT_EQ(vault_file::dump(value), "{\"b\":\"ñ \\\"q\\\" \xF0\x9F\x94\x91\",\"a\":\"bad \xEF\xBF\xBD(\"}");
}

// The export writes entries itself; it must give dump()'s very text.
TEST(VaultEnvelope, EntryWriterGivesDumpsText) {
  // Every byte from 1 to 0x7F: each control character, quote and backslash the writer must escape.
  // NUL is added separately in serviceName.
  std::string every;
  for (int c = 1; c < 0x80; ++c)
    every += static_cast<char>(c);
  Credential c;
  c.id = "01J";
  c.serviceName = every + std::string(1, '\0') + "ñandú \xF0\x9F\x94\x91";
  c.username = "\"quoted\" \\ back";
  c.tags = "";
  c.isFavorite = true; // dates and count stay empty: null
  std::string written;
  vault_file::appendEntry(written, c);
  // appendEntry writes the JSON without building a map, so its text is compared against dump of
  // the map form, byte for byte.
  EXPECT_EQ(written, vault_file::dump(c.toMap()));
  Note n;
  n.title = "t";
  // A negative integer must be written with its sign, as dump writes it.
  n.modificationCount = -42;
  written.clear();
  vault_file::appendEntry(written, n);
  EXPECT_EQ(written, vault_file::dump(n.toMap()));
  // A row with an integer and a null value, besides texts needing escapes.
  const ColumnMap row = {{"entity_id", "01\"\n"}, {"tag_id", "ñ"}, {"entity_type", 5}, {"x", nullptr}};
  written.clear();
  vault_file::appendRow(written, row);
  EXPECT_EQ(written, vault_file::dump(row));
}

class VaultFileTest : public VaultFixture {
protected:
  VaultDatabase &db = VaultDatabase::instance();

  // A vault file made in another folder under its own password and salt.
  std::string otherVaultFile(const std::string &password, const ColumnMap &note) {
    QTemporaryDir otherDir;
    // While in the temporary folder, createMasterKey overwrites the fixture's stored keys. The
    // caller reads the other vault's salt from them before creating its own key.
    db.setDirectory(otherDir.path());
    createMasterKey(password);
    ColumnMap map = note;
    db.entries<Note>().insert(map);
    auto file = db.transfer().exportDatabaseToBytes(password);
    db.setDirectory(dir_->path());
    EXPECT_TRUE(file);
    // A failed export is flagged by the EXPECT above and gives an empty string. The temporary
    // folder is removed when otherDir goes out of scope.
    return file.value_or("");
  }
};

TEST_F(VaultFileTest, ExportHasTheFileLayoutAndCarriesTheSevenLists) {
  createMasterKey("master");
  vault_samples::fill(db);
  auto bytes = db.transfer().exportDatabaseToBytes("master");
  ASSERT_TRUE(bytes);

  ColumnMap outer = ColumnMap::parse(*bytes);
  std::vector<std::string> names;
  for (auto &[name, value] : outer.items())
    names.push_back(name);
  // The outer member order is fixed: salt first, then the envelope's three.
  EXPECT_EQ(names, (std::vector<std::string>{"salt", "iv", "ciphertext", "hmac"}));
  // Re-dumping the parsed map gives the same bytes, so the file is compact JSON in this member
  // order.
  EXPECT_EQ(*bytes, outer.dump()); // no insignificant white space
  EXPECT_EQ(outer["salt"], keys().entries[kSaltKey]);

  // The stored derived key is base64 text; decoded, it opens the inner text directly.
  auto text = EncryptionHelper::decryptWithDerivedKey(outer["ciphertext"], outer["hmac"], outer["iv"],
                                                      *crypto::base64Decode(keys().entries[kDerivedKey]));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Correo ñandú"), std::string::npos); // UTF-8 as itself, not \u escapes
  ColumnMap inner = ColumnMap::parse(*text);
  EXPECT_EQ(inner, vault_samples::readLists(db)); // same members, same order, same maps
  EXPECT_EQ(*text, vault_file::dump(inner));
  EXPECT_EQ(inner["credentials"][0]["tags"], "work, casa");

  // A second export keeps the salt but draws a fresh IV, so the ciphertext and the MAC differ too.
  auto again = db.transfer().exportDatabaseToBytes("master");
  ColumnMap other = ColumnMap::parse(*again);
  EXPECT_EQ(other["salt"], outer["salt"]);
  for (const char *member : {"iv", "ciphertext", "hmac"})
    EXPECT_NE(other[member], outer[member]) << member;
}

TEST_F(VaultFileTest, EmptyVaultExportsSevenEmptyLists) {
  createMasterKey("master");
  auto bytes = db.transfer().exportDatabaseToBytes("master");
  ASSERT_TRUE(bytes);
  auto inner = db.transfer().importDatabaseFromBytes(*bytes, "master");
  ASSERT_TRUE(inner);
  // The seven lists appear in this order, each present even when empty.
  EXPECT_EQ(vault_file::dump(inner->content),
            R"({"credentials":[],"databases":[],"notes":[],"tokens":[],"servers":[],)"
            R"("tags":[],"entity_tags":[]})");
}

TEST_F(VaultFileTest, ExportWithAWrongPasswordOrNoKeyGivesNothingAndNeverAsksForAFile) {
  FakeFileDialogs &dialogs = installFakeFileDialogs();
  // A save answer is ready, so if a dialog were shown, the file would be written; saveAsked
  // staying 0 proves no dialog was shown.
  dialogs.saveAnswer = dir_->filePath("out.json");
  EXPECT_EQ(db.transfer().exportDatabaseToBytes("master"), std::nullopt); // no key stored
  createMasterKey("master");
  vault_samples::fill(db);
  // Password comparison is case-sensitive: "Master" is a wrong password.
  EXPECT_EQ(db.transfer().exportDatabaseToBytes("Master"), std::nullopt);
  EXPECT_FALSE(vault_file_choice::exportToChosenFile(db.transfer(), "wrong"));
  EXPECT_EQ(dialogs.saveAsked, 0);
  EXPECT_FALSE(QFile::exists(dir_->filePath("out.json")));
}

// Each kind, the links and the tags are read on threads of their own and
// sealed as they come: any one of them failing ends the export with nothing,
// on its own connections and inside a transaction alike.
TEST_F(VaultFileTest, ExportOfAVaultWithATableGoneGivesNothing) {
  createMasterKey("master");
  vault_samples::fill(db);
  for (const char *table : {"credentials", "servers", "entity_tags", "tags"}) {
    for (bool inTransaction : {false, true}) {
      SCOPED_TRACE(std::string(table) + (inTransaction ? ", in a transaction" : ""));
      // The rename runs inside BEGIN. Without a transaction it is committed and undone by renaming
      // back; inside one it is rolled back.
      db.database().exec("BEGIN");
      db.database().exec(std::string("ALTER TABLE ") + table + " RENAME TO gone");
      if (!inTransaction)
        db.database().exec("COMMIT");
      EXPECT_EQ(db.transfer().exportDatabaseToBytes("master"), std::nullopt);
      db.database().exec(inTransaction ? std::string("ROLLBACK")
                                       : std::string("ALTER TABLE gone RENAME TO ") + table);
      // Once the table is back, the same export must succeed, so the earlier failure came from the
      // missing table.
      EXPECT_TRUE(db.transfer().exportDatabaseToBytes("master")) << "whole again";
    }
  }
}

TEST_F(VaultFileTest, ExportWritesTheChosenFileAndImportReadsIt) {
  createMasterKey("master");
  vault_samples::fill(db);
  FakeFileDialogs &dialogs = installFakeFileDialogs();
  const QString path = dir_->filePath("exported.json");
  writeFile(path, std::string(100000, 'x')); // replaced entirely

  // No save answer has been set yet, so the dialog counts as cancelled and nothing is written.
  EXPECT_FALSE(vault_file_choice::exportToChosenFile(db.transfer(), "master")); // cancelled
  dialogs.saveAnswer = path;
  ASSERT_TRUE(vault_file_choice::exportToChosenFile(db.transfer(), "master"));
  EXPECT_EQ(dialogs.lastTitle, "Guardar base de datos exportada");
  EXPECT_EQ(dialogs.lastProposedName, "exported_data.json");
  const std::string bytes = readFile(path);
  ASSERT_EQ(bytes.front(), '{');
  ASSERT_EQ(bytes.back(), '}');

  // Likewise with no open answer: the import is cancelled and gives nothing.
  EXPECT_EQ(vault_file_choice::importChosenFile("master"), std::nullopt); // cancelled
  dialogs.openAnswer = path;
  auto inner = vault_file_choice::importChosenFile("master");
  EXPECT_EQ(dialogs.lastExtension, "json");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->content, vault_samples::readLists(db));
}

// Opening a file stores nothing: the keys and rows stay as they were until
// the merge commits (tested with the merge sequence).
TEST_F(VaultFileTest, OpeningAFileUnderAnotherKeyStoresNothing) {
  const std::string file = otherVaultFile("file password", smallNote("from the file"));
  // Read before createMasterKey replaces the stored keys. This is still the other vault's salt.
  const std::string fileSalt = keys().entries[kSaltKey];

  createMasterKey("local password");
  vault_samples::fill(db);
  const auto keysBefore = keys().entries;
  const auto rawBefore = vault_samples::rawRows(db);

  auto opened = db.transfer().importDatabaseFromBytes(file, "file password");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->content["notes"][0]["title"], "from the file");
  EXPECT_EQ(opened->salt, fileSalt);
  // The returned key is the one derived from the file's password and the file's own salt, not from
  // the local ones.
  EXPECT_EQ(opened->key, EncryptionHelper::deriveKey("file password", fileSalt));
  EXPECT_EQ(keys().entries, keysBefore);
  EXPECT_EQ(vault_samples::rawRows(db), rawBefore);
}

// Every one-byte change of a real file, and every other kind of bad file:
// nothing is imported, and the keys and every row stay exactly as they were.
TEST_F(VaultFileTest, DamagedFilesImportNothingAndChangeNothing) {
  const std::string file = otherVaultFile("file password", smallNote("n"));
  createMasterKey("local password");
  vault_samples::fill(db);
  const auto keysBefore = keys().entries;
  const auto rawBefore = vault_samples::rawRows(db);

  FakeFileDialogs &dialogs = installFakeFileDialogs();
  dialogs.openAnswer = dir_->filePath("import.json");
  // Counts as a failure only when the import gives nothing and both the stored keys and every raw
  // row are unchanged.
  auto importFails = [&](const std::string &bytes, const std::string &password = "file password") {
    writeFile(*dialogs.openAnswer, bytes);
    return vault_file_choice::importChosenFile(password) == std::nullopt && keys().entries == keysBefore &&
           vault_samples::rawRows(db) == rawBefore;
  };

  // Flipping the low bit of each byte in turn breaks either the JSON or the base64, or changes
  // data under the MAC. Every such file must be refused.
  for (size_t i = 0; i < file.size(); ++i) {
    std::string flipped = file;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_TRUE(importFails(flipped)) << "byte " << i << " of " << file.size();
  }

  const ColumnMap outer = ColumnMap::parse(file);
  // Gives the outer file with one member replaced by the value, or removed when the value is
  // nullopt.
  auto with = [&](const char *member, std::optional<ColumnMap> value) {
    ColumnMap o = outer;
    if (value)
      o[member] = *value;
    else
      o.erase(member);
    return o.dump();
  };
  const std::pair<const char *, std::string> bad[] = {
      {"empty", ""},
      {"truncated by one", file.substr(0, file.size() - 1)},
      {"truncated by half", file.substr(0, file.size() / 2)},
      {"not JSON", "not a vault file"},
      {"a JSON array", "[" + file + "]"},
      {"salt a number", with("salt", 12345)},
      {"iv null", with("iv", nullptr)},
      {"ciphertext an object", with("ciphertext", ColumnMap::object())},
      {"no hmac", with("hmac", std::nullopt)},
      {"upper-case hmac", with("hmac", upperCase(outer["hmac"]))},
      {"invalid UTF-8", file.substr(0, 9) + "\xC3(" + file.substr(11)},
  };
  for (const auto &[what, bytes] : bad)
    EXPECT_TRUE(importFails(bytes)) << what;
  EXPECT_TRUE(importFails(file, "local password")) << "wrong password";
  EXPECT_TRUE(importFails(file, "file password ")) << "password with a trailing space";

  // The unaltered file imports, so the refusals above come from the damage alone.
  writeFile(*dialogs.openAnswer, file);
  EXPECT_TRUE(vault_file_choice::importChosenFile("file password")); // the file itself is fine
}

// Export, then the import merge into an emptied vault: the seven lists come
// back exactly, order included.
TEST_F(VaultFileTest, ExportThenImportIntoAnEmptyVaultRoundTripsTheSevenLists) {
  createMasterKey("master");
  vault_samples::fill(db);
  const ColumnMap original = vault_samples::readLists(db);
  auto file = db.transfer().exportDatabaseToBytes("master");
  ASSERT_TRUE(file);
  // The vault is deleted and recreated under the same stored key, so the merge below starts from
  // empty tables.
  db.deleteDatabaseFile();
  db.createDatabase(); // a new vault under the same key

  auto opened = db.transfer().importDatabaseFromBytes(*file, "master");
  ASSERT_TRUE(opened);
  const ColumnMap *inner = &opened->content;
  EntryLists imported;
  // Each kind's entries are rebuilt from the file list named in that kind's info, into the
  // matching EntryList.
  forEachEntryKind([&]<class R>() {
    for (const auto &map : (*inner)[R::info().fileList])
      std::get<EntryList<R>>(imported).push_back(R::fromMap(map));
  });
  ImportConflictResult result = db.merge().detectConflicts(imported);
  ImportDecisions decisions;
  // With the vault empty, every entry is imported-only, and each is marked to be added.
  forEachEntryKind([&]<class R>() {
    for (const R &entry : result.of<R>().importedOnly)
      decisions.set(entry, PresenceResolutionAction::add);
  });
  // The entries, then the tags, then the links are written inside one transaction. It is committed
  // only after all three, so the comparison sees the whole import.
  SQLite::Transaction tx(db.database());
  db.merge().applyImportDecisions(result, decisions, imported, &tx);
  for (const auto &row : (*inner)["tags"])
    db.tags().insertTagFromMap(row);
  for (const auto &row : (*inner)["entity_tags"])
    db.tags().insertEntityTagFromMap(row);
  tx.commit();
  EXPECT_EQ(vault_samples::readLists(db), original);
}

// The export writes its text itself, in buffers sized beforehand; it must be
// byte for byte what dump() of the seven lists as the reads give them makes.
// A varied vault: every kind, many entries, texts with every control
// character, quotes, backslashes and non-ASCII, empty and missing values,
// tags and links (one of them dangling), a tag name holding malformed UTF-8,
// and a note whose escapes make its text several times its size.
TEST_F(VaultFileTest, ExportTextIsDumpOfTheReadsForAVariedVault) {
  createMasterKey("master");
  std::string controls;
  for (int c = 1; c < 0x20; ++c)
    controls += static_cast<char>(c);
  controls += "\x7f\"\\/";
  // Six texts. The last one's 8000 newlines are each escaped as two bytes, nearly doubling that
  // note's written size.
  const std::string texts[] = {
      "", "plain", "ñandú 🔑 ü", controls, "tab\there \"q\" back\\slash", std::string(8000, '\n') + "end"};
  std::vector<std::string> ids;
  for (size_t i = 0; i < 30; ++i) {
    const std::string &t = texts[i % std::size(texts)];
    const std::string &u = texts[(i + 1) % std::size(texts)];
    // Every fourth credential gets no dates or count, so those members are written as null.
    const bool withDates = i % 4 != 0;
    ColumnMap credential = {{"service_name", "svc " + std::to_string(i) + t},
                            {"username", u},
                            {"email", t},
                            {"password", u + t},
                            {"is_favorite", static_cast<int>(i % 2)}};
    if (withDates)
      credential.update({{"created_at", "2024-05-01T10:00:00.123456"},
                         {"modified_at", "2024-05-02T11:30:00.000"},
                         {"modification_count", static_cast<int>(i)}});
    db.entries<Credential>().insert(credential);
    ids.push_back(credential["id"].get<std::string>());
    ColumnMap database = {{"host", t},
                          {"port", std::to_string(i)},
                          {"username", u},
                          {"password", t},
                          {"db_name", "db" + u},
                          {"db_type", "PostgreSQL"},
                          {"notes", u},
                          {"is_favorite", 1},
                          {"created_at", "2024-05-01"},
                          {"modified_at", "2024-05-01"}};
    db.entries<DatabaseAccess>().insert(database);
    ColumnMap note = {{"title", "nota " + t},
                      {"content", u + t},
                      {"created_at", "2024-05-01T10:00:00.000"},
                      {"modified_at", "2024-05-01T10:00:00.000"}};
    db.entries<Note>().insert(note);
    ids.push_back(note["id"].get<std::string>());
    ColumnMap server = {
        {"host", "srv" + t}, {"username", u}, {"password_or_key", t},       {"port", "22"},
        {"provider", u},     {"notes", t},    {"created_at", "2024-05-01"}, {"modified_at", "2024-05-01"}};
    db.entries<ServerAccess>().insert(server);
    ColumnMap token = {{"service_name", "api" + u},  {"key_type", t}, {"token_value", u},
                       {"expiration_date", t},       {"notes", u},    {"created_at", "2024-05-01"},
                       {"modified_at", "2024-05-01"}};
    db.entries<Token>().insert(token);
    ids.push_back(token["id"].get<std::string>());
  }
  db.tags().insertTag("work");
  db.tags().insertTag("casa \"ñ\" \\ 🔑");
  // Inserted with raw SQL so that a name holding malformed UTF-8 reaches the table.
  db.database().exec("INSERT INTO tags (id, name) VALUES ('t-bad', 'bad \xC3( name')");
  const auto tags = db.tags().getAllTags();
  const char *types[] = {"credential", "note", "token"};
  // Each iteration pushed a credential, a note and a token id, so i % 3 gives each link its
  // entry's own kind. Entry i gets the first (i % 3) + 1 tags; for example, i = 4 is a note with
  // two tags.
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t k = 0; k <= i % tags.size(); ++k)
      db.tags().addTagToEntity(ids[i], tags[k]["id"].get<std::string>(), types[i % 3]);
  // A link to an id no entry has must still be exported.
  db.tags().addTagToEntity("no-such-entry", tags[0]["id"].get<std::string>(), "note");

  auto exportedText = [&] {
    auto bytes = db.transfer().exportDatabaseToBytes("master");
    EXPECT_TRUE(bytes);
    // If the export fails, the "{}" fallback keeps parse from throwing. The lambda then returns an
    // empty text, which the comparison flags.
    const ColumnMap outer = ColumnMap::parse(bytes.value_or("{}"));
    EXPECT_EQ(bytes.value_or(""), outer.dump());
    return EncryptionHelper::decryptWithDerivedKey(outer.value("ciphertext", ""), outer.value("hmac", ""),
                                                   outer.value("iv", ""),
                                                   *crypto::base64Decode(keys().entries[kDerivedKey]))
        .value_or("");
  };
  // Compares sizes first, then reports only the offset of the first difference, rather than
  // printing megabytes of text.
  auto expectSame =
      [](const std::string &text, const std::string &expected, const char *when) {
        EXPECT_EQ(text.size(), expected.size()) << when;
        EXPECT_TRUE(text == expected)
            << when << ": the first difference at byte "
            << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first - text.begin();
      };
  const std::string expected = vault_file::dump(vault_samples::readLists(db));
  // 1 << 20 is one MiB.
  ASSERT_GT(expected.size(), size_t{1} << 20) << "large enough to cross every buffer's first size";
  expectSame(exportedText(), expected, "outside a transaction");

  // Inside an open transaction the export sees its writes not yet committed.
  SQLite::Transaction tx(db.database());
  db.tags().insertTag("sin confirmar");
  db.tags().addTagToEntity(ids[0], db.tags().getAllTags().back()["id"].get<std::string>(), "credential");
  const std::string pending = vault_file::dump(vault_samples::readLists(db));
  // The pending tag and link must change the expected text; otherwise this check would prove
  // nothing.
  ASSERT_NE(pending, expected);
  expectSame(exportedText(), pending, "inside a transaction");
}

// The file written in place around its ciphertext is the one the sealer's
// own map gives, whatever the cut of the inner text into pieces.
TEST(VaultEnvelope, FileBuiltInPlaceMatchesTheSealersMap) {
  const crypto::Bytes key = testKey();
  std::string text;
  // 3 MiB of printable ASCII from space to 'y'.
  for (int i = 0; i < (3 << 20); ++i)
    text += static_cast<char>(' ' + i % 90);
  // A fixed salt text that the builder copies into the file as it is.
  const std::string salt = "c2FsdCBvZiB0aGUgdmF1bHQ=";
  // Megabytes take the HMAC on a second thread.
  for (size_t length :
       {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100000}, size_t{3} << 19}) {
    const std::string_view whole = std::string_view(text).substr(0, length);
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, length / 2, length}) {
      cut = std::min(cut, whole.size());
      // The third argument is the length the builder sizes its buffer for. The callback feeds the
      // sealer that writes the ciphertext into the file.
      const std::string file = vault_file::buildFrom(salt, key, length, [&](EnvelopeSealer &sealer) {
        sealer.feed(whole.substr(0, cut));
        sealer.feed(whole.substr(cut));
      });
      // Spare capacity under one block shows the string was sized from the length before sealing.
      EXPECT_LT(file.capacity() - file.size(), 16u) << "sized beforehand";
      auto envelope = vault_file::parseEnvelope(file);
      ASSERT_TRUE(envelope);
      EXPECT_EQ(envelope->salt, salt);
      EXPECT_EQ(
          EncryptionHelper::decryptWithDerivedKey(envelope->ciphertext, envelope->hmac, envelope->iv, key),
          whole)
          << "length " << length << ", cut at " << cut;
      ColumnMap outer = ColumnMap::parse(file);
      EXPECT_EQ(file, outer.dump()) << "the same text as the map of the four members";
      // ciphertextSize predicts the base64 ciphertext length from the plaintext length, and the
      // builder's sizing rests on it.
      EXPECT_EQ(envelope->ciphertext.size(), EnvelopeSealer::ciphertextSize(length));
    }
  }
  // A bound too small: the file grows past its first room, the HMAC behind
  // still takes every byte.
  for (size_t bound : {size_t{0}, size_t{1} << 20}) {
    const std::string file = vault_file::buildFrom(salt, key, bound, [&](EnvelopeSealer &sealer) {
      for (size_t at = 0; at < text.size(); at += 300001)
        sealer.feed(std::string_view(text).substr(at, 300001));
    });
    auto envelope = vault_file::parseEnvelope(file);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(
        EncryptionHelper::decryptWithDerivedKey(envelope->ciphertext, envelope->hmac, envelope->iv, key),
        text)
        << "bound " << bound;
  }
}
