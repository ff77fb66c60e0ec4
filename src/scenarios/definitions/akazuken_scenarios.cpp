/*
 * Builds four battle-phase boards around one hero, each showing a different moment in the life of
 * a buff tied to her kills. Every record starts from the shared catalogue preset, is switched to
 * the battle phase, gets its own units and is then moved into the list. The list is frozen on the
 * accessor's first call and the same one is handed out from then on, so a record has to be
 * complete before the freeze.
 */
#include "scenarios/definitions/akazuken_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// Replaces the main phase that catalogueRecord presets, so a kill can be tried at once; flow,
// champions, castles and the passive opponent stay as preset unless a board changes them.
ScenarioDefinition akazukenRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Battle Abilities", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.autoAdvancePhase = true;
  return record;
}

std::vector<ScenarioDefinition> buildAkazukenScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r =
        akazukenRecord("akazuken_on_kill_buff_refresh", "Akazuken: On-Kill Buff Refresh",
                       "Akazuken stands at (7,7) with two enemies at 1 HP diagonally beside her and a sturdier one "
                       "two squares below. Kill one of the weak enemies and watch Bloodrush appear; kill again "
                       "later and watch its duration start over rather than stack.");
    // Rows grow downwards: (6,6) and (6,8) touch (7,7) diagonally, while (9,7) is two rows below.
    // Its 5 HP sets it apart from the 1 HP pair.
    r.boardUnits = {mine("hero_jack_spades_akazuken", {7, 7}), enemy("unit_black_021", {6, 6}, 1),
                    enemy("unit_black_022", {6, 8}, 1), enemy("unit_black_022", {9, 7}, 5)};
    records.push_back(std::move(r));
  }
  {
    auto r = akazukenRecord("akazuken_kill_chain", "Akazuken: Kill Chain Buff Sustain",
                            "Akazuken stands at (8,7) surrounded by five enemies at 1 HP, with 15 Flow to spend. Kill "
                            "one enemy each battle turn and watch Bloodrush stay up for as long as the kills keep "
                            "coming.");
    r.playerFlow = 15;
    // Three enemies fill the row above her and two stand at her sides, so each touches (8,7) and
    // row 9 below stays open.
    r.boardUnits = {mine("hero_jack_spades_akazuken", {8, 7}), enemy("unit_black_021", {7, 7}, 1),
                    enemy("unit_black_022", {7, 6}, 1),        enemy("unit_black_021", {7, 8}, 1),
                    enemy("unit_black_022", {8, 6}, 1),        enemy("unit_black_021", {8, 8}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r =
        akazukenRecord("akazuken_buff_expiry", "Akazuken: Buff Expiry Without Kills",
                       "Akazuken stands at (7,7) and a single enemy at 1 HP waits far off at (11,7). Walk down and "
                       "kill it, then let the turns pass without another kill and watch Bloodrush run out.");
    // The enemy is 11 - 7 = 4 rows down the same column, so she has to walk before she can strike.
    r.boardUnits = {mine("hero_jack_spades_akazuken", {7, 7}), enemy("unit_black_021", {11, 7}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = akazukenRecord("akazuken_structure_vs_unit_kill", "Akazuken: Structure Kill vs Unit Kill",
                            "Akazuken stands at (8,7) with one enemy at 1 HP diagonally beside her at (7,6). Kill it "
                            "and watch Bloodrush trigger, then compare with destroying a structure such as a wall, "
                            "which is not a unit kill.");
    r.boardUnits = {mine("hero_jack_spades_akazuken", {8, 7}), enemy("unit_black_021", {7, 6}, 1)};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& akazukenScenarios() {
  // A function-local static: the build runs on the first call, and the returned reference stays
  // valid for the rest of the run.
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildAkazukenScenarios());
  return kList;
}

}  // namespace zv
