// The file reader's own JSON parser against nlohmann's, on small texts: the
// same tree, kinds of value included, or a refusal from both. Small inputs
// keep the runs many; the vault file target covers the large ones.
#include "core/database/vault_file.h"
#include "core/util/json_reader.h"
#include "fuzz_seeds.h"

#include <cstdint>

namespace {

constexpr int kReaderDepth = 16;

// The same kinds of value all the way down (dump() writes a signed and an
// unsigned 5 alike).
bool sameKinds(const ColumnMap &a, const ColumnMap &b) {
  if (a.type() != b.type() || a.size() != b.size())
    return false;
  if (a.is_object()) {
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !sameKinds(*ia, *ib))
        return false;
  } else if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameKinds(a[i], b[i]))
        return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string deepest = std::string(kReaderDepth, '[') + std::string(kReaderDepth, ']');
  writeSeedsIfAsked({
      "{}",
      "[]",
      R"({"credentials":[{"id":"01J0000000000000000000000A","service_name":"Correo \u00f1and\u00fa",)"
      R"("password":"p\"ss\\w0rd","is_favorite":1,"tags":"work, home","deleted":0}],"notes":[],)"
      R"("entity_tags":[{"entity_id":"01J0000000000000000000000A","tag_id":"T","entity_type":"credential"}]})",
      R"([0,-0,5,-5,18446744073709551615,18446744073709551616,-9223372036854775809,1.5,-2e-3,1E400,0.1e+2])",
      R"(["\u0000\b\f\n\r\t\/","\ud83d\udd11","\ud83d","\udd11x","l\u00ednea 1\nl\u00ednea 2"])",
      R"({"a":true,"b":false,"c":null,"a":"again"})",
      " \t\r\n{ \"k\" : [ 1 , { } , [ ] ] } \n",
      deepest,
      "[" + deepest + "]",
      R"({"a":[1,2,})",
      "\"\xC3\x28\"",
      "01",
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  if (!vault_file::nestingWithin(bytes, kReaderDepth))
    return 0;
  const std::optional<ColumnMap> mine = json_reader::parse(bytes, kReaderDepth);
  const ColumnMap theirs = ColumnMap::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (theirs.is_discarded() != !mine ||
      (mine && (mine->dump() != theirs.dump() || !sameKinds(*mine, theirs))))
    __builtin_trap();
  return 0;
}
