#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zv::server {

// The two databases the account service keeps its records in: one embedded file for a single
// instance, or a PostgreSQL server that several instances share.
enum class SqlDialect { sqlite, postgres };

// A value bound to a statement or read from a row: null, an integer or a text. Booleans are stored
// as 0 and 1 and times as milliseconds since the Unix epoch, so both databases hold the same rows.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlParams = std::vector<SqlValue>;

// A statement or a connection the database refused. The text is the database's reason; the
// statements carry placeholders only, so it never holds a bound value.
class SqlError : public std::runtime_error {
 public:
  enum class Kind {
    other,
    uniqueViolation,  // a row with that key exists already
    retryable,        // a deadlock or serialisation failure: the transaction can run again
  };

  explicit SqlError(const std::string& message, Kind kind = Kind::other) : std::runtime_error(message), _kind(kind) {}
  Kind kind() const { return _kind; }

 private:
  Kind _kind;
};

// One row of a result, read by column position. A text column read as an integer is parsed,
// since PostgreSQL hands every value over as text.
class SqlRow {
 public:
  explicit SqlRow(std::vector<SqlValue> values) : _values(std::move(values)) {}

  std::size_t size() const { return _values.size(); }
  bool isNull(std::size_t column) const;
  // Throw SqlError for a null or a value of the other kind.
  std::string text(std::size_t column) const;
  std::int64_t integer(std::size_t column) const;
  std::optional<std::string> optionalText(std::size_t column) const;
  std::optional<std::int64_t> optionalInteger(std::size_t column) const;
  const SqlValue& value(std::size_t column) const { return _values.at(column); }

 private:
  std::vector<SqlValue> _values;
};

using SqlRows = std::vector<SqlRow>;

// One transaction on one connection. Statements are written by the program with the placeholders
// $1, $2 ... in both dialects; values always travel bound, never in the text. Each statement text
// is prepared once per connection and reused.
class SqlSession {
 public:
  virtual ~SqlSession() = default;

  virtual SqlDialect dialect() const = 0;
  virtual SqlRows query(std::string_view sql, const SqlParams& params) = 0;
  // A statement that returns no rows; answers the number of rows it changed.
  virtual std::int64_t execute(std::string_view sql, const SqlParams& params) = 0;
  // Several statements without parameters, as the schema migrations are written.
  virtual void executeScript(std::string_view sql) = 0;

  SqlRows query(std::string_view sql) { return query(sql, {}); }
  std::int64_t execute(std::string_view sql) { return execute(sql, {}); }
  // The first row, or nullopt when there is none.
  std::optional<SqlRow> queryOne(std::string_view sql, const SqlParams& params);
};

// The storage port of the account service: a pool of connections to one database. Calls block the
// calling thread, so the service runs them on its storage threads, never on the network loop.
class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;

  virtual SqlDialect dialect() const = 0;

  // Runs `work` in one transaction on a connection of the pool: committed when it returns, rolled
  // back when it throws (the error goes on to the caller). A transaction the database aborted as a
  // deadlock or serialisation failure runs again, a few times, before its error is passed on.
  // SQLite transactions take the write lock at once, so two of them never interleave.
  void transact(const std::function<void(SqlSession&)>& work);

  // The same, answering what `work` returns.
  template <typename F>
  auto transaction(F&& work) -> decltype(work(std::declval<SqlSession&>())) {
    using Result = decltype(work(std::declval<SqlSession&>()));
    if constexpr (std::is_void_v<Result>) {
      transact(work);
    } else {
      std::optional<Result> result;
      transact([&](SqlSession& session) { result.emplace(work(session)); });
      return std::move(*result);
    }
  }

 protected:
  // One attempt: begin, run `work`, commit; roll back and rethrow on error.
  virtual void runTransaction(const std::function<void(SqlSession&)>& work) = 0;
};

// "FOR UPDATE SKIP LOCKED" where rows can be locked (PostgreSQL), nothing in SQLite, whose
// transactions already hold the one write lock.
std::string_view skipLockedClause(SqlDialect dialect);
// "FOR UPDATE" where rows can be locked, nothing in SQLite.
std::string_view forUpdateClause(SqlDialect dialect);

}  // namespace zv::server
