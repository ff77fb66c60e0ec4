/*
 * Checks how a unit's tile is painted, first as decisions and then as pixels. The early tests ask
 * the painter for its highlight, owner colour, look, figures and glows without drawing. The later
 * ones draw a tile over black into an image and read single pixels, with art served from an
 * in-memory bundle. That bundle and the decoded pictures sit in shared instances, so the painting
 * fixture sets them up and resets them around each test.
 */
#include "widgets/painting/unit_art_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/match_builder.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"

namespace zv {
namespace {

using test::unitCard;

constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kRed = 0xFFF44336;

// Each unit gets the same id and square, so tests differ only in card, owner and category. An
// empty owner makes a neutral unit.
UnitRef unitOf(CardRef card, std::optional<Player> owner, UnitCategory category = UnitCategory::unit) {
  return makeUnit(std::move(card), "u1", owner, Position{3, 3}, UnitOptions{.category = category});
}

// One row of the highlight table: the flags given, and the border and glows expected. The glows
// are compared by index, so their order matters.
struct HighlightCase {
  const char* name;
  UnitArtFlags flags;
  QRgb border;
  double width;
  std::vector<std::tuple<QRgb, double, double, double>> glows;  // colour, opacity, spread, blur
  friend void PrintTo(const HighlightCase& c, std::ostream* out) { *out << c.name; }
};

class UnitHighlightTable : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(UnitHighlightTable, TheFirstFlagThatHoldsSetsBorderAndGlow) {
  const auto& c = GetParam();
  // Blue goes in as the owner's colour, and only the row without flags expects it back; in the
  // others the flag's colour replaces it.
  const UnitHighlight h = UnitArtPainter::highlightFor(c.flags, QColor::fromRgba(kBlue));
  EXPECT_EQ(h.borderColor.rgba(), c.border);
  EXPECT_DOUBLE_EQ(h.borderWidth, c.width);
  // This has to stop the test on a mismatch, because the loop indexes both lists by the expected
  // count.
  ASSERT_EQ(h.glows.size(), c.glows.size());
  for (std::size_t i = 0; i < c.glows.size(); ++i) {
    const auto& [color, opacity, spread, blur] = c.glows[i];
    SCOPED_TRACE(i);
    // Colour and opacity are compared apart, since rgb() leaves the alpha out.
    EXPECT_EQ(h.glows[i].color.rgb(), QColor::fromRgba(color).rgb());
    // The margin takes in rounding to 8 bits, which moves an opacity by at most half of 1/255,
    // about 0.002.
    EXPECT_NEAR(h.glows[i].color.alphaF(), opacity, 0.003);
    EXPECT_DOUBLE_EQ(h.glows[i].spreadRadius, spread);
    EXPECT_DOUBLE_EQ(h.glows[i].blurRadius, blur);
  }
}

// Rows with one flag fix each look, and rows with two fix which flag wins. The row names become
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, UnitHighlightTable,
    ::testing::Values(
        HighlightCase{"none", {}, kBlue, 1, {}},
        HighlightCase{"selected",
                      {.isSelected = true},
                      0xFFFFC107,
                      3,
                      {{0xFFFFC107, 0.95, 6, 16}, {0xFFFFFFFF, 0.7, 3, 12}, {0xFFFF9800, 0.6, 1, 8}}},
        HighlightCase{"moving", {.isMoving = true}, 0xFF18FFFF, 2, {{0xFF18FFFF, 0.8, 3, 10}}},
        HighlightCase{"tributeSelected",
                      {.isTributeSelected = true},
                      0xFFF44336,
                      3,
                      {{0xFFF44336, 0.95, 5, 14}, {0xFFFF5252, 0.8, 3, 10}, {0xFFFF9800, 0.5, 1, 6}}},
        HighlightCase{"tributeTarget",
                      {.isTributeTarget = true},
                      0xFFFF5252,
                      2,
                      {{0xFFF44336, 0.6, 3, 10}, {0xFFFF5252, 0.4, 1, 6}}},
        HighlightCase{"attackTarget",
                      {.isAttackTarget = true},
                      0xFFFFEB3B,
                      3,
                      {{0xFFFFEB3B, 0.95, 5, 14}, {0xFFFFFFFF, 0.8, 2, 8}, {0xFFFFAB40, 0.6, 1, 6}}},
        HighlightCase{
            "spellTarget", {.isSpellTarget = true}, 0xFFE040FB, 3, {{0xFFE040FB, 0.9, 4, 12}, {0xFF9C27B0, 0.6, 2, 8}}},
        HighlightCase{"canAct", {.canAct = true}, 0xFF69F0AE, 2, {{0xFF69F0AE, 0.7, 1, 8}}},
        // The order of the table, not of the fields: selected wins over a target, moving over tribute.
        HighlightCase{"selectedAndAttackTarget",
                      {.isAttackTarget = true, .isSelected = true},
                      0xFFFFC107,
                      3,
                      {{0xFFFFC107, 0.95, 6, 16}, {0xFFFFFFFF, 0.7, 3, 12}, {0xFFFF9800, 0.6, 1, 8}}},
        HighlightCase{"movingAndTribute",
                      {.isMoving = true, .isTributeSelected = true},
                      0xFF18FFFF,
                      2,
                      {{0xFF18FFFF, 0.8, 3, 10}}},
        HighlightCase{"spellTargetAndCanAct",
                      {.canAct = true, .isSpellTarget = true},
                      0xFFE040FB,
                      3,
                      {{0xFFE040FB, 0.9, 4, 12}, {0xFF9C27B0, 0.6, 2, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnitArtOwner, PlayerOneIsBlueEveryoneElseRed) {
  EXPECT_EQ(UnitArtPainter::ownerColor(Player::player1).rgba(), kBlue);
  EXPECT_EQ(UnitArtPainter::ownerColor(Player::player2).rgba(), kRed);
  EXPECT_EQ(UnitArtPainter::ownerColor(std::nullopt).rgba(), kRed);
}

TEST(UnitArtLookChoice, CastlesBuildingsAndUnitsEachGetTheirLook) {
  // The same card is tried in three categories and stays a castle, so this id outweighs the
  // category.
  const CardRef castleBuilding = unitCard("Keep").id("castle_building");
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(castleBuilding, Player::player1, UnitCategory::unit)), UnitLook::castle);
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(castleBuilding, Player::player1, UnitCategory::building)), UnitLook::castle);
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(castleBuilding, Player::player1, UnitCategory::champion)), UnitLook::castle);
  // A castle card by its stats, whatever its id: shipped castles have ids of their own.
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(test::castleCard("Spire"), Player::player2, UnitCategory::building)),
            UnitLook::castle);
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(unitCard("Wall").structure(), Player::player1, UnitCategory::building)),
            UnitLook::building);
  // A champion has no look of its own and is drawn as a unit.
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(unitCard(), Player::player1, UnitCategory::champion)), UnitLook::unit);
  EXPECT_EQ(UnitArtPainter::lookOf(*unitOf(unitCard(), std::nullopt)), UnitLook::unit);
}

