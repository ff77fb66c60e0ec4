// Two of the game's own networked match clients, the computer on each local seat, against the game
// server on a loopback port: seeded matches played from the start to the server's game over, with
// no action of either seat refused and both clients ending on the server's board.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/network/game_action_message.h"
#include "game/network/game_connection.h"
#include "game/network/setup_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "online/networked_match.h"
#include "server/game/game_server.h"
#include "server/support/beast_http_client.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/game_server_process.h"
#include "services/auth_service.h"
#include "support/headless_match.h"
#include "support/loopback_pump.h"
#include "support/networked_match_support.h"
#include "support/networked_screen_support.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

constexpr std::int64_t kSeatsLoopbackStepMs = 200;
// A whole match, on the wall clock.
constexpr auto kSeatsLoopbackMatchWall = std::chrono::seconds(90);
constexpr std::string_view kSeatsRoom = "room-seats";
// The turn from which a seat's game goes away to be restored: a few turns of results to replay.
constexpr int kRestoredFromTurn = 7;

// Each seat key opens its seat of the one room once; the result is counted. A seat taken again
// after its link was lost comes with a fresh key ("key-<seat>-again"), as the account service
// hands out for a rejoin.
class SeatsLedger final : public server::SeatLedger {
 public:
  std::optional<server::SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                          const std::string& gameToken) override {
    std::lock_guard lock(_mutex);
    const int seat = seatOf(seatKey);
    if (roomId != kSeatsRoom || gameToken != seatKey + "-token" || seat == 0 || _spent[seatKey]) return std::nullopt;
    _spent[seatKey] = true;
    return server::SeatClaim{.roomId = roomId, .seat = seat, .username = seat == 1 ? "Ann" : "Bob"};
  }
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override {
    return roomId == kSeatsRoom && seatOf(seatKey) == seat;
  }
  void recordResult(const std::string&, int winner, const std::string&) override {
    std::lock_guard lock(_mutex);
    _winners.push_back(winner);
  }
  void abandon(const std::string&, const std::string&) override {}
  std::vector<int> winners() {
    std::lock_guard lock(_mutex);
    return _winners;
  }

 private:
  static int seatOf(const std::string& seatKey) {
    for (const int seat : {1, 2})
      if (seatKey == fmt::format("key-{}", seat) || seatKey == fmt::format("key-{}-again", seat)) return seat;
    return 0;
  }

  std::mutex _mutex;
  std::map<std::string, bool> _spent;
  std::vector<int> _winners;
};

class OnlineComputerSeatsLoopback : public ::testing::Test {
 protected:
  void SetUp() override { shipped = test::HeadlessCatalogue::load(); }
  void TearDown() override {
    for (auto& match : matches) match.reset();
    scheduler.runUntilIdle();
    served.reset();
  }

  void startServer(std::uint64_t seed) {
    serverTurn = 0;
    served = std::make_unique<server::test::GameServerProcess>(
        server::GameServerOptions{.port = 0,
                                  .onMatchStep =
                                      [this](const server::RoomMatch& match, std::size_t) {
                                        std::lock_guard lock(serverMutex);
                                        serverTurn = match.turnNumber();
                                      },
                                  .drawSeed = [seed] { return seed; },
                                  .logLevel = serverLogLevel},
        shipped->cards, *ledger);
  }

  // A room of the server started on `seed`, both seats joined and their matches made.
  bool seatBoth(std::uint64_t seed, bool person) {
    ledger = std::make_unique<SeatsLedger>();
    personOnSeatOne = person;
    startServer(seed);
    seat(1);
    seat(2);
    return pump([&] { return matches[0] && matches[1]; }, std::chrono::seconds(10));
  }

