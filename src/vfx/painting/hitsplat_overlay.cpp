/*
 * Draws the floating hitsplat numbers over the board and keeps one child widget per live hitsplat.
 * The overlay starts listening to the controller's two streams when it is first shown, mirrors
 * them in `_events`, and lets `rebuild` bring `_widgets` into line. A widget computes its look
 * from the scheduler's clock alone, so a frame can be skipped without harm. On a frame tick
 * `followFrame` moves the widget's geometry to where the pill now stands, and `paintEvent` then
 * draws the pill relative to that geometry, so the two must agree on place and shift.
 */
#include "vfx/painting/hitsplat_overlay.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <span>

#include "game/hitsplat/hitsplat_controller.h"
#include "services/qt/qt_text.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/text_painting.h"

namespace zv {
namespace {

constexpr QRgb kPlayer1Blue = 0xFF2196F3;
constexpr QRgb kPlayer2Red = 0xFFF44336;
constexpr double kPadX = 7;
constexpr double kPadY = 2;
constexpr double kDotGap = 5;
constexpr double kCorner = 6;
constexpr double kBoxGlowBlur = 8;
constexpr double kTextGlowBlur = 8;
// Room around the pill for its glow and its pop past full size.
constexpr double kHitsplatOverlayMargin = 14;
// Equals the peak of `kScale` and caps the drawn scale. A 40 px wide pill at 1.3 grows 6 px on
// either side, which leaves 8 of the 14 px margin for the glow.
constexpr double kMostScale = 1.3;

// One stretch of an animated value: from one value to another on a curve (or held), taking its
// weight's share of the whole animation.
struct Segment {
  double from;
  double to;
  double weight;
  std::optional<CubicCurve> curve;  // none: held at `from`
};

double valueAt(std::span<const Segment> segments, double t) {
  double total = 0;
  for (const Segment& segment : segments) total += segment.weight;
  const double at = std::clamp(t, 0.0, 1.0) * total;
  double start = 0;
  for (const Segment& segment : segments) {
    const double end = start + segment.weight;
    // A boundary belongs to the stretch that ends there, and the last stretch takes whatever is
    // left, so rounding cannot run past the table.
    if (at <= end || &segment == &segments.back()) {
      if (!segment.curve) return segment.from;
      // A stretch without weight jumps straight to its end instead of dividing by zero.
      const double local = segment.weight > 0 ? std::clamp((at - start) / segment.weight, 0.0, 1.0) : 1.0;
      return segment.from + (segment.to - segment.from) * segment.curve->transform(local);
    }
    start = end;
  }
  return segments.empty() ? 0.0 : segments.back().to;
}

// Each stretch starts at the value where the one before it ended; break that and the pill jumps in
// size. It peaks at 15% of the duration, rests at full size from 35% to 75% and then shrinks to
// 0.8.
constexpr Segment kScale[] = {{0, 1.3, 15, curves::kEaseOut},
                              {1.3, 0.9, 10, curves::kEaseInOut},
                              {0.9, 1.0, 10, curves::kEaseOut},
                              {1.0, 1.0, 40, std::nullopt},
                              {1.0, 0.8, 25, curves::kEaseIn}};
constexpr Segment kRise[] = {{0, 0, 35, std::nullopt}, {0, -40, 65, curves::kEaseOut}};
constexpr Segment kOpacity[] = {{0, 1, 10, curves::kEaseOut}, {1, 1, 55, std::nullopt}, {1, 0, 35, curves::kEaseIn}};

QFont styleFont(const HitsplatStyle& style) {
  QFont font = viewFont(style.fontSize, false);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(style.fontWeight, 100, 900)));
  return font;
}

// The soft glow behind a hitsplat's text, blurred once per text and look and then only drawn: a
// board shows the same few numbers again and again.
const BlurSprite& textGlow(const QString& text, const QFont& font, const QColor& color) {
  // Shared by all hitsplat widgets. The returned reference points into the hash, so use it before
  // the next call, which may insert or clear.
  static QHash<QString, BlurSprite> sprites;
  constexpr qsizetype kMostSprites = 96;
  // The font family is not part of the key: that holds while the fonts passed in come from
  // `styleFont`.
  const QString key =
      QStringLiteral("%1|%2|%3|%4").arg(text).arg(font.pixelSize()).arg(font.weight()).arg(color.rgba());
  auto found = sprites.find(key);
  if (found == sprites.end()) {
    // At 96 entries the whole cache goes; glows still on screen are blurred again as they are next
    // painted.
    if (sprites.size() >= kMostSprites) sprites.clear();
    const QPainterPath glyphs = textOutline(QPointF(0, 0), font, text);
    found = sprites.insert(key, makeBlurredShape(glyphs, color, blurSigmaForRadius(kTextGlowBlur)));
  }
  return *found;
}

}  // namespace

