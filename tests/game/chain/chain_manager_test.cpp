/*
 * Drives a ChainManager through openResponseWindow, activateEffect and passPriority, and checks
 * what it reports and what state it leaves. An activation adds a numbered link and hands priority
 * to the other player; two passes in a row then resolve the chain from the top link down, or close
 * the window if there is no chain. The fixture turns the manager's callbacks into two lists, one
 * of window and chain events and one of resolved link numbers, so a test can compare a whole
 * sequence at once. The last two tests need no fixture and check text forms and the order of links
 * in a bare Chain.
 */
#include "game/chain/chain_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// Each call builds a separate effect object, so two calls with equal arguments give two different
// refs. The defaults make a quick effect owned by player 1 with no context.
ActivatableEffectRef effect(std::string name, EffectType type = EffectType::quick, Player owner = Player::player1,
                            std::optional<ContextData> context = std::nullopt) {
  // Members of a braced initializer are evaluated in order, so the id copies the name before the
  // next member moves it away. Swapping the two would build the id from a moved-from string.
  return makeActivatableEffect(ActivatableEffect{.id = "card_" + name,
                                                 .name = std::move(name),
                                                 .speed = SpellSpeed::speed2,
                                                 .type = type,
                                                 .owner = owner,
                                                 .action = "deal_damage",
                                                 .contextData = std::move(context)});
}

// Records what the manager reports, in order, as short words.
class ChainManagerTest : public testing::Test {
 protected:
  // The callbacks capture this, which works because the manager is a member and does not outlive
  // the fixture.
  ChainManagerTest() {
    manager.onWindowOpened = [this](ResponseWindow&) { events.push_back("opened"); };
    manager.onWindowClosed = [this] { events.push_back("closed"); };
    manager.onChainResolving = [this](const Chain& chain) {
      events.push_back("resolving " + std::to_string(chain.links.size()));
    };
    // The number is recorded before the hook runs, so a hook that negates links or opens a window
    // cannot hide the link that triggered it.
    manager.onResolveLink = [this](const ChainLinkRef& link) {
      resolved.push_back(link->linkNumber);
      if (onLink) onLink(link);
    };
  }

  // Player 1 is the triggering player here and so gets priority first. Many tests pass no offers
  // at all and still activate effects, so an effect need not be offered to become a link.
  std::shared_ptr<ResponseWindow> open(std::vector<ActivatableEffectRef> mine = {},
                                       std::vector<ActivatableEffectRef> theirs = {}) {
    return manager.openResponseWindow(ResponseTrigger::attack, {}, Player::player1, mine, theirs);
  }

  ChainManager manager;
  std::vector<std::string> events;
  std::vector<int> resolved;
  // Optional per-test hook. An empty std::function tests as false, so tests that leave it unset
  // only record link numbers.
  std::function<void(const ChainLinkRef&)> onLink;
};

// Players alternate, so after player 1 adds link 3 priority sits with player 2. The first pass
// only moves priority on; the second resolves links 3, 2 and 1.
TEST_F(ChainManagerTest, ThreeActivationsResolveLastInFirstOut) {
  const auto window = open();
  const auto first = manager.activateEffect(Player::player1, effect("Spark"));
  manager.activateEffect(Player::player2, effect("Ward", EffectType::quick, Player::player2));
  const auto third = manager.activateEffect(Player::player1, effect("Bolt"));
  EXPECT_EQ(first->linkNumber, 1);
  EXPECT_EQ(third->linkNumber, 3);
  ASSERT_EQ(window->priorityPlayer, Player::player2);

  manager.passPriority();
  EXPECT_TRUE(resolved.empty());
  manager.passPriority();

  EXPECT_EQ(resolved, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "resolving 3", "closed"}));
  // The chain moves from the window to the history. The local shared pointer keeps the window
  // alive after the manager drops it, which lets the test look inside.
  ASSERT_EQ(manager.chainHistory().size(), 1u);
  EXPECT_EQ(manager.chainHistory()[0].links.size(), 3u);
  EXPECT_EQ(manager.activeWindow(), nullptr);
  EXPECT_FALSE(window->chain.has_value());
}

