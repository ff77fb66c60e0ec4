/*
 * Turns stored values into typed results and reruns transactions the database aborted; talking to
 * a database is left to the classes that implement SqlSession and SqlDatabase. The row readers
 * share one rule: a column past the end throws std::out_of_range from at(), while a null or
 * unreadable value throws SqlError. The two clause functions supply the locking text in which the
 * dialects differ.
 */
#include "server/store/sql_database.h"

#include <charconv>

namespace zv::server {

namespace {

// A transaction PostgreSQL aborted to break a deadlock runs again; past this it is a real error.
constexpr int kTransactionAttempts = 4;

}  // namespace

bool SqlRow::isNull(std::size_t column) const { return std::holds_alternative<std::monostate>(_values.at(column)); }

std::string SqlRow::text(std::size_t column) const {
  const auto& value = _values.at(column);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  throw SqlError("column " + std::to_string(column) + " is null where a text was expected");
}

// The whole text has to be a number: "42" gives 42, while "42a", "" and a value beyond 64 bits
// throw.
std::int64_t SqlRow::integer(std::size_t column) const {
  const auto& value = _values.at(column);
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) {
    std::int64_t parsed = 0;
    const auto* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, parsed);
    if (error == std::errc() && at == end) return parsed;
    throw SqlError("column " + std::to_string(column) + " holds no integer");
  }
  throw SqlError("column " + std::to_string(column) + " is null where an integer was expected");
}

std::optional<std::string> SqlRow::optionalText(std::size_t column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::optional<std::int64_t> SqlRow::optionalInteger(std::size_t column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

std::optional<SqlRow> SqlSession::queryOne(std::string_view sql, const SqlParams& params) {
  auto rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Since `work` may run up to four times, whatever it changes outside the session must bear
// repeating. The fourth retryable error, or the first of another kind, goes to the caller.
void SqlDatabase::transact(const std::function<void(SqlSession&)>& work) {
  for (int attempt = 1;; ++attempt) {
    try {
      runTransaction(work);
      return;
    } catch (const SqlError& error) {
      if (error.kind() != SqlError::Kind::retryable || attempt == kTransactionAttempts) throw;
    }
  }
}

// The leading space lets the clause be appended straight to a statement.
std::string_view skipLockedClause(SqlDialect dialect) {
  return dialect == SqlDialect::postgres ? " FOR UPDATE SKIP LOCKED" : "";
}

std::string_view forUpdateClause(SqlDialect dialect) { return dialect == SqlDialect::postgres ? " FOR UPDATE" : ""; }

}  // namespace zv::server
