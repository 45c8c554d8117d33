#pragma once

#include "components/app_icons.h"
#include "database/entry_model.h"
#include "generated/l10n.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AppStores;
struct VaultLoad;
class NotifyingStore;

// One copy action of a card: its menu row and how the copy is confirmed.
struct CopyDef {
  const char *id;                           // the menu value ("copy_pass"); "" for the quick copy
  AppIcons::Icon icon;                      // of the menu row
  QString (S::*labelKey)() const = nullptr; // the row's label from the catalogue, or
  const char *fixedLabel = nullptr;         // a fixed label
  // The confirmation: copiedConfirmation(fieldName) for 2 s when a field
  // name is given, else the fixed message for 4 s.
  const char *fieldName = nullptr;
  const char *fixedMessage = nullptr;
  // Passwords, keys and token values: copied through the auto-clear.
  bool secret = false;
  QString (*value)(const EntryCommon &) = nullptr;

  QString label() const;
  QString confirmation() const;
  int confirmationMs() const;
};

// A search text prepared once for all entries: lower-cased, and its ASCII
// bytes when it is plain ASCII (then ASCII fields need no conversion).
struct SearchQuery {
  explicit SearchQuery(const QString &text);
  QString lowered;
  std::optional<std::string> ascii;
  bool isEmpty() const { return lowered.isEmpty(); }
};

// What the entry screens need of a kind, described once: the home tabs, the
// cards, their menus and the group sheet all read it.
struct EntryKindView {
  EntityKind kind = EntityKind::Credential;
  const char *entityType = nullptr;           // the key in tag links: "credential"
  AppIcons::Icon icon = AppIcons::Icon::Lock; // the card's leading icon
  QString (S::*heading)() const = nullptr;    // the section heading's catalogue key
  QString (*title)(const EntryCommon &) = nullptr;
  QString (*subtitle)(const EntryCommon &) = nullptr;
  QString (*sortKey)(const EntryCommon &) = nullptr;
  const std::string &(*sortField)(const EntryCommon &) = nullptr; // the sort key as stored
  std::vector<const std::string &(*)(const EntryCommon &)> searchFields = {};
  std::optional<CopyDef> quickCopy = std::nullopt;
  std::vector<CopyDef> menu = {};

  // The kind's store, without knowing its record type.
  NotifyingStore &(*store)(AppStores &) = nullptr;
  size_t (*count)(const AppStores &) = nullptr;
  const EntryCommon &(*at)(const AppStores &, size_t) = nullptr;
  uint64_t (*revision)(const AppStores &) = nullptr;
  // Throw what the store throws.
  void (*load)(AppStores &) = nullptr;
  // The store takes its kind's part of a full load (which it empties).
  void (*loadFrom)(AppStores &, VaultLoad &) = nullptr;
  void (*remove)(AppStores &, const std::string &id) = nullptr;
  void (*toggleFavorite)(AppStores &, const std::string &id) = nullptr;

  QString headingText() const { return (S::of().*heading)(); }
  // Whether one of the search fields, lower-cased, holds the lower-cased text.
  bool matches(const EntryCommon &entry, const SearchQuery &query) const;
  const EntryCommon *find(const AppStores &stores, const std::string &id) const;
};

const EntryKindView &entryKindView(EntityKind kind);
// The view of an entity type key ("server"), or null.
const EntryKindView *entryKindView(const std::string &entityType);

// A note card's subtitle: longer than 20 UTF-16 code units becomes the
// first 17 followed by "..."; a surrogate pair is never cut in two.
QString truncateLine(const QString &text);

// `modifiedAt` as microseconds of its local date and time, for the date
// sort; none when absent or not an ISO-8601 date ("2024-03-01",
// "2024-03-01T10:15", "...:30", "...:30.123456").
std::optional<int64_t> entryDateKey(const std::optional<std::string> &text);
