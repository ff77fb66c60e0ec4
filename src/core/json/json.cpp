#include "core/json/json.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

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

namespace {

// A first pass over the text that builds nothing and only counts how deep its containers go: it
// stops at the first container past the limit or at the first fault of the text, and keeps that
// fault's message. The parser's own depth callback cannot serve here, as it rescans a container's
// members at each of their ends, which makes a long list of small objects quadratic.
class JsonDepthScan {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(number_integer_t) { return true; }
  bool number_unsigned(number_unsigned_t) { return true; }
  bool number_float(number_float_t, const string_t&) { return true; }
  bool string(string_t&) { return true; }
  bool binary(binary_t&) { return true; }
  bool key(string_t&) { return true; }
  bool start_object(std::size_t) { return _open(); }
  bool start_array(std::size_t) { return _open(); }
  bool end_object() { return _close(); }
  bool end_array() { return _close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    fault = error.what();
    return false;
  }

  bool tooDeep = false;
  std::optional<std::string> fault;

 private:
  bool _open() {
    // The containers already open: the document's own top level is at depth 0.
    if (_depth >= kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    ++_depth;
    return true;
  }
  bool _close() {
    --_depth;
    return true;
  }

  int _depth = 0;
};

}  // namespace

Json parseJson(std::string_view text) {
  // Refusing deep documents before they are built keeps hostile input from exhausting the stack
  // later; both passes take time in proportion to the text.
  JsonDepthScan scan;
  try {
    (void)Json::sax_parse(text.begin(), text.end(), &scan);
  } catch (const Json::exception& e) {
    throw JsonParseError(e.what());
  }
  if (scan.tooDeep) {
    throw JsonTypeError("document", "", fmt::format("nesting of at most {}", kMaxJsonDepth),
                        fmt::format("nesting deeper than {}", kMaxJsonDepth));
  }
  // Every failure of the parser itself, not only malformed syntax: a number too large for a
  // double ("1e400") is an out_of_range, and callers catch one documented error.
  if (scan.fault) throw JsonParseError(*scan.fault);
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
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
