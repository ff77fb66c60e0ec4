/*
 * Shows a child widget through a movable, zoomable window by placing it in a graphics scene. A
 * content point p appears at offset + p * zoom in the viewport. Drags, wheel turns, held keys and
 * the scrollbars each work out a new offset or zoom, clamp it, and finish in `_syncCam()`, which
 * moves the scene item and then notifies the scrollbars through the shared pose. The surface also
 * decides whether a left press was a tap for the child or a pan. The view's own scrolling is
 * switched off, so the scene item's position and scale are the only transform.
 */
#include "screens/match/widgets/board_camera_viewport.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "widgets/frame_ticker.h"

namespace zv {

namespace {

constexpr std::array<int, 8> kBoardCameraPanKeys{Qt::Key_W,  Qt::Key_A,    Qt::Key_S,    Qt::Key_D,
                                                 Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};

bool boardCameraIsPanKey(int key) {
  return std::find(kBoardCameraPanKeys.begin(), kBoardCameraPanKeys.end(), key) != kBoardCameraPanKeys.end();
}

// Both extents are in viewport pixels, so content is already scaled. A viewport of 800 over
// content of 1200 allows offsets from -400 to 0, which leaves no gap at either edge. Content of
// 600 has no such range and is centred at 100 instead.
double boardCameraClampAxis(double offset, double viewport, double content) {
  if (content > viewport) return std::clamp(offset, viewport - content, 0.0);
  return (viewport - content) / 2;
}

// A clamp whose range inverts gives its lower bound.
double boardCameraSafeClamp(double value, double low, double high) {
  // `std::clamp` is undefined when its bounds are reversed, so this case has to be caught first.
  if (high < low) return low;
  return std::clamp(value, low, high);
}

}  // namespace

// --- The math ---------------------------------------------------------------------------------

QPointF BoardCameraMath::clamp(QPointF offset, QSizeF viewport, QSizeF content) {
  return {boardCameraClampAxis(offset.x(), viewport.width(), content.width()),
          boardCameraClampAxis(offset.y(), viewport.height(), content.height())};
}

// The point is in scaled content coordinates. With a viewport of 800 and content of 1200, point
// 700 gives offset -300 and sits in the middle; point 100 would give 300 and is clamped to 0, so
// it appears left of the middle.
QPointF BoardCameraMath::centerOn(QPointF point, QSizeF viewport, QSizeF content) {
  return clamp(QPointF(viewport.width() / 2 - point.x(), viewport.height() / 2 - point.y()), viewport, content);
}

// --- The content item -------------------------------------------------------------------------

// The child as an item of the scene. It takes every press it is given, as a widget window does, so
// that the release reaches the cell that was pressed although the cell itself ignores presses.
class BoardCameraProxy final : public QGraphicsProxyWidget {
 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    QGraphicsProxyWidget::mousePressEvent(event);
    // Must follow the base call, which passes the press to the widget and can leave the event
    // ignored. The scene makes an item the mouse grabber only if the press ends up accepted.
    event->accept();
  }
};

// --- The drag surface -------------------------------------------------------------------------

