// A two-seat room of the online game server, driven as its sockets would drive it: joins, readies,
// actions, drops and returns, with the time passed in.
#include "server/game/game_room.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/wall_card.h"
#include "game/deck/deck_draft.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "models/avatar_loadout.h"
#include "server/support/room_script.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "vfx/vfx_controller.h"

namespace zv::server {
namespace {

// What a seat was sent of the match's frames: without the word of its opponent's link, which stands
// outside them.
std::vector<std::string> framesOf(const std::vector<std::string>& texts) {
  std::vector<std::string> frames;
  for (const std::string& text : texts)
    if (GameMessage::decode(text)->type() != OpponentLinkMessage::kType) frames.push_back(text);
  return frames;
}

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
        card->cost > 3 || DeckDraft::copyLimit(*card) < 2)
      continue;
    ids.push_back(card->id);
    ids.push_back(card->id);
  }
  std::vector<std::string> deck;
  for (std::size_t i = 0; deck.size() < size; ++i) deck.push_back(ids[i % ids.size()]);
  return deck;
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

// A deck the room plays: `deckSize` cards with the catalogue's first champion and castle.
PlayerReadyFields roomReady(std::size_t deckSize = 60) {
  return PlayerReadyFields{.championId = roomCardOfKind(roomIsChampion),
                           .castleId = roomCardOfKind(roomIsCastle),
                           .deckCardIds = roomDeckIds(deckSize)};
}

CardRef roomCard(const std::string& id) {
  for (const CardRef& card : roomCatalogue())
    if (card->id == id) return card;
  return nullptr;
}

