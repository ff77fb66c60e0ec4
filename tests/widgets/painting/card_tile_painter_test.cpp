/*
 * Checks the card tile in two ways. The tests of metrics, colours, cost, icon, suit and shadows
 * call CardTilePainter's static functions and compare values without drawing. The CardTilePainting
 * tests paint a whole tile from a CardTileLook into an image, then read single pixels or count
 * those near a colour. For these the fixture installs an in-memory asset bundle as the global
 * instance and empties the global art cache before and after each test, so that no art passes from
 * one test to the next.
 */
#include "widgets/painting/card_tile_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/match_builder.h"
#include "support/param_names.h"
#include "widgets/painting/card_art_images.h"

namespace zv {
namespace {

using test::unitCard;

// The border and radius depend on the width alone, and the compact flag on the height alone.
struct MetricsCase {
  double width;
  double height;
  bool compact;
  double border;
  double radius;
  friend void PrintTo(const MetricsCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }
};

class CardTileMetricsTable : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(CardTileMetricsTable, ScaleWithTheWidthAndTurnCompactBelow200High) {
  const auto& c = GetParam();
  const CardTileMetrics m = CardTilePainter::metricsFor(c.width, c.height);
  EXPECT_EQ(m.compact, c.compact);
  EXPECT_DOUBLE_EQ(m.borderWidth, c.border);
  EXPECT_DOUBLE_EQ(m.cornerRadius, c.radius);
  // A tile 160 wide is the unit. At 44 wide the scale is 0.275, which makes the border 2.5 * 0.275
  // = 0.6875 and the radius 10 * 0.275 = 2.75.
  EXPECT_DOUBLE_EQ(m.scale, c.width / 160);
  // The text sizes here follow the compact flag and not the width: a tile 320 wide still has 17
  // and 11.
  EXPECT_DOUBLE_EQ(m.sizes.costText, c.compact ? 13 : 17);
  EXPECT_DOUBLE_EQ(m.sizes.nameText, c.compact ? 9 : 11);
}

// The two tiles 146 wide sit on either side of the limit: exactly 200 high is not yet compact,
// 199.5 is. Their border and radius are the same.
INSTANTIATE_TEST_SUITE_P(Sizes, CardTileMetricsTable,
                         ::testing::Values(MetricsCase{160, 219, false, 2.5, 10},
                                           MetricsCase{44, 62, true, 0.6875, 2.75},
                                           MetricsCase{146, 200, false, 2.28125, 9.125},
                                           MetricsCase{146, 199.5, true, 2.28125, 9.125},
                                           MetricsCase{320, 438, false, 5, 20}),
                         zv::test::printedName);

TEST(CardTileColours, KarmaAndSuitFollowTheirTables) {
  // rgba() includes the alpha, so these also require the colours to be opaque.
  EXPECT_EQ(CardTilePainter::karmaColor("white").rgba(), 0xFFFFC107u);
  EXPECT_EQ(CardTilePainter::karmaColor("black").rgba(), 0xFF673AB7u);
  EXPECT_EQ(CardTilePainter::karmaColor("neutral").rgba(), 0xFF9E9E9Eu);
  // The tile's unknown karma is blue, unlike the card detail's grey.
  EXPECT_EQ(CardTilePainter::karmaColor("grey").rgba(), 0xFF2196F3u);
  EXPECT_EQ(CardTilePainter::karmaColor("").rgba(), 0xFF2196F3u);
  EXPECT_EQ(CardTilePainter::suitColor("diamonds").rgba(), 0xFF00BCD4u);
  EXPECT_EQ(CardTilePainter::suitColor("clubs").rgba(), 0xFF4CAF50u);
  EXPECT_EQ(CardTilePainter::suitColor("spades").rgba(), 0xFF9575CDu);
  EXPECT_EQ(CardTilePainter::suitColor("hearts").rgba(), 0xFFF44336u);
  // The match is case-sensitive, so a capital letter gives the same grey as a card without a suit.
  EXPECT_EQ(CardTilePainter::suitColor("Hearts").rgba(), 0xFF9E9E9Eu);
  EXPECT_EQ(CardTilePainter::suitColor(std::nullopt).rgba(), 0xFF9E9E9Eu);
}

TEST(CardTileCost, AHeroShowsItsRankLetterInsteadOfItsCost) {
  // Each hero costs 4, so a 4 in the result means its rank was not recognised. That holds for the
  // ace, which has no letter here, and for the capitalised Queen.
  for (const auto& [rank, text] : {std::pair{"jack", "J"}, std::pair{"queen", "Q"}, std::pair{"king", "K"},
                                   std::pair{"ace", "4"}, std::pair{"Queen", "4"}}) {
    SCOPED_TRACE(rank);
    EXPECT_EQ(CardTilePainter::costText(*unitCard("Hero").cost(4).hero(rank).build()), QString::fromLatin1(text));
  }
  EXPECT_EQ(CardTilePainter::costText(*unitCard("Plain").cost(7).build()), QStringLiteral("7"));
  EXPECT_EQ(CardTilePainter::costText(*test::trapCard().cost(2).build()), QStringLiteral("2"));
}

TEST(CardTileIcon, NamesThePlaceholderByTheCardsKind) {
  EXPECT_EQ(CardTilePainter::cardTypeIcon(*unitCard().build()), "person");
  CardModel major{.type = "spell", .isMajorArcana = true};
  EXPECT_EQ(CardTilePainter::cardTypeIcon(major), "auto_fix_high");
  // The same card changes its icon once it has stats, so stats outweigh the major arcana flag.
  major.stats = CardStats{.hp = 5};
  EXPECT_EQ(CardTilePainter::cardTypeIcon(major), "person");  // a major arcana card with stats is a unit
  EXPECT_EQ(CardTilePainter::cardTypeIcon(CardModel{.type = "socket"}), "flash_on");
  EXPECT_EQ(CardTilePainter::cardTypeIcon(CardModel{.type = "zephyn_socket"}), "flash_on");
  EXPECT_EQ(CardTilePainter::cardTypeIcon(*test::itemCard().build()), "shield");
  // A possessed item loses the shield and gets the same icon as a trap or an unknown type.
  EXPECT_EQ(CardTilePainter::cardTypeIcon(*test::itemCard().item([](ItemConfig& c) { c.possessed = true; }).build()),
            "style");
  EXPECT_EQ(CardTilePainter::cardTypeIcon(*test::trapCard().build()), "style");
  EXPECT_EQ(CardTilePainter::cardTypeIcon(CardModel{.type = "relic"}), "style");
}

TEST(CardTileSuit, TheCardsOwnSuitComesBeforeItsStats) {
  const CardRef both =
      unitCard().card([](CardModel& c) { c.suit = "hearts"; }).stats([](CardStats& s) { s.suit = "clubs"; });
  // The card says hearts and its stats say clubs; the stats' suit is used when the card has none
  // of its own.
  EXPECT_EQ(CardTilePainter::shownSuit(*both), "hearts");
  EXPECT_EQ(CardTilePainter::shownSuit(*unitCard().stats([](CardStats& s) { s.suit = "clubs"; }).build()), "clubs");
  EXPECT_EQ(CardTilePainter::shownSuit(*unitCard().build()), std::nullopt);
}

TEST(CardTileShadows, TheKarmaShadowThenTheGlowScaleWithTheWidth) {
  // 80 is half the reference width of 160, so the lengths below are half their full size: the
  // karma shadow's blur of 4 stands for 8 and its spread of 0.5 for 1.
  CardTileLook look{.card = unitCard().card([](CardModel& c) { c.karma = "black"; }), .width = 80, .height = 110};
  auto shadows = CardTilePainter::shadowsFor(look);
  // Stops the test on a wrong count, as the lines below index into the list.
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_EQ(shadows[0].color.rgb(), QColor::fromRgba(0xFF673AB7).rgb());
  // The tolerance is a little more than one step of an 8-bit alpha, 1 / 255 or about 0.004.
  EXPECT_NEAR(shadows[0].color.alphaF(), 0.3, 0.005);
  EXPECT_DOUBLE_EQ(shadows[0].blurRadius, 4);
  EXPECT_DOUBLE_EQ(shadows[0].spreadRadius, 0.5);
  look.glowColor = QColor(Qt::cyan);
  shadows = CardTilePainter::shadowsFor(look);
  // The glow comes second, after the karma shadow. Its blur of 6 and spread of 1.5 are 12 and 3 at
  // full width.
  ASSERT_EQ(shadows.size(), 2u);
  EXPECT_NEAR(shadows[1].color.alphaF(), 0.6, 0.005);
  EXPECT_DOUBLE_EQ(shadows[1].blurRadius, 6);
  EXPECT_DOUBLE_EQ(shadows[1].spreadRadius, 1.5);
}

// Tiles drawn into an image over a background of their own, with art from an in-memory bundle.
class CardTilePainting : public ::testing::Test {
 protected:
  CardTilePainting() {
    // The bundle member is initialised before this body runs, so it can be filled here. Tests ask
    // for this path to get plain red art.
    bundle->add("assets/cards/art/red.png", test::solidImageBytes(Qt::red));
    AssetBundle::setInstance(bundle);
    // Images loaded under an earlier bundle would otherwise still be served for the same path.
    CardArtImages::instance().clear();
  }
  ~CardTilePainting() override {
    // The global instance outlives the fixture, so it is reset here, and the cache is emptied so
    // that the red image does not reach later tests.
    AssetBundle::setInstance(nullptr);
    CardArtImages::instance().clear();
  }

