#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "audio/match_audio_port.h"
#include "core/async/change_notifier.h"
#include "core/async/completer.h"
#include "core/async/delay_group.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/random/random.h"
#include "game/card_activation.h"
#include "game/chain/activatable_effect.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/player_state.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/visual_position.h"
#include "game/core/systems/game_start_system.h"
#include "game/deck/random_deck_rule.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/match_view/unit_movement_animator.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/game_mode_config.h"
#include "game/unified/match_screen_port.h"
#include "game/utils/poker_evaluator.h"
#include "models/card_model.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {

class AIController;
class AIPersonalityManager;
class RemotePlayerController;
class ScenarioAIController;

// A rectangle on the screen, in the screen's logical pixels: where the element that anchors the
// selection popup stands.
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// What a match controller runs on besides its configuration.
struct UnifiedGameControllerOptions {
  // Handed to the match engine; its log sink also takes the controller's own lines.
  GameManagerOptions gameManager{};
  // The personality catalogue the computer sides choose from; it outlives the controller and is
  // loaded by `initialize` when it is not yet. Null: no catalogue, so a computer side without a
  // configured personality plays the default one.
  AIPersonalityManager* personalities = nullptr;
  // The battle music and sound spots; null: the game's own audio.
  std::shared_ptr<MatchAudioPort> audio{};
};

// The one match controller of every mode: against the computer, computer against computer,
// scenarios, story battles, LAN and online play. A host screen builds it from a configuration, sets
// the host callbacks it uses (and, networked, the shared seed), waits on `initialize` with the whole
// card catalogue, listens to it and disposes of it when the screen closes. It owns the match engine,
// the screen's selection state, the unit overlays and the computer players, and it holds every
// piece of screen state the match screen draws from: overlay flags, pending requests to the screen,
// the winner and the restart countdown. Everything runs on the one scheduler of the match.
class UnifiedGameController final : public MatchScreenPort {
 public:
  static constexpr int kAutoRestartSeconds = 10;
  // The overlays' nominal durations, before the mode's speed factor.
  static constexpr std::int64_t kPhaseBannerMs = 2000;
  static constexpr std::int64_t kZephynShiftMs = 1500;
  static constexpr std::int64_t kPreBattleIntroMs = 6800;
  static constexpr std::int64_t kRelicActivationMs = 2000;
  // What a draw notification stays after its fade-out.
  static constexpr std::int64_t kDrawNotificationTailMs = 200;
  // The wait for everything on screen to settle polls this often and gives up after the cap.
  static constexpr std::int64_t kAnimationPollMs = 100;
  static constexpr std::int64_t kAnimationWaitCapMs = 15000;
  // How often a paused match looks whether it may go on.
  static constexpr std::int64_t kPausePollMs = 100;
  // A computer unit of a scenario whose computer is switched off waits this long, then waits.
  static constexpr std::int64_t kIdleBattleTurnMs = 100;
  static constexpr std::int64_t kAutoRestartTickMs = 1000;
  // A deck the host sends has at most this many cards; a longer list is refused.
  static constexpr std::size_t kMaxHostDeckSize = 100;
  static constexpr int kMinDeckSize = DeckQuotas::kMinSize;
  static constexpr int kMaxDeckSize = DeckQuotas::kMaxSize;

  // The scheduler outlives the controller.
  UnifiedGameController(GameModeConfig config, Scheduler& scheduler, UnifiedGameControllerOptions options = {});
  // The engine, the selection state and the screen's listeners point back at it.
  UnifiedGameController(const UnifiedGameController&) = delete;
  UnifiedGameController& operator=(const UnifiedGameController&) = delete;
  ~UnifiedGameController() override;

