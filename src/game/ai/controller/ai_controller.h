#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/delay_group.h"
#include "core/async/task.h"
#include "game/ai/ai_config.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/ai/threat_heatmap.h"
#include "game/card_activation.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/network/game_action_message.h"
#include "models/card_model.h"

namespace zv {

class AIBoardView;
struct ActivatedAbility;
class AnimationQueue;
class GameManager;
class GameState;
class PlayerState;
class Random;
class SocketedCard;
struct BattleAbility;

// The computer player of one side of a match. The match controller builds one per computer side
// and waits on `processTurn` for that side's main phase and on `processBattleUnit` for each of its
// units' battle turns; neither ends the phase or the turn, and no error of a step reaches the
// caller. A main phase is a fixed order of steps (demolish walls, summon, then the spell, item,
// trap, socket and activated-ability steps), each seeing the hand, Flow and board the previous one
// left. The controller never changes the match itself: every action goes through the same engine
// entries a human's input uses, a refusal is a logged text and the option is skipped, and each
// action carried out is reported through `onActionTaken` at once, so a networked peer receives
// the actions in the order they were applied. Its pauses run on the match's scheduler, scaled by
// the match's animation speed like every other wait, and every random choice comes from the
// side's own generator of the match, so a seed replays the same computer turns.
class AIController {
 public:
  // A personality replaces `config` by its own settings. The manager outlives the controller.
  AIController(Player aiPlayer, GameManager& gameManager, AIConfig config = AIConfig::controllerDefaults(),
               AIPersonalityRef personality = nullptr);
  // The waits of a running turn point back at it.
  AIController(const AIController&) = delete;
  AIController& operator=(const AIController&) = delete;
  ~AIController();

  // How a debug match's owner builds its computer opponent (GameManagerOptions::debugOpponent).
  static std::function<std::shared_ptr<AIController>(GameManager&, Player, const AIConfig&)> debugOpponent();

  const Player aiPlayer;
  GameManager& gameManager;

  // --- Callbacks the match controller installs ----------------------------------------------------
  // Each action carried out, right after the engine applied it; unset outside networked play.
  std::function<void(const GameActionMessage&)> onActionTaken;
  // Set where a peer replays this side's actions: the wire carries only socket cards into a
  // socket, so the other cards stay in the hand and the end-of-turn discard keeps the limit, and
  // no trigger is switched off, since no message tells the peer of the switch.
  bool mirroredToPeer = false;
  // Plays the activation of a card just socketed face up; not waited for.
  std::function<Task<void>(CardRef, Player)> onFaceUpSocketActivation;
  // Moves a unit along its path with the movement animation; an error text or none.
  std::function<Task<std::optional<std::string>>(UnitRef, Position)> moveUnitAnimated;
  // The match's animation queue, waited on after a battle move or attack; null: no wait.
  AnimationQueue* animationQueue = nullptr;

  const AIConfig& config() const { return _config; }
  // The stored personality, else the default one; every step reads its tuning through this.
  const AIPersonality& personality() const;
  const AIPersonalityRef& storedPersonality() const { return _personality; }
  // A personality replaces the settings by its own; none keeps the current settings.
  void setPersonality(AIPersonalityRef personality);

  bool isProcessing() const { return _isProcessing; }
  int unitsSummonedThisTurn() const { return _unitsSummonedThisTurn; }
  // The heatmap of the latest main phase, which that cycle's battle turns read; unset before it.
  const std::optional<ThreatHeatmap>& threatHeatmap() const { return _threatHeatmap; }
  // The units' plans, kept from turn to turn.
  AIGoalManager& goalManager() { return _goalManager; }

  // Plays the side's main phase. A call while one runs logs that it skips and changes nothing.
  Task<void> processTurn();
  // Plays one battle turn of one of the side's units.
  Task<void> processBattleUnit(UnitRef unit);
  // Ends every pause of a running turn at once and stops it from acting afterwards; a turn of a
  // disposed controller does nothing. A second call does nothing.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // The pacing wait: round(ms × the match's animation speed multiplier); at once for 0 or less.
  Task<void> _delay(std::int64_t ms);

  // The karma balance of a pile of cards (karmaScore, which the Karmic Balance spell settles by).
  static std::int64_t _calculateKarmaScore(std::span<const CardRef> cards);
  // Whether a unit of that footprint on `start` can get to `target` past the blocking units the
  // side sees.
  static bool _canReachPosition(const Position& start, const Position& target, const AIBoardView& view, int height,
                                int width);

