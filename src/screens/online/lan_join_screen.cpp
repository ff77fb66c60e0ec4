/*
 * Shows the joining side of a LAN match: a list of found games, a field for typing an address, and
 * a page with a spinner while a connection is made. The constructor builds both pages, then
 * creates a LanJoinState, attaches its callbacks, draws once and calls begin(). A tapped row or a
 * typed address goes to the state; its onChanged leads back to _rebuild(), which replaces the rows
 * and updates page and error box. When the state delivers match inputs, _handOver() replaces this
 * route with the match.
 */
#include "screens/online/lan_join_screen.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/lan_views.h"
#include "screens/online/multiplayer_game_screen.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/rounded_box.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr int kLanJoinBarHeight = 56;
constexpr int kLanJoinColumnWidth = 560;
// Includes the 2 pixels that the painted box leaves free at the top and at the bottom, so the
// visible box is 56 high.
constexpr int kLanJoinRowHeight = 60;

QLabel* lanJoinHeading(QWidget* parent, const QString& text) {
  QLabel* heading = lan_views::label(parent, text, 16, QColor::fromRgba(material::kBlue200), true);
  return heading;
}

}  // namespace

namespace lan_join_views {

// The row keeps just the two texts it paints. Which game it stands for is known to the handler
// that _rebuild() connects to tapped().
GameRow::GameRow(QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _subtitle(std::move(subtitle)) {
  setObjectName(QStringLiteral("lanGameRow"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kLanJoinRowHeight);
  setAttribute(Qt::WA_Hover);
}

// Qt sends the release to the widget that took the press, even if the pointer has left it.
// Checking the position lets a player cancel a tap by dragging off the row before letting go.
void GameRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

// Entering and leaving store nothing; they ask for a repaint, and paintEvent() reads the hover
// from underMouse().
void GameRow::enterEvent(QEnterEvent*) { update(); }

void GameRow::leaveEvent(QEvent*) { update(); }

void GameRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool hover = underMouse();
  // The fill's alpha goes from 10 to 26 of 255 under the pointer, about 4% to 10% white, and the
  // border brightens with it.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0, 2, 0, -2), 8, QColor(255, 255, 255, hover ? 26 : 10),
                  QColor(255, 255, 255, hover ? 60 : 24), 1);
  IconFont::instance().paint(painter, "sports_esports", QPointF(30, height() / 2.0), 28,
                             QColor::fromRgba(material::kGreen400));
  IconFont::instance().paint(painter, "arrow_forward_ios", QPointF(width() - 24, height() / 2.0), 18,
                             QColor::fromRgba(lan_views::kLanMuted));
  const double left = 58;
  // Text starts at 58, right of the game icon, and leaves 48 free for the arrow. A row 400 wide
  // gives 400 - 58 - 48 = 294 pixels; below 106 the result would be negative and is held at 0.
  const double room = std::max(0.0, width() - left - 48);
  const QFont titleFont = weightedFont(16, QFont::DemiBold);
  const QFont subtitleFont = weightedFont(13);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF subtitleMetrics(subtitleFont);
  // Centres the two lines as one block. With line heights of 20 and 16 in a row of 60, the title
  // starts at 12 and the subtitle at 32.
  const double top = (height() - titleMetrics.height() - subtitleMetrics.height()) / 2;
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  drawBoxedText(painter, QRectF(left, top, room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(_title, Qt::ElideRight, room));
  painter.setFont(subtitleFont);
  painter.setPen(QColor::fromRgba(lan_views::kLanMuted));
  drawBoxedText(painter, QRectF(left, top + titleMetrics.height(), room, subtitleMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, room));
}

}  // namespace lan_join_views

LanJoinScreen::LanJoinScreen(ScreenContext& context, NetworkSources& network, LanPlayerChoice choice, QWidget* parent)
    : QWidget(parent), _context(context) {
  setObjectName(QStringLiteral("lanJoinScreen"));
  lan_views::paintGround(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new lan_views::TitleBar(QStringLiteral("Join LAN Game"), kLanJoinBarHeight, this);
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { back(); });
  column->addWidget(_titleBar);
  _pages = new QStackedWidget(this);
  column->addWidget(_pages, 1);

  // Added to the stack first, which makes it the current page until the first _rebuild() chooses
  // by isConnecting().
  _connectingPage = new QWidget(_pages);
  _connectingPage->setObjectName(QStringLiteral("lanJoinConnecting"));
  auto* connecting = new QVBoxLayout(_connectingPage);
  connecting->addStretch(1);
  connecting->addWidget(
      new ProgressRing(context.frames, 48, QColor::fromRgba(ProgressRing::kDefaultColor), _connectingPage), 0,
      Qt::AlignHCenter);
  connecting->addSpacing(16);
  QLabel* connectingText =
      lan_views::label(_connectingPage, QStringLiteral("Connecting..."), 16, QColor::fromRgba(material::kGrey400));
  connectingText->setAlignment(Qt::AlignCenter);
  connecting->addWidget(connectingText);
  connecting->addStretch(1);
  _pages->addWidget(_connectingPage);
  _browsingPage = _buildBrowsingPage();
  _pages->addWidget(_browsingPage);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings);

