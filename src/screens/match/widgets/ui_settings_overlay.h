#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "widgets/tap_area.h"

class QScrollArea;
class QVBoxLayout;

namespace zv {

class Scheduler;
class SnackBar;

namespace settings_views {
class ToggleSwitch;
class ValueSlider;
}  // namespace settings_views

// The small corner button of the match screen that opens the layout settings.
class UISettingsButton final : public TapArea {
 public:
  static constexpr int kSize = 36;
  // Its place on the match screen body: 8 from the top and 8 from the left.
  static constexpr QRect kPlace{8, 8, kSize, kSize};

  explicit UISettingsButton(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> _onTap;
};

// The panel the corner button opens over the right side of the match screen: layout presets and
// sliders for the regions' widths and heights. Every control writes the shared layout settings at
// once, so the screen behind re-lays out while the player drags. "Save" waits for the save; closing
// after any change saves without waiting.
class UISettingsOverlay final : public QWidget {
 public:
  static constexpr int kPanelWidth = 380;
  static constexpr int kPanelMargin = 16;
  static constexpr std::int64_t kNoticeMs = 2000;

  // One slider row as it shows now.
  struct SliderView {
    QString label;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    QString valueText;
    bool highlighted = false;
  };

  // `notices` shows "Reset to defaults", and "Settings saved" or "Failed to save settings" after a
  // save; it may be null.
  UISettingsOverlay(UISettings& settings, Scheduler& scheduler, SnackBar* notices, std::function<void()> onClose,
                    QWidget* parent = nullptr);
  UISettingsOverlay(const UISettingsOverlay&) = delete;  // its listener points at it
  UISettingsOverlay& operator=(const UISettingsOverlay&) = delete;
  // Stops listening; saves without waiting when anything changed.
  ~UISettingsOverlay() override;

  static QString presetLabel(UIPreset preset);
  // "17.5%" or, for "px", "200px".
  static QString valueText(double value, std::string_view unit);

  bool _hasChanges() const { return _changed; }
  // The sliders shown now, in order.
  std::vector<SliderView> sliders() const;
  std::vector<QString> presetChips() const;
  // The preset whose chip is selected.
  UIPreset selectedPreset() const { return _settings.preset(); }
  bool isAspectLocked() const { return _settings.lockAspectRatio(); }

  // What the controls do.
  void choosePreset(UIPreset preset);
  void setSlider(const QString& label, double value);
  void setAspectLock(bool on);
  void reset();
  Task<void> save();
  // What the veil and the close button do.
  void requestClose();

  QRect panelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void _onSettingsChanged();

  UISettings& _settings;
  Scheduler& _scheduler;
  QPointer<SnackBar> _notices;
  std::function<void()> _onClose;
  bool _changed = false;
  bool _pressedOnVeil = false;
  QWidget* _panel = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  // The controls, made once; their values follow the settings.
  std::vector<QWidget*> _chips;
  std::vector<QWidget*> _rows;
  QPointer<settings_views::ToggleSwitch> _lockSwitch;
  Subscription _listener;
  TaskScope _tasks;
};

}  // namespace zv
