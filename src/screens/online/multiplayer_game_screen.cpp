/*
 * Shows one networked match as a full screen. NetworkedMatch runs the session and reports back
 * through callbacks, which the screen turns into a page, a bar, a notice or a dialog. A change in
 * the match leads to _rebuild, which reads the match's state afresh and picks the loading, error,
 * no-controller or match page. After a lost link the player may rejoin: the old connection is
 * closed, a new one is joined and a fresh screen on the same route replaces this one. Callbacks
 * may still arrive while the screen is going, so the handlers check _mounted before they touch a
 * widget.
 */
#include "screens/online/multiplayer_game_screen.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "config/ui_settings.h"
#include "core/log/log.h"
#include "game/network/game_connection.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "online/online_hub_rules.h"
#include "online/online_room_join.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/online/networked_side_panel.h"
#include "screens/online/online_rejoin.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/local_avatar.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

// Needed when leaving after a result with no hub below this screen to pop back to.
constexpr std::string_view kOnlineHubRoute = "/online-mode";
constexpr int kMultiplayerBarHeight = 56;
constexpr int kMultiplayerBackSize = 40;
constexpr int kMultiplayerErrorIconSize = 64;
constexpr QRgb kMultiplayerBarColor = 0xFF1E1E1E;
constexpr QRgb kMultiplayerGround = 0xFF121212;
// The leading F0 is the alpha, 240 of 255, so the match shows faintly through the notice. The
// style sheet must get the colour as HexArgb to keep it.
constexpr QRgb kOpponentAwayColor = 0xF0E65100;
constexpr int kOpponentAwayTop = 16;
constexpr int kOpponentAwayMargin = 16;
// Thrown inside _rejoin when the account has no active game; the player reads it in the error bar
// after "Rejoin failed: ".
constexpr std::string_view kNoRunningMatchText = "The match is no longer running";

// Keeps a controller alive until the match view over it has gone, however late the view is
// deleted after the screen let go of it.
class MultiplayerControllerKeeper final : public QObject {
 public:
  // The parent is the match view. QObject deletes its children in its base destructor, after the
  // view's own destructor body and members are done, so the view can still use the controller
  // while it is torn down.
  MultiplayerControllerKeeper(std::shared_ptr<UnifiedGameController> controller, QObject* parent)
      : QObject(parent), _controller(std::move(controller)) {}

 private:
  std::shared_ptr<UnifiedGameController> _controller;
};

}  // namespace

namespace multiplayer_views {

// The bar over the loading and error views: the title, red for a failure, and while loading a
// back button to the main menu.
class TitleBar final : public QWidget {
 public:
  // The back button is placed by hand, not by a layout: with a bar of 56 and a button of 40 its
  // top is (56 - 40) / 2 = 8, the same as its left margin.
  explicit TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("multiplayerTitleBar"));
    setFixedHeight(kMultiplayerBarHeight);
    _back = new TapArea(this);
    _back->setObjectName(QStringLiteral("titleBackButton"));
    _back->setCursor(Qt::PointingHandCursor);
    _back->setGeometry(8, (kMultiplayerBarHeight - kMultiplayerBackSize) / 2, kMultiplayerBackSize,
                       kMultiplayerBackSize);
    // The button's picture is painted by this bar in eventFilter, so the filter must be in place
    // for the arrow to appear.
    _back->installEventFilter(this);
  }

  TapArea* backButton() const { return _back; }
  // A failure hides the arrow here because the error page brings its own Back button. The repaint
  // is asked for since both the bar's colour and the title's left edge depend on the flag.
  void setLook(bool failed) {
    _failed = failed;
    _back->setVisible(!failed);
    update();
  }
  bool isFailed() const { return _failed; }
  static QString title() { return QStringLiteral("Multiplayer"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), _failed ? QColor::fromRgba(material::kRed900) : QColor::fromRgba(kMultiplayerBarColor));
    const QFont font = weightedFont(20, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // While loading, the title starts at 8 + 40 + 12 = 60 to clear the arrow; on failure it starts
    // at 20. In a bar 400 wide that leaves 320 or 360 for the text, and a longer title is cut with
    // an ellipsis.
    const int left = _failed ? 20 : 8 + kMultiplayerBackSize + 12;
    const double room = std::max(0, width() - left - 20);
    drawBoxedText(painter, QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(font).elidedText(title(), Qt::ElideRight, room));
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _back && event->type() == QEvent::Paint) {
      QPainter painter(_back);
      painter.setRenderHint(QPainter::Antialiasing);
      IconFont::instance().paint(painter, "arrow_back", QRectF(_back->rect()).center(), 24, Qt::white);
      // Returning true ends the paint event here, so TapArea's own painting does not run over the
      // arrow. Other events go on to the default handling, and taps still work.
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  TapArea* _back = nullptr;
  bool _failed = false;
};

}  // namespace multiplayer_views

