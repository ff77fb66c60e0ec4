#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// A count with its noun as the player reads it: "1 turn", "0 turns", "3 turns", "-1 turns".
inline std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

inline std::string countedTurns(std::int64_t count) { return countedNoun(count, "turn", "turns"); }

}  // namespace zv
