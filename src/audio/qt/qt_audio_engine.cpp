/*
 * Connects the software mixer to Qt's default audio output. QtAudioOutput::open() settles the
 * sample format, sizes the sink's buffer and returns the sample rate; start() then wraps the mixer
 * in a MixerDevice, from which the sink pulls its bytes. Each pull renders interleaved stereo
 * floats into a scratch buffer and hands them on as float or 16-bit samples. start() throws unless
 * open() has created the sink.
 */
#include "audio/qt/qt_audio_engine.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

namespace zv {
namespace {

constexpr int kChannels = 2;
// About a tenth of a second at 48 kHz: enough to ride out a busy frame, short enough that a
// sound starts promptly.
constexpr qsizetype kSinkBufferFrames = 4096;

int bytesPerSample(QAudioFormat::SampleFormat format) { return format == QAudioFormat::Float ? 4 : 2; }

}  // namespace

MixerDevice::MixerDevice(std::shared_ptr<AudioMixer> mixer, QAudioFormat::SampleFormat format, QObject* parent)
    : QIODevice(parent), _mixer(std::move(mixer)), _format(format) {}

qint64 MixerDevice::bytesAvailable() const {
  // The mixer never runs dry: silence is sound too.
  return kSinkBufferFrames * kChannels * bytesPerSample(_format) + QIODevice::bytesAvailable();
}

// Delivers whole frames only: at 8 bytes per float stereo frame, a request for 1003 bytes yields
// 125 frames and returns 1000. A request smaller than one frame returns 0.
qint64 MixerDevice::readData(char* data, qint64 maxSize) {
  const qint64 frameBytes = kChannels * bytesPerSample(_format);
  const auto frames = static_cast<std::size_t>(maxSize / frameBytes);
  if (frames == 0) return 0;
  _buffer.resize(frames * kChannels);
  _mixer->render(_buffer.data(), frames);
  if (_format == QAudioFormat::Float) {
    std::memcpy(data, _buffer.data(), _buffer.size() * sizeof(float));
  } else {
    auto* out = reinterpret_cast<qint16*>(data);
    // Full scale maps to 32767 and -32767, and the cast drops the fraction, so 0.5 becomes 16383.
    // The mixer's samples have to lie within [-1, 1] to fit.
    for (std::size_t i = 0; i < _buffer.size(); ++i) out[i] = static_cast<qint16>(_buffer[i] * 32767.0F);
  }
  return static_cast<qint64>(frames) * frameBytes;
}

// The device is read-only, so a write reports QIODevice's error value.
qint64 MixerDevice::writeData(const char*, qint64) { return -1; }

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput() {
  // Members are destroyed in reverse order, _device before _sink, so the sink must stop pulling
  // first.
  if (_sink) _sink->stop();
}

int QtAudioOutput::open() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) throw AudioEngineError("no audio output device");
  _format.setSampleRate(device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate() : 48000);
  _format.setChannelCount(kChannels);
  _format.setSampleFormat(QAudioFormat::Float);
  // Float avoids a conversion in readData(); 16-bit is the fallback, and the second check tests
  // whichever format is set by then.
  if (!device.isFormatSupported(_format)) _format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(_format))
    throw AudioEngineError("audio output " + device.description().toStdString() + " takes no stereo format");
  _sink = std::make_unique<QAudioSink>(device, _format);
  _sink->setBufferSize(kSinkBufferFrames * _format.bytesPerFrame());
  return _format.sampleRate();
}

void QtAudioOutput::start(std::shared_ptr<AudioMixer> mixer) {
  if (!_sink) throw AudioEngineError("audio output not open");
  _device = std::make_unique<MixerDevice>(std::move(mixer), _format.sampleFormat());
  // Unbuffered: Qt would otherwise mix far ahead of what plays, and every sound would start late.
  _device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  _sink->start(_device.get());
  if (_sink->error() != QAudio::NoError)
    throw AudioEngineError("audio output refused to start (error " + std::to_string(_sink->error()) + ")");
}

std::shared_ptr<AudioEngine> makeQtAudioEngine() {
  return std::make_shared<MixerAudioEngine>(std::make_unique<QtAudioOutput>());
}

}  // namespace zv
