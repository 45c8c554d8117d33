#include "core/i18n/l10n.h"
#include "ui/qt_translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString labelText(const QFileDialog &dialog, const char *name) {
  const auto *label = dialog.findChild<QLabel *>(name);
  return label ? label->text() : QStringLiteral("(no label %1)").arg(name);
}

} // namespace

// Qt's own dialog, a standard button and a text field's menu speak the
// interface language, from the start and after each switch, also while open.
TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
  S::load(AppLocale{"es", {}, std::nullopt});
  QtTranslations::follow();
  QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Todos (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  QLineEdit edit;

  const struct {
    const char *language;
    const char *lookIn, *fileName, *fileType, *save, *cancel, *undo;
  } cases[] = {
      {"es", "Buscar en:", "Nombre de archivo:", "Archivos de tipo:", "&Guardar", "&Cancelar", "&Deshacer"},
      {"en", "Look in:", "File &name:", "Files of type:", "&Save", "&Cancel", "&Undo"},
      {"es", "Buscar en:", "Nombre de archivo:", "Archivos de tipo:", "&Guardar", "&Cancelar", "&Deshacer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    S::load(AppLocale{c.language, {}, std::nullopt});
    EXPECT_EQ(QtTranslations::installed().toStdString(), c.language);
    EXPECT_EQ(labelText(dialog, "lookInLabel").toStdString(), c.lookIn);
    EXPECT_EQ(labelText(dialog, "fileNameLabel").toStdString(), c.fileName);
    EXPECT_EQ(labelText(dialog, "fileTypeLabel").toStdString(), c.fileType);
    const auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->button(QDialogButtonBox::Save)->text().toStdString(), c.save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0).toStdString(), c.undo);
  }
}
