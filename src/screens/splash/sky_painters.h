#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vfx/sky/splash_sky.h"

class QPainter;

namespace zv::splash {

class SkySprites;

// The painters of the splash sky, one per layer kind. Each takes the sky objects it draws and its
// driver values, and paints into a box of the screen's size in screen pixels. `paintBackdrop`
// draws the layer's very soft, wide parts (wide glows, washes, blurred rays), which the sky keeps at
// a fraction of the resolution and under the rest; `paintSteady` the sharp parts that change only
// slowly (lines, the planet's body), inside `steadyBounds`; `paint` the sharp parts that change at
// every frame, all of them inside `bounds` and, piece by piece, inside `detailParts`;
// `paintOverlay` soft parts that lie over the sharp ones, at the backdrop's resolution. The sky
// draws the first, second and last at the pace of its soft parts. Painters only read their inputs.
// Those given `sprites` stamp their still circles from it instead of filling a gradient for each.

// The moons' numerals are drawn once per numeral, colour and size step and kept for every sky of the
// process; a sky that goes lets them go, since only a splash draws them.
std::size_t moonNumeralSpriteBytes();
void clearMoonNumeralSprites();

QColor skyColor(std::uint32_t argb, double alpha);
QColor skyColor(std::uint32_t argb);
QColor lerpColor(const QColor& from, const QColor& to, double t);

class NebulaPainter {
 public:
  NebulaPainter(const std::vector<NebulaData>& nebulae, double t) : _nebulae(nebulae), _t(t) {}
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  void paint(QPainter&, QSizeF) const {}
  void paintOverlay(QPainter&, QSizeF) const {}
  void paintSteady(QPainter&, QSizeF) const {}
  QRectF steadyBounds(QSizeF) const { return {}; }
  QRectF bounds(QSizeF) const { return {}; }
  void detailParts(QSizeF, std::vector<QRectF>&) const {}
  bool shouldRepaint(const NebulaPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<NebulaData>& _nebulae;
  double _t;
};

class DistantSunPainter {
 public:
  explicit DistantSunPainter(double t) : _t(t) {}
  // The corona, the sky wash, the flares, the rays and the core's glow.
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  // The hot centre, which pulses with the twinkle.
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  // The disc.
  void paintSteady(QPainter& painter, QSizeF size) const;
  QRectF steadyBounds(QSizeF size) const { return bounds(size); }
  QRectF bounds(QSizeF size) const;
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const { parts.push_back(bounds(size)); }
  bool shouldRepaint(const DistantSunPainter& previous) const { return previous._t != _t; }

 private:
  double _t;
};

class StarClusterPainter {
 public:
  StarClusterPainter(const std::vector<StarClusterData>& clusters, double t) : _clusters(clusters), _t(t) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  void paintSteady(QPainter&, QSizeF) const {}
  QRectF steadyBounds(QSizeF) const { return {}; }
  QRectF bounds(QSizeF size) const;
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const;
  bool shouldRepaint(const StarClusterPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<StarClusterData>& _clusters;
  double _t;
};

class StarFieldPainter {
 public:
  StarFieldPainter(const std::vector<StarData>& stars, double t, SkySprites* sprites = nullptr)
      : _stars(stars), _t(t), _sprites(sprites) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  void paintSteady(QPainter&, QSizeF) const {}
  QRectF steadyBounds(QSizeF) const { return {}; }
  QRectF bounds(QSizeF size) const { return {QPointF(), size}; }
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const;
  bool shouldRepaint(const StarFieldPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<StarData>& _stars;
  double _t;
  SkySprites* _sprites;
};

// The twelve zodiac figures. Pisces and Aquarius take turns to glow over the 30 s planet cycle, and
// a stream of sparks runs from each Pisces star to an Aquarius star.
class ConstellationPainter {
 public:
  ConstellationPainter(const std::vector<ConstellationData>& constellations, double twinkle, double planet,
                       SkySprites* sprites = nullptr)
      : _constellations(constellations), _twinkle(twinkle), _planet(planet), _sprites(sprites) {}
  // The glow round Pisces and Aquarius and the soft halo of every star.
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  // The stars' cores and sparkles, and the stream from Pisces to Aquarius.
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  // The lines between the stars.
  void paintSteady(QPainter& painter, QSizeF size) const;
  // Where the lines lie.
  QRectF steadyBounds(QSizeF size) const;
  QRectF bounds(QSizeF size) const { return {QPointF(), size}; }
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const;
  bool shouldRepaint(const ConstellationPainter& previous) const {
    return previous._twinkle != _twinkle || previous._planet != _planet;
  }

