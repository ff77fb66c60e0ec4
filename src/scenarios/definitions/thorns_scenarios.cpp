/*
 * Builds two battles against an enemy Jack of Clubs that differ in the attacker's card and cell,
 * one diagonal to the hero and one beside it. Both start from the same base record, then receive
 * their units and move into a list. The public accessor freezes that list once and hands out the
 * same one on each call.
 */
#include "scenarios/definitions/thorns_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// Takes its strings by value and moves them on, so callers can pass literals or temporaries. The
// settings made here are shared by both battles; the caller adds only the units.
ScenarioDefinition thornsRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record = scenario_catalogue::catalogueRecord(std::move(id), std::move(name),
                                                                  "Thorns (Jack of Clubs)", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  record.autoAdvancePhase = true;
  return record;
}

std::vector<ScenarioDefinition> buildThornsScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r =
        thornsRecord("thorns_ranged_no_trigger", "Thorns: Ranged Attacker (no trigger)",
                     "Your Sunlance Archer stands at (8,8), diagonally next to the enemy Jack of Clubs at (7,7), so "
                     "its attack counts as ranged. Attack the hero and watch that no thorns damage comes back.");
    // From (8,8) to (7,7) is one row plus one column, a distance of 2; the melee battle's (7,8) is
    // at distance 1.
    r.boardUnits = {enemy("hero_jack_clubs", {7, 7}), mine("unit_white_002", {8, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = thornsRecord("thorns_melee_triggers", "Thorns: Melee Attacker (triggers)",
                          "Your Lantern Bearer stands at (7,8), right beside the enemy Jack of Clubs at (7,7). Attack "
                          "the hero in melee and watch the thorns hit your attacker back.");
    r.boardUnits = {enemy("hero_jack_clubs", {7, 7}), mine("unit_white_007", {7, 8})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& thornsScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildThornsScenarios());
  return kList;
}

}  // namespace zv
