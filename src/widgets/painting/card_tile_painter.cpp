/*
 * Draws a card tile in a design space 160 units wide and lets the painter's scale turn it into
 * pixels, so the sizes of its parts come from two small tables. `metricsFor` picks the table and
 * the scale, and `paint` then lays background, art, top strip, bottom strip and border over each
 * other in that order. `fittedName` works out the name's size and lines both for painting and for
 * the two queries about the name, which keeps their answers in step with the drawing. The outer
 * shadows are a separate call that works in pixels, outside that scale.
 */
#include "widgets/painting/card_tile_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "models/card_cost.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/key_text.h"
#include "widgets/painting/temp_ribbon_painter.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// The values fill `CardTileSizes` by position, from `topInset` to `nameText`. Reordering the
// fields there would still compile and silently swap sizes here.
constexpr CardTileSizes kNormal{8, 17, 14, 6, 10, 8, 12, 6, 11};
constexpr CardTileSizes kCompact{5, 13, 12, 4, 7, 6, 6, 3, 9};

// Inner padding of the badge and the type label, in design units.
constexpr double kBadgePadX = 5;
constexpr double kBadgePadY = 2;
constexpr double kLabelPadX = 4;
constexpr double kLabelPadY = 2;
// The side margin of a name held at the look's smallest size, in design units.
constexpr double kRaisedNameSide = 2;

// A text style of the tile in design units; every size of the table is a whole number there, and
// the painter's scale makes it the tile's size.
struct DesignText {
  // `font` has to stay declared before `metrics`: members are initialised in declaration order,
  // and the metrics are built from the font.
  QFont font;
  QFontMetricsF metrics;
  explicit DesignText(double size, bool bold = false) : font(viewFont(static_cast<int>(size), bold)), metrics(font) {}
  double width(const QString& text) const { return metrics.horizontalAdvance(text); }
  double height() const { return metrics.height(); }
  double ascent() const { return metrics.ascent(); }
  void draw(QPainter& painter, QPointF baseline, const QString& text, const QColor& color) const {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(baseline, text);
  }
};

// The placeholder depends on the card having no art record, not on whether its picture could be
// loaded. The ribbon comes after the picture so that it lies on top.
void paintArt(QPainter& painter, const QRectF& area, const CardModel& card, const QColor& karma) {
  if (card.art) {
    // Only the packaged art: the tile never looks in the developer checkout.
    const QImage image = CardArtImages::instance().assetImage(card.art->imagePath);
    drawImageCover(painter, area, image);
    if (card.art->isTemp) TempRibbonPainter::paint(painter, area);
    return;
  }
  painter.fillRect(area, withAlpha(karma, 0.15));
  IconFont::instance().paint(painter, CardTilePainter::cardTypeIcon(card), area.center(), 0.3 * area.width(),
                             withAlpha(karma, 0.4));
}

void paintTopStrip(QPainter& painter, double w, const CardTileSizes& z, const CardModel& card, const QColor& karma) {
  const DesignText cost(z.costText, true);
  const DesignText suit(z.suitText, true);
  const DesignText type(z.typeText, true);
  const QString costLabel = CardTilePainter::costText(card);
  const std::optional<std::string> suitName = CardTilePainter::shownSuit(card);
  const QString suitLabel = suitName ? toQString(card.suitSymbol()) : QString();

  // The badge is as wide as the wider of its two lines. Without a suit it shrinks to the cost line
  // alone, and the strip's height below follows it.
  const double badgeW = std::max(cost.width(costLabel), suitName ? suit.width(suitLabel) : 0.0) + 2 * kBadgePadX;
  const double badgeH = cost.height() + (suitName ? suit.height() : 0.0) + 2 * kBadgePadY;
  const double stripH = z.topInset * 2 + badgeH;

  QLinearGradient shade(0, 0, 0, stripH);
  shade.setColorAt(0, withAlpha(Qt::black, 0.68));
  shade.setColorAt(1, withAlpha(Qt::black, 0));
  painter.fillRect(QRectF(0, 0, w, stripH), shade);

  const QRectF badge(z.topInset, z.topInset, badgeW, badgeH);
  paintBoxShadow(painter, badge.translated(0, 1), 4, {withAlpha(Qt::black, 0.45), 0, 4});
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(karma, 0.72));
  painter.drawRoundedRect(badge, 4, 4);
  // `y` holds the top of the current line; text is drawn from its baseline, hence the added
  // ascent.
  double y = badge.top() + kBadgePadY;
  cost.draw(painter, QPointF(badge.center().x() - cost.width(costLabel) / 2, y + cost.ascent()), costLabel, Qt::black);
  y += cost.height();
  if (suitName) {
    suit.draw(painter, QPointF(badge.center().x() - suit.width(suitLabel) / 2, y + suit.ascent()), suitLabel,
              CardTilePainter::suitColor(*suitName));
  }

  // The type label takes the rest of the row, aligned to its top.
  const double left = badge.right() + z.badgeGap;
  // With the normal sizes and a badge 30 wide, `left` is 8 + 30 + 6 = 44 and the label gets 160 -
  // 8 - 44 = 108, of which the text may use 100.
  const double labelW = w - z.topInset - left;
  // A badge that leaves no room between the label's paddings drops the label; the shade and the
  // badge are already drawn.
  if (labelW <= 2 * kLabelPadX) return;
  QFont typeFont = type.font;
  // The spacing is set before measuring, so that the cut allows for the extra half unit per
  // letter.
  typeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  const QFontMetricsF typeMetrics(typeFont);
  const QString typeText =
      typeMetrics.elidedText(keyText(card.type).toUpper(), Qt::ElideRight, labelW - 2 * kLabelPadX);
  const QRectF label(left, z.topInset, labelW, type.height() + 2 * kLabelPadY);
  painter.setBrush(withAlpha(karma, 0.65));
  painter.drawRoundedRect(label, 3, 3);
  painter.setFont(typeFont);
  painter.setPen(Qt::black);
  drawBoxedText(painter, label.adjusted(kLabelPadX, kLabelPadY, -kLabelPadX, -kLabelPadY), Qt::AlignLeft | Qt::AlignTop,
                typeText);
}

