#include "entry_views/entry_kind_view.h"

#include "core/model/credential_model.h"
#include "core/providers/vault_service.h"
#include "core/model/database_model.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/token_model.h"
#include "core/i18n/own_texts.h"
#include "core/providers/app_stores.h"
#include "ui/copy_to_clipboard.h"
#include "core/util/local_time.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using Icon = AppIcons::Icon;

template <class T> struct MemberOf;
template <class R, class V> struct MemberOf<V R::*> { using type = R; };

// A text field of the record behind `e`.
template <auto M> QString text(const EntryCommon &e) {
  using R = typename MemberOf<decltype(M)>::type;
  return QString::fromStdString(static_cast<const R &>(e).*M);
}

// An optional text field; empty when absent.
template <auto M> QString optText(const EntryCommon &e) {
  using R = typename MemberOf<decltype(M)>::type;
  return QString::fromStdString((static_cast<const R &>(e).*M).value_or(std::string()));
}

// The token's key-type label: `tipo`, " de ", `clave`.
QString keyTypeLabel() {
  return S::of().tipo() + OwnTexts::of().conectorDe() + S::of().clave() + QStringLiteral(":");
}

QString noteNotFound() {
  return S::of().notaNoEncontrada();
}

template <auto M> const std::string &field(const EntryCommon &e) {
  using R = typename MemberOf<decltype(M)>::type;
  return static_cast<const R &>(e).*M;
}

bool isAscii(std::string_view s) {
  // No early exit: the loop vectorises, and most texts are plain ASCII.
  unsigned char bits = 0;
  for (char c : s)
    bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `needle` (lower-case ASCII, not empty) first is in `hay`, ASCII
// letters compared without case; npos when nowhere. The first letter is
// looked for in both cases with memchr, which skips most of a long text.
size_t findAsciiLowered(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size())
    return std::string_view::npos;
  const char first = needle[0];
  const bool letter = first >= 'a' && first <= 'z';
  const char *begin = hay.data();
  const char *end = begin + (hay.size() - needle.size() + 1); // past the last start
  const auto next = [end](const char *from, char c) {
    return static_cast<const char *>(std::memchr(from, c, static_cast<size_t>(end - from)));
  };
  const char *lower = next(begin, first);
  const char *upper = letter ? next(begin, static_cast<char>(first - 'a' + 'A')) : nullptr;
  while (lower || upper) {
    const bool takeLower = lower && (!upper || lower < upper);
    const char *at = takeLower ? lower : upper;
    size_t j = 1;
    while (j < needle.size() && lowerAscii(at[j]) == needle[j])
      ++j;
    if (j == needle.size())
      return static_cast<size_t>(at - begin);
    if (takeLower)
      lower = next(at + 1, first);
    else
      upper = next(at + 1, static_cast<char>(first - 'a' + 'A'));
  }
  return std::string_view::npos;
}

enum class AsciiMatch { Found, Absent, NotAscii };

// Whether `needle` (lower-case ASCII, not empty) is in `hay`, ASCII letters
// compared without case; NotAscii when a byte beyond ASCII comes before the
// end of the first match (or anywhere, without one): then only the full
// lower-casing can tell.
AsciiMatch findAscii(std::string_view hay, std::string_view needle) {
  if (hay.size() >= 64) {
    const size_t at = findAsciiLowered(hay, needle);
    if (!isAscii(at == std::string_view::npos ? hay : hay.substr(0, at + needle.size())))
      return AsciiMatch::NotAscii;
    return at == std::string_view::npos ? AsciiMatch::Absent : AsciiMatch::Found;
  }
  // A short text in one pass, the first letter's two cases at once.
  const char first = needle[0];
  const char fold = first >= 'a' && first <= 'z' ? 0x20 : 0;
  unsigned char bits = 0;
  for (size_t i = 0; i < hay.size(); ++i) {
    bits |= static_cast<unsigned char>(hay[i]);
    if ((hay[i] | fold) != first || i + needle.size() > hay.size())
      continue;
    size_t j = 1;
    while (j < needle.size() && lowerAscii(hay[i + j]) == needle[j])
      ++j;
    if (j == needle.size()) // the rest matched ASCII
      return bits < 0x80 ? AsciiMatch::Found : AsciiMatch::NotAscii;
  }
  return bits < 0x80 ? AsciiMatch::Absent : AsciiMatch::NotAscii;
}

QString noteSubtitle(const EntryCommon &e) {
  const std::string &content = static_cast<const Note &>(e).content;
  return truncateLine(QString::fromStdString(content.substr(0, content.find('\n'))));
}

