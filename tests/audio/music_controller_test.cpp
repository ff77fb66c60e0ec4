/*
 * Checks how music contexts are loaded, started, cross-faded, retried and stopped, using a fake
 * engine and a virtual clock. Two kinds of fade are kept apart: a switch between contexts fades
 * the old music out before the new one starts, while tracks within a looping context overlap for
 * two seconds. Tests either run a call to its end or start it and step the clock themselves, often
 * to one millisecond before a change and then onto it. Several tests also look for timers or
 * voices left over, since a late timer could bring back music that was already replaced.
 */
#include "audio/music_controller.h"

#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "support/audio_test_fixture.h"
#include "support/param_names.h"

namespace zv {
namespace {

// The contexts differ on purpose: menu has one looping track, battle two, victory leaves out
// volume and cross-fade time, quiet has no tracks, and story names its track by a full asset path.
constexpr const char* kConfig = R"({
  "contexts": {
    "menu": {"tracks": ["menu.wav"], "loop": true, "volume": 0.5, "crossfade_ms": 3000},
    "battle": {"tracks": ["a.wav", "b.wav"], "loop": true, "volume": 0.5, "crossfade_ms": 500},
    "victory": {"tracks": ["fanfare.wav"], "loop": false},
    "quiet": {"tracks": []},
    "story": {"tracks": ["assets/audio/story/theme.wav"], "crossfade_ms": 1500.9,
              "layers": {"drums": {"tracks": ["d.wav"], "fade_in_ms": 100, "volume": 0.3}}}
  }
})";

constexpr std::int64_t kSecond = 1'000'000;  // microseconds

class MusicControllerTest : public test::AudioTestFixture {
 protected:
  void SetUp() override {
    AudioTestFixture::SetUp();
    // The config has to be in the bundle before music().init() reads it. Tests that need another
    // one replace or remove it before calling initAll().
    bundle->add("assets/audio/music_config.json", kConfig);
    // Unequal lengths give the two tracks different change times: 10 s means a change after 8 s,
    // and 6 s one after 4 s.
    engine->lengthMicros["assets/audio/music/a.wav"] = 10 * kSecond;
    engine->lengthMicros["assets/audio/music/b.wav"] = 6 * kSecond;
  }
  // Audio comes first, because setContext() does nothing until the audio controller is
  // initialized.
  void initAll() {
    run(audio().init());
    run(music().init());
  }
  // Waits for the whole switch, including the fade-out of the old music. Tests that look at the
  // middle of a switch call start() and move the clock instead.
  void switchTo(const std::string& name) { run(music().setContext(name)); }
  // Needs a current voice, since the optional is dereferenced without a check.
  const test::FakeAudioEngine::Voice& current() { return engine->voice(*music().currentVoice()); }
};

TEST_F(MusicControllerTest, ReadsContextsWithTheirDefaultsInFileOrder) {
  log::ScopedCapture capture;
  initAll();
  EXPECT_TRUE(capture.contains("[MusicController] Loaded 5 music contexts"));
  const auto& contexts = music().contexts();
  ASSERT_EQ(contexts.size(), 5u);
  // A map sorted by name would begin with battle. Finding menu first shows that the order of the
  // file is kept.
  EXPECT_EQ(contexts.begin()->first, "menu");
  const auto& victory = contexts.at("victory");
  EXPECT_FALSE(victory.loop);
  // Victory gives neither a volume nor a cross-fade time, so 0.5 and 2000 are the defaults.
  EXPECT_DOUBLE_EQ(victory.volume, 0.5);
  EXPECT_EQ(victory.crossfadeMs, 2000);
  const auto& story = contexts.at("story");
  EXPECT_EQ(story.crossfadeMs, 1500);  // 1500.9 truncated
  EXPECT_DOUBLE_EQ(story.layers.at("drums").volume, 0.3);
}

