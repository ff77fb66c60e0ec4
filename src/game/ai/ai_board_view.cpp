/*
 * Answers questions about the game state from the standpoint of one side, `_side`. Turn, board,
 * terrain and resource counts are passed on as they are. Single-cell and id lookups of units, and
 * trap lookups, compare the owner first, then apply sight, concealment or revealed status to what
 * belongs to others. For the enemy champion, castle and buildings, remembered sightings fill in
 * where current sight gives nothing. Code choosing moves should ask here, since reading the state
 * directly would skip these filters.
 */
#include "game/ai/ai_board_view.h"

#include <algorithm>

#include "game/game_state.h"

namespace zv {

// The id counts by itself, so this card is a castle even without stats or with the flag unset.
bool isCastleCard(const CardModel& card) {
  return (card.stats && card.stats->isCastle) || card.id == "castle_building";
}

bool isCastleTarget(const UnitOnBoard& unit) { return unit.card != nullptr && isCastleCard(*unit.card); }

// --- Public facts ---------------------------------------------------------------------------------

int AIBoardView::turnNumber() const { return _state.turnNumber; }

GamePhase AIBoardView::phase() const { return _state.phase; }

Player AIBoardView::currentPlayer() const { return _state.currentPlayer; }

int AIBoardView::boardWidth() const { return _state.boardWidth; }

int AIBoardView::boardHeight() const { return _state.boardHeight; }

int AIBoardView::boardSize() const { return _state.boardSize(); }

const log::Channel& AIBoardView::log() const { return _state.log(); }

// Terrain is told whether or not the side sees the cell; none means there is no tile there.
std::optional<TileType> AIBoardView::terrainAt(const Position& cell) const {
  const Tile* tile = _state.getTile(cell);
  if (tile == nullptr) return std::nullopt;
  return tile->type;
}

// --- Own side -------------------------------------------------------------------------------------

const PlayerState& AIBoardView::own() const { return _state.getPlayerState(_side); }

std::vector<UnitRef> AIBoardView::ownUnits() const { return _state.getPlayerUnits(_side); }

int AIBoardView::ownUnitCount() const {
  int count = 0;
  for (const UnitRef& unit : _state.allUnits())
    if (unit->owner == _side) ++count;
  return count;
}

std::vector<UnitRef> AIBoardView::ownUnitsByCell() const {
  std::vector<UnitRef> units;
  for (const auto& [cell, unit] : _state.unitsByPosition()) {
    if (unit->owner != _side) continue;
    // A unit listed under several cells is taken once, at the place of its first cell in the map's
    // order.
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
  }
  return units;
}

UnitRef AIBoardView::ownUnit(std::string_view instanceId) const {
  const auto it = _state.unitsById().find(std::string(instanceId));
  // Another side's unit gives the same null as an unknown id, so the answer does not reveal that
  // it exists.
  if (it == _state.unitsById().end() || it->second->owner != _side) return nullptr;
  return it->second;
}

// --- Others, as known -----------------------------------------------------------------------------

std::vector<UnitRef> AIBoardView::visibleEnemyUnits() const { return _state.getVisibleEnemyUnits(_side); }

std::vector<AIUnitMemory> AIBoardView::knownEnemies() const { return _state.getKnownEnemyUnitsForAI(_side); }

UnitSnapshot AIBoardView::enemyChampion() const {
  // Current sight wins over memory; the last known champion is used only when none is visible.
  if (UnitRef visible = _state.getVisibleEnemyChampion(_side)) return visible;
  return _state.getLastKnownEnemyChampion(_side);
}

UnitSnapshot AIBoardView::enemyCastle() const {
  if (UnitRef visible = _state.getVisibleEnemyCastle(_side)) return visible;
  return _state.getLastKnownEnemyCastle(_side);
}

// --- Cells ----------------------------------------------------------------------------------------

bool AIBoardView::isVisible(const Position& cell) const { return _state.isVisibleTo(cell, _side); }

UnitSnapshot AIBoardView::unitSeenAt(const Position& cell) const {
  UnitRef unit = _state.unitAt(cell);
  if (unit == nullptr) return nullptr;
  // Must come before the sight test, so that the side's own units are found even on cells it does
  // not see.
  if (unit->owner == _side) return unit;
  // Another side's unit needs both a visible cell and no concealment. A hidden one looks just like
  // an empty cell.
  if (!isVisible(cell) || _state.isUnitConcealed(*unit, _side)) return nullptr;
  return unit;
}

UnitSnapshot AIBoardView::rememberedBuildingAt(const Position& cell) const {
  // Memory serves only cells out of sight. For a visible cell unitSeenAt gives the present state,
  // and an old sighting could contradict it.
  if (isVisible(cell)) return nullptr;
  return _state.getLastKnownBuilding(cell, _side);
}

bool AIBoardView::causesWaterloggedAt(const Position& cell) const {
  const Tile* tile = _state.getTile(cell);
  return tile != nullptr && tile->causesWaterlogged();
}

bool AIBoardView::isConcealed(const UnitOnBoard& unit) const { return _state.isUnitConcealed(unit, _side); }

std::vector<TileTrap> AIBoardView::knownTrapsAt(const Position& cell) const {
  std::vector<TileTrap> known;
  const Tile* tile = _state.getTile(cell);
  if (tile == nullptr) return known;
  // Own traps are listed even while unrevealed, others only once revealed. The entries are copies,
  // so changing them leaves the tile as it was.
  for (const TileTrap& trap : tile->traps)
    if (trap.owner == _side || trap.isRevealed) known.push_back(trap);
  return known;
}

// --- Public counts --------------------------------------------------------------------------------

int AIBoardView::handSize(Player player) const { return static_cast<int>(_state.getPlayerState(player).hand.size()); }

// Gives away only the number of cards, not which they are or their order.
int AIBoardView::deckSize(Player player) const { return static_cast<int>(_state.getPlayerState(player).deck.size()); }

int AIBoardView::flow(Player player) const { return _state.getPlayerState(player).flow; }

int AIBoardView::maxFlow(Player player) const { return _state.getPlayerState(player).maxFlow; }

int AIBoardView::gold(Player player) const { return _state.getPlayerState(player).gold(); }

int AIBoardView::occupiedSocketCount(Player player) const {
  return _state.getPlayerState(player).occupiedSocketCount();
}

std::vector<CardRef> AIBoardView::faceUpSocketCards(Player player) const {
  std::vector<CardRef> cards;
  // Empty and face-down slots are skipped, so a place in the result is not a slot number: empty,
  // face-down, face-up gives one card at index 0.
  for (const PlayerState::SocketSlot& slot : _state.getPlayerState(player).socketSlots)
    if (slot != nullptr && slot->isFaceUp) cards.push_back(slot->card);
  return cards;
}

// Returns a reference rather than a copy; copy the pile if it must stay the same while the game
// goes on.
const std::vector<CardRef>& AIBoardView::scrapPile(Player player) const {
  return _state.getPlayerState(player).scrapPile;
}

}  // namespace zv