  // Builds and readies the match. Never fails: a failure ends in `errorMessage`, with `isLoading`
  // false. The controller must stay alive until it has completed.
  Task<void> initialize(std::vector<CardRef> allCards);
  // The screen's listeners, in the order they were added; silent once disposed.
  Subscription addListener(std::function<void()> listener) const { return _notifier.addListener(std::move(listener)); }
  void notifyListeners();
  // Ends the match for good: the countdown stops, the computer players and the engine's loop stop
  // (its pending waits fail), the music stops, and no notification follows. A second call does
  // nothing.
  void dispose();

  void startAutoRestartCountdown();
  // Leaves no timer and no countdown; does not notify.
  void cancelAutoRestartCountdown();

  // Runs `step` once the screen has drawn its next frame, or as a microtask without a screen.
  void runAfterFrame(std::function<void()> step);
  // Starts one of the controller's own steps the screen does not wait for (a board tap, a battle
  // ability); it ends with the controller.
  void startTask(Task<void> task, std::string label) { _tasks.spawn(std::move(task), std::move(label)); }

  // --- MatchScreenPort ---
  Scheduler& scheduler() const override { return _scheduler; }
  const GameState* gameState() const override { return gameManager->gameState.get(); }
  MatchScreenFacts screenFacts() const override;
  Subscription addScreenListener(std::function<void()> listener) const override {
    return addListener(std::move(listener));
  }
  void setAfterFrameRunner(AfterFrameRunner runner) override { _afterFrameRunner = std::move(runner); }
  // The gambit in `pendingPokerGambit`, shown from the local side; a match nobody plays here
  // shows it from player 1's.
  std::optional<PokerGambitRequest> takePokerGambitRequest() override;
  // The side in `pendingDiscardPlayer`, cleared at once; the completer stays here. Its discards
  // reach a networked peer as one "discard" action.
  std::optional<DiscardRequest> takeDiscardRequest() override;

  // --- The match ---------------------------------------------------------------------------------

  // The configuration; networked host screens replace it with a derived one before `initialize`.
  GameModeConfig config;
  // Created before the engine, which keeps a pointer to it.
  std::unique_ptr<UnitOverlayController> unitOverlayController;
  std::unique_ptr<GameManager> gameManager;
  // Replaced once by `initialize`, with the local side as its human player.
  std::unique_ptr<MatchGameplayState> state;
  std::shared_ptr<AIController> p1AIController;
  std::shared_ptr<AIController> p2AIController;
  std::shared_ptr<ScenarioAIController> p1ScenarioAIController;
  std::shared_ptr<ScenarioAIController> p2ScenarioAIController;
  // Set by the networked host screens.
  std::shared_ptr<RemotePlayerController> remoteController;
  // While a rejoined online seat is brought back from the server's results, the local side's own
  // results replayed: its discard over the hand limit is the one the server already has, and the
  // dialog opens only when the results hold none.
  std::shared_ptr<RemotePlayerController> ownReplay;
  // Walks every moved unit along its path; made by `initialize`.
  std::unique_ptr<UnitMovementAnimator> movementAnimator;
  // The on-screen position of each unit being animated, by instance id.
  tsl::ordered_map<std::string, VisualPosition> unitVisualPositions;
  std::optional<Completer<>> movementCompleter;

  // --- Loading -----------------------------------------------------------------------------------

  bool isLoading = true;
  std::optional<std::string> errorMessage;
  std::string statusMessage = "Initializing...";
  bool turnProcessingStarted = false;

  // --- Overlays ----------------------------------------------------------------------------------

  std::optional<GamePhase> announcingPhase;
  std::optional<std::string> announcingPlayerName;
  std::optional<Completer<>> announcementCompleter;
  // Set while the shift overlay shows: true into the Sun, false into the Moon.
  std::optional<bool> showingZephynShift;
  std::optional<Completer<>> zephynShiftCompleter;
  bool showingPreBattleIntro = false;
  std::optional<Completer<>> preBattleIntroCompleter;
  bool relicActivationActive = false;
  std::optional<Completer<>> relicActivationCompleter;
  std::optional<DrawVfxInfo> activeDrawNotification;
  // A number of its own for every draw notification made active, so the board shows the same
  // notification twice in a row as two banners; 0 before the first.
  std::uint64_t drawNotificationSerial() const { return _drawNotificationRequest; }
  std::optional<std::string> drawNotificationPlayerName;
  std::optional<Completer<>> drawNotificationCompleter;

