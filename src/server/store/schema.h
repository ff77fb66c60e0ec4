#pragma once

#include <string_view>
#include <vector>

#include "server/store/sql_database.h"

namespace zv::server {

// One step of the account service's schema, from the version before it to `version`.
struct Migration {
  int version = 0;
  std::string_view sql;  // several statements; the same text for both dialects
};

// Every step in order; the last one's version is kSchemaVersion.
const std::vector<Migration>& schemaMigrations();
inline constexpr int kSchemaVersion = 3;

// The tables of the current schema, in an order that may be emptied front to back.
const std::vector<std::string_view>& schemaTables();

// The schema version the database holds; 0 for an empty database.
int schemaVersion(SqlDatabase& database);

// Brings the database up to kSchemaVersion, running every missing step and recording the version
// in one transaction; a database already there is left alone. Instances that start together take turns
// (PostgreSQL holds an advisory lock for it). Throws SqlError, and refuses a database whose version
// is newer than this service knows, which an older instance must not write to.
void migrateSchema(SqlDatabase& database);

// Migrates only up to `version` (tests of a later step's upgrade).
void migrateSchemaTo(SqlDatabase& database, int version);

}  // namespace zv::server
