#include "server/game/room_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "core/random/random.h"
#include "game/core/models/player_state.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/orchestration/turn_manager.h"
#include "vfx/vfx_controller.h"

namespace zv::server {

namespace {

Task<void> roomFinished() { co_return; }

using RoomCardsById = std::vector<std::pair<std::string, CardRef>>;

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

bool roomIsHero(const CardModel& card) {
  return card.isUnit() && card.stats && card.stats->isHeroUnit && !card.isToken();
}
bool roomIsCastle(const CardModel& card) { return card.isUnit() && card.stats && card.stats->isCastle; }

// The seat's choice when the catalogue holds it and it is of the kind; else one of the kind drawn
// from the room's generator; none when the catalogue has none of the kind.
CardRef roomPick(const std::vector<CardRef>& catalogue, const std::string& chosen,
                 const std::function<bool(const CardModel&)>& kind, Random& random) {
  if (!chosen.empty()) {
    CardRef card = roomCardById(catalogue, chosen);
    if (card && kind(*card)) return card;
  }
  const std::vector<CardRef> pool = roomCardsWhere(catalogue, kind);
  if (pool.empty()) return nullptr;
  return pool[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(pool.size())))];
}

std::vector<CardRef> roomDeck(const std::vector<CardRef>& catalogue, const RoomSeatEntry& seat, int number) {
  const auto& ids = seat.ready.deckCardIds;
  const auto size = static_cast<int>(ids.size());
  if (size < RoomMatch::kMinDeckSize || size > RoomMatch::kMaxDeckSize)
    throw RoomDeckError{fmt::format("Invalid deck: player {} brought {} cards ({} to {} allowed)", number, size,
                                    RoomMatch::kMinDeckSize, RoomMatch::kMaxDeckSize)};
  std::vector<CardRef> deck;
  deck.reserve(ids.size());
  for (const std::string& id : ids) {
    CardRef card = roomCardById(catalogue, id);
    if (!card || card->isToken()) throw RoomDeckError{fmt::format("Invalid deck: unknown card \"{}\"", id)};
    deck.push_back(std::move(card));
  }
  return deck;
}

std::vector<std::string> roomDealt(const PlayerState& side) {
  std::vector<std::string> ids;
  for (const CardRef& card : side.hand) ids.push_back(card->id);
  for (const CardRef& card : side.deck) ids.push_back(card->id);
  return ids;
}

std::string roomCardId(const CardRef& card) { return card ? card->id : std::string(); }

Player roomSide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

// The unit an action makes act, for the actions that name one; a spell's unit is its target.
std::optional<std::string> roomActingUnitId(const GameActionMessage& action) {
  static constexpr std::string_view kUnitActions[] = {"move",         "skip_battle",      "battle_ability", "use_item",
                                                      "unequip_item", "activate_ability", "demolish_wall"};
  if (action.action == "attack") return action.attackerId;
  for (const std::string_view name : kUnitActions)
    if (action.action == name) return action.unitId;
  return std::nullopt;
}

}  // namespace

RoomMatch::RoomMatch(const std::vector<CardRef>& catalogue, std::uint64_t seed, const RoomSeatEntry& seat1,
                     const RoomSeatEntry& seat2)
    : _seed(seed) {
  Random random = Random::derive(seed, "room-setup");
  std::vector<CardRef> deck1 = roomDeck(catalogue, seat1, 1);
  std::vector<CardRef> deck2 = roomDeck(catalogue, seat2, 2);
  CardRef champion1 = roomPick(catalogue, seat1.ready.championId, roomIsHero, random);
  CardRef champion2 = roomPick(catalogue, seat2.ready.championId, roomIsHero, random);
  if (!champion1 || !champion2) throw RoomDeckError{"Invalid deck: no champion"};
  CardRef castle1 = roomPick(catalogue, seat1.ready.castleId, roomIsCastle, random);
  CardRef castle2 = roomPick(catalogue, seat2.ready.castleId, roomIsCastle, random);
  const auto isRelic = [](const CardModel& card) { return card.isRelic(); };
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
  _dealt1 = roomDealt(match.player1);
  _dealt2 = roomDealt(match.player2);
  _wire();
}

RoomMatch::~RoomMatch() {
  _player1->dispose();
  _player2->dispose();
  _manager->dispose();
  _tasks.cancelAll();
  _scheduler.runUntilIdle();
}