// The room with two recording sockets: connection 1 is seat 1's, 2 seat 2's (3 and up are later
// sockets).
class GameRoomTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kRoomSeed = 0x1'2345'6789;

  GameRoomTest()
      : room("room-1", roomCatalogue(),
             GameRoomHooks{
                 .send =
                     [this](RoomConnectionId to, const std::string& text) {
                       sent[to].push_back(text);
                       everSent[to].push_back(text);
                     },
                 .close = [this](RoomConnectionId socket) { closed.push_back(socket); },
                 .drawSeed = [] { return kRoomSeed; },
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

  // The match once both sides are set up, in its first main phase; what the seats got is taken.
  const GameState& inTheFirstMainPhase() {
    startMatch();
    setUpBoth();
    take(1);
    take(2);
    return *room.match()->engine().gameState;
  }

  // The scripted seats' next action, as the load test plays: sent.
  void playScripted() {
    const auto next = test::scriptedRoomAction(*room.match());
    ASSERT_TRUE(next);
    send(static_cast<RoomConnectionId>(next->first), next->second);
  }

  // Ends main phases (and discards over the hand limit) until a battle unit waits on its seat: that
  // seat and unit.
  std::pair<int, std::string> untilABattleUnitWaits() {
    for (int guard = 0; guard < 20; ++guard) {
      if (const auto waiting = room.match()->waitingBattleUnit()) return *waiting;
      playScripted();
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

  // The hash a replay of the accepted actions gives: the room's own seed and decks, then every
  // "action_result" "success" the socket got before its `frames`-th message, in order.
  std::string replayedHash(RoomConnectionId socket, std::size_t frames) {
    RoomMatch replay(roomCatalogue(), kRoomSeed & 0xFFFF'FFFFULL,
                     RoomSeatEntry{.playerName = "Ada", .ready = roomReady()},
                     RoomSeatEntry{.playerName = "Bo", .ready = roomReady()});
    for (std::size_t at = 0; at < frames && at < everSent[socket].size(); ++at) {
      const MessagePtr message = GameMessage::decode(everSent[socket][at]);
      const auto* result = dynamic_cast<const ActionResultMessage*>(message.get());
      if (!result || result->isInvalid()) continue;
      const auto outcomes =
          replay.apply(static_cast<int>(result->player), GameActionMessage::fromActionResult(*result));
      EXPECT_TRUE(outcomes.size() == 1 && !outcomes.front().refusal) << "the replay takes " << result->action;
    }
    return fmt::format("{:016x}", replay.fingerprint());
  }
  // The last "state_hash" the socket got, and how many messages came before it.
  std::pair<StateHashFields, std::size_t> lastHash(RoomConnectionId socket) {
    for (std::size_t at = everSent[socket].size(); at-- > 0;) {
      const MessagePtr message = GameMessage::decode(everSent[socket][at]);
      if (const auto* hash = dynamic_cast<const StateHashMessage*>(message.get())) return {*hash, at};
    }
    ADD_FAILURE() << "no state_hash";
    return {};
  }

  std::int64_t now = 1'000;
  std::map<RoomConnectionId, std::vector<std::string>> sent;
  std::map<RoomConnectionId, std::vector<std::string>> everSent;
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

  // Seat 1 names everything and brings an avatar; seat 2 names no relic, so the room picks one.
  PlayerReadyFields one = roomReady(70);
  one.championId = roomCardOfKind(roomIsChampion, 1);
  one.castleId = roomCardOfKind(roomIsCastle, 1);
  one.relicId = roomCardOfKind(roomIsRelic, 1);
  one.avatar = Json{{"body_type", "female"}, {"equipped", Json{{"hat", "hat_crown"}}}, {"display_mode", "fullBody"}};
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
  ASSERT_TRUE(match.player2.relicCard) << "every id is there, so no client picks anything itself";
  const GameStartFields expected{.yourPlayer = 1,
                                 .p1Champion = one.championId,
                                 .p2Champion = two.championId,
                                 .p1Castle = one.castleId,
                                 .p2Castle = two.castleId,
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
                                 // The avatar record as the room reads it, every field written.
                                 .p1Avatar = AvatarLoadout::fromJson(*one.avatar).toJson(),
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

// The account's deck a seat was matched with, as the store hands it to the room.
DeckRecord roomHeldDeck(const PlayerReadyFields& ready) {
  return DeckRecord{
      .id = "deck-1",
      .userId = "user-2",
      .name = "Matched",
      .cardIds = ready.deckCardIds,
      .kingCardId = ready.championId,
      .castleCardId = ready.castleId,
      .relicCardIds = ready.relicId ? std::vector<std::string>{*ready.relicId} : std::vector<std::string>{}};
}

struct RoomDeckCase {
  std::string name;
  PlayerReadyFields ready;
  // The deck the seat's account holds, when it came through a lobby or the queue.
  std::optional<DeckRecord> held;
};

TEST_F(GameRoomTest, ADeckThatCannotBePlayedIsRefusedToItsSeatAloneAndAPlayableOneStartsTheMatch) {
  const PlayerReadyFields playable = roomReady();
  const auto with = [&playable](const std::function<void(PlayerReadyFields&)>& change) {
    PlayerReadyFields ready = playable;
    change(ready);
    return ready;
  };
  const auto heldWith = [&playable](const std::function<void(DeckRecord&)>& change) {
    DeckRecord held = roomHeldDeck(playable);
    change(held);
    return held;
  };
  // A card one deck may hold once (a major arcana) or twice, three times over.
  const std::string limited = roomCardOfKind([](const CardModel& card) {
    return !card.isToken() && DeckDraft::copyLimit(card) < 3 && !(card.stats && card.stats->isHeroUnit);
  });
  const std::vector<RoomDeckCase> cases{
      {"59 cards", roomReady(59), std::nullopt},
      {"101 cards", roomReady(101), std::nullopt},
      {"a card the catalogue lacks", with([](PlayerReadyFields& r) { r.deckCardIds.back() = "no_such_card"; }),
       std::nullopt},
      {"a token", with([](PlayerReadyFields& r) { r.deckCardIds.back() = std::string(kWallCardId); }), std::nullopt},
      {"a copy-limited card three times",
       with([&limited](PlayerReadyFields& r) { std::fill_n(r.deckCardIds.begin(), 3, limited); }), std::nullopt},
      {"no champion", with([](PlayerReadyFields& r) { r.championId.clear(); }), std::nullopt},
      {"a plain unit as champion", with([](PlayerReadyFields& r) { r.championId = r.deckCardIds.front(); }),
       std::nullopt},
      {"no castle", with([](PlayerReadyFields& r) { r.castleId.clear(); }), std::nullopt},
      {"a champion as castle", with([](PlayerReadyFields& r) { r.castleId = r.championId; }), std::nullopt},
      {"a relic the catalogue lacks", with([](PlayerReadyFields& r) { r.relicId = "relic_of_nowhere"; }), std::nullopt},
      {"other cards than the matched deck's", playable, heldWith([](DeckRecord& d) { d.cardIds = roomDeckIds(61); })},
      {"another champion than the matched deck's", playable,
       heldWith([](DeckRecord& d) { d.kingCardId = roomCardOfKind(roomIsChampion, 1); })},
      {"another castle than the matched deck's", playable,
       heldWith([](DeckRecord& d) { d.castleCardId = roomCardOfKind(roomIsCastle, 1); })},
      {"a relic the matched deck does not list",
       with([](PlayerReadyFields& r) { r.relicId = roomCardOfKind(roomIsRelic); }), roomHeldDeck(playable)}};
  for (const RoomDeckCase& bad : cases) {
    GameRoom other(
        "room-2", roomCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); }});
    other.joinSeat(1, 11, "Ada", now);
    other.joinSeat(2, 12, "Bo", now, bad.held);
    sent.clear();
    other.receive(11, PlayerReady(roomReady()).toJson().dump(), now);
    other.receive(12, PlayerReady(bad.ready).toJson().dump(), now);
    ASSERT_EQ(sent[12].size(), 1u) << bad.name;
    const auto rejected = GameMessage::decode(sent[12].front());
    EXPECT_EQ(dynamic_cast<const JoinRejected&>(*rejected).reason, "Invalid deck") << bad.name;
    EXPECT_TRUE(sent[11].empty()) << bad.name << ": the other seat hears nothing and keeps waiting";
    EXPECT_FALSE(other.hasStarted()) << bad.name;

    // A playable deck then starts the match: the matched one, also in another order.
    PlayerReadyFields good = playable;
    if (bad.held) {
      good.deckCardIds = bad.held->cardIds;
      good.championId = bad.held->kingCardId;
      good.castleId = bad.held->castleCardId;
    }
    std::reverse(good.deckCardIds.begin(), good.deckCardIds.end());
    other.receive(12, PlayerReady(good).toJson().dump(), now);
    EXPECT_TRUE(other.hasStarted()) << bad.name;
    ASSERT_FALSE(sent[11].empty());
    EXPECT_EQ(GameMessage::decode(sent[11].front())->type(), GameStartMessage::kType);
  }
}

// The other seat sees the avatar record alone: what does not read as one is dropped.
TEST_F(GameRoomTest, AnAvatarIsReadAsTheAvatarRecordAndAnythingElseIsDropped) {
  const Json bloated{{"body_type", "female"},
                     {"equipped", Json{{"hat", "hat_crown"}, {"cape", "cape_red"}, {"top", std::string(4096, 'x')}}},
                     {"display_mode", "customCrop"},
                     {"custom_crop", Json{{"left", -3.0}, {"top", 0.1}, {"right", 0.9}, {"bottom", 7.0}}},
                     {"padding", std::string(48 * 1024, 'p')}};
  Json kept{{"body_type", "female"},
            {"equipped", Json{{"hat", "hat_crown"}}},
            {"display_mode", "customCrop"},
            {"custom_crop", Json{{"left", 0.0}, {"top", 0.1}, {"right", 0.9}, {"bottom", 1.0}}}};
  const std::vector<std::pair<std::optional<Json>, std::optional<Json>>> cases{
      {bloated, kept},
      {Json{{"equipped", Json{{"hat", 7}}}}, std::nullopt},
      {Json{{"body_type", 5}}, std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [sentAvatar, shown] : cases) {
    GameRoom other(
        "room-2", roomCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); }});
    other.joinSeat(1, 11, "Ada", now);
    other.joinSeat(2, 12, "Bo", now);
    PlayerReadyFields one = roomReady();
    one.avatar = sentAvatar;
    other.receive(11, PlayerReady(one).toJson().dump(), now);
    other.receive(12, PlayerReady(roomReady()).toJson().dump(), now);
    ASSERT_TRUE(other.hasStarted());
    const GameStartFields start = other.match()->gameStartFor(2);
    EXPECT_EQ(start.p1Avatar.has_value(), shown.has_value()) << (sentAvatar ? sentAvatar->dump().substr(0, 80) : "");
    if (shown && start.p1Avatar) {
      EXPECT_EQ(*start.p1Avatar, AvatarLoadout::fromJson(*shown).toJson());
    }
    sent.clear();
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
    playScripted();
    collectHashes();
  }
  ASSERT_EQ(room.match()->turnNumber(), before + 2);
  EXPECT_EQ(hashedTurns, (std::vector<std::int64_t>{before, before + 1, before + 2})) << "one a turn";
}

// The owner's client lets its unit wait after 30 s; a seat silent past that and the margin gets the
// room's "skip_battle", marked as timed out for both seats, and its own late skip cannot act for a
// later unit.
TEST_F(GameRoomTest, ABattleUnitLeftSilentWaitsAfterTheOwnersClockAndItsMarginAndALateSkipIsRefused) {
  startMatch();
  setUpBoth();
  const auto [seat, unitId] = untilABattleUnitWaits();
  const RoomConnectionId silent = static_cast<RoomConnectionId>(seat);
  const RoomConnectionId other = silent == 1 ? 2 : 1;
  take(1);
  take(2);
  EXPECT_GT(GameRoom::kBattleTurnLimitMs, kBattleTurnLimitMs);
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
    EXPECT_EQ(relayed.front().timedOut, true) << "both seats log that its time ran out";
  }
  const auto next = room.match()->waitingBattleUnit();
  ASSERT_NE(next, std::make_optional(std::make_pair(seat, unitId)));

  // The seat's own skip comes after the room's: refused to it alone, and the next unit still waits.
  send(silent, GameActionMessage({.action = "skip_battle", .unitId = unitId}));
  const auto refused = resultsIn(take(silent));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused.front().result, "invalid");
  EXPECT_EQ(refused.front().reason,
            next && next->first == seat ? "Not this unit's turn in battle phase" : "Not your turn");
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
  const GameState& match = inTheFirstMainPhase();
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  const RoomConnectionId current = match.currentPlayer == Player::player1 ? 1 : 2;
  const std::string ownChampion =
      (match.currentPlayer == Player::player1 ? match.player1 : match.player2).championUnit->instanceId;
  const std::vector<RoomRefusalCase> cases{
      {"an action name the protocol lacks", GameActionMessage({.action = "fly"}), "Unknown action: fly"},
      {"a skip outside the battle phase", GameActionMessage({.action = "skip_battle", .unitId = ownChampion}),
       "Not your turn"},
      {"a skip naming no unit", GameActionMessage({.action = "skip_battle"}), "Not your turn"},
      {"a move before the unit's battle turn", GameActionMessage::move(ownChampion, 7, 7), "Not your turn"}};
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

