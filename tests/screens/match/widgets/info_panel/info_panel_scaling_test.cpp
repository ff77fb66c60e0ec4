/*
 * Checks how the info panel turns its size into a scale, how a view finds that scale, and when a
 * change of scale builds the view again. The numbers come first: scaleFor() makes a scale from
 * width and height, and InfoPanelSizes applies it to texts, icons and paddings. The lookup tests
 * then climb the parent chain from a widget to the nearest InfoPanelScaling, and the rebuild tests
 * drive one such widget through setView() and setScale(). The last group pins the small text,
 * colour and suit functions, which need no widget.
 */
#include "screens/match/widgets/info_panel/info_panel_scaling.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "widgets/painting/boxed_text.h"

namespace zv {
namespace {

// Stands for a height without a limit. Its ratio is infinite, so the width's ratio is the smaller
// one and decides.
constexpr double kScalingUnbounded = std::numeric_limits<double>::infinity();
constexpr double kScalingNotANumber = std::numeric_limits<double>::quiet_NaN();

struct InfoPanelScaleCase {
  // Also becomes the suffix of the test's name, so it must be unique in the list and hold just
  // letters, digits and underscores.
  std::string name;
  double width;
  double height;
  double expected;
  // GoogleTest finds this by argument lookup and prints the case's name in place of the struct's
  // raw bytes.
  friend void PrintTo(const InfoPanelScaleCase& c, std::ostream* out) { *out << c.name; }
};

class InfoPanelScaleFor : public ::testing::TestWithParam<InfoPanelScaleCase> {};

TEST_P(InfoPanelScaleFor, TakesTheSmallerRatioClampedToItsRange) {
  const InfoPanelScaleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleFor(c.width, c.height), c.expected);
}

// The expected values fit a full size of 250 by 900 and a range of 0.85 to 1. For 400 by 855 the
// ratios are 1.6 and 0.95, so the height wins; for 200 by 1000 they are 0.8 and 1.11, and 0.8 is
// raised to 0.85. A side that is not a number drops out and leaves the other to decide.
INSTANTIATE_TEST_SUITE_P(
    Sizes, InfoPanelScaleFor,
    ::testing::Values(InfoPanelScaleCase{"NarrowAndTallFloorsAt085", 200, 1000, 0.85},
                      InfoPanelScaleCase{"BothRatiosAt09", 225, 810, 0.9},
                      InfoPanelScaleCase{"LargerThanFullSizeStaysAt1", 300, 1200, 1.0},
                      InfoPanelScaleCase{"ShortHeightWins", 400, 855, 0.95},
                      InfoPanelScaleCase{"UnboundedHeightTakesTheWidth", 225, kScalingUnbounded, 0.9},
                      InfoPanelScaleCase{"UnboundedHeightWideStaysAt1", 600, kScalingUnbounded, 1.0},
                      InfoPanelScaleCase{"HeightNotANumberTakesTheWidth", 225, kScalingNotANumber, 0.9},
                      // Mended: a width that is not a number would make every size one too.
                      InfoPanelScaleCase{"WidthNotANumberTakesTheHeight", kScalingNotANumber, 810, 0.9},
                      InfoPanelScaleCase{"NeitherANumberIsFullSize", kScalingNotANumber, kScalingNotANumber, 1.0}),
    [](const auto& info) { return info.param.name; });

// Each kind of size keeps a fixed part and scales the rest. At 0.85 a text keeps 85% fixed, giving
// 0.85 + 0.15 * 0.85 = 0.9775; an icon keeps 70%, giving 0.955; a padding keeps 30%, giving 0.895;
// a side follows the scale itself. At scale 1 the parts add up to 1, so sizes come back unchanged.
TEST(InfoPanelSizes, ShrinkTextsLeastAndPaddingsMostAtTheFloor) {
  const InfoPanelSizes floor{0.85};
  EXPECT_NEAR(floor.font(100), 97.75, 1e-9);
  EXPECT_NEAR(floor.icon(100), 95.5, 1e-9);
  EXPECT_NEAR(floor.padding(100), 89.5, 1e-9);
  EXPECT_NEAR(floor.side(100), 85, 1e-9);
  const InfoPanelSizes full{1.0};
  EXPECT_DOUBLE_EQ(full.font(12), 12);
  EXPECT_DOUBLE_EQ(full.icon(48), 48);
  EXPECT_DOUBLE_EQ(full.padding(8), 8);
  EXPECT_EQ(full.fontPx(12), 12);
  EXPECT_EQ(InfoPanelSizes{kScalingNotANumber}.fontPx(12), kSmallestTextPx) << "never a size that is not a number";
}

// The helpers must work for views built outside the panel. The child has a parent but no scaling
// above it, and a null widget is accepted too; both give the size unchanged.
TEST(InfoPanelScalingLookup, AViewWithoutScalingAboveItUsesFullSize) {
  QWidget loose;
  QWidget child(&loose);
  EXPECT_EQ(InfoPanelScaling::maybeOf(&child), nullptr);
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleOf(&child), 1.0);
  EXPECT_DOUBLE_EQ(scaledFont(&child, 12), 12);
  EXPECT_DOUBLE_EQ(scaledPadding(nullptr, 8), 8);
}

