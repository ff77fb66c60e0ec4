/*
 * Sends log lines to the console and to the registered sinks through one process-wide Logger, and
 * provides the shared sinks and channels that lead to it or to nowhere. A line written to
 * processChannel passes the channel's level check, then ProcessSink, then Logger::write, which
 * holds the mutex until the console and the sinks have had it.
 */
#include "core/log/log.h"

#include <algorithm>
#include <cstdio>

namespace zv::log {
namespace {

class ProcessSink final : public Sink {
 public:
  void write(Level level, std::string_view line) override { Logger::instance().write(level, line); }
};

}  // namespace

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  // Reached only by a value outside the four enumerators.
  return "info";
}

Logger::Logger() = default;

Logger& Logger::instance() {
  static Logger logger;
  return logger;
}

void Logger::write(Level level, std::string_view line) {
  const std::lock_guard lock(_mutex);
  if (_consoleEnabled) {
    std::FILE* out = level <= Level::Info ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
  }
  // A copy, so a sink may add or remove sinks while it writes.
  const auto sinks = _sinks;
  // A sink removed during this loop still gets the current line, kept alive by the copied pointer;
  // one added meanwhile starts with the next line.
  for (const auto& entry : sinks) entry.sink->write(level, line);
}

std::uint64_t Logger::addSink(std::shared_ptr<Sink> sink) {
  const std::lock_guard lock(_mutex);
  // Handles count up from 1 and are not reused after removal.
  const auto handle = _nextHandle++;
  _sinks.push_back({handle, std::move(sink)});
  return handle;
}

void Logger::removeSink(std::uint64_t handle) {
  const std::lock_guard lock(_mutex);
  _sinks.erase(
      std::remove_if(_sinks.begin(), _sinks.end(), [handle](const Entry& entry) { return entry.handle == handle; }),
      _sinks.end());
}

void Logger::setConsoleEnabled(bool enabled) {
  const std::lock_guard lock(_mutex);
  _consoleEnabled = enabled;
}

bool Logger::consoleEnabled() const {
  const std::lock_guard lock(_mutex);
  return _consoleEnabled;
}

std::shared_ptr<Sink> processSink() {
  static const std::shared_ptr<Sink> sink = std::make_shared<ProcessSink>();
  return sink;
}

std::shared_ptr<Sink> nullSink() {
  static const std::shared_ptr<Sink> sink = std::make_shared<NullSink>();
  return sink;
}

const Channel& processChannel() {
  // Handed out as const, so its lowest level stays at the default Info and Debug lines are
  // dropped.
  static const Channel channel(processSink());
  return channel;
}

const Channel& nullChannel() {
  static const Channel channel(nullSink());
  return channel;
}

}  // namespace zv::log
