/*
 * Runs the splash on virtual time from its opening, through the wait and the prompt, to the exit
 * that hands over to the main menu. Most tests use the splash that the fixture has put on a
 * navigator; those that need another start, mode or route table build a second one on the same
 * scheduler, so both move on together. Advancing the clock drives the timers and frames, while
 * painting also needs Qt's events processed. The tests without the fixture check the layout
 * figures, the region that is repainted during the wait and the emblem's colours.
 */
#include "screens/splash_screen.h"

#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/async/completer.h"
#include "core/log/log_capture.h"
#include "navigation/app_navigator.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/splash/splash_content.h"
#include "screens/splash/splash_sky_view.h"
#include "services/localization.h"
#include "support/management_recorder.h"
#include "support/param_names.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// The texts are written out here so that the expected strings do not depend on the translation
// files.
Localization splashTexts() {
  return Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor",
    "splash.press_any_button": "Press any button", "splash.loading": "Aligning the stars",
    "errors.unknown": "Something went wrong", "common.retry": "Retry"})"));
}

// Delivers the event straight to the widget before returning, whichever widget has the focus. The
// event may live on the stack because sendEvent() does not take ownership.
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false) {
  QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
  QApplication::sendEvent(to, &event);
}

// The splash on the game's navigator, on virtual time, with the main menu behind "/main-menu" and
// the management tool listening.
class SplashScreenTest : public test::ScreenFixture {
 protected:
  // The routes are complete before the navigator opens the first page. The queued microtasks run
  // ahead of that, since the tests expect the splash's very first message among those the tool
  // recorded. The cast gives null if another page came up, which the first test checks.
  SplashScreenTest() {
    SplashScreen::registerRoute(routes, context);
    routes.add("/main-menu", [] {
      auto menu = std::make_unique<QWidget>();
      menu->setObjectName(QStringLiteral("mainMenu"));
      return menu;
    });
    scheduler.runMicrotasks();
    navigator.resize(1280, 720);
    navigator.show();
    navigator.openFirst("/splash");
    splash = dynamic_cast<SplashScreen*>(navigator.currentPage());
  }
  // Build settings and app mode belong to the whole process, so the demo build set up by one test
  // would otherwise carry over into the next.
  ~SplashScreenTest() override {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  void click() { QTest::mouseClick(splash, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300)); }
  // Moves the clock by the full wait from wherever it stands, so after an earlier advance it goes
  // past the moment the splash becomes ready.
  void waitUntilReady() { scheduler.advanceBy(SplashScreen::kWaitMs); }

  Localization texts = splashTexts();
  // Not const, because a test replaces its servicesReady hook before building a splash of its own.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(5)};
  test::ManagementRecorder tool{scheduler};
  log::ScopedCapture logs;
  RouteTable routes;
  // Declared below the context, the texts, the recorder and the routes, so it is destroyed before
  // them and its pages go while those still exist.
  AppNavigator navigator{routes, frames};
  // A plain pointer to the navigator's page. It dangles once the splash has gone after the exit,
  // so tests that run that long watch it through a QPointer.
  SplashScreen* splash = nullptr;
};

TEST_F(SplashScreenTest, WaitsOneAndAHalfSecondsAndThenAsksForAnyButton) {
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isLoading());
  EXPECT_FALSE(splash->isReady());
  EXPECT_TRUE(splash->content()->state().loading);
  EXPECT_EQ(splash->content()->titleText(), QStringLiteral("Zephyn Vantor"));
  EXPECT_EQ(splash->content()->loadingText(), QStringLiteral("Aligning the stars"));
  // One millisecond short of the wait it is still loading; the next one makes it ready.
  scheduler.advanceBy(SplashScreen::kWaitMs - 1);
  EXPECT_TRUE(splash->isLoading());
  scheduler.advanceBy(1);
  EXPECT_FALSE(splash->isLoading());
  EXPECT_TRUE(splash->isReady());
  EXPECT_EQ(navigator.focusWidget(), splash);
  EXPECT_EQ(splash->content()->promptText(), QStringLiteral("Press any button"));
  EXPECT_DOUBLE_EQ(splash->content()->state().promptFadeIn, 0.0);
  // The fade takes 800 ms, and one more frame is allowed because the state is brought up to date
  // on frames.
  scheduler.advanceBy(800 + FrameTicker::kFrameIntervalMs);
  EXPECT_DOUBLE_EQ(splash->content()->state().promptFadeIn, 1.0);
  EXPECT_EQ(tool.messages(), (Names{"Splash screen initializing", "Initialization complete, ready for input"}));
  EXPECT_EQ(logs.count("[SplashScreen] Ready for input: the prompt shows 1500 ms after the splash opened"), 1u);
}

