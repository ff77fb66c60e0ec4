/*
 * Checks how a player state moves cards between deck, hand, scrap pile and socket slots, and how
 * Flow, gold, the mulligan and turn starts change it. The base fixture builds one state with a
 * ten-card deck, and tests call its methods and then read its public fields directly. Calls that
 * must be refused are bracketed by two snapshots that have to be equal. The socket tests extend
 * that fixture: a card goes into the hand first, then into a slot, and a trigger counts as ready
 * only after the cooldowns have been ended.
 */
#include "game/core/models/player_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/random/random.h"
#include "support/param_names.h"

namespace zv {
namespace {

// Two calls with the same id give two distinct card objects, which the discard and refusal tests
// rely on.
CardRef card(const std::string& id, std::string type = "unit") {
  return makeCardRef(CardModel{.id = id, .name = id, .type = std::move(type)});
}

// The `oneShot` flag is what makes a socket card a trigger here. Leaving out `triggersPerTurn`
// passes on an empty optional, so the card names no cap of its own.
CardRef triggerSocket(const std::string& id, std::optional<std::int64_t> triggersPerTurn = std::nullopt) {
  return makeCardRef(
      CardModel{.id = id,
                .name = id,
                .type = "socket",
                .socketConfig = ZephynSocketConfig{.oneShot = true, .triggersPerTurn = triggersPerTurn}});
}

CardRef continuousSocket(const std::string& id) {
  return makeCardRef(
      CardModel{.id = id, .name = id, .type = "socket", .socketConfig = ZephynSocketConfig{.oneShot = false}});
}

// Ids count up from zero, so `cards("d", 3)` gives d0, d1, d2. As a deck, index 0 is the top card
// and is drawn first. A count of zero gives an empty pile.
std::vector<CardRef> cards(const std::string& prefix, int count) {
  std::vector<CardRef> out;
  for (int i = 0; i < count; ++i) out.push_back(card(prefix + std::to_string(i)));
  return out;
}

// Reduces a pile to ids in pile order, so comparisons check the sequence as well as the contents.
// Every entry is dereferenced, so the pile must hold no null card.
std::vector<std::string> ids(const std::vector<CardRef>& pile) {
  std::vector<std::string> out;
  for (const auto& c : pile) out.push_back(c->id);
  return out;
}

// A player state as the match set-up leaves it: a known deck, an opening hand, Flow 3 of 10.
class PlayerStateTest : public testing::Test {
 protected:
  // The hand is still empty after this constructor; tests that need cards call `giveHand` or
  // assign the hand themselves.
  PlayerStateTest() : state(Player::player1, "Player", card("champion"), nullptr, cards("d", 10)) {
    state.flow = kStartingFlow;
    state.maxFlow = kStartingMaxFlow;
  }

  // Goes through the real draw, so it also shortens the deck and raises the draw counter:
  // `giveHand(5)` leaves d5 to d9 in the deck and the counter at 5.
  void giveHand(int count) {
    for (int i = 0; i < count; ++i) state.drawCard();
  }

  // Holds copies of values, not references into the state, so a snapshot stays as it was while the
  // state moves on. Slots are compared by instance id alone; the flags inside a slot are not part
  // of the comparison.
  struct Snapshot {
    std::vector<std::string> deck, hand, scrap;
    int flow, maxFlow, gold, drawn;
    bool mulliganUsed;
    std::vector<std::string> slots;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    Snapshot s{ids(state.deck), ids(state.hand),          ids(state.scrapPile),  state.flow, state.maxFlow,
               state.gold(),    state.cardsDrawnThisTurn, state.hasUsedMulligan, {}};
    // An empty slot is written as a dash so that the list keeps one entry per slot and a card
    // changing slots shows up as a difference.
    for (const auto& slot : state.socketSlots) s.slots.push_back(slot ? slot->instanceId : "-");
    return s;
  }

