/*
 * Draws a castle as a row of the choice list and links that list to the deck draft and the
 * controller. A row runs from left to right through suit symbol, rank word and name, while hit
 * points and vision range have an area of their own whose width is measured from the same texts
 * that are painted there. The selection supplies the row class and answers which castles can be
 * chosen and which one is; it keeps no choice itself, but reads it from the draft and sends a pick
 * to the controller.
 */
#include "screens/deck_builder/widgets/deck_panel/castle_selection.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "builders/deck_builder_controller.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

// What a castle's card shows beside the eye when its stats name no vision range.
constexpr std::int64_t kCastleDefaultVision = 5;

}  // namespace

CastleDropdownItem::CastleDropdownItem(CardRef card, bool withView, QWidget* parent)
    : SelectionEntry(std::move(card), withView, parent) {
  setObjectName(QStringLiteral("castleDropdownItem"));
}

CastleDropdownItem::Texts CastleDropdownItem::texts(const CardModel& card) {
  // A card without stats hands on neither suit nor rank, and still shows its name.
  const deck_panel::SuitLook look = deck_panel::suitLook(card.stats ? card.stats->suit : std::nullopt);
  return {look.symbol, look.color, deck_panel::rankWord(card.stats ? card.stats->heroRank : std::nullopt),
          QString::fromStdString(card.name)};
}

std::int64_t CastleDropdownItem::shownVision(const CardStats& stats) {
  return stats.visionRange.value_or(kCastleDefaultVision);
}

double CastleDropdownItem::statsWidth() const {
  if (!card()->stats) return 0;
  // The icons and numbers must stay the same as in paintStats, or the room kept would not fit what
  // is drawn. The colours are left unset because this call only measures.
  return entryStatsWidth({{"favorite", QColor(), QString::number(card()->stats->hp)},
                          {"visibility", QColor(), QString::number(shownVision(*card()->stats))}});
}

void CastleDropdownItem::paintStats(QPainter& painter, const QRectF& area) const {
  paintEntryStats(painter, area,
                  {{"favorite", QColor::fromRgba(material::kRed), QString::number(card()->stats->hp)},
                   {"visibility", QColor::fromRgba(material::kCyan), QString::number(shownVision(*card()->stats))}});
}

void CastleDropdownItem::paintContent(QPainter& painter, const QRectF& area) const {
  const Texts shown = texts(*card());
  const QFont rankFont = deck_panel::panelFont(13, QFont::Bold);
  const QFont nameFont = deck_panel::panelFont(12);
  const double symbolWidth = 18;
  painter.setFont(deck_panel::panelFont(16, QFont::Bold));
  painter.setPen(shown.suitColor);
  drawBoxedText(painter, QRectF(area.left(), area.top(), symbolWidth, area.height()), Qt::AlignCenter, shown.symbol);
  const double rankLeft = area.left() + symbolWidth + 6;
  // The rank is served before the name. In an area from 0 to 200 it starts at 24; a word 40 wide
  // puts the name at 70 with 130 left, and a longer name is elided. Both widths stop at zero in a
  // narrow row.
  const double rankWidth =
      std::min(QFontMetricsF(rankFont).horizontalAdvance(shown.rank), std::max(0.0, area.right() - rankLeft));
  painter.setFont(rankFont);
  // The extra pixel is slack for the measured word; the name's position does not count it.
  drawBoxedText(painter, QRectF(rankLeft, area.top(), rankWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                shown.rank);
  const double nameLeft = rankLeft + rankWidth + 6;
  const double nameRoom = std::max(0.0, area.right() - nameLeft);
  painter.setFont(nameFont);
  painter.setPen(QColor::fromRgba(material::kGrey));
  drawBoxedText(painter, QRectF(nameLeft, area.top(), nameRoom, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(nameFont).elidedText(shown.name, Qt::ElideRight, nameRoom));
}

CastleSelection::CastleSelection(DeckBuilderController& controller, QWidget* parent)
    : CardChoiceRow(
          controller, "castle", QStringLiteral("Castle:"), QStringLiteral("Select castle..."),
          [](const CardRef& card, bool withView, QWidget* owner) -> SelectionEntry* {
            return new CastleDropdownItem(card, withView, owner);
          },
          parent) {
  setObjectName(QStringLiteral("castleSelection"));
}

std::vector<CardRef> CastleSelection::candidates(const DeckDraft& draft) const { return draft.availableCastles(); }

CardRef CastleSelection::chosen(const DeckDraft& draft) const { return draft.selectedCastle(); }

void CastleSelection::select(std::optional<std::string> cardId) { controller().selectCastle(std::move(cardId)); }

}  // namespace zv
