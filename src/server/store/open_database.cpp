/*
 * Chooses the database engine by the form of a single setting text, trying the SQLite prefix
 * before the PostgreSQL forms.
 */
#include "server/store/open_database.h"

#include "server/store/postgres_database.h"
#include "server/store/sqlite_database.h"

namespace zv::server {

namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";

// The '=' that marks a key=value list may stand anywhere, so a path such as "sqlite:a=b.db" would
// match too; openDatabase therefore tests the prefix first.
bool isPostgres(std::string_view setting) {
  return setting.starts_with("postgresql://") || setting.starts_with("postgres://") ||
         setting.find('=') != std::string_view::npos;
}

}  // namespace

std::unique_ptr<SqlDatabase> openDatabase(std::string_view setting, std::size_t poolSize) {
  // A bare "sqlite:" without a file falls through to the throw.
  if (setting.starts_with(kSqlitePrefix) && setting.size() > kSqlitePrefix.size()) {
    return std::make_unique<SqliteDatabase>(std::string(setting.substr(kSqlitePrefix.size())));
  }
  if (isPostgres(setting)) return std::make_unique<PostgresDatabase>(std::string(setting), poolSize);
  throw SqlError("the database setting must be \"sqlite:<file>\" or a PostgreSQL connection");
}

std::string describeDatabase(std::string_view setting) {
  if (setting.starts_with(kSqlitePrefix)) return "SQLite file " + std::string(setting.substr(kSqlitePrefix.size()));
  return "PostgreSQL";
}

}  // namespace zv::server
