#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"

namespace zv {

// How much of the computer opponent's reasoning reaches the developer console, least to most.
enum class AILogLevel { quiet, normal, verbose };

inline constexpr auto kAILogLevelTable = makeEnumTable<AILogLevel, 3>(
    "AILogLevel", {{{AILogLevel::quiet, "quiet"}, {AILogLevel::normal, "normal"}, {AILogLevel::verbose, "verbose"}}});

// A candidate's named score factors, in the order they were entered.
using ScoreFactors = tsl::ordered_map<std::string, double>;

// One scored candidate of a computer-opponent choice: a target, a manifest, a cell.
struct ScoredOption {
  std::string description{};
  double score = 0.0;
  ScoreFactors breakdown{};
  bool chosen = false;

  Json toJson() const;
};

// Builds one candidate's score from named factors; a factor that does not apply is not entered.
class ScoreBreakdown {
 public:
  // Stores the value under its name and adds it to the total. Entering a name again replaces its
  // stored value but both values count in the total, as the scorers that build on it expect.
  void add(std::string factor, double value);

  double total() const { return _total; }
  const ScoreFactors& factors() const { return _factors; }
  // The finished candidate: the total as its score, the factors as its breakdown.
  ScoredOption toOption(std::string description) const;

  // "Score: 12.5 (threat_level: +38.5, suicide_attack: -26.0)", or "Score: 12.5" without factors.
  std::string toString() const;

 private:
  ScoreFactors _factors;
  double _total = 0.0;
};

// The computer opponent's reasoning as "[AIController] ..." developer lines: banners, the hand,
// the options weighed and the choice made. One process-wide level serves every controller; it is
// set only before matches start and read by matches on any thread. Below `normal` nothing is
// formatted, so headless runs pay nothing for the log. The explanation of each choice goes to the
// match's own channel at Debug, so it costs nothing in a match whose channel keeps Info.
class AIDecisionLogger {
 public:
  AIDecisionLogger() = delete;  // static operations only

  static constexpr std::string_view kTag = "[AIController]";

  static AILogLevel logLevel() { return _level.load(std::memory_order_relaxed); }
  // Development switch; the game never changes the level from `normal`.
  static void setLogLevel(AILogLevel level) { _level.store(level, std::memory_order_relaxed); }
  // Whether a line of `level` is written at the current level.
  static bool isEnabled(AILogLevel level) { return static_cast<int>(level) <= static_cast<int>(logLevel()); }

  static void log(std::string_view message, AILogLevel level = AILogLevel::normal);
  // Formats the message only when a line of `level` is written.
  template <typename... Args>
  static void log(AILogLevel level, fmt::format_string<Args...> format, Args&&... args) {
    if (!isEnabled(level)) return;
    writeLine(fmt::format(format, std::forward<Args>(args)...));
  }

  // Traces meant for a level more detailed than `normal`.
  static void logVerbose(std::string_view message) { log(message, AILogLevel::verbose); }
  template <typename... Args>
  static void logVerbose(fmt::format_string<Args...> format, Args&&... args) {
    log(AILogLevel::verbose, format, std::forward<Args>(args)...);
  }

  // A line of another part of the computer opponent under that part's own tag, "<tag> <message>"
  // (the card evaluator's "[AICardEvaluator] ..."), formatted and written only at `level`.
  template <typename... Args>
  static void logTagged(AILogLevel level, std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
    if (!isEnabled(level)) return;
    writeTaggedLine(tag, fmt::format(format, std::forward<Args>(args)...));
  }

  // Two lines whatever the level: " ERROR: <message>" and " Exception: <error>" after the tag.
  static void logError(std::string_view message, std::string_view error);

  static void logTurnStart(std::int64_t cycle, std::int64_t turnNumber, Player player, std::string_view modeName,
                           std::size_t handSize, std::int64_t flow, std::int64_t maxFlow, std::size_t ownUnits);
  static void logTurnEnd();
  static void logPhaseStart(std::string_view phaseName);
  static void logPhaseEnd();
  // "Hand contents:" and one "  [<index>] <name> (<type>, cost: <printed cost>)" line per card.
  static void logHandContents(std::span<const CardRef> hand);
  // Whether the match's channel takes the explanation of a choice: the level is `normal` or more
  // and the channel keeps Debug lines. Nobody listening, nothing of a choice is formatted.
  static bool explains(const log::Channel& channel) {
    return isEnabled(AILogLevel::normal) && channel.isEnabled(log::Level::Debug);
  }
  // Explains a choice among the scored `options` to the match's channel at Debug: the chosen one
  // and its non-zero factors; nothing when nothing was chosen. The header and every option, best
  // first, are written only at the verbose level.
  template <typename... Args>
  static void explainChoice(const log::Channel& channel, std::span<const ScoredOption> options,
                            std::optional<std::size_t> chosen, fmt::format_string<Args...> header, Args&&... args) {
    if (!chosen || *chosen >= options.size() || !explains(channel)) return;
    const std::string heading = isEnabled(AILogLevel::verbose) ? fmt::format(header, std::forward<Args>(args)...) : "";
    writeChoice(channel, options, *chosen, heading);
  }

 private:
  // Every decision line leaves through here.
  static void writeLine(std::string_view message);
  static void writeTaggedLine(std::string_view tag, std::string_view message);
  static void writeChoice(const log::Channel& channel, std::span<const ScoredOption> options, std::size_t chosen,
                          std::string_view header);

  static inline std::atomic<AILogLevel> _level{AILogLevel::normal};
};

}  // namespace zv