template <class R> EntryProvider<R> &storeOf(AppStores &s) {
  if constexpr (std::is_same_v<R, Credential>)
    return s.credentials;
  else if constexpr (std::is_same_v<R, Note>)
    return s.notes;
  else if constexpr (std::is_same_v<R, ServerAccess>)
    return s.servers;
  else if constexpr (std::is_same_v<R, DatabaseAccess>)
    return s.databases;
  else
    return s.tokens;
}
template <class R> const EntryProvider<R> &storeOf(const AppStores &s) {
  return storeOf<R>(const_cast<AppStores &>(s));
}

// Each kind's detail page.
template <class R> DetailPageDef detailOf();
template <> DetailPageDef detailOf<Credential>() {
  return {
      .fallbackTitle = &S::servicio,
      .loadingTitle = &S::cargando,
      .rows =
          {{.labelKey = &S::usuario, .value = text<&Credential::username>, .copiedKey = &S::usuarioCopiado},
           {.labelKey = &S::email, .value = text<&Credential::email>, .copiedFixed = &OwnTexts::emailCopiado},
           {.labelKey = &S::password,
            .value = text<&Credential::password>,
            .copiedKey = &S::contrasenaCopiada,
            .secret = true}},
      .allCopiesAutoClear = true,
      .copiedSuffix = &OwnTexts::seLimpiaraEn30s,
      .copiedMs = 2000,
      .deleteFlow = DeleteFlow::Confirm,
      .readsDatabase = true,
      .formatsDates = true,
      .reloadsStoreAfterEdit = true,
      .notFoundText = [] { return OwnTexts::of().credencialNoEncontrada(); },
  };
}
template <> DetailPageDef detailOf<DatabaseAccess>() {
  return {
      .fallbackTitle = &S::nombre,
      .loadingTitle = &S::cargando,
      .rows = {{.labelKey = &S::host, .value = text<&DatabaseAccess::host>, .copiedKey = &S::hostCopiado},
               {.labelKey = &S::puerto, .value = text<&DatabaseAccess::port>, .copiedKey = &S::puertoCopiado},
               {.labelKey = &S::usuario,
                .value = text<&DatabaseAccess::username>,
                .copiedKey = &S::usuarioCopiado},
               {.labelKey = &S::password,
                .value = text<&DatabaseAccess::password>,
                .copiedKey = &S::contrasenaCopiada,
                .secret = true},
               {.labelKey = &S::nombre,
                .value = text<&DatabaseAccess::dbName>,
                .copiedKey = &S::nombreCopiado},
               {.labelKey = &S::tipo, .value = text<&DatabaseAccess::dbType>, .copiedKey = &S::tipoCopiado},
               {.labelKey = &S::notas,
                .value = optText<&DatabaseAccess::notes>,
                .copiedKey = &S::notasCopiadas,
                .onlyWhenFilled = true}},
      .deleteFlow = DeleteFlow::Alert,
      .deleteQuestion = &S::eliminarBaseDeDatos,
      .notFoundText = [] { return OwnTexts::of().baseDeDatosNoEncontrada(); },
  };
}
template <> DetailPageDef detailOf<Note>() {
  return {
      .fallbackTitle = &S::nota,
      .loadingTitle = &S::nota,
      .loadingText = true,
      .rows = {{.labelKey = &S::titulo, .value = text<&Note::title>},
               {.labelKey = &S::contenido, .value = text<&Note::content>, .boxed = true}},
      .deleteFlow = DeleteFlow::Confirm, // as the card's menu asks, never at once
      .reloadsStoreAfterEdit = true,
      .loadingWhileRefreshing = true,
      .margin = 18,
      .notFoundText = noteNotFound,
  };
}
template <> DetailPageDef detailOf<ServerAccess>() {
  return {
      .fallbackTitle = &S::servidor,
      .loadingTitle = &S::cargando,
      .rows = {{.labelKey = &S::host, .value = text<&ServerAccess::host>, .copiedKey = &S::hostCopiado},
               {.labelKey = &S::usuario,
                .value = text<&ServerAccess::username>,
                .copiedKey = &S::usuarioCopiado},
               {.labelKey = &S::contrasenaClave,
                .value = text<&ServerAccess::passwordOrKey>,
                .copiedKey = &S::contrasenaClaveCopiada,
                .secret = true},
               {.labelKey = &S::puerto, .value = text<&ServerAccess::port>, .copiedKey = &S::puertoCopiado},
               {.labelKey = &S::proveedor,
                .value = text<&ServerAccess::provider>,
                .copiedKey = &S::proveedorCopiado},
               {.labelKey = &S::notas,
                .value = optText<&ServerAccess::notes>,
                .copiedKey = &S::notasCopiadas,
                .onlyWhenFilled = true}},
      .deleteFlow = DeleteFlow::Alert,
      .deleteQuestion = &S::eliminarServidor,
      .notFoundText = [] { return OwnTexts::of().servidorNoEncontrado(); },
  };
}
template <> DetailPageDef detailOf<Token>() {
  return {
      .fallbackTitle = &S::servicio,
      .loadingTitle = &S::cargando,
      .rows = {{.labelKey = &S::servicio,
                .value = text<&Token::serviceName>,
                .copiedKey = &S::servicioCopiado},
               {.labelText = keyTypeLabel, .value = text<&Token::keyType>, .copiedKey = &S::tipoClaveCopiado},
               {.labelKey = &S::valor,
                .value = text<&Token::tokenValue>,
                .copiedKey = &S::valorCopiado,
                .secret = true},
               {.labelKey = &S::expiracion,
                .value = optText<&Token::expirationDate>,
                .copiedKey = &S::expiracionCopiada,
                .onlyWhenFilled = true},
               {.labelKey = &S::notas,
                .value = optText<&Token::notes>,
                .copiedKey = &S::notasCopiadas,
                .onlyWhenFilled = true}},
      .deleteFlow = DeleteFlow::Alert,
      .deleteQuestion = &S::eliminarToken,
      .notFoundText = [] { return OwnTexts::of().tokenNoEncontrado(); },
  };
}

