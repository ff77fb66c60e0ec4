/*
 * Checks the shipped sound and music files in the source tree against the tables that name them.
 * The fixture points the global asset bundle at the source root; a test then initializes a
 * singleton, walks its entries and decodes the wave file behind them. No audio engine is faked or
 * started here, since decoding is enough to show that a file can be used.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/music_controller.h"
#include "audio/sound_manager.h"
#include "audio/wav_decoder.h"
#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/test_paths.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

// Every sound spot the game plays somewhere.
constexpr const char* kSpotNames[] = {
    "card_play",           "turn_start_player", "turn_start_opponent", "phase_draw",  "phase_main",
    "phase_battle",        "phase_end",         "game_victory",        "game_defeat", "unit_summon_white",
    "unit_summon_neutral", "ui_confirm",        "selection_confirm",   "menu_open",   "item_equip",
    "card_draw",           "spell_buff",        "card_discard",
};

class ShippedAudioAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    SoundManager::resetInstance();
  }
  // The singletons outlive a test, so their loaded tables are dropped here and the source tree is
  // taken out of the global bundle slot.
  void TearDown() override {
    VfxDatabase::resetInstance();
    SoundManager::resetInstance();
    AssetBundle::setInstance(nullptr);
  }
  // Turns a missing file into the same exception type that the decoder throws for bad data, so
  // both make a test fail.
  PcmSound decode(const std::string& path) {
    const auto bytes = AssetBundle::instance().loadBytes(path);
    if (!bytes) throw AudioEngineError("missing " + path);
    return decodeWav(*bytes);
  }
  VirtualScheduler scheduler;
};

TEST_F(ShippedAudioAssets, EveryMusicTrackDecodesAndBattleTracksCanCrossFade) {
  runToCompletion(scheduler, MusicController::instance().init());
  const auto& contexts = MusicController::instance().contexts();
  ASSERT_TRUE(contexts.contains("gameplay_battle"));
  EXPECT_GE(contexts.at("gameplay_battle").tracks.size(), 2u);
  for (const auto& [name, context] : contexts) {
    for (const auto& track : context.tracks) {
      const auto sound = decode(MusicController::resolveTrackPath(track));
      // Looping contexts with several tracks start the next one two seconds before the end, so a
      // track of 2'000'000 microseconds or less has no room for that overlap.
      if (context.loop && context.tracks.size() > 1) {
        EXPECT_GT(sound.lengthMicros(), 2'000'000) << track;
      }
    }
  }
}

TEST_F(ShippedAudioAssets, EverySpotTheGamePlaysHasASound) {
  runToCompletion(scheduler, SoundManager::instance().init());
  const Json spots = parseJson(*AssetBundle::instance().loadText(SoundManager::kSpotsPath)).at("spots");
  for (const char* name : kSpotNames) {
    ASSERT_TRUE(spots.contains(name)) << name;
    const auto id = spots.at(name).at("sfx_id").get<std::string>();
    EXPECT_FALSE(id.empty()) << name;
    EXPECT_NO_THROW(decode("assets/audio/sfx/" + id + ".wav")) << name;
  }
  EXPECT_EQ(SoundManager::instance().allSpots().size(), spots.size());
}

TEST_F(ShippedAudioAssets, EverySoundDefinitionPlaysAShippedWaveFile) {
  runToCompletion(scheduler, VfxDatabase::instance().initialize());
  ASSERT_FALSE(VfxDatabase::instance().allSfx().empty());
  for (const auto& [id, definition] : VfxDatabase::instance().allSfx()) {
    // A definition may have an empty path; the controller then logs it and plays nothing.
    if (definition->assetPath.empty()) continue;
    EXPECT_NO_THROW(decode(definition->assetPath)) << id;
  }
  const Json spots = parseJson(*AssetBundle::instance().loadText(SoundManager::kSpotsPath)).at("spots");
  for (const auto& [name, spot] : spots.items())
    EXPECT_NE(VfxDatabase::instance().getSfx(spot.at("sfx_id").get<std::string>()), nullptr) << name;
}

}  // namespace
}  // namespace zv
