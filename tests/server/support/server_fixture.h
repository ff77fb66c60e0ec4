#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/platform/http_client.h"
#include "server/account_server.h"
#include "server/support/beast_http_client.h"
#include "server/support/test_clock.h"
#include "server/support/test_database.h"

namespace zv::server::test {

// A running account service on a loopback port of the system's choosing, over a fresh database
// of one backend, with cheap password hashes for suites that register many accounts.
inline std::unique_ptr<AccountServer> startServer(const TestDatabase& database,
                                                  std::shared_ptr<const Clock> clock = nullptr,
                                                  std::optional<TlsFiles> tls = std::nullopt) {
  ServerConfig config;
  config.port = 0;
  config.database = database.setting();
  config.tls = std::move(tls);
  config.serverApiKey = "dev-server-key";
  config.networkThreads = 2;
  config.gamePort = std::nullopt;
  auto server = std::make_unique<AccountServer>(config, std::move(clock), PasswordHashCost::minimal());
  server->start();
  return server;
}

// One request to a running server, answered on this thread.
inline HttpResponse fetch(const BeastHttpClient& client, const AccountServer& server, HttpMethod method,
                          const std::string& path, std::optional<std::string> body = std::nullopt,
                          const std::optional<std::string>& token = std::nullopt) {
  HttpRequest request{.method = method, .url = server.baseUrl() + path, .body = std::move(body)};
  request.headers.push_back({"Content-Type", "application/json"});
  if (token) request.headers.push_back({"Authorization", "Bearer " + *token});
  return client.fetch(request);
}

}  // namespace zv::server::test
