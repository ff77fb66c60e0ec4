/*
 * Casts one-effect spell cards through a SpellEffectExecutor and checks what the keywords
 * summon_structure, summon_hostile_token and place_tile_upgrade do to the match, the log, the
 * messages and the recorded visual effects. A test builds an effect, cast wraps it in a card and
 * an activation, and the virtual scheduler runs to idle before anything is asserted. The fixture's
 * callbacks gather log lines, state changes and requested token ids in its members, which add up
 * over the casts of one test. The HostileTokenCells tests build their own matches instead, since
 * there the seed is what matters. The last suite runs the failing inputs through one shared body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/core/board/board_layout.h"
#include "game/game_state.h"
#include "game/orchestration/spell_effect_executor.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// The value is Json rather than a string so that a case can pass null, a number or a map where an
// id belongs. The trigger has to be on_play, because the executor skips effects with another
// trigger.
CardEffect summonSpellEffect(std::string keyword, Json value = nullptr) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  return effect;
}

// The card holds exactly one effect, so whatever handler lines a cast leaves in the log belong to
// that effect.
CardRef summonSpellCard(CardEffect effect) {
  CardModel card;
  card.id = "test_summon_spell";
  card.name = "Summon Spell";
  card.type = "spell";
  card.effects = {std::move(effect)};
  return makeCardRef(std::move(card));
}

// The id is the one the structure tests cast with. The autoNova flag is what leads the executor to
// give the placed unit its auto_nova status and its timer; a structure without it gets neither.
CardRef fireTotemToken() {
  return unitCard("Fire Totem").id("token_fire_totem").hp(4).structure().stats([](CardStats& stats) {
    stats.autoNova = true;
  });
}

// Both passives are read back from the placed unit: feral with retaliate_only as its
// feralBehavior, and flying as a status.
CardRef wraithToken() {
  return unitCard("Restless Wraith")
      .id("token_wraith")
      .passive("feral", Json{{"feral_behavior", "retaliate_only"}})
      .passive("flying");
}

// The material is a parameter so that one refund case can place a builder whose material does not
// fit a wood bridge.
CardRef woodBuilder(std::string material = "wood") {
  return unitCard("Carpenter").passive("builder", Json{{"materials", Json::array({std::move(material)})}});
}

// A spell executor over a fresh match with the two token cards registered; every token id asked
// for is recorded.
class SpellSummonTest : public test::MatchTest {
 protected:
  SpellSummonTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onStateChanged = [this] { ++stateChanges; };
    // The id is recorded before the lookup, so unknown ids are counted too. The two cards are read
    // at each call and not when the callback is set, which lets a test replace totem before it
    // casts.
    executor.getTokenCard = [this](const std::string& id) -> CardRef {
      requestedTokens.push_back(id);
      for (const CardRef& token : {totem, wraith})
        if (token->id == id) return token;
      // Null is the answer for an id that neither card carries; the executor turns it into the
      // token-not-found fizzle.
      return nullptr;
    };
  }

  // Running the scheduler to idle means that the spell has finished when this returns, so a test
  // can assert on the final state directly. Without a cell the target position stays unset, which
  // is what a spell without a chosen tile looks like.
  void cast(CardEffect effect, std::optional<Position> cell = std::nullopt, Player caster = Player::player1) {
    executor.startSpellEffects(CardActivation(summonSpellCard(std::move(effect)), caster, CardActivationType::spell,
                                              CardActivationTargets{.targetPosition = cell}));
    scheduler.runUntilIdle();
  }
  // Compares whole messages, including the leading spaces and the arrow, so a partial text does
  // not match.
  bool hasMessage(std::string_view text) const {
    return std::find(match->messages.begin(), match->messages.end(), text) != match->messages.end();
  }
  bool logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  // The lines the spell added after the executor's opening lines.
  std::vector<std::string> handlerLines() const {
    std::vector<std::string> lines;
    // rfind with start 0 tests for a prefix. The executor's own lines have three spaces after the
    // tag, as in "[SpellEffect]   Effects count: 1", while a handler's line such as "[SpellEffect]
    // summon_structure: ..." has one and is kept.
    for (const std::string& line : logLines)
      if (line.rfind("[SpellEffect]   ", 0) != 0 && line.rfind("[SpellEffect] executeSpellEffects", 0) != 0)
        lines.push_back(line);
    return lines;
  }

  // Members are initialised in the order they are declared, so the scheduler and the effect player
  // have to stand above the executor that is built from them.
  VirtualScheduler scheduler;
  RecordingVfxPlayer vfx;
  // The null third and last arguments leave out the hitsplat controller and the pulse sink, which
  // no summon test looks at.
  SpellEffectExecutor executor{match.state(), scheduler, nullptr, &vfx, nullptr, nullptr};
  CardRef totem = fireTotemToken();
  CardRef wraith = wraithToken();
  std::vector<std::string> logLines;
  // Stays empty when a spell fizzles before it looks its token up, which is how a test can tell
  // the order of the checks.
  std::vector<std::string> requestedTokens;
  int stateChanges = 0;
};

// --- Structure tokens --------------------------------------------------------------------------------

TEST_F(SpellSummonTest, StructureTokenIsAUnitOfTheCasterNumberedByTheMatchCounter) {
  // Uses the id of the Fire Totem but has no autoNova flag, so that the test sees a structure with
  // nothing added to it.
  const CardRef plainStructure = unitCard("Barricade").id("token_fire_totem").structure();
  totem = plainStructure;
  // Read before the cast because the expected id is derived from it: with the counter at n, the
  // token becomes player2_token_ followed by n + 1.
  const int counter = match->instanceCounter();

  cast(summonSpellEffect("summon_structure", "token_fire_totem"), Position{4, 3}, Player::player2);

  const UnitRef token = match->unitAt({4, 3});
  ASSERT_TRUE(token);
  EXPECT_EQ(token->instanceId, fmt::format("player2_token_{}", counter + 1));
  EXPECT_EQ(token->owner, Player::player2);
  // Whatever the card's structure flag says, a spell's structure is an ordinary unit.
  EXPECT_EQ(token->category, UnitCategory::unit);
  // No status and no buff, since both come from the autoNova flag that this replacement card
  // lacks.
  EXPECT_TRUE(token->statuses.empty());
  EXPECT_TRUE(token->buffs.empty());
  // Comparing the complete list also rules out a second handler line.
  EXPECT_EQ(handlerLines(),
            std::vector<std::string>{"[SpellEffect] summon_structure: Placed Barricade at Position(4, 3)"});
  EXPECT_TRUE(hasMessage("  → Summoned Barricade at Position(4, 3)"));
  ASSERT_EQ(vfx.calls.size(), 1U);
  // The effect configured no visual effect, so this is the default id for a structure. The next
  // test overrides it.
  EXPECT_EQ(vfx.calls[0].effectId, "summon_structure");
  EXPECT_EQ(vfx.calls[0].target, (Position{4, 3}));
  // The caster sees its new token at once: vision was rebuilt after the placement.
  EXPECT_TRUE(match->isVisibleTo({4, 3}, Player::player2));
  EXPECT_EQ(stateChanges, 1);
}

TEST_F(SpellSummonTest, AutoNovaTokenEruptsAndCarriesItsSelfDestructTimer) {
  // The timer's appliedTurn is expected to repeat this number.
  match->turnNumber = 4;
  CardEffect effect = summonSpellEffect("summon_structure", "token_fire_totem");
  // A vfxId on the effect takes the place of the default summon_structure; the last check of this
  // test depends on it.
  effect.vfx = EffectVFXConfig{.vfxId = "summon_fire"};

  cast(effect, Position{9, 7});

  const UnitRef token = match->unitAt({9, 7});
  ASSERT_TRUE(token);
  EXPECT_TRUE(token->hasStatus("auto_nova"));
  // ASSERT rather than EXPECT, because the reference taken on the next line needs an element to
  // refer to.
  ASSERT_EQ(token->buffs.size(), 1U);
  const BuffDebuffInstance& timer = token->buffs[0];
  EXPECT_EQ(timer.name, "Fire Totem Timer");
  // Only the prefix is fixed; the rest of the id is generated. The next check makes sure that the
  // timer has an id of its own and did not take over that of the unit.
  EXPECT_EQ(timer.id.rfind("buff_", 0), 0U);
  EXPECT_NE(timer.id, token->instanceId);
  EXPECT_EQ(timer.category, BuffDebuffCategory::magical);
  EXPECT_EQ(timer.description, "This totem will self-destruct when the timer expires");
  EXPECT_EQ(timer.sourceCardId, "token_fire_totem");
  EXPECT_EQ(timer.sourceName, "Fire Totem");
  EXPECT_EQ(timer.iconId, "buff_fire_totem_timer");
  EXPECT_EQ(timer.durationMode, DurationMode::battleBased);
  // A timer that was just applied has its whole duration left, so the remaining and the maximum
  // value are both 3.
  EXPECT_EQ(timer.remainingDuration, 3);
  EXPECT_EQ(timer.maxDuration, 3);
  EXPECT_EQ(timer.stacks, 1);
  EXPECT_FALSE(timer.maxStacks);
  EXPECT_FALSE(timer.canBeDispelled);
  EXPECT_TRUE(timer.visibleToEnemy);
  EXPECT_EQ(timer.appliedTurn, 4);
  EXPECT_EQ(timer.expireVfxId, "explosion_fire");
  EXPECT_EQ(timer.onExpireEffect, "destroy_unit");
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "summon_fire");
}

// Pins the order of the checks: the cell is tested first, so a valid token id is never looked up
// when the cell is taken.
TEST_F(SpellSummonTest, OccupiedCellFizzlesBeforeTheTokenIdIsRead) {
  match.unit(Player::player2, {9, 7});
  // Only the units part is compared below, since the fizzle itself adds a message to the match.
  const Json before = matchSnapshot(match.state());

  cast(summonSpellEffect("summon_structure", "token_fire_totem"), Position{9, 7});

  EXPECT_TRUE(requestedTokens.empty());
  EXPECT_TRUE(logged("[SpellEffect] summon_structure: Position occupied (fizzle)"));
  EXPECT_EQ(matchSnapshot(match.state()).at("units"), before.at("units"));
}

// --- Hostile tokens ----------------------------------------------------------------------------------

// A board of stone floor but for a few grass cells: a starting wall cell, a cell next to a wall (the
// gap in player 1's wall row), an occupied cell and one free cell far from every wall.
class HostileTokenBoardTest : public SpellSummonTest {
 protected:
  // The one cell of this board that qualifies, which makes the result of a random choice
  // predictable.
  static constexpr Position kFreeGrass{6, 1};

  HostileTokenBoardTest() {
    // The floor has to be laid before the grass; the other way round it would cover the grass
    // cells again.
    for (int row = 0; row < kDefaultBoardSize; ++row)
      for (int col = 0; col < kDefaultBoardSize; ++col) match.terrain({row, col}, TileType::stoneFloor);
    // Every cell here except kFreeGrass must be turned down. The unit placed on the next line
    // rules out {5, 12}; the others fail because of the starting walls.
    match.terrain({{12, 4}, {11, 7}, {2, 9}, {5, 12}, kFreeGrass}, TileType::grass);
    match.unit(Player::player2, {5, 12});
  }
};

TEST_F(HostileTokenBoardTest, LandsOnlyOnFreeGrassAwayFromTheStartingWalls) {
  // No cell is passed: the executor picks one itself, and here it has a single candidate.
  cast(summonSpellEffect("summon_hostile_token", "token_wraith"));

  const UnitRef token = match->unitAt(kFreeGrass);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->card->name, "Restless Wraith");
  EXPECT_EQ(token->instanceId.rfind("hostile_token_", 0), 0U);
  // A hostile token belongs to neither player, not even to the caster, unlike a structure token.
  EXPECT_FALSE(token->owner);
  EXPECT_EQ(token->feralBehavior, FeralBehavior::retaliateOnly);
  EXPECT_TRUE(token->hasStatus("flying"));
  ASSERT_EQ(vfx.calls.size(), 1U);
  // Default effect id for this keyword, as the effect names none.
  EXPECT_EQ(vfx.calls[0].effectId, "summon_portal_black");
  EXPECT_EQ(vfx.calls[0].target, kFreeGrass);
  EXPECT_EQ(stateChanges, 1);
}

// Casts twice on the same cell, first without and then with a player 1 unit nearby. The two
// messages differ, so the one left over from the first cast cannot satisfy the check after the
// second.
TEST_F(HostileTokenBoardTest, CasterSeesWhereItMaterializedOnlyWithinSight) {
  cast(summonSpellEffect("summon_hostile_token", "token_wraith"));
  EXPECT_TRUE(hasMessage("  → A Restless Specter materialized somewhere on the battlefield..."));
  // The log names the cell and the visibility even when the player's message keeps the place
  // hidden.
  EXPECT_TRUE(
      logged("[SpellEffect] summon_hostile_token: Placed Restless Wraith at Position(6, 1) (visible to "
             "caster: false)"));

  // Without this the only qualifying cell would still be taken and the second cast would fizzle
  // for want of a tile.
  match->removeUnit(match->unitAt(kFreeGrass));
  // Two rows from {6, 1}, close enough for the caster to see that cell.
  match.unit(Player::player1, {8, 1});
  cast(summonSpellEffect("summon_hostile_token", "token_wraith"));
  EXPECT_TRUE(hasMessage("  → A Restless Specter materialized at Position(6, 1)!"));
  EXPECT_TRUE(
      logged("[SpellEffect] summon_hostile_token: Placed Restless Wraith at Position(6, 1) (visible to "
             "caster: true)"));
}

TEST_F(HostileTokenBoardTest, EveryQualifyingCellTakenFizzlesWithNoValidTiles) {
  // Takes the last cell that qualifies. The remaining grass still does not count, so the spell
  // must fizzle and not fall back to a worse cell.
  match.unit(Player::player1, kFreeGrass);
  const Json before = matchSnapshot(match.state());

  cast(summonSpellEffect("summon_hostile_token", "token_wraith"));

  EXPECT_EQ(handlerLines(),
            std::vector<std::string>{"[SpellEffect] summon_hostile_token: No valid grass tiles available"});
  EXPECT_TRUE(hasMessage("  → Haunted Grounds fizzled (no valid tiles)"));
  EXPECT_EQ(matchSnapshot(match.state()).at("units"), before.at("units"));
  EXPECT_TRUE(vfx.calls.empty());
}

// Where the token lands on the built-in board for a match of that seed.
Position hostileTokenCellForSeed(std::uint64_t seed) {
  // Match, scheduler and executor are new for each call, so the draw starts from the seed and not
  // from where an earlier call stopped.
  test::TestMatch match(test::TestMatchOptions{.seed = seed});
  VirtualScheduler scheduler;
  SpellEffectExecutor executor(match.state(), scheduler, nullptr, nullptr, nullptr, nullptr);
  const CardRef wraith = wraithToken();
  // Answers any id with the same card. Capturing by reference works because the scheduler has run
  // to idle before wraith goes out of scope.
  executor.getTokenCard = [&wraith](const std::string&) { return wraith; };
  executor.startSpellEffects(CardActivation(summonSpellCard(summonSpellEffect("summon_hostile_token", "token_wraith")),
                                            Player::player1, CardActivationType::spell, {}));
  scheduler.runUntilIdle();
  const std::vector<UnitRef> neutrals = match->getNeutralUnits();
  // ASSERT cannot be used in a function that returns a value, so the check lets the code go on and
  // the return line has to cope with an empty list.
  EXPECT_EQ(neutrals.size(), 1U);
  return neutrals.empty() ? Position{-1, -1} : neutrals[0]->position;
}

TEST(HostileTokenCells, StayOnGrassAwayFromEveryStartingWallWhateverTheSeed) {
  // Both players' walls go into one list, because a token has to keep away from either side's.
  std::vector<Position> walls = getWallPositions(Player::player1);
  for (const Position& wall : getWallPositions(Player::player2)) walls.push_back(wall);
  // Never cast on; it only supplies the built-in terrain on which the cells are looked up.
  const test::TestMatch board;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Position cell = hostileTokenCellForSeed(seed);
    // Stops the test before the next line would follow a null tile.
    ASSERT_NE(board->getTile(cell), nullptr) << "seed " << seed;
    EXPECT_EQ(board->getTile(cell)->type, TileType::grass) << "seed " << seed;
    // A distance above 1 excludes the wall cell itself and its eight neighbours. With a wall at
    // (12, 4), cell (11, 5) is max(1, 1) = 1 away and fails, while (10, 5) is max(2, 1) = 2 away
    // and passes.
    for (const Position& wall : walls) EXPECT_GT(cell.chebyshevDistanceTo(wall), 1) << "seed " << seed << " " << cell;
  }
}

TEST(HostileTokenCells, OneSeedPlacesTheTokenOnOneCellAndTheMatchGeneratorIsLeftAlone) {
  EXPECT_EQ(hostileTokenCellForSeed(7), hostileTokenCellForSeed(7));

  test::TestMatch match(test::TestMatchOptions{.seed = 7});
  // A copy taken by value, so it keeps the generator's state from before the cast for the
  // comparison at the end.
  const Random matchBefore = match->random();
  const std::uint64_t drawsBefore = match->context().generators().hostileTokens.position();
  VirtualScheduler scheduler;
  SpellEffectExecutor executor(match.state(), scheduler, nullptr, nullptr, nullptr, nullptr);
  const CardRef wraith = wraithToken();
  executor.getTokenCard = [&wraith](const std::string&) { return wraith; };
  executor.startSpellEffects(CardActivation(summonSpellCard(summonSpellEffect("summon_hostile_token", "token_wraith")),
                                            Player::player1, CardActivationType::spell, {}));
  scheduler.runUntilIdle();
  // The position of the separate hostileTokens generator must have moved, which shows that the
  // cell was drawn from it. Equality of the match generator alone would also hold if nothing had
  // been drawn.
  EXPECT_GT(match->context().generators().hostileTokens.position(), drawsBefore);
  EXPECT_EQ(match->random(), matchBefore);
}

// --- Tile upgrades -----------------------------------------------------------------------------------

TEST_F(SpellSummonTest, WoodBridgeBesideTwoOwnBuildersRefundsOneFlowOnce) {
  match.terrain({8, 7}, TileType::river);
  // This builder and the one at {8, 6} each touch {8, 7} along an edge, and either would earn the
  // refund alone. One refund for both takes Flow from 3 to 4; a refund for each would give 5.
  match.unit(Player::player1, {9, 7}, woodBuilder());
  match.unit(Player::player1, {8, 6}, woodBuilder());
  match.player(Player::player1).flow = 3;
  match.player(Player::player1).maxFlow = 10;

  cast(summonSpellEffect("place_tile_upgrade", "wood_bridge"), Position{8, 7});

  EXPECT_EQ(match.tile({8, 7}).upgrade, TileUpgrade::woodBridge(Player::player1));
  EXPECT_EQ(match.player(Player::player1).flow, 4);
  EXPECT_EQ(handlerLines(), (std::vector<std::string>{
                                "[SpellEffect] place_tile_upgrade: Placed Wood Bridge at Position(8, 7)",
                                "[SpellEffect] Builder refund: +1 Flow (now 4)",
                            }));
  // Counted and not just looked up, because a second refund line is exactly what must not appear.
  EXPECT_EQ(std::count(match->messages.begin(), match->messages.end(), "  → Builder refund: +1 Flow"), 1);
  EXPECT_TRUE(hasMessage("  → Placed Wood Bridge at Position(8, 7)"));
  ASSERT_EQ(vfx.calls.size(), 1U);
  EXPECT_EQ(vfx.calls[0].effectId, "summon_structure");
  EXPECT_EQ(stateChanges, 1);
}

// One situation that must not refund. The flow value is both the starting amount and the amount
// expected afterwards.
struct BuilderRefundCase {
  const char* name;
  const char* upgrade;
  std::function<void(test::TestMatch&)> arrange;
  int flow;
  // GoogleTest finds this function by its name and prints the case's name in a failure.
  friend void PrintTo(const BuilderRefundCase& c, std::ostream* out) { *out << c.name; }
};

class BuilderRefunds : public SpellSummonTest, public ::testing::WithParamInterface<BuilderRefundCase> {};

// None of these refunds anything: the upgrade is built, and the Flow and the refund lines stay out.
TEST_P(BuilderRefunds, GiveNothingOutsideAnOwnWoodBuilderBesideABridge) {
  // A limit of 10 leaves room for a refund in the cases that start at 3, so only the rule under
  // test can hold it back.
  match.player(Player::player1).maxFlow = 10;
  match.player(Player::player1).flow = GetParam().flow;
  GetParam().arrange(match);

  cast(summonSpellEffect("place_tile_upgrade", GetParam().upgrade), Position{8, 7});

  // Needed so that a cast which fizzled, and for that reason refunded nothing, does not pass.
  EXPECT_TRUE(match.tile({8, 7}).upgrade);
  EXPECT_EQ(match.player(Player::player1).flow, GetParam().flow);
  EXPECT_FALSE(hasMessage("  → Builder refund: +1 Flow"));
  // The one line is the placement; a refund would add a second.
  EXPECT_EQ(handlerLines().size(), 1U);
}

// Each case departs in one point from the setup that does refund, a player 1 wood builder at {9,
// 7} beside a new bridge on {8, 7}. In turn it changes the upgrade, the builder's owner, its
// material, its cell and the Flow. The diagonal builder at {9, 8} is one row and one column away
// and shares no edge with the bridge.
INSTANTIATE_TEST_SUITE_P(
    SpellSummons, BuilderRefunds,
    ::testing::Values(BuilderRefundCase{"BushBesideABuilder", "bush",
                                        [](test::TestMatch& match) {
                                          match.unit(Player::player1, {9, 7}, woodBuilder());
                                        },
                                        3},
                      BuilderRefundCase{"BridgeBesideTheOpponentsBuilder", "wood_bridge",
                                        [](test::TestMatch& match) {
                                          match.unit(Player::player2, {9, 7}, woodBuilder());
                                        },
                                        3},
                      BuilderRefundCase{"BridgeBesideAStoneBuilder", "wood_bridge",
                                        [](test::TestMatch& match) {
                                          match.unit(Player::player1, {9, 7}, woodBuilder("stone"));
                                        },
                                        3},
                      BuilderRefundCase{"BridgeWithTheBuilderOnlyDiagonal", "wood_bridge",
                                        [](test::TestMatch& match) {
                                          match.unit(Player::player1, {9, 8}, woodBuilder());
                                        },
                                        3},
                      // Deliberate: at the Flow limit nothing comes back, so no refund is announced either.
                      BuilderRefundCase{"BridgeAtTheFlowLimit", "wood_bridge",
                                        [](test::TestMatch& match) {
                                          match.unit(Player::player1, {9, 7}, woodBuilder());
                                        },
                                        10}),
    [](const ::testing::TestParamInfo<BuilderRefundCase>& info) { return std::string(info.param.name); });

// --- Fizzles of all three --------------------------------------------------------------------------------

struct SummonFizzleCase {
  const char* name;
  const char* keyword;
  // Json, so that a case can hold a null, a number or a map as well as an id.
  Json value;
  std::optional<Position> cell;
  // May be empty, for cases that fizzle on an untouched board.
  std::function<void(test::TestMatch&)> arrange;
  bool withoutRegistry;
  const char* logLine;
  const char* message;
  friend void PrintTo(const SummonFizzleCase& c, std::ostream* out) { *out << c.name; }
};

class SummonFizzles : public SpellSummonTest, public ::testing::WithParamInterface<SummonFizzleCase> {};

// Each fizzle writes its two lines and nothing else, plays nothing and leaves the match as it was.
TEST_P(SummonFizzles, WriteTheirLinesAndLeaveTheMatchAsItWas) {
  const SummonFizzleCase& fizzle = GetParam();
  // Calling an empty std::function throws, hence the test first.
  if (fizzle.arrange) fizzle.arrange(match);
  if (fizzle.withoutRegistry) executor.getTokenCard = nullptr;
  // Taken after the arrangement, so the comparison measures the cast alone.
  const Json before = matchSnapshot(match.state());
  const TileMap tilesBefore = match->tiles;
  // An unchanged counter shows that a failed summon uses up no instance number.
  const int counter = match->instanceCounter();

  cast(summonSpellEffect(fizzle.keyword, fizzle.value), fizzle.cell);

  EXPECT_EQ(handlerLines(), std::vector<std::string>{fizzle.logLine});
  // Guards back and pop_back below, which are undefined on an empty vector.
  ASSERT_FALSE(match->messages.empty());
  EXPECT_EQ(match->messages.back(), fizzle.message);
  // The fizzle's message is the one permitted change. With it removed, the whole snapshot can be
  // required to be equal.
  match->messages.pop_back();
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(match->tiles == tilesBefore);
  EXPECT_EQ(match->instanceCounter(), counter);
  EXPECT_TRUE(vfx.calls.empty());
  EXPECT_EQ(stateChanges, 0);
}

void occupyNineSeven(test::TestMatch& match) { match.unit(Player::player2, {9, 7}); }
// Sets the upgrade directly on the tile and not through a cast, which would leave lines of its own
// in the log that the test compares in full.
void bridgeOnEightSeven(test::TestMatch& match) {
  match.terrain({8, 7}, TileType::river);
  match.tile({8, 7}).upgrade = TileUpgrade::woodBridge(Player::player1);
}

// Each case breaks one condition and leaves the others valid, so the expected line names the check
// that stopped the spell. A missing registry reads the same as an unknown id. A token id that is
// null or not text gets its own line, whereas a null upgrade id is treated as an unknown kind and
// printed as null.
INSTANTIATE_TEST_SUITE_P(
    SpellSummons, SummonFizzles,
    ::testing::Values(
        SummonFizzleCase{"StructureWithoutCell", "summon_structure", "token_fire_totem", std::nullopt, nullptr, false,
                         "[SpellEffect] summon_structure: No target position (fizzle)",
                         "  → Structure spell fizzled (no position)"},
        SummonFizzleCase{"StructureOnAnOccupiedCell", "summon_structure", "token_fire_totem", Position{9, 7},
                         occupyNineSeven, false, "[SpellEffect] summon_structure: Position occupied (fizzle)",
                         "  → Structure spell fizzled (position occupied)"},
        SummonFizzleCase{"StructureWithoutTokenId", "summon_structure", nullptr, Position{9, 7}, nullptr, false,
                         "[SpellEffect] summon_structure: No token ID in effect",
                         "  → Structure spell fizzled (no token ID)"},
        SummonFizzleCase{"StructureWithANumberForItsId", "summon_structure", 7, Position{9, 7}, nullptr, false,
                         "[SpellEffect] summon_structure: No token ID in effect",
                         "  → Structure spell fizzled (no token ID)"},
        SummonFizzleCase{"StructureOfAnUnknownToken", "summon_structure", "token_ghost", Position{9, 7}, nullptr, false,
                         "[SpellEffect] summon_structure: Token card not found: token_ghost",
                         "  → Structure spell fizzled (token not found)"},
        SummonFizzleCase{"StructureWithoutATokenRegistry", "summon_structure", "token_fire_totem", Position{9, 7},
                         nullptr, true, "[SpellEffect] summon_structure: Token card not found: token_fire_totem",
                         "  → Structure spell fizzled (token not found)"},
        // The state refuses a blocked tile: no summon is reported.
        SummonFizzleCase{"StructureTheBoardRefuses", "summon_structure", "token_fire_totem", Position{9, 7},
                         [](test::TestMatch& match) {
                           // The cell holds no unit, yet a blocked tile is reported with the same
                           // two lines as an occupied one.
                           match.terrain({9, 7}, TileType::blocked);
                         },
                         false, "[SpellEffect] summon_structure: Position occupied (fizzle)",
                         "  → Structure spell fizzled (position occupied)"},
        SummonFizzleCase{"HostileWithoutTokenId", "summon_hostile_token", nullptr, std::nullopt, nullptr, false,
                         "[SpellEffect] summon_hostile_token: No token ID in effect",
                         "  → Haunted Grounds fizzled (no token ID)"},
        SummonFizzleCase{"HostileWithAMapForItsId", "summon_hostile_token", Json{{"id", "token_wraith"}}, std::nullopt,
                         nullptr, false, "[SpellEffect] summon_hostile_token: No token ID in effect",
                         "  → Haunted Grounds fizzled (no token ID)"},
        SummonFizzleCase{"HostileOfAnUnknownToken", "summon_hostile_token", "token_ghost", std::nullopt, nullptr, false,
                         "[SpellEffect] summon_hostile_token: Token card not found: token_ghost",
                         "  → Haunted Grounds fizzled (token not found)"},
        SummonFizzleCase{"UpgradeWithoutCell", "place_tile_upgrade", "bush", std::nullopt, nullptr, false,
                         "[SpellEffect] place_tile_upgrade: No target position (fizzle)",
                         "  → Tile upgrade spell fizzled (no position)"},
        SummonFizzleCase{"UpgradeOffTheBoard", "place_tile_upgrade", "bush", Position{8, 7},
                         [](test::TestMatch& match) {
                           // The coordinates are still passed to the spell, but the lookup finds
                           // no tile there.
                           match.removeTile({8, 7});
                         },
                         false, "[SpellEffect] place_tile_upgrade: No tile at Position(8, 7) (fizzle)",
                         "  → Tile upgrade spell fizzled (no tile)"},
        SummonFizzleCase{"BushOnABridge", "place_tile_upgrade", "bush", Position{8, 7}, bridgeOnEightSeven, false,
                         "[SpellEffect] place_tile_upgrade: Tile already has upgrade (fizzle)",
                         "  → Tile upgrade spell fizzled (tile already upgraded)"},
        SummonFizzleCase{"UpgradeOfAnUnknownKind", "place_tile_upgrade", "stone_wall", Position{8, 7}, nullptr, false,
                         "[SpellEffect] place_tile_upgrade: Unknown upgrade ID: stone_wall",
                         "  → Tile upgrade spell fizzled (unknown upgrade)"},
        SummonFizzleCase{"UpgradeWithoutId", "place_tile_upgrade", nullptr, Position{8, 7}, nullptr, false,
                         "[SpellEffect] place_tile_upgrade: Unknown upgrade ID: null",
                         "  → Tile upgrade spell fizzled (unknown upgrade)"}),
    [](const ::testing::TestParamInfo<SummonFizzleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
