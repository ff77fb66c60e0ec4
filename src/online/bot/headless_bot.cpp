/*
 * Plays one side of a networked match with no display, on a match engine of its own. Building
 * resolves the start's cards, sets up the engine and hooks its turn loop to two controllers: the
 * computer opponent plays the bot's side and the remote controller waits for the other side.
 * Actions of the bot are recorded and sent to the server, and the action results that come back
 * are routed to the remote controller or to the bot's own side. The order is build, then keeping
 * the hand, then placement, then the turn loop, which starts when the engine reports the game
 * started.
 */
#include "online/bot/headless_bot.h"

#include <utility>

#include <fmt/format.h>

#include "game/ai/controller/ai_controller.h"
#include "game/core/models/player_state.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/game_connection.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/turn_manager.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

constexpr const char* kHeadlessOwnName = "Bot 2";
constexpr const char* kHeadlessOtherName = "Bot 1";
constexpr const char* kHeadlessSkipBattle = "skip_battle";
constexpr const char* kHeadlessAttack = "attack";

// Finishes without waiting, so the display hooks that return it do not hold up the turn loop.
Task<void> headlessNothingToShow() { co_return; }

// Ids missing from the index are dropped without a word, so the deck can come out shorter than the
// list; repeated ids give repeated cards, and a missing list gives an empty deck.
std::vector<CardRef> headlessDeck(const tsl::ordered_map<std::string, CardRef>& index,
                                  const std::optional<std::vector<std::string>>& ids) {
  std::vector<CardRef> deck;
  if (!ids) return deck;
  for (const std::string& id : *ids) {
    const auto found = index.find(id);
    if (found != index.end()) deck.push_back(found->second);
  }
  return deck;
}

}  // namespace

void applyServerActionForOwnSide(GameManager& manager, const GameActionMessage& action,
                                 const std::function<void(const std::string&)>& log) {
  TurnManager& turns = *manager.turnManager;
  const UnitRef& unit = turns.currentBattleUnit;
  // The unit id must match and the engine must be waiting, or a late result for an earlier unit
  // would end the turn of the unit now in battle.
  if (action.action == kHeadlessSkipBattle && unit && action.unitId == unit->instanceId &&
      turns.isWaitingForBattleAction) {
    manager.skipBattleAction();
    return;
  }
  if (log) log(fmt::format("Server action for own side not applied: {}", action.action));
}

// Any player number other than 1 plays as player2.
HeadlessBot::HeadlessBot(HeadlessBotWiring wiring, int playerNumber)
    : playerNumber(playerNumber),
      side(playerNumber == 1 ? Player::player1 : Player::player2),
      _wiring(std::move(wiring)) {}

HeadlessBot::~HeadlessBot() { dispose(); }

// A missing id and an unknown id look the same to the caller: build() gives up on a null champion
// but passes a null castle on and skips a null relic.
CardRef HeadlessBot::findCard(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  const auto found = _cardIndex.find(*id);
  return found == _cardIndex.end() ? nullptr : found->second;
}

void HeadlessBot::_log(const std::string& line) const {
  if (_wiring.log) _wiring.log(line);
}

