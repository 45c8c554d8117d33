/*
 * Keeps the vault's tag list in memory and passes tag and tag-link operations on to the database's
 * tag table. Each write goes to the table first. The list then follows, either by a full reload
 * (addTag) or by an edit in place (updateTag, deleteTag), and listeners are notified. Link changes
 * alter only the database but still notify. The per-entity reads and the link index skip the list
 * entirely.
 */
#include "core/providers/tag_provider.h"

#include "core/database/vault_database.h"

#include <algorithm>

namespace {
std::vector<Tag> toTags(const std::vector<ColumnMap> &rows) {
  std::vector<Tag> out;
  out.reserve(rows.size());
  for (const ColumnMap &row : rows)
    out.push_back(Tag::fromMap(row));
  return out;
}
} // namespace

void TagProvider::loadTags() {
  // If getAllTags or Tag::fromMap throws, isLoading_ stays true and the second notification never
  // comes.
  isLoading_ = true;
  notifyListeners();
  tags_ = toTags(VaultDatabase::instance().tags().getAllTags());
  isLoading_ = false;
  notifyListeners();
}

void TagProvider::addTag(const std::string &name) {
  VaultDatabase::instance().tags().insertTag(name);
  // The list is reloaded whole instead of appended to, so the new tag appears exactly as the table
  // now holds it.
  loadTags();
}

void TagProvider::updateTag(const std::string &id, const std::string &name) {
  VaultDatabase::instance().tags().updateTag(id, name);
  auto it = std::find_if(tags_.begin(), tags_.end(), [&](const Tag &t) { return t.id == id; });
  // The element is rebuilt from the id and the new name alone. An id missing from the list still
  // notifies below.
  if (it != tags_.end())
    *it = Tag{id, name};
  notifyListeners();
}

void TagProvider::deleteTag(const std::string &id) {
  VaultDatabase::instance().tags().deleteTag(id);
  std::erase_if(tags_, [&](const Tag &t) { return t.id == id; });
  notifyListeners();
}

std::vector<Tag> TagProvider::getTagsForEntity(const std::string &entityId,
                                               const std::string &entityType) const {
  return toTags(VaultDatabase::instance().tags().getTagsForEntity(entityId, entityType));
}

TagLinkIndex TagProvider::linkIndex(const std::vector<TagLinkIndex::List> &lists) const {
  return VaultDatabase::instance().tags().linkIndex(lists);
}

void TagProvider::addTagToEntity(const std::string &entityId, const std::string &tagId,
                                 const std::string &entityType) {
  VaultDatabase::instance().tags().addTagToEntity(entityId, tagId, entityType);
  // tags_ is unchanged here; the notification stands for the link change in the database.
  notifyListeners();
}

void TagProvider::removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                                      const std::string &entityType) {
  VaultDatabase::instance().tags().removeTagFromEntity(entityId, tagId, entityType);
  notifyListeners();
}

void TagProvider::clear() {
  tags_ = std::vector<Tag>();
  notifyListeners();
}
