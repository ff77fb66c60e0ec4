// The server process with a certificate: https for the account service and wss:// on the game
// port, the address a lobby hands out saying so, and two seats that join there and play.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/account_server.h"
#include "server/game/room_match.h"
#include "server/support/api_fixture.h"
#include "server/support/plain_server_deck.h"
#include "server/support/room_script.h"
#include "server/support/self_signed_certificate.h"
#include "server/support/test_database.h"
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

// A blocking wss:// client that trusts the one certificate; reads give up after five seconds.
class SecureSeat {
 public:
  // `address` is a "wss://127.0.0.1:<port>?seatKey=…" address. Throws when a handshake fails.
  SecureSeat(asio::ssl::context& tls, const std::string& address) : _ws(_io, tls) {
    const std::string rest = address.substr(address.find("://") + 3);
    const std::string authority = rest.substr(0, rest.find('?'));
    const std::string port = authority.substr(authority.rfind(':') + 1);
    tcp::resolver resolver(_io);
    // The layers open from the bottom up: TCP here, then TLS, then the WebSocket, each handshake
    // running over the layer below it.
    asio::connect(beast::get_lowest_layer(_ws), resolver.resolve("127.0.0.1", port));
    // Both verify settings must be in place before the TLS handshake, which is where they apply:
    // the chain must lead to a certificate the context trusts, and the certificate must name
    // 127.0.0.1.
    _ws.next_layer().set_verify_mode(asio::ssl::verify_peer);
    _ws.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    _ws.next_layer().handshake(asio::ssl::stream_base::client);
    // The address has no path before its query, so a slash goes in front: the request target is
    // "/?seatKey=k". Without it the target would be malformed.
    _ws.handshake("127.0.0.1", "/" + rest.substr(rest.find('?')));
  }
  void send(const GameMessage& message) {
    _ws.text(true);
    _ws.write(asio::buffer(message.toJson().dump()));
  }
  // The next message that is no ping; none when nothing came in time.
  MessagePtr next() {
    // Each pass reads one message with five seconds of its own, so a ping that is skipped starts
    // the wait afresh.
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code error;
      bool done = false;
      // Read asynchronously because a blocking read would have no time limit and could hang the
      // test.
      _ws.async_read(buffer, [&](beast::error_code read, std::size_t) {
        error = read;
        done = true;
      });
      // An io_context that ran out of work stays stopped, and run_for would return at once without
      // this restart.
      _io.restart();
      _io.run_for(std::chrono::seconds(5));
      if (!done) {
        // The pending read still refers to the buffer, error and flag on this stack frame. It is
        // cancelled and its handler run to the end before the return, or it would later write into
        // dead variables.
        beast::get_lowest_layer(_ws).cancel();
        _io.restart();
        _io.run();
        return nullptr;
      }
      // A closed or broken connection gives null just as silence does, so callers cannot tell the
      // two apart.
      if (error) return nullptr;
      MessagePtr message = GameMessage::decode(beast::buffers_to_string(buffer.data()));
      if (message->type() != PingMessage::kType) return message;
    }
  }
  // Drops the messages it passes over, so a caller must ask for types in the order they arrive:
  // one skipped here cannot be read later.
  MessagePtr nextOfType(std::string_view type) {
    for (MessagePtr message = next(); message; message = next())
      if (message->type() == type) return message;
    return nullptr;
  }

 private:
  // Declared before the stream, which is built on it and must be destroyed first.
  asio::io_context _io;
  websocket::stream<beast::ssl_stream<tcp::socket>> _ws;
};

// Starts the server with a freshly written self-signed certificate and keeps a client context that
// trusts just that one. Account requests go directly into the API handler, so the TLS exercised
// here is the game port's.
class SecureGameService : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    // Comes first because the server's config and the client's trust both name these files.
    files = test::writeSelfSignedCertificate(folder.path());
    ServerConfig config;
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    config.assetRoot = zv::test::buildRoot();
    config.tls = files;
    server = std::make_unique<AccountServer>(config, nullptr, PasswordHashCost::minimal());
    server->start();
    // A self-signed certificate is its own issuer, so the chain file itself serves as the trusted
    // root.
    trusting.load_verify_file(files.certificateChain.string());
  }

  ApiResponse call(HttpMethod method, const std::string& path, const Json& body, const std::string& token = {}) {
    ApiRequest request{.method = method, .path = path, .body = body.dump()};
    if (!token.empty()) request.authorization = "Bearer " + token;
    return server->api().handle(request);
  }
  // A registered player with the plain deck uploaded: the token and the deck's id.
  std::pair<std::string, std::string> player(const std::string& name) {
    const auto registered =
        call(HttpMethod::post, "/api/auth/register",
             Json{{"username", name}, {"email", name + "@example.org"}, {"password", test::kPassword}});
    EXPECT_EQ(registered.status, 200) << registered.body.dump();
    const std::string token = registered.body.value("token", "");
    // The same deck is sent again as PlayerReady once the seats have joined, so the uploaded deck
    // and the played one agree.
    const PlayerReadyFields ready = test::plainServerDeck();
    const auto deck = call(HttpMethod::post, "/api/decks",
                           Json{{"deckName", "Plain"},
                                {"cardIds", ready.deckCardIds},
                                {"kingCardId", ready.championId},
                                {"castleCardId", ready.castleId}},
                           token);
    EXPECT_EQ(deck.status, 201) << deck.body.dump();
    return {token, deck.body.value("deckId", "")};
  }

  // Declared before the server and so removed after it: the certificate files exist for as long as
  // the server does.
  zv::test::TempFolder folder;
  TlsFiles files;
  test::TestDatabase database{test::Backend::sqlite};
  std::unique_ptr<AccountServer> server;
  asio::ssl::context trusting{asio::ssl::context::tls_client};
};

