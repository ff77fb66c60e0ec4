#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "game/core/models/position.h"
#include "vfx/vfx_controller.h"
#include "vfx/vfx_database.h"
#include "vfx/vfx_definition.h"

// A match's effect controller over its own effect database on a virtual clock, with every started
// effect written down as it reaches the renderer, for the effect sequence and animation suites.
namespace zv::test {

// One layer from 0 to `seconds`, or from `delay` to `delay + seconds`.
inline VfxDefinition timedEffect(std::string id, double seconds = 0.5, bool requiresSource = false,
                                 double delay = 0.0) {
  VfxLayer layer;
  layer.delay = delay;
  layer.duration = seconds;
  VfxDefinition definition;
  definition.id = std::move(id);
  definition.layers = {layer};
  definition.requiresSource = requiresSource;
  return definition;
}

// What the renderer heard of one started effect, and when.
struct StartedEffect {
  std::string effectId;
  std::optional<Position> source;
  std::optional<Position> target;
  std::optional<std::string> suit;
  std::int64_t atMs = 0;
};

// How a started task ended: its value (or just that it ended) and the virtual time.
template <typename T>
struct Outcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::optional<std::int64_t> atMs;
  std::exception_ptr error;
  bool done() const { return atMs.has_value(); }
};

class EffectFixture : public ::testing::Test {
 protected:
  EffectFixture() {
    vfx->onLog = [this](const std::string& line) { logLines.push_back(line); };
    startedSub = vfx->onEffectStarted().listen([this](const VfxInstance& instance) {
      started.push_back(
          StartedEffect{instance.definition->id, instance.source, instance.target, instance.suit, scheduler.now()});
    });
  }

  void define(std::initializer_list<VfxDefinition> definitions) {
    for (const auto& definition : definitions) database.registerVfx(definition);
  }
  void defineAll(std::initializer_list<const char*> ids) {
    for (const char* id : ids) database.registerVfx(timedEffect(id));
  }

  // Starts the task now and records how it ends.
  template <typename T>
  std::shared_ptr<Outcome<T>> start(Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    scope.spawn(
        [](Task<T> inner, std::shared_ptr<Outcome<T>> out, Scheduler& clock) -> Task<void> {
          try {
            if constexpr (std::is_void_v<T>) {
              co_await std::move(inner);
              out->value = true;
            } else {
              out->value = co_await std::move(inner);
            }
          } catch (...) {
            out->error = std::current_exception();
          }
          out->atMs = clock.now();
        }(std::move(task), outcome, scheduler),
        "test task");
    return outcome;
  }

  std::vector<std::string> startedIds() {
    scheduler.runMicrotasks();
    std::vector<std::string> ids;
    for (const auto& effect : started) ids.push_back(effect.effectId);
    return ids;
  }
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }

  VirtualScheduler scheduler;
  VfxDatabase database;
  std::shared_ptr<VfxController> vfx = std::make_shared<VfxController>(scheduler, makeSilentVfxSound(), &database);
  std::vector<StartedEffect> started;
  std::vector<std::string> logLines;
  Subscription startedSub;
  TaskScope scope;  // last: running tasks go before what they use
};

}  // namespace zv::test
