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
#include "screens/splash/sky_painters.h"
#include "screens/splash/splash_sky_view.h"
#include "screens/splash_screen.h"
#include "screens/world/world_map_test_screen.h"
#include "screenshot_sheet.h"
#include "services/qt/qt_scheduler.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/disc_sprites.h"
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
// window at 1920x1080, shown while `shown` runs the event loop, then closed, and whatever it handed
// to deleteLater gone.
void showScreen(const std::function<QWidget*(ScreenContext&)>& make, const std::function<void()>& shown) {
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
    shown();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // What the app's navigator does once a screen it closed is gone.
  releaseFreeMemory();
}

// Shown for four seconds.
void showScreen(const std::function<QWidget*(ScreenContext&)>& make) {
  showScreen(make, [] { runEventLoopFor(kShownMs); });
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
// (`menu_mb`, resident once it closed), then each screen of the tour followed by the main menu
// again, the splash, a match screen at a main phase and with a battle popup (`match_peak_mb`, the
// peak while they showed) and the world map; then the same tour once more
// (`menu_after_second_tour_mb`). `<screen>_menu_growth_percent` is how much larger the menu shown
// after a screen's first visit stands than the menu shown before that visit: what the visit left
// behind, which should stay within 10 %; `worst_menu_growth_percent` the largest of them.
// `second_tour_growth_percent` is what the whole tour visited again leaves behind. `<screen>_peak_mb`
// is the peak while that screen showed on the first tour, `<screen>_after_mb` the resident memory
// once it closed and `<screen>_after_in_use_mb` what the allocations still held then,
// `<screen>_menu_after_mb` the menu's after it, split into its anonymous, file-backed (the code and
// fonts a first visit brings in) and shared pages, beside what the painting caches every screen
// shares hold then (soft discs in megabytes, box shadows and card pictures in pictures); in
// megabytes, from /proc/self/status (VmRSS, VmHWM, RssAnon, RssFile, RssShmem) and the allocator's
// own count.
void BM_ScreensMemory(benchmark::State& state) {
  // The world's saves and services, as the world's review scenes install them.
  const screenshots::WorldSheetsStorage world;
  for (auto _ : state) {
    visitMenu();
    const double menuMb = statusMegabytes("VmRSS");
    state.counters["menu_in_use_mb"] = inUseMegabytes();
    state.counters["menu_anon_mb"] = statusMegabytes("RssAnon");
    state.counters["menu_file_mb"] = statusMegabytes("RssFile");
    state.counters["menu_shmem_mb"] = statusMegabytes("RssShmem");
    double menuBefore = menuMb;
    double worstAfter = menuMb;
    double worstGrowth = 0.0;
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
      visitMenu();
      const double menuAfter = statusMegabytes("VmRSS");
      const double growth = 100.0 * (menuAfter - menuBefore) / menuBefore;
      worstGrowth = std::max(worstGrowth, growth);
      state.counters[stop.name + "_menu_after_mb"] = menuAfter;
      state.counters[stop.name + "_menu_after_in_use_mb"] = inUseMegabytes();
      state.counters[stop.name + "_menu_after_anon_mb"] = statusMegabytes("RssAnon");
      state.counters[stop.name + "_menu_after_file_mb"] = statusMegabytes("RssFile");
      state.counters[stop.name + "_menu_after_shmem_mb"] = statusMegabytes("RssShmem");
      state.counters[stop.name + "_menu_disc_sprites_mb"] =
          static_cast<double>(discSpriteCacheBytes()) / (1024.0 * 1024.0);
      state.counters[stop.name + "_menu_shadow_sprites"] = shadowSpriteCacheSize();
      state.counters[stop.name + "_menu_card_art"] = CardArtImages::instance().size();
      state.counters[stop.name + "_menu_growth_percent"] = growth;
      menuBefore = menuAfter;
    }
    const double menuAfter = menuBefore;
    for (const Stop& stop : tour()) stop.visit();
    visitMenu();
    const double menuAfterSecond = statusMegabytes("VmRSS");
    state.counters["menu_mb"] = menuMb;
    state.counters["match_peak_mb"] = matchPeak;
    state.counters["worst_after_screen_mb"] = worstAfter;
    state.counters["worst_menu_growth_percent"] = worstGrowth;
    state.counters["menu_after_tour_mb"] = menuAfter;
    state.counters["menu_after_tour_in_use_mb"] = inUseMegabytes();
    state.counters["menu_after_second_tour_mb"] = menuAfterSecond;
    state.counters["second_tour_growth_percent"] = 100.0 * (menuAfterSecond - menuAfter) / menuAfter;
  }
}

BENCHMARK(BM_ScreensMemory)->Iterations(1)->Unit(benchmark::kSecond);

// The splash left waiting for a minute in a real window at 1920x1080 (run under Xvfb with
// QT_QPA_PLATFORM=xcb): the process's resident memory and what the allocations hold 10 s after it
// opened (`resident_10s_mb`, `in_use_10s_mb`) and 60 s after (`resident_60s_mb`, `in_use_60s_mb`),
// and `resident_growth_percent` between the two, which should stay within 10 %; what the sky keeps
// then of the pictures it stamps (`sky_sprites_<n>s_mb`) and of its moons' numerals
// (`moon_numerals_<n>s_mb`). The sky's layers are drawn on the thread pool.
void BM_SplashIdleMemory(benchmark::State& state) {
  constexpr std::int64_t kFirstMs = 10000;
  constexpr std::int64_t kLastMs = 60000;
  for (auto _ : state) {
    double resident10 = 0.0;
    double inUse10 = 0.0;
    double resident60 = 0.0;
    double inUse60 = 0.0;
    SplashScreen* splash = nullptr;
    // What the sky keeps of the pictures it stamps, and of its moons' numerals.
    auto kept = [&](const std::string& at) {
      state.counters["sky_sprites_" + at + "_mb"] =
          static_cast<double>(splash->skyView()->spriteBytes()) / (1024.0 * 1024.0);
      state.counters["moon_numerals_" + at + "_mb"] =
          static_cast<double>(splash::moonNumeralSpriteBytes()) / (1024.0 * 1024.0);
    };
    showScreen(
        [&](ScreenContext& context) {
          splash = new SplashScreen(context, context.newRandom("splash-sky"));
          return splash;
        },
        [&] {
          runEventLoopFor(kFirstMs);
          resident10 = statusMegabytes("VmRSS");
          inUse10 = inUseMegabytes();
          kept("10s");
          runEventLoopFor(kLastMs - kFirstMs);
          resident60 = statusMegabytes("VmRSS");
          inUse60 = inUseMegabytes();
          kept("60s");
        });
    state.counters["resident_10s_mb"] = resident10;
    state.counters["in_use_10s_mb"] = inUse10;
    state.counters["resident_60s_mb"] = resident60;
    state.counters["in_use_60s_mb"] = inUse60;
    state.counters["resident_growth_percent"] = 100.0 * (resident60 - resident10) / resident10;
  }
}

BENCHMARK(BM_SplashIdleMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zv::memory_tour
