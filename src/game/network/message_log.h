#pragma once

#include <string>
#include <string_view>

#include "game/network/game_message.h"

namespace zv {

// The one printer of match messages for developer lines. A join_request's one-time game token is
// replaced by kMaskedSecret, so no log line shows it; every other member prints as it is encoded.
inline constexpr std::string_view kMaskedSecret = "***";

// The message's compact JSON with its secrets masked.
std::string messageLogText(const GameMessage& message);
// The same for a frame's raw text, which may not have decoded: JSON has every "token" member masked
// and is shown compact; text that is not JSON is shown as it came unless it mentions a token, in which
// case only its length is shown.
std::string frameLogText(std::string_view frame);

}  // namespace zv
