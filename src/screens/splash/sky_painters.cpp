/*
 * Draws an animated night sky in layers with QPainter: nebulae, sun, clusters, stars,
 * constellations, planet, moons and shooting stars. Positions are stored as fractions of the sky's
 * size, mostly of its width, and each drawing works out its pixels anew from that size and the
 * painter's phase values. Wide soft glows go into paintBackdrop, slowly changing shapes into
 * paintSteady and fine moving detail into paint, while bounds, steadyBounds and detailParts give
 * the rectangles such drawing touches. Those rectangles repeat the radii and blurs of the drawing
 * code, so the two have to change together. The frame, look and placement helpers keep the layers
 * of one body aligned, and the moons' numerals share one locked cache.
 */
#include "screens/splash/sky_painters.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>

#include "core/random/random.h"
#include "screens/splash/sky_sprites.h"
#include "vfx/sky/constellations.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/row_bands.h"
#include "widgets/painting/soft_circle.h"

namespace zv::splash {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kPi = std::numbers::pi;
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// A gradient stop that fades a colour out without darkening it on the way.
QColor clear(const QColor& color) { return withAlpha(color, 0.0); }

void circle(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma = 0) {
  paintSoftCircle(painter, centre, radius, color, sigma);
}

// A circle that keeps its place from paint to paint: stamped from `sprites` when there are any.
void stillCircle(SkySprites* sprites, QPainter& painter, QPointF centre, double radius, const QColor& color,
                 double sigma) {
  // Both branches take the same arguments, so a painter without sprites draws the same circles,
  // only afresh each time.
  if (sprites != nullptr) {
    sprites->circle(painter, centre, radius, color, sigma);
  } else {
    paintSoftCircle(painter, centre, radius, color, sigma);
  }
}

// Saves and restores the painter around the fill, so the pen, brush and antialiasing set here
// don't leak into the caller's next drawing. A gradient brush has to be given in the same
// coordinates as `centre`.
void fillCircle(QPainter& painter, QPointF centre, double radius, const QBrush& brush) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

// A linear gradient along a line, from its `from` end to its `to` end, so a ray fades away from
// the sun and a streak from its head whichever way either points.
QLinearGradient alongLine(QPointF from, QPointF to) {
  // Two equal ends give the gradient no direction, so the far end is moved one unit to the right.
  if (from == to) to += QPointF(1.0, 0.0);
  return QLinearGradient(from, to);
}

// Turns a point about the origin. With y pointing down, a positive angle turns clockwise on
// screen: (1, 0) turned by a quarter circle becomes (0, 1), which lies below the origin.
QPointF rotate(QPointF p, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

QRectF around(QPointF centre, double radius) {
  return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

}  // namespace

QColor skyColor(std::uint32_t argb, double alpha) { return withAlpha(QColor::fromRgba(argb), alpha); }

// fromRgba takes the alpha from the top byte, where QColor's QRgb constructor would ignore it and
// give an opaque colour.
QColor skyColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// Mixes each channel, alpha included, in a straight line: t = 0 gives `from`, t = 1 gives `to`,
// and black to white at 0.25 gives 0.25 in red, green and blue. t is not clamped here, so callers
// keep it between 0 and 1.
QColor lerpColor(const QColor& from, const QColor& to, double t) {
  auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  QColor result;
  result.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                 mix(from.alphaF(), to.alphaF()));
  return result;
}

// The order is the order of preference: a later family serves only when the ones before it can't,
// and the generic serif comes last.
QStringList numeralFontFamilies() {
  return {QStringLiteral("Cinzel"), QStringLiteral("Linux Libertine O"), QStringLiteral("Linux Libertine"),
          QStringLiteral("serif")};
}

// ---------------------------------------------------------------------------------------------
// Nebulae

void NebulaPainter::paintBackdrop(QPainter& painter, QSizeF size) const {
  const double w = size.width();
  const double h = size.height();
  for (const auto& nebula : _nebulae) {
    // Swings between -1 and 1, one full turn while _t goes from 0 to 1, so the end of the cycle
    // joins its start without a jump.
    const double q = std::sin(nebula.phase + kTau * _t);
    // From the widest, faintest circle inwards, so the overlaps build up towards the middle. With
    // q = 1 the innermost has alpha 0.12 at the full radius, and the outermost 0.12 / 4 = 0.03 at
    // 1.9 times that radius.
    for (int n = 3; n >= 0; --n) {
      const double r = nebula.radius * (0.9 + 0.1 * q) * w * (1 + 0.3 * n);
      circle(painter, {nebula.x * w, nebula.y * h}, r, skyColor(nebula.color, (0.08 + 0.04 * q) / (n + 1)), 0.5 * r);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Distant sun

namespace {

// What the sun's methods share, so that glow, disc and hot centre stay concentric. `pulse` runs
// from 0.8 to 1.0 and scales brightness only; `unit` is the disc's radius in pixels, and the sun's
// other lengths are multiples of it.
struct SunFrame {
  QPointF centre;
  double pulse;
  double unit;
};

// A sky of 1000 by 500 puts the sun at (850, 60) with a unit of 18 pixels. Only the pulse depends
// on t.
SunFrame sunFrame(QSizeF size, double t) {
  return {{0.85 * size.width(), 0.12 * size.height()}, 0.9 + 0.1 * std::sin(kTau * t), 0.018 * size.width()};
}

constexpr std::uint32_t kSunColor = 0xFFFFF8E1;

struct Flare {
  // Distance from the sun towards the screen's centre, where 1 stands for 0.4 screen widths.
  double fraction;
  // Core radius in sun units, before the pulse shrinks it.
  double size;
  std::uint32_t color;
};
// The farthest flare stands 0.85 x 0.4 = 0.34 widths from the sun. The screen's centre is at least
// 0.35 widths away, so the row of flares ends just short of it.
constexpr Flare kFlares[] = {{0.15, 0.4, 0xFFFFEB3B},
                             {0.3, 0.25, 0xFFFF9800},
                             {0.5, 0.6, 0xFFE1BEE7},
                             {0.7, 0.2, 0xFF81D4FA},
                             {0.85, 0.35, 0xFFFFCC80}};

}  // namespace

void DistantSunPainter::paintBackdrop(QPainter& painter, QSizeF size) const {
  const auto [sun, s, u] = sunFrame(size, _t);
  const QColor c = skyColor(kSunColor);
  const QRectF screen(QPointF(), size);
  for (int n = 8; n >= 0; --n) {
    // Radii run from 15 units for the innermost circle to 79 for the outermost, which is 270 to
    // 1422 pixels on a sky 1000 wide.
    const double r = (8 * n + 15) * u;
    circle(painter, sun, r, withAlpha(c, 0.012 * s / (n + 1)), 0.6 * r);
  }
  // The wash reaches 1.2 times the screen's shorter side from the sun.
  QRadialGradient wash(sun, 1.2 * std::min(size.width(), size.height()));
  wash.setColorAt(0.0, skyColor(0xFFFFF3E0, 0.04 * s));
  wash.setColorAt(0.3, skyColor(0xFFFFE0B2, 0.02 * s));
  wash.setColorAt(1.0, clear(skyColor(0xFFFFE0B2)));
  painter.fillRect(screen, wash);

  const QPointF toCentre = screen.center() - sun;
  const double distance = std::hypot(toCentre.x(), toCentre.y());
  // An empty size puts the sun and the centre on the same point, and the division below would have
  // no direction to give.
  if (distance > 0) {
    const QPointF direction = toCentre / distance;
    for (const auto& flare : kFlares) {
      const QPointF at = sun + direction * (flare.fraction * 0.4 * size.width());
      if (!screen.contains(at)) continue;
      const double z = flare.size * u * s;
      circle(painter, at, 3 * z, skyColor(flare.color, 0.15 * s), 2 * z);
      circle(painter, at, z, skyColor(flare.color, 0.25 * s), z);
    }
  }

  for (int j = 0; j < 12; ++j) {
    // Twelve rays 30 degrees apart, all turned together by a small angle that grows with _t.
    const double a = kTau * j / 12 + 0.3 * _t;
    // Between 12 and 28 units. The ray's own angle enters the sine, so the rays differ in length
    // at the same moment.
    const double length = (20 + 8 * std::sin(3 * a + 4 * _t)) * u;
    const QPointF end = sun + length * QPointF(std::cos(a), std::sin(a));
    QLinearGradient shade = alongLine(sun, end);
    shade.setColorAt(0.0, withAlpha(c, 0.08 * s));
    shade.setColorAt(0.4, withAlpha(c, 0.02 * s));
    shade.setColorAt(1.0, clear(c));
    QPainterPath ray(sun);
    ray.lineTo(end);
    paintSoftStroke(painter, ray, shade, 0.3 * u, 0.5 * u);
  }

  // The close glow, from 6.3 units down to 1.5, comes after the rays and so covers the place where
  // they all meet.
  for (int n = 4; n >= 0; --n) {
    const double r = (1.2 * n + 1.5) * u;
    circle(painter, sun, r, withAlpha(c, 0.2 * s / (n + 1)), 0.4 * r);
  }
}

// Uses only the centre and the unit, neither of which depends on _t, so the disc looks the same in
// each frame of one size. The pulsing part of the sun is left to paintBackdrop and paint.
void DistantSunPainter::paintSteady(QPainter& painter, QSizeF size) const {
  const auto [sun, s, u] = sunFrame(size, _t);
  QRadialGradient disc(sun, u);
  disc.setColorAt(0.0, kWhite);
  disc.setColorAt(0.3, skyColor(0xFFFFFDE7));
  disc.setColorAt(0.7, skyColor(0xFFFFEB3B));
  disc.setColorAt(1.0, skyColor(0xFFFF9800));
  fillCircle(painter, sun, u, disc);
}

void DistantSunPainter::paint(QPainter& painter, QSizeF size) const {
  const auto [sun, s, u] = sunFrame(size, _t);
  circle(painter, sun, 0.4 * u, withAlpha(kWhite, 0.95 * s), 0.2 * u);
}

QRectF DistantSunPainter::bounds(QSizeF size) const {
  // The hot centre's radius of 0.4 units and three sigmas of 0.2 add up to 1 unit, the disc's own
  // radius. The 2 pixels are for antialiased edges. A wider centre or blur in paint needs a wider
  // rectangle here.
  const auto [sun, s, u] = sunFrame(size, _t);
  // The disc; the hot centre's blur reaches exactly as far.
  return around(sun, u + 2) & QRectF(QPointF(), size);
}

// ---------------------------------------------------------------------------------------------
// Star clusters

void StarClusterPainter::paint(QPainter& painter, QSizeF size) const {
  const double w = size.width();
  const double h = size.height();
  for (const auto& cluster : _clusters) {
    // Seeded anew on every paint, so the cluster's stars keep their places.
    Random stars(static_cast<std::uint64_t>(cluster.seed));
    const QPointF centre(cluster.x * w, cluster.y * h);
    for (int j = 0; j < cluster.starCount; ++j) {
      // Five draws per star in a fixed order. A draw added, dropped or moved changes the stars
      // that follow as well, because they all read from the one seeded sequence.
      const double d1 = stars.nextDouble();
      const double d2 = stars.nextDouble();
      const double d3 = stars.nextDouble();
      const double d4 = stars.nextDouble();
      const double d5 = stars.nextDouble();
      // The product of two draws leans towards zero, about a quarter of the radius on average, so
      // the stars crowd around the cluster's centre and thin out at its edge.
      const double distance = d1 * d2 * cluster.radius * w;
      // The whole cluster turns as one: the same angle is added to each star, rotationSpeed turns
      // while _t goes from 0 to 1.
      const double angle = kTau * d3 + kTau * cluster.rotationSpeed * _t;
      // d5 gives each star its own pace and j its own starting point, so the stars of a cluster
      // don't flicker in step.
      const double twinkle = std::sin(kTau * _t * (1 + d5) + j);
      const QPointF at = centre + distance * QPointF(std::cos(angle), std::sin(angle));
      // The twinkle's -1 to 1 becomes 0 to 1 and then at most 0.6 of the cluster's brightness, so
      // a star fades out completely at its lowest point.
      circle(painter, at, d4 + 0.3, withAlpha(kWhite, (0.5 * twinkle + 0.5) * cluster.brightness * 0.6), 1.0);
    }
  }
}

QRectF StarClusterPainter::bounds(QSizeF size) const {
  std::vector<QRectF> parts;
  detailParts(size, parts);
  // Starts as a null rectangle, which a union leaves out, so the area isn't stretched to the
  // origin. With no cluster on screen it stays null.
  QRectF area;
  for (const QRectF& part : parts) area |= part;
  return area;
}

// Appends to `parts` without clearing it, so several painters can collect into one list.
void StarClusterPainter::detailParts(QSizeF size, std::vector<QRectF>& parts) const {
  const QRectF screen(QPointF(), size);
  // The farthest star with its radius and blur.
  for (const auto& cluster : _clusters) {
    // A star's centre stays within the cluster's radius. Its own radius of up to 1.3 and three
    // sigmas of 1.0 reach 4.3 pixels further, which the margin of 6 covers with room for the
    // edges.
    const QRectF part =
        around({cluster.x * size.width(), cluster.y * size.height()}, cluster.radius * size.width() + 6) & screen;
    if (!part.isEmpty()) parts.push_back(part);
  }
}

// ---------------------------------------------------------------------------------------------
// Star field

void StarFieldPainter::paint(QPainter& painter, QSizeF size) const {
  const QColor lavender = skyColor(0xFFB388FF);
  for (const auto& star : _stars) {
    const double twinkle = std::sin(kTau * _t * star.twinkleSpeed + star.twinklePhase);
    // Between 0.3 and 1.0 of the star's brightness, so a lit star dims but doesn't go out. A
    // twinkle of 0 gives 0.3 + 0.7 / 2 = 0.65.
    const double a = star.brightness * (0.3 + 0.7 * (twinkle + 1) / 2);
    const QColor k = lerpColor(kWhite, lavender, star.tint);
    const QPointF at(star.x * size.width(), star.y * size.height());
    // Halo, glow and sharp core, widest first so that the core ends on top. The star's place and
    // size don't depend on _t, only its alpha does, which is why these go through stillCircle.
    stillCircle(_sprites, painter, at, 3 * star.size, withAlpha(k, 0.2 * a), 2 * star.size);
    stillCircle(_sprites, painter, at, 1.5 * star.size, withAlpha(k, 0.5 * a), star.size);
    stillCircle(_sprites, painter, at, 0.5 * star.size, withAlpha(k, a), 0);
  }
}

// One small rectangle per star instead of a union: stars scattered over the sky would make a union
// close to the whole screen.
void StarFieldPainter::detailParts(QSizeF size, std::vector<QRectF>& parts) const {
  const QRectF screen(QPointF(), size);
  for (const auto& star : _stars) {
    // The widest circle, three times the size, with three sigmas of its blur.
    const QRectF part = around({star.x * size.width(), star.y * size.height()}, 9 * star.size + 2) & screen;
    if (!part.isEmpty()) parts.push_back(part);
  }
}

// ---------------------------------------------------------------------------------------------
// Constellations

namespace {

// Maps a pattern's coordinates, 0 to 1 in both directions, to sky pixels.
struct Figure {
  QPointF centre;
  // The side in pixels of the square the pattern fills. It comes from the width alone, so a figure
  // keeps its proportions on a screen of another shape.
  double box;
  double rotation;

  // Shifts the pattern's middle to the origin before turning, so (0.5, 0.5) lands on the centre
  // whatever the rotation. With a box of 200 and no rotation, (1, 0.5) lands 100 pixels to the
  // right of it.
  QPointF place(double px, double py) const { return centre + rotate({(px - 0.5) * box, (py - 0.5) * box}, rotation); }
};

Figure figureOf(const ConstellationData& data, QSizeF size) {
  return {{data.x * size.width(), data.y * size.height()}, data.size * size.width(), data.rotation};
}

}  // namespace

namespace {

// How one figure shows at a twinkle and planet value: its brightness and, for Pisces and Aquarius,
// the colour and weight of their turn to glow.
struct FigureLook {
  // Null when no pattern is found for the sign; forEachFigure skips such a look, so visitors may
  // dereference it unchecked.
  const ConstellationPattern* pattern = nullptr;
  Figure figure;
  // The figure's overall brightness, 0.15 to 0.35 with the twinkle; for Pisces and Aquarius it is
  // lowered further while the other one glows.
  double e = 0;
  // Set for the two highlighted figures only. Check highlighted() before reading it, as the
  // methods below do.
  QColor f;
  // The weight of the glow, 0 to 1; it stays 0 for the other figures.
  double m = 0;
  bool pisces = false;
  bool aquarius = false;

  bool highlighted() const { return pisces || aquarius; }
  // Star radii are multiples of this, so the stars grow and shrink with their figure.
  double unit() const { return 0.018 * figure.box; }
  // A star's drawn size and brightness, and its colour.
  double starSize(const ConstellationStarData& star) const { return unit() * magnitudeToSize(star.magnitude); }
  // At the height of its glow a highlighted figure's star is half as bright again: with m = 1 the
  // factor is 1.5.
  double starBrightness(const ConstellationStarData& star) const {
    const double b = magnitudeToOpacity(star.magnitude) * e;
    return highlighted() ? b * (1 + 0.5 * m) : b;
  }
  QColor starColor(const ConstellationStarData& star) const {
    const QColor color = skyColor(spectralColor(star.spectralClass));
    return highlighted() ? lerpColor(color, f, 0.6 * m) : color;
  }
  // The extra stars are drawn at 0.7 of a main star's size, and take no part in the highlight's
  // colour shift.
  double extraSize(const ConstellationStarData& extra) const { return 0.7 * unit() * magnitudeToSize(extra.magnitude); }
  double extraBrightness(const ConstellationStarData& extra) const {
    return magnitudeToOpacity(extra.magnitude) * e * 0.8;
  }
};

FigureLook figureLookOf(const ConstellationData& data, QSizeF size, double twinkle, double planet) {
  // p and q add up to 1, so Aquarius glows as Pisces fades. At planet = 0.25 the sine is 1 and p =
  // 1: Aquarius has its full weight and brightness, while Pisces has weight 0 and 0.6 of its
  // brightness.
  const double p = (std::sin(kTau * planet) + 1) / 2;
  const double q = 1 - p;
  FigureLook look;
  look.pattern = findConstellation(data.signKey);
  look.figure = figureOf(data, size);
  look.e = 0.25 + 0.1 * std::sin(data.twinklePhase + kTau * twinkle);
  look.pisces = data.signKey == "pisces";
  look.aquarius = data.signKey == "aquarius";
  if (look.pisces) {
    look.f = lerpColor(skyColor(0xFFFFD700), skyColor(0xFFFF8C00), q);
    look.m = q;
    look.e *= 0.6 + 0.4 * q;
  } else if (look.aquarius) {
    look.f = lerpColor(skyColor(0xFF87CEEB), skyColor(0xFFE0FFFF), p);
    look.m = p;
    look.e *= 0.6 + 0.4 * p;
  }
  return look;
}

// Null when there is none. The search runs to the end of the list, so of several entries the last
// one counts.
const ConstellationData* findAquarius(const std::vector<ConstellationData>& constellations) {
  const ConstellationData* aquarius = nullptr;
  for (const auto& data : constellations)
    if (data.signKey == "aquarius") aquarius = &data;
  return aquarius;
}

}  // namespace

// Works out each figure's look anew and hands it to `visit`, in list order. The look lives only
// for that call, so a visitor must not keep a pointer to it. All the painter's drawing and
// measuring goes through here, which keeps places and sizes the same in both.
template <typename Visit>
void ConstellationPainter::forEachFigure(QSizeF size, Visit visit) const {
  for (const auto& data : _constellations) {
    const FigureLook look = figureLookOf(data, size, _twinkle, _planet);
    if (look.pattern != nullptr) visit(look);
  }
}

void ConstellationPainter::paintBackdrop(QPainter& painter, QSizeF size) const {
  forEachFigure(size, [&](const FigureLook& look) {
    if (look.highlighted()) {
      // The glow around a highlighted figure grows from 0.6 to 1.0 of its box as its turn comes;
      // at weight 0 its alpha is 0 as well.
      const double o = look.figure.box * (0.6 + 0.4 * look.m);
      for (int n = 3; n >= 0; --n)
        circle(painter, look.figure.centre, (1 + 0.3 * n) * o, withAlpha(look.f, 0.08 * look.m / (n + 1)), 0.4 * o);
    }
    // Only the halos are painted here. The sharp cores follow in paint, at the same places and
    // with sizes taken from the same look.
    for (const auto& extra : look.pattern->extraStars) {
      const double v = look.extraSize(extra);
      const QColor color = skyColor(spectralColor(extra.spectralClass));
      stillCircle(_sprites, painter, look.figure.place(extra.x, extra.y), 2.5 * v,
                  withAlpha(color, 0.3 * look.extraBrightness(extra)), 2 * v);
    }
    for (const auto& star : look.pattern->stars) {
      const double v = look.starSize(star);
      const double b = look.starBrightness(star);
      const QColor color = look.starColor(star);
      const QPointF at = look.figure.place(star.x, star.y);
      stillCircle(_sprites, painter, at, 3.5 * v, withAlpha(color, 0.2 * b), 2.5 * v);
      stillCircle(_sprites, painter, at, 1.8 * v, withAlpha(color, 0.5 * b), 1.2 * v);
    }
  });
}

namespace {

// Each line between two of a figure's stars, the stars' indices both below its star count.
template <typename Visit>
void forEachFigureLine(const FigureLook& look, Visit visit) {
  const ConstellationPattern& pattern = *look.pattern;
  // A signed count, so that it compares directly with indices that are also tested for being
  // negative.
  const auto starCount = static_cast<int>(pattern.stars.size());
  for (const auto& line : pattern.connections) {
    // A line naming a star the pattern doesn't have is passed over and the others are still drawn;
    // without the test the lookup below would read outside the vector.
    if (line.from < 0 || line.to < 0 || line.from >= starCount || line.to >= starCount) continue;
    visit(pattern.stars[static_cast<std::size_t>(line.from)], pattern.stars[static_cast<std::size_t>(line.to)]);
  }
}

}  // namespace

// One save and restore around all the figures, so the pens that a visitor sets don't reach the
// caller.
template <typename Visit>
void ConstellationPainter::paintFigures(QPainter& painter, QSizeF size, Visit visit) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  forEachFigure(size, visit);
  painter.restore();
}

void ConstellationPainter::paintSteady(QPainter& painter, QSizeF size) const {
  paintFigures(painter, size, [&](const FigureLook& look) {
    forEachFigureLine(look, [&](const ConstellationStarData& from, const ConstellationStarData& to) {
      QColor color =
          lerpColor(skyColor(spectralColor(from.spectralClass)), skyColor(spectralColor(to.spectralClass)), 0.5);
      // With e = 0.35 a plain line has alpha 0.24 x 0.35 = 0.084; at full highlight the factor 1.8
      // raises it to about 0.151.
      double alpha = 0.24 * look.e;
      if (look.highlighted()) {
        color = lerpColor(color, look.f, 0.5 * look.m);
        alpha *= 1 + 0.8 * look.m;
      }
      painter.setPen(QPen(withAlpha(color, alpha), 0.6, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(look.figure.place(from.x, from.y), look.figure.place(to.x, to.y));
    });
  });
}

QRectF ConstellationPainter::steadyBounds(QSizeF size) const {
  // A line's round caps and its antialiased edge reach less than two pixels past its ends.
  QRectF lines;
  forEachFigure(size, [&](const FigureLook& look) {
    forEachFigureLine(look, [&](const ConstellationStarData& from, const ConstellationStarData& to) {
      // The two stars come in any order, so the rectangle may have a negative width or height
      // until it is normalized. The margin also gives a level or upright line some area.
      lines |=
          QRectF(look.figure.place(from.x, from.y), look.figure.place(to.x, to.y)).normalized().adjusted(-2, -2, 2, 2);
    });
  });
  return lines & QRectF(QPointF(), size);
}

void ConstellationPainter::paint(QPainter& painter, QSizeF size) const {
  // The same formula as in figureLookOf; the two must agree, or the sparkles and the stream would
  // drift out of step with the figures' glow.
  const double p = (std::sin(kTau * _planet) + 1) / 2;
  const double q = 1 - p;
  const ConstellationData* aquarius = findAquarius(_constellations);

  paintFigures(painter, size, [&](const FigureLook& look) {
    const ConstellationPattern* pattern = look.pattern;
    const Figure& figure = look.figure;
    const bool highlighted = look.highlighted();

    for (const auto& extra : pattern->extraStars) {
      const QColor color = skyColor(spectralColor(extra.spectralClass));
      stillCircle(_sprites, painter, figure.place(extra.x, extra.y), 0.8 * look.extraSize(extra),
                  withAlpha(color, 0.7 * look.extraBrightness(extra)), 0);
    }

    for (const auto& star : pattern->stars) {
      const double v = look.starSize(star);
      const double b = look.starBrightness(star);
      const QPointF at = figure.place(star.x, star.y);
      stillCircle(_sprites, painter, at, 0.6 * v, withAlpha(look.starColor(star), 0.9 * b), 0);
      // The unclamped magnitude decides: every star brighter than 2 sparkles, in any figure.
      if (highlighted || star.magnitude < 2) {
        // For the other figures the sparkle grows with brightness: magnitude 0 gives 1, magnitude
        // 1 gives 0.5. Only magnitudes below 2 get this far without a highlight, so the value
        // stays positive.
        const double k = look.pisces ? 0.8 * q : look.aquarius ? 0.8 * p : (2 - star.magnitude) / 2;
        stillCircle(_sprites, painter, at, 0.3 * v, withAlpha(highlighted ? look.f : kWhite, 0.7 * b * k), 0.2 * v);
      }
    }

    // The stream is painted during the visit to Pisces. It looks Aquarius up for itself, so the
    // order of the two in the list doesn't matter to where it runs.
    if (look.pisces && aquarius != nullptr) {
      const ConstellationPattern* waterBearer = findConstellation("aquarius");
      // An empty pattern would make the remainder below divide by zero.
      if (waterBearer != nullptr && !waterBearer->stars.empty()) {
        const Figure target = figureOf(*aquarius, size);
        const auto n = pattern->stars.size();
        for (std::size_t j = 0; j < n; ++j) {
          const auto& from = pattern->stars[j];
          // With fewer stars at the far end the targets start over: of five, the seventh star (j =
          // 6) gets number 6 % 5 = 1.
          const auto& to = waterBearer->stars[j % waterBearer->stars.size()];
          const QPointF start = figure.place(from.x, from.y);
          const QPointF end = target.place(to.x, to.y);
          for (int k = 0; k < 2; ++k) {
            // Two sparks per path, half a path apart, and _twinkle moves them half a path per
            // cycle. When it jumps from 1 back to 0, each spark stands where the other one was, so
            // the stream flows on without a break.
            const double phase = std::fmod(static_cast<double>(j) / n + 0.5 * k + 0.5 * _twinkle, 1.0);
            const QPointF at = start + phase * (end - start);
            // The sine is 0 at both ends of the path, which hides the spark's jump from the end
            // back to the start. The other factors let its peak swing between 0.18 and 0.9 with p.
            const double beta = std::sin(kPi * phase) * (0.8 * p + 0.2) * 0.9;
            const QColor color = lerpColor(skyColor(0xFFFFD700), skyColor(0xFF00CED1), phase);
            circle(painter, at, 2, withAlpha(color, 0.6 * beta), 2.5);
            circle(painter, at, 0.8, withAlpha(color, beta));
          }
        }
      }
    }
  });
}

void ConstellationPainter::detailParts(QSizeF size, std::vector<QRectF>& parts) const {
  const QRectF screen(QPointF(), size);
  QRectF pisces;
  QRectF waterBearer;
  forEachFigure(size, [&](const FigureLook& look) {
    QRectF figure;
    const auto take = [&](const ConstellationStarData& star, double reach) {
      const QPointF at = look.figure.place(star.x, star.y);
      const QRectF part = around(at, reach + 2) & screen;
      if (!part.isEmpty()) parts.push_back(part);
      // Taken before clipping matters: stars off the screen count too, since the stream between
      // them may still cross it. The half pixel makes a rectangle that a union doesn't ignore as
      // null.
      figure |= around(at, 0.5);
    };
    // A core, or a sparkle with its blur, whichever reaches farther.
    for (const auto& star : look.pattern->stars) take(star, 0.9 * look.starSize(star));
    // The extra stars have a sharp core of 0.8 sizes and no sparkle, so there is no blur to allow
    // for.
    for (const auto& extra : look.pattern->extraStars) take(extra, 0.8 * look.extraSize(extra));
    if (look.pisces) pisces = figure;
    // With several entries the last one is kept, as in findAquarius.
    if (look.aquarius) waterBearer = figure;
  });
  // The stream runs between the two figures' stars; a spark reaches 2 + 3 x 2.5 from its centre.
  if (!pisces.isNull() && !waterBearer.isNull()) {
    // A straight path between two points stays inside any rectangle that holds both, so the union
    // covers all the paths. The margin of 10 covers a spark's reach of 9.5.
    const QRectF stream = (pisces | waterBearer).adjusted(-10, -10, 10, 10) & screen;
    if (!stream.isEmpty()) parts.push_back(stream);
  }
}

// ---------------------------------------------------------------------------------------------
// Planet

namespace {

// Shared by the planet's methods, so that glow, body and bands fit together. `light` runs from 0,
// the dark colours, to 1, the pale ones.
struct PlanetFrame {
  QPointF centre;
  double radius;
  double light;
};

// The centre lies below the screen's lower edge, so only a cap shows. On 1000 by 600 it is (100,
// 700) with radius 250: the top stands at y = 450, 150 pixels above the edge.
PlanetFrame planetFrame(QSizeF size, double t) {
  const double w = size.width();
  return {{0.1 * w, size.height() + 0.1 * w}, 0.25 * w, (std::sin(kTau * t) + 1) / 2};
}

}  // namespace

void PlanetPainter::paintBackdrop(QPainter& painter, QSizeF size) const {
  const auto [z, r, c] = planetFrame(size, _t);
  const QColor a = lerpColor(skyColor(0xFF7C4DFF), kWhite, c);
  const double f = 0.8 + 0.4 * c;
  for (int n = 5; n >= 0; --n) {
    const double radius = r * (1 + 0.15 * n);
    circle(painter, z, radius, withAlpha(a, (0.03 + 0.05 * c) * f / (n + 1)), 0.3 * radius);
  }
  // A tight glow just outside the body's edge. Its alpha goes from 0.15 x 0.8 = 0.12 in the dark
  // to 0.3 x 1.2 = 0.36 in full light.
  circle(painter, z, 1.05 * r, withAlpha(a, (0.15 + 0.15 * c) * f), 0.1 * r);
}

void PlanetPainter::paintSteady(QPainter& painter, QSizeF size) const {
  const auto [z, r, c] = planetFrame(size, _t);
  const double h = size.height();

  // The gradient's centre sits up and to the left while its radius stays r. The body's lower right
  // lies beyond the last stop and keeps that stop's colour, which gives the shaded side.
  QRadialGradient body(z + QPointF(-0.3 * r, -0.3 * r), r);
  body.setColorAt(0.0, lerpColor(skyColor(0xFF2D1B4E), skyColor(0xFFF3E5F5), c));
  body.setColorAt(0.5, lerpColor(skyColor(0xFF1A0F2E), skyColor(0xFFE1BEE7), c));
  body.setColorAt(1.0, lerpColor(skyColor(0xFF0D0816), skyColor(0xFFCE93D8), c));
  fillCircle(painter, z, r, body);

  // Seeded anew on every paint, so the spots stay where they are.
  Random spots(42);
  const QColor spotColor = withAlpha(lerpColor(skyColor(0xFF1A0F2E), skyColor(0xFFCE93D8), c), 0.3 - 0.15 * c);
  for (int i = 0; i < 12; ++i) {
    // All three draws come before the test that may skip the spot. Skipping first would shift the
    // sequence, and the later spots would move with the screen's size.
    const double d1 = spots.nextDouble();
    const double d2 = spots.nextDouble();
    const double d3 = spots.nextDouble();
    const double angle = kTau * d1;
    const double distance = 0.8 * r * d2;
    // Between 0.02 and 0.1 of the planet's radius; steadyBounds counts on that upper limit.
    const double radius = 0.02 * r + 0.08 * r * d3;
    const QPointF at = z + distance * QPointF(std::cos(angle), std::sin(angle));
    if (at.y() >= h + radius) continue;
    circle(painter, at, radius, spotColor, 0.5 * radius);
  }
}

void PlanetPainter::paintOverlay(QPainter& painter, QSizeF size) const {
  const auto [z, r, c] = planetFrame(size, _t);
  const double h = size.height();
  const QColor band = withAlpha(lerpColor(skyColor(0xFF3D2066), skyColor(0xFFB39DDB), c), 0.15);
  for (int j = 0; j < 4; ++j) {
    const double y = z.y() - 0.6 * r + 0.25 * r * j;
    // The screen's lower edge is 0.1 widths above the centre, which is 0.4 radii. The bands lie at
    // -0.6, -0.35, -0.1 and 0.15 radii, so only the first is above the edge and gets drawn.
    if (y >= h) continue;
    // Half the chord of the planet's circle at this height, so a band ends on the outline: 0.6
    // radii above the centre it is 0.8 radii. The max keeps the root's argument from going
    // negative.
    const double half = std::sqrt(std::max(r * r - (y - z.y()) * (y - z.y()), 0.0));
    if (half <= 0) continue;
    QPainterPath curve(QPointF(z.x() - half, y));
    // The control point is 0.02 radii lower than the ends, so the curve sags by half of that in
    // the middle.
    curve.quadTo(QPointF(z.x(), y + 0.02 * r), QPointF(z.x() + half, y));
    paintSoftStroke(painter, curve, band, 0.02 * r, 0.02 * r, Qt::FlatCap);
  }

  QPainterPath rim;
  constexpr int kSteps = 48;
  for (int i = 0; i <= kSteps; ++i) {
    // From -144 to -36 degrees in 48 steps of 2.25 degrees. With y pointing down, negative angles
    // are the upper side, the part of the outline that can show above the screen's edge.
    const double angle = -0.8 * kPi + 0.6 * kPi * i / kSteps;
    const QPointF at = z + r * QPointF(std::cos(angle), std::sin(angle));
    if (i == 0) {
      rim.moveTo(at);
    } else {
      rim.lineTo(at);
    }
  }
  paintSoftStroke(painter, rim, withAlpha(lerpColor(skyColor(0xFFE1BEE7), kWhite, c), 0.08 + 0.15 * c), 0.03 * r,
                  0.02 * r, Qt::FlatCap);
}

// Covers what paintSteady draws and not the overlay: the rim's blurred stroke reaches a little
// further, to about 1.075 radii.
QRectF PlanetPainter::steadyBounds(QSizeF size) const {
  const auto [z, r, c] = planetFrame(size, _t);
  // The body; every spot with its blur lies inside 0.8 + 0.1 + 0.15 radii of the centre.
  return around(z, 1.05 * r + 2) & QRectF(QPointF(), size);
}

// ---------------------------------------------------------------------------------------------
// Moons

namespace {

// One numeral drawn once at full strength: the blurred coloured glyphs, then the white glyphs over
// their two shadows, cut to the moon's face, with the rim's ring. Kept per numeral, colour and drawn
// size in steps of a few pixels, and stretched to the moon's size between the steps, since moons
// grow and shrink slowly. The sky's layers may be drawn on other threads than the screen's, so the
// sprites are handed out by value.
//
// A moon that has grown past a step does not come back to it for tens of seconds, so a sprite that
// none of the moons' last drawings used is let go: a waiting splash keeps the numerals it shows now,
// not every size its moons went through.
class NumeralSprites {
 public:
  // The moon diameters a numeral is drawn for, this many pixels apart.
  static constexpr int kSizeStep = 8;
  // The moons' drawings a sprite outlives unused: both moon layers count, behind and in front of
  // the planet, so about three seconds of the waiting splash's frames.
  static constexpr std::int64_t kDrawingsKept = 60;

  static NumeralSprites& instance() {
    static NumeralSprites sprites;
    return sprites;
  }

  // The moon radius the sprite for a moon of `radius` is drawn for.
  static double drawnRadius(double radius) {
    // Rounds the diameter to the nearest step, at least one step. A radius of 21 gives 42 / 8 =
    // 5.25, so 5 steps or 40 pixels, and a drawn radius of 20; a radius of 1 still gets 4.
    return std::max(1L, std::lround(radius * 2 / kSizeStep)) * kSizeStep / 2.0;
  }

  std::size_t bytes() {
    const std::lock_guard lock(_guard);
    return _bytes;
  }

  // A sprite already handed out is a copy of its own, so a drawing in progress on another thread
  // can finish with it.
  void dropAll() {
    const std::lock_guard lock(_guard);
    _index.clear();
    _order.clear();
    _bytes = 0;
  }

  // A drawing of the moons begins: the sprites none of the last kDrawingsKept used are let go.
  void beginDrawing() {
    const std::lock_guard lock(_guard);
    // Each use moves a sprite to the front and marks it with the current number, so the back holds
    // the oldest mark and the loop may stop at the first one recent enough. A sprite last used in
    // drawing 10 goes when drawing 71 begins.
    ++_drawing;
    while (!_order.empty() && _drawing - _order.back().drawing > kDrawingsKept) dropLast();
  }

  BlurSprite sprite(const std::string& numeral, double radius, QRgb color) {
    const std::lock_guard lock(_guard);
    // The drawn diameter in whole pixels, a multiple of kSizeStep, so near radii meet in one
    // entry.
    const int sizeKey = static_cast<int>(std::lround(drawnRadius(radius) * 2));
    const Key key{numeral, sizeKey, color};
    if (auto it = _index.find(key); it != _index.end()) {
      // Splicing moves the node without copying it and keeps list iterators valid, so _index needs
      // no update.
      _order.splice(_order.begin(), _order, it->second);
      it->second->drawing = _drawing;
      return it->second->sprite;
    }
    // Rendered with the lock held: a second thread asking for the same numeral waits and then
    // finds it here instead of drawing it again.
    _order.push_front({key, render(numeral, sizeKey / 2.0, QColor::fromRgba(color)), _drawing});
    _index[key] = _order.begin();
    // The trimming that follows stops at one entry. The new sprite is at the front, so it survives
    // even if it exceeds the byte limit alone, and the reference to the front stays good for the
    // return.
    _bytes += bytesOf(_order.front().sprite);
    while ((_order.size() > kLimit || _bytes > kByteLimit) && _order.size() > 1) dropLast();
    return _order.front().sprite;
  }

 private:
  using Key = std::tuple<std::string, int, QRgb>;
  struct Kept {
    // Repeated from the index, so that dropLast can find the map's entry from the list's end.
    Key key;
    BlurSprite sprite;
    std::int64_t drawing = 0;  // the last drawing that used it
  };
  static constexpr std::size_t kLimit = 160;
  // A large moon's numeral takes a few hundred kilobytes: the sprites of every moon at two sizes fit
  // within this.
  static constexpr std::size_t kByteLimit = 16u << 20;

  // Needs a non-empty list, which both callers check. The entry is popped last because its size
  // and key are still read from it.
  void dropLast() {
    _bytes -= bytesOf(_order.back().sprite);
    _index.erase(_order.back().key);
    _order.pop_back();
  }

  static std::size_t bytesOf(const BlurSprite& sprite) { return static_cast<std::size_t>(sprite.image.sizeInBytes()); }

  static QFont numeralFont(double pixelSize, QFont::Weight weight, double spacing) {
    QFont font;
    font.setFamilies(numeralFontFamilies());
    // Qt refuses a pixel size of zero or less, so a very small moon gets 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    // Hinting would fit the glyphs to the pixel grid of the drawn size, but the sprite is
    // stretched to other sizes afterwards.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
  }

  // The numeral centred on `centre`, its capitals' middle on the centre line.
  static void drawCentred(QPainter& painter, const QFont& font, const QString& text, QPointF centre, double spacing) {
    const QFontMetricsF metrics(font);
    // The advance counts the letter spacing after the last letter too; taking it off once keeps
    // the text from sitting left of the centre.
    const double width = metrics.horizontalAdvance(text) - spacing;
    const double baseline = centre.y() + metrics.capHeight() / 2.0;
    painter.setFont(font);
    painter.drawText(QPointF(centre.x() - width / 2.0, baseline), text);
  }

  // Draws into a square image with the moon's centre in its middle. The returned offset is minus
  // half the side, so drawing the sprite at the origin centres it there.
  static BlurSprite render(const std::string& numeral, double radius, const QColor& color) {
    const QString text = QString::fromStdString(numeral);
    const double factor = numeralSizeFactor(numeral.size());
    const double glyphSize = 1.4 * radius * factor;
    // Room for the blurs to spread without being cut at the image's edge. A radius of 20 gives a
    // margin of 18 and a side of 40 + 36 = 76.
    const double margin = std::ceil(radius * 0.6 + 6);
    const int side = static_cast<int>(std::ceil(2 * radius + 2 * margin));
    const QPointF centre(side / 2.0, side / 2.0);

    QImage glow(side, side, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
      // The painter lives in its own scope because it has to let go of the image before the blur
      // works on the pixels.
      QPainter p(&glow);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.setPen(withAlpha(color, 0.7));
      drawCentred(p, numeralFont(glyphSize, QFont::Normal, 1), text, centre, 1);
    }
    gaussianBlur(glow, 0.12 * radius);

    const QFont crisp = numeralFont(glyphSize * 0.9, QFont::DemiBold, 0.5);
    // Blurs one copy of the crisp glyphs in a given shade. Font and centre are those of the white
    // text, so each shadow lies exactly beneath it.
    auto shadow = [&](const QColor& shade, double sigma) {
      QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(shade);
        drawCentred(p, crisp, text, centre, 0.5);
      }
      gaussianBlur(image, sigma);
      return image;
    };
    const QImage coloured = shadow(withAlpha(color, 0.9), blurSigmaForRadius(0.2 * radius));
    const QImage dark = shadow(withAlpha(kBlack, 0.3), blurSigmaForRadius(1.5));

    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
      QPainter p(&result);
      // Bottom to top: the wide glow, the coloured shadow, the dark one, then the sharp white
      // glyphs.
      p.drawImage(0, 0, glow);
      p.drawImage(0, 0, coloured);
      p.drawImage(0, 0, dark);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.setPen(withAlpha(kWhite, 0.95));
      drawCentred(p, crisp, text, centre, 0.5);
      // Cut to the moon's face, then the rim's coloured ring over the face's edge.
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(kWhite);
      QPainterPath outside;
      outside.addRect(QRectF(0, 0, side, side));
      QPainterPath face;
      face.addEllipse(centre, 0.95 * radius, 0.95 * radius);
      // DestinationOut erases by the source's alpha and ignores its colour, so the opaque white
      // brush clears everything outside the face. The normal mode has to be back before the ring
      // is drawn, or the ring would erase too.
      p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
      p.drawPath(outside.subtracted(face));
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      QRadialGradient rim(centre, 0.95 * radius);
      rim.setColorAt(0.0, clear(color));
      rim.setColorAt(0.65, clear(color));
      rim.setColorAt(0.88, withAlpha(color, 0.07));
      rim.setColorAt(1.0, withAlpha(color, 0.18));
      fillCircle(p, centre, 0.95 * radius, rim);
    }
    return {result, QPointF(-side / 2.0, -side / 2.0)};
  }

  // Guards the four fields below; each public method that touches them takes it first, and the
  // private helpers rely on that.
  std::mutex _guard;
  std::list<Kept> _order;  // the most recently used first
  // Points into _order. List iterators survive insertions, removals of other entries and splicing,
  // so only dropLast and dropAll have to touch both.
  std::map<Key, std::list<Kept>::iterator> _index;
  // The sum of bytesOf over _order, kept up to date on each insert and removal.
  std::size_t _bytes = 0;
  std::int64_t _drawing = 0;
};

// `l` is the moon's radius, `s` its twinkle and `o` its strength, 0.5 behind the planet and 1 in
// front. paintBackdrop and paintGlowOf both draw through here, so the two glows match.
void paintDysnomiaGlow(QPainter& painter, QPointF at, double l, double s, double o) {
  circle(painter, at, 4 * l, skyColor(0xFFFF0000, 0.15 * s * o), 3.5 * l);
  circle(painter, at, 2.5 * l, skyColor(0xFF8B0000, 0.25 * s * o), 2 * l);
  circle(painter, at, 1.5 * l, skyColor(0xFF8B0000, 0.35 * s * o), 0.8 * l);
}

void paintDysnomia(QPainter& painter, QPointF at, double l, double s, double o) {
  circle(painter, at, l, skyColor(0xFF0A0A0A));
  // The red edge is clear up to 0.85 of its radius and runs 2 percent past the dark disc, so the
  // disc's outline lies under the colour.
  QRadialGradient rim(at, 1.02 * l);
  rim.setColorAt(0.0, clear(skyColor(0xFF8B0000)));
  rim.setColorAt(0.85, clear(skyColor(0xFF8B0000)));
  rim.setColorAt(1.0, skyColor(0xFF8B0000, 0.6 * s * o));
  fillCircle(painter, at, 1.02 * l, rim);
  circle(painter, at - QPointF(0.3 * l, 0.3 * l), 0.15 * l, skyColor(0xFF330000, 0.4 * s * o), 0.1 * l);
}

void paintMoonGlow(QPainter& painter, const OrbitingMoonData& moon, QPointF at, double l, double s, double o) {
  const QColor k = skyColor(moon.color);
  circle(painter, at, 3.5 * l, withAlpha(k, 0.16 * s * o), 3 * l);
  circle(painter, at, 2 * l, withAlpha(k, 0.32 * s * o), 1.5 * l);
  circle(painter, at, 1.3 * l, withAlpha(lerpColor(k, kWhite, 0.3), 0.448 * s * o), 0.5 * l);
}

// What a moon's pictures are kept under: which picture, the moon, the painter's scale and the
// moon's drawn radius in quarter pixels.
enum class MoonPicture : std::uint64_t { body = 1, highlight = 2 };
// Packs the key into separate bits: the picture from 56 up, the moon's index at 40 to 47, the
// scale at 24 to 35 and the radius below that. The masks keep one field from spilling into the
// next. A scale of 1.5 is stored as 96 and a radius of 20.25 as 81.
std::uint64_t moonLook(MoonPicture picture, int index, const QPainter& painter, double radius) {
  const auto scale = static_cast<std::uint64_t>(std::lround(painter.deviceTransform().m11() * 64)) & 0xFFF;
  const auto quarters = static_cast<std::uint64_t>(std::lround(radius * 4)) & 0xFFFFFF;
  return (static_cast<std::uint64_t>(picture) << 56) | (static_cast<std::uint64_t>(index & 0xFF) << 40) |
         (scale << 24) | quarters;
}

void paintMoonBody(QPainter& painter, const QColor& k, QPointF at, double l) {
  // Lit from the upper left: the gradient starts there, on the same side as paintMoon's highlight,
  // and the opposite edge falls to the darkened colour.
  QRadialGradient body(at + QPointF(-0.4 * l, -0.4 * l), l);
  body.setColorAt(0.0, lerpColor(k, kWhite, 0.6));
  body.setColorAt(0.3, lerpColor(k, kWhite, 0.2));
  body.setColorAt(0.7, k);
  body.setColorAt(1.0, lerpColor(k, kBlack, 0.3));
  fillCircle(painter, at, l, body);
}

void paintMoon(QPainter& painter, SkySprites* sprites, const OrbitingMoonData& moon, QPointF at, double l, double s,
               double o, bool numeral) {
  const QColor k = skyColor(moon.color);
  const QPointF highlightAt(-0.35 * l, -0.35 * l);
  if (sprites != nullptr) {
    // A moon keeps its look from frame to frame but for its size, which changes slowly: its body and
    // highlight are kept per quarter pixel of radius and stamped where it now stands.
    const double kept = std::round(l * 4) / 4;
    // Drawn around the origin and stamped at the moon's place, so a moving moon can use the same
    // picture again. The extra pixel leaves room for the antialiased edge.
    sprites->stamp(
        painter, at, moonLook(MoonPicture::body, moon.index, painter, kept), kept + 1, 1.0,
        [&](QPainter& p) { paintMoonBody(p, k, QPointF(), kept); }, SkySprites::Look::passing);
    // The highlight is plain white, so all moons share it under index 0, and the twinkle goes in
    // as the stamp's opacity instead of needing new pictures. Its offset is 0.495 radii long; with
    // its radius of 0.25 and three sigmas of 0.2 it reaches 1.345, just inside 1.35.
    sprites->stamp(
        painter, at, moonLook(MoonPicture::highlight, 0, painter, kept), 1.35 * kept + 1, 0.8 * s * o,
        [&](QPainter& p) { circle(p, highlightAt * (kept / l), 0.25 * kept, kWhite, 0.2 * kept); },
        SkySprites::Look::passing);
  } else {
    paintMoonBody(painter, k, at, l);
    circle(painter, at + highlightAt, 0.25 * l, withAlpha(kWhite, 0.8 * s * o), 0.2 * l);
  }
  if (!numeral) return;

  // The numeral with its rim, cut to the moon's face, fades in as the twinkle passes 0.75.
  const double g = std::clamp((s - 0.75) / 0.25, 0.0, 1.0);
  // Must use the same rounding as the sprite's key: a moon of radius 21 gets the sprite for 20,
  // stretched by 1.05.
  const double stretch = l / NumeralSprites::drawnRadius(l);
  painter.save();
  // Multiplied with the opacity already set, so a fade that the caller applies still holds.
  painter.setOpacity(painter.opacity() * g);
  // Moved first and scaled second, so the sprite's offset is stretched around the moon's centre
  // and the numeral stays in the middle.
  painter.translate(at);
  painter.scale(stretch, stretch);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const BlurSprite numeralSprite = NumeralSprites::instance().sprite(moon.numeral, l, k.rgba());
  drawInRowBands(painter, QRectF(numeralSprite.offset, QSizeF(numeralSprite.image.size())),
                 [&] { numeralSprite.draw(painter); });
  painter.restore();
}

}  // namespace

std::size_t moonNumeralSpriteBytes() { return NumeralSprites::instance().bytes(); }

void clearMoonNumeralSprites() { NumeralSprites::instance().dropAll(); }

OrbitingMoonsPainter::Placement OrbitingMoonsPainter::place(const OrbitingMoonData& moon, double orbit, QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  const double angle = moonAngle(moon, orbit);
  // The planet's radius is 0.25 widths too, so a factor of 0 would run along its edge and larger
  // factors outside it.
  const double r = (moon.orbitFactor + 1) * 0.25 * w;
  Placement placement;
  placement.sinAngle = std::sin(angle);
  // The orbit's centre is the one planetFrame gives; if either changes, the moons no longer circle
  // the planet. The tilt stretches only the vertical axis, which turns the circle into an ellipse.
  placement.centre = {0.1 * w + r * std::cos(angle), 0.1 * w + h + r * placement.sinAngle * (1 + moon.tilt)};
  placement.behind = isBehindPlanet(placement.sinAngle);
  // Judged by the moon's centre, with 50 pixels to spare on each side, so that a moon doesn't
  // vanish while part of it still shows at the edge.
  placement.onScreen = placement.centre.x() >= -50 && placement.centre.x() <= w + 50 && placement.centre.y() >= -50 &&
                       placement.centre.y() <= h + 50;
  // Between 1.2 and 1.8 times the moon's size in pixels: 0.8 x 1.5 where the sine is 1, lowest on
  // screen, and 1.2 x 1.5 where it is -1, at the top.
  placement.radius = moon.size * w * (0.8 + 0.2 * (1 - placement.sinAngle)) * 1.5;
  return placement;
}

void OrbitingMoonsPainter::paint(QPainter& painter, QSizeF size) const {
  // Has to come before the first numeral is asked for, so that the sprites used below carry this
  // drawing's number.
  NumeralSprites::instance().beginDrawing();
  const double o = _behind ? 0.5 : 1.0;
  const double scale = painter.deviceTransform().m11();
  for (std::size_t position = 0; position < _moons.size(); ++position) {
    const auto& moon = _moons[position];
    const Placement at = place(moon, _orbit, size);
    if (at.behind != _behind || !at.onScreen) continue;
    const double s = moonTwinkle(moon, _twinkle);
    const auto draw = [&](QPainter& target) {
      if (moon.index == kDysnomiaIndex) {
        paintDysnomia(target, at.centre, at.radius, s, o);
      } else {
        paintMoon(target, _sprites, moon, at.centre, at.radius, s, o, showsNumeral(moon, at.behind, s));
      }
    };
    // _laterGlows runs parallel to _moons. A missing list, a short one or a null image all mean
    // that nothing lies over this moon, and it is painted directly.
    const QImage* later =
        _laterGlows != nullptr && position < _laterGlows->size() ? &(*_laterGlows)[position] : nullptr;
    if (later == nullptr || later->isNull()) {
      draw(painter);
      continue;
    }
    // The glows of the moons after this one lie over it: the moon is drawn on its own with them
    // laid over its pixels only, then put in its place.
    const QRect box = around(at.centre, 1.35 * at.radius + 2).toAlignedRect();
    // As many pixels as the box takes on the device, so the detour costs no sharpness: a box 41
    // wide at a scale of 1.5 gets 62 pixels.
    QImage alone(
        QSize(static_cast<int>(std::ceil(box.width() * scale)), static_cast<int>(std::ceil(box.height() * scale))),
        QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    {
      QPainter p(&alone);
      p.setRenderHint(QPainter::Antialiasing);
      // Scale and shift together let `draw` use the sky's own coordinates on the small image, just
      // as it does on the real painter.
      p.scale(scale, scale);
      p.translate(-box.topLeft());
      draw(p);
      // SourceAtop leaves the image's alpha as it is: the glows tint the moon's pixels,
      // half-covered edge pixels keep their share, and the clear surroundings stay clear.
      p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      drawInRowBands(p, QRectF(box), [&] { p.drawImage(QRectF(QPointF(), size), *later); });
    }
    drawImageInBands(painter, QRectF(box), alone, QRectF(alone.rect()));
  }
}

// Draws one moon's glow exactly as paintBackdrop does, so the glows can be gathered moon by moon.
// A position past the end, a moon in the other layer or one off screen paints nothing.
void OrbitingMoonsPainter::paintGlowOf(QPainter& painter, QSizeF size, std::size_t position) const {
  if (position >= _moons.size()) return;
  const auto& moon = _moons[position];
  const Placement at = place(moon, _orbit, size);
  if (at.behind != _behind || !at.onScreen) return;
  const double o = _behind ? 0.5 : 1.0;
  const double s = moonTwinkle(moon, _twinkle);
  if (moon.index == kDysnomiaIndex) {
    paintDysnomiaGlow(painter, at.centre, at.radius, s, o);
  } else {
    paintMoonGlow(painter, moon, at.centre, at.radius, s, o);
  }
}

// True when paintGlowOf would paint something; the tests on position, layer and screen must stay
// the same in both.
bool OrbitingMoonsPainter::glows(std::size_t position, QSizeF size) const {
  if (position >= _moons.size()) return false;
  const Placement at = place(_moons[position], _orbit, size);
  return at.behind == _behind && at.onScreen;
}

void OrbitingMoonsPainter::paintBackdrop(QPainter& painter, QSizeF size) const {
  const double o = _behind ? 0.5 : 1.0;
  for (const auto& moon : _moons) {
    const Placement at = place(moon, _orbit, size);
    if (at.behind != _behind || !at.onScreen) continue;
    const double s = moonTwinkle(moon, _twinkle);
    if (moon.index == kDysnomiaIndex) {
      paintDysnomiaGlow(painter, at.centre, at.radius, s, o);
    } else {
      paintMoonGlow(painter, moon, at.centre, at.radius, s, o);
    }
  }
}

void OrbitingMoonsPainter::detailParts(QSizeF size, std::vector<QRectF>& parts) const {
  const QRectF screen(QPointF(), size);
  for (const auto& moon : _moons) {
    const Placement at = place(moon, _orbit, size);
    if (at.behind != _behind || !at.onScreen) continue;
    // The body, and the highlight off its upper left: its blur reaches 1.2 radii up and left of
    // the centre and stays inside the body down and right. Two pixels for the edges' antialiasing
    // and a stamp's rounding to the pixel.
    const double l = at.radius;
    // The numeral needs no room of its own, since its sprite is clear outside 0.95 radii of the
    // centre.
    const QRectF part =
        QRectF(at.centre - QPointF(1.2 * l + 2, 1.2 * l + 2), at.centre + QPointF(l + 2, l + 2)) & screen;
    if (!part.isEmpty()) parts.push_back(part);
  }
}

// ---------------------------------------------------------------------------------------------
// Shooting stars

namespace {

struct Streak {
  QPointF head;
  QPointF tail;
  double alpha;
};

// Gives nothing while the star isn't flying, and the callers then skip it.
std::optional<Streak> streakOf(const ShootingStarData& star, double t, QSizeF size) {
  const auto flight = shootingStarFlight(star, t);
  if (!flight) return std::nullopt;
  const double w = size.width();
  // The direction counts quarter turns: 0 flies to the right, 0.5 down to the right at 45 degrees
  // and 1 straight down.
  const double delta = star.direction * kPi / 2;
  const QPointF heading(std::cos(delta), std::sin(delta));
  const QPointF head =
      QPointF(star.startX * w, star.startY * size.height()) + 1.5 * *flight * star.length * w * heading;
  // The tail shortens during the flight, from 0.4 of the star's length to 0.2 at a flight value of
  // 1. With a width of 1000, a length of 0.2 and a flight of 0.5, the head is 150 pixels along its
  // way and the tail is 80 x 0.75 = 60 pixels long.
  const double tail = 0.4 * star.length * w * (1 - 0.5 * *flight);
  return Streak{head, head - tail * heading, shootingStarAlpha(star, *flight)};
}

}  // namespace

void ShootingStarPainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& star : _stars) {
    const auto streak = streakOf(star, _t, size);
    if (!streak) continue;
    // Runs from head to tail, so the streak is brightest in front whichever way it flies.
    QLinearGradient shade = alongLine(streak->head, streak->tail);
    shade.setColorAt(0.0, withAlpha(kWhite, streak->alpha));
    shade.setColorAt(0.3, withAlpha(kWhite, 0.5 * streak->alpha));
    shade.setColorAt(1.0, clear(kWhite));
    painter.setPen(QPen(QBrush(shade), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(streak->head, streak->tail);
    circle(painter, streak->head, 2, withAlpha(kWhite, streak->alpha), 3);
  }
  painter.restore();
}

QRectF ShootingStarPainter::bounds(QSizeF size) const {
  std::vector<QRectF> parts;
  detailParts(size, parts);
  // Stays null when no star is in flight or on screen, so there is nothing to repaint.
  QRectF area;
  for (const QRectF& part : parts) area |= part;
  return area;
}

// Uses streakOf with the same _t and size as paint, so the rectangles belong to the very streaks
// that paint draws.
void ShootingStarPainter::detailParts(QSizeF size, std::vector<QRectF>& parts) const {
  const QRectF screen(QPointF(), size);
  for (const auto& star : _stars) {
    const auto streak = streakOf(star, _t, size);
    if (!streak) continue;
    // The head's glow reaches 2 + 3 x 3 from its centre.
    const QRectF part = QRectF(streak->head, streak->tail).normalized().adjusted(-12, -12, 12, 12) & screen;
    if (!part.isEmpty()) parts.push_back(part);
  }
}

}  // namespace zv::splash