// At a start the database and the catalogues come up after the splash's first frame: the splash
// keeps its loading line until they are up, however long after the wait that is.
TEST_F(SplashScreenTest, AsksForAKeyOnlyOnceTheServicesBroughtUpAfterItsFirstFrameAreUp) {
  Completer<void> services;
  // A lambda coroutine reads its captures from the closure and not from its own frame, so the
  // closure must outlive the wait. The captured copy and the local completer share one state:
  // completing the local one releases the splash.
  context.servicesReady = [services]() -> Task<void> { co_await services; };
  SplashScreen starting(context, context.newRandom("splash-sky"));
  starting.resize(640, 360);
  scheduler.advanceBy(SplashScreen::kWaitMs + 2000);
  EXPECT_TRUE(starting.isLoading());
  EXPECT_FALSE(starting.isReady());
  // The wait itself is long over here, yet a click must not start the exit while the services are
  // still coming up.
  QTest::mouseClick(&starting, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_FALSE(starting.isExiting());
  services.complete();
  // No time passes here, only microtasks, so the logged time is 1500 + 2000 = 3500 ms.
  scheduler.runMicrotasks();
  EXPECT_FALSE(starting.isLoading());
  EXPECT_TRUE(starting.isReady());
  // The prompt's time counts the wait for the services.
  EXPECT_TRUE(logs.contains("[SplashScreen] Ready for input: the prompt shows 3500 ms after the splash opened"));
}

TEST_F(SplashScreenTest, InputDuringTheWaitDoesNothingAndIsNotRemembered) {
  scheduler.advanceBy(500);
  click();
  sendKey(splash, QEvent::KeyPress, Qt::Key_Space);
  waitUntilReady();
  EXPECT_TRUE(splash->isReady());
  EXPECT_FALSE(splash->isExiting());
  // Time enough for a remembered click or key to have reached the main menu, had one been kept.
  scheduler.advanceBy(2000);
  EXPECT_EQ(navigator.routeNames(), Names{"/splash"});
}

TEST_F(SplashScreenTest, TheFirstClickPlaysTheExitAndSixHundredMillisecondsLaterTheMainMenuFadesIn) {
  waitUntilReady();
  // Drops the opening messages so that the exit's message stands alone.
  tool.clear();
  click();
  EXPECT_TRUE(splash->isExiting());
  scheduler.runMicrotasks();
  EXPECT_EQ(tool.messages(), Names{"Input detected, starting exit animation"});
  // Progress 0.599 after 599 ms means the whole exit takes 1000 ms, so the menu arrives at 600 ms
  // with the exit still under way.
  scheduler.advanceBy(SplashScreen::kMainMenuDelayMs - 1);
  EXPECT_EQ(navigator.routeNames(), Names{"/splash"});
  EXPECT_NEAR(splash->exitProgress(), 0.599, 1e-9);
  scheduler.advanceBy(1);
  EXPECT_EQ(navigator.routeNames(), Names{"/main-menu"});
  EXPECT_NE(dynamic_cast<const CosmicFadePageRoute*>(navigator.currentRoute()), nullptr);
  EXPECT_EQ(navigator.currentPage()->objectName(), QStringLiteral("mainMenu"));
  // The exit keeps running beneath the fade until the splash goes.
  QPointer<SplashScreen> leaving(splash);
  scheduler.advanceBy(200);
  ASSERT_FALSE(leaving.isNull());
  EXPECT_NEAR(leaving->exitProgress(), 0.8, 1e-9);
  scheduler.advanceBy(900);
  EXPECT_TRUE(leaving.isNull());
}

TEST_F(SplashScreenTest, TwoQuickClicksStartOneExitAndOneNavigation) {
  waitUntilReady();
  // The spy starts after the splash was opened, so it counts only the change to the main menu.
  QSignalSpy routeChanges(&navigator, &AppNavigator::routesChanged);
  click();
  scheduler.advanceBy(50);
  // Still 550 ms before the navigation, so the splash exists and receives both the second click
  // and the key.
  click();
  sendKey(splash, QEvent::KeyPress, Qt::Key_A);
  scheduler.advanceBy(2000);
  EXPECT_EQ(routeChanges.count(), 1);
  EXPECT_EQ(navigator.routeNames(), Names{"/main-menu"});
  int inputs = 0;
  for (const auto& message : tool.messages()) inputs += message == "Input detected, starting exit animation";
  EXPECT_EQ(inputs, 1);
}

TEST_F(SplashScreenTest, AKeyDownLeavesButNotARepeatAReleaseOrTheFullScreenKeys) {
  waitUntilReady();
  // All the input that must be ignored comes first, with one check for the lot. Return with Alt is
  // among it and Return alone then starts the exit, so it is the modifier that decides.
  sendKey(splash, QEvent::KeyRelease, Qt::Key_Space);
  sendKey(splash, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, /*autoRepeat=*/true);
  sendKey(splash, QEvent::KeyPress, Qt::Key_F11);
  sendKey(splash, QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(splash->isExiting());
  sendKey(splash, QEvent::KeyPress, Qt::Key_Return);
  EXPECT_TRUE(splash->isExiting());
}

TEST_F(SplashScreenTest, TheExitZoomsTheSkyDarkensTheRimAndFadesTheTitle) {
  waitUntilReady();
  EXPECT_DOUBLE_EQ(splash->exitUIFade(), 1.0);
  EXPECT_DOUBLE_EQ(splash->exitPlanetZoom(), 1.0);
  EXPECT_DOUBLE_EQ(splash->exitVignetteTighten(), 1.0);
  click();
  // The button's fade is over within the first 300 ms of the exit, while the title's fade must
  // still be above zero at 599 ms, the last moment before the navigation.
  scheduler.advanceBy(150);
  EXPECT_GT(splash->exitButtonFade(), 0.0);
  EXPECT_LT(splash->exitButtonFade(), 0.5);
  scheduler.advanceBy(150);
  EXPECT_DOUBLE_EQ(splash->exitButtonFade(), 0.0);
  EXPECT_GT(splash->exitUIFade(), 0.0);
  scheduler.advanceBy(299);
  EXPECT_GT(splash->exitUIFade(), 0.0);
  // Past 600 ms the splash lies under the main menu's fade, still running its exit.
  QPointer<SplashScreen> leaving(splash);
  // 150 + 150 + 299 + 201 = 800 ms into the exit. The title has faded, the zoom has grown from 1
  // to 1.08 and the vignette has tightened from 1 to 0.7.
  scheduler.advanceBy(201);
  ASSERT_FALSE(leaving.isNull());
  EXPECT_DOUBLE_EQ(leaving->exitUIFade(), 0.0);
  EXPECT_NEAR(leaving->exitPlanetZoom(), 1.08, 1e-12);
  EXPECT_NEAR(leaving->exitVignetteTighten(), 0.7, 1e-12);
  // The sky takes the values on its next frame.
  scheduler.advanceBy(2 * FrameTicker::kFrameIntervalMs);
  EXPECT_NEAR(leaving->skyView()->zoom(), 1.08, 1e-12);
  EXPECT_NEAR(leaving->skyView()->vignette(), 0.7, 1e-12);
}

TEST_F(SplashScreenTest, WithoutAMainMenuTheSkySettlesBackAndListensAgain) {
  RouteTable bare;
  SplashScreen::registerRoute(bare, context);
  // The route is known but has no page to build, so the navigation fails and the splash has to
  // recover.
  bare.declare("/main-menu");
  AppNavigator alone(bare, frames);
  alone.resize(640, 360);
  alone.show();
  alone.openFirst("/splash");
  auto* screen = dynamic_cast<SplashScreen*>(alone.currentPage());
  waitUntilReady();
  QTest::mouseClick(screen, Qt::LeftButton);
  // At the moment the menu should have come, the splash stops exiting. Its progress then runs back
  // to 0, and a new click must start a fresh exit.
  scheduler.advanceBy(SplashScreen::kMainMenuDelayMs);
  EXPECT_EQ(alone.routeNames(), Names{"/splash"});
  EXPECT_TRUE(logs.contains("No screen for /main-menu yet"));
  EXPECT_FALSE(screen->isExiting());
  scheduler.advanceBy(1000);
  EXPECT_DOUBLE_EQ(screen->exitProgress(), 0.0);
  QTest::mouseClick(screen, Qt::LeftButton);
  EXPECT_TRUE(screen->isExiting());
}

TEST_F(SplashScreenTest, ASplashClosedDuringTheWaitDoesNothingWhenTheWaitEnds) {
  // Never put on the navigator, so the test can destroy it 1000 ms into its wait of 1500 ms. The
  // clock then passes the time when that wait would have ended.
  auto own = std::make_unique<SplashScreen>(context, Random(3));
  scheduler.advanceBy(1000);
  own.reset();
  scheduler.advanceBy(2000);
  // Only the splash still on the navigator reports that it is ready.
  int ready = 0;
  for (const auto& message : tool.messages()) ready += message == "Initialization complete, ready for input";
  EXPECT_EQ(ready, 1);
}

TEST_F(SplashScreenTest, AFailedStartShowsTheErrorAndRetryWaitsAgain) {
  int attempts = 0;
  // The given start replaces the usual wait. It fails after its delay, so the error arrives
  // through the awaited task and not from the call itself. Only the first attempt throws, which
  // lets the retry succeed.
  SplashScreen screen(context, Random(3), [&]() -> Task<void> {
    ++attempts;
    co_await scheduler.delay(100);
    if (attempts == 1) throw std::runtime_error("stars misaligned");
  });
  screen.resize(1280, 720);
  screen.show();
  tool.clear();
  scheduler.advanceBy(100);
  EXPECT_TRUE(logs.contains("[SplashScreen] ERROR: stars misaligned"));
  EXPECT_EQ(tool.lines().back(),
            (std::pair<std::string, std::string>{"error", "Initialization failed: stars misaligned"}));
  auto* dialog = screen.errorDialog();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->messageText(), QStringLiteral("Something went wrong: stars misaligned"));
  EXPECT_EQ(dialog->retryButton()->text(), QStringLiteral("Retry"));
  // The splash still counts as loading behind the error, so it does not take input as if it were
  // ready.
  EXPECT_TRUE(screen.isLoading());
  // A click outside the message neither closes it nor leaves the splash.
  QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(screen.isExiting());

  QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(screen.isLoading());
  // Ready after 100 ms, the length of the given start, so a retry runs that start again from its
  // beginning.
  scheduler.advanceBy(100);
  EXPECT_EQ(attempts, 2);
  EXPECT_TRUE(screen.isReady());
}

TEST_F(SplashScreenTest, TheDemoBadgeStandsLeftOfTheVersionOnlyInDemoBuilds) {
  // This splash was built under the default settings and serves as the counterpart to the demo one
  // below.
  EXPECT_FALSE(splash->versionLine()->showsDemoBadge());
  EXPECT_EQ(splash->versionLine()->versionText(), QStringLiteral("v0.1.57-alpha"));
  BuildSettings demo;
  demo.appMode = "demo";
  // The demo settings are in place before the mode is initialized, and the second splash is built
  // after both.
  BuildSettings::setInstance(std::make_shared<const BuildSettings>(demo));
  AppModeConfig::initialize();
  SplashScreen screen(context, Random(3));
  screen.resize(1280, 720);
  screen.show();
  const auto* line = screen.versionLine();
  ASSERT_TRUE(line->showsDemoBadge());
  EXPECT_LT(line->badgeRect().right() + 8, line->versionRect().left() + 0.5);
  // QRect::right() is left + width - 1, hence the extra 1: a margin of 16 in a window 1280 wide
  // puts the last column at 1263. The bottom edge works the same way, at 703.
  EXPECT_EQ(line->geometry().right(), 1280 - 16 - 1);
  EXPECT_EQ(line->geometry().bottom(), 720 - 16 - 1);
}

// A window height and the sizes expected for it. PrintTo supplies the text by which a case is
// shown.
struct LayoutCase {
  int height;
  double emblem;
  double titleFont;
  double emblemGap;
  double promptGap;
  friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << "height " << c.height; }
};

