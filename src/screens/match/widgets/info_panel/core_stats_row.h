#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "game/core/models/unit_on_board.h"
#include "models/card_stats.h"

namespace zv {

// Whether a shown number is above or below the card's printed one.
enum class StatModification { none, buffed, debuffed };

// Buffed when the base is below the current value, debuffed when above; none when either is
// missing or the badge ignores modification.
StatModification statModification(std::optional<int> currentValue, std::optional<int> baseValue,
                                  bool ignoreModification);

// One of the four core stats: the value text over its label, green with an upward arrow when
// above the card's printed value, red with a downward arrow when below.
class _StatBadgeWithModifier final : public QWidget {
  Q_OBJECT

 public:
  _StatBadgeWithModifier(const QString& label, const QString& valueText, QColor color, std::optional<int> currentValue,
                         std::optional<int> baseValue, bool ignoreModification, QWidget* parent);

  StatModification modification() const { return _modification; }
  QColor shownColor() const { return _shown; }

 private:
  StatModification _modification;
  QColor _shown;
};

// HP, speed, move and vision as four badges of equal width. The texts are shown as the panel chose
// them; the unit's current values and the card's printed ones only decide the marks, so a card
// shown without a unit is never marked, and HP never is.
class CoreStatsRow final : public QWidget {
  Q_OBJECT

 public:
  // `stats` and `unit` are read only while building; either may be null.
  CoreStatsRow(const QString& hpText, const QString& speedText, const QString& moveText, const QString& visionText,
               const CardStats* stats, const UnitOnBoard* unit, QWidget* parent);
};

}  // namespace zv
