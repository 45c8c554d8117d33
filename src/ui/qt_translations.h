#pragma once

#include <QString>

// Qt's own texts (the file dialog, standard buttons, a text field's context
// menu) in the interface language: Qt's translations for it installed beside
// quorv's catalogue, and switched whenever the language changes.
class QtTranslations {
public:
  // Installs Qt's translations for the current language and follows every
  // later change. Needs the application; calling it again does nothing more.
  static void follow();
  // The language whose Qt translations are installed ("es", "en"), empty
  // when none could be loaded for it.
  static QString installed();
};
