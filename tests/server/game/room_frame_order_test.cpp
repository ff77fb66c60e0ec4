// Each seat's order of frames in a room of the online game server: the room numbers them, and a
// seat that comes back names the last it holds and gets exactly the frames after it, whatever the
// room or its journal counted. The sockets say when a frame is out of the server, as the game
// server's do, and the journal's writes go in when the case lets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/game/game_room.h"
#include "server/support/plain_server_deck.h"
#include "server/support/room_script.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv::server {
namespace {

// The journal of a room as the case keeps it: each write is let in when the case says so.
struct FrameOrderJournal {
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

// Rooms on recording sockets (1 for seat 1, 2 for seat 2, later ones above), whose frames get out of
// the server when the case lets them.
class RoomFrameOrderTest : public ::testing::Test {
 protected:
  using HeldJournal = FrameOrderJournal;

  std::unique_ptr<GameRoom> makeTrackedRoom(HeldJournal& journal,
                                            std::function<void(RoomFrameStage, std::int64_t)> onFrameStage = {}) {
    return std::make_unique<GameRoom>(
        "room-t", test::shippedServerCatalogue(),
        GameRoomHooks{.send = [this](RoomConnectionId to, const std::string& text) { sent[to].push_back(text); },
                      .sendTracked =
                          [this](RoomConnectionId to, const RoomFrame& text, std::function<void()> out) {
                            sent[to].push_back(*text);
                            queued[to].push_back(std::move(out));
                          },
                      .close = [this](RoomConnectionId socket) { closed.push_back(socket); },
                      .drawSeed = [] { return std::uint64_t{77}; },
                      .journal = journal.hook(),
                      .onFrameStage = std::move(onFrameStage)});
  }
  void send(GameRoom& room, RoomConnectionId socket, const GameMessage& message) {
    room.receive(socket, message.encode(), now);
  }
  void start(GameRoom& room, HeldJournal& journal) {
    room.joinSeat(1, 1, "Ada", now);
    room.joinSeat(2, 2, "Bo", now);
    send(room, 1, PlayerReady(test::plainServerDeck()));
    send(room, 2, PlayerReady(test::plainServerDeck()));
    journal.admit(room, now);
  }
  // The frames queued for the socket get out, in order.
  void letOut(RoomConnectionId socket) {
    auto frames = std::exchange(queued[socket], {});
    for (auto& out : frames) out();
  }
  // The numbers of the frames a socket got, -1 for one without; the record is kept.
  std::vector<std::int64_t> numbers(RoomConnectionId socket) {
    std::vector<std::int64_t> out;
    for (const std::string& text : sent[socket])
      out.push_back(GameMessage::frameNumber(GameMessage::parseObject(text)).value_or(-1));
    return out;
  }
  // The next scripted action, its write let in and its frames out to both seats.
  void stepOut(GameRoom& room, HeldJournal& journal) {
    const auto next = test::scriptedRoomAction(*room.match());
    ASSERT_TRUE(next);
    send(room, static_cast<RoomConnectionId>(next->first), next->second);
    for (int round = 0; round < 4; ++round) {
      journal.admit(room, now);
      letOut(1);
      letOut(2);
    }
  }

