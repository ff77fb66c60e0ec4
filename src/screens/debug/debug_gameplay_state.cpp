/*
 * Holds what the debug screen has selected, hovered, opened or is targeting, next to a match it
 * reads through GameManager. The public mutators share one path: they copy the drawn fields with
 * selectionSnapshot, change some, and let notifyIfChanged call onChanged at most once if the copy
 * differs. The private helpers at the end change fields without notifying, so a mutator can
 * combine several of them under one notification. Starting one targeting mode does not end a
 * different one that is open; clearSelection ends them all.
 */
#include "screens/debug/debug_gameplay_state.h"

#include <algorithm>
#include <utility>

#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

// Compares units by the cell they stand on, so two different objects at one position count as the
// same. A null unit matches nothing, not even another null. The tribute and battle ability lists
// use this.
bool sameAnchor(const UnitRef& a, const UnitRef& b) { return a && b && a->position == b->position; }
// Compares units by id, so the match holds even if the position has changed since the list was
// made. The swap lists use this.
bool sameInstance(const UnitRef& a, const UnitRef& b) { return a && b && a->instanceId == b->instanceId; }

template <typename T, typename Same>
bool holds(const std::vector<T>& list, const T& item, Same same) {
  return std::any_of(list.begin(), list.end(), [&](const T& entry) { return same(entry, item); });
}
template <typename T>
bool holds(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A two-pick choice: a chosen entry is unchosen (every entry that matches it), an unchosen one is
// chosen while fewer than `limit` are.
template <typename T, typename Same>
void toggleChoice(std::vector<T>& chosen, const T& item, std::size_t limit, Same same) {
  // Only entry and item are compared here; whether the item is allowed at all is left to the
  // caller. With a limit of 2 and two entries chosen, a third item changes nothing until one of
  // the two is picked again and so removed.
  const auto matches = [&](const T& entry) { return same(entry, item); };
  if (std::any_of(chosen.begin(), chosen.end(), matches)) {
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(), matches), chosen.end());
  } else if (chosen.size() < limit) {
    chosen.push_back(item);
  }
}

constexpr std::size_t kPairLimit = 2;

// Every value the screen draws from, copied: a mutator compares it before and after, so a hover
// that names the same card again, or a cancel with nothing to cancel, repaints nothing.
auto selectionSnapshot(const DebugGameplayState& s) {
  // make_tuple stores copies. A tuple of references would compare the fields with themselves and
  // find no change. A new field that the screen draws has to be added here, or a mutator that
  // changes only that field won't trigger a repaint.
  return std::make_tuple(
      s.selectedPosition, s.isEnemy, s.selectedHandIndex, s.selectedHandCard(), s.selectedTilePosition, s.showMoves,
      s.showAttacks, s.showDebugOverlay, s.viewingCard, s.viewingCardOwnerName, s.hoveredPosition, s.hoveredCardIndex,
      s.spellTargetingCard, s.validSpellTargets, s.spectatorMode, s.visionMode, s.socketTargetingCard,
      s.validSocketTargets, s.dualSocketTargetingCard, s.validDualSocketTargets, s.selectedDualSockets,
      s.swapTargetingCard, s.validSwapTargets, s.selectedSwapUnits, s.spellTileTargetingCard, s.validSpellTilePositions,
      s.socketCastSlotIndex, s.selectedManifest, s.attackTypeSelectionOpen, s.itemsMenuOpen, s.unitAbilitiesMenuOpen,
      s.abilityDiscardCardIndex, s.abilityCostSelectionOpen, s.chosenCostAmount, s.battleAbilityUnit,
      s.battleAbilityPositions, s.battleAbilityTargets, s.isBattleAbilityUnitTargeting, s.abilityPlacementUnit,
      s.abilityPlacementIndex, s.abilityPlacementPositions, s.deploymentCard, s.deploymentPositions,
      s.awaitingPlacement, s.tributeCard, s.validTributeTargets, s.selectedTributeUnits, s.requiredTributeCount,
      s.discardCostCard, s.discardCostCardIndex, s.requiredDiscardCount, s.selectedDiscardIndices, s.battleTurnUnit);
}

template <typename Snapshot>
void notifyIfChanged(const DebugGameplayState& state, const Snapshot& before) {
  // An empty onChanged is allowed: it is tested first, which also skips the comparison when nobody
  // listens.
  if (state.onChanged && selectionSnapshot(state) != before) state.onChanged();
}

}  // namespace