// The store half of a view, the same for every kind.
template <class R> EntryKindView withStore(EntryKindView v) {
  v.kind = EntryTraits<R>::kind;
  v.entityType = R::info().entityType;
  v.store = [](AppStores &s) -> NotifyingStore & { return storeOf<R>(s); };
  v.count = [](const AppStores &s) { return storeOf<R>(s).entries().size(); };
  v.at = [](const AppStores &s, size_t i) -> const EntryCommon & { return storeOf<R>(s).entries()[i]; };
  v.revision = [](const AppStores &s) { return storeOf<R>(s).revision(); };
  v.load = [](AppStores &s) { storeOf<R>(s).load(); };
  v.loadFrom = [](AppStores &s, VaultLoad &load) {
    auto &part = load.part<R>();
    storeOf<R>(s).loadFrom(std::move(part.entries), part.error);
  };
  v.remove = [](AppStores &s, const std::string &id) { storeOf<R>(s).remove(id); };
  v.toggleFavorite = [](AppStores &s, const std::string &id) { storeOf<R>(s).toggleFavorite(id); };
  v.lookup = [](const AppStores &s, const std::string &id) -> std::shared_ptr<const EntryCommon> {
    std::optional<R> r = storeOf<R>(s).getById(id);
    return r ? std::make_shared<const R>(std::move(*r)) : nullptr;
  };
  if constexpr (std::is_same_v<R, Credential>) {
    v.readById = [](const std::string &id) -> std::shared_ptr<const EntryCommon> {
      std::optional<Credential> c = VaultService::findCredential(id);
      return c ? std::make_shared<const Credential>(std::move(*c)) : nullptr;
    };
  }
  v.toMap = [](const EntryCommon &e) { return static_cast<const R &>(e).toMap(); };
  v.detail = detailOf<R>();
  return v;
}

