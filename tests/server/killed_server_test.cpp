// The server executable killed with SIGKILL in the middle of a match and started again on the same
// database: the match is the same one afterwards, as the journal of its room holds it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json/json.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/config/room_frame_stage.h"
#include "server/game/room_match.h"
#include "server/support/beast_http_client.h"
#include "server/support/plain_server_deck.h"
#include "server/support/room_script.h"
#include "server/support/server_executable.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace zv::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A blocking ws:// client of one seat address ("ws://127.0.0.1:<port>?seatKey=…"); reads give up
// after five seconds.
class KilledServerSeat {
 public:
  explicit KilledServerSeat(const std::string& address) : _ws(_io) {
    const std::string rest = address.substr(address.find("://") + 3);
    const std::string authority = rest.substr(0, rest.find('?'));
    const auto port = static_cast<std::uint16_t>(std::stoi(authority.substr(authority.rfind(':') + 1)));
    _ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    _ws.handshake("127.0.0.1", "/" + rest.substr(rest.find('?')));
  }
  void send(const GameMessage& message) {
    _ws.text(true);
    _ws.write(asio::buffer(message.toJson().dump()));
  }
  // The next message that is no ping nor word of the opponent's link; none when nothing came in time.
  MessagePtr next() {
    const auto text = nextText();
    return text ? GameMessage::decode(*text) : nullptr;
  }
  // The text of the next frame that is no ping; none when the socket ended (`ended` then holds) or
  // nothing came in time.
  std::optional<std::string> nextText(std::chrono::seconds limit = std::chrono::seconds(5)) {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code error;
      bool done = false;
      _ws.async_read(buffer, [&](beast::error_code read, std::size_t) {
        error = read;
        done = true;
      });
      _io.restart();
      _io.run_for(limit);
      if (!done) {
        _ws.next_layer().cancel();
        _io.restart();
        _io.run();
        return std::nullopt;
      }
      if (error) {
        _ended = true;
        return std::nullopt;
      }
      std::string text = beast::buffers_to_string(buffer.data());
      // Word of the opponent's link stands outside the match's frames.
      const std::string_view type = GameMessage::decode(text)->type();
      if (type != PingMessage::kType && type != OpponentLinkMessage::kType) return text;
    }
  }
  bool ended() const { return _ended; }

 private:
  asio::io_context _io;
  websocket::stream<tcp::socket> _ws;
  bool _ended = false;
};

// What a seat is handed to reach its match: its address, one-time token and room.
struct KilledServerTicket {
  std::string address;
  std::string token;
  std::string roomId;
};

class KilledServerTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> environment = {}) {
    server = std::make_unique<test::ServerExecutable>(
        std::vector<std::string>{"--port", std::to_string(port), "--game-port", std::to_string(gamePort), "--database",
                                 "sqlite:" + (folder.path() / "accounts.sqlite3").string(), "--assets",
                                 zv::test::buildRoot().string()},
        std::nullopt, std::move(environment));
    ASSERT_TRUE(server->started());
    ASSERT_TRUE(server->waitForLine("[GameServer] Listening on port", std::chrono::seconds(60))) << server->output();
  }

  HttpResponse fetch(HttpMethod method, const std::string& path, const Json& body, const std::string& login = {}) {
    HttpRequest request{.method = method,
                        .url = fmt::format("http://127.0.0.1:{}{}", port, path),
                        .headers = {{"Content-Type", "application/json"}},
                        .body = body.is_null() ? std::nullopt : std::optional<std::string>(body.dump())};
    if (!login.empty()) request.headers.push_back({"Authorization", "Bearer " + login});
    return http.fetch(request);
  }
  // A registered player with the plain deck uploaded: the login token and the deck's id.
  std::pair<std::string, std::string> player(const std::string& name) {
    const auto registered =
        fetch(HttpMethod::post, "/api/auth/register",
              Json{{"username", name}, {"email", name + "@example.org"}, {"password", "correct horse"}});
    EXPECT_EQ(registered.statusCode, 200) << registered.body;
    const std::string login = parseJson(registered.body).value("token", "");
    const PlayerReadyFields ready = test::plainServerDeck();
    const auto deck = fetch(HttpMethod::post, "/api/decks",
                            Json{{"deckName", "Plain"},
                                 {"cardIds", ready.deckCardIds},
                                 {"kingCardId", ready.championId},
                                 {"castleCardId", ready.castleId}},
                            login);
    EXPECT_EQ(deck.statusCode, 201) << deck.body;
    return {login, parseJson(deck.body).value("deckId", "")};
  }
  static KilledServerTicket ticketOf(const HttpResponse& reply) {
    const Json body = parseJson(reply.body);
    return {body.value("gameServerUrl", ""), body.value("gameToken", ""), body.value("roomId", "")};
  }

  // Joins both seats with their tickets and readies them: the match's start as seat 1 got it.
  std::optional<GameStartFields> seat(KilledServerSeat& first, KilledServerSeat& second,
                                      const std::array<KilledServerTicket, 2>& tickets) {
    const std::array<const char*, 2> names{"ann", "bob"};
    for (int at = 0; at < 2; ++at) {
      KilledServerSeat& client = at == 0 ? first : second;
      client.send(JoinRequest({.playerName = names[static_cast<std::size_t>(at)],
                               .version = "1.0.0",
                               .token = tickets[static_cast<std::size_t>(at)].token,
                               .roomId = tickets[static_cast<std::size_t>(at)].roomId}));
      const MessagePtr joined = client.next();
      EXPECT_TRUE(joined && joined->type() == JoinAccepted::kType) << (joined ? joined->toJson().dump() : "nothing");
    }
    first.send(PlayerReady(test::plainServerDeck()));
    second.send(PlayerReady(test::plainServerDeck()));
    const MessagePtr start = first.next();
    const MessagePtr copy = second.next();
    if (!start || start->type() != GameStartMessage::kType || !copy || copy->type() != GameStartMessage::kType)
      return std::nullopt;
    return static_cast<const GameStartFields&>(dynamic_cast<const GameStartMessage&>(*start));
  }
  // The referee's copy of the match a start names.
  static std::unique_ptr<RoomMatch> refereeOf(const GameStartFields& start) {
    const auto entry = [&](bool first) {
      return RoomSeatEntry{.playerName = first ? "ann" : "bob",
                           .ready = PlayerReadyFields{.championId = first ? start.p1Champion : start.p2Champion,
                                                      .castleId = first ? start.p1Castle : start.p2Castle,
                                                      .deckCardIds = first ? *start.p1Deck : *start.p2Deck,
                                                      .relicId = first ? start.p1Relic : start.p2Relic}};
    };
    return std::make_unique<RoomMatch>(test::shippedServerCatalogue(), static_cast<std::uint64_t>(*start.seed),
                                       entry(true), entry(false));
  }
  // Reads what a seat that joined afresh is sent after its start: the results and hashes so far,
  // until it holds `results` results. Each must be what the seats got before.
  void expectTheMatchSoFar(KilledServerSeat& client, std::size_t results) {
    std::vector<ActionResultFields> got;
    std::map<std::int64_t, std::string> hashes;
    while (got.size() < results) {
      const MessagePtr message = client.next();
      ASSERT_TRUE(message) << "after " << got.size() << " results";
      if (const auto* hash = dynamic_cast<const StateHashMessage*>(message.get())) hashes[hash->turn] = hash->hash;
      if (const auto* result = dynamic_cast<const ActionResultMessage*>(message.get())) got.push_back(*result);
    }
    EXPECT_EQ(got, accepted);
    EXPECT_EQ(hashes, refereeHashes);
  }
  // Plays the scripted seats until the referee's match reached `turn`, each action once the one
  // before was answered to both seats alike; every hash must be the referee's.
  void playUntilTurn(KilledServerSeat& first, KilledServerSeat& second, int turn) {
    for (int guard = 0; guard < 400 && referee->turnNumber() < turn; ++guard) {
      const auto action = test::scriptedRoomAction(*referee);
      ASSERT_TRUE(action);
      (action->first == 1 ? first : second).send(action->second);
      const MessagePtr result = first.next();
      const MessagePtr copy = second.next();
      ASSERT_TRUE(result && copy);
      ASSERT_EQ(result->toJson(), copy->toJson());
      const auto* accepting = dynamic_cast<const ActionResultMessage*>(result.get());
      ASSERT_TRUE(accepting && !accepting->isInvalid()) << result->toJson().dump();
      accepted.push_back(*accepting);
      ASSERT_EQ(
          referee->apply(static_cast<int>(accepting->player), GameActionMessage::fromActionResult(*accepting)).size(),
          1u);
      const std::int64_t now = referee->turnNumber();
      if (refereeHashes.count(now) != 0) continue;
      refereeHashes[now] = fmt::format("{:016x}", referee->fingerprint());
      for (KilledServerSeat* client : {&first, &second}) {
        const MessagePtr hash = client->next();
        ASSERT_TRUE(hash && hash->type() == StateHashMessage::kType);
        EXPECT_EQ(dynamic_cast<const StateHashMessage&>(*hash).hash, refereeHashes[now]) << "turn " << now;
      }
    }
    ASSERT_EQ(referee->turnNumber(), turn);
  }

  zv::test::TempFolder folder;
  const std::uint16_t port = test::freeLoopbackPort();
  const std::uint16_t gamePort = test::freeLoopbackPort();
  const test::BeastHttpClient http;
  std::unique_ptr<test::ServerExecutable> server;
  std::unique_ptr<RoomMatch> referee;
  std::vector<ActionResultFields> accepted;
  std::map<std::int64_t, std::string> refereeHashes;
};

