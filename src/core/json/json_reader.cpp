/*
 * Looks up members of one JSON object and converts them to C++ values, throwing a JsonTypeError
 * with the record name and member path when a value has the wrong kind. The required getters go
 * through requiredValue, which throws for a missing or null member; the optional and defaulted
 * ones go through presentValue, which answers both cases with a null pointer. A value that is
 * found then normally passes to the read method of its kind, where the kind check sits. The reader
 * points at the caller's object without owning it, so that object must outlive the reader.
 */
#include "core/json/json_reader.h"

namespace zv {

// The record name is stored before the body runs, so the error for a non-object can already carry
// it. The path stays empty because the record itself has the wrong kind, not one of its members.
JsonReader::JsonReader(const Json& object, std::string recordName) : _object(&object), _record(std::move(recordName)) {
  if (!object.is_object()) throw JsonTypeError(_record, "", "map", jsonKindName(object));
}

// The path is relative to this record. When the record sits inside another, readRecord or
// readRecordList of the outer reader catches the error and puts its own member name in front
// through nestedIn.
void JsonReader::fail(std::string_view path, std::string_view expected, const Json& found) const {
  throw JsonTypeError(_record, std::string(path), std::string(expected), jsonKindName(found));
}

bool JsonReader::has(std::string_view key) const { return presentValue(key) != nullptr; }

// Folding null into missing here is what makes optional members unset and defaults apply in both
// cases. The pointer leads into the object itself, so it holds only while that object is left
// unmodified.
const Json* JsonReader::presentValue(std::string_view key) const {
  auto it = _object->find(key);
  if (it == _object->end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& JsonReader::requiredValue(std::string_view key, std::string_view expected) const {
  const Json* value = presentValue(key);
  // presentValue does not tell missing from null, so the key is looked up again to let the error
  // say which of the two it was.
  if (value == nullptr) {
    auto it = _object->find(key);
    throw JsonTypeError(_record, std::string(key), std::string(expected),
                        it == _object->end() ? "nothing (missing)" : "null");
  }
  return *value;
}

std::string JsonReader::readText(std::string_view key, const Json& value) const {
  if (!value.is_string()) fail(key, "text", value);
  return value.get<std::string>();
}

std::int64_t JsonReader::readInt(std::string_view key, const Json& value) const {
  // With other kinds ruled out first, an empty result from jsonAsInt can only mean a number that
  // does not fit: 2.9 gives 2 and -2.9 gives -2, while 1e19 throws the range error.
  if (!value.is_number()) fail(key, "integer", value);
  const auto result = jsonAsInt(value);
  if (!result) throw JsonTypeError(_record, std::string(key), "integer in the 64-bit range", "a number out of range");
  return *result;
}

std::int64_t JsonReader::readWholeInt(std::string_view path, const Json& value) const {
  // True for signed and unsigned JSON integers but not for reals, so 3.0 is refused as "real"
  // instead of being truncated as in readInt. An unsigned value above the signed 64-bit maximum
  // passes this check and fails at the next one.
  if (!value.is_number_integer()) fail(path, "integer", value);
  const auto result = jsonAsInt(value);
  if (!result) throw JsonTypeError(_record, std::string(path), "integer in the 64-bit range", "a number out of range");
  return *result;
}

double JsonReader::readReal(std::string_view key, const Json& value) const {
  if (!value.is_number()) fail(key, "real", value);
  return value.get<double>();
}

bool JsonReader::readFlag(std::string_view key, const Json& value) const {
  if (!value.is_boolean()) fail(key, "flag", value);
  return value.get<bool>();
}

std::vector<std::string> JsonReader::readTextList(std::string_view key, const Json& value) const {
  if (!value.is_array()) fail(key, "list of texts", value);
  std::vector<std::string> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Elements do not go through presentValue, so a null in the list is an error, not a skipped
    // entry. With key "tags", a bad third element is reported at "tags[2]".
    if (!value[i].is_string()) fail(std::string(key) + "[" + std::to_string(i) + "]", "text", value[i]);
    out.push_back(value[i].get<std::string>());
  }
  return out;
}

Json JsonReader::readMap(std::string_view key, const Json& value) const {
  if (!value.is_object()) fail(key, "map", value);
  // Hands back a copy, so changing the result leaves the record's object untouched.
  return value;
}

std::string JsonReader::requiredText(std::string_view key) const { return readText(key, requiredValue(key, "text")); }
std::optional<std::string> JsonReader::optionalText(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readText(key, *v)) : std::nullopt;
}
// The fallback covers absence alone: a present value of another kind still throws. It is taken by
// value so that it can be moved out when used.
std::string JsonReader::text(std::string_view key, std::string fallback) const {
  const Json* v = presentValue(key);
  return v ? readText(key, *v) : std::move(fallback);
}

std::int64_t JsonReader::requiredInt(std::string_view key) const { return readInt(key, requiredValue(key, "integer")); }
std::optional<std::int64_t> JsonReader::optionalInt(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readInt(key, *v)) : std::nullopt;
}
std::int64_t JsonReader::integer(std::string_view key, std::int64_t fallback) const {
  const Json* v = presentValue(key);
  return v ? readInt(key, *v) : fallback;
}

