// The overlays between the engine's steps: the phase banner, the shift between Sun and Moon, the
// pre-battle intro and the relic activation, and the wait for everything on screen to settle.

#include "game/unified/unified_game_controller.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "core/text/format.h"
#include "game/game_state.h"

namespace zv {
namespace {

constexpr std::string_view kAnnouncementsTag = "[UnifiedGameController]";

// The phases that pass without a banner.
bool announcementsSkipsPhase(GamePhase phase) {
  switch (phase) {
    case GamePhase::drawPhase:
    case GamePhase::standbyPhase:
    case GamePhase::endPhase:
    case GamePhase::preCombatPhase:
    case GamePhase::postCombatPhase:
      return true;
    // Phases not listed get a banner, among them the main and battle phases, and so would a phase
    // added to the enum later.
    default:
      return false;
  }
}

const char* announcementsFlag(bool value) { return value ? "true" : "false"; }

// A request that shows nothing ends at once.
Task<void> announcementsNothing() { co_return; }

}  // namespace

std::int64_t UnifiedGameController::overlayDurationMs(std::int64_t ms) const {
  // A speed factor that is not a positive number plays at normal speed.
  const double factor = config.speedFactor > 0 ? config.speedFactor : 1.0;
  return static_cast<std::int64_t>(std::llround(static_cast<double>(ms) / factor));
}

// Shared path of all timed overlays: wait for the slot, claim it, show, start the timer, sleep
// until the timer or the screen completes the completer, then clear. The slot points at controller
// fields, so the on...Complete methods can reach the same completer.
Task<void> UnifiedGameController::_runOverlay(OverlaySlot slot, std::int64_t durationMs, std::function<void()> show,
                                              std::function<void()> clear) {
  // Overlays of one kind never overlap: wait until none of the kind is pending.
  while (*slot.completer && !(*slot.completer)->isCompleted()) {
    // Awaits a copy, because the field is overwritten by the next request that claims the slot.
    // With two requests waiting, the first to resume claims it, and the loop makes the second wait
    // again on the new completer.
    const Completer<> running = **slot.completer;
    co_await running;
    if (isDisposed) co_return;
  }
  Completer<> mine;
  *slot.completer = mine;
  // The number marks who holds the slot now; it is compared after the wait to see whether a later
  // request has taken over.
  const std::uint64_t request = _nextOverlayRequest++;
  *slot.shownRequest = request;
  show();
  notifyListeners();
  *slot.timer = Timer::oneShot(_scheduler, durationMs, [mine]() mutable {
    // The screen may have completed it before the timer fires, and a completer must not be
    // completed twice.
    if (!mine.isCompleted()) mine.complete();
  });
  co_await mine;
  // A queued request can resume first and claim the slot. Its overlay and timer are then the ones
  // in the fields, so this older request leaves without cancelling or clearing them.
  if (isDisposed || *slot.shownRequest != request) co_return;
  // Ended early by the screen: its timer has nothing left to do.
  slot.timer->cancel();
  clear();
  notifyListeners();
}

Task<void> UnifiedGameController::showPhaseAnnouncement(GamePhase phase) {
  // A repeat of the phase on screen ends at once instead of queueing a second banner. The
  // comparison covers just the banner being shown, not requests still waiting for the slot.
  if (isDisposed || announcementsSkipsPhase(phase) || announcingPhase == phase) return announcementsNothing();
  return _runOverlay(
      OverlaySlot{&announcementCompleter, &_announcementTimer, &_announcementRequest},
      overlayDurationMs(kPhaseBannerMs),
      [this, phase] {
        announcingPhase = phase;
        // The name is read when the banner appears, not when it was requested, so a banner that
        // had to queue names the player current at that moment.
        announcingPlayerName = gameManager->gameState
                                   ? std::optional<std::string>(gameManager->gameState->getCurrentPlayerState().name)
                                   : std::nullopt;
      },
      [this] {
        announcingPhase.reset();
        announcingPlayerName.reset();
      });
}

Task<void> UnifiedGameController::showZephynShift(bool isSun) {
  if (isDisposed) return announcementsNothing();
  return _runOverlay(
      OverlaySlot{&zephynShiftCompleter, &_zephynShiftTimer, &_zephynShiftRequest}, overlayDurationMs(kZephynShiftMs),
      [this, isSun] { showingZephynShift = isSun; }, [this] { showingZephynShift.reset(); });
}

Task<void> UnifiedGameController::showPreBattleIntro() {
  if (isDisposed) return announcementsNothing();
  return _runOverlay(
      OverlaySlot{&preBattleIntroCompleter, &_preBattleIntroTimer, &_preBattleIntroRequest},
      overlayDurationMs(kPreBattleIntroMs), [this] { showingPreBattleIntro = true; },
      [this] { showingPreBattleIntro = false; });
}

Task<void> UnifiedGameController::showRelicActivation() {
  if (isDisposed || !gameManager->gameState) return announcementsNothing();
  const GameState& match = *gameManager->gameState;
  // One relic on either side is enough to show the overlay; with none, the caller continues
  // without a delay.
  if (!match.player1.relicCard && !match.player2.relicCard) return announcementsNothing();
  return _runOverlay(
      OverlaySlot{&relicActivationCompleter, &_relicActivationTimer, &_relicActivationRequest},
      overlayDurationMs(kRelicActivationMs), [this] { relicActivationActive = true; },
      [this] { relicActivationActive = false; });
}

// Lets the screen end the banner before its timer. It only completes the wait; _runOverlay does
// the clearing, so the fields stay set until that coroutine resumes.
void UnifiedGameController::onAnnouncementComplete() {
  if (announcementCompleter && !announcementCompleter->isCompleted()) announcementCompleter->complete();
}

void UnifiedGameController::onPreBattleIntroComplete() {
  if (preBattleIntroCompleter && !preBattleIntroCompleter->isCompleted()) preBattleIntroCompleter->complete();
}

// --- Waiting for the screen to settle ----------------------------------------------------------------

bool UnifiedGameController::isAnyAnimationActive() const {
  // An overlay left out here would not hold back waitForAllAnimationsAndOverlays. A missing
  // movementAnimator counts as no movement.
  return announcingPhase.has_value() || showActivationOverlay || showingZephynShift.has_value() ||
         showingPreBattleIntro || relicActivationActive || activeDrawNotification.has_value() ||
         gameManager->animationHelper->hasActiveAnimations() || (movementAnimator && movementAnimator->isMoving);
}

// Alternates between waiting for the animation helper and polling the remaining flags, until
// nothing is active or the deadline passes. It then returns normally in both cases, so callers
// cannot tell a timeout from a settled screen.
Task<void> UnifiedGameController::waitForAllAnimationsAndOverlays() {
  const std::int64_t deadline = _scheduler.now() + kAnimationWaitCapMs;
  // The deadline is looked at before each pass only: a pass that began runs to its end.
  while (!isDisposed && isAnyAnimationActive() && _scheduler.now() < deadline) {
    co_await gameManager->animationHelper->waitForAllAnimations();
    if (isDisposed) co_return;
    // The helper's wait covers its own animations, not the overlay flags or the walk; without this
    // pause the loop would spin while one of those is still active.
    if (isAnyAnimationActive()) co_await _pauses.wait(kAnimationPollMs);
  }
  // Still active at this point means the deadline ended the loop, so the warning lists each source
  // to show which one held it up.
  if (isDisposed || !isAnyAnimationActive()) co_return;
  _log().warning(fmt::format(
      "{} WARNING: Animation wait timed out after 15s, proceeding with phase transition anyway. Active: "
      "announcingPhase={}, showActivationOverlay={}, showingZephynShift={}, showingPreBattleIntro={}, "
      "relicActivationActive={}, activeDrawNotification={}, animationQueue=[{}], movementAnimating={}",
      kAnnouncementsTag, announcingPhase ? kGamePhaseTable.name(*announcingPhase) : "null",
      announcementsFlag(showActivationOverlay), showingZephynShift ? announcementsFlag(*showingZephynShift) : "null",
      announcementsFlag(showingPreBattleIntro), announcementsFlag(relicActivationActive),
      announcementsFlag(activeDrawNotification.has_value()), join(gameManager->animationHelper->activeLabels(), ", "),
      movementAnimator ? announcementsFlag(movementAnimator->isMoving) : "null"));
}

}  // namespace zv
