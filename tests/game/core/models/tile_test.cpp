/*
 * Checks the rules kept by a single board tile: when it waterlogs, how many traps it holds and for
 * whom, and how its upgrades lose and regain hit points. The trap tests share a fixture with an
 * empty tile and fill it through one helper, varying owner and id. The last tests fix the JSON and
 * the enum names, where order and spelling must match exactly.
 */
#include "game/core/models/tile.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>

namespace zv {
namespace {

struct WaterloggingCase {
  TileType type;
  std::optional<TileUpgrade> upgrade;
  bool waterlogged;
  // Joins terrain and upgrade, because rows with the same terrain differ just in what lies on it.
  friend void PrintTo(const WaterloggingCase& c, std::ostream* out) {
    *out << kTileTypeTable.name(c.type) << (c.upgrade ? " under " + c.upgrade->type : "");
  }
};

class TileWaterlogging : public ::testing::TestWithParam<WaterloggingCase> {};

TEST_P(TileWaterlogging, FollowsTheTerrainUnlessAWoodBridgeSpansIt) {
  const auto& c = GetParam();
  Tile tile({7, 3}, c.type);
  tile.upgrade = c.upgrade;
  EXPECT_EQ(tile.causesWaterlogged(), c.waterlogged) << kTileTypeTable.textForm(c.type);
}

// The river row with a bush still waterlogs, so it takes the wood bridge in particular, not just
// any upgrade, to keep a tile dry. Bridge as a terrain type is dry without an upgrade, and coast
// counts as water.
INSTANTIATE_TEST_SUITE_P(Cases, TileWaterlogging,
                         ::testing::Values(WaterloggingCase{TileType::river, std::nullopt, true},
                                           WaterloggingCase{TileType::river, TileUpgrade::woodBridge(), false},
                                           WaterloggingCase{TileType::river, TileUpgrade::bush(), true},
                                           WaterloggingCase{TileType::water, std::nullopt, true},
                                           WaterloggingCase{TileType::ocean, std::nullopt, true},
                                           WaterloggingCase{TileType::riverOcean, std::nullopt, true},
                                           WaterloggingCase{TileType::coast, std::nullopt, true},
                                           WaterloggingCase{TileType::coast, TileUpgrade::woodBridge(), false},
                                           WaterloggingCase{TileType::bridge, std::nullopt, false},
                                           WaterloggingCase{TileType::grass, std::nullopt, false},
                                           WaterloggingCase{TileType::bush, std::nullopt, false},
                                           WaterloggingCase{TileType::hazard, std::nullopt, false}),
                         zv::test::printedName);

// Card id and name are the same for each trap, so the tests tell traps apart by owner and id.
TileTrap tileTrapOf(Player owner, std::string id) {
  TileTrap trap;
  trap.id = std::move(id);
  trap.cardId = "trap_card";
  trap.cardName = "Snare";
  trap.owner = owner;
  return trap;
}

class TileTraps : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no trap carries over from one to the
  // next.
  Tile tile{Position{4, 4}};
};

TEST_F(TileTraps, HoldAtMostOneTrapPerOwner) {
  EXPECT_TRUE(tile.addTrap(tileTrapOf(Player::player1, "trap_1")));
  // A second trap of the same owner is refused rather than replacing the first: the list keeps one
  // entry, and it is still trap_1.
  EXPECT_FALSE(tile.addTrap(tileTrapOf(Player::player1, "trap_2")));
  ASSERT_EQ(tile.traps.size(), 1u);
  EXPECT_EQ(tile.traps[0].id, "trap_1");
  EXPECT_TRUE(tile.addTrap(tileTrapOf(Player::player2, "trap_3")));
  ASSERT_EQ(tile.traps.size(), 2u);
  EXPECT_EQ(tile.traps[1].id, "trap_3");
  EXPECT_TRUE(tile.hasTrap());
}

TEST_F(TileTraps, CountAsEnemyOnlyWhenSomeoneElseSetThem) {
  EXPECT_FALSE(tile.hasEnemyTrap(Player::player1));
  tile.addTrap(tileTrapOf(Player::player1, "trap_1"));
  // A player's own trap is no enemy trap, so the answer depends on who asks. With one trap from
  // each side, both players get true.
  EXPECT_FALSE(tile.hasEnemyTrap(Player::player1));
  EXPECT_TRUE(tile.hasEnemyTrap(Player::player2));
  tile.addTrap(tileTrapOf(Player::player2, "trap_2"));
  EXPECT_TRUE(tile.hasEnemyTrap(Player::player1));
}

TEST_F(TileTraps, RemoveByOwnerOrIdAndLeaveTheRestInOrder) {
  tile.addTrap(tileTrapOf(Player::player1, "trap_1"));
  // A copy by value, so that the list can be compared after two removals that find nothing. Both
  // return nullopt and must leave the traps as they were.
  const auto before = tile.traps;
  EXPECT_EQ(tile.removeTrap(Player::player2), std::nullopt);
  EXPECT_EQ(tile.removeTrapById("trap_9"), std::nullopt);
  EXPECT_EQ(tile.traps, before);

  tile.addTrap(tileTrapOf(Player::player2, "trap_2"));
  const auto removed = tile.removeTrap(Player::player1);
  // ASSERT stops the test here on failure, because the next line dereferences the optional.
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->id, "trap_1");
  ASSERT_EQ(tile.traps.size(), 1u);
  EXPECT_EQ(tile.getTrapForPlayer(Player::player1), nullptr);

