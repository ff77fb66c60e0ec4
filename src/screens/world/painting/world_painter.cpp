#include "screens/world/painting/world_painter.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <unordered_set>
#include <utility>

#include "core/hash/hash_into.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/disc_sprites.h"
#include "widgets/painting/paint_aside.h"
#include "widgets/painting/row_bands.h"

namespace zv::world {
namespace {

// The sky's fixed colours.
constexpr QRgb kSunGlow = 0xFFFFE9A8;
constexpr QRgb kSunDisc = 0xFFFFF5CF;
constexpr QRgb kMoonDisc = 0xFFDDE6F7;
constexpr QRgb kMoonShade = 0xFFB9C6DE;
constexpr QRgb kStarWhite = 0xFFFFFFFF;
constexpr double kSunGlowRadius = 64.0;
constexpr double kSunGlowAlpha = 0.33;
constexpr double kSunRadius = 30.0;
constexpr double kMoonRadius = 24.0;

constexpr double kOutsideHorizonDarken = 0.35;
constexpr double kOutsideGroundDarken = 0.8;
constexpr double kHazeHeight = 60.0;
constexpr double kHazeAlpha = 0.2;
constexpr double kLightPatchAlpha = 0.07;
constexpr double kDarkPatchAlpha = 0.09;
constexpr double kPebbleAlpha = 0.13;
constexpr double kTuftAlpha = 0.2;
constexpr QRgb kHoleCentre = 0xFF07080C;
constexpr QRgb kHoleRim = 0xE60E1426;  // dark blue-black at 0.9
constexpr double kHoleLitStart = 0.25;
constexpr double kHoleLitSweep = 2.64;
constexpr double kQuadOutlineWidth = 4.0;
constexpr double kQuadOutlineAlpha = 0.4;
constexpr double kHumpWidth = 110.0;
// A strip of hills reaches this far past either side of the view: the most a row slides before
// its humps come round again, and a little more.
constexpr double kHillStripReach = 230.0;
// How far past the view the world's outline is still worked out: well past half its pen.
constexpr double kQuadMargin = 16.0;
constexpr QRgb kCollisionRed = 0xFFE53935;
constexpr double kCollisionAlpha = 0.8;
constexpr double kCollisionDot = 5.0;
constexpr QRgb kPathPale = 0xFFDDEBFF;
constexpr double kPathAlpha = 0.53;
constexpr QRgb kGoalBlue = 0xFF3D7BE0;
constexpr QRgb kGoalDot = 0xFFEAF2FF;
constexpr double kGoalRadius = 10.0;
constexpr double kGoalDotRadius = 3.0;

constexpr double kTopShadeAlpha = 0.2;
constexpr double kBottomShadeHeight = 90.0;
constexpr double kBottomShadeAlpha = 0.27;
constexpr double kVignetteShare = 0.75;
constexpr double kVignetteClear = 0.6;
constexpr double kVignetteDark = 0.2;
constexpr double kDustAlpha = 0.33;
// A mote's rectangle reaches this far past its radius, for its antialiased rim.
constexpr double kDustRimMargin = 1.5;

QColor painterRgb(QRgb value) { return QColor::fromRgba(value); }

QPointF qpoint(Point p) { return {p.x, p.y}; }

// `color` blended toward black by `share`.
QColor darkened(Argb color, double share) {
  const QColor c = QColor::fromRgba(color);
  const double keep = 1.0 - share;
  return QColor::fromRgbF(static_cast<float>(c.redF() * keep), static_cast<float>(c.greenF() * keep),
                          static_cast<float>(c.blueF() * keep));
}

void paintHillRow(QPainter& p, const HillRow& row) {
  p.setPen(Qt::NoPen);
  QPainterPath path;
  path.moveTo(row.x0, row.base);
  double x = row.x0;
  for (int k = 0; k < row.humps; ++k, x += kHumpWidth)
    path.quadTo(x + kHumpWidth / 2, row.crest - 6.0, x + kHumpWidth, row.crest + 6.0);
  path.lineTo(row.right, row.base);
  path.closeSubpath();
  // Lit along the crests, as the far hills catch the sky.
  const QColor color = QColor::fromRgba(row.color);
  QLinearGradient fill(QPointF(0, row.crest - 6.0), QPointF(0, row.base));
  fill.setColorAt(0.0, color.lighter(110));
  fill.setColorAt(1.0, color);
  p.setBrush(fill);
  p.drawPath(path);
}

void paintHills(QPainter& p, const std::vector<HillRow>& hills) {
  for (const HillRow& row : hills) paintHillRow(p, row);
}

// A soft patch of ground at full strength, fading from `tone` at its centre to nothing at its rim,
// `kPatchPicture` pixels across: the patches, a few hundred pixels wide near the camera and all but
// clear, are laid from it scaled smoothly, which costs a fraction of filling them with the gradient.
constexpr int kPatchPicture = 256;

QImage patchPicture(const QColor& tone) {
  QImage image(kPatchPicture, kPatchPicture, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = kPatchPicture / 2.0;
  paintRadialDisc(p, QPointF(r, r), r, {{0.0, tone}, {1.0, withAlpha(tone, 0.0)}});
  return image;
}

void paintPatch(QPainter& p, const GroundPatch& patch) {
  // Made once, and only read after: every painter lays the same two.
  static const QImage kLight = patchPicture(Qt::white);
  static const QImage kDark = patchPicture(Qt::black);
  const double r = patch.radius;
  if (!(r > 0.0)) return;
  p.save();
  p.setOpacity(patch.light ? kLightPatchAlpha : kDarkPatchAlpha);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(patch.center.x - r, patch.center.y - r, 2 * r, 2 * r), patch.light ? kLight : kDark);
  p.restore();
}

void paintPebble(QPainter& p, QPointF centre, double v) {
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(Qt::black, kPebbleAlpha));
  p.drawEllipse(centre, 1.2 * v, 0.65 * v);
  p.setBrush(withAlpha(Qt::white, kPebbleAlpha));
  p.drawEllipse(QPointF(centre.x(), centre.y() - 0.3 * v), 0.95 * v, 0.5 * v);
}

void paintTuft(QPainter& p, QPointF root, double s) {
  QPen blade(withAlpha(Qt::black, kTuftAlpha));
  blade.setCapStyle(Qt::RoundCap);
  blade.setWidthF(1.4 * s);
  p.setPen(blade);
  const QLineF blades[] = {{root, root + QPointF(-2.2 * s, -8.0 * s)},
                           {root, root + QPointF(0.0, -10.0 * s)},
                           {root, root + QPointF(2.2 * s, -8.0 * s)}};
  p.drawLines(blades, 3);
}

// How far a pebble and a tuft reach from their centre and root, for their size 1.
constexpr double kPebbleReach = 1.3;
constexpr double kTuftReach = 11.0;

}  // namespace

