#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "data/sql_connection.h"

namespace zv {

// The process's one door to the local SQLite database "zephyn_vantor.db": it finds the database
// folder, opens the file (creating it and bringing its schema to version 5 through the migration
// scripts), and offers row operations, the local player, saved decks, the card catalogue rows and
// statistics. The connection opens on first use and stays open for the process.
//
// Operations are tasks. Open errors, migration errors and SQL errors reach the awaiter; a locked
// primary file is not an error: the process then works on a fallback file of its own.
class DatabaseHelper {
 public:
  DatabaseHelper(const DatabaseHelper&) = delete;  // one door per process
  DatabaseHelper& operator=(const DatabaseHelper&) = delete;

  // App-only: the local database door of the app (decks, cards, settings); matches receive their
  // cards before they start and never open it.
  static DatabaseHelper& instance();
  // Closes the connection and forgets the folder, as at process start (tests).
  static void resetInstance();

  // Fixes the database folder from the environment, once per process; later calls do nothing.
  // Runs before anything touches the file (the open runs it too).
  static void initializeDatabaseFactory();
  // The folder fixed by initializeDatabaseFactory (empty before it).
  static std::filesystem::path databaseDirectory();
  // The primary file's path (after initializeDatabaseFactory).
  static std::filesystem::path databasePath();
  // The file the open connection works on: the primary or this process's fallback; empty when
  // nothing is open.
  static std::filesystem::path openDatabasePath();

  // The open connection, opening (creating, migrating) it on first use. A failed open caches
  // nothing: the next call tries again.
  Task<std::shared_ptr<SqlConnection>> database();

  Task<std::vector<Json>> query(std::string table, QueryOptions options = {});
  Task<std::vector<Json>> rawQuery(std::string sql, std::vector<Json> args = {});
  // Insert or replace; the new row id.
  Task<std::int64_t> insert(std::string table, Json values);
  Task<std::int64_t> update(std::string table, Json values, std::string where, std::vector<Json> whereArgs);
  // Without `where`, every row; the number of rows deleted.
  Task<std::int64_t> deleteRows(std::string table, std::string where = {}, std::vector<Json> whereArgs = {});
  // Runs `body` in one transaction on the open connection (rolled back when it throws).
  Task<void> transaction(std::function<void(SqlConnection&)> body);

  // The first row of local_player, or none.
  Task<std::optional<Json>> getLocalPlayer();
  // Inserts `values` when there is no local player yet, else updates the row with their player_id.
  Task<void> upsertLocalPlayer(Json values);
  Task<std::vector<std::string>> listTables();
  bool databaseExists() const;
  std::uint64_t getDatabaseSize() const;
  // database_name, database_version, database_size_bytes, database_size_mb (two decimals, as
  // text), player_count, deck_count, card_count, match_count, story_chapter_count. A missing table
  // raises.
  Task<Json> getDatabaseStats();
  // Closes the connection and deletes the primary file (with its journal); nothing happens when the
  // file does not exist. The next use creates a new file.
  Task<void> deleteDatabase();

  // Saved decks (table local_decks). A save under a stored name updates that row and keeps its
  // deck id and creation time; the answer is the deck id.
  Task<std::int64_t> saveDeck(DeckSaveRequest deck);
  Task<std::optional<SavedDeck>> loadDeck(std::string deckName);
  Task<std::optional<SavedDeck>> loadDeckById(std::int64_t deckId);
  // Raw rows (deck_contents and socket_slots still JSON text), newest updated_at first.
  Task<std::vector<Json>> getAllDecks();
  Task<std::int64_t> deleteDeck(std::string deckName);

  // Card catalogue rows: every available card by name, and one card by id whatever its
  // availability.
  Task<std::vector<Json>> getAllCards();
  Task<std::optional<Json>> getCardById(std::string cardId);

  // The platform side of the door.
  static void ensureDatabaseDirectory(const std::filesystem::path& folder);
  // Deletes the fallback files ("zephyn_vantor_*.db") of processes that are no longer running;
  // a file whose lock a running process holds is kept.
  static void cleanupFallbackDatabaseFiles(const std::filesystem::path& folder);
  static bool fileExists(const std::filesystem::path& path);
  static std::uint64_t getFileSize(const std::filesystem::path& path);

 private:
  DatabaseHelper() = default;

  static std::filesystem::path _getAppDatabaseDirectory();
  static std::int64_t _getPid();
  std::shared_ptr<SqlConnection> _connection();
  std::shared_ptr<SqlConnection> _initDatabase();
  std::shared_ptr<SqlConnection> _openAt(const std::filesystem::path& path);
  static void _onCreate(SqlConnection& connection, int version);
  static void _onUpgrade(SqlConnection& connection, int oldVersion, int newVersion);
  static void _onOpen(SqlConnection& connection);
  static void _runMigration(SqlConnection& connection, std::string_view scriptPath, int number);
  static void _cleanupFallbackDatabases(const std::filesystem::path& folder);
  static SavedDeck _parseDeckRow(const Json& row) { return SavedDeck::fromRow(row); }
};

}  // namespace zv