  // Removal by id needs no owner. The trap comes back by value, so its fields can still be read
  // once the tile no longer holds it.
  const auto byId = tile.removeTrapById("trap_2");
  ASSERT_TRUE(byId.has_value());
  EXPECT_EQ(byId->owner, Player::player2);
  EXPECT_FALSE(tile.hasTrap());
}

TEST_F(TileTraps, LetTheRevealRuleMarkATrapInPlace) {
  tile.addTrap(tileTrapOf(Player::player2, "trap_1"));
  // The pointer must lead to the trap stored in the tile, not to a copy, or the flag set through
  // it would be lost.
  TileTrap* trap = tile.getTrapForPlayer(Player::player2);
  ASSERT_NE(trap, nullptr);
  trap->isRevealed = true;
  EXPECT_TRUE(tile.traps[0].isRevealed);
}

TEST(TileUpgrade, WoodBridgeLosesHitPointsWithinZeroAndItsMaximum) {
  TileUpgrade bridge = TileUpgrade::woodBridge();
  EXPECT_EQ(bridge.hp, 8);
  EXPECT_EQ(bridge.maxHp, 8);
  EXPECT_EQ(bridge.owner, std::nullopt);
  // takeDamage returns whether the upgrade is used up: 8 - 3 = 5 gives false, and 5 - 5 = 0 gives
  // true.
  EXPECT_FALSE(bridge.takeDamage(3));
  EXPECT_EQ(bridge.hp, 5);
  EXPECT_TRUE(bridge.takeDamage(5));
  EXPECT_EQ(bridge.hp, 0);

  TileUpgrade fresh = TileUpgrade::woodBridge(Player::player1);
  EXPECT_EQ(fresh.owner, Player::player1);
  // Damage beyond what is left stops at zero: 20 against 8 leaves 0, not -12.
  EXPECT_TRUE(fresh.takeDamage(20));
  EXPECT_EQ(fresh.hp, 0);
}

TEST(TileUpgrade, NegativeDamageRepairsUpToTheMaximum) {
  TileUpgrade bush = TileUpgrade::bush();
  EXPECT_EQ(bush.hp, 5);
  // The bush goes from 5 to 1. Damage of -2 then brings it to 3, and -100 is capped at the maximum
  // of 5.
  bush.takeDamage(4);
  EXPECT_FALSE(bush.takeDamage(-2));
  EXPECT_EQ(bush.hp, 3);
  EXPECT_FALSE(bush.takeDamage(-100));
  EXPECT_EQ(bush.hp, 5);
  // The largest int checks that extreme damage also ends at 0 instead of wrapping round to a
  // positive value.
  EXPECT_TRUE(bush.takeDamage(std::numeric_limits<int>::max()));
  EXPECT_EQ(bush.hp, 0);
}

