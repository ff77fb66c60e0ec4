/*
 * Holds what the local player has selected, hovered or opened on the match screen, and which
 * targeting mode is under way. A typical mutator copies the drawn values, changes its fields, and
 * calls onChanged once if the copy then differs. Targeting modes come as start and cancel pairs,
 * with toggles where several picks are needed; the private clear and end helpers reset one group
 * of fields each and never notify. Hand and unit selections are kept as an index or a cell and
 * looked up in the game state on each read, so they follow the match as it moves on.
 */
#include "game/match_view/match_gameplay_state.h"

#include <algorithm>
#include <utility>

#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

// Matches units by the cell they are anchored at. A null reference matches nothing, not even
// another null.
bool sameAnchor(const UnitRef& a, const UnitRef& b) { return a && b && a->position == b->position; }
// Matches by instance id, so a unit is still recognised after it has moved to another cell.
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
  // The search for an existing entry comes before the limit check, so a full choice can still be
  // reduced. With a limit of 2 and A and B chosen, picking C changes nothing, while picking A
  // leaves only B and makes room for C.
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
auto selectionSnapshot(const MatchGameplayState& s) {
  // make_tuple stores copies, not references, so the snapshot keeps the old values while the
  // mutator writes. A field that is not listed here can change without causing a repaint.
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
void notifyIfChanged(const MatchGameplayState& state, const Snapshot& before) {
  // An empty callback is tested first, which also skips building the second snapshot.
  if (state.onChanged && selectionSnapshot(state) != before) state.onChanged();
}

}  // namespace

MatchGameplayState::MatchGameplayState(GameManager& gameManager, std::function<void()> onChanged, bool storyMode,
                                       Player humanPlayer)
    : gameManager(gameManager), onChanged(std::move(onChanged)), humanPlayer(humanPlayer), storyMode(storyMode) {}

// --- Reading the match ---------------------------------------------------------------------------

PlayerState* MatchGameplayState::humanPlayerState() const {
  // Before the game state exists there is no player to return, so callers have to handle null.
  if (!gameManager.gameState) return nullptr;
  return &gameManager.gameState->getPlayerState(humanPlayer);
}

const std::vector<CardRef>& MatchGameplayState::currentHand() const {
  // The function returns a reference, so the case without a player needs an empty hand that
  // outlives the call.
  static const std::vector<CardRef> kNoHand;
  const PlayerState* player = humanPlayerState();
  return player ? player->hand : kNoHand;
}

CardRef MatchGameplayState::_handCardAt(std::optional<int> index) const {
  const std::vector<CardRef>& hand = currentHand();
  // An index kept from an earlier hand may now lie past the end: with 5 cards, 0 to 4 are valid
  // and 5 gives null. The negative test comes before the cast to an unsigned type.
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= hand.size()) return nullptr;
  return hand[static_cast<std::size_t>(*index)];
}

CardRef MatchGameplayState::selectedCard() const {
  CardRef atIndex = _handCardAt(selectedHandIndex);
  // A card that left the hand (cast, socketed, discarded) takes its selection with it: the card
  // that moved into its place is not selected.
  if (_selectedHandCard != nullptr && atIndex != _selectedHandCard) return nullptr;
  // If no card was remembered with the index, the index alone decides.
  return atIndex;
}

// Drops the selection once its index no longer holds the remembered card. In a hand of A, B, C
// with B selected at 1, casting B moves C to index 1; C is not B, so index and card are both
// cleared. Unlike the mutators below, this does not call onChanged.
void MatchGameplayState::forgetCardThatLeftTheHand() {
  if (_selectedHandCard != nullptr && _handCardAt(selectedHandIndex) != _selectedHandCard) _clearHandSelection();
}

bool MatchGameplayState::isHandIndexSelected(int handIndex) const {
  // An empty index equals no number. The second test rejects an index that still matches but whose
  // card has been replaced.
  return selectedHandIndex == handIndex && selectedCard() != nullptr;
}

