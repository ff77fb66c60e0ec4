// Two of the game's online clients, each played by the computer opponent, through the game server
// on loopback: real WebSockets (the clients' port over Beast), the server's authoritative match in
// between. The server's board and both clients' boards are compared after every action, and both
// seats must see exactly one "game_over".
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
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
#include "server/api/seat_keys.h"
#include "server/game/game_server.h"
#include "server/store/deck_store.h"
#include "server/store/match_journal.h"
#include "server/store/room_store.h"
#include "server/store/schema.h"
#include "server/store/user_store.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/game_server_process.h"
#include "server/support/test_database.h"
#include "support/headless_match.h"
#include "support/mirrored_match.h"

namespace zv::server {
namespace {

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

// The store's ledger, with a crash put in where a match is most at risk: just after the journal
// took an end of phase and before any seat heard of it. The write of that end of phase goes in,
// then the storage thread waits until the test lets it go, having killed the server meanwhile.
// The end of phase is one after which the match waits on the other seat, whose client acts only
// once it has the end: no action of either seat is on its way when the server dies.
class CrashingLedger final : public SeatLedger {
 public:
  CrashingLedger(SeatLedger& store, int crashTurn) : _store(store), _crashTurn(crashTurn) {}

  std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                  const std::string& gameToken) override {
    return _store.redeem(roomId, seatKey, gameToken);
  }
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override {
    return _store.holdsSeat(roomId, seatKey, seat);
  }
  void recordResult(const std::string& roomId, int winner, const std::string& reason) override {
    _store.recordResult(roomId, winner, reason);
  }
  void abandon(const std::string& roomId, const std::string& reason) override { _store.abandon(roomId, reason); }
  std::vector<JournaledMatch> unfinishedMatches() override { return _store.unfinishedMatches(); }
  void recordJournal(const std::string& roomId, const JournalWrite& write) override {
    _store.recordJournal(roomId, write);
    std::unique_lock lock(_mutex);
    if (_crashed || write.actions.empty()) return;
    const JournalAction& last = write.actions.back();
    const auto step = _steps.find(static_cast<std::size_t>(last.sequence));
    if (step == _steps.end() || step->second.turn < _crashTurn || step->second.waitsOn == last.seat ||
        step->second.waitsOn == 0 || last.action.find("\"end_phase\"") == std::string::npos)
      return;
    _crashed = true;
    crashedAtTurn = step->second.turn;
    _changed.notify_all();
    _changed.wait(lock, [this] { return _released; });
  }

  // The room's match after its `accepted`-th action: on the room's strand, before that step's write.
  void stepped(const RoomMatch& match, std::size_t accepted) {
    const auto waiting = match.waitingBattleUnit();
    const GameState& state = *match.engine().gameState;
    const int waitsOn = waiting                               ? waiting->first
                        : state.phase == GamePhase::mainPhase ? (state.currentPlayer == Player::player1 ? 1 : 2)
                                                              : 0;
    std::lock_guard lock(_mutex);
    _steps[accepted] = Step{match.turnNumber(), waitsOn};
  }
  bool crashed() {
    std::lock_guard lock(_mutex);
    return _crashed;
  }
  void release() {
    {
      std::lock_guard lock(_mutex);
      _released = true;
    }
    _changed.notify_all();
  }

  int crashedAtTurn = 0;

 private:
  struct Step {
    int turn = 0;
    int waitsOn = 0;
  };
  SeatLedger& _store;
  const int _crashTurn;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::map<std::size_t, Step> _steps;
  bool _crashed = false;
  bool _released = false;
};

// What a client and the server both hold of the match: a client draws its computer's choices on its
// machine alone, the server runs no computer at all, and each knows the sides by its own names.
std::uint64_t servedFingerprint(const GameState& state) { return state.sharedFingerprint(); }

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
  int starts = 0;
  bool accepted = false;
  bool loopStarted = false;
  bool loopEnded = false;
  int gameOvers = 0;
  std::optional<int> winner;
  std::vector<std::string> refusals;
  // Its own actions on their way to the server, and those the server took for it.
  SentActions sent;
  // Its own actions sent with its fingerprint, and the server's word that the copies parted.
  int stamped = 0;
  std::vector<std::string> splits;
  std::vector<std::string> serverActions;
  std::size_t actions = 0;
  std::map<std::size_t, std::string> restViews;
  std::map<std::size_t, std::uint64_t> restFingerprints;
  // The accepted actions of both seats and the hashes, in the order they came.
  std::vector<ActionResultFields> results;
  std::vector<StateHashFields> hashes;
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