  PlayerState state;
};

TEST_F(PlayerStateTest, DrawingTakesTheTopCardIntoTheHand) {
  const auto drawn = state.drawCard();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->id, "d0");
  EXPECT_EQ(ids(state.hand), std::vector<std::string>{"d0"});
  EXPECT_EQ(state.deck.size(), 9u);
  EXPECT_EQ(state.cardsDrawnThisTurn, 1);
}

TEST_F(PlayerStateTest, DrawingFromAnEmptyDeckGivesNothingAndCountsNothing) {
  giveHand(10);
  // Taken once the deck has run out, with the draw counter at 10, so the comparison also proves
  // that the failed draw is not counted.
  const auto before = snapshot();
  EXPECT_EQ(state.drawCard(), nullptr);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PlayerStateTest, DiscardingRemovesThatVeryCardObject) {
  const auto twinA = card("twin");
  const auto twinB = card("twin");
  // The same object is in the hand twice and a card with an equal id stands before it. Removal by
  // id would take `twinA` first, and removing every match would leave one card; the expected
  // result is `twinA` plus one `twinB`.
  state.hand = {twinA, twinB, twinB};
  state.discardCard(twinB);
  ASSERT_EQ(state.hand.size(), 2u);
  EXPECT_EQ(state.hand[0], twinA);
  EXPECT_EQ(state.hand[1], twinB);
  ASSERT_EQ(state.scrapPile.size(), 1u);
  EXPECT_EQ(state.scrapPile[0], twinB);
}

TEST_F(PlayerStateTest, DiscardingACardNotInHandStillPutsItOnTheScrapPile) {
  giveHand(2);
  const auto outsider = card("outsider");
  state.discardCard(outsider);
  EXPECT_EQ(state.hand.size(), 2u);
  EXPECT_EQ(ids(state.scrapPile), std::vector<std::string>{"outsider"});
}

TEST_F(PlayerStateTest, CardsAboveTheHandLimitOfSixMustBeDiscarded) {
  for (const auto& [handSize, expected] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {6, 0}, {7, 1}, {8, 2}}) {
    state.hand = cards("h", handSize);
    EXPECT_EQ(state.cardsToDiscard(), expected) << handSize << " cards in hand";
  }
}

TEST_F(PlayerStateTest, MulliganPaysOneFlowAndRedrawsFourCards) {
  giveHand(5);
  // The five draws of `giveHand` were counted too. Clearing the counter lets the later check for 4
  // measure the mulligan's own draws.
  state.cardsDrawnThisTurn = 0;
  Random random(42);
  EXPECT_EQ(state.mulligan(random), std::nullopt);
  EXPECT_EQ(state.flow, 2);
  EXPECT_EQ(state.hand.size(), 4u);
  EXPECT_EQ(state.deck.size(), 6u);  // one card longer than the 5 it held
  EXPECT_EQ(state.cardsDrawnThisTurn, 4);
  EXPECT_TRUE(state.hasUsedMulligan);
}

TEST_F(PlayerStateTest, MulliganShufflesTheWholeDeckWithTheGivenSource) {
  giveHand(4);
  // The shuffle result depends on the input order, so the hand must be appended behind the
  // remaining deck, just as the mulligan does: d4 to d9, then d0 to d3.
  std::vector<CardRef> expected = state.deck;
  expected.insert(expected.end(), state.hand.begin(), state.hand.end());
  Random mirror(7);
  mirror.shuffle(expected);

  Random random(7);
  ASSERT_EQ(state.mulligan(random), std::nullopt);
  // The braces build a pile from an iterator range. The first four shuffled cards form the new
  // hand in that order, and the rest stay as the deck.
  EXPECT_EQ(ids(state.hand), ids({expected.begin(), expected.begin() + 4}));
  EXPECT_EQ(ids(state.deck), ids({expected.begin() + 4, expected.end()}));
}

TEST_F(PlayerStateTest, MulliganWithAShortDeckDrawsWhatIsThere) {
  // One deck card and two hand cards make three in total, fewer than the four to redraw, so the
  // mulligan still succeeds and empties the deck.
  state.deck = cards("d", 1);
  state.hand = cards("h", 2);
  Random random(1);
  EXPECT_EQ(state.mulligan(random), std::nullopt);
  EXPECT_EQ(state.hand.size(), 3u);
  EXPECT_TRUE(state.deck.empty());
}

TEST_F(PlayerStateTest, ASecondMulliganIsRefusedEvenWithFlowToPay) {
  giveHand(4);
  Random random(3);
  ASSERT_EQ(state.mulligan(random), std::nullopt);
  const auto before = snapshot();
  // A copy of the generator shows whether the refused call consumed random numbers. Flow is still
  // 2 after the first mulligan, so the cost cannot be the reason for the refusal.
  const auto randomBefore = random;
  EXPECT_EQ(state.mulligan(random), "Already used mulligan");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(random, randomBefore);
}

