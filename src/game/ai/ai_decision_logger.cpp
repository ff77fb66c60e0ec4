/*
 * Writes the computer opponent's reasoning as tagged text and builds the scored options behind it.
 * Scorers enter named factors in a ScoreBreakdown, turn it into a ScoredOption, and the
 * explanation of a choice later reads score and factors back from that option. Turn, phase and
 * hand lines go to the process-wide log at Info, while choices go to the match's own channel at
 * Debug. The private writers do not ask whether normal lines are wanted, so the level has to be
 * checked before they are called; errors skip that check.
 */
#include "game/ai/ai_decision_logger.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/text/format.h"

namespace zv {
namespace {

constexpr std::string_view kBanner = "========================================";

// "+2.0", "-3.3": a factor's value with one decimal and its sign always shown.
std::string signedOneDecimal(double value) {
  // Adding 0.0 turns a negative zero into zero, which is written "+0.0".
  return value >= 0 ? "+" + formatFixed(value + 0.0, 1) : formatFixed(value, 1);
}

// Joins tag and text without a separator, so callers pass text that starts with a space.
void writeTagged(::zv::log::Level level, std::string_view text) {
  ::zv::log::write(level, fmt::format("{}{}", AIDecisionLogger::kTag, text));
}

}  // namespace

Json ScoredOption::toJson() const {
  Json factors = Json::object();
  for (const auto& [name, value] : breakdown) factors[name] = value;
  return Json{{"description", description}, {"score", score}, {"breakdown", std::move(factors)}, {"chosen", false}};
}

void ScoreBreakdown::add(std::string factor, double value) {
  // Entering a factor as 2.0 and again as 3.0 leaves 3.0 stored but 5.0 in the total, so the
  // listed factors need not sum to the score.
  _factors.insert_or_assign(std::move(factor), value);
  _total += value;
}

ScoredOption ScoreBreakdown::toOption(std::string description) const {
  return ScoredOption{.description = std::move(description), .score = _total, .breakdown = _factors};
}

// Factors of 3.0 and -0.5 give "Score: 2.5 (a: +3.0, b: -0.5)". Zero factors are listed here,
// whereas writeChoice drops them.
std::string ScoreBreakdown::toString() const {
  std::string text = "Score: " + formatFixed(_total, 1);
  if (_factors.empty()) return text;
  std::vector<std::string> entries;
  entries.reserve(_factors.size());
  for (const auto& [name, value] : _factors) entries.push_back(name + ": " + signedOneDecimal(value));
  return text + " (" + join(entries, ", ") + ")";
}

void AIDecisionLogger::writeLine(std::string_view message) {
  writeTagged(::zv::log::Level::Info, fmt::format(" {}", message));
}

void AIDecisionLogger::writeTaggedLine(std::string_view tag, std::string_view message) {
  ::zv::log::write(::zv::log::Level::Info, fmt::format("{} {}", tag, message));
}

void AIDecisionLogger::log(std::string_view message, AILogLevel level) {
  if (isEnabled(level)) writeLine(message);
}

void AIDecisionLogger::logError(std::string_view message, std::string_view error) {
  writeTagged(::zv::log::Level::Error, fmt::format(" ERROR: {}", message));
  writeTagged(::zv::log::Level::Error, fmt::format(" Exception: {}", error));
}

void AIDecisionLogger::logTurnStart(std::int64_t cycle, std::int64_t turnNumber, Player player,
                                    std::string_view modeName, std::size_t handSize, std::int64_t flow,
                                    std::int64_t maxFlow, std::size_t ownUnits) {
  // One check up front keeps all the formatting below from running at the quiet level.
  if (!isEnabled(AILogLevel::normal)) return;
  writeLine(kBanner);
  writeLine(fmt::format("TURN START - Cycle {}, Turn {}", cycle, turnNumber));
  writeLine(fmt::format("Player: {}, Mode: {}", kPlayerTable.name(player), modeName));
  writeLine(kBanner);
  writeLine(fmt::format("Hand: {} cards", handSize));
  writeLine(fmt::format("Flow: {}/{}", flow, maxFlow));
  writeLine(fmt::format("Units on board: {}", ownUnits));
}

void AIDecisionLogger::logTurnEnd() {
  if (!isEnabled(AILogLevel::normal)) return;
  writeLine(kBanner);
  writeLine("TURN COMPLETE");
  writeLine(kBanner);
}

void AIDecisionLogger::logPhaseStart(std::string_view phaseName) {
  log(AILogLevel::normal, "--- {} Start ---", phaseName);
}

void AIDecisionLogger::logPhaseEnd() { log("--- Main Phase Actions Complete ---"); }

void AIDecisionLogger::logHandContents(std::span<const CardRef> hand) {
  if (!isEnabled(AILogLevel::normal)) return;
  writeLine("Hand contents:");
  for (std::size_t i = 0; i < hand.size(); ++i) {
    // Each entry is dereferenced unchecked, so the hand must hold no null card.
    const CardModel& card = *hand[i];
    writeLine(fmt::format("  [{}] {} ({}, cost: {})", i, card.name, card.type, card.cost));
  }
}

// Needs `chosen` to be a valid index into `options`; explainChoice checks that before calling.
void AIDecisionLogger::writeChoice(const log::Channel& channel, std::span<const ScoredOption> options,
                                   std::size_t chosen, std::string_view header) {
  const auto line = [&](std::string_view text) { channel.debug("{} {}", kTag, text); };
  if (isEnabled(AILogLevel::verbose)) {
    line(header);
    // Sorting pointers leaves the options in the caller's order, so `chosen` still points at the
    // right one afterwards. The stable sort keeps equal scores in the order they were weighed.
    std::vector<const ScoredOption*> bestFirst;
    bestFirst.reserve(options.size());
    for (const ScoredOption& option : options) bestFirst.push_back(&option);
    std::stable_sort(bestFirst.begin(), bestFirst.end(),
                     [](const ScoredOption* a, const ScoredOption* b) { return a->score > b->score; });
    for (const ScoredOption* option : bestFirst)
      line(fmt::format("  {} (score: {})", option->description, formatFixed(option->score, 1)));
  }
  const ScoredOption& pick = options[chosen];
  line(fmt::format("CHOSEN: {} (score: {})", pick.description, formatFixed(pick.score, 1)));
  std::vector<std::string> factors;
  // The test is on the exact value, so a factor of 0.04 is still listed, as "+0.0". When no factor
  // is left, the breakdown line is dropped.
  for (const auto& [name, value] : pick.breakdown)
    if (value != 0.0) factors.push_back(name + ": " + signedOneDecimal(value));
  if (!factors.empty()) line("  Breakdown: " + join(factors, ", "));
}

}  // namespace zv
