#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zv {

class ConfirmDialog;
class DebugSectionWidget;
class FrameTicker;
class GameStatusPanel;
class HostPanelButton;
class InlineActionLogWidget;
class TributeSelectionPanel;
class UnifiedGameController;

// The three size classes of a host's side panel, from the space the match screen gives it: the
// scales shrink texts and gaps, narrow panels use short labels, short ones drop the divider and
// the battle hint, very short ones the developer section.
struct ActionPanelSize {
  double widthScale = 1.0;
  double heightScale = 1.0;
  bool narrow = false;
  bool isShort = false;
  bool veryShort = false;

  static ActionPanelSize of(QSize size);
};

// The side panel of the match against the computer: the turn status, END TURN in the human's main
// phase, the human unit whose battle turn runs, the match log, the developer section, New Game and
// Back to Menu, which asks first while the match still runs. While a tribute summon waits for its
// sacrifices the tribute panel takes the whole panel's place. It keeps no state: every `refresh`
// reads the controller again.
class DebugGameplayActionPanel final : public QWidget {
  Q_OBJECT

 public:
  // The controller and the frame ticker outlive the panel.
  DebugGameplayActionPanel(UnifiedGameController& controller, FrameTicker& frames, std::function<void()> onNewGame,
                           std::function<void()> onBack, QWidget* parent = nullptr);

  void refresh();

  const ActionPanelSize& size() const { return _size; }
  bool isShowingTribute() const;
  GameStatusPanel* statusPanel() const { return _status; }
  QWidget* statusDivider() const { return _statusDivider; }
  HostPanelButton* endTurnButton() const { return _endTurn; }
  QWidget* battleUnitBox() const { return _battleBox; }
  QString battleUnitText() const;
  QLabel* battleHint() const { return _battleHint; }
  InlineActionLogWidget* actionLog() const { return _log; }
  DebugSectionWidget* debugSection() const { return _debug; }
  HostPanelButton* newGameButton() const { return _newGame; }
  HostPanelButton* backButton() const { return _back; }
  TributeSelectionPanel* tributePanel() const { return _tribute; }
  QWidget* actionColumn() const { return _actionColumn; }
  // The open "Leave this match?" question; null when none is open.
  ConfirmDialog* leaveDialog() const;

  // The inset on every side at a width scale.
  static int insetFor(double widthScale);
  // The developer section's height at a height scale.
  static int debugSectionHeightFor(double heightScale);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  // Back to Menu: at once when the match is over, otherwise after the player confirms.
  void askToLeave();

  UnifiedGameController& _controller;
  std::function<void()> _onNewGame;
  std::function<void()> _onBack;
  ActionPanelSize _size;

  QWidget* _actionColumn = nullptr;
  QVBoxLayout* _column = nullptr;
  GameStatusPanel* _status = nullptr;
  QWidget* _statusGap = nullptr;
  QWidget* _statusDivider = nullptr;
  HostPanelButton* _endTurn = nullptr;
  QWidget* _battleBox = nullptr;
  QLabel* _battleName = nullptr;
  QLabel* _battleHint = nullptr;
  InlineActionLogWidget* _log = nullptr;
  QWidget* _bottomDivider = nullptr;
  DebugSectionWidget* _debug = nullptr;
  HostPanelButton* _newGame = nullptr;
  HostPanelButton* _back = nullptr;
  TributeSelectionPanel* _tribute = nullptr;
  QPointer<ConfirmDialog> _leaveDialog;
};

}  // namespace zv
