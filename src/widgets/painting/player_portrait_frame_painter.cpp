/*
 * Draws a player's portrait frame in layers and works out the geometry they share. The measures
 * come from the look, largely as fractions of its height, in coordinates whose origin is the
 * frame's top left corner, so the painter must be moved there first. colorsFor() picks the colours
 * that the painting methods are then given. The background goes down first, the picture or
 * placeholder over it, and the overlay last, since its shade, texts, badges and border have to
 * cover the picture.
 */
#include "widgets/painting/player_portrait_frame_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/portrait_painting.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kBorderOpacity = 0.6;
constexpr double kShadowOpacity = 0.3;
constexpr double kGlowOpacity = 0.5;
constexpr double kWashOpacity = 0.2;
constexpr double kWashBottomOpacity = 0.87;
constexpr double kShadeOpacity = 0.8;
constexpr double kTitleOpacity = 0.7;
constexpr double kNameShadowBlur = 4.0;

// Rounds to the whole pixels a font size needs, and never below 1, so a tiny frame still gets a
// valid font.
int pixels(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

// Every text of the frame stays readable on the small portraits of a 1280x720 window.
int textPixels(double size) { return std::max(kSmallestTextPx, pixels(size)); }

// The four fonts scale with the frame's height until textPixels() stops them at the smallest
// readable size. Below that point the frame goes on shrinking and the text does not, so badges
// must be measured from these fonts and not from the height alone.
QFont nameFont(double h) { return viewFont(textPixels(PlayerPortraitFramePainter::kNameSize * h), true); }
QFont titleFont(double h) { return viewFont(textPixels(PlayerPortraitFramePainter::kTitleSize * h), false, true); }
QFont turnFont(double h) { return viewFont(textPixels(PlayerPortraitFramePainter::kTurnTextSize * h), true); }
QFont labelFont(double h) { return viewFont(textPixels(PlayerPortraitFramePainter::kLabelTextSize * h), true); }

// Room inside a badge around what it holds.
double badgePadX(double h) { return std::max(3.0, 0.04 * h); }
// The paddings have floors as well: at a height of 200 they are 8 across, 2.4 down and a gap of 4,
// while at 50 the floors of 3, 1 and 2 apply.
double badgePadY(double h) { return std::max(1.0, 0.012 * h); }
double badgeGap(double h) { return std::max(2.0, 0.02 * h); }

// One string serves both the measuring in turnBadgeRect() and the drawing in paintOverlay(), so
// the badge always fits its text.
const QString& turnText() {
  static const QString text = QStringLiteral("TURN");
  return text;
}

// The background wash, the overlay's clip and the hole in the border all use this path, so their
// edges coincide.
QPainterPath innerClip(const PlayerPortraitFrameLook& look) {
  QPainterPath clip;
  const double r = PlayerPortraitFramePainter::kInnerCornerRadius;
  clip.addRoundedRect(PlayerPortraitFramePainter::innerRect(look), r, r);
  return clip;
}

}  // namespace

std::optional<QColor> PlayerPortraitFramePainter::_parseColor(std::string_view text) {
  return parsePortraitColor(text);
}

// Starts from the colours of the player's side and lets a personality replace the primary and the
// accent, each on its own: if one text cannot be parsed, that colour stays the side's while the
// other still changes. The label badge keeps the side's colour in every case.
PortraitFrameColors PlayerPortraitFramePainter::colorsFor(const PlayerPortraitFrameLook& look) {
  PortraitFrameColors colors{
      .primary = QColor::fromRgba(look.isOpponent ? kRedPrimary : kBluePrimary),
      .accent = QColor::fromRgba(look.isOpponent ? kRedAccent : kBlueAccent),
      .labelBadge = QColor::fromRgba(look.isOpponent ? kRedLabel : kBlueLabel),
  };
  if (look.personality) {
    // The secondary colour of the character is not used by the frame.
    const CharacterAppearance& appearance = look.personality->character.appearance;
    colors.primary = _parseColor(appearance.primaryColor).value_or(colors.primary);
    colors.accent = _parseColor(appearance.accentColor).value_or(colors.accent);
  }
  return colors;
}

QSizeF PlayerPortraitFramePainter::frameSize(const PlayerPortraitFrameLook& look) {
  // The aspect ratio is width over height: 0.75 at a height of 200 gives 150 by 200.
  return {look.aspectRatio * look.height, look.height};
}

