#pragma once

#include <QColor>

#include <algorithm>

namespace zv {

// `color` at `alpha` (0 to 1; outside it is clamped, as Qt refuses it), its own alpha replaced.
inline QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

}  // namespace zv
