/*
 * Builds the two unit panels, one showing a unit in full and one showing an enemy as far as the
 * viewer knows it. Each constructor puts a scroll column into itself and feeds it section widgets
 * from top to bottom through UnitPanelsRows. For an enemy, resolveEnemyUnitView first picks which
 * unit object to read and how well it is known; that visibility then steers the subtitle, the
 * choice of numbers, the effect sections and the veil. All unit data is read during construction,
 * so a changed unit needs a new panel.
 */
#include "screens/match/widgets/info_panel/unit_panels.h"

#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/info_panel/buff_sections.h"
#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/core_stats_row.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"
#include "screens/match/widgets/info_panel/unit_stat_sections.h"
#include "services/qt/qt_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"

namespace zv {

namespace {

// Used when a card prints no vision range, so printed vision gets a number where a missing speed
// or move gets "?".
constexpr int kUnitPanelsDefaultVision = 5;

// Stacks a panel's rows with scaled gaps; a block with nothing to show is left out together with
// the gap before it.
class UnitPanelsRows {
 public:
  // The sizes are taken once from the column's content, so gaps added later keep the scale found
  // here.
  explicit UnitPanelsRows(InfoPanelScrollable& column)
      : _column(column), _sizes(InfoPanelScaling::sizesOf(column.content())) {}

  // Sections look up their scale through their parent while being built, so create every block
  // with this widget as its parent before handing it to add().
  QWidget* parent() const { return _column.content(); }

  // `gapBefore` is the unscaled gap; 0 for none.
  template <typename Block>
  void add(Block* block, double gapBefore = 0, Qt::Alignment alignment = {}) {
    // Decided at compile time from the pointer's static type: a block passed as a plain QWidget
    // pointer would never be asked whether it is empty.
    if constexpr (requires { block->isEmpty(); }) {
      if (block->isEmpty()) {
        // The block is already a child of the content widget, so it has to be deleted; merely
        // skipping it would leave a stray child outside the layout.
        delete block;
        return;
      }
    }
    // The gap goes in only once the block is sure to stay, so a missing section leaves no doubled
    // space between its neighbours.
    if (gapBefore > 0) _column.addGap(_sizes.paddingPx(gapBefore));
    _column.addRow(block, alignment);
  }

