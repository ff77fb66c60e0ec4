/*
 * Accepts TCP connections and answers HTTP requests on them as JSON, with one coroutine per
 * connection. The accept loop takes a place in the connection limit, then hands the socket and
 * that place to a plain or a TLS coroutine, and both run the same request loop. A request travels
 * from the connection's strand to a storage thread, perhaps on to a costly lane thread, and its
 * answer comes back to the strand to be written. The connections share one Shared object by
 * reference, so the server has to outlive them.
 */
#include "server/net/http_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <type_traits>
#include <variant>

#include "core/log/log.h"
#include "core/platform/network_error.h"
#include "server/api/log_text.h"
#include "server/net/connection_limit.h"
#include "server/net/work_lane.h"

namespace zv::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// What the connection coroutines use together. They hold plain references to it, so it sits behind
// a unique_ptr and keeps its address; the storage pool belongs to the caller.
struct HttpServer::Shared {
  asio::thread_pool& storage;
  HttpServerOptions options;
  Handler handler;
  std::unique_ptr<WorkLane> costly;
  std::shared_ptr<ConnectionLimit> connections;
};

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
// Bounds the opening TLS handshake and, set afresh, the closing one.
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
// Set once for the headers and again for the body, so a slow request may take up to 60 seconds to
// read; a kept-alive connection with no new request ends after 30.
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr auto kWriteTimeout = std::chrono::seconds(30);
// After refusing a body, what the client still sends is read and dropped, up to these limits, so
// that closing the connection does not reset it before the client has read the refusal.
constexpr std::size_t kDrainLimit = 1024 * 1024;
// One deadline for the whole drain, not for each read.
constexpr auto kDrainTimeout = std::chrono::seconds(2);
// An accept that fails (out of file handles) is tried again after this pause.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// A costly call turned away is told to come back after this many seconds.
constexpr std::int64_t kBusyRetrySeconds = 1;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// An empty result makes the request loop answer 405 without calling the handler.
std::optional<HttpMethod> methodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return HttpMethod::get;
    case http::verb::post:
      return HttpMethod::post;
    case http::verb::put:
      return HttpMethod::put;
    case http::verb::delete_:
      return HttpMethod::del;
    default:
      return std::nullopt;
  }
}

std::string toString(beast::string_view text) { return std::string(text.data(), text.size()); }

// The path of a request target without its query, which never reaches a log line or a handler.
std::string pathOf(beast::string_view target) {
  const auto text = toString(target);
  // Without a '?' find gives npos and substr keeps the whole text; "/a?b=1" becomes "/a".
  return text.substr(0, text.find('?'));
}

// Keeps a missing header (nullopt) apart from one sent with an empty value. Field names match
// without regard to case.
std::optional<std::string> headerOf(const Request& request, beast::string_view name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::nullopt;
  return toString(found->value());
}

Response responseOf(const ApiResponse& reply, unsigned version, bool keepAlive) {
  Response response{static_cast<http::status>(reply.status), version};
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(keepAlive);
  if (reply.retryAfterSeconds) response.set(http::field::retry_after, std::to_string(*reply.retryAfterSeconds));
  response.body() = reply.body.dump();
  // Has to follow the body, since it derives Content-Length from it.
  response.prepare_payload();
  return response;
}

// Compares categories, not values, so it is true for every error of Beast's HTTP parser, the size
// limits and a closed stream included. Callers have to sort those out themselves.
bool isParseError(const beast::error_code& error) {
  return error.category() == http::make_error_code(http::error::bad_target).category();
}

// Gives the tcp_stream itself, or the one beneath a TLS stream; the time limits are set there in
// both cases.
template <typename Stream>
auto& tcpOf(Stream& stream) {
  return beast::get_lowest_layer(stream);
}

// Takes the request by value so that it lives in the coroutine's frame while the handler reads it
// by reference.
asio::awaitable<ApiOutcome> handleOnStorageThread(HttpServer::Shared* shared, ApiRequest request) {
  co_return shared->handler(request);
}

