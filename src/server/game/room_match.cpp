/*
 * Runs the room's deciding copy of a match on a virtual clock and turns each seat's message into
 * outcomes to relay. The constructor checks both decks, builds the match from the seed and hooks
 * the turn manager's and spell executor's slots to one remote controller per side. From then on
 * apply() drives everything: it checks an action, hands it to the seat's controller, runs the
 * scheduler until idle and returns what the callbacks gathered in _finished. The turn loop starts
 * only once mulligan and set-up are complete. _applying and _relayedEarly carry over between calls
 * while a spell waits for a gambit's answer.
 */
#include "server/game/room_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "core/random/random.h"
#include "game/core/models/player_state.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/turn_manager.h"
#include "server/game/room_checks.h"
#include "vfx/vfx_controller.h"

namespace zv::server {

namespace {

// Stands in for the announcement slots, which must return a task: it ends without waiting on
// anything, so an announcement uses up no virtual time.
Task<void> roomFinished() { co_return; }

using RoomCardsById = std::vector<std::pair<std::string, CardRef>>;

// Scans the catalogue in order and returns the first card with the id, or null when there is none.
// It does not look at the card's kind; callers that need one check it themselves.
CardRef roomCardById(const std::vector<CardRef>& catalogue, std::string_view id) {
  for (const CardRef& card : catalogue)
    if (card->id == id) return card;
  return nullptr;
}

std::vector<CardRef> roomCardsWhere(const std::vector<CardRef>& catalogue,
                                    const std::function<bool(const CardModel&)>& keep) {
  std::vector<CardRef> out;
  for (const CardRef& card : catalogue)
    if (keep(*card)) out.push_back(card);
  return out;
}

// The seat's choice when the catalogue holds it and it is of the kind; else one of the kind drawn
// from the room's generator; none when the catalogue has none of the kind.
CardRef roomPick(const std::vector<CardRef>& catalogue, const std::string& chosen,
                 const std::function<bool(const CardModel&)>& kind, Random& random) {
  // An empty id counts as no choice. An id that is unknown or of another kind is no error here
  // either: it falls through to the draw below.
  if (!chosen.empty()) {
    CardRef card = roomCardById(catalogue, chosen);
    if (card && kind(*card)) return card;
  }
  const std::vector<CardRef> pool = roomCardsWhere(catalogue, kind);
  if (pool.empty()) return nullptr;
  // Only this path takes a number from the generator, so a seat with a valid choice leaves the
  // next draw unchanged. The pool keeps catalogue order, so the same seed gives the same card only
  // with the same catalogue order.
  return pool[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(pool.size())))];
}

// Keeps the seat's order and its repeated ids, since the deal depends on both. An id outside the
// catalogue would put a null card in the deck, so roomDeckRefusal must have passed first.
std::vector<CardRef> roomDeck(const std::vector<CardRef>& catalogue, const PlayerReadyFields& ready) {
  std::vector<CardRef> deck;
  deck.reserve(ready.deckCardIds.size());
  for (const std::string& id : ready.deckCardIds) deck.push_back(roomCardById(catalogue, id));
  return deck;
}

std::string roomCardId(const CardRef& card) { return card ? card->id : std::string(); }

// Any number but 1 becomes player 2, so a caller must have ruled out other seats beforehand, as
// apply() does.
Player roomSide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

}  // namespace

