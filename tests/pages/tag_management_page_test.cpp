#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "pages/tag_management_page.h"
#include "support/app_fixture.h"
#include "support/wait_until.h"
#include "widgets/app_dialog.h"
#include "widgets/custom_form_field.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TagPageTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    S::load(AppLocale{"es", {}, std::nullopt});
  }
  TagManagementPage *startPage() {
    start([] { return new TagManagementPage; });
    auto *page = top<TagManagementPage>();
    (void)QTest::qWaitFor([&] { return page->view() != TagManagementPage::View::Loading; }, kEventBoundMs);
    return page;
  }
  std::string idOf(const std::string &name) {
    for (const ColumnMap &t : VaultDatabase::instance().tags().getAllTags())
      if (t["name"] == name)
        return t["id"];
    return {};
  }
  QStringList names(TagManagementPage *page) {
    QApplication::processEvents();
    QStringList out;
    for (const auto &card : page->cards())
      out << card.name->text();
    return out;
  }
  AppDialog *openDialog() {
    const QList<AppDialog *> open = AppDialog::openDialogs(window.get());
    return open.isEmpty() ? nullptr : open.last();
  }
  // Types `text` into the open rename dialog and presses Enter; the field
  // when the dialog stayed open (the name refused), else null.
  CustomFormField *renameTo(TagManagementPage *page, int index, const QString &text) {
    SnackBar::instance()->dismiss();
    QTest::mouseClick(page->cards()[index].edit, Qt::LeftButton);
    AppDialog *dialog = openDialog();
    if (!dialog) {
      ADD_FAILURE() << "no dialog";
      return nullptr;
    }
    auto *field = dialog->findChild<CustomFormField *>("tagNameField");
    EXPECT_TRUE(field->editor()->hasFocus()) << "the name takes the focus at once";
    field->controller()->setText(text);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    return openDialog() ? field : nullptr;
  }
};

TEST_F(TagPageTest, WithoutTagsItSaysSo) {
  TagManagementPage *page = startPage();
  EXPECT_EQ(page->view(), TagManagementPage::View::Empty);
  EXPECT_EQ(page->emptyLabel()->text(), S::of().sinEtiquetasCreadas());
}

TEST_F(TagPageTest, RenameChangesOnlyARealNewName) {
  VaultDatabase::instance().tags().insertTag("work");
  VaultDatabase::instance().tags().insertTag("home");
  TagManagementPage *page = startPage();
  ASSERT_EQ(names(page), QStringList({"work", "home"}));

  for (const QString &same : {QString("work"), QString("  work "), QString(""), QString("   ")}) {
    EXPECT_FALSE(renameTo(page, 0, same)) << "Enter saves and closes";
    EXPECT_EQ(names(page), QStringList({"work", "home"})) << same.toStdString();
    EXPECT_EQ(message(), "") << "no message for " << same.toStdString();
  }
  EXPECT_FALSE(renameTo(page, 0, "Work"));
  EXPECT_EQ(names(page), QStringList({"Work", "home"})) << "letter case alone is a new name";
  EXPECT_EQ(message(), S::of().etiquetaActualizada());
  EXPECT_NE(idOf("Work"), "");

  // Another tag's name: the dialog stays open with what was typed and says
  // why in our words; the list keeps the old name. Typing clears the reason.
  CustomFormField *refused = renameTo(page, 1, " Work ");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->controller()->text(), " Work ");
  EXPECT_EQ(refused->shownError(), OwnTexts::of().etiquetaYaExiste());
  EXPECT_EQ(message(), "");
  EXPECT_EQ(names(page), QStringList({"Work", "home"}));
  QTest::keyClicks(refused->editor(), "s");
  EXPECT_EQ(refused->shownError(), "");
  QTest::keyClick(refused->editor(), Qt::Key_Return);
  EXPECT_FALSE(openDialog());
  EXPECT_EQ(names(page), QStringList({"Work", "Work s"}));
  EXPECT_EQ(message(), S::of().etiquetaActualizada());
  // The same refusal when only the vault knows the name (the list is stale).
  VaultDatabase::instance().tags().insertTag("casa");
  refused = renameTo(page, 1, "casa");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->shownError(), OwnTexts::of().etiquetaYaExiste());
  openDialog()->done(AppDialog::kNoAnswer);
  QApplication::processEvents();
  EXPECT_EQ(names(page), QStringList({"Work", "Work s"}));

  // Cancel and Escape close without a change.
  QTest::mouseClick(page->cards()[1].edit, Qt::LeftButton);
  openDialog()->findChild<CustomFormField *>("tagNameField")->controller()->setText("hogar");
  openDialog()->actions()[0]->click();
  QTest::mouseClick(page->cards()[1].edit, Qt::LeftButton);
  auto *field = openDialog()->findChild<CustomFormField *>("tagNameField");
  field->controller()->setText("hogar");
  QTest::keyClick(field->editor(), Qt::Key_Escape);
  EXPECT_FALSE(openDialog());
  EXPECT_EQ(names(page), QStringList({"Work", "Work s"}));
  EXPECT_EQ(top<TagManagementPage>(), page) << "Escape closed the dialog, not the page";
}

