#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/log/game_action_log.h"
#include "models/card_model.h"

namespace zv {

class GameManager;

// One socket slot of one side.
struct SocketSlotRef {
  Player owner = Player::player1;
  int slotIndex = 0;  // 0 to 4

  friend bool operator==(const SocketSlotRef&, const SocketSlotRef&) = default;
};

// Whose sight a spectator watches the board with: everything, or one side's.
enum class SpectatorVisionMode { showAll, player1Vision, player2Vision };

inline constexpr auto kSpectatorVisionModeTable = makeEnumTable<SpectatorVisionMode, 3>(
    "SpectatorVisionMode", {{{SpectatorVisionMode::showAll, "showAll"},
                             {SpectatorVisionMode::player1Vision, "player1Vision"},
                             {SpectatorVisionMode::player2Vision, "player2Vision"}}});

// What the player at the match screen has selected, hovers and is targeting, in every mode of
// play: the selected unit, hand card and tile, the card in the info panel, the spectator's view,
// the open menus of the selection popup and every targeting mode a card or ability opens. It holds
// no rules: the match controller owns one per match, starts and ends the modes and reads the
// choices; the screen reads the fields to draw and calls the small mutators itself.
//
// A targeting mode is active while its card (or unit) is set; its lists belong to it and are empty
// again when it ends. The modes are independent: starting one leaves the others as they are, and
// the board tap handler decides which one a tap serves. Every mutator ends by calling `onChanged`
// once, synchronously, when it changed something, and not at all when it did not (a hover over
// the hovered card again, a cancel with nothing open); the getters, predicates and the
// `selectedUnit` setter never notify. The controller writes the placement fields, `battleTurnUnit` and the
// variable-cost fields directly and notifies on its own.
class MatchGameplayState {
 public:
  // The match owner outlives the state. `humanPlayer` is the side whose hand and socket slots
  // this screen shows and acts for.
  MatchGameplayState(GameManager& gameManager, std::function<void()> onChanged, bool storyMode,
                     Player humanPlayer = Player::player1);
  // The owner's callback and the screen's listeners hang on this one object.
  MatchGameplayState(const MatchGameplayState&) = delete;
  MatchGameplayState& operator=(const MatchGameplayState&) = delete;

  // --- Reading the match -----------------------------------------------------------------------

  // The human side of the current match; null before the match is built.
  PlayerState* humanPlayerState() const;
  // Empty before the match is built.
  const std::vector<CardRef>& currentHand() const;
  // The hand card at the index; null when the index is unset or outside the hand, and once the
  // card `selectCard` chose has left that place in the hand.
  CardRef selectedCard() const;
  // The card `selectCard` chose, wherever it is now; null when the index was set directly.
  const CardRef& selectedHandCard() const { return _selectedHandCard; }
  // The index is selected and its card is still the one chosen.
  bool isHandIndexSelected(int handIndex) const;
  // Ends the hand selection once its card has left its place, so that the card coming back there
  // later (the same card returned to the hand) is not selected again. Called on each change of the
  // match; notifies no one, as it runs inside a notification.
  void forgetCardThatLeftTheHand();
  CardRef hoveredCard() const;
  // Whatever unit covers the selected cell now: the selection follows the cell, so it is null once
  // the unit has moved away or died, and another unit that comes onto the cell is selected.
  UnitRef selectedUnit() const;
  // Keeps the unit's anchor cell (null: nothing selected).
  void setSelectedUnit(const UnitRef& unit);
  // Whose sight the board shows; unset shows everything. Outside spectator mode it is always
  // `humanPlayer`, whatever the vision mode holds.
  std::optional<Player> visionPlayer() const;

  // --- Predicates ------------------------------------------------------------------------------

  // That very unit is offered.
  bool isValidSpellTarget(const UnitRef& unit) const;
  bool isValidSpellPlacementPosition(const Position& cell) const;
  // Swap units are matched by instance id.
  bool isValidSwapTarget(const UnitRef& unit) const;
  bool isSwapSelected(const UnitRef& unit) const;
  // Tribute and battle-ability units are matched by anchor cell.
  bool isValidTributeTarget(const UnitRef& unit) const;
  bool isTributeSelected(const UnitRef& unit) const;
  bool isValidBattleAbilityTarget(const UnitRef& unit) const;
  bool isValidBattleAbilityPosition(const Position& cell) const;
  bool isValidActivatedAbilityPlacementPosition(const Position& cell) const;
  bool isValidDualSocketTarget(Player owner, int slotIndex) const;
  bool isDiscardSelected(int handIndex) const;