  // Needs the finished pages, because _rebuild() uses their widgets without null checks. The
  // handlers connected in _buildBrowsingPage() read _state at the time of the tap, so they may be
  // connected before it exists.
  _state = std::make_unique<LanJoinState>(context.scheduler, network, std::move(choice),
                                          [this](NetworkedMatchInputs inputs) { _handOver(std::move(inputs)); });
  _state->isShown = [this] { return _mounted; };
  _state->onChanged = [this] { _rebuild(); };
  // Draws the initial state before begin(); changes reported from then on arrive through
  // onChanged, which is already set.
  _rebuild();
  _state->begin();
}

// Clearing _mounted before close() keeps a late onChanged from rebuilding rows in a screen that is
// being destroyed.
LanJoinScreen::~LanJoinScreen() {
  _mounted = false;
  _state->close();
}

void LanJoinScreen::back() { backOrFallback(this, kMainMenuRoute); }

void LanJoinScreen::_handOver(NetworkedMatchInputs inputs) {
  // Closed meanwhile, also while it still slides away: the match is not opened in place of the
  // screen the player went back to, and the handed host or link closes with the inputs.
  Navigator* navigator = navigatorShowing(this);
  if (navigator == nullptr) return;
  navigator->replace(MultiplayerGameScreen::kRoute, std::make_shared<NetworkedMatchInputs>(std::move(inputs)));
}

bool LanJoinScreen::showsConnecting() const { return _pages->currentWidget() == _connectingPage; }

// Tells which list page is selected, also while the connecting page covers the whole browsing
// page.
bool LanJoinScreen::showsEmptyList() const { return _listPages->currentWidget() == _emptyList; }

// Tests the box's own hidden flag, so an error is still reported when the browsing page is not the
// current one.
QString LanJoinScreen::errorBoxText() const { return _errorBox->isHidden() ? QString() : _errorLabel->text(); }

// Discards the old rows and makes new ones from the state's games on every change, so no row has
// to be matched to a game that moved or vanished.
void LanJoinScreen::_rebuild() {
  if (!_mounted) return;
  const LanJoinState& state = *_state;
  _pages->setCurrentWidget(state.isConnecting() ? _connectingPage : _browsingPage);
  // Later: a tapped row is still handling its tap.
  for (lan_join_views::GameRow* row : _rows) {
    // The row stays in the layout until its deferred deletion. Hiding it now makes the layout skip
    // it, so old and new rows are not seen together.
    row->hide();
    row->deleteLater();
  }
  // Drops the pointers before the rows are deleted, and restarts the insert index below at 0.
  _rows.clear();
  for (const LanGameInfo& game : state.games()) {
    auto* row =
        new lan_join_views::GameRow(toQString(game.hostName + "'s Game"),
                                    toQString(game.address + ":" + std::to_string(game.port)), _listScroll->widget());
    // Copied for the handler, since the tap comes long after the loop and its reference to the
    // game are gone.
    const std::string url = game.wsUrl();
    const std::string hostName = game.hostName;
    connect(row, &lan_join_views::GameRow::tapped, this,
            [this, url, hostName] { _state->connectToGame(url, hostName); });
    // The index counts new rows, so they go ahead of the hidden old ones and the closing stretch.
    // With two old rows, the new ones enter at 0 and 1 and the layout reads new, new, old, old,
    // stretch.
    _listColumn->insertWidget(static_cast<int>(_rows.size()), row);
    _rows.push_back(row);
  }
  _listPages->setCurrentWidget(_rows.empty() ? _emptyList : static_cast<QWidget*>(_listScroll));
  // The error is set apart from the page choice: the box appears beneath the form, and list and
  // address field stay usable for another try.
  _errorBox->setVisible(state.errorText().has_value());
  _errorLabel->setText(state.errorText() ? toQString(*state.errorText()) : QString());
}

