#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "screens/splash/sky_sprites.h"
#include "vfx/sky/splash_sky.h"

namespace zv::splash {

// The sky's layers, back to front.
enum class SkyLayer {
  nebulae,
  distantSun,
  starClusters,
  starField,
  constellations,
  moonsBehind,
  planet,
  moonsFront,
  shootingStars,
};
inline constexpr int kSkyLayerCount = 9;

// The animated night sky of the splash screen over the whole widget, with the vignette that darkens
// its rim. Each layer keeps its soft, wide parts as a small image under (and for the planet over) its
// sharp parts, and each is drawn again only when one of its own driver values moves: the soft parts
// at a few steps a second, since they change by less than a shade between frames, the sharp ones at
// every step. The layers due at one step are drawn side by side on the application's thread pool,
// and the sky is composed anew only where a layer changed, so a twinkling star costs its own few
// pixels. What the sky shows is a function of the drivers alone, whichever path paints it. It lets
// the pointer through to the screen.
class SplashSkyView final : public QWidget {
 public:
  static constexpr QRgb kBackground = 0xFF030308;

  explicit SplashSkyView(SkyObjects sky, QWidget* parent = nullptr);

  const SkyObjects& sky() const { return _sky; }
  const SkyDrivers& drivers() const { return _drivers; }
  // The setters only hold the values: the splash screen moves the sky on at its own pace.
  void setDrivers(const SkyDrivers& drivers);
  // The whole sky scaled about the centre (1 at rest).
  void setZoom(double zoom);
  double zoom() const { return _zoom; }
  // The vignette's radius as a share of the shorter side (1 at rest).
  void setVignette(double radiusFactor);
  double vignette() const { return _vignette; }

  // Brings the sky up to the values held and repaints the parts of the screen that changed.
  void advance();
  // Brings every layer up to the values held and composes what changed; painting does it too. The
  // region of the widget that changed.
  QRegion refreshLayers();
  // How many times a layer has been drawn, any part of it, since the widget was made.
  int redrawCount(SkyLayer layer) const { return _layers[static_cast<std::size_t>(layer)].redraws; }
  // The composed sky, at the device's pixel ratio.
  const QImage& frame() const { return _frame; }
  // How many pixels of the widget have been composed again since it was made.
  std::int64_t composedPixels() const { return _composedPixels; }
  // What the layers' stamped sprites hold, in bytes.
  std::size_t spriteBytes() const;

  // How finely a layer's soft and steady parts follow one of its drivers: the steps per run of the
  // driver from 0 to 1 (0: every value).
  static double backdropSteps(SkyLayer layer, int driver);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layer {
    QImage backdrop;  // under the detail, the whole screen at `backdropScale`
    QImage overlay;   // over the detail, likewise
    QImage steady;    // full resolution, covering `steadyArea`, drawn with the soft parts
    QRect steadyArea;
    QImage detail;  // full resolution, covering `detailArea`
    QRect detailArea;
    std::vector<QRect> parts;  // where the detail has pixels, in the widget
    QRegion partsRegion;       // the same, as one region
    std::array<double, 2> backdropKey{};
    std::array<double, 2> detailKey{};
    bool backdropValid = false;
    bool detailValid = false;
    int redraws = 0;
    SkySprites sprites;
    // The moon layers: for each moon the glows of the moons after it, at the backdrop's resolution.
    std::vector<QImage> laterGlows;
    // The layers whose soft parts follow only drivers that run round in a few steps (the nebulae,
    // the sun) keep them per step, so each step is drawn once per size.
    struct SoftStep {
      QImage backdrop;
      QImage steady;
      QRect steadyArea;
    };
    std::map<std::array<double, 2>, SoftStep> softSteps;
    double softStepsRatio = 0;  // the device pixel ratio they were drawn at
  };

  // Queues the drawing of the parts of the layer whose driver values moved since they were drawn,
  // and marks where the screen changes.
  template <typename MakePainter>
  void render(std::vector<std::function<void()>>& jobs, SkyLayer which, MakePainter make, double backdropScale);
  std::array<double, 2> keyOf(SkyLayer layer) const;
  void refreshVignette();
  // Puts the soft parts of all layers together: those under every sharp part, and those over the
  // planet (its bands, the front moons' glows).
  void refreshSoftImages();
  void compose(const QRegion& region);
  void composeZoomed(QPainter& painter);

  SkyObjects _sky;
  SkyDrivers _drivers;
  double _zoom = 1.0;
  double _vignette = 1.0;
  std::array<Layer, kSkyLayerCount> _layers;
  QImage _vignetteImage;
  double _vignetteDrawn = -1.0;
  QImage _under;  // the background and the soft parts under the sharp ones, at full resolution
  QImage _over;   // the soft parts over the planet's body
  bool _softChanged = false;
  QImage _frame;
  double _frameZoom = -1.0;
  double _frameVignette = -1.0;
  QRegion _dirty;
  std::int64_t _composedPixels = 0;
};

}  // namespace zv::splash
