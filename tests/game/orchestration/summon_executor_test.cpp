/*
 * Checks SummonExecutor against a small match: which cells it offers for a card, why it refuses a
 * cell, and what a placement does to the board, messages, logs and animations. The fixture joins
 * the executor, the chain controller and the socket system to one match state, and its hooks
 * append what they receive to lists the tests read afterwards. A typical test sets up units and
 * castles through the match builder, makes a placement or asks about a cell, then compares state.
 * Validation and placement return an empty optional on success and the refusal text otherwise. An
 * arrival stays open until a test calls finish on the recording animator, which separates
 * immediate effects from delayed ones.
 */
#include "game/orchestration/summon_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/chain/chain_controller.h"
#include "game/chain/continuous_socket_system.h"
#include "game/core/models/socketed_card.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"
#include "support/recording_animator.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::castleCard;
using test::matchSnapshot;
using test::RecordingAnimator;
using test::RecordingVfxPlayer;
using test::unitCard;

// Goes on castles in these tests. With amount 2, a unit of 5 hp placed next to its owner's castle
// ends with both hp and maxHp at 7.
CardEffect summonBonus(int amount) {
  return CardEffect{.trigger = "passive", .effect = "summon_bonus_hp", .value = amount};
}

// The list is compared with the material of the card to be placed: a builder of wood and stone
// serves a wood card, a builder of stone alone does not.
CardEffect builderOf(std::vector<std::string> materials) {
  return CardEffect{.trigger = "passive", .effect = "builder", .valueMap = Json{{"materials", materials}}};
}

// A dock: built by builders of wood, on river cells only.
CardRef dockCard() {
  // The terrain list takes the place of the deployment zone: (7, 4) lies far outside player 1's
  // rows 12 to 14 and can still be offered for this card.
  return unitCard("Dock").structure().card([](CardModel& card) { card.material = "wood"; }).stats([](CardStats& stats) {
    stats.placementTerrain = std::vector<std::string>{"river"};
  });
}

// Both ends are included and rows come before columns, so cells(12, 14, 5, 9) yields 15 cells from
// (12, 5) to (14, 9). The order matters because the results are compared as vectors.
std::vector<Position> cells(int firstRow, int lastRow, int firstCol, int lastCol) {
  std::vector<Position> out;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int col = firstCol; col <= lastCol; ++col) out.push_back({row, col});
  return out;
}

class SummonExecutorTest : public test::MatchTest {
 protected:
  SummonExecutorTest() {
    // Neither the chain nor the socket system receives a state when constructed, so both are
    // pointed at the match the executor works on before a test can place anything.
    chain.setGameState(&match.state());
    sockets.gameState = &match.state();
    // Keeping every call, not just the last, lets a test compare the whole list and so catch a
    // summon that is announced twice.
    chain.onUnitSummonedHook = [this](const UnitRef& unit, const CardRef&) { summoned.push_back(unit); };
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onRecalculateAuras = [this] { ++auraRecalculations; };
    executor.getPlayerName = [](Player player) { return player == Player::player1 ? "Alice" : "Bob"; };
  }

  // Compares whole messages, not parts of them. A negative check therefore rules out only that
  // exact wording, and must be kept in step with the text.
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  std::size_t glowCount() const {
    return static_cast<std::size_t>(std::count_if(vfx.calls.begin(), vfx.calls.end(),
                                                  [](const auto& call) { return call.effectId == "buff_hp_glow"; }));
  }

  VirtualScheduler scheduler;
  ChainController chain{scheduler};
  ContinuousSocketSystem sockets;
  RecordingVfxPlayer vfx;
  RecordingAnimator animator;
  // Members are built in declaration order, so everything passed here has to stay declared above
  // this line; the match comes from the base class and exists before them.
  SummonExecutor executor{match.state(), chain, sockets, &vfx, &animator};
  std::vector<UnitRef> summoned;
  std::vector<std::string> logLines;
  int auraRecalculations = 0;
};

