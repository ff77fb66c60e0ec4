/*
 * Checks which action BerserkSystem picks for a unit: attack, move and attack, move, or wait. The
 * fixture places berserk or feral units, marks by hand which cells a side or a neutral unit can
 * see, and asks for one decision. The tests compare the kind, cell and target of the answer and
 * often the trace, but do not carry the action out. The last tests work without the fixture and
 * tie random wandering to the match seed, by replaying the draws on a second generator and by
 * comparing whole runs.
 */
#include "game/core/systems/berserk_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/random/random.h"
#include "game/core/board/board_layout.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::MatchTest;
using test::TestMatch;
using test::unitCard;

// The board of these tests is the standard one: grass around rows 8 to 11, the river on row 7
// with its wood bridges, and the four bushes.
class BerserkDecisions : public MatchTest {
 protected:
  void SetUp() override {
    system.onLog = [this](const std::string& line) { log.push_back(line); };
  }

  // With the default card the unit walks two cells and hits neighbouring ones; the distances in
  // the tests below rely on this.
  UnitRef berserk(Player owner, Position cell, test::CardBuilder card = unitCard("Brute")) {
    UnitRef unit = match.unit(owner, cell, card);
    unit->addStatusEffect(kBerserkStatus);
    return unit;
  }
  // No berserk status is added, because a feral behaviour alone is enough for isBerserked.
  UnitRef feral(Position cell, FeralBehavior behaviour, test::CardBuilder card = unitCard("Beast")) {
    UnitRef unit = match.neutral(cell, card);
    unit->feralBehavior = behaviour;
    return unit;
  }
  // Stores the cells the units stand on at the time of the call, so place them first. An enemy
  // whose cell is not marked is no target, however close it is.
  void seenBy(Player viewer, std::initializer_list<UnitRef> units) {
    for (const UnitRef& unit : units) match->visiblePositions[viewer].insert(unit->position);
  }
  // A neutral unit looks through its own set of cells, keyed by its instanceId, and not through
  // the sight of either player.
  void seenByNeutral(const UnitRef& neutral, std::initializer_list<UnitRef> units) {
    PositionSet& sight = match->neutralVisionPositions[neutral->instanceId];
    for (const UnitRef& unit : units) sight.insert(unit->position);
  }
  BerserkActionResult decide(const UnitRef& unit) { return system.decideAction(*unit, match.state()); }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  // Must stay above system: members are initialised in the order of declaration, and the system is
  // built from this generator.
  Random berserkRandom = Random::derive(1, kBerserkRandomPurpose);
  BerserkSystem system{berserkRandom};
  std::vector<std::string> log;
};

// A plain move carries no attack target even when it closes in on a known enemy. The message is
// the same whether the unit approaches an enemy, a bush or its general goal.
void expectMove(const BerserkActionResult& result, Position cell) {
  EXPECT_EQ(result.type, BerserkActionType::move);
  EXPECT_EQ(result.moveTarget, cell);
  EXPECT_EQ(result.attackTarget, nullptr);
  EXPECT_EQ(result.message, "Charges forward!");
}

// A unit that is not berserked gets this same result, so only the log tells it from a berserked
// one that found nothing to do.
void expectWait(const BerserkActionResult& result) {
  EXPECT_EQ(result.type, BerserkActionType::wait);
  EXPECT_EQ(result.moveTarget, std::nullopt);
  EXPECT_EQ(result.attackTarget, nullptr);
  EXPECT_EQ(result.message, "Seethes with rage but has no target!");
}

// --- Who is berserked -----------------------------------------------------------------------------

TEST_F(BerserkDecisions, AUnitThatIsNeitherBerserkNorFeralWaitsSilently) {
  // A berserked unit on this spot would have cells to walk to and would leave a trace. The empty
  // log shows that the decision ends before the first trace line.
  UnitRef calm = match.unit(Player::player1, {10, 5});
  match.unit(Player::player2, {10, 6});
  expectWait(decide(calm));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(BerserkSystem::isBerserked(*calm));
}

