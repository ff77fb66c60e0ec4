#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"

namespace zv {

// A castle in the list: the suit symbol and the rank word in the suit colour, the card's name in
// grey, and its hit points and vision range at the right.
class CastleDropdownItem final : public SelectionEntry {
 public:
  struct Texts {
    QString symbol;
    QColor suitColor;
    QString rank;
    QString name;
  };

  CastleDropdownItem(CardRef card, bool withView, QWidget* parent);

  static Texts texts(const CardModel& card);
  // The stats' vision range, or 5 when they name none.
  static std::int64_t shownVision(const CardStats& stats);

 protected:
  double statsWidth() const override;
  void paintContent(QPainter& painter, const QRectF& area) const override;
  void paintStats(QPainter& painter, const QRectF& area) const override;
};

// The castle's choice among the pool's castles; none chosen shows "Select castle...".
class CastleSelection final : public CardChoiceRow {
 public:
  explicit CastleSelection(DeckBuilderController& controller, QWidget* parent = nullptr);

 protected:
  std::vector<CardRef> candidates(const DeckDraft& draft) const override;
  CardRef chosen(const DeckDraft& draft) const override;
  void select(std::optional<std::string> cardId) override;
};

}  // namespace zv
