/*
 * Checks the name, icon and colour that a manifest key is displayed with. A parameterized suite
 * runs the same three checks over known keys, unknown keys and keys in another letter case. A
 * separate test walks kManifests to see that no entry ends up with the fallback icon.
 */
#include "utils/manifest_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "models/card_stats.h"

namespace zv {
namespace {

struct ManifestCase {
  std::string_view key;
  std::string_view name;
  std::string_view icon;
  std::uint32_t color;
  friend void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }
};

class ManifestDisplay : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestDisplay, GivesTheNameIconAndColourOfTheKey) {
  const auto& c = GetParam();
  EXPECT_EQ(getManifestDisplayName(c.key), c.name);
  EXPECT_EQ(getManifestIcon(c.key), c.icon);
  EXPECT_EQ(getManifestColor(c.key), c.color);
}

// The icon "help_outline" with 0xFFBDBDBD is the answer for a key outside the table. Such a key
// still gets a name: "healing" becomes "Healing", while "FIRE" stays as it is and an empty key
// gives an empty name. "slash" has the same grey as the fallback, so only its icon tells it apart
// from an unknown key.
INSTANTIATE_TEST_SUITE_P(Table, ManifestDisplay,
                         ::testing::Values(ManifestCase{"slash", "Slash", "content_cut", 0xFFBDBDBD},
                                           ManifestCase{"stab", "Stab", "arrow_upward", 0xFF78909C},
                                           ManifestCase{"crush", "Crush", "fitness_center", 0xFF8D6E63},
                                           ManifestCase{"fire", "Fire", "local_fire_department", 0xFFFB8C00},
                                           ManifestCase{"shock", "Shock", "bolt", 0xFFFDD835},
                                           ManifestCase{"magic", "Magic", "auto_fix_high", 0xFFAB47BC},
                                           ManifestCase{"psychic", "Psychic", "psychology", 0xFFF06292},
                                           ManifestCase{"void", "Void", "dark_mode", 0xFF512DA8},
                                           ManifestCase{"poison", "Poison", "science", 0xFF43A047},
                                           // The plain attack is mid grey, a shade darker than a key outside the table.
                                           ManifestCase{"physical", "Physical", "sports_mma", 0xFF9E9E9E},
                                           ManifestCase{"healing", "Healing", "help_outline", 0xFFBDBDBD},
                                           // Keys match exactly: another case is a key outside the table.
                                           ManifestCase{"Fire", "Fire", "help_outline", 0xFFBDBDBD},
                                           ManifestCase{"FIRE", "FIRE", "help_outline", 0xFFBDBDBD},
                                           ManifestCase{"", "", "help_outline", 0xFFBDBDBD}),
                         [](const auto& info) {
                           // A test name cannot be empty, so the empty key gets a word. The index
                           // keeps keys that differ only in case apart: "fire" becomes "fire_3"
                           // and "Fire" becomes "Fire_11".
                           return info.param.key.empty()
                                      ? std::string("empty")
                                      : std::string(info.param.key) + "_" + std::to_string(info.index);
                         });

// A manifest added to kManifests without a display entry fails here.
TEST(ManifestDisplayTable, NamesEveryManifestOfTheGame) {
  for (const std::string_view manifest : kManifests) {
    SCOPED_TRACE(std::string(manifest));
    EXPECT_NE(getManifestIcon(manifest), "help_outline");
  }
}

}  // namespace
}  // namespace zv
