#include "widgets/painting/icon_font.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <string>

#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "support/test_paths.h"

namespace zv {
namespace {

class IconFontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot())); }
  static void TearDownTestSuite() { AssetBundle::setInstance(nullptr); }
};

TEST_F(IconFontTest, LoadsTheMaterialFontOnce) {
  IconFont& font = IconFont::instance();
  ASSERT_TRUE(font.isLoaded());
  EXPECT_EQ(&IconFont::instance(), &font);
  EXPECT_EQ(font.family(), QStringLiteral("Material Icons"));
}

// Every name the views ask for must be a real glyph of the font, or it would draw nothing.
TEST_F(IconFontTest, EveryNamedIconIsAGlyphOfTheFont) {
  const QRawFont raw = QRawFont::fromFont(IconFont::instance().font(24));
  ASSERT_TRUE(raw.isValid());
  for (const IconName& icon : IconFont::names()) {
    SCOPED_TRACE(std::string(icon.name));
    EXPECT_TRUE(raw.supportsCharacter(icon.codepoint));
  }
}

TEST_F(IconFontTest, LooksUpNamesExactly) {
  EXPECT_EQ(IconFont::codepoint("close"), 0xE5CDu);
  EXPECT_EQ(IconFont::codepoint("auto_fix_high"), 0xE663u);
  EXPECT_EQ(IconFont::glyph("person"), QString(QChar(0xE7FD)));
  EXPECT_FALSE(IconFont::codepoint("Close").has_value());
  EXPECT_FALSE(IconFont::codepoint("").has_value());
  EXPECT_TRUE(IconFont::glyph("no_such_icon").isEmpty());
}

TEST_F(IconFontTest, PaintsAGlyphCentredAndNothingForAnUnknownName) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  EXPECT_TRUE(IconFont::instance().paint(painter, "square", QPointF(32, 32), 48, Qt::red));
  EXPECT_FALSE(IconFont::instance().paint(painter, "no_such_icon", QPointF(32, 32), 48, Qt::red));
  painter.end();
  // The filled square glyph covers the middle and leaves the corners clear, evenly on each side.
  EXPECT_EQ(image.pixelColor(32, 32), QColor(Qt::red));
  EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(61, 61)), 0);
  int left = 64, right = -1;
  for (int x = 0; x < 64; ++x) {
    if (qAlpha(image.pixel(x, 32)) > 128) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_NEAR(left, 63 - right, 1);
}

// An icon too large for the glyph cache is drawn from its outline, which Qt reads moved by the
// fraction of a pixel at which any size of the font last had a glyph rasterised: the picture is the
// same whatever icons were drawn before it (at a size no other test draws, so they are rasterised
// anew).
TEST_F(IconFontTest, ALargeIconIsTheSamePictureWhateverWasDrawnBefore) {
  const IconFont& icons = IconFont::instance();
  ASSERT_TRUE(icons.isLoaded());
  const QImage first = icons.pixmap("touch_app", 48, Qt::white, 2.0).toImage();
  for (const double x : {10.25, 10.5, 10.75}) {
    SCOPED_TRACE(x);
    QImage scratch(40, 40, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    icons.paint(painter, "touch_app", QPointF(x, 20), 19, Qt::white);
    painter.end();
    EXPECT_TRUE(icons.pixmap("touch_app", 48, Qt::white, 2.0).toImage() == first);
  }
}

TEST_F(IconFontTest, AMissingFontIsLoggedAndDrawsNothing) {
  log::ScopedCapture capture;
  MemoryAssetBundle empty;
  const IconFont missing = IconFont::loadFrom(empty);
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_TRUE(capture.contains("[IconFont] Icon font missing: assets/fonts/MaterialIcons-Regular.ttf"));
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  EXPECT_FALSE(missing.paint(painter, "close", QPointF(8, 8), 16, Qt::white));
  EXPECT_TRUE(missing.pixmap("close", 16, Qt::white).isNull());
}

}  // namespace
}  // namespace zv
