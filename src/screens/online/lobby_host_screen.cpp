/*
 * Opens a lobby, holds the host's seat in the game server's room and waits for a guest.
 * _createAndConnect fills _lobby and then _connection and starts the poll; _pollStatus ends the
 * wait, and _handOver passes the connection to the match screen. _done marks that the lobby is no
 * longer this screen's to delete, either because a guest is in or because cancelLobby has already
 * dealt with it. An error leaves the screen open, and _retry clears away the earlier lobby and
 * connection before it starts again.
 */
#include "screens/online/lobby_host_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "core/log/log.h"
#include "core/platform/web_socket.h"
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

constexpr int kLobbyHostIconPx = 96;

// These live at namespace scope because iconName() returns a reference to one of them.
const std::string kLobbyHostErrorIcon = "error";
const std::string kLobbyHostBroadcastIcon = "cell_tower";
const std::string kLobbyHostUploadIcon = "cloud";

// Deletes a lobby on the service without anyone waiting; a failure changes nothing.
void deleteLobbyUnwaited(AuthService& accounts, std::string lobbyId) {
  // Runs outside the screen's _tasks, so the request goes on after the screen is destroyed. The
  // lambda captures nothing, since its closure is gone before the coroutine ends; what it needs
  // comes as parameters kept in the coroutine. `accounts` is held by reference and must outlive
  // the request.
  spawn(
      [](AuthService& owner, std::string id) -> Task<void> {
        // A service object of its own, because the screen's _lobbies may be destroyed before the
        // answer arrives.
        LobbyService lobbies(owner);
        try {
          Task<void> cancelling = lobbies.cancelLobby(id);
          co_await std::move(cancelling);
        } catch (const std::exception& error) {
          log::info("[LobbyHost] Error cancelling lobby: {}", error.what());
        }
      }(accounts, std::move(lobbyId)),
      "lobby delete");
}

}  // namespace

LobbyHostScreen::LobbyHostScreen(ScreenContext& context, NetworkSources& network, LobbyHostArguments arguments,
                                 QWidget* parent)
    : QWidget(parent),
      _context(context),
      _network(network),
      _arguments(std::move(arguments)),
      _lobbies(network.accounts) {
  const OnlineScreenColumn parts =
      setUpOnlineScreen(*this, QStringLiteral("lobbyHostScreen"), QStringLiteral("Hosting Game"));
  QVBoxLayout* column = parts.column;
  _titleBar = parts.titleBar;
  // The back control closes the lobby just as Cancel does, so both lead to cancelLobby.
  _titleBar->backButton()->setIcon("close");
  connect(_titleBar->backButton(), &TapArea::tapped, this, &LobbyHostScreen::cancelLobby);

  const OnlineWaitingBody waiting = addOnlineWaitingBody(*this, context.frames, kLobbyHostIconPx);
  QWidget* body = waiting.body;
  QVBoxLayout* rows = waiting.rows;
  _icon = waiting.icon;
  _name = onlineLabel(toQString(_arguments.lobbyName), 28, Qt::white, body, true, Qt::AlignCenter);
  _name->setObjectName(QStringLiteral("lobbyHostName"));
  _name->setWordWrap(true);
  rows->addWidget(_name);
  rows->addSpacing(12);
  _status = onlineLabel(QString(), 18, QColor::fromRgba(online_look::kMuted), body, false, Qt::AlignCenter);
  _status->setObjectName(QStringLiteral("lobbyHostStatus"));
  _status->setWordWrap(true);
  rows->addWidget(_status);
  rows->addSpacing(16);
  _connectedLine = new QWidget(body);
  auto* line = new QHBoxLayout(_connectedLine);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addStretch(1);
  line->addWidget(new OnlineIcon("check_circle", 20, QColor::fromRgba(material::kGreen400), _connectedLine));
  line->addWidget(
      onlineLabel(QStringLiteral("Connected to server"), 15, QColor::fromRgba(material::kGreen200), _connectedLine));
  line->addStretch(1);
  rows->addWidget(_connectedLine);
  rows->addSpacing(32);
  const OnlineCancelRetry buttons = addOnlineCancelRetry(rows, body, QStringLiteral("lobbyHost"));
  _cancelButton = buttons.cancel;
  _retryButton = buttons.retry;
  connect(_cancelButton, &TapArea::tapped, this, &LobbyHostScreen::cancelLobby);
  connect(_retryButton, &TapArea::tapped, this, &LobbyHostScreen::retry);
  rows->addStretch(1);
  column->addWidget(body, 1);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings);
  // Every widget that _rebuild touches exists by now; the hosting starts last because it calls
  // _rebuild as it goes.
  _rebuild();
  _tasks.spawn(_createAndConnect(), "lobby host");
}

