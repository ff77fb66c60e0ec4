/*
 * Turns build settings and the spectator's picks into the description of a
 * computer-versus-computer match, and copies the process log into that match's battle log.
 * openingChoices makes the first picks, _resolvePersonality settles one side from them, and
 * matchConfig packs two settled sides with the speed and restart choice. runSetup works on a
 * controller that already holds its game state. The free functions share one piece of state, the
 * auto-launch flag, which lasts as long as the process; the log capture keeps its own sink and
 * registration handle.
 */
#include "match_setup/ai_vs_ai_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "config/build_settings.h"
#include "config/launch_config.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/unified/unified_game_controller.h"

namespace zv {

namespace ai_vs_ai {

namespace {

// The process-wide auto-launch-done flag: off at program start, set by the first auto-launch.
bool& autoLaunchDone() {
  static bool done = false;
  return done;
}

// Null comes back only for an empty list. Entries are dereferenced unchecked, so the list must
// hold no null.
AIPersonalityRef firstWithId(const std::vector<AIPersonalityRef>& list, std::string_view id) {
  const auto it = std::find_if(list.begin(), list.end(),
                               [id](const AIPersonalityRef& personality) { return personality->id == id; });
  if (it != list.end()) return *it;
  return list.empty() ? nullptr : list.front();
}

std::string flagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace

std::optional<SpectatorVisionMode> _parseVisionMode(std::string_view text) {
  const std::string lower = toLowerAscii(text);
  if (lower == "show-all" || lower == "showall" || lower == "all") return SpectatorVisionMode::showAll;
  if (lower == "p1" || lower == "player1" || lower == "player1vision") return SpectatorVisionMode::player1Vision;
  if (lower == "p2" || lower == "player2" || lower == "player2vision") return SpectatorVisionMode::player2Vision;
  return std::nullopt;
}

std::optional<double> parseGameSpeed(std::string_view text) {
  text = trimWhitespace(text);
  // std::from_chars takes no leading plus, so one is dropped here: "+1.5" reads as 1.5, while "+"
  // alone is left empty and gives none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The end check refuses trailing text such as "2x". from_chars also reads "inf" and "nan", and
  // NaN would pass the `<= 0` test, hence the finite check.
  if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

AIvsAIChoices openingChoices(std::vector<AIPersonalityRef> enabled, const BuildSettings& build) {
  AIvsAIChoices choices;
  // From here on the list has an entry, so both lookups below find a personality even when neither
  // preferred id is present.
  if (enabled.empty()) enabled.push_back(std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality()));
  choices.personalities = std::move(enabled);
  choices.player1 = firstWithId(choices.personalities, kAIvsAIPlayer1PersonalityId);
  choices.player2 = firstWithId(choices.personalities, kAIvsAIPlayer2PersonalityId);
  if (LaunchConfig::isTruthy(build.aiRandomP1)) choices.randomPlayer1 = true;
  if (LaunchConfig::isTruthy(build.aiRandomP2)) choices.randomPlayer2 = true;
  if (const auto speed = parseGameSpeed(build.aiGameSpeed)) choices.gameSpeed = *speed;
  if (LaunchConfig::isTruthy(build.aiAutoRestart)) choices.autoRestart = true;
  if (const auto vision = _parseVisionMode(build.aiVision)) choices.visionMode = *vision;
  return choices;
}

bool isAutoLaunchRequested(const BuildSettings& build) {
  if (LaunchConfig::isTruthy(build.aiAutoLaunch)) return true;
  const std::vector<std::string> flags = LaunchConfig::parseFlags(build.launchFlags);
  if (std::find(flags.begin(), flags.end(), kAIvsAIAutoLaunchFlag) != flags.end()) return true;
  const Json vars = LaunchConfig::parseVars(build.launchVars);
  const auto it = vars.find(std::string(kAIvsAIAutoLaunchFlag));
  // Only a JSON number counts: 1 switches it on, while 0, a string or a boolean does not.
  return it != vars.end() && it->is_number() && it->get<double>() != 0;
}

// The call itself spends the claim, whether or not a match follows: exchange returns the old false
// once, then true.
bool claimAutoLaunch() { return !std::exchange(autoLaunchDone(), true); }

void resetAutoLaunchForTesting() { autoLaunchDone() = false; }

std::string decimalText(double value) {
  std::string text = fmt::format("{}", value);
  // A whole number formats without a point, so 1 becomes "1.0". Text with an exponent, "inf" and
  // "nan" contain one of these letters and stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string autoLaunchLine(const AIvsAIChoices& choices) {
  return fmt::format("[AIvsAI] Auto-launching: p1={} p2={} randomP1={} randomP2={} speed={}x autoRestart={} vision={}",
                     choices.player1 ? choices.player1->id : std::string(),
                     choices.player2 ? choices.player2->id : std::string(), flagText(choices.randomPlayer1),
                     flagText(choices.randomPlayer2), decimalText(choices.gameSpeed), flagText(choices.autoRestart),
                     kSpectatorVisionModeTable.name(choices.visionMode));
}

AIPersonalityRef _resolvePersonality(bool random, const AIPersonalityRef& chosen,
                                     const std::vector<AIPersonalityRef>& personalities, Random& chance) {
  // The random flag outranks the chosen personality, and the empty check keeps the draw from
  // running without candidates. Sides are drawn independently, so both may get the same one.
  if (random && !personalities.empty())
    return personalities[static_cast<std::size_t>(chance.nextInt(static_cast<std::int64_t>(personalities.size())))];
  if (chosen != nullptr) return chosen;
  return personalities.empty() ? nullptr : personalities.front();
}

GameModeConfig matchConfig(const AIvsAIChoices& choices, AIPersonalityRef player1, AIPersonalityRef player2) {
  return game_modes::aiVsAi(choices.autoRestart, std::move(player1), std::move(player2), choices.gameSpeed);
}

double multiplierForSpeedStop(double stop) { return 1.0 / stop; }

double nearestSpeedStop(double multiplier) {
  // A multiplier of 0 or less has no usable reciprocal and counts as the fastest stop, 4.0.
  const double speed = multiplier > 0 ? 1.0 / multiplier : kAIvsAISpeedStops.back();
  double best = kAIvsAISpeedStops.front();
  // The strict comparison keeps the slower stop on a tie: multiplier 0.8 gives speed 1.25, midway
  // between 1.0 and 1.5, and the result is 1.0.
  for (const double stop : kAIvsAISpeedStops)
    if (std::abs(stop - speed) < std::abs(best - speed)) best = stop;
  return best;
}

std::string speedLabel(double multiplier) {
  const double speed = multiplier > 0 ? 1.0 / multiplier : kAIvsAISpeedStops.back();
  return fmt::format("{:.1f}x", speed);
}

std::string logStamp(std::int64_t epochMicros) {
  // "2026-01-01T09:05:03.007" holds the time of day from its twelfth character on.
  const std::string local = localIsoTimestamp(epochMicros);
  // Twelve characters end right after the milliseconds, giving "[09:05:03.007] ". substr throws if
  // the timestamp has fewer than eleven characters.
  return "[" + local.substr(11, 12) + "] ";
}

void runSetup(UnifiedGameController& controller) {
  if (controller.isDisposed || controller.gameManager == nullptr || controller.gameManager->gameState == nullptr)
    return;
  GameManager& engine = *controller.gameManager;
  engine.gameState->player1.hasUsedMulligan = true;
  engine.gameState->player2.hasUsedMulligan = true;
  controller.endMulliganPhase();
  // Asked only after the mulligan has ended, because that call may already have placed both sides.
  if (engine.isInSetup()) engine.setupExecutor->autoPlaceRemainingSides();
}

}  // namespace ai_vs_ai

// --- The capture -------------------------------------------------------------------------------------

class AIvsAILogCapture::Sink final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override {
    // The locked pointer keeps the match alive until its line is stored.
    const std::shared_ptr<UnifiedGameController> controller = held.lock();
    if (controller == nullptr || controller->isDisposed) return;
    controller->consoleLog.push_back(ai_vs_ai::logStamp(Clock::instance().epochMicros()) + std::string(line));
  }

  // Weak, so that the registered sink does not prolong the life of a match its screen has let go.
  std::weak_ptr<UnifiedGameController> held;
};

AIvsAILogCapture::AIvsAILogCapture() : _sink(std::make_shared<Sink>()) {}

AIvsAILogCapture::~AIvsAILogCapture() { release(); }

void AIvsAILogCapture::hold(const std::shared_ptr<UnifiedGameController>& controller) {
  _sink->held = controller;
  // Handle 0 means not registered. A second hold only swaps the target, so a line is not written
  // twice into the battle log.
  if (_handle == 0) _handle = log::Logger::instance().addSink(_sink);
}

void AIvsAILogCapture::release() {
  _sink->held.reset();
  // exchange zeroes the handle, so the destructor's release after an explicit one removes nothing
  // twice.
  if (_handle != 0) log::Logger::instance().removeSink(std::exchange(_handle, 0));
}

}  // namespace zv
