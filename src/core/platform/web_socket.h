#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "core/platform/network_error.h"

namespace zv {

// One incoming WebSocket message. Match peers speak in text frames; a binary one is still handed
// over so that the reader can refuse it.
struct WebSocketFrame {
  std::string payload;  // UTF-8 for a text frame
  bool isText = true;
};

// What an open link reports. Each socket reports at most one ending, onClosed or onError, and
// nothing after it; a socket closed from this side reports nothing more at all.
struct WebSocketHandlers {
  std::function<void(const WebSocketFrame&)> onFrame;
  // The far side closed the link.
  std::function<void()> onClosed;
  // The link broke; the text is the platform's reason.
  std::function<void(const std::string&)> onError;
};

// An open WebSocket link, at either end. Events arrive on the one thread that runs the program's
// steps. Events that arrive while no handlers are installed wait for the next ones, which receive
// them in order as a later step.
class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // Installs the handlers, replacing any earlier ones; ending the subscription uninstalls them.
  virtual Subscription listen(WebSocketHandlers handlers) = 0;
  // Writes one text frame. Throws NetworkError when the link cannot take it.
  virtual void sendText(std::string_view text) = 0;
  // Closes the link from this side. Never throws; closing twice does nothing.
  virtual void close() = 0;
};

// Opens client links. Frames above `maxMessageBytes` are refused by the platform itself, which
// ends the link, so that no peer can grow memory without bound.
class WebSocketClient {
 public:
  virtual ~WebSocketClient() = default;

  // Starts the opening handshake at once. The future fails with NetworkError when the address
  // does not parse or the connection or handshake fails. Dropping the future before it settles
  // abandons the link: a socket that opens later is closed again.
  virtual Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) = 0;
};

// The address without its query and fragment, for log lines: an online game address may carry a
// seat key in its query.
std::string_view addressWithoutQuery(std::string_view url);

}  // namespace zv
