#pragma once

#include <QApplication>

#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/online/multiplayer_game_screen.h"

namespace zv::test {

// The result banner a networked match screen shows; null while none stands.
inline const GameResultBanner* resultBannerOf(const MultiplayerGameScreen& screen) {
  if (screen.matchView() == nullptr) return nullptr;
  return dynamic_cast<const GameResultBanner*>(screen.matchView()->body().layerWidget(MatchLayer::resultBanner));
}

// Answers every open hand-limit dialog as a patient person would: the newest cards over the limit
// go. True when one was answered.
inline bool answerDiscardDialogs() {
  bool answered = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (DiscardDialog* dialog : top->findChildren<DiscardDialog*>()) {
      if (!dialog->isVisible()) continue;
      for (int taken = 0; taken < dialog->requiredCount(); ++taken)
        dialog->_toggleSelection(dialog->handSize() - 1 - taken);
      dialog->_confirmDiscard();
      answered = true;
    }
  }
  return answered;
}

}  // namespace zv::test
