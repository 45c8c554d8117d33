#pragma once

#include "core/model/entry_model.h"

#include <cstdint>
#include <string>
#include <vector>

class VaultDatabase;

// The tags and the links from entries to them; rows as maps keyed by column
// name. An entry's tags come in the order its links were made.
class TagTable {
public:
  explicit TagTable(VaultDatabase &db) : db_(db) {}

  std::vector<ColumnMap> getAllTags();
  std::vector<ColumnMap> getAllEntityTags();
  std::vector<ColumnMap> getTagsForEntity(const std::string &entityId, const std::string &entityType);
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
  // insertEntityTagFromMap for each row in turn, with the same links in the
  // same order at the end, writing only the links whose place changes.
  void insertEntityTagsFromMaps(const std::vector<const ColumnMap *> &rows);

private:
  VaultDatabase &db_;
};
