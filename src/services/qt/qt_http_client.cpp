/*
 * Sends requests through Qt's network manager and settles a future for each, with a reply or a
 * NetworkError. send checks the address and headers, starts the transfer and records it in the
 * shared Pending table; the finished handler takes the entry out and settles it, and the
 * destructor settles what is left. Entries leave the table before they are settled, so a request
 * is not answered twice. An HTTP error status such as 404 is an ordinary answer, not a failure.
 */
#include "services/qt/qt_http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "services/qt/qt_text.h"

namespace zv {
namespace {

// Gives back a future that has already failed, so bad input reaches the caller the same way as a
// network failure.
Future<HttpResponse> failed(std::string error) {
  Completer<HttpResponse> result;
  result.fail(std::make_exception_ptr(NetworkError(std::move(error))));
  return result.future();
}

// A header that could end the header block early would let a value write headers of its own.
bool isSafeHeader(const HttpHeader& header) {
  if (header.name.empty()) return false;
  for (const char c : header.name + header.value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  // These characters are barred from the name only, where a colon would end it early; a value may
  // hold them, as "Bearer abc" does.
  for (const char c : header.name) {
    if (c == ':' || c == ' ' || c == '\t') return false;
  }
  return true;
}

}  // namespace

// Requests still waiting for their reply, so the destructor can fail them.
struct QtHttpClient::Pending {
  struct Entry {
    // Turns null when Qt deletes the reply first, so the destructor does not touch a dead object.
    QPointer<QNetworkReply> reply;
    Completer<HttpResponse> result;
  };
  std::map<std::uint64_t, Entry> running;
  std::uint64_t nextId = 1;
};

QtHttpClient::QtHttpClient(int transferTimeoutMs, std::size_t maxResponseBytes, QObject* parent)
    : QObject(parent),
      _transferTimeoutMs(transferTimeoutMs),
      _maxResponseBytes(maxResponseBytes),
      _pending(std::make_shared<Pending>()) {}

QtHttpClient::~QtHttpClient() {
  // The table is emptied before the loop, so nothing that runs during it can find an entry and
  // settle it a second time.
  auto running = std::move(_pending->running);
  _pending->running.clear();
  for (auto& [id, entry] : running) {
    if (QNetworkReply* reply = entry.reply.data()) {
      // abort emits finished, so the handlers are cut off first and the result fails with the
      // closing message below. The reply itself goes with its parent, _manager.
      QObject::disconnect(reply, nullptr, nullptr, nullptr);
      reply->abort();
    }
    entry.result.fail(std::make_exception_ptr(NetworkError("The HTTP client was closed")));
  }
}

Future<HttpResponse> QtHttpClient::send(HttpRequest request) {
  // Strict parsing refuses a malformed address, where Qt's tolerant default would try to repair
  // it. QUrl lower-cases the scheme, so the two comparisons below cover any casing.
  const QUrl url(toQString(request.url), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
    return failed("Invalid HTTP address");
  }
  QNetworkRequest outgoing(url);
  for (const auto& header : request.headers) {
    if (!isSafeHeader(header)) return failed("Invalid HTTP header");
    outgoing.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
  }
  outgoing.setTransferTimeout(_transferTimeoutMs);
  // The bearer token must not follow a redirect to another address.
  outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  const QByteArray body = request.body ? QByteArray::fromStdString(*request.body) : QByteArray();
  QNetworkReply* reply = nullptr;
  switch (request.method) {
    case HttpMethod::get:
      // The plain get and deleteResource calls used here send no body, so a request that has one,
      // even an empty one, goes out as a custom request.
      reply = request.body ? _manager.sendCustomRequest(outgoing, "GET", body) : _manager.get(outgoing);
      break;
    case HttpMethod::post:
      reply = _manager.post(outgoing, body);
      break;
    case HttpMethod::put:
      reply = _manager.put(outgoing, body);
      break;
    case HttpMethod::del:
      reply = request.body ? _manager.sendCustomRequest(outgoing, "DELETE", body) : _manager.deleteResource(outgoing);
      break;
  }

  Completer<HttpResponse> result;
  const auto id = _pending->nextId++;
  _pending->running.emplace(id, Pending::Entry{reply, result});
  // Shared by both handlers. An abort for size and an elapsed time-out both end in
  // OperationCanceledError, and this flag tells them apart, which is why finished tests it first.
  auto tooLarge = std::make_shared<bool>(false);
  const auto limit = static_cast<qint64>(_maxResponseBytes);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, limit, tooLarge](qint64 received, qint64 total) {
                     // total is the announced length, or -1 when unknown, so an oversized reply
                     // can be stopped before its data arrives. A reply of exactly the limit
                     // passes.
                     if (*tooLarge || (received <= limit && total <= limit)) return;
                     *tooLarge = true;
                     reply->abort();
                   });
  // The reply is the context object, the table is held weakly and the time-out is copied, so the
  // handler does not need the client to be alive.
  QObject::connect(
      reply, &QNetworkReply::finished, reply,
      [reply, id, tooLarge, weak = std::weak_ptr<Pending>(_pending), limit, timeoutMs = _transferTimeoutMs] {
        // Not deleted outright, because its own signal is still running.
        reply->deleteLater();
        auto pending = weak.lock();
        if (!pending) return;
        auto it = pending->running.find(id);
        if (it == pending->running.end()) return;
        auto answer = std::move(it->second.result);
        pending->running.erase(it);

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        std::string failure;
        if (*tooLarge) {
          failure = fmt::format("The reply is larger than {} bytes", limit);
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
          failure = fmt::format("No answer within {} ms", timeoutMs);
        } else if (!status.isValid()) {
          // No status means that no HTTP answer came, as with a refused connection, so Qt's own
          // error text is used.
          failure = toStdString(reply->errorString());
        }
        if (!failure.empty()) {
          answer.fail(std::make_exception_ptr(NetworkError(failure)));
          return;
        }
        const QByteArray bytes = reply->readAll();
        // The bytes really read are measured as well, whatever the progress signals reported.
        if (bytes.size() > limit) {
          answer.fail(std::make_exception_ptr(NetworkError(fmt::format("The reply is larger than {} bytes", limit))));
          return;
        }
        answer.complete(HttpResponse{status.toInt(), bytes.toStdString()});
      });
  return result.future();
}

}  // namespace zv
