/*
 * Draws one board unit as a tile in layers, from border and fill up to the band and the owner's
 * dot. The look chosen by lookOf sends paint to one of three routines, and the same look steers
 * the glows and the corner radius, so that tile and glow share an outline. Flags reach the picture
 * through highlightFor alone: paint takes its border, paintGlows its glows, and the caller makes
 * the two calls separately. No state is kept here between calls; tileLook gathers what a picture
 * depends on, so a caller can compare looks and reuse a picture.
 */
#include "widgets/painting/unit_art_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kBuildingFill = 0xFF8B7355;
constexpr QRgb kBuildingEdge = 0xFF5C4A3D;
constexpr QRgb kBuildingIcon = 0xFF6B5344;
constexpr QRgb kStar = 0xFFFFC107;
constexpr int kStatsText = kSmallestTextPx;
constexpr int kStarIcon = 8;

// Goes through fromRgba because constructing a QColor straight from a QRgb drops its alpha.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// Mind the order of the numbers: opacity as a fraction, then spread, then blur. The tables in
// highlightFor rely on it.
BoxShadow glow(QRgb color, double opacity, double spread, double blur) {
  return {withAlpha(rgba(color), opacity), spread, blur};
}

// The box of a tile with its border drawn inside it; answers the area the border leaves free.
QRectF paintBorderedBox(QPainter& painter, const QRectF& box, double radius, const QColor& border, double width,
                        const QColor& fill) {
  const QRectF inner = box.adjusted(width, width, -width, -width);
  // The inner corner shrinks with the border so the ring keeps an even width: radius 4 with a
  // 3-wide border leaves 1. A square tile would give a negative radius, hence the floor at 0.
  const QPainterPath inside = roundedBox(inner, std::max(0.0, radius - width));
  painter.setPen(Qt::NoPen);
  // The fill lies over what is behind the tile, not over the border, so a see-through fill stays so.
  painter.setBrush(fill);
  painter.drawPath(inside);
  // The ring between the two outlines, filled even-odd: the same ring a subtraction would give,
  // without working out the difference of the two shapes on every frame of every tile.
  QPainterPath ring = roundedBox(box, radius);
  ring.addPath(inside);
  ring.setFillRule(Qt::OddEvenFill);
  painter.setBrush(border);
  painter.drawPath(ring);
  return inner;
}

// The card's art cover-fitted into `area`, or the owner's colour at 70% when there is none.
void paintArtOrFill(QPainter& painter, const QRectF& area, const UnitOnBoard& unit, const QColor& owner) {
  // A null image stands for three cases at once: no card, a card without art, and art for which
  // the image store answers a null image. All of them end in the owner's colour.
  const QImage image =
      unit.card && unit.card->art ? CardArtImages::instance().assetImage(unit.card->art->imagePath) : QImage();
  if (image.isNull()) {
    // Fills the plain rectangle; the rounded corners come from the clip that paintUnit and
    // paintBuilding set beforehand.
    painter.fillRect(area, withAlpha(owner, 0.7));
  } else {
    drawImageCover(painter, area, image);
  }
}

// A vertical wash over the art, weaker at the top so the picture stays readable. Halfway down, the
// normal tint has an opacity of 0.25 and the subtle one, used for buildings, 0.15.
void paintOwnerTint(QPainter& painter, const QRectF& area, const QColor& owner, bool subtle) {
  QLinearGradient tint(area.topLeft(), area.bottomLeft());
  tint.setColorAt(0, withAlpha(owner, subtle ? 0.05 : 0.10));
  tint.setColorAt(1, withAlpha(owner, subtle ? 0.25 : 0.40));
  painter.fillRect(area, tint);
}

void paintOwnerPip(QPainter& painter, const QRectF& area, const QColor& owner, double diameter) {
  // Sits 1 in from the top right corner: in an area whose right edge is 39 and top is 1, a dot of
  // diameter 6 spans x 32 to 38 and y 2 to 8.
  const QRectF pip(area.right() - 1 - diameter, area.top() + 1, diameter, diameter);
  painter.setPen(QPen(Qt::white, 0.5));
  painter.setBrush(owner);
  // The pen straddles the outline, so the ellipse shrinks by half the 0.5 pen width to keep the
  // white rim within the dot's box.
  painter.drawEllipse(pip.adjusted(0.25, 0.25, -0.25, -0.25));
}