// Every action of the protocol, sent by the seat the match is not waiting on in the other seat's
// main phase, each naming that seat's own champion and first hand card where it names any: each is
// refused to its sender alone as "Not your turn", and the match is as it was.
TEST_F(GameRoomTest, EveryActionOfTheWaitingSeatIsRefusedAsNotItsTurnAndChangesNothing) {
  const GameState& match = inTheFirstMainPhase();
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  const int waiting = match.currentPlayer == Player::player1 ? 2 : 1;
  const PlayerState& side = match.getPlayerState(waiting == 1 ? Player::player1 : Player::player2);
  const std::string champion = side.championUnit->instanceId;
  const std::string card = side.hand.front()->id;
  const WirePosition cell(7, 7);
  const std::vector<GameActionMessage> actions{
      GameActionMessage::summon(card, 0, 7, 7),
      GameActionMessage::move(champion, 7, 7),
      GameActionMessage({.action = "attack", .attackerId = champion, .defenderId = champion}),
      GameActionMessage::socket(card, 0, false, 0),
      GameActionMessage::endPhase(),
      GameActionMessage({.action = "pass"}),
      GameActionMessage::placeChampion(1, 7),
      GameActionMessage::placeCastle(1, 7),
      GameActionMessage({.action = "mulligan_done", .cardIndex = 0}),
      GameActionMessage({.action = "skip_battle", .unitId = champion}),
      GameActionMessage::castSpell(card, 0, {}),
      GameActionMessage({.action = "equip_item", .cardIndex = 0, .unitId = champion, .cardId = card}),
      GameActionMessage({.action = "use_item", .unitId = champion, .slotIndex = 0}),
      GameActionMessage({.action = "unequip_item", .unitId = champion, .slotIndex = 0}),
      GameActionMessage({.action = "battle_ability", .cardIndex = 0, .unitId = champion}),
      GameActionMessage({.action = "activate_ability", .unitId = champion, .slotIndex = 0}),
      GameActionMessage({.action = "discard", .cardId = card}),
      GameActionMessage({.action = "cast_from_socket", .position = cell, .slotIndex = 0}),
      GameActionMessage({.action = "demolish_wall", .position = cell, .unitId = champion}),
      GameActionMessage({.action = "place_trap", .cardIndex = 0, .position = cell, .cardId = card}),
      GameActionMessage::gambitAnswer({0}, {card})};
  ASSERT_EQ(actions.size(), 21u) << "every action of the protocol";
  const std::uint64_t before = room.match()->fingerprint();
  for (const GameActionMessage& action : actions) {
    send(static_cast<RoomConnectionId>(waiting), action);
    const auto got = resultsIn(take(static_cast<RoomConnectionId>(waiting)));
    ASSERT_EQ(got.size(), 1u) << action.action;
    EXPECT_EQ(got.front().result, "invalid") << action.action;
    EXPECT_EQ(got.front().reason, "Not your turn") << action.action;
    EXPECT_TRUE(sent[static_cast<RoomConnectionId>(waiting == 1 ? 2 : 1)].empty()) << action.action;
    EXPECT_EQ(room.match()->fingerprint(), before) << action.action << " changed the match";
  }
}

