#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace zv::effect_values {

// How the effect interpreters read the loosely typed values of card effects. Card authors write
// numbers, texts and maps wherever a keyword allows, so every reader has a fallback and never
// throws.

// A number read as an integer: an integer unchanged, another number truncated toward zero;
// anything else (a text, a map, null) gives the fallback.
int intOr(const Json& value, int fallback);
// An optional sign and decimal digits, nothing else; anything else gives null.
std::optional<int> parseDecimalInt(std::string_view text);
// A text unchanged; any other value in its JSON form.
std::string textOf(const Json& value);
// The entry of an object, or null when the value is no object or lacks the key.
const Json* entryOf(const Json& object, std::string_view key);

}  // namespace zv::effect_values
