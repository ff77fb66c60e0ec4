/*
 * Holds the match screen's layout and display settings in memory and moves them to and from the
 * preferences. load fills the fields, the setters change them and notify listeners, and save
 * writes them back; setFullscreen is the one setter that saves by itself. The window switch and
 * the demo query must be installed before load if they are to affect it. The three shares of the
 * board row depend on each other: a change to one is taken from the other two, then the row is
 * scaled back towards its target sum.
 */
#include "config/ui_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

#include "core/log/log.h"
#include "core/platform/preferences.h"

namespace zv {
namespace {

constexpr std::string_view kInfoPanelKey = "ui_info_panel_percent";
constexpr std::string_view kBoardKey = "ui_board_percent";
constexpr std::string_view kPlayerPanelKey = "ui_player_panel_percent";
constexpr std::string_view kActionPanelWidthKey = "ui_action_panel_width";
constexpr std::string_view kGameAreaKey = "ui_game_area_percent";
constexpr std::string_view kHandAreaKey = "ui_hand_area_percent";
constexpr std::string_view kLockAspectKey = "ui_lock_aspect_ratio";
constexpr std::string_view kBoardWidthKey = "ui_board_width_percent";
constexpr std::string_view kBoardHeightKey = "ui_board_height_percent";
constexpr std::string_view kPresetKey = "ui_preset";
constexpr std::string_view kStreamCursorKey = "ui_stream_cursor_enabled";
constexpr std::string_view kCursorStyleKey = "ui_cursor_style";
constexpr std::string_view kFullscreenKey = "ui_fullscreen";

// One preset's layout: the three shares of the board row, the action panel's width, and the split
// between game area and hand. The board value also becomes the board's own width and height.
struct PresetRow {
  UIPreset preset;
  double info;
  double board;
  double player;
  double actionWidth;
  double gameArea;
  double hand;
};

// Applied as listed: the board rows of these presets do not all add up to 85, by design.
constexpr std::array<PresetRow, 5> kPresets{{
    {UIPreset::balanced, 17.5, 50, 17.5, 200, 84, 16},
    {UIPreset::boardFocus, 10, 70, 10, 160, 80, 20},
    {UIPreset::cardFocus, 18, 50, 12, 200, 65, 35},
    {UIPreset::streamerMode, 12, 50, 23, 200, 75, 25},
    {UIPreset::competitive, 8, 72, 8, 140, 78, 22},
}};

std::unique_ptr<UISettings>& uiSettingsSlot() {
  static std::unique_ptr<UISettings> settings;
  return settings;
}

}  // namespace

UISettings& UISettings::instance() {
  auto& settings = uiSettingsSlot();
  if (!settings) settings = std::make_unique<UISettings>();
  return *settings;
}

// Destroys the former instance, so references taken from instance() before this call are no longer
// valid.
void UISettings::resetInstance() { uiSettingsSlot() = std::make_unique<UISettings>(); }

int UISettings::flexOf(double percent) { return static_cast<int>(std::lround(percent * 10)); }

Task<void> UISettings::load() {
  try {
    _defaults = UISettingsDefaults::forCurrentMode();
    const auto& prefs = Preferences::instance();
    // A stored value is held to the range its setter allows, as if the player had dragged it
    // there; one that is not a number at all (NaN) gives the default.
    const auto stored = [&prefs](std::string_view key, double fallback, double low, double high) {
      const double value = prefs.getDouble(key).value_or(fallback);
      return std::isnan(value) ? fallback : std::clamp(value, low, high);
    };
    _infoPanelPercent = stored(kInfoPanelKey, _defaults.infoPanelPercent, kMinSidePanelPercent, kMaxSidePanelPercent);
    _boardPercent = stored(kBoardKey, _defaults.boardPercent, kMinBoardPercent, kMaxBoardPercent);
    _playerPanelPercent =
        stored(kPlayerPanelKey, _defaults.playerPanelPercent, kMinSidePanelPercent, kMaxSidePanelPercent);
    _actionPanelWidth =
        stored(kActionPanelWidthKey, _defaults.actionPanelWidth, kMinActionPanelWidth, kMaxActionPanelWidth);
    _gameAreaPercent = stored(kGameAreaKey, _defaults.gameAreaPercent, kMinGameAreaPercent, kMaxGameAreaPercent);
    _handAreaPercent = stored(kHandAreaKey, _defaults.handAreaPercent, kMinHandAreaPercent, kMaxHandAreaPercent);
    _lockAspectRatio = prefs.getBool(kLockAspectKey).value_or(_defaults.lockAspectRatio);
    _boardWidthPercent = stored(kBoardWidthKey, _defaults.boardWidthPercent, kMinBoardPercent, kMaxBoardPercent);
    _boardHeightPercent = stored(kBoardHeightKey, _defaults.boardHeightPercent, kMinBoardPercent, kMaxBoardPercent);
    // The upper bound is the index of the last enumerator, so the cast stays inside the enum: a
    // stored 9 becomes custom (5), and a missing key gives balanced (0). A preset added to
    // UIPreset needs a higher bound here.
    const auto presetIndex = std::clamp<std::int64_t>(prefs.getInt(kPresetKey).value_or(0), 0, 5);
    _preset = static_cast<UIPreset>(presetIndex);
    _streamCursorEnabled = prefs.getBool(kStreamCursorKey).value_or(_defaults.streamCursorEnabled);
    // Held to the four cursor styles in the same way; 3 is diamond.
    const auto cursorIndex = std::clamp<std::int64_t>(
        prefs.getInt(kCursorStyleKey).value_or(static_cast<std::int64_t>(_defaults.cursorStyle)), 0, 3);
    _cursorStyle = static_cast<CursorStyle>(cursorIndex);
    _fullscreen = prefs.getBool(kFullscreenKey).value_or(_defaults.fullscreen);

    if (_fullscreen) co_await setWindowFullScreen(true);
    // Demo machines are shared at shows: a stream cursor left on by one visitor stays off for the
    // next, without touching what is stored.
    if (_isDemo && _isDemo()) {
      _streamCursorEnabled = false;
      _cursorStyle = CursorStyle::arrow;
    }
    notifyListeners();
  } catch (const std::exception& e) {
    log::warning("[UISettings] Failed to load: {}", e.what());
  }
}

// The first write that throws ends the run, so the keys after it are not written in that call.
Task<bool> UISettings::save() {
  try {
    auto& prefs = Preferences::instance();
    prefs.setDouble(kInfoPanelKey, _infoPanelPercent);
    prefs.setDouble(kBoardKey, _boardPercent);
    prefs.setDouble(kPlayerPanelKey, _playerPanelPercent);
    prefs.setDouble(kActionPanelWidthKey, _actionPanelWidth);
    prefs.setDouble(kGameAreaKey, _gameAreaPercent);
    prefs.setDouble(kHandAreaKey, _handAreaPercent);
    prefs.setBool(kLockAspectKey, _lockAspectRatio);
    prefs.setDouble(kBoardWidthKey, _boardWidthPercent);
    prefs.setDouble(kBoardHeightKey, _boardHeightPercent);
    prefs.setInt(kPresetKey, static_cast<std::int64_t>(_preset));
    prefs.setBool(kFullscreenKey, _fullscreen);
    prefs.setBool(kStreamCursorKey, _streamCursorEnabled);
    prefs.setInt(kCursorStyleKey, static_cast<std::int64_t>(_cursorStyle));
  } catch (const std::exception& e) {
    log::warning("[UISettings] Failed to save: {}", e.what());
    co_return false;
  }
  co_return true;
}

void UISettings::applyPreset(UIPreset preset) {
  const auto row = std::find_if(kPresets.begin(), kPresets.end(), [&](const auto& r) { return r.preset == preset; });
  if (row == kPresets.end()) return;  // custom is a state, not a layout
  _infoPanelPercent = row->info;
  _boardPercent = row->board;
  _playerPanelPercent = row->player;
  _actionPanelWidth = row->actionWidth;
  _gameAreaPercent = row->gameArea;
  _handAreaPercent = row->hand;
  _boardWidthPercent = row->board;
  _boardHeightPercent = row->board;
  _lockAspectRatio = true;
  _preset = preset;
  notifyListeners();
}

// A positive d shrinks the other two, a negative one grows them. When the info panel goes from
// 17.5 to 20.2 in the balanced layout, d is 2.7 and the others sum to 67.5: the board gives 2 and
// becomes 48, the player panel gives 0.7 and becomes 16.8, and the row still adds up to 85.
void UISettings::shiftOthers(double d, double& first, double firstMin, double firstMax, double& second,
                             double secondMin, double secondMax) {
  const double firstBefore = first;
  const double secondBefore = second;
  const double s = firstBefore + secondBefore;
  if (s <= 0) return;
  first = std::clamp(firstBefore - d * firstBefore / s, firstMin, firstMax);
  second = std::clamp(secondBefore - d * secondBefore / s, secondMin, secondMax);
}

void UISettings::setInfoPanelPercent(double value) {
  // std::clamp passes NaN through and the test for a small change would not stop it, so NaN would
  // spread into the other two shares.
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinSidePanelPercent, kMaxSidePanelPercent);
  const double d = v - _infoPanelPercent;
  if (std::abs(d) < 0.1) return;
  shiftOthers(d, _boardPercent, kMinBoardPercent, kMaxBoardPercent, _playerPanelPercent, kMinSidePanelPercent,
              kMaxSidePanelPercent);
  _infoPanelPercent = v;
  // A limit can keep the others from giving way in full, and a preset's row may not start at 85,
  // so the sum is checked after every change.
  normalizeHorizontal();
  markCustomAndNotify();
}

