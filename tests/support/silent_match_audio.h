#pragma once

#include <string>

#include "audio/match_audio_port.h"
#include "core/async/task.h"

namespace zv::test {

// A match audio that plays nothing.
class SilentMatchAudio final : public MatchAudioPort {
 public:
  Task<void> playSpot(std::string) override { co_return; }
  Task<void> setMusicContext(std::string) override { co_return; }
  Task<void> stopMusic() override { co_return; }
};

}  // namespace zv::test
