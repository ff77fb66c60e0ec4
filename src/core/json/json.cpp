#include "core/json/json.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace zv {

JsonTypeError::JsonTypeError(std::string record, std::string path, std::string expected, std::string found)
    : std::runtime_error(
          fmt::format("Type error in {} at \"{}\": expected {}, found {}", record, path, expected, found)),
      _record(std::move(record)),
      _path(std::move(path)),
      _expected(std::move(expected)),
      _found(std::move(found)) {}

JsonTypeError JsonTypeError::nestedIn(const std::string& outerRecord, const std::string& prefix) const {
  std::string path = prefix;
  if (!_path.empty()) {
    if (_path.front() != '[') path += '.';
    path += _path;
  }
  return JsonTypeError(outerRecord, path, _expected, _found);
}

Json parseJson(std::string_view text) {
  // The callback parser reports the depth of every opened container; refusing deep documents
  // here keeps hostile input from exhausting the stack later.
  const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      throw JsonTypeError("document", "", fmt::format("nesting of at most {}", kMaxJsonDepth),
                          fmt::format("nesting deeper than {}", kMaxJsonDepth));
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const Json::exception& e) {
    // Every failure of the parser itself, not only malformed syntax: a number too large for a
    // double ("1e400") is an out_of_range, and callers catch one documented error.
    throw JsonParseError(e.what());
  }
}

std::optional<Json> tryParseJson(std::string_view text, std::string* error) {
  try {
    return parseJson(text);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

std::string jsonLogText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string jsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "text";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "real";
    case Json::value_t::boolean:
      return "flag";
    case Json::value_t::array:
      return "list";
    case Json::value_t::object:
      return "map";
    case Json::value_t::null:
      return "null";
    default:
      return "binary";
  }
}

std::optional<std::int64_t> jsonAsInt(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= kLimit || d < -kLimit) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> jsonAsReal(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

}  // namespace zv
