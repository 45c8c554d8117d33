#include "pages/conflict_resolution_page.h"

#include "components/app_icons.h"
#include "components/custom_app_bar.h"
#include "components/custom_button.h"
#include "components/custom_menu_itmes.h"
#include "components/icon_button.h"
#include "database/entry_kinds.h"
#include "generated/l10n.h"
#include "utils/app_style.h"
#include "utils/navigator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

using Icon = AppIcons::Icon;
const QColor kBand(0xFF222831u);

// How a field is compared and shown.
enum class Shown { Text, Secret, Date, Favorite, Count };
struct FieldSpec {
  const char *column;
  QString (S::*label)() const;
  Shown shown;
};

// The rows of a one-sided tile per kind, in order; a conflict tile shows the
// same rows without the creation time.
const std::vector<FieldSpec> &fieldSpecs(EntityKind kind) {
  static const std::vector<FieldSpec> common = {{"is_favorite", &S::fieldFavorite, Shown::Favorite},
                                                {"created_at", &S::fieldCreated, Shown::Date},
                                                {"modified_at", &S::fieldModified, Shown::Date},
                                                {"modification_count", &S::fieldModifications, Shown::Count}};
  auto make = [](std::vector<FieldSpec> own, std::vector<FieldSpec> after) {
    own.insert(own.end(), common.begin(), common.end());
    own.insert(own.end(), after.begin(), after.end());
    return own;
  };
  static const std::vector<FieldSpec> credential = make({{"username", &S::fieldUser, Shown::Text},
                                                         {"email", &S::fieldEmail, Shown::Text},
                                                         {"service_name", &S::fieldService, Shown::Text},
                                                         {"password", &S::fieldPassword, Shown::Secret}},
                                                        {{"tags", &S::fieldTags, Shown::Text}});
  static const std::vector<FieldSpec> server =
      make({{"host", &S::fieldHost, Shown::Text},
            {"username", &S::fieldUser, Shown::Text},
            {"password_or_key", &S::fieldPasswordKey, Shown::Secret},
            {"port", &S::fieldPort, Shown::Text},
            {"provider", &S::fieldProvider, Shown::Text}},
           {{"notes", &S::fieldNotes, Shown::Text}, {"tags", &S::fieldTags, Shown::Text}});
  static const std::vector<FieldSpec> database =
      make({{"host", &S::fieldHost, Shown::Text},
            {"port", &S::fieldPort, Shown::Text},
            {"username", &S::fieldUser, Shown::Text},
            {"password", &S::fieldPassword, Shown::Secret},
            {"db_name", &S::fieldDbName, Shown::Text},
            {"db_type", &S::fieldDbType, Shown::Text}},
           {{"notes", &S::fieldNotes, Shown::Text}, {"tags", &S::fieldTags, Shown::Text}});
  static const std::vector<FieldSpec> token =
      make({{"service_name", &S::fieldService, Shown::Text},
            {"key_type", &S::fieldKeyType, Shown::Text},
            {"token_value", &S::fieldValue, Shown::Secret},
            {"expiration_date", &S::fieldExpires, Shown::Text}},
           {{"notes", &S::fieldNotes, Shown::Text}, {"tags", &S::fieldTags, Shown::Text}});
  static const std::vector<FieldSpec> note =
      make({{"title", &S::fieldTitle, Shown::Text}, {"content", &S::fieldContent, Shown::Text}},
           {{"tags", &S::fieldTags, Shown::Text}});
  switch (kind) {
  case EntityKind::Credential:
    return credential;
  case EntityKind::Server:
    return server;
  case EntityKind::Database:
    return database;
  case EntityKind::Token:
    return token;
  case EntityKind::Note:
    break;
  }
  return note;
}

// A field's compared text: texts as they are (absent as ""), the favourite
// as "true"/"false", the count in decimal (absent as 0).
template <class R> QString compared(const R &entry, const char *column) {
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
  return QString();
}

QString shownText(const QString &value, Shown shown) {
  if (shown == Shown::Date)
    return ConflictResolutionPage::formatDate(value);
  if (shown == Shown::Favorite)
    return value == QLatin1String("true") ? S::of().labelYes() : S::of().labelNo();
  return value;
}