TEST_F(PlayerStateTest, AMulliganWithoutFlowIsRefusedAndChangesNothing) {
  giveHand(4);
  state.flow = 0;
  const auto before = snapshot();
  Random random(3);
  const auto randomBefore = random;
  EXPECT_EQ(state.mulligan(random), "Not enough Flow (need 1)");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(random, randomBefore);
  EXPECT_FALSE(state.hasUsedMulligan);
}

TEST(MulliganRandom, IsSeededWithTheMatchSeedTimes31PlusThePlayerNumber) {
  EXPECT_EQ(mulliganRandom(1000, Player::player1), Random(31001));
  EXPECT_EQ(mulliganRandom(1000, Player::player2), Random(31002));
  // Different seeds alone would not show that the two players get different streams, so the first
  // outputs are compared as well.
  EXPECT_NE(mulliganRandom(1000, Player::player1).nextU64(), mulliganRandom(1000, Player::player2).nextU64());
}

TEST_F(PlayerStateTest, SpendingFlowNeverGoesBelowZeroNorStaysAboveTheMaximum) {
  // Starts above the maximum: 12 - 1 = 11 is cut to 10. The second case, 1 - 2 = -1, is lifted to
  // 0.
  state.flow = 12;
  state.spendFlow(1);
  EXPECT_EQ(state.flow, 10);  // deliberate: the result is bounded by the maximum, not by the old Flow
  state.flow = 1;
  state.spendFlow(2);
  EXPECT_EQ(state.flow, 0);
}

TEST_F(PlayerStateTest, SpendingGoldTakesWhatIsThereAndNeverGives) {
  int notifications = 0;
  state.onGoldChanged = [&] { ++notifications; };
  state.addGold(3);
  state.spendGold(5);
  EXPECT_EQ(state.gold(), 0);
  state.addGold(3);
  state.spendGold(-4);
  EXPECT_EQ(state.gold(), 3);
  // Two additions and two spendings give four notifications, so even `spendGold(-4)`, which leaves
  // the stock at 3, fires the callback.
  EXPECT_EQ(notifications, 4);
}

TEST_F(PlayerStateTest, SpendingGoldWhenNegativeSettlesAtZero) {
  // Adding a negative amount may take gold below zero. Spending then floors the result, so -5 - 1
  // settles at 0 and not at -6.
  state.addGold(-5);
  state.spendGold(1);
  EXPECT_EQ(state.gold(), 0);
}

// Plain int arithmetic would overflow in these steps: negating `kMin` has no int result, and 5 +
// `kMax` is out of range. Additions must stop at the end of the range they reach, and a negative
// spend must leave gold unchanged.
TEST_F(PlayerStateTest, GoldAndFlowHoldAtTheEndsOfTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  state.addGold(5);
  state.spendGold(kMin);
  EXPECT_EQ(state.gold(), 5);
  state.addGold(kMax);
  EXPECT_EQ(state.gold(), kMax);
  state.spendGold(kMin);
  EXPECT_EQ(state.gold(), kMax);
  state.spendGold(kMax);
  EXPECT_EQ(state.gold(), 0);
  state.addGold(kMin);
  state.addGold(kMin);
  EXPECT_EQ(state.gold(), kMin);
  state.spendGold(kMax);
  EXPECT_EQ(state.gold(), 0);
  state.flow = 2;
  state.maxFlow = 10;
  // Flow treats a negative cost differently from gold: it raises Flow, and 2 minus `kMin` is then
  // cut to the maximum of 10.
  state.spendFlow(kMin);
  EXPECT_EQ(state.flow, 10);
}

TEST_F(PlayerStateTest, OnPlayGoldCostsAboveTheStockCannotBePaid) {
  const auto goldCost = [](std::string trigger, std::string type, std::int64_t amount) {
    return CardEffect{.trigger = std::move(trigger),
                      .costConfig = EffectCost{.type = std::move(type), .amount = amount}};
  };
  // With 4 gold, a cost of exactly 4 passes and 5 fails. The larger amounts of 9 pass because only
  // costs that are both `on_play` and `pay_gold` are held against the stock.
  state.addGold(4);
  EXPECT_TRUE(state.canPayEffectCosts(CardModel{.effects = {goldCost("on_play", "pay_gold", 4)}}));
  EXPECT_FALSE(state.canPayEffectCosts(CardModel{.effects = {goldCost("on_play", "pay_gold", 5)}}));
  EXPECT_TRUE(state.canPayEffectCosts(CardModel{.effects = {goldCost("on_kill", "pay_gold", 9)}}));
  EXPECT_TRUE(state.canPayEffectCosts(CardModel{.effects = {goldCost("on_play", "pay_hp", 9)}}));
  EXPECT_TRUE(state.canPayEffectCosts(CardModel{}));
}

