/*
 * Builds and wires one match, starts and ends it, and hands attacks on to the combat executor. The
 * constructor makes the systems that outlive a match; initializeGame then replaces the state and
 * executors and points the systems at them, so most other calls need it to have run. Control
 * passes from the mulligan through the set-up to _startGame, which leaves the match in the draw
 * phase for the turn loop. Executors report back through callbacks that capture this object, and
 * _checkGameOver sets the final phase. dispose ends everything, and the destructor calls it too.
 */
#include "game/orchestration/game_manager.h"

#include <fmt/format.h>
#include <exception>
#include <utility>

#include "game/orchestration/buff_debuff_effect_executor.h"

namespace zv {

// The log channel is built from the stored options, not from the parameter, which has been moved
// from by then. That relies on _options being declared before _log in the class.
GameManager::GameManager(Scheduler& scheduler, GameManagerOptions options)
    : _scheduler(scheduler), _options(std::move(options)), _log(_options.logSink) {
  // A match that is never given a seed still draws every card from one: the clock's.
  _seedStandaloneGenerators(static_cast<std::uint64_t>(_scheduler.epochMicros()));

  // Made before the turn manager, which is handed a reference to it.
  responseManager = std::make_unique<ResponseManager>();
  turnManager = std::make_unique<TurnManager>(_scheduler, *responseManager);
  activationManager = std::make_unique<CardActivationManager>(_scheduler, _log);
  chainController = std::make_unique<ChainController>(_scheduler);
  continuousSocketSystem = std::make_unique<ContinuousSocketSystem>();

  hitsplatController = std::make_unique<HitsplatController>(_scheduler);
  socketNotificationController = std::make_unique<SocketNotificationController>(_scheduler);
  // Shared rather than unique, because the animation helper and the orchestrator below are both
  // given this pointer.
  vfxController = std::make_shared<VfxController>(_scheduler, _options.sound, _options.vfxDatabase);
  vfxController->initialize();

  animationHelper = std::make_unique<GameAnimationHelper>(vfxController, _options.animationSpeed);
  animationHelper->setLogCallback(_logger());
  // A second orchestrator over the same effects, for the face-up continuous sockets the match
  // controller plays outside the engine's animations.
  _orchestrator = std::make_shared<AnimationOrchestrator>(vfxController, _options.animationSpeed);
  _orchestrator->setLogCallback(_logger());
  if (_options.orchestratorSlot != nullptr) _options.orchestratorSlot->publish(_orchestrator);
  vfxController->onLog = _logger();

  // The resolver and the chain get plain pointers here; the controllers stay owned by this object.
  chainController->effectResolver.hitsplats = hitsplatController.get();
  chainController->setVfxPlayer(vfxController.get());
  // The chain reports the card last and the karma before the position, while the notification
  // takes the card first and the text before the karma, so the arguments are reordered here.
  chainController->onSocketNotification = [this](const std::string& cardName, const std::string& karma,
                                                 const Position& position, const std::optional<std::string>& text,
                                                 const CardRef& card) {
    socketNotificationController->showNotification(card, cardName, text, karma, position);
  };

  onKillSystem = std::make_unique<OnKillSystem>();
  onKillSystem->onLog = _logger();
  onDeathSystem = std::make_unique<OnDeathSystem>();
  onDeathSystem->onLog = _logger();
  activatedAbilitySystem = std::make_unique<ActivatedAbilitySystem>();
  activatedAbilitySystem->onLog = _logger();
  // This one and the end-of-battle system start on the standalone generators. initializeGame
  // replaces both, so neither pointer may be kept across a new match.
  berserkSystem = std::make_unique<BerserkSystem>(_berserkRandom);
  berserkSystem->onLog = _logger();
  auraSystem = std::make_unique<AuraSystem>();
  endOfBattlePhaseSystem = std::make_unique<EndOfBattlePhaseSystem>(_endOfBattleRandom);
  endOfBattlePhaseSystem->onLog = _logger();
  battleTurnTriggerSystem = std::make_unique<BattleTurnTriggerSystem>();
  battleTurnTriggerSystem->onLog = _logger();
}

// Safe after an explicit dispose, whose second call returns at once.
GameManager::~GameManager() { dispose(); }

log::Relay GameManager::_logger() const { return log::Relay::to(_log); }

// The berserk and end-of-battle generators are derived from the seed and a purpose, not drawn from
// _random, so the number of deck shuffles does not shift their results. The seed itself is kept
// for the state that initializeGame builds.
void GameManager::_seedStandaloneGenerators(std::uint64_t seed) {
  _seed = seed;
  _random = Random(seed);
  _berserkRandom = Random::derive(seed, kBerserkRandomPurpose);
  _endOfBattleRandom = Random::derive(seed, EndOfBattlePhaseSystem::kRandomPurpose);
}

// Before initializeGame this decides the shuffles and every later draw. Called during a match it
// restarts the generators but does not reshuffle decks already dealt from. randomSeed is set only
// here, so it stays unset when the clock supplied the seed.
void GameManager::setRandomSeed(std::uint64_t seed) {
  randomSeed = seed;
  _seedStandaloneGenerators(seed);
  // The match's generators, the berserk and end-of-battle ones its systems draw from included,
  // all start afresh from the seed.
  if (gameState) gameState->context().reseed(seed);
}

// The order matters throughout: old users are dropped before what they refer to, the state is
// replaced, the systems are pointed at it, and each executor is built after the ones it takes by
// reference.
void GameManager::initializeGame(MatchSide player1, MatchSide player2, MatchSetupOptions options) {
  turnManager->reset();
  activationManager->reset();

  // Both decks are shuffled from one generator, player 1's first. Two peers with the same seed get
  // the same decks only if they pass the same sides in the same order, each deck listed alike.
  _random.shuffle(player1.deck);
  _random.shuffle(player2.deck);
  PlayerState side1(Player::player1, player1.name, player1.champion, options.player1Castle, std::move(player1.deck));
  PlayerState side2(Player::player2, player2.name, player2.champion, options.player2Castle, std::move(player2.deck));

  // The systems that outlive a match must not point into the state they are about to lose.
  turnManager->setGameState(nullptr);
  // Cleared now and set again once the new state exists; the old state is destroyed by the
  // assignment to gameState further down.
  chainController->setGameState(nullptr);
  continuousSocketSystem->gameState = nullptr;
  // It holds the berserk and end-of-battle systems about to be replaced.
  battleActionExecutor.reset();
  // The current pair draws from generators inside the old state after a first match, so both go
  // back to the standalone ones until the new state is there.
  berserkSystem = std::make_unique<BerserkSystem>(_berserkRandom);
  endOfBattlePhaseSystem = std::make_unique<EndOfBattlePhaseSystem>(_endOfBattleRandom);
  // The previous match's executors go before its state does; its summon glows and spells end
  // where they wait.
  combatExecutor.reset();
  // The card activation executor refers to the summon, spell and item executors, so it goes before
  // them, just as the combat executor goes before the item executor it uses.
  cardActivationExecutor.reset();
  summonExecutor.reset();
  spellEffectExecutor.reset();
  itemSystemExecutor.reset();
  setupExecutor.reset();
  gameStartExecutor.reset();

  // The new state is fully built before the assignment frees the old one. A board side left unset
  // takes the default size.
  gameState =
      std::make_unique<GameState>(std::move(side1), std::move(side2),
                                  GameStateOptions{.boardWidth = options.boardWidth.value_or(kDefaultBoardSize),
                                                   .boardHeight = options.boardHeight.value_or(kDefaultBoardSize),
                                                   .mapJson = options.mapJson,
                                                   .seed = _seed,
                                                   .logSink = _options.logSink,
                                                   .scheduler = &_scheduler});
  // The decks are shuffled already: the match goes on drawing where the shuffles left off.
  gameState->random() = _random;
  GameState& state = *gameState;

  if (!options.customMap) state.placeStartingWalls(options.wallCard);
  // Deals from the decks as shuffled above, so it has to follow both shuffles.
  dealOpeningHands(state.player1, state.player2);
  state.currentPlayer = Player::player1;

  turnManager->setGameState(&state);
  responseManager->gameState = &state;
  chainController->setGameState(&state);
  continuousSocketSystem->gameState = &state;
  // Set for each match rather than in the constructor, because the host assigns the overlay
  // controller after construction.
  chainController->effectResolver.overlays = unitOverlayController;

  // The rules that draw keep drawing from the match's own generators, saved and fingerprinted with it.
  MatchGenerators& generators = state.context().generators();
  berserkSystem = std::make_unique<BerserkSystem>(generators.berserk);
  // A rebuilt system starts without a log relay, so it has to be given one again.
  berserkSystem->onLog = _logger();
  endOfBattlePhaseSystem = std::make_unique<EndOfBattlePhaseSystem>(EndOfBattlePhaseSystem::forMatch(state.context()));
  endOfBattlePhaseSystem->onLog = _logger();

  setupExecutor = std::make_unique<SetupExecutor>(state);
  setupExecutor->onLog = _logger();
  // The set-up executor calls this when the set-up is complete; it is the step that takes the
  // match to its first draw phase.
  setupExecutor->onSetupComplete = [this] { _startGame(); };
  setupExecutor->onUnitSummoned = [this](const UnitRef& unit, const CardRef& card) {
    chainController->onUnitSummoned(unit, card);
  };
  setupExecutor->configure(SetupConfiguration{.aiPlayer = options.aiPlayer,
                                              .debugMode = options.debugMode,
                                              .isMultiplayer = options.isMultiplayer,
                                              .player1IsAI = options.player1IsAI,
                                              .player2IsAI = options.player2IsAI});
  _debugMode = options.debugMode;
  aiController.reset();
  // The builder receives this object half wired: the state and the set-up executor exist, but the
  // spell, item, combat, summon and battle executors are still null. It may keep the reference but
  // must not act through those yet. Without debug mode or a builder, the controller stays null.
  if (_debugMode && _options.debugOpponent) aiController = _options.debugOpponent(*this, options.aiPlayer, aiConfig);

  _log.info(fmt::format("[GameManager.initializeGame] Creating SpellEffectExecutor, unitOverlayController={}",
                        unitOverlayController != nullptr ? "PRESENT" : "NULL"));
  spellEffectExecutor = std::make_unique<SpellEffectExecutor>(
      state, _scheduler, hitsplatController.get(), vfxController.get(), unitOverlayController, playerPulses());
  spellEffectExecutor->onLog = _logger();
  spellEffectExecutor->onSocketDestroyed = [this](const CardRef& card, Player owner, Player destroyer) {
    chainController->onZephynSocketDestroyed(card, owner, destroyer);
  };
  // Who chooses what a won Joker's Gambit keeps: a person at this machine, or, networked, the
  // winner's own machine.
  spellEffectExecutor->humanPlayer = _humanPlayer;
  spellEffectExecutor->isNetworked = options.isMultiplayer;
  continuousSocketSystem->onLog = _logger();

  itemSystemExecutor =
      std::make_unique<ItemSystemExecutor>(state, hitsplatController.get(), vfxController.get(), unitOverlayController);
  itemSystemExecutor->onLog = _logger();
  itemSystemExecutor->onCheckGameOver = [this] { _checkGameOver(); };
  itemSystemExecutor->onClearBuffDebuffOverlays = [this](const UnitOnBoard& unit) { _clearBuffDebuffOverlays(unit); };

  // Takes the spell and item executors by reference, so both must already exist.
  cardActivationExecutor =
      std::make_unique<CardActivationExecutor>(state, *activationManager, *chainController, vfxController.get(),
                                               *spellEffectExecutor, *itemSystemExecutor, hitsplatController.get());
  cardActivationExecutor->onLog = _logger();
  _buildCombatExecutor(state);

  summonExecutor = std::make_unique<SummonExecutor>(state, *chainController, *continuousSocketSystem,
                                                    vfxController.get(), animationHelper.get());
  summonExecutor->onLog = _logger();
  summonExecutor->onRecalculateAuras = [this] { recalculateAuras(); };
  summonExecutor->getPlayerName = [this](Player player) { return getPlayerName(player); };
  // Linked afterwards because the summon executor is made later than the card activation executor.
  // The pointer is not owning.
  cardActivationExecutor->summonExecutor = summonExecutor.get();

  gameStartExecutor = std::make_unique<GameStartExecutor>(state, vfxController.get());
  gameStartExecutor->onLog = _logger();
  // The host's callback is looked up at each draw, so it may be installed or changed after
  // initializeGame.
  gameStartExecutor->onDrawNotification = [this](const DrawVfxInfo& info, Player player) {
    if (onDrawNotification) onDrawNotification(info, player);
  };

  // Holds references to the berserk and end-of-battle systems, so it is built only after their
  // last replacement above. Replacing either later would leave it with a dangling reference.
  battleActionExecutor = std::make_unique<BattleActionExecutor>(
      state, _scheduler, *turnManager, hitsplatController.get(), vfxController.get(), animationHelper.get(),
      *berserkSystem, *endOfBattlePhaseSystem);
  battleActionExecutor->onLog = _logger();
  battleActionExecutor->onCheckGameOver = [this] { _checkGameOver(); };
  battleActionExecutor->onRecalculateAuras = [this] { recalculateAuras(); };
  battleActionExecutor->onMove = [this](UnitRef unit, Position target) {
    // moveUnit answers at once, but the slot expects a task, so a small coroutine wraps it. The
    // lambda captures nothing and takes self, unit and target as parameters, since parameters live
    // in the coroutine frame while captures would die with the temporary lambda.
    return [](GameManager* self, UnitRef unit, Position target) -> Task<std::optional<std::string>> {
      co_return self->moveUnit(unit, target);
    }(this, std::move(unit), target);
  };
  // Uses the overload without a manifest, so these automatic attacks are basic attacks.
  battleActionExecutor->onAttack = [this](UnitRef attacker, UnitRef target) {
    return attackWithUnitAnimated(std::move(attacker), std::move(target));
  };
  // Spells summon their tokens from the same registry as the abilities.
  spellEffectExecutor->getTokenCard = [this](const std::string& tokenId) {
    // The combat executor's lookup goes through this slot too, so all three share the battle
    // executor's registry.
    return battleActionExecutor->_getTokenCard(tokenId);
  };

  _installTurnCallbacks();

  // Worked out for both sides before the building fog is set up, and again in _startGame once the
  // set-up has placed its pieces.
  state.calculateVision(Player::player1);
  state.calculateVision(Player::player2);
  gameStartExecutor->initializeEnemyBuildingFog();
  state.messages.emplace_back("Game started!");
  state.messages.emplace_back("Mulligan phase - review your hand, then place Champion and Castle");
}

void GameManager::_installTurnCallbacks() {
  turnManager->onTurnStartEffects = [this](Player player) { processTurnStartEffects(player); };
  turnManager->onRecalculateAuras = [this] { recalculateAuras(); };
  _installBattleActionSlots();
}

void GameManager::recalculateAuras() { auraSystem->recalculateAuras(gameState->unitList(), gameState->turnNumber, 0); }

Task<void> GameManager::startTurnProcessing() {
  if (_disposed) co_return;
  co_await turnManager->processTurn();
}

// Executors may call this after any damage. The phase check makes repeats harmless: once the phase
// is gameOver, no second message or victory line is added.
void GameManager::_checkGameOver() {
  GameState& state = *gameState;
  if (!state.isGameOver() || state.phase == GamePhase::gameOver) return;
  const std::optional<Player> winner = state.getWinner();
  const std::optional<std::string> reason = state.getGameOverReason();
  if (!winner) {
    // Both sides fell at once: the match ends there as a draw, with nobody's victory logged.
    state.messages.push_back(reason.value_or(kDrawReason));
    state.phase = GamePhase::gameOver;
    return;
  }
  const std::string& winnerName = state.getPlayerState(*winner).name;
  // Without a reason, a winner named North gives the message "North wins!", while the action log
  // gets "Game over".
  state.messages.push_back(reason.value_or(winnerName + " wins!"));
  if (state.actionLog) state.actionLog->logVictory(winnerName, reason.value_or("Game over"));
  state.phase = GamePhase::gameOver;
}

void GameManager::_clearBuffDebuffOverlays(const UnitOnBoard& unit) {
  clearBuffDebuffOverlays(unitOverlayController, unit);
}

// Outside a networked match one call finishes both sides. In a networked one it marks only the
// local side: if player 1 is local and player 2 is not done, it returns still in the mulligan, and
// a further call is needed once player 2 is marked.
void GameManager::endMulliganPhase() {
  GameState& state = *gameState;
  if (state.phase != GamePhase::mulligan) return;
  if (setupExecutor->isMultiplayer) {
    if (const auto local = setupExecutor->localSide()) state.getPlayerState(*local).hasUsedMulligan = true;
    if (!state.player1.hasUsedMulligan || !state.player2.hasUsedMulligan) return;
  } else {
    state.player1.hasUsedMulligan = true;
    state.player2.hasUsedMulligan = true;
  }
  _transitionToSetupPhase();
}

void GameManager::_transitionToSetupPhase() {
  GameState& state = *gameState;
  state.phase = GamePhase::setup;
  state.messages.emplace_back("Setup Phase: Place your Champion");
  if (setupExecutor->isMultiplayer) {
    // During a networked set-up the two machines therefore hold different current players;
    // _startGame brings them back together.
    if (const auto local = setupExecutor->localSide()) state.currentPlayer = *local;
  } else if (_debugMode) {
    _aiAutoPlaceSetup();
  }
}

void GameManager::_aiAutoPlaceSetup() { setupExecutor->aiAutoPlaceSetup(); }

void GameManager::_startGame() {
  GameState& state = *gameState;
  // The arguments are evaluated before the call, so this check avoids computing a fingerprint of
  // the whole state when nobody reads it.
  if (_log.isEnabled(log::Level::Info))
    _log.info("[GameManager] _startGame() called, structuredLog={} (gameState hash: {})",
              state.actionLog ? "PRESENT" : "NULL", state.fingerprint());
  state.calculateVision(Player::player1);
  state.calculateVision(Player::player2);
  // Runs before the bonuses are read below, so a starting bonus changed by these effects still
  // counts.
  gameStartExecutor->processGameStartEffects();
  _log.info(fmt::format("[GameStart] Pre-bonus flow: P1={}/{} (bonus={}), P2={}/{} (bonus={})", state.player1.flow,
                        state.player1.maxFlow, state.player1.startingFlowBonus, state.player2.flow,
                        state.player2.maxFlow, state.player2.startingFlowBonus));
  // The maximum stays as it is and nothing is clamped: 3 of 10 with a bonus of 2 becomes 5 of 10,
  // and 9 of 10 becomes 11 of 10.
  for (PlayerState* side : {&state.player1, &state.player2}) {
    // The opening bonus may lift Flow above the maximum for the first turn.
    if (side->startingFlowBonus > 0) side->flow += side->startingFlowBonus;
  }
  _log.info(fmt::format("[GameStart] Post-bonus flow: P1={}/{}, P2={}/{}", state.player1.flow, state.player1.maxFlow,
                        state.player2.flow, state.player2.maxFlow));
  recalculateAuras();
  state.phase = GamePhase::drawPhase;
  // A networked set-up left each machine on its own side; the first turn is player 1's on both.
  state.currentPlayer = Player::player1;
  state.messages.push_back(state.player1.name + " goes first");
  // Called last, so the listener sees the draw phase, player 1 as current and the final Flow.
  if (onGameStarted) onGameStarted();
}

void GameManager::dispose() {
  if (_disposed) return;
  // Set before anything is stopped, so a call that comes back here during the shutdown returns at
  // once.
  _disposed = true;
  turnManager->dispose();
  // Before the effects and animations it may be waiting on end: woken, it stops at once.
  if (battleActionExecutor) battleActionExecutor->dispose();
  // Wakes the battle hooks waiting in their pause, which would otherwise hold on until their time
  // ran out; _disposed is already true when they resume.
  _battleHookPauses->releaseAll();
  activationManager->reset();
  // The executors are checked for null because a manager can be disposed of without ever having
  // had a match; the controllers below exist from the constructor on.
  if (spellEffectExecutor) spellEffectExecutor->dispose();
  if (summonExecutor) summonExecutor->dispose();
  if (combatExecutor) combatExecutor->dispose();
  // Withdrawn before it is disposed of, so the slot does not go on offering a finished
  // orchestrator.
  if (_options.orchestratorSlot != nullptr) _options.orchestratorSlot->clear(_orchestrator.get());
  _orchestrator->dispose();
  animationHelper->dispose();
  vfxController->dispose();
  hitsplatController->dispose();
  socketNotificationController->dispose();
}

// --- Combat ----------------------------------------------------------------------------------------

void GameManager::_buildCombatExecutor(GameState& state) {
  combatExecutor = std::make_unique<CombatExecutor>(
      state, _scheduler, *turnManager, *chainController, hitsplatController.get(), vfxController.get(),
      animationHelper.get(), *onKillSystem, *onDeathSystem, *itemSystemExecutor, unitOverlayController, playerPulses());
  // Copied in because the side may have been chosen before this match was built; setHumanPlayer
  // updates the copy afterwards.
  combatExecutor->humanPlayer = _humanPlayer;
  combatExecutor->onLog = _logger();
  combatExecutor->onCheckGameOver = [this] { _checkGameOver(); };
  combatExecutor->onRecalculateAuras = [this] { recalculateAuras(); };
  // The match's token cards are the ones the spells summon from.
  combatExecutor->getTokenCard = [this](const std::string& id) -> CardRef {
    // Both checks happen at call time: the spell executor's slot is filled only after this
    // executor is built. A null card means the lookup is not ready or gave none.
    return spellEffectExecutor && spellEffectExecutor->getTokenCard ? spellEffectExecutor->getTokenCard(id) : nullptr;
  };
}

std::optional<std::string> GameManager::attackWithUnit(const UnitRef& attacker, const UnitRef& target,
                                                       std::optional<std::string> manifest) {
  return combatExecutor->attack(attacker, target, std::move(manifest));
}

// The arguments are taken by value so that the coroutine owns them while it is suspended, whatever
// the caller does with its own.
Task<std::optional<std::string>> GameManager::attackWithUnitAnimated(UnitRef attacker, UnitRef target,
                                                                     std::optional<std::string> manifest) {
  co_return co_await combatExecutor->attackAnimated(std::move(attacker), std::move(target), std::move(manifest));
}

void GameManager::setHumanPlayer(std::optional<Player> player) {
  // Stored first, so the choice holds without a match and reaches the executors of later ones.
  _humanPlayer = player;
  if (combatExecutor) combatExecutor->humanPlayer = player;
  if (spellEffectExecutor) spellEffectExecutor->humanPlayer = player;
}

}  // namespace zv