template <class R> QString titleOf(const R &e);
template <> QString titleOf(const Credential &e) {
  return QString::fromStdString(e.serviceName + " (" + e.username + ")");
}
template <> QString titleOf(const ServerAccess &e) {
  return QString::fromStdString(e.host + " (" + e.username + ")");
}
template <> QString titleOf(const DatabaseAccess &e) {
  return QString::fromStdString(e.dbName + " (" + e.host + ")");
}
template <> QString titleOf(const Token &e) {
  return QString::fromStdString(e.serviceName + " (" + e.keyType + ")");
}
template <> QString titleOf(const Note &e) {
  return QString::fromStdString(e.title);
}

// Calls f.template operator()<R>() for the record type of `kind`.
template <class F> void withKind(EntityKind kind, F &&f) {
  switch (kind) {
  case EntityKind::Credential:
    return f.template operator()<Credential>();
  case EntityKind::Database:
    return f.template operator()<DatabaseAccess>();
  case EntityKind::Note:
    return f.template operator()<Note>();
  case EntityKind::Token:
    return f.template operator()<Token>();
  case EntityKind::Server:
    return f.template operator()<ServerAccess>();
  }
}

// Sections show the kinds in this order.
constexpr EntityKind kShownOrder[] = {EntityKind::Credential, EntityKind::Server, EntityKind::Database,
                                      EntityKind::Token, EntityKind::Note};

QString kindHeader(EntityKind kind) {
  const S &s = S::of();
  switch (kind) {
  case EntityKind::Credential:
    return s.conflictCredentials();
  case EntityKind::Server:
    return s.conflictServers();
  case EntityKind::Database:
    return s.conflictDatabases();
  case EntityKind::Token:
    return s.conflictTokens();
  case EntityKind::Note:
    break;
  }
  return s.conflictNotes();
}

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
struct Choice {
  QString (S::*label)() const;
  int decision;
};
std::vector<Choice> choicesOf(ConflictSection section) {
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

constexpr int kHeadHeight = 56;
constexpr int kFieldRowHeight = 26;
constexpr int kButtonHeight = 36;
constexpr int kMarginX = 12;
constexpr int kCardPad = 12;
const QString kMask = QStringLiteral("••••••••");

} // namespace

// ---- model ----------------------------------------------------------------

ConflictListModel::ConflictListModel(const ImportConflictResult &result, QObject *parent)
    : QAbstractListModel(parent) {
  for (ConflictSection section :
       {ConflictSection::Conflicts, ConflictSection::LocalOnly, ConflictSection::ImportedOnly}) {
    bool any = false;
    for (EntityKind kind : kShownOrder) {
      withKind(kind, [&]<class R>() {
        const KindConflicts<R> &k = result.of<R>();
        auto addKindHeader = [&](size_t count) {
          if (count == 0)
            return false;
          if (!any)
            rows_.push_back({RowType::Section, section, kind});
          any = true;
          rows_.push_back({RowType::Kind, section, kind});
          return true;
        };
        auto addTile = [&](Item item) {
          itemRow_.push_back(int(rows_.size()));
          rows_.push_back({RowType::Tile, section, kind, int(items_.size())});
          items_.push_back(item);
        };
        if (section == ConflictSection::Conflicts) {
          if (!addKindHeader(k.conflicts.size()))
            return;
          for (const auto &c : k.conflicts)
            addTile({section, kind, &c, &c.local, &c.imported});
          conflictTotal_ += k.conflicts.size();
        } else {
          const std::vector<R> &list = section == ConflictSection::LocalOnly ? k.localOnly : k.importedOnly;
          if (!addKindHeader(list.size()))
            return;
          for (const R &e : list)
            addTile({section, kind, &e, &e, nullptr});
          presenceTotal_ += list.size();
        }
        rows_.push_back({RowType::Gap, section, kind});
      });
    }
  }
}

int ConflictListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ConflictListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
    return {};
  const Row &r = rows_[size_t(index.row())];
  switch (r.type) {
  case RowType::Section:
    return sectionHeader(r.section);
  case RowType::Kind:
    return kindHeader(r.kind);
  case RowType::Tile:
    return title(items_[size_t(r.item)]);
  case RowType::Gap:
    break;
  }
  return {};
}

QString ConflictListModel::title(const Item &item) const {
  QString out;
  withKind(item.kind, [&]<class R>() { out = titleOf(*static_cast<const R *>(item.local)); });
  return out;
}

int ConflictListModel::fieldRowCount(const Item &item) const {
  const int n = int(fieldSpecs(item.kind).size());
  return item.section == ConflictSection::Conflicts ? n - 1 : n;
}

