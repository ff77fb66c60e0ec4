#include "screens/main_window.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(MainWindow, OpensTitledZephynVantor) {
  MainWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Zephyn Vantor"));
  EXPECT_TRUE(window.isVisible());
  window.close();
}

}  // namespace
}  // namespace zv
