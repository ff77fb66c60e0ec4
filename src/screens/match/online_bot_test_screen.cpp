/*
 * Runs an online match between two bots inside one widget that switches between loading, set-up,
 * error and match pages. The session object holds the state: each change it reports leads to
 * _rebuild(), which picks the page from the session's flags and copies its texts and log into the
 * widgets. Input flows the other way, from fields, lists and buttons into the session. The match
 * view is built once the session has a controller and dropped when that controller goes or is
 * replaced. The pages must exist before the first _rebuild(), and teardown silences the session
 * before closing it.
 */
#include "screens/match/online_bot_test_screen.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "config/app_mode_config.h"
#include "core/log/log.h"
#include "core/platform/environment.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "services/card_loader_service.h"
#include "services/qt/qt_http_client.h"
#include "services/qt/qt_web_socket.h"
#include "widgets/frame_ticker.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/local_avatar.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// Colours are 0xAARRGGBB and opaque. Painting code passes them through QColor::fromRgba(), while
// style sheets mask off the alpha byte and print the remaining six hex digits.
constexpr QRgb kBotTestBackground = 0xFF121212;
constexpr QRgb kBotTestBar = 0xFF1F1F1F;
constexpr QRgb kBotTestLogGround = 0xFF0B0F0B;
constexpr QRgb kBotTestLogInk = 0xFF69F0AE;
constexpr QRgb kBotTestPanel = 0xFF1A1A1E;
constexpr QRgb kBotTestFieldGround = 0xFF242428;
constexpr QRgb kBotTestCaption = 0xFFB0B0B8;
constexpr int kBotTestBarHeight = 56;
constexpr int kBotTestBackSize = 48;
constexpr int kBotTestBackInset = 8;
constexpr int kBotTestIconSize = 64;
// Name of the dynamic property in which a log box remembers how many lines it has been given. Its
// writer and reader must use the same name, since a property that is not set reads as 0.
constexpr const char* kBotTestLogLines = "zvLogLines";

// Word wrap is on by default here, so a caller that needs a single line has to turn it off again.
// The ink goes into the palette, so the label needs no style sheet for its colour.
QLabel* botTestLabel(QWidget* parent, const QFont& font, QColor ink, Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

QLabel* botTestIcon(QWidget* parent, std::string_view icon, int size, QColor color) {
  auto* label = new QLabel(parent);
  label->setPixmap(IconFont::instance().pixmap(icon, size, color));
  label->setFixedSize(size, size);
  return label;
}

// Setting the add and sub lines to zero height removes the arrow buttons at the two ends, which
// leaves only the thin handle.
QString botTestScrollBarCss() {
  return QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 6px; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }");
}

// Small green monospace lines on a dark ground, newest at the bottom, kept scrolled to the end.
QPlainTextEdit* botTestLogBox(QWidget* parent, const char* name) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Clicking the log leaves the keyboard focus where it is, so keys keep going to the screen.
  box->setFocusPolicy(Qt::NoFocus);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  box->setFont(mono);
  // Each colour is printed as exactly six hex digits: 0xFF0B0F0B masked with 0xFFFFFF gives
  // "0b0f0b". Without the '0' fill the leading zero would become a space and the colour would no
  // longer parse.
  box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #%1; color: #%2; border: 1px solid #2A332A; "
                                    "border-radius: 6px; padding: 4px; }")
                         .arg(kBotTestLogGround & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                         .arg(kBotTestLogInk & 0xFFFFFF, 6, 16, QLatin1Char('0')));
  box->verticalScrollBar()->setStyleSheet(botTestScrollBarCss());
  // Matches the empty box; botTestShowLog() reads this count to know where to go on.
  box->setProperty(kBotTestLogLines, 0);
  return box;
}