TEST_F(PlayerStateTest, TheFirstTurnStartKeepsTheOpeningFlowAndSetsTheMaximum) {
  state.cardsDrawnThisTurn = 4;
  // A normal start on turn 1 would add one Flow and give 4. The first start skips that gain but
  // still resets the draw counter and clears `isFirstTurn`.
  EXPECT_FALSE(state.startZephynTurn(1).playerOut);
  EXPECT_EQ(state.flow, 3);
  EXPECT_EQ(state.maxFlow, 10);
  EXPECT_EQ(state.cardsDrawnThisTurn, 0);
  EXPECT_FALSE(state.isFirstTurn);
}

TEST_F(PlayerStateTest, LaterTurnStartsGrowFlowByTheCycle) {
  // Uses up the first turn, so the following starts add their gain: 3 + 1 = 4 on turn 1, then 4 +
  // 2 = 6 on turn 2, where the maximum becomes 11.
  state.startZephynTurn(1);
  state.cardsDrawnThisTurn = 2;
  EXPECT_FALSE(state.startZephynTurn(1).playerOut);
  EXPECT_EQ(state.flow, 4);
  EXPECT_EQ(state.startZephynTurn(2).playerOut, false);
  EXPECT_EQ(state.flow, 6);
  EXPECT_EQ(state.maxFlow, 11);
  EXPECT_EQ(state.cardsDrawnThisTurn, 0);
}

TEST_F(PlayerStateTest, TurnStartsWithAnEmptyDeckRunTheMaximumDownUntilThePlayerIsOut) {
  state.startZephynTurn(1);
  state.deck.clear();
  // Flow is 3 here, above the lowered maximum. The next start drops the maximum to 1 and cuts Flow
  // to it; the one after reaches 0 and reports the player out.
  state.maxFlow = 2;
  EXPECT_FALSE(state.startZephynTurn(3).playerOut);
  EXPECT_EQ(state.maxFlow, 1);
  EXPECT_EQ(state.flow, 1);
  EXPECT_TRUE(state.startZephynTurn(3).playerOut);
  EXPECT_EQ(state.flow, 0);
  EXPECT_EQ(state.maxFlow, 0);
}

TEST(DealOpeningHands, DealsFourCardsEachAndTheOpeningFlow) {
  // Different id prefixes show that each hand comes from its own player's deck, top card first.
  PlayerState one(Player::player1, "One", card("c1"), nullptr, cards("a", 6));
  PlayerState two(Player::player2, "Two", card("c2"), nullptr, cards("b", 6));
  dealOpeningHands(one, two);
  EXPECT_EQ(ids(one.hand), (std::vector<std::string>{"a0", "a1", "a2", "a3"}));
  EXPECT_EQ(ids(two.hand), (std::vector<std::string>{"b0", "b1", "b2", "b3"}));
  for (const PlayerState* s : {&one, &two}) {
    EXPECT_EQ(s->flow, 3);
    EXPECT_EQ(s->maxFlow, 10);
    EXPECT_EQ(s->deck.size(), 2u);
  }
}

// Socket slots.

class SocketSlots : public PlayerStateTest {
 protected:
  // Puts `c` into the hand and sockets it.
  bool socket(const CardRef& c, int slot, std::optional<bool> faceUp = std::nullopt, int turn = 5) {
    // `socketCard` accepts only a card object that is in the hand, so it is put there first. If
    // socketing is refused, the card stays in the hand.
    state.hand.push_back(c);
    return state.socketCard(c, slot, turn, faceUp);
  }
};

// An empty `faceUp` means the caller stated no wish, which is kept apart from an explicit false.
struct FaceCase {
  bool trigger;
  std::optional<bool> faceUp;
  bool expectedFaceUp;
  friend void PrintTo(const FaceCase& c, std::ostream* out) {
    *out << (c.trigger ? "trigger" : "other") << " card, face up "
         << (c.faceUp ? (*c.faceUp ? "asked" : "refused") : "unsaid");
  }
};

// Uses `WithParamInterface` because `TestWithParam` would bring in a second `testing::Test` base
// beside the one from `SocketSlots`.
class SocketFace : public SocketSlots, public testing::WithParamInterface<FaceCase> {};

