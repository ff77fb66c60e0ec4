#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zv {

// Every JSON value of the program keeps its keys in insertion order and keeps integers and reals
// apart (2 is not 2.0).
using Json = nlohmann::ordered_json;

// Documents nested deeper than this are refused as a type error.
constexpr int kMaxJsonDepth = 128;

// A member of a record that has the wrong kind of value, or a document that is too deep. The
// reader that raises it builds nothing; `path` names the member ("stats.hp", "effects[2].value").
class JsonTypeError : public std::runtime_error {
 public:
  JsonTypeError(std::string record, std::string path, std::string expected, std::string found);

  const std::string& record() const { return _record; }
  const std::string& path() const { return _path; }
  const std::string& expected() const { return _expected; }
  const std::string& found() const { return _found; }

  // The same error seen from an enclosing record whose member `prefix` held the failing record.
  JsonTypeError nestedIn(const std::string& outerRecord, const std::string& prefix) const;

 private:
  std::string _record;
  std::string _path;
  std::string _expected;
  std::string _found;
};

// Text that is not JSON at all, or JSON the parser cannot hold (invalid UTF-8, a number beyond a
// double's range).
class JsonParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a document. Throws JsonParseError for any text the parser refuses and JsonTypeError for a
// document nested deeper than kMaxJsonDepth; nothing else of the parser escapes.
Json parseJson(std::string_view text);
// The same, answering nullopt with the reason in `error` instead of throwing.
std::optional<Json> tryParseJson(std::string_view text, std::string* error = nullptr);

// The value's compact JSON text for a log line or a message. Bytes of a text that are not UTF-8
// (a hand-edited database row) show as U+FFFD instead of making the dump throw.
std::string jsonLogText(const Json& value);

// "text", "integer", "real", "flag", "list", "map" or "null": the kind names used in type errors.
std::string jsonKindName(const Json& value);

// A number read as an integer: integers unchanged, reals truncated toward zero. Anything else, and
// a number outside the 64-bit range, gives nullopt.
std::optional<std::int64_t> jsonAsInt(const Json& value);
// Any number as a real; anything else gives nullopt.
std::optional<double> jsonAsReal(const Json& value);

}  // namespace zv
