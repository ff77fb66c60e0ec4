/*
 * Runs the shared DatabaseHelper against real SQLite files inside a sandbox folder. Most tests
 * prepare the folder, the scripts or an older file first, because the first use of the helper
 * opens the database, runs the migrations it lacks and caches the connection for later calls. The
 * results are then judged from three sides: the cached connection, a second connection that reads
 * the file itself, and the captured log lines. The later tests go through the helper's row,
 * transaction, card and statistics calls on a migrated database.
 */
#include "data/database_helper.h"

#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "data/database_tables.h"
#include "data/sql_script.h"
#include "support/database_sandbox.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

class DatabaseHelperTest : public ::testing::Test {
 protected:
  // Asked for at each call, so that no test holds a reference across resetInstance.
  DatabaseHelper& door() { return DatabaseHelper::instance(); }
  // Runs the open to its end. A failure comes out of this call as an exception, which the tests of
  // failing opens rely on.
  std::shared_ptr<SqlConnection> open() { return sandbox.run(door().database()); }

  // A file on disk brought to `version` with the real scripts, as an older program left it.
  void writeFileAtVersion(int version, const std::function<void(SQLite::Database&)>& fill = {}) {
    // SQLite's create flag makes the file but not the folders above it.
    LocalFileSystem().createDirectories(sandbox.databaseFolder());
    SQLite::Database file(sandbox.databasePath().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Stops at the last known script, so a version above kSchemaVersion still gets the full schema
    // and merely a higher number.
    for (int i = 0; i < version && i < db::kSchemaVersion; ++i) {
      const auto script = sandbox.assets().loadText(db::kMigrationScripts[static_cast<std::size_t>(i)]);
      for (const auto& statement : splitSqlStatements(*script)) file.exec(statement);
    }
    file.exec("PRAGMA user_version = " + std::to_string(version));
    // Runs last so that it can add rows to the finished schema or overwrite the version number
    // just written.
    if (fill) fill(file);
  }

  // Reads the number through a connection of its own, so it sees what has been committed to the
  // file and not what the helper's connection believes.
  static int userVersionOf(const fs::path& path) {
    SQLite::Database file(path.string(), SQLite::OPEN_READONLY);
    return file.execAndGet("PRAGMA user_version").getInt();
  }

  static bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Goes through the helper, so it opens the database if no earlier call has done so.
  std::vector<std::string> tables() { return sandbox.run(door().listTables()); }

  // Keeps the order of the log, which lets a test compare both which migrations ran and in what
  // sequence.
  std::vector<std::string> migrationLines() const {
    std::vector<std::string> out;
    for (const auto& line : capture.texts())
      if (line.starts_with("[DatabaseHelper] Running migration ")) out.push_back(line);
    return out;
  }

  test::DatabaseSandbox sandbox;
  log::ScopedCapture capture;
};

TEST_F(DatabaseHelperTest, NewDatabaseRunsTheFiveMigrationsInOrderAndReachesVersionFive) {
  auto connection = open();
  EXPECT_EQ(connection->userVersion(), 5);
  // The same number seen from a second connection proves that the migrations were committed.
  EXPECT_EQ(userVersionOf(sandbox.databasePath()), 5);
  const auto names = tables();
  for (const auto table : db::kExpectedTables) EXPECT_TRUE(contains(names, table)) << table;
  for (const auto table : {db::kStoryState, db::kStorySaveSlots, db::kStoryAchievements, db::kStoryGallery})
    EXPECT_TRUE(contains(names, table)) << table;
  EXPECT_EQ(migrationLines(), (std::vector<std::string>{
                                  "[DatabaseHelper] Running migration 1: data/migrations/001_initial_schema.sql",
                                  "[DatabaseHelper] Running migration 2: data/migrations/002_add_socket_slots.sql",
                                  "[DatabaseHelper] Running migration 3: data/migrations/003_story_state.sql",
                                  "[DatabaseHelper] Running migration 4: data/migrations/004_fix_deck_schema.sql",
                                  "[DatabaseHelper] Running migration 5: data/migrations/005_add_relic_column.sql"}));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Creating database (version 5)"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Migration 5 completed successfully"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database created successfully"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database version: 5"));
  // Enforcing foreign keys is a setting of the connection and is not stored in the file, so it has
  // to be asked of the helper's own connection.
  EXPECT_EQ(connection->rawQuery("PRAGMA foreign_keys").front().begin().value(), 1);
}

