/*
 * Gives a test WebSocket links that are read and written on one network thread while their events
 * run on the test's thread. connect() opens a link with blocking calls, after which its _read
 * coroutine turns messages and failures into events queued through arrived(). deliver() runs the
 * queued events on the calling thread and so passes them to the link's relay. In the other
 * direction, sendText() posts to the network thread, where _drain writes. Even the future from
 * connect() stays unsettled until deliver() is called.
 */
#include "server/support/beast_web_socket_client.h"

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <optional>

#include "core/async/completer.h"
#include "core/platform/network_error.h"
#include "core/platform/web_socket_relay.h"

namespace zv::server::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct BeastWebSocketClient::Network {
  asio::io_context context;
  // Keeps run() from returning while no link has work under way; the destructor of the client
  // releases it.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(context)};
};

namespace {

struct SocketTarget {
  std::string host;
  std::string port;
  std::string pathAndQuery;
};

// Splits at the first slash or question mark, so `localhost:9000?room=1` gives port `9000` and,
// with a slash put in front, the path `/?room=1`.
SocketTarget socketTargetOf(const std::string& url) {
  if (!url.starts_with("ws://")) throw NetworkError("not a ws:// address: " + std::string(addressWithoutQuery(url)));
  const std::string rest = url.substr(5);
  const auto split = rest.find_first_of("/?");
  const std::string authority = rest.substr(0, split);
  SocketTarget target;
  target.pathAndQuery = split == std::string::npos ? "/" : rest.substr(split);
  if (target.pathAndQuery.front() == '?') target.pathAndQuery.insert(0, "/");
  const auto colon = authority.rfind(':');
  target.host = authority.substr(0, colon);
  target.port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
  return target;
}

// One open link: read and written on the network thread, its events relayed on the test's thread.
class BeastLink final : public WebSocket, public std::enable_shared_from_this<BeastLink> {
 public:
  BeastLink(BeastWebSocketClient& owner, Scheduler& scheduler, websocket::stream<tcp::socket> ws)
      : _owner(owner),
        _ws(std::move(ws)),
        _relay([&scheduler](std::function<void()> step) { scheduler.post(std::move(step)); }) {}

  // Kept out of the constructor because shared_from_this() works only once a shared_ptr owns the
  // link. The coroutine holds that pointer, so the link lives as long as a read is waiting.
  void startReading() { asio::co_spawn(_ws.get_executor(), _read(shared_from_this()), asio::detached); }

  Subscription listen(WebSocketHandlers handlers) override { return _relay.install(std::move(handlers)); }

  void sendText(std::string_view text) override {
    if (_closed || _relay.hasEnded()) throw NetworkError("The link is closed");
    // The text is copied because the caller's view may be gone by the time the network thread runs
    // this.
    asio::post(_ws.get_executor(), [self = shared_from_this(), text = std::string(text)]() mutable {
      self->_outbox.push_back(std::move(text));
      // Beast allows one write at a time on a stream, so a running _drain picks up the new text
      // and a second one is not started.
      if (self->_writing) return;
      self->_writing = true;
      asio::co_spawn(self->_ws.get_executor(), _drain(self), asio::detached);
    });
  }

  void close() override {
    // The exchange lets just the first call through, so closing twice is harmless.
    if (_closed.exchange(true)) return;
    _relay.shutDown();
    // The socket belongs to the network thread, so it is closed there. This ends the TCP
    // connection without a WebSocket close frame, and the waiting read then fails and finds
    // `_closed` set.
    asio::post(_ws.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->_ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
      self->_ws.next_layer().close(ignored);
    });
  }

