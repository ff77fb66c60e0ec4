#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation_orchestrator.h"
#include "animation/game_animation_helper.h"
#include "core/async/delay_group.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/random/random.h"
#include "game/ai/ai_config.h"
#include "game/card_activation.h"
#include "game/chain/chain_controller.h"
#include "game/chain/continuous_socket_system.h"
#include "game/chain/response_manager.h"
#include "game/core/models/game_enums.h"
#include "game/core/systems/activated_ability_system.h"
#include "game/core/systems/aura_system.h"
#include "game/core/systems/battle_turn_trigger_system.h"
#include "game/core/systems/berserk_system.h"
#include "game/core/systems/end_of_battle_phase_system.h"
#include "game/core/systems/game_start_system.h"
#include "game/core/systems/on_death_system.h"
#include "game/core/systems/on_kill_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/hitsplat/socket_notification.h"
#include "game/orchestration/battle_action_executor.h"
#include "game/orchestration/card_activation_executor.h"
#include "game/orchestration/combat_executor.h"
#include "game/orchestration/game_start_executor.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/ports/match_animator.h"
#include "game/orchestration/ports/player_pulse_sink.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/summon_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/pathfinding/pathfinder.h"
#include "models/card_model.h"
#include "vfx/unit_overlay_controller.h"
#include "vfx/vfx_controller.h"

namespace zv {

class AIController;
class GameManager;
class VfxDatabase;

// The effect an activated ability plays at its unit: the card's own, else by what the use did
// (a heal before a draw, a draw before anything else).
std::string activatedAbilityEffectId(const CardModel& card, const AbilityUseResult& result);

// What a match owner runs on. Everything it waits for runs on the scheduler; the sound port, the
// effect database and the orchestrator slot are the presentation's (the last two null for a
// headless match).
struct GameManagerOptions {
  // Where the match's developer lines go; null: nowhere.
  std::shared_ptr<log::Sink> logSink = log::processSink();
  // The effect controller's sound; null: the game's own audio (a headless match that must stay
  // silent passes a port that plays nothing).
  std::shared_ptr<VfxSoundPort> sound{};
  // Null: the process-wide effect database.
  const VfxDatabase* vfxDatabase = nullptr;
  // Null: nominal durations.
  AnimationSpeed animationSpeed{};
  // Where the match controller finds this match's orchestrator; null: none is published.
  AnimationOrchestratorSlot* orchestratorSlot = nullptr;
  // The portraits' pulses (the pulse controller of the shown match); null: none are shown.
  PlayerPulseSink* playerPulses = nullptr;
  // Builds the computer opponent that plays `aiPlayer` of a debug match, with the owner's
  // `aiConfig` (AIController::debugOpponent()); unset: a debug match has none.
  std::function<std::shared_ptr<AIController>(GameManager&, Player, const AIConfig&)> debugOpponent{};
};

// The named arguments of `GameManager::initializeGame` after the two sides.
struct MatchSetupOptions {
  Player aiPlayer = Player::player2;
  std::optional<int> boardHeight{};  // unset: 15
  std::optional<int> boardWidth{};   // unset: 15
  // A scenario's own board: no starting walls.
  bool customMap = false;
  // A computer opponent plays `aiPlayer`, and the set-up places the computer sides itself.
  bool debugMode = false;
  bool isMultiplayer = false;
  std::optional<Json> mapJson{};
  CardRef player1Castle{};
  // Unset: whether `aiPlayer` is that side.
  std::optional<bool> player1IsAI{};
  CardRef player2Castle{};
  std::optional<bool> player2IsAI{};
  // Null: the built-in wall.
  CardRef wallCard{};
};

// One side as the host hands it to `initializeGame`: the deck is shuffled by the set-up.
struct MatchSide {
  CardRef champion;
  std::vector<CardRef> deck;
  std::string name;
};

// Owns one running match: it builds every long-lived system of the match once, then, for each
// match, the state, both sides and the executors, wired to each other and back to it. After that
// it is the one door through which the local human, a computer opponent and a remote peer act on
// the match. It holds no process-wide object: everything it waits for runs on the scheduler it is
// given, everything it shows goes through its stores and its effect controller, and every draw of
// the match comes from the match seed, so two scripted sides can play it headless to its end. A
// host builds one per match, keeps it for the match's life and disposes of it when it closes.
class GameManager {
 public:
  // The scheduler outlives the owner.
  explicit GameManager(Scheduler& scheduler, GameManagerOptions options = {});
  // Every system and executor points back at it.
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;
  ~GameManager();

