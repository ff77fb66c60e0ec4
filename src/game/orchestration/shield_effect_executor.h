#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/unit_types.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class UnitOverlayController;

// The shielding spell: a shield put in front of the target's other shields, optionally with stats,
// manifest values and abilities it grants while it holds. The value is the amount of a permanent
// shield, or a map of the shield's options. Nothing here waits.
class ShieldEffectExecutor {
 public:
  // `vfx` and `overlays` may be null (a headless match): the shield is applied all the same.
  ShieldEffectExecutor(GameState& gameState, VfxPlayer* vfx, UnitOverlayController* overlays);

  // Receives every developer line unchanged; unset: silent.
  log::Relay onLog;

  // `target` may be null.
  void execute(const CardEffect& effect, const UnitRef& target, const CardModel& card);

  // Builds the shield, puts it first on the unit, shows it and reports it. `shieldType` is the
  // option's text: "decaying" and "timed" name those kinds, any other text a permanent shield; the
  // duration counts only for a timed one.
  void applyToUnit(UnitOnBoard& unit, std::optional<int> duration, const std::vector<std::string>& grantedAbilities,
                   const StatMap& grantedManifestAtk, const StatMap& grantedManifestDef, const StatMap& grantedStats,
                   const std::optional<std::vector<std::string>>& manifestFilter, int amount,
                   const std::string& shieldType, const CardModel& card);

 private:
  void _log(const std::string& line) const;

  GameState& _gameState;
  VfxPlayer* _vfx;
  UnitOverlayController* _overlays;
};

}  // namespace zv