  // The image starts transparent, so places the tile leaves bare keep alpha 0. The size is cut to
  // whole pixels, which loses nothing for the whole sizes used here.
  static QImage draw(const CardTileLook& look) {
    QImage image(static_cast<int>(look.width), static_cast<int>(look.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CardTilePainter::paint(painter, QRectF(0, 0, look.width, look.height), look);
    return image;
  }

  // How many pixels of a region are near a colour.
  static int count(const QImage& image, const QRect& region, QColor color, int tolerance = 40) {
    // Both loops include the region's last row and column, as QRect's bottom() and right() name
    // the last pixel inside. The region must lie within the image.
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
      for (int x = region.left(); x <= region.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // The three channel differences are added up and the alpha is ignored. With the default of
        // 40, a colour off by 13 in each channel (39) counts and one off by 14 (42) does not.
        if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) <
            tolerance)
          ++n;
      }
    return n;
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
};

TEST_F(CardTilePainting, TheBorderIsTheKarmaColourAndTheArtFillsTheTile) {
  const CardRef card = unitCard("Squire").card([](CardModel& c) {
    c.karma = "white";
    c.art = CardIllustration{.imagePath = "assets/cards/art/red.png"};
  });
  const QImage image = draw({.card = card, .width = 160, .height = 219});
  // Column 1 at mid-height lies inside the left border, which is 2.5 wide at this size; the centre
  // pixel lies in the art.
  EXPECT_EQ(image.pixelColor(1, 110).rgb(), QColor::fromRgba(0xFFFFC107).rgb());
  EXPECT_EQ(image.pixelColor(80, 110).rgb(), QColor(Qt::red).rgb());
  // Outside the rounded corner nothing is drawn.
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST_F(CardTilePainting, ArtThatCannotBeLoadedLeavesTheBackground) {
  const CardRef card = unitCard("Lost").card(
      [](CardModel& c) { c.art = CardIllustration{.imagePath = "assets/cards/art/missing.png"}; });
  // The path is not in the bundle. The background is given a colour of its own, so that seeing it
  // at the centre shows no art was put over it.
  const QImage image = draw({.card = card, .width = 160, .height = 219, .backgroundColor = QColor(0, 0, 80)});
  EXPECT_EQ(image.pixelColor(80, 110).rgb(), QColor(0, 0, 80).rgb());
}

TEST_F(CardTilePainting, ADimmedTileDrawsItsInsideAtHalfStrength) {
  const CardRef card =
      unitCard("Tired").card([](CardModel& c) { c.art = CardIllustration{.imagePath = "assets/cards/art/red.png"}; });
  const QImage image = draw({.card = card, .width = 160, .height = 219, .isDimmed = true});
  // Half of 255 is 127.5. pixelColor divides the alpha out again, so red that was merely half
  // transparent would still read 255; a value near 128 means it was mixed with something dark.
  EXPECT_NEAR(image.pixelColor(80, 110).red(), 128, 2);
  EXPECT_EQ(image.pixelColor(80, 110).green(), 0);
}

TEST_F(CardTilePainting, TheSuitSymbolAppearsOnlyForACardWithASuit) {
  // A hearts card shows red under its cost; without a suit, no pixel of that red.
  const auto card = [](std::optional<std::string> suit) {
    return unitCard("Knight").cost(3).card([suit](CardModel& c) {
      // Neutral karma gives a grey border, and the card has no art, so the suit is the one source
      // of this red in the badge area.
      c.karma = "neutral";
      c.suit = suit;
    });
  };
  const QRect badge(8, 8, 30, 50);
  const QColor red = QColor::fromRgba(0xFFF44336);
  // The threshold is low because blended pixels at the symbol's edges can fall outside the colour
  // tolerance.
  EXPECT_GT(count(draw({.card = card("hearts")}), badge, red), 10);
  EXPECT_EQ(count(draw({.card = card(std::nullopt)}), badge, red), 0);
}

TEST_F(CardTilePainting, TemporaryArtCarriesTheRibbon) {
  const auto card = [](bool temp) {
    return unitCard("Draft").card(
        [temp](CardModel& c) { c.art = CardIllustration{.imagePath = "assets/cards/art/red.png", .isTemp = temp}; });
  };
  // The art is plain red, so without the ribbon the middle of the tile has no white at all. The
  // region stays well clear of the border.
  const QRect middle(40, 80, 80, 60);
  EXPECT_EQ(count(draw({.card = card(false)}), middle, Qt::white), 0);
  EXPECT_GT(count(draw({.card = card(true)}), middle, Qt::white), 50);
}

}  // namespace
}  // namespace zv
