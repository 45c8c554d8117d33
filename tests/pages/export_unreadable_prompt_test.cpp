/*
 * Checks that the prompt about entries with unreadable fields words its question to match the
 * entry count, in Spanish and in English. Each case loads its language and opens the prompt under
 * the fixture's host. It then finds the dialog by object name, compares the label text and answers
 * no. It settles so the callback runs and the dialog is destroyed before the next case opens
 * another.
 */
#include "core/i18n/l10n.h"
#include "pages/export_unreadable_prompt.h"
#include "support/dialog_host_fixture.h"
#include "widgets/app_dialog.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using ExportUnreadablePromptTest = DialogHostFixture;

// The question agrees with its count in both languages.
TEST_F(ExportUnreadablePromptTest, TheTextAgreesWithTheCount) {
  const struct {
    const char *language;
    size_t entries;
    const char *text;
  } cases[] = {
      {"es", 1,
       "1 entrada tiene campos que no se pueden leer; el archivo no los contendrá. ¿Exportar de todos "
       "modos?"},
      {"es", 3,
       "3 entradas tienen campos que no se pueden leer; el archivo no los contendrá. ¿Exportar de todos "
       "modos?"},
      {"en", 1, "1 entry holds fields that cannot be read; the file will not hold them. Export anyway?"},
      {"en", 2, "2 entries hold fields that cannot be read; the file will not hold them. Export anyway?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.entries));
    S::load(AppLocale{c.language, {}, std::nullopt});
    std::optional<bool> answer;
    askExportUnreadable(&host, c.entries, [&](bool goOn) { answer = goOn; });
    QPointer<AppDialog> dialog = host.findChild<AppDialog *>("exportUnreadableDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textLabel()->text(), QString::fromUtf8(c.text));
    // Answering kNo must reach the callback as false; settle() lets the close and deletion run, so
    // the QPointer should be null afterwards.
    dialog->done(AppDialog::kNo);
    settle();
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(dialog) << "the dialog is gone before the next one opens";
  }
  // The loop ends on an English case, so Spanish is loaded again before the test finishes.
  S::load(AppLocale{"es", {}, std::nullopt});
}