std::unique_ptr<HeadlessBot> HeadlessBot::build(HeadlessBotWiring wiring, const GameStartFields& start,
                                                int playerNumber, const std::vector<CardRef>& cards) {
  std::unique_ptr<HeadlessBot> bot(new HeadlessBot(std::move(wiring), playerNumber));
  // Filled before the first findCard(), which reads nothing else. When two cards share an id, the
  // later one wins.
  for (const CardRef& card : cards) bot->_cardIndex.insert_or_assign(card->id, card);

  const CardRef champion1 = bot->findCard(start.p1Champion);
  const CardRef champion2 = bot->findCard(start.p2Champion);
  if (!champion1 || !champion2) {
    bot->_log("ERROR: Could not resolve headless bot champions");
    return nullptr;
  }
  // Both machines must draw the same chance, so the bot does not make up a seed of its own.
  if (!start.seed) {
    bot->_log("[HeadlessBot] ERROR: The game start carries no seed");
    return nullptr;
  }
  std::vector<CardRef> deck1 = headlessDeck(bot->_cardIndex, start.p1Deck);
  std::vector<CardRef> deck2 = headlessDeck(bot->_cardIndex, start.p2Deck);

  // No screen shows this match, so it makes no sound either.
  bot->_manager = std::make_unique<GameManager>(
      bot->_wiring.scheduler, GameManagerOptions{.logSink = bot->_wiring.engineLog, .sound = makeSilentVfxSound()});
  GameManager& manager = *bot->_manager;
  // Seeded before initializeGame(), so that whatever the set-up draws already comes from the
  // server's seed.
  manager.setRandomSeed(static_cast<std::uint64_t>(*start.seed));
  // The names follow the account, not the seat: as player 2 the bot is still "Bot 2" and the first
  // player is "Bot 1".
  const bool ownIsFirst = bot->side == Player::player1;
  manager.initializeGame(
      MatchSide{
          .champion = champion1, .deck = std::move(deck1), .name = ownIsFirst ? kHeadlessOwnName : kHeadlessOtherName},
      MatchSide{
          .champion = champion2, .deck = std::move(deck2), .name = ownIsFirst ? kHeadlessOtherName : kHeadlessOwnName},
      MatchSetupOptions{.isMultiplayer = true,
                        .player1Castle = bot->findCard(start.p1Castle),
                        .player1IsAI = true,
                        .player2Castle = bot->findCard(start.p2Castle),
                        .player2IsAI = true,
                        .wallCard = bot->findCard(std::string(kWallCardId))});
  // The match state is read after initializeGame(). The relics are not part of MatchSide, so they
  // are put on the player states here.
  GameState& match = *manager.gameState;
  if (const CardRef relic = bot->findCard(start.p1Relic)) {
    match.player1.relicCard = relic;
    bot->_log("[HeadlessBot] P1 relic: " + relic->name);
  }
  if (const CardRef relic = bot->findCard(start.p2Relic)) {
    match.player2.relicCard = relic;
    bot->_log("[HeadlessBot] P2 relic: " + relic->name);
  }
  std::vector<CardRef> tokens;
  for (const CardRef& card : cards)
    if (card->isToken()) tokens.push_back(card);
  manager.registerTokenCards(tokens);
  if (!tokens.empty()) bot->_log(fmt::format("[HeadlessBot] Registered {} token cards", tokens.size()));

  // Nothing shows a play here: the engine never waits for a display.
  manager.activationManager->onActivationStarted = [&manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };

  HeadlessBot* self = bot.get();
  bot->_ai = std::make_shared<AIController>(bot->side, manager, AIConfig::matchDefaults(), bot->_wiring.personality);
  bot->_ai->mirroredToPeer = true;
  // Each action overwrites the flag: an attack after which the unit may still walk sets it, and a
  // move that follows clears it again, so _battleUnit() sees the state after the last action.
  bot->_ai->onActionTaken = [self](const GameActionMessage& action) {
    // Asked as the other machines ask it, right after the attack they apply.
    self->_turnLeftOpen =
        action.action == kHeadlessAttack && RemotePlayerController::keepsBattleTurnAfterAttack(
                                                *self->_manager, self->_manager->turnManager->currentBattleUnit);
    self->_send(action);
  };
  bot->_remote = std::make_shared<RemotePlayerController>(
      manager, opponentOf(bot->side),
      [self](const GameMessage& message) {
        // Unit turn messages of the remote side stay here. The others go straight to the
        // connection and not through _send(), so they are not recorded among the bot's own
        // actions.
        if (message.as<UnitTurnMessage>()) return;
        self->_wiring.connection.send(message);
      },
      bot->_wiring.remoteOptions);
  bot->_remote->suppressResults = true;

  TurnManager& turns = *manager.turnManager;
  // Both sides count as computer-played, so that the turn loop hands both to the two hooks below;
  // _mainPhase() and _battleUnit() then tell the bot's side from the other account's.
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseAnnouncement = [](GamePhase) { return headlessNothingToShow(); };
  turns.onZephynShift = [](bool) { return headlessNothingToShow(); };
  turns.waitForAnimations = [&manager] { return manager.matchAnimator().waitForAllAnimations(); };
  turns.onAIMainPhase = [self] { return self->_mainPhase(); };
  turns.onAIBattleUnit = [self](UnitRef unit) { return self->_battleUnit(std::move(unit)); };
  // Over the hand limit the bot trims its own newest cards and tells the server which; the other
  // account chooses its own.
  bot->_remote->wireHandLimitDiscards(turns, bot->side,
                                      [self](const GameActionMessage& discard) { self->_send(discard); });
  // A gambit the bot wins keeps the spell's own choice, which it tells the server; one the other
  // account wins waits for that account's answer.
  bot->_remote->wireGambitAnswers(*manager.spellEffectExecutor, bot->side,
                                  [self](const GameActionMessage& answer) { self->_send(answer); });
  manager.wireHeadlessRuleSlots();
  manager.onGameStarted = [self] {
    // The posted step holds its own copy of the alive flag and reads it before it touches `self`,
    // because the bot may be gone by the time the step runs.
    self->_log("[HeadlessBot] Game ready, starting turn processing");
    // After the step that completed the set-up, so that its last placement leaves first.
    self->_wiring.scheduler.post([self, alive = self->_alive] {
      if (!*alive) return;
      self->_tasks.spawn(self->_manager->startTurnProcessing(), "HeadlessBot.turnProcessing");
    });
  };

  // Replaces the handler the connection had until now, and comes last so that no message reaches a
  // bot whose controllers are not there yet.
  bot->_wiring.connection.onMessage = [self](MessagePtr message) { self->handleMessage(message); };
  return bot;
}