// behaviour and attacked are the inputs, and the other two flags are the expected classes.
struct FeralCase {
  std::optional<FeralBehavior> behaviour;
  bool attacked;
  bool hostileToAll;
  bool passiveFeral;
  friend void PrintTo(const FeralCase& c, std::ostream* out) {
    *out << (c.behaviour ? kFeralBehaviorTable.name(*c.behaviour) : "no feral") << (c.attacked ? " attacked" : "");
  }
};

class FeralClasses : public testing::TestWithParam<FeralCase> {};

TEST_P(FeralClasses, FollowTheBehaviourAndWhetherTheUnitWasAttacked) {
  const FeralCase& c = GetParam();
  // The unit is built without a match, as the three static checks take nothing but the unit.
  // isBerserked holds for passive behaviours too, which is how a peaceful feral unit comes to
  // wander through decideAction.
  UnitOnBoard unit(unitCard(), "neutral_unit_1", std::nullopt, {3, 3});
  unit.feralBehavior = c.behaviour;
  if (c.attacked) unit.addStatusEffect(kHasBeenAttackedStatus);
  EXPECT_EQ(BerserkSystem::isHostileToAll(unit), c.hostileToAll);
  EXPECT_EQ(BerserkSystem::isPassiveFeral(unit), c.passiveFeral);
  EXPECT_EQ(BerserkSystem::isBerserked(unit), c.behaviour.has_value());
}

// hostileAfterAttacked appears twice because the attacked status moves it from passive to hostile,
// while retaliateOnly stays passive although attacked. Each row with a behaviour has exactly one
// of the two classes set; the row without one has neither.
INSTANTIATE_TEST_SUITE_P(Behaviours, FeralClasses,
                         testing::Values(FeralCase{std::nullopt, false, false, false},
                                         FeralCase{FeralBehavior::hostile, false, true, false},
                                         FeralCase{FeralBehavior::passive, false, false, true},
                                         FeralCase{FeralBehavior::retaliateOnly, true, false, true},
                                         FeralCase{FeralBehavior::hostileAfterAttacked, false, false, true},
                                         FeralCase{FeralBehavior::hostileAfterAttacked, true, true, false}),
                         zv::test::printedName);

// --- Attacks --------------------------------------------------------------------------------------

TEST_F(BerserkDecisions, AttacksTheWeakestVisibleEnemyInRange) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef sturdy = match.unit(Player::player2, {10, 6}, unitCard("Sturdy"));
  UnitRef frail = match.unit(Player::player2, {9, 5}, unitCard("Frail"));
  // Both enemies are adjacent, so hit points decide, and 2 beats 3. Sturdy was placed first and
  // would win a tie, so the order of units cannot explain the choice of Frail.
  sturdy->hp = 3;
  frail->hp = 2;
  seenBy(Player::player1, {sturdy, frail});

  const BerserkActionResult result = decide(brute);
  EXPECT_EQ(result.type, BerserkActionType::attack);
  EXPECT_EQ(result.attackTarget, frail);
  EXPECT_EQ(result.moveTarget, std::nullopt);
  EXPECT_EQ(result.message, "Attacks Frail in a frenzy!");
  // The whole log is compared, so the order counts: targets are listed in unit order, not sorted
  // by hit points.
  EXPECT_EQ(log, (std::vector<std::string>{"[Berserk] Brute is berserked, deciding action...",
                                           "[Berserk]   Visible targets: Sturdy, Frail",
                                           "[Berserk]   Attacking Frail (2 HP)"}));
}

TEST_F(BerserkDecisions, EqualHitPointsGoToTheFirstInTheOpponentsUnitOrder) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef first = match.unit(Player::player2, {10, 6}, unitCard("First"));
  UnitRef second = match.unit(Player::player2, {9, 5}, unitCard("Second"));
  // The marks are made in reverse order, so the result cannot come from the order in which the
  // cells were seen.
  seenBy(Player::player1, {second, first});
  EXPECT_EQ(decide(brute).attackTarget, first);
}