 private:
  static asio::awaitable<void> _read(std::shared_ptr<BeastLink> self) {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code error;
      co_await self->_ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (self->_closed) co_return;
      if (error) {
        // A close frame or a plain end of the stream counts as closed; other failures, such as a
        // message above the size limit, are reported as errors with their text.
        const bool closedByPeer = error == websocket::error::closed || error == asio::error::eof;
        const std::string reason = error.message();
        self->_owner.arrived([self, closedByPeer, reason] {
          if (closedByPeer) {
            self->_relay.closed();
          } else {
            self->_relay.error(reason);
          }
        });
        co_return;
      }
      WebSocketFrame frame{beast::buffers_to_string(buffer.data()), self->_ws.got_text()};
      self->_owner.arrived([self, frame = std::move(frame)]() mutable { self->_relay.frame(std::move(frame)); });
    }
  }

  static asio::awaitable<void> _drain(std::shared_ptr<BeastLink> self) {
    while (!self->_outbox.empty()) {
      // Moved into the coroutine's frame because the buffer must stay valid until the write
      // finishes, while new texts may be queued in the meantime.
      const std::string text = std::move(self->_outbox.front());
      self->_outbox.pop_front();
      beast::error_code error;
      self->_ws.text(true);
      co_await self->_ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        self->_outbox.clear();
        break;
      }
    }
    // Nothing suspends between the last look at the queue and this line, and posted texts run on
    // the same thread, so none can slip in unsent between the two.
    self->_writing = false;
  }

  BeastWebSocketClient& _owner;
  websocket::stream<tcp::socket> _ws;
  WebSocketEventRelay _relay;
  // Atomic because close() sets it on the caller's thread while _read checks it on the network
  // thread.
  std::atomic<bool> _closed{false};
  // Network thread only.
  std::deque<std::string> _outbox;
  bool _writing = false;
};

}  // namespace

BeastWebSocketClient::BeastWebSocketClient(Scheduler& scheduler)
    : _scheduler(scheduler), _network(std::make_shared<Network>()) {
  // The thread holds its own share of the network, so the loop it runs in cannot be destroyed
  // under it.
  _thread = std::thread([network = _network] { network->context.run(); });
}

BeastWebSocketClient::~BeastWebSocketClient() {
  _network->work.reset();
  // Reads still waiting on open links end with the loop.
  _network->context.stop();
  // Has to finish before the members go, since a running _read may still call arrived(), which
  // uses the mutex and the queue.
  _thread.join();
}

Future<std::shared_ptr<WebSocket>> BeastWebSocketClient::connect(const std::string& url, std::size_t maxMessageBytes) {
  Completer<std::shared_ptr<WebSocket>> opened;
  std::shared_ptr<BeastLink> link;
  std::exception_ptr failure;
  try {
    const SocketTarget target = socketTargetOf(url);
    // The handshake runs here, on a socket of the network thread's loop that has nothing under way yet.
    websocket::stream<tcp::socket> ws(_network->context);
    tcp::resolver resolver(_network->context);
    asio::connect(ws.next_layer(), resolver.resolve(target.host, target.port));
    // Set before the first read, so the limit covers the first message too.
    ws.read_message_max(maxMessageBytes);
    ws.handshake(target.host, target.pathAndQuery);
    link = std::make_shared<BeastLink>(*this, _scheduler, std::move(ws));
  } catch (const NetworkError&) {
    failure = std::current_exception();
  } catch (const std::exception& error) {
    failure = std::make_exception_ptr(NetworkError(error.what()));
  }
  if (link) link->startReading();
  // Success and failure both go through the queue, so the future settles inside deliver() and not
  // within connect().
  arrived([opened, link, failure]() mutable {
    if (failure) {
      opened.fail(failure);
    } else {
      opened.complete(std::shared_ptr<WebSocket>(link));
    }
  });
  return opened.future();
}

void BeastWebSocketClient::arrived(std::function<void()> event) {
  {
    std::lock_guard lock(_mutex);
    _inbox.push_back(std::move(event));
  }
  _changed.notify_all();
}

std::size_t BeastWebSocketClient::deliver(std::size_t most) {
  std::deque<std::function<void()>> events;
  {
    std::lock_guard lock(_mutex);
    while (!_inbox.empty() && events.size() < most) {
      events.push_back(std::move(_inbox.front()));
      _inbox.pop_front();
    }
  }
  // The events run after the lock is released, so one of them may call connect() or arrived()
  // without a deadlock; what it queues waits for the next deliver(). With five waiting and `most`
  // at 2, two run and three stay.
  for (auto& event : events) event();
  return events.size();
}

bool BeastWebSocketClient::waitForEvents(std::chrono::milliseconds limit) {
  std::unique_lock lock(_mutex);
  // The condition is checked before waiting, so an event that is already queued answers true at
  // once, and a spurious wake-up does not end the wait.
  return _changed.wait_for(lock, limit, [this] { return !_inbox.empty(); });
}

}  // namespace zv::server::test
