/*
 * Pins what the story menus say and decide: which stored progress counts, how subtitles and save
 * slot lines read, which episodes can be played or skipped, and how a developer launch is read
 * from build settings and applied to a state. The tests feed hand-built values to the story_menu
 * functions and compare whole strings, so a change of wording or spacing fails here. States are
 * values: startEpisode, completeEpisode and withEpisodeProgress return a new state, and each test
 * passes that result on.
 */
#include "game/story/session/story_menu_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/build_settings.h"

namespace zv {
namespace {

using story_menu::DevLaunch;

// A fresh state whose only stored progress is one episode at that status and play count.
StoryState menuStateWith(EpisodeStatus status, std::int64_t playCount) {
  return StoryState(StoryState::ProgressMap{})
      .withEpisodeProgress({.episodeId = "ep_x", .status = status, .playCount = playCount});
}

TEST(StoryMenuRules, ProgressTestsOfTheHomeAndTheNewGameScreen) {
  struct Case {
    EpisodeStatus status;
    std::int64_t playCount;
    bool home;
    bool newGame;
  };
  // The locked row with 2 plays tells the two rules apart: past plays are enough for the new game
  // screen but not for home. The unlocked row with 0 plays counts for neither, so being available
  // is not progress by itself.
  const Case cases[] = {
      {EpisodeStatus::unlocked, 0, false, false}, {EpisodeStatus::locked, 2, false, true},
      {EpisodeStatus::completed, 1, true, true},  {EpisodeStatus::inProgress, 1, true, true},
      {EpisodeStatus::locked, 0, false, false},
  };
  for (const Case& c : cases) {
    const StoryState state = menuStateWith(c.status, c.playCount);
    EXPECT_EQ(story_menu::homeHasProgress(state), c.home) << kEpisodeStatusTable.name(c.status) << " " << c.playCount;
    EXPECT_EQ(story_menu::newGameHasProgress(state), c.newGame)
        << kEpisodeStatusTable.name(c.status) << " " << c.playCount;
  }
  // A fresh install has none; an episode being played counts for both.
  EXPECT_FALSE(story_menu::homeHasProgress(StoryState::initial()));
  EXPECT_FALSE(story_menu::newGameHasProgress(StoryState::initial()));
  const StoryState playing = StoryState::initial().startEpisode("ep_01_awakening");
  EXPECT_TRUE(story_menu::homeHasProgress(playing));
  EXPECT_TRUE(story_menu::newGameHasProgress(playing));
}

TEST(StoryMenuRules, ContinueSubtitleNamesTheEpisodeByTitleOrAsksForOne) {
  const story_menu::EpisodeTitles titles{{"ep_01_awakening", "The Awakening"}};
  EXPECT_EQ(story_menu::continueSubtitle(StoryState::initial(), titles), "No saved progress yet");
  const StoryState playing = StoryState::initial().startEpisode("ep_01_awakening");
  EXPECT_EQ(story_menu::continueSubtitle(playing, titles), "Resume: The Awakening");
  // An episode that no file names falls back to its id rather than to nothing.
  EXPECT_EQ(story_menu::continueSubtitle(playing, {}), "Resume: ep_01_awakening");
  // Completing the episode leaves none to resume although progress exists, so the text is neither
  // a title nor "No saved progress yet".
  EXPECT_EQ(story_menu::continueSubtitle(playing.completeEpisode("ep_01_awakening", true), titles),
            "Resume: choose an episode");
}

TEST(StoryMenuRules, StatusTableGivesIconColourAndWhetherACardPlays) {
  struct Case {
    EpisodeStatus status;
    std::string_view icon;
    std::uint32_t color;
    bool playable;
  };
  // Colours are written alpha first, so the leading FF makes each one opaque. Locked is the one
  // status that cannot be played; a completed episode stays playable, which is what makes a replay
  // possible.
  const Case cases[] = {{EpisodeStatus::locked, "lock", 0xFF616161, false},
                        {EpisodeStatus::unlocked, "lock_open", 0xFFF57C00, true},
                        {EpisodeStatus::inProgress, "play_arrow", 0xFF1976D2, true},
                        {EpisodeStatus::completed, "check", 0xFF388E3C, true}};
  for (const Case& c : cases) {
    const story_menu::EpisodeStatusLook look = story_menu::statusLook(c.status);
    EXPECT_EQ(look.icon, c.icon);
    EXPECT_EQ(look.color, c.color) << c.icon;
    EXPECT_EQ(look.playable, c.playable) << c.icon;
  }
}

TEST(StoryMenuRules, CompletionLineCountsPlaysWithAPluralFromTwo) {
  EXPECT_EQ(story_menu::completionLine(1), "Completed 1 time");
  EXPECT_EQ(story_menu::completionLine(2), "Completed 2 times");
  EXPECT_EQ(story_menu::completionLine(3), "Completed 3 times");
  // Zero plays give no line at all instead of "Completed 0 times", so a caller must handle the
  // empty optional.
  EXPECT_EQ(story_menu::completionLine(0), std::nullopt);
}

TEST(StoryMenuRules, OnlyACompletedFirstEpisodeOffersSkipToBattle) {
  // Both the id and the status have to match: the second check changes only the status and the
  // third only the id.
  EXPECT_TRUE(story_menu::offersSkipToBattle("ep_01_awakening", EpisodeStatus::completed));
  EXPECT_FALSE(story_menu::offersSkipToBattle("ep_01_awakening", EpisodeStatus::inProgress));
  EXPECT_FALSE(story_menu::offersSkipToBattle("ep_demo_tutorial", EpisodeStatus::completed));
  EXPECT_EQ(story_menu::playSubtitle(EpisodeStatus::completed), "Replay from the beginning");
  EXPECT_EQ(story_menu::playSubtitle(EpisodeStatus::unlocked), "Start the story");
}

TEST(StoryMenuRules, DemoListKeepsOnlyDemoEpisodesInOrder) {
  // The id is taken by value so that it can be moved into the episode. The titles are all alike,
  // which leaves the id as the way to tell the kept episodes apart.
  const auto episode = [](std::string id, bool demo) {
    return std::make_shared<const StoryEpisode>(StoryEpisode{.id = std::move(id), .title = "t", .isDemoContent = demo});
  };
  const std::vector<std::shared_ptr<const StoryEpisode>> all{episode("a", false), episode("b", true),
                                                             episode("c", false), episode("d", true)};
  std::vector<std::string> ids;
  for (const auto& kept : story_menu::demoEpisodes(all)) ids.push_back(kept->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "d"}));
  EXPECT_TRUE(story_menu::demoEpisodes({episode("a", false)}).empty());
}

