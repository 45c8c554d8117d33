// Renders the shell's pages offscreen, in both themes, to PNG files:
// quorv-screenshots [output folder]  (default: <build>/screenshots)
#include "app/main_app.h"
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entity_card.h"
#include "entry_views/tag_group_grid.h"
#include "pages/add_edit_page.h"
#include "pages/app_drawer.h"
#include "pages/conflict_resolution_page.h"
#include "pages/create_password_screen.h"
#include "pages/entry_detail_page.h"
#include "pages/home_tabs.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "pages/password_biometric_dialog.h"
#include "pages/settings_page.h"
#include "pages/splash_screen.h"
#include "pages/sync_options_page.h"
#include "pages/sync_receive_modal.h"
#include "pages/tag_management_page.h"
#include "support/test_relay.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/animated_info_button.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_card.h"
#include "widgets/custom_form_field.h"
#include "widgets/logout_dialog.h"
#include "widgets/sync_status_message.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>

namespace {

// The conflict page over the sample vault: its first credential changed in
// the file, one entry of the file's own, the rest only local; the first tile
// of each section open, one decision made, one password shown.
void openConflictPage(QWidget *page) {
  // Every kind's list, the others empty: the result views them.
  static EntryLists imported;
  // Static so that the conflict result stays alive after this function returns, for the page built
  // from it. The shot runs once per theme, and each run replaces the previous result.
  static std::unique_ptr<ImportConflictResult> result;
  // Cleared first so that the second run does not keep lists from the first.
  imported = {};
  auto &credentials = std::get<EntryList<Credential>>(imported);
  auto &notes = std::get<EntryList<Note>>(imported);
  VaultDatabase &db = VaultDatabase::instance();
  // All stored credentials are taken; the first gets a new password and a higher modification
  // count, and the list is cut to that one. The imported list therefore holds one changed
  // credential.
  credentials = db.entries<Credential>().getAll();
  if (!credentials.empty()) {
    credentials[0].password = "n3w-pa55word";
    credentials[0].modifiedAt = "2024-06-02T18:45:00.000";
    credentials[0].modificationCount = credentials[0].modificationCount.value_or(0) + 1;
    credentials.resize(1);
  }
  Note fresh;
  // No seeded entry has this id, so this note exists only in the imported lists.
  fresh.id = "01HNOTEFROMTHEFILE0000000";
  fresh.title = "Claves del router";
  fresh.content = "admin / cambiar al llegar";
  fresh.createdAt = "2024-05-20T09:30:00.000";
  fresh.modifiedAt = "2024-05-20T09:30:00.000";
  fresh.modificationCount = 0;
  notes = {fresh};
  result = std::make_unique<ImportConflictResult>(db.merge().detectConflicts(imported));
  auto *conflicts = new ConflictResolutionPage(*result);
  Navigator::of(page)->push(conflicts);
  // The decision and the reveal are made only when the page has items; index 0 is the first item.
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

  // Four fields are created with this Form: email, password, repeat and service. The validate call
  // at the end therefore shows their messages; the notes field has no form and shows none.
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
  // Given an empty callback instead of a function.
  row->addWidget(new CustomButton("Desactivado", {}, card));
  row->addStretch(1);
  // The trigger starts false, so the button rests without playing.
  row->addWidget(new AnimatedInfoButton([] {}, "Información", false, AppTheme::current().primary, card));
  card->column()->addLayout(row);
  column->addWidget(card);
  // Runs after the fields are built. The empty required field shows its required message, and the
  // repeat field, whose text differs from the password's, shows its mismatch message.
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

// The first seeded entry of each kind, for the detail pages.
std::map<EntryKind, std::string> gFirstId;

// A small vault that shows every kind, favourites and tags.
void seedVault() {
  VaultDatabase &db = VaultDatabase::instance();
  // The master password is stored before any insert, so the store holds its keys when entries are
  // written; main copies those keys once seeding ends.
  EncryptionHelper(defaultSecureStore()).storeMasterPassword("screenshots");
  for (const char *tag : {"trabajo", "personal", "infra", "clientes"})
    db.tags().insertTag(tag);
  // Tags are inserted by name and their ids read back, since link needs the ids.
  std::map<std::string, std::string> tagId;
  for (const ColumnMap &t : db.tags().getAllTags())
    tagId[t["name"]] = t["id"];
  // Adds each named tag to the row's entity id, under the given type string.
  auto link = [&](const ColumnMap &row, const char *type, std::initializer_list<const char *> tags) {
    for (const char *t : tags)
      db.tags().addTagToEntity(row["id"], tagId[t], type);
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
    // The row is built with no id; its id is read from the row after the insert.
    ColumnMap row =
        Credential(std::nullopt, c.service, c.user, c.mail, "s3cret!", "", c.fav, d, d, 0).toMap();
    db.entries<Credential>().insert(row);
    // emplace never overwrites, so gFirstId keeps the first credential of the loop, not the last.
    gFirstId.emplace(EntryKind::Credential, row["id"]);
    link(row, "credential", c.tags);
  }
  ColumnMap note =
      Note(std::nullopt, "Wifi casa",
           "SSID: casa-5G\nClave en el router, pegatina de abajo.\nInvitados: casa-guest\n"
           "Router: 192.168.1.1 (admin)\nCanal 36, 80 MHz\nReiniciar los domingos\n"
           "Repetidor en el pasillo\nContrato: fibra 600 Mb\nSoporte: 1004\nÚltimo cambio: marzo",
           "", true, d, d, 0)
          .toMap();
  db.entries<Note>().insert(note);
  gFirstId.emplace(EntryKind::Note, note["id"]);
  link(note, "note", {"personal"});
  // Second entries of a kind are not recorded in gFirstId, so the detail pages open the first
  // entry.
  ColumnMap note2 =
      Note(std::nullopt, "Recovery codes", "8F2K-19QX-77AB-0PLM\nguardar offline", "", false, d, d, 0)
          .toMap();
  db.entries<Note>().insert(note2);
  ColumnMap server = ServerAccess(std::nullopt, "bastion.example.com", "deploy", "ssh-ed25519 AAAA", "22",
                                  "Hetzner", "Salto a la red interna", "", true, d, d, 0)
                         .toMap();
  db.entries<ServerAccess>().insert(server);
  gFirstId.emplace(EntryKind::Server, server["id"]);
  link(server, "server", {"infra"});
  ColumnMap server2 =
      ServerAccess(std::nullopt, "10.0.0.12", "root", "hunter2", "2222", "OVH", "", "", false, d, d, 0)
          .toMap();
  db.entries<ServerAccess>().insert(server2);
  link(server2, "server", {"infra", "clientes"});
  ColumnMap dbRow = DatabaseAccess(std::nullopt, "db.internal", "5432", "postgres", "pg", "orders",
                                   "PostgreSQL", "Réplica de lectura en db-ro.internal", "", false, d, d, 0)
                        .toMap();
  db.entries<DatabaseAccess>().insert(dbRow);
  gFirstId.emplace(EntryKind::Database, dbRow["id"]);
  link(dbRow, "database", {"infra"});
  ColumnMap token = Token(std::nullopt, "OpenAI", "API key", "sk-test-4f9a2c", "2025-12-31T00:00:00.000",
                          "Solo para CI", "", true, d, d, 0)
                        .toMap();
  db.entries<Token>().insert(token);
  gFirstId.emplace(EntryKind::Token, token["id"]);
  link(token, "token", {"trabajo"});
}

// Callers pass the first page of a shot whose factory returns a HomeViewPage; the cast does not
// check the type.
HomeViewPage *homeOf(QWidget *page) {
  return static_cast<HomeViewPage *>(page);
}

// The window with the open popup menu painted where it stands.
QPixmap withPopup(QWidget &window) {
  // The popup menu is its own top-level window, so window.grab() misses it. The menu's own grab is
  // painted at its position, mapped into window coordinates.
  QPixmap shot = window.grab();
  if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
    QPainter p(&shot);
    p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
  }
  return shot;
}

// The add/edit page of `kind` over the home screen; `check` presses confirm
// on the empty form so every field shows its message.
void openForm(QWidget *home, EntryKind kind, bool check) {
  PageRoutes::openFast(home, PageRoutes::addEditPage(kind));
  // The cast gives null when the route did not leave an AddEditPage on top, hence the check.
  auto *page = qobject_cast<AddEditPage *>(Navigator::of(home)->top());
  // Clicking confirm on the empty form runs validation, so the required fields show their
  // messages.
  if (page && check)
    page->confirmButton()->click();
}

// The home screen with the detail page of `kind` pushed on it: its first
// entry (or an id that names none), secrets revealed when asked.
std::function<void(QWidget *)> openDetail(EntryKind kind, bool revealed, bool missing = false) {
  // Captures kind and the flags by value, because the lambda runs later, when the shot is taken.
  return [=](QWidget *home) {
    // When missing is set, the id is the literal "missing", which names no seeded entry, so the
    // page shows its not-found view.
    PageRoutes::open(home,
                     PageRoutes::entryDetailPage(kind, missing ? QStringLiteral("missing")
                                                               : QString::fromStdString(gFirstId[kind])));
    if (!revealed)
      return;
    // Every field row of the detail page is set to revealed.
    if (auto *page = qobject_cast<EntryDetailPage *>(Navigator::of(home)->top()))
      for (DetailFieldRow *row : page->rows())
        row->setRevealed(true);
  };
}

struct Shot {
  // Also the first part of the output file name.
  const char *name;
  // Builds the first page MainApp shows.
  std::function<QWidget *()> page;
  // When not empty, this text is shown in a snack bar before the grab.
  QString message;
  // Run on the first page once it is shown: opens a dialog, fills a field.
  std::function<void(QWidget *page)> then{};
  // Milliseconds of event processing after the page, its action and the message, before the grab.
  int settleMs = 400;
};

// The current shot's store, replaced by useKeys for every shot.
MemorySecureStore *gKeys = nullptr;
TestRelay *gRelay = nullptr;                    // the sync dialogs' relay, on this machine
std::map<std::string, std::string> gSeededKeys; // the keys the seeded vault is encrypted under

// The key store as a start after creation leaves it, or failing.
void useKeys(bool stored, bool failing) {
  // Each shot gets a new in-memory store, installed as the default backend. failing makes that
  // store fail and wins over stored. stored copies the seeded keys, so the vault opens as it would
  // after account creation.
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
  // The do-while processes events at least once, even for ms = 0, then keeps going in 20 ms slices
  // until ms has passed.
  QElapsedTimer clock;
  clock.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (clock.elapsed() < ms);
}

} // namespace

