#pragma once

#include <QWidget>

#include <memory>

#include "online/lan_host_state.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zv {

class FullscreenAware;
class HostPanelButton;
struct NetworkSources;
struct ScreenContext;

namespace lan_views {
class Panel;
class TitleBar;
}  // namespace lan_views

// Opens a LAN game and waits for one player: a spinner while the host starts, its failure with a
// way back, or the waiting and connected views with the machine's addresses and the room id for a
// player who types the address. Once a player has joined, the networked match replaces this
// screen 500 ms later or at "Start Game", with the running host.
class LanHostScreen final : public QWidget {
  Q_OBJECT

 public:
  enum class View { starting, error, waiting, connected };

  // `context` and `network` outlive the screen.
  LanHostScreen(ScreenContext& context, NetworkSources& network, LanPlayerChoice choice, QWidget* parent = nullptr);
  LanHostScreen(const LanHostScreen&) = delete;  // its state calls back into it
  LanHostScreen& operator=(const LanHostScreen&) = delete;
  ~LanHostScreen() override;

  void back();

  LanHostState& state() { return *_state; }
  View view() const { return _view; }
  QString headline() const;
  QString joinedNameText() const;
  QString errorText() const;
  QStringList addressTexts() const;
  QString roomText() const;
  // The address lines reach only this machine, and the box says so.
  bool showsThisMachineOnly() const;
  HostPanelButton* startButton() const { return _startButton; }
  HostPanelButton* errorBackButton() const { return _errorBack; }
  lan_views::TitleBar* titleBar() const { return _titleBar; }

 private:
  void _rebuild();
  void _handOver(NetworkedMatchInputs inputs);
  QWidget* _buildStartingPage();
  QWidget* _buildErrorPage();
  QWidget* _buildWaitingPage();

  ScreenContext& _context;
  bool _mounted = true;
  View _view = View::starting;

  lan_views::TitleBar* _titleBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _startingPage = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _errorBack = nullptr;
  QWidget* _waitingPage = nullptr;
  QLabel* _stateIcon = nullptr;
  QLabel* _headline = nullptr;
  QLabel* _joinedName = nullptr;
  lan_views::Panel* _infoBox = nullptr;
  QVBoxLayout* _addressColumn = nullptr;
  std::vector<QLabel*> _addressLabels;
  QLabel* _thisMachineOnly = nullptr;
  QLabel* _room = nullptr;
  HostPanelButton* _startButton = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: it is closed first, before the widgets its callbacks reach.
  std::unique_ptr<LanHostState> _state;
};

}  // namespace zv
