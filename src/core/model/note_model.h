#pragma once

#include "core/model/entry_model.h"

// A free-text note.
struct Note : EntryRecord<Note> {
  std::string title;
  std::string content;

  Note() = default;
  QUORV_RECORD_WIPES_TEXTS(Note)
  Note(std::optional<std::string> id, std::string title, std::string content, std::optional<std::string> tags,
       bool isFavorite, std::string createdAt, std::string modifiedAt, int64_t modificationCount)
      : EntryRecord(std::move(id), std::move(tags), isFavorite, std::move(createdAt), std::move(modifiedAt),
                    modificationCount),
        title(std::move(title)), content(std::move(content)) {}
};

template <> struct EntryTraits<Note> {
  static constexpr EntryKind kind = EntryKind::Note;
  static constexpr auto title = &Note::title;
  static const std::vector<FieldDef<Note>> &fields();
};
