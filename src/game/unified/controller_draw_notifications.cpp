// The card draw notification: a popup over the board for each draw or effect notice the engine
// reports, one at a time.

#include "game/unified/unified_game_controller.h"

#include "game/game_state.h"

namespace zv {
namespace {

// Finishes without suspending. showDrawNotification is a plain function that returns a Task, so a
// refused request still needs one its caller can await.
Task<void> drawNotificationsNothing() { co_return; }

}  // namespace

std::int64_t UnifiedGameController::drawNotificationMs(const DrawVfxInfo& info) {
  const NotificationPopupConfig popup = info.popupConfig.value_or(NotificationPopupConfig{});
  // The cast on the first term makes the whole sum 64-bit. The tail is added after the fade-out,
  // before the speed factor is applied.
  return static_cast<std::int64_t>(popup.fadeInMs) + popup.holdMs + popup.fadeOutMs + kDrawNotificationTailMs;
}

Task<void> UnifiedGameController::showDrawNotification(DrawVfxInfo info, Player player) {
  if (isDisposed) return drawNotificationsNothing();
  // Worked out before info is moved into the show closure below; read afterwards, its popup
  // timings could already be gone.
  const std::int64_t duration = overlayDurationMs(drawNotificationMs(info));
  return _runOverlay(
      OverlaySlot{&drawNotificationCompleter, &_drawNotificationTimer, &_drawNotificationRequest}, duration,
      [this, info = std::move(info), player] {
        activeDrawNotification = info;
        drawNotificationPlayerName =
            gameManager->gameState ? std::optional<std::string>(gameManager->gameState->getPlayerState(player).name)
                                   : std::nullopt;
      },
      [this] {
        activeDrawNotification.reset();
        drawNotificationPlayerName.reset();
      });
}

// Ends the popup early by waking the _runOverlay call that waits on this completer; that call then
// cancels the timer and clears the fields. A second call, or one with no popup pending, does
// nothing.
void UnifiedGameController::onDrawNotificationComplete() {
  if (drawNotificationCompleter && !drawNotificationCompleter->isCompleted()) drawNotificationCompleter->complete();
}

}  // namespace zv
