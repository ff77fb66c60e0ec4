/*
 * Draws visual effects with QPainter and works out the box an effect can touch. A paint takes one
 * time step from the clock, then walks the effects: elapsed time gives a layer its local time and
 * progress, its category picks a point from source and target, and it is drawn there. Particle
 * systems, kept between frames and changed in place, follow, and the suit mark comes last. Glyph
 * outlines and blurred glows stay in static maps shared by painting and measuring. The bounds code
 * repeats the radii, fallbacks and offsets of the painting code, so the two must change together.
 */
#include "vfx/painting/vfx_painter.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/painting/blur.h"
#include "widgets/painting/text_painting.h"

namespace zv {
namespace {

constexpr double kVfxPainterPi = std::numbers::pi;

double vfxPainterClamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// The colour at `opacity`: its red, green and blue as they are, its own alpha scaled, so that a
// stop authored transparent (the twin of a single-stop layer) stays transparent.
QColor colorAt(Argb color, double opacity) {
  QColor c = QColor::fromRgba(color);
  // Both the opacity and the product are clamped, so an opacity above 1 cannot strengthen the
  // colour: alpha 0.5 at opacity 0.5 gives 0.25, at opacity 3 it stays 0.5.
  c.setAlphaF(static_cast<float>(vfxPainterClamp01(c.alphaF() * vfxPainterClamp01(opacity))));
  return c;
}

// The colour with its own alpha scaled by `factor`.
Argb scaledAlpha(Argb color, double factor) { return colorAt(color, factor).rgba(); }

std::optional<QPointF> pointOf(const std::optional<VfxScreenPoint>& point) {
  if (!point) return std::nullopt;
  return QPointF(point->x, point->y);
}

QPainter::CompositionMode blendMode(VfxBlend blend) {
  switch (blend) {
    case VfxBlend::additive:
      return QPainter::CompositionMode_Plus;
    case VfxBlend::multiply:
      return QPainter::CompositionMode_Multiply;
    case VfxBlend::screen:
      return QPainter::CompositionMode_Screen;
    // Normal and overlay layers both end as plain source-over.
    case VfxBlend::normal:
    case VfxBlend::overlay:
      break;
  }
  return QPainter::CompositionMode_SourceOver;
}

// A disc filled with the colours spread evenly from its centre to its rim.
void fillGradientDisc(QPainter& painter, QPointF centre, double radius, const std::vector<Argb>& colors,
                      double opacity) {
  // An impact that grows from progress 0 has radius 0, and elastic easing can make it negative;
  // such a disc is skipped.
  if (radius <= 0 || colors.empty()) return;
  QRadialGradient gradient(centre, radius);
  // Three colours get the stops 0, 0.5 and 1. The floor of 1 keeps the divisor from being 0 for a
  // single colour.
  const double last = static_cast<double>(std::max<std::size_t>(1, colors.size() - 1));
  for (std::size_t i = 0; i < colors.size(); ++i) {
    gradient.setColorAt(colors.size() == 1 ? 0.0 : static_cast<double>(i) / last, colorAt(colors[i], opacity));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
}

void vfxPainterStrokeCircle(QPainter& painter, QPointF centre, double radius, double width, const QColor& color) {
  // A width of 0 must stop here, because Qt draws a zero-width pen as a one-pixel line; an
  // impact's ring reaches that width at progress 1.
  if (radius <= 0 || width <= 0) return;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, width));
  painter.drawEllipse(centre, radius, radius);
}

QFont suitFont() {
  QFont font = viewFont(static_cast<int>(VfxPainter::kSuitFontSize), true);
  font.setWeight(QFont::Black);
  return font;
}

// The glyph's outline centred on (0, 0), laid out once per symbol.
const QPainterPath& suitGlyph(const QString& symbol) {
  // The reference returned is for immediate use: inserting another symbol can make the hash grow
  // and move its entries.
  static QHash<QString, QPainterPath> glyphs;
  auto found = glyphs.find(symbol);
  if (found == glyphs.end()) {
    const QPainterPath path = textOutline(QPointF(0, 0), suitFont(), symbol);
    // Centring on the outline's own box lets the suit mark scale about its middle, since the
    // painter scales about (0, 0).
    found = glyphs.insert(symbol, path.translated(-path.boundingRect().center()));
  }
  return *found;
}

// The glows of a suit mark are blurred once per symbol, colour and blur, then only drawn.
const BlurSprite& suitGlow(const QString& symbol, const QColor& color, double blurRadius) {
  static QHash<QString, BlurSprite> sprites;
  // The key holds everything the sprite depends on, for example the symbol, 4294967295 for opaque
  // white and 6 for the blur. Frame opacity is left out, as it is applied when drawing; otherwise
  // a fading mark would add a sprite per frame.
  const QString key = QStringLiteral("%1|%2|%3").arg(symbol).arg(color.rgba()).arg(blurRadius);
  auto found = sprites.find(key);
  if (found == sprites.end()) {
    found = sprites.insert(key, makeBlurredShape(suitGlyph(symbol), color, blurSigmaForRadius(blurRadius)));
  }
  return *found;
}

}  // namespace

