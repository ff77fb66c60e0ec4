#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/json/json_reader.h"

namespace zv {

// A card-data member whose JSON form is an object with typed values, keyed by text, in the order
// the card author wrote them.
template <typename V>
using TextKeyedMap = tsl::ordered_map<std::string, V>;

namespace json_maps {

// An object whose every value is a number, each read as a real. Anything else fails the record
// at "<key>.<entry>".
std::optional<TextKeyedMap<double>> optionalRealMap(const JsonReader& reader, std::string_view key);

// An object whose every value is a JSON integer. Unlike integer members, a number written with a
// fraction or an exponent (1.5, 2.0, 1e2) is refused here, and so is null.
TextKeyedMap<std::int64_t> requiredStrictIntMap(const JsonReader& reader, std::string_view key);

// An object whose every value is an object, each read by R::fromJson.
template <typename R>
std::optional<TextKeyedMap<R>> optionalRecordMap(const JsonReader& reader, std::string_view key) {
  std::optional<Json> object = reader.optionalMap(key);
  if (!object) return std::nullopt;
  TextKeyedMap<R> out;
  for (const auto& [entry, value] : object->items()) {
    const std::string path = std::string(key) + "." + entry;
    if (!value.is_object()) reader.fail(path, "map", value);
    try {
      out.emplace(entry, R::fromJson(value));
    } catch (const JsonTypeError& e) {
      throw e.nestedIn(reader.recordName(), path);
    }
  }
  return out;
}

template <typename V>
Json toJson(const TextKeyedMap<V>& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map) {
    if constexpr (requires(const V& record) { record.toJson(); }) {
      out[key] = value.toJson();
    } else {
      out[key] = value;
    }
  }
  return out;
}

template <typename V>
Json toJson(const std::optional<TextKeyedMap<V>>& map) {
  if (!map) return nullptr;
  return toJson(*map);
}

}  // namespace json_maps
}  // namespace zv
