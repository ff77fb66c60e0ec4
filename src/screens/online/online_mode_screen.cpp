/*
 * Runs the hub for online play: it picks one of four pages (loading, guest, player, offline) and
 * starts matchmaking, hosting, lobby browsing, rejoining, login and logout. The constructor builds
 * all pages, then starts `_initialize`, which signs in or refreshes the profile, tests whether the
 * service can be reached, loads the saved decks and looks for a running match. State lives in a
 * few flags and optionals, and `_refresh` is the one place that turns them into what the widgets
 * show, so code that changes a flag calls it afterwards. Actions that wait are coroutines started
 * through `_start`. Finding or hosting a match first uploads the chosen deck and then pushes the
 * next screen with the id the server gave it.
 */
#include "screens/online/online_mode_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "config/auto_test_config.h"
#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/network/game_connection.h"
#include "game/network/setup_messages.h"
#include "game/unified/game_mode_config.h"
#include "navigation/nav_ext.h"
#include "navigation/page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/login_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_rejoin.h"
#include "screens/online/online_screen_parts.h"
#include "services/account_service_address.h"
#include "services/card_loader_service.h"
#include "services/qt/qt_text.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr int kHubColumnMaxWidth = 720;
constexpr int kHubMainButtonHeight = 52;
constexpr int kHubSideButtonHeight = 46;
constexpr int kHubDeckRowHeight = 64;
constexpr int kHubSpinnerPx = 36;
constexpr int kHubButtonSpinnerPx = 22;
constexpr QRgb kHubBannerFill = 0x33FF9800;
constexpr QRgb kHubRowFill = 0xFF1F1D27;
constexpr QRgb kHubRowSelectedFill = 0xFF2E2640;
constexpr QRgb kHubNoticeColor = 0xFF323232;

// The card columns whose names the deck row shows, in the order they are looked up.
struct HubDeckLookup {
  std::string_view column;
  // A pointer to member, so that one loop in `_loadDecks` can write three different fields through
  // `deck.*lookup.name`.
  std::optional<std::string> HubDeck::*name;
};
// Each entry pairs a column of the deck row with the field for the card's name: the id found under
// "king_card_id" ends up as the name in `championName`.
constexpr std::array kHubDeckLookups{HubDeckLookup{"king_card_id", &HubDeck::championName},
                                     HubDeckLookup{"castle_card_id", &HubDeck::castleName},
                                     HubDeckLookup{"relic_card_ids", &HubDeck::relicName}};

// A failure the hub raises itself, read as the services' failures read.
class OnlineHubError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Filled buttons get the accent colour and outlined ones its lighter shade. The text size of 16 is
// a default a caller may override afterwards, as the Find Match button does with 18.
HostPanelButton* hubButton(const QString& label, std::string icon, HostPanelButton::Style style, QWidget* parent,
                           const QString& objectName, int height) {
  const QRgb color = style == HostPanelButton::Style::filled ? online_look::kAccent : online_look::kAccentLight;
  auto* button = new HostPanelButton(label, std::move(icon), QColor::fromRgba(color), style, parent);
  button->setObjectName(objectName);
  button->setFixedHeight(height);
  button->setTextSize(16);
  return button;
}

}  // namespace

namespace online_hub_views {

// The player's card: the initial in a circle, the name, and with a profile the rating and rank
// chips over the wins, losses and rate.
class ProfileCard final : public QWidget {
 public:
  explicit ProfileCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hubProfileCard"));
    setMinimumHeight(kHeight);
  }
  static constexpr int kHeight = 112;

  // Takes copies of the name and profile, so later changes in the account service show only after
  // the next call. Without a profile the card falls back to the initial and the name.
  void show(const std::optional<std::string>& username, const std::optional<UserProfile>& profile) {
    _name = toQString(onlinePlayerName(username));
    _profile = profile;
    update();
  }
  QStringList texts() const {
    QStringList out{_name};
    if (_profile) out << chipTexts() << lineText();
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(online_look::kCard));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    // The circle fills x from 20 to 84 and is centred in the height, at y 24 for a card 112 px
    // high. The text column therefore starts at 104, and on a 720 px card it has 596 px of room.
    const QRectF circle(20, (height() - 64) / 2.0, 64, 64);
    painter.setBrush(QColor::fromRgba(online_look::kAccent));
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    painter.setFont(weightedFont(28, QFont::Bold));
    drawBoxedText(painter, circle, Qt::AlignCenter, _name.left(1).toUpper());
    const double left = circle.right() + 20;
    const double room = std::max(0.0, width() - left - 20);
    const QFont nameFont = weightedFont(22, QFont::DemiBold);
    painter.setFont(nameFont);
    // With a profile the name moves up to 14 to leave space for the chips at 50 and the record
    // line at 80. Alone it is centred, at 41 in a card 112 px high.
    const double nameTop = _profile ? 14 : (height() - 30) / 2.0;
    drawBoxedText(painter, QRectF(left, nameTop, room, 30), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(nameFont).elidedText(_name, Qt::ElideRight, room));
    // Must stay ahead of the chips and the record line, since both helpers read `_profile` without
    // testing it.
    if (!_profile) return;
    double x = left;
    const QFont chipFont = weightedFont(13, QFont::DemiBold);
    painter.setFont(chipFont);
    for (const QString& chip : chipTexts()) {
      // Each chip is its text plus 10 px of padding on either side, with 8 px between chips: a
      // text of 60 px makes a box of 80, and the next one starts 88 px further right.
      const double w = QFontMetricsF(chipFont).horizontalAdvance(chip) + 20;
      const QRectF box(x, 50, w, 24);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(126, 87, 194, 70));
      painter.drawRoundedRect(box, 12, 12);
      painter.setPen(QColor::fromRgba(online_look::kAccentLight));
      drawBoxedText(painter, box, Qt::AlignCenter, chip);
      x += w + 8;
    }
    painter.setPen(QColor::fromRgba(online_look::kMuted));
    painter.setFont(viewFont(14));
    drawBoxedText(painter, QRectF(left, 80, room, 20), Qt::AlignLeft | Qt::AlignVCenter, lineText());
  }

 private:
  // Call this and `lineText` only while `_profile` holds a value; `texts` and `paintEvent` both
  // test it first.
  QStringList chipTexts() const {
    return {QStringLiteral("ELO: %1").arg(_profile->currentElo),
            QStringLiteral("Rank: %1").arg(toQString(_profile->rankTier))};
  }
  QString lineText() const {
    return toQString(winLossLine(_profile->totalWins, _profile->totalLosses, _profile->totalMatchesPlayed));
  }

  QString _name;
  std::optional<UserProfile> _profile;
};

