/*
 * Builds one match from a `GameModeConfig` and keeps the screen, the rules engine and the computer
 * or network players in step until it is disposed of. `initialize` fixes the seed, picks
 * champions, castles, relics and decks, has the engine build the board, then attaches computer
 * players, animated walks and a new selection state. Changes travel back through
 * `notifyListeners`, which also catches a match that ended between steps. Overlays, walks and
 * dialogs are waited on through completers: whoever starts a wait keeps one copy, and its end or
 * the disposal settles it. `isDisposed` is therefore tested again after waits.
 */
#include "game/unified/unified_game_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_config.h"
#include "game/ai/ai_personality_manager.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/models/wall_card.h"
#include "game/core/systems/battle_ability_system.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "scenarios/scenario_ai_controller.h"
#include "world/equipment.h"

namespace zv {
namespace {

constexpr std::string_view kControllerTag = "[UnifiedGameController]";
// The set-up's draws come from their own sequence of the match seed, apart from the deck shuffles.
constexpr std::string_view kSetupRandomPurpose = "match_setup";
// The personality a computer side plays when its configuration names none.
constexpr std::string_view kControllerDefaultPersonality = "balanced_standard";
constexpr std::string_view kControllerBattleMusic = "gameplay_battle";

using ControllerCardsById = tsl::ordered_map<std::string, CardRef>;

std::string controllerLine(std::string_view text) { return fmt::format("{} {}", kControllerTag, text); }

// Tokens are left out even when their stats mark them as heroes, so a card meant to be made during
// play is not drawn as a champion. A unit without stats does not count as a hero either.
bool isControllerHero(const CardModel& card) {
  return card.isUnit() && card.stats && card.stats->isHeroUnit && !card.isToken();
}

bool isControllerCastle(const CardModel& card) { return card.isUnit() && isCastleCard(card); }

// A card without stats passes as one cell. With stats both sides must be 1, so a 1 by 2 card is
// refused.
bool isControllerSingleTile(const CardModel& card) {
  return !card.stats || (card.stats->width == 1 && card.stats->height == 1);
}

bool setupListsId(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The cards of the pool whose ids are not listed.
std::vector<CardRef> setupWithoutIds(const std::vector<CardRef>& pool, const std::vector<std::string>& ids) {
  // The pool's order is kept. The callers shuffle or walk the result, so a different order here
  // would change what a given seed deals.
  std::vector<CardRef> out;
  for (const CardRef& card : pool)
    if (!setupListsId(ids, card->id)) out.push_back(card);
  return out;
}

// `keep` receives the card itself, so the list must hold no null reference. Order and repeated
// entries are preserved.
template <typename Keep>
std::vector<CardRef> setupCardsWhere(const std::vector<CardRef>& cards, Keep keep) {
  std::vector<CardRef> out;
  for (const CardRef& card : cards)
    if (keep(*card)) out.push_back(card);
  return out;
}

// An unset id and an id the catalogue lacks both answer null. Callers that must tell them apart,
// such as the forced champion, test the id first.
CardRef setupCardById(const ControllerCardsById& cards, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto it = cards.find(*id);
  return it == cards.end() ? nullptr : it->second;
}

CardRef setupFirstOf(const std::vector<CardRef>& pool) { return pool.empty() ? nullptr : pool.front(); }

std::string setupCardLabel(const CardRef& card) {
  return card ? fmt::format("{} ({})", card->name, card->id) : std::string("none");
}

// The two sides' picks of one kind (champion, castle or relic), by player.
struct ControllerPair {
  // Either side may stay null: a match without castles, a side without a relic, or an empty pool.
  CardRef player1;
  CardRef player2;

  // Returns a reference, so a pick can be assigned by side without asking which number the local
  // side has.
  CardRef& of(Player player) { return player == Player::player1 ? player1 : player2; }
};

// The choice of one kind when the host named no complete pair: the chosen cards stay, each missing
// one (the local side's first) takes the next card of the shuffled spare pool, or the pool's first
// card once the spare pool is empty.
ControllerPair setupFillFromSparePool(const std::vector<CardRef>& pool, CardRef local, CardRef other, Player localSide,
                                      Random& random) {
  // Ids already chosen are kept out of the spare pool, so a filled-in card repeats a chosen one
  // only when nothing else is left. With pool A, B, C and local A, the spare pool is B and C, and
  // the other side gets whichever the shuffle puts first. With pool A alone it is empty, and the
  // other side gets A as well.
  std::vector<std::string> chosenIds;
  if (local) chosenIds.push_back(local->id);
  if (other) chosenIds.push_back(other->id);
  std::vector<CardRef> spare = setupWithoutIds(pool, chosenIds);
  // The shuffle runs even when both cards are already chosen. Later picks come from the same
  // `random`, so skipping it in that case could change the rest of the set-up for the same seed.
  random.shuffle(spare);
  const auto take = [&spare, &pool]() -> CardRef {
    if (spare.empty()) return setupFirstOf(pool);
    CardRef card = spare.front();
    // Taking the card out keeps two missing picks from being the same entry while the spare pool
    // lasts.
    spare.erase(spare.begin());
    return card;
  };
  if (!local) local = take();
  if (!other) other = take();
  ControllerPair pair;
  pair.of(localSide) = local;
  pair.of(opponentOf(localSide)) = other;
  return pair;
}

// Nobody chose: player 1 takes the first card of the shuffled pool and player 2 the second (the
// first again when the pool holds one card).
ControllerPair setupFirstTwoShuffled(std::vector<CardRef> pool, Random& random) {
  // `pool` is the function's own copy, so the shuffle leaves the caller's order alone.
  random.shuffle(pool);
  return ControllerPair{.player1 = setupFirstOf(pool), .player2 = pool.size() > 1 ? pool[1] : setupFirstOf(pool)};
}

// Both ids came from the host: each side gets its card, or the pool's first when the catalogue
// lacks it.
ControllerPair setupFromHostIds(const ControllerCardsById& cards, const std::vector<CardRef>& pool,
                                const std::string& player1Id, const std::string& player2Id) {
  // Ids are looked up in the whole catalogue and not in the pool, so a host's card is found even
  // when a scenario's exclusions removed it from the pool.
  CardRef first = setupCardById(cards, player1Id);
  CardRef second = setupCardById(cards, player2Id);
  return ControllerPair{.player1 = first ? first : setupFirstOf(pool), .player2 = second ? second : setupFirstOf(pool)};
}

// Castles and relics: a complete host pair wins, an empty pool gives none, nobody's choice gives
// the first two of the shuffled pool, and otherwise the chosen ones stay beside the spare pool.
ControllerPair setupPickBuilding(const ControllerCardsById& cards, const std::vector<CardRef>& pool,
                                 const CardRef& local, const CardRef& other, Player localSide,
                                 const std::optional<std::string>& player1Id,
                                 const std::optional<std::string>& player2Id, Random& random) {
  // The host pair is tested before the empty pool because it is resolved from the catalogue. A
  // single host id does not count: the choice then falls to the local and opponent cards.
  if (player1Id && player2Id) return setupFromHostIds(cards, pool, *player1Id, *player2Id);
  if (pool.empty()) return {};
  if (!local && !other) return setupFirstTwoShuffled(pool, random);
  return setupFillFromSparePool(pool, local, other, localSide, random);
}

// The deck the host listed, in its order; ids the catalogue lacks are left out.
std::vector<CardRef> setupDeckFromIds(const ControllerCardsById& cards, const std::vector<std::string>& ids) {
  // Each listed id gives one entry, so an id listed three times gives three copies of the card.
  std::vector<CardRef> deck;
  for (const std::string& id : ids)
    if (CardRef card = setupCardById(cards, id)) deck.push_back(std::move(card));
  return deck;
}

// An unset list passes, and so does one of exactly the greatest size. The exception leaves
// `_initializeMatch` and ends as the error message that `initialize` sets.
void setupCheckHostDeckSize(const std::optional<std::vector<std::string>>& ids, int playerNumber) {
  if (ids && ids->size() > UnifiedGameController::kMaxHostDeckSize)
    throw std::runtime_error(fmt::format("Host deck for P{} lists {} cards (at most {})", playerNumber, ids->size(),
                                         UnifiedGameController::kMaxHostDeckSize));
}

// Adds each card of the walk `copies(card)` times until `quota` cards were added or the list ends;
// answers how many were added.
int deckAddCopies(std::vector<CardRef>& deck, const std::vector<CardRef>& cards, int quota, int maxCopies) {
  // The last card is cut to what the quota still allows. With a quota of 5 and a copy limit of 3
  // for each card, the first card goes in three times, the second min(3, 5 - 3) = 2 times, and the
  // walk stops. A list that runs out early gives less than the quota.
  int added = 0;
  for (const CardRef& card : cards) {
    if (added >= quota) break;
    const int copies = std::min(randomDeckCopyLimit(*card, maxCopies), quota - added);
    for (int i = 0; i < copies; ++i) deck.push_back(card);
    added += copies;
  }
  return added;
}

// Used for the log only: two entries read as {a: 1, b: 2}, and an empty map as {}.
std::string setupStatMapText(const StatMap& mods) {
  std::vector<std::string> parts;
  for (const auto& [key, amount] : mods) parts.push_back(fmt::format("{}: {}", key, amount));
  return "{" + join(parts, ", ") + "}";
}

// The audio port and the context are taken by value, so the coroutine holds its own copies and
// does not depend on the controller staying alive while it waits.
Task<void> runControllerMusic(std::shared_ptr<MatchAudioPort> audio, std::string context) {
  co_await audio->setMusicContext(std::move(context));
}

// Holds its own reference to the audio port as well, because `dispose` starts it as its last step
// and the controller may be gone before the music has stopped.
Task<void> stopControllerMusic(std::shared_ptr<MatchAudioPort> audio) { co_await audio->stopMusic(); }

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

UnifiedGameController::UnifiedGameController(GameModeConfig configuration, Scheduler& scheduler,
                                             UnifiedGameControllerOptions options)
    : config(std::move(configuration)),
      unitOverlayController(std::make_unique<UnitOverlayController>(scheduler)),
      gameManager(std::make_unique<GameManager>(scheduler, options.gameManager)),
      _scheduler(scheduler),
      _personalities(options.personalities),
      _audio(options.audio ? std::move(options.audio) : makeGameMatchAudio()),
      _orchestratorSlot(options.gameManager.orchestratorSlot) {
  const bool storyMode = config.title.starts_with("Story");
  // This first state makes `state` usable before any match exists, since `screenFacts` reads it
  // without a test. `_initializeMatch` replaces it with one that also knows the local side.
  state = std::make_unique<MatchGameplayState>(
      *gameManager,
      [this] {
        if (onStateChanged) onStateChanged();
        notifyListeners();
      },
      storyMode);
  // The engine's buffs, shields and kill stacks reach the same store the screen draws.
  unitOverlayController->onLog = [this](const std::string& line) { _log().info(line); };
  // The engine and its effect resolver receive plain pointers, while this controller keeps
  // ownership. Replacing `unitOverlayController` later would mean setting both pointers again.
  gameManager->unitOverlayController = unitOverlayController.get();
  gameManager->chainController->effectResolver.overlays = unitOverlayController.get();
}

// The shared flag is cleared before anything else. The intro step posted by `_initializeMatch`
// holds its own copy of the flag and reads it before touching the controller. The disposal that
// follows does nothing when the host has already disposed of the match.
UnifiedGameController::~UnifiedGameController() {
  *_alive = false;
  dispose();
}

// Outside networked play the first human seat counts as local: two people at one machine give
// player 1, and a lone human in the second seat gives player 2. With the computer on both sides
// the answer is player 2, which callers that want player 1's view must handle themselves.
Player UnifiedGameController::localPlayer() const {
  if (config.isNetworked()) return config.localPlayer;
  return config.player1IsHuman ? Player::player1 : Player::player2;
}

// --- Notification and disposal ----------------------------------------------------------------------

void UnifiedGameController::notifyListeners() {
  if (isDisposed) return;
  if (state != nullptr) state->forgetCardThatLeftTheHand();
  // The rules end a match on the spot, without a phase change, when a spell or an effect fells a
  // champion or a castle between the turn loop's steps: the result is taken with the change.
  if (!winnerName && gameManager && gameManager->gameState && gameManager->gameState->phase == GamePhase::gameOver) {
    // This path does not notify by itself: it hands the change over to `handleGameOver`. Once
    // `winnerName` is set the test fails, and later notifications go straight to the listeners.
    handleGameOver();
    return;
  }
  _notifier.notifyListeners();
}

void UnifiedGameController::runAfterFrame(std::function<void()> step) {
  if (_afterFrameRunner) {
    _afterFrameRunner(std::move(step));
  } else {
    _scheduler.post(std::move(step));
  }
}

// The order matters. `isDisposed` is set first, so code resumed by the steps below can see that
// the match is over and stop. The computer and network players are closed before the engine, and
// the waits are released after it. A second call returns at once.
void UnifiedGameController::dispose() {
  if (isDisposed) return;
  isDisposed = true;
  endTurnQueued = false;
  cancelAutoRestartCountdown();
  _tasks.cancelAll();
  if (movementAnimator) movementAnimator->_cleanup();
  _disposeComputerPlayers();
  if (remoteController) remoteController->dispose();
  // The loop of the match stops with the engine: its pending waits fail, a loop that waits for a
  // person ends, and a loop of two computer sides stops cycling.
  gameManager->dispose();
  _releaseWaits();
  // Started outside `_tasks`, whose work was cancelled above, so that stopping the music can still
  // run to its end.
  spawn(stopControllerMusic(_audio), "UnifiedGameController.stopMusic");
}

void UnifiedGameController::_releaseWaits() {
  // The timers are cancelled before the completers are settled below, so none of them fires for an
  // overlay whose wait has already been released.
  for (Timer* timer : {&_announcementTimer, &_zephynShiftTimer, &_preBattleIntroTimer, &_relicActivationTimer,
                       &_drawNotificationTimer, &_activationDisplayTimer})
    timer->cancel();
  _pauses.releaseAll();
  // Whoever waits on an overlay or a walk resumes, sees the disposal and returns.
  for (std::optional<Completer<>>* waiting :
       {&announcementCompleter, &zephynShiftCompleter, &preBattleIntroCompleter, &relicActivationCompleter,
        &drawNotificationCompleter, &movementCompleter})
    if (*waiting && !(*waiting)->isCompleted()) (*waiting)->complete();
  // These two waits carry an answer, unlike the ones above, and no answer was given. They fail
  // with the reset message, so the waiting code gets an exception and not an invented choice. The
  // completion test keeps a wait from being settled twice.
  if (discardCompleter && !discardCompleter->isCompleted()) discardCompleter->fail(TurnManager::kResetMessage);
  if (pokerGambitCompleter && !pokerGambitCompleter->isCompleted())
    pokerGambitCompleter->fail(TurnManager::kResetMessage);
}

// The pointers stay set after this. `_setupAIControllers` calls it first and then clears them
// before it builds new players.
void UnifiedGameController::_disposeComputerPlayers() {
  for (const auto& player : {p1AIController, p2AIController})
    if (player) player->dispose();
  for (const auto& player : {p1ScenarioAIController, p2ScenarioAIController})
    if (player) player->dispose();
}

std::optional<PokerGambitRequest> UnifiedGameController::takePokerGambitRequest() {
  if (!pendingPokerGambit || !pokerGambitCompleter || pokerGambitCompleter->isCompleted()) return std::nullopt;
  // The request carries a copy of the completer that shares its state with the one kept here. The
  // screen's answer therefore ends the controller's wait, and `_releaseWaits` can still fail it if
  // the match is disposed of first.
  PokerGambitRequest request{.gambit = std::move(*pendingPokerGambit), .answer = *pokerGambitCompleter};
  pendingPokerGambit.reset();
  // When the computer plays both sides, `localPlayer` would answer player 2, so the view is set to
  // player 1, whose hand the gambit lists first.
  const bool playedHere = config.isNetworked() || config.player1IsHuman || config.player2IsHuman;
  request.viewer = playedHere ? localPlayer() : Player::player1;
  // The screen's choice counts only if the gambit waits for a person, has a winner, the engine
  // accepts an answer for that winner and, in a networked match, a person plays the local side. A
  // comparison of 1 asks about player 1 and one of -1 about player 2, while 0 is a tie with no
  // cards to choose.
  request.takesChoice = !request.gambit.autoDismiss && request.gambit.comparison != 0 && gameManager != nullptr &&
                        gameManager->spellEffectExecutor != nullptr &&
                        gameManager->spellEffectExecutor->gambitAnswerCounts(
                            request.gambit.comparison > 0 ? Player::player1 : Player::player2) &&
                        (!config.isNetworked() || _localSideIsHuman());
  request.viewCard = [this](const CardRef& card) {
    if (isDisposed || state == nullptr || card == nullptr) return;
    state->setViewingCard(card, card->name);
  };
  return request;
}

std::optional<DiscardRequest> UnifiedGameController::takeDiscardRequest() {
  if (pendingDiscardPlayer == nullptr || !discardCompleter || discardCompleter->isCompleted()) return std::nullopt;
  // The exchange clears the pending side in the same step, so a second call finds nothing to hand
  // out. `discardCompleter` stays set because `_releaseWaits` needs it to fail an unanswered
  // discard.
  DiscardRequest request{.player = std::exchange(pendingDiscardPlayer, nullptr), .answer = *discardCompleter};
  request.onDiscarded = [this](const std::vector<int>& indices, const std::vector<std::string>& cardIds) {
    if (!isDisposed && config.isNetworked()) broadcastDiscard(indices, cardIds);
  };
  request.mayGoBack = !config.isNetworked();
  return request;
}

// Builds a new snapshot at each call and caches nothing. Units and cards are reduced to yes or no,
// so the screen keeps no reference into the match from one notification to the next.
MatchScreenFacts UnifiedGameController::screenFacts() const {
  MatchScreenFacts facts;
  facts.showingPreBattleIntro = showingPreBattleIntro;
  facts.showingZephynShift = showingZephynShift;
  facts.announcingPhase = announcingPhase;
  facts.showActivationOverlay = showActivationOverlay;
  facts.hasCurrentActivation = currentActivation != nullptr;
  facts.hasCurrentBattleUnit = battleTurnUnit != nullptr;
  facts.hasRemoteActingBanner = remoteActingBanner.has_value();
  facts.hasPendingPlacementCard = pendingPlacementCard != nullptr;
  facts.hasSelectedElementRect = selectedElementRect.has_value();
  facts.localResponseOffers = !localResponseOffers().empty();
  facts.waitingOnLocalStandby = isWaitingOnLocalStandby();
  facts.winnerName = winnerName;
  facts.hasSelectedUnit = state->selectedUnit() != nullptr;
  facts.hasSelectedCard = state->selectedCard() != nullptr;
  facts.hasSelectedSocket = state->socketCastSlotIndex.has_value();
  facts.showingMoves = state->showMoves;
  facts.showingAttacks = state->showAttacks;
  facts.pendingPlacement = state->awaitingPlacement;
  facts.hasSpellTargetCard = state->spellTargetingCard != nullptr;
  facts.hasBattleAbilityUnit = state->battleAbilityUnit != nullptr;
  facts.selectingBattleAbilityCost = state->abilityCostSelectionOpen;
  return facts;
}

// --- The restart countdown --------------------------------------------------------------------------

void UnifiedGameController::startAutoRestartCountdown() {
  // Drops a countdown that is already running, so two timers cannot count the same number down.
  // The full number is shown at once, and the first tick comes one interval later.
  cancelAutoRestartCountdown();
  autoRestartCountdown = kAutoRestartSeconds;
  notifyListeners();
  autoRestartTimer = Timer::periodic(_scheduler, kAutoRestartTickMs, [this] { _tickAutoRestart(); });
}

// From 2, the first tick shows 1 and returns, and the second shows 0, stops the timer and calls
// the host. The listeners see the 0 before the new match is asked for.
void UnifiedGameController::_tickAutoRestart() {
  if (!autoRestartCountdown || *autoRestartCountdown <= 0) {
    if (autoRestartTimer) autoRestartTimer->cancel();
    return;
  }
  autoRestartCountdown = *autoRestartCountdown - 1;
  notifyListeners();
  if (*autoRestartCountdown > 0) return;
  if (autoRestartTimer) autoRestartTimer->cancel();
  // Last: the host may dispose of this controller and build the next match's.
  if (onAutoRestart) {
    // Called through a copy because the host may destroy this controller during the call, and the
    // member function object would be destroyed with it while still running.
    const auto restart = onAutoRestart;
    restart();
  }
}

void UnifiedGameController::cancelAutoRestartCountdown() {
  autoRestartTimer.reset();
  autoRestartCountdown.reset();
}

// --- Initialisation ---------------------------------------------------------------------------------

Task<void> UnifiedGameController::initialize(std::vector<CardRef> allCards) {
  _log().info(controllerLine("initialize() called"));
  // The fields below may hold values of an earlier match. They are put back before the first
  // notification, so listeners see a loading state without an old winner, banner or countdown.
  isLoading = true;
  errorMessage.reset();
  statusMessage = "Initializing game...";
  turnProcessingStarted = false;
  announcingPhase.reset();
  showingZephynShift.reset();
  relicActivationActive = false;
  remoteActingBanner.reset();
  selectedElementRect.reset();
  endTurnQueued = false;
  turnCount = 0;
  winnerName.reset();
  winnerPlayer.reset();
  gameOverReason.reset();
  resultBannerCollapsed = false;
  cancelAutoRestartCountdown();
  notifyListeners();

  // One seed drives the whole match: the set-up's choices here and every draw of the engine.
  std::uint64_t seed = 0;
  if (randomSeed) {
    seed = *randomSeed;
  } else {
    // Without a shared seed the clock supplies one. It is logged because passing the same number
    // as `randomSeed`, with the same configuration and cards, repeats the set-up's draws.
    seed = static_cast<std::uint64_t>(_scheduler.epochMicros());
    _log().info(controllerLine(fmt::format("No shared seed given: drew random seed {}", seed)));
  }

  // The failure is kept as a pointer and handled after the try block, since its text is taken from
  // the pointer and its type is found by throwing it again. An exception from the set-up thus
  // reaches the host as `errorMessage` with `isLoading` false. A disposal midway returns normally
  // and sets no error.
  std::exception_ptr failure;
  try {
    co_await _initializeMatch(std::move(allCards), seed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const std::string error = errorText(failure);
  _log().error(controllerLine("ERROR: " + error));
  std::string kind = "unknown";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    // The reference to the base class still gives the type that was really thrown. The spelling of
    // the name depends on the compiler, so it serves the log only.
    kind = typeid(e).name();
  } catch (...) {
  }
  // No stack is recorded for an exception here: the line names the failure's type instead.
  _log().error(controllerLine("Stack: " + kind));
  errorMessage = "Failed to initialize: " + error;
  isLoading = false;
  notifyListeners();
}

Task<void> UnifiedGameController::_initializeMatch(std::vector<CardRef> allCards, std::uint64_t seed) {
  // Champions, castles, relics and random decks all draw from this one sequence, in that order.
  // Adding, removing or moving a draw changes the picks after it for the same seed, so two
  // machines that share a seed need the same steps.
  Random random = Random::derive(seed, kSetupRandomPurpose);
  // The host's lists come from the peer: a list no deck can hold is refused before anything is built.
  setupCheckHostDeckSize(config.p1DeckCardIds, 1);
  setupCheckHostDeckSize(config.p2DeckCardIds, 2);

  // The scenario's exclusions reach the champion pool and the random decks. Castles, relics and
  // cards named by the host or chosen beforehand are not filtered by them.
  const std::vector<std::string> excluded =
      config.scenario ? config.scenario->randomDeckExclude : std::vector<std::string>{};

  std::vector<CardRef> heroPool = setupCardsWhere(allCards, isControllerHero);
  if (!excluded.empty()) {
    std::vector<CardRef> kept = setupWithoutIds(heroPool, excluded);
    // An exclusion list that would leave no hero is ignored, since a champion is still needed. The
    // one-cell filter below gives way in the same manner.
    if (!kept.empty()) heroPool = std::move(kept);
  }
  if (config.singleTileChampionsOnly) {
    std::vector<CardRef> singles = setupCardsWhere(heroPool, isControllerSingleTile);
    if (!singles.empty()) heroPool = std::move(singles);
  }
  // Tested even when both champions are named, because the pool is also the fallback for an id the
  // catalogue lacks.
  if (heroPool.empty()) throw std::runtime_error("No Hero cards found in card pool");

  const Player local = localPlayer();
  const Player other = opponentOf(local);

  ControllerCardsById cardsById;
  // When two cards share an id, the later one in the list is the one found.
  for (const CardRef& card : allCards) cardsById.insert_or_assign(card->id, card);

  // --- Champions ---
  ControllerPair champions;
  // Both ids must be present, and a single one is ignored. Next come the local and opponent
  // choices, and only without either of those are both champions drawn.
  if (config.p1ChampionId && config.p2ChampionId) {
    champions = setupFromHostIds(cardsById, heroPool, *config.p1ChampionId, *config.p2ChampionId);
    _log().info(
        controllerLine(fmt::format("Champions from host: P1={}, P2={}", *config.p1ChampionId, *config.p2ChampionId)));
  } else if (config.hasSelectedDeck() || config.opponentChampion) {
    champions = setupFillFromSparePool(heroPool, config.selectedChampion, config.opponentChampion, local, random);
  } else {
    champions = setupFirstTwoShuffled(heroPool, random);
  }
  // Applied after the pick, whatever its source, so it overrides even a host pair, but for the
  // local side only. An unknown id leaves the pick as it was and logs a warning.
  if (config.championCardId) {
    if (CardRef forced = setupCardById(cardsById, config.championCardId)) {
      _log().info(controllerLine(fmt::format("Forced champion: {}", setupCardLabel(forced))));
      champions.of(local) = std::move(forced);
    } else {
      _log().warning(
          controllerLine(fmt::format("WARNING: championCardId \"{}\" not found in card pool", *config.championCardId)));
    }
  }
  _log().info(controllerLine("P1 Champion: " + setupCardLabel(champions.player1)));
  _log().info(controllerLine("P2 Champion: " + setupCardLabel(champions.player2)));

  // --- Castles ---
  ControllerPair castles;
  if (config.noCastle) {
    _log().info(controllerLine("No-castle battle: skipping castle selection"));
  } else {
    const std::vector<CardRef> castlePool = setupCardsWhere(allCards, isControllerCastle);
    castles = setupPickBuilding(cardsById, castlePool, config.selectedCastle, config.opponentCastle, local,
                                config.p1CastleId, config.p2CastleId, random);
    if (config.p1CastleId && config.p2CastleId)
      _log().info(
          controllerLine(fmt::format("Castles from host: P1={}, P2={}", *config.p1CastleId, *config.p2CastleId)));
  }
  if (!castles.player1 && !castles.player2) {
    _log().warning(controllerLine("WARNING: No castle cards found, using defaults"));
  } else {
    _log().info(controllerLine("P1 Castle: " + setupCardLabel(castles.player1)));
    _log().info(controllerLine("P2 Castle: " + setupCardLabel(castles.player2)));
  }

  // --- Relics ---
  const std::vector<CardRef> relicPool =
      setupCardsWhere(allCards, [](const CardModel& card) { return card.isRelic(); });
  ControllerPair relics;
  if (config.relicsAsChosen) {
    // No draw is made here. A null relic stays null, and the engine's own relic field is then left
    // untouched further down.
    relics.of(local) = config.selectedRelic;
    relics.of(opponentOf(local)) = config.opponentRelic;
  } else {
    relics = setupPickBuilding(cardsById, relicPool, config.selectedRelic, config.opponentRelic, local,
                               config.p1RelicId, config.p2RelicId, random);
  }
  if (config.p1RelicId && config.p2RelicId)
    _log().info(controllerLine(fmt::format("Relics from host: P1={}, P2={}", *config.p1RelicId, *config.p2RelicId)));
  if (!relics.player1 && !relics.player2) {
    _log().info(controllerLine("No relic cards found in card pool"));
  } else {
    _log().info(controllerLine("P1 Relic: " + setupCardLabel(relics.player1)));
    _log().info(controllerLine("P2 Relic: " + setupCardLabel(relics.player2)));
  }

  // --- Decks ---
  std::vector<CardRef> player1Deck;
  std::vector<CardRef> player2Deck;
  // Host decks use no random draws and are taken only as a pair. With one list missing, both sides
  // fall back to saved or random decks.
  if (config.p1DeckCardIds && config.p2DeckCardIds) {
    player1Deck = setupDeckFromIds(cardsById, *config.p1DeckCardIds);
    player2Deck = setupDeckFromIds(cardsById, *config.p2DeckCardIds);
    _log().info(controllerLine(fmt::format("P1 deck: {} cards (from host)", player1Deck.size())));
    _log().info(controllerLine(fmt::format("P2 deck: {} cards (from host)", player2Deck.size())));
  } else {
    const std::vector<CardRef> randomPool = excluded.empty() ? allCards : setupWithoutIds(allCards, excluded);
    // A saved deck that is present but empty counts as no deck, and a random one is built in its
    // place.
    const bool localSaved = config.selectedDeckCards && !config.selectedDeckCards->empty();
    // The local deck is built before the opponent's from the same sequence. A saved local deck
    // draws nothing, so the opponent's random deck then differs from the one the same seed gives
    // after a random local deck.
    std::vector<CardRef> localDeck = localSaved ? *config.selectedDeckCards : _buildDeck(randomPool, random);
    const bool otherSaved = config.opponentDeckCards && !config.opponentDeckCards->empty();
    std::vector<CardRef> otherDeck = otherSaved ? *config.opponentDeckCards : _buildDeck(randomPool, random);
    _log().info(
        controllerLine(fmt::format("Local deck: {} cards ({})", localDeck.size(), localSaved ? "saved" : "random")));
    _log().info(
        controllerLine(fmt::format("Opponent deck: {} cards ({})", otherDeck.size(), otherSaved ? "saved" : "random")));
    (local == Player::player1 ? player1Deck : player2Deck) = std::move(localDeck);
    (other == Player::player1 ? player1Deck : player2Deck) = std::move(otherDeck);
  }

  // --- The engine ---
  statusMessage = "Loading AI personalities...";
  notifyListeners();
  if (_personalities != nullptr) co_await _personalities->loadAll();
  // The host may have disposed of the match while the personalities loaded. The engine is disposed
  // of by then, so nothing below may run.
  if (isDisposed) co_return;
  gameManager->setAIConfig();

  std::string player1Name;
  std::string player2Name;
  if (config.isNetworked()) {
    const std::string localName = config.username.value_or("Player");
    const std::string peerName = config.remotePlayerName.value_or("Player");
    player1Name = local == Player::player1 ? localName : peerName;
    player2Name = local == Player::player1 ? peerName : localName;
  } else {
    // Against the computer the one person plays under their own name, when the host knows it.
    const bool oneHuman = config.player1IsHuman != config.player2IsHuman;
    // The user name is used only when exactly one side is human. Two people at one machine would
    // otherwise share it, so they appear as Player and Player 2.
    const auto humanName = [&](const char* seat) { return oneHuman ? config.username.value_or(seat) : seat; };
    player1Name = config.player1IsHuman       ? humanName("Player")
                  : config.player1Personality ? config.player1Personality->character.name
                                              : "AI Alpha";
    player2Name = config.player2IsHuman       ? humanName("Player 2")
                  : config.player2Personality ? config.player2Personality->character.name
                                              : "AI Opponent";
  }

  // Must come before `initializeGame`, so that the engine's own draws there already follow the
  // match seed.
  gameManager->setRandomSeed(seed);

  // An exact width or height wins over the square size, which wins over the default. A square size
  // of 9 with a width of 12 and no height gives a board 12 wide and 9 high.
  const int width = config.customBoardWidth.value_or(config.customBoardSize.value_or(kDefaultBoardSize));
  const int height = config.customBoardHeight.value_or(config.customBoardSize.value_or(kDefaultBoardSize));
  std::optional<Json> mapJson;
  if (config.customMap) mapJson = _blankRectMap(width, height);

  // In a networked match the set-up waits for the side played at the other machine; the side played
  // here is this machine's to set up, whether a person or a computer (the online bot) plays it.
  const auto sideIsAI = [this](Player player) {
    // With player 1 local in a networked match, player 1 is reported as not computer-played and
    // player 2 as computer-played, although the LAN modes count both sides as human.
    if (config.isNetworked()) return config.isPlayerRemote(player);
    const bool human = player == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
    return !human;
  };
  gameManager->initializeGame(
      MatchSide{.champion = champions.player1, .deck = std::move(player1Deck), .name = player1Name},
      MatchSide{.champion = champions.player2, .deck = std::move(player2Deck), .name = player2Name},
      MatchSetupOptions{.aiPlayer = config.player1IsHuman ? Player::player2 : Player::player1,
                        .boardHeight = height,
                        .boardWidth = width,
                        .customMap = config.customMap,
                        .debugMode = !config.isNetworked(),
                        .isMultiplayer = config.isNetworked(),
                        .mapJson = std::move(mapJson),
                        .player1Castle = castles.player1,
                        .player1IsAI = sideIsAI(Player::player1),
                        .player2Castle = castles.player2,
                        .player2IsAI = sideIsAI(Player::player2),
                        .wallCard = setupCardById(cardsById, std::string(kWallCardId))});
  // Relics, the castle flag and equipment are written into the game state that `initializeGame`
  // has just set up, so these steps cannot move above it.
  GameState& match = *gameManager->gameState;
  if (relics.player1) match.player1.relicCard = relics.player1;
  if (relics.player2) match.player2.relicCard = relics.player2;
  match.noCastle = config.noCastle;

  if (!config.championEquipmentIds.empty()) {
    co_await _applyChampionEquipment();
    if (isDisposed) co_return;
  }

  // A LAN client holds the hands and decks in the order the host dealt them, so that its board
  // starts as the host's does. An online client deals the decks the game server sent with the
  // shared seed, as the server's own match did.
  if (config.networkMode == NetworkMode::lanClient && config.p1DeckCardIds && config.p2DeckCardIds)
    _rebuildHostDecks(cardsById);

  const std::vector<CardRef> tokens = setupCardsWhere(allCards, [](const CardModel& card) { return card.isToken(); });
  gameManager->registerTokenCards(tokens);
  if (!tokens.empty()) {
    std::vector<std::string> ids;
    for (const CardRef& card : tokens) ids.push_back(card->id);
    _log().info(controllerLine(fmt::format("Registered {} token cards: {}", tokens.size(), join(ids, ", "))));
  }

  // Needs the engine set up above, whose helpers the computer players use. They only store a call
  // to `_moveUnitAnimated`, which answers with an error text until the animator of the next step
  // exists.
  _setupAIControllers();
  _initMovementAnimator();
  wireCallbacks();
  gameManager->setHumanPlayer(local);

  state = std::make_unique<MatchGameplayState>(
      *gameManager,
      [this] {
        if (onStateChanged) onStateChanged();
        notifyListeners();
      },
      config.title.starts_with("Story"), local);
  // Ties the engine to the log of the state made just above. Done any earlier, it would point at
  // the log of the state that was replaced.
  match.actionLog = state->actionLog;
  _log().info(controllerLine(
      fmt::format("structuredLog wired: {} (gameState hash: {})", match.actionLog != nullptr, match.fingerprint())));
  state->actionLog->setViewerPerspective(local);
  if (config.isNetworked()) state->actionLog->setPlayerNames(match.player1.name, match.player2.name);
  state->actionLog->setCycle(match.cycleNumber());
  if (config.spectatorMode) state->enableSpectatorMode();
  if (config.scenario) applyScenario(*config.scenario, allCards);

  isLoading = false;
  statusMessage = "Game ready!";
  notifyListeners();
  _tasks.spawn(runControllerMusic(_audio, std::string(kControllerBattleMusic)), "UnifiedGameController.music");
  // Posted and not called directly, so the intro starts from the scheduler and not from inside the
  // set-up. The step tests the shared flag before `isDisposed`, because reading a member needs a
  // living controller. The intro belongs to `_tasks`, so a disposal cancels it.
  if (config.autoStart)
    _scheduler.post([this, alive = _alive] {
      if (*alive && !isDisposed) _tasks.spawn(showPreBattleIntro(), "UnifiedGameController.preBattleIntro");
    });
}

Task<void> UnifiedGameController::_applyChampionEquipment() {
  const EquipmentCatalog catalog = co_await loadEquipmentCatalog();
  GameState& match = *gameManager->gameState;
  // An id listed twice adds its stat changes twice, but each ability is granted once. An unknown
  // id is logged and skipped, and the rest still apply.
  for (const std::string& id : config.championEquipmentIds) {
    const auto it = catalog.find(id);
    if (it == catalog.end()) {
      _log().warning(controllerLine(fmt::format("WARNING: equipment \"{}\" not found", id)));
      continue;
    }
    const EquipmentDef& equipment = it->second;
    for (const auto& [key, amount] : equipment.statMods) {
      int& sum = match.championEquipmentMods[key];
      // The sum is formed in 64 bits and then brought back into the range of int, so large changes
      // cannot overflow. Changes of 2 and 3 to the same key give 5, because a missing key starts
      // at 0.
      sum = saturateToInt(static_cast<std::int64_t>(sum) + amount);
    }
    for (const std::string& ability : equipment.grantedAbilities)
      if (!setupListsId(match.championEquipmentAbilities, ability)) match.championEquipmentAbilities.push_back(ability);
  }
  // The loadout is the local side's: the world map's champion, whichever player number it has.
  match.championEquipmentPlayer = localPlayer();
  _log().info(controllerLine(fmt::format("Champion equipment resolved: mods={} abilities=[{}]",
                                         setupStatMapText(match.championEquipmentMods),
                                         join(match.championEquipmentAbilities, ", "))));
}

void UnifiedGameController::_rebuildHostDecks(const ControllerCardsById& cardsById) {
  GameState& match = *gameManager->gameState;
  const auto rebuild = [&cardsById](PlayerState& side, const std::vector<std::string>& ids) {
    side.hand.clear();
    side.deck.clear();
    // The position in the host's list decides between hand and deck, not the number of cards
    // found. With an opening hand of four and ids a, x, c, d, e where x is unknown, the hand is a,
    // c, d and the deck starts with e. Moving e up would shift every later draw away from the
    // host's order.
    for (std::size_t position = 0; position < ids.size(); ++position) {
      CardRef card = setupCardById(cardsById, ids[position]);
      if (!card) continue;
      (position < static_cast<std::size_t>(kOpeningHandSize) ? side.hand : side.deck).push_back(std::move(card));
    }
  };
  // Both lists are read without a test, so the caller must have checked that they are present.
  rebuild(match.player1, *config.p1DeckCardIds);
  rebuild(match.player2, *config.p2DeckCardIds);
  _log().info(controllerLine("Rebuilt hands/decks from host-authoritative IDs"));
  _log().info(
      controllerLine(fmt::format("P1 hand: {}, deck: {}", match.player1.hand.size(), match.player1.deck.size())));
  _log().info(
      controllerLine(fmt::format("P2 hand: {}, deck: {}", match.player2.hand.size(), match.player2.deck.size())));
}

// --- Computer players -------------------------------------------------------------------------------

void UnifiedGameController::_setupAIControllers() {
  // Players of an earlier initialisation are stopped before their pointers are dropped, since a
  // running task may still hold a reference to them.
  _disposeComputerPlayers();
  p1AIController.reset();
  p2AIController.reset();
  // Tries the configured personality, then the default one, then the first enabled one. The answer
  // is null when there is no personality manager or nothing is enabled.
  const auto personalityFor = [this](const AIPersonalityRef& configured) -> AIPersonalityRef {
    if (configured) return configured;
    if (_personalities == nullptr) return nullptr;
    if (AIPersonalityRef fallback = _personalities->getPersonality(kControllerDefaultPersonality)) return fallback;
    const std::vector<AIPersonalityRef> enabled = _personalities->enabled();
    return enabled.empty() ? nullptr : enabled.front();
  };
  const auto playsHere = [this](Player player) {
    const bool human = player == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
    // In a networked match only the local side can get a computer player here. An online bot test
    // with player 2 local builds one for player 2 alone, and a LAN match builds none because both
    // sides count as human.
    return !human && (!config.isNetworked() || config.localPlayer == player);
  };
  const auto build = [this](Player player, AIPersonalityRef personality) {
    auto controller =
        std::make_shared<AIController>(player, *gameManager, AIConfig::matchDefaults(), std::move(personality));
    controller->animationQueue = &gameManager->animationHelper->queue();
    // The computer's walks take the same path as everyone else's, so they queue behind a running
    // walk and finish through `_onMovementComplete`.
    controller->moveUnitAnimated = [this](UnitRef unit, Position target) {
      return _moveUnitAnimated(std::move(unit), target);
    };
    controller->onFaceUpSocketActivation = [this](CardRef card, Player side) {
      return playFaceUpContinuousSocketActivation(std::move(card), side);
    };
    return controller;
  };
  if (playsHere(Player::player1)) p1AIController = build(Player::player1, personalityFor(config.player1Personality));
  if (playsHere(Player::player2)) {
    p2AIController = build(Player::player2, personalityFor(config.player2Personality));
    if (gameManager->aiController) gameManager->aiController->setPersonality(config.player2Personality);
  }
  p1ScenarioAIController.reset();
  p2ScenarioAIController.reset();
  // The choice between the settings and an empty value makes a temporary copy, which the reference
  // keeps alive to the end of this method. The scripted players below get their settings from that
  // copy.
  const std::optional<ScenarioAISettings>& script = config.scenario ? config.scenario->aiSettings : std::nullopt;
  // A scripted player is added beside the ordinary one built above and does not replace it. Sides
  // that are not played here get neither.
  if (script && script->useScriptedAI) {
    if (playsHere(Player::player1))
      p1ScenarioAIController = std::make_shared<ScenarioAIController>(*gameManager, *script, Player::player1);
    if (playsHere(Player::player2))
      p2ScenarioAIController = std::make_shared<ScenarioAIController>(*gameManager, *script, Player::player2);
  }
  // Units that act by themselves walk like everyone else's.
  if (gameManager->battleActionExecutor)
    gameManager->battleActionExecutor->onMove = [this](UnitRef unit, Position target) {
      return _moveUnitAnimated(std::move(unit), target);
    };
}

// --- Animated moves ---------------------------------------------------------------------------------

void UnifiedGameController::_initMovementAnimator() {
  movementAnimator = std::make_unique<UnitMovementAnimator>(*gameManager);
  movementAnimator->onPosition = [this](const VisualPosition& position) {
    if (!movementAnimator->unit) return;
    // Positions are kept by instance id while the unit walks. `_onMovementComplete` erases the
    // entry, and without that the unit would keep a drawn position apart from its cell.
    unitVisualPositions[movementAnimator->unit->instanceId] = position;
    notifyListeners();
  };
  movementAnimator->onUpdate = [this] { notifyListeners(); };
  movementAnimator->onComplete = [this](bool success, const std::optional<std::string>& error, const UnitRef& unit,
                                        const std::optional<Position>& target) {
    _onMovementComplete(success, error, unit, target);
  };
}

Task<std::optional<std::string>> UnifiedGameController::_moveUnitAnimated(UnitRef unit, Position target) {
  if (!movementAnimator) co_return std::string("Movement animator not initialized");
  // One walk at a time: wait for the running one.
  while (movementAnimator->isMoving && movementCompleter && !movementCompleter->isCompleted()) {
    // Waits on a copy because `movementCompleter` is cleared when the walk ends and may be set
    // again by another waiter. The loop tests again after waking, since that other waiter may
    // already have started a new walk.
    const Completer<> running = *movementCompleter;
    co_await running;
    if (isDisposed) co_return std::nullopt;
  }
  Completer<> mine;
  // Stored before the walk starts because a refused walk can report its end from within
  // `startMovement`. The local copy shares the state, so the wait below still ends when the member
  // has been cleared. A refusal is not returned to the caller but told through `onError`.
  movementCompleter = mine;
  _movingUnit = unit;
  movementAnimator->startMovement(unit, target);
  // A walk a board tap started is the person's move: the peer hears of it as the walk begins, not
  // seconds later when it ends. A walk refused before it began is not sent.
  if (unit == _tapWalkUnit && movementAnimator->isMoving && movementAnimator->unit == unit)
    broadcastLocalAction(GameActionMessage::move(unit->instanceId, target.row, target.col), /*beforeItsEffect=*/true);
  co_await mine;
  co_return std::nullopt;
}

void UnifiedGameController::_onMovementComplete(bool success, const std::optional<std::string>& error,
                                                const UnitRef& reported, const std::optional<Position>& target) {
  // A walk refused before it began names no unit: it is the one this walk was started for.
  const UnitRef unit = reported ? reported : _movingUnit;
  _movingUnit.reset();
  // A walk a board tap started, already sent as it began.
  const bool tapWalk = unit && unit == _tapWalkUnit;
  if (tapWalk) {
    _tapWalkUnit.reset();
    _tapWalkTarget.reset();
  }
  if (unit) unitVisualPositions.erase(unit->instanceId);
  // The walk's waiter resumes once everything below has been settled.
  std::optional<Completer<>> finished = std::exchange(movementCompleter, std::nullopt);
  // Each return below must call this, or `_moveUnitAnimated` would wait forever. The member was
  // cleared beforehand, so a waiter that resumes can start the next walk.
  const auto release = [&finished] {
    if (finished && !finished->isCompleted()) finished->complete();
  };
  if (isDisposed) {
    release();
    return;
  }

  if (!success && error) {
    // Only the person at this screen is told why a walk failed. Failures of the computer's or the
    // peer's units are passed over in silence.
    if (unit && unit->owner == state->humanPlayer && onError) onError(*error);
  } else if (success && target && gameManager->gameState) {
    // The unit is looked up on the target cell and not taken from the report, so a unit that is no
    // longer there gets no further battle step.
    const UnitRef moved = gameManager->gameState->unitAt(*target);
    // Only a side a person plays here goes on with its turn; a computer's or the peer's unit does not.
    if (moved && moved->owner && !config.isNonLocalTurn(*moved->owner)) {
      const bool canAttack = !moved->hasAttacked && !moved->isTapped && moved->canDeclareAttacks() &&
                             !gameManager->getValidAttackTargets(moved).empty();
      const bool canUseAbility =
          BattleAbilitySystem::hasBattleAbility(*moved) && gameManager->canUseBattleAbility(moved).canUse;
      if (canAttack || canUseAbility || moved->hasActivatableItems()) {
        // A unit that can still attack, use its ability or activate an item keeps its turn. It
        // stays selected, and the return skips the closing of the battle view below.
        state->selectUnit(moved, false);
        notifyListeners();
        release();
        return;
      }
      if (onLocalAction) {
        // The skip is sent before the engine carries it out, so the peer hears of it ahead of any
        // action that follows from it.
        const auto send = onLocalAction;
        send(GameActionMessage({.action = "skip_battle"}));
      }
      gameManager->skipBattleAction();
    }
  }
  // Reached by failed walks, by units not played at this screen and by units with nothing left to
  // do.
  _closeBattleTurnView();
  notifyListeners();
  release();
}

// --- The board --------------------------------------------------------------------------------------

Json UnifiedGameController::_blankRectMap(int width, int height) {
  // The map is always square, with the longer side as its size, and cells outside the rectangle
  // are blocked. A board 12 wide and 9 high gives 144 tiles: rows 0 to 8 hold 108 grass tiles, and
  // rows 9 to 11 hold 36 blocked ones.
  const int size = std::max(width, height);
  Json tiles = Json::array();
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      Json tile = Json::object();
      tile["row"] = row;
      tile["col"] = col;
      tile["type"] = row < height && col < width ? "grass" : "blocked";
      tiles.push_back(std::move(tile));
    }
  }
  Json map = Json::object();
  map["tiles"] = std::move(tiles);
  return map;
}

// --- Random decks -----------------------------------------------------------------------------------

std::vector<CardRef> UnifiedGameController::_buildDeck(const std::vector<CardRef>& pool, Random& random) const {
  const RandomDeckPools pools = RandomDeckPools::shuffledFrom(pool, random);
  const std::vector<CardRef>& units = pools.units;

  // The size drawn here sets the quotas for each kind. It is a target and not a promise, since a
  // pool with too few cards of a kind leaves its quota unfilled.
  const int size = biasedDeckSize(random);
  const DeckQuotas quotas = DeckQuotas::forSize(size);
  std::vector<CardRef> deck;
  const int unitCount = deckAddCopies(deck, units, quotas.units, DeckQuotas::kMaxUnitCopies);
  const int spellCount = deckAddCopies(deck, pools.spells, quotas.spells, DeckQuotas::kMaxSpellCopies);
  const int itemCount =
      deckAddCopies(deck, pools.itemsInDealingOrder(random), quotas.items, DeckQuotas::kMaxItemCopies);
  const int socketCount = deckAddCopies(deck, pools.sockets, quotas.sockets, DeckQuotas::kMaxSocketCopies);

  // The topping up may go past the share's three copies, never past a card's own deck limit.
  std::vector<CardRef> fillers;
  for (const CardRef& card : units)
    if (!card->deckLimit || std::count(deck.begin(), deck.end(), card) < *card->deckLimit) fillers.push_back(card);
  // Fills up to the minimum size, not to the target drawn above. The loop also ends when no unit
  // may be added any more, so a small pool can give a deck below the minimum.
  while (static_cast<int>(deck.size()) < kMinDeckSize && !fillers.empty()) {
    const auto at = static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(fillers.size())));
    const CardRef card = fillers[at];
    deck.push_back(card);
    // A card leaves the list as soon as it reaches its own limit. With a limit of 4 and three
    // copies in the deck, one more is added and the card is then removed. Cards without a limit
    // stay available.
    if (card->deckLimit && std::count(deck.begin(), deck.end(), card) >= *card->deckLimit)
      fillers.erase(fillers.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // The cards were added kind by kind with copies side by side, so without this the deck would
  // start with its units.
  random.shuffle(deck);
  _log().info(
      fmt::format("[DeckBuilder] Built deck with {} cards (target: {}, units: {}, spells: {}, items: {}, "
                  "sockets: {})",
                  deck.size(), size, unitCount, spellCount, itemCount, socketCount));
  return deck;
}

}  // namespace zv