// A band along the bottom edge: an optional icon, then the text, centred together.
void paintBand(QPainter& painter, const QRectF& area, double opacity, std::string_view icon, double iconSize,
               const QColor& iconColor, double gap, const QString& text) {
  const QFont font = viewFont(kStatsText, true);
  const QFontMetricsF metrics(font);
  // The taller of text and icon sets the height, plus 2 in all for air: text 10 high beside an
  // icon of 8 gives a band of 12.
  const double height = std::max(metrics.height(), icon.empty() ? 0.0 : iconSize) + 2;
  const QRectF band(area.left(), area.bottom() - height, area.width(), height);
  // On a tile too narrow for both, the figures keep their room and the icon gives way; a tile too
  // small for the figures too shows no band (the info panel reads them), rather than a cut number.
  if (metrics.horizontalAdvance(text) > band.width() || band.height() > area.height()) return;
  painter.fillRect(band, withAlpha(Qt::black, opacity));
  // With a band 30 wide, an icon of 8 and a gap of 1, text 20 wide needs 29 and keeps its icon;
  // text 25 wide would need 34, so it is centred alone.
  const bool withIcon = !icon.empty() && iconSize + gap + metrics.horizontalAdvance(text) <= band.width();
  const double iconWidth = withIcon ? iconSize + gap : 0.0;
  const double total = iconWidth + metrics.horizontalAdvance(text);
  // The checks above already hold the total within the band, so the lower bound matters only for
  // rounding.
  double x = std::max(band.left(), band.center().x() - total / 2);
  if (withIcon) {
    IconFont::instance().paint(painter, icon, QPointF(x + iconSize / 2, band.center().y()), iconSize, iconColor);
    x += iconWidth;
  }
  painter.setFont(font);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(x, band.top(), band.right() - x, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                text);
}

void paintUnit(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit, const UnitArtFlags& flags) {
  const QColor owner = UnitArtPainter::ownerColor(unit.owner);
  const UnitHighlight highlight = UnitArtPainter::highlightFor(flags, owner);
  const QRectF inner = paintBorderedBox(painter, tile, UnitArtPainter::kCornerRadius, highlight.borderColor,
                                        highlight.borderWidth, withAlpha(owner, 0.7));
  painter.save();
  // Everything up to the restore stays within the border. Radius 3 is kCornerRadius less the
  // default 1-wide border, and intersecting respects a clip the caller has already set.
  painter.setClipPath(roundedBox(inner, 3), Qt::IntersectClip);
  paintArtOrFill(painter, inner, unit, owner);
  paintOwnerTint(painter, inner, owner, false);
  const bool star = UnitArtPainter::hasStar(unit);
  paintBand(painter, inner, 0.6, star ? "star" : "", kStarIcon, rgba(kStar), 1, UnitArtPainter::statsText(unit));
  // Painted after the tint and the band so that neither covers it.
  paintOwnerPip(painter, inner, owner, 6);
  painter.restore();
}

// A castle shows no art, tint, band or dot: its owner is told by the fill, and the icon and hit
// points are stacked in the middle.
void paintCastle(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit, const UnitArtFlags& flags) {
  const QColor owner = UnitArtPainter::ownerColor(unit.owner);
  const UnitHighlight highlight = UnitArtPainter::highlightFor(flags, owner);
  const QRectF inner =
      paintBorderedBox(painter, tile, 0, highlight.borderColor, highlight.borderWidth, withAlpha(owner, 0.8));
  const QFont font = viewFont(kStatsText, true);
  const QFontMetricsF metrics(font);
  const QString hp = QString::number(unit.hp);
  // Icon and figures are centred as one block: with text 12 high the block is 26, so it starts 13
  // above the middle, with the icon's centre 7 below that and the text 14 below it.
  const double total = 14 + metrics.height();
  const double top = inner.center().y() - total / 2;
  IconFont::instance().paint(painter, "castle", QPointF(inner.center().x(), top + 7), 14, Qt::white);
  // The icon is already drawn, so a tile too small for the figures still shows a castle. As the
  // block is centred, the second test holds just when the block is taller than the inner area.
  if (metrics.horizontalAdvance(hp) > inner.width() || top + 14 + metrics.height() > inner.bottom()) return;
  painter.setFont(font);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(inner.left(), top + 14, inner.width(), metrics.height()),
                Qt::AlignHCenter | Qt::AlignTop, hp);
}

