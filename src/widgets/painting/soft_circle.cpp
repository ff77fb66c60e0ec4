#include "widgets/painting/soft_circle.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

namespace zv {

namespace {

// Gradient stops per soft circle.
constexpr int kStops = 22;
// The profile is kept per radius-to-sigma ratio, in steps of about 2.5 %.
constexpr double kRatioSteps = 40.0;
// Beyond this ratio the blur is too thin to see and the circle is drawn sharp.
constexpr double kSharpRatio = 40.0;
// Strokes that make up one soft stroke.
constexpr int kStrokeBands = 8;

// exp(-x) I0(x), the scaled modified Bessel function of order 0.
double scaledBesselI0(double x) {
  if (x <= 0.0) return 1.0;
  if (x < 30.0) return std::exp(-x) * std::cyl_bessel_i(0.0, x);
  return (1.0 + 1.0 / (8.0 * x) + 9.0 / (128.0 * x * x)) / std::sqrt(2.0 * std::numbers::pi * x);
}

// The coverage at u sigmas from the centre of a disc k sigmas wide, blurred by a unit Gaussian:
// the integral over the disc's rings of the Gaussian seen from the point (Simpson's rule).
double unitCoverage(double u, double k) {
  constexpr int kIntervals = 96;
  const double h = k / kIntervals;
  double sum = 0.0;
  for (int i = 0; i <= kIntervals; ++i) {
    const double rho = i * h;
    const double value = rho * std::exp(-0.5 * (rho - u) * (rho - u)) * scaledBesselI0(rho * u);
    const double weight = (i == 0 || i == kIntervals) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += weight * value;
  }
  return std::clamp(sum * h / 3.0, 0.0, 1.0);
}

struct Stop {
  double position;  // fraction of the gradient's radius, r + 3 sigma
  double coverage;
};
using Profile = std::array<Stop, kStops>;

// The stops for a disc `k` sigmas wide: half of them across the soft edge, where the falloff is,
// the rest over the flat middle (or across the whole glow for a disc narrower than its blur).
Profile makeProfile(double k) {
  Profile profile{};
  const double outer = k + 3.0;
  const double edgeStart = std::max(0.0, k - 3.0);
  const int inner = edgeStart > 0.0 ? 4 : 0;
  for (int i = 0; i < kStops; ++i) {
    double u;
    if (i < inner) {
      u = edgeStart * i / inner;
    } else {
      const int j = i - inner;
      u = edgeStart + (outer - edgeStart) * j / (kStops - inner - 1);
    }
    profile[static_cast<std::size_t>(i)] = {u / outer, i == kStops - 1 ? 0.0 : unitCoverage(u, k)};
  }
  return profile;
}

// Sky layers are drawn on several threads at once; a profile, once made, never moves in the map.
const Profile& profileFor(double k) {
  static std::mutex guard;
  static std::map<long, Profile> cache;
  const std::lock_guard lock(guard);
  const long key = std::lround(std::log(std::max(k, 1e-3)) * kRatioSteps);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeProfile(std::exp(static_cast<double>(key) / kRatioSteps))).first;
  return it->second;
}

QColor withAlphaScaled(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
  return color;
}

}  // namespace

double blurredDiscCoverage(double distance, double radius, double sigma) {
  if (radius <= 0.0) return 0.0;
  if (sigma <= 0.0) return distance <= radius ? 1.0 : 0.0;
  return unitCoverage(std::abs(distance) / sigma, radius / sigma);
}

void paintSoftCircle(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma) {
  if (radius <= 0.0 || color.alpha() == 0) return;
  painter.save();
  painter.setPen(Qt::NoPen);
  if (sigma <= 0.0 || radius / sigma > kSharpRatio) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
    return;
  }
  const double outer = radius + 3.0 * sigma;
  QRadialGradient gradient(centre, outer);
  for (const Stop& stop : profileFor(radius / sigma))
    gradient.setColorAt(std::clamp(stop.position, 0.0, 1.0), withAlphaScaled(color, stop.coverage));
  painter.setBrush(gradient);
  painter.drawEllipse(centre, outer, outer);
  painter.restore();
}

void paintSoftStroke(QPainter& painter, const QPainterPath& path, const QBrush& brush, double width, double sigma,
                     Qt::PenCapStyle cap) {
  if (width <= 0.0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const double base = painter.opacity();
  auto stroke = [&](double w, double opacity) {
    if (opacity <= 0.0) return;
    painter.setOpacity(base * opacity);
    painter.setPen(QPen(brush, w, Qt::SolidLine, cap, Qt::RoundJoin));
    painter.drawPath(path);
  };
  if (sigma <= 0.0) {
    stroke(width, 1.0);
  } else {
    // Nested strokes, widest first: each band between two of them gets the blurred stroke's
    // cross-section at its middle, so the glow falls off smoothly with no visible steps.
    const double half = width / 2.0;
    const double reach = half + 3.0 * sigma;
    const auto crossSection = [&](double d) {
      const double k = 1.0 / (sigma * std::numbers::sqrt2);
      return 0.5 * (std::erf((d + half) * k) - std::erf((d - half) * k));
    };
    std::array<double, kStrokeBands> edges{};
    for (int i = 0; i < kStrokeBands; ++i) edges[static_cast<std::size_t>(i)] = reach * (i + 1) / kStrokeBands;
    double outer = 0.0;
    for (int i = kStrokeBands - 1; i >= 0; --i) {
      const double inner = i > 0 ? edges[static_cast<std::size_t>(i - 1)] : 0.0;
      const double level = crossSection((inner + edges[static_cast<std::size_t>(i)]) / 2.0);
      stroke(2.0 * edges[static_cast<std::size_t>(i)], level - outer);
      outer = std::max(outer, level);
    }
  }
  painter.restore();
}

}  // namespace zv
