/*
 * Opens, migrates and serves the local SQLite database. Row operations go through _connection,
 * which returns the cached connection or runs _initDatabase: fix the folder, try the primary file,
 * and on a can't-open error work on a fallback file named after the process. _openAt brings the
 * schema up to date in one transaction before the connection is handed out. The state lives in one
 * static DoorState rather than in the helper object, so the static methods and the instance see
 * the same folder, path and connection.
 */
#include "data/database_helper.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "core/text/format.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"
#include "data/database_folders.h"
#include "data/database_tables.h"
#include "data/sql_script.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// The database lives on disk whatever file system the rest of the program is given: SQLite opens
// the file itself.
LocalFileSystem& disk() {
  static LocalFileSystem files;
  return files;
}

// State shared by the static and instance methods. It has no mutex, so calls that touch it must
// not overlap on different threads.
struct DoorState {
  bool factoryInitialized = false;
  fs::path folder;
  fs::path openPath;
  std::shared_ptr<SqlConnection> connection;
  // Held while this process works on its fallback file, so that other copies leave it alone.
  std::unique_ptr<FileLock> fallbackLock;
};

DoorState& door() {
  static DoorState state;
  return state;
}

void closeConnection() {
  auto& state = door();
  // The connection goes before the lock, so the fallback file is not offered to another copy's
  // cleanup while this one still has it open. This drops the door's own reference; a caller that
  // still holds the shared pointer keeps the connection alive.
  state.connection.reset();
  state.fallbackLock.reset();
  state.openPath.clear();
}

// The primary file is held by another process: SQLite cannot open it.
bool isLockedFileError(const std::exception& error) {
  if (const auto* sqlError = dynamic_cast<const SQLite::Exception*>(&error)) {
    // The low byte is SQLite's primary result code, so extended codes match too:
    // SQLITE_CANTOPEN_ISDIR is 526, and 526 & 0xff is 14, SQLITE_CANTOPEN.
    if ((sqlError->getErrorCode() & 0xff) == SQLITE_CANTOPEN) return true;
  }
  // Errors that do not arrive as a SQLite::Exception with that code are recognised by SQLite's
  // message or the number in the text.
  const std::string_view text = error.what();
  return text.find("unable to open database file") != std::string_view::npos ||
         text.find("code 14") != std::string_view::npos;
}

bool isFallbackFileName(std::string_view name) {
  return name.starts_with(db::kFallbackPrefix) && name.ends_with(db::kFallbackSuffix);
}

}  // namespace

DatabaseHelper& DatabaseHelper::instance() {
  static DatabaseHelper helper;
  return helper;
}

void DatabaseHelper::resetInstance() {
  closeConnection();
  // Clears the initialized flag as well, so the next use reads the folder from the environment
  // again.
  door() = DoorState{};
}

void DatabaseHelper::initializeDatabaseFactory() {
  auto& state = door();
  // Later changes to the environment have no effect on the folder until resetInstance.
  if (state.factoryInitialized) return;
  state.factoryInitialized = true;
  state.folder = _getAppDatabaseDirectory();
  log::info("[DatabaseHelper] Using the desktop SQLite binding (SQLite {})", sqlite3_libversion());
  log::info("[DatabaseHelper] Database directory: {}", state.folder.string());
}

fs::path DatabaseHelper::databaseDirectory() { return door().folder; }

fs::path DatabaseHelper::databasePath() { return door().folder / db::kDatabaseFileName; }

fs::path DatabaseHelper::openDatabasePath() { return door().openPath; }

fs::path DatabaseHelper::_getAppDatabaseDirectory() { return databaseFolder(Environment::instance()); }

std::int64_t DatabaseHelper::_getPid() {
  if (auto pid = Environment::instance().processId()) return *pid;
  // Without a process id, the clock's last five millisecond digits stand in for it: 1767225600123
  // gives 123. This makes a name clash unlikely, not impossible.
  return Clock::instance().epochMillis() % 100000;
}

void DatabaseHelper::ensureDatabaseDirectory(const fs::path& folder) {
  if (disk().isDirectory(folder)) return;
  disk().createDirectories(folder);
  log::info("[DatabaseHelper] Created database directory: {}", folder.string());
}