// Members initialise in the order the class declares them: `_style`, `_text` and `_dot` read
// `_event`, not the moved-from parameter, and `_font` reads `_style`. Keep that order when adding
// fields.
HitsplatWidget::HitsplatWidget(HitsplatEvent event, int stackOffset, FrameTicker& ticker, QWidget* parent)
    : QWidget(parent),
      _event(std::move(event)),
      _style(_event.style()),
      _stackOffset(stackOffset),
      _ticker(ticker),
      _startMs(ticker.scheduler().now()),
      _font(styleFont(_style)),
      _text(toQString(_event.displayText())),
      _dot(sideColor(_event.sourceInstanceId)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  const QFontMetricsF metrics(_font);
  _textWidth = metrics.horizontalAdvance(_text);
  const double lead = _dot ? kDotSize + kDotGap : 0.0;
  // The size is fixed for the widget's life, as the text does not change. Text 20 px wide with a
  // dot gives 7 * 2 + 13 + 20 = 47 px.
  _pill = QSizeF(std::ceil(kPadX * 2 + lead + _textWidth), std::ceil(kPadY * 2 + metrics.height()));
  // The callback holds a raw `this`. `_frames` is the last member declared, so it is destroyed
  // before the members `followFrame` reads.
  _frames = _ticker.addFrameCallback([this](std::int64_t) { followFrame(); });
}

HitsplatWidget::~HitsplatWidget() = default;

HitsplatFrame HitsplatWidget::frameAt(double t) {
  return {valueAt(kScale, t), valueAt(kRise, t), std::clamp(valueAt(kOpacity, t), 0.0, 1.0)};
}

std::optional<QColor> HitsplatWidget::sideColor(const std::optional<std::string>& sourceInstanceId) {
  const std::optional<Player> side =
      playerFromInstanceId(sourceInstanceId ? std::optional<std::string_view>(*sourceInstanceId) : std::nullopt);
  if (!side) return std::nullopt;
  return QColor::fromRgba(*side == Player::player1 ? kPlayer1Blue : kPlayer2Red);
}

void HitsplatWidget::setStackOffset(int stackOffset) {
  if (stackOffset == _stackOffset) return;
  _stackOffset = stackOffset;
  followFrame();
}

// The first call sets both ends of the slide to the same point, so the widget appears in place. A
// repeated target does not restart a slide, which matters because `rebuild` calls this for widgets
// that have not moved.
void HitsplatWidget::setPlace(QPointF place) {
  const std::int64_t now = _ticker.scheduler().now();
  if (!_placed) {
    _placed = true;
    _slideFrom = _slideTo = place;
  } else if (place != _slideTo) {
    // Starts from the point drawn now, so a move in mid-slide carries on without a jump. It must
    // be read before the target and the start time change.
    _slideFrom = this->place();
    _slideTo = place;
    _slideStartMs = now;
  }
  followFrame();
}

QPointF HitsplatWidget::place() const {
  const double elapsed = static_cast<double>(_ticker.scheduler().now() - _slideStartMs);
  if (elapsed >= kSlideMs) return _slideTo;
  const double k = curves::kEaseOut.transform(elapsed / kSlideMs);
  return _slideFrom + (_slideTo - _slideFrom) * k;
}

// A style without a positive duration counts as finished, hence invisible. Past its end an
// animation stays on its last, fully faded value until the controller removes the hitsplat.
HitsplatFrame HitsplatWidget::frame() const {
  const double elapsed = static_cast<double>(_ticker.scheduler().now() - _startMs);
  return frameAt(_style.durationMs > 0 ? elapsed / static_cast<double>(_style.durationMs) : 1.0);
}

// Both parts point up: a rise of -40 in slot 2 gives -40 - 20 * 2 = -80.
double HitsplatWidget::verticalShift() const { return frame().rise - kLiftPerSlot * _stackOffset; }

QRectF HitsplatWidget::pillRect() const { return {place(), _pill}; }

// Repeats the placing and the scaling about the pill's centre from `paintEvent`; change the two
// together.
std::optional<QPointF> HitsplatWidget::dotCentre() const {
  if (!_dot) return std::nullopt;
  const QRectF pill(place() + QPointF(0, verticalShift()) - QPointF(geometry().topLeft()), _pill);
  const QPointF unscaled(pill.left() + kPadX + kDotSize / 2, pill.center().y());
  return pill.center() + (unscaled - pill.center()) * std::min(frame().scale, kMostScale);
}

void HitsplatWidget::followFrame() {
  // The widget travels with its shift, so it stays small however far the number rises.
  const QPointF at = place() + QPointF(0, verticalShift());
  const QRect box(static_cast<int>(std::floor(at.x() - kHitsplatOverlayMargin)),
                  static_cast<int>(std::floor(at.y() - kHitsplatOverlayMargin)),
                  static_cast<int>(std::ceil(_pill.width() + 2 * kHitsplatOverlayMargin)),
                  static_cast<int>(std::ceil(_pill.height() + 2 * kHitsplatOverlayMargin)));
  // Whole pixels go into the geometry, and the fraction is left to `paintEvent`: a pill at x =
  // 100.4 gets a box from 86 and is drawn at 14.4 inside it. The repaint is asked for even when
  // the box stands still, since scale and opacity change too.
  if (geometry() != box) setGeometry(box);
  update();
}

