/*
 * Draws the overlays of the units on the board and repaints them as they move. Controller
 * notifications and new inputs lead to rebuild, which collects the overlays of the units the
 * viewer may see, with a placement for each unit. While something is shown and time is not held, a
 * frame callback repaints only the boxes the overlays cover now and covered last frame. The time
 * used for those boxes and for painting comes from shownAtMs, so both agree on the step of the
 * loop.
 */
#include "vfx/painting/unit_overlay_renderer.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "vfx/unit_overlay_controller.h"
#include "widgets/frame_ticker.h"

namespace zv {

UnitOverlayRenderer::UnitOverlayRenderer(UnitOverlayController& controller, FrameTicker& ticker, QWidget* parent)
    : QWidget(parent), _controller(&controller), _ticker(ticker), _scheduler(ticker.scheduler()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  _controllerListener = _controller->addListener([this] { onControllerChanged(); });
}

UnitOverlayRenderer::~UnitOverlayRenderer() = default;

void UnitOverlayRenderer::setController(UnitOverlayController& controller) {
  if (&controller == _controller) return;
  _controllerListener = controller.addListener([this] { onControllerChanged(); });
  _controller = &controller;
  rebuild();
}

void UnitOverlayRenderer::setInputs(UnitOverlayRendererInputs inputs) {
  _inputs = std::move(inputs);
  rebuild();
}

void UnitOverlayRenderer::onControllerChanged() {
  // One rebuild for every notification of a step: a sync from the game state notifies once per
  // change it makes.
  if (_pendingRebuild.isActive()) return;
  _pendingRebuild = Timer(_scheduler, _scheduler.startTimer(0, [this] { rebuild(); }));
}

// Concealment is tested first and hides a unit even from its owner. Without a viewing player or a
// set of visible positions, all other units are shown.
bool UnitOverlayRenderer::isShownTo(const UnitOnBoard& unit, const UnitOverlayRendererInputs& inputs) {
  if (inputs.concealedUnitIds && inputs.concealedUnitIds->contains(unit.instanceId)) return false;
  if (!inputs.viewingPlayer || !inputs.visiblePositions) return true;
  if (unit.owner == inputs.viewingPlayer) return true;
  return inputs.visiblePositions->contains(unit.position);
}

QPointF UnitOverlayRenderer::screenPositionFor(const UnitOnBoard& unit, const UnitOverlayRendererInputs& inputs) {
  if (!inputs.tileToScreen) return {};
  const auto walking = inputs.animatingPositions.find(unit.instanceId);
  if (walking == inputs.animatingPositions.end()) return inputs.tileToScreen(unit.position.row, unit.position.col);
  // Blends between neighbouring tiles. At row 2.25, column 3.5 the base is tile (2, 3), and x goes
  // half the way to tile (2, 4) while y goes a quarter of the way to tile (3, 3). On a whole row
  // or column floor and ceil agree, so that offset is 0.
  const VisualPosition v = walking->second;
  const int r0 = static_cast<int>(std::floor(v.row));
  const int c0 = static_cast<int>(std::floor(v.col));
  const QPointF p = inputs.tileToScreen(r0, c0);
  const QPointF right = inputs.tileToScreen(r0, static_cast<int>(std::ceil(v.col)));
  const QPointF down = inputs.tileToScreen(static_cast<int>(std::ceil(v.row)), c0);
  return {p.x() + (right.x() - p.x()) * (v.col - c0), p.y() + (down.y() - p.y()) * (v.row - r0)};
}

void UnitOverlayRenderer::rebuild() {
  // This rebuild already covers what a waiting one would do, so a direct call such as from
  // setInputs does not lead to a second.
  _pendingRebuild.cancel();
  ++_rebuilds;
  // What the overlays drew before, for the repaint below.
  const std::optional<QRegion> before = frameRegion();
  _shown.clear();
  _placements.clear();
  for (const UnitRef& unit : _inputs.units) {
    if (!unit || !isShownTo(*unit, _inputs)) continue;
    for (UnitOverlay& overlay : _controller->getOverlaysForUnit(unit->instanceId)) {
      // The key is copied out first, because the overlay that holds it is moved from on the next
      // line.
      std::string key = overlay.key;
      _shown.insert_or_assign(std::move(key), std::move(overlay));
      _placements.insert_or_assign(unit->instanceId,
                                   OverlayUnitPlacement{screenPositionFor(*unit, _inputs), unit->position,
                                                        QSize(std::max(1, unit->width), std::max(1, unit->height))});
    }
  }
  updateTicking();
  // A board's build rebuilds the maps at every notification, mostly to the same overlays in the
  // same places: only the boxes of the overlays before and after are repainted, not the board.
  const std::optional<QRegion> after = frameRegion();
  // A missing region means that some box is not known or no frame was recorded yet, so the whole
  // layer is repainted.
  if (!before || !after || !_lastFrameRegion) {
    update();
  } else {
    update(*before | *after | *_lastFrameRegion);
  }
  _lastFrameRegion = after;
}

void UnitOverlayRenderer::setHeld(bool held) {
  if (held == isHeld()) return;
  if (held) {
    // Freezes the time shown at this moment, so later paints repeat the same step. On release the
    // overlays jump to the clock's time rather than go on from where they stopped.
    _heldAtMs = shownAtMs();
  } else {
    _heldAtMs.reset();
  }
  updateTicking();
  repaintFrame();
}

std::int64_t UnitOverlayRenderer::shownAtMs() const { return _heldAtMs ? *_heldAtMs : _scheduler.epochMicros() / 1000; }

void UnitOverlayRenderer::updateTicking() {
  if (_shown.empty() || isHeld()) {
    _frames.cancel();
    return;
  }
  if (!_frames.isActive()) _frames = _ticker.addFrameCallback([this](std::int64_t) { repaintFrame(); });
}

std::optional<QRegion> UnitOverlayRenderer::frameRegion() const {
  const std::int64_t now = shownAtMs();
  QRegion region;
  for (const auto& [key, overlay] : _shown) {
    if (overlay.value < 1) continue;
    const auto placement = _placements.find(overlay.unitId);
    if (placement == _placements.end()) continue;
    const QRectF bounds = MultiUnitOverlayPainter::paintedBounds(overlay, placement->second, _inputs.cellSize, now);
    // One overlay without known bounds makes the whole answer unknown, since a partial region
    // could leave old pixels standing.
    if (bounds.isNull()) return std::nullopt;
    // Rounds outwards, so a box from 10.2 to 19.7 covers 10 to 20 and no partly covered edge pixel
    // is missed.
    region += bounds.toAlignedRect();
  }
  return region;
}

// The overlays move every frame, but each only within its own box about its unit: the frame
// repaints those boxes (and last frame's), not the board beneath the whole layer.
void UnitOverlayRenderer::repaintFrame() {
  const std::optional<QRegion> now = frameRegion();
  if (!now || !_lastFrameRegion) {
    update();
  } else {
    update(*now | *_lastFrameRegion);
  }
  _lastFrameRegion = now;
}

void UnitOverlayRenderer::paintEvent(QPaintEvent* event) {
  if (_shown.empty()) return;
  QPainter painter(this);
  ++_paintersMade;
  MultiUnitOverlayPainter overlays(_shown, _placements, shownAtMs(), _inputs.cellSize);
  overlays.setPictureCache(&_pictures);
  // Only a partial repaint passes its region on; a full one has nothing to leave out.
  if (event->region() != QRegion(rect())) overlays.setExposed(event->region());
  overlays.paint(painter, size());
}

void UnitOverlayRenderer::hideEvent(QHideEvent* event) {
  // A hidden layer gives its pictures back; they are made again once it paints.
  _pictures.clear();
  QWidget::hideEvent(event);
}

}  // namespace zv
