#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace zv::log {

enum class Level { Info, Warning, Error };

// "info", "warning" or "error": the words the management tool expects.
std::string_view levelName(Level level);

// Receives every developer line. Lines begin with a bracketed tag, as in "[TurnManager] ...".
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(Level level, std::string_view line) = 0;
};

// The process-wide log. It writes to the console unless that is switched off, and to every
// added sink, in the order they were added.
class Logger {
 public:
  static Logger& instance();

  void write(Level level, std::string_view line);
  // Returns a handle for removeSink.
  std::uint64_t addSink(std::shared_ptr<Sink> sink);
  void removeSink(std::uint64_t handle);
  void setConsoleEnabled(bool enabled) { _consoleEnabled = enabled; }
  bool consoleEnabled() const { return _consoleEnabled; }

 private:
  Logger();
  struct Entry {
    std::uint64_t handle;
    std::shared_ptr<Sink> sink;
  };
  std::vector<Entry> _sinks;
  std::uint64_t _nextHandle = 1;
  bool _consoleEnabled = true;
};

inline void write(Level level, std::string_view line) { Logger::instance().write(level, line); }

inline void info(std::string_view line) { write(Level::Info, line); }
inline void warning(std::string_view line) { write(Level::Warning, line); }
inline void error(std::string_view line) { write(Level::Error, line); }

template <typename... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void warning(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace zv::log
