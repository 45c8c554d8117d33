// The vault both benchmarks build: 2,000 entries per kind and 40 tags, with
// texts from one fixed seed so every run sees the same rows, and the timing
// helpers they share.
#pragma once

#include "database/credentials_db_helper.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int kPerKind = 2000;
constexpr int kTags = 40;

inline std::mt19937 rng(20240301);

inline std::string text(size_t length) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@";
  std::uniform_int_distribution<size_t> pick(0, sizeof chars - 2);
  std::string s(length, ' ');
  for (char &c : s)
    c = chars[pick(rng)];
  return s;
}
inline std::string between(size_t lo, size_t hi) {
  return text(std::uniform_int_distribution<size_t>(lo, hi)(rng));
}

// Gives each entry its creation and modification dates.
using DateFn = std::function<std::string()>;

inline ColumnMap credential(bool fav, const DateFn &date) {
  return Credential(std::nullopt, between(6, 20), between(6, 16), between(12, 30), between(12, 24), "", fav,
                    date(), date(), 0)
      .toMap();
}
inline ColumnMap database(bool fav, const DateFn &date) {
  return DatabaseAccess(std::nullopt, between(10, 30), "5432", between(4, 12), between(12, 24),
                        between(4, 16), "PostgreSQL", between(0, 80), "", fav, date(), date(), 0)
      .toMap();
}
inline ColumnMap note(bool fav, const DateFn &date) {
  return Note(std::nullopt, between(6, 30), between(40, 600), "", fav, date(), date(), 0).toMap();
}
inline ColumnMap server(bool fav, const DateFn &date) {
  return ServerAccess(std::nullopt, between(8, 30), between(4, 12), between(12, 400), "22", between(3, 12),
                      between(0, 80), "", fav, date(), date(), 0)
      .toMap();
}
inline ColumnMap token(bool fav, const DateFn &date) {
  return Token(std::nullopt, between(6, 20), "API key", between(32, 64), "2025-01-01T00:00:00.000",
               between(0, 80), "", fav, date(), date(), 0)
      .toMap();
}

// An entry's id and entity type, for its tag links.
using SeededEntry = std::pair<std::string, const char *>;

// Inserts one entry of each kind; `entries`, if given, gets their ids.
inline void insertOneOfEach(DBHelper &db, bool fav, const DateFn &date, std::vector<SeededEntry> *entries) {
  ColumnMap c = credential(fav, date);
  db.insertCredential(c);
  ColumnMap d = database(fav, date);
  db.insertDatabase(d);
  ColumnMap n = note(fav, date);
  db.insertNote(n);
  ColumnMap s = server(fav, date);
  db.insertServer(s);
  ColumnMap t = token(fav, date);
  db.insertToken(t);
  if (entries) {
    entries->emplace_back(c["id"], Credential::info().entityType);
    entries->emplace_back(d["id"], DatabaseAccess::info().entityType);
    entries->emplace_back(n["id"], Note::info().entityType);
    entries->emplace_back(s["id"], ServerAccess::info().entityType);
    entries->emplace_back(t["id"], Token::info().entityType);
  }
}

// Inserts the tags and returns their ids.
inline std::vector<std::string> insertTags(DBHelper &db) {
  for (int i = 0; i < kTags; ++i)
    db.insertTag("tag-" + std::to_string(i) + "-" + text(6));
  std::vector<std::string> tagIds;
  for (const ColumnMap &t : db.getAllTags())
    tagIds.push_back(t["id"]);
  return tagIds;
}

// Two tags for each entry, spread so the groups overlap.
inline void linkTags(DBHelper &db, const std::vector<SeededEntry> &entries,
                     const std::vector<std::string> &tagIds) {
  for (size_t i = 0; i < entries.size(); ++i) {
    db.addTagToEntity(entries[i].first, tagIds[i % kTags], entries[i].second);
    db.addTagToEntity(entries[i].first, tagIds[(i * 7 + 3) % kTags], entries[i].second);
  }
}

inline double ms(const std::function<void()> &fn) {
  auto a = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace bench
