#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zv {

// Decoded sound: interleaved samples in [-1, 1].
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  std::int64_t lengthMicros() const {
    return sampleRate > 0 ? static_cast<std::int64_t>(frames()) * 1'000'000 / sampleRate : 0;
  }
};

// Reads a RIFF WAVE file of PCM (8-, 16-, 24- or 32-bit) or 32-bit float samples, one or two
// channels. Throws AudioEngineError naming what is wrong with the file.
PcmSound decodeWav(std::span<const std::uint8_t> bytes);

}  // namespace zv
