/*
 * Lets the user settle an import's conflicts one entry at a time or in bulk. ConflictListModel
 * flattens the import result into runs of rows (an optional section header, a kind header, tiles,
 * a gap) and holds each item's decision, open flag and revealed-secret bits. ConflictTileDelegate
 * computes a tile's Layout once per use and uses that one layout to size, paint and hit-test the
 * tile. ConflictListView places rows by fixed heights plus the measured extra of open tiles, and
 * moves the keyboard across tiles and their parts. The page adds bulk menus, a pinned section
 * header and a finish button that closes the page with the decisions once every item is decided.
 */
#include "pages/conflict_resolution_page.h"

#include "pages/conflict_list_accessible.h"

#include "core/i18n/l10n.h"
#include "core/model/entry_kinds.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "ui/secret_text.h"
#include "ui/shown_date.h"
#include "ui/shown_text.h"
#include "widgets/app_icons.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_button.h"
#include "widgets/icon_button.h"
#include "widgets/popup_menu.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Icon = AppIcons::Icon;
// The section header background; the pinned header's style sheet uses the same colour.
const QColor kBand(0xFF222831u);

// How a field is compared and shown.
enum class Shown { Text, Secret, Date, Favorite, Count };
// `column` is the key compared with strcmp against the entry's field table; `label` is an S
// getter, called each time so the text follows the language.
struct FieldSpec {
  const char *column;
  QString (S::*label)() const;
  Shown shown;
};

// The rows of a one-sided tile per kind, from the kind's table in the page's
// order; a conflict tile shows the same rows without the creation time.
template <class R> std::vector<FieldSpec> specsOf() {
  const auto shown = fieldsOnScreen<R>([](const FieldShows &s) { return s.conflict.at; });
  std::vector<FieldSpec> out;
  for (const FieldDef<R> *f : shown) {
    // The secret flag takes priority over the date flag. The member's type then overrides both: a
    // bool member shows as Favorite and an optional<int64_t> member shows as Count.
    Shown how = f->shows.secret ? Shown::Secret : f->shows.conflict.date ? Shown::Date : Shown::Text;
    if (std::holds_alternative<bool R::*>(f->member))
      how = Shown::Favorite;
    else if (std::holds_alternative<std::optional<int64_t> R::*>(f->member))
      how = Shown::Count;
    out.push_back({f->column, f->shows.conflict.label, how});
  }
  return out;
}

// Built once, on the first call, for every kind in kAllKinds and indexed by the kind's value. The
// returned reference stays valid for the life of the program.
const std::vector<FieldSpec> &fieldSpecs(EntryKind kind) {
  static const auto all = [] {
    std::array<std::vector<FieldSpec>, std::size(kAllKinds)> byKind;
    for (EntryKind k : kAllKinds)
      withEntryKind(k, [&]<class R>() { byKind[size_t(k)] = specsOf<R>(); });
    return byKind;
  }();
  return all[size_t(kind)];
}

// A field's compared text: texts as they are (absent as ""), the favourite
// as "true"/"false", the count in decimal (absent as 0).
template <class R> QString compared(const R &entry, const char *column) {
  // A linear search by column name.
  for (const auto &f : EntryTraits<R>::fields()) {
    if (std::strcmp(f.column, column) != 0)
      continue;
    return std::visit(
        [&](auto member) -> QString {
          using T = std::remove_cvref_t<decltype(entry.*member)>;
          const auto &v = entry.*member;
          if constexpr (std::is_same_v<T, bool>)
            return v ? QStringLiteral("true") : QStringLiteral("false");
          else if constexpr (std::is_same_v<T, std::string>)
            return QString::fromStdString(v);
          else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            return v ? QString::fromStdString(*v) : QString();
          else
            return QString::number(v.value_or(0));
        },
        f.member);
  }
  // A column the kind does not have compares as the empty string.
  return QString();
}

// A compared text as the tile shows it, through `escape`: bidirectional
// controls made visible for the screen, every control for a screen reader.
QString displayed(const QString &value, Shown shown, QString (*escape)(const QString &)) {
  // A favourite shows as the localized yes or no. A date is formatted before it is escaped. A
  // count passes through as its decimal text.
  if (shown == Shown::Favorite)
    return value == QLatin1String("true") ? S::of().labelYes() : S::of().labelNo();
  return escape(shown == Shown::Date ? shownDateTime(value) : value);
}

// A tile's title: the entry's title, with the card's subtitle in brackets
// when the card shows one as it is.
template <class R> QString titleOf(const R &e) {
  // Each field the card shows as Subtitle is appended in brackets, for example "Mail" becomes
  // "Mail (work)". std::get requires that field to be a std::string member; any other member type
  // throws bad_variant_access.
  std::string out = e.*EntryTraits<R>::title;
  for (const FieldDef<R> &f : EntryTraits<R>::fields())
    if (f.shows.card == CardPart::Subtitle)
      out += " (" + e.*std::get<std::string R::*>(f.member) + ")";
  return QString::fromStdString(out);
}

// Calls the kind's heading getter on the current S.
QString kindHeader(EntryKind kind) {
  return (S::of().*kindInfo(kind).conflictHeading)();
}

// ImportedOnly breaks out to the final return, so every path returns a text.
QString sectionHeader(ConflictSection section) {
  switch (section) {
  case ConflictSection::Conflicts:
    return S::of().conflictTitle();
  case ConflictSection::LocalOnly:
    return S::of().conflictSectionLocal();
  case ConflictSection::ImportedOnly:
    break;
  }
  return S::of().conflictSectionImported();
}

// The labels and decisions of a tile's buttons, in order.
struct ChoiceSpec {
  QString (S::*label)() const;
  int decision;
};
// This order is the button order on the tile, the Choice index in accessibility, and the index
// into the layout's buttons. Decisions are stored as ints of two different enums and are only ever
// compared within one section.
std::vector<ChoiceSpec> choicesOf(ConflictSection section) {
  switch (section) {
  case ConflictSection::Conflicts:
    return {{&S::conflictKeepLocal, int(ConflictResolutionAction::keepLocal)},
            {&S::conflictOverwrite, int(ConflictResolutionAction::overwriteWithImported)},
            {&S::conflictKeepBoth, int(ConflictResolutionAction::keepBoth)}};
  case ConflictSection::LocalOnly:
    return {{&S::conflictKeep, int(PresenceResolutionAction::keep)},
            {&S::conflictRemove, int(PresenceResolutionAction::remove)}};
  case ConflictSection::ImportedOnly:
    break;
  }
  return {{&S::conflictAdd, int(PresenceResolutionAction::add)},
          {&S::conflictIgnore, int(PresenceResolutionAction::ignore)}};
}

// The head of a closed tile. The closed row is 8 taller, for the card's 4 px margin above and
// below.
constexpr int kHeadHeight = 56;
constexpr int kFieldRowHeight = 26;
constexpr int kButtonHeight = 36;
constexpr int kMarginX = 12;
constexpr int kCardPad = 12;
// A fixed-length mask, so a hidden secret's length is not shown; an empty secret shows nothing.
const QString kMask = QStringLiteral("••••••••");

} // namespace

// ---- model ----------------------------------------------------------------

ConflictListModel::ConflictListModel(const ImportConflictResult &result, QObject *parent)
    : QAbstractListModel(parent), result_(result) {
  // Rows are numbered across runs in section order, then kind order. For example, two conflict
  // kinds with 3 and 1 entries make run A at rows 0..5 (section 0, kind 1, tiles 2..4, gap 5,
  // items 0..2) and run B at rows 6..8 (kind 6, tile 7 holding item 3, gap 8).
  int row = 0, items = 0;
  for (ConflictSection section :
       {ConflictSection::Conflicts, ConflictSection::LocalOnly, ConflictSection::ImportedOnly}) {
    bool any = false;
    for (EntryKind kind : kindsInSectionOrder()) {
      withEntryKind(kind, [&]<class R>() {
        const KindConflicts<R> &k = result.of<R>();
        const size_t count = section == ConflictSection::Conflicts   ? k.conflicts.size()
                             : section == ConflictSection::LocalOnly ? k.localOnly.size()
                                                                     : k.importedOnly.size();
        if (count == 0)
          return;
        // Only the first run of a section carries the section header (!any), which is why it adds
        // one extra row.
        runs_.push_back({section, kind, !any, row, items, int(count)});
        row += (any ? 0 : 1) + 1 + int(count) + 1; // headers, tiles, gap
        // The section's count also goes into conflictTotal_ or presenceTotal_, which
        // allDecisionsMade compares against.
        items += int(count);
        any = true;
        (section == ConflictSection::Conflicts ? conflictTotal_ : presenceTotal_) += count;
      });
    }
  }
  rowCount_ = row;
  // -1 means undecided; decisions fit in an int8_t.
  decision_.assign(size_t(items), -1);
  expanded_.assign(size_t(items), false);
}

