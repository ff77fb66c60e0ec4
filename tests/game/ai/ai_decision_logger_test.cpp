/*
 * Checks what the decision logger writes and where it goes: explained choices reach the channel
 * passed in, while banners, hands, phases, traces and errors reach the process log. The fixture
 * captures both, so a test can show that a line arrived in one and not in the other. The log level
 * is state shared by the whole process, which tests raise or lower before they log. A counting
 * argument tells a message that was never formatted from one that was formatted and dropped.
 * Separate tests cover the score breakdown, which sums factors into the options the logger prints.
 */
#include "game/ai/ai_decision_logger.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/log/log_capture.h"
#include "support/record_json.h"

namespace zv {
namespace {

// Counts how often a message argument is turned into text.
struct CountedArgument {
  int* formatted;
};

}  // namespace
}  // namespace zv

// A specialization of an fmt template cannot be declared inside zv, so the unnamed namespace
// closes above and reopens below. It has to come before the first call that formats a
// CountedArgument. Parsing of the format spec is inherited from the string_view formatter.
template <>
struct fmt::formatter<zv::CountedArgument> : fmt::formatter<std::string_view> {
  // Argument and formatter are both const here, so the count goes through the pointer to an int
  // that the test owns and must keep alive during the call.
  auto format(const zv::CountedArgument& argument, format_context& context) const {
    ++*argument.formatted;
    return fmt::formatter<std::string_view>::format("counted", context);
  }
};

namespace zv {
namespace {

// Building the option through ScoreBreakdown keeps its score equal to the sum of its factors. The
// vector of pairs preserves the order in which the factors are entered.
ScoredOption optionWith(std::string description, const std::vector<std::pair<std::string, double>>& factors) {
  ScoreBreakdown breakdown;
  for (const auto& [name, value] : factors) breakdown.add(name, value);
  return breakdown.toOption(std::move(description));
}

// Captures the process log and a match's own channel, which keeps Debug lines, and puts the
// process-wide level back to normal afterwards.
class AIDecisionLoggerTest : public ::testing::Test {
 protected:
  // Without this reset a verbose or quiet test would change what later tests in the same process
  // see, TheLevelStartsAtNormal among them.
  void TearDown() override { AIDecisionLogger::setLogLevel(AILogLevel::normal); }

  std::vector<std::string> lines() const { return capture.texts(); }
  // What the match's channel received; every line must be a Debug line.
  std::vector<std::string> explained() const {
    std::vector<std::string> texts;
    for (const log::CapturedLine& line : matchSink->lines) {
      // EXPECT rather than ASSERT lets the loop go on, so a line of the wrong level is reported
      // with its text and still returned.
      EXPECT_EQ(line.level, log::Level::Debug) << line.text;
      texts.push_back(line.text);
    }
    return texts;
  }
  void explain(const ScoredOption& chosen, std::vector<ScoredOption> others = {}) {
    // The chosen option goes to the front because the call below names index 0 as the choice.
    others.insert(others.begin(), chosen);
    AIDecisionLogger::explainChoice(matchLog, others, 0, "MOVE {}", "Knight");
  }