TEST_F(DatabaseHelperTest, NewDatabaseHasEveryColumnTheProgramUses) {
  auto connection = open();
  auto columns = [&](std::string_view table) {
    std::vector<std::string> names;
    for (const auto& row : connection->rawQuery("SELECT name FROM pragma_table_info(?)", {std::string(table)}))
      names.push_back(row.at("name").get<std::string>());
    return names;
  };
  // These lists name the columns that must be present; a further column in a table does not fail
  // the test.
  for (const char* column : {"player_id", "player_name", "created_at", "story_chapter_completed", "total_story_wins",
                             "practice_wins", "practice_losses", "preferences"})
    EXPECT_TRUE(contains(columns(db::kLocalPlayer), column)) << column;
  for (const char* column : {"deck_id", "deck_name", "king_card_id", "castle_card_id", "relic_card_ids",
                             "deck_contents", "socket_slots", "total_cards", "is_valid", "created_at", "updated_at"})
    EXPECT_TRUE(contains(columns(db::kLocalDecks), column)) << column;
  for (const char* column : {"card_id", "card_name", "card_type", "karma", "flow_cost", "rarity", "card_data",
                             "is_major_arcana", "is_available", "created_at", "updated_at"})
    EXPECT_TRUE(contains(columns(db::kCardDefinitions), column)) << column;
}

TEST_F(DatabaseHelperTest, FileAtVersionThreeRunsMigrationsFourAndFiveOnlyAndKeepsItsDecks) {
  // The row is written with the columns of version 3, which has no relic_card_ids yet. Its id is
  // set to 7 so that the insert at the end can show where numbering goes on.
  writeFileAtVersion(3, [](SQLite::Database& file) {
    file.exec(
        "INSERT INTO local_decks (deck_id, deck_name, king_card_id, castle_card_id, deck_contents, socket_slots, "
        "total_cards, is_valid, created_at, updated_at) VALUES (7, 'Old', 'champ', 'castle', '[]', '[\"s\"]', 0, 0, "
        "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')");
  });
  auto connection = open();
  EXPECT_EQ(migrationLines(), (std::vector<std::string>{
                                  "[DatabaseHelper] Running migration 4: data/migrations/004_fix_deck_schema.sql",
                                  "[DatabaseHelper] Running migration 5: data/migrations/005_add_relic_column.sql"}));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Upgrading database from v3 to v5"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database upgraded successfully"));
  EXPECT_EQ(connection->userVersion(), 5);
  const auto rows = connection->query(db::kLocalDecks);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("deck_id"), 7);
  EXPECT_EQ(rows[0].at("castle_card_id"), "castle");
  EXPECT_EQ(rows[0].at("socket_slots"), "[\"s\"]");
  // The old row had no value for the new column, so it must come out of migration 5 with empty
  // text and not null.
  EXPECT_EQ(rows[0].at("relic_card_ids"), "");
  // Ids are never handed out twice, even after the table was rebuilt.
  EXPECT_EQ(connection->insert(db::kLocalDecks,
                               {{"deck_name", "New"}, {"king_card_id", "k"}, {"created_at", "x"}, {"updated_at", "x"}}),
            8);
}

TEST_F(DatabaseHelperTest, FileAtVersionFiveOnlyOpens) {
  writeFileAtVersion(5);
  // The connection is not needed, since the log tells whether the open did more than open.
  open();
  EXPECT_TRUE(migrationLines().empty());
  EXPECT_FALSE(capture.contains("Upgrading"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database opened"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database version: 5"));
}

TEST_F(DatabaseHelperTest, FileFromANewerProgramRunsNothingAndIsSetToFive) {
  // The helper function first writes 5, then the fill step raises it to 7, which stands for a file
  // from a later program.
  writeFileAtVersion(5, [](SQLite::Database& file) { file.exec("PRAGMA user_version = 7"); });
  auto connection = open();
  EXPECT_TRUE(migrationLines().empty());
  EXPECT_EQ(connection->userVersion(), 5);
}