// upper_bound finds the first run that starts after item i, and the run before it holds i. Callers
// must pass an item index from 0 up to itemCount() - 1, so that run exists.
const ConflictListModel::Run &ConflictListModel::runOfItem(int i) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                             [](int item, const Run &run) { return item < run.firstItem; });
  return *(it - 1);
}

// Worked on the example above: row 3 falls in run A with at = 3. The section header takes at 0,
// leaving at = 2, so the row is a tile holding item 0 + 2 - 1 = 1. Row 6 falls in run B with at =
// 0 and no section header, so it is the Kind row.
ConflictListModel::Row ConflictListModel::row(int r) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), r,
                             [](int at, const Run &run) { return at < run.firstRow; });
  const Run &run = *(it - 1);
  int at = r - run.firstRow;
  if (run.opensSection && at-- == 0)
    return {RowType::Section, run.section, run.kind};
  if (at == 0)
    return {RowType::Kind, run.section, run.kind};
  if (at <= run.count)
    return {RowType::Tile, run.section, run.kind, run.firstItem + at - 1};
  return {RowType::Gap, run.section, run.kind};
}

// The inverse of row(): item 1 gives 0 + 1 + 1 + 1 = row 3.
int ConflictListModel::rowOfItem(int i) const {
  const Run &run = runOfItem(i);
  return run.firstRow + (run.opensSection ? 1 : 0) + 1 + (i - run.firstItem);
}

// For a conflict, `key` is the ConflictRecord and local/imported are its two sides. For a
// one-sided entry, key and local are the entry itself and imported stays null, which is how the
// rest of this file tells the two apart. The pointers point into result_.
ConflictListModel::Item ConflictListModel::item(int i) const {
  const Run &run = runOfItem(i);
  const size_t at = size_t(i - run.firstItem);
  Item out{run.section, run.kind, nullptr, nullptr, nullptr};
  withEntryKind(run.kind, [&]<class R>() {
    const KindConflicts<R> &k = result_.of<R>();
    if (run.section == ConflictSection::Conflicts) {
      const ConflictRecord<R> &c = k.conflicts[at];
      out.key = &c;
      out.local = &c.local;
      out.imported = &c.imported;
    } else {
      const R &e = (run.section == ConflictSection::LocalOnly ? k.localOnly : k.importedOnly)[at];
      out.key = out.local = &e;
    }
  });
  out.decision = decision_[size_t(i)];
  out.expanded = expanded_[size_t(i)];
  auto shown = revealed_.find(i);
  // An item with nothing revealed has no map entry and reads as 0.
  out.revealed = shown == revealed_.end() ? 0 : shown->second;
  return out;
}

// A flat list: a valid parent has no children.
int ConflictListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : rowCount_;
}

QVariant ConflictListModel::data(const QModelIndex &index, int role) const {
  // Display and accessible text are the same string here; screen readers get escaped titles
  // through accessibleTitle instead.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
    return {};
  const Row r = row(index.row());
  switch (r.type) {
  case RowType::Section:
    return sectionHeader(r.section);
  case RowType::Kind:
    return kindHeader(r.kind);
  case RowType::Tile:
    // The tile's title with bidirectional controls made visible.
    return title(item(r.item));
  case RowType::Gap:
    break;
  }
  return {};
}

Qt::ItemFlags ConflictListModel::flags(const QModelIndex &index) const {
  // Only tiles take the cursor; headers and gaps are passed over.
  if (!index.isValid() || row(index.row()).type != RowType::Tile)
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Built from the local side, the only side a one-sided entry has. title and accessibleTitle differ
// only in the escape they apply.
QString ConflictListModel::title(const Item &item) const {
  QString out;
  withEntryKind(item.kind, [&]<class R>() { out = titleOf(*static_cast<const R *>(item.local)); });
  return shownText(out);
}

QString ConflictListModel::accessibleTitle(const Item &item) const {
  QString out;
  withEntryKind(item.kind, [&]<class R>() { out = titleOf(*static_cast<const R *>(item.local)); });
  return accessibleText(out);
}

// Labels are resolved at each call, so they follow the current language.
std::vector<ConflictListModel::Choice> ConflictListModel::choices(ConflictSection section) {
  std::vector<Choice> out;
  for (const ChoiceSpec &c : choicesOf(section))
    out.push_back({(S::of().*c.label)(), c.decision});
  return out;
}

// For example, a conflict decided as keep-both reads just that choice's label, while a local-only
// entry decided as remove reads "<only local> · <remove>". An undecided item reads its side alone.
QString ConflictListModel::subtitle(const Item &item) const {
  const S &s = S::of();
  const bool conflict = item.section == ConflictSection::Conflicts;
  const QString side = conflict                                     ? s.conflictDetected()
                       : item.section == ConflictSection::LocalOnly ? s.conflictOnlyLocal()
                                                                    : s.conflictOnlyImported();
  for (const ChoiceSpec &c : choicesOf(item.section))
    if (c.decision == item.decision) {
      // A conflict says what was decided in place of "detected"; a one-sided
      // entry keeps naming its side.
      const QString chosen = (s.*c.label)();
      return conflict ? chosen : side + QStringLiteral(" · ") + chosen;
    }
  return side;
}

// A conflict shows one row fewer because rowsOf drops created_at whenever there is an imported
// side; this count assumes the kind has that column.
int ConflictListModel::fieldRowCount(const Item &item) const {
  const int n = int(fieldSpecs(item.kind).size());
  return item.section == ConflictSection::Conflicts ? n - 1 : n;
}

std::vector<ConflictFieldRow> ConflictListModel::fieldRows(const Item &item) const {
  return rowsOf(item, &shownText);
}

std::vector<ConflictFieldRow> ConflictListModel::accessibleFieldRows(const Item &item) const {
  return rowsOf(item, &accessibleText);
}

// The same rows serve painting (shownText) and speech (accessibleText); only the escape passed in
// differs.
std::vector<ConflictFieldRow> ConflictListModel::rowsOf(const Item &item,
                                                        QString (*escape)(const QString &)) const {
  std::vector<ConflictFieldRow> out;
  withEntryKind(item.kind, [&]<class R>() {
    const R &local = *static_cast<const R *>(item.local);
    const R *imported = static_cast<const R *>(item.imported);
    for (const FieldSpec &field : fieldSpecs(item.kind)) {
      // A conflict tile leaves out the creation time.
      if (imported && std::strcmp(field.column, "created_at") == 0)
        continue;
      ConflictFieldRow row;
      row.label = (S::of().*field.label)();
      row.secret = field.shown == Shown::Secret;
      row.date = field.shown == Shown::Date;
      QString a = compared(local, field.column);
      QString b = imported ? compared(*imported, field.column) : QString();
      // Bit n of `revealed` belongs to the n-th row emitted here, which is the index the reveal
      // toggle and toggleRevealed use. With bit 2 set, the third row is shown in clear.
      row.masked = row.secret && !(item.revealed & (1u << out.size()));
      if (row.masked) {
        // A hidden secret is never made into a text to show: only whether
        // it is empty, and whether the two differ.
        row.differs = imported && a != b;
        row.local = a.isEmpty() ? QString() : kMask;
        row.imported = b.isEmpty() ? QString() : kMask;
        SecretText::wipe(a);
        SecretText::wipe(b);
        out.push_back(std::move(row));
        continue;
      }
      row.local = displayed(a, field.shown, escape);
      if (imported) {
        row.differs = a != b; // before any formatting
        row.imported = displayed(b, field.shown, escape);
        // For example, 12:30:10 against 12:30:50 both format to the same minute, so both are shown
        // again with seconds.
        if (row.date && row.differs && row.local == row.imported) {
          // Apart by less than a minute: the seconds tell which is newer.
          row.local = escape(shownDateTimeWithSeconds(a));
          row.imported = escape(shownDateTimeWithSeconds(b));
        }
      }
      out.push_back(std::move(row));
    }
  });
  return out;
}

// A closed tile's height is fixed, so the size hint is flagged only for an open one.
void ConflictListModel::changedItem(int itemIndex) {
  const QModelIndex i = index(rowOfItem(itemIndex));
  // An open tile's height follows its subtitle and revealed values.
  if (expanded_[size_t(itemIndex)])
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::SizeHintRole});
  else
    emit dataChanged(i, i);
}

// A repeated decision emits nothing. The decided counter rises only when an item leaves -1, and an
// item never returns to -1 here, so the counter cannot pass the total.
void ConflictListModel::decide(int itemIndex, int decision) {
  int8_t &current = decision_[size_t(itemIndex)];
  if (current == decision)
    return;
  if (current < 0)
    ++(runOfItem(itemIndex).section == ConflictSection::Conflicts ? conflictDecided_ : presenceDecided_);
  current = int8_t(decision);
  changedItem(itemIndex);
  emit decisionsChanged();
}

