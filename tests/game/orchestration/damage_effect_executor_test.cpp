/*
 * Runs DamageEffectExecutor against small hand-built boards and checks what a damage effect leaves
 * behind: unit HP, removals, match messages, log lines, hitsplats and VFX calls. The tests place
 * units or tile upgrades through the match builder, build an effect with damageEffect, and pass it
 * to execute for single-target and group damage, or to executeTileAreaDamage for the meteor. The
 * fixture wires one executor to the match state, a hitsplat controller and a recording VFX player,
 * and collects its log, so results can be read back at once. Message text and order are part of
 * the contract, so rewording a line in the executor breaks tests here.
 */
#include "game/orchestration/damage_effect_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// An omitted target, value map or tag list stays nullopt, which lets tests exercise the executor's
// own choices: the group is then picked from the keyword alone, and the meteor uses its default
// splash. A null value is passed on as JSON null.
CardEffect damageEffect(std::string keyword, Json value, std::optional<std::string> target,
                        std::optional<Json> valueMap = std::nullopt,
                        std::optional<std::vector<std::string>> tags = std::nullopt) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.target = std::move(target);
  effect.valueMap = std::move(valueMap);
  effect.tags = std::move(tags);
  return effect;
}

// Without an impact VFX id vfxConfig is left untouched, so the effect that plays is the executor's
// choice, such as default_damage for a plain single-target hit.
CardModel damageEffectExecutorSpellCard(std::optional<std::string> impactVfx = std::nullopt) {
  CardModel card;
  card.id = "test_bolt";
  card.name = "Bolt";
  card.type = "spell";
  if (impactVfx) card.vfxConfig = Json{{"impact_vfx_id", *impactVfx}};
  return card;
}

// Shared fixture for the whole suite. The log callback is installed in the constructor body, when
// logLines already exists even though it is declared after executor.
class DamageEffectTest : public test::MatchTest {
 protected:
  DamageEffectTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
  }

  // Compares whole lines, so the leading spaces and the arrow must match exactly; a fragment of a
  // message is not found.
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  // Returns messages.size() when the line is absent. An order check must therefore also prove that
  // the last index is in range, or a missing line would pass as one that came late.
  std::size_t messageIndex(std::string_view text) const {
    return static_cast<std::size_t>(std::find(match->messages.begin(), match->messages.end(), text) -
                                    match->messages.begin());
  }
  // Drops the ids that key the controller's events. Check the size with an ASSERT before indexing,
  // because reading [0] of an empty result is undefined.
  std::vector<HitsplatEvent> shown() const {
    std::vector<HitsplatEvent> events;
    for (const auto& [id, event] : hitsplats.hitsplats()) events.push_back(event);
    return events;
  }
  std::vector<std::string> vfxIds() const {
    std::vector<std::string> ids;
    for (const auto& call : vfx.calls) ids.push_back(call.effectId);
    return ids;
  }

  // Declaration order matters: hitsplats is constructed from scheduler, and executor takes the
  // addresses of hitsplats and vfx. Destruction runs in reverse, so executor goes before the
  // objects it points to.
  VirtualScheduler scheduler;
  HitsplatController hitsplats{scheduler};
  RecordingVfxPlayer vfx;
  DamageEffectExecutor executor{match.state(), &hitsplats, &vfx};
  std::vector<std::string> logLines;
  CardModel bolt = damageEffectExecutorSpellCard();
};

// --- One target --------------------------------------------------------------------------------------

TEST_F(DamageEffectTest, DamageWithoutManifestIgnoresDefenceAndRemovesTheFallen) {
  // Defence 3 would cut the hit to 2 and leave Raider alive at 2 HP. With no manifest it takes the
  // full 5, and HP stops at 0 instead of going to -1.
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider").def(3).hp(4));

  executor.execute(damageEffect("damage", 5, "target_unit"), Player::player1, raider, bolt);

  EXPECT_EQ(raider->hp, 0);
  EXPECT_FALSE(match->isOnBoard(*raider));
  EXPECT_TRUE(hasMessage("  → Dealt 5 damage to Raider (4 → 0)"));
  EXPECT_EQ(match->messages.back(), "  → Raider was destroyed!");
  EXPECT_TRUE(logged("[SpellDamage]   -> Playing VFX: default_damage"));
  ASSERT_EQ(shown().size(), 1U);
  EXPECT_EQ(shown()[0].type, HitsplatType::rawDamage);
  // The hitsplat carries the 5 dealt, not the 4 HP that Raider had left to lose.
  EXPECT_EQ(shown()[0].value, 5);
  EXPECT_NE(match->phase, GamePhase::gameOver);
}

