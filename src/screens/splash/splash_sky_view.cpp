#include "screens/splash/splash_sky_view.h"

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

#include "screens/splash/sky_painters.h"

namespace zv::splash {

namespace {

// The share of full resolution the soft glows of a layer are kept at.
constexpr double kNebulaBackdropScale = 1.0 / 8.0;
constexpr double kSunBackdropScale = 1.0 / 8.0;
constexpr double kPlanetBackdropScale = 1.0 / 4.0;

QImage blankImage(QSize size) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Runs every job, on this thread and on whichever threads of the pool are free, and returns when all
// have run; the first error any of them threw is thrown here. Layers are drawn into images of their
// own, so the sky's first frame takes as long as its slowest layer rather than all of them.
void runSkyLayerJobs(std::vector<std::function<void()>> jobs) {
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
  const auto helpers =
      std::min<std::size_t>(shared->jobs.size() - 1, static_cast<std::size_t>(std::max(0, pool.maxThreadCount() - 1)));
  for (std::size_t i = 0; i < helpers; ++i) pool.start(work);
  work();
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&shared] { return shared->done == shared->jobs.size(); });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace

SplashSkyView::SplashSkyView(SkyObjects sky, QWidget* parent) : QWidget(parent), _sky(std::move(sky)) {
  setObjectName(QStringLiteral("splashSky"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashSkyView::setDrivers(const SkyDrivers& drivers) {
  if (drivers == _drivers) return;
  _drivers = drivers;
}

void SplashSkyView::setZoom(double zoom) {
  if (zoom == _zoom) return;
  _zoom = zoom;
}

void SplashSkyView::setVignette(double radiusFactor) {
  if (radiusFactor == _vignette) return;
  _vignette = radiusFactor;
}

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

template <typename Painter>
void SplashSkyView::render(std::vector<std::function<void()>>& jobs, SkyLayer which, Painter painter,
                           double backdropScale) {
  Layer& layer = _layers[static_cast<std::size_t>(which)];
  const auto key = keyOf(which);
  if (layer.valid && layer.key == key) return;
  layer.key = key;
  layer.valid = true;
  ++layer.redraws;

  const QSizeF size = this->size();
  const QRect area = rect();
  const double ratio = devicePixelRatioF();
  // Only the layer's own images are written; the painter reads the sky, which holds still meanwhile.
  jobs.emplace_back([&layer, painter = std::move(painter), backdropScale, size, area, ratio] {
    if (backdropScale > 0) {
      const double scale = ratio * backdropScale;
      layer.backdrop = blankImage(
          QSize(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale))));
      QPainter p(&layer.backdrop);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(scale, scale);
      painter.paintBackdrop(p, size);
    } else {
      layer.backdrop = QImage();
    }

    layer.detailArea = painter.bounds(size).toAlignedRect() & area;
    if (layer.detailArea.isEmpty()) {
      layer.detail = QImage();
      return;
    }
    layer.detail = blankImage(QSize(static_cast<int>(std::ceil(layer.detailArea.width() * ratio)),
                                    static_cast<int>(std::ceil(layer.detailArea.height() * ratio))));
    QPainter p(&layer.detail);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    p.translate(-layer.detailArea.topLeft());
    painter.paint(p, size);
  });
}

void SplashSkyView::refreshLayers() {
  if (width() <= 0 || height() <= 0) return;
  std::vector<std::function<void()>> jobs;
  render(jobs, SkyLayer::nebulae, NebulaPainter(_sky.nebulae, _drivers.nebula), kNebulaBackdropScale);
  render(jobs, SkyLayer::distantSun, DistantSunPainter(_drivers.twinkle), kSunBackdropScale);
  render(jobs, SkyLayer::starClusters, StarClusterPainter(_sky.starClusters, _drivers.twinkle), 0);
  render(jobs, SkyLayer::starField, StarFieldPainter(_sky.stars, _drivers.twinkle), 0);
  render(jobs, SkyLayer::constellations, ConstellationPainter(_sky.constellations, _drivers.twinkle, _drivers.planet),
         0);
  render(jobs, SkyLayer::moonsBehind, OrbitingMoonsPainter(_sky.orbitingMoons, _drivers.orbit, _drivers.twinkle, true),
         0);
  render(jobs, SkyLayer::planet, PlanetPainter(_drivers.planet), kPlanetBackdropScale);
  render(jobs, SkyLayer::moonsFront, OrbitingMoonsPainter(_sky.orbitingMoons, _drivers.orbit, _drivers.twinkle, false),
         0);
  render(jobs, SkyLayer::shootingStars, ShootingStarPainter(_sky.shootingStars, _drivers.shootingStar), 0);
  runSkyLayerJobs(std::move(jobs));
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

void SplashSkyView::paintEvent(QPaintEvent*) {
  refreshLayers();
  refreshVignette();
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBackground));
  painter.save();
  if (_zoom != 1.0) {
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(_zoom, _zoom);
    painter.translate(-centre);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const Layer& layer : _layers) {
    if (!layer.backdrop.isNull()) painter.drawImage(QRectF(rect()), layer.backdrop);
    if (!layer.detail.isNull()) painter.drawImage(QRectF(layer.detailArea), layer.detail);
  }
  painter.restore();
  painter.drawImage(QRectF(rect()), _vignetteImage);
}

void SplashSkyView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (Layer& layer : _layers) layer.valid = false;
  _vignetteDrawn = -1.0;
}

}  // namespace zv::splash
