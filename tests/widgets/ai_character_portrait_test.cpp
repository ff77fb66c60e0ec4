/*
 * Checks which picture a character portrait settles on and how it is painted: packaged art, a
 * developer's copy on disk, or a colour tile with an initial. The fixture installs an in-memory
 * asset bundle, and its tests build portraits on a shared stage and sample rendered pixels.
 * Packaged art or the tile is in place as soon as a portrait is built; a copy on disk can replace
 * it once the scheduler has run. The bundle, build settings, app mode and card art are
 * process-wide, so they are set before a portrait exists and reset afterwards.
 */
#include "widgets/ai_character_portrait.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/param_names.h"
#include "support/screen_fixture.h"
#include "support/temp_folder.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/portrait_painting.h"
#include "widgets/temp_art_overlay.h"

namespace zv {
namespace {

constexpr const char* kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#00FF00"/></svg>)";

AIPersonalityRef opponent(const std::string& name, const std::string& portraitPath,
                          const std::string& primary = "#3A7BD5", const std::string& accent = "#FFD54F",
                          bool isTemp = false) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.character.name = name;
  personality.character.appearance.portraitPath = portraitPath;
  personality.character.appearance.primaryColor = primary;
  personality.character.appearance.accentColor = accent;
  personality.character.appearance.isTemp = isTemp;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// --- Colours and names ----------------------------------------------------------------------------

struct ColorCase {
  const char* text;
  std::optional<QRgb> color;
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Null is tested
  // before the first character is read, and an empty text still prints as a word.
  friend void PrintTo(const ColorCase& c, std::ostream* out) { *out << (c.text && *c.text ? c.text : "empty"); }
};

class PortraitColorText : public ::testing::TestWithParam<ColorCase> {};

TEST_P(PortraitColorText, ReadsHexadecimalAfterAnFFPrefix) {
  const auto color = parsePortraitColor(GetParam().text);
  ASSERT_EQ(color.has_value(), GetParam().color.has_value());
  if (color) {
    EXPECT_EQ(color->rgba(), *GetParam().color);
  }
  // The portrait itself shows grey for what it cannot read.
  EXPECT_EQ(AIPortraitPainter::colorOf(GetParam().text).rgba(), GetParam().color.value_or(0xFF9E9E9E));
}

// The digits are read as one hexadecimal number behind FF, so the shorthand is not expanded: #F00
// gives FFF00, that is 0x000FFF00, with alpha 0, red 0x0F and green 0xFF. The hash is optional,
// but a second one, no digits, a letter outside A to F or seventeen digits make the text
// unreadable.
INSTANTIATE_TEST_SUITE_P(Texts, PortraitColorText,
                         ::testing::Values(ColorCase{"#3A7BD5", 0xFF3A7BD5}, ColorCase{"3a7bd5", 0xFF3A7BD5},
                                           ColorCase{"#00FF00", 0xFF00FF00},
                                           // Eight digits keep their own alpha.
                                           ColorCase{"#80112233", 0x80112233}, ColorCase{"#F00", 0x000FFF00},
                                           ColorCase{"", std::nullopt}, ColorCase{"#", std::nullopt},
                                           ColorCase{"teal", std::nullopt}, ColorCase{"##123456", std::nullopt},
                                           ColorCase{"#12345678901234567", std::nullopt}),
                         zv::test::printedName);

// É takes two bytes in UTF-8, so the name has to be decoded before its first character is taken;
// the first byte alone is no letter.
TEST(PortraitInitial, IsTheFirstCharacterInUpperCaseOrAQuestionMark) {
  EXPECT_EQ(AIPortraitPainter::initialOf("zephyr"), QStringLiteral("Z"));
  EXPECT_EQ(AIPortraitPainter::initialOf("Élodie"), QStringLiteral("É"));
  EXPECT_EQ(AIPortraitPainter::initialOf(""), QStringLiteral("?"));
}

TEST(PortraitPaths, GainTheAssetPrefixOnlyWhenTheyLackItAndOnlyLowerCaseSvgIsAVector) {
  EXPECT_EQ(PortraitPicture::assetPathFor("portraits/a.svg"), "assets/portraits/a.svg");
  EXPECT_EQ(PortraitPicture::assetPathFor("assets/portraits/a.svg"), "assets/portraits/a.svg");
  EXPECT_TRUE(PortraitPicture::isVectorPath("a.svg"));
  EXPECT_FALSE(PortraitPicture::isVectorPath("a.SVG"));
  EXPECT_FALSE(PortraitPicture::isVectorPath("a.svg.png"));
}

// --- The portrait ---------------------------------------------------------------------------------

class AICharacterPortraitTest : public test::ScreenFixture {
 protected:
  // x.SVG holds raster bytes under an upper-case suffix and broken.svg stops inside its first tag,
  // so the two take different paths. The bundle and settings go in before a portrait is built, and
  // the art is cleared so that an earlier test's picture cannot answer for this bundle.
  AICharacterPortraitTest() {
    bundle->add("assets/portraits/red.png", test::solidImageBytes(Qt::red));
    bundle->add("assets/portraits/x.SVG", test::solidImageBytes(Qt::blue));
    bundle->add("assets/portraits/green.svg", kSquareSvg);
    bundle->add("assets/portraits/broken.svg", "<svg");
    AssetBundle::setInstance(bundle);
    CardArtImages::instance().clear();
    useCheckout("debug", "");
    stage.resize(400, 400);
  }
  // Portraits still alive are children of stage, a member, so they are destroyed after this body
  // has reset the globals, yet before the ScreenFixture base goes.
  ~AICharacterPortraitTest() override {
    AssetBundle::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    CardArtImages::instance().clear();
  }

