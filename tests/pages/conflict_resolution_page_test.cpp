// The conflict page as a user meets it at the window's 400 px: whole values,
// what was decided, the keyboard, texts shown safely, dates.
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "pages/conflict_resolution_page.h"
#include "pages/login_page.h"
#include "support/app_fixture.h"
#include "support/entry_samples.h"
#include "support/imported_lists.h"
#include "support/local_zone.h"
#include "ui/shown_date.h"
#include "widgets/custom_button.h"
#include "widgets/icon_button.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

namespace {

using Part = ConflictTileDelegate::Part;

// Builds a credential whose other fields are fixed: an empty string, false, a constant timestamp
// and zero. Two sides built here can therefore differ only in the fields a test passes.
Credential credential(const std::string &id, const std::string &service, const std::string &user,
                      const std::string &email, const std::string &password, const std::string &modified) {
  return Credential(id, service, user, email, password, "", false, "2024-03-01T09:00:00.000", modified, 0);
}

// Builds a note in the same way: no optional value, not flagged, the same constant timestamp and
// zero. Only the title, the content and the modified time vary.
Note note(const std::string &id, const std::string &title, const std::string &content,
          const std::string &modified) {
  return Note(id, title, content, std::nullopt, false, "2024-03-01T09:00:00.000", modified, 0);
}

// Each test starts with a master key made and the login page on screen, so the conflict page is
// pushed onto a running navigation as in the app.
class ConflictPageTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The vault needs a key before entries can be written to it.
    createMasterKey("m");
    start([] { return new LoginPage; });
  }
  // Finds the differences between the local entries written here and
  // `imported`, and opens the page over them as an import does.
  ConflictResolutionPage *open(const std::vector<Credential> &imported,
                               const std::vector<Note> &importedNotes = {}) {
    // The imported lists are kept in members, next to `result_`, because the detected result views
    // its input and must not outlive it.
    importedCredentials_ = imported;
    importedNotes_ = importedNotes;
    // Conflicts come from the real merge against whatever the test inserted into the database
    // beforehand. So every test writes its local entries before it calls `open`.
    result_ = VaultDatabase::instance().merge().detectConflicts(
        importedLists(importedCredentials_, importedNotes_));
    auto *page = new ConflictResolutionPage(result_);
    // The page's closing value is caught in `closedWith`, so a test can read what the page
    // returned.
    nav().pushForResult(page, window.get(), [this](const QVariant &r) { closedWith = r; });
    // Waits until the page is on screen, so layouts and accessible rectangles have real geometry.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page));
    return page;
  }
  static QModelIndex indexOf(ConflictResolutionPage *page, int item) {
    // Items count only tiles, while model rows also hold section and kind headings. `rowOfItem`
    // maps one to the other, and every lookup by item goes through it.
    return page->model()->index(page->model()->rowOfItem(item));
  }
  // The list's accessible row of tile `item`.
  static QAccessibleInterface *tileOf(ConflictResolutionPage *page, int item) {
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->view());
    // Null when the view has no accessible interface, which lets callers assert on it instead of
    // crashing.
    return list ? list->child(page->model()->rowOfItem(item)) : nullptr;
  }
  static ConflictTileDelegate *delegateOf(ConflictResolutionPage *page) {
    // Null if the view's delegate is of another type.
    return qobject_cast<ConflictTileDelegate *>(page->view()->itemDelegate());
  }
  // Opens tile `item` and waits until the list has given it its new height.
  static void expand(ConflictResolutionPage *page, int item) {
    // Opening is a model change, and the view takes up the new height only after it lays itself
    // out again.
    page->model()->setExpanded(item, true);
    QStyleOptionViewItem option;
    option.font = page->view()->font();
    const QModelIndex index = indexOf(page, item);
    // Polls until the tile's rectangle in the view matches the height the delegate asks for, so
    // later geometry checks see the open tile.
    QTRY_COMPARE(page->view()->visualRect(index).height(),
                 delegateOf(page)->sizeHint(option, index).height());
  }

  // Kept alive for the whole test because the page and the decision map refer to its records.
  ImportConflictResult result_;
  std::vector<Credential> importedCredentials_;
  std::vector<Note> importedNotes_;
  QVariant closedWith;
};

} // namespace

