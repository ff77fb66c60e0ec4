#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/log/log.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/tile_trap.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/unit_on_board.h"
#include "game/fog_memory.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// Whether a card is a castle: its stats say so, or it is the generic "castle_building" that older
// deck data and peers may still name. Every decision of the computer opponent asks this one test.
bool isCastleCard(const CardModel& card);
bool isCastleTarget(const UnitOnBoard& unit);

// The match as one side of it knows it: the computer opponent reads the board only through this.
// Its own side it sees whole (units, hand, Flow, sockets); of the others it has the units in
// sight, the copies it remembers with how sure it can be of them, the traps revealed to it and the
// public counts (hand and deck sizes, Flow, gold, occupied socket slots, face-up socket cards,
// scrap piles). A cell it does not see, or a unit concealed from it, looks free: the engine refuses
// an action that meets what it could not see, and the opponent then skips that option.
//
// A view holds a reference to the live match and copies nothing, so every answer is as of the
// call; it must not outlive the match. Build one per decision, on the match's thread.
class AIBoardView {
 public:
  AIBoardView(const GameState& state, Player side) : _state(state), _side(side) {}

  Player side() const { return _side; }
  Player opponent() const { return opponentOf(_side); }

  // --- Public facts of the match ----------------------------------------------------------------

  int turnNumber() const;
  GamePhase phase() const;
  Player currentPlayer() const;
  int boardWidth() const;
  int boardHeight() const;
  // The larger of width and height.
  int boardSize() const;
  // The match's own log channel, where the opponent explains its choices.
  const log::Channel& log() const;
  // The terrain of the cell; unset for a cell without a tile. Terrain is printed on the map both
  // sides play on.
  std::optional<TileType> terrainAt(const Position& cell) const;

  // --- The own side in full ---------------------------------------------------------------------

  // The side's own state. Its deck's order is no more the side's to read than a player's: the
  // opponent's decisions read the deck only by its size.
  const PlayerState& own() const;
  // Every unit of the side on the board, in placement order.
  std::vector<UnitRef> ownUnits() const;
  // How many units the side has on the board, champion, castle and structures included.
  int ownUnitCount() const;
  // The side's units in the order of the board's cells, each once (at its first cell).
  std::vector<UnitRef> ownUnitsByCell() const;
  // Null unless a unit of the side on the board has the id.
  UnitRef ownUnit(std::string_view instanceId) const;

  // --- The other side and the neutral units, as known -------------------------------------------

  // The units in sight and not concealed: the other side's first, then the living neutral ones.
  std::vector<UnitRef> visibleEnemyUnits() const;
  // The visible ones (confidence 1.0), then the living ones remembered from earlier sightings, each
  // at its last-known cell with its fog copy and confidence.
  std::vector<AIUnitMemory> knownEnemies() const;
  // The opposing champion while it is in sight, else the copy last seen; null when neither.
  UnitSnapshot enemyChampion() const;
  // The opposing castle while it is in sight, else the copy last seen; null when neither.
  UnitSnapshot enemyCastle() const;

  // --- Cells ------------------------------------------------------------------------------------

  bool isVisible(const Position& cell) const;
  // What the side makes out on the cell: its own unit, or an enemy or neutral unit it sees and
  // that is not concealed from it; null when the cell looks empty.
  UnitSnapshot unitSeenAt(const Position& cell) const;
  // The building the side remembers on a cell it does not see now; null otherwise.
  UnitSnapshot rememberedBuildingAt(const Position& cell) const;
  // The traps on the cell that the side knows of: its own, and others' once revealed.
  std::vector<TileTrap> knownTrapsAt(const Position& cell) const;
  // Whether a unit standing on the cell would be waterlogged: open water, not bridged with wood.
  // False for a cell without a tile.
  bool causesWaterloggedAt(const Position& cell) const;
  // Whether the side cannot make the unit out even where it looks (stealth, invisibility, a bush).
  // Its own units never are.
  bool isConcealed(const UnitOnBoard& unit) const;

  // --- Public counts of any side ------------------------------------------------------------------

  int handSize(Player player) const;
  int deckSize(Player player) const;
  int flow(Player player) const;
  int maxFlow(Player player) const;
  int gold(Player player) const;
  int occupiedSocketCount(Player player) const;
  // The cards of the side's face-up sockets, in slot order.
  std::vector<CardRef> faceUpSocketCards(Player player) const;
  const std::vector<CardRef>& scrapPile(Player player) const;

 private:
  const GameState& _state;
  Player _side;
};

}  // namespace zv
