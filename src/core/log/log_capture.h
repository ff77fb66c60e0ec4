/*
 * Collects log lines in memory so that a test can check what was logged. Building a ScopedCapture
 * registers a fresh sink with the process-wide Logger, and destroying it removes that sink again,
 * so a capture covers just the scope it lives in. Writers append under the sink's mutex; the
 * search and copy helpers take the same mutex while they walk the lines.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.h"

namespace zv::log {

struct CapturedLine {
  Level level;
  std::string text;
};

// Keeps every line it receives; tests read them back, also while other threads still log.
class CapturingSink final : public Sink {
 public:
  void write(Level level, std::string_view line) override {
    const std::lock_guard lock(mutex);
    lines.push_back({level, std::string(line)});
  }
  std::mutex mutex;
  std::vector<CapturedLine> lines;
};

// Captures the log for the lifetime of the object.
class ScopedCapture {
 public:
  // _sink is declared before _handle and so is built first; swapping the two fields would register
  // a null sink.
  ScopedCapture() : _sink(std::make_shared<CapturingSink>()), _handle(Logger::instance().addSink(_sink)) {}
  ScopedCapture(const ScopedCapture&) = delete;  // owns one sink registration
  ScopedCapture& operator=(const ScopedCapture&) = delete;
  ~ScopedCapture() { Logger::instance().removeSink(_handle); }

  const std::vector<CapturedLine>& lines() const { return _sink->lines; }
  std::vector<std::string> texts() const {
    const std::lock_guard lock(_sink->mutex);
    std::vector<std::string> out;
    for (const auto& line : _sink->lines) out.push_back(line.text);
    return out;
  }
  bool contains(std::string_view text) const {
    const std::lock_guard lock(_sink->mutex);
    for (const auto& line : _sink->lines)
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Counts matching lines, not occurrences: the one line "ab ab" adds 1 for "ab".
  std::size_t count(std::string_view text) const {
    const std::lock_guard lock(_sink->mutex);
    std::size_t n = 0;
    for (const auto& line : _sink->lines)
      if (line.text.find(text) != std::string::npos) ++n;
    return n;
  }
  void clear() {
    const std::lock_guard lock(_sink->mutex);
    _sink->lines.clear();
  }

 private:
  std::shared_ptr<CapturingSink> _sink;
  std::uint64_t _handle;
};

}  // namespace zv::log
