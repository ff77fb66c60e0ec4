#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "core/assets/asset_bundle.h"
#include "support/test_paths.h"
#include "widgets/painting/icon_font.h"

int main(int argc, char** argv) {
  // The suites never need a display; a run straight from the shell behaves like one from ctest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The icon font is loaded once for the process, as at start-up, from the built assets: the views
  // then draw their icons whichever bundle a test installs afterwards.
  zv::AssetBundle::setInstance(std::make_shared<zv::FileAssetBundle>(zv::test::buildRoot()));
  zv::IconFont::instance();
  zv::AssetBundle::setInstance(nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