  // The starter deck of that number as the local deck store keeps it.
  SavedDeck savedDeck(std::size_t index) const {
    const test::HeadlessDeck& deck = shipped->decks[index];
    SavedDeck row;
    row.deckId = static_cast<std::int64_t>(index + 1);
    row.deckName = deck.name;
    row.kingCardId = deck.champion->id;
    if (deck.castle) row.castleCardId = deck.castle->id;
    if (deck.relic) row.relicCardIds = deck.relic->id;
    for (const CardRef& card : deck.cards) ++row.cardCounts[card->id];
    return row;
  }

  NetworkedMatchSources sources() {
    NetworkedMatchSources made;
    made.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return shipped->cards; };
    made.loadPersonalities = []() -> Task<void> { co_return; };
    made.deckById = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      co_return savedDeck(static_cast<std::size_t>(id - 1));
    };
    made.makeController = [this](GameModeConfig config) {
      return std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{
              .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()},
              .personalities = shipped->personalities.get(),
              .audio = std::make_shared<test::SilentMatchAudio>()});
    };
    made.localAvatar = []() -> std::optional<Json> { return std::nullopt; };
    return made;
  }

  // The seat's client: joined with its key and token, then the match with the computer on its
  // seat and the starter deck of the seat's number; `again`, the seat of a running match taken
  // again with a fresh key, whose match is restored from the server's results.
  void seat(int number, bool again = false) {
    const auto at = static_cast<std::size_t>(number - 1);
    const std::string key = fmt::format("key-{}{}", number, again ? "-again" : "");
    const std::string url = fmt::format("ws://127.0.0.1:{}?seatKey={}", served->server.port(), key);
    links[at] = std::make_unique<GameConnection>(scheduler, sockets);
    joining.spawn(
        [](OnlineComputerSeatsLoopback& test, GameConnection& link, std::string address, std::string seatKey,
           int seatNumber, bool rejoin) -> Task<void> {
          const bool opened = co_await link.connect(address, ConnectOptions{.autoReconnect = true});
          if (!opened) co_return;
          Completer<bool> accepted;
          link.onMessage = [accepted](const MessagePtr& message) mutable {
            if (accepted.isCompleted() || !message) return;
            if (message->as<JoinAccepted>() != nullptr) accepted.complete(true);
            if (message->as<JoinRejected>() != nullptr) accepted.complete(false);
          };
          link.send(JoinRequest({.playerName = seatNumber == 1 ? "Ann" : "Bob",
                                 .version = "1.0.0",
                                 .token = seatKey + "-token",
                                 .roomId = std::string(kSeatsRoom)}));
          // The server answers on the wall clock; the pump's limit bounds the wait.
          Future<bool> answer = accepted.future();
          const bool joined = co_await answer;
          link.onMessage = {};
          if (joined) test.startMatch(seatNumber, address, rejoin);
        }(*this, *links[at], url, key, number, again),
        "seat join");
  }
  void startMatch(int number, const std::string& url, bool rejoin) {
    const auto at = static_cast<std::size_t>(number - 1);
    NetworkedMatchInputs inputs;
    // Each seat knows the other by the account name the room gives it.
    inputs.config = game_modes::online(number == 1 ? "Ann" : "Bob", number == 1 ? Player::player1 : Player::player2,
                                       url, number == 1 ? "Bob" : "Ann");
    inputs.config.player1IsHuman = number == 1 && personOnSeatOne;
    inputs.config.player2IsHuman = false;
    inputs.connection = std::move(links[at]);
    inputs.deckId = number;
    inputs.rejoin = rejoin;
    matches[at] = std::make_unique<NetworkedMatch>(scheduler, accounts, std::move(inputs), sources(),
                                                   Random(static_cast<std::uint64_t>(number)), NetworkedMatchScreen{});
    matches[at]->begin();
  }

  // The sockets and virtual time together; the seats' hands are kept and their champions and
  // castles placed as they come up.
  bool pump(const std::function<bool()>& done, std::chrono::seconds limit) {
    return test::pumpLoopback(scheduler, sockets,
                              [&] {
                                for (const auto& match : matches)
                                  if (match && !match->isLoading() && match->controller())
                                    test::startLocalSeat(*match->controller());
                                return done();
                              },
                              {.stepMs = kSeatsLoopbackStepMs, .stepsPerQtPass = 0, .wall = limit});
  }
  bool decided(int number) const {
    const NetworkedMatch* match = matches[static_cast<std::size_t>(number - 1)].get();
    return match && match->controller() && match->controller()->winnerName.has_value();
  }
  std::string describe(int number) const {
    const NetworkedMatch* match = matches[static_cast<std::size_t>(number - 1)].get();
    const GameState* state = match && match->controller() ? match->controller()->gameState() : nullptr;
    if (state == nullptr) return "no match";
    return fmt::format("seat {}: turn {} {} p{}, {} actions waiting for their result", number, state->turnNumber,
                       kGamePhaseTable.name(state->phase), playerNumber(state->currentPlayer),
                       match->sentActions().size());
  }

  log::ScopedCapture logs;
  std::shared_ptr<const test::HeadlessCatalogue> shipped;
  VirtualScheduler scheduler;
  server::test::BeastWebSocketClient sockets{scheduler};
  server::test::BeastHttpClient http{&scheduler};
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, "http://127.0.0.1:9", &preferences};
  std::unique_ptr<SeatsLedger> ledger;
  // Debug adds the room's fingerprint after each action it accepted.
  log::Level serverLogLevel = log::Level::Info;
  std::mutex serverMutex;
  int serverTurn = 0;
  std::unique_ptr<server::test::GameServerProcess> served;
  std::array<std::unique_ptr<GameConnection>, 2> links;
  std::array<std::unique_ptr<NetworkedMatch>, 2> matches;
  // Seat 1 is played by a person at this machine, through the match screen's own operations.
  bool personOnSeatOne = false;
  TaskScope joining;

  // The person at seat 1, as far as the match screen's taps go: in each main phase the last unit of
  // the hand it can pay for is cast and placed on the first cell offered, then the last spell it
  // can pay for is cast on the first unit or cell offered (one that asks for more is put back),
  // then the turn is ended;
  // in the battle phase each of its units attacks what it can reach, else walks toward the
  // nearest enemy and attacks from there, else waits. One tap at a time.
  struct Person {
    UnifiedGameController* controller = nullptr;
    bool tapping = false;
    int castInTurn = -1;
    int spellInTurn = -1;
    std::map<std::string, int> battleVisits;
    std::vector<std::string> refusals;
    TaskScope taps;
  };
  void playAsThePerson(Person& person) {
    UnifiedGameController& c = *person.controller;
    test::startLocalSeat(c);
    if (c.isLoading || c.gameState() == nullptr || c.winnerName) return;
    if (test::answerLocalWaits(c) || test::answerDiscardDialogs()) return;
    if (person.tapping || c.isAnyAnimationActive() || c.announcingPhase || c.showActivationOverlay) return;
    const GameState& match = *c.gameState();
    const TurnManager& turns = *c.gameManager->turnManager;
    if (match.currentPlayer != c.localPlayer()) return;
    MatchGameplayState& choice = *c.state;
    if (c.pendingPlacementCard && !choice.deploymentPositions.empty()) {
      tapFor(person, choice.deploymentPositions.front(), nullptr);
    } else if (choice.spellTargetingCard && !choice.validSpellTargets.empty()) {
      const UnitRef target = choice.validSpellTargets.front();
      tapFor(person, target->position, target);
    } else if (choice.spellTileTargetingCard && !choice.validSpellTilePositions.empty()) {
      tapFor(person, choice.validSpellTilePositions.front(), match.unitAt(choice.validSpellTilePositions.front()));
    } else if (choice.spellTargetingCard || choice.spellTileTargetingCard || choice.swapTargetingCard ||
               choice.tributeCard || choice.discardCostCard || choice.socketTargetingCard ||
               choice.dualSocketTargetingCard) {
      choice.clearSelection();
    } else if (match.phase == GamePhase::mainPhase && turns.isWaitingForPlayerAction && !c.endTurnQueued) {
      const PlayerState& side = match.getPlayerState(c.localPlayer());
      const auto lastAffordable = [&](bool units) {
        int chosen = -1;
        for (std::size_t index = 0; index < side.hand.size(); ++index) {
          const CardModel& card = *side.hand[index];
          const bool spell = !card.isUnit() && !card.isItem() && !card.isSocket() && !card.isTrap();
          if ((units ? card.isUnit() : spell) && match.getEffectiveCost(card, c.localPlayer()) <= side.flow)
            chosen = static_cast<int>(index);
        }
        return chosen;
      };
      int chosen = -1;
      if (person.castInTurn != match.turnNumber) {
        person.castInTurn = match.turnNumber;
        chosen = lastAffordable(true);
      } else if (person.spellInTurn != match.turnNumber) {
        person.spellInTurn = match.turnNumber;
        chosen = lastAffordable(false);
      } else {
        return c.endTurn();
      }
      if (chosen < 0) return;
      choice.selectCard(chosen);
      c.onCastCard();
    } else if (turns.isWaitingForBattleAction && turns.battleActionCompleter && c.battleTurnUnit &&
               c.battleTurnUnit->owner == c.localPlayer()) {
      person.tapping = true;
      person.taps.spawn(battleTurn(person, c.battleTurnUnit), "the person's battle turn");
    }
  }
  void tapFor(Person& person, Position cell, UnitRef unit) {
    person.tapping = true;
    person.taps.spawn(
        [](Person& who, Position at, UnitRef on) -> Task<void> {
          auto tap = who.controller->onCellTap(at, std::move(on));
          co_await std::move(tap);
          who.tapping = false;
        }(person, cell, std::move(unit)),
        "the person's tap");
  }
  static Task<void> battleTurn(Person& person, UnitRef unit) {
    UnifiedGameController& c = *person.controller;
    GameManager& engine = *c.gameManager;
    const int visit = person.battleVisits[fmt::format("{}:{}", c.gameState()->turnNumber, unit->instanceId)]++;
    auto select = c.onCellTap(unit->position, unit);
    co_await std::move(select);
    const std::vector<UnitRef> targets = engine.getValidAttackTargets(unit);
    if (!targets.empty()) {
      if (!c.state->showAttacks) c.state->toggleAttacks();
      auto attack = c.onCellTap(targets.front()->position, targets.front());
      co_await std::move(attack);
    } else if (const std::optional<Position> step = visit == 0 ? stepToward(c, unit) : std::nullopt) {
      if (!c.state->showMoves) c.state->toggleMoves();
      auto walk = c.onCellTap(*step, nullptr);
      co_await std::move(walk);
    } else if (c.battleTurnUnit == unit) {
      c.onWaitBattleAction();
    }
    person.tapping = false;
  }
  // The reachable cell nearest to an enemy unit the person can see, when it comes closer.
  static std::optional<Position> stepToward(UnifiedGameController& c, const UnitRef& unit) {
    const GameState& match = *c.gameState();
    const auto distance = [](const Position& a, const Position& b) {
      return std::abs(a.row - b.row) + std::abs(a.col - b.col);
    };
    const auto nearestEnemy = [&](const Position& from) {
      int best = std::numeric_limits<int>::max();
      for (const auto& [id, other] : match.unitsById())
        if (other->owner != unit->owner && match.isVisibleTo(other->position, c.localPlayer()))
          best = std::min(best, distance(from, other->position));
      return best;
    };
    std::optional<Position> best;
    int bestDistance = nearestEnemy(unit->position);
    for (const Position& cell : c.gameManager->getValidMovePositions(unit))
      if (const int d = nearestEnemy(cell); d < bestDistance) {
        bestDistance = d;
        best = cell;
      }
    return best;
  }
};

