// Each kind described once: its columns in table order, with how each is
// stored and read. Everything else (SQL, cipher, maps, stores) follows these.
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/model/entry_kinds.h"
#include "core/model/tag_model.h"

#include <array>

namespace entry_detail {
// Always throws ConversionError naming the column and the value's type name; Tag::fromMap passes a
// default ColumnMap when the key is missing, so the message then names that empty value's type.
void typeError(const char *column, const ColumnMap &value) {
  throw ConversionError(std::string("type '") + value.type_name() + "' is not a valid value for '" + column +
                        "'");
}

// Gives a column value as text: strings unchanged, integers in decimal, anything else through
// dump().
std::string textForm(const ColumnMap &value) {
  if (value.is_string())
    return value.get<std::string>();
  // Tested before the signed case, so an unsigned value is converted as uint64_t.
  if (value.is_number_unsigned())
    return std::to_string(value.get<uint64_t>());
  // Signed integers keep their sign: -3 becomes "-3".
  if (value.is_number_integer())
    return std::to_string(value.get<int64_t>());
  return value.dump(); // floats, true/false, lists and maps
}
} // namespace entry_detail

namespace {
using C = Cipher;
using P = Presence;
using W = FieldWidget;
using I = EntryIcon;
using F = FieldShows;

// Every table starts with "id" and ends with the same five columns; only the
// kind's own columns in between differ. Credentials keep their dates
// encrypted and may lack them and the count.
enum class Tail { Credential, Other };

// On the conflict page the common columns come after the kind's own ones,
// then its notes, then its tags.
constexpr uint8_t kConflictCommon = 50, kConflictNotes = 60, kConflictTags = 70;

// Builds one kind's full column list: "id", then `own` in the order given, then the five common
// columns. Sizes: credentials 1 + 4 + 5 = 10, databases 1 + 7 + 5 = 13, notes 8, servers 12,
// tokens 11. This list is the table's column order, which kindInfo copies into each kind's
// columns.
template <class R> std::vector<FieldDef<R>> columns(std::initializer_list<FieldDef<R>> own, Tail tail) {
  // For credentials both dates are always encrypted and may be missing, and the count may be
  // missing instead of reading as zero.
  const bool cred = tail == Tail::Credential;
  // Conflict places put the common columns after every kind's own ones (1 to 6): favourite 50,
  // created 51, modified 52, count 53, then notes at 60 from notes(), then tags at 70.
  const FieldDef<R> tailDefs[] = {
      {"tags", &R::tags, C::WhenPresent, P::Optional, {.conflict = {kConflictTags, &S::fieldTags}}},
      {"is_favorite", &R::isFavorite, C::Plain, P::Flag, {.conflict = {kConflictCommon, &S::fieldFavorite}}},
      {"created_at",
       &R::createdAt,
       cred ? C::Always : C::Plain,
       cred ? P::Optional : P::Required,
       {.conflict = {kConflictCommon + 1, &S::fieldCreated, true}}},
      {"modified_at",
       &R::modifiedAt,
       cred ? C::Always : C::Plain,
       cred ? P::Optional : P::Required,
       {.conflict = {kConflictCommon + 2, &S::fieldModified, true}}},
      {"modification_count",
       &R::modificationCount,
       C::Plain,
       cred ? P::Optional : P::ZeroWhenMissing,
       {.conflict = {kConflictCommon + 3, &S::fieldModifications}}},
  };
  // Sized once and filled in place: growing by range inserts makes GCC's
  // optimiser see bounds that do not exist (-Warray-bounds in Release).
  std::vector<FieldDef<R>> f;
  f.reserve(1 + own.size() + std::size(tailDefs));
  f.push_back({"id", &R::id, C::Plain, P::Id});
  // Own columns keep the caller's order, which becomes their place in the table and in kindInfo's
  // columns.
  for (const FieldDef<R> &d : own)
    f.push_back(d);
  // The common columns always follow, in the order tags, is_favorite, created_at, modified_at,
  // modification_count.
  for (const FieldDef<R> &d : tailDefs)
    f.push_back(d);
  return f;
}

// The notes every kind but credentials and notes has: optional, last on the
// form and the detail page.
F notes(uint8_t formAt, uint8_t detailAt) {
  // formAt and detailAt place the notes on the form and the detail page; callers pass the place
  // after their own fields (databases 7, servers 6, tokens 5), so notes come last. The form entry
  // passes false, the detail row appears only when filled, and conflict place 60 sits between the
  // common columns and the tags.
  return {.form = {formAt, &S::notas, W::Text, false},
          .detail = {.at = detailAt, .label = &S::notas, .copied = &S::notasCopiadas, .onlyWhenFilled = true},
          .conflict = {kConflictNotes, &S::fieldNotes}};
}

// The token's key-type label: `tipo`, " de ", `clave`.
QString keyTypeLabel() {
  // Joins three texts at each call, so it follows the current language; the token's key_type
  // detail row takes it through labelText instead of a label member.
  return S::of().tipo() + OwnTexts::of().conectorDe() + S::of().clave() + QStringLiteral(":");
}
} // namespace

