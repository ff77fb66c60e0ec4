/*
 * Hides the system cursor over the content and paints one that trails the pointer. An
 * application-wide event filter turns mouse events into a target point; a frame callback moves the
 * last drawn point towards it and publishes the result, whose listener marks the old and new areas
 * of the top layer for repaint. The callback cancels itself once the drawn point equals the
 * target, and the next pointer event registers it again. Switching the setting off clears the
 * points and gives the system cursor back at once.
 */
#include "widgets/stream_cursor_overlay.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWindow>

#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"

namespace zv {

namespace {

constexpr double kShadowSigma = 1.5;
constexpr QPointF kShadowOffset(1.5, 1.5);

// The cursor's shapes, in logical pixels with the hot spot at the origin, and their shadows.
struct CursorArt {
  QPolygonF arrow;
  QPolygonF diamond;
  BlurSprite arrowShadow;
  BlurSprite diamondShadow;
  BlurSprite dotShadow;
  QPen outline;
  QPen crosshairOutline;
  QPen crosshairStroke;

  CursorArt() {
    arrow << QPointF(0, 0) << QPointF(0, 20) << QPointF(5.5, 15.5) << QPointF(9, 22) << QPointF(12, 20.5)
          << QPointF(8.5, 13.5) << QPointF(14, 13.5);
    diamond << QPointF(0, -10) << QPointF(7, 0) << QPointF(0, 10) << QPointF(-7, 0);
    const QColor shadow(0, 0, 0, 0x66);
    QPainterPath arrowPath;
    // The offset is part of the shape, so drawing the shadow at the cursor's own origin already
    // puts it in place.
    arrowPath.addPolygon(arrow.translated(kShadowOffset));
    arrowPath.closeSubpath();
    arrowShadow = makeBlurredShape(arrowPath, shadow, kShadowSigma);
    QPainterPath diamondPath;
    diamondPath.addPolygon(diamond.translated(kShadowOffset));
    diamondPath.closeSubpath();
    diamondShadow = makeBlurredShape(diamondPath, shadow, kShadowSigma);
    QPainterPath dotPath;
    dotPath.addEllipse(QPointF(1, 1), 5, 5);
    dotShadow = makeBlurredShape(dotPath, shadow, kShadowSigma);
    outline = QPen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    crosshairOutline = QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap);
    crosshairStroke = QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
  }
};

const CursorArt& cursorArt() {
  // Built on the first call, so the shadows are blurred once and not at each paint.
  static const CursorArt art;
  return art;
}

void drawCrosshairArms(QPainter& painter) {
  painter.drawLine(QPointF(-10, 0), QPointF(-3, 0));
  painter.drawLine(QPointF(3, 0), QPointF(10, 0));
  painter.drawLine(QPointF(0, -10), QPointF(0, -3));
  painter.drawLine(QPointF(0, 3), QPointF(0, 10));
}

}  // namespace

void StreamCursorPainter::paint(QPainter& painter, QPointF point, CursorStyle style) {
  const CursorArt& art = cursorArt();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  switch (style) {
    case CursorStyle::arrow:
      // The arrow's tip sits one pixel up and left of the pointer, where the eye expects it.
      painter.translate(point - QPointF(1, 1));
      art.arrowShadow.draw(painter);
      // The 2 pixel pen straddles the edge, and the white fill drawn next covers its inner half,
      // leaving a 1 pixel black rim.
      painter.setPen(art.outline);
      painter.setBrush(Qt::NoBrush);
      painter.drawPolygon(art.arrow);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawPolygon(art.arrow);
      break;
    case CursorStyle::crosshair:
      painter.translate(point);
      // The 4 pixel black strokes go first, so the 2 pixel white ones leave 1 pixel of black on
      // either side.
      painter.setPen(art.crosshairOutline);
      drawCrosshairArms(painter);
      painter.setPen(art.crosshairStroke);
      drawCrosshairArms(painter);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(0, 0), 1.5, 1.5);
      break;
    case CursorStyle::dot:
      painter.translate(point);
      art.dotShadow.draw(painter);
      painter.setPen(art.outline);
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QPointF(0, 0), 5, 5);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(0, 0), 4, 4);
      break;
    case CursorStyle::diamond:
      painter.translate(point);
      art.diamondShadow.draw(painter);
      painter.setPen(art.outline);
      painter.setBrush(Qt::NoBrush);
      painter.drawPolygon(art.diamond);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawPolygon(art.diamond);
      break;
  }
  painter.restore();
}

// Reaches 24 pixels right and 28 down, more than the 16 up and left, because the arrow hangs that
// way: its lowest point lies 21 below the pointer, and the shadow's offset of 1.5 and three sigmas
// of 4.5 make 27. Art that grows past this area would leave traces behind as the cursor moves.
QRectF StreamCursorPainter::bounds(QPointF point) { return {point.x() - 16, point.y() - 16, 40, 44}; }

