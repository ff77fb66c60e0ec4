/*
 * Makes the two secrets of a seat with their digests and expiry times, and writes the seat key
 * into a game server address.
 */
#include "server/api/seat_keys.h"

#include "server/security/secrets.h"

namespace zv::server {

IssuedSeatKeys issueSeatKeys(std::int64_t now) {
  IssuedSeatKeys keys{.gameToken = newSecret(), .seatKey = newSecret()};
  keys.digests = SeatKeyDigests{.gameTokenDigest = secretDigest(keys.gameToken),
                                .gameTokenExpiresAt = now + kGameTokenLifetimeMs,
                                .seatKeyDigest = secretDigest(keys.seatKey),
                                .seatKeyExpiresAt = now + kSeatKeyLifetimeMs};
  return keys;
}

// An address that already has a query, such as one ending in "?a=1", is continued with
// "&seatKey="; otherwise "?seatKey=" opens one.
std::string seatAddress(std::string_view gameServerUrl, std::string_view seatKey) {
  // Seat keys are URL-safe base64, so they go into the query as they are.
  const char separator = gameServerUrl.find('?') == std::string_view::npos ? '?' : '&';
  return std::string(gameServerUrl) + separator + "seatKey=" + std::string(seatKey);
}

}  // namespace zv::server
