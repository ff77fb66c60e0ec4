/*
 * Turns the bytes of a RIFF WAVE file into interleaved float samples. decodeWav() walks the chunks
 * from byte 12, keeps what the format chunk says, skips chunks it doesn't know and returns at the
 * first data chunk, so the format has to come before the data. sampleAt() scales a single sample
 * according to its width. Apart from tagAt(), the helpers check no bounds; the walk establishes
 * the ranges before calling them.
 */
#include "audio/wav_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/audio_engine.h"

namespace zv {
namespace {

// Builds the little-endian number byte by byte, so neither the host's byte order nor alignment
// matters: 44 AC 00 00 in hex gives 44100. Four bytes must be present from `at` on.
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool tagAt(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

float sampleAt(std::span<const std::uint8_t> b, std::size_t at, int bits, bool isFloat) {
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives about 0.992.
      return (static_cast<float>(b[at]) - 128.0F) / 128.0F;
    case 16:
      return static_cast<float>(static_cast<std::int16_t>(readU16(b, at))) / 32768.0F;
    case 24: {
      std::int32_t v = b[at] | b[at + 1] << 8 | b[at + 2] << 16;
      // Extends the sign of the 24-bit value by hand: 0xFFFFFF is 16777215, less 16777216 gives
      // -1, and 0x800000 becomes -8388608, which scales to exactly -1.0.
      if ((v & 0x800000) != 0) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0F;
    }
    default: {
      const std::uint32_t raw = readU32(b, at);
      if (isFloat) {
        float f = 0;
        std::memcpy(&f, &raw, sizeof f);
        // A float file may hold anything a float can: loud samples beyond full scale are clipped,
        // and NaN is silence, so the mixer only ever sees [-1, 1].
        if (std::isnan(f)) return 0.0F;
        return std::clamp(f, -1.0F, 1.0F);
      }
      // The largest value, 2147483647, rounds to exactly 1.0 as a float, still within range.
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
    }
  }
}

}  // namespace

PcmSound decodeWav(std::span<const std::uint8_t> bytes) {
  if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) throw AudioEngineError("not a RIFF WAVE file");
  std::uint16_t format = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = readU32(bytes, at + 4);
    const std::size_t body = at + 8;
    // Compared by subtraction because body + size could wrap where size_t has 32 bits. The loop
    // condition guarantees that body is at most bytes.size().
    if (size > bytes.size() - body) throw AudioEngineError("WAVE chunk runs past the end of the file");
    if (tagAt(bytes, at, "fmt ")) {
      if (size < 16) throw AudioEngineError("WAVE format chunk too short");
      format = readU16(bytes, body);
      channels = readU16(bytes, body + 2);
      sampleRate = static_cast<int>(readU32(bytes, body + 4));
      bits = readU16(bytes, body + 14);
      // The extensible format keeps the real encoding in the first two bytes of its sub-format
      // field at offset 24, hence the minimum of 26. With a shorter chunk the format stays 0xFFFE
      // and is refused at the data chunk.
      if (format == kFormatExtensible && size >= 26) format = readU16(bytes, body + 24);
      haveFormat = true;
    } else if (tagAt(bytes, at, "data")) {
      if (!haveFormat) throw AudioEngineError("WAVE data before its format");
      const bool isFloat = format == kFormatFloat;
      if (format != kFormatPcm && !isFloat)
        throw AudioEngineError("WAVE encoding " + std::to_string(format) + " is not PCM");
      if (isFloat && bits != 32) throw AudioEngineError("WAVE float samples must be 32-bit");
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw AudioEngineError("WAVE sample size " + std::to_string(bits) + " is not supported");
      if (channels < 1 || channels > 2) throw AudioEngineError("WAVE must have one or two channels");
      if (sampleRate < 1000 || sampleRate > 384000) throw AudioEngineError("WAVE sample rate out of range");
      const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
      // Rounds down to whole frames: 11 bytes of 16-bit stereo make 5 samples, then 2 frames, so 4
      // samples are read and the last 3 bytes are ignored.
      const std::size_t count =
          size / bytesPerSample / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels);
      PcmSound sound;
      sound.sampleRate = sampleRate;
      sound.channels = channels;
      sound.samples.reserve(count);
      for (std::size_t i = 0; i < count; ++i)
        sound.samples.push_back(sampleAt(bytes, body + i * bytesPerSample, bits, isFloat));
      return sound;
    }
    at = body + size + (size & 1U);  // chunks are padded to an even size
  }
  // Reached when fewer than 8 bytes, too few for a chunk header, remain and no data chunk was
  // found.
  throw AudioEngineError("WAVE file has no data");
}

}  // namespace zv
