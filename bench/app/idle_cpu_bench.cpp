#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/ui_settings.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "feedback_board.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "match_host_sheets.h"
#include "navigation/screen_context.h"
#include "screens/main_menu_screen.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "screens/splash/splash_sky_view.h"
#include "screens/splash_screen.h"
#include "screens/world/widgets/world_view.h"
#include "screens/world/world_map_test_screen.h"
#include "screenshot_sheet.h"
#include "services/qt/qt_scheduler.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"
#include "vfx/vfx_database.h"
#include "widgets/frame_ticker.h"
#include "widgets/window_pace.h"
#include "world/world_input.h"
#include "world/world_map_test_screen_state.h"
#include "world_sheets.h"

namespace zv {
namespace {

constexpr std::int64_t kIdleSettleMs = 3000;
constexpr std::int64_t kIdleMeasureMs = 10000;

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for that long, sleeping in it whenever nothing is due.
void runEventLoopFor(std::int64_t ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

// A shown screen left alone: after it has settled, the process's CPU time (user and system, every
// thread) over ten seconds of wall time, as a share of one core; how many widget paints a second;
// whether the frame ticker still runs at the end.
// For the splash, also how many sky frames and how many million pixels of the sky composed a second.
struct SkyCounts {
  std::function<int()> frames;
  std::function<std::int64_t()> composedPixels;
};

void measureIdle(benchmark::State& state, FrameTicker& frames, const SkyCounts& sky = {}) {
  runEventLoopFor(kIdleSettleMs);
  screenshots::PaintCounter counter;
  const int skyBefore = sky.frames ? sky.frames() : 0;
  const std::int64_t composedBefore = sky.composedPixels ? sky.composedPixels() : 0;
  for (auto _ : state) {
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    runEventLoopFor(kIdleMeasureMs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["paints_per_s"] = counter.paints / wall;
    if (sky.frames) state.counters["sky_frames_per_s"] = (sky.frames() - skyBefore) / wall;
    if (sky.composedPixels)
      state.counters["sky_composed_mpx_per_s"] =
          static_cast<double>(sky.composedPixels() - composedBefore) / 1e6 / wall;
    state.counters["ticker_running"] = frames.isRunning() ? 1 : 0;
    state.counters["frame_callbacks"] = static_cast<double>(frames.callbackCount());
    state.counters["frame_pace"] = static_cast<double>(frames.pace());  // 0 full, 1 slow, 2 asleep
  }
}

// How the player meets the window while it idles: looking at it, with another program focused, or
// not seeing it at all (minimized, or unmapped as on another workspace).
enum class Seen { shown, unfocused, minimized, unmapped };

constexpr const char* kFocusHolderVariable = "ZV_BENCH_HOLD_FOCUS_MS";

// Another program with a window of its own that takes the focus for that long: this program again,
// started with the variable that makes it hold the focus instead of benchmarking.
std::unique_ptr<QProcess> startFocusHolder(std::int64_t ms) {
  auto holder = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kFocusHolderVariable), QString::number(ms));
  holder->setProcessEnvironment(environment);
  holder->start(QCoreApplication::applicationFilePath(), {});
  holder->waitForStarted(5000);
  return holder;
}

// Puts the shown window into the case's state, waiting until the window system agrees. False, with
// the case skipped, where the platform cannot tell (the offscreen one has no other programs).
bool putInto(benchmark::State& state, QWidget& window, Seen seen, std::unique_ptr<QProcess>& holder) {
  window.activateWindow();
  if (seen != Seen::shown && QGuiApplication::platformName() != QStringLiteral("xcb")) {
    state.SkipWithError(
        "a window another program covers or hides needs a window system: run under xvfb-run "
        "with QT_QPA_PLATFORM=xcb");
    return false;
  }
  const auto waitUntil = [](const std::function<bool()>& done) {
    for (int step = 0; step < 100 && !done(); ++step) runEventLoopFor(20);
    return done();
  };
  waitUntil([&] { return window.isActiveWindow(); });
  switch (seen) {
    case Seen::shown:
      return true;
    case Seen::unfocused:
      holder = startFocusHolder(kIdleSettleMs + kIdleMeasureMs + 5000);
      if (!waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; })) {
        state.SkipWithError("the other program did not take the focus");
        return false;
      }
      return true;
    case Seen::minimized:
      window.showMinimized();
      return true;
    case Seen::unmapped:
      window.hide();
      return true;
  }
  return true;
}