// An offer that was never used does not hold the window open when no chain was built: two passes
// close it and nothing enters the history.
TEST_F(ChainManagerTest, TwoPassesWithoutAChainCloseTheWindow) {
  const auto window = open({}, {effect("Ward", EffectType::quick, Player::player2)});
  manager.passPriority();
  EXPECT_EQ(manager.activeWindow(), window);
  EXPECT_TRUE(window->triggeringPlayerPassed);
  EXPECT_EQ(window->priorityPlayer, Player::player2);
  manager.passPriority();

  EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_TRUE(resolved.empty());
  EXPECT_TRUE(manager.chainHistory().empty());
  EXPECT_EQ(manager.activeWindow(), nullptr);
}

TEST_F(ChainManagerTest, AnAnswerHandsPriorityBackAndBothMustPassAgain) {
  const auto window = open();
  manager.activateEffect(Player::player1, effect("Spark"));
  EXPECT_EQ(window->priorityPlayer, Player::player2);

  manager.activateEffect(Player::player2, effect("Ward", EffectType::quick, Player::player2));
  EXPECT_EQ(window->priorityPlayer, Player::player1);
  EXPECT_FALSE(window->triggeringPlayerPassed);
  EXPECT_FALSE(window->otherPlayerPassed);

  // Three passes follow in this test, but only the last two are consecutive. Player 2's link in
  // between makes this first one count for nothing.
  manager.passPriority();  // player 1
  manager.activateEffect(Player::player2, effect("Echo", EffectType::quick, Player::player2));
  EXPECT_FALSE(window->triggeringPlayerPassed);  // the activation cleared player 1's pass
  manager.passPriority();                        // player 1
  EXPECT_TRUE(resolved.empty());
  manager.passPriority();  // player 2
  EXPECT_EQ(resolved, (std::vector<int>{3, 2, 1}));
}

TEST_F(ChainManagerTest, ALinkNegatedFromAboveIsSkippedAndLateNegationChangesNothing) {
  open();
  manager.activateEffect(Player::player1, effect("Spark"));
  manager.activateEffect(Player::player2, effect("Ward", EffectType::counter, Player::player2));
  manager.activateEffect(Player::player1, effect("Bolt", EffectType::counter));
  // This copies the Chain, but its links are shared pointers, so a flag set through the copy
  // reaches the very links the manager resolves. The copy also stays usable after the window has
  // dropped its own chain.
  const auto chain = *manager.activeWindow()->chain;
  onLink = [&](const ChainLinkRef& link) {
    // Link 3 negates the one below it; link 1 then tries to negate link 3, which already resolved.
    if (link->linkNumber == 3) chain.linkBefore(link)->negated = true;
    // Numbers start at 1 and indexes at 0, so links[2] is link 3.
    if (link->linkNumber == 1) chain.links[2]->negated = true;
  };
  manager.passPriority();
  manager.passPriority();

  // Link 2 is negated before its turn and is never reported. Link 3 is flagged only after it was
  // reported, so it stays in the list.
  EXPECT_EQ(resolved, (std::vector<int>{3, 1}));
  EXPECT_TRUE(chain.links[1]->negated);
}

// A listed mandatory trigger keeps the window after a chain resolves. The passes are then cleared,
// so both players must pass again to close it.
TEST_F(ChainManagerTest, MandatoryTriggersKeepTheWindowOpenAfterResolution) {
  const auto mandatory = effect("Backlash", EffectType::triggerMandatory, Player::player1);
  const auto window = open({mandatory});
  ASSERT_EQ(window->mandatoryTriggers.size(), 1u);
  EXPECT_TRUE(window->triggeringPlayerEffects.empty());
  manager.activateEffect(Player::player1, mandatory);
  EXPECT_EQ(window->mandatoryTriggers.size(), 1u);  // activation leaves mandatory triggers listed

  manager.passPriority();
  manager.passPriority();

  EXPECT_EQ(resolved, (std::vector<int>{1}));
  EXPECT_EQ(manager.activeWindow(), window);
  EXPECT_FALSE(window->chain.has_value());
  EXPECT_FALSE(window->triggeringPlayerPassed);
  EXPECT_FALSE(window->otherPlayerPassed);
  // Player 1's activation gives priority to player 2, player 2's pass gives it to player 1, and
  // player 1's pass returns it to player 2. Resolution does not reset it to the triggering player.
  EXPECT_EQ(window->priorityPlayer, Player::player2);  // where the last pass left it

  // No chain exists this time, so two passes close the window although the mandatory trigger is
  // still listed. The history keeps its single chain.
  manager.passPriority();
  manager.passPriority();
  EXPECT_EQ(manager.activeWindow(), nullptr);
  EXPECT_EQ(events.back(), "closed");
  EXPECT_EQ(manager.chainHistory().size(), 1u);
}