void UISettings::setPlayerPanelPercent(double value) {
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinSidePanelPercent, kMaxSidePanelPercent);
  const double d = v - _playerPanelPercent;
  if (std::abs(d) < 0.1) return;
  shiftOthers(d, _boardPercent, kMinBoardPercent, kMaxBoardPercent, _infoPanelPercent, kMinSidePanelPercent,
              kMaxSidePanelPercent);
  _playerPanelPercent = v;
  normalizeHorizontal();
  markCustomAndNotify();
}

void UISettings::setBoardPercent(double value) {
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinBoardPercent, kMaxBoardPercent);
  const double d = v - _boardPercent;
  if (std::abs(d) < 0.1) return;
  shiftOthers(d, _infoPanelPercent, kMinSidePanelPercent, kMaxSidePanelPercent, _playerPanelPercent,
              kMinSidePanelPercent, kMaxSidePanelPercent);
  _boardPercent = v;
  if (_lockAspectRatio) {
    _boardWidthPercent = v;
    _boardHeightPercent = v;
  }
  normalizeHorizontal();
  markCustomAndNotify();
}

// The share just set is scaled too. Setting the info panel to 12 in boardFocus (10, 70, 10) first
// gives 12, 68.25 and 9.75, a sum of 90; the factor 85 / 90 then makes them about 11.33, 64.46 and
// 9.21. Limits apply after scaling, so a share held at its limit can leave the sum away from 85.
void UISettings::normalizeHorizontal() {
  const double total = _infoPanelPercent + _boardPercent + _playerPanelPercent;
  if (std::abs(total - kHorizontalTarget) <= 1 || total <= 0) return;
  const double k = kHorizontalTarget / total;
  _infoPanelPercent = std::clamp(_infoPanelPercent * k, kMinSidePanelPercent, kMaxSidePanelPercent);
  _boardPercent = std::clamp(_boardPercent * k, kMinBoardPercent, kMaxBoardPercent);
  _playerPanelPercent = std::clamp(_playerPanelPercent * k, kMinSidePanelPercent, kMaxSidePanelPercent);
}

