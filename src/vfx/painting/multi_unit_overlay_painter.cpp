/*
 * Draws the overlays of the board's units: kill stacks as orbiting orbs, buffs and statuses as
 * small corner markers or flames, shields as a turning ring with sparks. `paint` picks the
 * overlays that have a value, a placement and an exposed area, then copies a cached picture where
 * the overlay's motion repeats, or draws its strokes directly. Repeating overlays are shown at a
 * time stepped to a phase on both routes, so falling back to strokes does not change the look.
 * `buffMarker`, `statusMarker`, `killStackFrame` and `loopOf` decide without drawing, and
 * `paintedBounds` must cover whatever the drawing code reaches. A new input to a pictured look
 * also belongs in the picture key.
 */
#include "vfx/painting/multi_unit_overlay_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "widgets/painting/disc_sprites.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

constexpr QRgb kNearBlackViolet = 0xFF1A0033;
constexpr QRgb kDarkViolet = 0xFF2D0050;
constexpr QRgb kShieldCyan = 0xFF00D4FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Replaces the colour's alpha rather than multiplying it; callers that want to keep the old one
// pass `alphaF()` times a factor. Values outside 0..1 are clamped, and 0.5 becomes 128.
QColor opacity(QColor color, double x) {
  color.setAlpha(static_cast<int>(std::lround(clamp01(x) * 255)));
  return color;
}
QColor opacity(QRgb rgb, double x) { return opacity(QColor::fromRgba(rgb), x); }
// Takes alpha on a 0..255 scale, so 0.4 * 255 = 102 gives alpha 102.
QColor alphaOf(QRgb rgb, double n) { return opacity(QColor::fromRgba(rgb), n / 255); }

// Mixes alpha along with the colour channels. `x` is not clamped: outside 0..1 a channel can leave
// 0..255 and make the colour invalid.
QColor lerp(const QColor& a, const QColor& b, double x) {
  const auto mix = [x](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * x)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// Y grows downward, so a growing angle turns clockwise on the screen: 0 points right and -π/2
// points up.
QPointF polar(QPointF centre, double radius, double angle) {
  return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

double degrees(double d) { return d * kPi / 180; }

// A picture is made for the origin's place within its device pixel to a 4096th: finer than the
// raster's own steps, so the text of a marker lands on the pixels it would land on drawn in place.
constexpr int kSubpixelSteps = 4096;

// Every disc of the layer comes from the cached sprites: thirty units' orbs, rings and sparks each
// frame would otherwise be as many gradient fills.
void fillCircle(QPainter& painter, QPointF centre, double radius, const QColor& color) {
  paintSolidDisc(painter, centre, radius, color);
}

// A circle filled with a radial gradient over the square that encloses it.
void fillGradientCircle(QPainter& painter, QPointF centre, double radius, std::initializer_list<RadialStop> stops) {
  paintRadialDisc(painter, centre, radius, stops);
}

// A disc blurred by `sigma`, drawn as a radial falloff: the middle of a disc blurred by a Gaussian
// keeps 1 − e^(−r²/2σ²) of its colour, the edge half, and it fades out two sigmas further.
void softDisc(QPainter& painter, QPointF centre, double radius, double sigma, const QColor& color) {
  if (radius <= 0 || color.alpha() == 0) return;
  if (sigma <= 0) {
    fillCircle(painter, centre, radius, color);
    return;
  }
  // With radius 6 and sigma 4 the falloff ends at 14. The middle keeps 1 - e^(-36/32), about 0.68
  // of the alpha, the stop at 2/14 keeps the same, and the rim at 6/14 drops to about 0.41.
  const double outer = radius + 2 * sigma;
  const double middle = 1 - std::exp(-(radius * radius) / (2 * sigma * sigma));
  const double inner = std::max(0.0, radius - sigma) / outer;
  const QColor transparent = opacity(color, 0);
  fillGradientCircle(painter, centre, outer,
                     {{0.0, opacity(color, color.alphaF() * middle)},
                      {inner, opacity(color, color.alphaF() * std::min(middle, 0.84))},
                      {radius / outer, opacity(color, color.alphaF() * 0.5 * std::min(1.0, middle * 1.2))},
                      {1.0, transparent}});
}

// A stroked circle of the given width blurred by `sigma`, drawn as a radial band that peaks on the
// circle and fades both ways.
void softRing(QPainter& painter, QPointF centre, double radius, double width, double sigma, const QColor& color) {
  if (radius <= 0 || color.alpha() == 0) return;
  // Half the stroke plus two blurs: the shield's outer ring, width 8 and sigma 12, fades out 28 px
  // past its radius. `paintedBounds` repeats this sum for the shield.
  const double spread = width / 2 + 2 * sigma;
  const double outer = radius + spread;
  const QColor transparent = opacity(color, 0);
  // Blurring spreads the same ink over a wider band, so the peak drops: width 8 with sigma 12
  // leaves 8/20 = 0.4 of the alpha.
  const double peak = color.alphaF() * std::min(1.0, width / (width + sigma));
  fillGradientCircle(painter, centre, outer,
                     {{0.0, transparent},
                      {std::max(0.0, radius - spread) / outer, transparent},
                      {std::max(0.0, radius - width / 2) / outer, opacity(color, peak * 0.5)},
                      {radius / outer, opacity(color, peak)},
                      {(radius + width / 2) / outer, opacity(color, peak * 0.5)},
                      {1.0, transparent}});
}

// Makes the painter add light for the length of a scope and puts the previous composition mode
// back at its end. The braces around a use therefore decide which strokes add up and which cover.
// It cannot be copied, since a second copy would restore the mode twice.
class Additive {
 public:
  explicit Additive(QPainter& painter) : _painter(painter), _mode(painter.compositionMode()) {
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
  }
  Additive(const Additive&) = delete;
  Additive& operator=(const Additive&) = delete;
  ~Additive() { _painter.setCompositionMode(_mode); }

 private:
  QPainter& _painter;
  QPainter::CompositionMode _mode;
};

// One font per size, kept: a font made afresh looks its face up again at every measure, and the
// badges are measured and drawn every frame.
const QFont& badgeFont(double pixelSize) {
  // Sizes are cut to whole pixels for the key. Map nodes do not move as the map grows, so the
  // returned references stay valid.
  static std::map<int, QFont> fonts;
  const int pixels = static_cast<int>(pixelSize);
  auto found = fonts.find(pixels);
  if (found == fonts.end()) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    found = fonts.emplace(pixels, font).first;
  }
  return found->second;
}

// Text centred on `centre` by its measured width and height.
void drawCentredText(QPainter& painter, const QString& text, QPointF centre, const QFont& font, const QColor& color,
                     std::optional<QColor> shadow = std::nullopt) {
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // Centres the box from ascent to descent: with ascent 8 and descent 2 the baseline lies 3 below
  // the centre, and the text spans 5 either way.
  const QPointF baseline(centre.x() - metrics.horizontalAdvance(text) / 2,
                         centre.y() + (metrics.ascent() - metrics.descent()) / 2);
  // Four copies shifted by one pixel form an outline; they go first so the text lies on top.
  if (shadow) {
    painter.setPen(*shadow);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
      painter.drawText(baseline + offset, text);
  }
  painter.setPen(color);
  painter.drawText(baseline, text);
}

// Leaves its pen and brush set on the painter, so code that strokes afterwards has to set its own
// pen.
void fillRoundedBox(QPainter& painter, QPointF centre, double width, double height, double radius,
                    const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height), radius, radius);
}