// Builds the widgets first, then the callbacks, then the match, because _rebuild writes to the
// labels and pages and the match may call it. A change reported before _match is assigned is
// dropped by the null check in _rebuild, and the explicit _rebuild below makes up for it.
MultiplayerGameScreen::MultiplayerGameScreen(ScreenContext& context, AuthService& accounts, NetworkedMatchInputs inputs,
                                             NetworkedMatchSources sources, QWidget* parent)
    : QWidget(parent), _context(context), _accounts(accounts) {
  setObjectName(QStringLiteral("multiplayerGameScreen"));
  setAutoFillBackground(true);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, QColor::fromRgba(kMultiplayerGround));
  setPalette(ground);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new multiplayer_views::TitleBar(this);
  column->addWidget(_titleBar);
  _pages = new QStackedWidget(this);
  // The stretch gives the pages all the height the bar does not take; when the bar is hidden for a
  // match, its 56 pixels go to the pages too.
  column->addWidget(_pages, 1);
  _loadingPage = _buildLoadingPage();
  _errorPage = _buildErrorPage();
  _noControllerPage = _buildNoControllerPage();
  _pages->addWidget(_loadingPage);
  _pages->addWidget(_errorPage);
  _pages->addWidget(_noControllerPage);
  // The bar and the notice below are children of the screen but are not in the layout, so they
  // float over whichever page is current and do not push it aside.
  _errorBar = new SnackBar(this, context.scheduler);
  _errorBar->setObjectName(QStringLiteral("matchErrorBar"));
  _opponentAway = new QLabel(this);
  _opponentAway->setObjectName(QStringLiteral("opponentAwayNotice"));
  _opponentAway->setAlignment(Qt::AlignCenter);
  _opponentAway->setFont(weightedFont(15, QFont::DemiBold));
  _opponentAway->setStyleSheet(QStringLiteral("#opponentAwayNotice { background: %1; color: white; border-radius: 8px; "
                                              "padding: 8px 18px; }")
                                   .arg(QColor::fromRgba(kOpponentAwayColor).name(QColor::HexArgb)));
  // Clicks pass through the notice to the match beneath it, which stays playable while the
  // opponent is away.
  _opponentAway->setAttribute(Qt::WA_TransparentForMouseEvents);
  _opponentAway->hide();
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { leaveToMenu(); });

  // These callbacks hold a bare pointer to the screen, so they must not be called once it is gone.
  // The destructor clears _mounted and closes the match before the members go.
  NetworkedMatchScreen port;
  port.isShown = [this] { return _mounted; };
  port.changed = [this] { _rebuild(); };
  port.showError = [this](const std::string& text) { _showError(text); };
  port.showReconnecting = [this](bool shown) { _showReconnecting(shown); };
  port.showOpponentLeft = [this] {
    _askToLeave(QStringLiteral("Opponent Disconnected"), QStringLiteral("Your opponent has left the game."));
  };
  port.showOpponentAway = [this](std::optional<int> secondsLeft) { _showOpponentAway(secondsLeft); };
  port.showConnectionLost = [this] { _showLinkLost(); };
  port.showSplit = [this] {
    _askToLeave(QStringLiteral("Match Stopped"), toQString(NetworkedMatch::kSplitText), QStringLiteral("Leave"));
  };
  // The inputs are moved into the match, so later code reads them through _match->inputs() and not
  // from the constructor's parameter, which is spent here.
  _match = std::make_unique<NetworkedMatch>(context.scheduler, accounts, std::move(inputs), std::move(sources),
                                            context.newRandom("multiplayer match"), std::move(port));
  _rebuild();
  // Starts last, when the first page is already set and every callback has its widgets.
  _match->begin();
}

