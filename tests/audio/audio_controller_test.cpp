/*
 * Drives the audio controller against a fake engine, a preferences object and a virtual clock, and
 * checks the voices, load counts, stored keys and log lines it leaves behind. A test first fills
 * in sounds and preferences, then calls init(), then plays sounds by id. That order matters,
 * because stored volumes are read on the first init() and sounds are refused while the engine is
 * not running. The last test does without the fixture and wires the singletons by hand, to show
 * where sound definitions come from by default.
 */
#include "audio/audio_controller.h"

#include <algorithm>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "support/audio_test_fixture.h"
#include "vfx/sfx_definition.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

class AudioControllerTest : public test::AudioTestFixture {
 protected:
  void init() { run(audio().init()); }
  // An empty result stands for several kinds of refusal: engine off, muted, unknown id, no asset
  // path, failed load or refused voice. Tests tell them apart by the log line.
  std::optional<VoiceHandle> play(const std::string& id) { return run(audio().playSfx(id)); }
};

TEST_F(AudioControllerTest, InitWithNoStoredKeysGivesTheDefaultVolumes) {
  // The capture has to exist before init(), because the lines checked below are written during
  // that call.
  log::ScopedCapture capture;
  init();
  EXPECT_TRUE(audio().isInitialized());
  EXPECT_DOUBLE_EQ(audio().masterVolume(), 1.0);
  EXPECT_DOUBLE_EQ(audio().sfxVolume(), 1.0);
  EXPECT_DOUBLE_EQ(audio().musicVolume(), 0.6);
  EXPECT_FALSE(audio().isMuted());
  EXPECT_FALSE(audio().isSfxMuted());
  EXPECT_FALSE(audio().isMusicMuted());
  EXPECT_TRUE(capture.contains("[AudioController] Audio engine initialized"));
  EXPECT_TRUE(capture.contains("[AudioController] Volume settings: master=1.0, sfx=1.0, music=0.6, muted=false"));
}

TEST_F(AudioControllerTest, InitReadsTheStoredVolumesOnce) {
  prefs->setDouble("audio_master_volume", 0.25);
  prefs->setBool("audio_music_muted", true);
  init();
  // The stored value changes between the two init() calls. A master volume that is still 0.25
  // shows that the second call reads nothing, and the count of 1 shows that the engine is not
  // started twice.
  prefs->setDouble("audio_master_volume", 0.9);
  init();
  EXPECT_DOUBLE_EQ(audio().masterVolume(), 0.25);
  EXPECT_TRUE(audio().isMusicMuted());
  EXPECT_EQ(std::count(engine->calls().begin(), engine->calls().end(), "initialize"), 1);
}

// Volumes a player typed into the preferences load as the setters would have kept them: inf is full
// volume, a value below 0 silence, and one that is not a number the default.
struct StoredVolumeCase {
  const char* name;
  // The one preference written before init(). The other keys stay absent and load their defaults.
  const char* key;
  double stored;
  // Volumes expected after loading. Those that the key does not name keep the defaults 1.0, 1.0
  // and 0.6.
  double master;
  double sfx;
  double music;
  friend void PrintTo(const StoredVolumeCase& c, std::ostream* out) { *out << c.name; }
};

class AudioControllerStoredVolume : public AudioControllerTest,
                                    public ::testing::WithParamInterface<StoredVolumeCase> {};

TEST_P(AudioControllerStoredVolume, LoadsWithinTheVolumeRange) {
  prefs->setDouble(GetParam().key, GetParam().stored);
  addSound("hit", "assets/audio/sfx/hit.wav", 0.5);
  init();
  EXPECT_DOUBLE_EQ(audio().masterVolume(), GetParam().master);
  EXPECT_DOUBLE_EQ(audio().sfxVolume(), GetParam().sfx);
  EXPECT_DOUBLE_EQ(audio().musicVolume(), GetParam().music);
  const auto handle = play("hit");
  ASSERT_TRUE(handle.has_value());
  // The voice is checked as well as the getters. With InRangeKept it gets 0.5 * 0.3 * 1.0 = 0.15.
  // With MasterBelowZero it gets 0.0 but still has a handle, so zero volume differs from mute,
  // which gives no voice.
  EXPECT_DOUBLE_EQ(engine->voice(*handle).volume, 0.5 * GetParam().master * GetParam().sfx);
}