CardRef MatchGameplayState::hoveredCard() const { return _handCardAt(hoveredCardIndex); }

// Looks the unit up by cell on every call, so the result is whatever stands there now, or null
// once the cell is empty.
UnitRef MatchGameplayState::selectedUnit() const {
  if (!selectedPosition || !gameManager.gameState) return nullptr;
  const UnitsByPosition& units = gameManager.gameState->unitsByPosition();
  const auto found = units.find(*selectedPosition);
  return found == units.end() ? nullptr : found->second;
}

// Stores only the unit's cell, not the unit, and does not notify. A null unit clears the
// selection.
void MatchGameplayState::setSelectedUnit(const UnitRef& unit) {
  selectedPosition = unit ? std::optional<Position>(unit->position) : std::nullopt;
}

std::optional<Player> MatchGameplayState::visionPlayer() const {
  if (!spectatorMode) return humanPlayer;
  switch (visionMode) {
    case SpectatorVisionMode::player1Vision:
      return Player::player1;
    case SpectatorVisionMode::player2Vision:
      return Player::player2;
    case SpectatorVisionMode::showAll:
      break;
  }
  // No single player's view applies when a spectator sees everything, which callers receive as an
  // empty value.
  return std::nullopt;
}

// --- Predicates ----------------------------------------------------------------------------------

bool MatchGameplayState::isValidSpellTarget(const UnitRef& unit) const {
  // The null test is needed here because this overload of holds() compares with plain ==, under
  // which a null entry would equal a null unit. The predicates using sameInstance or sameAnchor
  // reject null by themselves.
  return unit && holds(validSpellTargets, unit);
}

bool MatchGameplayState::isValidSpellPlacementPosition(const Position& cell) const {
  return holds(validSpellTilePositions, cell);
}

bool MatchGameplayState::isValidSwapTarget(const UnitRef& unit) const {
  return holds(validSwapTargets, unit, sameInstance);
}

bool MatchGameplayState::isSwapSelected(const UnitRef& unit) const {
  return holds(selectedSwapUnits, unit, sameInstance);
}

bool MatchGameplayState::isValidTributeTarget(const UnitRef& unit) const {
  return holds(validTributeTargets, unit, sameAnchor);
}

bool MatchGameplayState::isTributeSelected(const UnitRef& unit) const {
  return holds(selectedTributeUnits, unit, sameAnchor);
}

bool MatchGameplayState::isValidBattleAbilityTarget(const UnitRef& unit) const {
  return holds(battleAbilityTargets, unit, sameAnchor);
}

bool MatchGameplayState::isValidBattleAbilityPosition(const Position& cell) const {
  return holds(battleAbilityPositions, cell);
}

bool MatchGameplayState::isValidActivatedAbilityPlacementPosition(const Position& cell) const {
  return holds(abilityPlacementPositions, cell);
}

bool MatchGameplayState::isValidDualSocketTarget(Player owner, int slotIndex) const {
  // Owner and slot index together identify a socket, since both players have a slot 0.
  return holds(validDualSocketTargets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex});
}

bool MatchGameplayState::isDiscardSelected(int handIndex) const { return holds(selectedDiscardIndices, handIndex); }

// --- Selection, hover and the info panel ---------------------------------------------------------

