/*
 * Runs the computer's summon step on small hands and checks which units land, in what order,
 * where, and how long the turn takes. A test sets up hand and Flow, builds a controller on the
 * match's manager, edits its economy if needed, and plays one turn on the match's scheduler.
 * Results are read from the game state, from the onActionTaken callback and from captured log
 * lines, which two helpers turn into lists of card names. The callback and any personality must be
 * set before the turn is played. The last part repeats whole matches from a seed to show that
 * random mode is reproducible.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::unitCard;

// With a delay of 600 ms the expected times below are made of a 600 ms pause for each summon and
// 300 ms at the end of the turn. Tests that call playWith() skip this config, because a
// personality replaces the settings.
AIConfig summonConfig(AIMode mode = AIMode::basic, int maxUnits = 2) {
  AIConfig config = AIConfig::controllerDefaults();
  config.mode = mode;
  config.delayMs = 600;
  config.maxUnitsPerTurn = maxUnits;
  return config;
}

// Assigns a complete new AITags, so tags set on the builder earlier are lost; call it last. The
// builder is taken by value and turned into a CardRef on return.
CardRef prioritised(test::CardBuilder card, int priority, std::string role = "attacker") {
  card.card([&](CardModel& model) { model.aiTags = AITags{.role = role, .priority = priority}; });
  return card;
}

// Shared ground for the summon tests, in which player1 is the computer's side. The helpers read
// what the step decided from the log, since the order in which cards are weighed leaves no trace
// in the game state.
class AISummonTest : public ::testing::Test {
 protected:
  PlayerState& own() { return match.player(Player::player1); }
  // The names of the cards in the order the step considered them.
  std::vector<std::string> considered() const {
    std::vector<std::string> names;
    for (const std::string& line : capture.texts()) {
      const std::string marker = "[AIController] Considering ";
      // Cuts the name out between the marker and " (cost": "[AIController] Considering Knight
      // (cost: 1" gives "Knight". rfind with position 0 tests for a prefix.
      if (line.rfind(marker, 0) == 0) names.push_back(line.substr(marker.size(), line.find(" (cost") - marker.size()));
    }
    return names;
  }
  // The names of the cards in the order the basic step sorted them.
  std::vector<std::string> sorted() const {
    std::vector<std::string> names;
    for (const std::string& line : capture.texts()) {
      const std::string marker = "[AIController]   ";
      const std::size_t at = line.find(": priority=");
      // Both parts are required, because other indented lines, such as the "  -> " ones, share the
      // prefix. "[AIController]   Guard: priority=3" gives "Guard".
      if (line.rfind(marker, 0) == 0 && at != std::string::npos)
        names.push_back(line.substr(marker.size(), at - marker.size()));
    }
    return names;
  }
  // A personality whose economy is edited; it replaces the controller's settings.
  void playWith(AIController& controller, const std::function<void(EconomyConfig&)>& edit,
                const std::function<void(CardPreferencesConfig&)>& preferences = nullptr) {
    // Starts from the default personality on each call, so a second call would drop the edits of
    // the first.
    AIPersonality personality = AIPersonality::defaultPersonality();
    edit(personality.economy);
    if (preferences) preferences(personality.cardPreferences);
    controller.setPersonality(std::make_shared<const AIPersonality>(std::move(personality)));
  }
  // Plays the turn and answers how long it took.
  std::int64_t playTurn(AIController& controller) { return match.run(controller.processTurn()); }

  test::AIControllerMatch match;
  // Declared after the match, so it is constructed later and destroyed first: its lifetime lies
  // inside that of the match.
  log::ScopedCapture capture;
};

TEST_F(AISummonTest, TheTurnsLimitEndsTheStepAtTheCardPastIt) {
  match.hand(Player::player1, {unitCard("Knight").cost(1), unitCard("Squire").cost(1), unitCard("Page").cost(1)});
  // Three Flow would pay for all three cards, so the limit of two is what stops the third.
  own().flow = 3;
  AIController controller(Player::player1, match.manager(), summonConfig());

  // Each summon: the pause before it and 200 ms between its display and its resolution; then the
  // turn's closing half pause.
  EXPECT_EQ(playTurn(controller), 2 * (600 + 200) + 300);

  EXPECT_EQ(controller.unitsSummonedThisTurn(), 2);
  EXPECT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(capture.count("  -> SUCCESS! Summoned"), 2u);
  EXPECT_TRUE(capture.contains("[AIController]   -> SUCCESS! Summoned 2/2"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Max units per turn reached (2)"));
  // The limit is noticed when the third card comes up, not right after the second summon, so that
  // card is still logged as considered.
  EXPECT_EQ(considered().size(), 3u);
  EXPECT_TRUE(capture.contains("[AIController] Summon phase complete. Units summoned this turn: 2"));
}

TEST_F(AISummonTest, TheChosenCellIsExplainedToTheMatchsOwnSinkAtDebugAndNeverToTheProcessLog) {
  const auto sink = std::make_shared<log::CapturingSink>();
  match.state().context().setLogSink(sink);
  // The explanation of a cell is written at Debug, so the match's lowest level is brought down to
  // let it reach the sink.
  match.state().context().setLowestLogLevel(log::Level::Debug);
  match.hand(Player::player1, {unitCard("Knight").cost(1)});
  AIController controller(Player::player1, match.manager(), summonConfig());

  playTurn(controller);

  ASSERT_EQ(controller.unitsSummonedThisTurn(), 1);
  // One summon on a board with no other own units, so the last unit is the one just placed.
  const UnitRef knight = match.state().getPlayerUnits(Player::player1).back();
  std::vector<std::string> chosen;
  for (const log::CapturedLine& line : sink->lines)
    if (line.text.starts_with("[AIController] CHOSEN: ")) {
      EXPECT_EQ(line.level, log::Level::Debug);
      chosen.push_back(line.text);
    }
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_TRUE(chosen.front().starts_with("[AIController] CHOSEN: " + knight->position.toString() + " (score: "))
      << chosen.front();
  // capture listens to the process log. Both words must be missing there although the match's own
  // sink received the choice.
  EXPECT_FALSE(capture.contains("CHOSEN"));
  EXPECT_FALSE(capture.contains("Breakdown"));
}

TEST_F(AISummonTest, ADisplayThatNeverEndsHoldsASummonForFiveSecondsAtMost) {
  // Without this hook nobody reports the display as finished, so the controller has to rely on its
  // own time limit. The 5000 ms come on top of the usual 200 before resolution: 600 + 5000 + 200 +
  // 300 = 6100.
  match.manager().activationManager->onActivationStarted = nullptr;
  match.hand(Player::player1, {unitCard("Knight").cost(1)});
  AIController controller(Player::player1, match.manager(), summonConfig());

  EXPECT_EQ(playTurn(controller), 600 + 5000 + 200 + 300);
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 1);
}

// Whoever ends a play's display may resolve it before the computer's pause is over: the play stood,
// so it counts and is reported, and the computer resolves nothing more (a second resolution would
// find nothing, or the next play, and call the play a failure).
TEST_F(AISummonTest, APlayResolvedWhileItShowsCountsAsPlayedAndIsResolvedOnce) {
  GameManager& manager = match.manager();
  int resolvedElsewhere = 0;
  manager.activationManager->onActivationStarted = [&](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
    // 100 ms falls inside the 200 ms the controller waits between display and resolution, so this
    // outside call gets to the play first.
    match.scheduler().startTimer(100, [&] {
      ++resolvedElsewhere;
      EXPECT_FALSE(manager.resolveCurrentActivation());
    });
  };
  int resolved = 0;
  // Counts resolutions whoever asked for them. Two for two plays, with no "Resolution failed"
  // line, shows that the controller did not try again on its own.
  manager.activationManager->onActivationResolved = [&](const CardActivationRef&) { ++resolved; };
  match.hand(Player::player1, {unitCard("Knight").cost(1), unitCard("Squire").cost(1)});
  own().flow = 2;
  AIController controller(Player::player1, manager, summonConfig());
  std::vector<std::string> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(*message.cardId); };

  playTurn(controller);

  EXPECT_EQ(resolvedElsewhere, 2);
  EXPECT_EQ(resolved, 2);
  EXPECT_EQ(capture.count("Resolution failed"), 0u);
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 2);
  EXPECT_TRUE(capture.contains("[AIController]   -> SUCCESS! Summoned 2/2"));
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(match.state().getPlayerUnits(Player::player1).size(), 2u);
  EXPECT_TRUE(own().hand.empty());
}

TEST_F(AISummonTest, ARefusedPlayIsLoggedAndNothingIsReported) {
  match.hand(Player::player1, {unitCard("Knight").cost(1)});
  // Cards may not be played in this phase. The refusal comes from the activation, so the card has
  // already been considered, but it stays in the hand and its Flow is not spent.
  match.state().phase = GamePhase::battlePhase;
  AIController controller(Player::player1, match.manager(), summonConfig());
  bool reported = false;
  controller.onActionTaken = [&](const GameActionMessage&) { reported = true; };

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController]   -> Activation failed: Can only play cards during Main Phase"));
  EXPECT_FALSE(reported);
  EXPECT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().flow, 10);
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 0);
}

TEST_F(AISummonTest, ASecondCardThatWouldLeaveTooMuchFlowIsPassedOver) {
  match.hand(Player::player1, {unitCard("Knight").cost(2), unitCard("Squire").cost(2)});
  // Uses the controller's default settings, because playWith() replaces them straight away.
  AIController controller(Player::player1, match.manager());
  playWith(controller, [](EconomyConfig& economy) { economy.flowEfficiencyTarget = 0.8; });

  playTurn(controller);

  // The first summon leaves 8 of 10 and is never refused; the second would leave 6 of 10.
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 1);
  EXPECT_EQ(own().flow, 8);
  EXPECT_TRUE(capture.contains("[AIController]   -> Would leave too much flow (efficiency target: 0.8)"));
}

TEST_F(AISummonTest, ACardAboveTheFlowIsPassedOverForTheNext) {
  match.hand(Player::player1, {unitCard("Giant").cost(4), unitCard("Squire").cost(1)});
  // Two Flow pay for the Squire but not the Giant. The shortfall rejects one card and does not end
  // the step, so the Squire still lands.
  own().flow = 2;
  AIController controller(Player::player1, match.manager(), summonConfig());

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController]   -> Cannot afford (need 4, have 2)"));
  ASSERT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().hand.front()->name, "Giant");
}

TEST_F(AISummonTest, SavingForABigUnitHoldsTheStepUntilOneIsAffordable) {
  match.hand(Player::player1, {unitCard("Knight").cost(3), unitCard("Squire").cost(1)});
  // Both cards are affordable with 3 Flow, so only the saving rule can hold them back. It applies
  // because 3 is below the threshold of 5 and a unit costing 3 does not count as expensive.
  own().flow = 3;
  AIController controller(Player::player1, match.manager());
  playWith(controller, [](EconomyConfig& economy) {
    economy.saveForBigUnits = true;
    economy.maxFlowToHold = 5;
  });

  playTurn(controller);

  EXPECT_TRUE(capture.contains("[AIController] Saving flow for big units (current: 3, threshold: 5)"));
  EXPECT_TRUE(capture.contains("[AIController] No expensive units affordable, skipping summon phase"));
  EXPECT_EQ(own().hand.size(), 2u);
  EXPECT_EQ(own().flow, 3);
}

TEST_F(AISummonTest, OnceABigUnitIsAffordableEveryUnitCardStaysACandidate) {
  match.hand(Player::player1, {unitCard("Giant").cost(4), unitCard("Squire").cost(1)});
  // Five is below the threshold of 6, so saving applies here too, but the Giant at 4 is expensive
  // and affordable and releases the step. The Squire shows that the cheap cards are not filtered
  // out afterwards.
  own().flow = 5;
  AIController controller(Player::player1, match.manager());
  playWith(controller, [](EconomyConfig& economy) {
    economy.saveForBigUnits = true;
    economy.maxFlowToHold = 6;
    // The two cards cost 4 + 1 = 5, so the second summon leaves no Flow unspent and meets even a
    // target of 1.0.
    economy.flowEfficiencyTarget = 1.0;
  });

  playTurn(controller);

  EXPECT_TRUE(own().hand.empty());
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 2);
}

// A cost preference and the order of names it should produce.
struct OrderCase {
  const char* name;
  bool preferCheap;
  std::vector<std::string> expected;
  friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class AISummonOrderTest : public AISummonTest, public ::testing::WithParamInterface<OrderCase> {};

// Equal priorities, and so values within 0.1 of each other, leave the order to the cost.
TEST_P(AISummonOrderTest, CardsOfEqualValueAreOrderedByCost) {
  // Middle and Twin match in both priority and cost, so the hand order has to decide between them.
  match.hand(Player::player1, {prioritised(unitCard("Middle").cost(2), 5), prioritised(unitCard("Cheap").cost(1), 5),
                               prioritised(unitCard("Dear").cost(3), 5), prioritised(unitCard("Twin").cost(2), 5)});
  AIController controller(Player::player1, match.manager());
  const bool cheap = GetParam().preferCheap;
  playWith(controller, [cheap](EconomyConfig& economy) {
    economy.preferCheapUnits = cheap;
    economy.flowEfficiencyTarget = 1.0;
  });

  playTurn(controller);

  // The complete order is read from the sorting lines; of the cards considered only the first is
  // compared, so the test does not depend on how far the step gets.
  EXPECT_EQ(sorted(), GetParam().expected);
  EXPECT_EQ(considered().front(), GetParam().expected.front());
}

// The lists are not mirror images: Middle stays ahead of Twin in both, as in the hand, so turning
// one sorted list around would not give the other.
INSTANTIATE_TEST_SUITE_P(Economies, AISummonOrderTest,
                         ::testing::Values(OrderCase{"DearFirst", false, {"Dear", "Middle", "Twin", "Cheap"}},
                                           OrderCase{"CheapFirst", true, {"Cheap", "Middle", "Twin", "Dear"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AISummonTest, APreferredRoleOutranksAHigherPriorityAndAnAvoidedOneFallsBehind) {
  match.hand(Player::player1, {prioritised(unitCard("Raider").cost(1), 4, "attacker"),
                               prioritised(unitCard("Guard").cost(1), 3, "defender"),
                               prioritised(unitCard("Medic").cost(1), 5, "support")});
  AIController controller(Player::player1, match.manager());
  playWith(
      controller, [](EconomyConfig& economy) { economy.flowEfficiencyTarget = 1.0; },
      [](CardPreferencesConfig& preferences) {
        // By priority alone the order would be Medic 5, Raider 4, Guard 3. The two preferences
        // turn it around completely: Guard rises above Raider, and Medic drops to the end.
        preferences.preferredRoles = {"defender"};
        preferences.avoidedRoles = {"support"};
      });

  playTurn(controller);

  EXPECT_EQ(sorted(), (std::vector<std::string>{"Guard", "Raider", "Medic"}));
  EXPECT_TRUE(capture.contains("[AIController]   Guard: priority=3, role=defender (PREFERRED)"));
  EXPECT_TRUE(capture.contains("[AIController]   Medic: priority=5, role=support (AVOIDED)"));
}

TEST_F(AISummonTest, EachSummonIsReportedAsItLandsBeforeTheNextCard) {
  CardModel bolt{.id = "spell_bolt", .name = "Bolt", .type = "spell"};
  const CardRef first = prioritised(unitCard("Knight").cost(1), 9);
  const CardRef second = prioritised(unitCard("Squire").cost(1), 2);
  // The spell in front makes the index in the hand differ from the index among the units, so the
  // reported cardIndex has to be the hand position.
  match.hand(Player::player1, {makeCardRef(bolt), first, second});
  own().flow = 2;
  AIController controller(Player::player1, match.manager(), summonConfig());
  std::vector<GameActionMessage> reported;
  std::vector<std::size_t> consideredWhenReported;
  controller.onActionTaken = [&](const GameActionMessage& message) {
    reported.push_back(message);
    // Records how many cards had been considered when the report arrived. The expected {1, 2}
    // shows that each report comes before the next card is looked at, not in one batch at the end.
    consideredWhenReported.push_back(considered().size());
    const std::optional<Position> cell = message.position->cell();
    // A failed ASSERT returns from this lambda only, not from the test; it still keeps the empty
    // optional from being read in the next step.
    ASSERT_TRUE(cell.has_value());
    const UnitRef landed = match.state().unitAt(*cell);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->card->id, *message.cardId);
  };

  playTurn(controller);

  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].action, "summon");
  EXPECT_EQ(reported[0].cardId, first->id);
  EXPECT_EQ(reported[0].cardIndex, 1);
  // The second card's place is taken as it is played: the first has left the hand by then.
  EXPECT_EQ(reported[1].cardId, second->id);
  // The hand was Bolt, Knight, Squire. With the Knight gone the Squire moves from index 2 to 1, so
  // both reports carry the same index.
  EXPECT_EQ(reported[1].cardIndex, 1);
  EXPECT_EQ(consideredWhenReported, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(reported[0].toJson()["position"],
            (Json{{"row", reported[0].position->row().value()}, {"col", reported[0].position->col().value()}}));
}

TEST_F(AISummonTest, AFarmerOfFlowIsSummonedNextToItsBuilderOnTheRiver) {
  // The builder's material list is what the raft's material is matched against; "wood" stands in
  // both.
  const CardEffect builder{.trigger = "passive", .effect = "builder", .valueMap = Json{{"materials", {"wood"}}}};
  match.unit(Player::player1, {8, 5}, unitCard("Carpenter").effect(builder));
  // The Carpenter was put on the board directly, so vision is brought up to date before the turn
  // is played.
  match.refreshVision();
  CardRef raft = unitCard("Raft")
                     .cost(1)
                     .stats([](CardStats& stats) { stats.placementTerrain = std::vector<std::string>{"river"}; })
                     .card([](CardModel& card) { card.material = "wood"; });
  // Allows more terrain than the raft but names no material, so the number of terrains cannot be
  // what rules it out.
  CardRef stray = unitCard("Stray Raft").cost(1).stats([](CardStats& stats) {
    stats.placementTerrain = std::vector<std::string>{"river", "ocean"};
  });
  match.hand(Player::player1, {raft, stray});
  own().flow = 2;
  AIController controller(Player::player1, match.manager(), summonConfig());

  playTurn(controller);

  // The cell directly next to the Carpenter at (8, 5), and the one position logged for the raft.
  const UnitRef landed = match.state().unitAt({7, 5});
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(landed->card, raft);
  EXPECT_TRUE(capture.contains("[AIController]   -> Terrain-restricted positions (river): 1"));
  // Without a material no builder can place it.
  EXPECT_TRUE(capture.contains("[AIController]   -> Terrain-restricted positions (river,ocean): 0"));
  EXPECT_TRUE(capture.contains("[AIController]   -> No valid positions available"));
}

// --- Random mode ----------------------------------------------------------------------------------

struct Summoned {
  std::string cardId;
  int row;
  int col;
  // Compares card and cell together, which lets whole turns be compared as vectors, including the
  // order of the summons.
  bool operator==(const Summoned&) const = default;
};

// Builds a fresh match for each call, so nothing carries over from one run to the next and the
// seed is the one thing that varies. It returns the summons in the order they were reported.
std::vector<Summoned> randomTurn(std::uint64_t seed, std::uint64_t* player2Draws = nullptr) {
  test::AIControllerMatch match({.seed = seed});
  std::vector<CardRef> hand;
  for (const char* name : {"Knight", "Squire", "Page", "Archer", "Scout"}) hand.push_back(unitCard(name).cost(1));
  match.hand(Player::player1, hand);
  // Three Flow and a limit of three allow three of the five cards, so the result depends on the
  // shuffle as well as on the chosen cells.
  match.player(Player::player1).flow = 3;
  AIController controller(Player::player1, match.manager(), summonConfig(AIMode::random, 3));
  std::vector<Summoned> summoned;
  controller.onActionTaken = [&](const GameActionMessage& message) {
    const Position cell = *message.position->cell();
    summoned.push_back(Summoned{*message.cardId, cell.row, cell.col});
  };
  match.run(controller.processTurn());
  // Has to be read here, because the match and its generators are gone once the function returns.
  // Callers that do not need the number leave the pointer null.
  if (player2Draws) *player2Draws = match.state().context().generators().ai.player2.position();
  return summoned;
}

TEST(AIRandomSummon, OneMatchSeedSummonsTheSameCardsOnTheSameCellsEveryRun) {
  log::ScopedCapture capture;
  // Starts at 1 so that the later check for 0 also fails if the value was never written.
  std::uint64_t otherSideDraws = 1;
  const std::vector<Summoned> first = randomTurn(42, &otherSideDraws);
  // Without this check two empty turns would count as equal and the comparison below would prove
  // nothing.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(randomTurn(42), first);
  EXPECT_TRUE(capture.contains("[AIController] Shuffled units randomly"));
  EXPECT_TRUE(capture.contains("[AIController]   -> Random position: Position("));
  // The draws are the side's own: the other side's generator has not moved.
  EXPECT_EQ(otherSideDraws, 0u);

  bool anotherSeedDiffers = false;
  // One other seed might give the same turn by coincidence, so up to five, 43 to 47, are tried and
  // the loop stops at the first that differs.
  for (std::uint64_t seed = 43; seed < 48 && !anotherSeedDiffers; ++seed)
    anotherSeedDiffers = randomTurn(seed) != first;
  EXPECT_TRUE(anotherSeedDiffers);
}

}  // namespace
}  // namespace zv