TEST_F(MusicControllerTest, FaultyContextKeepsTheOnesReadBeforeIt) {
  // Reading stops at the first faulty entry, here a string where loop needs a boolean. The context
  // late is not reached although nothing is wrong before it in its own entry, so one context
  // remains.
  bundle->add("assets/audio/music_config.json",
              R"({"contexts": {"menu": {"tracks": ["m.wav"]}, "bad": {"loop": "yes"}, "late": {}}})");
  log::ScopedCapture capture;
  initAll();
  EXPECT_TRUE(music().isInitialized());
  EXPECT_EQ(music().contexts().size(), 1u);
  EXPECT_TRUE(capture.contains("[MusicController] Failed to load music config: "));
  // The controller counts as initialized even after a faulty config, so a second init() does not
  // read it again and the failure is logged once.
  run(music().init());
  EXPECT_EQ(capture.count("Failed to load music config"), 1u);
}

TEST_F(MusicControllerTest, MissingConfigLeavesNoContexts) {
  bundle->remove("assets/audio/music_config.json");
  log::ScopedCapture capture;
  initAll();
  switchTo("menu");
  EXPECT_TRUE(capture.contains("[MusicController] Music context not found: menu"));
  EXPECT_EQ(music().currentContext(), std::nullopt);
}

TEST_F(MusicControllerTest, SingleTrackContextLoopsInTheEngineWithoutATimer) {
  initAll();
  switchTo("menu");
  ASSERT_TRUE(music().currentVoice().has_value());
  EXPECT_EQ(current().path, "assets/audio/music/menu.wav");
  EXPECT_TRUE(current().looping);
  EXPECT_DOUBLE_EQ(current().volume, 0.0);  // starts silent and fades in
  // 0.5 from the context times the default music volume 0.6 times the master volume 1.0 gives 0.3.
  EXPECT_DOUBLE_EQ(*current().fadeTarget, 0.5 * 0.6 * 1.0);
  EXPECT_EQ(current().fadeMs, 3000);
  // The engine repeats a single track by itself, so the controller has nothing to time.
  EXPECT_FALSE(music().hasTrackEndTimer());
  EXPECT_EQ(music().currentContext(), "menu");
}

TEST_F(MusicControllerTest, LoopingContextStartsTheNextTrackTwoSecondsBeforeTheEnd) {
  initAll();
  start(music().setContext("battle"));
  const VoiceHandle first = *music().currentVoice();
  // Either track may come first, so the change time is worked out from the one that was picked.
  const std::string firstPath = engine->voice(first).path;
  const std::int64_t firstLengthMs = engine->lengthMicros.at(firstPath) / 1000;
  // With several tracks the voice must not loop, because the controller starts the next track
  // itself.
  EXPECT_FALSE(engine->voice(first).looping);
  EXPECT_TRUE(music().hasTrackEndTimer());

  // For a.wav this stops at 10000 - 2000 - 1 = 7999 ms, the last moment before the change. One
  // more millisecond starts the second voice.
  scheduler.advanceBy(firstLengthMs - 2000 - 1);
  EXPECT_EQ(music().currentVoice(), first);
  scheduler.advanceBy(1);
  const VoiceHandle second = *music().currentVoice();
  ASSERT_NE(second, first);
  EXPECT_NE(engine->voice(second).path, firstPath);
  EXPECT_EQ(engine->voice(second).fadeMs, 2000);  // the fixed cross-fade, not the context's 500
  EXPECT_DOUBLE_EQ(*engine->voice(second).fadeTarget, 0.3);
  EXPECT_DOUBLE_EQ(*engine->voice(first).fadeTarget, 0.0);
  EXPECT_EQ(engine->voice(first).fadeMs, 2000);
  EXPECT_FALSE(engine->voice(first).stopped);  // both sound during the cross-fade

  scheduler.advanceBy(1999);
  EXPECT_FALSE(engine->voice(first).stopped);
  scheduler.advanceBy(1);
  EXPECT_TRUE(engine->voice(first).stopped);
  EXPECT_EQ(engine->playingPaths(), std::vector<std::string>{engine->voice(second).path});
}

