/*
 * Checks how a response window is opened at a phase point, which effects it offers to whom, how
 * priority and answers move through it, and what each resolved action does to the match. Cases set
 * up units and hands first and then open the window, because opening is what collects and filters
 * the offers. An answer is then activated and passes follow; two passes in a row resolve the chain
 * or, with no chain, close the window. Refusals come back as text and success as an empty
 * optional, so many checks compare against std::nullopt. Rule tables and single actions are tested
 * by calling the manager's underscore methods directly, without a window.
 */
#include "game/chain/response_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "game/chain/effect_parser.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// The value defaults to a null Json and the target to an absent one, so a case that leaves them
// out tests an effect that states neither an amount nor a target.
CardEffect entry(std::string trigger, std::string effect, Json value = nullptr,
                 std::optional<std::string> target = std::nullopt) {
  return CardEffect{.trigger = std::move(trigger),
                    .effect = std::move(effect),
                    .target = std::move(target),
                    .value = std::move(value)};
}

// The id is built from the name, so "Bolt" gets "spell_Bolt" and two spells of one name share an
// id. The name is used twice here and is therefore copied, not moved.
CardRef responseManagerSpellCard(std::string name, std::vector<CardEffect> effects) {
  return makeCardRef(CardModel{.id = "spell_" + name, .name = name, .type = "spell", .effects = std::move(effects)});
}

// With no arguments this is a spell that draws one card and names no target. Its offer is called
// "Flash Step - Draw", the text many cases compare with.
CardRef responseManagerQuickSpell(std::string name = "Flash Step", std::string action = "draw", Json value = 1,
                                  std::optional<std::string> target = std::nullopt) {
  return responseManagerSpellCard(std::move(name),
                                  {entry("quick", std::move(action), std::move(value), std::move(target))});
}

// Keeps the order of the offers, so comparing the result checks order as well as content. Each
// entry is dereferenced without a null check.
std::vector<std::string> namesOf(const std::vector<ActivatableEffectRef>& effects) {
  std::vector<std::string> names;
  for (const auto& effect : effects) names.push_back(effect->name);
  return names;
}

// A match in the main phase of turn 3, player 1 to act, with a response manager over it; the
// windows it opens and closes and the lines it sends are recorded.
class ResponseManagerTest : public test::MatchTest {
 protected:
  ResponseManagerTest() {
    // The response windows' traces are what these cases read.
    match->context().setLowestLogLevel(log::Level::Debug);
    // Turn and player are fixed so that player 1 is the turn player throughout. The cases rely on
    // this when they expect player 1 to hold priority first.
    match->turnNumber = 3;
    match->currentPlayer = Player::player1;
    // The manager reads the match through this pointer. Without it no window opens and nothing is
    // collected, as WithoutAMatchNothingOpens shows.
    responses.gameState = &match.state();
    responses.onWindowOpened = [this](ResponseWindow&) { ++opened; };
    responses.onWindowClosed = [this] { ++closed; };
    responses.onLog = [this](const std::string& text) { sent.push_back(text); };
  }

  // Both helpers add the "[ResponseManager] " prefix, so cases give the bare text. This one
  // searches the captured log, while wasSent needs a whole line handed to onLog to be equal.
  bool consoleHas(const std::string& text) const { return capture.contains("[ResponseManager] " + text); }
  bool wasSent(const std::string& text) const {
    return std::find(sent.begin(), sent.end(), "[ResponseManager] " + text) != sent.end();
  }
  // Dereferences the active window unchecked, so a case must first assert that a window is open.
  const ResponseWindow& window() const { return *responses.activeWindow(); }
  // The index counts within the player's offeredEffects list, which can hold offers that
  // usableOffers leaves out. at() throws when the list is shorter than the index asks for.
  const ActivatableEffectRef& offer(Player player, std::size_t index = 0) const {
    return window().offeredEffects(player).at(index);
  }

  log::ScopedCapture capture;
  ResponseManager responses;
  int opened = 0;
  int closed = 0;
  // Lines passed to onLog, in the order they came and with their prefix. Two cases compare or test
  // the whole list, so an extra line would fail them.
  std::vector<std::string> sent;
};

// --- Opening ---------------------------------------------------------------------------------------

TEST_F(ResponseManagerTest, AtMainPhaseStartOnlyTheTurnPlayersMainPhaseEffectIsOffered) {
  const CardRef captain = unitCard("Captain").effect(entry("main_phase", "draw"));
  // Both sides get the same captain, so ownership is the sole difference between the unit that is
  // offered and the one that is not.
  match.unit(Player::player1, {12, 7}, captain);
  match.unit(Player::player2, {2, 7}, captain);

  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));

  EXPECT_EQ(namesOf(window().triggeringPlayerEffects), (std::vector<std::string>{"Captain - Draw"}));
  EXPECT_EQ(window().triggeringPlayerEffects.front()->owner, Player::player1);
  EXPECT_TRUE(window().otherPlayerEffects.empty());
  EXPECT_EQ(window().trigger, ResponseTrigger::phaseStart);
  EXPECT_EQ(window().triggeringPlayer, Player::player1);
  EXPECT_EQ(window().priorityPlayer, Player::player1);
  // The trigger data stores the phase point by its name, as a string under "phase", not as a
  // number.
  EXPECT_EQ(contextJson(window().triggerData, "phase"), Json("mainPhaseStart"));
  EXPECT_EQ(opened, 1);
  // The "1/1" and "0/0" lines read as valid effects over collected ones. A case where the filter
  // drops the one effect collected shows 0/1 instead.
  for (const char* line :
       {"openPhaseResponseWindow: PhaseResponsePoint.mainPhaseStart",
        "Collecting effects for turn player: Player.player1", "Turn player effects: 1", "Non-turn player effects: 0",
        "Valid turn player effects: 1/1", "Valid non-turn player effects: 0/0",
        "Opening response window with 1 total valid effects"}) {
    EXPECT_TRUE(consoleHas(line)) << line;
  }
}