// The pebbles and tufts of the ground as the painter lays them: each mark drawn once at its size,
// in steps, and its place within a device pixel, in quarters, on a little picture stamped on the
// nearest device pixel, so that the hundreds of small shapes each frame of a walk lays cost a copy
// each. Marks of one depth share their pictures.
class GroundMarkStamps {
 public:
  explicit GroundMarkStamps(double ratio) : _ratio(ratio) {}
  double ratio() const { return _ratio; }

  void stampPebble(QPainter& p, const Pebble& pebble) {
    stamp(p, Mark::pebble, pebble.v, kPebbleSizeSteps, kPebbleReach, pebble.center, paintPebble);
  }
  void stampTuft(QPainter& p, const Tuft& tuft) {
    stamp(p, Mark::tuft, tuft.s, kTuftSizeSteps, kTuftReach, tuft.root, paintTuft);
  }

 private:
  enum class Mark : std::uint8_t { pebble, tuft };
  // The steps of a pebble's size and a tuft's scale a view pixel: a pebble's rim lies within a
  // twentieth of a pixel of its place, a tuft's blades within a tenth.
  static constexpr double kPebbleSizeSteps = 8.0;
  static constexpr double kTuftSizeSteps = 64.0;
  static constexpr int kPhases = 4;
  // The pictures kept at most before they are all let go.
  static constexpr std::int64_t kBudgetBytes = std::int64_t{8} << 20;

  struct Key {
    Mark mark;
    std::int64_t size;
    int phaseX;
    int phaseY;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::size_t seed = 0;
      hashInto(seed, static_cast<int>(key.mark));
      hashInto(seed, key.size);
      hashInto(seed, key.phaseX * kPhases + key.phaseY);
      return seed;
    }
  };

  void stamp(QPainter& p, Mark mark, double size, double steps, double reach, Point at,
             void (*draw)(QPainter&, QPointF, double)) {
    if (!(size > 0.0)) return;
    const auto quarterX = static_cast<std::int64_t>(std::llround(at.x * _ratio * kPhases));
    const auto quarterY = static_cast<std::int64_t>(std::llround(at.y * _ratio * kPhases));
    const std::int64_t pixelX = floorDivide(quarterX, kPhases);
    const std::int64_t pixelY = floorDivide(quarterY, kPhases);
    const Key key{mark, std::llround(size * steps), static_cast<int>(quarterX - pixelX * kPhases),
                  static_cast<int>(quarterY - pixelY * kPhases)};
    const double shown = static_cast<double>(key.size) / steps;
    // The mark's reach in device pixels, past its antialiased rim.
    const int margin = static_cast<int>(std::ceil((reach * shown + 2.0) * _ratio));
    auto kept = _stamps.find(key);
    if (kept == _stamps.end()) {
      QImage image(2 * margin + 1, 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
      if (_bytes + image.sizeInBytes() > kBudgetBytes) {
        _stamps.clear();
        _bytes = 0;
      }
      image.setDevicePixelRatio(_ratio);
      image.fill(Qt::transparent);
      QPainter drawing(&image);
      drawing.setRenderHint(QPainter::Antialiasing);
      draw(drawing,
           QPointF((margin + static_cast<double>(key.phaseX) / kPhases) / _ratio,
                   (margin + static_cast<double>(key.phaseY) / kPhases) / _ratio),
           shown);
      drawing.end();
      _bytes += image.sizeInBytes();
      kept = _stamps.emplace(key, std::move(image)).first;
    }
    p.drawImage(QPointF(static_cast<double>(pixelX - margin) / _ratio, static_cast<double>(pixelY - margin) / _ratio),
                kept->second);
  }

  static std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    const std::int64_t quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
  }

  double _ratio;
  std::unordered_map<Key, QImage, KeyHash> _stamps;
  std::int64_t _bytes = 0;
};

namespace {

void paintDecoration(QPainter& p, const GroundDecoration& decoration, GroundMarkStamps* stamps) {
  for (const GroundPatch& patch : decoration.patches) paintPatch(p, patch);
  for (const Pebble& pebble : decoration.pebbles) {
    if (stamps) {
      stamps->stampPebble(p, pebble);
    } else {
      paintPebble(p, qpoint(pebble.center), pebble.v);
    }
  }
  for (const Tuft& tuft : decoration.tufts) {
    if (stamps) {
      stamps->stampTuft(p, tuft);
    } else {
      paintTuft(p, qpoint(tuft.root), tuft.s);
    }
  }
}

void paintHoles(QPainter& p, const std::vector<HoleEllipse>& holes) {
  constexpr double kDegrees = 180.0 / std::numbers::pi;
  for (const HoleEllipse& hole : holes) {
    const QPointF centre = qpoint(hole.center);
    const QRectF box(centre.x() - hole.rx, centre.y() - hole.ry, 2 * hole.rx, 2 * hole.ry);
    if (hole.rx > 0.0 && hole.ry > 0.0) {
      QRadialGradient depth(QPointF(0, 0), hole.rx);
      depth.setColorAt(0.0, painterRgb(kHoleCentre));
      depth.setColorAt(1.0, painterRgb(kHoleRim));
      QBrush brush(depth);
      brush.setTransform(QTransform::fromTranslate(centre.x(), centre.y()).scale(1.0, hole.ry / hole.rx));
      p.setPen(Qt::NoPen);
      p.setBrush(brush);
      p.drawEllipse(box);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(Qt::black, 0.4), 2.0));
    p.drawEllipse(box);
    // The lit lower rim: clockwise on the view from just below the right.
    QPainterPath rim;
    rim.arcMoveTo(box, -kHoleLitStart * kDegrees);
    rim.arcTo(box, -kHoleLitStart * kDegrees, -kHoleLitSweep * kDegrees);
    p.setPen(QPen(withAlpha(Qt::white, 0.12), 1.5));
    p.drawPath(rim);
  }
}

void paintCollision(QPainter& p, const CollisionMarks& marks) {
  const QColor red = withAlpha(painterRgb(kCollisionRed), kCollisionAlpha);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(red, 2.0));
  for (const std::vector<Point>& outline : marks.outlines) {
    QPolygonF polygon;
    for (const Point& vertex : outline) polygon << qpoint(vertex);
    p.drawPolygon(polygon);
  }
  if (marks.samples.empty()) return;
  QPolygonF dots;
  dots.reserve(static_cast<qsizetype>(marks.samples.size()));
  for (const Point& sample : marks.samples) dots << qpoint(sample);
  QPen dot(red, kCollisionDot);
  dot.setCapStyle(Qt::RoundCap);
  p.setPen(dot);
  p.drawPoints(dots);
}