  log::ScopedCapture capture;
  // Must be declared before matchLog: members are initialized in declaration order, and the
  // channel is built from this pointer.
  std::shared_ptr<log::CapturingSink> matchSink = std::make_shared<log::CapturingSink>();
  log::Channel matchLog{matchSink, log::Level::Debug};
};

TEST_F(AIDecisionLoggerTest, TheLevelStartsAtNormal) { EXPECT_EQ(AIDecisionLogger::logLevel(), AILogLevel::normal); }

// The total is 0.0 - 3.26 + 2.0 = -1.26, shown as -1.3. Rounding applies only to the text, and
// each factor is rounded by itself, so -3.26 reads -3.3.
TEST_F(AIDecisionLoggerTest, ChosenOptionShowsItsRoundedScoreAndOnlyItsNonZeroFactors) {
  explain(optionWith("Position(3, 4)", {{"a", 0.0}, {"b", -3.26}, {"c", 2.0}}));
  EXPECT_EQ(explained(), (std::vector<std::string>{"[AIController] CHOSEN: Position(3, 4) (score: -1.3)",
                                                   "[AIController]   Breakdown: b: -3.3, c: +2.0"}));
}

// Negative zero compares equal to zero, so it counts as no factor, and the printed total carries
// no minus sign. An option with no factors at all gives the same single line.
TEST_F(AIDecisionLoggerTest, AChosenOptionWithoutNonZeroFactorsWritesOnlyTheChosenLine) {
  explain(optionWith("Castle", {{"a", 0.0}, {"b", -0.0}}));
  explain(optionWith("Champion", {}));
  EXPECT_EQ(explained(), (std::vector<std::string>{"[AIController] CHOSEN: Castle (score: 0.0)",
                                                   "[AIController] CHOSEN: Champion (score: 0.0)"}));
}

// Both options share one description, so only the index can tell them apart; the score 2.0 shows
// that the second was taken.
TEST_F(AIDecisionLoggerTest, TheChosenOptionIsTheOneAtItsIndexNotTheBestScored) {
  const std::vector<ScoredOption> options{optionWith("Twin", {{"a", 5.0}}), optionWith("Twin", {{"a", 2.0}})};
  AIDecisionLogger::explainChoice(matchLog, options, 1, "ATTACK TARGET for {}", "Knight");
  EXPECT_EQ(explained(), (std::vector<std::string>{"[AIController] CHOSEN: Twin (score: 2.0)",
                                                   "[AIController]   Breakdown: a: +2.0"}));
}

// An absent index and an index equal to the number of options are both accepted and treated as no
// choice, with no header line either.
TEST_F(AIDecisionLoggerTest, NothingChosenWritesNothing) {
  const std::vector<ScoredOption> options{optionWith("Position(1, 1)", {{"a", 1.0}})};
  AIDecisionLogger::explainChoice(matchLog, options, std::nullopt, "SUMMON {}", "Knight");
  AIDecisionLogger::explainChoice(matchLog, options, 1, "SUMMON {}", "Knight");  // past the options
  EXPECT_TRUE(explained().empty());
}

// The options are passed worst first, so the verbose listing has to sort them by score, while
// index 1 still refers to the order passed in. The header template takes as many arguments as it
// has placeholders.
TEST_F(AIDecisionLoggerTest, TheHeaderAndTheOtherOptionsBestFirstAppearOnlyAtTheVerboseLevel) {
  const std::vector<ScoredOption> options{optionWith("fire (dmg: 2)", {{"damage", 2.0}}),
                                          optionWith("slash (dmg: 4)", {{"damage", 4.0}})};
  AIDecisionLogger::explainChoice(matchLog, options, 1, "MANIFEST SELECTION for {} vs {}", "Knight", "Archer");
  EXPECT_EQ(explained().size(), 2u);

  // explained() returns everything the sink has received so far, so the two lines from the normal
  // level must go before the verbose output is compared.
  matchSink->lines.clear();
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  AIDecisionLogger::explainChoice(matchLog, options, 1, "MANIFEST SELECTION for {} vs {}", "Knight", "Archer");
  EXPECT_EQ(explained(),
            (std::vector<std::string>{
                "[AIController] MANIFEST SELECTION for Knight vs Archer",
                "[AIController]   slash (dmg: 4) (score: 4.0)", "[AIController]   fire (dmg: 2) (score: 2.0)",
                "[AIController] CHOSEN: slash (dmg: 4) (score: 4.0)", "[AIController]   Breakdown: damage: +4.0"}));
}

TEST_F(AIDecisionLoggerTest, ChoicesReachOnlyTheMatchsChannelNeverTheProcessLog) {
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  explain(optionWith("Position(3, 4)", {{"a", 1.0}}), {optionWith("Position(2, 4)", {{"a", 0.5}})});
  // Five lines are the header, the two options, the chosen line and its breakdown.
  EXPECT_EQ(explained().size(), 5u);
  EXPECT_TRUE(lines().empty());
}

// A channel that keeps Info, as the app's matches have, or one whose sink takes nothing: the
// choice is not explained and nothing of it is formatted, whatever the level.
TEST_F(AIDecisionLoggerTest, AChannelThatKeepsNoDebugLineGetsNothingAndNothingIsFormatted) {
  const std::vector<ScoredOption> options{optionWith("x", {{"a", 1.0}})};
  // Each channel fails for a different reason: the first sink collects but the level is too high,
  // the second has a low enough level but a null sink, and the third writes to the process log at
  // Info. The first shares matchSink, so a leaked line would show up in explained().
  const log::Channel silent[] = {log::Channel(matchSink, log::Level::Info),
                                 log::Channel(log::nullSink(), log::Level::Debug),
                                 log::Channel(log::processSink(), log::Level::Info)};
  int formatted = 0;
  for (const AILogLevel level : {AILogLevel::normal, AILogLevel::verbose}) {
    AIDecisionLogger::setLogLevel(level);
    for (const log::Channel& channel : silent) {
      // explains() has to agree with what explainChoice does for the same channel, at both levels.
      EXPECT_FALSE(AIDecisionLogger::explains(channel));
      AIDecisionLogger::explainChoice(channel, options, 0, "MOVE {}", CountedArgument{&formatted});
    }
  }
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(explained().empty());
  EXPECT_TRUE(lines().empty());
}

// Unlike the logger's breakdown line, toString keeps zero factors and signs them as +0.0. With no
// factors the parentheses are left out. The total here is 38.5 - 26.0 = 12.5.
TEST(ScoreBreakdown, ToStringShowsTheTotalAndEachSignedFactorWithOneDecimal) {
  ScoreBreakdown breakdown;
  EXPECT_EQ(breakdown.toString(), "Score: 0.0");
  breakdown.add("threat_level", 38.5);
  breakdown.add("suicide_attack", -26.0);
  EXPECT_EQ(breakdown.toString(), "Score: 12.5 (threat_level: +38.5, suicide_attack: -26.0)");
  breakdown.add("tie", 0.0);
  EXPECT_EQ(breakdown.toString(), "Score: 12.5 (threat_level: +38.5, suicide_attack: -26.0, tie: +0.0)");
}

TEST(ScoreBreakdown, TheOptionTakesTheTotalAndTheFactorsInEntryOrder) {
  ScoreBreakdown breakdown;
  breakdown.add("closer_to_champion", 3.0);
  breakdown.add("danger", -1.5);
  const ScoredOption option = breakdown.toOption("Position(2, 7)");
  EXPECT_EQ(option.description, "Position(2, 7)");
  // 3.0 - 1.5 is exact in binary floating point, so plain equality is enough.
  EXPECT_EQ(option.score, 1.5);
  EXPECT_FALSE(option.chosen);
  ASSERT_EQ(option.breakdown.size(), 2u);
  EXPECT_EQ(option.breakdown.begin()->first, "closer_to_champion");
}

// Deliberate: a factor entered twice keeps its last value in the breakdown, but the total counts both.
TEST(ScoreBreakdown, AFactorEnteredTwiceKeepsItsLastValueWhileTheTotalCountsBoth) {
  ScoreBreakdown breakdown;
  breakdown.add("danger", -1.0);
  breakdown.add("danger", -2.0);
  // Each add goes into the running total, -1.0 - 2.0 = -3.0, while the entry under the name is
  // overwritten. The total therefore cannot be recomputed from factors().
  EXPECT_EQ(breakdown.total(), -3.0);
  EXPECT_EQ(breakdown.factors().at("danger"), -2.0);
}

TEST(ScoredOption, ToJsonWritesItsFourKeysWithChosenAlwaysFalse) {
  ScoredOption option = optionWith("Archer", {{"low_hp", 1.0}, {"kill", 2.5}});
  // Set to true so that the false expected below cannot come from copying the field.
  option.chosen = true;
  const Json json = option.toJson();
  EXPECT_EQ(test::keysOf(json), (std::vector<std::string>{"description", "score", "breakdown", "chosen"}));
  EXPECT_EQ(json["score"], 3.5);
  // low_hp before kill is entry order, not alphabetical order.
  EXPECT_EQ(test::keysOf(json["breakdown"]), (std::vector<std::string>{"low_hp", "kill"}));
  // A whole value such as 1.0 must stay a floating-point number in the record and not turn into
  // the integer 1.
  EXPECT_TRUE(json["breakdown"]["low_hp"].is_number_float());
  // Nothing in the computer opponent marks an option chosen; the record says so.
  EXPECT_EQ(json["chosen"], false);
}

TEST_F(AIDecisionLoggerTest, TurnBannersHandAndPhasesAreWrittenLineByLine) {
  const std::vector<CardRef> hand{
      std::make_shared<const CardModel>(CardModel{.id = "knight", .name = "Knight", .type = "unit", .cost = 2}),
      std::make_shared<const CardModel>(CardModel{.id = "bolt", .name = "Bolt", .type = "spell", .cost = 1}),
  };
  // The numbers differ from one another, apart from the hand size, so swapped arguments would
  // show: cycle 2, turn 3, flow 4 of 6, 5 units.
  AIDecisionLogger::logTurnStart(2, 3, Player::player2, "basic", hand.size(), 4, 6, 5);
  AIDecisionLogger::logHandContents(hand);
  AIDecisionLogger::logPhaseStart("Summon");
  // The closing line is fixed text and does not repeat the name given to logPhaseStart.
  AIDecisionLogger::logPhaseEnd();
  AIDecisionLogger::logTurnEnd();
  const std::string banner = "[AIController] ========================================";
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                banner, "[AIController] TURN START - Cycle 2, Turn 3", "[AIController] Player: player2, Mode: basic",
                banner, "[AIController] Hand: 2 cards", "[AIController] Flow: 4/6", "[AIController] Units on board: 5",
                "[AIController] Hand contents:", "[AIController]   [0] Knight (unit, cost: 2)",
                "[AIController]   [1] Bolt (spell, cost: 1)", "[AIController] --- Summon Start ---",
                "[AIController] --- Main Phase Actions Complete ---", banner, "[AIController] TURN COMPLETE", banner}));
}

