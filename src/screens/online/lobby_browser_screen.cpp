/*
 * Keeps a polled list of lobbies on screen and runs one join at a time. The fetch and join
 * coroutines change the shared state (_lobbies, _isLoading, _isJoining, _error), and _rebuild then
 * derives from it the one page of the stack to show. _rebuildCards must run before _rebuild after
 * a new list, because _rebuild also sets the state of each card's Join button. Both coroutines run
 * in _tasks and test _mounted again after a wait, before they touch widgets.
 */
#include "screens/online/lobby_browser_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/log/log.h"
#include "core/platform/web_socket.h"
#include "data/database_helper.h"
#include "game/network/game_connection.h"
#include "game/unified/game_mode_config.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "online/online_room_join.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_screen_parts.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// The cards' column stops growing at this width; a wider window only adds space at its sides.
constexpr int kBrowserColumnMaxWidth = 760;
constexpr int kBrowserCardHeight = 84;
constexpr int kBrowserJoinWidth = 110;
constexpr int kBrowserJoinHeight = 40;
constexpr int kBrowserSpinnerPx = 40;

// A failure the browser raises itself, read as the services' failures read.
class LobbyBrowserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

namespace lobby_browser_views {

// One open lobby: the host's initial in a circle, the lobby's name, the host, an "ELO" badge and
// the lobby's age, and a Join button at the right.
class LobbyCard final : public QWidget {
 public:
  LobbyCard(const LobbyInfo& lobby, QString age, QWidget* parent)
      : QWidget(parent),
        _title(lobby.lobbyName.empty() ? QStringLiteral("Game Lobby") : toQString(lobby.lobbyName)),
        _host(toQString(lobby.hostUsername)),
        _badge(QStringLiteral("ELO %1").arg(lobby.hostElo)),
        _age(std::move(age)) {
    setFixedHeight(kBrowserCardHeight);
    // The initial is taken once here, since the host's name does not change during a card's life;
    // an empty name shows "?".
    _initial = _host.isEmpty() ? QStringLiteral("?") : _host.left(1).toUpper();
    _join = new HostPanelButton(QStringLiteral("Join"), "login", QColor::fromRgba(online_look::kAccent),
                                HostPanelButton::Style::filled, this);
    _join->setFixedSize(kBrowserJoinWidth, kBrowserJoinHeight);
    _join->setTextSize(15);
  }

  HostPanelButton* joinButton() const { return _join; }
  // Lets a poll move the age on without replacing the card, so the Join button and its hover state
  // stay as they are.
  void setAge(QString age) {
    _age = std::move(age);
    update();
  }
  const QString& title() const { return _title; }
  const QString& initial() const { return _initial; }
  QString detailText() const { return QStringList{_host, _badge, _age}.join(QStringLiteral(" • ")); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Keeps the button 16 px from the right edge and centred: on a card 760 px wide it stands at x
    // 634, y 22.
    _join->move(width() - kBrowserJoinWidth - 16, (height() - kBrowserJoinHeight) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(online_look::kCard));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    const QRectF circle(16, (height() - 48) / 2.0, 48, 48);
    painter.setBrush(QColor::fromRgba(online_look::kAccent));
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    painter.setFont(weightedFont(22, QFont::Bold));
    drawBoxedText(painter, circle, Qt::AlignCenter, _initial);
    // QRectF::right() is exactly x plus width, so the circle ends at 64 and the text starts at 80.
    const double left = circle.right() + 16;
    // The 32 px are 16 between text and button and 16 after the button. A 760 px card leaves 538,
    // so the text ends at 618, before the button at 634; a very narrow card gives 0 and not a
    // negative width.
    const double room = std::max(0.0, width() - left - kBrowserJoinWidth - 32);
    const QFont titleFont = weightedFont(17, QFont::DemiBold);
    painter.setFont(titleFont);
    drawBoxedText(painter, QRectF(left, 14, room, 26), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, room));
    // The host, the rating badge and the age on the second line.
    const QFont lineFont = viewFont(14);
    const QFontMetricsF lineMetrics(lineFont);
    painter.setFont(lineFont);
    painter.setPen(QColor::fromRgba(online_look::kMuted));
    // The host gets at most half of the line, so a long name is elided and leaves room for the
    // badge: with 538 px of room it stops at 269.
    const double hostWidth = std::min(room * 0.5, lineMetrics.horizontalAdvance(_host));
    drawBoxedText(painter, QRectF(left, 46, hostWidth + 1, 22), Qt::AlignLeft | Qt::AlignVCenter,
                  lineMetrics.elidedText(_host, Qt::ElideRight, hostWidth + 1));
    double x = left + hostWidth + 10;
    const QFont badgeFont = weightedFont(12, QFont::DemiBold);
    const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(_badge) + 16;
    // A badge that does not fit whole is dropped, and the age with it, because the age is placed
    // from the badge's right edge.
    if (x + badgeWidth > left + room) return;
    const QRectF badge(x, 47, badgeWidth, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(126, 87, 194, 70));
    painter.drawRoundedRect(badge, 10, 10);
    painter.setPen(QColor::fromRgba(online_look::kAccentLight));
    painter.setFont(badgeFont);
    drawBoxedText(painter, badge, Qt::AlignCenter, _badge);
    x = badge.right() + 10;
    // The age takes what is left after the badge and is elided to it; with nothing left it is not
    // drawn.
    const double ageRoom = left + room - x;
    if (ageRoom <= 0) return;
    painter.setFont(lineFont);
    painter.setPen(QColor::fromRgba(online_look::kMuted));
    drawBoxedText(painter, QRectF(x, 46, ageRoom, 22), Qt::AlignLeft | Qt::AlignVCenter,
                  lineMetrics.elidedText(_age, Qt::ElideRight, ageRoom));
  }

