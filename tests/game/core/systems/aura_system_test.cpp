/*
 * Checks aura handling by building small boards, running recalculateAuras on the match state and
 * reading the buffs, debuffs and bonus records left on the units. The aura helper makes a passive
 * card effect, a card builder puts it on a unit, and named collects the resulting instances. Units
 * are placed before a recalculation, and tests that move one recalculate again before reading
 * results. Two parameterised suites cover target words and value shapes; a third alters a board
 * between runs and leans on the system's cross-check instead of listing expected buffs.
 */
#include "game/core/systems/aura_system.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Goes through CardEffect::fromJson so that a value keeps its JSON type: the cases below pass
// numbers, fractions, texts and maps, and each type is read differently.
CardEffect aura(const std::string& keyword, Json value, Json extra = Json::object()) {
  Json json = {{"trigger", "passive"}, {"effect", keyword}, {"value", std::move(value)}};
  // Written after the three base keys, so an extra entry with the same key would replace the base
  // one. The tests use it for "target" and "radius".
  for (const auto& [key, entry] : extra.items()) json[key] = entry;
  return CardEffect::fromJson(json);
}

test::CardBuilder karma(test::CardBuilder card, std::string word) {
  // The callback holds word by reference, which is valid only while karma is running.
  card.card([&word](CardModel& model) { model.karma = word; });
  return card;
}

// The instances of that name on the unit's buffs and debuffs.
std::vector<BuffDebuffInstance> named(const UnitOnBoard& unit, const std::string& name) {
  // Holds copies, so the result stays usable after a later recalculation replaces the instances on
  // the unit. Buffs come before debuffs.
  std::vector<BuffDebuffInstance> out;
  for (const auto* list : {&unit.buffs, &unit.debuffs})
    for (const BuffDebuffInstance& instance : *list)
      if (instance.name == name) out.push_back(instance);
  return out;
}

// GoogleTest builds a new fixture for each test, so no onAuraApplied callback carries over from
// one test to the next.
class Auras : public test::MatchTest {
 protected:
  void recalculate() { system.recalculateAuras(match.state()); }

  AuraSystem system;
};

TEST_F(Auras, TheWarBastionBannersAlliesWithinTwoCellsUntilTheyLeave) {
  // Player 2 brought no castle, so the match gives it the built-in War Bastion.
  match.player(Player::player2).castleCard = nullptr;
  const CardRef bastion = match->getCastleCardForPlayer(Player::player2);
  // Stops here if the fallback card is a different one, because the names, ids and stats expected
  // below belong to this castle only.
  ASSERT_EQ(bastion->id, "castle_queen_clubs");
  const UnitRef castle = match.castle(Player::player2, {1, 7}, bastion);
  const UnitRef soldier = match.unit(Player::player2, {3, 7}, unitCard("Soldier"));
  // Stands one cell from the castle, nearer than the soldier at two cells, so its missing banner
  // must come from its owner and not from distance.
  const UnitRef enemy = match.unit(Player::player1, {2, 7}, unitCard("Raider"));

  recalculate();
  const std::vector<BuffDebuffInstance> banners = named(*soldier, "War Banner");
  ASSERT_EQ(banners.size(), 1u);
  // The source id is the card id behind an "aura:" prefix, while sourceName keeps the plain card
  // name.
  EXPECT_EQ(banners.front().sourceCardId, "aura:castle_queen_clubs");
  EXPECT_EQ(banners.front().sourceName, "War Bastion");
  EXPECT_EQ(banners.front().description, "From War Bastion");
  EXPECT_EQ(banners.front().manifestAtkModifiers, (StatMap{{"slash", 1}, {"stab", 1}, {"crush", 1}}));
  EXPECT_EQ(soldier->getEffectiveManifestAtk("slash"), 1);
  EXPECT_TRUE(named(*enemy, "War Banner").empty());
  EXPECT_TRUE(named(*castle, "War Banner").empty());

  // One step further, from row 3 to row 4, puts the soldier three cells from the castle at row 1,
  // just outside the reach of two.
  ASSERT_TRUE(match->moveUnit(soldier, {4, 7}));
  recalculate();
  EXPECT_TRUE(named(*soldier, "War Banner").empty());
  EXPECT_EQ(soldier->getEffectiveManifestAtk("slash"), 0);
  EXPECT_TRUE(soldier->buffs.empty());
}

