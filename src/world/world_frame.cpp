/*
 * Turns the state of the world view into plain values for a painter. buildWorldFrame derives one
 * camera from the view size and the player's position and hands it to the helpers for the hills,
 * ground, holes, overlay, walk and standing things, so that they agree on where a world point
 * lands. A smaller world y is farther away and lands nearer the horizon. The scattered look of the
 * ground comes from hashing cell indices, so nothing has to be remembered between frames. The time
 * of day comes in with the input; timeOfDayOf works it out beforehand, since both the sky and the
 * choice of interactables depend on it.
 */
#include "world/world_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zv::world {
namespace {

// The sky's body: 60 in from either side, low at 0.74 of the horizon's height, 0.5 of it higher at
// noon.
constexpr double kBodyInset = 60.0;
constexpr double kBodyLowShare = 0.74;
constexpr double kBodyRiseShare = 0.5;
// The stars lie over this share of the sky.
constexpr double kStarSkyShare = 0.82;

// Two hump widths make one period, so a row shifted by a whole period looks the same. Changing one
// without the other would make the hills jump when the offset wraps.
constexpr double kHillPeriod = 220.0;
constexpr double kHumpWidth = 110.0;
constexpr double kHillCrestRise = 46.0;
constexpr double kHillCrestStep = 2.0;
constexpr double kHillBaseStep = 8.0;

// The scatter's rows reach this far beyond and before the camera's focus.
constexpr double kScatterFar = 1650.0;
constexpr double kScatterNear = 550.0;
constexpr double kScatterMargin = 40.0;
constexpr double kPatchCell = 260.0;
constexpr double kTuftCell = 88.0;
constexpr std::uint64_t kMixX = 73856093;
constexpr std::uint64_t kMixY = 19349663;
constexpr std::uint64_t kMixMultiplier = 1274126177;
// Equal to the 31-bit mask in mix, so the largest folded value gives exactly 1.0.
constexpr double kMixDivisor = 2147483647.0;

constexpr double kSampleStep = 10.0;
constexpr double kSampleMargin = 8.0;

// Nearer than this a standing thing is behind the viewer.
constexpr double kBehindViewerDepth = 50.0;
constexpr double kEntitySideMargin = 300.0;
constexpr double kMostEntityScale = 3.0;

constexpr double kTopBandAlpha = 0.2;
constexpr double kBottomBandHeight = 90.0;
constexpr double kBottomBandAlpha = 0.27;
constexpr double kVignetteRadiusShare = 0.75;
constexpr double kVignetteClearShare = 0.6;
constexpr double kVignetteAlpha = 0.2;

double channelToLinear(std::uint32_t channel) {
  const double c = static_cast<double>(channel) / 255.0;
  // The sRGB curve is a straight line near black and a power above it: channels 0 to 10 take the
  // line (10 / 255 is 0.0392), 11 and up the power.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// An arithmetic right shift of a 64-bit two's-complement value held unsigned.
std::uint64_t shiftRightArithmetic(std::uint64_t n, int bits) {
  const std::uint64_t shifted = n >> bits;
  const bool negative = (n >> 63) != 0;
  // For a negative value the mask sets the top `bits` bits, which copies the sign as a signed
  // shift would. `bits` must stay within 0 to 63.
  return negative ? shifted | ~(~std::uint64_t{0} >> bits) : shifted;
}

// Every lattice value from `from` to `to`, both ends included, in steps of 10.
template <typename Visit>
void forLattice(double from, double to, Visit&& visit) {
  // Written as a negated comparison so that a NaN bound also visits nothing.
  if (!(to >= from)) return;
  // The small addend keeps the last step when a whole quotient comes out a hair low. `to` itself
  // is reached when the span is a multiple of 10: from 0 to 25 visits 0, 10 and 20.
  const auto steps = static_cast<std::int64_t>(std::floor((to - from) / kSampleStep + 1e-9));
  for (std::int64_t k = 0; k <= steps; ++k) visit(from + static_cast<double>(k) * kSampleStep);
}

// Shared by frameEntities and personFigureCovers, so a person left out of the frame cannot be hit
// either. Depth and sideways position decide; the height on the view is not tested.
bool entityDrawn(const GroundCam& camera, Size view, Point position) {
  if (camera.rawDepthAt(position.y) < kBehindViewerDepth) return false;
  const Point s = camera.toScreen(position);
  return s.x >= -kEntitySideMargin && s.x <= view.w + kEntitySideMargin;
}

}  // namespace

WorldTimeOfDay timeOfDayOf(const Zone& zone, const WorldVars& vars) {
  const std::int64_t cycle = currentCycle(vars);
  WorldTimeOfDay time;
  if (const std::optional<CycleDef> palette = zone.cycleFor(cycle)) {
    time.palette = {palette->skyTop, palette->skyBottom, palette->horizon, palette->ground};
    time.cycleName = palette->name;
  } else {
    time.palette = {zone.skyTop, zone.skyBottom, zone.horizon, zone.ground};
  }
  const CalendarDay day = zone.calendar.dayAt(cycle);
  // The division needs at least two slots. With four slots, slot 1 gives 1/3 and slot 3 gives 1; a
  // day of one slot holds the body at its highest point.
  time.dayProgress = day.slots > 1 ? static_cast<double>(day.slot) / static_cast<double>(day.slots - 1) : 0.5;
  time.day = day.day;
  return time;
}

// --- The sky ----------------------------------------------------------------------------------------

double relativeLuminance(Argb color) {
  // The weights add up to 1, which puts white at 1. The alpha bits are ignored.
  return 0.2126 * channelToLinear((color >> 16) & 0xFF) + 0.7152 * channelToLinear((color >> 8) & 0xFF) +
         0.0722 * channelToLinear(color & 0xFF);
}

bool isNightSky(Argb skyTop) { return relativeLuminance(skyTop) < kNightLuminance; }

Point celestialBodyAt(double t, double w, double horizonY) {
  // Runs from -1 to 1 over the day, so 1 - arc * arc is a parabola that peaks at noon. With w 800
  // and the horizon at 400, t = 0 gives (60, 296), 0.5 gives (400, 96) and 1 gives (740, 296).
  const double arc = 2.0 * t - 1.0;
  return {kBodyInset + t * (w - 2.0 * kBodyInset),
          kBodyLowShare * horizonY - kBodyRiseShare * horizonY * (1.0 - arc * arc)};
}

std::vector<Star> nightStars(double w, double horizonY) {
  std::vector<Star> stars;
  const double band = kStarSkyShare * horizonY;
  // fmod by zero would yield NaN positions, so a view without width or sky gets no stars.
  if (!(w > 0.0) || !(band > 0.0)) return stars;
  stars.reserve(kStarCount);
  for (int i = 0; i < kStarCount; ++i) {
    // Fixed strides wrapped into the sky scatter the stars the same way each time. With w 800 and
    // a band of 328, star 7 lands at (182, 180) with radius 0.8 and alpha 129 / 255.
    stars.push_back(Star{
        .center = {std::fmod(137.0 * i + 23.0, w), std::fmod(71.0 * i + 11.0, band)},
        .radius = i % 3 == 0 ? 1.4 : 0.8,
        .alpha = static_cast<double>(((37 * i) % 120) + 110) / 255.0,
    });
  }
  return stars;
}

// --- The hills ----------------------------------------------------------------------------------------

HillRow hillRowOf(const BgLayer& layer, int index, double focusX, double w, double horizonY) {
  // fmod keeps the sign of its first operand, so a negative remainder is moved up by one period.
  // Focus x 500 with parallax 0.2 gives -100, then 120, and the row starts at x0 = -100.
  double offset = std::fmod(-focusX * layer.parallax, kHillPeriod);
  if (!std::isfinite(offset)) offset = 0.0;
  if (offset < 0.0) offset += kHillPeriod;
  // A remainder a hair below zero comes back as a whole period.
  if (offset >= kHillPeriod) offset = 0.0;
  HillRow row{
      .color = layer.color,
      .x0 = offset - kHillPeriod,
      .crest = horizonY - kHillCrestRise - kHillCrestStep * index,
      .base = horizonY + kHillBaseStep * index,
      .humps = 0,
      .right = w + kHillPeriod,
  };
  // Counts the humps that start before `right`, so the last one reaches it or passes it. From x0 =
  // -100 to 1020 that is 11 humps, the last starting at 1000.
  for (double x = row.x0; x < row.right; x += kHumpWidth) ++row.humps;
  return row;
}

// --- The ground --------------------------------------------------------------------------------------

double mix(std::int64_t value) {
  auto n = static_cast<std::uint64_t>(value);
  n ^= shiftRightArithmetic(n, 13);
  n *= kMixMultiplier;
  const std::uint64_t folded = (n ^ shiftRightArithmetic(n, 16)) & 0x7FFFFFFFu;
  return static_cast<double>(folded) / kMixDivisor;
}

// Different (dj, di) pairs draw further numbers for the same cell. A shift reads the plain hash of
// another cell: cellMix(j, i, 9, 4) equals cellMix(j + 9, i + 4).
double cellMix(std::int64_t j, std::int64_t i, std::int64_t dj, std::int64_t di) {
  const auto x = static_cast<std::uint64_t>(j) + static_cast<std::uint64_t>(dj);
  const auto y = static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(di);
  return mix(static_cast<std::int64_t>((kMixX * x) ^ (kMixY * y)));
}

std::vector<ScatterCell> scatterCells(const GroundCam& camera, Size view, double cell) {
  std::vector<ScatterCell> cells;
  const Point focus = camera.focus;
  // Beyond the zero division, a focus that is not finite would make the casts to integer below
  // undefined.
  if (!(cell > 0.0) || !std::isfinite(focus.x) || !std::isfinite(focus.y) || !(view.w > 0.0) || !(view.h > 0.0))
    return cells;
  // With the focus at y 0 and cells of 260 the rows run from -7 to 3.
  const auto firstRow = static_cast<std::int64_t>(std::floor((focus.y - kScatterFar) / cell));
  const auto lastRow = static_cast<std::int64_t>(std::ceil((focus.y + kScatterNear) / cell));
  for (std::int64_t i = firstRow; i <= lastRow; ++i) {
    // The depth at the row's middle stands for the whole row. The lower bound keeps the width
    // below positive for rows at or behind the viewer.
    const double rowDepth =
        std::max(camera.rawDepthAt((static_cast<double>(i) + 0.5) * cell), GroundCam::kNearestDepth);
    // The projection solved for x at the view's edge. The extra cell makes room for the jitter.
    const double half = (camera.viewWidth / 2.0) * rowDepth / camera.focal + cell;
    const auto firstCol = static_cast<std::int64_t>(std::floor((focus.x - half) / cell));
    const auto lastCol = static_cast<std::int64_t>(std::ceil((focus.x + half) / cell));
    for (std::int64_t j = firstCol; j <= lastCol; ++j) {
      const double u = cellMix(j, i);
      const double v = cellMix(j, i, 9, 4);
      const double x = (static_cast<double>(j) + u) * cell;
      const double y = (static_cast<double>(i) + v) * cell;
      const double d = camera.depthAt(y);
      const double sx = camera.centerX + (x - focus.x) * camera.focal / d;
      const double sy = camera.horizonY + camera.floorK / d;
      // The column range is an estimate from the row's middle, so each jittered point is tested
      // again at its own depth.
      if (sx < -kScatterMargin || sx > view.w + kScatterMargin || sy < camera.horizonY || sy > view.h) continue;
      // The indices go along so that groundDecoration can hash the same cell for its other
      // choices.
      cells.push_back(ScatterCell{.at = {sx, sy}, .scale = camera.focal / d, .j = j, .i = i});
    }
  }
  return cells;
}

GroundDecoration groundDecoration(const GroundCam& camera, Size view) {
  GroundDecoration decoration;
  for (const ScatterCell& cell : scatterCells(camera, view, kPatchCell)) {
    // This is the number scatterCells used as the sideways jitter, so the patches kept lie at
    // least 0.55 of the way across their cells.
    if (cellMix(cell.j, cell.i) < 0.55) continue;
    // The radius is 70 to 140 world units times the depth scale: a hash of 0.5 at scale 0.5 gives
    // 52.5 pixels.
    decoration.patches.push_back(GroundPatch{
        .center = cell.at,
        .radius = (70.0 + 70.0 * cellMix(cell.j, cell.i, 1, 1)) * cell.scale,
        .light = cellMix(cell.j, cell.i, 3, 5) < 0.5,
    });
  }
  for (const ScatterCell& cell : scatterCells(camera, view, kTuftCell)) {
    // Other multipliers than the jitter's, so what grows in a cell does not follow directly from
    // where its point lies. Below 0.4 is a tuft, 0.4 to 0.6 a pebble, above that bare ground.
    const double k = cellMix(3 * cell.j + 5, 11 * cell.i + 7);
    if (k > 0.6) continue;
    if (k >= 0.4) {
      // The constant part keeps distant pebbles from shrinking below 1.3.
      decoration.pebbles.push_back(Pebble{.center = cell.at, .v = 2.4 * cell.scale + 1.3});
    } else {
      decoration.tufts.push_back(Tuft{.root = cell.at, .s = cell.scale});
    }
  }
  return decoration;
}

std::vector<HoleEllipse> holeEllipses(const GroundCam& camera, const std::vector<Hole>& holes) {
  std::vector<HoleEllipse> ellipses;
  for (const Hole& hole : holes) {
    const double d = camera.rawDepthAt(hole.position.y);
    if (d < GroundCam::kNearestDepth) continue;
    // Screen height goes with floorK / d, whose slope is floorK / d², so the half-height shrinks
    // with the square of the depth. At half the depth a hole is twice as wide and four times as
    // tall.
    ellipses.push_back(HoleEllipse{
        .center = camera.toScreen(hole.position),
        .rx = hole.r * camera.focal / d,
        .ry = hole.r * camera.floorK / (d * d),
    });
  }
  return ellipses;
}

CollisionMarks collisionMarks(const GroundCam& camera, Size view, const CollisionModel& model) {
  CollisionMarks marks;
  // The depth is checked before projecting. Dots are not deduplicated, so overlapping shapes each
  // add their own.
  const auto sample = [&](double x, double y) {
    if (camera.rawDepthAt(y) < GroundCam::kNearestDepth) return;
    const Point s = camera.toScreen({x, y});
    if (s.x < -kSampleMargin || s.x > view.w + kSampleMargin) return;
    if (s.y < camera.horizonY || s.y > view.h + kSampleMargin) return;
    marks.samples.push_back(s);
  };
  for (const BlockCircle& circle : model.circles) {
    const double r2 = circle.r * circle.r;
    // The lattice starts at the circle's bounding box, not at world multiples of 10. A radius of
    // 15 tries 16 points and keeps the four at offsets (±5, ±5).
    forLattice(circle.c.x - circle.r, circle.c.x + circle.r, [&](double x) {
      forLattice(circle.c.y - circle.r, circle.c.y + circle.r, [&](double y) {
        const double dx = x - circle.c.x;
        const double dy = y - circle.c.y;
        if (dx * dx + dy * dy <= r2) sample(x, y);
      });
    });
  }
  for (const Polygon& polygon : model.polygons) {
    // Fewer than three corners enclose nothing, and front() below needs at least one.
    if (polygon.size() < 3) continue;
    double left = polygon.front().x;
    double right = left;
    double top = polygon.front().y;
    double bottom = top;
    for (const Point& p : polygon) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    forLattice(left, right, [&](double x) {
      forLattice(top, bottom, [&](double y) {
        if (pointInPolygon(polygon, {x, y})) sample(x, y);
      });
    });
    // One corner too near drops the whole outline, while the dots already sampled stay.
    const bool behind = std::any_of(polygon.begin(), polygon.end(), [&camera](const Point& p) {
      return camera.rawDepthAt(p.y) < GroundCam::kNearestDepth;
    });
    if (behind) continue;
    std::vector<Point> outline;
    outline.reserve(polygon.size());
    for (const Point& p : polygon) outline.push_back(camera.toScreen(p));
    marks.outlines.push_back(std::move(outline));
  }
  const WorldGrid& grid = model.rawGrid;
  if (grid.hasAnyBlocked()) {
    const double size = grid.cellSize();
    for (int row = 0; row < grid.rows(); ++row) {
      for (int col = 0; col < grid.cols(); ++col) {
        if (!grid.isBlockedCell(col, row)) continue;
        const double x0 = col * size;
        const double y0 = row * size;
        // The far edges are excluded so that neighbouring cells do not both dot their shared
        // border. A cell of 40 gets 4 × 4 dots.
        for (double x = x0; x < x0 + size; x += kSampleStep)
          for (double y = y0; y < y0 + size; y += kSampleStep) sample(x, y);
      }
    }
  }
  return marks;
}

WalkMarks walkMarks(const GroundCam& camera, const Scene& scene) {
  WalkMarks marks;
  // Without a goal the line stays empty too, even if waypoints remain in the path.
  if (!scene.goal) return marks;
  marks.line.reserve(scene.path.size() + 1);
  marks.line.push_back(camera.toScreen(scene.position));
  for (const Point& waypoint : scene.path) marks.line.push_back(camera.toScreen(waypoint));
  marks.goal = camera.toScreen(*scene.goal);
  return marks;
}

// --- The standing things -----------------------------------------------------------------------------

bool personFigureCovers(const GroundCam& camera, Size view, Point foot, Point viewPoint) {
  if (!entityDrawn(camera, view, foot)) return false;
  const Point onView = camera.toScreen(foot);
  // Must stay the same scale and cap as in frameEntities, or taps would miss the drawn figure. At
  // scale 0.5 the figure spans 9.5 pixels to either side of the foot and 45 above it, edges
  // included.
  const double scale = clampTo(camera.focal / camera.depthAt(foot.y), 0.0, kMostEntityScale);
  const double halfWidth = kPersonWidth * scale / 2.0;
  return viewPoint.x >= onView.x - halfWidth && viewPoint.x <= onView.x + halfWidth &&
         viewPoint.y >= onView.y - kPersonHeight * scale && viewPoint.y <= onView.y;
}

std::vector<FrameEntity> frameEntities(const WorldFrameInput& input, const GroundCam& camera, Size view) {
  // Until the last loop the entity's foot holds the world point; that loop replaces it with the
  // view point.
  struct Gathered {
    double footY;
    FrameEntity entity;
  };
  std::vector<Gathered> gathered;
  const Point player = input.scene.position;
  // The returned pointer goes into `gathered` and would dangle if a later add made the vector
  // grow. Use it before adding again.
  const auto add = [&](Point position, double w, double h, Argb color, const std::string& kind) -> FrameEntity* {
    gathered.push_back(Gathered{position.y, FrameEntity{
                                                .foot = position,
                                                .scale = 1.0,
                                                .width = w,
                                                .height = h,
                                                .color = color,
                                                .kind = kind,
                                                .nearPlayer = distanceBetween(player, position) < kNearPlayerDistance,
                                            }});
    return &gathered.back().entity;
  };
  const Zone& zone = input.zone;
  // Room for all candidates, the 1 being the player, so no add reallocates.
  gathered.reserve(zone.props.size() + zone.interactables.size() + input.npcs.size() + 1);
  for (const Prop& prop : zone.props) add(prop.position, prop.w, prop.h, prop.color, prop.kind);
  for (const Interactable& target : zone.interactables) {
    if (target.isConsumed(input.flags) || !target.activeAt(input.time.cycleName)) continue;
    if (!evalWorldCondition(target.showIf, input.flags, input.vars, input.time.day)) continue;
    add(target.position, target.w, target.h, target.color, target.renderKind(input.flags));
  }
  for (const std::shared_ptr<Npc>& npc : input.npcs) {
    // The null check must come first, as the condition reads through the pointer.
    if (!npc || !evalWorldCondition(npc->showIf, input.flags, input.vars, input.time.day)) continue;
    FrameEntity* person = add(npc->position, kPersonWidth, kPersonHeight, npc->color, npc->kind);
    person->isNpc = true;
    person->facing = npc->facing;
    person->emote = npc->emote;
  }
  // Added last, so that among equal foot positions the player comes after the others.
  add(player, kPersonWidth, kPlayerHeight, kPlayerColor, "player");

  // Sorting by world y puts far things first. Stability keeps ties in the order gathered (props,
  // interactables, people, player), so they do not swap between frames.
  std::stable_sort(gathered.begin(), gathered.end(),
                   [](const Gathered& a, const Gathered& b) { return a.footY < b.footY; });
  std::vector<FrameEntity> entities;
  entities.reserve(gathered.size());
  for (Gathered& item : gathered) {
    const Point position = item.entity.foot;
    if (!entityDrawn(camera, view, position)) continue;
    item.entity.foot = camera.toScreen(position);
    item.entity.scale = clampTo(camera.focal / camera.depthAt(position.y), 0.0, kMostEntityScale);
    entities.push_back(std::move(item.entity));
  }
  return entities;
}

// --- The screen shading ------------------------------------------------------------------------------

std::array<double, 3> shadedWhiteAt(Point p, Size view, double horizonY) {
  // Strongest at the top edge, fading to nothing at the horizon.
  const double top = horizonY > 0.0 ? kTopBandAlpha * clampTo(1.0 - p.y / horizonY, 0.0, 1.0) : 0.0;
  // Starts 90 above the bottom edge: in a view 600 high, y 555 is halfway in and gets 0.135.
  const double bottom = kBottomBandAlpha * clampTo((p.y - (view.h - kBottomBandHeight)) / kBottomBandHeight, 0.0, 1.0);
  const double radius = kVignetteRadiusShare * view.w;
  const double t = radius > 0.0 ? distanceBetween(p, {view.w / 2.0, view.h / 2.0}) / radius : 0.0;
  // Clear out to 0.6 of the radius, then rising to full strength at the radius. With a width of
  // 800 that is 360 and 600 pixels from the centre; at 480 the alpha is 0.1.
  const double vignette = kVignetteAlpha * clampTo((t - kVignetteClearShare) / (1.0 - kVignetteClearShare), 0.0, 1.0);
  // Each dark layer lets 1 - alpha of the light through, so the layers multiply.
  const double light = (1.0 - top) * (1.0 - bottom) * (1.0 - vignette);
  const auto tinted = [light](std::uint32_t channel) {
    // The tint is blended over the darkened white. Where no band or vignette reaches, red becomes
    // 0.93 + 107 / 255 × 0.07, about 0.959.
    return light * (1.0 - kWarmTintAlpha) + static_cast<double>(channel) / 255.0 * kWarmTintAlpha;
  };
  return {tinted((kWarmTint >> 16) & 0xFF), tinted((kWarmTint >> 8) & 0xFF), tinted(kWarmTint & 0xFF)};
}

// --- The frame ---------------------------------------------------------------------------------------

WorldFrame buildWorldFrame(const WorldFrameInput& input, Size view) {
  WorldFrame frame;
  // Comes first, as everything projected below reads this camera through the reference.
  frame.camera = computeGroundCam(view, input.scene.position);
  const GroundCam& camera = frame.camera;
  const double horizonY = camera.horizonY;
  const WorldPalette& palette = input.time.palette;

  frame.sky = SkyLayer{
      .view = view,
      .horizonY = horizonY,
      .skyTop = palette.skyTop,
      .skyBottom = palette.skyBottom,
      .night = isNightSky(palette.skyTop),
      .body = celestialBodyAt(input.time.dayProgress, view.w, horizonY),
      .stars = {},
  };
  // By day the list stays empty.
  if (frame.sky.night) frame.sky.stars = nightStars(view.w, horizonY);

  GroundLayer& ground = frame.ground;
  ground.view = view;
  ground.horizonY = horizonY;
  ground.horizon = palette.horizon;
  ground.ground = palette.ground;
  const std::vector<BgLayer>& layers = input.zone.backgroundLayers;
  for (std::size_t i = 0; i < layers.size(); ++i)
    ground.hills.push_back(hillRowOf(layers[i], static_cast<int>(i), camera.focus.x, view.w, horizonY));
  const Size world = input.zone.worldSize;
  ground.quad = {camera.toScreen({0.0, 0.0}), camera.toScreen({world.w, 0.0}), camera.toScreen({world.w, world.h}),
                 camera.toScreen({0.0, world.h})};
  ground.decoration = groundDecoration(camera, view);
  ground.holes = holeEllipses(camera, input.zone.holes);
  if (input.showCollision) ground.collision = collisionMarks(camera, view, input.zone.collision);
  ground.walk = walkMarks(camera, input.scene);

  frame.entities = frameEntities(input, camera, view);

  frame.dust.reserve(input.dust.size());
  // Motes are already in view coordinates, so they are not projected; their position directly
  // picks the shading.
  for (const Dust& mote : input.dust)
    frame.dust.push_back(
        DustMote{.center = mote.position, .radius = mote.size, .rgb = shadedWhiteAt(mote.position, view, horizonY)});
  return frame;
}

}  // namespace zv::world
