#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "game/fog_memory.h"

namespace zv {

class MatchGameplayState;
class GameState;
class InfoPanelScrollable;

// The unit's basic-attack manifests when it has any; otherwise the manifests of its effective ATK
// map above 0, in the map's order.
std::vector<std::string> _getEffectiveAttackManifests(const UnitOnBoard& unit);

// What the enemy panel may show of a unit: how much the viewer knows of it, and the unit whose
// numbers stand for it (the live unit in sight, the viewer's last copy of it in fog, or the live
// unit read only for its card when nothing was seen).
struct EnemyUnitView {
  UnitVisibilityState visibility = UnitVisibilityState::unknown;
  std::shared_ptr<const UnitOnBoard> shown{};
};

// The view of `unit` for `viewer`: in fog without a copy of its own the unit counts as unknown, so
// its live numbers never show.
EnemyUnitView resolveEnemyUnitView(const UnitRef& unit, const GameState& state, Player viewer);

// A unit of the selected cell in full: level, current stats against the card's, statuses,
// shields, auras, buffs, debuffs, item slots and the card's effects. Blue "Your Unit" for the
// human side's unit, red "Enemy Unit" for anyone else's, whichever way it was selected.
class OwnUnitPanel final : public QWidget {
  Q_OBJECT

 public:
  // The unit and the state are read only while building.
  OwnUnitPanel(const UnitOnBoard& unit, const MatchGameplayState& gameplayState, QWidget* parent);

  InfoPanelScrollable* scrollable() const { return _scrollable; }

 private:
  InfoPanelScrollable* _scrollable;
};

// An enemy unit as far as the human side knows it: live while in sight; its last copy, veiled,
// while it is in fog; only its card's printed values, veiled, when it was never seen. Statuses,
// shields, auras, buffs and debuffs show only in sight, and item slots never.
class EnemyUnitPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kVisibleColor = 0xFFF44336;
  static constexpr QRgb kHiddenColor = 0xFFFF9800;

  // Reads what the human side knows of the unit.
  EnemyUnitPanel(const UnitRef& unit, const MatchGameplayState& gameplayState, QWidget* parent);
  // Shows a view resolved already (a remembered building).
  EnemyUnitPanel(const EnemyUnitView& view, QWidget* parent);

  // "Enemy Unit (Visible)", "Enemy Unit (Last Known)" or "Enemy Unit (Unknown)".
  static QString subtitleFor(UnitVisibilityState visibility);

  UnitVisibilityState visibility() const { return _visibility; }
  InfoPanelScrollable* scrollable() const { return _scrollable; }
  // The veil over a hidden unit; null in sight.
  QWidget* veil() const { return _veil; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  UnitVisibilityState _visibility;
  InfoPanelScrollable* _scrollable = nullptr;
  QWidget* _veil = nullptr;
};

}  // namespace zv
