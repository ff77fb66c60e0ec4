/*
 * Runs transactions over a bounded pool of PostgreSQL connections. runTransaction leases a
 * connection, gives the callback a session on it and commits once the callback returns. Afterwards
 * the connection goes back to the pool, or is dropped and its slot freed if it is lost or its
 * commit is in doubt. Failures reported by pqxx leave as SqlError, with a kind where the caller
 * can act on it.
 */
#include "server/store/postgres_database.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <unordered_map>

namespace zv::server {

namespace {

SqlError toSqlError(const pqxx::unique_violation& error) {
  return SqlError(error.what(), SqlError::Kind::uniqueViolation);
}

}  // namespace

// One server connection with the statements it has prepared, by statement text.
class PostgresDatabase::Connection {
 public:
  explicit Connection(const std::string& connectionText) : _connection(connectionText) {
    // Notices ("relation already exists, skipping") are no news for the service's log.
    pqxx::nontransaction quiet(_connection);
    // SET lasts for the whole server session, so once per connection is enough. `quiet` ends with
    // the constructor, which frees the connection for its next transaction; pqxx allows one at a
    // time.
    quiet.exec0("SET client_min_messages TO warning");
  }

  pqxx::connection& connection() { return _connection; }

  // Prepares a text on first use and names it by count: "zv_1", then "zv_2". Entries are never
  // removed, so names do not repeat, and each distinct text stays prepared as long as the
  // connection lives. Values belong in parameters, not in the text.
  const std::string& statementName(std::string_view sql) {
    auto found = _statementNames.find(std::string(sql));
    if (found == _statementNames.end()) {
      auto name = "zv_" + std::to_string(_statementNames.size() + 1);
      // Recorded only after preparing succeeded, so a text that failed is tried again next time.
      _connection.prepare(name, std::string(sql));
      found = _statementNames.emplace(std::string(sql), std::move(name)).first;
    }
    return found->second;
  }

 private:
  pqxx::connection _connection;
  std::unordered_map<std::string, std::string> _statementNames;
};

// Borrows the connection and the transaction from runTransaction, so it must not be kept beyond
// the callback.
class PostgresDatabase::Session final : public SqlSession {
 public:
  Session(Connection& connection, pqxx::work& work) : _connection(connection), _work(work) {}

  SqlDialect dialect() const override { return SqlDialect::postgres; }

  SqlRows query(std::string_view sql, const SqlParams& params) override {
    const auto result = _run(sql, params);
    SqlRows rows;
    rows.reserve(result.size());
    for (const auto& row : result) {
      std::vector<SqlValue> values;
      values.reserve(row.size());
      for (const auto& field : row) {
        if (field.is_null()) {
          values.emplace_back(std::monostate{});
        } else {
          // Numbers are kept as text too. The copy lets the rows outlive the pqxx result.
          values.emplace_back(std::string(field.c_str(), field.size()));
        }
      }
      rows.emplace_back(std::move(values));
    }
    return rows;
  }

  std::int64_t execute(std::string_view sql, const SqlParams& params) override {
    return static_cast<std::int64_t>(_run(sql, params).affected_rows());
  }

  // Sent unprepared, since a prepared statement can hold only one command and a script may hold
  // several.
  void executeScript(std::string_view sql) override { _work.exec(std::string(sql)); }

 private:
  pqxx::result _run(std::string_view sql, const SqlParams& params) {
    const auto& name = _connection.statementName(sql);
    // Every value goes over as text; the server reads it as the type its column or expression needs.
    std::vector<std::string> texts;
    // Owns the characters that `values` points into, so the pointers are taken in a second pass,
    // once it has stopped growing.
    texts.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) {
      if (const auto* number = std::get_if<std::int64_t>(&param)) {
        texts.push_back(std::to_string(*number));
      } else if (const auto* text = std::get_if<std::string>(&param)) {
        texts.push_back(*text);
      } else {
        // Only a placeholder that keeps the indexes aligned; the null pointer below is what sends
        // NULL. Parameters 7, null and "a" become "7", null and "a".
        texts.emplace_back();
      }
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      values.push_back(std::holds_alternative<std::monostate>(params[i]) ? nullptr : texts[i].c_str());
    }
    return _work.exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
  }

