#include "game/core/models/unit_on_board.h"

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
  // state with this unit; shields and buffs are copied as their own fog copies.
  auto copy = std::make_shared<UnitOnBoard>(*this);
  // What the card decides is taken from the card again, as a new unit takes it.
  const CardStats* stats = _stats();
  copy->basicAttackManifests = card->effectiveBasicAttackManifests();
  copy->suit = card->suit ? card->suit : (stats != nullptr ? stats->suit : std::nullopt);
  copy->zodiacSign = stats != nullptr ? stats->zodiacSign : std::nullopt;
  copy->shields.clear();
  for (const ShieldInstance& shield : shields) copy->shields.push_back(shield.copyForFog());
  copy->buffs.clear();
  for (const BuffDebuffInstance& buff : buffs) copy->buffs.push_back(buff.copyForFog());
  copy->debuffs.clear();
  for (const BuffDebuffInstance& debuff : debuffs) copy->debuffs.push_back(debuff.copyForFog());
  copy->recalculateBuffDebuffBonuses();
  copy->bonuses.reset(BonusSource::goldScaling);
  return copy;
}

}  // namespace zv
