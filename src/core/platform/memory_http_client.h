#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/platform/http_client.h"

namespace zv {

// A scripted stand-in for an HTTP server, for tests. A request takes the oldest reply queued for its
// verb and address, else the standing reply set for them; with neither it is refused ("Connection
// refused"), as when nothing listens. Replies arrive as a later step on the scheduler, or after their
// delay on its clock. Every request is kept, in sending order.
class MemoryHttpClient final : public HttpClient {
 public:
  explicit MemoryHttpClient(Scheduler& scheduler);
  MemoryHttpClient(const MemoryHttpClient&) = delete;  // queued replies point at this client
  MemoryHttpClient& operator=(const MemoryHttpClient&) = delete;
  ~MemoryHttpClient() override;

  Future<HttpResponse> send(HttpRequest request) override;

  // One answer to the next request for `method` and `url`.
  void reply(HttpMethod method, std::string url, HttpResponse response, std::int64_t delayMs = 0);
  // The next request for `method` and `url` fails with NetworkError(error).
  void replyWithFailure(HttpMethod method, std::string url, std::string error, std::int64_t delayMs = 0);
  // Answers every request for `method` and `url` that finds no queued reply.
  void replyAlways(HttpMethod method, std::string url, HttpResponse response);

  const std::vector<HttpRequest>& requests() const { return _requests; }
  // The requests sent with `method` to `url`, in order.
  std::vector<HttpRequest> requestsTo(HttpMethod method, std::string_view url) const;
  // Queued replies no request has taken yet.
  std::size_t unusedReplies() const;

 private:
  struct Reply {
    std::optional<HttpResponse> response;  // none: the transport fails with `error`
    std::string error;
    std::int64_t delayMs = 0;
  };
  using Route = std::pair<HttpMethod, std::string>;

  Scheduler& _scheduler;
  std::map<Route, std::deque<Reply>> _queued;
  std::map<Route, HttpResponse> _standing;
  std::vector<HttpRequest> _requests;
  // Steps queued on the scheduler hold it weakly, so that none outlives the client.
  std::shared_ptr<MemoryHttpClient*> _self;
};

}  // namespace zv
