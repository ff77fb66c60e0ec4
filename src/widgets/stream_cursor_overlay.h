#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "config/ui_settings.h"
#include "core/async/subscription.h"
#include "core/async/value_notifier.h"

class QPainter;

namespace zv {

class FrameTicker;

// Draws the stream cursor of one style with its hot spot at `point`. The shapes and paints are
// built once and shared.
class StreamCursorPainter {
 public:
  static void paint(QPainter& painter, QPointF point, CursorStyle style);
  // The area any style may touch around `point`, shadow included.
  static QRectF bounds(QPointF point);
};

// Paints the pointer into the game's own picture for screen capture and streaming tools that leave
// the system cursor out. It wraps the window's content: while the stream cursor setting is on, the
// system cursor is hidden over it and a cursor of the chosen style follows the pointer, covering
// 45 % of the remaining distance each frame and snapping on when within half a pixel. The cursor is
// painted on a layer of its own above the content that lets the pointer through.
class StreamCursorOverlay final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kFollowFraction = 0.45;
  static constexpr double kSnapDistanceSquared = 0.25;

  // The next drawn point on the way from `last` (none before the first frame) to `target`.
  static QPointF followStep(std::optional<QPointF> last, QPointF target);

  StreamCursorOverlay(FrameTicker& frames, UISettings& settings, QWidget* parent = nullptr);
  ~StreamCursorOverlay() override;

  // The content beneath the cursor; the overlay takes it over and keeps it filling its area.
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }

  // The point the cursor is drawn at, or none; it changes only on a frame.
  const ValueNotifier<std::optional<QPointF>>& displayedPosition() const { return _displayed; }
  // The pointer's last position over the overlay, or none once it has left.
  std::optional<QPointF> pointerTarget() const { return _target; }
  bool hidesSystemCursor() const { return _cursorHidden; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class CursorLayer;

  void onTick();
  // Runs the frames that bring the drawn cursor to the pointer; they stop once it is there.
  void follow();
  void onSettingsChanged();
  void pointerAt(QPointF position);
  void pointerLeft();
  void setSystemCursorHidden(bool hidden);

  FrameTicker& _frames;
  UISettings& _settings;
  QPointer<QWidget> _content;
  CursorLayer* _layer;
  ValueNotifier<std::optional<QPointF>> _displayed;
  std::optional<QPointF> _target;
  std::optional<QPointF> _last;
  bool _cursorHidden = false;
  CursorStyle _paintedStyle;
  Subscription _tick;
  Subscription _settingsListener;
  Subscription _repaint;
};

}  // namespace zv
