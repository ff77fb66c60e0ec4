#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/store/room_store.h"

namespace zv::server {

// A seat's fresh secrets: the one-time game token and the seat key in clear, for the one reply
// that hands them out, and their digests for the database.
struct IssuedSeatKeys {
  std::string gameToken;
  std::string seatKey;
  SeatKeyDigests digests;
};

// A game token lets its player into the room for this long, once.
inline constexpr std::int64_t kGameTokenLifetimeMs = 30 * 60 * 1000;
// A seat key names the seat for the whole match, reconnections included.
inline constexpr std::int64_t kSeatKeyLifetimeMs = RoomStore::kSilentMatchMs;

IssuedSeatKeys issueSeatKeys(std::int64_t now);

// The seat's own game server address: the public address with the seat key in its query.
std::string seatAddress(std::string_view gameServerUrl, std::string_view seatKey);

}  // namespace zv::server
