#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/activated_ability_system.h"
#include "game/core/systems/battle_ability_system.h"
#include "models/card_model.h"

namespace zv {

class MatchGameplayState;
class GameState;
class PlayerState;
class SocketSlotSelectionDialog;

// What the action popups call: the controller's operations, wired by the screen body, and the two
// questions the unit popups ask of the match. Any of them may be unset; a button whose operation
// is unset still ends the popup.
struct SelectionPopupCallbacks {
  // Casts the selected hand card, or starts its targeting, tribute or discard choice.
  std::function<void()> onCastCard{};
  // Sockets the selected hand card face down into the human side's slot (0 to 4); slot + 100 asks
  // for the same slot face up.
  std::function<void(int slot)> onSocketCard{};
  std::function<void(int slot)> onCastFromSocket{};
  // Stores the attack manifest and shows its targets.
  std::function<void(const std::string& manifest)> onAttackTypeSelected{};
  std::function<void(const UnitRef& unit, int slot)> onUseItem{};
  // A main-phase activated ability; `discardCard` is the hand card paid for a discard cost.
  std::function<void(const UnitRef& unit, int abilityIndex, const CardRef& discardCard)> onUseUnitAbility{};
  // Starts the unit's battle ability; the popup does not wait for it.
  std::function<void(const UnitRef& unit)> onUseBattleAbility{};
  std::function<void(int flow)> onAbilityCostSelected{};
  std::function<void()> onAbilityCostCancelled{};
  std::function<std::optional<BattleAbility>(const UnitRef& unit)> getUnitBattleAbility{};
  std::function<int(Player player)> getPlayerFlow{};
  std::function<void(const UnitRef& wall)> onDemolishWall{};
  // After an action that ends the popup: the host clears its anchor and repaints.
  std::function<void()> onChanged{};
  // Ends the current battle unit's turn without acting.
  std::function<void()> onWaitBattleAction{};
  // The match's activated-ability rules; null: no unit has activated abilities.
  const ActivatedAbilitySystem* activatedAbilitySystem = nullptr;
  // Runs a step once the screen has drawn its next frame; unset: the step is dropped.
  std::function<void(std::function<void()>)> afterFrame{};
  // When each unit's popup line was last written, by instance id, so it is written at most once a
  // second; unset: never written.
  std::shared_ptr<std::map<std::string, std::int64_t>> popupLineTimes{};
};

// One piece of a popup's column or row: a widget, or a gap of that many pixels.
struct PopupPiece {
  QWidget* widget = nullptr;
  int gap = 0;

  static PopupPiece space(int pixels) { return PopupPiece{nullptr, pixels}; }
};
QWidget* popupRow(const std::vector<PopupPiece>& pieces);
QWidget* popupColumn(const std::vector<PopupPiece>& pieces);

// The popup that stands for "no popup": no size and no input.
QWidget* emptyPopupElement();
bool isEmptyPopupElement(const QWidget* widget);

// The card's karma colour: amber for "white", deep purple for "black", grey otherwise.
QColor popupKarmaColor(const CardModel& card);
// A socket card whose socket configuration holds while socketed (not one-shot).
bool isContinuousSocketCard(const CardModel& card);

// What the hand card popup works out for the selected card, before it builds its buttons.
struct HandCardPopupFacts {
  bool alreadyEquipped = false;
  bool castable = false;
  bool continuous = false;
  // Why SOCKET and ACTIVATE would be refused, asked of the match as the socketing asks it; null
  // when the card goes into a free slot.
  std::optional<std::string> socketRefusal{};
  // The effective cost for the current player, an item's equip cost added.
  int cost = 0;
  bool hasTargets = true;
  bool hasPlacement = true;
  bool tributeOk = true;
  // "Need <n> units to tribute (have <m>)" while short.
  std::optional<std::string> tributeShort{};
  int tributeCount = 0;
  bool canPayGold = true;
  bool canCast = false;
};
HandCardPopupFacts handCardPopupFacts(const MatchGameplayState& state, const CardModel& card);
// The first reason the card cannot be cast, for the disabled CAST or TRIBUTE button.
QString handCardCastHint(const HandCardPopupFacts& facts);

// Builds the action popups over the match screen from the selection state and the match, made
// afresh at every build and holding nothing of its own: the hand card, socketed card and unit
// popups, their frames and the socket slot chooser they open.
class SelectionPopupBuilders {
 public:
  SelectionPopupBuilders(MatchGameplayState& state, SelectionPopupCallbacks callbacks);

  // --- Frames ---
  // The popup card around the children, titled in the accent; the large one for the card popups.
  QWidget* buildPopupCard(const std::vector<PopupPiece>& children, const QString& title, const QColor& accent,
                          bool isLarge = false) const;
  // The compact "Use Item" and "Attack" frames.
  QWidget* buildCompactItemsPopup(const std::vector<PopupPiece>& children) const;
  QWidget* buildCompactAttackPopup(const std::vector<PopupPiece>& children) const;

  // --- Cards ---
  // Empty outside the main phase. `context` is where the slot chooser opens from.
  QWidget* buildCardActionPopup(QWidget* context, const CardModel& card) const;
  bool _hasValidSpellTargets(const CardModel& card) const;
  // Opens the chooser over the window of `context`; a chosen slot closes it and then reaches
  // `onSelect`.
  SocketSlotSelectionDialog* showSocketSlotDialog(QWidget* context, const CardModel& card,
                                                  const PlayerState& playerState,
                                                  std::function<void(int slot)> onSelect) const;
  QWidget* buildSocketedCardActionPopup() const;

  // --- Units ---
  QWidget* buildEnemyUnitPopup(const UnitRef& unit) const;
  // The unit popup the phase, the unit and the open sub-menu call for.
  QWidget* buildUnitActionPopup(const UnitRef& unit) const;
  QWidget* buildBattleActionPopup(const UnitRef& unit) const;
  QWidget* buildAttackTypeSelectionPopup(const UnitRef& unit, const std::vector<UnitRef>& targets) const;
  QWidget* buildItemsMenuPopup(const UnitRef& unit) const;
  QWidget* buildAbilityCostSelectionPopup(const UnitRef& unit) const;
  QWidget* buildBerserkedUnitPopup(const UnitRef& unit) const;
  // The ABILITY button with its cost chip; `onUse` is the battle ability's start.
  QWidget* _buildAbilityButton(const UnitRef& unit, const std::optional<BattleAbilityCheckResult>& check,
                               std::function<void(const UnitRef&)> onUse) const;
  QWidget* buildUnitMainPhasePopup(const UnitRef& unit) const;
  QWidget* buildUnitAbilitiesMenuPopup(const UnitRef& unit, const std::vector<ActivatedAbility>& abilities) const;
  QWidget* buildWallDemolishPopup(const UnitRef& wall) const;
  // The slot emoji of the main-phase item row: the slot kind and subtype (weapon, armor and
  // accessory before consumable), then a possessed item's ghost, else a box.
  static QString getItemSlotIcon(const CardModel& card);
  static bool _isBattlePhaseOnlyItem(const CardModel& card);
  static QString _getAbilityDisplayName(const std::string& keyword);

  MatchGameplayState& state;
  SelectionPopupCallbacks callbacks;

 private:
  const GameState* _gameState() const;
  bool _isPhase(GamePhase phase) const;
  // The action's callback has run: the popup ends.
  void _changed() const;
  // The close button: the selection goes, then the popup.
  QWidget* _closeButton(bool large, bool iconOnly = true) const;
  QWidget* _compactCancel(std::function<void()> onPressed, const QString& label = QStringLiteral("CANCEL")) const;
};

}  // namespace zv
