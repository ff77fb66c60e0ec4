#include "widgets/painting/curves.h"

#include <cmath>

namespace zv {

namespace {

// One coordinate of the Bézier at parameter s, with the end points at 0 and 1.
double bezier(double p1, double p2, double s) {
  const double u = 1.0 - s;
  return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
  const double u = 1.0 - s;
  return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
}

}  // namespace

double CubicCurve::transform(double t) const {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  // x(s) rises monotonically for control x values within 0..1: Newton steps, kept inside a
  // bisection bracket so a flat slope cannot throw the search off.
  constexpr double kTolerance = 1e-9;
  double low = 0.0;
  double high = 1.0;
  double s = t;
  for (int i = 0; i < 64; ++i) {
    const double x = bezier(x1, x2, s) - t;
    if (std::abs(x) < kTolerance) break;
    if (x < 0.0) {
      low = s;
    } else {
      high = s;
    }
    const double slope = bezierSlope(x1, x2, s);
    double next = slope > 1e-12 ? s - x / slope : (low + high) / 2.0;
    if (next <= low || next >= high) next = (low + high) / 2.0;
    s = next;
  }
  return bezier(y1, y2, s);
}

}  // namespace zv
