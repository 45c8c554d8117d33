// The places that showed fixed Spanish texts whatever the language: in
// Spanish they keep those texts, in English none of them is left.
#include "core/i18n/l10n.h"
#include "core/model/entry_kinds.h"
#include "core/session/app_settings.h"
#include "core/session/preferences.h"
#include "entry_views/entity_menu_helpers.h"
#include "entry_views/entry_kind_view.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/password_biometric_dialog.h"
#include "pages/settings_page.h"
#include "platform/autostart.h"
#include "support/app_fixture.h"
#include "support/fake_file_dialogs.h"
#include "support/wait_until.h"
#include "widgets/app_dialog.h"
#include "widgets/list_tile.h"
#include "widgets/switch_button.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A record of the kind with every text field filled. Shared, so that it is
// destroyed as its own kind (records wipe their texts; the base does not).
std::shared_ptr<EntryCommon> filled(EntryKind kind) {
  // Stays null if no kind matches; the lambda returns early for every R whose trait kind differs
  // from `kind`.
  std::shared_ptr<EntryCommon> out;
  forEachEntryKind([&]<class R>() {
    if (EntryTraits<R>::kind != kind)
      return;
    auto r = std::make_shared<R>();
    // Each field descriptor holds a member pointer inside a variant, and visiting it gives that
    // pointer, whose pointee type decides whether the field is filled.
    for (const auto &f : EntryTraits<R>::fields())
      std::visit(
          [&](auto member) {
            using T = std::remove_cvref_t<decltype((*r).*member)>;
            // Only plain and optional strings get "value"; members of any other type are left as
            // constructed.
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>)
              (*r).*member = std::string("value");
          },
          f.member);
    out = std::move(r);
  });
  return out;
}

// The base members are made public here because each Place gets only a plain OneLanguageTest
// reference, and through it the derived test body could not reach protected members.
class OneLanguageTest : public AppFixture {
public:
  using AppFixture::message;
  using AppFixture::nav;
  using AppFixture::root;
  using AppFixture::top;
  using AppFixture::window;
  using VaultFixture::dir_;

protected:
  // The master key "master" is what the export and import places type into their prompts. The fake
  // dialogs answer save and open requests from saveAnswer and openAnswer.
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey("master");
    dialogs = &installFakeFileDialogs();
  }
  void TearDown() override {
    AppFixture::TearDown();
    // Runs after the base tear-down, so the last language used ("en" in the loop) does not carry
    // over into later tests in the process.
    S::load(AppLocale{"es", {}, std::nullopt});
  }
  void startIn(const char *language) {
    trayMessages.clear();
    // Sets both the loaded strings and the stored locale preference to the same language before
    // the app starts.
    S::load(AppLocale{language, {}, std::nullopt});
    Preferences::setString(AppSettings::kLocale, language);
    // exitProcess ignores its code, so closing the window in the tray place cannot end the test
    // process. Tray notices are collected in trayMessages for that place to read.
    startWith({.trayAvailable = true,
               .exitProcess = [](int) {},
               .firstPage = [] { return new HomeViewPage; },
               .trayMessage = [this](const QString &text, int) { trayMessages << text; }});
    // Lets queued start-up events run before a place inspects the window.
    QTest::qWait(1);
  }

public:
  // Null both when no dialog is open and when the topmost one is some other dialog type.
  PasswordBiometricDialog *prompt() {
    const auto open = AppDialog::openDialogs();
    return open.isEmpty() ? nullptr : qobject_cast<PasswordBiometricDialog *>(open.last());
  }
  // What a prompt shows, then an empty confirm's message; typed with
  // `password` it is confirmed, without it left.
  QStringList throughPrompt(const std::optional<QString> &password) {
    // Returns a single "<no prompt>", which cannot match a longer Spanish list, so the place fails
    // its size check.
    PasswordBiometricDialog *p = prompt();
    if (!p)
      return {"<no prompt>"};
    QStringList shown = {p->titleLabel()->text(), p->textLabel()->text(),
                         p->passwordField()->placeholderText(), p->cancelButton()->text(),
                         p->acceptButton()->text()};
    // An empty confirm comes first, so the sixth entry is the missing-password message, e.g.
    // "Ingrese la contraseña maestra." in Spanish.
    p->acceptButton()->click();
    shown << p->errorText().value_or("<no message>");
    if (!password) {
      p->cancelButton()->click();
      return shown;
    }
    p->passwordField()->setText(*password);
    p->acceptButton()->click();
    return shown;
  }
  // Each item adds its message, and also its label first when withLabels is set. For example, the
  // database menu's five items give ten entries that alternate "Copiar Nombre", "Nombre copiado",
  // and so on.
  QStringList menuOf(EntryKind kind, bool withLabels) {
    QStringList shown;
    std::shared_ptr<EntryCommon> entry = filled(kind);
    for (const EntityMenuItem &item : menuItemsFor(entryKindView(kind), *entry)) {
      if (withLabels)
        shown << item.label;
      // The record from filled() gives every text field a value, so each copy action has something
      // to copy and shows its message.
      item.onTap(window.get());
      shown << message();
    }
    return shown;
  }

  // Set in SetUp and not owned by the fixture.
  FakeFileDialogs *dialogs = nullptr;
  QStringList trayMessages;
};

