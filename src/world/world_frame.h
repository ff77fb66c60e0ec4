#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/color/argb.h"
#include "world/world_camera.h"
#include "world/world_conditions.h"
#include "world/world_geometry.h"
#include "world/world_map_test_screen_state.h"
#include "world/world_npcs.h"
#include "world/world_zone.h"

// One frame of the world view worked out without drawing it: the camera, the sky with its sun or
// moon and stars, the hill rows, the projected ground with its decoration, holes, collision marks and
// walk path, the standing things sorted far to near and scaled by depth, and the dust. The painter
// draws exactly this; each part compares equal to the last frame's when nothing in it moved, so the
// painter keeps what it drew.
namespace zv::world {

// The four colours of the moment: the day's palette, or the zone's own without one.
struct WorldPalette {
  Argb skyTop = 0xFF9FC6E0;
  Argb skyBottom = 0xFFDCEAD0;
  Argb horizon = 0xFF7FA86A;
  Argb ground = 0xFF3F5D3A;

  bool operator==(const WorldPalette&) const = default;
};

// Where the world's cycle stands for the painter: the palette, its phase name (none without
// cycles), how far the cycle is through its day (0 at its first slot, 1 at its last, 0.5 for a day
// of one slot) and the day number.
struct WorldTimeOfDay {
  WorldPalette palette;
  std::optional<std::string> cycleName;
  double dayProgress = 0.5;
  std::int64_t day = 0;

  bool operator==(const WorldTimeOfDay&) const = default;
};

// The time of day of a zone for the world variable "cycle" (1 when it was never set).
WorldTimeOfDay timeOfDayOf(const Zone& zone, const WorldVars& vars);

// What one frame is drawn from: the screen state's zone, player, dust, people and world, and the
// time of day.
struct WorldFrameInput {
  const Zone& zone;
  const Scene& scene;
  const std::vector<Dust>& dust;
  const std::vector<std::shared_ptr<Npc>>& npcs;
  bool showCollision = false;
  const WorldFlags& flags;
  const WorldVars& vars;
  WorldTimeOfDay time;
};

// --- The sky ----------------------------------------------------------------------------------------

// A sky top darker than this (relative luminance) is night: stars and the moon instead of the sun.
inline constexpr double kNightLuminance = 0.28;
inline constexpr int kStarCount = 60;

// The relative luminance of a colour's red, green and blue, each taken from its sRGB encoding to
// linear light: 0 for black, 1 for white.
double relativeLuminance(Argb color);
bool isNightSky(Argb skyTop);

// The sun or moon at `dayProgress` t on a view w wide with its horizon at H: across from 60 to
// w − 60, low (0.74 H) at either end of the day and highest (0.24 H) at its middle.
Point celestialBodyAt(double t, double w, double horizonY);

struct Star {
  Point center;
  double radius = 0.8;
  double alpha = 0.0;

  bool operator==(const Star&) const = default;
};

// The 60 fixed stars of a night sky, laid out over the top 0.82 of the sky.
std::vector<Star> nightStars(double w, double horizonY);

struct SkyLayer {
  Size view;
  double horizonY = 0.0;
  Argb skyTop = 0;
  Argb skyBottom = 0;
  bool night = false;
  Point body;
  std::vector<Star> stars;

  bool operator==(const SkyLayer&) const = default;
};

// --- The hills ----------------------------------------------------------------------------------------

// One row of rounded humps 110 wide along the horizon: the path starts at (x0, base), then for each
// hump k a quadratic curve from its start x = x0 + 110 k with control (x + 55, crest − 6) to
// (x + 110, crest + 6), then a line to (right, base), closed.
struct HillRow {
  Argb color = 0;
  double x0 = 0.0;
  double crest = 0.0;
  double base = 0.0;
  int humps = 0;
  double right = 0.0;

  bool operator==(const HillRow&) const = default;
};

// Layer `index` of a zone's background: slid by the player's x times its parallax, round 220, its
// crest 46 + 2 × index above the horizon and its base 8 × index below it.
HillRow hillRowOf(const BgLayer& layer, int index, double focusX, double w, double horizonY);

// --- The ground --------------------------------------------------------------------------------------

// The ground decoration's hash of a cell's mixed coordinates, a real in [0, 1]. It works as if in
// 64-bit two's complement with wrapping products and arithmetic shifts, computed unsigned so that no
// overflow is undefined.
double mix(std::int64_t n);
// The hashed value of cell (j, i) shifted by (dj, di): mix(73856093 (j + dj) XOR 19349663 (i + di)),
// the products wrapping in 64 bits.
double cellMix(std::int64_t j, std::int64_t i, std::int64_t dj = 0, std::int64_t di = 0);

// A ground cell near the camera with its jittered point projected to the view and the depth scale
// there.
struct ScatterCell {
  Point at;
  double scale = 1.0;
  std::int64_t j = 0;
  std::int64_t i = 0;

  bool operator==(const ScatterCell&) const = default;
};

// The cells of size `cell` from 1650 world units beyond the camera's focus to 550 before it, each
// row only as wide as the view covers at its depth plus a cell either side, each cell's point jittered
// within it by its hash; points more than 40 pixels beside the view, above the horizon or below the
// view are left out.
std::vector<ScatterCell> scatterCells(const GroundCam& camera, Size view, double cell);

// A soft round patch of lighter or darker ground.
struct GroundPatch {
  Point center;
  double radius = 0.0;
  bool light = false;