 private:
  QString _title;
  QString _host;
  QString _badge;
  QString _age;
  QString _initial;
  HostPanelButton* _join = nullptr;
};

}  // namespace lobby_browser_views

using lobby_browser_views::LobbyCard;

LobbyBrowserScreen::LobbyBrowserScreen(ScreenContext& context, NetworkSources& network, LobbyBrowserArguments arguments,
                                       DatabaseHelper* database, QWidget* parent)
    : QWidget(parent),
      _context(context),
      _network(network),
      _arguments(std::move(arguments)),
      _database(database != nullptr ? *database : DatabaseHelper::instance()),
      _lobbyService(network.accounts) {
  // The widgets are built before the first _rebuild and the first fetch, since both end up in the
  // pages, the error label and the refresh button. The stack must also exist before the _build
  // methods run, because they make it the parent of their pages.
  const OnlineScreenColumn parts =
      setUpOnlineScreen(*this, QStringLiteral("lobbyBrowserScreen"), QStringLiteral("Browse Lobbies"));
  QVBoxLayout* column = parts.column;
  _titleBar = parts.titleBar;
  connect(_titleBar->backButton(), &TapArea::tapped, this, &LobbyBrowserScreen::back);
  _refreshButton = _titleBar->addAction("refresh", QStringLiteral("Refresh"), QStringLiteral("browserRefreshButton"));
  connect(_refreshButton, &TapArea::tapped, this, &LobbyBrowserScreen::refresh);
  _pages = new QStackedWidget(this);
  column->addWidget(_pages, 1);
  _joiningPage = _buildSpinnerPage(QStringLiteral("Joining game..."));
  _loadingPage = _buildSpinnerPage(QString());
  _emptyPage = _buildEmptyState();
  _listPage = _buildLobbyList();
  _errorPage = _buildErrorState();
  for (QWidget* page : {_joiningPage, _loadingPage, _emptyPage, _listPage, _errorPage}) _pages->addWidget(page);
  _notices = new SnackBar(this, context.scheduler);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings);
  _rebuild();
  _tasks.spawn(_fetchLobbies(), "lobby list");
  // A tick neither waits for an earlier fetch nor stops during a join. That leaves the joining
  // page in place, since _rebuild puts _isJoining before everything else.
  _pollTimer = Timer::periodic(context.scheduler, kPollMs, [this] { _tasks.spawn(_fetchLobbies(), "lobby poll"); });
}