LobbyHostScreen::~LobbyHostScreen() {
  _mounted = false;
  _pollTimer.cancel();
  // The tasks are cancelled before the lobby is given up, so none of them still works with the
  // connection being closed.
  _tasks.cancelAll();
  // Covers a screen that goes away without cancelLobby. After a found guest or a cancel, _done is
  // true and the lobby is left alone.
  if (!_done) _abandonLobby();
}

void LobbyHostScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  routes.addWithArgument<LobbyHostArguments>(
      std::string(kRoute), [&context, &network](std::optional<LobbyHostArguments> given) {
        return std::make_unique<LobbyHostScreen>(context, network, given.value_or(LobbyHostArguments{}));
      });
}

// --- Hosting -------------------------------------------------------------------------------------------

Task<void> LobbyHostScreen::_createAndConnect() {
  _statusText = "Creating lobby...";
  _rebuild();
  log::info("[LobbyHost] Creating lobby \"{}\" with deck {}", _arguments.lobbyName, _arguments.serverDeckId);
  try {
    Task<LobbyCreatedInfo> creating = _lobbies.createLobby(_arguments.serverDeckId, _arguments.lobbyName);
    LobbyCreatedInfo created = co_await std::move(creating);
    // Stored before the room is entered, so when that step fails, _retry and _abandonLobby still
    // know which lobby to delete.
    _lobby = created;
    if (!_mounted) co_return;
    _statusText = "Connecting to game server...";
    _rebuild();
    // The seat address carries the seat key in its query, which no log shows.
    log::info("[LobbyHost] Connecting to game server at {}", addressWithoutQuery(created.gameServerUrl));
    log::info("[LobbyHost] Sending JoinRequest for room {}", created.roomId);
    Task<std::unique_ptr<GameConnection>> joining =
        joinOnlineRoom(_context.scheduler, _network.webSockets,
                       OnlineRoomJoin{.serverUrl = created.gameServerUrl,
                                      .playerName = lobbyHostPlayerName(_network.accounts.username()),
                                      .gameToken = created.gameToken,
                                      .roomId = created.roomId,
                                      .logTag = "[LobbyHost]",
                                      .rejectedText = online_join_texts::kHostRejected});
    _connection = co_await std::move(joining);
    if (!_mounted) {
      _connection->disconnect();
      co_return;
    }
    _connected = true;
    _statusText = "Waiting for opponent...";
    _rebuild();
    // Polling starts only with the host's own seat taken, so a guest is not noticed before there
    // is a connection to hand over.
    _startPolling();
  } catch (const std::exception& error) {
    const std::string text = playerFailureText(error, _network.accounts.baseUrl());
    log::info("[LobbyHost] Error: {}", text);
    if (!_mounted) co_return;
    // _errorText is what turns the view red and shows Retry; _statusText is only the line to read.
    _errorText = text;
    _statusText = isUnreachable(error) ? text : "Error: " + text;
    _rebuild();
  }
}

void LobbyHostScreen::_startPolling() {
  // A tick does not wait for the previous poll, so a slow service can have two requests under way.
  _pollTimer = Timer::periodic(_context.scheduler, kPollMs, [this] { _tasks.spawn(_pollStatus(), "lobby poll"); });
}

Task<void> LobbyHostScreen::_pollStatus() {
  if (!_lobby || _done) co_return;
  try {
    Task<LobbyStatusInfo> reading = _lobbies.getLobbyStatus(_lobby->lobbyId);
    const LobbyStatusInfo status = co_await std::move(reading);
    // Tested again after the wait: when two polls overlap and the first finds the guest, the
    // second stops here and no second hand-over starts.
    if (!_mounted || _done) co_return;
    if (status.status == lobby_statuses::kInGame) {
      _pollTimer.cancel();
      _statusText = lobbyOpponentFoundText(status.opponentUsername);
      // Set before the hand-over is spawned: from here the destructor leaves the lobby to the
      // guest, later polls return at once and _rebuild hides Cancel.
      _done = true;
      _rebuild();
      _tasks.spawn(_handOver(status.opponentUsername), "lobby hand-over");
    } else if (status.status == lobby_statuses::kClosed) {
      _pollTimer.cancel();
      // _done stays false, so Retry works and the destructor still clears up; _lobby and
      // _connection are kept until then.
      _errorText = "Lobby was closed";
      _statusText = *_errorText;
      _rebuild();
    }
  } catch (const std::exception& error) {
    // A failed poll changes nothing on screen, because the timer is still running and the next
    // tick asks again.
    log::info("[LobbyHost] Poll error: {}", onlineFailureText(error));
  }
}

