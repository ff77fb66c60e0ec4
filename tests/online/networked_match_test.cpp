/*
 * Runs whole networked matches on virtual time over an in-memory network, with a test-driven peer
 * on the far end of the link. The fixture builds a connection or a LAN host, opens the match with
 * recording screen callbacks, and lets a test speak through the peer and advance the scheduler.
 * The order matters: the link must exist before the match opens, and a client must hear a
 * game_start before its controller can be used. The cases go from start-up through messages and
 * lost links to the side panel and the computer's speed, which are computed from a controller and
 * a configuration.
 */
#include "online/networked_match.h"
#include "online/networked_side_panel_state.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/environment.h"
#include "core/platform/memory_web_socket.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/unified/unified_game_controller.h"
#include "support/match_builder.h"
#include "support/networked_match_support.h"
#include "support/online_fixture.h"

namespace zv {
namespace {

using Ids = std::vector<std::string>;

// 1 << 20 is 1048576. The test's server and the link that joins a LAN host use the same limit.
constexpr std::size_t kMatchTestFrameLimit = 1 << 20;

// The far end of a link: what it heard, and a way to speak.
struct MatchTestPeer {
  std::shared_ptr<WebSocket> socket;
  // The callbacks below capture this, so the peer has to stay where it is for as long as the
  // subscription lives; copying or moving it would leave them pointing at the old object.
  Subscription listener;
  std::vector<MessagePtr> heard;
  // Set once a link has closed and not cleared by listenOn, so after a reconnect it still tells of
  // the earlier link.
  bool closed = false;

  void send(const GameMessage& message) const { socket->sendText(message.encode()); }
  // Called again for each new link: the newest socket takes over both directions, while the
  // messages heard so far stay in the list. A reconnect therefore needs no extra step before the
  // test can speak again.
  void listenOn(std::shared_ptr<WebSocket> link) {
    socket = std::move(link);
    listener = socket->listen(
        {.onFrame = [this](const WebSocketFrame& frame) { heard.push_back(GameMessage::decode(frame.payload)); },
         .onClosed = [this] { closed = true; }});
  }
  // The pointers belong to the messages in heard, so they must not be used after heard.clear().
  // Messages of other types are skipped and the order of arrival is kept.
  template <typename T>
  std::vector<const T*> heardOf() const {
    std::vector<const T*> out;
    for (const MessagePtr& message : heard)
      if (const auto* typed = message->as<T>()) out.push_back(typed);
    return out;
  }
};

// The host's or the server's start for a client: forty unit cards a side, everything named.
GameStartMessage matchTestStart(std::int64_t yourPlayer, std::optional<std::int64_t> seed = 41) {
  Ids first;
  Ids second;
  // Side 1 gets unit_0 to unit_24 and then unit_0 to unit_14; side 2 starts at unit_7 and ends at
  // unit_21. The shift makes the two lists differ at every position, so a swap of sides or a
  // changed order is caught.
  for (int i = 0; i < 40; ++i) {
    first.push_back("unit_" + std::to_string(i % 25));
    second.push_back("unit_" + std::to_string((i + 7) % 25));
  }
  return GameStartMessage({.yourPlayer = yourPlayer,
                           .p1Champion = "hero_Alder",
                           .p2Champion = "hero_Birch",
                           .p1Castle = "castle_keep",
                           .p2Castle = "castle_tower",
                           .p1HandSize = 4,
                           .p2HandSize = 4,
                           .seed = seed,
                           .p1Deck = first,
                           .p2Deck = second,
                           .p1Relic = "relic_orb",
                           .p2Relic = "relic_crown"});
}

// Five cards in all, of which the catalogue knows three: two of unit_1 and one spell_3. The tests
// use the gap to tell the announced deck from the one kept locally. No relic is set, so a test
// that needs one adds it.
SavedDeck matchTestDeck() {
  SavedDeck deck;
  deck.deckId = 5;
  deck.deckName = "Grove";
  deck.kingCardId = "hero_Cedar";
  deck.castleCardId = "castle_keep";
  deck.cardCounts["unit_1"] = 2;
  deck.cardCounts["retired_card"] = 2;
  deck.cardCounts["spell_3"] = 1;
  return deck;
}

// Lists the hand before the deck, the order in which a game_start carries them, so the result can
// be compared with p1Deck or p2Deck directly. That holds only while no card has moved since the
// deal.
Ids matchTestDealt(const PlayerState& side) {
  Ids ids;
  for (const CardRef& card : side.hand) ids.push_back(card->id);
  for (const CardRef& card : side.deck) ids.push_back(card->id);
  return ids;
}

// A networked match over an in-memory network on virtual time, with real controllers over a small
// catalogue and the account service of the online suites; the screen's part is recorded.
class NetworkedMatchTest : public test::OnlineFixture {
 protected:
  // The match goes first because it works on the controllers and the network. Then the world's
  // controllers are disposed, and the last 100 ms let callbacks that were already scheduled run
  // while the fixture's members still exist.
  ~NetworkedMatchTest() override {
    match.reset();
    for (const auto& controller : world.built) controller->dispose();
    scheduler.advanceBy(100);
  }

  // A client's connection, accepted by the test's server on the memory network.
  std::unique_ptr<GameConnection> connectClient() {
    // Port 0 asks for a free port, which serverUrl reads back. The handler runs for every accepted
    // link, a reconnect included, so the peer moves to the newest one and serverLinks counts them.
    // Calling this again replaces the previous server.
    server =
        network.listen("127.0.0.1", 0, kMatchTestFrameLimit, {.onConnection = [this](std::shared_ptr<WebSocket> link) {
                         peer.listenOn(std::move(link));
                         ++serverLinks;
                       }});
    auto connection = std::make_unique<GameConnection>(scheduler, network);
    EXPECT_TRUE(run(connection->connect(serverUrl())));
    // Delivers what the connect left queued, so that the test starts with a settled link.
    scheduler.runMicrotasks();
    return connection;
  }
  // Needs a server, so it may be called only after connectClient has set one.
  std::string serverUrl() const { return "ws://127.0.0.1:" + std::to_string(server->port()) + "/game"; }