void DatabaseHelper::cleanupFallbackDatabaseFiles(const fs::path& folder) {
  if (!disk().isDirectory(folder)) return;
  for (const auto& entry : disk().list(folder)) {
    // Other files in the folder, the primary included, must not match the fallback name pattern,
    // since what matches here is deleted.
    if (!entry.isFile || !isFallbackFileName(entry.name)) continue;
    const auto path = folder / entry.name;
    // A running copy holds its fallback's lock; deleting the file under it would lose its data.
    auto lock = disk().tryLock(path, LockMode::Exclusive);
    // No lock means that another holder has the file, so it is left for a later start.
    if (!lock) continue;
    try {
      disk().removeFile(path);
      log::info("[DatabaseHelper] Cleaned up fallback database: {}", entry.name);
    } catch (const FileSystemError&) {
      // Still in use by a copy that the lock cannot see; it is tried again at the next start.
    }
  }
}

void DatabaseHelper::_cleanupFallbackDatabases(const fs::path& folder) {
  // Cleanup is housekeeping: an error here must not make an open that already succeeded fail.
  try {
    cleanupFallbackDatabaseFiles(folder);
  } catch (const std::exception& e) {
    log::warning("[DatabaseHelper] Fallback cleanup error (non-fatal): {}", e.what());
  }
}

bool DatabaseHelper::fileExists(const fs::path& path) { return disk().isFile(path); }

// A file whose size cannot be read counts as 0 bytes.
std::uint64_t DatabaseHelper::getFileSize(const fs::path& path) { return disk().fileSize(path).value_or(0); }

std::shared_ptr<SqlConnection> DatabaseHelper::_connection() {
  auto& state = door();
  // The assignment happens after _initDatabase returns, so when that throws the pointer stays null
  // and the next call starts over.
  if (!state.connection) state.connection = _initDatabase();
  return state.connection;
}

std::shared_ptr<SqlConnection> DatabaseHelper::_initDatabase() {
  // Does nothing when the folder is already fixed, so callers need no set-up call before their
  // first query.
  initializeDatabaseFactory();
  auto& state = door();
  const auto folder = state.folder;
  ensureDatabaseDirectory(folder);
  const auto path = folder / db::kDatabaseFileName;
  log::info("[DatabaseHelper] Initializing database at: {}", path.string());
  try {
    auto connection = _openAt(path);
    state.openPath = path;
    // Runs after the primary has opened, when this process needs no fallback of its own.
    _cleanupFallbackDatabases(folder);
    return connection;
  } catch (const std::exception& e) {
    // Other errors, such as a syntax error in a migration, go to the caller; moving to a fallback
    // would hide them behind an empty database.
    if (!isLockedFileError(e)) throw;
  }
  // The process id in the name gives each running copy its own file. A fallback is temporary: a
  // later start that opens the primary deletes it once its lock is free.
  const auto fallback = folder / fmt::format("{}{}{}", db::kFallbackPrefix, _getPid(), db::kFallbackSuffix);
  log::warning("[DatabaseHelper] Primary database locked, using fallback: {}", fallback.string());
  // Asked for before the open, to leave no gap in which another copy's cleanup could take the
  // file. Shared mode is enough to make that cleanup's exclusive request fail.
  auto lock = disk().tryLock(fallback, LockMode::Shared);
  auto connection = _openAt(fallback);
  // The state changes only after the open has succeeded; if _openAt throws, the local lock is
  // released and the door stays closed.
  state.fallbackLock = std::move(lock);
  state.openPath = fallback;
  return connection;
}

