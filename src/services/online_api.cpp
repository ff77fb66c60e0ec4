/*
 * Turns replies and failures of the online service into message texts, seats and encoded path
 * parts, without keeping any state. A refusal is first read as a JSON object; when that fails, the
 * raw body is quoted at a bounded length instead.
 */
#include "services/online_api.h"

#include <fmt/format.h>

#include "core/async/completer.h"
#include "core/json/json_reader.h"
#include "core/platform/network_error.h"
#include "core/text/text_utils.h"

namespace zv {

std::string serverErrorWithBody(int statusCode, std::string_view body) {
  std::string quoted(body);
  // Length counts UTF-16 units, not bytes: a body of 200 units is quoted whole, one of 201 is cut
  // and gets the dots.
  if (utf16Length(body) > kQuotedBodyLimit) quoted = std::string(utf16Prefix(body, kQuotedBodyLimit)) + "...";
  return fmt::format("Server error ({}): {}", statusCode, quoted);
}

std::string refusalText(int statusCode, std::string_view body, std::string withoutError) {
  const auto reply = jsonObjectOf(body);
  if (!reply) return serverErrorWithBody(statusCode, body);
  const auto error = reply->find("error");
  // {"error": "Full"} gives Full, {} and {"error": null} give withoutError, and {"error": 5} gets
  // the whole body quoted.
  if (error == reply->end() || error->is_null()) return withoutError;
  if (!error->is_string()) return serverErrorWithBody(statusCode, body);
  return error->get<std::string>();
}

std::string failureText(const std::exception_ptr& error) { return errorText(error); }

std::string failureText(const std::exception& error) { return error.what(); }

std::string unreachableText(std::string_view service, std::string_view address) {
  // "host/play?seat=1" is shown as "host/play". With neither mark present, find_first_of returns
  // npos and substr keeps the whole address.
  const std::string_view shown = address.substr(0, address.find_first_of("?#"));
  return fmt::format("Cannot reach the {} at {}. Check that it is running, then try again.", service, shown);
}

bool isTransportFailure(const std::exception& error) { return dynamic_cast<const NetworkError*>(&error) != nullptr; }

std::string pathSegment(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (const char c : id) {
    // Without the unsigned cast, a byte above 0x7F could be negative and index outside kHex. 0xE9
    // becomes "%E9", a space "%20".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::optional<Json> jsonObjectOf(std::string_view body) {
  auto parsed = tryParseJson(body);
  // Valid JSON of another kind, such as [1], is turned down too, so callers can look up keys
  // without checking the kind.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

GameSeat gameSeatFromJson(const Json& object, std::string_view kind, std::string_view idKey) {
  const JsonReader reader(object, std::string(kind));
  (void)reader.requiredText(std::string(idKey));
  GameSeat seat;
  seat.gameToken = reader.requiredText("gameToken");
  seat.gameServerUrl = reader.requiredText("gameServerUrl");
  seat.roomId = reader.requiredText("roomId");
  seat.playerNumber = static_cast<int>(reader.requiredInt("playerNumber"));
  seat.opponentUsername = reader.requiredText("opponentUsername");
  return seat;
}

}  // namespace zv
