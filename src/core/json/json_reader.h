#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.h"

namespace zv {

// Reads the members of one record from a JSON object, by the card-data rules:
// - required: the key must hold a value of the member's kind; missing or null is a type error;
// - optional: missing or null leaves the member unset;
// - default: missing or null gives the default; a present value (even an empty list) is used;
// - a present, non-null value of another kind is always a type error.
// Kinds: text, integer (any number, truncated toward zero), whole integer (a JSON integer only:
// 3.0 is a type error), real (any number), flag, list of texts, list of whole integers, map (an
// object kept as it is), any (kept as it is, null included), record (read by
// `R::fromJson(const Json&)`), list of records. Unknown keys are ignored.
class JsonReader {
 public:
  // Throws JsonTypeError when `object` is not a JSON object.
  JsonReader(const Json& object, std::string recordName);

  const Json& object() const { return *_object; }
  const std::string& recordName() const { return _record; }
  // Present with a non-null value.
  bool has(std::string_view key) const;

  std::string requiredText(std::string_view key) const;
  std::optional<std::string> optionalText(std::string_view key) const;
  std::string text(std::string_view key, std::string fallback) const;

  std::int64_t requiredInt(std::string_view key) const;
  std::optional<std::int64_t> optionalInt(std::string_view key) const;
  std::int64_t integer(std::string_view key, std::int64_t fallback) const;

  std::int64_t requiredWholeInt(std::string_view key) const;
  std::optional<std::int64_t> optionalWholeInt(std::string_view key) const;
  std::int64_t wholeInt(std::string_view key, std::int64_t fallback) const;
  std::vector<std::int64_t> wholeIntList(std::string_view key, std::vector<std::int64_t> fallback = {}) const;

  double requiredReal(std::string_view key) const;
  std::optional<double> optionalReal(std::string_view key) const;
  double real(std::string_view key, double fallback) const;

  bool requiredFlag(std::string_view key) const;
  std::optional<bool> optionalFlag(std::string_view key) const;
  bool flag(std::string_view key, bool fallback) const;

  std::vector<std::string> requiredTextList(std::string_view key) const;
  std::optional<std::vector<std::string>> optionalTextList(std::string_view key) const;
  std::vector<std::string> textList(std::string_view key, std::vector<std::string> fallback = {}) const;

  Json requiredMap(std::string_view key) const;
  std::optional<Json> optionalMap(std::string_view key) const;
  Json map(std::string_view key, Json fallback = Json::object()) const;

  // Kind any: the value as it stands, JSON null when missing.
  Json any(std::string_view key) const;

  template <typename R>
  R requiredRecord(std::string_view key) const {
    return readRecord<R>(key, requiredValue(key, "map"));
  }
  template <typename R>
  std::optional<R> optionalRecord(std::string_view key) const {
    const Json* value = presentValue(key);
    if (value == nullptr) return std::nullopt;
    return readRecord<R>(key, *value);
  }
  template <typename R>
  R record(std::string_view key, R fallback) const {
    const Json* value = presentValue(key);
    if (value == nullptr) return fallback;
    return readRecord<R>(key, *value);
  }

  template <typename R>
  std::vector<R> requiredRecordList(std::string_view key) const {
    return readRecordList<R>(key, requiredValue(key, "list of maps"));
  }
  template <typename R>
  std::optional<std::vector<R>> optionalRecordList(std::string_view key) const {
    const Json* value = presentValue(key);
    if (value == nullptr) return std::nullopt;
    return readRecordList<R>(key, *value);
  }
  template <typename R>
  std::vector<R> recordList(std::string_view key, std::vector<R> fallback = {}) const {
    const Json* value = presentValue(key);
    if (value == nullptr) return fallback;
    return readRecordList<R>(key, *value);
  }

  [[noreturn]] void fail(std::string_view path, std::string_view expected, const Json& found) const;

 private:
  const Json* presentValue(std::string_view key) const;
  const Json& requiredValue(std::string_view key, std::string_view expected) const;
  std::string readText(std::string_view key, const Json& value) const;
  std::int64_t readInt(std::string_view key, const Json& value) const;
  std::int64_t readWholeInt(std::string_view path, const Json& value) const;
  double readReal(std::string_view key, const Json& value) const;
  bool readFlag(std::string_view key, const Json& value) const;
  std::vector<std::string> readTextList(std::string_view key, const Json& value) const;
  Json readMap(std::string_view key, const Json& value) const;

  template <typename R>
  R readRecord(std::string_view key, const Json& value) const {
    if (!value.is_object()) fail(key, "map", value);
    try {
      return R::fromJson(value);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn(_record, std::string(key));
    }
  }
  template <typename R>
  std::vector<R> readRecordList(std::string_view key, const Json& value) const {
    if (!value.is_array()) fail(key, "list of maps", value);
    std::vector<R> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string path = std::string(key) + "[" + std::to_string(i) + "]";
      if (!value[i].is_object()) fail(path, "map", value[i]);
      try {
        out.push_back(R::fromJson(value[i]));
      } catch (const JsonTypeError& e) {
        throw e.nestedIn(_record, path);
      }
    }
    return out;
  }

  const Json* _object;
  std::string _record;
};

// Writers: every key in table order, unset members as null.
template <typename T>
Json jsonOrNull(const std::optional<T>& value) {
  if (!value) return nullptr;
  if constexpr (requires { value->toJson(); }) {
    return value->toJson();
  } else {
    return Json(*value);
  }
}

template <typename R>
Json recordListToJson(const std::vector<R>& records) {
  Json out = Json::array();
  for (const auto& record : records) out.push_back(record.toJson());
  return out;
}

template <typename R>
Json recordListToJson(const std::optional<std::vector<R>>& records) {
  if (!records) return nullptr;
  return recordListToJson(*records);
}

}  // namespace zv
