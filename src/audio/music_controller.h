#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "audio/audio_engine.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/random/random.h"

namespace zv {

// An optional layer of a music context; only its volume factor is kept.
struct MusicLayer {
  double volume = 0.4;

  // Throws JsonTypeError on a member of the wrong kind.
  static MusicLayer fromJson(const Json& object);
};

// A named set of tracks with how they loop, their volume and the fade used when the music
// switches to them.
struct MusicContext {
  static constexpr std::int64_t kDefaultCrossfadeMs = 2000;

  std::string name;
  std::vector<std::string> tracks;  // as written in the file
  bool loop = true;
  double volume = 0.5;
  std::int64_t crossfadeMs = kDefaultCrossfadeMs;
  tsl::ordered_map<std::string, MusicLayer> layers;

  // Throws JsonTypeError on a member of the wrong kind.
  static MusicContext fromJson(std::string name, const Json& object);
};

// The background music: named contexts from "assets/audio/music_config.json". Switching fades
// the old music out, then a random track of the new context in; a looping context of several
// tracks moves on by itself, starting the next, different track 2000 ms before the current one
// ends and cross-fading the two. Plays through the audio controller's engine and volumes.
// When switches overlap, the last one wins and exactly one music voice remains.
class MusicController {
 public:
  static constexpr std::string_view kConfigPath = "assets/audio/music_config.json";
  static constexpr std::string_view kMusicFolder = "assets/audio/music/";
  static constexpr std::int64_t kTrackLeadMs = 2000;
  static constexpr std::int64_t kTrackCrossfadeMs = 2000;
  static constexpr std::int64_t kStopFadeMs = 1500;
  static constexpr std::int64_t kTrackEndPollMs = 1000;

  MusicController();
  MusicController(const MusicController&) = delete;  // owns timers and running steps
  MusicController& operator=(const MusicController&) = delete;
  ~MusicController();

  // App-only: the one music player of the app's speakers, driven by the screens.
  static MusicController& instance();
  // Disposes the current controller and starts afresh (tests).
  static void resetInstance();

  // The scheduler that times fades and track changes; install before the first switch.
  void setScheduler(Scheduler& scheduler) { _scheduler = &scheduler; }
  // Fixes the track choice sequence (tests and tools).
  void seedRandom(std::uint64_t seed) { _random = Random::derive(seed, "music"); }

  // Loads the configuration once; a faulty file keeps the contexts read before the fault.
  Task<void> init();
  Task<void> setContext(std::string name);
  // Starts a context whose start failed again, once no music voice is set.
  Task<void> retryPendingContext();
  // Runs `retryPendingContext` without waiting for it (after each sound effect that played).
  void requestPendingContextRetry();
  // Fades the music out over 1500 ms and forgets the context.
  Task<void> stop();
  // Re-applies the volumes and mute flags to the playing voices at once.
  void updateVolume();
  // Ends timers and running steps and silences every music voice at once.
  void dispose();

  bool isInitialized() const { return _initialized; }
  const tsl::ordered_map<std::string, MusicContext>& contexts() const { return _contexts; }
  const std::optional<std::string>& currentContext() const { return _currentContext; }
  const std::optional<std::string>& currentTrack() const { return _currentTrack; }
  const std::optional<std::string>& pendingContext() const { return _pendingContext; }
  std::optional<VoiceHandle> currentVoice() const { return _currentVoice; }
  bool hasTrackEndTimer() const { return _trackEndTimer.isActive(); }

  // "assets/…" as written, anything else inside the music folder.
  static std::string resolveTrackPath(std::string_view track);

 private:
  AudioEngine* engine() const;
  double volumeFor(double factor) const;
  Task<void> startTrack(AudioSourceId source, MusicContext context, std::int64_t fadeMs);
  void scheduleNextTrack(AudioSourceId source, const MusicContext& context);
  Task<void> transitionToNextTrack(MusicContext context);
  Task<std::optional<AudioSourceId>> getOrLoadSource(const std::string& path);
  Task<void> fadeOutCurrent(std::int64_t durationMs);
  std::optional<std::string> pickRandomTrack(const std::vector<std::string>& tracks,
                                             const std::optional<std::string>& excluded);
  void cancelTrackEndTimer() { _trackEndTimer.cancel(); }
  void stopAllLayers();
  // Fades a voice that is being replaced to silence and stops it once the fade is over.
  void retireVoice(VoiceHandle voice, std::int64_t fadeMs);
  void stopQuietly(VoiceHandle voice);

  Scheduler* _scheduler = nullptr;
  tsl::ordered_map<std::string, MusicContext> _contexts;
  Random _random;
  bool _initialized = false;
  std::optional<std::string> _currentContext;
  std::optional<VoiceHandle> _currentVoice;
  std::optional<std::string> _currentTrack;
  Timer _trackEndTimer;
  std::optional<std::string> _pendingContext;
  tsl::ordered_map<std::string, VoiceHandle> _layerVoices;
  tsl::ordered_map<std::string, AudioSourceId> _layerSources;
  tsl::ordered_map<std::string, AudioSourceId> _musicSources;
  tsl::ordered_map<VoiceHandle, Timer> _retiringVoices;
  // Bumped by every switch and stop, so that a switch still fading out knows when a later one
  // has taken over.
  std::uint64_t _generation = 0;
  TaskScope _tasks;
};

}  // namespace zv
