// The stored layout preferences, however a damaged or hand-edited preference file left them. The
// input is a JSON object of preference keys: integers are stored as integers, other numbers as
// reals, flags as flags, and the texts "nan", "inf" and "-inf" as those reals. Whatever is stored,
// the loaded layout lies inside every setting's range and its flex factors are sound.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "config/ui_settings.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/platform/preferences.h"
#include "fuzz_support.h"

namespace zv {
namespace {

void store(MemoryPreferences& prefs, const std::string& key, const Json& value) {
  if (value.is_boolean()) {
    prefs.setBool(key, value.get<bool>());
  } else if (const auto integer = value.is_number_integer() ? jsonAsInt(value) : std::nullopt) {
    prefs.setInt(key, *integer);
  } else if (value.is_number()) {
    prefs.setDouble(key, value.get<double>());
  } else if (value == "nan") {
    prefs.setDouble(key, std::numeric_limits<double>::quiet_NaN());
  } else if (value == "inf" || value == "-inf") {
    prefs.setDouble(key, (value == "inf" ? 1 : -1) * std::numeric_limits<double>::infinity());
  } else if (value.is_string()) {
    prefs.setString(key, value.get<std::string>());
  }
}

bool within(double value, double low, double high) { return value >= low && value <= high; }

void checkTheLayout(const UISettings& s) {
  using S = UISettings;
  fuzz::check(within(s.infoPanelPercent(), S::kMinSidePanelPercent, S::kMaxSidePanelPercent), "info panel range");
  fuzz::check(within(s.playerPanelPercent(), S::kMinSidePanelPercent, S::kMaxSidePanelPercent), "player panel range");
  fuzz::check(within(s.boardPercent(), S::kMinBoardPercent, S::kMaxBoardPercent), "board range");
  fuzz::check(within(s.boardWidthPercent(), S::kMinBoardPercent, S::kMaxBoardPercent), "board width range");
  fuzz::check(within(s.boardHeightPercent(), S::kMinBoardPercent, S::kMaxBoardPercent), "board height range");
  fuzz::check(within(s.actionPanelWidth(), S::kMinActionPanelWidth, S::kMaxActionPanelWidth), "action panel range");
  fuzz::check(within(s.gameAreaPercent(), S::kMinGameAreaPercent, S::kMaxGameAreaPercent), "game area range");
  fuzz::check(within(s.handAreaPercent(), S::kMinHandAreaPercent, S::kMaxHandAreaPercent), "hand area range");
  for (const int flex : {s.infoPanelFlex(), s.boardFlex(), s.playerPanelFlex(), s.gameAreaFlex(), s.handAreaFlex()})
    fuzz::check(flex > 0 && flex <= 1000, "a flex factor is a share of a thousand");
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zv::fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zv;
  const auto document = tryParseJson(fuzz::textOf(data, size));
  if (!document || !document->is_object()) return 0;
  auto prefs = std::make_shared<MemoryPreferences>();
  for (const auto& [key, value] : document->items()) store(*prefs, key, value);
  Preferences::setInstance(prefs);
  UISettings::resetInstance();
  VirtualScheduler scheduler;
  auto& settings = UISettings::instance();
  runToCompletion(scheduler, settings.load());
  checkTheLayout(settings);
  // The setters keep the layout inside the same ranges from there on.
  settings.setInfoPanelPercent(settings.infoPanelPercent() + 3);
  settings.setBoardPercent(settings.boardPercent() - 7);
  settings.setHandAreaPercent(settings.handAreaPercent() + 1);
  checkTheLayout(settings);
  runToCompletion(scheduler, settings.save());
  UISettings::resetInstance();
  Preferences::setInstance(nullptr);
  return 0;
}