void paintWalk(QPainter& p, const WalkMarks& walk) {
  if (!walk.goal) return;
  if (walk.line.size() > 1) {
    QPolygonF line;
    for (const Point& point : walk.line) line << qpoint(point);
    QPen pen(withAlpha(painterRgb(kPathPale), kPathAlpha), 2.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
  }
  const QPointF goal = qpoint(*walk.goal);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(painterRgb(kGoalBlue), 0.33));
  p.drawEllipse(goal, kGoalRadius, kGoalRadius);
  p.setPen(QPen(painterRgb(kGoalBlue), 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(goal, kGoalRadius, kGoalRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(painterRgb(kGoalDot));
  p.drawEllipse(goal, kGoalDotRadius, kGoalDotRadius);
}

// The part of `polygon` within `box` (Sutherland and Hodgman's clipping, edge by edge of the box).
QPolygonF clippedTo(const QPolygonF& polygon, const QRectF& box) {
  QPolygonF kept = polygon;
  const auto clipBy = [&kept](auto inside, auto cross) {
    if (kept.isEmpty()) return;
    QPolygonF next;
    QPointF from = kept.back();
    for (const QPointF& to : kept) {
      if (inside(to)) {
        if (!inside(from)) next << cross(from, to);
        next << to;
      } else if (inside(from)) {
        next << cross(from, to);
      }
      from = to;
    }
    kept = std::move(next);
  };
  const auto atX = [](double x) {
    return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
  };
  const auto atY = [](double y) {
    return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
  };
  clipBy([&box](QPointF q) { return q.x() >= box.left(); }, atX(box.left()));
  clipBy([&box](QPointF q) { return q.x() <= box.right(); }, atX(box.right()));
  clipBy([&box](QPointF q) { return q.y() >= box.top(); }, atY(box.top()));
  clipBy([&box](QPointF q) { return q.y() <= box.bottom(); }, atY(box.bottom()));
  return kept;
}

// Whether `box` lies inside the convex `polygon`, at least `margin` from each of its edges.
bool insideConvex(const QPolygonF& polygon, const QRectF& box, double margin) {
  if (polygon.size() < 3) return false;
  double area = 0;
  for (qsizetype i = 0; i < polygon.size(); ++i) {
    const QPointF& a = polygon[i];
    const QPointF& b = polygon[(i + 1) % polygon.size()];
    area += a.x() * b.y() - b.x() * a.y();
  }
  const double turn = area < 0 ? -1.0 : 1.0;
  const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
  for (qsizetype i = 0; i < polygon.size(); ++i) {
    const QPointF a = polygon[i];
    const QPointF edge = polygon[(i + 1) % polygon.size()] - a;
    const double length = std::hypot(edge.x(), edge.y());
    if (length <= 0) continue;
    for (const QPointF& corner : corners) {
      const QPointF to = corner - a;
      if (turn * (edge.x() * to.y() - edge.y() * to.x()) / length < margin) return false;
    }
  }
  return true;
}

// Whether every mark on the ground (the decoration, the holes, a tap walk's line and goal) lies
// well inside the world's outline `quad`, so that a clip to it would change none of their pixels.
// The debug overlay of the walk model is always clipped.
bool groundMarksWithin(const GroundLayer& ground, const QPolygonF& quad) {
  if (ground.collision) return false;
  // Past the antialiased rim of each shape.
  constexpr double kMargin = 2.0;
  const auto within = [&quad](double left, double top, double right, double bottom) {
    return insideConvex(quad, QRectF(QPointF(left, top), QPointF(right, bottom)), kMargin);
  };
  for (const GroundPatch& patch : ground.decoration.patches)
    if (!within(patch.center.x - patch.radius, patch.center.y - patch.radius, patch.center.x + patch.radius,
                patch.center.y + patch.radius))
      return false;
  for (const Pebble& pebble : ground.decoration.pebbles)
    if (!within(pebble.center.x - 1.2 * pebble.v, pebble.center.y - 0.8 * pebble.v, pebble.center.x + 1.2 * pebble.v,
                pebble.center.y + 0.65 * pebble.v))
      return false;
  for (const Tuft& tuft : ground.decoration.tufts)
    if (!within(tuft.root.x - 3.0 * tuft.s, tuft.root.y - 10.7 * tuft.s, tuft.root.x + 3.0 * tuft.s,
                tuft.root.y + 0.7 * tuft.s))
      return false;
  for (const HoleEllipse& hole : ground.holes)
    if (!within(hole.center.x - hole.rx - 1.0, hole.center.y - hole.ry - 1.0, hole.center.x + hole.rx + 1.0,
                hole.center.y + hole.ry + 1.0))
      return false;
  for (const Point& point : ground.walk.line)
    if (!within(point.x - 1.0, point.y - 1.0, point.x + 1.0, point.y + 1.0)) return false;
  if (ground.walk.goal) {
    const Point goal = *ground.walk.goal;
    if (!within(goal.x - kGoalRadius - 1.0, goal.y - kGoalRadius - 1.0, goal.x + kGoalRadius + 1.0,
                goal.y + kGoalRadius + 1.0))
      return false;
  }
  return true;
}

// A rectangle of the view in the device pixels of a picture at `ratio` of them a view pixel.
QRectF inDevicePixels(const QRect& rect, double ratio) {
  return {rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio};
}

// Starts a layer as a copy of `under`, to be drawn over with antialiasing.
void drawOver(QPainter& p, const QImage& under) {
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPointF(0, 0), under);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);
}

QRect dustRect(const DustMote& mote) {
  const double r = mote.radius + kDustRimMargin;
  return QRectF(mote.center.x - r, mote.center.y - r, 2 * r, 2 * r).toAlignedRect();
}

}  // namespace

// --- Drawing ------------------------------------------------------------------------------------------

