#include "core/i18n/l10n.h"
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown text without its mnemonic marker or shortcut, which Qt's own
// texts carry in some places and not in others.
std::string plain(QString text) {
  return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0).toStdString();
}

std::string labelText(const QFileDialog &dialog, const char *name) {
  const auto *label = dialog.findChild<QLabel *>(name);
  return label ? plain(label->text()) : std::string("(no label ") + name + ")";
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
      {"es", "Ver en:", "Nombre de fichero:", "Ficheros de tipo:", "Guardar", "Cancelar", "Deshacer"},
      {"en", "Look in:", "File name:", "Files of type:", "Save", "Cancel", "Undo"},
      {"es", "Ver en:", "Nombre de fichero:", "Ficheros de tipo:", "Guardar", "Cancelar", "Deshacer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    S::load(AppLocale{c.language, {}, std::nullopt});
    // Qt posts the change to every window: delivered here, as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(QtTranslations::installed().toStdString(), c.language);
    EXPECT_EQ(labelText(dialog, "lookInLabel"), c.lookIn);
    EXPECT_EQ(labelText(dialog, "fileNameLabel"), c.fileName);
    EXPECT_EQ(labelText(dialog, "fileTypeLabel"), c.fileType);
    const auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(plain(box->button(QDialogButtonBox::Save)->text()), c.save);
    EXPECT_EQ(plain(buttons.button(QDialogButtonBox::Cancel)->text()), c.cancel);
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(plain(menu->actions().first()->text()), c.undo);
  }
}