double vfxEase(VfxEasing easing, double p) {
  switch (easing) {
    case VfxEasing::linear:
      return p;
    case VfxEasing::easeIn:
      return p * p;
    case VfxEasing::easeOut:
      return 1 - (1 - p) * (1 - p);
    case VfxEasing::easeInOut:
      // The halves meet at 0.5; at p = 0.75 the second gives 1 - 0.5 * 0.5 / 2 = 0.875.
      return p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2;
    case VfxEasing::bounce: {
      // Since 7.5625 is 2.75 squared, the first arc reaches exactly 1 at p = 1 / 2.75. The added
      // constants make the later arcs start and end at 1 too, so the curve has no jumps.
      constexpr double n = 7.5625;
      constexpr double d = 2.75;
      if (p < 1 / d) return n * p * p;
      if (p < 2 / d) return n * (p - 1.5 / d) * (p - 1.5 / d) + 0.75;
      if (p < 2.5 / d) return n * (p - 2.25 / d) * (p - 2.25 / d) + 0.9375;
      return n * (p - 2.625 / d) * (p - 2.625 / d) + 0.984375;
    }
    case VfxEasing::elastic:
      // The formula alone would give about -0.0005 at 0, so the start is pinned.
      if (p <= 0) return 0;
      if (p >= 1) return 1;
      return -std::pow(2.0, 10 * p - 10) * std::sin((10 * p - 10.75) * 2 * kVfxPainterPi / 3);
    case VfxEasing::back: {
      const double q = p - 1;
      // The peak is about 1.1 near p = 0.58; at p = 0.5 the value is already about 1.088.
      return 1 + 2.70158 * q * q * q + 1.70158 * q * q;
    }
  }
  return p;
}

std::optional<VfxLayerTime> vfxLayerTime(const VfxLayer& layer, double elapsed) {
  if (elapsed < layer.delay) return std::nullopt;
  const double local = elapsed - layer.delay;
  if (layer.duration <= 0) {
    if (local != 0) return std::nullopt;
    return VfxLayerTime{local, 1.0};
  }
  if (local > layer.duration && !layer.loop) return std::nullopt;
  // With a duration of 2, a local time of 2.5 gives a looping layer progress 0.25. At exactly 2
  // the loop is back at 0, while a layer that does not loop shows progress 1 for that last moment.
  // The local time returned is not wrapped, which lets an aura's pulse run on across loops.
  const double progress =
      layer.loop ? std::fmod(local, layer.duration) / layer.duration : vfxPainterClamp01(local / layer.duration);
  return VfxLayerTime{local, progress};
}

