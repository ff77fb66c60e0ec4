#include "game/core/models/unit_on_board.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/math/saturating.h"

namespace zv {

bool UnitOnBoard::hasStealth() const {
  return (_stats() != nullptr && _stats()->stealth) || hasStatus(Keyword::stealthed);
}

bool UnitOnBoard::isInvisible() const { return hasStatus(Keyword::invisible); }

int UnitOnBoard::effectiveStealthVisionRange() const {
  const int base = _stats() != nullptr ? saturateToInt(_stats()->stealthVisionRange) : 0;
  return bonuses.sum(base, &UnitBonus::stealthVision);
}

int UnitOnBoard::effectiveInvisibilityVisionRange() const {
  const int base = _stats() != nullptr ? saturateToInt(_stats()->invisibilityVisionRange) : 0;
  return bonuses.sum(base, &UnitBonus::invisibilityVision);
}

const std::vector<std::string>* UnitOnBoard::movementTerrain() const {
  if (_stats() == nullptr || !_stats()->movementTerrain) return nullptr;
  return &*_stats()->movementTerrain;
}

std::shared_ptr<UnitOnBoard> UnitOnBoard::copyForFog() const {
  // Every member is a value (the card is shared but never changed), so the copy shares no mutable
  // state with this unit. A shield's or buff's fog copy is a plain copy of it, so the copy keeps
  // sharing the unit's lists of them until the unit next writes one (SharedVector): a sighting of
  // an unchanged unit copies no list, and comparing the two lists later is one pointer test.
  auto copy = std::make_shared<UnitOnBoard>(*this);
  // What the card decides is taken from the card again, as a new unit takes it.
  const CardStats* stats = _stats();
  copy->basicAttackManifests = card->effectiveBasicAttackManifests();
  copy->suit = card->suit ? card->suit : (stats != nullptr ? stats->suit : std::nullopt);
  copy->zodiacSign = stats != nullptr ? stats->zodiacSign : std::nullopt;
  copy->recalculateBuffDebuffBonuses();
  copy->bonuses.reset(BonusSource::goldScaling);
  return copy;
}

// A field added to the unit changes its size, and the build stops here until the comparison below
// takes it (the sizes are libstdc++'s on 64-bit targets; elsewhere the guard is off).
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(UnitOnBoard) == 600, "UnitOnBoard changed: compare the new field in fogCopyIsCurrent");
#endif

bool UnitOnBoard::fogCopyIsCurrent(const UnitOnBoard& copy) const {
  // What copyForFog takes from the card again (manifest list, suit, zodiac sign) is equal when the
  // card is; the copy's buff record is recomputed from its buffs and debuffs, so it is equal when
  // they are; its gold-scaling record is always empty. `copy` is one that copyForFog took. The
  // fingerprint's digest and kept hash are not state. Everything else is compared as it stands,
  // the cheap numbers first.
  if (card != copy.card || position != copy.position || hp != copy.hp || owner != copy.owner ||
      category != copy.category || zIndex != copy.zIndex || speed != copy.speed || move != copy.move ||
      attackRange != copy.attackRange || visionRange != copy.visionRange || atk != copy.atk || def != copy.def ||
      level != copy.level || exp != copy.exp || hasMoved != copy.hasMoved || hasAttacked != copy.hasAttacked ||
      isTapped != copy.isTapped || feralBehavior != copy.feralBehavior || extraAttacks != copy.extraAttacks ||
      blocksMovement != copy.blocksMovement || blocksVision != copy.blocksVision || width != copy.width ||
      height != copy.height)
    return false;
  if (instanceId != copy.instanceId || manifestAtk != copy.manifestAtk || manifestDef != copy.manifestDef ||
      effectiveness != copy.effectiveness || statuses != copy.statuses || buildupCounters != copy.buildupCounters ||
      equippedItems != copy.equippedItems || shields != copy.shields || buffs != copy.buffs || debuffs != copy.debuffs)
    return false;
  static const UnitBonus kNone{};
  for (std::size_t source = 0; source < kBonusSourceCount; ++source) {
    const auto bonusSource = static_cast<BonusSource>(source);
    if (bonusSource == BonusSource::buff) continue;
    const UnitBonus& expected = bonusSource == BonusSource::goldScaling ? kNone : bonuses[bonusSource];
    const UnitBonus& copied = copy.bonuses[bonusSource];
    // Two sources without a record answer the same empty one.
    if (&expected != &copied && !(expected == copied)) return false;
  }
  return true;
}

}  // namespace zv