  // A LAN host on a free port of the memory network, joined by the test as its client.
  std::unique_ptr<LanGameHost> hostWithClient() {
    // The host is handed over with its client already joined: the test opens a raw socket to it,
    // listens, and sends the join request that a real client would send. The match can then start
    // without waiting for anyone.
    auto host =
        std::make_unique<LanGameHost>(network, Random(1), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
    run(host->startHosting());
    // Kept apart from the host, which the match will own, so a test can ask later whether the port
    // was freed.
    hostPort = host->port();
    auto opened = network.connect("ws://127.0.0.1:" + std::to_string(hostPort), kMatchTestFrameLimit);
    scheduler.runMicrotasks();
    peer.listenOn(opened.value());
    peer.send(JoinRequest({.playerName = "Bob", .version = "0.1.0"}));
    scheduler.runMicrotasks();
    return host;
  }

  NetworkedMatch& open(NetworkedMatchInputs inputs, std::uint64_t seed = 3) {
    NetworkedMatchScreen port;
    port.isShown = [this] { return shown; };
    // Records a status only when it differs from the last one, so repeated notices of the same
    // text collapse into one entry. The first check covers a call made from within the
    // constructor, when match has not been assigned yet.
    port.changed = [this] {
      if (match && (statuses.empty() || statuses.back() != match->statusText()))
        statuses.push_back(match->statusText());
    };
    port.showError = [this](const std::string& text) { errors.push_back(text); };
    port.showReconnecting = [this](bool on) { reconnecting.push_back(on); };
    port.showOpponentLeft = [this] { ++opponentLeftDialogs; };
    port.showConnectionLost = [this] { ++connectionLostDialogs; };
    port.showOpponentAway = [this](std::optional<int> secondsLeft) { opponentAway.push_back(secondsLeft); };
    port.showSplit = [this] { ++splitDialogs; };
    // This generator decides the side of a host that did not choose one, so the seed lets a test
    // predict the coin.
    match = std::make_unique<NetworkedMatch>(scheduler, auth, std::move(inputs), world.sources(), Random(seed),
                                             std::move(port));
    // Started only after the match is stored, because the changed callback reads the status
    // through that member. Starting inside the construction would lose the first texts.
    match->begin();
    scheduler.runMicrotasks();
    return *match;
  }

  // Bob is the local player and Ann the host. Until a start says otherwise, Bob sits on side 2, so
  // winner 1 is reported as "Ann".
  NetworkedMatchInputs lanClientInputs() {
    NetworkedMatchInputs inputs;
    inputs.config = game_modes::lanClient("Bob", "Ann");
    inputs.connection = connectClient();
    return inputs;
  }
  // The address in the configuration is never dialled here: the connection passed in is already
  // open to the test's own server, and a reconnect goes back there.
  NetworkedMatchInputs onlineInputs(Player local = Player::player2) {
    NetworkedMatchInputs inputs;
    inputs.config = game_modes::online("ada", local, "ws://game.test", "zed");
    inputs.connection = connectClient();
    return inputs;
  }

  // A client match through its start: the peer's game_start, the initialisation and the intro.
  NetworkedMatch& startedClient(NetworkedMatchInputs inputs, std::int64_t yourPlayer) {
    // The side comes from yourPlayer in the start, not from the inputs. The 100 ms cover loading,
    // initialisation and the intro, and the two checks make a failed start-up visible here instead
    // of as a null pointer later in the test.
    NetworkedMatch& started = open(std::move(inputs));
    peer.send(matchTestStart(yourPlayer));
    scheduler.advanceBy(100);
    EXPECT_FALSE(started.isLoading());
    EXPECT_NE(started.remoteController(), nullptr);
    return started;
  }

  // Reaches through the controller, so it is valid only between the controller's creation and
  // match.reset(). A reference taken from it must not outlive that match.
  GameState& state() { return *match->controller()->gameManager->gameState; }

  MemoryWebSocketNetwork network{scheduler};
  test::NetworkedTestWorld world{scheduler};
  std::unique_ptr<WebSocketServer> server;
  int serverLinks = 0;
  std::uint16_t hostPort = 0;
  MatchTestPeer peer;
  // Stands for the screen being on display. The match asks through isShown, so a test turns it to
  // false to act as a screen that has been left.
  bool shown = true;
  std::vector<std::string> statuses;
  std::vector<std::string> errors;
  std::vector<bool> reconnecting;
  int opponentLeftDialogs = 0;
  int connectionLostDialogs = 0;
  int splitDialogs = 0;
  // A number is a notice with that many seconds left; nullopt is the notice being taken down.
  std::vector<std::optional<int>> opponentAway;
  // Declared last, so it would be destroyed before the network, the world and the records its
  // callbacks write to.
  std::unique_ptr<NetworkedMatch> match;
};

// --- Start-up ----------------------------------------------------------------------------------------

TEST_F(NetworkedMatchTest, TheHostChoosesItsSideAndSeedWiresItsPeerFirstAndSendsTheDealtStart) {
  // A host on side 2 with an avatar puts the tested values on the less obvious side: the client
  // must be told 1, and the avatar must arrive as player 2's while player 1's stays unset.
  world.avatar = Json{{"body_type", "tall"}};
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanHost("Ann", "Bob");
  inputs.lanHost = hostWithClient();
  inputs.side = PlayerSide::moon;
  NetworkedMatch& host = open(std::move(inputs));
  scheduler.advanceBy(100);

  ASSERT_FALSE(host.isLoading());
  EXPECT_FALSE(host.errorText().has_value());
  // A host's list has no waiting text, since its client joined before the match opened.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Setting up game...", "Loading cards...", "Loading AI data...",
                                                "Loading deck...", "Initializing game..."}));
  EXPECT_EQ(host.effectiveConfig().localPlayer, Player::player2);
  EXPECT_EQ(world.remoteWiredAtInitialize, (std::vector<bool>{true})) << "the host wires its peer before it deals";
  ASSERT_NE(host.remoteController(), nullptr);
  EXPECT_EQ(host.remoteController()->remotePlayer, Player::player1);
  EXPECT_EQ(host.stateBridge(), nullptr);

  const auto starts = peer.heardOf<GameStartMessage>();
  ASSERT_EQ(starts.size(), 1u);
  const GameStartMessage& start = *starts.front();
  EXPECT_EQ(start.yourPlayer, 1);
  ASSERT_TRUE(host.sharedSeed().has_value());
  // The same seed must appear in three places: the message, the match and the controller. If one
  // differed, the two machines would draw different random numbers from the start.
  EXPECT_EQ(start.seed, static_cast<std::int64_t>(*host.sharedSeed()));
  EXPECT_LE(*host.sharedSeed(), 4294967295u);
  EXPECT_EQ(host.controller()->randomSeed, host.sharedSeed());
  EXPECT_EQ(start.p1Deck, matchTestDealt(state().player1));
  EXPECT_EQ(start.p2Deck, matchTestDealt(state().player2));
  EXPECT_EQ(start.p1HandSize, static_cast<std::int64_t>(state().player1.hand.size()));
  EXPECT_FALSE(start.p1Avatar.has_value());
  EXPECT_EQ(start.p2Avatar, world.avatar) << "the host's avatar travels under its own side";
  EXPECT_TRUE(logs.contains("[LanHost] Host is Player 2 (Moon)"));
  EXPECT_TRUE(logs.contains("[LanHost] Generated shared game seed: " + std::to_string(*host.sharedSeed())));
  EXPECT_TRUE(logs.contains("[LanHost] GameStartMessage sent"));
}

TEST_F(NetworkedMatchTest, ARandomHostSideComesFromTheScreensGeneratorAndTheClientGetsTheOther) {
  // Six seeds are enough to see both sides come up, which the counts at the end verify. Without
  // them a host that was stuck on one side could pass for a lucky series.
  std::vector<std::int64_t> clientSides;
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    // The peer lives as long as the fixture, so starts from an earlier round would spoil the count
    // of one.
    peer.heard.clear();
    NetworkedMatchInputs inputs;
    inputs.config = game_modes::lanHost("Ann", "Bob");
    inputs.lanHost = hostWithClient();
    NetworkedMatch& host = open(std::move(inputs), seed);
    scheduler.advanceBy(100);
    // A second generator with the same seed replays the coin. The match agrees with its first
    // draw, so drawing anything else from the generator before the side is chosen would break this
    // test.
    Random coin(seed);
    const Player expected = coin.nextBool() ? Player::player1 : Player::player2;
    EXPECT_EQ(host.effectiveConfig().localPlayer, expected) << seed;
    const auto starts = peer.heardOf<GameStartMessage>();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts.front()->yourPlayer, playerNumber(opponentOf(expected)));
    clientSides.push_back(starts.front()->yourPlayer);
    match.reset();
  }
  EXPECT_NE(std::count(clientSides.begin(), clientSides.end(), 1), 0);
  EXPECT_NE(std::count(clientSides.begin(), clientSides.end(), 2), 0);
}

