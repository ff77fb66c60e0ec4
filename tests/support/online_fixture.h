#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "services/auth_service.h"

namespace zv::test {

// An account service over a scripted HTTP server on a virtual clock, with in-memory secrets and
// preferences, for the online clients' suites.
class OnlineFixture : public ::testing::Test {
 protected:
  static constexpr std::string_view kBaseUrl = "http://accounts.test:5000";
  static constexpr std::string_view kToken = "tok-7f3a";

  static std::string url(std::string_view path) { return std::string(kBaseUrl) + std::string(path); }

  void reply(HttpMethod method, std::string_view path, int status, std::string body, std::int64_t delayMs = 0) {
    http.reply(method, url(path), {status, std::move(body)}, delayMs);
  }
  void replyWithFailure(HttpMethod method, std::string_view path, std::string error) {
    http.replyWithFailure(method, url(path), std::move(error));
  }
  std::vector<HttpRequest> requestsTo(HttpMethod method, std::string_view path) const {
    return http.requestsTo(method, url(path));
  }

  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }
  // The message of the error the task ends with; "<no error>" when it succeeds.
  template <typename T>
  std::string failureOf(Task<T> task) {
    try {
      (void)runToCompletion(scheduler, std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<no error>";
  }

  // Logs in as "ada" (user "u-1") with kToken, then forgets the requests that took.
  void logIn() {
    reply(HttpMethod::post, "/api/auth/login", 200,
          R"({"token":"tok-7f3a","user":{"userId":"u-1","username":"ada","currentElo":1180}})");
    ASSERT_TRUE(run(auth.login("ada", "correct horse")).success);
    requestsBefore = http.requests().size();
  }
  // The requests sent since logIn.
  std::vector<HttpRequest> laterRequests() const {
    return {http.requests().begin() + static_cast<std::ptrdiff_t>(requestsBefore), http.requests().end()};
  }

  VirtualScheduler scheduler;
  MemoryHttpClient http{scheduler};
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService auth{http, secrets, std::string(kBaseUrl), &preferences};
  log::ScopedCapture logs;
  std::size_t requestsBefore = 0;
};

}  // namespace zv::test