std::int64_t JsonReader::requiredWholeInt(std::string_view key) const {
  return readWholeInt(key, requiredValue(key, "integer"));
}
std::optional<std::int64_t> JsonReader::optionalWholeInt(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readWholeInt(key, *v)) : std::nullopt;
}
std::int64_t JsonReader::wholeInt(std::string_view key, std::int64_t fallback) const {
  const Json* v = presentValue(key);
  return v ? readWholeInt(key, *v) : fallback;
}
std::vector<std::int64_t> JsonReader::wholeIntList(std::string_view key, std::vector<std::int64_t> fallback) const {
  const Json* v = presentValue(key);
  if (v == nullptr) return fallback;
  // An empty array passes and gives an empty list, not the fallback.
  if (!v->is_array()) fail(key, "list of integers", *v);
  std::vector<std::int64_t> out;
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i)
    out.push_back(readWholeInt(std::string(key) + "[" + std::to_string(i) + "]", (*v)[i]));
  return out;
}

double JsonReader::requiredReal(std::string_view key) const { return readReal(key, requiredValue(key, "real")); }
std::optional<double> JsonReader::optionalReal(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readReal(key, *v)) : std::nullopt;
}
double JsonReader::real(std::string_view key, double fallback) const {
  const Json* v = presentValue(key);
  return v ? readReal(key, *v) : fallback;
}

bool JsonReader::requiredFlag(std::string_view key) const { return readFlag(key, requiredValue(key, "flag")); }
std::optional<bool> JsonReader::optionalFlag(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readFlag(key, *v)) : std::nullopt;
}
bool JsonReader::flag(std::string_view key, bool fallback) const {
  const Json* v = presentValue(key);
  return v ? readFlag(key, *v) : fallback;
}

std::vector<std::string> JsonReader::requiredTextList(std::string_view key) const {
  return readTextList(key, requiredValue(key, "list of texts"));
}
std::optional<std::vector<std::string>> JsonReader::optionalTextList(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readTextList(key, *v)) : std::nullopt;
}
std::vector<std::string> JsonReader::textList(std::string_view key, std::vector<std::string> fallback) const {
  const Json* v = presentValue(key);
  return v ? readTextList(key, *v) : std::move(fallback);
}

Json JsonReader::requiredMap(std::string_view key) const { return readMap(key, requiredValue(key, "map")); }
std::optional<Json> JsonReader::optionalMap(std::string_view key) const {
  const Json* v = presentValue(key);
  return v ? std::optional(readMap(key, *v)) : std::nullopt;
}
Json JsonReader::map(std::string_view key, Json fallback) const {
  const Json* v = presentValue(key);
  return v ? readMap(key, *v) : std::move(fallback);
}

// Does its own lookup because null counts as a value here. The result is the same for a missing
// key and an explicit null; has() does not separate them either.
Json JsonReader::any(std::string_view key) const {
  auto it = _object->find(key);
  return it == _object->end() ? Json(nullptr) : *it;
}

}  // namespace zv
