#pragma once

#include <ctime>

namespace zv::bench {

// The processor time of the whole program (the raster engine's helper threads included): on a
// shared machine the wall clock also counts the time others' work held the cores.
inline double processCpuClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace zv::bench
