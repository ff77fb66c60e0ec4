#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/log/log.h"

// What the fuzz targets share. Each target reads one kind of outside data the way the game does
// and checks what must hold whatever the bytes: it never crashes, never trips a sanitizer, and a
// reader either gives a record or its documented error.
namespace zv::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The readers log every step; a run reads millions of inputs, so the console stays quiet.
inline void quietLogs() { log::Logger::instance().setConsoleEnabled(false); }

// A property that must hold did not: stop the run with a finding libFuzzer keeps.
[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

}  // namespace zv::fuzz
