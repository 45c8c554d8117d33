/*
 * Groups entries by their tag names and shows the groups as a three-column grid of square tiles,
 * each with its name and entry count. Tapping a tile opens a GroupSheet over the host. The sheet
 * covers the host with a blurred, dimmed snapshot and shows a bottom panel that lists the group's
 * cards. The panel's height changes when the user drags the handle or turns the wheel. Keys are
 * held compactly in an EntryKeyTable shared by all groups, which store only key numbers. When
 * setGroups runs again, an open sheet re-reads its rows.
 */
#include "entry_views/tag_group_grid.h"

#include "core/i18n/l10n.h"
#include "entry_views/entry_kind_view.h"
#include "ui/app_style.h"
#include "ui/shown_text.h"
#include "widgets/custom_card.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// kMargin and kSpacing feed both the grid layout and the tile size arithmetic in sizeTiles, so the
// two must agree.
constexpr int kMargin = 12;
constexpr int kSpacing = 16;

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

} // namespace

// Gives at most two lines. The first wraps at a word boundary, or anywhere when one word is too
// wide. The second takes all the rest, elided at the right. An empty name or a non-positive width
// gives no lines.
QStringList groupTileLines(const QString &name, const QFont &font, int width) {
  constexpr int kMaxLines = 2;
  // No tile shows more than this; a huge name costs no more than a long one.
  constexpr int kMeasured = 512;
  // Only the first 512 characters are laid out, and an ellipsis is added after them.
  QString text = name.size() > kMeasured ? name.left(kMeasured) + QChar(0x2026) : name;
  const QFontMetrics fm(font);
  QStringList out;
  if (width <= 0 || text.isEmpty())
    return out;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int start = 0;
  while (start < text.size()) {
    QTextLine line = layout.createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(width);
    // Once one line is out, the next line is the last one.
    if (out.size() == kMaxLines - 1) {
      // The last line takes the rest, elided.
      out << fm.elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
      break;
    }
    // At least one character per line, so the loop always moves forward.
    const int length = qMax(1, line.textLength());
    out << text.mid(start, length).trimmed();
    start += length;
  }
  layout.endLayout();
  return out;
}