TEST(TileUpgrade, NamesItselfForThePlayer) {
  EXPECT_EQ(TileUpgrade::woodBridge().displayName(), "Wood Bridge");
  EXPECT_EQ(TileUpgrade::bush().displayName(), "Bush");
  // A type without a name of its own gets its underscores turned into spaces and keeps its lower
  // case. The next line has two underscores, so replacing just the first would fail.
  EXPECT_EQ((TileUpgrade{"two_words", std::nullopt, 1, 1}).displayName(), "two words");
  EXPECT_EQ((TileUpgrade{"stone_wall_ruin", std::nullopt, 1, 1}).displayName(), "stone wall ruin");
}

TEST(TileTrap, WritesEveryKeyInOrderWithTheOwnerAsANumber) {
  TileTrap trap = tileTrapOf(Player::player2, "trap_4");
  trap.trapType = TrapType::magical;
  trap.triggerTypes = {TrapTriggerType::onMove, TrapTriggerType::onSpellCast};
  trap.targetMode = TrapTargetMode::any;
  trap.placedTurn = 3;
  trap.effects = {Json{{"trigger", "on_trap"}, {"effect", "damage"}, {"value", 2}}};
  trap.cost = 1;
  const Json json = trap.toJson();
  // Comparing the dumped text checks order, names and number formats at once. The owner is written
  // as 2 for player2, and allowedTileTypes is absent as long as it is not set.
  EXPECT_EQ(json.dump(),
            R"({"id":"trap_4","cardId":"trap_card","cardName":"Snare","owner":2,"trapType":"magical",)"
            R"("triggerTypes":["onMove","onSpellCast"],"targetMode":"any","isRevealed":false,"placedTurn":3,)"
            R"("persistsAfterTrigger":false,"effects":[{"trigger":"on_trap","effect":"damage","value":2}],"cost":1})");

  trap.owner = Player::player1;
  trap.allowedTileTypes = std::vector<TileType>{TileType::stoneFloor, TileType::riverOcean};
  const Json restricted = trap.toJson();
  EXPECT_EQ(restricted["owner"], 1);
  // Two plain strings in braces make a JSON array, not an object, so this compares with a list of
  // terrain names.
  EXPECT_EQ(restricted["allowedTileTypes"], (Json{"stoneFloor", "riverOcean"}));
  // Once set, the key takes its place just before isRevealed instead of being appended at the end.
  EXPECT_EQ(std::next(restricted.find("allowedTileTypes")).key(), "isRevealed");
}

TEST(TileEnums, PrintAsEnumDotValueAndParseOnlyExactValueNames) {
  EXPECT_EQ(kTileTypeTable.textForm(TileType::riverOcean), "TileType.riverOcean");
  EXPECT_EQ(kPlayerTable.textForm(Player::player2), "Player.player2");
  EXPECT_EQ(kTrapTriggerTypeTable.textForm(TrapTriggerType::onPhaseEnd), "TrapTriggerType.onPhaseEnd");
  // Trap cards name their triggers, targets and terrain by value name, with fixed fallbacks.
  EXPECT_EQ(kTrapTriggerTypeTable.parseOr("onAttack", TrapTriggerType::onMove), TrapTriggerType::onAttack);
  // Parsing is by exact value name: the snake-case spelling is not recognised and yields the
  // fallback.
  EXPECT_EQ(kTrapTriggerTypeTable.parseOr("on_attack", TrapTriggerType::onMove), TrapTriggerType::onMove);
  // The fallback differs from the expected value, so a failed parse could not pass unnoticed.
  EXPECT_EQ(kTrapTargetModeTable.parseOr("own", TrapTargetMode::opponent), TrapTargetMode::own);
  EXPECT_EQ(kTileTypeTable.parseOr("stone_floor", TileType::grass), TileType::grass);
}

}  // namespace
}  // namespace zv