// Both seats place at once and each machine hears its own placements first: whatever order the
// placements come in, the match registers the units in one order and the fingerprints agree.
TEST(RoomMatchSetUp, PlacementsInAnyOrderLeaveOneUnitOrderAndOneFingerprint) {
  const auto placement = [](const RoomMatch& match, int seat, bool champion) {
    const Player side = seat == 1 ? Player::player1 : Player::player2;
    const SetupExecutor& setup = *match.engine().setupExecutor;
    const Position cell =
        (champion ? setup.validChampionPositionsFor(side) : setup.validCastlePositionsFor(side)).front();
    return champion ? GameActionMessage::placeChampion(cell.row, cell.col)
                    : GameActionMessage::placeCastle(cell.row, cell.col);
  };
  const auto setUp = [&](const std::vector<std::pair<int, bool>>& order) {
    auto match =
        std::make_unique<RoomMatch>(roomCatalogue(), 77, RoomSeatEntry{.playerName = "Ada", .ready = roomReady()},
                                    RoomSeatEntry{.playerName = "Bo", .ready = roomReady()});
    for (int seat = 1; seat <= 2; ++seat)
      match->apply(seat, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
    for (const auto& [seat, champion] : order) {
      const auto outcomes = match->apply(seat, placement(*match, seat, champion));
      EXPECT_TRUE(outcomes.size() == 1 && !outcomes.front().refusal) << "seat " << seat;
    }
    return match;
  };
  const auto ids = [](const RoomMatch& match) {
    std::vector<std::string> order;
    for (const auto& [id, unit] : match.engine().gameState->unitsById()) order.push_back(id);
    return order;
  };
  const auto firstSeatFirst = setUp({{1, true}, {1, false}, {2, true}, {2, false}});
  const auto secondSeatFirst = setUp({{2, true}, {2, false}, {1, true}, {1, false}});
  const auto interleaved = setUp({{2, true}, {1, true}, {2, false}, {1, false}});
  EXPECT_EQ(ids(*secondSeatFirst), ids(*firstSeatFirst));
  EXPECT_EQ(ids(*interleaved), ids(*firstSeatFirst));
  EXPECT_EQ(secondSeatFirst->fingerprint(), firstSeatFirst->fingerprint());
  EXPECT_EQ(interleaved->fingerprint(), firstSeatFirst->fingerprint());
}

// A card of the cost and suit, for a gambit's stacked deck.
CardRef roomPokerCard(const std::string& id, int cost, std::string suit) {
  CardModel card;
  card.id = id;
  card.name = id;
  card.type = "unit";
  card.cost = cost;
  card.suit = std::move(suit);
  return makeCardRef(std::move(card));
}

// The acting seat casts Joker's Gambit and the other seat's flush wins it: the room relays the
// spell at once, so that both seats deal the gambit, and then waits for the winner's own answer.
// Only that seat may answer, naming cards the gambit dealt it; the answer it gives is the one kept.
TEST(RoomMatchGambit, OnlyTheWinningSeatAnswersItsGambitAndItsAnswerIsTheOneKept) {
  RoomMatch match(roomCatalogue(), 77, RoomSeatEntry{.playerName = "Ada", .ready = roomReady()},
                  RoomSeatEntry{.playerName = "Bo", .ready = roomReady()});
  for (int seat = 1; seat <= 2; ++seat)
    match.apply(seat, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  for (int seat = 1; seat <= 2; ++seat) {
    const Player side = seat == 1 ? Player::player1 : Player::player2;
    const SetupExecutor& setup = *match.engine().setupExecutor;
    const Position champion = setup.validChampionPositionsFor(side).front();
    match.apply(seat, GameActionMessage::placeChampion(champion.row, champion.col));
    const Position castle = setup.validCastlePositionsFor(side).front();
    match.apply(seat, GameActionMessage::placeCastle(castle.row, castle.col));
  }
  GameState& state = *match.engine().gameState;
  ASSERT_EQ(state.phase, GamePhase::mainPhase);
  const Player casterSide = state.currentPlayer;
  const Player winnerSide = opponentOf(casterSide);
  const int casterSeat = casterSide == Player::player1 ? 1 : 2;
  const int winnerSeat = 3 - casterSeat;
  PlayerState& caster = state.getPlayerState(casterSide);
  PlayerState& winner = state.getPlayerState(winnerSide);
  const CardRef gambit = roomCard("spell_neutral_jokers_gambit");
  ASSERT_TRUE(gambit);
  caster.hand.insert(caster.hand.begin(), gambit);
  caster.flow = caster.maxFlow = 10;
  winner.deck = {roomPokerCard("h2", 2, "hearts"), roomPokerCard("h9", 9, "hearts"), roomPokerCard("h4", 4, "hearts"),
                 roomPokerCard("h7", 7, "hearts"), roomPokerCard("h5", 5, "hearts")};
  caster.deck = {roomPokerCard("s1", 1, "spades"), roomPokerCard("c3", 3, "clubs"), roomPokerCard("d6", 6, "diamonds"),
                 roomPokerCard("s8", 8, "spades"), roomPokerCard("c10", 10, "clubs")};
  const std::size_t handBefore = winner.hand.size();

  const auto cast = match.apply(casterSeat, GameActionMessage::castSpell(gambit->id, 0));
  ASSERT_EQ(cast.size(), 1u);
  EXPECT_EQ(cast.front().action.action, "cast_spell");
  EXPECT_FALSE(cast.front().refusal);
  ASSERT_EQ(match.waitingGambitAnswer(), winnerSeat);

  const struct {
    const char* name;
    int from;
    GameActionMessage answer;
    std::string reason;
  } refusals[] = {
      {"the losing caster's", casterSeat, GameActionMessage::gambitAnswer({0}, {"s1"}), "No gambit answer was asked"},
      {"a position past the five cards", winnerSeat, GameActionMessage::gambitAnswer({5}, {"h2"}),
       "No revealed card at position 5"},
      {"another card at the position", winnerSeat, GameActionMessage::gambitAnswer({0}, {"h9"}),
       "The revealed card at position 0 is not h9"},
      {"positions without their cards", winnerSeat, GameActionMessage({.action = "gambit_answer"}),
       "Missing kept cards for gambit_answer"},
  };
  const std::uint64_t before = match.fingerprint();
  for (const auto& refusal : refusals) {
    const auto got = match.apply(refusal.from, refusal.answer);
    ASSERT_EQ(got.size(), 1u) << refusal.name;
    EXPECT_EQ(got.front().refusal, refusal.reason) << refusal.name;
    EXPECT_EQ(match.fingerprint(), before) << refusal.name;
    EXPECT_EQ(match.waitingGambitAnswer(), winnerSeat) << refusal.name;
  }

  const auto answered = match.apply(winnerSeat, GameActionMessage::gambitAnswer({0, 2}, {"h2", "h4"}));
  ASSERT_EQ(answered.size(), 1u) << "the spell was relayed already";
  EXPECT_EQ(answered.front().action.action, "gambit_answer");
  EXPECT_EQ(answered.front().seat, winnerSeat);
  EXPECT_FALSE(answered.front().refusal);
  EXPECT_FALSE(match.waitingGambitAnswer());
  ASSERT_EQ(winner.hand.size(), handBefore + 2);
  EXPECT_EQ(winner.hand[handBefore]->id, "h2");
  EXPECT_EQ(winner.hand[handBefore + 1]->id, "h4");

  const auto again = match.apply(winnerSeat, GameActionMessage::gambitAnswer({0}, {"h2"}));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.front().refusal, std::optional<std::string>("Not your turn"));
}

// A seat ending its main phase over the hand limit chooses its own discard: the room waits for it,
// takes only the count it asked of that seat's hand, and the other seat cannot answer for it.
TEST_F(GameRoomTest, ASeatOverTheHandLimitDiscardsTheCardsItChoosesAndNothingElseIsTaken) {
  const GameState& match = inTheFirstMainPhase();
  const int acting = match.currentPlayer == Player::player1 ? 1 : 2;
  const int waiting = acting == 1 ? 2 : 1;
  const PlayerState& side = match.getCurrentPlayerState();
  ASSERT_GT(side.hand.size(), static_cast<std::size_t>(kHandLimit)) << "the first side starts over the limit";
  send(static_cast<RoomConnectionId>(acting), GameActionMessage::endPhase());
  take(1);
  take(2);
  const auto asked = room.match()->waitingDiscard();
  ASSERT_TRUE(asked);
  ASSERT_EQ(asked->first, acting);
  const int count = asked->second;
  ASSERT_EQ(count, static_cast<int>(side.hand.size()) - kHandLimit);

  // The oldest cards, not the newest the room once dropped by itself.
  std::vector<int> chosen;
  std::vector<std::string> ids;
  for (int index = count - 1; index >= 0; --index) {
    chosen.push_back(index);
    ids.push_back(side.hand[static_cast<std::size_t>(index)]->id);
  }
  std::vector<std::string> tooMany = ids;
  tooMany.push_back(side.hand.back()->id);
  const std::vector<CardRef> kept(side.hand.begin() + count, side.hand.end());
  // The last index named with the id of a card that is not there.
  const int last = static_cast<int>(side.hand.size()) - 1;
  const auto other = std::find_if(side.hand.begin(), side.hand.end(),
                                  [&](const CardRef& card) { return card->id != side.hand.back()->id; });
  ASSERT_NE(other, side.hand.end());
  const std::vector<std::string> misnamed(static_cast<std::size_t>(count), (*other)->id);
  const struct {
    const char* name;
    int from;
    GameActionMessage action;
    std::string reason;
  } refusals[] = {
      {"the other seat's discard", waiting, GameActionMessage::discard(chosen, ids), "Not your turn"},
      {"more cards than asked", acting, GameActionMessage::discard({count, 0}, tooMany),
       fmt::format("Discard {} cards, not {}", count, count + 1)},
      {"an index whose card is another", acting,
       GameActionMessage::discard(std::vector<int>(static_cast<std::size_t>(count), last), misnamed),
       "Card not in hand: " + misnamed.front()},
  };
  const std::uint64_t before = room.match()->fingerprint();
  for (const auto& refusal : refusals) {
    send(static_cast<RoomConnectionId>(refusal.from), refusal.action);
    const auto got = resultsIn(take(static_cast<RoomConnectionId>(refusal.from)));
    ASSERT_EQ(got.size(), 1u) << refusal.name;
    EXPECT_EQ(got.front().reason, refusal.reason) << refusal.name;
    EXPECT_TRUE(sent[static_cast<RoomConnectionId>(refusal.from == 1 ? 2 : 1)].empty()) << refusal.name;
    EXPECT_EQ(room.match()->fingerprint(), before) << refusal.name;
  }

  send(static_cast<RoomConnectionId>(acting), GameActionMessage::discard(chosen, ids));
  for (const RoomConnectionId seat : {RoomConnectionId{1}, RoomConnectionId{2}}) {
    const auto got = resultsIn(take(seat));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().action, "discard");
    EXPECT_EQ(got.front().result, "success");
  }
  EXPECT_EQ(match.getPlayerState(acting == 1 ? Player::player1 : Player::player2).hand, kept);
  EXPECT_FALSE(room.match()->waitingDiscard());
}