  // --- The match --------------------------------------------------------------------------------

  // Builds a new match in the mulligan phase: shuffled decks, the board and its walls, both
  // opening hands, Flow 3 of 10, player 1 current, and the executors. A match built before is
  // replaced; its loop, if one was waiting, ends.
  void initializeGame(MatchSide player1, MatchSide player2, MatchSetupOptions options = {});
  // The match is seeded: both peers shuffle and draw alike. Valid before `initializeGame`.
  void setRandomSeed(std::uint64_t seed);
  // The settings of the computer opponent of a match with one; call before `initializeGame`.
  void setAIConfig() { aiConfig = AIConfig::matchDefaults(); }
  void setAIConfig(const AIConfig& config) { aiConfig = config; }
  void recalculateAuras();
  // Runs the turn loop until the game is over or the match is disposed of.
  Task<void> startTurnProcessing();
  // The local human ends the main phase, or the standby phase held by optional effects. Nothing
  // happens during the set-up or once the game is over.
  void endTurn();
  void endStandbyPhase() { turnManager->endStandbyPhase(); }
  // The local human's battle unit has acted, or waits.
  void completeBattleAction() { turnManager->completeBattleAction(); }
  void skipBattleAction() { turnManager->skipBattleAction(); }
  // Stops the loop, ends every wait, timer and channel of the match and withdraws its orchestrator.
  // Nothing of the match plays or waits afterwards; a second call does nothing.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // --- Mulligan and set-up ---------------------------------------------------------------------

  // Ends the mulligan for the sides played here; the set-up begins once both are done.
  void endMulliganPhase();
  std::optional<std::string> placeChampionDuringSetup(const Position& position,
                                                      std::optional<Player> forPlayer = std::nullopt) {
    return setupExecutor->placeChampionDuringSetup(position, forPlayer);
  }
  std::optional<std::string> placeCastleDuringSetup(const Position& position,
                                                    std::optional<Player> forPlayer = std::nullopt) {
    return setupExecutor->placeCastleDuringSetup(position, forPlayer);
  }
  std::optional<std::string> placeKingDuringSetup() { return setupExecutor->placeKingDuringSetup(); }

  // --- Items -----------------------------------------------------------------------------------

  std::optional<std::string> equipItemToUnit(const CardRef& card, const UnitRef& unit) {
    return itemSystemExecutor->equipItemToUnit(card, unit);
  }
  std::optional<std::string> unequipItemFromUnit(const UnitRef& unit, int slot) {
    return itemSystemExecutor->unequipItemFromUnit(unit, slot);
  }
  std::optional<std::string> useItemAbility(const UnitRef& unit, int slot) {
    return itemSystemExecutor->useItemAbility(unit, slot);
  }

  // --- Summons --------------------------------------------------------------------------------

  // The current player's resolved unit card, already out of the hand, arrives at the cell; a
  // refusal leaves the card to be placed elsewhere.
  std::optional<std::string> placeUnitAfterCast(const CardRef& card, const Position& position) {
    return summonExecutor->placeUnitAfterCast(card, position);
  }

  // --- Player actions --------------------------------------------------------------------------
  // Each checks its preconditions in a fixed order and answers the first refusal, with nothing
  // changed, or unset when it happened. Every side acts through these.

  // Plays a hand card of the current player directly, without an announcement or a chain: a unit
  // onto a free cell of the deployment zone, a spell (its effects run on), or a trap, set on no
  // tile. The printed cost must be in hand. The card is taken by value: the caller's reference may
  // be the hand's own entry, which the play removes.
  std::optional<std::string> playCard(CardRef card, const Position& position);
  // The staged play: checked and paid now, carried out by `resolveCurrentActivation` after the
  // announcement.
  std::optional<std::string> startCardActivation(const CardRef& card, CardActivationTargets targets = {},
                                                 bool fromSocket = false) {
    return cardActivationExecutor->startActivation(card, std::move(targets),
                                                   fromSocket ? ActivationSource::socket : ActivationSource::hand);
  }
  std::optional<std::string> resolveCurrentActivation() { return cardActivationExecutor->resolve(); }
  // The current battle unit walks to a cell it can reach this turn; the lines are left out when
  // the viewer of the action log sees neither end of the walk.
  std::optional<std::string> moveUnit(const UnitRef& unit, const Position& target);
  // The current battle unit hits the wood bridge or bush on the cell with its best attack; a
  // destroyed upgrade leaves the tile.
  Task<std::optional<std::string>> attackTileUpgrade(UnitRef unit, Position position);
  // Sets a trap card of the current player's hand face down on the tile, for its effective cost.
  std::optional<std::string> placeTrap(CardRef card, const Position& position);
  // The current player takes down one of their walls.
  std::optional<std::string> demolishWall(const UnitRef& wall) {
    return gameState->demolishWall(wall, gameState->currentPlayer);
  }
  // Pays for and carries out the unit's activated ability of that index.
  std::optional<std::string> useActivatedAbility(const UnitRef& unit, int abilityIndex,
                                                 CardRef cardToDiscard = nullptr);
  // An activated ability that summons a token: paid, then the token arrives at the cell, which
  // must be one of the ability's token cells.
  std::optional<std::string> useActivatedAbilityWithPlacement(const UnitRef& unit, int abilityIndex,
                                                              const Position& position,
                                                              CardRef cardToDiscard = nullptr);
  // The token cards of the card pool, once after `initializeGame`: token summons find them there.
  void registerTokenCards(const std::vector<CardRef>& cards) { battleActionExecutor->registerTokenCards(cards); }