const std::array<EntryKindView, 5> &views() {
  static const std::array<EntryKindView, 5> all = {
      withStore<Credential>({
          .icon = Icon::Lock,
          .heading = &S::tabSesiones,
          .title = text<&Credential::serviceName>,
          .subtitle = text<&Credential::username>,
          .sortKey = text<&Credential::serviceName>,
          .sortField = field<&Credential::serviceName>,
          .searchFields = {field<&Credential::serviceName>, field<&Credential::username>,
                           field<&Credential::email>},
          .quickCopy = CopyDef{.id = "",
                               .icon = Icon::Copy,
                               .fieldName = &OwnTexts::campoContrasena,
                               .secret = true,
                               .value = text<&Credential::password>},
          .menu = {{.id = "copy_pass",
                    .icon = Icon::Lock,
                    .labelKey = &S::copiarContrasena,
                    .fieldName = &OwnTexts::campoContrasena,
                    .secret = true,
                    .value = text<&Credential::password>},
                   {.id = "copy_user",
                    .icon = Icon::Person,
                    .labelKey = &S::copiarUsuario,
                    .fieldName = &OwnTexts::campoUsuario,
                    .value = text<&Credential::username>},
                   {.id = "copy_email",
                    .icon = Icon::Email,
                    .labelKey = &S::copiarEmail,
                    .fieldName = &OwnTexts::campoEmail,
                    .value = text<&Credential::email>}},
      }),
      withStore<DatabaseAccess>({
          .icon = Icon::Database,
          .heading = &S::baseDatos,
          .title = text<&DatabaseAccess::dbName>,
          .subtitle = text<&DatabaseAccess::host>,
          .sortKey = text<&DatabaseAccess::dbName>,
          .sortField = field<&DatabaseAccess::dbName>,
          .searchFields = {field<&DatabaseAccess::dbName>, field<&DatabaseAccess::host>,
                           field<&DatabaseAccess::username>},
          .quickCopy = std::nullopt,
          .menu = {{.id = "copy_name",
                    .icon = Icon::Database,
                    .fixedLabel = &OwnTexts::menuCopiarNombre,
                    .fixedMessage = &OwnTexts::menuNombreCopiado,
                    .value = text<&DatabaseAccess::dbName>},
                   {.id = "copy_host",
                    .icon = Icon::Computer,
                    .fixedLabel = &OwnTexts::menuCopiarHost,
                    .fixedMessage = &OwnTexts::menuHostCopiado,
                    .value = text<&DatabaseAccess::host>},
                   {.id = "copy_user",
                    .icon = Icon::Person,
                    .fixedLabel = &OwnTexts::menuCopiarUsuario,
                    .fixedMessage = &OwnTexts::menuUsuarioCopiado,
                    .value = text<&DatabaseAccess::username>},
                   {.id = "copy_pass",
                    .icon = Icon::Key,
                    .fixedLabel = &OwnTexts::menuCopiarContrasena,
                    .fixedMessage = &OwnTexts::menuContrasenaCopiada,
                    .secret = true,
                    .value = text<&DatabaseAccess::password>},
                   {.id = "copy_port",
                    .icon = Icon::Numbers,
                    .fixedLabel = &OwnTexts::menuCopiarPuerto,
                    .fixedMessage = &OwnTexts::menuPuertoCopiado,
                    .value = text<&DatabaseAccess::port>}},
      }),
      withStore<Note>({
          .icon = Icon::StickyNote,
          .heading = &S::tabNotas,
          .title = text<&Note::title>,
          .subtitle = noteSubtitle,
          .sortKey = text<&Note::title>,
          .sortField = field<&Note::title>,
          .searchFields = {field<&Note::title>, field<&Note::content>},
          .quickCopy = CopyDef{.id = "",
                               .icon = Icon::Copy,
                               .fieldName = &OwnTexts::campoContenido,
                               .secret = true,
                               .value = text<&Note::content>},
          .menu = {{.id = "copy_title",
                    .icon = Icon::Title,
                    .labelKey = &S::copiarTitulo,
                    .fieldName = &OwnTexts::campoTitulo,
                    .value = text<&Note::title>},
                   {.id = "copy_content",
                    .icon = Icon::TextSnippet,
                    .labelKey = &S::copiarContenido,
                    .fieldName = &OwnTexts::campoContenido,
                    // Notes hold recovery codes and keys: cleared like the other secrets.
                    .secret = true,
                    .value = text<&Note::content>}},
      }),
      withStore<ServerAccess>({
          .icon = Icon::Server,
          .heading = &S::servidor,
          .title = text<&ServerAccess::host>,
          .subtitle = text<&ServerAccess::username>,
          .sortKey = text<&ServerAccess::host>,
          .sortField = field<&ServerAccess::host>,
          .searchFields = {field<&ServerAccess::host>, field<&ServerAccess::username>},
          .quickCopy = std::nullopt,
          .menu = {{.id = "copy_host",
                    .icon = Icon::Computer,
                    .fixedLabel = &OwnTexts::menuCopiarHost,
                    .fixedMessage = &OwnTexts::menuHostCopiado,
                    .value = text<&ServerAccess::host>},
                   {.id = "copy_user",
                    .icon = Icon::Person,
                    .fixedLabel = &OwnTexts::menuCopiarUsuario,
                    .fixedMessage = &OwnTexts::menuUsuarioCopiado,
                    .value = text<&ServerAccess::username>},
                   {.id = "copy_pass",
                    .icon = Icon::Key,
                    .fixedLabel = &OwnTexts::menuCopiarContrasenaLlave,
                    .fixedMessage = &OwnTexts::menuContrasenaLlaveCopiada,
                    .secret = true,
                    .value = text<&ServerAccess::passwordOrKey>},
                   {.id = "copy_port",
                    .icon = Icon::Numbers,
                    .fixedLabel = &OwnTexts::menuCopiarPuerto,
                    .fixedMessage = &OwnTexts::menuPuertoCopiado,
                    .value = text<&ServerAccess::port>}},
      }),
      withStore<Token>({
          .icon = Icon::Key,
          .heading = &S::token,
          .title = text<&Token::serviceName>,
          .subtitle = text<&Token::keyType>,
          .sortKey = text<&Token::serviceName>,
          .sortField = field<&Token::serviceName>,
          .searchFields = {field<&Token::serviceName>, field<&Token::keyType>},
          .quickCopy = std::nullopt,
          .menu = {{.id = "copy_service",
                    .icon = Icon::Cloud,
                    .fixedLabel = &OwnTexts::menuCopiarServicio,
                    .fixedMessage = &OwnTexts::menuServicioCopiado,
                    .value = text<&Token::serviceName>},
                   {.id = "copy_token",
                    .icon = Icon::Key,
                    .fixedLabel = &OwnTexts::menuCopiarValorToken,
                    .fixedMessage = &OwnTexts::menuTokenCopiado,
                    .secret = true,
                    .value = text<&Token::tokenValue>}},
      }),
  };
  return all;
}

} // namespace