// The sections and, in each, the kinds' headings in the page's order, written
// out here rather than read from the kinds' table, so that a change of order
// or of a heading there shows.
TEST_F(ConflictPageTest, SectionsAndKindHeadingsComeInTheirOrder) {
  // For every entry kind, one entry on both sides with a changed title, one only local and one
  // only in the file. Every kind then has a tile in each of the three sections, so every heading
  // is drawn.
  VaultDatabase &db = VaultDatabase::instance();
  EntryLists imported; // outlives the result, which views it
  // The templated lambda runs once for each entry kind `R`.
  forEachEntryKind([&]<class R>() {
    db.entries<R>().insert(Sample<R>::make("01LOCALANDFILE").toMap());
    db.entries<R>().insert(Sample<R>::make("01LOCALONLY").toMap());
    std::get<EntryList<R>>(imported) = {Sample<R>::make("01LOCALANDFILE").copyWith({.title = "changed"}),
                                        Sample<R>::make("01FILEONLY").copyWith({.title = "new"})};
  });
  // The tuple of lists is passed straight to the merge, bypassing `open`, so that all kinds are
  // covered and not just credentials and notes.
  result_ = db.merge().detectConflicts(imported);
  auto *page = new ConflictResolutionPage(result_);
  nav().pushForResult(page, window.get(), [this](const QVariant &r) { closedWith = r; });
  ConflictListModel *model = page->model();
  QStringList headings;
  // Only heading rows are collected; tile rows are skipped.
  for (int r = 0; r < model->rowCount(); ++r) {
    const auto type = model->row(r).type;
    if (type == ConflictListModel::RowType::Section || type == ConflictListModel::RowType::Kind)
      headings << model->data(model->index(r), Qt::DisplayRole).toString();
  }
  const S &s = S::of();
  // The five kinds in the expected order, repeated under each section.
  const QStringList kinds = {s.conflictCredentials(), s.conflictServers(), s.conflictDatabases(),
                             s.conflictTokens(), s.conflictNotes()};
  // Expected sequence: the page title and its five kind headings, then the local section and its
  // five, then the imported section and its five. That makes eighteen headings.
  EXPECT_EQ(headings, QStringList{s.conflictTitle()} + kinds + QStringList{s.conflictSectionLocal()} + kinds +
                          QStringList{s.conflictSectionImported()} + kinds);
}

TEST_F(ConflictPageTest, LongValuesAreShownWholeWithinTheWindow) {
  VaultDatabase &db = VaultDatabase::instance();
  // Two e-mails that differ only in the middle of the domain. Showing just their start or end
  // would make them look the same.
  const std::string longMail =
      "ana.maria.fernandez-de-la-torre.workaccount@very-long-company-domain.example.org";
  const std::string otherMail =
      "ana.maria.fernandez-de-la-torre.workaccount@other-long-company-domain.example.org";
  db.entries<Credential>().insert(
      credential("c1", "Mail", "ana", longMail, "old", "2024-03-01T09:05:00.000").toMap());
  db.entries<Note>().insert(
      note("n1", "Wifi", "line one\nline two\nline three\nline four old", "2024-03-01T10:15:10.000").toMap());
  // The title is longer than the 400 px window, and the password is 120 characters long, so both
  // have to wrap rather than be cut.
  db.entries<Credential>().insert(
      credential("c2", "A service whose name alone is longer than the whole window is wide",
                 "someone.with.a.long.name", longMail, std::string(120, 'k'), "2024-03-01T09:00:00.000")
          .toMap());
  auto *page =
      open({credential("c1", "Mail", "ana", otherMail, "new", "2024-03-01T18:40:00.000")},
           {note("n1", "Wifi", "line one\nline two\nline three\nline four new", "2024-03-01T10:15:50.000")});
  ConflictListModel *model = page->model();
  // c2 is not in the import, so it turns up as a local-only tile with one side to show.
  ASSERT_EQ(model->itemCount(), 3); // the credential and note conflicts, the local-only credential
  ASSERT_EQ(window->width(), 400);
  EXPECT_LE(page->width(), window->width());

  ConflictListView *view = page->view();
  const QFont font = view->font();
  for (int item = 0; item < model->itemCount(); ++item) {
    // Each tile is opened in turn, because only open tiles lay out their field rows.
    expand(page, item);
    // Secrets too, once revealed.
    const auto hidden = model->fieldRows(model->item(item));
    // Every secret row is revealed, so the check covers the long password as well as the values
    // that are always visible.
    for (size_t i = 0; i < hidden.size(); ++i)
      if (hidden[i].secret)
        model->toggleRevealed(item, int(i));
    const auto rows = model->fieldRows(model->item(item)); // the values, revealed
    const QModelIndex index = indexOf(page, item);
    // Scrolled to the top, so the tile's rectangle lies inside the viewport when it is measured.
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
    const QRect tile = view->visualRect(index);
    EXPECT_LE(tile.right(), view->viewport()->width()) << item;
    const ConflictTileDelegate::Layout l = delegateOf(page)->layout(index);
    // The delegate's layout must have one text per field row, in the same order as the model's
    // rows.
    ASSERT_EQ(l.texts.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const QString values[] = {rows[i].local, rows[i].imported};
      // Column 0 is not checked; columns 1 and 2 are compared with the local and imported values
      // through `values[c - 1]`.
      for (size_t c = 1; c < 3; ++c) {
        const QRect cell = l.cells[i][c];
        // A null cell has no text to compare, which leaves the one-sided tile with only the side
        // it draws.
        if (cell.isNull())
          continue;
        SCOPED_TRACE(testing::Message() << "item " << item << ", " << rows[i].label.toStdString());
        // Nothing cut: the text is the value, at most broken before a date's time...
        QString drawn = l.texts[i][c], value = values[c - 1];
        // Line breaks on both sides are turned into spaces before comparing. A break the delegate
        // adds, or a note's own newline, therefore counts as equal, while any dropped or cut
        // character does not.
        EXPECT_EQ(drawn.replace(QLatin1Char('\n'), QLatin1Char(' ')),
                  value.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // ...and it fits its cell, which fits the row, the tile and the window.
        EXPECT_LE(ConflictTileDelegate::textHeight(l.texts[i][c], font, cell.width()), cell.height());
        EXPECT_TRUE(l.fieldRows[i].contains(cell));
        EXPECT_TRUE(tile.contains(cell));
      }
    }
  }
  // A horizontal scroll maximum of 0 means the view never needed to scroll sideways for any of the
  // three tiles.
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "no part is wider than the window";

  // Where both sides differ, they read differently: whole e-mails, the
  // times of the day, the seconds within one minute, the fourth line.
  struct Difference {
    int item;
    QString label;
    QString local, imported; // contained in what is drawn
  };
  const S &s = S::of();
  // The import's 18:40 is expected as 06:40, on a twelve-hour clock. The note's times differ by
  // seconds within the same minute, so the seconds have to be shown for the sides to tell apart.
  const Difference differences[] = {
      {0, s.fieldEmail(), QString::fromStdString(longMail), QString::fromStdString(otherMail)},
      {0, s.fieldModified(), "09:05", "06:40"},
      {1, s.fieldModified(), "10:15:10", "10:15:50"},
      {1, s.fieldContent(), "line four old", "line four new"},
  };
  for (const Difference &d : differences) {
    const auto rows = model->fieldRows(model->item(d.item));
    const auto l = delegateOf(page)->layout(indexOf(page, d.item));
    // The row is found by its label rather than by its position, so a change in field order does
    // not misplace the check.
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.label == d.label; });
    ASSERT_NE(at, rows.end()) << d.label.toStdString();
    const size_t i = size_t(at - rows.begin());
    // Each listed row must also be marked as differing, not only drawn differently.
    EXPECT_TRUE(at->differs) << d.label.toStdString();
    EXPECT_TRUE(l.texts[i][1].contains(d.local)) << l.texts[i][1].toStdString();
    EXPECT_TRUE(l.texts[i][2].contains(d.imported)) << l.texts[i][2].toStdString();
  }
  // Open, a title longer than the window takes more lines than a short one.
  EXPECT_GT(delegateOf(page)->layout(indexOf(page, 2)).head.height(),
            delegateOf(page)->layout(indexOf(page, 0)).head.height());
  // The four lines of the note take four lines of room.
  const auto noteLayout = delegateOf(page)->layout(indexOf(page, 1));
  // Row 1 of the note is checked in its local column. Four text lines need at least four font line
  // heights.
  EXPECT_GE(noteLayout.cells[1][1].height(), 4 * QFontMetrics(font).height());
}

