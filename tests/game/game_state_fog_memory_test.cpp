/*
 * Pins down what each side of a match sees, what stays concealed on a seen cell, and what a side
 * remembers once a unit leaves sight. Most tests place units, run calculateVision for one side and
 * then query the match; that call is what records sightings, so a move or change reaches memory
 * only after it runs again. Sightings are held per side as snapshots separate from the live units,
 * stamped with turnNumber. The computer opponent's list at the end joins live visible units with
 * those snapshots and a confidence that fades with the age of the stamp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/fog_memory.h"
#include "game/game_state.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::CardBuilder;
using test::castleCard;
using test::MatchTest;
using test::unitCard;

// Returns the builder rather than a finished card, so a caller can chain more onto it, as the
// champion test does with hero(). Stealth set here is part of the card, unlike the "Stealthed"
// status added to a unit later.
CardBuilder stealthyCard(std::string name = "Rogue") {
  return unitCard(std::move(name)).stats([](CardStats& s) { s.stealth = true; });
}

// Sight of 5 is wide enough to cover the hidden unit's cell in the concealment tests, so what
// decides them is the two detection ranges. Both default to 0, which leaves only the adjacency
// rule to uncover stealth.
CardBuilder watcherCard(int stealthVision = 0, int invisibilityVision = 0) {
  return unitCard("Watcher").vision(5).stats([=](CardStats& s) {
    s.stealthVisionRange = stealthVision;
    s.invisibilityVisionRange = invisibilityVision;
  });
}

// Keeps the order of the input, so comparing the result with a vector checks the order of the list
// as well as its members. Each handle is dereferenced and must not be null.
std::vector<std::string> idsOf(const std::vector<UnitRef>& units) {
  std::vector<std::string> ids;
  for (const UnitRef& unit : units) ids.push_back(unit->instanceId);
  return ids;
}

// --- Concealment ----------------------------------------------------------------------------------

struct ConcealmentCase {
  // Becomes the test's name suffix through the generator below, so it has to be unique in the
  // table and free of spaces and punctuation.
  const char* name;
  bool stealth;
  bool invisible;
  int distance;  // columns between the watcher and the hidden unit
  int stealthVision;
  int invisibilityVision;
  bool concealed;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name in its
  // output instead of the raw bytes of the struct.
  friend void PrintTo(const ConcealmentCase& c, std::ostream* out) { *out << c.name; }
};

// Derives from TestWithParam instead of MatchTest, so the test body has to build its own match for
// each case.
class Concealment : public ::testing::TestWithParam<ConcealmentCase> {};

TEST_P(Concealment, DependsOnDistanceAndTheWatchersVision) {
  const ConcealmentCase& c = GetParam();
  test::TestMatch match;
  match.unit(Player::player1, {10, 3}, watcherCard(c.stealthVision, c.invisibilityVision));
  // Only the second coordinate changes, so the distance is a straight line: distance 3 puts the
  // unit at (10, 6). Stealth comes from the card here, while invisibility is added as a status on
  // the placed unit, so one case can carry both.
  const UnitRef hidden = match.unit(Player::player2, {10, 3 + c.distance}, c.stealth ? stealthyCard() : unitCard());
  if (c.invisible) hidden->addStatusEffect("Invisible");
  match->calculateVision(Player::player1);
  // The cell itself must be in sight. Otherwise the enemy list would be empty because of fog, and
  // a concealed case would pass without testing concealment.
  ASSERT_TRUE(match->isVisibleTo(hidden->position, Player::player1));
  EXPECT_EQ(match->isUnitConcealed(*hidden, Player::player1), c.concealed);
  // The list has to agree with the predicate: a concealed unit is left out even though its cell is
  // seen.
  EXPECT_EQ(match->getVisibleEnemyUnits(Player::player1).size(), c.concealed ? 0u : 1u);
}

// Detection ranges are inclusive: at distance 3, stealth vision 3 shows the unit and 2 does not.
// Standing adjacent uncovers stealth with no stealth vision at all, but invisibility has no such
// exception and needs a range of at least 1. A unit with both needs both uncovered, so at distance
// 1 with ranges 0 and 0 the stealth is beaten, yet the invisibility still hides it.
INSTANTIATE_TEST_SUITE_P(
    Concealment, Concealment,
    ::testing::Values(ConcealmentCase{"StealthTwoCellsAwayHides", true, false, 2, 0, 0, true},
                      ConcealmentCase{"StealthNextToAWatcherShows", true, false, 1, 0, 0, false},
                      ConcealmentCase{"StealthVisionReachesIt", true, false, 3, 3, 0, false},
                      ConcealmentCase{"StealthJustBeyondStealthVision", true, false, 3, 2, 0, true},
                      ConcealmentCase{"InvisibleHidesEvenWhenAdjacent", false, true, 1, 0, 0, true},
                      ConcealmentCase{"InvisibilityVisionOneShowsAnAdjacentUnit", false, true, 1, 0, 1, false},
                      ConcealmentCase{"InvisibleBeyondInvisibilityVision", false, true, 2, 0, 1, true},
                      ConcealmentCase{"BothNeedBothRevealed", true, true, 1, 0, 0, true},
                      ConcealmentCase{"BothRevealedShows", true, true, 2, 2, 2, false},
                      ConcealmentCase{"PlainUnitInSightShows", false, false, 3, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the rules that need their own terrain, owner or status and so do not fit the table above.
class ConcealmentRules : public MatchTest {};

// The card is a plain one, so the status alone must hide the unit. The watcher is two columns away
// with stealth vision 0, just outside adjacency.
TEST_F(ConcealmentRules, TheStealthedStatusHidesLikeCardStealth) {
  match.unit(Player::player1, {10, 3}, watcherCard());
  const UnitRef rogue = match.unit(Player::player2, {10, 5});
  rogue->addStatusEffect("Stealthed");
  EXPECT_TRUE(match->isUnitConcealed(*rogue, Player::player1));
}

// The unit has card stealth and the invisible status at once, and no friendly detector is placed,
// so ownership alone has to make the answer false.
TEST_F(ConcealmentRules, ASidesOwnUnitsAreNeverConcealedFromIt) {
  const UnitRef rogue = match.unit(Player::player1, {5, 2}, stealthyCard());
  rogue->addStatusEffect("Invisible");
  EXPECT_FALSE(match->isUnitConcealed(*rogue, Player::player1));
}

TEST_F(ConcealmentRules, ABushHidesAnEnemyFromWatchersNeitherAdjacentNorInTheSameGroup) {
  match.terrain({4, 1}, TileType::bush);  // joins the standard bush at (5, 2) diagonally
  const UnitRef lurker = match.unit(Player::player2, {5, 2});
  // Three columns from the lurker: near enough to see the bush cell with sight 5, too far to be
  // adjacent, and not standing in the bush group.
  const UnitRef far = match.unit(Player::player1, {5, 5}, watcherCard());
  match->calculateVision(Player::player1);
  // Seeing the cell and seeing its occupant are separate answers: the bush cell is visible while
  // the unit in it stays concealed.
  ASSERT_TRUE(match->isVisibleTo({5, 2}, Player::player1));
  EXPECT_TRUE(match->isUnitConcealed(*lurker, Player::player1));
  EXPECT_TRUE(match->getVisibleEnemyUnits(Player::player1).empty());

  // (6, 3) is one row and one column from (5, 2), so this also shows that a diagonal neighbour
  // counts as adjacent.
  ASSERT_TRUE(match->moveUnit(far, {6, 3}));
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->isUnitConcealed(*lurker, Player::player1)) << "adjacent";
}

// The three bushes (3, 0), (4, 1) and (5, 2) touch only at corners, so the group has to be
// followed from cell to cell. The watcher is two rows and two columns from the lurker, which rules
// out adjacency as the reason it sees in.
TEST_F(ConcealmentRules, AUnitInTheSameBushGroupSeesIntoTheWholeGroup) {
  match.terrain({4, 1}, TileType::bush);
  match.terrain({3, 0}, TileType::bush);
  const UnitRef lurker = match.unit(Player::player2, {5, 2});
  match.unit(Player::player1, {3, 0}, watcherCard());
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->isUnitConcealed(*lurker, Player::player1));
  EXPECT_EQ(idsOf(match->getVisibleEnemyUnits(Player::player1)), std::vector<std::string>{lurker->instanceId});
}

// A neutral unit has no single opposing side, so the query takes no viewer. The player 2 unit next
// to the shade does not reveal it; the player 1 unit on its other side does.
TEST_F(ConcealmentRules, NeutralStealthIsJudgedAgainstPlayerOne) {
  const UnitRef shade = match.neutral({10, 7}, stealthyCard("Shade"));
  match.unit(Player::player2, {10, 8});
  EXPECT_FALSE(match->isStealthOrInvisibilityRevealed(*shade));
  match.unit(Player::player1, {10, 6});
  EXPECT_TRUE(match->isStealthOrInvisibilityRevealed(*shade));
}

// --- Visible enemies ------------------------------------------------------------------------------

class VisibleEnemies : public MatchTest {};

// The wolf is placed before the soldier yet is expected after it, so the grouping by side comes
// ahead of placement order. The dead wolf stands within sight and is dropped only for having no
// hit points.
TEST_F(VisibleEnemies, ListsTheOtherSideThenLivingNeutralsInSightInPlacementOrder) {
  const UnitRef wolf = match.neutral({10, 6});
  const UnitRef soldier = match.unit(Player::player2, {10, 8});
  const UnitRef deadWolf = match.neutral({11, 7});
  deadWolf->hp = 0;
  match.unit(Player::player2, {2, 7});  // out of sight
  match.unit(Player::player1, {12, 7}, watcherCard());
  match.unit(Player::player1, {10, 7});  // own units never listed
  match->calculateVision(Player::player1);
  EXPECT_EQ(idsOf(match->getVisibleEnemyUnits(Player::player1)),
            (std::vector<std::string>{soldier->instanceId, wolf->instanceId}));
}

// The castle lookup deliberately differs from the unit list: the castle is three rows away with
// its stealth undetected, and the assertion confirms it is concealed, yet it is still returned.
TEST_F(VisibleEnemies, ACastleInSightIsReturnedEvenWithStealth) {
  const UnitRef castle =
      match.castle(Player::player2, {9, 7}, castleCard().stats([](CardStats& s) { s.stealth = true; }));
  match.unit(Player::player1, {12, 7}, watcherCard());
  match->calculateVision(Player::player1);
  ASSERT_TRUE(match->isUnitConcealed(*castle, Player::player1));
  // Compares handles, so the live castle is expected here and not a remembered copy. The
  // last-known lookup is its counterpart and gives null while the castle is in sight.
  EXPECT_EQ(match->getVisibleEnemyCastle(Player::player1), castle);
  EXPECT_EQ(match->getLastKnownEnemyCastle(Player::player1), nullptr) << "in sight";
}

TEST_F(VisibleEnemies, AConcealedOrFallenChampionIsNotReturned) {
  match.champion(Player::player2, {9, 7}, stealthyCard("Shadow Queen").hero());
  match.unit(Player::player1, {12, 7}, watcherCard());
  match->calculateVision(Player::player1);
  EXPECT_EQ(match->getVisibleEnemyChampion(Player::player1), nullptr);
  // Vision is kept per side. Player 1's calculation does nothing for player 2, so this champion,
  // only two rows from player 2's, is not returned until player 2 runs its own.
  const UnitRef plain = match.champion(Player::player1, {11, 7});
  EXPECT_EQ(match->getVisibleEnemyChampion(Player::player2), nullptr) << "never looked";
  match->calculateVision(Player::player2);
  EXPECT_EQ(match->getVisibleEnemyChampion(Player::player2), plain);
  // Vision is not recalculated after this, so the lookup has to check hit points at the time of
  // the query.
  plain->hp = 0;
  EXPECT_EQ(match->getVisibleEnemyChampion(Player::player2), nullptr);
}

// --- Memory ---------------------------------------------------------------------------------------

class FogMemory : public MatchTest {};

TEST_F(FogMemory, RecordsWhatTheSideSawAndKeepsItOnceOutOfSight) {
  const UnitRef scout = match.unit(Player::player1, {10, 5}, watcherCard());
  const UnitRef enemy = match.unit(Player::player2, {9, 7}, unitCard("Raider").hp(8));
  // Set before calculateVision, because the sighting is stamped with the turn that is current when
  // vision runs.
  match->turnNumber = 3;
  match->calculateVision(Player::player1);
  EXPECT_EQ(match->getUnitLastSeenTurn(enemy->instanceId, Player::player1), 3);
  EXPECT_EQ(match->lastKnownPositions[Player::player1].at(enemy->instanceId), (Position{9, 7}));
  const UnitSnapshot copy = match->getLastKnownUnitState(enemy->instanceId, Player::player1);
  ASSERT_NE(copy, nullptr);
  // Memory must hold a separate object with the same instance id. Sharing the live unit would let
  // later changes show through the fog.
  EXPECT_NE(copy, enemy);
  EXPECT_EQ(copy->instanceId, enemy->instanceId);
  EXPECT_EQ(match->getUnitVisibilityState(*enemy, Player::player1), UnitVisibilityState::visible);

  // From (14, 0) the enemy at (9, 7) is seven columns away, beyond the scout's sight of 5. The
  // recalculation on turn 5 therefore leaves the stamp at 3 and turns the state from visible to
  // fogged.
  ASSERT_TRUE(match->moveUnit(scout, {14, 0}));
  match->turnNumber = 5;
  match->calculateVision(Player::player1);
  EXPECT_EQ(match->getUnitLastSeenTurn(enemy->instanceId, Player::player1), 3);
  EXPECT_EQ(match->getUnitVisibilityState(*enemy, Player::player1), UnitVisibilityState::fogged);
  EXPECT_EQ(kUnitVisibilityStateTable.name(UnitVisibilityState::fogged), "fogged");
}

TEST_F(FogMemory, DamagingTheLiveUnitLeavesItsFogCopyUnchanged) {
  match.unit(Player::player1, {10, 5}, watcherCard());
  const UnitRef enemy = match.unit(Player::player2, {9, 7}, unitCard("Raider").hp(8));
  match->calculateVision(Player::player1);
  // No vision run follows the damage and the buff, so a difference in the copy could only come
  // from data shared with the live unit. The live unit drops from 8 to 3 while the copy keeps 8
  // hit points, no buffs and an attack of 2.
  enemy->applyDamage(5);
  BuffDebuffInstance rage;
  rage.id = "bd_rage";
  rage.name = "Rage";
  rage.statModifiers["atk"] = 3;
  enemy->addBuff(rage);
  const UnitSnapshot copy = match->getLastKnownUnitState(enemy->instanceId, Player::player1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->hp, 8);
  EXPECT_TRUE(copy->buffs.empty());
  EXPECT_EQ(copy->effectiveAtkWithItems(), 2);
  EXPECT_EQ(enemy->hp, 3);
}

// A sighting of a unit that has not changed keeps the copy the side holds (nothing is copied); a
// sighting after a change replaces it, and the building memory follows, while the old copy still
// shows what was seen before.
TEST_F(FogMemory, ASightingKeepsTheCopyOfAnUnchangedUnitAndReplacesThatOfAChangedOne) {
  match.unit(Player::player1, {10, 5}, watcherCard());
  const UnitRef enemy = match.unit(Player::player2, {9, 7}, unitCard("Raider").hp(8));
  const UnitRef tower =
      match.unit(Player::player2, {8, 5}, unitCard("Tower").hp(9), UnitOptions{.category = UnitCategory::building});
  match->calculateVision(Player::player1);
  const UnitSnapshot first = match->getLastKnownUnitState(enemy->instanceId, Player::player1);
  const UnitSnapshot firstTower = match->getLastKnownBuilding({8, 5}, Player::player1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(firstTower, nullptr);

  match->turnNumber = 2;
  match->calculateVision(Player::player1);
  // Compares handles, not contents: an unchanged unit must yield the very same snapshot. The
  // last-seen turn still advances to 2, so the stamp has to live outside the snapshot.
  EXPECT_EQ(match->getLastKnownUnitState(enemy->instanceId, Player::player1), first);
  EXPECT_EQ(match->getLastKnownBuilding({8, 5}, Player::player1), firstTower);
  EXPECT_EQ(match->getUnitLastSeenTurn(enemy->instanceId, Player::player1), 2);

  // Hit points are written straight to the field without applyDamage, so the change has to be
  // noticed from the unit's state and not from a damage call.
  enemy->hp = 3;
  tower->hp = 5;
  match->calculateVision(Player::player1);
  const UnitSnapshot second = match->getLastKnownUnitState(enemy->instanceId, Player::player1);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->hp, 3);
  // The first handle still reads 8, which shows that a changed unit gets a new snapshot and the
  // old one is never edited. Code holding an older snapshot can rely on that.
  EXPECT_EQ(first->hp, 8);
  // The lookup by cell must move on together with the lookup by unit id; the next check requires
  // both to return one and the same snapshot.
  EXPECT_EQ(match->getLastKnownBuilding({8, 5}, Player::player1)->hp, 5);
  EXPECT_EQ(match->getLastKnownBuilding({8, 5}, Player::player1),
            match->getLastKnownUnitState(tower->instanceId, Player::player1));
}

// Two columns away with stealth vision 0, the rogue is concealed on a visible cell. No trace may
// remain in any of the memory queries, or the computer opponent would learn of a unit its side has
// not seen.
TEST_F(FogMemory, AConcealedUnitOnASeenCellIsNotRemembered) {
  match.unit(Player::player1, {10, 3}, watcherCard());
  const UnitRef rogue = match.unit(Player::player2, {10, 5}, stealthyCard());
  match->calculateVision(Player::player1);
  ASSERT_TRUE(match->isVisibleTo(rogue->position, Player::player1));
  EXPECT_FALSE(match->hasLastKnownState(rogue->instanceId, Player::player1));
  EXPECT_EQ(match->getUnitLastSeenTurn(rogue->instanceId, Player::player1), std::nullopt);
  EXPECT_FALSE(match->lastKnownPositions[Player::player1].contains(rogue->instanceId));
  EXPECT_EQ(match->getUnitVisibilityState(*rogue, Player::player1), UnitVisibilityState::unknown);
  EXPECT_TRUE(match->getKnownEnemyUnitsForAI(Player::player1).empty());

  // Once a watcher stands next to it, it is seen and remembered.
  match.unit(Player::player1, {10, 6});
  match->calculateVision(Player::player1);
  EXPECT_TRUE(match->hasLastKnownState(rogue->instanceId, Player::player1));
}

// The bush case of the same rule: the watcher three columns away sees the cell, but the occupant
// must not enter memory.
TEST_F(FogMemory, AnEnemyHiddenInABushIsNotRemembered) {
  const UnitRef lurker = match.unit(Player::player2, {5, 2});
  match.unit(Player::player1, {5, 5}, watcherCard());
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->hasLastKnownState(lurker->instanceId, Player::player1));
}

// The wolf is two rows from player 2's watcher and eight from player 1's scout, whose sight is 1.
// Both sides calculate vision, so a memory shared between them would show up as a player 1 record.
TEST_F(FogMemory, EachSideRemembersOnlyItsOwnSightings) {
  const UnitRef wolf = match.neutral({4, 7}, unitCard("Wolf"));
  match.unit(Player::player2, {2, 7}, watcherCard());
  match.unit(Player::player1, {12, 7}, unitCard("Scout").vision(1));
  match->calculateVision(Player::player1);
  match->calculateVision(Player::player2);
  EXPECT_TRUE(match->hasLastKnownState(wolf->instanceId, Player::player2));
  EXPECT_FALSE(match->hasLastKnownState(wolf->instanceId, Player::player1));
  EXPECT_EQ(match->getUnitVisibilityState(*wolf, Player::player1), UnitVisibilityState::unknown);
  EXPECT_EQ(match->getFoggedUnitConfidence(wolf->instanceId, Player::player1), 0.0);
}

// The 2 by 2 building is stored under its cells, so a query on any cell it occupies finds it. The
// cells share one snapshot, which is also the one kept under the unit's id, so the two lookups
// cannot disagree.
TEST_F(FogMemory, ABuildingIsRememberedAsOneCopyUnderEachSeenCell) {
  const UnitRef fort = match.unit(Player::player2, {9, 7}, unitCard("Fort").size(2, 2).structure(),
                                  UnitOptions{.category = UnitCategory::building});
  match.unit(Player::player1, {12, 7}, watcherCard());
  match->calculateVision(Player::player1);
  const UnitSnapshot copy = match->getLastKnownBuilding(fort->position, Player::player1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, fort);
  EXPECT_EQ(copy->instanceId, fort->instanceId);
  for (const Position& cell : fort->getOccupiedPositions())
    EXPECT_EQ(match->getLastKnownBuilding(cell, Player::player1), copy) << cell;
  EXPECT_EQ(copy, match->getLastKnownUnitState(fort->instanceId, Player::player1)) << "the same sighting";
}

// The mend: a remembered building used to be the live unit, so its hit points showed through fog.
TEST_F(FogMemory, ARememberedBuildingKeepsTheHitPointsItWasSeenWith) {
  const UnitRef tower = match.unit(Player::player2, {9, 7}, unitCard("Tower").hp(12).structure(),
                                   UnitOptions{.category = UnitCategory::building});
  const UnitRef scout = match.unit(Player::player1, {11, 7}, watcherCard());
  match->calculateVision(Player::player1);
  ASSERT_TRUE(match->moveUnit(scout, {14, 0}));
  match->calculateVision(Player::player1);
  // Damage comes after the vision run that put the tower out of sight, so memory must stay at 12
  // while the live tower falls to 12 - 7 = 5. The last check expects 5 only once the scout has
  // returned and vision has run again.
  tower->applyDamage(7);
  ASSERT_TRUE(match->isBuildingFogged(tower->position, Player::player1));
  EXPECT_EQ(match->getLastKnownBuilding(tower->position, Player::player1)->hp, 12);

  // Seen again, the memory catches up.
  scout->hasMoved = false;
  ASSERT_TRUE(match->moveUnit(scout, {11, 7}));
  match->calculateVision(Player::player1);
  EXPECT_EQ(match->getLastKnownBuilding(tower->position, Player::player1)->hp, 5);
}

// Player 2 also calculates vision, yet its own tower must not enter its memory: the building
// memory holds the other side's buildings only.
TEST_F(FogMemory, EachSideRemembersBuildingsOnlyFromItsOwnSightings) {
  const UnitRef tower = match.unit(Player::player2, {9, 7}, unitCard("Tower").hp(12).structure(),
                                   UnitOptions{.category = UnitCategory::building});
  match.unit(Player::player1, {11, 7}, watcherCard());
  match->calculateVision(Player::player1);
  match->calculateVision(Player::player2);
  EXPECT_NE(match->getLastKnownBuilding(tower->position, Player::player1), nullptr);
  EXPECT_EQ(match->getLastKnownBuilding(tower->position, Player::player2), nullptr) << "its own building";
}

TEST_F(FogMemory, ABuildingIsFoggedOnlyForTheOtherSideAndOnlyOutOfSight) {
  match.castle(Player::player1, {13, 7});
  const UnitRef enemyCastle = match.castle(Player::player2, {1, 7});
  // Gives each side a memory of the other's castle without a sighting. It runs after both castles
  // are placed, and the twelve rows between them keep them out of each other's sight.
  match->seedLastKnownBuildings();
  match->calculateVision(Player::player1);
  const UnitSnapshot seeded = match->getLastKnownBuilding({1, 7}, Player::player1);
  ASSERT_NE(seeded, nullptr);
  EXPECT_NE(seeded, enemyCastle);
  EXPECT_EQ(seeded->instanceId, enemyCastle->instanceId);
  EXPECT_EQ(seeded->hp, enemyCastle->hp);
  EXPECT_TRUE(match->isBuildingFogged({1, 7}, Player::player1));
  EXPECT_FALSE(match->isBuildingFogged({13, 7}, Player::player1)) << "its own";
  // Player 2 has not calculated vision at all, so the seeded memory is enough for player 1's
  // castle to count as fogged.
  EXPECT_TRUE(match->isBuildingFogged({13, 7}, Player::player2));

  match.unit(Player::player1, {3, 7}, watcherCard());
  match->calculateVision(Player::player1);
  EXPECT_FALSE(match->isBuildingFogged({1, 7}, Player::player1)) << "in sight";
  EXPECT_FALSE(match->isBuildingFogged({6, 7}, Player::player1)) << "nothing remembered there";
}

// The lookup has three stages: null while the champion has never been seen, null while it is in
// sight because the live one applies, and a snapshot once a recalculation finds it gone.
TEST_F(FogMemory, TheEnemyChampionsFogCopyAppearsOnceItLeavesSight) {
  const UnitRef champion = match.champion(Player::player2, {9, 7});
  const UnitRef scout = match.unit(Player::player1, {11, 7}, watcherCard());
  EXPECT_EQ(match->getLastKnownEnemyChampion(Player::player1), nullptr) << "never seen";
  match->calculateVision(Player::player1);
  EXPECT_EQ(match->getLastKnownEnemyChampion(Player::player1), nullptr) << "in sight";
  ASSERT_TRUE(match->moveUnit(scout, {14, 0}));
  match->calculateVision(Player::player1);
  const UnitSnapshot copy = match->getLastKnownEnemyChampion(Player::player1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, champion);
  EXPECT_EQ(copy->instanceId, champion->instanceId);
}

// No calculateVision call is made, so ownership alone must give the visible state.
TEST_F(FogMemory, OwnUnitsAreVisibleEvenInTheFog) {
  const UnitRef mine = match.unit(Player::player1, {10, 7});
  EXPECT_EQ(match->getUnitVisibilityState(*mine, Player::player1), UnitVisibilityState::visible);
}

// --- Confidence -----------------------------------------------------------------------------------

struct ConfidenceCase {
  // Turns from the sighting to the query; a negative value puts the current turn before the
  // sighting.
  int turnsAgo;
  double confidence;
  friend void PrintTo(const ConfidenceCase& c, std::ostream* out) { *out << c.turnsAgo << " turns ago"; }
};

class FoggedConfidence : public ::testing::TestWithParam<ConfidenceCase> {};

// The match starts at turn 20 so that the case of -2 still gives a positive turn, 18. Vision runs
// once and only the turn number moves afterwards, so the result depends on the age of the stamp
// alone: 8 turns ago means turn 28, and 28 - 20 gives 0.2.
TEST_P(FoggedConfidence, FadesWithTheTurnsSinceTheLastSighting) {
  const ConfidenceCase& c = GetParam();
  test::TestMatch match({.turnNumber = 20});
  match.unit(Player::player1, {10, 5}, watcherCard());
  const UnitRef enemy = match.unit(Player::player2, {9, 7});
  match->calculateVision(Player::player1);
  match->turnNumber = 20 + c.turnsAgo;
  EXPECT_DOUBLE_EQ(match->getFoggedUnitConfidence(enemy->instanceId, Player::player1), c.confidence);
}

// Confidence falls in steps, and the cases sit at their edges: 5 turns still gives 0.5 but 6 gives
// 0.3, 7 gives 0.3 but 8 gives 0.2, 10 gives 0.2 but 11 gives 0.1. It stays at 0.1 even after 40
// turns, and a sighting dated in the future counts as fully fresh.
INSTANTIATE_TEST_SUITE_P(FoggedConfidence, FoggedConfidence,
                         ::testing::Values(ConfidenceCase{-2, 1.0}, ConfidenceCase{0, 1.0}, ConfidenceCase{1, 0.9},
                                           ConfidenceCase{2, 0.8}, ConfidenceCase{3, 0.7}, ConfidenceCase{4, 0.5},
                                           ConfidenceCase{5, 0.5}, ConfidenceCase{6, 0.3}, ConfidenceCase{7, 0.3},
                                           ConfidenceCase{8, 0.2}, ConfidenceCase{10, 0.2}, ConfidenceCase{11, 0.1},
                                           ConfidenceCase{40, 0.1}),
                         zv::test::printedName);

// Zero is reserved for a unit with no sighting; a very old sighting still gives 0.1, so the two
// can be told apart.
TEST(FoggedConfidenceOfUnseen, IsZeroForAUnitNeverSeen) {
  test::TestMatch match;
  const UnitRef enemy = match.unit(Player::player2, {9, 7});
  EXPECT_EQ(match->getFoggedUnitConfidence(enemy->instanceId, Player::player1), 0.0);
}

// --- The computer opponent's view -----------------------------------------------------------------

class KnownEnemies : public MatchTest {};

TEST_F(KnownEnemies, ListsVisibleUnitsFirstThenLivingRememberedOnes) {
  const UnitRef scout = match.unit(Player::player1, {10, 3}, watcherCard());
  const UnitRef seenEarlier = match.unit(Player::player2, {10, 6}, unitCard("Raider"));
  const UnitRef diedEarlier = match.neutral({11, 5}, unitCard("Wolf"));
  match.unit(Player::player2, {2, 7});  // never seen
  match->turnNumber = 2;
  match->calculateVision(Player::player1);

  ASSERT_TRUE(match->moveUnit(scout, {14, 0}));
  // Placed after the raider yet expected first, because visible units come before remembered ones
  // whatever their placement order.
  const UnitRef inSight = match.unit(Player::player2, {13, 2}, unitCard("Sentry"));
  // The wolf was alive when it was seen on turn 2, so the list has to take account of its death
  // since then and leave it out.
  diedEarlier->hp = 0;
  match->turnNumber = 6;
  match->calculateVision(Player::player1);

  const std::vector<AIUnitMemory> known = match->getKnownEnemyUnitsForAI(Player::player1);
  ASSERT_EQ(known.size(), 2u);
  // A visible entry carries the live unit, while the fogged entry below carries the snapshot. Code
  // that reads the list must not take the second for current state.
  EXPECT_EQ(known[0].unit, inSight);
  EXPECT_TRUE(known[0].isVisible);
  EXPECT_EQ(known[0].position, (Position{13, 2}));
  EXPECT_EQ(known[0].confidence, 1.0);
  EXPECT_EQ(known[0].toString(), "AIUnitMemory(Sentry @ Position(13, 2), VISIBLE)");

  EXPECT_EQ(known[1].unit, match->getLastKnownUnitState(seenEarlier->instanceId, Player::player1));
  EXPECT_NE(known[1].unit, seenEarlier);
  EXPECT_FALSE(known[1].isVisible);
  EXPECT_EQ(known[1].position, (Position{10, 6}));
  // The raider was seen on turn 2 and the query is on turn 6, so its age is 4 turns and the
  // confidence 0.5, printed as 50%.
  EXPECT_DOUBLE_EQ(known[1].confidence, 0.5);
  EXPECT_EQ(known[1].toString(), "AIUnitMemory(Raider @ Position(10, 6), FOGGED, 50% conf)");
}

TEST_F(KnownEnemies, TheFoggedEntryKeepsTheLastKnownCellAfterTheUnitMoves) {
  const UnitRef scout = match.unit(Player::player1, {10, 3}, watcherCard());
  const UnitRef raider = match.unit(Player::player2, {10, 6});
  match->calculateVision(Player::player1);
  ASSERT_TRUE(match->moveUnit(scout, {14, 0}));
  // Both moves happen before vision runs again, so player 1 has no sighting of the raider at (4,
  // 7). The entry and the snapshot inside it must both still say (10, 6), or the list would leak
  // the real position.
  ASSERT_TRUE(match->moveUnit(raider, {4, 7}));
  match->calculateVision(Player::player1);
  const std::vector<AIUnitMemory> known = match->getKnownEnemyUnitsForAI(Player::player1);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known[0].position, (Position{10, 6}));
  EXPECT_EQ(known[0].unit->position, (Position{10, 6}));
}

}  // namespace
}  // namespace zv
