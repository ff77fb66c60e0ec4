#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/models/buff_debuff.h"
#include "models/card_model.h"

// The small functions every info panel view shares: colours by buff category, suit, karma and
// item slot kind, the vision text and capitalisation.
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace zv {

// physical orange, spiritual cyan, magical purple, poison green, disease brown, curse deep purple.
QColor getCategoryColor(BuffDebuffCategory category);

// A column laid on `owner` with even margins and the spacing given; a row without margins.
QVBoxLayout* infoPanelColumn(QWidget* owner, int margin = 0, int spacing = 0);
QHBoxLayout* infoPanelRow(int spacing);
// The first character upper-cased and the rest kept; the empty text stays empty.
QString capitalize(std::string_view text);
// "?" for none, the number below 99 and "∞" from 99 up.
QString getVisionDisplay(std::optional<std::int64_t> range);
// diamonds cyan, clubs green, spades light deep purple, hearts red, anything else grey.
QColor getSuitColor(std::string_view suit);
// "♦", "♣", "♠", "♥" for the four suits, "?" for any other word.
QString suitSymbolOf(std::string_view suit);

// The suit the card views show: a unit's stats' suit (none without stats); any other card's own
// suit, or its stats' when it has none.
std::optional<std::string> infoPanelSuitOf(const CardModel& card);

// How an item slot of one kind is drawn: weapon, armor, accessory and consumable have their own
// colour and icon; any other kind ("any" included) a light brown outlined box.
struct ItemSlotStyle {
  QColor color;
  std::string_view icon;
};
ItemSlotStyle itemSlotStyle(std::string_view slotType);
// "Any" for the kind "any", otherwise the kind with its first letter upper-cased.
QString itemSlotLabel(std::string_view slotType);

// The side colours of the info panel: what is the human player's is blue, everything else red.
inline constexpr QRgb kInfoPanelOwnColor = 0xFF2196F3;
inline constexpr QRgb kInfoPanelEnemyColor = 0xFFF44336;

}  // namespace zv
