/*
 * Checks with GoogleTest that GameState keeps its two unit indexes, by cell and by id, in step
 * with each unit's own position through placement, movement, forced shifts and removal. The
 * construction tests use the static asset bundle and map loader, so their fixture installs and
 * clears both; later tests arrange a board through TestMatch. Refusals follow one pattern:
 * snapshot the registry, attempt the operation, then compare. Turn phases, id numbers, gold
 * bonuses and the winner are read from the state without playing a turn.
 */
#include "game/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "services/map_loader.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::isConsistent;
using test::MatchTest;
using test::TestMatch;
using test::unitCard;

// The champion is only a card handed to the PlayerState, not a unit on the board, so a state built
// from two such sides starts with an empty registry and an instance counter of 0.
PlayerState sideOf(Player player) {
  return PlayerState(player, player == Player::player1 ? "Ann" : "Ben", unitCard("Champion"), castleCard(), {});
}

// The registry's full content, to show that a refused operation changed nothing.
struct RegistrySnapshot {
  // Ids are copied instead of unit references, so later changes to a unit do not alter the
  // snapshot. It holds none of a unit's own fields, so tests check position and hasMoved
  // separately.
  std::vector<std::pair<Position, std::string>> cells;
  std::vector<std::string> ids;

  explicit RegistrySnapshot(const GameState& state) {
    for (const auto& [cell, unit] : state.unitsByPosition()) cells.emplace_back(cell, unit->instanceId);
    // Both indexes are recorded because a half-done operation could change one and not the other,
    // such as a unit listed by id that holds no cell.
    for (const auto& [id, unit] : state.unitsById()) ids.push_back(id);
  }
  friend bool operator==(const RegistrySnapshot&, const RegistrySnapshot&) = default;
};

// --- Construction ---------------------------------------------------------------------------------

class GameStateConstruction : public ::testing::Test {
 protected:
  // The loader is reset after the in-memory bundle is in place, so that no map loaded by an
  // earlier test carries over into this one.
  void SetUp() override {
    AssetBundle::setInstance(assets);
    MapLoader::setInstance(nullptr);
  }
  void TearDown() override {
    MapLoader::setInstance(nullptr);
    AssetBundle::setInstance(nullptr);
  }

  // The text goes into the bundle before initialize() so that the loader can find it. A map with a
  // wrong tiles value must pass through here without throwing, because the fallback test expects
  // the trouble to surface later.
  void loadStartUpMap(const std::string& text) {
    assets->add(std::string(MapLoader::kMapAssetPath), text);
    MapLoader::instance().initialize();
  }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
};

TEST_F(GameStateConstruction, ANewMatchStartsInTheMulliganAtTurnOneWithPlayerOneToAct) {
  const GameState state(sideOf(Player::player1), sideOf(Player::player2));
  EXPECT_EQ(state.phase, GamePhase::mulligan);
  EXPECT_EQ(state.turnNumber, 1);
  EXPECT_EQ(state.currentPlayer, Player::player1);
  EXPECT_EQ(state.boardWidth, 15);
  EXPECT_EQ(state.boardHeight, 15);
  EXPECT_EQ(state.tiles.size(), 225u);
  EXPECT_EQ(state.player1.name, "Ann");
  EXPECT_EQ(state.player2.name, "Ben");
  EXPECT_TRUE(state.unitsById().empty());
  EXPECT_EQ(state.instanceCounter(), 0);
  // These four cells count as seen by both sides from the start, although no vision has been
  // computed, so everSeenPositions is not purely a record of what units have looked at.
  const PositionSet bushes{{5, 2}, {5, 11}, {9, 2}, {9, 11}};
  for (const Player player : {Player::player1, Player::player2}) {
    EXPECT_EQ(state.everSeenPositions[player], bushes);
    EXPECT_TRUE(state.visiblePositions[player].empty());
    EXPECT_TRUE(state.bushVisionPositions[player].empty());
    EXPECT_TRUE(state.lastSeenTurns[player].empty());
  }
}