void HitsplatWidget::paintEvent(QPaintEvent*) {
  const HitsplatFrame now = frame();
  if (now.opacity <= 0 || now.scale <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QPointF placeNow = place() + QPointF(0, verticalShift());
  // Uses the geometry as it really is, because the clock may have moved on since `followFrame` set
  // it.
  const QPointF origin = placeNow - QPointF(geometry().topLeft());
  const QRectF pill(origin, _pill);
  // Moves the pill's centre to the origin and back around the scaling, so the pop grows evenly to
  // all sides.
  painter.translate(pill.center());
  painter.scale(std::min(now.scale, kMostScale), std::min(now.scale, kMostScale));
  painter.translate(-pill.center());
  painter.setOpacity(now.opacity);

  const QColor main = QColor::fromRgba(_style.color);
  QColor boxGlow = main;
  boxGlow.setAlphaF(0.4f);
  paintBoxShadow(painter, pill, kCorner, BoxShadow{boxGlow, 0, kBoxGlowBlur});
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 128));
  painter.drawRoundedRect(pill, kCorner, kCorner);

  double x = pill.left() + kPadX;
  if (_dot) {
    painter.setBrush(*_dot);
    painter.drawEllipse(QPointF(x + kDotSize / 2, pill.center().y()), kDotSize / 2, kDotSize / 2);
    x += kDotSize + kDotGap;
  }
  const QFontMetricsF metrics(_font);
  const QPointF baseline(x, pill.top() + kPadY + metrics.ascent());
  if (_style.secondaryColor) {
    QColor glow = QColor::fromRgba(*_style.secondaryColor);
    glow.setAlphaF(0.5f);
    textGlow(_text, _font, glow).draw(painter, baseline);
  }
  painter.setFont(_font);
  painter.setPen(QColor(0, 0, 0, 220));
  painter.drawText(baseline + QPointF(1, 1), _text);
  painter.setPen(QColor(0, 0, 0, 140));
  painter.drawText(baseline + QPointF(-1, 1), _text);
  painter.setPen(main);
  painter.drawText(baseline, _text);
}

HitsplatOverlay::HitsplatOverlay(HitsplatController& controller, FrameTicker& ticker, QWidget* parent)
    : QWidget(parent), _controller(controller), _ticker(ticker) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

HitsplatOverlay::~HitsplatOverlay() = default;

void HitsplatOverlay::setCellAnchor(std::function<QPointF(const Position&)> cellAnchor) {
  _cellAnchor = std::move(cellAnchor);
  rebuild();
}

HitsplatWidget* HitsplatOverlay::widgetFor(const std::string& id) const {
  const auto found = _widgets.find(id);
  return found == _widgets.end() ? nullptr : found->second;
}

void HitsplatOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_added.isActive()) return;
  _added = _controller.hitsplatStream().listen([this](const HitsplatEvent& added) {
    // A repeated id replaces the stored event but keeps its widget, whose text and animation go on
    // from the first event.
    _events.insert_or_assign(added.id, added);
    rebuild();
  });
  _removed = _controller.removalStream().listen([this](const std::string& id) {
    // Ids that came before the layer was shown are unknown here and need no rebuild.
    if (_events.erase(id) > 0) rebuild();
  });
}

void HitsplatOverlay::rebuild() {
  for (auto it = _widgets.begin(); it != _widgets.end();) {
    if (_events.contains(it->first)) {
      ++it;
      continue;
    }
    // Deleted at once, which also takes the child off this layer; the map entry goes next, so
    // `widgetFor` cannot hand out a dangling pointer.
    delete it->second;
    it = _widgets.erase(it);
  }
  for (const auto& [id, event] : _events) {
    const int slot = _controller.getStackOffset(event.unitInstanceId);
    auto found = _widgets.find(id);
    // New widgets are children of the layer, so Qt frees those left when it is destroyed. A child
    // added to a parent already visible stays hidden until `show`.
    if (found == _widgets.end()) {
      auto* made = new HitsplatWidget(event, slot, _ticker, this);
      found = _widgets.insert({id, made}).first;
      made->show();
    }
    HitsplatWidget* widget = found->second;
    widget->setStackOffset(slot);
    // Until the board supplies an anchor function, hitsplats gather at the layer's origin;
    // `setCellAnchor` then rebuilds and they slide to their cells.
    const QPointF anchor = _cellAnchor ? _cellAnchor(event.position) : QPointF();
    widget->setPlace(anchor + kPlaceOffset);
    // Later hitsplats over earlier ones, whatever order their widgets were made in.
    widget->raise();
  }
}

}  // namespace zv
