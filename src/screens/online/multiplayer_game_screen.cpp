#include "screens/online/multiplayer_game_screen.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "config/ui_settings.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/debug/match_host_views.h"
#include "screens/debug/match_screen_view.h"
#include "screens/online/network_sources.h"
#include "screens/online/networked_side_panel.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/local_avatar.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr std::string_view kOnlineHubRoute = "/online-mode";
constexpr int kMultiplayerBarHeight = 56;
constexpr int kMultiplayerBackSize = 40;
constexpr int kMultiplayerErrorIconSize = 64;
constexpr QRgb kMultiplayerBarColor = 0xFF1E1E1E;
constexpr QRgb kMultiplayerGround = 0xFF121212;

// Keeps a controller alive until the match view over it has gone, however late the view is
// deleted after the screen let go of it.
class MultiplayerControllerKeeper final : public QObject {
 public:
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
  explicit TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("multiplayerTitleBar"));
    setFixedHeight(kMultiplayerBarHeight);
    _back = new TapArea(this);
    _back->setObjectName(QStringLiteral("titleBackButton"));
    _back->setCursor(Qt::PointingHandCursor);
    _back->setGeometry(8, (kMultiplayerBarHeight - kMultiplayerBackSize) / 2, kMultiplayerBackSize,
                       kMultiplayerBackSize);
    _back->installEventFilter(this);
  }

  TapArea* backButton() const { return _back; }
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
    const int left = _failed ? 20 : 8 + kMultiplayerBackSize + 12;
    const double room = std::max(0, width() - left - 20);
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(title(), Qt::ElideRight, room));
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _back && event->type() == QEvent::Paint) {
      QPainter painter(_back);
      painter.setRenderHint(QPainter::Antialiasing);
      IconFont::instance().paint(painter, "arrow_back", QRectF(_back->rect()).center(), 24, Qt::white);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  TapArea* _back = nullptr;
  bool _failed = false;
};

}  // namespace multiplayer_views

MultiplayerGameScreen::MultiplayerGameScreen(ScreenContext& context, AuthService& accounts, NetworkedMatchInputs inputs,
                                             NetworkedMatchSources sources, QWidget* parent)
    : QWidget(parent), _context(context) {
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
  column->addWidget(_pages, 1);
  _loadingPage = _buildLoadingPage();
  _errorPage = _buildErrorPage();
  _noControllerPage = _buildNoControllerPage();
  _pages->addWidget(_loadingPage);
  _pages->addWidget(_errorPage);
  _pages->addWidget(_noControllerPage);
  _errorBar = new SnackBar(this, context.scheduler);
  _errorBar->setObjectName(QStringLiteral("matchErrorBar"));
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { leaveToMenu(); });

  NetworkedMatchScreen port;
  port.isShown = [this] { return _mounted; };
  port.changed = [this] { _rebuild(); };
  port.showError = [this](const std::string& text) { _showError(text); };
  port.showReconnecting = [this](bool shown) { _showReconnecting(shown); };
  port.showOpponentLeft = [this] {
    _askToLeave(QStringLiteral("Opponent Disconnected"), QStringLiteral("Your opponent has left the game."));
  };
  port.showConnectionLost = [this] {
    _askToLeave(QStringLiteral("Connection Lost"), QStringLiteral("The connection to the game server was lost."));
  };
  port.showSplit = [this] {
    _askToLeave(QStringLiteral("Match Stopped"), toQString(NetworkedMatch::kSplitText), QStringLiteral("Leave"));
  };
  _match = std::make_unique<NetworkedMatch>(context.scheduler, accounts, std::move(inputs), std::move(sources),
                                            context.newRandom("multiplayer match"), std::move(port));
  _rebuild();
  _match->begin();
}

MultiplayerGameScreen::~MultiplayerGameScreen() {
  _mounted = false;
  if (_matchView != nullptr) _matchView->dispose();
  // The controller goes, the host stops and the connection closes, in that order.
  _match->close();
}

void MultiplayerGameScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
      std::string(kRoute), [&context, &network](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
        NetworkedMatchInputs inputs;
        if (given && *given) inputs = std::move(**given);
        return std::make_unique<MultiplayerGameScreen>(context, network.accounts, std::move(inputs));
      });
}

void MultiplayerGameScreen::leaveToMenu() { toMainMenu(this); }

void MultiplayerGameScreen::requestLeave() {
  const UnifiedGameController* controller = _match->controller();
  const bool running =
      _view == View::match && controller != nullptr && !controller->gameOverReason && !controller->winnerName;
  if (!running) {
    leaveToMenu();
    return;
  }
  if (!_mounted || (_leaveDialog != nullptr && !_leaveDialog->isAnswered())) return;
  std::vector<DialogButton> buttons;
  buttons.push_back(DialogButton{QStringLiteral("Stay"), DialogButtonStyle::text});
  buttons.push_back(
      DialogButton{QStringLiteral("Leave"), DialogButtonStyle::filled, QColor::fromRgba(material::kRed700)});
  _leaveDialog = ConfirmDialog::open(
      this, QStringLiteral("Leave Match?"),
      QStringLiteral("The match is still running. Leaving disconnects you from your opponent."), std::move(buttons),
      [self = QPointer<MultiplayerGameScreen>(this)](std::optional<std::size_t> button) {
        if (!button || *button != 1 || self.isNull()) return;
        self->leaveToMenu();
      });
}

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
  return _titleBar->isHidden() ? QString() : multiplayer_views::TitleBar::title();
}

MatchScreenView* MultiplayerGameScreen::matchView() const { return _matchView; }

NetworkedSidePanel* MultiplayerGameScreen::sidePanel() const { return _sidePanel; }

ConfirmDialog* MultiplayerGameScreen::dialog() const { return _dialog; }

ConfirmDialog* MultiplayerGameScreen::leaveDialog() const { return _leaveDialog; }

QString MultiplayerGameScreen::statusText() const { return _status->text(); }

QString MultiplayerGameScreen::errorViewText() const { return _errorLabel->text(); }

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
      break;
  }
}

void MultiplayerGameScreen::_showMatchView() {
  if (_matchView != nullptr) {
    _pages->setCurrentWidget(_matchView);
    return;
  }
  const std::shared_ptr<UnifiedGameController> controller = _match->sharedController();
  ActionPanelBuilder builder = [this, controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new NetworkedSidePanel(
        *controller, _context.frames, [this] { requestLeave(); }, request.parent);
    panel->resize(request.size);
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &NetworkedSidePanel::refresh);
    _sidePanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  // No new game: the result banner offers only the way back.
  options.onBack = [this] { leaveAfterResult(); };
  auto* view = new MatchScreenView(*controller,
                                   MatchScreenViewServices{.frames = _context.frames,
                                                           .settings = _context.settings,
                                                           .notices = _errorBar,
                                                           .buildLocalAvatar = localAvatarBuilder(_context.frames)},
                                   std::move(builder), std::move(options), _pages);
  view->setObjectName(QStringLiteral("multiplayerMatchView"));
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
    _errorBar->showMessage(toQString(NetworkedMatch::kReconnectingText), QColor::fromRgba(kReconnectingBarColor),
                           kHeldBarMs);
  } else if (_errorBar->text() == toQString(NetworkedMatch::kReconnectingText)) {
    _errorBar->dismiss();
  }
  _errorBar->raise();
}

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
  connect(_errorBack, &TapArea::tapped, this, [this] { back(); });
  return page;
}

QWidget* MultiplayerGameScreen::_buildNoControllerPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("noControllerView"));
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