 private:
  InfoPanelScrollable& _column;
  InfoPanelSizes _sizes;
};

// How the head rows name the unit.
struct UnitPanelsHeading {
  // Kept apart from the subtitle's colour: a hidden enemy has a red portrait under an orange
  // subtitle.
  QColor side;
  QString subtitle;
  QColor subtitleColor;
  bool italic = false;
};

// Null both for a unit without a card and for a card without stats. The pointer leads into the
// card itself, so it must not outlive it.
const CardStats* unitPanelsStats(const UnitOnBoard& unit) {
  return unit.card && unit.card->stats ? &*unit.card->stats : nullptr;
}

// Portrait, name, karma and suit, and the subtypes when the card lists any.
void unitPanelsHeadRows(UnitPanelsRows& rows, const UnitOnBoard& unit, const UnitPanelsHeading& heading) {
  QWidget* parent = rows.parent();
  // The unit must have a card here; unlike unitPanelsStats, this does not check for one.
  const CardModel& card = *unit.card;
  rows.add(new InfoPanelPortrait(heading.side, unit.category == UnitCategory::champion ? "star" : "person", card.art,
                                 parent));
  rows.add(
      new InfoPanelNameHeader(toQString(card.name), heading.subtitle, heading.subtitleColor, heading.italic, parent),
      8);
  // Suit and symbol are either both set or both empty, so the row never gets one without the
  // other.
  const std::optional<QString> symbol =
      unit.suit ? std::optional<QString>(suitSymbolOf(*unit.suit)) : std::optional<QString>();
  rows.add(new KarmaSuitRow(card.karma, unit.suit, symbol, parent), 4);
  if (card.unitSubtypes && !card.unitSubtypes->empty())
    rows.add(new UnitSubtypesDisplay(*card.unitSubtypes, parent), 6);
}

void unitPanelsZodiac(UnitPanelsRows& rows, const UnitOnBoard& unit) {
  // The badge needs a hero card as well as a sign; a sign on any other unit is not shown.
  const CardStats* stats = unitPanelsStats(unit);
  if (stats != nullptr && stats->isHeroUnit && unit.zodiacSign)
    rows.add(new ZodiacBadge(*unit.zodiacSign, rows.parent()), 8, Qt::AlignHCenter);
}

// The four texts of a unit's current numbers: its hit points over its maximum (the card's with
// what equipment and lasting gains add; 0 for a card without stats), and its effective speed, move
// and vision as plain numbers.
CoreStatsRow* unitPanelsLiveStats(const UnitOnBoard& unit, QWidget* parent) {
  const CardStats* stats = unitPanelsStats(unit);
  // A unit with 7 of 10 hit points reads "7/10"; without stats it reads "7/0", and maxHp() is not
  // called.
  const QString hp = QStringLiteral("%1/%2").arg(unit.hp).arg(stats != nullptr ? unit.maxHp() : 0);
  return new CoreStatsRow(hp, QString::number(unit.effectiveSpeedWithItems()),
                          QString::number(unit.effectiveMoveWithItems()),
                          QString::number(unit.effectiveVisionWithItems()), stats, &unit, parent);
}

// Only what the card prints, for a unit the viewer never saw.
CoreStatsRow* unitPanelsPrintedStats(const UnitOnBoard& unit, QWidget* parent) {
  const CardStats* stats = unitPanelsStats(unit);
  const QString unknown = QStringLiteral("?");
  // Without stats even the hit points are unknown, so all four texts are question marks.
  if (stats == nullptr) return new CoreStatsRow(unknown, unknown, unknown, unknown, nullptr, nullptr, parent);
  const auto number = [&unknown](const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : unknown;
  };
  // The unit argument stays null, so the row gets no live unit to read from; everything comes from
  // the card.
  return new CoreStatsRow(QString::number(stats->hp), number(stats->speed), number(stats->move),
                          getVisionDisplay(stats->visionRange.value_or(kUnitPanelsDefaultVision)), stats, nullptr,
                          parent);
}

void unitPanelsTerrain(UnitPanelsRows& rows, const CardStats* stats) {
  if (stats == nullptr) return;
  rows.add(new TerrainIndicators(*stats, rows.parent()));
  if (stats->nightVision) rows.add(new NightVisionIndicator(rows.parent()));
}

// Statuses, shields, auras, buffs and debuffs, each when the unit has any.
void unitPanelsEffects(UnitPanelsRows& rows, const UnitOnBoard& unit) {
  QWidget* parent = rows.parent();
  if (!unit.statuses.empty()) rows.add(new StatusEffectsDisplay(unit.statuses, parent), 8);
  if (!unit.shields.empty()) rows.add(new ShieldsSection(unit.shields, parent), 8);
  if (hasAuraEffects(unit)) rows.add(new AuraEffectsSection(unit, parent), 8);
  // The list is built once in the condition and serves both the test and the section.
  if (std::vector<BuffDebuffInstance> buffs = getDisplayBuffs(unit); !buffs.empty())
    rows.add(new BuffsSection(buffs, parent), 8);
  if (std::vector<BuffDebuffInstance> debuffs = getNonAuraDebuffs(unit); !debuffs.empty())
    rows.add(new DebuffsSection(debuffs, parent), 8);
}

// The card's description when it has no effects, and its effects.
void unitPanelsCardText(UnitPanelsRows& rows, const CardModel& card) {
  // Effects take the place of the description: a card with both shows its effects only.
  if (!card.description.empty() && card.effects.empty())
    rows.add(new DescriptionSection(toQString(card.description), rows.parent()), 8);
  if (!card.effects.empty()) rows.add(new EffectsSection(card.effects, rows.parent()), 8);
}

// No margins and no spacing, so the scroll column fills the panel to its edges and the veil, sized
// to the panel, covers it exactly.
QVBoxLayout* unitPanelsFill(QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The veil over a hidden enemy: its shade with the icon in the middle. Pointer events pass to the
// rows beneath, so the panel still scrolls.
class UnitPanelsVeil final : public QWidget {
 public:
  // The icon name is copied into a string because painting happens long after the caller's view
  // may have ended.
  UnitPanelsVeil(QColor shade, std::string_view icon, QWidget* parent)
      : QWidget(parent), _shade(shade), _icon(icon), _scale(InfoPanelScaling::scaleOf(parent)) {
    setObjectName(QStringLiteral("veil"));
    setAccessibleName(toQString(icon));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  const QColor& shade() const { return _shade; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_shade);
    painter.drawRoundedRect(QRectF(rect()), 8 * _scale, 8 * _scale);
    IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), InfoPanelSizes{_scale}.icon(32),
                               withAlpha(Qt::white, 0.38));
  }