// Takes no flags, because a building's border stays the same whatever the interaction; glowsFor
// leaves out its glows to match.
void paintBuilding(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit) {
  const QColor owner = UnitArtPainter::ownerColor(unit.owner);
  // Without art the tile ends at a square-cornered box with an icon. The radii of this branch and
  // the next, 0 and 3, are repeated in cornerRadiusOf and have to change together.
  if (!unit.card || !unit.card->art) {
    const QRectF inner = paintBorderedBox(painter, tile, 0, rgba(kBuildingEdge), 1.5, rgba(kBuildingFill));
    IconFont::instance().paint(painter, "square", inner.center(), 16, rgba(kBuildingIcon));
    return;
  }
  const QRectF inner = paintBorderedBox(painter, tile, 3, rgba(kBuildingEdge), 2, rgba(kBuildingFill));
  painter.save();
  painter.setClipPath(roundedBox(inner, 2), Qt::IntersectClip);
  painter.fillRect(inner, rgba(kBuildingFill));
  // The art takes 80% of the whole tile, not of the inner area: a 40-wide tile has an inner width
  // of 36 and art 32 wide, which leaves 2 of the fill showing on each side.
  const QRectF art(inner.center().x() - tile.width() * 0.4, inner.center().y() - tile.height() * 0.4,
                   tile.width() * 0.8, tile.height() * 0.8);
  // The nested save confines the tighter art clip to the art; after its restore the tint, band and
  // dot again reach across the whole inner area.
  painter.save();
  painter.setClipPath(roundedBox(art, 2), Qt::IntersectClip);
  paintArtOrFill(painter, art, unit, owner);
  painter.restore();
  paintOwnerTint(painter, inner, owner, true);
  paintBand(painter, inner, 0.7, "shield", 6, rgba(kBuildingFill), 2, QString::number(unit.hp));
  paintOwnerPip(painter, inner, owner, 5);
  painter.restore();
}

}  // namespace

QColor UnitArtPainter::ownerColor(std::optional<Player> owner) {
  // An empty optional compares unequal to player1, so a unit without an owner falls to the second
  // colour with no test of its own.
  return owner == Player::player1 ? rgba(0xFF2196F3) : rgba(0xFFF44336);
}

// The order of the tests is the priority, since the first match returns: a selected unit that can
// also act gets the 3-wide amber border and its three glows, not the green one.
UnitHighlight UnitArtPainter::highlightFor(const UnitArtFlags& flags, const QColor& owner) {
  constexpr QRgb amber = 0xFFFFC107, white = 0xFFFFFFFF, orange = 0xFFFF9800, cyanAccent = 0xFF18FFFF;
  constexpr QRgb red = 0xFFF44336, redAccent = 0xFFFF5252, yellow = 0xFFFFEB3B, orangeAccent = 0xFFFFAB40;
  constexpr QRgb purpleAccent = 0xFFE040FB, purple = 0xFF9C27B0, greenAccent = 0xFF69F0AE;
  if (flags.isSelected)
    return {rgba(amber), 3, {glow(amber, 0.95, 6, 16), glow(white, 0.7, 3, 12), glow(orange, 0.6, 1, 8)}};
  if (flags.isMoving) return {rgba(cyanAccent), 2, {glow(cyanAccent, 0.8, 3, 10)}};
  if (flags.isTributeSelected)
    return {rgba(red), 3, {glow(red, 0.95, 5, 14), glow(redAccent, 0.8, 3, 10), glow(orange, 0.5, 1, 6)}};
  if (flags.isTributeTarget) return {rgba(redAccent), 2, {glow(red, 0.6, 3, 10), glow(redAccent, 0.4, 1, 6)}};
  if (flags.isAttackTarget)
    return {rgba(yellow), 3, {glow(yellow, 0.95, 5, 14), glow(white, 0.8, 2, 8), glow(orangeAccent, 0.6, 1, 6)}};
  if (flags.isSpellTarget) return {rgba(purpleAccent), 3, {glow(purpleAccent, 0.9, 4, 12), glow(purple, 0.6, 2, 8)}};
  if (flags.canAct) return {rgba(greenAccent), 2, {glow(greenAccent, 0.7, 1, 8)}};
  return {owner, 1, {}};
}

