#include "entry_views/entry_kind_view.h"

#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/providers/app_stores.h"
#include "core/providers/vault_service.h"
#include "core/util/local_time.h"
#include "ui/copy_to_clipboard.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using Icon = AppIcons::Icon;

template <class T> struct MemberOf;
template <class R, class V> struct MemberOf<V R::*> { using type = R; };

// A text field of the record behind `e`.
template <auto M> QString text(const EntryCommon &e) {
  using R = typename MemberOf<decltype(M)>::type;
  return QString::fromStdString(static_cast<const R &>(e).*M);
}

template <auto M> const std::string &field(const EntryCommon &e) {
  using R = typename MemberOf<decltype(M)>::type;
  return static_cast<const R &>(e).*M;
}

// The i-th field of the kind's table, as text; an absent optional text is empty.
template <class R> QString fieldText(const EntryCommon &e, size_t i) {
  const R &r = static_cast<const R &>(e);
  return std::visit(
      [&](auto member) -> QString {
        using T = std::remove_cvref_t<decltype(r.*member)>;
        if constexpr (std::is_same_v<T, std::string>)
          return QString::fromStdString(r.*member);
        else if constexpr (std::is_same_v<T, std::optional<std::string>>)
          return QString::fromStdString((r.*member).value_or(std::string()));
        else
          return QString(); // screens show only the text fields
      },
      EntryTraits<R>::fields()[i].member);
}

// The places in the kind's table of the fields a screen shows, in its order.
template <class R, class At> std::vector<size_t> placed(At at) {
  std::vector<size_t> out;
  for (const FieldDef<R> *f : fieldsOnScreen<R>(at))
    out.push_back(static_cast<size_t>(f - EntryTraits<R>::fields().data()));
  return out;
}

// The members the search looks in, in column order.
template <class R> const std::string &searchedField(const EntryCommon &e, size_t k) {
  static const std::vector<std::string R::*> members = [] {
    std::vector<std::string R::*> m;
    for (const FieldDef<R> &f : EntryTraits<R>::fields())
      if (f.shows.searched)
        m.push_back(std::get<std::string R::*>(f.member));
    return m;
  }();
  return static_cast<const R &>(e).*members[k];
}

template <class R> size_t searchedCount() {
  size_t n = 0;
  for (const FieldDef<R> &f : EntryTraits<R>::fields())
    n += f.shows.searched ? 1 : 0;
  return n;
}

// The card's subtitle: the field the table names, as it is or as a preview.
template <class R> QString subtitleOf(const EntryCommon &e) {
  struct Part {
    std::string R::*member;
    CardPart part;
  };
  static const Part part = [] {
    for (const FieldDef<R> &f : EntryTraits<R>::fields())
      if (f.shows.card != CardPart::None)
        return Part{std::get<std::string R::*>(f.member), f.shows.card};
    return Part{EntryTraits<R>::title, CardPart::None};
  }();
  const std::string &value = static_cast<const R &>(e).*part.member;
  if (part.part == CardPart::Preview)
    return truncateLine(QString::fromStdString(value.substr(0, value.find('\n'))));
  if (part.part == CardPart::None)
    return QString();
  return QString::fromStdString(value);
}

Icon iconOf(EntryIcon icon) {
  switch (icon) {
  case EntryIcon::Copy:
    return Icon::Copy;
  case EntryIcon::Lock:
    return Icon::Lock;
  case EntryIcon::Person:
    return Icon::Person;
  case EntryIcon::Email:
    return Icon::Email;
  case EntryIcon::Database:
    return Icon::Database;
  case EntryIcon::Computer:
    return Icon::Computer;
  case EntryIcon::Key:
    return Icon::Key;
  case EntryIcon::Numbers:
    return Icon::Numbers;
  case EntryIcon::Title:
    return Icon::Title;
  case EntryIcon::Snippet:
    return Icon::TextSnippet;
  case EntryIcon::StickyNote:
    return Icon::StickyNote;
  case EntryIcon::Server:
    return Icon::Server;
  case EntryIcon::Cloud:
    break;
  }
  return Icon::Cloud;
}

// The detail page's rows, from the kind's table.
template <class R> std::vector<DetailRowDef> detailRows() {
  const auto &fields = EntryTraits<R>::fields();
  std::vector<DetailRowDef> rows;
  for (size_t i : placed<R>([](const FieldShows &s) { return s.detail.at; })) {
    const FieldShows &s = fields[i].shows;
    rows.push_back({.labelKey = s.detail.label,
                    .labelText = s.detail.labelText,
                    .value = {fieldText<R>, i},
                    .copiedKey = s.detail.copied,
                    .copiedFixed = s.detail.copiedFixed,
                    .secret = s.secret,
                    .onlyWhenFilled = s.detail.onlyWhenFilled,
                    .boxed = s.detail.boxed,
                    // A field picked from a calendar is a date.
                    .date = s.form.widget == FieldWidget::Date,
                    .column = fields[i].column});
  }
  return rows;
}

