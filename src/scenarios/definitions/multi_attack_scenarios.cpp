/*
 * Builds the matches that test choosing an attack manifest and attacking at range. The shared
 * helper opens them in the battle phase, so an attack can be tried without playing a main phase
 * first, and each block then places the attacker and its targets. In most manifest cases the
 * attacker is the player's champion, moved by playerChampionPos, while the other cases put a unit
 * on the board through boardUnits. The result is frozen once and handed out by reference.
 */
#include "scenarios/definitions/multi_attack_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// A complete match from the first battle phase, with no scripted opponent.
ScenarioDefinition multiAttackRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Multi-Attack", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.neverComplete = false;
  record.aiSettings.reset();
  return record;
}

std::vector<ScenarioDefinition> buildMultiAttackScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r =
        multiAttackRecord("multi_attack_basic", "Multi-Attack: Basic Selection",
                          "Your champion stands at (10,7) right below an enemy at (9,7). Attack it and pick one of "
                          "the champion's attack manifests from the popup; the hit uses the manifest you chose.");
    // The champion is placed through its own field and not through boardUnits, which here lists
    // only the enemy.
    r.playerChampionPos = Position{10, 7};
    r.boardUnits = {enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        multiAttackRecord("multi_attack_ai", "Multi-Attack: AI Selection",
                          "Player 2's King of Clubs at (5,7) faces your Dawnguard Squire at (6,7), and the computer "
                          "plays its battle turns. Watch it choose a manifest of its own when it attacks.");
    r.playerFlow = 5;
    r.aiFlow = 10;
    r.aiEnabled = true;
    // The two units start on adjacent squares, (5,7) and (6,7), so the computer can attack without
    // moving first and its choice of manifest comes early.
    r.boardUnits = {enemy("hero_king_clubs", {5, 7}), mine("unit_white_001", {6, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiAttackRecord("multi_attack_single_manifest", "Multi-Attack: Single Manifest (No Popup)",
                               "Your Ashen Footman, which has a single manifest, stands at (10,7) below an enemy at "
                               "(9,7). Attack it: no manifest popup may appear, the attack goes straight through.");
    // The attacker is a board unit because the champion has several manifests and would open the
    // popup. playerChampionPos is left as catalogueRecord set it.
    r.boardUnits = {mine("unit_black_021", {10, 7}), enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiAttackRecord("multi_attack_damage_compare", "Multi-Attack: Compare Damage",
                               "Your champion stands at (10,7) below a sturdy enemy at (9,7). Open the manifest popup "
                               "and compare the damage each manifest would deal before you choose.");
    r.playerChampionPos = Position{10, 7};
    r.boardUnits = {enemy("unit_black_033", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        multiAttackRecord("multi_attack_cancel", "Multi-Attack: Cancel Selection",
                          "Your champion stands at (10,7) below an enemy at (9,7). Start an attack, then cancel the "
                          "manifest popup: no damage is dealt and the champion can still act.");
    // Same squares and enemy as multi_attack_basic, so the only difference is what the tester
    // does: cancel in place of choose.
    r.playerChampionPos = Position{10, 7};
    r.boardUnits = {enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        multiAttackRecord("multi_attack_after_move", "Multi-Attack: After Movement",
                          "Your champion stands at (11,7), two squares below an enemy at (9,7). Move up next to it, "
                          "then attack and choose a manifest in the same battle turn.");
    // The gap is 11 - 9 = 2 rows. One step up to (10,7) leaves the champion adjacent to the enemy,
    // so the move and the attack fit in one battle turn.
    r.playerChampionPos = Position{11, 7};
    r.boardUnits = {enemy("unit_black_022", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiAttackRecord("ranged_magic_attack", "Ranged: Magic Attack (Celestial Mage)",
                               "Your Celestial Mage stands at (10,7) with enemies straight ahead at (9,7) and (8,7). "
                               "Attack the farther one from where it stands and watch the magic bolt fly over the "
                               "nearer.");
    // The enemy at (9,7) stands on the straight line between the mage and the target at (8,7), so
    // the shot has to pass over an occupied square.
    r.boardUnits = {mine("unit_white_010", {10, 7}), enemy("unit_black_021", {9, 7}), enemy("unit_black_022", {8, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiAttackRecord("ranged_diagonal_attack", "Ranged: Diagonal Attack (Celestial Mage)",
                               "Your Celestial Mage stands at (10,7) with enemies on the diagonal at (9,6) and (8,5). "
                               "Check which of them its range reaches without moving, and attack.");
    // From (10,7), the square (9,6) is one row and one column away and (8,5) is two of each.
    // Counted in diagonal steps that is 1 and 2, counted in straight steps 2 and 4, so the result
    // shows how range treats diagonals.
    r.boardUnits = {mine("unit_white_010", {10, 7}), enemy("unit_black_021", {9, 6}), enemy("unit_black_022", {8, 5})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& multiAttackScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildMultiAttackScenarios());
  return kList;
}

}  // namespace zv