// The tables are never destroyed: records wipe their texts through them, also
// records in static storage that go after these would have at exit.
const std::vector<FieldDef<Credential>> &EntryTraits<Credential>::fields() {
  using R = Credential;
  // Credentials: service_name is the title and has no detail or menu entry; password comes first
  // in the menu and sets quick, username second, email third. Form places 1 to 4 follow the column
  // order and the username is the card subtitle. Menu and detail texts are S member pointers,
  // except the email's copied text, which is fixed through OwnTexts. The conflict page puts the
  // user before the service.
  static const auto &f = *new auto(columns<R>(
      {{"service_name",
        &R::serviceName,
        C::Always,
        P::Required,
        {.searched = true, .form = {1, &S::servicio}, .conflict = {3, &S::fieldService}, .key = {1}}},
       {"username",
        &R::username,
        C::Always,
        P::Required,
        {.searched = true,
         .card = CardPart::Subtitle,
         .form = {2, &S::usuario, W::Text, false},
         .detail = {.at = 1, .label = &S::usuario, .copied = &S::usuarioCopiado},
         .menu = {.at = 2,
                  .id = "copy_user",
                  .icon = I::Person,
                  .label = &S::copiarUsuario,
                  .fieldName = &OwnTexts::campoUsuario},
         .conflict = {1, &S::fieldUser},
         .key = {2}}},
       {"email",
        &R::email,
        C::Always,
        P::Required,
        {.searched = true,
         .form = {3, &S::email, W::Email, false},
         .detail = {.at = 2, .label = &S::email, .copiedFixed = &OwnTexts::emailCopiado},
         .menu = {.at = 3,
                  .id = "copy_email",
                  .icon = I::Email,
                  .label = &S::copiarEmail,
                  .fieldName = &OwnTexts::campoEmail},
         .conflict = {2, &S::fieldEmail}}},
       {"password",
        &R::password,
        C::Always,
        P::Required,
        {.secret = true,
         .form = {4, &S::password},
         .detail = {.at = 3, .label = &S::password, .copied = &S::contrasenaCopiada},
         .menu = {.at = 1,
                  .id = "copy_pass",
                  .icon = I::Lock,
                  .label = &S::copiarContrasena,
                  .fieldName = &OwnTexts::campoContrasena,
                  .quick = true},
         .conflict = {4, &S::fieldPassword}}}},
      Tail::Credential));
  return f;
}

