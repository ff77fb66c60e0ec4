#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zv::server::test {

// The server executable in a process of its own, its output read on a thread of the test's. With
// a file limit it starts under that limit of open files; `environment` ("NAME=value") adds to the
// test's own variables. Ended with SIGTERM (SIGKILL if it has not ended five seconds later) when
// dropped, unless `killNow` ended it first or it ended by itself.
class ServerExecutable {
 public:
  explicit ServerExecutable(const std::vector<std::string>& arguments, std::optional<rlim_t> fileLimit = std::nullopt,
                            std::vector<std::string> environment = {}) {
    std::vector<std::string> texts{ZV_SERVER_EXECUTABLE};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int output[2] = {-1, -1};
    if (pipe(output) != 0) return;
    _pid = fork();
    if (_pid == 0) {
      // Only calls that are safe between fork and exec.
      dup2(output[1], STDOUT_FILENO);
      dup2(output[1], STDERR_FILENO);
      close(output[0]);
      close(output[1]);
      if (fileLimit) {
        const rlimit limit{*fileLimit, *fileLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
      }
      execve(argv.front(), argv.data(), envp.data());
      _exit(127);
    }
    close(output[1]);
    _reader = std::thread([this, from = output[0]] {
      char chunk[4096];
      for (ssize_t read = 0; (read = ::read(from, chunk, sizeof chunk)) > 0;) {
        std::lock_guard lock(_mutex);
        _output.append(chunk, static_cast<std::size_t>(read));
        _changed.notify_all();
      }
      close(from);
      std::lock_guard lock(_mutex);
      _ended = true;
      _changed.notify_all();
    });
  }
  ServerExecutable(const ServerExecutable&) = delete;  // owns the process
  ServerExecutable& operator=(const ServerExecutable&) = delete;
  ~ServerExecutable() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      auto ended = std::async(std::launch::async, [pid = _pid] { waitpid(pid, nullptr, 0); });
      if (ended.wait_for(std::chrono::seconds(5)) != std::future_status::ready) kill(_pid, SIGKILL);
      ended.get();
    }
    if (_reader.joinable()) _reader.join();
  }

  bool started() const { return _pid > 0; }
  // Ends the process as kill -9 does: nothing of it runs after, nothing closes in order.
  void killNow() {
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
    if (_reader.joinable()) _reader.join();
  }
  // Whether the process ended by SIGKILL within `limit` (a crash it was asked for); it is reaped.
  bool waitForKill(std::chrono::seconds limit) {
    if (_pid <= 0) return false;
    {
      std::unique_lock lock(_mutex);
      if (!_changed.wait_for(lock, limit, [&] { return _ended; })) return false;
    }
    int status = 0;
    if (waitpid(_pid, &status, 0) != _pid) return false;
    _pid = -1;
    if (_reader.joinable()) _reader.join();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // Whether the output holds `text` within `limit`; a process whose output has ended is not waited
  // for.
  bool waitForLine(std::string_view text, std::chrono::seconds limit) {
    std::unique_lock lock(_mutex);
    const auto holds = [&] { return _output.find(text) != std::string::npos; };
    _changed.wait_for(lock, limit, [&] { return holds() || _ended; });
    return holds();
  }
  std::string output() {
    std::lock_guard lock(_mutex);
    return _output;
  }

 private:
  pid_t _pid = -1;
  std::thread _reader;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::string _output;
  bool _ended = false;
};

// A loopback port nothing listens on now, for a process to bind next. Taken below the system's
// range for outgoing connections (from 32768 on Linux): a port of that range, free when probed,
// can be handed to any test's client socket before the server binds it.
inline std::uint16_t freeLoopbackPort() {
  boost::asio::io_context io;
  const auto loopback = boost::asio::ip::make_address("127.0.0.1");
  std::minstd_rand pick(std::random_device{}());
  std::uniform_int_distribution<int> below(20000, 32000);
  for (int attempt = 0; attempt < 64; ++attempt) {
    boost::asio::ip::tcp::acceptor probe(io);
    boost::system::error_code error;
    probe.open(boost::asio::ip::tcp::v4(), error);
    const auto port = static_cast<std::uint16_t>(below(pick));
    if (!error) probe.bind(boost::asio::ip::tcp::endpoint(loopback, port), error);
    if (!error) return port;
  }
  boost::asio::ip::tcp::acceptor probe(io, boost::asio::ip::tcp::endpoint(loopback, 0));
  return probe.local_endpoint().port();
}

}  // namespace zv::server::test
