#include "game/core/models/flow_system.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct GainAndCapCase {
  int turn;
  int gain;
  int cap;
  friend void PrintTo(const GainAndCapCase& c, std::ostream* out) { *out << "turn " << c.turn; }
};

class FlowGainAndCap : public testing::TestWithParam<GainAndCapCase> {};

TEST_P(FlowGainAndCap, GrowsWithTheCycleUpToItsLimits) {
  const auto& c = GetParam();
  EXPECT_EQ(calculateFlowGain(c.turn), c.gain);
  EXPECT_EQ(calculateFlowCap(c.turn), c.cap);
}

INSTANTIATE_TEST_SUITE_P(Turns, FlowGainAndCap,
                         testing::Values(GainAndCapCase{-3, 1, 10}, GainAndCapCase{0, 1, 10}, GainAndCapCase{1, 1, 10},
                                         GainAndCapCase{2, 2, 11}, GainAndCapCase{3, 3, 12}, GainAndCapCase{4, 4, 13},
                                         GainAndCapCase{5, 5, 14}, GainAndCapCase{6, 5, 15}, GainAndCapCase{40, 5, 15}),
                         zv::test::printedName);

struct TurnStartCase {
  int flow;
  int maxFlow;
  int turn;
  int deckCount;
  FlowTurnResult expected;
  friend void PrintTo(const TurnStartCase& c, std::ostream* out) {
    *out << "flow " << c.flow << " of " << c.maxFlow << " turn " << c.turn << " deck " << c.deckCount;
  }
};

class FlowAtTurnStart : public testing::TestWithParam<TurnStartCase> {};

TEST_P(FlowAtTurnStart, GivesTheFlowAndMaximumOfTheTurn) {
  const auto& c = GetParam();
  EXPECT_EQ(calculateFlowAtTurnStart(c.flow, c.maxFlow, c.turn, c.deckCount), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowAtTurnStart,
                         testing::Values(
                             // Unspent Flow carries over up to the cap.
                             TurnStartCase{9, 10, 1, 20, {10, 10, false}},
                             TurnStartCase{10, 10, 1, 20, {10, 10, false}},
                             TurnStartCase{14, 14, 6, 20, {15, 15, false}},
                             // Flow raised above the cap by effects falls back to it; a raised maximum is replaced.
                             TurnStartCase{20, 10, 1, 20, {10, 10, false}}, TurnStartCase{3, 13, 2, 5, {5, 11, false}},
                             // A negative Flow after effects is lifted to the gain's result, never below 0.
                             TurnStartCase{-7, 10, 1, 5, {0, 10, false}},
                             // With cards left the deck-out rule never applies, however low the maximum.
                             TurnStartCase{0, 1, 1, 1, {1, 10, false}},
                             // An empty deck: no gain, the player's own maximum drops by one.
                             TurnStartCase{7, 10, 6, 0, {7, 9, false}}, TurnStartCase{9, 9, 3, 0, {8, 8, false}},
                             TurnStartCase{2, 2, 1, 0, {1, 1, false}}, TurnStartCase{0, 2, 1, 0, {0, 1, false}},
                             TurnStartCase{1, 1, 1, 0, {0, 0, true}}, TurnStartCase{5, 0, 1, 0, {0, 0, true}},
                             TurnStartCase{5, -2, 1, 0, {0, 0, true}}),
                         zv::test::printedName);

TEST(FlowAfterTurnStart, AddsTheGainAndCutsAtTheCap) {
  EXPECT_EQ(calculateFlowAfterTurnStart(9, 1), 10);
  EXPECT_EQ(calculateFlowAfterTurnStart(20, 1), 10);
  EXPECT_EQ(calculateFlowAfterTurnStart(14, 6), 15);
  EXPECT_EQ(calculateFlowAfterTurnStart(0, 3), 3);
  EXPECT_EQ(calculateFlowAfterTurnStart(-10, 5), 0);
}

}  // namespace
}  // namespace zv
