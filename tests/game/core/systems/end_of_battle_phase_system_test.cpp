/*
 * Runs the end-of-battle phase on small boards and compares the outcome with hand-worked numbers.
 * The EndOfBattle fixture joins a match, a system bound to that match's context and the list its
 * log callback fills. A test places its units, adjusts their hp and only then calls run(), since
 * the phase works on the unit list as it stands at that moment and units act in list order.
 * Outcomes are read from two places: hp on the units themselves, and the maps and messages in the
 * returned result. The tie-break tests build a whole match per seed instead, so every draw starts
 * from a fresh generator.
 */
#include "game/core/systems/end_of_battle_phase_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Goes through fromJson, so the value is read the way card data is. With no value given, the
// "value" key is still present and holds null.
CardEffect endOfBattle(const std::string& keyword, Json value = nullptr) {
  return CardEffect::fromJson({{"trigger", "end_of_battle_phase"}, {"effect", keyword}, {"value", std::move(value)}});
}

Json healSettings(bool excludeFullHp, bool randomOnTie, int amount = 2, int range = 1) {
  return {{"heal_amount", amount},
          {"aura_range", range},
          {"exclude_full_hp", excludeFullHp},
          {"random_on_tie", randomOnTie}};
}

// Shared setup for the healing and damage tests; EndOfBattleDamage extends it with parameters.
class EndOfBattle : public test::MatchTest {
 protected:
  EndOfBattle() {
    // The constructor body runs after system and lines are built, so the callback can append to
    // lines from the first logged line on.
    system.onLog = [this](const std::string& line) { lines.push_back(line); };
  }

  // The value is passed on unchecked, so a test can hand over a settings map, a bare integer or
  // text to exercise each way of reading it.
  UnitRef healer(Position at, Json value, Player side = Player::player1) {
    return match.unit(side, at, unitCard("Healer").effect(endOfBattle("heal_lowest_hp_ally", std::move(value))));
  }
  // The card sets the maximum, then hp is lowered on the unit itself, which gives a wounded ally
  // without any damage being dealt.
  UnitRef ally(Position at, int hp, int maxHp = 10, const std::string& name = "Ally") {
    UnitRef unit = match.unit(Player::player1, at, unitCard(name).hp(maxHp));
    unit->hp = hp;
    return unit;
  }
  EndOfBattlePhaseResult run() { return system.processEndOfBattlePhaseEffects(match->unitList()); }
  // Matches a whole line, so the prefix and the indentation after it must be exact.
  bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  // Needs the match from the base class, which is built before the members here.
  EndOfBattlePhaseSystem system = EndOfBattlePhaseSystem::forMatch(match->context());
  std::vector<std::string> lines;
};

TEST_F(EndOfBattle, TheHealerMendsItsMostWoundedNeighbour) {
  healer({7, 7}, healSettings(true, false, 3));
  const UnitRef scratched = ally({7, 8}, 8, 10, "Scratched");
  const UnitRef wounded = ally({8, 8}, 4, 10, "Wounded");
  const EndOfBattlePhaseResult result = run();
  // 4 + 3 = 7. Wounded has 4 points against Scratched's 8, so the whole heal goes to it and
  // Scratched gets no entry in the maps.
  EXPECT_EQ(wounded->hp, 7);
  EXPECT_EQ(scratched->hp, 8);
  EXPECT_EQ(result.healedByUnit, (tsl::ordered_map<std::string, int>{{wounded->instanceId, 3}}));
  EXPECT_EQ(result.vfxByUnit, (tsl::ordered_map<std::string, std::string>{{wounded->instanceId, "heal_pulse"}}));
  EXPECT_EQ(result.messages, std::vector<std::string>{"Healer healed Wounded for 3 HP"});
  EXPECT_TRUE(result.damageByUnit.empty());
  // Compares the full log in order. The candidate count is taken before the choice, so it reads 2
  // although one ally is healed.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[EndOfBattlePhaseSystem] Processing end_of_battle_phase effects for 3 units",
                       "[EndOfBattlePhaseSystem]   Processing heal_lowest_hp_ally from Healer",
                       "[EndOfBattlePhaseSystem]     Heal amount: 3, range: 1, excludeFullHp: true",
                       "[EndOfBattlePhaseSystem]     Found 2 candidates",
                       "[EndOfBattlePhaseSystem]     Healed Wounded for 3 HP",
                   }));
}

