#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/scheduler.h"
#include "core/collections/map_values.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/random/random.h"
#include "game/core/board/board_layout.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/per_player.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/shared_value.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/rules/vision_system.h"
#include "game/core/rules/win_condition.h"
#include "game/fog_memory.h"
#include "game/log/game_action_log.h"
#include "game/match/match_context.h"
#include "game/sight_memo.h"

namespace zv {

// Taken while a state's fingerprint or clone reads or writes its units' kept hashes, so that two
// threads that fingerprint or clone one state at once never touch them together: the one that
// does not get it does without. A copy of the state starts free.
class KeptHashGuard {
 public:
  KeptHashGuard() = default;
  KeptHashGuard(const KeptHashGuard&) noexcept {}
  KeptHashGuard& operator=(const KeptHashGuard&) = delete;
  ~KeptHashGuard() = default;

  // Holds the guard for as long as it lives, when it was free.
  class Scope {
   public:
    explicit Scope(const KeptHashGuard& guard)
        : _guard(guard), _held(!guard._busy.exchange(true, std::memory_order_acquire)) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() {
      if (_held) _guard._busy.store(false, std::memory_order_release);
    }
    bool held() const { return _held; }

   private:
    const KeptHashGuard& _guard;
    bool _held;
  };

 private:
  mutable std::atomic<bool> _busy{false};
};

// What the fingerprint keeps of the board (defined with the fingerprint).
struct KeptBoardWords;

// The fingerprint's words of the board's cells, kept beside the state with the write stamp of the
// tiles they were read from, so that the next fingerprint of an unchanged board reads them instead
// of every tile. Not match state: a copy of the state starts without them and the clone hands them
// on (they hold for the tiles the copy shares). Read and written under the state's guard only.
class KeptBoardHash {
 public:
  KeptBoardHash() = default;
  KeptBoardHash(const KeptBoardHash&) noexcept {}
  KeptBoardHash& operator=(const KeptBoardHash&) = delete;
  ~KeptBoardHash() = default;

  // Null until a fingerprint kept them.
  const KeptBoardWords* get() const { return _words.get(); }
  void keep(std::shared_ptr<const KeptBoardWords> words) const { _words = std::move(words); }
  void takeFrom(const KeptBoardHash& other) { _words = other._words; }

 private:
  mutable std::shared_ptr<const KeptBoardWords> _words;
};

// The named construction arguments of a match state.
struct GameStateOptions {
  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  // The board map document of this match (the match owner passes the map loaded at start-up,
  // MapLoader::mapForMatch). Unset: the built-in board.
  std::optional<Json> mapJson{};
  // The match seed: every generator of the match comes from it (MatchContext).
  std::uint64_t seed = 0;
  // Where the match's log lines go: the process log by default (the app), a capturing sink in
  // tests, the null sink for headless runs. Null: the null sink.
  std::shared_ptr<log::Sink> logSink = log::processSink();
  // The scheduler the match runs on; it outlives the state. Null for a state that never waits.
  Scheduler* scheduler = nullptr;
};

// What a clone takes instead of the original's log sink and scheduler, which are not match state.
struct GameStateCloneOptions {
  // Null: the null sink, so a look-ahead copy prints nothing.
  std::shared_ptr<log::Sink> logSink{};
  Scheduler* scheduler = nullptr;
};

// The mutable state of one match: both sides, the board's tiles, the registry of units on the
// board, the phase and turn counter, each side's fog memory, and the match context (generators,
// ids, log, scheduler). The match owner creates it right after the two player states and owns it
// for the whole match; the turn loop, executors, rule systems, computer opponent and screens read
// and change it in place. It is a closed value: a rule reads and writes only what hangs off it, so
// matches on different threads never meet, and `clone()` and `fingerprint()` see all of it.
//
// The registry operations answer success flags and never explain a refusal: the executors check a
// player's action first and word the refusal. A refused operation changes nothing.
class GameState final : private GoldListener {
 public:
  // Throws JsonTypeError naming the member when `options.mapJson` is not a board map document.
  GameState(PlayerState player1, PlayerState player2, GameStateOptions options = {});
  GameState& operator=(const GameState&) = delete;  // the registry and the players point into it

  // --- The match as a value ---------------------------------------------------------------------

