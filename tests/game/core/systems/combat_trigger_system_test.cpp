/*
 * Runs combat effects from cards through CombatTriggerSystem and checks what it hands back when a
 * unit attacks, is attacked or lands a hit. Small helpers build units from a name, a cell and a
 * list of effects; fixtures then call the system with fixed turn and phase numbers and compare the
 * returned flags, messages and debuffs. The results are only reports: a push leaves the target in
 * its cell, and a debuff has to be added to the target by the test before a later hit can see it.
 * Parameterised suites cover the ways a card's loosely typed value can be read, including the
 * fallbacks for missing or unusable ones.
 */
#include "game/core/systems/combat_trigger_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;
using Lines = std::vector<std::string>;

// A value left out becomes a null Json, which is how the tests express an effect with no value on
// the card. The stack limit is not set here, so tests that need one assign maxStacks on the
// returned effect.
CardEffect effectOf(std::string trigger, std::string keyword, Json value = nullptr) {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(keyword), .value = std::move(value)};
}

// The name is used for the card and again as the second argument of makeUnit, so it is copied
// rather than moved. Units belong to player1 unless told otherwise; the tests pass player2 for the
// side being attacked.
UnitRef unitWith(std::string name, Position position, std::vector<CardEffect> effects = {},
                 std::optional<Player> owner = Player::player1) {
  test::CardBuilder card = unitCard(name);
  for (CardEffect& effect : effects) card.effect(std::move(effect));
  return makeUnit(card, name, owner, position);
}

// --- On attack: push back and curse ---------------------------------------------------------------

// An 8 x 8 board on which a few cells are taken.
class PushBack : public ::testing::Test {
 protected:
  // The lambda holds the fixture pointer and reads the occupied list only when it is called. A
  // test can therefore fill the list after the fixture is built, and it does not matter that the
  // list is declared below.
  PushCellPredicate canEnter = [this](const Position& cell) {
    // Rows and columns run from 0 to 7, so a push along row 4 is refused at {4, 8}.
    if (cell.row < 0 || cell.col < 0 || cell.row >= 8 || cell.col >= 8) return false;
    for (const Position& taken : occupied)
      if (taken == cell) return false;
    return true;
  };
  std::vector<Position> occupied;

  // Gives the attacker the same push effect as many times as asked, which lets one call cover a
  // card with several pushes. The two 3s are the turn and the battle phase; a push result shows
  // neither. The cells of the two units are not entered in the occupied list, so only cells a test
  // lists can block the way.
  OnAttackResult push(Json distance, Position from, Position target, int pushes = 1) {
    std::vector<CardEffect> effects;
    for (int i = 0; i < pushes; ++i) effects.push_back(effectOf("on_attack", "push_back", distance));
    const UnitRef attacker = unitWith("Ogre", from, effects);
    const UnitRef defender = unitWith("Goblin", target, {}, Player::player2);
    return CombatTriggerSystem::processOnAttackEffects(*attacker, *defender, canEnter, 3, 3, ids);
  }
  MatchIds ids;
};

struct PushCase {
  const char* name;
  Json distance;
  Position from;
  Position target;
  // Also decides the expected flags: a set destination means pushed and hasEffects must both be
  // true, an unset one means both false.
  std::optional<Position> destination;  // unset: no push
  // Compared only when a destination is set; otherwise the result must hold no messages, and the
  // text here is ignored.
  const char* message;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name in its
  // output instead of the contents of the struct.
  friend void PrintTo(const PushCase& c, std::ostream* out) { *out << c.name; }
};

// PushBack already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class PushBackCases : public PushBack, public ::testing::WithParamInterface<PushCase> {};

// The target moves in the direction that leads from the attacker to it, one cell at a time, until
// the distance is used up or a cell is refused. From {4, 4} against {4, 5} with distance 3 it
// passes {4, 6} and {4, 7}, is refused at {4, 8}, and so ends at {4, 7} with a message that counts
// 2 tiles, not 3.
TEST_P(PushBackCases, MovesTheTargetAwayUntilTheBoardOrAUnitStopsIt) {
  const PushCase& c = GetParam();
  // This one cell serves both blocking cases. A target at {2, 4} pushed upwards gets to {1, 4} and
  // stops there; a target already at {1, 4} cannot move, which counts as no push at all. The other
  // cases stay clear of it.
  occupied = {{0, 4}};
  const OnAttackResult result = push(c.distance, c.from, c.target);
  EXPECT_EQ(result.pushed, c.destination.has_value());
  EXPECT_EQ(result.hasEffects(), c.destination.has_value());
  EXPECT_EQ(result.pushDestination, c.destination);
  EXPECT_EQ(result.messages, c.destination ? Lines{c.message} : Lines{});
}

