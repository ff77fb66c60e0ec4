#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/enum_table.h"
#include "scenarios/definitions/scenario_base.h"

namespace zv {

// What the scenario browser reads off a scenario to tag it, in the order the chips show them.
enum class ScenarioTag { battlePhase, mainPhase, aiActive, scriptedAI, hasItems, hasSockets, hasUnits, sandbox };

inline constexpr auto kScenarioTagTable =
    makeEnumTable<ScenarioTag, 8>("ScenarioTag", {{{ScenarioTag::battlePhase, "battlePhase"},
                                                   {ScenarioTag::mainPhase, "mainPhase"},
                                                   {ScenarioTag::aiActive, "aiActive"},
                                                   {ScenarioTag::scriptedAI, "scriptedAI"},
                                                   {ScenarioTag::hasItems, "hasItems"},
                                                   {ScenarioTag::hasSockets, "hasSockets"},
                                                   {ScenarioTag::hasUnits, "hasUnits"},
                                                   {ScenarioTag::sandbox, "sandbox"}}});

inline constexpr std::array<ScenarioTag, 8> kScenarioTags{
    ScenarioTag::battlePhase, ScenarioTag::mainPhase,  ScenarioTag::aiActive, ScenarioTag::scriptedAI,
    ScenarioTag::hasItems,    ScenarioTag::hasSockets, ScenarioTag::hasUnits, ScenarioTag::sandbox};

// "Battle Phase", "Main Phase", "AI Active", "Scripted AI", "Has Items", "Has Sockets", "Has Units",
// "Sandbox": the label of a tag wherever the browser shows it.
std::string_view scenarioTagLabel(ScenarioTag tag);

// The scenario's tags in the order above: the battle phase or else the main phase; a scripted
// opponent, or else an active one (settings naming a player-2 personality, or no settings and the
// opponent switched on); items on a board unit or in the starting hand; sockets; units; a sandbox.
std::vector<ScenarioTag> getScenarioTags(const ScenarioDefinition& scenario);

// The browser's three filters; all of them must hold.
struct ScenarioFilter {
  // Used as typed: a leading or trailing blank must match too.
  std::string query;
  // None: every category.
  std::optional<std::string> category;
  // Insertion-ordered; every one must be among the scenario's tags.
  std::vector<ScenarioTag> tags;

  bool isActive() const { return !query.empty() || category.has_value() || !tags.empty(); }
  bool hasTag(ScenarioTag tag) const;
  // Adds the tag when it is not selected, else removes it.
  void toggleTag(ScenarioTag tag);
  // Selecting the selected category again selects none; "All" is none.
  void toggleCategory(const std::optional<std::string>& chosen);
  void clear() { *this = {}; }

  // The query in any case in the name, the description or the id; the category exactly; every tag.
  bool passes(const ScenarioDefinition& scenario) const;
};

// The scenarios that pass, in their library order.
std::vector<ScenarioRef> _filterScenarios(const std::vector<ScenarioRef>& scenarios, const ScenarioFilter& filter);

// One category's scenarios in library order.
struct ScenarioGroup {
  std::string category;
  std::vector<ScenarioRef> scenarios;
};

// The scenarios by category, the category met last first.
std::vector<ScenarioGroup> groupScenarios(const std::vector<ScenarioRef>& scenarios);

// "<shown> of <all> scenarios".
std::string scenarioCountLine(std::size_t shown, std::size_t all);

// The first scenario of the list with exactly that id; null when none has it.
ScenarioRef findScenario(const std::vector<ScenarioRef>& scenarios, std::string_view id);
// The console lines of a build that names a scenario to open at once.
std::string scenarioAutoLaunchLine(const ScenarioDefinition& scenario);
std::string scenarioNotFoundLine(std::string_view id, std::size_t registered);

}  // namespace zv
