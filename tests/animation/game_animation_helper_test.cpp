/*
 * Plays summons, deaths, level-ups and attacks through a GameAnimationHelper on virtual time and
 * checks which effects start, when the results settle and which labels are active meanwhile. The
 * Vfx methods for summon, death and attack return a future, the Animation methods are tasks run
 * through start(), and a level-up returns nothing and registers nothing. Effects and waits come
 * from the card's vfx config where it has a usable entry, else from defaults. The base fixture
 * supplies the clock, the record of started effects and the log lines. Since the clock keeps
 * running within a test, later expected times are absolute, not durations.
 */
#include "animation/game_animation_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/effect_fixture.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

// Makes a unit card whose id follows from its name, so "Broken" becomes "card_Broken", the form
// the log checks look for. Leaving out the config differs from giving an empty entry: the first
// falls back to the karma, the second to a fixed default effect.
CardRef card(std::string name, std::string karma, std::optional<Json> vfxConfig = std::nullopt) {
  return unitCard(std::move(name)).card([&](CardModel& c) {
    // Reads c.name because `name` has already been moved into the builder.
    c.id = "card_" + c.name;
    c.karma = std::move(karma);
    c.vfxConfig = std::move(vfxConfig);
    if (c.stats) c.stats->suit = "hearts";
  });
}

// The default id serves tests with a single unit; those that add a defender pass another id to
// keep the two apart.
UnitRef unitOf(CardRef card, Position anchor, std::string id = "player1_unit_1") {
  return std::make_shared<UnitOnBoard>(std::move(card), std::move(id), Player::player1, anchor);
}

class GameAnimationHelperTest : public test::EffectFixture {
 protected:
  GameAnimationHelperTest() {
    helper.setLogCallback([this](const std::string& line) { logLines.push_back(line); });
    defineAll({"summon_white", "summon_neutral", "summon_default", "my_summon", "death_fade", "my_death",
               "level_up_white", "level_up_black", "level_up_neutral", "my_level_up", "attack_slash", "attack_generic",
               "damage_received", "sun_blade", "moon_blade", "plain_blade", "melee_fx"});
  }
  // Runs the scheduler until idle and returns the time at which the future settled, or -1 if it
  // never did. This moves the shared clock, so a second call in the same test starts where the
  // first one stopped.
  std::int64_t settledAt(Future<void> future) {
    // Shared ownership is needed because the subscription is kept in the fixture and its callback
    // may outlive this call.
    auto at = std::make_shared<std::optional<std::int64_t>>();
    subscriptions.push_back(future.onSettled([this, at] { *at = scheduler.now(); }));
    scheduler.runUntilIdle();
    return at->value_or(-1);
  }

  // Speed 1.0 leaves the durations unscaled, so expected times equal the configured or default
  // ones.
  GameAnimationHelper helper{vfx, fixedAnimationSpeed(1.0)};
  // Keeps the subscriptions for the whole test; declared after the helper, it is destroyed before
  // it.
  std::vector<Subscription> subscriptions;
  CardRef knight = card("Knight", "white");
  CardRef orc = card("Orc", "black");
};

TEST_F(GameAnimationHelperTest, ASummonIsRegisteredUnderItsLabelAndLeavesTheQueueTheStepAfterItsWait) {
  auto done = helper.playSummonVfx(knight, {12, 7});
  EXPECT_TRUE(
      logged("[GameAnimationHelper] [AnimationQueue] Animation registered: summon_vfx_Knight_12_7 (active: 1)"));
  EXPECT_EQ(helper.activeLabels(), (std::vector<std::string>{"summon_vfx_Knight_12_7"}));

  // An optional tells "the callback never ran" from "the queue was already empty". The expected
  // value is true, because at the moment of settling the entry is still listed.
  std::optional<bool> activeWhenCompleted;
  subscriptions.push_back(done.onSettled([&] { activeWhenCompleted = helper.hasActiveAnimations(); }));
  scheduler.advanceTo(599);
  EXPECT_FALSE(done.isCompleted());
  scheduler.advanceTo(600);
  EXPECT_EQ(activeWhenCompleted, true);
  scheduler.runMicrotasks();
  EXPECT_FALSE(helper.hasActiveAnimations());
  EXPECT_TRUE(
      logged("[GameAnimationHelper] [AnimationQueue] Animation completed: summon_vfx_Knight_12_7 (remaining: 0)"));

  ASSERT_EQ(startedIds(), (std::vector<std::string>{"summon_white"}));
  EXPECT_EQ(started[0].target, (Position{12, 7}));
  EXPECT_EQ(started[0].suit, "hearts");
}

