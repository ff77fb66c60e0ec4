/*
 * Runs the schema migrations on real databases and checks what they leave behind: the recorded
 * version, the tables, the rows kept, and the outcome of a repeated, partial, concurrent or
 * too-new start. The cases share one fixture, which opens a database that nothing has migrated
 * yet, so each case decides how far to migrate before it acts. Work goes through the fixture's
 * `database`, except where several threads start together and each opens its own.
 */
#include "server/store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "server/store/match_journal.h"
#include "server/support/backend_fixture.h"

namespace zv::server {
namespace {

using test::Backend;
using test::TestDatabase;

class Schema : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(testDatabase);
    database = testDatabase.open();
  }

  // The service's tables the database holds, sorted.
  std::vector<std::string> tablesPresent() {
    // Both queries leave out schema_version, the migrations' own bookkeeping, because
    // schemaTables() does not list it and the comparison with that list would fail.
    // current_schema() keeps tables of other PostgreSQL schemas out of the answer.
    const auto sql = database->dialect() == SqlDialect::sqlite
                         ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'schema_version'"
                         : "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                           "AND table_name <> 'schema_version'";
    std::vector<std::string> names;
    database->transact([&](SqlSession& session) {
      for (const auto& row : session.query(sql)) names.push_back(row.text(0));
    });
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before `database`, so the opened database is destroyed first and the object that
  // opened it afterwards.
  TestDatabase testDatabase{GetParam()};
  std::unique_ptr<SqlDatabase> database;
};

TEST_P(Schema, AFreshDatabaseIsCreatedAtTheCurrentVersionWithEveryTable) {
  EXPECT_EQ(schemaVersion(*database), 0);

  migrateSchema(*database);

  EXPECT_EQ(schemaVersion(*database), kSchemaVersion);
  std::vector<std::string> expected(schemaTables().begin(), schemaTables().end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tablesPresent(), expected) << "the table list the tests empty and search follows the migrations";
}

TEST_P(Schema, TheStepsRunInOrderAndEndAtTheCurrentVersion) {
  // Starting from 0 makes 1 the first version allowed, and a gap or a duplicate fails: with 1, 2,
  // 4 the third check compares 4 with 3.
  int previous = 0;
  for (const auto& migration : schemaMigrations()) {
    EXPECT_EQ(migration.version, previous + 1);
    previous = migration.version;
  }
  EXPECT_EQ(previous, kSchemaVersion);
}

TEST_P(Schema, MigratingAgainChangesNothingAndKeepsTheRows) {
  migrateSchema(*database);
  ASSERT_TRUE(UserStore(*database).createUser("ann", "ann@example.org", "hash", test::kNow));

  migrateSchema(*database);

  EXPECT_EQ(schemaVersion(*database), kSchemaVersion);
  EXPECT_TRUE(UserStore(*database).findByName("ann"));
}

TEST_P(Schema, EachStepUpgradesADatabaseLeftAtTheVersionBefore) {
  for (const auto& migration : schemaMigrations()) {
    // The first round asks for version 0, which must leave the fresh database as it is. In later
    // rounds the round before has already reached this version, so this call changes nothing and
    // the next one has a single step to run.
    migrateSchemaTo(*database, migration.version - 1);
    ASSERT_EQ(schemaVersion(*database), migration.version - 1);
    migrateSchemaTo(*database, migration.version);
    EXPECT_EQ(schemaVersion(*database), migration.version);
  }
}

TEST_P(Schema, ADatabaseOfANewerServerIsRefusedAndLeftAlone) {
  migrateSchema(*database);
  database->transact([](SqlSession& session) {
    session.execute("UPDATE schema_version SET version = $1", {std::int64_t{kSchemaVersion + 1}});
  });

  EXPECT_THROW(migrateSchema(*database), SqlError);
  // The refusal must not write the known version back: the higher number has to survive the failed
  // call.
  EXPECT_EQ(schemaVersion(*database), kSchemaVersion + 1);
}

TEST_P(Schema, InstancesStartingTogetherMigrateOnce) {
  constexpr int kInstances = 4;
  std::vector<std::thread> instances;
  // Sized before the threads start, with one slot for each, so they write to separate elements
  // without a lock and the vector does not reallocate under them.
  std::vector<std::string> failures(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    instances.emplace_back([&, i] {
      // An exception that left the thread's function would end the whole test program, so its text
      // is kept and checked after the joins.
      try {
        auto own = testDatabase.open(1);
        migrateSchema(*own);
      } catch (const std::exception& error) {
        failures[static_cast<std::size_t>(i)] = error.what();
      }
    });
  }
  for (auto& instance : instances) instance.join();

  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(schemaVersion(*database), kSchemaVersion);
}

// A match that was running when the server was upgraded: its journal, written while each seat's
// count of frames stood beside the start, rebuilds with those counts after the move to their own rows.
TEST_P(Schema, AJournalWrittenBeforeTheFrameCountsMovedRebuildsWithThem) {
  // At version 2 room_matches still has the seat1_delivered and seat2_delivered columns that the
  // insert below fills.
  migrateSchemaTo(*database, 2);
  database->transact([](SqlSession& session) {
    session.execute(
        "INSERT INTO rooms (id, match_id, kind, status, created_at, updated_at) "
        "VALUES ('room-1', 'match-1', 'lobby', 'playing', 1, 2)");
    session.execute(
        "INSERT INTO room_matches (room_id, seed, seat1_entry, seat2_entry, start_hash, seat1_delivered, "
        "seat2_delivered, started_at, updated_at) VALUES ('room-1', 7, '{}', '[]', 'ab', 3, 4, 1, 2)");
    session.execute(
        "INSERT INTO room_actions (room_id, sequence, seat, action, state_hash) VALUES ('room-1', 1, 2, 'x', 'cd')");
  });

  migrateSchema(*database);

  const auto matches = MatchJournalStore(*database).unfinishedMatches();
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].start.seed, 7);
  // The two seats have different counts, so a migration that swapped them would show up here as
  // {4, 3}.
  EXPECT_EQ(matches[0].delivered, (std::array<std::int64_t, 2>{3, 4}));
  EXPECT_EQ(matches[0].actions,
            (std::vector<JournalAction>{{.sequence = 1, .seat = 2, .action = "x", .stateHash = "cd"}}));
  // Writing 5 and 6 over the migrated 3 and 4 shows that the current store can update the moved
  // counts as well as read them.
  EXPECT_TRUE(MatchJournalStore(*database).write("room-1", JournalWrite{.delivered = {5, 6}}, 3));
  EXPECT_EQ(MatchJournalStore(*database).unfinishedMatches()[0].delivered, (std::array<std::int64_t, 2>{5, 6}));
}

// TEST_P only defines the cases; they run once this line supplies the backends as parameters.
ZV_INSTANTIATE_FOR_BOTH_BACKENDS(Schema);

}  // namespace
}  // namespace zv::server