QPointF vfxProjectilePosition(const VfxLayer& layer, double p, std::optional<QPointF> source,
                              std::optional<QPointF> target) {
  if (!source || !target) return target ? *target : (source ? *source : QPointF(0, 0));
  const double e = vfxEase(layer.easing, p);
  QPointF at = *source + (*target - *source) * e;
  // Screen y grows downward, so subtracting lifts the shot: an arc of 40 raises it 40 px at e =
  // 0.5. When easing overshoots, the sine turns negative and the shot dips under the line, about
  // 11 px at e = 1.088.
  if (layer.projectileArc && *layer.projectileArc > 0) at.ry() -= *layer.projectileArc * std::sin(kVfxPainterPi * e);
  return at;
}

VfxParticleSystem::VfxParticleSystem(VfxParticleConfig config, std::vector<Argb> colors, double delay)
    : _config(std::move(config)), _colors(std::move(colors)), _delay(delay) {}

void VfxParticleSystem::initialize(QPointF origin, double startSeconds, Random& random) {
  // The painter calls this on each frame, so the flag, not an empty particle list, decides: a
  // system whose particles have all died must not emit again.
  if (_initialized) return;
  _initialized = true;
  const auto u = [&random] { return random.nextDouble(); };
  const int count = std::max(0, _config.count);
  _particles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    VfxParticle particle;
    particle.position = origin;
    if (_config.emitShape == VfxShape::circle) {
      const double theta = u() * 2 * kVfxPainterPi;
      // The distance is drawn evenly along the radius, so particles gather more densely towards
      // the centre.
      const double reach = u() * _config.emitRadius;
      particle.position = origin + QPointF(std::cos(theta), std::sin(theta)) * reach;
    } else if (_config.emitShape == VfxShape::ring) {
      const double theta = u() * 2 * kVfxPainterPi;
      particle.position = origin + QPointF(std::cos(theta), std::sin(theta)) * _config.emitRadius;
    }
    // The spread is centred on the angle: angle 90 with spread 60 covers 60 to 120 degrees. As y
    // grows downward, 90 points down the screen.
    const double direction = (_config.emitAngle + _config.emitSpread * (u() - 0.5)) * kVfxPainterPi / 180;
    const double speed = _config.speed + (u() - 0.5) * 2 * _config.speedVariance;
    particle.velocity = QPointF(std::cos(direction), std::sin(direction)) * speed;
    // A variance larger than the lifetime can give a life of 0 or less; the next update drops such
    // a particle, even before its birth time.
    particle.life = _config.lifetime + (u() - 0.5) * 2 * _config.lifetimeVariance;
    particle.lifeLeft = particle.life;
    particle.size = particle.baseSize = _config.size + (u() - 0.5) * 2 * _config.sizeVariance;
    if (!_colors.empty()) {
      // Without colours the particle keeps its default white.
      particle.color = _colors[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(_colors.size())))];
    }
    particle.rotation = u() * 360;
    particle.spin = _config.rotation + (u() - 0.5) * 2 * _config.rotationVariance;
    // Birth is an absolute time on the painter's clock: effect start, layer delay and up to about
    // 0.1 s of scatter.
    particle.birthTime = startSeconds + _delay + u() * 0.1;
    particle.opacity = 1;
    _particles.push_back(particle);
  }
}

double VfxParticleSystem::opacityAt(const VfxParticleConfig& config, double m) {
  // The fade-in is tested first and wins where the two shares overlap. With a fade-in of 0.2, m =
  // 0.1 gives 0.5; with a fade-out of 0.25, m = 0.9 gives 0.4.
  if (m < config.fadeIn) return config.fadeIn > 0 ? m / config.fadeIn : 1.0;
  if (m > 1 - config.fadeOut) return config.fadeOut > 0 ? (1 - m) / config.fadeOut : 1.0;
  return 1.0;
}

