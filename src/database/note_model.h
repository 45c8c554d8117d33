/*
 * Declares the free-text note record and its traits: kind Note, its own title field as the title.
 */
#pragma once

#include "database/entry_model.h"

// A free-text note.
struct Note : EntryRecord<Note> {
  std::string title;
  std::string content;
};

template <> struct EntryTraits<Note> {
  static constexpr EntityKind kind = EntityKind::Note;
  static constexpr auto title = &Note::title;
  static const std::vector<FieldDef<Note>> &fields();
};