// --- Cells to offer ------------------------------------------------------------------------------

struct ZoneCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold only characters
  // that GoogleTest accepts in names.
  const char* name;
  Player player;
  int width;
  int height;
  std::vector<Position> expected;
  // GoogleTest finds this through argument-dependent lookup and prints the case name on failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }
};

class DeploymentZoneTest : public SummonExecutorTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(DeploymentZoneTest, AnEmptyBoardOffersTheCellsWhereTheWholeFootprintFitsInScanOrder) {
  const ZoneCase& param = GetParam();
  EXPECT_EQ(executor.getValidPlacementPositions(*unitCard().size(param.width, param.height).build(), param.player),
            param.expected);
}

// The zone spans five columns, 5 to 9, and three rows. A 3 × 3 footprint is centred on its
// position, so only row 13 and columns 6 to 8 keep it inside: (13, 6) covers rows 12 to 14 and
// columns 5 to 7. A 2 × 1 footprint reaches one column to the right, which rules out column 9.
INSTANTIATE_TEST_SUITE_P(SummonExecutor, DeploymentZoneTest,
                         ::testing::Values(ZoneCase{"SingleCellPlayer1", Player::player1, 1, 1, cells(12, 14, 5, 9)},
                                           ZoneCase{"SingleCellPlayer2", Player::player2, 1, 1, cells(0, 2, 5, 9)},
                                           ZoneCase{"ThreeByThreePlayer1", Player::player1, 3, 3, cells(13, 13, 6, 8)},
                                           ZoneCase{"ThreeByThreePlayer2", Player::player2, 3, 3, cells(1, 1, 6, 8)},
                                           ZoneCase{"TwoByOnePlayer1", Player::player1, 2, 1, cells(12, 14, 5, 8)}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

TEST_F(SummonExecutorTest, AnOccupiedZoneCellIsNotOfferedAndTheDebugLineNamesIt) {
  match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  // The call below names no player, so the side to place for is settled here.
  match->currentPlayer = Player::player1;

  const std::vector<Position> offered = executor.getValidPlacementPositions(*unitCard().build());

  // Three rows of five columns make 15 cells, less the one under the knight.
  EXPECT_EQ(offered.size(), 14u);
  EXPECT_EQ(std::find(offered.begin(), offered.end(), Position{12, 7}), offered.end());
  ASSERT_FALSE(logLines.empty());
  // Calling rfind with position 0 tests for a prefix, which leaves the rest of the long position
  // list out of the comparison.
  EXPECT_EQ(logLines.back().rfind("[SummonExecutor] getValidPlacementPositions: player=Player.player1, multiTile=1x1, "
                                  "zone occupied: [(12,7)=Knight], valid: 14 positions: [Position(12, 5), ",
                                  0),
            0u)
      << logLines.back();
}

TEST_F(SummonExecutorTest, ABuilderCardIsOfferedOnlyTheFreeVisibleTerrainCellsNextToABuilderOfItsMaterial) {
  match.seesEverything(Player::player1);
  // (8, 4): the river above it is offered; grass left, right and below is not.
  match.unit(Player::player1, {8, 4}, unitCard("Carpenter").effect(builderOf({"wood", "stone"})));
  // (8, 6): the river cell above it carries a wood bridge.
  match.unit(Player::player1, {8, 6}, unitCard("Second Carpenter").effect(builderOf({"wood"})));
  // A builder of stone only, and an enemy builder of wood, offer nothing.
  match.unit(Player::player1, {8, 10}, unitCard("Mason").effect(builderOf({"stone"})));
  match.unit(Player::player2, {6, 12}, unitCard("Enemy Carpenter").effect(builderOf({"wood"})));

  // The bridge rules out (7, 6), and neither the mason nor the enemy carpenter adds a cell, so one
  // position is left.
  EXPECT_EQ(executor.getValidPlacementPositions(*dockCard(), Player::player1), (std::vector<Position>{{7, 4}}));
}

TEST_F(SummonExecutorTest, ABuilderCardWithoutABuilderIsOfferedNothingAndEachCellIsRefusedWithItsReason) {
  match.seesEverything(Player::player1);
  EXPECT_TRUE(executor.getValidPlacementPositions(*dockCard(), Player::player1).empty());
  EXPECT_EQ(executor.validateUnitPosition({7, 4}, *dockCard()), "Must place adjacent to a builder unit");
  // This cell has neither river nor a builder beside it. The terrain reason is the one reported,
  // so it takes precedence over the missing builder.
  EXPECT_EQ(executor.validateUnitPosition({12, 7}, *dockCard()), "Must place on a valid water tile");

  match.unit(Player::player1, {8, 6}, unitCard("Carpenter").effect(builderOf({"wood"})));
  // The carpenter now stands directly below this cell, so the builder rule is met and the bridge
  // alone is the reason.
  EXPECT_EQ(executor.validateUnitPosition({7, 6}, *dockCard()), "Cannot place on a bridge");
  match.removeTile({7, 5});
  // A cell whose tile is gone gets the same answer as one with the wrong terrain.
  EXPECT_EQ(executor.validateUnitPosition({7, 5}, *dockCard()), "Must place on a valid water tile");
}

TEST_F(SummonExecutorTest, AnOrdinaryCellIsCheckedForTheBoardItsOccupantAndTheDeploymentZone) {
  match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  // Rows 15 and -1 lie just past either edge of the board, while column 7 is valid, so the row
  // alone causes the refusal.
  EXPECT_EQ(executor.validateUnitPosition({15, 7}, *unitCard().build()), "Invalid position");
  EXPECT_EQ(executor.validateUnitPosition({-1, 7}, *unitCard().build()), "Invalid position");
  EXPECT_EQ(executor.validateUnitPosition({12, 7}, *unitCard().build()), "Position occupied");
  EXPECT_EQ(executor.validateUnitPosition({11, 7}, *unitCard().build()),
            "Can only place units in your deployment zone");
  EXPECT_EQ(executor.validateUnitPosition({1, 7}, *unitCard().build()), "Can only place units in your deployment zone");
  EXPECT_EQ(executor.validateUnitPosition({12, 6}, *unitCard().build()), std::nullopt);
  // Row 1 belongs to player 2's zone. The cell refused above is accepted once the turn changes,
  // which shows that the zone follows the current player.
  match->currentPlayer = Player::player2;
  EXPECT_EQ(executor.validateUnitPosition({1, 7}, *unitCard().build()), std::nullopt);
}

// --- The placement after a cast ------------------------------------------------------------------

TEST_F(SummonExecutorTest, APlacementNextToTheOwnCastleGainsItsBonusAndGlowsOnlyOnceTheArrivalHasEnded) {
  match.castle(Player::player1, {13, 7}, castleCard("Keep").effect(summonBonus(2)));
  match->actionLog = std::make_shared<GameActionLog>();
  const CardRef knight = unitCard("Knight").hp(5).passive("flying");

  // One row up and one column left of the castle's position still counts as next to it.
  ASSERT_EQ(executor.placeUnitAfterCast(knight, {12, 6}), std::nullopt);

  const UnitRef unit = match->unitAt({12, 6});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->instanceId.rfind("player1_unit_", 0), 0u);
  EXPECT_EQ(unit->owner, Player::player1);
  // The bonus raises the maximum along with the current value, 5 + 2 = 7 for both, so the unit
  // does not start above its maximum.
  EXPECT_EQ(unit->hp, 7);
  EXPECT_EQ(unit->maxHp(), 7);
  EXPECT_TRUE(unit->hasFlying());
  EXPECT_TRUE(hasMessage("Keep grants +2 HP to summoned unit"));
  // Reading the last message also fixes the order: the castle's grant is reported before the
  // placement.
  EXPECT_EQ(match->messages.back(), "Alice placed Knight at Position(12, 6)");
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "[Summon] Knight gained +2 HP from Keep"), logLines.end());
  ASSERT_EQ(match->actionLog->size(), 1u);
  EXPECT_EQ(match->actionLog->actions().front().details, "at (12, 6)");
  EXPECT_EQ(summoned, std::vector<UnitRef>{unit});
  EXPECT_EQ(auraRecalculations, 1);

  ASSERT_EQ(animator.plays.size(), 1u);
  EXPECT_EQ(animator.plays[0].kind, "summon");
  // The placement has returned, but the arrival is still open. The glow may appear only after
  // finish ends the first recorded play.
  EXPECT_EQ(glowCount(), 0u);
  animator.finish(0);
  ASSERT_EQ(glowCount(), 1u);
  EXPECT_EQ(vfx.calls.back().target, (Position{12, 6}));
  EXPECT_EQ(vfx.calls.back().targetUnitId, unit->instanceId);
}