TEST_F(MusicControllerTest, TwoTrackContextAlternatesItsTracks) {
  initAll();
  start(music().setContext("battle"));
  std::vector<std::string> order{*music().currentTrack()};
  for (int change = 0; change < 5; ++change) {
    const std::int64_t lengthMs = engine->lengthMicros.at(current().path) / 1000;
    // The clock stands exactly at the start of the current track, so its length less the 2000 ms
    // overlap leads straight to the next change: 8000 ms for a.wav and 4000 ms for b.wav.
    scheduler.advanceBy(lengthMs - 2000);
    order.push_back(*music().currentTrack());
  }
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]);
  EXPECT_EQ(engine->loadCount("assets/audio/music/a.wav"), 1);  // sources stay loaded
}

TEST_F(MusicControllerTest, ShortTrackHandsOverWhenItEnds) {
  // At 1500 ms the track is shorter than the 2000 ms overlap, and the usual sum would give -500.
  // The change then falls on the end of the track.
  engine->lengthMicros["assets/audio/music/a.wav"] = 1500 * 1000;
  engine->lengthMicros["assets/audio/music/b.wav"] = 1500 * 1000;
  initAll();
  start(music().setContext("battle"));
  const auto first = *music().currentVoice();
  scheduler.advanceBy(1499);
  EXPECT_EQ(music().currentVoice(), first);
  scheduler.advanceBy(1);
  EXPECT_NE(music().currentVoice(), first);
}

TEST_F(MusicControllerTest, UnknownLengthFallsBackToPollingTheVoice) {
  // Without stored lengths the fake engine reports an error when asked for one, so no end time can
  // be worked out in advance.
  engine->lengthMicros.clear();
  log::ScopedCapture capture;
  initAll();
  start(music().setContext("battle"));
  EXPECT_TRUE(capture.contains("[MusicController] Could not get track length, falling back to poll: length unknown"));
  const auto first = *music().currentVoice();
  scheduler.advanceBy(5000);
  EXPECT_EQ(music().currentVoice(), first);
  // Polling looks at whether the voice is still valid, so the test ends it by hand. Within one
  // second the next track must have started.
  engine->endVoice(first);
  scheduler.advanceBy(1000);
  EXPECT_NE(music().currentVoice(), first);
}

TEST_F(MusicControllerTest, NonLoopingContextPlaysOnceAndThenIsSilent) {
  initAll();
  switchTo("victory");
  EXPECT_FALSE(current().looping);
  EXPECT_FALSE(music().hasTrackEndTimer());
}

TEST_F(MusicControllerTest, SwitchFadesTheOldMusicOutOverTheNewContextsTimeBeforeTheNewStarts) {
  initAll();
  switchTo("menu");  // cross-fade 3000
  const auto old = *music().currentVoice();
  start(music().setContext("battle"));  // cross-fade 500
  // The fade-out takes the 500 ms of the context being entered, not the 3000 ms of the one being
  // left.
  EXPECT_EQ(engine->voice(old).fadeMs, 500);
  EXPECT_EQ(music().currentContext(), "menu");  // changes only after the fade
  scheduler.advanceBy(499);
  EXPECT_EQ(music().currentVoice(), old);
  scheduler.advanceBy(1);
  EXPECT_TRUE(engine->voice(old).stopped);
  EXPECT_EQ(music().currentContext(), "battle");
  EXPECT_EQ(current().fadeMs, 500);
}