// Seven own columns, so thirteen in all; every own column is always encrypted except notes, which
// are encrypted only when present.
const std::vector<FieldDef<DatabaseAccess>> &EntryTraits<DatabaseAccess>::fields() {
  using R = DatabaseAccess;
  // Databases: the form begins with the type list and the name (1, 2), then host, port, user and
  // password; the detail page begins with the host and shows the name fifth; the menu begins with
  // the name. Each screen's places are independent numbers that fieldsOnScreen sorts. Menu texts
  // here are fixed OwnTexts members, not S pointers, and the password's form entry passes true and
  // S::debeRellenarCampo where the notes pass false.
  static const auto &f =
      *new auto(columns<R>({{"host",
                             &R::host,
                             C::Always,
                             P::Required,
                             {.searched = true,
                              .card = CardPart::Subtitle,
                              .form = {3, &S::host},
                              .detail = {.at = 1, .label = &S::host, .copied = &S::hostCopiado},
                              .menu = {.at = 2,
                                       .id = "copy_host",
                                       .icon = I::Computer,
                                       .fixedLabel = &OwnTexts::menuCopiarHost,
                                       .fixedMessage = &OwnTexts::menuHostCopiado},
                              .conflict = {1, &S::fieldHost},
                              .key = {1}}},
                            {"port",
                             &R::port,
                             C::Always,
                             P::Required,
                             {.form = {4, &S::puerto},
                              .detail = {.at = 2, .label = &S::puerto, .copied = &S::puertoCopiado},
                              .menu = {.at = 5,
                                       .id = "copy_port",
                                       .icon = I::Numbers,
                                       .fixedLabel = &OwnTexts::menuCopiarPuerto,
                                       .fixedMessage = &OwnTexts::menuPuertoCopiado},
                              .conflict = {2, &S::fieldPort},
                              .key = {2, true}}},
                            {"username",
                             &R::username,
                             C::Always,
                             P::Required,
                             {.searched = true,
                              .form = {5, &S::usuario},
                              .detail = {.at = 3, .label = &S::usuario, .copied = &S::usuarioCopiado},
                              .menu = {.at = 3,
                                       .id = "copy_user",
                                       .icon = I::Person,
                                       .fixedLabel = &OwnTexts::menuCopiarUsuario,
                                       .fixedMessage = &OwnTexts::menuUsuarioCopiado},
                              .conflict = {3, &S::fieldUser},
                              .key = {3}}},
                            {"password",
                             &R::password,
                             C::Always,
                             P::Required,
                             {.secret = true,
                              .form = {6, &S::password, W::Text, true, &S::debeRellenarCampo},
                              .detail = {.at = 4, .label = &S::password, .copied = &S::contrasenaCopiada},
                              .menu = {.at = 4,
                                       .id = "copy_pass",
                                       .icon = I::Key,
                                       .fixedLabel = &OwnTexts::menuCopiarContrasena,
                                       .fixedMessage = &OwnTexts::menuContrasenaCopiada},
                              .conflict = {4, &S::fieldPassword}}},
                            {"db_name",
                             &R::dbName,
                             C::Always,
                             P::Required,
                             {.searched = true,
                              .form = {2, &S::nombreBaseDeDatos},
                              .detail = {.at = 5, .label = &S::nombre, .copied = &S::nombreCopiado},
                              .menu = {.at = 1,
                                       .id = "copy_name",
                                       .icon = I::Database,
                                       .fixedLabel = &OwnTexts::menuCopiarNombre,
                                       .fixedMessage = &OwnTexts::menuNombreCopiado},
                              .conflict = {5, &S::fieldDbName},
                              .key = {4}}},
                            {"db_type",
                             &R::dbType,
                             C::Always,
                             P::Required,
                             {.form = {1, &S::tipoBaseDeDatos, W::TypeList},
                              .detail = {.at = 6, .label = &S::tipo, .copied = &S::tipoCopiado},
                              .conflict = {6, &S::fieldDbType}}},
                            {"notes", &R::notes, C::WhenPresent, P::Optional, notes(7, 7)}},
                           Tail::Other));
  return f;
}