TEST_F(EndOfBattle, AHealNeverOverheals) {
  // A bare integer is the heal amount. 8 + 5 would be 13, so the cap at 10 leaves 2, and the
  // result records those 2 points gained, not the 5 offered.
  healer({7, 7}, 5);
  const UnitRef scratched = ally({7, 8}, 8);
  EXPECT_EQ(run().healedByUnit.at(scratched->instanceId), 2);
  EXPECT_EQ(scratched->hp, 10);
}

TEST_F(EndOfBattle, AHealerWhoseOnlyAllyIsAtFullHpHealsNobody) {
  healer({7, 7}, healSettings(true, true));
  const UnitRef full = ally({7, 8}, 10);
  const EndOfBattlePhaseResult result = run();
  EXPECT_TRUE(result.healedByUnit.empty());
  EXPECT_TRUE(result.messages.empty());
  EXPECT_TRUE(logged("[EndOfBattlePhaseSystem]     No valid targets found"));
}

TEST_F(EndOfBattle, AllowingFullAlliesHealsThemForNothing) {
  healer({7, 7}, healSettings(false, true));
  const UnitRef full = ally({7, 8}, 10);
  const EndOfBattlePhaseResult result = run();
  // A heal of nothing still counts as a heal: the ally gets an entry of 0 and a message, unlike
  // the excluded ally in the test above.
  EXPECT_EQ(result.healedByUnit, (tsl::ordered_map<std::string, int>{{full->instanceId, 0}}));
  EXPECT_EQ(result.messages, std::vector<std::string>{"Healer healed Ally for 0 HP"});
  EXPECT_TRUE(logged("[EndOfBattlePhaseSystem]     Heal amount: 2, range: 1, excludeFullHp: false"));
}

TEST_F(EndOfBattle, RangeIsChebyshevFromTheHealer) {
  // Distance is the larger of the row and column differences: {8, 8} is 1 away and {7, 9} is 2.
  // Two Away has the lowest hp, so it would be chosen if range were ignored.
  healer({7, 7}, healSettings(true, false));
  const UnitRef diagonal = ally({8, 8}, 6, 10, "Diagonal");
  const UnitRef twoAway = ally({7, 9}, 1, 10, "Two Away");
  run();
  EXPECT_EQ(diagonal->hp, 8);
  EXPECT_EQ(twoAway->hp, 1);
}

TEST_F(EndOfBattle, FewestPointsWinOverTheSmallestShare) {
  // Small is at 3 of 3 and Big at 4 of 10. Ranking by share would pick Big and raise it to 6;
  // ranking by points picks Small, because 3 is less than 4.
  healer({7, 7}, healSettings(false, false));
  const UnitRef small = ally({7, 8}, 3, 3, "Small");
  const UnitRef big = ally({7, 6}, 4, 10, "Big");
  run();
  EXPECT_EQ(small->hp, 3);  // chosen, though it cannot gain anything
  EXPECT_EQ(big->hp, 4);
}

TEST_F(EndOfBattle, WithoutRandomTiesTheEarlierAllyIsHealed) {
  healer({7, 7}, healSettings(true, false));
  const UnitRef first = ally({7, 8}, 5, 10, "First");
  const UnitRef second = ally({7, 6}, 5, 10, "Second");
  run();
  EXPECT_EQ(first->hp, 7);
  EXPECT_EQ(second->hp, 5);
}

TEST_F(EndOfBattle, TheHealerNeverHealsItselfOrAnotherSide) {
  const UnitRef self = healer({7, 7}, healSettings(true, false));
  // Healer and foe both sit at 1 hp within range, so either would be the pick if the ally filter
  // let it through.
  self->hp = 1;
  const UnitRef foe = match.unit(Player::player2, {7, 8});
  foe->hp = 1;
  const EndOfBattlePhaseResult result = run();
  EXPECT_TRUE(result.healedByUnit.empty());
  EXPECT_EQ(self->hp, 1);
  EXPECT_EQ(foe->hp, 1);
}

TEST_F(EndOfBattle, HealSettingsFallBackWhenTheValueIsNoMapOrInteger) {
  // The text is not parsed as a number. Amount 1, range 1 and the exclusion of full allies apply
  // instead, so 5 becomes 6 and not 9.
  healer({7, 7}, "4");
  const UnitRef wounded = ally({7, 8}, 5);
  run();
  EXPECT_EQ(wounded->hp, 6);
  EXPECT_TRUE(logged("[EndOfBattlePhaseSystem]     Heal amount: 1, range: 1, excludeFullHp: true"));
}

