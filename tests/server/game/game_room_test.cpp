// A two-seat room of the online game server, driven as its sockets would drive it: joins, readies,
// actions, drops and returns, with the time passed in.
#include "server/game/game_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "vfx/vfx_controller.h"

namespace zv::server {
namespace {

// The shipped catalogue, loaded once for the suite.
const std::vector<CardRef>& roomCatalogue() {
  static const std::vector<CardRef> cards = [] {
    zv::test::DatabaseSandbox sandbox;
    return zv::test::loadShippedCatalogue(sandbox);
  }();
  return cards;
}

// `size` cheap plain units of the catalogue, two copies each.
std::vector<std::string> roomDeckIds(std::size_t size) {
  std::vector<std::string> ids;
  for (const CardRef& card : roomCatalogue()) {
    if (!card->isUnit() || card->isToken() || !card->stats || card->stats->isHeroUnit || card->stats->isCastle ||
        card->cost > 3)
      continue;
    ids.push_back(card->id);
    ids.push_back(card->id);
  }
  std::vector<std::string> deck;
  for (std::size_t i = 0; deck.size() < size; ++i) deck.push_back(ids[i % ids.size()]);
  return deck;
}

PlayerReadyFields roomReady(std::size_t deckSize = 60) {
  return PlayerReadyFields{.championId = "", .castleId = "", .deckCardIds = roomDeckIds(deckSize)};
}

// The `skip`-th card of the catalogue that is of the kind.
std::string roomCardOfKind(const std::function<bool(const CardModel&)>& kind, std::size_t skip = 0) {
  for (const CardRef& card : roomCatalogue()) {
    if (!kind(*card)) continue;
    if (skip-- == 0) return card->id;
  }
  ADD_FAILURE() << "the catalogue lacks the kind";
  return {};
}
bool roomIsChampion(const CardModel& card) {
  return card.isUnit() && card.stats && card.stats->isHeroUnit && !card.isToken();
}
bool roomIsCastle(const CardModel& card) { return card.isUnit() && card.stats && card.stats->isCastle; }
bool roomIsRelic(const CardModel& card) { return card.isRelic(); }

CardRef roomCard(const std::string& id) {
  for (const CardRef& card : roomCatalogue())
    if (card->id == id) return card;
  return nullptr;
}

// The room with two recording sockets: connection 1 is seat 1's, 2 seat 2's (3 and up are later
// sockets).
class GameRoomTest : public ::testing::Test {
 protected:
  GameRoomTest()
      : room("room-1", roomCatalogue(),
             GameRoomHooks{
                 .send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); },
                 .close = [this](RoomConnectionId socket) { closed.push_back(socket); },
                 .drawSeed = [] { return std::uint64_t{0x1'2345'6789}; },
                 .onGameOver = [this](int winner, const std::string& reason) { results.emplace_back(winner, reason); },
                 .onAbandoned = [this](const std::string& reason) { abandoned.push_back(reason); }}) {}

  // The decoded messages a socket got, taken out of the record.
  std::vector<MessagePtr> take(RoomConnectionId socket) {
    std::vector<MessagePtr> out;
    for (const std::string& text : sent[socket]) out.push_back(GameMessage::decode(text));
    sent[socket].clear();
    return out;
  }
  std::vector<std::string> types(RoomConnectionId socket) {
    std::vector<std::string> out;
    for (const MessagePtr& message : take(socket)) out.emplace_back(message->type());
    return out;
  }

  void send(RoomConnectionId socket, const GameMessage& message) { room.receive(socket, message.toJson().dump(), now); }

