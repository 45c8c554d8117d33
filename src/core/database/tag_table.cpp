#include "core/database/tag_table.h"

#include "core/database/entry_rows.h"
#include "core/database/vault_database.h"
#include "core/model/id_index.h"
#include "core/util/ulid.h"

using namespace entry_rows;

namespace {

std::vector<ColumnMap> rows(SQLite::Statement &q) {
  std::vector<ColumnMap> out;
  while (q.executeStep()) {
    ColumnMap row = ColumnMap::object();
    for (int i = 0; i < q.getColumnCount(); ++i)
      row[q.getColumnName(i)] = columnValue(q.getColumn(i));
    out.push_back(std::move(row));
  }
  return out;
}

std::string textOr(const ColumnMap &map, const char *key, const std::string &fallback) {
  return isAbsent(map, key) ? fallback : entry_detail::textForm(map.at(key));
}

} // namespace

std::vector<ColumnMap> TagTable::getAllTags() {
  SQLite::Statement q(db_.database(), "SELECT id, name FROM tags");
  return rows(q);
}

std::vector<ColumnMap> TagTable::getAllEntityTags() {
  SQLite::Statement q(db_.database(),
                      "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
  return rows(q);
}

std::vector<ColumnMap> TagTable::getTagsForEntity(const std::string &entityId,
                                                  const std::string &entityType) {
  SQLite::Statement q(db_.database(), "SELECT tags.id, tags.name FROM tags JOIN entity_tags ON tags.id = "
                                      "entity_tags.tag_id WHERE entity_tags.entity_id = ? AND "
                                      "entity_tags.entity_type = ? ORDER BY entity_tags.rowid");
  q.bind(1, entityId);
  q.bind(2, entityType);
  return rows(q);
}

TagLinkIndex TagTable::linkIndex(const std::vector<TagLinkIndex::List> &lists) {
  TagLinkIndex index;
  SQLite::Database &db = db_.database();
  std::vector<std::string> tagIds;
  SQLite::Statement tags(db, "SELECT id, name FROM tags");
  while (tags.executeStep()) {
    tagIds.push_back(tags.getColumn(0).getString());
    index.names.emplace_back(tags.getColumn(1).getText());
  }
  IdIndex tagNumbers(tagIds.size());
  for (size_t i = 0; i < tagIds.size(); ++i)
    tagNumbers.insert(tagIds[i], static_cast<uint32_t>(i));

  // Per list the first entry with each id, and the others with it in a chain.
  constexpr uint32_t kNone = IdIndex::kNone;
  struct Kind {
    IdIndex first;
    std::vector<uint32_t> next;
    bool duplicates = false;
    uint32_t last = kNone;                            // the entry of the list's latest link
    std::vector<std::pair<uint32_t, uint32_t>> links; // entry, tag number; in link order
  };
  std::vector<Kind> kinds(lists.size());
  for (size_t k = 0; k < lists.size(); ++k) {
    Kind &kind = kinds[k];
    const uint32_t n = static_cast<uint32_t>(lists[k].ids.size());
    kind.first = IdIndex(n);
    kind.next.assign(n, kNone);
    for (uint32_t i = 0; i < n; ++i) {
      if (!kind.first.insert(lists[k].ids[i], i)) {
        const uint32_t head = kind.first.at(lists[k].ids[i]);
        kind.next[i] = kind.next[head];
        kind.next[head] = i;
        kind.duplicates = true;
      }
    }
  }

  // Stepped through SQLite's own calls: a read of every link makes hundreds
  // of thousands of column calls, and a column object per value would cost
  // more than the reading itself.
  RowQuery links(db, "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
  // Links are mostly made with their entry, so each list's come in its
  // entries' order: an entry's links one after another, the next entry's
  // after them. Both are tried before the lookup by id.
  while (links.step()) {
    const std::string_view type = columnText(links.get(), 2);
    size_t k = 0;
    while (k < lists.size() && type != lists[k].entityType)
      ++k;
    if (k == lists.size())
      continue;
    Kind &kind = kinds[k];
    const uint32_t tag = tagNumbers.at(columnText(links.get(), 1));
    if (tag == kNone)
      continue; // its tag is gone
    const std::string_view id = columnText(links.get(), 0);
    const std::vector<std::string_view> &ids = lists[k].ids;
    const auto is = [&](uint32_t position) { return position < ids.size() && ids[position] == id; };
    const uint32_t last = kind.last;
    uint32_t head;
    if (last != kNone && is(last))
      head = last;
    else if (last != kNone && !kind.duplicates && is(last + 1))
      head = last + 1;
    else
      head = kind.first.at(id);
    if (head != kNone)
      kind.last = head;
    for (uint32_t i = head; i != kNone; i = kind.next[i])
      kind.links.emplace_back(i, tag);
  }

  // Each list's links by entry, in the order they were made.
  index.lists.resize(lists.size());
  for (size_t k = 0; k < lists.size(); ++k) {
    const Kind &kind = kinds[k];
    std::vector<uint32_t> &offsets = index.lists[k].offsets;
    std::vector<uint32_t> &out = index.lists[k].tags;
    offsets.assign(kind.next.size() + 1, 0);
    for (const auto &[entry, tag] : kind.links)
      ++offsets[entry + 1];
    for (size_t i = 1; i < offsets.size(); ++i)
      offsets[i] += offsets[i - 1];
    out.resize(kind.links.size());
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (const auto &[entry, tag] : kind.links)
      out[fill[entry]++] = tag;
  }
  return index;
}

int64_t TagTable::insertTag(const std::string &name) {
  SQLite::Statement st(db_.database(), "INSERT INTO tags (id, name) VALUES (?, ?)");
  st.bind(1, newUlid());
  st.bind(2, name);
  st.exec();
  return db_.database().getLastInsertRowid();
}

int TagTable::updateTag(const std::string &id, const std::string &name) {
  SQLite::Statement st(db_.database(), "UPDATE tags SET name = ? WHERE id = ?");
  st.bind(1, name);
  st.bind(2, id);
  return st.exec();
}

int TagTable::deleteTag(const std::string &id) {
  SQLite::Statement st(db_.database(), "DELETE FROM tags WHERE id = ?");
  st.bind(1, id);
  return st.exec();
}

int64_t TagTable::addTagToEntity(const std::string &entityId, const std::string &tagId,
                                 const std::string &entityType) {
  SQLite::Statement st(db_.database(),
                       "INSERT INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  st.bind(1, entityId);
  st.bind(2, tagId);
  st.bind(3, entityType);
  st.exec();
  return db_.database().getLastInsertRowid();
}

int TagTable::removeTagFromEntity(const std::string &entityId, const std::string &tagId,
                                  const std::string &entityType) {
  SQLite::Statement st(db_.database(),
                       "DELETE FROM entity_tags WHERE entity_id = ? AND tag_id = ? AND entity_type = ?");
  st.bind(1, entityId);
  st.bind(2, tagId);
  st.bind(3, entityType);
  return st.exec();
}

void TagTable::insertTagFromMap(const ColumnMap &row) {
  const std::string id = textOr(row, "id", newUlid());
  const std::string name = textOr(row, "name", "");
  SQLite::Database &db = db_.database();

  // The REPLACE below deletes a local tag that has the same name under
  // another id. Its links move to the file's id first, so the entries that
  // carried the tag keep it; a link the entry already has under the file's id
  // is dropped as a duplicate. All of it happens or none of it.
  db.exec("SAVEPOINT tag_from_map");
  try {
    SQLite::Statement holder(db, "SELECT id FROM tags WHERE name = ? AND id <> ?");
    holder.bind(1, name);
    holder.bind(2, id);
    if (holder.executeStep()) {
      const std::string localId = holder.getColumn(0).getString();
      holder.reset();
      SQLite::Statement move(db, "UPDATE OR IGNORE entity_tags SET tag_id = ? WHERE tag_id = ?");
      move.bind(1, id);
      move.bind(2, localId);
      move.exec();
      SQLite::Statement drop(db, "DELETE FROM entity_tags WHERE tag_id = ?");
      drop.bind(1, localId);
      drop.exec();
    }
    SQLite::Statement st(db, "INSERT OR REPLACE INTO tags (id, name) VALUES (?, ?)");
    st.bind(1, id);
    st.bind(2, name);
    st.exec();
    db.exec("RELEASE tag_from_map");
  } catch (...) {
    db.exec("ROLLBACK TO tag_from_map");
    db.exec("RELEASE tag_from_map");
    throw;
  }
}

void TagTable::insertEntityTagFromMap(const ColumnMap &row) {
  SQLite::Statement &st =
      db_.cached("INSERT OR REPLACE INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  st.bind(1, textOr(row, "entity_id", ""));
  st.bind(2, textOr(row, "tag_id", ""));
  st.bind(3, textOr(row, "entity_type", ""));
  st.exec();
}

std::vector<const ColumnMap *> TagTable::linksToStoredTags(const std::vector<const ColumnMap *> &rows) {
  std::vector<std::string> tagIds;
  {
    SQLite::Statement q(db_.database(), "SELECT id FROM tags");
    while (q.executeStep())
      if (q.getColumn(0).isText())
        tagIds.push_back(q.getColumn(0).getString());
  }
  IdIndex tags(tagIds.size());
  for (size_t i = 0; i < tagIds.size(); ++i)
    tags.insert(tagIds[i], static_cast<uint32_t>(i));
  std::vector<const ColumnMap *> out;
  out.reserve(rows.size());
  for (const ColumnMap *row : rows) {
    const std::string type = textOr(*row, "entity_type", "");
    bool known = false;
    for (EntryKind kind : kAllKinds)
      known = known || type == kindInfo(kind).entityType;
    if (known && tags.at(textOr(*row, "tag_id", "")) != IdIndex::kNone)
      out.push_back(row);
  }
  return out;
}

void TagTable::insertEntityTagsFromMaps(const std::vector<const ColumnMap *> &rows) {
  // Each row replaces an equal link, which moves that link to the end of the
  // links' order. The end state is therefore: the stored links no row names,
  // where they are, then the rows' links in the order each was last named.
  // Named links already at the end in that order stay; only the others are
  // deleted and written again.
  struct Link {
    std::string entity, tag, type;
  };
  // A link as one text, each part after its length, for a flat index.
  auto encode = [](std::string &out, std::string_view entity, std::string_view tag, std::string_view type) {
    for (std::string_view part : {entity, tag, type}) {
      const uint32_t n = static_cast<uint32_t>(part.size());
      out.append(reinterpret_cast<const char *>(&n), sizeof n);
      out.append(part);
    }
  };
  std::vector<Link> links;
  links.reserve(rows.size());
  std::string keys;
  std::vector<size_t> ends;
  ends.reserve(rows.size());
  for (const ColumnMap *row : rows) {
    links.push_back(
        {textOr(*row, "entity_id", ""), textOr(*row, "tag_id", ""), textOr(*row, "entity_type", "")});
    encode(keys, links.back().entity, links.back().tag, links.back().type);
    ends.push_back(keys.size());
  }
  auto keyOf = [&](size_t i) {
    const size_t begin = i ? ends[i - 1] : 0;
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  // Walked from the end, a link's first sight is its last row.
  std::vector<char> isLast(links.size(), 0);
  {
    IdIndex seen(links.size());
    for (size_t i = links.size(); i-- > 0;)
      isLast[i] = seen.insert(keyOf(i), static_cast<uint32_t>(i));
  }
  std::vector<size_t> order; // rows, in the end order of their links
  IdIndex place(links.size());
  for (size_t i = 0; i < links.size(); ++i)
    if (isLast[i]) {
      place.insert(keyOf(i), static_cast<uint32_t>(order.size()));
      order.push_back(i);
    }

  // The stored named links that must move, and how many of those after the
  // last unnamed link already stand in the end order.
  std::vector<int64_t> moved;
  size_t standing = 0;
  {
    SQLite::Statement q(db_.database(),
                        "SELECT rowid, entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
    std::vector<std::pair<int64_t, uint32_t>> run; // since the last unnamed link: rowid, place
    std::string key;
    while (q.executeStep()) {
      uint32_t at = IdIndex::kNone;
      // A link that is not three texts equals no row.
      if (q.getColumn(1).isText() && q.getColumn(2).isText() && q.getColumn(3).isText()) {
        key.clear();
        encode(key, textOf(q.getColumn(1)), textOf(q.getColumn(2)), textOf(q.getColumn(3)));
        at = place.at(key);
      }
      if (at == IdIndex::kNone) {
        // It stays, so every named link before it moves.
        for (const auto &r : run)
          moved.push_back(r.first);
        run.clear();
        continue;
      }
      run.emplace_back(q.getColumn(0).getInt64(), at);
    }
    while (standing < run.size() && run[standing].second == standing)
      ++standing;
    for (size_t i = standing; i < run.size(); ++i)
      moved.push_back(run[i].first);
  }
  SQLite::Statement &drop = db_.cached("DELETE FROM entity_tags WHERE rowid = ?");
  for (int64_t rowid : moved) {
    drop.tryReset();
    drop.bind(1, rowid);
    drop.exec();
  }
  SQLite::Statement &add =
      db_.cached("INSERT INTO entity_tags (entity_id, tag_id, entity_type) VALUES (?, ?, ?)");
  for (size_t k = standing; k < order.size(); ++k) {
    const Link &l = links[order[k]];
    add.tryReset();
    add.bind(1, l.entity);
    add.bind(2, l.tag);
    add.bind(3, l.type);
    add.exec();
  }
}
