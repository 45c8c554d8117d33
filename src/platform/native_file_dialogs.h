#pragma once

#include <QString>

class QDate;

// Installs the desktop's own save and open dialogs (QFileDialog) behind
// fileDialogs(). Both start in the user's documents folder.
void installNativeFileDialogs();

// Where the save dialog starts: `proposedName` with `today` before its
// extension, in the documents folder.
QString proposedSavePath(const QString &proposedName, const QDate &today);
