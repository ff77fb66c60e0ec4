#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/log/log.h"

namespace zv {

class RemotePlayerController;

// The online test harness's second test account, named for its log lines. The headless player of
// that account is built by the harness from a computer opponent and a remote player controller;
// this record only names it, keeps a reference to that controller for as long as the test runs and
// logs for it.
class OnlineBotClient {
 public:
  // `console` is where its lines go besides `onLog`; null: nowhere.
  explicit OnlineBotClient(std::string name, std::function<void(const std::string&)> onLog = {},
                           std::shared_ptr<log::Sink> console = log::processSink())
      : name(std::move(name)), onLog(std::move(onLog)), _console(std::move(console)) {}

  const std::string name;
  // The harness's remote player controller for this account while a test runs; null otherwise.
  std::shared_ptr<RemotePlayerController> remotePlayer;
  std::function<void(const std::string&)> onLog;

  // Drops the controller and logs "Bot stopped".
  void stop();
  // "[Bot:<name>] <message>" to the console and to `onLog`.
  void _log(std::string_view message) const;

 private:
  log::Channel _console;
};

}  // namespace zv
