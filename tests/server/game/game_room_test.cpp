// A two-seat room of the online game server, driven as its sockets would drive it: joins, readies,
// actions, drops and returns, with the time passed in.
#include "server/game/game_room.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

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

  send(1, PlayerReady(roomReady()));
  EXPECT_TRUE(sent[1].empty()) << "nothing starts before the second seat is ready";
  send(2, PlayerReady(roomReady()));
  const auto start1 = take(1);
  const auto start2 = take(2);
  ASSERT_EQ(start1.size(), 1u);
  ASSERT_EQ(start2.size(), 1u);
  const auto& one = dynamic_cast<const GameStartMessage&>(*start1.front());
  const auto& two = dynamic_cast<const GameStartMessage&>(*start2.front());
  EXPECT_EQ(one.yourPlayer, 1);
  EXPECT_EQ(two.yourPlayer, 2);
  // The seed keeps to 32 bits; every id is there, so no client picks anything itself.
  EXPECT_EQ(one.seed, std::int64_t{0x2345'6789});
  EXPECT_EQ(one.seed, two.seed);
  EXPECT_EQ(one.p1Deck, two.p1Deck);
  EXPECT_EQ(one.p2Deck, two.p2Deck);
  ASSERT_TRUE(one.p1Deck);
  EXPECT_EQ(one.p1Deck->size(), 60u);
  EXPECT_FALSE(one.p1Champion.empty());
  EXPECT_FALSE(one.p2Castle.empty());
  EXPECT_TRUE(one.p1Relic.has_value());
  EXPECT_EQ(one.p1HandSize, 4);
  // The dealt hand comes first.
  const GameState& match = *room.match()->engine().gameState;
  for (std::size_t i = 0; i < match.player1.hand.size(); ++i) EXPECT_EQ((*one.p1Deck)[i], match.player1.hand[i]->id);
}

TEST_F(GameRoomTest, ADeckOutsideTheLimitsIsRefused) {
  for (const std::size_t size : {59u, 101u}) {
    GameRoom other(
        "room-2", roomCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); }});
    other.joinSeat(1, 11, "Ada", now);
    other.joinSeat(2, 12, "Bo", now);
    sent.clear();
    other.receive(11, PlayerReady(roomReady()).toJson().dump(), now);
    other.receive(12, PlayerReady(roomReady(size)).toJson().dump(), now);
    ASSERT_EQ(sent[12].size(), 1u) << size;
    const auto rejected = GameMessage::decode(sent[12].front());
    EXPECT_EQ(dynamic_cast<const JoinRejected&>(*rejected).reason, "Invalid deck");
    EXPECT_FALSE(other.hasStarted());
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
  startMatch();
  setUpBoth();
  take(1);
  take(2);
  const int before = room.match()->turnNumber();
  // Both main phases end, then the shared battle phase asks for each unit: all of them wait.
  for (int guard = 0; guard < 20 && room.match()->turnNumber() == before; ++guard) {
    if (const auto waiting = room.match()->waitingBattleUnit()) {
      send(static_cast<RoomConnectionId>(waiting->first),
           GameActionMessage({.action = "skip_battle", .unitId = waiting->second}));
    } else {
      const Player current = room.match()->engine().gameState->currentPlayer;
      send(current == Player::player1 ? 1 : 2, GameActionMessage({.action = "end_phase"}));
    }
  }
  EXPECT_GT(room.match()->turnNumber(), before);
  bool hashed = false;
  for (const MessagePtr& message : take(2)) hashed = hashed || message->type() == StateHashMessage::kType;
  EXPECT_TRUE(hashed);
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
  // A socket on the seat's address while the seat is held must join instead.
  EXPECT_FALSE(room.resumeSeat(2, 4, now));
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

TEST_F(GameRoomTest, AClientJoiningAfreshGetsTheSameStartThenEveryResult) {
  joinBoth();
  send(1, PlayerReady(roomReady()));
  send(2, PlayerReady(roomReady()));
  const std::string firstStart = sent[2].back();
  take(1);
  take(2);
  keepBothHands();
  take(2);
  // A new socket of seat 2 with a fresh token: the older one is closed.
  room.joinSeat(2, 5, "Bo", now);
  EXPECT_EQ(closed, std::vector<RoomConnectionId>{2});
  EXPECT_EQ(types(5), std::vector<std::string>{"join_accepted"});
  send(5, PlayerReady(roomReady()));
  ASSERT_EQ(sent[5].size(), 3u);
  EXPECT_EQ(sent[5][0], firstStart);
  EXPECT_EQ(types(5), (std::vector<std::string>{"game_start", "action_result", "action_result"}));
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
