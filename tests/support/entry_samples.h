#pragma once

#include "core/model/entry_kinds.h"
#include "core/model/tag_model.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

// One fully filled record per kind, and the column split each table must
// show on disk, written out independently of the kinds' field tables.
template <class R> struct Sample;

template <> struct Sample<Credential> {
  static Credential make(std::optional<std::string> id = std::nullopt) {
    return Credential(id, "GitHub", "ana", "ana@example.com", "s3cr3t-ñ", "work", true,
                      "2024-03-01T10:15:30.123456", "2024-03-02T11:00:00.000", 3);
  }
  static constexpr const char *title = "service_name";
  static std::set<std::string> encrypted() {
    return {"service_name", "username", "email", "password", "created_at", "modified_at", "tags"};
  }
};

template <> struct Sample<DatabaseAccess> {
  static DatabaseAccess make(std::optional<std::string> id = std::nullopt) {
    return DatabaseAccess(id, "db.example.com", "5432", "postgres", "pg-pass", "orders", "PostgreSQL",
                          "primary replica", "work", true, "2024-03-01T10:15:30.123456",
                          "2024-03-02T11:00:00.000", 2);
  }
  static constexpr const char *title = "db_name";
  static std::set<std::string> encrypted() {
    return {"host", "port", "username", "password", "db_name", "db_type", "notes", "tags"};
  }
};

template <> struct Sample<Note> {
  static Note make(std::optional<std::string> id = std::nullopt) {
    return Note(id, "Wifi", "SSID casa, clave 1234", "home", false, "2024-03-01T10:15:30.123",
                "2024-03-01T10:15:30.123", 0);
  }
  static constexpr const char *title = "title";
  static std::set<std::string> encrypted() { return {"title", "content", "tags"}; }
};

template <> struct Sample<ServerAccess> {
  static ServerAccess make(std::optional<std::string> id = std::nullopt) {
    return ServerAccess(id, "10.0.0.7", "root", "ssh-ed25519 AAAA", "22", "Hetzner", "bastion", "infra", true,
                        "2024-03-01T10:15:30", "2024-03-05T09:00:00", 7);
  }
  static constexpr const char *title = "host";
  static std::set<std::string> encrypted() {
    return {"host", "username", "password_or_key", "port", "provider", "notes", "tags"};
  }
};

template <> struct Sample<Token> {
  static Token make(std::optional<std::string> id = std::nullopt) {
    return Token(id, "OpenAI", "API key", "sk-test-123", "2025-01-01T00:00:00.000", "ci only", "dev", false,
                 "2024-03-01T10:15:30", "2024-03-01T10:15:30", 1);
  }
  static constexpr const char *title = "service_name";
  static std::set<std::string> encrypted() {
    return {"service_name", "key_type", "token_value", "expiration_date", "notes", "tags"};
  }
};

namespace entry_samples_detail {
template <class... R>::testing::Types<R...> typesOf(KindList<R...>);
// Naming the size of each kind's sample fails to compile for a kind that has none.
template <class... R> constexpr bool everyKindHasASample(KindList<R...>) {
  return ((sizeof(Sample<R>) > 0) && ...);
}
} // namespace entry_samples_detail
static_assert(entry_samples_detail::everyKindHasASample(EntryRecords{}));

// The registry's records, in its order: typed tests run for every kind.
using AllKinds = decltype(entry_samples_detail::typesOf(EntryRecords{}));

// Field-by-field equality through the column map (records have no == of
// their own, by design).
template <class R> void expectSameFields(const R &a, const R &b) {
  EXPECT_EQ(a.toMap().dump(), b.toMap().dump());
}