TEST_F(NetworkedMatchTest, EachClientRoleWaitsForItsStartUnderItsOwnStatus) {
  struct Case {
    const char* name;
    bool online;
    std::vector<std::string> statuses;
  };
  // The two lists differ in a single entry, the text shown while waiting: a LAN client waits for
  // its host, an online client for an opponent.
  const Case cases[] = {
      {"LAN client",
       false,
       {"Setting up game...", "Loading cards...", "Loading AI data...", "Loading deck...",
        "Waiting for host to start game...", "Initializing game..."}},
      {"online",
       true,
       {"Setting up game...", "Loading cards...", "Loading AI data...", "Loading deck...", "Waiting for opponent...",
        "Initializing game..."}},
  };
  for (const Case& c : cases) {
    statuses.clear();
    NetworkedMatch& client = open(c.online ? onlineInputs() : lanClientInputs());
    // Five seconds pass with no start sent. A time limit within that span would end the loading or
    // set an error before the peer speaks.
    scheduler.advanceBy(5000);
    EXPECT_TRUE(client.isLoading()) << c.name << ": the wait for the start has no time limit";
    peer.send(matchTestStart(2));
    scheduler.advanceBy(100);
    EXPECT_FALSE(client.isLoading()) << c.name;
    EXPECT_EQ(statuses, c.statuses) << c.name;
    EXPECT_NE(client.stateBridge(), nullptr) << c.name;
    // The world notes, at each initialisation, whether a remote controller was already attached. A
    // client attaches it later and keeps what arrives in between, where a host has it ready before
    // dealing.
    EXPECT_EQ(world.remoteWiredAtInitialize.back(), false) << c.name << ": clients wire their peer afterwards";
    match.reset();
  }
}

TEST_F(NetworkedMatchTest, AStartWithoutASeedEndsTheStartUpWithTheRolesText) {
  struct Case {
    const char* name;
    bool online;
    const char* error;
  };
  const Case cases[] = {
      {"LAN client", false, "Exception: Host did not provide a game seed — cannot sync"},
      {"online", true, "Exception: Server did not provide a game seed — cannot sync"},
  };
  for (const Case& c : cases) {
    NetworkedMatch& client = open(c.online ? onlineInputs() : lanClientInputs());
    // Everything else in the start is valid, so the missing seed alone causes the error. Without
    // it the client could not repeat the other machine's random draws, and the start-up stops
    // instead of running a match that drifts apart.
    peer.send(matchTestStart(2, std::nullopt));
    scheduler.advanceBy(100);
    EXPECT_FALSE(client.isLoading()) << c.name;
    EXPECT_EQ(client.errorText(), c.error) << c.name;
    match.reset();
  }
}

TEST_F(NetworkedMatchTest, AStartNamingNoSideIsRefused) {
  NetworkedMatch& client = open(lanClientInputs());
  // Only 1 and 2 are sides, and the rejected number is repeated in the error text.
  peer.send(matchTestStart(3));
  scheduler.advanceBy(100);
  EXPECT_EQ(client.errorText(), "Exception: The game start names no side for this player: 3");
}

TEST_F(NetworkedMatchTest, AStartBeforeTheCatalogueLoadedAndActionsBeforeTheWiringAreKeptInOrder) {
  // The catalogue takes 400 ms and the initialisation 300 ms, so the match is ready after about
  // 700 ms. At 500 ms the start has been taken up but the controller is still being set up, and
  // the two later messages are held; at 800 ms they have been handed on.
  world.cardPoolDelayMs = 400;
  world.initializeDelayMs = 300;
  NetworkedMatch& client = open(lanClientInputs());
  peer.send(matchTestStart(2));
  peer.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  peer.send(GameOverMessage({.winner = 1, .reason = "early"}));
  scheduler.advanceBy(500);
  EXPECT_TRUE(client.isLoading());
  EXPECT_EQ(client.heldMessageCount(), 2u);

  scheduler.advanceBy(300);
  ASSERT_FALSE(client.isLoading());
  EXPECT_EQ(client.heldMessageCount(), 0u);
  EXPECT_TRUE(state().player1.hasUsedMulligan) << "the host's action reached the match once it was wired";
  // The winner is side 1, which is the host, and the local player is Bob. Delivering the game over
  // ahead of the action would change the order the host sent them in.
  EXPECT_EQ(client.controller()->winnerName, "Ann") << "then the game over that came after it";
}

TEST_F(NetworkedMatchTest, ALanClientPlaysTheHostsSidesCardsAndSeed) {
  // Side 1 is the opposite of what the LAN client mode starts with, so each check below depends on
  // the start having replaced the configuration.
  NetworkedMatch& client = startedClient(lanClientInputs(), 1);
  const GameModeConfig& config = client.effectiveConfig();
  EXPECT_EQ(config.localPlayer, Player::player1);
  EXPECT_EQ(config.p1ChampionId, "hero_Alder");
  EXPECT_EQ(config.p2CastleId, "castle_tower");
  EXPECT_EQ(config.p2RelicId, "relic_crown");
  // The controller must have been built from the replaced configuration, not from the one passed
  // in.
  EXPECT_EQ(client.controller()->config, config);
  EXPECT_EQ(client.controller()->randomSeed, 41u);
  const GameStartMessage start = matchTestStart(1);
  EXPECT_EQ(matchTestDealt(state().player1), *start.p1Deck) << "the host's hand and deck order";
  EXPECT_EQ(state().player1.championCard->id, "hero_Alder");
  EXPECT_EQ(state().player2.relicCard->id, "relic_crown");
  EXPECT_EQ(client.remoteController()->remotePlayer, Player::player2);
  EXPECT_TRUE(logs.contains("[LanClient] Assigned Player 1 (Sun)"));
  EXPECT_TRUE(logs.contains("[LanClient] Host provided P2 deck: 40 cards"));
  EXPECT_TRUE(logs.contains("[LanClient] _finishLanClientSetup: localPlayerNumber=1, remotePlayer=Player.player2"));
}

TEST_F(NetworkedMatchTest, AnOnlineClientAnnouncesItsDeckBeforeItWaits) {
  // The decks are keyed by the id the inputs carry. Decks 5 and 6 differ only in the relic, and 99
  // has no entry, so the lookup finds nothing.
  world.decks[5] = matchTestDeck();
  SavedDeck withRelic = matchTestDeck();
  withRelic.deckId = 6;
  withRelic.relicCardIds = "relic_orb";
  world.decks[6] = withRelic;
  struct Case {
    const char* name;
    std::optional<std::int64_t> deckId;
    std::optional<std::string> castle;
    Json expected;
  };
  // A missing deck id and an id without a row send the same empty announcement and can be told
  // apart only by their log lines. In the other rows retired_card is announced twice although the
  // local catalogue lacks it, because the announcement follows the saved deck.
  const Case cases[] = {
      {"no deck", std::nullopt, std::nullopt,
       Json::parse(R"({"type":"player_ready","champion_id":"","castle_id":"","deck_card_ids":[]})")},
      {"no row", 99, std::nullopt,
       Json::parse(R"({"type":"player_ready","champion_id":"","castle_id":"","deck_card_ids":[]})")},
      {"a chosen castle", 5, "castle_tower",
       Json::parse(R"({"type":"player_ready","champion_id":"hero_Cedar","castle_id":"castle_tower",
                        "deck_card_ids":["unit_1","unit_1","retired_card","retired_card","spell_3"]})")},
      {"the deck's relic", 6, std::nullopt,
       Json::parse(R"({"type":"player_ready","champion_id":"hero_Cedar","castle_id":"castle_keep",
                        "deck_card_ids":["unit_1","unit_1","retired_card","retired_card","spell_3"],
                        "relic_id":"relic_orb"})")},
  };
  for (const Case& c : cases) {
    peer.heard.clear();
    NetworkedMatchInputs inputs = onlineInputs();
    inputs.deckId = c.deckId;
    inputs.castleCardId = c.castle;
    NetworkedMatch& client = open(std::move(inputs));
    // No start has been sent at this point, so the announcement must have left before the wait for
    // one began.
    scheduler.advanceBy(50);
    const auto ready = peer.heardOf<PlayerReady>();
    ASSERT_EQ(ready.size(), 1u) << c.name;
    EXPECT_EQ(ready.front()->toJson(), c.expected) << c.name;
    if (c.castle) {
      EXPECT_EQ(client.effectiveConfig().selectedCastle->id, *c.castle) << "the chosen castle wins locally too";
      EXPECT_EQ(client.effectiveConfig().selectedDeckCards->size(), 3u) << "the catalogue's cards only";
    }
    match.reset();
  }
  EXPECT_TRUE(logs.contains("[Online] No deck ID, sending empty PlayerReady"));
  EXPECT_TRUE(logs.contains("[Online] Could not load deck, sending empty PlayerReady"));
  EXPECT_TRUE(logs.contains(
      "[Online] Sending PlayerReady (champion: hero_Cedar, castle: castle_tower, deck: 5 cards, relic: null)"));
  EXPECT_TRUE(logs.contains(
      "[Online] Sending PlayerReady (champion: hero_Cedar, castle: castle_keep, deck: 5 cards, relic: relic_orb)"));
}

