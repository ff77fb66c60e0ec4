#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <memory>
#include <vector>

#include "audio/audio_mixer.h"

class QAudioSink;

namespace zv {

// Hands the mixer's output to Qt's audio sink as the device it pulls from.
class MixerDevice final : public QIODevice {
  Q_OBJECT

 public:
  MixerDevice(std::shared_ptr<AudioMixer> mixer, QAudioFormat::SampleFormat format, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  std::shared_ptr<AudioMixer> _mixer;
  QAudioFormat::SampleFormat _format;
  std::vector<float> _buffer;
};

// The default output device through Qt Multimedia, in stereo at the device's preferred rate.
class QtAudioOutput final : public AudioOutput {
 public:
  QtAudioOutput();
  ~QtAudioOutput() override;

  int open() override;
  void start(std::shared_ptr<AudioMixer> mixer) override;

 private:
  QAudioFormat _format;
  std::unique_ptr<QAudioSink> _sink;
  std::unique_ptr<MixerDevice> _device;
};

// The app's audio engine: the software mixer playing through the default output device.
std::shared_ptr<AudioEngine> makeQtAudioEngine();

}  // namespace zv