// Activating Spark removes it from player 1's offers, but player 2 still has Echo, and that is
// enough to keep the window after the resolution.
TEST_F(ChainManagerTest, OffersStayWhileAnythingIsLeftToActivate) {
  const auto kept = effect("Echo", EffectType::quick, Player::player2);
  const auto window = open({effect("Spark")}, {kept});
  manager.activateEffect(Player::player1, window->triggeringPlayerEffects[0]);
  manager.passPriority();
  manager.passPriority();
  EXPECT_EQ(manager.activeWindow(), window);
  EXPECT_EQ(window->otherPlayerEffects, std::vector<ActivatableEffectRef>{kept});
}

// Mandatory triggers of both players share one list, the triggering player's first, wherever they
// stood in their own input list. Quick and counter effects stay in the list of the player they
// were offered to.
TEST_F(ChainManagerTest, OpeningSortsOffersByKindKeepingTheTriggeringPlayerFirst) {
  const auto mine = effect("Mine", EffectType::triggerMandatory);
  const auto myQuick = effect("MyQuick");
  const auto theirs = effect("Theirs", EffectType::triggerMandatory, Player::player2);
  const auto theirQuick = effect("TheirQuick", EffectType::counter, Player::player2);
  const auto window = manager.openResponseWindow(ResponseTrigger::spell, {{"caster", Player::player1}}, Player::player1,
                                                 {myQuick, mine}, {theirs, theirQuick});
  EXPECT_EQ(window->mandatoryTriggers, (std::vector<ActivatableEffectRef>{mine, theirs}));
  EXPECT_EQ(window->triggeringPlayerEffects, std::vector<ActivatableEffectRef>{myQuick});
  EXPECT_EQ(window->otherPlayerEffects, std::vector<ActivatableEffectRef>{theirQuick});
  EXPECT_EQ(window->priorityPlayer, Player::player1);
  EXPECT_EQ(contextPlayer(window->triggerData, "caster"), Player::player1);
  EXPECT_EQ(window->offeredEffects(Player::player2), window->otherPlayerEffects);
}

// Matching is by object, not by fields: {twin, lookalike, twin} becomes {lookalike, twin}. The
// other player's list is searched as well, so its only twin goes too.
TEST_F(ChainManagerTest, ActivatingRemovesOnlyTheFirstOccurrenceOfThatVeryEffect) {
  const auto twin = effect("Twin");
  const auto lookalike = effect("Twin");  // equal fields, another effect
  const auto window = open({twin, lookalike, twin}, {twin});
  manager.activateEffect(Player::player1, twin);
  EXPECT_EQ(window->triggeringPlayerEffects, (std::vector<ActivatableEffectRef>{lookalike, twin}));
  EXPECT_TRUE(window->otherPlayerEffects.empty());
}

// Replacing a window reports no "closed" for the first one, so a listener cannot count on the two
// events coming in pairs.
TEST_F(ChainManagerTest, OpeningAnotherWindowReplacesTheActiveOneSilently) {
  const auto first = open();
  const auto second = open();
  EXPECT_NE(first, second);
  EXPECT_EQ(manager.activeWindow(), second);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "opened"}));
}

