/*
 * Checks what each side sees after calculateVision, which fills the state's visible, ever-seen and
 * bush sets, rebuilds neutral vision and reveals traps. Tests place units and terrain first, then
 * compute vision, then read the sets, because nothing is seen until a computation has run.
 * Expected areas are written as blocks of cells and compared with the sorted sets. One
 * parameterized group changes the board between two computations and compares the outcome with
 * that of a cloned state, to hold the incremental update to the full result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/card_activation.h"
#include "game/core/rules/vision_system.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::MatchTest;
using test::TestMatch;
using test::unitCard;

// A PositionSet is compared here without relying on its iteration order: the cells are sorted by
// row and then column, the order in which block() produces them.
std::vector<Position> sortedCells(const PositionSet& cells) {
  std::vector<Position> list(cells.begin(), cells.end());
  std::sort(list.begin(), list.end(),
            [](const Position& a, const Position& b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
  return list;
}

// Every cell of rows `top`..`bottom` and columns `left`..`right`, in row-major order.
std::vector<Position> block(int top, int bottom, int left, int right) {
  std::vector<Position> cells;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) cells.push_back({row, col});
  return cells;
}

CardEffect trapDetection() {
  CardEffect effect;
  effect.trigger = "passive";
  effect.effect = "trap_detection";
  return effect;
}

// Traps made with the default id share it, even within one test. The tests therefore find a trap
// by its cell and owner, and a lookup by id would not tell them apart.
TileTrap gameStateVisionTrapOf(Player owner, std::string id = "trap_x") {
  TileTrap trap;
  trap.id = std::move(id);
  trap.cardId = "trap_card";
  trap.cardName = "Snare";
  trap.owner = owner;
  return trap;
}

void calculateBoth(GameState& state) {
  state.calculateVision(Player::player1);
  state.calculateVision(Player::player2);
}

// --- Setup phase and ranges -----------------------------------------------------------------------

TEST(Vision, InSetupASideWithoutUnitsSeesExactlyItsDeploymentZone) {
  // Each phase gets a new match, so the second pass cannot inherit cells seen in the first. Each
  // zone is 3 rows by 5 columns, 15 cells, and player two's is the mirror of player one's.
  for (const GamePhase phase : {GamePhase::mulligan, GamePhase::setup}) {
    TestMatch match({.phase = phase});
    calculateBoth(match.state());
    EXPECT_EQ(sortedCells(match->getVisiblePositions(Player::player1)), block(12, 14, 5, 9));
    EXPECT_EQ(sortedCells(match->getVisiblePositions(Player::player2)), block(0, 2, 5, 9));
    // What was seen in setup stays known.
    EXPECT_TRUE(match->everSeenPositions[Player::player1].contains({13, 7}));
  }
}

// A default TestMatch is past the setup phases, so the deployment zone no longer stands in for
// missing units and the result is empty.
TEST(Vision, OutsideSetupASideWithoutUnitsSeesNothing) {
  TestMatch match;
  match->calculateVision(Player::player1);
  EXPECT_TRUE(match->getVisiblePositions(Player::player1).empty());
}

// Placing a unit does not compute vision. Even the cell the unit stands on stays unseen until
// calculateVision is called for its side.
TEST(Vision, ASideWhoseVisionWasNeverComputedSeesNothing) {
  TestMatch match;
  match.unit(Player::player1, {10, 7});
  EXPECT_TRUE(match->getVisiblePositions(Player::player1).empty());
  EXPECT_FALSE(match->isVisibleTo({10, 7}, Player::player1));
}

struct RangeCase {
  const char* name;
  int vision;
  bool nightVision;
  int turnNumber;
  int expectedRange;
  friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }
};

class VisionRange : public ::testing::TestWithParam<RangeCase> {};

// The unit stands on the bridge in the river: nothing blocks sight along the river row.
TEST_P(VisionRange, ReachesExactlyTheRangeOfTheSunOrMoon) {
  const RangeCase& c = GetParam();
  TestMatch match({.turnNumber = c.turnNumber});
  const UnitRef scout =
      match.unit(Player::player1, {7, 7},
                 unitCard("Scout").vision(c.vision).stats([&](CardStats& s) { s.nightVision = c.nightVision; }));
  EXPECT_EQ(match->visionRangeOf(*scout), c.expectedRange);
  match->calculateVision(Player::player1);
  // Checking the last cell in range and the one after it pins the range from both sides: for range
  // 4 these are (7, 11) and (7, 12).
  EXPECT_TRUE(match->isVisibleTo({7, 7 + c.expectedRange}, Player::player1));
  EXPECT_FALSE(match->isVisibleTo({7, 7 + c.expectedRange + 1}, Player::player1));
}

// The moon takes one off the range, so 5 becomes 4 on turn 4, but a range of 1 stays at 1. Night
// vision keeps the full 5 in a moon turn, and turn 7 brings back the sun and the plain range.
INSTANTIATE_TEST_SUITE_P(Vision, VisionRange,
                         ::testing::Values(RangeCase{"SunRange5", 5, false, 1, 5},
                                           RangeCase{"MoonRange5", 5, false, 4, 4},
                                           RangeCase{"MoonRange1StaysAt1", 1, false, 6, 1},
                                           RangeCase{"MoonNightVision", 5, true, 4, 5},
                                           RangeCase{"SunAgainAfterTheMoon", 5, false, 7, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Vision, TheMoonNeverWidensARangeBelowOne) {
  TestMatch match({.turnNumber = 4});
  // The floor of 1 must not lift a range that is already 0. Such a unit still sees the cell it
  // stands on, and nothing else.
  const UnitRef blind = match.unit(Player::player1, {10, 7}, unitCard("Blind").vision(0));
  EXPECT_EQ(match->visionRangeOf(*blind), 0);
  match->calculateVision(Player::player1);
  EXPECT_EQ(sortedCells(match->getVisiblePositions(Player::player1)), (std::vector<Position>{{10, 7}}));
}

// --- Footprints -----------------------------------------------------------------------------------

TEST(Vision, ALargeUnitSeesFromEveryCellItCovers) {
  // The giant covers rows 10 to 11 and columns 7 to 8. One step outward from each covered cell,
  // diagonals included, gives rows 9 to 12 and columns 6 to 9, which is 16 cells.
  TestMatch match;
  match.unit(Player::player1, {10, 7}, unitCard("Giant").size(2, 2).vision(1));
  match->calculateVision(Player::player1);
  EXPECT_EQ(sortedCells(match->getVisiblePositions(Player::player1)), block(9, 12, 6, 9));
}

// With the same size, place and vision as the player's giant, a neutral unit gets just the 3 × 3
// block around (10, 7). The result is stored per unit, under its instance id.
TEST(Vision, ALargeNeutralUnitSeesFromItsAnchorOnly) {
  TestMatch match;
  const UnitRef beast = match.neutral({10, 7}, unitCard("Beast").size(2, 2).vision(1));
  match->calculateNeutralVision();
  ASSERT_TRUE(match->neutralVisionPositions.contains(beast->instanceId));
  EXPECT_EQ(sortedCells(match->neutralVisionPositions.at(beast->instanceId)), block(9, 11, 6, 8));
}

// --- Sight ----------------------------------------------------------------------------------------

struct SightCase {
  const char* name;
  int viewerHighVision;
  std::optional<int> blockerHighVision;  // unset: a bush instead of a unit
  bool seesBehind;
  friend void PrintTo(const SightCase& c, std::ostream* out) { *out << c.name; }
};

class VisionSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(VisionSight, HighVisionLooksOverBushesAndLowerBlockers) {
  const SightCase& c = GetParam();
  TestMatch match;
  match.unit(Player::player1, {10, 5},
             unitCard("Viewer").vision(3).stats([&](CardStats& s) { s.highVision = c.viewerHighVision; }));
  // This tests whether a value is present, not whether it is nonzero: a blocker with high vision 0
  // is still a unit, and only an unset value selects the bush.
  if (c.blockerHighVision) {
    match.unit(Player::player2, {10, 6},
               unitCard("Tower").stats([&](CardStats& s) { s.highVision = *c.blockerHighVision; }),
               UnitOptions{.blocksVision = true});
  } else {
    match.terrain({10, 6}, TileType::bush);
  }
  match->calculateVision(Player::player1);
  EXPECT_TRUE(match->isVisibleTo({10, 6}, Player::player1)) << "a blocking cell is itself seen";
  EXPECT_EQ(match->isVisibleTo({10, 7}, Player::player1), c.seesBehind);
}

// One point of high vision is enough to see over a bush, while a blocking unit is overlooked only
// by a viewer with strictly more: 1 against 1 is stopped, 2 against 1 sees on.
INSTANTIATE_TEST_SUITE_P(Vision, VisionSight,
                         ::testing::Values(SightCase{"BushStopsPlainSight", 0, std::nullopt, false},
                                           SightCase{"HighVisionSeesOverABush", 1, std::nullopt, true},
                                           SightCase{"BlockerStopsPlainSight", 0, 0, false},
                                           SightCase{"HighVisionSeesOverALowBlocker", 1, 0, true},
                                           SightCase{"EqualHighVisionBlockerStops", 1, 1, false},
                                           SightCase{"HigherVisionSeesOverTallBlocker", 2, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Vision, ACellWithoutATileBlocksSight) {
  TestMatch match;
  match.unit(Player::player1, {10, 5}, unitCard("Viewer").vision(3));
  // The straight line to (10, 7) runs through this gap. The diagonal to (12, 7) starts between
  // (10, 6) and (11, 5), and since only the first of these blocks, sight passes.
  match.removeTile({10, 6});
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->isVisibleTo({10, 7}, Player::player1));
  EXPECT_TRUE(match->isVisibleTo({12, 7}, Player::player1)) << "a diagonal squeezes past one blocking side";
}

TEST(Vision, EverSeenCellsStayAfterTheUnitMovesOn) {
  TestMatch match;
  const UnitRef scout = match.unit(Player::player1, {10, 3}, unitCard("Scout").vision(1));
  match->calculateVision(Player::player1);
  // With vision 1 the scout first sees columns 2 to 4 and, after this move, columns 5 to 7. The
  // second computation replaces the visible set but adds to the ever-seen one.
  ASSERT_TRUE(match->moveUnit(scout, {10, 6}));
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->isVisibleTo({10, 2}, Player::player1));
  EXPECT_TRUE(match->everSeenPositions[Player::player1].contains({10, 2}));
  EXPECT_TRUE(match->everSeenPositions[Player::player1].contains({10, 7}));
}

// --- Bushes ---------------------------------------------------------------------------------------

TEST(Vision, AUnitInABushSeesItsWholeBushGroupWhateverTheDistance) {
  TestMatch match;
  // A hedge along row 13 from the corner, turning diagonally up at its end, and a bush two rows
  // off that is not part of it.
  for (int col = 0; col <= 11; ++col) match.terrain({13, col}, TileType::bush);
  match.terrain({12, 12}, TileType::bush);
  match.terrain({11, 0}, TileType::bush);
  match.unit(Player::player1, {13, 0}, unitCard("Ranger").vision(1));
  match->calculateVision(Player::player1);

  std::vector<Position> group = block(13, 13, 0, 11);
  // The diagonal bush belongs in row 12, so it goes ahead of row 13 to keep the list in the order
  // that sortedCells returns.
  group.insert(group.begin(), Position{12, 12});
  EXPECT_EQ(sortedCells(match->bushVisionPositions[Player::player1]), group);
  // Bush cells must also be in the ordinary visible set, although the ranger's vision is 1 and
  // (13, 11) lies 11 columns away.
  for (const Position& cell : group) EXPECT_TRUE(match->isVisibleTo(cell, Player::player1)) << cell;
  EXPECT_FALSE(match->isVisibleTo({11, 0}, Player::player1));
}

TEST(Vision, ABushNextToAUnitOutsideItAddsNothing) {
  TestMatch match;
  match.terrain({4, 1}, TileType::bush);  // joins the standard bush at (5, 2) diagonally
  // From (6, 3) the bush at (5, 2) is one diagonal step away and is seen. (4, 1) is within the
  // range of 2 but behind that bush, and standing outside the group does not open it up.
  match.unit(Player::player1, {6, 3}, unitCard("Ranger").vision(2));
  match->calculateVision(Player::player1);
  EXPECT_TRUE(match->bushVisionPositions[Player::player1].empty());
  EXPECT_TRUE(match->isVisibleTo({5, 2}, Player::player1));
  EXPECT_FALSE(match->isVisibleTo({4, 1}, Player::player1));
}

TEST(Vision, TheBushUpgradeCountsAsABush) {
  TestMatch match;
  match.tile({10, 4}).upgrade = TileUpgrade::bush(Player::player1);
  // With vision 0, the entry in the bush set comes from the bush the ranger stands in and not from
  // its range. The group here is this one cell.
  match.unit(Player::player1, {10, 4}, unitCard("Ranger").vision(0));
  match->calculateVision(Player::player1);
  EXPECT_EQ(sortedCells(match->bushVisionPositions[Player::player1]), (std::vector<Position>{{10, 4}}));
}

// --- Updates after a change ----------------------------------------------------------------------

// The update walks again only the sight lines that a change can reach; a viewer that has not moved
// must still see every change on its lines. A copy of the match walks every line afresh, so the two
// agree whatever the update kept.
struct LineChange {
  const char* name;
  std::function<void(TestMatch&)> before;  // the board the viewer first looks over
  std::function<void(TestMatch&)> change;

  friend void PrintTo(const LineChange& c, std::ostream* out) { *out << c.name; }
};

class VisionAfterAChange : public ::testing::TestWithParam<LineChange> {};

TEST_P(VisionAfterAChange, AnUnmovedViewerSeesWhatAFreshRecomputationSees) {
  const LineChange& c = GetParam();
  TestMatch match;
  match.unit(Player::player1, {10, 5}, unitCard("Viewer").vision(3));
  // This unit gives player two a view of its own, so that the comparison for the second side is
  // not between two empty sets.
  match.unit(Player::player2, {7, 8}, unitCard("Lookout").vision(2));
  // Cases that need no preparation pass nullptr, and calling an empty std::function would throw.
  // The change below is called unchecked, so each case has to supply one.
  if (c.before) c.before(match);
  calculateBoth(match.state());
  const std::vector<Position> seenBefore = sortedCells(match->visiblePositions[Player::player1]);
  c.change(match);
  calculateBoth(match.state());

  const std::unique_ptr<GameState> fresh = match->clone();
  calculateBoth(*fresh);
  // Without this check, a change that missed the viewer's lines would leave the same cells visible
  // and the comparison with the copy would prove nothing.
  EXPECT_NE(sortedCells(match->visiblePositions[Player::player1]), seenBefore) << "the change is on the viewer's lines";
  for (const Player side : {Player::player1, Player::player2}) {
    EXPECT_EQ(sortedCells(match->visiblePositions[side]), sortedCells(fresh->visiblePositions[side]));
    EXPECT_EQ(sortedCells(match->bushVisionPositions[side]), sortedCells(fresh->bushVisionPositions[side]));
  }
  // Beyond the vision sets compared above, the fingerprints must agree too, so the kept and the
  // fresh computation have to leave states that count as equal.
  EXPECT_EQ(match->fingerprint(), fresh->fingerprint());
}

UnitRef placeVisionBlocker(TestMatch& match, Position cell) {
  return match.unit(Player::player2, cell, unitCard("Tower"),
                    UnitOptions{.blocksVision = true, .category = UnitCategory::building});
}

INSTANTIATE_TEST_SUITE_P(Vision, VisionAfterAChange,
                         ::testing::Values(LineChange{"ABlockerIsPlacedOnALine", nullptr,
                                                      [](TestMatch& m) {
                                                        placeVisionBlocker(m, {10, 6});
                                                      }},
                                           LineChange{"ABlockerLeavesALine",
                                                      [](TestMatch& m) {
                                                        placeVisionBlocker(m, {10, 6});
                                                      },
                                                      [](TestMatch& m) {
                                                        m->removeUnit(m->unitAt({10, 6}));
                                                      }},
                                           LineChange{"ABushGrowsOnALine", nullptr,
                                                      [](TestMatch& m) {
                                                        m.terrain({11, 5}, TileType::bush);
                                                      }},
                                           LineChange{"ABushIsBuiltOnALine", nullptr,
                                                      [](TestMatch& m) {
                                                        m.tile({10, 4}).upgrade = TileUpgrade::bush(Player::player2);
                                                      }},
                                           LineChange{"ABushIsCleared",
                                                      [](TestMatch& m) {
                                                        m.tile({10, 4}).upgrade = TileUpgrade::bush(Player::player2);
                                                      },
                                                      [](TestMatch& m) {
                                                        m.tile({10, 4}).upgrade.reset();
                                                      }},
                                           LineChange{"ATileGoes", nullptr,
                                                      [](TestMatch& m) {
                                                        m.removeTile({11, 6});
                                                      }},
                                           LineChange{"TheWholeBoardIsLaidAgainWithABushOnALine", nullptr,
                                                      [](TestMatch& m) {
                                                        // The board is copied, edited and assigned back as a
                                                        // whole. The update must therefore notice a replaced
                                                        // tile map as well as a change made to a single
                                                        // tile.
                                                        TileMap tiles = m->tiles.get();
                                                        tiles.at({11, 5}).type = TileType::bush;
                                                        m->tiles = std::move(tiles);
                                                      }},
                                           LineChange{"TheViewerStepsIntoABush",
                                                      [](TestMatch& m) {
                                                        m.terrain({10, 6}, TileType::bush);
                                                      },
                                                      [](TestMatch& m) {
                                                        // Here the viewer itself changes place. It stood
                                                        // outside a bush before, so its side's bush set was
                                                        // empty, and the update must now add the bush it
                                                        // entered as well as walk its lines anew.
                                                        const UnitRef viewer = m->unitAt({10, 5});
                                                        ASSERT_TRUE(m->moveUnit(viewer, {10, 6}));
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Traps ----------------------------------------------------------------------------------------

class TrapDetection : public MatchTest {
 protected:
  // The owner is the side that laid the trap, not the side looking for it. The pointer from
  // getTrapForPlayer is dereferenced unchecked, so the trap must be there, which is why the tests
  // assert the result of addTrap.
  bool revealed(const Position& cell, Player owner) { return match.tile(cell).getTrapForPlayer(owner)->isRevealed; }
};

TEST_F(TrapDetection, ADetectorRevealsEnemyTrapsInSightWithinItsVision) {
  match.unit(Player::player1, {10, 4}, unitCard("Seer").vision(3).effect(trapDetection()));
  // From column 4 a vision of 3 reaches column 7, so this trap is found, while the one at column 8
  // is 4 away. The scout makes that cell visible to the side, which shows that sight shared by
  // another unit does not extend the detector's reach.
  ASSERT_TRUE(match.tile({10, 7}).addTrap(gameStateVisionTrapOf(Player::player2)));
  ASSERT_TRUE(match.tile({10, 8}).addTrap(gameStateVisionTrapOf(Player::player2)));
  ASSERT_TRUE(match.tile({10, 6}).addTrap(gameStateVisionTrapOf(Player::player1)));
  match.unit(Player::player1, {10, 9}, unitCard("Scout").vision(1));  // sees (10, 8) for the side
  match->calculateVision(Player::player1);
  ASSERT_TRUE(match->isVisibleTo({10, 8}, Player::player1));
  EXPECT_TRUE(revealed({10, 7}, Player::player2));
  EXPECT_FALSE(revealed({10, 8}, Player::player2)) << "beyond the detector's vision";
  EXPECT_FALSE(revealed({10, 6}, Player::player1)) << "its own side's trap";
}

TEST_F(TrapDetection, OnlyCellsInTheSidesSightAreSearched) {
  match.unit(Player::player1, {9, 4}, unitCard("Seer").vision(3).effect(trapDetection()));
  // The distance from (9, 4) to (9, 1) is 3, within the detector's vision, so it is the blocked
  // sight alone that keeps this trap hidden.
  ASSERT_TRUE(match.tile({9, 1}).addTrap(gameStateVisionTrapOf(Player::player2)));  // behind the bush at (9, 2)
  match->calculateVision(Player::player1);
  ASSERT_FALSE(match->isVisibleTo({9, 1}, Player::player1));
  EXPECT_FALSE(revealed({9, 1}, Player::player2));
}

TEST_F(TrapDetection, DistanceCountsFromTheNearestCellOfALargeDetector) {
  match.unit(Player::player1, {10, 4}, unitCard("Seer").size(2, 2).vision(3).effect(trapDetection()));
  // Measured from the anchor at (10, 4) the distance would be 4 and the trap would stay hidden;
  // the covered cell (10, 5) brings it within 3.
  ASSERT_TRUE(match.tile({10, 8}).addTrap(gameStateVisionTrapOf(Player::player2)));  // 3 from (10, 5)
  match->calculateVision(Player::player1);
  EXPECT_TRUE(revealed({10, 8}, Player::player2));
}

TEST_F(TrapDetection, ASideWithoutDetectorsChangesNoTrap) {
  // The scout sees the trap's cell but lacks the detection effect, so visibility by itself must
  // not reveal anything.
  match.unit(Player::player1, {10, 4}, unitCard("Scout").vision(3));
  ASSERT_TRUE(match.tile({10, 5}).addTrap(gameStateVisionTrapOf(Player::player2)));
  match->calculateVision(Player::player1);
  EXPECT_TRUE(match->isVisibleTo({10, 5}, Player::player1));
  EXPECT_FALSE(revealed({10, 5}, Player::player2));
}

TEST_F(TrapDetection, ARevealedTrapStaysRevealedOutOfSight) {
  const UnitRef seer = match.unit(Player::player1, {10, 4}, unitCard("Seer").vision(1).effect(trapDetection()));
  ASSERT_TRUE(match.tile({10, 5}).addTrap(gameStateVisionTrapOf(Player::player2)));
  match->calculateVision(Player::player1);
  // The seer ends 4 columns away from the trap with a vision of 1. The next computation must not
  // take back what an earlier one revealed.
  ASSERT_TRUE(match->moveUnit(seer, {12, 1}));
  match->calculateVision(Player::player1);
  EXPECT_TRUE(revealed({10, 5}, Player::player2));
}

// --- Neutral vision -------------------------------------------------------------------------------

class NeutralVision : public MatchTest {};

TEST_F(NeutralVision, IsRebuiltForLivingNeutralUnitsWithEachSidesVision) {
  const UnitRef wolf = match.neutral({10, 7}, unitCard("Wolf").vision(1));
  const UnitRef corpse = match.neutral({4, 7}, unitCard("Corpse").vision(1));
  corpse->hp = 0;
  match.unit(Player::player1, {12, 1});
  // This entry belongs to no unit on the board. Computing one player's vision must drop it and
  // skip the corpse, whose hit points are 0, leaving the wolf's entry alone. The corpse remains in
  // getNeutralUnits(), so callers of that list have to check for dead units themselves.
  match->neutralVisionPositions["gone"] = PositionSet{{0, 0}};
  match->calculateVision(Player::player1);
  ASSERT_EQ(match->neutralVisionPositions.size(), 1u);
  EXPECT_EQ(sortedCells(match->neutralVisionPositions.at(wolf->instanceId)), block(9, 11, 6, 8));
  EXPECT_EQ(match->getNeutralUnits(), (std::vector<UnitRef>{wolf, corpse}));
}

// --- What the opponent sees of a play -------------------------------------------------------------

class PlayVisibility : public MatchTest {};

TEST_F(PlayVisibility, ASummonIntoACellTheOpponentDoesNotSeeCannotBeAnswered) {
  // With vision 2 the lookout on row 4 reaches row 6, so the summon at (6, 7) is seen while the
  // one at (12, 7), 8 rows away, is not. Both activations belong to player one, so it is player
  // two's vision that has to be computed before they are asked.
  match.unit(Player::player2, {4, 7}, unitCard("Lookout").vision(2));
  match->calculateVision(Player::player2);
  const CardActivation seen(unitCard("Knight"), Player::player1, CardActivationType::summon,
                            {.targetPosition = {{6, 7}}});
  const CardActivation hidden(unitCard("Knight"), Player::player1, CardActivationType::summon,
                              {.targetPosition = {{12, 7}}});
  EXPECT_TRUE(seen.canOpponentSeeTarget(match.state()));
  EXPECT_TRUE(seen.canOpponentRespond(match.state()));
  EXPECT_FALSE(hidden.canOpponentSeeTarget(match.state()));
  EXPECT_FALSE(hidden.canOpponentRespond(match.state()));
}

}  // namespace
}  // namespace zv
