#pragma once

#include <QString>

// Installs the real save and open dialogs (QFileDialog, drawn by Qt) behind
// fileDialogs(). Both start in dialogFolder().
void installNativeFileDialogs();

// The user's documents folder, or the home folder where there is none.
QString dialogFolder();
// Where the save dialog starts: `proposedName` in dialogFolder().
QString proposedSavePath(const QString &proposedName);
