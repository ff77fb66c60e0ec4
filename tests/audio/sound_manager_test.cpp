/*
 * Runs the sound manager against a test engine that records its calls and voices, with the spot
 * and music tables supplied as JSON in a memory bundle. Each test calls init first, since that
 * reads the tables and starts audio and music; a test that needs another table or a failing engine
 * arranges it before that. Volume and mute are then judged by the volume on the music voice
 * itself.
 */
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "support/audio_test_fixture.h"

namespace zv {
namespace {

class SoundManagerTest : public test::AudioTestFixture {
 protected:
  void SetUp() override {
    AudioTestFixture::SetUp();
    bundle->add("assets/audio/sound_spots.json", R"({"spots": {
        "card_play": {"sfx_id": "card_whoosh", "category": "match"},
        "phase_end": {"sfx_id": ""},
        "ui_confirm": {"sfx_id": "ui_click"}}})");
    bundle->add("assets/audio/music_config.json",
                R"({"contexts": {"gameplay_battle": {"tracks": ["battle.wav"], "volume": 0.5}}})");
    addSound("card_whoosh", "assets/audio/sfx/card_whoosh.wav");
    addSound("ui_click", "assets/audio/sfx/ui_click.wav");
  }
  void init() { run(sound().init()); }
  // Dereferences the current voice, so a music context must have been set before this is called.
  double musicVoiceVolume() { return engine->voice(*music().currentVoice()).volume; }
};

TEST_F(SoundManagerTest, InitStartsAudioAndMusicAndReadsTheSpotsInFileOrder) {
  init();
  EXPECT_TRUE(audio().isInitialized());
  EXPECT_TRUE(music().isInitialized());
  ASSERT_EQ(sound().allSpots().size(), 3u);
  EXPECT_EQ(sound().allSpots()[0].sfxId, "card_whoosh");
  EXPECT_EQ(sound().allSpots()[1].sfxId, "");
}

// The first init fails inside the engine. Lifting the failure makes no difference, because the
// second init returns without calling the engine again, hence the one recorded call.
TEST_F(SoundManagerTest, SecondInitDoesNothingEvenAfterTheEngineFailed) {
  engine->failInitialize = true;
  init();
  engine->failInitialize = false;
  init();
  EXPECT_FALSE(audio().isInitialized());
  EXPECT_EQ(engine->calls(), std::vector<std::string>{"initialize"});
}

TEST_F(SoundManagerTest, PlaySpotPlaysItsSoundDefinition) {
  init();
  log::ScopedCapture capture;
  run(sound().playSpot("card_play"));
  EXPECT_TRUE(capture.contains("[SoundManager] playSpot: card_play -> sfxId=card_whoosh"));
  EXPECT_EQ(engine->playingPaths(), std::vector<std::string>{"assets/audio/sfx/card_whoosh.wav"});
}

TEST_F(SoundManagerTest, UnknownOrSilentSpotOnlySaysSo) {
  init();
  log::ScopedCapture capture;
  run(sound().playSpot("phase_end"));
  run(sound().playSpot("no_such_spot"));
  EXPECT_TRUE(capture.contains("[SoundManager] Spot \"phase_end\" has no SFX assigned"));
  EXPECT_TRUE(capture.contains("[SoundManager] Spot \"no_such_spot\" has no SFX assigned"));
  EXPECT_TRUE(engine->voices().empty());
}

TEST_F(SoundManagerTest, FaultySpotFileKeepsTheSpotsBeforeTheFault) {
  // The number under "bad" is the fault, as an sfx_id must be a string. Reading stops there, so
  // "late" is lost as well and one spot remains.
  bundle->add("assets/audio/sound_spots.json",
              R"({"spots": {"card_play": {"sfx_id": "card_whoosh"}, "bad": {"sfx_id": 3}, "late": {}}})");
  log::ScopedCapture capture;
  init();
  EXPECT_TRUE(sound().isInitialized());
  EXPECT_EQ(sound().allSpots().size(), 1u);
  EXPECT_FALSE(capture.contains("[SoundManager]"));  // quiet by design
}

TEST_F(SoundManagerTest, PlaySfxGivesTheVoiceHandle) {
  init();
  const auto handle = run(sound().playSfx("ui_click"));
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(engine->voice(*handle).path, "assets/audio/sfx/ui_click.wav");
}

TEST_F(SoundManagerTest, MusicVolumeChangeIsAppliedToThePlayingMusicAtOnce) {
  init();
  run(sound().setMusicContext());
  EXPECT_EQ(music().currentContext(), "gameplay_battle");
  run(sound().setMusicVolume(0.3));
  // The context's own volume 0.5 times the music volume 0.3 gives 0.15; the master volume of 0.5
  // then halves that to 0.075.
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), 0.15);
  run(sound().setMasterVolume(0.5));
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), 0.075);
  EXPECT_DOUBLE_EQ(sound().musicVolume(), 0.3);
  EXPECT_DOUBLE_EQ(sound().masterVolume(), 0.5);
}

TEST_F(SoundManagerTest, MusicMuteSilencesTheMusicAndASecondToggleRestoresIt) {
  init();
  run(sound().setMusicContext());
  run(sound().toggleMusicMute());
  EXPECT_TRUE(sound().isMusicMuted());
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), 0.0);
  run(sound().toggleMusicMute());
  // The 0.5 is the context's volume from the music file, and the 0.6 is what the untouched volume
  // settings contribute.
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), 0.5 * 0.6);
  run(sound().toggleMute());
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), 0.0);
  EXPECT_TRUE(sound().isMuted());
}

TEST_F(SoundManagerTest, EffectsMuteAndVolumeLeaveTheMusicAlone) {
  init();
  run(sound().setMusicContext());
  // Taken before the effects settings change, so the later comparison holds whatever the default
  // volumes are.
  const double before = engine->voice(*music().currentVoice()).volume;
  run(sound().toggleSfxMute());
  run(sound().setSfxVolume(0.1));
  EXPECT_DOUBLE_EQ(musicVoiceVolume(), before);
  EXPECT_TRUE(sound().isSfxMuted());
  EXPECT_DOUBLE_EQ(sound().sfxVolume(), 0.1);
  // The mute is also written to the preferences, not just held in memory.
  EXPECT_EQ(prefs->getBool("audio_sfx_muted"), true);
}

TEST_F(SoundManagerTest, StopMusicFadesTheMusicOut) {
  init();
  run(sound().setMusicContext());
  run(sound().stopMusic());
  EXPECT_EQ(music().currentContext(), std::nullopt);
  EXPECT_TRUE(engine->playingPaths().empty());
}

}  // namespace
}  // namespace zv
