// Each kind's field table says once which fields are secret; every screen
// built from it must mask exactly those and clear exactly their copies.
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/model/entry_kinds.h"
#include "entry_views/entity_menu_helpers.h"
#include "entry_views/entry_form.h"
#include "entry_views/entry_kind_view.h"
#include "pages/conflict_resolution_page.h"
#include "pages/entry_detail_page.h"
#include "pages/page_routes.h"
#include "support/app_fixture.h"
#include "ui/clipboard_service.h"
#include "widgets/icon_button.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <set>

namespace {

// One test parameter: a readable name for test names and output, and the kind under test.
struct KindCase {
  const char *name;
  EntryKind kind;
};

// gtest uses this to print a parameter by its name.
void PrintTo(const KindCase &c, std::ostream *os) {
  *os << c.name;
}

// The table's facts of one kind, without its record type.
struct TableFacts {
  // Columns the table marks secret, which every screen's masking and clipboard clearing must
  // match.
  std::set<std::string> secret;     // columns
  std::set<std::string> copyClears; // columns whose copy clears besides the secrets
  // Columns that a search may match.
  std::set<std::string> searched;
  // The conflict-page labels of the secret fields, read in the current locale.
  std::set<QString> secretConflictLabels;
  std::map<std::string, std::string> values; // the sample's text of each text column
};

// A sample of kind R: every text field a value of its own that no other
// holds, the dates real dates.
template <class R> R sample(const std::string &suffix, TableFacts *facts) {
  // Value-initialized, so the fields the loop skips keep their defaults.
  R r{};
  for (const FieldDef<R> &f : EntryTraits<R>::fields()) {
    const std::string column = f.column;
    // Suffixes "1" and "2" give two days and two distinct texts per column, while the id depends
    // only on the table, so both samples are the same entry.
    std::string value = column == "created_at" || column == "modified_at"
                            ? "2024-03-0" + suffix + "T10:00:00.000"
                        : column == "id" ? "id-" + std::string(R::info().table)
                                         : column + "-value" + suffix;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
            // tags is left empty rather than given a text value.
            if (column == "tags")
              return;
            r.*member = value;
            // facts is null for the imported copy, whose values are not recorded.
            if (facts)
              facts->values[column] = value;
          } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
            // Optional numeric columns are set to 0.
            r.*member = 0;
          }
        },
        f.member);
    if (facts) {
      if (f.shows.secret) {
        facts->secret.insert(column);
        // The label comes through the field's localized text getter, as the conflict page shows
        // it.
        facts->secretConflictLabels.insert((S::of().*f.shows.conflict.label)());
      }
      if (f.shows.copyClears)
        facts->copyClears.insert(column);
      if (f.shows.searched)
        facts->searched.insert(column);
    }
  }
  return r;
}

class EntryKindTableTest : public AppFixture, public ::testing::WithParamInterface<KindCase> {
protected:
  // Clipboard clears run on a manual clock, so the test decides when they fire.
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey();
    S::load(AppLocale{"es", {}, std::nullopt});
    ClipboardService::instance().setTimer(clipTime.makeTimer());
    start([] { return new QWidget; });
  }
  void TearDown() override {
    // The service is unhooked from clipTime before the fixture tears down.
    ClipboardService::instance().setTimer(nullptr);
    AppFixture::TearDown();
  }

  bool clears() const { return ClipboardService::instance().isClearPending(); }
  // Lets a pending clear run, so the next copy starts from none.
  void clearNow() {
    clipTime.advance(ClipboardService::kClearAfterMs);
    // After the full delay, no clear may still be pending.
    ASSERT_FALSE(clears());
  }

  ManualTime clipTime;
};

} // namespace