void Hd2dPainter::paintSky(QPainter& p, const SkyLayer& sky) {
  const double w = sky.view.w;
  const double horizonY = sky.horizonY;
  QLinearGradient fill(QPointF(0, 0), QPointF(0, horizonY));
  fill.setColorAt(0.0, QColor::fromRgba(sky.skyTop));
  fill.setColorAt(1.0, QColor::fromRgba(sky.skyBottom));
  p.fillRect(QRectF(0, 0, w, horizonY + 2.0), fill);
  const QPointF body = qpoint(sky.body);
  if (sky.night) {
    for (const Star& star : sky.stars)
      paintSolidDisc(p, qpoint(star.center), star.radius, withAlpha(painterRgb(kStarWhite), star.alpha));
    const QColor moon = painterRgb(kMoonDisc);
    paintRadialDisc(p, body, kMoonRadius * 2.4,
                    {{0.0, withAlpha(moon, 0.0)}, {0.4, withAlpha(moon, 0.14)}, {1.0, withAlpha(moon, 0.0)}});
    paintSolidDisc(p, body, kMoonRadius, moon);
    // Its seas, faint and fixed.
    const QColor sea = withAlpha(painterRgb(kMoonShade), 0.7);
    paintSolidDisc(p, body + QPointF(-7, -5), 6.5, sea);
    paintSolidDisc(p, body + QPointF(6, 6), 4.5, sea);
    paintSolidDisc(p, body + QPointF(8, -9), 3.0, sea);
  } else {
    const QColor glow = painterRgb(kSunGlow);
    paintRadialDisc(p, body, kSunGlowRadius, {{0.0, withAlpha(glow, kSunGlowAlpha)}, {1.0, withAlpha(glow, 0.0)}});
    paintSolidDisc(p, body, kSunRadius, painterRgb(kSunDisc));
  }
}

void Hd2dPainter::paintGround(QPainter& p, const GroundLayer& ground) {
  paintHills(p, ground.hills);
  paintGroundPlane(p, ground);
}

void Hd2dPainter::paintGroundPlane(QPainter& p, const GroundLayer& ground) { paintGroundPlaneWith(p, ground, nullptr); }

void Hd2dPainter::paintGroundPlaneWith(QPainter& p, const GroundLayer& ground, GroundMarkStamps* marks) {
  const double w = ground.view.w;
  const double h = ground.view.h;
  const double horizonY = ground.horizonY;
  QLinearGradient outside(QPointF(0, horizonY), QPointF(0, h));
  outside.setColorAt(0.0, darkened(ground.horizon, kOutsideHorizonDarken));
  outside.setColorAt(1.0, darkened(ground.ground, kOutsideGroundDarken));

  // Near the camera the world's corners lie thousands of pixels off the view: its outline, fill
  // and clip are worked out only for what lies within a margin round the view, past the reach of
  // the outline's pen, so the rows the view shows come out as for the whole.
  const QRectF near(-kQuadMargin, -kQuadMargin, w + 2 * kQuadMargin, h + 2 * kQuadMargin);
  QPolygonF world;
  for (const Point& corner : ground.quad) world << qpoint(corner);
  const QPolygonF quad = clippedTo(world, near);

  p.save();
  p.setPen(Qt::NoPen);
  QLinearGradient inside(QPointF(0, horizonY), QPointF(0, h));
  inside.setColorAt(0.0, QColor::fromRgba(ground.horizon));
  inside.setColorAt(1.0, QColor::fromRgba(ground.ground));
  // The world fills most of the ground the view shows: the whole of it is filled as the world's
  // inside, which costs the raster engine a plain pass over its rows, and only the parts past the
  // world's edges are filled again as the outside.
  const QRectF below(0, horizonY, w, h - horizonY);
  p.fillRect(below, inside);
  QPainterPath within;
  within.addPolygon(clippedTo(quad, QRectF(near.left(), horizonY, near.width(), near.bottom() - horizonY)));
  within.closeSubpath();
  QPainterPath beyond;
  beyond.addRect(below);
  beyond = beyond.subtracted(within);
  if (!beyond.isEmpty()) {
    p.setBrush(outside);
    p.drawPath(beyond);
  }
  QLinearGradient haze(QPointF(0, horizonY), QPointF(0, horizonY + kHazeHeight));
  haze.setColorAt(0.0, withAlpha(Qt::white, kHazeAlpha));
  haze.setColorAt(1.0, withAlpha(Qt::white, 0.0));
  p.setBrush(haze);
  p.drawPolygon(clippedTo(quad, QRectF(0, horizonY, w, kHazeHeight)));
  // What lies on the ground is kept within the world's outline; a clip costs a mask of the
  // outline for every shape, so none is set when all of it lies well inside.
  if (!groundMarksWithin(ground, quad)) {
    QPainterPath outline;
    outline.addPolygon(quad);
    outline.closeSubpath();
    p.setClipPath(outline);
  }
  paintDecoration(p, ground.decoration, marks);
  paintHoles(p, ground.holes);
  if (ground.collision) paintCollision(p, *ground.collision);
  paintWalk(p, ground.walk);
  p.restore();

  p.setPen(
      QPen(withAlpha(Qt::black, kQuadOutlineAlpha), kQuadOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(quad);
}

void Hd2dPainter::paintShading(QPainter& p, Size view, double horizonY) {
  const double w = view.w;
  const double h = view.h;
  QLinearGradient top(QPointF(0, 0), QPointF(0, horizonY));
  top.setColorAt(0.0, withAlpha(Qt::black, kTopShadeAlpha));
  top.setColorAt(1.0, withAlpha(Qt::black, 0.0));
  p.fillRect(QRectF(0, 0, w, horizonY), top);
  QLinearGradient bottom(QPointF(0, h - kBottomShadeHeight), QPointF(0, h));
  bottom.setColorAt(0.0, withAlpha(Qt::black, 0.0));
  bottom.setColorAt(1.0, withAlpha(Qt::black, kBottomShadeAlpha));
  p.fillRect(QRectF(0, h - kBottomShadeHeight, w, kBottomShadeHeight), bottom);
  QRadialGradient vignette(QPointF(w / 2, h / 2), kVignetteShare * w);
  vignette.setColorAt(0.0, withAlpha(Qt::black, 0.0));
  vignette.setColorAt(kVignetteClear, withAlpha(Qt::black, 0.0));
  vignette.setColorAt(1.0, withAlpha(Qt::black, kVignetteDark));
  p.fillRect(QRectF(0, 0, w, h), vignette);
  p.fillRect(QRectF(0, 0, w, h), withAlpha(QColor::fromRgba(kWarmTint), kWarmTintAlpha));
}

void Hd2dPainter::paintFrame(QPainter& p, const WorldFrame& frame, EmoteTexts& texts) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  paintSky(p, frame.sky);
  paintGround(p, frame.ground);
  for (const FrameEntity& entity : frame.entities) drawEntity(p, entity, texts);
  for (const DustMote& mote : frame.dust)
    paintSolidDisc(p, qpoint(mote.center), mote.radius, withAlpha(Qt::white, kDustAlpha));
  paintShading(p, frame.sky.view, frame.sky.horizonY);
  p.restore();
}

// --- The kept pictures ---------------------------------------------------------------------------------

Hd2dPainter::Hd2dPainter() = default;

Hd2dPainter::~Hd2dPainter() = default;

std::size_t Hd2dPainter::EntityHash::operator()(const FrameEntity& entity) const {
  std::size_t seed = 0;
  for (const double value :
       {entity.foot.x, entity.foot.y, entity.scale, entity.width, entity.height, entity.facing.x, entity.facing.y})
    hashInto(seed, value);
  hashInto(seed, entity.color);
  hashInto(seed, entity.kind);
  hashInto(seed, (entity.nearPlayer ? 1 : 0) | (entity.isNpc ? 2 : 0));
  if (entity.emote) hashInto(seed, *entity.emote);
  return seed;
}

bool Hd2dPainter::isPerson(const FrameEntity& entity) { return entity.kind == "npc" || entity.kind == "ghost"; }

void Hd2dPainter::stampPerson(QPainter& p, const FrameEntity& entity) {
  if (!(entity.scale > 0.0)) return;
  const double ratio = _devicePixelRatio;
  FrameEntity look = entity;
  look.foot = {};
  look.scale = std::floor(std::log(entity.scale) * kPersonScaleSteps);
  auto kept = _people.find(look);
  if (kept == _people.end()) {
    // Drawn at the middle of its step, its foot on a device pixel's corner.
    FrameEntity drawn = entity;
    drawn.foot = {};
    drawn.scale = std::exp((look.scale + 0.5) / kPersonScaleSteps);
    const QRectF bounds = entityBounds(drawn, _texts);
    const QRect pixels =
        QRectF(bounds.x() * ratio, bounds.y() * ratio, bounds.width() * ratio, bounds.height() * ratio).toAlignedRect();
    if (pixels.isEmpty()) return;
    const std::int64_t bytes = std::int64_t{4} * pixels.width() * pixels.height();
    if (_peopleBytes + bytes > kPeopleBudgetBytes) {
      _people.clear();
      _peopleBytes = 0;
    }
    Sprite sprite{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied),
                  QPointF(pixels.x() / ratio, pixels.y() / ratio)};
    sprite.image.setDevicePixelRatio(ratio);
    drawSprite(sprite.image, pixels.size(), sprite.at, drawn);
    _peopleBytes += sprite.image.sizeInBytes();
    kept = _people.emplace(std::move(look), std::move(sprite)).first;
  }
  const Sprite& sprite = kept->second;
  const double grow = entity.scale / std::exp((kept->first.scale + 0.5) / kPersonScaleSteps);
  const QPointF corner(entity.foot.x + sprite.at.x() * grow, entity.foot.y + sprite.at.y() * grow);
  const QRectF source(QPointF(0, 0), QSizeF(sprite.image.size()));
  p.save();
  // Within the person's own bounds, as a drawing of them stays: the view redraws only there when
  // they move.
  p.setClipRect(entityBounds(entity, _texts).toAlignedRect(), Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(corner, source.size() * (grow / ratio)), sprite.image, source);
  p.restore();
}

