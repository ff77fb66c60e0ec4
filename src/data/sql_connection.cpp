/*
 * Builds SQL text for row operations from checked table and column names and "?" marks, then runs
 * it with the values bound. Reads go through runQuery and writes through runExecute; both take the
 * statement from a cache keyed by its exact text, bind, step to the end and leave it reset. Rows
 * are copied into JSON before the reset, so results do not depend on the statement. Since equal
 * text means the same statement object, its bindings and position must not carry over from one
 * call to the next.
 */
#include "data/sql_connection.h"

#include <stdexcept>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "core/text/format.h"
#include "core/text/text_utils.h"

namespace zv {
namespace {

// Names cannot be bound as parameters, so they are checked here before they are joined into the
// SQL text.
std::string checkedIdentifier(std::string_view name, std::string_view what) {
  if (!isSqlIdentifier(name))
    throw std::invalid_argument(fmt::format("[DatabaseHelper] Refused {} \"{}\"", what, name));
  return std::string(name);
}

// "col ASC, other DESC": identifiers, each with an optional direction.
void checkOrderBy(std::string_view orderBy) {
  for (auto part : splitText(orderBy, ',')) {
    auto term = trimWhitespace(part);
    const auto blank = term.find(' ');
    const auto column = term.substr(0, blank);
    bool ok = isSqlIdentifier(column);
    if (ok && blank != std::string_view::npos) {
      // All that follows the first blank must be the direction. "updated_at DESC" passes, but
      // "updated_at DESC LIMIT 1" is refused, as "desc limit 1" is neither word.
      const auto direction = toLowerAscii(trimWhitespace(term.substr(blank)));
      ok = direction == "asc" || direction == "desc";
    }
    if (!ok) throw std::invalid_argument(fmt::format("[DatabaseHelper] Refused order \"{}\"", orderBy));
  }
}

void bindValue(SQLite::Statement& statement, int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      statement.bind(index);
      break;
    case Json::value_t::boolean:
      statement.bind(index, value.get<bool>() ? 1 : 0);
      break;
    case Json::value_t::number_integer:
      statement.bind(index, value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. 9223372036854775807 still fits; one more would turn
      // negative in the cast below, so it is refused.
      if (number > static_cast<std::uint64_t>(INT64_MAX))
        throw std::invalid_argument("[DatabaseHelper] Integer too large to store");
      statement.bind(index, static_cast<std::int64_t>(number));
      break;
    }
    case Json::value_t::number_float:
      statement.bind(index, value.get<double>());
      break;
    case Json::value_t::string:
      statement.bind(index, value.get_ref<const std::string&>());
      break;
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
      // Stored as text, so columnValue gives it back as a string and the reader has to parse it
      // again.
      statement.bind(index, value.dump());
      break;
  }
}

void bindAll(SQLite::Statement& statement, const std::vector<Json>& args) {
  // SQLite numbers its parameters from 1, so args[0] goes to parameter 1.
  for (std::size_t i = 0; i < args.size(); ++i) bindValue(statement, static_cast<int>(i + 1), args[i]);
}

Json columnValue(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_INTEGER:
      return column.getInt64();
    case SQLITE_FLOAT:
      return column.getDouble();
    case SQLITE_NULL:
      return nullptr;
    default:
      return column.getString();
  }
}

// Leaves the statement ready for its next use even when stepping failed, so that no read stays
// open on the file.
struct ResetOnExit {
  SQLite::Statement& statement;
  ~ResetOnExit() {
    // After a failed step, reset reports that same error again. An exception leaving this
    // destructor would end the program.
    try {
      statement.reset();
    } catch (...) {
      // A failed step reports its error once, from the step itself.
    }
    // A reset keeps the bound values, so they are cleared separately; a parameter left unbound
    // next time is then NULL, not an old value.
    statement.clearBindings();
  }
};

}  // namespace

bool isSqlIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit may stand anywhere but first: "deck2" passes, "2deck" does not.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

SqlConnection::SqlConnection(std::shared_ptr<SQLite::Database> database) : _database(std::move(database)) {}

// Statements must be finalized while their connection is open, so they go before the hold on the
// database is released.
SqlConnection::~SqlConnection() { _statements.clear(); }

SQLite::Statement& SqlConnection::prepared(const std::string& sql) {
  auto it = _statements.find(sql);
  // The statement is compiled before the map changes, so SQL that fails to compile leaves no entry
  // behind.
  if (it == _statements.end())
    it = _statements.emplace(sql, std::make_unique<SQLite::Statement>(*_database, sql)).first;
  return *it->second;
}

