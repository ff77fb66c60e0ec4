#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/scheduler.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/visual_position.h"

namespace zv {

class GameManager;

// The whole-numbered position of a board cell.
VisualPosition visualPositionOf(const Position& cell);
// The point a fraction `t` of the way from `a` to `b`.
VisualPosition lerpVisualPosition(const VisualPosition& a, const VisualPosition& b, double t);

// Walks one unit along its path on the board, cell by cell in small frames, before the move is
// applied: while it walks the match keeps the unit on its old cell and the board draws it at the
// published positions; at the last step it asks the match to move the unit and reports the
// outcome. One walk at a time. Frames are one-shot timers on the match's scheduler, each step lasts
// the match's scaled 200 ms, so a headless match walks on the virtual clock like any other wait.
class UnitMovementAnimator {
 public:
  static constexpr int kDefaultFramesPerStep = 8;
  static constexpr std::int64_t kStepBaseMs = 200;
  static constexpr std::int64_t kMinFrameMs = 8;

  // (success, error text, the unit, the cell it was walked to); a refusal before the walk reports
  // neither unit nor cell.
  using Completion =
      std::function<void(bool, const std::optional<std::string>&, const UnitRef&, const std::optional<Position>&)>;

  // The match outlives the animator.
  explicit UnitMovementAnimator(GameManager& gameManager);
  // The pending frame points back at it.
  UnitMovementAnimator(const UnitMovementAnimator&) = delete;
  UnitMovementAnimator& operator=(const UnitMovementAnimator&) = delete;
  ~UnitMovementAnimator() { _cleanup(); }

  GameManager& gameManager;
  bool isMoving = false;
  UnitRef unit;
  // The unit's own cell first, the target last.
  std::optional<std::vector<Position>> path;
  // Index in `path` of the cell the unit is leaving.
  int stepIndex = 0;
  int frameInStep = 0;
  std::optional<VisualPosition> currentPosition;
  int framesPerStep = kDefaultFramesPerStep;

  std::function<void(const VisualPosition&)> onPosition;
  // Once per `startMovement`, unless `_cleanup` cuts the walk short.
  Completion onComplete;
  // After each published position.
  std::function<void()> onUpdate;

  // Starts a walk to `target`, or refuses it through `onComplete`: "Another movement is in
  // progress", "No valid path to target" (the unit's own cell among them) or "Target is out of
  // range" (the path costs more than the unit's move with its items).
  void startMovement(const UnitRef& unit, const Position& target);
  // Stops a walk without reporting it.
  void _cleanup();

  // The frame period: the scaled step over the frames of a step, at least 8 ms and at most the step.
  std::int64_t frameDurationMs() const;

 private:
  void _animateNextFrame();
  void _completeMovement();
  void _publish(const VisualPosition& position);
  void _report(bool success, const std::optional<std::string>& error, const UnitRef& unit,
               const std::optional<Position>& target) const;

  Timer _frameTimer;
};

}  // namespace zv
