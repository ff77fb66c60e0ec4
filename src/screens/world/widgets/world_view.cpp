#include "screens/world/widgets/world_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "world/world_frame.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {

WorldView::WorldView(WorldMapTestScreenState& state, QWidget* parent) : QWidget(parent), _state(state) {
  setObjectName(QStringLiteral("worldView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  _frames = _state.frameCount.addListener([this] { refreshFrame(); });
  _changes = _state.addListener([this] { refresh(); });
}

WorldView::~WorldView() = default;

void WorldView::refreshFrame() {
  // What moves (the people, the dust, the ground under a walk) moves a few pixels a frame: the
  // picture follows it at the slower pace, and the frames between are left to the next. A whole
  // picture of a walk costs several milliseconds, twice as many at every frame.
  const std::int64_t sinceDrawn = _state.lastElapsedUs && _drawnAtUs ? *_state.lastElapsedUs - *_drawnAtUs : -1;
  const bool early = _painter.hasFrame() && _state.viewSize == _drawnView && sinceDrawn >= 0 && sinceDrawn < kFrameUs;
  if (early) {
    _behind = true;
    return;
  }
  refresh();
}

void WorldView::refresh() {
  if (!isVisible() || !_state.zone) return;
  _behind = false;
  _drawnAtUs = _state.lastElapsedUs;
  _drawnView = _state.viewSize;
  const WorldFrameInput input{
      .zone = *_state.zone,
      .scene = _state.scene,
      .dust = _state.dust,
      .npcs = _state.npcs,
      .showCollision = _state.showCollision,
      .flags = _state.world.flags,
      .vars = _state.world.vars,
      .time = timeOfDayOf(*_state.zone, _state.world.vars),
  };
  const Size view{static_cast<double>(width()), static_cast<double>(height())};
  const Hd2dPainter::Redrawn redrawn = _painter.update(buildWorldFrame(input, view), devicePixelRatioF());
  QRegion changed = redrawn.changed + _painter.dustRegion();
  // The picture stays whole beneath a panel, for when the panel goes; only the paint is left out.
  if (_hidden) changed -= _hidden();
  update(changed);
}

void WorldView::paintEvent(QPaintEvent* event) {
  // A paint between two frames of the slower pace shows the world as it stands now.
  if (_behind) refresh();
  QPainter painter(this);
  if (!_painter.hasFrame()) {
    painter.fillRect(rect(), Qt::black);
  } else {
    _painter.paint(painter, event->region());
  }
  painter.end();
  if (_onPainted) _onPainted();
}

void WorldView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _state.viewSize = {static_cast<double>(width()), static_cast<double>(height())};
  refresh();
}

void WorldView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void WorldView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  event->accept();
}

void WorldView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) return QWidget::mouseReleaseEvent(event);
  _pressed = false;
  event->accept();
  const QPointF at = event->position();
  if (rect().contains(at.toPoint())) _state.onTapWorld({at.x(), at.y()});
}

}  // namespace zv::world