TEST_F(NetworkedMatchTest, AnUnreadableSavedDeckIsLoggedAndTheMatchStartsWithRandomCards) {
  // The failure concerns the deck alone. The match logs it and goes on as if no deck had been
  // given, so the champion stays null in the configuration and the client still gets its one
  // start.
  world.deckFailure = "database disk image is malformed";
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanHost("Ann", "Bob");
  inputs.lanHost = hostWithClient();
  inputs.deckId = 5;
  NetworkedMatch& host = open(std::move(inputs));
  scheduler.advanceBy(100);
  EXPECT_TRUE(logs.contains("[Multiplayer] Failed to load saved deck: database disk image is malformed, using random"));
  EXPECT_FALSE(host.isLoading());
  EXPECT_FALSE(host.errorText().has_value());
  EXPECT_EQ(host.effectiveConfig().selectedChampion, nullptr);
  EXPECT_EQ(peer.heardOf<GameStartMessage>().size(), 1u);
}

TEST_F(NetworkedMatchTest, ClosingDisposesTheControllerStopsTheHostAndFreesItsPort) {
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanHost("Ann", "Bob");
  inputs.lanHost = hostWithClient();
  NetworkedMatch& host = open(std::move(inputs));
  scheduler.advanceBy(100);
  // Taken before closing so the disposal can be checked afterwards; the object stays alive because
  // the match is not reset until later.
  UnifiedGameController* controller = host.controller();
  host.close();
  // The second call must do nothing, and the destructor later closes once more. The log shows a
  // single stop for all three.
  host.close();
  scheduler.runMicrotasks();
  EXPECT_TRUE(controller->isDisposed);
  EXPECT_TRUE(host.remoteController()->isDisposed());
  EXPECT_EQ(logs.count("[LanGameHost] Stopped hosting"), 1u);
  EXPECT_TRUE(peer.closed);
  EXPECT_FALSE(network.isListening(hostPort));
  // The new host asks for the very port the old one used, not for a free one. It could not bind if
  // closing had left the old listener in place.
  LanGameHost next(network, Random(2), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = hostPort});
  EXPECT_NO_THROW(run(next.startHosting())) << "a new host binds the port at once";
  match.reset();
  EXPECT_EQ(logs.count("[LanGameHost] Stopped hosting"), 1u) << "the destructor closes nothing twice";
}

TEST_F(NetworkedMatchTest, ClosingAClientDisconnectsItsConnectionOnce) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  client.close();
  scheduler.runMicrotasks();
  EXPECT_TRUE(client.controller()->isDisposed);
  // The connection is still reachable through the inputs after closing, because the match keeps
  // them until it is destroyed.
  EXPECT_EQ(client.inputs().connection->state(), ConnectionState::disconnected);
  EXPECT_TRUE(peer.closed);
  match.reset();
  EXPECT_EQ(logs.count("[GameConnection] Disconnected"), 1u);
  EXPECT_EQ(opponentLeftDialogs, 0) << "leaving is no opponent going away";
}

// --- The LAN client's messages ------------------------------------------------------------------------

TEST_F(NetworkedMatchTest, ALanClientAppliesTheHostsActionsWithoutAnsweringThem) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  // Drops what was heard during start-up, so that the check for answers covers only the four
  // messages sent below.
  peer.heard.clear();
  peer.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  peer.send(ActionResultMessage({.player = 2, .action = "summon", .result = "invalid", .reason = "Not enough Flow"}));
  peer.send(UnitTurnMessage({.unitId = "u7"}));
  peer.send(StateHashMessage({.turn = 1, .hash = "abc"}));
  scheduler.advanceBy(50);
  EXPECT_TRUE(state().player1.hasUsedMulligan);
  // With this flag set the remote controller applies the host's actions without producing results
  // for them. An answer from the client would go to the side that already decided the action.
  EXPECT_TRUE(client.remoteController()->suppressResults);
  EXPECT_TRUE(peer.heardOf<ActionResultMessage>().empty()) << "the host answers actions, never its client";
  EXPECT_TRUE(logs.contains("[LanClient] Action rejected by host: summon — Not enough Flow"));
  EXPECT_TRUE(
      logs.contains("[LanClient] Unit turn notification: u7, config.localPlayerNumber=2, "
                    "networkMode=NetworkMode.lanClient"));
  // A rejection, a turn notice and a state hash are information only; none of them may end the
  // match.
  EXPECT_FALSE(client.controller()->winnerName.has_value());
}

// Game over by side: both players are called "Player", so only the side tells them apart.
TEST_F(NetworkedMatchTest, GameOverIsRecordedByTheSideItNames) {
  struct Case {
    std::int64_t winner;
    std::optional<Player> side;
    const char* name;
  };
  // Winner 1 or 2 names a side. Both 0 and the unknown 7 are recorded as a draw with no winning
  // side, so an unexpected number does not hand the match to anyone.
  const Case cases[] = {{1, Player::player1, "Player"},
                        {2, Player::player2, "Player"},
                        {0, std::nullopt, "Draw"},
                        {7, std::nullopt, "Draw"}};
  for (const Case& c : cases) {
    NetworkedMatchInputs inputs = lanClientInputs();
    // Replaced after lanClientInputs has made the connection, which does not depend on the names.
    inputs.config = game_modes::lanClient("Player", "Player");
    NetworkedMatch& client = startedClient(std::move(inputs), 2);
    peer.send(GameOverMessage({.winner = c.winner, .reason = "Castle destroyed"}));
    scheduler.advanceBy(10);
    EXPECT_EQ(client.controller()->winnerPlayer, c.side) << c.winner;
    EXPECT_EQ(client.controller()->winnerName, c.name) << c.winner;
    EXPECT_EQ(client.controller()->gameOverReason, "Castle destroyed") << c.winner;
    match.reset();
  }
  EXPECT_TRUE(logs.contains("[LanClient] Game over: winner=0, reason=Castle destroyed"));
}

// --- The online client's messages ---------------------------------------------------------------------

