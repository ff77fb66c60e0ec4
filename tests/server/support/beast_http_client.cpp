/*
 * Sends each HTTP request over a connection of its own and hands back the status and body. fetch()
 * splits the address, builds the request and runs the fetchOnce coroutine on a private io_context,
 * blocking the calling thread until it ends. Plain and TLS connections differ in how they are
 * opened and then share exchange() for the write and the read. send() calls fetch() before it
 * returns, so just the settling of its future is left to the scheduler.
 */
#include "server/support/beast_http_client.h"

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <exception>

#include "core/async/completer.h"
#include "core/platform/network_error.h"

namespace zv::server::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct Target {
  bool tls = false;
  std::string host;
  std::string port;
  std::string pathAndQuery;
};

// Once the scheme is removed, `localhost:8443/a?b=1` gives host `localhost`, port `8443` and path
// `/a?b=1`. Without a port, the scheme decides between 443 and 80.
Target targetOf(const std::string& url) {
  Target target;
  std::string rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    target.tls = true;
    rest = url.substr(8);
  } else {
    throw NetworkError("not an http or https address");
  }
  const auto slash = rest.find('/');
  // With no slash, find() answers npos and substr(0, npos) takes the whole rest, so an address
  // without a path needs no separate case.
  const auto authority = rest.substr(0, slash);
  target.pathAndQuery = slash == std::string::npos ? "/" : rest.substr(slash);
  const auto colon = authority.rfind(':');
  target.host = authority.substr(0, colon);
  target.port = colon == std::string::npos ? (target.tls ? "443" : "80") : authority.substr(colon + 1);
  return target;
}

http::verb verbOf(HttpMethod method) {
  switch (method) {
    case HttpMethod::get:
      return http::verb::get;
    case HttpMethod::post:
      return http::verb::post;
    case HttpMethod::put:
      return http::verb::put;
    case HttpMethod::del:
      return http::verb::delete_;
  }
  return http::verb::get;
}

http::request<http::string_body> beastRequestOf(const HttpRequest& request, const Target& target) {
  http::request<http::string_body> out{verbOf(request.method), target.pathAndQuery, 11};
  // set() replaces an earlier field of the same name, so a Host among the request's own headers
  // wins over this one, and a repeated header keeps its last value.
  out.set(http::field::host, target.host);
  for (const auto& header : request.headers) out.set(header.name, header.value);
  if (request.body) out.body() = *request.body;
  // Has to follow the body, because it works out the Content-Length from it.
  out.prepare_payload();
  return out;
}

template <typename Stream>
asio::awaitable<HttpResponse> exchange(Stream& stream, http::request<http::string_body> request) {
  // Replaces the deadline set before connecting, so the write and the read together get a fresh 20
  // seconds.
  beast::get_lowest_layer(stream).expires_after(BeastHttpClient::kTimeLimit);
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  co_await http::async_read(stream, buffer, response, asio::use_awaitable);
  co_return HttpResponse{static_cast<int>(response.result_int()), std::move(response.body())};
}

asio::awaitable<HttpResponse> fetchOnce(Target target, http::request<http::string_body> request,
                                        std::optional<std::filesystem::path> trusted) {
  const auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  const auto endpoints = co_await resolver.async_resolve(target.host, target.port, asio::use_awaitable);
  if (!target.tls) {
    beast::tcp_stream stream(executor);
    stream.expires_after(BeastHttpClient::kTimeLimit);
    co_await stream.async_connect(endpoints, asio::use_awaitable);
    co_return co_await exchange(stream, std::move(request));
  }
  asio::ssl::context context(asio::ssl::context::tls_client);
  // A new context holds no authorities, so without this file verify_peer refuses the server's
  // certificate.
  if (trusted) context.load_verify_file(trusted->string());
  context.set_verify_mode(asio::ssl::verify_peer);
  // A valid chain is not enough: the certificate must also name the host that was asked for.
  context.set_verify_callback(asio::ssl::host_name_verification(target.host));
  beast::ssl_stream<beast::tcp_stream> stream(executor, context);
  // The deadline is set on the TCP layer under the TLS stream and covers both the connect and the
  // handshake.
  beast::get_lowest_layer(stream).expires_after(BeastHttpClient::kTimeLimit);
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::use_awaitable);
  co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
  auto response = co_await exchange(stream, std::move(request));
  beast::error_code ignored;
  // The response is already complete here, and many peers drop the connection without a TLS
  // goodbye, so an error at this point must not turn a success into a failure.
  co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ignored));
  co_return response;
}

}  // namespace

BeastHttpClient::BeastHttpClient(Scheduler* scheduler, std::optional<std::filesystem::path> trustedCertificate)
    : _scheduler(scheduler), _trustedCertificate(std::move(trustedCertificate)) {}

HttpResponse BeastHttpClient::fetch(const HttpRequest& request) const {
  const auto target = targetOf(request.url);
  asio::io_context context;
  std::optional<HttpResponse> result;
  std::exception_ptr failure;
  // The completion handler runs inside context.run() below, so its references to this function's
  // locals stay valid. It sets exactly one of `failure` and `result`.
  asio::co_spawn(context, fetchOnce(target, beastRequestOf(request, target), _trustedCertificate),
                 [&](std::exception_ptr error, HttpResponse response) {
                   if (error) {
                     failure = error;
                   } else {
                     result = std::move(response);
                   }
                 });
  context.run();
  if (failure) {
    // Rethrown just to convert it: Boost's errors leave here as NetworkError with the same text.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      throw NetworkError(error.what());
    }
  }
  return std::move(*result);
}

Future<HttpResponse> BeastHttpClient::send(HttpRequest request) {
  Completer<HttpResponse> done;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  // Nothing is thrown to the caller of send(); a bad address or a failed exchange is kept and
  // fails the future instead.
  try {
    response = fetch(request);
  } catch (...) {
    failure = std::current_exception();
  }
  auto settle = [done, response, failure]() mutable {
    if (failure) {
      done.fail(failure);
    } else {
      done.complete(std::move(*response));
    }
  };
  if (_scheduler != nullptr) {
    _scheduler->post(std::move(settle));
  } else {
    // Without a scheduler the future is already settled when send() returns it.
    settle();
  }
  return done.future();
}

}  // namespace zv::server::test