 private:
  QColor _shade;
  std::string _icon;
  double _scale;
};

}  // namespace

std::vector<std::string> _getEffectiveAttackManifests(const UnitOnBoard& unit) {
  if (!unit.basicAttackManifests.empty()) return unit.basicAttackManifests;
  std::vector<std::string> manifests;
  for (const auto& [manifest, value] : unit.effectiveManifestAtk()) {
    // Zero and negative entries are dropped: with ATK 3 in one manifest and 0 in another, only the
    // first is returned.
    if (value > 0) manifests.push_back(manifest);
  }
  return manifests;
}

EnemyUnitView resolveEnemyUnitView(const UnitRef& unit, const GameState& state, Player viewer) {
  const UnitVisibilityState visibility = state.getUnitVisibilityState(*unit, viewer);
  if (visibility == UnitVisibilityState::fogged) {
    // The copy replaces the live unit altogether, so the panel reads the numbers the viewer last
    // knew and not the current ones.
    if (UnitSnapshot copy = state.getLastKnownUnitState(unit->instanceId, viewer)) return {visibility, std::move(copy)};
    // Fog without a copy of the viewer's own tells nothing: the unit reads as never seen.
    return {UnitVisibilityState::unknown, unit};
  }
  // Reached for units in sight and units never seen alike. Both carry the live unit, so callers
  // must look at the visibility before showing its numbers.
  return {visibility, unit};
}

// --- Own unit ---------------------------------------------------------------------------------------

OwnUnitPanel::OwnUnitPanel(const UnitOnBoard& unit, const MatchGameplayState& gameplayState, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ownUnitPanel"));
  // The column must exist before the rows helper is made, since that keeps a reference to it.
  unitPanelsFill(this)->addWidget(_scrollable = new InfoPanelScrollable(this));
  UnitPanelsRows rows(*_scrollable);
  QWidget* rowParent = rows.parent();
  // Whose unit it is counts, not how it was selected.
  const bool own = unit.owner == gameplayState.humanPlayer;
  const QColor side = QColor::fromRgba(own ? kInfoPanelOwnColor : kInfoPanelEnemyColor);
  unitPanelsHeadRows(rows, unit, {side, own ? QStringLiteral("Your Unit") : QStringLiteral("Enemy Unit"), side});
  // No gap is passed because this section has its own gap above its box; the manifest stats below
  // work the same way.
  rows.add(new LevelSection(unit, rowParent));
  unitPanelsZodiac(rows, unit);
  rows.add(unitPanelsLiveStats(unit, rowParent), 8);
  const CardStats* stats = unitPanelsStats(unit);
  unitPanelsTerrain(rows, stats);
  rows.add(new UnitManifestStats(unit, stats, rowParent));
  // The live unit is passed and the card's stats are left null, so the attacks are shown for the
  // unit as it stands.
  if (const std::vector<std::string> manifests = _getEffectiveAttackManifests(unit); !manifests.empty())
    rows.add(new AttackTypesDisplay(manifests, &unit, nullptr, rowParent), 8);
  unitPanelsEffects(rows, unit);
  if (unit.itemSlotCount() > 0) rows.add(new ItemSlotsDisplay(unit, rowParent), 8);
  unitPanelsCardText(rows, *unit.card);
}