  // --- Selection, hover and the info panel -----------------------------------------------------

  void selectUnit(const UnitRef& unit, bool asEnemy = false);
  void selectCard(int handIndex);
  // Shows a card in the info panel without selecting anything.
  void setViewingCard(CardRef card, std::optional<std::string> ownerName);
  void selectTile(const Position& cell);
  void setHoveredPosition(std::optional<Position> cell);
  void setHoveredCardIndex(std::optional<int> handIndex);

  // --- The selected unit's popup ---------------------------------------------------------------

  void toggleMoves();
  void toggleAttacks();
  void showAttackTypeSelection();
  // The next attack uses that manifest; the attack targets are shown.
  void selectAttackType(std::string manifest);
  void cancelAttackTypeSelection();
  void showItemsMenu();
  void hideItemsMenu();
  void showUnitAbilitiesMenu();
  void hideUnitAbilitiesMenu();
  void selectAbilityDiscardCard(std::optional<int> handIndex);

  // --- Spectator -------------------------------------------------------------------------------

  // Starts watching with everything visible; the log's point of view is left alone.
  void enableSpectatorMode();
  // Also turns the action log to that side's point of view (both sides for showAll).
  void setVisionMode(SpectatorVisionMode mode);

  // --- Targeting modes -------------------------------------------------------------------------