TEST_F(OnlineComputerSeatsLoopback, SeededMatchesArePlayedToTheServersResultWithNoActionRefused) {
  for (const std::uint64_t seed : {3u, 18u, 27u}) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    logs.clear();
    ASSERT_TRUE(seatBoth(seed, false));
    const bool over = pump([&] { return decided(1) && decided(2); }, kSeatsLoopbackMatchWall);
    const int turnServed = [&] {
      std::lock_guard lock(serverMutex);
      return serverTurn;
    }();
    ASSERT_TRUE(over) << describe(1) << " / " << describe(2) << ", the server at turn " << turnServed;
    const UnifiedGameController& one = *matches[0]->controller();
    const UnifiedGameController& two = *matches[1]->controller();
    EXPECT_EQ(one.winnerPlayer, two.winnerPlayer) << "both banners name one winner";
    EXPECT_FALSE(logs.contains("Not your turn"));
    EXPECT_FALSE(logs.contains("result=invalid")) << "no action of either seat was refused";
    EXPECT_FALSE(logs.contains("Card not in hand"));
    // Every walk, attack and end of phase went with its seat's fingerprint, and the server found
    // each one its own.
    EXPECT_TRUE(logs.contains("[NetworkedMatch] fingerprint after end_phase: "));
    EXPECT_FALSE(matches[0]->isSplit() || matches[1]->isSplit());
    ASSERT_TRUE(pump([&] { return !ledger->winners().empty(); }, std::chrono::seconds(10)));
    const int servedWinner = ledger->winners().front();
    EXPECT_EQ(one.winnerPlayer,
              servedWinner == 0 ? std::nullopt : std::optional(servedWinner == 1 ? Player::player1 : Player::player2))
        << "the server's result";
    for (auto& match : matches) match.reset();
    scheduler.runUntilIdle();
    served.reset();
  }
}

