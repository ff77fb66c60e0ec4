/*
 * Keeps two growing lists, the loaded paths and the started voices, and hands out one-based
 * positions in them as source ids and voice handles. A path has to be loaded before its id can be
 * played, and playing adds a new voice that later calls find by its handle. Nothing is removed
 * from either list, so a stopped or ended voice can still be inspected.
 */
#include "support/fake_audio_engine.h"

#include <algorithm>
#include <cassert>

namespace zv::test {

Task<void> FakeAudioEngine::initialize() {
  _calls.push_back("initialize");
  if (failInitialize) throw AudioEngineError("no output device");
  co_return;
}

Task<AudioSourceId> FakeAudioEngine::loadSource(std::string path) {
  // Logged before the failure check, so a refused load still counts in loadCount.
  _calls.push_back("load " + path);
  if (failingLoads.count(path) != 0) throw AudioEngineError("cannot open " + path);
  _sourcePaths.push_back(path);
  // The new size is the id: the first load gives 1, and loading the same path again gives a second
  // id.
  co_return static_cast<AudioSourceId>(_sourcePaths.size());
}

VoiceHandle FakeAudioEngine::play(AudioSourceId source, double volume, bool looping) {
  assert(source >= 1 && source <= _sourcePaths.size());
  const auto& path = _sourcePaths[source - 1];
  _calls.push_back("play " + path);
  if (failPlay) throw AudioEngineError("voice refused");
  Voice voice;
  voice.handle = static_cast<VoiceHandle>(_voices.size() + 1);
  voice.path = path;
  voice.volume = volume;
  voice.looping = looping;
  _voices.push_back(voice);
  return voice.handle;
}

FakeAudioEngine::Voice* FakeAudioEngine::find(VoiceHandle handle) {
  // A handle out of range, such as the default 0, gives null, and the callers then change nothing.
  // The pointer is good until the next play, which may move the voices.
  if (handle < 1 || handle > static_cast<VoiceHandle>(_voices.size())) return nullptr;
  return &_voices[static_cast<std::size_t>(handle - 1)];
}

void FakeAudioEngine::stop(VoiceHandle voice) {
  _calls.push_back("stop " + std::to_string(voice));
  if (auto* v = find(voice)) v->stopped = true;
}

void FakeAudioEngine::setVolume(VoiceHandle voice, double volume) {
  if (auto* v = find(voice)) {
    v->volume = volume;
    // A volume set directly cancels the recorded fade target.
    v->fadeTarget.reset();
  }
}

void FakeAudioEngine::fadeVolume(VoiceHandle voice, double target, std::int64_t durationMs) {
  _calls.push_back("fade " + std::to_string(voice) + " over " + std::to_string(durationMs));
  if (auto* v = find(voice)) {
    // Volume keeps its old value; the fade is recorded, not carried out.
    v->fadeTarget = target;
    v->fadeMs = durationMs;
  }
}

void FakeAudioEngine::setRelativePlaySpeed(VoiceHandle voice, double speed) {
  if (auto* v = find(voice)) v->speed = speed;
}

std::int64_t FakeAudioEngine::sourceLengthMicros(AudioSourceId source) const {
  // An id past the loaded sources throws std::out_of_range here, not AudioEngineError.
  const auto it = lengthMicros.find(_sourcePaths.at(source - 1));
  if (it == lengthMicros.end()) throw AudioEngineError("length unknown");
  return it->second;
}

bool FakeAudioEngine::isValidVoice(VoiceHandle voice) const {
  if (voice < 1 || voice > static_cast<VoiceHandle>(_voices.size())) return false;
  const auto& v = _voices[static_cast<std::size_t>(voice - 1)];
  return !v.stopped && !v.ended;
}

void FakeAudioEngine::endVoice(VoiceHandle voice) {
  if (auto* v = find(voice)) v->ended = true;
}

const FakeAudioEngine::Voice& FakeAudioEngine::voice(VoiceHandle handle) const {
  assert(handle >= 1 && handle <= static_cast<VoiceHandle>(_voices.size()));
  return _voices[static_cast<std::size_t>(handle - 1)];
}

std::vector<std::string> FakeAudioEngine::playingPaths() const {
  std::vector<std::string> out;
  for (const auto& v : _voices)
    if (!v.stopped && !v.ended) out.push_back(v.path);
  return out;
}

int FakeAudioEngine::loadCount(const std::string& path) const {
  return static_cast<int>(std::count(_calls.begin(), _calls.end(), "load " + path));
}

}  // namespace zv::test