// The clipped area the content is drawn on, moved and scaled as the camera says. A press waits for
// its release: without movement it reaches the content as a tap, with movement it was a drag and
// panned instead. Hovering, other buttons and releases reach the content as they come.
class BoardCameraSurface final : public QGraphicsView {
 public:
  BoardCameraSurface(BoardCameraViewport& camera, QGraphicsScene* scene)
      : QGraphicsView(scene, &camera), _camera(camera) {
    setObjectName(QStringLiteral("boardCameraSurface"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the switched-off scrollbars and anchors and a scene rect as large as the
    // viewport, this makes scene and viewport coordinates coincide, which `_syncCam` relies on
    // when it uses the offset as a scene position.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // Keeps the keyboard focus on the camera, whose key handlers do the panning.
    setFocusPolicy(Qt::NoFocus);
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is down, and the content would get no
    // hovering.
    viewport()->setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Any button gives the camera the keyboard, so that the pan keys work after a click on the
    // board.
    _camera.setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
      QGraphicsView::mousePressEvent(event);
      return;
    }
    // Everything needed to replay the press later is kept, since the event object does not outlive
    // this call.
    _press = Press{event->position(), event->globalPosition(), event->modifiers()};
    _last = event->position();
    _dragging = false;
    event->accept();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // The button state is tested too, so if a release never arrived, later moves without the
    // button count as hovering, not as a pan.
    if (_press && (event->buttons() & Qt::LeftButton)) {
      const QPointF at = event->position();
      if (!_dragging) {
        const QPointF moved = at - _press->position;
        // Tests the larger axis distance, not the diagonal. Until it passes the slop the move is
        // swallowed, so the content sees neither a hover nor a drag.
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) <= BoardCameraViewport::kDragSlop) return;
        _dragging = true;
      }
      // `_last` still holds the press position when the slop is passed, so the first delta
      // includes the slop distance. A press at x = 100 whose first move beyond the slop is at 120
      // pans by 20, and the content stays under the pointer.
      const QPointF delta = at - _last;
      _last = at;
      _camera._onPanUpdate(delta);
      return;
    }
    QGraphicsView::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !_press) {
      QGraphicsView::mouseReleaseEvent(event);
      return;
    }
    // The state is copied and cleared before anything is sent on, so code run by the tap finds no
    // press pending.
    const Press press = *_press;
    const bool dragged = _dragging;
    _press.reset();
    _dragging = false;
    if (dragged) return;
    // The content gets press and release back to back, the press at its original place, so a small
    // movement within the slop does not change which cell is pressed.
    QMouseEvent down(QEvent::MouseButtonPress, press.position, press.global, Qt::LeftButton, Qt::LeftButton,
                     press.modifiers);
    QGraphicsView::mousePressEvent(&down);
    QGraphicsView::mouseReleaseEvent(event);
  }

  // A turn of 120 away from the user arrives as -120. The base class is not called, so the view
  // does not also scroll by itself.
  void wheelEvent(QWheelEvent* event) override {
    // Qt counts a turn away from the user as positive; the camera takes scroll deltas, towards
    // the user positive.
    _camera._onPointerSignal(-event->angleDelta().y());
    event->accept();
  }

 private:
  struct Press {
    QPointF position;
    QPointF global;
    Qt::KeyboardModifiers modifiers;
  };

  BoardCameraViewport& _camera;
  std::optional<Press> _press;
  QPointF _last;
  bool _dragging = false;
};

// --- The scrollbars ---------------------------------------------------------------------------

_PanScrollbar::_PanScrollbar(Qt::Orientation axis, const BoardCameraPose& cam, double contentExtent,
                             double viewportExtent, std::function<void(double)> onScroll, QWidget* parent)
    : QWidget(parent),
      _axis(axis),
      _cam(cam),
      _contentExtent(contentExtent),
      _viewportExtent(viewportExtent),
      _onScroll(std::move(onScroll)) {
  setObjectName(axis == Qt::Horizontal ? QStringLiteral("boardCameraHorizontalBar")
                                       : QStringLiteral("boardCameraVerticalBar"));
  // A hidden bar still lies over the surface as a widget; making it transparent to the mouse lets
  // clicks through to the content. The state is refreshed with each pose change because zooming
  // alone can show or hide the bar.
  _listener = _cam.addListener([this] {
    setAttribute(Qt::WA_TransparentForMouseEvents, !isShown());
    update();
  });
  // The listener runs only on a notification, so the initial state is set here.
  setAttribute(Qt::WA_TransparentForMouseEvents, !isShown());
}

void _PanScrollbar::setExtents(double contentExtent, double viewportExtent) {
  _contentExtent = contentExtent;
  _viewportExtent = viewportExtent;
  setAttribute(Qt::WA_TransparentForMouseEvents, !isShown());
  update();
}

// The stored content extent is unscaled; the viewport extent is in pixels already.
double _PanScrollbar::scaledContent() const { return _contentExtent * _cam.zoom; }

// An overflow of up to `kFitSlack` still counts as fitting.
bool _PanScrollbar::isShown() const { return scaledContent() > _viewportExtent + kFitSlack; }

// The thumb takes the same share of the track as the viewport takes of the content. A viewport of
// 800 over scaled content of 1600 gives 800 * 800 / 1600 = 400. Far larger content stops at
// `kMinThumb`, which also wins if the track itself is shorter than that.
double _PanScrollbar::thumbLength() const {
  const double scaled = scaledContent();
  if (scaled <= 0) return _viewportExtent;
  return boardCameraSafeClamp(_viewportExtent * _viewportExtent / scaled, kMinThumb, _viewportExtent);
}

