#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <string_view>

#include "models/card_model.h"

class QPainter;

namespace zv {

// One card as a line of a list dialog (the hand-limit discard, a scrap pile): a blue cost badge, a
// type icon and the name over "<TYPE> • <KARMA>" in the karma's colour, and the stats chip of a
// card with stats. The dialogs draw the box around it.
struct CardListRow {
  static constexpr double kBadgeRadius = 14;
  static constexpr double kIconSize = 20;
  static constexpr double kGap = 12;
  // The line's height inside its box.
  static constexpr double kHeight = 30;

  // "<atk>/<def>/<hp>" of the card's own stats, "-" for an attack or defence they leave unset;
  // none for a card without stats.
  static std::optional<QString> statsText(const CardModel& card);
  // "UNIT • WHITE".
  static QString typeLine(const CardModel& card);
  // A person for a unit card, a magic wand for a spell, else `otherIcon`.
  static std::string_view typeIcon(const CardModel& card, std::string_view otherIcon);

  // Paints the line into `rect`, from its left edge on.
  static void paint(QPainter& painter, const QRectF& rect, const CardModel& card, const QColor& karmaColor,
                    std::string_view otherIcon);
};

}  // namespace zv