// Takes the name by value, since the poll that spawned it ends during the delay and its `status`
// goes with it. The delay leaves the "opponent found" text on screen for a moment.
Task<void> LobbyHostScreen::_handOver(std::optional<std::string> opponent) {
  co_await _context.scheduler.delay(kHandOverMs);
  if (!_mounted || !_lobby || !_connection) co_return;
  // Closed in that half second, also when it still slides away: the lobby stays the guest's, and the
  // seat is left.
  Navigator* navigator = navigatorShowing(this);
  if (navigator == nullptr) {
    _connection->disconnect();
    co_return;
  }
  auto inputs = std::make_shared<NetworkedMatchInputs>();
  inputs->config = game_modes::online(lobbyHostPlayerName(_network.accounts.username()),
                                      _lobby->playerNumber == 2 ? Player::player2 : Player::player1,
                                      _lobby->gameServerUrl, opponent);
  // From here the inputs own the connection and _connection is empty, so this screen's destructor
  // does not close the match's connection.
  inputs->connection = std::move(_connection);
  inputs->deckId = _arguments.deckId;
  inputs->castleCardId = _arguments.castleCardId;
  if (!navigator->replace(MultiplayerGameScreen::kRoute, inputs)) {
    // Tested first, because the inputs may no longer hold the connection when replace reports
    // failure.
    if (inputs->connection) inputs->connection->disconnect();
    log::info("[LobbyHost] Error: the match screen could not open");
  }
}

// Empties both members as it goes, so a second call finds nothing to close or delete.
void LobbyHostScreen::_abandonLobby() {
  if (_connection) {
    _connection->disconnect();
    _connection.reset();
  }
  if (_lobby) {
    deleteLobbyUnwaited(_network.accounts, _lobby->lobbyId);
    _lobby.reset();
  }
}

void LobbyHostScreen::cancelLobby() {
  _pollTimer.cancel();
  // Set so that the destructor does not give the lobby up again. Leaving comes last, after the
  // tasks are stopped and the lobby is let go, so nothing here runs once the screen is on its way
  // out.
  _done = true;
  _tasks.cancelAll();
  _abandonLobby();
  backOrFallback(this, kMainMenuRoute);
}

void LobbyHostScreen::retry() {
  if (_done) return;
  _tasks.spawn(_retry(), "lobby retry");
}

Task<void> LobbyHostScreen::_retry() {
  // Clearing the error and rebuilding hides the Retry button before the first wait, so it cannot
  // be tapped again while this attempt runs.
  _errorText.reset();
  _connected = false;
  _pollTimer.cancel();
  _rebuild();
  // The earlier lobby must not stay open for guests while a new one is made.
  if (_connection) {
    _connection->disconnect();
    _connection.reset();
  }
  if (_lobby) {
    // The id is copied and _lobby emptied before the wait, so a screen destroyed meanwhile does
    // not ask for the same deletion again.
    const std::string earlier = _lobby->lobbyId;
    _lobby.reset();
    try {
      Task<void> cancelling = _lobbies.cancelLobby(earlier);
      co_await std::move(cancelling);
    } catch (const std::exception& error) {
      // A failed deletion is only logged, and the new lobby is made all the same.
      log::info("[LobbyHost] Error cancelling lobby: {}", error.what());
    }
    if (!_mounted) co_return;
  }
  Task<void> again = _createAndConnect();
  co_await std::move(again);
}

// --- The view ------------------------------------------------------------------------------------------

void LobbyHostScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(online_look::kGround));
}

const std::string& LobbyHostScreen::iconName() const {
  // The error comes first because _connected stays true when a lobby is closed under a working
  // connection.
  if (_errorText) return kLobbyHostErrorIcon;
  if (_connected) return kLobbyHostBroadcastIcon;
  return kLobbyHostUploadIcon;
}

// Derives the whole view from _errorText, _connected and _done. A lobby closed while connected
// gives a red icon, no connected line, and both Cancel and Retry; a found guest gives a green icon
// and neither button.
void LobbyHostScreen::_rebuild() {
  if (!_mounted) return;
  const QRgb iconInk = _errorText ? material::kRed400 : (_connected ? material::kGreen400 : online_look::kAccentLight);
  _icon->setIcon(iconName(), QColor::fromRgba(iconInk));
  _status->setText(toQString(_statusText));
  QPalette ink = _status->palette();
  ink.setColor(QPalette::WindowText,
               _errorText ? QColor::fromRgba(material::kRed300) : QColor::fromRgba(online_look::kMuted));
  _status->setPalette(ink);
  _connectedLine->setVisible(_connected && !_errorText);
  _cancelButton->setVisible(!_done);
  _retryButton->setVisible(_errorText.has_value());
  update();
}

QStringList LobbyHostScreen::visibleTexts() const {
  QStringList texts{_name->text(), _status->text()};
  // The text is written out again because its label has no member to read it from; a change in the
  // constructor must be made here too.
  if (!_connectedLine->isHidden()) texts << QStringLiteral("Connected to server");
  for (const HostPanelButton* button : {_cancelButton, _retryButton})
    if (!button->isHidden()) texts << button->label();
  return texts;
}

}  // namespace zv
