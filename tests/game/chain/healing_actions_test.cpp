/*
 * Runs the healing actions through the resolver and checks the hit points, the message and the
 * healing numbers shown for them. Most cases heal the Cleric, whose ceiling is 10, or use it as
 * the source. A number is shown only for a real rise, so heals that change nothing, or that lower
 * an overhealed unit, leave the display empty. One action delays its numbers through the
 * scheduler, and those cases must advance the virtual time before reading them. The final table
 * covers links whose unit has left the board.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::LinkOptions;
using test::makeLink;
using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

class HealingActions : public ResolverTest {
 protected:
  HealingActions() {
    withPresentation();
    // Gives the resolver the virtual clock, so delayed numbers appear only when a test advances
    // it.
    resolver.scheduler = &scheduler;
  }

  EffectResolutionResult resolveWithOverheal(std::string action, Json value, LinkOptions options) {
    ChainLink link = makeLink(std::move(action), std::move(value), std::move(options));
    // The effect is copied, changed and wrapped again, and the link is then pointed at the new
    // one. The effect that makeLink built stays untouched.
    ActivatableEffect effect = *link.effect;
    effect.overheal = true;
    link.effect = makeActivatableEffect(std::move(effect));
    return resolve(link);
  }

  // The healing numbers shown, as "<unit id>+<amount>", in the order shown.
  std::vector<std::string> healingShown() const {
    std::vector<std::string> shown;
    for (const auto& [id, event] : hitsplats.hitsplats()) {
      // Other kinds of hitsplat are left out. One without a value would appear as "+0", so a
      // missing amount shows up in a comparison instead of being hidden.
      if (event.type == HitsplatType::healing)
        shown.push_back(event.unitInstanceId + "+" + std::to_string(event.value.value_or(0)));
    }
    return shown;
  }

  // Initialised after the base fixture and before the constructor body, so the match already
  // exists and every test starts with this unit on the board at full health.
  UnitRef cleric = match.unit(Player::player1, {10, 7}, unitCard("Cleric"));
};

// 8 + 5 would be 13, the ceiling holds it at 10, and both the message and the number shown give
// the rise of 2 instead of the 5 asked for.
TEST_F(HealingActions, HealTargetStopsAtTheCeilingAndNamesTheRise) {
  cleric->hp = 8;
  const auto result = resolve("heal_target", 5, {.target = cleric});
  EXPECT_EQ(result.message, "Healed Cleric for 2 HP");
  EXPECT_EQ(cleric->hp, 10);
  EXPECT_EQ(healingShown(), (std::vector<std::string>{cleric->instanceId + "+2"}));
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().effectId, "heal_burst");
}

TEST_F(HealingActions, RisesAtTheEndsOfTheIntRangeHoldInsideIt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // From the lowest hit points a rule can leave, the largest heal rises by more than an int holds;
  // the rise shown stops at the largest.
  cleric->hp = kMin;
  // The plain sum of the two limits is -1, yet the unit must end at 0, so the result has a lower
  // bound as well as a ceiling. Rising from the minimum to 0 is 2147483648, one more than an int
  // holds, and the message therefore stops at 2147483647.
  EXPECT_EQ(resolve("heal_target", kMax, {.target = cleric}).message,
            "Healed Cleric for " + std::to_string(kMax) + " HP");
  EXPECT_EQ(cleric->hp, 0);
  cleric->hp = kMax;
  // With overheal the ceiling of 10 does not apply, and the int range itself is the limit. Adding
  // to the maximum must leave it in place instead of wrapping to a negative number.
  EXPECT_EQ(resolveWithOverheal("heal_target", kMax, {.target = cleric}).message, "Healed Cleric for 0 HP");
  EXPECT_EQ(cleric->hp, kMax);
  // Bringing an overhealed unit down to its ceiling is no heal at all.
  EXPECT_EQ(resolve("heal_target", 1, {.target = cleric}).message, "Healed Cleric for 0 HP");
  EXPECT_EQ(cleric->hp, 10);
  // Three heals ran but only the first one raised anything, so a single number is expected.
  EXPECT_EQ(healingShown(), (std::vector<std::string>{cleric->instanceId + "+" + std::to_string(kMax)}));
}

TEST_F(HealingActions, HealTargetWithOverhealGoesPastTheCeiling) {
  cleric->hp = 8;
  EXPECT_EQ(resolveWithOverheal("heal_target", 5, {.target = cleric}).message, "Healed Cleric for 5 HP");
  EXPECT_EQ(cleric->hp, 13);
}

TEST_F(HealingActions, AHealWithoutOverhealBringsAnOverhealedUnitDownWithoutShowingIt) {
  // 12 + 1 is 13, which the ceiling cuts to 10. The change is -2, and the message must give 0 for
  // it, not a negative heal.
  cleric->hp = 12;
  const auto result = resolve("heal_target", 1, {.target = cleric});
  EXPECT_EQ(cleric->hp, 10);
  EXPECT_EQ(result.message, "Healed Cleric for 0 HP");
  EXPECT_TRUE(healingShown().empty());
}

TEST_F(HealingActions, HealAllAlliesHealsTheChampionAndSkipsBuildings) {
  const UnitRef champion = match.champion(Player::player1, {13, 7});
  const UnitRef castle = match.castle(Player::player1, {13, 10});
  const UnitRef enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  champion->hp = 15;
  castle->hp = 20;
  enemy->hp = 5;
  cleric->hp = 9;

  const auto result = resolve("heal_all_allies", 3);

  // The message gives the amount asked for, not what each unit gained: the Cleric rises by 1 from
  // 9 and the champion by 3, and the numbers shown carry those real rises.
  EXPECT_EQ(result.message, "Healed 2 allies for 3 HP");
  EXPECT_EQ(champion->hp, 18);
  EXPECT_EQ(cleric->hp, 10);
  EXPECT_EQ(castle->hp, 20);
  EXPECT_EQ(enemy->hp, 5);
  EXPECT_EQ(healingShown(), (std::vector<std::string>{cleric->instanceId + "+1", champion->instanceId + "+3"}));
}

TEST_F(HealingActions, HealLowestAllyPicksTheFewestHitPointsEvenAtFullHealth) {
  const UnitRef imp = match.unit(Player::player1, {10, 9}, unitCard("Imp").hp(2));
  const UnitRef knight = match.unit(Player::player1, {10, 11}, unitCard("Knight"));
  knight->hp = 5;

  // The choice goes by current hit points, not by damage taken. The Imp is at its full 2 and still
  // wins over the Knight, who is wounded at 5. Without a value the heal is 0, so nothing else
  // changes.
  const auto result = resolve("heal_lowest_ally", nullptr, {.source = cleric});

  EXPECT_EQ(result.message, "Healed Imp (lowest HP ally) for 0 HP");
  EXPECT_EQ(imp->hp, 2);
  EXPECT_EQ(knight->hp, 5);
  EXPECT_TRUE(healingShown().empty());
  // Now the Imp is the source. It has the fewest hit points but is passed over, which shows that
  // the source never counts as its own ally, and the Knight is healed. The second key behaves like
  // the first.
  EXPECT_EQ(resolve("heal_lowest_hp_ally", 3, {.source = imp}).message, "Healed Knight (lowest HP ally) for 3 HP");
}

TEST_F(HealingActions, HealLowestAllyWithoutAnotherAllySucceedsEmpty) {
  // The castle is friendly and on the board, but it must not count as an ally to heal.
  match.castle(Player::player1, {13, 10});
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("heal_lowest_ally", 4, {.source = cleric}).message, "No ally to heal");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(HealingActions, HealEquippedUnitReportsTheRise) {
  const CardRef potion = unitCard("Potion").card([](CardModel& card) {
    card.vfxConfig = Json{{"activate", {{"vfx_id", "potion_glow"}}}};
  });
  cleric->hp = 4;
  const auto result = resolve("heal_equipped_unit", 3, {.target = cleric, .sourceCard = potion});
  EXPECT_EQ(result.message, "Healed Cleric for 3 HP (Health Potion)");
  EXPECT_EQ(result.data, (Json{{"healed", 3}}));
  // The effect id comes from the "activate" phase of the source card, not from the healed unit's
  // card.
  EXPECT_EQ(vfx.calls.back().effectId, "potion_glow");
  EXPECT_EQ(hitsplats.hitsplats().size(), 1u);
}

TEST_F(HealingActions, HealAdjacentHealsATwoCellAllyOncePerCellAtOnce) {
  // Covers {9, 6} and {9, 7}, one of which touches the Cleric only diagonally, so diagonal
  // neighbours count.
  const UnitRef wagon = match.unit(Player::player1, {9, 6}, unitCard("Wagon").hp(20).size(2, 1));
  const UnitRef raider = match.unit(Player::player2, {11, 7}, unitCard("Raider"));
  wagon->hp = 10;
  raider->hp = 5;
  cleric->hp = 5;

  const auto result = resolve("heal_adjacent", nullptr, {.source = cleric});

  // Deliberate: the wagon touches the cell above and the one up-left, so it is healed twice.
  EXPECT_EQ(result.message, "Cleric healed 2 adjacent allies for 2 HP");
  // Without a value the heal is 2 per touching cell: 10 + 2 + 2 = 14. The enemy next to the Cleric
  // and the wounded Cleric itself keep their 5.
  EXPECT_EQ(wagon->hp, 14);
  EXPECT_EQ(raider->hp, 5);
  EXPECT_EQ(cleric->hp, 5);
  EXPECT_EQ(healingShown().size(), 2u);
  EXPECT_TRUE(logged("Healed Wagon for 2 HP"));
}

TEST_F(HealingActions, HealAdjacentWithNobodyToHealSucceedsEmpty) {
  EXPECT_EQ(resolve("heal_adjacent", 2, {.source = cleric}).message,
            "Cleric heal resolved but no adjacent allies to heal");
}

TEST_F(HealingActions, HealSelfAndAdjacentShowsItsNumbersAfterHalfASecond) {
  // The log is attached by the test so that the single entry written by the heal can be counted.
  match->actionLog = std::make_shared<GameActionLog>();
  const UnitRef squire = match.unit(Player::player1, {11, 8}, unitCard("Squire"));
  squire->hp = 5;

  const auto result = resolve("heal_self_and_adjacent", 3, {.source = cleric});

  // Deliberate: the result keeps "self and" although only the neighbour rose.
  EXPECT_EQ(result.message, "Cleric healed self and 1 adjacent allies for 3 HP");
  EXPECT_EQ(match->messages.back(), "  → Cleric Flow Resonance: healed 1 adjacent ally for 3 HP");
  EXPECT_EQ(match->actionLog->size(), 1u);
  // The hit points are already up before the clock moves; only the display waits. At 499
  // milliseconds nothing may be shown, and the next millisecond brings the number.
  EXPECT_EQ(squire->hp, 8);
  scheduler.advanceBy(499);
  EXPECT_TRUE(healingShown().empty());
  scheduler.advanceBy(1);
  EXPECT_EQ(healingShown(), (std::vector<std::string>{squire->instanceId + "+3"}));
}

TEST_F(HealingActions, HealSelfAndAdjacentNamesSelfAndAllies) {
  const UnitRef left = match.unit(Player::player1, {10, 6}, unitCard("Left"));
  const UnitRef right = match.unit(Player::player1, {10, 8}, unitCard("Right"));
  cleric->hp = 9;
  left->hp = 1;
  right->hp = 1;

  // Without a value this action heals 1, unlike the 2 of heal_adjacent. The Cleric goes from 9 to
  // 10, so this time the match message names it along with both neighbours, and three numbers
  // follow.
  resolve("heal_self_and_adjacent", nullptr, {.source = cleric});

  EXPECT_EQ(match->messages.back(), "  → Cleric Flow Resonance: healed self and 2 adjacent allies for 1 HP");
  scheduler.advanceBy(500);
  EXPECT_EQ(healingShown().size(), 3u);
}

TEST_F(HealingActions, DelayedNumbersAreDroppedWhenTheHitsplatsAreGone) {
  cleric->hp = 5;
  resolve("heal_self_and_adjacent", 2, {.source = cleric});
  // Cleared while the numbers are still waiting. The delayed step has to look at the resolver's
  // pointer when it runs and skip the display if it is null. The healing was applied at once, so 5
  // + 2 = 7 stands.
  resolver.hitsplats = nullptr;
  scheduler.advanceBy(500);
  EXPECT_TRUE(healingShown().empty());
  EXPECT_EQ(cleric->hp, 7);
}

TEST_F(HealingActions, HealSelfAndAdjacentWithNobodyToHeal) {
  EXPECT_EQ(resolve("heal_self_and_adjacent", 1, {.source = cleric}).message,
            "Cleric heal resolved but no units needed healing");
  // With the Cleric at full health and no neighbours, the match gets no message at all; only the
  // result explains what happened.
  EXPECT_TRUE(match->messages.empty());
}

struct HealRefusal {
  std::string action;
  std::string message;
  friend void PrintTo(const HealRefusal& c, std::ostream* out) { *out << c.action; }
};

// Combines the healing fixture with a parameter, which a class derived from TestWithParam alone
// could not offer.
class HealingRefusals : public HealingActions, public testing::WithParamInterface<HealRefusal> {};

TEST_P(HealingRefusals, FizzleWithoutChangingTheMatch) {
  cleric->hp = 3;
  // The reference keeps the removed unit readable, and since a snapshot of the board no longer
  // covers it, its 3 hit points are checked separately below. The links set a target but no
  // source, so the two adjacent heals are refused for lack of a source, with a wording that
  // differs from the resolver's own "no longer on field".
  ASSERT_TRUE(match->removeUnit(cleric));
  const Json before = matchSnapshot(match.state());
  const auto result = resolve(GetParam().action, 3, {.target = cleric});
  EXPECT_EQ(result.message, "Effect fizzled: " + GetParam().message);
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_EQ(cleric->hp, 3);
}

INSTANTIATE_TEST_SUITE_P(Values, HealingRefusals,
                         testing::Values(HealRefusal{"heal_target", "Target no longer exists"},
                                         HealRefusal{"heal_equipped_unit", "Equipped unit no longer exists"},
                                         HealRefusal{"heal_self_and_adjacent", "Source unit no longer exists"},
                                         HealRefusal{"heal_adjacent", "Source unit no longer exists"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
