#include "server/support/test_database.h"

#include <cstdlib>
#include <string_view>

#include "core/platform/environment.h"
#include "server/security/secrets.h"
#include "server/store/postgres_database.h"
#include "server/store/sqlite_database.h"

namespace zv::server::test {

namespace {

bool inCi() {
  const auto ci = Environment::instance().variable("CI");
  return ci && *ci == "true";
}

// A libpq address that sets the search path, so every table of the case lands in its schema.
std::string withSchema(const std::string& url, const std::string& schema) {
  const char separator = url.find('?') == std::string::npos ? '?' : '&';
  return url + separator + "options=-csearch_path%3D" + schema;
}

}  // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL"); }

std::optional<std::string> postgresUrl() {
  auto url = Environment::instance().variable("ZV_TEST_POSTGRES_URL");
  if (url && url->empty()) return std::nullopt;
  return url;
}

TestDatabase::TestDatabase(Backend backend) : _backend(backend) {
  initialiseCrypto();
  if (backend == Backend::sqlite) {
    _folder.emplace();
    _setting = "sqlite:" + (_folder->path() / "accounts.sqlite3").string();
    _available = true;
    return;
  }
  const auto url = postgresUrl();
  _mustFail = inCi();
  if (!url) {
    _unavailableReason = _mustFail ? "ZV_TEST_POSTGRES_URL is not set: CI starts a PostgreSQL cluster for this suite"
                                   : "PostgreSQL case skipped: start a server with scripts/test-postgres.sh start DIR "
                                     "and export ZV_TEST_POSTGRES_URL with the address it prints";
    return;
  }
  _schema = "zv_case_" + newRecordId();
  try {
    PostgresDatabase admin(*url, 1);
    admin.transact([&](SqlSession& session) { session.executeScript("CREATE SCHEMA " + _schema); });
  } catch (const SqlError& error) {
    _unavailableReason = std::string(_mustFail ? "" : "PostgreSQL case skipped: ") +
                         "the server at ZV_TEST_POSTGRES_URL is not reachable: " + error.what();
    _schema.clear();
    return;
  }
  _setting = withSchema(*url, _schema);
  _available = true;
}

TestDatabase::~TestDatabase() {
  if (_backend != Backend::postgres || _schema.empty()) return;
  try {
    PostgresDatabase admin(*postgresUrl(), 1);
    admin.transact([&](SqlSession& session) { session.executeScript("DROP SCHEMA " + _schema + " CASCADE"); });
  } catch (const SqlError&) {
    // A schema left behind holds only this case's rows; the cluster is thrown away after the run.
  }
}

std::unique_ptr<SqlDatabase> TestDatabase::open(std::size_t poolSize) const {
  if (_backend == Backend::sqlite)
    return std::make_unique<SqliteDatabase>(_setting.substr(std::string_view("sqlite:").size()));
  return std::make_unique<PostgresDatabase>(_setting, poolSize);
}

}  // namespace zv::server::test
