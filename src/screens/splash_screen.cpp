#include "screens/splash_screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <exception>
#include <memory>

#include "config/app_mode_config.h"
#include "core/log/log.h"
#include "core/platform/free_memory.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/splash/sky_painters.h"
#include "screens/splash/splash_content.h"
#include "screens/splash/splash_sky_view.h"
#include "services/localization.h"
#include "services/management_log.h"
#include "widgets/frame_ticker.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/localized_text.h"
#include "widgets/painting/curves.h"

namespace zv {

namespace {

constexpr std::int64_t kStarTwinkleMs = 3000;
constexpr std::int64_t kTitleGlowMs = 2000;
constexpr std::int64_t kPressButtonMs = 1200;
constexpr std::int64_t kFadeInMs = 800;
constexpr std::int64_t kShootingStarMs = 8000;
constexpr std::int64_t kNebulaMs = 6000;
constexpr std::int64_t kPlanetMs = 30000;
constexpr std::int64_t kOrbitMs = 120000;
constexpr std::int64_t kExitMs = 1000;
// While the splash waits, its sky and column are painted at most this often: every frame of the
// sky costs several milliseconds of software drawing and the waiting screen could sit for hours.
// The exit is painted at every frame.
constexpr std::int64_t kWaitingFrameMs = 100;
// While another program has the focus the waiting sky moves on more slowly still: nobody watches it
// closely, and a splash left open behind other windows should cost next to nothing.
constexpr std::int64_t kUnfocusedWaitingFrameMs = 500;
// The sky's layers make and drop large pictures all the while, and the allocator keeps what they
// freed resident for later allocations: a splash left waiting would grow by what its layers once
// drew. Handing the free memory back this often keeps it near the size it settled at.
constexpr std::int64_t kReleaseFreeMemoryMs = 5000;

// An exit value: the exit progress through [begin, end], eased, from `from` to `to`.
double exitValue(double progress, double begin, double end, const CubicCurve& curve, double from, double to) {
  return from + (to - from) * curve.transform(intervalProgress(progress, begin, end));
}

}  // namespace

SplashScreen::SplashScreen(ScreenContext& context, Random random, WarmUp warmUp, QWidget* parent)
    : QWidget(parent),
      _scheduler(context.scheduler),
      _frames(context.frames),
      _texts(context.texts),
      _warmUp(std::move(warmUp)),
      _servicesReady(context.servicesReady),
      _starTwinkleController(_scheduler, kStarTwinkleMs),
      _titleGlowController(_scheduler, kTitleGlowMs),
      _pressButtonController(_scheduler, kPressButtonMs),
      _fadeInController(_scheduler, kFadeInMs),
      _shootingStarController(_scheduler, kShootingStarMs),
      _nebulaController(_scheduler, kNebulaMs),
      _planetController(_scheduler, kPlanetMs),
      _orbitController(_scheduler, kOrbitMs),
      _exitController(_scheduler, kExitMs),
      _bornMs(_scheduler.now()),
      _sky(nullptr),
      _content(nullptr),
      _version(nullptr),
      _errorDialog(nullptr) {
  setObjectName(QStringLiteral("splashScreen"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);

  _starTwinkleController.repeat();
  _titleGlowController.repeatReverse();
  _pressButtonController.repeatReverse();
  _shootingStarController.repeat();
  _nebulaController.repeatReverse();
  _planetController.repeat();
  _orbitController.repeat();

  _sky = new splash::SplashSkyView(splash::generateSpaceObjects(random), this);
  _content =
      new splash::SplashContent(localizedText(_texts, "app.title"), localizedText(_texts, "splash.press_any_button"),
                                localizedText(_texts, "splash.loading"), this);
  _version = new splash::SplashVersionLine(AppModeConfig::isDemo(), this);
  _errorDialog = new splash::SplashErrorDialog(localizedText(_texts, "errors.unknown"),
                                               localizedText(_texts, "common.retry"), this);
  connect(_errorDialog->retryButton(), &QPushButton::clicked, this, &SplashScreen::retry);

  _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
  _releaseFreeMemory = Timer::periodic(_scheduler, kReleaseFreeMemoryMs, [] { releaseFreeMemory(); });
  applyFrame();
  _tasks.spawn(initializeApp(), "splash start");
}

SplashScreen::~SplashScreen() {
  _frame.cancel();
  _mainMenuTimer.cancel();
  _releaseFreeMemory.cancel();
  _tasks.cancelAll();
  // No sky is drawn once the splash goes: what it kept for its moons goes with it.
  splash::clearMoonNumeralSprites();
}

void SplashScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  routes.add(std::string(kRoute),
             [&context] { return std::make_unique<SplashScreen>(context, context.newRandom("splash-sky")); });
}

double SplashScreen::exitButtonFade() const {
  return exitValue(_exitController.value(), 0.0, 0.3, curves::kEaseOut, 1.0, 0.0);
}

double SplashScreen::exitUIFade() const {
  return exitValue(_exitController.value(), 0.0, 0.6, curves::kEaseInOut, 1.0, 0.0);
}

double SplashScreen::exitPlanetZoom() const {
  return exitValue(_exitController.value(), 0.0, 0.8, curves::kEaseInOut, 1.0, 1.08);
}

double SplashScreen::exitVignetteTighten() const {
  return exitValue(_exitController.value(), 0.0, 0.8, curves::kEaseIn, 1.0, 0.7);
}

Task<void> SplashScreen::initializeApp() {
  std::string failure;
  try {
    mirrorToManagement(log::Level::Info, "Splash screen initializing");
    if (_warmUp) {
      co_await _warmUp();
    } else {
      co_await _scheduler.delay(kWaitMs);
    }
    // Start-up brings the database and the catalogues up while the sky turns; the main menu
    // needs them.
    if (_servicesReady) co_await _servicesReady();
    mirrorToManagement(log::Level::Info, "Initialization complete, ready for input");
    _isLoading = false;
    _isReady = true;
    rebuild();
    _fadeInController.forward();
    setFocus(Qt::OtherFocusReason);
    // The start-up benchmark times the prompt by this line.
    log::info("[SplashScreen] Ready for input: the prompt shows {} ms after the splash opened",
              _scheduler.now() - _bornMs);
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  // The stack of a failure is not kept; the error's own text says what went wrong.
  log::error("[SplashScreen] ERROR: {}", failure);
  mirrorToManagement(log::Level::Error, "Initialization failed: " + failure);
  showErrorDialog(failure);
}

void SplashScreen::showErrorDialog(const std::string& error) {
  _errorDialog->showError(localizedText(_texts, "errors.unknown") + QStringLiteral(": ") +
                          QString::fromStdString(error));
  Q_EMIT stateChanged();
}

void SplashScreen::retry() {
  _errorDialog->hide();
  _isLoading = true;
  _isReady = false;
  rebuild();
  _tasks.spawn(initializeApp(), "splash start");
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
  // Repeats are not new presses; the full-screen keys belong to the full-screen handler.
  if (event->isAutoRepeat() || FullscreenHandler::isToggleKey(*event) || !_isReady || _isExiting) {
    event->ignore();
    return;
  }
  event->accept();
  onInputDetected();
}

void SplashScreen::mousePressEvent(QMouseEvent* event) {
  _pressed = true;
  event->accept();
}

void SplashScreen::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = _pressed && rect().contains(event->position().toPoint());
  _pressed = false;
  event->accept();
  if (tap) onInputDetected();
}

void SplashScreen::onInputDetected() {
  if (!_isReady || _isExiting) return;
  _isExiting = true;
  rebuild();
  mirrorToManagement(log::Level::Info, "Input detected, starting exit animation");
  _exitController.forward();
  _mainMenuTimer = Timer::oneShot(_scheduler, kMainMenuDelayMs, [this] { openMainMenu(); });
}

void SplashScreen::openMainMenu() {
  Navigator* navigator = findNavigator(parentWidget());
  const bool opened =
      navigator != nullptr && navigator->replaceRoute(CosmicFadePageRoute::named(std::string(kMainMenuRoute)), {});
  if (opened) return;
  // No main menu to go to: the sky settles back and the splash listens again.
  log::warning("[SplashScreen] The main menu did not open; staying on the splash");
  _isExiting = false;
  _exitController.reverse();
  rebuild();
}

void SplashScreen::rebuild() {
  applyFrame();
  repaintFrame();
  Q_EMIT stateChanged();
}

void SplashScreen::onFrame() {
  applyFrame();
  const std::int64_t waitingFrameMs = _frames.pace() == FramePace::full ? kWaitingFrameMs : kUnfocusedWaitingFrameMs;
  if (!_isExiting && _scheduler.now() - _paintedMs < waitingFrameMs) return;
  repaintFrame();
}

void SplashScreen::repaintFrame() {
  _paintedMs = _scheduler.now();
  // From the values the last frame handed them; the sky repaints only where it changed, the column
  // where it moves, the version line when it fades.
  _sky->advance();
  _content->update(_content->animatedRegion());
  if (_version->fade() != _versionFadePainted) {
    _versionFadePainted = _version->fade();
    _version->update();
  }
}

void SplashScreen::applyFrame() {
  _sky->setDrivers({_starTwinkleController.value(), _nebulaController.value(), _shootingStarController.value(),
                    _planetController.value(), _orbitController.value()});
  _sky->setZoom(exitPlanetZoom());
  _sky->setVignette(exitVignetteTighten());
  splash::SplashContentState state;
  state.loading = _isLoading;
  state.glow = _titleGlowController.value();
  state.pressPulse = _pressButtonController.value();
  state.promptFadeIn = _fadeInController.value();
  state.buttonFade = exitButtonFade();
  state.uiFade = exitUIFade();
  state.exitProgress = _exitController.value();
  state.spinnerMs = _scheduler.now() - _bornMs;
  _content->setState(state);
  _version->setFade(exitUIFade());
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _sky->setGeometry(rect());
  _content->relayout(size());
  _version->place(size());
  if (!_errorDialog->isHidden()) _errorDialog->setGeometry(rect());
}

}  // namespace zv
