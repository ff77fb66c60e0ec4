/*
 * Builds pictures of the online bot test screen by running the real screen over an in-memory HTTP
 * client, WebSocket network and game server. The chosen moment counts twice: it picks the answers
 * scripted before the screen exists, and it decides how far the scene drives the screen once it is
 * laid out. Requests, sockets and game controllers share the scene's scheduler, so they advance as
 * the scene steps it, with a manual wall clock moved alongside. Fixed seeds go to the screen's
 * random source and to the game server so that repeated runs can look alike.
 */
#include "online_bot_test_sheets.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_web_socket.h"
#include "core/time/clock.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "screens/match/online_bot_test_screen.h"
#include "services/tile_art_manager.h"
#include "support/fake_game_server.h"
#include "vfx/player_portrait_vfx_controller.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kBotSheetSeed = 29;
constexpr std::string_view kBotSheetApi = "http://127.0.0.1:5000";
constexpr std::int64_t kBotSheetStepMs = 100;

// Collects the cards from the bundle's JSON files. A file that has no text is passed over, and one
// that fails to parse or convert is dropped by the catch, so the pool can be smaller than the
// folder.
std::vector<CardRef> botSheetPool() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    try {
      if (const auto text = AssetBundle::instance().loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

// setup and match get the same script; setup merely stops before startTest, so its answers stay
// unused.
enum class BotSheetMoment { setup, waitingForMatch, error, match };

// Both servers' answers for the moment: a login refused for the error page, a queue that never
// matches for the wait, else every answer of a start that matches at the first poll.
void botSheetScript(MemoryHttpClient& http, BotSheetMoment moment, const std::string& gameServer) {
  const auto url = [](std::string_view path) { return std::string(kBotSheetApi) + std::string(path); };
  if (moment == BotSheetMoment::error) {
    http.replyAlways(HttpMethod::post, url("/api/auth/login"), {401, R"({"error":"Invalid username or password"})"});
    return;
  }
  // Two single answers, one for each login of a start: the first login receives t1 and the second
  // t2.
  http.reply(HttpMethod::post, url("/api/auth/login"), {200, R"({"token":"t1"})"});
  http.reply(HttpMethod::post, url("/api/auth/login"), {200, R"({"token":"t2"})"});
  http.replyAlways(HttpMethod::get, url("/api/matches/active"), {200, R"({"hasActiveGame":false})"});
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, R"([{"deckName":"Bot Test Deck","deckId":"d-17"}])"});
  http.replyAlways(HttpMethod::put, url("/api/decks/d-17"), {200, R"({"deckId":"d-17"})"});
  http.replyAlways(HttpMethod::del, url("/api/matchmaking/queue"), {200, "{}"});
  http.replyAlways(HttpMethod::post, url("/api/matchmaking/queue"), {200, R"({"status":"searching"})"});
  if (moment == BotSheetMoment::waitingForMatch) {
    http.replyAlways(HttpMethod::get, url("/api/matchmaking/status"), {200, R"({"status":"searching"})"});
    return;
  }
  // One matched answer per seat, in seat order: the first poll gets token-1 with playerNumber 1,
  // the second token-2 with playerNumber 2. Both name room-1 on the same game server, which brings
  // the two players into one match.
  for (int seat : {1, 2}) {
    const Json match{{"gameToken", "token-" + std::to_string(seat)},
                     {"roomId", "room-1"},
                     {"playerNumber", seat},
                     {"gameServerUrl", gameServer}};
    http.reply(HttpMethod::get, url("/api/matchmaking/status"),
               {200, Json{{"status", "matched"}, {"match", match}}.dump()});
  }
}

