/*
 * Adapts a platform WebSocket link to the wrapper interface. connectWebSocket opens the link and
 * hands over a wrapper that shares the socket and holds the single current listener; dropping the
 * last reference to the wrapper closes the link.
 */
#include "services/web_socket_wrapper.h"

#include <utility>

namespace zv {
namespace {

// The wrapper over one link of the platform's WebSocket client.
class PlatformWebSocketWrapper final : public WebSocketWrapper {
 public:
  explicit PlatformWebSocketWrapper(std::shared_ptr<WebSocket> socket) : _socket(std::move(socket)) {}
  PlatformWebSocketWrapper(const PlatformWebSocketWrapper&) = delete;  // owns the link's listener
  PlatformWebSocketWrapper& operator=(const PlatformWebSocketWrapper&) = delete;
  ~PlatformWebSocketWrapper() override { _socket->close(); }

  void add(std::string_view text) override { _socket->sendText(text); }

  void listen(std::function<void(const WebSocketFrame&)> onMessage, std::function<void()> onDone,
              std::function<void(const std::string&)> onError) override {
    _listener = _socket->listen(
        {.onFrame = std::move(onMessage), .onClosed = std::move(onDone), .onError = std::move(onError)});
  }

  Task<void> close() override {
    // Cancelled before the socket closes, so that the close made here is not reported to onDone or
    // onError.
    _listener.cancel();
    _socket->close();
    co_return;
  }

 private:
  std::shared_ptr<WebSocket> _socket;
  Subscription _listener;
};

}  // namespace

Task<std::shared_ptr<WebSocketWrapper>> connectWebSocket(WebSocketClient& client, std::string url) {
  auto socket = co_await client.connect(url, kWrapperMaxMessageBytes);
  // The wrapper's methods and destructor use the socket without a null check, so none is built
  // around an empty one.
  if (!socket) throw NetworkError("No link was opened");
  co_return std::make_shared<PlatformWebSocketWrapper>(std::move(socket));
}

}  // namespace zv
