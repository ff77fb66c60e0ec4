/*
 * Reacts to controller notifications by comparing what is showing now with what showed last time,
 * and records an overlay when it newly appears. Requests are counted at once but answered in tasks
 * posted to the controller's scheduler, so the controller gets its answer after the notification
 * has returned. Refusals and outgoing messages arrive separately, through the two callbacks
 * installed at construction.
 */
#include "support/fake_presenter.h"

#include <utility>

#include "game/game_state.h"
#include "game/network/game_message.h"
#include "game/orchestration/turn_manager.h"

namespace zv::test {

FakePresenter::FakePresenter(UnifiedGameController& controller) : _controller(controller) {
  _controller.onError = [this](const std::string& error) { errors.push_back(error); };
  _controller.onLocalAction = [this](const GameMessage& message) { sent.push_back(message.toJson()); };
  _listening = _controller.addListener([this] { _onNotified(); });
}

// Posted tasks hold their own copy of the flag. Clearing it makes those still queued skip the
// presenter instead of using it after it is gone.
FakePresenter::~FakePresenter() {
  *_alive = false;
  _controller.onError = nullptr;
  _controller.onLocalAction = nullptr;
}

std::vector<std::string> FakePresenter::sentActions() const {
  std::vector<std::string> out;
  for (const Json& message : sent) {
    const auto action = message.find("action");
    // A message without an "action" is listed by its "type"; having neither throws.
    out.push_back(action != message.end() ? action->get<std::string>() : message.at("type").get<std::string>());
  }
  return out;
}

void FakePresenter::_onNotified() {
  ++notifications;
  UnifiedGameController& c = _controller;
  Scheduler& scheduler = c.scheduler();

  // Repeated notifications during one announcement add one banner. Once the phase clears, the
  // remembered value clears too, so the same phase can be shown again later.
  if (c.announcingPhase && c.announcingPhase != _lastPhase) {
    shown.push_back("banner " + std::string(kGamePhaseTable.name(*c.announcingPhase)));
    if (endOverlaysEarly)
      scheduler.post([this, alive = _alive] {
        if (*alive) _controller.onAnnouncementComplete();
      });
  }
  _lastPhase = c.announcingPhase;
  if (c.showingZephynShift && c.showingZephynShift != _lastShift)
    shown.push_back(*c.showingZephynShift ? "shift sun" : "shift moon");
  _lastShift = c.showingZephynShift;
  if (c.showingPreBattleIntro && !_lastIntro) {
    shown.push_back("intro");
    if (endOverlaysEarly)
      scheduler.post([this, alive = _alive] {
        if (*alive) _controller.onPreBattleIntroComplete();
      });
  }
  _lastIntro = c.showingPreBattleIntro;
  if (c.relicActivationActive && !_lastRelic) shown.push_back("relic");
  _lastRelic = c.relicActivationActive;
  if (c.activeDrawNotification && !_lastDraw) {
    shown.push_back("draw " + c.activeDrawNotification->sourceCardName);
    if (endOverlaysEarly)
      scheduler.post([this, alive = _alive] {
        if (*alive) _controller.onDrawNotificationComplete();
      });
  }
  _lastDraw = c.activeDrawNotification.has_value();

  // The request stays pending across notifications, so the flag keeps a second answer from being
  // queued until the first has run.
  if (c.pendingDiscardPlayer && !_discardQueued) {
    _discardQueued = true;
    ++discardRequests;
    scheduler.post([this, alive = _alive] {
      if (*alive) _answerDiscard();
    });
  }
  if (auto request = c.takePokerGambitRequest()) {
    ++gambitRequests;
    // Works on copies of the request's answer and the chosen result, so it needs no check that the
    // presenter is alive.
    scheduler.post([answer = request->answer, result = gambitAnswer]() mutable {
      if (!answer.isCompleted()) answer.complete(result);
    });
  }
}

void FakePresenter::_answerDiscard() {
  _discardQueued = false;
  UnifiedGameController& c = _controller;
  // Taking the player out first means a notification raised while discarding does not look like a
  // new request.
  PlayerState* side = std::exchange(c.pendingDiscardPlayer, nullptr);
  if (!side || !c.discardCompleter || c.discardCompleter->isCompleted()) return;
  if (!discardToLimit) {
    c.discardCompleter->complete(false);
    return;
  }
  const std::vector<int> indices = side->newestOverHandLimit();
  std::vector<std::string> ids;
  for (const CardRef& card : side->discardAt(indices)) ids.push_back(card->id);
  // The discard is reported before the completer is released, so its message comes ahead of
  // whatever the waiting code sends next.
  c.broadcastDiscard(indices, ids);
  c.discardCompleter->complete(true);
}

}  // namespace zv::test
