/*
 * Runs the service's statements on one SQLite connection. runTransaction takes the mutex, opens a
 * transaction and hands the connection to the caller's work as its session; query and execute both
 * go through _prepared, which keeps one compiled statement per SQL text. SQLiteCpp exceptions
 * leave as SqlError, whose kind decides whether transact tries again.
 */
#include "server/store/sqlite_database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <string>
#include <unordered_map>

namespace zv::server {

namespace {

// Another process holding the file's write lock is waited for this long before the call fails.
constexpr int kBusyTimeoutMs = 5000;

// The extended code is needed because the plain constraint code also covers foreign key and NOT
// NULL failures, which are no duplicates.
SqlError toSqlError(const SQLite::Exception& error) {
  const auto code = error.getExtendedErrorCode();
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
    return SqlError(error.what(), SqlError::Kind::uniqueViolation);
  }
  if (error.getErrorCode() == SQLITE_BUSY || error.getErrorCode() == SQLITE_LOCKED) {
    return SqlError(error.what(), SqlError::Kind::retryable);
  }
  return SqlError(error.what());
}

}  // namespace

// Has no lock of its own: runTransaction's mutex keeps it to one thread at a time.
class SqliteDatabase::Connection final : public SqlSession {
 public:
  explicit Connection(const std::filesystem::path& file)
      : _database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    _database.setBusyTimeout(kBusyTimeoutMs);
    _database.exec("PRAGMA journal_mode = WAL");
    _database.exec("PRAGMA synchronous = NORMAL");
    // SQLite sets this per connection, normally off; without it the schema's ON DELETE CASCADE
    // would do nothing.
    _database.exec("PRAGMA foreign_keys = ON");
  }

  SqlDialect dialect() const override { return SqlDialect::sqlite; }

  SqlRows query(std::string_view sql, const SqlParams& params) override {
    auto& statement = _prepared(sql, params);
    SqlRows rows;
    const auto columns = statement.getColumnCount();
    while (statement.executeStep()) {
      std::vector<SqlValue> values;
      values.reserve(static_cast<std::size_t>(columns));
      for (int column = 0; column < columns; ++column) {
        // SQLite types each value, not each column, so the kind is asked field by field.
        const auto field = statement.getColumn(column);
        if (field.isNull()) {
          values.emplace_back(std::monostate{});
        } else if (field.isInteger()) {
          values.emplace_back(static_cast<std::int64_t>(field.getInt64()));
        } else {
          values.emplace_back(field.getString());
        }
      }
      rows.emplace_back(std::move(values));
    }
    return rows;
  }

  std::int64_t execute(std::string_view sql, const SqlParams& params) override {
    auto& statement = _prepared(sql, params);
    while (statement.executeStep()) {
    }
    // Rows removed through a cascade are not in this count.
    return _database.getChanges();
  }

  void executeScript(std::string_view sql) override { _database.exec(std::string(sql)); }

  SQLite::Database& database() { return _database; }

 private:
  SQLite::Statement& _prepared(std::string_view sql, const SqlParams& params) {
    auto found = _statements.find(std::string(sql));
    if (found == _statements.end()) {
      found =
          _statements.emplace(std::string(sql), std::make_unique<SQLite::Statement>(_database, std::string(sql))).first;
    }
    auto& statement = *found->second;
    // A step that failed leaves its error on the statement, and SQLite answers it again from the
    // next reset: that error was the earlier call's, already raised, and this call starts afresh.
    (void)statement.tryReset();
    // A reset keeps the old bindings, so they are cleared separately.
    statement.clearBindings();
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers $ parameters by first appearance, so binding goes by name: in "SET
      // password_hash = $2 WHERE id = $1" the first position belongs to $2.
      const auto name = "$" + std::to_string(i + 1);
      const auto& value = params[i];
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        statement.bind(name.c_str(), static_cast<int64_t>(*number));
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        statement.bind(name.c_str(), *text);
      } else {
        statement.bind(name.c_str());
      }
    }
    return statement;
  }

  // Declared before the statements so that it is destroyed after them.
  SQLite::Database _database;
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> _statements;
};

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
  try {
    // A bare file name has no parent path and needs no folder.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    _connection = std::make_unique<Connection>(file);
  } catch (const SQLite::Exception& error) {
    throw toSqlError(error);
  } catch (const std::filesystem::filesystem_error& error) {
    throw SqlError(error.what());
  }
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::runTransaction(const std::function<void(SqlSession&)>& work) {
  // Held until commit or rollback, so `work` must not start another transaction on this database.
  std::lock_guard lock(_mutex);
  auto& connection = *_connection;
  // A failed rollback leaves nothing to undo: SQLite ends a transaction its error aborted.
  const auto rollBack = [&connection] {
    (void)sqlite3_exec(connection.database().getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
  };
  try {
    // Fails in a block of its own, since no transaction is open yet to roll back.
    connection.database().exec("BEGIN IMMEDIATE");
  } catch (const SQLite::Exception& error) {
    throw toSqlError(error);
  }
  try {
    work(connection);
    // Inside the try, so a commit that fails is rolled back too.
    connection.database().exec("COMMIT");
  } catch (const SQLite::Exception& error) {
    rollBack();
    throw toSqlError(error);
  } catch (...) {
    rollBack();
    throw;
  }
}

}  // namespace zv::server
