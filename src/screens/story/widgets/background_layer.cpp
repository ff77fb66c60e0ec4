/*
 * Paints the backdrop as a stack of layers, each with one background and its own animation.
 * setBackgroundId turns the present layers into outgoing ones, pushes an incoming layer on top and
 * starts a frame callback, which drops finished layers and repaints until one is left. lookOf
 * turns animation progress into opacity or shift, for paintEvent and shownLayers alike. The last
 * layer counts as the background shown, so the list must not become empty; dropFinished keeps to
 * this by removing outgoing layers alone.
 */
#include "screens/story/widgets/background_layer.h"

#include <QByteArray>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "screens/story/widgets/parent_fill.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"

namespace zv {

struct BackgroundLayer::Layer {
  Layer(Scheduler& scheduler, std::int64_t durationMs, std::optional<std::string> backgroundId)
      : id(std::move(backgroundId)), key(backgroundKey(id)), switching(scheduler, durationMs) {
    // With no id, no asset path, no bytes or an SVG that does not parse, picture stays null and
    // the layer shows its gradient alone.
    if (!id) return;
    const std::optional<std::string> asset = backgroundAssetPath(*id);
    if (!asset) return;
    const auto bytes = AssetBundle::instance().loadBytes(*asset);
    if (!bytes || bytes->empty()) return;
    auto vector = std::make_unique<QSvgRenderer>(
        QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
    if (vector->isValid()) picture = std::move(vector);
  }

  // Must stay declared before key: members are initialised in declaration order, and key is
  // computed from this one after the argument has been moved into it.
  std::optional<std::string> id;
  std::string key;
  std::unique_ptr<QSvgRenderer> picture;
  // The picture drawn once at the widget's size.
  QImage drawn;
  AnimationDriver switching;
  bool incoming = true;
};

BackgroundLayer::BackgroundLayer(std::optional<std::string> backgroundId, FrameTicker& frames,
                                 BackgroundTransition transition, std::int64_t transitionDurationMs, QWidget* parent)
    : QWidget(parent), _frames(frames), _transition(transition), _durationMs(transitionDurationMs) {
  setObjectName(QStringLiteral("backgroundLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  new ParentFill(*this);
  // The first background is simply there: only a change switches.
  auto first = std::make_unique<Layer>(frames.scheduler(), _durationMs, std::move(backgroundId));
  first->switching.reset(1.0);
  _layers.push_back(std::move(first));
}

// Defined here because Layer is incomplete in the header, and destroying the unique_ptrs needs the
// full type.
BackgroundLayer::~BackgroundLayer() = default;

const std::string& BackgroundLayer::shownKey() const { return _layers.back()->key; }

bool BackgroundLayer::hasPicture() const { return _layers.back()->picture != nullptr; }

void BackgroundLayer::setBackgroundId(std::optional<std::string> backgroundId) {
  // Compares with the newest layer, even in mid-switch. Going from A to B and quickly back to A
  // therefore stacks a second A over the outgoing A and B.
  if (backgroundKey(backgroundId) == shownKey()) return;
  auto next = std::make_unique<Layer>(_frames.scheduler(), _durationMs, std::move(backgroundId));
  // Without a transition the stack is replaced at once. A frame callback left from an earlier
  // switch finds a single layer on its next run and releases itself.
  if (_transition == BackgroundTransition::none || _durationMs <= 0) {
    next->switching.reset(1.0);
    _layers.clear();
    _layers.push_back(std::move(next));
    update();
    return;
  }
  for (auto& layer : _layers) {
    layer->incoming = false;
    layer->switching.reverse();
  }
  next->switching.forward();
  _layers.push_back(std::move(next));
  _frame = _frames.addFrameCallback([this](std::int64_t) {
    dropFinished();
    update();
    if (!isSwitching()) _frame = {};
  });
  update();
}

void BackgroundLayer::dropFinished() {
  std::erase_if(
      _layers, [](const std::unique_ptr<Layer>& layer) { return !layer->incoming && layer->switching.value() <= 0.0; });
}

// Incoming progress runs up from 0 and outgoing progress down to 0, so one formula per transition
// serves both. In an 800 pixel wide widget, slideFromRight at a curved value of 0.25 shifts the
// layer by 0.75 * 800 = 600 pixels.
BackgroundLayer::ShownLayer BackgroundLayer::lookOf(const Layer& layer) const {
  const double value = layer.switching.value();
  double curved = layer.incoming ? curves::kEaseIn.transform(value) : curves::kEaseOut.transform(value);
  ShownLayer look{layer.key, 1.0, 0.0, layer.incoming};
  switch (_transition) {
    case BackgroundTransition::none:
      break;
    case BackgroundTransition::smoothFade:
      // Eases the already curved value a second time, which is what sets this case apart from the
      // plain fade.
      curved = curves::kEaseInOut.transform(curved);
      look.opacity = curved;
      break;
    case BackgroundTransition::fade:
      look.opacity = curved;
      break;
    case BackgroundTransition::slideFromRight:
      look.offsetX = (1.0 - curved) * width();
      break;
    case BackgroundTransition::slideFromLeft:
      look.offsetX = -(1.0 - curved) * width();
      break;
  }
  return look;
}

std::vector<BackgroundLayer::ShownLayer> BackgroundLayer::shownLayers() const {
  std::vector<ShownLayer> shown;
  for (const auto& layer : _layers) {
    // Being const, this skips finished outgoing layers instead of dropping them, so the result
    // matches what paintEvent would draw.
    if (!layer->incoming && layer->switching.value() <= 0.0) continue;
    shown.push_back(lookOf(*layer));
  }
  return shown;
}

void BackgroundLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (auto& layer : _layers) layer->drawn = QImage();
}

void BackgroundLayer::paintLayer(QPainter& painter, Layer& layer) {
  const BackgroundGradient gradient = backgroundGradientFor(layer.id);
  QLinearGradient backdrop(0, 0, 0, height());
  backdrop.setColorAt(0, QColor::fromRgba(gradient.top));
  backdrop.setColorAt(1, QColor::fromRgba(gradient.bottom));
  painter.fillRect(rect(), backdrop);
  if (layer.picture == nullptr) return;
  const double ratio = devicePixelRatioF();
  // The cache is kept in device pixels: 800x600 at a ratio of 1.5 gives a 1200x900 image.
  // Comparing sizes also redraws it when the ratio changes without a resize.
  const QSize pixels = size() * ratio;
  if (layer.drawn.size() != pixels) {
    layer.drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.drawn.setDevicePixelRatio(ratio);
    layer.drawn.fill(Qt::transparent);
    QPainter picture(&layer.drawn);
    picture.setRenderHint(QPainter::Antialiasing);
    const QSizeF own = layer.picture->viewBoxF().size();
    const SceneRect cover = coverRect(own.width(), own.height(), width(), height());
    layer.picture->render(&picture, QRectF(cover.left, cover.top, cover.width, cover.height));
  }
  painter.drawImage(QPointF(0, 0), layer.drawn);
}

void BackgroundLayer::paintEvent(QPaintEvent*) {
  // Repaints also come from outside the frame callback, so finished layers are dropped here too.
  dropFinished();
  QPainter painter(this);
  // WA_OpaquePaintEvent tells Qt not to clear the widget first, so this fill must cover it before
  // layers that may be translucent or shifted aside.
  painter.fillRect(rect(), Qt::black);
  for (auto& layer : _layers) {
    const ShownLayer look = lookOf(*layer);
    if (look.opacity <= 0) continue;
    painter.save();
    painter.setOpacity(look.opacity);
    painter.translate(look.offsetX, 0);
    paintLayer(painter, *layer);
    painter.restore();
  }
  const QPointF centre = QRectF(rect()).center();
  const double radius = kVignetteRadiusFactor * std::min(width(), height());
  // An empty widget has no radius to build a gradient from. Beyond the radius, the gradient goes
  // on with the colour of its last stop, which darkens the corners.
  if (radius <= 0) return;
  QRadialGradient vignette(centre, radius);
  vignette.setColorAt(0, Qt::transparent);
  for (const VignetteStop& stop : kVignetteStops) vignette.setColorAt(stop.at, withAlpha(Qt::black, stop.blackOpacity));
  painter.fillRect(rect(), vignette);
}

}  // namespace zv
