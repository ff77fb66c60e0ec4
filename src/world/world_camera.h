#pragma once

#include "world/world_geometry.h"

// The camera of the world map: it stands behind the player and looks north over the flat ground to
// the horizon, so the player's ground point is always drawn at the view's horizontal centre, at 64 %
// of its height, and what lies north of the player shrinks toward the horizon.
namespace zv::world {

struct GroundCam {
  static constexpr double kFocal = 1100.0;
  // Nearer than this the ground is drawn as if it were this near.
  static constexpr double kNearestDepth = 90.0;
  // The depth of a tap on or above the horizon.
  static constexpr double kHorizonDepth = 6600.0;

  // The player's world position.
  Point focus;
  // The horizon row, 0.3 of the view's height.
  double horizonY = 0.0;
  double centerX = 0.0;
  double viewWidth = 0.0;
  double focal = kFocal;
  // The ground's spread below the horizon: 0.34 of the view's height times the focal length.
  double floorK = 0.0;

  // 1100 on the player's row, one more for every world pixel northward.
  double rawDepthAt(double y) const { return focal - (y - focus.y); }
  // The depth at which things on row y are placed and scaled: never nearer than 90.
  double depthAt(double y) const;
  // Where a world point is drawn; 1100 / depth is also the drawing scale there.
  Point toScreen(Point p) const;
  // The ground point under a view point, held within the world; a point less than a pixel below
  // the horizon (or above it) is taken 6600 deep.
  Point toWorld(Point s, Size worldSize) const;
};

GroundCam computeGroundCam(Size view, Point focus);

}  // namespace zv::world