// A layout changed by hand no longer counts as a named preset, even if its values happen to equal
// one.
void UISettings::markCustomAndNotify() {
  _preset = UIPreset::custom;
  notifyListeners();
}

// Works only with the lock off. The new width also becomes the board's share of the row, and the
// side panels give way through scaling alone: 60 in the balanced layout makes the row 95, which
// scales to about 15.66, 53.68 and 15.66, while the stored width stays 60.
void UISettings::setBoardWidthPercent(double value) {
  if (_lockAspectRatio || std::isnan(value)) return;
  const double v = std::clamp(value, kMinBoardPercent, kMaxBoardPercent);
  if (std::abs(v - _boardWidthPercent) < 0.1) return;
  _boardWidthPercent = v;
  _boardPercent = v;
  normalizeHorizontal();
  markCustomAndNotify();
}

// Height takes no share of the row, so the other panels stay as they are.
void UISettings::setBoardHeightPercent(double value) {
  if (_lockAspectRatio || std::isnan(value)) return;
  const double v = std::clamp(value, kMinBoardPercent, kMaxBoardPercent);
  if (std::abs(v - _boardHeightPercent) < 0.1) return;
  _boardHeightPercent = v;
  markCustomAndNotify();
}

void UISettings::setLockAspectRatio(bool on) {
  if (on == _lockAspectRatio) return;
  _lockAspectRatio = on;
  if (on) {
    // Both sides restart from the board's row share, so turning the lock on discards a width and
    // height set separately.
    _boardWidthPercent = _boardPercent;
    _boardHeightPercent = _boardPercent;
  }
  markCustomAndNotify();
}

