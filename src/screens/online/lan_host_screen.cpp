/*
 * Shows the hosting side of a LAN match as three stacked pages under a title bar, driven by a
 * LanHostState. The constructor builds the pages first, then creates the state, attaches its
 * callbacks, draws once and calls begin(). After that the state reports changes through onChanged,
 * and _rebuild() copies its values into the widgets and picks the page. When the state delivers
 * match inputs, _handOver() replaces this route with the match. Taps run the other way: "Start
 * Game" goes to the state, and the two back buttons go to back().
 */
#include "screens/online/lan_host_screen.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/lan_views.h"
#include "screens/online/multiplayer_game_screen.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/tap_area.h"

namespace zv {

namespace {

constexpr int kLanHostBarHeight = 56;
constexpr int kLanHostColumnWidth = 520;
// Serves as both the pixel size of the drawn icon and the fixed size of the label holding it, so
// the icon fills its label exactly.
constexpr int kLanHostStateIcon = 72;

// The style hint lets Qt fall back to another fixed-width family where DejaVu Sans Mono is not
// installed. The size is cut to a whole number of pixels, so 14.9 would give 14.
QFont lanMonospace(double pixels) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(static_cast<int>(pixels));
  return font;
}

}  // namespace

LanHostScreen::LanHostScreen(ScreenContext& context, NetworkSources& network, LanPlayerChoice choice, QWidget* parent)
    : QWidget(parent), _context(context) {
  setObjectName(QStringLiteral("lanHostScreen"));
  lan_views::paintGround(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new lan_views::TitleBar(QStringLiteral("Host LAN Game"), kLanHostBarHeight, this);
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { back(); });
  column->addWidget(_titleBar);
  _pages = new QStackedWidget(this);
  column->addWidget(_pages, 1);
  _startingPage = _buildStartingPage();
  _errorPage = _buildErrorPage();
  _waitingPage = _buildWaitingPage();
  _pages->addWidget(_startingPage);
  _pages->addWidget(_errorPage);
  _pages->addWidget(_waitingPage);
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings);

  // Created after the pages, because _rebuild() writes to their labels and buttons without null
  // checks. Capturing the screen is sound for as long as the state is its member.
  _state =
      std::make_unique<LanHostState>(context.scheduler, network, context.newRandom("lan room id"), std::move(choice),
                                     [this](NetworkedMatchInputs inputs) { _handOver(std::move(inputs)); });
  // Both callbacks are in place before begin(), so a change reported while it runs already reaches
  // _rebuild().
  _state->isShown = [this] { return _mounted; };
  _state->onChanged = [this] { _rebuild(); };
  // Brings the page and _view in line with the new state before begin() can move it on.
  _rebuild();
  _state->begin();
}

// The body runs before members and child widgets are destroyed. Clearing _mounted first means that
// an onChanged raised during close() returns at the top of _rebuild(), and isShown answers false.
LanHostScreen::~LanHostScreen() {
  _mounted = false;
  _state->close();
}

void LanHostScreen::back() { backOrFallback(this, kMainMenuRoute); }

void LanHostScreen::_handOver(NetworkedMatchInputs inputs) {
  // Closed meanwhile, also while it still slides away: the match is not opened in place of the
  // screen the player went back to, and the handed host or link closes with the inputs.
  Navigator* navigator = navigatorShowing(this);
  if (navigator == nullptr) return;
  // Moves the inputs into shared ownership for the route, and comes last so that nothing here
  // touches the screen after it is replaced.
  navigator->replace(MultiplayerGameScreen::kRoute, std::make_shared<NetworkedMatchInputs>(std::move(inputs)));
}

QString LanHostScreen::headline() const { return _headline->text(); }

// isVisible() also needs the ancestors to be visible, so this is empty while another page is
// current or the screen itself is not shown, even if a name is set.
QString LanHostScreen::joinedNameText() const { return _joinedName->isVisible() ? _joinedName->text() : QString(); }

QString LanHostScreen::errorText() const { return _errorLabel->text(); }

QStringList LanHostScreen::addressTexts() const {
  QStringList texts;
  for (const QLabel* line : _addressLabels) texts << line->text();
  return texts;
}

QString LanHostScreen::roomText() const { return _room->text(); }

