#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "online/networked_side_panel_state.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class FrameTicker;
class GameStatusPanel;
class HostPanelButton;
class InlineActionLogWidget;
class TributeSelectionPanel;
class UnifiedGameController;

namespace networked_panel_views {
class PeerBadge;
class WaitingBox;
}  // namespace networked_panel_views

// The side panel of a networked match: the turn status, the peer's name, END TURN on this side's
// main phase (held while a cast unit or an ability waits for its tile), a waiting box on the
// opponent's, this side's acting unit in the battle phase, the match log and the way out. A tribute
// summon's choice takes the panel's place while it runs. It keeps nothing: every `refresh` reads
// the controller again.
class NetworkedSidePanel final : public QWidget {
  Q_OBJECT

 public:
  // The controller and the frame ticker outlive the panel. `onLeave` runs for "Disconnect".
  NetworkedSidePanel(UnifiedGameController& controller, FrameTicker& frames, std::function<void()> onLeave,
                     QWidget* parent = nullptr);

  void refresh();

  const NetworkedSidePanelState& panelState() const { return _state; }
  GameStatusPanel* statusPanel() const { return _status; }
  QWidget* statusDivider() const { return _divider; }
  QString peerName() const;
  HostPanelButton* endTurnButton() const { return _endTurn; }
  QWidget* waitingBox() const;
  QString waitingText() const;
  QWidget* battleUnitBox() const { return _battleBox; }
  QString battleUnitText() const;
  QLabel* battleHint() const { return _battleHint; }
  // The acting unit's seconds left, shown in its last ten.
  QLabel* battleClock() const { return _battleClock; }
  InlineActionLogWidget* actionLog() const { return _log; }
  HostPanelButton* leaveButton() const { return _leave; }
  TributeSelectionPanel* tributePanel() const { return _tribute; }
  bool isShowingTribute() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  UnifiedGameController& _controller;
  std::function<void()> _onLeave;
  NetworkedSidePanelState _state;

  QWidget* _column = nullptr;
  QVBoxLayout* _layout = nullptr;
  GameStatusPanel* _status = nullptr;
  QWidget* _divider = nullptr;
  networked_panel_views::PeerBadge* _peer = nullptr;
  HostPanelButton* _endTurn = nullptr;
  networked_panel_views::WaitingBox* _waiting = nullptr;
  QWidget* _battleBox = nullptr;
  QLabel* _battleName = nullptr;
  QLabel* _battleHint = nullptr;
  QLabel* _battleClock = nullptr;
  InlineActionLogWidget* _log = nullptr;
  HostPanelButton* _leave = nullptr;
  TributeSelectionPanel* _tribute = nullptr;
};

}  // namespace zv