TEST_F(AIDecisionLoggerTest, AnEmptyHandWritesOnlyTheHeading) {
  AIDecisionLogger::logHandContents({});
  EXPECT_EQ(lines(), std::vector<std::string>{"[AIController] Hand contents:"});
}

// Hidden lines are dropped, not held back: after the level is raised only the two new messages
// appear.
TEST_F(AIDecisionLoggerTest, VerboseTracesAreHiddenAtNormalAndShownAtVerbose) {
  AIDecisionLogger::logVerbose("card evaluator reasoning");
  AIDecisionLogger::log("detail", AILogLevel::verbose);
  EXPECT_TRUE(lines().empty());
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  AIDecisionLogger::logVerbose("card evaluator reasoning");
  AIDecisionLogger::log("ordinary");
  EXPECT_EQ(lines(), (std::vector<std::string>{"[AIController] card evaluator reasoning", "[AIController] ordinary"}));
}

struct LoggerLevel {
  AILogLevel level;
  // Lets GoogleTest print the level's name when a case fails, instead of the raw bytes of the
  // struct.
  friend void PrintTo(const LoggerLevel& c, std::ostream* out) { *out << kAILogLevelTable.name(c.level); }
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class AIDecisionLoggerLevels : public AIDecisionLoggerTest, public ::testing::WithParamInterface<LoggerLevel> {};

// The quiet level silences the other output but not errors. The message and the exception text are
// separate lines.
TEST_P(AIDecisionLoggerLevels, ErrorsAreWrittenInTwoLinesAtEveryLevel) {
  AIDecisionLogger::setLogLevel(GetParam().level);
  AIDecisionLogger::logError("Exception in summon step", "bad card");
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].text, "[AIController] ERROR: Exception in summon step");
  EXPECT_EQ(capture.lines()[1].text, "[AIController] Exception: bad card");
  EXPECT_EQ(capture.lines()[0].level, log::Level::Error);
}

