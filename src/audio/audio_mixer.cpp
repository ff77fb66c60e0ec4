/*
 * Mixes the loaded sounds in software and adapts that mixer to the engine interface. Game code
 * adds sources and starts voices, while the output device pulls render, which adds each voice into
 * one buffer, moves it on and drops it when it ends. One mutex guards the source and voice tables,
 * because render may run on another thread than the calls that change them. MixerAudioEngine
 * creates the mixer in initialize, at the rate the device reports, and hands it to the device.
 * Before that, loading and playing throw, and calls on a voice do nothing.
 */
#include "audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "core/assets/asset_bundle.h"

namespace zv {

// The rate is a divisor in mixVoice, so zero or a negative value is replaced here once and for
// all.
AudioMixer::AudioMixer(int outputRate) : _outputRate(outputRate > 0 ? outputRate : 48000) {}

AudioSourceId AudioMixer::addSource(PcmSound sound) {
  std::lock_guard lock(_mutex);
  const AudioSourceId id = _nextSource++;
  // Shared and const: each voice points at the same samples, so playing a sound many times copies
  // no audio.
  _sources[id] = std::make_shared<const PcmSound>(std::move(sound));
  return id;
}

std::int64_t AudioMixer::sourceLengthMicros(AudioSourceId source) const {
  std::lock_guard lock(_mutex);
  const auto it = _sources.find(source);
  if (it == _sources.end()) throw AudioEngineError("unknown audio source " + std::to_string(source));
  return it->second->lengthMicros();
}

VoiceHandle AudioMixer::play(AudioSourceId source, double volume, bool looping) {
  std::lock_guard lock(_mutex);
  const auto it = _sources.find(source);
  if (it == _sources.end()) throw AudioEngineError("unknown audio source " + std::to_string(source));
  Voice voice;
  voice.sound = it->second;
  // No upper bound is set here, since render clips the finished sum. A negative volume becomes
  // silence, and so does NaN, because std::max keeps its first argument when the comparison is
  // false.
  voice.volume = std::max(0.0, volume);
  voice.looping = looping;
  const VoiceHandle handle = _nextVoice++;
  _voices.emplace(handle, std::move(voice));
  return handle;
}

void AudioMixer::stop(VoiceHandle voice) {
  std::lock_guard lock(_mutex);
  _voices.erase(voice);
}

void AudioMixer::setVolume(VoiceHandle voice, double volume) {
  std::lock_guard lock(_mutex);
  const auto it = _voices.find(voice);
  if (it == _voices.end()) return;
  it->second.volume = std::max(0.0, volume);
  // Ends a running fade; otherwise the next rendered frame would move the volume on from the value
  // just set.
  it->second.fadeFramesLeft = 0;
}

void AudioMixer::fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) {
  std::lock_guard lock(_mutex);
  const auto it = _voices.find(voice);
  if (it == _voices.end()) return;
  auto& v = it->second;
  // Fades are counted in output frames: 500 ms at 48000 Hz is 24000 frames.
  const std::int64_t frames = durationMs * _outputRate / 1000;
  v.fadeTarget = std::max(0.0, target);
  if (frames <= 0) {
    v.volume = v.fadeTarget;
    v.fadeFramesLeft = 0;
    return;
  }
  v.fadeFramesLeft = frames;
  // The fade starts from the present volume, so one that replaces another halfway does not jump.
  // From 0.0 to 0.6 over 24000 frames the step is 0.000025.
  v.fadeStep = (v.fadeTarget - v.volume) / static_cast<double>(frames);
}

// The voice keeps its position; the new speed counts from the next render, where mixVoice works
// out its step.
void AudioMixer::setSpeed(VoiceHandle voice, double speed) {
  std::lock_guard lock(_mutex);
  const auto it = _voices.find(voice);
  // A speed of zero or less would never finish the voice; such a request keeps normal speed.
  if (it != _voices.end()) it->second.speed = speed > 0 && std::isfinite(speed) ? speed : 1.0;
}

// A voice counts as playing until stop or render removes it, even when its volume is zero.
bool AudioMixer::isPlaying(VoiceHandle voice) const {
  std::lock_guard lock(_mutex);
  return _voices.count(voice) != 0;
}

std::size_t AudioMixer::playingCount() const {
  std::lock_guard lock(_mutex);
  return _voices.size();
}