std::vector<ConflictFieldRow> ConflictListModel::fieldRows(const Item &item) const {
  std::vector<ConflictFieldRow> out;
  withKind(item.kind, [&]<class R>() {
    const R &local = *static_cast<const R *>(item.local);
    const R *imported = static_cast<const R *>(item.imported);
    for (const FieldSpec &field : fieldSpecs(item.kind)) {
      if (imported && std::strcmp(field.column, "created_at") == 0)
        continue;
      ConflictFieldRow row;
      row.label = (S::of().*field.label)();
      row.secret = field.shown == Shown::Secret;
      const QString a = compared(local, field.column);
      row.local = shownText(a, field.shown);
      if (imported) {
        const QString b = compared(*imported, field.column);
        row.differs = a != b; // before any formatting
        row.imported = shownText(b, field.shown);
      }
      out.push_back(std::move(row));
    }
  });
  return out;
}

void ConflictListModel::changedItem(int itemIndex) {
  const QModelIndex i = index(itemRow_[size_t(itemIndex)]);
  emit dataChanged(i, i);
}

void ConflictListModel::decide(int itemIndex, int decision) {
  Item &item = items_[size_t(itemIndex)];
  if (item.decision == decision)
    return;
  if (item.decision < 0)
    ++(item.section == ConflictSection::Conflicts ? conflictDecided_ : presenceDecided_);
  item.decision = decision;
  changedItem(itemIndex);
  emit decisionsChanged();
}

void ConflictListModel::decideAll(ConflictSection section, int decision) {
  for (Item &item : items_) {
    if (item.section != section)
      continue;
    if (item.decision < 0)
      ++(section == ConflictSection::Conflicts ? conflictDecided_ : presenceDecided_);
    item.decision = decision;
  }
  if (!rows_.empty())
    emit dataChanged(index(0), index(int(rows_.size()) - 1));
  emit decisionsChanged();
}

void ConflictListModel::setExpanded(int itemIndex, bool expanded) {
  Item &item = items_[size_t(itemIndex)];
  if (item.expanded == expanded)
    return;
  item.expanded = expanded;
  // The row's height changes: the view lays it out anew.
  const QModelIndex i = index(itemRow_[size_t(itemIndex)]);
  emit dataChanged(i, i, {Qt::SizeHintRole});
}

void ConflictListModel::toggleRevealed(int itemIndex, int fieldRow) {
  items_[size_t(itemIndex)].revealed ^= (1u << fieldRow);
  changedItem(itemIndex);
}

bool ConflictListModel::allDecisionsMade() const {
  return conflictDecided_ == conflictTotal_ && presenceDecided_ == presenceTotal_;
}

std::shared_ptr<ImportDecisions> ConflictListModel::decisions() const {
  auto out = std::make_shared<ImportDecisions>();
  // Conflicts first, then the one-sided entries, each in page order.
  for (bool conflicts : {true, false}) {
    for (const Item &item : items_) {
      if (item.decision < 0 || (item.section == ConflictSection::Conflicts) != conflicts)
        continue;
      withKind(item.kind, [&]<class R>() {
        if (conflicts)
          out->set(*static_cast<const ConflictRecord<R> *>(item.key),
                   static_cast<ConflictResolutionAction>(item.decision));
        else
          out->set(*static_cast<const R *>(item.key), static_cast<PresenceResolutionAction>(item.decision));
      });
    }
  }
  return out;
}

// ---- delegate -------------------------------------------------------------

ConflictTileDelegate::ConflictTileDelegate(ConflictListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), model_(model) {}

ConflictTileDelegate::Layout ConflictTileDelegate::layout(const QRect &rect,
                                                          const ConflictListModel::Item &item) const {
  Layout l;
  l.card = rect.adjusted(kMarginX, 4, -kMarginX, -4);
  l.head = QRect(l.card.left(), l.card.top(), l.card.width(), kHeadHeight);
  if (!item.expanded)
    return l;
  const bool conflict = item.section == ConflictSection::Conflicts;
  const QRect inner = l.card.adjusted(kCardPad, 0, -kCardPad, 0);
  int y = l.head.bottom() + 1;
  if (conflict)
    y += kFieldRowHeight + 1; // the column header and its divider
  const std::vector<FieldSpec> &specs = fieldSpecs(item.kind);
  int n = 0;
  for (const FieldSpec &field : specs) {
    if (conflict && std::strcmp(field.column, "created_at") == 0)
      continue;
    QRect r(inner.left(), y, inner.width(), kFieldRowHeight);
    l.fieldRows.push_back(r);
    l.reveal.push_back(field.shown == Shown::Secret ? QRect(r.right() - 22, r.top() + 3, 20, 20) : QRect());
    y += kFieldRowHeight;
    ++n;
  }
  y += 8;
  const auto choices = choicesOf(item.section);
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
  l.card.setBottom(y + 4);
  return l;
}