TEST_P(EntryKindTableTest, EverySecretFieldIsMaskedAndAutoClearedOnEveryScreen) {
  const EntryKind kind = GetParam().kind;
  const EntryKindView &view = entryKindView(kind);
  AppStores &stores = root->state()->stores();
  TableFacts facts;
  ColumnMap local;
  EntryLists imported; // the result views its records
  ImportConflictResult conflicts;
  // Inside the record type: the sample is stored, a changed copy with the same id is built, and
  // the merge detects their conflicts.
  withEntryKind(kind, [&]<class R>() {
    R record = sample<R>("1", &facts);
    local = record.toMap();
    VaultDatabase::instance().entries<R>().insert(ColumnMap(local));
    // The same entry changed in every field, for the conflict page.
    std::get<EntryList<R>>(imported).push_back(sample<R>("2", nullptr));
    conflicts = VaultDatabase::instance().merge().detectConflicts(imported);
  });
  // Every kind except the note must mark at least one secret field.
  ASSERT_FALSE(facts.secret.empty() && kind != EntryKind::Note) << "every kind but the note has a secret";
  view.load(stores);
  const std::string id = local["id"];
  const EntryCommon *entry = view.find(stores, id);
  ASSERT_NE(entry, nullptr);
  auto isSecret = [&](const std::string &column) { return facts.secret.count(column) > 0; };

  {
    SCOPED_TRACE("form");
    EntryForm form(kind, local);
    std::set<std::string> masked;
    for (const FormFieldDef &f : form.def().fields) {
      auto *line = qobject_cast<QLineEdit *>(form.editorOf(f.column));
      // A line editor whose echo mode is not Normal counts as masked.
      if (line && line->echoMode() != QLineEdit::Normal)
        masked.insert(f.column);
    }
    EXPECT_EQ(masked, facts.secret);
  }

  {
    SCOPED_TRACE("detail page");
    auto *page =
        qobject_cast<EntryDetailPage *>(PageRoutes::entryDetailPage(kind, QString::fromStdString(id)));
    ASSERT_NE(page, nullptr);
    nav().push(page);
    // The page fills its rows later, so the test waits until it has them.
    QTRY_VERIFY(!page->rows().isEmpty());
    std::set<std::string> masked;
    for (DetailFieldRow *row : page->rows()) {
      const std::string column = row->def().column;
      SCOPED_TRACE(column);
      EXPECT_EQ(row->value().toStdString(), facts.values[column]);
      // A row counts as masked when what it shows differs from its value.
      if (row->shownValue() != row->value())
        masked.insert(column);
      if (!row->copyButton())
        continue;
      row->copyButton()->click();
      EXPECT_EQ(QGuiApplication::clipboard()->text(), row->value());
      // The credential's page clears every copy it makes.
      EXPECT_EQ(clears(), isSecret(column) || view.detail.allCopiesAutoClear);
      // Ends the pending clear before the next row's copy.
      clearNow();
    }
    EXPECT_EQ(masked, facts.secret);
  }

  {
    SCOPED_TRACE("card and its menu");
    for (const auto &[column, value] : facts.values)
      if (isSecret(column)) {
        // No secret value may appear in the card's title or subtitle.
        EXPECT_FALSE(view.title(*entry).contains(QString::fromStdString(value)));
        EXPECT_FALSE(view.subtitle(*entry).contains(QString::fromStdString(value)));
      }
    std::set<std::string> cleared, expected;
    // A menu copy must clear when its column is secret or is marked to clear.
    for (const CopyDef &def : view.menu)
      if (isSecret(def.column) || facts.copyClears.count(def.column))
        expected.insert(def.column);
    const std::vector<EntityMenuItem> items = menuItemsFor(view, *entry);
    ASSERT_EQ(items.size(), view.menu.size());
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(view.menu[i].column);
      items[i].onTap(window.get());
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), facts.values[view.menu[i].column]);
      if (clears())
        cleared.insert(view.menu[i].column);
      clearNow();
    }
    EXPECT_EQ(cleared, expected);
    if (view.quickCopy) {
      // The quick copy follows the same clearing rule as the menu.
      runCopy(*view.quickCopy, view.quickCopy->value(*entry), window.get());
      EXPECT_EQ(clears(), isSecret(view.quickCopy->column) || facts.copyClears.count(view.quickCopy->column));
      clearNow();
    }
  }

  {
    SCOPED_TRACE("search");
    for (const auto &[column, value] : facts.values) {
      // Each column's unique value is the query, so a hit names the column that matched.
      const bool found = view.matches(*entry, SearchQuery(QString::fromStdString(value)));
      EXPECT_EQ(found, facts.searched.count(column) > 0) << column;
      if (isSecret(column)) {
        EXPECT_FALSE(found) << "a search never finds an entry by its secret: " << column;
      }
    }
  }

  {
    SCOPED_TRACE("conflict page");
    auto *page = new ConflictResolutionPage(conflicts);
    nav().push(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    ConflictListModel *model = page->model();
    ASSERT_EQ(model->itemCount(), 1);
    // Expanding item 0 shows its field rows.
    model->setExpanded(0, true);
    const QModelIndex index = model->index(model->rowOfItem(0));
    auto *delegate = qobject_cast<ConflictTileDelegate *>(page->view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.font = page->view()->font();
    // Waits until the view has laid out the expanded row at the delegate's height, so the layout
    // read next is final.
    QTRY_COMPARE(page->view()->visualRect(index).height(), delegate->sizeHint(option, index).height());
    const auto rows = model->fieldRows(model->item(0));
    ConflictListModel::Item revealed = model->item(0);
    // With every bit set, every field row is revealed, giving the values that the hidden rows
    // would show.
    revealed.revealed = ~0u;
    const auto values = model->fieldRows(revealed); // the secrets' own texts
    const ConflictTileDelegate::Layout l = delegate->layout(index);
    ASSERT_EQ(l.texts.size(), rows.size());
    std::set<QString> masked;
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].label.toStdString());
      // Every secret row shown is one where the two versions differ.
      EXPECT_TRUE(rows[i].differs || !rows[i].secret);
      // Drawn without the value until revealed.
      const auto drawn = [&](size_t cell, QString value) {
        QString text = l.texts[i][cell];
        // Newlines become spaces on both sides, so a value still matches when its line breaks
        // differ in the drawn text.
        return text.replace('\n', ' ').contains(value.replace('\n', ' '));
      };
      // Cell 1 holds the local value and cell 2 the imported one; hidden means neither value is
      // drawn.
      const bool hidden = !drawn(1, values[i].local) && !drawn(2, values[i].imported);
      if (rows[i].secret && hidden)
        masked.insert(rows[i].label);
      EXPECT_EQ(rows[i].secret, hidden);
    }
    EXPECT_EQ(masked, facts.secretConflictLabels);
  }
}

// Runs the whole check for each of the five kinds, naming each instance after its kind.
INSTANTIATE_TEST_SUITE_P(Kinds, EntryKindTableTest,
                         ::testing::Values(KindCase{"credential", EntryKind::Credential},
                                           KindCase{"database", EntryKind::Database},
                                           KindCase{"note", EntryKind::Note},
                                           KindCase{"token", EntryKind::Token},
                                           KindCase{"server", EntryKind::Server}),
                         [](const auto &c) { return std::string(c.param.name); });