// Overwrites every item of the section, decided or not, then emits one dataChanged over the whole
// list rather than one per row. SizeHintRole is included only when some tile of the section is
// open, because only an open head's height follows its subtitle. An empty list still emits
// decisionsChanged.
void ConflictListModel::decideAll(ConflictSection section, int decision) {
  bool open = false;
  for (const Run &run : runs_) {
    if (run.section != section)
      continue;
    for (int i = run.firstItem; i < run.firstItem + run.count; ++i) {
      if (decision_[size_t(i)] < 0)
        ++(section == ConflictSection::Conflicts ? conflictDecided_ : presenceDecided_);
      decision_[size_t(i)] = int8_t(decision);
      open = open || expanded_[size_t(i)];
    }
  }
  if (rowCount_ > 0) {
    if (open)
      emit dataChanged(index(0), index(rowCount_ - 1), {Qt::DisplayRole, Qt::SizeHintRole});
    else
      emit dataChanged(index(0), index(rowCount_ - 1));
  }
  emit decisionsChanged();
}

// Emits only on a real change, so the view re-measures only then.
void ConflictListModel::setExpanded(int itemIndex, bool expanded) {
  if (expanded_[size_t(itemIndex)] == expanded)
    return;
  expanded_[size_t(itemIndex)] = expanded;
  // The row's height changes: the view lays it out anew.
  const QModelIndex i = index(rowOfItem(itemIndex));
  emit dataChanged(i, i, {Qt::SizeHintRole});
}

// operator[] creates the entry, and the XOR flips one field row's bit. An entry back at zero is
// erased, so revealed_ holds only items with something revealed. fieldRow must stay below 32.
void ConflictListModel::toggleRevealed(int itemIndex, int fieldRow) {
  uint32_t &bits = revealed_[itemIndex];
  bits ^= (1u << fieldRow);
  if (!bits)
    revealed_.erase(itemIndex);
  changedItem(itemIndex);
}

// True once every counted item has left -1; with no items at all, both sides are 0 and it is true.
bool ConflictListModel::allDecisionsMade() const {
  return conflictDecided_ == conflictTotal_ && presenceDecided_ == presenceTotal_;
}

// Undecided items are left out. Conflict decisions are cast back to ConflictResolutionAction and
// one-sided ones to PresenceResolutionAction, keyed by the record or entry each item points to.
std::shared_ptr<ImportDecisions> ConflictListModel::decisions() const {
  auto out = std::make_shared<ImportDecisions>();
  // Conflicts first, then the one-sided entries, each in page order.
  for (bool conflicts : {true, false}) {
    for (const Run &run : runs_) {
      if ((run.section == ConflictSection::Conflicts) != conflicts)
        continue;
      for (int i = run.firstItem; i < run.firstItem + run.count; ++i) {
        const int decision = decision_[size_t(i)];
        if (decision < 0)
          continue;
        const Item it = item(i);
        withEntryKind(run.kind, [&]<class R>() {
          if (conflicts)
            out->set(*static_cast<const ConflictRecord<R> *>(it.key),
                     static_cast<ConflictResolutionAction>(decision));
          else
            out->set(*static_cast<const R *>(it.key), static_cast<PresenceResolutionAction>(decision));
        });
      }
    }
  }
  return out;
}

// ---- delegate -------------------------------------------------------------

namespace {

constexpr int kFieldPadY = 4;      // above and below a field row's text
constexpr int kColumnGap = 4;      // after each column's text
constexpr int kDotRoom = 12;       // the dot before a differing value
constexpr int kRevealRoom = 26;    // the eye beside a secret value
constexpr int kHeadTextLeft = 36;  // past the status dot
constexpr int kHeadTextRight = 40; // before the chevron

// Lays `text` out in `width`: broken between words, inside a word wider than
// the column (an e-mail, a key), and at each of its own line breaks.
qreal layOut(QTextLayout &tl, const QString &text, const QFont &font, int width) {
  // Each kind of line break becomes a LineSeparator, which QTextLayout breaks on. "\r\n" is
  // replaced first, so a Windows break becomes one break rather than two.
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  t.replace(QLatin1Char('\r'), QChar::LineSeparator);
  tl.setText(t);
  tl.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(option);
  tl.beginLayout();
  qreal y = 0;
  for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
    // A zero or negative column width is raised to 1, so the loop still lays out lines and ends.
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  tl.endLayout();
  return y;
}

// Only the rect's top-left and width are used; the text is drawn at its full laid-out height.
void drawWrapped(QPainter *p, const QString &text, const QFont &font, const QRect &rect) {
  QTextLayout tl;
  layOut(tl, text, font, rect.width());
  tl.draw(p, rect.topLeft());
}

QFont boldOf(const QFont &base) {
  QFont f = base;
  f.setBold(true);
  return f;
}

QFont semiBoldOf(const QFont &base) {
  QFont f = base;
  f.setWeight(QFont::DemiBold);
  return f;
}

// Scales the point size, or the pixel size, to 90%: 10 pt gives 9 pt, and 15 px gives 13 px. A
// font with neither size set comes back unchanged.
QFont smallOf(const QFont &base) {
  QFont f = base;
  if (base.pointSizeF() > 0)
    f.setPointSizeF(base.pointSizeF() * 0.9);
  else if (base.pixelSize() > 0)
    f.setPixelSize(std::max(1, base.pixelSize() * 9 / 10));
  return f;
}

} // namespace

ConflictTileDelegate::ConflictTileDelegate(ConflictListModel *model, QAbstractItemView *view)
    : QStyledItemDelegate(view), model_(model), view_(view) {}

// An empty text still takes one line of the font's height.
int ConflictTileDelegate::textHeight(const QString &text, const QFont &font, int width) {
  QTextLayout tl;
  return std::max(QFontMetrics(font).height(), int(std::ceil(layOut(tl, text, font, width))));
}

// A closed tile is 64 px tall (56 + 8). These heights are also what the view adds up to place rows
// without measuring them.
int ConflictTileDelegate::fixedHeight(ConflictListModel::RowType type) {
  switch (type) {
  case ConflictListModel::RowType::Section:
    return 40;
  case ConflictListModel::RowType::Kind:
    return 34;
  case ConflictListModel::RowType::Gap:
    return 10;
  case ConflictListModel::RowType::Tile:
    break;
  }
  return kHeadHeight + 8; // a closed tile
}

// Uses the view's current rect and font for the row. A non-tile row gets an empty Layout and so
// has no parts.
ConflictTileDelegate::Layout ConflictTileDelegate::layout(const QModelIndex &index) const {
  const auto &row = model_->row(index.row());
  if (row.type != ConflictListModel::RowType::Tile)
    return {};
  return layout(view_->visualRect(index), model_->item(row.item), view_->font());
}

