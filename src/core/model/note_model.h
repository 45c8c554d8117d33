/*
 * A note record: a title and content on top of the shared entry base, to which the constructor
 * hands the id, tags, favourite flag, timestamps and modification count; EntryTraits<Note> gives
 * its kind and points to its title member.
 */
#pragma once

#include "core/model/entry_model.h"

// A free-text note.
struct Note : EntryRecord<Note> {
  std::string title;
  std::string content;

  Note() = default;
  QUORV_RECORD_WIPES_TEXTS(Note)
  Note(std::optional<std::string> idIn, std::string titleIn, std::string contentIn,
       std::optional<std::string> tagsIn, bool isFavoriteIn, std::string createdAtIn,
       std::string modifiedAtIn, int64_t modificationCountIn)
      : EntryRecord(std::move(idIn), std::move(tagsIn), isFavoriteIn, std::move(createdAtIn),
                    std::move(modifiedAtIn), modificationCountIn),
        title(std::move(titleIn)), content(std::move(contentIn)) {}
};

template <> struct EntryTraits<Note> {
  static constexpr EntryKind kind = EntryKind::Note;
  static constexpr auto title = &Note::title;
  static const std::vector<FieldDef<Note>> &fields();
};
