#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "server/store/sql_database.h"

namespace zv::server {

// The embedded database: one SQLite file, written through one connection that the storage threads
// take in turn. It suits a single instance; instances that run side by side share PostgreSQL.
class SqliteDatabase final : public SqlDatabase {
 public:
  // Opens the file, creating it and its folder when missing. Throws SqlError.
  explicit SqliteDatabase(const std::filesystem::path& file);
  SqliteDatabase(const SqliteDatabase&) = delete;  // owns the connection and its statements
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase() override;

  SqlDialect dialect() const override { return SqlDialect::sqlite; }

 protected:
  void runTransaction(const std::function<void(SqlSession&)>& work) override;

 private:
  class Connection;

  std::mutex _mutex;
  std::unique_ptr<Connection> _connection;
};

}  // namespace zv::server