// The card is inset 12 px from the sides and 4 px from the top and bottom. Part 0 is always the
// head, so a closed tile has exactly one part.
ConflictTileDelegate::Layout ConflictTileDelegate::layout(const QRect &rect,
                                                          const ConflictListModel::Item &item,
                                                          const QFont &base) const {
  Layout l;
  l.card = rect.adjusted(kMarginX, 4, -kMarginX, -4);
  l.head = QRect(l.card.left(), l.card.top(), l.card.width(), kHeadHeight);
  l.parts.push_back({{Part::Head, 0}, l.head});
  if (!item.expanded)
    return l;
  // Open, the head holds its title and subtitle whole.
  const int headText = l.head.width() - kHeadTextLeft - kHeadTextRight;
  // An open head grows to fit the wrapped title and subtitle plus 16 px, and is never shorter than
  // 56 px.
  l.head.setHeight(std::max(kHeadHeight, textHeight(model_->title(item), boldOf(base), headText) +
                                             textHeight(model_->subtitle(item), smallOf(base), headText) +
                                             16));
  l.parts[0].second = l.head;

  const bool conflict = item.section == ConflictSection::Conflicts;
  const QRect inner = l.card.adjusted(kCardPad, 0, -kCardPad, 0);
  // Three equal columns, with any remainder going to the last one. For example, an inner width of
  // 300 gives third = 100 and a label width of 96.
  const int third = inner.width() / 3;
  const QFont labelFont = conflict ? base : semiBoldOf(base);
  const QFontMetrics fm(base);
  int y = l.head.bottom() + 1;
  if (conflict) {
    l.columns = QRect(inner.left(), y, inner.width(), kFieldRowHeight);
    y += kFieldRowHeight + 1; // the column header and its divider
  }
  const std::vector<ConflictFieldRow> rows = model_->fieldRows(item);
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConflictFieldRow &f = rows[i];
    auto shown = [&](const QString &v, int width) -> QString {
      // A date too long for its column goes on two lines, the time below.
      const qsizetype comma = v.indexOf(QLatin1String(", "));
      // Splits after the first ", " only when the whole value is wider than its column, so a
      // fitting date stays on one line.
      if (f.date && comma >= 0 && fm.horizontalAdvance(v) > width)
        return v.left(comma + 1) + QLatin1Char('\n') + v.mid(comma + 2);
      return v;
    };
    // The reveal eye takes its room out of the last column.
    const int reveal = f.secret ? kRevealRoom : 0;
    const int labelWidth = third - kColumnGap;
    std::array<QRect, 3> cells;
    std::array<QString, 3> texts;
    texts[0] = f.label;
    int h = textHeight(f.label, labelFont, labelWidth);
    if (conflict) {
      const int dot = f.differs ? kDotRoom : 0;
      const int localWidth = third - kColumnGap - dot;
      // For example, an inner width of 301 gives third = 100, so a differing secret gets 301 - 200
      // - 12 - 26 = 63 px for the imported value.
      const int importedWidth = inner.width() - 2 * third - dot - reveal;
      texts[1] = shown(f.local, localWidth);
      texts[2] = shown(f.imported, importedWidth);
      h = std::max({h, textHeight(texts[1], base, localWidth), textHeight(texts[2], base, importedWidth)});
      // Each cell's height of 1 is a placeholder; its y and height are set once the row height is
      // known. A one-sided tile's third cell stays null and is skipped.
      cells = {QRect(inner.left(), 0, labelWidth, 1), QRect(inner.left() + third + dot, 0, localWidth, 1),
               QRect(inner.left() + 2 * third + dot, 0, importedWidth, 1)};
    } else {
      const int valueWidth = inner.width() - third - reveal;
      texts[1] = shown(f.local, valueWidth);
      h = std::max(h, textHeight(texts[1], base, valueWidth));
      cells = {QRect(inner.left(), 0, labelWidth, 1), QRect(inner.left() + third, 0, valueWidth, 1), QRect()};
    }
    // A row is at least 26 px tall, and its content is centred. For example, h = 18 gives a row
    // height of 26 with the cells starting 4 px down.
    const int rowHeight = std::max(kFieldRowHeight, h + 2 * kFieldPadY);
    const QRect r(inner.left(), y, inner.width(), rowHeight);
    for (QRect &c : cells)
      if (!c.isNull())
        c = QRect(c.left(), y + (rowHeight - h) / 2, c.width(), h);
    l.fieldRows.push_back(r);
    l.cells.push_back(cells);
    l.texts.push_back(std::move(texts));
    // The eye is a 20 px square 2 px in from the row's right end. A row with no secret keeps a
    // null rect, so reveal[i] stays aligned with fieldRows[i].
    l.reveal.push_back(f.secret ? QRect(r.right() - 22, r.top() + 3, 20, 20) : QRect());
    if (f.secret)
      l.parts.push_back({{Part::Reveal, int(i)}, l.reveal.back()});
    y += rowHeight;
  }
  y += 8;
  const auto choices = choicesOf(item.section);
  // A conflict stacks one full-width button per choice. A one-sided tile places exactly two
  // half-width buttons side by side, matching the two choices its sections have.
  if (conflict) {
    for (size_t i = 0; i < choices.size(); ++i) {
      l.buttons.push_back(QRect(inner.left(), y, inner.width(), kButtonHeight));
      y += kButtonHeight + 6;
    }
  } else {
    const int w = (inner.width() - 8) / 2;
    l.buttons.push_back(QRect(inner.left(), y, w, kButtonHeight));
    l.buttons.push_back(QRect(inner.left() + w + 8, y, w, kButtonHeight));
    y += kButtonHeight + 6;
  }
  // The part order is head, then reveals in row order, then choices. The view's part_ and the
  // accessibility focus index both count in this order.
  for (size_t i = 0; i < l.buttons.size(); ++i)
    l.parts.push_back({{Part::Choice, int(i)}, l.buttons[i]});
  // The card ends 4 px below the last button's 6 px spacing.
  l.card.setBottom(y + 4);
  return l;
}

// Header rows, gaps and closed tiles need no layout. An open tile is laid out from y = 0, and its
// height is the card's bottom plus the 4 px margin below it.
QSize ConflictTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const auto &row = model_->row(index.row());
  // As wide as the list, never wider: values wrap instead.
  const int w = option.rect.width() > 0 ? option.rect.width() : std::max(1, view_->viewport()->width());
  if (row.type != ConflictListModel::RowType::Tile || !model_->isExpanded(row.item))
    return {w, fixedHeight(row.type)};
  const auto &item = model_->item(row.item);
  const Layout l = layout(QRect(0, 0, w, 0), item, option.font);
  return {w, l.card.bottom() + 1 + 4};
}

void ConflictTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
  const ThemeData &th = AppTheme::current();
  const auto &row = model_->row(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QFont base = option.font;
  const QFont bold = boldOf(base);
  // Section rows are a full-width dark band with bold white text.
  if (row.type == ConflictListModel::RowType::Section) {
    p->fillRect(option.rect, kBand);
    p->setFont(bold);
    p->setPen(Qt::white);
    p->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data().toString());
    p->restore();
    return;
  }
  // Kind headers sit 8 px down, leaving space after the previous run's gap.
  if (row.type == ConflictListModel::RowType::Kind) {
    p->setFont(bold);
    p->setPen(th.onSurface);
    p->drawText(option.rect.adjusted(16, 8, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data().toString());
    p->restore();
    return;
  }
  if (row.type == ConflictListModel::RowType::Gap) {
    p->restore();
    return;
  }

  // The same layout is used for sizing and hit-testing, so what is painted is what clicks and the
  // keyboard find.
  const auto &item = model_->item(row.item);
  const Layout l = layout(option.rect, item, base);
  const bool conflict = item.section == ConflictSection::Conflicts;
  QPainterPath card;
  card.addRoundedRect(QRectF(l.card), 12, 12);
  p->fillPath(card, th.cardColor);

  // Head: status dot, title, subtitle, chevron.
  QColor dot = th.undecidedMark;
  // Undecided tiles get the undecided mark. Decided tiles get the decided mark, except one-sided
  // remove and ignore, which get the error colour.
  if (item.decision >= 0) {
    dot = th.decidedMark;
    if (!conflict && (item.decision == int(PresenceResolutionAction::remove) ||
                      item.decision == int(PresenceResolutionAction::ignore)))
      dot = th.error;
  }
  p->setPen(Qt::NoPen);
  p->setBrush(dot);
  const QFont small = smallOf(base);
  const QRect text = l.head.adjusted(kHeadTextLeft, 8, -kHeadTextRight, -8);
  QColor sub = th.onSurface;
  sub.setAlphaF(0.7f);
  // Closed: the title fills the upper half of the head and the subtitle the lower half, each
  // elided to a single line.
  if (!item.expanded) {
    p->drawEllipse(QPointF(l.head.left() + 20, l.head.center().y()), 6, 6);
    p->setFont(bold);
    p->setPen(th.onSurface);
    p->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(bold).elidedText(model_->title(item), Qt::ElideRight, text.width()));
    p->setFont(small);
    p->setPen(sub);
    p->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(model_->subtitle(item), Qt::ElideRight, text.width()));
  } else {
    // Open: the title and subtitle whole, however many lines they take.
    const QString title = model_->title(item);
    const int titleHeight = textHeight(title, bold, text.width());
    // Open: the title and subtitle block is centred in the taller head, and the status dot lines
    // up with the title's first line.
    const int top =
        l.head.top() +
        (l.head.height() - titleHeight - textHeight(model_->subtitle(item), small, text.width())) / 2;
    p->drawEllipse(QPointF(l.head.left() + 20, top + QFontMetrics(bold).height() / 2.0), 6, 6);
    p->setPen(th.onSurface);
    drawWrapped(p, title, bold, QRect(text.left(), top, text.width(), titleHeight));
    p->setPen(sub);
    drawWrapped(p, model_->subtitle(item), small, QRect(text.left(), top + titleHeight, text.width(), 1));
  }
  AppIcons::paint(*p, item.expanded ? Icon::ArrowUp : Icon::ArrowDown,
                  QRectF(l.head.right() - 34, l.head.center().y() - 10, 20, 20), th.iconColor);

  if (item.expanded) {
    const QFontMetrics fm(base);
    const std::vector<ConflictFieldRow> rows = model_->fieldRows(item);
    // Column headers over each third, with a 1 px divider under them.
    if (conflict) {
      const QRect inner = l.card.adjusted(kCardPad, 0, -kCardPad, 0);
      const int third = inner.width() / 3;
      p->setFont(bold);
      p->setPen(th.onSurface);
      const QString heads[] = {S::of().conflictFieldLabel(), S::of().conflictLocalLabel(),
                               S::of().conflictImportedLabel()};
      for (int c = 0; c < 3; ++c)
        p->drawText(QRect(l.columns.left() + c * third, l.columns.top(), third, l.columns.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, heads[c]);
      p->fillRect(QRect(inner.left(), l.columns.bottom() + 1, inner.width(), 1), th.divider);
    }
    // The dots before a differing row's values follow the record's decision.
    QColor localDot = th.surfaceContainer, importedDot = th.surfaceContainer;
    // Before a decision, both dots are neutral. Overwrite marks the local value with the error
    // colour, keep-local marks the imported value with it, and keep-both marks neither.
    if (conflict && item.decision >= 0) {
      const auto a = static_cast<ConflictResolutionAction>(item.decision);
      localDot = a == ConflictResolutionAction::overwriteWithImported ? th.error : th.decidedMark;
      importedDot = a == ConflictResolutionAction::keepLocal ? th.error : th.decidedMark;
    }
    const QFont labelFont = conflict ? base : semiBoldOf(base);
    // Bounded by both lists, so a row without a layout entry is not drawn.
    for (size_t i = 0; i < rows.size() && i < l.fieldRows.size(); ++i) {
      const ConflictFieldRow &f = rows[i];
      const QRect r = l.fieldRows[i];
      const auto &cells = l.cells[i];
      const auto &texts = l.texts[i];
      // A differing row gets a tinted band and a small dot before its local and imported cells,
      // level with their first line.
      if (conflict && f.differs) {
        QColor bg = th.secondary;
        bg.setAlphaF(0.15f);
        QPainterPath band;
        band.addRoundedRect(QRectF(r.adjusted(-4, 1, 4, -1)), 6, 6);
        p->fillPath(band, bg);
        const QColor dots[] = {localDot, importedDot};
        for (int c = 0; c < 2; ++c) {
          p->setPen(Qt::NoPen);
          p->setBrush(dots[c]);
          p->drawEllipse(QPointF(cells[size_t(c) + 1].left() - kDotRoom + 4,
                                 cells[size_t(c) + 1].top() + fm.height() / 2.0 + 1),
                         3.5, 3.5);
        }
      }
      p->setPen(th.onSurface);
      drawWrapped(p, texts[0], labelFont, cells[0]);
      for (size_t c = 1; c < 3; ++c)
        if (!cells[c].isNull())
          drawWrapped(p, texts[c], base, cells[c]);
      // Eye means the value is hidden and can be shown; EyeOff means it is shown.
      if (f.secret)
        AppIcons::paint(*p, f.masked ? Icon::Eye : Icon::EyeOff, QRectF(l.reveal[i]), th.iconColor);
    }

    const auto choices = choicesOf(item.section);
    // The current decision is filled and outlined in the decided colour, and on a conflict its
    // label also gets a check mark. Labels are elided to the button width less 16 px.
    for (size_t i = 0; i < choices.size() && i < l.buttons.size(); ++i) {
      const QRectF b = QRectF(l.buttons[i]).adjusted(0.5, 0.5, -0.5, -0.5);
      const bool current = item.decision == choices[i].decision;
      QPainterPath path;
      path.addRoundedRect(b, b.height() / 2, b.height() / 2);
      if (current) {
        QColor fill = th.secondary;
        fill.setAlphaF(0.25f);
        p->fillPath(path, fill);
        p->setPen(QPen(th.decidedMark, 1.5));
      } else {
        p->setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
      }
      p->setBrush(Qt::NoBrush);
      p->drawPath(path);
      QString label = (S::of().*choices[i].label)();
      if (current && conflict)
        label = QStringLiteral("✓ ") + label;
      p->setFont(base);
      p->setPen(current ? th.onSurfaceVariant : th.onSurface);
      p->drawText(b, Qt::AlignCenter, fm.elidedText(label, Qt::ElideRight, int(b.width()) - 16));
    }
  }

  // The part the keyboard is on wears the focus ring.
  const auto *list = dynamic_cast<const ConflictListView *>(view_);
  // The ring is drawn only on the current row, around the layout part matching the keyboard's
  // Part. A reveal's ring is widened by 3 px. The radius follows the part's shape: 12 for the head
  // like the card, a pill for a button, 6 for a reveal.
  if (list && list->ringShown() && index == view_->currentIndex()) {
    const auto at = list->keyboardPart();
    for (const auto &[part, rect] : l.parts)
      if (at && part == at->second) {
        const double radius = part.type == Part::Head     ? 12
                              : part.type == Part::Choice ? rect.height() / 2.0
                                                          : 6;
        FocusRing::paint(
            *p,
            QRectF(rect).adjusted(part.type == Part::Reveal ? -3 : 0, part.type == Part::Reveal ? -3 : 0,
                                  part.type == Part::Reveal ? 3 : 0, part.type == Part::Reveal ? 3 : 0),
            FocusRing::Shape::Rounded, radius);
      }
  }
  p->restore();
}

// Acts only on a left-button release over a tile. The head toggles open, a reveal (its hit area
// widened by 4 and 3 px) toggles that secret, and a button records its decision. Returning true
// consumes the click.
bool ConflictTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                       const QStyleOptionViewItem &option, const QModelIndex &index) {
  const auto &row = model_->row(index.row());
  if (row.type != ConflictListModel::RowType::Tile || event->type() != QEvent::MouseButtonRelease)
    return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  if (mouse->button() != Qt::LeftButton)
    return false;
  const QPoint at = mouse->position().toPoint();
  const auto &item = model_->item(row.item);
  const Layout l = layout(option.rect, item, option.font);
  if (l.head.contains(at)) {
    model_->setExpanded(row.item, !item.expanded);
    return true;
  }
  for (size_t i = 0; i < l.reveal.size(); ++i) {
    if (!l.reveal[i].isNull() && l.reveal[i].adjusted(-4, -3, 4, 3).contains(at)) {
      model_->toggleRevealed(row.item, int(i));
      return true;
    }
  }
  const auto choices = choicesOf(item.section);
  for (size_t i = 0; i < l.buttons.size() && i < choices.size(); ++i) {
    if (l.buttons[i].contains(at)) {
      model_->decide(row.item, choices[i].decision);
      return true;
    }
  }
  return false;
}

// ---- list -----------------------------------------------------------------

ConflictListView::ConflictListView(ConflictListModel *model, QWidget *parent)
    : QAbstractItemView(parent), model_(model) {
  FocusRing::track(this);
  installConflictListAccessibility();
  setModel(model);
  // Where each run of rows starts, its fixed heights summed; open tiles add
  // to that as they open.
  rows_ = model->rowCount();
  // runTop_ holds each run's top as if all its tiles were closed. In the model's example, run A is
  // 40 + 34 + 3 × 64 + 10 = 276 px tall, so run B starts at 276.
  int y = 0;
  using RowType = ConflictListModel::RowType;
  for (const ConflictListModel::Run &run : model->runs()) {
    runTop_.push_back(y);
    y += (run.opensSection ? ConflictTileDelegate::fixedHeight(RowType::Section) : 0) +
         ConflictTileDelegate::fixedHeight(RowType::Kind) +
         run.count * ConflictTileDelegate::fixedHeight(RowType::Tile) +
         ConflictTileDelegate::fixedHeight(RowType::Gap);
  }
}

// A row with no entry adds nothing, as every closed tile and every header does.
int ConflictListView::extraOf(int row) const {
  auto it = extra_.find(row);
  return it == extra_.end() ? 0 : it->second;
}

// For example, row 3 of run A: 0 + 40 (section) + 34 (kind) + 1 × 64 (the tile before it) = 138,
// plus what open rows above add. The min caps at the run's count, so the gap row lands after all
// of its run's tiles.
int ConflictListView::rowTop(int row) const {
  using RowType = ConflictListModel::RowType;
  const auto &runs = model_->runs();
  if (row >= rows_ || runs.empty())
    return contentHeight();
  auto it = std::upper_bound(runs.begin(), runs.end(), row,
                             [](int at, const ConflictListModel::Run &run) { return at < run.firstRow; });
  const size_t r = size_t(it - runs.begin()) - 1;
  const ConflictListModel::Run &run = runs[r];
  int y = runTop_[r];
  int at = row - run.firstRow;
  if (run.opensSection && at > 0) {
    y += ConflictTileDelegate::fixedHeight(RowType::Section);
    --at;
  }
  if (at > 0) {
    y += ConflictTileDelegate::fixedHeight(RowType::Kind);
    y += std::min(at - 1, run.count) * ConflictTileDelegate::fixedHeight(RowType::Tile);
  }
  // What the open tiles above add.
  for (auto [openRow, extra] : extra_) {
    // Stops at the first open row at or after `row`, which relies on extra_ iterating by ascending
    // row.
    if (openRow >= row)
      break;
    y += extra;
  }
  return y;
}

int ConflictListView::rowHeight(int row) const {
  return ConflictTileDelegate::fixedHeight(model_->row(row).type) + extraOf(row);
}

