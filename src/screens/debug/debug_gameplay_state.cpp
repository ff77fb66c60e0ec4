#include "screens/debug/debug_gameplay_state.h"

#include <algorithm>
#include <utility>

#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

bool sameAnchor(const UnitRef& a, const UnitRef& b) { return a && b && a->position == b->position; }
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
  const auto matches = [&](const T& entry) { return same(entry, item); };
  if (std::any_of(chosen.begin(), chosen.end(), matches)) {
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(), matches), chosen.end());
  } else if (chosen.size() < limit) {
    chosen.push_back(item);
  }
}

constexpr std::size_t kPairLimit = 2;

}  // namespace

DebugGameplayState::DebugGameplayState(GameManager& gameManager, std::function<void()> onChanged, bool storyMode,
                                       Player humanPlayer)
    : gameManager(gameManager), onChanged(std::move(onChanged)), humanPlayer(humanPlayer), storyMode(storyMode) {}

// --- Reading the match ---------------------------------------------------------------------------

PlayerState* DebugGameplayState::humanPlayerState() const {
  if (!gameManager.gameState) return nullptr;
  return &gameManager.gameState->getPlayerState(humanPlayer);
}

const std::vector<CardRef>& DebugGameplayState::currentHand() const {
  static const std::vector<CardRef> kNoHand;
  const PlayerState* player = humanPlayerState();
  return player ? player->hand : kNoHand;
}

CardRef DebugGameplayState::_handCardAt(std::optional<int> index) const {
  const std::vector<CardRef>& hand = currentHand();
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= hand.size()) return nullptr;
  return hand[static_cast<std::size_t>(*index)];
}

CardRef DebugGameplayState::selectedCard() const { return _handCardAt(selectedHandIndex); }

CardRef DebugGameplayState::hoveredCard() const { return _handCardAt(hoveredCardIndex); }

UnitRef DebugGameplayState::selectedUnit() const {
  if (!selectedPosition || !gameManager.gameState) return nullptr;
  const UnitsByPosition& units = gameManager.gameState->unitsByPosition();
  const auto found = units.find(*selectedPosition);
  return found == units.end() ? nullptr : found->second;
}

void DebugGameplayState::setSelectedUnit(const UnitRef& unit) {
  selectedPosition = unit ? std::optional<Position>(unit->position) : std::nullopt;
}

std::optional<Player> DebugGameplayState::visionPlayer() const {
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
  return holds(validDualSocketTargets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex});
}

bool DebugGameplayState::isDiscardSelected(int handIndex) const { return holds(selectedDiscardIndices, handIndex); }

// --- Selection, hover and the info panel ---------------------------------------------------------

void DebugGameplayState::selectUnit(const UnitRef& unit, bool asEnemy) {
  setSelectedUnit(unit);
  isEnemy = asEnemy;
  selectedHandIndex.reset();
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
  _notify();
}

void DebugGameplayState::selectCard(int handIndex) {
  _clearCellSelection();
  selectedHandIndex = handIndex;
  _notify();
}

void DebugGameplayState::setViewingCard(CardRef card, std::optional<std::string> ownerName) {
  _clearCellSelection();
  selectedHandIndex.reset();
  viewingCard = std::move(card);
  viewingCardOwnerName = std::move(ownerName);
  _notify();
}

void DebugGameplayState::selectTile(const Position& cell) {
  _clearCellSelection();
  selectedHandIndex.reset();
  selectedTilePosition = cell;
  _notify();
}

void DebugGameplayState::setHoveredPosition(std::optional<Position> cell) {
  hoveredPosition = cell;
  _notify();
}

void DebugGameplayState::setHoveredCardIndex(std::optional<int> handIndex) {
  hoveredCardIndex = handIndex;
  _notify();
}

// --- The selected unit's popup -------------------------------------------------------------------

void DebugGameplayState::toggleMoves() {
  showMoves = !showMoves;
  showAttacks = false;
  _notify();
}

void DebugGameplayState::toggleAttacks() {
  showAttacks = !showAttacks;
  showMoves = false;
  selectedManifest.reset();
  attackTypeSelectionOpen = false;
  _notify();
}

void DebugGameplayState::showAttackTypeSelection() {
  attackTypeSelectionOpen = true;
  showAttacks = false;
  showMoves = false;
  selectedManifest.reset();
  itemsMenuOpen = false;
  _notify();
}

void DebugGameplayState::selectAttackType(std::string manifest) {
  selectedManifest = std::move(manifest);
  showAttacks = true;
  attackTypeSelectionOpen = false;
  showMoves = false;
  _notify();
}

void DebugGameplayState::cancelAttackTypeSelection() {
  attackTypeSelectionOpen = false;
  selectedManifest.reset();
  _notify();
}

