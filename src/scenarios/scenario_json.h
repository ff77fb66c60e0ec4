#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json/json_reader.h"
#include "core/text/enum_table.h"
#include "game/core/models/position.h"

// Reading rules that the battle-file records share: counts and cells held as int, enum names that
// fall back instead of failing, and cell objects nested in a record.
namespace zv::scenario_json {

// `value` as an int. A number beyond the int range fails the record at `key` rather than wrapping
// into a different turn, Flow or cell.
int fitInt(const JsonReader& reader, std::string_view key, std::int64_t value);
std::optional<int> fitInt(const JsonReader& reader, std::string_view key, std::optional<std::int64_t> value);

// The value whose name equals the text at `key`, compared exactly. No match, a missing key and a
// value that is not text all give `fallback`: a misspelt phase or tile still loads the battle.
template <typename E, std::size_t N>
E enumByName(const JsonReader& reader, std::string_view key, const EnumTable<E, N>& table, E fallback) {
  const auto it = reader.object().find(key);
  if (it == reader.object().end() || !it->is_string()) return fallback;
  return table.parseOr(it->template get_ref<const std::string&>(), fallback);
}

using CellReader = Position (*)(const Json& cell);

// The cell object at `key`, read by `read`. A failure inside names the member, as "position.row".
Position requiredCell(const JsonReader& reader, std::string_view key, CellReader read);
// Missing or null leaves the cell unset.
std::optional<Position> optionalCell(const JsonReader& reader, std::string_view key, CellReader read);

}  // namespace zv::scenario_json