 private:
  // Calls `visit` with how each figure whose pattern is known shows now, in list order.
  template <typename Visit>
  void forEachFigure(QSizeF size, Visit visit) const;
  // The same, antialiased, the painter's state kept.
  template <typename Visit>
  void paintFigures(QPainter& painter, QSizeF size, Visit visit) const;

  const std::vector<ConstellationData>& _constellations;
  double _twinkle;
  double _planet;
  SkySprites* _sprites;
};

// The 23 moons round the planet: the behind layer draws those behind it, dimmed; the front layer
// the others, with their numerals.
class OrbitingMoonsPainter {
 public:
  // `laterGlows`, when given, holds for each moon (by its place in `moons`) the glows of the moons
  // drawn after it, over the whole screen at a fraction of the resolution: they lie over its body.
  OrbitingMoonsPainter(const std::vector<OrbitingMoonData>& moons, double orbit, double twinkle, bool behind,
                       SkySprites* sprites = nullptr, const std::vector<QImage>* laterGlows = nullptr)
      : _moons(moons), _orbit(orbit), _twinkle(twinkle), _behind(behind), _sprites(sprites), _laterGlows(laterGlows) {}
  // The moons' glows.
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  // The glow of the moon at `position` in `moons`, when this layer draws it; whether it does.
  void paintGlowOf(QPainter& painter, QSizeF size, std::size_t position) const;
  bool glows(std::size_t position, QSizeF size) const;
  // Their bodies, highlights and numerals.
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  void paintSteady(QPainter&, QSizeF) const {}
  QRectF steadyBounds(QSizeF) const { return {}; }
  QRectF bounds(QSizeF size) const { return {QPointF(), size}; }
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const;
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
  SkySprites* _sprites;
  const std::vector<QImage>* _laterGlows;
};

class PlanetPainter {
 public:
  explicit PlanetPainter(double t) : _t(t) {}
  // The atmosphere and the rim's glow.
  void paintBackdrop(QPainter& painter, QSizeF size) const;
  // Nothing changes faster than the 30 s cycle.
  void paint(QPainter&, QSizeF) const {}
  // The bands and the rim light over the body.
  void paintOverlay(QPainter& painter, QSizeF size) const;
  // The body and its spots.
  void paintSteady(QPainter& painter, QSizeF size) const;
  QRectF steadyBounds(QSizeF size) const;
  QRectF bounds(QSizeF) const { return {}; }
  void detailParts(QSizeF, std::vector<QRectF>&) const {}
  bool shouldRepaint(const PlanetPainter& previous) const { return previous._t != _t; }

 private:
  double _t;
};

class ShootingStarPainter {
 public:
  ShootingStarPainter(const std::vector<ShootingStarData>& stars, double t) : _stars(stars), _t(t) {}
  void paintBackdrop(QPainter&, QSizeF) const {}
  void paint(QPainter& painter, QSizeF size) const;
  void paintOverlay(QPainter&, QSizeF) const {}
  void paintSteady(QPainter&, QSizeF) const {}
  QRectF steadyBounds(QSizeF) const { return {}; }
  QRectF bounds(QSizeF size) const;
  void detailParts(QSizeF size, std::vector<QRectF>& parts) const;
  bool shouldRepaint(const ShootingStarPainter& previous) const { return previous._t != _t; }

 private:
  const std::vector<ShootingStarData>& _stars;
  double _t;
};

// The display face of the moon numerals: Cinzel where it is installed, else the Linux Libertine
// serif the setup installs.
QStringList numeralFontFamilies();

}  // namespace zv::splash
