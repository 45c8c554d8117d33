#pragma once

#include "core/model/entry_model.h"
#include "core/session/vault_import.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CustomButton;
class IconButton;
class QLabel;
class QMenu;

// One text row of an expanded tile: a field of a one-sided entry, or a field
// compared between the local and the imported entry.
struct ConflictFieldRow {
  QString label;
  QString local;    // the one-sided entry's value, or the local one
  QString imported; // conflicts only
  bool differs = false;
  bool secret = false; // masked until revealed
  bool masked = false; // a secret not revealed: its values are masks
  bool date = false;   // may go on two lines where one does not fit
};

enum class ConflictSection { Conflicts, LocalOnly, ImportedOnly };

// Every difference of an ImportConflictResult as rows of one list: section
// headers, kind sub-headers, a tile per item, gaps. The rows are runs of the
// result's own lists, so the model keeps little more than a decision per
// item, and nothing about an item is computed before it is painted.
class ConflictListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum class RowType { Section, Kind, Tile, Gap };
  // An item as the page keeps it. A decision is -1 for none, else the
  // action's value.
  struct Item {
    ConflictSection section;
    EntryKind kind;
    const void *key;      // the ConflictRecord, or the one-sided entry
    const void *local;    // the entry shown (a conflict's local one)
    const void *imported; // a conflict's imported entry, else null
    int decision = -1;
    bool expanded = false;
    uint32_t revealed = 0; // one bit per field row
  };
  struct Row {
    RowType type;
    ConflictSection section;
    EntryKind kind;
    int item = -1;
  };
  // One non-empty list of the result: its kind header, its tiles and a gap,
  // after its section's header when it is the section's first.
  struct Run {
    ConflictSection section;
    EntryKind kind;
    bool opensSection;
    int firstRow; // the section header's, or the kind header's
    int firstItem;
    int count;
  };

  explicit ConflictListModel(const ImportConflictResult &result, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  Row row(int r) const;
  Item item(int i) const;
  bool isExpanded(int i) const { return expanded_[size_t(i)]; }
  int itemCount() const { return int(decision_.size()); }
  // The model row of item `i`.
  int rowOfItem(int i) const;
  const std::vector<Run> &runs() const { return runs_; }

  // The tile's head: its title as shown (controls made visible), and a
  // subtitle that names the decision once there is one.
  QString title(const Item &item) const;
  QString subtitle(const Item &item) const;
  // The title and the rows as a screen reader is to hear them: every
  // control character made visible, secrets only once revealed.
  QString accessibleTitle(const Item &item) const;
  std::vector<ConflictFieldRow> fieldRows(const Item &item) const;
  std::vector<ConflictFieldRow> accessibleFieldRows(const Item &item) const;
  int fieldRowCount(const Item &item) const;

  // Records a decision; nothing when it was already the item's.
  void decide(int itemIndex, int decision);
  void decideAll(ConflictSection section, int decision);
  void setExpanded(int itemIndex, bool expanded);
  void toggleRevealed(int itemIndex, int fieldRow);

  // The labels and decisions of a tile's choice buttons, in order.
  struct Choice {
    QString label;
    int decision;
  };
  static std::vector<Choice> choices(ConflictSection section);

  bool allDecisionsMade() const;
  // The decision map, keyed by the result's own records.
  std::shared_ptr<ImportDecisions> decisions() const;

signals:
  void decisionsChanged();

private:
  void changedItem(int itemIndex);
  const Run &runOfItem(int i) const;
  std::vector<ConflictFieldRow> rowsOf(const Item &item, QString (*escape)(const QString &)) const;

  const ImportConflictResult &result_;
  std::vector<Run> runs_;
  int rowCount_ = 0;
  std::vector<int8_t> decision_;               // per item
  std::vector<bool> expanded_;                 // per item
  std::unordered_map<int, uint32_t> revealed_; // items with a secret shown
  size_t conflictTotal_ = 0, presenceTotal_ = 0;
  size_t conflictDecided_ = 0, presenceDecided_ = 0;
};