TEST(InfoPanelScalingLookup, TheNearestScalingAboveDecides) {
  QWidget root;
  auto* outer = new InfoPanelScaling(0.9, &root);
  auto* inner = new InfoPanelScaling(0.85, outer);
  // The plain widget between the leaf and the inner scaling makes the lookup climb more than one
  // step and pass over ordinary parents.
  auto* leaf = new QWidget(new QWidget(inner));
  EXPECT_EQ(InfoPanelScaling::maybeOf(leaf), inner);
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleOf(leaf), 0.85);
  // Asked about a scaling widget itself, the lookup answers with that widget's own scale. Starting
  // at its parent would find nothing under the root and give 1.
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleOf(outer), 0.9);
  EXPECT_NEAR(scaledIcon(leaf, 48), 48 * (0.7 + 0.3 * 0.85), 1e-9);
}

TEST(InfoPanelScalingRebuild, OnlyADifferentScaleRebuildsTheView) {
  QWidget root;
  auto* scaling = new InfoPanelScaling(0.9, &root);
  // Zero is no valid scale, so the later checks can pass only if the builder ran and read the
  // scale through the parent it was given.
  double seen = 0;
  scaling->setView([&seen](QWidget* parent) {
    seen = InfoPanelScaling::scaleOf(parent);
    return new QLabel(QStringLiteral("view"), parent);
  });
  ASSERT_EQ(scaling->buildCount(), 1);
  EXPECT_DOUBLE_EQ(seen, 0.9);
  // Kept for comparing and for the isHidden() check below. It may be used only until the deferred
  // deletes are sent, since the widget is freed there.
  const QWidget* first = scaling->view();

  scaling->setScale(0.9);
  EXPECT_EQ(scaling->buildCount(), 1) << "an equal scale rebuilds nothing";
  EXPECT_EQ(scaling->view(), first);

  scaling->setScale(0.95);
  EXPECT_EQ(scaling->buildCount(), 2);
  EXPECT_DOUBLE_EQ(seen, 0.95);
  EXPECT_TRUE(first->isHidden()) << "the old view goes once the event that replaced it returned";
  // Without a running event loop a deferred delete stays in the queue, so the test sends it by
  // hand before counting the labels that are left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(scaling->findChildren<QLabel*>().size(), 1) << "the old view is gone";
}

// NaN compares unequal to itself, so a plain inequality reports a change even from NaN to NaN. The
// comparison has no tolerance either: 0.9 to 0.900001 is a change.
TEST(InfoPanelScalingRebuild, AValueThatIsNotANumberAlwaysCountsAsAChange) {
  EXPECT_TRUE(InfoPanelScaling::updateShouldNotify(kScalingNotANumber, kScalingNotANumber));
  EXPECT_TRUE(InfoPanelScaling::updateShouldNotify(0.9, kScalingNotANumber));
  EXPECT_TRUE(InfoPanelScaling::updateShouldNotify(0.9, 0.900001));
  EXPECT_FALSE(InfoPanelScaling::updateShouldNotify(0.9, 0.9));
}

// --- The small functions ---------------------------------------------------------------------------

TEST(InfoPanelUtils, VisionReadsAsTheNumberBelow99AndInfinityFromThere) {
  EXPECT_EQ(getVisionDisplay(98), QStringLiteral("98"));
  EXPECT_EQ(getVisionDisplay(99), QStringLiteral("∞"));
  EXPECT_EQ(getVisionDisplay(150), QStringLiteral("∞"));
  EXPECT_EQ(getVisionDisplay(0), QStringLiteral("0"));
  // An absent value is unknown and reads as a question mark, which keeps it apart from a real
  // vision of 0.
  EXPECT_EQ(getVisionDisplay(std::nullopt), QStringLiteral("?"));
}