template <class R> CopyDef copyOf(size_t i, bool quick) {
  const FieldShows &s = EntryTraits<R>::fields()[i].shows;
  const FieldShows::Menu &m = s.menu;
  CopyDef def{.id = m.id,
              .icon = iconOf(m.icon),
              .labelKey = m.label,
              .fixedLabel = m.fixedLabel,
              .fieldName = m.fieldName,
              .fixedMessage = m.fixedMessage,
              .secret = s.secret || s.copyClears,
              .value = {fieldText<R>, i},
              .column = EntryTraits<R>::fields()[i].column};
  if (quick) {
    def.id = "";
    def.icon = Icon::Copy;
    def.labelKey = nullptr;
    def.fixedLabel = nullptr;
  }
  return def;
}

// The card's menu and quick copy, from the kind's table.
template <class R> EntryKindView withCopies(EntryKindView v) {
  for (size_t i : placed<R>([](const FieldShows &s) { return s.menu.at; })) {
    v.menu.push_back(copyOf<R>(i, false));
    if (EntryTraits<R>::fields()[i].shows.menu.quick)
      v.quickCopy = copyOf<R>(i, true);
  }
  return v;
}

bool isAscii(std::string_view s) {
  // No early exit: the loop vectorises, and most texts are plain ASCII.
  unsigned char bits = 0;
  for (char c : s)
    bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `needle` (lower-case ASCII, not empty) first is in `hay`, ASCII
// letters compared without case; npos when nowhere. The first letter is
// looked for in both cases with memchr, which skips most of a long text.
size_t findAsciiLowered(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size())
    return std::string_view::npos;
  const char first = needle[0];
  const bool letter = first >= 'a' && first <= 'z';
  const char *begin = hay.data();
  const char *end = begin + (hay.size() - needle.size() + 1); // past the last start
  const auto next = [end](const char *from, char c) {
    return static_cast<const char *>(std::memchr(from, c, static_cast<size_t>(end - from)));
  };
  const char *lower = next(begin, first);
  const char *upper = letter ? next(begin, static_cast<char>(first - 'a' + 'A')) : nullptr;
  while (lower || upper) {
    const bool takeLower = lower && (!upper || lower < upper);
    const char *at = takeLower ? lower : upper;
    size_t j = 1;
    while (j < needle.size() && lowerAscii(at[j]) == needle[j])
      ++j;
    if (j == needle.size())
      return static_cast<size_t>(at - begin);
    if (takeLower)
      lower = next(at + 1, first);
    else
      upper = next(at + 1, static_cast<char>(first - 'a' + 'A'));
  }
  return std::string_view::npos;
}

enum class AsciiMatch { Found, Absent, NotAscii };

// Whether `needle` (lower-case ASCII, not empty) is in `hay`, ASCII letters
// compared without case; NotAscii when a byte beyond ASCII comes before the
// end of the first match (or anywhere, without one): then only the full
// lower-casing can tell.
AsciiMatch findAscii(std::string_view hay, std::string_view needle) {
  if (hay.size() >= 64) {
    const size_t at = findAsciiLowered(hay, needle);
    if (!isAscii(at == std::string_view::npos ? hay : hay.substr(0, at + needle.size())))
      return AsciiMatch::NotAscii;
    return at == std::string_view::npos ? AsciiMatch::Absent : AsciiMatch::Found;
  }
  // A short text in one pass, the first letter's two cases at once.
  const char first = needle[0];
  const char fold = first >= 'a' && first <= 'z' ? 0x20 : 0;
  unsigned char bits = 0;
  for (size_t i = 0; i < hay.size(); ++i) {
    bits |= static_cast<unsigned char>(hay[i]);
    if ((hay[i] | fold) != first || i + needle.size() > hay.size())
      continue;
    size_t j = 1;
    while (j < needle.size() && lowerAscii(hay[i + j]) == needle[j])
      ++j;
    if (j == needle.size()) // the rest matched ASCII
      return bits < 0x80 ? AsciiMatch::Found : AsciiMatch::NotAscii;
  }
  return bits < 0x80 ? AsciiMatch::Absent : AsciiMatch::NotAscii;
}

