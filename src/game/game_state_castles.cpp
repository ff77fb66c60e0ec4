// The match state's own rules: built-in castles and walls, the starting walls and their demolition,
// the socket check of a hand card, the effective cost of a card, the instant attack and the Sun and
// Moon shift of item bonuses.

#include "game/game_state.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "game/core/board/board_layout.h"
#include "game/core/models/wall_card.h"
#include "game/core/rules/combat_system.h"

namespace zv {
namespace {

// The shared stats of both built-in castles: a structure that neither moves nor fights.
CardStats castleStats(std::int64_t visionRange) {
  // Both castles get the same body: 25 hit points on a single cell, with the sight range as the
  // only thing the caller chooses here. Defences, hero rank and suit are not named, so they keep
  // their defaults until _createDefaultCastleCard fills them in.
  return CardStats{.hp = 25,
                   .speed = 0,
                   .move = 0,
                   .visionRange = visionRange,
                   .isStructure = true,
                   .canMove = false,
                   .isCastle = true,
                   .width = 1,
                   .height = 1};
}

// A reduction value as a whole number: an integer, a truncated real or an integer text; 0 else.
std::int64_t reductionValue(const CardEffect& effect) {
  if (const std::optional<std::int64_t> value = effect.effectiveIntValue()) return *value;
  if (effect.value.is_number_float()) return jsonAsInt(effect.value).value_or(0);
  // Zero is the neutral result: getEffectiveCost adds these values up, so an effect whose value
  // cannot be read as a number changes no cost.
  return 0;
}

// Tells whether a targeted reduction covers this card. Anything but a spell is refused first, so
// the karma tests only ever see spells; a target outside the four named here matches nothing.
bool matchesCostReductionTarget(const CardModel& card, EffectTarget target) {
  if (card.type != "spell") return false;
  if (target == EffectTarget::whiteSpells) return card.karma == "white";
  if (target == EffectTarget::blackSpells) return card.karma == "black";
  return target == EffectTarget::allSpells || target == EffectTarget::spells;
}

}  // namespace

// --- Built-in cards -------------------------------------------------------------------------------

CardRef GameState::_createDefaultCastleCard(Player player) {
  // Fills the shared fields first, then one of two full identities: player 1 gets the neutral
  // castle, and any other value of the argument gets the black one.
  CardModel card{.type = "unit", .subtype = "castle", .cost = 10, .rarity = "legendary"};
  if (player == Player::player1) {
    card.id = "castle_jack_diamonds";
    card.name = "Merchant's Stronghold";
    card.karma = "neutral";
    card.cardNumber = "C06/006";
    card.description =
        "A fortified trading post where information flows like gold. The merchants within ensure you start each "
        "battle well-prepared.";
    card.art = CardIllustration{.imagePath = "assets/cards/art/castle_jack_diamonds.jpg"};
    CardStats stats = castleStats(5);
    stats.slashDef = 3;
    stats.stabDef = 3;
    stats.fireDef = 4;
    stats.shockDef = 4;
    stats.magicDef = 5;
    stats.heroRank = "jack";
    stats.suit = "diamonds";
    card.stats = stats;
    card.effects.push_back(CardEffect{.trigger = "on_game_start",
                                      .effect = "draw_cards",
                                      .description = "Trade Routes: Draw 1 extra card at the start of the game.",
                                      .value = 1});
  } else {
    card.id = "castle_queen_clubs";
    card.name = "War Bastion";
    card.karma = "black";
    card.cardNumber = "C03/006";
    card.description =
        "A fortress built for conquest, not defense. Warriors who fight near its walls strike with enhanced fury.";
    card.art = CardIllustration{.imagePath = "assets/cards/art/castle_queen_clubs.jpg"};
    CardStats stats = castleStats(3);
    stats.slashDef = 5;
    stats.stabDef = 4;
    stats.crushDef = 6;
    stats.fireDef = 4;
    stats.poisonDef = 4;
    stats.heroRank = "queen";
    stats.suit = "clubs";
    card.stats = stats;
    // Unlike the plain number in the other castle's effect, this value is an object with one bonus
    // per attack manifest. The effect is passive, but getEffectiveCost passes over it because its
    // keyword is no cost reduction.
    card.effects.push_back(CardEffect{.trigger = "passive",
                                      .effect = "aura_manifest_atk",
                                      .description = "War Banner: Allies within 2 tiles gain +1 Slash/Stab/Crush ATK.",
                                      .target = "nearby_allies_range_2",
                                      .radius = 2,
                                      .value = Json{{"slashAtk", 1}, {"stabAtk", 1}, {"crushAtk", 1}}});
  }
  return makeCardRef(std::move(card));
}

CardRef GameState::_fallbackWallCard() {
  CardModel card{.id = std::string(kWallCardId),
                 .name = "Wall",
                 .type = "unit",
                 .karma = "neutral",
                 .cost = 0,
                 .rarity = "token",
                 .description = "A defensive wall that blocks movement and vision.",
                 .cardNumber = "T005/---"};
  card.art = CardIllustration{.imagePath = "assets/cards/art/token_wall.jpg"};
  card.stats = CardStats{.atk = 0,
                         .def = 3,
                         .hp = 10,
                         .speed = 0,
                         .move = 0,
                         .isStructure = true,
                         .canMove = false,
                         .isCastle = false,
                         .width = 1,
                         .height = 1};
  return makeCardRef(std::move(card));
}

// The player's own castle card wins. The built-in one is made on demand and not stored in the
// player's state, so a caller must not take it as a sign that the player has a castle card.
CardRef GameState::getCastleCardForPlayer(Player player) const {
  const CardRef& own = getPlayerState(player).castleCard;
  return own != nullptr ? own : _createDefaultCastleCard(player);
}

// --- Walls ----------------------------------------------------------------------------------------

std::vector<Position> GameState::getWallPositions(Player player) const { return zv::getWallPositions(player); }

// Gives every wall of both sides the same card. A card passed in needs the id kWallCardId if
// demolishWall is to accept its walls later.
void GameState::placeStartingWalls(CardRef wallCard) {
  if (wallCard == nullptr) wallCard = _fallbackWallCard();
  // One counter for both sides: player 2's walls go on from 12.
  int number = 0;
  // Player 1's walls are registered before player 2's. The order matters beyond the ids: the
  // fingerprint hashes units in placement order, so swapping the sides would change it.
  for (Player player : {Player::player1, Player::player2}) {
    for (const Position& cell : getWallPositions(player)) {
      UnitRef wall = makeUnit(wallCard, fmt::format("{}_wall_{}", kPlayerTable.name(player), number++), player, cell,
                              UnitOptions{.blocksMovement = true,
                                          .blocksVision = true,
                                          .category = UnitCategory::building,
                                          .visionRange = 1,
                                          .zIndex = 5});
      // Walls go straight into the registry, without the placement tests: the set-up calls this on
      // an empty board, so every wall cell must still be free.
      for ([[maybe_unused]] const Position& covered : wall->getOccupiedPositions())
        assert(!_unitsByPosition.contains(covered));
      assert(!_unitsById.contains(wall->instanceId));
      _register(wall);
    }
  }
}

// Returns the reason for a refusal, or nullopt once the wall is gone. All tests come before the
// first change, so a refused call leaves the board, messages and log untouched.
std::optional<std::string> GameState::demolishWall(const UnitRef& wall, Player player) {
  assert(wall != nullptr);
  if (wall->owner != player) return "Not your wall";
  if (wall->card->id != kWallCardId) return "Not a wall";
  if (phase != GamePhase::mainPhase) return "Can only demolish during Main Phase";
  // Only a wall that still stands can be demolished: reporting success for one already gone would
  // tell the player something happened that did not.
  if (!isOnBoard(*wall)) return "Wall is not on the board";
  // A unit is registered twice, by the cells it covers and by its id. Both entries must go, or one
  // index would still lead to a wall that the other no longer knows.
  _unregisterCells(wall);
  _unitsById.erase(wall->instanceId);
  const std::string text = "Wall demolished at " + wall->position.toString();
  messages.push_back(text);
  // The action log is optional and may be null, whereas the line in `messages` is written either
  // way.
  if (actionLog) actionLog->log(ActionCategory::other, text, {.side = player});
  return std::nullopt;
}

// Names the first rule that forbids socketing, or gives nullopt when the card may be socketed. It
// only asks and changes nothing, so the caller still has to do the socketing.
std::optional<std::string> GameState::whyCannotSocket(const CardModel& card, Player player) const {
  if (phase != GamePhase::mainPhase) return "Can only socket cards during Main Phase";
  if (currentPlayer != player) return "Not your turn";
  if (!card.isSocket()) return "Only socket cards can be socketed";
  if (!getPlayerState(player).hasEmptySocketSlot()) return "No empty socket slots";
  return std::nullopt;
}

// --- Costs ----------------------------------------------------------------------------------------

int GameState::getEffectiveCost(const CardModel& card, Player player) const {
  // The sum is kept in 64 bits: each value added is clamped to the int range below, so adding up
  // many effects cannot overflow it.
  std::int64_t reduction = 0;
  for (const UnitRef& unit : getPlayerUnits(player)) {
    // A unit at 0 hit points or less may still be listed among the player's units, but it no
    // longer lowers costs.
    if (unit->hp <= 0) continue;
    for (const CardEffect& effect : unit->card->effects) {
      if (effect.trigger != EffectTrigger::passive) continue;
      // The lower bound is minus the int maximum, not the int minimum, so the range is symmetric.
      // It also keeps std::abs below away from the smallest 64-bit number, whose absolute value
      // does not fit.
      const std::int64_t value = std::clamp<std::int64_t>(reductionValue(effect), -std::numeric_limits<int>::max(),
                                                          std::numeric_limits<int>::max());
      // A spell reduction counts with its sign, so a negative one offsets the others; a targeted
      // reduction always reduces.
      if (effect.effect == EffectKeyword::spellCostReduction && card.type == "spell") {
        // Values of 2 and -1 add up to a reduction of 1 here.
        reduction += value;
      } else if (effect.effect == EffectKeyword::costReduction && effect.target &&
                 matchesCostReductionTarget(card, effect.target->kind())) {
        // A value of -1 counts as a reduction of 1 here, the same as a value of 1.
        reduction += std::abs(value);
      }
    }
  }
  const std::int64_t cost = card.cost;
  std::int64_t result = cost;
  // A total of zero or less leaves the cost alone, so negative values can cancel reductions but
  // never raise a price. With a reduction of 2, cost 5 becomes 3; with 7, cost 3 would be -4 and
  // stops at 1. Costs below 1 take their own branch because std::clamp needs its lower bound, 1,
  // not to exceed its upper one, the cost.
  if (reduction >= 1) {
    // A card printed below 1 cannot be lifted to the floor of 1: it keeps its cost, never negative.
    result = cost < 1 ? std::max<std::int64_t>(cost, 0) : std::clamp<std::int64_t>(cost - reduction, 1, cost);
  }
  // Without a reduction the card's own cost arrives here unchecked, so it is clamped before the
  // narrowing cast.
  return static_cast<int>(
      std::clamp<std::int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// --- Instant attack -------------------------------------------------------------------------------

bool GameState::attack(const UnitRef& attacker, const UnitRef& defender, std::optional<std::string> manifest) {
  // Resolves a whole exchange in one call: blow, shields, counterblow, removals. False means
  // canAttack refused and nothing was changed; true means the attack took place, even if shields
  // took all of it.
  assert(attacker != nullptr && defender != nullptr);
  if (!canAttack(*attacker, *defender, log())) return false;
  const bool firstStrike = attacker->hasAnyAbility(Keyword::firstStrike);
  const bool doubleStrike = attacker->hasAnyAbility(Keyword::doubleStrike);

  int damage = 0;
  std::string attackManifest;
  if (manifest) {
    damage = calculateSingleManifestDamage(*attacker, *defender, *manifest);
    attackManifest = *manifest;
  } else {
    damage = calculateBasicAttackDamage(*attacker, *defender);
    const StatMap breakdown = getBasicAttackDamageBreakdown(*attacker, *defender);
    // The basic attack may mix several manifests, but the shields and the on-damage step take just
    // one name: the first key of the breakdown stands for the whole blow.
    attackManifest = breakdown.empty() ? "physical" : breakdown.begin()->first;
  }
  // Double strike is one blow of twice the damage, not two blows: 4 becomes 8 and meets the
  // shields once. What they let through is left for applyDamage.
  const int damageLeft = defender->processShieldedDamage(damage * (doubleStrike ? 2 : 1), attackManifest);

  // Worked out before the defender loses hit points, so the wound does not weaken the answer, and
  // a defender felled by an attacker without first strike still strikes back.
  const int counter = calculateCounterDamage(*defender, *attacker);
  // Both tests are needed: the second keeps front() off an empty list, and a defender without
  // manifest attack values answers with "physical".
  const std::string counterManifest = !defender->manifestAtk.empty() && !defender->basicAttackManifests.empty()
                                          ? defender->basicAttackManifests.front()
                                          : "physical";

  defender->applyDamage(damageLeft);
  defender->processOnDamaged(attackManifest);

  // A first strike that fells the defender leaves it no blow to answer with.
  if (counter >= 1 && (!firstStrike || defender->hp > 0)) {
    // The attacker's shields take their share of the counterblow first; if nothing gets through,
    // its hit points and on-damage step are left alone.
    const int counterLeft = attacker->processShieldedDamage(counter, counterManifest);
    if (counterLeft > 0) {
      attacker->applyDamage(counterLeft);
      attacker->processOnDamaged(counterManifest);
    }
  }
  attacker->hasAttacked = true;

  // Removal waits until both blows are settled, since the counterblow still needs both units. Each
  // is tested on its own, so both can fall in one exchange.
  if (defender->hp < 1) removeUnit(defender);
  if (attacker->hp < 1) removeUnit(attacker);
  return true;
}

// --- Sun and Moon ---------------------------------------------------------------------------------

void GameState::recalculateAllUnitBonuses() {
  // The phase is read once and handed to each unit, so call this after the phase has changed.
  // Units without item slots or equipped items are skipped, having no item bonuses to shift.
  const bool sun = isSunPhase();
  for (const UnitRef& unit : unitList()) {
    if (unit->itemSlotCount() >= 1 && !unit->equippedItems.empty()) unit->recalculateItemBonuses(sun);
  }
}

}  // namespace zv