DebugGameplayState::DebugGameplayState(GameManager& gameManager, std::function<void()> onChanged, bool storyMode,
                                       Player humanPlayer)
    : gameManager(gameManager), onChanged(std::move(onChanged)), humanPlayer(humanPlayer), storyMode(storyMode) {}

// --- Reading the match ---------------------------------------------------------------------------

PlayerState* DebugGameplayState::humanPlayerState() const {
  // With no match there is no player, so callers have to handle null. The pointer leads into the
  // current game state and shouldn't be kept beyond it.
  if (!gameManager.gameState) return nullptr;
  return &gameManager.gameState->getPlayerState(humanPlayer);
}

const std::vector<CardRef>& DebugGameplayState::currentHand() const {
  // The function returns a reference, so the empty hand needs storage that outlives the call.
  static const std::vector<CardRef> kNoHand;
  const PlayerState* player = humanPlayerState();
  return player ? player->hand : kNoHand;
}

CardRef DebugGameplayState::_handCardAt(std::optional<int> index) const {
  const std::vector<CardRef>& hand = currentHand();
  // Null covers three cases: no index, a negative one and one past the end. In a hand of 5 cards,
  // 0 to 4 give a card and 5 gives null. The sign is tested before the conversion to an unsigned
  // type.
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= hand.size()) return nullptr;
  return hand[static_cast<std::size_t>(*index)];
}

CardRef DebugGameplayState::selectedCard() const {
  // Selection is an index plus the card that was there when it was picked. With A, B, C in hand
  // and B selected at index 1, casting B moves C to index 1; C is not B, so the result is null.
  // The same happens when A leaves and B itself moves to index 0. If no card was remembered, the
  // index alone decides.
  CardRef atIndex = _handCardAt(selectedHandIndex);
  // A card that left the hand (cast, socketed, discarded) takes its selection with it: the card
  // that moved into its place is not selected.
  if (_selectedHandCard != nullptr && atIndex != _selectedHandCard) return nullptr;
  return atIndex;
}

// Makes permanent what selectedCard only reports, by dropping the stale index and card. It does
// not call onChanged, so a caller that wants a repaint has to see to it.
void DebugGameplayState::forgetCardThatLeftTheHand() {
  if (_selectedHandCard != nullptr && _handCardAt(selectedHandIndex) != _selectedHandCard) _clearHandSelection();
}

bool DebugGameplayState::isHandIndexSelected(int handIndex) const {
  // The second test matters because the index can still be set after its card has left the hand.
  return selectedHandIndex == handIndex && selectedCard() != nullptr;
}

CardRef DebugGameplayState::hoveredCard() const { return _handCardAt(hoveredCardIndex); }

UnitRef DebugGameplayState::selectedUnit() const {
  // Looks the unit up by position on each call, so the result is whatever stands on that cell now:
  // null once the cell is empty, or another unit that has moved in.
  if (!selectedPosition || !gameManager.gameState) return nullptr;
  const UnitsByPosition& units = gameManager.gameState->unitsByPosition();
  const auto found = units.find(*selectedPosition);
  return found == units.end() ? nullptr : found->second;
}

void DebugGameplayState::setSelectedUnit(const UnitRef& unit) {
  // Stores the position, not the unit, and notifies nobody; selectUnit wraps it with the snapshot.
  // A null unit clears the position.
  selectedPosition = unit ? std::optional<Position>(unit->position) : std::nullopt;
}

std::optional<Player> DebugGameplayState::visionPlayer() const {
  // Outside spectator mode visionMode is ignored and the view is the human player's. An empty
  // result means the view is tied to no single player.
  if (!spectatorMode) return humanPlayer;
  switch (visionMode) {
    case SpectatorVisionMode::player1Vision:
      return Player::player1;
    case SpectatorVisionMode::player2Vision:
      return Player::player2;
    case SpectatorVisionMode::showAll:
      break;
  }
  return std::nullopt;
}

// --- Predicates ----------------------------------------------------------------------------------

bool DebugGameplayState::isValidSpellTarget(const UnitRef& unit) const {
  // Compares the reference itself, not a position or id. Null is refused up front, a check the
  // other unit predicates get from sameInstance or sameAnchor.
  return unit && holds(validSpellTargets, unit);
}

bool DebugGameplayState::isValidSpellPlacementPosition(const Position& cell) const {
  return holds(validSpellTilePositions, cell);
}

bool DebugGameplayState::isValidSwapTarget(const UnitRef& unit) const {
  return holds(validSwapTargets, unit, sameInstance);
}

