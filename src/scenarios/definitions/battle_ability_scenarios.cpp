/*
 * Builds the boards for testing abilities used in the battle phase, along with summons that cost
 * tributes. Small helpers preset what a group of records shares, and each block then sets only
 * what its own case needs, such as the units, the hand, the flow or a changed tile. A helper has
 * to run before the block's own assignments, because both write to the same record and the later
 * write wins. The finished records are frozen once, on the first call of the accessor, and shared
 * read-only afterwards.
 */
#include "scenarios/definitions/battle_ability_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// The tribute boards are listed under a category of their own, though they are built in the same
// list as the battle abilities.
constexpr const char* kBattleAbilitiesCategory = "Battle Abilities";
constexpr const char* kTributeSummonCategory = "Tribute Summon";

// The healer and the imp act in the first battle phase, which moves on by itself.
void firstTurnBattle(ScenarioDefinition& record) {
  // Changes a finished record in place and leaves the turn number alone, so the board opens on the
  // preset's turn 1.
  record.startPhase = GamePhase::battlePhase;
  record.autoAdvancePhase = true;
}

// The three wounded allies beside the healer.
std::vector<ScenarioUnit> healerWithWoundedAllies() {
  using namespace scenario_catalogue;
  // The healer carries no HP override; the allies get 2, 3 and 4 HP, so it is easy to tell which
  // of them was healed. A fresh vector is returned on each call, so the two boards that use it do
  // not share units.
  return {mine("unit_white_014", {10, 7}), mine("unit_white_001", {10, 6}, 2), mine("unit_white_007", {10, 5}, 3),
          mine("unit_white_011", {11, 5}, 4)};
}

// Keeps the preset's main phase, where the summon is tried, and opens on turn 2. The hand holds
// the one card to summon, so the boards differ only in the units, the flow and the champion's
// square.
ScenarioDefinition tributeRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record = scenario_catalogue::catalogueRecord(std::move(id), std::move(name),
                                                                  kTributeSummonCategory, std::move(description));
  record.startTurnNumber = 2;
  record.playerHandCardIds = {"unit_black_036"};
  return record;
}

// Opens in the battle phase of turn 2. Unlike firstTurnBattle it does not switch on automatic
// phase advance, which leaves time to compare directions before choosing one.
ScenarioDefinition djinnRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record = scenario_catalogue::catalogueRecord(std::move(id), std::move(name),
                                                                  kBattleAbilitiesCategory, std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.startTurnNumber = 2;
  return record;
}

