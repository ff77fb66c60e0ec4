#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace zv {

// One frame of the effect a socket slot plays when its card leaves: a dark rift opens, a violet
// ring expands, cracks and sparks fly out, a white-violet flash bursts at the centre, and all of
// it fades. It is a pure function of the progress (0 to 1) and the slot's size: the cracks and
// sparks come from fixed seeds at every frame, so the pattern holds still while it moves.
struct SeveranceFrame {
  struct Ring {
    double radius = 0;
    double width = 0;
    QColor color;
  };
  struct Rift {
    double halfWidth = 0;
    double halfHeight = 0;
    QColor fill;
    QColor edge;
  };
  struct Crack {
    QPointF from;
    QPointF to;
    double width = 0;
    QColor color;
  };
  struct Spark {
    QPointF at;
    double size = 0;
    QColor color;
  };
  struct Flash {
    double radius = 0;
    QColor centre;
    QColor middle;
  };

  QSizeF size;
  QPointF centre;
  QColor backdrop;
  std::optional<Ring> ring;
  std::optional<Rift> rift;
  std::vector<Crack> cracks;
  std::vector<Spark> sparks;
  std::optional<Flash> flash;
  QColor border;

  static SeveranceFrame at(double progress, QSizeF size);
  // Every colour the frame paints, for checking what shows.
  std::vector<QColor> paintedColors() const;
};

class ZephynSeverancePainter {
 public:
  static constexpr unsigned kCrackSeed = 42;
  static constexpr unsigned kSparkSeed = 137;
  static constexpr int kCrackCount = 8;
  static constexpr int kSparkCount = 14;
  static constexpr double kCornerRadius = 4;

  explicit ZephynSeverancePainter(double progress) : progress(progress) {}

  // Paints the frame into the box (0, 0, size), clipped to it, layers in their order.
  void paint(QPainter& painter, QSizeF size) const;
  // A new frame is painted only for another progress.
  bool shouldRepaint(const ZephynSeverancePainter& previous) const { return previous.progress != progress; }

  double progress;
};

}  // namespace zv