// The castle tests come before the category, so a castle card on a unit of the building category
// is still drawn as a castle and keeps its highlight.
UnitLook UnitArtPainter::lookOf(const UnitOnBoard& unit) {
  if (unit.card) {
    // Shipped castles have ids of their own, so a castle card's stats give it the castle look too.
    if (unit.card->id == "castle_building") return UnitLook::castle;
    if (unit.card->stats && unit.card->stats->isCastle) return UnitLook::castle;
  }
  if (unit.category == UnitCategory::building) return UnitLook::building;
  return UnitLook::unit;
}

bool UnitArtPainter::hasStar(const UnitOnBoard& unit) {
  return unit.category == UnitCategory::champion || (unit.card && unit.card->isStartingUnit.value_or(false));
}

QString UnitArtPainter::statsText(const UnitOnBoard& unit) {
  // The emptiness test guards front(), which is undefined on an empty vector. Attack 3 with 5 hit
  // points reads "3/5"; a unit without a basic attack counts as attack 0 and reads "5".
  const int attack = unit.basicAttackManifests.empty() ? 0 : unit.getManifestAtk(unit.basicAttackManifests.front());
  if (attack >= 1) return QStringLiteral("%1/%2").arg(attack).arg(unit.hp);
  return QString::number(unit.hp);
}

std::vector<BoxShadow> UnitArtPainter::glowsFor(const UnitOnBoard& unit, const UnitArtFlags& flags) {
  if (lookOf(unit) == UnitLook::building) return {};
  return highlightFor(flags, ownerColor(unit.owner)).glows;
}

double UnitArtPainter::cornerRadiusOf(const UnitOnBoard& unit) {
  switch (lookOf(unit)) {
    case UnitLook::castle:
      return 0;
    case UnitLook::building:
      return unit.card && unit.card->art ? 3 : 0;
    case UnitLook::unit:
      break;
  }
  return kCornerRadius;
}

// Has to stay in step with the paint routines: a new input to the picture that is not recorded
// here would leave two different pictures comparing equal.
UnitTileLook UnitArtPainter::tileLook(const UnitOnBoard& unit, const UnitArtFlags& flags) {
  UnitTileLook look{.look = lookOf(unit),
                    .owner = unit.owner,
                    .flags = flags,
                    .star = hasStar(unit),
                    .stats = statsText(unit),
                    .hp = unit.hp};
  if (unit.card && unit.card->art) {
    // Kept apart from the path because paintBuilding picks its layout by whether the card has art,
    // not by what the path says.
    look.hasArt = true;
    look.artPath = unit.card->art->imagePath;
  }
  return look;
}

void UnitArtPainter::paintGlows(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit,
                                const UnitArtFlags& flags) {
  // Later glows are painted over earlier ones, so the order of the lists in highlightFor shows in
  // the result.
  for (const BoxShadow& shadow : glowsFor(unit, flags)) paintBoxShadow(painter, tile, cornerRadiusOf(unit), shadow);
}

void UnitArtPainter::paint(QPainter& painter, const QRectF& tile, const UnitOnBoard& unit, const UnitArtFlags& flags) {
  if (tile.width() <= 0 || tile.height() <= 0) return;
  // Paired with the restore at the end, so the hints, pens, brushes and fonts set on the way do
  // not leak into the caller's painting.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  switch (lookOf(unit)) {
    case UnitLook::castle:
      paintCastle(painter, tile, unit, flags);
      break;
    case UnitLook::building:
      paintBuilding(painter, tile, unit);
      break;
    case UnitLook::unit:
      paintUnit(painter, tile, unit, flags);
      break;
  }
  painter.restore();
}

}  // namespace zv