class SplashLayoutHeights : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SplashLayoutHeights, TheCentreColumnScalesWithTheWindowHeight) {
  const auto& c = GetParam();
  const auto layout = splash::SplashLayout::forHeight(c.height);
  EXPECT_NEAR(layout.emblemSize, c.emblem, 1e-9);
  EXPECT_NEAR(layout.titleFontSize, c.titleFont, 1e-9);
  EXPECT_NEAR(layout.emblemGap, c.emblemGap, 1e-9);
  EXPECT_NEAR(layout.promptGap, c.promptGap, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Heights, SplashLayoutHeights,
                         ::testing::Values(LayoutCase{300, 60, 22, 12, 32}, LayoutCase{200, 60, 22, 12, 32},
                                           LayoutCase{480, 96, 35.2, 19.2, 51.2}, LayoutCase{1080, 120, 44, 24, 64}),
                         zv::test::printedName);

TEST_F(SplashScreenTest, AWindowThreeHundredHighLaysTheColumnOutAtHalfScale) {
  // Checks that the real column takes up the figures of the 300 case after a resize and that it
  // still ends inside the window.
  navigator.resize(800, 300);
  const auto* content = splash->content();
  EXPECT_DOUBLE_EQ(content->layout().scale, 0.5);
  EXPECT_DOUBLE_EQ(content->emblemRect().width(), 60);
  EXPECT_DOUBLE_EQ(content->titleFont().pixelSize(), 22);
  EXPECT_DOUBLE_EQ(content->titleRect().top() - content->emblemRect().bottom(), 12);
  EXPECT_DOUBLE_EQ(content->promptBox().top() - content->titleRect().bottom(), 32);
  EXPECT_LE(content->geometry().bottom(), 300);
}

// Paints of the sky: its star field changes at every frame, so each paint draws it again.
int splashSkyPaints(const SplashScreen& screen) { return screen.skyView()->redrawCount(splash::SkyLayer::starField); }

// Runs `count` frames, with the window's paints after each.
void runPaintedSplashFrames(VirtualScheduler& scheduler, int count) {
  for (int frame = 0; frame < count; ++frame) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    // Qt merges the repaints asked for between two rounds of events, so handling them after every
    // frame is what lets each frame's paint be counted.
    QApplication::processEvents();
  }
}