  // --- Requests to the screen --------------------------------------------------------------------

  // The screen opens the hand-limit discard dialog for this side, clears it and answers through
  // the completer.
  PlayerState* pendingDiscardPlayer = nullptr;
  std::optional<Completer<bool>> discardCompleter;
  std::optional<PokerGambitState> pendingPokerGambit;
  std::optional<Completer<PokerGambitDialogResult>> pokerGambitCompleter;
  // The unit whose battle turn runs; for a person's unit the loop waits on it.
  UnitRef battleTurnUnit;
  // The seconds left on the clock of the person's battle unit in a networked match, while its last
  // ten run (0 once it has run out and the unit's running action ends); none otherwise.
  std::optional<int> battleTurnSecondsLeft() const;
  // While a remote unit acts: "<unit> is acting..." and "<owner>'s Unit". Board taps wait.
  std::optional<std::pair<std::string, std::string>> remoteActingBanner;
  // The shared seed of a networked match, set by its host screen before `initialize`; unset: the
  // controller draws one.
  std::optional<std::uint64_t> randomSeed;
  // The activation the overlay shows.
  CardActivationRef currentActivation;
  std::optional<int> pendingSocketCastSlot;
  bool showActivationOverlay = false;
  // A unit card cast and waiting for its cell, and the place it held in the hand when it was cast:
  // the summon the peer or the game server is told of once the unit stands names both.
  CardRef pendingPlacementCard;
  std::optional<int> pendingPlacementHandIndex;
  std::optional<ScreenRect> selectedElementRect;
  // The computer's main phases of player 2 (the scenario host shows them).
  int turnCount = 0;

  // --- The result ----------------------------------------------------------------------------------

  // The winner's display name, or "Draw".
  std::optional<std::string> winnerName;
  // The winning side; unset on a draw and before the game is over. Sounds and messages follow it,
  // never the name (two players may share one).
  std::optional<Player> winnerPlayer;
  std::optional<std::string> gameOverReason;
  bool resultBannerCollapsed = false;
  std::optional<int> eloChange;
  std::optional<int> newElo;
  // Seconds left before the automatic restart.
  std::optional<int> autoRestartCountdown;
  std::optional<Timer> autoRestartTimer;
  bool isPaused = false;
  bool endTurnQueued = false;
  // Time-stamped console lines the computer-against-computer host captures.
  std::vector<std::string> consoleLog;

  // --- Host callbacks, any of them unset -----------------------------------------------------------

  // Called on every change of the selection state, before the listeners.
  std::function<void()> onStateChanged;
  // Shows a short message: a refused action or an error.
  std::function<void(const std::string&)> onError;
  // Sends a local action to the peer.
  std::function<void(const GameMessage&)> onLocalAction;
  // While it answers true, board taps are ignored.
  std::function<bool()> isInputBlocked;
  // Starts a new match when the countdown ends.
  std::function<void()> onAutoRestart;

  bool isDisposed = false;

  // --- Set-up steps, public for the suites ---------------------------------------------------------