MultiplayerGameScreen::~MultiplayerGameScreen() {
  // Cleared first, so callbacks fired while the match closes find the screen gone and do nothing.
  // The view is disposed before the match is closed because it works on the match's controller.
  _mounted = false;
  if (_matchView != nullptr) _matchView->dispose();
  // The controller goes, the host stops and the connection closes, in that order.
  _match->close();
}

void MultiplayerGameScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
      std::string(kRoute), [&context, &network](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
        NetworkedMatchInputs inputs;
        // Takes the contents out of the shared inputs, so whoever else holds that pointer is left
        // with a moved-from value: one set of inputs opens one screen. With no argument, or a null
        // one, the screen starts on default inputs.
        if (given && *given) inputs = std::move(**given);
        auto screen = std::make_unique<MultiplayerGameScreen>(context, network.accounts, std::move(inputs));
        screen->offerRejoin(network.webSockets);
        return screen;
      });
}

void MultiplayerGameScreen::leaveToMenu() { toMainMenu(this); }

// Asks before leaving only while a match is really in play: the match page is up, a controller
// exists, and it has neither a game-over reason nor a winner. In any other state it goes straight
// to the menu.
void MultiplayerGameScreen::requestLeave() {
  const UnifiedGameController* controller = _match->controller();
  const bool running =
      _view == View::match && controller != nullptr && !controller->gameOverReason && !controller->winnerName;
  if (!running) {
    leaveToMenu();
    return;
  }
  // A second request while the question is still open is ignored, so dialogs do not stack; once it
  // has been answered, the question may be asked again.
  if (!_mounted || (_leaveDialog != nullptr && !_leaveDialog->isAnswered())) return;
  std::vector<DialogButton> buttons;
  buttons.push_back(DialogButton{QStringLiteral("Stay"), DialogButtonStyle::text});
  buttons.push_back(
      DialogButton{QStringLiteral("Leave"), DialogButtonStyle::filled, QColor::fromRgba(material::kRed700)});
  _leaveDialog = ConfirmDialog::open(
      this, QStringLiteral("Leave Match?"),
      QStringLiteral("The match is still running. Leaving disconnects you from your opponent."), std::move(buttons),
      [self = QPointer<MultiplayerGameScreen>(this)](std::optional<std::size_t> button) {
        // Buttons count from 0 in the order they were added, so 1 is "Leave". "Stay" gives 0 and a
        // dismissal gives no value; both keep the player in the match.
        if (!button || *button != 1 || self.isNull()) return;
        self->leaveToMenu();
      });
}

// Called by the result banner's way back. A match that is not online returns to the main menu; an
// online one returns to the hub, by popping to it or by opening it in place of this screen.
void MultiplayerGameScreen::leaveAfterResult() {
  const NetworkedMatchInputs& inputs = _match->inputs();
  if (inputs.config.networkMode != NetworkMode::online) {
    leaveToMenu();
    return;
  }
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr) return;
  // A rejoin replaced the hub with this screen; every other way in left the hub below it.
  if (inputs.rejoin || !navigator->canPop()) {
    navigator->replace(kOnlineHubRoute);
  } else {
    navigator->pop();
  }
}

void MultiplayerGameScreen::back() { backOrFallback(this, "/main-menu"); }

// --- The views -----------------------------------------------------------------------------------------

QString MultiplayerGameScreen::titleText() const {
  // isHidden tells whether the bar itself was hidden, so the answer is right even before the
  // screen is on display, when isVisible would be false for every child.
  return _titleBar->isHidden() ? QString() : multiplayer_views::TitleBar::title();
}

MatchScreenView* MultiplayerGameScreen::matchView() const { return _matchView; }

NetworkedSidePanel* MultiplayerGameScreen::sidePanel() const { return _sidePanel; }

ConfirmDialog* MultiplayerGameScreen::dialog() const { return _dialog; }

ConfirmDialog* MultiplayerGameScreen::leaveDialog() const { return _leaveDialog; }

QString MultiplayerGameScreen::statusText() const { return _status->text(); }

QString MultiplayerGameScreen::errorViewText() const { return _errorLabel->text(); }