// Three equally wounded allies around a healer whose ties are drawn; the ally it picks.
std::string tieBreakTarget(std::uint64_t seed) {
  test::TestMatch match({.seed = seed});
  match.unit(Player::player1, {7, 7},
             unitCard("Healer").effect(endOfBattle("heal_lowest_hp_ally", healSettings(true, true))));
  for (const Position at : {Position{6, 7}, Position{7, 8}, Position{8, 7}}) match.unit(Player::player1, at)->hp = 4;
  EndOfBattlePhaseSystem system = EndOfBattlePhaseSystem::forMatch(match->context());
  // Relies on a heal having happened, as begin() of an empty map must not be dereferenced; three
  // wounded neighbours ensure it. The id is copied into the returned string before the temporary
  // result is gone.
  return system.processEndOfBattlePhaseEffects(match->unitList()).healedByUnit.begin()->first;
}

TEST(EndOfBattleTieBreak, AFixedMatchSeedPicksTheSameAllyOnEveryRun) {
  for (const std::uint64_t seed : {1ull, 7ull, 42ull, 20240611ull}) {
    const std::string first = tieBreakTarget(seed);
    for (int run = 0; run < 5; ++run) EXPECT_EQ(tieBreakTarget(seed), first) << "seed " << seed;
    // The draw comes from the end-of-battle generator derived from the match seed.
    Random expected = Random::derive(seed, "end_of_battle");
    // The healer is placed first and takes number 1, so the allies are 2 to 4 in placement order.
    // The drawn index 0 to 2 points into this list, so placing units in another order breaks the
    // check.
    const std::vector<std::string> ids = {"player1_unit_2", "player1_unit_3", "player1_unit_4"};
    EXPECT_EQ(first, ids[static_cast<std::size_t>(expected.nextInt(3))]) << "seed " << seed;
  }
}

TEST(EndOfBattleTieBreak, DifferentSeedsCanPickDifferentAllies) {
  std::vector<std::string> picks;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) picks.push_back(tieBreakTarget(seed));
  // std::unique drops only neighbouring duplicates, so equal ids have to be brought together
  // first.
  std::sort(picks.begin(), picks.end());
  EXPECT_GT(std::unique(picks.begin(), picks.end()) - picks.begin(), 1);
}

// One way of writing the effect's value, with the damage it must be read as.
struct DamageValueCase {
  // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  Json value;
  int damage;
  friend void PrintTo(const DamageValueCase& c, std::ostream* out) { *out << c.name; }
};

class EndOfBattleDamage : public EndOfBattle, public testing::WithParamInterface<DamageValueCase> {};

TEST_P(EndOfBattleDamage, StrikesEveryEnemyForTheValueRead) {
  match.unit(Player::player1, {12, 7}, unitCard("Storm").effect(endOfBattle("damage_all_enemies", GetParam().value)));
  const UnitRef near = match.unit(Player::player2, {11, 7}, unitCard("Near Foe").def(5));
  const UnitRef far = match.unit(Player::player2, {1, 1}, unitCard("Far Foe"));
  const UnitRef friendUnit = match.unit(Player::player1, {12, 8});
  const EndOfBattlePhaseResult result = run();
  const int d = GetParam().damage;
  EXPECT_EQ(near->hp, 10 - d);  // defence plays no part
  EXPECT_EQ(far->hp, 10 - d);
  EXPECT_EQ(friendUnit->hp, 10);
  // Cases that deal nothing still expect an entry of 0 and a message for each enemy, so zero
  // damage is reported and not skipped.
  EXPECT_EQ(result.damageByUnit, (tsl::ordered_map<std::string, int>{{near->instanceId, d}, {far->instanceId, d}}));
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Storm dealt " + std::to_string(d) + " damage to Near Foe",
                                                       "Storm dealt " + std::to_string(d) + " damage to Far Foe"}));
}

