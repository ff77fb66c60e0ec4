#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

#include "core/random/random.h"
#include "process_cpu_clock.h"
#include "screens/splash/sky_painters.h"
#include "screens/splash/soft_upscale.h"
#include "screens/splash/splash_sky_view.h"
#include "vfx/sky/splash_sky.h"

namespace zv {
namespace {

// One sky layer's parts drawn as the splash draws them, on this thread: its soft parts at the given
// share of the resolution with its steady sharp parts (`soft`), or the parts that change at every
// frame, over their bounds.
template <typename Painter>
void drawSkyLayer(const Painter& painter, QSizeF size, double backdropScale, bool soft) {
  if (soft) {
    if (backdropScale > 0) {
      QImage backdrop(static_cast<int>(std::ceil(size.width() * backdropScale)),
                      static_cast<int>(std::ceil(size.height() * backdropScale)), QImage::Format_ARGB32_Premultiplied);
      backdrop.fill(Qt::transparent);
      QPainter p(&backdrop);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(backdropScale, backdropScale);
      painter.paintBackdrop(p, size);
      painter.paintOverlay(p, size);
    }
    const QRect steady = painter.steadyBounds(size).toAlignedRect();
    if (steady.isEmpty()) return;
    QImage image(steady.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-steady.topLeft());
    painter.paintSteady(p, size);
    return;
  }
  const QRect area = painter.bounds(size).toAlignedRect();
  if (area.isEmpty()) return;
  QImage detail(area.size(), QImage::Format_ARGB32_Premultiplied);
  detail.fill(Qt::transparent);
  QPainter p(&detail);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(-area.topLeft());
  painter.paint(p, size);
}

// What each of the sky's nine layers costs to draw once at 1920x1080, its soft and steady parts
// (second argument 1: drawn four times a second) or its parts that change at every frame (0: drawn
// at every frame of the sky), the drivers moving a tenth of a second between iterations.
void BM_SplashSkyLayer(benchmark::State& state) {
  Random random(20260315);
  const splash::SkyObjects sky = splash::generateSpaceObjects(random);
  const QSizeF size(1920, 1080);
  const auto layer = static_cast<splash::SkyLayer>(state.range(0));
  const bool soft = state.range(1) != 0;
  splash::SkySprites sprites;
  double t = 0.37;
  double orbit = 0.37;
  const double cpuBefore = bench::processCpuClockSeconds();
  for (auto _ : state) {
    // A tenth of a second of the 3 s twinkle, of the 120 s orbit.
    t = std::fmod(t + 0.1 / 3, 1.0);
    orbit = std::fmod(orbit + 0.1 / 120, 1.0);
    switch (layer) {
      case splash::SkyLayer::nebulae:
        drawSkyLayer(splash::NebulaPainter(sky.nebulae, t), size, 1.0 / 8.0, soft);
        break;
      case splash::SkyLayer::distantSun:
        drawSkyLayer(splash::DistantSunPainter(t), size, 1.0 / 8.0, soft);
        break;
      case splash::SkyLayer::starClusters:
        drawSkyLayer(splash::StarClusterPainter(sky.starClusters, t), size, 0, soft);
        break;
      case splash::SkyLayer::starField:
        drawSkyLayer(splash::StarFieldPainter(sky.stars, t, &sprites), size, 0, soft);
        break;
      case splash::SkyLayer::constellations:
        drawSkyLayer(splash::ConstellationPainter(sky.constellations, t, t, &sprites), size, 1.0 / 4.0, soft);
        break;
      case splash::SkyLayer::moonsBehind:
        drawSkyLayer(splash::OrbitingMoonsPainter(sky.orbitingMoons, orbit, t, true, &sprites), size, 1.0 / 8.0, soft);
        break;
      case splash::SkyLayer::planet:
        drawSkyLayer(splash::PlanetPainter(t), size, 1.0 / 4.0, soft);
        break;
      case splash::SkyLayer::moonsFront:
        drawSkyLayer(splash::OrbitingMoonsPainter(sky.orbitingMoons, orbit, t, false, &sprites), size, 1.0 / 8.0, soft);
        break;
      case splash::SkyLayer::shootingStars:
        drawSkyLayer(splash::ShootingStarPainter(sky.shootingStars, t), size, 0, soft);
        break;
    }
  }
  state.counters["process_cpu_ms"] = benchmark::Counter(1000.0 * (bench::processCpuClockSeconds() - cpuBefore) /
                                                        static_cast<double>(state.iterations()));
}

// The sky's soft parts enlarged from a quarter of 1920x1080 to the whole screen, as each of its
// soft steps does twice.
void BM_SplashSoftUpscale(benchmark::State& state) {
  QImage small(480, 270, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x)
      small.setPixel(x, y, qPremultiply(qRgba(x % 256, y % 256, 90, (x + y) % 256)));
  for (auto _ : state) {
    const QImage large = splash::upscaleSoftImage(small, 4, QSize(1920, 1080));
    benchmark::DoNotOptimize(large.constBits());
  }
}

BENCHMARK(BM_SplashSoftUpscale)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SplashSkyLayer)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
}  // namespace zv