  MatchContext& context() { return _context; }
  const MatchContext& context() const { return _context; }
  // The match generator: set-up shuffles and deck effects.
  Random& random() { return _context.generators().match; }
  const Random& random() const { return _context.generators().match; }
  MatchIds& ids() { return _context.ids(); }
  // The match's log channel; rule code writes its developer lines here.
  const log::Channel& log() const { return _context.log(); }

  // A deep copy that shares no mutable object with this state: every unit is copied once (the
  // registry, the champions and castles, dead or alive, map to the copies by identity), socketed
  // cards are copied, the fog memory's snapshots are shared because nothing changes them. The
  // copy has no action log, no gold observers and the sink and scheduler of `options`. Its
  // fingerprint equals this one's until either changes.
  std::unique_ptr<GameState> clone(GameStateCloneOptions options = {}) const;
  // A 64-bit hash of the whole match state, the same across runs, machines and compilers; the
  // inputs are listed in game_state_fingerprint.cpp. Each unit's own hash is kept beside it
  // (KeptUnitHash) and taken again only when one of the unit's inputs differs from those it was
  // taken from; the value is the same as without them. A second fingerprint or clone of the same
  // state on another thread at the same time neither reads nor writes the kept hashes.
  std::uint64_t fingerprint() const;
  // The fingerprint of what both machines of a networked match hold: all of the above but the
  // computer opponents' generators, which only the machine a computer plays on draws from, and the
  // sides' display names, which each machine (and the game server) may know otherwise.
  std::uint64_t sharedFingerprint() const;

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

  // "<prefix>_<n>" from the match's ids: one counter serves every prefix (buffs and shields
  // included), so ids are unique within the match and the first ends in "_1". Callers choose the
  // prefix ("player1_unit", "neutral_token", "trap", "buff").
  std::string generateInstanceId(std::string_view prefix) { return ids().next(prefix); }
  int instanceCounter() const { return static_cast<int>(_context.ids().count()); }

  // --- Board ------------------------------------------------------------------------------------

  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  // The board's cells; upgrades and traps change in place, the terrain stays. Clones share the
  // tiles until one of them changes a tile (editTile, tiles.write()): reading never copies them.
  SharedMap<TileMap> tiles;

  // The side of the square the registry checks against: the larger of width and height.
  int boardSize() const { return std::max(boardWidth, boardHeight); }
  // Null when the cell has no tile.
  const Tile* getTile(const Position& position) const;
  // The cell's tile to change in place, this state's own (a clone sharing the tiles keeps its
  // own); null when the cell has no tile. The pointer is this state's own only until the state is
  // next cloned: change the tile at once.
  Tile* editTile(const Position& position);
  // A setup cell has a tile, lies in the side's deployment zone and holds no unit.
  bool isValidSetupPosition(const Position& position, Player player) const;
  bool isInStartingBase(int row, int col, Player player) const;

  // --- Unit registry ----------------------------------------------------------------------------
  // Invariant: each cell a registered unit covers maps to it in unitsByPosition, and its instance
  // id maps to it in unitsById, for exactly as long as it is on the board; a cell holds at most one
  // unit. Only the operations below change the registry or move a registered unit's anchor.

  // Registers the unit with its anchor at `target`. Refused (false; the registry and the unit's
  // anchor as they were) when a covered cell is off the board, has no tile or a blocked one, or
  // holds a unit, or when the unit's instance id is already on the board. Water, hazards and
  // upgrades are the summoning executors' business. Refreshes an owned unit's gold scaling.
  bool placeUnit(const UnitRef& unit, const Position& target);
  // Whether `placeUnit` would take the unit with its anchor at `target`; changes nothing.
  bool canPlaceUnit(const UnitOnBoard& unit, const Position& target) const;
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
  // Takes the unit off the board like removeUnit, but its card goes to no pile: the caller puts it
  // where it belongs (a unit that returns to its owner's hand). False, nothing changed, for a unit
  // that is not on the board.
  bool liftUnit(const UnitRef& unit);
  // A unit on the board is forced to another anchor (pushed back, or trampling into its victim's
  // cell): no move rules, no move flags, but the terrain statuses of the new cell. Refused (false,
  // nothing changed) when the unit is not on the board, or a cell of its footprint there is off
  // the board, has no tile or a blocked one, or holds another unit.
  bool shiftUnit(const UnitRef& unit, const Position& target);
  // Two one-cell units on the board exchange their anchor cells (a spell's swap; no move rules,
  // no move flags). Refused (false, nothing changed) when either is not on the board, covers more
  // than one cell, or both are the same unit.
  bool swapUnitAnchors(const UnitRef& first, const UnitRef& second);

