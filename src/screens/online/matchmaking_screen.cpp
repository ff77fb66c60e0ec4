/*
 * Waits in the matchmaking queue for an opponent and moves on into the networked match.
 * `_startSearch` joins the queue; from then on the service's callbacks drive the screen, with
 * `_onStatusChanged` storing the state and `_onMatchFound` joining the game server's room and
 * replacing this screen. What is shown follows from `_lastStatus`, `_connecting` and the texts,
 * which `_rebuild` turns into widgets, so a change to them is followed by a call to it. On the way
 * out the queue is left by a task that holds the service and may outlive the screen.
 */
#include "screens/online/matchmaking_screen.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "core/log/log.h"
#include "game/network/game_connection.h"
#include "game/unified/game_mode_config.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "online/online_room_join.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_pulse_icon.h"
#include "screens/online/online_screen_parts.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/material_colors.h"

namespace zv {

namespace {

constexpr int kMatchmakingIconPx = 96;

// Full strings and not literals, because `iconName` returns a reference to one of them.
const std::string kMatchmakingLinkIcon = "link";
const std::string kMatchmakingMatchedIcon = "check_circle";
const std::string kMatchmakingSearchIcon = "search";

}  // namespace

MatchmakingScreen::MatchmakingScreen(ScreenContext& context, NetworkSources& network, MatchmakingArguments arguments,
                                     QWidget* parent)
    : QWidget(parent),
      _context(context),
      _network(network),
      _arguments(std::move(arguments)),
      _matchmaking(std::make_shared<MatchmakingService>(network.accounts, context.scheduler)) {
  const OnlineScreenColumn parts =
      setUpOnlineScreen(*this, QStringLiteral("matchmakingScreen"), QStringLiteral("Finding Match"));
  QVBoxLayout* column = parts.column;
  _titleBar = parts.titleBar;
  _titleBar->backButton()->setIcon("close");
  connect(_titleBar->backButton(), &TapArea::tapped, this, &MatchmakingScreen::cancelSearch);

  const OnlineWaitingBody waiting = addOnlineWaitingBody(*this, context.frames, kMatchmakingIconPx);
  QWidget* body = waiting.body;
  QVBoxLayout* rows = waiting.rows;
  _icon = waiting.icon;
  _status = onlineLabel(QString(), 20, Qt::white, body, true, Qt::AlignCenter);
  _status->setObjectName(QStringLiteral("matchmakingStatus"));
  _status->setWordWrap(true);
  rows->addWidget(_status);
  rows->addSpacing(16);
  _elapsed = onlineLabel(QString(), 48, QColor::fromRgba(online_look::kAccentLight), body, true, Qt::AlignCenter);
  _elapsed->setObjectName(QStringLiteral("matchmakingElapsed"));
  rows->addWidget(_elapsed);
  _eloRange = onlineLabel(QString(), 15, QColor::fromRgba(online_look::kMuted), body, false, Qt::AlignCenter);
  _eloRange->setObjectName(QStringLiteral("matchmakingEloRange"));
  rows->addWidget(_eloRange);
  rows->addSpacing(32);
  const OnlineCancelRetry buttons = addOnlineCancelRetry(rows, body, QStringLiteral("matchmaking"));
  _cancelButton = buttons.cancel;
  _retryButton = buttons.retry;
  connect(_cancelButton, &TapArea::tapped, this, &MatchmakingScreen::cancelSearch);
  connect(_retryButton, &TapArea::tapped, this, &MatchmakingScreen::retry);
  rows->addStretch(1);
  column->addWidget(body, 1);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings);

  // Set before the search is spawned, so no report is missed. The callbacks hold a bare `this`,
  // which is why the destructor and `_leaveQueueUnwaited` empty them.
  _matchmaking->onStatusChanged = [this](MatchmakingStatus status) { _onStatusChanged(status); };
  _matchmaking->onMatchFound = [this](const MatchFoundInfo& info) {
    if (!_mounted || _connecting) return;
    // The task gets its own copy of `info`, as the reference may not last beyond this call.
    _tasks.spawn(_onMatchFound(info), "matchmaking join");
  };
  _matchmaking->onError = [this](const std::string& text) {
    if (!_mounted) return;
    _errorText = text;
    _rebuild();
  };
  _rebuild();
  _tasks.spawn(_startSearch(), "matchmaking search");
}