TEST_F(Auras, AnAuraInstanceCarriesItsSourceTargetAndTurn) {
  match->turnNumber = 4;
  const UnitRef source = match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 2)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  recalculate();
  ASSERT_EQ(ally->buffs.size(), 1u);
  const BuffDebuffInstance& buff = ally->buffs.front();
  // The id is "aura_", then the effect keyword, the source's instance id and the target's. The
  // keyword is itself "aura_atk", hence the doubled "aura_".
  EXPECT_EQ(buff.id, "aura_aura_atk_" + source->instanceId + "_" + ally->instanceId);
  EXPECT_EQ(buff.type, BuffDebuffType::buff);
  EXPECT_EQ(buff.category, BuffDebuffCategory::physical);
  EXPECT_EQ(buff.name, "Offensive Aura");
  EXPECT_EQ(buff.iconId, "buff_power");
  EXPECT_EQ(buff.durationMode, DurationMode::permanent);
  EXPECT_EQ(buff.remainingDuration, std::nullopt);
  EXPECT_EQ(buff.stacks, 1);
  // With turnNumber at 4, both appliedTurn and appliedBattlePhase take that number.
  EXPECT_EQ(buff.appliedTurn, 4);
  EXPECT_EQ(buff.appliedBattlePhase, 4);
  EXPECT_EQ(buff.statModifiers, (StatMap{{"atk", 2}}));
  // A unit placed without a card of its own has an attack of 2 here, so an aura of 2 gives 4. The
  // attack sums in the later tests start from the same 2.
  EXPECT_EQ(ally->effectiveAtkWithItems(), 4);
  EXPECT_TRUE(source->buffs.empty());
}

// Each run has to replace the earlier instance. If the three runs piled up, the attack would be 2
// + 3 * 2 = 8 instead of 4.
TEST_F(Auras, RecalculatingAgainNeverCompounds) {
  match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 2)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  recalculate();
  recalculate();
  recalculate();
  EXPECT_EQ(ally->buffs.size(), 1u);
  EXPECT_EQ(ally->effectiveAtkWithItems(), 4);
}

TEST_F(Auras, TwoSourcesOfOneAuraBothCount) {
  match.unit(Player::player1, {7, 6}, unitCard("Captain A").effect(aura("aura_atk", 2)));
  match.unit(Player::player1, {7, 8}, unitCard("Captain B").effect(aura("aura_atk", 2)));
  const UnitRef ally = match.unit(Player::player1, {7, 7});
  recalculate();
  // Instances sharing a name are kept apart when their sources differ; merging them by name would
  // leave one entry here.
  EXPECT_EQ(named(*ally, "Offensive Aura").size(), 2u);
  EXPECT_EQ(ally->effectiveAtkWithItems(), 2 + 4);
}

// Source and target are the same for both effects, so the usual id would occur twice. The second
// instance gets the suffix "_2", which lets removeBuff pick out one of them: attack goes from 2 +
// 1 + 1 = 4 to 3.
TEST_F(Auras, TheSameAuraTwiceOnOneCardCountsTwiceUnderDistinctIds) {
  const UnitRef source =
      match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 1)).effect(aura("aura_atk", 1)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  recalculate();
  ASSERT_EQ(ally->buffs.size(), 2u);
  const std::string base = "aura_aura_atk_" + source->instanceId + "_" + ally->instanceId;
  EXPECT_EQ(ally->buffs[0].id, base);
  EXPECT_EQ(ally->buffs[1].id, base + "_2");
  EXPECT_EQ(ally->effectiveAtkWithItems(), 4);
  // Removing one by its id leaves the other.
  ally->removeBuff(base);
  EXPECT_EQ(ally->effectiveAtkWithItems(), 3);
}

TEST_F(Auras, OnlyAuraMadeInstancesAreThrownAway) {
  const UnitRef source = match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 1)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  // The id begins with "aura_" although no aura made this buff, so the id prefix alone must not
  // decide what a recalculation discards.
  ally->addBuff(
      {.id = "aura_socket_1", .name = "Socket Might", .sourceCardId = "socket_card", .statModifiers = {{"atk", 3}}});
  // A leftover in the aura record that no source on this board supports. The record has to be
  // rebuilt from the current auras, so this entry must vanish.
  ally->bonuses[BonusSource::aura].manifestAtk = {{"fire", 2}};
  recalculate();
  // Row 5 is two cells from the ally's row 7, beyond the default reach of one. Only the socket
  // buff is left, giving 2 + 3 = 5.
  ASSERT_TRUE(match->moveUnit(source, {5, 7}));
  recalculate();
  ASSERT_EQ(ally->buffs.size(), 1u);
  EXPECT_EQ(ally->buffs.front().name, "Socket Might");
  EXPECT_EQ(ally->effectiveAtkWithItems(), 5);
  EXPECT_TRUE(ally->bonuses[BonusSource::aura].manifestAtk.empty());
}