// What a front screen stands on in the app: the Qt scheduler, its frame ticker, settings, the
// shipped texts and a fixed sky.
struct IdleScreenClock {
  explicit IdleScreenClock(std::uint64_t seed)
      : context{scheduler, frames, settings, screenshots::shippedTexts(), fixedRandom(seed)} {}
  QtScheduler scheduler;
  FrameTicker frames{scheduler};
  UISettings settings;
  ScreenContext context;
};

// Shows `screen` filling `window` at the case's size, in a window of its own as the navigator holds
// a screen.
// Its frames follow the window's state, as in the game's own window.
void showFilling(QWidget& window, QWidget* screen, const benchmark::State& state, FrameTicker& frames) {
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(screen);
  new WindowPace(window, frames);
  window.show();
}

// The splash on the app's scheduler at the case's size, ready and waiting for a key: its sky
// animates by design, so the figure is what its frames cost.
template <Seen kSeen>
void BM_SplashIdleCpu(benchmark::State& state) {
  IdleScreenClock clock(20260315);
  QWidget window;
  auto* splash = new SplashScreen(clock.context, clock.context.newRandom("splash-sky"));
  showFilling(window, splash, state, clock.frames);
  std::unique_ptr<QProcess> holder;
  if (!putInto(state, window, kSeen, holder)) return;
  measureIdle(state, clock.frames,
              {[splash] { return splash->skyView()->redrawCount(splash::SkyLayer::starField); },
               [splash] { return splash->skyView()->composedPixels(); }});
}

// The main menu of a debug build once its parts have risen in: only the emblem, the mute toggles
// and "Return to Stars" pulse, and the background's shade drifts.
template <Seen kSeen>
void BM_MainMenuIdleCpu(benchmark::State& state) {
  IdleScreenClock clock(11);
  QWidget window;
  showFilling(window, new MainMenuScreen(clock.context), state, clock.frames);
  std::unique_ptr<QProcess> holder;
  if (!putInto(state, window, kSeen, holder)) return;
  measureIdle(state, clock.frames);
}

// The match screen at a player's main phase with nothing selected and nothing in flight: the board,
// the info panel and the hand of seven cards, on the app's scheduler. Nothing moves, so nothing
// should be drawn.
template <Seen kSeen>
void BM_MatchScreenIdleCpu(benchmark::State& state) {
  {
    VirtualScheduler loading;
    runToCompletion(loading, TileArtManager::instance().initialize());
    runToCompletion(loading, VfxDatabase::instance().initialize());
  }
  QtScheduler scheduler;
  FrameTicker frames(scheduler);
  UISettings settings;
  test::ScreenMatch match(scheduler, 41,
                          test::ScreenMatch::sides("Alice", "Mordecai", screenshots::shippedCard("hero_king_hearts"),
                                                   screenshots::shippedCard("hero_queen_clubs"),
                                                   {screenshots::shippedCard("unit_white_001"),
                                                    screenshots::shippedCard("unit_black_033")}));
  MatchGameplayState gameplay(
      match.gameManager(), [&match] { match.notify(); }, false);
  match.toPhase(GamePhase::mainPhase, 2);
  GameState& game = match.state();
  game.player1.hand.clear();
  for (std::string_view id : {"unit_white_001", "spell_black_049", "item_spirit_blade", "unit_black_033",
                              "socket_black_war_drums", "spell_white_041", "unit_white_010"})
    game.player1.hand.push_back(screenshots::shippedCard(id));
  for (const screenshots::ArmyPlacement& placement : screenshots::battleArmy()) {
    const CardRef card = screenshots::shippedCard(placement.card);
    if (card->stats && card->stats->isHeroUnit) continue;
    match.placeUnit(card, placement.owner, Position{placement.row, placement.col});
  }
  game.calculateVision(Player::player1);

  QWidget window;
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* body = new UnifiedGameScreenBody(match, frames, settings, {}, {}, &window);
  layout->addWidget(body);
  auto* board = new GameBoardWidget(frames);
  body->setRegionContent(MatchRegion::gameBoard, board);
  QObject::connect(body, &UnifiedGameScreenBody::controllerChanged, board, [&gameplay, board] {
    GameBoardInputs inputs;
    inputs.gameplayState = &gameplay;
    board->build(std::move(inputs));
  });
  InfoPanelWidget::install(*body, gameplay);
  HandAreaWidget::install(*body, gameplay, frames, {});
  new WindowPace(window, frames);
  window.show();
  match.notify();
  std::unique_ptr<QProcess> holder;
  if (putInto(state, window, kSeen, holder)) measureIdle(state, frames);
  delete body;
}

