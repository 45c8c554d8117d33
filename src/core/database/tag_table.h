#pragma once

#include "core/model/entry_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VaultDatabase;

// Every entry's tags for lists of tens of thousands of entries, by the
// entry's position in its list: the tags by number, and per list the tag
// numbers of each entry in the order its links were made.
struct TagLinkIndex {
  // A list to index: its entries' type in the links, and their ids in order.
  // Entries that share an id share its tags.
  struct List {
    std::string_view entityType;
    std::vector<std::string_view> ids;
  };
  // The tags of entry i are tags[offsets[i]] up to tags[offsets[i + 1]].
  struct Links {
    std::vector<uint32_t> offsets, tags;
  };
  std::vector<std::string> names; // by tag number
  std::vector<Links> lists;       // as the lists were given
};

// The tags and the links from entries to them; rows as maps keyed by column
// name. An entry's tags come in the order its links were made.
class TagTable {
public:
  explicit TagTable(VaultDatabase &db) : db_(db) {}

  std::vector<ColumnMap> getAllTags();
  std::vector<ColumnMap> getAllEntityTags();
  std::vector<ColumnMap> getTagsForEntity(const std::string &entityId, const std::string &entityType);
  // One read of the tags and one of the links; links of other types, of
  // other ids or to a tag that is gone are passed over.
  TagLinkIndex linkIndex(const std::vector<TagLinkIndex::List> &lists);
  int64_t insertTag(const std::string &name);
  int updateTag(const std::string &id, const std::string &name);
  int deleteTag(const std::string &id);
  int64_t addTagToEntity(const std::string &entityId, const std::string &tagId,
                         const std::string &entityType);
  int removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                          const std::string &entityType);
  // A vault file's rows, written as they are.
  void insertTagFromMap(const ColumnMap &row);
  void insertEntityTagFromMap(const ColumnMap &row);
  // The rows that point somewhere: to a tag stored now and from a kind of
  // entry that exists. The others would only be links to nothing.
  std::vector<const ColumnMap *> linksToStoredTags(const std::vector<const ColumnMap *> &rows);
  // insertEntityTagFromMap for each row in turn, with the same links in the
  // same order at the end, writing only the links whose place changes.
  void insertEntityTagsFromMaps(const std::vector<const ColumnMap *> &rows);

private:
  VaultDatabase &db_;
};