void UISettings::setGameAreaPercent(double value) {
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinGameAreaPercent, kMaxGameAreaPercent);
  if (std::abs(v - _gameAreaPercent) < 0.1) return;
  _gameAreaPercent = v;
  // The two ranges mirror each other, 60 to 85 against 15 to 40, so the complement needs no clamp
  // of its own: 90 is held to 85 and gives the hand 15. Changing one range means changing the
  // other.
  _handAreaPercent = 100 - v;
  markCustomAndNotify();
}

void UISettings::setHandAreaPercent(double value) {
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinHandAreaPercent, kMaxHandAreaPercent);
  if (std::abs(v - _handAreaPercent) < 0.1) return;
  _handAreaPercent = v;
  _gameAreaPercent = 100 - v;
  markCustomAndNotify();
}

void UISettings::setActionPanelWidth(double value) {
  if (std::isnan(value)) return;
  const double v = std::clamp(value, kMinActionPanelWidth, kMaxActionPanelWidth);
  if (std::abs(v - _actionPanelWidth) < 1) return;
  _actionPanelWidth = v;
  markCustomAndNotify();
}

// The cursor is no part of a preset, so the preset name stays as it is.
void UISettings::setCursorStyle(CursorStyle style) {
  if (style == _cursorStyle) return;
  _cursorStyle = style;
  notifyListeners();
}

void UISettings::setStreamCursorEnabled(bool on) {
  if (on == _streamCursorEnabled) return;
  _streamCursorEnabled = on;
  notifyListeners();
}

Task<void> UISettings::setFullscreen(bool on) {
  if (on == _fullscreen) co_return;
  try {
    co_await setWindowFullScreen(on);
    // Changed only after the switch succeeds: if it throws, neither the flag nor the stored value
    // moves. Setting it before the pause lets a toggle during that time see the new state.
    _fullscreen = on;
    co_await save();
    if (_scheduler != nullptr) co_await _scheduler->delay(kFullscreenSettleMs);
    notifyListeners();
  } catch (const std::exception& e) {
    log::warning("[UISettings] Failed to toggle fullscreen: {}", e.what());
    log::warning("[UISettings] Stack trace: (not recorded)");
  }
}

Task<void> UISettings::setWindowFullScreen(bool on) {
  // Without a window switch installed this does nothing, and callers go on as if it had worked. An
  // exception from the switch reaches the caller.
  if (_windowSwitch) co_await _windowSwitch(on);
}

}  // namespace zv
