#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/api/api_types.h"
#include "server/config/server_config.h"

namespace zv::server {

// A TLS 1.2+ server context over the two files. Throws NetworkError naming the file that failed.
boost::asio::ssl::context makeServerTlsContext(const TlsFiles& files);

struct HttpServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 5000;  // 0 lets the system choose
  // Bodies beyond this get 413 and the connection ends.
  std::size_t bodyLimit = 64 * 1024;
  // The costly steps the handler hands back (hashing a password) run on threads of their own, at
  // most `costlyThreads` at once with `costlyQueue` more waiting; one beyond the places of its rank
  // is answered 503 at once (see WorkLane for what is kept for preferred steps).
  std::size_t costlyThreads = 2;
  std::size_t costlyQueue = 16;
  // Connections held at once, in all and from one address (0: no limit); one beyond is closed as
  // soon as it is accepted.
  std::size_t maxConnections = 0;
  std::size_t maxConnectionsPerAddress = 0;
};

// Serves HTTP/1.1 over plain TCP or TLS: one coroutine per connection on the network threads,
// keep-alive, time limits on every read and write, and each request handed to `handler` on the
// storage threads, so that no database call ever holds up the network loop. A call that the
// handler answers there is answered at once, refusals included; only a costly step it hands back
// takes a place on the costly calls' own threads, so that no run of costly calls holds up the
// cheap ones and no cheap refusal holds a place. Transport refusals are JSON like the handler's:
// 413 for a body over the limit, 400 for a request that is no HTTP, 405 for a verb the service
// does not speak, 503 with Retry-After for a costly step beyond its places. A reply that says when
// to try again carries Retry-After. Log lines name the verb, the path, the status and the time
// taken, never a header, a body or a query.
class HttpServer {
 public:
  // Called on a storage thread: the call's answer, or the costly step still to run.
  using Handler = std::function<ApiOutcome(const ApiRequest&)>;

  // Binds at once; throws NetworkError when the address cannot be had. `tls` (none for plain
  // HTTP), the contexts, the pool and the handler outlive the server.
  HttpServer(boost::asio::io_context& network, boost::asio::thread_pool& storage, const HttpServerOptions& options,
             boost::asio::ssl::context* tls, Handler handler);
  HttpServer(const HttpServer&) = delete;  // its connections point at it
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  // Starts accepting on the network threads. Connections end when the network loop stops; the
  // listening socket closes with the server.
  void start();

  // Waits for the costly calls under way, once the network loop has stopped; none starts after.
  void finishCostlyCalls();

  std::uint16_t port() const { return _port; }
  bool usesTls() const { return _tls != nullptr; }

  struct Shared;

 private:
  boost::asio::io_context& _network;
  boost::asio::ip::tcp::acceptor _acceptor;
  boost::asio::ssl::context* _tls;
  std::unique_ptr<Shared> _shared;
  std::uint16_t _port = 0;
};

}  // namespace zv::server
