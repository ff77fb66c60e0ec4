/*
 * Checks how a buff or debuff finds its icon: a listed icon id wins, then the category, and
 * otherwise there is no icon. A table of named cases drives the lookup, and a last test checks the
 * registry's own two tables for their sizes, repeated icon ids and category colours.
 */
#include "vfx/buff_icon_registry.h"

#include <gtest/gtest.h>

#include <set>

namespace zv {
namespace {

using Lookup = std::optional<BuffIconEntry>;

struct LookupCase {
  const char* name;
  std::optional<std::string> iconId;
  std::optional<std::string> category;
  Lookup expected;
  friend void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }
};

class BuffIconLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BuffIconLookup, TakesTheIconThenTheCategoryThenNothing) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(BuffIconRegistry::getIconOrCategoryFallback(c.iconId, c.category), c.expected);
}

// The first case proves the order, because both inputs are known: "debuff_frozen" with "poison"
// must give "ac_unit" and not the category's "science". The third shows that an unknown id does
// not end the search.
INSTANTIATE_TEST_SUITE_P(
    Lookups, BuffIconLookup,
    ::testing::Values(
        LookupCase{"ListedIconWinsOverItsCategory", "debuff_frozen", "poison", BuffIconEntry{"ac_unit"}},
        LookupCase{"ListedIconKeepsItsColour", "debuff_bleed", std::nullopt, BuffIconEntry{"water_drop", 0xFFE53935}},
        LookupCase{"UnlistedIconFallsBackToItsCategory", "debuff_mystery", "poison", BuffIconEntry{"science"}},
        LookupCase{"NoIconTakesTheCategory", std::nullopt, "curse", BuffIconEntry{"remove_red_eye"}},
        LookupCase{"UnlistedIconAndCategoryGiveNothing", "debuff_mystery", "arcane", std::nullopt},
        LookupCase{"UnlistedIconWithoutCategoryGivesNothing", "debuff_mystery", std::nullopt, std::nullopt},
        LookupCase{"CategoriesAreCaseSensitive", std::nullopt, "Poison", std::nullopt},
        LookupCase{"NothingGivesNothing", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuffIconTable, HoldsThirtyFiveIconsAndSixCategoriesEachOnce) {
  // A repeated id would collapse in the set, so 35 entries with 35 distinct ids means no icon is
  // listed twice.
  std::set<std::string_view> ids;
  for (const NamedBuffIcon& named : BuffIconRegistry::icons()) ids.insert(named.id);
  EXPECT_EQ(BuffIconRegistry::icons().size(), 35u);
  EXPECT_EQ(ids.size(), 35u);
  EXPECT_EQ(BuffIconRegistry::categories().size(), 6u);
  for (const NamedBuffIcon& named : BuffIconRegistry::categories()) EXPECT_FALSE(named.entry.color) << named.id;
}

}  // namespace
}  // namespace zv