// The last run's top plus its fixed heights, plus every open tile's extra.
int ConflictListView::contentHeight() const {
  using RowType = ConflictListModel::RowType;
  const auto &runs = model_->runs();
  if (runs.empty())
    return 0;
  const ConflictListModel::Run &last = runs.back();
  int y = runTop_.back() + (last.opensSection ? ConflictTileDelegate::fixedHeight(RowType::Section) : 0) +
          ConflictTileDelegate::fixedHeight(RowType::Kind) +
          last.count * ConflictTileDelegate::fixedHeight(RowType::Tile) +
          ConflictTileDelegate::fixedHeight(RowType::Gap);
  for (auto [openRow, extra] : extra_)
    y += extra;
  return y;
}

// A binary search that takes the upper middle, so lo always advances; it leans on rowTop growing
// with the row. With no rows it returns 0.
int ConflictListView::rowAtY(int y) const {
  // The last row whose top is at or above y.
  int lo = 0, hi = rows_ - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (rowTop(mid) <= y)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Measures an open tile at the viewport's width through the delegate. Its extra is the measured
// height minus the closed 64. Only a nonzero extra is kept, and the return tells whether anything
// moved.
bool ConflictListView::refreshRow(int row) {
  const auto r = model_->row(row);
  if (r.type != ConflictListModel::RowType::Tile)
    return false;
  int extra = 0;
  if (model_->isExpanded(r.item)) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, viewport()->width(), 0);
    const QModelIndex index = model_->index(row);
    extra = itemDelegateForIndex(index)->sizeHint(option, index).height() -
            ConflictTileDelegate::fixedHeight(r.type);
  }
  if (extra == extraOf(row))
    return false;
  if (extra)
    extra_[row] = extra;
  else
    extra_.erase(row);
  return true;
}

std::vector<int> ConflictListView::openRows() const {
  std::vector<int> out;
  out.reserve(extra_.size());
  for (auto [row, extra] : extra_)
    out.push_back(row);
  return out;
}

void ConflictListView::refreshOpenRows() {
  // Only open tiles are measured: their text wraps to the width. Every open
  // tile is in extra_ (it was measured as it opened, and an open tile is
  // always taller than a closed one); the keys are copied, as a row that
  // no longer adds to its height leaves the map.
  bool changed = false;
  // Every open row is measured; the short-circuit is placed so no refresh is skipped.
  for (int row : openRows())
    changed = refreshRow(row) || changed;
  if (changed)
    updateGeometries();
}

// Every row spans the viewport's width, placed by its content top minus the scroll position.
QRect ConflictListView::visualRect(const QModelIndex &index) const {
  if (!index.isValid() || index.row() >= rows_)
    return {};
  return QRect(0, rowTop(index.row()) - verticalOffset(), viewport()->width(), rowHeight(index.row()));
}

int ConflictListView::verticalOffset() const {
  return verticalScrollBar()->value();
}

// Points outside the content or the viewport's width hit no row.
QModelIndex ConflictListView::indexAt(const QPoint &point) const {
  const int y = point.y() + verticalOffset();
  if (rows_ == 0 || point.x() < 0 || point.x() >= viewport()->width() || y < 0 || y >= contentHeight())
    return {};
  return model_->index(rowAtY(y));
}

// With EnsureVisible, a tile taller than the view shows its top. For example, top 500, height 900,
// a 600 px view and offset 0 give min(500, 800) = 500.
void ConflictListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!index.isValid() || index.row() >= rows_)
    return;
  const int top = rowTop(index.row()), height = rowHeight(index.row());
  const int shown = viewport()->height(), now = verticalOffset();
  int to = now;
  switch (hint) {
  case PositionAtTop:
    to = top;
    break;
  case PositionAtBottom:
    to = top + height - shown;
    break;
  case PositionAtCenter:
    to = top + (height - shown) / 2;
    break;
  case EnsureVisible:
    if (top < now)
      to = top;
    else if (top + height > now + shown)
      to = std::min(top, top + height - shown); // a tile taller than the view: its top
    break;
  }
  verticalScrollBar()->setValue(to);
}

// The cursor lands only on tiles. Up with nothing current starts from the last row. A page move
// goes one viewport height from the current row's top, then to the nearest tile in that direction,
// or back the other way when none is found. With no tile found, the cursor stays where it was.
QModelIndex ConflictListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = model_->rowCount();
  const auto isTile = [this](int r) { return model_->row(r).type == ConflictListModel::RowType::Tile; };
  const auto tileFrom = [&](int r, int by) {
    for (; r >= 0 && r < rows; r += by)
      if (isTile(r))
        return model_->index(r);
    return QModelIndex();
  };
  const QModelIndex current = currentIndex();
  const int at = current.isValid() ? current.row() : -1;
  QModelIndex to;
  switch (action) {
  case MoveUp:
  case MovePrevious:
    to = tileFrom(at < 0 ? rows - 1 : at - 1, -1);
    break;
  case MoveDown:
  case MoveNext:
    to = tileFrom(at + 1, 1);
    break;
  case MoveHome:
    to = tileFrom(0, 1);
    break;
  case MoveEnd:
    to = tileFrom(rows - 1, -1);
    break;
  case MovePageUp:
  case MovePageDown: {
    if (rows == 0)
      break;
    const int by = action == MovePageDown ? 1 : -1;
    const int y = (at < 0 ? verticalOffset() : rowTop(at)) + by * viewport()->height();
    const int row = rowAtY(std::clamp(y, 0, std::max(0, contentHeight() - 1)));
    to = tileFrom(row, by);
    if (!to.isValid())
      to = tileFrom(row, -by);
    break;
  }
  default:
    break;
  }
  return to.isValid() ? to : current;
}

// Only rect.left() is used for x; the rows from the top edge to the bottom edge are selected
// together.
void ConflictListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
  const QModelIndex first = indexAt(QPoint(rect.left(), std::max(0, rect.top())));
  const QModelIndex last = indexAt(QPoint(rect.left(), std::min(rect.bottom(), viewport()->height() - 1)));
  if (!first.isValid() || !last.isValid()) {
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  selectionModel()->select(QItemSelection(first, last), command);
}

// Each range becomes one full-width band from its first row's top to its last row's bottom,
// clipped to the viewport.
QRegion ConflictListView::visualRegionForSelection(const QItemSelection &selection) const {
  QRegion out;
  for (const QItemSelectionRange &range : selection) {
    if (!range.isValid())
      continue;
    const int top = rowTop(range.top()) - verticalOffset();
    const int bottom = rowTop(range.bottom()) + rowHeight(range.bottom()) - verticalOffset();
    out += QRect(0, top, viewport()->width(), bottom - top) & viewport()->rect();
  }
  return out;
}

// The scroll range is the content height minus the viewport height, never below 0; there is never
// horizontal scrolling.
void ConflictListView::updateGeometries() {
  QScrollBar *bar = verticalScrollBar();
  bar->setSingleStep(24);
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
  horizontalScrollBar()->setRange(0, 0);
  QAbstractItemView::updateGeometries();
}

// A single row is re-measured whatever it is, which is how a tile that has just opened gets its
// extra. A range re-measures only rows that are already open.
void ConflictListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles) {
  // A tile's height follows its values: an opened tile, a revealed secret
  // or a new subtitle takes its height anew.
  if (roles.contains(Qt::SizeHintRole) && topLeft.isValid() && bottomRight.isValid()) {
    // When nothing changes height, scroll range and repaint are left alone.
    bool changed = false;
    if (topLeft.row() == bottomRight.row()) {
      changed = refreshRow(topLeft.row());
    } else {
      // Only open tiles change height; they are few, and each is measured once.
      for (int row : openRows())
        if (row >= topLeft.row() && row <= bottomRight.row())
          changed = refreshRow(row) || changed;
    }
    if (changed) {
      updateGeometries();
      viewport()->update();
    }
  }
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
  // At most 64 rows per change are announced, so a bulk decision over a long list stays bounded.
  if (QAccessible::isActive())
    for (int row = topLeft.row(); row <= bottomRight.row() && row - topLeft.row() < 64; ++row)
      conflictListRowChanged(this, row);
}

// Only a width change re-measures open tiles, because their text wraps to the width; a height
// change only resizes the scroll range.
void ConflictListView::resizeEvent(QResizeEvent *event) {
  QAbstractItemView::resizeEvent(event);
  if (viewport()->width() != measuredWidth_) {
    measuredWidth_ = viewport()->width();
    refreshOpenRows();
  }
  updateGeometries();
}

