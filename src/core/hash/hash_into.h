#pragma once

#include <cstddef>
#include <functional>

namespace zv {

// Folds `value`'s std::hash into `seed`: the hash of a key made of several parts, for the
// process's own tables (it differs between builds; `StableHasher` is for what processes compare).
template <typename T>
void hashInto(std::size_t& seed, const T& value) {
  seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace zv
