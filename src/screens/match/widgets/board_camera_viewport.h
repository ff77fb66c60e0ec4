#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_set>

#include "core/async/change_notifier.h"
#include "core/async/subscription.h"

class QGraphicsProxyWidget;
class QGraphicsScene;
class QKeyEvent;

namespace zv {

class FrameTicker;

// The offsets a camera may take: content longer than the viewport along an axis stays over the
// whole viewport, content shorter is centred.
struct BoardCameraMath {
  static QPointF clamp(QPointF offset, QSizeF viewport, QSizeF content);
  // The offset that puts the content point in the middle of the viewport, as far as the edges let.
  static QPointF centerOn(QPointF point, QSizeF viewport, QSizeF content);
};

// Where the camera looks: the scaled content's top-left corner in the viewport, and the scale.
// The content and the scrollbars follow its change notification.
class BoardCameraPose final : public ChangeNotifier {
 public:
  QPointF offset;
  double zoom = 1;
};

// A thin bar along one edge of the camera showing which part of the content is in view. Its thumb
// can be dragged; the bar is not drawn at all while the content fits along its axis.
class _PanScrollbar final : public QWidget {
 public:
  static constexpr double kThickness = 9;
  static constexpr double kCornerRadius = 4.5;
  static constexpr double kMinThumb = 28;
  static constexpr double kFitSlack = 0.5;

  _PanScrollbar(Qt::Orientation axis, const BoardCameraPose& cam, double contentExtent, double viewportExtent,
                std::function<void(double)> onScroll, QWidget* parent);

  void setExtents(double contentExtent, double viewportExtent);
  Qt::Orientation axis() const { return _axis; }
  // The scaled content's length along the axis, and whether the bar shows.
  double scaledContent() const;
  bool isShown() const;
  // The thumb's length and where it starts along the track.
  double thumbLength() const;
  double thumbStart() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double along(QPointF point) const;

  Qt::Orientation _axis;
  const BoardCameraPose& _cam;
  double _contentExtent;
  double _viewportExtent;
  std::function<void(double)> _onScroll;
  Subscription _listener;
  std::optional<double> _dragFrom;
};

class BoardCameraSurface;

// The camera over a board larger than the standard one: it clips the board content to the
// viewport, zooms it with the wheel (about the viewport's centre), pans it by dragging, with
// W/A/S/D and the arrows, and with the two scrollbars. It knows nothing of the game: it moves and
// scales one child. Taps and hovering inside the child reach it; a drag pans instead. It takes
// keyboard focus when first shown and on every press inside it.
class BoardCameraViewport final : public QWidget {
 public:
  static constexpr double kMaxZoom = 2.5;
  static constexpr double kWheelFactor = 1.1;
  static constexpr double kPanSpeed = 520;  // pixels per second
  static constexpr double kMaxTickSeconds = 1.0 / 30;
  // A press that moves further than this before its release is a drag, not a tap.
  static constexpr double kDragSlop = 4;
  static constexpr int kBarInset = 1;

  // Takes the child, sized to `contentSize`. The frame ticker outlives the camera.
  BoardCameraViewport(FrameTicker& frames, QSizeF viewportSize, QSizeF contentSize, QPointF focus, QWidget* child,
                      QWidget* parent = nullptr);
  BoardCameraViewport(const BoardCameraViewport&) = delete;  // its scene and ticker point at it
  BoardCameraViewport& operator=(const BoardCameraViewport&) = delete;
  ~BoardCameraViewport() override;

  // New fields: with the same sizes nothing happens (a new focus is ignored); otherwise the zoom
  // is raised to the new cover zoom if needed and the offset clamped, never re-centred.
  void setFields(QSizeF viewportSize, QSizeF contentSize, QPointF focus);

  QWidget* child() const { return _child; }
  QSizeF viewportSize() const { return _viewportSize; }
  QSizeF contentSize() const { return _contentSize; }
  QPointF offset() const { return _offset; }
  double zoom() const { return _zoom; }
  double coverZoom() const { return _coverZoom(); }
  const BoardCameraPose& cam() const { return _cam; }
  _PanScrollbar* horizontalBar() const { return _horizontal; }
  _PanScrollbar* verticalBar() const { return _vertical; }
  bool isKeyTickerRunning() const { return _keyTicker.isActive(); }
  // The viewport point where a content point is drawn now.
  QPointF contentToViewport(QPointF point) const { return _offset + point * _zoom; }

  // The inputs, as the surface and the bars deliver them.
  // A wheel step: a vertical delta of 0 or more (towards the user) zooms out, a negative one in.
  void _onPointerSignal(double scrollDeltaY);
  void _onPanUpdate(QPointF delta);
  // Answers whether the key was one of the pan keys (then it goes no further).
  bool _onKey(QKeyEvent* event);
  void _onKeyTick(double elapsedSeconds);
  void _scrollAxis(Qt::Orientation axis, double delta);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class BoardCameraSurface;

  double _coverZoom() const;
  QPointF _clampAt(QPointF offset, double zoom) const;
  void _syncCam();
  void placeParts();
  void stopKeyTicker();

  FrameTicker& _frames;
  QSizeF _viewportSize;
  QSizeF _contentSize;
  QPointF _offset;
  double _zoom = 1;
  BoardCameraPose _cam;
  QGraphicsScene* _scene = nullptr;
  BoardCameraSurface* _surface = nullptr;
  QGraphicsProxyWidget* _proxy = nullptr;
  QPointer<QWidget> _child;
  _PanScrollbar* _vertical = nullptr;
  _PanScrollbar* _horizontal = nullptr;
  std::unordered_set<int> _heldKeys;
  std::optional<double> _lastTick;
  Subscription _keyTicker;
  bool _focusedOnce = false;
};

}  // namespace zv
