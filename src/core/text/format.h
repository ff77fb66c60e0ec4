#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// A real in its shortest round-trip form, always with a fractional part or exponent:
// 2.0 -> "2.0", 0.1 -> "0.1", 1.5e-7 -> "1.5e-07". Used wherever player-facing text shows a real.
std::string formatReal(double value);
// Fixed number of decimals, rounding half away from zero: (2.345, 2) -> "2.35"; (1.0, 0) -> "1".
std::string formatFixed(double value, int decimals);

// "true" or "false", as the developer log lines spell a flag.
constexpr const char* formatFlag(bool flag) { return flag ? "true" : "false"; }

std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace zv