// Adds the lines the box does not show yet; a log cleared by a new start is shown afresh.
void botTestShowLog(QPlainTextEdit* box, const std::vector<std::string>& lines) {
  const auto shown = static_cast<std::size_t>(box->property(kBotTestLogLines).toInt());
  if (shown > lines.size()) {
    box->clear();
    for (const std::string& line : lines) box->appendPlainText(QString::fromStdString(line));
  } else {
    for (std::size_t i = shown; i < lines.size(); ++i) box->appendPlainText(QString::fromStdString(lines[i]));
  }
  // Has to follow the appending, so that the next call starts after the lines just written.
  box->setProperty(kBotTestLogLines, static_cast<int>(lines.size()));
  // Runs even when no line was added, so a reader who has scrolled up is taken back to the end at
  // the next rebuild.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

QString botTestFieldCss() {
  return QStringLiteral(
             "QLineEdit { background: #%1; color: white; border: 1px solid #44444C; border-radius: 6px; "
             "padding: 6px 10px; selection-background-color: #5E35B1; } "
             "QLineEdit:focus { border: 1px solid #9575CD; } "
             // Bullets, whatever the platform's own mask character is.
             "QLineEdit { lineedit-password-character: 8226; }")
      .arg(kBotTestFieldGround & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// A caption over its text field.
QWidget* botTestField(QWidget* parent, const QString& caption, QLineEdit*& field, const char* name, bool password) {
  // The text field is handed back through the `field` reference, while the returned box holds
  // caption and field together. Both are children of the box, so the caller's pointer is valid
  // only as long as the box lives.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = botTestLabel(box, weightedFont(12, QFont::Medium), QColor::fromRgba(kBotTestCaption),
                             Qt::AlignLeft | Qt::AlignVCenter);
  label->setText(caption);
  column->addWidget(label);
  field = new QLineEdit(box);
  field->setObjectName(QString::fromLatin1(name));
  field->setFont(weightedFont(14));
  field->setStyleSheet(botTestFieldCss());
  field->setMinimumHeight(36);
  // Masks only what is drawn: text() and textEdited still carry the typed characters, and those
  // are what the session receives.
  if (password) field->setEchoMode(QLineEdit::Password);
  column->addWidget(field);
  return box;
}

// Comes back empty; _fillPersonalityLists() adds the rows once the set-up page is shown.
QComboBox* botTestPersonalityList(QWidget* parent, const char* name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFont(weightedFont(14));
  list->setMinimumHeight(36);
  list->setStyleSheet(
      QStringLiteral("QComboBox { background: #242428; color: white; border: 1px solid #44444C; border-radius: 6px; "
                     "padding: 6px 10px; } QComboBox::drop-down { border: none; width: 22px; } "
                     "QComboBox QAbstractItemView { background: #1E1E24; color: white; border: 1px solid #44444C; "
                     "selection-background-color: #5E35B1; }"));
  // The styled list draws no arrow of its own.
  auto* row = new QHBoxLayout(list);
  row->setContentsMargins(0, 0, 6, 0);
  // Pushes the arrow to the right edge, over the borderless drop-down area of the style sheet.
  row->addStretch(1);
  QLabel* arrow = botTestIcon(list, "arrow_drop_down", 24, QColor(0xFFBDBDBD));
  // The arrow lies on top of the combo box, so mouse events have to pass through it for a click
  // there to open the list.
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(arrow);
  return list;
}

// The harness's red stop square with its stop glyph.
class BotTestStopButton final : public TapArea {
 public:
  explicit BotTestStopButton(QWidget* parent) : TapArea(parent) { setFixedSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor red = QColor::fromRgba(material::kRed700);
    // darker(120) divides the colour's brightness by 1.2, which gives the pressed look without a
    // second constant.
    painter.setBrush(isPressed() ? red.darker(120) : red);
    // Drawn half a pixel in on each side, so the 28-pixel button shows a 27-pixel square.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    IconFont::instance().paint(painter, "stop", QRectF(rect()).center(), 20, Qt::white);
  }
};

// Keeps a controller alive until the match view over it has gone, however late the view is
// deleted after the test let go of it.
class BotTestControllerKeeper final : public QObject {
 public:
  // Meant to be made as a child of the view. Qt deletes children in the base class destructor,
  // after the view's own destructor body and members, so the controller is still there while those
  // are torn down.
  BotTestControllerKeeper(std::shared_ptr<UnifiedGameController> controller, QObject* parent)
      : QObject(parent), _controller(std::move(controller)) {}

 private:
  std::shared_ptr<UnifiedGameController> _controller;
};

}  // namespace

namespace online_bot_test_views {

// The loading, set-up and error pages' bar: a back arrow, then the screen's title.
class TitleBar final : public QWidget {
 public:
  explicit TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("botTestTitleBar"));
    setFixedHeight(kBotTestBarHeight);
    _back = new HostPanelButton(QString(), "arrow_back", Qt::white, HostPanelButton::Style::text, this);
    _back->setObjectName(QStringLiteral("botTestBack"));
    _back->setToolTip(QStringLiteral("Back"));
    _back->setFixedSize(kBotTestBackSize, kBotTestBackSize);
    _back->setIconSize(24);
    // The bar has no layout, so the button is placed by hand: (56 - 48) / 2 puts it 4 pixels from
    // the top, 8 from the left.
    _back->move(kBotTestBackInset, (kBotTestBarHeight - kBotTestBackSize) / 2);
  }
  // The title is painted by the bar itself and not held in a label, so a change needs update() to
  // become visible.
  void setTitle(QString title) {
    _title = std::move(title);
    update();
  }
  const QString& title() const { return _title; }
  HostPanelButton* backButton() const { return _back; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBotTestBar));
    painter.setPen(QColor(0xFF333333));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    const QFont font = weightedFont(20, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts at 8 + 48 + 4 = 60, just past the back button, and keeps 20 pixels free on
    // the right. A bar 400 wide leaves 320 for the title; one narrower than 80 is held at 0
    // instead of giving a negative width. Longer titles end in an ellipsis.
    const double left = kBotTestBackInset + kBotTestBackSize + 4;
    const double w = std::max(0.0, width() - left - 20);
    drawBoxedText(painter, QRectF(left, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetricsF(font).elidedText(_title, Qt::ElideRight, w));
  }

 private:
  QString _title;
  HostPanelButton* _back = nullptr;
};

}  // namespace online_bot_test_views

