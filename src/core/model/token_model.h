#pragma once

#include "core/model/entry_model.h"

// An API token.
struct Token : EntryRecord<Token> {
  std::string serviceName;
  std::string keyType;
  std::string tokenValue;
  std::optional<std::string> expirationDate;
  std::optional<std::string> notes;

  Token() = default;
  QUORV_RECORD_WIPES_TEXTS(Token)
  Token(std::optional<std::string> id, std::string serviceName, std::string keyType, std::string tokenValue,
        std::optional<std::string> expirationDate, std::optional<std::string> notes,
        std::optional<std::string> tags, bool isFavorite, std::string createdAt, std::string modifiedAt,
        int64_t modificationCount)
      : EntryRecord(std::move(id), std::move(tags), isFavorite, std::move(createdAt), std::move(modifiedAt),
                    modificationCount),
        serviceName(std::move(serviceName)), keyType(std::move(keyType)), tokenValue(std::move(tokenValue)),
        expirationDate(std::move(expirationDate)), notes(std::move(notes)) {}
};

template <> struct EntryTraits<Token> {
  static constexpr EntryKind kind = EntryKind::Token;
  static constexpr auto title = &Token::serviceName;
  static const std::vector<FieldDef<Token>> &fields();
};
