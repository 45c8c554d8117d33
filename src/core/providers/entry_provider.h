#pragma once

#include "core/model/entry_kinds.h"
#include "core/providers/notifying_store.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The in-memory list of one entry kind, kept in step with the database. Every
// change goes to the vault database first and reaches the list once it succeeded (the
// favourite toggle flips first and flips back on failure); a failure throws and leaves the list
// as it was.
template <class R> class EntryProvider : public NotifyingStore {
public:
  using NotifyingStore::NotifyingStore;

  // In the order the database gave them, added entries at the end.
  const std::vector<R> &entries() const { return entries_; }

  // Notifies, reads the whole kind anew, notifies again. Gives the number of
  // rows that could not be read and are not in the list.
  size_t load();
  // The same with a list read elsewhere (all kinds at once, or on a
  // worker): notifies, then takes the list and notifies again, or throws
  // the read's error and keeps the old list. Gives the former list back, so
  // that the caller may free it elsewhere (a large one takes a while).
  std::vector<R> loadFrom(std::vector<R> entries, std::exception_ptr error);
  // Inserts the record's map and appends the record as given (without the
  // id the insert may have made).
  void add(const R &record);
  // Writes the row; replaces the first element with the record's id and
  // notifies, or does neither when no element has that id.
  void update(const R &record);
  // The same, with `alsoWrite` (the entry's tag links, say) run after the row
  // in one transaction: all of it is stored or none of it, and the list
  // changes only once it is committed.
  void add(const R &record, const std::function<void()> &alsoWrite);
  void update(const R &record, const std::function<void()> &alsoWrite);
  // Deletes the row and every element with the id; always notifies.
  void remove(const std::string &id);
  // Flips the flag in the list, then writes "is_favorite" alone; a failing
  // write flips it back, notifies and throws. Does nothing for an id that is
  // not in the list.
  void toggleFavorite(const std::string &id);
  // The first element with the id, without asking the database.
  std::optional<R> getById(const std::string &id) const;
  // Empties the list; the database is not touched.
  void clear();
  // Moves on whenever elements may have changed places (load, add, delete,
  // clear), so a view that keeps positions in the list can tell they are stale.
  uint64_t revision() const { return revision_; }

private:
  void replaceInList(const R &record);
  std::vector<R> entries_;
  uint64_t revision_ = 0;
};

#define QUORV_ENTRY_PROVIDER(kind, R) extern template class EntryProvider<R>;
QUORV_ENTRY_KINDS(QUORV_ENTRY_PROVIDER)
#undef QUORV_ENTRY_PROVIDER
