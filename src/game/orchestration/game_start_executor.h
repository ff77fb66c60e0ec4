#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/game_start_system.h"

namespace zv {

class GameState;

// Applies what the game-start rules decide: each castle's and relic's opening Flow bonus and
// extra cards, a castle's turn-start draws, the units' turn-start Flow gains and the hit points a
// castle gives a unit summoned next to it; it also seeds the memory of the buildings already on
// the board. The rules choose what applies and how much; this executor changes the players and
// units, plays the effects, feeds the draw notification and writes the lines. It never refuses:
// a missing castle, relic or effect gives no change. The match owner builds one per match.
class GameStartExecutor {
 public:
  // The effect port may be null (a headless match); both outlive the executor.
  GameStartExecutor(GameState& gameState, VfxPlayer* vfx);

  GameState& gameState;
  VfxPlayer* vfx;
  log::Relay onLog;
  // A card draw to show the players; the info's position is the castle's cell.
  std::function<void(const DrawVfxInfo&, Player)> onDrawNotification;

  // Each castle's opening effects, player 1 first, then the relics'.
  void processGameStartEffects();
  void processRelicGameStartEffects();
  void processCastleTurnStartEffects(Player player);
  void processUnitTurnStartEffects(Player player);
  // A unit card has just been played onto the board at `position`: the castles of its owner next
  // to that cell add to its hit points.
  void applySummonBonusHp(UnitOnBoard& unit, const Position& position);
  // Remembers, for both sides, every building and champion standing on the board now.
  void initializeEnemyBuildingFog();

 private:
  void _processCastleGameStart(Player player);
  void _processRelicGameStart(Player player);
  void _applyStartResult(Player player, const GameStartResult& result, const CardRef& source, bool isRelic,
                         const UnitOnBoard* castle);
  void _playDrawVfx(const std::vector<DrawVfxInfo>& visuals, const UnitOnBoard& castle, Player player);
  void _play(const std::string& effectId, const Position& target, std::optional<std::string> targetUnitId = {});
  void _log(const std::string& line) const;
};

}  // namespace zv
