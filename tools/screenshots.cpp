// Renders the shell's pages offscreen, in both themes, to PNG files:
// quorv-screenshots [output folder]  (default: <build>/screenshots)
#include "components/animated_info_button.h"
#include "components/app_drawer.h"
#include "components/circle_icon_button.h"
#include "components/custom_button.h"
#include "components/custom_card.h"
#include "components/custom_form_field.h"
#include "components/delete_dialog_confirm.h"
#include "components/entity_card.h"
#include "components/logout_dialog.h"
#include "components/password_biometric_dialog.h"
#include "components/tag_group_grid.h"
#include "database/credentials_db_helper.h"
#include "generated/l10n.h"
#include "main_app.h"
#include "pages/conflict_resolution_page.h"
#include "pages/create_key_page.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/splash_screen.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "utils/encryption_helper.h"
#include "utils/navigator.h"
#include "utils/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// The conflict page over the sample vault: its first credential changed in
// the file, one entry of the file's own, the rest only local; the first tile
// of each section open, one decision made, one password shown.
void openConflictPage(QWidget *page) {
  static std::vector<Credential> credentials;
  static std::vector<Note> notes;
  static std::unique_ptr<ImportConflictResult> result;
  DBHelper &db = DBHelper::instance();
  credentials = db.getCredentials();
  if (!credentials.empty()) {
    credentials[0].password = "n3w-pa55word";
    credentials[0].modifiedAt = "2024-06-02T18:45:00.000";
    credentials[0].modificationCount = credentials[0].modificationCount.value_or(0) + 1;
    credentials.resize(1);
  }
  Note fresh;
  fresh.id = "01HNOTEFROMTHEFILE0000000";
  fresh.title = "Claves del router";
  fresh.content = "admin / cambiar al llegar";
  fresh.createdAt = "2024-05-20T09:30:00.000";
  fresh.modifiedAt = "2024-05-20T09:30:00.000";
  fresh.modificationCount = 0;
  notes = {fresh};
  result = std::make_unique<ImportConflictResult>(db.detectConflicts(credentials, {}, notes, {}, {}));
  auto *conflicts = new ConflictResolutionPage(*result);
  Navigator::of(page)->push(conflicts);
  conflicts->expandFirstOfEachSection();
  if (conflicts->model()->itemCount() > 0) {
    conflicts->model()->decide(0, int(ConflictResolutionAction::overwriteWithImported));
    conflicts->model()->toggleRevealed(0, 3);
  }
}

// Every shared form element in its states, for checking the look.
QWidget *componentsGallery() {
  auto *page = new QWidget;
  AppTheme::setSurface(page, "surface");
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(16, 20, 16, 16);
  column->setSpacing(8);

  auto *title = new QLabel("Elementos compartidos", page);
  AppTheme::setTextRole(title, TextRole::headlineLarge);
  column->addWidget(title);

  auto *form = new Form(page);
  auto *user = new TextController("ana@example.com", page);
  auto *password = new TextController("correct horse", page);
  auto *repeat = new TextController("correct", page);
  auto *empty = new TextController(page);
  auto *card = new CustomCard({}, page);
  auto *cardTitle = new QLabel("Cuenta", card);
  AppTheme::setTextRole(cardTitle, TextRole::headlineMedium);
  card->addWidget(cardTitle);
  card->addSpacing(10);
  card->addWidget(new CustomFormField({.label = "Correo electrónico",
                                       .controller = user,
                                       .keyboardType = KeyboardType::EmailAddress,
                                       .form = form},
                                      card));
  card->addSpacing(10);
  card->addWidget(new CustomFormField(
      {.label = "Contraseña", .isPassword = true, .controller = password, .isRequired = true, .form = form},
      card));
  card->addSpacing(10);
  card->addWidget(new CustomFormField({.label = "Repetir contraseña",
                                       .isPassword = true,
                                       .controller = repeat,
                                       .isRequired = true,
                                       .matchController = password,
                                       .form = form},
                                      card));
  card->addSpacing(10);
  card->addWidget(new CustomFormField(
      {.label = "Servicio", .controller = empty, .isRequired = true, .form = form}, card));
  card->addSpacing(10);
  card->addWidget(new CustomFormField({.label = "Notas", .controller = new TextController(page)}, card));
  card->addSpacing(16);
  auto *row = new QHBoxLayout;
  row->addWidget(new CustomButton(
      "Guardar", [] {}, card));
  row->addWidget(new CustomButton("Desactivado", {}, card));
  row->addStretch(1);
  row->addWidget(new AnimatedInfoButton([] {}, "Información", false, AppTheme::current().primary, card));
  card->column()->addLayout(row);
  column->addWidget(card);
  form->validate();

  auto *card2 = new CustomCard({}, page);
  auto *check = new QCheckBox("No pedir la contraseña al iniciar", card2);
  check->setChecked(true);
  card2->addWidget(check);
  card2->addSpacing(8);
  auto *buttons = new QHBoxLayout;
  auto *text = new QPushButton("Cancelar", card2);
  text->setProperty("variant", "text");
  auto *outlined = new QPushButton("Importar", card2);
  outlined->setProperty("variant", "outlined");
  buttons->addWidget(text);
  buttons->addWidget(outlined);
  buttons->addStretch(1);
  card2->column()->addLayout(buttons);
  column->addWidget(card2);
  column->addStretch(1);
  return page;
}