// Each block scopes its own `r`, which is moved into the list as the block's last step and must
// not be used after that. The order of the blocks is the order of the finished list.
std::vector<ScenarioDefinition> buildBattleAbilityScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;

  {
    auto r =
        catalogueRecord("battle_ability_heal_target_basic", "Sanctified Healer: Basic Heal", kBattleAbilitiesCategory,
                        "The Sanctified Healer stands at (10,7) with three wounded allies beside it at (10,6), "
                        "(10,5) and (11,5). On its battle turn, use its heal on one of them and watch that ally's "
                        "HP rise and the Flow cost leave your pool.");
    firstTurnBattle(r);
    r.boardUnits = healerWithWoundedAllies();
    records.push_back(std::move(r));
  }
  {
    auto r =
        catalogueRecord("battle_ability_heal_target_no_flow", "Sanctified Healer: No Flow", kBattleAbilitiesCategory,
                        "The same healer and wounded allies, but you have no Flow. On the healer's battle turn, "
                        "try its heal: it must be refused for the missing Flow, and no ally's HP may change.");
    firstTurnBattle(r);
    // Overrides the preset's 10 Flow. The units are the same as on the basic board, so the missing
    // Flow is the one thing that differs.
    r.playerFlow = 0;
    r.boardUnits = healerWithWoundedAllies();
    records.push_back(std::move(r));
  }
  {
    auto r = catalogueRecord("battle_ability_heal_target_out_of_range", "Sanctified Healer: Out of Range",
                             kBattleAbilitiesCategory,
                             "The healer stands at (10,7) and the only wounded allies wait three and four squares "
                             "away, at (10,4) and (10,3). Open its heal and check that neither is offered as a "
                             "target until the healer walks closer.");
    firstTurnBattle(r);
    // Measured along row 10, the allies are 7 - 4 = 3 and 7 - 3 = 4 squares from the healer. Both
    // are wounded to 2 HP, so distance and not full health is what should rule them out.
    r.boardUnits = {mine("unit_white_014", {10, 7}), mine("unit_white_001", {10, 4}, 2),
                    mine("unit_white_007", {10, 3}, 2)};
    records.push_back(std::move(r));
  }
  {
    auto r = catalogueRecord("battle_ability_heal_target_summon", "Sanctified Healer: Summon From Hand",
                             kBattleAbilitiesCategory,
                             "An empty board in the main phase with the Sanctified Healer in your hand. Summon it "
                             "into your deployment zone and check that it arrives with its heal ready for the "
                             "battle phase.");
    // firstTurnBattle is not used here because the card has to be summoned first: the preset's
    // main phase stays, and only the automatic advance is switched on.
    r.autoAdvancePhase = true;
    r.playerHandCardIds = {"unit_white_014"};
    records.push_back(std::move(r));
  }
  {
    auto r =
        catalogueRecord("battle_ability_summon_token_basic", "Demon Imp: Summon Sentry Ward", kBattleAbilitiesCategory,
                        "The Demon Imp stands at (10,7) beside a Dawnguard Squire at (10,8), and your hand holds "
                        "two unit cards to discard. On the imp's battle turn, use its ability, discard a card "
                        "and watch a Sentry Ward appear on a free square beside it.");
    firstTurnBattle(r);
    // Two cards in hand leave a choice of which one to discard, and one remains after the ability
    // has been paid for.
    r.playerHandCardIds = {"unit_white_001", "unit_white_002"};
    r.boardUnits = {mine("unit_black_009", {10, 7}), mine("unit_white_001", {10, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = tributeRecord("tribute_summon_demon_overlord", "Demon Overlord: Tribute Summon",
                           "Four of your units stand in row 11 and the Demon Overlord is in your hand. Summon it, "
                           "choose two of the units as tributes and watch them leave the board as the Overlord "
                           "arrives.");
    // Four units for a price of two: the player has a real choice, and two of them should still be
    // on the board afterwards. (11,7) is left empty between the pairs.
    r.boardUnits = {mine("unit_black_021", {11, 5}), mine("unit_black_022", {11, 6}), mine("unit_white_001", {11, 8}),
                    mine("unit_white_007", {11, 9})};
    records.push_back(std::move(r));
  }
  {
    auto r = tributeRecord("tribute_summon_demon_overlord_insufficient_units", "Demon Overlord: Not Enough Tributes",
                           "Only one unit of yours stands on the board, at (11,6), and the Demon Overlord is in your "
                           "hand. Try to summon it: the summon must be refused for want of a second tribute, and "
                           "the unit stays.");
    // One unit is one short of the two tributes. The preset's 10 Flow is kept, unlike on the board
    // that tests the missing Flow.
    r.boardUnits = {mine("unit_black_021", {11, 6})};
    records.push_back(std::move(r));
  }
  {
    auto r = tributeRecord("tribute_summon_demon_overlord_no_flow", "Demon Overlord: Insufficient Flow",
                           "Three of your units could pay the tribute, but you have only 3 Flow for the Demon "
                           "Overlord in your hand. Try to summon it and check that it is refused before any unit "
                           "is sacrificed.");
    // Three units cover the two tributes, so the 3 Flow is left as the reason for the refusal.
    r.playerFlow = 3;
    r.boardUnits = {mine("unit_black_021", {11, 5}), mine("unit_black_022", {11, 6}), mine("unit_white_001", {11, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        tributeRecord("tribute_summon_demon_overlord_champion_excluded", "Demon Overlord: Champions Cannot Be Tributed",
                      "Your champion stands at (11,7) next to a single unit at (11,6), and the Demon Overlord is "
                      "in your hand. Try to summon it: the champion is never offered as a tribute, so one "
                      "unit is not enough.");
    // Moves the champion up from the preset (13,7) to stand beside the unit. If it counted as a
    // tribute, there would be two and the summon would go through, so the refusal shows that it is
    // excluded.
    r.playerChampionPos = Position{11, 7};
    r.boardUnits = {mine("unit_black_021", {11, 6})};
    records.push_back(std::move(r));
  }
  {
    auto r = catalogueRecord("irinya_zephyn_mend", "Irinya: Zephyn Mend (Battle Ability)", kBattleAbilitiesCategory,
                             "Irinya, King of Hearts, stands at (10,7) with four allies at 1 HP along row 10, one to "
                             "four squares away. On her battle turn, use Zephyn Mend, pay its Flow and watch which "
                             "allies it reaches.");
    firstTurnBattle(r);
    // The distances from column 7 are 1, 2, 3 and 4 squares for columns 8, 5, 10 and 3. With one
    // ally at each distance, the farthest one healed shows the reach, and using both sides of her
    // shows that direction does not matter.
    r.boardUnits = {mine("hero_king_hearts", {10, 7}), mine("unit_white_001", {10, 8}, 1),
                    mine("unit_white_007", {10, 5}, 1), mine("unit_white_011", {10, 10}, 1),
                    mine("unit_white_002", {10, 3}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = catalogueRecord("irinya_flow_resonance", "Irinya: Flow Resonance (On Cast Heal)", kBattleAbilitiesCategory,
                             "Irinya stands at (10,7) among wounded allies, with 15 Flow and three spells in your "
                             "hand. Cast the spells one after another in the main phase and watch her heal the "
                             "wounded each time a spell is cast.");
    r.startTurnNumber = 2;
    // Raised from the preset 10 to help pay for three spells in a row. The phase stays the preset
    // main phase, in which the spells are cast.
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_neutral_burst_of_speed", "spell_neutral_sharpen_blade", "spell_white_041"};
    r.boardUnits = {mine("hero_king_hearts", {10, 7}), mine("unit_white_001", {10, 6}, 2),
                    mine("unit_white_007", {10, 8}, 2), mine("unit_white_011", {11, 7}, 3)};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave", "Hellfire Djinn: Flame Wave",
                         "The Hellfire Djinn stands at (9,7) with enemies on all four sides, a friend at (9,8) and a "
                         "wall at (6,7). On its battle turn, aim Flame Wave in each direction in turn and compare what "
                         "each line of three squares would hit.");
    // Taking three squares each way from (9,7): up meets an enemy at (8,7) and the wall at (6,7),
    // the third square; down meets one enemy at (10,7); left meets one at (9,5), the second
    // square; right meets the friend at (9,8) and then an enemy at (9,9). The player's champion at
    // (13,7) is four squares down and so outside the line.
    r.boardUnits = {mine("unit_black_043", {9, 7}),  enemy("unit_black_021", {8, 7}), enemy("unit_black_022", {10, 7}),
                    enemy("unit_black_021", {9, 5}), mine("unit_white_001", {9, 8}),  enemy("unit_black_022", {9, 9}),
                    enemy("token_wall", {6, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave_max_carnage", "Hellfire Djinn: Max Carnage (3 in a Line)",
                         "The Hellfire Djinn stands at (8,7) above three enemies in a column, two of them at low HP. "
                         "Send Flame Wave down the column and watch all three take the hit, the weak two falling.");
    // The enemies fill (9,7), (10,7) and (11,7), exactly the three squares below the djinn. The
    // last has no HP override, so it is the one expected to survive the hit.
    r.boardUnits = {mine("unit_black_043", {8, 7}), enemy("unit_black_021", {9, 7}, 2),
                    enemy("unit_black_022", {10, 7}, 3), enemy("unit_black_021", {11, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave_friendly_fire", "Hellfire Djinn: Friendly Fire Dilemma",
                         "The Hellfire Djinn stands at (9,7): on its left an enemy and then your own champion, moved "
                         "to (9,5); on its right two enemies; a friend above. Choose a direction and watch that the "
                         "wave hurts whatever stands in its line, your champion included.");
    // Takes the champion from the preset (13,7) to the second square on the djinn's left, behind
    // the enemy at (9,6). Going left hits one enemy and the champion; going right hits two
    // enemies.
    r.playerChampionPos = Position{9, 5};
    r.boardUnits = {mine("unit_black_043", {9, 7}), enemy("unit_black_021", {9, 6}), enemy("unit_black_021", {9, 8}),
                    enemy("unit_black_022", {9, 9}), mine("unit_white_001", {8, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave_water_block", "Hellfire Djinn: Water Blocks Line",
                         "The Hellfire Djinn stands at (9,8) with enemies at (9,9) and (9,11) and a water square at "
                         "(9,10) between them. Send Flame Wave to the right and watch it stop at the water, so "
                         "only the nearer enemy burns.");
    // The water is the second square to the right. The enemy at (9,11) is the third, since 8 + 3 =
    // 11, so it would be within reach without the water; that is what makes its survival
    // meaningful.
    r.tileOverrides = {tile({9, 10}, TileType::water)};
    r.boardUnits = {mine("unit_black_043", {9, 8}), enemy("unit_black_021", {9, 9}), enemy("unit_black_022", {9, 11})};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave_no_flow", "Hellfire Djinn: No Flow (Cannot Use)",
                         "The Hellfire Djinn stands at (9,7) beside two enemies, but you have no Flow. On its battle "
                         "turn, try Flame Wave: it must be refused and nobody may take damage.");
    // Enemies stand above and to the right within reach, so an attempt in either direction has a
    // target and should fail on the Flow alone.
    r.playerFlow = 0;
    r.boardUnits = {mine("unit_black_043", {9, 7}), enemy("unit_black_021", {8, 7}), enemy("unit_black_022", {9, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r = djinnRecord("battle_ability_flame_wave_edge", "Hellfire Djinn: Board Edge Truncation",
                         "The Hellfire Djinn stands at (9,1), one square from the board's left edge, with enemies at "
                         "(9,0) and (9,3). Aim Flame Wave to the left and watch the line end at the edge after one "
                         "square; aim it right and it runs its full three.");
    // From column 1 the line to the left has one square, column 0, before the board ends. To the
    // right it covers columns 2, 3 and 4, and the enemy stands on the middle one.
    r.boardUnits = {mine("unit_black_043", {9, 1}), enemy("unit_black_021", {9, 0}), enemy("unit_black_022", {9, 3})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& battleAbilityScenarios() {
  // Built on the first call and kept for the whole run, so callers may hold on to the reference.
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildBattleAbilityScenarios());
  return kList;
}

}  // namespace zv