  // --- Player action queries -------------------------------------------------------------------
  // Recomputed from the state at each call (the board asks for every cell on each repaint); empty
  // or unset whenever the unit may not act now.

  // The units the current battle unit may attack now: a manifest reaches them and its side sees them.
  std::vector<UnitRef> getValidAttackTargets(const UnitRef& unit) const;
  // The cells of wood bridges and bushes, with no unit on them, that the current battle unit may
  // attack and its side sees.
  std::vector<Position> getAttackableTileUpgradePositions(const UnitRef& unit) const;
  // The cells the current battle unit can end a move on.
  std::vector<Position> getValidMovePositions(const UnitRef& unit) const;
  // Whether getValidMovePositions holds any cell; stops at the first.
  bool hasValidMovePosition(const UnitRef& unit) const;
  // The cheapest path to the cell for a unit that can still move, whatever the phase.
  std::optional<PathResult> getPathTo(const UnitRef& unit, const Position& target) const;
  std::vector<ActivatedAbility> getUnitActivatedAbilities(const UnitRef& unit) const {
    return ActivatedAbilitySystem::getActivatedAbilities(*unit);
  }
  // The token cells of a "summon_token" ability of that index; empty for any other.
  std::vector<Position> getValidActivatedAbilityPlacements(const UnitRef& unit, int abilityIndex) const;

  // --- Combat ----------------------------------------------------------------------------------

  // The current battle unit attacks at once, with the forecast shown: a peer's, a scenario
  // opponent's or the stand-alone screen's attack. A refusal text, or unset when it took place.
  std::optional<std::string> attackWithUnit(const UnitRef& attacker, const UnitRef& target,
                                            std::optional<std::string> manifest = std::nullopt);
  // The same attack with its response windows and animations: the local human's, the computer
  // opponent's and a berserk or feral unit's.
  Task<std::optional<std::string>> attackWithUnitAnimated(UnitRef attacker, UnitRef target,
                                                          std::optional<std::string> manifest);
  // The basic attack; a plain function, so that no defaulted manifest is built inside a co_await.
  Task<std::optional<std::string>> attackWithUnitAnimated(UnitRef attacker, UnitRef target) {
    return attackWithUnitAnimated(std::move(attacker), std::move(target), std::nullopt);
  }
  // The side the local human plays, which alone sees the gold numbers of its own kills; unset:
  // every kill's gold shows. Kept for every later match of this owner.
  std::optional<Player> humanPlayer() const { return _humanPlayer; }
  void setHumanPlayer(std::optional<Player> player);
  // Made per match after the card activation executor.
  std::unique_ptr<CombatExecutor> combatExecutor;

  // --- Battle abilities and the turn loop's battle hooks (game_manager_battle.cpp) ----------------

