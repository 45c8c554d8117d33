/*
 * An API-token record: service name, key type, token value, optional expiry date and notes on top
 * of the shared entry base, filled by the full constructor; EntryTraits<Token> gives its kind, its
 * field list and the service name as its title.
 */
#pragma once

#include "core/model/entry_model.h"

// An API token.
struct Token : EntryRecord<Token> {
  std::string serviceName;
  std::string keyType;
  std::string tokenValue;
  // Kept as text, like the timestamps; nullopt when no date is given, which is not the same as an
  // empty string.
  std::optional<std::string> expirationDate;
  std::optional<std::string> notes;

  Token() = default;
  QUORV_RECORD_WIPES_TEXTS(Token)
  Token(std::optional<std::string> idIn, std::string serviceNameIn, std::string keyTypeIn,
        std::string tokenValueIn, std::optional<std::string> expirationDateIn,
        std::optional<std::string> notesIn, std::optional<std::string> tagsIn, bool isFavoriteIn,
        std::string createdAtIn, std::string modifiedAtIn, int64_t modificationCountIn)
      : EntryRecord(std::move(idIn), std::move(tagsIn), isFavoriteIn, std::move(createdAtIn),
                    std::move(modifiedAtIn), modificationCountIn),
        serviceName(std::move(serviceNameIn)), keyType(std::move(keyTypeIn)),
        tokenValue(std::move(tokenValueIn)), expirationDate(std::move(expirationDateIn)),
        notes(std::move(notesIn)) {}
};

template <> struct EntryTraits<Token> {
  static constexpr EntryKind kind = EntryKind::Token;
  static constexpr auto title = &Token::serviceName;
  static const std::vector<FieldDef<Token>> &fields();
};
