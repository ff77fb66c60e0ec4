#pragma once

#include <set>
#include <vector>

#include "world/world_geometry.h"
#include "world/world_input.h"
#include "world/world_map_test_screen_state.h"

// How the player gets about the world map: the frame step, the keyboard walk, a tap's walk to the
// ground or to a target, facing and opening targets, and the drifting dust. The screen state's
// handlers for it are defined in world_movement.cpp; these are the pieces they are made of.
namespace zv::world {

// World pixels a second, by keys and along a tap's path alike.
inline constexpr double kWalkSpeed = 230.0;
// A longer frame counts as this long, so a stalled frame never leaps.
inline constexpr double kLongestFrameSeconds = 0.25;
// A frame is walked in equal steps no longer than this, so no step carries a walker through a wall.
inline constexpr double kLongestStepSeconds = 1.0 / 60.0;
// A target is faced, and opened on arrival, within its reach plus this.
inline constexpr double kFacingMargin = 64.0;
// A tap finds a target within its reach plus this.
inline constexpr double kTapMargin = 36.0;
// A tap's walk to a target stops this far beyond its reach.
inline constexpr double kApproachMargin = 24.0;
// The least cosine between the facing and the way to a target: about 75.5° either side.
inline constexpr double kFacingCosine = 0.25;

// How one frame is walked: `count` equal steps of `dt` seconds.
struct FrameSteps {
  int count = 1;
  double dt = 0.0;

  bool operator==(const FrameSteps&) const = default;
};

// The frame's time held within 0 … 250 ms, cut into the fewest equal steps of at most 1/60 s; a
// frame of no time is one step of none.
FrameSteps frameSteps(double frameSeconds);

// The way the held keys walk, before it is made a unit: up (0, −1) for the up arrow or W, down,
// left and right alike; opposite keys cancel.
Point heldDirection(const std::set<WorldKey>& held);

// Every mote moved by its velocity for `dt` seconds; one gone more than 10 past the top comes back
// 10 below the bottom, one past the left 10 beyond the right, one past the right 10 before the left.
void driftDust(std::vector<Dust>& dust, Size view, double dt);

}  // namespace zv::world
