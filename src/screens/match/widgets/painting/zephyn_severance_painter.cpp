/*
 * Computes and paints one frame of a burst effect from a progress and a size. SeveranceFrame::at()
 * turns these into plain geometry and colours, giving each layer its own window of the progress
 * with a local time from 0 to 1. paint() builds that frame anew at each call and draws it from
 * back to front, while paintedColors() lists the same colours without painting. No state passes
 * from one frame to the next, so the cracks and sparks stay consistent only because their seeds
 * and the order of their random draws are fixed.
 */
#include "screens/match/widgets/painting/zephyn_severance_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random/random.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"

namespace zv {

namespace {

constexpr QRgb kSeveranceBackdrop = 0xFF0D0221;
constexpr QRgb kSeveranceRing = 0xFF7B2FBE;
constexpr QRgb kSeveranceRiftFill = 0xFF1A0033;
constexpr QRgb kSeveranceViolet = 0xFFB388FF;
constexpr QRgb kSeveranceSilver = 0xFFE0E0E0;
constexpr QRgb kSeveranceBorder = 0xFF7C4DFF;

double severanceClamp(double v) { return std::clamp(v, 0.0, 1.0); }

// The local time of a window (a, b), or none outside it.
std::optional<double> severanceWindow(double progress, double a, double b) {
  // Both ends are excluded, so a layer is absent at exactly a or b. In the window 0.05 to 0.85,
  // progress 0.45 gives local time 0.5.
  if (progress <= a || progress >= b) return std::nullopt;
  return severanceClamp((progress - a) / (b - a));
}

// Rises over [0, rise], holds, and falls from `fallStart` to 1; clamped.
double severanceEnvelope(double t, double rise, double fallStart) {
  // With rise 0.3 and fallStart 0.7, t = 0.15 and t = 0.85 both give 0.5.
  if (t < rise) return severanceClamp(t / rise);
  if (t > fallStart) return severanceClamp(1 - (t - fallStart) / (1 - fallStart));
  return 1;
}

// Mixes red, green and blue linearly and drops the alpha of both inputs: the result is opaque, and
// callers set its alpha afterwards.
QColor severanceMix(QRgb from, QRgb to, double f) {
  const QColor a = QColor::fromRgba(from);
  const QColor b = QColor::fromRgba(to);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

QColor severanceAlpha255(QColor color, double alpha) {
  color.setAlpha(static_cast<int>(std::lround(severanceClamp(alpha) * 255)));
  return color;
}

// The stroke is first turned into a filled outline of the given width, since the blur works on a
// shape. A fully transparent colour returns before that work. The cap matters only for open paths,
// here the cracks.
void severanceBlurredStroke(QPainter& painter, const QPainterPath& path, double width, const QColor& color,
                            double sigma, Qt::PenCapStyle cap = Qt::FlatCap) {
  if (color.alpha() == 0) return;
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  makeBlurredShape(stroker.createStroke(path), color, sigma).draw(painter);
}

}  // namespace

SeveranceFrame SeveranceFrame::at(double progress, QSizeF size) {
  SeveranceFrame frame;
  frame.size = size;
  const double w = size.width();
  const double h = size.height();
  // Radii and distances scale with half the shorter side, so the effect stays round in a slot that
  // is not square.
  const double r = std::min(w, h) / 2;
  const QPointF c(w / 2, h / 2);
  frame.centre = c;
  frame.backdrop = withAlpha(QColor::fromRgba(kSeveranceBackdrop), 0.95 * severanceEnvelope(progress, 0.15, 0.75));

  if (const auto t = severanceWindow(progress, 0.05, 0.85)) {
    const double e = severanceEnvelope(*t, 0.3, 0.7);
    // Over its window the ring grows from 0.5 to 0.9 of r while its line thins from 2.5 to 1.
    frame.ring = Ring{r * (0.5 + 0.4 * *t), 2.5 - 1.5 * *t, withAlpha(QColor::fromRgba(kSeveranceRing), 0.6 * e)};
  }
  if (const auto t = severanceWindow(progress, 0.08, 0.9)) {
    // Opens to 0.6 r at the middle of the window and closes again by its end, whereas the height
    // reaches its full value at 0.3 and stays there.
    const double halfWidth = *t < 0.5 ? 0.6 * r * *t / 0.5 : 0.6 * r * (1 - (*t - 0.5) / 0.5);
    const double growth = *t < 0.3 ? *t / 0.3 : 1;
    const double fade = severanceClamp(*t > 0.8 ? 1 - (*t - 0.8) / 0.2 : 1);
    // One and a half sine waves swing the edge between violet and silver: the mix starts at 0.5,
    // is 1 at t = 1/6, 0 at t = 1/2 and 1 again at t = 5/6.
    const double edgeMix = std::sin(3 * std::numbers::pi * *t) * 0.5 + 0.5;
    frame.rift = Rift{halfWidth, 0.8 * h * growth / 2, withAlpha(QColor::fromRgba(kSeveranceRiftFill), 0.9 * fade),
                      withAlpha(severanceMix(kSeveranceViolet, kSeveranceSilver, edgeMix), 0.9 * fade)};
  }
  if (const auto t = severanceWindow(progress, 0.12, 0.85)) {
    Random random(ZephynSeverancePainter::kCrackSeed);
    const double e = severanceEnvelope(*t, 0.2, 0.6);
    for (int k = 0; k < ZephynSeverancePainter::kCrackCount; ++k) {
      // Each crack takes exactly five draws in this order. Adding, removing or reordering one
      // changes the pattern, and a draw that depended on the progress would make the cracks jump
      // between frames.
      const double jitter = random.nextDouble();
      const double length = random.nextDouble();
      const double start = random.nextDouble();
      const double colour = random.nextDouble();
      const double width = random.nextDouble();
      // Eight cracks lie 45 degrees apart before the jitter turns each one a little.
      const double theta = 2 * std::numbers::pi * k / ZephynSeverancePainter::kCrackCount + 0.4 * jitter;
      const double d1 = *t * r * (0.8 * start + 0.5);
      // The crack flies outwards while its length shrinks towards 40 percent. With start, length
      // and t all 0.5, d1 is 0.45 r and d2 is 0.765 r.
      const double d2 = d1 + (0.3 * length + 0.3) * r * (1 - 0.6 * *t);
      const QPointF direction(std::cos(theta), std::sin(theta));
      const QColor mixed = k % 2 == 1 ? severanceMix(0xFF9C27B0, 0xFFCE93D8, colour)
                                      : severanceMix(0xFFB0BEC5, kSeveranceSilver, colour);
      frame.cracks.push_back(
          Crack{c + d1 * direction, c + d2 * direction, 1.2 + 0.8 * width, severanceAlpha255(mixed, 0.8 * e)});
    }
  }
  if (const auto t = severanceWindow(progress, 0.1, 0.9)) {
    Random random(ZephynSeverancePainter::kSparkSeed);
    const double e = severanceEnvelope(*t, 0.15, 0.55);
    for (int i = 0; i < ZephynSeverancePainter::kSparkCount; ++i) {
      const double angle = random.nextDouble();
      const double distance = random.nextDouble();
      const double sizeFactor = random.nextDouble();
      const double colour = random.nextDouble();
      // Sparks leave from the centre, each at its own speed, and shrink to half their size on the
      // way.
      const double reach = *t * r * (distance + 0.6);
      const QPointF at =
          c + reach * QPointF(std::cos(2 * std::numbers::pi * angle), std::sin(2 * std::numbers::pi * angle));
      frame.sparks.push_back(Spark{at, (2 * sizeFactor + 1) * (1 - 0.5 * *t),
                                   severanceAlpha255(severanceMix(0xFFE1BEE7, 0xFFFFFFFF, colour), 0.9 * e)});
    }
  }
  if (const auto t = severanceWindow(progress, 0.15, 0.45)) {
    // Peaks at 0.3 of the window, which is progress 0.24, then fades over the remaining 0.7.
    const double m = severanceClamp(*t < 0.3 ? *t / 0.3 : 1 - (*t - 0.3) / 0.7);
    frame.flash = Flash{0.3 * r * (1 + 0.5 * *t), withAlpha(Qt::white, 0.8 * m),
                        withAlpha(QColor::fromRgba(kSeveranceViolet), 0.4 * m)};
  }
  frame.border = withAlpha(QColor::fromRgba(kSeveranceBorder), 0.7 * severanceEnvelope(progress, 0.1, 0.8));
  return frame;
}

// Layers outside their window add nothing, but a colour whose alpha has reached 0 is still listed.
std::vector<QColor> SeveranceFrame::paintedColors() const {
  std::vector<QColor> colors{backdrop};
  if (ring) colors.push_back(ring->color);
  if (rift) {
    colors.push_back(rift->fill);
    colors.push_back(rift->edge);
  }
  for (const Crack& crack : cracks) colors.push_back(crack.color);
  for (const Spark& spark : sparks) colors.push_back(spark.color);
  if (flash) {
    colors.push_back(flash->centre);
    colors.push_back(flash->middle);
  }
  colors.push_back(border);
  return colors;
}

void ZephynSeverancePainter::paint(QPainter& painter, QSizeF size) const {
  const SeveranceFrame frame = SeveranceFrame::at(progress, size);
  const QRectF box(QPointF(0, 0), size);
  const QPointF c = frame.centre;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Cracks and sparks can travel past the slot's edge; the clip cuts them off there.
  painter.setClipRect(box);
  painter.setPen(Qt::NoPen);
  if (frame.backdrop.alpha() > 0) {
    painter.setBrush(frame.backdrop);
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
  }
  if (frame.ring) {
    QPainterPath circle;
    circle.addEllipse(c, frame.ring->radius, frame.ring->radius);
    severanceBlurredStroke(painter, circle, frame.ring->width, frame.ring->color, 4);
  }
  if (frame.rift) {
    const double half = frame.rift->halfHeight;
    QPainterPath lens(QPointF(c.x(), c.y() - half));
    // A quadratic curve gets only halfway to its control point, so the lens is drawn half as wide
    // as halfWidth suggests: at most 0.3 r to each side.
    lens.quadTo(QPointF(c.x() + frame.rift->halfWidth, c.y()), QPointF(c.x(), c.y() + half));
    lens.quadTo(QPointF(c.x() - frame.rift->halfWidth, c.y()), QPointF(c.x(), c.y() - half));
    lens.closeSubpath();
    painter.setBrush(frame.rift->fill);
    painter.drawPath(lens);
    severanceBlurredStroke(painter, lens, 1.8, frame.rift->edge, 3);
  }
  for (const SeveranceFrame::Crack& crack : frame.cracks) {
    QPainterPath line(crack.from);
    line.lineTo(crack.to);
    severanceBlurredStroke(painter, line, crack.width, crack.color, 1.5, Qt::RoundCap);
  }
  for (const SeveranceFrame::Spark& spark : frame.sparks) {
    if (spark.color.alpha() == 0) continue;
    const QPointF p = spark.at;
    const double s = spark.size;
    // The diamond is 3 s tall and s wide, centred on the spark.
    QPainterPath diamond(QPointF(p.x(), p.y() - 1.5 * s));
    diamond.lineTo(p.x() + 0.5 * s, p.y());
    diamond.lineTo(p.x(), p.y() + 1.5 * s);
    diamond.lineTo(p.x() - 0.5 * s, p.y());
    diamond.closeSubpath();
    makeBlurredShape(diamond, spark.color, 1).draw(painter);
  }
  // A slot without width or height gives radius 0, for which no gradient is built.
  if (frame.flash && frame.flash->radius > 0) {
    QRadialGradient gradient(c, frame.flash->radius);
    gradient.setColorAt(0, frame.flash->centre);
    gradient.setColorAt(0.5, frame.flash->middle);
    gradient.setColorAt(1, Qt::transparent);
    painter.setBrush(gradient);
    painter.drawEllipse(c, frame.flash->radius, frame.flash->radius);
  }
  if (frame.border.alpha() > 0) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(frame.border, 1.5));
    // The half-pixel inset keeps most of the 1.5 wide line inside the clip; its outer quarter
    // pixel is cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), kCornerRadius, kCornerRadius);
  }
  painter.restore();
}

}  // namespace zv
