/*
 * Tests the composite effects of VfxController: single plays that pick an effect with fallbacks,
 * and sequences that start a cast effect, pause for 500 ms and then start a target effect. Time is
 * virtual, so a test moves the scheduler and then compares exact start times. Each sequence yields
 * its whole length in milliseconds, but it completes at the end of the pause and does not wait for
 * the target effect. The fixture records the started effects and log lines, and most checks read
 * those records.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/effect_fixture.h"
#include "vfx/vfx_controller.h"

namespace zv {
namespace {

using test::StartedEffect;

// The two cells differ because an effect that needs a source gets one only when caster and target
// are not the same cell.
constexpr Position kCaster{12, 7};
constexpr Position kTarget{9, 7};

// Defines a small fixed set of effects. There is no beam, medium or large heal and no cast or
// summon for black karma, and the fallback tests depend on those gaps.
class EffectSequencesTest : public test::EffectFixture {
 protected:
  EffectSequencesTest() {
    defineAll({"ability_cast_neutral", "ability_cast_white", "ability_heal_small", "ability_damage_small",
               "summon_neutral", "damage_received"});
  }
  // Finds the single start of an effect and fails the test when there is none or more than one.
  // Microtasks run first because start events are delivered through them and not during the play
  // call.
  const StartedEffect& only(const std::string& id) {
    scheduler.runMicrotasks();
    const StartedEffect* found = nullptr;
    for (const auto& effect : started) {
      if (effect.effectId != id) continue;
      EXPECT_EQ(found, nullptr) << id << " started twice";
      found = &effect;
    }
    EXPECT_NE(found, nullptr) << id << " never started";
    // ASSERT macros cannot be used in a function that returns a value, so after a failed check the
    // caller gets this blank record and can still read its fields.
    static const StartedEffect none{};
    return found ? *found : none;
  }
};

// Which effect each single-effect composite picks, and whether it flies from a source.
struct SingleEffectCase {
  // One call and the effect, source and target it must produce. A source of nullopt means the
  // effect plays in place.
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  std::optional<VfxInstance> (*play)(VfxController&);
  const char* effectId;
  std::optional<Position> source;
  Position target;
  friend void PrintTo(const SingleEffectCase& c, std::ostream* out) { *out << c.name; }
};

// Black has no summon of its own and falls back to neutral, while white has its own cast. Both the
// beam and the large heal end up as the small heal, but only the beam keeps the caster as its
// source.
const SingleEffectCase kSingleEffects[] = {
    {"SummonOfAKarmaWithoutItsOwnEffectFallsBackToNeutral",
     [](VfxController& c) {
       return c.playSummon({3, 4}, "black", "hearts");
     },
     "summon_neutral",
     std::nullopt,
     {3, 4}},
    {"ProjectileFliesFromTheSource",
     [](VfxController& c) {
       return c.playProjectile("ability_heal_small", {1, 1}, {2, 2});
     },
     "ability_heal_small",
     Position{1, 1},
     {2, 2}},
    {"DamageReceivedPlaysAtTheCell",
     [](VfxController& c) {
       return c.playDamageReceived({5, 6});
     },
     "damage_received",
     std::nullopt,
     {5, 6}},
    {"CastOfAKarmaWithItsOwnEffect",
     [](VfxController& c) {
       return c.playAbilityCast({1, 2}, "white");
     },
     "ability_cast_white",
     std::nullopt,
     {1, 2}},
    {"CastWithAnEmptyKarmaIsNeutral",
     [](VfxController& c) {
       return c.playAbilityCast({1, 2}, "");
     },
     "ability_cast_neutral",
     std::nullopt,
     {1, 2}},
    {"BeamHealFliesFromTheCasterAndFallsBackToSmall",
     [](VfxController& c) { return c.playAbilityHeal(kTarget, kCaster, "beam"); }, "ability_heal_small", kCaster,
     kTarget},
    {"SmallHealPlaysAtTheTargetAlone", [](VfxController& c) { return c.playAbilityHeal(kTarget, kCaster, "large"); },
     "ability_heal_small", std::nullopt, kTarget},
    {"DamageIgnoresTheCaster", [](VfxController& c) { return c.playAbilityDamage(kTarget, kCaster); },
     "ability_damage_small", std::nullopt, kTarget},
};

// The fixture already derives from the GoogleTest Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class SingleEffectTest : public EffectSequencesTest, public ::testing::WithParamInterface<SingleEffectCase> {};

TEST_P(SingleEffectTest, PlaysTheChosenEffect) {
  const auto& c = GetParam();
  const auto instance = c.play(*vfx);
  // Stops the test here when nothing was played, since the next lines dereference the instance.
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->definition->id, c.effectId);
  EXPECT_EQ(instance->source, c.source);
  EXPECT_EQ(instance->target, c.target);
}

INSTANTIATE_TEST_SUITE_P(EffectSequences, SingleEffectTest, ::testing::ValuesIn(kSingleEffects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectSequencesTest, ASummonCarriesTheSuitAndAMissingEffectPlaysNothing) {
  EXPECT_EQ(vfx->playSummon({3, 4}, "neutral", "spades")->suit, "spades");
  // The controller gets a pointer to this database, so it is declared first and therefore
  // destroyed last. With nothing defined, the neutral and small fallbacks are missing too and each
  // call returns nullopt.
  VfxDatabase empty;
  VfxController bare(scheduler, makeSilentVfxSound(), &empty);
  EXPECT_FALSE(bare.playSummon({3, 4}, "white").has_value());
  EXPECT_FALSE(bare.playAbilityCast({3, 4}, "white").has_value());
  EXPECT_FALSE(bare.playAbilityHeal({3, 4}, {3, 5}, "beam").has_value());
  EXPECT_FALSE(bare.playAbilityDamage({3, 4}, {3, 5}).has_value());
}

TEST_F(EffectSequencesTest, AbilitySequenceStartsTheTargetEffectAfterTheFixedPauseAndReportsTheWholeLength) {
  define({test::timedEffect("holy_bolt", 0.5, false, 0.3)});  // its layer ends at 0.8 s
  auto outcome = start(vfx->playAbilitySequence(kCaster, "white", "holy_bolt", kTarget));

  scheduler.runUntilIdle();
  ASSERT_TRUE(outcome->done());
  // The pause of 500 ms plus the 800 ms at which the layer ends, 0.3 s of delay and 0.5 s of
  // duration.
  EXPECT_EQ(*outcome->value, 1300);
  EXPECT_EQ(*outcome->atMs, 500);  // it does not wait for the target effect
  EXPECT_EQ(only("ability_cast_white").atMs, 0);
  EXPECT_EQ(only("holy_bolt").atMs, 500);
  // The cells differ, but this effect does not ask for a source, so it plays in place.
  EXPECT_EQ(only("holy_bolt").source, std::nullopt);
  EXPECT_TRUE(
      logged("[VfxController] playAbilitySequence: caster=Position(12, 7), target=Position(9, 7), "
             "karma=white, effect=holy_bolt"));
}

TEST_F(EffectSequencesTest, AbilitySequenceWithAMissingTargetEffectReportsThePauseAlone) {
  auto outcome = start(vfx->playAbilitySequence(kCaster, "black", "no_such_bolt", kTarget));
  // One millisecond before the end of the pause the sequence must still be waiting, even though
  // its target effect does not exist.
  scheduler.advanceTo(499);
  EXPECT_FALSE(outcome->done());
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->value, 500);
  EXPECT_EQ(*outcome->atMs, 500);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"ability_cast_neutral"}));
  EXPECT_TRUE(logged("[VfxController] Warning: Target effect not found: no_such_bolt"));
}

TEST_F(EffectSequencesTest, AnEffectThatNeedsASourceFliesOnlyBetweenTwoDifferentCells) {
  define({test::timedEffect("chain_bolt", 0.4, true)});
  start(vfx->playAbilitySequence(kCaster, "", "chain_bolt", kTarget));
  start(vfx->playAbilitySequence(kTarget, "", "chain_bolt", kTarget));
  scheduler.runUntilIdle();
  // Both casts start at 0 ms and both target effects at 500 ms, so entries 0 and 1 are the casts
  // and entry 2 belongs to the first sequence. The second sequence has the same cell for caster
  // and target and gets no source.
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[2].source, kCaster);
  EXPECT_EQ(started[3].source, std::nullopt);
  EXPECT_EQ(started[3].target, kTarget);
}

// Here a missing beam is only reported, unlike in playAbilityHeal, which replaces it with the
// small heal.
TEST_F(EffectSequencesTest, HealSequenceByKind) {
  auto beam = start(vfx->playHealAbilitySequence(kCaster, "beam", "white", kTarget));
  auto small = start(vfx->playHealAbilitySequence(kCaster, "medium", "white", kTarget));
  scheduler.runUntilIdle();
  // No beam is defined and the beam form does not fall back to another heal.
  EXPECT_EQ(*beam->value, 500);
  EXPECT_TRUE(logged("[VfxController] Warning: Target effect not found: ability_heal_beam"));
  // A plain heal always reports its fixed length and falls back to the small heal.
  EXPECT_EQ(*small->value, 1000);
  EXPECT_EQ(*small->atMs, 500);
  // This also proves that the beam did not fall back, since a second small heal would fail the
  // lookup.
  EXPECT_EQ(only("ability_heal_small").atMs, 500);
  EXPECT_EQ(only("ability_heal_small").source, std::nullopt);
  EXPECT_TRUE(
      logged("[VfxController] playHealAbilitySequence: caster=Position(12, 7), target=Position(9, 7), "
             "karma=white, size=medium"));
}

// The two missing effects are replaced differently: the cast by the one for the karma, the target
// by the small damage and not by the heal passed as an argument.
TEST_F(EffectSequencesTest, CustomSequenceWithAMissingTargetPlaysTheSmallDamageAndReports900) {
  const Json config = {{"castEffectId", "no_such_cast"}, {"targetEffectId", "no_such_target"}};
  auto outcome = start(vfx->playCustomAbilitySequence(kCaster, "ability_heal_small", "white", kTarget, config));
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->value, 900);
  EXPECT_EQ(*outcome->atMs, 500);  // the unknown cast effect still leaves the pause
  EXPECT_EQ(only("ability_cast_white").atMs, 0);
  EXPECT_EQ(only("ability_damage_small").target, kTarget);
  EXPECT_EQ(only("ability_damage_small").atMs, 500);
  EXPECT_TRUE(logged("[VfxController] Warning: Custom effect not found: no_such_target, using default"));
}

// Ids in the settings take the place of the karma's cast and of the effect passed as an argument.
// The hit lasts 0.25 s, so the length is 500 + 250 = 750.
TEST_F(EffectSequencesTest, CustomSequenceUsesItsOwnEffectsAndFliesWhenAskedTo) {
  define({test::timedEffect("custom_cast"), test::timedEffect("custom_hit", 0.25)});
  const Json config = {{"castEffectId", "custom_cast"}, {"targetEffectId", "custom_hit"}, {"useProjectile", true}};
  auto outcome = start(vfx->playCustomAbilitySequence(kCaster, "ability_heal_small", "white", kTarget, config));
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->value, 750);
  EXPECT_EQ(only("custom_cast").target, kCaster);
  EXPECT_EQ(only("custom_hit").source, kCaster);
  EXPECT_EQ(only("custom_hit").target, kTarget);
  EXPECT_TRUE(logged(R"([VfxController] playCustomAbilitySequence: caster=Position(12, 7), target=Position(9, 7), )"
                     R"(config={"castEffectId":"custom_cast","targetEffectId":"custom_hit","useProjectile":true})"));
}

// With no target id in the settings, the effect passed as an argument is played. The text "yes"
// does not turn on the flight, so no source is set.
TEST_F(EffectSequencesTest, CustomSequenceWithoutSettingsPlaysTheDefaultTargetAtTheTarget) {
  const Json config = {{"useProjectile", "yes"}};  // not a flag: counts as absent
  auto outcome = start(vfx->playCustomAbilitySequence(kCaster, "ability_heal_small", "", kTarget, config));
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->value, 1000);
  EXPECT_EQ(only("ability_cast_neutral").target, kCaster);
  EXPECT_EQ(only("ability_heal_small").source, std::nullopt);
}

// The second sequence begins at 200 ms and so finishes its pause at 700 ms. The reported lengths
// count from each sequence's own start, 500 + 1000 in both.
TEST_F(EffectSequencesTest, ThePauseIsNotScaledAndTwoSequencesInterleave) {
  define({test::timedEffect("bolt", 1.0)});
  auto first = start(vfx->playAbilitySequence(kCaster, "", "bolt", kTarget));
  scheduler.advanceBy(200);
  auto second = start(vfx->playAbilitySequence(kTarget, "", "bolt", kCaster));
  scheduler.runUntilIdle();
  EXPECT_EQ(*first->atMs, 500);
  EXPECT_EQ(*second->atMs, 700);
  EXPECT_EQ(*first->value, 1500);
  EXPECT_EQ(*second->value, 1500);
}

TEST_F(EffectSequencesTest, DisposingEndsThePauseAtOnceAndPlaysNothingMore) {
  define({test::timedEffect("bolt", 1.0)});
  auto outcome = start(vfx->playAbilitySequence(kCaster, "", "bolt", kTarget));
  scheduler.advanceBy(100);
  // The waiting sequence completes inside this call; the scheduler is not moved before the check.
  vfx->dispose();
  ASSERT_TRUE(outcome->done());
  EXPECT_EQ(*outcome->atMs, 100);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"ability_cast_neutral"}));

  // A sequence begun after disposal completes at once and leaves no timer behind.
  auto later = start(vfx->playHealAbilitySequence(kCaster, "small", "", kTarget));
  EXPECT_TRUE(later->done());
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
}

TEST_F(EffectSequencesTest, DestroyingTheControllerEndsARunningSequence) {
  auto outcome = start(vfx->playAbilitySequence(kCaster, "", "ability_heal_small", kTarget));
  // The subscription listens to the controller's stream, so it is cancelled while the controller
  // still exists.
  startedSub.cancel();
  vfx.reset();
  EXPECT_TRUE(outcome->done());
  // Runs whatever is left in the scheduler, which must not reach into the destroyed controller.
  scheduler.runUntilIdle();
}

// The first start event may still be waiting when the listener subscribes, since microtasks run
// only after both plays. The listener must hear just the second effect, whose id is vfx_1 because
// numbering begins at 0.
TEST_F(EffectSequencesTest, AListenerHearsOnlyWhatStartsAfterItSubscribed) {
  vfx->playDamageReceived({1, 1});
  std::vector<std::string> late;
  auto sub = vfx->onEffectStarted().listen([&](const VfxInstance& instance) { late.push_back(instance.id); });
  vfx->playDamageReceived({2, 2});
  scheduler.runMicrotasks();
  EXPECT_EQ(late, (std::vector<std::string>{"vfx_1"}));
}

}  // namespace
}  // namespace zv