TEST(UnitArtStats, ShowsBaseAttackOfTheFirstAttackManifestOverHitPoints) {
  UnitRef champion = unitOf(unitCard("Champion").hp(12).hero(), Player::player1, UnitCategory::champion);
  // The order counts: "magic" is first, so its 3 is shown although "crush" has 9.
  champion->basicAttackManifests = {"magic", "crush"};
  champion->setManifestAtk("magic", 3);
  champion->setManifestAtk("crush", 9);
  champion->hp = 12;
  EXPECT_TRUE(UnitArtPainter::hasStar(*champion));
  EXPECT_EQ(UnitArtPainter::statsText(*champion), QStringLiteral("3/12"));
  // A first attack of 0 leaves hit points alone; the text does not move on to the 9 of "crush". An
  // empty list gives the same result.
  champion->setManifestAtk("magic", 0);
  EXPECT_EQ(UnitArtPainter::statsText(*champion), QStringLiteral("12"));
  champion->basicAttackManifests.clear();
  EXPECT_EQ(UnitArtPainter::statsText(*champion), QStringLiteral("12"));

  // A card marked as a starting unit earns the star without the champion category.
  UnitRef starter = unitOf(unitCard("Starter").card([](CardModel& c) { c.isStartingUnit = true; }), Player::player2);
  EXPECT_TRUE(UnitArtPainter::hasStar(*starter));
  EXPECT_FALSE(UnitArtPainter::hasStar(*unitOf(unitCard(), Player::player2)));
}

