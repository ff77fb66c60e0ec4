// One card file as a card author writes it, read by the card reader and then played as a unit:
// whatever numbers it carries reach the unit's sums, footprint, heals, experience, buffs and items
// without overflowing, and a card that reads writes back as itself.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/json/json.h"
#include "core/math/saturating.h"
#include "fuzz_support.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_animation_config.h"
#include "models/card_model.h"

namespace zv {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Every sum the rules read, for a unit in whatever state the card left it.
void readEverySum(const UnitOnBoard& unit) {
  (void)unit.maxHp();
  (void)unit.effectiveAtkWithItems();
  (void)unit.effectiveDefWithItems();
  (void)unit.effectiveSpeedWithItems();
  (void)unit.effectiveVisionWithItems();
  (void)unit.effectiveMoveWithItems();
  (void)unit.effectiveStealthVisionRange();
  (void)unit.effectiveInvisibilityVisionRange();
  (void)unit.canDeclareAttacks();
  (void)unit.canMove();
  (void)unit.effectiveManifestAtk();
  (void)unit.effectiveManifestDef();
  (void)unit.effectiveEffectiveness();
  (void)unit.expValueOnKill();
  (void)unit.calculateDoT();
  (void)unit.emptySlotCount();
  for (const std::string& manifest : unit.basicAttackManifests) {
    (void)unit.getEffectiveManifestAtk(manifest);
    (void)unit.getEffectiveManifestDef(manifest);
    (void)unit.getAttackRangeForManifest(manifest);
  }
}

// The card's own numbers as a twice-stacked buff, a debuff with damage over time and equipment.
void modifyByTheCardsNumbers(UnitOnBoard& unit, const CardModel& card) {
  // A card without stats leaves "hp" as the only key: a cost of 5 gives {"hp": 5}. With stats, a
  // missing atk or def falls back to the cost, while speed, move and visionRange take their
  // numbers from hp, goldOnKill and highVision.
  StatMap stats;
  stats["hp"] = saturateToInt(card.cost);
  if (card.stats) {
    stats["atk"] = saturateToInt(card.stats->atk.value_or(card.cost));
    stats["def"] = saturateToInt(card.stats->def.value_or(card.cost));
    stats["speed"] = saturateToInt(card.stats->hp);
    stats["move"] = saturateToInt(card.stats->goldOnKill);
    stats["visionRange"] = saturateToInt(card.stats->highVision);
  }
  const BuffDebuffInstance buff{
      .id = "fuzz_buff", .name = "Fuzz", .statModifiers = stats, .manifestAtkModifiers = stats};
  unit.addBuff(buff);
  // The second addition meets a buff with the same id already on the unit, which a single call
  // would not exercise.
  unit.addBuff(buff);
  unit.addDebuff(BuffDebuffInstance{.id = "fuzz_debuff",
                                    .type = BuffDebuffType::debuff,
                                    .name = "Fuzz",
                                    .statModifiers = stats,
                                    .dotDamage = stats["hp"]});
  unit.applyEquipmentMods(stats, {});
  unit.applyEquipmentMods(stats, {});
}

// The same card goes into every accepting slot among the first three, so a card claiming a huge
// slot count cannot stretch the loop. With a count of zero or less nothing is equipped, and the
// recalculations run over no items.
void equipTheCardAsAnItem(UnitOnBoard& unit, const CardRef& card) {
  for (int slot = 0; slot < std::min(unit.itemSlotCount(), 3); ++slot) {
    if (unit.canSlotAcceptItem(slot, *card)) unit.equipItem(card, slot);
  }
  unit.recalculateItemBonuses(true);
  unit.recalculateItemBonuses(false);
}

// The order matters, since each call starts from what the one before left: the heals come before
// the damage, and the second gainExp(kMax) adds to a total the first has already raised. The cost
// may be negative, so heal also has to take amounts below zero.
void playHitPointsAndExperience(UnitOnBoard& unit, const CardModel& card) {
  const int cost = saturateToInt(card.cost);
  unit.heal(cost, true);
  unit.heal(kMax, false);
  unit.heal(kMax, true);
  unit.heal(kMin, true);
  unit.heal(kMin, false);
  (void)unit.processShieldedDamage(kMax, std::nullopt);
  (void)unit.takeDamage(kMin);
  (void)unit.takeDamage(cost);
  (void)unit.takeRawDamage(kMax);
  unit.gainExp(kMax);
  unit.gainExp(kMax);
  unit.refreshGoldScalingBonuses(kMax);
  unit.refreshGoldScalingBonuses(cost);
}

void placeAtTheEndsOfTheBoardRange(const UnitOnBoard& unit) {
  // At the corner anchors a neighbour or footprint cell one step further would leave the range of
  // int, so plain addition there would overflow. {7, 7} is the ordinary case.
  for (const Position anchor : {Position{kMax, kMax}, Position{kMin, kMin}, Position{kMin, kMax}, Position{7, 7}}) {
    const auto cells = unit.footprintAt(anchor);
    fuzz::check(cells.size() <= 32u * 32u, "a footprint holds no more cells than the largest board");
    for (const Position& cell : anchor.allNeighbors()) (void)cell.hash();
    for (const Position& cell : cells) (void)unit.occupiesPosition(cell);
  }
}

// Whatever the cost, the last spend must end at exactly 0. With a cost of 5, the balance has to
// stop at kMax when 5 more is added, or 5 would be left over. If a negative cost leaves the
// balance below kMax, spending kMax has to stop at 0 and not go under.
void spendTheCardsGold(const CardModel& card) {
  PlayerState player(Player::player1, "Fuzz", nullptr, nullptr, {});
  const int cost = saturateToInt(card.cost);
  player.addGold(cost);
  player.spendGold(cost);
  player.spendGold(kMin);
  player.addGold(kMax);
  player.addGold(cost);
  player.spendGold(kMax);
  fuzz::check(player.gold() == 0, "spending the largest amount leaves nothing and never less");
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const auto document = tryParseJson(fuzz::textOf(data, size));
  if (!document) return 0;
  CardModel card;
  // JsonTypeError is the reader's accepted way to refuse a document. Any other exception leaves
  // the function, and libFuzzer reports it as a crash.
  try {
    card = CardModel::fromJson(*document);
  } catch (const JsonTypeError&) {
    return 0;
  }
  // This second read stands outside the try block on purpose: a JsonTypeError for text that toJson
  // itself wrote ends the run as a finding.
  fuzz::check(CardModel::fromJson(card.toJson()) == card, "a card that reads writes back as itself");
  (void)CardAnimationConfig::tryFromJson(card.vfxConfig);

  const CardRef ref = makeCardRef(card);
  const UnitRef unit = makeUnit(ref, "fuzz_unit", Player::player1, Position{7, 7});
  // The two units share one card but have different owners and adjacent cells, so the queries
  // between them further down run on neighbouring opponents.
  const UnitRef wearer = makeUnit(ref, "fuzz_wearer", Player::player2, Position{7, 8});
  unit->applyCardPassives();
  readEverySum(*unit);
  placeAtTheEndsOfTheBoardRange(*unit);
  modifyByTheCardsNumbers(*unit, card);
  equipTheCardAsAnItem(*wearer, ref);
  // The sums are read again after each round of changes, so an overflow shows up in the state that
  // caused it. Buffs go to one unit and items to the other, which keeps their effects apart.
  readEverySum(*unit);
  readEverySum(*wearer);
  playHitPointsAndExperience(*unit, card);
  readEverySum(*unit);
  (void)unit->minAttackDistanceToUnit(*wearer);
  (void)unit->selectBestManifestForUnit(*wearer);
  (void)unit->getCombatConditionalManifestAtk("fire", *wearer);
  (void)unit->copyForFog();
  // Ticking and clearing come last, because the reads above need the buffs and the debuff still in
  // place.
  unit->tickBuffsDebuffsTurn();
  unit->clearAuraBonuses();
  spendTheCardsGold(card);
  return 0;
}