void DebugGameplayState::showItemsMenu() {
  itemsMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  selectedManifest.reset();
  _notify();
}

void DebugGameplayState::hideItemsMenu() {
  itemsMenuOpen = false;
  _notify();
}

void DebugGameplayState::showUnitAbilitiesMenu() {
  unitAbilitiesMenuOpen = true;
  showMoves = false;
  showAttacks = false;
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  selectedManifest.reset();
  abilityDiscardCardIndex.reset();
  _notify();
}

void DebugGameplayState::hideUnitAbilitiesMenu() {
  unitAbilitiesMenuOpen = false;
  abilityDiscardCardIndex.reset();
  _notify();
}

void DebugGameplayState::selectAbilityDiscardCard(std::optional<int> handIndex) {
  abilityDiscardCardIndex = handIndex;
  _notify();
}

// --- Spectator -----------------------------------------------------------------------------------

void DebugGameplayState::enableSpectatorMode() {
  spectatorMode = true;
  visionMode = SpectatorVisionMode::showAll;
  _notify();
}

void DebugGameplayState::setVisionMode(SpectatorVisionMode mode) {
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
  _notify();
}

// --- Targeting modes -----------------------------------------------------------------------------

void DebugGameplayState::startSpellTargeting(CardRef card, std::vector<UnitRef> targets) {
  _clearCellSelection();
  _clearViewedCard();
  spellTargetingCard = std::move(card);
  validSpellTargets = std::move(targets);
  _notify();
}

void DebugGameplayState::cancelSpellTargeting() {
  _endSpellTargeting();
  selectedHandIndex.reset();
  socketCastSlotIndex.reset();
  _clearViewedCard();
  _notify();
}

void DebugGameplayState::startSpellTileTargeting(CardRef card, std::vector<Position> cells) {
  _clearCellSelection();
  _clearViewedCard();
  spellTileTargetingCard = std::move(card);
  validSpellTilePositions = std::move(cells);
  _notify();
}

void DebugGameplayState::cancelSpellTileTargeting() {
  _endSpellTileTargeting();
  selectedHandIndex.reset();
  _clearViewedCard();
  _notify();
}

void DebugGameplayState::startSwapTargeting(CardRef card, std::vector<UnitRef> targets) {
  _clearCellSelection();
  _clearViewedCard();
  swapTargetingCard = std::move(card);
  validSwapTargets = std::move(targets);
  selectedSwapUnits = {};
  _notify();
}

void DebugGameplayState::cancelSwapTargeting() {
  _endSwapTargeting();
  selectedHandIndex.reset();
  _clearViewedCard();
  _notify();
}

void DebugGameplayState::toggleSwapSelection(const UnitRef& unit) {
  if (unit) toggleChoice(selectedSwapUnits, unit, kPairLimit, sameInstance);
  _notify();
}

void DebugGameplayState::startZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  _clearCellSelection();
  _clearViewedCard();
  socketTargetingCard = std::move(card);
  validSocketTargets = std::move(slots);
  _notify();
}

void DebugGameplayState::cancelZephynSocketTargeting() {
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  selectedHandIndex.reset();
  _clearViewedCard();
  _notify();
}

void DebugGameplayState::startDualZephynSocketTargeting(CardRef card, std::vector<SocketSlotRef> slots) {
  _clearCellSelection();
  _clearViewedCard();
  dualSocketTargetingCard = std::move(card);
  validDualSocketTargets = std::move(slots);
  selectedDualSockets = {};
  _notify();
}

void DebugGameplayState::cancelDualZephynSocketTargeting() {
  _endDualSocketTargeting();
  selectedHandIndex.reset();
  _clearViewedCard();
  _notify();
}

void DebugGameplayState::toggleDualSocketSelection(Player owner, int slotIndex) {
  toggleChoice(selectedDualSockets, SocketSlotRef{.owner = owner, .slotIndex = slotIndex}, kPairLimit,
               std::equal_to<SocketSlotRef>());
  _notify();
}

void DebugGameplayState::startDiscardCostSelection(CardRef card, int cardHandIndex, int requiredCount) {
  selectedHandIndex.reset();
  discardCostCard = std::move(card);
  discardCostCardIndex = cardHandIndex;
  requiredDiscardCount = requiredCount;
  selectedDiscardIndices = {};
  _notify();
}

void DebugGameplayState::toggleDiscardSelection(int handIndex) {
  if (discardCostCardIndex == handIndex) return;
  const auto chosen = std::find(selectedDiscardIndices.begin(), selectedDiscardIndices.end(), handIndex);
  if (chosen != selectedDiscardIndices.end()) {
    selectedDiscardIndices.erase(chosen);
  } else if (std::cmp_less(selectedDiscardIndices.size(), requiredDiscardCount)) {
    selectedDiscardIndices.push_back(handIndex);
  }
  _notify();
}