// One enemy is alive but unseen, the other is seen but dead. Each misses a different requirement,
// and the target list in the trace ends up empty.
TEST_F(BerserkDecisions, EnemiesItsSideCannotSeeAreNoTargets) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef hidden = match.unit(Player::player2, {10, 6});
  UnitRef dead = match.unit(Player::player2, {9, 5});
  dead->hp = 0;
  seenBy(Player::player1, {dead});

  const BerserkActionResult result = decide(brute);
  EXPECT_NE(result.type, BerserkActionType::attack);
  EXPECT_NE(result.attackTarget, hidden);
  EXPECT_TRUE(logged("[Berserk]   Visible targets: "));
}

// The positions are those of the charge test below, so hasAttacked alone turns a move with an
// attack into a plain move. The unit still takes the cell next to the enemy.
TEST_F(BerserkDecisions, AUnitThatHasAttackedClosesInWithoutAttacking) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef enemy = match.unit(Player::player2, {10, 8}, unitCard("Enemy"));
  seenBy(Player::player1, {enemy});
  brute->hasAttacked = true;
  expectMove(decide(brute), {10, 7});
  EXPECT_TRUE(logged("[Berserk]   Moving toward Enemy to Position(10, 7)"));
}

// --- Closing in -----------------------------------------------------------------------------------

TEST_F(BerserkDecisions, ChargesToACellNextToAnEnemyThreeCellsAway) {
  // The enemy is three cells along the row. Two steps reach (10, 7), right beside it, so the walk
  // and the attack fit into one action.
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef enemy = match.unit(Player::player2, {10, 8}, unitCard("Enemy"));
  seenBy(Player::player1, {enemy});

  const BerserkActionResult result = decide(brute);
  EXPECT_EQ(result.type, BerserkActionType::moveAndAttack);
  EXPECT_EQ(result.moveTarget, (Position{10, 7}));
  EXPECT_EQ(result.attackTarget, enemy);
  EXPECT_EQ(result.message, "Charges toward Enemy!");
  EXPECT_TRUE(logged("[Berserk]   Moving to Position(10, 7) to attack Enemy"));
}

// From (10, 7) the enemy at (10, 9) is still two cells away, so the same step as in the charge
// comes without an attack.
TEST_F(BerserkDecisions, MovesOnlyWhenTheBestCellIsStillOutOfRange) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef enemy = match.unit(Player::player2, {10, 9}, unitCard("Enemy"));
  seenBy(Player::player1, {enemy});
  expectMove(decide(brute), {10, 7});
  EXPECT_TRUE(logged("[Berserk]   Moving toward Enemy to Position(10, 7)"));
}

// Deliberate: a berserk unit goes only where its own legs take it, never over a wall or past
// water it must stop in, although the cell lies within its move distance.
TEST_F(BerserkDecisions, NeverJumpsAWallToReachACell) {
  // From (9, 6) the enemy is 1 + 2 = 3 cells away, out of reach, so the result is a move only.
  // (11, 6) is just as far from it but lies on a later row.
  UnitRef brute = berserk(Player::player1, {10, 5});
  UnitRef enemy = match.unit(Player::player2, {10, 8}, unitCard("Enemy"));
  seenBy(Player::player1, {enemy});
  match.terrain({10, 6}, TileType::blocked);

  // (10, 7) is two cells away, but only through the wall; (9, 6) is reached around it.
  expectMove(decide(brute), {9, 6});
}

TEST_F(BerserkDecisions, StopsAtTheRiverInsteadOfCrossingIt) {
  // The bridge at (7, 6) is 2 + 1 = 3 steps away, which is why the card needs move 3. The goal is
  // (0, 7): from the bridge it is 7 + 1 = 8 cells, from (6, 5) beyond the river 6 + 2 = 8, so only
  // the stop in the water separates the two.
  UnitRef brute = berserk(Player::player1, {9, 5}, unitCard("Brute").move(3));
  ASSERT_TRUE(match.tile({7, 5}).causesWaterlogged());
  // The cell beyond the river would be as close to its goal as the bridge, and first in scan order;
  // a walker must stop in the river, so it takes the bridge.
  expectMove(decide(brute), {7, 6});
}