// Picks the page by priority: loading first, then an error, then a missing controller, and the
// match only if none of these holds. For example, with no controller but an error text set, the
// error page shows and not "No controller". It may be called at any time, since it derives
// everything from the match's present state.
void MultiplayerGameScreen::_rebuild() {
  if (!_mounted || !_match) return;
  const UnifiedGameController* controller = _match->controller();
  View next = View::match;
  if (_match->isLoading())
    next = View::loading;
  else if (_match->errorText() || (controller != nullptr && controller->errorMessage))
    next = View::error;
  else if (controller == nullptr)
    next = View::noController;
  // Remembered for requestLeave, which asks for confirmation only on the match page.
  _view = next;

  switch (next) {
    case View::loading:
      _titleBar->setLook(false);
      _titleBar->show();
      _status->setText(toQString(_match->statusText()));
      _pages->setCurrentWidget(_loadingPage);
      break;
    case View::error:
      _titleBar->setLook(true);
      _titleBar->show();
      // The match's own error wins over the controller's. Reading the controller here needs no
      // further check: without a match error, this case is reached only when the controller exists
      // and has a message.
      _errorLabel->setText(toQString(_match->errorText() ? *_match->errorText() : *controller->errorMessage));
      _pages->setCurrentWidget(_errorPage);
      break;
    case View::noController:
      _titleBar->hide();
      _pages->setCurrentWidget(_noControllerPage);
      break;
    case View::match:
      _titleBar->hide();
      _showMatchView();
      // The match stands still while its link is down: nothing the player does may move it on.
      if (_matchView != nullptr) _matchView->setEnabled(!_match->isLinkDown());
      break;
  }
}

// Builds the match view on the first call and afterwards only brings it to the front, so repeated
// rebuilds keep the board's state. The view stays tied to the controller it was built with.
void MultiplayerGameScreen::_showMatchView() {
  if (_matchView != nullptr) {
    _pages->setCurrentWidget(_matchView);
    return;
  }
  const std::shared_ptr<UnifiedGameController> controller = _match->sharedController();
  // The builder holds the controller by shared pointer, so the reference it hands to a side panel
  // is valid whenever the builder runs, even long after this method has returned.
  ActionPanelBuilder builder = [this, controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new NetworkedSidePanel(
        *controller, _context.frames, [this] { requestLeave(); }, request.parent);
    panel->resize(request.size);
    // The panel is the receiver, so Qt drops this connection by itself when the panel is deleted.
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &NetworkedSidePanel::refresh);
    _sidePanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  // No new game: the result banner offers only the way back.
  options.onBack = [this] { leaveAfterResult(); };
  // The view gets the screen's own error bar for its notices, so match notices and connection
  // messages share one bar and a newer message may take the place of an older one.
  auto* view = new MatchScreenView(*controller,
                                   MatchScreenViewServices{.frames = _context.frames,
                                                           .settings = _context.settings,
                                                           .notices = _errorBar,
                                                           .buildLocalAvatar = localAvatarBuilder(_context.frames)},
                                   std::move(builder), std::move(options), _pages);
  view->setObjectName(QStringLiteral("multiplayerMatchView"));
  // Owned by the view through its parent, so the pointer need not be kept.
  new MultiplayerControllerKeeper(controller, view);
  _matchView = view;
  _pages->addWidget(view);
  _pages->setCurrentWidget(view);
  _errorBar->raise();
}

void MultiplayerGameScreen::_showError(const std::string& text) {
  if (!_mounted) return;
  _errorBar->showMessage(toQString(text), QColor::fromRgba(kErrorBarColor), kErrorBarMs);
}

void MultiplayerGameScreen::_showReconnecting(bool shown) {
  if (!_mounted) return;
  if (shown) {
    // Shown for kHeldBarMs rather than the time of an ordinary error, since the message should
    // stand until the link is back or another message replaces it.
    _errorBar->showMessage(toQString(NetworkedMatch::kReconnectingText), QColor::fromRgba(kReconnectingBarColor),
                           kHeldBarMs);
  } else if (_errorBar->text() == toQString(NetworkedMatch::kReconnectingText)) {
    // Dismissed only if the reconnecting text is still the one shown; an error that has replaced
    // it meanwhile stays readable.
    _errorBar->dismiss();
  }
  // Follows the match's link state, not the argument, so this and _rebuild cannot disagree about
  // whether the player may act.
  if (_matchView != nullptr) _matchView->setEnabled(!_match->isLinkDown());
  _errorBar->raise();
}