// --- Enemy unit -------------------------------------------------------------------------------------

QString EnemyUnitPanel::subtitleFor(UnitVisibilityState visibility) {
  switch (visibility) {
    case UnitVisibilityState::visible:
      return QStringLiteral("Enemy Unit (Visible)");
    case UnitVisibilityState::fogged:
      return QStringLiteral("Enemy Unit (Last Known)");
    // Leaves the switch for the shared return below, which also gives a value outside the enum a
    // text.
    case UnitVisibilityState::unknown:
      break;
  }
  return QStringLiteral("Enemy Unit (Unknown)");
}

EnemyUnitPanel::EnemyUnitPanel(const UnitRef& unit, const MatchGameplayState& gameplayState, QWidget* parent)
    : EnemyUnitPanel(resolveEnemyUnitView(unit, *gameplayState.gameManager.gameState, gameplayState.humanPlayer),
                     parent) {}

EnemyUnitPanel::EnemyUnitPanel(const EnemyUnitView& view, QWidget* parent)
    : QWidget(parent), _visibility(view.visibility) {
  setObjectName(QStringLiteral("enemyUnitPanel"));
  unitPanelsFill(this)->addWidget(_scrollable = new InfoPanelScrollable(this));
  // The view must hold a unit; the reference is used only while building.
  const UnitOnBoard& unit = *view.shown;
  const bool visible = _visibility == UnitVisibilityState::visible;
  const bool unknown = _visibility == UnitVisibilityState::unknown;
  UnitPanelsRows rows(*_scrollable);
  QWidget* rowParent = rows.parent();
  const QColor red = QColor::fromRgba(kVisibleColor);
  // Only a unit in sight gets the red, upright subtitle; fogged and unknown ones get orange
  // italics.
  unitPanelsHeadRows(rows, unit,
                     {red, subtitleFor(_visibility), visible ? red : QColor::fromRgba(kHiddenColor), !visible});
  unitPanelsZodiac(rows, unit);
  // A fogged unit takes the live branch too, but there the numbers come from the viewer's copy.
  rows.add(unknown ? unitPanelsPrintedStats(unit, rowParent) : unitPanelsLiveStats(unit, rowParent), 8);
  const CardStats* stats = unitPanelsStats(unit);
  unitPanelsTerrain(rows, stats);
  if (unknown && stats != nullptr) {
    rows.add(new CardManifestStats(*stats, rowParent));
  } else {
    rows.add(new UnitManifestStats(unit, stats, rowParent));
  }
  // A unit never seen shows the attacks its card prints, never its live ATK.
  if (unknown && stats != nullptr) {
    if (!stats->basicAttackManifests.empty())
      rows.add(new AttackTypesDisplay(stats->basicAttackManifests, nullptr, stats, rowParent), 8);
  } else if (const std::vector<std::string> manifests = _getEffectiveAttackManifests(unit); !manifests.empty()) {
    rows.add(new AttackTypesDisplay(manifests, &unit, nullptr, rowParent), 8);
  }
  // Fog leaves these out as well, although the remembered copy has fields for them.
  if (visible) unitPanelsEffects(rows, unit);
  unitPanelsCardText(rows, *unit.card);

  if (!visible) {
    const bool fogged = _visibility == UnitVisibilityState::fogged;
    // The veil is a child of the panel and not of the scroll column, so it stays in place while
    // the rows move. The shade is lighter in fog, 0.3 against 0.5, which keeps the remembered
    // numbers easier to read.
    _veil =
        new UnitPanelsVeil(withAlpha(Qt::black, fogged ? 0.3 : 0.5), fogged ? "visibility_off" : "help_outline", this);
    // Keeps the veil above the scroll column, which is its sibling and covers the same area.
    _veil->raise();
  }
}

void EnemyUnitPanel::resizeEvent(QResizeEvent*) {
  // The veil is in no layout, so it gets its size only here. It is null for a unit in sight.
  if (_veil != nullptr) _veil->setGeometry(rect());
}

}  // namespace zv