QSize ConflictTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const auto &row = model_->row(index.row());
  const int w = option.rect.width() > 0 ? option.rect.width() : 360;
  switch (row.type) {
  case ConflictListModel::RowType::Section:
    return {w, 40};
  case ConflictListModel::RowType::Kind:
    return {w, 34};
  case ConflictListModel::RowType::Gap:
    return {w, 10};
  case ConflictListModel::RowType::Tile:
    break;
  }
  const auto &item = model_->item(row.item);
  if (!item.expanded)
    return {w, kHeadHeight + 8};
  const bool conflict = item.section == ConflictSection::Conflicts;
  int h = kHeadHeight + model_->fieldRowCount(item) * kFieldRowHeight + 8;
  if (conflict)
    h += kFieldRowHeight + 1 + 3 * (kButtonHeight + 6);
  else
    h += kButtonHeight + 6;
  return {w, h + 4 + 8};
}

void ConflictTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
  const ThemeData &th = AppTheme::current();
  const auto &row = model_->row(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QFont base = option.font;
  QFont bold = base;
  bold.setBold(true);
  if (row.type == ConflictListModel::RowType::Section) {
    p->fillRect(option.rect, kBand);
    p->setFont(bold);
    p->setPen(Qt::white);
    p->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data().toString());
    p->restore();
    return;
  }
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

  const auto &item = model_->item(row.item);
  const Layout l = layout(option.rect, item);
  const bool conflict = item.section == ConflictSection::Conflicts;
  QPainterPath card;
  card.addRoundedRect(QRectF(l.card), 12, 12);
  p->fillPath(card, th.cardColor);
  if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected) {
    p->setPen(QPen(th.primary, 2));
    p->drawPath(card);
  }

  // Head: status dot, title, subtitle, chevron.
  QColor dot = th.undecidedMark;
  if (item.decision >= 0) {
    dot = th.secondary;
    if (!conflict && (item.decision == int(PresenceResolutionAction::remove) ||
                      item.decision == int(PresenceResolutionAction::ignore)))
      dot = th.error;
  }
  p->setPen(Qt::NoPen);
  p->setBrush(dot);
  p->drawEllipse(QPointF(l.head.left() + 20, l.head.center().y()), 6, 6);
  const QRect text = l.head.adjusted(36, 8, -40, -8);
  p->setFont(bold);
  p->setPen(th.onSurface);
  const QFontMetrics fmBold(bold);
  p->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
              Qt::AlignLeft | Qt::AlignVCenter,
              fmBold.elidedText(model_->title(item), Qt::ElideRight, text.width()));
  QFont small = base;
  if (base.pointSizeF() > 0)
    small.setPointSizeF(base.pointSizeF() * 0.9);
  else if (base.pixelSize() > 0)
    small.setPixelSize(std::max(1, base.pixelSize() * 9 / 10));
  p->setFont(small);
  QColor sub = th.onSurface;
  sub.setAlphaF(0.7f);
  p->setPen(sub);
  const QString subtitle = conflict                                     ? S::of().conflictDetected()
                           : item.section == ConflictSection::LocalOnly ? S::of().conflictOnlyLocal()
                                                                        : S::of().conflictOnlyImported();
  p->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
              Qt::AlignLeft | Qt::AlignVCenter, subtitle);
  AppIcons::paint(*p, item.expanded ? Icon::ArrowUp : Icon::ArrowDown,
                  QRectF(l.head.right() - 34, l.head.center().y() - 10, 20, 20), th.iconColor);
  if (!item.expanded) {
    p->restore();
    return;
  }

  const QRect inner = l.card.adjusted(kCardPad, 0, -kCardPad, 0);
  const QFontMetrics fm(base);
  const std::vector<ConflictFieldRow> rows = model_->fieldRows(item);
  if (conflict) {
    const int third = inner.width() / 3;
    const int y = l.head.bottom() + 1;
    p->setFont(bold);
    p->setPen(th.onSurface);
    const QString heads[] = {S::of().conflictFieldLabel(), S::of().conflictLocalLabel(),
                             S::of().conflictImportedLabel()};
    for (int c = 0; c < 3; ++c)
      p->drawText(QRect(inner.left() + c * third, y, third, kFieldRowHeight),
                  Qt::AlignLeft | Qt::AlignVCenter, heads[c]);
    p->fillRect(QRect(inner.left(), y + kFieldRowHeight, inner.width(), 1), th.divider);
  }
  // The dots before a differing row's values follow the record's decision.
  QColor localDot = th.surfaceContainer, importedDot = th.surfaceContainer;
  if (conflict && item.decision >= 0) {
    const auto a = static_cast<ConflictResolutionAction>(item.decision);
    localDot = a == ConflictResolutionAction::overwriteWithImported ? th.error : th.secondary;
    importedDot = a == ConflictResolutionAction::keepLocal ? th.error : th.secondary;
  }
  for (size_t i = 0; i < rows.size() && i < l.fieldRows.size(); ++i) {
    const ConflictFieldRow &f = rows[i];
    const QRect r = l.fieldRows[i];
    const bool masked = f.secret && !(item.revealed & (1u << i));
    auto value = [&](const QString &v) { return masked && !v.isEmpty() ? kMask : v; };
    const int right = f.secret ? 26 : 0;
    if (conflict) {
      const int third = inner.width() / 3;
      if (f.differs) {
        QColor bg = th.secondary;
        bg.setAlphaF(0.15f);
        QPainterPath band;
        band.addRoundedRect(QRectF(r.adjusted(-4, 1, 4, -1)), 6, 6);
        p->fillPath(band, bg);
      }
      p->setFont(base);
      p->setPen(th.onSurface);
      p->drawText(QRect(r.left(), r.top(), third - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(f.label, Qt::ElideRight, third - 4));
      const QString values[] = {value(f.local), value(f.imported)};
      const QColor dots[] = {localDot, importedDot};
      for (int c = 0; c < 2; ++c) {
        int x = r.left() + (c + 1) * third;
        int w = third - (c == 1 ? right : 0) - 4;
        if (f.differs) {
          p->setPen(Qt::NoPen);
          p->setBrush(dots[c]);
          p->drawEllipse(QPointF(x + 4, r.center().y() + 1), 3.5, 3.5);
          x += 12;
          w -= 12;
        }
        p->setPen(th.onSurface);
        p->drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(values[c], Qt::ElideRight, w));
      }
    } else {
      const int third = inner.width() / 3;
      QFont semi = base;
      semi.setWeight(QFont::DemiBold);
      p->setFont(semi);
      p->setPen(th.onSurface);
      p->drawText(QRect(r.left(), r.top(), third - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(semi).elidedText(f.label, Qt::ElideRight, third - 4));
      p->setFont(base);
      const int w = r.width() - third - right;
      p->drawText(QRect(r.left() + third, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(value(f.local), Qt::ElideRight, w));
    }
    if (f.secret)
      AppIcons::paint(*p, masked ? Icon::Eye : Icon::EyeOff, QRectF(l.reveal[i]), th.iconColor);
  }

  const auto choices = choicesOf(item.section);
  for (size_t i = 0; i < choices.size() && i < l.buttons.size(); ++i) {
    const QRectF b = QRectF(l.buttons[i]).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool current = item.decision == choices[i].decision;
    QPainterPath path;
    path.addRoundedRect(b, b.height() / 2, b.height() / 2);
    if (current) {
      QColor fill = th.secondary;
      fill.setAlphaF(0.25f);
      p->fillPath(path, fill);
      p->setPen(QPen(th.secondary, 1.5));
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
  p->restore();
}

bool ConflictTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                       const QStyleOptionViewItem &option, const QModelIndex &index) {
  const auto &row = model_->row(index.row());
  if (row.type != ConflictListModel::RowType::Tile)
    return false;
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      model_->setExpanded(row.item, !model_->item(row.item).expanded);
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::MouseButtonRelease)
    return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  if (mouse->button() != Qt::LeftButton)
    return false;
  const QPoint at = mouse->position().toPoint();
  const auto &item = model_->item(row.item);
  const Layout l = layout(option.rect, item);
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

// ---- page -----------------------------------------------------------------

ConflictResolutionPage::ConflictResolutionPage(const ImportConflictResult &result, QWidget *parent)
    : QWidget(parent), model_(new ConflictListModel(result, this)) {
  setObjectName("conflictResolutionPage");
  AppTheme::setSurface(this, "surface");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const Icon icons[3] = {Icon::ErrorOutline, Icon::Computer, Icon::Cloud};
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

  view_ = new QListView(this);
  view_->setObjectName("conflictList");
  view_->setModel(model_);
  view_->setItemDelegate(new ConflictTileDelegate(model_, view_));
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setMouseTracking(false);
  view_->setAttribute(Qt::WA_MacShowFocusRect, false);
  view_->setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item { "
                                      "background: transparent; }"));
  view_->setResizeMode(QListView::Adjust);
  column->addWidget(view_, 1);

  // The header of the section under the top edge stays pinned there.
  pinned_ = new QLabel(view_->viewport());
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
  connect(model_, &ConflictListModel::decisionsChanged, this,
          [this] { finish_->setEnabled(model_->allDecisionsMade()); });

  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &ConflictResolutionPage::retranslate);
  retranslate();
}

