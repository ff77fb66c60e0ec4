/*
 * Checks the order and the timing of effects for attacks, deaths and socket activations on a
 * virtual clock. Each test builds a card whose vfx config holds the records under test, starts a
 * play method, runs the scheduler and compares the ids and times of the started effects, the
 * moment of the callback and the moment the task ended. Further tests cover the travel time of
 * projectiles as a plain function, and the slot that hands out the current orchestrator.
 */
#include "animation/animation_orchestrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/effect_fixture.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Units made here share one id and one player; only the config, the anchor and the card's name
// differ.
UnitRef unitWith(Json vfxConfig, Position anchor, std::string name = "Archer") {
  CardRef card = unitCard(std::move(name)).card([&](CardModel& c) { c.vfxConfig = std::move(vfxConfig); });
  return std::make_shared<UnitOnBoard>(card, "player1_unit_1", Player::player1, anchor);
}

// Records the virtual time of each callback, and how many effects were running at that moment.
struct Callback {
  std::vector<std::int64_t> at;
  std::vector<std::size_t> runningEffects;
};

// Shares one orchestrator that runs at a speed factor of 1.0, so the durations in the configs are
// the times expected. The member initialisers run before the constructor body, so the orchestrator
// exists by the time the log callback is set.
class AnimationOrchestratorTest : public test::EffectFixture {
 protected:
  AnimationOrchestratorTest() {
    orchestrator->setLogCallback([this](const std::string& line) { logLines.push_back(line); });
    defineAll({"slash_fx", "fire_fx", "bow_draw", "arrow", "fade", "bones", "sock", "tether_fx", "glow"});
  }
  // The returned function keeps a reference to `callback`, which must therefore live until the
  // played animation has ended.
  std::function<void()> record(Callback& callback) {
    return [this, &callback] {
      callback.at.push_back(scheduler.now());
      callback.runningEffects.push_back(vfx->activeEffects().size());
    };
  }

  std::shared_ptr<AnimationOrchestrator> orchestrator =
      std::make_shared<AnimationOrchestrator>(vfx, fixedAnimationSpeed(1.0));
  // One tile away from the attackers, which the tests place at (6, 7).
  UnitRef defender = unitWith(Json::object(), {5, 7}, "Orc");
};

TEST_F(AnimationOrchestratorTest, AnAttackWithoutARecordHitsAtOncePlayingNothing) {
  Callback hit;
  // The clock is never advanced, so the task must finish and the hit must fall within the call
  // itself. The opening line is logged all the same, the closing one is not.
  auto outcome = start(orchestrator->playAttack(unitWith(Json::object(), {6, 7}), "fire", record(hit), defender));
  EXPECT_TRUE(outcome->done());
  EXPECT_EQ(hit.at, (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(startedIds().empty());
  EXPECT_TRUE(logged("[AnimationOrchestrator] playAttack: Archer \u2192 Orc (manifest=fire)"));
  EXPECT_FALSE(logged("[AnimationOrchestrator] playAttack complete"));
}

// The wait is split into two equal halves of whole milliseconds: 251 / 2 gives 125, so the hit
// falls at 125 and the end at 2 × 125 = 250.
TEST_F(AnimationOrchestratorTest, AMeleeRecordHitsHalfWayAndLosesTheOddMillisecond) {
  Callback hit;
  auto attacker = unitWith({{"attack", {{"vfx_id", "slash_fx"}, {"duration_ms", 251}}}}, {6, 7});
  auto outcome = start(orchestrator->playAttack(attacker, std::nullopt, record(hit), defender));
  scheduler.advanceTo(124);
  EXPECT_TRUE(hit.at.empty());
  scheduler.runUntilIdle();
  EXPECT_EQ(hit.at, (std::vector<std::int64_t>{125}));
  EXPECT_EQ(*outcome->atMs, 250);
  ASSERT_EQ(startedIds(), (std::vector<std::string>{"slash_fx"}));
  EXPECT_EQ(started[0].target, defender->position);
  EXPECT_TRUE(logged("[AnimationOrchestrator] playAttack complete"));
}

// The speed is a factor on the waits, so a smaller one is faster: 500 ms × 0.5 = 250, with the hit
// half way at 125.
TEST_F(AnimationOrchestratorTest, WaitsFollowTheMatchSpeed) {
  auto fast = std::make_shared<AnimationOrchestrator>(vfx, fixedAnimationSpeed(0.5));
  Callback hit;
  auto attacker = unitWith({{"attack", {{"vfx_id", "slash_fx"}, {"duration_ms", 500}}}}, {6, 7});
  auto outcome = start(fast->playAttack(attacker, std::nullopt, record(hit), defender));
  scheduler.runUntilIdle();
  EXPECT_EQ(hit.at, (std::vector<std::int64_t>{125}));
  EXPECT_EQ(*outcome->atMs, 250);
}

// "fire" has a record of its own; "crush" has none, and the last call names no manifest, so both
// take the general attack. The hit callback is null, which the orchestrator must accept.
TEST_F(AnimationOrchestratorTest, AManifestWithoutItsOwnRecordUsesTheGeneralAttack) {
  auto attacker = unitWith({{"attack", {{"vfx_id", "slash_fx"}}},
                            {"manifest_attacks", {{"fire", {{"vfx_id", "fire_fx"}, {"duration_ms", 100}}}}}},
                           {6, 7});
  start(orchestrator->playAttack(attacker, "fire", nullptr, defender));
  start(orchestrator->playAttack(attacker, "crush", nullptr, defender));
  start(orchestrator->playAttack(attacker, std::nullopt, nullptr, defender));
  scheduler.runUntilIdle();
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"fire_fx", "slash_fx", "slash_fx"}));
}