TEST_P(SocketFace, TriggerCardsAlwaysGoFaceDownOthersOnlyUpWhenAsked) {
  const auto& c = GetParam();
  const auto playerStateSocketCard = c.trigger ? triggerSocket("s") : continuousSocket("s");
  ASSERT_TRUE(socket(playerStateSocketCard, 0, c.faceUp));
  EXPECT_EQ(state.socketSlots[0]->isFaceUp, c.expectedFaceUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketFace,
                         testing::Values(FaceCase{true, true, false}, FaceCase{true, std::nullopt, false},
                                         FaceCase{false, std::nullopt, false}, FaceCase{false, false, false},
                                         FaceCase{false, true, true}),
                         zv::test::printedName);

TEST_F(SocketSlots, SocketingMovesTheCardFromHandIntoAFreshSlot) {
  const auto trap = triggerSocket("mirror");
  ASSERT_TRUE(socket(trap, 2, std::nullopt, 5));
  EXPECT_TRUE(state.hand.empty());
  const auto& slot = state.socketSlots[2];
  ASSERT_TRUE(slot);
  // The id is built from the side, the slot index and the turn of socketing, here player1, slot 2
  // and turn 5.
  EXPECT_EQ(slot->instanceId, "player1_socket_2_5");
  EXPECT_EQ(slot->card, trap);
  EXPECT_EQ(slot->owner, Player::player1);
  EXPECT_EQ(slot->slotIndex, 2);
  EXPECT_EQ(slot->socketedOnTurn, 5);
  EXPECT_TRUE(slot->isEnabled);
  // A fresh card starts in cooldown, which keeps a trigger from being ready as soon as it is
  // socketed.
  EXPECT_TRUE(slot->isInCooldown);
  EXPECT_EQ(slot->triggersThisTurn, 0);
  EXPECT_FALSE(slot->hasUsedIgnitionThisTurn);
  EXPECT_EQ(state.flow, 3);  // the socket's cost is the caller's to pay
}

// The two machines of a networked match may know a side by other names ("Ann" here, "Player" at
// the peer): the id they give one socketed card is the same.
TEST_F(SocketSlots, ASocketedCardsIdNamesTheSideNotThePlayersName) {
  PlayerState elsewhere(Player::player1, "Ann", card("champion"), nullptr, cards("d", 10));
  const auto mirror = triggerSocket("mirror");
  elsewhere.hand.push_back(mirror);
  ASSERT_TRUE(elsewhere.socketCard(mirror, 2, 5, std::nullopt));
  ASSERT_TRUE(socket(mirror, 2, std::nullopt, 5));
  EXPECT_EQ(elsewhere.socketSlots[2]->instanceId, state.socketSlots[2]->instanceId);
}

TEST_F(SocketSlots, RefusedSocketingChangesNothing) {
  ASSERT_TRUE(socket(triggerSocket("occupant"), 1));
  const auto inHand = triggerSocket("in_hand");
  state.hand.push_back(inHand);
  const auto lookalike = triggerSocket("in_hand");
  // Taken after `in_hand` joins the hand, so the five calls below must leave both that card and
  // the occupant where they are.
  const auto before = snapshot();

  // The refusals in order: an index past the last slot (valid ones are 0 to 4), a negative index,
  // an occupied slot, another object with the same id as a hand card, and a null card.
  EXPECT_FALSE(state.socketCard(inHand, 5, 1, true));
  EXPECT_FALSE(state.socketCard(inHand, -1, 1, true));
  EXPECT_FALSE(state.socketCard(inHand, 1, 1, true));
  EXPECT_FALSE(state.socketCard(lookalike, 0, 1, true));
  EXPECT_FALSE(state.socketCard(nullptr, 0, 1, true));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SocketSlots, SlotQueriesFollowSlotOrder) {
  EXPECT_EQ(state.firstEmptySlotIndex(), 0);
  // Slot 3 is filled before slot 0, so getting "a" before "b" proves that the list follows slot
  // order and not the order of socketing.
  ASSERT_TRUE(socket(triggerSocket("b"), 3));
  ASSERT_TRUE(socket(triggerSocket("a"), 0));
  EXPECT_EQ(state.firstEmptySlotIndex(), 1);
  EXPECT_EQ(state.occupiedSocketCount(), 2);
  EXPECT_EQ(state.emptySocketCount(), 3);
  const auto socketed = state.getSocketedCards();
  ASSERT_EQ(socketed.size(), 2u);
  EXPECT_EQ(socketed[0]->card->id, "a");
  EXPECT_EQ(socketed[1]->card->id, "b");
  // Fills the three remaining slots; with none free, the index query answers -1.
  for (int slot : {1, 2, 4}) ASSERT_TRUE(socket(triggerSocket("x"), slot));
  EXPECT_EQ(state.firstEmptySlotIndex(), -1);
  EXPECT_FALSE(state.hasEmptySocketSlot());
}

TEST_F(SocketSlots, TriggersBecomeReadyOnlyOnceTheBattlePhaseEndsTheirCooldown) {
  ASSERT_TRUE(socket(triggerSocket("t"), 0));
  // The face-up continuous card is there to show that `getReadyTriggers` leaves it out even after
  // the cooldowns end.
  ASSERT_TRUE(socket(continuousSocket("c"), 1, true));
  EXPECT_TRUE(state.getReadyTriggers(5).empty());
  state.exitAllSocketCooldowns();
  const auto ready = state.getReadyTriggers(5);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0]->card->id, "t");
}