  bool operator==(const GroundPatch&) const = default;
};

// A pebble: its shadow ellipse 2.4 v × 1.3 v and its lit top 1.9 v × v, 0.3 v higher.
struct Pebble {
  Point center;
  double v = 0.0;

  bool operator==(const Pebble&) const = default;
};

// A grass tuft: three blades from its root, 1.4 s wide.
struct Tuft {
  Point root;
  double s = 1.0;

  bool operator==(const Tuft&) const = default;
};

struct GroundDecoration {
  std::vector<GroundPatch> patches;
  std::vector<Pebble> pebbles;
  std::vector<Tuft> tufts;

  bool operator==(const GroundDecoration&) const = default;
};

// The patches (cells of 260) and the pebbles and tufts (cells of 88) the view shows; a pure
// function of the cells, so the same ground always looks the same.
GroundDecoration groundDecoration(const GroundCam& camera, Size view);

// A hole as drawn: its centre on the view and its half-width and foreshortened half-height.
struct HoleEllipse {
  Point center;
  double rx = 0.0;
  double ry = 0.0;

  bool operator==(const HoleEllipse&) const = default;
};

// The holes nearer the horizon than raw depth 90, in zone order; nearer ones are left out.
std::vector<HoleEllipse> holeEllipses(const GroundCam& camera, const std::vector<Hole>& holes);

// The debug overlay of what the walk model blocks: dots every 10 world units over the circles,
// the colliders and the authored grid's blocked cells, and each collider's outline.
struct CollisionMarks {
  std::vector<Point> samples;
  std::vector<std::vector<Point>> outlines;

  bool operator==(const CollisionMarks&) const = default;
};

CollisionMarks collisionMarks(const GroundCam& camera, Size view, const CollisionModel& model);

// A tap walk as drawn: the line from the player through the waypoints left, and the goal marker.
struct WalkMarks {
  std::vector<Point> line;
  std::optional<Point> goal;

  bool operator==(const WalkMarks&) const = default;
};

// Nothing without a goal.
WalkMarks walkMarks(const GroundCam& camera, const Scene& scene);

// Everything drawn between the sky and the standing things: the hills, the ground outside and
// inside the world's projected rectangle, with what lies on it.
struct GroundLayer {
  Size view;
  double horizonY = 0.0;
  Argb horizon = 0;
  Argb ground = 0;
  std::vector<HillRow> hills;
  // The world rectangle's corners (0, 0), (W, 0), (W, Hw), (0, Hw) on the view.
  std::array<Point, 4> quad{};
  GroundDecoration decoration;
  std::vector<HoleEllipse> holes;
  // Only with the collision overlay on.
  std::optional<CollisionMarks> collision;
  WalkMarks walk;

  bool operator==(const GroundLayer&) const = default;
};

// --- The standing things -----------------------------------------------------------------------------

// One prop, interactable, person or the player, placed on the view.
struct FrameEntity {
  // The foot point on the view.
  Point foot;
  // The depth scale there, within [0, 3].
  double scale = 1.0;
  // The unscaled size.
  double width = 0.0;
  double height = 0.0;
  Argb color = 0;
  std::string kind;
  // Whether the player stands within 110 world units: a marker glows brighter, a person gets a
  // ring.
  bool nearPlayer = false;
  // Set for the people: where they look, and what they show over their head.
  bool isNpc = false;
  Point facing{0.0, 1.0};
  std::optional<std::string> emote;

  bool operator==(const FrameEntity&) const = default;
};

inline constexpr double kPersonWidth = 38.0;
inline constexpr double kPersonHeight = 90.0;
inline constexpr double kPlayerHeight = 92.0;
inline constexpr double kNearPlayerDistance = 110.0;
// The player's colour: a fixed mid blue.
inline constexpr Argb kPlayerColor = 0xFF3F6FD0;

// Whether the figure of a person standing on the world point `foot` covers the view point: the
// body as `frameEntities` places and scales it, a person's width and height upright on its foot,
// and only for a person the view draws at all.
bool personFigureCovers(const GroundCam& camera, Size view, Point foot, Point viewPoint);

// The props, the live interactables (not used up, standing at this phase, shown), the people shown
// and the player, sorted far to near by their foot; those behind the viewer (raw depth below 50)
// and those more than 300 pixels beside the view are left out.
std::vector<FrameEntity> frameEntities(const WorldFrameInput& input, const GroundCam& camera, Size view);

// --- The screen shading ------------------------------------------------------------------------------

// The faint warm tint over the whole view, and its strength.
inline constexpr Argb kWarmTint = 0xFF6B4A2A;
inline constexpr double kWarmTintAlpha = 0.07;

// What the screen's shading (the dark bands at the top and bottom, the vignette and the warm tint)
// makes of white at a point of the view, as red, green and blue in [0, 1]. Something drawn over the
// shaded picture in this colour shows as if it had been drawn under the shading.
std::array<double, 3> shadedWhiteAt(Point p, Size view, double horizonY);

// One mote of dust on the view, in the colour the shading gives white there.
struct DustMote {
  Point center;
  double radius = 1.0;
  std::array<double, 3> rgb{1.0, 1.0, 1.0};

  bool operator==(const DustMote&) const = default;
};

// --- The frame ---------------------------------------------------------------------------------------

struct WorldFrame {
  GroundCam camera;
  SkyLayer sky;
  GroundLayer ground;
  std::vector<FrameEntity> entities;
  std::vector<DustMote> dust;
};

// The frame for a view of `view` pixels.
WorldFrame buildWorldFrame(const WorldFrameInput& input, Size view);

}  // namespace zv::world
