/*
 * Turns a path from the match into a timed run of interpolated positions and applies the real move
 * only when the run ends. A start checks the request, publishes the first cell and enters a loop
 * in which each frame advances the counters, publishes if the unit is still travelling, and arms a
 * one-shot timer for the next. The counters and path are shared by all steps and reset together by
 * the cleanup.
 */
#include "game/match_view/unit_movement_animator.h"

#include <algorithm>

#include "game/orchestration/game_manager.h"

namespace zv {

VisualPosition visualPositionOf(const Position& cell) {
  return VisualPosition{.row = static_cast<double>(cell.row), .col = static_cast<double>(cell.col)};
}

VisualPosition lerpVisualPosition(const VisualPosition& a, const VisualPosition& b, double t) {
  return VisualPosition{.row = a.row + (b.row - a.row) * t, .col = a.col + (b.col - a.col) * t};
}

UnitMovementAnimator::UnitMovementAnimator(GameManager& manager) : gameManager(manager) {}

std::int64_t UnitMovementAnimator::frameDurationMs() const {
  const std::int64_t step = gameManager.scaledDuration(kStepBaseMs);
  const int frames = std::max(1, framesPerStep);
  // Adding half the divisor rounds to the nearest millisecond: a 200 ms step in 8 frames gives 204
  // / 8 = 25.
  const std::int64_t frame = (step + frames / 2) / frames;
  // A step shorter than the smallest frame keeps the smallest frame.
  if (step < kMinFrameMs) return kMinFrameMs;
  return std::clamp(frame, kMinFrameMs, step);
}

void UnitMovementAnimator::startMovement(const UnitRef& walker, const Position& target) {
  // This refusal leaves the running walk and its timer untouched.
  if (isMoving) {
    _report(false, "Another movement is in progress", nullptr, std::nullopt);
    return;
  }
  const std::optional<PathResult> found = gameManager.getPathTo(walker, target);
  if (!found || !found->found || found->path.empty()) {
    _report(false, "No valid path to target", nullptr, std::nullopt);
    return;
  }
  if (found->cost > walker->effectiveMoveWithItems()) {
    _report(false, "Target is out of range", nullptr, std::nullopt);
    return;
  }
  isMoving = true;
  unit = walker;
  path = found->path;
  stepIndex = 0;
  frameInStep = 0;
  _publish(visualPositionOf(path->front()));
  _animateNextFrame();
}

void UnitMovementAnimator::_animateNextFrame() {
  if (!isMoving || !path || !unit) {
    _cleanup();
    return;
  }
  const int frames = std::max(1, framesPerStep);
  frameInStep += 1;
  if (frameInStep >= frames) {
    stepIndex += 1;
    frameInStep = 0;
    if (stepIndex >= static_cast<int>(path->size())) {
      _completeMovement();
      return;
    }
  }
  const auto index = static_cast<std::size_t>(stepIndex);
  const bool beforeLast = index + 1 < path->size();
  // On the last cell only frame 0 publishes; the other frames just wait. With 2 cells and 8
  // frames, calls 1 to 7 publish 1/8 to 7/8 of the way, call 8 the target, and call 16 completes.
  if (beforeLast || frameInStep == 0) {
    const Position& from = (*path)[index];
    const Position& to = beforeLast ? (*path)[index + 1] : from;
    _publish(lerpVisualPosition(visualPositionOf(from), visualPositionOf(to),
                                static_cast<double>(frameInStep) / static_cast<double>(frames)));
  }
  _frameTimer = Timer::oneShot(gameManager.scheduler(), frameDurationMs(), [this] { _animateNextFrame(); });
}

void UnitMovementAnimator::_completeMovement() {
  if (!unit || !path || path->empty()) {
    _cleanup();
    _report(false, "Invalid state", nullptr, std::nullopt);
    return;
  }
  // Copies, because the cleanup resets both members before the report needs them.
  const UnitRef walker = unit;
  const Position last = path->back();
  _publish(visualPositionOf(last));
  const std::optional<std::string> error = gameManager.moveUnit(walker, last);
  // Cleaning up before reporting lets the completion callback start another walk at once.
  _cleanup();
  _report(!error.has_value(), error, walker, last);
}

void UnitMovementAnimator::_cleanup() {
  _frameTimer.cancel();
  isMoving = false;
  unit.reset();
  path.reset();
  currentPosition.reset();
  stepIndex = 0;
  frameInStep = 0;
}

void UnitMovementAnimator::_publish(const VisualPosition& position) {
  currentPosition = position;
  if (onPosition) onPosition(position);
  if (onUpdate) onUpdate();
}

void UnitMovementAnimator::_report(bool success, const std::optional<std::string>& error, const UnitRef& walker,
                                   const std::optional<Position>& target) const {
  if (onComplete) onComplete(success, error, walker, target);
}

}  // namespace zv
