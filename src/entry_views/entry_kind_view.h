#pragma once

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_model.h"
#include "widgets/app_icons.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AppStores;

// One text field of a kind's record, read without knowing the record type:
// the field's place in its kind's table and the kind's reader.
struct FieldText {
  QString (*read)(const EntryCommon &, size_t field) = nullptr;
  size_t field = 0;
  QString operator()(const EntryCommon &e) const { return read(e, field); }
  explicit operator bool() const { return read != nullptr; }
};

struct VaultLoad;
class NotifyingStore;

// One copy action of a card: its menu row and how the copy is confirmed.
struct CopyDef {
  const char *id;                                    // the menu value ("copy_pass"); "" for the quick copy
  AppIcons::Icon icon;                               // of the menu row
  QString (S::*labelKey)() const = nullptr;          // the row's label from the catalogue, or
  QString (OwnTexts::*fixedLabel)() const = nullptr; // a fixed label
  // The confirmation: copiedConfirmation(fieldName) for 2 s when a field
  // name is given, else the fixed message for 4 s.
  QString (OwnTexts::*fieldName)() const = nullptr;
  QString (OwnTexts::*fixedMessage)() const = nullptr;
  // Secrets, and the note's content: copied through the auto-clear.
  bool secret = false;
  FieldText value = {};
  const char *column = nullptr; // the field's column

  QString label() const;
  QString confirmation() const;
  int confirmationMs() const;
};

// One field row of a detail page: a bold label above the value, with a copy
// button when it has a confirmation.
struct DetailRowDef {
  QString (S::*labelKey)() const = nullptr; // the label: the key's text followed by ":"
  QString (*labelText)() = nullptr;         // or a label of its own, colon included
  FieldText value = {};
  // The copy confirmation: the key's text or the fixed text, followed by the
  // page's suffix. A row with neither has no copy button.
  QString (S::*copiedKey)() const = nullptr;
  QString (OwnTexts::*copiedFixed)() const = nullptr;
  // Passwords, keys and token values: masked until revealed, copied
  // through the auto-clear.
  bool secret = false;
  bool onlyWhenFilled = false;  // left out when the value is empty
  bool boxed = false;           // in a bounded box that scrolls (long texts)
  bool date = false;            // a date, shown alone in the interface language
  const char *column = nullptr; // the field's column

  QString label() const;
  bool copyable() const { return copiedKey || copiedFixed; }
};

// A kind's detail page, described once; one page design reads it. The rows
// come from the kind's field table, the rest from its registry row.
struct DetailPageDef : KindDetail {
  std::vector<DetailRowDef> rows = {};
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
// cards, their menus and the group sheet all read it. Everything about a
// field (title, subtitle, search, copies, detail rows) comes from the kind's
// field table in core/model.
struct EntryKindView {
  EntryKind kind = EntryKind::Credential;
  const char *entityType = nullptr;           // the key in tag links: "credential"
  AppIcons::Icon icon = AppIcons::Icon::Lock; // the card's leading icon
  QString (S::*heading)() const = nullptr;    // the section heading's catalogue key
  QString (*title)(const EntryCommon &) = nullptr;
  QString (*subtitle)(const EntryCommon &) = nullptr;
  QString (*sortKey)(const EntryCommon &) = nullptr;
  const std::string &(*sortField)(const EntryCommon &) = nullptr; // the sort key as stored
  // The fields the search looks in: searchField(e, k) for k < searchCount.
  size_t searchCount = 0;
  const std::string &(*searchField)(const EntryCommon &, size_t k) = nullptr;
  std::optional<CopyDef> quickCopy = std::nullopt;
  std::vector<CopyDef> menu = {};
  DetailPageDef detail = {};

  // The kind's store, without knowing its record type.
  NotifyingStore &(*store)(AppStores &) = nullptr;
  size_t (*count)(const AppStores &) = nullptr;
  const EntryCommon &(*at)(const AppStores &, size_t) = nullptr;
  uint64_t (*revision)(const AppStores &) = nullptr;
  // Throw what the store throws; give the rows that could not be read.
  size_t (*load)(AppStores &) = nullptr;
  // The store takes its kind's part of a full load, which then holds the
  // store's former list.
  void (*loadFrom)(AppStores &, VaultLoad &) = nullptr;
  void (*remove)(AppStores &, const std::string &id) = nullptr;
  void (*toggleFavorite)(AppStores &, const std::string &id) = nullptr;
  // A copy of the store's entry with the id, or null.
  std::shared_ptr<const EntryCommon> (*lookup)(const AppStores &, const std::string &id) = nullptr;
  // The entry read from the database, or null when no row has the id;
  // throws what the database throws. Only kinds whose detail page reads it.
  std::shared_ptr<const EntryCommon> (*readById)(const std::string &id) = nullptr;
  ColumnMap (*toMap)(const EntryCommon &) = nullptr;

  QString headingText() const { return (S::of().*heading)(); }
  // Whether one of the search fields, lower-cased, holds the lower-cased text.
  bool matches(const EntryCommon &entry, const SearchQuery &query) const;
  // Asks the processor to start fetching the search fields, which a search
  // walking the list reads: first the fields themselves (where each text
  // lies), some entries ahead, then their texts, fewer entries ahead.
  void prefetchSearchFields(const EntryCommon &entry, bool texts) const;
  const EntryCommon *find(const AppStores &stores, const std::string &id) const;
};

const EntryKindView &entryKindView(EntryKind kind);

// The stores take `load` kind by kind in kindsInListOrder(), each notifying as
// its own load does; a kind that fails keeps its list and `failed` hears why.
// Rows left out of their kind's list stay in the file as they are.
void applyVaultLoad(AppStores &stores, VaultLoad &load,
                    const std::function<void(const std::exception &)> &failed);

// A note card's subtitle: longer than 20 UTF-16 code units becomes the
// first 17 followed by "..."; a surrogate pair is never cut in two.
QString truncateLine(const QString &text);

// `modifiedAt` as microseconds of its local date and time, for the date
// sort; none when absent or not an ISO-8601 date ("2024-03-01",
// "2024-03-01T10:15", "...:30", "...:30.123456").
std::optional<int64_t> entryDateKey(const std::optional<std::string> &text);