  const UnitsByPosition& unitsByPosition() const { return _unitsByPosition; }
  const UnitsById& unitsById() const { return _unitsById; }
  // Puts the units in one order whatever order they came in: the units of no side first, then
  // player 1's, then player 2's, each side's in the order it placed them. Both sides of a networked
  // match place their champion and castle at once, and each machine hears its own placements
  // first; the registry's order (which the fingerprint and the rules that visit every unit follow)
  // must be the same on every machine.
  void orderUnitsBySide();
  // Null when no unit covers the cell, or none has the id.
  UnitRef unitAt(const Position& position) const;
  UnitRef unitById(const std::string& instanceId) const;
  bool isOnBoard(const UnitOnBoard& unit) const;
  // A live view of the registered units in placement order; it must not be walked while units are
  // placed or removed (take unitList() then).
  MapValues<UnitsById> allUnits() const { return mapValues(_unitsById); }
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
  // Why the side cannot socket the card from its hand now, or null when a free slot would take it:
  // only a socket card, only in the side's own main phase, only while a slot is empty ("Can only
  // socket cards during Main Phase", "Not your turn", "Only socket cards can be socketed", "No
  // empty socket slots"). The hand's SOCKET offer and the socketing itself ask this one question.
  std::optional<std::string> whyCannotSocket(const CardModel& card, Player player) const;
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
  // (game_state_vision.cpp) Each side's sight is rebuilt whole by calculateVision after every action
  // that can change what is seen: player 1 first, then player 2. Distances here are Chebyshev
  // distances between anchors.

  // Cells each side sees now; replaced whole by calculateVision.
  PerPlayer<PositionSet> visiblePositions;
  // Cells each side has ever seen; only grows. Both start knowing the four bushes of the standard
  // board.
  PerPlayer<PositionSet> everSeenPositions;
  // The bush cells of every bush group in which the side has a unit: it sees into them and what
  // stands in them.
  PerPlayer<PositionSet> bushVisionPositions;
  // Cells each living neutral unit sees, by instance id; rebuilt by calculateNeutralVision.
  IdMap<PositionSet> neutralVisionPositions;
  // Each side's memory of the building on each cell: a copy as the side last saw it (hit points
  // included), kept after the building is destroyed.
  PerPlayer<PositionMap<UnitSnapshot>> lastKnownBuildings;
  // Each side's own memory of the units it saw, by instance id: the fog copy as it last saw the
  // unit, the anchor where it saw it and the turn number. A side remembers only what it could
  // see, so neither side's memory tells anything of the other's sightings. Never cleared.
  PerPlayer<IdMap<UnitSnapshot>> lastKnownUnitStates;
  PerPlayer<IdMap<Position>> lastKnownPositions;
  PerPlayer<IdMap<int>> lastSeenTurns;

  // Rebuilds the side's visible and bush sets (its setup zone during mulligan and setup), adds them
  // to its ever-seen cells, remembers the enemy and neutral units it sees, reveals the enemy traps
  // its detectors find, and rebuilds the neutral vision.
  void calculateVision(Player player);
  void calculateNeutralVision();
  // Enemy traps on cells the side sees within the unmodified vision range of one of its
  // trap-detecting units are revealed for good. Nothing changes when the side has no detector.
  void calculateTrapVisibility(Player player);
  // Seeds both sides' building memory when the game starts: a copy of every building and champion
  // on the board, of either side, under each cell it covers.
  void seedLastKnownBuildings();

  // The stored set: empty for a side whose vision was never computed.
  const PositionSet& getVisiblePositions(Player player) const { return visiblePositions[player]; }
  bool isVisibleTo(const Position& position, Player player) const {
    return visiblePositions[player].contains(position);
  }
  // Every unit without an owner, living or not, in placement order.
  std::vector<UnitRef> getNeutralUnits() const;
  // The unit's sight range now: its vision with items, one less in the Moon (never below 1, and a
  // range below 1 stays as it is) unless its card has night vision.
  int visionRangeOf(const UnitOnBoard& unit) const;

