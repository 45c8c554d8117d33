#pragma once

#include "core/database/import_merge.h"

#include <tuple>
#include <type_traits>
#include <vector>

namespace imported_lists_detail {
template <class R> const std::vector<R> &givenOr(const std::vector<R> &empty) {
  return empty;
}
template <class R, class G, class... More>
const std::vector<R> &givenOr(const std::vector<R> &empty, const std::vector<G> &first, const More &...more) {
  if constexpr (std::is_same_v<R, G>)
    return first;
  else
    return givenOr(empty, more...);
}
} // namespace imported_lists_detail

// The lists a merge compares: the given ones, held by the caller, in their
// kinds' places, and an empty list for every other kind of the registry.
template <class... R> ImportedLists importedLists(const std::vector<R> &...given) {
  static const EntryLists none;
  return std::apply(
      [&](const auto &...empty) { return ImportedLists{imported_lists_detail::givenOr(empty, given...)...}; },
      none);
}