// Seat 2's game goes away once a battle phase has been played and takes its seat again with a
// fresh key, the computer still on it: the rejoined match is restored from the server's results
// alone, the computer choosing nothing while it restores, and from where the server waits the
// computer plays on, to the result the server records.
TEST_F(OnlineComputerSeatsLoopback, ARejoinedSeatTheComputerPlaysIsRestoredAndPlaysOnToTheServersResult) {
  ASSERT_TRUE(seatBoth(27, false));
  const auto turnOf = [this](int number) {
    const NetworkedMatch* match = matches[static_cast<std::size_t>(number - 1)].get();
    const GameState* state = match && match->controller() ? match->controller()->gameState() : nullptr;
    return state != nullptr && state->phase != GamePhase::mulligan && state->phase != GamePhase::setup
               ? state->turnNumber
               : 0;
  };
  ASSERT_TRUE(pump([&] { return turnOf(2) >= 3; }, std::chrono::seconds(30))) << describe(1) << " / " << describe(2);
  const int leftAt = turnOf(2);
  matches[1].reset();
  logs.clear();
  seat(2, true);
  ASSERT_TRUE(pump([&] { return matches[1] && !matches[1]->isLoading(); }, std::chrono::seconds(20)))
      << "the rejoined match never came back: " << describe(2) << " / " << describe(1);
  ASSERT_FALSE(matches[1]->errorText()) << *matches[1]->errorText();
  EXPECT_FALSE(matches[1]->isCatchingUp());
  EXPECT_GE(turnOf(2), leftAt);
  EXPECT_TRUE(logs.contains("[Online] Match restored at turn"));
  EXPECT_FALSE(logs.contains("Replayed action")) << "a replayed action was refused";

  const bool over = pump([&] { return decided(1) && decided(2); }, kSeatsLoopbackMatchWall);
  ASSERT_TRUE(over) << describe(1) << " / " << describe(2);
  EXPECT_EQ(matches[0]->controller()->winnerPlayer, matches[1]->controller()->winnerPlayer)
      << "both banners name one winner";
  EXPECT_FALSE(logs.contains("result=invalid")) << "no action of either seat was refused";
  EXPECT_FALSE(logs.contains("Not your turn"));
  EXPECT_FALSE(logs.contains("Card not in hand"));
  ASSERT_TRUE(pump([&] { return !ledger->winners().empty(); }, std::chrono::seconds(10)));
}

