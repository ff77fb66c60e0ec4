/*
 * Tests the software sound path from file bytes to mixed frames. Small WAVE files are built in
 * memory and decoded to float samples, constant levels are mixed by AudioMixer, and the last tests
 * join both through MixerAudioEngine with a recording output in place of a device. Voices and
 * fades move forward when render() is called, so the tests count frames and do not wait for time
 * to pass. Low sample rates and constant levels keep the expected values easy to work out by hand.
 */
#include "audio/audio_mixer.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/wav_decoder.h"
#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"

namespace zv {
namespace {

// Writes the lowest byte first, the order RIFF files use, whatever the byte order of the machine.
// 0x01020304 becomes 04 03 02 01.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putTag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A 16-bit PCM WAVE file with the given samples (interleaved when stereo).
std::vector<std::uint8_t> wav16(int rate, int channels, const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> b;
  putTag(b, "RIFF");
  put32(b, static_cast<std::uint32_t>(36 + samples.size() * 2));
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, static_cast<std::uint16_t>(channels));
  put32(b, static_cast<std::uint32_t>(rate));
  put32(b, static_cast<std::uint32_t>(rate * channels * 2));
  put16(b, static_cast<std::uint16_t>(channels * 2));
  put16(b, 16);
  putTag(b, "LIST");  // an unrelated chunk of odd size, padded
  // The size field says 3 but the chunk takes 4 bytes, because RIFF pads chunks to an even length.
  // A reader that moved on by just 3 would land on the pad byte and miss the data chunk.
  put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  putTag(b, "data");
  put32(b, static_cast<std::uint32_t>(samples.size() * 2));
  // The cast keeps the two's complement bits, so -16384 is stored as 0xC000.
  for (auto s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// A mono 32-bit float WAVE file with the given samples.
std::vector<std::uint8_t> wavFloat(const std::vector<float>& samples) {
  std::vector<std::uint8_t> b;
  putTag(b, "RIFF");
  // 36 is 4 bytes for the WAVE tag, 24 for the fmt chunk with its header and 8 for the header of
  // the data chunk.
  put32(b, static_cast<std::uint32_t>(36 + samples.size() * 4));
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  // Format tag 3 marks IEEE float samples, where the 16-bit builder above writes 1 for integer
  // PCM.
  put16(b, 3);
  put16(b, 1);
  put32(b, 8000);
  put32(b, 8000 * 4);
  put16(b, 4);
  put16(b, 32);
  putTag(b, "data");
  put32(b, static_cast<std::uint32_t>(samples.size() * 4));
  for (const float sample : samples) {
    std::uint32_t raw = 0;
    // Copies the bits of the float. A numeric cast would drop the fraction and has no defined
    // result for infinity or NaN.
    std::memcpy(&raw, &sample, sizeof raw);
    put32(b, raw);
  }
  return b;
}

TEST(WavDecoder, ClipsFloatSamplesToFullScaleAndReadsNanAsSilence) {
  struct Case {
    float stored;
    float decoded;
  };
  const Case cases[] = {{0.25F, 0.25F},
                        {-1.0F, -1.0F},
                        {1.5F, 1.0F},
                        {-3.0F, -1.0F},
                        {std::numeric_limits<float>::infinity(), 1.0F},
                        {-std::numeric_limits<float>::infinity(), -1.0F},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0F},
                        {-std::numeric_limits<float>::signaling_NaN(), 0.0F},
                        {std::numeric_limits<float>::max(), 1.0F}};
  std::vector<float> stored;
  for (const Case& c : cases) stored.push_back(c.stored);
  const auto sound = decodeWav(wavFloat(stored));
  ASSERT_EQ(sound.samples.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(sound.samples[i], cases[i].decoded) << "stored " << cases[i].stored;
}

TEST(WavDecoder, ReadsSixteenBitPcmPastOtherChunks) {
  // Four interleaved samples in two channels make two frames. 16384 / 32768 gives 0.5.
  const auto sound = decodeWav(wav16(8000, 2, {16384, -16384, 0, 32767}));
  EXPECT_EQ(sound.sampleRate, 8000);
  EXPECT_EQ(sound.channels, 2);
  ASSERT_EQ(sound.frames(), 2u);
  EXPECT_FLOAT_EQ(sound.samples[0], 0.5F);
  EXPECT_FLOAT_EQ(sound.samples[1], -0.5F);
}

TEST(WavDecoder, LengthFollowsTheSampleRate) {
  // 2500 frames at 1000 per second last 2.5 seconds.
  const auto sound = decodeWav(wav16(1000, 1, std::vector<std::int16_t>(2500, 0)));
  EXPECT_EQ(sound.lengthMicros(), 2'500'000);
}

TEST(WavDecoder, RefusesWhatItCannotPlay) {
  EXPECT_THROW(decodeWav(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}), AudioEngineError);
  auto truncated = wav16(8000, 1, {1, 2, 3, 4});
  // Cuts off the last two samples while the data header still announces all four.
  truncated.resize(truncated.size() - 4);
  EXPECT_THROW(decodeWav(truncated), AudioEngineError);
  auto adpcm = wav16(8000, 1, {1, 2});
  // Byte 20 follows the 12-byte file header and the 8-byte fmt chunk header. Tag 2 is neither the
  // integer nor the float format.
  adpcm[20] = 2;  // format tag
  EXPECT_THROW(decodeWav(adpcm), AudioEngineError);
}

class AudioMixerTest : public ::testing::Test {
 protected:
  // One second of a constant level at 100 frames per second, mixed at the same rate.
  AudioSourceId constant(float level, std::size_t frames = 100) {
    PcmSound sound;
    sound.sampleRate = 100;
    sound.channels = 1;
    sound.samples.assign(frames, level);
    return mixer.addSource(sound);
  }
  std::vector<float> render(std::size_t frames) {
    // The mixer writes two floats per frame even for a mono source, so frame n starts at index 2 *
    // n.
    std::vector<float> out(frames * 2);
    mixer.render(out.data(), frames);
    return out;
  }
  // Running at the rate of the sources makes one output frame use up one source frame at normal
  // speed.
  AudioMixer mixer{100};
};

TEST_F(AudioMixerTest, VoicesAddUpWithTheirVolumesAndClip) {
  const auto source = constant(0.5F);
  mixer.play(source, 0.5, false);
  mixer.play(source, 1.0, false);
  auto out = render(1);
  // 0.5 * 0.5 + 0.5 * 1.0 = 0.75. The third voice below raises the sum to 1.25, which is clipped
  // to 1.0.
  EXPECT_FLOAT_EQ(out[0], 0.75F);
  EXPECT_FLOAT_EQ(out[1], 0.75F);
  mixer.play(source, 1.0, false);
  out = render(1);
  EXPECT_FLOAT_EQ(out[0], 1.0F);
}

TEST_F(AudioMixerTest, OneShotVoiceEndsAndLoopingVoiceGoesOn) {
  const auto source = constant(0.5F, 10);
  const auto once = mixer.play(source, 1.0, false);
  const auto loop = mixer.play(source, 1.0, true);
  // Nine of ten frames leave the voice playing. It must end in the call that mixes the tenth
  // frame, not in the one after it.
  render(9);
  EXPECT_TRUE(mixer.isPlaying(once));
  render(1);
  EXPECT_FALSE(mixer.isPlaying(once));
  render(1000);
  EXPECT_TRUE(mixer.isPlaying(loop));
  mixer.stop(loop);
  EXPECT_EQ(mixer.playingCount(), 0u);
  EXPECT_EQ(render(1)[0], 0.0F);
}

TEST_F(AudioMixerTest, FadeReachesItsTargetAfterItsDuration) {
  const auto voice = mixer.play(constant(1.0F, 1000), 0.0, false);
  mixer.fadeVolume(voice, 1.0, 1000);  // 100 frames
  auto out = render(50);
  // The last of the first 50 frames is about halfway through the 100-frame ramp. The tolerance of
  // 0.02 is two steps of the ramp, so it does not matter whether the volume moves before or after
  // a frame is mixed.
  EXPECT_NEAR(out[2 * 49], 0.49, 0.02);
  // This goes to frame 110, past the end of the ramp, so the last frame must hold the target
  // level.
  out = render(60);
  EXPECT_FLOAT_EQ(out[2 * 59], 1.0F);
}

TEST_F(AudioMixerTest, DoubleSpeedHalvesTheLength) {
  const auto voice = mixer.play(constant(0.5F, 100), 1.0, false);
  mixer.setSpeed(voice, 2.0);
  // At double speed 100 source frames fill 50 output frames, so the voice is still there after 49
  // and gone after one more.
  render(49);
  EXPECT_TRUE(mixer.isPlaying(voice));
  render(1);
  EXPECT_FALSE(mixer.isPlaying(voice));
}

// Stands in for a sound device: open() reports a rate of 1000 or throws, and start() keeps the
// mixer so that a test can pull frames from it itself.
class RecordingOutput final : public AudioOutput {
 public:
  explicit RecordingOutput(bool fail) : _fail(fail) {}
  int open() override {
    if (_fail) throw AudioEngineError("no device");
    return 1000;
  }
  void start(std::shared_ptr<AudioMixer> mixer) override { started = std::move(mixer); }
  std::shared_ptr<AudioMixer> started;