TEST(StoryMenuRules, SlotTextsPadTheDateAndJoinTheDetailWithMiddleDots) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so 2026 is stored as 126 and January as 0.
  // The formatter has to undo both and pad to two digits: day 5 becomes "05".
  time.tm_year = 2026 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 5;
  time.tm_hour = 7;
  time.tm_min = 3;
  EXPECT_EQ(story_menu::slotDateText(time), "2026-01-05 07:03");
  SaveSlot slot{.id = 1, .slotName = "Save 1", .currentEpisodeId = "ep_01_awakening", .episodesCompleted = 2};
  const story_menu::EpisodeTitles titles{{"ep_01_awakening", "The Awakening"}};
  EXPECT_EQ(story_menu::slotDetailLine(slot, "D", titles), "The Awakening  \u00B7  2 completed  \u00B7  D");
  EXPECT_EQ(story_menu::slotDetailLine(slot, "D", {}), "ep_01_awakening  \u00B7  2 completed  \u00B7  D");
  // Without a current episode the first part goes together with its separator, so the line does
  // not begin with a stray dot.
  slot.currentEpisodeId.reset();
  EXPECT_EQ(story_menu::slotDetailLine(slot, "D", titles), "2 completed  \u00B7  D");
  // Damage overrides the rest: the slot still holds 2 completed episodes and a date is passed in,
  // yet neither is shown.
  slot.damaged = true;
  EXPECT_EQ(story_menu::slotDetailLine(slot, "D", titles), "Damaged: this save cannot be loaded");
  // The suggestion counts the slots listed, whatever their ids.
  EXPECT_EQ(story_menu::suggestedSlotName(3), "Save 4");
  EXPECT_EQ(story_menu::suggestedSlotName(0), "Save 1");
}

TEST(StoryMenuRules, GivenNameIsTrimmedAndBlanksGiveNone) {
  // Only the outer blanks go; those between the words are part of the name. A blank, empty or
  // absent name all give the same nullopt, so callers have a single "no name" case.
  EXPECT_EQ(story_menu::givenName(std::string("  Before the duel ")), "Before the duel");
  EXPECT_EQ(story_menu::givenName(std::string(" \t ")), std::nullopt);
  EXPECT_EQ(story_menu::givenName(std::string()), std::nullopt);
  EXPECT_EQ(story_menu::givenName(std::nullopt), std::nullopt);
}

TEST(StoryMenuRules, DevLaunchReadsTheBuildsSlotFlagsAndVariables) {
  BuildSettings build;
  // Settings left at their defaults must give an empty launch, so that a build which sets none of
  // these values starts as usual.
  EXPECT_TRUE(DevLaunch::fromBuild(build).isEmpty());
  build.launchSlot = " 2 ";
  build.launchFlags = "met_mentor, chapter_two";
  build.launchVars = "gold=500,courage=2.5";
  const DevLaunch launch = DevLaunch::fromBuild(build);
  EXPECT_EQ(launch.slot, 2);
  EXPECT_EQ(launch.flags, (std::vector<std::string>{"met_mentor", "chapter_two"}));
  // Numbers keep their kind, so gold is dumped as 500 and not 500.0. The order is that of the
  // text, gold before courage, and not alphabetical.
  EXPECT_EQ(launch.vars.dump(), R"({"gold":500,"courage":2.5})");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the rest of the line free.
  EXPECT_EQ(launch.logLine().rfind("[StoryDev] auto-launch", 0), 0u);
  // The whole text has to be a number: "2x" is not read as 2. A bad slot gives no slot and does
  // not throw.
  for (const char* bad : {"two", "2x", ""}) {
    build.launchSlot = bad;
    EXPECT_EQ(DevLaunch::fromBuild(build).slot, std::nullopt) << bad;
  }
}

TEST(StoryMenuRules, LaunchFlagsAreAddedAndVariablesClamped) {
  DevLaunch launch;
  launch.flags = {"met_mentor"};
  launch.vars = Json{{"gold", 5000}, {"mood", 1}};
  // The callback sees each variable's name and value before it is stored. Here it caps gold, so
  // 5000 is stored as 999, while mood passes through as 1.
  const StoryState state =
      story_menu::applyLaunchFlagsAndVars(StoryState::initial(), launch, [](std::string_view name, StoryNumber value) {
        return name == "gold" ? std::min(value, StoryNumber(999)) : value;
      });
  EXPECT_TRUE(state.hasFlag("met_mentor"));
  EXPECT_EQ(state.getVar("gold"), StoryNumber(999));
  EXPECT_EQ(state.getVar("mood"), StoryNumber(1));
}

}  // namespace
}  // namespace zv