void HeadlessBot::_send(const GameActionMessage& action) {
  // Recorded before it is sent, so that the action is already known when its result comes back.
  _sent.record(action);
  _wiring.connection.send(action);
}

void HeadlessBot::keepHandAndSetUp() {
  GameState& match = *_manager->gameState;
  // The hand is marked as kept in the local engine first, since the check below needs both marks.
  match.getPlayerState(side).hasUsedMulligan = true;
  _send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  // Covers the case where the other hand is kept later. If both routes lead to the placement,
  // `_placed` turns the second call into nothing.
  _remote->onMulliganComplete = [this] { _placeChampionAndCastle(); };
  // The other account's kept hand is already in when the remote side marked it.
  if (match.player1.hasUsedMulligan && match.player2.hasUsedMulligan) {
    _manager->endMulliganPhase();
    _placeChampionAndCastle();
  }
}

void HeadlessBot::_placeChampionAndCastle() {
  // `_placed` is set only once the set-up phase is on, so a call that comes too early does not use
  // up the one placement.
  if (_placed || _disposed || !_manager->isInSetup()) return;
  _placed = true;
  GameManager& manager = *_manager;
  // The placement calls below take no side, so the bot's side is made the current player first.
  manager.gameState->currentPlayer = side;
  const std::vector<Position> championCells = manager.getValidChampionPositions();
  if (championCells.empty()) {
    _log("[HeadlessBot] ERROR: No valid champion positions");
    return;
  }
  // One draw picks the champion's cell and a second one the castle's; with six valid cells the
  // index runs from 0 to 5.
  const Position champion = championCells[static_cast<std::size_t>(
      _wiring.placementRandom.nextInt(static_cast<std::int64_t>(championCells.size())))];
  if (const auto refusal = manager.placeChampionDuringSetup(champion))
    _log("[HeadlessBot] Champion placement error: " + *refusal);
  _send(GameActionMessage::placeChampion(champion.row, champion.col));

  // Asked after the champion is placed, so that the list is taken from the board as it then
  // stands.
  const std::vector<Position> castleCells = manager.getValidCastlePositions();
  if (castleCells.empty()) {
    _log("[HeadlessBot] ERROR: No valid castle positions");
    return;
  }
  const Position castle = castleCells[static_cast<std::size_t>(
      _wiring.placementRandom.nextInt(static_cast<std::int64_t>(castleCells.size())))];
  if (const auto refusal = manager.placeCastleDuringSetup(castle))
    _log("[HeadlessBot] Castle placement error: " + *refusal);
  _send(GameActionMessage::placeCastle(castle.row, castle.col));
  _log("[HeadlessBot] Initialized — champion at " + champion.toString() + ", castle at " + castle.toString());
}

