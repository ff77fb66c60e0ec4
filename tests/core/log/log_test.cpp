#include "core/log/log.h"

#include <gtest/gtest.h>

#include "core/log/log_capture.h"

namespace zv {
namespace {

TEST(Log, SinksReceiveFormattedLinesWithTheirLevel) {
  log::ScopedCapture capture;
  log::info("[TurnManager] Auto-passing for {} (AI player)", "Player 2");
  log::warning("[Completer] {} braces {{kept}}", 1);
  log::error("[Raw] {not a format}");
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].text, "[TurnManager] Auto-passing for Player 2 (AI player)");
  EXPECT_EQ(capture.lines()[0].level, log::Level::Info);
  EXPECT_EQ(capture.lines()[1].text, "[Completer] 1 braces {kept}");
  EXPECT_EQ(capture.lines()[2].text, "[Raw] {not a format}");
  EXPECT_EQ(log::levelName(capture.lines()[2].level), "error");
}

TEST(Log, ARemovedSinkHearsNothingMore) {
  auto sink = std::make_shared<log::CapturingSink>();
  const auto handle = log::Logger::instance().addSink(sink);
  log::info("[Test] one");
  log::Logger::instance().removeSink(handle);
  log::info("[Test] two");
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_EQ(sink->lines[0].text, "[Test] one");
}

}  // namespace
}  // namespace zv
