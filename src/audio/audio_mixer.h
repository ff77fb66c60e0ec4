#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "audio/audio_engine.h"
#include "audio/wav_decoder.h"

namespace zv {

// Mixes the playing voices into interleaved stereo at the output's rate: each voice with its
// volume, a linear fade carried out sample by sample, a relative speed (resampled, so the pitch
// moves with it) and looping. The output device pulls `render`, possibly from its own thread.
class AudioMixer {
 public:
  explicit AudioMixer(int outputRate);
  AudioMixer(const AudioMixer&) = delete;  // voices and sources are owned here
  AudioMixer& operator=(const AudioMixer&) = delete;

  int outputRate() const { return _outputRate; }

  AudioSourceId addSource(PcmSound sound);
  // Throws AudioEngineError for an unknown source.
  std::int64_t sourceLengthMicros(AudioSourceId source) const;
  VoiceHandle play(AudioSourceId source, double volume, bool looping);
  void stop(VoiceHandle voice);
  void setVolume(VoiceHandle voice, double volume);
  void fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs);
  void setSpeed(VoiceHandle voice, double speed);
  bool isPlaying(VoiceHandle voice) const;
  std::size_t playingCount() const;

  // Writes `frames` stereo frames (2 × frames floats, clipped to [-1, 1]) and moves every voice on.
  void render(float* out, std::size_t frames);

 private:
  struct Voice {
    std::shared_ptr<const PcmSound> sound;
    double position = 0;  // in source frames
    double speed = 1.0;
    double volume = 1.0;
    double fadeStep = 0;  // per output frame
    std::int64_t fadeFramesLeft = 0;
    double fadeTarget = 0;
    bool looping = false;
  };
  // Advances one voice by `frames`, adding into `out`; false once a non-looping voice has ended.
  bool mixVoice(Voice& voice, float* out, std::size_t frames) const;

  const int _outputRate;
  mutable std::mutex _mutex;
  std::map<AudioSourceId, std::shared_ptr<const PcmSound>> _sources;
  std::map<VoiceHandle, Voice> _voices;
  AudioSourceId _nextSource = 1;
  VoiceHandle _nextVoice = 1;
};

// Where mixed sound goes: the platform's output device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens the device and answers the sample rate it plays at; throws AudioEngineError.
  virtual int open() = 0;
  // Starts pulling from `mixer`; throws AudioEngineError.
  virtual void start(std::shared_ptr<AudioMixer> mixer) = 0;
};

// The game's audio engine: WAVE assets from the asset bundle, decoded into memory and mixed
// in software, played through an output device.
class MixerAudioEngine final : public AudioEngine {
 public:
  explicit MixerAudioEngine(std::unique_ptr<AudioOutput> output);

  Task<void> initialize() override;
  Task<AudioSourceId> loadSource(std::string path) override;
  VoiceHandle play(AudioSourceId source, double volume, bool looping) override;
  void stop(VoiceHandle voice) override;
  void setVolume(VoiceHandle voice, double volume) override;
  void fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) override;
  void setRelativePlaySpeed(VoiceHandle voice, double speed) override;
  std::int64_t sourceLengthMicros(AudioSourceId source) const override;
  bool isValidVoice(VoiceHandle voice) const override;

  const std::shared_ptr<AudioMixer>& mixer() const { return _mixer; }

 private:
  AudioMixer& requireMixer() const;

  std::unique_ptr<AudioOutput> _output;
  std::shared_ptr<AudioMixer> _mixer;
};

}  // namespace zv
