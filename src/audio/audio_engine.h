#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/async/task.h"

namespace zv {

// One loaded sound asset; it can be played any number of times.
using AudioSourceId = std::uint64_t;
// One playing sound, as the engine numbers it.
using VoiceHandle = std::int64_t;

// Every failure of an engine operation.
class AudioEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The platform's audio engine, owned by the audio controller and shared with the music.
// Operations on a voice that has ended or never existed do nothing.
class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  // Throws AudioEngineError when no output can be opened.
  virtual Task<void> initialize() = 0;
  // Loads the asset at an asset path ("assets/audio/sfx/click.wav"); throws AudioEngineError.
  virtual Task<AudioSourceId> loadSource(std::string path) = 0;
  // Starts a new voice of a loaded source; throws AudioEngineError.
  virtual VoiceHandle play(AudioSourceId source, double volume, bool looping) = 0;
  virtual void stop(VoiceHandle voice) = 0;
  virtual void setVolume(VoiceHandle voice, double volume) = 0;
  // Returns at once; the engine moves the volume to `target` over `durationMs`.
  virtual void fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) = 0;
  // 1.0 is normal speed; the pitch moves with it.
  virtual void setRelativePlaySpeed(VoiceHandle voice, double speed) = 0;
  // The source's length in microseconds; throws AudioEngineError when it cannot be told.
  virtual std::int64_t sourceLengthMicros(AudioSourceId source) const = 0;
  // Whether the handle still denotes a playing voice.
  virtual bool isValidVoice(VoiceHandle voice) const = 0;
};

}  // namespace zv
