#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <vector>

#include "screens/splash/splash_sky.h"

class QPainter;

namespace zv::splash {

// The painters of the splash sky, one per layer kind. Each takes the sky objects it draws and its
// driver values, and paints into a box of the screen's size in screen pixels. `paintBackdrop`
// draws the layer's very soft, wide parts (wide glows, washes), which the sky keeps at a fraction of
// the resolution; `paint` draws the rest, all of it inside `bounds`. Painters only read their inputs.

QColor skyColor(std::uint32_t argb, double alpha);
QColor skyColor(std::uint32_t argb);
QColor lerpColor(const QColor& from, const QColor& to, double t);

class NebulaPainter {
 public:
  NebulaPainter(const std::vector<NebulaData>& nebulae, double t) : _nebulae(nebulae), _t(t) {}
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  void paint(QPainter&, QSizeF) const {}
  QRectF bounds(QSizeF) const { return {}; }
  bool shouldRepaint(const NebulaPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<NebulaData>& _nebulae;
  double _t;
};

class DistantSunPainter {
 public:
  explicit DistantSunPainter(double t) : _t(t) {}
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const;
  bool shouldRepaint(const DistantSunPainter& previous) const { return previous._t != _t; }

 private:
  double _t;
};

class StarClusterPainter {
 public:
  StarClusterPainter(const std::vector<StarClusterData>& clusters, double t) : _clusters(clusters), _t(t) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const;
  bool shouldRepaint(const StarClusterPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<StarClusterData>& _clusters;
  double _t;
};

class StarFieldPainter {
 public:
  StarFieldPainter(const std::vector<StarData>& stars, double t) : _stars(stars), _t(t) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const { return {QPointF(), size}; }
  bool shouldRepaint(const StarFieldPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<StarData>& _stars;
  double _t;
};

// The twelve zodiac figures. Pisces and Aquarius take turns to glow over the 30 s planet cycle, and
// a stream of sparks runs from each Pisces star to an Aquarius star.
class ConstellationPainter {
 public:
  ConstellationPainter(const std::vector<ConstellationData>& constellations, double twinkle, double planet)
      : _constellations(constellations), _twinkle(twinkle), _planet(planet) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const { return {QPointF(), size}; }
  bool shouldRepaint(const ConstellationPainter& previous) const {
    return previous._twinkle != _twinkle || previous._planet != _planet;
  }

 private:
  const std::vector<ConstellationData>& _constellations;
  double _twinkle;
  double _planet;
};

// The 23 moons round the planet: the behind layer draws those behind it, dimmed; the front layer
// the others, with their numerals.
class OrbitingMoonsPainter {
 public:
  OrbitingMoonsPainter(const std::vector<OrbitingMoonData>& moons, double orbit, double twinkle, bool behind)
      : _moons(moons), _orbit(orbit), _twinkle(twinkle), _behind(behind) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const;
  bool shouldRepaint(const OrbitingMoonsPainter& previous) const {
    return previous._orbit != _orbit || previous._twinkle != _twinkle;
  }

  // Where a moon stands and how large it is drawn, on a screen of `size`.
  struct Placement {
    QPointF centre;
    double radius = 0;
    double sinAngle = 0;
    bool behind = false;
    bool onScreen = false;
  };
  static Placement place(const OrbitingMoonData& moon, double orbit, QSizeF size);

 private:
  const std::vector<OrbitingMoonData>& _moons;
  double _orbit;
  double _twinkle;
  bool _behind;
};

class PlanetPainter {
 public:
  explicit PlanetPainter(double t) : _t(t) {}
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const;
  bool shouldRepaint(const PlanetPainter& previous) const { return previous._t != _t; }

 private:
  double _t;
};

class ShootingStarPainter {
 public:
  ShootingStarPainter(const std::vector<ShootingStarData>& stars, double t) : _stars(stars), _t(t) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  QRectF bounds(QSizeF size) const;
  bool shouldRepaint(const ShootingStarPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<ShootingStarData>& _stars;
  double _t;
};

// The display face of the moon numerals: Cinzel where it is installed, else the Linux Libertine
// serif the setup installs.
QStringList numeralFontFamilies();

}  // namespace zv::splash