QColor PlayerPortraitFramePainter::borderColor(const PlayerPortraitFrameLook& look, const PortraitFrameColors& colors) {
  return look.isCurrentTurn ? colors.accent : withAlpha(colors.primary, kBorderOpacity);
}

// Answers one shadow in either case: a glow spread evenly around the frame on the player's turn,
// otherwise a soft shadow dropped 2 down. These lengths are fixed and do not scale with the frame.
std::vector<BoxShadow> PlayerPortraitFramePainter::shadowsFor(const PlayerPortraitFrameLook& look,
                                                              const PortraitFrameColors& colors) {
  if (look.isCurrentTurn)
    return {BoxShadow{.color = withAlpha(colors.accent, kGlowOpacity), .spreadRadius = 2, .blurRadius = 12}};
  return {BoxShadow{
      .color = withAlpha(Qt::black, kShadowOpacity), .spreadRadius = 0, .blurRadius = 4, .offset = QPointF(0, 2)}};
}

// Takes the border off all four sides: a 150 by 200 frame with a border of 3 leaves 144 by 194 at
// (3, 3). A frame narrower than its two borders gives a width of 0, not a negative one.
QRectF PlayerPortraitFramePainter::innerRect(const PlayerPortraitFrameLook& look) {
  const double b = borderWidth(look);
  const QSizeF size = frameSize(look);
  return {b, b, std::max(0.0, size.width() - 2 * b), std::max(0.0, size.height() - 2 * b)};
}

QString PlayerPortraitFramePainter::nameOf(const PlayerPortraitFrameLook& look) {
  return toQString(look.personality ? look.personality->character.name : look.playerName);
}

int PlayerPortraitFramePainter::namePixelSize(const PlayerPortraitFrameLook& look) {
  return nameFont(look.height).pixelSize();
}

// Asks the same font helpers the painting uses, so the answer includes their lower limit.
int PlayerPortraitFramePainter::smallestTextPixelSize(const PlayerPortraitFrameLook& look) {
  const double h = look.height;
  return std::min(
      {nameFont(h).pixelSize(), titleFont(h).pixelSize(), turnFont(h).pixelSize(), labelFont(h).pixelSize()});
}

QString PlayerPortraitFramePainter::titleOf(const PlayerPortraitFrameLook& look) {
  return look.personality ? toQString(look.personality->character.title) : QString();
}

// The width is the sum of padding, icon, gap, text and padding. It is anchored at the right, so a
// wider text moves the left edge. paintOverlay() takes the same sum apart again to place the icon
// and the text, so the two must change together.
QRectF PlayerPortraitFramePainter::turnBadgeRect(const PlayerPortraitFrameLook& look) {
  const double h = look.height;
  const QFontMetricsF metrics(turnFont(h));
  const double icon = kTurnIconSize * h;
  const double width = 2 * badgePadX(h) + icon + badgeGap(h) + metrics.horizontalAdvance(turnText());
  const double height = std::max(icon, metrics.height()) + 2 * badgePadY(h);
  const QRectF inner = innerRect(look);
  return {inner.right() - kEdgeGap - width, inner.top() + kEdgeGap, width, height};
}

// Anchored at the left and growing to the right. An empty label still gives a badge, as wide as
// its two paddings.
QRectF PlayerPortraitFramePainter::labelBadgeRect(const PlayerPortraitFrameLook& look) {
  const double h = look.height;
  const QFontMetricsF metrics(labelFont(h));
  const double width = 2 * badgePadX(h) + metrics.horizontalAdvance(toQString(look.label));
  const double height = metrics.height() + 2 * badgePadY(h);
  const QRectF inner = innerRect(look);
  return {inner.left() + kEdgeGap, inner.top() + kEdgeGap, width, height};
}

void PlayerPortraitFramePainter::paintBackground(QPainter& painter, const PlayerPortraitFrameLook& look,
                                                 const PortraitFrameColors& colors) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  // The black covers the whole frame, border area included, so the translucent border drawn later
  // blends with black there.
  painter.drawRoundedRect(QRectF(QPointF(0, 0), frameSize(look)), kCornerRadius, kCornerRadius);
  const QRectF inner = innerRect(look);
  QLinearGradient wash(inner.topLeft(), inner.bottomLeft());
  wash.setColorAt(0, withAlpha(colors.primary, kWashOpacity));
  wash.setColorAt(1, withAlpha(Qt::black, kWashBottomOpacity));
  painter.fillPath(innerClip(look), wash);
  painter.restore();
}