RoomMatch::RoomMatch(const std::vector<CardRef>& catalogue, std::uint64_t seed, const RoomSeatEntry& seat1,
                     const RoomSeatEntry& seat2)
    : _deck1(seat1.ready.deckCardIds),
      _deck2(seat2.ready.deckCardIds),
      _avatar1(seat1.ready.avatar),
      _avatar2(seat2.ready.avatar),
      _seed(seed) {
  // Both checks come before the manager and the controllers exist. A throw here leaves the
  // constructor, so the destructor, which dereferences all three, does not run. The null held deck
  // leaves out the comparison with an account's deck. When both decks are bad, the error names
  // seat 1.
  if (auto refusal = roomDeckRefusal(catalogue, seat1.ready, nullptr))
    throw RoomDeckError{.seat = 1, .reason = *refusal};
  if (auto refusal = roomDeckRefusal(catalogue, seat2.ready, nullptr))
    throw RoomDeckError{.seat = 2, .reason = *refusal};
  // The relic draws have a generator of their own, derived from the seed under a label, apart from
  // the seeding of the manager below.
  Random random = Random::derive(seed, "room-setup");
  std::vector<CardRef> deck1 = roomDeck(catalogue, seat1.ready);
  std::vector<CardRef> deck2 = roomDeck(catalogue, seat2.ready);
  const CardRef champion1 = roomCardById(catalogue, seat1.ready.championId);
  const CardRef champion2 = roomCardById(catalogue, seat2.ready.championId);
  const CardRef castle1 = roomCardById(catalogue, seat1.ready.castleId);
  const CardRef castle2 = roomCardById(catalogue, seat2.ready.castleId);
  const auto isRelic = [](const CardModel& card) { return card.isRelic(); };
  // Seat 1 draws before seat 2, and the order must stay: with no relic named by either seat, seat
  // 1 gets the first draw and seat 2 the second. If only seat 2 names none, it gets the first.
  // Both may end up with the same relic, as the pool is not reduced.
  CardRef relic1 = roomPick(catalogue, seat1.ready.relicId.value_or(""), isRelic, random);
  CardRef relic2 = roomPick(catalogue, seat2.ready.relicId.value_or(""), isRelic, random);

  _manager =
      std::make_unique<GameManager>(_scheduler, GameManagerOptions{.logSink = nullptr, .sound = makeSilentVfxSound()});
  GameManager& manager = *_manager;
  manager.setRandomSeed(seed);
  manager.initializeGame(MatchSide{.champion = champion1, .deck = std::move(deck1), .name = seat1.playerName},
                         MatchSide{.champion = champion2, .deck = std::move(deck2), .name = seat2.playerName},
                         MatchSetupOptions{.isMultiplayer = true,
                                           .player1Castle = castle1,
                                           .player1IsAI = true,
                                           .player2Castle = castle2,
                                           .player2IsAI = true,
                                           .wallCard = roomCardById(catalogue, kWallCardId)});
  GameState& match = *manager.gameState;
  if (relic1) match.player1.relicCard = relic1;
  if (relic2) match.player2.relicCard = relic2;
  manager.registerTokenCards(roomCardsWhere(catalogue, [](const CardModel& card) { return card.isToken(); }));
  // Taken before any action is applied, because the hands change during play while gameStartFor()
  // must go on reporting the dealt sizes.
  _openingHandSizes = {static_cast<std::int64_t>(match.player1.hand.size()),
                       static_cast<std::int64_t>(match.player2.hand.size())};
  _wire();
}

// The order matters: the controllers and the manager are disposed and the turn loop cancelled
// first, then the scheduler runs once more so that whatever this left queued finishes while the
// members it refers to are still alive.
RoomMatch::~RoomMatch() {
  _player1->dispose();
  _player2->dispose();
  _manager->dispose();
  _tasks.cancelAll();
  _scheduler.runUntilIdle();
}