TEST_F(MusicControllerTest, SwitchToTheCurrentContextOrBeforeAudioStartsDoesNothing) {
  // Music alone is initialized at first. The empty log shows that setContext() returns before its
  // first log line, and the same holds later for a switch to the current context.
  run(music().init());
  log::ScopedCapture capture;
  switchTo("menu");
  EXPECT_TRUE(engine->voices().empty());
  EXPECT_TRUE(capture.lines().empty());
  run(audio().init());
  switchTo("menu");
  capture.clear();
  switchTo("menu");
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(engine->voices().size(), 1u);
}

TEST_F(MusicControllerTest, UnknownContextChangesNothing) {
  initAll();
  switchTo("menu");
  const auto voice = music().currentVoice();
  log::ScopedCapture capture;
  switchTo("nowhere");
  EXPECT_TRUE(capture.contains("[MusicController] setContext: nowhere (current: menu)"));
  EXPECT_TRUE(capture.contains("[MusicController] Music context not found: nowhere"));
  // The name is looked up before anything is faded, so a mistyped context leaves the music as it
  // was.
  EXPECT_EQ(music().currentVoice(), voice);
  EXPECT_EQ(music().currentContext(), "menu");
}

TEST_F(MusicControllerTest, ContextWithoutTracksFadesTheMusicOut) {
  initAll();
  switchTo("menu");
  const auto old = *music().currentVoice();
  log::ScopedCapture capture;
  switchTo("quiet");
  EXPECT_TRUE(capture.contains("[MusicController] No tracks for context quiet, stopping music"));
  EXPECT_TRUE(engine->voice(old).stopped);
  EXPECT_EQ(music().currentVoice(), std::nullopt);
  // The context changes even though nothing plays in it.
  EXPECT_EQ(music().currentContext(), "quiet");
}

TEST_F(MusicControllerTest, TrackThatCannotLoadBecomesPendingAndIsRetriedAfterASoundEffect) {
  initAll();
  switchTo("menu");
  const auto old = *music().currentVoice();
  engine->failingLoads.insert("assets/audio/music/fanfare.wav");
  switchTo("victory");
  // The context counts as current although its track failed to load, and it is also kept as
  // pending so that it can be tried again.
  EXPECT_EQ(music().currentContext(), "victory");
  EXPECT_EQ(music().pendingContext(), "victory");
  EXPECT_FALSE(engine->voice(old).stopped);  // the old music plays on

  // The retry needs silence, so the old music is stopped first. The pending context outlasts the
  // stop.
  run(music().stop());
  engine->failingLoads.clear();
  addSound("click", "assets/audio/sfx/click.wav");
  log::ScopedCapture capture;
  // Playing a sound effect through the audio controller is what sets off the retry.
  run(audio().playSfx("click"));
  EXPECT_TRUE(capture.contains("[MusicController] Retrying pending music context: victory"));
  EXPECT_EQ(music().currentContext(), "victory");
  EXPECT_EQ(current().path, "assets/audio/music/fanfare.wav");
  EXPECT_EQ(music().pendingContext(), std::nullopt);
}

TEST_F(MusicControllerTest, RetryWaitsWhileMusicStillPlays) {
  initAll();
  switchTo("menu");
  engine->failingLoads.insert("assets/audio/music/fanfare.wav");
  switchTo("victory");
  engine->failingLoads.clear();
  run(music().retryPendingContext());
  // The file could load by now, but menu music is still playing, so the context stays pending for
  // a later retry.
  EXPECT_EQ(music().pendingContext(), "victory");
  EXPECT_EQ(current().path, "assets/audio/music/menu.wav");
}

TEST_F(MusicControllerTest, EngineRefusingTheTrackMakesTheContextPending) {
  initAll();
  // Loading works and starting the voice fails, which must end in the same pending state as a
  // failed load.
  engine->failPlay = true;
  log::ScopedCapture capture;
  switchTo("menu");
  EXPECT_TRUE(capture.contains("[MusicController] Failed to play music track: voice refused"));
  EXPECT_EQ(music().pendingContext(), "menu");
  EXPECT_EQ(music().currentVoice(), std::nullopt);
}