// A berserk unit moves by the board's ordinary movement rules, so a card whose movement terrain
// lists nothing leaves it nowhere to go.
TEST_F(BerserkDecisions, AnEmptyMovementTerrainLeavesNoCellToMoveTo) {
  UnitRef brute = berserk(Player::player1, {10, 5}, unitCard("Brute").waterMovement({}));
  expectWait(decide(brute));
}

// --- Passive feral units, hostility and lurking -----------------------------------------------------

TEST_F(BerserkDecisions, APassiveFeralUnitNextToAnEnemyWandersTowardTheCentre) {
  // The knight is adjacent and in sight, so the passive behaviour alone prevents an attack. (8, 5)
  // is 1 + 2 = 3 cells from the centre (7, 7); (9, 6) ties with 2 + 1 but lies on a later row.
  UnitRef deer = feral({10, 5}, FeralBehavior::passive, unitCard("Deer"));
  UnitRef knight = match.unit(Player::player1, {10, 6});
  seenByNeutral(deer, {knight});

  expectMove(decide(deer), {8, 5});
  EXPECT_TRUE(logged("[Berserk]   No targets visible, moving toward Position(7, 7)"));
}

TEST_F(BerserkDecisions, AHostileAfterAttackedUnitTurnsOnEveryoneItSeesOnceAttacked) {
  // The same board is judged twice. Before the status the boar moves although it sees two
  // neighbours. After it, neutral units are targets as well, and the fox with 4 hit points comes
  // before the knight with 6.
  UnitRef boar = feral({10, 5}, FeralBehavior::hostileAfterAttacked, unitCard("Boar"));
  UnitRef fox = match.neutral({10, 6}, unitCard("Fox"));
  UnitRef knight = match.unit(Player::player1, {9, 5}, unitCard("Knight"));
  fox->hp = 4;
  knight->hp = 6;
  seenByNeutral(boar, {fox, knight});

  EXPECT_EQ(decide(boar).type, BerserkActionType::move);

  boar->addStatusEffect(kHasBeenAttackedStatus);
  const BerserkActionResult result = decide(boar);
  EXPECT_EQ(result.type, BerserkActionType::attack);
  EXPECT_EQ(result.attackTarget, fox);
}

// The wolf is hostile and a unit stands beside it, but no sight was marked. With an empty target
// list it goes on to wander instead of waiting.
TEST_F(BerserkDecisions, ANeutralUnitWithoutSightHasNoTargets) {
  UnitRef wolf = feral({10, 5}, FeralBehavior::hostile, unitCard("Wolf"));
  match.unit(Player::player1, {10, 6});
  EXPECT_EQ(decide(wolf).type, BerserkActionType::move);
  EXPECT_TRUE(logged("[Berserk]   Visible targets: "));
}

// This hostile unit belongs to a player, so its sight comes from that side's visible cells.
// Ownership does not protect the ally: 1 hit point is less than 5, so it is the target.
TEST_F(BerserkDecisions, AHostileUnitAttacksItsOwnSideToo) {
  UnitRef rager = match.unit(Player::player2, {4, 5}, unitCard("Rager"));
  rager->feralBehavior = FeralBehavior::hostile;
  UnitRef ally = match.unit(Player::player2, {4, 6}, unitCard("Ally"));
  UnitRef enemy = match.unit(Player::player1, {3, 5}, unitCard("Enemy"));
  ally->hp = 1;
  enemy->hp = 5;
  seenBy(Player::player2, {ally, enemy});
  EXPECT_EQ(decide(rager).attackTarget, ally);
}

TEST_F(BerserkDecisions, AGrassLurkerInABushStaysPut) {
  // A bush is an upgrade on the tile. Without it the lurker would be standing in the open and the
  // test would cover a different case, so this is checked first.
  ASSERT_TRUE(match.tile(kDefaultBushCells[2]).upgrade.has_value());
  UnitRef lurker = feral(kDefaultBushCells[2], FeralBehavior::passive, unitCard("Lurker"));
  lurker->addStatusEffect(kGrassLurkerStatus);
  expectWait(decide(lurker));
  EXPECT_TRUE(logged("[Berserk]   Already hiding in grass/bush, staying put"));
  EXPECT_TRUE(logged("[Berserk]   No valid action available"));
}

