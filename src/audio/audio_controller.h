#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "audio/audio_engine.h"
#include "core/async/task.h"
#include "core/random/random.h"

namespace zv {

// What playing a sound definition needs of it: the asset, its level, pitch and whether it loops.
struct SfxPlayback {
  std::string id;
  std::string assetPath;  // empty: the definition has no sound
  double volume = 1.0;
  double pitch = 1.0;  // relative play speed
  double pitchVariance = 0.0;
  bool loop = false;
};

// The one owner of the audio engine: initialises it once, keeps the master, effects and music
// volumes and the three mute flags in the preferences, and plays sound effects from their
// definitions. Reached through SoundManager, except for `stopHandle` (effects stop their sounds).
class AudioController {
 public:
  static constexpr std::string_view kMasterVolumeKey = "audio_master_volume";
  static constexpr std::string_view kSfxVolumeKey = "audio_sfx_volume";
  static constexpr std::string_view kMusicVolumeKey = "audio_music_volume";
  static constexpr std::string_view kMutedKey = "audio_muted";
  static constexpr std::string_view kSfxMutedKey = "audio_sfx_muted";
  static constexpr std::string_view kMusicMutedKey = "audio_music_muted";
  static constexpr double kDefaultMusicVolume = 0.6;

  using SfxLookup = std::function<std::optional<SfxPlayback>(std::string_view id)>;

  AudioController();
  AudioController(const AudioController&) = delete;  // owns the engine's source cache
  AudioController& operator=(const AudioController&) = delete;

  // App-only: the one audio engine of the app's speakers.
  static AudioController& instance();
  // A fresh, uninitialised controller (tests); the engine and lookup are dropped too.
  static void resetInstance();

  // Install before `init`. The music controller plays through the same engine.
  void setEngine(std::shared_ptr<AudioEngine> engine) { _engine = std::move(engine); }
  AudioEngine* engine() const { return _engine.get(); }
  // Where sound definitions are found by id; the default lookup unless replaced.
  void setSfxLookup(SfxLookup lookup) { _sfxLookup = std::move(lookup); }
  // What every controller without a lookup of its own uses. The effect database, which defines
  // the game's sounds, installs itself here when the program has one; unset, no sound is found.
  static void setDefaultSfxLookup(SfxLookup lookup);

  // Initialises the engine and loads the stored volumes, clamped as the setters clamp (a stored
  // value that is not a number reads as the default); does nothing once initialised.
  Task<void> init();
  // The new voice, or nullopt when nothing played (not initialised, muted, unknown id, a failure).
  Task<std::optional<VoiceHandle>> playSfx(std::string id);
  // Stops one voice; a voice that already ended is fine, failures are swallowed.
  Task<void> stopHandle(VoiceHandle handle);

  Task<void> toggleMute();
  Task<void> toggleSfxMute();
  Task<void> toggleMusicMute();
  // Clamped to [0, 1]; a value that is not a number is ignored. Each change saves all six keys.
  Task<void> setMasterVolume(double value);
  Task<void> setSfxVolume(double value);
  Task<void> setMusicVolume(double value);

  bool isInitialized() const { return _initialized; }
  bool isHeadless() const { return _headless; }
  double masterVolume() const { return _masterVolume; }
  double sfxVolume() const { return _sfxVolume; }
  double musicVolume() const { return _musicVolume; }
  bool isMuted() const { return _muted; }
  bool isSfxMuted() const { return _sfxMuted; }
  bool isMusicMuted() const { return _musicMuted; }

 private:
  void loadVolumeSettings();
  Task<void> saveVolumeSettings();
  Task<std::optional<VoiceHandle>> playSfxFromDefinition(SfxPlayback definition);
  // pitch ± variance, drawn from the presentation generator (never the match's).
  double applyPitchVariance(double pitch, double variance);
  Task<std::optional<AudioSourceId>> getOrLoadSource(const std::string& path);
  std::optional<SfxPlayback> lookUp(std::string_view id) const;

  std::shared_ptr<AudioEngine> _engine;
  SfxLookup _sfxLookup;
  bool _initialized = false;
  bool _headless = false;
  double _masterVolume = 1.0;
  double _sfxVolume = 1.0;
  double _musicVolume = kDefaultMusicVolume;
  bool _muted = false;
  bool _sfxMuted = false;
  bool _musicMuted = false;
  tsl::ordered_map<std::string, AudioSourceId> _sourceCache;
  Random _pitchRandom;
};

}  // namespace zv