// --- Sources -----------------------------------------------------------------------------------------

OnlineBotTestScreenSources OnlineBotTestScreenSources::shipped(Scheduler& scheduler) {
  // Fills in the application's real network clients, loaders and controller factory. The loaders
  // are only stored here; nothing is read from the database until the session calls them.
  OnlineBotTestScreenSources sources;
  sources.http = std::make_shared<QtHttpClient>();
  sources.webSockets = std::make_shared<QtWebSocketClient>();
  // Captures nothing on purpose: a coroutine lambda reads its captures through the lambda object,
  // which may be gone when the coroutine resumes. The catalogue is a local instead, so it lives in
  // the coroutine's frame across both awaits.
  sources.loadCards = []() -> Task<std::vector<CardRef>> {
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_await catalogue.loadAllCards();
    co_return co_await catalogue.getAllCards();
  };
  // The enabled personalities are read only after loadAll() has finished, so the list reflects
  // what was loaded.
  sources.loadPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
    co_await AIPersonalityManager::instance().loadAll();
    co_return AIPersonalityManager::instance().enabled();
  };
  // Holds the scheduler by reference, so the scheduler must outlive this function object and every
  // copy of it.
  sources.makeController = [&scheduler](GameModeConfig config) {
    return std::make_shared<UnifiedGameController>(
        std::move(config), scheduler, UnifiedGameControllerOptions{.personalities = &AIPersonalityManager::instance()});
  };
  sources.settings = OnlineBotTestSettings::fromEnvironment(Environment::instance());
  return sources;
}

// --- The action panel --------------------------------------------------------------------------------

OnlineBotTestActionPanel::OnlineBotTestActionPanel(UnifiedGameController& controller, FrameTicker& frames,
                                                   std::function<void()> onStop, QWidget* parent)
    : QWidget(parent) {
  // The controller's state and its action log are both dereferenced below, so they must be set
  // before a panel is made. The controller itself has to outlive the panel; the screen sees to
  // that with BotTestControllerKeeper.
  setObjectName(QStringLiteral("onlineBotTestActionPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  row->addWidget(botTestIcon(this, "wifi", 16, QColor::fromRgba(material::kBlue)));
  auto* title = botTestLabel(this, weightedFont(12, QFont::DemiBold), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
  title->setText(QStringLiteral("Online Bot Test"));
  // Undoes the wrapping botTestLabel() turns on, so the title stays on one line beside the stop
  // button.
  title->setWordWrap(false);
  row->addWidget(title, 1);
  _stop = new BotTestStopButton(this);
  _stop->setObjectName(QStringLiteral("stopTestButton"));
  _stop->setToolTip(QStringLiteral("Stop Test"));
  // An empty std::function throws when called, so a panel made without a stop action ignores the
  // tap.
  connect(_stop, &TapArea::tapped, this, [onStop = std::move(onStop)] {
    if (onStop) onStop();
  });
  row->addWidget(_stop);
  column->addLayout(row);
  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, this);
  column->addWidget(_log, 1);
}

void OnlineBotTestActionPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBotTestPanel));
}

// --- The screen --------------------------------------------------------------------------------------