// PrintTo lets a failing case show the name of the phase point instead of the raw bytes of the
// struct.
struct QuickSpellPoint {
  PhaseResponsePoint point;
  friend void PrintTo(const QuickSpellPoint& c, std::ostream* out) { *out << kPhaseResponsePointTable.name(c.point); }
};

class QuickSpellPoints : public ResponseManagerTest, public ::testing::WithParamInterface<QuickSpellPoint> {};

TEST_P(QuickSpellPoints, AQuickSpellInHandIsOfferedAtEveryRequestedPoint) {
  // Three cards that differ in one respect each: a quick spell, a spell with another trigger, and
  // a unit card with a quick effect. From the hand just the first is offered, so both the card
  // type and the trigger count.
  match.hand(Player::player2, {responseManagerQuickSpell("Flash Step"),
                               responseManagerSpellCard("Slow Bolt", {entry("on_cast", "deal_damage", 2)}),
                               unitCard("Quick Footman").effect(entry("quick", "draw"))});

  ASSERT_TRUE(responses.openPhaseResponseWindow(GetParam().point));

  // Player 2 holds the cards while player 1 is the turn player, so the offer has to appear in the
  // other player's list.
  EXPECT_TRUE(window().triggeringPlayerEffects.empty());
  EXPECT_EQ(namesOf(window().otherPlayerEffects), (std::vector<std::string>{"Flash Step - Draw"}));
  const bool start = GetParam().point == PhaseResponsePoint::mainPhaseStart;
  EXPECT_EQ(window().trigger, start ? ResponseTrigger::phaseStart : ResponseTrigger::phaseEnd);
}

// The table's name for the point becomes the test's suffix, so these names must be unique and made
// of characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(ResponseManager, QuickSpellPoints,
                         ::testing::Values(QuickSpellPoint{PhaseResponsePoint::drawPhaseEnd},
                                           QuickSpellPoint{PhaseResponsePoint::mainPhaseStart},
                                           QuickSpellPoint{PhaseResponsePoint::mainPhaseEnd}),
                         [](const auto& info) { return std::string(kPhaseResponsePointTable.name(info.param.point)); });

TEST_F(ResponseManagerTest, UnitEffectsComeFirstInUnitOrderThenHandEffectsInHandOrder) {
  match.unit(Player::player1, {12, 7}, unitCard("Scout").effect(entry("quick", "draw")));
  match.unit(Player::player1, {12, 9}, unitCard("Captain").effect(entry("main_phase", "heal", 2)));
  // The two spells differ in name alone, so the comparison can tell a kept hand order from a
  // swapped one.
  match.hand(Player::player1, {responseManagerQuickSpell("First Flash"), responseManagerQuickSpell("Second Flash")});

  // Collects directly, before any target filter and without opening a window. That is why
  // Captain's heal is listed although it names no target.
  const auto effects = responses._collectPhaseEffects(Player::player1, PhaseResponsePoint::mainPhaseEnd);

  EXPECT_EQ(namesOf(effects),
            (std::vector<std::string>{"Scout - Draw", "Captain - Heal", "First Flash - Draw", "Second Flash - Draw"}));
}

TEST_F(ResponseManagerTest, WithNoEffectsNoWindowOpens) {
  match.unit(Player::player1, {12, 7}, unitCard("Plain Knight"));

  EXPECT_FALSE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));

  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(opened, 0);
  // This message belongs to the case where nothing was collected at all. Effects that were
  // collected and then filtered away give a different message, checked in the next case.
  EXPECT_TRUE(consoleHas("No effects, skipping response window"));
}

TEST_F(ResponseManagerTest, WithNothingLeftToOfferAfterTheFilterNoWindowOpens) {
  // Bolt needs an enemy unit and the board has none, so it is collected but dropped by the filter:
  // 0 valid out of 1.
  match.hand(Player::player1, {responseManagerQuickSpell("Bolt", "deal_damage", 2, "enemy_unit")});

  EXPECT_FALSE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseEnd));

  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(consoleHas("Filtering out Bolt - Deal Damage - no valid targets"));
  EXPECT_TRUE(consoleHas("Valid turn player effects: 0/1"));
  EXPECT_TRUE(consoleHas("No valid activatable effects, auto-passing response window"));
}

