/*
 * Turns the numbers and nested cell objects of a JSON record into ints and positions, or throws a
 * JsonTypeError that names the record and the key. Both cell functions fetch the map through the
 * reader and hand it to one helper, which runs the caller's CellReader on it.
 */
#include "scenarios/scenario_json.h"

#include <limits>
#include <string>

#include <fmt/format.h>

namespace zv::scenario_json {
namespace {

Position readNestedCell(const JsonReader& reader, std::string_view key, const Json& cell, CellReader read) {
  try {
    return read(cell);
  } catch (const JsonTypeError& e) {
    // The cell's own reader knows nothing of the record around it, so the outer record and key are
    // added here on the way out.
    throw e.nestedIn(reader.recordName(), std::string(key));
  }
}

}  // namespace

int fitInt(const JsonReader& reader, std::string_view key, std::int64_t value) {
  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  // Compared while still 64 bits wide, before the cast could change the value: 2147483648 is one
  // past the maximum and throws.
  if (value < kMin || value > kMax) {
    throw JsonTypeError(reader.recordName(), std::string(key), fmt::format("integer from {} to {}", kMin, kMax),
                        "a number out of range");
  }
  return static_cast<int>(value);
}

std::optional<int> fitInt(const JsonReader& reader, std::string_view key, std::optional<std::int64_t> value) {
  if (!value) return std::nullopt;
  return fitInt(reader, key, *value);
}

Position requiredCell(const JsonReader& reader, std::string_view key, CellReader read) {
  return readNestedCell(reader, key, reader.requiredMap(key), read);
}

std::optional<Position> optionalCell(const JsonReader& reader, std::string_view key, CellReader read) {
  const std::optional<Json> cell = reader.optionalMap(key);
  if (!cell) return std::nullopt;
  return readNestedCell(reader, key, *cell, read);
}

}  // namespace zv::scenario_json