bool Hd2dPainter::isStamped(const FrameEntity& entity) {
  return entity.kind != "player" && entity.kind != "npc" && entity.kind != "ghost" && !isTransparentObject(entity.kind);
}

void Hd2dPainter::drawSprite(QImage& image, QSize pixels, QPointF at, const FrameEntity& entity) {
  ++_thingDraws;
  for (int y = 0; y < pixels.height(); ++y)
    std::memset(image.scanLine(y), 0, static_cast<std::size_t>(pixels.width()) * sizeof(QRgb));
  // Kept for later frames, it is drawn whole, whatever area this one is drawn in.
  const DrawnWhole whole;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn with its foot where it falls on the picture, so that its shapes are worked out from the
  // same numbers wherever it stands on the view: a thing moved by whole device pixels comes out
  // the same, pixel for pixel.
  FrameEntity placed = entity;
  placed.foot = {entity.foot.x - at.x(), entity.foot.y - at.y()};
  drawEntity(p, placed, _texts);
}

void Hd2dPainter::drawStanding(QPainter& p, const FrameEntity& entity) {
  if (isPerson(entity)) return stampPerson(p, entity);
  if (!isStamped(entity)) return drawEntity(p, entity, _texts);
  if (_walking && stampWalking(p, entity)) return;
  const auto stamp = [&p, this](const QImage& image, QPointF at, QSize pixels) {
    const QRectF whole(at, QSizeF(pixels) / _devicePixelRatio);
    if (!_stampedWithin) {
      p.drawImage(whole, image, QRectF(QPointF(0, 0), QSizeF(pixels)));
      return;
    }
    // A copy laid pixel for pixel comes out the same in any part of it: only the parts in the area.
    for (const QRect& rect : *_stampedWithin) {
      const QRectF part = whole & QRectF(rect);
      if (part.isEmpty()) continue;
      p.drawImage(part, image, QRectF((part.topLeft() - at) * _devicePixelRatio, part.size() * _devicePixelRatio));
    }
  };
  if (const auto kept = _sprites.find(entity); kept != _sprites.end())
    return stamp(kept->second.image, kept->second.at, kept->second.image.size());
  const QRectF bounds = entityBounds(entity, _texts);
  const QRect pixels = QRectF(bounds.x() * _devicePixelRatio, bounds.y() * _devicePixelRatio,
                              bounds.width() * _devicePixelRatio, bounds.height() * _devicePixelRatio)
                           .toAlignedRect();
  const QPointF at(pixels.x() / _devicePixelRatio, pixels.y() / _devicePixelRatio);
  const std::int64_t bytes = std::int64_t{4} * pixels.width() * pixels.height();
  if (_keepSprites && _spriteBytes + bytes <= kSpriteBudgetBytes) {
    Sprite sprite{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied), at};
    sprite.image.setDevicePixelRatio(_devicePixelRatio);
    drawSprite(sprite.image, pixels.size(), at, entity);
    _spriteBytes += sprite.image.sizeInBytes();
    const Sprite& added = _sprites.emplace(entity, std::move(sprite)).first->second;
    return stamp(added.image, added.at, added.image.size());
  }
  // Drawn for this stamp alone, the same way, on the corner of a picture kept for that: while the
  // player walks, every thing stands somewhere else at the next frame.
  if (_loose.width() < pixels.width() || _loose.height() < pixels.height())
    _loose = QImage(std::max(_loose.width(), pixels.width()), std::max(_loose.height(), pixels.height()),
                    QImage::Format_ARGB32_Premultiplied);
  _loose.setDevicePixelRatio(_devicePixelRatio);
  drawSprite(_loose, pixels.size(), at, entity);
  stamp(_loose, at, pixels.size());
}

