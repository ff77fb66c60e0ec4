#pragma once

#include "screens/debug/match_screen_view.h"
#include "screens/debug/widgets/game_result_banner.h"
#include "screens/online/multiplayer_game_screen.h"

namespace zv::test {

// The result banner a networked match screen shows; null while none stands.
inline const GameResultBanner* resultBannerOf(const MultiplayerGameScreen& screen) {
  if (screen.matchView() == nullptr) return nullptr;
  return dynamic_cast<const GameResultBanner*>(screen.matchView()->body().layerWidget(MatchLayer::resultBanner));
}

}  // namespace zv::test