TEST_F(KilledServerTest, AMatchKilledInTurnFiveGoesOnAfterARestartOnTheSameDatabaseWithTheSameSeedAndHashes) {
  start();
  const auto [ann, annDeck] = player("ann");
  const auto [bob, bobDeck] = player("bob");
  const auto created = fetch(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "x"}}, ann);
  ASSERT_EQ(created.statusCode, 200) << created.body;
  const std::string lobbyId = parseJson(created.body).value("lobbyId", "");
  const auto joined = fetch(HttpMethod::post, "/api/lobbies/" + lobbyId + "/join", Json{{"deckId", bobDeck}}, bob);
  ASSERT_EQ(joined.statusCode, 200) << joined.body;

  std::optional<GameStartFields> started;
  {
    KilledServerSeat first(ticketOf(created).address);
    KilledServerSeat second(ticketOf(joined).address);
    started = seat(first, second, {ticketOf(created), ticketOf(joined)});
    ASSERT_TRUE(started);
    referee = refereeOf(*started);
    refereeHashes[referee->turnNumber()] = fmt::format("{:016x}", referee->fingerprint());
    for (KilledServerSeat* client : {&first, &second}) {
      const MessagePtr hash = client->next();
      ASSERT_TRUE(hash && hash->type() == StateHashMessage::kType);
    }
    playUntilTurn(first, second, 5);
    // One action into turn 5, answered to both: it is in the journal, and the process dies.
    const auto action = test::scriptedRoomAction(*referee);
    ASSERT_TRUE(action);
    (action->first == 1 ? first : second).send(action->second);
    const MessagePtr result = first.next();
    ASSERT_TRUE(result && result->type() == ActionResultMessage::kType);
    const auto& answered = dynamic_cast<const ActionResultMessage&>(*result);
    accepted.push_back(answered);
    ASSERT_EQ(referee->apply(action->first, GameActionMessage::fromActionResult(answered)).size(), 1u);
    ASSERT_EQ(referee->turnNumber(), 5);
    server->killNow();
  }

  start();
  EXPECT_NE(server->output().find("Rebuilt 1 of 1 running matches from their journals"), std::string::npos)
      << server->output();
  // Both players ask for their match: fresh tokens into the same room, and from the same start
  // every result so far, then the match goes on with the hashes of the one uninterrupted match.
  std::array<KilledServerTicket, 2> again;
  for (const auto& [at, login] : {std::pair{0, ann}, std::pair{1, bob}}) {
    const auto active = fetch(HttpMethod::get, "/api/matches/active", nullptr, login);
    ASSERT_EQ(active.statusCode, 200) << active.body;
    ASSERT_TRUE(parseJson(active.body).value("hasActiveGame", false)) << active.body;
    again[static_cast<std::size_t>(at)] = ticketOf(active);
    EXPECT_EQ(again[static_cast<std::size_t>(at)].roomId, ticketOf(created).roomId);
  }
  KilledServerSeat first(again[0].address);
  KilledServerSeat second(again[1].address);
  const auto restarted = seat(first, second, again);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->seed, started->seed);
  EXPECT_EQ(restarted->p1Deck, started->p1Deck);
  EXPECT_EQ(restarted->p2Deck, started->p2Deck);
  expectTheMatchSoFar(first, accepted.size());
  expectTheMatchSoFar(second, accepted.size());
  playUntilTurn(first, second, 7);
}