// Runs a costly step, its place taken, on a thread of the lane, and completes with its answer on
// the executor of the one who waits for it.
template <typename Token>
auto runOnLane(WorkLane& lane, WorkLane::Rank rank, std::function<ApiResponse()> step, Token&& token) {
  return asio::async_initiate<Token, void(ApiResponse)>(
      [&lane, rank](auto handler, std::function<ApiResponse()> step) {
        // The lane holds its work as copyable functions; the completion handler is moved only.
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        // The place was taken by admit() with this same rank, so the two calls have to agree on
        // it.
        lane.post(rank, [waiting, step = std::move(step)] {
          ApiResponse reply;
          try {
            // The completion carries an ApiResponse and no error, so a failure has to become a 500
            // here for the waiting coroutine to get its answer.
            reply = step();
          } catch (const std::exception& error) {
            log::error("[AccountServer] A password step failed: {}", error.what());
            reply = ApiResponse::refusal(500, "Internal server error");
          }
          // The waiting coroutine belongs to its connection's strand; posting there keeps it from
          // resuming on the lane's thread.
          const auto executor = asio::get_associated_executor(*waiting);
          asio::post(executor, [waiting, reply = std::move(reply)]() mutable { (*waiting)(std::move(reply)); });
        });
      },
      token, std::move(step));
}

// The call's answer from the threads it belongs on, without holding up the network thread: the
// handler's first step on the storage threads, then a costly step, if it leaves one, on a place of
// its rank on the costly threads.
asio::awaitable<ApiResponse> answer(HttpServer::Shared& shared, ApiRequest call) {
  // Suspends the connection's coroutine until the storage thread is done. An exception from the
  // handler is rethrown here and ends the connection in servePlain or serveTls.
  ApiOutcome outcome =
      co_await asio::co_spawn(shared.storage, handleOnStorageThread(&shared, std::move(call)), asio::use_awaitable);
  if (auto* reply = std::get_if<ApiResponse>(&outcome)) co_return std::move(*reply);
  auto& step = std::get<CostlyStep>(outcome);
  const auto rank = step.preferred ? WorkLane::Rank::preferred : WorkLane::Rank::ordinary;
  // Claims the place before anything is queued, so a full lane is answered at once with 503 and a
  // Retry-After of 1 second.
  if (!shared.costly->admit(rank)) {
    co_return ApiResponse::refusal(503, "The server is busy; try again shortly", kBusyRetrySeconds);
  }
  co_return co_await runOnLane(*shared.costly, rank, std::move(step.run), asio::use_awaitable);
}

// Reads and drops what the client still sends, within the drain limits.
template <typename Stream>
asio::awaitable<void> drain(Stream& stream) {
  beast::error_code error;
  // On plain TCP, closing the sending side tells the client that the answer is complete while its
  // data can still be read. A TLS stream skips this because serveTls still has to send its own
  // closing message.
  if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
    tcpOf(stream).socket().shutdown(tcp::socket::shutdown_send, error);
  }
  std::array<char, 4096> scratch{};
  std::size_t drained = 0;
  tcpOf(stream).expires_after(kDrainTimeout);
  // The total is tested before each read, so the last one may pass the limit by up to 4095 bytes.
  while (drained < kDrainLimit) {
    const auto read =
        co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    drained += read;
  }
}

// Owns the response until the write ends, and reports a failed or timed-out write as false instead
// of throwing.
template <typename Stream>
asio::awaitable<bool> send(Stream& stream, Response response) {
  beast::error_code error;
  tcpOf(stream).expires_after(kWriteTimeout);
  co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
  co_return !error;
}

