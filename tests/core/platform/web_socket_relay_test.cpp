/*
 * Sends frames and endings through a relay and checks when they reach the installed handlers,
 * which record them as strings in one list. Events raised while nobody listens wait, and the next
 * install hands them over in a step posted to the virtual scheduler, so those tests run the
 * scheduler before they look. With handlers installed and nothing waiting, events arrive at once.
 */
#include "core/platform/web_socket_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

class WebSocketRelayTest : public ::testing::Test {
 protected:
  WebSocketHandlers recording() {
    return {.onFrame =
                [this](const WebSocketFrame& frame) {
                  events.push_back((frame.isText ? "text:" : "binary:") + frame.payload);
                },
            .onClosed = [this] { events.push_back("closed"); },
            .onError = [this](const std::string& error) { events.push_back("error:" + error); }};
  }

  VirtualScheduler scheduler;
  // The scheduler is declared above the relay so that it is built first and outlives it.
  WebSocketEventRelay relay{[this](std::function<void()> step) { scheduler.post(std::move(step)); }};
  std::vector<std::string> events;
};

TEST_F(WebSocketRelayTest, EventsBeforeTheFirstHandlersWaitAndArriveInOrderAsALaterStep) {
  relay.frame({"a", true});
  relay.frame({"b", false});
  relay.closed();
  auto subscription = relay.install(recording());
  EXPECT_TRUE(events.empty()) << "waiting events are handed over after the installing step";
  scheduler.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"text:a", "binary:b", "closed"}));
}

TEST_F(WebSocketRelayTest, OnlyTheFirstEndingIsReportedAndNothingFollowsIt) {
  auto subscription = relay.install(recording());
  relay.frame({"a", true});
  relay.error("reset");
  relay.closed();
  relay.frame({"late", true});
  EXPECT_EQ(events, (std::vector<std::string>{"text:a", "error:reset"}));
  EXPECT_TRUE(relay.hasEnded());
}

TEST_F(WebSocketRelayTest, ShuttingDownDropsWaitingEventsAndSilencesTheHandlers) {
  relay.frame({"waiting", true});
  auto subscription = relay.install(recording());
  // The hand-over step is already posted here but has not run, so shutting down must also empty
  // what that step would deliver.
  relay.shutDown();
  relay.frame({"after", true});
  relay.closed();
  scheduler.runUntilIdle();
  EXPECT_TRUE(events.empty());
}

TEST_F(WebSocketRelayTest, AHandlerMayUninstallItselfAndLaterEventsWaitForTheNextOne) {
  // Declared before the install so that the handler can capture it and cancel it from inside its
  // own call.
  Subscription subscription;
  subscription = relay.install({.onFrame = [&](const WebSocketFrame& frame) {
    events.push_back("first:" + frame.payload);
    subscription.cancel();
  }});
  relay.frame({"a", true});
  relay.frame({"b", true});
  EXPECT_EQ(events, (std::vector<std::string>{"first:a"}));
  auto next = relay.install(recording());
  scheduler.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"first:a", "text:b"}));
}

}  // namespace
}  // namespace zv
