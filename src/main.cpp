#include <QApplication>

#include <exception>
#include <memory>

#include "audio/qt/qt_audio_engine.h"
#include "audio/sound_manager.h"
#include "config/launch_settings.h"
#include "config/ui_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "core/platform/preferences.h"
#include "navigation/screen_context.h"
#include "screens/main_window.h"
#include "services/localization.h"
#include "services/map_loader.h"
#include "services/qt/qt_preferences.h"
#include "services/qt/qt_scheduler.h"
#include "services/story_progress_service.h"
#include "services/tile_art_manager.h"
#include "vfx/vfx_controller.h"
#include "vfx/vfx_database.h"
#include "widgets/frame_ticker.h"

namespace {

// The foundation services, in start-up order; a failing step is logged and start-up goes on.
zv::Task<void> startFoundation() {
  try {
    co_await zv::UISettings::instance().load();
  } catch (const std::exception& e) {
    zv::log::error("[Main] UI settings failed: {}", e.what());
  }
  try {
    co_await zv::TileArtManager::instance().initialize();
    zv::MapLoader::instance().initialize();
  } catch (const std::exception& e) {
    zv::log::error("[Main] Board content failed: {}", e.what());
  }
  try {
    co_await zv::VfxDatabase::instance().initialize();
    zv::VfxController::instance().initialize();
    co_await zv::SoundManager::instance().init();
    zv::log::info("[Main] Sound spots: {}", zv::SoundManager::instance().allSpots().size());
    co_await zv::SoundManager::instance().setMusicContext("main_menu");
  } catch (const std::exception& e) {
    zv::log::error("[Main] Audio failed: {}", e.what());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zephyn Vantor"));

  zv::AssetBundle::setInstance(
      std::make_shared<zv::FileAssetBundle>(QCoreApplication::applicationDirPath().toStdString()));
  zv::Preferences::setInstance(std::make_shared<zv::QtPreferences>());
  zv::QtScheduler scheduler;
  zv::FrameTicker frames(scheduler);

  auto& ui = zv::UISettings::instance();
  ui.setScheduler(&scheduler);
  zv::Localization::instance().load(zv::AssetBundle::instance());
  QApplication::setPalette(zv::MyApp::theme());
  zv::MyApp shell(
      zv::ScreenContext{scheduler, frames, ui, zv::Localization::instance(), zv::clockSeededRandom(scheduler)});
  zv::MainWindow& window = shell.window();
  ui.setWindowSwitch([&window](bool fullScreen) -> zv::Task<void> {
    if (fullScreen) {
      window.showFullScreen();
    } else {
      window.showNormal();
    }
    co_return;
  });
  zv::SoundManager::configure(zv::makeQtAudioEngine(), scheduler);
  zv::VfxController::configureInstance(scheduler);
  zv::StoryProgressService::configureInstance(scheduler);

  window.show();
  zv::log::info("[Main] Window shown");
  zv::TaskScope startUp;
  startUp.spawn(startFoundation(), "start-up");
  const int code = QApplication::exec();
  startUp.cancelAll();
  zv::StoryProgressService::resetInstance();
  zv::VfxController::resetInstance();
  zv::SoundManager::resetInstance();
  return code;
}