// One row of the manifest table: what the effect declares, and the HP and final message it must
// lead to.
struct ManifestCase {
  const char* name;
  std::optional<Json> valueMap;
  std::optional<std::vector<std::string>> tags;
  int expectedHp;  // from 10, value 5, fire defence 4
  std::string message;
  // Lets GoogleTest print the case name on failure instead of a dump of the struct's bytes.
  friend void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }
};

class DamageManifests : public DamageEffectTest, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(DamageManifests, OnlyTheManifestsDefenceCounts) {
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider").def(3));
  // General defence 3 and fire defence 4 differ on purpose, so the remaining HP shows which one
  // was used. Fire: 5 - 4 = 1, so 10 → 9. Shock has no entry here, so the full 5 lands and 10 → 5.
  raider->manifestDef["fire"] = 4;
  executor.execute(damageEffect("damage", 5, "target_enemy_unit", GetParam().valueMap, GetParam().tags),
                   Player::player1, raider, bolt);
  EXPECT_EQ(raider->hp, GetParam().expectedHp);
  EXPECT_EQ(match->messages.back(), GetParam().message);
}

// In the second row the unrecognised type "sparkle" is passed over, then the tag "aoe", and
// "shock" is taken. In the third there are no tags to fall back on, so the message names no type.
// The closing lambda turns each name into a test suffix, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(DamageEffectExecutor, DamageManifests,
                         ::testing::Values(ManifestCase{"FireAgainstFourFireDefenceDealsTheFloor",
                                                        Json{{"damage_type", "fire"}}, std::nullopt, 9,
                                                        "  → Dealt 1 fire damage to Raider (10 → 9)"},
                                           ManifestCase{"UnknownTypeFallsBackToATag", Json{{"damage_type", "sparkle"}},
                                                        std::vector<std::string>{"aoe", "shock"}, 5,
                                                        "  → Dealt 5 shock damage to Raider (10 → 5)"},
                                           ManifestCase{"NoManifestAtAllIsUnreduced", Json{{"damage_type", "sparkle"}},
                                                        std::nullopt, 5, "  → Dealt 5 damage to Raider (10 → 5)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Immunity to damage is not immunity to spells: the hit is still carried out and reported as 5,
// and only the HP change is held back, hence 10 → 10.
TEST_F(DamageEffectTest, DamageImmuneUnitKeepsItsHpButTheLinesReportTheHit) {
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  raider->statuses.push_back("damage_immune");
  executor.execute(damageEffect("damage", 5, "target_unit"), Player::player1, raider, bolt);
  EXPECT_EQ(raider->hp, 10);
  EXPECT_EQ(match->messages.back(), "  → Dealt 5 damage to Raider (10 → 10)");
}

TEST_F(DamageEffectTest, SpellImmuneTargetIsSpared) {
  const UnitRef warden = match.unit(Player::player2, {4, 7}, unitCard("Warden").passive("immunity"));
  const Json before = matchSnapshot(match.state());
  const std::size_t messages = match->messages.size();
  // The card names its own impact VFX, so the empty call list below shows that immunity stops even
  // a configured effect.
  executor.execute(damageEffect("damage", 5, "target_unit"), Player::player1, warden,
                   damageEffectExecutorSpellCard(std::string("bolt_hit")));
  EXPECT_EQ(match->messages.size(), messages + 1);
  EXPECT_EQ(match->messages.back(), "  → Warden is immune to spell effects!");
  EXPECT_TRUE(logged("[SpellDamage]   -> Target Warden is immune to spells!"));
  EXPECT_TRUE(vfx.calls.empty());
  // The immunity line is the one permitted change. Taking it off again lets the snapshots be
  // compared whole, which catches any other side effect.
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(DamageEffectTest, UnknownTargetModeFizzles) {
  match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  const Json before = matchSnapshot(match.state());
  // With a null target "target_unit" does not count as single-target, and it names no group
  // either, so the effect ends with one message and no change to the state.
  executor.execute(damageEffect("damage", 5, "target_unit"), Player::player1, nullptr, bolt);
  EXPECT_EQ(match->messages.back(), "  → Damage effect fizzled: unknown target type \"target_unit\"");
  EXPECT_TRUE(logged("[SpellDamage]   -> isSingleTarget=false, isAllEnemies=false"));
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// --- All enemies -------------------------------------------------------------------------------------

TEST_F(DamageEffectTest, AllEnemiesSparesStructuresNeutralsAndTheCastersUnits) {
  const UnitRef own = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  const UnitRef tower = match.unit(Player::player2, {4, 9}, unitCard("Tower").structure());
  const UnitRef wolf = match.neutral({7, 7}, unitCard("Wolf"));

  // Only Raider is hit (10 → 7), and one VFX call is recorded for that one unit.
  executor.execute(damageEffect("damage_all_enemies", 3, "all_enemies"), Player::player1, nullptr, bolt);

  EXPECT_EQ(raider->hp, 7);
  EXPECT_EQ(tower->hp, 10);
  EXPECT_EQ(wolf->hp, 10);
  EXPECT_EQ(own->hp, 10);
  EXPECT_TRUE(logged("[SpellDamage]   -> Filtering out 1 structure(s) from AOE"));
  EXPECT_EQ(vfxIds(), (std::vector<std::string>{"explosion_shadow"}));

  // Same keyword, so the target string alone brings structures in. Damage adds up over both casts:
  // Raider 7 → 4, Tower 10 → 7, while the neutral Wolf still stays out.
  executor.execute(damageEffect("damage_all_enemies", 3, "all_enemies_and_structures"), Player::player1, nullptr, bolt);
  EXPECT_EQ(raider->hp, 4);
  EXPECT_EQ(tower->hp, 7);
  EXPECT_EQ(wolf->hp, 10);
}

// Friend and foe alike: the caster's own units and neutral ones take the hit with the enemy's;
// structures and spell-immune units are spared as from any spell that strikes a group.
TEST_F(DamageEffectTest, AllUnitsStrikesBothSidesAndNeutralsButSparesStructures) {
  const UnitRef own = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  const UnitRef tower = match.unit(Player::player1, {10, 9}, unitCard("Tower").structure());
  const UnitRef wolf = match.neutral({7, 7}, unitCard("Wolf"));
  const UnitRef warden = match.unit(Player::player1, {10, 11}, unitCard("Warden").passive("immunity"));

  // The null target is fine here because "all_units" names a group; the plain "damage" keyword
  // does not limit the effect to one unit.
  executor.execute(damageEffect("damage", 3, "all_units"), Player::player1, nullptr, bolt);

  EXPECT_EQ(own->hp, 7);
  EXPECT_EQ(raider->hp, 7);
  EXPECT_EQ(wolf->hp, 7);
  EXPECT_EQ(tower->hp, 10);
  EXPECT_EQ(warden->hp, 10);
  EXPECT_TRUE(hasMessage("  → Dealt 3 damage to Knight (10 → 7)"));
  // One call each for Knight, Raider and Wolf; the spared Tower and Warden get none.
  EXPECT_EQ(vfxIds().size(), 3U);
}

// Hits are dealt to the whole group first and the fallen are removed afterwards, so the messages
// must run dealt, dealt, destroyed, destroyed.
TEST_F(DamageEffectTest, EveryHitComesBeforeAnyRemoval) {
  const UnitRef first = match.unit(Player::player2, {4, 7}, unitCard("First").hp(2));
  const UnitRef second = match.unit(Player::player2, {4, 9}, unitCard("Second").hp(2));
  const UnitRef warden = match.unit(Player::player2, {4, 11}, unitCard("Warden").passive("immunity"));

  executor.execute(damageEffect("damage_all_enemies", 3, std::nullopt), Player::player1, nullptr, bolt);

  const auto firstDealt = messageIndex("  → Dealt 3 damage to First (2 → 0)");
  const auto secondDealt = messageIndex("  → Dealt 3 damage to Second (2 → 0)");
  const auto firstGone = messageIndex("  → First was destroyed!");
  const auto secondGone = messageIndex("  → Second was destroyed!");
  // Guards the comparisons below. With secondGone in range, the strict chain firstDealt <
  // secondDealt < firstGone < secondGone can hold only if all four lines are present.
  ASSERT_LT(secondGone, match->messages.size());
  EXPECT_LT(firstDealt, secondDealt);
  EXPECT_LT(secondDealt, firstGone);
  EXPECT_LT(firstGone, secondGone);
  EXPECT_EQ(warden->hp, 10);
  EXPECT_TRUE(logged("[SpellDamage]   -> 1 unit(s) are immune to spells"));
  EXPECT_FALSE(match->isOnBoard(*first));
  EXPECT_FALSE(match->isOnBoard(*second));
}

TEST_F(DamageEffectTest, VisibleOnlyHitsWhatTheCasterSees) {
  const UnitRef seen = match.unit(Player::player2, {4, 7}, unitCard("Seen"));
  const UnitRef hidden = match.unit(Player::player2, {4, 9}, unitCard("Hidden"));
  // Visibility is looked up under the casting player. Only the tile at (4, 7) is seen, so the unit
  // on (4, 9) counts towards the total of 2 but takes nothing.
  match->visiblePositions[Player::player1] = {Position{4, 7}};

  executor.execute(damageEffect("damage_all_visible_enemies", 2, std::nullopt), Player::player1, nullptr, bolt);

  EXPECT_EQ(seen->hp, 8);
  EXPECT_EQ(hidden->hp, 10);
  EXPECT_TRUE(logged("[SpellDamage]   -> Vision-based AOE: 1 visible of 2 total enemies"));
}

TEST_F(DamageEffectTest, VisibleOnlyWithEveryEnemyFoggedDamagesNobody) {
  match.unit(Player::player2, {4, 7}, unitCard("Hidden"));
  // Cleared before the snapshot is taken, so this setup step is not mistaken for a change made by
  // the spell.
  match->visiblePositions[Player::player1].clear();
  const Json before = matchSnapshot(match.state());
  executor.execute(damageEffect("damage", 2, "all_visible_enemies"), Player::player1, nullptr, bolt);
  EXPECT_EQ(match->messages.back(), "  → No visible enemies to damage!");
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

TEST_F(DamageEffectTest, BothChampionsFallingAtOnceEndsTheMatchAsADraw) {
  const UnitRef own = match.champion(Player::player1, {13, 7});
  // HP is set directly, which triggers no removal or end-of-match check. The spell strikes only
  // Foe (2 → 0), and the outcome is then judged with both champions at 0, giving a draw and not a
  // win for the caster.
  own->hp = 0;  // already fallen in this step
  match.champion(Player::player2, {1, 7}, unitCard("Foe").hp(2).hero());

  executor.execute(damageEffect("damage_all_enemies", 5, std::nullopt), Player::player1, nullptr, bolt);

  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(match->messages.back(), kDrawReason);
}

TEST_F(DamageEffectTest, KillingTheEnemyChampionNamesTheReason) {
  // The caster's champion stays standing, so the result is a defeat for player 2 and not a draw.
  // The reason must also be the last message.
  match.champion(Player::player1, {13, 7});
  const UnitRef foe = match.champion(Player::player2, {1, 7}, unitCard("Foe").hp(2).hero());
  executor.execute(damageEffect("damage", 5, "target_unit"), Player::player1, foe, bolt);
  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(match->messages.back(), "Player 2's Champion was defeated!");
}

// --- Meteor ------------------------------------------------------------------------------------------

TEST_F(DamageEffectTest, MeteorWithoutValuesDealsThreeFirePlusOneCrush) {
  const UnitRef raider = match.unit(Player::player2, {5, 5}, unitCard("Raider"));
  // A null value falls back to 3 fire. The log reports crush=0, yet the struck unit still takes 1
  // crush, so 3 + 1 = 4 and 10 → 6.
  executor.executeTileAreaDamage(damageEffect("damage_tile_area", nullptr, std::nullopt), {5, 5}, bolt);
  EXPECT_EQ(raider->hp, 6);
  EXPECT_TRUE(hasMessage("  → Meteor struck Raider for 3 fire + 1 crush damage (10 → 6)"));
  EXPECT_TRUE(logged("[TileAreaDamage] Center=Position(5, 5), fire=3, crush=0, splash=1"));
  EXPECT_EQ(vfxIds().front(), "meteor_impact");
  // One impact on the centre plus one effect for each of its eight neighbours.
  EXPECT_EQ(vfxIds().size(), 9U);
}

// From (0, 0) only (0, 1), (1, 0) and (1, 1) are on the board, hence three explosions after the
// impact. No unit is present, so these effects belong to tiles and not to victims.
TEST_F(DamageEffectTest, MeteorInACornerPlaysOnlyOnTheBoard) {
  executor.executeTileAreaDamage(damageEffect("damage_tile_area", 3, std::nullopt), {0, 0}, bolt);
  EXPECT_EQ(vfxIds(),
            (std::vector<std::string>{"meteor_impact", "explosion_fire", "explosion_fire", "explosion_fire"}));
}

TEST_F(DamageEffectTest, MeteorSplashesNeighboursAndWoodsUpgrades) {
  // Three upgrades cover three outcomes: the centre bridge takes the fire value (8 - 3 = 5), a
  // bush survives the splash (5 - 2 = 3), and a weaker one reaches 0 and is removed from its tile.
  match.tile({5, 5}).upgrade = TileUpgrade{.type = "wood_bridge", .hp = 8, .maxHp = 8};
  match.tile({5, 6}).upgrade = TileUpgrade{.type = "bush", .hp = 5, .maxHp = 5};
  match.tile({4, 5}).upgrade = TileUpgrade{.type = "bush", .hp = 2, .maxHp = 2};
  const UnitRef near = match.unit(Player::player2, {6, 6}, unitCard("Near").hp(2));
  // Shock defence 5 exceeds the splash of 2, yet a hit still deals at least 1, so Near goes 2 → 1.
  near->manifestDef["shock"] = 5;
  const UnitRef warden = match.unit(Player::player2, {6, 5}, unitCard("Warden").passive("immunity"));

  executor.executeTileAreaDamage(
      damageEffect("damage_tile_area", 3, std::nullopt,
                   Json{{"crush_damage", 0}, {"splash_damage", 2}, {"splash_damage_type", "shock"}}),
      {5, 5}, bolt);

  EXPECT_EQ(match.tile({5, 5}).upgrade->hp, 5);
  EXPECT_TRUE(hasMessage("  → Wood Bridge took 3 damage"));
  EXPECT_EQ(match.tile({5, 6}).upgrade->hp, 3);
  EXPECT_FALSE(match.tile({4, 5}).upgrade);
  EXPECT_TRUE(hasMessage("  → Bush destroyed by meteor splash!"));
  EXPECT_TRUE(hasMessage("  → Meteor splash dealt 1 shock damage to Near (2 → 1)"));
  EXPECT_EQ(warden->hp, 10);
  // Only the destroyed bush is announced; the one that was merely damaged must produce no message.
  EXPECT_EQ(std::count_if(match->messages.begin(), match->messages.end(),
                          [](const std::string& line) { return line.find("Bush") != std::string::npos; }),
            1);
}

TEST_F(DamageEffectTest, MeteorFellsALargeUnitOnce) {
  // The direct hit of 3 fire + 1 crush takes 5 HP down to 1, so the last point must come from
  // splash on the unit's other tiles. However many of its tiles are struck, it is removed and
  // announced once.
  const UnitRef giant = match.unit(Player::player2, {5, 5}, unitCard("Giant").size(2, 2).hp(5));
  executor.executeTileAreaDamage(damageEffect("damage_tile_area", 3, std::nullopt), {5, 5}, bolt);
  EXPECT_EQ(giant->hp, 0);
  EXPECT_EQ(std::count(match->messages.begin(), match->messages.end(), "  → Giant was destroyed!"), 1);
  EXPECT_FALSE(match->isOnBoard(*giant));
}

// A malformed value map entry does not cancel the spell. Each bad entry is logged with the card id
// and then treated as missing, so the default splash of 1 applies and 10 → 9.
TEST_F(DamageEffectTest, MeteorReadsAWrongKindOfValueAsAbsent) {
  const UnitRef near = match.unit(Player::player2, {5, 6}, unitCard("Near"));
  executor.executeTileAreaDamage(
      damageEffect("damage_tile_area", 3, std::nullopt, Json{{"splash_damage", "lots"}, {"splash_damage_type", 4}}),
      {5, 5}, bolt);
  EXPECT_EQ(near->hp, 9);
  EXPECT_TRUE(logged("[TileAreaDamage] Ignoring value_map \"splash_damage\" of test_bolt: not a number"));
  EXPECT_TRUE(logged("[TileAreaDamage] Ignoring value_map \"splash_damage_type\" of test_bolt: not a text"));
}

}  // namespace
}  // namespace zv