INSTANTIATE_TEST_SUITE_P(Levels, AIDecisionLoggerLevels,
                         ::testing::Values(LoggerLevel{AILogLevel::quiet}, LoggerLevel{AILogLevel::normal},
                                           LoggerLevel{AILogLevel::verbose}),
                         [](const auto& info) { return std::string(kAILogLevelTable.name(info.param.level)); });

TEST_F(AIDecisionLoggerTest, BelowNormalNothingIsWrittenOrFormatted) {
  int formatted = 0;
  AIDecisionLogger::setLogLevel(AILogLevel::quiet);
  AIDecisionLogger::log(AILogLevel::normal, "Considering {}", CountedArgument{&formatted});
  AIDecisionLogger::logVerbose("Weighing {}", CountedArgument{&formatted});
  AIDecisionLogger::logTurnStart(1, 1, Player::player1, "basic", 0, 0, 0, 0);
  AIDecisionLogger::logHandContents({});
  const std::vector<ScoredOption> options{optionWith("x", {{"a", 1.0}})};
  // matchLog does keep Debug lines, so here the quiet level alone stops the explanation.
  AIDecisionLogger::explainChoice(matchLog, options, 0, "MOVE {}", CountedArgument{&formatted});
  AIDecisionLogger::logPhaseStart("Summon");
  AIDecisionLogger::logTurnEnd();
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(explained().empty());

  // The same call at normal raises the count to exactly 1, which shows that the zero above came
  // from skipped formatting and not from a counter that never moves.
  AIDecisionLogger::setLogLevel(AILogLevel::normal);
  AIDecisionLogger::log(AILogLevel::normal, "Considering {}", CountedArgument{&formatted});
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"[AIController] Considering counted"});
}

}  // namespace
}  // namespace zv