// `_mounted` falls first, so a late callback or tick returns at once. A screen still searching
// leaves the queue, and that task needs the service, so `dispose` is called only when no leave was
// started, here or by `cancelSearch`.
MatchmakingScreen::~MatchmakingScreen() {
  _mounted = false;
  _elapsedTimer.cancel();
  _tasks.cancelAll();
  if (_lastStatus == MatchmakingStatus::searching) _leaveQueueUnwaited();
  _matchmaking->onStatusChanged = {};
  _matchmaking->onMatchFound = {};
  _matchmaking->onError = {};
  if (!_queueLeft) _matchmaking->dispose();
}

void MatchmakingScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  // Opened without an argument, the screen searches with default `MatchmakingArguments`.
  routes.addWithArgument<MatchmakingArguments>(
      std::string(kRoute), [&context, &network](std::optional<MatchmakingArguments> given) {
        return std::make_unique<MatchmakingScreen>(context, network, given.value_or(MatchmakingArguments{}));
      });
}

// --- The search ----------------------------------------------------------------------------------------

void MatchmakingScreen::_onStatusChanged(MatchmakingStatus status) {
  if (!_mounted) return;
  _lastStatus = status;
  _statusText = matchmakingStatusText(status, _matchmaking->error());
  if (status == MatchmakingStatus::error) _errorText = _matchmaking->error();
  _rebuild();
}

Task<void> MatchmakingScreen::_startSearch() {
  // The count starts with the attempt, before the queue is joined, and goes back to 0 on a retry.
  _elapsedSeconds = 0;
  _elapsedTimer = Timer::periodic(_context.scheduler, kElapsedTickMs, [this] {
    if (!_mounted) return;
    ++_elapsedSeconds;
    _rebuild();
  });
  // A stale entry of an earlier visit goes first.
  Task<void> leaving = _matchmaking->leaveQueue();
  co_await std::move(leaving);
  Task<bool> joining = _matchmaking->joinQueue(_arguments.serverDeckId);
  const bool joined = co_await std::move(joining);
  // After a join that worked there is nothing left to do here, since the callbacks carry on.
  // `_mounted` is looked at because the screen may have closed during the waits.
  if (joined || !_mounted) co_return;
  _errorText = _matchmaking->error().value_or("Failed to join queue");
  _statusText = *_errorText;
  _rebuild();
}

Task<void> MatchmakingScreen::_onMatchFound(MatchFoundInfo info) {
  // Checked again because the task may start later than the callback that spawned it.
  // `_connecting` is set before the first wait, so a second report finds it and does not join
  // another room.
  if (!_mounted || _connecting) co_return;
  _connecting = true;
  _statusText = "Connecting to game server...";
  _elapsedTimer.cancel();
  _rebuild();
  try {
    const std::string playerName = onlinePlayerName(_network.accounts.username());
    Task<std::unique_ptr<GameConnection>> joining =
        joinOnlineRoom(_context.scheduler, _network.webSockets,
                       OnlineRoomJoin{.serverUrl = info.gameServerUrl,
                                      .playerName = playerName,
                                      .gameToken = info.gameToken,
                                      .roomId = info.roomId,
                                      .logTag = "[Matchmaking]",
                                      .rejectedText = online_join_texts::kServerRejected});
    std::unique_ptr<GameConnection> connection = co_await std::move(joining);
    // Closed meanwhile, also when it still slides away: the player went back, the seat is left.
    Navigator* navigator = _mounted ? navigatorShowing(this) : nullptr;
    if (navigator == nullptr) {
      connection->disconnect();
      co_return;
    }
    auto inputs = std::make_shared<NetworkedMatchInputs>();
    // Player number 2 gives the second seat; every other number, 0 as well as 1, gives the first.
    inputs->config = game_modes::online(onlinePlayerName(_network.accounts.username()),
                                        info.playerNumber == 2 ? Player::player2 : Player::player1, info.gameServerUrl,
                                        info.opponentUsername);
    inputs->connection = std::move(connection);
    inputs->deckId = _arguments.deckId;
    inputs->castleCardId = _arguments.castleCardId;
    // The connection was moved into the shared inputs beforehand, so the match can take it from
    // there. If the route does not open, a connection still held is closed, and the throw takes
    // the same way as a failed join, into the catch below.
    if (!navigator->replace(MultiplayerGameScreen::kRoute, inputs)) {
      if (inputs->connection) inputs->connection->disconnect();
      throw OnlineJoinError("The match screen could not open");
    }
  } catch (const std::exception& error) {
    const std::string text = playerFailureText(error, _network.accounts.baseUrl());
    log::info("[Matchmaking] Error: {}", text);
    if (!_mounted) co_return;
    // Has to fall before `_rebuild`, which hides Retry while connecting; `retry` itself would also
    // return at once.
    _connecting = false;
    _errorText = isUnreachable(error) ? text : "Failed to connect: " + text;
    _statusText = *_errorText;
    _rebuild();
  }
}

