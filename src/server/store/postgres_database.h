#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/sql_database.h"

namespace zv::server {

// PostgreSQL through libpqxx: a pool of connections that the storage threads lease one at a time,
// so instances that share the database hold no state of their own. The connection text (a libpq
// URI or key=value list) may carry a password and is never logged.
class PostgresDatabase final : public SqlDatabase {
 public:
  // Connects once at once, so that a wrong address fails at start. Throws SqlError.
  PostgresDatabase(std::string connection, std::size_t poolSize);
  PostgresDatabase(const PostgresDatabase&) = delete;  // owns its connections
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;
  ~PostgresDatabase() override;

  SqlDialect dialect() const override { return SqlDialect::postgres; }

 protected:
  void runTransaction(const std::function<void(SqlSession&)>& work) override;

 private:
  class Connection;
  class Session;

  std::unique_ptr<Connection> _lease();
  void _giveBack(std::unique_ptr<Connection> connection);
  void _forget();

  std::string _connectionText;
  std::size_t _poolSize;
  std::mutex _mutex;
  std::condition_variable _released;
  std::vector<std::unique_ptr<Connection>> _idle;
  std::size_t _leased = 0;
};

}  // namespace zv::server