// One saved deck in the hub's list: a radio mark, the name and the deck's champion, castle, relic
// and size, what is missing in red. A tap chooses it.
class DeckRow final : public TapArea {
 public:
  // Title and parts are worked out once, and the deck itself is not kept. A changed deck therefore
  // needs a new row, which is why `_loadDecks` rebuilds the whole list.
  DeckRow(const HubDeck& deck, std::size_t index, QWidget* parent)
      : TapArea(parent), _title(toQString(deckRowTitle(deck, index))), _parts(deckRowParts(deck)) {
    setFixedHeight(kHubDeckRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
  void setSelected(bool selected) {
    _selected = selected;
    update();
  }
  bool isSelected() const { return _selected; }
  const QString& title() const { return _title; }
  QString detailText() const {
    QStringList parts;
    for (const DeckRowPart& part : _parts) parts << toQString(part.text);
    return parts.join(QStringLiteral(" • "));
  }
  const std::vector<DeckRowPart>& parts() const { return _parts; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(_selected ? QPen(QColor::fromRgba(online_look::kAccentLight), 2) : Qt::NoPen);
    painter.setBrush(QColor::fromRgba(_selected ? kHubRowSelectedFill : kHubRowFill));
    // The inset of 1 px keeps the 2 px outline of a selected row fully inside the widget.
    // Unselected rows use the same inset, so the shape does not jump when the choice moves.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    IconFont::instance().paint(painter, _selected ? "radio_button_checked" : "radio_button_unchecked",
                               QPointF(28, height() / 2.0), 24,
                               _selected ? QColor::fromRgba(online_look::kAccentLight) : QColor(0xFF9E9E9E));
    const double left = 52;
    const double room = std::max(0.0, width() - left - 16);
    const QFont titleFont = weightedFont(16, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    drawBoxedText(painter, QRectF(left, 10, room, 22), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, room));
    const QFont detailFont = viewFont(13);
    const QFontMetricsF metrics(detailFont);
    painter.setFont(detailFont);
    double x = left;
    const QString separator = QStringLiteral("  •  ");
    for (std::size_t i = 0; i < _parts.size(); ++i) {
      QString text = toQString(_parts[i].text);
      // The separator is joined to the part before it, so it is measured, elided and coloured with
      // that part. The last part gets none.
      if (i + 1 < _parts.size()) text += separator;
      const double w = metrics.horizontalAdvance(text);
      // What is left of the line for this part. In a row 720 px wide the line has 652 px; after
      // parts totalling 200 px, 452 remain.
      const double left_room = left + room - x;
      if (left_room <= 0) break;
      painter.setPen(_parts[i].missing ? QColor::fromRgba(material::kRed300) : QColor::fromRgba(online_look::kMuted));
      drawBoxedText(painter, QRectF(x, 36, left_room, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    metrics.elidedText(text, Qt::ElideRight, left_room));
      // The full width is added even when the text was elided. That pushes `x` past the end of the
      // line, so the next pass finds no room and the loop stops after the first cut part.
      x += w;
    }
  }

 private:
  QString _title;
  std::vector<DeckRowPart> _parts;
  bool _selected = false;
};

}  // namespace online_hub_views

using online_hub_views::DeckRow;
using online_hub_views::ProfileCard;

// Without a database of its own the hub uses the shared instance. The order in the body matters:
// `_refresh` writes to widgets of several pages, so all four pages must exist first, and the snack
// bar must exist before the start-up task, which may post notices.
OnlineModeScreen::OnlineModeScreen(ScreenContext& context, NetworkSources& network, DatabaseHelper* database,
                                   QWidget* parent)
    : QWidget(parent),
      _context(context),
      _network(network),
      _accounts(network.accounts),
      _database(database != nullptr ? *database : DatabaseHelper::instance()) {
  const OnlineScreenColumn parts =
      setUpOnlineScreen(*this, QStringLiteral("onlineModeScreen"), QStringLiteral("Online Play"));
  QVBoxLayout* column = parts.column;
  _titleBar = parts.titleBar;
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { backOrFallback(this, kMainMenuRoute); });
  _logoutButton = _titleBar->addAction("logout", QStringLiteral("Logout"), QStringLiteral("hubLogoutButton"));
  connect(_logoutButton, &TapArea::tapped, this, &OnlineModeScreen::logout);
  _pages = new QStackedWidget(this);
  column->addWidget(_pages, 1);
  _loadingPage = _buildLoadingPage();
  _guestPage = _buildUnauthenticatedView();
  _playerPage = _buildAuthenticatedView();
  _offlinePage = _buildOfflineView();
  for (QWidget* page : {_loadingPage, _guestPage, _playerPage, _offlinePage}) _pages->addWidget(page);
  _notices = new SnackBar(this, context.scheduler);
  _refresh();
  _start(_initialize(), "online hub start-up");
}