  // The side whose view the screen takes: the networked side of this machine, else player 1 when a
  // person plays it, else player 2.
  Player localPlayer() const;
  // A computer player for each side that the computer plays at this machine, and a scripted one
  // too when the scenario's script is on.
  void _setupAIControllers();
  // Sets the scenario's prepared position onto the match the ordinary set-up has just built: hands,
  // scrap piles, Flow, gold, turn, tiles, champions, castles, units with their items, sockets and
  // the phase to start in (a battle phase with its order built, not yet run). A standard match
  // keeps everything but the story's Flow and forced hand. Ids the catalogue lacks are skipped.
  void applyScenario(const ScenarioDefinition& scenario, const std::vector<CardRef>& allCards);
  // A square board of side max(width, height), grass inside the rectangle and blocked outside, in
  // the board map form `GameManager::initializeGame` takes.
  static Json _blankRectMap(int width, int height);
  // A random deck from the pool: fixed shares of units, spells, items and sockets, at most three
  // copies of a unit and two of a spell or socket, topped up with units to 60, shuffled. No token,
  // relic, hero or castle is taken. A poor pool gives a short deck, an empty one none.
  std::vector<CardRef> _buildDeck(const std::vector<CardRef>& pool, Random& random) const;

  // --- The engine's callbacks and the routing of turns (controller_callbacks.cpp) -----------------

  // Fills the engine's callback slots for this match; `initialize` calls it once.
  void wireCallbacks();
  // The side is played by the computer here or by the network peer.
  bool isPlayerAI(Player player) const;

  // Waits a person at this machine ends: they report a refusal through `onError`.
  // Passes the open response window for the local side.
  void passResponse();
  // Puts one of the local side's offered effects on the open window's chain.
  void activateResponse(const ActivatableEffectRef& effect, UnitRef targetUnit = nullptr);
  // Ends the local side's standby phase while it waits on optional effects.
  void endStandby();
  // The offers the side at this screen may answer the open response window with while it holds
  // priority there; none otherwise (no window, the other side's priority, a side no person plays
  // here, a spectator). The screen shows them with PASS (controller_screen_prompts.cpp).
  std::vector<ActivatableEffectRef> localResponseOffers() const;
  // The turn loop waits for the side at this screen to end its standby phase.
  bool isWaitingOnLocalStandby() const;

  // --- Computer turns (controller_ai_processing.cpp) -------------------------------------------

  Task<void> processAIMainPhase();
  Task<void> processAIBattleUnit(UnitRef unit);
  // Returns once `isPaused` is clear, looking every 100 ms.
  Task<void> waitWhilePaused();
  // Decides the result once: the winner, the reason, the LAN host's message and the countdown.
  void handleGameOver();

  // --- The network peer (controller_network_processing.cpp) ------------------------------------

  Task<void> processRemoteMainPhase();
  Task<void> processRemoteBattleUnit(UnitRef unit);
  // Sends a local action to the peer through `onLocalAction`; without one it is logged and dropped.
  // An action sent as it begins (a walk, an attack) carries no fingerprint: this match has not taken
  // it yet, and the next fingerprinted action covers it.
  void broadcastLocalAction(const GameMessage& message, bool beforeItsEffect = false);
  // One "discard" action naming the cards: their ids joined by "," and the hand indices they had,
  // in the order they went; nothing for no cards.
  void broadcastDiscard(const std::vector<int>& indices, const std::vector<std::string>& cardIds) override;

  // --- Casting from the hand (controller_card_activation.cpp) -----------------------------------
  // A refusal is a text through `onError` (dropped without one) and changes nothing. While the
  // activation overlay shows, CAST does nothing; while a cast unit waits for its cell it answers
  // "Place summoned unit first".

  // A face-up socketing code: slot + 100.
  static constexpr int kFaceUpSlotCode = 100;

