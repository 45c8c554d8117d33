#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Positions in a list by id, for lists of tens of thousands of entries: one
// flat table of slots (no node per id), filled once and then only read. The
// ids are views into the list, which must outlive the index.
class IdIndex {
public:
  static constexpr uint32_t kNone = UINT32_MAX;

  explicit IdIndex(size_t expected = 0) {
    size_t capacity = 16;
    while (capacity < expected * 2)
      capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }

  // Adds `position` under `id`; the first position of an id stays, and
  // gives back false for a later one.
  bool insert(std::string_view id, uint32_t position) {
    if ((count_ + 1) * 2 > slots_.size())
      grow();
    Slot &slot = find(id);
    if (slot.position != kNone)
      return false;
    slot = {id, position};
    ++count_;
    return true;
  }

  // The first position of `id`, or kNone.
  uint32_t at(std::string_view id) const { return const_cast<IdIndex *>(this)->find(id).position; }

private:
  struct Slot {
    std::string_view id;
    uint32_t position = kNone;
  };

  Slot &find(std::string_view id) {
    size_t i = std::hash<std::string_view>()(id) & mask_;
    while (slots_[i].position != kNone && slots_[i].id != id)
      i = (i + 1) & mask_;
    return slots_[i];
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot &s : old)
      if (s.position != kNone)
        find(s.id) = s;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};