  static void _log(std::string_view message);
  static void _logError(std::string_view message, std::string_view error);

 private:
  // Thrown out of a wait once the controller is disposed: the turn unwinds without acting.
  struct Stopped {};

  // --- Battle turns -------------------------------------------------------------------------------
  // What an attack on a unit's battle turn came to.
  enum class BattleAttackOutcome { failed, succeeded, endedMatch };

  // The unit's turn past the mode gate: the support branch, the battle ability weighed against the
  // best attack, the attack from where it stands, then the move and an attack from the new cell.
  Task<void> _playBattleUnit(UnitRef unit);
  // Uses the unit's battle ability with the discard, target, direction or Flow amount it needs;
  // true when it was used. A failure inside is logged and answers false.
  Task<bool> _useBattleAbilityAI(UnitRef unit);
  // The hand card worth least to keep; the earliest of equal ones. The hand is not empty.
  CardRef _selectDiscardForAbility(const std::vector<CardRef>& hand) const;
  // The candidate of `owner` (any candidate when unset) worst off by HP share, a champion's share
  // counting 0.5 lower; null when none is below 0.8.
  UnitRef _selectBestHealTarget(const std::vector<UnitRef>& candidates, std::optional<Player> owner) const;
  // The first champion, else the most threatening candidate (the earliest of equal ones); null for
  // no candidates.
  UnitRef _selectBestDebuffTarget(const std::vector<UnitRef>& candidates) const;
  // The cell next to the unit up, down, left or right whose line hurts the other sides most and
  // its own least, counting only the units the side sees; unset when no line scores above 0.
  std::optional<Position> _selectBestLineAoeDirection(const UnitOnBoard& unit, const BattleAbility& ability) const;
  // The hit-and-run test after an attack: a fast flanker pressed by the enemies it sees next to it.
  bool _shouldDisengageAfterAttack(const UnitOnBoard& unit) const;
  Task<void> _tryDisengageMove(UnitRef unit);
  // A move through the animated walk when one is installed, reported when it happened; the refusal.
  Task<std::optional<std::string>> _carryOutBattleMove(UnitRef unit, Position cell);
  // An animated attack, reported, its animations waited for, the unit's goal closed.
  Task<BattleAttackOutcome> _carryOutBattleAttack(UnitRef unit, UnitRef target, std::optional<std::string> manifest);
  Task<void> _waitForBattleAnimations();
  // What attacking `target` is worth against using the battle ability instead.
  static double _quickAttackValue(const UnitOnBoard& unit, const UnitOnBoard& target);

  Task<void> _processMainPhaseActions();
  Task<void> _tryDemolishWalls();
  Task<void> _trySummonUnits(PlayerState& playerState);
  // The shared way a card is played: start it, wait for its display and 200 ms, resolve it.
  // True when it resolved; a refusal or a failed resolution is logged.
  Task<bool> _playCard(const CardRef& card, CardActivationTargets targets);
  // The play that this side's `startActivation` has just made current or queued.
  CardActivationRef _startedActivation() const;
  // Resolves the side's started play once its display is over. A play that something else resolved
  // meanwhile stands as played: there is nothing left to resolve and nothing failed. The text of a
  // resolution that failed; none otherwise.
  std::optional<std::string> _resolveStarted(const CardActivationRef& started);
  // The card's place in the side's hand now; -1 when it is no longer there.
  int _handIndexOf(const CardRef& card) const;
  // The pacing wait inside a turn: after it a disposed controller stops acting.
  Task<void> _pause(std::int64_t ms);
  void _report(const GameActionMessage& message);