// A long name ("Queen of Spades, Night Widow") gets a smaller size before it gets cut, never one
// below `smallestDesign` (the look's smallest on-screen size in design units).
FittedLines fittedName(double w, const CardTileSizes& z, const CardModel& card, double smallestDesign) {
  // Rounded up so that the whole-number size does not fall below the limit on screen: 9 pixels at
  // scale 0.625 are 14.4 units, taken as 15, which shows as 9.375 pixels.
  const int smallest = static_cast<int>(std::ceil(smallestDesign));
  const DesignText full(std::max(z.nameText, static_cast<double>(smallest)), true);
  // A name held at its smallest size may use the strip's side margins as well.
  const double side = smallest > z.nameText ? std::min(z.bottomSide, kRaisedNameSide) : z.bottomSide;
  // The name may shrink to about 0.7 of its table size, 11 to 8 or 9 to 6. When `smallest` is
  // above the table size, the starting size and the floor are equal, so a long name can only be
  // cut.
  return fittedLines(toQString(card.name), full.font, w - 2 * side, 2,
                     std::max(static_cast<int>(std::lround(0.7 * z.nameText)), smallest));
}

void paintBottomStrip(QPainter& painter, double w, double h, const CardTileSizes& z, const CardModel& card,
                      double smallestDesign) {
  const FittedLines fitted = fittedName(w, z, card, smallestDesign);
  // Measured at the size the fitting settled on, since the strip's height and the line positions
  // depend on it.
  const DesignText name(fitted.font.pixelSize(), true);
  const QStringList& lines = fitted.lines;
  const double stripH = z.bottomTop + lines.size() * name.height() + z.bottomBottom;
  // The gradient starts at the tile's bottom edge and runs upwards, so stop 0 is the darkest and
  // the shade fades out at the strip's top.
  QLinearGradient shade(0, h, 0, h - stripH);
  shade.setColorAt(0, withAlpha(Qt::black, 0.76));
  shade.setColorAt(0.5, withAlpha(Qt::black, 0.64));
  shade.setColorAt(1, withAlpha(Qt::black, 0));
  painter.fillRect(QRectF(0, h - stripH, w, stripH), shade);
  // Top of the first line: two lines of 14 with the normal sizes make a strip of 12 + 28 + 6 = 46
  // and start 34 above the bottom edge.
  double y = h - z.bottomBottom - lines.size() * name.height();
  for (const QString& line : lines) {
    paintShadowedText(painter, name.font, QPointF(w / 2 - name.width(line) / 2, y + name.ascent()), line, Qt::white,
                      Qt::black, QPointF(0, 0), 4);
    y += name.height();
  }
}

}  // namespace

// The scale follows the width alone, while the compact choice looks at the height in pixels. A
// tile of 120 by 164 gets scale 0.75, the compact sizes, a border of 1.875 and a corner radius of
// 7.5.
CardTileMetrics CardTilePainter::metricsFor(double width, double height) {
  CardTileMetrics m;
  m.scale = width / kDesignWidth;
  m.compact = height < kCompactBelowHeight;
  m.borderWidth = 2.5 * m.scale;
  m.cornerRadius = 10 * m.scale;
  m.sizes = m.compact ? kCompact : kNormal;
  return m;
}

double CardTilePainter::namePixelSize(const CardTileLook& look) {
  // An empty size has to be refused here, as the scale is a divisor below.
  if (look.card == nullptr || look.width <= 0 || look.height <= 0) return 0;
  const CardTileMetrics m = metricsFor(look.width, look.height);
  return fittedName(kDesignWidth, m.sizes, *look.card, look.minNamePixels / m.scale).font.pixelSize() * m.scale;
}

bool CardTilePainter::cutsName(const CardTileLook& look) {
  if (look.card == nullptr || look.width <= 0 || look.height <= 0) return false;
  const CardTileMetrics m = metricsFor(look.width, look.height);
  // The lines break only between words: the whole name is its lines joined again.
  const FittedLines fitted = fittedName(kDesignWidth, m.sizes, *look.card, look.minNamePixels / m.scale);
  // `simplified` reduces runs of spaces in the name to one, so a doubled space is not mistaken for
  // a cut.
  return fitted.lines.join(QLatin1Char(' ')) != toQString(look.card->name).simplified();
}

