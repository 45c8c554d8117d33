#pragma once

#include "core/crypto/crypto.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// A row or vault-file entry keyed by column name, in column order.
using ColumnMap = nlohmann::ordered_json;

// How a column is kept in the database.
enum class Cipher {
  Plain,       // stored as it is
  Always,      // always a field cipher text ("" for the empty value)
  WhenPresent, // encrypted when it holds a value
};

// How fromMap reads a column.
enum class Presence {
  Id,              // any value in its text form (42 -> "42"); empty when missing/null
  Required,        // a text (an integer for a count); missing, null or another type fails
  Optional,        // a text (an integer for a count), or empty when missing/null
  Flag,            // "is_favorite": true exactly for the number 1
  ZeroWhenMissing, // a count that is 0 when missing/null
};

// The type error fromMap reports for a malformed map.
class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What all entry kinds have in common. Records are plain values with no
// equality of their own: the merge tells them apart by address.
struct EntryCommon {
  std::optional<std::string> id;
  std::optional<std::string> tags;
  bool isFavorite = false;
  std::optional<std::string> createdAt;
  std::optional<std::string> modifiedAt;
  std::optional<int64_t> modificationCount;
  // Encrypted columns whose stored text did not decrypt: they read as "" and
  // an update leaves them as stored while they are still "".
  std::vector<std::string> undecryptable;
};

// The key under which a record's map carries its undecryptable columns, so
// they stay marked through an edit page; no column has this name.
inline constexpr const char *kUndecryptableKey = "__undecryptable";

// Named arguments of copyWith; `title` is the kind's own title field
// (serviceName, dbName, title or host). Empty arguments keep the field.
struct EntryChanges {
  std::optional<std::string> id = std::nullopt;
  std::optional<std::string> title = std::nullopt;
  std::optional<std::string> tags = std::nullopt;
  std::optional<bool> isFavorite = std::nullopt;
  std::optional<std::string> modifiedAt = std::nullopt;
  std::optional<int64_t> modificationCount = std::nullopt;
};

// Every entry kind, once, as X(kind, record), in the one order of the kinds:
// the vault file's lists, the merge, the full load and every table indexed
// by kind follow it. EntryKind, EntryRecords (entry_kinds.h) and the
// per-kind template instantiations are made from this list; the rest of a
// kind is its record, its field table and its row in kindInfo.
#define QUORV_ENTRY_KINDS(X)                                                                                 \
  X(Credential, Credential)                                                                                  \
  X(Database, DatabaseAccess)                                                                                \
  X(Note, Note)                                                                                              \
  X(Token, Token)                                                                                            \
  X(Server, ServerAccess)

#define QUORV_KIND_ENUMERATOR(kind, record) kind,
enum class EntryKind { QUORV_ENTRY_KINDS(QUORV_KIND_ENUMERATOR) };
#undef QUORV_KIND_ENUMERATOR
#define QUORV_KIND_VALUE(kind, record) EntryKind::kind,
inline constexpr EntryKind kAllKinds[] = {QUORV_ENTRY_KINDS(QUORV_KIND_VALUE)};
#undef QUORV_KIND_VALUE
inline constexpr size_t kKindCount = std::size(kAllKinds);

template <class R>
using FieldMember =
    std::variant<std::optional<std::string> R::*, std::string R::*, bool R::*, std::optional<int64_t> R::*>;

class QString;
class S;
class OwnTexts;
using CatalogueText = QString (S::*)() const; // a key of the catalogue
using OwnText = QString (OwnTexts::*)() const;

// How the entry form edits a field. A secret field is always the hidden one
// with the eye toggle and the generator, whatever is named here.
enum class FieldWidget : uint8_t {
  Text,
  Email,     // a text field with the e-mail keyboard
  TypeList,  // a drop-down of the kind's types whose last item "Otro" opens a free field
  Date,      // a read-only field that opens a date picker
  PlainLine, // a plain one-line field (the note's title)
  PlainText, // a plain multi-line field (the note's content)
};

// What a card shows of a field besides the title (EntryTraits<R>::title).
enum class CardPart : uint8_t {
  None,
  Subtitle, // the text as it is
  Preview,  // its first line, shortened (truncateLine)
};

// The icon of a kind's cards or of a card menu row, named here below the
// widgets that draw it.
enum class EntryIcon : uint8_t {
  Copy,
  Lock,
  Person,
  Email,
  Database,
  Computer,
  Key,
  Numbers,
  Title,
  Snippet,
  Cloud,
  StickyNote,
  Server
};