void RoomMatch::_wire() {
  GameManager& manager = *_manager;
  // Plays show at once: the clients keep their own announcement time.
  manager.activationManager->onActivationStarted = [&manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };
  // The match runs until it waits after each message, so a play never arrives ahead of its main
  // phase; one sent out of turn is refused at once rather than held.
  const RemotePlayerOptions options{.battleTurnTimeLimit = false, .holdMainPhaseActions = false};
  _player1 = std::make_unique<RemotePlayerController>(manager, Player::player1, nullptr, options);
  _player2 = std::make_unique<RemotePlayerController>(manager, Player::player2, nullptr, options);
  for (RemotePlayerController* remote : {_player1.get(), _player2.get()}) {
    const int seat = remote->remotePlayer == Player::player1 ? 1 : 2;
    remote->onActionFinished = [this, seat](const GameActionMessage& message,
                                            const std::optional<std::string>& refusal) {
      _finished.push_back(RoomActionOutcome{.seat = seat, .action = message, .refusal = refusal});
    };
  }

  TurnManager& turns = *manager.turnManager;
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseAnnouncement = [](GamePhase) { return roomFinished(); };
  turns.onZephynShift = [](bool) { return roomFinished(); };
  turns.waitForAnimations = [&manager] { return manager.matchAnimator().waitForAllAnimations(); };
  turns.onAIMainPhase = [this, &manager] { return _remote(manager.gameState->currentPlayer).processRemoteMainPhase(); };
  turns.onAIBattleUnit = [this](UnitRef unit) {
    RemotePlayerController& remote = _remote(unit->owner == Player::player1 ? Player::player1 : Player::player2);
    return remote.processRemoteBattleUnit(std::move(unit));
  };
  manager.wireHeadlessRuleSlots();
}

GameStartFields RoomMatch::gameStartFor(int seat) const {
  const GameState& match = *_manager->gameState;
  return GameStartFields{.yourPlayer = seat,
                         .p1Champion = roomCardId(match.player1.championCard),
                         .p2Champion = roomCardId(match.player2.championCard),
                         .p1Castle = roomCardId(match.getCastleCardForPlayer(Player::player1)),
                         .p2Castle = roomCardId(match.getCastleCardForPlayer(Player::player2)),
                         .p1HandSize = static_cast<std::int64_t>(match.player1.hand.size()),
                         .p2HandSize = static_cast<std::int64_t>(match.player2.hand.size()),
                         .yourHand = std::nullopt,
                         .seed = static_cast<std::int64_t>(_seed),
                         .p1Deck = _dealt1,
                         .p2Deck = _dealt2,
                         .p1Relic = match.player1.relicCard ? std::optional(match.player1.relicCard->id) : std::nullopt,
                         .p2Relic = match.player2.relicCard ? std::optional(match.player2.relicCard->id) : std::nullopt,
                         .p1Avatar = std::nullopt,
                         .p2Avatar = std::nullopt};
}

std::vector<RoomActionOutcome> RoomMatch::apply(int seat, const GameActionMessage& action) {
  _finished.clear();
  // A unit of the other side is refused at once, also for a battle action that would otherwise wait
  // in the queue for its unit's turn.
  if (const auto unitId = roomActingUnitId(action)) {
    const UnitRef unit = _manager->gameState->unitById(*unitId);
    if (unit && unit->owner != roomSide(seat))
      return {RoomActionOutcome{.seat = seat, .action = action, .refusal = "Not your unit"}};
  }
  if (seat == 1 || seat == 2) {
    _remote(roomSide(seat)).handleGameAction(action);
    _scheduler.runUntilIdle();
    _startLoopOnceSetUp();
  }
  return std::exchange(_finished, {});
}

void RoomMatch::_startLoopOnceSetUp() {
  if (_loopStarted || _manager->isInMulliganPhase()) return;
  if (_manager->setupSubPhase() != SetupSubPhase::complete) return;
  _loopStarted = true;
  _tasks.spawn(_manager->startTurnProcessing(), "RoomMatch.turnLoop");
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

bool RoomMatch::isOver() const { return _manager->gameState->isGameOver(); }

std::optional<int> RoomMatch::winnerSeat() const {
  const GameOverResult result = _manager->gameState->checkGameOver();
  if (!result.isOver) return std::nullopt;
  if (!result.winner) return 0;
  return *result.winner == Player::player1 ? 1 : 2;
}

std::string RoomMatch::overReason() const { return _manager->gameState->checkGameOver().reason.value_or(""); }

std::uint64_t RoomMatch::fingerprint() const { return _manager->gameState->fingerprint(); }

int RoomMatch::turnNumber() const { return _manager->gameState->turnNumber; }

}  // namespace zv::server
