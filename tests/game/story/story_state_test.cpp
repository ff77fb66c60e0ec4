/*
 * Checks the saved progress of the story and the number type its variables use. A state starts
 * from initial or fromJson, and calls such as startEpisode, completeEpisode and withFlag return
 * another state, so tests chain them and then look at both the old and the new one. Times come
 * from a manual clock that the fixture installs before a test, which lets stamps be compared
 * exactly with now(). The later tests cover the JSON form: key order, date forms, lenient reads
 * and reads that must fail.
 */
#include "game/story/story_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::typeErrorPath;

// 2026-03-01T18:04:05Z.
constexpr std::int64_t kUtcInstant = 1772388245LL * 1'000'000;

// States on a manual clock, so "now" is a known instant that moves only when told to.
class StoryStateTest : public ::testing::Test {
 protected:
  // The clock instance is shared by the whole process, so it is set before a test and given up
  // after it. Left in place, this stopped clock would reach tests that have nothing to do with it.
  void SetUp() override { Clock::setInstance(clock); }
  void TearDown() override { Clock::setInstance(nullptr); }

  std::int64_t now() const { return clock->epochMicros(); }

  // GoogleTest builds a new fixture object for each test, so the clock starts at the same instant
  // again and an advance in one test does not reach the next.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kUtcInstant);
};

// Copies in the set's own iteration order, so comparing with a vector checks the order as well as
// the contents.
std::vector<std::string> entries(const StoryState::TextSet& set) { return {set.begin(), set.end()}; }

TEST_F(StoryStateTest, InitialUnlocksTheThreeShippedEpisodesAndNothingElse) {
  const auto state = StoryState::initial();
  EXPECT_EQ(state.schemaVersion(), 2);
  ASSERT_EQ(state.episodeProgress().size(), 3u);
  std::vector<std::string> ids;
  // The ids are collected as the map yields them, so the comparison after the loop also fixes
  // their order.
  for (const auto& [id, progress] : state.episodeProgress()) {
    ids.push_back(id);
    EXPECT_EQ(progress.status, EpisodeStatus::unlocked);
    EXPECT_EQ(progress.playCount, 0);
    EXPECT_FALSE(progress.victoryAchieved);
    EXPECT_FALSE(progress.startedAt || progress.completedAt);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"ep_00_test", "ep_01_awakening", "ep_demo_tutorial"}));
  EXPECT_FALSE(state.currentPosition());
  EXPECT_TRUE(state.flags().empty());
  EXPECT_TRUE(state.variables().empty());
  EXPECT_EQ(state.lastPlayedAt(), now());
}

// The lookup answers for an id it does not hold with a new locked record carrying that id. The
// state is not changed by asking, so its size stays at three.
TEST_F(StoryStateTest, AnUnknownEpisodeIsLockedAndNotStored) {
  const auto state = StoryState::initial();
  const auto progress = state.getEpisodeProgress("ep_99_later");
  EXPECT_EQ(progress.episodeId, "ep_99_later");
  EXPECT_EQ(progress.status, EpisodeStatus::locked);
  EXPECT_EQ(progress.playCount, 0);
  EXPECT_EQ(state.episodeProgress().size(), 3u);
}

// A start adds one to the play count, sets the position and empties the set of fired battle beats,
// so beats that fire once can fire again in the replay. Only the first start sets startedAt.
TEST_F(StoryStateTest, StartingTwiceCountsTwoPlaysKeepsTheFirstStartAndClearsFiredBeatsEachTime) {
  const auto fired = StoryState::initial().copyWith({.triggeredBattleBeats = StoryState::TextSet{"intro_hint"}});
  const std::int64_t firstStart = now();
  const auto once = fired.startEpisode("ep_01_awakening");
  EXPECT_TRUE(once.triggeredBattleBeats().empty());
  // Moves the clock by 60 seconds. Without this the second start would have the same time as the
  // first, and overwriting startedAt would go unnoticed.
  clock->advanceMicros(60'000'000);
  // Puts a fired beat back in before the second start, so that this start too has something to
  // clear.
  const auto twice =
      once.copyWith({.triggeredBattleBeats = StoryState::TextSet{"first_blood"}}).startEpisode("ep_01_awakening");

  const auto progress = twice.getEpisodeProgress("ep_01_awakening");
  EXPECT_EQ(progress.status, EpisodeStatus::inProgress);
  EXPECT_EQ(progress.playCount, 2);
  EXPECT_EQ(progress.startedAt, firstStart);
  EXPECT_TRUE(twice.triggeredBattleBeats().empty());
  EXPECT_EQ(twice.currentPosition(), (StoryPosition{.episodeId = "ep_01_awakening"}));
  // Starting leaves the time of the last completion alone.
  EXPECT_EQ(twice.lastPlayedAt(), fired.lastPlayedAt());
  // The states it came from are untouched.
  EXPECT_EQ(fired.getEpisodeProgress("ep_01_awakening").playCount, 0);
  EXPECT_EQ(entries(fired.triggeredBattleBeats()), std::vector<std::string>{"intro_hint"});
}