bool Hd2dPainter::stampWalking(QPainter& p, const FrameEntity& entity) {
  // A thing of no size has no step of scale.
  if (!(entity.scale > 0.0)) return false;
  // A picture serves the scales within a step of the one it was drawn at, on either side.
  const double step = std::log(entity.scale) * kWalkScaleSteps;
  FrameEntity look = entity;
  look.foot = {};
  auto kept = _walkSprites.end();
  double nearest = 1.0;
  // Which way the thing's scale goes, from a picture of it drawn a step or two away.
  double heading = 0.0;
  for (double near = std::floor(step) - 2; near <= std::floor(step) + 2; ++near) {
    look.scale = near;
    const auto found = _walkSprites.find(look);
    if (found == _walkSprites.end()) continue;
    const double off = step - std::log(found->second.scale) * kWalkScaleSteps;
    if (std::abs(off) < nearest) {
      nearest = std::abs(off);
      kept = found;
    } else if (std::abs(off) >= 1.0) {
      heading = off > 0.0 ? 1.0 : -1.0;
    }
  }
  if (kept == _walkSprites.end()) {
    // A thing whose scale goes one way is drawn most of a step ahead, so that its picture serves
    // it for two steps before it is drawn again.
    FrameEntity drawn = entity;
    drawn.scale = entity.scale * std::exp(heading * kWalkLead / kWalkScaleSteps);
    const QRectF bounds = entityBounds(drawn, _texts);
    const QRect pixels = QRectF(bounds.x() * _devicePixelRatio, bounds.y() * _devicePixelRatio,
                                bounds.width() * _devicePixelRatio, bounds.height() * _devicePixelRatio)
                             .toAlignedRect();
    const std::int64_t bytes = std::int64_t{4} * pixels.width() * pixels.height();
    look.scale = std::floor(std::log(drawn.scale) * kWalkScaleSteps);
    if (const auto taken = _walkSprites.find(look); taken != _walkSprites.end()) {
      _walkSpriteBytes -= taken->second.image.sizeInBytes();
      _walkSprites.erase(taken);
    }
    if (pixels.isEmpty() || _walkSpriteBytes + bytes > kSpriteBudgetBytes) return false;
    const QPointF at(pixels.x() / _devicePixelRatio, pixels.y() / _devicePixelRatio);
    WalkSprite sprite{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied),
                      {entity.foot.x - at.x(), entity.foot.y - at.y()},
                      drawn.scale};
    sprite.image.setDevicePixelRatio(_devicePixelRatio);
    drawSprite(sprite.image, pixels.size(), at, drawn);
    _walkSpriteBytes += sprite.image.sizeInBytes();
    kept = _walkSprites.emplace(std::move(look), std::move(sprite)).first;
  }
  WalkSprite& sprite = kept->second;
  sprite.stampedBy = _pictureDraws;
  const QRectF source(QPointF(0, 0), QSizeF(sprite.image.size()));
  const double ratio = entity.scale / sprite.scale;
  const QPointF corner(entity.foot.x - sprite.foot.x * ratio, entity.foot.y - sprite.foot.y * ratio);
  if (ratio == 1.0) {
    // At the scale it was drawn at, on the nearest device pixel: a straight copy, the same as a
    // drawing of the thing where its foot falls on the picture as it did.
    const QPointF snapped(std::round(corner.x() * _devicePixelRatio) / _devicePixelRatio,
                          std::round(corner.y() * _devicePixelRatio) / _devicePixelRatio);
    if (Point{entity.foot.x - snapped.x(), entity.foot.y - snapped.y()} != sprite.foot) _approximate = true;
    p.drawImage(QRectF(snapped, source.size() / _devicePixelRatio), sprite.image, source);
    return true;
  }
  _approximate = true;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(corner, source.size() * (ratio / _devicePixelRatio)), sprite.image, source);
  p.restore();
  return true;
}

void Hd2dPainter::forgetWalkSpritesUnstamped() {
  for (auto kept = _walkSprites.begin(); kept != _walkSprites.end();) {
    if (kept->second.stampedBy == _pictureDraws) {
      ++kept;
    } else {
      _walkSpriteBytes -= kept->second.image.sizeInBytes();
      kept = _walkSprites.erase(kept);
    }
  }
}

void Hd2dPainter::forgetSpritesBut(const std::vector<FrameEntity>& entities) {
  if (_sprites.empty()) return;
  std::unordered_set<const FrameEntity*> standing;
  for (const FrameEntity& entity : entities)
    if (const auto kept = _sprites.find(entity); kept != _sprites.end()) standing.insert(&kept->first);
  for (auto kept = _sprites.begin(); kept != _sprites.end();) {
    if (standing.contains(&kept->first)) {
      ++kept;
    } else {
      _spriteBytes -= kept->second.image.sizeInBytes();
      kept = _sprites.erase(kept);
    }
  }
}

void Hd2dPainter::prepareImage(QImage& image, Size view, double devicePixelRatio, QImage::Format format) {
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(view.w * devicePixelRatio))),
                     std::max(1, static_cast<int>(std::ceil(view.h * devicePixelRatio))));
  // A picture of the same size is drawn over again in place: a fresh one a frame would cost an
  // allocation and a clearing pass over every pixel each time the player takes a step.
  if (image.size() != pixels || image.format() != format) image = QImage(pixels, format);
  image.setDevicePixelRatio(devicePixelRatio);
}

void Hd2dPainter::copyRows(QPainter& painter, const QImage& image, int rows) {
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const double ratio = image.devicePixelRatio();
  painter.drawImage(QRectF(0, 0, image.width() / ratio, rows / ratio), image, QRectF(0, 0, image.width(), rows));
  painter.restore();
}