// Age comes from the wall clock but movement from `dt`, so after a stall particles still die on
// time though they have moved less. Velocity changes before position: from rest, gravity 100 and a
// step of 0.1 give 10 px/s and a move of 1 px.
void VfxParticleSystem::update(double now, double dt) {
  for (VfxParticle& particle : _particles) {
    if (now < particle.birthTime) continue;
    const double age = now - particle.birthTime;
    // Testing the life here also keeps the division for `m` below from meeting 0.
    if (age > particle.life || particle.life <= 0) {
      particle.lifeLeft = 0;
      continue;
    }
    particle.lifeLeft = particle.life - age;
    // Drag slows the drift sideways only; gravity alone acts on the fall.
    particle.velocity.rx() *= 1 - _config.drag * dt;
    particle.velocity.ry() += _config.gravity * dt;
    particle.position += particle.velocity * dt;
    particle.rotation += particle.spin * dt;
    const double m = age / particle.life;
    // `sizeOverLife` is the factor reached at the end of life: 0.5 gives 0.75 of the base size
    // halfway.
    particle.size = particle.baseSize * (1 + (_config.sizeOverLife - 1) * m);
    particle.opacity = opacityAt(_config, m);
  }
  std::erase_if(_particles, [](const VfxParticle& particle) { return particle.lifeLeft <= 0; });
}

// Relies on the layer code having put the composition mode back to source-over, as it sets none
// itself.
void VfxParticleSystem::paint(QPainter& painter) const {
  painter.setPen(Qt::NoPen);
  for (const VfxParticle& particle : _particles) {
    if (particle.lifeLeft <= 0 || particle.size <= 0) continue;
    const QColor color = colorAt(particle.color, particle.opacity);
    if (color.alpha() == 0) continue;
    // A round spark looks the same at any turn, so its rotation needs no frame of its own.
    QRadialGradient gradient(particle.position, particle.size);
    gradient.setColorAt(0, color);
    QColor rim = color;
    rim.setAlpha(0);
    gradient.setColorAt(1, rim);
    painter.setBrush(gradient);
    painter.drawEllipse(particle.position, particle.size, particle.size);
  }
}

std::vector<VfxParticleSystem> VfxEffectState::particleSystemsFor(const VfxDefinition& definition) {
  std::vector<VfxParticleSystem> systems;
  for (const VfxLayer& layer : definition.layers) {
    // Layers without particles add no entry, so an index here is not a layer index. Nothing is
    // emitted yet; that waits for the first paint, when the origin is known.
    if (layer.particles) systems.emplace_back(*layer.particles, layer.gradientColors(), layer.delay);
  }
  return systems;
}

double VfxPaintClock::step(double nowSeconds) {
  // A last paint of 0 means none so far. A clock that steps back gives 0 rather than a negative
  // step. The time a stall loses is not made up: paints at 10.0, 10.5 and 10.52 s step 0.1 and
  // then 0.02.
  const double dt = _lastPaint > 0 ? std::clamp(nowSeconds - _lastPaint, 0.0, kLongestStep) : kFirstStep;
  _lastPaint = nowSeconds;
  return dt;
}

VfxSuitInfo vfxSuitInfo(std::string_view suit) {
  std::string lower(suit);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "diamonds") return {QStringLiteral("\u2666"), 0xFFE53935};
  if (lower == "hearts") return {QStringLiteral("\u2665"), 0xFFE91E63};
  if (lower == "clubs") return {QStringLiteral("\u2663"), 0xFF1E88E5};
  if (lower == "spades") return {QStringLiteral("\u2660"), 0xFF7E57C2};
  return {QStringLiteral("?"), 0xFF9E9E9E};
}