// A victory stays once it is won: true followed by a defeat gives true. The other results do
// follow the later run, with completedAt and lastPlayedAt moving to the second completion.
TEST_F(StoryStateTest, ADefeatNeverClearsAnEarlierVictory) {
  const auto won = StoryState::initial().startEpisode("ep_01_awakening").completeEpisode("ep_01_awakening", true);
  clock->advanceMicros(5'000'000);
  const auto lost = won.startEpisode("ep_01_awakening").completeEpisode("ep_01_awakening", false);
  const auto progress = lost.getEpisodeProgress("ep_01_awakening");
  EXPECT_EQ(progress.status, EpisodeStatus::completed);
  EXPECT_TRUE(progress.victoryAchieved);
  EXPECT_EQ(progress.completedAt, now());
  // Two starts make two plays; completing adds none.
  EXPECT_EQ(progress.playCount, 2);
  EXPECT_EQ(lost.lastPlayedAt(), now());
  EXPECT_FALSE(lost.currentPosition());
}

// Completing does not require a start before it. The status becomes completed, but the play count
// stays 0 and startedAt stays unset, so a completed episode cannot be assumed to have a start
// time.
TEST_F(StoryStateTest, CompletingAnEpisodeNeverStartedCountsNoPlay) {
  const auto state = StoryState::initial().completeEpisode("ep_demo_tutorial", false);
  const auto progress = state.getEpisodeProgress("ep_demo_tutorial");
  EXPECT_EQ(progress.status, EpisodeStatus::completed);
  EXPECT_EQ(progress.playCount, 0);
  EXPECT_FALSE(progress.startedAt);
  EXPECT_FALSE(progress.victoryAchieved);
}

// Checks identity and not equality. Unlocking something already held returns the very same object,
// which lets a caller see that nothing changed; a new achievement gives a new object and leaves
// the old state with its one entry.
TEST_F(StoryStateTest, AnAchievementAlreadyUnlockedGivesBackTheSameState) {
  const auto once = StoryState::initial().withUnlockedAchievement("first_victory");
  const auto again = once.withUnlockedAchievement("first_victory");
  EXPECT_TRUE(again.isSameObject(once));
  const auto other = once.withUnlockedAchievement("tutorial_complete");
  EXPECT_FALSE(other.isSameObject(once));
  EXPECT_EQ(entries(other.unlockedAchievements()), (std::vector<std::string>{"first_victory", "tutorial_complete"}));
  EXPECT_EQ(entries(once.unlockedAchievements()), std::vector<std::string>{"first_victory"});
}

// The JSON of the old state is taken before the changes and compared after them, which covers all
// written fields at once.
TEST_F(StoryStateTest, EveryChangeLeavesTheOldStateAsItWas) {
  const auto before = StoryState::initial().withFlag("met_fool").withVariable("gold", 3);
  const auto snapshot = before.toJson();
  const auto after = before.withFlag("brave")
                         .withVariable("gold", 4)
                         .withEpisodeProgress({.episodeId = "ep_02", .status = EpisodeStatus::unlocked})
                         .copyWith({.unlockedGallery = StoryState::TextSet{"fool_card"}});
  EXPECT_EQ(before.toJson(), snapshot);
  EXPECT_FALSE(after.isSameObject(before));
  EXPECT_TRUE(after.hasFlag("brave"));
  EXPECT_EQ(after.getVar("gold"), StoryNumber(4));
  // Three episodes from the initial state plus ep_02 make four.
  EXPECT_EQ(after.episodeProgress().size(), 4u);
  // A copy that replaces nothing is a new state with the same entries.
  const auto copy = before.copyWith({});
  EXPECT_FALSE(copy.isSameObject(before));
  EXPECT_EQ(copy, before);
}

