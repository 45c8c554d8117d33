/*
 * Drives the tag input field, and the selector that wraps it with a favourite box, against a real
 * tag store over a vault file, with the field placed in a shown window so key presses and focus
 * behave as on screen. The fixture seeds tags straight into the database and then reloads the
 * store, builds a field that records every list it reports, and types through the real editor
 * after clearing both the editor and its controller. The tests cover suggestions, the Enter rules,
 * picks, chip removal, a refused tag creation and when the field loads the store itself.
 */
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/tag_provider.h"
#include "entry_views/tag_favorite_selector.h"
#include "entry_views/tag_input_field.h"
#include "support/test_env.h"
#include "ui/snack_bar.h"
#include "widgets/custom_form_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTest>

namespace {

// Tag names in list order, the form every expectation here compares.
QStringList names(const std::vector<Tag> &tags) {
  QStringList out;
  for (const Tag &t : tags)
    out << QString::fromStdString(t.name);
  return out;
}

// A real tag store over a real vault file, and the field in a shown window.
class TagInputTest : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    // Spanish texts, so messages compare to that locale's strings.
    S::load(AppLocale{"es", {}, std::nullopt});
    window = std::make_unique<QWidget>();
    window->resize(400, 600);
    // The snack bar is a child of the window, so deleting the window deletes it too.
    messages = new SnackBar(window.get());
  }
  void TearDown() override {
    // The field is a child of the window and goes with it; the pointer is cleared so nothing
    // refers to it afterwards.
    field = nullptr;
    window.reset();
    VaultFixture::TearDown();
  }
  void seed(std::initializer_list<const char *> tags) {
    // Inserted through the database, not the store, so the store is reloaded to see them.
    for (const char *t : tags)
      VaultDatabase::instance().tags().insertTag(t);
    store.loadTags();
  }
  // Looks a tag up by exact name in the loaded store; an absent name fails the test and returns a
  // default Tag.
  Tag tag(const std::string &name) {
    for (const Tag &t : store.tags())
      if (t.name == name)
        return t;
    ADD_FAILURE() << "no tag " << name;
    return {};
  }
  // Each call makes a new field whose report callback records the names of every list it hands up;
  // the window is shown and exposed before the test types.
  TagInputField *make(std::vector<Tag> initial = {}) {
    field = new TagInputField(
        store, std::move(initial), [this](const std::vector<Tag> &list) { reported.push_back(names(list)); },
        window.get());
    field->resize(360, 200);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    return field;
  }
  void type(const QString &text) {
    field->textField()->editor()->setFocus();
    // Both the editor and the controller are cleared so the typed text is the whole content.
    field->textField()->editor()->clear();
    field->controller()->clear();
    QTest::keyClicks(field->textField()->editor(), text);
  }
  void enter() { QTest::keyClick(field->textField()->editor(), Qt::Key_Return); }

  TagProvider store;
  std::unique_ptr<QWidget> window;
  SnackBar *messages = nullptr;
  TagInputField *field = nullptr;
  std::vector<QStringList> reported;
};

// Suggestions are the store's tags containing the text in any case, here in seeding order; after a
// pick the chosen tag is left out and the field empties.
TEST_F(TagInputTest, SuggestsTheStoresTagsThatContainTheTextAndAreNotChosen) {
  seed({"Work", "Homework", "Personal"});
  make();
  type("wor");
  EXPECT_EQ(field->suggestions(), QStringList({"Work", "Homework"}));
  EXPECT_TRUE(field->isSuggesting());
  EXPECT_EQ(field->suggestionList()->count(), 2);
  field->pickSuggestion(0);
  EXPECT_EQ(names(field->selectedTags()), QStringList({"Work"}));
  EXPECT_EQ(field->controller()->text(), ""); // the chip shows it; the field is ready for the next
  EXPECT_FALSE(field->isSuggesting());
  type("wor");
  EXPECT_EQ(field->suggestions(), QStringList({"Homework"}));
  // Empty text suggests nothing.
  type("");
  EXPECT_TRUE(field->suggestions().isEmpty());
}

