/*
 * Reads typed members out of a message's JSON object and reports every mismatch as a
 * MessageFormatError that names the message type and the member. There are two routes: most reads
 * go through the shared JsonReader inside guarded, which translates its JsonTypeError, while the
 * lenient integers, positions and integer lists are looked up by present and checked here, raising
 * their errors through fail.
 */
#include "game/network/message_members.h"

#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "game/network/message_format_error.h"

namespace zv {
namespace {

std::string errorText(std::string_view type, std::string_view path, std::string_view expected, std::string_view found) {
  return fmt::format("Invalid {} message at \"{}\": expected {}, found {}", type, path, expected, found);
}

// The shared reader builds a JsonTypeError; on the wire it becomes the message's own error.
JsonReader openReader(const Json& object, std::string_view type) {
  // Tested before the JsonReader is built. No member is at fault in this case, so the error
  // carries an empty member name.
  if (!object.is_object()) {
    throw MessageFormatError(fmt::format("Invalid {} message: expected a map, found {}", type, jsonKindName(object)),
                             "");
  }
  return JsonReader(object, std::string(type));
}

}  // namespace

// The object test runs while _reader is being initialised, so a MessageReader never exists for
// anything but an object.
MessageReader::MessageReader(const Json& object, std::string_view type)
    : _reader(openReader(object, type)), _type(type) {}

// The read is passed as a callable so that it runs inside the try. Only JsonTypeError is
// translated; other exceptions pass through. The return type is deduced, so this definition must
// stay above the methods that call it.
template <typename F>
auto MessageReader::guarded(F&& read) const {
  try {
    return read();
  } catch (const JsonTypeError& e) {
    throw MessageFormatError(errorText(_type, e.path(), e.expected(), e.found()), e.path());
  }
}

void MessageReader::fail(const std::string& path, std::string_view expected, std::string_view found) const {
  throw MessageFormatError(errorText(_type, path, expected, found), path);
}

// Treats a missing member and an explicit null alike. The pointer leads into the reader's object
// and is not a copy.
const Json* MessageReader::present(std::string_view key) const {
  const auto& object = _reader.object();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The tests run from the broadest to the narrowest so that the error text fits the cause: the text
// "5" is no number at all, an infinite value has no integer, and 1e300 is finite but beyond 64
// bits. No return follows the last fail because fail always throws.
std::int64_t MessageReader::lenientInt(const std::string& path, const Json& value) const {
  if (!value.is_number()) fail(path, "integer", jsonKindName(value));
  if (const auto result = jsonAsInt(value)) return *result;
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    fail(path, "integer", "a number without an integer value");
  }
  fail(path, "integer in the 64-bit range", "a number out of range");
}

std::string MessageReader::requiredText(std::string_view key) const {
  return guarded([&] { return _reader.requiredText(key); });
}

std::optional<std::string> MessageReader::optionalText(std::string_view key) const {
  return guarded([&] { return _reader.optionalText(key); });
}

std::int64_t MessageReader::requiredStrictInt(std::string_view key) const {
  return guarded([&] { return _reader.requiredWholeInt(key); });
}

std::optional<std::int64_t> MessageReader::optionalStrictInt(std::string_view key) const {
  return guarded([&] { return _reader.optionalWholeInt(key); });
}

std::int64_t MessageReader::requiredLenientInt(std::string_view key) const {
  const std::string path(key);
  const Json* value = present(key);
  if (value == nullptr) {
    // present gives nullptr for both cases, so the object is asked again to tell a null from a
    // missing member in the error.
    fail(path, "integer", _reader.object().contains(key) ? "null" : "nothing (missing)");
  }
  return lenientInt(path, *value);
}

std::optional<std::int64_t> MessageReader::optionalLenientInt(std::string_view key) const {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  return lenientInt(std::string(key), *value);
}

std::optional<bool> MessageReader::optionalFlag(std::string_view key) const {
  return guarded([&] { return _reader.optionalFlag(key); });
}

std::vector<std::string> MessageReader::requiredTextList(std::string_view key) const {
  return guarded([&] { return _reader.requiredTextList(key); });
}

std::optional<std::vector<std::string>> MessageReader::optionalTextList(std::string_view key) const {
  return guarded([&] { return _reader.optionalTextList(key); });
}

std::optional<Json> MessageReader::optionalObject(std::string_view key) const {
  return guarded([&] { return _reader.optionalMap(key); });
}

// Accepts whatever member names the map has and demands only that each value is an integer; which
// names must be there is not checked here. A bad value is reported with its full path, such as
// "position.row".
std::optional<WirePosition> MessageReader::optionalPosition(std::string_view key) const {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  const std::string path(key);
  if (!value->is_object()) fail(path, "map", jsonKindName(*value));
  std::vector<WirePosition::Member> members;
  members.reserve(value->size());
  for (auto it = value->begin(); it != value->end(); ++it) {
    members.emplace_back(it.key(), lenientInt(path + "." + it.key(), it.value()));
  }
  return WirePosition(std::move(members));
}

// One bad element refuses the whole list, and the error gives its zero-based place:
// "deck_card_ids[3]" is the fourth element. An empty array gives an empty list, which is different
// from none.
std::optional<std::vector<std::int64_t>> MessageReader::optionalLenientIntList(std::string_view key) const {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  const std::string path(key);
  if (!value->is_array()) fail(path, "list of integers", jsonKindName(*value));
  std::vector<std::int64_t> out;
  out.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    out.push_back(lenientInt(path + "[" + std::to_string(i) + "]", (*value)[i]));
  }
  return out;
}

// None means that the member was absent; text that is present must be a complete number or the
// message is refused. "18446744073709551615" is the largest value accepted, one more is out of
// range, and "12x" fails because parsing stops before the end.
std::optional<std::uint64_t> MessageReader::optionalDecimalText(std::string_view key) const {
  const std::optional<std::string> text = optionalText(key);
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // from_chars takes no sign, space or prefix; all of the text must be the number.
  if (text->empty() || error != std::errc() || stop != end)
    fail(std::string(key), "an unsigned 64-bit number in decimal", fmt::format("\"{}\"", *text));
  return value;
}

}  // namespace zv
