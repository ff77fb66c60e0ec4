/*
 * Plays whole matches without a screen, driving the game manager's turn loop on a virtual
 * scheduler so that pauses pass without real waiting. Two scripted sides act for the players while
 * log lines, consistency faults and a final state fingerprint are gathered. The parameterised
 * tests check that a match reaches its end and that a seed repeats it, with and without the
 * presentation objects; a separate test disposes of the manager in mid-loop. The manager must be
 * seeded, initialised and taken out of the mulligan before the loop is spawned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"
#include "support/scripted_sides.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

using test::unitCard;

// Every unit strikes with a slash, the basic attack the attack queries offer.
test::CardBuilder& slashing(test::CardBuilder& card, int strength) {
  // Changes the caller's builder and returns a reference to it. The non-const parameter cannot
  // bind to a temporary, which is why callers name their builder first.
  return card.stats([strength](CardStats& stats) {
    stats.slashAtk = strength;
    stats.basicAttackManifests = {"slash"};
  });
}

// The index makes the card ids distinct within a deck: "Alice" yields Alice0 to Alice19. Recruits
// strike for 2 and the champion for 6.
MatchSide side(const std::string& name) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 20; ++i) {
    test::CardBuilder recruit = unitCard(name + " Recruit " + std::to_string(i)).id(name + std::to_string(i));
    deck.push_back(slashing(recruit, 2));
  }
  test::CardBuilder champion = unitCard(name + " Champion").hp(20).atk(6).hero();
  return MatchSide{.champion = slashing(champion, 6), .deck = deck, .name = name};
}

struct MatchResult {
  bool loopEnded = false;
  GamePhase phase = GamePhase::mulligan;
  std::vector<std::string> faults;
  std::vector<std::string> lines;
  std::vector<std::string> shown;
  int attacks = 0;
  int steps = 0;
  int turnNumber = 0;
  std::uint64_t fingerprint = 0;
};

// Both references are held across the suspension, so the manager and the flag must outlive the
// coroutine. The flag turns true only once turn processing has returned, which tells a finished
// loop from one still waiting.
Task<void> runLoop(GameManager& manager, bool& ended) {
  co_await manager.startTurnProcessing();
  ended = true;
}

// Plays one match from its opening to its end: mulligan, the computer sides' own set-up, then the
// loop with two scripted sides. A recording presenter keeps the overlays, pulses and orchestrator
// of a shown match and records what the screen was asked to show; the null presenter has none.
MatchResult playMatch(std::uint64_t seed, bool recordingPresenter) {
  // Declared first so that it is destroyed last, after the controllers and the manager that were
  // given a reference to it.
  VirtualScheduler scheduler;
  AnimationOrchestratorSlot slot;
  UnitOverlayController overlays(scheduler);
  PlayerPortraitVfxController pulses(scheduler);
  GameManagerOptions options{.logSink = nullptr};
  if (recordingPresenter) {
    options.orchestratorSlot = &slot;
    options.playerPulses = &pulses;
  }
  GameManager manager(scheduler, options);
  if (recordingPresenter) manager.unitOverlayController = &overlays;
  // Seeding comes before set-up so that random choices made during initialisation follow the seed
  // too.
  manager.setRandomSeed(seed);
  manager.initializeGame(
      side("Alice"), side("Bob"),
      MatchSetupOptions{.customMap = true, .debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager.endMulliganPhase();

  MatchResult result;
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
  EXPECT_EQ(manager.gameState->phase, GamePhase::drawPhase);
  test::ScriptedSides sides(manager);
  sides.recording = recordingPresenter;
  // Checking after each step records a broken state near the action that caused it, even if later
  // play would hide it.
  sides.afterStep = [&] {
    if (auto fault = manager.gameState->checkConsistency()) result.faults.push_back(*fault);
  };
  // Attached before the loop is spawned, so the opening line of the first turn is caught.
  manager.turnManager->onLog = [&](const std::string& line) { result.lines.push_back(line); };

  spawn(runLoop(manager, result.loopEnded), "headless match");
  scheduler.runUntilIdle();

  // The outcome is copied out before disposal, so the result describes the match as the loop left
  // it.
  result.phase = manager.gameState->phase;
  result.shown = sides.shown;
  result.attacks = sides.attacks;
  result.steps = sides.steps;
  result.turnNumber = manager.gameState->turnNumber;
  result.fingerprint = manager.gameState->fingerprint();
  manager.dispose();
  return result;
}

class HeadlessMatchTest : public ::testing::TestWithParam<bool> {};

TEST_P(HeadlessMatchTest, TwoScriptedSidesPlayAMatchToItsEnd) {
  const MatchResult result = playMatch(7, GetParam());
  EXPECT_TRUE(result.loopEnded);
  EXPECT_EQ(result.phase, GamePhase::gameOver);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(result.faults.empty()) << result.faults.front();
  EXPECT_GT(result.steps, 0);
  EXPECT_GT(result.attacks, 0);
  EXPECT_GT(result.turnNumber, 1);
  EXPECT_EQ(result.lines.front(), "=== ZEPHYN SHIFT: Sun Phase begins! ===");
  if (GetParam()) {
    // Fatal, because the indexed reads below need at least three entries.
    ASSERT_GE(result.shown.size(), 3u);
    EXPECT_EQ(result.shown[0], "shift sun");
    EXPECT_EQ(result.shown[1], "phase drawPhase");
    EXPECT_EQ(result.shown[2], "banner drawPhase");
    EXPECT_EQ(result.shown.back(), "phase gameOver");
  } else {
    EXPECT_TRUE(result.shown.empty());
  }
}

// The two runs share no manager or scheduler. Equal lines show the same course of play, and equal
// fingerprints the same final state.
TEST_P(HeadlessMatchTest, TheSameSeedPlaysTheSameMatch) {
  const MatchResult first = playMatch(11, GetParam());
  const MatchResult second = playMatch(11, GetParam());
  EXPECT_EQ(first.lines, second.lines);
  EXPECT_EQ(first.fingerprint, second.fingerprint);
}

TEST(HeadlessMatch, DisposalStopsARunningLoopAndNothingPlaysAfterwards) {
  VirtualScheduler scheduler;
  GameManager manager(scheduler, GameManagerOptions{.logSink = nullptr});
  manager.setRandomSeed(3);
  manager.initializeGame(
      side("Alice"), side("Bob"),
      MatchSetupOptions{.customMap = true, .debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager.endMulliganPhase();
  test::ScriptedSides sides(manager);
  std::vector<std::string> lines;
  manager.turnManager->onLog = [&](const std::string& line) { lines.push_back(line); };
  bool ended = false;
  spawn(runLoop(manager, ended), "headless match");
  scheduler.advanceBy(5000);
  // Guards the premise: had the match already finished, disposal would have no running loop to
  // stop.
  ASSERT_FALSE(ended);
  const auto before = lines;
  const auto fingerprint = manager.gameState->fingerprint();
  manager.dispose();
  // Checked before the scheduler runs again, so the loop must end within dispose() itself.
  EXPECT_TRUE(ended) << "the loop asleep in a pause ends at the disposal";
  // Drains whatever is still scheduled, to show that leftover work neither logs nor alters the
  // state.
  scheduler.runUntilIdle();
  EXPECT_EQ(lines, before);
  EXPECT_EQ(manager.gameState->fingerprint(), fingerprint);
  EXPECT_FALSE(manager.turnManager->isProcessingTurn);
  bool again = false;
  // On a disposed manager turn processing must still return, so that an awaiting caller does not
  // hang, yet log nothing.
  spawn(runLoop(manager, again), "after disposal");
  scheduler.runUntilIdle();
  EXPECT_TRUE(again);
  EXPECT_EQ(lines, before) << "a disposed match starts no loop";
}

INSTANTIATE_TEST_SUITE_P(Presenters, HeadlessMatchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Becomes the suffix of the test name, in place of a bare index.
                           return info.param ? "RecordingPresenter" : "NullPresenter";
                         });

}  // namespace
}  // namespace zv