  Connection& _connection;
  pqxx::work& _work;
};

PostgresDatabase::PostgresDatabase(std::string connection, std::size_t poolSize)
    : _connectionText(std::move(connection)), _poolSize(std::max<std::size_t>(poolSize, 1)) {
  try {
    // One connection is opened at once so that a bad setting fails here; the others are opened on
    // demand. The size is at least 1, as a pool of 0 could never lease.
    _idle.push_back(std::make_unique<Connection>(_connectionText));
  } catch (const std::exception& error) {
    throw SqlError(std::string("cannot connect to PostgreSQL: ") + error.what());
  }
}

// Defined here because destroying the idle connections needs the complete Connection type.
PostgresDatabase::~PostgresDatabase() = default;

std::unique_ptr<PostgresDatabase::Connection> PostgresDatabase::_lease() {
  std::unique_lock lock(_mutex);
  // Leased plus idle is the number of slots in use. With a pool of 4, three leased and none idle,
  // a fourth is opened; with four leased the caller waits.
  _released.wait(lock, [this] { return !_idle.empty() || _leased + _idle.size() < _poolSize; });
  // Counted before the lock is released, so no other thread claims the same slot while this one
  // connects.
  ++_leased;
  if (!_idle.empty()) {
    auto connection = std::move(_idle.back());
    _idle.pop_back();
    return connection;
  }
  // Connecting can take long and must not hold up the pool. _forget also locks the mutex itself,
  // so it must be free by then.
  lock.unlock();
  try {
    return std::make_unique<Connection>(_connectionText);
  } catch (const std::exception& error) {
    _forget();
    throw SqlError(std::string("cannot connect to PostgreSQL: ") + error.what());
  }
}

void PostgresDatabase::_giveBack(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(_mutex);
    --_leased;
    _idle.push_back(std::move(connection));
  }
  _released.notify_one();
}

// Frees the slot without returning a connection, so a waiting thread may open a new one.
void PostgresDatabase::_forget() {
  {
    std::lock_guard lock(_mutex);
    --_leased;
  }
  _released.notify_one();
}

void PostgresDatabase::runTransaction(const std::function<void(SqlSession&)>& work) {
  auto connection = _lease();
  // The transaction lives inside the try block, so it is rolled back and closed before a handler
  // passes the connection on. pqxx::failure is the base of the pqxx errors caught before it and
  // has to come after them.
  try {
    pqxx::work transaction(connection->connection());
    Session session(*connection, transaction);
    work(session);
    transaction.commit();
  } catch (const pqxx::broken_connection& error) {
    _forget();
    throw SqlError(std::string("lost the PostgreSQL connection: ") + error.what());
  } catch (const pqxx::unique_violation& error) {
    _giveBack(std::move(connection));
    throw toSqlError(error);
  } catch (const pqxx::transaction_rollback& error) {
    // The server has undone the transaction, as after a deadlock or serialization failure, so the
    // caller may run the work again; this method does not.
    _giveBack(std::move(connection));
    throw SqlError(error.what(), SqlError::Kind::retryable);
  } catch (const pqxx::in_doubt_error& error) {
    // Whether the commit took is unknown: the connection is dropped and the call fails.
    _forget();
    throw SqlError(error.what());
  } catch (const pqxx::failure& error) {
    _giveBack(std::move(connection));
    throw SqlError(error.what());
  } catch (...) {
    // Covers what the callback itself throws: its changes are rolled back and the exception passes
    // on unchanged.
    _giveBack(std::move(connection));
    throw;
  }
  _giveBack(std::move(connection));
}

}  // namespace zv::server
