#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "core/async/subscription.h"

class QCheckBox;
class QLabel;

namespace zv {

class AnimationConfig;
class FrameTicker;
class GameStatusPanel;
class HostPanelButton;
class InlineActionLogWidget;
class SpectatorVisionToggle;
class UnifiedGameController;

namespace settings_views {
class ValueSlider;
}  // namespace settings_views

// The spectator's side panel of a match between two computers: the turn status, pause and resume
// with whether the match runs, the animation speed, the match log, whose sight the board shows, the
// debug overlay switch, New Game and Back to Menu. It keeps no state: every `refresh` reads the
// controller and the animation speed again.
class AIvsAIControlPanel final : public QWidget {
  Q_OBJECT

 public:
  // The controller, the frame ticker and the animation speed outlive the panel.
  AIvsAIControlPanel(UnifiedGameController& controller, FrameTicker& frames, AnimationConfig& animation,
                     std::function<void()> onNewGame, std::function<void()> onBack, QWidget* parent = nullptr);

  void refresh();

  // --- What the spectator does ---
  void togglePause();
  // The speed slider landed on `stop`: the match runs that many times as fast.
  void setSpeedStop(double stop);
  void setDebugOverlay(bool on);

  // --- What the panel shows ---
  GameStatusPanel* statusPanel() const { return _status; }
  HostPanelButton* pauseButton() const { return _pause; }
  // "PAUSED" or "RUNNING".
  QString runStateText() const;
  settings_views::ValueSlider* speedSlider() const { return _speed; }
  QString speedText() const;
  InlineActionLogWidget* actionLog() const { return _log; }
  SpectatorVisionToggle* visionToggle() const { return _vision; }
  QCheckBox* debugOverlayBox() const { return _debugOverlay; }
  HostPanelButton* newGameButton() const { return _newGame; }
  HostPanelButton* backButton() const { return _back; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UnifiedGameController& _controller;
  AnimationConfig& _animation;
  std::function<void()> _onNewGame;
  std::function<void()> _onBack;

  GameStatusPanel* _status = nullptr;
  HostPanelButton* _pause = nullptr;
  QLabel* _runState = nullptr;
  settings_views::ValueSlider* _speed = nullptr;
  QLabel* _speedValue = nullptr;
  InlineActionLogWidget* _log = nullptr;
  SpectatorVisionToggle* _vision = nullptr;
  QCheckBox* _debugOverlay = nullptr;
  HostPanelButton* _newGame = nullptr;
  HostPanelButton* _back = nullptr;
  Subscription _animationListener;
};

}  // namespace zv
