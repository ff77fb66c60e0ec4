/*
 * Checks the overlay record and its look settings directly, without a store or scheduler. Two
 * tables cover the pure colour functions: the blend by kill stacks and the lookup by category. The
 * other tests build overlays through the factories, then check the key, colour and settings each
 * kind receives and what updateValue changes in place.
 */
#include "vfx/unit_overlay.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zv {
namespace {

struct StackColorCase {
  int stacks;
  int maxStacks;
  Argb expected;
  friend void PrintTo(const StackColorCase& c, std::ostream* out) {
    *out << c.stacks << " of " << c.maxStacks << " stacks";
  }
};

class KillStackColor : public ::testing::TestWithParam<StackColorCase> {};

// Base 0xFF4B0082 to full 0xFFFF0044: red 75 -> 255, blue 130 -> 68.
TEST_P(KillStackColor, BlendsFromTheBaseToTheFullColourByStacks) {
  const KillStackOverlayConfig config;
  EXPECT_EQ(config.getColorForStacks(GetParam().stacks, GetParam().maxStacks), GetParam().expected);
}

// At 5 of 10 red is 75 + 180 / 2 = 165 (0xA5) and blue 130 - 62 / 2 = 99 (0x63). The share is held
// between 0 and 1, and a maximum of zero or less gives the base colour, which avoids a division by
// zero.
INSTANTIATE_TEST_SUITE_P(Cases, KillStackColor,
                         ::testing::Values(StackColorCase{0, 10, 0xFF4B0082},   // no stacks: base
                                           StackColorCase{5, 10, 0xFFA50063},   // halfway
                                           StackColorCase{10, 10, 0xFFFF0044},  // full
                                           StackColorCase{15, 10, 0xFFFF0044},  // clamped to full
                                           StackColorCase{-3, 10, 0xFF4B0082},  // clamped to base
                                           StackColorCase{3, 0, 0xFF4B0082},    // no maximum
                                           StackColorCase{3, -1, 0xFF4B0082}),
                         zv::test::printedName);

TEST(KillStackColor, BlendsTheAlphaChannelToo) {
  const KillStackOverlayConfig config{.baseColor = 0x00000000, .maxColor = 0xFF000000};
  // Half of 255 is 127.5, which must round up to 128 (0x80); truncating would give 0x7F.
  EXPECT_EQ(config.getColorForStacks(1, 2), 0x80000000u);
}

struct CategoryCase {
  std::optional<std::string> category;
  Argb expected;
  friend void PrintTo(const CategoryCase& c, std::ostream* out) { *out << (c.category ? *c.category : "no category"); }
};

class CategoryColor : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryColor, MapsTheExactCategoryNameToItsColour) {
  // A name outside the table, a different capitalisation and a missing category end in the same
  // grey, so a caller gets a usable colour for unknown input.
  EXPECT_EQ(BuffDebuffOverlayConfig::getCategoryColor(GetParam().category), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CategoryColor,
                         ::testing::Values(CategoryCase{"physical", 0xFFFF9800}, CategoryCase{"spiritual", 0xFF00BCD4},
                                           CategoryCase{"magical", 0xFF9C27B0}, CategoryCase{"poison", 0xFF388E3C},
                                           CategoryCase{"disease", 0xFF795548}, CategoryCase{"curse", 0xFF673AB7},
                                           // The comparison is case-sensitive by design.
                                           CategoryCase{"Physical", 0xFF9E9E9E}, CategoryCase{"holy", 0xFF9E9E9E},
                                           CategoryCase{std::nullopt, 0xFF9E9E9E}),
                         zv::test::printedName);

class UnitOverlayRecord : public ::testing::Test {};

TEST_F(UnitOverlayRecord, FactoriesBuildTheKeyColourAndLookOfTheirKind) {
  const auto buff = UnitOverlay::buff("u1", "b7", "curse", 2, 3, "flame");
  EXPECT_EQ(buff.key, "u1_buff_b7");
  EXPECT_EQ(buff.type, UnitOverlayType::buff);
  EXPECT_EQ(buff.color, 0xFF673AB7u);
  ASSERT_TRUE(buff.buffDebuffConfig);
  EXPECT_TRUE(buff.buffDebuffConfig->isBuff);
  EXPECT_EQ(buff.buffDebuffConfig->iconId, "flame");
  // Only the settings of the overlay's own kind are filled in, so code must check that the
  // optional is set before it reads one.
  EXPECT_FALSE(buff.killStackConfig || buff.shieldConfig);

  const auto debuff = UnitOverlay::debuff("u1", "b7", "poison", 1, 1, true, std::nullopt);
  // A debuff's key says "status", not "debuff". Code that looks up or removes by key has to use
  // the same word.
  EXPECT_EQ(debuff.key, "u1_status_b7");
  EXPECT_FALSE(debuff.buffDebuffConfig->isBuff);

  const auto shield = UnitOverlay::shield("u1", "s1", 4, 6);
  EXPECT_EQ(shield.key, "u1_shield_s1");
  EXPECT_EQ(shield.color, 0xFF00D4FFu);
  EXPECT_EQ(shield.shieldConfig, kShieldOverlayConfig);
  EXPECT_EQ(shield.value, 4);
  EXPECT_EQ(shield.maxValue, 6);

  const auto stacks = UnitOverlay::killStack("u1", "item_x", 2, 10, {}, Position{3, 4});
  EXPECT_EQ(stacks.key, "u1_killStack_item_x");
  // The stored colour stays at the default for kill stacks; the colour that depends on the stacks
  // comes from effectiveColor().
  EXPECT_EQ(stacks.color, kDefaultOverlayColor);
  EXPECT_EQ(stacks.sourceRow, 3);
  EXPECT_EQ(stacks.sourceCol, 4);
}

TEST_F(UnitOverlayRecord, DebuffPulsesFasterOnlyWithDamageOverTime) {
  // The faster pulse follows the damage flag and not the category: all three overlays here are
  // "poison", but only the first has the flag.
  EXPECT_DOUBLE_EQ(UnitOverlay::debuff("u", "d", "poison", 1, 1, true, {}).buffDebuffConfig->pulseSpeed, 2.0);
  EXPECT_DOUBLE_EQ(UnitOverlay::debuff("u", "d", "poison", 1, 1, false, {}).buffDebuffConfig->pulseSpeed, 1.0);
  EXPECT_DOUBLE_EQ(UnitOverlay::buff("u", "d", "poison", 1, 1, {}).buffDebuffConfig->pulseSpeed, 1.0);
}

TEST_F(UnitOverlayRecord, EffectiveColourFollowsKillStacksOnlyForKillStackOverlays) {
  auto stacks = UnitOverlay::killStack("u", "i", 5, 10, {}, std::nullopt);
  EXPECT_EQ(stacks.effectiveColor(), 0xFFA50063u);
  // The colour is worked out from the current value on request, so going from 5 to 10 of 10 moves
  // it from the halfway blend to the full colour with no further call.
  stacks.updateValue(10, 0);
  EXPECT_EQ(stacks.effectiveColor(), 0xFFFF0044u);

  const auto buff = UnitOverlay::buff("u", "b", "physical", 5, 10, {});
  // Half the stacks make no difference for a buff, which keeps its category colour.
  EXPECT_EQ(buff.effectiveColor(), 0xFFFF9800u);
}

TEST_F(UnitOverlayRecord, UpdateValueTakesTheTimeGivenAndKeepsTheRest) {
  auto overlay = UnitOverlay::killStack("u", "i", 1, 10, {}, Position{1, 1});
  overlay.updateValue(2, 1500);
  EXPECT_EQ(overlay.value, 2);
  EXPECT_EQ(overlay.lastUpdated, 1500);
  EXPECT_EQ(overlay.sourceRow, 1);  // no position given: the last one stays
  overlay.updateValue(3, 2000, Position{6, 2});
  EXPECT_EQ(overlay.sourceRow, 6);
  EXPECT_EQ(overlay.sourceCol, 2);
  // The maximum is set at creation, and neither update touches it.
  EXPECT_EQ(overlay.maxValue, 10);
}

}  // namespace
}  // namespace zv
