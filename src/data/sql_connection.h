#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace zv {

// Selects rows of one table. `where` is SQL text written by the program with "?" placeholders;
// the values always travel in `whereArgs`, bound, never spliced into the text.
struct QueryOptions {
  std::string where{};
  std::vector<Json> whereArgs{};
  std::string orderBy{};  // column names with ASC or DESC, e.g. "updated_at DESC"
  std::optional<std::int64_t> limit{};
};

// One open SQLite connection with bound-parameter row operations. Rows are JSON objects (column
// name -> value, in column order): integers, reals, texts and null as stored. Values bound from
// JSON: flags as 1/0, lists and objects as their JSON text. Table and column names must be plain
// identifiers; anything else is refused with std::invalid_argument. Every statement is prepared
// once per connection and reused. SQL errors raise SQLite::Exception.
class SqlConnection {
 public:
  explicit SqlConnection(std::shared_ptr<SQLite::Database> database);
  SqlConnection(const SqlConnection&) = delete;  // owns the prepared statements of its connection
  SqlConnection& operator=(const SqlConnection&) = delete;
  ~SqlConnection();

  // The raw connection, for callers that run their own statements.
  SQLite::Database& database() { return *_database; }

  std::vector<Json> query(std::string_view table, const QueryOptions& options = {});
  std::vector<Json> rawQuery(std::string_view sql, const std::vector<Json>& args = {});
  // Runs a statement that returns no rows; answers the number of rows changed.
  std::int64_t execute(std::string_view sql, const std::vector<Json>& args = {});
  // Insert or replace; answers the new row id.
  std::int64_t insert(std::string_view table, const Json& values);
  // Answers the number of rows changed.
  std::int64_t update(std::string_view table, const Json& values, std::string_view where,
                      const std::vector<Json>& whereArgs);
  // No `where` deletes every row; answers the number of rows deleted.
  std::int64_t deleteRows(std::string_view table, std::string_view where = {}, const std::vector<Json>& whereArgs = {});
  std::int64_t countRows(std::string_view table);
  std::int64_t userVersion();

  // Runs `body` in one transaction: committed when it returns, rolled back when it throws (the
  // error goes on to the caller).
  void transaction(const std::function<void(SqlConnection&)>& body);

 private:
  SQLite::Statement& prepared(const std::string& sql);
  std::vector<Json> runQuery(const std::string& sql, const std::vector<Json>& args);
  std::int64_t runExecute(const std::string& sql, const std::vector<Json>& args);

  std::shared_ptr<SQLite::Database> _database;
  std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>> _statements;
};

// Whether `name` can stand in SQL as a table or column name (letters, digits and "_", not
// starting with a digit).
bool isSqlIdentifier(std::string_view name);

}  // namespace zv