  void joinBoth() {
    room.joinSeat(1, 1, "Ada", now);
    room.joinSeat(2, 2, "Bo", now);
  }
  void startMatch() {
    joinBoth();
    send(1, PlayerReady(roomReady()));
    send(2, PlayerReady(roomReady()));
    take(1);
    take(2);
  }
  void keepBothHands() {
    send(1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
    send(2, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  }
  // Both sides place their champion and castle on the first cells the match offers.
  void setUpBoth() {
    keepBothHands();
    const GameManager& engine = room.match()->engine();
    for (int seat = 1; seat <= 2; ++seat) {
      const Player side = seat == 1 ? Player::player1 : Player::player2;
      const Position champion = engine.setupExecutor->validChampionPositionsFor(side).front();
      send(seat,
           GameActionMessage({.action = "place_champion", .position = WirePosition(champion), .cardId = "champion"}));
      const Position castle = engine.setupExecutor->validCastlePositionsFor(side).front();
      send(seat, GameActionMessage({.action = "place_castle", .position = WirePosition(castle), .cardId = "castle"}));
    }
  }

  // Ends main phases until a battle unit waits on its seat: that seat and unit.
  std::pair<int, std::string> untilABattleUnitWaits() {
    for (int guard = 0; guard < 20; ++guard) {
      if (const auto waiting = room.match()->waitingBattleUnit()) return *waiting;
      const Player current = room.match()->engine().gameState->currentPlayer;
      send(current == Player::player1 ? 1 : 2, GameActionMessage::endPhase());
    }
    ADD_FAILURE() << "no battle unit waited";
    return {};
  }
  std::vector<ActionResultFields> resultsIn(const std::vector<MessagePtr>& messages) {
    std::vector<ActionResultFields> out;
    for (const MessagePtr& message : messages)
      if (const auto* result = dynamic_cast<const ActionResultMessage*>(message.get())) out.push_back(*result);
    return out;
  }

  std::int64_t now = 1'000;
  std::map<RoomConnectionId, std::vector<std::string>> sent;
  std::vector<RoomConnectionId> closed;
  std::vector<std::pair<int, std::string>> results;
  std::vector<std::string> abandoned;
  GameRoom room;
};

TEST_F(GameRoomTest, SeatsAreAcceptedAndBothReadiesStartOneMatchForBoth) {
  joinBoth();
  const auto first = take(1);
  ASSERT_EQ(first.size(), 1u);
  const auto& accepted = dynamic_cast<const JoinAccepted&>(*first.front());
  EXPECT_EQ(accepted.playerNumber, 1);
  EXPECT_EQ(accepted.roomId, "room-1");
  EXPECT_EQ(dynamic_cast<const JoinAccepted&>(*take(2).front()).playerNumber, 2);

  // Seat 1 names everything and brings an avatar; seat 2 names nothing, so the room picks for it.
  PlayerReadyFields one = roomReady(70);
  one.championId = roomCardOfKind(roomIsChampion, 1);
  one.castleId = roomCardOfKind(roomIsCastle, 1);
  one.relicId = roomCardOfKind(roomIsRelic, 1);
  one.avatar = Json{{"hat", "crown"}};
  std::reverse(one.deckCardIds.begin(), one.deckCardIds.end());
  const PlayerReadyFields two = roomReady();
  send(1, PlayerReady(one));
  EXPECT_TRUE(sent[1].empty()) << "nothing starts before the second seat is ready";
  send(2, PlayerReady(two));
  const auto start1 = take(1);
  const auto start2 = take(2);
  ASSERT_FALSE(start1.empty());
  ASSERT_FALSE(start2.empty());
  const auto& got1 = dynamic_cast<const GameStartMessage&>(*start1.front());
  const auto& got2 = dynamic_cast<const GameStartMessage&>(*start2.front());

  const GameState& match = *room.match()->engine().gameState;
  ASSERT_TRUE(match.player2.championCard && match.getCastleCardForPlayer(Player::player2) && match.player2.relicCard)
      << "every id is there, so no client picks anything itself";
  const GameStartFields expected{.yourPlayer = 1,
                                 .p1Champion = one.championId,
                                 .p2Champion = match.player2.championCard->id,
                                 .p1Castle = one.castleId,
                                 .p2Castle = match.getCastleCardForPlayer(Player::player2)->id,
                                 .p1HandSize = kOpeningHandSize,
                                 .p2HandSize = kOpeningHandSize,
                                 .yourHand = std::nullopt,
                                 // The seed keeps to 32 bits.
                                 .seed = std::int64_t{0x2345'6789},
                                 // Each deck as its seat sent it: a client shuffles and deals it as the room did.
                                 .p1Deck = one.deckCardIds,
                                 .p2Deck = two.deckCardIds,
                                 .p1Relic = one.relicId,
                                 .p2Relic = match.player2.relicCard->id,
                                 .p1Avatar = one.avatar,
                                 .p2Avatar = std::nullopt};
  EXPECT_EQ(static_cast<const GameStartFields&>(got1), expected);
  GameStartFields expected2 = expected;
  expected2.yourPlayer = 2;
  EXPECT_EQ(static_cast<const GameStartFields&>(got2), expected2);
}

// A client builds its match from "game_start" as the room built its own: the same seed, the same
// decks in the same order, so the same shuffles deal the same hands.
TEST_F(GameRoomTest, AClientBuildingItsMatchFromTheStartDealsTheRoomsHandsAndDecks) {
  joinBoth();
  take(2);
  send(1, PlayerReady(roomReady(64)));
  send(2, PlayerReady(roomReady(80)));
  const auto got = take(2);
  ASSERT_FALSE(got.empty());
  const GameStartFields start = dynamic_cast<const GameStartMessage&>(*got.front());
  const auto deckOf = [](const std::vector<std::string>& ids) {
    std::vector<CardRef> deck;
    for (const std::string& id : ids) deck.push_back(roomCard(id));
    return deck;
  };
  VirtualScheduler scheduler;
  GameManager client(scheduler, GameManagerOptions{.logSink = nullptr, .sound = makeSilentVfxSound()});
  client.setRandomSeed(static_cast<std::uint64_t>(*start.seed));
  client.initializeGame(MatchSide{.champion = roomCard(start.p1Champion), .deck = deckOf(*start.p1Deck), .name = "Ada"},
                        MatchSide{.champion = roomCard(start.p2Champion), .deck = deckOf(*start.p2Deck), .name = "Bo"},
                        MatchSetupOptions{.isMultiplayer = true,
                                          .player1Castle = roomCard(start.p1Castle),
                                          .player1IsAI = true,
                                          .player2Castle = roomCard(start.p2Castle),
                                          .player2IsAI = true,
                                          .wallCard = roomCard(std::string(kWallCardId))});
  const GameState& server = *room.match()->engine().gameState;
  const auto ids = [](const std::vector<CardRef>& cards) {
    std::vector<std::string> out;
    for (const CardRef& card : cards) out.push_back(card->id);
    return out;
  };
  EXPECT_EQ(ids(client.gameState->player1.hand), ids(server.player1.hand));
  EXPECT_EQ(ids(client.gameState->player2.hand), ids(server.player2.hand));
  EXPECT_EQ(ids(client.gameState->player1.deck), ids(server.player1.deck));
  EXPECT_EQ(ids(client.gameState->player2.deck), ids(server.player2.deck));
  EXPECT_EQ(static_cast<std::int64_t>(server.player2.hand.size()), start.p2HandSize);
  client.dispose();
}

TEST_F(GameRoomTest, ADeckThatCannotBePlayedIsRefusedToItsSeatAloneAndAPlayableOneStartsTheMatch) {
  PlayerReadyFields unknownCard = roomReady();
  unknownCard.deckCardIds.back() = "no_such_card";
  for (const PlayerReadyFields& bad : {roomReady(59), roomReady(101), unknownCard}) {
    GameRoom other(
        "room-2", roomCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); }});
    other.joinSeat(1, 11, "Ada", now);
    other.joinSeat(2, 12, "Bo", now);
    sent.clear();
    other.receive(11, PlayerReady(roomReady()).toJson().dump(), now);
    other.receive(12, PlayerReady(bad).toJson().dump(), now);
    const std::size_t size = bad.deckCardIds.size();
    ASSERT_EQ(sent[12].size(), 1u) << size;
    const auto rejected = GameMessage::decode(sent[12].front());
    EXPECT_EQ(dynamic_cast<const JoinRejected&>(*rejected).reason, "Invalid deck");
    EXPECT_TRUE(sent[11].empty()) << "the other seat hears nothing and keeps waiting";
    EXPECT_FALSE(other.hasStarted());

    other.receive(12, PlayerReady(roomReady()).toJson().dump(), now);
    EXPECT_TRUE(other.hasStarted()) << size;
    ASSERT_FALSE(sent[11].empty());
    EXPECT_EQ(GameMessage::decode(sent[11].front())->type(), GameStartMessage::kType);
  }
}