// Runs once: after `cancelSearch` the destructor may call it again with `_lastStatus` still at
// searching, and `_queueLeft` turns that away.
void MatchmakingScreen::_leaveQueueUnwaited() {
  if (_queueLeft) return;
  _queueLeft = true;
  _matchmaking->onStatusChanged = {};
  _matchmaking->onMatchFound = {};
  _matchmaking->onError = {};
  // The service goes with the leave, which may outlive the screen.
  spawn(
      [](std::shared_ptr<MatchmakingService> service) -> Task<void> {
        Task<void> leaving = service->leaveQueue();
        co_await std::move(leaving);
      }(_matchmaking),
      "matchmaking leave");
}

// The title bar's button leads here also while a room is being joined, when Cancel is hidden;
// `cancelAll` ends that wait. Going back comes last, since it may take the screen away.
void MatchmakingScreen::cancelSearch() {
  _elapsedTimer.cancel();
  _tasks.cancelAll();
  _leaveQueueUnwaited();
  backOrFallback(this, kMainMenuRoute);
}

// Does nothing while a room is being joined. The new search leaves an old queue entry itself
// before it joins.
void MatchmakingScreen::retry() {
  if (_connecting) return;
  _errorText.reset();
  _connecting = false;
  _rebuild();
  _tasks.spawn(_startSearch(), "matchmaking retry");
}

// --- The view ------------------------------------------------------------------------------------------

void MatchmakingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(online_look::kGround));
}

const std::string& MatchmakingScreen::iconName() const {
  // Comes first, because the status may still be matched while the room is joined, and the link
  // icon wins then.
  if (_connecting) return kMatchmakingLinkIcon;
  if (_lastStatus == MatchmakingStatus::matched) return kMatchmakingMatchedIcon;
  return kMatchmakingSearchIcon;
}

void MatchmakingScreen::_rebuild() {
  if (!_mounted) return;
  _icon->setIcon(iconName(), QColor::fromRgba(_connecting || _lastStatus == MatchmakingStatus::matched
                                                  ? material::kGreen400
                                                  : online_look::kAccentLight));
  _status->setText(toQString(_statusText));
  // An error colours the status line through its palette, and white comes back once `_errorText`
  // is empty.
  QPalette ink = _status->palette();
  ink.setColor(QPalette::WindowText, _errorText ? QColor::fromRgba(material::kRed300) : QColor(Qt::white));
  _status->setPalette(ink);
  const bool searching = _lastStatus == MatchmakingStatus::searching;
  _elapsed->setVisible(searching);
  _elapsed->setText(QStringLiteral("%1s").arg(_elapsedSeconds));
  const std::optional<std::int64_t> range = _matchmaking->currentEloRange();
  // Without a range from the service this line stays hidden, even while searching.
  _eloRange->setVisible(searching && range.has_value());
  _eloRange->setText(range ? QStringLiteral("ELO Range: ±%1").arg(*range) : QString());
  _cancelButton->setVisible(!_connecting && _lastStatus != MatchmakingStatus::matched);
  _retryButton->setVisible(_errorText.has_value() && !_connecting);
  update();
}

// Goes by `isHidden` and not `isVisible`, so the list is right also before the window is shown.
// The status text is listed even when empty.
QStringList MatchmakingScreen::visibleTexts() const {
  QStringList texts{_status->text()};
  for (const QLabel* label : {_elapsed, _eloRange})
    if (!label->isHidden()) texts << label->text();
  for (const HostPanelButton* button : {_cancelButton, _retryButton})
    if (!button->isHidden()) texts << button->label();
  return texts;
}

}  // namespace zv
