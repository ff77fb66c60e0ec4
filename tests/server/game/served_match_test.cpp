// Two of the game's online clients, each played by the computer opponent, through the game server
// on loopback: real WebSockets (the clients' port over Beast), the server's authoritative match in
// between. The server's board and both clients' boards are compared after every action, and both
// seats must see exactly one "game_over".
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/models/player_state.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/network/action_result_routing.h"
#include "game/network/game_action_message.h"
#include "game/network/game_connection.h"
#include "game/network/match_messages.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "server/game/game_server.h"
#include "server/support/beast_web_socket_client.h"
#include "support/headless_match.h"
#include "support/mirrored_match.h"

namespace zv::server {
namespace {

namespace asio = boost::asio;

Task<void> servedFinished() { co_return; }

// Each seat key opens its seat of the one room once.
class ServedLedger final : public SeatLedger {
 public:
  std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                  const std::string& gameToken) override {
    std::lock_guard lock(_mutex);
    const int seat = seatKey == "seat-1" ? 1 : seatKey == "seat-2" ? 2 : 0;
    if (roomId != "room-e2e" || gameToken != seatKey + "-token" || seat == 0 || _spent[seat]) return std::nullopt;
    _spent[seat] = true;
    return SeatClaim{.roomId = roomId, .seat = seat, .username = "Player " + std::to_string(seat)};
  }
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override {
    return roomId == "room-e2e" && seatKey == "seat-" + std::to_string(seat);
  }
  void recordResult(const std::string&, int, const std::string&) override {
    std::lock_guard lock(_mutex);
    ++_results;
  }
  void abandon(const std::string&, const std::string&) override {}
  int results() {
    std::lock_guard lock(_mutex);
    return _results;
  }

 private:
  std::mutex _mutex;
  std::map<int, bool> _spent;
  int _results = 0;
};

// The match's fingerprint but for the computer opponents' own generators: a client draws its
// computer's choices on its machine alone, and the server runs no computer at all.
std::uint64_t servedFingerprint(const GameState& state) {
  const std::unique_ptr<GameState> shared = state.clone();
  shared->context().generators().ai = MatchGenerators(state.context().seed()).ai;
  return shared->fingerprint();
}

CardRef servedCard(const std::vector<CardRef>& cards, const std::string& id) {
  for (const CardRef& card : cards)
    if (card->id == id) return card;
  return nullptr;
}

std::string servedView(const GameManager& manager) {
  const GameState& state = *manager.gameState;
  const TurnManager& turns = *manager.turnManager;
  std::string text = "battle unit=" + (turns.currentBattleUnit ? turns.currentBattleUnit->instanceId : "") +
                     "\nbattle order=" + TurnManager::battleOrderText(turns.battleOrder) + "\n";
  for (const auto& [key, value] : zv::test::mirrorView(state).entries) text += key + "=" + value + "\n";
  return text;
}

// The first line where two views differ.
std::string servedDifference(const std::string& first, const std::string& second) {
  std::size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  const auto lineOf = [at](const std::string& text) {
    const auto begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const auto start = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(start, text.find('\n', start) - start);
  };
  return lineOf(first) + " vs " + lineOf(second);
}

// One client machine: its connection, its own copy of the match built from its "game_start", the
// computer opponent playing its side, the remote player controller applying the other side's
// results. Its board at rest after each action is kept by the number of actions it holds.
struct ServedClient {
  int seat = 0;
  Player local = Player::player1;
  std::unique_ptr<GameConnection> connection;
  std::unique_ptr<GameManager> manager;
  std::unique_ptr<RemotePlayerController> remote;
  std::unique_ptr<AIController> ai;
  std::optional<GameStartFields> start;
  bool accepted = false;
  bool loopStarted = false;
  bool loopEnded = false;
  int gameOvers = 0;
  std::optional<int> winner;
  std::vector<std::string> refusals;
  // Its own actions on their way to the server, and those the server took for it.
  SentActions sent;
  std::vector<std::string> serverActions;
  std::size_t actions = 0;
  std::map<std::size_t, std::string> restViews;
  std::map<std::size_t, std::uint64_t> restFingerprints;
  // Each action by its number: "<seat's own or peer> <name>".
  std::map<std::size_t, std::string> actionNames;
  bool attacked = false;
  bool openAfterAttack = false;
  // Reached the turn cap: it plays no further.
  bool capped = false;
  // The machine's own log, with the action count each line was written at.
  std::shared_ptr<log::CapturingSink> log = std::make_shared<log::CapturingSink>();
};

class ServedMatchTest : public ::testing::Test {
 protected:
  static constexpr int kTurnCap = 60;
  static constexpr std::uint64_t kSeed = 20'261'216;

