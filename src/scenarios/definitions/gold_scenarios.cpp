/*
 * Builds the boards for testing how gold is earned, stolen and spent. A chain of helpers narrows
 * the shared preset step by step: first to a battle-phase record, then to one with the champion
 * near the enemy lines or one with a hero carrying the dagger. Each block adds its units and both
 * purses where they matter, and two of them replace the passive opponent with a script that
 * attacks. Some helpers already place units, so whether a block assigns or appends to the unit
 * list matters. The list is frozen on first use.
 */
#include "scenarios/definitions/gold_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

constexpr const char* kGoldCategory = "Gold System";
constexpr const char* kDaggerCategory = "Counterfeiter's Dagger (Gold)";
constexpr const char* kGoblin = "unit_neutral_greedy_goblin";
// A castle's card id that is placed as an ordinary board unit; see placeMerchantCastle.
constexpr const char* kMerchantCastle = "castle_jack_diamonds";

// Starts in the battle phase, where the kills happen, and gives the opponent 10 Flow in place of
// the preset 5. The category defaults to the general gold one; only daggerRecord passes another.
ScenarioDefinition goldRecord(std::string id, std::string name, std::string description,
                              const char* category = kGoldCategory) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), category, std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  return record;
}

// The player's champion moved up to (7,7), next to the enemies it is meant to kill.
ScenarioDefinition goldKillRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record = goldRecord(std::move(id), std::move(name), std::move(description));
  // Six rows up from the preset (13,7), so the enemies placed in rows 5, 6 and 8 are close at
  // hand.
  record.playerChampionPos = Position{7, 7};
  return record;
}

// The Queen of Hearts at (13,7) with the dagger, in place of the player's champion.
ScenarioDefinition daggerRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record = goldRecord(std::move(id), std::move(name), std::move(description), kDaggerCategory);
  // The preset champion stands on (13,7), the very square the queen takes, so it is removed before
  // she is placed.
  record.playerChampionPos.reset();
  record.boardUnits = {
      scenario_catalogue::mine("hero_queen_hearts", {13, 7}, std::nullopt, {"item_counterfeiters_dagger"})};
  return record;
}

// The Merchant's Stronghold as a board unit at (13,5), in place of the player's castle.
void placeMerchantCastle(ScenarioDefinition& record) {
  // Clears the preset castle at (14,7), so that the stronghold is the player's castle on this
  // board. The unit is appended, not assigned: call this after the block has set its own units, or
  // that assignment would drop the castle.
  record.playerCastlePos.reset();
  record.boardUnits.push_back(scenario_catalogue::mine(kMerchantCastle, {13, 5}));
}

// One attack on an adjacent enemy followed by a pass. "Enemy" is seen from player 2's side, so the
// target is a unit of the player's. The card id is that of the Cutthroat, which the board has to
// contain for the script to have its attacker.
ScenarioAISettings goldScript(std::string label) {
  return ScenarioAISettings::scriptedP2(
      {ScenarioAction::attackDynamic(std::move(label), ScenarioTargetType::adjacentEnemy, "unit_black_025", "slash"),
       ScenarioAction::pass("Done")});
}