// Must run after initializeGame and before the first action. The callbacks capture this or the
// manager by reference, which is why a RoomMatch cannot be copied.
void RoomMatch::_wire() {
  GameManager& manager = *_manager;
  // Plays show at once: the clients keep their own announcement time.
  manager.activationManager->onActivationStarted = [&manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };
  // The match runs until it waits after each message, so a play never arrives ahead of its main
  // phase; one sent out of turn is refused at once rather than held. The room takes its own
  // fingerprints when it needs them (a whole pass over the match each), so an action takes one only
  // to compare with the one its seat sent.
  const RemotePlayerOptions options{.holdMainPhaseActions = false, .settleUnstampedActions = false};
  _player1 = std::make_unique<RemotePlayerController>(manager, Player::player1, nullptr, options);
  _player2 = std::make_unique<RemotePlayerController>(manager, Player::player2, nullptr, options);
  for (RemotePlayerController* remote : {_player1.get(), _player2.get()}) {
    const int seat = remote->remotePlayer == Player::player1 ? 1 : 2;
    remote->onActionFinished = [this, seat](const GameActionMessage& message,
                                            const std::optional<std::string>& refusal) {
      // Example: seat 1's spell opens a gambit and is relayed at once. When seat 2's answer lets
      // the spell finish, this callback fires for seat 1 with the same message; it matches
      // _applying, so the spell is not reported a second time and both marks are cleared for the
      // next action.
      if (_relayedEarly && _applying && _applying->first == seat && _applying->second == message) {
        // Relayed when its gambit began to wait; what it did since is the gambit's answer.
        _relayedEarly = false;
        _applying.reset();
        return;
      }
      _finished.push_back(RoomActionOutcome{.seat = seat, .action = message, .refusal = refusal});
    };
    remote->onSplit = [this, seat](const MatchSplit& split) {
      // Later differences are dropped, since once the copies have parted the following ones may
      // only be consequences of the first.
      if (!_split) _split = RoomSplit{.seat = seat, .split = split};
    };
  }

  TurnManager& turns = *manager.turnManager;
  // Both sides count as AI, so that their turns go through the AI slots below, which lead to the
  // remote controllers instead of a computer player.
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseAnnouncement = [](GamePhase) { return roomFinished(); };
  turns.onZephynShift = [](bool) { return roomFinished(); };
  turns.waitForAnimations = [&manager] { return manager.matchAnimator().waitForAllAnimations(); };
  // The side is looked up at each call, so this one slot serves both seats as the turn passes
  // between them.
  turns.onAIMainPhase = [this, &manager] { return _remote(manager.gameState->currentPlayer).processRemoteMainPhase(); };
  // Each seat chooses its own discard over the hand limit; the room waits for it.
  turns.isPlayedElsewhere = [](Player) { return true; };
  turns.onRemoteDiscardToHandLimit = [this](PlayerState* side, int count) {
    return _remote(side->player).processRemoteDiscard(count);
  };
  turns.onAIBattleUnit = [this](UnitRef unit) {
    RemotePlayerController& remote = _remote(unit->owner == Player::player1 ? Player::player1 : Player::player2);
    return remote.processRemoteBattleUnit(std::move(unit));
  };
  // The winner of a Joker's Gambit chooses what it keeps; the room waits for its seat's answer.
  // The spell is relayed as the wait begins, so that the seats deal the gambit the answer is for.
  SpellEffectExecutor& spells = *manager.spellEffectExecutor;
  spells.isPlayedElsewhere = [](Player) { return true; };
  spells.onRemoteGambitAnswer = [this](Player winner, std::vector<CardRef> revealed) {
    if (_applying && !_relayedEarly) {
      _relayedEarly = true;
      _finished.push_back(RoomActionOutcome{.seat = _applying->first, .action = _applying->second});
    }
    return _remote(winner).processRemoteGambitAnswer(std::move(revealed));
  };
  manager.wireHeadlessRuleSlots();
}

// Apart from yourPlayer, both seats get the same fields. The seed is cast to a signed number, so
// one of 2^63 or more shows as negative; casting it back to unsigned restores it.
GameStartFields RoomMatch::gameStartFor(int seat) const {
  const GameState& match = *_manager->gameState;
  return GameStartFields{.yourPlayer = seat,
                         .p1Champion = roomCardId(match.player1.championCard),
                         .p2Champion = roomCardId(match.player2.championCard),
                         .p1Castle = roomCardId(match.getCastleCardForPlayer(Player::player1)),
                         .p2Castle = roomCardId(match.getCastleCardForPlayer(Player::player2)),
                         .p1HandSize = _openingHandSizes[0],
                         .p2HandSize = _openingHandSizes[1],
                         .yourHand = std::nullopt,
                         .seed = static_cast<std::int64_t>(_seed),
                         .p1Deck = _deck1,
                         .p2Deck = _deck2,
                         .p1Relic = match.player1.relicCard ? std::optional(match.player1.relicCard->id) : std::nullopt,
                         .p2Relic = match.player2.relicCard ? std::optional(match.player2.relicCard->id) : std::nullopt,
                         .p1Avatar = _avatar1,
                         .p2Avatar = _avatar2};
}

