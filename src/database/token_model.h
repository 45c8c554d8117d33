/*
 * Declares the API token record and its traits: kind Token, serviceName as the title, and the
 * field list that fields() returns.
 */
#pragma once

#include "database/entry_model.h"

// An API token.
struct Token : EntryRecord<Token> {
  std::string serviceName;
  std::string keyType;
  std::string tokenValue;
  std::optional<std::string> expirationDate;
  std::optional<std::string> notes;
};

template <> struct EntryTraits<Token> {
  static constexpr EntityKind kind = EntityKind::Token;
  static constexpr auto title = &Token::serviceName;
  static const std::vector<FieldDef<Token>> &fields();
};