TEST_F(SplashScreenTest, TheWaitingSkyIsPaintedTenTimesASecondAndTheExitAtEveryFrame) {
  waitUntilReady();
  // About a second goes by first, so the prompt's fade of 800 ms is over before the counting
  // starts.
  runPaintedSplashFrames(scheduler, 60);
  const int waiting = splashSkyPaints(*splash);
  // A second and a half of frames: fifteen paints, each showing the drivers of its own moment.
  runPaintedSplashFrames(scheduler, 94);
  // The tolerance of 1 covers where the beat of ten a second falls against the start of the count.
  EXPECT_NEAR(splashSkyPaints(*splash) - waiting, 15, 1);

  // With another program focused the frames come ten a second and the sky moves on at every fifth.
  frames.setPace(FramePace::slow);
  const int unfocused = splashSkyPaints(*splash);
  for (int frame = 0; frame < 20; ++frame) {
    scheduler.advanceBy(FrameTicker::kSlowFrameIntervalMs);
    QApplication::processEvents();
  }
  EXPECT_NEAR(splashSkyPaints(*splash) - unfocused, 4, 1);
  // The full pace comes back before the click, since the exit is measured at every frame.
  frames.setPace(FramePace::full);

  click();
  // Paints what the click itself asked for before the count is read; otherwise that paint could be
  // added to the ten frames.
  QApplication::processEvents();
  const int exiting = splashSkyPaints(*splash);
  runPaintedSplashFrames(scheduler, 10);
  EXPECT_EQ(splashSkyPaints(*splash) - exiting, 10);
}