// The splash's first frame on a new screen (the fonts and the process warm): the sky's layers
// drawn for the size and the whole screen composed, as the window's first paint does.
void BM_SplashFirstFrame(benchmark::State& state) {
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    VirtualScheduler scheduler;
    FrameTicker frames(scheduler);
    UISettings settings;
    ScreenContext context{scheduler, frames, settings, screenshots::shippedTexts(), fixedRandom(seed++)};
    auto splash = std::make_unique<SplashScreen>(context, context.newRandom("splash-sky"));
    splash->resize(size);
    state.ResumeTiming();
    splash->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();
    splash.reset();
    state.ResumeTiming();
  }
}

// One frame of the waiting splash a frame interval after the last: what each of its frames costs.
void BM_SplashFrame(benchmark::State& state) {
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  UISettings settings;
  ScreenContext context{scheduler, frames, settings, screenshots::shippedTexts(), fixedRandom(20260315)};
  SplashScreen splash(context, context.newRandom("splash-sky"));
  splash.resize(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  scheduler.advanceBy(SplashScreen::kWaitMs + 1000);
  for (auto _ : state) {
    state.PauseTiming();
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    state.ResumeTiming();
    splash.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The world map left alone at 1920x1080 with its people walking about the still player, on the
// scene's own clock moved on a display frame at a time: the process's CPU time for each second of
// that clock, as a share of one core, and the paints a second. The zones: the first, the woods at
// midday, the academy at dawn (the most standing things round the walkers).
void BM_WorldPeopleWalkingCpu(benchmark::State& state) {
  static const char* const kScenes[] = {"world_map_first_zone", "world_woods_midday", "world_academy_dawn"};
  const std::string name = kScenes[state.range(0)];
  std::optional<screenshots::Scene> scene;
  for (screenshots::Scene& each : screenshots::worldScenes())
    if (each.name == name) scene = std::move(each);
  if (!scene) {
    state.SkipWithError(("no scene " + name).c_str());
    return;
  }
  state.SetLabel(name);
  for (auto _ : state) {
    const screenshots::IdleFigures figures = screenshots::idleScene(*scene, QSize(1920, 1080));
    state.SetIterationTime(static_cast<double>(screenshots::kIdleMeasureMs) / 1000.0);
    state.counters["cpu_percent"] = figures.cpuMsPerSecond / 10.0;
    state.counters["paints_per_s"] = figures.paintsPerSecond;
  }
}

// How the player meets the world map in a real window: standing still (only the dust drifts and
// the people walk about), or walking with one key held, turning to the next of W, D, S and A every
// three seconds, so the walk goes round a square and the camera follows it.
enum class WorldWalk { still, turning };

constexpr std::int64_t kWorldTurnMs = 3000;

void sendKey(QWidget& screen, QEvent::Type type, Qt::Key key) {
  QKeyEvent event(type, key, Qt::NoModifier);
  QApplication::sendEvent(&screen, &event);
}

// The world map screen as the menu opens it, filling a real window at the case's size on the app's
// scheduler, once its first zone stands and the arrival's lines are told; its figures as the other
// screens', and how far the player walked a second.
template <WorldWalk kWalk>
void BM_WorldCpu(benchmark::State& state) {
  screenshots::WorldSheetsStorage storage;
  IdleScreenClock clock(5);
  QWidget window;
  auto* screen = new world::WorldMapTestScreen(clock.context);
  showFilling(window, screen, state, clock.frames);
  std::unique_ptr<QProcess> holder;
  if (!putInto(state, window, Seen::shown, holder)) return;
  world::WorldMapTestScreenState& world = screen->state();
  for (int step = 0; step < 500 && !world.zone; ++step) runEventLoopFor(20);
  if (!world.zone) {
    state.SkipWithError("the first zone did not stand");
    return;
  }
  for (int beat = 0; beat < 40 && !world.beats.empty(); ++beat) world.advanceBeat();
  runEventLoopFor(200);

  static constexpr std::array<Qt::Key, 4> kTurns{Qt::Key_W, Qt::Key_D, Qt::Key_S, Qt::Key_A};
  std::size_t turn = 0;
  QTimer turning;
  if (kWalk == WorldWalk::turning) {
    sendKey(*screen, QEvent::KeyPress, kTurns[turn]);
    QObject::connect(&turning, &QTimer::timeout, screen, [&] {
      sendKey(*screen, QEvent::KeyRelease, kTurns[turn]);
      turn = (turn + 1) % kTurns.size();
      sendKey(*screen, QEvent::KeyPress, kTurns[turn]);
    });
    turning.start(static_cast<int>(kWorldTurnMs));
  }
  double walked = 0;
  world::Point last = world.scene.position;
  QTimer pacing;
  QObject::connect(&pacing, &QTimer::timeout, screen, [&] {
    walked += world::lengthOf(world.scene.position - last);
    last = world.scene.position;
  });
  pacing.start(100);
  const std::int64_t framesBefore = world.frameCount.value();
  const auto wallBefore = std::chrono::steady_clock::now();
  measureIdle(state, clock.frames);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  state.counters["walked_px_per_s"] = walked / wall;
  // The frames the world stepped a second: where each costs more than its interval, fewer come.
  state.counters["world_frames_per_s"] = static_cast<double>(world.frameCount.value() - framesBefore) / wall;
  turning.stop();
  pacing.stop();
  delete screen;
}

// What one frame of the world map costs while the player walks round the same square as in the
// real window, on the scene's own clock moved on a display frame at a time: the state's step, the
// world view's picture and the paint of the whole screen onto a picture of the window's format, at
// every frame (as a grab of each would), whatever pace the view keeps in a window.
void BM_WorldWalkFrame(benchmark::State& state) {
  screenshots::WorldSheetsStorage storage;
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  UISettings settings;
  ScreenContext context{scheduler, frames, settings, screenshots::shippedTexts(), fixedRandom(5)};
  world::WorldMapTestScreen screen(context);
  screen.setAttribute(Qt::WA_DontShowOnScreen);
  screen.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  screen.show();
  world::WorldMapTestScreenState& world = screen.state();
  for (int step = 0; step < 500 && !world.zone; ++step) scheduler.advanceBy(20);
  if (!world.zone) {
    state.SkipWithError("the first zone did not stand");
    return;
  }
  // The arrival's lines are told as they come.
  for (int step = 0; step < 50; ++step) {
    for (int beat = 0; beat < 40 && !world.beats.empty(); ++beat) world.advanceBeat();
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
  }
  QImage window(screen.size(), QImage::Format_RGB32);
  static constexpr std::array<world::WorldKey, 4> kTurns{world::WorldKey::w, world::WorldKey::d, world::WorldKey::s,
                                                         world::WorldKey::a};
  constexpr std::int64_t kFramesATurn = kWorldTurnMs / FrameTicker::kFrameIntervalMs;
  std::size_t turn = 0;
  std::int64_t frame = 0;
  world.handleKey({kTurns[turn], world::KeyPhase::down});
  for (auto _ : state) {
    if (++frame % kFramesATurn == 0) {
      world.handleKey({kTurns[turn], world::KeyPhase::up});
      turn = (turn + 1) % kTurns.size();
      world.handleKey({kTurns[turn], world::KeyPhase::down});
    }
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    screen.render(&window);
    benchmark::DoNotOptimize(window.constBits());
  }
  state.counters["picture_draws"] = static_cast<double>(screen.worldView()->worldPainter().pictureDraws());
}

// The match host at a battle turn of the human's, the acting unit selected (one of a cell, or the
// 2x2 drake) and its MOVE / ATTACK / WAIT popup open over its selection glow, left waiting for the
// player on the scene's own clock.
void BM_MatchBattlePopupIdleCpu(benchmark::State& state) {
  const std::string name = state.range(0) == 0 ? "match_host_unit_battle_turn" : "match_host_large_unit_battle_turn";
  std::optional<screenshots::Scene> scene;
  for (screenshots::Scene& each : screenshots::matchHostScenes())
    if (each.name == name) scene = std::move(each);
  if (!scene) {
    state.SkipWithError(("no scene " + name).c_str());
    return;
  }
  state.SetLabel(name);
  for (auto _ : state) {
    const screenshots::IdleFigures figures = screenshots::idleScene(*scene, QSize(1920, 1080));
    state.SetIterationTime(static_cast<double>(screenshots::kIdleMeasureMs) / 1000.0);
    state.counters["cpu_percent"] = figures.cpuMsPerSecond / 10.0;
    state.counters["paints_per_s"] = figures.paintsPerSecond;
    state.counters["frame_callbacks"] = static_cast<double>(figures.frameCallbacks);
  }
}

BENCHMARK(BM_SplashFirstFrame)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SplashFrame)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SplashIdleCpu<Seen::shown>)
    ->Name("BM_SplashIdleCpu")
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// Each screen left alone while the player looks elsewhere: another program focused, the window
// minimized, or unmapped.
#define ZV_IDLE_UNSEEN(screen)       \
  BENCHMARK(screen<Seen::unfocused>) \
      ->Name(#screen "Unfocused")    \
      ->Args({1920, 1080})           \
      ->Iterations(1)                \
      ->UseManualTime()              \
      ->Unit(benchmark::kSecond);    \
  BENCHMARK(screen<Seen::minimized>) \
      ->Name(#screen "Minimized")    \
      ->Args({1920, 1080})           \
      ->Iterations(1)                \
      ->UseManualTime()              \
      ->Unit(benchmark::kSecond);    \
  BENCHMARK(screen<Seen::unmapped>)  \
      ->Name(#screen "Unmapped")     \
      ->Args({1920, 1080})           \
      ->Iterations(1)                \
      ->UseManualTime()              \
      ->Unit(benchmark::kSecond)
ZV_IDLE_UNSEEN(BM_SplashIdleCpu);
BENCHMARK(BM_MainMenuIdleCpu<Seen::shown>)
    ->Name("BM_MainMenuIdleCpu")
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
ZV_IDLE_UNSEEN(BM_MainMenuIdleCpu);
BENCHMARK(BM_MatchScreenIdleCpu<Seen::shown>)
    ->Name("BM_MatchScreenIdleCpu")
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
ZV_IDLE_UNSEEN(BM_MatchScreenIdleCpu);
#undef ZV_IDLE_UNSEEN
BENCHMARK(BM_MatchBattlePopupIdleCpu)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldCpu<WorldWalk::still>)
    ->Name("BM_WorldStandingStillCpu")
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldCpu<WorldWalk::turning>)
    ->Name("BM_WorldWalkTurningCpu")
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldWalkFrame)->Args({1920, 1080})->Iterations(720)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldPeopleWalkingCpu)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zv
