#pragma once

#include <QNetworkAccessManager>
#include <QObject>

#include <cstddef>
#include <memory>

#include "core/platform/http_client.h"

namespace zv {

// HTTP over QNetworkAccessManager ("http://" and "https://" addresses). A request that receives no
// data for the transfer time-out fails, and so does a reply larger than the limit, so that no
// server can hold a screen or grow memory without bound. Requests still running when the client
// goes fail with "The HTTP client was closed".
class QtHttpClient final : public QObject, public HttpClient {
  Q_OBJECT

 public:
  static constexpr int kDefaultTransferTimeoutMs = 30'000;
  static constexpr std::size_t kDefaultMaxResponseBytes = 1024 * 1024;

  explicit QtHttpClient(int transferTimeoutMs = kDefaultTransferTimeoutMs,
                        std::size_t maxResponseBytes = kDefaultMaxResponseBytes, QObject* parent = nullptr);
  ~QtHttpClient() override;

  Future<HttpResponse> send(HttpRequest request) override;

 private:
  struct Pending;

  QNetworkAccessManager _manager;
  int _transferTimeoutMs;
  std::size_t _maxResponseBytes;
  std::shared_ptr<Pending> _pending;
};

}  // namespace zv