// The splash repaints only the parts of the sky that changed and the moving parts of its column:
// right after each of its frames the window must show what the splash draws afresh.
TEST_F(SplashScreenTest, RightAfterEachFrameTheWindowShowsWhatTheSplashDrawsAfresh) {
  int checked = 0;
  int painted = splashSkyPaints(*splash);
  for (int frame = 0; frame < 160 && checked < 4; ++frame) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
    // A frame that left the sky alone is passed over, so each comparison follows a partial repaint
    // of the sky. The count is brought up to date before the frame limits below are tried, so a
    // skipped frame is not taken for a new paint later.
    if (splashSkyPaints(*splash) == painted) continue;
    painted = splashSkyPaints(*splash);
    // One frame while the splash waits, the others once it asks for a key.
    if (frame < 40 && checked > 0) continue;
    // The wait ends near frame 94, so from frame 100 on the remaining three comparisons see the
    // prompt and no longer the loading line.
    if (frame >= 40 && frame < 100) continue;
    ++checked;
    const test::PictureDifference difference =
        test::differenceOf(test::shownOnScreen(navigator), test::drawnAfresh(navigator));
    EXPECT_EQ(difference.pixels, 0) << "after frame " << frame << ", by up to " << difference.largest;
  }
  // Without this the test could pass having compared too few frames, or none.
  EXPECT_EQ(checked, 4);
}

