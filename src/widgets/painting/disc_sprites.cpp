#include "widgets/painting/disc_sprites.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace zv {

namespace {

// Positions of the centre and sizes of the radius, per pixel: a quarter pixel, or an eighth for the
// small sparks and markers, where a quarter pixel would show on their rim.
constexpr int kSubpixelSteps = 4;
constexpr int kFineSubpixelSteps = 8;
constexpr double kFineBelowRadius = 8;

struct DiscSpriteKey {
  int steps = kSubpixelSteps;  // per pixel
  int radiusSteps = 0;
  int phaseX = 0;
  int phaseY = 0;
  std::size_t count = 0;
  std::array<std::uint16_t, kMostRadialStops> positions{};  // in steps from the centre, as the radius
  std::array<QRgb, kMostRadialStops> colors{};              // the stops' alphas scaled so the strongest is 255

  bool operator==(const DiscSpriteKey& other) const {
    return steps == other.steps && radiusSteps == other.radiusSteps && phaseX == other.phaseX &&
           phaseY == other.phaseY && count == other.count && positions == other.positions && colors == other.colors;
  }
};

struct DiscSpriteKeyHash {
  std::size_t operator()(const DiscSpriteKey& key) const {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint64_t value) {
      h ^= value;
      h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(key.radiusSteps * kFineSubpixelSteps + key.steps));
    mix(static_cast<std::uint64_t>(key.phaseX * kFineSubpixelSteps + key.phaseY));
    for (std::size_t i = 0; i < key.count; ++i) {
      mix(key.positions[i]);
      mix(key.colors[i]);
    }
    return static_cast<std::size_t>(h);
  }
};