// Painting starts at the row under the dirty area's top and stops once a row begins below its
// bottom.
void ConflictListView::paintEvent(QPaintEvent *event) {
  if (rows_ == 0)
    return;
  QPainter painter(viewport());
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const QRect area = event->rect();
  const int offset = verticalOffset();
  const QModelIndex current = currentIndex();
  for (int row = rowAtY(offset + std::max(0, area.top())); row < rows_; ++row) {
    const int top = rowTop(row) - offset;
    if (top > area.bottom())
      break;
    const QModelIndex index = model_->index(row);
    QStyleOptionViewItem option = base;
    option.rect = QRect(0, top, viewport()->width(), rowHeight(row));
    option.index = index;
    if (selectionModel() && selectionModel()->isSelected(index))
      option.state |= QStyle::State_Selected;
    if (index == current && hasFocus())
      option.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

// The current tile's parts in viewport coordinates, or none without a current index.
std::vector<std::pair<ConflictTileDelegate::Part, QRect>> ConflictListView::parts() const {
  const QModelIndex current = currentIndex();
  auto *delegate = qobject_cast<ConflictTileDelegate *>(itemDelegate());
  if (!current.isValid() || !delegate)
    return {};
  return delegate->layout(current).parts;
}

// part_ is clamped because the tile may have closed, or lost parts, since it was set. For example,
// part_ = 4 on a closed tile gives the head.
std::optional<std::pair<int, ConflictTileDelegate::Part>> ConflictListView::keyboardPart() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || model_->row(current.row()).type != ConflictListModel::RowType::Tile)
    return std::nullopt;
  const auto ps = parts();
  if (ps.empty())
    return std::nullopt;
  return std::make_pair(model_->row(current.row()).item,
                        ps[size_t(std::clamp(part_, 0, int(ps.size()) - 1))].first);
}

// The ring shows when the keyboard last moved here, or when FocusRing says the focus came by
// keyboard.
bool ConflictListView::ringShown() const {
  return hasFocus() && (keyboard_ || FocusRing::shown(this));
}

// Tab walks the parts and then the tiles. Only past the last or first tile does focus leave the
// list by the normal chain.
bool ConflictListView::focusNextPrevChild(bool next) {
  if (hasFocus()) {
    keyboard_ = true;
    if (step(next))
      return true;
  }
  return QAbstractItemView::focusNextPrevChild(next);
}

// For example, an open tile with one reveal and three choices has five parts. Tab on part 4 goes
// to the next tile's part 0, and Shift+Tab on part 0 goes to the previous tile's last part.
bool ConflictListView::step(bool next) {
  const QModelIndex current = currentIndex();
  const bool onTile =
      current.isValid() && model_->row(current.row()).type == ConflictListModel::RowType::Tile;
  if (onTile) {
    const int n = int(parts().size());
    part_ = std::clamp(part_, 0, std::max(0, n - 1));
    if (next ? part_ + 1 < n : part_ > 0) {
      part_ += next ? 1 : -1;
      showPart();
      return true;
    }
  }
  const int rows = model_->rowCount();
  const int by = next ? 1 : -1;
  // Off a tile, forward starts from -1 so row 0 is the first row checked, and backward starts from
  // rows.
  for (int r = (onTile ? current.row() : next ? -1 : rows) + by; r >= 0 && r < rows; r += by)
    if (model_->row(r).type == ConflictListModel::RowType::Tile) {
      goToTile(r, !next);
      return true;
    }
  return false;
}

// moving_ keeps currentChanged from resetting part_ while the index moves. The tile's own part
// index is set afterwards, from its parts.
void ConflictListView::goToTile(int row, bool lastPart) {
  moving_ = true;
  setCurrentIndex(model_->index(row));
  moving_ = false;
  part_ = lastPart ? std::max(0, int(parts().size()) - 1) : 0;
  showPart();
}

// Pending layout is run first so the part's rect is current. The view then scrolls so the part
// clears the 48 px strip under the pinned header, or the bottom edge by 8 px, then repaints and
// announces.
void ConflictListView::showPart() {
  executeDelayedItemsLayout();
  const auto ps = parts();
  if (!ps.empty()) {
    const QRect r = ps[size_t(std::clamp(part_, 0, int(ps.size()) - 1))].second;
    QScrollBar *bar = verticalScrollBar();
    constexpr int kRoom = 48; // the pinned section header and a little air
    if (r.top() < kRoom && bar->value() > 0)
      bar->setValue(bar->value() + r.top() - kRoom);
    else if (r.bottom() > viewport()->height())
      bar->setValue(bar->value() + r.bottom() - viewport()->height() + 8);
  }
  viewport()->update();
  announceFocus();
}

// Focus by mouse, window activation or popup keeps the current place and does not count as
// keyboard use. Any other reason enters at the current tile, or at the first tile, or at the last
// part of the last tile for Backtab.
void ConflictListView::focusInEvent(QFocusEvent *event) {
  QAbstractItemView::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason ||
      reason == Qt::PopupFocusReason)
    return;
  keyboard_ = true;
  const bool back = reason == Qt::BacktabFocusReason;
  const QModelIndex current = currentIndex();
  if (current.isValid() && model_->row(current.row()).type == ConflictListModel::RowType::Tile) {
    part_ = back ? std::max(0, int(parts().size()) - 1) : 0;
    showPart();
    return;
  }
  // Coming in from the end, the last tile's last part; else the first tile.
  const int rows = model_->rowCount();
  for (int r = back ? rows - 1 : 0; r >= 0 && r < rows; r += back ? -1 : 1)
    if (model_->row(r).type == ConflictListModel::RowType::Tile) {
      goToTile(r, back);
      return;
    }
}

// A click stops the ring that keyboard use forced, leaving it to FocusRing.
void ConflictListView::mousePressEvent(QMouseEvent *event) {
  keyboard_ = false;
  QAbstractItemView::mousePressEvent(event);
}

// Any change of current tile not made by this view's own moves starts back at the head.
void ConflictListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (!moving_)
    part_ = 0;
  viewport()->update();
}

// Arrows, Home and End move only between tiles. Space, Return, Enter and Select press the part
// under the keyboard. Every other key goes to the base view.
void ConflictListView::keyPressEvent(QKeyEvent *event) {
  const QModelIndex current = currentIndex();
  const bool onTile =
      current.isValid() && model_->row(current.row()).type == ConflictListModel::RowType::Tile;
  const int key = event->key();
  const bool press =
      key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
  // Plain means no modifier other than the keypad flag, so keypad arrows count.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if (plain && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_End)) {
    // The arrows go from tile to tile, past the headers between them.
    keyboard_ = true;
    // Home keeps the first tile it finds; End keeps overwriting the target and so ends on the last
    // tile.
    event->accept();
    const int rows = model_->rowCount();
    const auto isTile = [this](int r) { return model_->row(r).type == ConflictListModel::RowType::Tile; };
    int target = -1;
    if (key == Qt::Key_Home || key == Qt::Key_End) {
      for (int r = 0; r < rows; ++r)
        if (isTile(r) && (target < 0 || key == Qt::Key_End))
          target = r;
    } else {
      const int by = key == Qt::Key_Down ? 1 : -1;
      for (int r = (current.isValid() ? current.row() : by > 0 ? -1 : rows) + by; r >= 0 && r < rows; r += by)
        if (isTile(r)) {
          target = r;
          break;
        }
    }
    if (target >= 0)
      goToTile(target, false);
    return;
  }
  if (!press || !onTile || !plain) {
    if (key != Qt::Key_Escape)
      keyboard_ = true;
    QAbstractItemView::keyPressEvent(event);
    return;
  }
  keyboard_ = true;
  event->accept();
  const auto at = keyboardPart();
  if (!at)
    return;
  pressPart(at->first, at->second);
}

// The head toggles the tile and, if it is current, brings the keyboard back to the head. A reveal
// toggles that row's bit. A choice in range records its decision. showPart runs only for the
// current tile, to rescroll and announce.
void ConflictListView::pressPart(int itemIndex, const ConflictTileDelegate::Part &part) {
  const ConflictListModel::Item &item = model_->item(itemIndex);
  const bool onIt = currentIndex().row() == model_->rowOfItem(itemIndex);
  switch (part.type) {
  case ConflictTileDelegate::Part::Head:
    model_->setExpanded(itemIndex, !item.expanded);
    if (onIt)
      part_ = 0;
    break;
  case ConflictTileDelegate::Part::Reveal:
    model_->toggleRevealed(itemIndex, part.index);
    break;
  case ConflictTileDelegate::Part::Choice: {
    const auto choices = choicesOf(item.section);
    if (part.index >= 0 && size_t(part.index) < choices.size())
      model_->decide(itemIndex, choices[size_t(part.index)].decision);
    break;
  }
  }
  if (onIt)
    showPart();
}

// Takes focus if needed and moves the current index without the head reset. The part index is then
// clamped to the tile's parts.
void ConflictListView::focusPart(int itemIndex, int part) {
  if (!hasFocus())
    setFocus(Qt::OtherFocusReason);
  keyboard_ = true;
  const int row = model_->rowOfItem(itemIndex);
  if (currentIndex().row() != row) {
    moving_ = true;
    setCurrentIndex(model_->index(row));
    moving_ = false;
  }
  part_ = std::clamp(part, 0, std::max(0, int(parts().size()) - 1));
  showPart();
}