// A small vault that shows every kind, favourites and tags.
void seedVault() {
  DBHelper &db = DBHelper::instance();
  db.encryptionHelper.storeMasterPassword("screenshots");
  for (const char *tag : {"trabajo", "personal", "infra", "clientes"})
    db.insertTag(tag);
  std::map<std::string, std::string> tagId;
  for (const ColumnMap &t : db.getAllTags())
    tagId[t["name"]] = t["id"];
  auto link = [&](const ColumnMap &row, const char *type, std::initializer_list<const char *> tags) {
    for (const char *t : tags)
      db.addTagToEntity(row["id"], tagId[t], type);
  };
  const std::string d = "2024-03-01T10:15:30.123";
  struct C {
    const char *service, *user, *mail;
    bool fav;
    std::initializer_list<const char *> tags;
  };
  for (const C &c : {C{"GitHub", "ana-dev", "ana@example.com", true, {"trabajo"}},
                     C{"Gmail", "ana.garcia", "ana.garcia@gmail.com", true, {"personal"}},
                     C{"AWS Console", "root-admin", "ops@example.com", false, {"trabajo", "infra"}},
                     C{"Netflix", "ana", "ana@example.com", false, {"personal"}},
                     C{"Jira", "agarcia", "ana@example.com", false, {"trabajo", "clientes"}},
                     C{"Figma", "ana.design", "ana@example.com", false, {}}}) {
    ColumnMap row =
        Credential(std::nullopt, c.service, c.user, c.mail, "s3cret!", "", c.fav, d, d, 0).toMap();
    db.insertCredential(row);
    link(row, "credential", c.tags);
  }
  ColumnMap note =
      Note(std::nullopt, "Wifi casa", "SSID: casa-5G\nClave en el router", "", true, d, d, 0).toMap();
  db.insertNote(note);
  link(note, "note", {"personal"});
  ColumnMap note2 =
      Note(std::nullopt, "Recovery codes", "8F2K-19QX-77AB-0PLM\nguardar offline", "", false, d, d, 0)
          .toMap();
  db.insertNote(note2);
  ColumnMap server = ServerAccess(std::nullopt, "bastion.example.com", "deploy", "ssh-ed25519 AAAA", "22",
                                  "Hetzner", "", "", true, d, d, 0)
                         .toMap();
  db.insertServer(server);
  link(server, "server", {"infra"});
  ColumnMap server2 =
      ServerAccess(std::nullopt, "10.0.0.12", "root", "hunter2", "2222", "OVH", "", "", false, d, d, 0)
          .toMap();
  db.insertServer(server2);
  link(server2, "server", {"infra", "clientes"});
  ColumnMap dbRow = DatabaseAccess(std::nullopt, "db.internal", "5432", "postgres", "pg", "orders",
                                   "PostgreSQL", "", "", false, d, d, 0)
                        .toMap();
  db.insertDatabase(dbRow);
  link(dbRow, "database", {"infra"});
  ColumnMap token =
      Token(std::nullopt, "OpenAI", "API key", "sk-test", std::nullopt, "", "", true, d, d, 0).toMap();
  db.insertToken(token);
  link(token, "token", {"trabajo"});
}

HomeViewPage *homeOf(QWidget *page) {
  return static_cast<HomeViewPage *>(page);
}

// The window with the open popup menu painted where it stands.
QPixmap withPopup(QWidget &window) {
  QPixmap shot = window.grab();
  if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
    QPainter p(&shot);
    p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
  }
  return shot;
}

struct Shot {
  const char *name;
  std::function<QWidget *()> page;
  QString message;
  // Run on the first page once it is shown: opens a dialog, fills a field.
  std::function<void(QWidget *page)> then{};
  int settleMs = 400;
};

MemorySecureStore *gKeys = nullptr;
std::map<std::string, std::string> gSeededKeys; // the keys the seeded vault is encrypted under

// The key store as a start after creation leaves it, or failing.
void useKeys(bool stored, bool failing) {
  auto keys = std::make_unique<MemorySecureStore>();
  gKeys = keys.get();
  setDefaultSecureStoreBackend(std::move(keys));
  if (failing)
    gKeys->failing = true;
  else if (stored)
    gKeys->entries = gSeededKeys;
}

// Lets layouts, polish and short animations (the message's fade) finish.
void settle(int ms = 0) {
  QElapsedTimer clock;
  clock.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (clock.elapsed() < ms);
}

} // namespace