// Texts are read as numbers after trimming, so " 12 " gives the integer 12 and "2.5" a real. Other
// text and booleans give the caller's fallback: true does not count as 1. The fallback is 0 when
// the caller names none.
TEST_F(StoryStateTest, GetVarReadsNumbersAndNumericTextsAndFallsBackOtherwise) {
  const auto state = StoryState::initial()
                         .withVariable("gold", 5)
                         .withVariable("answer", " 12 ")
                         .withVariable("ratio", "2.5")
                         .withVariable("pet", "Pip")
                         .withVariable("ready", true);
  EXPECT_EQ(state.getVar("gold"), StoryNumber(5));
  // An integer and a real of the same value compare equal, so the kind needs a check of its own.
  EXPECT_TRUE(state.getVar("gold").isInteger());
  EXPECT_EQ(state.getVar("answer"), StoryNumber(12));
  EXPECT_TRUE(state.getVar("answer").isInteger());
  EXPECT_EQ(state.getVar("ratio"), StoryNumber(2.5));
  EXPECT_EQ(state.getVar("pet", 7), StoryNumber(7));
  EXPECT_EQ(state.getVar("ready", 7), StoryNumber(7));
  EXPECT_EQ(state.getVar("missing"), StoryNumber(0));
  EXPECT_EQ(state.getVar("missing", 2.5), StoryNumber(2.5));
}

TEST_F(StoryStateTest, WritesEveryKeyInOrder) {
  const auto state = StoryState::initial().startEpisode("ep_00_test").withFlag("a").withVariable("gold", 2);
  const Json json = state.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"schemaVersion", "currentPosition", "episodeProgress", "flags",
                                                    "variables", "triggeredBattleBeats", "unlockedAchievements",
                                                    "unlockedGallery", "lastPlayedAt"}));
  EXPECT_EQ(json["schemaVersion"], 2);
  EXPECT_EQ(keysOf(json["currentPosition"]),
            (std::vector<std::string>{"episodeId", "sceneIndex", "beatIndex", "inBattle"}));
  EXPECT_EQ(
      keysOf(json["episodeProgress"]["ep_00_test"]),
      (std::vector<std::string>{"episodeId", "status", "startedAt", "completedAt", "playCount", "victoryAchieved"}));
  EXPECT_EQ(json["episodeProgress"]["ep_00_test"]["status"], "inProgress");
  // The expected text goes through the same local-time conversion, so the test does not depend on
  // the time zone of the machine.
  EXPECT_EQ(json["episodeProgress"]["ep_00_test"]["startedAt"], localIsoTimestamp(now()));
  EXPECT_TRUE(json["episodeProgress"]["ep_00_test"]["completedAt"].is_null());
  EXPECT_TRUE(StoryState::initial().toJson()["currentPosition"].is_null());
}

// The input text has no zone and is read as local time, so writing it must give the same text back
// whatever the zone is.
TEST_F(StoryStateTest, DatesWriteAsLocalTimeWithMillisecondsAndMicrosecondsOnlyWhenSet) {
  const auto instant = parseIsoTimestamp("2026-03-01T18:04:05.123");
  ASSERT_TRUE(instant.has_value());
  const auto state = StoryState(StoryState::ProgressMap{}, {.lastPlayedAt = *instant});
  EXPECT_EQ(state.toJson()["lastPlayedAt"], "2026-03-01T18:04:05.123");
  // Adds 456 microseconds to .123 seconds, which makes .123456. The three further digits appear
  // only when they are not all zero.
  const auto finer = StoryState(StoryState::ProgressMap{}, {.lastPlayedAt = *instant + 456});
  EXPECT_EQ(finer.toJson()["lastPlayedAt"], "2026-03-01T18:04:05.123456");
}