// The fault this guards against: killed the instant a result had gone out, the server's journal
// still counted the frames before it, and a seat that came back got that result a second time. Each
// case kills the server at one instant of an action's frames, 30 times over one match, starting it
// again on the same database each time; both seats reopen their own addresses naming the last frame
// they hold. No seat ever gets a frame twice or misses one, and every frame is the one the referee's
// replay of the accepted actions makes.
// One instant of an action's frames to kill the server at.
struct KillInstant {
  RoomFrameStage stage;
  friend void PrintTo(const KillInstant& c, std::ostream* out) { *out << kRoomFrameStageTable.name(c.stage); }
};

class KilledServerFramesTest : public KilledServerTest, public ::testing::WithParamInterface<KillInstant> {
 protected:
  static constexpr int kKills = 30;

  // A seat as its client holds it: its address and the last frame it took.
  struct HeldSeat {
    std::string address;
    std::int64_t last = 0;
    std::unique_ptr<KilledServerSeat> socket;
  };

  void startCrashingAt(std::int64_t frame) {
    start({fmt::format("ZV_TEST_CRASH_AT={}:{}", kRoomFrameStageTable.name(GetParam().stage), frame)});
  }
  // Takes a frame for the seat: it must be the one after the last it holds, as the match made it.
  void take(HeldSeat& seat, const std::string& text, int number) {
    const Json object = GameMessage::parseObject(text);
    const auto frame = GameMessage::frameNumber(object);
    ASSERT_TRUE(frame) << "seat " << number << ": " << text;
    ASSERT_EQ(*frame, seat.last + 1) << "seat " << number
                                     << (*frame <= seat.last ? " got a frame twice" : " missed a frame");
    const auto made = frames.find(*frame);
    ASSERT_NE(made, frames.end()) << "seat " << number << ": frame " << *frame << " is none the match made";
    EXPECT_EQ(GameMessage::fromJson(object)->toJson(), made->second) << "seat " << number << ", frame " << *frame;
    seat.last = *frame;
  }

  std::map<std::int64_t, Json> frames;
};