int main(int argc, char **argv) {
  // Keep the user's own preferences out of it.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setOrganizationName("quorv");
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUORV_SCREENSHOT_DIR);
  QDir().mkpath(out);
  Navigator::setAnimationsEnabled(false);
  auto seedKeys = std::make_unique<MemorySecureStore>();
  MemorySecureStore *seeded = seedKeys.get();
  setDefaultSecureStoreBackend(std::move(seedKeys));
  DBHelper::instance().setDirectory(home.path());
  seedVault();
  gSeededKeys = seeded->entries;

  const std::vector<Shot> shots = {
      {"splash", [] { return new SplashScreen; }, {}},
      {"login", [] { return new LoginPage; }, {}},
      {"components", componentsGallery, {}},
      {"message", [] { return new LoginPage; }, MainAppState::kTrayNotice},
      {"create", [] { return new CreatePasswordScreen; }, {}},
      {"create_errors",
       [] { return new CreatePasswordScreen; },
       {},
       [](QWidget *page) {
         auto *create = static_cast<CreatePasswordScreen *>(page);
         create->passwordController()->setText("correct horse");
         create->repeatPasswordController()->setText("correct");
         create->noAskPasswordBox()->setChecked(true);
         create->saveButton()->click();
       }},
      {"login_lockout",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) {
         auto *login = static_cast<LoginPage *>(page);
         login->passwordController()->setText("wrong");
         for (int i = 0; i < 3; ++i)
           login->loginButton()->click();
       }},
      {"login_reset",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) { static_cast<LoginPage *>(page)->resetButton()->click(); }},
      {"splash_failure", [] { return new SplashScreen; }, {}, {}, 900},
      {"password_prompt",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) {
         PasswordBiometricDialog::show(
             page, true, "Autentícate para exportar tu base de datos.", [](const QString &) {},
             "Exportar base de datos");
       }},
      {"password_prompt_empty",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) {
         auto *d = PasswordBiometricDialog::show(
             page, true, "Autentícate para importar tu base de datos.", [](const QString &) {},
             "Importar base de datos");
         d->acceptButton()->click();
       }},
      {"logout_dialog",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) { LogoutDialog::show(page, [] {}); }},
      {"confirm_dialog",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) {
         auto *d =
             showConfirmDialog(page, S::of().eliminarCuenta(),
                               {.mainAction = [](const QString &) { return true; }, .needTextField = true});
         d->confirmButton()->click();
       }},
      {"confirm_plain",
       [] { return new LoginPage; },
       {},
       [](QWidget *page) { showConfirmDialog(page, "¿Eliminar esta credencial?", {.lastFunc = [] {}}); }},
      {"home", [] { return new HomeViewPage; }, {}},
      {"home_all", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->onNavBarTap(kTodos); }},
      {"home_dev", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->onNavBarTap(kDev); }},
      {"home_search",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         HomeViewPage *home = homeOf(w);
         home->onNavBarTap(kTodos);
         home->onSearchIconPressed();
         home->searchField()->setText("ana");
       }},
      {"home_grouped",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         homeOf(w)->onNavBarTap(kTodos);
         homeOf(w)->toggleGrouping();
       }},
      {"home_sheet",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         HomeViewPage *home = homeOf(w);
         home->onNavBarTap(kTodos);
         home->toggleGrouping();
         settle(50);
         home->tab(kTodos)->grid()->openGroup(0);
       }},
      {"home_menu",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         HomeViewPage *home = homeOf(w);
         home->onNavBarTap(kTodos);
         settle(50);
         EntityCardList *list = home->tab(kTodos)->list();
         const QRect r = list->partRect(1, EntityCardDelegate::Part::Menu);
         showEntityMenu(list, entryCard(list, list->entityModel()->rows()[1].key()),
                        list->viewport()->mapToGlobal(r.bottomRight()));
       }},
      {"home_sort", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->openSortMenu(); }},
      {"home_drawer", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->openDrawer(); }},
      {"conflicts", [] { return new HomeViewPage; }, {}, [](QWidget *w) { openConflictPage(w); }},
  };
  int written = 0;
  for (const char *mode : {"claro", "oscuro"}) {
    Preferences::setString("theme_mode", mode);
    for (const Shot &shot : shots) {
      QWidget window;
      prepareMainWindow(window);
      MainApp root(window,
                   {.trayAvailable = false, .exitProcess = [](int) {}, .clock = {}, .firstPage = shot.page});
      useKeys(true, std::string(shot.name) == "splash_failure");
      root.start();
      settle();
      if (shot.then)
        shot.then(root.state()->navigator()->top());
      if (!shot.message.isEmpty())
        SnackBar::show(shot.message, 60000);
      settle(shot.settleMs);
      if (qEnvironmentVariableIsSet("QUORV_SHOT_DEBUG"))
        for (auto *l : window.findChildren<QLabel *>())
          std::printf("%s %s %s vis=%d geo=%d,%d %dx%d\n", qPrintable(l->objectName()),
                      qPrintable(l->palette().color(QPalette::WindowText).name(QColor::HexArgb)),
                      qPrintable(l->text()), l->isVisible(), l->x(), l->y(), l->width(), l->height());
      const QString file = QDir(out).filePath(QStringLiteral("%1_%2.png").arg(shot.name, mode));
      if (!withPopup(window).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d screenshots in %s\n", written, qPrintable(out));
  return 0;
}
