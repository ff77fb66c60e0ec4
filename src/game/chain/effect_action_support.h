#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/position.h"

// Small readers and board walks that the buff, damage and healing actions share.
namespace zv {

// The eight cells around `cell`: up, down, left, right, then up-left, up-right, down-left,
// down-right. Cells off the board are included; the board simply holds no unit there.
std::array<Position, 8> surroundingCells(const Position& cell);

// A text as it stands, any other value as its JSON text.
std::string jsonTextForm(const Json& value);
// The list under the key, each entry in its text form; unset when the setting is not a list.
std::optional<std::vector<std::string>> settingTextList(const Json& settings, std::string_view key);
// A whole JSON number (never a real or a text) inside the int range.
std::optional<int> wholeJsonNumber(const Json& value);

// Stat changes of card data are added without overflowing the unit's numbers.
int addClamped(int value, int change);
std::string upperCased(std::string_view text);

}  // namespace zv
