#pragma once

#include <string_view>

#include "core/text/enum_table.h"

namespace zv {

enum class AppMode { debug, demo, release };

inline constexpr auto kAppModeTable = makeEnumTable<AppMode, 3>(
    "AppMode", {{{AppMode::debug, "debug"}, {AppMode::demo, "demo"}, {AppMode::release, "release"}}});

// The process's app mode, chosen when the program is built. It selects the main menu's content,
// the online service address and the demo-only behaviours; developer inputs (the auto-test login,
// developer card sync) are honoured only in debug.
class AppModeConfig {
 public:
  // Reads the build's app-mode text. Start-up calls it before anything reads the mode.
  static void initialize();
  // "demo" gives demo; "release" or "regular" give release; any other text gives debug (any case).
  static AppMode parse(std::string_view text);

  static AppMode current();
  static bool isDemo() { return current() == AppMode::demo; }
  static bool isRelease() { return current() == AppMode::release; }
  static bool isDebug() { return current() == AppMode::debug; }
  // The main menu's developer section.
  static bool showDebugSection() { return isDebug(); }
  // "Debug", "Demo" or "Release".
  static std::string_view displayName();
  // "-debug", "-demo" or "" for the main menu's version footer.
  static std::string_view versionSuffix();

  // Back to debug, as before initialize (tests).
  static void reset();
};

}  // namespace zv