// The store half of a view, the same for every kind.
template <class R> EntryKindView withStore(EntryKindView v) {
  const KindInfo &info = R::info();
  v.kind = EntryTraits<R>::kind;
  v.entityType = info.entityType;
  v.icon = iconOf(info.icon);
  v.heading = info.heading;
  v.store = [](AppStores &s) -> NotifyingStore & { return s.of<R>(); };
  v.count = [](const AppStores &s) { return s.of<R>().entries().size(); };
  v.at = [](const AppStores &s, size_t i) -> const EntryCommon & { return s.of<R>().entries()[i]; };
  v.revision = [](const AppStores &s) { return s.of<R>().revision(); };
  v.load = [](AppStores &s) { return s.of<R>().load(); };
  v.loadFrom = [](AppStores &s, VaultLoad &load) {
    auto &part = load.part<R>();
    part.entries = s.of<R>().loadFrom(std::move(part.entries), part.error);
  };
  v.remove = [](AppStores &s, const std::string &id) { s.of<R>().remove(id); };
  v.toggleFavorite = [](AppStores &s, const std::string &id) { s.of<R>().toggleFavorite(id); };
  v.lookup = [](const AppStores &s, const std::string &id) -> std::shared_ptr<const EntryCommon> {
    std::optional<R> r = s.of<R>().getById(id);
    return r ? std::make_shared<const R>(std::move(*r)) : nullptr;
  };
  if (info.detail.readsDatabase) {
    v.readById = [](const std::string &id) -> std::shared_ptr<const EntryCommon> {
      std::optional<R> r = VaultService::find<R>(id);
      return r ? std::make_shared<const R>(std::move(*r)) : nullptr;
    };
  }
  v.toMap = [](const EntryCommon &e) { return static_cast<const R &>(e).toMap(); };
  v.detail = {info.detail, detailRows<R>()};
  v.title = text<EntryTraits<R>::title>;
  v.subtitle = subtitleOf<R>;
  v.sortKey = text<EntryTraits<R>::title>;
  v.sortField = field<EntryTraits<R>::title>;
  v.searchCount = searchedCount<R>();
  v.searchField = searchedField<R>;
  return withCopies<R>(std::move(v));
}

// In EntryKind's order.
const std::array<EntryKindView, kKindCount> &views() {
  static const std::array<EntryKindView, kKindCount> all = [] {
    std::array<EntryKindView, kKindCount> v;
    forEachEntryKind([&]<class R>() { v[static_cast<size_t>(EntryTraits<R>::kind)] = withStore<R>({}); });
    return v;
  }();
  return all;
}

} // namespace

QString DetailRowDef::label() const {
  return labelText ? labelText() : (S::of().*labelKey)() + QStringLiteral(":");
}

QString CopyDef::label() const {
  return labelKey ? (S::of().*labelKey)() : (OwnTexts::of().*fixedLabel)();
}

QString CopyDef::confirmation() const {
  return fieldName ? copiedConfirmation((OwnTexts::of().*fieldName)()) : (OwnTexts::of().*fixedMessage)();
}

int CopyDef::confirmationMs() const {
  return fieldName ? 2000 : 4000;
}

SearchQuery::SearchQuery(const QString &text) : lowered(text.toLower()) {
  std::string bytes = lowered.toStdString();
  if (isAscii(bytes))
    ascii = std::move(bytes);
}

bool EntryKindView::matches(const EntryCommon &entry, const SearchQuery &query) const {
  if (query.isEmpty())
    return true;
  for (size_t k = 0; k < searchCount; ++k) {
    const std::string &value = searchField(entry, k);
    if (query.ascii) {
      // ASCII lower-cases to ASCII, so plain bytes give the same answer as
      // long as no other character comes before the end of the match.
      const AsciiMatch match = findAscii(value, *query.ascii);
      if (match == AsciiMatch::Found)
        return true;
      if (match == AsciiMatch::Absent)
        continue;
    }
    if (QString::fromStdString(value).toLower().contains(query.lowered))
      return true;
  }
  return false;
}

void EntryKindView::prefetchSearchFields(const EntryCommon &entry, bool texts) const {
#if defined(__GNUC__)
  for (size_t k = 0; k < searchCount; ++k) {
    const std::string &field = searchField(entry, k);
    __builtin_prefetch(texts ? static_cast<const void *>(field.data()) : &field);
  }
#else
  (void)entry;
  (void)texts;
#endif
}

const EntryCommon *EntryKindView::find(const AppStores &stores, const std::string &id) const {
  const size_t n = count(stores);
  for (size_t i = 0; i < n; ++i) {
    const EntryCommon &e = at(stores, i);
    if (e.id && *e.id == id)
      return &e;
  }
  return nullptr;
}

const EntryKindView &entryKindView(EntryKind kind) {
  return views()[static_cast<size_t>(kind)];
}

void applyVaultLoad(AppStores &stores, VaultLoad &load,
                    const std::function<void(const std::exception &)> &failed) {
  for (EntryKind kind : kindsInListOrder()) {
    try {
      entryKindView(kind).loadFrom(stores, load);
    } catch (const std::exception &e) {
      if (failed)
        failed(e);
    }
  }
}

QString truncateLine(const QString &text) {
  if (text.size() <= 20)
    return text;
  qsizetype cut = 17;
  if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
    --cut; // keep the pair whole
  return text.left(cut) + QStringLiteral("...");
}

std::optional<int64_t> entryDateKey(const std::optional<std::string> &text) {
  // One reading of dates for every page: a zoned time from another program
  // shows on the local clock, as the home list sorts it.
  if (!text)
    return std::nullopt;
  return localDateKey(*text);
}