TEST_F(SecureGameService, APlainWebSocketOpensNothingAndALobbysSeatsJoinOnTheWssAddressesItHandsOutAndPlay) {
  ASSERT_TRUE(server->gamePort());
  {
    asio::io_context io;
    websocket::stream<tcp::socket> plain(io);
    tcp::resolver resolver(io);
    asio::connect(plain.next_layer(), resolver.resolve("127.0.0.1", std::to_string(*server->gamePort())));
    beast::error_code error;
    // This overload reports the failure in `error` instead of throwing; the server's port expects
    // TLS, so the plain upgrade request must fail.
    plain.handshake("127.0.0.1", "/", error);
    EXPECT_TRUE(error) << "no WebSocket without TLS";
  }
  const auto [ann, annDeck] = player("ann");
  const auto [bob, bobDeck] = player("bob");
  const auto created = call(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "x"}}, ann);
  ASSERT_EQ(created.status, 200) << created.body.dump();
  // The join's answer carries the second player's own address and token; the room id used below is
  // taken from the creator's answer.
  const auto joined = call(HttpMethod::post, "/api/lobbies/" + created.body.value("lobbyId", "") + "/join",
                           Json{{"deckId", bobDeck}}, bob);
  ASSERT_EQ(joined.status, 200) << joined.body.dump();
  const std::string prefix = fmt::format("wss://127.0.0.1:{}?seatKey=", *server->gamePort());
  for (const ApiResponse* seat : {&created, &joined})
    ASSERT_TRUE(seat->body.value("gameServerUrl", "").starts_with(prefix)) << seat->body.dump();

  SecureSeat first(trusting, created.body.value("gameServerUrl", ""));
  SecureSeat second(trusting, joined.body.value("gameServerUrl", ""));
  const std::string roomId = created.body.value("roomId", "");
  first.send(JoinRequest(
      {.playerName = "ann", .version = "1.0.0", .token = created.body.value("gameToken", ""), .roomId = roomId}));
  second.send(JoinRequest(
      {.playerName = "bob", .version = "1.0.0", .token = joined.body.value("gameToken", ""), .roomId = roomId}));
  // Both joins are confirmed before either seat reports ready.
  ASSERT_TRUE(first.nextOfType(JoinAccepted::kType));
  ASSERT_TRUE(second.nextOfType(JoinAccepted::kType));
  first.send(PlayerReady(test::plainServerDeck()));
  second.send(PlayerReady(test::plainServerDeck()));
  const MessagePtr start = first.nextOfType(GameStartMessage::kType);
  ASSERT_TRUE(start && second.nextOfType(GameStartMessage::kType));

  // The scripted seats play into the third turn; both get every result, and each turn hashes as
  // the referee's copy built from the start.
  const auto& fields = dynamic_cast<const GameStartMessage&>(*start);
  // Rebuilds a seat's entry from the start message, not from the decks sent, so the referee begins
  // with exactly what the clients were told. It refers into `start`, which has to outlive it.
  const auto entry = [&fields](bool one) {
    return RoomSeatEntry{.playerName = one ? "ann" : "bob",
                         .ready = PlayerReadyFields{.championId = one ? fields.p1Champion : fields.p2Champion,
                                                    .castleId = one ? fields.p1Castle : fields.p2Castle,
                                                    .deckCardIds = one ? *fields.p1Deck : *fields.p2Deck,
                                                    .relicId = one ? fields.p1Relic : fields.p2Relic}};
  };
  // The same seed and entries give the referee the same match as the server's room, so their
  // fingerprints can be compared.
  RoomMatch referee(test::shippedServerCatalogue(), static_cast<std::uint64_t>(*fields.seed), entry(true),
                    entry(false));
  // The guard ends a match that never reaches turn three after 200 actions; the ASSERT below the
  // loop then reports it.
  for (int guard = 0; guard < 200 && referee.turnNumber() < 3; ++guard) {
    // The script picks each action from the referee's state, so the referee must keep in step with
    // the server or the next action may be refused.
    const auto action = test::scriptedRoomAction(referee);
    ASSERT_TRUE(action);
    (action->first == 1 ? first : second).send(action->second);
    // Both seats' results are read before the next action goes out. State hashes of earlier turns
    // that lie in between are dropped here, which leaves turn three's as the next one after the
    // loop.
    const MessagePtr result = first.nextOfType(ActionResultMessage::kType);
    const MessagePtr copy = second.nextOfType(ActionResultMessage::kType);
    ASSERT_TRUE(result && copy);
    EXPECT_EQ(result->toJson(), copy->toJson());
    const auto& accepted = dynamic_cast<const ActionResultMessage&>(*result);
    ASSERT_FALSE(accepted.isInvalid()) << result->toJson().dump();
    // Applies the action as the server reported it, not as it was sent, so the referee follows
    // what both seats were told.
    referee.apply(static_cast<int>(accepted.player), GameActionMessage::fromActionResult(accepted));
  }
  ASSERT_EQ(referee.turnNumber(), 3);
  const MessagePtr hash = first.nextOfType(StateHashMessage::kType);
  ASSERT_TRUE(hash);
  EXPECT_EQ(dynamic_cast<const StateHashMessage&>(*hash).turn, 3);
  // Sixteen lowercase hex digits, padded with zeros: a fingerprint of 255 would read
  // 00000000000000ff.
  EXPECT_EQ(dynamic_cast<const StateHashMessage&>(*hash).hash, fmt::format("{:016x}", referee.fingerprint()));
}

}  // namespace
}  // namespace zv::server
