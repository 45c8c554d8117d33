#pragma once

#include <QString>

class QWidget;

// Qt frees a string's memory as it was: a page's texts that may hold a
// secret are overwritten where they lie before the page goes, so that
// neither the live page nor freed memory keeps them.
namespace SecretText {

// Overwrites the characters of `text` in place: every copy that shares them
// (a field's, a controller's) reads zeros from then on. Only for texts the
// caller owns with all their copies; literals and raw data are left alone.
void wipe(const QString &text);

// The same, but only when nothing beyond `holders` copies (the caller's
// `text` included) shares the characters: a text that lives on elsewhere
// (on the clipboard, in a list) is left as it is.
void wipeUnshared(const QString &text, int holders);

// Wipes the one-line fields and labels under `root` whose texts nothing
// else holds. A page calls it as it goes, after wiping what it keeps itself.
void wipeWidgets(QWidget *root);

} // namespace SecretText
