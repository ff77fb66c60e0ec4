/*
 * Builds five main-phase boards that differ only in the golem's HP and the player's gold, to test
 * an ability that trades one for the other. A single helper makes each complete record from those
 * two numbers and its texts, and the list is frozen on first use.
 */
#include "scenarios/definitions/coin_forge_scenarios.h"

#include <optional>
#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// The golem at (11,7) in the main phase, with its HP override and the player's gold.
ScenarioDefinition coinForgeRecord(std::string id, std::string name, std::optional<int> golemHp, int gold,
                                   std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Coin Forge (Gold)", std::move(description));
  // The golem's HP comes before the gold in the parameters, and swapped numbers would still
  // compile. An empty HP sets no override.
  record.autoAdvancePhase = true;
  record.playerGold = gold;
  record.boardUnits = {scenario_catalogue::mine("unit_neutral_coin_forge_golem", {11, 7}, golemHp)};
  return record;
}

std::vector<ScenarioDefinition> buildCoinForgeScenarios() {
  std::vector<ScenarioDefinition> records;
  // 4 HP and 5 gold should become 7 HP and 2 gold.
  records.push_back(coinForgeRecord("coin_forge_basic", "Coin-Forge Golem: Basic Heal", 4, 5,
                                    "The Coin-Forge Golem stands at (11,7) at 4 HP and you have 5 gold. Use Reforge in "
                                    "the main phase and watch 3 gold turn into 3 HP."));
  // 2 gold is one short of the price of 3.
  records.push_back(coinForgeRecord("coin_forge_insufficient_gold", "Coin-Forge Golem: Insufficient Gold", 3, 2,
                                    "The golem stands at (11,7) at 3 HP but you have only 2 gold. Try Reforge: it must "
                                    "be refused, and neither the gold nor the HP may change."));
  // 10 gold would pay for three uses, so the second refusal cannot be for lack of gold.
  records.push_back(coinForgeRecord("coin_forge_once_per_main", "Coin-Forge Golem: Once Per Main Phase", 2, 10,
                                    "The golem stands at (11,7) at 2 HP with 10 gold in your purse. Use Reforge once, "
                                    "then try again in the same main phase: the second use must be refused."));
  // No HP override is given, so the golem starts unhurt, with gold to spare.
  records.push_back(coinForgeRecord("coin_forge_full_hp_gate", "Coin-Forge Golem: Full HP Gate", std::nullopt, 10,
                                    "The golem stands at (11,7) unhurt, with 10 gold to spend. Try Reforge and check "
                                    "that a golem at full HP does not pay gold for nothing."));
  // Two uses cost 6 of the 12 gold and raise the golem from 1 to 4 and then to 7 HP.
  records.push_back(
      coinForgeRecord("coin_forge_cross_turn", "Coin-Forge Golem: Cross-Turn Re-arm", 1, 12,
                      "The golem stands at (11,7) at 1 HP with 12 gold. Use Reforge, play on to your next "
                      "main phase and use it again: the ability re-arms each main phase."));
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& coinForgeScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildCoinForgeScenarios());
  return kList;
}

}  // namespace zv
