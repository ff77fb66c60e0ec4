/*
 * Turns the build's launch texts into a start screen, a set of numeric variables and a list of
 * flags. One route table serves both steps of choosing the screen: parseLaunch looks a name up to
 * get a setting, and routeFor looks the setting up to get its route. The overloads without
 * arguments read the installed BuildSettings on each call, so replaced settings take effect at
 * once.
 */
#include "config/launch_config.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "config/build_settings.h"
#include "core/text/text_utils.h"

namespace zv {
namespace {

struct LaunchRoute {
  LaunchSetting setting;
  std::string_view route;
  std::string_view snakeName;
  std::string_view joinedName;
};

// defaultFlow has no row, so routeFor falls through to kDefaultRoute for it. A new setting needs a
// row here, or its name parses as defaultFlow.
constexpr LaunchRoute kRoutes[] = {
    {LaunchSetting::mainMenu, "/main-menu", "main_menu", "mainmenu"},
    {LaunchSetting::deckBuilder, "/deck-builder", "deck_builder", "deckbuilder"},
    {LaunchSetting::gameplay, "/gameplay", "gameplay", "gameplay"},
    {LaunchSetting::debugGameplay, "/debug-gameplay", "debug_gameplay", "debuggameplay"},
    {LaunchSetting::aiVsAi, "/ai-vs-ai", "ai_vs_ai", "aivsai"},
    {LaunchSetting::scenarioTest, "/scenario-test", "scenario_test", "scenariotest"},
    {LaunchSetting::onlineMode, "/online-mode", "online_mode", "onlinemode"},
    {LaunchSetting::storyMode, "/story-mode", "story_mode", "storymode"},
    {LaunchSetting::settings, "/settings", "settings", "settings"},
    {LaunchSetting::worldMapTest, "/world-map-test", "world_map_test", "worldmaptest"},
};

constexpr std::string_view kDefaultRoute = "/splash";

// The whole text as a number: an integer when it is one, else a finite real.
std::optional<Json> parseNumber(std::string_view text) {
  // std::from_chars does not accept a leading plus sign, so "+5" is cut to "5" first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  std::int64_t integer = 0;
  // The whole text must be used up: "12" stays an integer, while "1.5" stops at the point and is
  // read again as a real. An integer too large for 64 bits also becomes a real.
  if (auto [ptr, ec] = std::from_chars(text.data(), end, integer); ec == std::errc() && ptr == end) return integer;
  double real = 0;
  // std::from_chars reads "inf" and "nan" as numbers, so the finite check is what turns them away.
  if (auto [ptr, ec] = std::from_chars(text.data(), end, real); ec == std::errc() && ptr == end && std::isfinite(real))
    return real;
  return std::nullopt;
}

}  // namespace

LaunchSetting LaunchConfig::parseLaunch(std::string_view text) {
  const auto lower = toLowerAscii(text);
  for (const auto& entry : kRoutes)
    if (lower == entry.snakeName || lower == entry.joinedName) return entry.setting;
  return LaunchSetting::defaultFlow;
}

std::string_view LaunchConfig::routeFor(LaunchSetting setting) {
  for (const auto& entry : kRoutes)
    if (entry.setting == setting) return entry.route;
  return kDefaultRoute;
}

LaunchSetting LaunchConfig::current() { return parseLaunch(BuildSettings::instance().launch); }

std::string_view LaunchConfig::initialRoute() { return routeFor(current()); }

Json LaunchConfig::parseVars() { return parseVars(BuildSettings::instance().launchVars); }

// For "a=1, b = 2.5, c, d=x, a=3" the result is a = 3 and b = 2.5: c has no equals sign, d has no
// number, and a repeated name keeps its last value.
Json LaunchConfig::parseVars(std::string_view text) {
  Json vars = Json::object();
  for (auto piece : splitText(text, ',')) {
    piece = trimWhitespace(piece);
    if (piece.empty()) continue;
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const auto name = trimWhitespace(piece.substr(0, equals));
    auto value = parseNumber(trimWhitespace(piece.substr(equals + 1)));
    if (!value || name.empty()) continue;
    vars[std::string(name)] = std::move(*value);
  }
  return vars;
}

std::vector<std::string> LaunchConfig::parseFlags() { return parseFlags(BuildSettings::instance().launchFlags); }

std::vector<std::string> LaunchConfig::parseFlags(std::string_view text) {
  std::vector<std::string> flags;
  for (auto piece : splitText(text, ',')) {
    piece = trimWhitespace(piece);
    if (!piece.empty()) flags.emplace_back(piece);
  }
  return flags;
}

bool LaunchConfig::isTruthy(std::string_view text) {
  const auto lower = toLowerAscii(text);
  return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

}  // namespace zv
