/*
 * Measures the virtual scheduler's cost per step in two ways: plain callbacks posted in bulk and
 * then drained, and one coroutine suspended and resumed again and again. Both do a million steps
 * per iteration on a fresh scheduler and report them as items, so their rates can be compared.
 */
#include <benchmark/benchmark.h>

#include "core/async/task.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"

namespace zv {
namespace {

constexpr int kMicrotasks = 1'000'000;

void PostAndRunMicrotasks(benchmark::State& state) {
  for (auto _ : state) {
    VirtualScheduler scheduler;
    int counter = 0;
    // The callbacks hold counter by reference, so they must run before this iteration's scope
    // ends.
    for (int i = 0; i < kMicrotasks; ++i) scheduler.post([&counter] { ++counter; });
    scheduler.runMicrotasks();
    benchmark::DoNotOptimize(counter);
  }
  state.SetItemsProcessed(state.iterations() * kMicrotasks);
}
BENCHMARK(PostAndRunMicrotasks)->Unit(benchmark::kMillisecond);

// Each step suspends on a zero delay and is resumed by the scheduler.
Task<int> resumeRepeatedly(Scheduler& scheduler, int count) {
  int steps = 0;
  for (int i = 0; i < count; ++i) {
    co_await scheduler.delay(0);
    ++steps;
  }
  co_return steps;
}

void ResumeCoroutineFromScheduler(benchmark::State& state) {
  for (auto _ : state) {
    VirtualScheduler scheduler;
    benchmark::DoNotOptimize(runToCompletion(scheduler, resumeRepeatedly(scheduler, kMicrotasks)));
  }
  state.SetItemsProcessed(state.iterations() * kMicrotasks);
}
BENCHMARK(ResumeCoroutineFromScheduler)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