  // CAST of the selected hand card: the first of the card's needs decides, in a fixed order: a
  // tribute, a discard cost, an item's unit, socket slots, two units to swap, a visible tile, a
  // placement tile; otherwise the card is cast at once, or opens its unit targeting.
  void onCastCard();
  // Starts the activation of `card` of the current player, aimed at `targetUnit` when one is given.
  // The card of the socket slot a cast from a socket is waiting on leaves that slot here, and goes
  // back into it when the engine refuses.
  void castSpellWithTarget(const CardRef& card, UnitRef targetUnit = nullptr);
  // The tribute panel's confirm: casts with the chosen units; a refusal keeps the choice open.
  void confirmTributeSelection();
  // Ends the tribute mode without casting.
  void cancelTributeSelection();
  // The hand's confirm of a discard cost. The mode closes before the engine is asked, so a refusal
  // leaves it closed.
  void confirmDiscardCostAndCast();
  // Casts the swap card with the two chosen units, the first chosen as the target.
  void confirmSwapSelection();
  // Casts the tile-targeting card onto `position`.
  void confirmSpellTilePlacement(Position position);
  // The activation manager's reports, for activations of either side: the overlay shows from the
  // start to the resolution. A local activation is mirrored to the peer and resolved here after
  // the display time; a socket banner ends here after it; every other side resolves its own.
  void handleActivationStarted(const CardActivationRef& activation);
  // A local unit that was cast now waits for its cell.
  void handleActivationResolved(const CardActivationRef& activation);
  // Shows the activated card: the human side's own hand card is selected, anything else viewed.
  void selectActivatedCard(const CardActivation& activation);
  // Resolves the activation the overlay shows; the overlay closes unless the manager has already
  // made a queued activation current meanwhile.
  void resolveActivation();
  // The activation belongs to a side this machine plays.
  bool isLocalActivation(const CardActivation& activation) const;
  // How long an activation shows: 3000 ms at the match's animation speed.
  std::int64_t activationDisplayMs() const;

  // The targets offered to the current player's card. Only units the player makes out are offered;
  // neutral units never are. Own units first, each side in placement order.
  std::vector<UnitRef> getValidSpellTargets(const CardModel& card) const;
  // The cells for a tile-placement card: bushes, bridges, free visible cells, or by default the
  // free, visible, dry cells of the deployment zone followed by the builders' cells for its token.
  std::vector<Position> getValidSpellPlacementPositions(const CardModel& card) const;
  // Every cell the current player sees, row by row.
  std::vector<Position> getValidVisibleTilePositions() const;
  // The local side's and the visible other units that may swap: no champion, building or structure.
  std::vector<UnitRef> getValidSwapTargets() const;
  // The filled slots of both sides, slot by slot, player 1's first.
  std::vector<SocketSlotRef> getValidZephynSocketTargets() const;
  std::vector<SocketSlotRef> getValidFaceUpZephynSocketTargets() const;
  // A tap on an offered slot in two-slot targeting: chooses or unchooses it; the second distinct
  // slot casts.
  void handleDualZephynSocketSelection(Player owner, int slotIndex);
  void confirmDualZephynSocketTarget();
  // A tap on a slot in one-slot targeting; a slot that was not offered is refused.
  void confirmZephynSocketTarget(Player owner, int slotIndex);
  // Free, visible cells on land that is neither bridge nor blocked, row by row.
  static std::vector<Position> _getValidVisibleEmptyTilePositions(const GameState& match, Player player);
  // Free, visible river cells without an upgrade next to the player's units.
  static std::vector<Position> _getValidBridgePlacementPositions(const GameState& match, Player player);
  // Free, visible grass cells without an upgrade around the player's units.
  static std::vector<Position> _getValidBushPlacementPositions(const GameState& match, Player player);

  // --- Socket operations (controller_socket_operations.cpp) ---------------------------------------
  // The human side's socket slots (`state->humanPlayer`). Refusals as for casting; none changes the
  // slots, the hand or the Flow.

