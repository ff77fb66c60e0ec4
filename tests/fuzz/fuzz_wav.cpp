// A sound file as the audio engine decodes it. Either it is refused with the engine's error or it
// gives whole frames of one or two channels whose samples all lie in [-1, 1].

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/audio_engine.h"
#include "audio/wav_decoder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  try {
    const PcmSound sound = decodeWav(std::span<const std::uint8_t>(data, size));
    fuzz::check(sound.channels == 1 || sound.channels == 2, "one or two channels");
    fuzz::check(sound.samples.size() % static_cast<std::size_t>(sound.channels) == 0, "whole frames");
    for (const float sample : sound.samples)
      fuzz::check(!std::isnan(sample) && sample >= -1.0F && sample <= 1.0F, "every sample in [-1, 1]");
    (void)sound.lengthMicros();
  } catch (const AudioEngineError&) {
  }
  return 0;
}
