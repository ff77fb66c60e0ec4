/*
 * Holds the volume and mute state and turns a sound id into a playing voice. playSfx checks that
 * state, asks a lookup for the definition, loads the asset through a cache keyed by path, scales
 * the volume, varies the pitch and starts the voice on the installed engine. An engine has to be
 * set and init awaited first, because effects are refused until then. Mute and volume changes are
 * written to the preferences but do not reach a voice that is already sounding. Engine failures
 * end here, logged or dropped, so a caller sees at most an empty result.
 */
#include "audio/audio_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/music_controller.h"
#include "core/log/log.h"
#include "core/platform/preferences.h"
#include "core/text/format.h"
#include "core/time/clock.h"

namespace zv {
namespace {

constexpr std::string_view kAudioControllerTag = "[AudioController] ";

// A function-local static is built on first use, so the slot is ready however early another static
// object asks for the controller.
std::unique_ptr<AudioController>& audioControllerSlot() {
  static std::unique_ptr<AudioController> controller;
  return controller;
}

template <typename... Args>
void audioControllerSay(fmt::format_string<Args...> format, Args&&... args) {
  log::write(log::Level::Info, std::string(kAudioControllerTag) + fmt::format(format, std::forward<Args>(args)...));
}

// A stored volume as the setters would have kept it: within [0, 1], and the default for a value
// that is not a number (a hand-edited "nan"); "inf" is full volume.
double storedAudioVolume(const Preferences& prefs, std::string_view key, double fallback) {
  const std::optional<double> value = prefs.getDouble(key);
  // NaN has to be caught before the clamp: std::clamp only compares, each comparison with NaN is
  // false, and NaN would come back unchanged. A stored 1.7 becomes 1.0 and -0.2 becomes 0.0.
  if (!value || std::isnan(*value)) return fallback;
  return std::clamp(*value, 0.0, 1.0);
}

AudioController::SfxLookup& defaultSfxLookup() {
  static AudioController::SfxLookup lookup;
  return lookup;
}

}  // namespace

// Pitch variance is presentation only, so it draws from a generator of its own, seeded from the
// clock: no match sequence is ever touched by a sound.
AudioController::AudioController()
    : _pitchRandom(Random::deriveSeed(static_cast<std::uint64_t>(Clock::instance().epochMicros()), "sfx_pitch")) {}

AudioController& AudioController::instance() {
  auto& controller = audioControllerSlot();
  if (!controller) controller = std::make_unique<AudioController>();
  return *controller;
}

// Destroys the old controller, so a reference kept from instance() must not be used after this
// call.
void AudioController::resetInstance() { audioControllerSlot() = std::make_unique<AudioController>(); }

Task<void> AudioController::init() {
  if (_initialized) co_return;
  _headless = false;
  try {
    // Thrown inside the try so that a missing engine takes the same path as one that fails to
    // start: log, load the volumes, stay uninitialised.
    if (!_engine) throw AudioEngineError("no audio engine installed");
    co_await _engine->initialize();
  } catch (const std::exception& e) {
    audioControllerSay("Failed to initialize audio engine: {}", e.what());
    // The stored volumes hold without an engine too: the settings show them, and a volume changed
    // there is saved beside the others as they were, not beside the defaults.
    loadVolumeSettings();
    co_return;
  }
  // Set only once the engine has started, so after a failure init can be called again and makes a
  // full new attempt.
  _initialized = true;
  audioControllerSay("Audio engine initialized");
  loadVolumeSettings();
  audioControllerSay("Volume settings: master={}, sfx={}, music={}, muted={}", formatReal(_masterVolume),
                     formatReal(_sfxVolume), formatReal(_musicVolume), formatFlag(_muted));
}

// The numbers pass through storedAudioVolume, while a missing flag reads as not muted.
void AudioController::loadVolumeSettings() {
  try {
    const auto& prefs = Preferences::instance();
    _masterVolume = storedAudioVolume(prefs, kMasterVolumeKey, 1.0);
    _sfxVolume = storedAudioVolume(prefs, kSfxVolumeKey, 1.0);
    _musicVolume = storedAudioVolume(prefs, kMusicVolumeKey, kDefaultMusicVolume);
    _muted = prefs.getBool(kMutedKey).value_or(false);
    _sfxMuted = prefs.getBool(kSfxMutedKey).value_or(false);
    _musicMuted = prefs.getBool(kMusicMutedKey).value_or(false);
  } catch (const std::exception&) {
    // The values read so far stay; the rest keep what they had.
  }
}

Task<void> AudioController::saveVolumeSettings() {
  try {
    auto& prefs = Preferences::instance();
    prefs.setDouble(kMasterVolumeKey, _masterVolume);
    prefs.setDouble(kSfxVolumeKey, _sfxVolume);
    prefs.setDouble(kMusicVolumeKey, _musicVolume);
    prefs.setBool(kMutedKey, _muted);
    prefs.setBool(kSfxMutedKey, _sfxMuted);
    prefs.setBool(kMusicMutedKey, _musicMuted);
  } catch (const std::exception&) {
    // The change lives in memory only.
  }
  // Makes the function a coroutine; the preferences are written without suspending, so there is
  // nothing else here to await.
  co_return;
}

void AudioController::setDefaultSfxLookup(SfxLookup lookup) { defaultSfxLookup() = std::move(lookup); }

std::optional<SfxPlayback> AudioController::lookUp(std::string_view id) const {
  // A lookup of the controller's own replaces the default entirely: when it finds nothing, the
  // default is not asked as a second chance.
  if (_sfxLookup) return _sfxLookup(id);
  if (const SfxLookup& fallback = defaultSfxLookup()) return fallback(id);
  return std::nullopt;
}

Task<std::optional<VoiceHandle>> AudioController::playSfx(std::string id) {
  // The mute flags are read only here, at the start of a sound. Muting later does not silence a
  // voice that is playing; stopHandle has to end it.
  if (!_initialized || _muted || _sfxMuted) {
    audioControllerSay("Cannot play \"{}\": init={}, headless={}, muted={}", id, formatFlag(_initialized),
                       formatFlag(_headless), formatFlag(_muted));
    co_return std::nullopt;
  }
  const auto definition = lookUp(id);
  if (!definition) {
    audioControllerSay("SFX definition not found: {}", id);
    co_return std::nullopt;
  }
  audioControllerSay("Playing SFX: {} -> {}", id, definition->assetPath);
  co_return co_await playSfxFromDefinition(*definition);
}

Task<std::optional<VoiceHandle>> AudioController::playSfxFromDefinition(SfxPlayback definition) {
  if (definition.assetPath.empty()) {
    audioControllerSay("SFX {} has no asset path", definition.id);
    co_return std::nullopt;
  }
  const auto source = co_await getOrLoadSource(definition.assetPath);
  if (!source) {
    audioControllerSay("Source load returned null for {}, cannot play", definition.id);
    co_return std::nullopt;
  }
  // The three levels multiply: a definition at 0.8 with effects at 0.5 and master at 0.5 plays at
  // 0.2.
  const double volume = definition.volume * _sfxVolume * _masterVolume;
  const double speed = applyPitchVariance(definition.pitch, definition.pitchVariance);
  audioControllerSay("Playing {}: vol={}, pitch={}", definition.id, formatReal(volume), formatReal(speed));
  try {
    const VoiceHandle handle = _engine->play(*source, volume, definition.loop);
    // 1.0 is the speed a new voice already has, so the extra call is made only for a changed
    // pitch.
    if (speed != 1.0) _engine->setRelativePlaySpeed(handle, speed);
    audioControllerSay("SFX {} playing successfully (handle={})", definition.id, handle);
    // A played effect shows that the engine works now, which makes it the moment to retry music
    // that failed to load or start earlier.
    MusicController::instance().requestPendingContextRetry();
    co_return handle;
  } catch (const std::exception& e) {
    audioControllerSay("FAILED to play SFX {}: {}", definition.id, e.what());
    co_return std::nullopt;
  }
}

double AudioController::applyPitchVariance(double pitch, double variance) {
  // Written as a negation so that a NaN variance also returns the plain pitch. No random number is
  // drawn in that case.
  if (!(variance > 0)) return pitch;
  // The draw is stretched from 0..1 to -1..1 before scaling: a draw of 0.75 gives 0.5, so pitch
  // 1.0 with variance 0.1 plays at 1.05.
  return pitch + (_pitchRandom.nextDouble() * 2 - 1) * variance;
}

// The path is a reference used after the await, so the caller must keep the string alive until the
// task ends; playSfxFromDefinition does so by holding the definition in its own frame.
Task<std::optional<AudioSourceId>> AudioController::getOrLoadSource(const std::string& path) {
  if (const auto it = _sourceCache.find(path); it != _sourceCache.end()) {
    audioControllerSay("Using cached source: {}", path);
    co_return it->second;
  }
  audioControllerSay("Loading new audio source: {}", path);
  try {
    const AudioSourceId source = co_await _engine->loadSource(path);
    // Only a successful load is remembered, so a path that failed is tried again at the next
    // request.
    _sourceCache[path] = source;
    audioControllerSay("Successfully loaded: {}", path);
    co_return source;
  } catch (const std::exception& e) {
    audioControllerSay("FAILED to load audio source: {} \u2014 {}", path, e.what());
    co_return std::nullopt;
  }
}

Task<void> AudioController::stopHandle(VoiceHandle handle) {
  if (!_initialized) co_return;
  try {
    _engine->stop(handle);
  } catch (const std::exception&) {
    // A voice that is already gone needs no stopping.
  }
}

Task<void> AudioController::toggleMute() {
  _muted = !_muted;
  co_await saveVolumeSettings();
}

Task<void> AudioController::toggleSfxMute() {
  _sfxMuted = !_sfxMuted;
  co_await saveVolumeSettings();
}

Task<void> AudioController::toggleMusicMute() {
  _musicMuted = !_musicMuted;
  co_await saveVolumeSettings();
}

Task<void> AudioController::setMasterVolume(double value) {
  // Checked first because std::clamp would let NaN through, and it would then spoil each product
  // the volume enters.
  if (std::isnan(value)) co_return;
  _masterVolume = std::clamp(value, 0.0, 1.0);
  co_await saveVolumeSettings();
}

Task<void> AudioController::setSfxVolume(double value) {
  if (std::isnan(value)) co_return;
  _sfxVolume = std::clamp(value, 0.0, 1.0);
  co_await saveVolumeSettings();
}

Task<void> AudioController::setMusicVolume(double value) {
  if (std::isnan(value)) co_return;
  _musicVolume = std::clamp(value, 0.0, 1.0);
  co_await saveVolumeSettings();
}

}  // namespace zv
