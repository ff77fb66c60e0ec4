#include <QApplication>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "audio/qt/qt_audio_engine.h"
#include "audio/sound_manager.h"
#include "config/ui_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "core/platform/free_memory.h"
#include "core/platform/preferences.h"
#include "main_platform_io.h"
#include "screens/main_window.h"
#include "screens/match/match_screen_warm_up.h"
#include "services/account_service_address.h"
#include "services/qt/qt_preferences.h"
#include "services/qt/qt_scheduler.h"
#include "services/story_progress_service.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/frame_ticker.h"
#include "widgets/qt_window_manager.h"

namespace {

// The match screen's fonts are loaded this long after start, within the splash's wait.
constexpr std::int64_t kMatchScreenFontsAfterMs = 500;

std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The settings' full-screen switch: the title bar goes before full screen and comes back after it.
zv::Task<void> switchWindow(zv::WindowManager& windows, bool fullScreen) {
  if (fullScreen) {
    windows.setTitleBarHidden(true);
    windows.setFullScreen(true);
  } else {
    windows.setFullScreen(false);
    windows.setTitleBarHidden(false);
  }
  co_return;
}

// Start-up as one task; an error that ends it is printed and ends the program with code 1.
zv::Task<void> startGame(zv::GameStartUp& startUp, int& failure) {
  try {
    co_await startUp.run();
  } catch (...) {
    zv::log::error("[GameClient] Start-up failed: " + zv::describeError(std::current_exception()));
    failure = 1;
    QCoreApplication::exit(1);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::int64_t startedMs = steadyMs();
  zv::useOneAllocatorHeap();
  zv::GameApplication app(argc, argv);
  // Qt has taken its own options out; the account service is chosen when it is first used.
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
  zv::AccountServiceAddress::setCommandLine(zv::AccountServiceAddress::commandLineValue(arguments));

  zv::AssetBundle::setInstance(
      std::make_shared<zv::FileAssetBundle>(QCoreApplication::applicationDirPath().toStdString()));
  zv::Preferences::setInstance(std::make_shared<zv::QtPreferences>());
  zv::QtScheduler scheduler;
  zv::FrameTicker frames(scheduler);

  auto& ui = zv::UISettings::instance();
  ui.setScheduler(&scheduler);
  auto window = std::make_unique<zv::MainWindow>(frames, ui);
  zv::QtWindowManager windows(*window);
  ui.setWindowSwitch([&windows](bool fullScreen) { return switchWindow(windows, fullScreen); });
  zv::SoundManager::configure(zv::makeQtAudioEngine(), scheduler);
  zv::VfxController::configureInstance(scheduler);
  zv::PlayerPortraitVfxController::configureInstance(scheduler);
  zv::StoryProgressService::configureInstance(scheduler);

  int code = 0;
  {
    zv::GameServices services(app, scheduler, frames, ui, std::move(window), startedMs);
    zv::GameStartUp startUp(services, windows, scheduler);
    // While the splash waits and the menus show, after the splash's first frames, so that a match
    // screen finds its fonts loaded.
    zv::MatchScreenWarmUp matchScreenFonts(scheduler, kMatchScreenFontsAfterMs);
    services.setServicesReady([&startUp]() -> zv::Task<void> { co_await startUp.servicesReady(); });
    int failure = 0;
    zv::TaskScope running;
    running.spawn(startGame(startUp, failure), "start-up");
    // A step before the first wait may already have ended start-up; the loop is then never run.
    code = failure != 0 ? failure : QApplication::exec();
    running.cancelAll();
    ui.setWindowSwitch(nullptr);
    services.shutDown();
  }
  zv::StoryProgressService::resetInstance();
  zv::VfxController::resetInstance();
  zv::SoundManager::resetInstance();
  return code;
}
