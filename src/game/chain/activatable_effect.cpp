/*
 * Formats an effect's name, speed number and type as one readable line.
 */
#include "game/chain/activatable_effect.h"

#include <fmt/format.h>

namespace zv {

std::string ActivatableEffect::toString() const {
  return fmt::format("{} (Speed {}, {})", name, spellSpeedNumber(speed), kEffectTypeTable.textForm(type));
}

}  // namespace zv
