#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/platform/network_error.h"
#include "core/text/enum_table.h"

namespace zv {

// The verbs the online account service is spoken to with.
enum class HttpMethod { get, post, put, del };

inline constexpr auto kHttpMethodTable = makeEnumTable<HttpMethod, 4>(
    "HttpMethod",
    {{{HttpMethod::get, "GET"}, {HttpMethod::post, "POST"}, {HttpMethod::put, "PUT"}, {HttpMethod::del, "DELETE"}}});

struct HttpHeader {
  std::string name;
  std::string value;

  bool operator==(const HttpHeader&) const = default;
};

// One request: the whole address ("http://127.0.0.1:5000/api/decks"), the headers in sending order
// and, for POST and PUT, the body text (JSON written by the caller).
struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;

  // The first header of that name (names compare without regard to ASCII case).
  std::optional<std::string> header(std::string_view name) const;
};

// What the server answered, whatever the status: refusals are answers too.
struct HttpResponse {
  int statusCode = 0;
  std::string body;
};

// Sends requests and hands back the answers. Only the transport fails: an address that does not
// parse, a refused or broken connection, a time-out, a reply too large to take. A status of 4xx or
// 5xx is an ordinary response. Redirects are not followed; a 3xx comes back as it is, so that the
// login token never travels to another address.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Starts the request at once. Never throws: the future fails with NetworkError instead.
  // Dropping the future does not cancel the request.
  virtual Future<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace zv