  ServedMatchTest()
      : catalogue(zv::test::HeadlessCatalogue::load()),
        server(network, storage,
               GameServerOptions{.port = 0,
                                 .onMatchStep =
                                     [this](const RoomMatch& match, std::size_t shared) {
                                       std::lock_guard lock(serverMutex);
                                       serverViews[shared] = servedView(match.engine());
                                       serverFingerprints[shared] = servedFingerprint(*match.engine().gameState);
                                     },
                                 .drawSeed = [] { return std::uint64_t{kSeed}; }},
               catalogue->cards, ledger) {
    server.start();
    thread = std::thread([this] {
      network.run();
      networkEnded.set_value();
    });
  }
  // The server's sockets and coroutines end on their own once it stops; a loop still busy after
  // five seconds is stopped.
  ~ServedMatchTest() override {
    for (ServedClient* client : {&one, &two}) {
      if (client->ai) client->ai->dispose();
      if (client->remote) client->remote->dispose();
      if (client->manager) client->manager->dispose();
      if (client->connection) client->connection->dispose();
    }
    scheduler.runUntilIdle();
    server.stop();
    guard.reset();
    if (networkEnded.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) network.stop();
    thread.join();
    storage.join();
  }

  // Hands the sockets' events on one at a time, each followed by the clients' steps until they wait
  // again (their pacing takes no real time, as on the server), until `done` holds or the time is up.
  // A batch handed on at once would let a frame overtake the receiver's own pacing pauses.
  bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      sockets.waitForEvents(std::chrono::milliseconds(5));
      do {
        scheduler.runUntilIdle();
      } while (!done() && sockets.deliver(1) > 0);
    }
    return done();
  }

  // A client that reached the turn cap keeps the view it had there: its loop runs on without the
  // server, which waits for the capped side's end of phase.
  void rest(ServedClient& client) {
    if (client.capped) return;
    client.restViews[client.actions] = servedView(*client.manager);
    client.restFingerprints[client.actions] = servedFingerprint(*client.manager->gameState);
  }
  void took(ServedClient& client, const std::string& name) {
    ++client.actions;
    client.actionNames[client.actions] = name;
    client.log->write(log::Level::Info, fmt::format("--- action {}: {}", client.actions, name));
    rest(client);
  }
  void send(ServedClient& client, const GameActionMessage& action) {
    took(client, "own " + action.action);
    client.sent.record(action);
    client.connection->send(action);
  }

  void connect(ServedClient& client, int seat) {
    client.seat = seat;
    client.local = seat == 1 ? Player::player1 : Player::player2;
    client.connection = std::make_unique<GameConnection>(scheduler, sockets);
    client.connection->onMessage = [this, &client](MessagePtr message) { _received(client, std::move(message)); };
    auto opening = client.connection->connect(fmt::format("ws://127.0.0.1:{}?seatKey=seat-{}", server.port(), seat),
                                              ConnectOptions{.autoReconnect = true});
    spawn(
        [](Task<bool> task, ServedClient& to) -> Task<void> {
          if (!co_await std::move(task)) co_return;
          to.connection->send(JoinRequest({.playerName = "Player " + std::to_string(to.seat),
                                           .version = "1.0.0",
                                           .token = "seat-" + std::to_string(to.seat) + "-token",
                                           .roomId = "room-e2e"}));
        }(std::move(opening), client),
        "join");
  }

  void _received(ServedClient& client, MessagePtr message) {
    if (const auto* accepted = dynamic_cast<const JoinAccepted*>(message.get())) {
      client.accepted = accepted->playerNumber == client.seat;
      const zv::test::HeadlessDeck& deck = catalogue->decks[static_cast<std::size_t>(client.seat - 1)];
      std::vector<std::string> ids;
      for (const CardRef& card : deck.cards) ids.push_back(card->id);
      client.connection->send(PlayerReady({.championId = deck.champion->id,
                                           .castleId = deck.castle ? deck.castle->id : "",
                                           .deckCardIds = ids,
                                           .relicId = deck.relic ? std::optional(deck.relic->id) : std::nullopt}));
    } else if (const auto* start = dynamic_cast<const GameStartMessage*>(message.get())) {
      client.start = static_cast<const GameStartFields&>(*start);
      _build(client);
      // The seats take turns through mulligan and set-up, so every machine applies them in one order.
      if (client.seat == 1) _keepHand(client);
    } else if (const auto* result = dynamic_cast<const ActionResultMessage*>(message.get())) {
      if (result->isInvalid())
        client.refusals.push_back(
            fmt::format("{}: {} (after {} actions)", result->action, result->reason.value_or(""), client.actions));
      receiveActionResult(
          *result,
          OnlineClientResults{
              .localSide = client.local,
              .applyOpponentAction = [&client](const GameActionMessage& a) { client.remote->handleGameAction(a); },
              .sentActions = &client.sent,
              .applyOwnAction = [&client](const GameActionMessage& a) { client.serverActions.push_back(a.action); }});
    } else if (const auto* over = dynamic_cast<const GameOverMessage*>(message.get())) {
      ++client.gameOvers;
      client.winner = static_cast<int>(over->winner);
    }
  }

  void _build(ServedClient& client) {
    const GameStartFields& start = *client.start;
    const std::vector<CardRef>& cards = catalogue->cards;
    const auto deckOf = [&cards](const std::vector<std::string>& ids) {
      std::vector<CardRef> deck;
      for (const std::string& id : ids) deck.push_back(servedCard(cards, id));
      return deck;
    };
    client.manager = std::make_unique<GameManager>(scheduler, GameManagerOptions{.logSink = client.log});
    GameManager& manager = *client.manager;
    manager.setRandomSeed(static_cast<std::uint64_t>(*start.seed));
    manager.initializeGame(
        MatchSide{.champion = servedCard(cards, start.p1Champion), .deck = deckOf(*start.p1Deck), .name = "Player 1"},
        MatchSide{.champion = servedCard(cards, start.p2Champion), .deck = deckOf(*start.p2Deck), .name = "Player 2"},
        MatchSetupOptions{.isMultiplayer = true,
                          .player1Castle = servedCard(cards, start.p1Castle),
                          .player1IsAI = true,
                          .player2Castle = servedCard(cards, start.p2Castle),
                          .player2IsAI = true,
                          .wallCard = servedCard(cards, std::string(kWallCardId))});
    // The decks come as their players sent them: this machine shuffles and deals them with the
    // seed, as the server did.
    GameState& match = *manager.gameState;
    if (start.p1Relic) match.player1.relicCard = servedCard(cards, *start.p1Relic);
    if (start.p2Relic) match.player2.relicCard = servedCard(cards, *start.p2Relic);
    manager.registerTokenCards(catalogue->tokens);
    manager.activationManager->onActivationStarted = [&manager](const CardActivationRef&) {
      manager.activationManager->signalDisplayComplete();
    };
    // The other seat's battle units wait as long as the server does: this clock is virtual.
    client.remote = std::make_unique<RemotePlayerController>(
        manager, opponentOf(client.local), [](const GameMessage&) {},
        RemotePlayerOptions{.battleTurnTimeLimit = false});
    client.remote->onActionFinished = [this, &client](const GameActionMessage& action,
                                                      const std::optional<std::string>& refusal) {
      if (refusal)
        client.refusals.push_back(
            fmt::format("peer {}: {} (after {} actions)", action.action, *refusal, client.actions));
      took(client, "peer " + action.action);
      _afterPeerAction(client, action);
    };
    client.ai = std::make_unique<AIController>(client.local, manager, AIConfig::matchDefaults());
    client.ai->animationQueue = nullptr;
    client.ai->mirroredToPeer = true;
    client.ai->onActionTaken = [this, &client](const GameActionMessage& action) {
      if (action.action == "attack") {
        client.attacked = true;
        client.openAfterAttack = RemotePlayerController::keepsBattleTurnAfterAttack(
            *client.manager, client.manager->turnManager->currentBattleUnit);
      } else if (action.action == "battle_ability") {
        // The peer ends the unit's turn with the ability, as an attack that does not keep it.
        client.attacked = true;
        client.openAfterAttack = false;
      } else if (action.action == "move") {
        client.openAfterAttack = false;
      }
      send(client, action);
    };

    TurnManager& turns = *manager.turnManager;
    turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
    turns.isPlayerAI = [](Player) { return true; };
    turns.onPhaseAnnouncement = [](GamePhase) { return servedFinished(); };
    turns.onZephynShift = [](bool) { return servedFinished(); };
    turns.waitForAnimations = [&manager] { return manager.matchAnimator().waitForAllAnimations(); };
    turns.onAIMainPhase = [this, &client] { return _mainPhase(client); };
    turns.onAIBattleUnit = [this, &client](UnitRef unit) { return _battleUnit(client, std::move(unit)); };
    manager.wireHeadlessRuleSlots();
    rest(client);
  }

  void _keepHand(ServedClient& client) {
    GameState& match = *client.manager->gameState;
    match.getPlayerState(client.local).hasUsedMulligan = true;
    if (match.player1.hasUsedMulligan && match.player2.hasUsedMulligan) client.manager->endMulliganPhase();
    send(client, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  }

  void _place(ServedClient& client) {
    GameManager& manager = *client.manager;
    const Position champion = manager.setupExecutor->validChampionPositionsFor(client.local).front();
    EXPECT_EQ(manager.placeChampionDuringSetup(champion, client.local), std::nullopt);
    send(client,
         GameActionMessage({.action = "place_champion", .position = WirePosition(champion), .cardId = "champion"}));
    const Position castle = manager.setupExecutor->validCastlePositionsFor(client.local).front();
    EXPECT_EQ(manager.placeCastleDuringSetup(castle, client.local), std::nullopt);
    send(client, GameActionMessage({.action = "place_castle", .position = WirePosition(castle), .cardId = "castle"}));
    _startLoopOnceSetUp(client);
  }

  // Seat 2 keeps its hand once seat 1 kept its own; seat 1 places once both hands are kept, seat 2
  // once seat 1's castle stands.
  void _afterPeerAction(ServedClient& client, const GameActionMessage& action) {
    if (action.action == "mulligan_done" && client.seat == 2) {
      _keepHand(client);
    } else if (action.action == "mulligan_done" && client.seat == 1) {
      _place(client);
    } else if (action.action == "place_castle" && client.seat == 2) {
      _place(client);
    } else if (action.action == "place_castle") {
      _startLoopOnceSetUp(client);
    }
  }

  void _startLoopOnceSetUp(ServedClient& client) {
    if (client.loopStarted || client.manager->isInMulliganPhase()) return;
    if (client.manager->setupSubPhase() != SetupSubPhase::complete) return;
    client.loopStarted = true;
    spawn(
        [](ServedMatchTest& test, ServedClient& at) -> Task<void> {
          co_await at.manager->startTurnProcessing();
          at.loopEnded = true;
          test.rest(at);
        }(*this, client),
        "client turn loop");
  }

  Task<void> _mainPhase(ServedClient& client) {
    rest(client);
    if (client.manager->gameState->turnNumber > kTurnCap) {
      client.capped = true;
      co_return;
    }
    if (client.manager->gameState->currentPlayer != client.local) {
      co_await client.remote->processRemoteMainPhase();
      co_return;
    }
    co_await client.ai->processTurn();
    send(client, GameActionMessage::endPhase());
  }

  Task<void> _battleUnit(ServedClient& client, UnitRef unit) {
    rest(client);
    if (unit->owner != client.local) {
      co_await client.remote->processRemoteBattleUnit(std::move(unit));
      co_return;
    }
    client.attacked = false;
    client.openAfterAttack = false;
    co_await client.ai->processBattleUnit(unit);
    if (!client.attacked) client.manager->skipBattleAction();
    if (!client.attacked || client.openAfterAttack)
      send(client, GameActionMessage({.action = "skip_battle", .unitId = unit->instanceId}));
  }

  std::shared_ptr<const zv::test::HeadlessCatalogue> catalogue;
  asio::io_context network;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{asio::make_work_guard(network)};
  asio::thread_pool storage{1};
  ServedLedger ledger;
  std::mutex serverMutex;
  std::map<std::size_t, std::string> serverViews;
  std::map<std::size_t, std::uint64_t> serverFingerprints;
  GameServer server;
  std::promise<void> networkEnded;
  std::thread thread;
  VirtualScheduler scheduler;
  test::BeastWebSocketClient sockets{scheduler};
  ServedClient one;
  ServedClient two;
};

