// The room's check of a seat's fingerprint: an action that carries one is compared with the room's
// own copy of the match, and a difference ends the room for both seats without a result.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/game/game_room.h"
#include "server/support/plain_server_deck.h"
#include "server/support/room_script.h"

namespace zv::server {
namespace {

// A room whose seats are sockets 1 and 2, played by the scripted seats up to the first main phase,
// with its step-by-step lines kept.
class RoomSplitTest : public ::testing::Test {
 protected:
  RoomSplitTest()
      : lines(std::make_shared<log::CapturingSink>()),
        room("room-split", test::shippedServerCatalogue(),
             GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); },
                           .drawSeed = [] { return std::uint64_t{0x5eed}; },
                           .onGameOver = [this](int winner, const std::string&) { results.push_back(winner); },
                           .onAbandoned = [this](const std::string& reason) { abandoned.push_back(reason); },
                           .trace = log::Channel(lines, log::Level::Debug)}) {}

  void send(RoomConnectionId socket, const GameMessage& message) { room.receive(socket, message.encode(), now); }

  void untilTheFirstMainPhase() {
    room.joinSeat(1, 1, "Ada", now);
    room.joinSeat(2, 2, "Bo", now);
    send(1, PlayerReady(test::plainServerDeck()));
    send(2, PlayerReady(test::plainServerDeck()));
    for (int guard = 0; guard < 20 && match().phase != GamePhase::mainPhase; ++guard) {
      const auto next = test::scriptedRoomAction(*room.match());
      ASSERT_TRUE(next);
      send(static_cast<RoomConnectionId>(next->first), next->second);
    }
    ASSERT_EQ(match().phase, GamePhase::mainPhase);
    sent.clear();
    lines->lines.clear();
  }

  const GameState& match() const { return *room.match()->engine().gameState; }
  int actingSeat() const { return match().currentPlayer == Player::player1 ? 1 : 2; }

  // The messages of that type a socket got, decoded.
  template <typename Message>
  std::vector<Message> got(RoomConnectionId socket) {
    std::vector<Message> out;
    for (const std::string& text : sent[socket]) {
      const MessagePtr message = GameMessage::decode(text);
      if (const auto* typed = dynamic_cast<const Message*>(message.get())) out.push_back(*typed);
    }
    return out;
  }
  std::vector<std::string> fingerprintLines() {
    std::vector<std::string> out;
    for (const log::CapturedLine& line : lines->lines)
      if (line.level == log::Level::Debug && line.text.starts_with("[Room] fingerprint after "))
        out.push_back(line.text);
    return out;
  }

  std::shared_ptr<log::CapturingSink> lines;
  GameRoom room;
  std::map<RoomConnectionId, std::vector<std::string>> sent;
  std::vector<int> results;
  std::vector<std::string> abandoned;
  std::int64_t now = 1'000;
};

// What the acting seat's "end_phase" carries, against the room's own fingerprint at that point (a
// main phase's end changes nothing the two machines hold before the next phase begins).
struct StampCase {
  const char* name;
  std::optional<std::int64_t> offset;  // none: an older client's action without a fingerprint
  bool splits;
  friend void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }
};

class RoomSplitStamps : public RoomSplitTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(RoomSplitStamps, AStampedActionGoesOnWhenItAgreesAndEndsTheRoomForBothSeatsWithoutAResultWhenNot) {
  ASSERT_NO_FATAL_FAILURE(untilTheFirstMainPhase());
  const int acting = actingSeat();
  const int turn = match().turnNumber;
  const std::uint64_t here = room.match()->sharedFingerprint();
  GameActionMessage action = GameActionMessage::endPhase();
  if (GetParam().offset) action.fingerprint = here + static_cast<std::uint64_t>(*GetParam().offset);
  send(static_cast<RoomConnectionId>(acting), action);

  for (RoomConnectionId socket : {1, 2}) {
    const auto splits = got<MatchSplitMessage>(socket);
    const auto relayed = got<ActionResultMessage>(socket);
    if (GetParam().splits) {
      ASSERT_EQ(splits.size(), 1u) << "socket " << socket;
      EXPECT_EQ(splits[0].action, "end_phase");
      EXPECT_EQ(splits[0].expectedFingerprint, action.fingerprint);
      EXPECT_EQ(splits[0].foundFingerprint, here);
      EXPECT_TRUE(relayed.empty()) << "the action that parted is no result";
    } else {
      EXPECT_TRUE(splits.empty());
      ASSERT_EQ(relayed.size(), 1u) << "socket " << socket;
      EXPECT_EQ(relayed[0].result, "success");
    }
  }
  EXPECT_TRUE(results.empty()) << "no winner either way";
  if (GetParam().splits) {
    EXPECT_TRUE(room.isEnded());
    EXPECT_EQ(abandoned, std::vector<std::string>{std::string(GameRoom::kSplitReason)});
    EXPECT_TRUE(fingerprintLines().empty());
    // The ended room takes nothing more: the other seat's turn never comes.
    sent.clear();
    send(static_cast<RoomConnectionId>(3 - acting), GameActionMessage::endPhase());
    send(static_cast<RoomConnectionId>(acting), PingMessage());
    EXPECT_TRUE(sent[static_cast<RoomConnectionId>(3 - acting)].empty());
    EXPECT_EQ(got<PongMessage>(static_cast<RoomConnectionId>(acting)).size(), 1u);
    EXPECT_EQ(match().turnNumber, turn);
  } else {
    EXPECT_FALSE(room.isEnded());
    EXPECT_TRUE(abandoned.empty());
    EXPECT_NE(match().currentPlayer == Player::player1 ? 1 : 2, acting) << "the other side's main phase is next";
    // The room's line names the point both machines compare: the stamp itself when one came.
    const std::uint64_t logged = GetParam().offset ? here : room.match()->sharedFingerprint();
    EXPECT_EQ(fingerprintLines(),
              std::vector<std::string>{fmt::format("[Room] fingerprint after end_phase: {}", logged)});
  }
}

INSTANTIATE_TEST_SUITE_P(Stamps, RoomSplitStamps,
                         ::testing::Values(StampCase{"none", std::nullopt, false}, StampCase{"equal", 0, false},
                                           StampCase{"otherwise", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A seat that was away when the match parted hears of it among the frames it missed.
TEST_F(RoomSplitTest, ASeatAwayWhenTheMatchPartsGetsTheSplitWhenItComesBack) {
  ASSERT_NO_FATAL_FAILURE(untilTheFirstMainPhase());
  const int acting = actingSeat();
  const auto away = static_cast<RoomConnectionId>(3 - acting);
  room.disconnected(away, now);
  GameActionMessage action = GameActionMessage::endPhase();
  action.fingerprint = room.match()->sharedFingerprint() ^ 0xFF;
  send(static_cast<RoomConnectionId>(acting), action);
  ASSERT_TRUE(room.isEnded());
  sent.clear();
  ASSERT_TRUE(room.resumeSeat(3 - acting, 7, now + 5'000));
  EXPECT_EQ(got<MatchSplitMessage>(7).size(), 1u);
  EXPECT_TRUE(got<GameOverMessage>(7).empty());
}

}  // namespace
}  // namespace zv::server