TEST_F(BerserkDecisions, AGrassLurkerOnOpenGroundHeadsForTheNearestFreeBush) {
  // The bush at (9, 2) is three cells away; the next best cells are one step from it.
  UnitRef lurker = feral({10, 4}, FeralBehavior::passive, unitCard("Lurker"));
  lurker->addStatusEffect(kGrassLurkerStatus);
  // (9, 3) and (10, 2) both take two steps and both leave one step to the bush; the one on the
  // earlier row is chosen.
  expectMove(decide(lurker), {9, 3});
  EXPECT_TRUE(logged("[Berserk]   No targets visible, lurking toward grass at Position(9, 3)"));
}

TEST_F(BerserkDecisions, AGrassLurkerSkipsABushSomeoneStandsIn) {
  match.neutral({9, 2}, unitCard("Squatter"));
  // The next free bush is (5, 2), seven cells away: the lurker heads up instead.
  UnitRef lurker = feral({10, 4}, FeralBehavior::passive, unitCard("Lurker"));
  lurker->addStatusEffect(kGrassLurkerStatus);
  // From (8, 4) the bush at (5, 2) is 3 + 2 = 5 cells away. (9, 3) would leave 4 + 1 = 5 as well,
  // and again the earlier row wins.
  expectMove(decide(lurker), {8, 4});
}

// --- Wandering and waiting -------------------------------------------------------------------------

TEST_F(BerserkDecisions, AUnitHemmedInWaits) {
  // With move 1 only the four sides count, and each is closed: two by terrain, two by units. A
  // unit of its own side blocks as much as an enemy, and the enemy is not marked as seen, so it
  // cannot be attacked either.
  UnitRef brute = berserk(Player::player1, {10, 5}, unitCard("Brute").move(1));
  match.terrain({{9, 5}, {10, 4}}, TileType::blocked);
  match.unit(Player::player1, {10, 6});
  match.unit(Player::player2, {11, 5});
  expectWait(decide(brute));
  EXPECT_TRUE(logged("[Berserk]   No valid action available"));
}

TEST_F(BerserkDecisions, WithMoveOneOnlyTheFourSidesAreCandidates) {
  // The diagonal (9, 6) is nearer to player 1's goal (0, 7) but two steps away.
  UnitRef brute = berserk(Player::player1, {10, 5}, unitCard("Brute").move(1));
  // (9, 5) is 9 + 2 = 11 cells from the goal. (10, 6) is also 11 away, with 10 + 1, but comes
  // later in the scan.
  expectMove(decide(brute), {9, 5});
}

// The unit's own cell is not among the candidates, so standing on the goal gives a step away from
// it and not a wait.
TEST_F(BerserkDecisions, AUnitOfPlayerTwoAtItsGoalStillSteps) {
  UnitRef brute = berserk(Player::player2, {14, 7});
  expectMove(decide(brute), {13, 7});
  EXPECT_TRUE(logged("[Berserk]   No targets visible, moving toward Position(14, 7)"));
}

// Both flags are needed for this result: with hasAttacked alone the unit would still move, as the
// earlier test shows.
TEST_F(BerserkDecisions, AUnitThatHasMovedAndAttackedWaits) {
  UnitRef brute = berserk(Player::player1, {10, 5});
  brute->hasMoved = true;
  brute->hasAttacked = true;
  expectWait(decide(brute));
}

// --- Random wandering and the match seed -----------------------------------------------------------

// A grass lurker with no bush left on the board wanders at random: the only draws of the system.
UnitRef lurkerOnBareBoard(TestMatch& match) {
  // Clearing the bush upgrades leaves the lurker without a bush to head for, which is what opens
  // the random branch. Move 1 limits it to the four cells beside (10, 4).
  for (const Position& cell : kDefaultBushCells) match.tile(cell).upgrade.reset();
  UnitRef lurker = match.neutral({10, 4}, unitCard("Lurker").move(1));
  lurker->feralBehavior = FeralBehavior::passive;
  lurker->addStatusEffect(kGrassLurkerStatus);
  return lurker;
}