TEST(InfoPanelUtils, CapitalizeRaisesOnlyTheFirstCharacter) {
  EXPECT_EQ(capitalize("slash"), QStringLiteral("Slash"));
  EXPECT_EQ(capitalize(""), QString());
  EXPECT_EQ(capitalize("on_play"), QStringLiteral("On_play"));
  // The first letter takes two bytes in UTF-8, so raising the first byte alone would leave it as
  // it was or break it.
  EXPECT_EQ(capitalize("éclat"), QStringLiteral("Éclat")) << "a character, not a byte";
}

TEST(InfoPanelUtils, CategoryAndSuitColours) {
  // The colours are written as alpha, red, green, blue. The leading FF is full opacity, and rgba()
  // compares it along with the rest.
  const std::pair<BuffDebuffCategory, QRgb> categories[] = {
      {BuffDebuffCategory::physical, 0xFFFF9800}, {BuffDebuffCategory::spiritual, 0xFF00BCD4},
      {BuffDebuffCategory::magical, 0xFF9C27B0},  {BuffDebuffCategory::poison, 0xFF388E3C},
      {BuffDebuffCategory::disease, 0xFF795548},  {BuffDebuffCategory::curse, 0xFF673AB7},
  };
  for (const auto& [category, color] : categories) EXPECT_EQ(getCategoryColor(category).rgba(), color);
  EXPECT_EQ(getSuitColor("diamonds").rgba(), 0xFF00BCD4u);
  EXPECT_EQ(getSuitColor("clubs").rgba(), 0xFF4CAF50u);
  EXPECT_EQ(getSuitColor("spades").rgba(), 0xFF9575CDu);
  EXPECT_EQ(getSuitColor("hearts").rgba(), 0xFFF44336u);
  // A word that matches no suit gets the grey fallback instead of an error; the capital letter is
  // enough to miss.
  EXPECT_EQ(getSuitColor("Hearts").rgba(), 0xFF9E9E9Eu) << "suit words match exactly";
  EXPECT_EQ(suitSymbolOf("spades"), QStringLiteral("♠"));
  EXPECT_EQ(suitSymbolOf("stars"), QStringLiteral("?"));
}

TEST(InfoPanelUtils, ASuitForAUnitComesFromItsStatsOnly) {
  // The card and its stats name different suits, so the answer shows which of the two was read.
  CardModel unit{.type = "unit", .suit = "hearts", .stats = CardStats{.suit = "spades"}};
  EXPECT_EQ(infoPanelSuitOf(unit), "spades");
  unit.stats.reset();
  EXPECT_EQ(infoPanelSuitOf(unit), std::nullopt) << "a unit without stats has no suit";
  const CardModel spell{.type = "spell", .suit = "hearts", .stats = CardStats{.suit = "spades"}};
  EXPECT_EQ(infoPanelSuitOf(spell), "hearts");
  // The item has no suit of its own, so the one in its stats is used.
  const CardModel item{.type = "item", .stats = CardStats{.suit = "clubs"}};
  EXPECT_EQ(infoPanelSuitOf(item), "clubs");
}

TEST(InfoPanelUtils, ItemSlotKindsHaveTheirColourIconAndLabel) {
  EXPECT_EQ(itemSlotStyle("weapon").icon, "gavel");
  EXPECT_EQ(itemSlotStyle("armor").color.rgba(), 0xFF2196F3u);
  EXPECT_EQ(itemSlotStyle("accessory").icon, "diamond");
  EXPECT_EQ(itemSlotStyle("consumable").color.rgba(), 0xFF4CAF50u);
  EXPECT_EQ(itemSlotStyle("any").color.rgba(), 0xFFA1887Fu);
  // A kind the table does not know takes the icon of "any", so a new kind still draws something.
  EXPECT_EQ(itemSlotStyle("relic").icon, itemSlotStyle("any").icon);
  EXPECT_EQ(itemSlotLabel("any"), QStringLiteral("Any"));
  EXPECT_EQ(itemSlotLabel("weapon"), QStringLiteral("Weapon"));
}

}  // namespace
}  // namespace zv
