#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/async/subscription.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class BoxShadowLayer;
class FrameTicker;
class GameStatusPanel;
class HostPanelButton;
class InlineActionLogWidget;
class StoryGameplayState;
class TributeSelectionPanel;
class UnifiedGameController;

// The side panel of a story battle: the turn status in story mode, END TURN in the player's main
// phase (with the tutorial's pulsing cyan glow while the story points at it), the player's unit
// whose battle turn runs, the match log and "Exit Story". While a tribute summon waits for its
// sacrifices the match host's tribute panel takes its place, so the summon can be confirmed or
// called off. It keeps no state: every `refresh` reads the controller and the visit again.
class StoryBattleActionPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kGlowCornerRadius = 12;

  // The controller, the frame ticker and the visit outlive the panel. `onEndTurn` is END TURN's
  // press (the glow off, then the turn ended); `onExit` opens the exit confirmation.
  StoryBattleActionPanel(UnifiedGameController& controller, StoryGameplayState& visit, FrameTicker& frames,
                         std::function<void()> onEndTurn, std::function<void()> onExit, QWidget* parent = nullptr);
  ~StoryBattleActionPanel() override;

  void refresh();

  GameStatusPanel* statusPanel() const { return _status; }
  HostPanelButton* endTurnButton() const { return _endTurn; }
  BoxShadowLayer* endTurnGlow() const;
  QWidget* battleUnitBox() const { return _battleBox; }
  // The unit's name while the box shows, else empty.
  QString battleUnitText() const;
  InlineActionLogWidget* actionLog() const { return _log; }
  HostPanelButton* exitButton() const { return _exit; }
  TributeSelectionPanel* tributePanel() const { return _tribute; }
  bool isShowingTribute() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _applyGlow();

  UnifiedGameController& _controller;
  StoryGameplayState& _visit;
  FrameTicker& _frames;
  std::function<void()> _onEndTurn;
  std::function<void()> _onExit;

  QWidget* _column = nullptr;
  QVBoxLayout* _layout = nullptr;
  GameStatusPanel* _status = nullptr;
  HostPanelButton* _endTurn = nullptr;
  QPointer<BoxShadowLayer> _glow;
  QWidget* _battleBox = nullptr;
  QLabel* _battleName = nullptr;
  QLabel* _battleHint = nullptr;
  InlineActionLogWidget* _log = nullptr;
  HostPanelButton* _exit = nullptr;
  TributeSelectionPanel* _tribute = nullptr;
  Subscription _glowFrames;
};

}  // namespace zv
