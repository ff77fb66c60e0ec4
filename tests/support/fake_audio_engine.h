#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_engine.h"

namespace zv::test {

// An audio engine that plays nothing and records everything: the voices it started with their
// volume, fade, loop and speed, and a log of calls. Knobs make each operation fail on demand.
class FakeAudioEngine final : public AudioEngine {
 public:
  struct Voice {
    VoiceHandle handle = 0;
    std::string path;
    double volume = 0;
    bool looping = false;
    double speed = 1.0;
    std::optional<double> fadeTarget;
    std::int64_t fadeMs = 0;
    bool stopped = false;
    bool ended = false;
  };

  Task<void> initialize() override;
  Task<AudioSourceId> loadSource(std::string path) override;
  VoiceHandle play(AudioSourceId source, double volume, bool looping) override;
  void stop(VoiceHandle voice) override;
  void setVolume(VoiceHandle voice, double volume) override;
  void fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) override;
  void setRelativePlaySpeed(VoiceHandle voice, double speed) override;
  std::int64_t sourceLengthMicros(AudioSourceId source) const override;
  bool isValidVoice(VoiceHandle voice) const override;

  // A voice that reached its end by itself.
  void endVoice(VoiceHandle voice);
  const Voice& voice(VoiceHandle handle) const;
  const std::vector<Voice>& voices() const { return _voices; }
  // Voices neither stopped nor ended, by path.
  std::vector<std::string> playingPaths() const;
  int loadCount(const std::string& path) const;
  const std::vector<std::string>& calls() const { return _calls; }

  bool failInitialize = false;
  bool failPlay = false;
  std::set<std::string> failingLoads;
  // Lengths by path; a source without one cannot tell its length.
  std::map<std::string, std::int64_t> lengthMicros;

 private:
  Voice* find(VoiceHandle handle);

  std::vector<std::string> _calls;
  std::vector<std::string> _sourcePaths;  // index = source id - 1
  std::vector<Voice> _voices;
};

}  // namespace zv::test