// The arrow crosses one tile at speed 500 in 128 ms. The hit and the end of the task fall together
// there, with no second half to wait out as in a melee attack.
TEST_F(AnimationOrchestratorTest, AProjectileHitsWhenItLandsAndWaitsNoLonger) {
  Callback hit;
  auto attacker =
      unitWith({{"attack", {{"vfx_id", "bow_draw"}, {"projectile", {{"vfx_id", "arrow"}, {"speed", 500.0}}}}}}, {6, 7});
  auto outcome = start(orchestrator->playAttack(attacker, std::nullopt, record(hit), defender));
  scheduler.runUntilIdle();
  EXPECT_EQ(hit.at, (std::vector<std::int64_t>{128}));
  EXPECT_EQ(*outcome->atMs, 128);
  ASSERT_EQ(startedIds(), (std::vector<std::string>{"bow_draw", "arrow"}));
  // The drawing of the bow plays on the attacker itself, while the arrow has both a source and a
  // target.
  EXPECT_EQ(started[0].target, attacker->position);
  EXPECT_EQ(started[1].source, attacker->position);
  EXPECT_EQ(started[1].target, defender->position);
  EXPECT_TRUE(logged("[AnimationOrchestrator]   Projectile phase: arrow from Position(6, 7) to Position(5, 7)"));
}

// The effect id is a number where text belongs. Such an error ends in the log and not in the
// outcome, and the hit still falls exactly once, so a broken config cannot hold up an attack.
TEST_F(AnimationOrchestratorTest, ABadAnimationConfigIsLoggedAndStillHits) {
  Callback hit;
  auto attacker = unitWith({{"attack", {{"vfx_id", 7}}}}, {6, 7});
  auto outcome = start(orchestrator->playAttack(attacker, std::nullopt, record(hit), defender));
  EXPECT_TRUE(outcome->done());
  EXPECT_EQ(outcome->error, nullptr);
  EXPECT_EQ(hit.at.size(), 1u);
  EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
    return line.starts_with("[AnimationOrchestrator] Bad vfx_config of ");
  }));
}

// Unlike a bad config, an exception from the caller's own callback is not swallowed: the task ends
// and carries the error.
TEST_F(AnimationOrchestratorTest, AFailingHitCallbackReachesTheAwaiter) {
  auto attacker = unitWith(Json::object(), {6, 7});
  auto outcome = start(orchestrator->playAttack(
      attacker, std::nullopt, [] { throw std::runtime_error("hit failed"); }, defender));
  ASSERT_TRUE(outcome->done());
  EXPECT_NE(outcome->error, nullptr);
}

// The fade runs for 400 ms, then the callback fires, and only then does the corpse effect start,
// in the same millisecond. Had the corpse come first, two effects would be running at the
// callback. The task does not wait for the corpse, so it also ends at 400.
TEST_F(AnimationOrchestratorTest, ADeathPlaysItsCorpseOnlyAfterTheUnitLeft) {
  Callback died;
  auto unit = unitWith({{"death", {{"vfx_id", "fade"}, {"duration_ms", 400}, {"corpse_vfx_id", "bones"}}}}, {3, 3});
  auto outcome = start(orchestrator->playDeath(record(died), unit));
  scheduler.runUntilIdle();
  EXPECT_EQ(died.at, (std::vector<std::int64_t>{400}));
  EXPECT_EQ(died.runningEffects, (std::vector<std::size_t>{1}));  // the fade, not yet the corpse
  EXPECT_EQ(*outcome->atMs, 400);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"fade", "bones"}));
  EXPECT_EQ(started[1].atMs, 400);
  EXPECT_TRUE(logged("[AnimationOrchestrator] playDeath: Archer at Position(3, 3)"));
  EXPECT_TRUE(logged("[AnimationOrchestrator] playDeath complete"));
}

