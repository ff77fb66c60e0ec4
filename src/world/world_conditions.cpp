/*
 * Decides whether a condition text holds against the set flags, the variables and the day. The
 * text is cut at each "&&" and the clauses are tested from the left until one fails. A clause is
 * first tried as a flag test and then as a comparison, whose name is looked up as a number and
 * compared with the parsed one; text that fits neither form counts as holding. Nothing here
 * changes the flags or variables, and parsing works on views into the caller's text.
 */
#include "world/world_conditions.h"

#include <cmath>
#include <limits>

#include "core/text/text_utils.h"

namespace zv::world {
namespace {

constexpr std::string_view kFlagPrefix = "flag:";
constexpr std::string_view kNotFlagPrefix = "!flag:";
constexpr std::string_view kAnd = "&&";

// Plain ASCII ranges keep the answer independent of the locale and false for the bytes of a
// multi-byte character, which therefore end a name.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void skipBlanks(std::string_view& text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
}

enum class Comparison { atLeast, atMost, equal, notEqual, above, below };

// One clause of the comparison form: a name, an operator and a whole number that fits 64 bits.
struct ComparisonClause {
  // A view into the clause, valid only as long as the condition text it was cut from.
  std::string_view name;
  Comparison op;
  std::int64_t n;
};

// The operators, each two-character one before its one-character prefix, so the first that
// matches is the one the clause means.
constexpr std::pair<std::string_view, Comparison> kOperators[] = {
    {">=", Comparison::atLeast}, {"<=", Comparison::atMost}, {"==", Comparison::equal}, {"!=", Comparison::notEqual},
    {"=", Comparison::equal},    {">", Comparison::above},   {"<", Comparison::below},
};

// A decimal whole number; none when it does not fit 64 bits.
std::optional<std::int64_t> parseWhole(std::string_view digits, bool negative) {
  // Accumulated as a negative number, whose range reaches one further than the positive one.
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (const char c : digits) {
    const int digit = c - '0';
    // The division rounds toward zero, so this refuses exactly the digits that would overflow: at
    // -922337203685477580 a next digit 8 still fits and gives the minimum, while 9 is refused.
    if (value < (kLeast + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so negating it would overflow: 9223372036854775808 is
  // refused without a minus sign and accepted with one.
  if (value == kLeast) return std::nullopt;
  return -value;
}

std::optional<ComparisonClause> parseComparison(std::string_view clause) {
  const std::size_t nameLength = worldNameLength(clause);
  if (nameLength == 0) return std::nullopt;
  const std::string_view name = clause.substr(0, nameLength);
  std::string_view rest = clause.substr(nameLength);
  skipBlanks(rest);
  std::optional<Comparison> op;
  for (const auto& [text, comparison] : kOperators) {
    // With ">=5" the entry ">=" leaves "5"; had ">" matched first, "=5" would remain, fail as a
    // number and turn the clause into one that holds.
    if (rest.starts_with(text)) {
      op = comparison;
      rest.remove_prefix(text.size());
      break;
    }
  }
  if (!op) return std::nullopt;
  skipBlanks(rest);
  // The number must use up all that remains, so trailing blanks have to be trimmed before the
  // call, as `worldClauseHolds` does.
  const std::optional<std::int64_t> n = parseWorldInteger(rest);
  if (!n) return std::nullopt;
  return ComparisonClause{name, *op, *n};
}

bool compare(std::int64_t value, Comparison op, std::int64_t n) {
  switch (op) {
    case Comparison::atLeast:
      return value >= n;
    case Comparison::atMost:
      return value <= n;
    case Comparison::equal:
      return value == n;
    case Comparison::notEqual:
      return value != n;
    case Comparison::above:
      return value > n;
    case Comparison::below:
      return value < n;
  }
  return true;
}

bool hasFlag(const WorldFlags& flags, std::string_view name) {
  return flags.find(std::string(trimWhitespace(name))) != flags.end();
}

}  // namespace

std::optional<std::int64_t> parseWorldInteger(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (!isDigit(c)) return std::nullopt;
  return parseWhole(text, negative);
}

std::size_t worldNameLength(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && isNameChar(text[length])) ++length;
  return length;
}

std::int64_t worldVarAsInt(const WorldVars& vars, std::string_view name) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  const auto it = vars.find(std::string(name));
  if (it == vars.end()) return 0;
  const Json& value = it->second;
  // Tested before the signed case because an unsigned value also answers to `is_number_integer`,
  // and one above the signed maximum must be capped here.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kMost) ? kMost : static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // 2^63 as a double; every double strictly inside ±2^63 truncates to a 64-bit integer.
    constexpr double kBeyond = 9223372036854775808.0;
    const double real = value.get<double>();
    // NaN fails both range checks below and would reach the cast, which is undefined for it.
    if (std::isnan(real)) return 0;
    if (real >= kBeyond) return kMost;
    if (real <= -kBeyond) return kLeast;
    return static_cast<std::int64_t>(real);
  }
  return 0;
}

bool worldClauseHolds(std::string_view clause, const WorldFlags& flags, const WorldVars& vars, std::int64_t day) {
  clause = trimWhitespace(clause);
  // Flag forms go first, so "flag:a>=3" asks for a flag named "a>=3" and compares nothing.
  if (clause.starts_with(kFlagPrefix)) return hasFlag(flags, clause.substr(kFlagPrefix.size()));
  if (clause.starts_with(kNotFlagPrefix)) return !hasFlag(flags, clause.substr(kNotFlagPrefix.size()));
  const std::optional<ComparisonClause> comparison = parseComparison(clause);
  if (!comparison) return true;
  // "day" is taken by the day argument, so a variable stored under that name cannot be read by a
  // condition.
  const std::int64_t value = comparison->name == "day" ? day : worldVarAsInt(vars, comparison->name);
  return compare(value, comparison->op, comparison->n);
}

bool evalWorldCondition(const std::optional<std::string>& condition, const WorldFlags& flags, const WorldVars& vars,
                        std::int64_t day) {
  if (!condition) return true;
  std::string_view rest = *condition;
  while (true) {
    const std::size_t at = rest.find(kAnd);
    // Without a further "&&", `at` is npos and the substring is the whole remainder. For "flag:a
    // && day>=3", `at` is 7: "flag:a " is tested first, then " day>=3".
    if (!worldClauseHolds(rest.substr(0, at), flags, vars, day)) return false;
    if (at == std::string_view::npos) return true;
    rest.remove_prefix(at + kAnd.size());
  }
}

}  // namespace zv::world