struct RoomCheatCase {
  std::string name;
  bool byActingSeat = true;
  GameActionMessage action;
  std::string reason;
};

// A seat that cheats: a card play whose card is not the one at the index it names or not of the kind
// the action plays, and a seat that is not acting ending, passing or playing. Each is refused to its
// sender alone with nothing changed, and the next turn hashes as a replay of the accepted actions.
TEST_F(GameRoomTest, APlayMisnamingItsCardAndAnActionOutOfTurnChangeNothingAndTheNextTurnHashesAsTheReplay) {
  const GameState& match = inTheFirstMainPhase();
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  const int acting = match.currentPlayer == Player::player1 ? 1 : 2;
  const int waiting = acting == 1 ? 2 : 1;
  const std::vector<CardRef>& hand = match.getCurrentPlayerState().hand;
  ASSERT_FALSE(hand.empty());
  const CardRef& unit = hand.front();
  ASSERT_TRUE(unit->isUnit());
  const std::string notInHand = roomCardOfKind([&hand](const CardModel& card) {
    return std::none_of(hand.begin(), hand.end(), [&card](const CardRef& held) { return held->id == card.id; });
  });
  const auto past = static_cast<std::int64_t>(hand.size());
  const std::vector<RoomCheatCase> cases{
      {"a unit cast as a spell", true, GameActionMessage::castSpell(unit->id, 0, {}), unit->name + " is not a spell"},
      {"a card not in hand", true, GameActionMessage::castSpell(notInHand, 0, {}),
       "The card at hand index 0 is not " + notInHand},
      {"an index past the hand", true, GameActionMessage::castSpell(unit->id, static_cast<int>(past), {}),
       fmt::format("No card at hand index {}", past)},
      {"a summon naming no index", true,
       GameActionMessage({.action = "summon", .position = WirePosition(7, 7), .cardId = unit->id}),
       "summon must name the card's hand index and id"},
      {"a discard nothing asked for", true, GameActionMessage({.action = "discard", .cardId = unit->id}),
       "No discard was asked"},
      {"a discard of a card not in hand", true, GameActionMessage({.action = "discard", .cardId = notInHand}),
       "No discard was asked"},
      {"a champion placed after the set-up", true, GameActionMessage::placeChampion(12, 7), "Not your turn"},
      {"a castle placed after the set-up", true, GameActionMessage::placeCastle(12, 7), "Not your turn"},
      {"a keep of the hand long after the mulligan", true,
       GameActionMessage({.action = "mulligan_done", .cardIndex = 1}), "Not your turn"},
      {"the waiting seat's end of phase", false, GameActionMessage::endPhase(), "Not your turn"},
      {"the waiting seat's pass", false, GameActionMessage({.action = "pass"}), "Not your turn"},
      {"the waiting seat's summon", false,
       GameActionMessage::summon(match.getPlayerState(acting == 1 ? Player::player2 : Player::player1).hand.front()->id,
                                 0, 7, 7),
       "Not your turn"}};
  const std::uint64_t before = room.match()->fingerprint();
  for (const RoomCheatCase& cheat : cases) {
    const int from = cheat.byActingSeat ? acting : waiting;
    send(static_cast<RoomConnectionId>(from), cheat.action);
    const auto got = resultsIn(take(static_cast<RoomConnectionId>(from)));
    ASSERT_EQ(got.size(), 1u) << cheat.name;
    EXPECT_EQ(got.front().result, "invalid") << cheat.name;
    EXPECT_EQ(got.front().reason, cheat.reason) << cheat.name;
    EXPECT_TRUE(sent[static_cast<RoomConnectionId>(from == 1 ? 2 : 1)].empty())
        << cheat.name << " reached the other seat";
    EXPECT_EQ(room.match()->fingerprint(), before) << cheat.name << " changed the match";
  }
  // Play on to the next turn: its hash is the replay's.
  const int turn = room.match()->turnNumber();
  for (int guard = 0; guard < 40 && room.match()->turnNumber() == turn; ++guard) playScripted();
  const auto [hash, at] = lastHash(2);
  EXPECT_EQ(hash.turn, turn + 1);
  EXPECT_EQ(hash.hash, replayedHash(2, at));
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

// The seat that stays is told when its opponent drops and how long the seat is held, and when it
// is back; a seat coming back while its opponent is away is told how long that one is still held.
TEST_F(GameRoomTest, TheSeatThatStaysHearsItsOpponentDropAndComeBackWithTheSecondsLeft) {
  const auto links = [this](RoomConnectionId socket) {
    std::vector<OpponentLinkFields> out;
    for (const MessagePtr& message : take(socket))
      if (const auto* link = message->as<OpponentLinkMessage>()) out.push_back(*link);
    return out;
  };
  const auto away = [](std::int64_t seconds) { return OpponentLinkFields{.away = true, .secondsLeft = seconds}; };
  startMatch();

  room.disconnected(2, now);
  EXPECT_EQ(links(1), std::vector<OpponentLinkFields>{away(60)});
  now += 14'500;
  ASSERT_TRUE(room.resumeSeat(2, 3, now));
  EXPECT_EQ(links(1), std::vector<OpponentLinkFields>{OpponentLinkFields{}});
  EXPECT_TRUE(links(3).empty()) << "its opponent never left";

  room.disconnected(1, now);
  EXPECT_EQ(links(3), std::vector<OpponentLinkFields>{away(60)});
  room.disconnected(3, now);
  now += 20'200;
  ASSERT_TRUE(room.resumeSeat(2, 4, now));
  EXPECT_EQ(links(4), std::vector<OpponentLinkFields>{away(40)}) << "39.8 s left reads as 40";
  room.joinSeat(1, 5, "Ada", now);
  EXPECT_EQ(links(4), std::vector<OpponentLinkFields>{OpponentLinkFields{}}) << "a fresh join is back too";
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

// The journal of a room as the test keeps it: each write is let in when the test says so.
struct HeldJournal {
  std::vector<std::pair<std::uint64_t, JournalWrite>> writes;
  std::size_t admitted = 0;

  std::function<void(std::uint64_t, JournalWrite)> hook() {
    return [this](std::uint64_t ticket, JournalWrite write) { writes.emplace_back(ticket, std::move(write)); };
  }
  // Lets every write so far in, and those the room makes meanwhile.
  void admit(GameRoom& room, std::int64_t now) {
    while (admitted < writes.size()) room.journalWritten(writes[admitted++].first, now);
  }
  // What the store holds once the admitted writes are in.
  JournaledMatch stored(const std::string& roomId) const {
    JournaledMatch match{.roomId = roomId};
    for (std::size_t at = 0; at < admitted; ++at) {
      const JournalWrite& write = writes[at].second;
      if (write.start) match.start = *write.start;
      match.actions.insert(match.actions.end(), write.actions.begin(), write.actions.end());
      match.delivered = write.delivered;
    }
    return match;
  }
};

using RoomSockets = std::map<RoomConnectionId, std::vector<std::string>>;

// Rooms on recording sockets (1 for seat 1, 2 for seat 2), each keeping its journal in the test's
// hands.
class JournaledRoomTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameRoom> makeRoom(HeldJournal& journal, RoomSockets& sockets) {
    return std::make_unique<GameRoom>(
        "room-j", roomCatalogue(),
        GameRoomHooks{.send = [&sockets](RoomConnectionId to, const std::string& text) { sockets[to].push_back(text); },
                      .drawSeed = [] { return std::uint64_t{77}; },
                      .onGameOver = [this](int winner, const std::string&) { results.push_back(winner); },
                      .journal = journal.hook()});
  }
  void send(GameRoom& room, RoomConnectionId socket, const GameMessage& message) {
    room.receive(socket, message.toJson().dump(), now);
  }
  static std::vector<std::string> types(RoomSockets& sockets, RoomConnectionId socket) {
    std::vector<std::string> out;
    for (const std::string& text : sockets[socket]) out.emplace_back(GameMessage::decode(text)->type());
    sockets[socket].clear();
    return out;
  }
  // The next action of the scripted players; the write it makes is let in.
  void step(GameRoom& room, HeldJournal& journal) {
    const auto next = test::scriptedRoomAction(*room.match());
    ASSERT_TRUE(next);
    send(room, static_cast<RoomConnectionId>(next->first), next->second);
    journal.admit(room, now);
  }
  // Steps until `turns` more turns began.
  void play(GameRoom& room, HeldJournal& journal, int turns) {
    const int until = room.match()->turnNumber() + turns;
    for (int guard = 0; guard < 200 && room.match()->turnNumber() < until; ++guard) step(room, journal);
    ASSERT_EQ(room.match()->turnNumber(), until);
  }
  void start(GameRoom& room, HeldJournal& journal) {
    room.joinSeat(1, 1, "Ada", now);
    room.joinSeat(2, 2, "Bo", now);
    send(room, 1, PlayerReady(roomReady()));
    send(room, 2, PlayerReady(roomReady(64)));
    journal.admit(room, now);
  }

  std::int64_t now = 5'000;
  RoomSockets sent;
  std::vector<int> results;
};

TEST_F(JournaledRoomTest, NothingAWriteCoversReachesASeatBeforeTheWriteIsInAndAnswersKeepTheirOrder) {
  HeldJournal journal;
  const auto room = makeRoom(journal, sent);
  room->joinSeat(1, 1, "Ada", now);
  room->joinSeat(2, 2, "Bo", now);
  EXPECT_EQ(types(sent, 1), std::vector<std::string>{"join_accepted"});
  types(sent, 2);
  send(*room, 1, PlayerReady(roomReady()));
  send(*room, 2, PlayerReady(roomReady(64)));
  EXPECT_TRUE(sent[1].empty() && sent[2].empty()) << "the start waits for the journal";
  ASSERT_EQ(journal.writes.size(), 1u);
  const JournalWrite first = journal.writes.front().second;
  ASSERT_TRUE(first.start);
  EXPECT_EQ(first.start->seed, 77);
  EXPECT_EQ(first.delivered, (std::array<std::int64_t, 2>{0, 0})) << "nothing sent yet";
  journal.admit(*room, now);
  EXPECT_EQ(types(sent, 1), (std::vector<std::string>{"game_start", "state_hash"}));
  EXPECT_EQ(types(sent, 2), (std::vector<std::string>{"game_start", "state_hash"}));
  ASSERT_EQ(journal.writes.size(), 2u) << "what the seats were sent goes in next";
  EXPECT_EQ(journal.writes.back().second.delivered, (std::array<std::int64_t, 2>{1, 1}));

  // An accepted keep, then a refusal: the refusal waits behind the keep's result.
  send(*room, 1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  send(*room, 1, GameActionMessage::placeChampion(0, 0));
  EXPECT_TRUE(sent[1].empty() && sent[2].empty());
  ASSERT_EQ(journal.writes.size(), 3u);
  const JournalWrite keep = journal.writes.back().second;
  ASSERT_EQ(keep.actions.size(), 1u);
  EXPECT_EQ(keep.actions.front().sequence, 1);
  EXPECT_EQ(keep.actions.front().seat, 1);
  journal.admit(*room, now);
  const std::vector<std::string> texts = sent[1];
  EXPECT_EQ(types(sent, 1), (std::vector<std::string>{"action_result", "action_result"}));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*GameMessage::decode(texts[0])).result, "success");
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*GameMessage::decode(texts[1])).result, "invalid");
  EXPECT_EQ(types(sent, 2), std::vector<std::string>{"action_result"});
}

