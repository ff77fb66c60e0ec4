/*
 * Drives a GameManager through what a player can do: playing cards, moving, attacking tile
 * upgrades, setting traps, using abilities and ending the turn, plus the queries that list legal
 * choices. The actions answer with an optional text, which is empty when the action was carried
 * out and holds the reason when it was refused. The main fixture sets up a match and then
 * overwrites phase, hands and Flow; tests put units straight on the board, give one of them the
 * battle turn and call the manager. Outcomes are read from the game state, the action log, the
 * list of started effects and the hitsplats. Tables of refusals run row after row on one match, so
 * a row inherits whatever the earlier ones set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"
#include "support/param_names.h"
#include "vfx/vfx_database.h"

namespace zv {
namespace {

using test::trapCard;
using test::unitCard;

// With no cost given, the effect carries a null Json. The fixed description matters to the tests
// of the log, where it comes back as "Scholar: does its thing".
CardEffect activated(std::string keyword, Json value, Json cost = Json()) {
  CardEffect effect;
  effect.trigger = "activated_ability";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.cost = std::move(cost);
  effect.description = "does its thing";
  return effect;
}

// Leaves cost and description at their defaults, since a passive is not paid for or announced by
// these tests.
CardEffect passive(std::string keyword, Json value) {
  CardEffect effect;
  effect.trigger = "passive";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  return effect;
}

// A unit with one basic attack, a slash of that strength, reaching as far as its attack range.
test::CardBuilder fighter(std::string name, int slash = 3) {
  // The manifest is what gives the unit its reach: a unit with attack power but no basic attack
  // manifest is offered no targets, as the test with the unarmed unit shows. A slash of 0 keeps
  // the manifest and takes away the strength.
  return unitCard(std::move(name)).stats([slash](CardStats& stats) {
    stats.slashAtk = slash;
    stats.basicAttackManifests = {"slash"};
  });
}

// Grass everywhere, so that the cells of a test mean only what the test puts on them.
Json openBoard() {
  // Lists each cell explicitly, row by row, so no terrain is left for the game to choose. Tests
  // that need a river, a blocked tile or a missing one edit the board afterwards.
  Json tiles = Json::array();
  for (int row = 0; row < kDefaultBoardSize; ++row)
    for (int col = 0; col < kDefaultBoardSize; ++col)
      tiles.push_back(Json{{"row", row}, {"col", col}, {"type", "grass"}});
  return Json{{"tiles", tiles}};
}

// The rarity is what makes the card a token for the registry; the id is what abilities name in
// their token_id. A card without this rarity is passed over on registration.
CardRef tokenCard(std::string id, std::string name, int width = 1, int height = 1) {
  return unitCard(std::move(name)).id(std::move(id)).size(width, height).card([](CardModel& card) {
    card.rarity = "token";
  });
}

// Ten cards with ids such as a0 to a9. The prefix keeps the ids of two decks apart.
std::vector<CardRef> gameManagerActionsDeckOf(const std::string& prefix) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i)
    deck.push_back(unitCard(prefix + " " + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// A match of two sides on an open board, in the main phase of player 1's turn, with empty hands,
// 5 Flow each, every effect the actions play defined, and an action log seen from no side.
class PlayerActionsTest : public ::testing::Test {
 protected:
  // The order counts here: the effect definitions are registered before anything can play them,
  // the match is initialised next, and only then are its phase, hands and Flow overwritten,
  // because initialising would otherwise have the last word on them.
  PlayerActionsTest() {
    for (const char* id :
         {"unit_death", "heal_burst", "card_draw_gold", "blood_sacrifice", "own_ability_glow", "summon_neutral"}) {
      VfxDefinition definition;
      definition.id = id;
      effects.registerVfx(definition);
    }
    manager.initializeGame(
        MatchSide{
            .champion = unitCard("Alice Champion").hero(), .deck = gameManagerActionsDeckOf("a"), .name = "Alice"},
        MatchSide{.champion = unitCard("Bob Champion").hero(), .deck = gameManagerActionsDeckOf("b"), .name = "Bob"},
        MatchSetupOptions{.customMap = true, .mapJson = openBoard()});
    // Phase and current player are set by hand, without running the turn loop. The tests therefore
    // decide the moment of each action themselves and nothing advances the turn behind their
    // backs.
    state().phase = GamePhase::mainPhase;
    state().currentPlayer = Player::player1;
    for (Player side : {Player::player1, Player::player2}) {
      // Empty hands let a test assign exactly the cards it needs and compare the whole hand
      // afterwards. The 5 Flow are the starting sum behind every later figure, such as 5 - 2 = 3
      // after a card that costs 2.
      state().getPlayerState(side).hand.clear();
      state().getPlayerState(side).flow = 5;
    }
    // Swapped in after the setup, so the log holds nothing but lines written by the test's own
    // actions. That is what lets tests expect a size of exactly 1 or an empty log.
    state().actionLog = actionLog;
    // Notes the definition id of each effect as it starts, in starting order. Tests read the list
    // through effectsPlayed, which first lets pending microtasks run.
    started = manager.vfxController->onEffectStarted().listen(
        [this](const VfxInstance& instance) { played.push_back(instance.definition->id); });
  }

  GameState& state() { return *manager.gameState; }
  PlayerState& player(Player side) { return state().getPlayerState(side); }
  // Puts a unit on the board past the checks of playCard: no cost, no deployment zone, no phase.
  // It draws an instance id, so it moves the instance counter on; a test that compares the counter
  // has to read it after its last call here.
  UnitRef put(std::optional<Player> owner, Position cell, CardRef card = fighter("Knight")) {
    // Gives ids that start with "player1_unit", "player2_unit" or "neutral_unit", so the owner can
    // be told from the id.
    const std::string prefix = owner ? std::string(kPlayerTable.name(*owner)) : "neutral";
    auto unit = std::make_shared<UnitOnBoard>(card, state().generateInstanceId(prefix + "_unit"), owner, cell);
    unit->applyCardPassives();
    // A failed placement is reported and the helper goes on. ASSERT_TRUE cannot be used here, as
    // it returns without a value and this function must return the unit.
    EXPECT_TRUE(state().placeUnit(unit, cell));
    // Both sides' sight is worked out anew after each placement, because the new unit may see for
    // one side and be seen by the other. Without it, visibility checks would work from the sight
    // before the unit came.
    state().calculateVision(Player::player1);
    state().calculateVision(Player::player2);
    return unit;
  }
  // The unit's battle turn, for its side (a neutral one's during player 1's).
  void battleTurn(const UnitRef& unit) {
    // Phase, current player and current battle unit belong together: moves and attacks are refused
    // if any of them does not fit the acting unit. The unit's own flags, such as hasMoved or
    // isTapped, are left as they are, so a test that set one must clear it itself.
    state().phase = GamePhase::battlePhase;
    state().currentPlayer = unit->owner.value_or(Player::player1);
    manager.turnManager->currentBattleUnit = unit;
  }
  std::vector<std::string> loggedLines() const {
    std::vector<std::string> lines;
    for (const GameAction& action : actionLog->actions()) lines.push_back(action.message);
    return lines;
  }
  // The list is not emptied between calls; it holds whatever has started since the fixture was
  // built.
  std::vector<std::string> effectsPlayed() {
    scheduler.runMicrotasks();
    return played;
  }
  // The attack completes in the step it starts in; the hitsplat it shows is still up.
  std::optional<std::string> attackUpgrade(const UnitRef& unit, Position cell) {
    // Two layers of optional keep two questions apart. The outer one is empty until the coroutine
    // has finished; the inner one is the action's own answer, empty for success and a text for a
    // refusal.
    std::optional<std::optional<std::string>> answer;
    // What the coroutine needs comes in through parameters, not captures. The lambda object is
    // gone at the end of this statement, while the parameters live in the coroutine's own frame.
    spawn([](GameManager& owner, UnitRef attacker, Position target,
             std::optional<std::optional<std::string>>& out) -> Task<void> {
      out = co_await owner.attackTileUpgrade(attacker, target);
    }(manager, unit, cell, answer));
    scheduler.runMicrotasks();
    EXPECT_TRUE(answer) << "the attack waits for nothing";
    // If the attack did not finish, the result is the text "unfinished". It matches neither
    // success nor any refusal the tests expect, so the calling comparison fails as well.
    return answer.value_or("unfinished");
  }

  // The order of these members is part of the setup. The scheduler, the effect database and the
  // log sink are built before the manager that receives them, and are destroyed after it. The
  // subscription stands last and so goes first, ahead of the list its listener writes to.
  VirtualScheduler scheduler;
  VfxDatabase effects;
  std::shared_ptr<log::CapturingSink> sink = std::make_shared<log::CapturingSink>();
  // The manager is given the address of the effect database, which is why the definitions can
  // still be added in the constructor's body, after the manager exists.
  GameManager manager{scheduler, GameManagerOptions{.logSink = sink, .vfxDatabase = &effects}};
  std::shared_ptr<GameActionLog> actionLog = std::make_shared<GameActionLog>();
  std::vector<std::string> played;
  Subscription started;
};

// --- Playing a unit card --------------------------------------------------------------------------

struct DeploymentCase {
  Player side;
  Position cell;
  // Empty when the cell is expected to accept the unit; otherwise the exact text that playCard
  // must return.
  std::optional<std::string> refusal;
  friend void PrintTo(const DeploymentCase& c, std::ostream* out) {
    *out << kPlayerTable.name(c.side) << " " << c.cell;
  }
};

class PlayCardDeployment : public PlayerActionsTest, public ::testing::WithParamInterface<DeploymentCase> {};

// One body serves both outcomes: a refused row must leave hand, Flow, messages and log untouched,
// an accepted one must change all four.
TEST_P(PlayCardDeployment, AUnitCardGoesOnlyIntoTheSidesZone) {
  const DeploymentCase& row = GetParam();
  state().currentPlayer = row.side;
  const CardRef recruit = unitCard("Recruit").cost(2);
  player(row.side).hand = {recruit};
  // A copy taken before the action, so a line added by a refused play would show up as a
  // difference.
  const auto messages = state().messages;

  EXPECT_EQ(manager.playCard(recruit, row.cell), row.refusal);

  if (row.refusal) {
    EXPECT_EQ(state().unitAt(row.cell), nullptr);
    EXPECT_EQ(player(row.side).hand.size(), 1u);
    EXPECT_EQ(player(row.side).flow, 5);
    EXPECT_EQ(state().messages, messages);
    EXPECT_TRUE(loggedLines().empty());
    // The checks below describe a unit that arrived, so a refused row ends here.
    return;
  }
  const UnitRef unit = state().unitAt(row.cell);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->owner, row.side);
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // without tying the test to the number that follows.
  EXPECT_EQ(unit->instanceId.rfind(std::string(kPlayerTable.name(row.side)) + "_unit_", 0), 0u) << unit->instanceId;
  EXPECT_TRUE(player(row.side).hand.empty());
  EXPECT_EQ(player(row.side).flow, 3);
  // The message uses the side's display name, such as Alice, while the instance id above uses the
  // table name, such as player1.
  EXPECT_EQ(state().messages.back(), player(row.side).name + " played Recruit at " + row.cell.toString());
  EXPECT_EQ(loggedLines().size(), 1u);
}

// The cells lie on either side of each border. Row 12 is accepted for player 1 and row 11 is not;
// row 2 is accepted for player 2 and row 3 is not. Columns 5 and 9 are accepted, 4 and 10 refused.
// Rows -1 and 15 are off the board and get their own refusal instead of the one about the zone.
INSTANTIATE_TEST_SUITE_P(
    Zones, PlayCardDeployment,
    ::testing::Values(DeploymentCase{Player::player1, {11, 7}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player1, {12, 7}, std::nullopt},
                      DeploymentCase{Player::player1, {14, 9}, std::nullopt},
                      DeploymentCase{Player::player1, {12, 4}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player1, {12, 10}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player1, {2, 7}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player2, {2, 7}, std::nullopt},
                      DeploymentCase{Player::player2, {0, 5}, std::nullopt},
                      DeploymentCase{Player::player2, {3, 7}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player2, {1, 4}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player2, {1, 10}, "Can only place units in your deployment zone"},
                      DeploymentCase{Player::player1, {15, 7}, "Invalid position"},
                      DeploymentCase{Player::player2, {-1, 7}, "Invalid position"}),
    zv::test::printedName);

// Each refused call breaks the rule it is refused for and also one that is checked later, so the
// returned text shows which check comes first.
TEST_F(PlayerActionsTest, PlayCardChecksHandFlowAndPhaseInThatOrder) {
  const CardRef recruit = unitCard("Recruit").cost(3);
  const CardRef stranger = unitCard("Stranger");
  player(Player::player1).hand = {recruit};
  // The phase is wrong from the start and stays so for three calls. The first two must
  // nevertheless complain about the hand and the Flow, which places the phase check last of the
  // three.
  state().phase = GamePhase::battlePhase;
  EXPECT_EQ(manager.playCard(stranger, {12, 7}), "Card not in hand");
  // One short of the cost of 3. Raising it to 3 below takes this obstacle away and lets the phase
  // check speak.
  player(Player::player1).flow = 2;
  EXPECT_EQ(manager.playCard(recruit, {12, 7}), "Not enough Flow (need 3, have 2)");
  player(Player::player1).flow = 3;
  EXPECT_EQ(manager.playCard(recruit, {12, 7}), "Can only play cards during Main Phase");
  state().phase = GamePhase::mainPhase;
  // Flow equal to the printed cost is enough.
  EXPECT_EQ(manager.playCard(recruit, {12, 7}), std::nullopt);
  EXPECT_EQ(player(Player::player1).flow, 0);
}

TEST_F(PlayerActionsTest, PlayCardAsksForThePrintedCostEvenWhenTheEffectiveOneIsLower) {
  // Sage lowers the cost of spells by 2 as long as it stands on the board. Bolt is printed at 4,
  // so its effective cost is 4 - 2 = 2, and 3 Flow lies between the two figures: it would cover
  // the effective cost but not the printed one.
  put(Player::player1, {13, 2}, unitCard("Sage").effect(passive("spell_cost_reduction", 2)));
  const CardRef bolt = unitCard("Bolt").cost(4).card([](CardModel& card) {
    card.type = "spell";
    // The builder starts from a unit card, so turning it into a spell takes both a new type and
    // the removal of the unit stats.
    card.stats.reset();
  });
  player(Player::player1).hand = {bolt};
  player(Player::player1).flow = 3;
  // An ASSERT, because the refusal below says nothing about discounts unless the discount is
  // really in force.
  ASSERT_EQ(state().getEffectiveCost(*bolt, Player::player1), 2);
  EXPECT_EQ(manager.playCard(bolt, {7, 7}), "Not enough Flow (need 4, have 3)");
  EXPECT_EQ(player(Player::player1).hand.size(), 1u);
}

TEST_F(PlayerActionsTest, PlayCardRefusesAnOccupiedCellAndAnUnknownCardType) {
  put(Player::player1, {12, 7});
  const CardRef recruit = unitCard("Recruit");
  // The type is one playCard has no branch for. Its target, (12, 8), is free and inside the zone,
  // so nothing about the cell can be the reason for the refusal.
  const CardRef relic = unitCard("Relic").card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  });
  player(Player::player1).hand = {recruit, relic};
  EXPECT_EQ(manager.playCard(recruit, {12, 7}), "Position occupied");
  EXPECT_EQ(manager.playCard(relic, {12, 8}), "Unknown card type");
  // Neither refusal may cost a card or any Flow.
  EXPECT_EQ(player(Player::player1).hand.size(), 2u);
  EXPECT_EQ(player(Player::player1).flow, 5);
}

TEST_F(PlayerActionsTest, TheCastleBonusReachesOnlyAUnitThatArrived) {
  // The castle grants 3 extra HP to units its side summons. It stands beside (13, 7), the first
  // cell tried.
  put(Player::player1, {14, 7}, unitCard("Keep").subtype("castle").structure().effect(passive("summon_bonus_hp", 3)));
  const CardRef recruit = unitCard("Recruit").hp(10);
  player(Player::player1).hand = {recruit};
  // The cell lies inside player 1's zone and holds no unit, so playCard's own checks let it
  // through and the refusal comes from the board when the unit is to be placed.
  state().editTile({13, 7})->type = TileType::blocked;
  const auto messages = state().messages;
  // Read after the castle was put down, since that placement drew an id as well.
  const int ids = state().instanceCounter();

  EXPECT_EQ(manager.playCard(recruit, {13, 7}), "Failed to place unit");
  EXPECT_EQ(state().messages, messages) << "no bonus is announced for a unit that never arrived";
  // The unit and its id are made before the board is asked, so a failed placement uses up one
  // number. Hand and Flow are touched only once the unit stands, and stay whole here.
  EXPECT_EQ(state().instanceCounter(), ids + 1);
  EXPECT_EQ(player(Player::player1).hand.size(), 1u);
  EXPECT_EQ(player(Player::player1).flow, 5);

  EXPECT_EQ(manager.playCard(recruit, {13, 6}), std::nullopt);
  // 10 printed HP plus 3 from the castle. The earlier failed attempt adds nothing; otherwise the
  // unit would have 16.
  EXPECT_EQ(state().unitAt({13, 6})->hp, 13);
  EXPECT_EQ(state().messages.back(), "Alice played Recruit at Position(13, 6)");
}

TEST_F(PlayerActionsTest, ASpellCardIsPaidCastAndScrapped) {
  const CardRef bolt = unitCard("Bolt").cost(2).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
  player(Player::player1).hand = {bolt};
  EXPECT_EQ(manager.playCard(bolt, {7, 7}), std::nullopt);
  EXPECT_TRUE(player(Player::player1).hand.empty());
  // A spell ends in its owner's scrap pile, unlike a unit card, which leaves the hand and becomes
  // a unit on the board. The cost of 2 comes off the 5 Flow.
  EXPECT_EQ(player(Player::player1).scrapPile, std::vector<CardRef>{bolt});
  EXPECT_EQ(player(Player::player1).flow, 3);
  EXPECT_EQ(state().messages.back(), "Alice cast Bolt");
  EXPECT_EQ(loggedLines().size(), 1u);
}

// playCard and placeTrap treat the same card differently. This path takes the cost of 1 and scraps
// the card; a trap on a tile comes from placeTrap.
TEST_F(PlayerActionsTest, ATrapCardPlayedDirectlyIsPaidAndScrappedWithoutATrapOnTheBoard) {
  const CardRef pit = trapCard("Pit").cost(1);
  player(Player::player1).hand = {pit};
  EXPECT_EQ(manager.playCard(pit, {7, 7}), std::nullopt);
  EXPECT_TRUE(player(Player::player1).hand.empty());
  EXPECT_EQ(player(Player::player1).scrapPile, std::vector<CardRef>{pit}) << "the card does not vanish";
  EXPECT_EQ(player(Player::player1).flow, 4);
  EXPECT_EQ(state().messages.back(), "Alice set Pit");
  // Looks at each tile, not just the targeted one, so a trap that landed elsewhere would be
  // noticed too.
  for (const auto& [cell, tile] : state().tiles) EXPECT_FALSE(tile.hasTrap()) << cell.toString();
}

// --- Moving ----------------------------------------------------------------------------------------

TEST_F(PlayerActionsTest, MoveUnitRefusesInItsCheckingOrderAndChangesNothing) {
  // The rows of this table share the three units and run from top to bottom, following the order
  // in which moveUnit makes its checks. The units stand in the battle area well apart from each
  // other, so none blocks another's target cell.
  const UnitRef knight = put(Player::player1, {10, 7});
  const UnitRef other = put(Player::player1, {10, 3});
  const UnitRef enemy = put(Player::player2, {4, 7});
  struct Case {
    const char* what;
    // Brings the match into the state the row needs, starting from what the row before left
    // behind.
    std::function<void()> arrange;
    UnitRef unit;
    Position target;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"the other side's unit",
       [&] {
         battleTurn(enemy);
         // battleTurn has just made player 2 current, as the enemy's owner. Setting player 1 back
         // leaves the ownership as the one thing out of place.
         state().currentPlayer = Player::player1;
       },
       enemy,
       {5, 7},
       "Not your unit"},
      {"outside the battle phase",
       [&] {
         battleTurn(knight);
         state().phase = GamePhase::mainPhase;
       },
       knight,
       {9, 7},
       "Can only move units during Battle Phase"},
      {"another unit's battle turn",
       [&] { battleTurn(other); },
       knight,
       {9, 7},
       "Not this unit's turn in battle phase"},
      {"a unit that has moved",
       [&] {
         battleTurn(knight);
         // The flag outlives this row, because battleTurn does not clear it. The next row has to
         // reset it, or it would be refused for having moved and not for the distance.
         knight->hasMoved = true;
       },
       knight,
       {9, 7},
       "Unit has already moved this turn"},
      {"a free cell beyond its reach",
       [&] {
         battleTurn(knight);
         knight->hasMoved = false;
       },
       knight,
       {6, 7},
       "Cannot move unit there"},
      {"its own cell", [&] { battleTurn(knight); }, knight, {10, 7}, "Cannot move unit there"},
  };
  for (const Case& row : cases) {
    // The arranging is done before the fingerprint is taken; its own changes must not count as
    // changes made by the refused move.
    row.arrange();
    const auto fingerprint = state().fingerprint();
    const auto messages = state().messages;
    EXPECT_EQ(manager.moveUnit(row.unit, row.target), row.refusal) << row.what;
    EXPECT_EQ(state().fingerprint(), fingerprint) << row.what;
    EXPECT_EQ(state().messages, messages) << row.what;
  }
  // Checked once after the loop, as the log was empty at the start and a single stray line from
  // any row would still be in it.
  EXPECT_TRUE(loggedLines().empty());
}

TEST_F(PlayerActionsTest, AMoveWithinReachIsMadeAndReported) {
  const UnitRef knight = put(Player::player1, {10, 7});
  battleTurn(knight);
  EXPECT_EQ(manager.moveUnit(knight, {8, 7}), std::nullopt);
  EXPECT_EQ(state().unitAt({8, 7}), knight);
  EXPECT_TRUE(knight->hasMoved);
  // (5, 7) is three cells from the unit's new place and five from its old one, so the sight has to
  // be worked out again as part of the move.
  EXPECT_TRUE(state().isVisibleTo({5, 7}, Player::player1)) << "the vision follows the unit";
  EXPECT_EQ(state().messages.back(), "Knight moved to Position(8, 7)");
  ASSERT_EQ(actionLog->size(), 1u);
  EXPECT_EQ(actionLog->actions().front().category, ActionCategory::movement);
  // The target is free and next to the unit, which leaves the move already made as the reason to
  // refuse.
  EXPECT_EQ(manager.moveUnit(knight, {7, 7}), "Unit has already moved this turn");
}

TEST_F(PlayerActionsTest, NeutralAndFeralUnitsMoveOnTheirBattleTurnWhoeverIsCurrent) {
  const UnitRef wolf = put(std::nullopt, {7, 3}, unitCard("Wolf"));
  const UnitRef beast = put(Player::player2, {7, 11}, unitCard("Beast").passive("feral"));
  // Guards the loop below: without the feral behaviour, the beast would be an ordinary unit of
  // player 2 and the test would be about something else.
  ASSERT_TRUE(beast->feralBehavior);
  for (const UnitRef& unit : {wolf, beast}) {
    battleTurn(unit);
    // For the beast, battleTurn made player 2 current; this hands the turn to the other side, so
    // the move has to be allowed by the unit's behaviour and not by its owner's turn. For the wolf
    // it changes nothing.
    state().currentPlayer = Player::player1;
    const Position to{unit->position.row + 1, unit->position.col};
    EXPECT_EQ(manager.moveUnit(unit, to), std::nullopt) << unit->card->name;
    EXPECT_EQ(unit->position, to);
  }
}

struct SightCase {
  const char* what;
  Position watcher;  // player 1's only unit
  // Whether the move is expected to appear in the messages and the action log.
  bool reported;
  friend void PrintTo(const SightCase& c, std::ostream* out) { *out << c.what; }
};

class HiddenMoves : public PlayerActionsTest, public ::testing::WithParamInterface<SightCase> {};

// The move itself must go through in each row. What the viewer sees decides only whether it is
// told: seeing either end of the move is enough.
TEST_P(HiddenMoves, AMoveTheViewerSeesNoEndOfIsLeftOutOfTheLines) {
  // The fixture's log has no viewer, and then a move is reported regardless of sight. Choosing
  // player 1 is what turns the filter on.
  actionLog->setViewerPerspective(Player::player1);
  // With a vision of 2, the watcher's cell decides the case: (2, 10) is two cells from the start
  // at (2, 12), (6, 12) is two cells from the target at (4, 12), and (13, 1) is far from both.
  put(Player::player1, GetParam().watcher, unitCard("Watcher").vision(2));
  const UnitRef scout = put(Player::player2, {2, 12}, unitCard("Scout"));
  battleTurn(scout);
  const auto messages = state().messages;

  EXPECT_EQ(manager.moveUnit(scout, {4, 12}), std::nullopt);

  EXPECT_EQ(scout->position, (Position{4, 12})) << "the board changes all the same";
  if (GetParam().reported) {
    EXPECT_EQ(state().messages.back(), "Scout moved to Position(4, 12)");
    EXPECT_EQ(actionLog->size(), 1u);
  } else {
    EXPECT_EQ(state().messages, messages);
    EXPECT_EQ(actionLog->size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, HiddenMoves,
                         ::testing::Values(SightCase{"far away", {13, 1}, false},
                                           SightCase{"sees the start cell", {2, 10}, true},
                                           SightCase{"sees the target cell", {6, 12}, true}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so "far away" becomes "far_away".
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// --- Tile upgrades ---------------------------------------------------------------------------------

TEST_F(PlayerActionsTest, AnAttackOnAFreshBushLeavesItDamagedAndTheUnitSpent) {
  const UnitRef knight = put(Player::player1, {8, 7});
  state().editTile({7, 7})->upgrade = TileUpgrade::bush();
  // A fresh bush has 5 HP; the slash of 3 leaves the 2 that are expected below and quoted as "2/5"
  // in the message.
  ASSERT_EQ(state().getTile({7, 7})->upgrade->hp, 5);
  battleTurn(knight);

  EXPECT_EQ(attackUpgrade(knight, {7, 7}), std::nullopt);

  EXPECT_EQ(state().getTile({7, 7})->upgrade->hp, 2);
  EXPECT_TRUE(knight->hasAttacked);
  EXPECT_EQ(state().messages.back(), "Knight attacked Bush at Position(7, 7) (2/5 HP remaining)");
  // The scheduler has run microtasks but no time has been advanced, so the hitsplat has not yet
  // expired and can be looked at.
  ASSERT_EQ(manager.hitsplatController->hitsplats().size(), 1u);
  const HitsplatEvent& hit = manager.hitsplatController->hitsplats().begin()->second;
  EXPECT_EQ(hit.value, 3);
  EXPECT_EQ(hit.position, (Position{7, 7}));
  // A tile upgrade has no unit id, so the hitsplat gets one made from row and column.
  EXPECT_EQ(hit.unitInstanceId, "tile_upgrade_7_7");
  EXPECT_EQ(hit.sourceInstanceId, knight->instanceId);
  // An upgrade that is merely damaged plays no effect; the one that breaks apart does, in the next
  // test.
  EXPECT_TRUE(effectsPlayed().empty());

  // The attack was spent on the first blow. The HP stay at 2, where a second slash of 3 would have
  // destroyed the bush.
  EXPECT_EQ(attackUpgrade(knight, {7, 7}), "Unit cannot attack");
  EXPECT_EQ(state().getTile({7, 7})->upgrade->hp, 2);
}

TEST_F(PlayerActionsTest, ADestroyedBridgeBreaksApartAndLeavesItsTile) {
  const UnitRef knight = put(Player::player1, {8, 7}, fighter("Knight", 9));
  // The bridge is an upgrade laid over a river tile. Breaking it clears the upgrade from the tile;
  // the tile stays on the board and can still be looked up.
  state().editTile({7, 7})->type = TileType::river;
  state().editTile({7, 7})->upgrade = TileUpgrade::woodBridge();
  battleTurn(knight);

  EXPECT_EQ(attackUpgrade(knight, {7, 7}), std::nullopt);

  EXPECT_FALSE(state().getTile({7, 7})->upgrade);
  // Upgrades have no breaking effect of their own here; they share the one for a unit's death, and
  // it plays exactly once.
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"unit_death"});
  EXPECT_EQ(state().messages.back(), "Knight destroyed the Wood Bridge at Position(7, 7)!");
}

TEST_F(PlayerActionsTest, ATileUpgradeAttackRefusesInItsCheckingOrderAndChangesNothing) {
  const UnitRef knight = put(Player::player1, {8, 7});
  const UnitRef other = put(Player::player1, {8, 3});
  // Has a slash manifest of strength 0: it is in reach of its target, so the lack of power is the
  // first thing that can stop it.
  const UnitRef weakling = put(Player::player1, {8, 11}, fighter("Weakling", 0));
  // One bush next to the knight, one five cells away from it, and one next to the weakling. Each
  // row that is meant to pass the upgrade check needs a bush at its target, or it would be refused
  // for that instead.
  for (const Position cell : {Position{7, 7}, Position{3, 7}, Position{7, 11}})
    state().editTile(cell)->upgrade = TileUpgrade::bush();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    UnitRef unit;
    Position target;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"the other side's turn",
       [&] {
         battleTurn(knight);
         // The knight does belong to player 1. It is refused as "Not your unit" because the other
         // side is current, so the text covers the wrong turn as well as the wrong owner.
         state().currentPlayer = Player::player2;
       },
       knight,
       {7, 7},
       "Not your unit"},
      {"outside the battle phase",
       [&] {
         battleTurn(knight);
         state().phase = GamePhase::mainPhase;
       },
       knight,
       {7, 7},
       "Can only attack during Battle Phase"},
      {"another unit's battle turn",
       [&] { battleTurn(other); },
       knight,
       {7, 7},
       "Not this unit's turn in battle phase"},
      {"a cell without upgrade", [&] { battleTurn(knight); }, knight, {7, 6}, "No tile upgrade at target"},
      {"a tapped unit",
       [&] {
         battleTurn(knight);
         // Stays set until the next row clears it; otherwise the range row would be refused for
         // the tapped unit, a check that comes earlier.
         knight->isTapped = true;
       },
       knight,
       {7, 7},
       "Unit cannot attack"},
      {"a cell out of range",
       [&] {
         battleTurn(knight);
         knight->isTapped = false;
       },
       knight,
       {3, 7},
       "Target out of range"},
      {"a unit without attack", [&] { battleTurn(weakling); }, weakling, {7, 11}, "Unit has no attack power"},
  };
  for (const Case& row : cases) {
    row.arrange();
    const auto fingerprint = state().fingerprint();
    const auto messages = state().messages;
    EXPECT_EQ(attackUpgrade(row.unit, row.target), row.refusal) << row.what;
    EXPECT_EQ(state().fingerprint(), fingerprint) << row.what;
    EXPECT_EQ(state().messages, messages) << row.what;
  }
  // A refused attack must not show damage either.
  EXPECT_TRUE(manager.hitsplatController->hitsplats().empty());
}

// --- Traps -----------------------------------------------------------------------------------------

struct TriggerCase {
  std::vector<std::string> names;
  // What the placed trap is expected to hold, in the same order as the names.
  std::vector<TrapTriggerType> triggers;
  friend void PrintTo(const TriggerCase& c, std::ostream* out) {
    if (c.names.empty()) *out << "no names";
    for (std::size_t i = 0; i < c.names.size(); ++i) *out << (i == 0 ? "" : " ") << c.names[i];
  }
};

class TrapTriggers : public PlayerActionsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TrapTriggers, TriggerNamesAreReadAsTheTriggerKindsOwnNames) {
  // Overwrites just the trigger names and leaves the rest of the trap's settings as the builder
  // made them.
  const CardRef pit = trapCard("Pit").card([&](CardModel& card) { card.trapConfig->triggers = GetParam().names; });
  player(Player::player1).hand = {pit};
  ASSERT_EQ(manager.placeTrap(pit, {7, 7}), std::nullopt);
  ASSERT_EQ(state().getTile({7, 7})->traps.size(), 1u);
  EXPECT_EQ(state().getTile({7, 7})->traps.front().triggerTypes, GetParam().triggers);
}

// The names are matched exactly, in camel case. Any other name here is read as onMove instead of
// being dropped: "on_attack" becomes onMove, and "onAttack" with "spring" gives two triggers,
// onAttack and onMove.
INSTANTIATE_TEST_SUITE_P(
    Names, TrapTriggers,
    ::testing::Values(TriggerCase{{"on_attack"}, {TrapTriggerType::onMove}},
                      TriggerCase{{"onAttack"}, {TrapTriggerType::onAttack}},
                      TriggerCase{{"onSummon", "onDeath"}, {TrapTriggerType::onSummon, TrapTriggerType::onDeath}},
                      TriggerCase{{"onAttack", "spring"}, {TrapTriggerType::onAttack, TrapTriggerType::onMove}}),
    zv::test::printedName);

TEST_F(PlayerActionsTest, APlacedTrapCarriesItsCardAndWhatWasPaid) {
  // An easily recognised number that must come back as the trap's placedTurn.
  state().turnNumber = 4;
  CardEffect snap;
  snap.trigger = "on_trap_trigger";
  snap.effect = "damage";
  snap.value = 2;
  const CardRef pit = trapCard("Pit").cost(3).effect(snap).card([](CardModel& card) {
    // Replaces the whole trap configuration. Triggers and allowed tiles are left at their
    // defaults, and the checks below pin what those give: a single onMove trigger and no limit on
    // the tile type.
    card.trapConfig = TrapConfig{.trapType = "magical", .targetMode = "any", .persistsAfterTrigger = true};
  });
  // Stands ahead of Pit in the hand, so taking the first card instead of the chosen one would be
  // caught.
  const CardRef spare = trapCard("Spare");
  player(Player::player1).hand = {spare, pit};
  // Read before the trap is placed. placeTrap goes by the effective cost, and the same figure must
  // be taken from the Flow and kept in the trap.
  const int cost = state().getEffectiveCost(*pit, Player::player1);

  EXPECT_EQ(manager.placeTrap(pit, {7, 7}), std::nullopt);

  EXPECT_EQ(player(Player::player1).hand, std::vector<CardRef>{spare});
  EXPECT_EQ(player(Player::player1).flow, 5 - cost);
  const TileTrap& trap = state().getTile({7, 7})->traps.front();
  EXPECT_EQ(trap.id.rfind("trap_", 0), 0u) << trap.id;
  EXPECT_EQ(trap.cardId, pit->id);
  EXPECT_EQ(trap.cardName, "Pit");
  EXPECT_EQ(trap.owner, Player::player1);
  EXPECT_EQ(trap.trapType, TrapType::magical);
  EXPECT_EQ(trap.triggerTypes, std::vector<TrapTriggerType>{TrapTriggerType::onMove});
  EXPECT_EQ(trap.targetMode, TrapTargetMode::any);
  EXPECT_FALSE(trap.allowedTileTypes);
  EXPECT_FALSE(trap.isRevealed);
  EXPECT_EQ(trap.placedTurn, 4);
  EXPECT_TRUE(trap.persistsAfterTrigger);
  // The trap keeps its effects as Json, not as card effects, so the expected value goes through
  // the same conversion.
  EXPECT_EQ(trap.effects, std::vector<Json>{snap.toJson()});
  EXPECT_EQ(trap.cost, cost);
  // This line names the side by its table name, player1, where the lines of playCard use the
  // display name, Alice.
  EXPECT_EQ(state().messages.back(), "player1 placed trap \"Pit\" at (7, 7)");
}

TEST_F(PlayerActionsTest, ATrapMayGoUnderANeutralUnitButNotUnderAnEnemy) {
  // The two units differ in their owner alone: one has none, the other is player 2's. Both stand
  // on grass, so the terrain does not enter into it.
  put(std::nullopt, {7, 7}, unitCard("Wolf"));
  put(Player::player2, {7, 8}, unitCard("Raider"));
  const CardRef pit = trapCard("Pit");
  const CardRef snare = trapCard("Snare");
  player(Player::player1).hand = {pit, snare};
  EXPECT_EQ(manager.placeTrap(pit, {7, 7}), std::nullopt);
  EXPECT_EQ(manager.placeTrap(snare, {7, 8}), "Cannot place trap on tile occupied by enemy unit");
  EXPECT_FALSE(state().getTile({7, 8})->hasTrap());
  EXPECT_EQ(player(Player::player1).hand, std::vector<CardRef>{snare});
}

TEST_F(PlayerActionsTest, PlaceTrapRefusesInItsCheckingOrderAndChangesNothing) {
  // Costs 6 where the side has 5 Flow, so Pit could not be placed anywhere. Each other refusal it
  // meets in the table therefore shows a check made before the one on Flow, which is reached in
  // the last row.
  const CardRef pit = trapCard("Pit").cost(6);
  const CardRef marsh = trapCard("Marsh Trap").card([](CardModel& card) {
    // The board is grass throughout, so a trap that asks for river finds no fitting tile.
    card.trapConfig->allowedTiles = std::vector<std::string>{"river"};
  });
  player(Player::player1).hand = {pit, marsh};
  state().editTile({6, 6})->type = TileType::blocked;
  // Makes a gap inside the board. It has to give the same refusal as a cell beyond the edge.
  state().tiles.erase(Position{6, 8});
  // A card that costs nothing, aimed at a good tile, in the right phase: being absent from the
  // hand is all that stands against it.
  ASSERT_EQ(manager.placeTrap(trapCard("Snare").cost(0), {5, 5}), "Card not in hand");
  // Puts player 1's own trap on (5, 5) for the row that needs one. The cost of 0 leaves the Flow
  // at 5.
  player(Player::player1).hand.push_back(trapCard("Own").cost(0));
  ASSERT_EQ(manager.placeTrap(player(Player::player1).hand.back(), {5, 5}), std::nullopt);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    CardRef card;
    Position cell;
    const char* refusal;
  };
  // The order of the rows is the order of the checks: hand, tile, blocked, own trap, phase,
  // terrain, Flow. The row for the phase switches to the battle phase, and the terrain row after
  // it has to switch back.
  const std::vector<Case> cases = {
      {"a card the hand lacks", [] {}, trapCard("Stranger"), {7, 7}, "Card not in hand"},
      {"a cell without tile", [] {}, pit, {6, 8}, "Invalid tile position"},
      {"a cell off the board", [] {}, pit, {15, 0}, "Invalid tile position"},
      {"a blocked tile", [] {}, pit, {6, 6}, "Cannot place trap on blocked tile"},
      {"the side's own trap", [] {}, pit, {5, 5}, "You already have a trap on this tile"},
      {"outside the main phase",
       [&] { state().phase = GamePhase::battlePhase; },
       pit,
       {7, 7},
       "Can only place traps during main phase"},
      {"the wrong terrain",
       [&] { state().phase = GamePhase::mainPhase; },
       marsh,
       {7, 7},
       "This trap cannot be placed on this tile type"},
      {"too little Flow", [] {}, pit, {7, 7}, "Not enough Flow"},
  };
  for (const Case& row : cases) {
    row.arrange();
    const auto fingerprint = state().fingerprint();
    const auto messages = state().messages;
    EXPECT_EQ(manager.placeTrap(row.card, row.cell), row.refusal) << row.what;
    EXPECT_EQ(state().fingerprint(), fingerprint) << row.what;
    EXPECT_EQ(state().messages, messages) << row.what;
  }
}

// --- Activated abilities ---------------------------------------------------------------------------

TEST(ActivatedAbilityEffect, TheCardsOwnEffectThenAHealThenADraw) {
  const CardModel plain = *unitCard("Plain").build();
  CardModel styled = plain;
  // The card's own effect is looked up under ability, activated, vfx_id.
  styled.vfxConfig = Json{{"ability", {{"activated", {{"vfx_id", "own_ability_glow"}}}}}};
  // Heals and draws at once, so it can show which of the two has precedence: with a plain card the
  // heal wins, and with a styled card its own effect goes before both.
  const AbilityUseResult healAndDraw{.success = true, .hpHealed = 2, .cardsDrawn = 1};
  const AbilityUseResult draw{.success = true, .cardsDrawn = 2};
  const AbilityUseResult flow{.success = true, .flowGained = 1};
  EXPECT_EQ(activatedAbilityEffectId(styled, healAndDraw), "own_ability_glow");
  EXPECT_EQ(activatedAbilityEffectId(plain, healAndDraw), "heal_burst");
  EXPECT_EQ(activatedAbilityEffectId(plain, draw), "card_draw_gold");
  // A result with neither a heal nor a draw falls through to the last choice.
  EXPECT_EQ(activatedAbilityEffectId(plain, flow), "blood_sacrifice");
}

struct DrawCase {
  int count;
  const char* line;
  friend void PrintTo(const DrawCase& c, std::ostream* out) { *out << "draws " << c.count; }
};

class AbilityDraws : public PlayerActionsTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(AbilityDraws, TheDrawIsCountedInTheLine) {
  const UnitRef scholar =
      put(Player::player1, {12, 7}, unitCard("Scholar").effect(activated("draw_cards", GetParam().count)));
  // Ten fresh cards, more than either row draws, so the deck cannot run out and shorten the count.
  player(Player::player1).deck = gameManagerActionsDeckOf("c");
  EXPECT_EQ(manager.useActivatedAbility(scholar, 0), std::nullopt);
  EXPECT_EQ(player(Player::player1).hand.size(), static_cast<std::size_t>(GetParam().count));
  EXPECT_EQ(state().messages.back(), GetParam().line);
  // An ability writes two log lines: first the card's description of it, then its outcome. The
  // outcome is also the last of the state's messages.
  EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Scholar: does its thing", GetParam().line}));
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"card_draw_gold"});
}

// The two counts cover the singular and the plural of the line.
INSTANTIATE_TEST_SUITE_P(Counts, AbilityDraws,
                         ::testing::Values(DrawCase{1, "Scholar: Alice drew 1 card"},
                                           DrawCase{2, "Scholar: Alice drew 2 cards"}),
                         zv::test::printedName);

TEST_F(PlayerActionsTest, AHealingAbilityHealsShowsItAndSaysSo) {
  const UnitRef monk =
      put(Player::player1, {12, 7},
          unitCard("Monk").hp(10).effect(activated("heal_self", 3, Json{{"type", "sacrifice_hp"}, {"amount", 1}})));
  // Far enough below the maximum of 10 that the heal is not cut short. The sacrifice of 1 is paid
  // first and the heal of 3 follows: 5 - 1 + 3 = 7.
  monk->hp = 5;
  EXPECT_EQ(manager.useActivatedAbility(monk, 0), std::nullopt);
  EXPECT_EQ(monk->hp, 7);
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"heal_burst"});
  std::vector<HitsplatType> shown;
  for (const auto& [id, hit] : manager.hitsplatController->hitsplats()) shown.push_back(hit.type);
  EXPECT_EQ(shown, (std::vector<HitsplatType>{HitsplatType::rawDamage, HitsplatType::healing}))
      << "the sacrifice first, then the heal";
  // The line names the 3 HP of the heal, not the net gain of 2.
  EXPECT_EQ(state().messages.back(), "Monk healed 3 HP");
  EXPECT_EQ(loggedLines().back(), "Monk healed 3 HP");
}

TEST_F(PlayerActionsTest, AFlowAbilityReportsTheGainAndPlaysTheCardsOwnEffect) {
  const UnitRef altar =
      put(Player::player1, {12, 7},
          unitCard("Altar").effect(activated("discard_for_flow", 2, "discard_card")).card([](CardModel& card) {
            card.vfxConfig = Json{{"ability", {{"activated", {{"vfx_id", "own_ability_glow"}}}}}};
          }));
  const CardRef fodder = unitCard("Fodder");
  player(Player::player1).hand = {fodder};
  // The card to discard is the cost, so it has to be chosen by the caller. Being refused for its
  // absence does not count as a use: the next call succeeds in the same turn.
  EXPECT_EQ(manager.useActivatedAbility(altar, 0), "Must select a card to discard");
  EXPECT_EQ(player(Player::player1).flow, 5);
  EXPECT_EQ(manager.useActivatedAbility(altar, 0, fodder), std::nullopt);
  EXPECT_EQ(player(Player::player1).flow, 7);
  EXPECT_EQ(state().messages.back(), "Altar gained 2 flow");
  // The gain would otherwise play the fallback effect; the effect set on the card goes before it.
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"own_ability_glow"});
  EXPECT_EQ(manager.useActivatedAbility(altar, 0, fodder), "Already used this ability this turn");
}

TEST_F(PlayerActionsTest, ANeutralUnitsAbilityIsRefusedBeforeAnyTokenCheck) {
  // The ability names no token, so checking the token first would give "No token ID specified in
  // ability". The expected text shows that the owner is looked at earlier, with and without a
  // placement.
  const UnitRef idol = put(std::nullopt, {7, 7}, unitCard("Idol").effect(activated("summon_token", Json::object())));
  EXPECT_EQ(manager.useActivatedAbility(idol, 0), "Neutral units cannot use abilities");
  EXPECT_EQ(manager.useActivatedAbilityWithPlacement(idol, 0, {7, 8}), "Neutral units cannot use abilities");
}

class TokenAbilities : public PlayerActionsTest {
 protected:
  TokenAbilities() {
    // The token members are initialised before this body runs, so they can be registered here. The
    // third card lacks the token rarity and is meant to be left out.
    manager.registerTokenCards({imp, giant, unitCard("Not A Token").id("plain")});
    summoner = put(
        Player::player1, {10, 7},
        unitCard("Summoner")
            .effect(activated("summon_token", Json{{"token_id", "imp"}}, Json{{"type", "pay_flow"}, {"amount", 2}})));
  }
  CardRef imp = tokenCard("imp", "Imp");
  // Two cells wide and two high, for the test in which a token does not fit.
  CardRef giant = tokenCard("giant_imp", "Giant Imp", 2, 2);
  UnitRef summoner;
};

TEST_F(TokenAbilities, TheTokenArrivesNextToTheUnitAndIsReported) {
  EXPECT_EQ(manager.useActivatedAbilityWithPlacement(summoner, 0, {9, 7}), std::nullopt);
  const UnitRef token = state().unitAt({9, 7});
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->card, imp);
  EXPECT_EQ(token->owner, Player::player1);
  // Summoned tokens get a prefix of their own, apart from the "player1_unit" of placed units. The
  // payment of 2 leaves 3 of the 5 Flow.
  EXPECT_EQ(token->instanceId.rfind("player1_token_", 0), 0u) << token->instanceId;
  EXPECT_EQ(player(Player::player1).flow, 3);
  EXPECT_EQ(state().messages.back(), "Summoner summoned Imp at Position(9, 7)");
  EXPECT_EQ(loggedLines().size(), 1u) << "the ability's own line is left out on this path";
}

TEST_F(TokenAbilities, APlacementRefusesInItsCheckingOrderAndPaysNothing) {
  // Carries two faulty abilities: the one at index 0 has no token id, the one at index 1 names a
  // token that was not registered. Both are free of cost, so payment cannot get in the way.
  const UnitRef orphan = put(Player::player1, {10, 3},
                             unitCard("Orphan")
                                 .effect(activated("summon_token", Json::object()))
                                 .effect(activated("summon_token", Json{{"token_id", "ghost"}})));
  struct Case {
    UnitRef unit;
    int index;
    Position cell;
    std::string refusal;
  };
  // The summoner has a single ability, so index 1 is past the end. (8, 7) is two cells from it,
  // while placement wants a neighbouring cell. The orphan's cells are good ones, which lets the
  // checks on the token be reached.
  const std::vector<Case> cases = {
      {summoner, 1, {9, 7}, "Invalid ability index"},
      {summoner, 0, {8, 7}, "Invalid placement position"},
      {orphan, 0, {9, 3}, "No token ID specified in ability"},
      {orphan, 1, {9, 3}, "Token card not found: ghost"},
  };
  for (const Case& row : cases) {
    const auto fingerprint = state().fingerprint();
    EXPECT_EQ(manager.useActivatedAbilityWithPlacement(row.unit, row.index, row.cell), row.refusal);
    EXPECT_EQ(state().fingerprint(), fingerprint) << row.refusal;
  }
  EXPECT_TRUE(loggedLines().empty());
}

TEST_F(TokenAbilities, ATokenTheBoardRefusesIsAFailureAfterThePayment) {
  // Index, neighbouring cell and token are all in order here, so the ability gets as far as
  // paying. The board is asked last, and its refusal comes after the 2 Flow have gone.
  const UnitRef conjurer = put(Player::player1, {10, 11},
                               unitCard("Conjurer")
                                   .effect(activated("summon_token", Json{{"token_id", "giant_imp"}},
                                                     Json{{"type", "pay_flow"}, {"amount", 2}})));
  // Anchored at (9, 11), the giant's two by two cells would take in the conjurer's own cell.
  const auto messages = state().messages;
  // The giant would cover (9, 11), (9, 12), (10, 11) and (10, 12), and the conjurer stands on (10,
  // 11). The text tells the player that the price is not given back.
  EXPECT_EQ(manager.useActivatedAbilityWithPlacement(conjurer, 0, {9, 11}),
            "Cannot place Giant Imp at Position(9, 11) (cost was still paid)");
  EXPECT_EQ(player(Player::player1).flow, 3) << "what was paid stays paid";
  EXPECT_EQ(state().unitAt({9, 11}), nullptr);
  EXPECT_EQ(state().messages, messages) << "no summon is reported";
  EXPECT_TRUE(loggedLines().empty());
  EXPECT_TRUE(effectsPlayed().empty());
}

// --- The token registry ----------------------------------------------------------------------------

TEST_F(TokenAbilities, OnlyTokenCardsAreRegisteredAndSpellsFindThemToo) {
  EXPECT_EQ(manager.battleActionExecutor->getTokenCardById("imp"), imp);
  EXPECT_EQ(manager.battleActionExecutor->getTokenCardById("plain"), nullptr);
  // One registration serves both executors; a token missing from either could be summoned by an
  // ability but not by a spell, or the other way round.
  EXPECT_EQ(manager.spellEffectExecutor->getTokenCard("giant_imp"), giant);
  std::vector<std::string> lines;
  for (const auto& line : sink->lines) lines.push_back(line.text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[BattleActionExecutor] Registered token: imp"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "[BattleActionExecutor] Registered token: plain"), lines.end());
  // The summary line lists the tokens in the order they were registered, without the card that was
  // passed over.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[BattleAbility] Available tokens: imp, giant_imp"), lines.end());
}

// --- Queries ---------------------------------------------------------------------------------------

TEST_F(PlayerActionsTest, NoAttackOrMoveIsOfferedOutsideTheUnitsBattleTurn) {
  // An enemy and a bush stand next to the knight, so each of the three queries has something to
  // offer while it is the knight's turn.
  const UnitRef knight = put(Player::player1, {8, 7});
  const UnitRef other = put(Player::player1, {8, 2});
  put(Player::player2, {7, 7});
  state().editTile({8, 8})->upgrade = TileUpgrade::bush();
  battleTurn(knight);
  // These three ASSERTs set the baseline. Without them, the empty lists below could come from a
  // poor arrangement of the board instead of the turn.
  ASSERT_EQ(manager.getValidAttackTargets(knight).size(), 1u);
  ASSERT_EQ(manager.getAttackableTileUpgradePositions(knight), (std::vector<Position>{Position{8, 8}}));
  ASSERT_FALSE(manager.getValidMovePositions(knight).empty());

  battleTurn(other);
  EXPECT_TRUE(manager.getValidAttackTargets(knight).empty());
  EXPECT_TRUE(manager.getAttackableTileUpgradePositions(knight).empty());
  EXPECT_TRUE(manager.getValidMovePositions(knight).empty());
  battleTurn(knight);
  // A spent attack empties both attack queries. The move query does not depend on it and is
  // emptied below by the phase, with hasMoved still unset.
  knight->hasAttacked = true;
  EXPECT_TRUE(manager.getValidAttackTargets(knight).empty());
  EXPECT_TRUE(manager.getAttackableTileUpgradePositions(knight).empty());
  state().phase = GamePhase::mainPhase;
  EXPECT_TRUE(manager.getValidMovePositions(knight).empty());
}

TEST_F(PlayerActionsTest, AUnitIsOfferedTheEnemiesAndNeutralsItReachesAndItsSideSees) {
  // Range 2 and vision 3 take in each neighbour. What is left out must therefore be left out for
  // its distance, its side or its HP.
  const UnitRef archer = put(Player::player1, {8, 7}, fighter("Archer").vision(3).attackRange(2));
  const UnitRef near = put(Player::player2, {7, 7});
  const UnitRef neutral = put(std::nullopt, {8, 8}, fighter("Wolf"));
  put(Player::player2, {2, 7});  // seen by nobody, out of reach
  put(Player::player1, {8, 6});  // a friend next to it
  const UnitRef fallen = put(std::nullopt, {9, 7}, unitCard("Carcass"));
  // A unit with no HP left may still stand on the board; it is no longer a target.
  fallen->hp = 0;
  battleTurn(archer);
  // Comparing whole vectors fixes the order of the targets as well as the choice.
  EXPECT_EQ(manager.getValidAttackTargets(archer), (std::vector<UnitRef>{near, neutral}));
}

TEST_F(PlayerActionsTest, AFeralUnitIsOfferedItsOwnSidesUnits) {
  // Both units belong to player 1. The feral passive turns the neighbouring friend into a target,
  // and the beast itself is absent from its list.
  const UnitRef beast = put(Player::player1, {8, 7}, fighter("Beast").passive("feral"));
  const UnitRef friendUnit = put(Player::player1, {8, 8});
  battleTurn(beast);
  EXPECT_EQ(manager.getValidAttackTargets(beast), std::vector<UnitRef>{friendUnit});
}

TEST_F(PlayerActionsTest, ANeutralAttackerSeesOnlyItsOwnSightAndNeverItself) {
  const UnitRef wolf = put(std::nullopt, {7, 7}, fighter("Wolf"));
  const UnitRef prey = put(Player::player1, {7, 8});
  const UnitRef unseen = put(Player::player2, {6, 7});
  // A neutral unit has no side to see for it, so its sight is kept under its own instance id. The
  // set includes the wolf's own cell, to show that it is not offered itself, and leaves out (6,
  // 7), so the neighbour there goes unseen.
  state().neutralVisionPositions[wolf->instanceId] = PositionSet{Position{7, 7}, Position{7, 8}};
  battleTurn(wolf);
  EXPECT_EQ(manager.getValidAttackTargets(wolf), std::vector<UnitRef>{prey});
  state().neutralVisionPositions.erase(wolf->instanceId);
  EXPECT_TRUE(manager.getValidAttackTargets(wolf).empty()) << "no sight of its own: nothing seen";
  (void)unseen;
}

TEST_F(PlayerActionsTest, AUnitWhoseManifestsReachNoTargetIsOfferedNone) {
  const UnitRef knight = put(Player::player1, {8, 7});
  // Has attack power but no basic attack manifest. Power alone gives no reach, not even to the
  // enemy in the next cell.
  const UnitRef unarmed = put(Player::player1, {5, 2}, unitCard("Unarmed").atk(5));
  put(Player::player2, {6, 7});  // two cells away, in sight
  put(Player::player2, {5, 3});  // next to the unit without a basic attack
  battleTurn(knight);
  // Rules out sight as the reason for the empty list; the two cells of distance remain.
  ASSERT_TRUE(state().isVisibleTo({6, 7}, Player::player1));
  EXPECT_TRUE(manager.getValidAttackTargets(knight).empty());
  battleTurn(unarmed);
  EXPECT_TRUE(manager.getValidAttackTargets(unarmed).empty());
}

TEST_F(PlayerActionsTest, TileUpgradesAreOfferedOnlyOnFreeSeenCellsAndNeverToNeutrals) {
  const UnitRef knight = put(Player::player1, {8, 7});
  // All three bushes are next to the knight and in its sight. The enemy put on (9, 7) takes that
  // one out, because an upgrade is offered only while nobody stands on it.
  for (const Position cell : {Position{7, 7}, Position{8, 8}, Position{9, 7}})
    state().editTile(cell)->upgrade = TileUpgrade::bush();
  put(Player::player2, {9, 7});  // stands on the bush
  battleTurn(knight);
  EXPECT_EQ(manager.getAttackableTileUpgradePositions(knight), (std::vector<Position>{Position{7, 7}, Position{8, 8}}));

  const UnitRef wolf = put(std::nullopt, {6, 8}, unitCard("Wolf"));
  battleTurn(wolf);
  EXPECT_TRUE(manager.getAttackableTileUpgradePositions(wolf).empty());
}

TEST_F(PlayerActionsTest, TheMoveQueriesFollowThePathFinder) {
  const UnitRef knight = put(Player::player1, {8, 7});
  battleTurn(knight);
  std::vector<Position> reachable;
  // Takes the cells in the order in which the path finder lists them; the query must return the
  // same cells in the same order.
  for (const auto& [cell, path] : Pathfinder(state()).getReachablePositions(*knight)) reachable.push_back(cell);
  EXPECT_EQ(manager.getValidMovePositions(knight), reachable);
  const auto path = manager.getPathTo(knight, {8, 12});
  ASSERT_TRUE(path);
  // Five steps along row 8 over grass at 1 each.
  EXPECT_EQ(path->cost, 5) << "the path ignores the move allowance";
  put(Player::player2, {8, 10});
  EXPECT_FALSE(manager.getPathTo(knight, {8, 10})) << "nobody ends a walk on a unit";
  state().phase = GamePhase::mainPhase;
  EXPECT_TRUE(manager.getPathTo(knight, {8, 9})) << "phase and turn are not asked";
  // Having moved is the one turn rule getPathTo keeps: (8, 9) was reachable a moment ago, with the
  // same phase and the same board.
  knight->hasMoved = true;
  EXPECT_FALSE(manager.getPathTo(knight, {8, 9}));
}

TEST_F(TokenAbilities, TokenCellsAreOfferedOnlyForATokenSummoningAbility) {
  const UnitRef scholar = put(Player::player1, {12, 2}, unitCard("Scholar").effect(activated("draw_cards", 1)));
  EXPECT_EQ(manager.getValidActivatedAbilityPlacements(summoner, 0),
            BattleAbilitySystem::getValidTokenPlacements(*summoner, state()));
  EXPECT_FALSE(manager.getValidActivatedAbilityPlacements(summoner, 0).empty());
  EXPECT_TRUE(manager.getValidActivatedAbilityPlacements(summoner, 1).empty());
  EXPECT_TRUE(manager.getValidActivatedAbilityPlacements(summoner, -1).empty());
  EXPECT_TRUE(manager.getValidActivatedAbilityPlacements(scholar, 0).empty());
  EXPECT_EQ(manager.getUnitActivatedAbilities(summoner).size(), 1u);
}

// --- Ending the turn -------------------------------------------------------------------------------

TEST_F(PlayerActionsTest, EndTurnDoesNothingDuringTheSetupOrOnceTheGameIsOver) {
  // A running loop that waits on nobody says so when asked to end the main phase.
  manager.turnManager->isProcessingTurn = true;
  // Counts afresh in the captured lines on each call, so the figures are totals since the start of
  // the test.
  auto warnings = [this] {
    return std::count_if(sink->lines.begin(), sink->lines.end(), [](const log::CapturedLine& line) {
      return line.text.find("endMainPhase called") != std::string::npos;
    });
  };
  for (const GamePhase phase : {GamePhase::setup, GamePhase::gameOver}) {
    state().phase = phase;
    manager.endTurn();
    EXPECT_EQ(warnings(), 0) << kGamePhaseTable.name(phase);
  }
  // The counterpart to the loop above: in the main phase the call does get through, which shows
  // that the zeros were not due to a warning that is never written.
  state().phase = GamePhase::mainPhase;
  manager.endTurn();
  EXPECT_EQ(warnings(), 1);
  // No loop is running that would lower the flag again, so the test does it before the manager is
  // destroyed.
  manager.turnManager->isProcessingTurn = false;
}

}  // namespace
}  // namespace zv