TEST_F(SummonExecutorTest, APlacementNextToTheEnemyCastleGainsNothingAndDoesNotGlow) {
  match->currentPlayer = Player::player2;
  match.castle(Player::player1, {3, 7}, castleCard("Enemy Keep").effect(summonBonus(2)));

  ASSERT_EQ(executor.placeUnitAfterCast(unitCard("Raider").hp(5), {2, 7}), std::nullopt);

  EXPECT_EQ(match->unitAt({2, 7})->hp, 5);
  EXPECT_FALSE(hasMessage("Enemy Keep grants +2 HP to summoned unit"));
  // The arrival has to end first, since a glow would not show before that and the zero count would
  // prove nothing.
  animator.finish(0);
  EXPECT_EQ(glowCount(), 0u);
  EXPECT_EQ(match->messages.back(), "Bob placed Raider at Position(2, 7)");
}

TEST_F(SummonExecutorTest, AStructureCardPlacedAfterACastIsAnOrdinaryUnitThatBlocksNothing) {
  ASSERT_EQ(executor.placeUnitAfterCast(unitCard("Watchtower").structure(), {12, 8}), std::nullopt);
  const UnitRef tower = match->unitAt({12, 8});
  ASSERT_NE(tower, nullptr);
  // The structure mark on the card does not carry over to the unit's category or to its blocking
  // flags.
  EXPECT_EQ(tower->category, UnitCategory::unit);
  EXPECT_FALSE(tower->blocksMovement);
  EXPECT_FALSE(tower->blocksVision);
}