// Where and how the screens show one field, and how the merge matches it.
// `at` is the field's place on a screen (smaller first; 0 leaves it off that
// screen), since each screen has its own order.
struct FieldShows {
  // Masked on every screen until revealed, and copied through the
  // clipboard's auto-clear: passwords, keys, token values.
  bool secret = false;
  // Shown in clear, but its copy from a card is cleared like a secret's.
  bool copyClears = false;
  bool searched = false; // the home search looks in it (a text that is always present)
  CardPart card = CardPart::None;

  struct Form {
    uint8_t at = 0;
    CatalogueText label = nullptr;
    FieldWidget widget = FieldWidget::Text;
    // Required: empty fails with `emptyMessage` (the generic one when null).
    // Optional: empty is stored as "---".
    bool required = true;
    CatalogueText emptyMessage = nullptr;
  } form = {};

  struct Detail {
    uint8_t at = 0;
    CatalogueText label = nullptr;    // followed by ":"
    QString (*labelText)() = nullptr; // or a label of its own, colon included
    // The copy confirmation; with neither the row has no copy button.
    CatalogueText copied = nullptr;
    OwnText copiedFixed = nullptr;
    bool onlyWhenFilled = false; // left out when empty
    bool boxed = false;          // a long text in a bounded box that scrolls
  } detail = {};

  // A row of the card's menu; `quick` also makes it the card's quick copy.
  struct Menu {
    uint8_t at = 0;
    const char *id = ""; // the menu value ("copy_pass")
    EntryIcon icon = EntryIcon::Copy;
    CatalogueText label = nullptr; // the row's label, or
    OwnText fixedLabel = nullptr;  // a fixed one
    // copiedConfirmation(fieldName) for 2 s, or the fixed message for 4 s.
    OwnText fieldName = nullptr;
    OwnText fixedMessage = nullptr;
    bool quick = false;
  } menu = {};
  // Only the quick copy, without a menu row.
  bool quickOnly = false;

  struct Conflict {
    uint8_t at = 0;
    CatalogueText label = nullptr;
    bool date = false; // shown as a local date and time
  } conflict = {};

  // A part of the merge's natural key: the parts in their order, joined
  // with "|", lower-cased unless exact (ports are taken as they are).
  struct Key {
    uint8_t at = 0;
    bool exact = false;
  } key = {};
};

template <class R> struct FieldDef {
  const char *column;
  FieldMember<R> member;
  Cipher cipher;
  Presence presence;
  FieldShows shows = {};
};

// How a detail page asks before it deletes.
enum class DeleteFlow : uint8_t {
  Confirm, // the confirmation dialog of destructive actions
  Alert,   // the kind's question, cancel or delete
  AtOnce,  // no question
};

// A kind's add and edit page, besides the fields its field table places on
// the form.
struct KindForm {
  // The type list, when the kind has one: its items (the last is "Otro") and
  // the message shown under it while "Otro" has no free text.
  std::vector<const char *> typeItems = {};
  CatalogueText customTypeMissing = nullptr;
  // The generator slider's end labels; without them, the lengths themselves.
  CatalogueText sliderMin = nullptr;
  CatalogueText sliderMax = nullptr;
  // Titles for adding and editing, and the confirm label when adding.
  CatalogueText addTitle = nullptr;
  CatalogueText editTitle = nullptr;
  CatalogueText addButton = nullptr;
};

// A kind's detail page, besides the rows its field table places on it; one
// page design reads it.
struct KindDetail {
  CatalogueText fallbackTitle = nullptr; // when no entry is held
  CatalogueText loadingTitle = nullptr;
  bool loadingText = false; // `actualizando` under the progress indicator
  // Every row's copy through the auto-clear, not only the secret ones.
  bool allCopiesAutoClear = false;
  OwnText copiedSuffix = nullptr; // after each copy confirmation
  int copiedMs = 4000;
  DeleteFlow deleteFlow = DeleteFlow::Alert;
  CatalogueText deleteQuestion = nullptr; // the alert's title
  // Reads the entry from the database rather than from the store's list.
  bool readsDatabase = false;
  // Dates formatted in the interface language, under labels of the page's own.
  bool formatsDates = false;
  // After an edit: the store reads its kind anew first, and the loading view
  // shows meanwhile.
  bool reloadsStoreAfterEdit = false;
  bool loadingWhileRefreshing = false;
  int margin = 15;
  QString (*notFoundText)() = nullptr;
};