// Serves requests on one connection until the client closes it, a limit is hit or an answer says
// the connection ends.
template <typename Stream>
asio::awaitable<void> serveRequests(Stream& stream, HttpServer::Shared& shared, const std::string& clientAddress) {
  // Lives across requests, because a read may already have fetched the start of the next one.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser handles a single message, so each request gets a new one.
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(shared.options.bodyLimit);
    beast::error_code error;

    tcpOf(stream).expires_after(kReadTimeout);
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    // Such a client holds its body back until told to go on, so this goes out before the body is
    // read. It is an interim answer and has no JSON body.
    if (!error && parser.get()[http::field::expect] == "100-continue") {
      Response proceed{http::status::continue_, parser.get().version()};
      if (!co_await send(stream, std::move(proceed))) co_return;
    }
    // A request without a body is complete after its headers and needs no second read.
    if (!error && !parser.is_done()) {
      tcpOf(stream).expires_after(kReadTimeout);
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    }
    // The two size limits share the parse errors' category, so they are tested first; otherwise
    // they would be answered 400. The 11 is Beast's number for HTTP/1.1.
    if (error == http::error::body_limit) {
      log::warning("[AccountServer] Refused a request body over {} bytes", shared.options.bodyLimit);
      if (co_await send(stream, responseOf(ApiResponse::refusal(413, "Request body too large"), 11, false))) {
        co_await drain(stream);
      }
      co_return;
    }
    if (error == http::error::header_limit) {
      (void)co_await send(stream, responseOf(ApiResponse::refusal(431, "Request headers too large"), 11, false));
      co_return;
    }
    // A client that closes between requests or in the middle of one has nobody left to answer, so
    // those two errors fall through to the silent return.
    if (error && isParseError(error) && error != http::error::end_of_stream && error != http::error::partial_message) {
      (void)co_await send(stream, responseOf(ApiResponse::refusal(400, "Malformed request"), 11, false));
      co_return;
    }
    if (error) co_return;  // the client went away or timed out

    auto request = parser.release();
    // Starts once the request is fully read: the logged time covers waiting for threads and the
    // handler's work, not reading or sending.
    const auto started = std::chrono::steady_clock::now();
    const auto path = pathOf(request.target());
    ApiResponse reply;
    if (const auto method = methodOf(request.method())) {
      ApiRequest call{.method = *method,
                      .path = path,
                      .body = std::move(request.body()),
                      .authorization = headerOf(request, "Authorization"),
                      .serverApiKey = headerOf(request, "X-Server-Api-Key"),
                      .clientAddress = clientAddress};
      reply = co_await answer(shared, std::move(call));
    } else {
      reply = ApiResponse::refusal(405, "Method not allowed");
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    log::info("[AccountServer] {} {} {} ({} ms)", toString(request.method_string()), printableForLog(path),
              reply.status, elapsed);
    // Follows the client: HTTP/1.1 stays open unless it sends "Connection: close", HTTP/1.0 closes
    // unless it asks to stay.
    const bool keepAlive = request.keep_alive();
    if (!co_await send(stream, responseOf(reply, request.version(), keepAlive)) || !keepAlive) break;
  }
}

// The slot is a parameter so that it lives in the coroutine's frame: the stream, a local, is
// destroyed and its socket closed before the place is given back.
asio::awaitable<void> servePlain(tcp::socket socket, HttpServer::Shared& shared, ConnectionLimit::Slot slot) {
  // Read before the socket is moved into the stream.
  const std::string clientAddress = remoteAddressOf(socket);
  beast::tcp_stream stream(std::move(socket));
  try {
    co_await serveRequests(stream, shared, clientAddress);
  } catch (const std::exception& error) {
    log::warning("[AccountServer] Connection ended: {}", error.what());
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  (void)slot;
}

asio::awaitable<void> serveTls(tcp::socket socket, asio::ssl::context& tls, HttpServer::Shared& shared,
                               ConnectionLimit::Slot slot) {
  const std::string clientAddress = remoteAddressOf(socket);
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), tls);
  beast::error_code error;
  try {
    tcpOf(stream).expires_after(kHandshakeTimeout);
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
    // A failed or timed-out handshake ends the connection without a log line.
    if (error) co_return;
    co_await serveRequests(stream, shared, clientAddress);
    // A fresh deadline, since the client may never answer the closing message.
    tcpOf(stream).expires_after(kHandshakeTimeout);
    co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, error));
  } catch (const std::exception& caught) {
    log::warning("[AccountServer] Connection ended: {}", caught.what());
  }
  (void)slot;
}