TEST_F(ConflictPageTest, DecidedTilesSayWhatWasDecided) {
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(
      credential("c1", "Mail", "ana", "a@x", "old", "2024-03-01T09:00:00.000").toMap());
  db.entries<Credential>().insert(
      credential("c2", "Git", "ana", "a@x", "g", "2024-03-01T09:00:00.000").toMap());
  // c1 changes its password and becomes a conflict, c2 is only local and c3 only imported. These
  // are items 0, 1 and 2.
  auto *page = open({credential("c1", "Mail", "ana", "a@x", "new", "2024-03-01T09:00:00.000"),
                     credential("c3", "New", "ana", "a@x", "n", "2024-03-01T09:00:00.000")});
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), 3);
  const S &s = S::of();
  const QString dot = QStringLiteral(" · ");
  struct Case {
    int item;
    int decision; // -1: none yet
    QString subtitle;
  };
  // The cases run in order, and each decision replaces the one before it for the same item. A -1
  // case checks the subtitle before any decision.
  const Case cases[] = {
      {0, -1, s.conflictDetected()},
      {0, int(ConflictResolutionAction::keepLocal), s.conflictKeepLocal()},
      {0, int(ConflictResolutionAction::overwriteWithImported), s.conflictOverwrite()},
      {0, int(ConflictResolutionAction::keepBoth), s.conflictKeepBoth()},
      {1, -1, s.conflictOnlyLocal()},
      {1, int(PresenceResolutionAction::keep), s.conflictOnlyLocal() + dot + s.conflictKeep()},
      {1, int(PresenceResolutionAction::remove), s.conflictOnlyLocal() + dot + s.conflictRemove()},
      {2, -1, s.conflictOnlyImported()},
      {2, int(PresenceResolutionAction::add), s.conflictOnlyImported() + dot + s.conflictAdd()},
      {2, int(PresenceResolutionAction::ignore), s.conflictOnlyImported() + dot + s.conflictIgnore()},
  };
  // A tile's title is the service followed by the user in parentheses.
  const QString titles[] = {"Mail (ana)", "Git (ana)", "New (ana)"};
  for (const Case &c : cases) {
    if (c.decision >= 0)
      model->decide(c.item, c.decision);
    EXPECT_EQ(model->subtitle(model->item(c.item)), c.subtitle) << c.item << " " << c.decision;
    // A screen reader hears the same as the eye sees.
    QAccessibleInterface *tile = tileOf(page, c.item);
    ASSERT_TRUE(tile);
    // The accessible name is the title, a comma and space, then the same subtitle the eye sees.
    EXPECT_EQ(tile->text(QAccessible::Name), titles[c.item] + ", " + c.subtitle)
        << c.item << " " << c.decision;
  }
  // An open tile grows to hold a longer subtitle.
  expand(page, 0);
  // The bulk action replaces the keep-both decision the last case left on item 0. Item 0 is open,
  // so its height must then follow the new subtitle.
  page->applyBulkAction(ConflictResolutionAction::overwriteWithImported);
  EXPECT_EQ(model->subtitle(model->item(0)), s.conflictOverwrite());
  QStyleOptionViewItem option;
  option.font = page->view()->font();
  QTRY_COMPARE(page->view()->visualRect(indexOf(page, 0)).height(),
               delegateOf(page)->sizeHint(option, indexOf(page, 0)).height());
}