QWidget* LanJoinScreen::_buildBrowsingPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("lanJoinBrowsing"));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(24, 16, 24, 16);
  auto* holder = new QWidget(page);
  holder->setFixedWidth(kLanJoinColumnWidth);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  column->addWidget(lanJoinHeading(holder, QStringLiteral("Games on Network")));
  auto* listBox = new lan_views::Panel(holder);
  listBox->setObjectName(QStringLiteral("lanGameList"));
  // A fixed height keeps the manual form below from jumping as games come and go; longer lists
  // scroll inside it.
  listBox->setFixedHeight(kGameListHeight);
  auto* listLayout = new QVBoxLayout(listBox);
  listLayout->setContentsMargins(8, 8, 8, 8);
  _listPages = new QStackedWidget(listBox);
  listLayout->addWidget(_listPages);

  _emptyList = new QWidget(_listPages);
  _emptyList->setObjectName(QStringLiteral("lanGameListEmpty"));
  auto* empty = new QVBoxLayout(_emptyList);
  empty->addStretch(1);
  empty->addWidget(lan_views::iconLabel(_emptyList, "search", 40, QColor::fromRgba(material::kGrey600)), 0,
                   Qt::AlignHCenter);
  QLabel* searching =
      lan_views::label(_emptyList, QStringLiteral("Searching for games..."), 15, QColor::fromRgba(material::kGrey400));
  searching->setAlignment(Qt::AlignCenter);
  empty->addWidget(searching);
  QLabel* hint = lan_views::label(_emptyList, QStringLiteral("Make sure the host is on the same network"), 13,
                                  QColor::fromRgba(material::kGrey600));
  hint->setAlignment(Qt::AlignCenter);
  empty->addWidget(hint);
  empty->addStretch(1);
  _listPages->addWidget(_emptyList);

  _listScroll = new QScrollArea(_listPages);
  _listScroll->setObjectName(QStringLiteral("lanGameListScroll"));
  // Lets the rows' container follow the width of the viewport, so the rows stretch across it and
  // grow or shrink with it.
  _listScroll->setWidgetResizable(true);
  _listScroll->setFrameShape(QFrame::NoFrame);
  // Scroll area, container and viewport would each paint a background of their own over the panel.
  // The second rule finds the container by the object name set below, so the two must match.
  _listScroll->setStyleSheet(
      QStringLiteral("QScrollArea { background: transparent; } QWidget#lanGameRows { background: transparent; }"));
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("lanGameRows"));
  rows->setAutoFillBackground(false);
  _listColumn = new QVBoxLayout(rows);
  _listColumn->setContentsMargins(0, 0, 0, 0);
  _listColumn->setSpacing(4);
  // Takes up the space left under the rows and so keeps a short list at the top. _rebuild()
  // inserts before it; a row appended after it would sit at the bottom.
  _listColumn->addStretch(1);
  // Hands the container, created without a parent, to the scroll area. Qt wants its layout to be
  // set before this call.
  _listScroll->setWidget(rows);
  _listScroll->viewport()->setAutoFillBackground(false);
  _listScroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
  _listPages->addWidget(_listScroll);
  column->addWidget(listBox);
  column->addSpacing(12);

  column->addWidget(lanJoinHeading(holder, QStringLiteral("Connect Manually")));
  auto* manual = new QHBoxLayout;
  manual->setSpacing(10);
  _address = new QLineEdit(holder);
  _address->setObjectName(QStringLiteral("lanAddressField"));
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(15);
  _address->setFont(mono);
  // Shown as a hint and not part of text(): connecting with an untouched field passes an empty
  // string to connectManual().
  _address->setPlaceholderText(QStringLiteral("192.168.1.100:41235"));
  _address->setFixedHeight(44);
  _address->setStyleSheet(
      QStringLiteral("QLineEdit { background: rgba(255,255,255,0.06); color: white; border: 1px "
                     "solid rgba(255,255,255,0.25); border-radius: 8px; padding: 0 10px; }"
                     "QLineEdit:focus { border: 1px solid #81D4FA; }"));
  manual->addWidget(_address, 1);
  _connect = new HostPanelButton(QStringLiteral("Connect"), "link", QColor::fromRgba(material::kBlue700),
                                 HostPanelButton::Style::filled, holder);
  _connect->setObjectName(QStringLiteral("lanConnectButton"));
  _connect->setTextSize(15);
  _connect->setFixedSize(140, 44);
  manual->addWidget(_connect);
  column->addLayout(manual);
  // The button and the Return key do the same thing. The text is passed on as typed, without
  // trimming or checks here, so handling odd input is up to the state.
  connect(_connect, &TapArea::tapped, this, [this] { _state->connectManual(toStdString(_address->text())); });
  connect(_address, &QLineEdit::returnPressed, this, [this] { _state->connectManual(toStdString(_address->text())); });

  _errorBox = new lan_views::Panel(holder, QColor::fromRgba(material::kRed400));
  _errorBox->setObjectName(QStringLiteral("lanJoinError"));
  auto* errorRow = new QHBoxLayout(_errorBox);
  errorRow->setContentsMargins(14, 10, 14, 10);
  errorRow->addWidget(lan_views::iconLabel(_errorBox, "error_outline", 22, QColor::fromRgba(material::kRed300)));
  _errorLabel = lan_views::label(_errorBox, QString(), 14, QColor::fromRgba(material::kRed200));
  // Wrapping, with the stretch given to the label, lets a long message grow downwards beside its
  // icon within the fixed column width.
  _errorLabel->setWordWrap(true);
  errorRow->addWidget(_errorLabel, 1);
  _errorBox->hide();
  column->addSpacing(4);
  column->addWidget(_errorBox);
  column->addStretch(1);
  // The stretch gives the column the full height of the page, so the stretch inside it keeps the
  // content at the top.
  outer->addWidget(holder, 1, Qt::AlignHCenter);
  return page;
}

}  // namespace zv
