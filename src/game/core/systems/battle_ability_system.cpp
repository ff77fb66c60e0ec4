/*
 * Turns the battle ability printed on a unit's card into a BattleAbility, finds what it may act
 * on, checks whether it can be used, and carries it out on the match. BattleAbility::fromEffect
 * settles cost, parameters and range once; the queries and the use step both work from that.
 * canUseBattleAbility only reads, while useBattleAbility repeats that check itself, resolves the
 * token, target or line, then pays, then applies the effect. Payment comes from the unit's HP or
 * from its owner's hand or Flow in the GameState. A use that succeeds also spends the unit's move
 * and attack.
 */
#include "game/core/systems/battle_ability_system.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/math/saturating.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/tile.h"
#include "game/game_state.h"

namespace zv {

namespace {

// Token placements keep to the standard board's rows and columns, whatever the match's size.
constexpr int kPlacementBoardSize = 15;
// Length of a line when the ability's parameters hold no readable "line_length".
constexpr int kDefaultLineLength = 3;

// Gives no value when the parameters are not an object, the key is missing or jsonAsInt refuses
// the value, so each caller picks its own default with value_or. Numbers outside the range of int
// are clamped to its ends rather than wrapped.
std::optional<int> intParam(const Json& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end()) return std::nullopt;
  const std::optional<std::int64_t> number = jsonAsInt(*it);
  if (!number) return std::nullopt;
  return saturateToInt(*number);
}

// A value of another type counts as missing, so a number under "name" leads to the caller's
// default instead of an exception.
std::optional<std::string> textParam(const Json& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Only a JSON true switches a flag on; 1 or the text "true" reads as false.
bool flagParam(const Json& params, std::string_view key) {
  if (!params.is_object()) return false;
  const auto it = params.find(key);
  return it != params.end() && it->is_boolean() && it->get<bool>();
}

// Folds the spellings of a cost object into the words that canUseBattleAbility and
// useBattleAbility compare with. An unlisted word becomes "none", which neither of them tests or
// charges.
std::string mapCostWord(std::string_view word) {
  if (word == "discard_card" || word == "discard") return "discard_card";
  if (word == "pay_flow" || word == "flow") return "pay_flow";
  if (word == "sacrifice_hp" || word == "hp") return "sacrifice_hp";
  if (word == "tap") return "tap";
  // Gold is no battle cost.
  return "none";
}

// A structured costConfig wins over the loose cost field. Its type is taken over as written,
// without mapCostWord, so it must already use the words the cost checks know.
void readCost(const CardEffect& effect, BattleAbility& ability) {
  if (effect.costConfig) {
    const EffectCost& config = *effect.costConfig;
    const int amount = saturateToInt(config.amount);
    // A variable cost becomes an ordinary "pay_flow" with a range beside it. A missing bound falls
    // back to the configured amount.
    if (config.type == "pay_flow_variable") {
      const Json params = config.params.value_or(Json::object());
      ability.costType = "pay_flow";
      ability.isVariableCost = true;
      ability.variableMin = intParam(params, "min").value_or(amount);
      ability.variableMax = intParam(params, "max").value_or(amount);
      ability.scaleEffect = intParam(params, "scale_effect").value_or(1);
      // The smallest payment stands as the cost, so the ability is offered as soon as that much
      // Flow is there. With min 2 and max 5, a player holding 2 Flow passes the check, and a use
      // without a chosen amount pays 2.
      ability.costAmount = *ability.variableMin;
      return;
    }
    ability.costType = config.type;
    ability.costAmount = amount;
    return;
  }
  const Json& cost = effect.cost;
  if (cost.is_object()) {
    const std::string word = textParam(cost, "type").value_or("");
    ability.costType = mapCostWord(word);
    int amount = 1;
    // The first of these keys that is present decides, even if its value cannot be read, which
    // then gives 1. For example, {"type": "hp", "amount": 2, "value": 5} becomes "sacrifice_hp"
    // with amount 2.
    for (const std::string_view key : {"count", "amount", "value"}) {
      if (!cost.contains(key)) continue;
      amount = intParam(cost, key).value_or(1);
      break;
    }
    ability.costAmount = amount;
    return;
  }
  // A plain text cost, "discard" among them, costs nothing in battle.
  ability.costType = "none";
  ability.costAmount = 0;
}

// Without a target word, or with one not listed here, both sides are allowed. Owners are compared
// as optionals: two neutral units count as allies, and a neutral unit is an enemy to every owned
// one.
bool targetAllowsOwner(const std::optional<std::string>& target, const UnitOnBoard& user, const UnitOnBoard& other) {
  if (!target) return true;
  const std::string& text = *target;
  if (text == "target_ally" || text == "ally_unit" || text == "target_ally_unit") return other.owner == user.owner;
  if (text == "target_enemy" || text == "enemy_unit" || text == "target_enemy_unit") return other.owner != user.owner;
  return true;
}

// Either mark is enough: the flag in the card's stats or the subtype.
bool isStructureCard(const CardModel& card) {
  return (card.stats && card.stats->isStructure) || card.subtype == "structure";
}

bool hasDebuffNamed(const UnitOnBoard& unit, const std::string& name) {
  return std::any_of(unit.debuffs.begin(), unit.debuffs.end(),
                     [&](const BuffDebuffInstance& debuff) { return debuff.name == name; });
}

// The paying side of a battle ability: the owner's, player 1's for a neutral unit.
PlayerState& payingSide(GameState& state, const UnitOnBoard& unit) {
  return state.getPlayerState(unit.owner.value_or(Player::player1));
}
const PlayerState& payingSide(const GameState& state, const UnitOnBoard& unit) {
  return state.getPlayerState(unit.owner.value_or(Player::player1));
}

// The table's own names are tried first, then the extra spelling "battle_based". Unknown text
// falls back to turns instead of failing.
DurationMode durationModeFrom(const std::string& text) {
  if (const std::optional<DurationMode> mode = kDurationModeTable.parse(text)) return *mode;
  if (text == "battle_based") return DurationMode::battleBased;
  return DurationMode::turnBased;
}

// Leads the instance id of a summoned token, so a neutral unit needs a word as well.
std::string ownerWord(const std::optional<Player>& owner) {
  return owner ? std::string(kPlayerTable.name(*owner)) : "neutral";
}

// A buff or debuff made from the ability's parameters, sourced from the user's card.
BuffDebuffInstance buildBuffDebuff(const BattleAbility& ability, const UnitOnBoard& user, GameState& state,
                                   BuffDebuffType type) {
  const Json& params = ability.params;
  const bool isDebuff = type == BuffDebuffType::debuff;
  BuffDebuffInstance instance;
  // The id comes from the match's own id source, with the kind and the user's instance id as its
  // prefix.
  instance.id = state.ids().next(fmt::format("{}_{}", isDebuff ? "debuff" : "buff", user.instanceId));
  instance.type = type;
  instance.name = textParam(params, "name").value_or(isDebuff ? "Debuff" : "Buff");
  // A missing category and an unknown one both end as magical.
  instance.category =
      kBuffDebuffCategoryTable.parseOr(textParam(params, "category").value_or("magical"), BuffDebuffCategory::magical);
  instance.durationMode = durationModeFrom(textParam(params, "duration_mode").value_or("turn_based"));
  // Remaining and maximum duration start equal; an ability that names no duration gets 1, counted
  // in the unit of the duration mode above.
  const int duration = intParam(params, "duration").value_or(1);
  instance.remainingDuration = duration;
  instance.maxDuration = duration;
  instance.stacks = 1;
  // Stays empty when the parameters name no limit, which is different from a limit of 1.
  instance.maxStacks = intParam(params, "max_stacks");
  // Entries that are not readable as integers are left out, and the other stat changes still
  // apply.
  if (const auto stats = params.find("stats"); stats != params.end() && stats->is_object()) {
    for (const auto& [stat, change] : stats->items())
      if (const std::optional<std::int64_t> number = jsonAsInt(change))
        instance.statModifiers[stat] = saturateToInt(*number);
  }
  instance.iconId = textParam(params, "icon_id");
  instance.sourceCardId = user.card->id;
  instance.sourceName = user.card->name;
  instance.canBeDispelled = true;
  instance.visibleToEnemy = true;
  instance.appliedTurn = state.turnNumber;
  instance.appliedBattlePhase = state.turnNumber;
  return instance;
}

}  // namespace

// --- BattleAbility --------------------------------------------------------------------------------

BattleAbility BattleAbility::fromEffect(const CardEffect& effect) {
  // Builds a self-contained value from the effect, so later steps need not look at the card's raw
  // fields again. The order matters for the range: parameters are copied first, the condition may
  // then set a range, and the parameters supply one only if it did not.
  BattleAbility ability;
  readCost(effect, ability);

  // Only one source of parameters is used, never a mix: an object in valueMap hides whatever value
  // holds. If neither is an object, params keeps its default.
  if (effect.valueMap && effect.valueMap->is_object()) {
    ability.params = *effect.valueMap;
  } else if (effect.value.is_object()) {
    ability.params = effect.value;
  }

  if (effect.effectCondition && effect.effectCondition->type == "target_in_range") {
    const Json& conditionParams = effect.effectCondition->params;
    ability.range = intParam(conditionParams, "range");
    // Copied into the parameters because getValidDebuffTargets looks for the flag there and does
    // not see the condition.
    if (flagParam(conditionParams, "exclude_structures")) ability.params["exclude_structures"] = true;
  }
  // The condition's range has priority. With 3 in the condition and 5 in the parameters, the
  // ability reaches 3.
  if (!ability.range) ability.range = intParam(ability.params, "range");

  ability.effect = effect.effect;
  if (effect.intValue) ability.value = saturateToInt(*effect.intValue);
  ability.target = effect.target;
  return ability;
}

bool BattleAbility::hitsFriendly() const { return flagParam(params, "hits_friendly"); }

// A missing or non-text damage type counts as fire.
std::string BattleAbility::lineDamageType() const { return textParam(params, "damage_type").value_or("fire"); }

// The named parameter goes before the plain value, the reverse of healAmount. With value 3 and
// "damage" 5 the result is 5; with neither, it is 2.
int BattleAbility::lineDamage() const {
  if (const std::optional<int> damage = intParam(params, "damage")) return *damage;
  return value.value_or(2);
}

// The plain value goes before the named parameter: value 3 with "heal_amount" 5 heals 3. With
// neither, the heal is 0.
int BattleAbility::healAmount() const {
  if (value) return *value;
  return intParam(params, "heal_amount").value_or(0);
}

// An ability that states no range anywhere reaches a distance of 1.
int BattleAbility::abilityRange() const {
  if (range) return *range;
  return intParam(params, "range").value_or(1);
}

std::optional<std::string> BattleAbility::tokenId() const { return textParam(params, "token_id"); }

// Missing and null both mean "adjacent". Any other value that is not text comes back as its JSON
// text, so the caller gets a string in each case.
std::string BattleAbility::placementType() const {
  const auto it = params.find("placement");
  if (it == params.end() || it->is_null()) return "adjacent";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// These effects need a picked unit whatever their target word says; for the others the word
// decides. False does not mean that no position is needed: useBattleAbility still wants a cell for
// summonToken and a direction for lineAoeDamage.
bool BattleAbility::requiresTargeting() const {
  if (effect == EffectKeyword::healTarget || effect == EffectKeyword::damageTarget ||
      effect == EffectKeyword::applyDebuff)
    return true;
  if (!target) return false;
  return *target == EffectTarget::targetUnit || *target == EffectTarget::targetAlly ||
         *target == EffectTarget::targetEnemy || *target == EffectTarget::targetEnemyUnit;
}

// --- Reading and queries --------------------------------------------------------------------------

std::optional<BattleAbility> BattleAbilitySystem::getBattleAbility(const UnitOnBoard& unit) {
  // The first effect with the battle ability trigger counts, and later ones on the same card are
  // ignored. The result is built anew on each call, so changing it does not touch the card.
  for (const CardEffect& effect : unit.card->effects)
    if (effect.trigger == EffectTrigger::battleAbility) return BattleAbility::fromEffect(effect);
  return std::nullopt;
}

bool BattleAbilitySystem::hasBattleAbility(const UnitOnBoard& unit) {
  return std::any_of(unit.card->effects.begin(), unit.card->effects.end(),
                     [](const CardEffect& effect) { return effect.trigger == EffectTrigger::battleAbility; });
}

std::vector<Position> BattleAbilitySystem::getValidTokenPlacements(const UnitOnBoard& unit, const GameState& state) {
  // Offers the free cells directly left, right, above and below the unit, in that order; diagonals
  // are not considered. A unit at row 0, column 0 with no neighbours gets (0, 1) and (1, 0).
  const Position at = unit.position;
  const std::array<Position, 4> beside = {Position{at.row, at.col - 1}, Position{at.row, at.col + 1},
                                          Position{at.row - 1, at.col}, Position{at.row + 1, at.col}};
  std::vector<Position> placements;
  for (const Position& cell : beside) {
    const bool onBoard =
        cell.row >= 0 && cell.row < kPlacementBoardSize && cell.col >= 0 && cell.col < kPlacementBoardSize;
    if (onBoard && !state.unitsByPosition().contains(cell)) placements.push_back(cell);
  }
  return placements;
}

std::vector<UnitRef> BattleAbilitySystem::getValidHealTargets(const UnitOnBoard& unit, const GameState& state,
                                                              const BattleAbility& ability) {
  // Keeps living, wounded units within range whose owner fits the target word. The user is not
  // left out, so a wounded unit can heal itself unless the word asks for enemies.
  std::vector<UnitRef> targets;
  const int range = ability.abilityRange();
  for (const UnitRef& other : state.allUnits()) {
    if (other->hp < 1) continue;
    if (unit.position.distanceTo(other->position) > range) continue;
    if (other->hp >= other->maxHp()) continue;
    if (!targetAllowsOwner(ability.target, unit, *other)) continue;
    targets.push_back(other);
  }
  return targets;
}

std::vector<UnitRef> BattleAbilitySystem::getValidDebuffTargets(const UnitOnBoard& unit, const GameState& state,
                                                                const BattleAbility& ability) {
  // Unlike the heal query, this one leaves out the user itself, compared by address, and does not
  // ask whether the unit is wounded.
  const int range = ability.abilityRange();
  const bool excludeStructures = flagParam(ability.params, "exclude_structures");
  // A debuff that may stack only once is not offered on a unit that already carries it.
  std::optional<std::string> singleStackName;
  if (const std::optional<std::string> name = textParam(ability.params, "name")) {
    const auto maxStacks = ability.params.find("max_stacks");
    // Compared as a double so that both 1 and 1.0 in the card data count as a single stack.
    if (maxStacks != ability.params.end() && maxStacks->is_number() && maxStacks->get<double>() == 1.0)
      singleStackName = name;
  }

  std::vector<UnitRef> targets;
  for (const UnitRef& other : state.allUnits()) {
    if (other->hp < 1 || other.get() == &unit) continue;
    if (unit.position.distanceTo(other->position) > range) continue;
    if (!targetAllowsOwner(ability.target, unit, *other)) continue;
    if (excludeStructures && isStructureCard(*other->card)) continue;
    if (singleStackName && hasDebuffNamed(*other, *singleStackName)) continue;
    targets.push_back(other);
  }
  return targets;
}

std::vector<Position> BattleAbilitySystem::_walkLine(const Position& start, const Position& direction,
                                                     const BattleAbility& ability, const GameState& state) {
  // Walks outward from the cell next to the start. The first obstacle ends the line and is itself
  // left out, so nothing behind it is reached. From (5, 5) heading right with length 3 the cells
  // are (5, 6), (5, 7) and (5, 8); a building on (5, 7) with "stops_at_structures" set leaves only
  // (5, 6).
  const int length = intParam(ability.params, "line_length").value_or(kDefaultLineLength);
  const bool stopsAtWater = flagParam(ability.params, "stops_at_water");
  const bool stopsAtStructures = flagParam(ability.params, "stops_at_structures");
  const int side = state.boardSize();

  std::vector<Position> line;
  for (int i = 1; i <= length; ++i) {
    const Position cell{start.row + i * direction.row, start.col + i * direction.col};
    // The match's real board size is the limit here, not the fixed size used for token placements.
    if (cell.row < 0 || cell.col < 0 || cell.row >= side || cell.col >= side) break;
    const Tile* tile = state.getTile(cell);
    if (tile == nullptr || tile->type == TileType::blocked) break;
    if (stopsAtWater && tile->causesWaterlogged()) break;
    if (stopsAtStructures) {
      // Looks at the occupant's unit category, whereas the debuff query's structure test reads the
      // card. Units of other categories do not stop the line.
      const UnitRef occupant = state.unitAt(cell);
      if (occupant && occupant->category == UnitCategory::building) break;
    }
    line.push_back(cell);
  }
  return line;
}

std::vector<Position> BattleAbilitySystem::getValidLineAoePositions(const UnitOnBoard& unit, const GameState& state,
                                                                    const BattleAbility& ability) {
  // Joins the lines in all four directions, for showing which cells may be clicked. No cell
  // appears twice, since the lines share only the start, which is not part of them.
  constexpr std::array<Position, 4> kDirections = {Position{-1, 0}, Position{1, 0}, Position{0, -1}, Position{0, 1}};
  std::vector<Position> cells;
  for (const Position& direction : kDirections) {
    const std::vector<Position> line = _walkLine(unit.position, direction, ability, state);
    cells.insert(cells.end(), line.begin(), line.end());
  }
  return cells;
}

std::vector<Position> BattleAbilitySystem::getLineFromClickedPosition(const UnitOnBoard& unit, const GameState& state,
                                                                      const BattleAbility& ability,
                                                                      const Position& clicked) {
  // The click only chooses a direction; its distance does not matter, and the line is not cut at
  // the clicked cell. For a unit at (5, 5), a click on (5, 9) gives the same line as one on (5,
  // 6).
  const Position at = unit.position;
  Position direction;
  if (clicked.col == at.col && clicked.row < at.row) {
    direction = {-1, 0};
  } else if (clicked.col == at.col && clicked.row > at.row) {
    direction = {1, 0};
  } else if (clicked.row == at.row && clicked.col < at.col) {
    direction = {0, -1};
  } else if (clicked.row == at.row && clicked.col > at.col) {
    direction = {0, 1};
  } else {
    // A click on the unit's own cell or off its row and column gives no direction. The empty line
    // makes useBattleAbility refuse the use.
    return {};
  }
  return _walkLine(at, direction, ability, state);
}

// --- Check and use --------------------------------------------------------------------------------

BattleAbilityCheckResult BattleAbilitySystem::canUseBattleAbility(const UnitOnBoard& unit, const GameState& state) {
  // Tests the cost first and then whether the effect has something to act on, and reports the
  // first reason that fails. Nothing in the match changes, so it can be called just to show
  // whether the ability is available. Cost types without a branch here, such as "tap" and "none",
  // pass.
  const std::optional<BattleAbility> found = getBattleAbility(unit);
  if (!found) return BattleAbilityCheckResult::failure("Unit has no battle ability");
  const BattleAbility& ability = *found;
  const PlayerState& payer = payingSide(state, unit);

  if (ability.costType == "discard_card") {
    const int handSize = static_cast<int>(payer.hand.size());
    if (handSize == 0) return BattleAbilityCheckResult::failure("No cards in hand to discard");
    if (handSize < ability.costAmount)
      return BattleAbilityCheckResult::failure(
          fmt::format("Need {} cards to discard, only have {}", ability.costAmount, handSize));
  } else if (ability.costType == "pay_flow") {
    if (payer.flow < ability.costAmount)
      return BattleAbilityCheckResult::failure(
          fmt::format("Need {} Flow, only have {}", ability.costAmount, payer.flow));
  } else if (ability.costType == "sacrifice_hp") {
    // The user must survive its own payment, so a cost equal to its HP is refused: with 3 HP a
    // cost of 2 is allowed and a cost of 3 is not.
    if (ability.costAmount >= unit.hp)
      return BattleAbilityCheckResult::failure(
          fmt::format("Would kill unit (need {} HP, have {})", ability.costAmount, unit.hp));
  }

  if (ability.effect == EffectKeyword::summonToken) {
    std::vector<Position> placements = getValidTokenPlacements(unit, state);
    if (placements.empty()) return BattleAbilityCheckResult::failure("No valid placement positions");
    // The cells travel with the result, and useBattleAbility accepts a token's position only if it
    // is among them.
    return BattleAbilityCheckResult::allowed(std::move(placements));
  }
  // Only the existence of a target is tested for these two effects. The units are not part of the
  // result, so a caller that wants to show them asks the target queries.
  if (ability.effect == EffectKeyword::healTarget && getValidHealTargets(unit, state, ability).empty())
    return BattleAbilityCheckResult::failure("No valid heal targets in range");
  if (ability.effect == EffectKeyword::applyDebuff && getValidDebuffTargets(unit, state, ability).empty())
    return BattleAbilityCheckResult::failure("No valid targets in range");
  if (ability.effect == EffectKeyword::lineAoeDamage) {
    std::vector<Position> cells = getValidLineAoePositions(unit, state, ability);
    if (cells.empty()) return BattleAbilityCheckResult::failure("No valid directions for flame wave");
    return BattleAbilityCheckResult::allowed(std::move(cells));
  }
  return BattleAbilityCheckResult::allowed();
}

BattleAbilityResult BattleAbilitySystem::useBattleAbility(UnitOnBoard& unit, GameState& state,
                                                          const CardRef& cardToDiscard,
                                                          std::optional<Position> targetPosition,
                                                          const TokenCardLookup& getTokenCard,
                                                          std::optional<int> chosenFlow) {
  const std::optional<BattleAbility> found = getBattleAbility(unit);
  if (!found) return BattleAbilityResult::failure("Unit has no battle ability");
  const BattleAbility& ability = *found;
  // Run again here, so a caller need not have asked before, and a state that changed since it last
  // asked is judged as it is now.
  const BattleAbilityCheckResult check = canUseBattleAbility(unit, state);
  if (!check.canUse) return BattleAbilityResult::failure(check.reason.value_or("Cannot use ability"));

  // Every refusal comes before anything is paid: first the cost, then what the effect acts on, so
  // a use that fails leaves the hand, the Flow and the user's HP as they were.
  PlayerState& payer = payingSide(state, unit);
  // Without a pick the fixed cost is paid, which for a variable cost is its minimum.
  const int flowAmount = chosenFlow.value_or(ability.costAmount);
  if (ability.costType == "discard_card") {
    if (!cardToDiscard) return BattleAbilityResult::failure("Must select a card to discard");
    if (std::find(payer.hand.begin(), payer.hand.end(), cardToDiscard) == payer.hand.end())
      return BattleAbilityResult::failure("Card not in hand");
  } else if (ability.costType == "pay_flow") {
    // A negative pick would turn the payment into a Flow gain and the scaled heal into damage.
    if (flowAmount < 0) return BattleAbilityResult::failure("Invalid Flow amount");
    // The earlier check covered only costAmount, so a larger pick needs its own test. With 3 Flow,
    // a minimum of 2 and a pick of 4, the check passes and this line refuses.
    if (payer.flow < flowAmount) return BattleAbilityResult::failure("Not enough Flow");
  } else if (ability.costType == "sacrifice_hp") {
    if (ability.costAmount >= unit.hp) return BattleAbilityResult::failure("Would kill unit");
  }

  // Filled in before the payment and used after it, so that the effect step has nothing left to
  // look up that could fail.
  CardRef tokenCard;
  UnitRef target;
  std::vector<Position> line;
  if (ability.effect == EffectKeyword::summonToken) {
    if (!targetPosition) return BattleAbilityResult::failure("No target position selected");
    const Position cell = *targetPosition;
    if (std::find(check.validPositions.begin(), check.validPositions.end(), cell) == check.validPositions.end())
      return BattleAbilityResult::failure("Invalid placement position");
    const std::optional<std::string> tokenId = ability.tokenId();
    if (!tokenId) return BattleAbilityResult::failure("No token ID specified in ability");
    // A caller may pass no lookup at all; that ends in the same refusal as an unknown token.
    tokenCard = getTokenCard ? getTokenCard(*tokenId) : nullptr;
    if (!tokenCard) return BattleAbilityResult::failure(fmt::format("Token card not found: {}", *tokenId));
    // The placements do not look at the terrain: a cell the match refuses (a blocked tile, or off
    // a smaller board) summons nothing. The token is named only once it is summoned.
    if (!state.canPlaceUnit(*makeUnit(tokenCard, std::string(), unit.owner, cell), cell))
      return BattleAbilityResult::failure(fmt::format("Cannot place {} at {}", tokenCard->name, cell.toString()));
  } else if (ability.effect == EffectKeyword::healTarget || ability.effect == EffectKeyword::applyDebuff) {
    if (!targetPosition) return BattleAbilityResult::failure("No target selected");
    target = state.unitAt(*targetPosition);
    if (!target) return BattleAbilityResult::failure("No unit at target position");
    if (unit.position.distanceTo(*targetPosition) > ability.abilityRange())
      return BattleAbilityResult::failure("Target out of range");
  } else if (ability.effect == EffectKeyword::lineAoeDamage) {
    if (!targetPosition) return BattleAbilityResult::failure("No direction selected");
    line = getLineFromClickedPosition(unit, state, ability, *targetPosition);
    if (line.empty()) return BattleAbilityResult::failure("Invalid direction");
  } else if (ability.effect != EffectKeyword::applyBuffSelf) {
    // damage_target among them: offered a target, but no damage rule exists for it.
    return BattleAbilityResult::failure(fmt::format("Unknown battle ability effect: {}", ability.effect));
  }

  // From here on no path returns a failure. A new condition that can refuse the use belongs above
  // this point, before the cost is taken.
  BattleAbilityResult result;
  result.success = true;
  if (ability.costType == "discard_card") {
    // One card, whatever the amount: the check only asks that the hand could pay it.
    payer.discardCard(cardToDiscard);
    result.discardedCards.push_back(cardToDiscard);
  } else if (ability.costType == "pay_flow") {
    payer.flow -= flowAmount;
    result.flowPaid = flowAmount;
  } else if (ability.costType == "sacrifice_hp") {
    unit.hp -= ability.costAmount;
    result.hpSacrificed = ability.costAmount;
  }
  // A "tap" cost is neither tested nor paid in battle.

  const std::string& userName = unit.card->name;
  if (ability.effect == EffectKeyword::summonToken) {
    const Position cell = *targetPosition;
    const std::string instanceId = state.generateInstanceId(ownerWord(unit.owner) + "_token");
    // This is a second, properly named instance; the one made for the placement test had an empty
    // id and was dropped. The card's passives are applied before the token enters the board.
    UnitRef token = makeUnit(tokenCard, instanceId, unit.owner, cell);
    token->applyCardPassives();
    // The call stands outside the assert because a build with NDEBUG removes the assert's
    // expression, and the token would then not be placed. The attribute silences the unused
    // variable in such a build.
    [[maybe_unused]] const bool placed = state.placeUnit(token, cell);
    assert(placed && "the cell was checked before the payment");
    result.summonedUnit = token;
    result.targetPosition = cell;
    result.message = fmt::format("{} summoned {} at {}", userName, tokenCard->name, cell.toString());
  } else if (ability.effect == EffectKeyword::healTarget || ability.effect == EffectKeyword::applyDebuff) {
    result.targetPosition = *targetPosition;
    result.targetUnitId = target->instanceId;

    if (ability.effect == EffectKeyword::healTarget) {
      // Only the heal grows with the Flow picked for a variable cost.
      int amount = ability.healAmount();
      // The scaled pick replaces the printed heal instead of adding to it: 4 Flow with a scale of
      // 2 asks for 8 HP. Without a pick the printed amount stands.
      if (ability.isVariableCost && chosenFlow && ability.scaleEffect) amount = *chosenFlow * *ability.scaleEffect;
      // The heal is reported as the change in HP, so the result and the message show what the
      // target really gained rather than the amount asked for.
      const int before = target->hp;
      target->heal(amount);
      result.healedAmount = target->hp - before;
      result.message = fmt::format("{} healed {} for {} HP", userName, target->card->name, result.healedAmount);
      state.log().debug("[BattleAbility] {} healed {} for {} HP (cost: {} Flow)", userName, target->card->name,
                        result.healedAmount, result.flowPaid);
    } else {
      const BuffDebuffInstance& debuff =
          target->addDebuff(buildBuffDebuff(ability, unit, state, BuffDebuffType::debuff));
      const std::string debuffName = debuff.name;
      const int duration = intParam(ability.params, "duration").value_or(1);
      result.message = fmt::format("{} applied {} to {}", userName, debuffName, target->card->name);
      state.log().debug("[BattleAbility] {} applied {} to {} for {} turns", userName, debuffName, target->card->name,
                        duration);
    }
  } else if (ability.effect == EffectKeyword::applyBuffSelf) {
    BuffDebuffInstance buff = buildBuffDebuff(ability, unit, state, BuffDebuffType::buff);
    // Name, mode and duration are read out before the buff is moved into the unit, as the
    // moved-from instance can no longer be relied on.
    const std::string buffName = buff.name;
    const DurationMode mode = buff.durationMode;
    const int duration = buff.remainingDuration.value_or(1);
    unit.addBuff(std::move(buff));
    // The buff's name also serves as a status, added only if the unit lacks it, so using the
    // ability again does not list it twice.
    if (!unit.hasStatus(buffName)) unit.statuses.push_back(buffName);
    result.targetPosition = unit.position;
    result.targetUnitId = unit.instanceId;
    result.message = fmt::format("{} gained {}", userName, buffName);
    state.log().debug("[BattleAbility] {} applied {} to self for {} {}", userName, buffName, duration,
                      mode == DurationMode::battleBased ? "battle phases" : "turns");
  } else {
    // Logged before the cells are moved into the result, while the count is still there. No unit
    // loses HP in this branch: it only hands back the cells of the line.
    state.log().debug("[BattleAbility] {} used Flame Wave targeting {} tiles", userName, line.size());
    result.affectedPositions = std::move(line);
    result.message = fmt::format("{} unleashed Flame Wave!", userName);
  }

  // Reached only by a successful use; a refused one returns earlier and leaves the unit free to
  // move and attack.
  unit.hasMoved = true;
  unit.hasAttacked = true;
  return result;
}

}  // namespace zv