VfxSuitFrame vfxSuitFrame(double elapsed, double duration) {
  // An effect without length counts as finished, which gives opacity 0 and so no mark.
  const double q = duration > 0 ? vfxPainterClamp01(elapsed / duration) : 1.0;
  if (q < 0.25) {
    const double k = q / 0.25;
    // At q = 0.125, k is 0.5: 12.5 px low, scale 0.85, opacity 0.425. At k = 1 the values equal
    // the holding phase, so nothing jumps.
    return {(1 - k) * 25, 0.7 + 0.3 * k, 0.85 * k};
  }
  if (q < 0.75) return {0, 1, 0.85};
  const double k = (q - 0.75) / 0.25;
  return {-20 * k, 1 + 0.4 * k, 0.85 * (1 - k)};
}

// The effects, clock and random source are held by reference and must outlive the painter. Time is
// cut to whole milliseconds before it becomes seconds, the same way as an effect's start time, so
// the two compare evenly.
VfxPainter::VfxPainter(VfxEffectStates& effects, std::int64_t nowMicros, VfxPaintClock& clock, Random& random)
    : _effects(effects),
      _nowMicros(nowMicros),
      _time(static_cast<double>(nowMicros / 1000) / 1000.0),
      _clock(clock),
      _random(random) {}

void VfxPainter::paint(QPainter& painter) {
  // Stepped once for the whole frame, so the effects share one `dt`; stepping per effect would
  // leave the later ones about 0.
  const double dt = _clock.step(_time);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The ordered map is walked in its own order, which sets what lies on top. `it.value()` is
  // needed because its iterators give only const access through `second`.
  for (auto it = _effects.begin(); it != _effects.end(); ++it) paintEffect(painter, it.value(), dt);
  painter.restore();
}

void VfxPainter::paintEffect(QPainter& painter, VfxEffectState& effect, double dt) {
  const VfxInstance& instance = effect.instance;
  if (!instance.definition) return;
  const double elapsed = instance.elapsed(_nowMicros);
  const std::optional<QPointF> source = pointOf(instance.sourceOffset);
  const std::optional<QPointF> target = pointOf(instance.targetOffset);

  for (const VfxLayer& layer : instance.definition->layers) {
    const std::optional<VfxLayerTime> time = vfxLayerTime(layer, elapsed);
    if (!time) continue;
    std::optional<QPointF> point;
    switch (layer.category) {
      case VfxCategory::projectile:
        point = vfxProjectilePosition(layer, time->progress, source, target);
        break;
      case VfxCategory::impact:
      case VfxCategory::aura:
        // If the wanted end is missing the other one serves, so an effect with a single cell still
        // shows.
        point = layer.anchor == kVfxAnchorSource ? (source ? source : target) : (target ? target : source);
        break;
      case VfxCategory::trail:
      case VfxCategory::screen:
        point = target ? target : source;
        break;
      case VfxCategory::beam:
        if (source && target) paintBeam(painter, layer, *source, *target, time->progress);
        // A beam needs two points, so it skips the single-point drawing below.
        continue;
    }
    if (point) paintLayer(painter, layer, *point, time->progress, time->local);
  }

  // Particles and mark prefer the target, whatever a layer's anchor says. They stand outside the
  // layer loop, so particles live on after their layer's time is over.
  const std::optional<QPointF> origin = target ? target : source;
  if (origin) {
    const double startSeconds = static_cast<double>(instance.startMicros / 1000) / 1000.0;
    for (VfxParticleSystem& system : effect.particleSystems) {
      // Emission must come before the first update; later calls return at once, so an origin that
      // moves afterwards does not shift particles already emitted.
      system.initialize(*origin, startSeconds, _random);
      system.update(_time, dt);
      system.paint(painter);
    }
    if (instance.suit) paintSuit(painter, *origin, *instance.suit, elapsed, instance.definition->calculatedDuration());
  }
}