// Reals are cut towards zero, "amount" wins over "damage" when both are present, and negative
// values become 0 so that a strike cannot heal.
INSTANTIATE_TEST_SUITE_P(
    EndOfBattle, EndOfBattleDamage,
    testing::Values(DamageValueCase{"Integer", 3, 3}, DamageValueCase{"RealIsTruncated", 2.7, 2},
                    DamageValueCase{"DamageEntry", Json{{"damage", 3}}, 3},
                    DamageValueCase{"AmountEntryComesFirst", Json{{"damage", 3}, {"amount", 1}}, 1},
                    DamageValueCase{"TextDealsNothing", "2", 0}, DamageValueCase{"MissingDealsNothing", nullptr, 0},
                    DamageValueCase{"ANegativeValueDealsNothing", -3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndOfBattle, DamageStopsAtZeroHp) {
  match.unit(Player::player1, {12, 7}, unitCard("Storm").effect(endOfBattle("damage_all_enemies", 5)));
  const UnitRef frail = match.unit(Player::player2, {2, 7}, unitCard("Frail"));
  frail->hp = 3;
  // The recorded number is the damage dealt, 5, though only 3 points were left to lose.
  EXPECT_EQ(run().damageByUnit.at(frail->instanceId), 5);
  EXPECT_EQ(frail->hp, 0);
}

TEST_F(EndOfBattle, ADamageImmuneEnemyKeepsItsHpAndGetsNoNumber) {
  match.unit(Player::player1, {12, 7}, unitCard("Storm").effect(endOfBattle("damage_all_enemies", 2)));
  const UnitRef warded = match.unit(Player::player2, {2, 7}, unitCard("Warded"));
  warded->addStatusEffect("damage_immune");
  const EndOfBattlePhaseResult result = run();
  EXPECT_EQ(warded->hp, 10);
  // Immunity leaves no entry at all, whereas a strike of 0 on an ordinary enemy is recorded as 0.
  EXPECT_TRUE(result.damageByUnit.empty());
  EXPECT_TRUE(result.messages.empty());
}

TEST_F(EndOfBattle, ANeutralStormStrikesBothPlayers) {
  // For a neutral unit both players are enemies, while another neutral, the wolf, is spared.
  match.neutral({7, 7}, unitCard("Tempest").effect(endOfBattle("damage_all_enemies", 1)));
  const UnitRef one = match.unit(Player::player1, {12, 7});
  const UnitRef two = match.unit(Player::player2, {2, 7});
  const UnitRef wolf = match.neutral({7, 1});
  run();
  EXPECT_EQ(one->hp, 9);
  EXPECT_EQ(two->hp, 9);
  EXPECT_EQ(wolf->hp, 10);
}

TEST_F(EndOfBattle, UnitsActInOrderAndTheFallenNeitherActNorAreTouched) {
  match.unit(Player::player1, {12, 7}, unitCard("Storm").effect(endOfBattle("damage_all_enemies", 4)));
  // Struck to 0 by the storm before its turn comes: it neither strikes back nor is healed.
  const UnitRef counter =
      match.unit(Player::player2, {2, 7}, unitCard("Counter").effect(endOfBattle("damage_all_enemies", 3)));
  // Exactly the storm's damage, so the unit is at 0 when its own turn comes.
  counter->hp = 4;
  const UnitRef downed = match.unit(Player::player2, {2, 8}, unitCard("Downed"));
  downed->hp = 0;
  const UnitRef medic = healer({3, 7}, healSettings(true, false), Player::player2);
  const EndOfBattlePhaseResult result = run();
  // The first unit in the list is the storm; its full hp shows that Counter never struck back.
  EXPECT_EQ(match->unitList().front()->hp, 10);
  EXPECT_EQ(counter->hp, 0);
  EXPECT_EQ(downed->hp, 0);
  EXPECT_EQ(medic->hp, 6);
  // Downed was at 0 before the phase began and gets no entry, while the medic is hit for 4 and
  // keeps 6.
  EXPECT_EQ(result.damageByUnit,
            (tsl::ordered_map<std::string, int>{{counter->instanceId, 4}, {medic->instanceId, 4}}));
  EXPECT_TRUE(result.healedByUnit.empty());  // its only neighbour is down
}

TEST_F(EndOfBattle, SeveralHitsOnOneUnitAddUpAndKeepEveryLine) {
  // Both effects sit on one card: 1 + 2 gives a single total of 3 for the foe, while the messages
  // stay separate.
  match.unit(
      Player::player1, {12, 7},
      unitCard("Storm").effect(endOfBattle("damage_all_enemies", 1)).effect(endOfBattle("damage_all_enemies", 2)));
  const UnitRef foe = match.unit(Player::player2, {2, 7}, unitCard("Foe"));
  const EndOfBattlePhaseResult result = run();
  EXPECT_EQ(result.damageByUnit.at(foe->instanceId), 3);
  EXPECT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(foe->hp, 7);
}

TEST_F(EndOfBattle, AnUnknownKeywordIsLoggedAndTheRestStillRun) {
  // The unknown effect comes first on the same card, so a phase that stopped there would leave the
  // foe at 10.
  match.unit(Player::player1, {12, 7},
             unitCard("Storm").effect(endOfBattle("summon_rain", 1)).effect(endOfBattle("damage_all_enemies", 1)));
  const UnitRef foe = match.unit(Player::player2, {2, 7}, unitCard("Foe"));
  run();
  EXPECT_TRUE(logged("[EndOfBattlePhaseSystem]     Unknown end_of_battle_phase effect: summon_rain"));
  EXPECT_EQ(foe->hp, 9);
}

}  // namespace
}  // namespace zv
