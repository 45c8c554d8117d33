#include "components/app_dialog.h"
#include "components/custom_form_field.h"
#include "components/icon_button.h"
#include "database/credentials_db_helper.h"
#include "generated/l10n.h"
#include "pages/tag_management_page.h"
#include "support/app_fixture.h"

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
    (void)QTest::qWaitFor([&] { return page->view() != TagManagementPage::View::Loading; }, 2000);
    return page;
  }
  std::string idOf(const std::string &name) {
    for (const ColumnMap &t : DBHelper::instance().getAllTags())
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
  // Types `text` into the open rename dialog and presses Enter.
  void renameTo(TagManagementPage *page, int index, const QString &text) {
    SnackBar::instance()->dismiss();
    QTest::mouseClick(page->cards()[index].edit, Qt::LeftButton);
    AppDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto *field = dialog->findChild<CustomFormField *>("tagNameField");
    EXPECT_TRUE(field->editor()->hasFocus()) << "the name takes the focus at once";
    field->controller()->setText(text);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_FALSE(openDialog()) << "Enter saves and closes";
  }
};

TEST_F(TagPageTest, WithoutTagsItSaysSo) {
  TagManagementPage *page = startPage();
  EXPECT_EQ(page->view(), TagManagementPage::View::Empty);
  EXPECT_EQ(page->emptyLabel()->text(), S::of().sinEtiquetasCreadas());
}

TEST_F(TagPageTest, RenameChangesOnlyARealNewName) {
  DBHelper::instance().insertTag("work");
  DBHelper::instance().insertTag("home");
  TagManagementPage *page = startPage();
  ASSERT_EQ(names(page), QStringList({"work", "home"}));

  for (const QString &same : {QString("work"), QString("  work "), QString(""), QString("   ")}) {
    renameTo(page, 0, same);
    EXPECT_EQ(names(page), QStringList({"work", "home"})) << same.toStdString();
    EXPECT_EQ(message(), "") << "no message for " << same.toStdString();
  }
  renameTo(page, 0, "Work");
  EXPECT_EQ(names(page), QStringList({"Work", "home"})) << "letter case alone is a new name";
  EXPECT_EQ(message(), S::of().etiquetaActualizada());
  EXPECT_NE(idOf("Work"), "");

  // Another tag's name: the store's message; the list keeps the old name.
  renameTo(page, 1, "Work");
  EXPECT_TRUE(message().contains("UNIQUE")) << message().toStdString();
  EXPECT_EQ(names(page), QStringList({"Work", "home"}));

  // Cancel and Escape close without a change.
  QTest::mouseClick(page->cards()[1].edit, Qt::LeftButton);
  openDialog()->findChild<CustomFormField *>("tagNameField")->controller()->setText("casa");
  openDialog()->actions()[0]->click();
  QTest::mouseClick(page->cards()[1].edit, Qt::LeftButton);
  auto *field = openDialog()->findChild<CustomFormField *>("tagNameField");
  field->controller()->setText("casa");
  QTest::keyClick(field->editor(), Qt::Key_Escape);
  EXPECT_FALSE(openDialog());
  EXPECT_EQ(names(page), QStringList({"Work", "home"}));
}

TEST_F(TagPageTest, DeleteAsksWithTheNameAndKeepsTheLinks) {
  DBHelper &db = DBHelper::instance();
  createMasterKey();
  db.insertTag("work");
  db.insertTag("home");
  db.addTagToEntity("E1", idOf("work"), "note");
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
  EXPECT_TRUE(db.getTagsForEntity("E1", "note").empty()) << "the link no longer shows";
  EXPECT_EQ(db.getAllEntityTags().size(), 1u) << "but stays in the database";

  // A vault that refuses writes: the store's message; nothing goes from the list.
  db.database().exec("PRAGMA query_only = ON");
  page->showDeleteDialog(0)->actions()[1]->click();
  EXPECT_TRUE(message().contains("readonly")) << message().toStdString();
  EXPECT_EQ(names(page), QStringList({"home"}));
  renameTo(page, 0, "casa");
  EXPECT_TRUE(message().contains("readonly")) << message().toStdString();
  EXPECT_EQ(names(page), QStringList({"home"}));
  db.database().exec("PRAGMA query_only = OFF");
}

TEST_F(TagPageTest, AFailingLoadSaysWhyInsteadOfSpinning) {
  DBHelper::instance().database().exec("INSERT INTO tags (id, name) VALUES ('bad', X'00')");
  TagManagementPage *page = startPage();
  EXPECT_EQ(page->view(), TagManagementPage::View::Failed);
  EXPECT_FALSE(page->failureLabel()->text().isEmpty());
  EXPECT_EQ(message(), page->failureLabel()->text());
}

} // namespace
