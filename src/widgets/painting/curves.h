#pragma once

namespace zv {

// An easing curve given as a cubic Bézier from (0, 0) to (1, 1) through the control points
// (x1, y1) and (x2, y2), the form the screens' named curves are written in.
struct CubicCurve {
  double x1;
  double y1;
  double x2;
  double y2;

  // The eased value at progress t; t is clamped to 0..1 and both ends are exact.
  double transform(double t) const;
};

namespace curves {
inline constexpr CubicCurve kEaseIn{0.42, 0.0, 1.0, 1.0};
inline constexpr CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicCurve kEaseInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};
inline constexpr CubicCurve kEaseOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicCurve kEaseOutQuart{0.25, 1.0, 0.5, 1.0};
inline constexpr CubicCurve kFastOutSlowIn{0.4, 0.0, 0.2, 1.0};
}  // namespace curves

}  // namespace zv
