#include "core/database/import_merge.h"

#include "core/crypto/crypto.h"
#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "core/model/id_index.h"
#include "core/util/ulid.h"

#include <QString>
#include <stdexcept>
#include <string_view>

std::string toString(ConflictResolutionAction action) {
  switch (action) {
  case ConflictResolutionAction::keepLocal:
    return "ConflictResolutionAction.keepLocal";
  case ConflictResolutionAction::overwriteWithImported:
    return "ConflictResolutionAction.overwriteWithImported";
  case ConflictResolutionAction::keepBoth:
    return "ConflictResolutionAction.keepBoth";
  }
  return {};
}

std::string toString(PresenceResolutionAction action) {
  switch (action) {
  case PresenceResolutionAction::keep:
    return "PresenceResolutionAction.keep";
  case PresenceResolutionAction::remove:
    return "PresenceResolutionAction.remove";
  case PresenceResolutionAction::add:
    return "PresenceResolutionAction.add";
  case PresenceResolutionAction::ignore:
    return "PresenceResolutionAction.ignore";
  }
  return {};
}

bool ImportConflictResult::hasConflicts() const {
  bool any = false;
  forEachEntryKind([&]<class R>() {
    const auto &k = of<R>();
    any = any || !k.conflicts.empty() || !k.localOnly.empty() || !k.importedOnly.empty();
  });
  return any;
}