// Called with the seconds left to show or refresh the notice, and with no value to hide it. The
// notice is placed again on each refresh because the new text may have another width.
void MultiplayerGameScreen::_showOpponentAway(std::optional<int> secondsLeft) {
  if (!_mounted) return;
  if (!secondsLeft) {
    _opponentAway->hide();
    return;
  }
  _opponentAway->setText(toQString(NetworkedMatch::opponentAwayText(*secondsLeft)));
  _placeOpponentAway();
  _opponentAway->show();
  _opponentAway->raise();
}

void MultiplayerGameScreen::_placeOpponentAway() {
  // Returns to the text's natural size first; without this, a width capped on a narrow screen
  // would remain after the screen grew.
  _opponentAway->adjustSize();
  // Centred, with at least 16 free on either side. A notice 300 wide on a screen of 800 stays 300
  // and starts at 250; on a screen of 200 it is cut to 200 - 32 = 168 and starts at 16. The max
  // keeps the width from going negative on a tiny screen.
  const int w = std::min(_opponentAway->width(), std::max(0, width() - 2 * kOpponentAwayMargin));
  _opponentAway->setGeometry((width() - w) / 2, kOpponentAwayTop, w, _opponentAway->height());
}

void MultiplayerGameScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden notice is skipped, as _showOpponentAway places it again before showing it.
  if (!_opponentAway->isHidden()) _placeOpponentAway();
}

void MultiplayerGameScreen::_showLinkLost() {
  // _dialog is shared with _askToLeave, and the first dialog to open holds the place: while it is
  // set, later reports open nothing.
  if (!_mounted || _dialog != nullptr) return;
  DialogLook look;
  look.dismissible = false;
  std::vector<DialogButton> buttons;
  buttons.push_back(DialogButton{QStringLiteral("Leave"), DialogButtonStyle::text});
  buttons.push_back(DialogButton{QStringLiteral("Rejoin"), DialogButtonStyle::filled});
  _dialog = ConfirmDialog::open(
      this, QStringLiteral("Connection Lost"), toQString(NetworkedMatch::kLinkLostText), std::move(buttons),
      [self = QPointer<MultiplayerGameScreen>(this)](std::optional<std::size_t> button) {
        // Read before the pointer: a screen that is going dismisses its dialog from its destructor.
        if (!button || self.isNull()) return;
        // Index 1 is "Rejoin", the second button added; index 0 is "Leave".
        if (*button == 1)
          self->rejoin();
        else
          self->leaveToMenu();
      },
      look);
}

void MultiplayerGameScreen::rejoin() {
  // One attempt at a time. The flag is cleared only after a failure, since a success replaces this
  // screen.
  if (!_mounted || _rejoining) return;
  _rejoining = true;
  _tasks.spawn(_rejoin(), "rejoin after a lost link");
}

// Every failure, whether thrown here or by a step it waits for, ends in the one catch below, which
// turns it into a text. The code after it then shows that text and offers the dialog again.
Task<void> MultiplayerGameScreen::_rejoin() {
  std::optional<std::string> failure;
  try {
    if (_webSockets == nullptr) throw OnlineJoinError(std::string(online_hub_texts::kRejoinRefused));
    // Asks the server anew instead of reusing the old inputs, because the match may have ended
    // while the link was down.
    const std::optional<ActiveGameInfo> game = co_await _accounts.checkActiveGame();
    if (!game) throw OnlineJoinError(std::string(kNoRunningMatchText));
    // The seat this screen still holds on the server goes: the new link takes it over.
    if (GameConnection* old = _match->inputs().connection.get()) old->disconnect();
    Task<std::shared_ptr<NetworkedMatchInputs>> joining = rejoinOnlineMatch(
        _context.scheduler, *_webSockets, *game, onlinePlayerName(_accounts.username()), "[Multiplayer]");
    const std::shared_ptr<NetworkedMatchInputs> inputs = co_await std::move(joining);
    // The screen may have gone during the waits. Then there is no navigator to use, and the branch
    // below closes the fresh connection rather than leaving it open with no screen to serve.
    Navigator* navigator = _mounted ? findNavigator(this) : nullptr;
    if (navigator == nullptr || !navigator->replace(kRoute, inputs)) {
      if (inputs->connection) inputs->connection->disconnect();
      throw OnlineJoinError("The match screen could not open");
    }
    co_return;
  } catch (const std::exception& error) {
    failure = "Rejoin failed: " + playerFailureText(error, _accounts.baseUrl());
  }
  // Nobody is left to tell, so the failure is dropped without touching the widgets.
  if (!_mounted) co_return;
  _rejoining = false;
  log::info("[Multiplayer] {}", *failure);
  _showError(*failure);
  // The way out stays open: the player may try again or leave.
  if (_dialog == nullptr || _dialog->isAnswered()) {
    // Reset first, because _showLinkLost refuses to open while _dialog is set, even when that
    // dialog has already been answered.
    _dialog = nullptr;
    _showLinkLost();
  }
}

