#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/subscription.h"
#include "core/platform/web_socket.h"

namespace zv {

// For implementations of WebSocket: holds one socket's handlers and keeps the promises of that
// interface. Events that arrive while no handlers are installed wait, and reach the next handlers
// as a later step, in order; only the first ending (closed or error) is reported; after shutDown
// nothing more is. A handler may uninstall itself, close the socket or drop it.
class WebSocketEventRelay {
 public:
  // Runs a step after the current one: the scheduler's post, or a queued call on the Qt loop.
  using PostLater = std::function<void(std::function<void()>)>;

  explicit WebSocketEventRelay(PostLater postLater);
  WebSocketEventRelay(const WebSocketEventRelay&) = delete;  // one socket's events
  WebSocketEventRelay& operator=(const WebSocketEventRelay&) = delete;

  Subscription install(WebSocketHandlers handlers);

  void frame(WebSocketFrame frame);
  void closed();
  void error(std::string error);
  // This side closed the link: waiting events are dropped and nothing more is delivered.
  void shutDown();

  // An ending was reported or the link was shut down.
  bool hasEnded() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace zv