TEST_F(SummonExecutorTest, ARefusedCellChangesNothingAndLeavesTheIdCounterAlone) {
  match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  const Json before = matchSnapshot(match.state());
  // Compared separately from the snapshot: a refusal that used up a number would shift the ids of
  // units created later.
  const int counter = match->instanceCounter();

  EXPECT_EQ(executor.placeUnitAfterCast(unitCard(), {12, 7}), "Position occupied");
  EXPECT_EQ(executor.placeUnitAfterCast(unitCard(), {11, 7}), "Can only place units in your deployment zone");

  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_EQ(match->instanceCounter(), counter);
  EXPECT_TRUE(summoned.empty());
  EXPECT_TRUE(animator.plays.empty());
}

TEST_F(SummonExecutorTest, AFootprintTheBoardRefusesFailsBeforeTheCastleBonusIsGranted) {
  match.castle(Player::player1, {14, 4}, castleCard("Keep").effect(summonBonus(2)));
  // The giant's 3 × 3 footprint around (13, 5) reaches column 4, where the castle stands.
  const Json before = matchSnapshot(match.state());

  // The centre cell is free and inside the zone, so the refusal comes from fitting the whole
  // footprint and carries its own text.
  EXPECT_EQ(executor.placeUnitAfterCast(unitCard("Giant").size(3, 3), {13, 5}), "Failed to place unit");

  EXPECT_EQ(matchSnapshot(match.state()), before);
  // A bonus granted before the board check would leave this message behind even though no unit
  // arrived.
  EXPECT_FALSE(hasMessage("Keep grants +2 HP to summoned unit"));
  EXPECT_TRUE(summoned.empty());
  EXPECT_EQ(auraRecalculations, 0);
}