TEST_F(GameRoomTest, AcceptedActionsReachBothSeatsInOrderAndRefusalsOnlyTheSender) {
  startMatch();
  keepBothHands();
  // Each keep is echoed to both seats, in acceptance order.
  for (RoomConnectionId socket : {1u, 2u}) {
    const auto got = take(socket);
    ASSERT_EQ(got.size(), 2u) << socket;
    const auto& first = dynamic_cast<const ActionResultMessage&>(*got[0]);
    const auto& second = dynamic_cast<const ActionResultMessage&>(*got[1]);
    EXPECT_EQ(first.player, 1);
    EXPECT_EQ(first.action, "mulligan_done");
    EXPECT_EQ(first.result, "success");
    EXPECT_EQ(second.player, 2);
  }
  EXPECT_EQ(room.match()->engine().gameState->phase, GamePhase::setup);

  // A champion cell the rules refuse: only the sender hears why.
  send(1, GameActionMessage({.action = "place_champion", .position = WirePosition(0, 0), .cardId = "champion"}));
  const auto refused = take(1);
  ASSERT_EQ(refused.size(), 1u);
  const auto& invalid = dynamic_cast<const ActionResultMessage&>(*refused.front());
  EXPECT_EQ(invalid.result, "invalid");
  EXPECT_TRUE(invalid.reason.has_value());
  EXPECT_TRUE(sent[2].empty());
}

