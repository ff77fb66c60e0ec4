/*
 * Checks how a match between two computer players gets its opening choices, launch request,
 * personalities, speed, log and set-up. Most cases pass a small hand-made personality list and a
 * BuildSettings value straight to the ai_vs_ai functions and compare the results. The later ones
 * need real controllers, so a fixture builds them on a VirtualScheduler and puts a ManualClock in
 * the shared Clock, which makes log stamps exact. The auto-launch claim, the AnimationConfig
 * instance and the Clock instance outlive a single test, so whatever touches them puts them back.
 */
#include "match_setup/ai_vs_ai_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/animation_config.h"
#include "config/build_settings.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/unified_game_controller.h"
#include "support/small_card_pool.h"

namespace zv {
namespace {

// Starts from the default personality and changes just the id and the character name, so two
// entries differ in nothing else that a choice could depend on.
AIPersonalityRef spectatorPersonality(const std::string& id) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = id;
  personality.character.name = "Name of " + id;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// The order matters: the two ids a default build prefers sit at indexes 2 and 1, so a fallback to
// the first entry cannot pass for finding them.
std::vector<AIPersonalityRef> spectatorCatalogue() {
  return {spectatorPersonality("arcana_00_the_fool"), spectatorPersonality("arcana_07_the_chariot"),
          spectatorPersonality("arcana_11_justice")};
}

// --- The setup page's first choices ----------------------------------------------------------------

TEST(AIvsAISetup, ADefaultBuildOpensOnJusticeAgainstTheChariotAtNormalSpeed) {
  const AIvsAIChoices choices = ai_vs_ai::openingChoices(spectatorCatalogue(), BuildSettings{});
  // Asserted rather than expected, so that choices which cannot start end the test before the
  // player pointers are dereferenced.
  ASSERT_TRUE(choices.canStart());
  EXPECT_EQ(choices.player1->id, "arcana_11_justice");
  EXPECT_EQ(choices.player2->id, "arcana_07_the_chariot");
  EXPECT_FALSE(choices.randomPlayer1);
  EXPECT_FALSE(choices.randomPlayer2);
  EXPECT_EQ(choices.gameSpeed, 1.0);
  EXPECT_FALSE(choices.autoRestart);
  EXPECT_EQ(choices.visionMode, SpectatorVisionMode::showAll);
}

TEST(AIvsAISetup, WithoutThePreferredIdsBothSidesTakeTheListsFirstAndAnEmptyListTheDefault) {
  // The id "arcana_11_justice_b" merely begins with the preferred one. Player 1 still gets the
  // first entry, so ids must match whole, and both sides may share one personality.
  const AIvsAIChoices other = ai_vs_ai::openingChoices(
      {spectatorPersonality("arcana_03_the_empress"), spectatorPersonality("arcana_11_justice_b")}, BuildSettings{});
  EXPECT_EQ(other.player1->id, "arcana_03_the_empress");
  EXPECT_EQ(other.player2->id, "arcana_03_the_empress");

  const AIvsAIChoices none = ai_vs_ai::openingChoices({}, BuildSettings{});
  // An empty list is replaced by a list holding the default personality. The size is asserted
  // first because front() on an empty vector is undefined.
  ASSERT_EQ(none.personalities.size(), 1u);
  EXPECT_EQ(none.personalities.front()->id, "default");
  EXPECT_EQ(none.player1, none.personalities.front());
  EXPECT_EQ(none.player2, none.personalities.front());
}

TEST(AIvsAISetup, TheBuildsSettingsApplyOnlyWhenTheyHoldSomethingTheyTake) {
  struct Case {
    const char* name;
    BuildSettings build;
    bool randomPlayer1;
    bool randomPlayer2;
    double speed;
    bool autoRestart;
    SpectatorVisionMode vision;
  };
  // Applies one row's edits to fresh settings, so each row states just the fields that differ from
  // the defaults.
  const auto build = [](auto edit) {
    BuildSettings settings;
    edit(settings);
    return settings;
  };
  // A refused text leaves the default in place instead of failing: "2" is not on although it is a
  // non-zero number, and the speeds "0", "-1", "fast" and "inf" all give 1.0. "inf" needs its own
  // row because common number parsers accept it.
  const Case cases[] = {
      {"switches in any case", build([](BuildSettings& b) {
         b.aiRandomP1 = "YES";
         b.aiRandomP2 = "on";
         b.aiAutoRestart = "1";
       }),
       true, true, 1.0, true, SpectatorVisionMode::showAll},
      {"a switch that is not on", build([](BuildSettings& b) {
         b.aiRandomP1 = "no";
         b.aiAutoRestart = "2";
       }),
       false, false, 1.0, false, SpectatorVisionMode::showAll},
      {"game speed 2.5", build([](BuildSettings& b) { b.aiGameSpeed = "2.5"; }), false, false, 2.5, false,
       SpectatorVisionMode::showAll},
      {"game speed 0", build([](BuildSettings& b) { b.aiGameSpeed = "0"; }), false, false, 1.0, false,
       SpectatorVisionMode::showAll},
      {"game speed -1", build([](BuildSettings& b) { b.aiGameSpeed = "-1"; }), false, false, 1.0, false,
       SpectatorVisionMode::showAll},
      {"game speed not a number", build([](BuildSettings& b) { b.aiGameSpeed = "fast"; }), false, false, 1.0, false,
       SpectatorVisionMode::showAll},
      {"game speed not finite", build([](BuildSettings& b) { b.aiGameSpeed = "inf"; }), false, false, 1.0, false,
       SpectatorVisionMode::showAll},
      {"vision player2", build([](BuildSettings& b) { b.aiVision = "player2"; }), false, false, 1.0, false,
       SpectatorVisionMode::player2Vision},
      {"vision xyz", build([](BuildSettings& b) { b.aiVision = "xyz"; }), false, false, 1.0, false,
       SpectatorVisionMode::showAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AIvsAIChoices choices = ai_vs_ai::openingChoices(spectatorCatalogue(), c.build);
    EXPECT_EQ(choices.randomPlayer1, c.randomPlayer1);
    EXPECT_EQ(choices.randomPlayer2, c.randomPlayer2);
    // Exact comparison works here because 1.0 and 2.5 have exact binary forms.
    EXPECT_EQ(choices.gameSpeed, c.speed);
    EXPECT_EQ(choices.autoRestart, c.autoRestart);
    EXPECT_EQ(choices.visionMode, c.vision);
  }
}

TEST(AIvsAISetup, VisionTextsNameTheirModeInAnyCaseAndNothingElseDoes) {
  struct Case {
    const char* text;
    std::optional<SpectatorVisionMode> mode;
  };
  // Letter case is ignored but spacing is not: "P1" names a mode while " p1" does not, and
  // "show-all" is known while "show all" is not. An empty text gives no mode rather than a
  // default.
  for (const Case& c :
       {Case{"show-all", SpectatorVisionMode::showAll}, Case{"ShowAll", SpectatorVisionMode::showAll},
        Case{"all", SpectatorVisionMode::showAll}, Case{"P1", SpectatorVisionMode::player1Vision},
        Case{"player1", SpectatorVisionMode::player1Vision}, Case{"player1Vision", SpectatorVisionMode::player1Vision},
        Case{"p2", SpectatorVisionMode::player2Vision}, Case{"PLAYER2", SpectatorVisionMode::player2Vision},
        Case{"player2vision", SpectatorVisionMode::player2Vision}, Case{"", std::nullopt}, Case{" p1", std::nullopt},
        Case{"player3", std::nullopt}, Case{"show all", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ai_vs_ai::_parseVisionMode(c.text), c.mode);
  }
}

// --- Auto-launch ----------------------------------------------------------------------------------

TEST(AIvsAISetup, AnyOfTheThreeAutoLaunchSwitchesAsksForTheLaunch) {
  struct Case {
    const char* name;
    std::string autoLaunch;
    std::string flags;
    std::string vars;
    bool requested;
  };
  // One switch is enough. The flag is found as the second item of a comma-separated list despite
  // the space before it, "ai_auto" must not match as a prefix, and a variable counts by its value,
  // so "=0" does not ask for a launch.
  for (const Case& c : {Case{"nothing set", "", "", "", false}, Case{"the switch", "true", "", "", true},
                        Case{"the switch off", "off", "", "", false},
                        Case{"the launch flag", "", "story_skip, ai_auto_launch", "", true},
                        Case{"the launch variable", "", "", "ai_auto_launch=1", true},
                        Case{"the launch variable at 0", "", "", "ai_auto_launch=0", false},
                        Case{"another flag", "", "ai_auto", "", false}}) {
    SCOPED_TRACE(c.name);
    BuildSettings build;
    build.aiAutoLaunch = c.autoLaunch;
    build.launchFlags = c.flags;
    build.launchVars = c.vars;
    EXPECT_EQ(ai_vs_ai::isAutoLaunchRequested(build), c.requested);
  }
}

TEST(AIvsAISetup, TheAutoLaunchIsClaimedOncePerRun) {
  // The claim is kept outside the test, so it is cleared first in case something claimed it
  // earlier, and again at the end so that later tests find it free.
  ai_vs_ai::resetAutoLaunchForTesting();
  EXPECT_TRUE(ai_vs_ai::claimAutoLaunch());
  EXPECT_FALSE(ai_vs_ai::claimAutoLaunch());
  EXPECT_FALSE(ai_vs_ai::claimAutoLaunch());
  ai_vs_ai::resetAutoLaunchForTesting();
}

TEST(AIvsAISetup, TheAutoLaunchLineNamesEveryChoice) {
  AIvsAIChoices choices = ai_vs_ai::openingChoices(spectatorCatalogue(), BuildSettings{});
  EXPECT_EQ(ai_vs_ai::autoLaunchLine(choices),
            "[AIvsAI] Auto-launching: p1=arcana_11_justice p2=arcana_07_the_chariot randomP1=false randomP2=false "
            "speed=1.0x autoRestart=false vision=showAll");
  // Turning on the random side does not change p2 in the line: it still names the chosen
  // personality, not a drawn one.
  choices.randomPlayer2 = true;
  choices.gameSpeed = 2.25;
  choices.autoRestart = true;
  choices.visionMode = SpectatorVisionMode::player1Vision;
  EXPECT_EQ(ai_vs_ai::autoLaunchLine(choices),
            "[AIvsAI] Auto-launching: p1=arcana_11_justice p2=arcana_07_the_chariot randomP1=false randomP2=true "
            "speed=2.25x autoRestart=true vision=player1Vision");
  // A whole number keeps one decimal, so 4 becomes "4.0", while 2.25 above keeps both of its
  // digits.
  EXPECT_EQ(ai_vs_ai::decimalText(4), "4.0");
  EXPECT_EQ(ai_vs_ai::decimalText(0.5), "0.5");
}

// --- Each match's personalities -------------------------------------------------------------------

TEST(AIvsAISetup, ARandomSideDrawsFromTheListAndAnyOtherTakesItsChoice) {
  const std::vector<AIPersonalityRef> list = spectatorCatalogue();
  // The fixed seed makes the 60 draws the same on each run, so the check that all three entries
  // turn up cannot fail by chance.
  Random chance(3);
  std::set<std::string> drawn;
  for (int i = 0; i < 60; ++i) drawn.insert(ai_vs_ai::_resolvePersonality(true, list[0], list, chance)->id);
  EXPECT_EQ(drawn.size(), list.size()) << "every entry can be drawn";
  EXPECT_EQ(ai_vs_ai::_resolvePersonality(false, list[2], list, chance), list[2]);
  // A side that is not random and has no choice falls back to the first entry instead of returning
  // null.
  EXPECT_EQ(ai_vs_ai::_resolvePersonality(false, nullptr, list, chance), list[0]);
  const std::vector<AIPersonalityRef> one{list[1]};
  // The choice passed in is not in this one-entry list, so getting list[1] shows that a random
  // side ignores its choice.
  EXPECT_EQ(ai_vs_ai::_resolvePersonality(true, list[0], one, chance), list[1]);
}

TEST(AIvsAISetup, TheMatchIsBetweenTwoComputersAtTheChosenSpeed) {
  AIvsAIChoices choices = ai_vs_ai::openingChoices(spectatorCatalogue(), BuildSettings{});
  choices.gameSpeed = 3.0;
  choices.autoRestart = true;
  // The personalities are passed apart from the choices, so a caller can hand in what
  // _resolvePersonality returned for a random side.
  const GameModeConfig config = ai_vs_ai::matchConfig(choices, choices.player1, choices.player2);
  EXPECT_FALSE(config.player1IsHuman);
  EXPECT_FALSE(config.player2IsHuman);
  EXPECT_TRUE(config.spectatorMode);
  EXPECT_TRUE(config.autoStart);
  EXPECT_TRUE(config.autoRestart);
  EXPECT_EQ(config.speedFactor, 3.0);
  EXPECT_EQ(config.title, "AI vs AI");
  EXPECT_EQ(config.player1Personality, choices.player1);
  EXPECT_EQ(config.player2Personality, choices.player2);
  EXPECT_FALSE(config.skipSetup);
  EXPECT_FALSE(config.noCastle);
}

// --- The spectator's speed ------------------------------------------------------------------------

// Deliberate: a stop names how many times as fast the match runs, so the multiplier is its inverse,
// and no stop is lost to the multiplier's range.
TEST(AIvsAISetup, EverySpeedStopRunsThatManyTimesAsFastAndKeepsItsPlace) {
  AnimationConfig::resetInstance();
  for (const double stop : kAIvsAISpeedStops) {
    SCOPED_TRACE(stop);
    // The multiplier is read back from AnimationConfig instead of being compared directly, so a
    // stop that its range cut off would fail here. For stop 4.0 the value is 0.25, which must lead
    // back to 4.0 and the label "4.0x".
    AnimationConfig::instance().setSpeedMultiplier(ai_vs_ai::multiplierForSpeedStop(stop));
    const double multiplier = AnimationConfig::instance().speedMultiplier();
    EXPECT_DOUBLE_EQ(multiplier, 1.0 / stop);
    EXPECT_EQ(ai_vs_ai::nearestSpeedStop(multiplier), stop);
    EXPECT_EQ(ai_vs_ai::speedLabel(multiplier), ai_vs_ai::decimalText(stop) + "x");
  }
  EXPECT_EQ(ai_vs_ai::multiplierForSpeedStop(4.0), 0.25);
  EXPECT_EQ(ai_vs_ai::multiplierForSpeedStop(0.5), 2.0);
  AnimationConfig::resetInstance();
}

TEST(AIvsAISetup, AMultiplierSetElsewhereShowsItsSpeedAtTheNearestStop) {
  struct Case {
    double multiplier;
    double stop;
    const char* label;
  };
  // The stop is the nearest one, but the label gives the real speed to one decimal. A multiplier
  // of 0.3 is 1 / 0.3 = 3.33 times as fast, so it shows stop 3.5 with "3.3x"; 0.0625 is 16 times
  // as fast and stays at stop 4.0.
  for (const Case& c :
       {Case{0.0625, 4.0, "16.0x"}, Case{0.3, 3.5, "3.3x"}, Case{0.7, 1.5, "1.4x"}, Case{1.2, 1.0, "0.8x"}}) {
    SCOPED_TRACE(c.multiplier);
    EXPECT_EQ(ai_vs_ai::nearestSpeedStop(c.multiplier), c.stop);
    EXPECT_EQ(ai_vs_ai::speedLabel(c.multiplier), c.label);
  }
}

// --- The battle log's capture ---------------------------------------------------------------------

std::int64_t localInstant(const char* text) { return *parseIsoTimestamp(text); }

// Gives each test a stopped clock and controllers that are disposed at the end, even when an
// assertion leaves the test early.
class AIvsAILogCaptureTest : public ::testing::Test {
 protected:
  AIvsAILogCaptureTest() { Clock::setInstance(clock); }
  ~AIvsAILogCaptureTest() override {
    // Controllers are disposed while the manual clock is still installed and the scheduler still
    // exists. One that a test has already disposed is disposed again here, so dispose() has to
    // bear a second call.
    for (const auto& controller : built) controller->dispose();
    Clock::setInstance(nullptr);
  }
  // The fixture keeps a reference to each controller it hands out, which is how the destructor
  // finds them.
  std::shared_ptr<UnifiedGameController> make() {
    built.push_back(
        std::make_shared<UnifiedGameController>(game_modes::aiVsAi(false, nullptr, nullptr, 1.0), scheduler));
    return built.back();
  }

  // Declared before the controllers, so it is destroyed after them; members go in reverse order.
  VirtualScheduler scheduler;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(localInstant("2026-03-01T09:05:03.007"));
  std::vector<std::shared_ptr<UnifiedGameController>> built;
};

TEST_F(AIvsAILogCaptureTest, ALineIsStampedWithTheLocalTimeOfDay) {
  // The text carries no zone and is read as local time, so the stamp is the same in whatever zone
  // the test runs. Fields are padded with zeros: 7 milliseconds become "007".
  EXPECT_EQ(ai_vs_ai::logStamp(localInstant("2026-03-01T09:05:03.007")), "[09:05:03.007] ");
  EXPECT_EQ(ai_vs_ai::logStamp(localInstant("2026-12-31T23:59:59.999")), "[23:59:59.999] ");
  EXPECT_EQ(ai_vs_ai::logStamp(localInstant("2026-03-01T00:00:00")), "[00:00:00.000] ");

  const auto controller = make();
  AIvsAILogCapture capture;
  // From here on, lines written through log::info reach the held controller's consoleLog, stamped
  // from the shared clock.
  capture.hold(controller);
  log::info("[TurnManager] Cycle 1 begins");
  ASSERT_EQ(controller->consoleLog.size(), 1u);
  EXPECT_EQ(controller->consoleLog.back(), "[09:05:03.007] [TurnManager] Cycle 1 begins");
}

TEST_F(AIvsAILogCaptureTest, OnlyTheHeldMatchGetsLinesOnceEachAndADisposedOneNothing) {
  const auto first = make();
  const auto second = make();
  AIvsAILogCapture capture;
  capture.hold(first);
  log::info("first");
  // The next match of an automatic restart takes over: the lines are not recorded twice.
  capture.hold(second);
  log::info("second");
  // Comparing the whole list also shows that the first match did not receive "second" after the
  // capture moved on.
  EXPECT_EQ(first->consoleLog, (std::vector<std::string>{"[09:05:03.007] first"}));
  EXPECT_EQ(second->consoleLog, (std::vector<std::string>{"[09:05:03.007] second"}));

  // The capture is not released here, so it is the disposal alone that stops lines from being
  // added.
  second->dispose();
  log::info("after the disposal");
  EXPECT_EQ(second->consoleLog.size(), 1u);

  const auto third = make();
  capture.hold(third);
  capture.release();
  EXPECT_FALSE(capture.isCapturing());
  log::info("after the release");
  EXPECT_TRUE(third->consoleLog.empty());
}

// --- Set-up of a match nobody plays ---------------------------------------------------------------

TEST_F(AIvsAILogCaptureTest, TheSetupEndsBothMulligansAndPlacesBothSidesOnTheirOwnRows) {
  const auto controller = make();
  // Set before initialize so that the set-up it runs can be repeated exactly.
  controller->randomSeed = 7;
  // Nothing on the virtual scheduler advances by itself, so the initialization has to be driven to
  // its end before the state is read.
  runToCompletion(scheduler, controller->initialize(test::smallMatchPool()));
  ASSERT_FALSE(controller->errorMessage) << *controller->errorMessage;
  // A reference rather than a copy, so the checks after runSetup see what it changed.
  const GameState& match = *controller->gameManager->gameState;
  ASSERT_EQ(match.phase, GamePhase::mulligan);

  // The scheduler is not run again afterwards, so both mulligans and all placements must be done
  // when this call returns.
  ai_vs_ai::runSetup(*controller);
  EXPECT_TRUE(match.player1.hasUsedMulligan);
  EXPECT_TRUE(match.player2.hasUsedMulligan);
  EXPECT_NE(match.phase, GamePhase::mulligan);
  EXPECT_NE(match.phase, GamePhase::setup);
  ASSERT_TRUE(match.player1.championUnit && match.player2.championUnit);
  // The sides start at opposite ends of the board: player 1's champion on row 12 or higher, player
  // 2's on row 2 or lower.
  EXPECT_GE(match.player1.championUnit->position.row, 12);
  EXPECT_LE(match.player2.championUnit->position.row, 2);
  ASSERT_TRUE(match.player1.castleUnit && match.player2.castleUnit);
}

}  // namespace
}  // namespace zv
