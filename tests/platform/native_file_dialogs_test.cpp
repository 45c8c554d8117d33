// The file dialogs start in the documents folder, or in the home folder when
// there is none, never in the process's working folder; the save dialog
// proposes the name it is given.
#include "platform/native_file_dialogs.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(NativeFileDialogs, StartInTheDocumentsFolderOrHome) {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_FALSE(docs.isEmpty());
  // Elsewhere than either folder, so a fall-back to it would show.
  QTemporaryDir elsewhere;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "documents folder present" : "no documents folder");
    if (present)
      ASSERT_TRUE(QDir().mkpath(docs));
    else
      QDir().rmdir(docs); // only an empty one: the test's home is a fresh folder
    ASSERT_EQ(QDir(docs).exists(), present);
    const QString folder = present ? docs : QDir::homePath();
    EXPECT_EQ(dialogFolder(), folder);
    EXPECT_EQ(proposedSavePath("exported_data.json"), QDir(folder).filePath("exported_data.json"));
  }
  QDir::setCurrent(before);
}