std::size_t bytesOf(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

// How far the sprite reaches past the disc's centre pixel on every side.
int marginFor(const DiscSpriteKey& key) {
  return static_cast<int>(std::ceil(static_cast<double>(key.radiusSteps) / key.steps)) + 1;
}

QImage makeSprite(const DiscSpriteKey& key) {
  const int margin = marginFor(key);
  QImage image(2 * margin + 1, 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const double radius = static_cast<double>(key.radiusSteps) / key.steps;
  const QPointF centre(margin + static_cast<double>(key.phaseX) / key.steps,
                       margin + static_cast<double>(key.phaseY) / key.steps);
  QRadialGradient gradient(centre, radius);
  for (std::size_t i = 0; i < key.count; ++i)
    gradient.setColorAt(static_cast<double>(key.positions[i]) / key.radiusSteps, QColor::fromRgba(key.colors[i]));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
  return image;
}

// Kept for the GUI thread, where every screen paints.
class DiscSpriteCache {
 public:
  const QImage& get(const DiscSpriteKey& key) {
    if (const auto found = _index.find(key); found != _index.end()) {
      _recent.splice(_recent.begin(), _recent, found->second);
      return found->second->second;
    }
    _recent.emplace_front(key, makeSprite(key));
    _index.emplace(key, _recent.begin());
    _bytes += bytesOf(_recent.front().second);
    while (_bytes > kDiscSpriteCacheBytes && _recent.size() > 1) {
      _bytes -= bytesOf(_recent.back().second);
      _index.erase(_recent.back().first);
      _recent.pop_back();
    }
    return _recent.front().second;
  }

  int size() const { return static_cast<int>(_index.size()); }
  std::size_t bytes() const { return _bytes; }
  void clear() {
    _index.clear();
    _recent.clear();
    _bytes = 0;
  }

 private:
  using Entry = std::pair<DiscSpriteKey, QImage>;
  std::list<Entry> _recent;  // the most recently drawn first
  std::unordered_map<DiscSpriteKey, std::list<Entry>::iterator, DiscSpriteKeyHash> _index;
  std::size_t _bytes = 0;
};

DiscSpriteCache& discSpriteCache() {
  static DiscSpriteCache cache;
  return cache;
}

void fillDirectly(QPainter& painter, QPointF centre, double radius, const RadialStop* stops, std::size_t count) {
  QRadialGradient gradient(centre, radius);
  for (std::size_t i = 0; i < count; ++i) gradient.setColorAt(stops[i].first, stops[i].second);
  const QPen pen = painter.pen();
  const QBrush brush = painter.brush();
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(pen);
  painter.setBrush(brush);
}

// Splits a device coordinate into its whole pixel and its step within it.
std::pair<int, int> pixelAndPhase(double at, int perPixel) {
  const long steps = std::lround(at * perPixel);
  const long pixel = steps >= 0 ? steps / perPixel : -((-steps + perPixel - 1) / perPixel);
  return {static_cast<int>(pixel), static_cast<int>(steps - pixel * perPixel)};
}

int stepsFor(double radius) { return radius < kFineBelowRadius ? kFineSubpixelSteps : kSubpixelSteps; }
int radiusStepsFor(double radius) { return static_cast<int>(std::lround(radius * stepsFor(radius))); }

// The strength of a sprite drawn in source-over goes on as the painter's opacity. In the other modes
// a blit's opacity mixes after the colours are combined (an additive glow would clip at white where
// the fill would not), so there the sprite holds the disc's own strength, and a painter that is
// itself see-through fills directly.
bool scalesByOpacity(const QPainter& painter) {
  return painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

bool drawsFromSprite(const QPainter& painter, double radius, std::size_t count) {
  return count <= kMostRadialStops && radius >= kSmallestSpriteRadius && radius <= kLargestSpriteRadius &&
         painter.deviceTransform().type() <= QTransform::TxTranslate &&
         painter.testRenderHint(QPainter::Antialiasing) && (scalesByOpacity(painter) || painter.opacity() >= 1);
}

}  // namespace

void paintRadialDisc(QPainter& painter, QPointF centre, double radius, const RadialStop* stops, std::size_t count) {
  if (radius <= 0 || count == 0) return;
  if (!drawsFromSprite(painter, radius, count)) {
    fillDirectly(painter, centre, radius, stops, count);
    return;
  }
  const QTransform& device = painter.deviceTransform();
  const int radiusSteps = radiusStepsFor(radius);
  double strongest = 0;
  for (std::size_t i = 0; i < count; ++i)
    strongest = std::max(strongest, static_cast<double>(stops[i].second.alphaF()));
  if (strongest <= 0) return;
  if (!scalesByOpacity(painter)) strongest = 1;

  DiscSpriteKey key;
  key.steps = stepsFor(radius);
  key.radiusSteps = radiusSteps;
  key.count = count;
  for (std::size_t i = 0; i < count; ++i) {
    const QColor& color = stops[i].second;
    key.positions[i] = static_cast<std::uint16_t>(std::lround(std::clamp(stops[i].first, 0.0, 1.0) * radiusSteps));
    const int alpha = static_cast<int>(std::lround(color.alphaF() / strongest * 255));
    key.colors[i] = qRgba(color.red(), color.green(), color.blue(), std::clamp(alpha, 0, 255));
  }
  const QPointF at = device.map(centre);
  const auto [x, phaseX] = pixelAndPhase(at.x(), key.steps);
  const auto [y, phaseY] = pixelAndPhase(at.y(), key.steps);
  key.phaseX = phaseX;
  key.phaseY = phaseY;
  const QImage& sprite = discSpriteCache().get(key);

  // The sprite's corner in the painter's own coordinates: the device point less the translation.
  const int margin = marginFor(key);
  const QPointF corner(x - margin - device.dx(), y - margin - device.dy());
  if (strongest >= 1) {
    painter.drawImage(corner, sprite);
    return;
  }
  const double opacity = painter.opacity();
  painter.setOpacity(opacity * strongest);
  painter.drawImage(corner, sprite);
  painter.setOpacity(opacity);
}

void paintRadialDisc(QPainter& painter, QPointF centre, double radius, std::initializer_list<RadialStop> stops) {
  paintRadialDisc(painter, centre, radius, stops.begin(), stops.size());
}

void paintSolidDisc(QPainter& painter, QPointF centre, double radius, const QColor& color) {
  if (radius <= 0 || color.alpha() == 0) return;
  if (drawsFromSprite(painter, radius, 2)) {
    paintRadialDisc(painter, centre, radius, {{0.0, color}, {1.0, color}});
    return;
  }
  const QPen pen = painter.pen();
  const QBrush brush = painter.brush();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(pen);
  painter.setBrush(brush);
}

int discSpriteCacheSize() { return discSpriteCache().size(); }
std::size_t discSpriteCacheBytes() { return discSpriteCache().bytes(); }
void clearDiscSpriteCache() { discSpriteCache().clear(); }

}  // namespace zv