// One-button dialog for endings the player can only accept. It shares _dialog with the lost-link
// question, so if that one is set, a report that the opponent left opens nothing more.
void MultiplayerGameScreen::_askToLeave(QString title, QString text, QString button) {
  if (!_mounted || _dialog != nullptr) return;
  DialogLook look;
  look.dismissible = false;
  std::vector<DialogButton> buttons;
  buttons.push_back(DialogButton{std::move(button), DialogButtonStyle::filled});
  _dialog = ConfirmDialog::open(
      this, std::move(title), std::move(text), std::move(buttons),
      [self = QPointer<MultiplayerGameScreen>(this)](std::optional<std::size_t> button) {
        // Escape is the only dismissal this look allows; it leaves the way open to the button. A
        // screen that is going dismisses its dialog from its destructor, so the answer is read
        // before the pointer, which must not be cast to a screen that is half gone.
        if (!button || self.isNull()) return;
        self->leaveToMenu();
      },
      look);
}

// Also sets _status, which _rebuild and statusText use without a null check, so it must run in the
// constructor before either. The stretches above and below keep the ring and text centred.
QWidget* MultiplayerGameScreen::_buildLoadingPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("loadingView"));
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  auto* ring = new ProgressRing(_context.frames, 48, QColor::fromRgba(ProgressRing::kDefaultColor), page);
  ring->setObjectName(QStringLiteral("loadingSpinner"));
  column->addWidget(ring, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _status = hostLabel(page, weightedFont(15), QColor(0xFFBDBDBD));
  _status->setObjectName(QStringLiteral("loadingStatus"));
  column->addWidget(_status);
  column->addStretch(1);
  return page;
}

QWidget* MultiplayerGameScreen::_buildErrorPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("errorView"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  auto* icon = new QLabel(page);
  icon->setPixmap(IconFont::instance().pixmap("error", kMultiplayerErrorIconSize, QColor::fromRgba(material::kRed)));
  icon->setFixedSize(kMultiplayerErrorIconSize, kMultiplayerErrorIconSize);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _errorLabel = hostLabel(page, weightedFont(16), QColor(0xFFEF9A9A));
  _errorLabel->setObjectName(QStringLiteral("errorText"));
  // Lets the player select the message with the mouse and copy it.
  _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_errorLabel);
  column->addSpacing(24);
  _errorBack = new HostPanelButton(QStringLiteral("Back"), "arrow_back", QColor::fromRgba(material::kBlue700),
                                   HostPanelButton::Style::filled, page);
  _errorBack->setObjectName(QStringLiteral("errorBackButton"));
  _errorBack->setTextSize(15);
  _errorBack->setFixedWidth(180);
  column->addWidget(_errorBack, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Goes through back(), unlike the loading bar's arrow, which leads straight to the main menu.
  connect(_errorBack, &TapArea::tapped, this, [this] { back(); });
  return page;
}

QWidget* MultiplayerGameScreen::_buildNoControllerPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("noControllerView"));
  // Without the fill the page would not paint its own palette, and the screen's dark grey would
  // show instead of black.
  page->setAutoFillBackground(true);
  QPalette black = page->palette();
  black.setColor(QPalette::Window, Qt::black);
  page->setPalette(black);
  auto* column = new QVBoxLayout(page);
  QLabel* text = hostLabel(page, weightedFont(16), Qt::white);
  text->setText(QStringLiteral("No controller"));
  column->addWidget(text);
  return page;
}

}  // namespace zv
