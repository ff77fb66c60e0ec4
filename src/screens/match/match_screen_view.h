#pragma once

#include <QWidget>

#include <functional>

#include "core/async/subscription.h"
#include "screens/match/widgets/unified_game_screen_body.h"

namespace zv {

class FrameTicker;
class GameBoardWidget;
class HandAreaWidget;
class InfoPanelWidget;
class PlayerPanelColumn;
class SnackBar;
class UISettings;
class UnifiedGameController;

// What the match screen is built on besides its controller; all of it outlives the view.
struct MatchScreenViewServices {
  FrameTicker& frames;
  UISettings& settings;
  // The host's notices (the result banner's copy, the layout settings' save); may be null.
  SnackBar* notices = nullptr;
  // The local player's avatar picture for the player panel; unset: none.
  std::function<QWidget*()> buildLocalAvatar;
};

// The shape of the board's cells, width over height: square while the layout settings lock the
// board's aspect, else the board width percent over the board height percent.
double matchViewCellShape(const UISettings& settings);

// The whole match screen over a running controller, as every host shows it: the shared body with
// its five regions filled (info panel, board, player panel, hand and the host's action panel) and
// its layers (selection popup, banners, overlays, the pre-battle intro), each bound to the
// controller's operations and re-read at every notification of the controller. It is built once
// the controller has been initialised: the parts hold its selection state.
class MatchScreenView final : public QWidget {
  Q_OBJECT

 public:
  // The controller outlives the view.
  MatchScreenView(UnifiedGameController& controller, MatchScreenViewServices services,
                  ActionPanelBuilder actionPanelBuilder, MatchScreenBodyOptions options = {},
                  QWidget* parent = nullptr);
  MatchScreenView(const MatchScreenView&) = delete;  // its parts point at it
  MatchScreenView& operator=(const MatchScreenView&) = delete;
  ~MatchScreenView() override;

  UnifiedGameScreenBody& body() const { return *_body; }
  UnifiedGameController& controller() const { return _controller; }
  // The region contents; null until built.
  GameBoardWidget* board() const { return _board; }
  HandAreaWidget* hand() const { return _hand; }
  InfoPanelWidget* infoPanel() const { return _infoPanel; }
  PlayerPanelColumn* playerPanel() const { return _playerPanel; }

  // Stops following the controller; nothing of the view runs afterwards. The destructor does it too.
  void dispose();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The board's inputs, read afresh from the controller.
  void buildBoard();

  UnifiedGameController& _controller;
  MatchScreenViewServices _services;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
  HandAreaWidget* _hand = nullptr;
  InfoPanelWidget* _infoPanel = nullptr;
  PlayerPanelColumn* _playerPanel = nullptr;
  // The aspect lock and the board's shape reach the board when they change.
  Subscription _settingsListener;
};

}  // namespace zv