TEST_F(ConflictPageTest, ChoiceButtonsTakeTabSpaceAndEnter) {
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(
      credential("c1", "Mail", "ana", "a@x", "old", "2024-03-01T09:00:00.000").toMap());
  db.entries<Credential>().insert(
      credential("c2", "Git", "ana", "a@x", "g", "2024-03-01T09:00:00.000").toMap());
  // c1 differs by password and c2 is absent from the import, so item 0 is a conflict and item 1 is
  // local-only.
  auto *page = open({credential("c1", "Mail", "ana", "a@x", "new", "2024-03-01T09:00:00.000")});
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), 2); // a conflict and a local-only entry
  // Key clicks and focus changes need an active window, so the test waits for it.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The list comes next after the title bar's last menu button.
  ConflictListView *view = page->view();
  // Bulk button 2 is taken to be the last focusable control before the list.
  page->bulkButton(2)->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(page->bulkButton(2)->hasFocus());
  QTest::keyClick(page->bulkButton(2), Qt::Key_Tab);
  QTRY_VERIFY(view->hasFocus());

  // Row 3 is the password in both credential tiles, and its reveal toggle counts as a part of the
  // tile.
  const int password = 3; // the credential's secret row
  const int keepLocal = int(ConflictResolutionAction::keepLocal);
  const int overwrite = int(ConflictResolutionAction::overwriteWithImported);
  const int keepBoth = int(ConflictResolutionAction::keepBoth);
  const int keep = int(PresenceResolutionAction::keep);
  struct Step {
    Qt::Key key;
    int item;
    Part part;
    // Afterwards:
    bool firstOpen;
    int firstDecision, secondDecision;
  };
  // The steps are keys pressed one after another; each row holds the expected part and state after
  // its key. Tab goes from a head to the reveal toggle, then to each choice, and then to the next
  // tile's head. Backtab walks the same way in reverse.
  const Step steps[] = {
      {Qt::Key_unknown, 0, {Part::Head, 0}, false, -1, -1}, // where the Tab into the list lands
      {Qt::Key_Space, 0, {Part::Head, 0}, true, -1, -1},
      {Qt::Key_Tab, 0, {Part::Reveal, password}, true, -1, -1},
      {Qt::Key_Tab, 0, {Part::Choice, 0}, true, -1, -1},
      {Qt::Key_Return, 0, {Part::Choice, 0}, true, keepLocal, -1},
      {Qt::Key_Tab, 0, {Part::Choice, 1}, true, keepLocal, -1},
      {Qt::Key_Space, 0, {Part::Choice, 1}, true, overwrite, -1},
      {Qt::Key_Tab, 0, {Part::Choice, 2}, true, overwrite, -1},
      {Qt::Key_Tab, 1, {Part::Head, 0}, true, overwrite, -1},
      {Qt::Key_Backtab, 0, {Part::Choice, 2}, true, overwrite, -1},
      {Qt::Key_Enter, 0, {Part::Choice, 2}, true, keepBoth, -1},
      {Qt::Key_Tab, 1, {Part::Head, 0}, true, keepBoth, -1},
      {Qt::Key_Enter, 1, {Part::Head, 0}, true, keepBoth, -1},
      {Qt::Key_Tab, 1, {Part::Reveal, password}, true, keepBoth, -1},
      {Qt::Key_Tab, 1, {Part::Choice, 0}, true, keepBoth, -1},
      {Qt::Key_Space, 1, {Part::Choice, 0}, true, keepBoth, keep},
      {Qt::Key_Tab, 1, {Part::Choice, 1}, true, keepBoth, keep},
      {Qt::Key_Backtab, 1, {Part::Choice, 0}, true, keepBoth, keep},
      {Qt::Key_Backtab, 1, {Part::Reveal, password}, true, keepBoth, keep},
      {Qt::Key_Space, 1, {Part::Reveal, password}, true, keepBoth, keep},
      // The arrows go from tile head to tile head, past the headers.
      {Qt::Key_Up, 0, {Part::Head, 0}, true, keepBoth, keep},
      {Qt::Key_Down, 1, {Part::Head, 0}, true, keepBoth, keep},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << "key " << step.key << " to item " << step.item);
    if (step.key != Qt::Key_unknown)
      QTest::keyClick(view, step.key);
    const auto at = page->keyboardPart();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->first, step.item);
    EXPECT_EQ(at->second, step.part);
    EXPECT_EQ(model->item(0).expanded, step.firstOpen);
    EXPECT_EQ(model->item(0).decision, step.firstDecision);
    EXPECT_EQ(model->item(1).decision, step.secondDecision);
  }
  EXPECT_TRUE(model->item(1).revealed & (1u << password));
  // Both tiles now have a decision, and with that the finish button is expected to be enabled.
  EXPECT_TRUE(page->finishButton()->isEnabled());

  // Past the last part the Tab leaves the list, and comes back in from the
  // end with Shift+Tab.
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_FALSE(view->hasFocus());
  EXPECT_TRUE(page->finishButton()->hasFocus());
  // Shift+Tab from the finish button comes back to the last part of the list, item 1's second
  // choice, not to its first tile.
  QTest::keyClick(page->finishButton(), Qt::Key_Backtab);
  ASSERT_TRUE(view->hasFocus());
  const auto back = page->keyboardPart();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first, 1);
  EXPECT_EQ(back->second, (Part{Part::Choice, 1}));
}