TEST_F(GameStateConstruction, ANewMatchWithoutAMapPlaysTheBuiltInBoardWhateverTheLoaderHolds) {
  // The loader holds a one-tile map, easily told from the built-in board. The constructor receives
  // no mapJson, so the equality shows that it does not turn to the loader by itself.
  loadStartUpMap(R"({"tiles": [{"row": 0, "col": 0, "type": "grass"}]})");
  const GameState state(sideOf(Player::player1), sideOf(Player::player2));
  EXPECT_EQ(state.tiles, createBoardTiles());
}

TEST_F(GameStateConstruction, TakesTheStartUpMapTheOwnerHandsIt) {
  // Only the two listed cells get tiles. Nothing fills the gaps from the built-in board, so
  // getTile({1, 1}) returns a null pointer.
  loadStartUpMap(R"({"tiles": [{"row": 0, "col": 0, "type": "grass"}, {"row": 0, "col": 1, "type": "blocked"}]})");
  const GameState state(sideOf(Player::player1), sideOf(Player::player2),
                        {.mapJson = MapLoader::instance().mapForMatch()});
  ASSERT_EQ(state.tiles.size(), 2u);
  EXPECT_EQ(state.getTile({0, 1})->type, TileType::blocked);
  EXPECT_EQ(state.getTile({1, 1}), nullptr);
  // The bushes of the standard board are known on every map.
  EXPECT_EQ(state.everSeenPositions[Player::player1].size(), 4u);
}

TEST_F(GameStateConstruction, TheMatchesOwnMapIsTheOneItPlays) {
  loadStartUpMap(R"({"tiles": [{"row": 0, "col": 0, "type": "grass"}]})");
  const GameState state(sideOf(Player::player1), sideOf(Player::player2),
                        {.mapJson = parseJson(R"({"tiles": [{"row": 3, "col": 4, "type": "river"}]})")});
  ASSERT_EQ(state.tiles.size(), 1u);
  EXPECT_EQ(state.getTile({3, 4})->type, TileType::river);
}

// Deliberate: a broken start-up map is shared by every match and would stop them all, so it is
// logged and the built-in board stands in.
TEST_F(GameStateConstruction, AnUnreadableStartUpMapFallsBackToTheBuiltInBoard) {
  loadStartUpMap(R"({"tiles": 5})");
  // The capture begins after the map has been loaded, so the expected message must come from
  // fetching the map or from building the state.
  log::ScopedCapture capture;
  const GameState state(sideOf(Player::player1), sideOf(Player::player2),
                        {.mapJson = MapLoader::instance().mapForMatch()});
  EXPECT_EQ(state.tiles, createBoardTiles());
  EXPECT_TRUE(capture.contains("[GameState] Map assets/maps/default_pvp.json is unreadable"));
}

// The same content falls back to the built-in board when it comes from the loader. A caller that
// supplies its own map must instead expect JsonTypeError from the constructor.
TEST_F(GameStateConstruction, AnOwnMapInTheWrongFormatFailsTheConstruction) {
  EXPECT_THROW(GameState(sideOf(Player::player1), sideOf(Player::player2), {.mapJson = parseJson(R"({"tiles": 5})")}),
               JsonTypeError);
}

// --- Turns and ids --------------------------------------------------------------------------------

TEST(GameStateIds, OneCounterNumbersEveryPrefix) {
  // The number belongs to the match, not to the prefix: the second trap becomes trap_3 because the
  // unit id took 2 in between. instanceCounter() gives the last number issued.
  TestMatch match;
  EXPECT_EQ(match->generateInstanceId("trap"), "trap_1");
  EXPECT_EQ(match->generateInstanceId("player1_unit"), "player1_unit_2");
  EXPECT_EQ(match->generateInstanceId("trap"), "trap_3");
  EXPECT_EQ(match->instanceCounter(), 3);
}

struct TurnCase {
  int turn;
  bool sun;
  int cycle;
  // GoogleTest finds this function by argument-dependent lookup and uses its text when it prints
  // the parameter of a failing test.
  friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << "turn " << c.turn; }
};

class GameStateTurns : public ::testing::TestWithParam<TurnCase> {};