void VfxPainter::paintLayer(QPainter& painter, const VfxLayer& layer, QPointF point, double p, double local) {
  painter.setCompositionMode(blendMode(layer.blend));
  const Argb primary = layer.primaryColor();
  switch (layer.category) {
    case VfxCategory::projectile: {
      // Round shots: the turn the layer asks for changes nothing a viewer could see.
      const double r = kProjectileRadius * layer.scale;
      fillGradientDisc(painter, point, r, layer.gradientColors(), layer.opacity);
      // The white core relies on the gradient disc having switched the pen off.
      painter.setBrush(colorAt(kOpaqueWhite, 0.8 * layer.opacity));
      painter.drawEllipse(point, 0.3 * r, 0.3 * r);
      break;
    }
    case VfxCategory::impact: {
      double r = layer.impactRadius.value_or(kImpactRadius) * layer.scale;
      if (layer.impactGrow.value_or(false)) r *= vfxEase(layer.easing, p);
      // Disc and ring fade together: at p = 0.5 with opacity 1 the disc has 0.5, the ring 0.35 and
      // a pen of 1.5.
      const double a = layer.opacity * (1 - p);
      fillGradientDisc(painter, point, r, layer.gradientColors(), a);
      vfxPainterStrokeCircle(painter, point, 0.8 * r, 3 * (1 - p), colorAt(primary, 0.7 * a));
      break;
    }
    case VfxCategory::aura: {
      double r = layer.auraRadius.value_or(kAuraRadius) * layer.scale;
      // The pulse counts swells per second of local time. The radius moves by 15% either way, so
      // 25 runs from 21.25 to 28.75; the bounds use the same 1.15.
      if (layer.auraPulse && *layer.auraPulse > 0)
        r *= 1 + 0.15 * std::sin(*layer.auraPulse * local * 2 * kVfxPainterPi);
      fillGradientDisc(painter, point, r,
                       {scaledAlpha(primary, 0.6), scaledAlpha(primary, 0.3), scaledAlpha(primary, 0)}, layer.opacity);
      vfxPainterStrokeCircle(painter, point, 0.7 * r, 2, colorAt(primary, 0.5 * layer.opacity));
      break;
    }
    case VfxCategory::trail:
    case VfxCategory::screen: {
      const double r = kDiscRadius * layer.scale;
      painter.setPen(Qt::NoPen);
      painter.setBrush(colorAt(primary, layer.opacity * (1 - 0.5 * p)));
      painter.drawEllipse(point, r, r);
      break;
    }
    case VfxCategory::beam:
      break;
  }
  // Put back for what is drawn next, such as particles, which would otherwise inherit this layer's
  // blend.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void VfxPainter::paintBeam(QPainter& painter, const VfxLayer& layer, QPointF source, QPointF target, double p) {
  // The beam dims to 70% of its opacity at the end and does not fade out.
  const double a = layer.opacity * (1 - 0.3 * p);
  const Argb primary = layer.primaryColor();
  // Beams tell only additive apart; the other blends are drawn source-over.
  painter.setCompositionMode(layer.blend == VfxBlend::additive ? QPainter::CompositionMode_Plus
                                                               : QPainter::CompositionMode_SourceOver);
  const struct {
    double width;
    QColor color;
  } strokes[] = {{6 * layer.scale, colorAt(primary, a)},
                 {12 * layer.scale, colorAt(primary, 0.3 * a)},
                 {2 * layer.scale, colorAt(kOpaqueWhite, 0.8 * a)}};
  // Drawn in list order: the body, a faint halo twice as wide over it, then the thin white core on
  // top.
  for (const auto& stroke : strokes) {
    painter.setPen(QPen(stroke.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(source, target);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// The least and most the layer's easing reaches over its progress (back and elastic overshoot).
std::pair<double, double> vfxEaseRange(VfxEasing easing) {
  constexpr int kSamples = 1000;
  double least = 0;
  double most = 1;
  for (int i = 0; i <= kSamples; ++i) {
    const double e = vfxEase(easing, static_cast<double>(i) / kSamples);
    least = std::min(least, e);
    most = std::max(most, e);
  }
  // Between two samples the curve may reach a little further.
  const double slack = 0.02 * (most - least);
  return {least - slack, most + slack};
}

QRectF vfxSquareAbout(QPointF centre, double radius) {
  return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// How far from its emission point a particle of the system can be drawn, its radius included;
// none when drag can speed it up. Integration adds at most one longest step to a particle's life.
std::optional<double> vfxParticleReach(const VfxParticleConfig& config) {
  // A step multiplies sideways speed by 1 - drag * dt, which must stay within -1 to 1. At the
  // longest step of 0.1 that allows drag up to 20; drag 25 would give -1.5 and a growing swing.
  if (config.drag < 0 || config.drag * VfxPaintClock::kLongestStep > 2) return std::nullopt;
  const double speed = std::abs(config.speed) + std::abs(config.speedVariance);
  const double life = std::abs(config.lifetime) + std::abs(config.lifetimeVariance) + VfxPaintClock::kLongestStep;
  // Speed is updated before position, so a stepped fall goes further than half of g * t squared;
  // the second term covers that. Gravity 100 and a lifetime of 1 s give life 1.1 and 100 * (0.605
  // + 0.11) = 71.5 px.
  const double fall = std::abs(config.gravity) * (0.5 * life * life + life * VfxPaintClock::kLongestStep);
  // A shrinking particle is largest at birth, hence the factor of at least 1.
  const double size = (std::abs(config.size) + std::abs(config.sizeVariance)) * std::max(1.0, config.sizeOverLife);
  return std::abs(config.emitRadius) + speed * life + fall + size;
}

}  // namespace

std::optional<QRectF> VfxPainter::paintedBounds(const VfxEffectState& effect) {
  const VfxInstance& instance = effect.instance;
  // An empty box means nothing is drawn, unlike `nullopt`, which means no box can be given.
  if (!instance.definition) return QRectF();
  // Antialiased edges reach a pixel past a shape.
  constexpr double kEdge = 2;
  const std::optional<QPointF> source = pointOf(instance.sourceOffset);
  const std::optional<QPointF> target = pointOf(instance.targetOffset);
  QRectF bounds;
  const auto add = [&bounds](const QRectF& box) { bounds = bounds.isNull() ? box : bounds.united(box); };

  for (const VfxLayer& layer : instance.definition->layers) {
    const auto [least, most] = vfxEaseRange(layer.easing);
    switch (layer.category) {
      case VfxCategory::projectile: {
        const double r = std::abs(kProjectileRadius * layer.scale) + kEdge;
        QRectF flight;
        if (source && target) {
          // The eased range, not just the two ends, spans the flight: from x = 0 to 100 with back
          // easing the box runs from about -2.2 to 112.2.
          const QPointF from = *source + (*target - *source) * least;
          const QPointF to = *source + (*target - *source) * most;
          flight = QRectF(from, to).normalized();
          const double arc = layer.projectileArc && *layer.projectileArc > 0 ? *layer.projectileArc : 0;
          // Padded below as well as above, because an overshooting shot dips under its line.
          flight.adjust(0, -arc, 0, arc);
        } else {
          const QPointF rest = target ? *target : (source ? *source : QPointF(0, 0));
          flight = QRectF(rest, rest);
        }
        add(flight.adjusted(-r, -r, r, r));
        break;
      }
      case VfxCategory::impact:
      case VfxCategory::aura:
      case VfxCategory::trail:
      case VfxCategory::screen: {
        const bool fromSource = (layer.category == VfxCategory::impact || layer.category == VfxCategory::aura) &&
                                layer.anchor == kVfxAnchorSource;
        // Must choose the same point as the effect painting does, or the box would lie over the
        // wrong cell.
        const std::optional<QPointF> point = fromSource ? (source ? source : target) : (target ? target : source);
        if (!point) break;
        double r = kDiscRadius * layer.scale;
        if (layer.category == VfxCategory::impact) {
          r = layer.impactRadius.value_or(kImpactRadius) * layer.scale;
          if (layer.impactGrow.value_or(false)) r *= std::max(std::abs(least), std::abs(most));
        } else if (layer.category == VfxCategory::aura) {
          r = layer.auraRadius.value_or(kAuraRadius) * layer.scale * 1.15;
        }
        // The ring about an impact or an aura lies inside the disc but for half its pen.
        add(vfxSquareAbout(*point, std::abs(r) + 2 + kEdge));
        break;
      }
      case VfxCategory::beam:
        if (source && target) {
          // Half of the widest stroke, the halo of 12 times the scale.
          const double half = std::abs(6 * layer.scale) + kEdge;
          add(QRectF(*source, *target).normalized().adjusted(-half, -half, half, half));
        }
        break;
    }
  }

  const std::optional<QPointF> origin = target ? target : source;
  if (origin) {
    for (const VfxParticleSystem& system : effect.particleSystems) {
      const std::optional<double> reach = vfxParticleReach(system.config());
      // One system without a limit leaves the whole effect without a box.
      if (!reach) return std::nullopt;
      add(vfxSquareAbout(*origin, *reach + kEdge));
    }
    if (instance.suit) {
      // The mark rises from 25 px below its place to 20 px above it, at most 1.4 times its size.
      const VfxSuitInfo info = vfxSuitInfo(*instance.suit);
      QRectF mark = suitGlyph(info.symbol).boundingRect();
      // The same colours and blurs as in the suit painting, so measuring fills the sprite cache
      // that painting then reads.
      for (const auto& [color, blur] :
           {std::pair{QColor::fromRgba(info.color), 16.0}, std::pair{QColor::fromRgba(info.color), 24.0},
            std::pair{QColor(Qt::white), 6.0}}) {
        const BlurSprite& glow = suitGlow(info.symbol, color, blur);
        mark = mark.united(QRectF(glow.offset, QSizeF(glow.image.size())));
      }
      constexpr double kMostSuitScale = 1.4;
      // Scaling corner and size about (0, 0) matches the painter's scale about the glyph's centre.
      const QRectF scaled(mark.topLeft() * kMostSuitScale, mark.size() * kMostSuitScale);
      const QRectF low = scaled.translated(origin->x(), origin->y() + 25 - 15);
      const QRectF high = scaled.translated(origin->x(), origin->y() - 20 - 15);
      add(low.united(high).adjusted(-kEdge, -kEdge, kEdge, kEdge));
    }
  }
  return bounds;
}

void VfxPainter::paintSuit(QPainter& painter, QPointF point, std::string_view suit, double elapsed, double duration) {
  const VfxSuitFrame frame = vfxSuitFrame(elapsed, duration);
  if (frame.opacity <= 0.01) return;
  const VfxSuitInfo info = vfxSuitInfo(suit);
  const QColor color = QColor::fromRgba(info.color);
  painter.save();
  // Translation comes before scaling so that the offsets stay in unscaled pixels; the mark rests
  // 15 px above the point.
  painter.translate(point.x(), point.y() + frame.offset - 15);
  painter.scale(frame.scale, frame.scale);
  // Blurred at full strength once, faded here: the three glows, then the symbol.
  const struct {
    QColor color;
    double blur;
    double opacity;
  } glows[] = {{color, 16, 0.8}, {color, 24, 0.6}, {Qt::white, 6, 0.5}};
  for (const auto& glow : glows) {
    // `setOpacity` replaces the former value instead of multiplying it, so the frame's share is
    // worked in each time: while holding at 0.85 the glows get 0.68, 0.51 and 0.425.
    painter.setOpacity(glow.opacity * frame.opacity);
    suitGlow(info.symbol, glow.color, glow.blur).draw(painter);
  }
  painter.setOpacity(frame.opacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(suitGlyph(info.symbol));
  painter.restore();
}

}  // namespace zv
