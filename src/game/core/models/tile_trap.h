#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/tile_type.h"

namespace zv {

enum class TrapType { mechanical, magical };
inline constexpr auto kTrapTypeTable =
    makeEnumTable<TrapType, 2>("TrapType", {{{TrapType::mechanical, "mechanical"}, {TrapType::magical, "magical"}}});

// The match events that can fire a trap.
enum class TrapTriggerType { onMove, onAttack, onSummon, onSpellCast, onDeath, onPhaseStart, onPhaseEnd };
inline constexpr auto kTrapTriggerTypeTable =
    makeEnumTable<TrapTriggerType, 7>("TrapTriggerType", {{
                                                             {TrapTriggerType::onMove, "onMove"},
                                                             {TrapTriggerType::onAttack, "onAttack"},
                                                             {TrapTriggerType::onSummon, "onSummon"},
                                                             {TrapTriggerType::onSpellCast, "onSpellCast"},
                                                             {TrapTriggerType::onDeath, "onDeath"},
                                                             {TrapTriggerType::onPhaseStart, "onPhaseStart"},
                                                             {TrapTriggerType::onPhaseEnd, "onPhaseEnd"},
                                                         }});

// Whose units fire a trap.
enum class TrapTargetMode { opponent, own, any };
inline constexpr auto kTrapTargetModeTable = makeEnumTable<TrapTargetMode, 3>(
    "TrapTargetMode",
    {{{TrapTargetMode::opponent, "opponent"}, {TrapTargetMode::own, "own"}, {TrapTargetMode::any, "any"}}});

// A trap card set face down on a tile. It keeps what the trap needs when it fires (the card's id,
// name and effects), not the card itself.
struct TileTrap {
  std::string id;  // "trap_<n>"
  std::string cardId;
  std::string cardName;
  Player owner = Player::player1;
  TrapType trapType = TrapType::mechanical;
  std::vector<TrapTriggerType> triggerTypes;
  TrapTargetMode targetMode = TrapTargetMode::opponent;
  std::optional<std::vector<TileType>> allowedTileTypes{};  // unset: any terrain
  bool isRevealed = false;  // once an enemy that detects traps has seen it; it stays revealed
  int placedTurn = 0;
  bool persistsAfterTrigger = false;
  std::vector<Json> effects;  // each in the card-effect JSON form
  int cost = 0;

  // Keys in field order; "owner" as 1 or 2; "allowedTileTypes" only when set.
  Json toJson() const;

  friend bool operator==(const TileTrap&, const TileTrap&) = default;
};

}  // namespace zv
