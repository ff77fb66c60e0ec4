#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace zv::log {

// In rising order: a channel set to a level keeps that level and those above it. Debug holds the
// rules' step-by-step traces, which a channel keeps only when asked to: by default it keeps Info
// and above.
enum class Level { Debug, Info, Warning, Error };

// "debug", "info", "warning" or "error": the words the management tool expects.
std::string_view levelName(Level level);

// Receives developer lines. Lines begin with a bracketed tag, as in "[TurnManager] ...".
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(Level level, std::string_view line) = 0;
  // Whether the sink keeps lines of that level; a writer formats no line the sink would drop.
  virtual bool accepts(Level /*level*/) const { return true; }
};

// Drops everything, so writers never format a line: headless matches and computer-opponent
// look-ahead log here.
class NullSink final : public Sink {
 public:
  void write(Level, std::string_view) override {}
  bool accepts(Level) const override { return false; }
};

// The process-wide log. It writes to the console unless that is switched off, and to every
// added sink, in the order they were added. Process-wide because the console is: writers on any
// thread are serialised, one whole line (console and sinks) at a time.
class Logger {
 public:
  static Logger& instance();

  void write(Level level, std::string_view line);
  // Returns a handle for removeSink.
  std::uint64_t addSink(std::shared_ptr<Sink> sink);
  void removeSink(std::uint64_t handle);
  void setConsoleEnabled(bool enabled);
  bool consoleEnabled() const;

 private:
  Logger();
  struct Entry {
    std::uint64_t handle;
    std::shared_ptr<Sink> sink;
  };
  // Recursive, so that a sink may add or remove sinks while it writes.
  mutable std::recursive_mutex _mutex;
  std::vector<Entry> _sinks;
  std::uint64_t _nextHandle = 1;
  bool _consoleEnabled = true;
};

// The process log as a sink: the console sink of the app's matches.
std::shared_ptr<Sink> processSink();
// One shared NullSink.
std::shared_ptr<Sink> nullSink();

// One writer's way into a sink, with the lowest level it keeps. A line below that level, or one
// the sink does not accept, is never formatted, so a muted channel costs a comparison per line.
// A match writes through its own channel; copying a channel shares its sink.
class Channel {
 public:
  explicit Channel(std::shared_ptr<Sink> sink = processSink(), Level lowest = Level::Info)
      : _sink(sink ? std::move(sink) : nullSink()), _lowest(lowest) {}

  bool isEnabled(Level level) const { return level >= _lowest && _sink->accepts(level); }
  const std::shared_ptr<Sink>& sink() const { return _sink; }
  Level lowestLevel() const { return _lowest; }
  void setLowestLevel(Level level) { _lowest = level; }

  void write(Level level, std::string_view line) const {
    if (isEnabled(level)) _sink->write(level, line);
  }
  void debug(std::string_view line) const { write(Level::Debug, line); }
  void info(std::string_view line) const { write(Level::Info, line); }
  void warning(std::string_view line) const { write(Level::Warning, line); }
  void error(std::string_view line) const { write(Level::Error, line); }

  template <typename... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    _formatted(Level::Debug, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    _formatted(Level::Info, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void warning(fmt::format_string<Args...> format, Args&&... args) const {
    _formatted(Level::Warning, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    _formatted(Level::Error, format, std::forward<Args>(args)...);
  }

 private:
  template <typename... Args>
  void _formatted(Level level, fmt::format_string<Args...> format, Args&&... args) const {
    if (isEnabled(level)) _sink->write(level, fmt::format(format, std::forward<Args>(args)...));
  }

  std::shared_ptr<Sink> _sink;
  Level _lowest;
};

// Where a rule system sends its developer lines: a function that takes whole lines and, beside it,
// whether anyone keeps them, so that a line nobody would read is never formatted. Built from a plain
// function, it keeps every line (each is formatted and handed over); `Relay::to` a channel keeps
// what the channel keeps.
//
//   onLog = log::Relay::to(channel);
//   onLog("[Tag] {} took {} damage", name, amount);  // formatted only while the channel keeps Info
class Relay {
 public:
  using Write = std::function<void(const std::string&)>;

  Relay() = default;
  Relay(std::nullptr_t) {}  // `onLog = nullptr` unwires it
  template <typename F>
  requires(std::is_invocable_v<F&, const std::string&> && !std::is_same_v<std::decay_t<F>, Relay> &&
           !std::is_same_v<std::decay_t<F>, std::nullptr_t>) Relay(F write)
      : _write(std::move(write)) {}
  // Every line to `write`, formatted only while `wants()` answers true.
  Relay(Write write, std::function<bool()> wants) : _write(std::move(write)), _wants(std::move(wants)) {}

  // Info lines to the channel, which must outlive the relay and its copies.
  static Relay to(const Channel& channel) {
    return Relay([&channel](const std::string& line) { channel.info(line); },
                 [&channel] { return channel.isEnabled(Level::Info); });
  }
  // The lines through `next`, kept as it keeps them when they come; `next` must outlive the relay.
  static Relay through(const Relay& next) {
    return Relay([&next](const std::string& line) { next(line); }, [&next] { return next.wants(); });
  }

  explicit operator bool() const { return static_cast<bool>(_write); }
  bool wants() const { return _write && (!_wants || _wants()); }

  void operator()(const std::string& line) const {
    if (wants()) _write(line);
  }
  template <typename... Args>
  requires(sizeof...(Args) > 0) void operator()(fmt::format_string<Args...> format, Args&&... args) const {
    if (wants()) _write(fmt::format(format, std::forward<Args>(args)...));
  }
  // The line with `tag` (such as "[Combat] ") before it.
  template <typename... Args>
  void tagged(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) const {
    if (!wants()) return;
    std::string line(tag);
    fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
    _write(line);
  }

 private:
  Write _write;
  std::function<bool()> _wants;  // empty: keeps every line
};

// The process log as a channel, for code that belongs to no match (start-up, loaders, screens).
const Channel& processChannel();
// A channel to the null sink.
const Channel& nullChannel();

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
