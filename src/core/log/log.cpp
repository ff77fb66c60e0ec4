#include "core/log/log.h"

#include <algorithm>
#include <cstdio>

namespace zv::log {

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

Logger::Logger() = default;

Logger& Logger::instance() {
  static Logger logger;
  return logger;
}

void Logger::write(Level level, std::string_view line) {
  if (_consoleEnabled) {
    std::FILE* out = level == Level::Info ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
  }
  // A copy, so a sink may add or remove sinks while it writes.
  const auto sinks = _sinks;
  for (const auto& entry : sinks) entry.sink->write(level, line);
}

std::uint64_t Logger::addSink(std::shared_ptr<Sink> sink) {
  const auto handle = _nextHandle++;
  _sinks.push_back({handle, std::move(sink)});
  return handle;
}

void Logger::removeSink(std::uint64_t handle) {
  _sinks.erase(
      std::remove_if(_sinks.begin(), _sinks.end(), [handle](const Entry& entry) { return entry.handle == handle; }),
      _sinks.end());
}

}  // namespace zv::log
