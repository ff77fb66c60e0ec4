#pragma once

#include <string_view>

namespace zv {

// The card of the built-in wall token: the standard map starts with a row of them, the set-up takes
// it from the card pool and the computer opponent's wall step demolishes its own.
inline constexpr std::string_view kWallCardId = "token_wall";

}  // namespace zv