// Notes: only title and content of their own, with no notes column and no card subtitle; content
// shows as the card's preview and boxed on the detail page.
const std::vector<FieldDef<Note>> &EntryTraits<Note>::fields() {
  using R = Note;
  // Neither detail entry names a copied text, unlike the other kinds' copyable fields; content's
  // menu entry sets quick, as the credential password's does.
  static const auto &f =
      *new auto(columns<R>({{"title",
                             &R::title,
                             C::Always,
                             P::Required,
                             {.searched = true,
                              .form = {1, &S::titulo, W::PlainLine},
                              .detail = {.at = 1, .label = &S::titulo},
                              .menu = {.at = 1,
                                       .id = "copy_title",
                                       .icon = I::Title,
                                       .label = &S::copiarTitulo,
                                       .fieldName = &OwnTexts::campoTitulo},
                              .conflict = {1, &S::fieldTitle},
                              .key = {1}}},
                            // Notes hold recovery codes and keys: a copy is cleared like a secret's.
                            {"content",
                             &R::content,
                             C::Always,
                             P::Required,
                             {.copyClears = true,
                              .searched = true,
                              .card = CardPart::Preview,
                              .form = {2, &S::contenido, W::PlainText},
                              .detail = {.at = 2, .label = &S::contenido, .boxed = true},
                              .menu = {.at = 2,
                                       .id = "copy_content",
                                       .icon = I::Snippet,
                                       .label = &S::copiarContenido,
                                       .fieldName = &OwnTexts::campoContenido,
                                       .quick = true},
                              .conflict = {2, &S::fieldContent}}}},
                           Tail::Other));
  return f;
}

// Servers: the form starts with the provider, then host, port, user and password, while the detail
// page and the menu start with the host; provider has no menu entry.
const std::vector<FieldDef<ServerAccess>> &EntryTraits<ServerAccess>::fields() {
  using R = ServerAccess;
  // password_or_key reuses the password form label but has its own detail label and copied text;
  // port's key entry is {2, true}, as for databases.
  static const auto &f = *new auto(
      columns<R>({{"host",
                   &R::host,
                   C::Always,
                   P::Required,
                   {.searched = true,
                    .form = {2, &S::host},
                    .detail = {.at = 1, .label = &S::host, .copied = &S::hostCopiado},
                    .menu = {.at = 1,
                             .id = "copy_host",
                             .icon = I::Computer,
                             .fixedLabel = &OwnTexts::menuCopiarHost,
                             .fixedMessage = &OwnTexts::menuHostCopiado},
                    .conflict = {1, &S::fieldHost},
                    .key = {1}}},
                  {"username",
                   &R::username,
                   C::Always,
                   P::Required,
                   {.searched = true,
                    .card = CardPart::Subtitle,
                    .form = {4, &S::usuario},
                    .detail = {.at = 2, .label = &S::usuario, .copied = &S::usuarioCopiado},
                    .menu = {.at = 2,
                             .id = "copy_user",
                             .icon = I::Person,
                             .fixedLabel = &OwnTexts::menuCopiarUsuario,
                             .fixedMessage = &OwnTexts::menuUsuarioCopiado},
                    .conflict = {2, &S::fieldUser},
                    .key = {3}}},
                  {"password_or_key",
                   &R::passwordOrKey,
                   C::Always,
                   P::Required,
                   {.secret = true,
                    .form = {5, &S::password, W::Text, true, &S::debeRellenarCampo},
                    .detail = {.at = 3, .label = &S::contrasenaClave, .copied = &S::contrasenaClaveCopiada},
                    .menu = {.at = 3,
                             .id = "copy_pass",
                             .icon = I::Key,
                             .fixedLabel = &OwnTexts::menuCopiarContrasenaLlave,
                             .fixedMessage = &OwnTexts::menuContrasenaLlaveCopiada},
                    .conflict = {3, &S::fieldPasswordKey}}},
                  {"port",
                   &R::port,
                   C::Always,
                   P::Required,
                   {.form = {3, &S::puerto},
                    .detail = {.at = 4, .label = &S::puerto, .copied = &S::puertoCopiado},
                    .menu = {.at = 4,
                             .id = "copy_port",
                             .icon = I::Numbers,
                             .fixedLabel = &OwnTexts::menuCopiarPuerto,
                             .fixedMessage = &OwnTexts::menuPuertoCopiado},
                    .conflict = {4, &S::fieldPort},
                    .key = {2, true}}},
                  {"provider",
                   &R::provider,
                   C::Always,
                   P::Required,
                   {.form = {1, &S::proveedor},
                    .detail = {.at = 5, .label = &S::proveedor, .copied = &S::proveedorCopiado},
                    .conflict = {5, &S::fieldProvider}}},
                  {"notes", &R::notes, C::WhenPresent, P::Optional, notes(6, 6)}},
                 Tail::Other));
  return f;
}