QImage paintedColumn(splash::SplashContent& column, const splash::SplashContentState& state) {
  column.setState(state);
  QImage image(column.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, so the pixels the column does not draw
  // stay transparent and cannot hide or feign a difference.
  column.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The splash repaints only the column's animated region while it waits: every pixel that differs
// between two moments of the wait, and between the loading indicator and the prompt, lies in it.
TEST(SplashColumn, EverythingThatMovesWhileTheSplashWaitsLiesInItsAnimatedRegion) {
  // The prompt's fade is held at 1, so the cases differ only in what moves once the prompt has
  // fully appeared.
  const auto waiting = [](bool loading, double glow, double pulse, std::int64_t spinnerMs) {
    splash::SplashContentState state;
    state.loading = loading;
    state.glow = glow;
    state.pressPulse = pulse;
    state.promptFadeIn = 1;
    state.spinnerMs = spinnerMs;
    return state;
  };
  const struct {
    const char* name;
    splash::SplashContentState from;
    splash::SplashContentState to;
  } cases[] = {
      {"the spinner turns", waiting(true, 0.2, 0, 100), waiting(true, 0.9, 0, 900)},
      {"the prompt pulses", waiting(false, 0.0, 0, 0), waiting(false, 1.0, 1, 0)},
      {"the prompt replaces the spinner", waiting(true, 0.5, 0, 400), waiting(false, 0.5, 1, 400)},
  };
  // The first two sizes use the full scale and the last the half scale, so the region is checked
  // against both sets of sizes.
  for (const QSize screen : {QSize(1920, 1080), QSize(1280, 720), QSize(400, 300)}) {
    splash::SplashContent column(QStringLiteral("Zephyn Vantor"), QStringLiteral("Press any button"),
                                 QStringLiteral("Aligning the stars"));
    column.relayout(screen);
    for (const auto& c : cases) {
      const QImage before = paintedColumn(column, c.from);
      const QImage after = paintedColumn(column, c.to);
      // Asked for while the later state is set. In the third case the prompt is then showing, and
      // the region must still cover the pixels the spinner has left, or parts of the spinner would
      // stay on the screen.
      const QRegion animated = column.animatedRegion();
      int changed = 0;
      int outside = 0;
      for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
          if (before.pixel(x, y) == after.pixel(x, y)) continue;
          ++changed;
          if (!animated.contains(QPoint(x, y))) ++outside;
        }
      // If nothing had changed, the check for pixels outside the region would prove nothing.
      EXPECT_GT(changed, 0) << c.name;
      EXPECT_EQ(outside, 0) << c.name << " at " << screen.width() << "x" << screen.height() << ": " << outside << " of "
                            << changed << " changed pixels lie outside the animated region";
    }
  }
}

// The first argument is the driver's value from 0 to 1, and the second, where there is one, the
// emblem's size. The glow's alpha doubles from 0.3 to 0.6. At 1 the icon colour has gone halfway
// to white: red 179 becomes 179 + (255 - 179) / 2 = 217, which is 0xD9, and green and blue follow
// the same rule.
TEST(SplashEmblem, GlowsWithTheTitleDriver) {
  EXPECT_NEAR(splash::SplashContent::emblemGlowColor(0).alphaF(), 0.3, 1e-3);
  EXPECT_NEAR(splash::SplashContent::emblemGlowColor(1).alphaF(), 0.6, 1e-3);
  EXPECT_DOUBLE_EQ(splash::SplashContent::emblemSpread(1, 120), 20);
  EXPECT_DOUBLE_EQ(splash::SplashContent::emblemBlur(0, 60), 25);
  EXPECT_EQ(splash::SplashContent::emblemIconColor(0).rgb(), QColor(0xB3, 0x9D, 0xDB).rgb());
  EXPECT_EQ(splash::SplashContent::emblemIconColor(1).rgb(), QColor(0xD9, 0xCE, 0xED).rgb());
}

}  // namespace
}  // namespace zv