// From turn 1 on, the expected cycle equals (turn - 1) / 6 + 1 in whole numbers: turn 6 gives 5 /
// 6 + 1 = 1 and turn 7 gives 6 / 6 + 1 = 2. Within a cycle the first three turns are sun and the
// last three moon.
TEST_P(GameStateTurns, SunAndMoonAlternateEveryThreeTurnsAndCyclesCountGroupsOfSix) {
  TestMatch match({.turnNumber = GetParam().turn});
  EXPECT_EQ(match->isSunPhase(), GetParam().sun);
  EXPECT_EQ(match->cycleNumber(), GetParam().cycle);
}

// The cases sit on both sides of the switches: 3 and 4, 6 and 7, 9 and 10, 12 and 13. Turn 0,
// which comes before the first group, is expected to be a moon turn of cycle 1.
INSTANTIATE_TEST_SUITE_P(Turns, GameStateTurns,
                         ::testing::Values(TurnCase{0, false, 1}, TurnCase{1, true, 1}, TurnCase{3, true, 1},
                                           TurnCase{4, false, 1}, TurnCase{6, false, 1}, TurnCase{7, true, 2},
                                           TurnCase{9, true, 2}, TurnCase{10, false, 2}, TurnCase{12, false, 2},
                                           TurnCase{13, true, 3}),
                         [](const auto& info) { return "Turn" + std::to_string(info.param.turn); });

// --- Placement ------------------------------------------------------------------------------------

class GameStatePlacement : public MatchTest {};

// Placement does not waterlog a unit, even on open river; moving there does. The unit is made at
// (0, 0), so the position check also shows that placeUnit writes the target into the unit.
TEST_F(GameStatePlacement, AUnitMayBePlacedOnAnUnbridgedRiver) {
  const UnitRef unit = makeUnit(unitCard(), "u", Player::player1, {0, 0});
  ASSERT_TRUE(match->placeUnit(unit, {7, 3}));
  EXPECT_EQ(unit->position, (Position{7, 3}));
  EXPECT_EQ(match->unitAt({7, 3}), unit);
  EXPECT_EQ(match->unitById("u"), unit);
  EXPECT_FALSE(unit->isWaterlogged());
}

// The target is the top-left cell of the footprint, which extends down and to the right. Width and
// height default to 1, so the one-cell cases leave them out.
struct RefusedPlacement {
  const char* name;
  Position target;
  int width = 1;
  int height = 1;
  friend void PrintTo(const RefusedPlacement& c, std::ostream* out) { *out << c.name; }
};

class GameStateRefusedPlacement : public ::testing::TestWithParam<RefusedPlacement> {};

TEST_P(GameStateRefusedPlacement, RegistersNothingAndLeavesTheUnitWhereItWas) {
  TestMatch match;
  // (3, 15) has a tile, but lies off the square board.
  match.terrain({4, 4}, TileType::blocked).removeTile({4, 8}).terrain({3, 15}, TileType::grass);
  match.unit(Player::player2, {10, 10});
  const RegistrySnapshot before(match.state());
  // The newcomer carries the position (12, 7) without being registered there. A placeUnit that
  // wrote the target into the unit before finishing its checks would be caught by the position
  // comparison.
  const UnitRef unit =
      makeUnit(unitCard().size(GetParam().width, GetParam().height), "newcomer", Player::player1, {12, 7});

  EXPECT_FALSE(match->placeUnit(unit, GetParam().target));
  EXPECT_EQ(RegistrySnapshot(match.state()), before);
  EXPECT_EQ(unit->position, (Position{12, 7}));
  EXPECT_EQ(match->unitById("newcomer"), nullptr);
  EXPECT_TRUE(isConsistent(match.state()));
}

