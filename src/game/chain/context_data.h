#pragma once

#include <optional>
#include <string>
#include <variant>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

// One entry of the data an event hands to its effects: a unit or a card of the match (shared, so
// that a unit removed meanwhile is never a dangling reference), a side, or plain data (texts,
// numbers, flags, maps, null). Enum values that are not sides are stored as their JSON word.
using ContextValue = std::variant<Json, UnitRef, CardRef, Player>;

// The data of the event that a window or a chain effect answers ("attacker", "deadUnit",
// "trapId", …), keyed by text in insertion order.
using ContextData = tsl::ordered_map<std::string, ContextValue>;

// Typed reads. Each answers null or nullopt when the key is missing or holds another kind.
UnitRef contextUnit(const ContextData& data, const std::string& key);
CardRef contextCard(const ContextData& data, const std::string& key);
std::optional<Player> contextPlayer(const ContextData& data, const std::string& key);
// The plain value under the key; a null JSON value when it is missing or not plain data.
Json contextJson(const ContextData& data, const std::string& key);

}  // namespace zv