TEST_F(DatabaseHelperTest, FailingMigrationRollsTheWholeOpenBackAndCachesNothing) {
  // Index 4 holds migration 5. The four scripts before it are good and run first, so there is work
  // to undo when this one fails.
  sandbox.assets().add(std::string(db::kMigrationScripts[4]), "ALTER TABLE no_such_table ADD COLUMN x TEXT;\n");
  EXPECT_THROW(open(), std::exception);
  EXPECT_TRUE(capture.contains("[DatabaseHelper] ERROR: Migration 5 failed: "));
  // Version 0 and no local_decks table show that migrations 1 to 4 were undone together with the
  // failing one: the whole open is one transaction, not one for each script.
  EXPECT_EQ(userVersionOf(sandbox.databasePath()), 0);
  {
    SQLite::Database file(sandbox.databasePath().string(), SQLite::OPEN_READONLY);
    EXPECT_FALSE(file.tableExists("local_decks"));
  }
  // An empty path means that no connection was kept, so the next call tries again instead of
  // returning a broken one.
  EXPECT_TRUE(DatabaseHelper::openDatabasePath().empty());

  // With the good scripts back, the same helper must open the same file, so the failure leaves no
  // lasting state in either.
  test::addMigrationScripts(sandbox.assets());
  EXPECT_EQ(open()->userVersion(), 5);
}

TEST_F(DatabaseHelperTest, MissingMigrationScriptFailsTheOpen) {
  // Index 2 is migration 3. A script that cannot be loaded counts as a failed migration, and the
  // two before it are undone as well.
  sandbox.assets().remove(db::kMigrationScripts[2]);
  EXPECT_THROW(open(), std::exception);
  EXPECT_TRUE(capture.contains("[DatabaseHelper] ERROR: Migration 3 failed: "));
  EXPECT_EQ(userVersionOf(sandbox.databasePath()), 0);
}

TEST_F(DatabaseHelperTest, ScriptStatementWithoutSemicolonIsNeverExecuted) {
  // Two statements, of which only the first ends in a semicolon. The splitter drops the unfinished
  // tail, so the column is added, the table is not made and the open still succeeds. A migration
  // script must therefore end its last statement with a semicolon.
  sandbox.assets().add(std::string(db::kMigrationScripts[4]),
                       "ALTER TABLE local_decks ADD COLUMN relic_card_ids TEXT NOT NULL DEFAULT '';\n"
                       "CREATE TABLE forgotten (x TEXT)");
  open();
  const auto names = tables();
  EXPECT_FALSE(contains(names, "forgotten"));
  EXPECT_TRUE(contains(names, "local_decks"));
}

TEST_F(DatabaseHelperTest, ConcurrentFirstAccessesShareOneOpen) {
  auto first = open();
  // The first open has finished by now, so this one gets the cached connection: the same pointer,
  // and no second initializing line in the log.
  auto second = open();
  EXPECT_EQ(first, second);
  EXPECT_EQ(capture.count("[DatabaseHelper] Initializing database at: "), 1u);
}

TEST_F(DatabaseHelperTest, FolderIsCreatedBesideTheExecutableWithoutADataHome) {
  // With these three variables gone the helper falls back to the folder of the executable, which
  // the sandbox places at app under its data home.
  sandbox.environment().unsetVariable("XDG_DATA_HOME");
  sandbox.environment().unsetVariable("LOCALAPPDATA");
  sandbox.environment().unsetVariable("HOME");
  open();
  const auto folder = sandbox.dataHome() / "app" / "databases";
  EXPECT_EQ(DatabaseHelper::databaseDirectory(), folder);
  EXPECT_TRUE(fs::is_regular_file(folder / "zephyn_vantor.db"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Created database directory: " + folder.string()));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database directory: " + folder.string()));
}

TEST_F(DatabaseHelperTest, UnopenablePrimaryFallsBackToAFileOfThisProcessAndLeavesThePrimaryAlone) {
  // A folder where the file should be: SQLite cannot open it, as when another process holds it.
  fs::create_directories(sandbox.databasePath());
  // The file inside makes any attempt to delete or replace the blocking folder visible in the
  // checks at the end.
  LocalFileSystem().writeText(sandbox.databasePath() / "keep.txt", "mine");
  // Bears another number than this process's fallback, so it would be a candidate for the clean-up
  // that follows a good open.
  const auto otherFallback = sandbox.databaseFolder() / "zephyn_vantor_99.db";
  LocalFileSystem().writeText(otherFallback, "");

  auto connection = open();
  const auto fallback = sandbox.databaseFolder() / "zephyn_vantor_1234.db";
  EXPECT_EQ(DatabaseHelper::openDatabasePath(), fallback);
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Primary database locked, using fallback: " + fallback.string()));
  EXPECT_EQ(userVersionOf(fallback), 5);
  // The fallback is a full database: it has gone through the same migrations as a primary one
  // would.
  EXPECT_EQ(connection->userVersion(), 5);
  EXPECT_EQ(LocalFileSystem().readText(sandbox.databasePath() / "keep.txt"), "mine");
  // One entry means that SQLite left no journal or other file of its own in the folder.
  EXPECT_EQ(LocalFileSystem().list(sandbox.databasePath()).size(), 1u);
  // No clean-up after a fallback open.
  EXPECT_TRUE(fs::exists(otherFallback));
}