OnlineBotTestScreen::OnlineBotTestScreen(ScreenContext& context, OnlineBotTestScreenSources sources, QWidget* parent)
    : QWidget(parent), _context(context), _sources(std::move(sources)) {
  // Sources can be given in part: whatever is missing is taken from the shipped set. When nothing
  // is missing the shipped set is not built at all, so no real network client is created. The wall
  // clock is left out of the check and passed on as given.
  const bool needsShipped = !_sources.http || !_sources.webSockets || !_sources.loadCards ||
                            !_sources.loadPersonalities || !_sources.makeController || !_sources.settings;
  if (needsShipped) {
    OnlineBotTestScreenSources shipped = OnlineBotTestScreenSources::shipped(context.scheduler);
    if (!_sources.http) _sources.http = shipped.http;
    if (!_sources.webSockets) _sources.webSockets = shipped.webSockets;
    if (!_sources.loadCards) _sources.loadCards = shipped.loadCards;
    if (!_sources.loadPersonalities) _sources.loadPersonalities = shipped.loadPersonalities;
    if (!_sources.makeController) _sources.makeController = shipped.makeController;
    if (!_sources.settings) _sources.settings = shipped.settings;
  }

  // The session is given the clients themselves, while _sources keeps the shared pointers that own
  // them. That is why the destructor resets the session explicitly, before members such as
  // _sources go.
  OnlineBotTestPorts ports{.scheduler = context.scheduler, .http = *_sources.http, .webSockets = *_sources.webSockets};
  ports.loadCards = _sources.loadCards;
  ports.loadPersonalities = _sources.loadPersonalities;
  ports.makeController = _sources.makeController;
  ports.random = context.newRandom("online bot test");
  ports.wallClock = _sources.wallClock;
  // The ports are moved into the session, so every port has to be filled in above this line.
  _session = std::make_unique<OnlineBotTestSession>(std::move(ports), *_sources.settings);

  setObjectName(QStringLiteral("onlineBotTestScreen"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kBotTestBackground));
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _titleBar = new online_bot_test_views::TitleBar(this);
  layout->addWidget(_titleBar);
  // A plain widget takes no keyboard focus by default, and without focus keyPressEvent() would not
  // see Escape.
  setFocusPolicy(Qt::StrongFocus);
  connect(_titleBar->backButton(), &TapArea::tapped, this, [this] { leave(); });
  _pages = new QStackedWidget(this);
  _loadingPage = _buildLoadingPage();
  _setupPage = _buildSetupPage();
  _errorPage = _buildErrorPage();
  _matchPage = new QWidget(_pages);
  _matchPage->setObjectName(QStringLiteral("botTestMatchPage"));
  auto* matchColumn = new QVBoxLayout(_matchPage);
  matchColumn->setContentsMargins(0, 0, 0, 0);
  matchColumn->setSpacing(0);
  _matchLog = botTestLogBox(_matchPage, "botTestLogStrip");
  _matchLog->setFixedHeight(kLogStripHeight);
  // Item 0 of this column is a slot: a stretch while there is no match, the match view while there
  // is one. _showMatchView() and _dropMatchView() swap the two and rely on the slot being at index
  // 0, above the log strip.
  matchColumn->addStretch(1);
  matchColumn->addWidget(_matchLog);
  for (QWidget* page : {_loadingPage, _setupPage, _errorPage, _matchPage}) _pages->addWidget(page);
  layout->addWidget(_pages, 1);
  _notice = new SnackBar(this, context.scheduler);

  // Connected only now, because _rebuild() touches widgets on all four pages and a change reported
  // earlier would meet pointers not yet set.
  _session->onChanged = [this] { _rebuild(); };
  _session->onMessage = [this](const std::string& text) {
    if (_closing) return;
    _notice->showMessage(QString::fromStdString(text), QColor::fromRgba(material::kRed700), kNoticeMs);
  };
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { _rebuild(); });
  // Copies the session's starting values into the fields once. From here on text flows from the
  // fields to the session, so a rebuild does not overwrite what the user is typing.
  _fillSetupFields();
  // Puts up a first page before any work starts, without waiting for the session to report a
  // change.
  _rebuild();
  _session->start(_session->_loadPersonalities(), "OnlineBotTestScreen.personalities");
}

OnlineBotTestScreen::~OnlineBotTestScreen() {
  // Set before anything else, as closing the session or dropping the view may still call back into
  // the screen. _rebuild() tests this flag before it dereferences _session, so a fullscreen
  // callback arriving after the session has been reset does nothing.
  _closing = true;
  _session->onChanged = nullptr;
  _session->onMessage = nullptr;
  _session->close();
  // The view goes before the session does. Its deferred deletion need not run: it is still a child
  // of the match page and is deleted with it.
  _dropMatchView();
  _session.reset();
  _fullscreen.reset();
}

void OnlineBotTestScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // In other modes the route is not added at all, and the log line tells why opening it has no
  // effect.
  if (AppModeConfig::current() != AppMode::debug) {
    log::info("[OnlineBotTest] The online test harness is part of debug builds only; {} opens nothing", kRoute);
    return;
  }
  // Each opening builds a new screen with a new session. The context is held by reference and must
  // outlive the route table's entry.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<OnlineBotTestScreen>(context); });
}

// --- Buttons ----------------------------------------------------------------------------------------