void ConflictResolutionPage::retranslate() {
  const S &s = S::of();
  bulk_[0]->setToolTip(s.conflictBulkAction());
  bulk_[1]->setToolTip(s.conflictBulkLocalAction());
  bulk_[2]->setToolTip(s.conflictBulkImportedAction());
  if (auto *bar = findChild<CustomAppBar *>("conflictAppBar"))
    bar->setTitle(s.conflictTitle());
  finish_->setText(s.conflictFinish());
  view_->viewport()->update();
  updatePinnedHeader();
}

QString ConflictResolutionPage::formatDate(const QString &text) {
  if (text.isEmpty())
    return text;
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid())
    dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid())
    return text;
  const QString out = QLocale().toString(dt, QStringLiteral("dd MMM yyyy, hh:mm AP"));
  return out.isEmpty() ? text : out;
}

void ConflictResolutionPage::applyBulkAction(ConflictResolutionAction action) {
  model_->decideAll(ConflictSection::Conflicts, int(action));
}

void ConflictResolutionPage::applyBulkPresenceLocal(PresenceResolutionAction action) {
  model_->decideAll(ConflictSection::LocalOnly, int(action));
}

void ConflictResolutionPage::applyBulkPresenceImported(PresenceResolutionAction action) {
  model_->decideAll(ConflictSection::ImportedOnly, int(action));
}