TEST_F(ResponseManagerTest, MandatoryOffersAreHeldApartFromTheOfferLists) {
  // A when_you_draw effect is mandatory, so it goes into mandatoryTriggers and must not turn up
  // among the offers a player may choose or pass over.
  match.unit(Player::player1, {12, 7}, unitCard("Herald").effect(entry("when_you_draw", "draw")));
  match.hand(Player::player1, {responseManagerQuickSpell()});

  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::drawPhaseEnd));

  EXPECT_EQ(namesOf(window().mandatoryTriggers), (std::vector<std::string>{"Herald - Draw"}));
  EXPECT_EQ(namesOf(window().triggeringPlayerEffects), (std::vector<std::string>{"Flash Step - Draw"}));
}

TEST_F(ResponseManagerTest, WithoutAMatchNothingOpens) {
  ResponseManager idle;
  EXPECT_FALSE(idle.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  EXPECT_FALSE(idle.hasActiveWindow());
  EXPECT_TRUE(idle._collectPhaseEffects(Player::player1, PhaseResponsePoint::mainPhaseStart).empty());
  // The absent window is reported even though the effect is null too, so the window is checked
  // before the effect is used.
  EXPECT_EQ(idle.activateEffect(Player::player1, nullptr), "No response window is open");
}

// --- The phase test ----------------------------------------------------------------------------------

struct PhaseCase {
  // Serves both as the failure text and as the generated test's name, so it has to be unique in
  // the table and free of spaces.
  const char* label;
  std::string trigger;
  PhaseResponsePoint point;
  // Picks the owner of the effect and the player it is tested for: player 1, the turn player, when
  // true, and player 2 otherwise.
  bool turnPlayer;
  bool offered;
  friend void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.label; }
};

class PhaseTest : public ResponseManagerTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseTest, DecidesWhichEffectsAPhasePointAllows) {
  const auto& c = GetParam();
  const Player player = c.turnPlayer ? Player::player1 : Player::player2;
  const auto effect = EffectParser::parseCardEffect(entry(c.trigger, "draw"), player, unitCard("Source"));
  // Must stop the case on failure, because the effect is dereferenced on the next line.
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(responses._canActivateAtPhase(*effect, c.point, player), c.offered);
}