void OnlineBotTestScreen::startTest() {
  // Edits already reach the session as they are typed, but textEdited is not emitted for text set
  // by code, so the fields are read once more here. The personalities need no such copy, as the
  // lists write them on selection.
  _session->apiUrl = _apiUrl->text().toStdString();
  _session->gameServerUrl = _gameServerUrl->text().toStdString();
  _session->bot1Username = _bot1User->text().toStdString();
  _session->bot1Password = _bot1Password->text().toStdString();
  _session->bot2Username = _bot2User->text().toStdString();
  _session->bot2Password = _bot2Password->text().toStdString();
  _session->start(_session->_startTest(), "OnlineBotTestScreen.start");
}

// The panel's stop button, the match view's new-game action and the error page's button all end
// here. No page is switched directly; that follows from the session's state in _rebuild().
void OnlineBotTestScreen::stopTest() { _session->_stopTest(); }

// Shared by the title bar's arrow, Escape and the match view's back action. It does not stop the
// test itself: the session is closed when the screen is destroyed.
void OnlineBotTestScreen::leave() { backOrFallback(this, kMainMenuRoute); }

void OnlineBotTestScreen::keyPressEvent(QKeyEvent* event) {
  // While the bots play, the panel's stop ends the test first; Escape stays with the match there.
  if (event->key() == Qt::Key_Escape && _page != Page::match) {
    leave();
    return;
  }
  // Other keys, and Escape on the match page, get QWidget's default handling, which lets the
  // parent have them.
  QWidget::keyPressEvent(event);
}

HostPanelButton* OnlineBotTestScreen::backButton() const { return _titleBar->backButton(); }

// --- Pages ------------------------------------------------------------------------------------------

QString OnlineBotTestScreen::titleText() const { return _titleBar->isHidden() ? QString() : _titleBar->title(); }

// This and errorViewText() read the labels directly, so they keep the last text after their page
// has been left.
QString OnlineBotTestScreen::loadingText() const { return _loadingText->text(); }

QString OnlineBotTestScreen::errorViewText() const { return _errorLabel->text(); }

// Null whenever no match view is up, including the time between a drop and the old view's actual
// deletion.
MatchScreenView* OnlineBotTestScreen::matchView() const { return _matchView; }

OnlineBotTestActionPanel* OnlineBotTestScreen::actionPanel() const { return _actionPanel; }

void OnlineBotTestScreen::_rebuild() {
  if (_closing) return;
  const OnlineBotTestSession& session = *_session;
  // The order of the tests is the order of precedence. With `running` set and an error text left
  // over, the loading page wins, because `running` is tested first. The match page is what
  // remains: no flag set, no error, and a controller present.
  Page next = Page::match;
  QString loading;
  if (session.loadingPersonalities) {
    next = Page::loading;
    loading = QStringLiteral("Loading personalities...");
  } else if (session.showingSetup) {
    next = Page::setup;
  } else if (session.running) {
    next = Page::loading;
    loading = QString::fromStdString(session.statusText);
  } else if (session.errorText) {
    next = Page::error;
  } else if (!session.matchController) {
    next = Page::loading;
    loading = QStringLiteral("Initializing...");
  }
  // Read by keyPressEvent() to decide whether Escape leaves the screen.
  _page = next;
  // A view over a controller the test has let go of goes with it.
  if (_matchView != nullptr && (!session.matchController || &_matchView->controller() != session.matchController.get()))
    _dropMatchView();

  // A view over an old controller is gone by now. _showMatchView() does nothing while a view
  // exists, so dropping first is what lets a replaced controller get its new view in this same
  // pass.
  switch (next) {
    case Page::loading:
      _titleBar->setTitle(QStringLiteral("Online Bot Test"));
      _titleBar->show();
      _loadingText->setText(loading);
      // An empty log box would show as a blank dark rectangle under the ring, so it stays hidden
      // until there is a line.
      _loadingLog->setVisible(!session.log.empty());
      botTestShowLog(_loadingLog, session.log);
      _pages->setCurrentWidget(_loadingPage);
      break;
    case Page::setup:
      _titleBar->setTitle(QStringLiteral("Online Bot Test - Setup"));
      _titleBar->show();
      _fillPersonalityLists();
      _pages->setCurrentWidget(_setupPage);
      break;
    case Page::error:
      _titleBar->setTitle(QStringLiteral("Online Bot Test - Error"));
      _titleBar->show();
      _errorLabel->setText(session.errorText ? QString::fromStdString(*session.errorText)
                                             : QStringLiteral("Unknown error"));
      _pages->setCurrentWidget(_errorPage);
      break;
    case Page::match:
      // Hiding the bar gives the match the full height; titleText() then reports an empty string.
      _titleBar->hide();
      _showMatchView();
      // Each box counts its own lines. If the loading page has shown 12 and this strip none, all
      // 12 are written here on its first turn.
      botTestShowLog(_matchLog, session.log);
      _pages->setCurrentWidget(_matchPage);
      break;
  }
  update();
}

