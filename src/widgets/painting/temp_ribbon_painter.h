#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace zv {

// Where the "TEMP" ribbon stands in a space: m is the text size, and the box is centred in the
// space, turned by `angle` about its own centre.
struct TempRibbonGeometry {
  double m = 0;
  QRectF box;  // unturned, centred on the space's centre
  double cornerRadius = 0;
  double letterSpacing = 0;
  double angle = 0;  // radians, negative turns counter-clockwise on screen
};

// The ribbon over art marked as temporary (card art, opponent portraits): "TEMP" in white on a
// faint red box turned a little. Every user draws it with the same style.
class TempRibbonPainter {
 public:
  static constexpr double kRelativeSize = 0.15;
  static constexpr QRgb kBackground = 0xFFE53935;
  static constexpr double kBackgroundOpacity = 0.08;
  static constexpr double kAngle = -0.3;

  static TempRibbonGeometry geometryFor(const QRectF& space);
  // The text's font as it is laid out, at size 100; the painter scales it down to m.
  static QFont textFont();
  static void paint(QPainter& painter, const QRectF& space);
};

}  // namespace zv
