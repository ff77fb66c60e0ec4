/*
 * Checks the battle-phase side of GameManager: abilities, automatic turns, trigger hooks and aura
 * heals, each timed on a virtual clock. The fixture jumps straight into the battle phase, tests
 * put units on the board by hand, and run() spawns a task whose end time and answer land in a
 * shared record. A task that waits moves on only as the test advances the scheduler, so results
 * are read after that. The closing test instead plays a seeded match with scripted sides until two
 * neutral units have acted, then disposes of it in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"
#include "support/scripted_sides.h"

namespace zv {
namespace {

using test::unitCard;

std::vector<CardRef> gameManagerBattleDeckOf(const std::string& prefix) {
  // Ten cards with ids made of prefix and index, so "A" gives A0 to A9 and the two sides' decks
  // share no id.
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i)
    deck.push_back(unitCard(prefix + " " + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// When a started task ended, on the virtual clock.
struct GameManagerBattleEnd {
  // Stays unset while the task is still waiting, and also when it ends by throwing, because the
  // line that sets it is then skipped.
  std::optional<std::int64_t> atMs;
  // Filled only by the run() overload whose task returns a text. An unset answer means success or
  // not finished, so atMs is needed to tell the two apart.
  std::optional<std::string> answer;
};

// A match owner whose match is in the battle phase, its developer lines captured.
class GameManagerBattle : public ::testing::Test {
 protected:
  GameManagerBattle() {
    manager.initializeGame(
        MatchSide{.champion = unitCard("Alice Champion").hp(20).hero(),
                  .deck = gameManagerBattleDeckOf("A"),
                  .name = "Alice"},
        MatchSide{
            .champion = unitCard("Bob Champion").hp(20).hero(), .deck = gameManagerBattleDeckOf("B"), .name = "Bob"},
        MatchSetupOptions{.customMap = true});
    // The phase is set directly, skipping mulligan and set-up, so no champion or castle has been
    // placed by the time a test begins.
    state().phase = GamePhase::battlePhase;
  }
  GameState& state() { return *manager.gameState; }
  // Without an owner the unit is neutral and its id gets the "neutral_unit" prefix. A refused
  // placement fails the test but does not stop it, and the unit is returned all the same.
  UnitRef place(std::optional<Player> owner, Position cell, CardRef card) {
    const std::string prefix = owner ? std::string(kPlayerTable.name(*owner)) + "_unit" : "neutral_unit";
    auto unit = makeUnit(std::move(card), state().generateInstanceId(prefix), owner, cell);
    EXPECT_TRUE(state().placeUnit(unit, cell));
    return unit;
  }
  // Stands in for the turn loop by making the unit the one whose turn it is. A neutral unit has no
  // side, so the current player then stays as it was.
  UnitRef turnOf(const UnitRef& unit) {
    manager.turnManager->currentBattleUnit = unit;
    if (unit->owner) state().currentPlayer = *unit->owner;
    return unit;
  }
  std::shared_ptr<GameManagerBattleEnd> run(Task<void> task) {
    auto end = std::make_shared<GameManagerBattleEnd>();
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    spawn(
        [](Task<void> inner, std::shared_ptr<GameManagerBattleEnd> out, Scheduler& clock) -> Task<void> {
          // An exception from the task leaves the wrapper here, so a set atMs proves a normal
          // ending.
          co_await std::move(inner);
          out->atMs = clock.now();
        }(std::move(task), end, scheduler),
        "game manager battle test");
    return end;
  }
  // Same wrapper for tasks that return a refusal text, where an empty optional means the action
  // went through.
  std::shared_ptr<GameManagerBattleEnd> run(Task<std::optional<std::string>> task) {
    auto end = std::make_shared<GameManagerBattleEnd>();
    spawn(
        [](Task<std::optional<std::string>> inner, std::shared_ptr<GameManagerBattleEnd> out,
           Scheduler& clock) -> Task<void> {
          out->answer = co_await std::move(inner);
          out->atMs = clock.now();
        }(std::move(task), end, scheduler),
        "game manager battle test");
    return end;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& line : sink->lines) out.push_back(line.text);
    return out;
  }
  // Compares the whole captured text, including any line break inside it, not just a part.
  bool logged(const std::string& text) const {
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  std::size_t loggedStartingWith(const std::string& start) const {
    const std::vector<std::string> all = lines();
    // Calling rfind with position 0 can match only at the very start, which makes it a prefix test
    // that does not search the rest of the line.
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
  }

  // The scheduler and the sink are declared before the manager, which is built from them. Members
  // are destroyed in reverse order, so both outlive it.
  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> sink = std::make_shared<log::CapturingSink>();
  GameManager manager{scheduler, GameManagerOptions{.logSink = sink}};
};

TEST_F(GameManagerBattle, ABattleAbilityAndItsQueriesGoThroughTheOwner) {
  const CardEffect flameWave{
      .trigger = "battle_ability", .effect = "line_aoe_damage", .valueMap = Json{{"damage", 3}, {"line_length", 2}}};
  const UnitRef pyromancer = place(Player::player1, {10, 3}, unitCard("Pyromancer").effect(flameWave));
  const UnitRef imp = place(Player::player2, {9, 3}, unitCard("Imp"));

  // No unit has the turn yet, so the same call that succeeds further down is refused here and the
  // imp keeps its 10 HP.
  const auto early = run(manager.useBattleAbility(pyromancer, nullptr, Position{9, 3}));
  scheduler.runUntilIdle();
  EXPECT_EQ(early->answer, "Not this unit's turn in battle phase");
  EXPECT_EQ(imp->hp, 10);

  turnOf(pyromancer);
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(manager.getUnitBattleAbility(pyromancer).has_value());
  EXPECT_EQ(manager.getUnitBattleAbility(pyromancer)->effect, "line_aoe_damage");
  EXPECT_TRUE(manager.canUseBattleAbility(pyromancer).canUse);
  EXPECT_EQ(manager.getBattleAbilityLinePositions(pyromancer).size(), 8u);
  EXPECT_EQ(manager.getBattleAbilityTargets(pyromancer), std::vector<UnitRef>{imp});
  EXPECT_EQ(manager.getBattleAbilityPlacements(pyromancer).size(), 3u);

  const auto used = run(manager.useBattleAbility(pyromancer, nullptr, Position{9, 3}));
  scheduler.runUntilIdle();
  EXPECT_EQ(used->answer, std::nullopt);
  // atMs is a reading of the match clock, not a duration, so 800 also shows that the refused
  // attempt before it used up no time.
  EXPECT_EQ(used->atMs, 500 + 300);
  // The damage of 3 from the effect's valueMap takes the imp from 10 to 7.
  EXPECT_EQ(imp->hp, 7);
  EXPECT_FALSE(manager.getUnitBattleAbility(place(Player::player1, {12, 3}, unitCard("Plain"))).has_value());
}

// --- The guarded automatic turns ----------------------------------------------------------------

struct GameManagerGuardCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  std::string name;
  // Chooses both the status effect given to the unit and the turn handler that is run; false means
  // berserk.
  bool autoNova;
  // The expected log text up to the stack trace notice, which the test appends itself.
  std::string line;
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
  // object's raw bytes.
  friend void PrintTo(const GameManagerGuardCase& c, std::ostream* out) { *out << c.name; }
};

class GameManagerBattleGuard : public GameManagerBattle, public ::testing::WithParamInterface<GameManagerGuardCase> {};

TEST_P(GameManagerBattleGuard, PrintsAFailureAndLetsTheLoopGoOn) {
  const GameManagerGuardCase& c = GetParam();
  BattleActionExecutor& executor = *manager.battleActionExecutor;
  // Both hooks fail with the same text, so either kind of turn meets the failure in whichever hook
  // it reaches.
  executor.onCheckGameOver = [] { throw std::runtime_error("the board caught fire"); };
  executor.onAttack = [](UnitRef, UnitRef) -> Task<std::optional<std::string>> {
    throw std::runtime_error("the board caught fire");
    // Never reached, but it makes the lambda a coroutine, so the exception travels inside the
    // returned task instead of escaping from the call itself.
    co_return std::nullopt;
  };
  const UnitRef unit = place(Player::player1, {10, 3}, unitCard("Ember Brute"));
  unit->addStatusEffect(c.autoNova ? "auto_nova" : "berserk");
  place(Player::player2, {9, 3}, unitCard("Goblin"));
  // Worked out once both units stand, so that the goblin is taken into account.
  state().calculateVision(Player::player1);
  TurnManager& turns = *manager.turnManager;

  const auto ended = run(c.autoNova ? turns.onAutoNovaAction(unit) : turns.onBerserkAction(unit));
  scheduler.runUntilIdle();

  // The wrapper in run() sets the time only after a normal return, so a value here means the
  // handler swallowed the exception.
  EXPECT_TRUE(ended->atMs.has_value()) << "the failure does not reach the loop";
  EXPECT_TRUE(logged(c.line + "\n(stack trace not recorded)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameManagerBattleGuard,
    ::testing::Values(
        GameManagerGuardCase{"AutoNova", true,
                             "[GameManager] Auto-nova action failed for Ember Brute: the board caught fire"},
        GameManagerGuardCase{"Berserk", false,
                             "[GameManager] Berserk action failed for Ember Brute: the board caught fire"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameManagerBattle, AnActionTheDisposalEndsIsNoFailure) {
  const UnitRef unit = place(Player::player1, {10, 3}, unitCard("Ember Totem"));
  unit->addStatusEffect("auto_nova");
  const UnitRef goblin = place(Player::player2, {9, 3}, unitCard("Goblin"));

  const auto ended = run(manager.turnManager->onAutoNovaAction(unit));
  // Stops partway through the eruption's pause, before it has done any damage.
  scheduler.advanceBy(100);
  manager.dispose();
  // Running the clock dry after the disposal shows that no leftover timer still burns the goblin,
  // which keeps its full 10 HP.
  scheduler.runUntilIdle();

  EXPECT_TRUE(ended->atMs.has_value());
  EXPECT_EQ(ended->atMs, 100) << "the eruption's pause ends at the disposal";
  EXPECT_EQ(goblin->hp, 10);
  // A turn cut short by the disposal also ends early, yet it must not be reported like the thrown
  // errors in the guard cases.
  EXPECT_EQ(loggedStartingWith("[GameManager] Auto-nova action failed"), 0u);
}

// --- The battle hooks -----------------------------------------------------------------------------

CardEffect gameManagerBattleTrigger(std::string trigger, std::string keyword, std::int64_t value) {
  // The amount goes into intValue, whereas the other effects built in these tests use value or
  // valueMap.
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(keyword), .intValue = value};
}

struct GameManagerHookCase {
  std::string name;
  // Unset: the unit's card has no battle trigger.
  std::optional<CardEffect> effect;
  // True runs the hook for the end of the phase, which takes no unit; false runs the turn-start
  // hook for the placed unit.
  bool phaseEnd;
  std::string prefix;
  // Zero means the hook has nothing to show and must finish without any wait.
  std::int64_t endsAtMs;
  friend void PrintTo(const GameManagerHookCase& c, std::ostream* out) { *out << c.name; }
};

class GameManagerBattleHook : public GameManagerBattle, public ::testing::WithParamInterface<GameManagerHookCase> {};

TEST_P(GameManagerBattleHook, WaitsOnlyAfterTriggeredEffects) {
  const GameManagerHookCase& c = GetParam();
  test::CardBuilder card = unitCard("Shade");
  if (c.effect) card.effect(*c.effect);
  const UnitRef shade = place(Player::player1, {10, 3}, card);
  shade->hp = 5;  // something for a heal to mend

  const auto ended =
      run(c.phaseEnd ? manager.processBattlePhaseEndEffects() : manager.processBattleTurnStartEffects(shade));
  // Stops one millisecond short of the expected end: for 400 the clock goes to 399 and the hook
  // must still be waiting. For 0 the clock does not move and the hook must already be done.
  scheduler.advanceBy(c.endsAtMs == 0 ? 0 : c.endsAtMs - 1);
  EXPECT_EQ(ended->atMs.has_value(), c.endsAtMs == 0);
  scheduler.runUntilIdle();

  EXPECT_EQ(ended->atMs, c.endsAtMs);
  // A trigger writes exactly one line with this prefix, and a unit without triggers writes none.
  EXPECT_EQ(loggedStartingWith(c.prefix), c.endsAtMs == 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameManagerBattleHook,
    ::testing::Values(
        GameManagerHookCase{"TurnStartWithoutTriggers", std::nullopt, false, "[GameManager] Battle turn trigger: ", 0},
        GameManagerHookCase{"TurnStartHeal", gameManagerBattleTrigger("on_battle_phase_start", "heal_self", 2), false,
                            "[GameManager] Battle turn trigger: ", 400},
        GameManagerHookCase{"PhaseEndWithoutTriggers", std::nullopt, true,
                            "[GameManager] Battle phase end trigger: ", 0},
        GameManagerHookCase{"PhaseEndBuildup", gameManagerBattleTrigger("on_battle_phase_end", "stealth_buildup", 1),
                            true, "[GameManager] Battle phase end trigger: ", 400}),
    [](const auto& info) { return info.param.name; });

TEST_F(GameManagerBattle, TheEndOfBattleHookIsTheExecutors) {
  const CardEffect storm{.trigger = "end_of_battle_phase", .effect = "damage_all_enemies", .value = 1};
  // The idol stands eight rows away from its victim, so the damage does not depend on the two
  // being neighbours.
  place(Player::player2, {2, 3}, unitCard("Storm Idol").effect(storm));
  const UnitRef page = place(Player::player1, {10, 3}, unitCard("Page"));

  const auto ended = run(manager.processEndOfBattlePhaseEffects());
  scheduler.runUntilIdle();

  EXPECT_EQ(ended->atMs, 300);
  // One point of damage from the effect's value, 10 down to 9.
  EXPECT_EQ(page->hp, 9);
}

TEST_F(GameManagerBattle, AuraHealsShowTheirNumbersAndLines) {
  const UnitRef wounded = place(Player::player1, {10, 3}, unitCard("Wounded"));
  // The bonus is written straight into the unit, so no unit that gives an aura is needed. At 4 of
  // 10 HP there is room for the full heal of 3.
  wounded->bonuses[BonusSource::aura].heal = 3;
  wounded->hp = 4;
  const std::size_t before = state().messages.size();

  const AuraHealResult result = manager.processAuraHeals(Player::player1);

  EXPECT_EQ(result.healedByUnitId.size(), 1u);
  EXPECT_EQ(state().messages.back(), "Wounded healed 3 HP from aura");
  EXPECT_EQ(state().messages.size(), before + 1);
  // Must hold before the next line dereferences begin(), which would be undefined on an empty map.
  ASSERT_EQ(manager.hitsplatController->hitsplats().size(), 1u);
  const HitsplatEvent& shown = manager.hitsplatController->hitsplats().begin()->second;
  EXPECT_EQ(shown.type, HitsplatType::healing);
  EXPECT_EQ(shown.value, 3);
  EXPECT_EQ(shown.position, wounded->position);
}

TEST_F(GameManagerBattle, AuraHealsForASideWithoutUnitsChangeNothing) {
  // Player 1's hurt unit is on the board while player 2, the side asked about, has none.
  place(Player::player1, {10, 3}, unitCard("Elsewhere"))->hp = 4;
  const std::size_t before = state().messages.size();

  const AuraHealResult result = manager.processAuraHeals(Player::player2);

  EXPECT_TRUE(result.healedByUnitId.empty());
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(state().messages.size(), before);
  EXPECT_TRUE(manager.hitsplatController->hitsplats().empty());
}

// --- A headless battle phase ----------------------------------------------------------------------

MatchSide gameManagerBattleSide(const std::string& name) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 20; ++i) {
    test::CardBuilder recruit = unitCard(name + " Recruit " + std::to_string(i)).id(name + std::to_string(i));
    // Gives each recruit a slash attack of 2 and names slash as its basic attack.
    deck.push_back(recruit.stats([](CardStats& stats) {
      stats.slashAtk = 2;
      stats.basicAttackManifests = {"slash"};
    }));
  }
  return MatchSide{.champion = unitCard(name + " Champion").hp(20).hero(), .deck = deck, .name = name};
}

// Keeps references across its suspension, so manager and flag must both outlive it. The flag is
// set only if turn processing returns normally.
Task<void> gameManagerBattleLoop(GameManager& manager, bool& ended) {
  co_await manager.startTurnProcessing();
  ended = true;
}

bool gameManagerBattleSaid(const GameState& state, const std::string& line) {
  return std::find(state.messages.begin(), state.messages.end(), line) != state.messages.end();
}

TEST(GameManagerBattleHeadless, AutomaticBattleTurnsRunOnTheMatchClockAndEndAtTheDisposal) {
  VirtualScheduler scheduler;
  GameManager manager(scheduler, GameManagerOptions{.logSink = nullptr});
  // Has to come before initializeGame so that the deal already uses the seed and each run plays
  // the same match.
  manager.setRandomSeed(5);
  manager.initializeGame(
      gameManagerBattleSide("Alice"), gameManagerBattleSide("Bob"),
      MatchSetupOptions{.customMap = true, .debugMode = true, .player1IsAI = true, .player2IsAI = true});
  // With both sides run by the computer this also completes the set-up, so the board is ready for
  // the two neutral units.
  manager.endMulliganPhase();
  GameState& state = *manager.gameState;
  const UnitRef totem =
      makeUnit(unitCard("Ember Totem").move(0), state.generateInstanceId("neutral_unit"), std::nullopt, {5, 2});
  totem->addStatusEffect("auto_nova");
  ASSERT_TRUE(state.placeUnit(totem, {5, 2}));
  const UnitRef wolf = makeUnit(unitCard("Wolf"), state.generateInstanceId("neutral_unit"), std::nullopt, {5, 11});
  wolf->feralBehavior = FeralBehavior::hostile;
  ASSERT_TRUE(state.placeUnit(wolf, {5, 11}));
  test::ScriptedSides sides(manager);
  std::vector<std::string> faults;
  // Faults are collected after each scripted step and judged once at the end.
  sides.afterStep = [&] {
    if (auto fault = state.checkConsistency()) faults.push_back(*fault);
  };

  bool ended = false;
  spawn(gameManagerBattleLoop(manager, ended), "headless battle");
  // Moves in steps of 50 ms until the wolf's turn is announced. The limit of 600,000 ms, ten
  // virtual minutes, keeps a match that never gets there from looping for ever.
  while (!gameManagerBattleSaid(state, "Wolf goes BERSERK!") && !ended && scheduler.now() < 600'000)
    scheduler.advanceBy(50);

  ASSERT_TRUE(gameManagerBattleSaid(state, "Ember Totem erupts with flame!"));
  ASSERT_TRUE(gameManagerBattleSaid(state, "Wolf goes BERSERK!"));
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
  ASSERT_FALSE(ended);
  const std::vector<std::string> shown = state.messages;
  const std::uint64_t fingerprint = state.fingerprint();
  manager.dispose();
  // Checked before the scheduler runs again, so the loop has to end inside dispose() itself.
  EXPECT_TRUE(ended) << "the loop waiting on the wolf's turn ends at the disposal";
  scheduler.runUntilIdle();
  // Timers that outlived the disposal would have fired in the run above; unchanged messages and
  // fingerprint show that nothing touched the match afterwards.
  EXPECT_EQ(state.messages, shown);
  EXPECT_EQ(state.fingerprint(), fingerprint);
}

}  // namespace
}  // namespace zv