// The store may be slow: actions the room takes while a write is on its way wait, in order, and go
// together in the next write once that one is in.
TEST_F(JournaledRoomTest, ActionsTakenWhileAWriteIsOnItsWayGoTogetherInTheNextWrite) {
  HeldJournal journal;
  const auto room = makeRoom(journal, sent);
  start(*room, journal);
  types(sent, 1);
  types(sent, 2);
  send(*room, 1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  send(*room, 2, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  const Position cell = room->match()->engine().setupExecutor->validChampionPositionsFor(Player::player1).front();
  send(*room, 1, GameActionMessage::placeChampion(cell.row, cell.col));
  ASSERT_EQ(journal.writes.size() - journal.admitted, 1u) << "one write at a time";
  EXPECT_EQ(journal.writes.back().second.actions.size(), 1u);
  EXPECT_TRUE(sent[1].empty() && sent[2].empty());

  room->journalWritten(journal.writes[journal.admitted++].first, now);
  EXPECT_EQ(types(sent, 1), std::vector<std::string>{"action_result"}) << "the first keep is in";
  ASSERT_EQ(journal.writes.size() - journal.admitted, 1u);
  const JournalWrite& next = journal.writes.back().second;
  ASSERT_EQ(next.actions.size(), 2u);
  EXPECT_EQ(next.actions[0].sequence, 2);
  EXPECT_EQ(next.actions[1].sequence, 3);
  EXPECT_EQ(next.delivered, (std::array<std::int64_t, 2>{2, 2}));
  journal.admit(*room, now);
  EXPECT_EQ(types(sent, 1), (std::vector<std::string>{"action_result", "action_result"}));
}

// A hash costs more than most actions: the journal keeps the state's hash on the step that begins
// each turn, on the one that ends the match, and at least once in every few actions between, and
// each hash it keeps is the state the step left.
TEST_F(JournaledRoomTest, TheJournalKeepsTheStateHashAtEachTurnAndWithinEveryFewActions) {
  HeldJournal journal;
  // The state after each step, by the actions accepted so far, and the steps that began a turn.
  std::map<std::size_t, std::string> hashAfter;
  std::map<std::size_t, bool> beganTurn;
  int turn = 0;
  const auto room = std::make_unique<GameRoom>(
      "room-j", roomCatalogue(),
      GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); },
                    .drawSeed = [] { return std::uint64_t{77}; },
                    .onMatchStep =
                        [&](const RoomMatch& match, std::size_t accepted) {
                          hashAfter[accepted] = fmt::format("{:016x}", match.fingerprint());
                          beganTurn[accepted] = beganTurn[accepted] || match.turnNumber() != turn;
                          turn = match.turnNumber();
                        },
                    .journal = journal.hook()});
  start(*room, journal);
  play(*room, journal, 6);
  const JournaledMatch stored = journal.stored("room-j");
  ASSERT_GT(stored.actions.size(), GameRoom::kJournalHashInterval);
  std::size_t unhashed = 0;
  int hashedTurns = 0;
  for (const JournalAction& row : stored.actions) {
    const auto accepted = static_cast<std::size_t>(row.sequence);
    if (!row.stateHash) {
      EXPECT_FALSE(beganTurn[accepted]) << "action " << row.sequence << " began a turn";
      EXPECT_LT(++unhashed, GameRoom::kJournalHashInterval) << "action " << row.sequence;
      continue;
    }
    unhashed = 0;
    hashedTurns += beganTurn[accepted] ? 1 : 0;
    EXPECT_EQ(*row.stateHash, hashAfter[accepted]) << "action " << row.sequence;
  }
  EXPECT_EQ(hashedTurns, 6) << "every turn the play began";
  EXPECT_LT(std::count_if(stored.actions.begin(), stored.actions.end(),
                          [](const JournalAction& row) { return row.stateHash.has_value(); }),
            static_cast<std::ptrdiff_t>(stored.actions.size()))
      << "not every action";
}

