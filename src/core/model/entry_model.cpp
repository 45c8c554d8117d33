// Each kind described once: its columns in table order, with how each is
// stored and read. Everything else (SQL, cipher, maps, stores) follows these.
#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/tag_model.h"
#include "core/model/token_model.h"

namespace entry_detail {
void typeError(const char *column, const ColumnMap &value) {
  throw ConversionError(std::string("type '") + value.type_name() + "' is not a valid value for '" + column +
                        "'");
}

std::string textForm(const ColumnMap &value) {
  if (value.is_string())
    return value.get<std::string>();
  if (value.is_number_unsigned())
    return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer())
    return std::to_string(value.get<int64_t>());
  return value.dump(); // floats, true/false, lists and maps
}
} // namespace entry_detail

namespace {
using C = Cipher;
using P = Presence;

// Every table starts with "id" and ends with the same five columns; only the
// kind's own columns in between differ. Credentials keep their dates
// encrypted and may lack them and the count.
enum class Tail { Credential, Other };

template <class R> std::vector<FieldDef<R>> columns(std::initializer_list<FieldDef<R>> own, Tail tail) {
  const bool cred = tail == Tail::Credential;
  const FieldDef<R> tailDefs[] = {
      {"tags", &R::tags, C::WhenPresent, P::Optional},
      {"is_favorite", &R::isFavorite, C::Plain, P::Flag},
      {"created_at", &R::createdAt, cred ? C::Always : C::Plain, cred ? P::Optional : P::Required},
      {"modified_at", &R::modifiedAt, cred ? C::Always : C::Plain, cred ? P::Optional : P::Required},
      {"modification_count", &R::modificationCount, C::Plain, cred ? P::Optional : P::ZeroWhenMissing},
  };
  // Sized once and filled in place: growing by range inserts makes GCC's
  // optimiser see bounds that do not exist (-Warray-bounds in Release).
  std::vector<FieldDef<R>> f;
  f.reserve(1 + own.size() + std::size(tailDefs));
  f.push_back({"id", &R::id, C::Plain, P::Id});
  for (const FieldDef<R> &d : own)
    f.push_back(d);
  for (const FieldDef<R> &d : tailDefs)
    f.push_back(d);
  return f;
}
} // namespace

// The tables are never destroyed: records wipe their texts through them, also
// records in static storage that go after these would have at exit.
const std::vector<FieldDef<Credential>> &EntryTraits<Credential>::fields() {
  using R = Credential;
  static const auto &f = *new auto(columns<R>({{"service_name", &R::serviceName, C::Always, P::Required},
                                               {"username", &R::username, C::Always, P::Required},
                                               {"email", &R::email, C::Always, P::Required},
                                               {"password", &R::password, C::Always, P::Required}},
                                              Tail::Credential));
  return f;
}

const std::vector<FieldDef<DatabaseAccess>> &EntryTraits<DatabaseAccess>::fields() {
  using R = DatabaseAccess;
  static const auto &f = *new auto(columns<R>({{"host", &R::host, C::Always, P::Required},
                                               {"port", &R::port, C::Always, P::Required},
                                               {"username", &R::username, C::Always, P::Required},
                                               {"password", &R::password, C::Always, P::Required},
                                               {"db_name", &R::dbName, C::Always, P::Required},
                                               {"db_type", &R::dbType, C::Always, P::Required},
                                               {"notes", &R::notes, C::WhenPresent, P::Optional}},
                                              Tail::Other));
  return f;
}

const std::vector<FieldDef<Note>> &EntryTraits<Note>::fields() {
  using R = Note;
  static const auto &f = *new auto(columns<R>(
      {{"title", &R::title, C::Always, P::Required}, {"content", &R::content, C::Always, P::Required}},
      Tail::Other));
  return f;
}

const std::vector<FieldDef<ServerAccess>> &EntryTraits<ServerAccess>::fields() {
  using R = ServerAccess;
  static const auto &f = *new auto(columns<R>({{"host", &R::host, C::Always, P::Required},
                                               {"username", &R::username, C::Always, P::Required},
                                               {"password_or_key", &R::passwordOrKey, C::Always, P::Required},
                                               {"port", &R::port, C::Always, P::Required},
                                               {"provider", &R::provider, C::Always, P::Required},
                                               {"notes", &R::notes, C::WhenPresent, P::Optional}},
                                              Tail::Other));
  return f;
}

const std::vector<FieldDef<Token>> &EntryTraits<Token>::fields() {
  using R = Token;
  static const auto &f =
      *new auto(columns<R>({{"service_name", &R::serviceName, C::Always, P::Required},
                            {"key_type", &R::keyType, C::Always, P::Required},
                            {"token_value", &R::tokenValue, C::Always, P::Required},
                            {"expiration_date", &R::expirationDate, C::WhenPresent, P::Optional},
                            {"notes", &R::notes, C::WhenPresent, P::Optional}},
                           Tail::Other));
  return f;
}

const KindInfo &kindInfo(EntityKind kind) {
  using namespace entry_detail;
  static const KindInfo infos[] = {
      [] {
        KindInfo info = makeKindInfo<Credential>("credentials", "credential");
        info.zeroFillsFlagAndCount = true;
        info.updateSetsId = false;
        return info;
      }(),
      makeKindInfo<DatabaseAccess>("databases", "database"),
      makeKindInfo<Note>("notes", "note"),
      makeKindInfo<ServerAccess>("servers", "server"),
      makeKindInfo<Token>("tokens", "token"),
  };
  return infos[static_cast<int>(kind)];
}

Tag Tag::fromMap(const ColumnMap &row) {
  auto text = [&](const char *key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string())
      entry_detail::typeError(key, it == row.end() ? ColumnMap() : *it);
    return it->get<std::string>();
  };
  return Tag{text("id"), text("name")};
}
