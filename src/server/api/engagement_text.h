#pragma once

#include <string>

#include "server/store/room_store.h"

namespace zv::server {

// Why a busy player may not queue, host or join: the text of the 409 refusal. A player in a match
// is told "active game", which the clients look for.
std::string busyRefusal(Engagement engagement);

}  // namespace zv::server