TEST_F(NetworkedMatchTest, OnlineOwnResultsChangeNothingAndTheOpponentsSuccessesAreApplied) {
  NetworkedMatch& client = startedClient(onlineInputs(Player::player2), 2);
  // The state before any result arrives. Comparing fingerprints later covers the whole match state
  // in one check instead of single fields.
  const auto before = state().fingerprint();
  // The action is listed as sent at once but reaches the link only when the microtasks run, which
  // is why the peer hears nothing until the next step.
  client.controller()->onLocalAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  EXPECT_EQ(client.sentActions().size(), 1u);
  EXPECT_EQ(peer.heardOf<GameActionMessage>().size(), 0u);
  scheduler.runMicrotasks();
  EXPECT_EQ(peer.heardOf<GameActionMessage>().size(), 1u);

  peer.send(ActionResultMessage({.player = 2, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
  peer.send(ActionResultMessage({.player = 2, .action = "end_phase", .result = "invalid", .reason = "Not now"}));
  // Online, an opponent's action counts when it comes as a successful result. A bare game_action
  // is logged and left alone, unlike on a LAN client, where it is the host's order.
  peer.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  scheduler.advanceBy(20);
  EXPECT_EQ(state().fingerprint(), before) << "this side's results and a game_action change nothing";
  // One own result was a success and one a refusal; after both, nothing is left waiting for an
  // answer.
  EXPECT_EQ(client.sentActions().size(), 0u);
  EXPECT_TRUE(logs.contains("[Online] Own action confirmed: mulligan_done"));
  EXPECT_TRUE(logs.contains("[Online] Action rejected by server: end_phase — Not now"));

  // The refusal is sent first, while side 1 has not yet used its mulligan, so applying it by
  // mistake would show. The same action as a success follows and must take effect.
  peer.send(ActionResultMessage({.player = 1, .action = "mulligan_done", .result = "invalid", .cardIndex = 0}));
  scheduler.advanceBy(20);
  EXPECT_FALSE(state().player1.hasUsedMulligan) << "an opponent action the server refused never happened";

  peer.send(ActionResultMessage({.player = 1, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
  scheduler.advanceBy(20);
  EXPECT_TRUE(state().player1.hasUsedMulligan);
  EXPECT_TRUE(logs.contains("[Online] Routing opponent action: mulligan_done, controller=true, rc=true"));
  EXPECT_TRUE(
      logs.contains("[Online] ActionResult: player=1, action=mulligan_done, result=success, localNum=2, "
                    "cardIndex=0, cardId=null, pos=null"));
  EXPECT_TRUE(logs.contains("[Online] onMessage: game_action (runtimeType=GameActionMessage)"));
}

// A rejoined seat hears the start and then every result so far, its own too: the match takes them
// all behind the loading page, sends nothing back, and shows the board only once restored. The
// server's answer to the ping sent after the start marks the end of the replay; no pause does.
TEST_F(NetworkedMatchTest, ARejoinTakesThisSidesReplayedResultsBeforeThePlayerActs) {
  // The answer may come while the match is still being built, behind the results it follows, or
  // after a long pause.
  for (const bool early : {false, true}) {
    // Names the round in a failure message, since both run through the same checks.
    SCOPED_TRACE(early ? "pong while building" : "pong after a pause");
    peer.heard.clear();
    NetworkedMatchInputs inputs = onlineInputs(Player::player2);
    inputs.rejoin = true;
    // The peer's messages are sent right after opening, while the match is still loading. They
    // have to be held and then applied in order: the start first, then the two results.
    NetworkedMatch& client = open(std::move(inputs));
    peer.send(matchTestStart(2));
    peer.send(ActionResultMessage({.player = 2, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
    peer.send(ActionResultMessage({.player = 1, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
    // In the early round the pong is queued behind both results, so by the time it is handled they
    // have been applied and the restore may end at the next poll.
    if (early) peer.send(PongMessage());
    // The match looks at its catch-up state once per poll interval, so a pong takes effect at a
    // poll and not at the moment it arrives. The tests therefore advance by this constant instead
    // of by a fixed number.
    scheduler.advanceBy(NetworkedMatch::kCatchUpPollMs);
    EXPECT_EQ(peer.heardOf<PingMessage>().size(), 1u) << "the start is answered with a ping";
    if (!early) {
      EXPECT_TRUE(client.isLoading()) << "the restore runs behind the loading page";
      EXPECT_TRUE(client.isCatchingUp());
      EXPECT_EQ(client.statusText(), NetworkedMatch::kRestoringText);
      EXPECT_TRUE(state().player2.hasUsedMulligan) << "this side's own kept hand is taken from the replay";
      // Both kept hands have been replayed, yet the phase stays at setup while the restore is
      // going on.
      EXPECT_EQ(state().phase, GamePhase::setup);
      // A slow machine or link may leave seconds between two results of the replay.
      scheduler.advanceBy(5'000);
      EXPECT_TRUE(client.isCatchingUp()) << "a pause is no end of the replay";
      EXPECT_TRUE(client.isLoading());
      peer.send(PongMessage());
      scheduler.advanceBy(NetworkedMatch::kCatchUpPollMs);
    }
    EXPECT_TRUE(state().player2.hasUsedMulligan);
    EXPECT_FALSE(client.isCatchingUp());
    EXPECT_FALSE(client.isLoading());
    scheduler.runMicrotasks();
    // Applying one's own result during a replay goes through the same code that plays actions. If
    // it were broadcast, the server would receive a second copy of an action it already has.
    EXPECT_TRUE(peer.heardOf<GameActionMessage>().empty()) << "a replayed action goes back to nobody";
    EXPECT_EQ(client.sentActions().size(), 0u);
    match.reset();
  }
}

// Whatever a rejoined match does while it restores itself (its own summon replayed, a window
// passed) goes nowhere: the server has it all. Once restored, the player's actions go out again.
TEST_F(NetworkedMatchTest, WhileARejoinedMatchIsRestoredNothingGoesToTheServer) {
  NetworkedMatchInputs inputs = onlineInputs(Player::player2);
  inputs.rejoin = true;
  NetworkedMatch& client = open(std::move(inputs));
  peer.send(matchTestStart(2));
  // No pong has been sent, so the match stays in its restoring state for the whole first half of
  // the test.
  scheduler.advanceBy(NetworkedMatch::kCatchUpPollMs);
  ASSERT_TRUE(client.isCatchingUp());
  client.controller()->broadcastLocalAction(GameActionMessage::summon("unit_1", 0, 12, 7));
  client.controller()->broadcastLocalAction(GameActionMessage::endPhase());
  scheduler.runMicrotasks();
  EXPECT_TRUE(peer.heardOf<GameActionMessage>().empty()) << "the replay's own actions are not sent again";
  EXPECT_EQ(client.sentActions().size(), 0u);

  peer.send(PongMessage());
  scheduler.advanceBy(NetworkedMatch::kCatchUpPollMs);
  ASSERT_FALSE(client.isCatchingUp());
  client.controller()->broadcastLocalAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  scheduler.runMicrotasks();
  // A count of one also shows that the two earlier actions were dropped and not queued: had they
  // been stored until the restore ended, three would have arrived.
  EXPECT_EQ(peer.heardOf<GameActionMessage>().size(), 1u);
}

// Each action the server accepted, this side's or the opponent's, is followed by one debug line
// with this machine's fingerprint after it, which the two machines' and the server's logs can be
// held against: this side's own as it stood when the action left, however far the match has gone
// on here since.
TEST_F(NetworkedMatchTest, EachActionTheServerAcceptedIsLoggedWithTheFingerprintAfterIt) {
  NetworkedMatch& client = startedClient(onlineInputs(Player::player2), 2);
  client.controller()->broadcastLocalAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  scheduler.runMicrotasks();
  ASSERT_EQ(peer.heardOf<GameActionMessage>().size(), 1u);
  // Read after the action was sent and before anything else changes the state. The log line for
  // this action must show this value even though its confirmation comes later.
  const std::uint64_t whenSent = state().sharedFingerprint();

  // The opponent's result arrives before the confirmation of this side's earlier action, so the
  // state has moved on by then. Logging the fingerprint at the time of confirmation would give the
  // wrong number, and the check that the two values differ makes sure the test can tell.
  peer.send(ActionResultMessage({.player = 1, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
  scheduler.advanceBy(20);
  ASSERT_TRUE(state().player1.hasUsedMulligan);
  const std::uint64_t afterOpponent = state().sharedFingerprint();
  ASSERT_NE(afterOpponent, whenSent);
  peer.send(ActionResultMessage({.player = 2, .action = "mulligan_done", .result = "success", .cardIndex = 0}));
  scheduler.advanceBy(20);
  // Filters by level as well as by text, so the lines have to be debug lines. The order of the
  // captured log is kept, because the expected list depends on it.
  const auto debugLines = [this] {
    std::vector<std::string> out;
    for (const log::CapturedLine& line : logs.lines())
      if (line.level == log::Level::Debug && line.text.starts_with("[NetworkedMatch] fingerprint after "))
        out.push_back(line.text);
    return out;
  };
  // The action name is the same in both lines; only the fingerprints tell which side's action each
  // belongs to.
  EXPECT_EQ(debugLines(), (std::vector<std::string>{
                              fmt::format("[NetworkedMatch] fingerprint after mulligan_done: {}", afterOpponent),
                              fmt::format("[NetworkedMatch] fingerprint after mulligan_done: {}", whenSent)}))
      << "the opponent's as applied here, then this side's as it left";
}

// The game server found this machine's copy apart from the match it holds: the match stops with no
// result and the player sees why, as a LAN match does.
TEST_F(NetworkedMatchTest, AMatchSplitFromTheServerStopsTheOnlineMatchWithoutAResult) {
  NetworkedMatch& client = startedClient(onlineInputs(Player::player2), 2);
  peer.send(MatchSplitMessage({.action = "end_phase", .expectedFingerprint = 7u, .foundFingerprint = 9u}));
  scheduler.advanceBy(20);
  EXPECT_TRUE(client.isSplit());
  EXPECT_EQ(splitDialogs, 1);
  EXPECT_FALSE(client.controller()->winnerName.has_value());
  // The action is offered after the split and must be swallowed, because the two machines no
  // longer hold the same match.
  client.controller()->broadcastLocalAction(GameActionMessage::endPhase());
  scheduler.runMicrotasks();
  EXPECT_TRUE(peer.heardOf<GameActionMessage>().empty()) << "nothing of a stopped match goes out";
}

TEST_F(NetworkedMatchTest, TheRatingChangeShowsTwoSecondsAfterAnOnlineGameOver) {
  struct Case {
    std::int64_t before;
    std::int64_t after;
    const char* line;
  };
  // A gain, a loss and no change. Zero is written as "+0", so the sign is added for anything that
  // is not negative.
  const Case cases[] = {{1180, 1196, "[Online] ELO updated: 1180 → 1196 (+16)"},
                        {1180, 1164, "[Online] ELO updated: 1180 → 1164 (-16)"},
                        {1180, 1180, "[Online] ELO updated: 1180 → 1180 (+0)"}};
  logIn();
  for (const Case& c : cases) {
    // The profile is answered with the new rating, while the old one is what the account held
    // since logging in. The change shown is the difference: 1196 - 1180 = 16.
    reply(HttpMethod::get, "/api/auth/profile", 200,
          R"({"userId":"u-1","username":"ada","currentElo":)" + std::to_string(c.after) + "}");
    NetworkedMatch& client = startedClient(onlineInputs(), 2);
    peer.send(GameOverMessage({.winner = 2, .reason = "Castle destroyed"}));
    // 1990 ms is just short of the two seconds and the next 20 ms carry it past them, so both a
    // fetch without delay and a later one would fail.
    scheduler.advanceBy(1990);
    EXPECT_FALSE(client.controller()->newElo.has_value()) << c.line;
    scheduler.advanceBy(20);
    EXPECT_EQ(client.controller()->newElo, c.after) << c.line;
    EXPECT_EQ(client.controller()->eloChange, c.after - c.before) << c.line;
    EXPECT_TRUE(logs.contains(c.line)) << c.line;
    EXPECT_EQ(client.controller()->winnerName, "ada");
    match.reset();
    // The account keeps the profile it fetched: the next match counts from 1180 again.
    logIn();
  }
}

TEST_F(NetworkedMatchTest, AFailedRatingFetchShowsNoRating) {
  logIn();
  replyWithFailure(HttpMethod::get, "/api/auth/profile", "connection refused");
  NetworkedMatch& client = startedClient(onlineInputs(), 2);
  peer.send(GameOverMessage({.winner = 1, .reason = "Champion fell"}));
  // Well past the two-second delay, so the fetch has been tried and has failed. Both rating fields
  // stay unset instead of showing a change of zero.
  scheduler.advanceBy(2500);
  EXPECT_FALSE(client.controller()->newElo.has_value());
  EXPECT_FALSE(client.controller()->eloChange.has_value());
  EXPECT_TRUE(logs.contains("[Online] Failed to fetch ELO update:"));
}

// --- The peer going away ------------------------------------------------------------------------------

TEST_F(NetworkedMatchTest, AHostLeavingAnUndecidedMatchGivesItToThisSideOnce) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  // Closes the far end without a game over, which is how a host that quits or crashes looks to the
  // client.
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_EQ(client.controller()->winnerPlayer, Player::player2);
  EXPECT_EQ(client.controller()->winnerName, "Bob");
  EXPECT_EQ(client.controller()->gameOverReason, "Opponent disconnected");
  EXPECT_TRUE(client.remoteController()->isDisposed());
  EXPECT_EQ(opponentLeftDialogs, 1);
  EXPECT_TRUE(logs.contains("[LanClient] Host disconnected during game: Connection closed"));
  // A second report of the same departure, made directly. The match is already decided by then, so
  // no second dialog may appear.
  client.handleOpponentDisconnected();
  EXPECT_EQ(opponentLeftDialogs, 1);
}

TEST_F(NetworkedMatchTest, APeerLeavingAfterTheGameOverChangesNothing) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  // Winner 0 records a draw. The result is in place before the link closes, so the departure must
  // neither overwrite the name or reason nor raise the dialog.
  peer.send(GameOverMessage({.winner = 0, .reason = "Both fell"}));
  scheduler.advanceBy(10);
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_EQ(client.controller()->winnerName, "Draw");
  EXPECT_EQ(client.controller()->gameOverReason, "Both fell");
  EXPECT_EQ(opponentLeftDialogs, 0);
}

TEST_F(NetworkedMatchTest, TheHostsClientLeavingGivesTheMatchToTheHost) {
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanHost("Ann", "Bob");
  inputs.lanHost = hostWithClient();
  // A fixed side avoids the coin, so the winner can be named: the host is player 1 and its client
  // leaves.
  inputs.side = PlayerSide::sun;
  NetworkedMatch& host = open(std::move(inputs));
  scheduler.advanceBy(100);
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_EQ(host.controller()->winnerPlayer, Player::player1);
  EXPECT_EQ(host.controller()->gameOverReason, "Opponent disconnected");
  EXPECT_EQ(opponentLeftDialogs, 1);
  EXPECT_TRUE(logs.contains("[LanHost] Client disconnected during game"));
}

TEST_F(NetworkedMatchTest, AMatchNoLongerShownIgnoresThePeerGoingAway) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  // From here on the match is told that its screen is gone. The link closes just as in the tests
  // above, but no win is recorded and no dialog is asked for.
  shown = false;
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_FALSE(client.controller()->winnerName.has_value());
  EXPECT_EQ(opponentLeftDialogs, 0);
}

// An online drop is no win: the link comes back and the server decides.
TEST_F(NetworkedMatchTest, ADroppedOnlineLinkReconnectsAndTheServersGameOverDecides) {
  NetworkedMatch& client = startedClient(onlineInputs(), 2);
  // Only this link is closed and the server keeps listening, so the first attempt to reconnect can
  // succeed.
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_TRUE(client.isReconnecting());
  EXPECT_EQ(reconnecting, (std::vector<bool>{true}));
  EXPECT_FALSE(client.controller()->winnerName.has_value());
  EXPECT_EQ(opponentLeftDialogs, 0);
  EXPECT_TRUE(client.inputs().connection->autoReconnect()) << "a link opened without reconnects gets them";

  // One poll interval is enough for the match to notice that the connection is back.
  scheduler.advanceBy(NetworkedMatch::kReconnectPollMs);
  // The first link and the new one. The server's handler has pointed the peer at the new link, so
  // the game over below travels over it.
  EXPECT_EQ(serverLinks, 2);
  EXPECT_FALSE(client.isReconnecting());
  EXPECT_EQ(reconnecting, (std::vector<bool>{true, false}));

  peer.send(GameOverMessage({.winner = 2, .reason = "Opponent disconnected"}));
  scheduler.advanceBy(10);
  EXPECT_EQ(client.controller()->winnerPlayer, Player::player2);
  EXPECT_EQ(connectionLostDialogs, 0);
}

TEST_F(NetworkedMatchTest, AnOnlineLinkThatNeverComesBackShowsConnectionLostAndRecordsNothing) {
  NetworkedMatch& client = startedClient(onlineInputs(), 2);
  // Closing the server before the link leaves nobody to accept the attempts; the other way round,
  // an early attempt might still get through.
  server->close();
  peer.socket->close();
  scheduler.advanceBy(10);
  EXPECT_TRUE(client.isReconnecting());
  // The attempts run out between 15 and 16 seconds after the drop. The check before that point
  // guards against giving up early, and the last advance of 30 seconds against showing the dialog
  // again.
  scheduler.advanceBy(15'000);
  EXPECT_EQ(connectionLostDialogs, 0) << "the last attempt is still to come";
  scheduler.advanceBy(1'000);
  EXPECT_EQ(connectionLostDialogs, 1);
  EXPECT_FALSE(client.isReconnecting());
  EXPECT_EQ(reconnecting, (std::vector<bool>{true, false}));
  EXPECT_FALSE(client.controller()->winnerName.has_value());
  EXPECT_EQ(opponentLeftDialogs, 0);
  scheduler.advanceBy(30'000);
  EXPECT_EQ(connectionLostDialogs, 1);
}

// While the link is down the match stands still, on its way back and once its reconnects are spent:
// the computer waits, the battle clock waits, nothing is given up on the opponent's side. A link
// that comes back lets it go on.
TEST_F(NetworkedMatchTest, WhileTheOnlineLinkIsDownTheMatchNeverMovesOnByItself) {
  // Both endings go through the same steps and differ in whether the server is closed. Pausing
  // must end with a link that returns and last with one that does not.
  for (const bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "the link comes back" : "the reconnects are spent");
    NetworkedMatch& client = startedClient(onlineInputs(), 2);
    const std::uint64_t before = state().fingerprint();
    if (!comesBack) server->close();
    peer.socket->close();
    scheduler.advanceBy(10);
    EXPECT_TRUE(client.isLinkDown());
    EXPECT_TRUE(client.controller()->isPaused);
    // 16 seconds is past the last attempt, as the test above establishes; a link that comes back
    // needs a single poll.
    scheduler.advanceBy(comesBack ? NetworkedMatch::kReconnectPollMs : 16'000);
    EXPECT_EQ(client.isLinkDown(), !comesBack);
    EXPECT_EQ(client.controller()->isPaused, !comesBack);
    EXPECT_EQ(connectionLostDialogs, comesBack ? 0 : 1);
    if (!comesBack) {
      // Two minutes of virtual time would give the computer, the battle clock or a timeout ample
      // chance to act, and any such step would change the fingerprint.
      scheduler.advanceBy(120'000);
      EXPECT_EQ(state().fingerprint(), before) << "the match never moved on by itself";
      EXPECT_FALSE(client.remoteController()->isDisposed()) << "the opponent's side is not given up here";
      EXPECT_FALSE(client.controller()->winnerName.has_value());
      EXPECT_TRUE(client.isConnectionLost());
    }
    match.reset();
    // The fixture's counters outlive the match, so the next round would otherwise start from this
    // round's count.
    connectionLostDialogs = 0;
  }
}

// The server tells the seat that stays when its opponent's link dropped and how long it holds the
// seat: the notice counts the seconds down each second, and goes when the opponent is back or the
// server's result comes.
TEST_F(NetworkedMatchTest, AnOpponentAwayIsShownWithTheSecondsTheServerStillHoldsItsSeat) {
  EXPECT_EQ(NetworkedMatch::opponentAwayText(42), "Opponent disconnected — waiting up to 42 s");
  NetworkedMatch& client = startedClient(onlineInputs(), 2);
  peer.send(OpponentLinkMessage({.away = true, .secondsLeft = 60}));
  scheduler.runMicrotasks();
  ASSERT_EQ(opponentAway, (std::vector<std::optional<int>>{60}));
  struct Tick {
    std::int64_t afterMs;  // since the notice came
    int shown;
  };
  std::int64_t elapsed = 0;
  // The times count from the notice, so each step advances by the difference to the last: 999, 1,
  // 9000, 49000 and 1000 ms. The first two stand on either side of a full second: at 999 ms it
  // still shows 60, at 1000 ms it shows 59.
  for (const Tick tick : {Tick{999, 60}, Tick{1000, 59}, Tick{10'000, 50}, Tick{59'000, 1}, Tick{60'000, 0}}) {
    scheduler.advanceBy(tick.afterMs - elapsed);
    elapsed = tick.afterMs;
    EXPECT_EQ(client.opponentAwaySecondsLeft(), tick.shown) << tick.afterMs;
    EXPECT_EQ(opponentAway.back(), tick.shown) << tick.afterMs;
  }
  // At zero the countdown stops reporting but the notice stays, since the server's word is what
  // ends it. No result may be invented on this side when the time is up.
  const std::size_t shownTimes = opponentAway.size();
  scheduler.advanceBy(5'000);
  EXPECT_EQ(opponentAway.size(), shownTimes) << "at zero it waits for the server's result";

  peer.send(GameOverMessage({.winner = 2, .reason = "Opponent disconnected"}));
  scheduler.advanceBy(10);
  EXPECT_EQ(opponentAway.back(), std::nullopt);
  EXPECT_EQ(client.controller()->winnerPlayer, Player::player2);
  EXPECT_EQ(client.controller()->gameOverReason, "Opponent disconnected");

  // Cleared so the second half can compare the complete list of notices, the first and the last
  // included.
  opponentAway.clear();
  match.reset();
  startedClient(onlineInputs(), 2);
  peer.send(OpponentLinkMessage({.away = true, .secondsLeft = 45}));
  scheduler.runMicrotasks();
  // Three full seconds give 44, 43 and 42 after the initial 45.
  scheduler.advanceBy(3'000);
  // A message with default fields says the opponent is not away, so the notice is taken down with
  // nullopt although 42 seconds were left.
  peer.send(OpponentLinkMessage({}));
  scheduler.advanceBy(10);
  EXPECT_EQ(opponentAway, (std::vector<std::optional<int>>{45, 44, 43, 42, std::nullopt})) << "the opponent is back";
  EXPECT_FALSE(match->opponentAwaySecondsLeft().has_value());
}

// --- The side panel's states --------------------------------------------------------------------------

// The panel of the LAN client (player 2, named "Bob" against "Ann") at each stage of a turn, at
// full size, narrow (below 150 wide) and short (below 400 high).
TEST_F(NetworkedMatchTest, TheSidePanelShowsTheTurnsStateInItsSizesLabels) {
  NetworkedMatch& client = startedClient(lanClientInputs(), 2);
  UnifiedGameController& controller = *client.controller();
  GameState& match = state();
  // A separate match supplies the two units. They are only referred to by the controller, so the
  // client's own board stays as it was dealt.
  test::TestMatch elsewhere;
  const UnitRef knight = elsewhere.unit(Player::player2, {2, 2}, test::unitCard("Knight"));
  const UnitRef raider = elsewhere.unit(Player::player1, {5, 5}, test::unitCard("Raider"));

  enum class Stage { myMain, placing, abilityTile, theirMain, myBattleUnit, theirBattleUnit };
  // The three markers are cleared first because the stages run one after another on the same
  // controller; a card left over from "placing" would otherwise still decide the button in the
  // next stage.
  const auto stageTo = [&](Stage stage) {
    controller.pendingPlacementCard = nullptr;
    controller.state->abilityPlacementUnit = nullptr;
    controller.battleTurnUnit = nullptr;
    match.phase =
        stage == Stage::myBattleUnit || stage == Stage::theirBattleUnit ? GamePhase::battlePhase : GamePhase::mainPhase;
    // The current player is side 2 even when the raider of side 1 has its battle turn. The panel
    // then shows no unit name, so in battle it goes by the unit's owner and not by whose turn the
    // match is in.
    match.currentPlayer = stage == Stage::theirMain ? Player::player1 : Player::player2;
    if (stage == Stage::placing) controller.pendingPlacementCard = match.player2.hand.front();
    if (stage == Stage::abilityTile) controller.state->abilityPlacementUnit = knight;
    if (stage == Stage::myBattleUnit) controller.battleTurnUnit = knight;
    if (stage == Stage::theirBattleUnit) controller.battleTurnUnit = raider;
  };
  struct Case {
    Stage stage;
    int width;
    int height;
    std::optional<EndTurnButtonState> endTurn;
    std::optional<std::string> waiting;
    std::optional<std::string> battleUnit;
    bool hint;
  };
  const std::optional<std::string> none;
  // The widths 149 and 120 lie below the narrow limit of 150, and the height 399 just below the
  // short limit of 400. A short panel hides the battle hint but keeps the unit's name.
  const Case cases[] = {
      {Stage::myMain, 200, 600, EndTurnButtonState{"END TURN", "skip_next", true}, none, none, false},
      {Stage::myMain, 149, 600, EndTurnButtonState{"END", "skip_next", true}, none, none, false},
      {Stage::placing, 200, 600, EndTurnButtonState{"PLACE UNIT", "location_on", false}, none, none, false},
      {Stage::placing, 120, 600, EndTurnButtonState{"PLACE", "location_on", false}, none, none, false},
      {Stage::abilityTile, 200, 600, EndTurnButtonState{"SELECT TILE", "location_on", false}, none, none, false},
      {Stage::abilityTile, 120, 600, EndTurnButtonState{"SELECT", "location_on", false}, none, none, false},
      {Stage::theirMain, 200, 600, std::nullopt, "Ann's Turn", none, false},
      {Stage::theirMain, 120, 600, std::nullopt, "WAITING...", none, false},
      {Stage::myBattleUnit, 200, 600, std::nullopt, none, "Knight", true},
      {Stage::myBattleUnit, 200, 399, std::nullopt, none, "Knight", false},
      {Stage::theirBattleUnit, 200, 600, std::nullopt, none, none, false},
  };
  for (const Case& c : cases) {
    stageTo(c.stage);
    // The panel is computed afresh from the controller, so setting the stage just before is enough
    // and nothing has to be refreshed.
    const NetworkedSidePanelState panel =
        networkedSidePanelState(controller, NetworkedPanelSize::of(c.width, c.height));
    const std::string label =
        std::to_string(static_cast<int>(c.stage)) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_TRUE(panel.hasMatch) << label;
    EXPECT_EQ(panel.opponentName, "Ann") << label;
    EXPECT_EQ(panel.endTurn, c.endTurn) << label;
    EXPECT_EQ(panel.waitingText, c.waiting) << label;
    EXPECT_EQ(panel.battleUnitName, c.battleUnit) << label;
    EXPECT_EQ(panel.showBattleHint, c.hint) << label;
    EXPECT_EQ(panel.showDivider, c.height >= 400) << label;
    EXPECT_EQ(panel.leaveText, c.width < 150 ? "Leave" : "Disconnect") << label;
  }

  // Sizes scale against 200 by 600, held between a half and one.
  EXPECT_EQ(NetworkedPanelSize::of(100, 300).widthScale, 0.5);
  EXPECT_EQ(NetworkedPanelSize::of(40, 100).heightScale, 0.5);
  EXPECT_EQ(NetworkedPanelSize::of(150, 450).widthScale, 0.75);
  EXPECT_EQ(NetworkedPanelSize::of(400, 1200).heightScale, 1.0);
}

// A computer playing this machine's seat of an online match runs at the launch variable's speed
// stop; a person's seat, a LAN match and a value that is no stop keep the match's own pace.
TEST(ComputerSeatSpeed, OnlyAComputerOnAnOnlineSeatHereTakesTheVariablesStop) {
  struct Case {
    const char* what;
    std::optional<std::string> variable;
    NetworkMode mode;
    bool personPlaysHere;
    // How long a nominal second lasts; none: the match's own pace.
    std::optional<std::int64_t> secondLasts;
  };
  // The durations are 1000 ms divided by the speed: 1000 / 4 = 250, 1000 / 0.5 = 2000, and 1000 /
  // 3 = 333 with the fraction dropped. A number between the stops or beyond the last one is
  // refused, not rounded to the nearest.
  const std::vector<Case> cases{
      {"four times as fast", "4.0", NetworkMode::online, false, 250},
      {"half as fast", "0.5", NetworkMode::online, false, 2000},
      {"a stop written as a whole number", "3", NetworkMode::online, false, 333},
      {"unset", std::nullopt, NetworkMode::online, false, std::nullopt},
      {"between two stops", "1.25", NetworkMode::online, false, std::nullopt},
      {"past the last stop", "16", NetworkMode::online, false, std::nullopt},
      {"not a number", "fast", NetworkMode::online, false, std::nullopt},
      {"a person's seat", "4.0", NetworkMode::online, true, std::nullopt},
      {"a LAN match", "4.0", NetworkMode::lanClient, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The other side is a person: only this machine's seat counts.
    GameModeConfig config = game_modes::online("ann", Player::player2, "ws://127.0.0.1:5001");
    // Set after the online configuration is built, so the LAN row differs from the first row in
    // its mode alone.
    config.networkMode = c.mode;
    config.player1IsHuman = true;
    config.player2IsHuman = c.personPlaysHere;
    MemoryEnvironment environment;
    // The variable is left out altogether for the unset row. The environment is held in memory and
    // made anew for each row, so no value carries over and the machine's own variables play no
    // part.
    if (c.variable) environment.setVariable(std::string(kComputerSeatSpeedVariable), *c.variable);
    const AnimationSpeed speed = computerSeatSpeed(config, environment);
    if (c.secondLasts) {
      // An empty function stands for the match's own pace, so it has to be tested before it is
      // called; calling an empty one would throw.
      ASSERT_TRUE(speed);
      EXPECT_EQ(speed(1000), *c.secondLasts);
    } else {
      EXPECT_FALSE(speed);
    }
  }
}

}  // namespace
}  // namespace zv