void OnlineBotTestScreen::_fillSetupFields() {
  _apiUrl->setText(QString::fromStdString(_session->apiUrl));
  _gameServerUrl->setText(QString::fromStdString(_session->gameServerUrl));
  _bot1User->setText(QString::fromStdString(_session->bot1Username));
  _bot1Password->setText(QString::fromStdString(_session->bot1Password));
  _bot2User->setText(QString::fromStdString(_session->bot2Username));
  _bot2Password->setText(QString::fromStdString(_session->bot2Password));
}

void OnlineBotTestScreen::_fillPersonalityLists() {
  const std::vector<AIPersonalityRef>& personalities = _session->personalities;
  // The rows are rebuilt only when the number of personalities differs from what is listed. Other
  // rebuilds leave them alone, so a list the user has open is not emptied under the pointer.
  if (_personalitiesShown != personalities.size() ||
      _bot1Personality->count() != static_cast<int>(personalities.size())) {
    _personalitiesShown = personalities.size();
    // Rows are added in the order of the session's vector, so a row number is also an index into
    // it. The selection handlers in _buildSetupPage() depend on this.
    for (QComboBox* list : {_bot1Personality, _bot2Personality}) {
      list->clear();
      for (const AIPersonalityRef& personality : personalities)
        list->addItem(QString::fromStdString(personality->character.name));
    }
  }
  // The third personality gives 2. A choice that is not in the list gives -1, which makes a combo
  // box show no selection.
  const auto indexOf = [&personalities](const AIPersonalityRef& chosen) {
    const auto it = std::find(personalities.begin(), personalities.end(), chosen);
    return it == personalities.end() ? -1 : static_cast<int>(it - personalities.begin());
  };
  // Setting the index from code does not emit activated, so showing the session's choice does not
  // write it back.
  _bot1Personality->setCurrentIndex(indexOf(_session->viewerPersonality));
  _bot2Personality->setCurrentIndex(indexOf(_session->headlessPersonality));
}