TEST_F(GameRoomTest, AMoveOfTheOtherSeatsUnitIsRefusedAsNotYourUnit) {
  startMatch();
  setUpBoth();
  take(1);
  take(2);
  ASSERT_EQ(room.match()->engine().gameState->phase, GamePhase::mainPhase);
  const std::string enemyChampion = room.match()->engine().gameState->player2.championUnit->instanceId;
  send(1, GameActionMessage({.action = "move", .unitId = enemyChampion, .to = WirePosition(7, 7)}));
  const auto got = take(1);
  ASSERT_EQ(got.size(), 1u);
  const auto& result = dynamic_cast<const ActionResultMessage&>(*got.front());
  EXPECT_EQ(result.result, "invalid");
  EXPECT_EQ(result.reason, "Not your unit");
  EXPECT_TRUE(sent[2].empty());
}

TEST_F(GameRoomTest, TheTurnLoopRunsOnAcceptedEndsOfPhaseWithAHashEachTurn) {
  joinBoth();
  take(1);
  take(2);
  send(1, PlayerReady(roomReady()));
  send(2, PlayerReady(roomReady()));
  std::vector<std::int64_t> hashedTurns;
  const auto collectHashes = [&] {
    for (const MessagePtr& message : take(2))
      if (const auto* hash = dynamic_cast<const StateHashMessage*>(message.get())) hashedTurns.push_back(hash->turn);
  };
  collectHashes();
  EXPECT_EQ(hashedTurns, std::vector<std::int64_t>{room.match()->turnNumber()}) << "the first turn has its hash";
  setUpBoth();
  const int before = room.match()->turnNumber();
  // Both main phases end, then the shared battle phase asks for each unit: all of them wait.
  for (int guard = 0; guard < 40 && room.match()->turnNumber() < before + 2; ++guard) {
    if (const auto waiting = room.match()->waitingBattleUnit()) {
      send(static_cast<RoomConnectionId>(waiting->first),
           GameActionMessage({.action = "skip_battle", .unitId = waiting->second}));
    } else {
      const Player current = room.match()->engine().gameState->currentPlayer;
      send(current == Player::player1 ? 1 : 2, GameActionMessage({.action = "end_phase"}));
    }
    collectHashes();
  }
  ASSERT_EQ(room.match()->turnNumber(), before + 2);
  EXPECT_EQ(hashedTurns, (std::vector<std::int64_t>{before, before + 1, before + 2})) << "one a turn";
}