// The rows fix these rules. Quick and counter effects pass even for the other player, and
// activated_ability is refused even for the turn player at main phase start. main_phase and
// once_per_turn need the turn player's own main phase. on_draw needs the draw phase's end but not
// the turn player. on_standby fits both standby points, on_end_phase fits the end phase and not
// the main phase, and on_summon is refused at main phase start.
INSTANTIATE_TEST_SUITE_P(
    ResponseManager, PhaseTest,
    ::testing::Values(PhaseCase{"quickAnywhere", "quick", PhaseResponsePoint::drawPhaseEnd, false, true},
                      PhaseCase{"counterAnywhere", "counter", PhaseResponsePoint::endPhaseEnd, false, true},
                      PhaseCase{"activatedNever", "activated_ability", PhaseResponsePoint::mainPhaseStart, true, false},
                      PhaseCase{"ignitionMainStart", "main_phase", PhaseResponsePoint::mainPhaseStart, true, true},
                      PhaseCase{"ignitionMainEnd", "once_per_turn", PhaseResponsePoint::mainPhaseEnd, true, true},
                      PhaseCase{"ignitionOtherSide", "main_phase", PhaseResponsePoint::mainPhaseStart, false, false},
                      PhaseCase{"ignitionOutsideMain", "main_phase", PhaseResponsePoint::drawPhaseEnd, true, false},
                      PhaseCase{"optionalDrawAtDrawEnd", "on_draw", PhaseResponsePoint::drawPhaseEnd, false, true},
                      PhaseCase{"optionalDrawAtMainStart", "on_draw", PhaseResponsePoint::mainPhaseStart, true, false},
                      PhaseCase{"mandatoryDraw", "when_you_draw", PhaseResponsePoint::drawPhaseEnd, true, true},
                      PhaseCase{"standby", "on_standby", PhaseResponsePoint::standbyPhaseStart, true, true},
                      PhaseCase{"standbyEnd", "on_standby", PhaseResponsePoint::standbyPhaseEnd, true, true},
                      PhaseCase{"endPhase", "on_end_phase", PhaseResponsePoint::endPhaseStart, true, true},
                      PhaseCase{"endPhaseAtMain", "on_end_phase", PhaseResponsePoint::mainPhaseEnd, true, false},
                      PhaseCase{"summonAtMain", "on_summon", PhaseResponsePoint::mainPhaseStart, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

// --- The target filter -------------------------------------------------------------------------------

struct ResponseManagerTargetCase {
  std::string target;
  // Whether player 1, who owns the effect, has a unit on the board. The next field says the same
  // for player 2.
  bool allies;
  bool enemies;
  bool valid;
  friend void PrintTo(const ResponseManagerTargetCase& c, std::ostream* out) { *out << c.target; }
};

class TargetFilter : public ResponseManagerTest, public ::testing::WithParamInterface<ResponseManagerTargetCase> {};

TEST_P(TargetFilter, KeepsAnEffectOnlyWhenItsTargetCanBeFound) {
  const auto& c = GetParam();
  if (c.allies) match.unit(Player::player1, {12, 7});
  if (c.enemies) match.unit(Player::player2, {2, 7});
  // A neutral unit stands on the board in every row. The any_unit row with neither side present
  // still expects false, so a neutral does not count as a target.
  match.neutral({7, 7});
  const auto effect = EffectParser::parseCardEffect(entry("quick", "heal", 1, c.target), Player::player1,
                                                    responseManagerQuickSpell("Mend", "heal", 1, c.target));

  EXPECT_EQ(responses._hasValidTargets(*effect, Player::player1), c.valid);
  // The filter has to agree with the single test above: a list of one effect comes back with one
  // entry or empty.
  EXPECT_EQ(responses._filterActivatableEffects({effect}, Player::player1).size(), c.valid ? 1u : 0u);
}

// "Enemy_Unit" shows that case is ignored, and "unit" with just an ally present is invalid, so it
// does not accept the owner's own units. "position" and "tile" pass without a unit of either side.
INSTANTIATE_TEST_SUITE_P(ResponseManager, TargetFilter,
                         ::testing::Values(ResponseManagerTargetCase{"enemy_unit", true, false, false},
                                           ResponseManagerTargetCase{"Enemy_Unit", false, true, true},
                                           ResponseManagerTargetCase{"unit", true, false, false},
                                           ResponseManagerTargetCase{"ally_unit", false, true, false},
                                           ResponseManagerTargetCase{"friendly_unit", true, false, true},
                                           ResponseManagerTargetCase{"any_unit", false, false, false},
                                           ResponseManagerTargetCase{"any_unit", false, true, true},
                                           ResponseManagerTargetCase{"position", false, false, true},
                                           ResponseManagerTargetCase{"tile", false, false, true},
                                           ResponseManagerTargetCase{"", false, false, true}),
                         [](const auto& info) {
                           std::string name = info.param.target.empty() ? "none" : info.param.target;
                           // The suffixes keep apart rows that share a target: the two any_unit
                           // rows become "any_unit" and "any_unit_enemies".
                           return name + (info.param.allies ? "_allies" : "") + (info.param.enemies ? "_enemies" : "");
                         });

// --- Priority and answers ------------------------------------------------------------------------------

TEST_F(ResponseManagerTest, TwoPassesInTurnCloseTheWindowWithNothingResolved) {
  match.hand(Player::player1, {responseManagerQuickSpell()});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));

  // Without an argument the pass is made for whoever holds priority, so the two calls here are
  // player 1's and then player 2's, as the sent lines confirm.
  responses.passPriority();
  EXPECT_TRUE(responses.hasActiveWindow());
  EXPECT_EQ(window().priorityPlayer, Player::player2);
  responses.passPriority();

  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(closed, 1);
  // No link was ever added, so closing the window must not leave an empty chain in the history.
  EXPECT_TRUE(responses.chainManager.chainHistory().empty());
  EXPECT_EQ(sent, (std::vector<std::string>{"[ResponseManager] Player 1 passes priority",
                                            "[ResponseManager] Player 2 passes priority"}));
}

// Changes a copy of the model and wraps it in a new CardRef, so the card passed in keeps its own
// cost. Cases must use the returned reference.
CardRef costing(CardRef card, std::int64_t cost) {
  CardModel model = *card;
  model.cost = cost;
  return makeCardRef(std::move(model));
}

TEST_F(ResponseManagerTest, AnActivatedOfferResolvesThroughTheSevenActionTable) {
  // Traces one spell from hand to scrap pile. Flow goes from 3 to 2 for the cost of 1, and the
  // hand goes from one card to none and then to two, which empties the deck of two.
  auto& side = match.player(Player::player1);
  side.deck = {unitCard("A"), unitCard("B")};
  side.maxFlow = side.flow = 3;
  // The match gets its own action log here, so that the single entry written for the spell can be
  // counted and searched for its name.
  match->actionLog = std::make_shared<GameActionLog>();
  const CardRef insight = costing(responseManagerQuickSpell("Insight", "draw", 2), 1);
  match.hand(Player::player1, {insight});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));

  EXPECT_EQ(responses.activateEffect(Player::player1, offer(Player::player1)), std::nullopt);
  EXPECT_EQ(window().priorityPlayer, Player::player2);
  // Activating hands priority to the opponent, so player 2 has to pass first. The second pass in a
  // row resolves the chain, and the window closes because no offer remains.
  EXPECT_TRUE(responses.passPriority(Player::player2) == std::nullopt);
  EXPECT_TRUE(responses.passPriority(Player::player1) == std::nullopt);

  EXPECT_EQ(side.deck.size(), 0u);
  EXPECT_EQ(side.hand.size(), 2u) << "the two drawn, the spell itself gone";
  EXPECT_EQ(side.scrapPile, std::vector<CardRef>{insight});
  EXPECT_EQ(side.flow, 2);
  ASSERT_EQ(match->actionLog->size(), 1u);
  EXPECT_NE(match->actionLog->actions().front().message.find("Insight"), std::string::npos);
  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(responses.chainManager.chainHistory().size(), 1u);
  EXPECT_TRUE(wasSent("Chain Link 1: Insight - Draw resolves"));
}

