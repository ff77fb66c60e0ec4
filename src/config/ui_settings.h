#pragma once

#include <cstdint>
#include <functional>

#include "core/async/change_notifier.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/text/enum_table.h"

namespace zv {

// Stored in the preferences by index, in this order.
enum class UIPreset { balanced, boardFocus, cardFocus, streamerMode, competitive, custom };
inline constexpr auto kUIPresetTable =
    makeEnumTable<UIPreset>("UIPreset", std::array<std::pair<UIPreset, std::string_view>, 6>{{
                                            {UIPreset::balanced, "balanced"},
                                            {UIPreset::boardFocus, "boardFocus"},
                                            {UIPreset::cardFocus, "cardFocus"},
                                            {UIPreset::streamerMode, "streamerMode"},
                                            {UIPreset::competitive, "competitive"},
                                            {UIPreset::custom, "custom"},
                                        }});

// The shape of the stream cursor, stored by index in this order.
enum class CursorStyle { arrow, crosshair, dot, diamond };
inline constexpr auto kCursorStyleTable =
    makeEnumTable<CursorStyle>("CursorStyle", std::array<std::pair<CursorStyle, std::string_view>, 4>{{
                                                  {CursorStyle::arrow, "arrow"},
                                                  {CursorStyle::crosshair, "crosshair"},
                                                  {CursorStyle::dot, "dot"},
                                                  {CursorStyle::diamond, "diamond"},
                                              }});

// The values `load` gives to keys that were never stored. The same in every app mode.
struct UISettingsDefaults {
  double infoPanelPercent = 17.5;
  double boardPercent = 50;
  double playerPanelPercent = 17.5;
  double actionPanelWidth = 200;
  double gameAreaPercent = 84;
  double handAreaPercent = 16;
  bool lockAspectRatio = true;
  double boardWidthPercent = 50;
  double boardHeightPercent = 50;
  bool fullscreen = false;
  bool streamCursorEnabled = false;
  CursorStyle cursorStyle = CursorStyle::arrow;

  static UISettingsDefaults forCurrentMode() { return {}; }
};

// The match screen's layout (the board row split into info panel, board and player panels, the
// action panel width, the split between game area and hand, the board's own size) and three
// display settings, kept as thirteen preferences. Setters change memory only; screens call `save`.
class UISettings : public ChangeNotifier {
 public:
  // The platform side of a full-screen switch; may fail by throwing.
  using WindowSwitch = std::function<Task<void>(bool fullScreen)>;

  static constexpr double kMinSidePanelPercent = 8;
  static constexpr double kMaxSidePanelPercent = 25;
  static constexpr double kMinBoardPercent = 40;
  static constexpr double kMaxBoardPercent = 80;
  static constexpr double kMinGameAreaPercent = 60;
  static constexpr double kMaxGameAreaPercent = 85;
  static constexpr double kMinHandAreaPercent = 15;
  static constexpr double kMaxHandAreaPercent = 40;
  static constexpr double kMinActionPanelWidth = 120;
  static constexpr double kMaxActionPanelWidth = 300;
  static constexpr double kHorizontalTarget = 85;
  static constexpr std::int64_t kFullscreenSettleMs = 200;

  // App-only: the window's layout settings, read and changed by the screens on the app's thread.
  static UISettings& instance();
  // A fresh instance with construction values and no listeners (tests).
  static void resetInstance();

  // The window to switch and the scheduler that times the settle pause after a switch; without a
  // scheduler the pause is skipped.
  void setWindowSwitch(WindowSwitch windowSwitch) { _windowSwitch = std::move(windowSwitch); }
  void setScheduler(Scheduler* scheduler) { _scheduler = scheduler; }
  // Whether the app runs in the demo mode, where the stream cursor is always off after `load`.
  void setDemoModeQuery(std::function<bool()> isDemo) { _isDemo = std::move(isDemo); }

  Task<void> load();
  // Writes the thirteen keys; true when every one was written. A failing store is logged, never
  // raised, so a screen can say whether its "saved" happened.
  Task<bool> save();

  // Sets every layout value of the preset and turns the aspect lock on; custom does nothing.
  void applyPreset(UIPreset preset);
  void reset() { applyPreset(UIPreset::balanced); }

  void setInfoPanelPercent(double value);
  void setPlayerPanelPercent(double value);
  void setBoardPercent(double value);
  void setBoardWidthPercent(double value);
  void setBoardHeightPercent(double value);
  void setLockAspectRatio(bool on);
  void setGameAreaPercent(double value);
  void setHandAreaPercent(double value);
  void setActionPanelWidth(double value);

  void setCursorStyle(CursorStyle style);
  void setStreamCursorEnabled(bool on);
  // Switches the window, stores the flag, saves, and notifies after the window has settled.
  Task<void> setFullscreen(bool on);
  Task<void> toggleFullscreen() { return setFullscreen(!_fullscreen); }
  Task<void> setWindowFullScreen(bool on);

  // Flex factors of the match screen's rows: the percentage × 10, rounded.
  int infoPanelFlex() const { return flexOf(_infoPanelPercent); }
  int boardFlex() const { return flexOf(_boardPercent); }
  int playerPanelFlex() const { return flexOf(_playerPanelPercent); }
  int gameAreaFlex() const { return flexOf(_gameAreaPercent); }
  int handAreaFlex() const { return flexOf(_handAreaPercent); }

  const UISettingsDefaults& defaults() const { return _defaults; }
  double infoPanelPercent() const { return _infoPanelPercent; }
  double boardPercent() const { return _boardPercent; }
  double playerPanelPercent() const { return _playerPanelPercent; }
  double actionPanelWidth() const { return _actionPanelWidth; }
  double gameAreaPercent() const { return _gameAreaPercent; }
  double handAreaPercent() const { return _handAreaPercent; }
  bool lockAspectRatio() const { return _lockAspectRatio; }
  double boardWidthPercent() const { return _boardWidthPercent; }
  double boardHeightPercent() const { return _boardHeightPercent; }
  UIPreset preset() const { return _preset; }
  bool fullscreen() const { return _fullscreen; }
  bool streamCursorEnabled() const { return _streamCursorEnabled; }
  CursorStyle cursorStyle() const { return _cursorStyle; }

 private:
  static int flexOf(double percent);
  // Moves `d` out of the two other shares of the board row, in proportion to their sizes.
  void shiftOthers(double d, double& first, double firstMin, double firstMax, double& second, double secondMin,
                   double secondMax);
  // One proportional pass that pulls the board row back to a sum of 85 when it is off by more than 1.
  void normalizeHorizontal();
  void markCustomAndNotify();

  UISettingsDefaults _defaults;
  double _infoPanelPercent = 17.5;
  double _boardPercent = 50;
  double _playerPanelPercent = 17.5;
  double _actionPanelWidth = 200;
  double _gameAreaPercent = 84;
  double _handAreaPercent = 16;
  bool _lockAspectRatio = true;
  double _boardWidthPercent = 62;
  double _boardHeightPercent = 62;
  UIPreset _preset = UIPreset::balanced;
  bool _fullscreen = false;
  bool _streamCursorEnabled = false;
  CursorStyle _cursorStyle = CursorStyle::arrow;

  WindowSwitch _windowSwitch;
  Scheduler* _scheduler = nullptr;
  std::function<bool()> _isDemo;
};

}  // namespace zv