// The clients' own limit lets a silent remote unit wait after 30 s; the room decides a margin later,
// so that its "skip_battle" confirms the clients' and a seat's own late skip cannot act for a later unit.
TEST_F(GameRoomTest, ABattleUnitLeftSilentWaitsAfterTheClientsLimitAndItsMarginAndALateSkipIsRefused) {
  startMatch();
  setUpBoth();
  const auto [seat, unitId] = untilABattleUnitWaits();
  const RoomConnectionId silent = static_cast<RoomConnectionId>(seat);
  const RoomConnectionId other = silent == 1 ? 2 : 1;
  take(1);
  take(2);
  EXPECT_GT(GameRoom::kBattleTurnLimitMs, RemotePlayerOptions{}.battleTurnLimitMs);
  room.tick(now + GameRoom::kBattleTurnLimitMs - 1);
  EXPECT_TRUE(resultsIn(take(1)).empty() && resultsIn(take(2)).empty());
  EXPECT_EQ(room.match()->waitingBattleUnit(), std::make_pair(seat, unitId));

  room.tick(now + GameRoom::kBattleTurnLimitMs);
  for (const RoomConnectionId socket : {silent, other}) {
    const auto relayed = resultsIn(take(socket));
    ASSERT_EQ(relayed.size(), 1u) << socket;
    EXPECT_EQ(relayed.front().player, seat);
    EXPECT_EQ(relayed.front().action, "skip_battle");
    EXPECT_EQ(relayed.front().result, "success");
    EXPECT_EQ(relayed.front().unitId, unitId) << "names the unit, so a client whose limit came first can tell";
  }
  const auto next = room.match()->waitingBattleUnit();
  ASSERT_NE(next, std::make_optional(std::make_pair(seat, unitId)));

  // The seat's own skip comes after the room's: refused to it alone, and the next unit still waits.
  send(silent, GameActionMessage({.action = "skip_battle", .unitId = unitId}));
  const auto refused = resultsIn(take(silent));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused.front().result, "invalid");
  EXPECT_EQ(refused.front().reason, "Not this unit's turn in battle phase");
  EXPECT_TRUE(sent[other].empty());
  EXPECT_EQ(room.match()->waitingBattleUnit(), next);
}

struct RoomRefusalCase {
  std::string name;
  GameActionMessage action;
  std::string reason;
};

// Refusals that the room makes before its match sees the action: none may be kept for later.
TEST_F(GameRoomTest, AnActionThatCannotActNowIsRefusedToItsSenderAloneAndNotKeptForLater) {
  startMatch();
  setUpBoth();
  take(1);
  take(2);
  const GameState& match = *room.match()->engine().gameState;
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  const RoomConnectionId current = match.currentPlayer == Player::player1 ? 1 : 2;
  const std::string ownChampion =
      (match.currentPlayer == Player::player1 ? match.player1 : match.player2).championUnit->instanceId;
  const std::vector<RoomRefusalCase> cases{
      {"an action name the protocol lacks", GameActionMessage({.action = "fly"}), "Unknown action: fly"},
      {"a skip outside the battle phase", GameActionMessage({.action = "skip_battle", .unitId = ownChampion}),
       "Not this unit's turn in battle phase"},
      {"a skip naming no unit", GameActionMessage({.action = "skip_battle"}), "Not this unit's turn in battle phase"},
      {"a move before the unit's battle turn", GameActionMessage::move(ownChampion, 7, 7),
       "Not this unit's turn in battle phase"}};
  for (const RoomRefusalCase& refusal : cases) {
    send(current, refusal.action);
    const auto got = resultsIn(take(current));
    ASSERT_EQ(got.size(), 1u) << refusal.name;
    EXPECT_EQ(got.front().result, "invalid") << refusal.name;
    EXPECT_EQ(got.front().reason, refusal.reason) << refusal.name;
    EXPECT_TRUE(sent[current == 1 ? 2 : 1].empty()) << refusal.name;
  }
  // The first battle turn of the side then waits for its own action: nothing refused acts for it.
  const auto [seat, unitId] = untilABattleUnitWaits();
  take(1);
  take(2);
  EXPECT_EQ(room.match()->waitingBattleUnit(), std::make_pair(seat, unitId));
}

