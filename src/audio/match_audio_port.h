#pragma once

#include <memory>
#include <string>

#include "core/async/task.h"

namespace zv {

// What a match controller plays of the game's audio: its named sound spots and the battle music.
// The app plays them through the game's sound manager; a headless match or a test hands in its own
// port. Nothing here fails: a spot or a context that is not configured only logs.
class MatchAudioPort {
 public:
  virtual ~MatchAudioPort() = default;

  virtual Task<void> playSpot(std::string spot) = 0;
  virtual Task<void> setMusicContext(std::string context) = 0;
  virtual Task<void> stopMusic() = 0;
};

// The game's own audio: the process-wide sound manager of the app.
std::shared_ptr<MatchAudioPort> makeGameMatchAudio();

}  // namespace zv