std::vector<Json> SqlConnection::runQuery(const std::string& sql, const std::vector<Json>& args) {
  auto& statement = prepared(sql);
  // Set up before binding, so that a value refused halfway through also leaves no bindings behind.
  ResetOnExit guard{statement};
  bindAll(statement, args);
  std::vector<Json> rows;
  while (statement.executeStep()) {
    Json row = Json::object();
    for (int i = 0; i < statement.getColumnCount(); ++i)
      row[statement.getColumnName(i)] = columnValue(statement.getColumn(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t SqlConnection::runExecute(const std::string& sql, const std::vector<Json>& args) {
  auto& statement = prepared(sql);
  ResetOnExit guard{statement};
  bindAll(statement, args);
  while (statement.executeStep()) {
  }
  return _database->getChanges();
}

std::vector<Json> SqlConnection::query(std::string_view table, const QueryOptions& options) {
  auto sql = fmt::format("SELECT * FROM {}", checkedIdentifier(table, "table"));
  if (!options.where.empty()) sql += " WHERE " + options.where;
  if (!options.orderBy.empty()) {
    checkOrderBy(options.orderBy);
    sql += " ORDER BY " + options.orderBy;
  }
  // Copied so that the limit can be added. LIMIT comes last in the text, and its value must come
  // last here too.
  auto args = options.whereArgs;
  if (options.limit) {
    sql += " LIMIT ?";
    args.emplace_back(*options.limit);
  }
  return runQuery(sql, args);
}

std::vector<Json> SqlConnection::rawQuery(std::string_view sql, const std::vector<Json>& args) {
  return runQuery(std::string(sql), args);
}

std::int64_t SqlConnection::execute(std::string_view sql, const std::vector<Json>& args) {
  return runExecute(std::string(sql), args);
}

// Columns, marks and arguments grow together in one pass, which ties the nth "?" to the nth
// column. Values for deck_name and total_cards give "(deck_name, total_cards) VALUES (?, ?)".
std::int64_t SqlConnection::insert(std::string_view table, const Json& values) {
  if (!values.is_object() || values.empty()) throw std::invalid_argument("[DatabaseHelper] Insert needs values");
  std::vector<std::string> columns;
  std::vector<std::string> marks;
  std::vector<Json> args;
  for (const auto& [column, value] : values.items()) {
    columns.push_back(checkedIdentifier(column, "column"));
    marks.emplace_back("?");
    args.push_back(value);
  }
  // On a clash with a unique key, SQLite deletes the old row and inserts a new one, so columns
  // absent from `values` fall back to their defaults. Use update to keep them.
  const auto sql = fmt::format("INSERT OR REPLACE INTO {} ({}) VALUES ({})", checkedIdentifier(table, "table"),
                               join(columns, ", "), join(marks, ", "));
  runExecute(sql, args);
  return _database->getLastInsertRowid();
}

std::int64_t SqlConnection::update(std::string_view table, const Json& values, std::string_view where,
                                   const std::vector<Json>& whereArgs) {
  if (!values.is_object() || values.empty()) throw std::invalid_argument("[DatabaseHelper] Update needs values");
  std::vector<std::string> assignments;
  std::vector<Json> args;
  for (const auto& [column, value] : values.items()) {
    assignments.push_back(checkedIdentifier(column, "column") + " = ?");
    args.push_back(value);
  }
  auto sql = fmt::format("UPDATE {} SET {}", checkedIdentifier(table, "table"), join(assignments, ", "));
  if (!where.empty()) sql += fmt::format(" WHERE {}", where);
  // The WHERE marks follow the SET marks in the text: with two assignments and one condition, the
  // condition's value is parameter 3.
  args.insert(args.end(), whereArgs.begin(), whereArgs.end());
  return runExecute(sql, args);
}

std::int64_t SqlConnection::deleteRows(std::string_view table, std::string_view where,
                                       const std::vector<Json>& whereArgs) {
  auto sql = fmt::format("DELETE FROM {}", checkedIdentifier(table, "table"));
  if (!where.empty()) sql += fmt::format(" WHERE {}", where);
  return runExecute(sql, whereArgs);
}

std::int64_t SqlConnection::countRows(std::string_view table) {
  const auto rows = runQuery(fmt::format("SELECT COUNT(*) FROM {}", checkedIdentifier(table, "table")), {});
  // The single result column is read by position, which avoids relying on the name SQLite gives to
  // COUNT(*).
  if (rows.empty() || rows.front().empty()) return 0;
  return jsonAsInt(rows.front().begin().value()).value_or(0);
}

std::int64_t SqlConnection::userVersion() {
  const auto rows = runQuery("PRAGMA user_version", {});
  if (rows.empty() || rows.front().empty()) return 0;
  return jsonAsInt(rows.front().begin().value()).value_or(0);
}

void SqlConnection::transaction(const std::function<void(SqlConnection&)>& body) {
  // Begins the transaction here; leaving the scope without commit rolls it back. SQLite does not
  // nest BEGIN, so `body` must not call transaction again.
  SQLite::Transaction transaction(*_database);
  body(*this);
  transaction.commit();
}

}  // namespace zv
