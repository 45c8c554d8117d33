#pragma once

// Installs the desktop's own save and open dialogs (QFileDialog) behind
// fileDialogs().
void installNativeFileDialogs();