void HeadlessBot::handleMessage(const MessagePtr& message) {
  if (_disposed || !message) return;
  // The end of the match is only logged: the turn loop and the controllers run on until dispose().
  if (const auto* over = message->as<GameOverMessage>()) {
    _log(fmt::format("[HeadlessBot] Game over: winner={}", over->winner));
    return;
  }
  const auto* result = message->as<ActionResultMessage>();
  if (!result) return;
  if (result->player == playerNumber && result->isInvalid()) _log("[HeadlessBot] Action rejected: " + result->action);
  // Results for the other side go to the remote controller, which feeds the waits in _mainPhase()
  // and _battleUnit(). Those for the bot's side are compared with `_sent`, and an action the
  // server took by itself goes to applyServerActionForOwnSide().
  receiveActionResult(*result, OnlineClientResults{.localSide = side,
                                                   .applyOpponentAction =
                                                       [this](const GameActionMessage& action) {
                                                         _remote->suppressResults = true;
                                                         _remote->handleGameAction(action);
                                                       },
                                                   .sentActions = &_sent,
                                                   .applyOwnAction =
                                                       [this](const GameActionMessage& action) {
                                                         applyServerActionForOwnSide(*_manager, action,
                                                                                     [this](const std::string& line) {
                                                                                       _log("[HeadlessBot] " + line);
                                                                                     });
                                                       }});
}

Task<void> HeadlessBot::_mainPhase() {
  // The remote controller plays out the other account's phase from its incoming actions; no end of
  // phase is sent for it, as that is the other account's to send.
  if (_manager->gameState->currentPlayer != side) {
    co_await _remote->processRemoteMainPhase();
    co_return;
  }
  co_await _ai->processTurn();
  // The bot may have been disposed of while the computer opponent was playing; nothing may be sent
  // after that.
  if (_disposed) co_return;
  _send(GameActionMessage::endPhase());
}

Task<void> HeadlessBot::_battleUnit(UnitRef unit) {
  if (!unit) co_return;
  if (unit->owner != side) {
    co_await _remote->processRemoteBattleUnit(std::move(unit));
    co_return;
  }
  // Cleared for each unit, or an attack of the unit before could close this one's turn a second
  // time.
  _turnLeftOpen = false;
  co_await _ai->processBattleUnit(unit);
  if (_disposed) co_return;
  // Three endings: without an attack the turn is skipped here and on the server; after an attack
  // that left the turn open only the server is told; after any other attack neither is needed.
  if (!unit->hasAttacked) _manager->skipBattleAction();
  // The other machines keep an attacker's turn open while it may still walk; close it when no
  // move followed. One that could not walk on had its turn closed by the attack itself.
  if (!unit->hasAttacked || _turnLeftOpen)
    _send(GameActionMessage({.action = kHeadlessSkipBattle, .unitId = unit->instanceId}));
}

void HeadlessBot::dispose() {
  if (_disposed) return;
  // The flags go first, so that a nested call returns at once and resumed or posted steps see that
  // the bot has stopped. The two controllers work on the engine and are therefore disposed of
  // before it.
  _disposed = true;
  *_alive = false;
  if (_ai) _ai->dispose();
  if (_remote) _remote->dispose();
  if (_manager) _manager->dispose();
  _tasks.cancelAll();
}

}  // namespace zv