constexpr double kStoredInf = std::numeric_limits<double>::infinity();
// NaN compares false with both ends of a range, so plain comparisons do not settle where it
// belongs. It therefore has a case of its own for each of the three volumes.
constexpr double kStoredNan = std::numeric_limits<double>::quiet_NaN();

// The defaults belong to the key: NaN in the music volume gives 0.6, while NaN in the master or
// effects volume gives 1.0. Values beyond the range go to the nearer end instead, so 1e10 gives
// 1.0 even for music.
INSTANTIATE_TEST_SUITE_P(
    Stored, AudioControllerStoredVolume,
    ::testing::Values(StoredVolumeCase{"MasterInf", "audio_master_volume", kStoredInf, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"MasterNan", "audio_master_volume", kStoredNan, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"MasterHuge", "audio_master_volume", 1e10, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"MasterBelowZero", "audio_master_volume", -3, 0.0, 1.0, 0.6},
                      StoredVolumeCase{"MasterMinusInf", "audio_master_volume", -kStoredInf, 0.0, 1.0, 0.6},
                      StoredVolumeCase{"EffectsInf", "audio_sfx_volume", kStoredInf, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"EffectsBelowZero", "audio_sfx_volume", -3, 1.0, 0.0, 0.6},
                      StoredVolumeCase{"EffectsNan", "audio_sfx_volume", kStoredNan, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"MusicHuge", "audio_music_volume", 1e10, 1.0, 1.0, 1.0},
                      StoredVolumeCase{"MusicNan", "audio_music_volume", kStoredNan, 1.0, 1.0, 0.6},
                      StoredVolumeCase{"MusicBelowZero", "audio_music_volume", -3, 1.0, 1.0, 0.0},
                      StoredVolumeCase{"InRangeKept", "audio_master_volume", 0.3, 0.3, 1.0, 0.6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioControllerTest, FailedEngineLeavesAudioOffAndRefusesEverySound) {
  engine->failInitialize = true;
  addSound("click", "assets/audio/sfx/click.wav");
  log::ScopedCapture capture;
  init();
  EXPECT_FALSE(audio().isInitialized());
  EXPECT_TRUE(capture.contains("[AudioController] Failed to initialize audio engine: no output device"));
  EXPECT_EQ(play("click"), std::nullopt);
  // Both mute and headless read false here, so init=false is the reason for the refusal.
  EXPECT_TRUE(capture.contains("[AudioController] Cannot play \"click\": init=false, headless=false, muted=false"));
  EXPECT_TRUE(engine->voices().empty());
}

TEST_F(AudioControllerTest, FailedEngineStillReadsTheStoredVolumesAndKeepsThemOnTheNextSave) {
  prefs->setDouble("audio_master_volume", 0.25);
  prefs->setDouble("audio_music_volume", 0.1);
  prefs->setBool("audio_sfx_muted", true);
  engine->failInitialize = true;
  init();
  EXPECT_FALSE(audio().isInitialized());
  EXPECT_DOUBLE_EQ(audio().masterVolume(), 0.25);
  EXPECT_DOUBLE_EQ(audio().musicVolume(), 0.1);
  EXPECT_TRUE(audio().isSfxMuted());
  // Saving one volume writes the other keys too. If a failed engine start skipped the stored
  // values, this call would replace 0.25 and 0.1 with the defaults and the player's settings would
  // be lost.
  run(audio().setSfxVolume(0.5));
  EXPECT_EQ(prefs->getDouble("audio_master_volume"), 0.25);
  EXPECT_EQ(prefs->getDouble("audio_music_volume"), 0.1);
  EXPECT_EQ(prefs->getBool("audio_sfx_muted"), true);
}

TEST_F(AudioControllerTest, VolumeSettersClampAndWriteAllSixKeys) {
  init();
  run(audio().setMasterVolume(1.7));
  EXPECT_DOUBLE_EQ(audio().masterVolume(), 1.0);
  EXPECT_EQ(prefs->getDouble("audio_master_volume"), 1.0);
  // None of these five keys was touched, yet they must exist now: a setter saves the whole state
  // and not just the value it changed.
  for (const char* key :
       {"audio_sfx_volume", "audio_music_volume", "audio_muted", "audio_sfx_muted", "audio_music_muted"})
    EXPECT_TRUE(prefs->contains(key)) << key;
  run(audio().setSfxVolume(-0.2));
  EXPECT_EQ(prefs->getDouble("audio_sfx_volume"), 0.0);
  run(audio().toggleMusicMute());
  EXPECT_EQ(prefs->getBool("audio_music_muted"), true);
}

TEST_F(AudioControllerTest, EffectVolumeIsDefinitionTimesEffectsTimesMaster) {
  addSound("hit", "assets/audio/sfx/hit.wav", 0.5);
  init();
  run(audio().setSfxVolume(0.8));
  run(audio().setMasterVolume(0.5));
  log::ScopedCapture capture;
  const auto handle = play("hit");
  ASSERT_TRUE(handle.has_value());
  // 0.5 from the definition times 0.8 for effects times 0.5 for master gives 0.2.
  EXPECT_DOUBLE_EQ(engine->voice(*handle).volume, 0.2);
  EXPECT_FALSE(engine->voice(*handle).looping);
  EXPECT_TRUE(capture.contains("[AudioController] Playing SFX: hit -> assets/audio/sfx/hit.wav"));
  EXPECT_TRUE(capture.contains("[AudioController] Playing hit: vol=0.2, pitch=1.0"));
  EXPECT_TRUE(capture.contains(fmt::format("[AudioController] SFX hit playing successfully (handle={})", *handle)));
}

struct MuteCase {
  const char* name;
  bool muted;
  bool sfxMuted;
  // The exact refusal line expected for this combination of mutes.
  const char* line;
  friend void PrintTo(const MuteCase& c, std::ostream* out) { *out << c.name; }
};

class AudioControllerMute : public AudioControllerTest, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(AudioControllerMute, MutedEffectsPlayNothingAndSaySo) {
  addSound("hit", "assets/audio/sfx/hit.wav");
  init();
  if (GetParam().muted) run(audio().toggleMute());
  if (GetParam().sfxMuted) run(audio().toggleSfxMute());
  log::ScopedCapture capture;
  EXPECT_EQ(play("hit"), std::nullopt);
  EXPECT_TRUE(engine->voices().empty());
  // No load at all shows that the mute check comes before the source is fetched, so a muted sound
  // costs no file access.
  EXPECT_EQ(engine->loadCount("assets/audio/sfx/hit.wav"), 0);
  EXPECT_TRUE(capture.contains(GetParam().line)) << capture.texts().front();
}

// The effects mute is not printed in the refusal line, by design: it shows the engine state.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioControllerMute,
    ::testing::Values(MuteCase{"Master", true, false,
                               "[AudioController] Cannot play \"hit\": init=true, headless=false, muted=true"},
                      MuteCase{"Effects", false, true,
                               "[AudioController] Cannot play \"hit\": init=true, headless=false, muted=false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioControllerTest, UnknownOrSilentDefinitionsPlayNothing) {
  // A known sound without a path is a different case from an unknown id, and the two have separate
  // log lines.
  addSound("silent", "");
  init();
  log::ScopedCapture capture;
  EXPECT_EQ(play("nope"), std::nullopt);
  EXPECT_EQ(play("silent"), std::nullopt);
  EXPECT_TRUE(capture.contains("[AudioController] SFX definition not found: nope"));
  EXPECT_TRUE(capture.contains("[AudioController] SFX silent has no asset path"));
  EXPECT_TRUE(engine->voices().empty());
}

TEST_F(AudioControllerTest, SourcesAreCachedButFailedLoadsAreTriedAgain) {
  addSound("hit", "assets/audio/sfx/hit.wav");
  addSound("boom", "assets/audio/sfx/boom.wav");
  // The fake engine refuses to load this path for the whole test, so both attempts at it fail.
  engine->failingLoads.insert("assets/audio/sfx/boom.wav");
  init();
  log::ScopedCapture capture;
  play("hit");
  play("hit");
  EXPECT_EQ(engine->loadCount("assets/audio/sfx/hit.wav"), 1);
  EXPECT_TRUE(capture.contains("[AudioController] Using cached source: assets/audio/sfx/hit.wav"));
  EXPECT_EQ(play("boom"), std::nullopt);
  EXPECT_TRUE(
      capture.contains("[AudioController] FAILED to load audio source: assets/audio/sfx/boom.wav \u2014 cannot open "
                       "assets/audio/sfx/boom.wav"));
  EXPECT_TRUE(capture.contains("[AudioController] Source load returned null for boom, cannot play"));
  play("boom");
  // Two plays of boom give two loads, while two plays of hit gave one. A failure must not be
  // remembered, or a sound that failed once would stay silent after the cause is gone.
  EXPECT_EQ(engine->loadCount("assets/audio/sfx/boom.wav"), 2);
}

TEST_F(AudioControllerTest, EngineRefusingTheVoiceIsLoggedAndGivesNothing) {
  addSound("hit", "assets/audio/sfx/hit.wav");
  init();
  // Set after init() and with a loadable file, so the load succeeds and the error comes from
  // starting the voice. The controller has to turn it into a log line and an empty result.
  engine->failPlay = true;
  log::ScopedCapture capture;
  EXPECT_EQ(play("hit"), std::nullopt);
  EXPECT_TRUE(capture.contains("[AudioController] FAILED to play SFX hit: voice refused"));
}

TEST_F(AudioControllerTest, PitchVarianceSetsASpeedWithinTheRange) {
  // The last two values are the pitch variance and the loop flag. With a variance of 0.0 the speed
  // must be exactly 1.0.
  sounds["steady"] = SfxPlayback{"steady", "assets/audio/sfx/a.wav", 1.0, 1.0, 0.0, false};
  sounds["wobble"] = SfxPlayback{"wobble", "assets/audio/sfx/b.wav", 1.0, 1.0, 0.1, false};
  init();
  EXPECT_DOUBLE_EQ(engine->voice(*play("steady")).speed, 1.0);
  // The speed may differ from play to play, so many plays are checked against the range instead of
  // one exact value. A variance of 0.1 allows 0.9 up to but not including 1.1.
  for (int i = 0; i < 50; ++i) {
    const double speed = engine->voice(*play("wobble")).speed;
    EXPECT_GE(speed, 0.9);
    EXPECT_LT(speed, 1.1);
  }
}

TEST_F(AudioControllerTest, LoopingSoundPlaysUntilItsHandleIsStopped) {
  sounds["hum"] = SfxPlayback{"hum", "assets/audio/sfx/hum.wav", 1.0, 1.0, 0.0, true};
  init();
  const auto handle = play("hum");
  ASSERT_TRUE(handle.has_value());
  EXPECT_TRUE(engine->voice(*handle).looping);
  // One minute of virtual time, in milliseconds, ends nothing: the voice goes on until
  // stopHandle() gets its handle, so the caller has to keep it.
  scheduler.advanceBy(60'000);
  EXPECT_TRUE(engine->isValidVoice(*handle));
  run(audio().stopHandle(*handle));
  EXPECT_FALSE(engine->isValidVoice(*handle));
  run(audio().stopHandle(*handle));  // already stopped: nothing happens
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Without a lookup of its own the controller plays what the effect database defines.
TEST(AudioControllerDefaults, PlaysSoundDefinitionsOfTheEffectDatabase) {
  // The singletons may still hold what an earlier test registered, so they are reset before use.
  // The resets at the end keep this engine and the local scheduler from being used after the test.
  VfxDatabase::resetInstance();
  SoundManager::resetInstance();
  auto engine = std::make_shared<test::FakeAudioEngine>();
  VirtualScheduler scheduler;
  // The engine handed to SoundManager is the one AudioController plays on, as the voice checks
  // below show, so this has to come before init().
  SoundManager::configure(engine, scheduler);
  SfxDefinition chime;
  chime.id = "chime";
  chime.assetPath = "assets/audio/sfx/chime.wav";
  // Volume and loop are set so that the checks below can show both being carried from the
  // definition to the voice.
  chime.volume = 0.5;
  chime.loop = true;
  VfxDatabase::instance().registerSfx(chime);
  runToCompletion(scheduler, AudioController::instance().init());
  const auto handle = runToCompletion(scheduler, AudioController::instance().playSfx("chime"));
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(engine->voice(*handle).path, "assets/audio/sfx/chime.wav");
  EXPECT_DOUBLE_EQ(engine->voice(*handle).volume, 0.5);
  EXPECT_TRUE(engine->voice(*handle).looping);
  SoundManager::resetInstance();
  VfxDatabase::resetInstance();
}

}  // namespace
}  // namespace zv
