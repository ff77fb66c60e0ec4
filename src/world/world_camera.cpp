/*
 * Builds the ground camera from the view size and the player's position, then maps points both
 * ways between world and view. Both directions rest on depth, which toScreen takes from the world
 * row and toWorld recovers from the view row.
 */
#include "world/world_camera.h"

#include <algorithm>

namespace zv::world {
namespace {

constexpr double kHorizonShare = 0.3;
constexpr double kFocusShare = 0.64;

}  // namespace

GroundCam computeGroundCam(Size view, Point focus) {
  const double horizonY = kHorizonShare * view.h;
  return GroundCam{
      .focus = focus,
      .horizonY = horizonY,
      .centerX = view.w / 2.0,
      .viewWidth = view.w,
      .focal = GroundCam::kFocal,
      .floorK = (kFocusShare * view.h - horizonY) * GroundCam::kFocal,
  };
}

// The raw depth reaches 0 at 1100 pixels south of the focus, where toScreen would divide by zero
// without this floor.
double GroundCam::depthAt(double y) const { return std::max(rawDepthAt(y), kNearestDepth); }

Point GroundCam::toScreen(Point p) const {
  const double d = depthAt(p.y);
  return {centerX + (p.x - focus.x) * focal / d, horizonY + floorK / d};
}

Point GroundCam::toWorld(Point s, Size worldSize) const {
  const double belowHorizon = s.y - horizonY;
  const double d = belowHorizon > 1.0 ? floorK / belowHorizon : kHorizonDepth;
  return {clampTo(focus.x + (s.x - centerX) * d / focal, 0.0, worldSize.w),
          clampTo(focal - d + focus.y, 0.0, worldSize.h)};
}

}  // namespace zv::world
