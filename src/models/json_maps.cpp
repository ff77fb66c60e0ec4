/*
 * Reads JSON objects of numbers into maps that take their entries in iteration order, and reports
 * a bad value under the path of its own entry, such as "costs.gold", not of the whole object.
 */
#include "models/json_maps.h"

namespace zv::json_maps {

std::optional<TextKeyedMap<double>> optionalRealMap(const JsonReader& reader, std::string_view key) {
  std::optional<Json> object = reader.optionalMap(key);
  if (!object) return std::nullopt;
  TextKeyedMap<double> out;
  for (const auto& [entry, value] : object->items()) {
    if (!value.is_number()) reader.fail(std::string(key) + "." + entry, "real", value);
    out.emplace(entry, value.get<double>());
  }
  return out;
}

TextKeyedMap<std::int64_t> requiredStrictIntMap(const JsonReader& reader, std::string_view key) {
  const Json object = reader.requiredMap(key);
  TextKeyedMap<std::int64_t> out;
  for (const auto& [entry, value] : object.items()) {
    const std::string path = std::string(key) + "." + entry;
    if (!value.is_number_integer()) reader.fail(path, "integer without fraction", value);
    const std::optional<std::int64_t> number = jsonAsInt(value);
    // An unsigned value above the signed limit, such as 9223372036854775808, is still a JSON
    // integer and passes the check above, so range has its own error.
    if (!number) throw JsonTypeError(reader.recordName(), path, "integer in the 64-bit range", "a number out of range");
    out.emplace(entry, *number);
  }
  return out;
}

}  // namespace zv::json_maps
