#pragma once

#include <cmath>

// The plain geometry of the world map: points and sizes in world pixels (x to the right, y downward,
// toward the viewer) and in view pixels, shared by the walk grid, the movement and the camera.
namespace zv::world {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
  bool operator==(const Point&) const = default;
};

// The length of the vector from the origin to `p`.
inline double lengthOf(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }
inline double distanceBetween(Point a, Point b) { return lengthOf(b - a); }

struct Size {
  double w = 0.0;
  double h = 0.0;

  bool operator==(const Size&) const = default;
};

// `value` held within [lo, hi]; a range that inverts gives its lower bound.
inline double clampTo(double value, double lo, double hi) {
  if (hi < lo) return lo;
  return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace zv::world