TEST_F(AnimationOrchestratorTest, ADeathWithoutARecordLeavesAtOnce) {
  Callback died;
  auto outcome = start(orchestrator->playDeath(record(died), unitWith(Json::object(), {3, 3})));
  EXPECT_TRUE(outcome->done());
  EXPECT_EQ(died.at, (std::vector<std::int64_t>{0}));
  EXPECT_FALSE(logged("[AnimationOrchestrator] playDeath complete"));
}

// The "passive" record has no duration; the expected times below show that nothing waits for it.
const Json kSocketConfig = {{"socket", {{"vfx_id", "sock"}, {"duration_ms", 300}}},
                            {"tether", {{"vfx_id", "tether_fx"}, {"duration_ms", 500}, {"stagger_ms", 80}}},
                            {"passive", {{"vfx_id", "glow"}}}};

CardRef animationOrchestratorSocketCard() {
  return unitCard("Tower of Light").card([](CardModel& c) {
    c.type = "socket";
    c.vfxConfig = kSocketConfig;
  });
}

// The stagger is waited between two tethers and not after the last one: 300 + 2 × 80 + 500 = 960,
// where a third stagger would make 1040. The passive glows follow after all the tethers, one for
// each target.
TEST_F(AnimationOrchestratorTest, ASocketActivationStaggersItsTethersBetweenTargetsOnly) {
  const std::vector<Position> targets = {{1, 1}, {1, 2}, {1, 3}};
  auto outcome = start(orchestrator->playSocketActivation(animationOrchestratorSocketCard(), Position{0, 0}, targets));
  scheduler.runUntilIdle();
  // 300 for the socket, the tethers at 300, 380 and 460, then the tether's own 500.
  EXPECT_EQ(*outcome->atMs, 960);
  ASSERT_EQ(startedIds(),
            (std::vector<std::string>{"sock", "tether_fx", "tether_fx", "tether_fx", "glow", "glow", "glow"}));
  EXPECT_EQ(started[1].atMs, 300);
  EXPECT_EQ(started[2].atMs, 380);
  EXPECT_EQ(started[3].atMs, 460);
  EXPECT_EQ(started[3].source, (Position{0, 0}));
  EXPECT_EQ(started[3].target, (Position{1, 3}));
  // A glow has only a target, unlike a tether, which runs from the source to its target.
  EXPECT_EQ(started[6].source, std::nullopt);
  EXPECT_EQ(started[6].target, (Position{1, 3}));
  EXPECT_TRUE(
      logged("[AnimationOrchestrator] playSocketActivation: Tower of Light (source=Position(0, 0), 3 target(s))"));
  EXPECT_TRUE(logged("[AnimationOrchestrator] playSocketActivation complete: Tower of Light"));
}

// Without targets no tether is played and no tether time is waited, so the end is at the socket's
// 300 ms. The one glow then falls on the source cell.
TEST_F(AnimationOrchestratorTest, ASocketActivationWithoutTargetsGlowsAtTheSource) {
  auto outcome = start(orchestrator->playSocketActivation(animationOrchestratorSocketCard(), Position{0, 0}, {}));
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->atMs, 300);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"sock", "glow"}));
  EXPECT_EQ(started[1].target, (Position{0, 0}));
}

// A tether needs both ends, so without a source it is left out together with its wait. The socket
// effect still plays, but with no target cell.
TEST_F(AnimationOrchestratorTest, ASocketActivationWithoutASourceSkipsTheTethers) {
  auto outcome = start(orchestrator->playSocketActivation(animationOrchestratorSocketCard(), std::nullopt, {{1, 1}}));
  scheduler.runUntilIdle();
  EXPECT_EQ(*outcome->atMs, 300);
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"sock", "glow"}));
  EXPECT_EQ(started[0].target, std::nullopt);
}

