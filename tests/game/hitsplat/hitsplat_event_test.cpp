/*
 * Checks what a hitsplat says and how it looks, mostly through tables of cases fed to
 * parameterised tests. The factories build events whose text joins the style's prefix, the value
 * and the style's suffix, unless a custom text takes their place. The style follows from the type
 * and, for plain damage, from the manifest. Further tests cover the fields an event carries, the
 * ids a store stamps on it, and how a player's side is read from an instance id.
 */
#include "game/hitsplat/hitsplat_event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/async/virtual_scheduler.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "support/param_names.h"

namespace zv {
namespace {

struct TextCase {
  const char* name;
  HitsplatEvent event;
  std::string expected;
  // GoogleTest finds this through argument-dependent lookup and prints the case by name in its
  // messages; without it, it would fall back to dumping the bytes of the struct.
  friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class HitsplatText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HitsplatText, JoinsPrefixNumberAndSuffixUnlessCustomTextIsSet) {
  EXPECT_EQ(GetParam().event.displayText(), GetParam().expected);
}

// The value is joined as it stands, so damage of -3 reads "-" + "-3" = "--3". A block without a
// value gets the text BLOCKED, while a block of 4 has no custom text and an empty prefix and
// suffix, which leaves "4". Custom text wins over everything: damage of 9 reads MISS, not -9. Case
// names become part of the test names, so they must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitsplatText,
    ::testing::Values(TextCase{"damage", HitsplatEvent::damage(12, {0, 0}, "u"), "-12"},
                      TextCase{"zeroDamage", HitsplatEvent::damage(0, {0, 0}, "u"), "-0"},
                      TextCase{"negativeDamage", HitsplatEvent::damage(-3, {0, 0}, "u"), "--3"},
                      TextCase{"rawDamage", HitsplatEvent::rawDamage(7, {0, 0}, "u"), "-7"},
                      TextCase{"healing", HitsplatEvent::healing(5, {0, 0}, "u"), "+5"},
                      TextCase{"blockedWithoutValue", HitsplatEvent::blocked(std::nullopt, {0, 0}, "u"), "BLOCKED"},
                      TextCase{"blockedWithValue", HitsplatEvent::blocked(4, {0, 0}, "u"), "4"},
                      TextCase{"goldGain", HitsplatEvent::goldGain(3, {0, 0}, "u"), "+3 Gold"},
                      TextCase{"goldSteal", HitsplatEvent::goldSteal(2, {0, 0}, "u", "thief"), "+2 Stolen"},
                      TextCase{"custom", HitsplatEvent(HitsplatType::damage, 9, {0, 0}, "u", {}, "MISS"), "MISS"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StyleCase {
  HitsplatType type;
  std::optional<std::string> manifest;
  // Starts with the main and secondary colour, then the prefix and suffix. The last number is the
  // lifetime: 1200 and 2800 are the milliseconds at which the controller tests see these types
  // disappear.
  HitsplatStyle expected;
  // Prints the type and, if there is one, the manifest, as in "damage fire", so that cases of the
  // same type can be told apart.
  friend void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << kHitsplatTypeTable.name(c.type) << (c.manifest ? " " + *c.manifest : "");
  }
};

class HitsplatStyleTable : public ::testing::TestWithParam<StyleCase> {};

TEST_P(HitsplatStyleTable, GivesEachTypeItsLook) {
  EXPECT_EQ(HitsplatStyle::forTypeWithManifest(GetParam().type, GetParam().manifest), GetParam().expected);
}

// The manifest colours plain damage alone: raw damage with "fire" keeps its own purple pair. Both
// kinds of gold share colours and lifetime and differ just in the suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitsplatStyleTable,
    ::testing::Values(
        StyleCase{HitsplatType::damage, std::nullopt, {0xFFFF4444, 0xFF990000, "-", "", 18, 700, 1200}},
        StyleCase{HitsplatType::damage, "fire", {0xFFFB8C00, 0xFFD84315, "-", "", 18, 700, 1200}},
        // Manifest names compare exactly; an unknown one keeps the default red.
        StyleCase{HitsplatType::damage, "Fire", {0xFFFF4444, 0xFF990000, "-", "", 18, 700, 1200}},
        StyleCase{HitsplatType::rawDamage, "fire", {0xFFBB44FF, 0xFF7700BB, "-", "", 18, 700, 1200}},
        StyleCase{HitsplatType::healing, std::nullopt, {0xFF44FF44, 0xFF00AA00, "+", "", 18, 700, 1200}},
        StyleCase{HitsplatType::blocked, std::nullopt, {0xFF8888FF, 0xFF4444AA, "", "", 14, 600, 1200}},
        StyleCase{HitsplatType::goldGain, std::nullopt, {0xFFFFD700, 0xFFDAA520, "+", " Gold", 18, 900, 2800}},
        StyleCase{HitsplatType::goldSteal, std::nullopt, {0xFFFFD700, 0xFFDAA520, "+", " Stolen", 18, 900, 2800}}),
    zv::test::printedName);

TEST(HitsplatManifestColors, CoverEveryDamageManifest) {
  struct Row {
    const char* manifest;
    Argb color;
    Argb secondary;
  };
  // The pair for "holy" equals the one that damage has without a manifest, so a holy hit looks
  // like a plain one.
  const Row rows[] = {
      {"slash", 0xFFBDBDBD, 0xFF616161},    {"stab", 0xFF78909C, 0xFF455A64},  {"crush", 0xFF8D6E63, 0xFF5D4037},
      {"fire", 0xFFFB8C00, 0xFFD84315},     {"shock", 0xFFFDD835, 0xFFFF8F00}, {"magic", 0xFFAB47BC, 0xFF7B1FA2},
      {"psychic", 0xFFF06292, 0xFFD81B60},  {"void", 0xFF512DA8, 0xFF311B92},  {"poison", 0xFF43A047, 0xFF2E7D32},
      {"physical", 0xFF9E9E9E, 0xFF616161}, {"holy", 0xFFFF4444, 0xFF990000}};
  for (const auto& row : rows) {
    // The lookups take the bare name, without a type. The name is streamed into the message
    // because a failed expectation does not stop the loop, and several rows may fail in one run.
    EXPECT_EQ(HitsplatStyle::getManifestColor(row.manifest), row.color) << row.manifest;
    EXPECT_EQ(HitsplatStyle::getManifestSecondaryColor(row.manifest), row.secondary) << row.manifest;
  }
}

TEST(HitsplatEventRecord, FactoriesCarryTheirSourceAndManifest) {
  // The manifest travels with the event and is used when the style is asked for: "void" yields
  // 0xFF512DA8 below, the same colour as in the table above.
  const auto hit = HitsplatEvent::damage(3, {2, 5}, "u1", {.manifest = "void", .sourceInstanceId = "player2_u4"});
  EXPECT_EQ(hit.type, HitsplatType::damage);
  EXPECT_EQ(hit.position, (Position{2, 5}));
  EXPECT_EQ(hit.manifest, "void");
  EXPECT_EQ(hit.sourceInstanceId, "player2_u4");
  EXPECT_EQ(hit.style().color, 0xFF512DA8u);
  // For stolen gold the source is the fourth argument rather than an option.
  EXPECT_EQ(HitsplatEvent::goldSteal(1, {0, 0}, "u1", "player1_u2").sourceInstanceId, "player1_u2");
  // A block with a value must leave the custom text unset, otherwise the number would never be
  // displayed.
  EXPECT_EQ(HitsplatEvent::blocked(4, {0, 0}, "u1").customText, std::nullopt);
}

TEST(HitsplatEventRecord, IdsOfOneUnitAndTypeInOneMillisecondDiffer) {
  VirtualScheduler scheduler;
  HitsplatController store(scheduler);
  // The clock does not move between the two calls, so the timestamps are equal and only the
  // running number can keep the ids apart.
  const auto first = store.stamped(HitsplatEvent::damage(1, {0, 0}, "u1"));
  const auto second = store.stamped(HitsplatEvent::damage(1, {0, 0}, "u1"));
  EXPECT_EQ(first.timestamp, second.timestamp);
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.id, "u1_damage_1");
  // An id must survive a second stamping; that is what lets an event added again replace its live
  // copy instead of standing beside it.
  EXPECT_EQ(store.stamped(first).id, first.id) << "a stamped event keeps its id";
}

struct SideCase {
  const char* name;
  // A view, which is fine here because the cases use string literals that live as long as the
  // program.
  std::optional<std::string_view> id;
  std::optional<Player> expected;
  friend void PrintTo(const SideCase& c, std::ostream* out) { *out << c.name; }
};

class HitsplatSourceSide : public ::testing::TestWithParam<SideCase> {};

// The start of the id has to be tested before its inside. "player2_player1" belongs to player2,
// but a search for "player1" anywhere in the id would claim it for player1 if it ran first.
TEST_P(HitsplatSourceSide, APrefixWinsOverANameInside) {
  EXPECT_EQ(playerFromInstanceId(GetParam().id), GetParam().expected);
}

// The side may also stand further in, as in "token_player1_2". An absent id, or one that names
// neither player, gives no side at all.
INSTANTIATE_TEST_SUITE_P(Cases, HitsplatSourceSide,
                         ::testing::Values(SideCase{"absent", std::nullopt, std::nullopt},
                                           SideCase{"empty", "", std::nullopt},
                                           SideCase{"startsPlayer1", "player1_unit_3", Player::player1},
                                           SideCase{"startsPlayer2", "player2_unit_4", Player::player2},
                                           SideCase{"containsPlayer1", "token_player1_2", Player::player1},
                                           SideCase{"containsPlayer2", "neutral_player2", Player::player2},
                                           SideCase{"startsPlayer2ContainsPlayer1", "player2_player1", Player::player2},
                                           SideCase{"neutral", "neutral_token_5", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