// Who an aura reaches: a white source at (7,7) with player 1 units around it, two enemies and a
// neutral unit.
struct TargetWordCase {
  const char* name;
  std::string word;
  // Kept as Json so that a case can give a whole number, a fraction or a text. Null means the
  // effect gets no "radius" key at all.
  Json radius;
  std::vector<std::string> reached;  // card names, in placement order
  friend void PrintTo(const TargetWordCase& c, std::ostream* out) { *out << c.name; }
};

class AuraTargets : public Auras, public testing::WithParamInterface<TargetWordCase> {};

// Distance is the larger of the row and column differences, so (9,9) is two cells from (7,7), not
// four. Near, Foe and Wolf stand at one cell, Tower at four and Far Foe at five. Spacing them this
// way shows in each case whether the radius was used.
TEST_P(AuraTargets, SelectByOwnerDistanceAndCard) {
  const TargetWordCase& c = GetParam();
  Json extra = {{"target", c.word}};
  if (!c.radius.is_null()) extra["radius"] = c.radius;
  match.unit(Player::player1, {7, 7}, karma(unitCard("Source"), "white").effect(aura("aura_atk", 1, extra)));
  match.unit(Player::player1, {7, 8}, karma(unitCard("Near"), "white"));
  match.unit(Player::player1, {9, 9}, karma(unitCard("Diagonal Two"), "black"));
  match.unit(Player::player1, {7, 11}, karma(unitCard("Tower"), "white").structure());
  match.unit(Player::player2, {8, 8}, karma(unitCard("Foe"), "white"));
  match.unit(Player::player2, {7, 12}, karma(unitCard("Far Foe"), "white"));
  match.neutral({6, 6}, karma(unitCard("Wolf"), "white"));
  recalculate();

  std::vector<std::string> reached;
  // The comparison is order-sensitive: names are collected in unitList order, and the expected
  // lists rely on that being the order of placement.
  for (const UnitRef& unit : match->unitList())
    if (!named(*unit, "Offensive Aura").empty()) reached.push_back(unit->card->name);
  EXPECT_EQ(reached, c.reached);
}