TEST_F(JournaledRoomTest, ARoomRebuiltFromItsJournalIsTheSameMatchAndItsSeatsGetWhatTheyMissed) {
  HeldJournal journal;
  const auto room = makeRoom(journal, sent);
  start(*room, journal);
  play(*room, journal, 2);
  for (int guard = 0; guard < 50; ++guard) {
    const GameState& match = *room->match()->engine().gameState;
    if (match.phase == GamePhase::mainPhase && match.currentPlayer == Player::player1) break;
    step(*room, journal);
  }
  // Seat 2 is away while seat 1 ends its main phase.
  room->disconnected(2, now);
  send(*room, 1, GameActionMessage::endPhase());
  journal.admit(*room, now);
  const JournaledMatch stored = journal.stored("room-j");
  sent.clear();
  // What the seat missed, as the room that never stopped hands it over.
  ASSERT_TRUE(room->resumeSeat(2, 2, now));
  journal.admit(*room, now);
  const std::vector<std::string> missed = sent[2];
  ASSERT_FALSE(missed.empty());

  HeldJournal again;
  RoomSockets rebuiltSent;
  const auto rebuilt = makeRoom(again, rebuiltSent);
  ASSERT_EQ(rebuilt->restore(stored, now), std::nullopt);
  EXPECT_EQ(rebuilt->match()->fingerprint(), room->match()->fingerprint());
  EXPECT_EQ(rebuilt->match()->turnNumber(), room->match()->turnNumber());
  EXPECT_TRUE(rebuilt->isSeatAway(1) && rebuilt->isSeatAway(2)) << "both have the grace to come back";
  EXPECT_TRUE(again.writes.empty()) << "the replay writes nothing";

  // Seat 2 gets what it missed, seat 1 nothing: it had it all.
  ASSERT_TRUE(rebuilt->resumeSeat(2, 2, now));
  ASSERT_TRUE(rebuilt->resumeSeat(1, 1, now));
  again.admit(*rebuilt, now);
  EXPECT_EQ(framesOf(rebuiltSent[2]), missed);
  EXPECT_TRUE(framesOf(rebuiltSent[1]).empty());

  // Both go on alike.
  sent.clear();
  rebuiltSent.clear();
  play(*room, journal, 1);
  play(*rebuilt, again, 1);
  EXPECT_EQ(rebuiltSent, sent);
  EXPECT_EQ(rebuilt->match()->fingerprint(), room->match()->fingerprint());
}

TEST_F(JournaledRoomTest, ARebuiltRoomWhoseSeatsStayAwayPastTheGraceIsDrawn) {
  HeldJournal journal;
  const auto room = makeRoom(journal, sent);
  start(*room, journal);
  play(*room, journal, 1);
  HeldJournal again;
  const auto rebuilt = makeRoom(again, sent);
  ASSERT_EQ(rebuilt->restore(journal.stored("room-j"), now), std::nullopt);
  rebuilt->tick(now + GameRoom::kReconnectGraceMs);
  EXPECT_TRUE(results.empty());
  rebuilt->tick(now + GameRoom::kReconnectGraceMs + 1);
  EXPECT_EQ(results, std::vector<int>{0});
}

struct DamagedJournalCase {
  std::string name;
  std::function<void(JournaledMatch&)> damage;
};

