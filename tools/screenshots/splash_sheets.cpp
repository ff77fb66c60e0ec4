/*
 * Builds the scenes that picture the splash screen at different moments. A scene's builder creates
 * a page-filling widget that owns a screen context on the scene's scheduler and one SplashScreen,
 * so the moment pictured follows from the scene's time. A scene may also queue a click, which is
 * scheduled once the page is laid out, or run under another app mode. That mode is process-wide
 * state, replaced when the widget is built and put back when it is destroyed.
 */
#include "splash_sheets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task.h"
#include "navigation/screen_context.h"
#include "screens/splash_screen.h"
#include "services/localization.h"

namespace zv::screenshots {

namespace {

// The sky every picture shows, so two runs draw the same one.
constexpr std::uint64_t kSkySeed = 20260315;
// Counted from the screen's own wait, so the ready pictures move along if that wait changes. The
// exit scene clicks at this moment and is taken 350 ms later.
constexpr std::int64_t kReadyMs = SplashScreen::kWaitMs + 1700;

// Switches the app mode for the life of one scene.
class AppModeOverride {
 public:
  explicit AppModeOverride(const char* mode) {
    // Starts from a copy of the compiled settings, so the app mode is the one value that differs.
    // The copy is installed before AppModeConfig is initialized again, and the destructor keeps
    // the same order.
    BuildSettings settings = BuildSettings::compiled();
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  AppModeOverride(const AppModeOverride&) = delete;  // restores the build's mode once
  AppModeOverride& operator=(const AppModeOverride&) = delete;
  ~AppModeOverride() {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AppModeConfig::initialize();
  }
};

// The splash filling the page, on the scene's clock; `clickAtMs` (when set) clicks it then.
class SplashScene final : public QWidget, public SceneActor {
 public:
  // Members are initialized in declaration order, with _mode first, so a requested app mode is in
  // force before the context and the splash are created. A null appMode leaves the build's mode
  // alone.
  SplashScene(SceneContext& scene, std::int64_t clickAtMs, SplashScreen::WarmUp warmUp, const char* appMode)
      : _mode(appMode != nullptr ? std::make_unique<AppModeOverride>(appMode) : nullptr),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kSkySeed)},
        _clickAtMs(clickAtMs) {
    setObjectName(QStringLiteral("splashScene"));
    resize(scene.size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _splash = new SplashScreen(_context, _context.newRandom("splash-sky"), std::move(warmUp));
    layout->addWidget(_splash);
  }

  void onLaidOut(SceneContext& scene) override {
    // A negative time means no click, which is the default of splashScene.
    if (_clickAtMs < 0) return;
    _click = Timer::oneShot(scene.scheduler, _clickAtMs, [this] {
      // The click lands at mid-width and 80 percent of the height: on a 1000 by 800 splash that is
      // (500, 640).
      const QPointF at(_splash->width() / 2.0, _splash->height() * 0.8);
      QMouseEvent press(QEvent::MouseButtonPress, at, _splash->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent(_splash, &press);
      // Qt reports the buttons still held after the event, so the release carries NoButton where
      // the press carries LeftButton.
      QMouseEvent release(QEvent::MouseButtonRelease, at, _splash->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(_splash, &release);
    });
  }

 private:
  std::unique_ptr<AppModeOverride> _mode;
  ScreenContext _context;
  std::int64_t _clickAtMs;
  SplashScreen* _splash = nullptr;
  Timer _click;
};

Scene splashScene(std::string name, std::int64_t atMs, std::int64_t clickAtMs = -1, SplashScreen::WarmUp warmUp = {},
                  const char* appMode = nullptr) {
  return Scene{std::move(name),
               [clickAtMs, warmUp = std::move(warmUp), appMode](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 // The lambda is not mutable, so warmUp is copied into the widget and the builder
                 // can run again. appMode is kept as a bare pointer and must outlive the scene, as
                 // a string literal does.
                 return std::make_unique<SplashScene>(scene, clickAtMs, warmUp, appMode);
               },
               atMs};
}

}  // namespace

std::vector<Scene> splashScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(splashScene("splash_waiting", 700));
  scenes.push_back(splashScene("splash_ready", kReadyMs));
  scenes.push_back(splashScene("splash_demo", kReadyMs + 4100, -1, {}, "demo"));
  scenes.push_back(splashScene("splash_exiting", kReadyMs + 350, kReadyMs));
  // A start that fails at once, for the error message; nothing in the game fails like this today.
  scenes.push_back(splashScene("splash_error", 400, -1, []() -> Task<void> {
    // The co_return after the throw makes this lambda a coroutine, so the exception travels in the
    // task instead of leaving the call itself.
    throw std::runtime_error("the star charts could not be read");
    co_return;
  }));
  return scenes;
}

}  // namespace zv::screenshots