// The radius counts for adjacent_allies and allies_in_range, but adjacent_units with 3 still
// misses Diagonal Two at two cells, and adjacent_enemies with 5 misses Far Foe at five. A radius
// of 2.5 falls back to one instead of being cut to 2, while the text "2" works as two. The colour
// words stay on the source's side, so the white Foe and Wolf are left out, yet they include the
// source, which all_allies does not. An unknown word reaches nobody; it does not fall back to
// adjacent allies.
INSTANTIATE_TEST_SUITE_P(
    Auras, AuraTargets,
    testing::Values(TargetWordCase{"AdjacentAlliesWithinTheRadius", "adjacent_allies", 1, {"Near"}},
                    TargetWordCase{"AdjacentAlliesWithAWiderRadius", "adjacent_allies", 2, {"Near", "Diagonal Two"}},
                    TargetWordCase{"AlliesInRange", "allies_in_range", 4, {"Near", "Diagonal Two", "Tower"}},
                    TargetWordCase{"ARadiusTextIsParsed", "allies_in_range", "2", {"Near", "Diagonal Two"}},
                    TargetWordCase{"AFractionalRadiusIsOne", "allies_in_range", 2.5, {"Near"}},
                    TargetWordCase{"NearbyAlliesIgnoreTheRadius", "nearby_allies_range_2", 7, {"Near", "Diagonal Two"}},
                    TargetWordCase{"AdjacentUnitsOfAnyOwner", "adjacent_units", 3, {"Near", "Foe", "Wolf"}},
                    TargetWordCase{"AllAllies", "all_allies", nullptr, {"Near", "Diagonal Two", "Tower"}},
                    TargetWordCase{"AllAlliesWithTheSource",
                                   "all_allies_including_self",
                                   nullptr,
                                   {"Source", "Near", "Diagonal Two", "Tower"}},
                    TargetWordCase{"NonStructureAllies", "all_non_structure_allies", nullptr, {"Near", "Diagonal Two"}},
                    TargetWordCase{
                        "WhiteUnitsOfTheSideWithTheSource", "all_white_units", nullptr, {"Source", "Near", "Tower"}},
                    TargetWordCase{"BlackUnitsOfTheSide", "all_black_units", nullptr, {"Diagonal Two"}},
                    TargetWordCase{"AllEnemiesWithNeutrals", "all_enemies", nullptr, {"Foe", "Far Foe", "Wolf"}},
                    TargetWordCase{"AdjacentEnemies", "adjacent_enemies", 5, {"Foe", "Wolf"}},
                    TargetWordCase{"AnUnknownWordReachesNobody", "everyone", nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The effect is built directly instead of through the helper, leaving target and radius unset. The
// default reach is one cell, diagonals included: (8,8) gets the buff and (7,9) does not.
TEST_F(Auras, WithoutATargetAnAuraReachesAdjacentAllies) {
  match.unit(Player::player1, {7, 7},
             unitCard("Captain").effect(CardEffect{.trigger = "passive", .effect = "aura_atk", .value = 1}));
  const UnitRef diagonal = match.unit(Player::player1, {8, 8});
  const UnitRef twoAway = match.unit(Player::player1, {7, 9});
  recalculate();
  EXPECT_EQ(diagonal->buffs.size(), 1u);
  EXPECT_TRUE(twoAway->buffs.empty());
}

// The three receivers stand five or six cells from the source, so the "all_" words are shown to
// ignore distance as well. The wolf gets the defence aura and not the reduction, which shows that
// neutrals side with each other.
TEST_F(Auras, ANeutralSourceTreatsBothPlayersAsEnemiesAndNeutralsAsAllies) {
  match.neutral({7, 7}, unitCard("Miasma")
                            .effect(aura("enemy_atk_reduction", 1, {{"target", "all_enemies"}}))
                            .effect(aura("aura_def", 1, {{"target", "all_allies"}})));
  const UnitRef one = match.unit(Player::player1, {12, 7});
  const UnitRef two = match.unit(Player::player2, {2, 7});
  const UnitRef wolf = match.neutral({7, 1});
  recalculate();
  EXPECT_EQ(named(*one, "Suppression Aura").size(), 1u);
  EXPECT_EQ(named(*two, "Suppression Aura").size(), 1u);
  EXPECT_TRUE(named(*wolf, "Suppression Aura").empty());
  EXPECT_EQ(named(*wolf, "Defensive Aura").size(), 1u);
}

// What one aura keyword with one value gives an adjacent ally.
struct AuraValueCase {
  const char* name;
  CardEffect effect;
  // Cases that leave out the maps below get empty ones, and these are compared too, so an aura
  // that also filled an unexpected map would fail.
  std::string buffName;  // empty: no instance at all
  StatMap stats;
  StatMap manifestAtk;
  StatMap manifestDef;
  friend void PrintTo(const AuraValueCase& c, std::ostream* out) { *out << c.name; }
};

class AuraValues : public Auras, public testing::WithParamInterface<AuraValueCase> {};

TEST_P(AuraValues, ShapeTheModifiers) {
  const AuraValueCase& c = GetParam();
  match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(c.effect));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  recalculate();
  // An empty name cannot be looked up with named, since an instance under some other name would go
  // unnoticed. Both lists are checked for being empty instead.
  if (c.buffName.empty()) {
    EXPECT_TRUE(ally->buffs.empty());
    EXPECT_TRUE(ally->debuffs.empty());
    return;
  }
  const std::vector<BuffDebuffInstance> found = named(*ally, c.buffName);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().statModifiers, c.stats);
  EXPECT_EQ(found.front().manifestAtkModifiers, c.manifestAtk);
  EXPECT_EQ(found.front().manifestDefModifiers, c.manifestDef);
}

// Plain stats turn an unusable value into zero but still give the buff: the text "3" yields def 0,
// and 1.8 is cut to 1. Manifest maps drop unusable entries instead, so of fireAtk 2, fireDef 1 and
// voidAtk "1" only fire 2 remains for attack. An empty manifest map still gives a buff without
// modifiers, while a number in place of the map gives no instance at all.
INSTANTIATE_TEST_SUITE_P(
    Auras, AuraValues,
    testing::Values(
        AuraValueCase{"DefFromANumber", aura("aura_def", 2), "Defensive Aura", {{"def", 2}}},
        AuraValueCase{"ATextValueIsZero", aura("aura_def_boost", "3"), "Defensive Aura", {{"def", 0}}},
        AuraValueCase{"AnAmountMapIsRead", aura("aura_atk_boost", {{"amount", 3}}), "Offensive Aura", {{"atk", 3}}},
        AuraValueCase{"IntValueIsNotRead",
                      CardEffect{.trigger = "passive", .effect = "aura_atk", .intValue = 3},
                      "Offensive Aura",
                      {{"atk", 0}}},
        AuraValueCase{"AFractionIsTruncated", aura("aura_speed", 1.8), "Haste Aura", {{"speed", 1}}},
        AuraValueCase{"SpeedBoost", aura("aura_speed_boost", 2), "Haste Aura", {{"speed", 2}}},
        AuraValueCase{"CommanderFromANumber", aura("aura_buff_all", 2), "Commander Aura", {{"atk", 2}, {"def", 2}}},
        AuraValueCase{"CommanderFromAMap",
                      aura("aura_buff_all_white", {{"atk", 3}, {"def", "x"}}),
                      "Commander Aura",
                      {{"atk", 3}, {"def", 0}}},
        AuraValueCase{
            "CommanderBlack", aura("aura_buff_all_black", {{"def", 1.5}}), "Commander Aura", {{"atk", 0}, {"def", 1}}},
        AuraValueCase{"ManifestAtkTakesAtkKeys",
                      aura("aura_manifest_atk", {{"fireAtk", 2}, {"fireDef", 1}, {"voidAtk", "1"}}),
                      "War Banner",
                      {},
                      {{"fire", 2}}},
        AuraValueCase{"ManifestDefTakesDefKeys",
                      aura("aura_manifest_def", {{"stabDef", 1}, {"stabAtk", 4}}),
                      "Protective Aura",
                      {},
                      {},
                      {{"stab", 1}}},
        AuraValueCase{"ManifestAllReadsBothMaps",
                      aura("aura_manifest_all", {{"manifest_atk", {{"shock", 1}}}, {"manifest_def", {{"magic", 2}}}}),
                      "Commander Aura",
                      {},
                      {{"shock", 1}},
                      {{"magic", 2}}},
        AuraValueCase{"AManifestMapWithNothingUsableStillGivesTheBuff", aura("aura_manifest_atk", Json::object()),
                      "War Banner"},
        AuraValueCase{"AManifestAuraNeedsAMap", aura("aura_manifest_atk", 2), ""},
        AuraValueCase{"ManifestAllNeedsAMap", aura("aura_manifest_all", 2), ""},
        AuraValueCase{"AnUnknownAuraGivesNothing", aura("aura_luck", 2), ""},
        AuraValueCase{"ANonPassiveAuraGivesNothing", CardEffect{.trigger = "on_play", .effect = "aura_atk", .value = 2},
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The card states the reduction as a positive 2 and the system negates it, so def 3 becomes 1. The
// target has to be named, because without one the aura would go to adjacent allies.
TEST_F(Auras, EnemyReductionsAreCurseDebuffs) {
  match.unit(Player::player1, {7, 7},
             unitCard("Hexer").effect(aura("enemy_def_reduction", 2, {{"target", "adjacent_enemies"}})));
  const UnitRef foe = match.unit(Player::player2, {6, 7}, unitCard("Foe").def(3));
  recalculate();
  ASSERT_EQ(foe->debuffs.size(), 1u);
  EXPECT_TRUE(foe->buffs.empty());
  const BuffDebuffInstance& debuff = foe->debuffs.front();
  EXPECT_EQ(debuff.type, BuffDebuffType::debuff);
  EXPECT_EQ(debuff.name, "Weakening Aura");
  EXPECT_EQ(debuff.category, BuffDebuffCategory::curse);
  EXPECT_EQ(debuff.iconId, "debuff_weak");
  EXPECT_EQ(debuff.statModifiers, (StatMap{{"def", -2}}));
  EXPECT_EQ(foe->effectiveDefWithItems(), 1);
}

// Priest Two at (6,6) is two cells from the ally at (8,7), so the ally's heal is 2 and not 3. The
// ids use the short forms "aura_heal_" and "aura_dr_" instead of the full keyword.
TEST_F(Auras, HealingAndProtectionAurasSetTheUnitsAuraFields) {
  const UnitRef source =
      match.unit(Player::player1, {7, 7},
                 unitCard("Priest").effect(aura("aura_heal", 2)).effect(aura("aura_damage_reduction", 1)));
  match.unit(Player::player1, {6, 6}, unitCard("Priest Two").effect(aura("aura_heal", 1)));
  const UnitRef ally = match.unit(Player::player1, {8, 7});
  recalculate();
  EXPECT_EQ(ally->bonuses[BonusSource::aura].heal, 2);
  EXPECT_EQ(ally->bonuses[BonusSource::aura].damageReduction, 1);
  const std::vector<BuffDebuffInstance> heal = named(*ally, "Healing Aura");
  ASSERT_EQ(heal.size(), 1u);
  EXPECT_EQ(heal.front().id, "aura_heal_" + source->instanceId + "_" + ally->instanceId);
  EXPECT_EQ(heal.front().category, BuffDebuffCategory::spiritual);
  EXPECT_EQ(heal.front().iconId, "buff_regen");
  EXPECT_EQ(heal.front().description, "+2 HP per turn from Priest");
  // The heal amount lives in the unit's aura bonus record, not in the instance's stat modifiers;
  // the instance only describes it.
  EXPECT_TRUE(heal.front().statModifiers.empty());
  const std::vector<BuffDebuffInstance> protection = named(*ally, "Protection Aura");
  ASSERT_EQ(protection.size(), 1u);
  EXPECT_EQ(protection.front().id, "aura_dr_" + source->instanceId + "_" + ally->instanceId);
  EXPECT_EQ(protection.front().iconId, "buff_shield");
  EXPECT_EQ(protection.front().category, BuffDebuffCategory::physical);
  EXPECT_EQ(protection.front().description, "-1 damage taken from Priest");
  // The second priest stands next to the first only; each heals its own neighbours.
  EXPECT_EQ(source->bonuses[BonusSource::aura].heal, 1);

  ASSERT_TRUE(match->moveUnit(ally, {9, 7}));
  recalculate();
  // The move leaves the ally two cells from Priest. The amounts must return to zero, or it would
  // go on being healed and protected out of reach.
  EXPECT_EQ(ally->bonuses[BonusSource::aura].heal, 0);
  EXPECT_EQ(ally->bonuses[BonusSource::aura].damageReduction, 0);
}

TEST_F(Auras, AuraHealsRestoreUpToTheMaximum) {
  const UnitRef full = match.unit(Player::player1, {7, 7}, unitCard("Full"));
  const UnitRef scratched = match.unit(Player::player1, {7, 8}, unitCard("Scratched"));
  const UnitRef wounded = match.unit(Player::player1, {7, 9}, unitCard("Wounded"));
  const UnitRef unblessed = match.unit(Player::player1, {7, 10}, unitCard("Unblessed"));
  // The heal is set by hand and no recalculation follows, because a recalculation would rebuild
  // the record from the board, where no unit has an aura.
  for (const UnitRef& unit : {full, scratched, wounded}) unit->bonuses[BonusSource::aura].heal = 3;
  scratched->hp = 9;
  wounded->hp = 4;
  unblessed->hp = 4;

  const AuraHealResult result = system.processAuraHeals(match->unitList());
  // The reported amount is what was really restored: Scratched goes from 9 to its maximum of 10
  // and counts 1, not 3. A unit already full, or one without an aura heal, appears in neither the
  // map nor the messages.
  EXPECT_EQ(result.healedByUnitId,
            (tsl::ordered_map<std::string, int>{{scratched->instanceId, 1}, {wounded->instanceId, 3}}));
  EXPECT_EQ(result.messages,
            (std::vector<std::string>{"Scratched healed 1 HP from aura", "Wounded healed 3 HP from aura"}));
  EXPECT_EQ(full->hp, 10);
  EXPECT_EQ(scratched->hp, 10);
  EXPECT_EQ(wounded->hp, 7);
  EXPECT_EQ(unblessed->hp, 4);
}

// The callback runs while the recalculation is still under way. If the inner call were not
// ignored, it would apply the aura again, fire the callback again and never end; the count of 1
// shows that it returns at once.
TEST_F(Auras, ARecalculationStartedDuringOneDoesNothing) {
  match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 1)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  int nested = 0;
  system.onAuraApplied = [&](const UnitOnBoard&, UnitOnBoard&, const BuffDebuffInstance&) {
    EXPECT_TRUE(system.isRecalculating());
    ++nested;
    recalculate();
  };
  recalculate();
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(system.isRecalculating());
  EXPECT_EQ(ally->buffs.size(), 1u);
  EXPECT_EQ(ally->effectiveAtkWithItems(), 3);
}

// The exception reaches the caller, but the recalculating flag must be cleared on the way out. If
// it stayed set, each later recalculation would be taken for a nested one and do nothing.
TEST_F(Auras, AFailureInsideARecalculationLiftsTheGuard) {
  match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 1)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  system.onAuraApplied = [](const UnitOnBoard&, UnitOnBoard&, const BuffDebuffInstance&) {
    throw std::runtime_error("view gone");
  };
  EXPECT_THROW(recalculate(), std::runtime_error);
  EXPECT_FALSE(system.isRecalculating());

  // Without a callback the next run can finish. It must leave exactly one buff, whatever the
  // interrupted run had already put on the ally.
  system.onAuraApplied = nullptr;
  recalculate();
  EXPECT_EQ(ally->buffs.size(), 1u);
}

// Neither side is skipped for having no hit points: the source still gives its aura and the ally
// still receives it.
TEST_F(Auras, UnitsAtZeroHpStillGiveAndTakeAuras) {
  const UnitRef source = match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 1)));
  const UnitRef ally = match.unit(Player::player1, {7, 8});
  source->hp = 0;
  ally->hp = 0;
  recalculate();
  EXPECT_EQ(ally->buffs.size(), 1u);
}