TEST_P(KilledServerFramesTest, NoSeatGetsAFrameTwiceOrMissesOneAcross30Kills) {
  // Frame 1 is the start's hash; the first action's result is frame 2.
  startCrashingAt(2);
  const auto [ann, annDeck] = player("ann");
  const auto [bob, bobDeck] = player("bob");
  const auto created = fetch(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "x"}}, ann);
  ASSERT_EQ(created.statusCode, 200) << created.body;
  const auto joined = fetch(HttpMethod::post, "/api/lobbies/" + parseJson(created.body).value("lobbyId", "") + "/join",
                            Json{{"deckId", bobDeck}}, bob);
  ASSERT_EQ(joined.statusCode, 200) << joined.body;
  std::array<HeldSeat, 2> seats{HeldSeat{.address = ticketOf(created).address},
                                HeldSeat{.address = ticketOf(joined).address}};
  for (HeldSeat& held : seats) held.socket = std::make_unique<KilledServerSeat>(held.address);
  const auto started = seat(*seats[0].socket, *seats[1].socket, {ticketOf(created), ticketOf(joined)});
  ASSERT_TRUE(started);
  referee = refereeOf(*started);
  int hashedTurn = referee->turnNumber();
  frames[1] = StateHashMessage({.turn = hashedTurn, .hash = fmt::format("{:016x}", referee->fingerprint())}).toJson();
  for (int at = 0; at < 2; ++at) {
    const auto text = seats[static_cast<std::size_t>(at)].socket->nextText();
    ASSERT_TRUE(text);
    ASSERT_NO_FATAL_FAILURE(take(seats[static_cast<std::size_t>(at)], *text, at + 1));
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  for (int kill = 1; kill <= kKills; ++kill) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "kill " << kill;
    // The next action and the frames it makes, as the referee's replay makes them.
    const auto action = test::scriptedRoomAction(*referee);
    ASSERT_TRUE(action);
    const auto result = static_cast<std::int64_t>(frames.size()) + 1;
    const Player side = action->first == 1 ? Player::player1 : Player::player2;
    frames[result] = ActionResultMessage::success(side, action->second).toJson();
    ASSERT_EQ(referee->apply(action->first, action->second).size(), 1u);
    ASSERT_FALSE(referee->isOver()) << "the match outlasts the kills";
    if (referee->turnNumber() != hashedTurn) {
      hashedTurn = referee->turnNumber();
      frames[result + 1] =
          StateHashMessage({.turn = hashedTurn, .hash = fmt::format("{:016x}", referee->fingerprint())}).toJson();
    }
    const auto made = static_cast<std::int64_t>(frames.size());

    // The server dies at the armed instant of the action's first frame; each seat keeps what came.
    seats[static_cast<std::size_t>(action->first - 1)].socket->send(action->second);
    for (int at = 0; at < 2; ++at) {
      HeldSeat& held = seats[static_cast<std::size_t>(at)];
      while (const auto text = held.socket->nextText(std::chrono::seconds(20)))
        ASSERT_NO_FATAL_FAILURE(take(held, *text, at + 1)) << "kill " << kill;
      ASSERT_TRUE(held.socket->ended()) << "kill " << kill << ": seat " << at + 1 << " heard nothing more";
    }
    ASSERT_TRUE(server->waitForKill(std::chrono::seconds(20))) << "kill " << kill << "\n" << server->output();

    // Started again, armed at the next action's result; both seats come back on their addresses,
    // naming what they hold, and get the rest: the answer to a ping follows it.
    startCrashingAt(made + 1);
    ASSERT_NE(server->output().find("Rebuilt 1 of 1 running matches from their journals"), std::string::npos)
        << server->output();
    for (int at = 0; at < 2; ++at) {
      HeldSeat& held = seats[static_cast<std::size_t>(at)];
      held.socket = std::make_unique<KilledServerSeat>(fmt::format("{}&lastSeq={}", held.address, held.last));
      held.socket->send(PingMessage());
      for (;;) {
        const auto text = held.socket->nextText(std::chrono::seconds(20));
        ASSERT_TRUE(text) << "kill " << kill << ": seat " << at + 1 << " got no pong";
        if (GameMessage::decode(*text)->type() == PongMessage::kType) break;
        ASSERT_NO_FATAL_FAILURE(take(held, *text, at + 1)) << "kill " << kill;
      }
      ASSERT_EQ(held.last, made) << "kill " << kill << ": seat " << at + 1 << " holds every frame";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachInstant, KilledServerFramesTest,
                         ::testing::Values(KillInstant{RoomFrameStage::journaled},
                                           KillInstant{RoomFrameStage::outToOneSeat},
                                           KillInstant{RoomFrameStage::outToBothSeats}),
                         [](const ::testing::TestParamInfo<KillInstant>& info) {
                           return std::string(kRoomFrameStageTable.name(info.param.stage));
                         });

}  // namespace
}  // namespace zv::server