void DebugGameplayState::cancelDiscardCostSelection() {
  _endDiscardCost();
  _notify();
}

void DebugGameplayState::startTributeSelection(CardRef card, std::vector<UnitRef> candidates, int requiredCount) {
  selectedHandIndex.reset();
  _clearCellSelection();
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
  tributeCard = std::move(card);
  validTributeTargets = std::move(candidates);
  requiredTributeCount = requiredCount;
  selectedTributeUnits = {};
  _notify();
}

void DebugGameplayState::toggleTributeSelection(const UnitRef& unit) {
  if (!isValidTributeTarget(unit)) return;
  if (isTributeSelected(unit)) {
    std::erase_if(selectedTributeUnits, [&](const UnitRef& chosen) { return sameAnchor(chosen, unit); });
  } else if (std::cmp_less(selectedTributeUnits.size(), requiredTributeCount)) {
    selectedTributeUnits.push_back(unit);
  }
  _notify();
}

void DebugGameplayState::cancelTributeSelection() {
  _endTribute();
  _notify();
}

void DebugGameplayState::startBattleAbilityUnitTargeting(UnitRef unit, std::vector<UnitRef> targets) {
  _clearCellSelection();
  selectedHandIndex.reset();
  _closeUnitMenus();
  _clearViewedCard();
  battleAbilityUnit = std::move(unit);
  battleAbilityTargets = std::move(targets);
  battleAbilityPositions = {};
  isBattleAbilityUnitTargeting = true;
  _notify();
}

void DebugGameplayState::startBattleAbilityTargeting(UnitRef unit, std::vector<Position> cells) {
  _clearCellSelection();
  selectedHandIndex.reset();
  _closeUnitMenus();
  _clearViewedCard();
  battleAbilityUnit = std::move(unit);
  battleAbilityPositions = std::move(cells);
  battleAbilityTargets = {};
  isBattleAbilityUnitTargeting = false;
  _notify();
}

void DebugGameplayState::cancelBattleAbilityTargeting() {
  _endBattleAbilityTargeting();
  _notify();
}

void DebugGameplayState::startActivatedAbilityPlacementTargeting(UnitRef unit, int abilityIndex,
                                                                 std::vector<Position> cells) {
  _clearCellSelection();
  selectedHandIndex.reset();
  _closeUnitMenus();
  _clearViewedCard();
  abilityPlacementUnit = std::move(unit);
  abilityPlacementIndex = abilityIndex;
  abilityPlacementPositions = std::move(cells);
  _notify();
}

void DebugGameplayState::cancelActivatedAbilityPlacementTargeting() {
  _endActivatedAbilityPlacement();
  _notify();
}

void DebugGameplayState::selectSocketedCardForCast(int slotIndex) {
  socketCastSlotIndex = slotIndex;
  _clearCellSelection();
  selectedHandIndex.reset();
  _endSpellTargeting();
  _endSocketTargeting();
  _endDualSocketTargeting();
  _endSwapTargeting();
  const PlayerState* player = humanPlayerState();
  if (player && slotIndex >= 0 && slotIndex < kSocketSlotCount) {
    const PlayerState::SocketSlot& slot = player->socketSlots[static_cast<std::size_t>(slotIndex)];
    if (slot) {
      viewingCard = slot->card;
      viewingCardOwnerName = player->name;
    }
  }
  _notify();
}

void DebugGameplayState::clearSelection(bool keepViewingCard) {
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
  deploymentCard = nullptr;
  deploymentPositions = {};
  awaitingPlacement = false;
  _endTribute();
  _endDiscardCost();
  if (!keepViewingCard) {
    selectedPosition.reset();
    selectedHandIndex.reset();
    selectedTilePosition.reset();
    isEnemy = false;
    _clearViewedCard();
  }
  _notify();
}

// --- Pieces the mutators share -------------------------------------------------------------------

void DebugGameplayState::_clearCellSelection() {
  selectedPosition.reset();
  isEnemy = false;
  selectedTilePosition.reset();
  showMoves = false;
  showAttacks = false;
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
  requiredTributeCount = 0;
}

void DebugGameplayState::_endDiscardCost() {
  discardCostCard = nullptr;
  discardCostCardIndex.reset();
  requiredDiscardCount = 0;
  selectedDiscardIndices = {};
}

void DebugGameplayState::_closeUnitMenus() {
  attackTypeSelectionOpen = false;
  itemsMenuOpen = false;
  unitAbilitiesMenuOpen = false;
}

void DebugGameplayState::_notify() const {
  if (onChanged) onChanged();
}

}  // namespace zv
