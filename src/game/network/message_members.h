#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "game/network/wire_position.h"

namespace zv {

// Reads the members of one match message by the wire rules. Every failure is a MessageFormatError
// naming the member:
// - required members must be present, non-null and of their kind; optional ones may be absent or
//   null, which both read as no value; unknown members are ignored;
// - a strict integer is a JSON integer only (2.0 and 2e0 are refused);
// - a lenient integer is any JSON number truncated toward zero; NaN, infinities and numbers outside
//   the 64-bit range are refused, never wrapped.
class MessageReader {
 public:
  // `type` names the message in error texts. Throws when `object` is not a JSON object.
  MessageReader(const Json& object, std::string_view type);

  std::string requiredText(std::string_view key) const;
  std::optional<std::string> optionalText(std::string_view key) const;
  std::int64_t requiredStrictInt(std::string_view key) const;
  std::optional<std::int64_t> optionalStrictInt(std::string_view key) const;
  std::int64_t requiredLenientInt(std::string_view key) const;
  std::optional<std::int64_t> optionalLenientInt(std::string_view key) const;
  std::optional<bool> optionalFlag(std::string_view key) const;
  std::vector<std::string> requiredTextList(std::string_view key) const;
  std::optional<std::vector<std::string>> optionalTextList(std::string_view key) const;
  std::optional<Json> optionalObject(std::string_view key) const;
  // An object whose every member is read as a lenient integer and kept.
  std::optional<WirePosition> optionalPosition(std::string_view key) const;
  std::optional<std::vector<std::int64_t>> optionalLenientIntList(std::string_view key) const;
  // An unsigned 64-bit number written as decimal text, as a match fingerprint travels: a JSON
  // number would lose its low bits on a peer that reads numbers as doubles.
  std::optional<std::uint64_t> optionalDecimalText(std::string_view key) const;

 private:
  const Json* present(std::string_view key) const;
  std::int64_t lenientInt(const std::string& path, const Json& value) const;
  [[noreturn]] void fail(const std::string& path, std::string_view expected, std::string_view found) const;
  template <typename F>
  auto guarded(F&& read) const;

  JsonReader _reader;
  std::string _type;
};

// The start of every message's toJson: "type" first.
inline Json messageEnvelope(std::string_view type) {
  Json out = Json::object();
  out["type"] = type;
  return out;
}

// Writers of optional members: a member without a value is left out, never written as null.
// A 64-bit number as the decimal text that optionalDecimalText reads.
inline void putDecimalText(Json& out, std::string_view key, const std::optional<std::uint64_t>& value) {
  if (value) out[std::string(key)] = std::to_string(*value);
}

template <typename T>
void putOptional(Json& out, std::string_view key, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (requires { value->toJson(); }) {
    out[std::string(key)] = value->toJson();
  } else {
    out[std::string(key)] = *value;
  }
}

}  // namespace zv
