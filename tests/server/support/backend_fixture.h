#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store/deck_store.h"
#include "server/store/schema.h"
#include "server/store/user_store.h"
#include "server/support/test_database.h"

namespace zv::server::test {

inline constexpr std::int64_t kNow = 1767225600LL * 1000;  // 2026-01-01T00:00:00Z, in milliseconds

// A migrated, empty database of the case's backend, with builders for accounts and decks.
class BackendFixture : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(testDatabase);
    database = testDatabase.open();
    migrateSchema(*database);
  }

  // An account at `elo` (the store makes every account at the starting rating).
  UserRecord addUser(const std::string& name, std::int64_t elo = 1000) {
    auto user = *UserStore(*database).createUser(name, name + "@example.org", "argon2id-hash", kNow);
    if (elo != user.currentElo) {
      database->transact([&](SqlSession& session) {
        session.execute("UPDATE users SET current_elo = $2, peak_elo = $2 WHERE id = $1", {user.id, elo});
      });
      user.currentElo = elo;
    }
    return user;
  }

  DeckRecord addDeck(const UserRecord& owner, const std::string& name = "Deck") {
    DeckRecord deck{.userId = owner.id,
                    .name = name,
                    .cardIds = std::vector<std::string>(60, "major_fool"),
                    .kingCardId = "champion_knight",
                    .castleCardId = "castle_keep"};
    return DeckStore(*database).createDeck(deck, kNow);
  }

  // Every value of every row of the service's tables, as text, to search for what must not be there.
  std::vector<std::string> everyStoredText() {
    std::vector<std::string> texts;
    database->transact([&](SqlSession& session) {
      for (const auto table : schemaTables()) {
        for (const auto& row : session.query("SELECT * FROM " + std::string(table))) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            if (!row.isNull(i)) texts.push_back(row.text(i));
          }
        }
      }
    });
    return texts;
  }

  TestDatabase testDatabase{GetParam()};
  std::unique_ptr<SqlDatabase> database;
};

#define ZV_INSTANTIATE_FOR_BOTH_BACKENDS(suite)                                                                       \
  INSTANTIATE_TEST_SUITE_P(                                                                                           \
      Backends, suite, ::testing::Values(::zv::server::test::Backend::sqlite, ::zv::server::test::Backend::postgres), \
      ::zv::server::test::backendName)

}  // namespace zv::server::test