// The strings returned by `shown` must line up with `spanish` one to one, since the loop compares
// them entry by entry.
struct Place {
  const char *name;
  QStringList spanish; // exactly as shown in Spanish
  QStringList (*shown)(OneLanguageTest &);
};

// Words spelled alike in both languages.
const QStringList kSameInBoth = {"Error", "Email"};

} // namespace

TEST_F(OneLanguageTest, FixedTextsFollowTheChosenLanguage) {
  const Place places[] = {
      {"export: prompt, save dialog, result",
       {"Exportar base de datos", "Autentícate para exportar tu base de datos.", "Contraseña maestra",
        "Cancelar", "Aceptar", "Ingrese la contraseña maestra.", "Guardar base de datos exportada",
        "Base de datos exportada"},
       [](OneLanguageTest &t) {
         // Gives the save dialog a path inside the test folder, and keeps the current message so
         // the wait below can notice when it changes.
         t.dialogs->saveAnswer = QDir(t.dir_->path()).filePath("exported.json");
         const QString before = t.message();
         t.top<HomeViewPage>()->exportDatabase();
         QStringList shown = t.throughPrompt("master");
         (void)QTest::qWaitFor([&] { return t.message() != before; }, kEventBoundMs);
         // Adds the save dialog's title and the final result message, for eight entries in all.
         return shown << t.dialogs->lastTitle << t.message();
       }},
      {"import: prompt and failure",
       {"Importar base de datos", "Autentícate para importar tu base de datos.", "Contraseña maestra",
        "Cancelar", "Aceptar", "Ingrese la contraseña maestra.", "Error al importar la base de datos."},
       [](OneLanguageTest &t) {
         // A file that is no vault file fails at once (a cancelled dialog says nothing).
         const QString notAVault = QDir(t.dir_->path()).filePath("not_a_vault.json");
         QFile file(notAVault);
         if (file.open(QIODevice::WriteOnly))
           file.write("{}");
         file.close();
         // The open dialog returns the "{}" file, so the import fails after the prompt instead of
         // being cancelled.
         t.dialogs->openAnswer = notAVault;
         const QString before = t.message();
         t.top<HomeViewPage>()->importDatabase();
         QStringList shown = t.throughPrompt("master");
         (void)QTest::qWaitFor([&] { return t.message() != before; }, kEventBoundMs);
         return shown << t.message();
       }},
      {"credential card copies",
       {"Contraseña copiada al portapapeles", "Usuario copiado al portapapeles",
        "Email copiado al portapapeles"},
       [](OneLanguageTest &t) { return t.menuOf(EntryKind::Credential, false); }},
      {"note card copies",
       {"Título copiado al portapapeles", "Contenido copiado al portapapeles"},
       [](OneLanguageTest &t) { return t.menuOf(EntryKind::Note, false); }},
      {"database card menu",
       {"Copiar Nombre", "Nombre copiado", "Copiar Host", "Host copiado", "Copiar Usuario", "Usuario copiado",
        "Copiar Contraseña", "Contraseña copiada", "Copiar Puerto", "Puerto copiado"},
       [](OneLanguageTest &t) { return t.menuOf(EntryKind::Database, true); }},
      {"server card menu",
       {"Copiar Host", "Host copiado", "Copiar Usuario", "Usuario copiado", "Copiar Contraseña/Llave",
        "Contraseña/llave copiada", "Copiar Puerto", "Puerto copiado"},
       [](OneLanguageTest &t) { return t.menuOf(EntryKind::Server, true); }},
      {"token card menu",
       {"Copiar Servicio", "Servicio copiado", "Copiar Valor del Token", "Token copiado"},
       [](OneLanguageTest &t) { return t.menuOf(EntryKind::Token, true); }},
      {"start-with-system row",
       {"Iniciar con el sistema", "Abrir quorv automáticamente al iniciar", "Iniciar con el sistema",
        "Inicio automático activado", "Inicio automático desactivado"},
       [](OneLanguageTest &t) {
         // Removing the autostart folder makes the switch start off, so the first click gives the
         // "activado" message and the second gives "desactivado".
         AutoStart::setup("quorv", "/usr/bin/quorv");
         QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart")
             .removeRecursively();
         auto *page = new SettingsPage(false, [](bool) {});
         t.nav().push(page);
         ListTile *tile = nullptr;
         // Walks up from the switch through its parents until it reaches the ListTile that holds
         // it.
         for (QWidget *w = page->autoStartSwitch(); w && !tile; w = w->parentWidget())
           tile = qobject_cast<ListTile *>(w);
         if (!tile)
           return QStringList{"<no row>"};
         // In Spanish the switch's accessible name matches the row title, which is why the title
         // appears twice in the expected list.
         QStringList shown = {tile->titleLabel()->text(), tile->subtitleLabel()->text(),
                              page->autoStartSwitch()->accessibleName()};
         QTest::mouseClick(page->autoStartSwitch(), Qt::LeftButton);
         shown << t.message();
         QTest::mouseClick(page->autoStartSwitch(), Qt::LeftButton);
         return shown << t.message();
       }},
      {"tray menu and notice",
       {"Mostrar ventana", "Salir", "La aplicación sigue ejecutándose en la bandeja del sistema."},
       [](OneLanguageTest &t) {
         QStringList shown;
         for (QAction *a : t.root->state()->trayMenu()->actions())
           if (!a->isSeparator())
             shown << a->text();
         // With a tray available, closing the window raises the notice captured by trayMessage.
         t.window->close();
         return shown << t.trayMessages.value(0, "<no notice>");
       }},
      {"sign-in page reset",
       {"¿Restablecer aplicación?", "¿Restablecer aplicación?",
        "Esto eliminará todos sus datos guardados y le permitirá crear una nueva contraseña maestra. No "
        "podrá "
        "recuperar sus datos antiguos."},
       [](OneLanguageTest &t) {
         // The reset button is found by its object name. Its tooltip is recorded first, then the
         // confirm dialog it opens.
         auto *login = new LoginPage;
         t.nav().push(login);
         auto *reset = login->findChild<QAbstractButton *>("loginResetButton");
         if (!reset)
           return QStringList{"<no reset button>"};
         QStringList shown = {reset->toolTip()};
         reset->click();
         const auto open = AppDialog::openDialogs();
         if (open.isEmpty())
           return shown << "<no dialog>";
         shown << open.last()->titleLabel()->text() << open.last()->textLabel()->text();
         // Closed with kNoAnswer, so the reset never goes ahead.
         open.last()->done(AppDialog::kNoAnswer);
         return shown;
       }},
  };
  // Each place is run twice: first in Spanish, where it must match exactly, then in English from a
  // fresh start.
  for (const Place &place : places) {
    SCOPED_TRACE(place.name);
    startIn("es");
    EXPECT_EQ(place.shown(*this), place.spanish);
    startIn("en");
    const QStringList english = place.shown(*this);
    // An ASSERT inside the loop ends the whole test, so a size mismatch stops the remaining places
    // too.
    ASSERT_EQ(english.size(), place.spanish.size()) << english.join(" | ").toStdString();
    for (qsizetype i = 0; i < english.size(); ++i) {
      // Words in kSameInBoth are exempt from both the position-by-position difference check and
      // the substring check.
      if (!kSameInBoth.contains(english[i])) {
        EXPECT_NE(english[i], place.spanish[i]) << i;
      }
      for (const QString &spanish : place.spanish) {
        if (!kSameInBoth.contains(spanish)) {
          EXPECT_FALSE(english[i].contains(spanish)) << english[i].toStdString();
        }
      }
      // Even a fully rewritten English text fails if it contains a Spanish accented letter or an
      // inverted question or exclamation mark.
      EXPECT_FALSE(english[i].contains(QRegularExpression(QString::fromUtf8("[áéíóúñÁÉÍÓÚÑ¿¡]"))))
          << english[i].toStdString();
    }
    // Both are reset so the next startIn builds a new window and root.
    root.reset();
    window.reset();
    trayMessages.clear();
  }
}