// A 2 × 2 unit at (14, 7) needs row 15, at (3, 3) it reaches the blocked (4, 4), and at (9, 9) it
// reaches the unit on (10, 10). In these three the obstacle lies outside the anchor cell, so
// checking the anchor alone would accept them.
INSTANTIATE_TEST_SUITE_P(Refusals, GameStateRefusedPlacement,
                         ::testing::Values(RefusedPlacement{"BlockedTile", {4, 4}}, RefusedPlacement{"NoTile", {4, 8}},
                                           RefusedPlacement{"NegativeRow", {-1, 0}},
                                           RefusedPlacement{"PastTheLastColumn", {3, 15}},
                                           RefusedPlacement{"OccupiedCell", {10, 10}},
                                           RefusedPlacement{"FootprintReachesRow15", {14, 7}, 2, 2},
                                           RefusedPlacement{"FootprintTouchesABlockedTile", {3, 3}, 2, 2},
                                           RefusedPlacement{"FootprintCoversAnotherUnit", {9, 9}, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameStatePlacement, ALargeUnitIsRegisteredAtEveryCellOfItsFootprint) {
  const UnitRef giant = match.unit(Player::player1, {10, 6}, unitCard("Giant").size(2, 2));
  ASSERT_NE(giant, nullptr);
  std::vector<Position> cells;
  for (const auto& [cell, unit] : match->unitsByPosition()) {
    cells.push_back(cell);
    EXPECT_EQ(unit, giant);
  }
  EXPECT_EQ(cells, (std::vector<Position>{{10, 6}, {10, 7}, {11, 6}, {11, 7}}));
  EXPECT_EQ(match->unitsById().size(), 1u);
}

// Deliberate: registering the same id twice would leave the first footprint's cells behind.
TEST_F(GameStatePlacement, AUnitAlreadyOnTheBoardCannotBePlacedAgain) {
  const UnitRef unit = match.unit(Player::player1, {12, 7});
  const RegistrySnapshot before(match.state());
  EXPECT_FALSE(match->placeUnit(unit, {12, 8}));
  // The twin is another object with the same id, aimed at an unoccupied cell, so its refusal rests
  // on the id and not on the object or the cell.
  const UnitRef twin = makeUnit(unitCard(), unit->instanceId, Player::player2, {2, 2});
  EXPECT_FALSE(match->placeUnit(twin, {2, 2}));
  EXPECT_EQ(RegistrySnapshot(match.state()), before);
  EXPECT_EQ(unit->position, (Position{12, 7}));
}

// With width 10 and height 12 the checked square is 12 × 12: column 11 passes although it exceeds
// the width, and row 12 is refused. The bounds check alone does not hold units to the shorter
// side.
TEST(GameStateBoardSize, TheRegistryChecksTheSquareOfTheLargerSide) {
  TestMatch match({.boardWidth = 10, .boardHeight = 12});
  EXPECT_EQ(match->boardSize(), 12);
  EXPECT_NE(match.unit(Player::player1, {11, 11}), nullptr);
  EXPECT_FALSE(match->placeUnit(makeUnit(unitCard(), "far", Player::player1, {0, 0}), {12, 7}));
}

// The sides are interleaved with a neutral unit between them, so a list grouped by side or sorted
// by cell would fail. The neutral unit is in the full list but in neither player's.
TEST_F(GameStatePlacement, UnitsAreListedInPlacementOrder) {
  const UnitRef a = match.unit(Player::player2, {1, 7});
  const UnitRef b = match.unit(Player::player1, {13, 7});
  const UnitRef c = match.neutral({7, 10});
  const UnitRef d = match.unit(Player::player1, {12, 7});
  EXPECT_EQ(match->unitList(), (std::vector<UnitRef>{a, b, c, d}));
  EXPECT_EQ(match->getPlayerUnits(Player::player1), (std::vector<UnitRef>{b, d}));
  EXPECT_EQ(match->getPlayerUnits(Player::player2), (std::vector<UnitRef>{a}));
  std::vector<std::string> ids;
  for (const UnitRef& unit : match->allUnits()) ids.push_back(unit->instanceId);
  EXPECT_EQ(ids, (std::vector<std::string>{a->instanceId, b->instanceId, c->instanceId, d->instanceId}));
}

// --- Gold scaling ---------------------------------------------------------------------------------

TEST_F(GameStatePlacement, GoldScalingFollowsTheOwnersGold) {
  // The bonus is one attack per 2 gold up to 5, so 6 gold gives 6 / 2 = 3. The amounts used in
  // this test stay below the cap.
  const CardRef miser = unitCard("Miser").passive(
      "gold_scaling_atk", Json{{"gold_per_atk", 2}, {"max_atk_bonus", 5}, {"manifest", "slash"}});
  match.gold(Player::player1, 6);
  const UnitRef mine = match.unit(Player::player1, {12, 7}, miser);
  const UnitRef theirs = match.unit(Player::player2, {2, 7}, miser);
  EXPECT_EQ(mine->bonuses[BonusSource::goldScaling].manifestAtk["slash"], 3);
  EXPECT_TRUE(theirs->bonuses[BonusSource::goldScaling].manifestAtk.empty());

  // Nothing is recalculated explicitly here. addGold must refresh the bonus of a unit already on
  // the board: 6 + 2 = 8 gold raises it from 3 to 4.
  match.player(Player::player1).addGold(2);
  EXPECT_EQ(mine->bonuses[BonusSource::goldScaling].manifestAtk["slash"], 4);
  match.player(Player::player2).addGold(4);
  EXPECT_EQ(theirs->bonuses[BonusSource::goldScaling].manifestAtk["slash"], 2);
  EXPECT_EQ(mine->bonuses[BonusSource::goldScaling].manifestAtk["slash"], 4);
}

// --- Movement -------------------------------------------------------------------------------------

class GameStateMovement : public MatchTest {};

TEST_F(GameStateMovement, AUnitMovesToAFreeCellAndIsMarkedAsMoved) {
  const UnitRef unit = match.unit(Player::player1, {12, 7});
  ASSERT_TRUE(match->moveUnit(unit, {11, 7}));
  EXPECT_EQ(unit->position, (Position{11, 7}));
  EXPECT_EQ(match->unitAt({11, 7}), unit);
  EXPECT_EQ(match->unitAt({12, 7}), nullptr);
  EXPECT_TRUE(unit->hasMoved);
  EXPECT_TRUE(isConsistent(match.state()));
}

// Moving from column 6 to 7, the new footprint shares (10, 7) and (11, 7) with the old one. The
// unit's own cells must not count as occupied, and freeing the old footprint must not erase the
// shared cells.
TEST_F(GameStateMovement, ALargeUnitMovesSidewaysOntoCellsItPartlyCovers) {
  const UnitRef giant = match.unit(Player::player1, {10, 6}, unitCard("Giant").size(2, 2));
  ASSERT_TRUE(match->moveUnit(giant, {10, 7}));
  EXPECT_EQ(giant->position, (Position{10, 7}));
  for (const Position cell : {Position{10, 7}, Position{10, 8}, Position{11, 7}, Position{11, 8}})
    EXPECT_EQ(match->unitAt(cell), giant) << cell;
  EXPECT_EQ(match->unitAt({10, 6}), nullptr);
  EXPECT_EQ(match->unitAt({11, 6}), nullptr);
  EXPECT_EQ(match->unitsByPosition().size(), 4u);
}

struct RefusedMove {
  const char* name;
  Position target;
  friend void PrintTo(const RefusedMove& c, std::ostream* out) { *out << c.name; }
};

// One friend of the mover stands at (11, 7), an enemy at (11, 9); (10, 6) is blocked, (10, 8) has
// no tile, and (15, 7) has a tile off the board. The mover is a 1 × 1 unit at (12, 7), the giant a 2 × 2 unit anchored
// at (12, 10).
class GameStateRefusedMove : public ::testing::TestWithParam<RefusedMove> {
 protected:
  void SetUp() override {
    // The tile at (15, 7) isolates the bounds check: a move there finds ground and must still be
    // refused for lying off the board.
    match.terrain({10, 6}, TileType::blocked).removeTile({10, 8}).terrain({15, 7}, TileType::grass);
    match.unit(Player::player1, {11, 7});
    match.unit(Player::player2, {11, 9});
    mover = match.unit(Player::player1, {12, 7});
    giant = match.unit(Player::player1, {12, 10}, unitCard("Giant").size(2, 2));
  }

  // The anchor is copied first because moveUnit works on the unit in place. hasMoved must stay
  // false, so that a refused attempt does not cost the unit its move.
  void expectRefused(const UnitRef& unit, Position target) {
    const RegistrySnapshot before(match.state());
    const Position anchor = unit->position;
    EXPECT_FALSE(match->moveUnit(unit, target));
    EXPECT_EQ(RegistrySnapshot(match.state()), before);
    EXPECT_EQ(unit->position, anchor);
    EXPECT_FALSE(unit->hasMoved);
    EXPECT_TRUE(isConsistent(match.state()));
  }

  TestMatch match;
  UnitRef mover;
  UnitRef giant;
};

TEST_P(GameStateRefusedMove, AOneCellUnitIsRefusedAndNothingChanges) { expectRefused(mover, GetParam().target); }

// (13, 11) is the giant's far corner, not its anchor, so the occupancy check must consider covered
// cells. A move onto the unit's own cell is refused too, and does not mark it as moved.
INSTANTIATE_TEST_SUITE_P(OneCell, GameStateRefusedMove,
                         ::testing::Values(RefusedMove{"ItsOwnCell", {12, 7}}, RefusedMove{"AFriend", {11, 7}},
                                           RefusedMove{"AnEnemy", {11, 9}}, RefusedMove{"BlockedTile", {10, 6}},
                                           RefusedMove{"NoTile", {10, 8}}, RefusedMove{"OffTheBoard", {15, 7}},
                                           RefusedMove{"UnderTheGiant", {13, 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A case list is bound to a suite name and applies to the whole suite. Deriving an empty class
// gives the large unit its own list on the same board.
class GameStateRefusedLargeMove : public GameStateRefusedMove {};

TEST_P(GameStateRefusedLargeMove, ALargeUnitIsRefusedAndNothingChanges) { expectRefused(giant, GetParam().target); }

INSTANTIATE_TEST_SUITE_P(TwoByTwo, GameStateRefusedLargeMove,
                         ::testing::Values(RefusedMove{"FootprintLeavesTheBoard", {14, 10}},
                                           RefusedMove{"FootprintCoversAnEnemy", {11, 9}},
                                           RefusedMove{"FootprintCoversAFriend", {12, 7}},
                                           RefusedMove{"TargetWithoutTile", {10, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two reasons to stay are tested apart: the first unit has its flag set by hand, while the
// second has 0 move points and a flag that the refusal must leave unset.
TEST_F(GameStateMovement, AUnitThatMovedOrHasNoMovePointsStays) {
  const UnitRef moved = match.unit(Player::player1, {12, 7});
  moved->hasMoved = true;
  const UnitRef rooted = match.unit(Player::player1, {12, 9}, unitCard("Rooted").move(0));
  EXPECT_FALSE(match->moveUnit(moved, {11, 7}));
  EXPECT_FALSE(match->moveUnit(rooted, {11, 9}));
  EXPECT_EQ(moved->position, (Position{12, 7}));
  EXPECT_EQ(rooted->position, (Position{12, 9}));
  EXPECT_FALSE(rooted->hasMoved);
}

// Deliberate: moving a unit that is not on the board would register it past the placement rules.
TEST_F(GameStateMovement, AUnitThatIsNotOnTheBoardCannotMove) {
  const UnitRef stranger = makeUnit(unitCard(), "stranger", Player::player1, {12, 7});
  EXPECT_FALSE(match->moveUnit(stranger, {11, 7}));
  EXPECT_TRUE(match->unitsById().empty());
  EXPECT_TRUE(match->unitsByPosition().empty());
}

// The card is held as a function, so it is built when the test runs and not when the list of cases
// is put together.
struct WaterCase {
  const char* name;
  std::function<CardRef()> card;
  bool waterlogged;
  friend void PrintTo(const WaterCase& c, std::ostream* out) { *out << c.name; }
};

class GameStateWaterlogging : public ::testing::TestWithParam<WaterCase> {};

TEST_P(GameStateWaterlogging, MovingOntoAnUnbridgedRiverWaterlogsOnlyWalkers) {
  TestMatch match;
  const UnitRef unit = match.unit(Player::player1, {8, 3}, GetParam().card());
  ASSERT_TRUE(match->moveUnit(unit, {7, 3}));
  EXPECT_EQ(unit->isWaterlogged(), GetParam().waterlogged);

  // The first move set the flag, and without this reset the move back to the bank would be
  // refused.
  unit->hasMoved = false;
  ASSERT_TRUE(match->moveUnit(unit, {8, 3}));
  EXPECT_FALSE(unit->isWaterlogged());
  EXPECT_EQ(std::count(unit->statuses.begin(), unit->statuses.end(), "waterlogged"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Units, GameStateWaterlogging,
    ::testing::Values(WaterCase{"Walker", [] { return CardRef(unitCard()); }, true},
                      WaterCase{"Flyer", [] { return CardRef(unitCard().passive("flying")); }, false},
                      WaterCase{"Hoverer", [] { return CardRef(unitCard().passive("hover")); }, false},
                      WaterCase{"Swimmer", [] { return CardRef(unitCard().waterMovement()); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameStateMovement, AWoodBridgeKeepsAUnitDryAndAWaterloggedUnitGainsTheStatusOnce) {
  const UnitRef unit = match.unit(Player::player1, {8, 2});
  ASSERT_TRUE(match->moveUnit(unit, {7, 2}));  // bridged
  EXPECT_FALSE(unit->isWaterlogged());
  unit->hasMoved = false;
  ASSERT_TRUE(match->moveUnit(unit, {7, 3}));
  unit->hasMoved = false;
  // The unit is already waterlogged when it enters the next open river cell, so appending the
  // status without a check would list it twice.
  ASSERT_TRUE(match->moveUnit(unit, {7, 4}));
  EXPECT_EQ(unit->statuses, (std::vector<std::string>{"waterlogged"}));
}

// --- Removal --------------------------------------------------------------------------------------

class GameStateRemoval : public MatchTest {};

TEST_F(GameStateRemoval, FreesEveryCellAndDropsTheUnitFromItsSidesList) {
  const UnitRef giant = match.unit(Player::player1, {10, 6}, unitCard("Giant").size(2, 2));
  const UnitRef other = match.unit(Player::player1, {12, 7});
  EXPECT_TRUE(match->removeUnit(giant));
  EXPECT_EQ(match->getPlayerUnits(Player::player1), (std::vector<UnitRef>{other}));
  for (const Position cell : {Position{10, 6}, Position{10, 7}, Position{11, 6}, Position{11, 7}})
    EXPECT_EQ(match->unitAt(cell), nullptr) << cell;
  EXPECT_EQ(match->unitById(giant->instanceId), nullptr);
  EXPECT_EQ(match.player(Player::player1).scrapPile, (std::vector<CardRef>{giant->card}));
}

TEST_F(GameStateRemoval, ANeutralUnitsCardGoesToPlayerTwosPileAndABuildingLeavesNoCard) {
  const UnitRef wild = match.neutral({7, 10});
  // The wall belongs to player one, so a card from it would land in that player's pile, which is
  // checked to be empty.
  const UnitRef wall = match.unit(Player::player1, {12, 4}, unitCard("Wall").structure(),
                                  {.blocksMovement = true, .category = UnitCategory::building});
  EXPECT_TRUE(match->removeUnit(wild));
  EXPECT_TRUE(match->removeUnit(wall));
  EXPECT_EQ(match.player(Player::player2).scrapPile, (std::vector<CardRef>{wild->card}));
  EXPECT_TRUE(match.player(Player::player1).scrapPile.empty());
}

// Deliberate: only cells that hold this very unit are freed, and a unit already gone is left alone,
// so a late second removal neither frees the newcomer's cell nor piles the card twice.
TEST_F(GameStateRemoval, RemovingAUnitAgainLeavesTheUnitNowOnItsCellAlone) {
  const UnitRef fallen = match.unit(Player::player1, {12, 7});
  ASSERT_TRUE(match->removeUnit(fallen));
  const UnitRef newcomer = match.unit(Player::player2, {12, 7});
  // The namesake shares the newcomer's id and cell but is another object. Its removal must fail,
  // so matching the id or the cell is not enough: the registry has to hold this very object.
  const UnitRef namesake = makeUnit(unitCard(), newcomer->instanceId, Player::player2, {12, 7});

  EXPECT_FALSE(match->removeUnit(fallen));
  EXPECT_FALSE(match->removeUnit(namesake));
  EXPECT_EQ(match->unitAt({12, 7}), newcomer);
  EXPECT_EQ(match->unitById(newcomer->instanceId), newcomer);
  EXPECT_EQ(match.player(Player::player1).scrapPile.size(), 1u);
  EXPECT_TRUE(match.player(Player::player2).scrapPile.empty());
}

// --- Forced moves and lifting ---------------------------------------------------------------------

struct ShiftCase {
  const char* name;
  std::function<void(TestMatch&)> scene;
  Position target;
  bool shifted;
  friend void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }
};

class GameStateShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(GameStateShift, AForcedMoveTakesOnlyGroundAUnitCanStandOn) {
  const ShiftCase& param = GetParam();
  TestMatch match;
  const UnitRef unit = match.unit(Player::player2, {7, 7});
  unit->hasMoved = true;  // a forced move ignores the move rules
  param.scene(match);

  EXPECT_EQ(match->shiftUnit(unit, param.target), param.shifted);

  EXPECT_EQ(unit->position, param.shifted ? param.target : Position({7, 7}));
  // In a refused case the target may hold another unit or nothing, so the check asks whether this
  // unit is there and compares the answer with the expected result. It also queries (7, 15), so
  // unitAt must cope with a cell off the board.
  EXPECT_EQ(match->unitAt(param.target) == unit, param.shifted);
  EXPECT_EQ(match->unitAt({7, 7}) == unit, !param.shifted);
  EXPECT_TRUE(isConsistent(match.state()));
}

INSTANTIATE_TEST_SUITE_P(GameState, GameStateShift,
                         ::testing::Values(ShiftCase{"FreeCell", [](TestMatch&) {}, {6, 7}, true},
                                           ShiftCase{"Occupied",
                                                     [](TestMatch& match) {
                                                       match.unit(Player::player1, {6, 7});
                                                     },
                                                     {6, 7},
                                                     false},
                                           ShiftCase{"Blocked",
                                                     [](TestMatch& match) {
                                                       match.terrain({6, 7}, TileType::blocked);
                                                     },
                                                     {6, 7},
                                                     false},
                                           ShiftCase{"NoTile",
                                                     [](TestMatch& match) {
                                                       match.removeTile({6, 7});
                                                     },
                                                     {6, 7},
                                                     false},
                                           ShiftCase{"OffTheBoard", [](TestMatch&) {}, {7, 15}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lifting frees the cell as a removal does, but puts no card in the scrap pile. The unit is then
// unknown to the registry, so a second lift and a shift both return false.
TEST_F(GameStateRemoval, ALiftedUnitLeavesTheBoardWithoutItsCardReachingAPile) {
  const UnitRef unit = match.unit(Player::player1, {12, 7});
  EXPECT_TRUE(match->liftUnit(unit));
  EXPECT_FALSE(match->isOnBoard(*unit));
  EXPECT_EQ(match->unitAt({12, 7}), nullptr);
  EXPECT_TRUE(match.player(Player::player1).scrapPile.empty());
  EXPECT_FALSE(match->liftUnit(unit));
  EXPECT_FALSE(match->shiftUnit(unit, {11, 7}));
}

// --- Consistency and the win condition ------------------------------------------------------------

TEST_F(GameStateRemoval, TheConsistencyCheckNamesAUnitMovedBehindTheRegistrysBack) {
  const UnitRef unit = match.unit(Player::player1, {12, 7});
  // Writing the field directly bypasses the registry, which still lists the unit at (12, 7).
  // moveUnit and shiftUnit are the calls that change both together.
  unit->position = {11, 7};
  const std::optional<std::string> fault = match->checkConsistency();
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->find(unit->instanceId), std::string::npos);
  unit->position = {12, 7};
}

TEST(GameStateWinCondition, AFallenChampionEndsTheMatchForTheOtherSide) {
  TestMatch match;
  const UnitRef champion = match.champion(Player::player1, {13, 7});
  match.champion(Player::player2, {1, 7});
  EXPECT_FALSE(match->isGameOver());
  EXPECT_EQ(match->getWinner(), std::nullopt);
  // Setting the hit points is enough: the champion is still on the board, and the result is worked
  // out from its state when asked, without a removal or an announcement of the death.
  champion->hp = 0;
  EXPECT_TRUE(match->isGameOver());
  EXPECT_EQ(match->getWinner(), Player::player2);
  EXPECT_EQ(match->checkGameOver().winner, Player::player2);
  // The reason is compared with that of the free function run on the same two players, so the
  // wording can change without touching this test.
  EXPECT_EQ(match->getGameOverReason(), zv::checkGameOver(match->player1, match->player2).reason);
}

}  // namespace
}  // namespace zv
