#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "game/core/models/unit_types.h"

// Readers for the settings map of a card effect's value ({"stats": {...}, "duration": 2, ...}).
// Keys are snake_case; a missing key, a null and a value of the wrong kind all read as absent, so
// the handler's default applies.
namespace zv {

// The value's text form: a text as it stands, any other non-null value as its JSON text.
std::optional<std::string> settingText(const Json& settings, std::string_view key);
// A number truncated toward zero and kept inside the int range.
std::optional<int> settingInt(const Json& settings, std::string_view key);
std::optional<bool> settingFlag(const Json& settings, std::string_view key);
// The map under the key; null when absent or not a map.
const Json* settingMap(const Json& settings, std::string_view key);
// The entries of a map of stat numbers, each truncated toward zero; entries that are not numbers
// are skipped, and a setting that is not a map is empty.
StatMap settingNumberMap(const Json& settings, std::string_view key);

}  // namespace zv