// The hit was due half way at 500 ms. Disposing at 10 ms cuts the wait short, so the callback runs
// at 10 and the task is finished when dispose returns.
TEST_F(AnimationOrchestratorTest, DisposingEndsTheWaitsStillHitsAndPlaysNothingMore) {
  Callback hit;
  auto attacker = unitWith({{"attack", {{"vfx_id", "slash_fx"}, {"duration_ms", 1000}}}}, {6, 7});
  auto outcome = start(orchestrator->playAttack(attacker, std::nullopt, record(hit), defender));
  scheduler.advanceBy(10);
  orchestrator->dispose();
  EXPECT_TRUE(outcome->done());
  EXPECT_EQ(hit.at, (std::vector<std::int64_t>{10}));

  // A play call on a disposed orchestrator ends at once and starts nothing, so the first attack's
  // effect remains the only one on record.
  auto later = start(orchestrator->playSocketActivation(animationOrchestratorSocketCard(), Position{0, 0}, {{1, 1}}));
  EXPECT_TRUE(later->done());
  EXPECT_EQ(startedIds(), (std::vector<std::string>{"slash_fx"}));
}

// `name` also serves as the test name, so it may hold only letters, digits and underscores, and
// must differ from case to case.
struct TravelCase {
  const char* name;
  Position from;
  Position to;
  double speed;
  std::int64_t expectedMs;
  friend void PrintTo(const TravelCase& c, std::ostream* out) { *out << c.name; }
};

// The times fit 64 units a tile along the straight line between the cells, rounded to whole
// milliseconds and held between 100 and 2000. One tile at speed 500 takes 64 / 500 s = 128 ms, a
// diagonal one 128 × 1.414 = 181 ms. The two most distant cells give about 4.29e9 × 64 / 1e12 s =
// 275 ms. A speed that is zero, negative or not a number takes the lower bound.
const TravelCase kTravelCases[] = {
    {"OneOrthogonalTileAtTheDefaultSpeed", {6, 7}, {5, 7}, 500.0, 128},
    {"OneDiagonalTile", {6, 7}, {5, 8}, 500.0, 181},
    {"TheSameCellTakesTheFloor", {4, 4}, {4, 4}, 500.0, 100},
    {"ALongSlowShotStopsAtTheCeiling", {0, 0}, {14, 14}, 10.0, 2000},
    {"ZeroSpeedTakesTheFloor", {0, 0}, {14, 14}, 0.0, 100},
    {"NegativeSpeedTakesTheFloor", {0, 0}, {14, 14}, -50.0, 100},
    {"AnUnreadableSpeedTakesTheFloor", {0, 0}, {3, 0}, std::numeric_limits<double>::quiet_NaN(), 100},
    {"AVanishingSpeedStopsAtTheCeiling", {0, 0}, {1, 0}, 1e-300, 2000},
    // 2^32 - 1 tiles, counted without overflowing the row difference.
    {"CellsAtTheEndsOfTheIntRange",
     {std::numeric_limits<int>::min(), 0},
     {std::numeric_limits<int>::max(), 0},
     1e12,
     275},
};

class ProjectileTravelTest : public ::testing::TestWithParam<TravelCase> {};

TEST_P(ProjectileTravelTest, TakesItsTimeWithinTheBounds) {
  const auto& c = GetParam();
  EXPECT_EQ(projectileTravelMs(c.from, c.to, c.speed), c.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(AnimationOrchestrator, ProjectileTravelTest, ::testing::ValuesIn(kTravelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The slot does not own what is published, and clear takes a plain pointer to compare with, so an
// older match cannot remove a newer one.
TEST_F(AnimationOrchestratorTest, TheSlotForgetsADisposedOrClearedMatchButKeepsANewerOne) {
  AnimationOrchestratorSlot slot;
  EXPECT_EQ(slot.current(), nullptr);
  slot.publish(orchestrator);
  EXPECT_EQ(slot.current(), orchestrator);

  // Nothing is played through this one, so it is built without a speed.
  auto newer = std::make_shared<AnimationOrchestrator>(vfx, nullptr);
  slot.publish(newer);
  slot.clear(orchestrator.get());  // the older match's disposal leaves the newer one in place
  EXPECT_EQ(slot.current(), newer);

  newer->dispose();
  EXPECT_EQ(slot.current(), nullptr);  // never play through a disposed match
  slot.clear(newer.get());

  slot.publish(orchestrator);
  // Gives up the fixture's own reference, so this has to stay the last step that uses the
  // orchestrator.
  orchestrator.reset();
  EXPECT_EQ(slot.current(), nullptr);  // the slot does not keep a match alive
}

}  // namespace
}  // namespace zv
