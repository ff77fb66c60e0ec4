/*
 * Puts the process-wide audio singletons on test doubles before a test and takes them off again
 * afterwards. SetUp installs preferences and assets first, then resets and configures the sound
 * manager with the recording engine and the virtual clock, and last points the controller at the
 * fixture's own sound table. Tests fill that table, then drive tasks on the same scheduler, either
 * to the end or part way.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "audio/audio_controller.h"
#include "audio/music_controller.h"
#include "audio/sound_manager.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/platform/preferences.h"
#include "support/fake_audio_engine.h"

namespace zv::test {

// The audio stack (facade, controller, music) over a recording engine, in-memory preferences and
// assets, a virtual clock and a table of sound definitions.
class AudioTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs = std::make_shared<MemoryPreferences>();
    Preferences::setInstance(prefs);
    bundle = std::make_shared<MemoryAssetBundle>();
    AssetBundle::setInstance(bundle);
    SoundManager::resetInstance();
    engine = std::make_shared<FakeAudioEngine>();
    SoundManager::configure(engine, scheduler);
    // Reads the table at call time, so sounds added after SetUp are found too; an unknown id gives
    // no playback.
    AudioController::instance().setSfxLookup([this](std::string_view id) -> std::optional<SfxPlayback> {
      const auto it = sounds.find(std::string(id));
      if (it == sounds.end()) return std::nullopt;
      return it->second;
    });
    // A fixed seed makes the random choices repeat from run to run.
    MusicController::instance().seedRandom(7);
  }
  void TearDown() override {
    // Tasks go first, while the singletons they may use are still in place.
    tasks.cancelAll();
    SoundManager::resetInstance();
    AssetBundle::setInstance(nullptr);
    Preferences::setInstance(nullptr);
  }

  void addSound(const std::string& id, const std::string& path, double volume = 1.0) {
    SfxPlayback sound;
    sound.id = id;
    sound.assetPath = path;
    sound.volume = volume;
    sounds[id] = sound;
  }

  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }
  // Starts a step without running the clock, for tests that watch it part way.
  void start(Task<void> task) {
    tasks.spawn(std::move(task));
    scheduler.runMicrotasks();
  }

  AudioController& audio() { return AudioController::instance(); }
  MusicController& music() { return MusicController::instance(); }
  SoundManager& sound() { return SoundManager::instance(); }

  VirtualScheduler scheduler;
  std::shared_ptr<MemoryPreferences> prefs;
  std::shared_ptr<MemoryAssetBundle> bundle;
  std::shared_ptr<FakeAudioEngine> engine;
  std::map<std::string, SfxPlayback> sounds;
  // Declared last, so it is destroyed before the scheduler and engine.
  TaskScope tasks;
};

}  // namespace zv::test