TEST_F(GameAnimationHelperTest, ASummonEntryChoosesTheEffectAndTheWait) {
  EXPECT_EQ(settledAt(helper.playSummonVfx(
                card("A", "white", Json{{"summon", {{"vfx_id", "my_summon"}, {"duration_ms", 250}}}}), {1, 1})),
            250);
  // An empty summon entry still counts as present, so the effect is summon_default and not the
  // karma's summon_white. The wait stays at 600: the first summon ended at 250, and 250 + 600 =
  // 850.
  EXPECT_EQ(settledAt(helper.playSummonVfx(card("B", "white", Json{{"summon", Json::object()}}), {1, 1})), 850);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"my_summon", "summon_default"}));
}

TEST_F(GameAnimationHelperTest, WaitsFollowTheMatchSpeed) {
  GameAnimationHelper slow{vfx, fixedAnimationSpeed(2.0)};
  // The speed value multiplies the wait: 600 * 2.0 = 1200.
  EXPECT_EQ(settledAt(slow.playSummonVfx(knight, {1, 1})), 1200);
}

// A wrongly typed entry is read as absent: the default effect and wait, and the entry completes.
struct BadEntryCase {
  const char* name;
  const char* key;
  Json entry;
  // GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
  // failure would show the raw bytes of the struct.
  friend void PrintTo(const BadEntryCase& c, std::ostream* out) { *out << c.name; }
};

// One wrong field discards the whole entry, including the fields that are right. With "my_summon"
// and a duration of 1.5 the expected result is summon_white after 600, and the death with a wrong
// id waits 500, not its configured 50.
const BadEntryCase kBadEntries[] = {
    {"SummonNotAnObject", "summon", Json(5)},
    {"SummonIdNotText", "summon", Json{{"vfx_id", 3}}},
    {"SummonDurationNotANumber", "summon", Json{{"vfx_id", "my_summon"}, {"duration_ms", "fast"}}},
    {"SummonDurationAReal", "summon", Json{{"vfx_id", "my_summon"}, {"duration_ms", 1.5}}},
    {"DeathNotAnObject", "death", Json::array({"my_death"})},
    {"DeathIdNotText", "death", Json{{"vfx_id", true}, {"duration_ms", 50}}},
    {"LevelUpNotAnObject", "level_up", Json("my_level_up")},
    {"LevelUpIdNotText", "level_up", Json{{"vfx_id", Json::object()}}},
};

class BadEntryTest : public GameAnimationHelperTest, public ::testing::WithParamInterface<BadEntryCase> {};

// Each row runs in a fresh fixture with the clock at 0, so 600 and 500 are both durations and
// times. Level-ups return no future, so only the effect can be checked there.
TEST_P(BadEntryTest, IsLoggedAndReadAsAbsent) {
  const auto& c = GetParam();
  const auto bad = card("Broken", "white", Json{{c.key, c.entry}});
  // As a std::string, so that the comparisons below test the text and not the pointers.
  const std::string key = c.key;
  if (key == "summon") {
    EXPECT_EQ(settledAt(helper.playSummonVfx(bad, {2, 2})), 600);
    EXPECT_EQ(startedIds(), (std::vector<std::string>{"summon_white"}));
  } else if (key == "death") {
    EXPECT_EQ(settledAt(helper.playDeathVfx(bad, {2, 2})), 500);
    EXPECT_EQ(startedIds(), (std::vector<std::string>{"death_fade"}));
  } else {
    helper.playLevelUpVfx(*unitOf(bad, {2, 2}));
    EXPECT_EQ(startedIds(), (std::vector<std::string>{"level_up_white"}));
  }
  scheduler.runUntilIdle();
  EXPECT_FALSE(helper.hasActiveAnimations());
  // Only the start of the line is compared, because the text after the colon depends on what was
  // wrong with the entry.
  const std::string prefix = "[GameAnimationHelper] Ignoring vfx_config \"" + key + "\" of card_Broken: ";
  EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [&](const std::string& line) {
    return line.starts_with(prefix);
  })) << prefix;
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(GameAnimationHelper, BadEntryTest, ::testing::ValuesIn(kBadEntries),
                         [](const auto& info) { return std::string(info.param.name); });

