/*
 * Forwards a match's sound spots and music requests to the shared SoundManager.
 */
#include "audio/match_audio_port.h"

#include <utility>

#include "audio/sound_manager.h"

namespace zv {
namespace {

class GameMatchAudio final : public MatchAudioPort {
 public:
  // The manager is looked up at each call, so the port holds no state and keeps no reference to
  // it.
  Task<void> playSpot(std::string spot) override { co_await SoundManager::instance().playSpot(std::move(spot)); }
  Task<void> setMusicContext(std::string context) override {
    co_await SoundManager::instance().setMusicContext(std::move(context));
  }
  Task<void> stopMusic() override { co_await SoundManager::instance().stopMusic(); }
};

}  // namespace

std::shared_ptr<MatchAudioPort> makeGameMatchAudio() { return std::make_shared<GameMatchAudio>(); }

}  // namespace zv
