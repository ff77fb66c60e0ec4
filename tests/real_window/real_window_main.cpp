#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/assets/asset_bundle.h"
#include "support/test_paths.h"
#include "widgets/painting/icon_font.h"

// The real-window suites need a window system that sends enter, leave and move events, which the
// offscreen platform never does: they run on X (under xvfb-run in CI) and refuse any other platform.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    std::fprintf(stderr, "The real-window suites run on the xcb platform, not on %s.\n",
                 qPrintable(QGuiApplication::platformName()));
    return 1;
  }
  zv::AssetBundle::setInstance(std::make_shared<zv::FileAssetBundle>(zv::test::buildRoot()));
  zv::IconFont::instance();
  zv::AssetBundle::setInstance(nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