// A null distance falls back to 1, while an explicit 0 is kept and gives no push. SameCell has no
// direction to push in, so it yields nothing despite its distance of 2. The lambda at the end
// turns the case names into test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushBackCases,
    ::testing::Values(
        PushCase{"Straight", 1, {4, 2}, {4, 3}, Position{4, 4}, "Ogre pushed Goblin back 1 tile(s)"},
        PushCase{"DefaultOfOne", nullptr, {4, 2}, {4, 3}, Position{4, 4}, "Ogre pushed Goblin back 1 tile(s)"},
        PushCase{"StopsAtTheEdge", 3, {4, 4}, {4, 5}, Position{4, 7}, "Ogre pushed Goblin back 2 tile(s)"},
        PushCase{"Diagonal", 2, {3, 3}, {4, 4}, Position{6, 6}, "Ogre pushed Goblin back 2 tile(s)"},
        PushCase{
            "FromAMap", Json{{"distance", 2}}, {4, 2}, {3, 2}, Position{1, 2}, "Ogre pushed Goblin back 2 tile(s)"},
        PushCase{"StopsBeforeAUnit", 3, {3, 4}, {2, 4}, Position{1, 4}, "Ogre pushed Goblin back 1 tile(s)"},
        PushCase{"FirstCellTaken", 2, {2, 4}, {1, 4}, std::nullopt, ""},
        PushCase{"AtTheEdgeAlready", 2, {4, 6}, {4, 7}, std::nullopt, ""},
        PushCase{"NoDistance", 0, {4, 2}, {4, 3}, std::nullopt, ""},
        PushCase{"SameCell", 2, {4, 3}, {4, 3}, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both pushes are worked out from {4, 3}, so each ends at {4, 5}; chained pushes would have ended
// at {4, 7}. The destination is overwritten, but the messages pile up, one for each push.
TEST_F(PushBack, ASecondPushOfTheCardStartsFromTheUnmovedCellAndReplacesTheFirst) {
  const OnAttackResult result = push(2, {4, 2}, {4, 3}, 2);
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_EQ(result.pushDestination, (Position{4, 5}));
  EXPECT_EQ(result.messages, (Lines{"Ogre pushed Goblin back 2 tile(s)", "Ogre pushed Goblin back 2 tile(s)"}));
}

// A curse of 2 becomes a modifier of -2 on each of the nine manifests, for attack only. The second
// effect has a keyword the system does not know and must leave no trace, which is why exactly one
// message and one debuff are expected.
TEST(OnAttackCurse, WeakensEveryManifestUntilTheEndOfTheNextTurn) {
  MatchIds ids;
  CardEffect curse = effectOf("on_attack", "curse", 2);
  // Must come out again as the debuff's own stack limit.
  curse.maxStacks = 3;
  const UnitRef witch = unitWith("Witch", {4, 4}, {curse, effectOf("on_attack", "unknown_keyword", 5)});
  const UnitRef target = unitWith("Goblin", {4, 5}, {}, Player::player2);
  // Turn 7 and phase 6 differ on purpose of the check below, so swapping the two arguments would
  // make the appliedTurn and appliedBattlePhase expectations fail.
  const OnAttackResult result = CombatTriggerSystem::processOnAttackEffects(
      *witch, *target, [](const Position&) { return true; }, 7, 6, ids);
  EXPECT_FALSE(result.pushed);
  EXPECT_TRUE(result.hasEffects());
  EXPECT_EQ(result.messages, (Lines{"Witch cursed Goblin (-2 to all ATK manifests until end of next turn)"}));
  // An assertion rather than an expectation, because calling front on an empty vector is undefined
  // behaviour; the test has to stop here if no debuff came back.
  ASSERT_EQ(result.debuffsApplied.size(), 1u);
  const BuffDebuffInstance& debuff = result.debuffsApplied.front();
  // The id is generated, so only its prefix is checked: rfind with position 0 can match nowhere
  // but at the start.
  EXPECT_EQ(debuff.id.rfind("bd_", 0), 0u);
  EXPECT_EQ(debuff.type, BuffDebuffType::debuff);
  EXPECT_EQ(debuff.category, BuffDebuffCategory::curse);
  EXPECT_EQ(debuff.name, "Cursed");
  EXPECT_EQ(debuff.description, "All ATK manifests reduced by 2");
  EXPECT_EQ(debuff.sourceCardId, witch->card->id);
  EXPECT_EQ(debuff.sourceName, "Witch");
  EXPECT_EQ(debuff.iconId, "debuff_curse");
  EXPECT_EQ(debuff.durationMode, DurationMode::turnBased);
  EXPECT_EQ(debuff.remainingDuration, 2);
  EXPECT_EQ(debuff.maxDuration, 2);
  EXPECT_EQ(debuff.maxStacks, 3);
  EXPECT_EQ(debuff.appliedTurn, 7);
  EXPECT_EQ(debuff.appliedBattlePhase, 6);
  EXPECT_EQ(debuff.applyVfxId, "curse_apply");
  // Compares the whole map, so a manifest that is missing and one that is added both fail the
  // test.
  EXPECT_EQ(debuff.manifestAtkModifiers, (StatMap{{"slash", -2},
                                                  {"stab", -2},
                                                  {"crush", -2},
                                                  {"fire", -2},
                                                  {"shock", -2},
                                                  {"magic", -2},
                                                  {"poison", -2},
                                                  {"psychic", -2},
                                                  {"void", -2}}));
  EXPECT_TRUE(debuff.statModifiers.empty());
  EXPECT_TRUE(debuff.manifestDefModifiers.empty());
}

// The text "strong" gives no number, so the strength falls back to 1 and the modifier to -1. The
// effect sets no stack limit, and the debuff then gets a limit of 1.
TEST(OnAttackCurse, AnUnreadableValueCursesByOneWithASingleStack) {
  MatchIds ids;
  const UnitRef witch = unitWith("Witch", {4, 4}, {effectOf("on_attack", "curse", "strong")});
  const UnitRef target = unitWith("Goblin", {4, 5}, {}, Player::player2);
  const OnAttackResult result = CombatTriggerSystem::processOnAttackEffects(
      *witch, *target, [](const Position&) { return true; }, 1, 1, ids);
  ASSERT_EQ(result.debuffsApplied.size(), 1u);
  EXPECT_EQ(result.debuffsApplied.front().manifestAtkModifiers.at("void"), -1);
  EXPECT_EQ(result.debuffsApplied.front().maxStacks, 1);
}

// --- When attacked: thorns and counter damage -----------------------------------------------------

struct WhenAttackedCase {
  const char* name;
  // Handed to the system as an argument. The units stand side by side in every case, so the cases
  // with distance 2 show that this number decides, not the positions.
  int distance;
  bool melee;
  int expected;
  // In the order of the effects on the card: thorns first, then counter damage.
  Lines messages;
  friend void PrintTo(const WhenAttackedCase& c, std::ostream* out) { *out << c.name; }
};

class WhenAttacked : public ::testing::TestWithParam<WhenAttackedCase> {};

// Both effects need a distance of 1, and thorns also need a melee attack. A melee hit from the
// next cell therefore costs the attacker 2 + 3 = 5, a ranged one only 3. The thorns of 9 hang on
// the on_hit trigger and must not be counted here. Thorns and counter damage share the same
// message wording.
TEST_P(WhenAttacked, ThornsNeedMeleeAndCounterDamageOnlyAdjacency) {
  const WhenAttackedCase& c = GetParam();
  const UnitRef cactus = unitWith("Cactus", {4, 4},
                                  {effectOf("when_attacked", "thorns", 2),
                                   effectOf("when_attacked", "counter_damage", 3), effectOf("on_hit", "thorns", 9)},
                                  Player::player2);
  const UnitRef attacker = unitWith("Knight", {4, 5});
  const WhenAttackedResult result =
      CombatTriggerSystem::processWhenAttackedEffects(*attacker, *cactus, c.distance, c.melee);
  EXPECT_EQ(result.totalDamage, c.expected);
  EXPECT_EQ(result.messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhenAttacked,
    ::testing::Values(
        WhenAttackedCase{"MeleeAdjacent",
                         1,
                         true,
                         5,
                         {"Cactus dealt 2 counter damage to Knight", "Cactus dealt 3 counter damage to Knight"}},
        WhenAttackedCase{"RangedAdjacent", 1, false, 3, {"Cactus dealt 3 counter damage to Knight"}},
        WhenAttackedCase{"MeleeFromTwoAway", 2, true, 0, {}}, WhenAttackedCase{"RangedFromTwoAway", 2, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ValueCase {
  const char* name;
  Json value;
  int expected;
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }
};

class WhenAttackedValue : public ::testing::TestWithParam<ValueCase> {};

// Uses an adjacent melee attack so that the effect surely fires and the total equals the value as
// it was read.
TEST_P(WhenAttackedValue, IsReadAsAnIntegerWithADefaultOfOne) {
  const UnitRef cactus =
      unitWith("Cactus", {4, 4}, {effectOf("when_attacked", "counter_damage", GetParam().value)}, Player::player2);
  const UnitRef attacker = unitWith("Knight", {4, 5});
  EXPECT_EQ(CombatTriggerSystem::processWhenAttackedEffects(*attacker, *cactus, 1, true).totalDamage,
            GetParam().expected);
}

// A real number loses its fraction, so 2.9 gives 2. In a map, an entry that is no number is passed
// over: "amount" holds text, so the 2 under "value" is taken. The key "power" is not one that is
// read, so its 5 is ignored and the default of 1 applies. Text is not parsed either, which is why
// "5" also gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, WhenAttackedValue,
                         ::testing::Values(ValueCase{"Integer", 4, 4}, ValueCase{"Real", 2.9, 2},
                                           ValueCase{"DamageKey", Json{{"damage", 3}}, 3},
                                           ValueCase{"FirstNumberInKeyOrder", Json{{"amount", "x"}, {"value", 2}}, 2},
                                           ValueCase{"MapWithoutNumber", Json{{"power", 5}}, 1},
                                           ValueCase{"Text", "5", 1}, ValueCase{"Missing", nullptr, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- On hit: debuffs and poison -------------------------------------------------------------------

class OnHit : public ::testing::Test {
 protected:
  // Kept in the fixture so that debuffs added after one hit are still on the target at the next.
  // GoogleTest builds a new fixture for each test, so nothing carries over between tests.
  UnitRef target = unitWith("Goblin", {4, 5}, {}, Player::player2);

  // Passes turn 4 and battle phase 5, which the debuff tests expect to find in appliedTurn and
  // appliedBattlePhase. The default damage only has to be above zero, since a hit of 0 triggers
  // nothing.
  OnHitResult hit(const UnitRef& attacker, int damage = 3) {
    return CombatTriggerSystem::processOnHitEffects(*attacker, *target, damage, 4, 5, ids);
  }
  MatchIds ids;
};

TEST_F(OnHit, AHitOfNoDamageTriggersNothing) {
  const UnitRef viper = unitWith("Viper", {4, 4}, {effectOf("on_hit", "poison", 2)});
  const OnHitResult result = hit(viper, 0);
  EXPECT_FALSE(result.hasEffects());
  EXPECT_TRUE(result.debuffsApplied.empty());
  EXPECT_TRUE(result.messages.empty());
}

// Every key gets a value that can be recognised in the finished debuff, so a key that is dropped
// or sent to the wrong field shows up. The single duration of 3 fills both remainingDuration and
// maxDuration.
TEST_F(OnHit, ADebuffIsBuiltFromEveryKeyOfItsValue) {
  const Json value = {{"name", "Frostbite"},
                      {"category", "physical"},
                      {"duration_mode", "battleBased"},
                      {"duration", 3},
                      {"stat_modifiers", {{"speed", -2}}},
                      {"manifest_atk_modifiers", {{"fire", -1}}},
                      {"manifest_def_modifiers", {{"shock", -3}}},
                      {"removed_abilities", {"flying"}},
                      {"dot_damage", 1},
                      {"dot_manifest", "magic"},
                      {"description", "Numb and slow"},
                      {"icon_id", "debuff_frost"},
                      {"stacks", 2},
                      {"max_stacks", 4},
                      {"apply_vfx", "frost_apply"},
                      {"tick_vfx", "frost_tick"},
                      {"expire_vfx", "frost_expire"}};
  const UnitRef mage = unitWith("Frost Mage", {4, 4}, {effectOf("on_hit", "apply_debuff", value)});
  const OnHitResult result = hit(mage);
  EXPECT_TRUE(result.hasEffects());
  EXPECT_FALSE(result.poisoned);
  EXPECT_EQ(result.messages, (Lines{"Frost Mage applied Frostbite to Goblin"}));
  ASSERT_EQ(result.debuffsApplied.size(), 1u);
  BuffDebuffInstance debuff = result.debuffsApplied.front();
  EXPECT_EQ(debuff.id.rfind("bd_", 0), 0u);
  // The generated id cannot be predicted. Once its prefix is checked it is replaced by a fixed
  // one, so that the whole struct can be compared at once.
  debuff.id = "frost";
  EXPECT_EQ(debuff, (BuffDebuffInstance{.id = "frost",
                                        .type = BuffDebuffType::debuff,
                                        .category = BuffDebuffCategory::physical,
                                        .name = "Frostbite",
                                        .description = "Numb and slow",
                                        .sourceCardId = mage->card->id,
                                        .sourceName = "Frost Mage",
                                        .iconId = "debuff_frost",
                                        .durationMode = DurationMode::battleBased,
                                        .remainingDuration = 3,
                                        .maxDuration = 3,
                                        .stacks = 2,
                                        .maxStacks = 4,
                                        .statModifiers = {{"speed", -2}},
                                        .manifestAtkModifiers = {{"fire", -1}},
                                        .manifestDefModifiers = {{"shock", -3}},
                                        .removedAbilities = {"flying"},
                                        .dotDamage = 1,
                                        .dotManifest = "magic",
                                        .appliedTurn = 4,
                                        .appliedBattlePhase = 5,
                                        .applyVfxId = "frost_apply",
                                        .tickVfxId = "frost_tick",
                                        .expireVfxId = "frost_expire"}));
}

struct DebuffValueCase {
  const char* name;
  Json value;
  BuffDebuffCategory category;
  DurationMode mode;
  std::string debuffName;
  friend void PrintTo(const DebuffValueCase& c, std::ostream* out) { *out << c.name; }
};

class OnHitDebuffValue : public OnHit, public ::testing::WithParamInterface<DebuffValueCase> {};

// Wrong entries fall back one by one and do not reject the debuff: a name of 5 becomes "Debuff",
// and the category "Curse" with a capital becomes magical. The effect has the passive trigger,
// which shows that a hit runs passive effects as well as on_hit ones.
TEST_P(OnHitDebuffValue, EnumWordsMatchOnlyInTheirDeclaredFormAndWrongKindsCountAsAbsent) {
  const DebuffValueCase& c = GetParam();
  const UnitRef mage = unitWith("Hexer", {4, 4}, {effectOf("passive", "apply_debuff", c.value)});
  const OnHitResult result = hit(mage);
  ASSERT_EQ(result.debuffsApplied.size(), 1u);
  const BuffDebuffInstance& debuff = result.debuffsApplied.front();
  EXPECT_EQ(debuff.category, c.category);
  EXPECT_EQ(debuff.durationMode, c.mode);
  EXPECT_EQ(debuff.name, c.debuffName);
  EXPECT_EQ(debuff.stacks, 1);
  // Stays unset both when the duration is absent and when it is text such as "long".
  EXPECT_EQ(debuff.remainingDuration, std::nullopt);
  EXPECT_TRUE(debuff.statModifiers.empty());
  // One bad entry discards the whole list: {"flying", 3} gives no removed abilities, not just
  // "flying".
  EXPECT_TRUE(debuff.removedAbilities.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnHitDebuffValue,
    ::testing::Values(DebuffValueCase{"Empty", Json::object(), BuffDebuffCategory::magical, DurationMode::turnBased,
                                      "Debuff"},
                      DebuffValueCase{"SnakeCaseMode", Json{{"duration_mode", "turn_based"}},
                                      BuffDebuffCategory::magical, DurationMode::turnBased, "Debuff"},
                      DebuffValueCase{"Permanent", Json{{"duration_mode", "permanent"}}, BuffDebuffCategory::magical,
                                      DurationMode::permanent, "Debuff"},
                      DebuffValueCase{"WrongCaseCategory", Json{{"category", "Curse"}}, BuffDebuffCategory::magical,
                                      DurationMode::turnBased, "Debuff"},
                      DebuffValueCase{"WrongKinds",
                                      Json{{"name", 5},
                                           {"category", 2},
                                           {"duration", "long"},
                                           {"stat_modifiers", {{"speed", "slow"}}},
                                           {"removed_abilities", {"flying", 3}},
                                           {"stacks", "many"}},
                                      BuffDebuffCategory::magical, DurationMode::turnBased, "Debuff"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty map still makes a debuff out of defaults, but a plain text value makes none, even
// though the text could pass for a name.
TEST_F(OnHit, ADebuffValueThatIsNoMapIsIgnored) {
  const UnitRef mage = unitWith("Hexer", {4, 4}, {effectOf("on_hit", "apply_debuff", "Frostbite")});
  const OnHitResult result = hit(mage);
  EXPECT_FALSE(result.hasEffects());
  EXPECT_TRUE(result.messages.empty());
}

// The effect's value becomes the damage over time. Fields not named in the expected struct must
// keep their defaults, so this also checks that poison sets no duration and no stat modifiers.
TEST_F(OnHit, PoisonMakesAPermanentDamageOverTime) {
  CardEffect poison = effectOf("on_hit", "poison", 2);
  const UnitRef viper = unitWith("Viper", {4, 4}, {poison});
  const OnHitResult result = hit(viper);
  EXPECT_TRUE(result.poisoned);
  EXPECT_TRUE(result.hasEffects());
  EXPECT_EQ(result.messages, (Lines{"Viper poisoned Goblin"}));
  ASSERT_EQ(result.debuffsApplied.size(), 1u);
  BuffDebuffInstance debuff = result.debuffsApplied.front();
  debuff.id = "poison";
  EXPECT_EQ(debuff, (BuffDebuffInstance{.id = "poison",
                                        .type = BuffDebuffType::debuff,
                                        .category = BuffDebuffCategory::poison,
                                        .name = "Poisoned",
                                        .sourceCardId = viper->card->id,
                                        .sourceName = "Viper",
                                        .iconId = "debuff_poison",
                                        .durationMode = DurationMode::permanent,
                                        .dotDamage = 2,
                                        .appliedTurn = 4,
                                        .appliedBattlePhase = 5,
                                        .tickVfxId = "poison_tick"}));
}

struct RepoisonCase {
  const char* name;
  std::optional<std::int64_t> maxStacks;
  // Whether the second hit's result must carry a debuff of its own.
  bool newDebuff;
  friend void PrintTo(const RepoisonCase& c, std::ostream* out) { *out << c.name; }
};

class OnHitRepoison : public OnHit, public ::testing::WithParamInterface<RepoisonCase> {};

// Deliberate: only a single-stack poison already on the target is offered a fresh instance.
TEST_P(OnHitRepoison, TheSameCardsPoisonAddsAnInstanceOnlyWhenTheFirstCannotStack) {
  // Has no value, so the damage over time falls back to 1.
  CardEffect poison = effectOf("passive", "poison");
  poison.maxStacks = GetParam().maxStacks;
  const UnitRef viper = unitWith("Viper", {4, 4}, {poison});
  // The range is a member of a temporary result. Binding the loop's reference to it keeps the
  // whole result alive, so the debuffs can be moved out one by one.
  for (BuffDebuffInstance& first : hit(viper).debuffsApplied) target->addDebuff(std::move(first));
  ASSERT_EQ(target->debuffs.size(), 1u);
  EXPECT_EQ(target->debuffs.front().dotDamage, 1);

  // The hit counts as poisoning and gives its message in every case. Only the list of debuffs
  // differs: empty with no limit or a limit of two, one entry with a limit of one.
  const OnHitResult second = hit(viper);
  EXPECT_TRUE(second.poisoned);
  EXPECT_EQ(second.messages, (Lines{"Viper poisoned Goblin"}));
  EXPECT_EQ(second.debuffsApplied.size(), GetParam().newDebuff ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnHitRepoison,
                         ::testing::Values(RepoisonCase{"NoLimit", std::nullopt, false},
                                           RepoisonCase{"LimitOfTwo", 2, false}, RepoisonCase{"SingleStack", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The target already carries the Viper's poison, yet the Adder's hit still yields an instance. The
// check for an existing poison goes by its source card, not by any poison on the target.
TEST_F(OnHit, AnotherCardsPoisonIsNoObstacle) {
  const UnitRef viper = unitWith("Viper", {4, 4}, {effectOf("on_hit", "poison")});
  const UnitRef adder = unitWith("Adder", {4, 6}, {effectOf("on_hit", "poison")});
  for (BuffDebuffInstance& first : hit(viper).debuffsApplied) target->addDebuff(std::move(first));
  EXPECT_EQ(hit(adder).debuffsApplied.size(), 1u);
}

}  // namespace
}  // namespace zv