TEST_F(ConflictPageTest, BidiControlsAreShownEscaped) {
  // UTF-8 bytes of U+202E, the right-to-left override, which would reorder the text drawn after it
  // if it were left as is.
  const std::string rlo = "\xE2\x80\xAE"; // U+202E
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(
      credential("c1", "Mail" + rlo + "nimda", "ana", "a@x", "old", "2024-03-01T09:00:00.000").toMap());
  db.entries<Credential>().insert(
      credential("c2", "Git", "ana" + rlo + "x", "a@x", "g", rlo + "2024").toMap());
  auto *page =
      open({credential("c1", "Mail" + rlo + "nimda", rlo + "toor", "a@x", "new", "2024-03-01T09:00:00.000")});
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), 2);
  // Each such control is shown as the visible marker `[U+202E]` in place of the character itself.
  const QString mark = QStringLiteral("[U+202E]");
  const auto rowOf = [&](int item, const QString &label) {
    for (const auto &r : model->fieldRows(model->item(item)))
      if (r.label == label)
        return r;
    // A missing label yields an empty row, so the comparison fails with a message instead of
    // reaching past the end.
    return ConflictFieldRow{};
  };
  const S &s = S::of();
  struct Case {
    const char *where;
    QString shown;
    QString expected;
  };
  // The escaping is checked in every place a value reaches the user: titles, the model's display
  // text, field values on either side, and a text in a date field.
  const Case cases[] = {
      {"a conflict's title", model->title(model->item(0)), "Mail" + mark + "nimda (ana)"},
      {"the list's text of the tile", model->data(indexOf(page, 0), Qt::DisplayRole).toString(),
       "Mail" + mark + "nimda (ana)"},
      {"an imported value", rowOf(0, s.fieldUser()).imported, mark + "toor"},
      {"a one-sided value", rowOf(1, s.fieldUser()).local, "ana" + mark + "x"},
      {"a one-sided title", model->title(model->item(1)), "Git (ana" + mark + "x)"},
      {"a time that is no date", rowOf(1, s.fieldModified()).local, mark + "2024"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.shown, c.expected) << c.where;
    // The raw character must be gone, not just joined by the marker.
    EXPECT_FALSE(c.shown.contains(QChar(0x202E))) << c.where;
  }
}

TEST_F(ConflictPageTest, BulkButtonsShowTheirSigns) {
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(
      credential("c1", "Mail", "ana", "a@x", "old", "2024-03-01T09:00:00.000").toMap());
  // One local entry and an empty import are enough for the page to show its three bulk buttons.
  auto *page = open({});
  const AppIcons::Icon expected[] = {AppIcons::Icon::Warning, AppIcons::Icon::Home, AppIcons::Icon::Cloud};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(page->bulkButton(i)->iconShape(), expected[i]) << i;
}