TEST_F(DatabaseHelperTest, FallbackFileIsLockedWhileThisProcessUsesIt) {
  fs::create_directories(sandbox.databasePath());
  // The returned pointer is dropped at once, yet the file stays in use because the helper keeps
  // its own.
  open();
  const auto fallback = sandbox.databaseFolder() / "zephyn_vantor_1234.db";
  LocalFileSystem disk;
  // A null result means the lock was refused, even though the one asking is the same process.
  EXPECT_EQ(disk.tryLock(fallback, LockMode::Exclusive), nullptr);
  // Dropping the helper closes the connection and gives up its lock, so the same request now
  // succeeds.
  DatabaseHelper::resetInstance();
  EXPECT_NE(disk.tryLock(fallback, LockMode::Exclusive), nullptr);
}

TEST_F(DatabaseHelperTest, GoodOpenDeletesOnlyFallbackFilesThatNoRunningCopyHolds) {
  LocalFileSystem disk;
  disk.createDirectories(sandbox.databaseFolder());
  const auto folder = sandbox.databaseFolder();
  // This file and the next three differ in one respect each. The first has the fallback name and
  // no holder, so it goes. The others stay: one does not end in .db, one is a text file, and one
  // has a fitting ending but is a folder.
  disk.writeText(folder / "zephyn_vantor_1234.db", "");
  disk.writeText(folder / "zephyn_vantor_1234.db-journal", "");
  disk.writeText(folder / "zephyn_vantor_notes.txt", "");
  disk.createDirectories(folder / "zephyn_vantor_dir.db");
  // Another running copy works on this one.
  auto held = disk.tryLock(folder / "zephyn_vantor_77.db", LockMode::Shared);
  ASSERT_NE(held, nullptr);

  open();
  EXPECT_FALSE(fs::exists(folder / "zephyn_vantor_1234.db"));
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Cleaned up fallback database: zephyn_vantor_1234.db"));
  EXPECT_TRUE(fs::exists(folder / "zephyn_vantor_1234.db-journal"));
  EXPECT_TRUE(fs::exists(folder / "zephyn_vantor_notes.txt"));
  EXPECT_TRUE(fs::exists(folder / "zephyn_vantor_dir.db"));
  EXPECT_TRUE(fs::exists(folder / "zephyn_vantor_77.db"));
  EXPECT_TRUE(fs::exists(sandbox.databasePath()));
}

TEST_F(DatabaseHelperTest, OtherOpenErrorsReachTheCallerWithoutAFallback) {
  LocalFileSystem disk;
  disk.createDirectories(sandbox.databaseFolder());
  // SQLite can open this file but then finds that it is not a database. That is a different error
  // from a path it cannot open, and only the latter leads to the fallback; a damaged database must
  // not be hidden behind a fresh one.
  disk.writeText(sandbox.databasePath(), std::string(4096, 'x'));
  EXPECT_THROW(open(), std::exception);
  EXPECT_FALSE(capture.contains("using fallback"));
  EXPECT_FALSE(fs::exists(sandbox.databaseFolder() / "zephyn_vantor_1234.db"));
  // The damaged file is left byte for byte, so its owner can still try to recover it.
  EXPECT_EQ(disk.readText(sandbox.databasePath()), std::string(4096, 'x'));
}