bool Hd2dPainter::layHills(QPainter& p, Size view, const std::vector<HillRow>& hills, bool walking) {
  bool approximate = false;
  const double ratio = _devicePixelRatio;
  _hillStrips.resize(hills.size());
  for (std::size_t i = 0; i < hills.size(); ++i) {
    const HillRow& row = hills[i];
    // A row whose ends the view shows is drawn as it stands.
    if (!(row.x0 <= 0.0 && row.x0 >= -kHillStripReach && row.x0 + kHumpWidth * row.humps >= view.w + 2.0 &&
          row.right >= view.w + 2.0)) {
      paintHillRow(p, row);
      continue;
    }
    // Where the row starts within a device pixel.
    const double phase = (row.x0 * ratio - std::floor(row.x0 * ratio)) / ratio;
    HillStrip& strip = _hillStrips[i];
    const bool sameRow = !strip.image.isNull() && strip.row.color == row.color && strip.row.crest == row.crest &&
                         strip.row.base == row.base && strip.width == view.w;
    if (!sameRow || (!walking && strip.phase != phase)) {
      strip.row = row;
      strip.width = view.w;
      strip.phase = phase;
      strip.top = std::floor((row.crest - 8.0) * ratio) / ratio;
      const double stripWidth = view.w + 2 * kHillStripReach;
      const QSize pixels(static_cast<int>(std::ceil(stripWidth * ratio)),
                         static_cast<int>(std::ceil((row.base + 2.0 - strip.top) * ratio)));
      if (strip.image.size() != pixels) strip.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      strip.image.setDevicePixelRatio(ratio);
      strip.image.fill(Qt::transparent);
      QPainter drawing(&strip.image);
      drawing.setRenderHint(QPainter::Antialiasing);
      drawing.translate(phase, -strip.top);
      HillRow along = row;
      along.x0 = 0.0;
      along.humps = static_cast<int>(std::ceil(stripWidth / kHumpWidth));
      along.right = stripWidth;
      paintHillRow(drawing, along);
    }
    // The strip's left edge, on the device pixels' grid: exactly where the row starts when its phase
    // is the strip's, else within half a device pixel of it.
    const double left = std::round((row.x0 - strip.phase) * ratio) / ratio;
    if (strip.phase != phase) approximate = true;
    p.drawImage(QPointF(left, strip.top), strip.image);
  }
  return approximate;
}

void Hd2dPainter::clearTo(QPainter& painter, const QImage& image, const QColor& color) {
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
  painter.restore();
}

Hd2dPainter::Redrawn Hd2dPainter::update(WorldFrame frame, double devicePixelRatio) {
  Redrawn redrawn;
  const bool sameScale = _frame && devicePixelRatio == _devicePixelRatio;
  // The player walks: the ground moved under the last picture at the same scale.
  const bool walking = sameScale && frame.ground != _frame->ground;
  const bool newBareSky = !sameScale || frame.sky != _frame->sky;
  // Hills laid for a walk are drawn again exactly once the ground holds still.
  const bool newSky = newBareSky || frame.ground.hills != _frame->ground.hills || (_skyApproximate && !walking);
  redrawn.backdrop = newSky || frame.ground != _frame->ground;
  // A picture stamped for a walk is drawn again exactly once the ground holds still.
  redrawn.picture = redrawn.backdrop || frame.entities != _frame->entities || _approximate;
  const bool newShading =
      !sameScale || frame.sky.view != _frame->sky.view || frame.sky.horizonY != _frame->sky.horizonY;

  if (!sameScale) {
    _people.clear();
    _peopleBytes = 0;
    _sprites.clear();
    _spriteBytes = 0;
    _walkSprites.clear();
    _walkSpriteBytes = 0;
    _hillStrips.clear();
  }
  _previousDust.clear();
  if (_frame)
    for (const DustMote& mote : _frame->dust) _previousDust.push_back(dustRect(mote));
  _devicePixelRatio = devicePixelRatio;

  const std::optional<QRegion> moved =
      !redrawn.picture || redrawn.backdrop || newShading || _approximate ? std::nullopt : movedArea(frame.entities);
  // Drawn on a thread of the pool, where the raster engine fills each large shape itself instead
  // of sharing the fill out to the pool's other threads and waiting for them.
  paintAside([&] {
    if (newShading) {
      prepareImage(_shading, frame.sky.view, devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
      QPainter p(&_shading);
      clearTo(p, _shading, Qt::transparent);
      paintShading(p, frame.sky.view, frame.sky.horizonY);
    }
    // The sky and the hills hold still while the player walks toward or away from them: only the
    // ground plane is drawn again over a copy of them.
    // Only the rows down to the horizon's are ever shown of the sky and its hills: the ground
    // plane covers all below.
    const int skyRows = std::clamp(static_cast<int>(std::ceil(frame.sky.horizonY * devicePixelRatio)) + 1, 0,
                                   static_cast<int>(std::ceil(frame.sky.view.h * devicePixelRatio)));
    if (newBareSky) {
      prepareImage(_bareSky, frame.sky.view, devicePixelRatio, kOpaque);
      QPainter p(&_bareSky);
      clearTo(p, _bareSky, Qt::black);
      p.setRenderHint(QPainter::Antialiasing);
      paintSky(p, frame.sky);
    }
    if (newSky) {
      ++_skyDraws;
      prepareImage(_sky, frame.sky.view, devicePixelRatio, kOpaque);
      QPainter p(&_sky);
      copyRows(p, _bareSky, skyRows);
      p.setRenderHint(QPainter::Antialiasing);
      _skyApproximate = layHills(p, frame.sky.view, frame.ground.hills, walking);
    }
    if (!_marks || _marks->ratio() != devicePixelRatio) _marks = std::make_unique<GroundMarkStamps>(devicePixelRatio);
    // While the player walks, the ground is new at every frame and the picture is drawn whole: the
    // ground goes straight onto it, and the backdrop is drawn again once a frame is drawn over it.
    const bool straight = walking && redrawn.picture && !moved;
    if ((redrawn.backdrop && !straight) || (_backdropStale && redrawn.picture && !straight)) {
      prepareImage(_backdrop, frame.sky.view, devicePixelRatio, kOpaque);
      drawBackdropOnto(_backdrop, frame.ground, skyRows);
      _backdropStale = false;
    } else if (straight) {
      _backdropStale = true;
    }
    if (!redrawn.picture) return;
    ++_pictureDraws;
    // Walking, every thing stands elsewhere at each frame: none is kept as it stands, but what it
    // looks like at about its depth is, for as long as it stays in view. Standing, what no longer
    // stands as it stood is let go once there are more pictures than things.
    _keepSprites = !redrawn.backdrop;
    _walking = walking;
    _approximate = false;
    if (!_keepSprites) {
      _sprites.clear();
      _spriteBytes = 0;
    } else if (_sprites.size() > frame.entities.size()) {
      forgetSpritesBut(frame.entities);
    }
    if (!_walking) {
      _walkSprites.clear();
      _walkSpriteBytes = 0;
    }
    if (moved) {
      drawPictureIn(frame, *moved);
    } else if (straight) {
      drawPictureWhole(frame, skyRows);
    } else {
      drawPictureWhole(frame);
    }
    if (_walking) forgetWalkSpritesUnstamped();
  });
  if (redrawn.picture)
    redrawn.changed = moved ? *moved
                            : QRegion(0, 0, static_cast<int>(std::ceil(frame.sky.view.w)),
                                      static_cast<int>(std::ceil(frame.sky.view.h)));
  _frame = std::move(frame);
  return redrawn;
}

std::optional<QRegion> Hd2dPainter::movedArea(const std::vector<FrameEntity>& entities) {
  // Only at a whole number of device pixels a view pixel does a view rectangle cover whole device
  // pixels, so that the pixels drawn again round what moved are exactly those of a drawing of the whole.
  if (!_frame || _devicePixelRatio != std::round(_devicePixelRatio)) return std::nullopt;
  const std::vector<FrameEntity>& before = _frame->entities;
  const QRect view(0, 0, static_cast<int>(std::ceil(_frame->sky.view.w)),
                   static_cast<int>(std::ceil(_frame->sky.view.h)));
  QRegion area;
  const auto add = [&](const FrameEntity& entity) { area += entityBounds(entity, _texts).toAlignedRect() & view; };
  // The things that stand as before, in the same order among themselves, are drawn the same over
  // the same things: a pixel that no other thing reaches, before or now, keeps its colour. Walking
  // both lists together, a thing that moved, came or went is passed over on its side alone, so a
  // person passing a row of trees in the order leaves the trees matched.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() || j < entities.size()) {
    if (i < before.size() && j < entities.size() && before[i] == entities[j]) {
      ++i;
      ++j;
    } else if (i + 1 < before.size() && j < entities.size() && before[i + 1] == entities[j]) {
      add(before[i++]);
    } else if (i < before.size() && j + 1 < entities.size() && before[i] == entities[j + 1]) {
      add(entities[j++]);
    } else {
      if (i < before.size()) add(before[i++]);
      if (j < entities.size()) add(entities[j++]);
    }
  }
  // Past a third of the view, one pass over the whole costs less than many pieces.
  std::int64_t pixels = 0;
  for (const QRect& rect : area) pixels += static_cast<std::int64_t>(rect.width()) * rect.height();
  if (3 * pixels > static_cast<std::int64_t>(view.width()) * view.height()) return std::nullopt;
  return area;
}