struct LevelUpCase {
  const char* karma;
  std::optional<Json> vfxConfig;
  const char* effectId;
};

// Covers the order of choice: the entry's id first, then level_up_neutral if the entry is there
// but has no id, and the karma only if there is no entry. A black card with an empty entry
// therefore plays the neutral effect, as does the unknown karma "grey".
TEST_F(GameAnimationHelperTest, ALevelUpPlaysByEntryElseByKarmaAndRegistersNothing) {
  const LevelUpCase cases[] = {
      {"white", std::nullopt, "level_up_white"},
      {"black", std::nullopt, "level_up_black"},
      {"neutral", std::nullopt, "level_up_neutral"},
      {"grey", std::nullopt, "level_up_neutral"},
      {"black", Json{{"level_up", {{"vfx_id", "my_level_up"}}}}, "my_level_up"},
      {"black", Json{{"level_up", Json::object()}}, "level_up_neutral"},
  };
  for (const auto& c : cases) {
    // Clears the record so that index 0 is the effect of this case and not of an earlier one.
    started.clear();
    helper.playLevelUpVfx(*unitOf(card("Hero", c.karma, c.vfxConfig), {4, 5}));
    EXPECT_EQ(startedIds(), (std::vector<std::string>{c.effectId})) << c.karma;
    EXPECT_EQ(started[0].target, (Position{4, 5}));
  }
  // With nothing registered, a level-up cannot hold up a wait for all animations.
  EXPECT_FALSE(helper.hasActiveAnimations());
  EXPECT_TRUE(logged("[GameAnimationHelper] playLevelUpVfx: Hero at Position(4, 5)"));
}

TEST_F(GameAnimationHelperTest, APlainDeathFadesUnderItsLabel) {
  auto done = helper.playDeathVfx(orc, {5, 7});
  EXPECT_EQ(helper.activeLabels(), (std::vector<std::string>{"death_vfx_Orc_5_7"}));
  EXPECT_EQ(settledAt(done), 500);
  auto custom = card("Wraith", "black", Json{{"death", {{"vfx_id", "my_death"}, {"duration_ms", 120}}}});
  // The first death moved the clock to 500, and the configured 120 brings this one to 620.
  EXPECT_EQ(settledAt(helper.playDeathVfx(custom, {5, 7})), 620);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"death_fade", "my_death"}));
}

TEST_F(GameAnimationHelperTest, AMeleePlainAttackShowsItsImpactAfterTheHit) {
  auto attacker = unitOf(knight, {6, 7});
  auto done = helper.playAttackVfx(attacker, {5, 7}, true);
  EXPECT_EQ(helper.activeLabels(), (std::vector<std::string>{"attack_vfx_Knight_5_7"}));
  // The hit lands at 300 and its impact effect is held for another 200, which gives 500.
  EXPECT_EQ(settledAt(done), 500);
  ASSERT_EQ(startedIds(), (std::vector<std::string>{"attack_slash", "damage_received"}));
  EXPECT_EQ(started[0].target, (Position{5, 7}));
  EXPECT_EQ(started[1].atMs, 300);
  EXPECT_TRUE(
      logged("[GameAnimationHelper] playAttackVfx: Knight -> Position(5, 7) (vfx=attack_slash, projectile=false, "
             "sunPhase=true)"));
}

TEST_F(GameAnimationHelperTest, AProjectilePlainAttackHoldsItsImpactUntilTheShotLands) {
  auto ranged = unitCard("Archer").stats([](CardStats& s) { s.usesProjectile = true; }).build();
  auto fast = unitCard("Sniper")
                  .stats([](CardStats& s) { s.usesProjectile = true; })
                  .card([](CardModel& c) {
                    c.vfxConfig = Json{
                        {"attack", {{"vfx_id", "melee_fx"}, {"projectile", {{"vfx_id", "x"}, {"speed", 64000.0}}}}}};
                  })
                  .build();
  // One cell of flight takes 128 ms here, then come the same 200 ms of impact as in a melee
  // attack.
  EXPECT_EQ(settledAt(helper.playAttackVfx(unitOf(ranged, {6, 7}), {5, 7}, false)), 128 + 200);
  ASSERT_EQ(startedIds(), (std::vector<std::string>{"attack_generic", "damage_received"}));
  EXPECT_EQ(started[0].source, (Position{6, 7}));
  EXPECT_EQ(started[0].target, (Position{5, 7}));
  EXPECT_EQ(started[1].atMs, 128);

  // The first shot has already moved the clock, so the second is measured from this point. Its two
  // cells at speed 64000.0 are expected to take 100 ms.
  const auto before = scheduler.now();
  EXPECT_EQ(settledAt(helper.playAttackVfx(unitOf(fast, {6, 7}), {6, 9}, false)), before + 100 + 200);
}