  ServedMatchTest() : catalogue(zv::test::HeadlessCatalogue::load()) {}
  ~ServedMatchTest() override {
    for (ServedClient* client : {&one, &two}) {
      if (client->ai) client->ai->dispose();
      if (client->remote) client->remote->dispose();
      if (client->manager) client->manager->dispose();
      if (client->connection) client->connection->dispose();
    }
    scheduler.runUntilIdle();
    served.reset();
  }

  // The game server on `port` (0: one the system picks) over the fixture's ledger.
  void startServer(std::uint16_t port = 0) {
    served = std::make_unique<test::GameServerProcess>(
        GameServerOptions{.port = port,
                          .onMatchStep =
                              [this](const RoomMatch& match, std::size_t shared) {
                                if (crashing) crashing->stepped(match, shared);
                                std::lock_guard lock(serverMutex);
                                serverViews[shared] = servedView(match.engine());
                                serverFingerprints[shared] = servedFingerprint(*match.engine().gameState);
                              },
                          .drawSeed = [] { return std::uint64_t{kSeed}; }},
        catalogue->cards, *ledger);
  }

  // The deck seat `seat` brings: the catalogue's starter deck of that number.
  PlayerReadyFields readyOf(int seat) const {
    const zv::test::HeadlessDeck& deck = catalogue->decks[static_cast<std::size_t>(seat - 1)];
    std::vector<std::string> ids;
    for (const CardRef& card : deck.cards) ids.push_back(card->id);
    return PlayerReadyFields{.championId = deck.champion->id,
                             .castleId = deck.castle ? deck.castle->id : "",
                             .deckCardIds = ids,
                             .relicId = deck.relic ? std::optional(deck.relic->id) : std::nullopt};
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
  // Stamped as the game's own client stamps it, so the server compares its copy with this one.
  void send(ServedClient& client, const GameActionMessage& action) {
    took(client, "own " + action.action);
    GameActionMessage stamped = action;
    if (actionCarriesFingerprint(stamped.action)) {
      stamped.fingerprint = client.manager->gameState->sharedFingerprint();
      ++client.stamped;
    }
    client.sent.record(stamped);
    client.connection->send(stamped);
  }

  // Both seats' accounts, their decks and a lobby room in the store, each seat handed its own key
  // and one-time token as the account service hands them out.
  void seatTheStore(SqlDatabase& database, std::int64_t now) {
    std::array<std::string, 2> users;
    std::array<std::string, 2> decks;
    std::array<IssuedSeatKeys, 2> keys;
    for (int seat = 1; seat <= 2; ++seat) {
      const auto at = static_cast<std::size_t>(seat - 1);
      const std::string name = "Player " + std::to_string(seat);
      const auto user = UserStore(database).createUser(name, fmt::format("player{}@example.org", seat), "hash", now);
      ASSERT_TRUE(user);
      users[at] = user->id;
      const PlayerReadyFields ready = readyOf(seat);
      decks[at] = DeckStore(database)
                      .createDeck(DeckRecord{.userId = user->id,
                                             .name = "Starter",
                                             .cardIds = ready.deckCardIds,
                                             .kingCardId = ready.championId,
                                             .castleCardId = ready.castleId,
                                             .relicCardIds = ready.relicId ? std::vector{*ready.relicId}
                                                                           : std::vector<std::string>{}},
                                  now)
                      .id;
      keys[at] = issueSeatKeys(now);
      seatKeys[at] = keys[at].seatKey;
      gameTokens[at] = keys[at].gameToken;
    }
    RoomStore rooms(database);
    const auto lobby = rooms.createLobby(users[0], decks[0], "Served", keys[0].digests, now);
    ASSERT_TRUE(lobby.value);
    roomId = lobby.value->roomId;
    ASSERT_TRUE(rooms.joinLobby(lobby.value->id, users[1], decks[1], keys[1].digests, now).value);
  }

  // The hashes an uninterrupted run of the accepted actions gives: the match built from the seed
  // and both decks, each action applied in the order the room took them, and the state hashed as
  // each turn begins.
  std::vector<StateHashFields> replayedHashes(const std::vector<ActionResultFields>& accepted) {
    RoomMatch replay(catalogue->cards, kSeed, RoomSeatEntry{.playerName = "Player 1", .ready = readyOf(1)},
                     RoomSeatEntry{.playerName = "Player 2", .ready = readyOf(2)});
    std::vector<StateHashFields> hashes;
    const auto hashTurn = [&] {
      // As the room hashes: each turn as it begins, none before the first.
      if ((hashes.empty() ? 0 : hashes.back().turn) != replay.turnNumber())
        hashes.push_back({.turn = replay.turnNumber(), .hash = fmt::format("{:016x}", replay.fingerprint())});
    };
    hashTurn();
    for (const ActionResultFields& result : accepted) {
      const auto outcomes = replay.apply(static_cast<int>(result.player),
                                         GameActionMessage::fromActionResult(ActionResultMessage(result)));
      EXPECT_TRUE(outcomes.size() == 1 && !outcomes.front().refusal) << "the replay takes " << result.action;
      hashTurn();
    }
    return hashes;
  }

  // Both clients' boards alike wherever both hold a count of actions, and each alike with the
  // server's board at that count: the first difference names the actions around it. Answers how
  // many counts the server and both clients shared.
  std::size_t compareBoards() {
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
          inside =
              inside || line.text == fmt::format("--- action {}: {}", count - 3, client->actionNames.at(count - 3));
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
      if (first->second != view || second->second != view) {
        ADD_FAILURE() << "after " << count << " actions, seat 1: " << servedDifference(first->second, view)
                      << ", seat 2: " << servedDifference(second->second, view);
        return compared;
      }
      EXPECT_EQ(one.restFingerprints.at(count), serverFingerprints.at(count)) << "after " << count << " actions";
      EXPECT_EQ(two.restFingerprints.at(count), serverFingerprints.at(count)) << "after " << count << " actions";
    }
    return compared;
  }