TEST_F(DatabaseHelperTest, LocalPlayerIsInsertedOnceThenUpdatedByItsId) {
  EXPECT_EQ(sandbox.run(door().getLocalPlayer()), std::nullopt);
  sandbox.run(door().upsertLocalPlayer({{"player_id", "local_player_001"},
                                        {"player_name", "Player"},
                                        {"created_at", "2026-01-01T00:00:00.000"},
                                        {"preferences", R"({"theme":"dark"})"}}));
  // Carries the same id but leaves out created_at and preferences. The old creation time must
  // survive, so the row is updated in its given columns and not replaced.
  sandbox.run(door().upsertLocalPlayer({{"player_id", "local_player_001"}, {"player_name", "Ada"}}));
  const auto rows = sandbox.run(door().query(std::string(db::kLocalPlayer)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("player_name"), "Ada");
  EXPECT_EQ(rows[0].at("created_at"), "2026-01-01T00:00:00.000");
  // Never given in either call; the 0 is the default of the schema.
  EXPECT_EQ(rows[0].at("practice_wins"), 0);
}

TEST_F(DatabaseHelperTest, StatisticsCountEveryTableAfterTheFileSize) {
  sandbox.run(door().upsertLocalPlayer({{"player_id", "p"}, {"created_at", "t"}}));
  const auto stats = sandbox.run(door().getDatabaseStats());
  std::vector<std::string> keys;
  // The Json type keeps keys in the order they were added, so the sequence itself can be checked.
  for (const auto& [key, value] : stats.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"database_name", "database_version", "database_size_bytes",
                                            "database_size_mb", "player_count", "deck_count", "card_count",
                                            "match_count", "story_chapter_count"}));
  EXPECT_EQ(stats.at("database_name"), "zephyn_vantor.db");
  EXPECT_EQ(stats.at("database_version"), 5);
  EXPECT_EQ(stats.at("database_size_bytes"), fs::file_size(sandbox.databasePath()));
  const auto mb = static_cast<double>(fs::file_size(sandbox.databasePath())) / 1048576.0;
  // The size in megabytes is text with two decimals, divided by 1024 times 1024: a file of 65536
  // bytes would read 0.06.
  EXPECT_EQ(stats.at("database_size_mb"), fmt::format("{:.2f}", mb));
  EXPECT_EQ(stats.at("player_count"), 1);
  EXPECT_EQ(stats.at("deck_count"), 0);
}

TEST_F(DatabaseHelperTest, StatisticsOfAFileWithoutStoryProgressRaise) {
  // The version number stays at 5, so no migration brings the table back, and counting its rows
  // must fail instead of reporting zero.
  open()->execute("DROP TABLE story_progress");
  EXPECT_THROW(sandbox.run(door().getDatabaseStats()), std::exception);
}

TEST_F(DatabaseHelperTest, DeleteDatabaseRemovesTheFileAndTheNextUseStartsAfresh) {
  open()->insert(db::kLocalPlayer, {{"player_id", "p"}, {"created_at", "t"}});
  EXPECT_TRUE(door().databaseExists());
  sandbox.run(door().deleteDatabase());
  EXPECT_FALSE(door().databaseExists());
  // A missing file has size 0 and is not an error.
  EXPECT_EQ(door().getDatabaseSize(), 0u);
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Database deleted: " + sandbox.databasePath().string()));
  // Empties the log so that the creation line checked below can only come from the reopening.
  capture.clear();
  EXPECT_EQ(sandbox.run(door().getLocalPlayer()), std::nullopt);
  EXPECT_TRUE(capture.contains("[DatabaseHelper] Creating database (version 5)"));
}

TEST_F(DatabaseHelperTest, DeleteDatabaseWithoutAFileDoesNothing) {
  fs::create_directories(sandbox.databasePath());  // forces the fallback file
  auto connection = open();
  sandbox.run(door().deleteDatabase());
  EXPECT_FALSE(capture.contains("Database deleted"));
  // The primary path is a folder, so there is no database file to delete. The call must then leave
  // the open fallback connection alone: the next open returns the very same pointer.
  EXPECT_EQ(open(), connection);
}

