/*
 * Exercises the plain functions behind a scenario browser: deriving tags from a definition,
 * filtering a library, grouping by category, finding by id and building the log lines for an
 * automatic launch. Scenarios come from browsed, which fills in text made from the id and then
 * lets a case edit the definition. Selections are compared as id lists through browserIdsOf, so a
 * wrong order fails as well as a wrong choice.
 */
#include "scenarios/test_mode/scenario_browser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {
namespace {

using Tags = std::vector<ScenarioTag>;

// The edit runs after the defaults, so a case can override the name or description it cares about.
// An empty edit is skipped because calling an empty std::function throws std::bad_function_call.
// The default texts contain the id, so a query that hits the id also hits the description unless
// the case replaces it.
ScenarioRef browsed(const std::string& id, const std::function<void(ScenarioDefinition&)>& edit = {}) {
  ScenarioDefinition scenario;
  scenario.id = id;
  scenario.name = "Name " + id;
  scenario.description = "About " + id;
  if (edit) edit(scenario);
  return std::make_shared<const ScenarioDefinition>(std::move(scenario));
}

ScenarioUnit browsedUnit(std::vector<std::string> items = {}) {
  ScenarioUnit unit;
  unit.cardId = "unit_white_001";
  unit.equippedItemIds = std::move(items);
  return unit;
}

std::vector<std::string> browserIdsOf(const std::vector<ScenarioRef>& scenarios) {
  std::vector<std::string> ids;
  for (const ScenarioRef& scenario : scenarios) ids.push_back(scenario->id);
  return ids;
}

// --- Tags -----------------------------------------------------------------------------------------

TEST(ScenarioBrowser, TagsAreDerivedInTheirOrderFromWhatTheScenarioHolds) {
  // Tags are compared as vectors, so each expected list fixes the order as well as the set: phase
  // first, then opponent, then items or sockets, then units, with sandbox last.
  struct Case {
    const char* name;
    std::function<void(ScenarioDefinition&)> edit;
    Tags tags;
  };
  const Case cases[] = {
      {"a bare scenario", {}, {ScenarioTag::mainPhase}},
      {"the battle phase",
       [](ScenarioDefinition& s) { s.startPhase = GamePhase::battlePhase; },
       {ScenarioTag::battlePhase}},
      {"the pre-combat phase counts as the main phase",
       [](ScenarioDefinition& s) { s.startPhase = GamePhase::preCombatPhase; },
       {ScenarioTag::mainPhase}},
      {"an opponent switched on without settings",
       [](ScenarioDefinition& s) { s.aiEnabled = true; },
       {ScenarioTag::mainPhase, ScenarioTag::aiActive}},
      {"a scripted opponent, whatever aiEnabled",
       [](ScenarioDefinition& s) {
         // Both the switch and a personality are set here, and either would give aiActive by
         // itself; the scripted flag replaces that tag instead of adding to it.
         s.aiEnabled = true;
         s.aiSettings = ScenarioAISettings{.useScriptedAI = true, .player2PersonalityId = "arcana_07_the_chariot"};
       },
       {ScenarioTag::mainPhase, ScenarioTag::scriptedAI}},
      {"settings naming player 2's personality",
       [](ScenarioDefinition& s) {
         s.aiSettings = ScenarioAISettings{.player2PersonalityId = "arcana_07_the_chariot"};
       },
       {ScenarioTag::mainPhase, ScenarioTag::aiActive}},
      {"settings that name nobody keep the opponent untagged",
       [](ScenarioDefinition& s) {
         s.aiEnabled = true;
         // Settings that are present decide alone: with no script and no personality in them,
         // aiEnabled being true adds nothing. The switch counts when the settings are absent.
         s.aiSettings = ScenarioAISettings{};
       },
       {ScenarioTag::mainPhase}},
      {"an equipped unit",
       [](ScenarioDefinition& s) { s.boardUnits = {browsedUnit({"item_sword"})}; },
       {ScenarioTag::mainPhase, ScenarioTag::hasItems, ScenarioTag::hasUnits}},
      {"an item in the hand",
       [](ScenarioDefinition& s) {
         // "item_shield" earns the tag while "spell_item_x" below does not, so the match depends
         // on how the id begins, not on "item_" turning up somewhere in it.
         s.playerHandCardIds = {"spell_x", "item_shield"};
       },
       {ScenarioTag::mainPhase, ScenarioTag::hasItems}},
      {"a card merely named like an item",
       [](ScenarioDefinition& s) { s.playerHandCardIds = {"spell_item_x"}; },
       {ScenarioTag::mainPhase}},
      {"everything",
       [](ScenarioDefinition& s) {
         s.startPhase = GamePhase::battlePhase;
         s.aiEnabled = true;
         s.boardUnits = {browsedUnit()};
         s.socketedCards = {ScenarioSocketCard{}};
         s.neverComplete = true;
       },
       {ScenarioTag::battlePhase, ScenarioTag::aiActive, ScenarioTag::hasSockets, ScenarioTag::hasUnits,
        ScenarioTag::sandbox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getScenarioTags(*browsed("s", c.edit)), c.tags);
  }
}

// --- Filtering --------------------------------------------------------------------------------------

class ScenarioFilterTest : public ::testing::Test {
 protected:
  // The entries overlap so that each filter has something to reject: two carry items, two are
  // sandboxes and one is both, while "sandbox" also occurs in the description of items_only, which
  // is no sandbox.
  std::vector<ScenarioRef> library{
      browsed("combat_basic",
              [](ScenarioDefinition& s) {
                s.name = "Basic Combat";
                s.category = "Combat";
              }),
      browsed("sandbox_items",
              [](ScenarioDefinition& s) {
                s.name = "Item Playground";
                s.description = "Equip x freely";
                s.category = "Item System";
                s.neverComplete = true;
                s.boardUnits = {browsedUnit({"item_sword"})};
              }),
      browsed("items_only",
              [](ScenarioDefinition& s) {
                s.name = "Items Only";
                s.description = "No sandbox";
                s.category = "Item System";
                s.playerHandCardIds = {"item_shield"};
              }),
      browsed("sandbox_plain",
              [](ScenarioDefinition& s) {
                s.name = "Plain Sandbox";
                s.description = "ax";
                s.category = "Combat";
                s.neverComplete = true;
              }),
  };
  std::vector<std::string> pass(const ScenarioFilter& filter) {
    return browserIdsOf(_filterScenarios(library, filter));
  }
};

TEST_F(ScenarioFilterTest, TheQueryFindsNameDescriptionOrIdInAnyCaseAsTyped) {
  struct Case {
    const char* query;
    std::vector<std::string> ids;
  };
  // The query " x" keeps its leading space: it fits "Equip x freely" but neither "No sandbox" nor
  // "ax", whereas a trimmed "x" would find all three. The empty query lets the whole library
  // through.
  for (const Case& c :
       {Case{"", {"combat_basic", "sandbox_items", "items_only", "sandbox_plain"}}, Case{"COMBAT_B", {"combat_basic"}},
        Case{"playground", {"sandbox_items"}}, Case{"no sandbox", {"items_only"}}, Case{" x", {"sandbox_items"}},
        Case{"x", {"sandbox_items", "items_only", "sandbox_plain"}}, Case{"nothing like it", {}}}) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(pass(ScenarioFilter{.query = c.query}), c.ids);
  }
}

TEST_F(ScenarioFilterTest, TheCategoryMatchesExactlyAndTagsMustAllHold) {
  EXPECT_EQ(pass(ScenarioFilter{.category = "Combat"}), (std::vector<std::string>{"combat_basic", "sandbox_plain"}));
  EXPECT_TRUE(pass(ScenarioFilter{.category = "combat"}).empty());
  // items_only lacks the sandbox tag and sandbox_plain lacks items, so matching either tag would
  // return three scenarios instead of one.
  EXPECT_EQ(pass(ScenarioFilter{.tags = {ScenarioTag::hasItems, ScenarioTag::sandbox}}),
            std::vector<std::string>{"sandbox_items"});
  EXPECT_EQ(pass(ScenarioFilter{.tags = {ScenarioTag::hasItems}}),
            (std::vector<std::string>{"sandbox_items", "items_only"}));
  // The query alone would find three scenarios, one of them through its description; the category
  // drops sandbox_items and items_only, leaving sandbox_plain.
  EXPECT_EQ(pass(ScenarioFilter{.query = "sandbox", .category = "Combat", .tags = {ScenarioTag::sandbox}}),
            std::vector<std::string>{"sandbox_plain"});
}

TEST(ScenarioBrowser, ChipsToggleTheirSelectionAndClearingLeavesNoFilter) {
  ScenarioFilter filter;
  EXPECT_FALSE(filter.isActive());
  filter.toggleCategory("Combat");
  EXPECT_EQ(filter.category, "Combat");
  filter.toggleCategory("Spells");
  EXPECT_EQ(filter.category, "Spells") << "one category at a time";
  filter.toggleCategory("Spells");
  EXPECT_EQ(filter.category, std::nullopt) << "the selected chip again is All";
  filter.toggleCategory("Spells");
  filter.toggleCategory(std::nullopt);
  EXPECT_EQ(filter.category, std::nullopt);
  filter.toggleTag(ScenarioTag::sandbox);
  filter.toggleTag(ScenarioTag::hasItems);
  EXPECT_EQ(filter.tags, (Tags{ScenarioTag::sandbox, ScenarioTag::hasItems}));
  filter.toggleTag(ScenarioTag::sandbox);
  EXPECT_EQ(filter.tags, Tags{ScenarioTag::hasItems});
  // A single space counts as an active filter, in keeping with the query being matched untrimmed.
  filter.query = " ";
  EXPECT_TRUE(filter.isActive());
  filter.clear();
  EXPECT_FALSE(filter.isActive());
}

// --- Groups and lines -------------------------------------------------------------------------------

TEST(ScenarioBrowser, GroupsComeInTheReverseOrderOfTheirFirstScenarioAndKeepTheLibraryOrderInside) {
  // Capturing category by reference holds because browsed runs the edit before it returns; keeping
  // the edit for later would leave a dangling reference.
  const auto in = [](const std::string& id, const std::string& category) {
    return browsed(id, [&category](ScenarioDefinition& s) { s.category = category; });
  };
  // Categories are first met in the order A, B, C, so the groups come out as C, B, A, while b1
  // stays ahead of b2 within its group.
  const std::vector<ScenarioRef> list{in("a1", "A"), in("b1", "B"), in("a2", "A"), in("c1", "C"), in("b2", "B")};
  const std::vector<ScenarioGroup> groups = groupScenarios(list);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].category, "C");
  EXPECT_EQ(groups[1].category, "B");
  EXPECT_EQ(groups[2].category, "A");
  EXPECT_EQ(browserIdsOf(groups[1].scenarios), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(browserIdsOf(groups[2].scenarios), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_TRUE(groupScenarios({}).empty());
}

TEST(ScenarioBrowser, TheCountAndTheBuildsLaunchLinesReadAsTheToolExpects) {
  EXPECT_EQ(scenarioCountLine(12, 126), "12 of 126 scenarios");
  const ScenarioRef scenario = browsed("thorns_1", [](ScenarioDefinition& s) { s.name = "Thorns"; });
  EXPECT_EQ(scenarioAutoLaunchLine(*scenario), "[GameClient] Auto-launching scenario \"thorns_1\" (Thorns)");
  EXPECT_EQ(scenarioNotFoundLine("nope", 42),
            "[GameClient] WARNING: SCENARIO_ID=\"nope\" not found in ScenarioLibrary (42 scenarios registered) — "
            "staying on selection screen");
  // Two entries share the id "thorns_1". The pointer comparison below shows that the first one is
  // returned, and the upper-case lookup shows that ids are matched with their case.
  const std::vector<ScenarioRef> list{scenario, browsed("thorns_1"), browsed("other")};
  EXPECT_EQ(findScenario(list, "thorns_1"), scenario);
  EXPECT_EQ(findScenario(list, "THORNS_1"), nullptr);
}

}  // namespace
}  // namespace zv