TEST(UnitArtGlows, BuildingsShowNoHighlightButCastlesDo) {
  // The same flag goes to both units, so the difference comes from the unit: none for the wall,
  // the three glows of the selected row for the castle.
  const UnitArtFlags selected{.isSelected = true};
  EXPECT_TRUE(
      UnitArtPainter::glowsFor(*unitOf(unitCard("Wall").structure(), Player::player1, UnitCategory::building), selected)
          .empty());
  EXPECT_EQ(
      UnitArtPainter::glowsFor(*unitOf(test::castleCard(), Player::player1, UnitCategory::building), selected).size(),
      3u);
}

// Tiles drawn into an image, with art from an in-memory bundle.
class UnitArtPainting : public ::testing::Test {
 protected:
  // The bundle member is already built when this body runs. Clearing the pictures makes the tests
  // decode from this bundle rather than meet an image kept from earlier.
  UnitArtPainting() {
    bundle->add("assets/cards/art/green.png", test::solidImageBytes(Qt::green));
    AssetBundle::setInstance(bundle);
    CardArtImages::instance().clear();
  }
  // Both shared instances are reset, so later tests find neither this bundle nor its green
  // picture.
  ~UnitArtPainting() override {
    AssetBundle::setInstance(nullptr);
    CardArtImages::instance().clear();
  }

  // The opaque black ground gives translucent paint a known result. At the default size of 60, row
  // 30 crosses the side borders halfway down, away from the corners.
  static QImage draw(const UnitOnBoard& unit, const UnitArtFlags& flags = {}, QSize size = QSize(60, 60)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    UnitArtPainter::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), unit, flags);
    return image;
  }

  // Changes a copy and wraps it in a new reference, so the card passed in keeps its own art.
  CardRef withArt(CardRef card) {
    CardModel copy = *card;
    copy.art = CardIllustration{.imagePath = "assets/cards/art/green.png"};
    return makeCardRef(std::move(copy));
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
};

TEST_F(UnitArtPainting, AUnitWithoutAFlagHasAThinBorderInItsOwnersColour) {
  const QImage image = draw(*unitOf(withArt(unitCard()), Player::player1));
  EXPECT_EQ(image.pixelColor(0, 30).rgb(), QColor::fromRgba(kBlue).rgb());
  // One pixel wide: the next column is the art, tinted.
  EXPECT_GT(image.pixelColor(1, 30).green(), 150);
  EXPECT_LT(image.pixelColor(1, 30).blue(), 120);
}

TEST_F(UnitArtPainting, ANeutralUnitsBorderAndPipAreRed) {
  // With a border of 1 the inside ends at 59. One further in, the pip spans 52 to 58 across and 2
  // to 8 down, which puts its centre at 55, 5.
  const QImage image = draw(*unitOf(withArt(unitCard()), std::nullopt));
  EXPECT_EQ(image.pixelColor(0, 30).rgb(), QColor::fromRgba(kRed).rgb());
  // The pip: diameter 6, one in from the top and right of the tile's inside.
  EXPECT_EQ(image.pixelColor(55, 5).rgb(), QColor::fromRgba(kRed).rgb());
}

