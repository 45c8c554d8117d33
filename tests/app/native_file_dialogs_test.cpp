// The save dialog proposes a dated name in the documents folder.
#include "platform/native_file_dialogs.h"

#include <QDate>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(NativeFileDialogs, ProposesTheDatedNameInTheDocumentsFolder) {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The expected folder is the documents location, or the home folder where none is reported.
  const QString base = docs.isEmpty() ? QDir::homePath() : docs;
  const QDate day(2026, 3, 7);
  EXPECT_EQ(proposedSavePath("exported_data.json", day),
            QDir(base).filePath("exported_data-2026-03-07.json"));
  // A name without an extension gets the date appended at its end.
  EXPECT_EQ(proposedSavePath("vault", day), QDir(base).filePath("vault-2026-03-07"));
}