TEST_F(ConflictPageTest, ZonedDatesShowOnTheLocalClock) {
  // The wall clock is two hours ahead of UTC for the life of `zone`.
  const LocalZone zone; // UTC+2
  // English texts give the twelve-hour "02:07 PM" form that the cases expect.
  S::load(AppLocale{"en", {}, std::nullopt});
  struct Case {
    const char *stored;
    const char *shown;
  };
  // Each zoned time maps onto 14:07 local. For example, 12:07Z + 2 h = 14:07, and 07:07 at −05:00
  // = 12:07Z = 14:07. A time with no zone is taken as already local, and fractions of a second are
  // dropped. 23:30Z + 2 h crosses midnight into 6 March. "+2" is not written as ±HH:MM, so it is
  // shown exactly as stored, and an empty value stays empty.
  const Case cases[] = {
      {"2024-03-05T14:07:00.000", "05 Mar 2024, 02:07 PM"},
      {"2024-03-05T12:07:00Z", "05 Mar 2024, 02:07 PM"},
      {"2024-03-05T12:07:00.123456Z", "05 Mar 2024, 02:07 PM"},
      {"2024-03-05T14:07:00+02:00", "05 Mar 2024, 02:07 PM"},
      {"2024-03-05T07:07:00-05:00", "05 Mar 2024, 02:07 PM"},
      {"2024-03-05T23:30:00Z", "06 Mar 2024, 01:30 AM"},
      {"2024-03-05T14:07:00+2", "2024-03-05T14:07:00+2"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shownDateTime(c.stored), c.shown) << c.stored;
  // The texts are global, so the Spanish locale is loaded back once the English checks are done.
  S::load(AppLocale{"es", {}, std::nullopt});
}

TEST_F(ConflictPageTest, OpenTilesRowsAndButtonsAreInTheAccessibilityTree) {
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(
      credential("c1", "GitHub", "devuser2", "a@x", "old-secret", "2024-03-01T09:00:00.000").toMap());
  db.entries<Credential>().insert(
      credential("c2", "Git", "ana", "a@x", "g-secret", "2024-03-01T09:00:00.000").toMap());
  // Only the e-mail and the password differ in c1. c2 is absent from the import and becomes the
  // local-only tile.
  auto *page = open({credential("c1", "GitHub", "devuser2", "b@x", "new-secret", "2024-03-01T09:00:00.000")});
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), 2); // a conflict and a local-only entry
  const S &s = S::of();

  QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->view());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), s.conflictTitle());
  // The list has one accessible child per model row, headings included, so row numbers and child
  // numbers line up.
  EXPECT_EQ(list->childCount(), model->rowCount());
  EXPECT_EQ(list->child(0)->role(), QAccessible::Heading);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), s.conflictTitle());
  QAccessibleInterface *tile = tileOf(page, 0);
  EXPECT_EQ(tile->role(), QAccessible::ListItem);
  EXPECT_EQ(list->indexOfChild(tile), model->rowOfItem(0));
  // A closed tile has no children, so a screen reader is not led into parts that are not drawn.
  EXPECT_EQ(tile->childCount(), 0) << "closed";
  EXPECT_TRUE(tile->state().collapsed);

  // Opened from the accessibility tree, as from the keyboard.
  tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(model->item(0).expanded);
  EXPECT_TRUE(tile->state().expanded);
  struct Child {
    QAccessible::Role role;
    QString name;
  };
  const QString local = s.conflictLocalLabel(), imported = s.conflictImportedLabel();
  const auto field = [&](const QString &label, const QString &a, const QString &b) {
    // A field speaks as "label: local value, imported value", each value after its side's label.
    return label + ": " + local + " " + a + ", " + imported + " " + b;
  };
  // Twelve children for an open conflict tile: nine field rows, with the reveal button right after
  // the password row, and then the three choices.
  const Child expected[] = {
      {QAccessible::StaticText, field(s.fieldUser(), "devuser2", "devuser2")},
      {QAccessible::StaticText, field(s.fieldEmail(), "a@x", "b@x")},
      {QAccessible::StaticText, field(s.fieldService(), "GitHub", "GitHub")},
      {QAccessible::StaticText, s.fieldPassword()}, // no value while it is hidden
      {QAccessible::Button, OwnTexts::of().mostrar() + " " + s.fieldPassword()},
      {QAccessible::StaticText, field(s.fieldFavorite(), s.labelNo(), s.labelNo())},
      {QAccessible::StaticText, field(s.fieldModified(), shownDateTime("2024-03-01T09:00:00.000"),
                                      shownDateTime("2024-03-01T09:00:00.000"))},
      {QAccessible::StaticText, field(s.fieldModifications(), "0", "0")},
      {QAccessible::StaticText, field(s.fieldTags(), "", "")},
      {QAccessible::Button, s.conflictKeepLocal()},
      {QAccessible::Button, s.conflictOverwrite()},
      {QAccessible::Button, s.conflictKeepBoth()},
  };
  ASSERT_EQ(tile->childCount(), int(std::size(expected)));
  for (int i = 0; i < tile->childCount(); ++i) {
    QAccessibleInterface *child = tile->child(i);
    ASSERT_TRUE(child) << i;
    EXPECT_EQ(child->role(), expected[i].role) << i;
    EXPECT_EQ(child->text(QAccessible::Name), expected[i].name) << i;
    EXPECT_EQ(child->parent(), tile);
    EXPECT_EQ(tile->indexOfChild(child), i);
    EXPECT_FALSE(child->rect().isEmpty()) << i;
    EXPECT_TRUE(tile->rect().contains(child->rect())) << i;
    // None of the children's names may contain either password ("old-secret", "new-secret"); both
    // contain "secret".
    EXPECT_FALSE(child->text(QAccessible::Name).contains("secret")) << i;
  }

  // The hidden value is not even put into the model's row, yet the row still knows the two sides
  // differ.
  EXPECT_FALSE(model->fieldRows(model->item(0))[3].local.contains("secret")) << "hidden, not even made";
  EXPECT_TRUE(model->fieldRows(model->item(0))[3].differs);

  // The buttons press as the keyboard does, and say which one is chosen.
  QAccessibleInterface *overwrite = tile->child(10);
  overwrite->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(model->item(0).decision, int(ConflictResolutionAction::overwriteWithImported));
  // The choices are checkable, and pressing one unchecks the other, so a reader hears which one is
  // chosen.
  EXPECT_TRUE(overwrite->state().checkable);
  EXPECT_TRUE(overwrite->state().checked);
  EXPECT_FALSE(tile->child(9)->state().checked);
  EXPECT_EQ(tile->text(QAccessible::Name), "GitHub (devuser2), " + s.conflictOverwrite());
  // Revealed, the password row speaks its values.
  tile->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tile->child(3)->text(QAccessible::Name), field(s.fieldPassword(), "old-secret", "new-secret"));
  EXPECT_EQ(tile->child(4)->text(QAccessible::Name), OwnTexts::of().ocultar() + " " + s.fieldPassword());

  // Where the keyboard is, the tree's focus is.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  tile->child(11)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  ASSERT_TRUE(page->view()->hasFocus());
  // Focusing the keep-both button through the tree puts the page's keyboard part on that button,
  // choice 2.
  EXPECT_EQ(page->keyboardPart()->second, (Part{Part::Choice, 2}));
  EXPECT_EQ(list->focusChild(), tile->child(11));
  EXPECT_TRUE(tile->child(11)->state().focused);
  QTest::keyClick(page->view(), Qt::Key_Tab);
  // Tab from the last choice of item 0 moves to the closed local-only tile, and the tree's focus
  // follows it there.
  EXPECT_EQ(list->focusChild(), tileOf(page, 1)) << "the next tile's head";

  // The local-only tile: its rows and its two buttons.
  QAccessibleInterface *second = tileOf(page, 1);
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The local-only tile has the same nine rows and reveal button, but only two choices, at
  // children 10 and 11.
  ASSERT_EQ(second->childCount(), 12); // nine rows, a reveal toggle, two buttons
  // A one-sided row speaks its single value, without side labels.
  EXPECT_EQ(second->child(0)->text(QAccessible::Name), s.fieldUser() + ": ana");
  EXPECT_EQ(second->child(10)->text(QAccessible::Name), s.conflictKeep());
  EXPECT_EQ(second->child(11)->text(QAccessible::Name), s.conflictRemove());
  // Closed again, the tile has no parts to reach.
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(second->childCount(), 0);
}

