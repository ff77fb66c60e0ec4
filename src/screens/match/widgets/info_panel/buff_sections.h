#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>
#include <vector>

#include "game/core/models/buff_debuff.h"
#include "game/core/models/shield.h"
#include "game/core/models/unit_on_board.h"

// What acts on a unit now, in four boxed sections of chips with tooltips: buffs, debuffs, aura
// effects and shields; and the functions that sort a unit's effects into them. Effects an aura made
// go to the aura section, the others to buffs and debuffs; the Gold-scaling bonus, which the rules
// keep only as a number per manifest, shows as a buff made for display. The sections and chips keep
// fixed sizes whatever the panel's scale.
namespace zv {

// The aura system marks every instance it applies with a source id "aura:<source>".
bool isAuraMade(const BuffDebuffInstance& effect);

// In list order.
std::vector<BuffDebuffInstance> getAuraBuffs(const UnitOnBoard& unit);
std::vector<BuffDebuffInstance> getAuraDebuffs(const UnitOnBoard& unit);
std::vector<BuffDebuffInstance> getNonAuraBuffs(const UnitOnBoard& unit);
std::vector<BuffDebuffInstance> getNonAuraDebuffs(const UnitOnBoard& unit);
// An aura-made buff or debuff, or an aura heal or damage reduction of at least 1.
bool hasAuraEffects(const UnitOnBoard& unit);
// One "Hoarder's Greed" buff per manifest whose Gold-scaling bonus is above 0, in the bonus map's
// order; made for display only, never added to the unit.
std::vector<BuffDebuffInstance> synthesizeDerivedBuffs(const UnitOnBoard& unit);
// The non-aura buffs, then the derived ones.
std::vector<BuffDebuffInstance> getDisplayBuffs(const UnitOnBoard& unit);

// The short duration a chip shows in brackets ("3T", "EOC", "2B", "EOT", "ACT"); none for a
// permanent effect or one without a remaining duration, save an end-of-turn one ("EOT" always).
std::optional<QString> buffDurationLabel(const BuffDebuffInstance& effect);
// "Duration: Permanent", "Duration: End of Cycle", "Duration: End of Turn" for an end-of-turn
// effect without a count, or "Duration: <n or ?> (<words>)".
QString buffDurationLine(const BuffDebuffInstance& effect);
// The chip's tooltip lines, joined by line breaks.
QString buffTooltip(const BuffDebuffInstance& effect);
// The aura chip's label: its modifiers, else the heal or damage reduction its description names,
// else its name.
QString auraBuffLabel(const BuffDebuffInstance& effect);
// The name, a line break and "From: <source>" when the source is named.
QString auraBuffTooltip(const BuffDebuffInstance& effect);
// The totals no named aura buff explains: the heal per turn, then the damage reduction.
std::vector<QString> auraSummaryTexts(const UnitOnBoard& unit);

QString shieldTypeLabel(ShieldType type);
// "(<n>T)" without the brackets; none for a permanent shield or one without a duration.
std::optional<QString> shieldDurationLabel(const ShieldInstance& shield);
QString shieldTooltip(const ShieldInstance& shield);

// A chip's rounded frame, painted under its row of parts.
class _BuffChipFrame : public QWidget {
  Q_OBJECT

 protected:
  _BuffChipFrame(QColor fill, QColor border, QWidget* parent);
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _fill;
  QColor _border;
};

// A buff or a debuff: its category's icon and colour, its name, stacks, short duration and a fire
// for damage over time.
class _BuffDebuffChip final : public _BuffChipFrame {
  Q_OBJECT

 public:
  _BuffDebuffChip(const BuffDebuffInstance& effect, bool isBuff, QWidget* parent);
};

// A total of the aura section (heal per turn, damage reduction), without tooltip.
class _AuraChip final : public _BuffChipFrame {
  Q_OBJECT

 public:
  _AuraChip(const QString& text, QWidget* parent);
};

// An aura-made buff or debuff: an arrow and a short label of what it does, at most 150 wide.
class _AuraBuffChip final : public _BuffChipFrame {
  Q_OBJECT

 public:
  static constexpr int kMaxContentWidth = 150;

  _AuraBuffChip(const BuffDebuffInstance& effect, bool isBuff, QWidget* parent);
};

// A shield: its kind's icon, its points, its battle phases left and a filter when it blocks only
// some manifests.
class _ShieldChip final : public _BuffChipFrame {
  Q_OBJECT

 public:
  _ShieldChip(const ShieldInstance& shield, QWidget* parent);
};

// The frame the four sections share: an icon, a spaced title and a count over wrapping chips, on
// the section's tint. A section with nothing to list draws nothing and answers `isEmpty`.
class _BuffSectionFrame : public QWidget {
  Q_OBJECT

 public:
  bool isEmpty() const { return _count == 0; }
  int count() const { return _count; }
  // The chips in order.
  QList<QWidget*> chips() const;

 protected:
  struct Theme {
    QRgb base;
    QRgb shade300;
    QRgb shade200;
  };

  _BuffSectionFrame(const QString& name, QWidget* parent);
  // Builds the frame for `count` entries; answers the widget the chips go in.
  QWidget* frame(const Theme& theme, std::string_view icon, const QString& title, int count);
  void addChip(QWidget* chip);

 private:
  QWidget* _chips = nullptr;
  int _count = 0;
};

class BuffsSection final : public _BuffSectionFrame {
  Q_OBJECT

 public:
  BuffsSection(const std::vector<BuffDebuffInstance>& buffs, QWidget* parent);
};

class DebuffsSection final : public _BuffSectionFrame {
  Q_OBJECT

 public:
  DebuffsSection(const std::vector<BuffDebuffInstance>& debuffs, QWidget* parent);
};

// The totals first (heal, then damage reduction), then the aura buffs and the aura debuffs.
class AuraEffectsSection final : public _BuffSectionFrame {
  Q_OBJECT

 public:
  AuraEffectsSection(const UnitOnBoard& unit, QWidget* parent);
};

class ShieldsSection final : public _BuffSectionFrame {
  Q_OBJECT

 public:
  ShieldsSection(const std::vector<ShieldInstance>& shields, QWidget* parent);
};

}  // namespace zv