TEST_F(GameRoomTest, ASeatBackWithinTheGraceGetsWhatItMissedInOrder) {
  startMatch();
  room.disconnected(2, now);
  EXPECT_TRUE(room.isSeatAway(2));
  keepBothHands();  // seat 2's own keep comes from nowhere now: only seat 1's counts
  now += 14'000;
  room.tick(now);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(room.resumeSeat(2, 3, now));
  const auto got = take(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*got.front()).player, 1);

  // A newer socket on the seat's address takes it over from one that still holds it, noticed or not.
  EXPECT_TRUE(room.resumeSeat(2, 4, now));
  EXPECT_EQ(closed, std::vector<RoomConnectionId>{3});
  EXPECT_EQ(room.seatOf(4), 2);
  EXPECT_EQ(room.seatOf(3), 0);
  EXPECT_TRUE(take(4).empty()) << "socket 3 had everything";
  take(1);
  send(2, GameActionMessage::endPhase());
  send(3, GameActionMessage::endPhase());
  EXPECT_TRUE(take(1).empty()) << "the old sockets speak for nobody";

  GameRoom fresh("room-3", roomCatalogue(), GameRoomHooks{});
  fresh.joinSeat(2, 21, "Bo", now);
  EXPECT_FALSE(fresh.resumeSeat(1, 22, now)) << "a seat is taken over only once it joined";
}

TEST_F(GameRoomTest, ASeatAwayPastTheGraceLosesTheMatchOnce) {
  startMatch();
  room.disconnected(2, now);
  now += GameRoom::kReconnectGraceMs + 1'000;
  room.tick(now);
  room.tick(now + 1'000);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.front(), std::make_pair(1, std::string(GameRoom::kDisconnectReason)));
  const auto got = take(1);
  ASSERT_FALSE(got.empty());
  const auto& over = dynamic_cast<const GameOverMessage&>(*got.back());
  EXPECT_EQ(over.winner, 1);
  EXPECT_EQ(over.reason, "Opponent disconnected");
  EXPECT_TRUE(room.isEnded());
}

TEST_F(GameRoomTest, BothSeatsAwayPastTheGraceDrawTheMatch) {
  startMatch();
  room.disconnected(1, now);
  room.disconnected(2, now);
  room.tick(now + GameRoom::kReconnectGraceMs);
  EXPECT_TRUE(results.empty()) << "the grace is not over yet";
  room.tick(now + GameRoom::kReconnectGraceMs + 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.front(), std::make_pair(0, std::string(GameRoom::kDisconnectReason)));
  EXPECT_EQ(room.endedAtMs(), now + GameRoom::kReconnectGraceMs + 1);
}

TEST_F(GameRoomTest, AClientJoiningAfreshGetsTheSameStartThenEveryResult) {
  joinBoth();
  send(1, PlayerReady(roomReady()));
  send(2, PlayerReady(roomReady()));
  ASSERT_EQ(sent[2].size(), 3u);  // the join, the start and the first turn's hash
  const std::string firstStart = sent[2][1];
  take(1);
  take(2);
  keepBothHands();
  take(2);
  // A new socket of seat 2 with a fresh token: the older one is closed.
  room.joinSeat(2, 5, "Bo", now);
  EXPECT_EQ(closed, std::vector<RoomConnectionId>{2});
  EXPECT_EQ(types(5), std::vector<std::string>{"join_accepted"});
  send(5, PlayerReady(roomReady()));
  ASSERT_EQ(sent[5].size(), 4u);
  EXPECT_EQ(sent[5][0], firstStart);
  EXPECT_EQ(types(5), (std::vector<std::string>{"game_start", "state_hash", "action_result", "action_result"}));
}

TEST_F(GameRoomTest, PingsArePongedAndSentEveryFifteenSeconds) {
  joinBoth();
  take(1);
  send(1, PingMessage());
  EXPECT_EQ(types(1), std::vector<std::string>{"pong"});
  room.tick(now + GameRoom::kPingIntervalMs - 1);
  EXPECT_TRUE(sent[1].empty());
  room.tick(now + GameRoom::kPingIntervalMs);
  EXPECT_EQ(types(1), std::vector<std::string>{"ping"});
}

TEST_F(GameRoomTest, AnUnseatedSocketAndANonMessageAreIgnored) {
  joinBoth();
  take(1);
  room.receive(9, PlayerReady(roomReady()).toJson().dump(), now);
  room.receive(1, "not json", now);
  room.receive(1, R"({"type":"game_over","winner":1,"reason":"x"})", now);
  EXPECT_TRUE(sent[1].empty());
  EXPECT_TRUE(sent[9].empty());
  EXPECT_FALSE(room.isEnded());
}

}  // namespace
}  // namespace zv::server
