/*
 * Builds card tiles, draws them into images and checks sizes, shadow layers, artwork and colours.
 * The artwork comes from an in-memory bundle holding one red picture, so red inside a tile means
 * that the bundled art was drawn. A tile's shadow is a separate widget under the same parent,
 * which follows the tile's moves and its glow. The bundle, build settings, app mode and image
 * cache are process-wide, so the fixture resets them after each case.
 */
#include "widgets/game_card_preview.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "support/temp_folder.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/card_art_images.h"

namespace zv {
namespace {

using test::unitCard;

class GameCardPreviewTest : public ::testing::Test {
 protected:
  GameCardPreviewTest() {
    bundle->add("assets/cards/art/knight.png", test::solidImageBytes(Qt::red));
    AssetBundle::setInstance(bundle);
    // Pictures decoded in an earlier case must not answer for this bundle.
    CardArtImages::instance().clear();
    host.resize(400, 400);
  }
  ~GameCardPreviewTest() override {
    // This body runs before the members go, so host and its tiles are destroyed after the globals
    // were reset.
    AssetBundle::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    CardArtImages::instance().clear();
  }

  CardRef knight() {
    return unitCard("Knight").card([](CardModel& c) {
      c.karma = "black";
      c.art = CardIllustration{.imagePath = "assets/cards/art/knight.png"};
    });
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  QWidget host;
};

TEST_F(GameCardPreviewTest, IsExactlyItsGivenSizeAndScalesWithIt) {
  GameCardPreview normal(CardTileLook{.card = knight(), .width = 160, .height = 219});
  EXPECT_EQ(normal.size(), QSize(160, 219));
  EXPECT_FALSE(normal.metrics().compact);
  // The border scales with the width: 2.5 at 160 gives 2.5 * 44 / 160 = 0.6875 at 44.
  EXPECT_DOUBLE_EQ(normal.metrics().borderWidth, 2.5);
  EXPECT_DOUBLE_EQ(normal.metrics().cornerRadius, 10);
  GameCardPreview small(CardTileLook{.card = knight(), .width = 44, .height = 62});
  EXPECT_EQ(small.size(), QSize(44, 62));
  EXPECT_TRUE(small.metrics().compact);
  EXPECT_DOUBLE_EQ(small.metrics().borderWidth, 0.6875);
  GameCardPreview fractional(CardTileLook{.card = knight(), .width = 100.4, .height = 137.2});
  // Fractions round up, 100.4 to 101 and 137.2 to 138, so the widget is not smaller than the look
  // asks for.
  EXPECT_EQ(fractional.size(), QSize(101, 138));
}

TEST_F(GameCardPreviewTest, ItsShadowLiesBeneathItAmongItsSiblings) {
  auto* tile = new GameCardPreview(CardTileLook{.card = knight(), .width = 160, .height = 219}, &host);
  tile->move(100, 80);
  host.show();
  BoxShadowLayer* layer = tile->shadowLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->parentWidget(), &host);
  EXPECT_TRUE(layer->isVisible());
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(layer->shadows().size(), 1u);
  // The layer is the tile's rectangle grown by its reach on each side, which leaves room for the
  // blur outside the tile.
  const int r = layer->reach();
  EXPECT_EQ(layer->geometry(), tile->geometry().adjusted(-r, -r, r, r));
  // Beneath the tile: the host's children run from the bottom up.
  const auto children = host.children();
  EXPECT_LT(children.indexOf(layer), children.indexOf(tile));

  tile->setGlow(QColor(Qt::cyan));
  // The glow is a second shadow and may change the reach, so reach() is read again below.
  EXPECT_EQ(layer->shadows().size(), 2u);
  tile->move(20, 30);
  EXPECT_EQ(layer->geometry(),
            tile->geometry().adjusted(-layer->reach(), -layer->reach(), layer->reach(), layer->reach()));
  // The soft karma shadow shows just outside the tile's edge.
  const QImage image = test::renderWidget(host);
  EXPECT_GT(image.pixelColor(tile->geometry().left() - 2, tile->geometry().center().y()).alpha(), 0);
}

TEST_F(GameCardPreviewTest, ATileWithoutAParentHasNoShadowLayerUntilItGetsOne) {
  auto* tile = new GameCardPreview(CardTileLook{.card = knight()});
  EXPECT_EQ(tile->shadowLayer(), nullptr);
  auto* layout = new QVBoxLayout(&host);
  // The layout is installed on host, so adding the tile makes host its parent, and the layer
  // appears with that.
  layout->addWidget(tile);
  ASSERT_NE(tile->shadowLayer(), nullptr);
  EXPECT_EQ(tile->shadowLayer()->parentWidget(), &host);
}

TEST_F(GameCardPreviewTest, DrawsTheBundledArtAndNeverTheDeveloperCopy) {
  test::TempFolder checkout;
  std::filesystem::create_directories(checkout.path() / "assets/cards/art");
  // The copy in the checkout is green under the same relative path, and the settings below name
  // that checkout in debug mode, so a tile drawn from it would fail the check for red.
  QImage green(16, 16, QImage::Format_ARGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString((checkout.path() / "assets/cards/art/knight.png").string())));
  BuildSettings settings;
  settings.appMode = "debug";
  settings.devCheckout = checkout.path().string();
  BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
  AppModeConfig::initialize();

  GameCardPreview tile(CardTileLook{.card = knight(), .width = 160, .height = 219});
  EXPECT_EQ(test::renderWidget(tile).pixelColor(80, 110).rgb(), QColor(Qt::red).rgb());
}

TEST_F(GameCardPreviewTest, DimmingRepaintsTheInsideAtHalfStrength) {
  GameCardPreview tile(CardTileLook{.card = knight(), .width = 160, .height = 219});
  EXPECT_EQ(test::renderWidget(tile).pixelColor(80, 110).red(), 255);
  tile.setDimmed(true);
  // Half of 255 is 127.5; the tolerance of 2 leaves room for rounding.
  EXPECT_NEAR(test::renderWidget(tile).pixelColor(80, 110).red(), 128, 2);
}

TEST_F(GameCardPreviewTest, AGlowOfAnotherColourAndTheSameReachIsPaintedInTheNewColour) {
  auto* tile = new GameCardPreview(
      CardTileLook{.card = knight(), .width = 160, .height = 219, .glowColor = QColor(Qt::cyan)}, &host);
  tile->move(100, 80);
  host.show();
  const QPoint outside(tile->geometry().left() - 6, tile->geometry().center().y());
  // Drawn in cyan first, so a shadow picture kept from this pass would show up as an unchanged
  // pixel below. Cyan has no red and full blue, and red is the reverse, so the two comparisons
  // need no exact values.
  const QColor cyan = test::renderWidget(host).pixelColor(outside);
  tile->setGlow(QColor(Qt::red));
  const QColor red = test::renderWidget(host).pixelColor(outside);
  EXPECT_GT(red.red(), cyan.red());
  EXPECT_LT(red.blue(), cyan.blue());
}

}  // namespace
}  // namespace zv