  // A tap on one of the human side's slots with a hand card selected: a continuous card goes in
  // face up, any other face down.
  void onSocketSlotTap(int slotIndex);
  // Sockets the selected hand card: `slotCode` is the slot, plus `kFaceUpSlotCode` for face up. A
  // trigger card always goes face down; only socket cards are taken. Costs no Flow.
  void onSocketCard(int slotCode);
  // CAST of a socketed card: a trigger card is cast as a spell (through its unit targeting when it
  // needs one) and leaves its slot once the engine takes the cast; a face-down continuous card is
  // paid for and turned face up.
  void onCastFromSocket(int slotIndex);
  // A tap on an own socketed card: picks it for casting and shows it.
  void onSelectSocketForCast(int slotIndex);
  // Shows a socketed card in the info panel, at any time.
  void onSocketCardTap(const CardRef& card, const std::string& ownerName);
  // Switches a face-down trigger card on or off; notifies only when it did.
  void onToggleSocketEnabled(int slotIndex);
  // A continuous card turned face up: its banner and its stat changes now, its effect sequence one
  // display time later. Also the computer players' hook.
  Task<void> playFaceUpContinuousSocketActivation(CardRef card, Player player);
  // A socket activation without targets, shown as a banner; it waits behind a current activation.
  void showFaceUpSocketBanner(const CardRef& card, Player player);

  // --- Turn control, board taps and the battle turn (controller_turn_control.cpp,
  // controller_cell_tap.cpp, controller_battle_phase.cpp) ----------------------------------------

  // Starts the turn loop once set-up is over, after the relic overlay: a scenario that starts in
  // the battle phase plays that battle phase first, then, unless the match is over, the ordinary
  // loop. Later calls do nothing.
  Task<void> startTurnProcessing();
  // Ends the person's main phase, or queues the end behind whatever still shows or moves.
  void endTurn();
  Task<void> _waitAndExecuteEndTurn();
  void _executeEndTurn();
  // The mulligan banner's two buttons: keep the hand, or redraw it once for 1 Flow.
  void endMulliganPhase();
  void doMulligan();
  // The side this machine plays (`localPlayer`).
  PlayerState& _getLocalPlayerState();
  void togglePause();
  // The selection popup's unit actions.
  void onDemolishWall(const UnitRef& wall);
  void onUseUnitAbility(const UnitRef& unit, int abilityIndex, CardRef discardCard = nullptr);
  void executeActivatedAbilityPlacement(Position position);
  void onUseItem(const UnitRef& unit, int slot);
  void onUnequipItem(const UnitRef& unit, int slot);
  // Developer commands of a match against the computer; refused when networked.
  void debugAddFlow();
  void debugDrawCard();

  // The board's input: one tap does one thing, the first guard that applies decides.
  Task<void> onCellTap(Position position, UnitRef unit);
  void onCellSecondaryTap(Position position);
  void onSelectedElementPositionChanged(ScreenRect rect);
  void handleUnitSelection(const UnitRef& unit);
  Task<void> handleSetupTap(Position position);
  // The anchor a set-up tap on `tapped` stands for: the cell itself when valid, else the first
  // valid anchor whose footprint (the champion's or the castle's) covers it, else the cell.
  Position _resolveSetupAnchor(Position tapped, const std::vector<Position>& validAnchors, Player player,
                               bool isChampion) const;
  void onEquipItem(const CardRef& itemCard, const UnitRef& unit);

  // The person's side of the shared battle phase.
  void handleBattlePhaseUnitTurn(const UnitRef& unit);
  // The loop waits for the person's unit: in a networked match its clock starts here, on its
  // owner's machine. When it runs out the unit waits as if the player had let it, and the other
  // machine hears a "skip_battle" marked as timed out.
  void handleWaitingForBattleAction();
  void onWaitBattleAction();
  void onAttackTypeSelected(std::string manifest);
  Task<void> onUseBattleAbility(UnitRef unit);
  Task<void> onAbilityCostSelected(int flow);
  void onAbilityCostCancelled();
  Task<void> executeBattleAbility(Position target);
  // A person plays the unit at this machine.
  bool _isHumanUnit(const UnitOnBoard& unit) const;
  // The unit has acted: the loop goes on, the selection and the popup close.
  void _endBattleUnitTurn();
  // No unit's battle turn is shown here any more: its selection, popup and acting unit go.
  void _closeBattleTurnView();
  // The person's battle unit's clock ran out: the unit waits once an action already chosen has ended,
  // if its turn is still open then.
  void _onBattleClockRunOut();
  // Counts a chosen action of the person's battle unit until it has ended; the unit's clock waits
  // for it.
  struct BattleActionRun {
    explicit BattleActionRun(int& running) : _running(running) { ++_running; }
    ~BattleActionRun() { --_running; }
    BattleActionRun(const BattleActionRun&) = delete;  // counted once
    BattleActionRun& operator=(const BattleActionRun&) = delete;
    int& _running;
  };
  int _battleActionsRunning = 0;
  // The walk a board tap started, sent to the peer as "move" as it begins.
  UnitRef _tapWalkUnit;
  std::optional<Position> _tapWalkTarget;
  // The card a token ability discards, kept from the ability's use until its cell is chosen.
  CardRef _abilityPlacementDiscard;

