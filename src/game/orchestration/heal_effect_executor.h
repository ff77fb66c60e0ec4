#pragma once

#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class HitsplatController;

// The healing spells: one named unit, the caster's most wounded unit, or all of the caster's
// units. Healing never lifts a unit above its maximum hit points. Nothing here waits.
class HealEffectExecutor {
 public:
  // `hitsplats` and `vfx` may be null (a headless match).
  HealEffectExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx);

  // `target` may be null; only the single-target path needs it.
  void execute(const CardEffect& effect, Player caster, const UnitRef& target, const CardModel& card);

 private:
  void _executeHealSingleTarget(const UnitRef& unit, int amount, const CardModel& card);
  void _executeHealLowestAlly(Player caster, int amount);
  void _executeHealAllAllies(Player caster, int amount);
  // Heals the unit and answers what it gained.
  static int _heal(UnitOnBoard& unit, int amount);

  GameState& _gameState;
  HitsplatController* _hitsplats;
  VfxPlayer* _vfx;
};

}  // namespace zv