void MatchGameplayState::selectUnit(const UnitRef& unit, bool asEnemy) {
  const auto before = selectionSnapshot(*this);
  // With a null unit no cell stays selected, yet isEnemy below still takes the value passed in.
  setSelectedUnit(unit);
  isEnemy = asEnemy;
  _clearHandSelection();
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::selectCard(int handIndex) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  selectedHandIndex = handIndex;
  // The card is remembered beside its index so that selectedCard() can tell when another card has
  // moved into that place. For an index outside the hand this is null, and selectedCard() returns
  // null too.
  _selectedHandCard = _handCardAt(handIndex);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::setViewingCard(CardRef card, std::optional<std::string> ownerName) {
  const auto before = selectionSnapshot(*this);
  // The info panel shows one subject at a time, so viewing a card drops the cell and hand
  // selections first.
  _clearCellSelection();
  _clearHandSelection();
  viewingCard = std::move(card);
  viewingCardOwnerName = std::move(ownerName);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::selectTile(const Position& cell) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  selectedTilePosition = cell;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::setHoveredPosition(std::optional<Position> cell) {
  const auto before = selectionSnapshot(*this);
  hoveredPosition = cell;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::setHoveredCardIndex(std::optional<int> handIndex) {
  const auto before = selectionSnapshot(*this);
  hoveredCardIndex = handIndex;
  notifyIfChanged(*this, before);
}

// --- The selected unit's popup -------------------------------------------------------------------

void MatchGameplayState::toggleMoves() {
  const auto before = selectionSnapshot(*this);
  showMoves = !showMoves;
  // Moves and attacks are not shown together. This also holds when the call switches moves off,
  // where attacks stay off as well.
  showAttacks = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::toggleAttacks() {
  const auto before = selectionSnapshot(*this);
  showAttacks = !showAttacks;
  showMoves = false;
  // The chosen manifest is dropped whichever way the toggle goes, so attacks opened from here
  // start without one.
  selectedManifest.reset();
  attackTypeSelectionOpen = false;
  notifyIfChanged(*this, before);
}

// First step of choosing an attack: the list opens with no manifest chosen and the attack cells
// hidden. selectAttackType() then stores the choice and shows the cells, while
// cancelAttackTypeSelection() closes the list and forgets the choice.
void MatchGameplayState::showAttackTypeSelection() {
  const auto before = selectionSnapshot(*this);
  attackTypeSelectionOpen = true;
  showAttacks = false;
  showMoves = false;
  selectedManifest.reset();
  itemsMenuOpen = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::selectAttackType(std::string manifest) {
  const auto before = selectionSnapshot(*this);
  selectedManifest = std::move(manifest);
  // The attack cells appear only now that the manifest is known, in the same update that closes
  // the list, so the screen repaints once.
  showAttacks = true;
  attackTypeSelectionOpen = false;
  showMoves = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelAttackTypeSelection() {
  const auto before = selectionSnapshot(*this);
  attackTypeSelectionOpen = false;
  selectedManifest.reset();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::showItemsMenu() {
  const auto before = selectionSnapshot(*this);
  itemsMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  selectedManifest.reset();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::hideItemsMenu() {
  const auto before = selectionSnapshot(*this);
  itemsMenuOpen = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::showUnitAbilitiesMenu() {
  const auto before = selectionSnapshot(*this);
  unitAbilitiesMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  selectedManifest.reset();
  // A card picked as the discard during an earlier opening must not carry over to this one.
  abilityDiscardCardIndex.reset();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::hideUnitAbilitiesMenu() {
  const auto before = selectionSnapshot(*this);
  unitAbilitiesMenuOpen = false;
  abilityDiscardCardIndex.reset();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::selectAbilityDiscardCard(std::optional<int> handIndex) {
  const auto before = selectionSnapshot(*this);
  abilityDiscardCardIndex = handIndex;
  notifyIfChanged(*this, before);
}

// --- Spectator -----------------------------------------------------------------------------------

void MatchGameplayState::enableSpectatorMode() {
  const auto before = selectionSnapshot(*this);
  spectatorMode = true;
  // A new spectator starts with both sides visible, whatever vision was set before.
  visionMode = SpectatorVisionMode::showAll;
  notifyIfChanged(*this, before);
}

// Sets what the spectator sees and whose point of view the log is written from. With player 2's
// vision, later lines call player 2 "You", provided the log has no pair of player names. With
// everything shown, the log has no viewer and uses "P1" and "P2". Lines already logged keep their
// wording.
void MatchGameplayState::setVisionMode(SpectatorVisionMode mode) {
  const auto before = selectionSnapshot(*this);
  visionMode = mode;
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

void MatchGameplayState::startSpellTargeting(CardRef card, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  spellTargetingCard = std::move(card);
  validSpellTargets = std::move(targets);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelSpellTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSpellTargeting();
  _clearHandSelection();
  // The spell may have come from a socket through selectSocketedCardForCast(), so cancelling has
  // to forget that slot too.
  socketCastSlotIndex.reset();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

// The counterpart for spells aimed at cells. It fills its own card and list, so the two modes can
// be told apart by which card is set.
void MatchGameplayState::startSpellTileTargeting(CardRef card, std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  spellTileTargetingCard = std::move(card);
  validSpellTilePositions = std::move(cells);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelSpellTileTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSpellTileTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startSwapTargeting(CardRef card, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  swapTargetingCard = std::move(card);
  validSwapTargets = std::move(targets);
  // Picks from an earlier swap would otherwise count towards the limit of two.
  selectedSwapUnits = {};
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelSwapTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSwapTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::toggleSwapSelection(const UnitRef& unit) {
  const auto before = selectionSnapshot(*this);
  // sameInstance never matches null, so without this test a null unit would be added as a new pick
  // and use up one of the two places.
  if (unit) toggleChoice(selectedSwapUnits, unit, kPairLimit, sameInstance);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  socketTargetingCard = std::move(card);
  validSocketTargets = std::move(slots);
  notifyIfChanged(*this, before);
}

// Ends the single-socket, dual-socket and swap modes together, so one cancel works whichever of
// the three is open.
void MatchGameplayState::cancelZephynSocketTargeting() {
  const auto before = selectionSnapshot(*this);
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startDualZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearViewedCard();
  dualSocketTargetingCard = std::move(card);
  validDualSocketTargets = std::move(slots);
  selectedDualSockets = {};
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelDualZephynSocketTargeting() {
  const auto before = selectionSnapshot(*this);
  _endDualSocketTargeting();
  _clearHandSelection();
  _clearViewedCard();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::toggleDualSocketSelection(Player owner, int slotIndex) {
  const auto before = selectionSnapshot(*this);
  // Player 1's slot 2 and player 2's slot 2 are different picks. Choosing the same owner and slot
  // again removes the pick, and a third pick is ignored until one of the two is removed.
  toggleChoice(selectedDualSockets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex}, kPairLimit,
               std::equal_to<SocketSlotRef>());
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startDiscardCostSelection(CardRef card, int cardHandIndex, int requiredCount) {
  const auto before = selectionSnapshot(*this);
  _clearHandSelection();
  discardCostCard = std::move(card);
  // Kept so that toggleDiscardSelection() can refuse the card whose cost is being paid.
  discardCostCardIndex = cardHandIndex;
  requiredDiscardCount = requiredCount;
  selectedDiscardIndices = {};
  notifyIfChanged(*this, before);
}

// Adds or removes one hand index, up to the required count. With a count of 2 and indices 0 and 3
// chosen, 4 is ignored, while 0 is removed and frees a place. The picks are hand positions, not
// cards, so they are meaningful only while the hand keeps its order.
void MatchGameplayState::toggleDiscardSelection(int handIndex) {
  const auto before = selectionSnapshot(*this);
  // Nothing has been written yet, so leaving without the notify step loses no change.
  if (discardCostCardIndex == handIndex) return;
  const auto chosen = std::find(selectedDiscardIndices.begin(), selectedDiscardIndices.end(), handIndex);
  if (chosen != selectedDiscardIndices.end()) {
    selectedDiscardIndices.erase(chosen);
  } else if (std::cmp_less(selectedDiscardIndices.size(), requiredDiscardCount)) {
    selectedDiscardIndices.push_back(handIndex);
  }
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelDiscardCostSelection() {
  const auto before = selectionSnapshot(*this);
  _endDiscardCost();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startTributeSelection(CardRef card, std::vector<UnitRef> candidates, int requiredCount) {
  const auto before = selectionSnapshot(*this);
  _clearHandSelection();
  _clearCellSelection();
  // The unit menus belong to the cell selection that was just cleared, so they close along with
  // it.
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
  tributeCard = std::move(card);
  validTributeTargets = std::move(candidates);
  requiredTributeCount = requiredCount;
  selectedTributeUnits = {};
  notifyIfChanged(*this, before);
}

// Adds or removes one unit, matched by its anchor cell, up to the required count. The size is
// unsigned and the count signed; cmp_less compares their true values, so a count of 0 or below
// admits no unit instead of wrapping round to a huge limit.
void MatchGameplayState::toggleTributeSelection(const UnitRef& unit) {
  const auto before = selectionSnapshot(*this);
  // Units outside the candidate list are refused, and so is null, because sameAnchor never matches
  // it.
  if (!isValidTributeTarget(unit)) return;
  if (isTributeSelected(unit)) {
    std::erase_if(selectedTributeUnits, [&](const UnitRef& chosen) { return sameAnchor(chosen, unit); });
  } else if (std::cmp_less(selectedTributeUnits.size(), requiredTributeCount)) {
    selectedTributeUnits.push_back(unit);
  }
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelTributeSelection() {
  const auto before = selectionSnapshot(*this);
  _endTribute();
  notifyIfChanged(*this, before);
}

// Starts the variant of a battle ability that aims at units. Both variants share
// battleAbilityUnit, so the flag tells them apart, and the list of the other variant is emptied to
// keep old cells from still counting as valid.
void MatchGameplayState::startBattleAbilityUnitTargeting(UnitRef unit, std::vector<UnitRef> targets) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  battleAbilityUnit = std::move(unit);
  battleAbilityTargets = std::move(targets);
  battleAbilityPositions = {};
  isBattleAbilityUnitTargeting = true;
  notifyIfChanged(*this, before);
}

// Starts the variant that aims at cells: the cell list is filled, the unit list emptied and the
// flag lowered, so it can follow the unit variant directly without a cancel in between.
void MatchGameplayState::startBattleAbilityTargeting(UnitRef unit, std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  battleAbilityUnit = std::move(unit);
  battleAbilityPositions = std::move(cells);
  battleAbilityTargets = {};
  isBattleAbilityUnitTargeting = false;
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelBattleAbilityTargeting() {
  const auto before = selectionSnapshot(*this);
  _endBattleAbilityTargeting();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::startActivatedAbilityPlacementTargeting(UnitRef unit, int abilityIndex,
                                                                 std::vector<Position> cells) {
  const auto before = selectionSnapshot(*this);
  _clearCellSelection();
  _clearHandSelection();
  _closeUnitMenus();
  _clearViewedCard();
  abilityPlacementUnit = std::move(unit);
  // The unit alone does not say which ability is being placed, so its index is kept until the
  // placement ends.
  abilityPlacementIndex = abilityIndex;
  abilityPlacementPositions = std::move(cells);
  notifyIfChanged(*this, before);
}

void MatchGameplayState::cancelActivatedAbilityPlacementTargeting() {
  const auto before = selectionSnapshot(*this);
  _endActivatedAbilityPlacement();
  notifyIfChanged(*this, before);
}

void MatchGameplayState::selectSocketedCardForCast(int slotIndex) {
  const auto before = selectionSnapshot(*this);
  // None of the helpers called below resets this slot, so it survives the clean-up of the other
  // modes.
  socketCastSlotIndex = slotIndex;
  _clearCellSelection();
  _clearHandSelection();
  _endSpellTargeting();
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  const PlayerState* player = humanPlayerState();
  // An index outside the slots is still recorded above, but it is not used to read the array. In
  // that case, as with an empty slot, the viewed card stays what it was.
  if (player && slotIndex >= 0 && slotIndex < kSocketSlotCount) {
    const PlayerState::SocketSlot& slot = player->socketSlots[static_cast<std::size_t>(slotIndex)];
    if (slot) {
      viewingCard = slot->card;
      viewingCardOwnerName = player->name;
    }
  }
  notifyIfChanged(*this, before);
}

// Ends the targeting modes and closes the menus, whichever are open. Hover, spectator settings,
// the debug overlay and battleTurnUnit are left as they are. Everything is reset between two
// snapshots, so the screen repaints at most once, and not at all if nothing was open.
void MatchGameplayState::clearSelection(bool keepViewingCard) {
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
  // Deployment has no end helper of its own, so its three fields are reset here together.
  deploymentCard = nullptr;
  deploymentPositions = {};
  awaitingPlacement = false;
  _endTribute();
  _endDiscardCost();
  // The flag keeps more than the viewed card: the selected cell, hand card and tile stay too,
  // along with isEnemy, so the panel keeps its subject while the modes around it close.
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

void MatchGameplayState::_clearCellSelection() {
  // isEnemy describes the selected unit, and the move and attack cells are drawn for it, so none
  // of them may outlast the selected cell.
  selectedPosition.reset();
  isEnemy = false;
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
}

void MatchGameplayState::_clearHandSelection() {
  // Index and card are cleared as a pair. A card left behind would be compared with whatever index
  // is selected next.
  selectedHandIndex.reset();
  _selectedHandCard = nullptr;
}

void MatchGameplayState::_clearViewedCard() {
  viewingCard = nullptr;
  viewingCardOwnerName.reset();
}

void MatchGameplayState::_endSpellTargeting() {
  spellTargetingCard = nullptr;
  validSpellTargets = {};
}

void MatchGameplayState::_endSpellTileTargeting() {
  spellTileTargetingCard = nullptr;
  validSpellTilePositions = {};
}

void MatchGameplayState::_endSwapTargeting() {
  swapTargetingCard = nullptr;
  validSwapTargets = {};
  // The picks go with the valid targets, so no unit reference from a finished swap is kept.
  selectedSwapUnits = {};
}

void MatchGameplayState::_endSocketTargeting() {
  socketTargetingCard = nullptr;
  validSocketTargets = {};
}

void MatchGameplayState::_endDualSocketTargeting() {
  dualSocketTargetingCard = nullptr;
  validDualSocketTargets = {};
  selectedDualSockets = {};
}

void MatchGameplayState::_endBattleAbilityTargeting() {
  battleAbilityUnit = nullptr;
  battleAbilityPositions = {};
  battleAbilityTargets = {};
  // Lowered again so that the flag is true only while a unit-aimed ability is being targeted.
  isBattleAbilityUnitTargeting = false;
}

void MatchGameplayState::_endActivatedAbilityPlacement() {
  abilityPlacementUnit = nullptr;
  abilityPlacementIndex.reset();
  abilityPlacementPositions = {};
}

void MatchGameplayState::_endTribute() {
  tributeCard = nullptr;
  validTributeTargets = {};
  selectedTributeUnits = {};
  // A required count of 0 means no unit can be added until the next start sets a new one.
  requiredTributeCount = 0;
}

void MatchGameplayState::_endDiscardCost() {
  discardCostCard = nullptr;
  // An empty index equals no hand index, so no card is barred from discarding once the selection
  // has ended.
  discardCostCardIndex.reset();
  requiredDiscardCount = 0;
  selectedDiscardIndices = {};
}

// Closes the menus without touching selectedManifest or abilityDiscardCardIndex; clearSelection()
// resets those itself.
void MatchGameplayState::_closeUnitMenus() {
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
}

}  // namespace zv