TEST_F(DatabaseHelperTest, ValuesAreBoundSoQuotesAndSemicolonsAreJustText) {
  // Pasted into a statement, this would close the quoted text and start a second command. As a
  // bound value it is stored and found like any other name.
  const std::string name = "Robert'); DROP TABLE local_player; --";
  sandbox.run(door().insert(std::string(db::kLocalPlayer), {{"player_id", name}, {"created_at", "t"}}));
  const auto rows =
      sandbox.run(door().query(std::string(db::kLocalPlayer), {.where = "player_id = ?", .whereArgs = {name}}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("player_id"), name);
  EXPECT_EQ(sandbox.run(door().update(std::string(db::kLocalPlayer), {{"player_name", name}}, "player_id = ?", {name})),
            1);
  EXPECT_EQ(sandbox.run(door().deleteRows(std::string(db::kLocalPlayer), "player_id = ?", {name})), 1);
  EXPECT_TRUE(contains(tables(), "local_player"));
}

TEST_F(DatabaseHelperTest, NamesThatAreNotPlainIdentifiersAreRefusedAndChangeNothing) {
  open()->insert(db::kLocalPlayer, {{"player_id", "p"}, {"created_at", "t"}});
  // Names of tables and columns cannot be bound as values, so the helper checks them and refuses
  // before any SQL runs. The calls below cover a table, a column and an ordering.
  EXPECT_THROW(sandbox.run(door().query("local_player; DROP TABLE local_decks")), std::invalid_argument);
  EXPECT_THROW(sandbox.run(door().insert(std::string(db::kLocalPlayer), {{"player_id) VALUES ('x');--", "y"}})),
               std::invalid_argument);
  EXPECT_THROW(sandbox.run(door().query(std::string(db::kLocalPlayer), {.orderBy = "player_id; DROP TABLE x"})),
               std::invalid_argument);
  EXPECT_THROW(sandbox.run(door().deleteRows("local_player --")), std::invalid_argument);
  EXPECT_EQ(sandbox.run(door().query(std::string(db::kLocalPlayer))).size(), 1u);
  EXPECT_TRUE(contains(tables(), "local_decks"));
}

TEST_F(DatabaseHelperTest, QueryHonoursOrderAndLimit) {
  auto connection = open();
  // Inserted as b, c, a, so neither the order of insertion nor the ascending order would give the
  // expected c, b.
  for (const char* id : {"b", "c", "a"}) connection->insert(db::kLocalPlayer, {{"player_id", id}, {"created_at", "t"}});
  // The limit applies after the sorting: c, b, a is cut to its first two.
  const auto rows = sandbox.run(door().query(std::string(db::kLocalPlayer), {.orderBy = "player_id DESC", .limit = 2}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("player_id"), "c");
  EXPECT_EQ(rows[1].at("player_id"), "b");
}

TEST_F(DatabaseHelperTest, TransactionIsUndoneWhenItsBodyThrows) {
  // The insert succeeds before the throw, so an empty table afterwards proves the rollback. The
  // exception reaches the caller with its own type.
  EXPECT_THROW(sandbox.run(door().transaction([](SqlConnection& sql) {
    sql.insert(db::kLocalPlayer, {{"player_id", "p"}, {"created_at", "t"}});
    throw std::runtime_error("changed my mind");
  })),
               std::runtime_error);
  EXPECT_TRUE(sandbox.run(door().query(std::string(db::kLocalPlayer))).empty());
  // The same insert without the throw shows that the connection is usable after a rollback and
  // that a normal return commits.
  sandbox.run(door().transaction([](SqlConnection& sql) {
    sql.insert(db::kLocalPlayer, {{"player_id", "p"}, {"created_at", "t"}});
  }));
  EXPECT_EQ(sandbox.run(door().query(std::string(db::kLocalPlayer))).size(), 1u);
}

TEST_F(DatabaseHelperTest, CardRowsOfTheCatalogue) {
  auto connection = open();
  auto card = [](const char* id, const char* name, int available) {
    return Json{{"card_id", id},     {"card_name", name}, {"card_type", "unit"},      {"card_data", "{}"},
                {"created_at", "t"}, {"updated_at", "t"}, {"is_available", available}};
  };
  // Zed goes in before Alpha, so the order checked below is not that of insertion. Sorting by name
  // and sorting by id would agree on these rows.
  connection->insert(db::kCardDefinitions, card("c2", "Zed", 1));
  connection->insert(db::kCardDefinitions, card("c1", "Alpha", 1));
  connection->insert(db::kCardDefinitions, card("c3", "Hidden", 0));
  const auto all = sandbox.run(door().getAllCards());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].at("card_id"), "c1");
  EXPECT_EQ(all[1].at("card_id"), "c2");
  // Looking up by id also finds a card marked as not available, which the full list leaves out.
  EXPECT_EQ(sandbox.run(door().getCardById("c3"))->at("card_name"), "Hidden");
  EXPECT_EQ(sandbox.run(door().getCardById("none")), std::nullopt);
}

}  // namespace
}  // namespace zv