// isHidden() reads the label's own flag, unlike isVisible() above, so the answer does not depend
// on which page is current.
bool LanHostScreen::showsThisMachineOnly() const { return !_thisMachineOnly->isHidden(); }

// The first matching case wins: starting, then error, then the shared waiting page. The early
// returns leave the labels of the other pages with their last texts, so headline() or roomText()
// can still give older values then.
void LanHostScreen::_rebuild() {
  if (!_mounted) return;
  const LanHostState& state = *_state;
  if (state.isStarting()) {
    _view = View::starting;
    _pages->setCurrentWidget(_startingPage);
    return;
  }
  if (state.errorText()) {
    _view = View::error;
    _errorLabel->setText(toQString(*state.errorText()));
    _pages->setCurrentWidget(_errorPage);
    return;
  }
  // One flag chooses the view, icon, colour, headline and name together, so they cannot disagree
  // within a rebuild.
  const bool joined = state.joinedName().has_value();
  _view = joined ? View::connected : View::waiting;
  _stateIcon->setPixmap(
      IconFont::instance().pixmap(joined ? "people" : "cell_tower", kLanHostStateIcon,
                                  QColor::fromRgba(joined ? material::kGreen400 : material::kBlue200)));
  _headline->setText(joined ? QStringLiteral("Player Connected!") : QStringLiteral("Waiting for Player 2..."));
  _joinedName->setText(joined ? toQString(*state.joinedName()) : QString());
  _joinedName->setVisible(joined);
  const std::vector<std::string> lines = state.addressLines();
  // Fits the number of labels to the number of lines and reuses those that remain. With three
  // labels and one line, two are deleted from the end; with one label and three lines, two are
  // appended. Deleting a label also takes it out of its layout and parent, and the pointer is
  // popped right after.
  while (_addressLabels.size() > lines.size()) {
    delete _addressLabels.back();
    _addressLabels.pop_back();
  }
  while (_addressLabels.size() < lines.size()) {
    QLabel* line = lan_views::label(_infoBox, QString(), 16, QColor::fromRgba(material::kGreen200));
    line->setFont(lanMonospace(16));
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setAlignment(Qt::AlignCenter);
    _addressColumn->addWidget(line);
    _addressLabels.push_back(line);
  }
  // Both loops have ended, so labels and lines are equal in number and the index fits both.
  for (std::size_t i = 0; i < lines.size(); ++i) _addressLabels[i]->setText(toQString(lines[i]));
  _thisMachineOnly->setVisible(state.reachesOnlyThisMachine());
  _room->setText(QStringLiteral("Room: ") + toQString(state.roomId()));
  // The tap handler calls startGame() without a check of its own; this is where the button follows
  // canStartGame().
  _startButton->setButtonEnabled(state.canStartGame());
  _pages->setCurrentWidget(_waitingPage);
}

// The equal stretches above and below keep the ring and text centred vertically. The page is
// returned without being added, and the constructor puts it in the stack.
QWidget* LanHostScreen::_buildStartingPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("lanHostStarting"));
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(new ProgressRing(_context.frames, 48, QColor::fromRgba(ProgressRing::kDefaultColor), page), 0,
                    Qt::AlignHCenter);
  column->addSpacing(16);
  QLabel* text = lan_views::label(page, QStringLiteral("Starting server..."), 16, QColor::fromRgba(material::kGrey400));
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addStretch(1);
  return page;
}

QWidget* LanHostScreen::_buildErrorPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("lanHostError"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  column->addWidget(lan_views::iconLabel(page, "error_outline", 64, QColor::fromRgba(material::kRed400)), 0,
                    Qt::AlignHCenter);
  column->addSpacing(16);
  _errorLabel = lan_views::label(page, QString(), 16, QColor::fromRgba(material::kRed200));
  _errorLabel->setObjectName(QStringLiteral("lanHostErrorText"));
  _errorLabel->setAlignment(Qt::AlignCenter);
  // The message comes from the state and can be of any length, so it wraps instead of widening the
  // page.
  _errorLabel->setWordWrap(true);
  column->addWidget(_errorLabel);
  column->addSpacing(24);
  _errorBack = new HostPanelButton(QStringLiteral("Back"), "arrow_back", QColor::fromRgba(material::kBlue700),
                                   HostPanelButton::Style::filled, page);
  _errorBack->setObjectName(QStringLiteral("lanHostErrorBack"));
  _errorBack->setTextSize(15);
  _errorBack->setFixedSize(180, 44);
  column->addWidget(_errorBack, 0, Qt::AlignHCenter);
  column->addStretch(1);
  connect(_errorBack, &TapArea::tapped, this, [this] { back(); });
  return page;
}

