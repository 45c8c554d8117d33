/*
 * Keeps one entry kind's list in memory beside its vault table, which it reaches through the
 * database singleton's entries<R>() accessor. Most changes write to the database first and touch
 * entries_ only once that call has returned, so a throw leaves the list as it was. toggleFavorite
 * is the one exception: it flips the flag first and undoes the flip on failure. Changes emit
 * changed(), load, add, remove and clear also bump revision_, and every kind in QUORV_ENTRY_KINDS
 * is instantiated here to match the header's extern declarations.
 */
#include "core/providers/entry_provider.h"

#include "core/database/vault_database.h"

#include <algorithm>

template <class R> size_t EntryProvider<R>::load() {
  // The list is notified before the read as well as after it. If getAll throws, the second
  // notification and the revision bump never happen, and entries_ keeps its old contents.
  notifyListeners();
  size_t unread = 0;
  entries_ = VaultDatabase::instance().entries<R>().getAll(&unread);
  ++revision_;
  notifyListeners();
  return unread;
}

template <class R>
std::vector<R> EntryProvider<R>::loadFrom(std::vector<R> entries, std::exception_ptr error) {
  notifyListeners();
  if (error)
    std::rethrow_exception(error);
  // Swapping instead of assigning puts the old list into the parameter, which is then returned, so
  // it is destroyed wherever the caller releases it.
  entries_.swap(entries);
  ++revision_;
  notifyListeners();
  return entries;
}

template <class R> void EntryProvider<R>::add(const R &record) {
  VaultDatabase::instance().entries<R>().insert(record.toMap());
  entries_.push_back(record);
  ++revision_;
  notifyListeners();
}

template <class R> void EntryProvider<R>::update(const R &record) {
  VaultDatabase::instance().entries<R>().update(record);
  replaceInList(record);
}

namespace {
// Both writes run inside one SQLite::Transaction. If either throws, the transaction is destroyed
// without a commit and both are rolled back, so callers change the list only after this returns.
template <class Write> void inOneTransaction(Write &&write, const std::function<void()> &alsoWrite) {
  SQLite::Transaction tx(VaultDatabase::instance().database());
  write();
  if (alsoWrite)
    alsoWrite();
  tx.commit(); // a throw on the way rolls everything back
}
} // namespace

template <class R> void EntryProvider<R>::add(const R &record, const std::function<void()> &alsoWrite) {
  inOneTransaction([&] { VaultDatabase::instance().entries<R>().insert(record.toMap()); }, alsoWrite);
  entries_.push_back(record);
  notifyListeners();
}

template <class R> void EntryProvider<R>::update(const R &record, const std::function<void()> &alsoWrite) {
  inOneTransaction([&] { VaultDatabase::instance().entries<R>().update(record); }, alsoWrite);
  replaceInList(record);
}

template <class R> void EntryProvider<R>::replaceInList(const R &record) {
  // Matching is by id alone. Only the first match is replaced; later elements with the same id are
  // left alone.
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const R &e) { return e.id == record.id; });
  if (it == entries_.end())
    return;
  *it = record;
  notifyListeners();
}

template <class R> void EntryProvider<R>::remove(const std::string &id) {
  VaultDatabase::instance().entries<R>().remove(id);
  std::erase_if(entries_, [&](const R &e) { return e.id == id; });
  ++revision_;
  notifyListeners();
}

template <class R> void EntryProvider<R>::toggleFavorite(const std::string &id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const R &e) { return e.id == id; });
  if (it == entries_.end())
    return;
  // The old value is kept so that the catch block restores exactly what the database still holds.
  const bool before = it->isFavorite;
  it->isFavorite = !before;
  try {
    VaultDatabase::instance().entries<R>().setFavorite(id, it->isFavorite);
  } catch (...) {
    // The list goes back to what the database still holds.
    it->isFavorite = before;
    notifyListeners();
    throw;
  }
  notifyListeners();
}

template <class R> std::optional<R> EntryProvider<R>::getById(const std::string &id) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const R &e) { return e.id == id; });
  if (it == entries_.end())
    return std::nullopt;
  return *it;
}

template <class R> void EntryProvider<R>::clear() {
  // Assigning a fresh vector gives up the old storage as well, which clear() would keep.
  entries_ = std::vector<R>();
  ++revision_;
  notifyListeners();
}

#define QUORV_ENTRY_PROVIDER(kind, R) template class EntryProvider<R>;
QUORV_ENTRY_KINDS(QUORV_ENTRY_PROVIDER)
#undef QUORV_ENTRY_PROVIDER