 private:
  bool _fail;
};

TEST(MixerAudioEngine, PlaysWaveAssetsFromTheBundleThroughItsOutput) {
  auto bundle = std::make_shared<MemoryAssetBundle>();
  const auto bytes = wav16(1000, 1, std::vector<std::int16_t>(1500, 8192));
  bundle->add("assets/audio/sfx/tone.wav", std::string(bytes.begin(), bytes.end()));
  AssetBundle::setInstance(bundle);
  auto output = std::make_unique<RecordingOutput>(false);
  // The engine takes ownership of the output, so this pointer is good for as long as the engine
  // lives.
  auto* out = output.get();
  MixerAudioEngine engine(std::move(output));
  VirtualScheduler scheduler;
  // The file is already in the bundle, so the error comes from loading before initialize().
  EXPECT_THROW(runToCompletion(scheduler, engine.loadSource("assets/audio/sfx/tone.wav")), AudioEngineError);
  runToCompletion(scheduler, engine.initialize());
  ASSERT_EQ(out->started, engine.mixer());
  const auto source = runToCompletion(scheduler, engine.loadSource("assets/audio/sfx/tone.wav"));
  EXPECT_EQ(engine.sourceLengthMicros(source), 1'500'000);
  const auto voice = engine.play(source, 1.0, false);
  EXPECT_TRUE(engine.isValidVoice(voice));
  std::vector<float> frames(2 * 1500);
  out->started->render(frames.data(), 1500);
  // 8192 / 32768 gives 0.25. Rendering exactly the 1500 frames of the sound also uses up the
  // voice.
  EXPECT_FLOAT_EQ(frames[0], 0.25F);
  EXPECT_FALSE(engine.isValidVoice(voice));
  EXPECT_THROW(runToCompletion(scheduler, engine.loadSource("assets/audio/sfx/missing.wav")), AudioEngineError);
  AssetBundle::setInstance(nullptr);
}

TEST(MixerAudioEngine, FailsToInitialiseWithoutADevice) {
  MixerAudioEngine engine(std::make_unique<RecordingOutput>(true));
  VirtualScheduler scheduler;
  EXPECT_THROW(runToCompletion(scheduler, engine.initialize()), AudioEngineError);
  // Asking about a voice must give false, not an exception, even though the engine never started.
  EXPECT_FALSE(engine.isValidVoice(1));
}

}  // namespace
}  // namespace zv
