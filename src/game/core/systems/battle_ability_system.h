#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// A token card by its id, or null when no such token is registered. The battle executor hands
// its own lookup to every battle-ability use.
using TokenCardLookup = std::function<CardRef(const std::string& tokenCardId)>;

// The battle ability of a unit: the first "battle_ability" effect of its card, read into its cost
// and parameters. Immutable; read again from the card whenever it is needed.
struct BattleAbility {
  KeywordWord effect{};
  // "none", "discard_card", "pay_flow", "sacrifice_hp", "tap", or the type of a structured cost
  // as its card wrote it.
  std::string costType = "none";
  // For a variable cost, the least amount.
  int costAmount = 0;
  // Always a JSON object.
  Json params = Json::object();
  std::optional<int> value{};
  std::optional<int> range{};
  std::optional<TargetWord> target{};
  // A Flow cost that the player chooses between variableMin and variableMax.
  bool isVariableCost = false;
  std::optional<int> variableMin{};
  std::optional<int> variableMax{};
  // Heal per Flow chosen.
  std::optional<int> scaleEffect{};

  static BattleAbility fromEffect(const CardEffect& effect);

  bool hitsFriendly() const;
  // The damage kind of a Flame Wave; "fire" when the card names none.
  std::string lineDamageType() const;
  int lineDamage() const;
  int healAmount() const;
  int abilityRange() const;
  std::optional<std::string> tokenId() const;
  // Every token placement uses the adjacent cells, whatever this says.
  std::string placementType() const;
  // The controller's choice of input before a use: a unit, a direction, a cell, or none.
  bool requiresTargeting() const;
  bool requiresPlacement() const { return effect == EffectKeyword::summonToken; }
  bool requiresDirectionSelection() const { return effect == EffectKeyword::lineAoeDamage; }

  bool operator==(const BattleAbility&) const = default;
};

// The answer of canUseBattleAbility. `validPositions` holds the token placements of a summon or
// the line cells of a Flame Wave; it is empty for other effects and on refusal.
struct BattleAbilityCheckResult {
  bool canUse = false;
  std::optional<std::string> reason{};
  std::vector<Position> validPositions{};

  static BattleAbilityCheckResult allowed(std::vector<Position> positions = {}) {
    return {true, std::nullopt, std::move(positions)};
  }
  static BattleAbilityCheckResult failure(std::string message) { return {false, std::move(message), {}}; }
};

// The answer of useBattleAbility. Only a success has paid (`discardedCards`, `flowPaid`,
// `hpSacrificed`); a failure has paid nothing.
struct BattleAbilityResult {
  bool success = false;
  std::string message{};
  std::vector<CardRef> discardedCards{};
  int flowPaid = 0;
  int hpSacrificed = 0;
  UnitRef summonedUnit{};
  int healedAmount = 0;
  std::optional<Position> targetPosition{};
  // The instance id of the unit acted on.
  std::optional<std::string> targetUnitId{};
  // The cells a Flame Wave strikes; the battle executor deals the damage.
  std::vector<Position> affectedPositions{};

  static BattleAbilityResult failure(std::string message) { return {.success = false, .message = std::move(message)}; }
};

// The battle abilities that units use on their own turn of the shared battle phase: reading them,
// the cells and units they may act on, and checking and carrying out a use. Stateless; the queries
// change nothing.
class BattleAbilitySystem {
 public:
  BattleAbilitySystem() = delete;  // a group of rule functions, never an object

  // Later "battle_ability" effects of the card are ignored.
  static std::optional<BattleAbility> getBattleAbility(const UnitOnBoard& unit);
  static bool hasBattleAbility(const UnitOnBoard& unit);

  // The free cells left of, right of, above and below the user's anchor, in that order, within the
  // standard board's rows and columns 0..14. Neither the tile's kind nor the board's own size is
  // looked at here; a use refuses a cell the game state would not take, before any payment.
  static std::vector<Position> getValidTokenPlacements(const UnitOnBoard& unit, const GameState& state);
  // Living, hurt units within the ability's range (the user among them) that the target text
  // allows, in placement order.
  static std::vector<UnitRef> getValidHealTargets(const UnitOnBoard& unit, const GameState& state,
                                                  const BattleAbility& ability);
  // Living units but the user within the ability's range that the target text, the structure
  // exclusion and a one-stack cap on the debuff's name allow, in placement order.
  static std::vector<UnitRef> getValidDebuffTargets(const UnitOnBoard& unit, const GameState& state,
                                                    const BattleAbility& ability);
  // The lines up, down, left and right of the user's anchor, joined in that order.
  static std::vector<Position> getValidLineAoePositions(const UnitOnBoard& unit, const GameState& state,
                                                        const BattleAbility& ability);
  // The line in the direction of the clicked cell, which need not lie on it; empty for the anchor
  // itself and for any cell off the anchor's row and column.
  static std::vector<Position> getLineFromClickedPosition(const UnitOnBoard& unit, const GameState& state,
                                                          const BattleAbility& ability, const Position& clicked);

  // Changes nothing. Checks the cost against the paying side (the owner, player 1 for a neutral
  // unit) and whether the effect has anything to act on; the phase and whose turn it is are the
  // battle executor's checks.
  static BattleAbilityCheckResult canUseBattleAbility(const UnitOnBoard& unit, const GameState& state);
  // Checks everything the use needs (the cost, then the cell, target, token or direction the
  // effect acts on), then pays, then acts, so a refusal changes nothing; a success sets the
  // unit's moved and attacked flags. A Flame Wave only reports its cells. `chosenFlow` is the
  // amount picked for a variable Flow cost.
  static BattleAbilityResult useBattleAbility(UnitOnBoard& unit, GameState& state, const CardRef& cardToDiscard,
                                              std::optional<Position> targetPosition,
                                              const TokenCardLookup& getTokenCard,
                                              std::optional<int> chosenFlow = std::nullopt);

 private:
  // Up to the ability's line length of cells from `start` in steps of `direction`, ending before
  // the first cell that is off the board, has no tile or a blocked one, or (when the ability says
  // so) is water without a wood bridge or holds a building.
  static std::vector<Position> _walkLine(const Position& start, const Position& direction, const BattleAbility& ability,
                                         const GameState& state);
};

}  // namespace zv