bool DebugGameplayState::isSwapSelected(const UnitRef& unit) const {
  return holds(selectedSwapUnits, unit, sameInstance);
}

bool DebugGameplayState::isValidTributeTarget(const UnitRef& unit) const {
  return holds(validTributeTargets, unit, sameAnchor);
}

bool DebugGameplayState::isTributeSelected(const UnitRef& unit) const {
  return holds(selectedTributeUnits, unit, sameAnchor);
}

bool DebugGameplayState::isValidBattleAbilityTarget(const UnitRef& unit) const {
  return holds(battleAbilityTargets, unit, sameAnchor);
}

bool DebugGameplayState::isValidBattleAbilityPosition(const Position& cell) const {
  return holds(battleAbilityPositions, cell);
}

bool DebugGameplayState::isValidActivatedAbilityPlacementPosition(const Position& cell) const {
  return holds(abilityPlacementPositions, cell);
}

bool DebugGameplayState::isValidDualSocketTarget(Player owner, int slotIndex) const {
  // Owner and index are looked up together, since both players can have a slot with the same
  // index.
  return holds(validDualSocketTargets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex});
}

bool DebugGameplayState::isDiscardSelected(int handIndex) const { return holds(selectedDiscardIndices, handIndex); }

// --- Selection, hover and the info panel ---------------------------------------------------------

