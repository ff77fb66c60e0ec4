#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/async/subscription.h"
#include "core/json/json.h"
#include "game/unified/unified_game_controller.h"

// Stands where the match screen stands for the controller suites: it listens to the controller,
// answers the requests the controller makes of a screen (the hand-limit discard, the gambit
// dialog), ends the overlays early when a test asks for it, and keeps what the controller told
// its host: the refusals through `onError` and the messages through `onLocalAction`.
//
//   test::FakePresenter screen(controller);
//   screen.endOverlaysEarly = true;
//   ... run the match ...
//   EXPECT_EQ(screen.sentActions(), (std::vector<std::string>{"end_phase"}));
namespace zv::test {

class FakePresenter {
 public:
  // Installs `onError` and `onLocalAction` on the controller, which outlives the presenter.
  explicit FakePresenter(UnifiedGameController& controller);
  FakePresenter(const FakePresenter&) = delete;  // the controller's callbacks point back at it
  FakePresenter& operator=(const FakePresenter&) = delete;
  ~FakePresenter();

  // A banner, the intro or a draw popup that appears ends on the next step, as the screen's own
  // animation would end before the controller's timer.
  bool endOverlaysEarly = false;
  // The discard dialog's answer: true discards the newest cards down to the hand limit (to the
  // scrap pile, reported through `broadcastDiscard`), false sends the player back.
  bool discardToLimit = true;
  // The gambit dialog's answer; the default keeps the spell's own choice.
  PokerGambitDialogResult gambitAnswer{};

  // What the controller said, in order.
  std::vector<std::string> errors;
  std::vector<Json> sent;
  // The overlays as they appeared: "banner mainPhase", "shift sun", "shift moon", "intro", "relic",
  // "draw <source card>".
  std::vector<std::string> shown;
  int notifications = 0;
  int discardRequests = 0;
  int gambitRequests = 0;

  // The "action" of every game action sent, and the type of every other message.
  std::vector<std::string> sentActions() const;

 private:
  void _onNotified();
  void _answerDiscard();

  UnifiedGameController& _controller;
  Subscription _listening;
  // What showed at the previous notification, to tell what appeared.
  std::optional<GamePhase> _lastPhase;
  std::optional<bool> _lastShift;
  bool _lastIntro = false;
  bool _lastRelic = false;
  bool _lastDraw = false;
  bool _discardQueued = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zv::test
