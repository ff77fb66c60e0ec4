#include "vfx/painting/vfx_renderer.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "widgets/frame_ticker.h"

namespace zv {

VfxRenderer::VfxRenderer(VfxController& controller, FrameTicker& ticker, QWidget* parent)
    : QWidget(parent), _controller(controller), _ticker(ticker) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

VfxRenderer::~VfxRenderer() = default;

void VfxRenderer::setCellMapping(std::function<QPointF(int row, int col)> tileToScreen, QSizeF cellSize) {
  _tileToScreen = std::move(tileToScreen);
  _cellSize = cellSize;
}

QPointF VfxRenderer::cellCentre(const Position& cell) const {
  const QPointF corner = _tileToScreen ? _tileToScreen(cell.row, cell.col) : QPointF();
  return corner + QPointF(_cellSize.width() / 2, _cellSize.height() / 2);
}

void VfxRenderer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_started.isActive()) follow();
}

void VfxRenderer::follow() {
  _started = _controller.onEffectStarted().listen([this](const VfxInstance& instance) { onEffectStarted(instance); });
  _ended = _controller.onEffectEnded().listen([this](const std::string& id) { onEffectEnded(id); });
  _screenEffects =
      _controller.onScreenEffect().listen([this](const VfxScreenConfig& config) { onScreenEffect(config); });
}

void VfxRenderer::onEffectStarted(const VfxInstance& instance) {
  const auto screenPoint = [this](const std::optional<Position>& cell) -> std::optional<VfxScreenPoint> {
    if (!cell) return std::nullopt;
    const QPointF centre = cellCentre(*cell);
    return VfxScreenPoint{centre.x(), centre.y()};
  };
  VfxInstance placed = instance.withScreenPositions(screenPoint(instance.source), screenPoint(instance.target));
  std::vector<VfxParticleSystem> systems =
      instance.definition ? VfxEffectState::particleSystemsFor(*instance.definition) : std::vector<VfxParticleSystem>{};
  VfxEffectState state{std::move(placed), std::move(systems)};
  const std::optional<QRectF> bounds = VfxPainter::paintedBounds(state);
  const std::optional<QRect> box = bounds ? std::optional<QRect>(bounds->toAlignedRect()) : std::nullopt;
  // An effect started again under the same id repaints where the old one drew too.
  if (const auto old = _effectBoxes.find(instance.id); old != _effectBoxes.end()) repaintEffect(old->second);
  _effects.insert_or_assign(instance.id, std::move(state));
  _effectBoxes.insert_or_assign(instance.id, box);
  updateTicking();
  repaintEffect(box);
}

void VfxRenderer::onEffectEnded(const std::string& id) {
  if (_effects.erase(id) == 0) return;
  const auto box = _effectBoxes.find(id);
  if (box != _effectBoxes.end()) {
    repaintEffect(box->second);
    _effectBoxes.erase(box);
  } else {
    update();
  }
  updateTicking();
}

void VfxRenderer::repaintEffect(const std::optional<QRect>& box) {
  if (!box) {
    update();
  } else if (!box->isEmpty()) {
    update(*box);
  }
}

std::optional<QRegion> VfxRenderer::frameRegion() const {
  const std::optional<QColor> flash = flashColor();
  // A flash faded out for the rest of its shake draws nothing: only the frame after its last one
  // repaints the whole layer, to clear it.
  if ((flash && flash->alpha() > 0) || _flashAsked) return std::nullopt;
  QRegion region;
  for (const auto& [id, box] : _effectBoxes) {
    if (!box) return std::nullopt;
    region += *box;
  }
  return region;
}

void VfxRenderer::onScreenEffect(const VfxScreenConfig& config) {
  _screen = config;
  _screenElapsed = 0;
  updateTicking();
  update();
}

// The effects move every frame, but each only within its own box: the frame repaints those boxes,
// not the board beneath the whole layer. Their boxes hold them from start to end, so a box
// repainted this frame also clears what the effect drew there last frame.
void VfxRenderer::onFrame() {
  const std::optional<QColor> flash = flashColor();
  if (const std::optional<QRegion> region = frameRegion()) {
    update(*region);
  } else {
    update();
  }
  _flashAsked = flash && flash->alpha() > 0;
  if (!_screen) return;
  _screenElapsed += kScreenStep;
  if (_screenElapsed > _screen->flashDuration + _screen->shakeDuration) {
    _screen.reset();
    _screenElapsed = 0;
    updateTicking();
  }
}

void VfxRenderer::updateTicking() {
  // Nothing moves while no effect runs and no flash is held, so no frame is asked for.
  if (_effects.empty() && !_screen) {
    _frames.cancel();
    return;
  }
  if (!_frames.isActive()) _frames = _ticker.addFrameCallback([this](std::int64_t) { onFrame(); });
}

std::optional<QColor> VfxRenderer::flashColor() const {
  // A flash without a length has nothing to fade through and shows nothing.
  if (!_screen || !_screen->flash || _screen->flashDuration <= 0) return std::nullopt;
  const double fade = 1 - std::clamp(_screenElapsed / _screen->flashDuration, 0.0, 1.0);
  QColor color = QColor::fromRgba(_screen->flashColor.value_or(kOpaqueWhite));
  color.setAlphaF(static_cast<float>(std::clamp(_screen->flashIntensity * fade, 0.0, 1.0)));
  return color;
}

void VfxRenderer::paintEvent(QPaintEvent*) {
  const std::optional<QColor> flash = flashColor();
  if (_effects.empty() && !flash) return;
  QPainter painter(this);
  if (!_effects.empty()) {
    ++_paintersMade;
    VfxPainter effects(_effects, _ticker.scheduler().epochMicros(), _clock, _random);
    effects.paint(painter);
  }
  if (flash && flash->alpha() > 0) painter.fillRect(rect(), *flash);
}

}  // namespace zv