// Any row's parts, which accessibility uses to turn a Part into its position; a header, a gap or a
// row out of range gives none.
std::vector<std::pair<ConflictTileDelegate::Part, QRect>> ConflictListView::partsOf(int row) const {
  auto *delegate = qobject_cast<ConflictTileDelegate *>(itemDelegate());
  if (!delegate || row < 0 || row >= model_->rowCount())
    return {};
  return delegate->layout(model_->index(row)).parts;
}

// Announces only when a screen reader is active and the list has focus.
void ConflictListView::announceFocus() {
  if (!QAccessible::isActive() || !hasFocus())
    return;
  const auto at = keyboardPart();
  if (at)
    conflictListFocusMoved(this, model_->rowOfItem(at->first), std::clamp(part_, 0, int(parts().size()) - 1));
}

// ---- page -----------------------------------------------------------------

ConflictResolutionPage::ConflictResolutionPage(const ImportConflictResult &result, QWidget *parent)
    : QWidget(parent), model_(new ConflictListModel(result, this)) {
  setObjectName("conflictResolutionPage");
  AppTheme::setSurface(this, "surface");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Bulk button i opens menu i: 0 for conflicts, 1 for local-only entries, 2 for imported-only
  // entries.
  const Icon icons[3] = {Icon::Warning, Icon::Home, Icon::Cloud};
  const char *names[3] = {"conflictBulkConflicts", "conflictBulkLocal", "conflictBulkImported"};
  QList<QWidget *> actions;
  for (int i = 0; i < 3; ++i) {
    bulk_[i] = new IconButton(icons[i], QString(), this);
    bulk_[i]->setObjectName(names[i]);
    connect(bulk_[i], &QAbstractButton::clicked, this, [this, i] { openBulkMenu(i); });
    actions.append(bulk_[i]);
  }
  auto *bar = new CustomAppBar(S::of().conflictTitle(), actions, nullptr, /*impliesBackControl=*/true,
                               /*titleCentered=*/false, this);
  bar->setObjectName("conflictAppBar");
  QFont f = bar->titleLabel()->font();
  f.setBold(true);
  bar->titleLabel()->setFont(f);
  column->addWidget(bar);

  view_ = new ConflictListView(model_, this);
  view_->setObjectName("conflictList");
  view_->setItemDelegate(new ConflictTileDelegate(model_, view_));
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setMouseTracking(false);
  view_->setAttribute(Qt::WA_MacShowFocusRect, false);
  view_->setStyleSheet(QStringLiteral("ConflictListView { background: transparent; }"));
  column->addWidget(view_, 1);

  // The header of the section under the top edge stays pinned there.
  pinned_ = new QLabel(view_->viewport());
  // A child of the viewport drawn over the list. It ignores the mouse so clicks reach the tiles
  // beneath, and it matches the 40 px section row. It is re-placed on every scroll.
  pinned_->setObjectName("conflictPinnedHeader");
  pinned_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pinned_->setAutoFillBackground(true);
  pinned_->setContentsMargins(16, 0, 16, 0);
  pinned_->setFixedHeight(40);
  pinned_->setStyleSheet(QStringLiteral("background-color: #222831; color: white; font-weight: 700;"));
  pinned_->hide();
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &ConflictResolutionPage::updatePinnedHeader);

  auto *footer = new QWidget(this);
  auto *footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(16, 10, 16, 14);
  finish_ = new CustomButton(
      S::of().conflictFinish(), [this] { finish(); }, footer);
  finish_->setObjectName("conflictFinish");
  footerRow->addStretch(1);
  footerRow->addWidget(finish_);
  footerRow->addStretch(1);
  column->addWidget(footer);
  finish_->setEnabled(false);
  // The finish button is re-enabled only once every item is decided; decisions are never undone,
  // so it then stays enabled.
  connect(model_, &ConflictListModel::decisionsChanged, this,
          [this] { finish_->setEnabled(model_->allDecisionsMade()); });

  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &ConflictResolutionPage::retranslate);
  retranslate();
}

// Tooltips also title the bulk menus, because openBulkMenu reads them.
void ConflictResolutionPage::retranslate() {
  const S &s = S::of();
  bulk_[0]->setToolTip(s.conflictBulkAction());
  bulk_[1]->setToolTip(s.conflictBulkLocalAction());
  bulk_[2]->setToolTip(s.conflictBulkImportedAction());
  if (auto *bar = findChild<CustomAppBar *>("conflictAppBar"))
    bar->setTitle(s.conflictTitle());
  finish_->setText(s.conflictFinish());
  view_->setAccessibleName(s.conflictTitle()); // the list as one stop of the Tab chain
  view_->viewport()->update();
  updatePinnedHeader();
}

// Every conflict takes this action, including ones already decided.
void ConflictResolutionPage::applyBulkAction(ConflictResolutionAction action) {
  model_->decideAll(ConflictSection::Conflicts, int(action));
}

void ConflictResolutionPage::applyBulkPresenceLocal(PresenceResolutionAction action) {
  model_->decideAll(ConflictSection::LocalOnly, int(action));
}

void ConflictResolutionPage::applyBulkPresenceImported(PresenceResolutionAction action) {
  model_->decideAll(ConflictSection::ImportedOnly, int(action));
}

// The menu hangs below its button, aligned to the button's right edge. The three rows follow the
// section the button stands for.
QMenu *ConflictResolutionPage::openBulkMenu(int i) {
  QMenu *menu = makePopupMenu(this, bulk_[i]->toolTip());
  const S &s = S::of();
  if (i == 0) {
    addPopupMenuRow(
        menu, Icon::Computer, [this] { applyBulkAction(ConflictResolutionAction::keepLocal); },
        s.conflictKeepAllLocal(), "keepLocal");
    addPopupMenuRow(
        menu, Icon::Cloud, [this] { applyBulkAction(ConflictResolutionAction::overwriteWithImported); },
        s.conflictOverwriteAll(), "overwriteWithImported");
    addPopupMenuRow(
        menu, Icon::Copy, [this] { applyBulkAction(ConflictResolutionAction::keepBoth); },
        s.conflictKeepAllBoth(), "keepBoth");
  } else if (i == 1) {
    addPopupMenuRow(
        menu, Icon::Check, [this] { applyBulkPresenceLocal(PresenceResolutionAction::keep); },
        s.conflictKeepAllLocalOnly(), "keep");
    addPopupMenuRow(
        menu, Icon::Delete, [this] { applyBulkPresenceLocal(PresenceResolutionAction::remove); },
        s.conflictRemoveAllLocalOnly(), "remove");
  } else {
    addPopupMenuRow(
        menu, Icon::Add, [this] { applyBulkPresenceImported(PresenceResolutionAction::add); },
        s.conflictAddAllImportedOnly(), "add");
    addPopupMenuRow(
        menu, Icon::Close, [this] { applyBulkPresenceImported(PresenceResolutionAction::ignore); },
        s.conflictIgnoreAllImportedOnly(), "ignore");
  }
  IconButton *b = bulk_[i];
  openPopupMenu(menu, b->mapToGlobal(QPoint(b->width() - menu->sizeHint().width(), b->height())));
  return menu;
}

std::optional<std::pair<int, ConflictTileDelegate::Part>> ConflictResolutionPage::keyboardPart() const {
  return view_->keyboardPart();
}

// Checked again, so a direct call before all items are decided does nothing. The page closes with
// the decisions wrapped in a QVariant.
void ConflictResolutionPage::finish() {
  if (!model_->allDecisionsMade())
    return;
  Navigator::closePage(this, QVariant::fromValue(model_->decisions()));
}

// Items are numbered run by run in section order, so each section change falls on that section's
// first item.
void ConflictResolutionPage::expandFirstOfEachSection() {
  int lastSection = -1;
  for (int i = 0; i < model_->itemCount(); ++i) {
    const int section = int(model_->item(i).section);
    if (section != lastSection)
      model_->setExpanded(i, true);
    lastSection = section;
  }
}

// Escape closes the page without a result.
void ConflictResolutionPage::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    // The same as the back arrow: the page closes without a result.
    Navigator::closePage(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void ConflictResolutionPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  updatePinnedHeader();
}

// Probes the row under the viewport's top edge. The header is hidden at scroll 0, where the real
// section header is visible. Otherwise it shows the section of whatever row is at the top, tile or
// gap alike.
void ConflictResolutionPage::updatePinnedHeader() {
  const QModelIndex top = view_->indexAt(QPoint(20, 1));
  if (!top.isValid() || view_->verticalScrollBar()->value() == 0) {
    pinned_->hide();
    return;
  }
  const auto &row = model_->row(top.row());
  pinned_->setText(sectionHeader(row.section));
  pinned_->setGeometry(0, 0, view_->viewport()->width(), 40);
  pinned_->show();
  pinned_->raise();
}
