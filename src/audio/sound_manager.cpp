/*
 * Forwards the game's audio calls to two singletons, the audio controller for effects, volumes and
 * mutes and the music controller for background music, and adds a table that maps spot names to
 * sound ids. configure() gives the engine to the first and the scheduler to the second, and
 * belongs before init(), which starts both and then loads the table. A volume or mute change that
 * concerns music is awaited on the audio controller first; only then does the music controller
 * re-apply it to the playing voices.
 */
#include "audio/sound_manager.h"

#include <exception>

#include "audio/audio_controller.h"
#include "audio/music_controller.h"
#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"

namespace zv {
namespace {

// Both instance() and resetInstance() work on this one slot. A reset destroys the old manager, so
// a reference obtained from instance() earlier must not be kept across it.
std::unique_ptr<SoundManager>& soundManagerSlot() {
  static std::unique_ptr<SoundManager> manager;
  return manager;
}

}  // namespace

SoundSpot SoundSpot::fromJson(const Json& object) {
  const JsonReader reader(object, "SoundSpot");
  (void)reader.text("category", "ui");  // checked for its kind; the game sorts no spots by it
  return SoundSpot{reader.text("sfx_id", "")};
}

SoundManager& SoundManager::instance() {
  auto& manager = soundManagerSlot();
  if (!manager) manager = std::make_unique<SoundManager>();
  return *manager;
}

void SoundManager::resetInstance() {
  // Music goes first because it plays through the audio controller's engine, which therefore still
  // exists while the music controller is disposed.
  MusicController::resetInstance();
  AudioController::resetInstance();
  soundManagerSlot() = std::make_unique<SoundManager>();
}

void SoundManager::configure(std::shared_ptr<AudioEngine> engine, Scheduler& scheduler) {
  AudioController::instance().setEngine(std::move(engine));
  MusicController::instance().setScheduler(scheduler);
}

Task<void> SoundManager::init() {
  if (_initialized) co_return;
  co_await AudioController::instance().init();
  co_await MusicController::instance().init();
  loadSoundSpots();
  // Set last, so isInitialized() stays false while either controller is still loading. A missing
  // or faulty spot file doesn't prevent it, since loadSoundSpots() swallows its own errors.
  _initialized = true;
}

void SoundManager::loadSoundSpots() {
  // A missing or faulty spot file is quiet by design: every spot it lacks says so when played.
  try {
    const auto text = AssetBundle::instance().loadText(kSpotsPath);
    if (!text) return;
    const Json file = parseJson(*text);
    const JsonReader reader(file, std::string(kSpotsPath));
    const Json entries = reader.map("spots");
    for (const auto& [name, object] : entries.items()) {
      // An entry that isn't an object ends the whole load, not just its own turn: from an object,
      // a number and another object, only the first is stored.
      if (!object.is_object()) return;
      _spots[name] = SoundSpot::fromJson(object);
    }
  } catch (const std::exception&) {
    // The spots stored before the fault stay.
  }
}

std::vector<SoundSpot> SoundManager::allSpots() const {
  std::vector<SoundSpot> out;
  out.reserve(_spots.size());
  for (const auto& [name, spot] : _spots) out.push_back(spot);
  return out;
}

Task<void> SoundManager::playSpot(std::string spot) {
  const auto found = _spots.find(spot);
  // An unknown name and a spot without an "sfx_id" end the same way, with a log line and no sound.
  if (found == _spots.end() || found->second.sfxId.empty()) {
    log::info("[SoundManager] Spot \"{}\" has no SFX assigned", spot);
    co_return;
  }
  // The copy lives in the coroutine's frame, so the id doesn't depend on the table entry while the
  // effect is awaited.
  const std::string id = found->second.sfxId;
  log::info("[SoundManager] playSpot: {} -> sfxId={}", spot, id);
  (void)co_await AudioController::instance().playSfx(id);
}

Task<std::optional<VoiceHandle>> SoundManager::playSfx(std::string id) {
  co_return co_await AudioController::instance().playSfx(std::move(id));
}

Task<void> SoundManager::setMusicContext(std::string name) {
  co_await MusicController::instance().setContext(std::move(name));
}

Task<void> SoundManager::stopMusic() { co_await MusicController::instance().stop(); }

bool SoundManager::isMuted() const { return AudioController::instance().isMuted(); }
bool SoundManager::isSfxMuted() const { return AudioController::instance().isSfxMuted(); }
bool SoundManager::isMusicMuted() const { return AudioController::instance().isMusicMuted(); }
double SoundManager::masterVolume() const { return AudioController::instance().masterVolume(); }
double SoundManager::sfxVolume() const { return AudioController::instance().sfxVolume(); }
double SoundManager::musicVolume() const { return AudioController::instance().musicVolume(); }

Task<void> SoundManager::toggleMute() {
  co_await AudioController::instance().toggleMute();
  MusicController::instance().updateVolume();
}

Task<void> SoundManager::toggleMusicMute() {
  co_await AudioController::instance().toggleMusicMute();
  MusicController::instance().updateVolume();
}

// Effect mute and effect volume leave the music voices as they are, so neither setter calls
// updateVolume().
Task<void> SoundManager::toggleSfxMute() { co_await AudioController::instance().toggleSfxMute(); }

Task<void> SoundManager::setMasterVolume(double value) {
  co_await AudioController::instance().setMasterVolume(value);
  MusicController::instance().updateVolume();
}

Task<void> SoundManager::setMusicVolume(double value) {
  co_await AudioController::instance().setMusicVolume(value);
  MusicController::instance().updateVolume();
}

Task<void> SoundManager::setSfxVolume(double value) { co_await AudioController::instance().setSfxVolume(value); }

}  // namespace zv
