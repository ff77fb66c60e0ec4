/*
 * Runs heal and shield card effects against a small match and checks what they leave behind: hit
 * points, shield instances, player messages, log lines, hitsplats and visual effect calls. A test
 * builds a CardEffect from a keyword, a value and a target mode, hands it to one of the two
 * executors together with a unit, and then reads the match and the recorders. Both executors work
 * on the same match state and share one recording effects player. Fizzle cases compare snapshots
 * of the state taken before and after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/models/shield.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/orchestration/heal_effect_executor.h"
#include "game/orchestration/shield_effect_executor.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// What varies between tests is the keyword, the value and the target mode; the trigger stays
// on_play because the executors are called directly. A target of nullopt leaves the mode unset, so
// the keyword alone decides whom the effect reaches.
CardEffect healShieldEffectExecutorEffectOf(std::string keyword, Json value, std::optional<std::string> target) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.target = std::move(target);
  return effect;
}

CardModel healShieldEffectExecutorSpellCard(std::string name) {
  CardModel card;
  // The id is built before name is moved into the card, since the other order would read a
  // moved-from string. "Ward" becomes test_Ward, which a shield test expects as the shield's
  // sourceCardId.
  card.id = "test_" + name;
  card.name = std::move(name);
  card.type = "spell";
  return card;
}

// GoogleTest builds a new fixture object for each test, so hit points, shields and recorded calls
// do not carry over. Members are initialised in declaration order: the scheduler has to stand
// before the two controllers that take it, and these before the executors that take their
// addresses.
class HealShieldTest : public test::MatchTest {
 protected:
  HealShieldTest() {
    // Only the shield executor's log is captured; the healing tests rely on messages, hitsplats
    // and effect calls instead.
    shields.onLog = [this](const std::string& line) { logLines.push_back(line); };
  }

  // Copies the events out of the id-keyed container so that a test can index them by position.
  std::vector<HitsplatEvent> shown() const {
    std::vector<HitsplatEvent> events;
    for (const auto& [id, event] : hitsplats.hitsplats()) events.push_back(event);
    return events;
  }
  // Compares whole lines, so the expected text must include the leading tag and the inner spaces
  // exactly.
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }

  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  UnitOverlayController overlays{scheduler};
  RecordingVfxPlayer vfx;
  HealEffectExecutor heals{match.state(), &hitsplats, &vfx};
  ShieldEffectExecutor shields{match.state(), &vfx, &overlays};
  std::vector<std::string> logLines;
  CardModel mend = healShieldEffectExecutorSpellCard("Mend");
  CardModel ward = healShieldEffectExecutorSpellCard("Ward");
  // Starts at 10 of 10 hit points, so a healing test has to lower hp first unless full health is
  // its point.
  UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight").hp(10));
};

// --- Healing -----------------------------------------------------------------------------------------

TEST_F(HealShieldTest, HealStopsAtTheMaximum) {
  // 7 + 4 would be 11, so the heal ends at 10. The message and the hitsplat both carry the 3
  // points gained, not the 4 asked for.
  knight->hp = 7;
  heals.execute(healShieldEffectExecutorEffectOf("heal", 4, std::nullopt), Player::player1, knight, mend);
  EXPECT_EQ(knight->hp, 10);
  EXPECT_EQ(match->messages.back(), "  → Healed Knight for 3 HP (7 → 10)");
  ASSERT_EQ(shown().size(), 1U);
  EXPECT_EQ(shown()[0].type, HitsplatType::healing);
  EXPECT_EQ(shown()[0].value, 3);
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "heal_burst");
}

TEST_F(HealShieldTest, HealAtFullHpSaysSoWithoutHitsplat) {
  // With heal_target the passed unit is healed just as with heal. Knight is still at 10 of 10, so
  // the outcome is a message and no number on the board.
  heals.execute(healShieldEffectExecutorEffectOf("heal_target", 4, std::nullopt), Player::player1, knight, mend);
  EXPECT_EQ(match->messages.back(), "  → Knight is already at full HP");
  EXPECT_TRUE(shown().empty());
}

TEST_F(HealShieldTest, SingleHealWithoutTargetFizzles) {
  const Json before = matchSnapshot(match.state());
  heals.execute(healShieldEffectExecutorEffectOf("heal", 4, std::nullopt), Player::player1, nullptr, mend);
  EXPECT_EQ(match->messages.back(), "  → Heal fizzled: no valid target");
  // The fizzle message is the one expected change, so it is taken off before the snapshots are
  // compared. A difference that remains is an unwanted side effect.
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(HealShieldTest, LowestAllyTieGoesToTheLaterUnit) {
  const UnitRef squire = match.unit(Player::player1, {10, 9}, unitCard("Squire"));
  match.unit(Player::player2, {4, 7}, unitCard("Raider"))->hp = 1;  // not the caster's
  // Knight was placed before Squire and both stand at 2, so the tie can only be settled by order:
  // Squire goes to 2 + 3 = 5 and Knight stays.
  knight->hp = 2;
  squire->hp = 2;
  heals.execute(healShieldEffectExecutorEffectOf("heal_lowest_ally", 3, std::nullopt), Player::player1, nullptr, mend);
  EXPECT_EQ(knight->hp, 2);
  EXPECT_EQ(squire->hp, 5);
  EXPECT_EQ(match->messages.back(), "  → Healed Squire for 3 HP");
  // Unlike the single-target heal, this keyword plays no visual effect, and its message leaves out
  // the hit point range.
  EXPECT_TRUE(vfx.calls.empty());
}

TEST_F(HealShieldTest, AllAlliesHealsEachWoundedUnitAndStaysSilentOtherwise) {
  const UnitRef squire = match.unit(Player::player1, {10, 9}, unitCard("Squire"));
  const std::size_t messages = match->messages.size();
  // The all_allies mode turns plain heal into a group heal even though Knight is passed as the
  // unit. Both allies are at full health, and no "already at full HP" line appears.
  heals.execute(healShieldEffectExecutorEffectOf("heal", 2, "all_allies"), Player::player1, knight, mend);
  EXPECT_EQ(match->messages.size(), messages);

  squire->hp = 9;
  knight->hp = 5;
  // Here the keyword alone selects the group, with no mode and no unit. Knight goes 5 + 2 = 7,
  // while Squire is cut from 11 to 10 and so reports 1 HP.
  heals.execute(healShieldEffectExecutorEffectOf("heal_all_allies", 2, std::nullopt), Player::player1, nullptr, mend);
  EXPECT_EQ(knight->hp, 7);
  EXPECT_EQ(squire->hp, 10);
  // Only the last two messages are compared, and they follow the order in which the units were
  // placed.
  EXPECT_EQ(std::vector<std::string>(match->messages.end() - 2, match->messages.end()),
            (std::vector<std::string>{"  → Healed Knight for 2 HP", "  → Healed Squire for 1 HP"}));
  EXPECT_EQ(shown().size(), 2U);
}

// --- Shields -----------------------------------------------------------------------------------------

TEST_F(HealShieldTest, IntegerValueGivesAPermanentShield) {
  // A bare integer sets both the current and the maximum value, and the casting card supplies the
  // source id and the display name.
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", 5, "target_unit"), knight, ward);
  ASSERT_EQ(knight->shields.size(), 1U);
  const ShieldInstance& shield = knight->shields[0];
  EXPECT_EQ(shield.type, ShieldType::permanent);
  EXPECT_EQ(shield.currentValue, 5);
  EXPECT_EQ(shield.maxValue, 5);
  EXPECT_EQ(shield.sourceCardId, "test_Ward");
  EXPECT_EQ(shield.displayName, "Ward");
  EXPECT_EQ(match->messages.back(), "  → Applied 5 shield to Knight");
  EXPECT_TRUE(logged("[ShieldEffect]   -> Applied 5 permanent shield to Knight"));
  EXPECT_EQ(overlays.overlays().size(), 1U);
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "shield_apply");
}

TEST_F(HealShieldTest, NewShieldGoesFirst) {
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", 2, "target_ally"), knight, ward);
  // The second shield takes index 0 and pushes the 2-point one back, so code that reads the front
  // sees the newest shield first.
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", 7, "target_ally"), knight, ward);
  ASSERT_EQ(knight->shields.size(), 2U);
  EXPECT_EQ(knight->shields[0].currentValue, 7);
}

struct ShieldOptionCase {
  const char* name;
  Json value;
  ShieldType type;
  // nullopt means that the shield carries no countdown.
  std::optional<int> remaining;
  // GoogleTest finds this function by argument lookup and prints the case name when a test fails.
  friend void PrintTo(const ShieldOptionCase& c, std::ostream* out) { *out << c.name; }
};

class ShieldOptions : public HealShieldTest, public ::testing::WithParamInterface<ShieldOptionCase> {};

TEST_P(ShieldOptions, MapOptionsShapeTheShield) {
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", GetParam().value, "target_unit"), knight, ward);
  ASSERT_EQ(knight->shields.size(), 1U);
  EXPECT_EQ(knight->shields[0].type, GetParam().type);
  EXPECT_EQ(knight->shields[0].remainingDuration, GetParam().remaining);
}

// A duration survives only on a timed shield: the decaying row passes 2 and expects none. An
// unknown type falls back to permanent. The row names become part of the test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(ShieldEffectExecutor, ShieldOptions,
                         ::testing::Values(ShieldOptionCase{"TimedKeepsItsDuration",
                                                            {{"amount", 3}, {"shield_type", "timed"}, {"duration", 2}},
                                                            ShieldType::timed,
                                                            2},
                                           ShieldOptionCase{
                                               "DecayingDropsTheDuration",
                                               {{"amount", 3}, {"shield_type", "decaying"}, {"duration", 2}},
                                               ShieldType::decaying,
                                               std::nullopt},
                                           ShieldOptionCase{"TimedWithoutDurationNeverRunsOut",
                                                            {{"amount", 3}, {"shield_type", "timed"}},
                                                            ShieldType::timed,
                                                            std::nullopt},
                                           ShieldOptionCase{"UnknownTypeIsPermanent",
                                                            {{"amount", 3.8}, {"shield_type", "glass"}},
                                                            ShieldType::permanent,
                                                            std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealShieldTest, UnknownTypeIsLoggedUnderItsOwnName) {
  shields.execute(
      healShieldEffectExecutorEffectOf("apply_shield", Json{{"amount", 3}, {"shield_type", "glass"}}, "target_unit"),
      knight, ward);
  // The shield itself becomes permanent, but the log line repeats the type name given by the card.
  EXPECT_TRUE(logged("[ShieldEffect]   -> Applied 3 glass shield to Knight"));
}

TEST_F(HealShieldTest, GrantsAreListedInOrder) {
  // The message lists plain stats first, then attack, defence and abilities. The plus sign is
  // written whatever the number's sign, so -1 reads "+-1". A speed of 0 is left out, and the text
  // value of move is dropped from the grants.
  shields.execute(
      healShieldEffectExecutorEffectOf("apply_shield",
                                       Json{{"amount", 4},
                                            {"granted_stats", {{"slashAtk", -1}, {"speed", 0}, {"move", "far"}}},
                                            {"granted_manifest_atk", {{"fire", 2}}},
                                            {"granted_manifest_def", {{"shock", 1}}},
                                            {"granted_abilities", {"taunt", "thorns"}},
                                            {"manifest_filter", {"fire"}}},
                                       "target_unit"),
      knight, ward);
  EXPECT_EQ(match->messages.back(),
            "  → Applied 4 shield to Knight (+-1 Slash ATK, +2 Fire ATK, +1 Shock DEF, taunt, thorns)");
  ASSERT_EQ(knight->shields.size(), 1U);
  EXPECT_EQ(knight->shields[0].manifestFilter, (std::vector<std::string>{"fire"}));
  EXPECT_FALSE(knight->shields[0].grantedStats.contains("move"));
  EXPECT_EQ(knight->shields[0].grantedAbilities, (std::vector<std::string>{"taunt", "thorns"}));
}

TEST_F(HealShieldTest, StatModsFoldIntoTheGrants) {
  CardEffect effect = healShieldEffectExecutorEffectOf("apply_shield", 3, "target_unit");
  effect.intValue = 3;  // the integer wins over the stat_mods as the shield's value
  // Names made of a damage type plus Atk or Def are sorted into the manifest maps, so fireAtk
  // becomes fire in the attack map, while speed stays a plain stat. The zero stabDef is dropped,
  // although the log still counts 4 changes.
  effect.statMods = StatModTemplate{.statChanges = {{"fireAtk", 2}, {"stabDef", 0}, {"speed", 1}, {"iceDef", 3}}};
  shields.execute(effect, knight, ward);
  EXPECT_TRUE(logged("[ShieldEffect]   -> Found stat_mods with 4 stat changes"));
  ASSERT_EQ(knight->shields.size(), 1U);
  const ShieldInstance& shield = knight->shields[0];
  EXPECT_EQ(shield.grantedManifestAtk.at("fire"), 2);
  EXPECT_FALSE(shield.grantedManifestDef.contains("stab"));
  EXPECT_EQ(shield.grantedManifestDef.at("ice"), 3);
  EXPECT_EQ(shield.grantedStats.at("speed"), 1);
  EXPECT_EQ(match->messages.back(), "  → Applied 3 shield to Knight (+1 speed, +2 Fire ATK, +3 Ice DEF)");
}

struct ShieldFizzle {
  const char* name;
  Json value;
  bool withTarget;
  // The exact fizzle line; nullopt would describe a case that is expected to stay silent.
  std::optional<std::string> message;
  friend void PrintTo(const ShieldFizzle& c, std::ostream* out) { *out << c.name; }
};

class ShieldFizzles : public HealShieldTest, public ::testing::WithParamInterface<ShieldFizzle> {};

TEST_P(ShieldFizzles, ChangeNothing) {
  const Json before = matchSnapshot(match.state());
  const std::size_t messages = match->messages.size();
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", GetParam().value, "target_unit"),
                  GetParam().withTarget ? knight : nullptr, ward);
  if (GetParam().message) {
    ASSERT_EQ(match->messages.size(), messages + 1);
    EXPECT_EQ(match->messages.back(), *GetParam().message);
    match->messages.pop_back();
  }
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(overlays.overlays().empty());
}

// The first three rows have a target, so the amount must be the cause; the last has a valid amount
// of 5, so the missing target must be.
INSTANTIATE_TEST_SUITE_P(ShieldEffectExecutor, ShieldFizzles,
                         ::testing::Values(ShieldFizzle{"MapWithoutAmount", Json{{"shield_type", "timed"}}, true,
                                                        "  → Shield fizzled: invalid amount"},
                                           ShieldFizzle{"TextValue", "five", true,
                                                        "  → Shield fizzled: invalid amount"},
                                           ShieldFizzle{"ZeroAmount", 0, true, "  → Shield fizzled: invalid amount"},
                                           ShieldFizzle{"NoTarget", 5, false, "  → Shield fizzled: no valid target"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealShieldTest, OtherTargetModeDoesNothing) {
  const Json before = matchSnapshot(match.state());
  // Unit and amount are both valid here, which leaves the target mode as the only reason for
  // nothing to happen.
  shields.execute(healShieldEffectExecutorEffectOf("apply_shield", 5, "all_allies"), knight, ward);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(HealShieldTest, WithoutOverlayStoreTheShieldIsAppliedAllTheSame) {
  // Effects player and overlay store are both null: the shield and its message must not depend on
  // presentation objects.
  ShieldEffectExecutor headless{match.state(), nullptr, nullptr};
  headless.execute(healShieldEffectExecutorEffectOf("apply_shield", 5, "target_unit"), knight, ward);
  EXPECT_EQ(knight->shields.size(), 1U);
  EXPECT_EQ(match->messages.back(), "  → Applied 5 shield to Knight");
}

}  // namespace
}  // namespace zv
