/*
 * Runs the buff, debuff, shield, dispel, cleanse, rally and direct stat actions through the effect
 * resolver and compares the unit, the result text and data, the overlays and the recorded visual
 * effects with worked values. The actions fall into two families: some attach named records whose
 * bonuses are added on top of the unit's numbers, others change those numbers directly and leave
 * no record. A shared fixture places one knight, and derived fixtures add records, allies or a
 * champion around it. Refused actions are checked by comparing a snapshot of the match from before
 * and after.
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

using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

// Passing nullptr stores a JSON null, which gives a source card without any visual effect
// settings.
CardRef cardWithVfx(std::string name, Json vfxConfig) {
  return unitCard(std::move(name)).card([&](CardModel& card) { card.vfxConfig = std::move(vfxConfig); });
}

class BuffActions : public ResolverTest {
 protected:
  // The knight below is initialised before this body runs, so it is already placed when the
  // presentation is attached.
  BuffActions() { withPresentation(); }

  // Attack 3 is the base for the figures below. The rest are the card helper's defaults, which the
  // expectations reveal: for example 10 hit points, as +5 gives 15, and move 2, as +1 gives 3.
  UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight").atk(3));
};

// The message lists only the plain stats; the fire bonus goes into the record but not into the
// text.
TEST_F(BuffActions, ApplyBuffAddsTheRecordShowsItAndDescribesItsStats) {
  const CardRef source = cardWithVfx("Blessing", nullptr);
  const auto result = resolve("apply_buff",
                              Json{{"name", "Might"},
                                   {"category", "Magical"},
                                   {"stats", {{"atk", 2}, {"def", 1}}},
                                   {"manifest_atk", {{"fire", 3}}},
                                   {"duration", 2},
                                   {"icon_id", "icon_might"},
                                   {"vfx_apply", "buff_glow"}},
                              {.target = knight, .sourceCard = source});

  EXPECT_EQ(result.message, "Applied Might to Knight (+2 ATK, +1 DEF) for 2 turns");
  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& buff = knight->buffs.front();
  // Deliberate: categories match letter case exactly, so "Magical" falls back to magical.
  EXPECT_EQ(buff.category, BuffDebuffCategory::magical);
  // The value gives a duration but no mode, so the record stores the 2 while the mode stays
  // permanent.
  EXPECT_EQ(buff.durationMode, DurationMode::permanent);
  EXPECT_EQ(buff.remainingDuration, 2);
  EXPECT_EQ(buff.manifestAtkModifiers.at("fire"), 3);
  EXPECT_EQ(buff.sourceCardId, source->id);
  // Base 3 plus the buff's 2. The fire bonus is kept apart and does not enter this total.
  EXPECT_EQ(knight->effectiveAtkWithItems(), 5);
  EXPECT_EQ(result.data, (Json{{"buffId", buff.id}, {"buffName", "Might"}, {"duration", 2}}));

  const auto shown = overlays.getOverlaysForUnit(knight->instanceId);
  ASSERT_EQ(shown.size(), 1u);
  // The key joins the unit, the overlay type and the record's id, which ties this overlay to this
  // one buff.
  EXPECT_EQ(shown.front().key, UnitOverlay::makeKey(knight->instanceId, UnitOverlayType::buff, buff.id));
  ASSERT_TRUE(shown.front().buffDebuffConfig);
  EXPECT_EQ(shown.front().buffDebuffConfig->iconId, "icon_might");
  ASSERT_EQ(vfx.calls.size(), 1u);
  // The source card has no effect settings, so the id comes from the action's own value.
  EXPECT_EQ(vfx.calls.front().effectId, "buff_glow");
  EXPECT_EQ(vfx.calls.front().target, knight->position);
  EXPECT_TRUE(logged("Applied buff \"Might\" to Knight"));
}

// The outer keys are accepted in camel case as well as with underscores. With no name or stats
// given, the record is called "Buff" and is still added.
TEST_F(BuffActions, ApplyBuffReadsItsCombatConditionAndCamelCaseManifests) {
  resolve("apply_buff", Json{{"manifestAtk", {{"shock", 2}}}, {"combatCondition", {{"target_type", "building"}}}},
          {.target = knight});

  const BuffDebuffInstance& buff = knight->buffs.front();
  EXPECT_EQ(buff.name, "Buff");
  EXPECT_EQ(buff.manifestAtkModifiers.at("shock"), 2);
  ASSERT_TRUE(buff.combatCondition);
  EXPECT_EQ(buff.combatCondition->targetType, "building");
}

// The target type is a number where text is expected. Only the condition is dropped; the buff
// itself is applied and then holds in every fight.
TEST_F(BuffActions, ApplyBuffWithAnUnreadableConditionStaysUnconditional) {
  const auto result = resolve("apply_buff", Json{{"combat_condition", {{"target_type", 5}}}}, {.target = knight});
  EXPECT_TRUE(result.success);
  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_FALSE(knight->buffs.front().combatCondition);
}

// An entry such as "fireAtk" is split by its ending: -2 is stored under "fire" among the attack
// manifests, and only "atk" stays a plain stat. Effective attack is therefore 3 - 1 = 2, not 0.
// Mode and category are not given, so they show the debuff defaults, turn based and curse.
TEST_F(BuffActions, ApplyDebuffSplitsManifestKeysAndListsTheDamageOverTime) {
  const auto result =
      resolve("apply_debuff", Json{{"stats", {{"atk", -1}, {"fireAtk", -2}}}, {"dot_damage", 1}, {"name", "Hex"}},
              {.target = knight});

  EXPECT_EQ(result.message, "Applied Hex to Knight (-1 ATK, -2 fire, 1 damage/turn)");
  ASSERT_EQ(knight->debuffs.size(), 1u);
  const BuffDebuffInstance& hex = knight->debuffs.front();
  EXPECT_EQ(hex.statModifiers, (StatMap{{"atk", -1}}));
  EXPECT_EQ(hex.manifestAtkModifiers, (StatMap{{"fire", -2}}));
  EXPECT_EQ(hex.durationMode, DurationMode::turnBased);
  EXPECT_EQ(hex.category, BuffDebuffCategory::curse);
  EXPECT_EQ(knight->effectiveAtkWithItems(), 2);
  EXPECT_EQ(result.data["hasDot"], true);
  EXPECT_EQ(result.data["debuffId"], hex.id);

  const auto shown = overlays.getOverlaysForUnit(knight->instanceId);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(shown.front().buffDebuffConfig);
  EXPECT_TRUE(shown.front().buffDebuffConfig->hasDot);
}

// The older key is split in the same way, here by the "Def" ending, so slash lands among the
// defence manifests. The message shows it without saying which side it affects.
TEST_F(BuffActions, ApplyDebuffReadsStatModifiersWhenStatsAreAbsent) {
  const auto result = resolve(
      "apply_debuff", Json{{"stat_modifiers", {{"def", -2}, {"slashDef", -1}}}, {"duration_mode", "battle_based"}},
      {.target = knight});
  EXPECT_EQ(result.message, "Applied Debuff to Knight (-2 DEF, -1 slash)");
  EXPECT_EQ(knight->debuffs.front().manifestDefModifiers, (StatMap{{"slash", -1}}));
  EXPECT_EQ(knight->debuffs.front().durationMode, DurationMode::battleBased);
}

// The plain shield is applied first so that the front of the list proves the newer one goes ahead
// of it. Each optional part of the value adds its own piece to the message: duration, blocked
// manifests, then granted stats and abilities.
TEST_F(BuffActions, ApplyShieldPutsTheNewShieldFirstAndDescribesIt) {
  resolve("apply_shield", Json{{"amount", 2}}, {.target = knight});
  const auto result = resolve("apply_shield",
                              Json{{"amount", 4},
                                   {"shield_type", "timed"},
                                   {"duration", 2},
                                   {"manifest_filter", {"fire", "shock"}},
                                   {"granted_stats", {{"def", 1}}},
                                   {"granted_abilities", {"taunt"}}},
                              {.target = knight});

  EXPECT_EQ(result.message,
            "Applied timed shield (4 for 2 phases) to Knight [blocks: fire, shock] (+1 def; grants: taunt)");
  ASSERT_EQ(knight->shields.size(), 2u);
  const ShieldInstance& shield = knight->shields.front();
  EXPECT_EQ(shield.type, ShieldType::timed);
  EXPECT_EQ(shield.remainingDuration, 2);
  // Neither a name nor a source card is given, so the generic name is used, and the generic effect
  // id further down for the same reason.
  EXPECT_EQ(shield.displayName, "Shield");
  EXPECT_EQ(result.data, (Json{{"shieldId", shield.id},
                               {"shieldValue", 4},
                               {"shieldType", "timed"},
                               {"manifestFilter", {"fire", "shock"}},
                               {"hasBonuses", true}}));
  EXPECT_EQ(vfx.calls.back().effectId, "shield_apply");
  EXPECT_TRUE(logged("Applied timed shield (4) to Knight"));
  // One overlay for each of the two shields; the second does not replace the first.
  EXPECT_EQ(overlays.getOverlaysForUnit(knight->instanceId).size(), 2u);
}

// With a source card, the shield takes its display name and its apply effect from that card. An
// unknown kind such as "sturdy" is not refused but becomes permanent.
TEST_F(BuffActions, ApplyShieldKindsAndTheirMessages) {
  const CardRef source = cardWithVfx("Aegis", Json{{"apply", {{"vfx_id", "aegis_apply"}}}});
  EXPECT_EQ(resolve("apply_shield", Json{{"amount", 3}, {"shield_type", "decaying"}},
                    {.target = knight, .sourceCard = source})
                .message,
            "Applied decaying shield (3, -1/phase) to Knight");
  EXPECT_EQ(knight->shields.front().displayName, "Aegis");
  EXPECT_EQ(vfx.calls.back().effectId, "aegis_apply");
  EXPECT_EQ(resolve("apply_shield", Json{{"amount", 3}, {"shield_type", "sturdy"}}, {.target = knight}).message,
            "Applied permanent shield (3) to Knight");
  EXPECT_EQ(knight->shields.front().type, ShieldType::permanent);
}

// The message is stored without the "Effect fizzled: " prefix, which the test adds. PrintTo lets
// the test library show a case as its action and value.
struct BuffActionsRefusalCase {
  std::string action;
  Json value;
  std::string message;
  friend void PrintTo(const BuffActionsRefusalCase& c, std::ostream* out) { *out << c.action << " " << c.value; }
};

class BuffRefusals : public BuffActions, public testing::WithParamInterface<BuffActionsRefusalCase> {};

// The knight is a valid target, so the refusal must come from the value. It has to be decided
// before anything is touched: a record, overlay or effect left behind by a half-finished action
// would show up here.
TEST_P(BuffRefusals, FizzleWithoutChangingTheMatch) {
  const Json before = matchSnapshot(match.state());
  const auto result = resolve(GetParam().action, GetParam().value, {.target = knight});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Effect fizzled: " + GetParam().message);
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_EQ(overlays.overlayCount(), 0u);
  EXPECT_TRUE(vfx.calls.empty());
}

// A missing shield amount is refused like a zero one, and a missing duration on a timed shield
// like a zero duration. The other rows pass a value of the wrong JSON type.
INSTANTIATE_TEST_SUITE_P(
    Values, BuffRefusals,
    testing::Values(BuffActionsRefusalCase{"apply_buff", 2, "Invalid buff effect value"},
                    BuffActionsRefusalCase{"apply_debuff", "hex", "Invalid debuff effect value"},
                    BuffActionsRefusalCase{"apply_shield", 3, "Invalid shield effect value"},
                    BuffActionsRefusalCase{"apply_shield", Json::object(), "Shield amount must be positive"},
                    BuffActionsRefusalCase{"apply_shield", Json{{"amount", 0}}, "Shield amount must be positive"},
                    BuffActionsRefusalCase{"apply_shield", Json{{"amount", 2}, {"shield_type", "timed"}},
                                           "Timed shield requires positive duration"},
                    BuffActionsRefusalCase{"apply_shield",
                                           Json{{"amount", 2}, {"shield_type", "timed"}, {"duration", 0}},
                                           "Timed shield requires positive duration"},
                    BuffActionsRefusalCase{"buff_target", 2, "Invalid buff value format"}),
    zv::test::printedName);

// The reference stays usable after the removal, so the action has to ask the board and not just
// test for null. The amount of 2 is valid for a shield, which leaves the missing target as the
// reason for refusal. The snapshot is taken after the removal, so it isolates the actions.
TEST_F(BuffActions, TargetedActionsFizzleWhenTheTargetLeftTheBoard) {
  ASSERT_TRUE(match->removeUnit(knight));
  const Json before = matchSnapshot(match.state());
  for (const std::string action : {"apply_buff", "apply_debuff", "apply_shield", "dispel_buffs", "cleanse_debuffs",
                                   "buff_target", "buff_stats", "debuff_target"}) {
    EXPECT_EQ(resolve(action, Json{{"amount", 2}}, {.target = knight}).message,
              "Effect fizzled: Target no longer exists")
        << action;
  }
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

class DispelAndCleanse : public BuffActions {
 protected:
  // Records are added straight to the unit and not through apply_buff, so a test can choose
  // category and flag freely, and the effect list later holds only what the dispel or cleanse
  // played.
  void buff(std::string name, BuffDebuffCategory category, bool dispellable = true) {
    knight->addBuff(
        BuffDebuffInstance{.id = name + "_id", .category = category, .name = name, .canBeDispelled = dispellable});
  }
  // The type has to be set here, while buff() above relies on the record's default.
  void debuff(std::string name, BuffDebuffCategory category, bool dispellable = true) {
    knight->addDebuff(BuffDebuffInstance{.id = name + "_id",
                                         .type = BuffDebuffType::debuff,
                                         .category = category,
                                         .name = name,
                                         .canBeDispelled = dispellable});
  }
  // Keeps the stored order, so comparisons also show that a removal does not reorder the
  // survivors.
  std::vector<std::string> buffNames() const {
    std::vector<std::string> names;
    for (const auto& record : knight->buffs) names.push_back(record.name);
    return names;
  }
};

// Ward matches the category but is protected, Haste is of another category, Glow is the first real
// match, and the limit of 1 then spares Spark. Skipped records do not use up the limit.
TEST_F(DispelAndCleanse, DispelRemovesOnlyTheFirstDispellableBuffOfTheCategories) {
  buff("Ward", BuffDebuffCategory::magical, false);
  buff("Haste", BuffDebuffCategory::physical);
  buff("Glow", BuffDebuffCategory::magical);
  buff("Spark", BuffDebuffCategory::magical);

  const auto result =
      resolve("dispel_buffs", Json{{"categories", {"magical"}}, {"max_removed", 1}}, {.target = knight});

  EXPECT_EQ(result.message, "Dispelled 1 buff(s) from Knight");
  EXPECT_EQ(result.data, (Json{{"removed", 1}}));
  EXPECT_EQ(buffNames(), (std::vector<std::string>{"Ward", "Haste", "Spark"}));
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().effectId, "dispel_dark");
}

// A null value means no category filter and no limit. The second call finds only the protected
// buff: it returns no data and plays no effect, so the count stays at 1.
TEST_F(DispelAndCleanse, AnUndispellableBuffSurvivesADispelOfEverything) {
  buff("Ward", BuffDebuffCategory::magical, false);
  buff("Haste", BuffDebuffCategory::physical);
  EXPECT_EQ(resolve("dispel_buffs", nullptr, {.target = knight}).message, "Dispelled 1 buff(s) from Knight");
  EXPECT_EQ(buffNames(), (std::vector<std::string>{"Ward"}));

  const auto none = resolve("dispel_buffs", nullptr, {.target = knight});
  EXPECT_EQ(none.message, "No buffs to dispel from Knight");
  EXPECT_TRUE(none.data.is_null());
  EXPECT_EQ(vfx.calls.size(), 1u);
}

// "arcane" is read as magical, which removes Glow. "Disease" with a capital letter is not
// recognised and is read as curse, so Hex goes and Rot, the actual disease, stays.
TEST_F(DispelAndCleanse, UnknownCategoriesCountAsTheFamilysDefault) {
  buff("Haste", BuffDebuffCategory::physical);
  buff("Glow", BuffDebuffCategory::magical);
  debuff("Rot", BuffDebuffCategory::disease);
  debuff("Hex", BuffDebuffCategory::curse);

  resolve("dispel_buffs", Json{{"categories", {"arcane"}}}, {.target = knight});
  resolve("cleanse_debuffs", Json{{"categories", {"Disease"}}}, {.target = knight});

  EXPECT_EQ(buffNames(), (std::vector<std::string>{"Haste"}));
  ASSERT_EQ(knight->debuffs.size(), 1u);
  EXPECT_EQ(knight->debuffs.front().name, "Rot");
}

// The 5 is neither a limit nor a filter: a value that is not an object selects everything
// removable. Here the effect id comes from the card's "impact" entry, where a shield reads
// "apply".
TEST_F(DispelAndCleanse, CleanseWithANumberRemovesEveryDispellableDebuff) {
  const CardRef source = cardWithVfx("Purify", Json{{"impact", {{"vfx_id", "purify_burst"}}}});
  debuff("Rot", BuffDebuffCategory::disease);
  debuff("Bind", BuffDebuffCategory::curse, false);
  debuff("Venom", BuffDebuffCategory::poison);

  const auto result = resolve("cleanse_debuffs", 5, {.target = knight, .sourceCard = source});

  EXPECT_EQ(result.message, "Cleansed 2 debuff(s) from Knight");
  ASSERT_EQ(knight->debuffs.size(), 1u);
  EXPECT_EQ(knight->debuffs.front().name, "Bind");
  EXPECT_EQ(vfx.calls.back().effectId, "purify_burst");
}

class RallyAndAdjacent : public BuffActions {
 protected:
  // Two columns away from the knight at {10, 7}, so the knight is an ally for rally but not a
  // neighbour for buff_adjacent.
  UnitRef banner = match.unit(Player::player1, {10, 9}, unitCard("Banner Bearer"));
};

// Of the units on the board only the knight qualifies: the banner is the source, the wall is a
// structure and the raider is an enemy. The count in the message is therefore 1.
TEST_F(RallyAndAdjacent, RallyBuffsLivingNonStructureAlliesUntilTheEndOfTurn) {
  const UnitRef wall = match.unit(Player::player1, {12, 3}, unitCard("Wall").structure());
  const UnitRef enemy = match.unit(Player::player2, {2, 3}, unitCard("Raider"));

  const auto result = resolve("rally", 1, {.source = banner});
  resolve("rally", 1, {.source = banner});

  EXPECT_EQ(result.message, "Rally: 1 allies gained +1 ATK until end of turn");
  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& rally = knight->buffs.front();
  // Built from the source and the receiving unit, so the id is the same on each rally by this
  // banner.
  EXPECT_EQ(rally.id, "rally_" + banner->instanceId + "_" + knight->instanceId);
  EXPECT_EQ(rally.durationMode, DurationMode::endOfTurn);
  EXPECT_EQ(rally.sourceName, "Banner Bearer");
  EXPECT_EQ(rally.description, "+1 ATK until end of turn");
  EXPECT_EQ(rally.stacks, 2);  // the second rally merged into the first by name
  EXPECT_TRUE(banner->buffs.empty());
  EXPECT_TRUE(wall->buffs.empty());
  EXPECT_TRUE(enemy->buffs.empty());
  EXPECT_TRUE(logged("Rally: Knight gained +1 ATK until end of turn"));
  // Rally records are written to the log but, unlike those of apply_buff, get no overlay.
  EXPECT_EQ(overlays.overlayCount(), 0u);
}

// Having nobody to buff is a success with its own message, not a fizzle.
TEST_F(RallyAndAdjacent, RallyWithoutAlliesSucceedsEmpty) {
  ASSERT_TRUE(match->removeUnit(knight));
  const auto result = resolve("rally", nullptr, {.source = banner});
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "Rally resolved but no allies to buff");
}

// Each bystander fails for one reason. Raider and boar touch the banner but are an enemy and a
// neutral; the archer and the knight are allies two columns away. The squire touches it only
// diagonally, which counts, and goes from 1/0 to 2/1.
TEST_F(RallyAndAdjacent, BuffAdjacentWithANumberRaisesEachAllyOnce) {
  const UnitRef squire = match.unit(Player::player1, {11, 10}, unitCard("Squire").atk(1));
  const UnitRef raider = match.unit(Player::player2, {9, 9}, unitCard("Raider"));
  const UnitRef boar = match.neutral({9, 10}, unitCard("Boar"));
  const UnitRef farAlly = match.unit(Player::player1, {10, 11}, unitCard("Archer"));
  knight->atk = 3;

  const auto result = resolve("buff_adjacent", 1, {.source = banner});

  EXPECT_EQ(result.message, "Buffed 1 adjacent ally: +1/+1");
  EXPECT_EQ(squire->atk, 2);
  EXPECT_EQ(squire->def, 1);
  EXPECT_EQ(knight->atk, 3);
  EXPECT_EQ(raider->atk, 2);
  EXPECT_EQ(boar->atk, 2);
  EXPECT_EQ(farAlly->atk, 2);
  EXPECT_EQ(banner->atk, 2);
}

// The default attack of 2 becomes 3. The bonus is per unit, so the message does not add the two
// together.
TEST_F(RallyAndAdjacent, BuffAdjacentCountsTwoAlliesAndNamesTheBonusOnce) {
  const UnitRef left = match.unit(Player::player1, {10, 8}, unitCard("Left"));
  const UnitRef below = match.unit(Player::player1, {11, 9}, unitCard("Below"));
  EXPECT_EQ(resolve("buff_adjacent", 1, {.source = banner}).message, "Buffed 2 adjacent allies: +1/+1");
  EXPECT_EQ(left->atk, 3);
  EXPECT_EQ(below->def, 1);
}

// The ogre's own position is two rows from the banner, so it is adjacent only through its larger
// footprint. An object with "stats" attaches a named record and leaves the unit's own numbers
// alone, and it must be attached once per unit, not once per touching cell.
TEST_F(RallyAndAdjacent, BuffAdjacentBuffsAMultiCellAllyOnceWithTheNewFormat) {
  const UnitRef ogre = match.unit(Player::player1, {8, 8}, unitCard("Ogre").size(2, 2));
  const auto result = resolve("buff_adjacent",
                              Json{{"name", "Fervor"},
                                   {"stats", {{"atk", 1}}},
                                   {"manifest_atk", {{"crush", 2}}},
                                   {"duration", 1},
                                   {"vfx_apply", "fervor"}},
                              {.source = banner});

  EXPECT_EQ(result.message, "Buffed 1 adjacent ally: +2 crushAtk, for 1 turn");
  ASSERT_EQ(ogre->buffs.size(), 1u);
  EXPECT_EQ(ogre->buffs.front().name, "Fervor");
  EXPECT_EQ(ogre->buffs.front().statModifiers, (StatMap{{"atk", 1}}));
  EXPECT_EQ(overlays.overlayCount(), 0u);
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().target, ogre->position);
  EXPECT_TRUE(logged(">>> PLAYING VFX: fervor at Position(8, 8)"));
}

// A flat map without "stats" changes the unit itself: attack 2 + 2 = 4, and "fireDef" goes to the
// fire defence. No record is left that a dispel could remove.
TEST_F(RallyAndAdjacent, BuffAdjacentWithAnOldMapRaisesOwnNumbers) {
  const UnitRef left = match.unit(Player::player1, {10, 8}, unitCard("Left"));
  const auto result = resolve("buff_adjacent", Json{{"atk", 2}, {"fireDef", 1}}, {.source = banner});
  EXPECT_EQ(result.message, "Buffed 1 adjacent ally: +2 ATK, +1 fireDef");
  EXPECT_EQ(left->atk, 4);
  EXPECT_EQ(left->getManifestDef("fire"), 1);
  EXPECT_TRUE(left->buffs.empty());
}

// No source is passed, and without one there is no centre to look around.
TEST_F(RallyAndAdjacent, BuffAdjacentFizzlesWithoutItsSource) {
  EXPECT_EQ(resolve("buff_adjacent", 1).message, "Effect fizzled: Source unit no longer exists");
}

// Speed is skipped because it is 0, luck because it is no known stat, and def because 1.5 is not a
// whole number. The skipped entries neither fail the action nor appear in the message.
TEST_F(BuffActions, BuffTargetRaisesOnlyTheKnownNonZeroEntries) {
  const auto result =
      resolve("buff_target", Json{{"atk", 2}, {"speed", 0}, {"luck", 4}, {"hp", 5}, {"def", 1.5}}, {.target = knight});
  EXPECT_EQ(result.message, "Buffed Knight: +2 ATK, +5 HP");
  EXPECT_EQ(knight->atk, 5);
  EXPECT_EQ(knight->hp, 15);  // no cap
  EXPECT_EQ(knight->def, 0);
  EXPECT_EQ(knight->speed, 3);
}

// The bonus adds to the manifest the unit already has, 1 + 2 = 3. An empty object is a valid value
// that changes nothing, whereas a bare number makes the same action fizzle.
TEST_F(BuffActions, BuffTargetRaisesBaseManifestsAndMoves) {
  knight->setManifestAtk("fire", 1);
  const auto result = resolve("buff_target", Json{{"fireAtk", 2}, {"move", 1}}, {.target = knight});
  EXPECT_EQ(result.message, "Buffed Knight: +2 fireAtk, +1 Move");
  EXPECT_EQ(knight->getManifestAtk("fire"), 3);
  EXPECT_EQ(knight->move, 3);
  EXPECT_EQ(resolve("buff_target", Json::object(), {.target = knight}).message, "Buffed Knight: no stats");
}

// The two numbers are the unit's expected attack and defence after the action, not the amounts of
// change.
struct AtkDefCase {
  std::string action;
  Json value;
  int atk;
  int def;
  std::string message;
  friend void PrintTo(const AtkDefCase& c, std::ostream* out) { *out << c.action << " " << c.value; }
};

class DirectStatChanges : public BuffActions, public testing::WithParamInterface<AtkDefCase> {};

TEST_P(DirectStatChanges, ChangeTheUnitsOwnNumbers) {
  // Gives the defence room to fall, so every case starts from 3/2.
  knight->def = 2;
  const auto result = resolve(GetParam().action, GetParam().value, {.target = knight});
  EXPECT_EQ(result.message, GetParam().message);
  EXPECT_EQ(knight->atk, GetParam().atk);
  EXPECT_EQ(knight->def, GetParam().def);
  EXPECT_TRUE(knight->buffs.empty());
}

// A bare number raises both stats for buff_stats but changes nothing for debuff_target, and text
// counts as zero. Debuffs subtract and stay within limits: 3 - 5 stops at 0, and 3 + 1000 from a
// negative amount stops at 999. Missing keys count as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, DirectStatChanges,
    testing::Values(AtkDefCase{"buff_stats", 2, 5, 4, "Buffed Knight +2/+2"},
                    AtkDefCase{"buff_stats", Json{{"atk", 1}}, 4, 2, "Buffed Knight +1/+0"},
                    AtkDefCase{"buff_stats", "big", 3, 2, "Buffed Knight +0/+0"},
                    AtkDefCase{"debuff_target", Json{{"atk", 5}, {"def", 1}}, 0, 1, "Debuffed Knight -5/-1"},
                    AtkDefCase{"debuff_target", Json{{"atk", -1000}}, 999, 2, "Debuffed Knight --1000/-0"},
                    AtkDefCase{"debuff_target", 2, 3, 2, "Debuffed Knight -0/-0"},
                    // Extreme card numbers raise a stat as far as an int goes, never round.
                    AtkDefCase{"buff_stats", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                               std::numeric_limits<int>::max(), "Buffed Knight +2147483647/+2147483647"},
                    AtkDefCase{"buff_target", Json{{"atk", std::numeric_limits<int>::max()}},
                               std::numeric_limits<int>::max(), 2, "Buffed Knight: +2147483647 ATK"}),
    zv::test::printedName);

// Summing plainly, two stacks and Valour would come to three times the largest int and overflow.
// The total must stop at the limit instead, and so must adding the knight's own 3 on top of it.
// The fire bonus comes only from the first Might, so it also shows that merging a second stack
// without manifests keeps the existing ones.
TEST_F(BuffActions, BuffRecordsAtTheEndsOfTheIntRangeHoldTheBonusThere) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // Two stacks of one buff and a second buff, each at the largest int.
  resolve("apply_buff", Json{{"name", "Might"}, {"stats", {{"atk", kMax}}}, {"manifest_atk", {{"fire", kMax}}}},
          {.target = knight});
  resolve("apply_buff", Json{{"name", "Might"}, {"stats", {{"atk", kMax}}}}, {.target = knight});
  resolve("apply_buff", Json{{"name", "Valour"}, {"stats", {{"atk", kMax}, {"def", kMin}}}}, {.target = knight});
  EXPECT_EQ(knight->buffs.front().stacks, 2);
  EXPECT_EQ(knight->bonuses[BonusSource::buff].atk, kMax);
  EXPECT_EQ(knight->bonuses[BonusSource::buff].def, kMin);
  EXPECT_EQ(knight->effectiveAtkWithItems(), kMax);
  EXPECT_EQ(knight->bonuses[BonusSource::buff].manifestAtk.at("fire"), kMax);
  EXPECT_EQ(knight->getEffectiveManifestAtk("fire"), kMax);
}

class StartingChampionHp : public BuffActions {
 protected:
  StartingChampionHp() {
    // Gives the match its own empty action log, so the entries can be counted from zero.
    match->actionLog = std::make_shared<GameActionLog>();
    // Flattens the callback's arguments into JSON, so that one comparison checks them all.
    resolver.onSpecialNotification = [this](const CardRef& card, const Position& cell, const std::string& text,
                                            const Json& popup, Player side) {
      notifications.push_back(Json{{"card", card->name},
                                   {"row", cell.row},
                                   {"text", text},
                                   {"popup", popup},
                                   {"player1", side == Player::player1}});
    };
  }

  // Starts at 20 hit points, as the totals below show: 20 + 3 = 23 and 20 + 5 = 25.
  UnitRef champion = match.champion(Player::player1, {13, 7});
  std::vector<Json> notifications;
};

// A null value means the default of 3. Current hit points and ceiling rise together, hence 23/23,
// with the ceiling's share kept as a permanent bonus. The herald supplies the name, the text and
// the popup for the message, the action log and the notification.
TEST_F(StartingChampionHp, RaisesHitPointsAndTheirCeilingAndAnnouncesTheSource) {
  CardEffect blessing{
      .trigger = "on_summon", .effect = "buff_starting_champion_hp", .description = "Rallies the liege"};
  blessing.notificationPopup = Json{{"title", "Oath"}};
  const UnitRef herald = match.unit(Player::player1, {12, 7}, unitCard("Herald").effect(blessing));

  const auto result = resolve("buff_starting_champion_hp", nullptr, {.name = "Oath", .source = herald});

  EXPECT_EQ(result.message, "Champion gained +3 HP (now 23/23)");
  EXPECT_EQ(champion->bonuses[BonusSource::permanent].hp, 3);
  EXPECT_TRUE(logged("Champion gained +3 HP from Oath"));
  EXPECT_EQ(match->messages.back(), "Herald: Rallies the liege");
  ASSERT_EQ(match->actionLog->size(), 1u);
  EXPECT_NE(match->actionLog->actions().front().message.find("Herald: +3 HP to Champion"), std::string::npos);
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications.front(), (Json{{"card", "Herald"},
                                         {"row", 12},
                                         {"text", "Rallies the liege"},
                                         {"popup", {{"title", "Oath"}}},
                                         {"player1", true}}));
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
}

// A number replaces the default of 3. With no unit to name, the message list stays as it was and
// no notification is sent.
TEST_F(StartingChampionHp, WithoutASourceUnitOnlyTheChampionChanges) {
  const auto messagesBefore = match->messages;
  EXPECT_EQ(resolve("buff_starting_champion_hp", 5).message, "Champion gained +5 HP (now 25/25)");
  EXPECT_EQ(match->messages, messagesBefore);
  EXPECT_TRUE(notifications.empty());
}

// Both values start one below the limit, so adding 5 would overflow an int. They stop at the
// limit, while the message still reports the full +5.
TEST_F(StartingChampionHp, ACeilingNearTheLargestIntStopsThere) {
  constexpr int kMax = std::numeric_limits<int>::max();
  champion->hp = kMax - 1;
  champion->bonuses[BonusSource::permanent].hp = kMax - 1;
  EXPECT_EQ(resolve("buff_starting_champion_hp", 5).message, "Champion gained +5 HP (now 2147483647/2147483647)");
  EXPECT_EQ(champion->hp, kMax);
  EXPECT_EQ(champion->bonuses[BonusSource::permanent].hp, kMax);
}

// The champion is not removed here; zero hit points alone are enough to count as off the field.
// The snapshot is taken after that change, so it covers only the action.
TEST_F(StartingChampionHp, AFallenChampionFizzles) {
  champion->hp = 0;
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("buff_starting_champion_hp").message, "Effect fizzled: Starting champion not on field");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

}  // namespace
}  // namespace zv