TEST_F(SocketSlots, ADisabledTriggerIsNotReadyUntilEnabledAgain) {
  ASSERT_TRUE(socket(triggerSocket("t"), 0));
  state.exitAllSocketCooldowns();
  // The return value tells whether the switch took place, not the new setting, so switching off
  // and switching on both give true.
  EXPECT_TRUE(state.toggleSocketEnabled(0));
  EXPECT_TRUE(state.getReadyTriggers(1).empty());
  EXPECT_TRUE(state.toggleSocketEnabled(0));
  EXPECT_EQ(state.getReadyTriggers(1).size(), 1u);
}

TEST_F(SocketSlots, AFiredTriggerIsNeverReadyAgain) {
  // The cap of 3 is not reached, so being face up is the only thing that keeps this trigger from
  // being ready. The turn reset does not turn it face down again.
  ASSERT_TRUE(socket(triggerSocket("t", 3), 0));
  state.exitAllSocketCooldowns();
  state.getReadyTriggers(1)[0]->flipFaceUp();
  EXPECT_TRUE(state.getReadyTriggers(1).empty());
  state.resetSocketsTurnState();
  EXPECT_TRUE(state.getReadyTriggers(2).empty());
  EXPECT_FALSE(state.toggleSocketEnabled(0));
}

TEST_F(SocketSlots, ThePerTurnCapHoldsUntilTheTurnReset) {
  ASSERT_TRUE(socket(triggerSocket("t", 1), 0));
  state.exitAllSocketCooldowns();
  auto& slot = state.socketSlots[0];
  // Sets the counter by hand to the cap of 1 instead of firing the card, which stays face down.
  // Once the reset zeroes the counter, the trigger is ready again without another cooldown
  // release.
  slot->triggersThisTurn = 1;
  slot->hasUsedIgnitionThisTurn = true;
  EXPECT_TRUE(state.getReadyTriggers(1).empty());
  state.resetSocketsTurnState();
  EXPECT_EQ(slot->triggersThisTurn, 0);
  EXPECT_FALSE(slot->hasUsedIgnitionThisTurn);
  EXPECT_EQ(state.getReadyTriggers(1).size(), 1u);
}

TEST_F(SocketSlots, OnlyFaceUpContinuousCardsAreActive) {
  ASSERT_TRUE(socket(continuousSocket("up"), 0, true));
  ASSERT_TRUE(socket(continuousSocket("down"), 1, false));
  ASSERT_TRUE(socket(triggerSocket("t"), 2));
  const auto active = state.getActiveContinuousSockets();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]->card->id, "up");
}

TEST_F(SocketSlots, OnlyAFaceDownTriggerCanBeSwitched) {
  // Being face down is not enough: a continuous card still refuses the switch and stays enabled.
  // Slot 3 is empty and slot 7 does not exist, and both answer false.
  ASSERT_TRUE(socket(continuousSocket("c"), 0, false));
  EXPECT_FALSE(state.toggleSocketEnabled(0));
  EXPECT_TRUE(state.socketSlots[0]->isEnabled);
  EXPECT_FALSE(state.toggleSocketEnabled(3));
  EXPECT_FALSE(state.toggleSocketEnabled(7));
}

}  // namespace
}  // namespace zv
