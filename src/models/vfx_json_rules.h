#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/color/argb.h"
#include "core/json/json_reader.h"
#include "core/text/enum_table.h"

// Reading rules shared by the effect, sound and card animation records. They add to the card
// rules of JsonReader the two that effect data differs in: an integer member takes only a JSON
// integer (12.0 is a type error there), and an enumeration member never fails.
namespace zv::vfx_json {

// A JSON integer that fits in I, or nullopt when the key is missing or null. A real, any other
// kind, or an integer outside I's range is a type error.
template <typename I>
std::optional<I> optionalInteger(const JsonReader& reader, std::string_view key) {
  const auto it = reader.object().find(key);
  if (it == reader.object().end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) reader.fail(key, "integer", *it);
  if (it->is_number_unsigned()) {
    const auto value = it->template get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      throw JsonTypeError(reader.recordName(), std::string(key), "integer in range", "a number out of range");
    }
    return static_cast<I>(value);
  }
  const auto value = it->template get<std::int64_t>();
  if (value < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
      value > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
    throw JsonTypeError(reader.recordName(), std::string(key), "integer in range", "a number out of range");
  }
  return static_cast<I>(value);
}

template <typename I>
I integer(const JsonReader& reader, std::string_view key, I fallback) {
  return optionalInteger<I>(reader, key).value_or(fallback);
}

// The enumeration value whose word the key holds; anything else (missing, another word, another
// kind of value) gives the fallback.
template <typename E, std::size_t N>
E enumValue(const JsonReader& reader, std::string_view key, const EnumTable<E, N>& table, E fallback) {
  const auto it = reader.object().find(key);
  if (it == reader.object().end() || !it->is_string()) return fallback;
  return table.parseOr(it->template get_ref<const std::string&>(), fallback);
}

// A real written as a real, so that 1 is written 1.0 and reads back as the same kind.
inline Json real(double value) { return Json(value); }

// "#" and eight lowercase hexadecimal digits, alpha first: 0x0A1B2C3D -> "#0a1b2c3d".
std::string argbText(Argb color);
// "#" and the value in lowercase hexadecimal without leading zeros: 0x0A1B2C3D -> "#a1b2c3d".
std::string argbShortText(Argb color);
// "#" and the six lowercase digits of red, green and blue; the alpha is dropped.
std::string rgbText(Argb color);

}  // namespace zv::vfx_json