TEST_F(ResponseManagerTest, AQuickSpellFromTheHandIsCastOnceAndOfferedOnlyWhenItCanBePaid) {
  auto& side = match.player(Player::player1);
  side.deck = {unitCard("A"), unitCard("B"), unitCard("C")};
  // Flow of 2 pays for Insight at 2 but not for Dear Insight at 3, so a single offer is expected
  // from two quick spells.
  side.maxFlow = side.flow = 2;
  const CardRef insight = costing(responseManagerQuickSpell("Insight"), 2);
  const CardRef dear = costing(responseManagerQuickSpell("Dear Insight"), 3);
  match.hand(Player::player1, {insight, dear});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  EXPECT_EQ(namesOf(window().offeredEffects(Player::player1)), std::vector<std::string>{"Insight - Draw"})
      << "a spell its caster cannot pay for is not offered";
  // A copy of the reference, not a view into the window's list, since the same offer is tried
  // again after the list may have changed.
  const ActivatableEffectRef used = offer(Player::player1);
  EXPECT_EQ(responses.activateEffect(Player::player1, used), std::nullopt);
  // The cost is taken when the spell is activated. The chain has not resolved yet at this point.
  EXPECT_EQ(side.flow, 0);
  ASSERT_EQ(responses.passPriority(Player::player2), std::nullopt);
  // The same answer again, from a card that has left the hand, while the window is still open.
  ASSERT_TRUE(responses.hasActiveWindow());
  // One pass after the activation does not resolve the chain. Priority is back with player 1, so
  // the refusal below cannot be due to the wrong player answering.
  ASSERT_EQ(window().priorityPlayer, Player::player1);
  EXPECT_NE(responses.activateEffect(Player::player1, used), std::nullopt) << "one copy answers once";
  ASSERT_EQ(responses.passPriority(Player::player1), std::nullopt);
  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(side.hand.size(), 2u) << "one card drawn beside the dear one";
  // The next window offers nothing: the copy is in the scrap pile and no Flow is left.
  EXPECT_FALSE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseEnd));
}

// A quick spell that acts on the chain (strikes, heals, destroys or raises its target, negates its
// attack) can do nothing on a chain that has none: it is not shown and not taken, and a window
// with nothing else opens at all.
TEST_F(ResponseManagerTest, AnAnswerWithNothingOnTheChainToActOnIsNeitherShownNorTaken) {
  // An enemy stands on the board, yet the spells that act on a target still open nothing: a unit
  // on the board is no substitute for a target on the chain.
  match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  struct Case {
    const char* action;
    Json value;
    bool opens;
  };
  const Case cases[] = {{"draw", 1, true},           {"deal_damage", 2, false}, {"heal", 3, false},
                        {"destroy", nullptr, false}, {"buff_stats", 1, false},  {"negate_attack", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The draw round leaves a window open, so each round first closes what the last one left.
    // Clearing the hand then makes the new spell the one possible offer.
    responses.reset();
    match.player(Player::player1).hand.clear();
    match.hand(Player::player1, {responseManagerQuickSpell("Answer", c.action, c.value)});
    EXPECT_EQ(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart), c.opens);
  }
  // Beside an answer that can act, the one that cannot is held back and refused.
  responses.reset();
  match.player(Player::player1).hand.clear();
  match.hand(Player::player1,
             {responseManagerQuickSpell("Insight"), responseManagerQuickSpell("Strike", "deal_damage", 2)});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  // Both spells are in the window's offer list, but usableOffers gives just those that can act on
  // the chain as it stands.
  EXPECT_EQ(namesOf(responses.usableOffers(Player::player1)), std::vector<std::string>{"Insight - Draw"});
  // Index 1 reaches Strike in the unfiltered offer list. Activation has to refuse it by itself,
  // since a caller can still hold an offer that usableOffers hides.
  EXPECT_EQ(responses.activateEffect(Player::player1, offer(Player::player1, 1)),
            "Strike - Deal Damage: there is no target on the chain");
  EXPECT_FALSE(window().chain.has_value());
}

TEST_F(ResponseManagerTest, AnAnswerThatNamesNoTargetTakesTheChainsTarget) {
  const UnitRef raider = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  match.unit(Player::player1, {12, 7}, unitCard("Archer").effect(entry("quick", "deal_damage", 1, "enemy_unit")));
  match.hand(Player::player2, {responseManagerQuickSpell("Mending", "heal", 3)});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  // Usability depends on the chain and changes while the window is open: Mending is hidden now and
  // appears once Archer's link aims at Raider.
  EXPECT_TRUE(responses.usableOffers(Player::player2).empty()) << "nothing aimed at yet";
  ASSERT_EQ(responses.activateEffect(Player::player1, offer(Player::player1), raider), std::nullopt);
  ASSERT_EQ(namesOf(responses.usableOffers(Player::player2)), std::vector<std::string>{"Mending - Heal"});
  // No target is passed. The new link takes Raider from the link below it, so player 2's heal
  // lands on the unit under fire.
  ASSERT_EQ(responses.activateEffect(Player::player2, offer(Player::player2)), std::nullopt);
  ASSERT_TRUE(window().chain.has_value());
  EXPECT_EQ(window().chain->links.back()->targetUnit, raider);
}