namespace {

// A group's tile: its name and, in a tinted disc, its number of entries.
class GroupTile : public QWidget {
public:
  GroupTile(QString name, size_t count, std::function<void()> onTap, QWidget *parent)
      : QWidget(parent), name_(std::move(name)), count_(count), onTap_(std::move(onTap)) {
    setObjectName("groupTile");
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(name_);
    setToolTip(shownText(name_)); // the whole name, however the tile cuts it
  }
  const QString &name() const { return name_; }
  size_t count() const { return count_; }
  void tap() { onTap_(); }

protected:
  void paintEvent(QPaintEvent *) override {
    const ThemeData &th = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset from the widget, with more room below, so the elevation shadow fits inside the tile.
    const QRectF card = QRectF(rect()).adjusted(3, 2, -3, -5);
    paintElevation(p, card, 14, 3, th.cardShadow);
    p.setPen(Qt::NoPen);
    p.setBrush(th.surface);
    p.drawRoundedRect(card, 14, 14);
    if (underMouse()) {
      p.setBrush(alpha(th.primary, 0.06));
      p.drawRoundedRect(card, 14, 14);
    }
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(th.onSurface);
    // The name fills the top 42 % of the card. Its lines are aligned to the box's bottom, so a
    // one-line name sits just above the disc.
    const QRectF nameBox(card.left() + 8, card.top() + 10, card.width() - 16, card.height() * 0.42);
    const QStringList lines =
        groupTileLines(withVisibleControls(name_), f, static_cast<int>(nameBox.width()));
    const double lineHeight = p.fontMetrics().lineSpacing();
    double y = nameBox.bottom() - lineHeight * lines.size();
    for (const QString &line : lines) {
      p.drawText(QRectF(nameBox.left(), y, nameBox.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                 isolated(line));
      y += lineHeight;
    }
    // The disc is 36 % of the card's height, capped at 40 px; for example, a card 100 px high gets
    // a 36 px disc.
    const double d = qMin(40.0, card.height() * 0.36);
    const QRectF disc(card.center().x() - d / 2, nameBox.bottom() + 8, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(th.primary, 0.10));
    p.drawEllipse(disc);
    // A smaller font for counts of four digits or more.
    f.setPixelSize(count_ > 999 ? 11 : 14);
    p.setFont(f);
    p.setPen(th.accentText);
    p.drawText(disc, Qt::AlignCenter, QString::number(count_));
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    // Only a release inside the tile taps, so dragging off cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      onTap_();
  }

private:
  QString name_;
  size_t count_;
  std::function<void()> onTap_;
};

// The sheet's top: the drag handle and the group's name.
class SheetHandle : public QWidget {
public:
  SheetHandle(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName("sheetHandle");
    setCursor(Qt::SizeVerCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 22, 20, 8);
    auto *title = new QLabel(shownText(name), this);
    title->setObjectName("sheetTitle");
    title->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(title, TextRole::headlineLarge);
    column->addWidget(title);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(AppTheme::current().onSurface, 0.35));
    // A 32 by 4 px grip bar, centred and 8 px below the top.
    p.drawRoundedRect(QRectF(width() / 2.0 - 16, 8, 32, 4), 2, 2);
  }
};

// Renders the pixmap through a blur effect in a scene that owns the item, while the item owns the
// effect. The output keeps the source's pixel size and device pixel ratio, and the source's
// logical rectangle is rendered into the same rectangle.
QPixmap blurred(const QPixmap &source, double radius) {
  QGraphicsScene scene;
  auto *item = new QGraphicsPixmapItem(source);
  auto *blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(radius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(blur);
  scene.addItem(item);
  const QSizeF logical = QSizeF(source.size()) / source.devicePixelRatio();
  QPixmap out(source.size());
  out.setDevicePixelRatio(source.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter p(&out);
  scene.render(&p, QRectF(QPointF(0, 0), logical), QRectF(QPointF(0, 0), logical));
  return out;
}

} // namespace

void EntryKeyTable::reserve(size_t count, size_t idBytes) {
  kinds_.reserve(count);
  ends_.reserve(count);
  ids_.reserve(idBytes);
}

// Appends the id's bytes to one shared buffer and records where they end; the returned number is
// the key's position.
uint32_t EntryKeyTable::add(EntryKind kind, std::string_view id) {
  kinds_.push_back(kind);
  ids_.append(id);
  ends_.push_back(static_cast<uint32_t>(ids_.size()));
  return static_cast<uint32_t>(kinds_.size() - 1);
}

EntryKey EntryKeyTable::at(uint32_t number) const {
  // The id is copied into a new string.
  return {kinds_[number], std::string(id(number))};
}

std::vector<EntryKey> TagGroups::keysOf(const TagGroup &group) const {
  std::vector<EntryKey> out;
  out.reserve(group.second.size());
  for (uint32_t number : group.second)
    out.push_back(keys->at(number));
  return out;
}

// Groups come out in the order their names are first seen. An entry joins one group per tag, and
// an entry with no tags joins the untaggedName group. For example, A[work, home], B[] and C[work]
// give work {A, C}, home {A}, and untaggedName {B}. A tag equal to untaggedName lands in that same
// group.
TagGroups groupEntitiesByTags(const std::vector<EntryKey> &items, const TagsOf &tagsOf,
                              const QString &untaggedName) {
  TagGroups groups;
  auto keys = std::make_shared<EntryKeyTable>();
  std::unordered_map<QString, size_t> at; // name -> position in groups
  auto add = [&](const QString &name, uint32_t number) {
    // emplace inserts only on a name's first sight; either way, it->second is the group's
    // position.
    auto [it, fresh] = at.emplace(name, groups.list.size());
    if (fresh)
      groups.list.push_back({name, {}});
    groups.list[it->second].second.push_back(number);
  };
  for (const EntryKey &key : items) {
    const uint32_t number = keys->add(key.kind, key.id);
    const std::vector<QString> tags = tagsOf(key);
    if (tags.empty())
      add(untaggedName, number);
    for (const QString &tag : tags)
      add(tag, number);
  }
  // Shared, so copies of the groups can still turn numbers into keys.
  groups.keys = std::move(keys);
  return groups;
}

// ---------------------------------------------------------------------------

GroupSheet::GroupSheet(QWidget *host, const QString &name, std::vector<EntryKey> entries, RowOf rowOf,
                       EntityCardList::CardBuilder cardFor)
    : QWidget(host), name_(name), entries_(std::move(entries)), rowOf_(std::move(rowOf)) {
  setObjectName("groupSheet");
  setFocusPolicy(Qt::StrongFocus);
  // Taken before the sheet is shown, so the snapshot holds only the host.
  grabBackdrop();

  panel_ = new QWidget(this);
  panel_->setObjectName("groupSheetPanel");
  auto *column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  handle_ = new SheetHandle(name, panel_);
  // The handle's mouse events drive the drag in eventFilter.
  handle_->installEventFilter(this);
  column->addWidget(handle_);
  model_ = new EntryListModel(this);
  list_ = new EntityCardList(model_, std::move(cardFor), panel_);
  // The list's wheel events are watched so the sheet can grow or shrink before the list scrolls.
  list_->viewport()->installEventFilter(this);
  column->addWidget(list_, 1);
  refresh();

  // The sheet covers the whole host and follows the host's resizes through the filter below.
  setGeometry(host->rect());
  place();
  host->installEventFilter(this);
  show();
  raise();
  // Focus lets Escape reach keyPressEvent.
  setFocus();
}

void GroupSheet::grabBackdrop() {
  QWidget *host = parentWidget();
  const bool wasVisible = isVisible();
  // The sheet hides itself while the host is grabbed, so the grab never captures the sheet.
  if (wasVisible)
    hide();
  backdrop_ = blurred(host->grab(), 20); // about a Gaussian of 8 px
  if (wasVisible)
    show();
}

// Keys for which rowOf_ gives no row are left out. setRows only repaints when the same ids come
// back in the same order.
void GroupSheet::refresh() {
  std::vector<EntryRow> rows;
  rows.reserve(entries_.size());
  for (const EntryKey &key : entries_)
    if (auto row = rowOf_(key))
      rows.push_back(std::move(*row));
  model_->setRows(std::move(rows));
}

void GroupSheet::setExtent(double fraction) {
  // The extent is always kept within kMin and kMax.
  extent_ = std::clamp(fraction, kMin, kMax);
  place();
}

void GroupSheet::place() {
  // Does nothing until the panel exists.
  if (!panel_)
    return;
  // The panel is anchored to the bottom. For example, a sheet 800 px high at extent 0.5 gets a
  // panel 400 px high at y 400.
  const int h = static_cast<int>(std::lround(height() * extent_));
  panel_->setGeometry(0, height() - h, width(), h);
  update();
}

void GroupSheet::dismiss() {
  hide();
  // Deletion waits for the event loop, because dismiss is called from this widget's own event
  // handlers.
  deleteLater();
}

void GroupSheet::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPixmap(0, 0, backdrop_);
  p.fillRect(rect(), QColor(0, 0, 0, 51)); // black at 20 %
  const QRectF panel = panel_->geometry();
  QPainterPath shape;
  // The shape reaches 28 px below the panel, so only its top corners show rounded; the bottom ones
  // fall outside the widget.
  shape.addRoundedRect(panel.adjusted(0, 0, 0, 28), 28, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(th.surfaceContainer.isValid() ? th.surfaceContainer : th.surface);
  p.drawPath(shape);
}

void GroupSheet::mousePressEvent(QMouseEvent *event) {
  if (!panel_->geometry().contains(event->position().toPoint()))
    dismiss(); // a tap on the barrier
}

void GroupSheet::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape)
    dismiss();
  else
    QWidget::keyPressEvent(event);
}