// Without stats the attack is skipped, yet the future comes back already completed, so a caller
// can await it without a special case.
TEST_F(GameAnimationHelperTest, AnAttackerWithoutStatsPlaysAndRegistersNothing) {
  auto statless = makeCardRef(CardModel{.id = "relic", .name = "Relic"});
  auto done = helper.playAttackVfx(unitOf(statless, {6, 7}), {5, 7}, true);
  EXPECT_TRUE(done.isCompleted());
  EXPECT_FALSE(helper.hasActiveAnimations());
  EXPECT_TRUE(startedIds().empty());
}

// `attacks` becomes the "on_equipped_unit_attacks" entry of the item, and `effectId` is what the
// item is expected to play in the given phase.
struct ItemCase {
  const char* name;
  Json attacks;
  bool sunPhase;
  const char* effectId;
  const char* logLine;
  friend void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }
};

// The id of the current phase wins, then the plain vfx_id, then attack_slash. The other phase's id
// is never used: in a sun cycle with only a plain and a moon id, the plain one plays. The log line
// shows which way was taken.
const ItemCase kItemCases[] = {
    {"SunIdInASunCycle", Json{{"vfx_id_sun", "sun_blade"}, {"vfx_id_moon", "moon_blade"}}, true, "sun_blade",
     "[GameAnimationHelper]   Using sun phase item VFX: sun_blade"},
    {"MoonIdInAMoonCycle", Json{{"vfx_id_sun", "sun_blade"}, {"vfx_id_moon", "moon_blade"}}, false, "moon_blade",
     "[GameAnimationHelper]   Using moon phase item VFX: moon_blade"},
    {"PlainIdWithoutTheCyclesOwn", Json{{"vfx_id", "plain_blade"}, {"vfx_id_moon", "moon_blade"}}, true, "plain_blade",
     "[GameAnimationHelper]   Playing item attack VFX: Blade -> plain_blade"},
    {"NeitherNorAPlainIdSlashes", Json::object(), false, "attack_slash",
     "[GameAnimationHelper]   Playing item attack VFX: Blade -> attack_slash"},
    {"ATextOfTheWrongKindCountsAsAbsent", Json{{"vfx_id_sun", 4}}, true, "attack_slash",
     "[GameAnimationHelper]   Playing item attack VFX: Blade -> attack_slash"},
};

class EquippedItemAttackTest : public GameAnimationHelperTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(EquippedItemAttackTest, PlaysTheCyclesEffectFromTheAttacker) {
  const auto& c = GetParam();
  auto attacker = unitOf(knight, {6, 7});
  attacker->equippedItems.emplace(0, EquippedItem(itemCard("Blade").card([&](CardModel& m) {
                                    m.vfxConfig = Json{{"on_equipped_unit_attacks", c.attacks}};
                                  })));
  attacker->equippedItems.emplace(1, EquippedItem(itemCard("Plain Ring")));  // no attack effect of its own
  // The settling time is not needed; the call is there to run the clock until the attack is over.
  settledAt(helper.playAttackVfx(attacker, {5, 7}, c.sunPhase));
  // Exactly three effects: the knight's own slash, the blade's effect and the impact. A fourth
  // would mean that the ring had played something.
  ASSERT_EQ(startedIds(), (std::vector<std::string>{"attack_slash", c.effectId, "damage_received"}));
  EXPECT_EQ(started[1].source, (Position{6, 7}));
  EXPECT_EQ(started[1].target, (Position{5, 7}));
  // The item's effect starts at the moment of the hit, not together with the attacker's slash.
  EXPECT_EQ(started[1].atMs, 300);
  EXPECT_TRUE(logged(c.logLine)) << c.logLine;
}

