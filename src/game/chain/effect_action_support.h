#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

// Small readers that the buff, damage and healing actions share.
namespace zv {

struct ChainLink;
struct UnitOnBoard;

// The instance id of the unit whose effect the link resolves, for the hitsplat's side dot.
std::optional<std::string> sourceUnitId(const ChainLink& link);
// Buildings take no area damage or healing.
bool isBuilding(const UnitOnBoard& unit);

// A text as it stands, any other value as its JSON text.
std::string jsonTextForm(const Json& value);
// The list under the key, each entry in its text form; unset when the setting is not a list.
std::optional<std::vector<std::string>> settingTextList(const Json& settings, std::string_view key);
// A whole JSON number (never a real or a text) inside the int range.
std::optional<int> wholeJsonNumber(const Json& value);

std::string upperCased(std::string_view text);

}  // namespace zv
