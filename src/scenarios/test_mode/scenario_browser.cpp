/*
 * Derives tags from a scenario's definition and uses them, with a text query and a category, to
 * narrow the scenario list and sort it into category groups. ScenarioFilter holds the choices;
 * _filterScenarios asks its passes method about each scenario, and passes works out the scenario's
 * tags afresh through getScenarioTags. Nothing is cached, so a changed definition or filter shows
 * in the next call. The lists hold shared references to scenarios, not copies of the definitions.
 */
#include "scenarios/test_mode/scenario_browser.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/text/text_utils.h"
#include "game/core/models/game_phase.h"

namespace zv {

namespace {

// Both texts go through the same lowercasing, so neither side's case matters; an empty part is
// found in every text.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return toLowerAscii(text).find(toLowerAscii(part)) != std::string::npos;
}

}  // namespace

std::string_view scenarioTagLabel(ScenarioTag tag) {
  switch (tag) {
    case ScenarioTag::battlePhase:
      return "Battle Phase";
    case ScenarioTag::mainPhase:
      return "Main Phase";
    case ScenarioTag::aiActive:
      return "AI Active";
    case ScenarioTag::scriptedAI:
      return "Scripted AI";
    case ScenarioTag::hasItems:
      return "Has Items";
    case ScenarioTag::hasSockets:
      return "Has Sockets";
    case ScenarioTag::hasUnits:
      return "Has Units";
    case ScenarioTag::sandbox:
      return "Sandbox";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new tag lacks its label.
  return {};
}

std::vector<ScenarioTag> getScenarioTags(const ScenarioDefinition& scenario) {
  std::vector<ScenarioTag> tags;
  // Deliberate: the phase's text form decides, so only the battle phase counts as one; the
  // pre- and post-combat phases are tagged with the main phase.
  const bool battle = kGamePhaseTable.textForm(scenario.startPhase).find("battle") != std::string::npos;
  tags.push_back(battle ? ScenarioTag::battlePhase : ScenarioTag::mainPhase);

  // When settings exist they alone decide: the script flag wins over a personality, and aiEnabled
  // is read only for a scenario without settings. Settings with neither give no opponent tag, even
  // if aiEnabled is true.
  if (scenario.aiSettings && scenario.aiSettings->useScriptedAI) {
    tags.push_back(ScenarioTag::scriptedAI);
  } else if ((scenario.aiSettings && scenario.aiSettings->player2PersonalityId) ||
             (!scenario.aiSettings && scenario.aiEnabled)) {
    tags.push_back(ScenarioTag::aiActive);
  }

  const bool equipped = std::any_of(scenario.boardUnits.begin(), scenario.boardUnits.end(),
                                    [](const ScenarioUnit& unit) { return !unit.equippedItemIds.empty(); });
  // Hand cards are known here only by id, so the "item_" prefix is what marks an item.
  const bool handItem = std::any_of(scenario.playerHandCardIds.begin(), scenario.playerHandCardIds.end(),
                                    [](const std::string& id) { return id.starts_with("item_"); });
  if (equipped || handItem) tags.push_back(ScenarioTag::hasItems);
  if (!scenario.socketedCards.empty()) tags.push_back(ScenarioTag::hasSockets);
  if (!scenario.boardUnits.empty()) tags.push_back(ScenarioTag::hasUnits);
  if (scenario.neverComplete) tags.push_back(ScenarioTag::sandbox);
  return tags;
}

bool ScenarioFilter::hasTag(ScenarioTag tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

void ScenarioFilter::toggleTag(ScenarioTag tag) {
  const auto it = std::find(tags.begin(), tags.end(), tag);
  if (it == tags.end())
    tags.push_back(tag);
  else
    tags.erase(it);
}

void ScenarioFilter::toggleCategory(const std::optional<std::string>& chosen) {
  // With "A" selected, choosing "A" gives none and choosing "B" gives "B". Choosing none clears
  // the category whichever was selected.
  category = chosen == category ? std::nullopt : chosen;
}

bool ScenarioFilter::passes(const ScenarioDefinition& scenario) const {
  // The query needs to be found in just one of the three texts; a scenario is turned away only
  // when all three miss it.
  if (!query.empty() && !containsIgnoringCase(scenario.name, query) &&
      !containsIgnoringCase(scenario.description, query) && !containsIgnoringCase(scenario.id, query))
    return false;
  if (category && scenario.category != *category) return false;
  // Leaves before the scenario's tags are built, which no selected tag would need.
  if (tags.empty()) return true;
  const std::vector<ScenarioTag> own = getScenarioTags(scenario);
  // The scenario may carry more tags than were selected. Selecting both battlePhase and mainPhase
  // passes nothing, since getScenarioTags gives exactly one of the two.
  return std::all_of(tags.begin(), tags.end(),
                     [&own](ScenarioTag tag) { return std::find(own.begin(), own.end(), tag) != own.end(); });
}

std::vector<ScenarioRef> _filterScenarios(const std::vector<ScenarioRef>& scenarios, const ScenarioFilter& filter) {
  std::vector<ScenarioRef> passing;
  for (const ScenarioRef& scenario : scenarios)
    if (scenario != nullptr && filter.passes(*scenario)) passing.push_back(scenario);
  return passing;
}

std::vector<ScenarioGroup> groupScenarios(const std::vector<ScenarioRef>& scenarios) {
  std::vector<ScenarioGroup> groups;
  // Each reference is followed without a null check, so the list must hold no null; the result of
  // _filterScenarios meets this.
  for (const ScenarioRef& scenario : scenarios) {
    const auto it = std::find_if(groups.begin(), groups.end(), [&scenario](const ScenarioGroup& group) {
      return group.category == scenario->category;
    });
    if (it == groups.end())
      groups.push_back({scenario->category, {scenario}});
    else
      it->scenarios.push_back(scenario);
  }
  // Groups stand in the order their category was first met, and only that order is turned round.
  // Categories met as A, B, A give B, then A with its two scenarios still in list order.
  std::reverse(groups.begin(), groups.end());
  return groups;
}

std::string scenarioCountLine(std::size_t shown, std::size_t all) {
  return fmt::format("{} of {} scenarios", shown, all);
}

ScenarioRef findScenario(const std::vector<ScenarioRef>& scenarios, std::string_view id) {
  const auto it = std::find_if(scenarios.begin(), scenarios.end(),
                               [id](const ScenarioRef& scenario) { return scenario != nullptr && scenario->id == id; });
  // Returns a copy of the reference, so the result does not depend on the list staying alive.
  return it == scenarios.end() ? nullptr : *it;
}

std::string scenarioAutoLaunchLine(const ScenarioDefinition& scenario) {
  return fmt::format("[GameClient] Auto-launching scenario \"{}\" ({})", scenario.id, scenario.name);
}

std::string scenarioNotFoundLine(std::string_view id, std::size_t registered) {
  return fmt::format(
      "[GameClient] WARNING: SCENARIO_ID=\"{}\" not found in ScenarioLibrary ({} scenarios registered) — staying on "
      "selection screen",
      id, registered);
}

}  // namespace zv