TEST_F(SummonExecutorTest, AFaceUpContinuousSocketReachesTheNewUnitAtOnce) {
  CardModel banner{.id = "socket_banner", .name = "War Banner", .type = "socket"};
  banner.effects.push_back(CardEffect{.trigger = "passive",
                                      .effect = "modify_stat",
                                      .target = "all_friendly_non_structures",
                                      .value = 2,
                                      .stat = "atk"});
  banner.socketConfig = ZephynSocketConfig{.oneShot = false};
  // The socket goes straight into the slot without any event, so the bonus below can only come
  // from the placement.
  match.player(Player::player1).socketSlots[0] =
      std::make_shared<SocketedCard>(makeCardRef(std::move(banner)), socketedCardId(Player::player1, 0, 1),
                                     SocketedCardOptions{.isEnabled = true, .isFaceUp = true}, Player::player1, 0, 1);

  ASSERT_EQ(executor.placeUnitAfterCast(unitCard("Knight").atk(3), {12, 5}), std::nullopt);

  // Socket bonuses are held in their own entry, so the value is 2 and not the total of 3 + 2.
  EXPECT_EQ(match->unitAt({12, 5})->bonuses[BonusSource::socket].atk, 2);
}

TEST_F(SummonExecutorTest, AMatchWithoutAnActionLogWarnsAndStillSummons) {
  ASSERT_EQ(executor.placeUnitAfterCast(unitCard("Knight"), {12, 5}), std::nullopt);
  const bool warned = std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
    // Only the text before the hash is compared, because the rest depends on the state object.
    return line.rfind("[SummonExecutor] WARNING: structuredLog is NULL when summoning Knight! (gameState hash: ", 0) ==
           0;
  });
  EXPECT_TRUE(warned);
  EXPECT_EQ(summoned.size(), 1u);
}

TEST_F(SummonExecutorTest, AResolvedSummonMakesTheSameUnitAsThePlacementAfterACast) {
  match.castle(Player::player1, {13, 7}, castleCard("Keep").effect(summonBonus(2)));
  const CardRef tower = unitCard("Watchtower").hp(4).structure().passive("flying");

  ASSERT_EQ(executor.placeResolvedSummon(tower, {12, 6}, Player::player1), std::nullopt);

  const UnitRef unit = match->unitAt({12, 6});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->hp, 6);
  EXPECT_TRUE(unit->hasFlying());
  EXPECT_EQ(unit->category, UnitCategory::unit);
  EXPECT_FALSE(unit->blocksMovement);
  // The wording differs from the placement after a cast, which takes the name Alice from
  // getPlayerName.
  EXPECT_EQ(match->messages.back(), "Player 1 summoned Watchtower at Position(12, 6)");
  EXPECT_EQ(summoned, std::vector<UnitRef>{unit});
  animator.finish(0);
  EXPECT_EQ(glowCount(), 1u);
}

TEST_F(SummonExecutorTest, DisposingEndsAGlowStillWaitingForItsArrival) {
  match.castle(Player::player1, {13, 7}, castleCard("Keep").effect(summonBonus(1)));
  ASSERT_EQ(executor.placeUnitAfterCast(unitCard("Knight"), {12, 6}), std::nullopt);
  // Falls between the placement and the end of the arrival, the only span in which the glow is
  // pending.
  executor.dispose();
  animator.finish(0);
  EXPECT_EQ(glowCount(), 0u);
}

}  // namespace
}  // namespace zv