  std::int64_t now = 5'000;
  std::map<RoomConnectionId, std::vector<std::string>> sent;
  std::map<RoomConnectionId, std::vector<std::function<void()>>> queued;
  std::vector<RoomConnectionId> closed;
};

// Each seat's frames of the match are numbered: its start 0, the frames both seats get from 1 on,
// alike for both; what goes to one seat alone (the join's answer, a refusal, a pong) has no number.
TEST_F(RoomFrameOrderTest, EachSeatsFramesAreNumberedFromItsStartAndAnswersToItAloneAreNot) {
  HeldJournal journal;
  const auto room = makeTrackedRoom(journal);
  start(*room, journal);
  letOut(1);
  letOut(2);
  journal.admit(*room, now);
  for (int step = 0; step < 6; ++step) stepOut(*room, journal);
  send(*room, 1, GameActionMessage::placeChampion(-5, -5));
  send(*room, 1, PingMessage());
  const std::vector<std::int64_t> first = numbers(1);
  ASSERT_GE(first.size(), 10u);
  EXPECT_EQ(first[0], -1) << "join_accepted";
  EXPECT_EQ(first[1], GameRoom::kStartFrame) << "game_start";
  for (std::size_t at = 2; at + 2 < first.size(); ++at) EXPECT_EQ(first[at], static_cast<std::int64_t>(at - 1));
  EXPECT_EQ(first[first.size() - 2], -1) << "the refusal";
  EXPECT_EQ(first.back(), -1) << "the pong";
  std::vector<std::int64_t> second = numbers(2);
  EXPECT_EQ(second, std::vector<std::int64_t>(first.begin(), first.end() - 2));
}

// The fault this mends: a crash right after a frame got out leaves the journal's count one short of
// what the client holds. A seat's client names the last frame it holds on its return and gets
// exactly the frames after it, whatever the count says; one that names none gets what the count
// says it lacks, as before.
TEST_F(RoomFrameOrderTest, AReturningSeatGetsExactlyTheFramesAfterTheLastOneItsClientNames) {
  HeldJournal journal;
  const auto room = makeTrackedRoom(journal);
  start(*room, journal);
  letOut(1);
  letOut(2);
  journal.admit(*room, now);
  for (int step = 0; step < 8; ++step) stepOut(*room, journal);
  const std::vector<std::int64_t> held = numbers(1);
  const std::int64_t last = held.back();
  ASSERT_GE(last, 6);
  JournaledMatch stored = journal.stored("room-t");
  ASSERT_EQ(stored.delivered, (std::array<std::int64_t, 2>{last, last}));
  // What the store holds when the server died with the last frame out and its count not yet in.
  stored.delivered = {last - 1, last - 1};

  struct Case {
    std::string name;
    std::optional<std::int64_t> named;
    std::vector<std::int64_t> expected;
  };
  const auto after = [&](std::int64_t from) {
    std::vector<std::int64_t> frames;
    for (std::int64_t number = from + 1; number <= last; ++number) frames.push_back(number);
    return frames;
  };
  const std::vector<Case> cases{
      {"a client that holds every frame", last, {}},
      {"a client that lost three frames with its socket", last - 3, after(last - 3)},
      {"a client that holds the start alone", GameRoom::kStartFrame, after(0)},
      {"a client that names no frame: the journal's count", std::nullopt, {last}},
      {"a client that names more than there is", last + 5, {}},
  };
  for (const Case& each : cases) {
    HeldJournal again;
    sent.clear();
    const auto rebuilt = makeTrackedRoom(again);
    ASSERT_EQ(rebuilt->restore(stored, now), std::nullopt) << each.name;
    ASSERT_TRUE(rebuilt->resumeSeat(1, 10, now, each.named)) << each.name;
    // Its opponent is not back yet either: the seat hears so first, outside the numbered order.
    const std::vector<std::int64_t> got = numbers(10);
    ASSERT_FALSE(got.empty()) << each.name;
    EXPECT_EQ(got.front(), -1) << each.name;
    EXPECT_EQ(GameMessage::decode(sent[10].front())->type(), OpponentLinkMessage::kType) << each.name;
    EXPECT_EQ(std::vector<std::int64_t>(got.begin() + 1, got.end()), each.expected) << each.name;
    for (const std::string& text : sent[10])
      EXPECT_NE(GameMessage::decode(text)->type(), GameStartMessage::kType) << each.name << ": it holds the start";
    // The journal's count catches up with what the client holds.
    letOut(10);
    again.admit(*rebuilt, now);
    ASSERT_FALSE(again.writes.empty()) << each.name;
    EXPECT_EQ(again.writes.back().second.delivered[0], last) << each.name;
  }

  // The room that never stopped takes the client's word the same way.
  sent.clear();
  ASSERT_TRUE(room->resumeSeat(2, 11, now, last - 2));
  EXPECT_EQ(numbers(11), after(last - 2));
}

// The instants a crash may fall between, told once each: a frame is in the journal before any seat
// is sent it, then out to one seat, then to both; frames sent again to a returning seat are no news.
TEST_F(RoomFrameOrderTest, EachFrameIsToldJournaledThenOutToOneSeatThenToBothOnce) {
  HeldJournal journal;
  std::vector<std::tuple<RoomFrameStage, std::int64_t, std::size_t>> told;
  const auto room = makeTrackedRoom(journal, [&](RoomFrameStage stage, std::int64_t frame) {
    told.emplace_back(stage, frame, sent[1].size() + sent[2].size());
  });
  start(*room, journal);
  letOut(1);
  letOut(2);
  journal.admit(*room, now);
  ASSERT_EQ(told.size(), 3u) << "the start's hash";
  told.clear();
  sent.clear();

  send(*room, 1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  EXPECT_TRUE(told.empty()) << "not in the journal yet";
  journal.admit(*room, now);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_tuple(RoomFrameStage::journaled, std::int64_t{2}, std::size_t{0}))
      << "told before anything is sent";
  letOut(2);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(std::get<0>(told[1]), RoomFrameStage::outToOneSeat);
  EXPECT_EQ(std::get<1>(told[1]), 2);
  letOut(1);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(std::get<0>(told[2]), RoomFrameStage::outToBothSeats);
  EXPECT_EQ(std::get<1>(told[2]), 2);

  room->disconnected(1, now);
  journal.admit(*room, now);
  ASSERT_TRUE(room->resumeSeat(1, 3, now, 0));
  letOut(3);
  journal.admit(*room, now);
  EXPECT_EQ(told.size(), 3u);
}

}  // namespace
}  // namespace zv::server