QMenu *ConflictResolutionPage::openBulkMenu(int i) {
  QMenu *menu = makePopupMenu(this);
  const S &s = S::of();
  if (i == 0) {
    customMenuItems(
        menu, Icon::Computer, [this] { applyBulkAction(ConflictResolutionAction::keepLocal); },
        s.conflictKeepAllLocal(), "keepLocal");
    customMenuItems(
        menu, Icon::Cloud, [this] { applyBulkAction(ConflictResolutionAction::overwriteWithImported); },
        s.conflictOverwriteAll(), "overwriteWithImported");
    customMenuItems(
        menu, Icon::Copy, [this] { applyBulkAction(ConflictResolutionAction::keepBoth); },
        s.conflictKeepAllBoth(), "keepBoth");
  } else if (i == 1) {
    customMenuItems(
        menu, Icon::Check, [this] { applyBulkPresenceLocal(PresenceResolutionAction::keep); },
        s.conflictKeepAllLocalOnly(), "keep");
    customMenuItems(
        menu, Icon::Delete, [this] { applyBulkPresenceLocal(PresenceResolutionAction::remove); },
        s.conflictRemoveAllLocalOnly(), "remove");
  } else {
    customMenuItems(
        menu, Icon::Add, [this] { applyBulkPresenceImported(PresenceResolutionAction::add); },
        s.conflictAddAllImportedOnly(), "add");
    customMenuItems(
        menu, Icon::Close, [this] { applyBulkPresenceImported(PresenceResolutionAction::ignore); },
        s.conflictIgnoreAllImportedOnly(), "ignore");
  }
  IconButton *b = bulk_[i];
  menu->popup(b->mapToGlobal(QPoint(b->width() - menu->sizeHint().width(), b->height())));
  return menu;
}

void ConflictResolutionPage::finish() {
  if (!model_->allDecisionsMade())
    return;
  Navigator::closePage(this, QVariant::fromValue(model_->decisions()));
}

void ConflictResolutionPage::expandFirstOfEachSection() {
  int lastSection = -1;
  for (int i = 0; i < model_->itemCount(); ++i) {
    const int section = int(model_->item(i).section);
    if (section != lastSection)
      model_->setExpanded(i, true);
    lastSection = section;
  }
}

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