  void connect(ServedClient& client, int seat) {
    client.seat = seat;
    client.local = seat == 1 ? Player::player1 : Player::player2;
    client.connection = std::make_unique<GameConnection>(scheduler, sockets);
    client.connection->onMessage = [this, &client](MessagePtr message) { _received(client, std::move(message)); };
    const auto at = static_cast<std::size_t>(seat - 1);
    auto opening =
        client.connection->connect(fmt::format("ws://127.0.0.1:{}?seatKey={}", served->server.port(), seatKeys[at]),
                                   ConnectOptions{.autoReconnect = true});
    spawn(
        [](Task<bool> task, ServedClient& to,
           JoinRequest join) -> Task<void> {
          if (!co_await std::move(task)) co_return;
          to.connection->send(join);
        }(std::move(opening), client,
                             JoinRequest({.playerName = "Player " + std::to_string(seat),
                                          .version = "1.0.0",
                                          .token = gameTokens[at],
                                          .roomId = roomId})),
        "join");
  }

  void _received(ServedClient& client, MessagePtr message) {
    if (const auto* accepted = dynamic_cast<const JoinAccepted*>(message.get())) {
      client.accepted = accepted->playerNumber == client.seat;
      client.connection->send(PlayerReady(readyOf(client.seat)));
    } else if (const auto* start = dynamic_cast<const GameStartMessage*>(message.get())) {
      ++client.starts;
      client.start = static_cast<const GameStartFields&>(*start);
      _build(client);
      // The seats take turns through mulligan and set-up, so every machine applies them in one order.
      if (client.seat == 1) _keepHand(client);
    } else if (const auto* hash = dynamic_cast<const StateHashMessage*>(message.get())) {
      client.hashes.push_back(*hash);
    } else if (const auto* result = dynamic_cast<const ActionResultMessage*>(message.get())) {
      if (!result->isInvalid()) client.results.push_back(*result);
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
    } else if (const auto* split = dynamic_cast<const MatchSplitMessage*>(message.get())) {
      client.splits.push_back(split->toJson().dump());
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
    // The client knows its own account name and calls the opponent "Player", as the game does when it
    // was not told the name; the server knows both by their account names.
    const auto nameOf = [&client](int seat) {
      return seat == client.seat ? "Player " + std::to_string(seat) : std::string("Player");
    };
    client.manager = std::make_unique<GameManager>(scheduler, GameManagerOptions{.logSink = client.log});
    GameManager& manager = *client.manager;
    manager.setRandomSeed(static_cast<std::uint64_t>(*start.seed));
    manager.initializeGame(
        MatchSide{.champion = servedCard(cards, start.p1Champion), .deck = deckOf(*start.p1Deck), .name = nameOf(1)},
        MatchSide{.champion = servedCard(cards, start.p2Champion), .deck = deckOf(*start.p2Deck), .name = nameOf(2)},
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
    client.remote =
        std::make_unique<RemotePlayerController>(manager, opponentOf(client.local), [](const GameMessage&) {});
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
    client.remote->wireHandLimitDiscards(turns, client.local,
                                         [this, &client](const GameActionMessage& discard) { send(client, discard); });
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
  ServedLedger servedLedger;
  SeatLedger* ledger = &servedLedger;
  CrashingLedger* crashing = nullptr;
  std::array<std::string, 2> seatKeys{"seat-1", "seat-2"};
  std::array<std::string, 2> gameTokens{"seat-1-token", "seat-2-token"};
  std::string roomId = "room-e2e";
  std::mutex serverMutex;
  std::map<std::size_t, std::string> serverViews;
  std::map<std::size_t, std::uint64_t> serverFingerprints;
  std::unique_ptr<test::GameServerProcess> served;
  VirtualScheduler scheduler;
  test::BeastWebSocketClient sockets{scheduler};
  ServedClient one;
  ServedClient two;
};

TEST_F(ServedMatchTest, TwoComputerClientsPlayThroughTheServerWithAllThreeBoardsAlikeToTheEnd) {
  startServer();
  connect(one, 1);
  connect(two, 2);
  const bool over = runUntil(
      [this] {
        return (one.gameOvers > 0 && two.gameOvers > 0) || one.capped || two.capped || !one.refusals.empty() ||
               !two.refusals.empty() || !one.splits.empty() || !two.splits.empty();
      },
      std::chrono::seconds(120));
  // The server stores the result once its "game_over" has gone to both seats.
  const bool stored = runUntil([this] { return servedLedger.results() > 0; }, std::chrono::seconds(10));
  ASSERT_TRUE(one.accepted && two.accepted);
  ASSERT_TRUE(one.start && two.start);
  EXPECT_TRUE(over) << "the match neither ended nor reached the turn cap in time";
  EXPECT_FALSE(one.capped || two.capped) << "the seed must play to the match's end within " << kTurnCap << " turns";
  EXPECT_EQ(one.refusals, std::vector<std::string>{});
  EXPECT_EQ(two.refusals, std::vector<std::string>{});
  // The server compared the fingerprint of every stamped action with its own copy's and found it equal.
  EXPECT_GT(one.stamped, 0);
  EXPECT_GT(two.stamped, 0);
  EXPECT_EQ(one.splits, std::vector<std::string>{});
  EXPECT_EQ(two.splits, std::vector<std::string>{});
  EXPECT_EQ(one.serverActions, std::vector<std::string>{}) << "no seat left a unit silent";
  EXPECT_EQ(two.serverActions, std::vector<std::string>{});
  EXPECT_EQ(one.sent.size(), 0u) << "every own action was answered";
  EXPECT_EQ(two.sent.size(), 0u);

  const std::size_t compared = compareBoards();
  EXPECT_GT(compared, 20u);
  EXPECT_EQ(one.gameOvers, 1);
  EXPECT_EQ(two.gameOvers, 1);
  EXPECT_TRUE(one.winner.has_value());
  EXPECT_EQ(one.winner, two.winner);
  EXPECT_TRUE(one.loopEnded && two.loopEnded) << "both clients' own matches ended too";
  EXPECT_TRUE(stored);
  EXPECT_EQ(servedLedger.results(), 1) << "the result reaches the store once";
}

// A crash in turn 5 as kill -9 leaves it, just after the journal took an end of phase and before
// either seat heard of it, then a server started again on the same database: both computer clients
// come back on their seats' addresses, get what they missed and play the match to its end. Every
// hash they got, before the crash and after, is that of an uninterrupted replay of the accepted
// actions from the same seed, and the result reaches the store once.
TEST_F(ServedMatchTest, AMatchKilledInTurnFiveGoesOnAfterARestartToItsEndWithTheHashesOfAnUninterruptedRun) {
  test::TestDatabase database(test::Backend::sqlite);
  ZV_REQUIRE_BACKEND(database);
  const auto wallNow = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::unique_ptr<SqlDatabase> before = database.open();
  migrateSchema(*before);
  seatTheStore(*before, wallNow());
  RoomStore rooms(*before);
  RoomStoreLedger store(rooms, wallNow);
  CrashingLedger crash(store, 5);
  ledger = &crash;
  crashing = &crash;
  startServer();
  connect(one, 1);
  connect(two, 2);
  ASSERT_TRUE(runUntil([&] { return crash.crashed() || !one.refusals.empty() || !two.refusals.empty(); },
                       std::chrono::seconds(60)));
  ASSERT_TRUE(crash.crashed()) << one.refusals.size() << two.refusals.size();
  EXPECT_EQ(crash.crashedAtTurn, 5);
  const std::uint16_t port = served->server.port();
  const std::size_t resultsBefore = one.results.size();
  served->crash();
  crash.release();
  served.reset();
  crashing = nullptr;

  // Another process on the same database and the same port.
  const std::unique_ptr<SqlDatabase> after = database.open();
  RoomStore restartedRooms(*after);
  RoomStoreLedger restarted(restartedRooms, wallNow);
  ledger = &restarted;
  startServer(port);
  const bool over = runUntil(
      [this] {
        return (one.gameOvers > 0 && two.gameOvers > 0) || one.capped || two.capped || !one.refusals.empty() ||
               !two.refusals.empty() || !one.splits.empty() || !two.splits.empty();
      },
      std::chrono::seconds(120));
  const auto finished = [&] {
    return after->transaction([&](SqlSession& session) {
      return session.queryOne("SELECT status, winner_seat FROM rooms WHERE id = $1", {roomId});
    });
  };
  const bool stored = runUntil([&] { return finished()->text(0) == "finished"; }, std::chrono::seconds(10));

  EXPECT_TRUE(over) << "the match neither ended nor reached the turn cap in time";
  EXPECT_FALSE(one.capped || two.capped);
  EXPECT_EQ(one.refusals, std::vector<std::string>{});
  EXPECT_EQ(two.refusals, std::vector<std::string>{});
  // The server compared the fingerprint of every stamped action with its own copy's and found it equal.
  EXPECT_GT(one.stamped, 0);
  EXPECT_GT(two.stamped, 0);
  EXPECT_EQ(one.splits, std::vector<std::string>{});
  EXPECT_EQ(two.splits, std::vector<std::string>{});
  EXPECT_GT(one.results.size(), resultsBefore) << "the match went on after the restart";
  EXPECT_EQ(one.results, two.results) << "both seats got every accepted action, in one order";
  EXPECT_EQ(one.starts, 1) << "the clients came back into their match, not a new one";
  EXPECT_EQ(two.starts, 1);
  EXPECT_EQ(one.start->seed, std::int64_t{kSeed});
  EXPECT_EQ(one.hashes, replayedHashes(one.results));
  EXPECT_EQ(two.hashes, one.hashes);
  EXPECT_GT(compareBoards(), 20u);
  ASSERT_TRUE(one.winner.has_value());
  EXPECT_EQ(one.winner, two.winner);
  EXPECT_EQ(one.gameOvers, 1);
  EXPECT_EQ(two.gameOvers, 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(finished()->integer(1), *one.winner);
  EXPECT_TRUE(MatchJournalStore(*after).unfinishedMatches().empty()) << "an ended match keeps no journal";
}

}  // namespace
}  // namespace zv::server