  // --- Spells ---------------------------------------------------------------------------------------
  // One socket slot of either side, as a spell's target.
  struct SpellSocketTarget {
    Player owner;
    int slotIndex;
  };
  // The spell step: at most one spell of the hand cast, after its checks and a draw against its cast
  // chance. Never fails to its caller.
  Task<void> _tryCastSpells(PlayerState& playerState);
  // Chooses the spell's targets and plays it; true when it resolved.
  Task<bool> _castChosenSpell(const CardRef& card);
  // Some "on_play" effect names a unit, a socket or a swap as its target.
  static bool _spellNeedsTarget(const CardModel& card);
  // The unit a spell goes to, by its target text, its target filter and its role; null for none.
  UnitRef _selectSpellTarget(const CardModel& card) const;
  // The enemy Karmic Balance would damage or the ally it would heal; never a champion.
  UnitRef _selectKarmicBalanceTarget() const;
  // The champion, the castle (when the personality cares for castles), a unit the spell kills as
  // the side judges its damage, else the best damage for the unit's threat.
  UnitRef _chooseSpellDamageTarget(const std::vector<UnitRef>& candidates, const CardModel& card) const;
  // The cell a structure, a wood bridge, a bush or a fire totem goes on; unset for none.
  std::optional<Position> _selectStructurePlacement(const CardModel& card) const;
  std::optional<Position> _selectFireTotemPlacement(const GameState& state) const;
  // The centre of a meteor's blast; unset when even the best cell is not worth it.
  std::optional<Position> _selectMeteorTarget(const CardModel& card) const;
  // One of the opponent's socket slots; `faceUpOnly` leaves face-down cards out.
  std::optional<SpellSocketTarget> _selectZephynSocketTarget(bool faceUpOnly = false) const;
  // Two slots: the opponent's first, the side's own only when the opponent has fewer than two.
  std::optional<std::pair<SpellSocketTarget, SpellSocketTarget>> _selectDualZephynSocketTargets() const;
  // An own unit and an enemy that trade places; unset when no pair is worth the spell.
  std::optional<std::pair<UnitRef, UnitRef>> _selectSwapTargets() const;

  GameState& _state() const;
  Random& _random() const;
  std::int64_t _scaled(std::int64_t ms) const;
  void _stopIfDisposed() const;
  static std::string _errorText(const std::exception_ptr& error);

  AIConfig _config;
  AIPersonalityRef _personality;
  bool _isProcessing = false;
  int _unitsSummonedThisTurn = 0;
  std::optional<ThreatHeatmap> _threatHeatmap;
  AIGoalManager _goalManager;
  std::unique_ptr<DelayGroup> _delays;
  bool _disposed = false;

  // --- Items, traps, sockets and activated abilities -------------------------------------------------
 public:
  // Scores a unit's activated ability for the main-phase ability step in place of the effect
  // evaluator; unset: the evaluator's score.
  std::function<double(const ActivatedAbility&, const CardEffect&, const UnitOnBoard&)> activatedAbilityScore;

 private:
  // At most two items a turn, each on the unit that scores best for it, after a draw against the
  // personality's aggression.
  Task<void> _tryPlayItems(PlayerState& playerState);
  // Null when there are no candidates.
  UnitRef _selectItemTarget(const CardModel& item, const std::vector<UnitRef>& candidates) const;
  // At most two traps a turn, each on its best tile when that scores well enough.
  Task<void> _tryPlaceTraps(PlayerState& playerState);
  // Unset when no tile scores 5 or more.
  std::optional<Position> _chooseBestTrapPosition(const std::vector<Position>& positions, const CardModel& trap) const;
  // Fills socket slots from the hand, forced by a full hand, then sets the trigger sockets for
  // the coming turn.
  Task<void> _trySocketCards(PlayerState& playerState);
  // The trigger of the card's first effect whose trigger starts with "when_".
  static std::optional<TriggerWord> _getCardTriggerCondition(const CardModel& card);
  // How much a socket card is worth in a slot now: the order in which basic mode considers them.
  double _evaluateSocketCardValue(const CardModel& card) const;
  // What the trigger adds to the chance of socketing its card now.
  double _evaluateTriggerRelevance(const TriggerWord& trigger) const;
  // Switches each face-down trigger socket on or off for the coming turn.
  void _manageSocketTriggers(PlayerState& playerState);
  bool _shouldEnableTrigger(const SocketedCard& socketed, const TriggerWord& trigger) const;

  // Offers every ability of every unit standing at its start once and uses those worth it.
  Task<void> _tryActivatedAbilities(PlayerState& playerState);
  // The cell of `cells` (not empty) for a token: nearest a known enemy, else drawn at random.
  Position _selectBestTokenPlacement(const std::vector<Position>& cells) const;
  double _scoreActivatedAbility(const ActivatedAbility& ability, const CardEffect& effect, const UnitRef& unit) const;
};

}  // namespace zv