  // Replaces the whole settings object before it initializes AppModeConfig again, so a test may
  // call it a second time to change the mode.
  static void useCheckout(const std::string& mode, const std::string& folder) {
    BuildSettings settings;
    settings.appMode = mode;
    settings.devCheckout = folder;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }

  // The stage owns the portrait through Qt's parent link, so callers need not delete the raw
  // pointer. At 100 wide it covers 100 to 199 on a stage of 400, which leaves room for a glow
  // about it.
  AICharacterPortrait* portrait(AIPersonalityRef personality, double size = 100, bool frame = false) {
    auto* view = new AICharacterPortrait(std::move(personality), size, frame, scheduler, &stage);
    view->move(100, 100);
    view->show();
    return view;
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  QWidget stage;
};

TEST_F(AICharacterPortraitTest, WithoutAPersonalityShowsTheRobotPlaceholder) {
  AICharacterPortrait* view = portrait(nullptr);
  EXPECT_EQ(view->picture(), nullptr);
  EXPECT_EQ(view->size(), QSize(100, 100));
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(50, 2).rgba(), AIPortraitPainter::kPlaceholderBorder);
  EXPECT_EQ(shown.pixelColor(10, 50).rgba(), AIPortraitPainter::kPlaceholderFill);
  // The robot icon is grey in the middle of the tile.
  bool icon = false;
  // Antialiased edges blend the icon's colour, so the scan wants one exact match in the middle 40
  // x 40 pixels and stops there.
  for (int x = 30; x < 70 && !icon; ++x)
    for (int y = 30; y < 70 && !icon; ++y) icon = shown.pixelColor(x, y).rgba() == AIPortraitPainter::kPlaceholderIcon;
  EXPECT_TRUE(icon);
}

TEST_F(AICharacterPortraitTest, AnEmptyPathShowsTheColourTileWithTheInitial) {
  AICharacterPortrait* view = portrait(opponent("", "", "#3A7BD5", "#FFD54F"));
  ASSERT_NE(view->picture(), nullptr);
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::colorFallback);
  scheduler.runUntilIdle();
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::colorFallback);
  const QImage shown = test::renderWithoutBackground(*view);
  // The primary at 30 % in the top-left corner, deepening to 60 % at the bottom right.
  EXPECT_NEAR(shown.pixelColor(0, 0).alphaF(), 0.3, 0.02);
  // An alpha of 0.6 is 153 of 255; the tolerance of 0.02 is about 5 steps, enough for rounding and
  // for sampling just inside the corner.
  EXPECT_NEAR(shown.pixelColor(99, 99).alphaF(), 0.6, 0.02);
  // "?" in the accent colour somewhere in the middle.
  bool accent = false;
  for (int x = 30; x < 70 && !accent; ++x)
    for (int y = 25; y < 75 && !accent; ++y) accent = shown.pixelColor(x, y).rgb() == QColor(0xFFFFD54F).rgb();
  EXPECT_TRUE(accent);
}