// Tokens: the card subtitle is the key type, chosen from the type list on the form; the value is
// the kind's only secret field.
const std::vector<FieldDef<Token>> &EntryTraits<Token>::fields() {
  using R = Token;
  // expiration_date is the one optional own column besides notes: encrypted only when present, a
  // date widget on the form, and shown on the detail page only when filled. Its form place 3 puts
  // it before the value at 4.
  static const auto &f = *new auto(columns<R>(
      {{"service_name",
        &R::serviceName,
        C::Always,
        P::Required,
        {.searched = true,
         .form = {1, &S::servicio},
         .detail = {.at = 1, .label = &S::servicio, .copied = &S::servicioCopiado},
         .menu = {.at = 1,
                  .id = "copy_service",
                  .icon = I::Cloud,
                  .fixedLabel = &OwnTexts::menuCopiarServicio,
                  .fixedMessage = &OwnTexts::menuServicioCopiado},
         .conflict = {1, &S::fieldService},
         .key = {1}}},
       {"key_type",
        &R::keyType,
        C::Always,
        P::Required,
        {.searched = true,
         .card = CardPart::Subtitle,
         .form = {2, &S::tipoToken, W::TypeList},
         .detail = {.at = 2, .labelText = keyTypeLabel, .copied = &S::tipoClaveCopiado},
         .conflict = {2, &S::fieldKeyType},
         .key = {2}}},
       {"token_value",
        &R::tokenValue,
        C::Always,
        P::Required,
        {.secret = true,
         .form = {4, &S::valorToken, W::Text, true, &S::debeRellenarCampo},
         .detail = {.at = 3, .label = &S::valor, .copied = &S::valorCopiado},
         .menu = {.at = 2,
                  .id = "copy_token",
                  .icon = I::Key,
                  .fixedLabel = &OwnTexts::menuCopiarValorToken,
                  .fixedMessage = &OwnTexts::menuTokenCopiado},
         .conflict = {3, &S::fieldValue}}},
       {"expiration_date",
        &R::expirationDate,
        C::WhenPresent,
        P::Optional,
        {.form = {3, &S::fechaExpiracion, W::Date},
         .detail =
             {.at = 4, .label = &S::expiracion, .copied = &S::expiracionCopiada, .onlyWhenFilled = true},
         .conflict = {4, &S::fieldExpires}}},
       {"notes", &R::notes, C::WhenPresent, P::Optional, notes(5, 5)}},
      Tail::Other));
  return f;
}