TEST_F(TagPageTest, DeleteAsksWithTheNameAndKeepsTheLinks) {
  VaultDatabase &db = VaultDatabase::instance();
  createMasterKey();
  db.tags().insertTag("work");
  db.tags().insertTag("home");
  db.tags().addTagToEntity("E1", idOf("work"), "note");
  TagManagementPage *page = startPage();

  AppDialog *dialog = page->showDeleteDialog(0);
  EXPECT_EQ(dialog->textLabel()->text(), "\"work\"");
  dialog->actions()[0]->click(); // cancelar
  EXPECT_EQ(names(page), QStringList({"work", "home"}));
  page->showDeleteDialog(0);
  QTest::keyClick(openDialog(), Qt::Key_Escape);
  EXPECT_EQ(names(page), QStringList({"work", "home"}));

  QTest::mouseClick(page->cards()[0].remove, Qt::LeftButton);
  openDialog()->actions()[1]->click(); // eliminar
  EXPECT_EQ(names(page), QStringList({"home"}));
  EXPECT_EQ(message(), S::of().etiquetaEliminada());
  EXPECT_TRUE(db.tags().getTagsForEntity("E1", "note").empty()) << "the link no longer shows";
  EXPECT_EQ(db.tags().getAllEntityTags().size(), 1u) << "but stays in the database";

  // A vault that refuses writes: why, in our words; nothing goes from the list.
  db.database().exec("PRAGMA query_only = ON");
  page->showDeleteDialog(0)->actions()[1]->click();
  EXPECT_EQ(message(), OwnTexts::of().bovedaNoEscrita());
  EXPECT_EQ(names(page), QStringList({"home"}));
  CustomFormField *refused = renameTo(page, 0, "casa");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->shownError(), OwnTexts::of().bovedaNoEscrita());
  EXPECT_EQ(refused->controller()->text(), "casa");
  openDialog()->done(AppDialog::kNoAnswer);
  EXPECT_EQ(names(page), QStringList({"home"}));
  db.database().exec("PRAGMA query_only = OFF");
}

TEST_F(TagPageTest, EscapeLeavesThePageAndALongNameElidesWithinTheWindow) {
  const std::string longName(5000, 'n');
  VaultDatabase::instance().tags().insertTag(longName);
  start([] { return new QWidget; });
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto *page = new TagManagementPage;
  nav().push(page);
  (void)QTest::qWaitFor([&] { return page->view() == TagManagementPage::View::List; }, kEventBoundMs);
  QApplication::processEvents();
  ASSERT_EQ(page->cards().size(), 1);
  auto *name = qobject_cast<ElidedLabel *>(page->cards()[0].name);
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->isElided());
  EXPECT_EQ(name->toolTip(), QString::fromStdString(longName));
  for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(page->cards()[0].remove)})
    EXPECT_LE(w->mapTo(window.get(), QPoint(w->width(), 0)).x(), window->width());
  // The page has the keys as it opens: Escape goes back.
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(nav().depth(), 1);
}

TEST_F(TagPageTest, AFailingLoadSaysWhyInsteadOfSpinning) {
  VaultDatabase::instance().database().exec("INSERT INTO tags (id, name) VALUES ('bad', X'00')");
  TagManagementPage *page = startPage();
  EXPECT_EQ(page->view(), TagManagementPage::View::Failed);
  EXPECT_FALSE(page->failureLabel()->text().isEmpty());
  EXPECT_EQ(message(), page->failureLabel()->text());
}

} // namespace
