/*
 * Checks how MainWindow nests its parts, with the cursor overlay as central widget and the route
 * stack inside it, and that F11 pressed on a page reaches the window switch in the settings.
 */
#include "screens/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <vector>

#include "support/screen_fixture.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/stream_cursor_overlay.h"

namespace zv {
namespace {

class MainWindowTest : public test::ScreenFixture {};

TEST_F(MainWindowTest, OpensTitledZephynVantor) {
  MainWindow window(frames, settings);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Zephyn Vantor"));
  EXPECT_TRUE(window.isVisible());
  window.close();
}

TEST_F(MainWindowTest, ShowsItsScreensUnderTheStreamCursor) {
  MainWindow window(frames, settings);
  // Found by object name and then compared with the accessors, so the names are part of what is
  // tested.
  auto* overlay = window.findChild<StreamCursorOverlay*>(QStringLiteral("streamCursorOverlay"));
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(window.centralWidget(), overlay);
  auto* routes = window.findChild<QStackedWidget*>(QStringLiteral("routeHost"));
  ASSERT_NE(routes, nullptr);
  EXPECT_EQ(overlay->content(), routes);
  EXPECT_EQ(window.cursorOverlay(), overlay);
  EXPECT_EQ(window.routeHost(), routes);
}

TEST_F(MainWindowTest, SwitchesToFullScreenWithF11FromAnyScreen) {
  std::vector<bool> switches;
  // Replaces the real switch with a recorder, so no window changes mode.
  settings.setWindowSwitch([&](bool on) -> Task<void> {
    switches.push_back(on);
    co_return;
  });
  MainWindow window(frames, settings);
  ASSERT_NE(window.findChild<FullscreenHandler*>(QStringLiteral("fullscreenHandler")), nullptr);
  auto* screen = new QWidget;
  // The stacked widget takes ownership, so screen needs no delete.
  window.routeHost()->addWidget(screen);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
  // Sent to the page, not the window, so the handler has to catch keys meant for a child.
  QApplication::sendEvent(screen, &press);
  EXPECT_EQ(switches, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace zv
