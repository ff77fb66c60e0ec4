#include "screens/splash/splash_sky_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "screens/splash/sky_painters.h"
#include "screens/splash/soft_upscale.h"
#include "widgets/painting/paint_aside.h"
#include "widgets/painting/row_bands.h"

namespace zv::splash {

namespace {

// The share of full resolution the soft parts of a layer are kept at.
constexpr double kNebulaBackdropScale = 1.0 / 8.0;
constexpr double kSunBackdropScale = 1.0 / 8.0;
constexpr double kConstellationBackdropScale = 1.0 / 4.0;
constexpr double kMoonBackdropScale = 1.0 / 8.0;
constexpr double kPlanetBackdropScale = 1.0 / 4.0;
// The soft parts of all layers are put together at this share, then brought to full resolution once.
constexpr double kSoftScale = 1.0 / 4.0;

// The soft parts change by less than a shade between frames; they follow their drivers in steps a
// quarter of a second apart, all of them on the same beat since the drivers start together, so the
// whole sky is composed anew four times a second and only where sharp parts moved in between.
constexpr double kTwinkleSoftSteps = 12;  // of 3 s
constexpr double kNebulaSoftSteps = 24;   // of 6 s
constexpr double kPlanetSoftSteps = 120;  // of 30 s; the planet's body follows it likewise
constexpr double kOrbitSoftSteps = 480;   // of 120 s

double quantized(double value, double steps) { return steps > 0 ? std::round(value * steps) / steps : value; }

std::vector<QRect> alignedParts(const std::vector<QRectF>& parts, const QRect& widget) {
  std::vector<QRect> aligned;
  aligned.reserve(parts.size());
  for (const QRectF& part : parts) {
    const QRect pixels = part.toAlignedRect() & widget;
    if (!pixels.isEmpty()) aligned.push_back(pixels);
  }
  return aligned;
}

// The rectangles as one region, put together in pairs, then pairs of pairs: the star field's
// hundreds of pieces, added one by one, would merge each into a region of all those before it.
QRegion unionOf(const std::vector<QRect>& rects) {
  if (rects.empty()) return {};
  std::vector<QRegion> merged(rects.begin(), rects.end());
  for (std::size_t step = 1; step < merged.size(); step *= 2)
    for (std::size_t i = 0; i + step < merged.size(); i += 2 * step) merged[i] += merged[i + step];
  return merged.front();
}

// What a layer keeps besides its sharp parts.
struct LayerShape {
  double backdropScale = 0;  // 0: no soft parts
  bool overlay = false;      // soft parts over the sharp ones too
  bool keptPerStep = false;  // soft parts kept per step of their drivers
};

// The layers whose sharp parts lie under the soft parts over the planet, and those over them.
constexpr std::array kUnderSoftOverlay{SkyLayer::distantSun,     SkyLayer::starClusters, SkyLayer::starField,
                                       SkyLayer::constellations, SkyLayer::moonsBehind,  SkyLayer::planet};
constexpr std::array kOverSoftOverlay{SkyLayer::moonsFront, SkyLayer::shootingStars};

// The nebulae swing forth and back and the sun follows the twinkle round: their soft parts come
// back to the same few steps every few seconds. The other layers' soft parts follow the planet or
// the orbit as well, whose steps come back only after half a minute or two.
bool keepsSoftSteps(SkyLayer layer) { return layer == SkyLayer::nebulae || layer == SkyLayer::distantSun; }

QImage blankImage(QSize size) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Where the sky's layer jobs run once the sky is up: together on one thread of the pool, this one
// waiting. The raster engine shares any large fill made on another thread out to the pool's
// threads, waking several of them for each: made on a thread of the pool, the soft steps' large
// fills and the moons' pictures cost one wake-up a frame instead. A new sky (a first frame, a new
// size) spreads its layers over this thread and whichever threads of the pool are free, so its
// first frame takes as long as its slowest layer rather than all of them.
enum class SkyJobs { aside, spread };

// Runs every job where `where` says and returns when all have run; the first error any of them
// threw is thrown here.
void runSkyLayerJobs(std::vector<std::function<void()>> jobs, SkyJobs where) {
  if (jobs.empty()) return;
  struct Shared {
    std::vector<std::function<void()>> jobs;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  shared->jobs = std::move(jobs);
  // A helper the pool starts after the last job was taken finds nothing left and only touches `shared`.
  const auto work = [shared] {
    for (;;) {
      const std::size_t index = shared->next.fetch_add(1);
      if (index >= shared->jobs.size()) return;
      std::exception_ptr error;
      try {
        shared->jobs[index]();
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard lock(shared->mutex);
      if (error && !shared->error) shared->error = error;
      if (++shared->done == shared->jobs.size()) shared->finished.notify_all();
    }
  };
  QThreadPool& pool = *QThreadPool::globalInstance();
  if (where == SkyJobs::aside) {
    // With every thread of the pool busy, the jobs run here rather than wait for one.
    paintAside(work);
  } else {
    const auto helpers = std::min<std::size_t>(shared->jobs.size() - 1,
                                               static_cast<std::size_t>(std::max(0, pool.maxThreadCount() - 1)));
    for (std::size_t i = 0; i < helpers; ++i) pool.start(work);
    work();
  }
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&shared] { return shared->done == shared->jobs.size(); });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace

SplashSkyView::SplashSkyView(SkyObjects sky, QWidget* parent) : QWidget(parent), _sky(std::move(sky)) {
  for (const SkyLayer which : {SkyLayer::moonsBehind, SkyLayer::moonsFront})
    _layers[static_cast<std::size_t>(which)].laterGlows.resize(_sky.orbitingMoons.size());
  setObjectName(QStringLiteral("splashSky"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashSkyView::setDrivers(const SkyDrivers& drivers) { _drivers = drivers; }

std::size_t SplashSkyView::spriteBytes() const {
  std::size_t bytes = 0;
  for (const Layer& layer : _layers) bytes += layer.sprites.bytes();
  return bytes;
}

void SplashSkyView::setZoom(double zoom) { _zoom = zoom; }

void SplashSkyView::setVignette(double radiusFactor) { _vignette = radiusFactor; }

std::array<double, 2> SplashSkyView::keyOf(SkyLayer layer) const {
  switch (layer) {
    case SkyLayer::nebulae:
      return {_drivers.nebula, 0};
    case SkyLayer::distantSun:
    case SkyLayer::starClusters:
    case SkyLayer::starField:
      return {_drivers.twinkle, 0};
    case SkyLayer::constellations:
      return {_drivers.twinkle, _drivers.planet};
    case SkyLayer::moonsBehind:
    case SkyLayer::moonsFront:
      return {_drivers.orbit, _drivers.twinkle};
    case SkyLayer::planet:
      return {_drivers.planet, 0};
    case SkyLayer::shootingStars:
      return {_drivers.shootingStar, 0};
  }
  return {};
}

double SplashSkyView::backdropSteps(SkyLayer layer, int driver) {
  switch (layer) {
    case SkyLayer::nebulae:
      return kNebulaSoftSteps;
    case SkyLayer::distantSun:
      return kTwinkleSoftSteps;
    case SkyLayer::constellations:
      return driver == 0 ? kTwinkleSoftSteps : kPlanetSoftSteps;
    case SkyLayer::moonsBehind:
    case SkyLayer::moonsFront:
      return driver == 0 ? kOrbitSoftSteps : kTwinkleSoftSteps;
    case SkyLayer::planet:
      return kPlanetSoftSteps;
    case SkyLayer::starClusters:
    case SkyLayer::starField:
    case SkyLayer::shootingStars:
      break;
  }
  return 0;
}

template <typename MakePainter>
void SplashSkyView::render(std::vector<std::function<void()>>& jobs, SkyLayer which, MakePainter make,
                           double backdropScale) {
  Layer& layer = _layers[static_cast<std::size_t>(which)];
  const auto values = keyOf(which);
  std::array<double, 2> softKey{};
  std::array<double, 2> sharpKey{};
  for (int i = 0; i < 2; ++i) {
    softKey[static_cast<std::size_t>(i)] = quantized(values[static_cast<std::size_t>(i)], backdropSteps(which, i));
    sharpKey[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
  }
  const LayerShape shape{backdropScale, which == SkyLayer::planet, keepsSoftSteps(which)};
  const bool soft = shape.backdropScale > 0 && (!layer.backdropValid || layer.backdropKey != softKey);
  const bool sharp = !layer.detailValid || layer.detailKey != sharpKey;
  if (!soft && !sharp) return;
  ++layer.redraws;

  const QSizeF size = this->size();
  const QRect widget = rect();
  const double ratio = devicePixelRatioF();
  if (layer.softStepsRatio != ratio) {
    layer.softSteps.clear();
    layer.softStepsRatio = ratio;
  }
  auto softPainter = make(softKey, layer);
  auto sharpPainter = make(sharpKey, layer);
  if (soft) {
    layer.backdropKey = softKey;
    layer.backdropValid = true;
    _softChanged = true;
    _dirty = widget;
  }
  std::vector<QRect> cleared;
  QRect area = layer.detailArea;
  if (sharp) {
    layer.detailKey = sharpKey;
    layer.detailValid = true;
    std::vector<QRectF> parts;
    sharpPainter.detailParts(size, parts);
    cleared = std::exchange(layer.parts, alignedParts(parts, widget));
    const QRegion drawn = unionOf(layer.parts);
    _dirty += layer.partsRegion;
    _dirty += drawn;
    layer.partsRegion = drawn;
    area = sharpPainter.bounds(size).toAlignedRect() & widget;
  }
  // Only the layer's own images are written; the painters read the sky, which holds still meanwhile.
  jobs.emplace_back([&layer, soft, sharp, shape, softKey, softPainter = std::move(softPainter),
                     sharpPainter = std::move(sharpPainter), cleared = std::move(cleared), area, size, ratio] {
    layer.sprites.beginDrawing();
    const auto kept = shape.keptPerStep && soft ? layer.softSteps.find(softKey) : layer.softSteps.end();
    if (kept != layer.softSteps.end()) {
      layer.backdrop = kept->second.backdrop;
      layer.steady = kept->second.steady;
      layer.steadyArea = kept->second.steadyArea;
    } else if (soft) {
      const double scale = ratio * shape.backdropScale;
      const QSize pixels(static_cast<int>(std::ceil(size.width() * scale)),
                         static_cast<int>(std::ceil(size.height() * scale)));
      const auto drawSoft = [&](QImage& image, auto paint) {
        image = blankImage(pixels);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paint(p);
      };
      if constexpr (std::is_same_v<std::decay_t<decltype(softPainter)>, OrbitingMoonsPainter>) {
        // Each moon's glow lies over the moons before it: the glows after each moon, put together
        // from the last moon back, are kept for its body; all of them are the backdrop.
        const std::size_t count = layer.laterGlows.size();
        QImage later;
        for (std::size_t position = count; position-- > 0;) {
          layer.laterGlows[position] = later;
          if (!softPainter.glows(position, size)) continue;
          QImage with = blankImage(pixels);
          QPainter p(&with);
          p.setRenderHint(QPainter::Antialiasing);
          p.scale(scale, scale);
          softPainter.paintGlowOf(p, size, position);
          p.resetTransform();
          if (!later.isNull()) p.drawImage(0, 0, later);
          p.end();
          later = with;
        }
        layer.backdrop = later.isNull() ? blankImage(pixels) : later;
      } else {
        drawSoft(layer.backdrop, [&](QPainter& p) { softPainter.paintBackdrop(p, size); });
      }
      if (shape.overlay) drawSoft(layer.overlay, [&](QPainter& p) { softPainter.paintOverlay(p, size); });
      layer.steadyArea = softPainter.steadyBounds(size).toAlignedRect() & QRect(QPoint(), size.toSize());
      if (layer.steadyArea.isEmpty()) {
        layer.steady = QImage();
      } else {
        layer.steady = blankImage(QSize(static_cast<int>(std::ceil(layer.steadyArea.width() * ratio)),
                                        static_cast<int>(std::ceil(layer.steadyArea.height() * ratio))));
        QPainter p(&layer.steady);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.translate(-layer.steadyArea.topLeft());
        softPainter.paintSteady(p, size);
      }
      if (shape.keptPerStep) layer.softSteps[softKey] = {layer.backdrop, layer.steady, layer.steadyArea};
    }
    if (!sharp) return;
    if (area.isEmpty()) {
      layer.detail = QImage();
      layer.detailArea = area;
      return;
    }
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)),
                       static_cast<int>(std::ceil(area.height() * ratio)));
    if (layer.detail.isNull() || layer.detailArea != area || layer.detail.size() != pixels) {
      layer.detail = blankImage(pixels);
    } else {
      // The image keeps its size: only what the last drawing covered is cleared.
      QPainter p(&layer.detail);
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.scale(ratio, ratio);
      p.translate(-area.topLeft());
      for (const QRect& part : cleared) p.fillRect(part, Qt::transparent);
    }
    layer.detailArea = area;
    QPainter p(&layer.detail);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    p.translate(-area.topLeft());
    sharpPainter.paint(p, size);
  });
}

QRegion SplashSkyView::refreshLayers() {
  if (width() <= 0 || height() <= 0) return {};
  const double ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (_frame.size() != pixels || _frameZoom != _zoom || _frameVignette != _vignette) _dirty = rect();

  using A = std::array<double, 2>;
  const bool firstDrawing =
      std::any_of(_layers.begin(), _layers.end(), [](const Layer& layer) { return !layer.detailValid; });
  std::vector<std::function<void()>> jobs;
  render(
      jobs, SkyLayer::nebulae, [this](A k, Layer&) { return NebulaPainter(_sky.nebulae, k[0]); }, kNebulaBackdropScale);
  render(
      jobs, SkyLayer::distantSun, [](A k, Layer&) { return DistantSunPainter(k[0]); }, kSunBackdropScale);
  render(
      jobs, SkyLayer::starClusters, [this](A k, Layer&) { return StarClusterPainter(_sky.starClusters, k[0]); }, 0);
  render(
      jobs, SkyLayer::starField,
      [this](A k, Layer& layer) { return StarFieldPainter(_sky.stars, k[0], &layer.sprites); }, 0);
  render(
      jobs, SkyLayer::constellations,
      [this](A k, Layer& layer) { return ConstellationPainter(_sky.constellations, k[0], k[1], &layer.sprites); },
      kConstellationBackdropScale);
  const auto moons = [this](bool behind) {
    return [this, behind](A k, Layer& layer) {
      return OrbitingMoonsPainter(_sky.orbitingMoons, k[0], k[1], behind, &layer.sprites, &layer.laterGlows);
    };
  };
  render(jobs, SkyLayer::moonsBehind, moons(true), kMoonBackdropScale);
  render(
      jobs, SkyLayer::planet, [](A k, Layer&) { return PlanetPainter(k[0]); }, kPlanetBackdropScale);
  render(jobs, SkyLayer::moonsFront, moons(false), kMoonBackdropScale);
  render(
      jobs, SkyLayer::shootingStars, [this](A k, Layer&) { return ShootingStarPainter(_sky.shootingStars, k[0]); }, 0);
  runSkyLayerJobs(std::move(jobs), firstDrawing ? SkyJobs::spread : SkyJobs::aside);
  if (std::exchange(_softChanged, false) || _under.size() != pixels) refreshSoftImages();

  QRegion changed = std::exchange(_dirty, QRegion());
  if (changed.isEmpty()) return changed;
  if (_frame.size() != pixels) {
    // The sky is opaque everywhere: kept without alpha, the frame is copied line by line into the
    // window's backing store, whether that holds RGB32 (offscreen) or premultiplied ARGB (xcb),
    // rather than blended over it pixel by pixel.
    _frame = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    _frame.setDevicePixelRatio(ratio);
  }
  compose(changed);
  return changed;
}

void SplashSkyView::refreshVignette() {
  if (_vignetteDrawn == _vignette && _vignetteImage.size() == size() * devicePixelRatioF()) return;
  _vignetteDrawn = _vignette;
  const double ratio = devicePixelRatioF();
  _vignetteImage = blankImage((QSizeF(size()) * ratio).toSize());
  QPainter p(&_vignetteImage);
  p.scale(ratio, ratio);
  const QColor dark = QColor::fromRgba(kBackground);
  QColor rim = dark;
  QColor edge = dark;
  rim.setAlphaF(0.3f);
  edge.setAlphaF(0.85f);
  QRadialGradient vignette(QRectF(rect()).center(), std::max(1.0, _vignette * std::min(width(), height())));
  vignette.setColorAt(0.0, QColor(dark.red(), dark.green(), dark.blue(), 0));
  vignette.setColorAt(0.6, rim);
  vignette.setColorAt(1.0, edge);
  p.fillRect(rect(), vignette);
}

void SplashSkyView::refreshSoftImages() {
  const double ratio = devicePixelRatioF();
  const QSizeF lowSize = QSizeF(size()) * ratio * kSoftScale;
  const QSize low = QSize(static_cast<int>(std::ceil(lowSize.width())), static_cast<int>(std::ceil(lowSize.height())));
  const QRectF lowRect(QPointF(), lowSize);
  const auto softOf = [this](SkyLayer which) -> const QImage& {
    return _layers[static_cast<std::size_t>(which)].backdrop;
  };
  QImage under(low, QImage::Format_ARGB32_Premultiplied);
  under.fill(QColor::fromRgba(kBackground));
  QImage over = blankImage(low);
  // Each soft image is enlarged over the whole small one, band by band on this thread.
  const auto enlarge = [&lowRect](QPainter& p, const QImage& image) {
    if (!image.isNull()) drawInRowBands(p, lowRect, [&] { p.drawImage(lowRect, image); });
  };
  {
    QPainter p(&under);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (SkyLayer which :
         {SkyLayer::nebulae, SkyLayer::distantSun, SkyLayer::constellations, SkyLayer::moonsBehind, SkyLayer::planet})
      enlarge(p, softOf(which));
  }
  {
    QPainter p(&over);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    enlarge(p, _layers[static_cast<std::size_t>(SkyLayer::planet)].overlay);
    enlarge(p, softOf(SkyLayer::moonsFront));
  }
  const QSize pixels = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
  const int factor = static_cast<int>(std::lround(1.0 / kSoftScale));
  upscaleSoftImageInto(under, factor, pixels, _under);
  upscaleSoftImageInto(over, factor, pixels, _over);
  _under.setDevicePixelRatio(ratio);
  _over.setDevicePixelRatio(ratio);
}

void SplashSkyView::compose(const QRegion& region) {
  refreshVignette();
  _frameZoom = _zoom;
  _frameVignette = _vignette;
  for (const QRect& piece : region) _composedPixels += static_cast<std::int64_t>(piece.width()) * piece.height();
  QPainter painter(&_frame);
  if (_zoom != 1.0) {
    composeZoomed(painter);
    return;
  }
  // The soft parts of every layer lie under all the sharp ones but the front moons', and the
  // planet's bands and the front moons' glows over the planet's body. Each piece is laid only
  // where it changed, rectangle by rectangle, and each layer's sharp part only where it has pixels.
  const double ratio = devicePixelRatioF();
  // Lays the part `within` of an image that covers `where` (images hold device pixels).
  const auto lay = [&painter, ratio](const QImage& image, const QRect& where, const QRect& within) {
    const QRectF source(QPointF(within.topLeft() - where.topLeft()) * ratio, QSizeF(within.size()) * ratio);
    drawImageInBands(painter, QRectF(within), image, source);
  };
  const auto sharpOf = [&](SkyLayer which) {
    const Layer& layer = _layers[static_cast<std::size_t>(which)];
    if (!layer.steady.isNull())
      for (const QRect& piece : region& QRegion(layer.steadyArea)) lay(layer.steady, layer.steadyArea, piece);
    if (!layer.detail.isNull())
      for (const QRect& piece : region& layer.partsRegion) lay(layer.detail, layer.detailArea, piece);
  };
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& piece : region) lay(_under, rect(), piece);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const SkyLayer which : kUnderSoftOverlay) sharpOf(which);
  for (const QRect& piece : region) lay(_over, rect(), piece);
  for (const SkyLayer which : kOverSoftOverlay) sharpOf(which);
  for (const QRect& piece : region) lay(_vignetteImage, rect(), piece);
}

void SplashSkyView::composeZoomed(QPainter& painter) {
  // The whole sky moves: every piece is laid again, scaled about the centre.
  if (_zoom < 1.0) painter.fillRect(rect(), QColor::fromRgba(kBackground));
  painter.save();
  const QPointF centre = QRectF(rect()).center();
  painter.translate(centre);
  painter.scale(_zoom, _zoom);
  painter.translate(-centre);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto sharpOf = [&](SkyLayer which) {
    const Layer& layer = _layers[static_cast<std::size_t>(which)];
    if (!layer.steady.isNull()) painter.drawImage(QRectF(layer.steadyArea), layer.steady);
    if (!layer.detail.isNull()) painter.drawImage(QRectF(layer.detailArea), layer.detail);
  };
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(rect()), _under);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const SkyLayer which : kUnderSoftOverlay) sharpOf(which);
  painter.drawImage(QRectF(rect()), _over);
  for (const SkyLayer which : kOverSoftOverlay) sharpOf(which);
  painter.restore();
  painter.drawImage(QRectF(rect()), _vignetteImage);
}

void SplashSkyView::advance() {
  const QRegion changed = refreshLayers();
  if (!changed.isEmpty()) update(changed);
}

void SplashSkyView::paintEvent(QPaintEvent* event) {
  refreshLayers();
  if (_frame.isNull()) return;
  QPainter painter(this);
  const double ratio = devicePixelRatioF();
  for (const QRect& piece : event->region())
    drawImageInBands(painter, QRectF(piece), _frame,
                     QRectF(QPointF(piece.topLeft()) * ratio, QSizeF(piece.size()) * ratio));
}

void SplashSkyView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (Layer& layer : _layers) {
    layer.backdropValid = false;
    layer.detailValid = false;
    layer.parts.clear();
    layer.partsRegion = QRegion();
    layer.detail = QImage();
    layer.softSteps.clear();
  }
  _vignetteDrawn = -1.0;
  _dirty = rect();
}

}  // namespace zv::splash