// Offsets are taken off to reach UTC: 20:04:05 at +02:00 is 18:04:05, and 13:34:05 at -0430 is
// 18:04:05 as well, so the colon in the offset is optional. A text without any zone is local time,
// which is why its expected value comes from the parser and not from the UTC constant.
TEST_F(StoryStateTest, ReadsDatesInEveryIsoForm) {
  const auto read = [](const char* text) { return StoryState::fromJson(Json{{"lastPlayedAt", text}}).lastPlayedAt(); };
  EXPECT_EQ(read("2026-03-01T18:04:05Z"), kUtcInstant);
  EXPECT_EQ(read("2026-03-01T18:04:05.250Z"), kUtcInstant + 250'000);
  EXPECT_EQ(read("2026-03-01T20:04:05+02:00"), kUtcInstant);
  EXPECT_EQ(read("2026-03-01T13:34:05-0430"), kUtcInstant);
  EXPECT_EQ(read("2026-03-01T18:04:05"), *parseIsoTimestamp("2026-03-01T18:04:05.000"));
  EXPECT_EQ(localIsoTimestamp(read("2026-03-01T18:04:05.123456")), "2026-03-01T18:04:05.123456");
}

TEST_F(StoryStateTest, ARoundTripGivesAnEqualStateToTheMicrosecond) {
  // Gives the times a part finer than a millisecond, which a writer that stopped at milliseconds
  // would lose.
  clock->advanceMicros(123'457);
  const auto state = StoryState::initial()
                         .startEpisode("ep_01_awakening")
                         .withFlag("met_fool")
                         .withFlag("brave")
                         .withVariable("courage", 2)
                         .withVariable("ratio", 2.0)
                         .withVariable("player_name", "Mira")
                         .copyWith({.triggeredBattleBeats = StoryState::TextSet{"first_blood"},
                                    .unlockedGallery = StoryState::TextSet{"fool_card"}})
                         .withUnlockedAchievement("first_victory");
  // Goes through text and not just through a Json value, so number kinds and dates must survive
  // printing and parsing.
  const auto back = StoryState::fromJson(parseJson(state.toJson().dump()));
  EXPECT_EQ(back, state);
  // Json treats 2 and 2.0 as equal, so the comparison above would not notice a real that came back
  // as an integer.
  EXPECT_TRUE(back.variables()["ratio"].is_number_float());
  EXPECT_EQ(back.getEpisodeProgress("ep_01_awakening").startedAt, now());
}

// Reading does not fall back to the initial state: the three shipped episodes are absent, and
// asking for one gives locked. A missing lastPlayedAt takes the time of the read.
TEST_F(StoryStateTest, AnEmptyObjectReadsAsAStateWithNoEpisodesAtAll) {
  clock->advanceMicros(42);
  const auto state = StoryState::fromJson(Json::object());
  EXPECT_TRUE(state.episodeProgress().empty());
  EXPECT_FALSE(state.currentPosition());
  EXPECT_EQ(state.lastPlayedAt(), now());
  EXPECT_EQ(state.getEpisodeProgress("ep_00_test").status, EpisodeStatus::locked);
}

// The map key decides where progress is found, even when the record inside names another episode.
// The status "in_progress" is not a word the reader knows, the written form being inProgress, so
// it becomes locked without an error while the play count is kept. Variables keep their order from
// the text: sorted, name would come before ratio.
TEST_F(StoryStateTest, ReadingTakesProgressUnderItsKeyAndCollapsesRepeatedFlags) {
  const auto state = StoryState::fromJson(parseJson(R"({
      "episodeProgress": {"ep_a": {"episodeId": "ep_other", "status": "in_progress", "playCount": 3},
                          "ep_b": {"episodeId": "ep_b", "status": "completed", "victoryAchieved": true}},
      "flags": ["x", "y", "x"], "currentPosition": {"episodeId": "ep_b", "inBattle": true},
      "variables": {"gold": 2, "ratio": 2.0, "name": "Mira"}})"));
  EXPECT_EQ(state.getEpisodeProgress("ep_a").status, EpisodeStatus::locked);
  EXPECT_EQ(state.getEpisodeProgress("ep_a").episodeId, "ep_other");
  EXPECT_EQ(state.getEpisodeProgress("ep_a").playCount, 3);
  EXPECT_EQ(state.getEpisodeProgress("ep_b").status, EpisodeStatus::completed);
  EXPECT_EQ(entries(state.flags()), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(state.currentPosition(), (StoryPosition{.episodeId = "ep_b", .inBattle = true}));
  EXPECT_EQ(keysOf(state.variables()), (std::vector<std::string>{"gold", "ratio", "name"}));
  EXPECT_TRUE(state.variables()["gold"].is_number_integer());
}

struct FailingStateCase {
  const char* name;
  const char* json;
  const char* path;
  friend void PrintTo(const FailingStateCase& c, std::ostream* out) { *out << c.name; }
};

class StoryStateFailingRead : public ::testing::TestWithParam<FailingStateCase> {};

// A single bad field makes the whole read throw, so no partly filled state comes out of it.
TEST_P(StoryStateFailingRead, FailsTheWholeRead) {
  EXPECT_EQ(typeErrorPath([] { StoryState::fromJson(parseJson(GetParam().json)); }), GetParam().path);
}

// Map keys appear in the path like field names, as in episodeProgress.e.playCount. A status that
// is not text fails, although an unknown status word is accepted. The date 30 February is refused
// and not carried over into March.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryStateFailingRead,
    ::testing::Values(
        FailingStateCase{"PlayCountWrittenAsReal",
                         R"({"episodeProgress": {"e": {"episodeId": "e", "playCount": 1.0}}})",
                         "episodeProgress.e.playCount"},
        FailingStateCase{"ProgressWithoutEpisodeId", R"({"episodeProgress": {"e": {"status": "unlocked"}}})",
                         "episodeProgress.e.episodeId"},
        FailingStateCase{"ProgressNotAnObject", R"({"episodeProgress": {"e": "unlocked"}})", "episodeProgress.e"},
        FailingStateCase{"StatusNotText", R"({"episodeProgress": {"e": {"episodeId": "e", "status": 2}}})",
                         "episodeProgress.e.status"},
        FailingStateCase{"MalformedStart",
                         R"({"episodeProgress": {"e": {"episodeId": "e", "startedAt": "yesterday"}}})",
                         "episodeProgress.e.startedAt"},
        FailingStateCase{"ImpossibleDate", R"({"lastPlayedAt": "2026-02-30T10:00:00"})", "lastPlayedAt"},
        FailingStateCase{"PositionWithoutEpisode", R"({"currentPosition": {"sceneIndex": 1}})",
                         "currentPosition.episodeId"},
        FailingStateCase{"BeatIndexWrittenAsReal", R"({"currentPosition": {"episodeId": "e", "beatIndex": 0.0}})",
                         "currentPosition.beatIndex"},
        FailingStateCase{"FlagsWithANumber", R"({"flags": ["a", 1]})", "flags[1]"},
        FailingStateCase{"VariablesNotAnObject", R"({"variables": [1, 2]})", "variables"},
        FailingStateCase{"GalleryNotAList", R"({"unlockedGallery": "fool_card"})", "unlockedGallery"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sums and differences stay integers while both sides are, and become real as soon as one side is.
// Comparison goes by value across the kinds, so 2 equals 2.0.
TEST(StoryNumber, KeepsIntegersUntilARealJoins) {
  EXPECT_TRUE((StoryNumber(2) + StoryNumber(5)).isInteger());
  EXPECT_EQ((StoryNumber(2) + StoryNumber(5)).integer(), 7);
  EXPECT_FALSE((StoryNumber(5) - StoryNumber(2.5)).isInteger());
  EXPECT_EQ((StoryNumber(5) - StoryNumber(2.5)).real(), 2.5);
  EXPECT_EQ(StoryNumber(2), StoryNumber(2.0));
  EXPECT_LT(StoryNumber(9), StoryNumber(9.5));
  // An integer sum past the 64-bit range goes over to a real instead of wrapping round.
  const auto big = StoryNumber(std::numeric_limits<std::int64_t>::max()) + StoryNumber(1);
  // The exact sum is 2^63, about 9.22e18, so the real lies just above the bound checked next. A
  // wrapped sum would be negative.
  EXPECT_FALSE(big.isInteger());
  EXPECT_GT(big.real(), 9.2e18);
}

// Spaces at the ends and a leading plus sign are accepted. An exponent makes the number real even
// if its value is whole, so "1e3" is 1000.0 and not an integer.
TEST(StoryNumber, ParsesDecimalTextOnly) {
  EXPECT_EQ(StoryNumber::parse("42")->integer(), 42);
  EXPECT_EQ(StoryNumber::parse(" -3 ")->integer(), -3);
  EXPECT_EQ(StoryNumber::parse("+3")->integer(), 3);
  EXPECT_EQ(StoryNumber::parse("2.5")->real(), 2.5);
  EXPECT_EQ(StoryNumber::parse(".5")->real(), 0.5);
  EXPECT_EQ(StoryNumber::parse("1e3")->real(), 1000.0);
  EXPECT_FALSE(StoryNumber::parse("1e3")->isInteger());
  // The whole text has to be a number: "12abc" gives nothing instead of 12. Hexadecimal and NaN
  // are in the list because common library conversions such as strtod accept them, so a parser
  // built on one must turn them away itself.
  for (const char* text : {"", " ", "seven", "0x1F", "1.2.3", "1e", "-", "12abc", "NaN"})
    EXPECT_FALSE(StoryNumber::parse(text).has_value()) << text;
}

}  // namespace
}  // namespace zv
