#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "core/json/json.h"
#include "core/platform/http_client.h"

namespace zv::server {

// One call to the account service as the transport hands it over: the verb, the path without its
// query, the body text, the two headers the service reads and the address the call came from.
struct ApiRequest {
  HttpMethod method = HttpMethod::get;
  std::string path;
  std::string body;
  std::optional<std::string> authorization;  // "Bearer <login token>"
  std::optional<std::string> serverApiKey;   // X-Server-Api-Key, from the game server
  std::string clientAddress;                 // "127.0.0.1", "::1"; empty when unknown
};

// The answer: a status and a JSON body. Refusals carry {"error": text}; a refusal that a later
// call may not meet says after how many seconds (the Retry-After header).
struct ApiResponse {
  int status = 200;
  Json body = Json::object();
  std::optional<std::int64_t> retryAfterSeconds;

  static ApiResponse ok(Json body) { return {200, std::move(body), std::nullopt}; }
  static ApiResponse refusal(int status, std::string_view error,
                             std::optional<std::int64_t> retryAfterSeconds = std::nullopt) {
    return {status, Json{{"error", error}}, retryAfterSeconds};
  }
};

// The password work a login or registration leaves once every cheap check has passed: `run`
// hashes or verifies and gives the answer; it never throws. A login of an account that exists is
// `preferred`: the password threads keep places and a thread for it that no other work may take,
// so that a flood of registrations or of unknown names cannot turn players away.
struct CostlyStep {
  bool preferred = false;
  std::function<ApiResponse()> run;
};

// What a call's first step gives: its answer, or the costly step that still has to run.
using ApiOutcome = std::variant<ApiResponse, CostlyStep>;

// A refusal raised by a handler: the status, the text the player is shown and, for a refusal
// that passes, when to try again.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& text, std::optional<std::int64_t> retryAfterSeconds = std::nullopt)
      : std::runtime_error(text), _status(status), _retryAfterSeconds(retryAfterSeconds) {}
  int status() const { return _status; }
  std::optional<std::int64_t> retryAfterSeconds() const { return _retryAfterSeconds; }

 private:
  int _status;
  std::optional<std::int64_t> _retryAfterSeconds;
};

}  // namespace zv::server