TEST_F(MusicControllerTest, StopFadesOutOverOneAndAHalfSecondsThenForgetsTheContext) {
  initAll();
  start(music().setContext("battle"));
  const auto voice = *music().currentVoice();
  start(music().stop());
  EXPECT_FALSE(music().hasTrackEndTimer());
  EXPECT_EQ(engine->voice(voice).fadeMs, 1500);
  scheduler.advanceBy(1499);
  // Context and track are cleared when the fade ends, not when stop() is called.
  EXPECT_EQ(music().currentContext(), "battle");
  scheduler.advanceBy(1);
  EXPECT_TRUE(engine->voice(voice).stopped);
  EXPECT_EQ(music().currentContext(), std::nullopt);
  EXPECT_EQ(music().currentTrack(), std::nullopt);
  // Lets remaining timers run out, to show that no track change from battle starts music again
  // after the stop.
  scheduler.runUntilIdle();
  EXPECT_TRUE(engine->playingPaths().empty());
}

TEST_F(MusicControllerTest, StopWhileSilentOnlyClearsTheContext) {
  initAll();
  switchTo("quiet");
  const auto callsBefore = engine->calls().size();
  run(music().stop());
  EXPECT_EQ(music().currentContext(), std::nullopt);
  // An unchanged call count shows that no fade or stop is sent to the engine when there is no
  // voice.
  EXPECT_EQ(engine->calls().size(), callsBefore);
}

TEST_F(MusicControllerTest, OverlappingSwitchesLeaveExactlyTheLastContextPlaying) {
  initAll();
  switchTo("menu");
  // The clock does not move between these four calls, so they overlap while menu is still fading.
  // Whatever the earlier ones had begun, the last request must decide what is left playing.
  start(music().setContext("battle"));
  start(music().setContext("victory"));
  start(music().stop());
  start(music().setContext("story"));
  scheduler.runUntilIdle();
  EXPECT_EQ(music().currentContext(), "story");
  EXPECT_EQ(engine->playingPaths(), std::vector<std::string>{"assets/audio/story/theme.wav"});
}

TEST_F(MusicControllerTest, StopAfterASwitchStillFadingWins) {
  initAll();
  switchTo("menu");
  start(music().setContext("battle"));
  start(music().stop());
  scheduler.runUntilIdle();
  EXPECT_EQ(music().currentContext(), std::nullopt);
  EXPECT_TRUE(engine->playingPaths().empty());
}

TEST_F(MusicControllerTest, DisposeSilencesTheMusicAndEndsItsTimers) {
  initAll();
  start(music().setContext("battle"));
  const auto first = *music().currentVoice();
  // The overlap has just begun, so two voices are sounding and the stop of the first is still
  // waiting on a timer. dispose() must silence both and cancel that timer.
  scheduler.advanceBy(engine->lengthMicros.at(current().path) / 1000 - 2000);  // mid cross-fade
  music().dispose();
  EXPECT_TRUE(engine->playingPaths().empty());
  EXPECT_TRUE(engine->voice(first).stopped);
  EXPECT_FALSE(music().hasTrackEndTimer());
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
}

struct PathCase {
  const char* track;
  const char* path;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.track; }
};

class MusicTrackPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(MusicTrackPath, IsTakenInsideTheMusicFolderUnlessItNamesAnAsset) {
  EXPECT_EQ(MusicController::resolveTrackPath(GetParam().track), GetParam().path);
}

// The assets/ prefix decides, not the presence of a folder: battle/b.wav has a slash and is still
// placed under the music folder.
INSTANTIATE_TEST_SUITE_P(Table, MusicTrackPath,
                         ::testing::Values(PathCase{"a.wav", "assets/audio/music/a.wav"},
                                           PathCase{"battle/b.wav", "assets/audio/music/battle/b.wav"},
                                           PathCase{"assets/sfx/x.wav", "assets/sfx/x.wav"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