TEST_F(ConflictPageTest, ControlCharactersAreSpokenEscaped) {
  struct Case {
    const char *what;
    // Each control character is placed between "ad" and "min", both locally and in the import. The
    // e-mails differ, so every case becomes its own conflict.
    std::string stored; // inside the user name
    QString spoken;
  };
  // Every case is spoken as `[U+XXXX]` with four upper-case hex digits: C0 controls such as tab
  // and escape, and also the invisible zero-width characters and the override.
  const Case cases[] = {
      {"tab", "\t", "[U+0009]"},
      {"line feed", "\n", "[U+000A]"},
      {"bell", "\a", "[U+0007]"},
      {"escape", "\x1B", "[U+001B]"},
      {"zero-width space", "\xE2\x80\x8B", "[U+200B]"},
      {"zero-width joiner", "\xE2\x80\x8D", "[U+200D]"},
      {"right-to-left override", "\xE2\x80\xAE", "[U+202E]"},
  };
  VaultDatabase &db = VaultDatabase::instance();
  std::vector<Credential> imported;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "c" + std::to_string(i);
    const std::string user = "ad" + cases[i].stored + "min";
    db.entries<Credential>().insert(
        credential(id, "Mail", user, "a@x", "old", "2024-03-01T09:00:00.000").toMap());
    imported.push_back(credential(id, "Mail", user, "b@x", "old", "2024-03-01T09:00:00.000"));
  }
  auto *page = open(imported);
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), int(std::size(cases)));
  const S &s = S::of();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const QString user = "ad" + cases[i].spoken + "min";
    QAccessibleInterface *tile = tileOf(page, int(i));
    EXPECT_EQ(tile->text(QAccessible::Name), "Mail (" + user + "), " + s.conflictDetected());
    // Only an open tile has children, and child 0 is the user row.
    model->setExpanded(int(i), true);
    EXPECT_EQ(tile->child(0)->text(QAccessible::Name), s.fieldUser() + ": " + s.conflictLocalLabel() + " " +
                                                           user + ", " + s.conflictImportedLabel() + " " +
                                                           user);
  }
}