  // --- Animated moves (unified_game_controller.cpp) --------------------------------------------

  void _initMovementAnimator();
  // Walks the unit to `target` after any running walk; a refusal reaches only the movement
  // completion. Always none once the walk has ended.
  Task<std::optional<std::string>> _moveUnitAnimated(UnitRef unit, Position target);
  void _onMovementComplete(bool success, const std::optional<std::string>& error, const UnitRef& unit,
                           const std::optional<Position>& target);

  // --- Overlays (controller_phase_announcements.cpp, controller_draw_notifications.cpp) ---------

  Task<void> showPhaseAnnouncement(GamePhase phase);
  Task<void> showZephynShift(bool isSun);
  Task<void> showPreBattleIntro();
  Task<void> showRelicActivation();
  Task<void> showDrawNotification(DrawVfxInfo info, Player player);
  // The screen's overlay finished its own animation first.
  void onAnnouncementComplete();
  void onPreBattleIntroComplete();
  void onDrawNotificationComplete();
  // Something shows or moves: an overlay, the engine's animations or a walk.
  bool isAnyAnimationActive() const;
  // Returns when nothing is active any more, or after 15 s on the scheduler's clock with a warning.
  Task<void> waitForAllAnimationsAndOverlays();
  // `ms` divided by the mode's speed factor, rounded half away from zero.
  std::int64_t overlayDurationMs(std::int64_t ms) const;
  // How long a draw notification of that info shows, before the speed factor.
  static std::int64_t drawNotificationMs(const DrawVfxInfo& info);

 private:
  // One overlay kind: its completion and the timer that ends it.
  struct OverlaySlot {
    std::optional<Completer<>>* completer;
    Timer* timer;
    // The request that set the shown-state last.
    std::uint64_t* shownRequest;
  };
  // Shows one overlay for `durationMs` (already scaled) or until its completion is completed
  // early; `show` sets the shown-state, `clear` clears it while this request is still the stored
  // one. Waits for a running overlay of the kind first.
  Task<void> _runOverlay(OverlaySlot slot, std::int64_t durationMs, std::function<void()> show,
                         std::function<void()> clear);
  // Ends every overlay wait and the waits the screen answers, for the disposal.
  void _releaseWaits();

  // The handlers of the engine's slots.
  void _onPhaseChanged(GamePhase phase);
  void _onPlayerTurnStart(Player player);
  void _onTurnStartEffects(Player player);
  Task<bool> _requestDiscard(PlayerState* player);
  Task<PokerGambitDialogResult> _requestPokerGambit(PokerGambitState gambit);
  // The answer of the remote side to the gambit it won, through `remoteController`; the match
  // waits for it and never chooses for that side.
  Task<std::vector<int>> _awaitRemoteGambitAnswer(std::vector<CardRef> revealed);
  // Whether a person plays the side this machine plays.
  bool _localSideIsHuman() const;
  void _onSpecialNotification(const CardRef& card, const Position& position, const std::string& description,
                              const Json& popup, Player player);
  Task<void> _onGameStarted();
  void _playSpot(std::string spot);
  // The computer side's actions mirrored to the peer while it plays, the last one's name kept.
  void _mirrorComputerActions(AIController& player);
  // Whether the side is played by a computer that reports its own actions to the peer.
  bool _computerMirrorsItsActions(Player player) const;

