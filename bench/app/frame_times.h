#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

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
