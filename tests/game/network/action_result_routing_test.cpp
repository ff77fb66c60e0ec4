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
  Player localSide;
  ActionResultMessage result;
  std::vector<std::string> lines;  // the developer lines written, in order
  bool applied;                    // whether the action was handed on
  friend void PrintTo(const RoutingCase& c, std::ostream* out) { *out << c.name; }
};

class ReceiveActionResult : public testing::TestWithParam<RoutingCase> {};

TEST_P(ReceiveActionResult, LogsOrHandsOnEachResultByWhoseActionItIs) {
  const auto& param = GetParam();
  log::ScopedCapture capture;
  std::vector<GameActionMessage> applied;
  const auto apply = [&](const GameActionMessage& action) { applied.push_back(action); };
  if (param.online) {
    receiveActionResult(param.result, OnlineClientResults{.localSide = param.localSide, .applyOpponentAction = apply});
  } else {
    receiveActionResult(param.result, LanClientResults{});
  }
  EXPECT_EQ(capture.texts(), param.lines);
  ASSERT_EQ(applied.size(), param.applied ? 1u : 0u);
  if (param.applied) {
    EXPECT_EQ(applied.front(), GameActionMessage::fromActionResult(param.result));
  }
}

const GameActionMessage kMove = GameActionMessage::move("u1", 3, 4);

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

TEST(ReceiveActionResultOnline, AnOpponentActionBeforeTheMatchIsSetUpIsLoggedAndLost) {
  log::ScopedCapture capture;
  receiveActionResult(ActionResultMessage::success(Player::player1, kMove),
                      OnlineClientResults{.localSide = Player::player2, .applyOpponentAction = {}});
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"[Online] No remote player to apply opponent action: move"}));
}

TEST(ReceiveActionResultOnline, OpponentActionsAreHandedOnInArrivalOrder) {
  std::vector<std::string> order;
  const OnlineClientResults online{
      .localSide = Player::player1,
      .applyOpponentAction = [&](const GameActionMessage& a) { order.push_back(a.action); }};
  receiveActionResult(ActionResultMessage::success(Player::player2, GameActionMessage::move("u", 1, 1)), online);
  receiveActionResult(ActionResultMessage::success(Player::player2, GameActionMessage::endPhase()), online);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "end_phase"}));
}

}  // namespace
}  // namespace zv
