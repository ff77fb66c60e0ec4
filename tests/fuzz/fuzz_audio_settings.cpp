// The stored audio preferences, however a damaged or hand-edited preference file left them. The
// input is a JSON object of preference keys: integers are stored as integers, other numbers as
// reals, flags as flags, and the texts "nan", "inf" and "-inf" as those reals. Whatever is stored,
// the loaded volumes lie within [0, 1], a stored volume within that range is kept as it is, and one
// that is not a number reads as the default.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/audio_controller.h"
#include "audio/audio_engine.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/platform/preferences.h"
#include "fuzz_support.h"

namespace zv {
namespace {

// An engine that opens at once and plays nothing.
class SilentAudioEngine final : public AudioEngine {
 public:
  Task<void> initialize() override { co_return; }
  Task<AudioSourceId> loadSource(std::string) override { co_return 1; }
  VoiceHandle play(AudioSourceId, double, bool) override { return 1; }
  void stop(VoiceHandle) override {}
  void setVolume(VoiceHandle, double) override {}
  void fadeVolume(VoiceHandle, double, std::int64_t) override {}
  void setRelativePlaySpeed(VoiceHandle, double) override {}
  std::int64_t sourceLengthMicros(AudioSourceId) const override { return 0; }
  bool isValidVoice(VoiceHandle) const override { return false; }
};

void storeAudioPreference(MemoryPreferences& prefs, const std::string& key, const Json& value) {
  if (value.is_boolean()) {
    prefs.setBool(key, value.get<bool>());
  } else if (const auto integer = value.is_number_integer() ? jsonAsInt(value) : std::nullopt) {
    prefs.setInt(key, *integer);
  } else if (value.is_number()) {
    prefs.setDouble(key, value.get<double>());
  } else if (value == "nan") {
    prefs.setDouble(key, std::numeric_limits<double>::quiet_NaN());
  } else if (value == "inf" || value == "-inf") {
    prefs.setDouble(key, (value == "inf" ? 1 : -1) * std::numeric_limits<double>::infinity());
  } else if (value.is_string()) {
    prefs.setString(key, value.get<std::string>());
  }
}

void checkTheVolume(const Preferences& prefs, std::string_view key, double loaded, double fallback) {
  fuzz::check(loaded >= 0.0 && loaded <= 1.0, "a loaded volume lies within [0, 1]");
  const std::optional<double> stored = prefs.getDouble(key);
  if (!stored || std::isnan(*stored)) {
    fuzz::check(loaded == fallback, "a volume that is not a number reads as the default");
  } else if (*stored >= 0.0 && *stored <= 1.0) {
    fuzz::check(loaded == *stored, "a volume within range is kept");
  }
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const auto document = tryParseJson(fuzz::textOf(data, size));
  if (!document || !document->is_object()) return 0;
  auto prefs = std::make_shared<MemoryPreferences>();
  for (const auto& [key, value] : document->items()) storeAudioPreference(*prefs, key, value);
  Preferences::setInstance(prefs);
  AudioController::resetInstance();
  AudioController& audio = AudioController::instance();
  audio.setEngine(std::make_shared<SilentAudioEngine>());
  VirtualScheduler scheduler;
  runToCompletion(scheduler, audio.init());
  fuzz::check(audio.isInitialized(), "the silent engine opens");
  checkTheVolume(*prefs, AudioController::kMasterVolumeKey, audio.masterVolume(), 1.0);
  checkTheVolume(*prefs, AudioController::kSfxVolumeKey, audio.sfxVolume(), 1.0);
  checkTheVolume(*prefs, AudioController::kMusicVolumeKey, audio.musicVolume(), AudioController::kDefaultMusicVolume);
  AudioController::resetInstance();
  Preferences::setInstance(nullptr);
  return 0;
}