// The top layer: it paints only the cursor and never takes the pointer.
class StreamCursorOverlay::CursorLayer final : public QWidget {
 public:
  CursorLayer(StreamCursorOverlay& overlay) : QWidget(&overlay), _overlay(overlay) {
    setObjectName(QStringLiteral("streamCursorLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto point = _overlay._displayed.value();
    if (!point) return;
    QPainter painter(this);
    StreamCursorPainter::paint(painter, *point, _overlay._paintedStyle);
  }

 private:
  StreamCursorOverlay& _overlay;
};

// Going from 0 to 10 along one axis gives 4.5, then 6.975. Without the snap the steps would keep
// shrinking, and onTick, which stops on equality, would go on asking for frames.
QPointF StreamCursorOverlay::followStep(std::optional<QPointF> last, QPointF target) {
  if (!last) return target;
  const QPointF d = target - *last;
  if (QPointF::dotProduct(d, d) < kSnapDistanceSquared) return target;
  return *last + kFollowFraction * d;
}

StreamCursorOverlay::StreamCursorOverlay(FrameTicker& frames, UISettings& settings, QWidget* parent)
    : QWidget(parent),
      _frames(frames),
      _settings(settings),
      _layer(new CursorLayer(*this)),
      _paintedStyle(settings.cursorStyle()) {
  setObjectName(QStringLiteral("streamCursorOverlay"));
  _repaint = _displayed.addListener([this, previous = std::optional<QPointF>()]() mutable {
    const auto now = _displayed.value();
    // Both areas are needed: the old one to wipe the cursor away, the new one to draw it.
    if (previous) _layer->update(StreamCursorPainter::bounds(*previous).toAlignedRect());
    if (now) _layer->update(StreamCursorPainter::bounds(*now).toAlignedRect());
    previous = now;
  });
  _settingsListener = _settings.addListener([this] { onSettingsChanged(); });
  // Pointer moves reach the widget under the pointer, not this one: watch them on their way.
  qApp->installEventFilter(this);
  onSettingsChanged();
}

StreamCursorOverlay::~StreamCursorOverlay() {
  qApp->removeEventFilter(this);
  // The override cursor belongs to the whole application and would outlast this widget.
  setSystemCursorHidden(false);
}

void StreamCursorOverlay::setContent(QWidget* content) {
  if (_content != nullptr && _content != content) _content->deleteLater();
  _content = content;
  if (_content != nullptr) {
    _content->setParent(this);
    _content->setGeometry(rect());
    _content->show();
  }
  // A newly parented child lands on top of its siblings, so the layer goes back above it.
  _layer->raise();
}

void StreamCursorOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_content != nullptr) _content->setGeometry(rect());
  _layer->setGeometry(rect());
  _layer->raise();
}

void StreamCursorOverlay::onTick() {
  if (!_settings.streamCursorEnabled()) {
    _tick.cancel();
    return;
  }
  if (_target) {
    _last = followStep(_last, *_target);
    _displayed.setValue(_last);
  } else if (_last) {
    // The pointer has left: the cursor goes in one frame, with no trailing, and both points are
    // then empty, which counts as equal below.
    _last.reset();
    _displayed.setValue(std::nullopt);
  }
  // A cursor at rest on the pointer, or gone with it, needs no more frames until the pointer moves.
  if (_last == _target) _tick.cancel();
}

void StreamCursorOverlay::follow() {
  if (!_tick.isActive()) _tick = _frames.addFrameCallback([this](std::int64_t) { onTick(); });
}

void StreamCursorOverlay::onSettingsChanged() {
  if (!_settings.streamCursorEnabled()) {
    // Cleared here and not on a frame, as onTick just cancels itself while the setting is off.
    _target.reset();
    _last.reset();
    _displayed.setValue(std::nullopt);
    setSystemCursorHidden(false);
  }
  if (_paintedStyle != _settings.cursorStyle()) {
    _paintedStyle = _settings.cursorStyle();
    _layer->update();
  }
  update();
}

void StreamCursorOverlay::pointerAt(QPointF position) {
  if (!rect().contains(position.toPoint())) return;
  _target = position;
  setSystemCursorHidden(true);
  follow();
}

void StreamCursorOverlay::pointerLeft() {
  _target.reset();
  setSystemCursorHidden(false);
  follow();
}

void StreamCursorOverlay::setSystemCursorHidden(bool hidden) {
  // Override cursors stack, so each hide must meet exactly one restore; this test keeps repeated
  // moves from piling them up.
  if (hidden == _cursorHidden) return;
  _cursorHidden = hidden;
  // An override cursor, because the content's own controls may set cursors of their own.
  if (hidden) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

bool StreamCursorOverlay::event(QEvent* event) {
  if (event->type() == QEvent::Leave && _settings.streamCursorEnabled()) pointerLeft();
  return QWidget::event(event);
}

// Watches without consuming: each path returns false, so the events go on to their receivers.
// Mouse positions come relative to the window or to a widget inside, and are mapped into the
// overlay before use.
bool StreamCursorOverlay::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave) return false;
  if (!_settings.streamCursorEnabled()) return false;
  QWindow* ownWindow = window() != nullptr ? window()->windowHandle() : nullptr;
  if (watched == ownWindow && ownWindow != nullptr) {
    if (type == QEvent::Leave) {
      pointerLeft();
    } else {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      pointerAt(mapFrom(window(), mouse->position()));
    }
    return false;
  }
  // A Leave from a widget inside is passed over, since the pointer may just be crossing to a
  // neighbour; leaving the window or the overlay itself is what counts.
  if (type != QEvent::Leave && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == this || isAncestorOf(widget)) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      pointerAt(widget->mapTo(this, mouse->position()));
    }
  }
  return false;
}

}  // namespace zv
