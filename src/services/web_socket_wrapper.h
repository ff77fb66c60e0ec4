#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/platform/web_socket.h"

namespace zv {

// A small text-frame socket for channels that speak JSON one message per frame (the management
// log channel).
class WebSocketWrapper {
 public:
  virtual ~WebSocketWrapper() = default;

  // Sends one text frame. Throws NetworkError when the link cannot take it.
  virtual void add(std::string_view text) = 0;
  // Hands every incoming frame to onMessage, and the link's end to onDone (the peer closed) or
  // onError (the link broke). Nothing follows the first ending. Listening again replaces the
  // earlier listeners.
  virtual void listen(std::function<void(const WebSocketFrame&)> onMessage, std::function<void()> onDone,
                      std::function<void(const std::string&)> onError) = 0;
  // Closes the link from this side; the listeners hear nothing more.
  virtual Task<void> close() = 0;
};

// The largest message the wrapper takes; a larger one ends the link.
inline constexpr std::size_t kWrapperMaxMessageBytes = 1024 * 1024;

// Opens `url` with the platform's WebSocket client. Fails with NetworkError when the link cannot
// be opened.
Task<std::shared_ptr<WebSocketWrapper>> connectWebSocket(WebSocketClient& client, std::string url);

}  // namespace zv
