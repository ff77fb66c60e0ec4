/*
 * Builds the scenarios that exercise the computer opponent on player 2's side, with one enemy King
 * of Clubs facing a few of player 1's units or the champion. Each record starts from
 * scriptedAIRecord, then gets its own units and, where needed, other settings. The finished batch
 * is frozen into shared read-only records the first time the list is asked for. Descriptions quote
 * cells and hit points from the code beside them, so the two must be edited together.
 */
#include "scenarios/definitions/scripted_ai_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// Starts in the battle phase, so applying the record also builds the battle order and the
// opponent's turn can be watched without playing through a main phase.
ScenarioDefinition scriptedAIRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Scripted AI", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  return record;
}

// The King of Clubs walks into range of (9,7), strikes it with crush, then waits.
ScenarioAISettings basicScript() {
  // Step order matters: from (7,7) the king is two rows away from the squire at (9,7), and the
  // move to (8,7) brings it to one row before the attack.
  ScenarioAISettings settings;
  settings.useScriptedAI = true;
  settings.player2Actions = {ScenarioAction::move({8, 7}), ScenarioAction::attack({9, 7}),
                             ScenarioAction::pass("Wait for next turn")};
  // Starts the three steps over once the pass is done, so the script does not run out after one
  // round.
  settings.loopActions = true;
  settings.actionDelayMs = 500;
  settings.verboseLogging = true;
  return settings;
}

// Each record sits in its own block, so the name r can be reused and a record already moved into
// the list cannot be touched by the next one. Ids must be unique across the whole library, since a
// lookup returns the first match.
std::vector<ScenarioDefinition> buildScriptedAIScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = scriptedAIRecord("scripted_ai_basic", "Scripted AI: Basic Actions",
                              "Player 2's King of Clubs stands at (7,7) and your Dawnguard Squire at (9,7). Watch the "
                              "king follow its script: move to (8,7), attack the squire with crush, then wait.");
    r.boardUnits = {enemy("hero_king_clubs", {7, 7}), mine("unit_white_001", {9, 7})};
    r.aiSettings = basicScript();
    records.push_back(std::move(r));
  }
  {
    auto r = scriptedAIRecord("scripted_ai_dynamic_adjacent", "Scripted AI: Dynamic Adjacent Target",
                              "Player 2's King of Clubs stands at (7,7) between two of your units. Watch it pick an "
                              "adjacent enemy by itself on each of its battle turns.");
    // Both units are one column from the king, at columns 6 and 8, so the target is a real choice
    // and not the only one in reach.
    r.boardUnits = {enemy("hero_king_clubs", {7, 7}), mine("unit_white_001", {7, 6}), mine("unit_white_007", {7, 8})};
    r.aiSettings = ScenarioAISettings::attackAdjacent();
    records.push_back(std::move(r));
  }
  {
    auto r = scriptedAIRecord("scripted_ai_dynamic_champion", "Scripted AI: Target Enemy Champion",
                              "Player 2's King of Clubs stands at (9,7), right above your champion, moved to (10,7). "
                              "Watch it go for your champion on every battle turn.");
    // Replaces the champion's usual cell. Row 10 is directly below the king's row 9, so the
    // champion is next to it from the start.
    r.playerChampionPos = Position{10, 7};
    r.boardUnits = {enemy("hero_king_clubs", {9, 7})};
    r.aiSettings = ScenarioAISettings::attackPlayerChampion();
    records.push_back(std::move(r));
  }
  {
    auto r =
        scriptedAIRecord("scripted_ai_dynamic_low_hp", "Scripted AI: Focus Lowest HP",
                         "Player 2's King of Clubs stands at (7,7) with three of your units beside it at 10, 5 and "
                         "1 HP. Watch it strike the one at 1 HP first.");
    // All three targets are one step from the king, so distance does not favour one. The 1 HP unit
    // is listed last, so simply taking the first listed unit would not look like the right answer.
    r.boardUnits = {enemy("hero_king_clubs", {7, 7}), mine("hero_queen_hearts", {7, 6}, 10),
                    mine("unit_white_011", {7, 8}, 5), mine("unit_white_001", {8, 7}, 1)};
    r.aiSettings = ScenarioAISettings::focusLowHp();
    records.push_back(std::move(r));
  }
  {
    auto r = scriptedAIRecord("personality_override", "AI: Personality Override (Chariot)",
                              "Player 2's King of Clubs at (7,7) is played by the Chariot personality instead of a "
                              "script, against your Dawnguard Squire at (9,7). Play the match out and watch the "
                              "personality's choices.");
    // This match is meant to be played to its end, so it is marked as no sandbox.
    r.neverComplete = false;
    r.boardUnits = {enemy("hero_king_clubs", {7, 7}), mine("unit_white_001", {9, 7})};
    // No personality is passed, so the one named in the title and description has to match what
    // withPersonality() picks by itself.
    r.aiSettings = ScenarioAISettings::withPersonality();
    records.push_back(std::move(r));
  }
  {
    auto r =
        scriptedAIRecord("passive_ai_test", "Scripted AI: Passive Mode",
                         "Player 2's King of Clubs stands at (7,7) next to your Dawnguard Squire at (8,7), but its "
                         "script only passes. Attack it freely and watch that it never moves or strikes back on "
                         "its own turn.");
    r.boardUnits = {enemy("hero_king_clubs", {7, 7}), mine("unit_white_001", {8, 7})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& scriptedAIScenarios() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildScriptedAIScenarios());
  return kList;
}

}  // namespace zv
