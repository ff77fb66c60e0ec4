#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random/random.h"
#include "game/ai/ai_personality.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/unified/game_mode_config.h"

namespace zv {

struct BuildSettings;
class UnifiedGameController;

// The personalities the spectator's setup page opens on; a list without one gives its first.
inline constexpr std::string_view kAIvsAIPlayer1PersonalityId = "arcana_11_justice";
inline constexpr std::string_view kAIvsAIPlayer2PersonalityId = "arcana_07_the_chariot";

// The stops of the setup page's game speed and of the spectator panel's animation speed: 0.5x to
// 4x in seven steps of a half.
inline constexpr std::array<double, 8> kAIvsAISpeedStops{0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};

// A launch flag and a launch variable that start the first match as the auto-launch switch does.
inline constexpr std::string_view kAIvsAIAutoLaunchFlag = "ai_auto_launch";

// What the spectator chose on the setup page, kept across new games and automatic restarts for as
// long as the screen lives.
struct AIvsAIChoices {
  // The enabled personalities, or the built-in default one alone.
  std::vector<AIPersonalityRef> personalities;
  AIPersonalityRef player1{};
  AIPersonalityRef player2{};
  bool randomPlayer1 = false;
  bool randomPlayer2 = false;
  // The overlays' speed factor of the match: 2 halves every overlay.
  double gameSpeed = 1.0;
  bool autoRestart = false;
  SpectatorVisionMode visionMode = SpectatorVisionMode::showAll;

  // START BATTLE can start a match.
  bool canStart() const { return player1 != nullptr && player2 != nullptr; }
};

// The Qt-free rules of the computer-versus-computer host.
namespace ai_vs_ai {

// "show-all", "showall", "all"; "p1", "player1", "player1vision"; "p2", "player2",
// "player2vision", in any case; anything else is none, which keeps the current mode.
std::optional<SpectatorVisionMode> _parseVisionMode(std::string_view text);

// A game speed setting: a decimal number above 0 (and finite); anything else is none.
std::optional<double> parseGameSpeed(std::string_view text);

// The setup page's first choices: the enabled personalities (the default one when there are none),
// player 1 on "arcana_11_justice" and player 2 on "arcana_07_the_chariot" (each the list's first
// without it), then the build's settings in order: random for player 1, random for player 2, the
// game speed, auto-restart and the spectator vision, each only when it is set to something it
// takes.
AIvsAIChoices openingChoices(std::vector<AIPersonalityRef> enabled, const BuildSettings& build);

// Any of the three auto-launch switches is on: the build's auto-launch switch, the launch flag
// "ai_auto_launch", or a launch variable "ai_auto_launch" other than 0.
bool isAutoLaunchRequested(const BuildSettings& build);
// Claims the one auto-launch of this program run: true the first time only.
bool claimAutoLaunch();
void resetAutoLaunchForTesting();

// A decimal with at least one digit after the point: 1.0, 0.5, 1.25.
std::string decimalText(double value);
// "[AIvsAI] Auto-launching: p1=<id> p2=<id> randomP1=<flag> randomP2=<flag> speed=<speed>x
// autoRestart=<flag> vision=<mode>".
std::string autoLaunchLine(const AIvsAIChoices& choices);

// The side's personality for one match: a uniform draw from the list when its random flag is on,
// else the chosen one, else the list's first.
AIPersonalityRef _resolvePersonality(bool random, const AIPersonalityRef& chosen,
                                     const std::vector<AIPersonalityRef>& personalities, Random& chance);
// The description of one match between the two resolved personalities.
GameModeConfig matchConfig(const AIvsAIChoices& choices, AIPersonalityRef player1, AIPersonalityRef player2);

// The spectator's speed stop s runs the match s times as fast: the animation multiplier is 1/s.
double multiplierForSpeedStop(double stop);
// The stop nearest to how fast a multiplier runs the match (1/m), for a multiplier set elsewhere.
double nearestSpeedStop(double multiplier);
// How fast the multiplier runs the match, as the panel labels it: "2.0x" for 0.5, "16.0x" for 0.0625.
std::string speedLabel(double multiplier);

// "[HH:MM:SS.mmm] " of that instant in local time.
std::string logStamp(std::int64_t epochMicros);

// The set-up of a match nobody plays, right after its initialisation: both mulligans marked used,
// the mulligan ended through the controller (the engine then places both computer sides), and a
// set-up still open finished by the engine's own placement of the sides not yet placed.
void runSetup(UnifiedGameController& controller);

}  // namespace ai_vs_ai

// While a spectator's screen holds a match, every line of the process log also goes, stamped with
// the local wall-clock time, into that match's battle log, which the result banner copies. One
// capture per screen: it never nests, it feeds only the match it holds now, and a match disposed
// of gets nothing more.
class AIvsAILogCapture {
 public:
  AIvsAILogCapture();
  AIvsAILogCapture(const AIvsAILogCapture&) = delete;  // one registration with the process log
  AIvsAILogCapture& operator=(const AIvsAILogCapture&) = delete;
  ~AIvsAILogCapture();

  // Feeds `controller` from now on, in place of the one held before.
  void hold(const std::shared_ptr<UnifiedGameController>& controller);
  // Stops feeding and leaves the process log.
  void release();
  bool isCapturing() const { return _handle != 0; }

 private:
  class Sink;
  std::shared_ptr<Sink> _sink;
  std::uint64_t _handle = 0;
};

}  // namespace zv
