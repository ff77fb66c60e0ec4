/*
 * Keeps the process's app mode in one static value and derives the display name and version suffix
 * from it. The value starts as debug, `initialize` replaces it with the parsed build setting, and
 * `reset` restores debug. Anything read before `initialize` therefore sees debug.
 */
#include "config/app_mode_config.h"

#include "config/build_settings.h"
#include "core/text/text_utils.h"

namespace zv {
namespace {

AppMode& currentMode() {
  static AppMode mode = AppMode::debug;
  return mode;
}

}  // namespace

void AppModeConfig::initialize() { currentMode() = parse(BuildSettings::instance().appMode); }

AppMode AppModeConfig::parse(std::string_view text) {
  const auto lower = toLowerAscii(text);
  if (lower == "demo") return AppMode::demo;
  if (lower == "release" || lower == "regular") return AppMode::release;
  return AppMode::debug;
}

AppMode AppModeConfig::current() { return currentMode(); }

std::string_view AppModeConfig::displayName() {
  switch (current()) {
    case AppMode::demo:
      return "Demo";
    case AppMode::release:
      return "Release";
    case AppMode::debug:
      break;
  }
  // Debug breaks out of the switch to reach this return, so every path yields a text.
  return "Debug";
}

std::string_view AppModeConfig::versionSuffix() {
  switch (current()) {
    case AppMode::demo:
      return "-demo";
    case AppMode::release:
      return "";
    case AppMode::debug:
      break;
  }
  return "-debug";
}

void AppModeConfig::reset() { currentMode() = AppMode::debug; }

}  // namespace zv