// The home tab that lists a kind on its own, beside the favourites and the
// list of everything.
enum class HomeGroup : uint8_t { Logins, Dev, Notes };

// A column as SQL, the cipher and the vault file need it.
struct ColumnInfo {
  const char *name;
  Cipher cipher;
};

// A kind's row in the registry of the kinds: everything about it but its
// fields, as data without its record type (kindInfo, in entry_model.cpp).
struct KindInfo {
  EntryKind kind = EntryKind::Credential;
  const char *table = nullptr;      // "credentials"
  const char *entityType = nullptr; // "credential", the key in tag links and the add menu's value
  const char *fileList = nullptr;   // the vault file's list: the table name
  // Credentials write 0 for an empty "is_favorite"/"modification_count" and
  // leave "id" out of their update; the other kinds pass both through and
  // set "id" to itself.
  bool zeroFillsFlagAndCount = false;
  bool updateSetsId = true;
  // Its place in the full load's order, the longest reads first; the tag
  // links take kLinksReadAt among them.
  uint8_t readAt = 0;

  EntryIcon icon = EntryIcon::Copy;        // of its cards and its add menu row
  CatalogueText heading = nullptr;         // its section's heading on the home tabs
  CatalogueText entryName = nullptr;       // one entry of the kind, in the add menu
  CatalogueText conflictHeading = nullptr; // its section's heading on the conflict page
  // Its place in the add menu, the home lists and the stores' load, and
  // its section's place on the conflict page and the favourites tab.
  uint8_t listAt = 0;
  uint8_t sectionAt = 0;
  HomeGroup homeGroup = HomeGroup::Dev;
  KindForm form = {};
  KindDetail detail = {};

  // From the field table, in column order.
  std::vector<ColumnInfo> columns = {};
};
// The tag links' place among the kinds' readAt: after the two longest reads.
inline constexpr uint8_t kLinksReadAt = 3;
const KindInfo &kindInfo(EntryKind kind);
// The kinds by their listAt, and by their sectionAt.
const std::vector<EntryKind> &kindsInListOrder();
const std::vector<EntryKind> &kindsInSectionOrder();

// Specialised next to each record: `static constexpr EntryKind kind`,
// `static const std::vector<FieldDef<R>> &fields()` in column order and
// `static constexpr auto title` (the copyWith title member).
template <class R> struct EntryTraits;

namespace entry_detail {

[[noreturn]] void typeError(const char *column, const ColumnMap &value);

// A value's text form, as the id and the inserts take it: a text as it is,
// a number in decimal, true/false, anything else as JSON.
std::string textForm(const ColumnMap &value);

// fromMap's rules over any source of column values: `valueAt(i, column)`
// gives the value of the i-th field's column, or nullptr when it is missing.
// A source that hands out non-const values gives up its texts to the record.
template <class R, class ValueAt> R fromValues(ValueAt &&valueAt) {
  R r{};
  const auto &fields = EntryTraits<R>::fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef<R> &f = fields[i];
    auto *value = valueAt(i, f.column);
    const bool missing = value == nullptr || value->is_null();
    // Straight from the source's string into the member: a text passed by
    // value would leave a short one behind in an unwiped temporary.
    auto text = [&]() -> decltype(auto) {
      if constexpr (std::is_const_v<std::remove_pointer_t<decltype(value)>>)
        return value->template get_ref<const std::string &>();
      else
        return std::move(value->template get_ref<std::string &>());
    };
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            // Only the number 1: not true, not "1".
            r.*member = !missing && value->is_number() && value->template get<double>() == 1.0;
          } else if constexpr (std::is_same_v<T, std::string>) {
            if (missing || !value->is_string())
              typeError(f.column, missing ? ColumnMap() : *value);
            r.*member = text();
          } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (f.presence == Presence::Id) {
              if (missing)
                r.*member = std::nullopt;
              else
                r.*member = textForm(*value);
            } else if (missing) {
              if (f.presence == Presence::Required)
                typeError(f.column, ColumnMap());
              r.*member = std::nullopt;
            } else if (value->is_string()) {
              r.*member = text();
            } else {
              typeError(f.column, *value);
            }
          } else { // optional integer: the modification count
            if (missing) {
              if (f.presence == Presence::ZeroWhenMissing)
                r.*member = 0;
              else
                r.*member = std::nullopt;
            } else if (value->is_number_integer()) {
              r.*member = value->template get<int64_t>();
            } else {
              typeError(f.column, *value);
            }
          }
        },
        f.member);
  }
  return r;
}

