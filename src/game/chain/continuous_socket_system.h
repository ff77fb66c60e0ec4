#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_set.h>

#include "core/log/log.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/player_state.h"
#include "game/core/models/socketed_card.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// One stat change that a face-up continuous socket grants its owner's units.
struct SocketStatModifier {
  std::string socketId{};  // the socketed card's instance id
  // "atk", "def", "visionRange", "move", "speed", or a manifest stat such as "fireAtk" / "slashDef".
  std::string stat{};
  int amount = 0;  // never 0
  std::optional<std::string> targetFilter{};
};

// An ability that an active continuous socket gives its owner's units ("first_strike", "flying").
struct SocketAbilityGrant {
  std::string socketId{};
  std::string ability{};
  std::optional<std::string> targetFilter{};
};

// What face-up continuous socket cards do while they stay in their slots: their passive stat
// bonuses and granted abilities on the owner's units (with one aura marker per socket and unit),
// their start-of-turn
// Flow, draw and heal, and which units a card's bonuses would reach. It keeps nothing between
// calls: the bonuses live on the units and are rebuilt from scratch by every
// `applyPassiveModifiers`, so callers may call it as often as they like. One per match.
class ContinuousSocketSystem {
 public:
  // The match it works on, which outlives this system. Null: every operation does nothing and
  // every query is empty.
  GameState* gameState = nullptr;
  // Receives each line with the "[ContinuousSocketSystem] " tag.
  log::Relay onLog;

  // Rebuilds every unit's socket bonuses for both sides and their aura markers: a marker is added
  // once per socket and unit (an existing one is left as it is, description included) and removed
  // by the first rebuild that no longer finds its socket reaching the unit.
  void applyPassiveModifiers();
  // The passive "modify_stat" and "modify_manifest_stats" changes of the side's active
  // continuous sockets, in slot order and then card order; zero amounts are dropped.
  std::vector<SocketStatModifier> getActiveStatModifiers(Player player) const;
  // The passive "grant_ability" effects of the side's active continuous sockets, in the same order.
  std::vector<SocketAbilityGrant> getActiveAbilityGrants(Player player) const;
  // Clears every socket's per-turn counters of the side, then runs the "start_of_turn" effects of
  // its active continuous sockets: "gain_flow", "draw_card" and "heal_all".
  void processStartOfTurnEffects(Player player);
  // The side's units that the card's passive stat and ability effects would reach, each once, in the order
  // first reached. The card need not be socketed and its numbers are not read.
  std::vector<UnitRef> getAffectedUnitsForCard(const CardModel& card, Player player) const;

  // The readings of card data, shared with the tests that pin them.

  // The effect's stat setting; else the "stat" entry of a map value (a non-text entry drops the
  // modifier); else the first of atk, attack, def, vision, move, speed found in the description.
  static std::optional<std::string> _parseStatName(const CardEffect& effect);
  // A text value; else the "ability" entry of a map value; else concealed, flying or ranged named
  // in the description.
  static std::optional<std::string> _parseAbilityName(const CardEffect& effect);
  static bool _modifierAppliesToUnit(const SocketStatModifier& modifier, const UnitOnBoard& unit);
  static bool _targetFilterReaches(const std::optional<std::string>& targetFilter, const UnitOnBoard& unit);

 private:
  void _applyStatModifier(UnitBonus& socketBonus, const std::string& unitName, const SocketStatModifier& modifier);
  void _cleanupStaleAuraBuffs(const tsl::ordered_set<std::string>& activeMarkerIds);
  static std::shared_ptr<SocketedCard> _findSocketById(const PlayerState& playerState, const std::string& socketId);
  void _processStartOfTurnEffect(const SocketedCard& socket, const CardEffect& effect, PlayerState& playerState);
  void _log(const std::string& text) const;
};

}  // namespace zv