  // The current battle unit's battle ability, checked, paid and shown: the phase or turn refusal,
  // the ability's own refusal, or unset when it was used.
  Task<std::optional<std::string>> useBattleAbility(UnitRef unit, CardRef cardToDiscard,
                                                    std::optional<Position> targetPosition,
                                                    std::optional<int> chosenCostAmount);
  // Without a chosen Flow amount; a plain function, so that no defaulted amount is built inside a co_await.
  Task<std::optional<std::string>> useBattleAbility(UnitRef unit, CardRef cardToDiscard,
                                                    std::optional<Position> targetPosition) {
    return useBattleAbility(std::move(unit), std::move(cardToDiscard), targetPosition, std::nullopt);
  }
  std::optional<BattleAbility> getUnitBattleAbility(const UnitRef& unit) const {
    return BattleAbilitySystem::getBattleAbility(*unit);
  }
  std::vector<UnitRef> getBattleAbilityTargets(const UnitRef& unit) const {
    return battleActionExecutor->getBattleAbilityTargets(unit);
  }
  std::vector<Position> getBattleAbilityPlacements(const UnitRef& unit) const {
    return battleActionExecutor->getBattleAbilityPlacements(unit);
  }
  std::vector<Position> getBattleAbilityLinePositions(const UnitRef& unit) const {
    return battleActionExecutor->getBattleAbilityLinePositions(unit);
  }
  BattleAbilityCheckResult canUseBattleAbility(const UnitRef& unit) const {
    return battleActionExecutor->canUseBattleAbility(unit);
  }
  // The hooks the match controller installs in the turn loop: a unit's battle-turn triggers before
  // it acts (`onBattleTurnStart`); the end-of-battle effects, then the battle-phase-end triggers
  // (`onBattlePhaseEnd`, in that order); the aura heals of the side whose turn starts (the last step
  // of its `onTurnStartEffects`). The 400 ms pause after triggered effects is unscaled and ends at
  // the disposal.
  Task<void> processBattleTurnStartEffects(UnitRef unit);
  Task<void> processEndOfBattlePhaseEffects();
  Task<void> processBattlePhaseEndEffects();
  AuraHealResult processAuraHeals(Player player);
  // A side's turn start, as the turn loop's `onTurnStartEffects` runs it by default: the activated
  // abilities' uses of the turn start over, then the continuous sockets' turn-start effects and
  // passive modifiers, the castle's and the units' turn-start effects.
  void processTurnStartEffects(Player player);
  // The end-of-turn triggers of the side whose turn ends (`onEndOfTurn`).
  Task<void> processEndOfTurnEffects(Player player);
  // Wires the turn loop's rule slots as a match that no controller hosts needs them (the server's
  // rooms, headless runs) and as the match controller wires them, so that a served match and its
  // clients take the same steps: the battle-turn start effects, the end of the battle phase, the
  // end-of-turn triggers, and the aura heals after whatever the turn start already does.
  void wireHeadlessRuleSlots();
  static constexpr std::int64_t kBattleTriggerPauseMs = 400;

  // --- Queries ---------------------------------------------------------------------------------

  const std::string& getPlayerName(Player player) const { return gameState->getPlayerState(player).name; }
  bool isInSetup() const { return gameState && gameState->phase == GamePhase::setup; }
  bool isInMulliganPhase() const { return gameState && gameState->phase == GamePhase::mulligan; }
  SetupSubPhase setupSubPhase() const { return setupExecutor->setupSubPhase; }
  // A side's own set-up step: in a networked match each side's, otherwise the match's one step.
  SetupSubPhase setupSubPhaseOf(Player side) const { return setupExecutor->subPhaseOf(side); }
  bool isWaitingForRemoteSetup() const { return setupExecutor && setupExecutor->isWaitingForRemoteSetup(); }
  std::vector<Position> getValidChampionPositions() const { return setupExecutor->getValidChampionPositions(); }
  std::vector<Position> getValidCastlePositions() const { return setupExecutor->getValidCastlePositions(); }
  const std::vector<UnitRef>& battleOrder() const { return turnManager->battleOrder; }
  int currentBattleIndex() const { return turnManager->currentBattleIndex; }
  std::optional<CardActivationDisplayInfo> getActivationDisplayInfo(Player player) const {
    return activationManager->getDisplayInfo(*gameState, player);
  }
  Scheduler& scheduler() const { return _scheduler; }
  // How long a nominal wait of `ms` lasts in this match, at its animation speed.
  std::int64_t scaledDuration(std::int64_t ms) const {
    return _options.animationSpeed ? _options.animationSpeed(ms) : ms;
  }
  const log::Channel& log() const { return _log; }