void GroupSheet::resizeEvent(QResizeEvent *) {
  place();
}

bool GroupSheet::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget()) {
    // Returns false so the host still handles its own events.
    if (event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return false;
  }
  if (watched == handle_) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A drag remembers the pointer's start and the extent. Moving up by a share of the sheet's
      // height adds that share; for example, 80 px up on an 800 px sheet takes 0.5 to 0.6.
      dragFrom_ = static_cast<QMouseEvent *>(event)->globalPosition().y();
      dragExtent_ = extent_;
      return true;
    case QEvent::MouseMove:
      if (dragFrom_ && height() > 0)
        setExtent(dragExtent_ +
                  (*dragFrom_ - static_cast<QMouseEvent *>(event)->globalPosition().y()) / height());
      return true;
    case QEvent::MouseButtonRelease:
      // After release, moves no longer change the extent until the next press.
      dragFrom_.reset();
      return true;
    default:
      return false;
    }
  }
  if (list_ && watched == list_->viewport() && event->type() == QEvent::Wheel) {
    // The list scrolls together with the sheet: it grows before the list
    // scrolls on, and shrinks once the list is back at its top.
    auto *w = static_cast<QWheelEvent *>(event);
    const int dy = w->angleDelta().y();
    QScrollBar *bar = list_->verticalScrollBar();
    // Wheel down grows the sheet in steps of 0.05 up to kMax before the list scrolls. Wheel up
    // shrinks it only while the list is at its top. Anything else goes to the list.
    if (dy < 0 && extent_ < kMax) {
      setExtent(extent_ + 0.05);
      return true;
    }
    if (dy > 0 && bar->value() == bar->minimum() && extent_ > kMin) {
      setExtent(extent_ - 0.05);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------

TagGroupGrid::TagGroupGrid(QWidget *parent) : QWidget(parent) {
  setObjectName("tagGroupGrid");
  // The stack shows either the message or the scrolling grid.
  stack_ = new QStackedLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName("tagGroupGridMessage");
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  AppTheme::setTextRole(message_, TextRole::bodyLarge);
  stack_->addWidget(message_);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridHost_ = new QWidget;
  grid_ = new QGridLayout(gridHost_);
  grid_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  grid_->setSpacing(kSpacing);
  // Keeps the tiles at the top when there are few rows.
  grid_->setAlignment(Qt::AlignTop);
  scroll_->setWidget(gridHost_);
  stack_->addWidget(scroll_);
}

void TagGroupGrid::setItems(const std::vector<EntryKey> &items, const TagsOf &tagsOf, GroupSheet::RowOf rowOf,
                            EntityCardList::CardBuilder cardFor, const QString &emptyLabel) {
  // Untagged entries are grouped under the catalogue's name for them.
  setGroups(groupEntitiesByTags(items, tagsOf, S::of().sinEtiquetas()), std::move(rowOf), std::move(cardFor),
            emptyLabel);
}

void TagGroupGrid::setGroups(TagGroups groups, GroupSheet::RowOf rowOf, EntityCardList::CardBuilder cardFor,
                             const QString &emptyLabel) {
  rowOf_ = std::move(rowOf);
  cardFor_ = std::move(cardFor);
  groups_ = std::move(groups);
  // With no groups, the message names what is missing with emptyLabel.
  if (groups_.list.empty()) {
    message_->setText(S::of().noHayElementos(emptyLabel));
    stack_->setCurrentWidget(message_);
  } else {
    rebuildTiles();
    stack_->setCurrentWidget(scroll_);
  }
  // An open sheet keeps the keys and callbacks it was opened with and only re-reads their rows.
  if (sheet_)
    sheet_->refresh();
}

void TagGroupGrid::showError(const QString &error) {
  // An error replaces the view only when there are no groups; otherwise the tiles stay.
  if (!groups_.list.empty())
    return;
  message_->setText(error);
  stack_->setCurrentWidget(message_);
}

QString TagGroupGrid::messageText() const {
  // Empty while the grid, not the message, is shown.
  return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void TagGroupGrid::rebuildTiles() {
  std::vector<std::pair<QString, size_t>> wanted;
  for (const auto &[name, entries] : groups_.list)
    wanted.emplace_back(name, entries.size());
  // Tiles are kept when the names and counts, in order, are unchanged. Tiles hold only their index
  // and openGroup reads groups_ at tap time, so kept tiles open the current group.
  if (wanted == shown_)
    return;
  shown_ = wanted;
  qDeleteAll(tiles_);
  tiles_.clear();
  for (size_t i = 0; i < groups_.list.size(); ++i) {
    auto *tile = new GroupTile(
        groups_.list[i].first, groups_.list[i].second.size(), [this, i] { openGroup(int(i)); }, gridHost_);
    // Three per row: for example, tile 4 goes to row 1, column 1.
    grid_->addWidget(tile, static_cast<int>(i / 3), static_cast<int>(i % 3));
    tiles_.append(tile);
  }
  sizeTiles();
}

void TagGroupGrid::sizeTiles() {
  // Three square cells across.
  const int cell = qMax(60, (qMax(width(), 240) - 2 * kMargin - 2 * kSpacing - 8) / 3);
  for (QWidget *tile : tiles_)
    tile->setFixedSize(cell, cell);
}

void TagGroupGrid::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  sizeTiles();
}

QList<QWidget *> TagGroupGrid::tiles() const {
  return tiles_;
}

GroupSheet *TagGroupGrid::openGroup(int index) {
  if (index < 0 || index >= static_cast<int>(groups_.list.size()))
    return nullptr;
  // Only one sheet at a time: opening another dismisses the current one.
  if (sheet_)
    sheet_->dismiss();
  // The sheet covers host_ when one is set, otherwise this widget's window.
  QWidget *host = host_ ? host_.data() : window();
  const TagGroup &group = groups_.list[size_t(index)];
  // The sheet gets its own copies of the group's keys and of both callbacks.
  sheet_ = new GroupSheet(host, group.first, groups_.keysOf(group), rowOf_, cardFor_);
  return sheet_;
}
