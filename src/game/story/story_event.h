#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/story/story_script.h"

namespace zv {

// One match happening reported to the story during a battle scene; the story controller matches
// it against the scene's battle-beat triggers. Units are named by the id of their card, never by
// their instance id, so a trigger on a card fires for every unit of that card.
//
// `data` holds the extra entries of a kind ("killerUnitId", "killerOwner", "targetUnitId",
// "targetOwner", "victimOwner", "threshold"). A side stored there is its value name ("player1",
// "player2"); a missing unit or side is null.
struct StoryGameEvent {
  TriggerType type = TriggerType::custom;
  // Set by turn-start events only.
  std::optional<std::int64_t> turn{};
  // None for an event no side owns (the Sun and Moon changes) or a neutral side.
  std::optional<Player> player{};
  // Set by phase-change events only.
  std::optional<GamePhase> phase{};
  std::optional<std::string> unitId{};
  std::optional<std::string> cardId{};
  // The measured number of the threshold kinds: HP, Flow or a unit count.
  std::optional<std::int64_t> value{};
  Json data = Json::object();

  static StoryGameEvent spellCast(std::string spellCardId, Player caster);
  static StoryGameEvent attackDeclared(std::string attackerCardId, Player attackerOwner, std::string defenderCardId,
                                       Player defenderOwner);
  static StoryGameEvent unitDeath(std::string deadCardId, Player deadOwner, std::optional<std::string> killerCardId,
                                  std::optional<Player> killerOwner);
  // Raised for the killer's side; `unitId` is still the unit that died.
  static StoryGameEvent unitKill(std::string deadCardId, Player killerOwner, std::string killerCardId,
                                 Player deadOwner);
  static StoryGameEvent firstBlood(Player deadOwner, std::string deadCardId, std::optional<std::string> killerCardId,
                                   std::optional<Player> killerOwner);
  static StoryGameEvent unitSummoned(std::string cardId, Player owner);
  static StoryGameEvent setupChampion(Player currentPlayer);
  static StoryGameEvent setupCastle(Player currentPlayer);
  // sunPhaseStart when `sun`, else moonPhaseStart; no side.
  static StoryGameEvent zephynPhaseStart(bool sun);
  static StoryGameEvent phaseChange(GamePhase newPhase, Player currentPlayer);
  static StoryGameEvent turnStart(Player player, std::int64_t turnNumber);

  // A text entry of `data`; none when it is missing, null or not a text.
  std::optional<std::string> dataText(std::string_view key) const;
  // A side entry of `data`; none when it is missing, null or names no side.
  std::optional<Player> dataPlayer(std::string_view key) const;

  // "StoryGameEvent(type: unitDeath, turn: null, player: Player.player1, unitId: knight, cardId:
  // null, value: null)": absent values print as null; phase and data are left out.
  std::string toString() const;

  bool operator==(const StoryGameEvent&) const = default;
};

// A side as `data` stores it, or null.
Json storyPlayerJson(std::optional<Player> player);

}  // namespace zv