double _PanScrollbar::thumbStart() const {
  const double overflow = scaledContent() - _viewportExtent;
  if (overflow <= 0) return 0;
  const double offset = _axis == Qt::Horizontal ? _cam.offset.x() : _cam.offset.y();
  // The offset runs from 0 down to -overflow, hence the sign. With overflow 800, offset -400 gives
  // 0.5, and a thumb of 400 on a track of 800 starts at 200.
  const double fraction = std::clamp(-offset / overflow, 0.0, 1.0);
  return fraction * (_viewportExtent - thumbLength());
}

double _PanScrollbar::along(QPointF point) const { return _axis == Qt::Horizontal ? point.x() : point.y(); }

void _PanScrollbar::paintEvent(QPaintEvent*) {
  if (!isShown()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 51));
  painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  const double start = thumbStart();
  const double length = thumbLength();
  const QRectF thumb =
      _axis == Qt::Horizontal ? QRectF(start, 0, length, kThickness) : QRectF(0, start, kThickness, length);
  painter.setBrush(QColor(255, 255, 255, 153));
  painter.setPen(QPen(QColor(0, 0, 0, 89), 0.5));
  // Inset by half the pen width of 0.5, so the outline stays within the thumb's rectangle.
  painter.drawRoundedRect(thumb.adjusted(0.25, 0.25, -0.25, -0.25), kCornerRadius, kCornerRadius);
}

void _PanScrollbar::mousePressEvent(QMouseEvent* event) {
  const double at = along(event->position());
  const double start = thumbStart();
  // Only the thumb can be grabbed; a press elsewhere on the track neither jumps nor pages.
  if (!isShown() || event->button() != Qt::LeftButton || at < start || at > start + thumbLength()) {
    event->ignore();
    return;
  }
  _dragFrom = at;
  event->accept();
}

void _PanScrollbar::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragFrom) return;
  const double at = along(event->position());
  const double moved = at - *_dragFrom;
  _dragFrom = at;
  const double track = _viewportExtent - thumbLength();
  // Turns thumb travel into content travel, with the opposite sign since the content moves against
  // the thumb. With a free track of 400 and an overflow of 800, 10 pixels of thumb give -20 of
  // offset. A thumb that fills the track has no travel and would divide by zero.
  if (track > 0 && _onScroll) _onScroll(-moved / track * (scaledContent() - _viewportExtent));
}

void _PanScrollbar::mouseReleaseEvent(QMouseEvent*) { _dragFrom.reset(); }

// --- The camera -------------------------------------------------------------------------------

BoardCameraViewport::BoardCameraViewport(FrameTicker& frames, QSizeF viewportSize, QSizeF contentSize, QPointF focus,
                                         QWidget* child, QWidget* parent)
    : QWidget(parent), _frames(frames), _viewportSize(viewportSize), _contentSize(contentSize), _child(child) {
  setObjectName(QStringLiteral("BoardCamera"));
  setFocusPolicy(Qt::ClickFocus);
  _scene = new QGraphicsScene(this);
  _surface = new BoardCameraSurface(*this, _scene);
  if (child != nullptr) {
    // A proxy can embed only a widget without a parent. From here the proxy owns the child, and
    // the scene owns the proxy.
    child->setParent(nullptr);
    child->resize(contentSize.toSize());
    _proxy = new BoardCameraProxy;
    _proxy->setWidget(child);
    _scene->addItem(_proxy);
    child->show();
    _proxy->show();
  }
  // The bars keep a reference to `_cam`, which still has its initial values here; the `_syncCam()`
  // at the end brings them up to date.
  _vertical = new _PanScrollbar(
      Qt::Vertical, _cam, contentSize.height(), viewportSize.height(),
      [this](double delta) { _scrollAxis(Qt::Vertical, delta); }, this);
  _horizontal = new _PanScrollbar(
      Qt::Horizontal, _cam, contentSize.width(), viewportSize.width(),
      [this](double delta) { _scrollAxis(Qt::Horizontal, delta); }, this);

  // Starts unscaled unless the content would then leave part of the viewport bare, in which case
  // the cover zoom is used. `_coverZoom()` is capped at `kMaxZoom`, so for content with an area
  // the bounds cannot invert.
  _zoom = std::clamp(1.0, _coverZoom(), kMaxZoom);
  // `focus` is in unscaled content coordinates, so it is scaled like the content before centring.
  _offset = BoardCameraMath::centerOn(focus * _zoom, _viewportSize, _contentSize * _zoom);
  placeParts();
  _syncCam();
}