namespace import_merge {

namespace {

// The parts of a kind's natural key, joined with "|"; `lower` parts are
// lower-cased, ports are taken as they are.
template <class R> struct KeyPart {
  std::string R::*member;
  bool lower;
};

// The key's parts, from the kind's field table.
template <class R> const std::vector<KeyPart<R>> &keyParts() {
  static const std::vector<KeyPart<R>> parts = [] {
    std::vector<KeyPart<R>> p;
    for (const FieldDef<R> *f : fieldsOnScreen<R>([](const FieldShows &s) { return s.key.at; }))
      p.push_back({std::get<std::string R::*>(f->member), !f->shows.key.exact});
    return p;
  }();
  return parts;
}

std::string lower(const std::string &text) {
  // QString's mapping is Unicode's own, whatever the locale.
  bool ascii = true;
  for (unsigned char c : text)
    ascii = ascii && c < 0x80;
  if (!ascii)
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
  std::string out = text;
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

} // namespace

// Wipes the keys it watches when it goes: they hold decrypted names.
struct WipedKeys {
  std::vector<std::string> keys;
  ~WipedKeys() {
    for (std::string &k : keys)
      crypto::wipe(k);
  }
};

template <class R> std::string naturalKey(const R &entry) {
  // Keys hold decrypted names: sized once, so no grown buffer is freed
  // unwiped, and each lowered part is wiped once appended.
  size_t size = 0;
  for (const auto &part : keyParts<R>())
    size += (entry.*part.member).size() + 1;
  std::string key;
  // Lower-casing lengthens UTF-8 text by half at the most: twice is room enough.
  key.reserve(size * 2);
  bool first = true;
  for (const auto &part : keyParts<R>()) {
    if (!first)
      key += '|';
    first = false;
    if (part.lower) {
      std::string lowered = lower(entry.*part.member);
      key += lowered;
      crypto::wipe(lowered);
    } else {
      key += entry.*part.member;
    }
  }
  return key;
}

template <class R> bool sameEntry(const R &a, const R &b) {
  for (const auto &f : EntryTraits<R>::fields()) {
    bool equal = std::visit([&](auto member) { return a.*member == b.*member; }, f.member);
    if (!equal)
      return false;
  }
  return true;
}

#define QUORV_MERGE_KIND(kind, R)                                                                            \
  template std::string naturalKey<R>(const R &);                                                             \
  template bool sameEntry<R>(const R &, const R &);
QUORV_ENTRY_KINDS(QUORV_MERGE_KIND)
#undef QUORV_MERGE_KIND

} // namespace import_merge

namespace {

// An id as a message names it: a hostile file's may be long.
std::string shownId(const std::string &id) {
  constexpr qsizetype kMost = 64;
  const QString text = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
  return text.size() <= kMost ? text.toStdString() : (text.left(kMost) + QChar(0x2026)).toStdString();
}

template <class R> const std::string &requireId(const R &entry) {
  if (!entry.id)
    throw VaultError(std::string("An entry of \"") + R::info().table + "\" has no id.");
  return *entry.id;
}

} // namespace

template <class R>
void VaultMerge::detectKind(std::vector<R> &local, const std::vector<R> &imported, KindConflicts<R> &out) {
  using import_merge::naturalKey;
  using import_merge::sameEntry;
  // Positions in `local` of each conflict's record and of each local-only one.
  std::vector<uint32_t> matchedLocal, localOnlyAt;
  // Flat indexes over views of the lists; walked from the end, a repeated id
  // or key keeps its last entry. They go before the records are moved.
  {
    import_merge::WipedKeys held;
    std::vector<std::string> &localKeys = held.keys;
    localKeys.reserve(local.size() + 1);
    for (const R &entry : local) {
      requireId(entry);
      localKeys.push_back(naturalKey(entry));
    }
    IdIndex localById(local.size()), localByKey(local.size());
    for (size_t i = local.size(); i-- > 0;) {
      localById.insert(*local[i].id, static_cast<uint32_t>(i));
      localByKey.insert(localKeys[i], static_cast<uint32_t>(i));
    }
    // Two entries under one id would be one row: one of them lost without a word.
    IdIndex importedIds(imported.size());
    for (size_t n = 0; n < imported.size(); ++n)
      if (!importedIds.insert(requireId(imported[n]), static_cast<uint32_t>(n)))
        throw ConversionError(std::string("Two entries of \"") + R::info().fileList + "\" have the id \"" +
                              shownId(*imported[n].id) + "\".");

    out.importedCount = imported.size();
    for (size_t n = 0; n < imported.size(); ++n) {
      const R &entry = imported[n];
      uint32_t match = IdIndex::kNone;
      const uint32_t byId = localById.at(*entry.id);
      if (byId != IdIndex::kNone && !sameEntry(local[byId], entry)) {
        match = byId;
      } else {
        std::string key = naturalKey(entry);
        const uint32_t byKey = localByKey.at(key);
        crypto::wipe(key);
        if (byKey != IdIndex::kNone && !sameEntry(local[byKey], entry))
          match = byKey;
      }
      if (match != IdIndex::kNone) {
        matchedLocal.push_back(match);
        out.conflictSource.push_back(n);
      }
    }
    for (size_t i = 0; i < local.size(); ++i)
      if (importedIds.at(*local[i].id) == IdIndex::kNone)
        localOnlyAt.push_back(static_cast<uint32_t>(i));
    for (size_t n = 0; n < imported.size(); ++n)
      if (localById.at(*imported[n].id) == IdIndex::kNone)
        out.importedOnlySource.push_back(n);
  }

  // The local records the lists view are moved into the result, each once
  // however many lists view it, and only then viewed: `localRecords` never
  // grows after that.
  std::vector<uint32_t> heldAt(local.size(), IdIndex::kNone);
  size_t kept = 0;
  for (const std::vector<uint32_t> *viewed : {&matchedLocal, &localOnlyAt})
    for (uint32_t i : *viewed)
      if (heldAt[i] == IdIndex::kNone) {
        heldAt[i] = 0; // kept; numbered below, in the local order
        ++kept;
      }
  out.localRecords.reserve(kept);
  for (size_t i = 0; i < local.size(); ++i)
    if (heldAt[i] != IdIndex::kNone) {
      heldAt[i] = static_cast<uint32_t>(out.localRecords.size());
      out.localRecords.push_back(std::move(local[i]));
    }

  out.conflicts.reserve(matchedLocal.size());
  for (size_t k = 0; k < matchedLocal.size(); ++k)
    out.conflicts.push_back({out.localRecords[heldAt[matchedLocal[k]]], imported[out.conflictSource[k]]});
  out.localOnly.items_.reserve(localOnlyAt.size());
  for (uint32_t i : localOnlyAt)
    out.localOnly.items_.push_back(&out.localRecords[heldAt[i]]);
  out.importedOnly.items_.reserve(out.importedOnlySource.size());
  for (size_t n : out.importedOnlySource)
    out.importedOnly.items_.push_back(&imported[n]);
}

ImportConflictResult VaultMerge::detectConflicts(const ImportedLists &imported, bool againstEmptyVault) {
  return detectConflicts(againstEmptyVault ? VaultLoad() : db_.loadAll(), imported);
}

ImportConflictResult VaultMerge::detectConflicts(VaultLoad &&local, const ImportedLists &imported) {
  ImportConflictResult result;
  forEachEntryKind([&]<class R>() {
    auto &part = local.part<R>();
    if (part.error)
      std::rethrow_exception(part.error);
    // A local row the read left out could not be compared: no merge over it.
    if (part.unreadError)
      std::rethrow_exception(part.unreadError);
    detectKind<R>(part.entries, std::get<ImportedList<R>>(imported), result.mutableOf<R>());
    // What the result did not take is not needed any more.
    std::vector<R>().swap(part.entries);
  });
  return result;
}

template <class R>
void VaultMerge::applyKind(const KindConflicts<R> &found, const ImportDecisions &decisions,
                           const std::vector<R> &imported, std::vector<ImportCopy> &copies) {
  using import_merge::naturalKey;
  // The decisions are keyed by the records of this result: the list must be
  // the one they were detected on.
  bool sameList = imported.size() == found.importedCount;
  for (size_t k = 0; sameList && k < found.conflicts.size(); ++k)
    sameList = imported[found.conflictSource[k]].id == found.conflicts[k].imported.id;
  for (size_t k = 0; sameList && k < found.importedOnly.size(); ++k)
    sameList = imported[found.importedOnlySource[k]].id == found.importedOnly[k].id;
  if (!sameList)
    throw std::logic_error("The imported entries differ from those the conflicts were detected on.");

  std::vector<const ConflictRecord<R> *> ownRecord(imported.size(), nullptr);
  import_merge::WipedKeys held;
  held.keys.reserve(found.conflicts.size()); // never moved: the map views them
  std::unordered_map<std::string_view, const ConflictRecord<R> *> firstByKey;
  for (size_t k = 0; k < found.conflicts.size(); ++k) {
    ownRecord[found.conflictSource[k]] = &found.conflicts[k];
    held.keys.push_back(naturalKey(found.conflicts[k].imported));
    firstByKey.try_emplace(held.keys.back(), &found.conflicts[k]);
  }
  std::vector<bool> importedOnly(imported.size(), false);
  for (size_t n : found.importedOnlySource)
    importedOnly[n] = true;

  for (size_t n = 0; n < imported.size(); ++n) {
    const R &entry = imported[n];
    // An entry's own record decides; the natural key only stands in for an
    // entry that has none.
    const ConflictRecord<R> *record = ownRecord[n];
    if (!record) {
      std::string key = naturalKey(entry);
      auto it = firstByKey.find(key);
      record = it == firstByKey.end() ? nullptr : it->second;
      crypto::wipe(key);
    }
    if (!record) {
      if (!importedOnly[n])
        db_.entries<R>().upsert(entry);
      continue;
    }
    switch (decisions.conflictAction(*record).value_or(ConflictResolutionAction::keepLocal)) {
    case ConflictResolutionAction::overwriteWithImported:
      db_.entries<R>().upsert(entry);
      break;
    case ConflictResolutionAction::keepBoth: {
      R copy = entry;
      copy.id = newUlid();
      copy.*EntryTraits<R>::title += " (copy)";
      ColumnMap map = copy.toMap();
      db_.entries<R>().insert(map);
      copies.push_back({R::info().entityType, *entry.id, *copy.id});
      break;
    }
    case ConflictResolutionAction::keepLocal:
      break;
    }
  }
  for (const R &entry : found.localOnly)
    if (decisions.presenceAction(entry) == PresenceResolutionAction::remove)
      db_.entries<R>().remove(requireId(entry));
  for (const R &entry : found.importedOnly)
    if (decisions.presenceAction(entry) == PresenceResolutionAction::add)
      db_.entries<R>().upsert(entry);
}

std::vector<ImportCopy> VaultMerge::applyImportDecisions(const ImportConflictResult &result,
                                                         const ImportDecisions &decisions,
                                                         const ImportedLists &imported,
                                                         SQLite::Transaction *outer) {
  // All of the merge or none of it; a caller that adds more to the same
  // import passes its own open transaction and commits it itself.
  std::optional<SQLite::Transaction> own;
  if (!outer)
    own.emplace(db_.database());
  std::vector<ImportCopy> copies;
  forEachEntryKind([&]<class R>() {
    applyKind<R>(result.of<R>(), decisions, std::get<ImportedList<R>>(imported), copies);
  });
  if (own)
    own->commit();
  return copies;
}
