#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSize>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ui_settings.h"
#include "core/platform/free_memory.h"
#include "match_screen_sheets.h"
#include "navigation/screen_context.h"
#include "screens/main_menu_screen.h"
#include "screens/splash_screen.h"
#include "screens/world/world_map_test_screen.h"
#include "screenshot_sheet.h"
#include "services/qt/qt_scheduler.h"
#include "widgets/frame_ticker.h"
#include "widgets/window_pace.h"
#include "world_sheets.h"

// Its own namespace: the benchmarks are compiled together, and their local helpers would meet.
namespace zv::memory_tour {
namespace {

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 when the kernel has none.
double statusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(field + ":")) continue;
    return std::stod(line.substr(field.size() + 1)) / 1024.0;  // the kernel writes kB
  }
  return 0.0;
}

// What the program's allocations hold, in megabytes: the heap in use and the blocks mapped on their
// own. Resident memory above it is free memory the allocator keeps.
double inUseMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts the peak resident figure (VmHWM) afresh from the present one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs the event loop for that long, sleeping in it whenever nothing is due.
void runEventLoopFor(std::int64_t ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

constexpr std::int64_t kShownMs = 4000;

// A screen as the app shows it: built on the Qt scheduler with the shipped texts, filling a real
// window at 1920x1080, shown for four seconds and closed, and whatever it handed to deleteLater
// gone.
void showScreen(const std::function<QWidget*(ScreenContext&)>& make) {
  {
    QtScheduler scheduler;
    FrameTicker frames{scheduler};
    UISettings settings;
    ScreenContext context{scheduler, frames, settings, screenshots::shippedTexts(), fixedRandom(7)};
    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make(context));
    new WindowPace(window, frames);
    window.show();
    runEventLoopFor(kShownMs);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // What the app's navigator does once a screen it closed is gone.
  releaseFreeMemory();
}

// A review scene of the match screen, shown at 1920x1080 for five seconds of its own clock.
bool showMatchScene(const std::string& name) {
  for (const screenshots::Scene& scene : screenshots::matchScreenScenes()) {
    if (scene.name != name) continue;
    screenshots::idleScene(scene, QSize(1920, 1080));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    releaseFreeMemory();
    return true;
  }
  return false;
}

struct Stop {
  std::string name;
  std::function<bool()> visit;
};

// The screens of the tour, in the order a player meets them.
std::vector<Stop> tour() {
  return {
      {"splash",
       [] {
         showScreen([](ScreenContext& context) { return new SplashScreen(context, context.newRandom("splash-sky")); });
         return true;
       }},
      {"match", [] { return showMatchScene("match_main_unit_moves"); }},
      {"match_battle", [] { return showMatchScene("match_battle_popup"); }},
      {"world",
       [] {
         showScreen([](ScreenContext& context) { return new world::WorldMapTestScreen(context); });
         return true;
       }},
  };
}

void visitMenu() {
  showScreen([](ScreenContext& context) { return new MainMenuScreen(context); });
}

// The process's resident memory over two tours of the screens, each shown at 1920x1080 in a real
// window (run under Xvfb with QT_QPA_PLATFORM=xcb) and closed before the next: the main menu first
// (`menu_mb`, resident once it closed), the splash, a match screen at a main phase and with a
// battle popup (`match_peak_mb`, the peak while they showed), the world map, and the main menu
// again (`menu_after_tour_mb`); then the same tour once more (`menu_after_second_tour_mb`). The
// first visit of a screen loads what stays for the process's life (fonts, tile art, effects), so
// `second_tour_growth_percent` is what a screen visited again leaves behind. `<screen>_peak_mb`
// is the peak while that screen showed on the first tour, `<screen>_after_mb` the resident memory
// once it closed and `<screen>_after_in_use_mb` what the allocations still held then; in megabytes,
// from /proc/self/status (VmRSS, VmHWM) and the allocator's own count.
void BM_ScreensMemory(benchmark::State& state) {
  // The world's saves and services, as the world's review scenes install them.
  const screenshots::WorldSheetsStorage world;
  for (auto _ : state) {
    visitMenu();
    const double menuMb = statusMegabytes("VmRSS");
    state.counters["menu_in_use_mb"] = inUseMegabytes();
    double worstAfter = menuMb;
    double matchPeak = 0.0;
    for (const Stop& stop : tour()) {
      resetPeak();
      if (!stop.visit()) {
        state.SkipWithError(("no scene for " + stop.name).c_str());
        return;
      }
      const double peak = statusMegabytes("VmHWM");
      const double after = statusMegabytes("VmRSS");
      if (stop.name.starts_with("match")) matchPeak = std::max(matchPeak, peak);
      worstAfter = std::max(worstAfter, after);
      state.counters[stop.name + "_peak_mb"] = peak;
      state.counters[stop.name + "_after_mb"] = after;
      state.counters[stop.name + "_after_in_use_mb"] = inUseMegabytes();
    }
    visitMenu();
    const double menuAfter = statusMegabytes("VmRSS");
    for (const Stop& stop : tour()) stop.visit();
    visitMenu();
    const double menuAfterSecond = statusMegabytes("VmRSS");
    state.counters["menu_mb"] = menuMb;
    state.counters["match_peak_mb"] = matchPeak;
    state.counters["worst_after_screen_mb"] = worstAfter;
    state.counters["menu_after_tour_mb"] = menuAfter;
    state.counters["menu_after_tour_in_use_mb"] = inUseMegabytes();
    state.counters["menu_after_second_tour_mb"] = menuAfterSecond;
    state.counters["second_tour_growth_percent"] = 100.0 * (menuAfterSecond - menuAfter) / menuAfter;
  }
}

BENCHMARK(BM_ScreensMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zv::memory_tour
