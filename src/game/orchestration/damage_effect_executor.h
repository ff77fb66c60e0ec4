#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class HitsplatController;

// The damage of spells: one named unit, every (visible) enemy unit, every unit on the board
// (target "all_units", friend and foe), or a meteor on a cell that splashes its eight neighbours.
// Spell damage takes its own short road: only the defence of its manifest reduces it (nothing
// does when it names none), shields do not absorb it, and a unit it fells is simply taken off the
// board, without death or kill processing. When a side has lost, the executor ends the match
// itself. Nothing here waits.
class DamageEffectExecutor {
 public:
  // `hitsplats` and `vfx` may be null (a headless match); the rules run the same without them.
  DamageEffectExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx);

  // Receives every developer line unchanged; unset: silent.
  log::Relay onLog;

  // The manifest a damage effect deals; the one rule the chain and the computer opponent share.
  static std::optional<std::string> getDamageManifest(const CardEffect& effect);

  // Single and group damage; `target` may be null.
  void execute(const CardEffect& effect, Player caster, const UnitRef& target, const CardModel& card);
  // The meteor on `center`.
  void executeTileAreaDamage(const CardEffect& effect, const Position& center, const CardModel& card);
  // The cells the meteor on `center` reaches, the centre first and then its neighbours on a board
  // of `boardSide`; the targeting preview shows the same cells.
  static std::vector<Position> tileAreaCells(const Position& center, int boardSide);
  // Whether the card holds a meteor effect, whose target is a tile and its neighbours.
  static bool hasTileArea(const CardModel& card);

 private:
  void _executeSingleTargetDamage(const UnitRef& unit, int amount, const CardModel& card,
                                  const std::optional<std::string>& manifest);
  void _executeAoeDamage(Player caster, int amount, bool visibleOnly, bool everySide, const std::string& targetMode,
                         const CardModel& card, const std::optional<std::string>& manifest);
  // The value map's whole number or text under `key`; a value of the wrong kind is logged with
  // the card and key and read as absent.
  std::optional<int> _mapInt(const Json& valueMap, const std::string& key, const CardModel& card);
  std::optional<std::string> _mapText(const Json& valueMap, const std::string& key, const CardModel& card);
  void _checkGameOver();
  void _message(std::string line);
  void _log(const std::string& line) const;

  GameState& _gameState;
  HitsplatController* _hitsplats;
  VfxPlayer* _vfx;
};

// Ends the match when a side has lost: the game-over reason as a match message ("Game Over!"
// without one) and the game-over phase. Both sides losing at once ends it as a draw. Nothing
// happens while the match goes on. True when it ended the match here.
bool endMatchIfOver(GameState& gameState);

}  // namespace zv