// The harness screen over stand-ins of both servers on the scene's clock, brought to the moment.
class OnlineBotTestScene final : public QWidget, public SceneActor {
 public:
  // Members are initialised in declaration order, so the network exists before the game server
  // that is built on it.
  OnlineBotTestScene(SceneContext& scene, BotSheetMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kBotSheetSeed)},
        _moment(moment),
        _http(std::make_shared<MemoryHttpClient>(scene.scheduler)),
        _network(std::make_shared<MemoryWebSocketNetwork>(scene.scheduler)),
        _server(*_network, test::FakeGameServerOptions{.seed = 31}) {
    setObjectName(QStringLiteral("onlineBotTestScene"));
    resize(scene.size);
    AIDecisionLogger::setLogLevel(AILogLevel::quiet);
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // The portrait controller is shared by the whole process. Resetting it first drops an instance
    // tied to an earlier scene's scheduler before one is configured for this scene.
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    botSheetScript(*_http, moment, _server.url());
    // A quarter past nine in the morning, every picture alike.
    _wallClock.advanceMicros(9LL * 3600 * 1000000 + 15LL * 60 * 1000000);

    OnlineBotTestScreenSources sources;
    sources.http = _http;
    sources.webSockets = _network;
    // This lambda and the next are coroutines without captures, so their tasks do not depend on
    // the lambda object staying alive.
    sources.loadCards = []() -> Task<std::vector<CardRef>> { co_return botSheetPool(); };
    sources.loadPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      auto& catalogue = AIPersonalityManager::instance();
      co_await catalogue.loadAll();
      co_return catalogue.enabled();
    };
    // The scene is captured by reference, so the screen must not ask for a controller after the
    // scene context is gone.
    sources.makeController = [&scene](GameModeConfig config) {
      return std::make_shared<UnifiedGameController>(
          std::move(config), scene.scheduler,
          UnifiedGameControllerOptions{.personalities = &AIPersonalityManager::instance()});
    };
    OnlineBotTestSettings settings;
    settings.apiUrl = std::string(kBotSheetApi);
    settings.password = "example-password";
    sources.settings = settings;
    sources.wallClock = &_wallClock;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new OnlineBotTestScreen(_context, std::move(sources), this);
    layout->addWidget(_screen);
  }
  // The screen is deleted by hand because QWidget would delete its children only after this
  // class's members are gone, while the screen still refers to the context and the wall clock. The
  // shared portrait controller and the log level are put back afterwards for the next scene.
  ~OnlineBotTestScene() override {
    delete _screen;
    PlayerPortraitVfxController::resetInstance();
    AIDecisionLogger::setLogLevel(AILogLevel::normal);
  }

  void onLaidOut(SceneContext& scene) override {
    settle(scene, 200);
    if (_moment == BotSheetMoment::setup) return;
    _screen->startTest();
    if (_moment == BotSheetMoment::waitingForMatch) {
      settle(scene, 5000);
      return;
    }
    if (_moment == BotSheetMoment::error) {
      settle(scene, 200);
      return;
    }
    // Waits for the match page in steps of 100 ms, at most 600 of them, so a start that never
    // matches ends after 60 s of scene time instead of looping forever.
    for (int step = 0; step < 600 && _screen->page() != OnlineBotTestScreen::Page::match; ++step)
      settle(scene, kBotSheetStepMs);
    // The first turns are played: both sides have summoned.
    settle(scene, 20'000);
    // The layout settings' corner button and a played card's announcement lie over the regions by design.
    for (const char* name : {"uiSettingsButton", "cardActivationAnnouncement"})
      for (QWidget* part : findChildren<QWidget*>(QString::fromLatin1(name))) markAsOverlay(part);
  }

 private:
  // Moves both clocks in equal steps and lets Qt handle its events after each one, so timers and
  // widget updates interleave as in a live run. The time is rounded up to whole steps: 200 ms
  // takes 2 steps, 250 ms would take 3.
  void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += kBotSheetStepMs) {
      _wallClock.advanceMicros(kBotSheetStepMs * 1000);
      scene.scheduler.advanceBy(kBotSheetStepMs);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  BotSheetMoment _moment;
  std::shared_ptr<MemoryHttpClient> _http;
  std::shared_ptr<MemoryWebSocketNetwork> _network;
  test::FakeGameServer _server;
  ManualClock _wallClock;
  OnlineBotTestScreen* _screen = nullptr;
};

// The moment is captured by value because the scene is built later, after this call has returned.
Scene botSheetScene(std::string name, BotSheetMoment moment) {
  return Scene{.name = std::move(name), .build = [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<OnlineBotTestScene>(scene, moment);
               }};
}

}  // namespace

std::vector<Scene> onlineBotTestScenes() {
  return {botSheetScene("online_bot_test_setup", BotSheetMoment::setup),
          botSheetScene("online_bot_test_waiting", BotSheetMoment::waitingForMatch),
          botSheetScene("online_bot_test_error", BotSheetMoment::error),
          botSheetScene("online_bot_test_match", BotSheetMoment::match)};
}

}  // namespace zv::screenshots
