#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/async/scheduler.h"
#include "core/platform/http_client.h"

namespace zv::server::test {

// The online clients' HTTP port over Boost.Beast, for loopback tests against the account service:
// "http://" addresses in plain TCP, "https://" ones over TLS that trusts only `trustedCertificate`
// and checks the host name. Each request opens its own connection, is bounded by a time limit, and
// settles on `scheduler` as a later step. Failures are NetworkError, as with the platform client.
class BeastHttpClient final : public HttpClient {
 public:
  static constexpr std::chrono::seconds kTimeLimit{20};

  explicit BeastHttpClient(Scheduler* scheduler = nullptr,
                           std::optional<std::filesystem::path> trustedCertificate = std::nullopt);

  Future<HttpResponse> send(HttpRequest request) override;

  // The same request, answered on this thread. Throws NetworkError.
  HttpResponse fetch(const HttpRequest& request) const;

 private:
  Scheduler* _scheduler;
  std::optional<std::filesystem::path> _trustedCertificate;
};

}  // namespace zv::server::test