asio::awaitable<void> acceptConnections(asio::io_context& network, tcp::acceptor& acceptor, asio::ssl::context* tls,
                                        HttpServer::Shared& shared) {
  LimitRefusals refused("[AccountServer]");
  for (;;) {
    // Each connection gets its own strand, so its steps do not overlap when several threads run
    // the network loop.
    tcp::socket socket(asio::make_strand(network));
    beast::error_code error;
    co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    // Without the pause a lasting failure would make this loop spin.
    if (error) {
      log::warning("[AccountServer] Accept failed: {}", error.message());
      asio::steady_timer pause(network, kAcceptRetry);
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
      continue;
    }
    auto slot = ConnectionLimit::take(shared.connections, remoteAddressOf(socket));
    if (!slot) {
      // At the limit the connection closes at once, so that the process keeps files to answer.
      refused.noteRefusal();
      beast::error_code ignored;
      socket.close(ignored);
      continue;
    }
    // Copied before the socket is moved away in the calls below.
    const auto executor = socket.get_executor();
    if (tls != nullptr) {
      asio::co_spawn(executor, serveTls(std::move(socket), *tls, shared, std::move(*slot)), asio::detached);
    } else {
      asio::co_spawn(executor, servePlain(std::move(socket), shared, std::move(*slot)), asio::detached);
    }
  }
}

// The TLS 1.2 suites a client may choose: forward-secret key exchange and authenticated encryption.
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

}  // namespace

asio::ssl::context makeServerTlsContext(const TlsFiles& files) {
  asio::ssl::context context(asio::ssl::context::tls_server);
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                      asio::ssl::context::single_dh_use);
  // TLS 1.2 offers only forward-secret AEAD suites; TLS 1.3 keeps OpenSSL's own, all of them AEAD.
  if (SSL_CTX_set_cipher_list(context.native_handle(), kTls12Suites) != 1)
    throw NetworkError("cannot set the TLS 1.2 cipher suites");
  // The server's order of suites decides, not the client's.
  SSL_CTX_set_options(context.native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE);
  beast::error_code error;
  context.use_certificate_chain_file(files.certificateChain.string(), error);
  if (error)
    throw NetworkError("cannot read the TLS certificate " + files.certificateChain.string() + ": " + error.message());
  // Loaded after the certificate, so OpenSSL also reports a key that does not belong to it.
  context.use_private_key_file(files.privateKey.string(), asio::ssl::context::pem, error);
  if (error) throw NetworkError("cannot read the TLS key " + files.privateKey.string() + ": " + error.message());
  return context;
}

// Raises a costlyThreads of 0 to 1, so that the lane has a thread. The listening steps run in
// order, each only if those before it succeeded, so the message names the first failure.
HttpServer::HttpServer(asio::io_context& network, asio::thread_pool& storage, const HttpServerOptions& options,
                       asio::ssl::context* tls, Handler handler)
    : _network(network),
      _acceptor(network),
      _tls(tls),
      _shared(std::make_unique<Shared>(
          Shared{storage, options, std::move(handler),
                 std::make_unique<WorkLane>(std::max<std::size_t>(options.costlyThreads, 1), options.costlyQueue),
                 ConnectionLimit::make(options.maxConnections, options.maxConnectionsPerAddress)})) {
  beast::error_code error;
  // Takes a numeric IPv4 or IPv6 address; a host name is refused, not looked up.
  const auto address = asio::ip::make_address(options.bindAddress, error);
  if (error) throw NetworkError("not an address to listen on: " + options.bindAddress);
  const tcp::endpoint endpoint(address, options.port);
  _acceptor.open(endpoint.protocol(), error);
  // Has to come before bind; it lets a restarted server take the port while old connections still
  // linger.
  if (!error) _acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) _acceptor.bind(endpoint, error);
  if (!error) _acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw NetworkError("cannot listen on " + options.bindAddress + ":" + std::to_string(options.port) + ": " +
                       error.message());
  }
  // With port 0 the system has chosen one, which is read back here.
  _port = _acceptor.local_endpoint().port();
}

// Defined here, where Shared is complete, as its unique_ptr needs to delete it.
HttpServer::~HttpServer() = default;

void HttpServer::finishCostlyCalls() { _shared->costly->join(); }

// Only queues the accept loop; it runs once the caller runs the network context.
void HttpServer::start() {
  asio::co_spawn(_network, acceptConnections(_network, _acceptor, _tls, *_shared), asio::detached);
}

}  // namespace zv::server