// Serves both the waiting and the connected view. The texts that differ start empty here and are
// filled by _rebuild(), which therefore must run before the page is shown.
QWidget* LanHostScreen::_buildWaitingPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("lanHostWaiting"));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->addStretch(1);
  auto* holder = new QWidget(page);
  holder->setFixedWidth(kLanHostColumnWidth);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  _stateIcon = new QLabel(holder);
  _stateIcon->setFixedSize(kLanHostStateIcon, kLanHostStateIcon);
  column->addWidget(_stateIcon, 0, Qt::AlignHCenter);
  _headline = lan_views::label(holder, QString(), 24, Qt::white, true);
  _headline->setObjectName(QStringLiteral("lanHostHeadline"));
  _headline->setAlignment(Qt::AlignCenter);
  column->addWidget(_headline);
  _joinedName = lan_views::label(holder, QString(), 18, QColor::fromRgba(material::kGreen200));
  _joinedName->setObjectName(QStringLiteral("lanHostJoinedName"));
  _joinedName->setAlignment(Qt::AlignCenter);
  column->addWidget(_joinedName);
  column->addSpacing(12);

  _infoBox = new lan_views::Panel(holder);
  _infoBox->setObjectName(QStringLiteral("lanHostConnectionInfo"));
  auto* info = new QVBoxLayout(_infoBox);
  info->setContentsMargins(20, 16, 20, 16);
  info->setSpacing(6);
  QLabel* heading =
      lan_views::label(_infoBox, QStringLiteral("Connection Info"), 15, QColor::fromRgba(material::kBlue200), true);
  heading->setAlignment(Qt::AlignCenter);
  info->addWidget(heading);
  // Stays empty until _rebuild() adds the address labels. Adding it to the box's layout now fixes
  // their place between the heading and the "This machine only" line, however many come later.
  _addressColumn = new QVBoxLayout;
  _addressColumn->setSpacing(4);
  info->addLayout(_addressColumn);
  _thisMachineOnly =
      lan_views::label(_infoBox, QStringLiteral("This machine only"), 13, QColor::fromRgba(material::kOrange300));
  _thisMachineOnly->setObjectName(QStringLiteral("lanHostThisMachineOnly"));
  _thisMachineOnly->setAlignment(Qt::AlignCenter);
  _thisMachineOnly->hide();
  info->addWidget(_thisMachineOnly);
  _room = lan_views::label(_infoBox, QString(), 14, Qt::white);
  _room->setObjectName(QStringLiteral("lanHostRoom"));
  _room->setFont(lanMonospace(14));
  _room->setAlignment(Qt::AlignCenter);
  _room->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info->addWidget(_room);
  info->addSpacing(6);
  for (const char* hint :
       {"Other players can find this game automatically", "or connect manually using the IP above."}) {
    QLabel* line = lan_views::label(_infoBox, QString::fromUtf8(hint), 13, QColor::fromRgba(lan_views::kLanMuted));
    line->setAlignment(Qt::AlignCenter);
    info->addWidget(line);
  }
  column->addWidget(_infoBox);
  column->addSpacing(16);
  _startButton = new HostPanelButton(QStringLiteral("Start Game"), "play_arrow", QColor::fromRgba(material::kGreen700),
                                     HostPanelButton::Style::filled, holder);
  _startButton->setObjectName(QStringLiteral("lanHostStartButton"));
  _startButton->setTextSize(16);
  _startButton->setFixedHeight(48);
  column->addWidget(_startButton);
  // _state is still null while this page is built. The lambda reads it at the tap, by which time
  // the constructor has set it.
  connect(_startButton, &TapArea::tapped, this, [this] { _state->startGame(); });
  outer->addWidget(holder, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  return page;
}

}  // namespace zv