// A recalculation rebuilds only the units whose auras changed; whatever happened to a unit between
// two recalculations, the cross-check rebuilds every unit the old way and finds the same buffs,
// debuffs and bonus records. Two captains (one giving two auras), a healer and an enemy weakener
// stand around two allies.
struct AuraChangeCase {
  const char* name;
  // Returns void because the ASSERT macros used in the changes need that. A failed one leaves only
  // the change itself; the test body carries on.
  std::function<void(test::TestMatch& match, const std::vector<UnitRef>& units)> change;
  friend void PrintTo(const AuraChangeCase& c, std::ostream* out) { *out << c.name; }
};

class AurasBetweenTwoRecalculations : public test::MatchTest, public ::testing::WithParamInterface<AuraChangeCase> {};

// No buffs are compared here: the test relies on the cross-check throwing when the two ways of
// rebuilding disagree. One AuraSystem serves all three runs, so whatever it keeps from one run is
// there in the next.
TEST_P(AurasBetweenTwoRecalculations, AgreeWithTheFullRebuild) {
  // The changes pick units by index, so this order matters: 0 is the captain, 1 the ally, 2 the
  // healer, 3 the weakener and 4 the second ally. The weakener reaches only the captain and the
  // first ally.
  const std::vector<UnitRef> units = {
      match.unit(Player::player1, {7, 7}, unitCard("Captain").effect(aura("aura_atk", 2)).effect(aura("aura_atk", 1))),
      match.unit(Player::player1, {7, 8}, unitCard("Ally")),
      match.unit(Player::player1, {8, 7}, unitCard("Healer").effect(aura("aura_heal", 2, {{"target", "all_allies"}}))),
      match.unit(Player::player2, {6, 7},
                 unitCard("Weakener").effect(aura("enemy_def_reduction", 1, {{"target", "adjacent_enemies"}}))),
      match.unit(Player::player1, {8, 8}, unitCard("Second Ally")),
  };
  AuraSystem system;
  // Must be alive before the first recalculation and until the end of the test, since the check is
  // off by default.
  const ScopedAuraCrossCheck on;
  match->turnNumber = 3;
  ASSERT_NO_THROW(system.recalculateAuras(match.state()));
  GetParam().change(match, units);
  ASSERT_NO_THROW(system.recalculateAuras(match.state()));
  // Nothing changes before this third run, so it checks that the state left by the run after the
  // change is itself a sound starting point.
  ASSERT_NO_THROW(system.recalculateAuras(match.state()));
}

