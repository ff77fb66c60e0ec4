/*
 * Puts the match screen together over a running controller and keeps its board up to date. The
 * constructor makes the body first, since the board, info panel, hand, player panel, popup layer
 * and overlay stack are all installed into it, then fills each part once. User actions travel from
 * the parts through callbacks to the controller; its notifications come back through the body's
 * controllerChanged signal, which makes buildBoard gather a new set of inputs. A change of the
 * settings rebuilds the board as well. Disposing cuts the settings listener and the body, after
 * which buildBoard does nothing.
 */
#include "screens/match/match_screen_view.h"

#include <QRect>
#include <QResizeEvent>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "config/ui_settings.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/match_overlay_stack.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/match/widgets/selection_action_popup.h"
#include "widgets/painting/card_art_images.h"

namespace zv {

// Unlocked, a width of 60 percent over a height of 80 gives 0.75. Heights below 1 count as 1,
// which rules out a division by zero.
double matchViewCellShape(const UISettings& settings) {
  if (settings.lockAspectRatio()) return 1;
  return settings.boardWidthPercent() / std::max(1.0, settings.boardHeightPercent());
}

namespace {

// The art the screen's first frame draws: both hands, both sides' champion, castle and relic, and
// the units on the board.
std::vector<std::string> matchViewFirstFrameArt(const GameState& match) {
  std::vector<std::string> paths;
  const auto add = [&paths](const CardRef& card) {
    // Null cards, cards without art and empty paths are skipped. Repeats are not filtered, so two
    // copies of a card in a hand add its path twice.
    if (card != nullptr && card->art && !card->art->imagePath.empty()) paths.push_back(card->art->imagePath);
  };
  // Walks pointers, because an initializer list of the players themselves would copy both states.
  for (const PlayerState* side : {&match.player1, &match.player2}) {
    for (const CardRef& card : side->hand) add(card);
    add(side->championCard);
    add(side->castleCard);
    add(side->relicCard);
  }
  for (const UnitRef& unit : match.unitList())
    if (unit != nullptr) add(unit->card);
  return paths;
}

ScreenRect matchViewScreenRect(const QRect& rect) {
  return ScreenRect{static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
                    static_cast<double>(rect.height())};
}

}  // namespace

MatchScreenView::MatchScreenView(UnifiedGameController& controller, MatchScreenViewServices services,
                                 ActionPanelBuilder actionPanelBuilder, MatchScreenBodyOptions options, QWidget* parent)
    : QWidget(parent), _controller(controller), _services(std::move(services)) {
  setObjectName(QStringLiteral("matchScreenView"));
  // Decoded on other threads while the screen is built, instead of one after another in its first
  // paint.
  if (const GameState* match = _controller.gameState())
    CardArtImages::instance().prefetch(matchViewFirstFrameArt(*match));
  _body = new UnifiedGameScreenBody(_controller, _services.frames, _services.settings, std::move(actionPanelBuilder),
                                    std::move(options), this);
  // The view has no layout, so the body is sized by hand here and again in resizeEvent.
  _body->setGeometry(rect());
  // Dereferenced without a check: the controller's state must exist before the view is
  // constructed. The parts below receive this same object by reference.
  MatchGameplayState& selection = *_controller.state;
  // The callbacks copy this plain pointer, which neither owns the controller nor keeps it alive;
  // they rely on the controller outliving the view.
  UnifiedGameController* c = &_controller;

  // The board, built afresh from the controller at every notification; its own resize builds it
  // again with the inputs it was last given.
  _board = new GameBoardWidget(_services.frames);
  _body->setRegionContent(MatchRegion::gameBoard, _board);
  // The board is the connection's context object, so Qt drops the connection when the board is
  // destroyed.
  connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
  // The cell shape comes from the settings, which can change without a controller notification, so
  // they need a listener of their own.
  _settingsListener = _services.settings.addListener([this] { buildBoard(); });

  _infoPanel = InfoPanelWidget::install(*_body, selection);

  HandAreaInputs hand;
  hand.onSelectedElementPositionChanged = [c](const QRect& rect) {
    c->onSelectedElementPositionChanged(matchViewScreenRect(rect));
  };
  hand.onConfirmDiscardCostAndCast = [c] { c->confirmDiscardCostAndCast(); };
  // The other machine of a networked match takes a discard only when its turn loop asks for one.
  hand.offersDiscard = [c] { return !c->config.isNetworked(); };
  _hand = HandAreaWidget::install(*_body, selection, _services.frames, std::move(hand));

  PlayerPanelSources panel;
  panel.relicActivationActive = [c] { return c->relicActivationActive; };
  // Asked at call time, so a controller or personality replaced later is picked up. A side other
  // than player1 is treated as the second one.
  panel.personality = [c](Player side) {
    const bool first = side == Player::player1;
    const AIController* computer = first ? c->p1AIController.get() : c->p2AIController.get();
    return playerPanelPersonality(computer, first ? c->config.player1Personality : c->config.player2Personality);
  };
  panel.buildLocalAvatar = _services.buildLocalAvatar;
  // Reads the body's options at each call instead of fixing the value at construction.
  panel.highlightPlayerFlow = [body = _body] { return body->options().highlightPlayerFlow; };
  panel.onSocketSlotTap = [c](int slot) { c->onSocketSlotTap(slot); };
  panel.onToggleSocketEnabled = [c](int slot) { c->onToggleSocketEnabled(slot); };
  panel.onSocketCardTap = [c](const CardRef& card, const std::string& ownerName) {
    c->onSocketCardTap(card, ownerName);
  };
  // Kept without a notification: the cast that follows notifies.
  panel.setSelectedElementRect = [c](const QRect& rect) { c->selectedElementRect = matchViewScreenRect(rect); };
  panel.onSelectSocketForCast = [c](int slot) { c->onSelectSocketForCast(slot); };
  panel.confirmZephynSocketTarget = [c](Player owner, int slot) { c->confirmZephynSocketTarget(owner, slot); };
  panel.handleDualZephynSocketSelection = [c](Player owner, int slot) {
    c->handleDualZephynSocketSelection(owner, slot);
  };
  _playerPanel = PlayerPanelColumn::install(*_body, selection, _services.frames, std::move(panel));

  SelectionPopupLayer::install(*_body, selection, selectionPopupWiring(_controller));

  // The body owns the stack.
  new MatchOverlayStack(
      *_body,
      MatchOverlayStack::Services{_services.frames, AnimationConfig::instance(), _services.settings, _services.notices},
      [c] { return matchOverlayViewOf(*c); }, matchOverlayActionsFor(_controller));

  // The parts read the controller now; afterwards at each of its notifications.
  buildBoard();
  _infoPanel->refresh();
  _hand->refresh();
  _playerPanel->refresh();
}

// The child widgets are deleted only later, by the QWidget base destructor, when this class's
// members are already gone. Disposing here stops the updates while those members still exist.
MatchScreenView::~MatchScreenView() { dispose(); }

// An explicit call is followed by a second one from the destructor, so each step has to tolerate
// being repeated.
void MatchScreenView::dispose() {
  _settingsListener.cancel();
  if (_body != nullptr) _body->dispose();
}

void MatchScreenView::buildBoard() {
  // The constructor sets _body before _board, so a board that exists implies a body that can be
  // asked. After disposal a late settings change or notification ends here.
  if (_board == nullptr || _body->isDisposed()) return;
  UnifiedGameController& c = _controller;
  // Starts from a fresh struct each time, so nothing from the previous build lingers; a field not
  // assigned below keeps its default.
  GameBoardInputs inputs;
  inputs.gameplayState = c.state.get();
  // Capturing the reference c by value would copy the controller itself; the pointer lets the
  // callbacks act on the real one.
  UnifiedGameController* controller = &c;
  // The tap yields a task that is handed to startTask with a label, whereas the secondary tap
  // below is a direct call.
  inputs.onCellTap = [controller](const Position& cell, const UnitRef& unit) {
    controller->startTask(controller->onCellTap(cell, unit), "MatchScreenView.cellTap");
  };
  inputs.onCellSecondaryTap = [controller](const Position& cell) { controller->onCellSecondaryTap(cell); };
  inputs.onSelectedElementPositionChanged = [controller](const QRect& rect) {
    controller->onSelectedElementPositionChanged(matchViewScreenRect(rect));
  };
  inputs.hasSelectedElementRect = [controller] { return controller->selectedElementRect.has_value(); };
  inputs.animatingPositions = c.unitVisualPositions;
  inputs.currentBattleUnit = c.battleTurnUnit;
  inputs.hasPendingPlacement = c.pendingPlacementCard != nullptr;
  inputs.hideSetupBanner = _body->options().hideSetupBanner;
  // Worked out again at each build, which is how a changed aspect lock or board percentage reaches
  // the cells.
  inputs.cellShape = matchViewCellShape(_services.settings);
  // The QPointer turns null once the body is deleted, so a late request is dropped and its step
  // never runs, instead of reaching a dead widget.
  inputs.afterFrame = [body = QPointer<UnifiedGameScreenBody>(_body)](std::function<void()> step) {
    if (body != nullptr) body->afterFrame(std::move(step));
  };
  // With no game manager the three controllers taken from it stay at their defaults, and the rest
  // of the board is still built.
  if (GameManager* manager = c.gameManager.get()) {
    inputs.hitsplatController = manager->hitsplatController.get();
    inputs.socketNotificationController = manager->socketNotificationController.get();
    inputs.vfxController = manager->vfxController.get();
  }
  inputs.unitOverlayController = c.unitOverlayController.get();
  inputs.activeDrawNotification = c.activeDrawNotification;
  inputs.drawNotificationSerial = c.drawNotificationSerial();
  inputs.drawNotificationPlayerName = c.drawNotificationPlayerName;
  inputs.onDrawNotificationComplete = [controller] { controller->onDrawNotificationComplete(); };
  _board->build(std::move(inputs));
}

void MatchScreenView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // rect() starts at 0, 0 in the view's own coordinates, which is what a child's geometry is
  // measured in, so the body covers the whole view.
  _body->setGeometry(rect());
}

}  // namespace zv