INSTANTIATE_TEST_SUITE_P(GameAnimationHelper, EquippedItemAttackTest, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameAnimationHelperTest, AnAnimatedAttackHoldsItsEntryUntilTheOrchestratorIsDone) {
  auto attacker =
      unitOf(card("Knight", "white", Json{{"attack", {{"vfx_id", "melee_fx"}, {"duration_ms", 400}}}}), {6, 7});
  auto defender = unitOf(orc, {5, 7}, "player2_unit_1");
  std::vector<std::int64_t> hits;
  auto first = start(helper.playAttackAnimation(
      attacker, "slash", [&] { hits.push_back(scheduler.now()); }, defender));
  // The same pair attacks twice at once, so the label appears twice. No manifest and a null hit
  // callback are both accepted.
  auto second = start(helper.playAttackAnimation(attacker, std::nullopt, nullptr, defender));
  EXPECT_EQ(helper.activeLabels(), (std::vector<std::string>{"attack_Knight_to_Orc", "attack_Knight_to_Orc"}));
  EXPECT_TRUE(logged("[GameAnimationHelper] playAttackAnimation: Knight \u2192 Orc (manifest=slash)"));
  EXPECT_TRUE(logged("[GameAnimationHelper] [AnimationOrchestrator] playAttack: Knight \u2192 Orc (manifest=slash)"));
  scheduler.runUntilIdle();
  // The hit comes halfway through the 400 ms. There is a single entry because the second attack
  // has no callback.
  EXPECT_EQ(hits, (std::vector<std::int64_t>{200}));
  EXPECT_EQ(*first->atMs, 400);
  EXPECT_FALSE(helper.hasActiveAnimations());
}

TEST_F(GameAnimationHelperTest, AFailingHitStillCompletesTheEntryAndReachesTheAwaiter) {
  auto attacker = unitOf(knight, {6, 7});
  auto defender = unitOf(orc, {5, 7}, "player2_unit_1");
  auto outcome = start(helper.playAttackAnimation(
      attacker, std::nullopt, [] { throw std::runtime_error("no defender"); }, defender));
  // Already finished with no time advanced: this attacker has no attack entry, so its hit runs
  // during start().
  ASSERT_TRUE(outcome->done());
  // The exception goes to whoever awaits the attack, while the queue logs the entry as completed
  // and not as an error. A wait for all animations is therefore not disturbed by it.
  EXPECT_NE(outcome->error, nullptr);
  scheduler.runMicrotasks();
  EXPECT_FALSE(helper.hasActiveAnimations());
  EXPECT_TRUE(
      logged("[GameAnimationHelper] [AnimationQueue] Animation completed: attack_Knight_to_Orc (remaining: 0)"));
}

TEST_F(GameAnimationHelperTest, AnAnimatedDeathIsLabelledByTheAnchorAndCallsBack) {
  auto dying = unitOf(card("Orc", "black", Json{{"death", {{"vfx_id", "my_death"}, {"duration_ms", 300}}}}), {5, 7});
  std::optional<std::int64_t> diedAt;
  auto outcome = start(helper.playDeathAnimation([&] { diedAt = scheduler.now(); }, dying));
  // The animated death uses the prefix "death_", where playDeathVfx uses "death_vfx_", so the two
  // can be told apart in the list.
  EXPECT_EQ(helper.activeLabels(), (std::vector<std::string>{"death_Orc_5_7"}));
  EXPECT_TRUE(logged("[GameAnimationHelper] playDeathAnimation: Orc at Position(5, 7)"));
  scheduler.runUntilIdle();
  EXPECT_EQ(diedAt, 300);
  EXPECT_TRUE(outcome->done());
  EXPECT_FALSE(helper.hasActiveAnimations());
}

TEST_F(GameAnimationHelperTest, WaitingForAllAnimationsEndsWithTheLongest) {
  // Both futures are dropped, yet their entries stay active: the summon until 600, the death until
  // 500.
  helper.playSummonVfx(knight, {12, 7});
  helper.playDeathVfx(orc, {5, 7});
  auto wait = start(helper.waitForAllAnimations());
  scheduler.runUntilIdle();
  EXPECT_EQ(*wait->atMs, 600);
  EXPECT_TRUE(logged("[GameAnimationHelper] [AnimationQueue]   Active: summon_vfx_Knight_12_7, death_vfx_Orc_5_7"));
}

