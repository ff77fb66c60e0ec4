/*
 * Turns loosely typed JSON values into the integers, texts and map entries that effect rules need,
 * answering with a fallback, an empty optional or a null pointer where the value does not fit.
 */
#include "game/core/systems/effect_values.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/math/saturating.h"

namespace zv::effect_values {

int intOr(const Json& value, int fallback) {
  const std::optional<std::int64_t> number = jsonAsInt(value);
  return number ? saturateToInt(*number) : fallback;
}

std::optional<int> parseDecimalInt(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // The sign is already cut off, so a second one, as in "+-5", fails here, and so does a lone "-".
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Parsed in 64 bits without its sign so that -2147483648 survives: the magnitude 2147483648 does
  // not fit a 32-bit int, but the negated value does.
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

const Json* entryOf(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

}  // namespace zv::effect_values