TEST_F(ResponseManagerTest, ARefusedAnswerChangesNothing) {
  const auto enemy = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  const auto ally = match.unit(Player::player1, {12, 7}, unitCard("Squire"));
  const auto gone = match.unit(Player::player2, {3, 7}, unitCard("Ghost"));
  match.hand(Player::player1, {responseManagerQuickSpell("Bolt", "deal_damage", 3, "enemy_unit")});
  match.hand(Player::player2, {responseManagerQuickSpell("Ward", "heal", 1)});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  const auto bolt = offer(Player::player1);
  const auto ward = offer(Player::player2);
  // Removed after the window opened, so the case holds a reference to a unit that exists but no
  // longer stands on the board.
  ASSERT_TRUE(match->removeUnit(gone));
  // A well-formed effect owned by player 1 that this window never collected. Belonging to the
  // right player is not enough to be accepted.
  const auto stranger =
      EffectParser::parseCardEffect(entry("quick", "draw"), Player::player1, responseManagerQuickSpell("Elsewhere"));

  struct Refusal {
    Player player;
    ActivatableEffectRef effect;
    UnitRef target;
    std::string reason;
  };
  // Each row is wrong in one way, so the expected reason is clear. Ward, for instance, is truly on
  // offer to player 2, who just lacks priority, while player 1 has priority but was never offered
  // Ward.
  for (const auto& r : {Refusal{Player::player2, ward, nullptr, "It is not your priority"},
                        Refusal{Player::player1, ward, nullptr, "That effect is not offered to you"},
                        Refusal{Player::player1, stranger, nullptr, "That effect is not offered to you"},
                        Refusal{Player::player1, bolt, nullptr, "Choose a target unit for Bolt - Deal Damage"},
                        Refusal{Player::player1, bolt, ally, "Bolt - Deal Damage cannot target Squire"},
                        Refusal{Player::player1, bolt, gone, "The target is no longer on the board"}}) {
    EXPECT_EQ(responses.activateEffect(r.player, r.effect, r.target), r.reason);
  }
  EXPECT_EQ(responses.passPriority(Player::player2), "It is not your priority");

  // The checks from here show that no refusal started a chain, moved priority, counted as a pass,
  // used up the offer or sent a line.
  EXPECT_FALSE(window().chain.has_value());
  EXPECT_EQ(window().priorityPlayer, Player::player1);
  EXPECT_FALSE(window().triggeringPlayerPassed);
  EXPECT_EQ(window().triggeringPlayerEffects.size(), 1u);
  EXPECT_EQ(enemy->hp, 10);
  EXPECT_TRUE(sent.empty());

  // The same Bolt that was refused three times is now accepted with a legal target, so a refused
  // attempt does not spend the offer.
  EXPECT_EQ(responses.activateEffect(Player::player1, bolt, enemy), std::nullopt);
  EXPECT_EQ(window().chain->links.front()->targetUnit, enemy);
}

TEST_F(ResponseManagerTest, PriorityChangesAreReportedOnlyWhileTheWindowStaysOpen) {
  int reports = 0;
  responses.onPriorityChanged = [&](ResponseWindow&) { ++reports; };
  match.hand(Player::player1, {responseManagerQuickSpell()});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));

  responses.activateEffect(Player::player1, offer(Player::player1));
  // Still one report after both the opening and the activation, so opening the window does not
  // count as a priority change.
  EXPECT_EQ(reports, 1);
  responses.passPriority();
  EXPECT_EQ(reports, 2);
  responses.passPriority();  // resolves, and closes the window: nothing is left on offer
  EXPECT_EQ(reports, 2);
  EXPECT_FALSE(responses.hasActiveWindow());
}

TEST_F(ResponseManagerTest, ResetClosesTheWindowAndForgetsTheChains) {
  match.hand(Player::player1, {responseManagerQuickSpell(), responseManagerQuickSpell("Second")});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  // Activation and two passes resolve the first spell and put one chain in the history. The window
  // survives because "Second" remains, which gives reset both a window and a history to clear.
  responses.activateEffect(Player::player1, offer(Player::player1));
  responses.passPriority();
  responses.passPriority();
  ASSERT_TRUE(responses.hasActiveWindow());  // the second spell is still on offer
  ASSERT_EQ(responses.chainManager.chainHistory().size(), 1u);

  responses.reset();

  EXPECT_FALSE(responses.hasActiveWindow());
  // One closing in total, so resolving the first chain did not report a closed window; the reset
  // did.
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(responses.chainManager.chainHistory().empty());
}

// --- The seven actions ---------------------------------------------------------------------------------