TEST_F(JournaledRoomTest, AJournalThatDoesNotReplayIsNotRebuilt) {
  HeldJournal journal;
  const auto room = makeRoom(journal, sent);
  start(*room, journal);
  play(*room, journal, 2);
  const JournaledMatch good = journal.stored("room-j");
  ASSERT_GT(good.actions.size(), 6u);
  const std::vector<DamagedJournalCase> cases{
      {"an action missing", [](JournaledMatch& m) { m.actions.erase(m.actions.begin() + 3); }},
      {"an action that is no message", [](JournaledMatch& m) { m.actions[2].action = "{\"type\":"; }},
      {"an action of the wrong seat", [](JournaledMatch& m) { m.actions.back().seat = 3 - m.actions.back().seat; }},
      {"a state that hashes otherwise", [](JournaledMatch& m) { m.actions.back().stateHash = "0000000000000000"; }},
      {"a state halfway that hashes otherwise",
       [](JournaledMatch& m) {
         const auto hashed = std::find_if(m.actions.begin() + 1, m.actions.end(),
                                          [](const JournalAction& row) { return row.stateHash.has_value(); });
         ASSERT_NE(hashed, m.actions.end());
         hashed->stateHash = "0000000000000000";
       }},
      {"another seed", [](JournaledMatch& m) { m.start.seed += 1; }},
      {"a seat entry that is no entry", [](JournaledMatch& m) { m.start.seatEntries[1] = "[]"; }},
      {"more frames held than the match makes", [](JournaledMatch& m) { m.delivered[0] = 100'000; }}};
  for (const DamagedJournalCase& damaged : cases) {
    JournaledMatch stored = good;
    damaged.damage(stored);
    HeldJournal again;
    RoomSockets rebuiltSent;
    const auto rebuilt = makeRoom(again, rebuiltSent);
    EXPECT_TRUE(rebuilt->restore(stored, now).has_value()) << damaged.name;
    EXPECT_TRUE(rebuiltSent.empty() && again.writes.empty() && results.empty()) << damaged.name;
  }
  HeldJournal again;
  RoomSockets rebuiltSent;
  EXPECT_EQ(makeRoom(again, rebuiltSent)->restore(good, now), std::nullopt) << "the journal itself replays";
}

// Rooms whose sockets say when a frame is out of the server, as the game server's do: a frame
// the case has not let out is still queued in the server, and a crash would take it.
class TrackedRoomTest : public JournaledRoomTest {
 protected:
  std::unique_ptr<GameRoom> makeTrackedRoom(HeldJournal& journal) {
    return std::make_unique<GameRoom>(
        "room-t", roomCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); },
                      .sendTracked =
                          [this](RoomConnectionId to, const RoomFrame& text, std::function<void()> out) {
                            sent[to].push_back(*text);
                            queued[to].push_back(std::move(out));
                          },
                      .close = [this](RoomConnectionId socket) { closed.push_back(socket); },
                      .drawSeed = [] { return std::uint64_t{77}; },
                      .journal = journal.hook()});
  }
  // The frames queued for the socket get out, in order.
  void letOut(RoomConnectionId socket) {
    auto frames = std::exchange(queued[socket], {});
    for (auto& out : frames) out();
  }
  std::size_t writesWaiting(const HeldJournal& journal) const { return journal.writes.size() - journal.admitted; }

  std::map<RoomConnectionId, std::vector<std::function<void()>>> queued;
  std::vector<RoomConnectionId> closed;
};

// The journal says what each seat got: a frame counts once it is out of the server, and the next
// write waits for the frames on their way, so that a crash just after it leaves the count exact.
// A frame that never got out (its socket went, the server died) comes again on the seat's return.
TEST_F(TrackedRoomTest, AFrameCountsAsSentOnceItIsOutAndOneThatNeverGotOutComesAgain) {
  HeldJournal journal;
  const auto room = makeTrackedRoom(journal);
  start(*room, journal);
  EXPECT_EQ(types(sent, 1), (std::vector<std::string>{"join_accepted", "game_start", "state_hash"}));
  types(sent, 2);
  EXPECT_EQ(writesWaiting(journal), 0u) << "the start's hash is still on its way to both";
  letOut(1);
  EXPECT_EQ(writesWaiting(journal), 0u) << "and still to seat 2";
  letOut(2);
  ASSERT_EQ(writesWaiting(journal), 1u);
  EXPECT_EQ(journal.writes.back().second.delivered, (std::array<std::int64_t, 2>{1, 1}));
  journal.admit(*room, now);

  // Seat 1 keeps its hand; the result goes to both, out only to seat 2.
  send(*room, 1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  journal.admit(*room, now);
  const std::vector<std::string> keepForSeat1 = sent[1];
  ASSERT_EQ(keepForSeat1.size(), 1u);
  letOut(2);
  send(*room, 2, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  EXPECT_EQ(writesWaiting(journal), 0u) << "seat 2's keep waits for seat 1's frame to be out";

  // Seat 1's socket goes with the frame still queued: the keep goes in, seat 1 holding one frame.
  room->disconnected(1, now);
  ASSERT_EQ(writesWaiting(journal), 1u);
  const JournalWrite& keep = journal.writes.back().second;
  ASSERT_EQ(keep.actions.size(), 1u);
  EXPECT_EQ(keep.actions.front().seat, 2);
  EXPECT_EQ(keep.delivered, (std::array<std::int64_t, 2>{1, 2}));
  journal.admit(*room, now);
  letOut(2);
  journal.admit(*room, now);
  const JournaledMatch stored = journal.stored("room-t");
  EXPECT_EQ(stored.delivered, (std::array<std::int64_t, 2>{1, 3}));

  // Back on a new socket, seat 1 gets the frame it never got and the one after it.
  sent.clear();
  ASSERT_TRUE(room->resumeSeat(1, 3, now));
  const std::vector<std::string> missed = sent[3];
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed.front(), keepForSeat1.front());
  letOut(1);
  EXPECT_EQ(writesWaiting(journal), 0u) << "frames of the gone socket count for nothing";
  letOut(3);
  ASSERT_EQ(writesWaiting(journal), 1u);
  EXPECT_EQ(journal.writes.back().second.delivered, (std::array<std::int64_t, 2>{3, 3}));

  // So does a rebuilt room, from what the store held before seat 1 came back.
  HeldJournal again;
  const auto rebuilt = makeTrackedRoom(again);
  ASSERT_EQ(rebuilt->restore(stored, now), std::nullopt);
  sent.clear();
  ASSERT_TRUE(rebuilt->resumeSeat(1, 4, now));
  ASSERT_TRUE(rebuilt->resumeSeat(2, 5, now));
  EXPECT_EQ(framesOf(sent[4]), missed);
  EXPECT_TRUE(framesOf(sent[5]).empty()) << "seat 2 had it all";
}

// A client that takes no frame holds up its room's journal: after ten seconds of it, its socket is
// closed and the seat waits for it as for any drop, while the other seat plays on.
TEST_F(TrackedRoomTest, ASeatWhoseFramesDoNotGetOutForTenSecondsIsDroppedAndTheOtherPlaysOn) {
  HeldJournal journal;
  const auto room = makeTrackedRoom(journal);
  start(*room, journal);
  letOut(1);
  letOut(2);
  journal.admit(*room, now);
  send(*room, 1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  journal.admit(*room, now);
  letOut(2);
  send(*room, 2, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  ASSERT_EQ(writesWaiting(journal), 0u);

  room->tick(now);
  room->tick(now + GameRoom::kStalledSendMs - 1);
  EXPECT_TRUE(closed.empty());
  EXPECT_FALSE(room->isSeatAway(1));
  room->tick(now + GameRoom::kStalledSendMs);
  EXPECT_EQ(closed, std::vector<RoomConnectionId>{1});
  EXPECT_TRUE(room->isSeatAway(1));
  ASSERT_EQ(writesWaiting(journal), 1u) << "the journal goes on without the seat";
  EXPECT_EQ(journal.writes.back().second.delivered, (std::array<std::int64_t, 2>{1, 2}));
  types(sent, 2);
  journal.admit(*room, now);
  EXPECT_EQ(types(sent, 2), std::vector<std::string>{"action_result"}) << "seat 2's keep";
}

}  // namespace
}  // namespace zv::server
