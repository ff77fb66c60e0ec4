#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "server/store/sql_database.h"

namespace zv::server {

// The database a setting names: "sqlite:<file>" for the embedded file, or a PostgreSQL connection
// ("postgresql://...", "postgres://..." or a libpq "key=value" list) with `poolSize` connections.
// Throws SqlError for a setting of neither kind or a database that cannot be opened.
std::unique_ptr<SqlDatabase> openDatabase(std::string_view setting, std::size_t poolSize);

// What the log may say about the setting: the SQLite file, or only "PostgreSQL", since a
// connection text may carry a password.
std::string describeDatabase(std::string_view setting);

}  // namespace zv::server