QColor CardTilePainter::karmaColor(std::string_view karma) {
  if (karma == "white") return QColor::fromRgba(0xFFFFC107);
  if (karma == "black") return QColor::fromRgba(0xFF673AB7);
  if (karma == "neutral") return QColor::fromRgba(0xFF9E9E9E);
  return QColor::fromRgba(0xFF2196F3);
}

// An empty optional compares unequal to each of these names, so no suit reaches the grey at the
// end without a test of its own.
QColor CardTilePainter::suitColor(std::optional<std::string_view> suit) {
  if (suit == "diamonds") return QColor::fromRgba(0xFF00BCD4);
  if (suit == "clubs") return QColor::fromRgba(0xFF4CAF50);
  if (suit == "spades") return QColor::fromRgba(0xFF9575CD);
  if (suit == "hearts") return QColor::fromRgba(0xFFF44336);
  return QColor::fromRgba(0xFF9E9E9E);
}

std::optional<std::string> CardTilePainter::shownSuit(const CardModel& card) {
  if (card.suit) return card.suit;
  if (card.stats && card.stats->suit) return card.stats->suit;
  return std::nullopt;
}

std::string_view CardTilePainter::cardTypeIcon(const CardModel& card) {
  if (card.isUnit()) return "person";
  if (card.type == "spell") return "auto_fix_high";
  if (card.isSocket()) return "flash_on";
  if (card.isEquipment()) return "shield";
  return "style";
}

QString CardTilePainter::costText(const CardModel& card) {
  if (card.stats && card.stats->heroRank) {
    const std::string& rank = *card.stats->heroRank;
    if (rank == "jack") return QStringLiteral("J");
    if (rank == "queen") return QStringLiteral("Q");
    if (rank == "king") return QStringLiteral("K");
  }
  // Also reached by a hero whose rank is none of the three above.
  return QString::number(printedCost(card));
}

// Sizes grow with the look's width: at 80 wide the karma shadow gets 0.5 and 4, the glow 1.5 and
// 6. The glow is added last and so painted over the karma shadow.
std::vector<BoxShadow> CardTilePainter::shadowsFor(const CardTileLook& look) {
  const double s = look.width / kDesignWidth;
  std::vector<BoxShadow> shadows;
  if (look.card == nullptr) return shadows;
  shadows.push_back({withAlpha(karmaColor(look.card->karma), 0.3), s, 8 * s});
  if (look.glowColor) shadows.push_back({withAlpha(*look.glowColor, look.glowOpacity), 3 * s, 12 * s});
  return shadows;
}

// Corner radius and shadow sizes come from the look's size, whereas `paint` scales by the
// rectangle it is given; the two fit together when both have the same size.
void CardTilePainter::paintShadows(QPainter& painter, const QRectF& tile, const CardTileLook& look) {
  const CardTileMetrics m = metricsFor(look.width, look.height);
  for (const BoxShadow& shadow : shadowsFor(look)) paintBoxShadow(painter, tile, m.cornerRadius, shadow);
}

void CardTilePainter::paint(QPainter& painter, const QRectF& tile, const CardTileLook& look) {
  if (look.card == nullptr || tile.width() <= 0 || tile.height() <= 0) return;
  const CardModel& card = *look.card;
  const CardTileMetrics m = metricsFor(tile.width(), tile.height());
  const double w = kDesignWidth;
  // The height in design units: a tile of 80 by 109.5 has scale 0.5 and is 219 units high.
  const double h = tile.height() / m.scale;
  const QColor karma = karmaColor(card.karma);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moved before scaling; the other way round the tile's position would be scaled too.
  painter.translate(tile.topLeft());
  painter.scale(m.scale, m.scale);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, w, h), 10, 10);
  // This inner save holds the clip and the dimming, so both are gone again when the border is
  // drawn.
  painter.save();
  painter.setClipPath(outline, Qt::IntersectClip);
  painter.fillPath(outline, look.backgroundColor.value_or(Qt::black));
  // Set after the background fill, so only the art and the strips turn half transparent over a
  // background of full strength. Multiplying keeps an opacity the caller has set: 0.8 becomes 0.4.
  if (look.isDimmed) painter.setOpacity(painter.opacity() * 0.5);
  paintArt(painter, QRectF(0, 0, w, h), card, karma);
  paintTopStrip(painter, w, m.sizes, card, karma);
  paintBottomStrip(painter, w, h, m.sizes, card, look.minNamePixels / m.scale);
  painter.restore();
  // The border is drawn over the clipped edge, which also smooths the clip's corners.
  painter.setPen(QPen(karma, 2.5));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the pen's 2.5, so the stroke's outer edge meets the tile's edge; the radius
  // shrinks alike, from 10 to 8.75.
  painter.drawRoundedRect(QRectF(1.25, 1.25, w - 2.5, h - 2.5), 8.75, 8.75);
  painter.restore();
}

}  // namespace zv