void DebugGameplayState::selectUnit(const UnitRef& unit, bool asEnemy) {
  // A null unit deselects, though isEnemy still takes the value passed in. The viewed card, the
  // open menus and the chosen manifest are left alone.
  const auto before = selectionSnapshot(*this);
  setSelectedUnit(unit);
  isEnemy = asEnemy;
  _clearHandSelection();
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::selectCard(int handIndex) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  selectedHandIndex = handIndex;
  // The card is remembered with its index so that selectedCard can notice when another card has
  // taken its place. An index outside the hand is stored with a null card.
  _selectedHandCard = _handCardAt(handIndex);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::setViewingCard(CardRef card, std::optional<std::string> ownerName) {
  const auto before = selectionSnapshot(*this);
  // The parts of a cell and hand selection are cleared, so the viewed card is not competing with
  // either. Null is accepted and leaves no card viewed.
  _clearCellSelection();
  _clearHandSelection();
  viewingCard = std::move(card);
  viewingCardOwnerName = std::move(ownerName);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::selectTile(const Position& cell) {
  const auto before = selectionSnapshot(*this);
  // Has to run before the assignment below, because it also resets selectedTilePosition.
  _clearCellSelection();
  _clearHandSelection();
  selectedTilePosition = cell;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::setHoveredPosition(std::optional<Position> cell) {
  // Hover can report the same cell many times; with equal snapshots those repeats cause no
  // repaint.
  const auto before = selectionSnapshot(*this);
  hoveredPosition = cell;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::setHoveredCardIndex(std::optional<int> handIndex) {
  const auto before = selectionSnapshot(*this);
  hoveredCardIndex = handIndex;
  notifyIfChanged(*this, before);
}

// --- The selected unit's popup -------------------------------------------------------------------

void DebugGameplayState::toggleMoves() {
  const auto before = selectionSnapshot(*this);
  // Moves and attacks are never switched on together by these toggles: each one turns the other
  // off, even when it is itself being hidden.
  showMoves = !showMoves;
  showAttacks = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::toggleAttacks() {
  const auto before = selectionSnapshot(*this);
  showAttacks = !showAttacks;
  showMoves = false;
  // Unlike toggleMoves, this also forgets the chosen manifest, whether attacks are being shown or
  // hidden.
  selectedManifest.reset();
  attackTypeSelectionOpen = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::showAttackTypeSelection() {
  const auto before = selectionSnapshot(*this);
  attackTypeSelectionOpen = true;
  showAttacks = false;
  showMoves = false;
  // The choice starts over, so a manifest picked earlier doesn't linger while the list is open.
  selectedManifest.reset();
  itemsMenuOpen = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::selectAttackType(std::string manifest) {
  const auto before = selectionSnapshot(*this);
  // Stores the manifest and shows attacks in one step, under one notification. Calling
  // toggleAttacks afterwards hides them and drops the manifest.
  selectedManifest = std::move(manifest);
  showAttacks = true;
  attackTypeSelectionOpen = false;
  showMoves = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelAttackTypeSelection() {
  const auto before = selectionSnapshot(*this);
  attackTypeSelectionOpen = false;
  selectedManifest.reset();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::showItemsMenu() {
  const auto before = selectionSnapshot(*this);
  itemsMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  // Opening the items menu abandons an attack choice that was under way, both its list and its
  // result.
  selectedManifest.reset();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::hideItemsMenu() {
  const auto before = selectionSnapshot(*this);
  itemsMenuOpen = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::showUnitAbilitiesMenu() {
  const auto before = selectionSnapshot(*this);
  unitAbilitiesMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  selectedManifest.reset();
  // A card picked to pay for an ability belongs to one visit to this menu, so the pick is dropped
  // on opening and again in hideUnitAbilitiesMenu.
  abilityDiscardCardIndex.reset();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::hideUnitAbilitiesMenu() {
  const auto before = selectionSnapshot(*this);
  unitAbilitiesMenuOpen = false;
  abilityDiscardCardIndex.reset();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::selectAbilityDiscardCard(std::optional<int> handIndex) {
  const auto before = selectionSnapshot(*this);
  abilityDiscardCardIndex = handIndex;
  notifyIfChanged(*this, before);
}

// --- Spectator -----------------------------------------------------------------------------------

void DebugGameplayState::enableSpectatorMode() {
  const auto before = selectionSnapshot(*this);
  spectatorMode = true;
  // Sets the field directly, so the action log keeps its perspective; only setVisionMode changes
  // that.
  visionMode = SpectatorVisionMode::showAll;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::setVisionMode(SpectatorVisionMode mode) {
  const auto before = selectionSnapshot(*this);
  visionMode = mode;
  // The log follows the same choice as the board, with no viewer for showAll. This needs actionLog
  // to be set. The log's perspective is not in the snapshot, so choosing the current mode again
  // updates the log but doesn't notify.
  switch (mode) {
    case SpectatorVisionMode::player1Vision:
      actionLog->setViewerPerspective(Player::player1);
      break;
    case SpectatorVisionMode::player2Vision:
      actionLog->setViewerPerspective(Player::player2);
      break;
    case SpectatorVisionMode::showAll:
      actionLog->setViewerPerspective(std::nullopt);
      break;
  }
  notifyIfChanged(*this, before);
}

// --- Targeting modes -----------------------------------------------------------------------------

void DebugGameplayState::startSpellTargeting(CardRef card, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  // The hand selection is kept on purpose here, unlike in cancelSpellTargeting: the card being
  // cast can stay marked while its target is picked.
  _clearCellSelection();
  _clearViewedCard();
  spellTargetingCard = std::move(card);
  validSpellTargets = std::move(targets);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelSpellTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSpellTargeting();
  _clearHandSelection();
  // The spell may have come from a socket instead of the hand, so cancelling also forgets the slot
  // it was to be cast from.
  socketCastSlotIndex.reset();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startSpellTileTargeting(CardRef card, std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  spellTileTargetingCard = std::move(card);
  // The tile form of spell targeting has its own card and list, separate from those for units, so
  // each form is ended by its own helper.
  validSpellTilePositions = std::move(cells);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelSpellTileTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSpellTileTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startSwapTargeting(CardRef card, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  swapTargetingCard = std::move(card);
  validSwapTargets = std::move(targets);
  // Picks from an earlier swap would count towards the limit of two, so each start begins with
  // none.
  selectedSwapUnits = {};
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelSwapTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSwapTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::toggleSwapSelection(const UnitRef& unit) {
  const auto before = selectionSnapshot(*this);
  // Null is skipped. The unit isn't tested against validSwapTargets here, so a caller that needs
  // that asks isValidSwapTarget first.
  if (unit) toggleChoice(selectedSwapUnits, unit, kPairLimit, sameInstance);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  socketTargetingCard = std::move(card);
  validSocketTargets = std::move(slots);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelZephynSocketTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSocketTargeting();
  // Cancelling here also ends dual socket and swap targeting, a wider reach than
  // cancelDualZephynSocketTargeting or cancelSwapTargeting has.
  _endDualSocketTargeting();
  _endSwapTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startDualZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  dualSocketTargetingCard = std::move(card);
  validDualSocketTargets = std::move(slots);
  selectedDualSockets = {};
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelDualZephynSocketTargeting() {
  const auto before = selectionSnapshot(*this);
  _endDualSocketTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::toggleDualSocketSelection(Player owner, int slotIndex) {
  const auto before = selectionSnapshot(*this);
  // Two entries are the same when SocketSlotRef's own equality says so, the comparison
  // isValidDualSocketTarget uses too.
  toggleChoice(selectedDualSockets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex}, kPairLimit,
               std::equal_to<SocketSlotRef>());
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startDiscardCostSelection(CardRef card, int cardHandIndex, int requiredCount) {
  const auto before = selectionSnapshot(*this);
  // The card survives this in discardCostCard. Its hand index is kept as well, so that
  // toggleDiscardSelection can refuse it as payment for itself.
  _clearHandSelection();
  discardCostCard = std::move(card);
  discardCostCardIndex = cardHandIndex;
  requiredDiscardCount = requiredCount;
  selectedDiscardIndices = {};
  notifyIfChanged(*this, before);
}

void DebugGameplayState::toggleDiscardSelection(int handIndex) {
  const auto before = selectionSnapshot(*this);
  // Nothing has changed yet, so leaving without notifyIfChanged loses no repaint.
  if (discardCostCardIndex == handIndex) return;
  const auto chosen = std::find(selectedDiscardIndices.begin(), selectedDiscardIndices.end(), handIndex);
  if (chosen != selectedDiscardIndices.end()) {
    selectedDiscardIndices.erase(chosen);
  } else if (std::cmp_less(selectedDiscardIndices.size(), requiredDiscardCount)) {
    selectedDiscardIndices.push_back(handIndex);
  }
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelDiscardCostSelection() {
  const auto before = selectionSnapshot(*this);
  _endDiscardCost();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startTributeSelection(CardRef card, std::vector<UnitRef> candidates, int requiredCount) {
  const auto before = selectionSnapshot(*this);
  _clearHandSelection();
  _clearCellSelection();
  // A unit's menus would refer to the cell selection just cleared, so they close with it.
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
  tributeCard = std::move(card);
  validTributeTargets = std::move(candidates);
  requiredTributeCount = requiredCount;
  selectedTributeUnits = {};
  notifyIfChanged(*this, before);
}

void DebugGameplayState::toggleTributeSelection(const UnitRef& unit) {
  const auto before = selectionSnapshot(*this);
  // Only a candidate can be toggled, and null is never one. Nothing has changed at this point, so
  // no notification is due.
  if (!isValidTributeTarget(unit)) return;
  if (isTributeSelected(unit)) {
    std::erase_if(selectedTributeUnits, [&](const UnitRef& chosen) { return sameAnchor(chosen, unit); });
  } else if (std::cmp_less(selectedTributeUnits.size(), requiredTributeCount)) {
    selectedTributeUnits.push_back(unit);
  }
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelTributeSelection() {
  const auto before = selectionSnapshot(*this);
  _endTribute();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startBattleAbilityUnitTargeting(UnitRef unit, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  // Both battle ability modes share this unit. Each start fills its own list, empties the other's
  // and sets isBattleAbilityUnitTargeting, so switching between them leaves no old targets behind.
  battleAbilityUnit = std::move(unit);
  battleAbilityTargets = std::move(targets);
  battleAbilityPositions = {};
  isBattleAbilityUnitTargeting = true;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startBattleAbilityTargeting(UnitRef unit, std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  battleAbilityUnit = std::move(unit);
  battleAbilityPositions = std::move(cells);
  battleAbilityTargets = {};
  // False here marks that a cell is wanted, not a unit. The list that goes with it is
  // battleAbilityPositions.
  isBattleAbilityUnitTargeting = false;
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelBattleAbilityTargeting() {
  const auto before = selectionSnapshot(*this);
  _endBattleAbilityTargeting();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::startActivatedAbilityPlacementTargeting(UnitRef unit, int abilityIndex,
                                                                 std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  abilityPlacementUnit = std::move(unit);
  // Kept as an optional so that ability 0 differs from no ability; _endActivatedAbilityPlacement
  // resets it.
  abilityPlacementIndex = abilityIndex;
  abilityPlacementPositions = std::move(cells);
  notifyIfChanged(*this, before);
}

void DebugGameplayState::cancelActivatedAbilityPlacementTargeting() {
  const auto before = selectionSnapshot(*this);
  _endActivatedAbilityPlacement();
  notifyIfChanged(*this, before);
}

void DebugGameplayState::selectSocketedCardForCast(int slotIndex) {
  const auto before = selectionSnapshot(*this);
  socketCastSlotIndex = slotIndex;
  _clearCellSelection();
  _clearHandSelection();
  // Calls the plain helpers, not cancelSpellTargeting, which would reset the slot index stored
  // above.
  _endSpellTargeting();
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  const PlayerState* player = humanPlayerState();
  // The range is tested before the slot is read. For an index out of range, an empty slot or no
  // match, the index is still stored and the viewed card stays as it was.
  if (player && slotIndex >= 0 && slotIndex < kSocketSlotCount) {
    const PlayerState::SocketSlot& slot = player->socketSlots[static_cast<std::size_t>(slotIndex)];
    if (slot) {
      viewingCard = slot->card;
      viewingCardOwnerName = player->name;
    }
  }
  notifyIfChanged(*this, before);
}

void DebugGameplayState::clearSelection(bool keepViewingCard) {
  // Ends all targeting modes and closes all menus in either case. With keepViewingCard the
  // selected cell, tile, hand card, enemy flag and viewed card survive. Hover, the spectator
  // settings and the debug overlay are not touched.
  const auto before = selectionSnapshot(*this);
  showMoves = false;
  showAttacks = false;
  _endSpellTargeting();
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  _endSpellTileTargeting();
  socketCastSlotIndex.reset();
  selectedManifest.reset();
  attackTypeSelectionOpen = false;
  abilityCostSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
  chosenCostAmount.reset();
  abilityDiscardCardIndex.reset();
  _endBattleAbilityTargeting();
  _endActivatedAbilityPlacement();
  // The deployment fields have no helper of their own, so they are reset here one by one.
  deploymentCard = nullptr;
  deploymentPositions = {};
  awaitingPlacement = false;
  _endTribute();
  _endDiscardCost();
  if (!keepViewingCard) {
    selectedPosition.reset();
    _clearHandSelection();
    selectedTilePosition.reset();
    isEnemy = false;
    _clearViewedCard();
  }
  notifyIfChanged(*this, before);
}

// --- Pieces the mutators share -------------------------------------------------------------------

void DebugGameplayState::_clearCellSelection() {
  // Drops the unit, the tile and the move and attack displays together, since those displays
  // belong to the selected unit. Menus and the chosen manifest stay, so callers close them
  // separately.
  selectedPosition.reset();
  isEnemy = false;
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
}

void DebugGameplayState::_clearHandSelection() {
  // Index and card go as a pair. An index left without its card would make selectedCard accept
  // whatever card now sits there.
  selectedHandIndex.reset();
  _selectedHandCard = nullptr;
}

void DebugGameplayState::_clearViewedCard() {
  viewingCard = nullptr;
  viewingCardOwnerName.reset();
}

void DebugGameplayState::_endSpellTargeting() {
  spellTargetingCard = nullptr;
  validSpellTargets = {};
}

void DebugGameplayState::_endSpellTileTargeting() {
  spellTileTargetingCard = nullptr;
  validSpellTilePositions = {};
}

void DebugGameplayState::_endSwapTargeting() {
  swapTargetingCard = nullptr;
  validSwapTargets = {};
  // The picks go with the list they were made from, so none of them can carry over into a later
  // swap.
  selectedSwapUnits = {};
}

void DebugGameplayState::_endSocketTargeting() {
  socketTargetingCard = nullptr;
  validSocketTargets = {};
}

void DebugGameplayState::_endDualSocketTargeting() {
  dualSocketTargetingCard = nullptr;
  validDualSocketTargets = {};
  selectedDualSockets = {};
}

void DebugGameplayState::_endBattleAbilityTargeting() {
  battleAbilityUnit = nullptr;
  battleAbilityPositions = {};
  battleAbilityTargets = {};
  // Back to the default along with both lists, so this one helper ends the unit form and the cell
  // form alike.
  isBattleAbilityUnitTargeting = false;
}

void DebugGameplayState::_endActivatedAbilityPlacement() {
  abilityPlacementUnit = nullptr;
  abilityPlacementIndex.reset();
  abilityPlacementPositions = {};
}

void DebugGameplayState::_endTribute() {
  tributeCard = nullptr;
  validTributeTargets = {};
  selectedTributeUnits = {};
  // With a required count of 0, toggleTributeSelection can't add a unit even if a list is still
  // filled.
  requiredTributeCount = 0;
}

void DebugGameplayState::_endDiscardCost() {
  discardCostCard = nullptr;
  // While this is set, that hand index is refused as a discard, so it has to be released when the
  // cost is settled or dropped.
  discardCostCardIndex.reset();
  requiredDiscardCount = 0;
  selectedDiscardIndices = {};
}

void DebugGameplayState::_closeUnitMenus() {
  // Closes the menus only; the manifest and the card picked for an ability's discard keep their
  // values.
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
}

}  // namespace zv