  // --- Fields ----------------------------------------------------------------------------------
  // Null until `initializeGame`.
  std::unique_ptr<GameState> gameState;
  // The seed given by `setRandomSeed`; unset when the match drew its own.
  std::optional<std::uint64_t> randomSeed;
  std::unique_ptr<ResponseManager> responseManager;
  std::unique_ptr<TurnManager> turnManager;
  // The computer opponent of a debug match; null until one plays a side here.
  std::shared_ptr<AIController> aiController;
  // Once, at the end of the game start.
  std::function<void()> onGameStarted;
  std::unique_ptr<CardActivationManager> activationManager;
  std::unique_ptr<ChainController> chainController;
  std::unique_ptr<ContinuousSocketSystem> continuousSocketSystem;
  std::unique_ptr<OnKillSystem> onKillSystem;
  std::unique_ptr<OnDeathSystem> onDeathSystem;
  std::unique_ptr<ActivatedAbilitySystem> activatedAbilitySystem;
  std::unique_ptr<BerserkSystem> berserkSystem;
  std::unique_ptr<AuraSystem> auraSystem;
  std::unique_ptr<EndOfBattlePhaseSystem> endOfBattlePhaseSystem;
  std::unique_ptr<BattleTurnTriggerSystem> battleTurnTriggerSystem;
  std::unique_ptr<HitsplatController> hitsplatController;
  std::unique_ptr<SocketNotificationController> socketNotificationController;
  std::shared_ptr<VfxController> vfxController;
  std::unique_ptr<GameAnimationHelper> animationHelper;
  // The helper as the executors reach it.
  MatchAnimator& matchAnimator() { return *animationHelper; }
  // The host's portrait pulses, from the options; null: none.
  PlayerPulseSink* playerPulses() const { return _options.playerPulses; }
  // The host's, set before `initializeGame`; it outlives the match. Null: no overlays are kept.
  UnitOverlayController* unitOverlayController = nullptr;
  // Made per match before the item executor; its socket-destroyed window is the chain's.
  std::unique_ptr<SpellEffectExecutor> spellEffectExecutor;
  std::unique_ptr<ItemSystemExecutor> itemSystemExecutor;
  std::unique_ptr<CardActivationExecutor> cardActivationExecutor;
  std::unique_ptr<SetupExecutor> setupExecutor;
  std::unique_ptr<SummonExecutor> summonExecutor;
  std::unique_ptr<GameStartExecutor> gameStartExecutor;
  // Battle abilities, the automatic battle turns and the match's token cards.
  std::unique_ptr<BattleActionExecutor> battleActionExecutor;
  // A card draw to show the players.
  std::function<void(const DrawVfxInfo&, Player)> onDrawNotification;
  AIConfig aiConfig;

  // Reached through the executors' callbacks; public for the hosts' tests.
  void _checkGameOver();
  void _clearBuffDebuffOverlays(const UnitOnBoard& unit);
  void _startGame();

 private:
  void _transitionToSetupPhase();
  void _aiAutoPlaceSetup();
  void _installTurnCallbacks();
  std::optional<std::string> _playUnitCard(const CardRef& card, const Position& position);
  void _playSpellCard(const CardRef& card);
  void _playTrapCard(const CardRef& card);
  // Every check of a tile-upgrade attack; unset when the unit may hit the cell now.
  std::optional<std::string> _checkTileUpgradeAttack(const UnitOnBoard& unit, const Position& position) const;
  // Whether the unit may attack now: untapped, not yet attacked, and the current battle unit.
  bool _isReadyToAttack(const UnitOnBoard& unit) const;
  bool _isCurrentBattleUnit(const UnitOnBoard& unit) const;
  // A unit that can still move, in the battle phase, on its battle turn.
  bool _mayMoveInBattle(const UnitRef& unit) const;
  void _recalculateVision();
  // Lines to the match's channel, formatted only while it keeps them.
  log::Relay _logger() const;
  // The generators the systems that outlive a match draw from until a match exists.
  void _seedStandaloneGenerators(std::uint64_t seed);

  Scheduler& _scheduler;
  GameManagerOptions _options;
  log::Channel _log;
  // The match generator before the match exists: it shuffles the decks, then moves into the state.
  Random _random;
  std::uint64_t _seed = 0;
  Random _berserkRandom;
  Random _endOfBattleRandom;
  std::shared_ptr<AnimationOrchestrator> _orchestrator;
  bool _debugMode = false;
  bool _disposed = false;
  std::optional<Player> _humanPlayer;
  void _buildCombatExecutor(GameState& state);

  // The battle executor's automatic turns in the turn loop's slots, each behind a guard that
  // prints a failure and lets the loop go on (game_manager_battle.cpp).
  void _installBattleActionSlots();
  Task<void> _guardedBattleAction(UnitRef unit, bool autoNova);
  // The pauses of the battle hooks; released at the disposal and for each new match.
  std::unique_ptr<DelayGroup> _battleHookPauses = std::make_unique<DelayGroup>(_scheduler);
};

}  // namespace zv
