/*
 * Reads a device fed by a mixer of constant level, so the bytes handed to an audio output can be
 * worked out by hand for 16-bit and for float samples. A last test starts the real engine and
 * accepts either outcome.
 */
#include "audio/qt/qt_audio_engine.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"

namespace zv {
namespace {

std::shared_ptr<AudioMixer> mixerWithConstant(float level) {
  auto mixer = std::make_shared<AudioMixer>(100);
  PcmSound sound;
  sound.sampleRate = 100;
  sound.channels = 1;
  sound.samples.assign(100, level);
  mixer->play(mixer->addSource(sound), 1.0, true);
  return mixer;
}

TEST(MixerDevice, HandsTheMixAsSixteenBitSamplesWhenTheDeviceWantsThem) {
  MixerDevice device(mixerWithConstant(0.5F), QAudioFormat::Int16);
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  std::vector<qint16> out(8);
  EXPECT_EQ(device.read(reinterpret_cast<char*>(out.data()), 16), 16);
  // Full scale is 32767, so 0.5 gives 16383.5; the expected 16383 shows that the fraction is cut
  // off.
  EXPECT_EQ(out[0], 16383);
  EXPECT_EQ(out[7], 16383);
}

TEST(MixerDevice, ReadsWholeFramesOfFloats) {
  MixerDevice device(mixerWithConstant(0.25F), QAudioFormat::Float);
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  // The fill of -1 marks slots the read must leave alone: 12 bytes would hold three floats, but
  // the third is half a frame.
  std::vector<float> out(4, -1.0F);
  EXPECT_EQ(device.read(reinterpret_cast<char*>(out.data()), 12), 8);  // one frame of 8 bytes fits
  EXPECT_FLOAT_EQ(out[0], 0.25F);
  EXPECT_FLOAT_EQ(out[1], 0.25F);
  EXPECT_FLOAT_EQ(out[2], -1.0F);
}

// A machine without sound hardware (CI) fails cleanly; one with it opens and plays silence.
TEST(QtAudioEngine, InitialiseEitherOpensTheDefaultOutputOrReportsWhy) {
  auto engine = makeQtAudioEngine();
  VirtualScheduler scheduler;
  try {
    runToCompletion(scheduler, engine->initialize());
    EXPECT_FALSE(engine->isValidVoice(1));
  } catch (const AudioEngineError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

}  // namespace
}  // namespace zv
