#pragma once

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/async/virtual_scheduler.h"
#include "server/support/beast_web_socket_client.h"
#include "support/online_hub_stage.h"

namespace zv::test {

// How a suite against servers on loopback ports moves on: virtual time in steps of `stepMs`, the Qt
// loop once in `stepsPerQtPass` steps (0: a suite without screens), a short wait for the sockets at
// each step, and at most `wall` of wall-clock time in all.
struct LoopbackPace {
  std::int64_t stepMs = 200;
  int stepsPerQtPass = 1;
  std::chrono::milliseconds wall{30'000};
  std::chrono::milliseconds socketWait{1};
};

// Runs the sockets, the scheduler and (by the pace) the Qt loop together until `done` holds or the
// wall-clock limit passes; true when `done` held. The servers answer on the wall clock while the
// matches wait on virtual time, which runs far ahead of a loaded machine: only the wall clock
// bounds a wait. A painted screen costs far more wall time than a step, so a suite that plays a
// whole match runs the Qt loop once in many steps.
inline bool pumpLoopback(VirtualScheduler& scheduler, server::test::BeastWebSocketClient& sockets,
                         const std::function<bool()>& done, const LoopbackPace& pace = {}) {
  const auto end = std::chrono::steady_clock::now() + pace.wall;
  for (int step = 0; !done() && std::chrono::steady_clock::now() < end; ++step) {
    if (pace.stepsPerQtPass > 0 && step % pace.stepsPerQtPass == 0) {
      QApplication::processEvents();
      settleHubEvents();
    }
    sockets.deliver();
    scheduler.runMicrotasks();
    if (done()) break;
    sockets.waitForEvents(pace.socketWait);
    scheduler.advanceBy(pace.stepMs);
  }
  return done();
}

}  // namespace zv::test