// An empty context map and a missing one both leave the link with no context, so readers need to
// check only has_value().
TEST_F(ChainManagerTest, ALinkCopiesTheEffectContextAndDropsAnEmptyOne) {
  open();
  const auto withContext = manager.activateEffect(
      Player::player1, effect("Spark", EffectType::quick, Player::player1, ContextData{{"damage", Json(4)}}));
  const auto emptyContext =
      manager.activateEffect(Player::player1, effect("Ward", EffectType::quick, Player::player1, ContextData{}));
  const auto noContext = manager.activateEffect(Player::player1, effect("Bolt"));
  ASSERT_TRUE(withContext->contextData.has_value());
  EXPECT_EQ(contextJson(*withContext->contextData, "damage"), Json(4));
  EXPECT_FALSE(emptyContext->contextData.has_value());
  EXPECT_FALSE(noContext->contextData.has_value());
}

TEST_F(ChainManagerTest, EveryOperationIsIdleWithoutAWindow) {
  EXPECT_EQ(manager.activateEffect(Player::player1, effect("Spark")), nullptr);
  manager.passPriority();
  manager.closeResponseWindow();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(manager.chainHistory().empty());
}

// Closing by hand abandons the chain: no link resolves, and a second close reports nothing.
TEST_F(ChainManagerTest, ClosingByTheOwnerReportsOnceAndClearingEmptiesTheHistory) {
  open();
  manager.activateEffect(Player::player1, effect("Spark"));
  manager.closeResponseWindow();
  manager.closeResponseWindow();
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_TRUE(resolved.empty());

  open();
  manager.activateEffect(Player::player1, effect("Spark"));
  manager.passPriority();
  manager.passPriority();
  // The size is 1 and not 2 because the chain abandoned above never reached the history.
  EXPECT_EQ(manager.chainHistory().size(), 1u);
  manager.clearTurnHistory();
  EXPECT_TRUE(manager.chainHistory().empty());
}

// The hook opens a new window in the middle of a resolution. The manager must leave that one
// active, so no "closed" follows the second "opened".
TEST_F(ChainManagerTest, AWindowOpenedWhileResolvingIsNotClosedByThatResolution) {
  open();
  manager.activateEffect(Player::player1, effect("Spark"));
  std::shared_ptr<ResponseWindow> opened;
  onLink = [&](const ChainLinkRef&) { opened = open(); };
  manager.passPriority();
  manager.passPriority();
  EXPECT_EQ(manager.activeWindow(), opened);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "resolving 1", "opened"}));
}

TEST(ChainText, LinksAndEffectsReadAsTheLogPrintsThem) {
  ChainManager manager;
  manager.openResponseWindow(ResponseTrigger::death, {}, Player::player2, {}, {});
  manager.activateEffect(Player::player2, effect("Spark"));
  const auto second = manager.activateEffect(
      Player::player1, makeActivatableEffect(ActivatableEffect{
                           .name = "Null Rune", .speed = SpellSpeed::speed3, .type = EffectType::counter}));
  EXPECT_EQ(second->toString(), "Chain Link 2: Null Rune");
  EXPECT_EQ(second->effect->toString(), "Null Rune (Speed 3, EffectType.counter)");
  EXPECT_EQ(kResponseTriggerTable.textForm(ResponseTrigger::death), "ResponseTrigger.death");
}

// A link with nothing below it and a link that is not in the chain both give null, so callers must
// check the result before using it.
TEST(ChainOrder, LinkBeforeIsTheLinkAddedJustBelow) {
  Chain chain;
  for (int n = 1; n <= 3; ++n) chain.links.push_back(std::make_shared<ChainLink>(ChainLink{.linkNumber = n}));
  EXPECT_EQ(chain.linkBefore(chain.links[2]), chain.links[1]);
  EXPECT_EQ(chain.linkBefore(chain.links[0]), nullptr);
  EXPECT_EQ(chain.linkBefore(std::make_shared<ChainLink>()), nullptr);
  const auto order = chain.resolutionOrder();
  EXPECT_EQ(order.front(), chain.links.back());
  EXPECT_EQ(order.back(), chain.links.front());
}

}  // namespace
}  // namespace zv