void PlayerPortraitFramePainter::paintHumanPlaceholder(QPainter& painter, const PlayerPortraitFrameLook& look,
                                                       const PortraitFrameColors& colors) {
  IconFont::instance().paint(painter, "person", innerRect(look).center(), kPlaceholderIcon * look.height,
                             withAlpha(colors.primary, 0.15));
}

void PlayerPortraitFramePainter::paintOverlay(QPainter& painter, const PlayerPortraitFrameLook& look,
                                              const PortraitFrameColors& colors) {
  const double h = look.height;
  const QRectF inner = innerRect(look);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  // This inner save holds the clip, which must be gone before the border is drawn: the border lies
  // wholly outside the clip and would not appear.
  painter.save();
  painter.setClipPath(innerClip(look));
  // The shade the name stands on.
  const QRectF shade(inner.left(), inner.bottom() - kShadeHeight * h, inner.width(), kShadeHeight * h);
  QLinearGradient fall(shade.topLeft(), shade.bottomLeft());
  fall.setColorAt(0, Qt::transparent);
  fall.setColorAt(1, withAlpha(Qt::black, kShadeOpacity));
  painter.fillRect(shade, fall);

  if (look.showName) {
    const double textWidth = std::max(0.0, inner.width() - 2 * kEdgeGap);
    // The text is stacked from the bottom up, and `bottom` is the lower edge of the next line.
    // With bottom at 190 and a title 15 high with a descent of 3, the title's baseline is 187 and
    // the name's line then ends at 175. Without a title the name takes the lowest place.
    double bottom = inner.bottom() - kEdgeGap;
    const QString title = titleOf(look);
    if (!title.isEmpty()) {
      const QFont font = titleFont(h);
      const QFontMetricsF metrics(font);
      const QString shown = metrics.elidedText(title, Qt::ElideRight, textWidth);
      painter.setFont(font);
      painter.setPen(withAlpha(Qt::white, kTitleOpacity));
      painter.drawText(QPointF(inner.left() + kEdgeGap, bottom - metrics.descent()), shown);
      bottom -= metrics.height();
    }
    const QFont font = nameFont(h);
    const QFontMetricsF metrics(font);
    const QString name = metrics.elidedText(nameOf(look), Qt::ElideRight, textWidth);
    // With no offset, the blurred black surrounds the letters evenly and sets them off from a
    // bright picture.
    paintShadowedText(painter, font, QPointF(inner.left() + kEdgeGap, bottom - metrics.descent()), name, Qt::white,
                      Qt::black, QPointF(0, 0), kNameShadowBlur);
  }

  if (look.isCurrentTurn) {
    const QRectF badge = turnBadgeRect(look);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kTurnBadge));
    painter.drawRoundedRect(badge, kTurnCornerRadius, kTurnCornerRadius);
    const double icon = kTurnIconSize * h;
    const QPointF iconCentre(badge.left() + badgePadX(h) + icon / 2, badge.center().y());
    IconFont::instance().paint(painter, "play_arrow", iconCentre, icon, Qt::white);
    // What remains of the badge after padding, icon and gap is exactly the text's measured width.
    const QRectF text(badge.left() + badgePadX(h) + icon + badgeGap(h), badge.top(),
                      badge.width() - 2 * badgePadX(h) - icon - badgeGap(h), badge.height());
    painter.setFont(turnFont(h));
    painter.setPen(Qt::white);
    drawBoxedText(painter, text, Qt::AlignVCenter | Qt::AlignLeft, turnText());
  }

  const QRectF label = labelBadgeRect(look);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.labelBadge);
  painter.drawRoundedRect(label, kLabelCornerRadius, kLabelCornerRadius);
  painter.setFont(labelFont(h));
  painter.setPen(Qt::white);
  drawBoxedText(painter, label, Qt::AlignCenter, toQString(look.label));
  painter.restore();

  // The border, over the picture's edge.
  QPainterPath ring;
  ring.addRoundedRect(QRectF(QPointF(0, 0), frameSize(look)), kCornerRadius, kCornerRadius);
  // The inner outline lies within the outer one, so under the odd-even rule a point inside both
  // counts twice and stays empty, while a point between them counts once and is filled. Only the
  // border is painted, and the picture shows through the hole.
  ring.addPath(innerClip(look));
  ring.setFillRule(Qt::OddEvenFill);
  painter.fillPath(ring, borderColor(look, colors));
  painter.restore();
}

}  // namespace zv
