/*
 * Turns suits, buff categories, item slot kinds and vision ranges into the colours, symbols and
 * texts that the info panel views draw, and sets up bare layouts for them. The functions keep no
 * state, so they may be called in whatever order a view is built. Words are compared exactly and
 * in lower case, and an unknown one gets a neutral default rather than an error.
 */
#include "screens/match/widgets/info_panel/info_panel_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/card_detail_dialog.h"

namespace zv {

QColor getCategoryColor(BuffDebuffCategory category) {
  switch (category) {
    case BuffDebuffCategory::physical:
      return QColor::fromRgba(0xFFFF9800);
    case BuffDebuffCategory::spiritual:
      return QColor::fromRgba(0xFF00BCD4);
    case BuffDebuffCategory::magical:
      return QColor::fromRgba(0xFF9C27B0);
    case BuffDebuffCategory::poison:
      return QColor::fromRgba(0xFF388E3C);
    case BuffDebuffCategory::disease:
      return QColor::fromRgba(0xFF795548);
    case BuffDebuffCategory::curse:
      return QColor::fromRgba(0xFF673AB7);
  }
  // Reached only by a value outside the enumerators above; the switch has no default, so compilers
  // that warn about unhandled enumerators can point out a new category.
  return QColor::fromRgba(0xFF9E9E9E);
}

QString capitalize(std::string_view text) { return CardDetailDialog::_capitalize(text); }

QString getVisionDisplay(std::optional<std::int64_t> range) {
  if (!range) return QStringLiteral("?");
  // 98 is printed as it is, while 99 and 150 both give the infinity sign; zero and negative values
  // are printed as plain numbers.
  if (*range >= 99) return QStringLiteral("∞");
  return QString::number(*range);
}

QColor getSuitColor(std::string_view suit) {
  if (suit == "diamonds") return QColor::fromRgba(0xFF00BCD4);
  if (suit == "clubs") return QColor::fromRgba(0xFF4CAF50);
  if (suit == "spades") return QColor::fromRgba(0xFF9575CD);
  if (suit == "hearts") return QColor::fromRgba(0xFFF44336);
  return QColor::fromRgba(0xFF9E9E9E);
}

QString suitSymbolOf(std::string_view suit) {
  if (suit == "diamonds") return QStringLiteral("♦");
  if (suit == "clubs") return QStringLiteral("♣");
  if (suit == "spades") return QStringLiteral("♠");
  if (suit == "hearts") return QStringLiteral("♥");
  return QStringLiteral("?");
}

std::optional<std::string> infoPanelSuitOf(const CardModel& card) {
  // A unit returns here even without stats, so its own suit field is never used as a fallback.
  if (card.isUnit()) return card.stats ? card.stats->suit : std::nullopt;
  if (card.suit) return card.suit;
  return card.stats ? card.stats->suit : std::nullopt;
}

// The icon names are string literals, so the view held in the returned style never dangles.
ItemSlotStyle itemSlotStyle(std::string_view slotType) {
  if (slotType == "weapon") return {QColor::fromRgba(0xFFFF9800), "gavel"};
  if (slotType == "armor") return {QColor::fromRgba(0xFF2196F3), "shield"};
  if (slotType == "accessory") return {QColor::fromRgba(0xFF9C27B0), "diamond"};
  if (slotType == "consumable") return {QColor::fromRgba(0xFF4CAF50), "local_drink"};
  return {QColor::fromRgba(0xFFA1887F), "check_box_outline_blank"};
}

QString itemSlotLabel(std::string_view slotType) {
  if (slotType == "any") return QStringLiteral("Any");
  return capitalize(slotType);
}

QVBoxLayout* infoPanelColumn(QWidget* owner, int margin, int spacing) {
  // Passing the owner installs the layout on it, so the owner must not have a layout yet.
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

QHBoxLayout* infoPanelRow(int spacing) {
  // Made without a parent: the caller has to add it to another layout or set it on a widget, which
  // then owns it.
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace zv