BoardCameraViewport::~BoardCameraViewport() {
  // The callback captures `this`, so it has to end before the object goes.
  _keyTicker.cancel();
  // The child goes with the scene.
  delete _surface;
  delete _scene;
}

// The focus argument is not read: a resize keeps the current view as far as the new limits allow,
// and only the constructor centres on the focus.
void BoardCameraViewport::setFields(QSizeF viewportSize, QSizeF contentSize, QPointF) {
  if (viewportSize == _viewportSize && contentSize == _contentSize) return;
  _viewportSize = viewportSize;
  _contentSize = contentSize;
  if (_child) _child->resize(contentSize.toSize());
  _vertical->setExtents(contentSize.height(), viewportSize.height());
  _horizontal->setExtents(contentSize.width(), viewportSize.width());
  // Zoom comes first because the offset's limits depend on it. A larger viewport can raise the
  // cover zoom and so enlarge the content.
  _zoom = std::clamp(_zoom, _coverZoom(), kMaxZoom);
  _offset = _clampAt(_offset, _zoom);
  placeParts();
  _syncCam();
}

// The larger of the two ratios fills both axes: a viewport of 1200 by 600 over content of 800 by
// 600 gives 1.5 and 1, so 1.5. If the cap at `kMaxZoom` cuts this short, the clamp centres the
// content on the axis that does not fill. Content without an area would divide by zero, so it gets
// 1.
double BoardCameraViewport::_coverZoom() const {
  if (_contentSize.width() <= 0 || _contentSize.height() <= 0) return 1;
  return std::min(
      kMaxZoom, std::max(_viewportSize.width() / _contentSize.width(), _viewportSize.height() / _contentSize.height()));
}

QPointF BoardCameraViewport::_clampAt(QPointF offset, double zoom) const {
  return BoardCameraMath::clamp(offset, _viewportSize, _contentSize * zoom);
}

// Must run after each change of `_offset` or `_zoom`. Both pose fields are written before the
// notification because the listeners read them at once.
void BoardCameraViewport::_syncCam() {
  if (_proxy != nullptr) {
    _proxy->setPos(_offset);
    _proxy->setScale(_zoom);
  }
  _cam.offset = _offset;
  _cam.zoom = _zoom;
  _cam.notifyListeners();
}

// Places the surface and bars by the stored viewport size, not by the widget's own.
void BoardCameraViewport::placeParts() {
  const QSize viewport = _viewportSize.toSize();
  _surface->setGeometry(QRect(QPoint(0, 0), viewport));
  _scene->setSceneRect(QRectF(QPointF(0, 0), _viewportSize));
  const int thickness = static_cast<int>(_PanScrollbar::kThickness);
  _vertical->setGeometry(viewport.width() - kBarInset - thickness, 0, thickness, viewport.height());
  _horizontal->setGeometry(0, viewport.height() - kBarInset - thickness, viewport.width(), thickness);
  // The bars overlap the surface and have to lie above it to be seen and grabbed.
  _vertical->raise();
  _horizontal->raise();
}

void BoardCameraViewport::_onPointerSignal(double scrollDeltaY) {
  const double factor = scrollDeltaY >= 0 ? 1 / kWheelFactor : kWheelFactor;
  const double zoom = std::clamp(_zoom * factor, _coverZoom(), kMaxZoom);
  // At a zoom limit a further turn changes nothing, so neither the offset nor the listeners are
  // touched.
  if (zoom == _zoom) return;
  // The content point under the viewport's centre stays put.
  const QPointF centre(_viewportSize.width() / 2, _viewportSize.height() / 2);
  // Uses the old `_zoom`, so it must precede the assignment. With centre 400, offset -200 and zoom
  // going from 1 to 1.5, the result is 400 - 600 * 1.5 = -500; content point 600 is still at 400.
  // Near an edge the clamp takes precedence and the point shifts.
  _offset = _clampAt(centre - (centre - _offset) * (zoom / _zoom), zoom);
  _zoom = zoom;
  _syncCam();
}