void drawMiniStackBadge(QPainter& painter, QPointF at, const QColor& color, int value) {
  fillRoundedBox(painter, at, 10, 14, 5, opacity(color, 0.85));
  drawCentredText(painter, QStringLiteral("x%1").arg(value), at, badgeFont(7), QColor(kWhite));
}

// The plain marker of a buff without a glyph: an arrow up, or down for a debuff.
void drawGenericArrow(QPainter& painter, QPointF a, bool up) {
  // Negative y is up. The wings end on the tail's side of the tip, and a debuff flips all three
  // offsets.
  const double tipY = up ? -5 : 5;
  const double wingY = up ? 1 : -1;
  const double tailY = up ? 5 : -5;
  QPen pen(opacity(kWhite, 0.9), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QPointF tip(a.x(), a.y() + tipY);
  painter.drawLine(tip, QPointF(a.x() - 4, a.y() + wingY));
  painter.drawLine(tip, QPointF(a.x() + 4, a.y() + wingY));
  painter.drawLine(tip, QPointF(a.x(), a.y() + tailY));
}

void drawIconGlyph(QPainter& painter, const BuffIconEntry& entry, QPointF centre, double size) {
  // An icon's own colour loses its alpha here: the glyph is drawn at 0.9 whichever colour it
  // takes.
  const QColor color = entry.color ? QColor::fromRgba(*entry.color) : QColor(kWhite);
  IconFont::instance().paint(painter, entry.icon, centre, size, opacity(color, 0.9));
}

void drawSpawnTrail(QPainter& painter, QPointF from, QPointF to, double spawn, const QColor& col) {
  // Strength holds at 0.6 until spawn 0.2, then falls to nothing at 0.5, the same point where
  // `killStackFrame` stops asking for a trail.
  const double a = std::clamp(1 - 2 * spawn, 0.0, 0.6);
  if (a <= 0) return;
  // The gradient runs along the trail, from the footprint's centre (clear) to the newest orb
  // (white), so the trail reads as the orb's own streak.
  QLinearGradient gradient(from, to);
  gradient.setColorAt(0, opacity(col, 0));
  gradient.setColorAt(0.6, opacity(col, a));
  gradient.setColorAt(1, opacity(kWhite, 0.8 * a));
  const Additive additive(painter);
  painter.setPen(QPen(QBrush(gradient), 3 * (1 - spawn), Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
}

void drawChargeOrb(QPainter& painter, const KillStackFrame& frame, const ChargeOrbFrame& orb, const QColor& col,
                   double glowIntensity) {
  // `killStackFrame` sets a core radius just for orbs large and opaque enough to see; this check
  // also keeps the division below off zero.
  if (orb.coreRadius <= 0) return;
  if (orb.drawsTrail) drawSpawnTrail(painter, frame.centre, orb.centre, orb.spawn, col);
  // Recovers the glow factor `killStackFrame` multiplied in: 3 at the start of a spawn and 1 once
  // settled. A young orb's halo is thus both wider and brighter.
  const double h = orb.glowRadius / (2.5 * orb.coreRadius);
  const double g = orb.alpha;
  {
    const Additive additive(painter);
    fillGradientCircle(painter, orb.centre, orb.glowRadius,
                       {{0.0, opacity(col, 0.5 * glowIntensity * g * h)},
                        {0.5, opacity(col, 0.2 * glowIntensity * g * h)},
                        {1.0, opacity(col, 0)}});
  }
  fillGradientCircle(painter, orb.centre, orb.coreRadius,
                     {{0.0, opacity(kWhite, 0.85 * g)}, {0.35, opacity(col, 0.9 * g)}, {1.0, opacity(col, 0.5 * g)}});
  // The highlight is doubled for the first 30% of the spawn, as a flash.
  const double w = orb.spawn < 0.3 ? 2 : 1;
  const Additive additive(painter);
  fillCircle(painter, orb.centre, 0.3 * orb.coreRadius, opacity(kWhite, 0.7 * frame.breath * g * w));
}

void drawConvergingWisps(QPainter& painter, QPointF c, double alpha, double q, double k, const QColor& col) {
  // Five wisps fan out 0.4 radians apart about the source angle, starting 80 to 140 units away.
  // The factor 1 - q² makes them gather speed and meet in the centre at q = 1.
  const QColor body = lerp(col, QColor::fromRgba(kNearBlackViolet), 0.5);
  for (int j = 0; j < 5; ++j) {
    const double phi = alpha + 0.4 * (j - 2);
    const double distance = (80 + 15 * j) * k * (1 - q * q);
    const double a = 0.7 - 0.3 * q;
    const double z = (3 + 6 * q) * k;
    const QPointF w = polar(c, distance, phi);
    softDisc(painter, w, 2 * z, 1.5 * z, opacity(col, 0.3 * a));
    fillCircle(painter, w, z, opacity(body, a));
    // Three ever smaller and fainter dots trail each wisp on the outside, 8 units apart. The
    // farthest wisp's last dot starts at 140 + 24 = 164 units, which the 175 in `paintedBounds`
    // has to hold.
    for (int v = 1; v <= 3; ++v) {
      fillCircle(painter, polar(c, distance + 8 * v * k, phi), (1 - 0.2 * v) * z,
                 opacity(kNearBlackViolet, (1 - 0.3 * v) * a * 0.5));
    }
  }
}

void strokeCircle(QPainter& painter, QPointF centre, double radius, double width, const QColor& color) {
  // The imploding rings shrink to radius 0 at their end. A pen of width 0 must not get through
  // either, since Qt draws it as a one-pixel line.
  if (radius <= 0 || width <= 0) return;
  painter.setPen(QPen(color, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
}

void drawImplosionRings(QPainter& painter, QPointF c, double q, double k, const QColor& col) {
  strokeCircle(painter, c, 35 * k * (1 - q * q), 3 * k * (1 - 0.5 * q), opacity(kDarkViolet, 0.6 * (1 - q)));
  if (q > 0.2) {
    // The second ring starts late and is rescaled to run from 0 to 1, so both rings close at the
    // same moment.
    const double u = clamp01((q - 0.2) / 0.8);
    strokeCircle(painter, c, 25 * k * (1 - u * u), 2 * k * (1 - 0.5 * u), opacity(col, 0.5 * (1 - u)));
  }
}

void drawAbsorptionCore(QPainter& painter, QPointF c, double q, double k, const QColor& col) {
  // Swells to full strength at q = 0.3 and dies away to zero at q = 1, without a jump where the
  // two halves meet. At q = 0.65 it is 1 - 0.5² = 0.75.
  const double intensity = q < 0.3 ? 1 - std::pow(1 - q / 0.3, 2) : 1 - std::pow((q - 0.3) / 0.7, 2);
  const double i = 0.8 * intensity;
  const double r = (15 + 5 * q) * k;
  softDisc(painter, c, 1.5 * r, r, opacity(col, 0.4 * i));
  fillGradientCircle(painter, c, r,
                     {{0.0, opacity(lerp(col, QColor(kWhite), 0.3 * intensity), i)},
                      {0.5, opacity(col, 0.8 * i)},
                      {1.0, opacity(kNearBlackViolet, 0.5 * i)}});
}

void drawAmbientParticles(QPainter& painter, QPointF c, double p, double k, double t) {
  // The alpha reaches zero at p = 1, so the motes are already gone when the absorption stops being
  // drawn.
  const QColor color = alphaOf(kDarkViolet, 0.4 * (1 - p) * 255);
  for (int v = 0; v < 8; ++v) {
    const double angle = degrees(v * 45) + kPi * p;
    const double distance = (20 + 10 * std::sin(kTwoPi * p + v)) * k * (1 - 0.5 * p);
    fillCircle(painter, polar(c, distance, angle), (2 + std::sin(0.7 * v + 3 * t)) * k, color);
  }
}

void drawSoulAbsorption(QPainter& painter, const KillStackFrame& frame, double cellWidth, const QColor& col, double t) {
  const double p = frame.absorption;
  // Sizes in the absorption helpers are written for a cell 50 px wide and scaled by this factor.
  const double k = cellWidth / 50;
  // The stages overlap, and each gets its own progress from 0 to 1. At p = 0.6 the wisps are at
  // 0.86, the rings at 0.6 and the core at 0.2.
  if (p < 0.7) drawConvergingWisps(painter, frame.centre, frame.sourceAngle, p / 0.7, k, col);
  if (p > 0.3 && p < 0.8) drawImplosionRings(painter, frame.centre, clamp01((p - 0.3) / 0.5), k, col);
  if (p > 0.5) drawAbsorptionCore(painter, frame.centre, clamp01((p - 0.5) / 0.5), k, col);
  drawAmbientParticles(painter, frame.centre, p, k, t);
}

// Relative to the unit's origin, to which `paint` translates first. A footprint side below one
// counts as one cell, so a 2 by 2 unit on 50 px cells has its centre at (50, 50).
QPointF footprintCentre(const OverlayUnitPlacement& placement, QSizeF cellSize) {
  return {cellSize.width() * std::max(1, placement.footprint.width()) / 2,
          cellSize.height() * std::max(1, placement.footprint.height()) / 2};
}

void drawSingleFlame(QPainter& painter, QPointF c, double ringRadius, int i, double flicker, double t) {
  // Three speeds and a shift by index keep neighbouring tongues out of step. These mixed rhythms
  // have no short common period, which is why `loopOf` gives flames no loop.
  const double phase = (2.5 + 0.4 * (i % 3)) * t + 1.7 * i;
  const double s1 = std::sin(2.1 * phase);
  const double s2 = std::sin(3.7 * phase + 0.5);
  const double sway = std::sin(1.5 * phase);
  // The spacing assumes the ten flames `buffMarker` asks for; change both together.
  const double beta = kTwoPi * i / 10;
  // Height reaches 18 at most, with both waves and the flicker at their peak. `paintedBounds`
  // counts on that 18.
  const double height = (8 + 10 * (0.5 * s1 + 0.5) * (0.7 + 0.3 * s2)) * flicker;
  const QPointF base = polar(c, ringRadius, beta);
  // The tip is measured straight up from the base, so flames point up wherever they stand on the
  // ring. It leans in by 3 and sways by up to 3 sideways.
  const QPointF tip(c.x() + (ringRadius - 3) * std::cos(beta) + 3 * sway, base.y() - height);
  const double f = 0.5 * s1 + 0.5;
  const double g = 4 + 3 * f;

  QPainterPath outer(QPointF(base.x() - g, base.y()));
  outer.quadTo(QPointF(base.x() - 0.6 * g, base.y() - 0.6 * height), tip);
  outer.quadTo(QPointF(base.x() + 0.6 * g, base.y() - 0.6 * height), QPointF(base.x() + g, base.y()));
  outer.closeSubpath();
  const QColor outerColor = opacity(lerp(QColor::fromRgba(0xFFFF3300), QColor::fromRgba(0xFFFF6600), f), 0.5 + 0.3 * f);
  // The blur of two pixels is a soft rim of the same colour around the tongue.
  painter.setPen(QPen(opacity(outerColor, outerColor.alphaF() * 0.4), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(outerColor);
  painter.drawPath(outer);

  const double innerHeight = 0.7 * height;
  QPainterPath inner(QPointF(base.x() - 0.5 * g, base.y()));
  inner.quadTo(QPointF(base.x() - 0.2 * g, base.y() - 0.65 * innerHeight), QPointF(tip.x(), base.y() - innerHeight));
  inner.quadTo(QPointF(base.x() + 0.2 * g, base.y() - 0.65 * innerHeight), QPointF(base.x() + 0.5 * g, base.y()));
  inner.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(opacity(lerp(QColor::fromRgba(0xFFFFCC00), QColor::fromRgba(0xFFFFFFCC), 0.6 * f), 0.6 + 0.3 * f));
  painter.drawPath(inner);
}

void drawFlameEmbers(QPainter& painter, QPointF c, double ringRadius, double t) {
  for (int v = 0; v < 6; ++v) {
    // Each ember lives through a cycle of 2.0, offset by its index, and is hidden for the last
    // quarter of it. At speed 1.8 it shows for about 0.83 s out of every 1.11 s.
    const double cycle = std::fmod(1.05 * v + 1.8 * t, 2.0);
    if (cycle > 1.5) continue;
    const double u = cycle / 1.5;
    // Fades in over the first fifth of its life and out over the last three tenths. The fade
    // shrinks the ember too, and below 0.3 px it is skipped.
    const double fade = u < 0.2 ? u / 0.2 : (u > 0.7 ? 1 - (u - 0.7) / 0.3 : 1);
    const double z = (2 + 1.5 * (1 - u)) * fade;
    if (z < 0.3) continue;
    const double psi = kTwoPi * v / 6 + 0.3 * t;
    const QPointF at = polar(c, 0.8 * ringRadius, psi) + QPointF(4 * u * std::sin(2 * v + 3 * t), -15 * u);
    softDisc(painter, at, z, z,
             alphaOf(lerp(QColor::fromRgba(0xFFFFAA00), QColor::fromRgba(0xFFFF3300), u).rgba(), 0.8 * fade * 255));
  }
}

void drawFlameIconBadge(QPainter& painter, int value) {
  // This point and the stack badge's (13, 7) repeat what `buffMarker` reports for flames, so move
  // them in both places.
  const QPointF a(8, 6);
  fillRoundedBox(painter, a, 7, 9, 2, opacity(0xFF331100, 0.7));
  // Offsets are from the badge's centre and mirrored left and right, with a negative y pointing
  // up.
  const auto tongue = [&](double half, double shoulder, double shoulderY, double tipY, double baseY,
                          const QColor& color) {
    QPainterPath path(QPointF(a.x() - half, a.y() + baseY));
    path.quadTo(QPointF(a.x() - shoulder, a.y() + shoulderY), QPointF(a.x(), a.y() + tipY));
    path.quadTo(QPointF(a.x() + shoulder, a.y() + shoulderY), QPointF(a.x() + half, a.y() + baseY));
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
  };
  tongue(1.5, 1, -1, -2.5, 1.5, opacity(0xFFFF6600, 0.9));
  tongue(0.75, 0.25, 0, -1, 1, opacity(0xFFFFCC00, 0.9));
  if (value > 1) drawMiniStackBadge(painter, QPointF(13, 7), QColor::fromRgba(0xFFFF6600), value);
}

void drawDotIndicator(QPainter& painter, QPointF d, double pulse) {
  // Starts and ends at the tip on top, with the two sides mirrored about the centre line.
  QPainterPath drop(QPointF(d.x(), d.y() - 4));
  drop.quadTo(QPointF(d.x() + 4, d.y() - 1), QPointF(d.x() + 3, d.y() + 3));
  drop.quadTo(QPointF(d.x() + 1, d.y() + 2), QPointF(d.x(), d.y() + 4));
  drop.quadTo(QPointF(d.x() - 1, d.y() + 2), QPointF(d.x() - 3, d.y() + 3));
  drop.quadTo(QPointF(d.x() - 4, d.y() - 1), QPointF(d.x(), d.y() - 4));
  drop.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(opacity(0xFFFF9800, 0.9 * pulse));
  painter.drawPath(drop);
  softDisc(painter, d, 2, 2, opacity(0xFFFFEB3B, 0.6 * pulse));
}

// The smallest box holding every pixel of the picture that is not fully transparent.
QRect paintedPixels(const QImage& image) {
  // The limits start inside out, so the first painted pixel sets all four. If none is found
  // `right` stays -1 and the result is an empty box.
  int left = image.width();
  int right = -1;
  int top = image.height();
  int bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    // Reading pixels as `QRgb` needs a 32-bit format, which `makePicture` provides. In its
    // premultiplied form a fully transparent pixel is 0 as a whole, so one comparison is enough.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (right < 0) return {};
  // The two-point constructor of `QRect` counts both corners as inside, so no one has to be added.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

double MultiUnitOverlayPainter::easeOutCubic(double x) { return 1 - std::pow(1 - x, 3); }

// Starts at 0, overshoots to about 1.1 near x = 0.58 and settles on 1. A new orb therefore swings
// a tenth past its ring before it comes to rest.
double MultiUnitOverlayPainter::easeOutBack(double x) {
  return 1 + 2.70158 * std::pow(x - 1, 3) + 1.70158 * std::pow(x - 1, 2);
}

MultiUnitOverlayPainter::MultiUnitOverlayPainter(const OverlaysByKey& overlays, const OverlayPlacements& placements,
                                                 std::int64_t nowMillis, QSizeF cellSize)
    : _overlays(overlays),
      _placements(placements),
      _nowMillis(nowMillis),
      _time(static_cast<double>(nowMillis) / 1000),
      _cellSize(cellSize) {}

// `lastUpdated` is divided by 1000 to reach the milliseconds of `_nowMillis`, so it counts
// microseconds: 1,500,000 against a clock of 2000 ms gives 0.5 s. `paintedBounds` repeats the sum.
double MultiUnitOverlayPainter::elapsedSeconds(const UnitOverlay& overlay) const {
  return static_cast<double>(_nowMillis - overlay.lastUpdated / 1000) / 1000;
}

void MultiUnitOverlayPainter::paint(QPainter& painter, QSizeF) const {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& [key, overlay] : _overlays) {
    if (overlay.value < 1) continue;
    const auto placement = _placements.find(overlay.unitId);
    if (placement == _placements.end()) continue;
    // Skips overlays wholly outside the exposed area. This is tested before the painter moves, as
    // the bounds already include the placement's origin; a null box is not taken as a reason to
    // skip.
    if (_exposed) {
      const QRectF bounds = paintedBounds(overlay, placement->second, _cellSize, _nowMillis);
      if (!bounds.isNull() && !_exposed->intersects(bounds.toAlignedRect())) continue;
    }
    const std::optional<OverlayLoop> loop = loopOf(overlay);
    // A false return means no picture could be used, and the strokes below draw the overlay
    // instead.
    if (loop && _pictures && paintFromPicture(painter, overlay, placement->second, *loop)) continue;
    // The drawing helpers change pen, brush and font freely, so the state is saved around each
    // overlay.
    painter.save();
    painter.translate(placement->second.origin);
    paintOverlay(painter, overlay, placement->second, loop ? steppedTime(_time, *loop) : _time, ShieldParts::whole);
    painter.restore();
  }
}

// Draws about the unit's origin and expects the caller to have set that up. `time` is not handed
// to kill stacks, which have no loop and read the real clock.
void MultiUnitOverlayPainter::paintOverlay(QPainter& painter, const UnitOverlay& overlay,
                                           const OverlayUnitPlacement& placement, double time,
                                           ShieldParts parts) const {
  switch (overlay.type) {
    case UnitOverlayType::killStack:
      paintKillStack(painter, overlay, placement);
      break;
    case UnitOverlayType::buff:
      paintBuff(painter, overlay, placement, time);
      break;
    case UnitOverlayType::status:
      paintStatus(painter, overlay, time);
      break;
    case UnitOverlayType::shield:
      paintShield(painter, overlay, placement, time, parts);
      break;
  }
}

// Tells how long an overlay takes to look the same again and in how many steps to show that. No
// loop means it must be drawn afresh each time: a kill stack also depends on when it was last
// updated, and flames do not repeat.
std::optional<OverlayLoop> MultiUnitOverlayPainter::loopOf(const UnitOverlay& overlay) {
  // A speed of zero or less gives 0, meaning no motion; 2.5 pulses per second gives a loop of 0.4
  // s.
  const auto pulseLoop = [](double pulsesPerSecond) -> double { return pulsesPerSecond > 0 ? 1 / pulsesPerSecond : 0; };
  double seconds = 0;
  switch (overlay.type) {
    case UnitOverlayType::killStack:
      return std::nullopt;
    case UnitOverlayType::buff: {
      const BuffMarker marker = buffMarker(overlay);
      if (marker.shape == BuffMarkerShape::flames) return std::nullopt;
      seconds = pulseLoop(marker.pulseSpeed);
      break;
    }
    case UnitOverlayType::status: {
      const BuffMarker marker = statusMarker(overlay);
      seconds = pulseLoop(marker.pulseSpeed);
      break;
    }
    case UnitOverlayType::shield: {
      const ShieldOverlayConfig& look = kShieldOverlayConfig;
      // The ring's arcs and sparks stand an eighth of a turn apart: after that eighth it looks as
      // it did.
      seconds = look.rotationSpeed > 0 ? 45 / look.rotationSpeed : pulseLoop(look.pulseSpeed);
      break;
    }
  }
  // Nothing that moves: one picture stands for every moment.
  if (seconds <= 0) return OverlayLoop{1, 1};
  // The limits keep slow loops from filling the cache with pictures and fast ones from looking
  // jerky.
  const int phases = std::clamp(static_cast<int>(std::lround(seconds * kPhasesPerSecond)), kFewestPhases, kMostPhases);
  return OverlayLoop{seconds, phases};
}

int MultiUnitOverlayPainter::phaseOf(double timeSeconds, OverlayLoop loop) {
  if (loop.phases <= 1 || loop.seconds <= 0) return 0;
  // With a loop of 0.4 s in 8 phases, t = 1.1 lies 0.3 into the loop, at 0.75 of it, and so in
  // phase 6. Times before zero wrap round to the same range.
  double within = std::fmod(timeSeconds, loop.seconds) / loop.seconds;
  if (within < 0) within += 1;
  return std::min(loop.phases - 1, static_cast<int>(std::floor(within * loop.phases)));
}

// Gives the moment a phase begins, counted from the loop's start: phase 6 of 8 in 0.4 s is 0.3 s.
// It depends on the phase alone, so one picture serves every pass through the loop.
double MultiUnitOverlayPainter::steppedTime(double timeSeconds, OverlayLoop loop) {
  return loop.seconds * phaseOf(timeSeconds, loop) / std::max(1, loop.phases);
}

bool MultiUnitOverlayPainter::paintFromPicture(QPainter& painter, const UnitOverlay& overlay,
                                               const OverlayUnitPlacement& placement, OverlayLoop loop) const {
  // Pictures are copied pixel for pixel: only a painter that moves and scales evenly can take one.
  const QTransform device = painter.deviceTransform();
  // Turned or sheared painters, uneven scales and mirrored ones are refused, and the caller draws
  // strokes.
  if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) return false;
  const double ratio = device.m11();
  const QPointF at = device.map(placement.origin);
  QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  int subX = static_cast<int>(std::lround((at.x() - pixel.x()) * kSubpixelSteps));
  int subY = static_cast<int>(std::lround((at.y() - pixel.y()) * kSubpixelSteps));
  // A fraction can round up to a whole pixel: x = 10.99995 gives 4096 steps, which becomes pixel
  // 11 with fraction 0. Without this the same spot would have two keys.
  if (subX == kSubpixelSteps) {
    subX = 0;
    pixel.rx() += 1;
  }
  if (subY == kSubpixelSteps) {
    subY = 0;
    pixel.ry() += 1;
  }
  // Must hold whatever changes the pixels; an input left out would show one unit the picture of
  // another. The unit's id is absent on purpose, so units with the same look share. `maxValue`
  // counts because it sets a shield's strength.
  OverlayPictureKey key;
  key.type = overlay.type;
  key.value = overlay.value;
  key.maxValue = overlay.maxValue;
  key.color = overlay.effectiveColor();
  key.buffDebuffConfig = overlay.buffDebuffConfig;
  key.cellWidth = _cellSize.width();
  key.cellHeight = _cellSize.height();
  key.footprintWidth = placement.footprint.width();
  key.footprintHeight = placement.footprint.height();
  key.phase = phaseOf(_time, loop);
  key.devicePixelRatio = ratio;
  key.subpixelX = subX;
  key.subpixelY = subY;

  const OverlayPicture* picture = _pictures->find(key, _nowMillis);
  if (!picture) {
    const QPointF subpixel(static_cast<double>(subX) / kSubpixelSteps, static_cast<double>(subY) / kSubpixelSteps);
    // The picture is made about an origin of zero, with the fraction of a pixel added separately,
    // so the unit's place on the board must not enter its bounds.
    OverlayUnitPlacement local = placement;
    local.origin = QPointF();
    const QRectF bounds = paintedBounds(overlay, local, _cellSize, _nowMillis);
    if (bounds.isEmpty()) return false;
    // Goes from logical units to device pixels and rounds outward. Bounds from -12 at ratio 1.5
    // with a fraction of 0.25 start at -17.75, so the box starts at -18.
    const QRect box = QRectF(bounds.x() * ratio + subpixel.x(), bounds.y() * ratio + subpixel.y(),
                             bounds.width() * ratio, bounds.height() * ratio)
                          .toAlignedRect();
    // A shield's spark layers take at most a box each beside its ring.
    const std::size_t boxes = overlay.type == UnitOverlayType::shield ? 3 : 1;
    // Four bytes a pixel: a corner marker's 60 by 50 box at ratio 1 comes to 12,000 bytes. For
    // shields this is an upper estimate, as spark layers are cropped later.
    const std::size_t bytes =
        static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()) * 4 * boxes;
    // Room is made before the picture is, so a refusal costs no drawing and falls back to strokes.
    if (!_pictures->makeRoomFor(bytes, _nowMillis)) return false;
    picture = &_pictures->keep(key, makePicture(overlay, placement, steppedTime(_time, loop), ratio, subpixel, box),
                               _nowMillis);
  }
  painter.save();
  // One logical pixel is one device pixel from the pixel the origin falls in.
  painter.setWorldTransform(QTransform::fromTranslate(pixel.x(), pixel.y()) * device.inverted() *
                            painter.worldTransform());
  painter.drawImage(picture->at, picture->image);
  // The layers must go on in their stored order, the glows adding light before the cores cover
  // them.
  for (const OverlayPictureLayer& layer : picture->layers) {
    painter.setCompositionMode(layer.mode);
    painter.drawImage(layer.at, layer.image);
  }
  painter.restore();
  // The shield's dots and inner glow lie above the cores, so they are drawn live after the layers.
  // The same stepped time keeps them on the pictured sparks.
  if (overlay.type == UnitOverlayType::shield) {
    painter.save();
    painter.translate(placement.origin);
    paintShield(painter, overlay, placement, steppedTime(_time, loop), ShieldParts::dotsAndInnerGlow);
    painter.restore();
  }
  return true;
}

OverlayPicture MultiUnitOverlayPainter::makePicture(const UnitOverlay& overlay, const OverlayUnitPlacement& placement,
                                                    double time, double devicePixelRatio, QPointF subpixel,
                                                    QRect box) const {
  // Scales logical units to device pixels, adds the fraction and moves the box's corner to (0, 0),
  // so a logical x lands on x * ratio + subpixel - box.x.
  const QTransform toPicture(devicePixelRatio, 0, 0, devicePixelRatio, subpixel.x() - box.x(), subpixel.y() - box.y());
  OverlayPicture picture;
  picture.at = box.topLeft();
  picture.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
  picture.image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is returned; the layers below do the same
    // before their pixels are read.
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(toPicture);
    // Markers draw every stroke source-over; of a shield only the ring before its sparks.
    paintOverlay(painter, overlay, placement, time, ShieldParts::ring);
  }
  if (overlay.type != UnitOverlayType::shield) return picture;
  // A spark's glow and core overlap each other but no other spark's, so the glows of all sparks,
  // then all their cores, land as the strokes spark by spark would.
  const std::pair<ShieldParts, QPainter::CompositionMode> sparkParts[] = {
      {ShieldParts::sparkGlows, QPainter::CompositionMode_Plus},
      {ShieldParts::sparkCores, QPainter::CompositionMode_SourceOver}};
  for (const auto& [parts, mode] : sparkParts) {
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      QPainter painter(&layer);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setTransform(toPicture);
      paintShield(painter, overlay, placement, time, parts);
    }
    // The sparks ride a ring: most of the box is empty, and a copy of empty pixels still costs.
    const QRect used = paintedPixels(layer);
    if (used.isEmpty()) continue;
    // The crop shifts the layer's corner, so the same offset is added to where it will be drawn.
    picture.layers.push_back(OverlayPictureLayer{layer.copy(used), box.topLeft() + used.topLeft(), mode});
  }
  return picture;
}

// Works out a kill stack's whole geometry for one moment, relative to the unit's origin, and
// leaves the drawing to `paintKillStack`. With no orbs it returns early with little more than the
// centre.
KillStackFrame MultiUnitOverlayPainter::killStackFrame(const UnitOverlay& overlay,
                                                       const OverlayUnitPlacement& placement, QSizeF cellSize,
                                                       double timeSeconds, double elapsed) {
  KillStackOverlayConfig config = overlay.killStackConfig.value_or(KillStackOverlayConfig{});
  KillStackFrame frame;
  frame.centre = footprintCentre(placement, cellSize);
  frame.orbCount = std::clamp(overlay.value, 0, kMostOrbs);
  if (frame.orbCount == 0) return frame;

  // The longer side counts: a 2 by 1 unit gets orbs and orbit twice as large.
  const int side = std::max({1, placement.footprint.width(), placement.footprint.height()});
  if (side > 1) {
    config.orbitRadius *= side;
    config.orbSize *= side;
  }
  frame.ringRadius = config.orbitRadius;
  frame.coreRadius = config.orbSize;
  // Ranges from 0.7 to 1, so settled orbs do not pass the configured ring, as `paintedBounds`
  // assumes.
  frame.breath = 0.85 + 0.15 * std::sin(kTwoPi * config.pulseSpeed * timeSeconds);
  frame.fresh = elapsed < kAbsorptionSeconds;
  frame.absorption = clamp01(elapsed / kAbsorptionSeconds);

  frame.sourceAngle = -3 * kPi / 4;  // no known cell of the kill: in from the upper left
  if (overlay.sourceRow && overlay.sourceCol && placement.cell) {
    const int dRow = *overlay.sourceRow - placement.cell->row;
    const int dCol = *overlay.sourceCol - placement.cell->col;
    // Rows grow downward like y, so the result suits `polar`: a kill one row above in the same
    // column gives atan2(-1, 0) = -π/2, straight up. A kill in the unit's own cell keeps the
    // default direction.
    if (dRow != 0 || dCol != 0) frame.sourceAngle = std::atan2(dRow, dCol);
  }

  const double b = frame.breath;
  for (int i = 0; i < frame.orbCount; ++i) {
    ChargeOrbFrame orb;
    // While the stack is fresh the last orb is the new one and animates; the others count as fully
    // spawned.
    orb.spawn = frame.fresh && i == frame.orbCount - 1 ? frame.absorption : 1.0;
    const double d = orb.spawn;
    // Spreads the orbs evenly from the top, so a change in their number shifts the spacing of the
    // whole ring.
    const double theta = kTwoPi * i / frame.orbCount - kPi / 2 + timeSeconds * config.rotationSpeed * kPi / 180;
    double ring = config.orbitRadius * b;
    if (d < 1) ring *= easeOutBack(d);
    orb.centre = polar(frame.centre, ring, theta);

    double size = 1;
    double glow = 1;
    // In the first fifth the orb shrinks from 2.5 to 1.5 times its size while it gains alpha, then
    // eases to 1. Size and glow both stand at 1.5 where the stages meet, so nothing jumps.
    if (d < 0.2) {
      const double u = d / 0.2;
      size = 2.5 - u;
      glow = 3 - 1.5 * u;
      orb.alpha = 0.5 + 0.5 * u;
    } else if (d < 1) {
      const double u = (d - 0.2) / 0.8;
      size = 1.5 - 0.5 * easeOutCubic(u);
      glow = 1.5 - 0.5 * u;
    }
    const double core = config.orbSize * b * size;
    // An orb too small or faint to see keeps its unset radii, which `drawChargeOrb` skips. It is
    // still added, so the list matches `orbCount`.
    if (core >= 0.5 && orb.alpha >= 0.1) {
      orb.coreRadius = core;
      orb.glowRadius = 2.5 * core * glow;
      orb.drawsTrail = d > 0.05 && d < 0.5;
    }
    frame.orbs.push_back(orb);
  }
  // Up to four orbs can be counted at a glance; above that a label joins them below the ring. It
  // shows the clamped count, not the raw value.
  if (frame.orbCount > 4) {
    frame.badge = QStringLiteral("x%1").arg(frame.orbCount);
    frame.badgeCentre = frame.centre + QPointF(0, config.orbitRadius + 12);
  }
  return frame;
}

void MultiUnitOverlayPainter::paintKillStack(QPainter& painter, const UnitOverlay& overlay,
                                             const OverlayUnitPlacement& placement) const {
  const KillStackFrame frame = killStackFrame(overlay, placement, _cellSize, _time, elapsedSeconds(overlay));
  if (frame.orbCount == 0) return;
  const QColor col = QColor::fromRgba(overlay.effectiveColor());
  // The absorption goes under the orbs, and the badge comes last so that no orb hides it.
  if (frame.fresh) drawSoulAbsorption(painter, frame, _cellSize.width(), col, _time);
  const double glowIntensity = overlay.killStackConfig.value_or(KillStackOverlayConfig{}).glowIntensity;
  for (const ChargeOrbFrame& orb : frame.orbs) drawChargeOrb(painter, frame, orb, col, glowIntensity);
  if (frame.badge) {
    fillRoundedBox(painter, frame.badgeCentre, 12, 16, 4, opacity(col, 0.8));
    drawCentredText(painter, *frame.badge, frame.badgeCentre, badgeFont(9), QColor(kWhite), opacity(col, 0.45));
  }
}

// Settles what a buff shows and where, so that `paintBuff`, `loopOf` and `paintedBounds` work from
// the same answer.
BuffMarker MultiUnitOverlayPainter::buffMarker(const UnitOverlay& overlay) {
  const BuffDebuffOverlayConfig config = overlay.buffDebuffConfig.value_or(BuffDebuffOverlayConfig{});
  BuffMarker marker;
  marker.pulseSpeed = config.pulseSpeed;
  // Any icon id that contains "flame" takes this branch before the registry is asked, so such an
  // id does not get a glyph.
  if (config.iconId && config.iconId->find("flame") != std::string::npos) {
    marker.shape = BuffMarkerShape::flames;
    marker.flameCount = 10;
    marker.anchor = QPointF(8, 6);
    if (overlay.value > 1) marker.badgeCentre = QPointF(13, 7);
    return marker;
  }
  marker.anchor = QPointF(8, 8);
  marker.glyph = BuffIconRegistry::getIconOrCategoryFallback(config.iconId, config.category);
  marker.shape = marker.glyph ? BuffMarkerShape::glyph : BuffMarkerShape::arrow;
  if (overlay.value > 1) marker.badgeCentre = QPointF(13, 11);
  return marker;
}

BuffMarker MultiUnitOverlayPainter::statusMarker(const UnitOverlay& overlay) {
  BuffMarker marker;
  marker.isBuff = false;
  // Statuses are drawn for debuffs alone: without a config, or with one marked as a buff, the
  // marker stays undrawn and the rest is left unset.
  marker.drawn = overlay.buffDebuffConfig && !overlay.buffDebuffConfig->isBuff;
  if (!marker.drawn) return marker;
  const BuffDebuffOverlayConfig& config = *overlay.buffDebuffConfig;
  marker.anchor = QPointF(19, 8);
  // Damage-over-time markers pulse at a fixed 2.5 per second whatever their config says, which
  // makes their loop 0.4 s.
  marker.pulseSpeed = config.hasDot ? 2.5 : config.pulseSpeed;
  marker.glyph = BuffIconRegistry::getIconOrCategoryFallback(config.iconId, config.category);
  marker.shape = marker.glyph ? BuffMarkerShape::glyph : BuffMarkerShape::arrow;
  if (config.hasDot) marker.dropCentre = QPointF(13, 4);
  if (overlay.value > 1) marker.badgeCentre = QPointF(24, 11);
  return marker;
}

void MultiUnitOverlayPainter::paintBuff(QPainter& painter, const UnitOverlay& overlay,
                                        const OverlayUnitPlacement& placement, double time) const {
  const BuffMarker marker = buffMarker(overlay);
  const QColor col = QColor::fromRgba(overlay.effectiveColor());
  if (marker.shape == BuffMarkerShape::flames) {
    const QPointF c = footprintCentre(placement, _cellSize);
    const double w = _cellSize.width();
    // Swings between 0.4 and 1 and scales the glow as well as the height of the tongues.
    const double flicker = 0.7 + 0.3 * std::sin(kTwoPi * 1.2 * time);
    fillGradientCircle(painter, c, 0.55 * w,
                       {{0.0, opacity(0xFFFF6600, 0.15 * flicker)},
                        {0.5, opacity(0xFFFF3300, 0.08 * flicker)},
                        {1.0, opacity(0xFFFF0000, 0)}});
    // Taken from the cell's width, not the footprint's, so a larger unit gets the same ring about
    // its centre.
    const double ring = 0.38 * w;
    for (int i = 0; i < marker.flameCount; ++i) drawSingleFlame(painter, c, ring, i, flicker, time);
    drawFlameEmbers(painter, c, ring, time);
    drawFlameIconBadge(painter, overlay.value);
    return;
  }
  const QPointF a = marker.anchor;
  const double pulse = 0.9 + 0.1 * std::sin(kTwoPi * marker.pulseSpeed * time);
  // The halo fades out 6 + 2 * 4 = 14 px from the anchor at (8, 8), well inside the corner box of
  // `paintedBounds`.
  softDisc(painter, a, 6, 4, opacity(col, 0.3 * pulse));
  fillCircle(painter, a, 5, opacity(col, 0.6 * pulse));
  if (marker.glyph) {
    drawIconGlyph(painter, *marker.glyph, a, 7);
  } else {
    drawGenericArrow(painter, a, true);
  }
  if (marker.badgeCentre) drawMiniStackBadge(painter, *marker.badgeCentre, col, overlay.value);
}

void MultiUnitOverlayPainter::paintStatus(QPainter& painter, const UnitOverlay& overlay, double time) const {
  const BuffMarker marker = statusMarker(overlay);
  if (!marker.drawn) return;
  const QColor col = QColor::fromRgba(overlay.effectiveColor());
  const QPointF a = marker.anchor;
  const double pulse = 0.85 + 0.15 * std::sin(kTwoPi * marker.pulseSpeed * time);
  softDisc(painter, a, 7.8, 5, opacity(col, 0.35 * pulse));
  fillCircle(painter, a, 6, opacity(col, 0.65 * pulse));
  if (marker.glyph) {
    drawIconGlyph(painter, *marker.glyph, a, 8.4);
  } else {
    drawGenericArrow(painter, a, false);
  }
  if (marker.dropCentre) drawDotIndicator(painter, *marker.dropCentre, pulse);
  if (marker.badgeCentre) drawMiniStackBadge(painter, *marker.badgeCentre, col, overlay.value);
}

// Must enclose every painted pixel, since `paint` skips by it and `paintFromPicture` sizes its
// image by it: too small a box cuts the overlay off. When a stroke's reach grows, grow this too.
QRectF MultiUnitOverlayPainter::paintedBounds(const UnitOverlay& overlay, const OverlayUnitPlacement& placement,
                                              QSizeF cellSize, std::int64_t nowMillis) {
  // A pixel past every reach for the antialiased rims, and two for the text's outline.
  constexpr double kSlack = 3;
  const QPointF c = footprintCentre(placement, cellSize);
  const auto around = [&c](double reach) { return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach); };
  // The corner markers and their stack badges, about the unit's top left.
  const QRectF corner(-12, -16, 60, 50);
  QRectF bounds;
  switch (overlay.type) {
    case UnitOverlayType::killStack: {
      const double elapsed = static_cast<double>(nowMillis - overlay.lastUpdated / 1000) / 1000;
      KillStackOverlayConfig config = overlay.killStackConfig.value_or(KillStackOverlayConfig{});
      const int side = std::max({1, placement.footprint.width(), placement.footprint.height()});
      const double orbit = config.orbitRadius * side;
      // Settled orbs: the ring at its full breath, each with its glow of two and a half cores.
      const double orbs = orbit + 2.5 * config.orbSize * side;
      // The badge beneath the ring: 16 high, and its text wider than its box.
      const double badge = orbit + 12 + 10;
      // Takes the larger of the two reaches, because with small orbs the badge sticks out past
      // their glow.
      double reach = std::max(orbs, badge);
      // While the soul is absorbed, its wisps close in from 140 of the cell's fiftieths away, with
      // the dots that trail them and their glows: 175 such steps hold it all.
      if (elapsed < kAbsorptionSeconds) reach = std::max(reach, 175 * cellSize.width() / 50);
      bounds = around(reach + kSlack);
      break;
    }
    case UnitOverlayType::buff: {
      const BuffMarker marker = buffMarker(overlay);
      bounds = corner;
      if (marker.shape == BuffMarkerShape::flames) {
        const double w = cellSize.width();
        // The glow of 0.55 cells, or the tongues on their ring rising up to 18 with their 4-wide rim.
        bounds |= around(std::max(0.55 * w, 0.38 * w + 18 + 7 + 3 + 2) + kSlack);
      }
      break;
    }
    case UnitOverlayType::status:
      bounds = corner;
      break;
    case UnitOverlayType::shield: {
      const ShieldOverlayConfig& look = kShieldOverlayConfig;
      // The outer soft ring: half its 8 width and two blurs of 12 past the radius; the sparks
      // ride two past it with glows of three sizes.
      const double ring = look.radius + 4 + 24;
      const double sparks = look.radius + 2 + 3 * look.particleSize;
      bounds = around(std::max(ring, sparks) + kSlack);
      break;
    }
  }
  // Moves the box from the unit's own coordinates to the layer's; for a picture the origin is zero
  // and nothing shifts.
  return bounds.translated(placement.origin);
}

double MultiUnitOverlayPainter::shieldStrength(const UnitOverlay& overlay) {
  // A maximum below one counts as a full shield, and values above the maximum are clamped. A
  // shield at 5 of 10 gets 0.4 + 0.6 * 0.5 = 0.7, so even a nearly spent one stays visible.
  const double fill = overlay.maxValue >= 1 ? clamp01(static_cast<double>(overlay.value) / overlay.maxValue) : 1.0;
  return 0.4 + 0.6 * fill;
}

void MultiUnitOverlayPainter::paintShield(QPainter& painter, const UnitOverlay& overlay,
                                          const OverlayUnitPlacement& placement, double time, ShieldParts parts) const {
  const ShieldOverlayConfig& look = kShieldOverlayConfig;
  const QPointF c = footprintCentre(placement, _cellSize);
  const double s = shieldStrength(overlay);
  // The ring beats a whole number of times in the eighth of a turn after which its arcs and
  // sparks stand where the next ones stood, so its loop is that eighth.
  const OverlayLoop loop = loopOf(overlay).value_or(OverlayLoop{});
  // Rounds the configured pulse to whole beats per loop, at least one, so the sine ends where it
  // began. A loop of 1.5 s at 1.2 beats per second would hold 1.8 and gets 2.
  const double beats = std::max(1.0, std::round(look.pulseSpeed * loop.seconds));
  // Ranges from 0.84 to 1, so the ring does not swell past the radius used in `paintedBounds`.
  const double p = 0.92 + 0.08 * std::sin(kTwoPi * beats * time / loop.seconds);
  const double rotation = degrees(time * look.rotationSpeed);
  const double radius = look.radius * p;

  if (parts == ShieldParts::whole || parts == ShieldParts::ring) {
    softRing(painter, c, radius, 8, 12 * p, opacity(kShieldCyan, 0.15 * s));
    softRing(painter, c, 0.95 * radius, 3, 4 * p, opacity(kShieldCyan, 0.075 * s));

    painter.setPen(QPen(opacity(kShieldCyan, 0.25 * s), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    for (int j = 0; j < 8; ++j) {
      // Qt turns angles counter-clockwise in sixteenths of a degree; the ring turns clockwise on
      // the screen, so both the start and the sweep are negated.
      const double start = j * 45 + rotation * 180 / kPi;
      // Each arc covers 31.5 of its 45 degrees and leaves a gap of 13.5. Unrotated, the second arc
      // starts at -45 * 16 = -720 and sweeps -504.
      painter.drawArc(ring, static_cast<int>(std::lround(-start * 16)), static_cast<int>(std::lround(-31.5 * 16)));
    }
  }
  if (parts == ShieldParts::ring) return;

  const bool whole = parts == ShieldParts::whole;
  const double z = look.particleSize * p;
  const QColor cyan = QColor::fromRgba(kShieldCyan);
  // Sparks stand 45 degrees apart. The eighth-turn loop rests on that step and on a full circle of
  // eight: with a gap in the circle, the sparks would jump when the loop restarts.
  for (int j = 0; j < look.particleCount; ++j) {
    const double angle = degrees(j * 45) + rotation;
    // Each spark bobs in and out, three eighths of a bob behind the one before it, so that after
    // the loop's eighth of a turn every spark bobs as the one whose place it took.
    const double bob = kTwoPi * 3 / 8 * (j + time / loop.seconds);
    const QPointF at = polar(c, radius + 2 * std::sin(bob), angle);
    if (whole || parts == ShieldParts::sparkGlows) {
      // Lasts to the end of this block, so the core drawn next covers instead of adding light.
      const Additive additive(painter);
      fillGradientCircle(painter, at, 3 * z,
                         {{0.0, alphaOf(kShieldCyan, 0.3 * s * 255)},
                          {0.5, alphaOf(kShieldCyan, 0.1 * s * 255)},
                          {1.0, alphaOf(kShieldCyan, 0)}});
    }
    if (whole || parts == ShieldParts::sparkCores) {
      fillGradientCircle(painter, at, z,
                         {{0.0, alphaOf(kWhite, 0.9 * s * 255)},
                          {0.4, opacity(lerp(QColor(kWhite), cyan, 0.5), 0.8 * s)},
                          {1.0, alphaOf(kShieldCyan, 0.6 * s * 255)}});
    }
    if (whole || parts == ShieldParts::dotsAndInnerGlow) {
      const Additive additive(painter);
      fillCircle(painter, at, 0.35 * z, alphaOf(kWhite, 0.7 * p * s * 255));
    }
  }
  // The inner glow is painted once, after the sparks: the spark passes made for pictures stop
  // here, or it would be laid on again with each of them.
  if (!whole && parts != ShieldParts::dotsAndInnerGlow) return;

  fillGradientCircle(
      painter, c, 0.8 * radius,
      {{0.0, opacity(kShieldCyan, 0.08 * s)}, {0.6, opacity(kShieldCyan, 0.03 * s)}, {1.0, opacity(kShieldCyan, 0)}});
}

}  // namespace zv