// The probe starts from the same seed and purpose as the match's berserk generator and repeats the
// expected draws: one nextDouble, then nextInt(4) only at 0.7 or above. Comparing the generators
// afterwards reveals a draw too many or too few, which the chosen cell alone could hide.
TEST(BerserkWandering, DrawsFromTheGeneratorItWasGiven) {
  // From (10, 4) with move 1 the candidates, in scan order, are the four sides; seven times in ten
  // it takes the one nearest the centre (7, 7), else one drawn at random.
  const std::vector<Position> candidates{{9, 4}, {10, 3}, {10, 5}, {11, 4}};
  bool sawCentre = false;
  bool sawRandom = false;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    TestMatch match({.seed = seed});
    UnitRef lurker = lurkerOnBareBoard(match);
    BerserkSystem system(match->context().generators().berserk);
    Random probe = Random::derive(seed, kBerserkRandomPurpose);

    // (9, 4) is 2 + 3 = 5 cells from the centre. (10, 5) is as near with 3 + 2, but stands later
    // in the scan order.
    Position expected{9, 4};
    if (probe.nextDouble() >= 0.7) {
      // The draw is an index into the scan order, so a different order of candidates would turn
      // the same seed into another cell. It may also land on (9, 4) again.
      expected = candidates[static_cast<std::size_t>(probe.nextInt(4))];
      sawRandom = true;
    } else {
      sawCentre = true;
    }
    const BerserkActionResult result = system.decideAction(*lurker, match.state());
    EXPECT_EQ(result.moveTarget, expected) << "seed " << seed;
    EXPECT_EQ(system.random, probe) << "seed " << seed;
  }
  // Without these two checks the loop could pass while the seeds exercised only one of the
  // branches.
  EXPECT_TRUE(sawCentre);
  EXPECT_TRUE(sawRandom);
}

// Targets are kept as instance ids because two runs build separate matches, whose unit references
// point to different objects even when the choices agree.
struct Choice {
  BerserkActionType type;
  std::optional<Position> cell;
  std::optional<std::string> targetId;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// Every choice of a short battle: a berserk unit facing two enemies and a wandering lurker.
std::vector<Choice> playChoices(std::uint64_t seed) {
  // The actions are not applied, so both units face the same board in each of the 12 turns, and a
  // change in the choices comes from the random draws. Each turn adds the brute's choice and then
  // the lurker's, 24 in all.
  TestMatch match({.seed = seed});
  UnitRef lurker = lurkerOnBareBoard(match);
  UnitRef brute = match.unit(Player::player1, {12, 5}, unitCard("Brute"));
  brute->addStatusEffect(kBerserkStatus);
  for (const Position cell : {Position{12, 8}, Position{11, 9}}) {
    match.unit(Player::player2, cell, unitCard("Enemy"));
    match->visiblePositions[Player::player1].insert(cell);
  }
  BerserkSystem system(match->context().generators().berserk);
  std::vector<Choice> choices;
  for (int turn = 0; turn < 12; ++turn) {
    for (const UnitRef& unit : {brute, lurker}) {
      const BerserkActionResult result = system.decideAction(*unit, match.state());
      choices.push_back(Choice{result.type, result.moveTarget,
                               result.attackTarget ? std::optional(result.attackTarget->instanceId) : std::nullopt});
    }
  }
  return choices;
}

TEST(BerserkSeed, TwoRunsWithTheSameSeedPickTheSameTargetsAndCells) {
  for (const std::uint64_t seed : {1u, 7u, 42u}) {
    const std::vector<Choice> first = playChoices(seed);
    EXPECT_EQ(playChoices(seed), first) << "seed " << seed;
    ASSERT_FALSE(first.empty());
    // The first entry is the brute's. It stands at (12, 5) with an enemy at (12, 8), three cells
    // away, so it can walk two and attack. This keeps the comparison from passing on runs in which
    // nothing but waiting happens.
    EXPECT_EQ(first.front().type, BerserkActionType::moveAndAttack);
  }
  // The seed, not the run, decides where the lurker wanders.
  EXPECT_NE(playChoices(1), playChoices(2));
}

}  // namespace
}  // namespace zv
