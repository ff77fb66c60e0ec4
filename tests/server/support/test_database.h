#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "server/store/sql_database.h"
#include "support/temp_folder.h"

namespace zv::server::test {

// The two adapters every storage suite runs on.
enum class Backend { sqlite, postgres };

// "Sqlite" or "Postgres", for the names of parameterised cases.
std::string backendName(const ::testing::TestParamInfo<Backend>& info);
void PrintTo(Backend backend, std::ostream* out);

// The address of the PostgreSQL server the suites use (ZV_TEST_POSTGRES_URL), if one is set.
std::optional<std::string> postgresUrl();

// A fresh, empty database of one backend for one case. PostgreSQL cases get a schema of their
// own in the shared test database, dropped at the end. Without a PostgreSQL server the case fails
// in CI and is skipped, with a message saying how to run it, on a developer's machine.
class TestDatabase {
 public:
  explicit TestDatabase(Backend backend);
  TestDatabase(const TestDatabase&) = delete;  // owns a file or a schema
  TestDatabase& operator=(const TestDatabase&) = delete;
  ~TestDatabase();

  // False when the backend is missing: ZV_REQUIRE_BACKEND then skips or fails the case.
  bool available() const { return _available; }
  bool mustFail() const { return _mustFail; }
  const std::string& unavailableReason() const { return _unavailableReason; }
  // The setting that opens this database ("sqlite:<file>" or a PostgreSQL address).
  const std::string& setting() const { return _setting; }
  // A new connection pool on it.
  std::unique_ptr<SqlDatabase> open(std::size_t poolSize = 4) const;

 private:
  Backend _backend;
  bool _available = false;
  bool _mustFail = false;
  std::string _unavailableReason;
  std::string _setting;
  std::string _schema;
  std::optional<zv::test::TempFolder> _folder;
};

// Skips or fails the case (see TestDatabase) unless the backend can be used; use as
// `ZV_REQUIRE_BACKEND(database);` at the start of a case or in SetUp.
#define ZV_REQUIRE_BACKEND(database)                    \
  do {                                                  \
    if (!(database).available()) {                      \
      if ((database).mustFail()) {                      \
        FAIL() << (database).unavailableReason();       \
      } else {                                          \
        GTEST_SKIP() << (database).unavailableReason(); \
      }                                                 \
    }                                                   \
  } while (false)

}  // namespace zv::server::test
