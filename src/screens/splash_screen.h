#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "animation/animation_driver.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/random/random.h"
#include "vfx/sky/splash_sky.h"

class QKeyEvent;
class QMouseEvent;

namespace zv {

class FrameTicker;
class Localization;
class RouteTable;
struct ScreenContext;

namespace splash {
class SplashContent;
class SplashErrorDialog;
class SplashSkyView;
class SplashVersionLine;
}  // namespace splash

// The first screen of a normal start, and where "Return to Stars" leads: an animated night sky
// with the glowing emblem and the title. After a fixed wait a pulsing prompt asks for any key or
// click; the first one plays the exit (the sky zooms in, the rim darkens, the title fades) and
// hands over to the main menu in the cosmic fade. Input during the wait, and after the first
// accepted one, does nothing.
class SplashScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/splash";
  static constexpr std::int64_t kWaitMs = 1500;
  static constexpr std::int64_t kMainMenuDelayMs = 600;

  // Runs in place of the fixed wait (tests make the start fail with it).
  using WarmUp = std::function<Task<void>()>;

  // `random` draws this visit's sky and nothing else.
  SplashScreen(ScreenContext& context, Random random, WarmUp warmUp = {}, QWidget* parent = nullptr);
  SplashScreen(const SplashScreen&) = delete;  // its drivers and tasks point at it
  SplashScreen& operator=(const SplashScreen&) = delete;
  ~SplashScreen() override;

  // Adds "/splash" to the route table: a new sky on every visit.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  bool isLoading() const { return _isLoading; }
  bool isReady() const { return _isReady; }
  bool isExiting() const { return _isExiting; }

  // The exit values now: prompt opacity, column and version opacity, sky zoom, vignette radius.
  double exitButtonFade() const;
  double exitUIFade() const;
  double exitPlanetZoom() const;
  double exitVignetteTighten() const;
  double exitProgress() const { return _exitController.value(); }

  splash::SplashSkyView* skyView() const { return _sky; }
  splash::SplashContent* content() const { return _content; }
  splash::SplashVersionLine* versionLine() const { return _version; }
  splash::SplashErrorDialog* errorDialog() const { return _errorDialog; }

 Q_SIGNALS:
  // The state changed: waiting, ready, exiting or failed.
  void stateChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Task<void> initializeApp();
  void onInputDetected();
  void openMainMenu();
  void showErrorDialog(const std::string& error);
  void retry();
  // At each frame: the drivers' values handed to the sky and the column, then a paint when one is due.
  void onFrame();
  void applyFrame();
  void repaintFrame();
  void rebuild();

  Scheduler& _scheduler;
  FrameTicker& _frames;
  const Localization& _texts;
  WarmUp _warmUp;
  std::function<Task<void>()> _servicesReady;

  bool _isLoading = true;
  bool _isReady = false;
  bool _isExiting = false;
  bool _pressed = false;

  AnimationDriver _starTwinkleController;
  AnimationDriver _titleGlowController;
  AnimationDriver _pressButtonController;
  AnimationDriver _fadeInController;
  AnimationDriver _shootingStarController;
  AnimationDriver _nebulaController;
  AnimationDriver _planetController;
  AnimationDriver _orbitController;
  AnimationDriver _exitController;
  std::int64_t _bornMs;
  std::int64_t _paintedMs = 0;
  double _versionFadePainted = 1.0;

  splash::SplashSkyView* _sky;
  splash::SplashContent* _content;
  splash::SplashVersionLine* _version;
  splash::SplashErrorDialog* _errorDialog;

  Subscription _frame;
  Timer _mainMenuTimer;
  Timer _releaseFreeMemory;
  TaskScope _tasks;
};

}  // namespace zv
