#pragma once

#include "core/database/tag_table.h"
#include "core/model/tag_model.h"
#include "core/providers/notifying_store.h"

#include <string>
#include <vector>

// The tag list, and the tag-link operations that the screens call.
class TagProvider : public NotifyingStore {
public:
  using NotifyingStore::NotifyingStore;

  const std::vector<Tag> &tags() const { return tags_; }
  // True while a load runs; stays true when the load failed.
  bool isLoading() const { return isLoading_; }

  void loadTags();
  // Inserts, then reloads the whole list.
  void addTag(const std::string &name);
  // Renames the row, then the first element with the id; always notifies.
  void updateTag(const std::string &id, const std::string &name);
  void deleteTag(const std::string &id);
  // A fresh list; neither the store's list nor its listeners are touched.
  std::vector<Tag> getTagsForEntity(const std::string &entityId, const std::string &entityType) const;
  // Every listed entry's tags, read anew; see TagTable::linkIndex.
  TagLinkIndex linkIndex(const std::vector<TagLinkIndex::List> &lists) const;
  void addTagToEntity(const std::string &entityId, const std::string &tagId, const std::string &entityType);
  void removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                           const std::string &entityType);
  // Empties the list; isLoading stays as it is.
  void clear();

private:
  std::vector<Tag> tags_;
  bool isLoading_ = false;
};