// Paints the rows and answers presses on tile heads, choice buttons and
// reveal toggles.
class ConflictTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit ConflictTileDelegate(ConflictListModel *model, QAbstractItemView *view);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

  // A part of a tile that takes the keyboard: its head, the reveal toggle of
  // a secret row, a choice button.
  struct Part {
    enum Type { Head, Reveal, Choice } type;
    int index; // the field row or the choice
    bool operator==(const Part &) const = default;
  };
  // Where a tile's parts lie inside its row rectangle, with the texts they
  // show. Every value is wrapped whole into its cell.
  struct Layout {
    QRect card, head, columns;
    std::vector<QRect> fieldRows;
    std::vector<std::array<QRect, 3>> cells;   // label, local (or the value), imported
    std::vector<std::array<QString, 3>> texts; // as drawn in the cells
    std::vector<QRect> reveal;                 // per field row; empty rect when not secret
    std::vector<QRect> buttons;
    // The parts the keyboard visits, in order, and where they lie.
    std::vector<std::pair<Part, QRect>> parts;
  };
  Layout layout(const QRect &rect, const ConflictListModel::Item &item, const QFont &font) const;
  Layout layout(const QModelIndex &index) const;
  // The height of `text` wrapped into `width` as the tiles draw it.
  static int textHeight(const QString &text, const QFont &font, int width);
  // The height of a row of `type` that is not an open tile.
  static int fixedHeight(ConflictListModel::RowType type);

private:
  ConflictListModel *model_;
  QAbstractItemView *view_;
};

// The list of tiles. Rows have fixed heights but for open tiles, so a row's
// place is a sum kept up to date as tiles open and close, and only the rows
// on screen are ever measured or painted: the list costs the same at ten
// rows as at a hundred thousand. Tab and Shift+Tab visit each tile's head
// and, in an expanded tile, its reveal toggles and choice buttons, then leave
// the list; Space and Enter press the part the keyboard is on.
class ConflictListView : public QAbstractItemView {
  Q_OBJECT
public:
  ConflictListView(ConflictListModel *model, QWidget *parent = nullptr);

  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint &point) const override;

  // The tile and part the keyboard is on, when a tile is current.
  std::optional<std::pair<int, ConflictTileDelegate::Part>> keyboardPart() const;
  // Whether that part wears the focus ring now.
  bool ringShown() const;
  // Puts the keyboard on a part of the tile of `item` (accessibility's
  // focus action).
  void focusPart(int item, int part);
  // Presses a part of the tile of `item`, as Space would.
  void pressPart(int item, const ConflictTileDelegate::Part &part);
  // The parts of the tile in `row`, where they lie in the viewport.
  std::vector<std::pair<ConflictTileDelegate::Part, QRect>> partsOf(int row) const;

protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex &) const override { return false; }
  void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection &selection) const override;
  void updateGeometries() override;
  void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles = {}) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
  std::vector<std::pair<ConflictTileDelegate::Part, QRect>> parts() const;
  // Moves to the next or previous part; false at the list's end.
  bool step(bool next);
  void goToTile(int row, bool lastPart);
  void showPart();
  // Tells a screen reader where the keyboard is.
  void announceFocus();

  // Row geometry, in content coordinates.
  int rowTop(int row) const;
  int rowHeight(int row) const;
  int contentHeight() const;
  int rowAtY(int y) const;
  // Takes an open tile's height anew; true when it changed.
  bool refreshRow(int row);
  void refreshOpenRows();
  std::vector<int> openRows() const; // the rows of open tiles, copied from extra_

  int extraOf(int row) const;

  ConflictListModel *model_;
  int rows_ = 0;
  std::vector<int> runTop_;  // per run of the model: where it starts
  std::map<int, int> extra_; // per open tile's row: what it adds to its height
  int measuredWidth_ = -1;
  int part_ = 0; // into the current tile's parts
  bool keyboard_ = false;
  bool moving_ = false;
};

// The page on which every difference of an import gets a decision. Closes
// with a std::shared_ptr<ImportDecisions> when finished, with nothing when
// left (back arrow or Escape).
class ConflictResolutionPage : public QWidget {
  Q_OBJECT
public:
  explicit ConflictResolutionPage(const ImportConflictResult &result, QWidget *parent = nullptr);

  bool allDecisionsMade() const { return model_->allDecisionsMade(); }
  void applyBulkAction(ConflictResolutionAction action);
  void applyBulkPresenceLocal(PresenceResolutionAction action);
  void applyBulkPresenceImported(PresenceResolutionAction action);
  void finish();
  // Expands the first tile of every section (the screenshots).
  void expandFirstOfEachSection();

  ConflictListModel *model() const { return model_; }
  ConflictListView *view() const { return view_; }
  CustomButton *finishButton() const { return finish_; }
  IconButton *bulkButton(int i) const { return bulk_[i]; }
  QMenu *openBulkMenu(int i);
  // The tile and part the keyboard is on in the list, if any.
  std::optional<std::pair<int, ConflictTileDelegate::Part>> keyboardPart() const;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void retranslate();
  void updatePinnedHeader();

  ConflictListModel *model_;
  ConflictListView *view_;
  QLabel *pinned_;
  CustomButton *finish_;
  IconButton *bulk_[3] = {};
};

Q_DECLARE_METATYPE(std::shared_ptr<ImportDecisions>)