namespace {

// Each not-found text is read when called, so it follows the current language; only notes take
// theirs from the S catalogue, the other kinds from OwnTexts.
QString credentialNotFound() {
  return OwnTexts::of().credencialNoEncontrada();
}
QString databaseNotFound() {
  return OwnTexts::of().baseDeDatosNoEncontrada();
}
QString noteNotFound() {
  return S::of().notaNoEncontrada();
}
QString serverNotFound() {
  return OwnTexts::of().servidorNoEncontrado();
}
QString tokenNotFound() {
  return OwnTexts::of().tokenNoEncontrado();
}

// The registry's rows, one per kind (the order here is free: each names its
// kind). The columns come from the kinds' field tables.
std::vector<KindInfo> kindRows() {
  // listAt orders credentials, notes, servers, databases, tokens. Fields left out of a row keep
  // KindInfo's defaults; only credentials set zeroFillsFlagAndCount and updateSetsId explicitly,
  // and only they clear every copy and set copiedMs. Credentials and notes delete through Confirm,
  // the others through Alert with a deleteQuestion. Databases and tokens carry a type list ending
  // in "Otro" and a customTypeMissing text; notes add with S::guardar where the others use
  // S::confirmar.
  return {
      {.kind = EntryKind::Credential,
       .table = "credentials",
       .entityType = "credential",
       .zeroFillsFlagAndCount = true,
       .updateSetsId = false,
       .readAt = 6,
       .icon = I::Lock,
       .heading = &S::tabSesiones,
       .entryName = &S::inicioSesion,
       .conflictHeading = &S::conflictCredentials,
       .listAt = 1,
       .sectionAt = 1,
       .homeGroup = HomeGroup::Logins,
       .form = {.sliderMin = &S::minCaracteres,
                .sliderMax = &S::maxCaracteres,
                .addTitle = &S::nuevaCredencial,
                .editTitle = &S::editarCredencial,
                .addButton = &S::confirmar},
       .detail = {.fallbackTitle = &S::servicio,
                  .loadingTitle = &S::cargando,
                  .allCopiesAutoClear = true,
                  .copiedSuffix = &OwnTexts::seLimpiaraEn30s,
                  .copiedMs = 2000,
                  .deleteFlow = DeleteFlow::Confirm,
                  .readsDatabase = true,
                  .formatsDates = true,
                  .reloadsStoreAfterEdit = true,
                  .notFoundText = credentialNotFound}},
      {.kind = EntryKind::Database,
       .table = "databases",
       .entityType = "database",
       .readAt = 4,
       .icon = I::Database,
       .heading = &S::baseDatos,
       .entryName = &S::baseDatos,
       .conflictHeading = &S::conflictDatabases,
       .listAt = 4,
       .sectionAt = 3,
       .homeGroup = HomeGroup::Dev,
       .form = {.typeItems = {"MySQL", "PostgreSQL", "SQLite", "MongoDB", "SQL Server", "Oracle", "MariaDB",
                              "Otro"},
                .customTypeMissing = &S::especifiqueTipoBase,
                .sliderMin = &S::minSlider,
                .sliderMax = &S::maxSlider,
                .addTitle = &S::nuevaBaseDeDatos,
                .editTitle = &S::editarBaseDeDatos,
                .addButton = &S::confirmar},
       .detail = {.fallbackTitle = &S::nombre,
                  .loadingTitle = &S::cargando,
                  .deleteFlow = DeleteFlow::Alert,
                  .deleteQuestion = &S::eliminarBaseDeDatos,
                  .notFoundText = databaseNotFound}},
      {.kind = EntryKind::Note,
       .table = "notes",
       .entityType = "note",
       .readAt = 2,
       .icon = I::StickyNote,
       .heading = &S::tabNotas,
       .entryName = &S::nota,
       .conflictHeading = &S::conflictNotes,
       .listAt = 2,
       .sectionAt = 5,
       .homeGroup = HomeGroup::Notes,
       .form = {.addTitle = &S::nuevaNota, .editTitle = &S::editarNota, .addButton = &S::guardar},
       .detail = {.fallbackTitle = &S::nota,
                  .loadingTitle = &S::nota,
                  .loadingText = true,
                  .deleteFlow = DeleteFlow::Confirm, // as the card's menu asks, never at once
                  .reloadsStoreAfterEdit = true,
                  .loadingWhileRefreshing = true,
                  .margin = 18,
                  .notFoundText = noteNotFound}},
      {.kind = EntryKind::Token,
       .table = "tokens",
       .entityType = "token",
       .readAt = 5,
       .icon = I::Key,
       .heading = &S::token,
       .entryName = &S::token,
       .conflictHeading = &S::conflictTokens,
       .listAt = 5,
       .sectionAt = 4,
       .homeGroup = HomeGroup::Dev,
       // The token's slider ends are the lengths, the same in every language.
       .form = {.typeItems = {"API Key", "Bearer", "OAuth", "JWT", "Personal Access Token", "SSH Key",
                              "Otro"},
                .customTypeMissing = &S::especifiqueTipoToken,
                .addTitle = &S::nuevoToken,
                .editTitle = &S::editarToken,
                .addButton = &S::confirmar},
       .detail = {.fallbackTitle = &S::servicio,
                  .loadingTitle = &S::cargando,
                  .deleteFlow = DeleteFlow::Alert,
                  .deleteQuestion = &S::eliminarToken,
                  .notFoundText = tokenNotFound}},
      {.kind = EntryKind::Server,
       .table = "servers",
       .entityType = "server",
       .readAt = 1,
       .icon = I::Server,
       .heading = &S::servidor,
       .entryName = &S::servidor,
       .conflictHeading = &S::conflictServers,
       .listAt = 3,
       .sectionAt = 2,
       .homeGroup = HomeGroup::Dev,
       .form = {.sliderMin = &S::minSlider,
                .sliderMax = &S::maxSlider,
                .addTitle = &S::nuevoServidor,
                .editTitle = &S::editarServidor,
                .addButton = &S::confirmar},
       .detail = {.fallbackTitle = &S::servidor,
                  .loadingTitle = &S::cargando,
                  .deleteFlow = DeleteFlow::Alert,
                  .deleteQuestion = &S::eliminarServidor,
                  .notFoundText = serverNotFound}},
  };
}

// Copies kAllKinds and sorts it by the given place; stable_sort keeps kAllKinds' order for equal
// places. The comparison goes through kindInfo, which builds the registry on first use. With
// listAt (credentials 1, notes 2, servers 3, databases 4, tokens 5) the result is that order.
std::vector<EntryKind> kindsBy(uint8_t KindInfo::*place) {
  std::vector<EntryKind> kinds(std::begin(kAllKinds), std::end(kAllKinds));
  std::stable_sort(kinds.begin(), kinds.end(),
                   [&](EntryKind a, EntryKind b) { return kindInfo(a).*place < kindInfo(b).*place; });
  return kinds;
}

} // namespace

