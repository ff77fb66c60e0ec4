#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "config/ui_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "models/card_model.h"
#include "screens/match/ai_vs_ai_control_panel.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/match_screen_warm_up.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/qt/qt_scheduler.h"
#include "stall_trace.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/frame_ticker.h"

namespace zv {
namespace {

// Every shipped card, as the catalogue reads them.
std::vector<CardRef> stallCatalogue() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    if (const auto text = AssetBundle::instance().loadText(path)) {
      try {
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
      } catch (...) {
        // A file that is not one card (an index) is no card of the match.
      }
    }
  }
  return cards;
}

// The processor time the UI thread has had, in milliseconds: a gap between two beats in which the
// thread was busy the whole time is a stall of its own making, one in which it was kept off its
// core (the shared machine) is not.
double stallThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

constexpr int kStallTurnCap = 30;
constexpr int kFastStallTurnCap = 40;
constexpr std::int64_t kStallWallCapMs = 120000;
// At the fastest speed the frames, not the pauses, set the pace: it plays on for longer.
constexpr std::int64_t kFastStallWallCapMs = 900000;

// The side panels the hosts give the body, rebuilt at every notification of the controller.
enum class StallPanel {
  // The spectating host's, with pause, speed, the inline log and the vision toggle.
  spectator,
  // The match host's own, with END TURN and the developer section.
  matchHost,
};

ActionPanelBuilder stallPanelBuilder(StallPanel kind, UnifiedGameController& controller, FrameTicker& frames) {
  if (kind == StallPanel::matchHost) {
    return [&controller, &frames](const ActionPanelRequest& request) -> QWidget* {
      auto* panel = new DebugGameplayActionPanel(
          controller, frames, [] {}, [] {}, request.parent);
      panel->resize(request.size);
      QObject::connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel,
                       &DebugGameplayActionPanel::refresh);
      return panel;
    };
  }
  return [&controller, &frames](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new AIvsAIControlPanel(
        controller, frames, AnimationConfig::instance(), [] {}, [] {}, request.parent);
    panel->resize(request.size);
    QObject::connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &AIvsAIControlPanel::refresh);
    return panel;
  };
}

// A computer-against-computer match played on the Qt event loop in real time with the whole match
// screen shown at 1920 × 1080, its side panel as a host gives it (the first argument: a
// `StallPanel`), at the spectator's speed setting (the second: 1 for the normal speed, which plays
// the first turns before a two-minute cap; 16 for the developer section's fastest stop, which plays the match
// on to its end or its 40th turn). A 1 ms heartbeat timer measures the event loop: the longest gap between two
// of its beats is the longest time the UI thread was kept from its events, and `max_stall_cpu_ms`
// the most processor time the thread spent between two beats (on a loaded machine the first also
// counts the time other programs held the core).
void BM_MatchScreenLongestStall(benchmark::State& state) {
  const auto panel = static_cast<StallPanel>(state.range(0));
  AnimationConfig::instance().setSpeedMultiplier(1.0 / static_cast<double>(state.range(1)));
  const bool fast = state.range(1) > 1;
  const std::int64_t wallCapMs = fast ? kFastStallWallCapMs : kStallWallCapMs;
  const int turnCap = fast ? kFastStallTurnCap : kStallTurnCap;
  for (auto _ : state) {
    QtScheduler scheduler;
    FrameTicker frames(scheduler);
    UISettings settings;
    PlayerPortraitVfxController::configureInstance(scheduler);
    // The app readies the match screen's fonts in its first idle turns, while its menus show; a
    // match starts well after.
    MatchScreenWarmUp fontWarmUp(scheduler);
    while (!fontWarmUp.isDone()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    TaskScope tasks;
    auto controller = std::make_unique<UnifiedGameController>(
        game_modes::aiVsAi(false, nullptr, nullptr, 4.0), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()}});
    controller->randomSeed = 5;
    bool ready = false;
    tasks.spawn(
        [](UnifiedGameController& c, bool& done, std::vector<CardRef> cards) -> Task<void> {
          auto init = c.initialize(std::move(cards));
          co_await std::move(init);
          done = true;
        }(*controller, ready, stallCatalogue()),
        "initialize");
    QElapsedTimer wall;
    wall.start();
    while (!ready && wall.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!ready || controller->errorMessage) {
      state.SkipWithError("the match did not initialise");
      break;
    }
    // A host shows its match screen in the window that showed its set-up page: the window's image is
    // already made, only the screen is new.
    QWidget window;
    QPalette fill = window.palette();
    fill.setColor(QPalette::Window, QColor(0x0d, 0x0d, 0x1a));
    window.setPalette(fill);
    window.setAutoFillBackground(true);
    window.resize(1920, 1080);
    window.show();
    wall.restart();
    while ((window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) && wall.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    wall.restart();
    while (wall.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto view = std::make_unique<MatchScreenView>(*controller, MatchScreenViewServices{frames, settings},
                                                  stallPanelBuilder(panel, *controller, frames),
                                                  MatchScreenBodyOptions{}, &window);
    view->setGeometry(window.rect());
    view->show();

    std::vector<double> gaps;
    std::vector<double> busy;
    QElapsedTimer beat;
    beat.start();
    double threadCpuAtBeat = stallThreadCpuMs();
    bench::ThreadUsage usageAtBeat = bench::uiThreadUsage();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      gaps.push_back(static_cast<double>(beat.restart()));
      const double now = stallThreadCpuMs();
      const double from = std::exchange(threadCpuAtBeat, now);
      busy.push_back(now - from);
      if (const double threshold = bench::stallTraceThresholdMs(); threshold > 0) {
        const bench::ThreadUsage usage = bench::uiThreadUsage();
        if (now - from >= threshold)
          bench::printStall(from, now, static_cast<double>(wall.elapsed()), usageAtBeat, usage);
        usageAtBeat = usage;
        bench::startBeat();
      }
    });
    heartbeat.start();
    // The spectating host starts the turn loop itself: no person's castle tap starts it.
    tasks.spawn(controller->startTurnProcessing(), "turn processing");
    const GameState& match = *controller->gameManager->gameState;
    wall.restart();
    while (match.phase != GamePhase::gameOver && match.turnNumber <= turnCap && wall.elapsed() < wallCapMs)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    heartbeat.stop();
    state.SetIterationTime(static_cast<double>(wall.elapsed()) / 1000.0);

    std::sort(gaps.begin(), gaps.end());
    state.counters["max_stall_ms"] = gaps.empty() ? 0 : gaps.back();
    state.counters["max_stall_cpu_ms"] = busy.empty() ? 0 : *std::max_element(busy.begin(), busy.end());
    state.counters["p99_gap_ms"] = gaps.empty() ? 0 : gaps[static_cast<std::size_t>(0.99 * (gaps.size() - 1))];
    state.counters["turns"] = match.turnNumber;
    state.counters["game_over"] = match.phase == GamePhase::gameOver ? 1 : 0;
    view.reset();
    controller->dispose();
    QApplication::processEvents();
    controller.reset();
    PlayerPortraitVfxController::resetInstance();
  }
  AnimationConfig::resetInstance();
}

BENCHMARK(BM_MatchScreenLongestStall)
    ->ArgNames({"panel", "speed"})
    ->ArgsProduct({{static_cast<int>(StallPanel::spectator), static_cast<int>(StallPanel::matchHost)}, {1, 16}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zv