TEST_F(ServedMatchTest, TwoComputerClientsPlayThroughTheServerWithAllThreeBoardsAlikeToTheEnd) {
  connect(one, 1);
  connect(two, 2);
  const bool over = runUntil(
      [this] {
        return (one.gameOvers > 0 && two.gameOvers > 0) || one.capped || two.capped || !one.refusals.empty() ||
               !two.refusals.empty();
      },
      std::chrono::seconds(120));
  // The server stores the result once its "game_over" has gone to both seats.
  const bool stored = runUntil([this] { return ledger.results() > 0; }, std::chrono::seconds(10));
  ASSERT_TRUE(one.accepted && two.accepted);
  ASSERT_TRUE(one.start && two.start);
  EXPECT_TRUE(over) << "the match neither ended nor reached the turn cap in time";
  EXPECT_FALSE(one.capped || two.capped) << "the seed must play to the match's end within " << kTurnCap << " turns";
  EXPECT_EQ(one.refusals, std::vector<std::string>{});
  EXPECT_EQ(two.refusals, std::vector<std::string>{});
  EXPECT_EQ(one.serverActions, std::vector<std::string>{}) << "no seat left a unit silent";
  EXPECT_EQ(two.serverActions, std::vector<std::string>{});
  EXPECT_EQ(one.sent.size(), 0u) << "every own action was answered";
  EXPECT_EQ(two.sent.size(), 0u);

  // The two clients first, where both hold a count: the first difference names the actions around it.
  for (const auto& [count, view] : one.restViews) {
    const auto second = two.restViews.find(count);
    if (second == two.restViews.end() || second->second == view) continue;
    std::string around;
    for (std::size_t at = count > 3 ? count - 3 : 1; at <= count; ++at)
      around += fmt::format(" [{}: {} / {}]", at, one.actionNames[at], two.actionNames[at]);
    std::string lines;
    for (const ServedClient* client : {&one, &two}) {
      lines += fmt::format("\nseat {}'s log:", client->seat);
      bool inside = false;
      for (const auto& line : client->log->lines) {
        inside = inside || line.text == fmt::format("--- action {}: {}", count - 3, client->actionNames.at(count - 3));
        if (inside && line.text.find("[AIController]") == std::string::npos) lines += "\n  " + line.text;
        if (line.text.starts_with(fmt::format("--- action {}:", count + 1))) break;
      }
    }
    ADD_FAILURE() << "the clients differ after " << count << " actions:" << around << ": "
                  << servedDifference(view, second->second) << lines;
    break;
  }

  std::lock_guard lock(serverMutex);
  std::size_t compared = 0;
  for (const auto& [count, view] : serverViews) {
    const auto first = one.restViews.find(count);
    const auto second = two.restViews.find(count);
    if (first == one.restViews.end() || second == two.restViews.end()) continue;
    ++compared;
    ASSERT_EQ(first->second, view) << "after " << count
                                   << " actions, seat 1: " << servedDifference(first->second, view);
    ASSERT_EQ(second->second, view) << "after " << count
                                    << " actions, seat 2: " << servedDifference(second->second, view);
    EXPECT_EQ(one.restFingerprints.at(count), serverFingerprints.at(count)) << "after " << count << " actions";
    EXPECT_EQ(two.restFingerprints.at(count), serverFingerprints.at(count)) << "after " << count << " actions";
  }
  EXPECT_GT(compared, 20u);
  EXPECT_EQ(one.gameOvers, 1);
  EXPECT_EQ(two.gameOvers, 1);
  EXPECT_TRUE(one.winner.has_value());
  EXPECT_EQ(one.winner, two.winner);
  EXPECT_TRUE(one.loopEnded && two.loopEnded) << "both clients' own matches ended too";
  EXPECT_TRUE(stored);
  EXPECT_EQ(ledger.results(), 1) << "the result reaches the store once";
}

}  // namespace
}  // namespace zv::server
