#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "screens/splash/splash_sky.h"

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
// its rim. Each layer is kept as an image and drawn again only when one of its own driver values
// changes, so the slow orbit never redraws the star field; the wide soft glows of a layer are kept
// at a fraction of the resolution. The layers due at one paint are drawn side by side on the
// application's thread pool. It lets the pointer through to the screen.
class SplashSkyView final : public QWidget {
 public:
  static constexpr QRgb kBackground = 0xFF030308;

  explicit SplashSkyView(SkyObjects sky, QWidget* parent = nullptr);

  const SkyObjects& sky() const { return _sky; }
  const SkyDrivers& drivers() const { return _drivers; }
  // The setters only hold the values: the splash screen paints the sky at its own pace.
  void setDrivers(const SkyDrivers& drivers);
  // The whole sky scaled about the centre (1 at rest).
  void setZoom(double zoom);
  double zoom() const { return _zoom; }
  // The vignette's radius as a share of the shorter side (1 at rest).
  void setVignette(double radiusFactor);
  double vignette() const { return _vignette; }

  // Brings every layer up to date with the drivers; painting does it too.
  void refreshLayers();
  // How many times a layer has been drawn since the widget was made.
  int redrawCount(SkyLayer layer) const { return _layers[static_cast<std::size_t>(layer)].redraws; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layer {
    QImage backdrop;  // the whole screen at `backdropScale`
    QImage detail;    // full resolution, covering `detailArea`
    QRect detailArea;
    std::array<double, 2> key{};
    bool valid = false;
    int redraws = 0;
  };

  // Queues the layer's drawing when one of its drivers moved since it was last drawn.
  template <typename Painter>
  void render(std::vector<std::function<void()>>& jobs, SkyLayer which, Painter painter, double backdropScale);
  std::array<double, 2> keyOf(SkyLayer layer) const;
  void refreshVignette();

  SkyObjects _sky;
  SkyDrivers _drivers;
  double _zoom = 1.0;
  double _vignette = 1.0;
  std::array<Layer, kSkyLayerCount> _layers;
  QImage _vignetteImage;
  double _vignetteDrawn = -1.0;
};

}  // namespace zv::splash
