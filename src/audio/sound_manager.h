#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "audio/audio_engine.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/json/json.h"

namespace zv {

// A named game or menu event ("card_play", "phase_main" …) and the sound definition it plays,
// chosen in "assets/audio/sound_spots.json" rather than in code.
struct SoundSpot {
  std::string sfxId;  // empty: the spot is silent

  // Throws JsonTypeError on a member of the wrong kind.
  static SoundSpot fromJson(const Json& object);
};

// The audio entry point of the game: starts the audio controller and the music at start-up, plays
// named sound spots and sound definitions, switches and stops the music, and reads and changes the
// volumes and mutes, re-applying the music volume where a change affects it. Never throws.
class SoundManager {
 public:
  static constexpr std::string_view kSpotsPath = "assets/audio/sound_spots.json";
  static constexpr std::string_view kBattleMusicContext = "gameplay_battle";

  // App-only: the app's sound effects, played for the match on screen; rule code never reaches it.
  static SoundManager& instance();
  // Resets the facade and the audio controller and music controller behind it (tests).
  static void resetInstance();

  // Installs the engine and the scheduler the audio runs on; call before `init`.
  static void configure(std::shared_ptr<AudioEngine> engine, Scheduler& scheduler);

  // Audio controller, then music, then the spot table; once.
  Task<void> init();
  bool isInitialized() const { return _initialized; }
  // In the file's order.
  std::vector<SoundSpot> allSpots() const;

  Task<void> playSpot(std::string spot);
  Task<std::optional<VoiceHandle>> playSfx(std::string id);
  Task<void> setMusicContext(std::string name = std::string(kBattleMusicContext));
  Task<void> stopMusic();

  bool isMuted() const;
  bool isSfxMuted() const;
  bool isMusicMuted() const;
  double masterVolume() const;
  double sfxVolume() const;
  double musicVolume() const;

  Task<void> toggleMute();
  Task<void> toggleMusicMute();
  Task<void> toggleSfxMute();
  Task<void> setMasterVolume(double value);
  Task<void> setMusicVolume(double value);
  Task<void> setSfxVolume(double value);

 private:
  void loadSoundSpots();

  tsl::ordered_map<std::string, SoundSpot> _spots;
  bool _initialized = false;
};

}  // namespace zv
