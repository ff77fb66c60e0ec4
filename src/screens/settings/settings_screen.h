#pragma once

#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace zv {

class FullscreenAware;
class Localization;
class RouteTable;
class Scheduler;
struct ScreenContext;

namespace settings_views {
class SettingsTile;
class ToggleSwitch;
class TopBar;
class ValueSlider;
}  // namespace settings_views

// The game's settings: the three volumes and the master mute (through the audio service, which
// stores them at once), full screen, the stream cursor and its shape (through the layout settings,
// saved at once), the way into the panel layout editor, the account service's address, and the
// entries still to come, shown disabled. It follows every change of the layout settings, whoever
// made it (F11 included).
class SettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/settings";
  static constexpr int kVolumeDivisions = 20;
  static constexpr int kMaxContentWidth = 760;
  static constexpr int kSectionGap = 24;

  explicit SettingsScreen(ScreenContext& context, QWidget* parent = nullptr);
  SettingsScreen(const SettingsScreen&) = delete;  // its listeners and tasks point at it
  SettingsScreen& operator=(const SettingsScreen&) = delete;
  ~SettingsScreen() override;

  // Adds "/settings" to the route table.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // "62%": a volume as the sliders label it.
  static QString volumeLabel(double volume);

  // The copies of the layout settings the screen shows.
  bool fullscreenShown() const { return _fullscreen; }
  bool streamCursorShown() const { return _streamCursorEnabled; }
  CursorStyle cursorStyleShown() const { return _cursorStyle; }

  // The parts, for tests and the review pictures.
  settings_views::TopBar* topBar() const { return _topBar; }
  settings_views::SettingsTile* panelSizesTile() const { return _panelSizes; }
  settings_views::SettingsTile* masterVolumeTile() const { return _masterTile; }
  settings_views::SettingsTile* musicVolumeTile() const { return _musicTile; }
  settings_views::SettingsTile* sfxVolumeTile() const { return _sfxTile; }
  settings_views::ValueSlider* masterVolumeSlider() const { return _masterSlider; }
  settings_views::ValueSlider* musicVolumeSlider() const { return _musicSlider; }
  settings_views::ValueSlider* sfxVolumeSlider() const { return _sfxSlider; }
  settings_views::SettingsTile* muteTile() const { return _muteTile; }
  settings_views::ToggleSwitch* muteSwitch() const { return _muteSwitch; }
  settings_views::SettingsTile* fullscreenTile() const { return _fullscreenTile; }
  settings_views::ToggleSwitch* fullscreenSwitch() const { return _fullscreenSwitch; }
  // Null in the demo mode.
  settings_views::SettingsTile* streamCursorTile() const { return _streamCursorTile; }
  settings_views::ToggleSwitch* streamCursorSwitch() const { return _streamCursorSwitch; }
  settings_views::SettingsTile* cursorStyleTile() const { return _cursorStyleTile; }
  QComboBox* cursorStyleList() const { return _cursorStyleList; }
  // The entries still to come, in the list's order.
  const std::vector<settings_views::SettingsTile*>& placeholderTiles() const { return _placeholders; }
  QScrollArea* scrollArea() const { return _scroll; }

  // The full-screen change the switch and the tile make; runs on the screen's tasks.
  Task<void> toggleFullscreen(bool wanted);
  // The player chooses a cursor shape from the list.
  void chooseCursorStyle(CursorStyle style);
  // The player applies the account service field: an http(s) address is stored and used from now
  // on (a login held for the old address is logged out there), an empty field goes back to the
  // build's address, and anything else is refused with its reason beside the field, unsaved.
  // True when the field's text was taken.
  bool applyAccountServiceAddress(const QString& text);

  settings_views::SettingsTile* accountServiceTile() const { return _accountServiceTile; }
  QLineEdit* accountServiceField() const { return _accountServiceField; }
  QPushButton* accountServiceApplyButton() const { return _accountServiceApply; }
  // The line beside the field: the last refusal, or what the last change did.
  QString accountServiceMessage() const;
  bool isAccountServiceRefused() const { return _accountServiceRefused; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildParts();
  QWidget* buildContent();
  void copySettings();
  void refresh();
  void onSettingsChanged();
  void openPanelSizes();
  void setStreamCursor(bool on);
  void changeVolume(int channel, double value);
  void toggleMute();
  void showAccountService();
  void showAccountServiceMessage(const QString& text, bool refused);

  UISettings& _settings;
  const Localization& _texts;
  ScreenContext& _context;

  bool _fullscreen = false;
  bool _streamCursorEnabled = false;
  CursorStyle _cursorStyle = CursorStyle::arrow;

  settings_views::TopBar* _topBar = nullptr;
  QScrollArea* _scroll = nullptr;
  settings_views::SettingsTile* _panelSizes = nullptr;
  settings_views::SettingsTile* _masterTile = nullptr;
  settings_views::SettingsTile* _musicTile = nullptr;
  settings_views::SettingsTile* _sfxTile = nullptr;
  settings_views::ValueSlider* _masterSlider = nullptr;
  settings_views::ValueSlider* _musicSlider = nullptr;
  settings_views::ValueSlider* _sfxSlider = nullptr;
  settings_views::SettingsTile* _muteTile = nullptr;
  settings_views::ToggleSwitch* _muteSwitch = nullptr;
  settings_views::SettingsTile* _fullscreenTile = nullptr;
  settings_views::ToggleSwitch* _fullscreenSwitch = nullptr;
  settings_views::SettingsTile* _streamCursorTile = nullptr;
  settings_views::ToggleSwitch* _streamCursorSwitch = nullptr;
  QWidget* _streamCursorDivider = nullptr;
  settings_views::SettingsTile* _cursorStyleTile = nullptr;
  QWidget* _cursorStyleDivider = nullptr;
  QComboBox* _cursorStyleList = nullptr;
  std::vector<settings_views::SettingsTile*> _placeholders;
  settings_views::SettingsTile* _accountServiceTile = nullptr;
  QLineEdit* _accountServiceField = nullptr;
  QPushButton* _accountServiceApply = nullptr;
  QLabel* _accountServiceMessage = nullptr;
  bool _accountServiceRefused = false;

  Subscription _listener;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  TaskScope _tasks;
};

}  // namespace zv
