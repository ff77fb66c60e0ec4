#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/token_card_registry.h"
#include "models/card_model.h"

namespace zv {

class BerserkSystem;
class EndOfBattlePhaseSystem;
class GameState;
class HitsplatController;
class MatchAnimator;
class TurnManager;
class VfxController;

// What a unit does on its battle turn besides a plain attack or move, and the registry of the
// match's token cards, from which battle abilities, activated abilities and spells summon. One per
// match, built by the match owner, which hands it its collaborators and callbacks; it holds no
// match owner itself.
class BattleActionExecutor {
 public:
  // The hitsplats, the effect controller and the animations may be null (a headless match). All
  // outlive the executor.
  BattleActionExecutor(GameState& gameState, TurnManager& turnManager, HitsplatController* hitsplatController,
                       VfxController* vfxController, MatchAnimator* animationHelper, BerserkSystem& berserkSystem,
                       EndOfBattlePhaseSystem& endOfBattlePhaseSystem);
  BattleActionExecutor(const BattleActionExecutor&) = delete;  // the token lookups point at its registry
  BattleActionExecutor& operator=(const BattleActionExecutor&) = delete;

  GameState& gameState;
  // Only its current battle unit is read.
  TurnManager& turnManager;
  HitsplatController* hitsplatController;
  VfxController* vfxController;
  MatchAnimator* animationHelper;
  BerserkSystem& berserkSystem;
  EndOfBattlePhaseSystem& endOfBattlePhaseSystem;

  // Developer lines, unchanged; unset: silent.
  std::function<void(const std::string&)> onLog;
  // The match owner's game-over check and aura recalculation.
  std::function<void()> onCheckGameOver;
  std::function<void()> onRecalculateAuras;
  // The match owner's animated attack and its move: the refusal, or unset when it happened.
  std::function<Task<std::optional<std::string>>(UnitRef, UnitRef)> onAttack;
  std::function<Task<std::optional<std::string>>(UnitRef, Position)> onMove;

  // --- Token cards ------------------------------------------------------------------------------

  // Keeps every card of the "token" rarity under its id, a later card replacing an earlier one of
  // the same id; every other card is left out.
  void registerTokenCards(const std::vector<CardRef>& cards);
  // The token card registered under the id, or null; a miss is logged with the registered ids.
  CardRef _getTokenCard(const std::string& tokenId) const;
  CardRef getTokenCardById(const std::string& tokenId) const { return _getTokenCard(tokenId); }
  // `_getTokenCard` as a battle ability's token lookup; it refers to this executor.
  TokenCardLookup tokenLookup() const { return _tokenCards.lookup(); }

 private:
  void _log(const std::string& line) const;

  TokenCardRegistry _tokenCards;
};

}  // namespace zv