LobbyBrowserScreen::~LobbyBrowserScreen() {
  // The flag falls first, so a step that still runs during the cancelling finds the screen gone
  // and leaves the widgets alone.
  _mounted = false;
  _pollTimer.cancel();
  _tasks.cancelAll();
}

void LobbyBrowserScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  // The factory keeps references to `context` and `network`, so both must live as long as the
  // route can be opened. A route opened without an argument gets default-constructed arguments.
  routes.addWithArgument<LobbyBrowserArguments>(
      std::string(kRoute), [&context, &network](std::optional<LobbyBrowserArguments> given) {
        return std::make_unique<LobbyBrowserScreen>(context, network, given.value_or(LobbyBrowserArguments{}));
      });
}

void LobbyBrowserScreen::back() { backOrFallback(this, kMainMenuRoute); }

// --- Fetching ------------------------------------------------------------------------------------------

void LobbyBrowserScreen::refresh() {
  // Does not set _isLoading, so the current page stays up while the fetch runs and a failure
  // leaves it unchanged. During a join it does nothing.
  if (_isJoining) return;
  _tasks.spawn(_fetchLobbies(), "lobby refresh");
}

void LobbyBrowserScreen::retry() {
  // Setting _isLoading brings the spinner back and also lets a new failure reach the error page;
  // _fetchLobbies only logs failures when it is false.
  _isLoading = true;
  _error.reset();
  _rebuild();
  _tasks.spawn(_fetchLobbies(), "lobby retry");
}

// Used by the first load, the poll, both refresh buttons, Retry and a failed join. What a failure
// shows depends on _isLoading: a load behind the spinner turns to the error page, one behind any
// other page is only logged.
Task<void> LobbyBrowserScreen::_fetchLobbies() {
  try {
    Task<std::vector<LobbyInfo>> listing = _lobbyService.listLobbies();
    std::vector<LobbyInfo> lobbies = co_await std::move(listing);
    if (!_mounted) co_return;
    // From here to the end of the block there is no wait, so the list and the cards change
    // together and a tap cannot meet an index of the old list.
    _lobbies = std::move(lobbies);
    _isLoading = false;
    // Success also clears the reason of a failed join, which is how the list returns after one.
    _error.reset();
    _rebuildCards();
    _rebuild();
  } catch (const std::exception& error) {
    const std::string text = playerFailureText(error, _network.accounts.baseUrl());
    log::info("[LobbyBrowser] Error fetching lobbies: {}", text);
    // A refresh behind a list already shown changes nothing.
    if (!_mounted || !_isLoading) co_return;
    _isLoading = false;
    // An unreachable service has a text that stands by itself; other failures get a prefix that
    // tells what was tried.
    _error = isUnreachable(error) ? text : "Failed to load lobbies: " + text;
    _rebuild();
  }
}

// --- Joining -------------------------------------------------------------------------------------------

void LobbyBrowserScreen::joinLobby(std::size_t index) {
  // The index comes from a card's button or a caller and is checked against the current list; one
  // past the end does nothing.
  if (_isJoining || index >= _lobbies.size()) return;
  _tasks.spawn(_joinLobby(_lobbies[index]), "lobby join");
}

