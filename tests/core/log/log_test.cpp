/*
 * Checks the path of a log line from a channel, relay or free function to the sinks, and above all
 * when its text is built. Counted arguments raise a counter as they are formatted, so a test can
 * tell a line that was skipped early from one that was formatted and then dropped. Capturing sinks
 * record what arrives, with its level. The last test sends lines from several threads through the
 * shared process channel and counts them.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log_capture.h"

// Counts how often a line that names it is formatted.
struct Counted {
  // Points at the test's own counter, which must outlive the log call.
  int* formatted;
};

// Inherits the parsing of format specs from the int formatter. The specialization has to stand
// before the first log call that takes a Counted.
template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
  auto format(const Counted& counted, fmt::format_context& context) const {
    // Counts first and then prints the new count, so the text itself shows the order: the first
    // line formatted reads "[Test] 1", the second "[Test] 2".
    ++*counted.formatted;
    return fmt::formatter<int>::format(*counted.formatted, context);
  }
};

namespace zv {
namespace {

TEST(Log, SinksReceiveFormattedLinesWithTheirLevel) {
  log::ScopedCapture capture;
  log::info("[TurnManager] Auto-passing for {} (AI player)", "Player 2");
  log::warning("[Completer] {} braces {{kept}}", 1);
  // Without arguments the text is taken as it is, so a lone brace is no format error. With
  // arguments, as in the line before, {{ and }} come out as single braces.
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

// A sink that keeps only warnings and errors.
class WarningsOnly final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override { lines.emplace_back(line); }
  // Info is the one level refused, so a channel set as low as Debug still drops info lines in
  // front of this sink.
  bool accepts(log::Level level) const override { return level != log::Level::Info; }
  std::vector<std::string> lines;
};

TEST(LogChannel, FormatsALineOnlyWhenItsLevelIsOn) {
  int formatted = 0;
  const log::Channel muted(log::nullSink());
  muted.info("[Test] {}", Counted{&formatted});
  muted.error("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);

  auto sink = std::make_shared<WarningsOnly>();
  log::Channel channel(sink);
  channel.info("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 0) << "the sink refuses info";
  channel.warning("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 1);
  // From here the channel itself refuses warnings that the sink would take. The next warning
  // leaves the counter at 1 and the error brings it to 2.
  channel.setLowestLevel(log::Level::Error);
  channel.warning("[Test] {}", Counted{&formatted});
  channel.error("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 2);
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"[Test] 1", "[Test] 2"}));
}

// A relay formats a line only while the one behind it keeps lines, and hands over whole lines.
TEST(LogRelay, FormatsOnlyTheLinesItsChannelKeeps) {
  int formatted = 0;
  const log::Channel muted(log::nullSink());
  const log::Relay toMuted = log::Relay::to(muted);
  EXPECT_FALSE(toMuted.wants());
  toMuted("[Test] {}", Counted{&formatted});
  toMuted.tagged("[Tag] ", "{}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);

  auto sink = std::make_shared<WarningsOnly>();
  log::Channel channel(sink, log::Level::Debug);
  const log::Relay toChannel = log::Relay::to(channel);
  toChannel("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 0) << "the relay writes info, which the sink refuses";
  auto keepsAll = std::make_shared<log::CapturingSink>();
  log::Channel open(keepsAll);
  const log::Relay toOpen = log::Relay::to(open);
  toOpen("[Test] {}", Counted{&formatted});
  toOpen.tagged("[Tag] ", "line {}", Counted{&formatted});
  toOpen("[Test] plain");
  // Changed after the relay was made, on purpose: the relay writes info, so the next line must be
  // dropped unformatted and the counter stays at 2.
  open.setLowestLevel(log::Level::Warning);
  toOpen("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 2) << "the relay follows the channel's level as it is when a line comes";
  ASSERT_EQ(keepsAll->lines.size(), 3u);
  EXPECT_EQ(keepsAll->lines[0].text, "[Test] 1");
  EXPECT_EQ(keepsAll->lines[1].text, "[Tag] line 2");
  EXPECT_EQ(keepsAll->lines[2].text, "[Test] plain");
  EXPECT_EQ(keepsAll->lines[2].level, log::Level::Info);
}

TEST(LogRelay, APlainFunctionKeepsEveryLineAndARelayThroughAnotherFollowsItsWiring) {
  std::vector<std::string> lines;
  log::Relay next;
  // Made while next is still empty, and it has to notice both later assignments to next. That is
  // why three calls with a Counted format just once: the first comes before the wiring and the
  // last after it is undone.
  const log::Relay through = log::Relay::through(next);
  int formatted = 0;
  through("[Test] {}", Counted{&formatted});
  EXPECT_FALSE(through.wants()) << "nothing is wired behind it yet";
  EXPECT_EQ(formatted, 0);

  next = [&lines](const std::string& line) { lines.push_back(line); };
  EXPECT_TRUE(next.wants());
  through("[Test] {}", Counted{&formatted});
  through.tagged("[Tag] ", "{} and {}", "this", 2);
  next = nullptr;
  EXPECT_FALSE(static_cast<bool>(next));
  through("[Test] {}", Counted{&formatted});
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"[Test] 1", "[Tag] this and 2"}));
}

TEST(LogChannel, ANullSinkStandsInForNone) {
  const log::Channel channel(nullptr);
  EXPECT_FALSE(channel.isEnabled(log::Level::Error));
  // The null is replaced by the shared null sink, so sink() never returns null here.
  EXPECT_EQ(channel.sink(), log::nullSink());
}

TEST(LogChannel, TheProcessChannelReachesTheProcessLog) {
  log::ScopedCapture capture;
  log::processChannel().warning("[Test] {} to the process", "lines");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "[Test] lines to the process");
  EXPECT_EQ(capture.lines()[0].level, log::Level::Warning);
}

// The process log is shared by every match of the process, so writers on many threads each get
// whole lines through, none lost.
TEST(Log, WritersOnManyThreadsAreSerialised) {
  log::ScopedCapture capture;
  const bool console = log::Logger::instance().consoleEnabled();
  // Keeps a thousand lines off the console. The earlier setting is put back after the joins
  // because the logger is shared by the whole process.
  log::Logger::instance().setConsoleEnabled(false);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      // t is captured by value, as the loop changes it while the threads run.
      for (int i = 0; i < 250; ++i) log::processChannel().info("[Writer{}] line {}", t, i);
    });
  // The joins must come before the counts, or lines could still be on their way; destroying a
  // joinable std::thread would also end the process.
  for (std::thread& writer : writers) writer.join();
  log::Logger::instance().setConsoleEnabled(console);
  EXPECT_EQ(capture.lines().size(), 1000u);
  EXPECT_EQ(capture.count("[Writer3] line "), 250u);
}

}  // namespace
}  // namespace zv