TEST_F(ConflictPageTest, DecisionsStayWhileTheListScrollsAndOnlyWhatIsShownIsMade) {
  constexpr int kCount = 400;
  VaultDatabase &db = VaultDatabase::instance();
  std::vector<Credential> imported;
  // The 400 inserts go into one transaction, committed together, rather than one commit each.
  db.database().exec("BEGIN");
  for (int i = 0; i < kCount; ++i) {
    const std::string id = "c" + std::to_string(1000 + i);
    db.entries<Credential>().insert(
        credential(id, "Service " + std::to_string(i), "ana", "a@x", "old", "2024-03-01T09:00:00.000")
            .toMap());
    imported.push_back(
        credential(id, "Service " + std::to_string(i), "ana", "a@x", "new", "2024-03-01T09:00:00.000"));
  }
  db.database().exec("COMMIT");
  // Each pair differs in its password, so all 400 are conflicts and there are no presence tiles.
  auto *page = open(imported);
  ConflictListModel *model = page->model();
  ASSERT_EQ(model->itemCount(), kCount);
  ConflictListView *view = page->view();
  // No widget per tile: the page holds as many widgets at 400 tiles as at one.
  EXPECT_LT(page->findChildren<QWidget *>().size(), 40);

  // A choice clicked on the first tile, one by the keyboard on the last.
  expand(page, 0);
  view->scrollTo(indexOf(page, 0), QAbstractItemView::PositionAtTop);
  const auto first = delegateOf(page)->layout(indexOf(page, 0));
  // A mouse click in the viewport at the centre of the first tile's third button, as laid out by
  // the delegate, decides keep both.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.buttons[2].center());
  EXPECT_EQ(model->item(0).decision, int(ConflictResolutionAction::keepBoth));
  const int last = kCount - 1;
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->setFocus(Qt::TabFocusReason);
  // End moves the keyboard to the last tile, and the check after it expects the view to have
  // scrolled there.
  QTest::keyClick(view, Qt::Key_End);
  ASSERT_EQ(page->keyboardPart()->first, last);
  EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(indexOf(page, last)))) << "scrolled to it";
  QTest::keyClick(view, Qt::Key_Space); // opens it
  // Head → reveal toggle → choice 0 → choice 1 takes three Tabs, so Space then picks overwrite.
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(view, Qt::Key_Tab); // past the reveal toggle to the second button
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_EQ(model->item(last).decision, int(ConflictResolutionAction::overwriteWithImported));

  // One more open tile in the middle; every tile is where the list says,
  // wherever the list stands, and keeps its decision.
  expand(page, kCount / 2);
  model->decide(kCount / 2, int(ConflictResolutionAction::keepLocal));
  // Tiles on each side of the three open tiles (0, 200 and 399), checked after scrolling to each
  // one. This catches positions that drift once heights vary.
  for (int item : {0, 1, kCount / 2 - 1, kCount / 2, kCount / 2 + 1, last - 1, last}) {
    SCOPED_TRACE(item);
    const QModelIndex index = indexOf(page, item);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    QStyleOptionViewItem option;
    option.font = view->font();
    const QRect rect = view->visualRect(index);
    EXPECT_EQ(rect.height(), delegateOf(page)->sizeHint(option, index).height());
    EXPECT_EQ(view->indexAt(rect.center()), index);
    // The first pixel row of the tile belongs to it, and the pixel just above belongs to the row
    // before. For item 0 that row is a heading.
    EXPECT_EQ(view->indexAt(QPoint(rect.left() + 1, rect.top())), index);
    EXPECT_EQ(view->indexAt(QPoint(rect.left() + 1, rect.top() - 1)).row(), index.row() - 1);
    // The next row starts right below this one, with no gap and no overlap.
    EXPECT_EQ(view->visualRect(model->index(index.row() + 1)).top(), rect.bottom() + 1);
  }
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  const QRect end = view->visualRect(model->index(model->rowCount() - 1));
  // Scrolled to the end, the last row ends at the last pixel of the viewport, with no empty space
  // left below it.
  EXPECT_EQ(end.bottom(), view->viewport()->height() - 1) << "the list ends with its last row";
  view->verticalScrollBar()->setValue(0);
  // Decisions are read back after scrolling, so they live in the model and are not lost when the
  // view lays out again.
  EXPECT_EQ(model->item(0).decision, int(ConflictResolutionAction::keepBoth));
  EXPECT_EQ(model->item(kCount / 2).decision, int(ConflictResolutionAction::keepLocal));
  EXPECT_EQ(model->item(last).decision, int(ConflictResolutionAction::overwriteWithImported));
  EXPECT_EQ(model->item(1).decision, -1);
  EXPECT_EQ(model->subtitle(model->item(0)), S::of().conflictKeepBoth());
  // The decision map holds exactly those, keyed by the result's records.
  page->applyBulkAction(ConflictResolutionAction::keepLocal);
  model->decide(1, int(ConflictResolutionAction::overwriteWithImported));
  const auto decisions = model->decisions();
  EXPECT_EQ(decisions->conflictCount(), size_t(kCount));
  // The test relies on item i standing for `conflicts[i]` of the credential result. The map is
  // looked up by those records.
  EXPECT_EQ(decisions->conflictAction(result_.of<Credential>().conflicts[1]),
            ConflictResolutionAction::overwriteWithImported);
  EXPECT_EQ(decisions->conflictAction(result_.of<Credential>().conflicts[last]),
            ConflictResolutionAction::keepLocal);
}
