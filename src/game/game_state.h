#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "core/random/random.h"
#include "game/core/board/board_layout.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/per_player.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/win_condition.h"
#include "game/log/game_action_log.h"

namespace zv {

// Every cell a unit covers, one entry per footprint cell.
using UnitsByPosition = PositionMap<UnitRef>;
// Every unit on the board by instance id, in placement order: rules that visit units visit them in
// this order.
using UnitsById = tsl::ordered_map<std::string, UnitRef>;

// The named construction arguments of a match state.
struct GameStateOptions {
  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  // The match's own map document. Unset: the start-up map loader's map, or the built-in board when
  // the loader holds none.
  std::optional<Json> mapJson{};
  // Seeds `random` until the match set-up installs its own generator, so that even a state built
  // without a set-up draws the same sequence every run.
  std::uint64_t seed = 0;
};

// The mutable state of one match: both sides, the board's tiles, the registry of units on the
// board, the phase and turn counter, the match's generator and each side's fog memory. The match
// owner creates it right after the two player states and owns it for the whole match; the turn
// loop, executors, rule systems, computer opponent and screens read and change it in place.
//
// The registry operations answer success flags and never explain a refusal: the executors check a
// player's action first and word the refusal. A refused operation changes nothing.
class GameState {
 public:
  // Throws JsonTypeError naming the member when `options.mapJson` is not a board map document.
  GameState(PlayerState player1, PlayerState player2, GameStateOptions options = {});
  // The player states' gold callbacks point back at this state.
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // --- Sides and turns --------------------------------------------------------------------------

  PlayerState player1;
  PlayerState player2;
  // Whose turn it is; the turn loop switches it at each player turn start.
  Player currentPlayer = Player::player1;
  // Set by the match controller from the mode: the setup then ends after the champion.
  bool noCastle = false;
  // The champion's equipment loadout from the world map, applied by the setup when it places the
  // champion of `championEquipmentPlayer`.
  StatMap championEquipmentMods;
  std::vector<std::string> championEquipmentAbilities;  // each at most once
  Player championEquipmentPlayer = Player::player1;
  GamePhase phase = GamePhase::mulligan;
  // Counts the passes of the turn loop (both players' turns and one shared battle phase), from 1.
  // The turn loop adds 1 after each post-combat phase; a scenario may start it elsewhere.
  int turnNumber = 1;
  // Plain lines that operations append ("<name> goes first", "Wall demolished at ..."); apart from
  // the player-facing action log.
  std::vector<std::string> messages;
  // The match's generator; the match set-up replaces it with its seeded one at once.
  Random random;
  // Attached by the match controller after set-up; null until then, and logging is skipped.
  std::shared_ptr<GameActionLog> actionLog;

  PlayerState& getPlayerState(Player player) { return player == Player::player1 ? player1 : player2; }
  const PlayerState& getPlayerState(Player player) const { return player == Player::player1 ? player1 : player2; }
  PlayerState& getCurrentPlayerState() { return getPlayerState(currentPlayer); }
  const PlayerState& getCurrentPlayerState() const { return getPlayerState(currentPlayer); }
  // Null for a neutral owner.
  PlayerState* getOwnerState(std::optional<Player> owner);
  const PlayerState* getOwnerState(std::optional<Player> owner) const;

  // Turns 1 to 3 of every six are Sun turns (player 1 acts first), turns 4 to 6 Moon turns.
  bool isSunPhase() const;
  // The number of the current group of six turns, from 1; the Flow rule grows with it.
  int cycleNumber() const;

  // "<prefix>_<n>": one counter serves every prefix, so ids are unique within the match and the
  // first ends in "_1". Callers choose the prefix ("player1_unit", "neutral_token", "trap", "buff").
  std::string generateInstanceId(const std::string& prefix);
  int instanceCounter() const { return _instanceCounter; }

  // --- Board ------------------------------------------------------------------------------------

  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  // The board's cells; upgrades and traps change in place, the terrain stays.
  TileMap tiles;

  // The side of the square the registry checks against: the larger of width and height.
  int boardSize() const { return std::max(boardWidth, boardHeight); }
  // Null when the cell has no tile.
  Tile* getTile(const Position& position);
  const Tile* getTile(const Position& position) const;
  // A setup cell has a tile, lies in the side's deployment zone and holds no unit.
  bool isValidSetupPosition(const Position& position, Player player) const;
  bool isInStartingBase(int row, int col, Player player) const;

  // --- Unit registry ----------------------------------------------------------------------------
  // Invariant: each cell a registered unit covers maps to it in unitsByPosition, and its instance
  // id maps to it in unitsById, for exactly as long as it is on the board; a cell holds at most one
  // unit. Only these three operations change the registry or move a registered unit's anchor.

  // Registers the unit with its anchor at `target`. Refused (false; the registry and the unit's
  // anchor as they were) when a covered cell is off the board, has no tile or a blocked one, or
  // holds a unit, or when the unit's instance id is already on the board. Water, hazards and
  // upgrades are the summoning executors' business. Refreshes an owned unit's gold scaling.
  bool placeUnit(const UnitRef& unit, const Position& target);
  // Moves a unit on the board that has not moved this turn and has move points. Refused (false,
  // nothing changed) when the target or a cell of the footprint there is off the board, has no
  // tile or a blocked one, or holds another unit; a one-cell unit cannot stay where it stands, a
  // larger one may move onto cells it covers now. Sets `hasMoved` and the waterlogged status. The
  // movement executor has checked the distance and the path.
  bool moveUnit(const UnitRef& unit, const Position& target);
  // Takes the unit off the board: only cell entries that hold this very unit are freed. Its card
  // goes to a scrap pile (player 1's for player 1's units, player 2's for every other, neutral units
  // included) unless it is a building. A unit that is not on the board is left alone and answers
  // false, so a second removal never puts its card on a pile twice.
  bool removeUnit(const UnitRef& unit);