int main(int argc, char **argv) {
  // Keep the user's own preferences out of it.
  QTemporaryDir homeDir;
  // Config and data go to a temporary folder, which is removed when homeDir goes out of scope at
  // the end of main.
  qputenv("XDG_CONFIG_HOME", homeDir.path().toUtf8());
  qputenv("XDG_DATA_HOME", homeDir.path().toUtf8());
  // Set before QApplication is built, since the platform plugin is chosen at that point.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quorv");
  QApplication::setOrganizationName("quorv");
  // The first argument, when given, is the output folder; otherwise the folder fixed at build time
  // is used.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUORV_SCREENSHOT_DIR);
  QDir().mkpath(out);
  // With animations off, pushed pages are in place at once.
  Navigator::setAnimationsEnabled(false);
  // Seeding uses its own store. Its entries are copied into gSeededKeys once seedVault has written
  // them, and each shot then gets its own copy.
  auto seedKeys = std::make_unique<MemorySecureStore>();
  MemorySecureStore *seeded = seedKeys.get();
  setDefaultSecureStoreBackend(std::move(seedKeys));
  VaultDatabase::instance().setDirectory(homeDir.path());
  seedVault();
  gSeededKeys = seeded->entries;
  // The relay lives until main returns, which covers every sync shot.
  TestRelay relay;
  gRelay = &relay;

  std::vector<Shot> shots = {
      {"splash", [] { return new SplashScreen; }, {}},
      {"login", [] { return new LoginPage; }, {}},
      {"components", componentsGallery, {}},
      {"message", [] { return new LoginPage; }, MainAppState::trayNotice()},
      {"create", [] { return new CreatePasswordScreen; }, {}},
      {"create_errors",
       [] { return new CreatePasswordScreen; },
       {},
       [](QWidget *page) {
         // Sets passwords that differ and a checked box, then clicks save, so the screen shows its
         // error messages.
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
         // Three wrong attempts in a row. Each click starts a check on a worker, so the loop waits
         // up to 10 seconds for it to finish before the next click.
         for (int i = 0; i < 3; ++i) {
           login->loginButton()->click();
           // Each check answers from a worker.
           QElapsedTimer clock;
           clock.start();
           while (login->isChecking() && clock.elapsed() < 10000)
             QApplication::processEvents(QEventLoop::AllEvents, 20);
         }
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
         // Accepting with the field empty shows the dialog's empty-field state.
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
         // Confirms while the required text field is still empty.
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
         // Switches to the all tab, opens search and types a query, so the list is filtered.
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
         // Lets the grouped grid lay out before group 0 is opened.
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
         // The menu part of card 1 is located in viewport coordinates, and the menu opens at its
         // bottom-right corner in global coordinates.
         const QRect r = list->partRect(1, EntityCardDelegate::Part::Menu);
         showEntryMenu(list, entryCard(list, list->entryModel()->rows()[1].key()),
                       list->viewport()->mapToGlobal(r.bottomRight()));
       }},
      {"home_sort", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->openSortMenu(); }},
      {"home_drawer", [] { return new HomeViewPage; }, {}, [](QWidget *w) { homeOf(w)->openDrawer(); }},
      {"settings",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) { PageRoutes::open(w, PageRoutes::settingsPage(false, [](bool) {})); }},
      {"settings_info",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         // The page is built here rather than through a route, so that its method can be called
         // after it is pushed.
         auto *page = new SettingsPage(false, [](bool) {});
         PageRoutes::open(w, page);
         page->showSecurityInfo();
       }},
      {"settings_delete",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         auto *page = new SettingsPage(false, [](bool) {});
         PageRoutes::open(w, page);
         page->showDeleteAccountDialog();
       }},
      {"tags",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) { PageRoutes::open(w, PageRoutes::tagManagementPage()); }},
      {"tags_edit",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) {
         auto *page = new TagManagementPage;
         PageRoutes::open(w, page);
         // Lets the tag list load before the edit dialog opens for the first tag.
         settle(50);
         page->showEditDialog(0);
       }},
      {"about",
       [] { return new HomeViewPage; },
       {},
       [](QWidget *w) { PageRoutes::open(w, PageRoutes::aboutPage()); }},
      {"sync", [] { return new SyncOptionsPage(gRelay->config()); }, {}},
      {"sync_send",
       [] { return new SyncOptionsPage(gRelay->config()); },
       {},
       [](QWidget *w) {
         // The send modal asks for the master password. Every open dialog is searched for that
         // prompt, which gets the same password seedVault stored.
         SyncSendModal *modal = static_cast<SyncOptionsPage *>(w)->showSendModal();
         settle(50);
         for (AppDialog *d : AppDialog::openDialogs())
           if (auto *prompt = qobject_cast<PasswordBiometricDialog *>(d)) {
             prompt->passwordField()->setText("screenshots");
             prompt->acceptButton()->click();
           }
         QElapsedTimer clock;
         clock.start();
         // Waits up to 10 seconds for the modal to get a download address or an error.
         while (!modal->downloadUrl() && !modal->errorMessage() && clock.elapsed() < 10000)
           settle(20);
       }},
      {"sync_receive",
       [] { return new SyncOptionsPage(gRelay->config()); },
       {},
       [](QWidget *w) {
         SyncReceiveModal *modal = static_cast<SyncOptionsPage *>(w)->showReceiveModal();
         modal->codeField()->setText("k00001x");
       }},
      {"sync_warning",
       [] { return new SyncOptionsPage(gRelay->config()); },
       {},
       [](QWidget *w) {
         static_cast<SyncOptionsPage *>(w)->showReceiveModal()->codeField()->setText("k00001x");
         // The data-loss warning opens over the receive modal.
         SyncReceiveModal::showDataLossWarning(w, [](bool) {});
       }},
      {"conflicts", [] { return new HomeViewPage; }, {}, [](QWidget *w) { openConflictPage(w); }},
  };
  std::vector<std::string> formNames;
  // forms has five kinds, each pushed twice, so exactly ten strings fit without reallocation and
  // the c_str pointers held by the shots stay valid.
  formNames.reserve(10); // the shots keep pointers into it
  const std::pair<EntryKind, const char *> forms[] = {{EntryKind::Credential, "credential"},
                                                      {EntryKind::Database, "database"},
                                                      {EntryKind::Server, "server"},
                                                      {EntryKind::Token, "token"},
                                                      {EntryKind::Note, "note"}};
  for (const auto &[formKind, name] : forms) {
    for (const bool check : {false, true}) {
      // A plain copy of the structured binding, for the lambda below to capture by value.
      const EntryKind kind = formKind;
      // Names come out as form_credential and form_credential_errors, and likewise for each kind.
      formNames.push_back(std::string("form_") + name + (check ? "_errors" : ""));
      shots.push_back({formNames.back().c_str(),
                       [] { return new HomeViewPage; },
                       {},
                       [kind, check](QWidget *w) { openForm(w, kind, check); }});
    }
  }
  const std::pair<const char *, EntryKind> detailKinds[] = {{"credential", EntryKind::Credential},
                                                            {"database", EntryKind::Database},
                                                            {"server", EntryKind::Server},
                                                            {"token", EntryKind::Token},
                                                            {"note", EntryKind::Note}};
  // A deque never moves existing elements on push_back, so earlier c_str pointers stay valid
  // without a reserve.
  std::deque<std::string> detailNames; // the shots keep pointers to these
  for (const auto &[name, kind] : detailKinds) {
    const std::string base = std::string("detail_") + name;
    detailNames.push_back(base);
    shots.push_back(
        {detailNames.back().c_str(), [] { return new HomeViewPage; }, {}, openDetail(kind, false)});
    // Notes get no revealed shot. Each other kind gets three detail shots and notes get two, 4 × 3
    // + 2 = 14.
    if (kind != EntryKind::Note) {
      detailNames.push_back(base + "_revealed");
      shots.push_back(
          {detailNames.back().c_str(), [] { return new HomeViewPage; }, {}, openDetail(kind, true)});
    }
    detailNames.push_back(base + "_notfound");
    shots.push_back(
        {detailNames.back().c_str(), [] { return new HomeViewPage; }, {}, openDetail(kind, false, true)});
  }
  int written = 0;
  // Every shot is taken in both theme modes: 34 listed shots, 10 forms and 14 details make 58
  // shots, so 116 files when all saves succeed.
  for (const char *mode : {"claro", "oscuro"}) {
    Preferences::setString("theme_mode", mode);
    for (const Shot &shot : shots) {
      // A new window and MainApp for each shot, so nothing from the previous page carries over.
      QWidget window;
      prepareMainWindow(window);
      MainApp root(window,
                   {.trayAvailable = false, .exitProcess = [](int) {}, .clock = {}, .firstPage = shot.page});
      // Installed before start, so the app reads this shot's store; only splash_failure gets a
      // failing one.
      useKeys(true, std::string(shot.name) == "splash_failure");
      root.start();
      settle();
      // The action runs on the navigator's top page after the first settle, once that page is
      // shown.
      if (shot.then)
        shot.then(root.state()->navigator()->top());
      if (!shot.message.isEmpty())
        SnackBar::show(shot.message, 60000);
      settle(shot.settleMs);
      // When QUORV_SHOT_DEBUG is set, prints each label's name, text colour, text, visibility and
      // geometry.
      if (qEnvironmentVariableIsSet("QUORV_SHOT_DEBUG"))
        for (auto *l : window.findChildren<QLabel *>())
          std::printf("%s %s %s vis=%d geo=%d,%d %dx%d\n", qPrintable(l->objectName()),
                      qPrintable(l->palette().color(QPalette::WindowText).name(QColor::HexArgb)),
                      qPrintable(l->text()), l->isVisible(), l->x(), l->y(), l->width(), l->height());
      // Files are named <shot>_<mode>.png, such as home_oscuro.png.
      const QString file = QDir(out).filePath(QStringLiteral("%1_%2.png").arg(shot.name, mode));
      if (!withPopup(window).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        // The first file that cannot be saved stops the run with status 1.
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d screenshots in %s\n", written, qPrintable(out));
  return 0;
}
