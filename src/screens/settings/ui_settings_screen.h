#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"

class QLabel;

namespace zv {

class FullscreenAware;
class Scheduler;
class SnackBar;
struct ScreenContext;

namespace settings_views {
class ChoiceChip;
class SettingsTile;
class TapPart;
class ToggleSwitch;
class TopBar;
class ValueSlider;
}  // namespace settings_views

// The colour legend of the layout editor: each slider and each preview panel in the colour of the
// region it sizes.
namespace layout_colors {
inline constexpr QRgb kInfoPanel = 0xFF2196F3;    // blue
inline constexpr QRgb kGameBoard = 0xFF4CAF50;    // green
inline constexpr QRgb kPlayerPanel = 0xFFF44336;  // red
inline constexpr QRgb kActionPanel = 0xFFFF9800;  // orange
inline constexpr QRgb kGameArea = 0xFF009688;     // teal
inline constexpr QRgb kHandArea = 0xFF9C27B0;     // purple
inline constexpr QRgb kBoardWidth = 0xFF8BC34A;   // light green
inline constexpr QRgb kBoardHeight = 0xFF1B5E20;  // dark green (green 900)
}  // namespace layout_colors

// One panel of the live preview: its label, its colour and, for the board row, its share.
struct LayoutPreviewPanel {
  QString label;
  QColor color;
  int weight = 0;  // the row's flex factor; 0 outside the row
  QRectF rect;     // inside the preview's border
};

// The live preview of the match screen's layout, worked out from the settings for a preview of
// inner size `inner`: the board row (info, board, players) over the hand, and the action panel
// beside both. The row's weights are the match screen's own flex factors.
struct LayoutPreview {
  static constexpr double kGap = 2;

  LayoutPreviewPanel info;
  LayoutPreviewPanel board;
  LayoutPreviewPanel players;
  LayoutPreviewPanel hand;
  LayoutPreviewPanel actions;
  double rowHeight = 0;
  double actionsWidth = 0;

  static LayoutPreview of(const UISettings& settings, QSizeF inner);
  std::array<const LayoutPreviewPanel*, 5> panels() const { return {&info, &board, &players, &hand, &actions}; }
};

// The full-screen editor of the match screen's layout: presets, the board row's shares, the action
// panel's width, the split between game area and hand, and the board's own shape, each applied at
// once to the shared layout settings (and so to every match screen), with a live preview. The
// settings reach the preferences on "Save Settings", and when the screen closes after any change.
class UISettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSliderGap = 16;
  static constexpr int kSectionGap = 24;
  static constexpr std::int64_t kMessageMs = 2000;

  explicit UISettingsScreen(ScreenContext& context, QWidget* parent = nullptr);
  UISettingsScreen(const UISettingsScreen&) = delete;  // its listeners and tasks point at it
  UISettingsScreen& operator=(const UISettingsScreen&) = delete;
  // Saves, without waiting, when anything changed since the last save.
  ~UISettingsScreen() override;

  // The description under the preset chips; none for custom.
  static std::optional<QString> presetDescription(UIPreset preset);
  // "200px", "17.5%": a value as its slider's chip shows it.
  static QString valueChipText(double value, std::string_view unit);

  bool hasChanges() const { return _hasChanges; }

  // "Reset to Default" and "Save Settings".
  void resetToDefault();
  Task<void> saveSettings();

  // One slider row of the editor.
  struct SliderRow {
    QWidget* row = nullptr;
    settings_views::ValueSlider* slider = nullptr;
    QString label;
    std::string_view unit;
    bool highlighted = false;
    QString chipText() const;
  };

  // The parts, for tests and the review pictures.
  settings_views::TopBar* topBar() const { return _topBar; }
  settings_views::TapPart* resetButton() const { return _resetButton; }
  settings_views::TapPart* saveButton() const { return _saveButton; }
  const std::vector<settings_views::ChoiceChip*>& presetChips() const { return _chips; }
  QLabel* presetDescriptionLabel() const { return _description; }
  const SliderRow& infoPanelRow() const { return _rows[0]; }
  const SliderRow& gameBoardRow() const { return _rows[1]; }
  const SliderRow& playerPanelRow() const { return _rows[2]; }
  const SliderRow& actionPanelRow() const { return _rows[3]; }
  const SliderRow& gameAreaRow() const { return _rows[4]; }
  const SliderRow& handAreaRow() const { return _rows[5]; }
  const SliderRow& boardWidthRow() const { return _rows[6]; }
  const SliderRow& boardHeightRow() const { return _rows[7]; }
  settings_views::SettingsTile* lockTile() const { return _lockTile; }
  settings_views::ToggleSwitch* lockSwitch() const { return _lockSwitch; }
  QWidget* preview() const { return _preview; }
  SnackBar* snackBar() const { return _snackBar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildParts();
  QWidget* buildLeftPane();
  QWidget* buildRightPane();
  QWidget* buildSection(std::string_view icon, const QString& title, const QString& subtitle, QWidget* body,
                        QWidget* parent);
  SliderRow makeSlider(const QString& label, QColor color, double minimum, double maximum, std::string_view unit,
                       bool highlighted, void (UISettings::*setter)(double));
  void onSettingsChanged();
  void refresh();
  // The board share the "Game Board" slider and the preview show: the board percent, which the
  // match screen's row shares out, whether or not the aspect is locked.
  double shownBoardPercent() const;

  Scheduler& _scheduler;
  UISettings& _settings;
  bool _hasChanges = false;

  settings_views::TopBar* _topBar = nullptr;
  settings_views::TapPart* _resetButton = nullptr;
  settings_views::TapPart* _saveButton = nullptr;
  std::vector<settings_views::ChoiceChip*> _chips;
  QLabel* _description = nullptr;
  std::array<SliderRow, 8> _rows{};
  settings_views::SettingsTile* _lockTile = nullptr;
  settings_views::ToggleSwitch* _lockSwitch = nullptr;
  QWidget* _boardShape = nullptr;
  QWidget* _preview = nullptr;
  SnackBar* _snackBar = nullptr;

  Subscription _listener;
  std::unique_ptr<FullscreenAware> _fullscreenAware;
  TaskScope _tasks;
};

}  // namespace zv