void Hd2dPainter::drawBackdropOnto(QImage& image, const GroundLayer& ground, int skyRows) {
  ++_backdropDraws;
  QPainter p(&image);
  copyRows(p, _sky, skyRows);
  p.setRenderHint(QPainter::Antialiasing);
  paintGroundPlaneWith(p, ground, _marks.get());
}

void Hd2dPainter::drawPictureWhole(const WorldFrame& frame, std::optional<int> skyRows) {
  prepareImage(_picture, frame.sky.view, _devicePixelRatio, kOpaque);
  if (skyRows) drawBackdropOnto(_picture, frame.ground, *skyRows);
  QPainter p(&_picture);
  if (!skyRows) drawOver(p, _backdrop);
  p.setRenderHint(QPainter::Antialiasing);
  for (const FrameEntity& entity : frame.entities) drawStanding(p, entity);
  p.drawImage(QPointF(0, 0), _shading);
}

void Hd2dPainter::drawPictureIn(const WorldFrame& frame, const QRegion& area) {
  if (area.isEmpty()) return;
  const auto device = [this](const QRect& rect) { return inDevicePixels(rect, _devicePixelRatio); };
  // Under a clip the raster engine works a gradient out along each span from where the clip starts
  // it, which now and then gives a pixel another shade than a drawing without it: the things in the
  // area are drawn whole, unclipped, on a picture of their own in the same place (so every shape and
  // gradient falls on the same pixels as in a drawing of the whole), and only the area is copied
  // over; of those things, the boxes and discs that miss the area are passed over.
  prepareImage(_scratch, frame.sky.view, _devicePixelRatio, kOpaque);
  QPainter p(&_scratch);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& rect : area) p.drawImage(QRectF(rect), _backdrop, device(rect));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);
  const DrawnOnlyWithin within(area);
  _stampedWithin = &area;
  for (const FrameEntity& entity : frame.entities)
    if (area.intersects(entityBounds(entity, _texts).toAlignedRect())) drawStanding(p, entity);
  _stampedWithin = nullptr;
  for (const QRect& rect : area) p.drawImage(QRectF(rect), _shading, device(rect));
  p.end();
  QPainter copy(&_picture);
  copy.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& rect : area) copy.drawImage(QRectF(rect), _scratch, device(rect));
}

void Hd2dPainter::paint(QPainter& p, const QRegion& exposed) const {
  if (!_frame) return;
  for (const QRect& rect : exposed)
    drawImageInBands(p, QRectF(rect), _picture, inDevicePixels(rect, _devicePixelRatio));
  p.save();
  // Each mote once, however many of the exposed rectangles it reaches.
  p.setClipRegion(exposed);
  p.setRenderHint(QPainter::Antialiasing);
  for (const DustMote& mote : _frame->dust) {
    if (!exposed.intersects(dustRect(mote))) continue;
    const QColor shaded = QColor::fromRgbF(static_cast<float>(mote.rgb[0]), static_cast<float>(mote.rgb[1]),
                                           static_cast<float>(mote.rgb[2]), static_cast<float>(kDustAlpha));
    paintSolidDisc(p, qpoint(mote.center), mote.radius, shaded);
  }
  p.restore();
}

QRegion Hd2dPainter::dustRegion() const {
  QRegion region;
  if (!_frame) return region;
  // A mote moves a fraction of a pixel a frame: where it was and where it is make one box, unless
  // it wrapped round to the view's other side.
  std::vector<QRect> boxes;
  boxes.reserve(_previousDust.size() + _frame->dust.size());
  const std::size_t paired = _previousDust.size() == _frame->dust.size() ? _previousDust.size() : 0;
  for (std::size_t i = 0; i < _frame->dust.size(); ++i) {
    const QRect now = dustRect(_frame->dust[i]);
    if (i < paired && now.adjusted(-1, -1, 1, 1).intersects(_previousDust[i])) {
      boxes.push_back(now | _previousDust[i]);
    } else {
      boxes.push_back(now);
      if (i < paired) boxes.push_back(_previousDust[i]);
    }
  }
  for (std::size_t i = paired; i < _previousDust.size(); ++i) boxes.push_back(_previousDust[i]);
  for (const QRect& box : boxes) region += box;
  return region;
}

}  // namespace zv::world