// The general gold boards come first and the dagger boards last; the list keeps this order. Each
// `r` is moved away at the end of its block.
std::vector<ScenarioDefinition> buildGoldScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = goldKillRecord("gold_basic_kill", "Gold: Basic Kill Reward",
                            "Your champion stands at (7,7) below an enemy Lantern Bearer at 1 HP. Kill it and watch "
                            "its small bounty arrive in your gold.");
    // Directly above the champion at (7,7), and at 1 HP so that one hit should be enough.
    r.boardUnits = {enemy("unit_white_007", {6, 7}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldKillRecord("gold_expensive_kill", "Gold: High-Value Kill",
                            "Your champion stands at (7,7) below an enemy Abyssal Drake brought down to 1 HP. Kill it "
                            "and compare its bounty with a cheap unit's.");
    // Two rows above the champion, not next to it as in the basic kill, so there is one empty
    // square between them.
    r.boardUnits = {enemy("unit_black_038", {5, 7}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldKillRecord("gold_accumulation", "Gold: Accumulation Across Kills",
                            "Three enemies at 1 HP stand in row 6 above your champion at (7,7). Kill them one after "
                            "another and watch each bounty add to the gold already earned.");
    // All three touch the champion's square, one straight above and two diagonally, so the kills
    // need no walking in between.
    r.boardUnits = {enemy("unit_black_021", {6, 6}, 1), enemy("unit_black_022", {6, 7}, 1),
                    enemy("unit_black_021", {6, 8}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_no_self_kill", "Gold: No Gold From Self-Kill",
                        "Two of your own units stand at 1 HP and Plague Storm is in your hand with 15 Flow. Let your "
                        "own units fall and check that no gold is paid for them.");
    // Goes back to the main phase that goldRecord replaced, since the test begins with a spell
    // from the hand, and raises the Flow from 10 to 15.
    r.startPhase = GamePhase::mainPhase;
    r.playerFlow = 15;
    r.playerHandCardIds = {"spell_black_048"};
    // Both units belong to the player and no enemy unit is placed, so a bounty paid here could not
    // be mistaken for one from an enemy unit.
    r.boardUnits = {mine("unit_white_001", {10, 6}, 1), mine("unit_white_007", {10, 8}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldKillRecord("gold_token_bounties", "Gold: Token Bounties",
                            "A Sentry Ward, a Zombie and a Fire Totem stand at 1 HP in row 6 above your champion. Kill "
                            "the three tokens and check the bounty each of them pays.");
    // One token of each kind at 1 HP, on the same three squares as the accumulation board, so each
    // bounty can be read off separately.
    r.boardUnits = {enemy("token_sentry_ward", {6, 6}, 1), enemy("token_zombie", {6, 7}, 1),
                    enemy("token_fire_totem", {6, 8}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r =
        goldKillRecord("gold_counter_kill", "Gold: Counter-Kill Gold",
                       "The strong enemy Dread Knight stands at (6,7), right next to your champion at (7,7). Let it "
                       "attack and fall to the counter damage, and check who is paid the bounty.");
    // Left without an HP override, unlike the targets on the other kill boards: it is meant to
    // attack first and fall to the counter damage.
    r.boardUnits = {enemy("unit_black_033", {6, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_persistence", "Gold: Persists Across Turns",
                        "You start with 5 gold and the opponent with 3; your squire at (8,7) faces an enemy at 1 HP at "
                        "(7,7). Kill it, play on through the next turns and check that both purses keep their gold.");
    // The two purses start at different amounts, 5 and 3, so a mix-up between the players would
    // show.
    r.playerGold = 5;
    r.aiGold = 3;
    r.boardUnits = {mine("unit_white_001", {8, 7}), enemy("unit_black_021", {7, 7}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldKillRecord("gold_champion_bounty", "Gold: Champion Bounty (10g)",
                            "The enemy champion is moved to (8,7), right below your champion at (7,7). Defeat it and "
                            "watch the champion bounty of 10 gold arrive.");
    // Brings the enemy champion down from the preset (1,7) to the square below the player's. No
    // other unit is needed on this board.
    r.aiChampionPos = Position{8, 7};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_ai_earns", "Gold: AI Earns Gold From Kills",
                        "The opponent's Cutthroat at (7,7) is scripted to kill your squire at 1 HP beside it with a "
                        "slash. Watch the kill and check that the opponent's gold goes up.");
    // The Cutthroat is the unit named in the script, and the squire below it at 1 HP is the
    // adjacent target it looks for.
    r.boardUnits = {enemy("unit_black_025", {7, 7}), mine("unit_white_001", {8, 7}, 1)};
    // Replaces the passive settings, with which the opponent would only pass and the kill would
    // not happen.
    r.aiSettings = goldScript("Kill adjacent player unit for gold");
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_double_ko", "Gold: Double KO - Both Earn Gold",
                        "Two units at 1 HP face each other at (8,7) and (7,7). Attack so that both fall in the "
                        "exchange and check that both sides earn a bounty.");
    // Both are at 1 HP, so the blow and its counter can each kill; with more HP on either side
    // only one bounty would be due.
    r.boardUnits = {mine("unit_white_001", {8, 7}, 1), enemy("unit_black_021", {7, 7}, 1)};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_black_market_ability", "Gold: Black Market (Merchant's Stronghold)",
                        "Your castle is the Merchant's Stronghold at (13,5) and you have 5 gold. Use its Black Market "
                        "in the main phase and watch 5 gold buy you a card, once per turn.");
    r.startPhase = GamePhase::mainPhase;
    // Exactly the price of one card, so the purse should be empty after the purchase.
    r.playerGold = 5;
    placeMerchantCastle(r);
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_greedy_goblin_basic", "Greedy Goblin: Basic Gold Transfer",
                        "An enemy Greedy Goblin at 1 HP stands at (8,7) above your squire, and the opponent holds 10 "
                        "gold. Kill the goblin and watch half the opponent's hoard move to you.");
    // Half of 10 is 5, so the opponent should be left with 5 gold and the player should gain 5
    // besides any ordinary bounty.
    r.aiGold = 10;
    r.boardUnits = {enemy(kGoblin, {8, 7}, 1), mine("unit_white_001", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_greedy_goblin_no_hoard", "Greedy Goblin: No Hoard, No Transfer",
                        "The same goblin and squire, but the opponent has no gold. Kill the goblin and check that no "
                        "gold moves beyond the usual bounty.");
    // States the empty purse outright, because it is the point of this board: half of nothing is
    // nothing, and only the usual bounty may arrive.
    r.aiGold = 0;
    r.boardUnits = {enemy(kGoblin, {8, 7}, 1), mine("unit_white_001", {9, 7})};
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_greedy_goblin_reverse", "Greedy Goblin: Reverse Direction (AI kills your goblin)",
                        "Your own Greedy Goblin stands at (8,7) at 1 HP while you hold 20 gold, and the opponent's "
                        "Cutthroat beside it is scripted to kill it. Watch half of your hoard go to the opponent.");
    // The hoard is now the player's: half of 20 is 10, which should go to the opponent when the
    // goblin falls.
    r.playerGold = 20;
    r.boardUnits = {mine(kGoblin, {8, 7}, 1), enemy("unit_black_025", {7, 7})};
    // Written out instead of using goldScript because this attack names no ability, while
    // goldScript asks for "slash".
    r.aiSettings = ScenarioAISettings::scriptedP2(
        {ScenarioAction::attackDynamic("Kill the player's Greedy Goblin", ScenarioTargetType::adjacentEnemy,
                                       "unit_black_025"),
         ScenarioAction::pass("Done")});
    records.push_back(std::move(r));
  }
  {
    auto r = goldRecord("gold_greedy_goblin_double", "Greedy Goblin: Two Goblins, Two Transfers",
                        "Two enemy Greedy Goblins at 1 HP stand at (8,6) and (8,8) above two of your units, and the "
                        "opponent holds 20 gold. Kill both and watch the second transfer take half of what the first "
                        "left.");
    // The transfers are worked out one after the other: the first kill takes 10 of 20, the second
    // 5 of the remaining 10. The player gains 15 in all and the opponent keeps 5, not 0.
    r.aiGold = 20;
    // Each goblin has a unit of the player's directly below it, so both can be killed without
    // moving.
    r.boardUnits = {enemy(kGoblin, {8, 6}, 1), enemy(kGoblin, {8, 8}, 1), mine("unit_white_001", {9, 6}),
                    mine("unit_white_007", {9, 8})};
    records.push_back(std::move(r));
  }
  {
    auto r =
        goldRecord("gold_earn_and_spend", "Gold: Earn Then Spend (Full Loop)",
                   "Your castle is the Merchant's Stronghold at (13,5), and your squire at (9,7) faces an enemy at "
                   "1 HP. Kill it for its bounty in the battle phase, then spend the gold on the Black Market in "
                   "your next main phase.");
    // This assignment has to come before placeMerchantCastle, which appends the castle to these
    // units. The player's gold is not set, so the purchase depends on what the kill earns.
    r.boardUnits = {enemy("unit_black_021", {8, 7}, 1), mine("unit_white_001", {9, 7})};
    placeMerchantCastle(r);
    records.push_back(std::move(r));
  }
  {
    auto r = daggerRecord("dagger_drain_champion_hit", "Counterfeiter's Dagger: Champion Hit",
                          "The Queen of Hearts at (13,7) carries the Counterfeiter's Dagger, and the enemy champion is "
                          "moved right next to her at (12,7); the opponent holds 5 gold. Strike the champion and watch "
                          "gold move from the opponent to you.");
    r.aiGold = 5;
    // Next to the queen at (13,7). The unit list is left alone, since daggerRecord has already put
    // her on it.
    r.aiChampionPos = Position{12, 7};
    records.push_back(std::move(r));
  }
  {
    auto r = daggerRecord("dagger_drain_castle_hit", "Counterfeiter's Dagger: Castle Hit",
                          "The Queen of Hearts at (13,7) carries the Counterfeiter's Dagger, and the enemy castle is "
                          "moved right next to her at (12,7); the opponent holds 5 gold. Attack the castle and watch "
                          "gold move from the opponent to you.");
    r.playerGold = 0;
    r.aiGold = 5;
    // Only the castle is moved here; the enemy champion stays at its preset (1,7), so a theft can
    // be put down to the castle hit.
    r.aiCastlePos = Position{12, 7};
    records.push_back(std::move(r));
  }
  {
    auto r = daggerRecord("dagger_no_drain_normal_unit", "Counterfeiter's Dagger: No Drain on Normal Unit",
                          "The Queen of Hearts at (13,7) carries the dagger and a plain enemy unit at 5 HP stands at "
                          "(12,7); the opponent holds 5 gold. Strike the unit and check that no gold is stolen.");
    r.aiGold = 5;
    // Appended, since assigning the list would remove the queen and her dagger. The enemy champion
    // and castle stay at their far presets, so this plain unit is the one target at hand.
    r.boardUnits.push_back(enemy("unit_black_021", {12, 7}, 5));
    records.push_back(std::move(r));
  }
  {
    auto r = daggerRecord("dagger_drain_zero_gold", "Counterfeiter's Dagger: Drain at 0 Opponent Gold",
                          "The Queen of Hearts at (13,7) carries the dagger and the enemy champion stands at (12,7), "
                          "but the opponent has no gold. Strike the champion and check that nothing is stolen and "
                          "no purse goes below zero.");
    // The same strike as on the champion board but with an empty purse, to test the lower limit of
    // the theft.
    r.aiGold = 0;
    r.aiChampionPos = Position{12, 7};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& goldScenarios() {
  // The build runs on the first call; later calls return the same frozen list.
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildGoldScenarios());
  return kList;
}

}  // namespace zv