  const UnitsByPosition& unitsByPosition() const { return _unitsByPosition; }
  const UnitsById& unitsById() const { return _unitsById; }
  // Null when no unit covers the cell, or none has the id.
  UnitRef unitAt(const Position& position) const;
  UnitRef unitById(const std::string& instanceId) const;
  bool isOnBoard(const UnitOnBoard& unit) const;
  // A live view of the registered units in placement order; it must not be walked while units are
  // placed or removed (take unitList() then).
  auto allUnits() const { return std::views::values(_unitsById); }
  // A new list of every unit in placement order.
  std::vector<UnitRef> unitList() const;
  // A new list of the side's units in placement order.
  std::vector<UnitRef> getPlayerUnits(Player player) const;

  // Rebuilds the gold scaling of every unit of the side from its current gold. Every gold change of
  // a side runs it.
  void refreshGoldScalingForPlayer(Player player);

  // The first broken registry invariant, in words, or unset when the registry agrees with the
  // units' anchors and footprints. Tests run it after every action they apply.
  std::optional<std::string> checkConsistency() const;

  // --- Equipment --------------------------------------------------------------------------------

  // Whether a unit of the side carries a possessed item of that card: the hand marks a second copy
  // of a possessed item as already equipped.
  bool isPossessedItemEquipped(const std::string& cardId, Player player) const;

  // --- Castles, walls, costs and the direct attack ---------------------------------------------
  // (game_state_castles.cpp)

  // The side's castle card, or a new built-in castle when the side brought none: player 1's
  // "castle_jack_diamonds", player 2's "castle_queen_clubs".
  CardRef getCastleCardForPlayer(Player player) const;
  // Registers the 24 starting walls on the standard wall cells, player 1's first, numbered
  // "<player>_wall_<n>" from 0 to 23 across both sides; peers name walls by these ids. Null: the
  // built-in "token_wall". Called once, on the empty board of a match that plays the standard map.
  void placeStartingWalls(CardRef wallCard = nullptr);
  // The side's 12 wall cells, in the order the walls are numbered.
  std::vector<Position> getWallPositions(Player player) const;
  // Takes one of the side's own walls off the board during the main phase; its card reaches no pile.
  // Null on success, else the refusal text ("Not your wall", "Not a wall", "Can only demolish
  // during Main Phase"), with nothing changed.
  std::optional<std::string> demolishWall(const UnitRef& wall, Player player);
  // The Flow the side pays for the card after the passive cost reductions of its living units:
  // never above the printed cost, and never below 1 once anything reduces it (a card printed at 0
  // stays free).
  int getEffectiveCost(const CardModel& card, Player player) const;
  // Resolves one attack and its counter at once, with shields, first and double strike, and removes
  // the fallen, the defender first. No auras, lifesteal, on-hit effects or champion responses: the
  // animated attack of the combat executor does those. False, with nothing changed, when canAttack
  // refuses. `manifest` unset: the basic attack.
  bool attack(const UnitRef& attacker, const UnitRef& defender, std::optional<std::string> manifest = std::nullopt);
  // Rebuilds the item bonuses of every unit that carries items for the current half of the cycle, so
  // that Sun and Moon items switch; the turn loop calls it at each shift, before vision.
  void recalculateAllUnitBonuses();

  // --- Win condition ----------------------------------------------------------------------------

  bool isGameOver() const { return zv::isGameOver(player1, player2); }
  std::optional<std::string> getGameOverReason() const { return zv::checkGameOver(player1, player2).reason; }
  std::optional<Player> getWinner() const { return zv::getWinner(player1, player2); }
  GameOverResult checkGameOver() const { return zv::checkGameOver(player1, player2); }

  // --- Vision and fog memory --------------------------------------------------------------------

  // Cells each side sees now.
  PerPlayer<PositionSet> visiblePositions;
  // Cells each side has ever seen; both start knowing the four bushes of the standard board.
  PerPlayer<PositionSet> everSeenPositions;
  // Bush cells whose view is shared with each side.
  PerPlayer<PositionSet> bushVisionPositions;
  // Enemy buildings seen, by cell.
  PositionMap<UnitRef> lastKnownBuildings;
  // Last-seen copies of enemy units, by instance id.
  tsl::ordered_map<std::string, UnitRef> lastKnownUnitStates;
  // Cells each neutral unit sees, by instance id.
  tsl::ordered_map<std::string, PositionSet> neutralVisionPositions;
  // The turn when each side last saw each unit, by instance id.
  PerPlayer<tsl::ordered_map<std::string, int>> lastSeenTurns;
  // The cell where each unit was last seen, by instance id.
  tsl::ordered_map<std::string, Position> lastKnownPositions;

 private:
  void _initializeTiles(const std::optional<Json>& mapJson);
  // Whether the cell lies inside the square board and has a tile that is not blocked.
  bool _isStandableCell(const Position& cell) const;
  void _register(const UnitRef& unit);
  // Frees the cells of the unit's current footprint that hold this very unit.
  void _unregisterCells(const UnitRef& unit);
  void _printAttackCapability(const UnitOnBoard& unit) const;
  static CardRef _createDefaultCastleCard(Player player);
  static CardRef _fallbackWallCard();

  UnitsByPosition _unitsByPosition;
  UnitsById _unitsById;
  int _instanceCounter = 0;
};

}  // namespace zv
