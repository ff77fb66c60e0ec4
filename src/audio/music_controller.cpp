/*
 * Plays one music context at a time, choosing tracks at random from a configuration read by init.
 * setContext loads the new track, fades the old voice out and starts the new one; for a looping
 * context with several tracks, a timer then leads to transitionToNextTrack, which overlaps the two
 * voices. These coroutines suspend while loading and fading, so _generation or the current context
 * is compared afterwards to see whether a later request took over. Volumes, mute flags and the
 * engine come from AudioController, which must be initialised first, and a scheduler must be set
 * before the first switch.
 */
#include "audio/music_controller.h"

#include <cassert>
#include <exception>
#include <memory>

#include "audio/audio_controller.h"
#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/text/format.h"
#include "core/time/clock.h"

namespace zv {
namespace {

constexpr std::string_view kMusicControllerTag = "[MusicController] ";

std::unique_ptr<MusicController>& musicControllerSlot() {
  static std::unique_ptr<MusicController> controller;
  return controller;
}

template <typename... Args>
void musicControllerSay(fmt::format_string<Args...> format, Args&&... args) {
  log::write(log::Level::Info, std::string(kMusicControllerTag) + fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace

MusicLayer MusicLayer::fromJson(const Json& object) {
  const JsonReader reader(object, "MusicLayer");
  // The layer's tracks and fades are checked for their kind; the program plays no layers.
  (void)reader.textList("tracks");
  (void)reader.optionalReal("fade_in_ms");
  (void)reader.optionalReal("fade_out_ms");
  // A layer without a volume of its own gets 0.4, a little below the 0.5 a context falls back to.
  return MusicLayer{reader.real("volume", 0.4)};
}

MusicContext MusicContext::fromJson(std::string name, const Json& object) {
  const JsonReader reader(object, "MusicContext");
  MusicContext context;
  context.name = std::move(name);
  context.tracks = reader.textList("tracks");
  context.loop = reader.flag("loop", true);
  context.volume = reader.real("volume", 0.5);
  context.crossfadeMs = reader.integer("crossfade_ms", kDefaultCrossfadeMs);
  // Kept in a local because items() only refers to the object it walks, which has to outlive the
  // loop.
  const Json layers = reader.map("layers");
  for (const auto& [layerName, layer] : layers.items()) {
    // The key is put into the error, so a bad entry is reported under its own name, such as
    // layers.drums.
    if (!layer.is_object()) reader.fail("layers." + layerName, "map", layer);
    context.layers[layerName] = MusicLayer::fromJson(layer);
  }
  return context;
}

MusicController::MusicController()
    : _random(Random::deriveSeed(static_cast<std::uint64_t>(Clock::instance().epochMicros()), "music")) {}

// Voices are not touched here: at process exit the audio controller may already be gone.
MusicController::~MusicController() { _tasks.cancelAll(); }

MusicController& MusicController::instance() {
  auto& controller = musicControllerSlot();
  if (!controller) controller = std::make_unique<MusicController>();
  return *controller;
}

void MusicController::resetInstance() {
  // The destructor leaves voices alone, so the old controller is disposed first; otherwise its
  // music would play on with nobody holding the handle.
  if (auto& controller = musicControllerSlot()) controller->dispose();
  musicControllerSlot() = std::make_unique<MusicController>();
}

// Asked for at each use and not stored, so a replaced engine is picked up. The result is null
// while none is installed.
AudioEngine* MusicController::engine() const { return AudioController::instance().engine(); }

std::string MusicController::resolveTrackPath(std::string_view track) {
  // A search limited to position 0 is a prefix test. A track that starts with assets/ is taken as
  // a full path; a bare theme.wav is looked for in kMusicFolder.
  if (track.rfind("assets/", 0) == 0) return std::string(track);
  return std::string(kMusicFolder) + std::string(track);
}

double MusicController::volumeFor(double factor) const {
  const auto& audio = AudioController::instance();
  // Muted music is played at zero, not stopped, so updateVolume can bring it back at the place it
  // has reached.
  if (audio.isMuted() || audio.isMusicMuted()) return 0.0;
  // A context at 0.5 with music at 0.6 and master at 1.0 plays at 0.3.
  return factor * audio.musicVolume() * audio.masterVolume();
}

Task<void> MusicController::init() {
  if (_initialized) co_return;
  try {
    const auto text = AssetBundle::instance().loadText(kConfigPath);
    if (!text) throw std::runtime_error(std::string(kConfigPath) + " is missing");
    const Json config = parseJson(*text);
    const JsonReader reader(config, std::string(kConfigPath));
    const Json entries = reader.map("contexts");
    for (const auto& [name, object] : entries.items()) {
      if (!object.is_object()) reader.fail("contexts." + name, "map", object);
      try {
        // Contexts are stored one by one, so those read before a faulty entry remain usable.
        _contexts[name] = MusicContext::fromJson(name, object);
      } catch (const JsonTypeError& e) {
        // Adds the file and the context's key to the error, because fromJson knows only the place
        // inside its own object.
        throw e.nestedIn(std::string(kConfigPath), "contexts." + name);
      }
    }
    _initialized = true;
    musicControllerSay("Loaded {} music contexts", _contexts.size());
  } catch (const std::exception& e) {
    musicControllerSay("Failed to load music config: {}", e.what());
    // A failed load counts as done too: the file is not read again, and a context that was not
    // loaded is answered by the not-found message in setContext.
    _initialized = true;
  }
}

Task<void> MusicController::setContext(std::string name) {
  if (!AudioController::instance().isInitialized()) co_return;
  if (_currentContext == name) co_return;
  musicControllerSay("setContext: {} (current: {})", name, _currentContext.value_or("null"));
  const auto found = _contexts.find(name);
  if (found == _contexts.end()) {
    musicControllerSay("Music context not found: {}", name);
    co_return;
  }
  assert(_scheduler != nullptr && "the music needs a scheduler before its first switch");
  // A copy, because it is used after several suspensions and must not depend on the map entry
  // staying as it is.
  const MusicContext context = found->second;
  // This number is the ticket of the switch. Each later setContext that gets this far, stop or
  // dispose raises _generation, and a coroutine that wakes to find a different number leaves the
  // state alone.
  const std::uint64_t generation = ++_generation;
  stopAllLayers();
  // The old track's timer must not start another track of the old context while this switch is
  // loading or fading.
  cancelTrackEndTimer();

  // Nothing is excluded here, so a new context may open with the track that was already playing.
  const auto track = pickRandomTrack(context.tracks, std::nullopt);
  if (track && !track->empty()) {
    musicControllerSay("Playing track: {} for context {}", *track, name);
    // Loaded before the fade, so the old music covers the loading time and is not lost if the load
    // fails.
    const auto source = co_await getOrLoadSource(resolveTrackPath(*track));
    if (generation != _generation) co_return;
    if (!source) {
      // The old music plays on; the context is tried again after the next sound effect.
      _currentContext = name;
      _pendingContext = name;
      co_return;
    }
    // Waits for the whole fade, so the old voice is silent and stopped before the new one starts.
    // Only changes of track within a context overlap.
    co_await fadeOutCurrent(context.crossfadeMs);
    if (generation != _generation) co_return;  // a later switch or stop took over
    // Recorded after the fade, once it is certain that no later request took over.
    _currentContext = name;
    _currentTrack = *track;
    co_await startTrack(*source, context, context.crossfadeMs);
    co_return;
  }
  musicControllerSay("No tracks for context {}, stopping music", name);
  co_await fadeOutCurrent(context.crossfadeMs);
  if (generation != _generation) co_return;
  // An empty context is still recorded as current, so asking for it again does nothing.
  _currentContext = name;
}

Task<void> MusicController::startTrack(AudioSourceId source, MusicContext context, std::int64_t fadeMs) {
  const double target = volumeFor(context.volume);
  // The engine repeats a single track by itself. With several tracks the voice must end, so that
  // scheduleNextTrack can move on to another; a context that does not loop plays one track once.
  const bool engineLooping = context.loop && context.tracks.size() <= 1;
  musicControllerSay("Playing music: targetVol={}, fadeMs={}, loop={}, tracks={}", formatReal(target), fadeMs,
                     formatFlag(engineLooping), context.tracks.size());
  try {
    auto* audio = engine();
    if (audio == nullptr) throw AudioEngineError("no audio engine installed");
    // Started silent and then faded up, so no sound is heard at full level before the fade takes
    // hold.
    const VoiceHandle voice = audio->play(source, 0.0, engineLooping);
    _currentVoice = voice;
    audio->fadeVolume(voice, target, fadeMs);
    musicControllerSay("Music playing successfully, handle={}, fading to {} over {}ms", voice, formatReal(target),
                       fadeMs);
    if (context.loop && context.tracks.size() > 1) scheduleNextTrack(source, context);
  } catch (const std::exception& e) {
    musicControllerSay("Failed to play music track: {}", e.what());
    // Left for requestPendingContextRetry, which runs after a sound effect has played.
    _pendingContext = context.name;
  }
  co_return;
}

void MusicController::scheduleNextTrack(AudioSourceId source, const MusicContext& context) {
  cancelTrackEndTimer();
  // Captures the context by value: the timer fires after startTrack has returned and its parameter
  // is gone.
  auto transition = [this, context] { _tasks.spawn(transitionToNextTrack(context), "music track change"); };
  std::int64_t lengthMs = 0;
  try {
    // From microseconds to the timer's milliseconds, rounded down: 90500900 becomes 90500.
    lengthMs = engine()->sourceLengthMicros(source) / 1000;
  } catch (const std::exception& e) {
    musicControllerSay("Could not get track length, falling back to poll: {}", e.what());
    // Without a length the end cannot be timed, so the voice is checked every kTrackEndPollMs and
    // the next track starts once it is no longer valid. This leaves a gap of up to one interval
    // and no overlap.
    _trackEndTimer = Timer::periodic(*_scheduler, kTrackEndPollMs, [this, transition] {
      if (!_currentVoice) {
        _trackEndTimer.cancel();
        return;
      }
      try {
        if (engine()->isValidVoice(*_currentVoice)) return;
        _trackEndTimer.cancel();
        transition();
      } catch (const std::exception&) {
        _trackEndTimer.cancel();
      }
    });
    return;
  }
  if (lengthMs > kTrackLeadMs) {
    musicControllerSay("Track length: {}ms, scheduling next track in {}ms", lengthMs, lengthMs - kTrackLeadMs);
    // Fires kTrackLeadMs before the end, so the old track still has sound left to fade while the
    // next one comes in.
    _trackEndTimer = Timer::oneShot(*_scheduler, lengthMs - kTrackLeadMs, transition);
  } else {
    // Too short for the lead: the next track starts when this one ends.
    _trackEndTimer = Timer::oneShot(*_scheduler, lengthMs, transition);
  }
}

Task<void> MusicController::transitionToNextTrack(MusicContext context) {
  // The timer may have fired just before a switch or stop, and the context it was set for need not
  // be current any more.
  if (_currentContext != context.name) co_return;
  // The track now playing is excluded, so a context with different tracks does not play the same
  // one twice in a row.
  const auto track = pickRandomTrack(context.tracks, _currentTrack);
  if (!track) co_return;
  musicControllerSay("Transitioning to next track: {} (crossfade {}ms)", *track, kTrackCrossfadeMs);
  const auto source = co_await getOrLoadSource(resolveTrackPath(*track));
  if (!source) co_return;  // the current track plays out and the music then stops
  // Checked again because the context may have changed during the load; nothing has been altered
  // up to this point.
  if (_currentContext != context.name) co_return;
  // The handle is cleared as it is handed over, so later fades and volume changes act on the new
  // voice and leave the retiring one to its fade.
  if (_currentVoice) retireVoice(*std::exchange(_currentVoice, std::nullopt), kTrackCrossfadeMs);
  _currentTrack = *track;
  co_await startTrack(*source, context, kTrackCrossfadeMs);
}

// Fades a voice without making the caller wait, unlike fadeOutCurrent. The timer stops it when the
// fade is over, since a voice at zero volume would otherwise keep running.
void MusicController::retireVoice(VoiceHandle voice, std::int64_t fadeMs) {
  try {
    engine()->fadeVolume(voice, 0.0, fadeMs);
  } catch (const std::exception&) {
    // The voice may already have ended.
  }
  // Held under the voice's handle, so dispose can find and stop voices that are still fading.
  _retiringVoices[voice] = Timer::oneShot(*_scheduler, fadeMs, [this, voice] {
    stopQuietly(voice);
    _retiringVoices.erase(voice);
  });
}

void MusicController::stopQuietly(VoiceHandle voice) {
  try {
    if (auto* audio = engine()) audio->stop(voice);
  } catch (const std::exception&) {
    // Stopping a voice that already ended is no fault.
  }
}

Task<std::optional<AudioSourceId>> MusicController::getOrLoadSource(const std::string& path) {
  if (const auto it = _musicSources.find(path); it != _musicSources.end()) {
    musicControllerSay("Using cached source: {}", path);
    co_return it->second;
  }
  musicControllerSay("Loading music source: {}", path);
  try {
    auto* audio = engine();
    if (audio == nullptr) throw AudioEngineError("no audio engine installed");
    const AudioSourceId source = co_await audio->loadSource(path);
    // Failures are not cached, so a retry of the context really loads the file again.
    _musicSources[path] = source;
    musicControllerSay("Successfully loaded music source: {}", path);
    co_return source;
  } catch (const std::exception& e) {
    musicControllerSay("Failed to load music source: {} ({})", path, e.what());
    co_return std::nullopt;
  }
}

Task<void> MusicController::fadeOutCurrent(std::int64_t durationMs) {
  if (!_currentVoice) co_return;
  const VoiceHandle voice = *_currentVoice;
  try {
    engine()->fadeVolume(voice, 0.0, durationMs);
  } catch (const std::exception&) {
    // Fades of a voice that ended meanwhile change nothing.
  }
  co_await _scheduler->delay(durationMs);
  stopQuietly(voice);
  // Another voice may have been started during the delay; its handle must survive.
  if (_currentVoice == voice) _currentVoice.reset();
}

std::optional<std::string> MusicController::pickRandomTrack(const std::vector<std::string>& tracks,
                                                            const std::optional<std::string>& excluded) {
  if (tracks.empty()) return std::nullopt;
  // With a single track the exclusion is ignored, as there is nothing else to play.
  if (tracks.size() == 1) return tracks.front();
  std::vector<std::string> candidates;
  for (const auto& track : tracks)
    if (!excluded || track != *excluded) candidates.push_back(track);
  // If the list holds nothing but copies of the excluded track, the full list is used, so the pool
  // is not empty when the index is drawn.
  const auto& pool = candidates.empty() ? tracks : candidates;
  return pool[static_cast<std::size_t>(_random.nextInt(static_cast<std::int64_t>(pool.size())))];
}

Task<void> MusicController::retryPendingContext() {
  if (!_pendingContext || _currentVoice) co_return;
  // Taken out before setContext runs, which may set it again if this attempt fails too; clearing
  // it afterwards would lose that request.
  const std::string name = *std::exchange(_pendingContext, std::nullopt);
  // After a failed load the name is already recorded as current, and setContext would return at
  // once without this reset.
  _currentContext.reset();
  musicControllerSay("Retrying pending music context: {}", name);
  co_await setContext(name);
}

void MusicController::requestPendingContextRetry() {
  if (!_pendingContext || _currentVoice) return;
  // Spawned, not awaited, so the sound effect that triggers the retry does not wait for a track to
  // load. The condition above is repeated in the task, since it may run later.
  _tasks.spawn(retryPendingContext(), "music context retry");
}

Task<void> MusicController::stop() {
  // Makes a switch that is still loading or fading give up when it wakes, so it cannot start music
  // after the stop.
  const std::uint64_t generation = ++_generation;
  cancelTrackEndTimer();
  stopAllLayers();
  if (_currentVoice) {
    const VoiceHandle voice = *_currentVoice;
    try {
      engine()->fadeVolume(voice, 0.0, kStopFadeMs);
    } catch (const std::exception&) {
      // Nothing to fade.
    }
    co_await _scheduler->delay(kStopFadeMs);
    stopQuietly(voice);
    if (_currentVoice == voice) _currentVoice.reset();
  }
  if (generation != _generation) co_return;  // a switch after this stop owns the state now
  _currentContext.reset();
  _currentTrack.reset();
}

// startTrack works out its target only once, so this has to be called after a volume or mute
// change for playing music to follow. With AudioMixer, setting the volume also ends a running
// fade, and the voice goes straight to the new level.
void MusicController::updateVolume() {
  if (!_currentVoice || !_currentContext) return;
  const auto found = _contexts.find(*_currentContext);
  if (found == _contexts.end()) return;
  const MusicContext& context = found->second;
  try {
    engine()->setVolume(*_currentVoice, volumeFor(context.volume));
  } catch (const std::exception&) {
    // The voice may have ended.
  }
  for (const auto& [layerName, voice] : _layerVoices) {
    const auto layer = context.layers.find(layerName);
    if (layer == context.layers.end()) continue;
    try {
      engine()->setVolume(voice, volumeFor(layer->second.volume));
    } catch (const std::exception&) {
      // The layer voice may have ended.
    }
  }
}

void MusicController::stopAllLayers() {
  for (const auto& [layerName, voice] : _layerVoices) stopQuietly(voice);
  _layerVoices.clear();
  _layerSources.clear();
}

void MusicController::dispose() {
  // Raised and followed by cancelAll before any voice is stopped, so no waiting coroutine can
  // start a new one in between.
  ++_generation;
  _tasks.cancelAll();
  cancelTrackEndTimer();
  // Voices are stopped at once, without fades, and before the map is cleared, because it holds the
  // only handles to them.
  for (const auto& [voice, timer] : _retiringVoices) stopQuietly(voice);
  _retiringVoices.clear();
  stopAllLayers();
  if (_currentVoice) stopQuietly(*std::exchange(_currentVoice, std::nullopt));
}

}  // namespace zv
