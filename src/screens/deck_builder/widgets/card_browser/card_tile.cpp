/*
 * Draws one card of a grid and turns mouse events into three signals: tapped, secondaryTapped and
 * longPressed. A left press starts a timer; whichever comes first of release, drift or timeout
 * decides its fate, with _pressing as the flag they share. Painting copies a cached picture of the
 * card face and puts the count badge and the hover strip over it, so changes of count or hover
 * repaint without drawing the face again. What a gesture does is left to whoever connects the
 * signals.
 */
#include "screens/deck_builder/widgets/card_browser/card_tile.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr int kTileBadgeInset = 6;
constexpr int kTileBadgeTextPx = 12;
constexpr int kTileStripTextPx = 12;
// The strip covers the face's name band, so its words never show through.
constexpr double kTileStripShare = 0.14;
// Takes over from the share of 0.14 on tiles less than about 186 px high, where the strip would
// become too low for its text.
constexpr int kTileStripMinHeight = 26;

}  // namespace

CardTile::CardTile(CardRef card, std::int64_t count, std::int64_t copyLimit, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), _card(std::move(card)), _count(count), _copyLimit(copyLimit), _scheduler(scheduler) {
  setObjectName(QStringLiteral("cardTile"));
  if (_card != nullptr) setAccessibleName(toQString(_card->name));
  setAttribute(Qt::WA_Hover);
  // The tile paints no background of its own, so what its parent draws beneath it shows wherever
  // the face leaves pixels clear.
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  // With this policy Qt delivers right-button presses and releases to the tile instead of turning
  // them into a context menu request, here or at the parent.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void CardTile::setCount(std::int64_t count, std::int64_t copyLimit) {
  // The grid calls this for each built tile after a deck change, so tiles whose numbers stayed the
  // same skip the repaint.
  if (count == _count && copyLimit == _copyLimit) return;
  _count = count;
  _copyLimit = copyLimit;
  update();
}

QString CardTile::badgeText() const {
  if (_count <= 0) return {};
  return QStringLiteral("%1/%2").arg(_count).arg(_copyLimit);
}

QColor CardTile::badgeColor() const { return QColor::fromRgba(isAtLimit() ? material::kRed : material::kGreen); }

QString CardTile::hoverText() const {
  if (_hoverText) return *_hoverText;
  return isAtLimit() ? QStringLiteral("Max copies") : QStringLiteral("Click to add");
}

void CardTile::setHoverText(QString text) {
  _hoverText = std::move(text);
  update();
}

void CardTile::setHovered(bool hovered) {
  if (_hovered == hovered) return;
  _hovered = hovered;
  update();
}

void CardTile::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void CardTile::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

// Both halves are needed: the flag stops the coming release from tapping, and cancelling the timer
// stops a later longPressed().
void CardTile::cancelPress() {
  _pressing = false;
  _longPress.cancel();
}

void CardTile::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    // The right button has a flag of its own and no timer, so it does not disturb a left press in
    // progress.
    _secondaryPressing = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  _pressing = true;
  _pressAt = event->position().toPoint();
  // Held long enough, the press is a long press and its release no longer taps.
  _longPress = Timer::oneShot(_scheduler, kLongPressMs, [this] {
    _pressing = false;
    Q_EMIT longPressed();
  });
}

void CardTile::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // The distance is the sum of both axes: 10 px across and 9 down make 19, over the limit of 18,
  // and end the press.
  if (_pressing && (event->position().toPoint() - _pressAt).manhattanLength() > kTouchSlop) cancelPress();
}

void CardTile::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool inside = rect().contains(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    const bool secondary = _secondaryPressing && inside;
    _secondaryPressing = false;
    if (secondary) Q_EMIT secondaryTapped();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Read before cancelPress() clears the flag. The signal goes out last, because its handler may
  // drop this very tile.
  const bool tap = _pressing && inside;
  cancelPress();
  if (tap) Q_EMIT tapped();
}

void CardTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The face changes only with the tile's size: between changes it is one picture, copied, so a
  // grid that scrolls repaints no art.
  const double ratio = devicePixelRatioF();
  // Measured in device pixels: 164 by 228 at a ratio of 1.5 is 246 by 342. Comparing these also
  // rebuilds the face when the tile moves to a screen with another ratio, where the old picture
  // would look blurred.
  const QSize pixels = size() * ratio;
  if (_face.size() != pixels) {
    _face = QPixmap(pixels);
    _face.setDevicePixelRatio(ratio);
    _face.fill(Qt::transparent);
    QPainter face(&_face);
    CardTilePainter::paint(face, QRectF(0, 0, width(), height()),
                           CardTileLook{.card = _card, .width = double(width()), .height = double(height())});
  }
  painter.drawPixmap(0, 0, _face);

  const QString badge = badgeText();
  if (!badge.isEmpty()) {
    const QFont font = viewFont(kTileBadgeTextPx, true);
    const QFontMetricsF metrics(font);
    // Leaves 6 px beside the text and 2 px above and below it, so the badge widens leftwards from
    // its fixed right edge as the numbers grow.
    const QSizeF size(metrics.horizontalAdvance(badge) + 12, metrics.height() + 4);
    const QRectF box(width() - kTileBadgeInset - size.width(), kTileBadgeInset, size.width(), size.height());
    painter.setPen(QPen(withAlpha(Qt::black, 0.35), 1));
    painter.setBrush(badgeColor());
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawBoxedText(painter, box, Qt::AlignCenter, badge);
  }

  if (_hovered) {
    // Inside the face's frame, which stays in view around it.
    const CardTileMetrics metrics = CardTilePainter::metricsFor(width(), height());
    const double frame = metrics.borderWidth;
    const QRectF inner = QRectF(rect()).adjusted(frame, frame, -frame, -frame);
    QPainterPath outline;
    // The inner corner is tighter by the frame's width, so the strip's corners run parallel to the
    // frame; a frame wider than the radius gives square corners.
    const double radius = std::max(0.0, metrics.cornerRadius - frame);
    outline.addRoundedRect(inner, radius, radius);
    painter.setClipPath(outline);
    const double stripHeight = std::max<double>(kTileStripMinHeight, height() * kTileStripShare);
    const QRectF strip(inner.left(), inner.bottom() - stripHeight, inner.width(), stripHeight);
    painter.fillRect(strip, QColor::fromRgba(0xFF121212));
    // The text grows with the strip but not below 12 px: a strip 26 high gives 9, raised to 12,
    // and one 50 high gives 17.
    painter.setFont(viewFont(std::max(kTileStripTextPx, static_cast<int>(std::lround(stripHeight * 0.34))), true));
    painter.setPen(isAtLimit() ? QColor::fromRgba(material::kRed300) : QColor(Qt::white));
    drawBoxedText(painter, strip, Qt::AlignCenter, hoverText());
  }
}

}  // namespace zv
