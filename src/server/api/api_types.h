#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/json/json.h"
#include "core/platform/http_client.h"

namespace zv::server {

// One call to the account service as the transport hands it over: the verb, the path without its
// query, the body text and the two headers the service reads.
struct ApiRequest {
  HttpMethod method = HttpMethod::get;
  std::string path;
  std::string body;
  std::optional<std::string> authorization;  // "Bearer <login token>"
  std::optional<std::string> serverApiKey;   // X-Server-Api-Key, from the game server
};

// The answer: a status and a JSON body. Refusals carry {"error": text}.
struct ApiResponse {
  int status = 200;
  Json body = Json::object();

  static ApiResponse ok(Json body) { return {200, std::move(body)}; }
  static ApiResponse refusal(int status, std::string_view error) { return {status, Json{{"error", error}}}; }
};

// A refusal raised by a handler: the status and the text the player is shown.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& text) : std::runtime_error(text), _status(status) {}
  int status() const { return _status; }

 private:
  int _status;
};

}  // namespace zv::server