TEST_F(GameAnimationHelperTest, DisposingCompletesEveryEntryAtOnceAndPlaysNothingMore) {
  // Left alone, the summon would settle at 600 and the death at 3000. Disposing at 50 ends both at
  // once.
  auto summon = helper.playSummonVfx(knight, {12, 7});
  auto dying = unitOf(card("Orc", "black", Json{{"death", {{"vfx_id", "my_death"}, {"duration_ms", 3000}}}}), {5, 7});
  bool died = false;
  auto death = start(helper.playDeathAnimation([&] { died = true; }, dying));
  scheduler.advanceBy(50);
  helper.dispose();
  EXPECT_TRUE(summon.isCompleted());
  EXPECT_TRUE(death->done());
  EXPECT_TRUE(died);  // the match still learns that the unit is gone
  scheduler.runMicrotasks();
  EXPECT_FALSE(helper.hasActiveAnimations());

  // Forgets the effects started before disposal, so the check below sees only what starts
  // afterwards.
  started.clear();
  // After disposal the call still returns a completed future, so callers that await it do not
  // hang.
  EXPECT_TRUE(helper.playDeathVfx(orc, {1, 1}).isCompleted());
  helper.playLevelUpVfx(*dying);
  EXPECT_TRUE(startedIds().empty());
  scheduler.runUntilIdle();
  EXPECT_FALSE(helper.hasActiveAnimations());
}

// Completing the entry must not depend on the attack running to its end. If it did, a cancelled
// attack would leave its label active and hold up later waits until their time-out.
TEST_F(GameAnimationHelperTest, AnAnimationWhoseAwaiterIsDestroyedStillCompletesItsEntry) {
  auto attacker =
      unitOf(card("Knight", "white", Json{{"attack", {{"vfx_id", "melee_fx"}, {"duration_ms", 400}}}}), {6, 7});
  bool hit = false;
  auto outcome = start(helper.playAttackAnimation(
      attacker, std::nullopt, [&] { hit = true; }, unitOf(orc, {5, 7}, "player2_unit_1")));
  // Stops before the hit, which for a 400 ms attack is due at 200.
  scheduler.advanceBy(100);
  scope.cancelAll();  // the turn loop that awaited it was reset
  scheduler.runUntilIdle();
  EXPECT_FALSE(hit);
  // The task was destroyed, not finished, so its outcome is never filled in.
  EXPECT_FALSE(outcome->done());
  EXPECT_FALSE(helper.hasActiveAnimations());
  EXPECT_TRUE(
      logged("[GameAnimationHelper] [AnimationQueue] Animation completed: attack_Knight_to_Orc (remaining: 0)"));
}

// The wait's time-out completes the death's entry first, and the death's own timer fires later at
// 25,000. That timer has to notice that the entry is settled and leave it alone.
TEST_F(GameAnimationHelperTest, AnEntryTheTimeLimitCompletedIsNotCompletedAgain) {
  // Set up before anything plays, so it sees the log output of the whole run.
  log::ScopedCapture capture;
  auto slow = card("Titan", "black", Json{{"death", {{"vfx_id", "my_death"}, {"duration_ms", 25'000}}}});
  auto done = helper.playDeathVfx(slow, {5, 7});
  auto wait = start(helper.waitForAllAnimations());
  scheduler.runUntilIdle();
  EXPECT_EQ(*wait->atMs, AnimationQueue::kWaitTimeoutMs);
  EXPECT_TRUE(done.isCompleted());
  // Shows that the late timer did run after the time-out, which is what makes the log check below
  // meaningful.
  EXPECT_EQ(scheduler.now(), 25'000);
  EXPECT_FALSE(capture.contains("already completed"));
}

// A task suspended inside the helper must end when the helper goes, or its awaiter would never
// resume. The helper is also built without a speed source and the death without a callback.
TEST_F(GameAnimationHelperTest, DestroyingTheHelperEndsAnAwaitedAnimation) {
  auto owned = std::make_unique<GameAnimationHelper>(vfx, nullptr);
  auto dying = unitOf(card("Orc", "black", Json{{"death", {{"vfx_id", "my_death"}, {"duration_ms", 3000}}}}), {5, 7});
  auto death = start(owned->playDeathAnimation(nullptr, dying));
  owned.reset();
  // Checked before the scheduler runs again: the 3000 ms death ends within the destructor.
  EXPECT_TRUE(death->done());
  // Lets any timers or steps left behind run with the helper already gone.
  scheduler.runUntilIdle();
}

}  // namespace
}  // namespace zv