const BuffDebuffInstance kRallyBuff{.id = "rally_1", .name = "Rally", .statModifiers = {{"atk", 1}}};

// Some changes go through unit methods, while others write straight into a buff or a bonus record
// and leave the rest of the unit as it was. The number of buffs then stays the same, so a
// recalculation that looked only at counts or positions would miss them.
INSTANTIATE_TEST_SUITE_P(
    Auras, AurasBetweenTwoRecalculations,
    ::testing::Values(
        AuraChangeCase{"nothing", [](test::TestMatch&, const std::vector<UnitRef>&) {}},
        AuraChangeCase{"the turn advances",
                       [](test::TestMatch& match, const std::vector<UnitRef>&) { match->turnNumber = 4; }},
        AuraChangeCase{"the source moves away",
                       [](test::TestMatch& match, const std::vector<UnitRef>& units) {
                         ASSERT_TRUE(match->moveUnit(units[0], {3, 3}));
                       }},
        AuraChangeCase{"an ally walks in",
                       [](test::TestMatch& match, const std::vector<UnitRef>& units) {
                         // The second ally stays next to the captain at (7,7) but comes within one
                         // cell of the weakener at (6,7), so it keeps its buffs and gains a
                         // debuff.
                         ASSERT_TRUE(match->moveUnit(units[4], {6, 8}));
                       }},
        AuraChangeCase{"a new source arrives",
                       [](test::TestMatch& match, const std::vector<UnitRef>&) {
                         // At (9,9) the guard is adjacent to the second ally only, so one unit
                         // gains a defence buff and the others keep theirs.
                         match.unit(Player::player1, {9, 9}, unitCard("Guard").effect(aura("aura_def", 1)));
                       }},
        AuraChangeCase{"an aura buff is dispelled",
                       [](test::TestMatch&,
                          const std::vector<UnitRef>& units) { units[1]->dispelBuffs(BuffDebuffCategory::physical); }},
        AuraChangeCase{"an aura debuff is cleansed",
                       [](test::TestMatch&,
                          const std::vector<UnitRef>& units) { units[0]->cleanseDebuffs(BuffDebuffCategory::curse); }},
        AuraChangeCase{"a buff of another origin is added after the aura buffs",
                       [](test::TestMatch&, const std::vector<UnitRef>& units) { units[1]->addBuff(kRallyBuff); }},
        AuraChangeCase{"a buff of the aura's name merges into the aura buff",
                       [](test::TestMatch&, const std::vector<UnitRef>& units) {
                         units[1]->addBuff({.id = "rage_1", .name = "Offensive Aura", .stacks = 2});
                       }},
        AuraChangeCase{"a buff of another origin takes an aura-like id",
                       [](test::TestMatch&, const std::vector<UnitRef>& units) {
                         BuffDebuffInstance lookalike = kRallyBuff;
                         // The same id the captain's first aura gets on this ally, on a buff that
                         // no aura made.
                         lookalike.id = "aura_aura_atk_" + units[0]->instanceId + "_" + units[1]->instanceId;
                         units[1]->buffs.insert(units[1]->buffs.begin(), lookalike);
                         // The lookalike went straight into the list, ahead of the aura buffs,
                         // without addBuff, so the buff bonuses are brought up to date by hand.
                         units[1]->recalculateBuffDebuffBonuses();
                       }},
        AuraChangeCase{
            "an aura buff is edited in place",
            [](test::TestMatch&, const std::vector<UnitRef>& units) { units[1]->buffs[0].statModifiers["atk"] = 5; }},
        AuraChangeCase{
            "the buff record is written over",
            [](test::TestMatch&, const std::vector<UnitRef>& units) { units[1]->bonuses[BonusSource::buff].atk = 7; }},
        AuraChangeCase{
            "the aura record is written over",
            [](test::TestMatch&, const std::vector<UnitRef>& units) { units[1]->bonuses[BonusSource::aura].heal = 9; }},
        AuraChangeCase{"the source leaves the board",
                       [](test::TestMatch& match, const std::vector<UnitRef>& units) { match->removeUnit(units[2]); }}),
    [](const ::testing::TestParamInfo<AuraChangeCase>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, and they must stay
      // unique after the replacement. For example, "the aura's name" becomes "the_aura_s_name".
      // The cast is needed because isalnum is undefined for negative char values.
      for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The flag is shared by the whole process, so the first check also depends on any cross-check test
// that ran earlier having put it back.
TEST(AuraCrossCheckFlag, IsOffByDefaultAndTheScopeRestoresIt) {
  EXPECT_FALSE(auraCrossCheckEnabled());
  {
    const ScopedAuraCrossCheck on;
    EXPECT_TRUE(auraCrossCheckEnabled());
  }
  EXPECT_FALSE(auraCrossCheckEnabled());
}

}  // namespace
}  // namespace zv
