#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/compose.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <cstddef>
#include <type_traits>

namespace zv::server {

// A stream layer whose writes go out one whole write at a time, in the order they were asked for:
// a write asked for while another is under way waits for it. Writes of its own owner (a batch of
// frames in one gather write) and those of the layer above (a WebSocket's pongs and closing frame)
// therefore never interleave on the wire. A write completes once all its bytes are handed to the
// layer below. Used on one strand, like the stream it wraps.
template <typename NextLayer>
class SerialWriteStream {
 public:
  using next_layer_type = NextLayer;
  using executor_type = typename NextLayer::executor_type;

  template <typename... Args>
  explicit SerialWriteStream(Args&&... args) : _next(std::forward<Args>(args)...), _turn(_next.get_executor()) {
    _turn.expires_at(boost::asio::steady_timer::time_point::max());
  }
  SerialWriteStream(const SerialWriteStream&) = delete;  // its waiting writes point at it
  SerialWriteStream& operator=(const SerialWriteStream&) = delete;

  executor_type get_executor() noexcept { return _next.get_executor(); }
  NextLayer& next_layer() noexcept { return _next; }
  const NextLayer& next_layer() const noexcept { return _next; }

  template <typename MutableBuffers, typename ReadHandler>
  auto async_read_some(const MutableBuffers& buffers, ReadHandler&& handler) {
    return _next.async_read_some(buffers, std::forward<ReadHandler>(handler));
  }

  // Writes every byte of `buffers` (which live until the handler runs), after the writes asked for
  // before it.
  template <typename ConstBuffers, typename WriteHandler>
  auto async_write_some(const ConstBuffers& buffers, WriteHandler&& handler) {
    return boost::asio::async_compose<WriteHandler, void(boost::beast::error_code, std::size_t)>(
        InTurn<WriteAll<ConstBuffers>>{*this, WriteAll<ConstBuffers>{buffers}}, handler, _next);
  }

  // The layer below's teardown, in turn after the writes under way, so that a closing TLS session
  // never writes over a batch of frames.
  template <typename TeardownHandler>
  void asyncTeardown(boost::beast::role_type role, TeardownHandler&& handler) {
    boost::asio::async_compose<TeardownHandler, void(boost::beast::error_code)>(InTurn<TearDown>{*this, TearDown{role}},
                                                                                handler, _next);
  }

 private:
  template <typename ConstBuffers>
  struct WriteAll {
    static constexpr bool kCountsBytes = true;
    ConstBuffers buffers;
    template <typename Handler>
    void operator()(NextLayer& next, Handler&& handler) {
      boost::asio::async_write(next, buffers, std::forward<Handler>(handler));
    }
  };
  struct TearDown {
    static constexpr bool kCountsBytes = false;
    boost::beast::role_type role;
    template <typename Handler>
    void operator()(NextLayer& next, Handler&& handler) {
      using boost::beast::websocket::async_teardown;
      async_teardown(role, next, std::forward<Handler>(handler));
    }
  };

  // Waits for the stream's turn, runs `step` on the layer below, and hands the turn on.
  template <typename Step>
  struct InTurn {
    SerialWriteStream& stream;
    Step step;
    enum class Stage { Asking, Waiting, Running } stage = Stage::Asking;

    template <typename Self>
    void operator()(Self& self, boost::beast::error_code error = {}, std::size_t written = 0) {
      switch (stage) {
        case Stage::Asking:
          if (stream._busy) {
            ++stream._waiting;
            stage = Stage::Waiting;
            stream._turn.async_wait(std::move(self));
            return;
          }
          stream._busy = true;
          [[fallthrough]];
        case Stage::Waiting:
          // Woken by the write before, which handed its turn to this one (the timer's error is
          // that wake-up).
          stage = Stage::Running;
          step(stream._next, std::move(self));
          return;
        case Stage::Running:
          stream._handOn();
          if constexpr (Step::kCountsBytes)
            self.complete(error, written);
          else
            self.complete(error);
          return;
      }
    }
  };

  // The oldest waiting write goes next; the stream is free when none waits.
  void _handOn() {
    if (_waiting == 0) {
      _busy = false;
      return;
    }
    --_waiting;
    _turn.cancel_one();
  }

  NextLayer _next;
  // A timer that never expires: the waiting writes wait on it, and each is woken in turn.
  boost::asio::steady_timer _turn;
  bool _busy = false;
  std::size_t _waiting = 0;
};

template <typename NextLayer, typename TeardownHandler>
void async_teardown(boost::beast::role_type role, SerialWriteStream<NextLayer>& stream, TeardownHandler&& handler) {
  stream.asyncTeardown(role, std::forward<TeardownHandler>(handler));
}

template <typename NextLayer>
void teardown(boost::beast::role_type role, SerialWriteStream<NextLayer>& stream, boost::beast::error_code& error) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), error);
}

}  // namespace zv::server