QString DetailRowDef::label() const {
  return labelText ? labelText() : (S::of().*labelKey)() + QStringLiteral(":");
}

QString CopyDef::label() const {
  return labelKey ? (S::of().*labelKey)() : (OwnTexts::of().*fixedLabel)();
}

QString CopyDef::confirmation() const {
  return fieldName ? copiedConfirmation((OwnTexts::of().*fieldName)()) : (OwnTexts::of().*fixedMessage)();
}

int CopyDef::confirmationMs() const {
  return fieldName ? 2000 : 4000;
}

SearchQuery::SearchQuery(const QString &text) : lowered(text.toLower()) {
  std::string bytes = lowered.toStdString();
  if (isAscii(bytes))
    ascii = std::move(bytes);
}

bool EntryKindView::matches(const EntryCommon &entry, const SearchQuery &query) const {
  if (query.isEmpty())
    return true;
  for (auto fieldOf : searchFields) {
    const std::string &value = fieldOf(entry);
    if (query.ascii) {
      // ASCII lower-cases to ASCII, so plain bytes give the same answer as
      // long as no other character comes before the end of the match.
      const AsciiMatch match = findAscii(value, *query.ascii);
      if (match == AsciiMatch::Found)
        return true;
      if (match == AsciiMatch::Absent)
        continue;
    }
    if (QString::fromStdString(value).toLower().contains(query.lowered))
      return true;
  }
  return false;
}

void EntryKindView::prefetchSearchFields(const EntryCommon &entry, bool texts) const {
#if defined(__GNUC__)
  for (auto fieldOf : searchFields) {
    const std::string &field = fieldOf(entry);
    __builtin_prefetch(texts ? static_cast<const void *>(field.data()) : &field);
  }
#else
  (void)entry;
  (void)texts;
#endif
}

const EntryCommon *EntryKindView::find(const AppStores &stores, const std::string &id) const {
  const size_t n = count(stores);
  for (size_t i = 0; i < n; ++i) {
    const EntryCommon &e = at(stores, i);
    if (e.id && *e.id == id)
      return &e;
  }
  return nullptr;
}

const EntryKindView &entryKindView(EntityKind kind) {
  for (const EntryKindView &v : views())
    if (v.kind == kind)
      return v;
  return views()[0];
}

const EntryKindView *entryKindView(const std::string &entityType) {
  for (const EntryKindView &v : views())
    if (entityType == v.entityType)
      return &v;
  return nullptr;
}

QString truncateLine(const QString &text) {
  if (text.size() <= 20)
    return text;
  qsizetype cut = 17;
  if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
    --cut; // keep the pair whole
  return text.left(cut) + QStringLiteral("...");
}

std::optional<int64_t> entryDateKey(const std::optional<std::string> &text) {
  // One reading of dates for every page: a zoned time from another program
  // shows on the local clock, as the home list sorts it.
  if (!text)
    return std::nullopt;
  return localDateKey(*text);
}