TEST_F(AICharacterPortraitTest, AnUnreadablePrimaryIsGreyInThePortrait) {
  AICharacterPortrait* view = portrait(opponent("Rota", "", "not a colour"));
  EXPECT_EQ(view->primary().rgba(), 0xFF9E9E9Eu);
  // The corner is translucent, so its exact value would depend on rounding; equal red, green and
  // blue are enough to show a grey.
  const QColor corner = test::renderWithoutBackground(*view).pixelColor(0, 0);
  EXPECT_EQ(corner.red(), corner.green());
  EXPECT_EQ(corner.green(), corner.blue());
}

TEST_F(AICharacterPortraitTest, ARasterPathWithoutThePrefixIsLookedUpWithIt) {
  // The bundle knows this picture as assets/portraits/red.png, so the shorter path finds it
  // through the added prefix. Packaged art does not wait for the scheduler.
  AICharacterPortrait* view = portrait(opponent("Helio", "portraits/red.png"));
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::assetImage);
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(50, 50).rgb(), QColor(Qt::red).rgb());
}

TEST_F(AICharacterPortraitTest, AnUpperCaseSvgSuffixIsDrawnAsARasterImage) {
  // The bytes are a blue raster image, so blue in the middle shows that the raster decoder was
  // chosen in spite of the suffix.
  AICharacterPortrait* view = portrait(opponent("Orbis", "assets/portraits/x.SVG"));
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::assetImage);
  EXPECT_EQ(test::renderWithoutBackground(*view).pixelColor(50, 50).rgb(), QColor(Qt::blue).rgb());
}

TEST_F(AICharacterPortraitTest, AVectorPortraitFillsTheSquareAndABrokenOneFallsBack) {
  AICharacterPortrait* vector = portrait(opponent("Liora", "assets/portraits/green.svg"));
  EXPECT_EQ(vector->picture()->source(), PortraitPicture::Source::assetVector);
  const QImage shown = test::renderWithoutBackground(*vector);
  EXPECT_EQ(shown.pixelColor(1, 1).rgb(), QColor(Qt::green).rgb());
  EXPECT_EQ(shown.pixelColor(98, 98).rgb(), QColor(Qt::green).rgb());
  // Two ways to the tile: broken.svg is in the bundle but does not parse, while missing.png is not
  // there at all.
  EXPECT_EQ(portrait(opponent("Babel", "portraits/broken.svg"))->picture()->source(),
            PortraitPicture::Source::colorFallback);
  EXPECT_EQ(portrait(opponent("Babel", "portraits/missing.png"))->picture()->source(),
            PortraitPicture::Source::colorFallback);
}

TEST_F(AICharacterPortraitTest, APathThatWouldLeaveTheAssetsGivesTheColourTile) {
  AICharacterPortrait* view = portrait(opponent("Sable", "../../etc/portrait.png"));
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::colorFallback);
}

TEST_F(AICharacterPortraitTest, TemporaryArtWearsTheRibbon) {
  AICharacterPortrait* temp = portrait(opponent("Kael", "portraits/red.png", "#FF5722", "#FFEB3B", true));
  // The overlay wraps the picture instead of replacing it, so picture() still returns the inner
  // widget. findChild searches nested children too, so null below means no overlay at any depth.
  auto* overlay = temp->findChild<TempArtOverlay*>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_NE(overlay->ribbon(), nullptr);
  EXPECT_EQ(overlay->child(), temp->picture());
  EXPECT_EQ(portrait(opponent("Kael", "portraits/red.png"))->findChild<TempArtOverlay*>(), nullptr);
}

TEST_F(AICharacterPortraitTest, AFrameBordersThePictureInThePrimaryAndGlows) {
  AICharacterPortrait* view = portrait(opponent("Helio", "portraits/red.png", "#00FF00"), 100, true);
  // The frame takes its room from the picture, not from the portrait's size: 100 less 4 on each
  // side leaves 92.
  const QImage shown = test::renderWithoutBackground(*view);
  EXPECT_EQ(shown.pixelColor(50, 1).rgb(), QColor(Qt::green).rgb());
  EXPECT_EQ(shown.pixelColor(50, 50).rgb(), QColor(Qt::red).rgb());
  // The picture sits inside the border, 4 wide at 100.
  EXPECT_EQ(view->picture()->geometry(), QRect(4, 4, 92, 92));
  ASSERT_NE(view->glowLayer(), nullptr);
  ASSERT_EQ(view->glowLayer()->shadows().size(), 1u);
  const BoxShadow& glow = view->glowLayer()->shadows()[0];
  EXPECT_EQ(glow.color.rgb(), QColor(Qt::green).rgb());
  EXPECT_NEAR(glow.color.alphaF(), 0.4, 0.01);
  EXPECT_DOUBLE_EQ(glow.blurRadius, 15.0);
  EXPECT_DOUBLE_EQ(glow.spreadRadius, 2.0);
  EXPECT_EQ(portrait(opponent("Helio", "portraits/red.png"))->glowLayer(), nullptr);
}