  // Whether `viewer` cannot make the unit out even on a cell it sees: unmasked stealth, unmasked
  // invisibility, or a bush the viewer neither shares nor stands next to. Own units never are.
  bool isUnitConcealed(const UnitOnBoard& unit, Player viewer) const;
  // Whether the unit's stealth or invisibility is unmasked by its opponent (player 1 for a neutral
  // unit); the board marks such units.
  bool isStealthOrInvisibilityRevealed(const UnitOnBoard& unit) const;
  // The other side's units, then the living neutral units, each in placement order, whose anchor
  // the player sees and that are not concealed from it.
  std::vector<UnitRef> getVisibleEnemyUnits(Player player) const;
  // Null unless the other side's champion lives, stands in sight and is not concealed.
  UnitRef getVisibleEnemyChampion(Player player) const;
  // Null unless the other side's castle stands in sight; a castle cannot hide.
  UnitRef getVisibleEnemyCastle(Player player) const;

  // The side's fog copy of the unit, or null when the side never saw it.
  UnitSnapshot getLastKnownUnitState(const std::string& instanceId, Player viewer) const;
  bool hasLastKnownState(const std::string& instanceId, Player viewer) const;
  // The side's copy of the building it last saw on the cell, or null.
  UnitSnapshot getLastKnownBuilding(const Position& position, Player viewer) const;
  // A remembered building of someone else on a cell the player does not see now.
  bool isBuildingFogged(const Position& position, Player player) const;
  // The side's fog copy of the enemy champion (castle) while it is out of sight; null while it is
  // in sight, or when there is none or it was never seen.
  UnitSnapshot getLastKnownEnemyChampion(Player player) const;
  UnitSnapshot getLastKnownEnemyCastle(Player player) const;
  std::optional<int> getUnitLastSeenTurn(const std::string& instanceId, Player player) const;
  // 0.0 for a unit the side never saw; otherwise by the turns since it last saw it.
  double getFoggedUnitConfidence(const std::string& instanceId, Player player) const;
  // The visible enemy and neutral units first, then the living ones the side saw before and
  // remembers, with their fog copies, last-known cells and confidences.
  std::vector<AIUnitMemory> getKnownEnemyUnitsForAI(Player player) const;
  UnitVisibilityState getUnitVisibilityState(const UnitOnBoard& unit, Player viewer) const;

 private:
  // Member by member, units still shared: only clone() uses it, and rebinds them at once.
  GameState(const GameState&) = default;
  // Gives the copy its own units, sockets and context; see clone(). With `keepHashes` each copied
  // unit takes its original's kept hash.
  void _detachFromOriginal(GameStateCloneOptions options, bool keepHashes);
  void onGoldChanged(Player player) override { refreshGoldScalingForPlayer(player); }

  void _initializeTiles(const std::optional<Json>& mapJson);
  // Whether the cell lies inside the square board and has a tile that is not blocked.
  bool _isStandableCell(const Position& cell) const;
  void _register(const UnitRef& unit);
  // Frees the cells of the unit's current footprint that hold this very unit.
  void _unregisterCells(const UnitRef& unit);
  static CardRef _createDefaultCastleCard(Player player);
  static CardRef _fallbackWallCard();

  // Vision helpers (game_state_vision.cpp).
  bool _cellBlocksVisionForUnit(const Position& cell, int viewerHighVision) const;
  SightTest _sightTestFor(const UnitOnBoard& viewer) const;
  // Adds the whole 8-connected bush group of every bush the side's units stand in; answers the
  // side's bush set.
  PositionSet _expandBushVision(Player player, PositionSet& seen) const;
  void _floodFillBushes(const Position& start, PositionSet& visited, PositionSet& seen) const;
  // `occupantAt(cell)` answers the unit on a seen cell, or null. A side keeps its fog copy of a unit
  // while the copy still shows the unit as it is, unless `freshCopies` asks for new copies.
  template <typename Cells, typename OccupantAt>
  void _rememberSeenUnits(Player player, const Cells& seen, const OccupantAt& occupantAt, bool freshCopies);
  bool _isStealthRevealedBy(const UnitOnBoard& unit, Player viewer) const;
  bool _isInvisibilityRevealedBy(const UnitOnBoard& unit, Player viewer) const;

  UnitsByPosition _unitsByPosition;
  UnitsById _unitsById;
  MatchContext _context;
  // The sight lines of the last vision updates (game_state_vision.cpp); not match state.
  SightMemo _sightMemo;
  // Guards the units' kept hashes and the board's kept words (see fingerprint()); not match state.
  KeptHashGuard _keptHashGuard;
  KeptBoardHash _keptBoard;
  // `whole`: with what only one machine holds (the computer opponents' generators, the names).
  std::uint64_t _fingerprint(bool whole) const;
};

}  // namespace zv
