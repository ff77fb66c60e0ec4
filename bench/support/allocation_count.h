#pragma once

#include <cstdint>

namespace zv::bench {

// How many blocks the program's global operator new handed out on this thread so far: the
// benchmarks read it before and after the work they measure.
std::uint64_t allocationsOnThisThread();

}  // namespace zv::bench