void BoardCameraViewport::_onPanUpdate(QPointF delta) {
  _offset = _clampAt(_offset + delta, _zoom);
  _syncCam();
}

// Returns whether the key was used; the callers pass other keys to the base class. Repeats of a
// pan key count as used, so they are not passed on either.
bool BoardCameraViewport::_onKey(QKeyEvent* event) {
  const int key = event->key();
  if (!boardCameraIsPanKey(key)) return false;
  // Held keys repeat; only the first press and the last release count.
  if (event->isAutoRepeat()) return true;
  if (event->type() == QEvent::KeyPress) {
    _heldKeys.insert(key);
    // One ticker serves all held keys, and a second key joins the running one. Clearing
    // `_lastTick` makes the first tick a mere starting point.
    if (!_keyTicker.isActive()) {
      _lastTick.reset();
      _keyTicker = _frames.addFrameCallback(
          [this](std::int64_t elapsedMs) { _onKeyTick(static_cast<double>(elapsedMs) / 1000.0); });
    }
  } else if (event->type() == QEvent::KeyRelease) {
    _heldKeys.erase(key);
    if (_heldKeys.empty()) stopKeyTicker();
  }
  return true;
}

void BoardCameraViewport::_onKeyTick(double elapsedSeconds) {
  double dt = 0;
  // The first tick has no predecessor and gives 0. Later ones are capped, so a stalled frame does
  // not turn into one long jump.
  if (_lastTick) dt = std::clamp(elapsedSeconds - *_lastTick, 0.0, kMaxTickSeconds);
  _lastTick = elapsedSeconds;
  if (dt <= 0 || _heldKeys.empty()) return;
  const auto held = [this](int key) { return _heldKeys.contains(key); };
  // The view moves towards the pressed side, so the content moves the other way.
  const double dx = (held(Qt::Key_A) || held(Qt::Key_Left) ? 1 : 0) - (held(Qt::Key_D) || held(Qt::Key_Right) ? 1 : 0);
  const double dy = (held(Qt::Key_W) || held(Qt::Key_Up) ? 1 : 0) - (held(Qt::Key_S) || held(Qt::Key_Down) ? 1 : 0);
  if (dx == 0 && dy == 0) return;
  // Scaling by the elapsed time keeps the speed independent of the frame rate. Each axis moves at
  // the full `kPanSpeed`, so a diagonal covers more ground than a straight pan.
  const QPointF next = _clampAt(_offset + QPointF(dx, dy) * dt * kPanSpeed, _zoom);
  // At the content's edge a held key goes on ticking without moving the scene item or repainting
  // the bars.
  if (next == _offset) return;
  _offset = next;
  _syncCam();
}

void BoardCameraViewport::_scrollAxis(Qt::Orientation axis, double delta) {
  QPointF moved = _offset;
  if (axis == Qt::Horizontal) {
    moved.rx() += delta;
  } else {
    moved.ry() += delta;
  }
  // The bars send a plain offset change and know no limits; the clamp here holds them to the same
  // range as the other inputs.
  moved = _clampAt(moved, _zoom);
  if (moved == _offset) return;
  _offset = moved;
  _syncCam();
}

void BoardCameraViewport::stopKeyTicker() {
  _keyTicker.cancel();
  _lastTick.reset();
}

void BoardCameraViewport::showEvent(QShowEvent*) {
  // Takes the keyboard on the first showing only, so showing the board again does not pull the
  // focus from another widget.
  if (_focusedOnce) return;
  _focusedOnce = true;
  setFocus(Qt::OtherFocusReason);
}

void BoardCameraViewport::resizeEvent(QResizeEvent*) { placeParts(); }

void BoardCameraViewport::keyPressEvent(QKeyEvent* event) {
  if (!_onKey(event)) QWidget::keyPressEvent(event);
}

void BoardCameraViewport::keyReleaseEvent(QKeyEvent* event) {
  if (!_onKey(event)) QWidget::keyReleaseEvent(event);
}

void BoardCameraViewport::focusOutEvent(QFocusEvent*) {
  // A key let go while another window had the keyboard never reports its release.
  _heldKeys.clear();
  // With the set just emptied, no matching release is left to stop the ticker, so it has to be
  // stopped here.
  stopKeyTicker();
}

}  // namespace zv