  // Scripted opponents: the scripted player of a side, and its turns.
  bool _hasScriptedPlayer(Player player) const;
  Task<void> _runScriptedMainPhase(Player player);
  // True: the scripted player has handled the unit.
  Task<bool> _runScriptedBattleUnit(Player player, UnitRef unit);

  // The remote player's side, through `remoteController`.
  // `remoteController->remotePlayer`; unset without a remote controller.
  std::optional<Player> _remoteControllerPlayer() const;
  // `remoteController->processRemoteMainPhase()`: ends when the peer's end of phase was applied.
  Task<void> _awaitRemoteMainPhase();
  // `remoteController->processRemoteBattleUnit(unit)`: ends when the peer's unit has acted.
  Task<void> _awaitRemoteBattleUnit(UnitRef unit);
  // The remote side's own discard of `count` cards over the hand limit.
  Task<void> _awaitRemoteDiscard(int count);
  // A rejoined seat's computer over the hand limit while its match is restored: the discard the
  // server holds from it, else (the replay ended without one) the computer's own trim, sent.
  Task<void> _replayOwnDiscard(PlayerState& side, int count);
  // The steps under the guard of `initialize`.
  Task<void> _initializeMatch(std::vector<CardRef> allCards, std::uint64_t seed);
  Task<void> _applyChampionEquipment();
  void _rebuildHostDecks(const tsl::ordered_map<std::string, CardRef>& cardsById);
  void _disposeComputerPlayers();
  void _tickAutoRestart();
  const log::Channel& _log() const { return gameManager->log(); }
  // The person's side for a developer command; none (refused with a message) in a networked match.
  PlayerState* _debugCommandSide();

  Scheduler& _scheduler;
  AIPersonalityManager* _personalities;
  std::shared_ptr<MatchAudioPort> _audio;
  ChangeNotifier _notifier;
  AfterFrameRunner _afterFrameRunner;
  Timer _announcementTimer;
  Timer _zephynShiftTimer;
  Timer _preBattleIntroTimer;
  Timer _relicActivationTimer;
  Timer _drawNotificationTimer;
  std::uint64_t _announcementRequest = 0;
  std::uint64_t _zephynShiftRequest = 0;
  std::uint64_t _preBattleIntroRequest = 0;
  std::uint64_t _relicActivationRequest = 0;
  std::uint64_t _drawNotificationRequest = 0;
  std::uint64_t _nextOverlayRequest = 1;
  // The controller's own pauses (the pause poll, the animation poll); released by `dispose`.
  DelayGroup _pauses{_scheduler};
  BattleTurnClock _battleClock{_scheduler};
  // Looks again whether the unit whose clock ran out may wait now.
  Timer _battleClockRetry;
  // The unit of the walk `_moveUnitAnimated` started last, until its completion.
  UnitRef _movingUnit;
  // Tells a microtask queued by `initialize` whether the controller still exists.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // Whether the peer keeps the computer unit's battle turn open: set by an attack after which the
  // unit may still walk, cleared by any action mirrored after it.
  bool _mirroredTurnLeftOpen = false;
  // The card play this machine mirrored when a computer whose actions are mirrored started it: the
  // computer reports the same play again once it resolves, and that report is not sent twice.
  std::optional<GameActionMessage> _computerPlayMirrored;
  // Where this match's effect sequences play; null: nowhere.
  AnimationOrchestratorSlot* _orchestratorSlot = nullptr;
  // Ends the display of the current activation: its local end or its banner end.
  Timer _activationDisplayTimer;
  // The card taken out of its socket slot for the cast being started, until its activation starts.
  CardRef _socketCastCard;
  // The steps the controller starts and does not wait for; they end with it.
  TaskScope _tasks;
};

}  // namespace zv
