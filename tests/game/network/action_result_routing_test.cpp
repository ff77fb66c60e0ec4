/*
 * Checks what a client does with an action result: log it, apply it, or leave it alone. The LAN
 * receiver logs a refusal and is silent on a success. The online receiver first compares the
 * result's player with the local side; an opponent's success goes to a callback, while an own
 * result is matched against the record of sent actions where one is supplied. The tests call
 * receiveActionResult directly, then compare the captured log lines and the actions handed to the
 * callbacks.
 */
#include "game/network/action_result_routing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/log/log_capture.h"

namespace zv {
namespace {

struct RoutingCase {
  std::string name;
  bool online;
  // Read by the online branch alone; the LAN receiver is given no side.
  Player localSide;
  ActionResultMessage result;
  std::vector<std::string> lines;  // the developer lines written, in order
  bool applied;                    // whether the action was handed on
  // gtest finds this by argument lookup and prints the case name in failures instead of the
  // struct's raw bytes.
  friend void PrintTo(const RoutingCase& c, std::ostream* out) { *out << c.name; }
};

class ReceiveActionResult : public testing::TestWithParam<RoutingCase> {};

// Runs one result through the receiver the case selects and checks both outcomes together, so a
// case that logs correctly but also applies the action still fails.
TEST_P(ReceiveActionResult, LogsOrHandsOnEachResultByWhoseActionItIs) {
  const auto& param = GetParam();
  log::ScopedCapture capture;
  std::vector<GameActionMessage> applied;
  const auto apply = [&](const GameActionMessage& action) { applied.push_back(action); };
  if (param.online) {
    receiveActionResult(param.result, OnlineClientResults{.localSide = param.localSide, .applyOpponentAction = apply});
  } else {
    // No callback is supplied here, so for LAN cases the log lines are the real check and
    // `applied` stays empty.
    receiveActionResult(param.result, LanClientResults{});
  }
  EXPECT_EQ(capture.texts(), param.lines);
  // Fatal on a mismatch, because front() on an empty vector below would be undefined behaviour.
  ASSERT_EQ(applied.size(), param.applied ? 1u : 0u);
  if (param.applied) {
    EXPECT_EQ(applied.front(), GameActionMessage::fromActionResult(param.result));
  }
}

const GameActionMessage kMove = GameActionMessage::move("u1", 3, 4);

// Whose action it is follows from localSide and the result's player: equal means the client's own,
// the other side means the opponent's, and player 3 matches neither, so it is dropped with a log
// line. The result without a reason is built member by member, and its log line prints "null" in
// that place. The lambda at the end turns the case name into the test name, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Receivers, ReceiveActionResult,
    testing::Values(RoutingCase{"LanRefusalIsLogged",
                                false,
                                Player::player2,
                                ActionResultMessage::invalid(Player::player2, "move", "Not your unit"),
                                {"[LanClient] Action rejected by host: move — Not your unit"},
                                false},
                    RoutingCase{"LanSuccessIsSilent",
                                false,
                                Player::player2,
                                ActionResultMessage::success(Player::player1, kMove),
                                {},
                                false},
                    RoutingCase{"OnlineOwnRefusal",
                                true,
                                Player::player1,
                                ActionResultMessage::invalid(Player::player1, "move", "Cannot move unit there"),
                                {"[Online] Action rejected by server: move — Cannot move unit there"},
                                false},
                    RoutingCase{"OnlineOwnRefusalWithoutReason",
                                true,
                                Player::player1,
                                ActionResultMessage({.player = 1, .action = "pass", .result = "invalid"}),
                                {"[Online] Action rejected by server: pass — null"},
                                false},
                    RoutingCase{"OnlineOwnConfirmation",
                                true,
                                Player::player2,
                                ActionResultMessage::success(Player::player2, kMove),
                                {"[Online] Own action confirmed: move"},
                                false},
                    RoutingCase{"OnlineOpponentActionIsApplied",
                                true,
                                Player::player2,
                                ActionResultMessage::success(Player::player1, kMove),
                                {},
                                true},
                    // Deliberate: the server refused it, so applying it here would put the two boards out of step.
                    RoutingCase{"OnlineOpponentRefusalIsNeverApplied",
                                true,
                                Player::player1,
                                ActionResultMessage::invalid(Player::player2, "attack", "Cannot attack"),
                                {"[Online] Opponent action rejected by server, not applied: attack — Cannot attack"},
                                false},
                    RoutingCase{"OnlineResultForNoSideIsDropped",
                                true,
                                Player::player1,
                                ActionResultMessage({.player = 3, .action = "end_phase", .result = "success"}),
                                {"[Online] Ignoring action result for unknown player 3: end_phase"},
                                false}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return info.param.name; });

// The empty callback stands for a match that has no remote player yet. The receiver has to test it
// before the call, since calling an empty std::function throws std::bad_function_call.
TEST(ReceiveActionResultOnline, AnOpponentActionBeforeTheMatchIsSetUpIsLoggedAndLost) {
  log::ScopedCapture capture;
  receiveActionResult(ActionResultMessage::success(Player::player1, kMove),
                      OnlineClientResults{.localSide = Player::player2, .applyOpponentAction = {}});
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"[Online] No remote player to apply opponent action: move"}));
}