// Runs one action as a link of a chain in an open window, as the chain would.
class SevenActions : public ResponseManagerTest {
 protected:
  // Builds the effect and its link by hand and executes it at once, without activation, priority
  // or passing. The Json returned is the action's own report: details when it acted, an empty
  // object when it had no unit to act on, and null for an action it does not know.
  Json run(const std::string& action, Json value, UnitRef target = nullptr, UnitRef source = nullptr,
           Player owner = Player::player1) {
    auto effect = makeActivatableEffect(ActivatableEffect{.id = "test_" + action,
                                                          .name = "Test - " + action,
                                                          .sourceUnit = std::move(source),
                                                          .owner = owner,
                                                          .trigger = "quick",
                                                          .action = action,
                                                          .value = std::move(value)});
    ChainLink link{.effect = effect, .activatingPlayer = owner, .targetUnit = std::move(target)};
    return responses._executeEffect(*effect, link);
  }
};

TEST_F(SevenActions, DealDamageGoesThroughDefenceAndImmunity) {
  const auto raider = match.unit(Player::player2, {2, 7}, unitCard("Raider").hp(10).def(2));
  const auto warded = match.unit(Player::player2, {2, 9}, unitCard("Warded").hp(10).passive("damage_immune"));
  // Puts the card's damage_immune passive into force on the unit before it is hit.
  warded->applyCardPassives();

  // The report gives the 5 asked for, not the loss. Defence 2 leaves 3, so hit points go from 10
  // to 7; the hit of 1 that follows would fall below zero but still costs 1.
  EXPECT_EQ(run("deal_damage", 5, raider), (Json{{"damage", 5}, {"target", "Raider"}}));
  EXPECT_EQ(raider->hp, 7);
  run("deal_damage", 1, raider);
  EXPECT_EQ(raider->hp, 6);  // every hit costs at least 1
  run("deal_damage", 5, warded);
  EXPECT_EQ(warded->hp, 10);
  EXPECT_EQ(run("deal_damage", 5), Json::object());
}

TEST_F(SevenActions, ActionsOnAUnitThatLeftTheBoardDoNothing) {
  const auto raider = match.unit(Player::player2, {2, 7}, unitCard("Raider").hp(10));
  // The reference keeps the unit alive after it leaves the board, so its hit points and attack can
  // still be read below.
  ASSERT_TRUE(match->removeUnit(raider));
  for (const char* action : {"deal_damage", "heal", "destroy", "buff_stats"}) {
    // The empty report matters most for the heal: the unit is at its full 10 hit points, so the
    // numbers alone would not show whether the heal was skipped.
    EXPECT_EQ(run(action, 3, raider), Json::object()) << action;
  }
  EXPECT_EQ(raider->hp, 10);
  EXPECT_EQ(raider->atk, 2);
}

TEST_F(SevenActions, HealStopsAtTheCeiling) {
  const auto squire = match.unit(Player::player1, {12, 7}, unitCard("Squire").hp(10));
  squire->hp = 4;
  // "healed" counts units, not points, and "amount" repeats the value asked for. Hit points go
  // from 4 to 7, and the later heal of 30 stops at the card's 10.
  EXPECT_EQ(run("heal", 3, squire), (Json{{"healed", 1}, {"amount", 3}}));
  EXPECT_EQ(squire->hp, 7);
  run("heal", 30, squire);
  EXPECT_EQ(squire->hp, 10);
  run("heal", "lots", squire);  // not a whole number: 0
  EXPECT_EQ(squire->hp, 10);
}

TEST_F(SevenActions, HealAdjacentReachesOnlyTheSourceOwnersNeighbours) {
  // Near is diagonal to the priest and Side is next to it in the same row, and both are healed.
  // Far is two rows away, and Foe is adjacent but belongs to the other player. The priest does not
  // heal itself.
  const auto priest = match.unit(Player::player1, {10, 7}, unitCard("Priest"));
  const auto near = match.unit(Player::player1, {11, 8}, unitCard("Near"));
  const auto side = match.unit(Player::player1, {10, 6}, unitCard("Side"));
  const auto far = match.unit(Player::player1, {12, 7}, unitCard("Far"));
  const auto foe = match.unit(Player::player2, {9, 7}, unitCard("Foe"));
  // Lowered so that a heal of 2 shows as 7; at full hit points the ceiling would hide who was
  // reached.
  for (const auto& unit : {priest, near, side, far, foe}) unit->hp = 5;

  EXPECT_EQ(run("heal_adjacent", 2, nullptr, priest), (Json{{"healed", 2}, {"amount", 2}}));

  EXPECT_EQ(priest->hp, 5);
  EXPECT_EQ(near->hp, 7);
  EXPECT_EQ(side->hp, 7);
  EXPECT_EQ(far->hp, 5);
  EXPECT_EQ(foe->hp, 5);
}

TEST_F(SevenActions, HealAdjacentWithoutASourceHealsTheTargetAndANeutralSourceHealsNobody) {
  const auto squire = match.unit(Player::player1, {12, 7}, unitCard("Squire"));
  const auto hermit = match.neutral({7, 7});
  const auto neighbour = match.unit(Player::player1, {7, 8}, unitCard("Neighbour"));
  squire->hp = 5;
  neighbour->hp = 5;

  EXPECT_EQ(run("heal_adjacent", 2, squire), (Json{{"healed", 1}, {"amount", 2}}));
  EXPECT_EQ(squire->hp, 7);
  // The neighbour belongs to player 1 and stands next to the hermit, but a neutral source has no
  // side whose units it could heal. The report is still a full one, with a count of 0.
  EXPECT_EQ(run("heal_adjacent", 2, nullptr, hermit), (Json{{"healed", 0}, {"amount", 2}}));
  EXPECT_EQ(neighbour->hp, 5);
}