// The outcomes may belong to either seat and may be none, for example when the action is still
// waiting inside the match. A seat other than 1 or 2 also gets an empty answer.
std::vector<RoomActionOutcome> RoomMatch::apply(int seat, const GameActionMessage& action) {
  _finished.clear();
  if (seat != 1 && seat != 2) return {};
  RemotePlayerController& player = _remote(roomSide(seat));
  // Builds the answer directly, without touching _finished or the match, so a refused action
  // changes nothing on the board.
  const auto refuse = [&](std::string reason) {
    return std::vector<RoomActionOutcome>{
        RoomActionOutcome{.seat = seat, .action = action, .refusal = std::move(reason)}};
  };
  const RoomActionCheck check = roomCheckAction(*_manager, player, action);
  if (check.verdict == RoomActionCheck::Verdict::ignore) return {};
  if (check.verdict == RoomActionCheck::Verdict::refuse) return refuse(check.reason);
  // A spell still waiting on a gambit's answer keeps its place as the action being applied.
  if (!_relayedEarly) _applying.emplace(seat, action);
  // Handing over the action may only queue work; the effects and the callbacks that fill _finished
  // are complete once the scheduler is idle. That is why _applying is cleared after the run, and
  // kept if the spell is still waiting.
  player.handleGameAction(action);
  _scheduler.runUntilIdle();
  if (!_relayedEarly) _applying.reset();
  _startLoopOnceSetUp();
  return std::exchange(_finished, {});
}

// Called after each applied action, because any of them may be the one that completes the set-up.
// It returns early until the mulligan is over and the set-up has reached its last step.
void RoomMatch::_startLoopOnceSetUp() {
  if (_loopStarted || _manager->isInMulliganPhase()) return;
  if (_manager->setupSubPhase() != SetupSubPhase::complete) return;
  // Set before the loop is spawned, so that a second turn loop can never be started on the same
  // match.
  _loopStarted = true;
  _tasks.spawn(_manager->startTurnProcessing(), "RoomMatch.turnLoop");
  // Runs the new loop up to its first wait, so the next message finds the match already waiting
  // for a seat.
  _scheduler.runUntilIdle();
}

std::optional<std::pair<int, std::string>> RoomMatch::waitingBattleUnit() const {
  for (const RemotePlayerController* remote : {_player1.get(), _player2.get()}) {
    if (!remote->isBattleWaitPending()) continue;
    const UnitRef& unit = _manager->turnManager->currentBattleUnit;
    if (!unit) continue;
    return std::pair<int, std::string>(remote->remotePlayer == Player::player1 ? 1 : 2, unit->instanceId);
  }
  return std::nullopt;
}

// Indices and ids are built in step, so entry n of one describes the same card as entry n of the
// other: indices 6 and 7 give the ids of hand[6] and hand[7].
GameActionMessage roomNewestCardsDiscard(const PlayerState& side) {
  const std::vector<int> indices = side.newestOverHandLimit();
  std::vector<std::string> ids;
  for (const int index : indices) ids.push_back(side.hand[static_cast<std::size_t>(index)]->id);
  return GameActionMessage::discard(indices, ids);
}

std::optional<std::pair<int, int>> RoomMatch::waitingDiscard() const {
  for (const RemotePlayerController* remote : {_player1.get(), _player2.get()})
    if (const std::optional<int> count = remote->pendingDiscardCount())
      return std::pair<int, int>(remote->remotePlayer == Player::player1 ? 1 : 2, *count);
  return std::nullopt;
}

std::optional<int> RoomMatch::waitingGambitAnswer() const {
  for (const RemotePlayerController* remote : {_player1.get(), _player2.get()})
    if (remote->isGambitAnswerPending()) return remote->remotePlayer == Player::player1 ? 1 : 2;
  return std::nullopt;
}

bool RoomMatch::isOver() const { return _manager->gameState->isGameOver(); }

// Callers must tell an unset result from 0: unset means the match goes on, while 0 means it ended
// without a winner.
std::optional<int> RoomMatch::winnerSeat() const {
  const GameOverResult result = _manager->gameState->checkGameOver();
  if (!result.isOver) return std::nullopt;
  if (!result.winner) return 0;
  return *result.winner == Player::player1 ? 1 : 2;
}

std::string RoomMatch::overReason() const { return _manager->gameState->checkGameOver().reason.value_or(""); }

std::uint64_t RoomMatch::fingerprint() const { return _manager->gameState->fingerprint(); }

std::uint64_t RoomMatch::sharedFingerprint() const { return _manager->gameState->sharedFingerprint(); }

int RoomMatch::turnNumber() const { return _manager->gameState->turnNumber; }

}  // namespace zv::server
