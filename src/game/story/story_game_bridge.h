#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/story/story_event.h"

namespace zv {

class GameManager;
class GameState;
class StoryController;
class TurnManager;

// How a story action ended the battle, for the story host to read before it judges the board: a
// forced victory leaves both champions standing.
enum class StoryForcedOutcome { victory, defeat };

struct PositionOrder {
  bool operator()(const Position& a, const Position& b) const { return a.row != b.row ? a.row < b.row : a.col < b.col; }
};

// Joins one running match to the story controller: match happenings become story events, and
// story actions act on the match. Made with std::make_shared, since the controller's action
// executor holds it weakly. Attached after the match controller has wired its own callbacks,
// whose handlers the wrappers keep calling.
class StoryGameBridge final : public StoryGameHooks, public std::enable_shared_from_this<StoryGameBridge> {
 public:
  // Finds a card by id for the spawns and hand additions (the host passes its card loader's
  // lookup); none leaves every lookup empty.
  using CardLookup = std::function<Task<CardRef>(std::string cardId)>;

  StoryGameBridge(GameManager& gameManager, TurnManager& turnManager, CardLookup cardLookup = {});
  StoryGameBridge(const StoryGameBridge&) = delete;  // the wrappers point back at this bridge
  StoryGameBridge& operator=(const StoryGameBridge&) = delete;
  ~StoryGameBridge() override;

  // Once per bridge; a second call is refused, since it would raise every event twice.
  void attach(StoryController& controller);
  // Events stop; the wrappers stay and keep calling the handlers they wrapped.
  void detach();
  bool isAttached() const { return _storyController != nullptr; }

  void emitSetupChampionEvent();
  void notifySpellCast(const CardRef& card, Player caster);
  void notifyAttackDeclared(const UnitRef& attacker, const UnitRef& defender);
  void notifyUnitDeath(const UnitRef& dead, const UnitRef& killer);
  void notifyUnitSummoned(const UnitRef& unit);

  GameState& gameState() const;
  const std::set<Position, PositionOrder>& highlightedTiles() const { return _highlightedTiles; }
  const std::set<Position, PositionOrder>& highlightedUnits() const { return _highlightedUnits; }
  const std::set<int>& highlightedHandCards(Player player) const { return _highlightedHandCards.at(player); }
  const std::optional<StoryForcedOutcome>& forcedOutcome() const { return _forcedOutcome; }

  // --- Story operations ---
  void pauseGame() override;
  void resumeGame() override;
  Task<bool> addCardToHand(Player player, std::string cardId) override;
  Task<bool> removeCardFromHand(Player player, int handIndex) override;
  Task<bool> drawCard(Player player) override;
  Task<bool> spawnUnit(std::string cardId, Position position, Player player) override;
  Task<bool> removeUnit(Position position) override;
  Task<bool> setUnitHp(Position position, int hp) override;
  Task<bool> modifyUnitStat(Position position, std::string stat, int delta) override;
  Task<bool> moveUnit(Position from, Position to) override;
  void setFlow(Player player, int amount) override;
  void addFlow(Player player, int amount) override;
  void forcePhase(GamePhase phase) override;
  void endTurn() override;
  void beginChampionPlacement() override;
  void highlightTile(Position position) override;
  void highlightCard(Player player, int handIndex) override;
  void highlightUnit(Position position) override;
  void highlightPlayableCards(Player player, std::optional<std::string> color) override;
  void clearHighlights() override;
  void winBattle() override;
  void loseBattle() override;
  void setAiBehavior(std::string behavior) override;
  void playEffect(std::string effectType, std::optional<Position> position) override;
  void playSound(std::string soundId) override;
  void screenShake(double intensity) override;

 private:
  void _wireUpTurnCallbacks();
  void _wireUpSetupCallbacks();
  void _wireUpGameCallbacks();
  void _emit(const StoryGameEvent& event);
  void _emitTurnStart(Player player);
  void _emitPhaseChange(GamePhase phase);
  void _emitZephynPhaseStart(bool sun);
  Task<void> _completeActionThenEmit();
  Task<CardRef> _findCard(std::string cardId);
  void _checkUnitCounts();
  void _checkChampionHpThresholds();
  void _checkHpThresholds();
  void _checkHpThreshold(const UnitOnBoard& unit);
  void _checkFlowThreshold(Player player);
  // Player 1's units first, then player 2's, each in the match's units-by-id order.
  std::vector<UnitRef> _ownedUnitsInScanOrder() const;

  GameManager& _gameManager;
  TurnManager& _turnManager;
  StoryController* _storyController = nullptr;
  bool _wired = false;
  CardLookup _cardLookup;
  // Cards found by earlier lookups of this bridge; never emptied.
  std::map<std::string, CardRef> _cardCache;
  // Keeps spawns of one card within one millisecond apart.
  std::uint64_t _spawnSequence = 0;
  // The wrappers reach the bridge through this; cleared when the bridge goes, so a wrapper left in
  // a longer-lived match only calls the handler it wrapped.
  std::shared_ptr<StoryGameBridge*> _self;
  std::set<Position, PositionOrder> _highlightedTiles;
  std::map<Player, std::set<int>> _highlightedHandCards{{Player::player1, {}}, {Player::player2, {}}};
  std::set<Position, PositionOrder> _highlightedUnits;
  std::optional<StoryForcedOutcome> _forcedOutcome;
  // The castle-placement step that waits for a playing battle-beat sequence.
  TaskScope _steps;
};

}  // namespace zv
