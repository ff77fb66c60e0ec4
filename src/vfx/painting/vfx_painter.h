#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/color/argb.h"
#include "core/random/random.h"
#include "vfx/vfx_controller.h"
#include "vfx/vfx_definition.h"

class QPainter;

namespace zv {

// The eased value of progress `p` (0..1) on one of the effect layers' curves. Elastic is exactly 0
// at 0 and 1 at 1 and dips below 0 on the way; back overshoots 1 before it settles.
double vfxEase(VfxEasing easing, double p);

// Where a layer stands at `elapsed` seconds into its effect: its local time and progress, or
// nullopt while it is not drawn (before its delay, or past its duration when it does not loop).
// A layer of duration 0 or less has no length to run through: it is drawn only at local time 0,
// fully progressed, looping or not.
struct VfxLayerTime {
  double local = 0;
  double progress = 0;
};
std::optional<VfxLayerTime> vfxLayerTime(const VfxLayer& layer, double elapsed);

// The shot's place at progress `p`: along the line from source to target on the layer's easing,
// risen by the layer's arc at mid-flight. Without both ends it rests on the one it has, else at
// the overlay's (0, 0).
QPointF vfxProjectilePosition(const VfxLayer& layer, double p, std::optional<QPointF> source,
                              std::optional<QPointF> target);

// One spark of a particle layer. Positions are in the overlay's pixels, times in wall-clock seconds.
struct VfxParticle {
  QPointF position;
  QPointF velocity;  // pixels per second
  double lifeLeft = 0;
  double life = 0;
  double size = 0;  // the radius
  double baseSize = 0;
  Argb color = kOpaqueWhite;
  double rotation = 0;  // degrees
  double spin = 0;      // degrees per second
  double birthTime = 0;
  double opacity = 1;
};

// The particles of one layer of a running effect: emitted all at once on the effect's first paint,
// then moved on the painter's clock until each life ends, independent of the layer's own window.
class VfxParticleSystem {
 public:
  VfxParticleSystem(VfxParticleConfig config, std::vector<Argb> colors, double delay);

  // Emits the particles at `origin`, drawing from `random`; later calls do nothing.
  void initialize(QPointF origin, double startSeconds, Random& random);
  // Moves every born particle to `now`, `dt` seconds after the last paint, and drops the spent ones.
  void update(double now, double dt);
  // Draws every living particle, the unborn ones resting at their emission point.
  void paint(QPainter& painter) const;

  // The opacity of a particle `m` (0..1) of the way through its life: rising over the fade-in
  // share, falling over the fade-out share.
  static double opacityAt(const VfxParticleConfig& config, double m);

  const VfxParticleConfig& config() const { return _config; }
  const std::vector<Argb>& colors() const { return _colors; }
  double delay() const { return _delay; }
  bool isInitialized() const { return _initialized; }
  std::vector<VfxParticle>& particles() { return _particles; }
  const std::vector<VfxParticle>& particles() const { return _particles; }

 private:
  VfxParticleConfig _config;
  std::vector<Argb> _colors;
  double _delay;
  std::vector<VfxParticle> _particles;
  bool _initialized = false;
};

// What the effect layer keeps of one running effect: the instance with the screen centres of its
// cells, and one particle system per layer that emits particles, in layer order.
struct VfxEffectState {
  VfxInstance instance;
  std::vector<VfxParticleSystem> particleSystems;

  // The systems of the definition's particle layers, in layer order.
  static std::vector<VfxParticleSystem> particleSystemsFor(const VfxDefinition& definition);
};

using VfxEffectStates = tsl::ordered_map<std::string, VfxEffectState>;

// The time step between two paints of one effect layer, so that particles move by that layer's own
// frames: the first paint steps 1/60 s, a later one the time since the last, at most 0.1 s so a
// stalled frame does not fling particles away.
class VfxPaintClock {
 public:
  static constexpr double kFirstStep = 0.016;
  static constexpr double kLongestStep = 0.1;

  double step(double nowSeconds);

 private:
  double _lastPaint = 0;
};

// The mark of a suited effect: its symbol and colour ("?" in grey for a suit it does not know).
struct VfxSuitInfo {
  QString symbol;
  Argb color;
};
VfxSuitInfo vfxSuitInfo(std::string_view suit);

// How the suit mark stands `q` (0..1) through its effect: rising in over the first quarter,
// holding, then floating away and fading over the last quarter.
struct VfxSuitFrame {
  double offset = 0;  // pixels, downward
  double scale = 1;
  double opacity = 0;
};
VfxSuitFrame vfxSuitFrame(double elapsed, double duration);

// Paints the running effects of one frame: each layer by its category at its point (projectiles in
// flight, impacts and auras at their anchor, beams between the two cells), then the particles,
// then the rising suit mark. Made for one frame; the particle systems it is given are emitted and
// moved in place.
class VfxPainter {
 public:
  // `nowMicros` is the wall clock the instances were started on; `clock` and `random` belong to the
  // layer that paints, never to the match.
  VfxPainter(VfxEffectStates& effects, std::int64_t nowMicros, VfxPaintClock& clock, Random& random);

  void paint(QPainter& painter);
  static constexpr bool shouldRepaint() { return true; }

  // A box, in the layer's coordinates, that holds everything the effect draws from its start to
  // its end (its shots' whole flight, its rings at their widest, its particles as far as their
  // speed, gravity and life can take them, its suit mark), so a frame repaints that box alone.
  // None when its particles' drag lets them speed up, which no box can hold.
  static std::optional<QRectF> paintedBounds(const VfxEffectState& effect);

  static constexpr double kProjectileRadius = 12;
  static constexpr double kImpactRadius = 30;
  static constexpr double kAuraRadius = 25;
  static constexpr double kDiscRadius = 10;
  static constexpr double kSuitFontSize = 42;

 private:
  void paintEffect(QPainter& painter, VfxEffectState& effect, double dt);
  void paintLayer(QPainter& painter, const VfxLayer& layer, QPointF point, double p, double local);
  void paintBeam(QPainter& painter, const VfxLayer& layer, QPointF source, QPointF target, double p);
  void paintSuit(QPainter& painter, QPointF point, std::string_view suit, double elapsed, double duration);

  VfxEffectStates& _effects;
  std::int64_t _nowMicros;
  double _time;
  VfxPaintClock& _clock;
  Random& _random;
};

}  // namespace zv
