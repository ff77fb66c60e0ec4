#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace zv {

// A call to the online account service that failed with a text the online screens show as it is
// ("Not authenticated", "Deck has no champion selected", the server's own refusal ...).
class OnlineServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A refusal body quoted in an error: longer than this many characters, it is cut and ends in "...".
inline constexpr std::size_t kQuotedBodyLimit = 200;

// "Server error (<status>): " followed by the body, cut to kQuotedBodyLimit characters.
std::string serverErrorWithBody(int statusCode, std::string_view body);

// The message of a refused request whose body should carry {"error": text}: that text;
// `withoutError` when the object has none; serverErrorWithBody when the body is no JSON object or
// its "error" is no text.
std::string refusalText(int statusCode, std::string_view body, std::string withoutError);

// The text of an error that stopped a call, as the caller shows it.
std::string failureText(const std::exception_ptr& error);
std::string failureText(const std::exception& error);

// What a player reads when the link to an online service could not be made (refused, timed out,
// unreachable): "Cannot reach the <service> at <address>. Check that it is running, then try
// again." The address is shown without its query, where a seat key may travel.
inline constexpr std::string_view kOnlineServiceName = "online service";
inline constexpr std::string_view kGameServerName = "game server";
std::string unreachableText(std::string_view service, std::string_view address);
// Whether the failure is the transport's (a NetworkError), not one the service reported.
bool isTransportFailure(const std::exception& error);

// An id percent-encoded as one path segment: every byte but ASCII letters, digits and "-._~"
// becomes "%XX", so an id can never reach another path of the service.
std::string pathSegment(std::string_view id);

// The body read as a JSON object; nullopt when it is no JSON or another kind of value.
std::optional<Json> jsonObjectOf(std::string_view body);

// Where a matched or joined player goes to play: the game server, the room, the seat and who sits
// opposite. Matchmaking and the lobby both answer with one.
struct GameSeat {
  std::string gameToken;
  std::string gameServerUrl;
  std::string roomId;
  int playerNumber = 0;
  std::string opponentUsername;
};

// Reads a seat from a reply named `kind` in its errors; `idKey` (the match's or the lobby's id)
// must be a text but is not kept.
GameSeat gameSeatFromJson(const Json& object, std::string_view kind, std::string_view idKey);

}  // namespace zv