// Runs with the mutex held by render, so it must not call a method that locks it again.
bool AudioMixer::mixVoice(Voice& voice, float* out, std::size_t frames) const {
  const PcmSound& sound = *voice.sound;
  const std::size_t length = sound.frames();
  // An empty sound ends at once, even when looping; there is no frame to read and the wrap below
  // would divide by zero.
  if (length == 0) return false;
  // Source frames per output frame: a 44100 Hz sound at normal speed on a 48000 Hz output advances
  // by 0.91875.
  const double step = voice.speed * sound.sampleRate / _outputRate;
  const bool stereo = sound.channels == 2;
  for (std::size_t f = 0; f < frames; ++f) {
    if (voice.position >= static_cast<double>(length)) {
      if (!voice.looping) return false;
      // Keeps the part that ran past the end, so the loop stays in time: position 100.5 in a sound
      // of 100 frames continues at 0.5.
      voice.position = std::fmod(voice.position, static_cast<double>(length));
    }
    const auto i = static_cast<std::size_t>(voice.position);
    const double frac = voice.position - static_cast<double>(i);
    // The last frame blends into the first when looping, which avoids a click at the seam, and
    // into itself otherwise, so nothing is read beyond the samples.
    const std::size_t j = i + 1 < length ? i + 1 : (voice.looping ? 0 : i);
    const auto at = [&](std::size_t frame, int channel) {
      return static_cast<double>(sound.samples[frame * sound.channels + (stereo ? channel : 0)]);
    };
    // Linear interpolation between neighbours: 0.2 and 0.6 with a fraction of 0.25 give 0.3. A
    // sound that is not stereo reads channel 0 for both sides.
    const double left = at(i, 0) + (at(j, 0) - at(i, 0)) * frac;
    const double right = at(i, 1) + (at(j, 1) - at(i, 1)) * frac;
    out[2 * f] += static_cast<float>(left * voice.volume);
    out[2 * f + 1] += static_cast<float>(right * voice.volume);
    if (voice.fadeFramesLeft > 0) {
      // The last frame of a fade takes the target itself, so rounding in the added steps leaves no
      // remainder.
      voice.volume = --voice.fadeFramesLeft == 0 ? voice.fadeTarget : std::max(0.0, voice.volume + voice.fadeStep);
    }
    voice.position += step;
  }
  // A one-shot voice that reaches its end exactly with this block is reported now, not at the next
  // render.
  return voice.looping || voice.position < static_cast<double>(length);
}

void AudioMixer::render(float* out, std::size_t frames) {
  // The voices are added to the buffer, so it has to start silent; with no voices it stays that
  // way.
  std::fill(out, out + 2 * frames, 0.0F);
  std::lock_guard lock(_mutex);
  for (auto it = _voices.begin(); it != _voices.end();) {
    if (mixVoice(it->second, out, frames)) {
      ++it;
    } else {
      it = _voices.erase(it);
    }
  }
  // Clipped only after all voices are summed, so loud voices of opposite sign can still cancel
  // out.
  for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0F, 1.0F);
}

MixerAudioEngine::MixerAudioEngine(std::unique_ptr<AudioOutput> output) : _output(std::move(output)) {}

Task<void> MixerAudioEngine::initialize() {
  if (!_output) throw AudioEngineError("no audio output");
  auto mixer = std::make_shared<AudioMixer>(_output->open());
  _output->start(mixer);
  // Stored last: if the device fails to open or start, a first initialize leaves _mixer null and
  // the engine still counts as uninitialised.
  _mixer = std::move(mixer);
  co_return;
}

AudioMixer& MixerAudioEngine::requireMixer() const {
  if (!_mixer) throw AudioEngineError("audio engine not initialized");
  return *_mixer;
}

Task<AudioSourceId> MixerAudioEngine::loadSource(std::string path) {
  auto& mixer = requireMixer();
  const auto bytes = AssetBundle::instance().loadBytes(path);
  if (!bytes) throw AudioEngineError("asset not found: " + path);
  // Decoding finishes before addSource takes the lock, so a large file does not hold up render.
  // Each call adds a new source; reuse is left to the callers' caches.
  co_return mixer.addSource(decodeWav(*bytes));
}

VoiceHandle MixerAudioEngine::play(AudioSourceId source, double volume, bool looping) {
  return requireMixer().play(source, volume, looping);
}

void MixerAudioEngine::stop(VoiceHandle voice) {
  if (_mixer) _mixer->stop(voice);
}

void MixerAudioEngine::setVolume(VoiceHandle voice, double volume) {
  if (_mixer) _mixer->setVolume(voice, volume);
}

void MixerAudioEngine::fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) {
  if (_mixer) _mixer->fadeVolume(voice, target, durationMs);
}

void MixerAudioEngine::setRelativePlaySpeed(VoiceHandle voice, double speed) {
  if (_mixer) _mixer->setSpeed(voice, speed);
}

std::int64_t MixerAudioEngine::sourceLengthMicros(AudioSourceId source) const {
  return requireMixer().sourceLengthMicros(source);
}

bool MixerAudioEngine::isValidVoice(VoiceHandle voice) const { return _mixer && _mixer->isPlaying(voice); }

}  // namespace zv