  // The hand card stays selected while its unit target is chosen.
  void startSpellTargeting(CardRef card, std::vector<UnitRef> targets);
  void cancelSpellTargeting();
  void startSpellTileTargeting(CardRef card, std::vector<Position> cells);
  void cancelSpellTileTargeting();
  void startSwapTargeting(CardRef card, std::vector<UnitRef> targets);
  void cancelSwapTargeting();
  // Unchosen: chosen while fewer than 2 are; chosen: unchosen. Validity is the caller's check.
  void toggleSwapSelection(const UnitRef& unit);
  void startZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots);
  // Ends the swap and the dual socket targeting too: a socket card's targets go together.
  void cancelZephynSocketTargeting();
  void startDualZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots);
  void cancelDualZephynSocketTargeting();
  // Like the swap choice; the caller checks `isValidDualSocketTarget` first.
  void toggleDualSocketSelection(Player owner, int slotIndex);
  void startDiscardCostSelection(CardRef card, int cardHandIndex, int requiredCount);
  // The card being paid for is never its own discard: its index returns without a notification.
  // A new index is chosen only while fewer than the required count are.
  void toggleDiscardSelection(int handIndex);
  void cancelDiscardCostSelection();
  void startTributeSelection(CardRef card, std::vector<UnitRef> candidates, int requiredCount);
  // A unit that is no candidate returns without a notification. A new one is chosen only while
  // fewer than the required count are.
  void toggleTributeSelection(const UnitRef& unit);
  void cancelTributeSelection();
  void startBattleAbilityUnitTargeting(UnitRef unit, std::vector<UnitRef> targets);
  void startBattleAbilityTargeting(UnitRef unit, std::vector<Position> cells);
  // The variable-cost choice stays for the controller.
  void cancelBattleAbilityTargeting();
  void startActivatedAbilityPlacementTargeting(UnitRef unit, int abilityIndex, std::vector<Position> cells);
  void cancelActivatedAbilityPlacementTargeting();
  // Picks the human side's socketed card in the slot for casting, ends the card targetings and
  // shows the card in the info panel (an empty slot leaves the panel as it was).
  void selectSocketedCardForCast(int slotIndex);
  // Ends every mode and menu at once. With `keepViewingCard` the selected unit, hand card, tile
  // and viewed card stay. Hover, spectator view and the battle turn unit are never touched.
  void clearSelection(bool keepViewingCard = false);

  // --- Fields ----------------------------------------------------------------------------------

  GameManager& gameManager;
  std::function<void()> onChanged;
  Player humanPlayer;
  // The log the host screens show; the controller hands it to the match state.
  std::shared_ptr<GameActionLog> actionLog = std::make_shared<GameActionLog>();
  // The selected unit's anchor cell.
  std::optional<Position> selectedPosition{};
  // The selected unit is shown as an enemy, without own actions.
  bool isEnemy = false;
  std::optional<int> selectedHandIndex{};
  // A cell chosen by a secondary tap, for the tile panel.
  std::optional<Position> selectedTilePosition{};
  // A board tap then moves the selected unit, or attacks.
  bool showMoves = false;
  bool showAttacks = false;
  // The computer-against-computer control panel's "Debug Overlay" box.
  bool showDebugOverlay = true;
  CardRef viewingCard{};
  std::optional<std::string> viewingCardOwnerName{};
  std::optional<Position> hoveredPosition{};
  std::optional<int> hoveredCardIndex{};
  // A spell or item waiting for a unit target.
  CardRef spellTargetingCard{};
  std::vector<UnitRef> validSpellTargets{};
  bool spectatorMode = false;
  SpectatorVisionMode visionMode = SpectatorVisionMode::showAll;
  CardRef socketTargetingCard{};
  std::vector<SocketSlotRef> validSocketTargets{};
  CardRef dualSocketTargetingCard{};
  std::vector<SocketSlotRef> validDualSocketTargets{};
  std::vector<SocketSlotRef> selectedDualSockets{};  // at most 2
  CardRef swapTargetingCard{};
  std::vector<UnitRef> validSwapTargets{};
  std::vector<UnitRef> selectedSwapUnits{};  // at most 2
  CardRef spellTileTargetingCard{};
  std::vector<Position> validSpellTilePositions{};
  // The human side's socket slot whose card is being cast.
  std::optional<int> socketCastSlotIndex{};
  // The manifest of the next attack; unset: the unit's own.
  std::optional<std::string> selectedManifest{};
  bool attackTypeSelectionOpen = false;
  bool itemsMenuOpen = false;
  bool unitAbilitiesMenuOpen = false;
  // The hand card chosen as a unit ability's discard.
  std::optional<int> abilityDiscardCardIndex{};
  // The variable-cost popup of a battle ability and the Flow chosen in it.
  bool abilityCostSelectionOpen = false;
  std::optional<int> chosenCostAmount{};
  // The unit whose battle ability is being costed or targeted, and what it accepts: cells or, with
  // `isBattleAbilityUnitTargeting`, units.
  UnitRef battleAbilityUnit{};
  std::vector<Position> battleAbilityPositions{};
  std::vector<UnitRef> battleAbilityTargets{};
  bool isBattleAbilityUnitTargeting = false;
  // An activated ability waiting for its placement cell.
  UnitRef abilityPlacementUnit{};
  std::optional<int> abilityPlacementIndex{};
  std::vector<Position> abilityPlacementPositions{};
  // A summoned unit waiting for its cell.
  CardRef deploymentCard{};
  std::vector<Position> deploymentPositions{};
  bool awaitingPlacement = false;
  // A story battle; nothing here reads it.
  bool storyMode;
  CardRef tributeCard{};
  std::vector<UnitRef> validTributeTargets{};
  std::vector<UnitRef> selectedTributeUnits{};
  int requiredTributeCount = 0;
  CardRef discardCostCard{};
  // Never choosable as a discard for itself.
  std::optional<int> discardCostCardIndex{};
  int requiredDiscardCount = 0;
  std::vector<int> selectedDiscardIndices{};
  // The unit whose battle turn the human is playing.
  UnitRef battleTurnUnit{};

 private:
  CardRef _handCardAt(std::optional<int> index) const;
  void _clearCellSelection();
  void _clearHandSelection();
  void _clearViewedCard();
  void _endSpellTargeting();
  void _endSpellTileTargeting();
  void _endSwapTargeting();
  void _endSocketTargeting();
  void _endDualSocketTargeting();
  void _endBattleAbilityTargeting();
  void _endActivatedAbilityPlacement();
  void _endTribute();
  void _endDiscardCost();
  void _closeUnitMenus();

  CardRef _selectedHandCard{};
};

}  // namespace zv
