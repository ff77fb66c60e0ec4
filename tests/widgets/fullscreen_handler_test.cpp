/*
 * Checks that FullscreenHandler turns F11 and Alt+Return into a window switch, lets other keys
 * through, and asks for extra frames after a fullscreen change. Keys are sent through the
 * application, so the handler sees them before the field does; what it acts on shows up in
 * switches, and what it lets pass shows up in the recorder. Frame requests need a first painted
 * frame and then follow the virtual clock. The last cases cover FullscreenAware, which runs a
 * rebuild callback when the settings notify.
 */
#include "widgets/fullscreen_handler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "support/screen_fixture.h"

namespace zv {
namespace {

// Counts the key events that reach the control they were sent to.
class KeyRecorder : public QObject {
 public:
  // Returning false lets the event go on to the field, so recording does not change how the key is
  // handled.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) ++received;
    return false;
  }
  int received = 0;
};

class FullscreenHandlerTest : public test::ScreenFixture {
 protected:
  FullscreenHandlerTest() {
    window = std::make_unique<QWidget>();
    window->resize(640, 400);
    auto* layout = new QVBoxLayout(window.get());
    field = new QLineEdit;
    layout->addWidget(field);
    field->installEventFilter(&recorder);
    settings.setScheduler(&scheduler);
    // Takes the place of a real window change. The request is recorded before the possible throw,
    // so a failed attempt counts in switches too.
    settings.setWindowSwitch([this](bool on) -> Task<void> {
      switches.push_back(on);
      if (failSwitch) throw std::runtime_error("no window manager");
      co_return;
    });
    handler = std::make_unique<FullscreenHandler>(window.get(), settings, scheduler);
  }
  // Frees the handler while the window it was given is still alive, and both while the recorder
  // installed on the field still exists.
  ~FullscreenHandlerTest() override {
    handler.reset();
    window.reset();
  }

  // Sends a key event to the focused field through the application, whose filters see it first.
  void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), repeat);
    QApplication::sendEvent(field, &event);
  }
  // The window's first frame, as the platform delivers it once the window is on screen.
  void drawFirstFrame() {
    window->show();
    QPaintEvent paint(window->rect());
    QApplication::sendEvent(window.get(), &paint);
    scheduler.runMicrotasks();
  }

  std::unique_ptr<QWidget> window;
  // Owned by the window through its layout. It dangles once that window is reset, so sendKey()
  // needs the original window.
  QLineEdit* field;
  KeyRecorder recorder;
  std::vector<bool> switches;
  bool failSwitch = false;
  std::unique_ptr<FullscreenHandler> handler;
};

TEST_F(FullscreenHandlerTest, F11KeyDownTogglesOnceAndIsConsumed) {
  sendKey(QEvent::KeyPress, Qt::Key_F11);
  EXPECT_EQ(switches, (std::vector<bool>{true}));
  EXPECT_EQ(recorder.received, 0);
}

TEST_F(FullscreenHandlerTest, F11RepeatsAndKeyUpsGoOnToTheFocusedControl) {
  sendKey(QEvent::KeyPress, Qt::Key_F11);
  sendKey(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, true);
  sendKey(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, true);
  sendKey(QEvent::KeyRelease, Qt::Key_F11);
  EXPECT_EQ(switches.size(), 1u);
  // Two repeats and one release arrive; the first press was consumed.
  EXPECT_EQ(recorder.received, 3);
}

