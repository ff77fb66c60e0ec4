/*
 * Lays out a unit's core numbers side by side in a dark rounded box and marks those that differ
 * from the printed value. The caller supplies the texts to show, while the row works out the
 * integers to compare from the card's stats and the live unit. Each badge judges its pair once,
 * when it is built, and the result picks its arrow and colour.
 */
#include "screens/match/widgets/info_panel/core_stats_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "widgets/painting/color_alpha.h"

namespace zv {

namespace {

constexpr QRgb kCoreStatsBuffed = 0xFF81C784;
constexpr QRgb kCoreStatsDebuffed = 0xFFE57373;
constexpr int kCoreStatsDefaultVision = 5;

// Keeps a missing stat apart from 0: a missing one is never compared, while a printed 0 is a real
// base that a current 1 exceeds.
std::optional<int> coreStatsNumber(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

// A current 4 against a base of 3 is buffed, 2 against 3 is debuffed, and 3 against 3 is unmarked,
// as is a pair with either side missing.
StatModification statModification(std::optional<int> currentValue, std::optional<int> baseValue,
                                  bool ignoreModification) {
  if (!currentValue || !baseValue || ignoreModification) return StatModification::none;
  if (*baseValue < *currentValue) return StatModification::buffed;
  if (*currentValue < *baseValue) return StatModification::debuffed;
  return StatModification::none;
}

// `valueText` is shown as it comes and is not checked against the integers, which alone decide the
// mark.
_StatBadgeWithModifier::_StatBadgeWithModifier(const QString& label, const QString& valueText, QColor color,
                                               std::optional<int> currentValue, std::optional<int> baseValue,
                                               bool ignoreModification, QWidget* parent)
    : QWidget(parent), _modification(statModification(currentValue, baseValue, ignoreModification)) {
  setObjectName(QStringLiteral("stat") + label);
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  // One colour serves the arrow, the number and, fainter, the caption, so a mark replaces the
  // stat's own colour throughout the badge.
  _shown = _modification == StatModification::buffed     ? QColor::fromRgba(kCoreStatsBuffed)
           : _modification == StatModification::debuffed ? QColor::fromRgba(kCoreStatsDebuffed)
                                                         : color;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(sizes.paddingPx(1));
  // The stretches on both sides keep the arrow and the number together in the middle.
  top->addStretch(1);
  if (_modification != StatModification::none) {
    top->addWidget(infoPanelIcon(_modification == StatModification::buffed ? "arrow_upward" : "arrow_downward",
                                 sizes.iconPx(10), _shown, this));
  }
  auto* value = infoPanelLabel(valueText, infoPanelFont(sizes.fontPx(14), QFont::Bold), _shown, this);
  value->setObjectName(QStringLiteral("value"));
  top->addWidget(value);
  top->addStretch(1);
  layout->addLayout(top);
  auto* caption =
      infoPanelLabel(label, infoPanelFont(sizes.fontPx(8)), withAlpha(_shown, 0.7), this, false, Qt::AlignHCenter);
  caption->setObjectName(QStringLiteral("label"));
  layout->addWidget(caption);
}

// Either pointer may be null: without stats there are no base values, without a unit no current
// ones, and no badge is marked in either case. Neither pointer is kept after construction.
CoreStatsRow::CoreStatsRow(const QString& hpText, const QString& speedText, const QString& moveText,
                           const QString& visionText, const CardStats* stats, const UnitOnBoard* unit, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("coreStats"));
  const InfoPanelSizes sizes = InfoPanelScaling::sizesOf(parent);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new InfoPanelBox(withAlpha(Qt::black, 0.38), sizes.side(6), this);
  outer->addWidget(box);
  auto* layout = new QHBoxLayout(box);
  const int pad = sizes.paddingPx(8);
  layout->setContentsMargins(pad, pad, pad, pad);
  layout->setSpacing(sizes.paddingPx(4));

  const std::optional<int> baseHp = stats != nullptr ? std::optional<int>(static_cast<int>(stats->hp)) : std::nullopt;
  // A missing speed or move gives no base, so its badge stays unmarked whatever the unit's current
  // value is.
  const std::optional<int> baseSpeed = stats != nullptr ? coreStatsNumber(stats->speed) : std::nullopt;
  const std::optional<int> baseMove = stats != nullptr ? coreStatsNumber(stats->move) : std::nullopt;
  // Unlike speed and move, a missing range falls back to 5, so a unit with an effective vision of
  // 7 and no printed range is marked as buffed.
  const std::optional<int> baseVision =
      stats != nullptr ? std::optional<int>(coreStatsNumber(stats->visionRange).value_or(kCoreStatsDefaultVision))
                       : std::nullopt;
  const auto current = [unit](auto read) { return unit != nullptr ? std::optional<int>(read(*unit)) : std::nullopt; };

  // The `true` turns marking off for HP: a unit at 3 of 10 printed hit points shows no arrow.
  layout->addWidget(new _StatBadgeWithModifier(QStringLiteral("HP"), hpText, QColor::fromRgba(0xFFF44336),
                                               current([](const UnitOnBoard& u) { return u.hp; }), baseHp, true, box),
                    1);
  // Speed, like move and vision below, compares the unit's effective value, items included, with
  // the printed one.
  layout->addWidget(
      new _StatBadgeWithModifier(QStringLiteral("SPD"), speedText, QColor::fromRgba(0xFF4CAF50),
                                 current([](const UnitOnBoard& u) { return u.effectiveSpeedWithItems(); }), baseSpeed,
                                 false, box),
      1);
  layout->addWidget(new _StatBadgeWithModifier(QStringLiteral("MOV"), moveText, QColor::fromRgba(0xFF9C27B0),
                                               current([](const UnitOnBoard& u) { return u.effectiveMoveWithItems(); }),
                                               baseMove, false, box),
                    1);
  layout->addWidget(
      new _StatBadgeWithModifier(QStringLiteral("VIS"), visionText, QColor::fromRgba(0xFF00BCD4),
                                 current([](const UnitOnBoard& u) { return u.effectiveVisionWithItems(); }), baseVision,
                                 false, box),
      1);
}

}  // namespace zv
