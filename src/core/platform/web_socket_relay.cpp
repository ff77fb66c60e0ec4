/*
 * Passes one socket's events to the installed handlers, or queues them until there are some.
 * Events enter through frame, closed and error and meet in deliver, which calls the handlers
 * directly or appends to the queue; install posts a flush that empties the queue in order.
 */
#include "core/platform/web_socket_relay.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <variant>

namespace zv {

struct WebSocketEventRelay::State {
  struct Closed {};
  struct Failed {
    std::string error;
  };
  using Event = std::variant<WebSocketFrame, Closed, Failed>;

  PostLater postLater;
  std::shared_ptr<const WebSocketHandlers> handlers;
  std::uint64_t handlersId = 0;
  std::deque<Event> waiting;
  bool ended = false;
  bool shut = false;
  bool flushQueued = false;

  // Handlers are copied out first, so one that uninstalls itself finishes running.
  static void dispatch(const std::shared_ptr<const WebSocketHandlers>& handlers, const Event& event) {
    if (const auto* frame = std::get_if<WebSocketFrame>(&event)) {
      if (handlers->onFrame) handlers->onFrame(*frame);
    } else if (std::holds_alternative<Closed>(event)) {
      if (handlers->onClosed) handlers->onClosed();
    } else if (handlers->onError) {
      handlers->onError(std::get<Failed>(event).error);
    }
  }

  static void deliver(const std::shared_ptr<State>& state, Event event) {
    if (state->shut) return;
    const bool ending = !std::holds_alternative<WebSocketFrame>(event);
    if (state->ended) return;
    // Set before the handler runs, so a second ending reported from inside it is dropped.
    if (ending) state->ended = true;
    // Direct delivery needs an empty queue; otherwise a new frame would overtake those still
    // waiting for the flush.
    if (state->handlers && state->waiting.empty()) {
      auto handlers = state->handlers;
      dispatch(handlers, event);
      return;
    }
    state->waiting.push_back(std::move(event));
  }

  static void queueFlush(const std::shared_ptr<State>& state) {
    if (state->flushQueued || state->waiting.empty()) return;
    state->flushQueued = true;
    // The weak pointer lets a flush that outlives the relay do nothing.
    state->postLater([weak = std::weak_ptr<State>(state)] {
      auto self = weak.lock();
      if (!self) return;
      self->flushQueued = false;
      // Tested again before each event, because a handler may shut the link or uninstall itself;
      // after an uninstall the rest waits for the next install.
      while (!self->shut && self->handlers && !self->waiting.empty()) {
        auto event = std::move(self->waiting.front());
        self->waiting.pop_front();
        auto handlers = self->handlers;
        dispatch(handlers, event);
      }
    });
  }
};

WebSocketEventRelay::WebSocketEventRelay(PostLater postLater) : _state(std::make_shared<State>()) {
  _state->postLater = std::move(postLater);
}

Subscription WebSocketEventRelay::install(WebSocketHandlers handlers) {
  const auto id = ++_state->handlersId;
  _state->handlers = std::make_shared<const WebSocketHandlers>(std::move(handlers));
  State::queueFlush(_state);
  return Subscription([weak = std::weak_ptr<State>(_state), id] {
    // The id keeps an old subscription from removing newer handlers: once install 2 has replaced
    // install 1, ending the first changes nothing.
    if (auto state = weak.lock(); state && state->handlersId == id) state->handlers.reset();
  });
}

void WebSocketEventRelay::frame(WebSocketFrame frame) {
  // The local copy keeps the state alive if a handler destroys the relay during the call.
  auto state = _state;
  State::deliver(state, std::move(frame));
}

void WebSocketEventRelay::closed() {
  auto state = _state;
  State::deliver(state, State::Closed{});
}

void WebSocketEventRelay::error(std::string error) {
  auto state = _state;
  State::deliver(state, State::Failed{std::move(error)});
}

void WebSocketEventRelay::shutDown() {
  _state->shut = true;
  _state->ended = true;
  _state->waiting.clear();
  _state->handlers.reset();
}

bool WebSocketEventRelay::hasEnded() const { return _state->ended; }

}  // namespace zv