TEST_F(SevenActions, DestroyOnlyDropsTheHitPoints) {
  const auto raider = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  EXPECT_EQ(run("destroy", nullptr, raider), (Json{{"destroyed", "Raider"}}));
  EXPECT_EQ(raider->hp, 0);
  // The action sets hit points to 0 and leaves the unit on its tile, so code after it must expect
  // a unit with no hit points still on the board.
  EXPECT_EQ(match->unitAt({2, 7}), raider);
}

TEST_F(SevenActions, DrawTakesWhatTheDeckHolds) {
  auto& side = match.player(Player::player2);
  side.deck = {unitCard("Last Card")};
  side.cardsDrawnThisTurn = 0;

  // Asks for three with one card in the deck: the report counts the card actually drawn. The owner
  // draws, here player 2, although it is player 1's turn.
  EXPECT_EQ(run("draw", 3, nullptr, nullptr, Player::player2), (Json{{"drawn", 1}}));

  EXPECT_EQ(side.hand.size(), 1u);
  EXPECT_EQ(side.cardsDrawnThisTurn, 1);
  EXPECT_EQ(run("draw", nullptr, nullptr, nullptr, Player::player2), (Json{{"drawn", 0}}));
  EXPECT_TRUE(match.player(Player::player1).hand.empty());
}

TEST_F(SevenActions, BuffStatsAddsTheMapsNumbersOrOneNumberToBoth) {
  const auto squire = match.unit(Player::player1, {12, 7}, unitCard("Squire").atk(2).def(1));
  // A map raises just the stats it names: attack goes from 2 to 5 and defence stays 1. In the next
  // call "x" is not a number and adds nothing, while defence rises to 3. A plain 1 raises both, to
  // 6 and 4.
  EXPECT_EQ(run("buff_stats", Json{{"atk", 3}}, squire), (Json{{"buffed", "Squire"}}));
  EXPECT_EQ(squire->atk, 5);
  EXPECT_EQ(squire->def, 1);
  run("buff_stats", Json{{"def", 2}, {"atk", "x"}}, squire);
  EXPECT_EQ(squire->atk, 5);
  EXPECT_EQ(squire->def, 3);
  run("buff_stats", 1, squire);
  EXPECT_EQ(squire->atk, 6);
  EXPECT_EQ(squire->def, 4);
}

TEST_F(SevenActions, AnUnknownActionIsReportedAndChangesNothing) {
  const auto squire = match.unit(Player::player1, {12, 7}, unitCard("Squire"));
  // Null, not an empty object, marks an unknown action, which keeps it apart from a known action
  // that found nothing to do.
  EXPECT_TRUE(run("summon_dragon", 3, squire).is_null());
  EXPECT_TRUE(wasSent("Effect summon_dragon not implemented"));
  EXPECT_EQ(squire->hp, 10);
}

TEST_F(ResponseManagerTest, NegateAttackWithoutAnAttackLinkIsNotTaken) {
  // Flash Step is there to keep the window open, since Parry has nothing to act on. Parry still
  // takes index 0 in the offer list, so it can be picked and refused.
  match.hand(Player::player1,
             {responseManagerQuickSpell("Parry", "negate_attack", nullptr), responseManagerQuickSpell()});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseEnd));
  EXPECT_EQ(namesOf(responses.usableOffers(Player::player1)), std::vector<std::string>{"Flash Step - Draw"});
  EXPECT_EQ(responses.activateEffect(Player::player1, offer(Player::player1)),
            "Parry - Negate Attack: there is no attack on the chain to negate");
  EXPECT_FALSE(window().chain.has_value());
}

TEST_F(ResponseManagerTest, NegateAttackSkipsTheAttackLinkBelowIt) {
  const auto raider = match.unit(Player::player2, {2, 7}, unitCard("Raider"));
  match.hand(Player::player1, {responseManagerQuickSpell("Charge", "attack", 4, "enemy_unit")});
  match.hand(Player::player2, {responseManagerQuickSpell("Parry", "negate_attack", nullptr)});
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseEnd));
  // Charge names an enemy target, so Raider has to be given here. Parry then goes on top as link 2
  // without a target of its own.
  responses.activateEffect(Player::player1, offer(Player::player1), raider);
  responses.activateEffect(Player::player2, offer(Player::player2));
  responses.passPriority();
  responses.passPriority();

  // Link 2 resolves before link 1 and negates it, so Charge sends no resolve line. The line for an
  // unknown action must be absent as well, which would betray that its action was run after all.
  EXPECT_TRUE(wasSent("Chain Link 2: Parry - Negate Attack resolves"));
  EXPECT_FALSE(wasSent("Chain Link 1: Charge - Attack resolves"));
  EXPECT_FALSE(wasSent("Effect attack not implemented"));
}

}  // namespace
}  // namespace zv
