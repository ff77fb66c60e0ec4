/*
 * Checks the effect keys that move gold, refund Flow or announce a negation. The gold tests set
 * both purses, resolve a key and read the purses back; player 1 activates unless a test says
 * otherwise, and stealing and draining act on the other player. Messages and log lines are
 * compared word for word, so they also pin down that the amount reported is the amount really
 * moved. Tables cover the int limits, the Flow ceiling and the negation keys.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::ResolverTest;

class EconomyActions : public ResolverTest {};

TEST_F(EconomyActions, StealTakesAtMostWhatTheOpponentHolds) {
  match.gold(Player::player1, 1);
  match.gold(Player::player2, 2);

  // Asks for 5 while player 2 holds 2, so 2 move: player 1 goes from 1 to 3, and the message names
  // 2, not 5.
  const auto result = resolve("steal_gold", 5);

  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "Player 1 stole 2 Gold");
  EXPECT_TRUE(result.data.is_null());
  EXPECT_EQ(match.player(Player::player2).gold(), 0);
  EXPECT_EQ(match.player(Player::player1).gold(), 3);
  // The log line is separate from the result message and also names the player who lost the gold.
  EXPECT_TRUE(logged("Player 1 stole 2 Gold from Player 2"));
}

// Both calls act on the same match, so the results add up. A null value takes 1 (5 to 4), then the
// map's amount takes 3 (4 to 1), and player 1 ends with 1 + 3 = 4.
TEST_F(EconomyActions, AmountDefaultsToOneAndReadsAnAmountMap) {
  match.gold(Player::player2, 5);
  resolve("steal_gold", nullptr);
  EXPECT_EQ(match.player(Player::player2).gold(), 4);
  resolve("steal_gold", Json{{"amount", 3}});
  EXPECT_EQ(match.player(Player::player2).gold(), 1);
  EXPECT_EQ(match.player(Player::player1).gold(), 4);
}

TEST_F(EconomyActions, SecondPlayerStealsFromTheFirst) {
  match.gold(Player::player1, 4);
  // Swapping the activating player swaps thief and victim, so the key must work out the opponent
  // from the activator and not assume player 2.
  const auto result = resolve("steal_gold", 3, {.activatingPlayer = Player::player2});
  EXPECT_EQ(result.message, "Player 2 stole 3 Gold");
  EXPECT_EQ(match.player(Player::player1).gold(), 1);
  EXPECT_EQ(match.player(Player::player2).gold(), 3);
}

// Sets no gold and relies on purses starting at 0. An empty purse is no fizzle: the steal still
// reports, with an amount of 0.
TEST_F(EconomyActions, StealingFromAnEmptyPurseTakesNothing) {
  const auto result = resolve("steal_gold", 2);
  EXPECT_EQ(result.message, "Player 1 stole 0 Gold");
  EXPECT_EQ(match.player(Player::player1).gold(), 0);
}

TEST_F(EconomyActions, DrainTakesGoldThatNobodyGains) {
  match.gold(Player::player2, 3);
  // Limited to what the victim holds, like a steal, but player 1's purse must stay at 0.
  const auto result = resolve("drain_gold", 5);
  EXPECT_EQ(result.message, "Drained 3 Gold from Player 2");
  EXPECT_TRUE(logged("Player 2 lost 3 Gold"));
  EXPECT_EQ(match.player(Player::player2).gold(), 0);
  EXPECT_EQ(match.player(Player::player1).gold(), 0);
}

TEST_F(EconomyActions, GainHasNoCap) {
  match.gold(Player::player1, 98);
  const auto result = resolve("gain_gold", 7);
  EXPECT_EQ(result.message, "Player 1 gained 7 Gold");
  EXPECT_TRUE(logged("Player 1 gained 7 Gold (now 105)"));
  EXPECT_EQ(match.player(Player::player1).gold(), 105);
}

TEST_F(EconomyActions, GoldChangesRunTheGoldCallback) {
  int changes = 0;
  // The lambda refers to a local counter, so this player's gold must not change once the test body
  // has returned.
  match.player(Player::player1).onGoldChanged = [&] { ++changes; };
  resolve("gain_gold", 2);
  // One gain means exactly one call; an implementation that changed the purse in two steps would
  // notify twice and fail.
  EXPECT_EQ(changes, 1);
}

TEST_F(EconomyActions, NegativeGainTakesNothingAway) {
  match.gold(Player::player1, 4);
  // A negative amount counts as 0 and is not turned into a loss, so the purse stays at 4 and the
  // message says 0.
  const auto result = resolve("gain_gold", -3);
  EXPECT_EQ(result.message, "Player 1 gained 0 Gold");
  EXPECT_EQ(match.player(Player::player1).gold(), 4);
}

// The name becomes the test's name suffix, so GoogleTest needs it to be unique within the table
// and made of letters, digits or underscores.
struct ExtremeGoldCase {
  const char* name;
  const char* action;
  Json value;
  int player1Before;
  int player2Before;
  int player1After;
  int player2After;
  friend void PrintTo(const ExtremeGoldCase& c, std::ostream* out) { *out << c.name; }
};

class EconomyExtremeAmounts : public ResolverTest, public testing::WithParamInterface<ExtremeGoldCase> {};

// Gold is an int: amounts at its ends move it as far as it can go and never wrap round.
TEST_P(EconomyExtremeAmounts, HoldTheGoldInsideTheIntRange) {
  const auto& c = GetParam();
  match.gold(Player::player1, c.player1Before);
  match.gold(Player::player2, c.player2Before);
  EXPECT_TRUE(resolve(c.action, c.value).success);
  EXPECT_EQ(match.player(Player::player1).gold(), c.player1After);
  EXPECT_EQ(match.player(Player::player2).gold(), c.player2After);
}

constexpr int kMaxGold = std::numeric_limits<int>::max();
// The lowest int has no positive counterpart in an int, so code that negates or subtracts an
// amount before limiting it would overflow on this value.
constexpr int kMinAmount = std::numeric_limits<int>::min();

// The four numbers in each row are player 1 and player 2 before, then player 1 and player 2 after.
// The lowest int acts as 0, so purses of 3 and 5 stay put. In StealIntoAFullPurse player 2 drops
// to 0 while player 1 is already at the maximum and stays there, so the stolen gold vanishes and
// the total is not kept.
INSTANTIATE_TEST_SUITE_P(
    Amounts, EconomyExtremeAmounts,
    testing::Values(ExtremeGoldCase{"StealTheLowestInt", "steal_gold", kMinAmount, 3, 5, 3, 5},
                    ExtremeGoldCase{"DrainTheLowestInt", "drain_gold", kMinAmount, 3, 5, 3, 5},
                    ExtremeGoldCase{"StealTheLowestIntFromAFullPurse", "steal_gold", kMinAmount, 0, kMaxGold, 0,
                                    kMaxGold},
                    ExtremeGoldCase{"StealIntoAFullPurse", "steal_gold", kMaxGold, kMaxGold, kMaxGold, kMaxGold, 0},
                    ExtremeGoldCase{"DrainTheHighestInt", "drain_gold", kMaxGold, 0, kMaxGold, 0, 0},
                    ExtremeGoldCase{"GainIntoAFullPurse", "gain_gold", kMaxGold, kMaxGold, 0, kMaxGold, 0},
                    ExtremeGoldCase{"GainTheLowestInt", "gain_gold", kMinAmount, 7, 0, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefundCase {
  int flow;
  int maxFlow;
  Json value;
  int flowAfter;
  std::string message;
  friend void PrintTo(const RefundCase& c, std::ostream* out) {
    *out << "flow " << c.flow << " of " << c.maxFlow << " refund " << c.value;
  }
};

class EconomyRefund : public ResolverTest, public testing::WithParamInterface<RefundCase> {};

// The refund is limited by the room left: at 4 of 5, a refund of 2 gives 1 and the message says 1.
// A null value counts as 1, so 3 becomes 4. A full pool and a negative amount both fizzle, each
// with its own message.
TEST_P(EconomyRefund, GivesBackFlowUpToTheMaximum) {
  const auto& c = GetParam();
  auto& player = match.player(Player::player1);
  player.flow = c.flow;
  player.maxFlow = c.maxFlow;
  // Taken after Flow is set up, so only the effect itself can make a difference.
  const Json before = matchSnapshot(match.state());

  const auto result = resolve("refund_flow", c.value);

  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(player.flow, c.flowAfter);
  EXPECT_EQ(player.maxFlow, c.maxFlow);
  // Only a fizzle promises an unchanged match; a refund that worked has altered Flow, so its
  // snapshot would differ.
  if (!result.success) {
    EXPECT_EQ(matchSnapshot(match.state()), before);
  }
}

// Deliberate: a refund never lifts Flow above its maximum, and one that gives nothing back fizzles.
INSTANTIATE_TEST_SUITE_P(Cases, EconomyRefund,
                         testing::Values(RefundCase{3, 10, 2, 5, "Player 1 refunded 2 Flow"},
                                         RefundCase{3, 10, nullptr, 4, "Player 1 refunded 1 Flow"},
                                         RefundCase{4, 5, 2, 5, "Player 1 refunded 1 Flow"},
                                         RefundCase{5, 5, 2, 5, "Effect fizzled: Flow already at maximum"},
                                         RefundCase{3, 10, -2, 3, "Effect fizzled: No Flow to refund"}),
                         zv::test::printedName);

TEST_F(EconomyActions, RefundLogsTheNewFlow) {
  match.player(Player::player1).flow = 1;
  match.player(Player::player1).maxFlow = 6;
  // 1 + 3 = 4 stays below the maximum of 6, so the limit plays no part, and the log shows the Flow
  // after the refund.
  resolve("refund_flow", 3);
  EXPECT_TRUE(logged("Player 1 refunded 3 Flow (now 4)"));
}

// The dataKey is the flag expected in the result's data, and it differs for each action.
struct NegationCase {
  std::string action;
  std::string message;
  std::string dataKey;
  friend void PrintTo(const NegationCase& c, std::ostream* out) { *out << c.action; }
};

class NegationActions : public ResolverTest, public testing::WithParamInterface<NegationCase> {};

TEST_P(NegationActions, ReportsTheNegationAndChangesNothing) {
  // Something on the board that a negation could wrongly touch.
  match.unit(Player::player2, {3, 3});
  const Json before = matchSnapshot(match.state());

  const auto result = resolve(GetParam().action);

  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, GetParam().message);
  // The outer parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma inside the braces. Comparing the whole object also rejects extra keys.
  EXPECT_EQ(result.data, (Json{{GetParam().dataKey, true}}));
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// A negation is only announced through its flag; resolving the key cancels nothing in the match by
// itself.
INSTANTIATE_TEST_SUITE_P(Keys, NegationActions,
                         testing::Values(NegationCase{"negate_effect", "Effect negated", "negatedEffect"},
                                         NegationCase{"negate_spell", "Spell negated", "negatedSpell"},
                                         NegationCase{"negate_attack", "Attack negated", "negatedAttack"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