template <class R> R fromMap(const ColumnMap &map) {
  return fromValues<R>([&](size_t, const char *column) -> const ColumnMap * {
    auto it = map.find(column);
    return it == map.end() ? nullptr : &*it;
  });
}

template <class R> ColumnMap toMap(const R &r, bool withId = true) {
  ColumnMap map = ColumnMap::object();
  // Room for every column at once: a growing ordered map copies its values
  // (its keys are const) and frees the old copies unwiped.
  map.get_ref<ColumnMap::object_t &>().reserve(EntryTraits<R>::fields().size());
  for (const auto &f : EntryTraits<R>::fields()) {
    if (!withId && f.presence == Presence::Id)
      continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          const auto &v = r.*member;
          if constexpr (std::is_same_v<T, bool>)
            map[f.column] = v ? 1 : 0;
          else if constexpr (std::is_same_v<T, std::string>)
            map[f.column] = v;
          else
            map[f.column] = v ? ColumnMap(*v) : ColumnMap(nullptr);
        },
        f.member);
  }
  return map;
}

template <class R> R copyWith(const R &r, const EntryChanges &c) {
  R out = r;
  auto keep = [](auto &field, const auto &arg) {
    if (arg)
      field = *arg;
  };
  keep(out.id, c.id);
  if (c.title)
    out.*EntryTraits<R>::title = *c.title;
  keep(out.tags, c.tags);
  keep(out.isFavorite, c.isFavorite);
  keep(out.modifiedAt, c.modifiedAt);
  keep(out.modificationCount, c.modificationCount);
  return out;
}

// Overwrites every text of the record, the short ones' room inside the
// object too (see crypto::wipe).
template <class R> void wipeTexts(R &r) {
  for (const auto &f : EntryTraits<R>::fields())
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          if constexpr (std::is_same_v<T, std::string>)
            crypto::wipe(r.*member);
          else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (r.*member)
              crypto::wipe(*(r.*member));
          }
        },
        f.member);
}

} // namespace entry_detail

// A record's texts are decrypted ones: each kind's record wipes them when it
// is destroyed, and before it takes another's by copy (a copy into a room too
// small frees the old room as it is). A move hands the old room to the
// moved-from record, which wipes it in turn.
#define QUORV_RECORD_WIPES_TEXTS(R)                                                                          \
  ~R() {                                                                                                     \
    entry_detail::wipeTexts(*this);                                                                          \
  }                                                                                                          \
  R(const R &) = default;                                                                                    \
  R(R &&) noexcept = default;                                                                                \
  R &operator=(const R &other) {                                                                             \
    if (this != &other)                                                                                      \
      *this = R(other);                                                                                      \
    return *this;                                                                                            \
  }                                                                                                          \
  R &operator=(R &&) noexcept = default;

// The record operations every kind has, with one implementation.
template <class R> struct EntryRecord : EntryCommon {
  EntryRecord() = default;
  EntryRecord(std::optional<std::string> idIn, std::optional<std::string> tagsIn, bool isFavoriteIn,
              std::optional<std::string> createdAtIn, std::optional<std::string> modifiedAtIn,
              std::optional<int64_t> modificationCountIn)
      : EntryCommon{std::move(idIn),
                    std::move(tagsIn),
                    isFavoriteIn,
                    std::move(createdAtIn),
                    std::move(modifiedAtIn),
                    modificationCountIn,
                    {}} {}

  static R fromMap(const ColumnMap &map) {
    R r = entry_detail::fromMap<R>(map);
    auto marks = map.find(kUndecryptableKey);
    if (marks != map.end() && marks->is_array())
      for (const auto &name : *marks)
        if (name.is_string())
          r.undecryptable.push_back(name.template get<std::string>());
    return r;
  }
  ColumnMap toMap() const {
    ColumnMap map = entry_detail::toMap(static_cast<const R &>(*this));
    if (!this->undecryptable.empty())
      map[kUndecryptableKey] = this->undecryptable;
    return map;
  }
  R copyWith(const EntryChanges &c) const { return entry_detail::copyWith(static_cast<const R &>(*this), c); }
  static const KindInfo &info() { return kindInfo(EntryTraits<R>::kind); }
};
