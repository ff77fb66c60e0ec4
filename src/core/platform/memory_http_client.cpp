/*
 * Answers requests from a script kept in two maps keyed by verb and exact address: queues used up
 * one reply at a time, and standing replies that stay. send picks its reply at the moment of the
 * call and hands it to the scheduler, which later completes or fails the returned future. Replies
 * therefore have to be set up before the request is sent.
 */
#include "core/platform/memory_http_client.h"

namespace zv {

MemoryHttpClient::MemoryHttpClient(Scheduler& scheduler)
    : _scheduler(scheduler), _self(std::make_shared<MemoryHttpClient*>(this)) {}

MemoryHttpClient::~MemoryHttpClient() = default;

void MemoryHttpClient::reply(HttpMethod method, std::string url, HttpResponse response, std::int64_t delayMs) {
  _queued[{method, std::move(url)}].push_back({std::move(response), {}, delayMs});
}

void MemoryHttpClient::replyWithFailure(HttpMethod method, std::string url, std::string error, std::int64_t delayMs) {
  _queued[{method, std::move(url)}].push_back({std::nullopt, std::move(error), delayMs});
}

void MemoryHttpClient::replyAlways(HttpMethod method, std::string url, HttpResponse response) {
  _standing[{method, std::move(url)}] = std::move(response);
}

Future<HttpResponse> MemoryHttpClient::send(HttpRequest request) {
  // Copied out before the request is moved into the record, since the lookups below still need the
  // address.
  Route route{request.method, request.url};
  _requests.push_back(std::move(request));

  Reply reply{std::nullopt, "Connection refused", 0};
  // A used-up queue stays in the map, so finding the route does not mean a reply is left.
  if (auto queued = _queued.find(route); queued != _queued.end() && !queued->second.empty()) {
    reply = std::move(queued->second.front());
    queued->second.pop_front();
  } else if (auto standing = _standing.find(route); standing != _standing.end()) {
    reply = {standing->second, {}, 0};
  }

  Completer<HttpResponse> result;
  auto answer = [weak = std::weak_ptr<MemoryHttpClient*>(_self), reply, result]() mutable {
    // Once the client is destroyed, a pending answer neither completes nor fails the future.
    if (!weak.lock()) return;
    if (reply.response) {
      result.complete(std::move(*reply.response));
    } else {
      result.fail(std::make_exception_ptr(NetworkError(reply.error)));
    }
  };
  if (reply.delayMs > 0) {
    _scheduler.startTimer(reply.delayMs, std::move(answer));
  } else {
    _scheduler.post(std::move(answer));
  }
  return result.future();
}

std::vector<HttpRequest> MemoryHttpClient::requestsTo(HttpMethod method, std::string_view url) const {
  std::vector<HttpRequest> out;
  for (const auto& request : _requests) {
    if (request.method == method && request.url == url) out.push_back(request);
  }
  return out;
}

std::size_t MemoryHttpClient::unusedReplies() const {
  std::size_t count = 0;
  for (const auto& [route, replies] : _queued) count += replies.size();
  return count;
}

}  // namespace zv