TEST_F(UnitArtPainting, ASelectedUnitHasAThreeWideAmberBorder) {
  const QImage image = draw(*unitOf(withArt(unitCard()), Player::player2), {.isSelected = true});
  for (int x : {0, 1, 2}) EXPECT_EQ(image.pixelColor(x, 30).rgb(), QColor::fromRgba(0xFFFFC107).rgb()) << x;
  // The fourth column must differ, or a wider border would pass too.
  EXPECT_NE(image.pixelColor(3, 30).rgb(), QColor::fromRgba(0xFFFFC107).rgb());
}

TEST_F(UnitArtPainting, WithoutArtTheUnitIsItsOwnersColour) {
  const QImage image = draw(*unitOf(unitCard(), Player::player1));
  const QColor middle = image.pixelColor(30, 20);
  // The owner's blue has 243 in its blue channel and 33 in its red, so these loose bounds tell the
  // colour without fixing its exact shade.
  EXPECT_GT(middle.blue(), 150);
  EXPECT_LT(middle.red(), 80);
}

TEST_F(UnitArtPainting, TheCastleLookIsFilledWithTheOwnersColour) {
  const QImage image = draw(*unitOf(unitCard("Keep").id("castle_building"), Player::player2, UnitCategory::unit));
  // 80% of red over the black behind, away from the icon and the hit points.
  const QColor corner = image.pixelColor(4, 4);
  // Red 0xF4 is 244, and 80% of it is 195.2; green 0x43 is 67, giving 53.6. The margin of 3 covers
  // rounding in the blend.
  EXPECT_NEAR(corner.red(), 0.8 * 0xF4, 3);
  EXPECT_NEAR(corner.green(), 0.8 * 0x43, 3);
  EXPECT_EQ(image.pixelColor(0, 30).rgb(), QColor::fromRgba(kRed).rgb());
}

TEST_F(UnitArtPainting, ABuildingWithoutArtIsAPlainBrownTileWhateverItsFlags) {
  const UnitRef wall = unitOf(unitCard("Wall").structure(), Player::player1, UnitCategory::building);
  const QImage plain = draw(*wall);
  EXPECT_EQ(plain.pixelColor(0, 30).rgb(), QColor::fromRgba(0xFF5C4A3D).rgb());
  EXPECT_EQ(plain.pixelColor(8, 8).rgb(), QColor::fromRgba(0xFF8B7355).rgb());
  // Whole images are compared, so selecting the wall may not change a single pixel.
  EXPECT_EQ(draw(*wall, {.isSelected = true}), plain);
}

// A champion's star and figures share the band along its tile's foot; on a small board's tile the
// star gives way before the figures are cut, and a tile too small for the figures shows none.
TEST_F(UnitArtPainting, OnATileTooNarrowForTheStarTheFiguresFitOrAreLeftOut) {
  // Here the attack comes from the card's own stats: "slash" is the only manifest and its 4
  // becomes the first figure.
  const UnitRef champion =
      makeUnit(unitCard("Sun Champion").hp(23).stats([](CardStats& stats) {
        stats.slashAtk = 4;
        stats.basicAttackManifests = {"slash"};
      }),
               "c1", Player::player1, Position{3, 3}, UnitOptions{.category = UnitCategory::champion});
  // Makes sure there are both figures to fit; with a shorter text the loop below would prove less.
  ASSERT_EQ(UnitArtPainter::statsText(*champion), QStringLiteral("4/23"));
  // The sides run from tiles with hardly any room up to the 60 used by the other tests.
  for (const int side : {10, 14, 20, 26, 30, 36, 48, 60}) {
    SCOPED_TRACE(side);
    // A new watch for each side, in place before the tile is drawn, so one size is not blamed for
    // another's text.
    TextOverflowWatch watch;
    (void)draw(*champion, {}, QSize(side, side));
    // The message checks for an empty list first, because front() needs at least one line.
    EXPECT_TRUE(watch.overflows().empty()) << (watch.lines().empty() ? std::string() : watch.lines().front());
  }
}

}  // namespace
}  // namespace zv
