/*
 * Runs a two-account online session inside one GoogleTest fixture, with no real network or
 * waiting. A test scripts the HTTP answers, adjusts the settings or cards, calls makeSession and
 * starts it, then moves the virtual clock with runUntil until a condition holds, often one on the
 * session's log. The session works on ports that lead back to the fixture's own members, so it has
 * to be gone before they are.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/animation_config.h"
#include "core/async/virtual_scheduler.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_web_socket.h"
#include "core/time/clock.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality_manager.h"
#include "game/unified/unified_game_controller.h"
#include "online/bot/online_bot_test_session.h"
#include "support/fake_game_server.h"
#include "support/headless_match.h"
#include "support/silent_match_audio.h"
#include "vfx/vfx_controller.h"

// The online test harness over stand-ins of both servers on one virtual clock: a scripted account
// service (MemoryHttpClient), the in-memory game server that relays every action, the shipped cards
// and personalities, and a session built over them with its own generator, wall clock and logs.
//
//   scriptHappyStart();
//   session->start(session->_startTest());
//   runUntil([&] { return logged("Game initialized"); });
namespace zv::test {

// The shipped cards and personalities, loaded once for every suite of the harness.
inline const HeadlessCatalogue& onlineBotCatalogue() {
  // Loads on the first call and stays until the program ends, so the reference returned below
  // remains valid across tests.
  static const std::shared_ptr<const HeadlessCatalogue> loaded = HeadlessCatalogue::load();
  return *loaded;
}

// GoogleTest builds a fresh fixture for each test, so the clock, scripted replies, network and
// logs start anew; the loaded catalogue is shared between tests.
class OnlineBotFixture : public ::testing::Test {
 protected:
  // Every scripted address starts with this, and requestLines cuts its length off each request's
  // URL.
  static constexpr std::string_view kApi = "http://accounts.test:5000";
  static constexpr std::uint64_t kScreenSeed = 5;

  static const HeadlessCatalogue& catalogue() { return onlineBotCatalogue(); }

  OnlineBotFixture() {
    // The level is set on the class, not on an instance, so it reaches beyond this fixture. The
    // destructor sets it to normal, not to whatever it was before.
    AIDecisionLogger::setLogLevel(AILogLevel::quiet);
    // Carries trailing blanks, and the game server address below a leading one, whereas url()
    // scripts the replies under the bare `kApi`.
    settings.apiUrl = std::string(kApi) + "  ";
    settings.gameServerUrl = " ws://typed.test:5001";
    settings.password = "pw-secret-17";
    settings.serverApiKey = "key-secret-42";
  }
  ~OnlineBotFixture() override {
    // The session goes first, then the scheduler runs what is still queued. Both happen in the
    // destructor's body because the members that queued work may use are destroyed only after it.
    session.reset();
    scheduler.runUntilIdle();
    AIDecisionLogger::setLogLevel(AILogLevel::normal);
  }

  static std::string url(std::string_view path) { return std::string(kApi) + std::string(path); }

  OnlineBotTestPorts ports() {
    OnlineBotTestPorts made{.scheduler = scheduler, .http = http, .webSockets = network};
    // Reads `cards` when the session asks, not when the ports are made, so a test can still change
    // them before the load.
    made.loadCards = [this]() -> Task<std::vector<CardRef>> { co_return cards; };
    made.loadPersonalities = [this]() -> Task<std::vector<AIPersonalityRef>> { co_return personalities; };
    // These controllers get the whole personality catalogue, while loadPersonalities hands the
    // session only the `personalities` list, by default the enabled ones.
    made.makeController = [this](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{
              .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()},
              .personalities = catalogue().personalities.get(),
              .audio = std::make_shared<SilentMatchAudio>()});
      // Shared ownership keeps each controller open to inspection after the session has let go of
      // it.
      controllers.push_back(controller);
      return controller;
    };
    // Each call makes a new generator from the same seed, so a second session in one test starts
    // from the same random sequence.
    made.random = Random(kScreenSeed);
    made.wallClock = &wallClock;
    made.animation = &animation;
    made.headlessEngineLog = log::nullSink();
    made.console = console;
    return made;
  }

  OnlineBotTestSession& makeSession() {
    // The new session is built before the old one is destroyed, and a reference from an earlier
    // call is then dangling.
    session = std::make_unique<OnlineBotTestSession>(ports(), settings);
    return *session;
  }

  void reply(HttpMethod method, std::string_view path, int status, std::string body) {
    http.reply(method, url(path), {status, std::move(body)});
  }
  // Without a token the seat number supplies one: seat 2 gets "token-2" and the opponent "test".
  // An empty server URL leaves the `gameServerUrl` field out altogether.
  static std::string matched(int seat, const std::string& serverUrl, std::string token = {}) {
    Json match{{"matchId", "match-1"},
               {"gameToken", token.empty() ? "token-" + std::to_string(seat) : token},
               {"roomId", "room-1"},
               {"playerNumber", seat},
               {"opponentUsername", seat == 1 ? "test2" : "test"}};
    if (!serverUrl.empty()) match["gameServerUrl"] = serverUrl;
    return Json{{"status", "matched"}, {"match", match}}.dump();
  }
  // Every answer a start needs, each account new to the service: no stale game, no deck yet,
  // matched at the first poll into the stand-in game server's room.
  void scriptHappyStart(const std::string& token1 = "token-1", const std::string& token2 = "token-2") {
    // Order matters where one path has two replies: for logins, new decks and match polls, the
    // first account's reply is registered before the second's. Requests that may repeat, such as
    // queue calls, get a standing answer instead.
    reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-1"})");
    reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-2"})");
    http.replyAlways(HttpMethod::get, url("/api/matches/active"), {200, R"({"hasActiveGame":false})"});
    http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
    reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"deck-1"})");
    reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"deck-2"})");
    http.replyAlways(HttpMethod::del, url("/api/matchmaking/queue"), {200, R"({"status":"not_in_queue"})"});
    http.replyAlways(HttpMethod::post, url("/api/matchmaking/queue"), {200, R"({"status":"searching"})"});
    reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(1, server.url(), token1));
    reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(2, server.url(), token2));
  }

  // Moves the clock 10 ms at a time until `done` holds; false when `limitMs` went by first.
  bool runUntil(const std::function<bool()>& done, std::int64_t limitMs = 60'000) {
    const std::int64_t end = scheduler.now() + limitMs;
    // Lets work that is already due finish before the first check, without moving the clock.
    scheduler.runMicrotasks();
    while (!done()) {
      // The condition is tested before the limit, so one that comes true on the last step still
      // counts. Steps are whole: a limit of 25 ms gives up after three, at 30 ms.
      if (scheduler.now() >= end) return false;
      scheduler.advanceBy(10);
    }
    return true;
  }

  // Needs a session from makeSession. It searches the whole log, so an old line also satisfies it;
  // to wait for a repeat, compare loggedCount.
  bool logged(std::string_view part) const {
    return std::any_of(session->log.begin(), session->log.end(),
                       [part](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  std::size_t loggedCount(std::string_view part) const {
    return static_cast<std::size_t>(
        std::count_if(session->log.begin(), session->log.end(),
                      [part](const std::string& line) { return line.find(part) != std::string::npos; }));
  }

  // The requests as "<verb> <path>", in sending order.
  std::vector<std::string> requestLines() const {
    std::vector<std::string> lines;
    for (const HttpRequest& request : http.requests())
      lines.push_back(std::string(kHttpMethodTable.name(request.method)) + " " + request.url.substr(kApi.size()));
    return lines;
  }

  // Declaration order is construction order: the HTTP client and the network take the scheduler,
  // and the server takes the network, so each must come after what it is given.
  VirtualScheduler scheduler;
  MemoryHttpClient http{scheduler};
  MemoryWebSocketNetwork network{scheduler};
  FakeGameServer server{network};
  ManualClock wallClock;
  AnimationConfig animation;
  std::shared_ptr<log::CapturingSink> console = std::make_shared<log::CapturingSink>();
  // A copy of the list for each test, so adding or removing entries leaves the shared catalogue's
  // list alone.
  std::vector<CardRef> cards = catalogue().cards;
  std::vector<AIPersonalityRef> personalities = catalogue().personalities->enabled();
  OnlineBotTestSettings settings;
  std::vector<std::shared_ptr<UnifiedGameController>> controllers;
  std::unique_ptr<OnlineBotTestSession> session;
};

}  // namespace zv::test