// The "<tag> fingerprint after <action>: <n>" lines of the log in order, of the actions that carry
// their sender's fingerprint, up to the first line that holds `until` when it is given.
std::vector<std::string> stampedLines(const log::ScopedCapture& logs, std::string_view tag,
                                      std::string_view until = {}) {
  const std::string prefix = fmt::format("[{}] fingerprint after ", tag);
  std::vector<std::string> out;
  for (const std::string& text : logs.texts()) {
    if (!until.empty() && text.find(until) != std::string::npos) break;
    if (!text.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(text).substr(prefix.size());
    if (actionCarriesFingerprint(rest.substr(0, rest.find(':')))) out.push_back(text.substr(text.find(']') + 2));
  }
  return out;
}

// The first place at which a game's lines part from the server's, or the game's missing ones.
::testing::AssertionResult followsTheServer(const std::vector<std::string>& server,
                                            const std::vector<std::string>& game) {
  for (std::size_t at = 0; at < server.size() && at < game.size(); ++at)
    if (server[at] != game[at])
      return ::testing::AssertionFailure() << "at action " << at << " of " << server.size() << " the server logged \""
                                           << server[at] << "\", the game \"" << game[at] << "\"";
  if (server.size() != game.size())
    return ::testing::AssertionFailure() << "the server logged " << server.size() << " actions, the game "
                                         << game.size();
  return ::testing::AssertionSuccess();
}

// A seat's game goes away while the server waits on its main phase, the other seat waiting too, and
// takes its seat again. Its restored match takes every result the server replays and logs each with
// its fingerprint where the live match did: the same actions in the server's order with the
// server's values, an end of phase that came in the replay's burst ahead of its phase included.
TEST_F(OnlineComputerSeatsLoopback, ARestoredSeatLogsTheServersActionsInTheirOrderWithTheServersFingerprints) {
  serverLogLevel = log::Level::Debug;
  ASSERT_TRUE(seatBoth(27, false));
  const auto waitsOnItsMainPhase = [this](int number) {
    const NetworkedMatch* match = matches[static_cast<std::size_t>(number - 1)].get();
    const UnifiedGameController* c = match && !match->isLoading() ? match->controller() : nullptr;
    const GameState* state = c ? c->gameState() : nullptr;
    return state != nullptr && state->turnNumber >= kRestoredFromTurn && state->phase == GamePhase::mainPhase &&
           state->currentPlayer == c->localPlayer() && !c->announcingPhase;
  };
  ASSERT_TRUE(pump([&] { return waitsOnItsMainPhase(2); }, std::chrono::seconds(60)))
      << describe(1) << " / " << describe(2);
  matches[1].reset();
  // What seat 2 sent before it went is taken and reaches seat 1; then nothing moves.
  int steps = 0;
  (void)pump([&] { return ++steps > 20; }, std::chrono::seconds(10));
  const std::vector<std::string> served = stampedLines(logs, "Room");
  ASSERT_GT(served.size(), 10u);
  ASSERT_FALSE(decided(1));

  logs.clear();
  seat(2, true);
  ASSERT_TRUE(pump([&] { return matches[1] && !matches[1]->isLoading() && !matches[1]->isCatchingUp(); },
                   std::chrono::seconds(20)))
      << "the rejoined match never came back: " << describe(2) << " / " << describe(1);
  EXPECT_TRUE(followsTheServer(served, stampedLines(logs, "NetworkedMatch", "[Online] Match restored at turn")));
  EXPECT_FALSE(logs.contains("Replayed action")) << "a replayed action was refused";
}

// The person's way of playing a unit differs from the computer's: it is cast first and placed
// once the cast has resolved. The game server takes a summon only with the card's hand place and
// id, and the other machine plays it as the server relays it.
TEST_F(OnlineComputerSeatsLoopback, AUnitAPersonCastsAndThenPlacesIsAcceptedByTheServerAndStandsOnBothMachines) {
  ASSERT_TRUE(seatBoth(3, true));
  UnifiedGameController* person = nullptr;
  ASSERT_TRUE(pump(
      [&] {
        person = matches[0]->isLoading() ? nullptr : matches[0]->controller();
        const GameState* state = person ? person->gameState() : nullptr;
        return state != nullptr && state->phase == GamePhase::mainPhase && state->currentPlayer == Player::player1 &&
               !person->announcingPhase && person->gameManager->turnManager->isWaitingForPlayerAction;
      },
      std::chrono::seconds(30)))
      << describe(1);
  // The last unit of the hand the person can pay for, so that its place is not the first.
  const PlayerState& side = person->gameState()->getPlayerState(Player::player1);
  int chosen = -1;
  for (std::size_t index = 0; index < side.hand.size(); ++index) {
    const CardRef& card = side.hand[index];
    if (card->isUnit() && person->gameState()->getEffectiveCost(*card, Player::player1) <= side.flow)
      chosen = static_cast<int>(index);
  }
  ASSERT_GE(chosen, 0) << "a unit to cast in the first hand";
  const CardRef unit = side.hand[static_cast<std::size_t>(chosen)];
  std::vector<std::string> refusals;
  person->onError = [&refusals](const std::string& text) { refusals.push_back(text); };
  person->state->selectCard(chosen);
  person->onCastCard();
  ASSERT_TRUE(pump([&] { return person->pendingPlacementCard == unit; }, std::chrono::seconds(10)))
      << (refusals.empty() ? std::string("no refusal") : refusals.front());
  const Position cell = person->state->deploymentPositions.front();
  TaskScope taps;
  taps.spawn(person->onCellTap(cell, nullptr), "the person's placement");
  ASSERT_TRUE(pump([&] { return logs.contains("Own action confirmed: summon") || logs.contains("result=invalid"); },
                   std::chrono::seconds(10)));
  EXPECT_FALSE(logs.contains("result=invalid")) << "the server took the summon";
  EXPECT_TRUE(pump(
      [&] {
        const GameState* other = matches[1]->controller() ? matches[1]->controller()->gameState() : nullptr;
        const UnitRef standing = other ? other->unitAt(cell) : nullptr;
        return standing && standing->card->id == unit->id && standing->owner == Player::player1;
      },
      std::chrono::seconds(10)))
      << unit->name << " on " << cell.toString() << " on the other machine too";
}

// A person plays seat 1 by the match screen's taps against the computer on seat 2, through the
// real game server, to the result the server records: the server refuses none of the person's
// plays, walks or attacks, and both machines name one winner.
TEST_F(OnlineComputerSeatsLoopback, APersonPlayingByTapsAgainstTheComputerIsPlayedToTheServersResult) {
  ASSERT_TRUE(seatBoth(3, true));
  Person person;
  const bool over = pump(
      [&] {
        person.controller = matches[0]->controller();
        if (person.controller) {
          if (!person.controller->onError)
            person.controller->onError = [&person](const std::string& text) { person.refusals.push_back(text); };
          playAsThePerson(person);
        }
        return decided(1) && decided(2);
      },
      kSeatsLoopbackMatchWall);
  ASSERT_TRUE(over) << describe(1) << " / " << describe(2);
  EXPECT_FALSE(logs.contains("result=invalid")) << "the server refused none of the person's actions";
  EXPECT_FALSE(logs.contains("Not your turn"));
  EXPECT_EQ(matches[0]->controller()->winnerPlayer, matches[1]->controller()->winnerPlayer);
  ASSERT_TRUE(pump([&] { return !ledger->winners().empty(); }, std::chrono::seconds(10)));
  for (const std::string& refusal : person.refusals) ADD_FAILURE() << "refused at this machine: " << refusal;
}

}  // namespace
}  // namespace zv
