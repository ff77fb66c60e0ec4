/*
 * Resolves single control and protection effects through the fixture's resolve() and checks the
 * message, the data, the log and the match state. A call names an action, a value and the context
 * it needs; the unit concerned comes either from event data in effectContext or linkContext, or
 * from the plain target as a fallback. Tests of a fizzle take a JSON snapshot after the setup and
 * before the call, since any later setup would count as a change. Tests that look at visual
 * effects or hitsplats turn presentation on first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

class ControlActions : public ResolverTest {};

// The unit is found by the instance id in the event data; no target is passed, so the id alone has
// to lead to the Scout.
TEST_F(ControlActions, ImmobilizeMarksATrapsTriggeringUnitOnce) {
  const UnitRef intruder = match.unit(Player::player2, {7, 7}, unitCard("Scout"));
  const ContextData trapEvent{{"triggeringUnitId", Json(intruder->instanceId)}};

  const auto result = resolve("immobilize", nullptr, {.effectContext = trapEvent});
  // Repeats the action on a unit that already has the status; the count of 1 below shows that the
  // status does not stack.
  resolve("immobilize", nullptr, {.effectContext = trapEvent});

  EXPECT_EQ(result.message, "Scout immobilized");
  EXPECT_TRUE(logged("Immobilized Scout"));
  EXPECT_EQ(std::ranges::count(intruder->statuses, "immobilized"), 1);
}

TEST_F(ControlActions, ImmobilizeFallsBackToTheTargetWhenTheTriggeringUnitLeft) {
  const UnitRef intruder = match.unit(Player::player2, {7, 7}, unitCard("Scout"));
  const UnitRef target = match.unit(Player::player2, {7, 9}, unitCard("Guard"));
  const ContextData trapEvent{{"triggeringUnitId", Json(intruder->instanceId)}};
  // The event still carries the intruder's id, but the id no longer leads to a unit on the board,
  // and only then does the target count.
  ASSERT_TRUE(match->removeUnit(intruder));

  const auto result = resolve("immobilize", nullptr, {.target = target, .linkContext = trapEvent});

  EXPECT_EQ(result.message, "Guard immobilized");
  EXPECT_TRUE(target->hasStatus("immobilized"));
}

TEST_F(ControlActions, ImmobilizeWithoutAnyUnitFizzles) {
  const Json before = matchSnapshot(match.state());
  // The id belongs to no unit and there is no target either, so both ways of finding a unit fail.
  const auto result = resolve("immobilize", nullptr, {.linkContext = ContextData{{"triggeringUnitId", Json("gone")}}});
  EXPECT_EQ(result.message, "Effect fizzled: No target unit for immobilize");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

class DisarmTrap : public ResolverTest {
 protected:
  // Appends straight to the tile's trap list without resolving an action, so the order of the
  // calls is the order of the traps on the tile.
  void setTrap(Position cell, Player owner, std::string name) {
    match.tile(cell).traps.push_back(
        TileTrap{.id = match->generateInstanceId("trap"), .cardName = std::move(name), .owner = owner});
  }
};

TEST_F(DisarmTrap, RemovesTheEnemyTrapAndLeavesTheOwnOne) {
  // The own trap goes in first, so an action that just took the first trap on the tile would
  // remove the wrong one. No activating player is given, and player1 counts as the acting side.
  setTrap({6, 6}, Player::player1, "Own Snare");
  setTrap({6, 6}, Player::player2, "Bear Trap");

  const auto result = resolve("disarm_trap", nullptr, {.targetPosition = Position{6, 6}});

  EXPECT_EQ(result.message, "Disarmed Bear Trap");
  EXPECT_TRUE(logged("Disarmed trap \"Bear Trap\" at (6, 6)"));
  ASSERT_EQ(match.tile({6, 6}).traps.size(), 1u);
  EXPECT_EQ(match.tile({6, 6}).traps.front().cardName, "Own Snare");
}

TEST_F(DisarmTrap, RefusalsLeaveTheTrapsAsTheyWere) {
  setTrap({6, 6}, Player::player1, "Own Snare");
  // Leaves a position without a tile for the third refusal. It has to happen before the snapshot,
  // or the final comparison would see the missing tile as a change.
  match.removeTile({2, 2});
  const Json before = matchSnapshot(match.state());

  EXPECT_EQ(resolve("disarm_trap", nullptr, {.targetPosition = Position{6, 6}}).message,
            "Effect fizzled: No enemy trap at target position");
  EXPECT_EQ(resolve("disarm_trap").message, "Effect fizzled: No target position for disarm_trap");
  EXPECT_EQ(resolve("disarm_trap", nullptr, {.targetPosition = Position{2, 2}}).message,
            "Effect fizzled: Invalid tile position");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(ControlActions, GrantsDivineProtectionUntilTheEndOfTheCycle) {
  withPresentation();
  // A turn number set by hand, so that the applied turn and battle phase checked below must have
  // been read from the match.
  match->turnNumber = 4;
  const UnitRef knight = match.unit(Player::player1, {10, 4}, unitCard("Knight"));
  const CardRef spell = makeCardRef(CardModel{.id = "spell_divine", .name = "Divine Intervention", .type = "spell"});

  const auto result = resolve("grant_damage_immunity", nullptr, {.target = knight, .sourceCard = spell});

  EXPECT_EQ(result.message, "Granted Divine Protection to Knight (immune to damage until end of cycle)");
  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& buff = knight->buffs.front();
  EXPECT_EQ(result.data, (Json{{"buffId", buff.id}, {"immunity", true}}));
  EXPECT_EQ(buff.name, "Divine Protection");
  EXPECT_EQ(buff.category, BuffDebuffCategory::spiritual);
  EXPECT_EQ(buff.durationMode, DurationMode::battleBased);
  // One battle-based step is what the message calls "until end of cycle".
  EXPECT_EQ(buff.remainingDuration, 1);
  EXPECT_FALSE(buff.canBeDispelled);
  EXPECT_EQ(buff.sourceCardId, "spell_divine");
  EXPECT_EQ(buff.appliedTurn, 4);
  EXPECT_EQ(buff.appliedBattlePhase, 4);
  EXPECT_TRUE(knight->isDamageImmune());
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().effectId, "divine_intervention");
  EXPECT_EQ(vfx.calls.front().target, (Position{10, 4}));
}

// A second grant adds no second buff and keeps the first buff's id, so a unit holds one Divine
// Protection however often it is granted.
TEST_F(ControlActions, SecondGrantMergesIntoTheBuffOnTheUnit) {
  const UnitRef knight = match.unit(Player::player1, {10, 4}, unitCard("Knight"));
  const auto first = resolve("grant_damage_immunity", nullptr, {.target = knight});
  const auto second = resolve("grant_damage_immunity", nullptr, {.target = knight});

  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_EQ(knight->buffs.front().id, first.data["buffId"]);
  EXPECT_NE(second.data["buffId"], first.data["buffId"]) << "the new instance's id, never stored";
  // No source card was passed, so the name comes from the action itself.
  EXPECT_EQ(knight->buffs.front().sourceName, "Divine Intervention");
}

TEST_F(ControlActions, GrantToAVanishedTargetFizzles) {
  const UnitRef knight = match.unit(Player::player1, {10, 4});
  // The test's own reference outlives the removal, which lets it check below that the removed unit
  // got no buff.
  ASSERT_TRUE(match->removeUnit(knight));
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("grant_damage_immunity", nullptr, {.target = knight}).message,
            "Effect fizzled: Target no longer exists");
  EXPECT_TRUE(knight->buffs.empty());
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// Which unit a prevention protects, by the event data it answers.
class PreventDamage : public ResolverTest, public testing::WithParamInterface<std::string> {
 protected:
  // Sets up three possible units to protect, so that the event data of each test decides between
  // them. Presentation is on because the tests also check the BLOCKED hitsplat and the visual
  // effect.
  void SetUp() override {
    withPresentation();
    defender = match.unit(Player::player1, {10, 4}, unitCard("Defender"));
    champion = match.champion(Player::player1, {13, 7});
    target = match.unit(Player::player1, {10, 8}, unitCard("Target"));
  }

  UnitRef defender;
  UnitRef champion;
  UnitRef target;
};

TEST_P(PreventDamage, ProtectsTheAttackedDefender) {
  // The target is passed as well, yet the defender from the event wins. The damage of 5 ends up as
  // the number on the hitsplat.
  const ContextData attack{{"defender", defender}, {"damage", Json(5)}};
  const auto result = resolve(GetParam(), nullptr, {.name = "Holy Barrier", .target = target, .linkContext = attack});

  EXPECT_EQ(result.message, "Holy Barrier protected Defender from damage");
  EXPECT_EQ(result.data, (Json{{"preventDamage", true}, {"protectedUnitId", defender->instanceId}}));
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
  const HitsplatEvent& splat = hitsplats.hitsplats().begin()->second;
  EXPECT_EQ(splat.type, HitsplatType::blocked);
  EXPECT_EQ(splat.value, 5);
  EXPECT_EQ(splat.unitInstanceId, defender->instanceId);
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().effectId, "holy_barrier");
}

// Here the unit comes under the "champion" key and through effectContext. The card's own trigger
// entry replaces the holy_barrier effect that the test above gets without a card.
TEST_P(PreventDamage, ProtectsTheDamagedChampionWithTheCardsTriggerEffect) {
  const CardRef socket = unitCard("Ward").card([](CardModel& c) {
    c.vfxConfig = Json{{"trigger", {{"vfx_id", "ward_flash"}}}};
  });
  const ContextData championHit{{"champion", champion}};
  const auto result = resolve(GetParam(), nullptr, {.sourceCard = socket, .effectContext = championHit});

  EXPECT_EQ(result.data["protectedUnitId"], champion->instanceId);
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.value, std::nullopt) << "no damage given: plain BLOCKED";
  EXPECT_EQ(vfx.calls.front().effectId, "ward_flash");
}

TEST_P(PreventDamage, FallsBackToTheTargetWhenTheDefenderIsGone) {
  // The event still refers to the defender, so the action has to notice that the unit has left the
  // board before it turns to the target.
  ASSERT_TRUE(match->removeUnit(defender));
  const auto result =
      resolve(GetParam(), nullptr, {.target = target, .linkContext = ContextData{{"defender", defender}}});
  EXPECT_EQ(result.data["protectedUnitId"], target->instanceId);
}

TEST_P(PreventDamage, FizzlesWithNobodyToProtect) {
  ASSERT_TRUE(match->removeUnit(defender));
  const Json before = matchSnapshot(match.state());
  const auto result = resolve(GetParam(), nullptr, {.linkContext = ContextData{{"defender", defender}}});
  EXPECT_EQ(result.message, "Effect fizzled: Defender no longer exists");
  EXPECT_TRUE(logged("  ERROR: No defender found - effect fizzles"));
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_TRUE(vfx.calls.empty());
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// Runs every PreventDamage test under both keys, so the two actions must keep behaving alike.
INSTANTIATE_TEST_SUITE_P(PartnerKeys, PreventDamage, testing::Values("prevent_damage_to_defender", "prevent_damage"));

// The result flag must not depend on presentation, which this fixture leaves off unless a test
// asks for it.
TEST_F(ControlActions, PreventionWithoutPresentationStillPrevents) {
  const UnitRef defender = match.unit(Player::player1, {10, 4});
  const auto result = resolve("prevent_damage", nullptr, {.linkContext = ContextData{{"defender", defender}}});
  EXPECT_EQ(result.data["preventDamage"], true);
}

// The value is reported back as reduceDamage but does not limit the effect: a reduction of 3 still
// sets preventDamage. Without a value the reported amount is 999. The match itself stays
// unchanged, so the result data is all that carries the prevention.
TEST_F(ControlActions, AnyReductionPreventsTheWholeDamage) {
  const Json before = matchSnapshot(match.state());
  const auto three = resolve("reduce_damage", 3);
  EXPECT_EQ(three.message, "Damage reduced to 0");
  EXPECT_EQ(three.data, (Json{{"reduceDamage", 3}, {"preventDamage", true}}));
  EXPECT_EQ(resolve("reduce_damage").data["reduceDamage"], 999);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

}  // namespace
}  // namespace zv