// The base constructor has already filled the bundle when this one replaces the settings with ones
// that name a temporary folder. The folder member is destroyed before the base's stage and its
// portraits.
class AICharacterPortraitCheckout : public AICharacterPortraitTest {
 protected:
  AICharacterPortraitCheckout() {
    std::filesystem::create_directories(checkout.path() / "assets/portraits");
    useCheckout("debug", checkout.path().string());
  }
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // next one runs. Binary mode keeps line-ending translation from damaging image data.
  void writeCopy(const std::string& name, const std::string& bytes) {
    std::ofstream(checkout.path() / "assets/portraits" / name, std::ios::binary) << bytes;
  }
  test::TempFolder checkout;
};

TEST_F(AICharacterPortraitCheckout, TheDevelopersCopyReplacesThePackagedPortraitOnceFound) {
  writeCopy("red.png", test::solidImageBytes(Qt::yellow));
  writeCopy(
      "green.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4" fill="#FF00FF"/></svg>)");
  AICharacterPortrait* raster = portrait(opponent("Helio", "portraits/red.png"));
  AICharacterPortrait* vector = portrait(opponent("Liora", "portraits/green.svg"));
  // Until the look on disk has answered, the packaged pictures show.
  EXPECT_EQ(raster->picture()->source(), PortraitPicture::Source::assetImage);
  EXPECT_EQ(vector->picture()->source(), PortraitPicture::Source::assetVector);
  scheduler.runUntilIdle();
  EXPECT_EQ(raster->picture()->source(), PortraitPicture::Source::fileImage);
  EXPECT_EQ(test::renderWithoutBackground(*raster).pixelColor(50, 50).rgb(), QColor(Qt::yellow).rgb());
  EXPECT_EQ(vector->picture()->source(), PortraitPicture::Source::fileVector);
  EXPECT_EQ(test::renderWithoutBackground(*vector).pixelColor(50, 50).rgb(), QColor(Qt::magenta).rgb());
}

TEST_F(AICharacterPortraitCheckout, ACopyThatIsNoPictureShowsTheColourTileAndNoCopyKeepsTheAsset) {
  writeCopy("red.png", "not a picture");
  AICharacterPortrait* broken = portrait(opponent("Helio", "portraits/red.png"));
  AICharacterPortrait* packaged = portrait(opponent("Orbis", "assets/portraits/x.SVG"));
  scheduler.runUntilIdle();
  // A copy that exists wins even when it cannot be decoded: the result is the tile, not a return
  // to the packaged red.png. x.SVG has no copy, so its asset stays.
  EXPECT_EQ(broken->picture()->source(), PortraitPicture::Source::colorFallback);
  EXPECT_EQ(packaged->picture()->source(), PortraitPicture::Source::assetImage);
}

TEST_F(AICharacterPortraitCheckout, OnlyADebugBuildLooksInTheCheckout) {
  writeCopy("red.png", test::solidImageBytes(Qt::yellow));
  // Keeps the folder and the copy and changes the mode alone, so the packaged picture staying is
  // due to the release mode.
  useCheckout("release", checkout.path().string());
  AICharacterPortrait* view = portrait(opponent("Helio", "portraits/red.png"));
  scheduler.runUntilIdle();
  EXPECT_EQ(view->picture()->source(), PortraitPicture::Source::assetImage);
}

TEST_F(AICharacterPortraitCheckout, AClosedPortraitIgnoresTheLateAnswer) {
  writeCopy("red.png", test::solidImageBytes(Qt::yellow));
  // The copy exists, so the look on disk has something to report after the portrait is gone.
  // Deleting the widget takes it out of the stage's children, so it is not deleted twice.
  delete portrait(opponent("Helio", "portraits/red.png"));
  scheduler.runUntilIdle();  // must not touch the deleted picture
}

}  // namespace
}  // namespace zv