OnlineModeScreen::~OnlineModeScreen() = default;

// The factory keeps references to the context and the network sources, so both must outlive the
// route table. It passes no database, so a hub opened by route reads the shared one.
void OnlineModeScreen::registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network) {
  routes.add(std::string(kRoute),
             [&context, &network] { return std::make_unique<OnlineModeScreen>(context, network); });
}

// The ground is black while loading and takes the online look afterwards, so a change of
// `_isLoading` needs a repaint as well as a page switch.
void OnlineModeScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _isLoading ? QColor(Qt::black) : QColor::fromRgba(online_look::kGround));
}

// Coroutines that no other coroutine awaits are started here, so `_tasks` holds all of them under
// a label.
void OnlineModeScreen::_start(Task<void> task, std::string label) { _tasks.spawn(std::move(task), std::move(label)); }

// --- The views ---------------------------------------------------------------------------------------------

QWidget* OnlineModeScreen::_buildLoadingPage() {
  auto* page = new QWidget(_pages);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new ProgressRing(_context.frames, kHubSpinnerPx, QColor::fromRgba(online_look::kAccentLight), page),
                    0, Qt::AlignCenter);
  return page;
}

QWidget* OnlineModeScreen::_buildUnauthenticatedView() {
  auto* page = new QWidget(_pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  // Equal stretches here and at the end keep the block vertically centred whatever the window's
  // height.
  layout->addStretch(1);
  layout->addWidget(new OnlineIcon("cloud", 96, QColor::fromRgba(online_look::kAccentLight), page), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(20);
  layout->addWidget(onlineLabel(QStringLiteral("Online Multiplayer"), 28, Qt::white, page, true, Qt::AlignCenter));
  layout->addSpacing(12);
  layout->addWidget(
      onlineLabel(QStringLiteral("Login or create an account to play\nranked matches against other players."), 16,
                  QColor::fromRgba(online_look::kMuted), page, false, Qt::AlignCenter));
  layout->addSpacing(28);
  _loginButton = hubButton(QStringLiteral("Login / Register"), "login", HostPanelButton::Style::filled, page,
                           QStringLiteral("hubLoginButton"), kHubMainButtonHeight);
  _loginButton->setMinimumWidth(260);
  connect(_loginButton, &TapArea::tapped, this, &OnlineModeScreen::navigateToLogin);
  layout->addWidget(_loginButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

QWidget* OnlineModeScreen::_buildOfflineView() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("hubOfflinePage"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch(1);
  layout->addWidget(new OnlineIcon("cloud_off", 96, QColor::fromRgba(material::kOrange300), page), 0, Qt::AlignHCenter);
  layout->addSpacing(20);
  layout->addWidget(onlineLabel(toQString(online_hub_texts::kOffline), 28, Qt::white, page, true, Qt::AlignCenter));
  layout->addSpacing(12);
  // Left empty on purpose: `_refresh` writes the text, since it names the service address in use.
  _offlineText = onlineLabel(QString(), 16, QColor::fromRgba(online_look::kMuted), page, false, Qt::AlignCenter);
  _offlineText->setObjectName(QStringLiteral("hubOfflineText"));
  _offlineText->setWordWrap(true);
  layout->addWidget(_offlineText);
  layout->addSpacing(28);
  _retryButton = hubButton(toQString(online_hub_texts::kRetry), "refresh", HostPanelButton::Style::filled, page,
                           QStringLiteral("hubRetryButton"), kHubMainButtonHeight);
  _retryButton->setMinimumWidth(220);
  connect(_retryButton, &TapArea::tapped, this, &OnlineModeScreen::retry);
  layout->addWidget(_retryButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

// Builds the signed-in page with every optional part present: the rejoin banner, the deck spinner,
// the empty notice and the list. Nothing is added or removed later except the deck rows;
// `_refresh` switches the other parts on and off.
QWidget* OnlineModeScreen::_buildAuthenticatedView() {
  auto* scroll = onlineScrollArea(_pages, QStringLiteral("hubScroll"));
  // Created without a parent because `setWidget` at the end hands it to the scroll area, which
  // then owns it.
  auto* content = new QWidget();
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(24, 20, 24, 24);
  auto* columnWidget = new QWidget(content);
  // Keeps lines readable on wide windows: at 1000 px the margins leave 952, of which the column
  // uses at most 720.
  columnWidget->setMaximumWidth(kHubColumnMaxWidth);
  centring->addWidget(columnWidget);
  auto* rows = new QVBoxLayout(columnWidget);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  _rejoinBanner = new QWidget(columnWidget);
  _rejoinBanner->setObjectName(QStringLiteral("hubRejoinBanner"));
  _rejoinBanner->setAttribute(Qt::WA_StyledBackground);
  // The colour is written with its alpha in front, as #33ff9800, so the fill stays translucent;
  // the plain name of a colour drops the alpha. The selector by object name keeps the border off
  // the labels inside.
  _rejoinBanner->setStyleSheet(QStringLiteral("#hubRejoinBanner { background: %1; border: 1px solid #FF9800; "
                                              "border-radius: 12px; }")
                                   .arg(QColor::fromRgba(kHubBannerFill).name(QColor::HexArgb)));
  auto* banner = new QVBoxLayout(_rejoinBanner);
  banner->setContentsMargins(16, 14, 16, 14);
  banner->setSpacing(12);
  auto* bannerLine = new QHBoxLayout();
  bannerLine->setSpacing(10);
  bannerLine->addWidget(new OnlineIcon("warning", 26, QColor::fromRgba(material::kOrange), _rejoinBanner));
  bannerLine->addWidget(onlineLabel(toQString(online_hub_texts::kActiveGame), 16,
                                    QColor::fromRgba(material::kOrange300), _rejoinBanner, true),
                        1);
  banner->addLayout(bannerLine);
  auto* rejoinHolder = new QWidget(_rejoinBanner);
  rejoinHolder->setFixedHeight(kHubSideButtonHeight);
  auto* rejoinGrid = new QGridLayout(rejoinHolder);
  rejoinGrid->setContentsMargins(0, 0, 0, 0);
  _rejoinButton = new HostPanelButton(QString(), std::string(), QColor::fromRgba(material::kOrange700),
                                      HostPanelButton::Style::filled, rejoinHolder);
  _rejoinButton->setObjectName(QStringLiteral("hubRejoinButton"));
  _rejoinButton->setTextSize(16);
  rejoinGrid->addWidget(_rejoinButton, 0, 0);
  // The spinner goes into the same grid cell as the button and so lies on top of it, at its left
  // edge. It is made transparent for the mouse, so that it does not swallow taps meant for the
  // button.
  _rejoinSpinner = new ProgressRing(_context.frames, 18, Qt::white, rejoinHolder);
  _rejoinSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  rejoinGrid->addWidget(_rejoinSpinner, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  rejoinGrid->setContentsMargins(0, 0, 0, 0);
  connect(_rejoinButton, &TapArea::tapped, this, &OnlineModeScreen::reconnectToGame);
  banner->addWidget(rejoinHolder);
  rows->addWidget(_rejoinBanner);
  rows->addSpacing(16);

  _profile = new ProfileCard(columnWidget);
  rows->addWidget(_profile);
  rows->addSpacing(24);
  rows->addWidget(onlineLabel(QStringLiteral("Select Deck"), 20, Qt::white, columnWidget, true));
  rows->addSpacing(12);

  // This spinner, the empty notice and the deck list share one place in the column. `_refresh`
  // shows exactly one of them: the spinner while decks load, then the notice or the list depending
  // on whether there are any decks.
  _deckSpinnerBox = new QWidget(columnWidget);
  auto* spinnerLayout = new QVBoxLayout(_deckSpinnerBox);
  spinnerLayout->addWidget(
      new ProgressRing(_context.frames, kHubSpinnerPx, QColor::fromRgba(online_look::kAccentLight), _deckSpinnerBox), 0,
      Qt::AlignCenter);
  rows->addWidget(_deckSpinnerBox);
  _noDecksBox = new QWidget(columnWidget);
  _noDecksBox->setObjectName(QStringLiteral("hubNoDecksBox"));
  _noDecksBox->setAttribute(Qt::WA_StyledBackground);
  _noDecksBox->setStyleSheet(
      QStringLiteral("#hubNoDecksBox { background: #1F1D27; border: 1px solid #3A3744; "
                     "border-radius: 10px; }"));
  auto* emptyLayout = new QVBoxLayout(_noDecksBox);
  emptyLayout->setContentsMargins(16, 20, 16, 20);
  emptyLayout->addWidget(onlineLabel(QStringLiteral("No saved decks found.\nCreate a deck in the Deck Builder first."),
                                     15, QColor::fromRgba(online_look::kMuted), _noDecksBox, false, Qt::AlignCenter));
  rows->addWidget(_noDecksBox);
  _deckList = new QWidget(columnWidget);
  _deckListRows = new QVBoxLayout(_deckList);
  _deckListRows->setContentsMargins(0, 0, 0, 0);
  _deckListRows->setSpacing(8);
  rows->addWidget(_deckList);
  rows->addSpacing(24);

  auto* findHolder = new QWidget(columnWidget);
  findHolder->setFixedHeight(kHubMainButtonHeight);
  auto* findGrid = new QGridLayout(findHolder);
  findGrid->setContentsMargins(0, 0, 0, 0);
  // The label stays empty until `_refresh` sets it, because it alternates between finding a match
  // and syncing the deck.
  _findMatchButton = hubButton(QString(), "play_arrow", HostPanelButton::Style::filled, findHolder,
                               QStringLiteral("hubFindMatchButton"), kHubMainButtonHeight);
  _findMatchButton->setTextSize(18);
  findGrid->addWidget(_findMatchButton, 0, 0);
  _syncSpinner = new ProgressRing(_context.frames, kHubButtonSpinnerPx, Qt::white, findHolder);
  _syncSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  findGrid->addWidget(_syncSpinner, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  connect(_findMatchButton, &TapArea::tapped, this, &OnlineModeScreen::findMatch);
  rows->addWidget(findHolder);
  rows->addSpacing(12);
  auto* pair = new QHBoxLayout();
  pair->setSpacing(12);
  _hostGameButton = hubButton(QStringLiteral("Host Game"), "add", HostPanelButton::Style::outlined, columnWidget,
                              QStringLiteral("hubHostGameButton"), kHubSideButtonHeight);
  _browseButton = hubButton(QStringLiteral("Browse Lobbies"), "list", HostPanelButton::Style::outlined, columnWidget,
                            QStringLiteral("hubBrowseLobbiesButton"), kHubSideButtonHeight);
  connect(_hostGameButton, &TapArea::tapped, this, &OnlineModeScreen::hostGame);
  connect(_browseButton, &TapArea::tapped, this, &OnlineModeScreen::browseLobbies);
  pair->addWidget(_hostGameButton, 1);
  pair->addWidget(_browseButton, 1);
  rows->addLayout(pair);
  rows->addStretch(1);

  scroll->setWidget(content);
  return scroll;
}

bool OnlineModeScreen::isAuthenticatedView() const { return !_isLoading && _accounts.token().has_value(); }

QString OnlineModeScreen::titleText() const { return _titleBar->title(); }

// The profile card and the deck rows paint their text themselves and hold no labels, so the player
// page is gathered widget by widget. The other pages are made of labels, which can simply be
// searched for.
QStringList OnlineModeScreen::visibleTexts() const {
  QStringList texts;
  QWidget* page = _pages->currentWidget();
  if (page == _playerPage) {
    if (!_rejoinBanner->isHidden()) texts << toQString(online_hub_texts::kActiveGame) << _rejoinButton->label();
    texts << _profile->texts();
    for (const DeckRow* row : _deckRows) texts << row->title() << row->detailText();
    texts << _findMatchButton->label() << _hostGameButton->label() << _browseButton->label();
    return texts;
  }
  for (const QLabel* label : page->findChildren<QLabel*>())
    if (!label->isHidden()) texts << label->text();
  return texts;
}

// Brings all widgets in line with the flags and the account service. It changes none of that
// state, so it can be called as often as needed, also in the middle of a coroutine.
void OnlineModeScreen::_refresh() {
  const bool signedIn = _accounts.token().has_value();
  QWidget* page = signedIn ? _playerPage : _guestPage;
  // The order gives the precedence: loading covers everything, offline covers guest and player,
  // and only then does the sign-in decide.
  if (_isOffline) page = _offlinePage;
  _pages->setCurrentWidget(_isLoading ? _loadingPage : page);
  _offlineText->setText(toQString(unreachableServiceText(_accounts.baseUrl()) + ".\n") +
                        toQString(online_hub_texts::kOfflineAdvice));
  _titleBar->setVisible(!_isLoading);
  _logoutButton->setVisible(signedIn);
  _rejoinBanner->setVisible(_activeGame.has_value());
  // The leading spaces leave room for the spinner that lies over the button's left edge. The Find
  // Match label below does the same.
  _rejoinButton->setLabel(_isReconnecting ? QStringLiteral("      Reconnecting...") : QStringLiteral("Rejoin Game"));
  _rejoinButton->setButtonEnabled(!_isReconnecting);
  _rejoinSpinner->setVisible(_isReconnecting && _activeGame.has_value());
  _profile->show(_accounts.username(), _accounts.user());
  _deckSpinnerBox->setVisible(_decksLoading);
  _noDecksBox->setVisible(!_decksLoading && _decks.empty());
  _deckList->setVisible(!_decksLoading && !_decks.empty());
  // An empty optional equals no index, so without a choice no row is marked.
  for (std::size_t i = 0; i < _deckRows.size(); ++i) _deckRows[i]->setSelected(_selectedDeckIndex == i);
  // One condition serves all three actions, browsing included: there must be decks, one of them
  // chosen, and no upload under way.
  const bool actionsOn = !_decks.empty() && _selectedDeckIndex.has_value() && !_isSyncing;
  _findMatchButton->setLabel(_isSyncing ? QStringLiteral("      Syncing deck...") : QStringLiteral("Find Match"));
  // The icon gives way while syncing, since the spinner is drawn in its place.
  _findMatchButton->setIcon(_isSyncing ? std::string() : std::string("play_arrow"));
  _syncSpinner->setVisible(_isSyncing);
  for (HostPanelButton* button : {_findMatchButton, _hostGameButton, _browseButton})
    button->setButtonEnabled(actionsOn);
  // Repaints the hub itself, whose background colour depends on `_isLoading`.
  update();
}

void OnlineModeScreen::_rebuildDeckRows() {
  // Old rows vanish at once, but the event loop deletes them later, so a row still handling an
  // event is not destroyed under it. The pointers are cleared straight away because `_refresh`
  // walks this list.
  for (DeckRow* row : _deckRows) {
    row->hide();
    row->deleteLater();
  }
  _deckRows.clear();
  for (std::size_t i = 0; i < _decks.size(); ++i) {
    auto* row = new DeckRow(_decks[i], i, _deckList);
    row->setObjectName(QStringLiteral("hubDeckRow%1").arg(i));
    // The row remembers its position, not its deck. That holds because the rows are rebuilt
    // whenever `_decks` is replaced. New rows start unmarked, so a `_refresh` has to follow.
    connect(row, &TapArea::tapped, this, [this, i] { selectDeck(i); });
    _deckListRows->addWidget(row);
    _deckRows.push_back(row);
  }
}

void OnlineModeScreen::_notice(const std::string& text, std::int64_t durationMs) {
  _notices->showMessage(toQString(text), QColor::fromRgba(kHubNoticeColor), durationMs);
}

// --- Start-up ----------------------------------------------------------------------------------------------

Task<void> OnlineModeScreen::_initialize() {
  if (!_accounts.token()) {
    co_await _accounts.initialize();
  } else {
    // The profile kept since the login may be stale: a match left before its end is decided by
    // the game server later, and no rating fetch of this machine saw its result.
    try {
      (void)co_await _accounts.getProfile();
    } catch (const std::exception& error) {
      // A failed refresh does not stop the start-up; the profile already held stays on show.
      // `_failureText` also marks the hub offline when the service could not be reached.
      log::info("[OnlineMode] Error refreshing profile: {}", _failureText(error));
    }
  }
  if (AutoTestConfig::isAutoLoginEnabled()) {
    const std::string wanted = AutoTestConfig::username().value_or(std::string());
    // Signed in under another name than the wanted one, the session is ended first; the token is
    // then gone and the login below runs. If the name already matches, both steps are skipped.
    if (_accounts.token() && _accounts.username() != wanted) {
      log::info("[OnlineMode] Auto-test: logging out {} to switch to {}", _accounts.username().value_or(""), wanted);
      co_await _accounts.logout();
    }
    if (!_accounts.token()) {
      log::info("[OnlineMode] Auto-test: logging in as {}", wanted);
      const AuthResult result = co_await _accounts.login(wanted, AutoTestConfig::takePassword().value_or(""));
      if (!result.success) log::info("[OnlineMode] Auto-test login failed: {}", result.error.value_or("Login failed"));
    }
  }
  // The flag is only ever raised here, so `retry` has to lower it before it runs the start-up
  // again.
  if (!co_await _accounts.checkReachable()) _isOffline = true;
  // The decks come from the local database and load even when offline. The search for a running
  // match must come after the reachability check, because it sends nothing once `_isOffline` is
  // set.
  co_await _loadDecks();
  co_await _checkActiveGame();
  // The loading page stays up until all the steps above are done, so the player meets a complete
  // hub and not one that fills in piece by piece.
  _isLoading = false;
  _refresh();
  // An address the command line or the environment gave and start-up refused is told once.
  const std::vector<std::string> refusals = AccountServiceAddress::takeStartUpRefusals();
  if (!refusals.empty()) {
    std::string joined;
    // Several refusals become one notice with a line each, since they are told together: "a" and
    // "b" give "a", a line break and "b".
    for (const std::string& refusal : refusals) joined += (joined.empty() ? "" : "\n") + refusal;
    _notice(joined, SnackBar::kDurationMs);
  }
  // The automatic search starts only if a player could press the button with success: signed in,
  // online, decks present and no match waiting to be rejoined. It takes the first deck and waits a
  // moment before searching.
  if (AutoTestConfig::autoQueue() && _accounts.token() && !_activeGame && !_decks.empty() && !_isOffline) {
    _selectedDeckIndex = 0;
    _refresh();
    co_await _context.scheduler.delay(kAutoQueueDelayMs);
    log::info("[OnlineMode] Auto-test: triggering find match");
    // Started as a task of its own and not awaited, so the start-up ends here and the search runs
    // under its own label.
    _start(_findMatch(), "online hub auto-queue");
  }
}

Task<void> OnlineModeScreen::_checkActiveGame() {
  if (!_accounts.token() || _isOffline) co_return;
  try {
    _activeGame = co_await _accounts.checkActiveGame();
  } catch (const std::exception& error) {
    log::info("[OnlineMode] Error checking active game: {}", _failureText(error));
    // An unknown answer counts as no running match, so the banner is not offered on the strength
    // of an older reply.
    _activeGame.reset();
  }
}

Task<void> OnlineModeScreen::_loadDecks() {
  try {
    const std::vector<Json> rows = co_await _database.getAllDecks();
    // The new list is collected aside and moved into `_decks` only when complete. If a read throws
    // halfway, the previous decks and their rows stay as they were and still match each other.
    std::vector<HubDeck> decks;
    CardLoaderService catalogue(_database);
    for (const Json& row : rows) {
      HubDeck deck{row};
      // One lookup after the other, in list order.
      for (const HubDeckLookup& lookup : kHubDeckLookups) {
        const std::optional<std::string> id = deck.text(lookup.column);
        // A deck without this card keeps the name unset, and so does one whose id finds no card;
        // neither stops the other lookups.
        if (!id) continue;
        const CardRef card = co_await catalogue.getCardById(*id);
        if (card) deck.*lookup.name = card->name;
      }
      decks.push_back(std::move(deck));
    }
    _decks = std::move(decks);
    // Drops a choice that points past the new list. With three decks an index of 3 is cleared,
    // while 2 stays and then means whichever deck is now third.
    if (_selectedDeckIndex && *_selectedDeckIndex >= _decks.size()) _selectedDeckIndex.reset();
    _decksLoading = false;
    _rebuildDeckRows();
    _refresh();
  } catch (const std::exception& error) {
    log::info("[OnlineMode] Error loading decks: {}", std::string("Exception: ") + error.what());
    // Lowered on failure too, or the spinner would turn for good. What appears instead is the
    // earlier list, or the empty notice if there was none.
    _decksLoading = false;
    _refresh();
  }
}

// --- The actions -------------------------------------------------------------------------------------------

void OnlineModeScreen::selectDeck(std::size_t index) {
  // An index outside the list is ignored, which keeps `_selectedDeckIndex` valid for the code that
  // uses it to index `_decks`.
  if (index >= _decks.size()) return;
  _selectedDeckIndex = index;
  _refresh();
}

// Shows the refusal, if there is one, and tells the caller whether to go on. Callers dereference
// `_selectedDeckIndex` right after a true result, so `hubDeckCheck` has to refuse a missing
// choice.
bool OnlineModeScreen::_validateSelectedDeck() {
  if (const std::optional<std::string> refusal = hubDeckCheck(_decks, _selectedDeckIndex)) {
    _notice(*refusal, kFixedNoticeMs);
    return false;
  }
  return true;
}

void OnlineModeScreen::findMatch() {
  // A tap during an upload is dropped, whichever of the two actions started it, as both share this
  // flag.
  if (_isSyncing) return;
  _start(_findMatch(), "find match");
}

void OnlineModeScreen::hostGame() {
  if (_isSyncing) return;
  _start(_hostGame(), "host game");
}

// Reads the full deck from the local database, sends it to the server and returns the id it has
// there. A deck that cannot be loaded throws, as a failed upload may, and the callers turn both
// into a notice.
Task<std::string> OnlineModeScreen::_uploadSelectedDeck(std::int64_t deckId) {
  const std::optional<SavedDeck> deck = co_await _database.loadDeckById(deckId);
  if (!deck) throw OnlineHubError(std::string(online_hub_texts::kNoDeckData));
  std::string serverDeckId = co_await _accounts.syncDeckToServer(deck->toJson());
  co_return serverDeckId;
}

Task<void> OnlineModeScreen::_findMatch() {
  if (!_validateSelectedDeck()) co_return;
  // A reference is enough because the id and the castle are copied out before the first wait. Do
  // not use `chosen` after a `co_await`: `_decks` may have been replaced in the meantime.
  const HubDeck& chosen = _decks[*_selectedDeckIndex];
  const std::optional<std::int64_t> deckId = chosen.deckId();
  const std::optional<std::string> castle = chosen.text("castle_card_id");
  if (!deckId) {
    _notice(std::string(online_hub_texts::kInvalidDeck), kFixedNoticeMs);
    co_return;
  }
  // Raised before the upload and lowered after the try block, which both the good and the failed
  // path reach. The refresh next to it disables the buttons and shows the spinner.
  _isSyncing = true;
  _refresh();
  try {
    const std::string serverDeckId = co_await _uploadSelectedDeck(*deckId);
    // Only over the hub on show: the player who went back meanwhile stays where they went.
    if (Navigator* navigator = navigatorShowing(this))
      navigator->push(kMatchmakingRoute, MatchmakingArguments{serverDeckId, *deckId, castle});
  } catch (const std::exception& error) {
    _notice("Failed to sync deck: " + _failureText(error), SnackBar::kDurationMs);
  }
  _isSyncing = false;
  _refresh();
}

Task<void> OnlineModeScreen::_hostGame() {
  if (!_validateSelectedDeck()) co_return;
  const HubDeck chosen = _decks[*_selectedDeckIndex];
  const std::optional<std::int64_t> deckId = chosen.deckId();
  const std::optional<std::string> castle = chosen.text("castle_card_id");
  if (!deckId) {
    _notice(std::string(online_hub_texts::kInvalidDeck), kFixedNoticeMs);
    co_return;
  }
  // The name is asked for before anything is uploaded, so cancelling or confirming an empty name
  // ends here with no trace: no notice, no flag to lower and no deck sent.
  const std::optional<std::string> lobbyName = co_await _showLobbyNameDialog();
  if (!lobbyName || lobbyName->empty()) co_return;
  _isSyncing = true;
  _refresh();
  try {
    const std::string serverDeckId = co_await _uploadSelectedDeck(*deckId);
    if (Navigator* navigator = navigatorShowing(this))
      navigator->push(kLobbyHostRoute, LobbyHostArguments{serverDeckId, *deckId, castle, *lobbyName});
  } catch (const std::exception& error) {
    _notice("Failed to sync deck: " + _failureText(error), SnackBar::kDurationMs);
  }
  _isSyncing = false;
  _refresh();
}

// Suspends until the dialog closes. Cancelling yields an empty optional, which the caller can tell
// apart from an empty name, though it treats both as a withdrawal.
Task<std::optional<std::string>> OnlineModeScreen::_showLobbyNameDialog() {
  Future<std::optional<QString>> answer =
      TextPromptDialog::ask(this,
                            TextPromptSpec{.title = QStringLiteral("Lobby Name"),
                                           .initialText = toQString(suggestedLobbyName(_accounts.username())),
                                           .hint = QStringLiteral("Enter a name for your lobby"),
                                           .maxLength = kLobbyNameMaxLength,
                                           .cancelLabel = QStringLiteral("Cancel"),
                                           .confirmLabel = QStringLiteral("Create")},
                            DialogLook{.accent = QColor::fromRgba(online_look::kAccentLight)});
  const std::optional<QString> name = co_await answer;
  if (!name) co_return std::nullopt;
  co_return toStdString(*name);
}

void OnlineModeScreen::browseLobbies() {
  // Browsing uploads nothing, but a valid choice is still required, since its index is passed on.
  // The browser gets its own read-only copy of the decks, so a later reload in the hub cannot
  // shift that index under it.
  if (!_validateSelectedDeck()) return;
  if (Navigator* navigator = findNavigator(this))
    navigator->push(kLobbyBrowserRoute,
                    LobbyBrowserArguments{std::make_shared<const std::vector<HubDeck>>(_decks), *_selectedDeckIndex});
}

// --- Rejoin ------------------------------------------------------------------------------------------------

void OnlineModeScreen::reconnectToGame() {
  // A second tap during a rejoin does nothing, and neither does a match without a token.
  // `_reconnectToGame` relies on this test when it dereferences `_activeGame`.
  if (_isReconnecting || !_activeGame || !_activeGame->gameToken) return;
  _start(_reconnectToGame(), "rejoin online match");
}

Task<void> OnlineModeScreen::_reconnectToGame() {
  // A copy, so that the waits below do not depend on `_activeGame`, which other steps may
  // overwrite or clear.
  const ActiveGameInfo game = *_activeGame;
  _isReconnecting = true;
  _refresh();
  try {
    Task<std::shared_ptr<NetworkedMatchInputs>> joining = rejoinOnlineMatch(
        _context.scheduler, _network.webSockets, game, onlinePlayerName(_accounts.username()), "[OnlineMode]");
    const std::shared_ptr<NetworkedMatchInputs> inputs = co_await std::move(joining);
    // The player went back meanwhile: the seat is left again, the match waits for a later rejoin.
    Navigator* navigator = navigatorShowing(this);
    if (navigator == nullptr) {
      inputs->connection->disconnect();
      co_return;
    }
    // On success the match screen takes over the connection along with the inputs, and this hub is
    // replaced, so nothing of it is touched afterwards. If the route is refused, nobody else would
    // close the connection: it is disconnected here, and the throw leads to the catch below.
    if (!navigator->replace(MultiplayerGameScreen::kRoute, inputs)) {
      if (inputs->connection) inputs->connection->disconnect();
      throw OnlineHubError("The match screen could not open");
    }
  } catch (const std::exception& error) {
    _isReconnecting = false;
    // The offer is withdrawn after a failure, so the banner disappears. It can return through the
    // next check for a running match, as made after a login or a retry.
    _activeGame.reset();
    _notice("Reconnection failed: " + playerFailureText(error, _accounts.baseUrl()), SnackBar::kDurationMs);
    _refresh();
  }
}

// --- Login and logout --------------------------------------------------------------------------------------

void OnlineModeScreen::navigateToLogin() { _start(_navigateToLogin(), "open login"); }

Task<void> OnlineModeScreen::_navigateToLogin() {
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr) co_return;
  // Local references let the page factory do without `this`; it depends on the context and the
  // account service, not on the hub.
  ScreenContext& context = _context;
  AuthService& accounts = _accounts;
  auto route = std::make_unique<StandardPageRoute>(
      RouteSettings{std::string(LoginScreen::kRoute), {}},
      [&context, &accounts](const RouteArgument&) { return std::make_unique<LoginScreen>(context, accounts); });
  // Pushing gives a future for the result the login page closes with, or nothing if the page was
  // not opened.
  std::optional<Future<RouteResult>> closed = navigator->pushRoute(std::move(route));
  if (!closed) co_return;
  Future<RouteResult> result = *closed;
  const RouteResult answer = co_await result;
  // The pointer form of the cast gives null for a result that is not a bool, or for none at all.
  // Closing the page without an answer therefore counts as not logged in and does not throw.
  const auto* flag = std::any_cast<bool>(&answer);
  if (flag == nullptr || !*flag) co_return;
  // Switches to the player page at once; the decks and the running match follow with the refreshes
  // below.
  _refresh();
  if (!_accounts.isLoginRemembered())
    _notice(std::string(online_hub_texts::kLoginNotRemembered), SnackBar::kDurationMs);
  co_await _loadDecks();
  // A match the player left on this or another machine is offered at once, as the hub's start does.
  co_await _checkActiveGame();
  _refresh();
}

void OnlineModeScreen::logout() { _start(_logout(), "logout"); }

void OnlineModeScreen::retry() {
  // Ignored while a start-up is still running, so two of them do not work on the same flags at
  // once. The offline flag is lowered here because `_initialize` can only raise it.
  if (_isLoading) return;
  _isOffline = false;
  _isLoading = true;
  _refresh();
  _start(_initialize(), "online hub retry");
}

std::string OnlineModeScreen::_failureText(const std::exception& error) {
  if (isUnreachableFailure(error)) {
    _isOffline = true;
    _refresh();
  }
  return hubFailureText(error, _accounts.baseUrl());
}

Task<void> OnlineModeScreen::_logout() {
  co_await _accounts.logout();
  // Needed after the wait, because the page, the logout button and the profile card all depend on
  // whether the account service still holds a token.
  _refresh();
}

}  // namespace zv
