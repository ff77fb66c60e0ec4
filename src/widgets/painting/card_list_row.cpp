/*
 * Draws one card as a single line by closing in from both ends: the cost badge and the icon push a
 * left cursor `x` to the right, the stats chip pulls a right limit to the left, and the two text
 * lines share what remains. The small text helpers decide what is written, and `paint` measures
 * and draws it. Everything is centred on the rectangle's middle height, and the painter gets its
 * state back at the end.
 */
#include "widgets/painting/card_list_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "models/card_cost.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/key_text.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr double kCardListChipPadX = 6;
constexpr double kCardListChipPadY = 2;
constexpr double kCardListChipRadius = 4;

// Tests whether a value is set, not what it is, so a stat of 0 prints "0" and only an unset one
// prints "-".
QString cardListStat(const std::optional<std::int64_t>& value) {
  return value ? QString::number(*value) : QStringLiteral("-");
}

}  // namespace

std::optional<QString> CardListRow::statsText(const CardModel& card) {
  if (!card.stats) return std::nullopt;
  const CardStats& stats = *card.stats;
  // The two texts go in with one call and the number fills the place left over: attack 3, no
  // defence and 5 hp give "3/-/5".
  return QStringLiteral("%1/%2/%3").arg(cardListStat(stats.atk), cardListStat(stats.def)).arg(stats.hp);
}

QString CardListRow::typeLine(const CardModel& card) {
  return QStringLiteral("%1 • %2").arg(keyText(card.type).toUpper(), toQString(card.karma).toUpper());
}

std::string_view CardListRow::typeIcon(const CardModel& card, std::string_view otherIcon) {
  if (card.isUnit()) return "person";
  if (card.type == "spell") return "auto_fix_high";
  return otherIcon;
}

void CardListRow::paint(QPainter& painter, const QRectF& rect, const CardModel& card, const QColor& karmaColor,
                        std::string_view otherIcon) {
  painter.save();
  const double cy = rect.center().y();
  double x = rect.left();

  // The cost badge.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(material::kBlue700));
  painter.drawEllipse(QPointF(x + kBadgeRadius, cy), kBadgeRadius, kBadgeRadius);
  painter.setFont(viewFont(12, true));
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(x, cy - kBadgeRadius, 2 * kBadgeRadius, 2 * kBadgeRadius), Qt::AlignCenter,
                QString::number(printedCost(card)));
  // The badge and its gap take 2 * 14 + 12 = 40, the icon and its gap 20 + 12 = 32, so the text
  // starts 72 from the left edge.
  x += 2 * kBadgeRadius + kGap;

  IconFont::instance().paint(painter, typeIcon(card, otherIcon), QPointF(x + kIconSize / 2, cy), kIconSize, karmaColor);
  x += kIconSize + kGap;

  // The stats chip at the right end, then the text column in what is left.
  double right = rect.right();
  // The chip is measured and placed before the name, because the name is cut to the width the chip
  // leaves. Without stats the text runs to the right edge.
  if (const std::optional<QString> stats = statsText(card)) {
    const QFont font = viewFont(10);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(*stats) + 2 * kCardListChipPadX;
    const double height = metrics.height() + 2 * kCardListChipPadY;
    const QRectF chip(right - width, cy - height / 2, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 0.26));
    painter.drawRoundedRect(chip, kCardListChipRadius, kCardListChipRadius);
    painter.setFont(font);
    painter.setPen(withAlpha(Qt::white, 0.7));
    drawBoxedText(painter, chip, Qt::AlignCenter, *stats);
    right = chip.left() - 8;
  }

  // A narrow row can leave less than nothing: 100 wide with a chip of 40 gives 100 - 40 - 8 - 72 =
  // -20, which is held at 0.
  const double width = std::max(0.0, right - x);
  const QFont nameFont = viewFont(12, true);
  const QFont typeFont = viewFont(9);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF typeMetrics(typeFont);
  const double total = nameMetrics.height() + typeMetrics.height();
  // Both lines are centred as one block, so heights of 15 and 11 put the name's top 13 above the
  // middle.
  const double top = cy - total / 2;
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(x, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(toQString(card.name), Qt::ElideRight, width));
  painter.setFont(typeFont);
  painter.setPen(karmaColor);
  drawBoxedText(painter, QRectF(x, top + nameMetrics.height(), width, typeMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, typeMetrics.elidedText(typeLine(card), Qt::ElideRight, width));
  painter.restore();
}

}  // namespace zv