TEST_F(FullscreenHandlerTest, AltReturnTogglesAndNeverReachesTheField) {
  QSignalSpy returns(field, &QLineEdit::returnPressed);
  sendKey(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(switches, (std::vector<bool>{true}));
  EXPECT_EQ(returns.count(), 0);
  EXPECT_EQ(recorder.received, 0);
}

struct PassedKey {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  friend void PrintTo(const PassedKey& c, std::ostream* out) { *out << c.name; }
};

class FullscreenHandlerPassedKeys : public FullscreenHandlerTest, public ::testing::WithParamInterface<PassedKey> {};

// The field emits returnPressed for both Return and keypad Enter, so one signal shows that the key
// was also handled there. Alt with keypad Enter is no shortcut: its key code is Key_Enter, not
// Key_Return.
TEST_P(FullscreenHandlerPassedKeys, ReachTheFocusedField) {
  QSignalSpy returns(field, &QLineEdit::returnPressed);
  sendKey(QEvent::KeyPress, GetParam().key, GetParam().modifiers);
  EXPECT_TRUE(switches.empty());
  EXPECT_EQ(recorder.received, 1);
  EXPECT_EQ(returns.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(ReturnKeys, FullscreenHandlerPassedKeys,
                         ::testing::Values(PassedKey{"Return", Qt::Key_Return, Qt::NoModifier},
                                           PassedKey{"KeypadEnterWithAlt", Qt::Key_Enter,
                                                     Qt::AltModifier | Qt::KeypadModifier},
                                           PassedKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullscreenHandlerTest, AFailedSwitchStillConsumesTheKey) {
  failSwitch = true;
  sendKey(QEvent::KeyPress, Qt::Key_F11);
  EXPECT_EQ(switches.size(), 1u);
  EXPECT_EQ(recorder.received, 0);
  EXPECT_FALSE(settings.fullscreen());
}

TEST_F(FullscreenHandlerTest, AFullScreenChangeBeforeTheFirstFrameAsksForNoFrames) {
  QSignalSpy frames(handler.get(), &FullscreenHandler::frameRequested);
  window->setWindowState(Qt::WindowFullScreen);
  // Runs past 500 ms, when the last of the three requests would have come.
  scheduler.advanceBy(1000);
  EXPECT_FALSE(handler->isReady());
  EXPECT_EQ(frames.count(), 0);
}

TEST_F(FullscreenHandlerTest, OnceReadyAFullScreenChangeAsksForThreeFramesAt100_300And500Ms) {
  drawFirstFrame();
  ASSERT_TRUE(handler->isReady());
  QSignalSpy frames(handler.get(), &FullscreenHandler::frameRequested);
  // Times are measured from here, since drawing the first frame need not leave the clock at 0.
  const std::int64_t start = scheduler.now();
  window->setWindowState(Qt::WindowFullScreen);

  // Each deadline is probed one millisecond early and on time; 5000 shows that no fourth request
  // follows.
  const std::vector<std::pair<std::int64_t, int>> checks{{99, 0},  {100, 1}, {299, 1}, {300, 2},
                                                         {499, 2}, {500, 3}, {5000, 3}};
  for (const auto& [at, count] : checks) {
    scheduler.advanceTo(start + at);
    EXPECT_EQ(frames.count(), count) << "at " << at << " ms";
  }

  window->setWindowState(Qt::WindowNoState);
  scheduler.advanceBy(1000);
  // Leaving fullscreen asks for three more: 3 + 3 = 6.
  EXPECT_EQ(frames.count(), 6);
}

TEST_F(FullscreenHandlerTest, OtherWindowStateChangesAskForNothing) {
  drawFirstFrame();
  QSignalSpy frames(handler.get(), &FullscreenHandler::frameRequested);
  window->setWindowState(Qt::WindowMaximized);
  scheduler.advanceBy(1000);
  EXPECT_EQ(frames.count(), 0);
}

TEST_F(FullscreenHandlerTest, RebuildStepsAfterTheWindowOrTheHandlerIsGoneDoNothing) {
  drawFirstFrame();
  QSignalSpy frames(handler.get(), &FullscreenHandler::frameRequested);
  window->setWindowState(Qt::WindowFullScreen);
  // At 150 ms the request due at 100 ms is out, and those due at 300 and 500 ms are still to come
  // when the window goes.
  scheduler.advanceBy(150);
  EXPECT_EQ(frames.count(), 1);
  window.reset();
  scheduler.advanceBy(1000);
  EXPECT_EQ(frames.count(), 1);

  window = std::make_unique<QWidget>();
  // The new handler is built before the assignment frees the old one, so both exist for a moment.
  handler = std::make_unique<FullscreenHandler>(window.get(), settings, scheduler);
  drawFirstFrame();
  window->setWindowState(Qt::WindowFullScreen);
  handler.reset();
  // Destroying the handler leaves none of its steps waiting in the scheduler, although the state
  // change just before had started a new series.
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
}

TEST_F(FullscreenHandlerTest, KeysPassUntouchedOnceTheHandlerIsGone) {
  handler.reset();
  sendKey(QEvent::KeyPress, Qt::Key_F11);
  EXPECT_TRUE(switches.empty());
  EXPECT_EQ(recorder.received, 1);
}

class FullscreenAwareTest : public test::ScreenFixture {};

TEST_F(FullscreenAwareTest, RebuildsItsScreenOnEverySettingsNotification) {
  QWidget screen;
  int rebuilds = 0;
  FullscreenAware aware(&screen, settings, [&] { ++rebuilds; });
  settings.notifyListeners();
  settings.setStreamCursorEnabled(true);
  settings.setCursorStyle(CursorStyle::dot);
  EXPECT_EQ(rebuilds, 3);
}

TEST_F(FullscreenAwareTest, AScreenClosedWhileTheSettingsChangeIsNotRebuilt) {
  auto screen = std::make_unique<QWidget>();
  int rebuilds = 0;
  FullscreenAware aware(screen.get(), settings, [&] { ++rebuilds; });
  screen.reset();
  settings.notifyListeners();
  EXPECT_EQ(rebuilds, 0);

  // Held by the screen itself, the listener goes with it.
  {
    // The first listener belongs to aware, which stays registered although its screen is gone;
    // held adds a second until its block ends. The screen pointer passed here is already null.
    FullscreenAware held(screen.get(), settings);
    EXPECT_EQ(settings.listenerCount(), 2u);
  }
  EXPECT_EQ(settings.listenerCount(), 1u);
}

}  // namespace
}  // namespace zv