// Takes the lobby by value, because a poll may replace _lobbies while the join waits and a
// reference would then dangle. The steps are: load the local deck, upload it, take the seat on the
// service, enter the game server's room, replace this screen. A failure in any of them lands in
// the one handler below.
Task<void> LobbyBrowserScreen::_joinLobby(LobbyInfo lobby) {
  // The task itself raises the flag, so the test is made again here: test and set have no wait
  // between them, and of two spawned joins only one gets past.
  if (_isJoining) co_return;
  _isJoining = true;
  _error.reset();
  _rebuild();
  try {
    // Arguments without decks, or an index past the last deck, give null. That leads to an empty
    // deckId and the invalid-deck failure, so `chosen` is not null wherever it is used below.
    const HubDeck* chosen = _arguments.decks && _arguments.selectedDeckIndex < _arguments.decks->size()
                                ? &(*_arguments.decks)[_arguments.selectedDeckIndex]
                                : nullptr;
    const std::optional<std::int64_t> deckId = chosen != nullptr ? chosen->deckId() : std::nullopt;
    if (!deckId) throw LobbyBrowserError(std::string(online_hub_texts::kInvalidDeck));
    const std::optional<std::string> castle = chosen->text("castle_card_id");
    log::info("[LobbyBrowser] Syncing deck to server...");
    Task<std::optional<SavedDeck>> loading = _database.loadDeckById(*deckId);
    // The deck is read afresh from the database by its id; an id that no longer has a deck ends
    // the join before anything is sent.
    const std::optional<SavedDeck> deck = co_await std::move(loading);
    if (!deck) throw LobbyBrowserError(std::string(online_hub_texts::kNoDeckData));
    Task<std::string> syncing = _network.accounts.syncDeckToServer(deck->toJson());
    // Two ids are in play from here: the service's own for the uploaded deck, used to join, and
    // the local one, which goes to the match.
    const std::string serverDeckId = co_await std::move(syncing);
    log::info("[LobbyBrowser] Deck synced: {}", serverDeckId);
    log::info("[LobbyBrowser] Joining lobby {}...", lobby.lobbyId);
    Task<LobbyJoinedInfo> joiningLobby = _lobbyService.joinLobby(lobby.lobbyId, serverDeckId);
    const LobbyJoinedInfo joined = co_await std::move(joiningLobby);
    log::info("[LobbyBrowser] Joined lobby, opponent: {}", joined.opponentUsername);
    // Accepted on the service but no longer shown (also while it slides away): no connection is
    // opened.
    if (!_mounted || navigatorShowing(this) == nullptr) co_return;
    // The seat address carries the seat key in its query, which no log shows.
    log::info("[LobbyBrowser] Connecting to game server at {}", addressWithoutQuery(joined.gameServerUrl));
    Task<std::unique_ptr<GameConnection>> joiningRoom =
        joinOnlineRoom(_context.scheduler, _network.webSockets,
                       OnlineRoomJoin{.serverUrl = joined.gameServerUrl,
                                      .playerName = onlinePlayerName(_network.accounts.username()),
                                      .gameToken = joined.gameToken,
                                      .roomId = joined.roomId,
                                      .logTag = "[LobbyBrowser]",
                                      .rejectedText = online_join_texts::kServerRejected});
    std::unique_ptr<GameConnection> connection = co_await std::move(joiningRoom);
    // The screen may have gone or been closed while the room answered. _mounted is tested first
    // because navigatorShowing needs a live screen.
    Navigator* navigator = _mounted ? navigatorShowing(this) : nullptr;
    if (navigator == nullptr) {
      // No match will take this connection over, so it is closed here and the seat in the room is
      // not held on.
      connection->disconnect();
      co_return;
    }
    auto inputs = std::make_shared<NetworkedMatchInputs>();
    // Only the number 2 makes this player player2; any other value counts as player1.
    inputs->config = game_modes::online(onlinePlayerName(_network.accounts.username()),
                                        joined.playerNumber == 2 ? Player::player2 : Player::player1,
                                        joined.gameServerUrl, joined.opponentUsername);
    // Ownership moves into the shared inputs; `connection` is empty from here on, so later code
    // must go through inputs->connection.
    inputs->connection = std::move(connection);
    inputs->deckId = *deckId;
    inputs->castleCardId = castle;
    // After a successful replace nothing of this screen is used any more. When it fails, the
    // connection is closed if the inputs still hold it, and the throw sends the player through the
    // usual failure path.
    if (!navigator->replace(MultiplayerGameScreen::kRoute, inputs)) {
      if (inputs->connection) inputs->connection->disconnect();
      throw LobbyBrowserError("The match screen could not open");
    }
  } catch (const std::exception& error) {
    const std::string text = playerFailureText(error, _network.accounts.baseUrl());
    log::info("[LobbyBrowser] Join error: {}", text);
    if (!_mounted) co_return;
    // The flag must fall before _rebuild, which would otherwise keep showing the joining page and
    // leave the buttons disabled.
    _isJoining = false;
    _error = text;
    _rebuild();
    _notices->showMessage(toQString(isUnreachable(error) ? text : "Failed to join: " + text));
    // Spawned as its own task because C++ does not allow co_await inside a catch handler. If this
    // fetch fails too, the error page keeps the join's reason and the next poll tries again.
    _tasks.spawn(_fetchLobbies(), "lobby list after a failed join");
  }
}