// The Enter rules, each from a fresh field over Work and Homework, with
// Work chosen or not.
TEST_F(TagInputTest, EnterRules) {
  struct Case {
    const char *name;
    bool workChosen;
    QString typed;
    QStringList chosenAfter;
    QString fieldAfter;
    QStringList storeAfter;
  };
  // Enter trims the text, takes an existing tag whose name matches in any case, adds nothing
  // twice, ignores empty text, leaves text of only blanks in the field and creates a new tag for
  // an unknown name.
  const Case cases[] = {
      {"existing tag, other case", false, "work", {"Work"}, "", {"Work", "Homework"}},
      {"chosen tag, padded", true, "  Work  ", {"Work"}, "", {"Work", "Homework"}},
      {"empty", false, "", {}, "", {"Work", "Homework"}},
      {"blanks only stay", false, "   ", {}, "   ", {"Work", "Homework"}},
      {"new name is created", true, " Infra ", {"Work", "Infra"}, "", {"Work", "Homework", "Infra"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh vault per case, so a tag created by one case does not reach the next.
    VaultFixture::TearDown();
    VaultFixture::SetUp();
    reported.clear();
    store.clear();
    seed({"Work", "Homework"});
    delete field;
    make(c.workChosen ? std::vector<Tag>{tag("Work")} : std::vector<Tag>{});
    type(c.typed);
    enter();
    EXPECT_EQ(names(field->selectedTags()), c.chosenAfter);
    EXPECT_EQ(field->controller()->text(), c.fieldAfter);
    EXPECT_EQ(names(store.tags()), c.storeAfter);
    // Only cases whose chosen list grew are checked for a report.
    if (c.chosenAfter.size() != (c.workChosen ? 1 : 0)) {
      EXPECT_EQ(reported.back(), c.chosenAfter); // the page receives the longer list
    }
  }
}

TEST_F(TagInputTest, APickEmptiesTheFieldAndTheNextTypedNameCounts) {
  seed({"Work", "Homework"});
  make();
  type("home");
  // Down highlights the first suggestion; Enter picks it.
  QTest::keyClick(field->textField()->editor(), Qt::Key_Down);
  enter();
  EXPECT_EQ(names(field->selectedTags()), QStringList({"Homework"}));
  EXPECT_EQ(field->controller()->text(), "");
  EXPECT_EQ(field->textField()->editor()->text(), "");
  enter(); // nothing to add
  EXPECT_EQ(names(field->selectedTags()), QStringList({"Homework"}));
  // A name typed after the pick is taken on its first Enter.
  QTest::keyClicks(field->textField()->editor(), "Infra");
  enter();
  EXPECT_EQ(names(field->selectedTags()), QStringList({"Homework", "Infra"}));
  EXPECT_EQ(field->controller()->text(), "");
}

TEST_F(TagInputTest, APickComparesNamesExactlyAndAChipRemovesItsTag) {
  // Two tags that differ only in case; with "work" already chosen, "WOR" suggests only "Work", so
  // leaving chosen tags out compares names exactly.
  seed({"work", "Work"});
  make({tag("work")});
  type("WOR");
  EXPECT_EQ(field->suggestions(), QStringList({"Work"}));
  field->pickSuggestion(0); // differs only in case: added
  EXPECT_EQ(names(field->selectedTags()), QStringList({"work", "Work"}));
  ASSERT_EQ(field->chips().size(), 2);
  // The first chip's delete button, found by its object name.
  auto *remove = field->chips().first()->findChild<QAbstractButton *>("tagChipDelete");
  ASSERT_NE(remove, nullptr);
  remove->click();
  EXPECT_EQ(names(field->selectedTags()), QStringList({"Work"}));
  EXPECT_EQ(reported.back(), QStringList({"Work"}));
  // Pending events run before the chip count is checked.
  QApplication::processEvents();
  EXPECT_EQ(field->chips().size(), 1);
}

TEST_F(TagInputTest, ACreationThatFailsKeepsTheTextAndSaysWhy) {
  seed({"Work"});
  make();
  // The store refuses every new tag.
  VaultDatabase::instance().database().exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON tags BEGIN SELECT RAISE(ABORT, 'etiquetas llenas'); END");
  type("Nueva");
  enter();
  // The refused name stays in the field for another try, and nothing is chosen.
  EXPECT_EQ(field->controller()->text(), "Nueva");
  EXPECT_TRUE(field->selectedTags().empty());
  // In our words, never the engine's.
  EXPECT_EQ(messages->text(), OwnTexts::of().bovedaNoEscrita());
}

TEST_F(TagInputTest, AnEmptyStoreIsLoadedAfterTheFirstFrameAFilledOneIsNot) {
  // Inserted without reloading the store, so the store starts empty.
  VaultDatabase::instance().tags().insertTag("Work");
  int loads = 0;
  QObject::connect(&store, &NotifyingStore::changed, [&] { ++loads; });
  // Over an empty store the field loads it once shown: the tag appears and the store signals.
  make();
  QApplication::processEvents();
  EXPECT_EQ(names(store.tags()), QStringList({"Work"}));
  EXPECT_GT(loads, 0);
  loads = 0;
  delete field;
  // The store is filled now, so a new field loads nothing.
  make();
  QApplication::processEvents();
  EXPECT_EQ(loads, 0);
}

TEST_F(TagInputTest, TheSelectorPassesTagsAndEveryFavouriteClickUp) {
  seed({"Work"});
  std::vector<bool> flags;
  std::vector<QStringList> lists;
  // Starts with no tags and the favourite box checked; tag lists and every click of the box go to
  // the two callbacks.
  auto *selector = new TagFavoriteSelector(
      store, {}, [&](const std::vector<Tag> &l) { lists.push_back(names(l)); }, true,
      [&](bool v) { flags.push_back(v); }, window.get());
  window->show();
  EXPECT_TRUE(selector->favoriteBox()->isChecked());
  EXPECT_EQ(selector->favoriteBox()->text(), S::of().adicionarFavoritos());
  selector->favoriteBox()->click();
  selector->favoriteBox()->click();
  EXPECT_EQ(flags, std::vector<bool>({false, true}));
  // The fixture's typing helpers then work on the selector's own field.
  field = selector->tagInput();
  type("work");
  enter();
  EXPECT_EQ(lists, std::vector<QStringList>({{"Work"}}));
  EXPECT_EQ(names(selector->selectedTags()), QStringList({"Work"}));
}

} // namespace