void OnlineBotTestScreen::_showMatchView() {
  const std::shared_ptr<UnifiedGameController> controller = _session->matchController;
  // Can be called on every rebuild: it builds a view only when there is a controller and no view
  // yet.
  if (!controller || _matchView != nullptr) return;
  // Captures the shared pointer and not just a reference, so the controller exists whenever the
  // view asks for its panel. Each call makes a new panel and points _actionPanel at it.
  ActionPanelBuilder builder = [this, controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new OnlineBotTestActionPanel(
        *controller, _context.frames, [this] { stopTest(); }, request.parent);
    panel->resize(request.size);
    _actionPanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  // A request for a new game ends the test here; the next one is started from the set-up page.
  options.onNewGame = [this] { stopTest(); };
  options.onBack = [this] { leave(); };
  auto* view = new MatchScreenView(*controller,
                                   MatchScreenViewServices{.frames = _context.frames,
                                                           .settings = _context.settings,
                                                           .notices = _notice,
                                                           .buildLocalAvatar = localAvatarBuilder(_context.frames)},
                                   std::move(builder), std::move(options), _matchPage);
  view->setObjectName(QStringLiteral("botTestMatchView"));
  // The view is given only a reference to the controller, so this child holds the ownership for
  // it. It also keeps _rebuild()'s address comparison meaningful: while the old controller is
  // alive, a new one cannot have the same address.
  new BotTestControllerKeeper(controller, view);
  _matchView = view;
  auto* column = static_cast<QVBoxLayout*>(_matchPage->layout());
  // In place of the stretch that holds the strip at the bottom while no match is shown.
  delete column->takeAt(0);
  // The view takes all the height left over by the strip, whose height is fixed.
  column->insertWidget(0, view, 1);
  // Brings the notice back to the front of its siblings, so that messages are not covered.
  _notice->raise();
}

void OnlineBotTestScreen::_dropMatchView() {
  // Lets both the destructor and _rebuild() call this without asking whether a match is up.
  if (_matchView == nullptr) return;
  MatchScreenView* view = _matchView;
  view->dispose();
  view->hide();
  auto* column = static_cast<QVBoxLayout*>(_matchPage->layout());
  column->removeWidget(view);
  // Refills slot 0. Without the stretch the log strip would be item 0, and the next
  // _showMatchView() would take the strip out of the layout instead.
  column->insertStretch(0, 1);
  // A stop tapped on the view's own panel may lead here while that button is still handling the
  // tap. Deleting at once would destroy it in the middle of its signal, so the deletion waits for
  // the event loop.
  view->deleteLater();
  // Cleared at once although the view lives a little longer, so nobody reaches it through the
  // screen and the next match can build its own.
  _matchView = nullptr;
  _actionPanel = nullptr;
}

QWidget* OnlineBotTestScreen::_buildLoadingPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("botTestLoadingView"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  // Together with the stretch at the end this centres the content vertically.
  column->addStretch(1);
  column->addWidget(new ProgressRing(_context.frames, 48, QColor::fromRgba(material::kBlue), page), 0,
                    Qt::AlignHCenter);
  column->addSpacing(16);
  _loadingText = botTestLabel(page, weightedFont(15), QColor(0xFFBDBDBD));
  _loadingText->setObjectName(QStringLiteral("botTestLoadingText"));
  column->addWidget(_loadingText);
  column->addSpacing(16);
  _loadingLog = botTestLogBox(page, "botTestLoadingLog");
  _loadingLog->setFixedSize(kLogBoxWidth, kLogBoxHeight);
  // _rebuild() shows the box once the session has log lines.
  _loadingLog->hide();
  column->addWidget(_loadingLog, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

QWidget* OnlineBotTestScreen::_buildSetupPage() {
  auto* scroll = new QScrollArea(_pages);
  scroll->setObjectName(QStringLiteral("botTestSetupView"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->verticalScrollBar()->setStyleSheet(botTestScrollBarCss());
  QPalette ground = scroll->palette();
  ground.setColor(QPalette::Window, QColor::fromRgba(kBotTestBackground));
  scroll->setPalette(ground);
  // The scroll area, its viewport and the holder are separate widgets that each can paint a
  // ground. All three get the same colour, so no default grey shows through around the form.
  scroll->viewport()->setPalette(ground);
  scroll->viewport()->setAutoFillBackground(true);
  // Has no parent yet; setWidget() at the end of this method hands it to the scroll area.
  auto* holder = new QWidget;
  holder->setPalette(ground);
  holder->setAutoFillBackground(true);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(24, 24, 24, 24);
  auto* columnBox = new QWidget(holder);
  columnBox->setMaximumWidth(kSetupMaxWidth);
  auto* column = new QVBoxLayout(columnBox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // The stretches share the width 1 : 100 : 1, so a narrow window gives the column about 98% of
  // it. Once the column reaches its maximum width, the two sides take the rest equally and it
  // stays centred.
  centre->addStretch(1);
  centre->addWidget(columnBox, 100);
  centre->addStretch(1);

  // The banner.
  auto* banner = new QWidget(columnBox);
  banner->setObjectName(QStringLiteral("botTestBanner"));
  banner->setAttribute(Qt::WA_StyledBackground);
  // The selector names the banner's id, so the border and tint do not repeat on the icon and text
  // inside it.
  banner->setStyleSheet(QStringLiteral(
      "QWidget#botTestBanner { background: rgba(33, 150, 243, 28); border: 1px solid rgba(33, 150, 243, 110); "
      "border-radius: 10px; }"));
  auto* bannerRow = new QHBoxLayout(banner);
  bannerRow->setContentsMargins(18, 14, 18, 14);
  bannerRow->setSpacing(12);
  bannerRow->addWidget(botTestIcon(banner, "wifi", 36, QColor::fromRgba(material::kBlue)));
  auto* bannerText =
      botTestLabel(banner, weightedFont(22, QFont::DemiBold), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
  bannerText->setText(QStringLiteral("Online Bot Test"));
  bannerText->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  bannerRow->addWidget(bannerText, 1);
  column->addWidget(banner);

  column->addWidget(botTestField(columnBox, QStringLiteral("API URL"), _apiUrl, "apiUrlField", false));
  column->addWidget(
      botTestField(columnBox, QStringLiteral("Game Server URL"), _gameServerUrl, "gameServerUrlField", false));

  // Builds one bot's block and stores the widgets it makes in the members passed by reference.
  // Those members are unset until it has run, so the connections below must come after both calls.
  // Captures by reference are fine because it is only called within this method.
  const auto section = [&](const QString& title, QLineEdit*& user, QLineEdit*& password, QComboBox*& list, int bot) {
    column->addSpacing(6);
    auto* header = botTestLabel(columnBox, weightedFont(16, QFont::DemiBold),
                                QColor::fromRgba(bot == 1 ? material::kGreenAccent : material::kDeepPurple200),
                                Qt::AlignLeft | Qt::AlignVCenter);
    header->setText(title);
    column->addWidget(header);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(botTestField(columnBox, QStringLiteral("Username"), user,
                                bot == 1 ? "bot1UsernameField" : "bot2UsernameField", false),
                   1);
    row->addWidget(botTestField(columnBox, QStringLiteral("Password"), password,
                                bot == 1 ? "bot1PasswordField" : "bot2PasswordField", true),
                   1);
    column->addLayout(row);
    auto* caption = botTestLabel(columnBox, weightedFont(12, QFont::Medium), QColor::fromRgba(kBotTestCaption),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    caption->setText(QStringLiteral("Personality"));
    column->addWidget(caption);
    list = botTestPersonalityList(columnBox, bot == 1 ? "bot1PersonalityList" : "bot2PersonalityList");
    column->addWidget(list);
  };
  // Bot 1 is the viewer and bot 2 the headless one; the selection handlers below keep the same
  // pairing. The length is passed along with the data, so the name need not end in a null
  // character.
  section(QString::fromLatin1(OnlineBotTestSession::kViewerName.data(),
                              static_cast<int>(OnlineBotTestSession::kViewerName.size())),
          _bot1User, _bot1Password, _bot1Personality, 1);
  section(QString::fromLatin1(OnlineBotTestSession::kHeadlessName.data(),
                              static_cast<int>(OnlineBotTestSession::kHeadlessName.size())),
          _bot2User, _bot2Password, _bot2Personality, 2);

  // textEdited reports only what the user types, not setText(), so filling the fields from the
  // session does not echo back. Writing each edit at once keeps the session in step before the
  // start button is pressed.
  connect(_apiUrl, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->apiUrl = text.toStdString(); });
  connect(_gameServerUrl, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->gameServerUrl = text.toStdString(); });
  connect(_bot1User, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->bot1Username = text.toStdString(); });
  connect(_bot1Password, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->bot1Password = text.toStdString(); });
  connect(_bot2User, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->bot2Username = text.toStdString(); });
  connect(_bot2Password, &QLineEdit::textEdited, this,
          [this](const QString& text) { _session->bot2Password = text.toStdString(); });
  // Fires for a choice by the user, even of the row already selected. The bounds test covers -1
  // and a row that the session's vector no longer has, and in both cases the earlier choice stays.
  connect(_bot1Personality, &QComboBox::activated, this, [this](int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < _session->personalities.size())
      _session->viewerPersonality = _session->personalities[static_cast<std::size_t>(row)];
  });
  connect(_bot2Personality, &QComboBox::activated, this, [this](int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < _session->personalities.size())
      _session->headlessPersonality = _session->personalities[static_cast<std::size_t>(row)];
  });

  column->addSpacing(10);
  _start = new HostPanelButton(QStringLiteral("START TEST"), "play_arrow", QColor::fromRgba(material::kGreen700),
                               HostPanelButton::Style::filled, columnBox);
  _start->setObjectName(QStringLiteral("startTestButton"));
  _start->setTextSize(16);
  _start->setFixedHeight(48);
  connect(_start, &TapArea::tapped, this, [this] { startTest(); });
  column->addWidget(_start);
  column->addStretch(1);
  // Comes after the form is complete, since a scroll area expects the layout to be in place when
  // it takes over the widget.
  scroll->setWidget(holder);
  return scroll;
}

QWidget* OnlineBotTestScreen::_buildErrorPage() {
  auto* page = new QWidget(_pages);
  page->setObjectName(QStringLiteral("botTestErrorView"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  column->addWidget(botTestIcon(page, "error", kBotTestIconSize, QColor::fromRgba(material::kRed)), 0,
                    Qt::AlignHCenter);
  column->addSpacing(16);
  _errorLabel = botTestLabel(page, weightedFont(16), QColor::fromRgba(material::kRed));
  _errorLabel->setObjectName(QStringLiteral("botTestErrorText"));
  // Lets the user select the error with the mouse and copy it.
  _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_errorLabel);
  column->addSpacing(24);
  _backToSetup = new HostPanelButton(QStringLiteral("Back to Setup"), "arrow_back",
                                     QColor::fromRgba(material::kBlue700), HostPanelButton::Style::filled, page);
  _backToSetup->setObjectName(QStringLiteral("backToSetupButton"));
  _backToSetup->setTextSize(15);
  _backToSetup->setFixedWidth(200);
  // Goes through the session and does not show the set-up page itself: the session's state decides
  // the page, and a page switched by hand would be undone by the next _rebuild().
  connect(_backToSetup, &TapArea::tapped, this, [this] { stopTest(); });
  column->addWidget(_backToSetup, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

}  // namespace zv