std::shared_ptr<SqlConnection> DatabaseHelper::_openAt(const fs::path& path) {
  auto database = std::make_shared<SQLite::Database>(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  auto connection = std::make_shared<SqlConnection>(std::move(database));
  // SQLite keeps this number in the file header and reports 0 for a new file, which is how
  // creation is told from an upgrade.
  const auto stored = connection->userVersion();
  if (stored != db::kSchemaVersion) {
    try {
      // One exclusive transaction covers the migrations and the version number, so other processes
      // never see a half-built schema. Scripts run inside it and must not contain a BEGIN of their
      // own, because SQLite does not nest transactions that way.
      connection->execute("BEGIN EXCLUSIVE");
      if (stored == 0) {
        _onCreate(*connection, db::kSchemaVersion);
      } else if (stored > 0 && stored < db::kSchemaVersion) {
        _onUpgrade(*connection, static_cast<int>(stored), db::kSchemaVersion);
      }
      // The version is a constant of the program, not outside data.
      connection->execute(fmt::format("PRAGMA user_version = {}", db::kSchemaVersion));
      // SQLite treats user_version as part of the transaction, so the schema and its number are
      // stored together or not at all.
      connection->execute("COMMIT");
    } catch (...) {
      try {
        connection->execute("ROLLBACK");
      } catch (const std::exception&) {
        // SQLite may have rolled back already; the file keeps its old version either way.
      }
      // The original error goes on to the caller, and the connection closes as its last reference
      // goes.
      throw;
    }
  }
  // Must follow the COMMIT: SQLite ignores a change of foreign_keys inside a transaction.
  _onOpen(*connection);
  return connection;
}

void DatabaseHelper::_onCreate(SqlConnection& connection, int version) {
  log::info("[DatabaseHelper] Creating database (version {})", version);
  // A new file runs the whole chain from script 0, so it reaches the same schema as an upgraded
  // one. Scripts that have shipped must keep their place in the table.
  for (int i = 0; i < db::kSchemaVersion && i < version; ++i)
    _runMigration(connection, db::kMigrationScripts[static_cast<std::size_t>(i)], i + 1);
  log::info("[DatabaseHelper] Database created successfully");
}

void DatabaseHelper::_onUpgrade(SqlConnection& connection, int oldVersion, int newVersion) {
  log::info("[DatabaseHelper] Upgrading database from v{} to v{}", oldVersion, newVersion);
  // Index i holds the step from version i to i + 1. From version 3 to 5 it runs indexes 3 and 4,
  // logged as migrations 4 and 5.
  for (int i = oldVersion; i < newVersion && i < db::kSchemaVersion; ++i)
    _runMigration(connection, db::kMigrationScripts[static_cast<std::size_t>(i)], i + 1);
  log::info("[DatabaseHelper] Database upgraded successfully");
}

void DatabaseHelper::_runMigration(SqlConnection& connection, std::string_view scriptPath, int number) {
  log::info("[DatabaseHelper] Running migration {}: {}", number, scriptPath);
  try {
    const auto script = AssetBundle::instance().loadText(scriptPath);
    // Thrown inside the try, so a missing script is logged and passed on like a failing statement.
    if (!script) throw std::runtime_error(fmt::format("Migration script not found: {}", scriptPath));
    for (const auto& statement : splitSqlStatements(*script)) {
      const auto trimmed = trimWhitespace(statement);
      if (trimmed.empty() || trimmed.starts_with("--")) continue;
      connection.database().exec(std::string(trimmed));
    }
    log::info("[DatabaseHelper] Migration {} completed successfully", number);
  } catch (const std::exception& e) {
    log::error("[DatabaseHelper] ERROR: Migration {} failed: {}", number, e.what());
    // Rethrown so that _openAt rolls back the earlier steps of this run too.
    throw;
  }
}

void DatabaseHelper::_onOpen(SqlConnection& connection) {
  log::info("[DatabaseHelper] Database opened");
  // The setting belongs to the connection, not the file, so it is needed on every open. Migrations
  // run before it is switched on.
  connection.execute("PRAGMA foreign_keys = ON");
  log::info("[DatabaseHelper] Database version: {}", connection.userVersion());
}

Task<std::shared_ptr<SqlConnection>> DatabaseHelper::database() { co_return _connection(); }

Task<std::vector<Json>> DatabaseHelper::query(std::string table, QueryOptions options) {
  // The parameters are taken by value throughout because the coroutine frame then owns them, and
  // the caller's temporaries may be gone when the task runs. The SQLite call itself blocks the
  // thread that runs it.
  co_return _connection()->query(table, options);
}

Task<std::vector<Json>> DatabaseHelper::rawQuery(std::string sql, std::vector<Json> args) {
  co_return _connection()->rawQuery(sql, args);
}

Task<std::int64_t> DatabaseHelper::insert(std::string table, Json values) {
  co_return _connection()->insert(table, values);
}

Task<std::int64_t> DatabaseHelper::update(std::string table, Json values, std::string where,
                                          std::vector<Json> whereArgs) {
  co_return _connection()->update(table, values, where, whereArgs);
}

Task<std::int64_t> DatabaseHelper::deleteRows(std::string table, std::string where, std::vector<Json> whereArgs) {
  co_return _connection()->deleteRows(table, where, whereArgs);
}

Task<void> DatabaseHelper::transaction(std::function<void(SqlConnection&)> body) {
  // `body` should use the connection it is given and finish its work before returning, since the
  // transaction ends with this call.
  _connection()->transaction(body);
  co_return;
}

Task<std::optional<Json>> DatabaseHelper::getLocalPlayer() {
  auto rows = _connection()->query(db::kLocalPlayer, {.limit = 1});
  if (rows.empty()) co_return std::nullopt;
  co_return std::move(rows.front());
}

Task<void> DatabaseHelper::upsertLocalPlayer(Json values) {
  auto existing = co_await getLocalPlayer();
  if (!existing) {
    _connection()->insert(db::kLocalPlayer, values);
  } else {
    // The check above accepts whichever row exists, but the update matches by id: with "p1"
    // stored, values for "p2" change no row.
    _connection()->update(db::kLocalPlayer, values, "player_id = ?", {values.value("player_id", Json())});
  }
}

Task<std::vector<std::string>> DatabaseHelper::listTables() {
  std::vector<std::string> names;
  // SQLite's own tables, such as sqlite_sequence, are listed too when they exist.
  for (const auto& row : _connection()->rawQuery("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
    names.push_back(row.at("name").get<std::string>());
  co_return names;
}

bool DatabaseHelper::databaseExists() const {
  // Fixes the folder first, since databasePath would otherwise build on an empty one. The check
  // neither opens nor creates the file.
  initializeDatabaseFactory();
  return fileExists(databasePath());
}

std::uint64_t DatabaseHelper::getDatabaseSize() const {
  initializeDatabaseFactory();
  return getFileSize(databasePath());
}

Task<Json> DatabaseHelper::getDatabaseStats() {
  // Opened before the size is read, so on a first run the file has already been created and
  // migrated.
  auto connection = _connection();
  const auto size = getDatabaseSize();
  Json stats = Json::object();
  stats["database_name"] = db::kDatabaseFileName;
  stats["database_version"] = db::kSchemaVersion;
  stats["database_size_bytes"] = size;
  // 1572864 bytes become "1.50"; the value is text, so the two decimals survive in the JSON.
  stats["database_size_mb"] = formatFixed(static_cast<double>(size) / 1048576.0, 2);
  stats["player_count"] = connection->countRows(db::kLocalPlayer);
  stats["deck_count"] = connection->countRows(db::kLocalDecks);
  stats["card_count"] = connection->countRows(db::kCardDefinitions);
  stats["match_count"] = connection->countRows(db::kMatchHistory);
  stats["story_chapter_count"] = connection->countRows(db::kStoryProgress);
  co_return stats;
}

Task<void> DatabaseHelper::deleteDatabase() {
  initializeDatabaseFactory();
  const auto path = databasePath();
  // Leaves before closing anything, so without a primary file a connection to a fallback stays
  // open.
  if (!fileExists(path)) co_return;
  // Must come before the removal: Windows refuses to delete an open file, and elsewhere the old
  // connection would go on writing to a file that no longer has a name.
  closeConnection();
  disk().removeFile(path);
  // A journal left beside a new, empty file would be replayed into it.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) disk().removeFile(fs::path(path.string() + suffix));
  log::info("[DatabaseHelper] Database deleted: {}", path.string());
}

Task<std::vector<Json>> DatabaseHelper::getAllCards() {
  co_return _connection()->query(db::kCardDefinitions,
                                 {.where = "is_available = ?", .whereArgs = {1}, .orderBy = "card_name ASC"});
}

Task<std::optional<Json>> DatabaseHelper::getCardById(std::string cardId) {
  auto rows = _connection()->query(db::kCardDefinitions, {.where = "card_id = ?", .whereArgs = {cardId}, .limit = 1});
  if (rows.empty()) co_return std::nullopt;
  // The row is moved out of the local result, which ends here anyway, to spare a copy of the JSON.
  co_return std::move(rows.front());
}

}  // namespace zv