// The callback runs inside receiveActionResult: the order is read straight after the two calls,
// with no scheduler in between.
TEST(ReceiveActionResultOnline, OpponentActionsAreHandedOnInArrivalOrder) {
  std::vector<std::string> order;
  const OnlineClientResults online{
      .localSide = Player::player1,
      .applyOpponentAction = [&](const GameActionMessage& a) { order.push_back(a.action); }};
  receiveActionResult(ActionResultMessage::success(Player::player2, GameActionMessage::move("u", 1, 1)), online);
  receiveActionResult(ActionResultMessage::success(Player::player2, GameActionMessage::endPhase()), online);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "end_phase"}));
}

// The game server answers this side's actions in the order it took them and may act for the side
// itself (a battle unit left silent past the limit waits): that result answers no sent action.
class OnlineOwnResults : public testing::Test {
 protected:
  // The options are built anew for each result, but they point at the same `sent`, so what one
  // result removes stays removed for the next. The opponent callback can stay empty because these
  // tests receive results for player 1 only, which is the local side.
  void receive(const ActionResultMessage& result) {
    receiveActionResult(result, OnlineClientResults{.localSide = Player::player1,
                                                    .applyOpponentAction = {},
                                                    .sentActions = &sent,
                                                    .applyOwnAction = [this](const GameActionMessage& action) {
                                                      appliedHere.push_back(action);
                                                    }});
  }

  log::ScopedCapture capture;
  // Must outlive each receive call, which passes its address and not a copy.
  SentActions sent;
  std::vector<GameActionMessage> appliedHere;
};

TEST_F(OnlineOwnResults, AResultOfASentActionConfirmsItAndOneOfNoneIsTheServersOwnAndAppliedHere) {
  const GameActionMessage ownSkip({.action = "skip_battle", .unitId = "p1_unit_1"});
  const GameActionMessage serversSkip({.action = "skip_battle", .unitId = "p1_unit_2"});
  // Recording comes before the result, as in play; without it the confirmation would count as the
  // server's own action and be applied a second time.
  sent.record(ownSkip);
  receive(ActionResultMessage::success(Player::player1, ownSkip));
  EXPECT_TRUE(appliedHere.empty());
  // The confirmation also removes the entry, so it cannot answer for a later result.
  EXPECT_EQ(sent.size(), 0u);

  // Nothing is waiting any more, so this success can only come from the server, and the client has
  // to carry it out to keep its board in step.
  receive(ActionResultMessage::success(Player::player1, serversSkip));
  ASSERT_EQ(appliedHere.size(), 1u);
  EXPECT_EQ(appliedHere.front(), serversSkip);
  // A refusal never acts, answered or not.
  receive(ActionResultMessage::invalid(Player::player1, "skip_battle", "Not this unit's turn in battle phase"));
  // Still the one action from before: the refusal is logged but not applied.
  EXPECT_EQ(appliedHere.size(), 1u);
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{
                "[Online] Own action confirmed: skip_battle", "[Online] Server acted for this side: skip_battle",
                "[Online] Action rejected by server: skip_battle — Not this unit's turn in battle phase"}));
}

TEST_F(OnlineOwnResults, TheServersWaitForAUnitWhoseSkipWasSentConfirmsTheSkipAndAnActionThatNeverArrivedIsPassed) {
  // The room let the unit wait just before the client's own skip came: either is the same wait.
  sent.record(GameActionMessage({.action = "skip_battle", .unitId = "p1_unit_1"}));
  // The match is made on the action's content, so the result confirms the recorded skip whichever
  // side caused it. Taking it as the server's own would make the unit skip twice.
  receive(ActionResultMessage::success(Player::player1,
                                       GameActionMessage({.action = "skip_battle", .unitId = "p1_unit_1"})));
  EXPECT_TRUE(appliedHere.empty());

  // A move sent while the link was down never reached the server; the next result answers the next action.
  sent.record(GameActionMessage::move("p1_unit_3", 2, 2));
  // The record now holds the move and then the end of the phase. The result matches the second
  // entry, and the move ahead of it is discarded too, which is why the size drops from 2 to 0.
  sent.record(GameActionMessage::endPhase());
  receive(ActionResultMessage::success(Player::player1, GameActionMessage::endPhase()));
  EXPECT_TRUE(appliedHere.empty());
  EXPECT_EQ(sent.size(), 0u);
}

}  // namespace
}  // namespace zv
