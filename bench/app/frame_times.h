#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "process_cpu_clock.h"

namespace zv::bench {

// The times the frames of one case took, in milliseconds: on the wall clock, and in the program's
// processor time (which a shared machine inflates less).
struct FrameTimes {
  std::vector<double> wall;
  std::vector<double> cpu;

  void add(double wallMs, double cpuMs) {
    wall.push_back(wallMs);
    cpu.push_back(cpuMs);
  }

  // Runs one frame's timed part, keeps its times and gives its wall time to the benchmark as the
  // iteration's manual time.
  template <typename Frame>
  void time(benchmark::State& state, Frame&& frame) {
    const double cpuStart = processCpuClockSeconds();
    const auto start = std::chrono::steady_clock::now();
    frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    add(seconds * 1000.0, (processCpuClockSeconds() - cpuStart) * 1000.0);
    state.SetIterationTime(seconds);
  }

  static double percentile(std::vector<double> samples, double share) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
  }

  // p50, p95 and the longest of each clock into the case's counters.
  void report(benchmark::State& state) const {
    state.counters["p50_ms"] = percentile(wall, 0.50);
    state.counters["p95_ms"] = percentile(wall, 0.95);
    state.counters["max_ms"] = percentile(wall, 1.0);
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.50);
    state.counters["cpu_p95_ms"] = percentile(cpu, 0.95);
  }
};

}  // namespace zv::bench