// Built on first call: each row goes to the slot of its own kind, so kindRows' order does not
// matter; a kind given twice keeps the later row, and a kind given none keeps a value-initialised
// KindInfo.
const KindInfo &kindInfo(EntryKind kind) {
  static const std::array<KindInfo, kKindCount> infos = [] {
    std::array<KindInfo, kKindCount> all{};
    for (KindInfo &row : kindRows()) {
      // Every kind's file list is named after its table, e.g. "credentials".
      row.fileList = row.table;
      all[static_cast<size_t>(row.kind)] = std::move(row);
    }
    // Columns are appended to each record kind's row in table order, each with its cipher, so
    // databases get 13 starting at "id". This runs after the rows are placed, because the move
    // into the slot replaces the whole KindInfo, columns included.
    forEachEntryKind([&]<class R>() {
      for (const FieldDef<R> &f : EntryTraits<R>::fields())
        all[static_cast<size_t>(EntryTraits<R>::kind)].columns.push_back({f.column, f.cipher});
    });
    return all;
  }();
  // kind must index one of the kKindCount slots.
  return infos[static_cast<size_t>(kind)];
}

// Computed once; every caller gets the same vector for the run.
const std::vector<EntryKind> &kindsInListOrder() {
  static const std::vector<EntryKind> kinds = kindsBy(&KindInfo::listAt);
  return kinds;
}

// sectionAt orders credentials, servers, databases, tokens, notes.
const std::vector<EntryKind> &kindsInSectionOrder() {
  static const std::vector<EntryKind> kinds = kindsBy(&KindInfo::sectionAt);
  return kinds;
}

// Both "id" and "name" must be strings; a missing or non-string value throws ConversionError
// through typeError. The braced list reads "id" first, so a row lacking both reports "id".
Tag Tag::fromMap(const ColumnMap &row) {
  auto text = [&](const char *key) {
    auto it = row.find(key);
    // typeError always throws, so the dereference below only happens for a found string.
    if (it == row.end() || !it->is_string())
      entry_detail::typeError(key, it == row.end() ? ColumnMap() : *it);
    return it->get<std::string>();
  };
  return Tag{text("id"), text("name")};
}
