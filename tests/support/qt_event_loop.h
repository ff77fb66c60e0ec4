#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

#include "core/async/completer.h"

namespace zv::test {

// How long a loopback exchange may take before a suite gives up on it.
inline constexpr int kQtWaitMs = 5000;

// Runs the Qt loop until `done` holds or the time limit passes; every loopback test is bounded by
// this. True when `done` held in time.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = kQtWaitMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(5);
  loop.exec();
  return done();
}

template <typename T>
bool settles(const Future<T>& future, int timeoutMs = kQtWaitMs) {
  return runUntil([&] { return future.isCompleted(); }, timeoutMs);
}

}  // namespace zv::test