// --- The views -----------------------------------------------------------------------------------------

void LobbyBrowserScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(online_look::kGround));
}

QWidget* LobbyBrowserScreen::_buildSpinnerPage(const QString& text) {
  auto* page = new QWidget(_pages);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  layout->addWidget(
      new ProgressRing(_context.frames, kBrowserSpinnerPx, QColor::fromRgba(online_look::kAccentLight), page), 0,
      Qt::AlignHCenter);
  // An empty text adds no label, so the loading page is only the ring and has no gap below it.
  if (!text.isEmpty()) {
    layout->addSpacing(16);
    layout->addWidget(onlineLabel(text, 17, Qt::white, page, false, Qt::AlignCenter));
  }
  layout->addStretch(1);
  return page;
}

QWidget* LobbyBrowserScreen::_buildEmptyState() {
  auto* page = new QWidget(_pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch(1);
  layout->addWidget(new OnlineIcon("meeting_room", 80, QColor::fromRgba(online_look::kMuted), page), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(onlineLabel(QStringLiteral("No open lobbies"), 22, Qt::white, page, true, Qt::AlignCenter));
  layout->addSpacing(8);
  layout->addWidget(onlineLabel(QStringLiteral("No one is hosting a game right now.\nGo back and host your own!"), 15,
                                QColor::fromRgba(online_look::kMuted), page, false, Qt::AlignCenter));
  layout->addSpacing(24);
  // Its tap runs the plain refresh, so this page stays up without a spinner until a fetch finds a
  // lobby.
  _emptyRefresh = new HostPanelButton(QStringLiteral("Refresh"), "refresh", QColor::fromRgba(online_look::kAccentLight),
                                      HostPanelButton::Style::outlined, page);
  _emptyRefresh->setObjectName(QStringLiteral("browserEmptyRefresh"));
  _emptyRefresh->setFixedSize(180, 44);
  _emptyRefresh->setTextSize(15);
  connect(_emptyRefresh, &TapArea::tapped, this, &LobbyBrowserScreen::refresh);
  layout->addWidget(_emptyRefresh, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

QWidget* LobbyBrowserScreen::_buildLobbyList() {
  QScrollArea* scroll = onlineScrollArea(_pages, QStringLiteral("browserList"));
  auto* content = new QWidget();
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(24, 20, 24, 24);
  _listColumn = new QWidget(content);
  // With 1000 px of content, the margins leave 952; the column takes 760 of them and stands
  // centred, 96 px free on each side.
  _listColumn->setMaximumWidth(kBrowserColumnMaxWidth);
  centring->addWidget(_listColumn);
  auto* outer = new QVBoxLayout(_listColumn);
  outer->setContentsMargins(0, 0, 0, 0);
  // The cards get a layout of their own above the stretch, so new cards can simply be appended and
  // the free space stays below them.
  _listRows = new QVBoxLayout();
  _listRows->setSpacing(10);
  outer->addLayout(_listRows);
  outer->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

QWidget* LobbyBrowserScreen::_buildErrorState() {
  auto* page = new QWidget(_pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addStretch(1);
  layout->addWidget(new OnlineIcon("error_outline", 64, QColor::fromRgba(material::kRed400), page), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(16);
  // Starts empty; _rebuild fills it. Wrapping keeps a long failure text from widening the page.
  _errorLabel = onlineLabel(QString(), 16, QColor::fromRgba(material::kRed200), page, false, Qt::AlignCenter);
  _errorLabel->setObjectName(QStringLiteral("browserErrorText"));
  _errorLabel->setWordWrap(true);
  layout->addWidget(_errorLabel);
  layout->addSpacing(24);
  _retryButton = new HostPanelButton(QStringLiteral("Retry"), "refresh", QColor::fromRgba(online_look::kAccent),
                                     HostPanelButton::Style::filled, page);
  _retryButton->setObjectName(QStringLiteral("browserRetryButton"));
  _retryButton->setFixedSize(180, 44);
  _retryButton->setTextSize(15);
  connect(_retryButton, &TapArea::tapped, this, &LobbyBrowserScreen::retry);
  layout->addWidget(_retryButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

void LobbyBrowserScreen::_rebuildCards() {
  const std::int64_t now = _context.scheduler.epochMicros();
  // The same lobbies as shown: only their ages move on, and a pointer over a Join keeps it.
  if (_cards.size() == _lobbies.size() && _lobbies == _shownLobbies) {
    for (std::size_t i = 0; i < _cards.size(); ++i)
      _cards[i]->setAge(toQString(lobbyTimeAgo(_lobbies[i].createdAt, now)));
    return;
  }
  _shownLobbies = _lobbies;
  for (LobbyCard* card : _cards) {
    // Hidden at once so the old cards take no space beside the new ones, and deleted later so that
    // a card whose event is still being handled is not destroyed under it.
    card->hide();
    card->deleteLater();
  }
  _cards.clear();
  for (std::size_t i = 0; i < _lobbies.size(); ++i) {
    auto* card = new LobbyCard(_lobbies[i], toQString(lobbyTimeAgo(_lobbies[i].createdAt, now)), _listColumn);
    card->setObjectName(QStringLiteral("browserLobbyCard%1").arg(i));
    // Captures the position, not the lobby. It stays right because a changed list replaces every
    // card.
    connect(card->joinButton(), &TapArea::tapped, this, [this, i] { joinLobby(i); });
    _listRows->addWidget(card);
    _cards.push_back(card);
  }
}

// The order of the tests is the priority of the pages. After a failed join over a list of three
// lobbies, _isJoining and _isLoading are false and _error is set, so the error page shows although
// the list is not empty.
void LobbyBrowserScreen::_rebuild() {
  if (!_mounted) return;
  if (_isJoining) {
    _body = Body::joining;
  } else if (_isLoading) {
    _body = Body::loading;
  } else if (!_error && _lobbies.empty()) {
    _body = Body::empty;
  } else if (!_error) {
    _body = Body::list;
  } else {
    _body = Body::error;
  }
  // Indexed by the value of Body, so the pages must stand in the order of the enum: joining,
  // loading, empty, list, error.
  QWidget* const pages[] = {_joiningPage, _loadingPage, _emptyPage, _listPage, _errorPage};
  _pages->setCurrentWidget(pages[static_cast<int>(_body)]);
  _errorLabel->setText(toQString(_error.value_or("An error occurred")));
  _refreshButton->setButtonEnabled(!_isJoining);
  // Reaches cards made just before by _rebuildCards too, so a poll during a join does not bring in
  // usable Join buttons.
  for (LobbyCard* card : _cards) card->joinButton()->setButtonEnabled(!_isJoining);
  update();
}

HostPanelButton* LobbyBrowserScreen::joinButton(std::size_t index) const {
  return index < _cards.size() ? _cards[index]->joinButton() : nullptr;
}

QStringList LobbyBrowserScreen::visibleTexts() const {
  QStringList texts;
  // The cards paint their texts themselves and hold no labels for them, so the list is read from
  // the cards' own accessors.
  if (_body == Body::list) {
    for (const LobbyCard* card : _cards) texts << card->title() << card->detailText() << card->joinButton()->label();
    return texts;
  }
  // isHidden() asks about the widget's own state and not its parents', so the texts are still
  // found while the window around them is not visible. Labels come before buttons, whatever their
  // place on the page.
  for (const QLabel* label : _pages->currentWidget()->findChildren<QLabel*>())
    if (!label->isHidden()) texts << label->text();
  for (const HostPanelButton* button : _pages->currentWidget()->findChildren<HostPanelButton*>())
    if (!button->isHidden()) texts << button->label();
  return texts;
}

}  // namespace zv
