/*
 * Plays one scenario from loading to its end view, and offers a restart from the side panel, the
 * end view and the error view. A start is a coroutine that builds a controller, loads the cards,
 * initializes the match and sets off the turn processing. The controller's notifications lead to
 * _rebuild, which derives the page to show from the current state, so nothing else switches pages.
 * A restart raises _generation and disposes the match before it spawns a new start; the older
 * start compares its own number after its awaits and leaves the fields alone.
 */
#include "screens/match/scenario_gameplay_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "config/ui_settings.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "scenarios/test_mode/scenario_match_rules.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/tribute_selection_panel.h"
#include "screens/match/widgets/inline_action_log_widget.h"
#include "services/card_loader_service.h"
#include "services/management_log.h"
#include "services/qt/qt_text.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/plain_label.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

constexpr QRgb kScenarioPanelBackground = 0xFF1A1A1E;
constexpr QRgb kScenarioPanelDivider = 0xFF3A3A40;
constexpr int kScenarioPanelInset = 10;

std::string scenarioLine(std::string_view text) {
  return std::string(ScenarioGameplayScreen::kLogTag) + " " + std::string(text);
}

// The label belongs to its parent, so the caller need not delete it. The ink goes into the
// WindowText role of the palette, which a QLabel draws its text with.
QLabel* panelLabel(QWidget* parent, const QFont& font, QColor ink) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  return label;
}

QWidget* panelDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain QWidget does not paint its palette's Window colour over its parent by itself; without
  // this the line would be invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kScenarioPanelDivider));
  line->setPalette(palette);
  return line;
}

}  // namespace

// --- Sources ---------------------------------------------------------------------------------------

ScenarioGameplaySources ScenarioGameplaySources::shipped(Scheduler& scheduler) {
  // The match host's own way of building and readying a controller.
  const DebugGameplaySources host = DebugGameplaySources::shipped(scheduler);
  // The two controller functions are copied out of the host's sources, so they stay usable after
  // that local object is gone. The card pool's loader lives in the coroutine's own frame and so
  // lasts through both awaits; the cards are loaded before they are read back.
  ScenarioGameplaySources sources;
  sources.cardPool = []() -> Task<std::vector<CardRef>> {
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_await catalogue.loadAllCards(false);
    co_return co_await catalogue.getAllCards();
  };
  sources.makeController = host.makeController;
  sources.initialize = host.initialize;
  return sources;
}

// --- Action panel ----------------------------------------------------------------------------------

ScenarioActionPanel::ScenarioActionPanel(UnifiedGameController& controller, FrameTicker& frames, QString scenarioName,
                                         std::function<void()> onRestart, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), _controller(controller), _onRestart(std::move(onRestart)), _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("scenarioActionPanel"));
  // The panel has no layout of its own. The column with the match controls and the tribute panel
  // are both its children and cover the same area, and refresh places them and shows one of the
  // two.
  _actionColumn = new QWidget(this);
  auto* column = new QVBoxLayout(_actionColumn);
  column->setContentsMargins(kScenarioPanelInset, kScenarioPanelInset, kScenarioPanelInset, kScenarioPanelInset);
  column->setSpacing(8);

  _name = panelLabel(_actionColumn, weightedFont(11, QFont::DemiBold), QColor::fromRgba(material::kTeal300));
  _name->setObjectName(QStringLiteral("scenarioName"));
  _name->setWordWrap(true);
  _name->setText(scenarioName);
  column->addWidget(_name);

  _turn = panelLabel(_actionColumn, weightedFont(18, QFont::Bold), Qt::white);
  _turn->setObjectName(QStringLiteral("turnLabel"));
  column->addWidget(_turn);

  _sunMoon = panelLabel(_actionColumn, hostFontWithSymbols(12, QFont::Bold), Qt::white);
  _sunMoon->setObjectName(QStringLiteral("sunMoonLabel"));
  auto* sunMoonRow = new QHBoxLayout();
  sunMoonRow->addStretch(1);
  sunMoonRow->addWidget(_sunMoon);
  sunMoonRow->addStretch(1);
  column->addLayout(sunMoonRow);

  auto* whoseRow = new QHBoxLayout();
  whoseRow->setSpacing(0);
  whoseRow->addStretch(1);
  _whose = panelLabel(_actionColumn, weightedFont(13, QFont::Bold), Qt::white);
  _whose->setObjectName(QStringLiteral("whoseLabel"));
  _phase = panelLabel(_actionColumn, weightedFont(13), QColor::fromRgba(material::kGrey300));
  _phase->setObjectName(QStringLiteral("phaseLabel"));
  whoseRow->addWidget(_whose);
  whoseRow->addWidget(_phase);
  whoseRow->addStretch(1);
  column->addLayout(whoseRow);

  _endTurn = new HostPanelButton(QStringLiteral("END TURN"), "skip_next", QColor::fromRgba(material::kGreen700),
                                 HostPanelButton::Style::filled, _actionColumn);
  _endTurn->setObjectName(QStringLiteral("endTurnButton"));
  column->addWidget(_endTurn);

  column->addWidget(panelDivider(_actionColumn));
  // The log is handed the match state and its action log by dereferencing, so the controller must
  // already have a state when the panel is built. The stretch of 1 gives the log the column's
  // spare height.
  _log = new InlineActionLogWidget(*controller.state->actionLog, *controller.state, frames, _actionColumn);
  column->addWidget(_log, 1);
  column->addWidget(panelDivider(_actionColumn));

  _restart = new HostPanelButton(QStringLiteral("Restart"), "refresh", QColor::fromRgba(material::kBlue700),
                                 HostPanelButton::Style::filled, _actionColumn);
  _restart->setObjectName(QStringLiteral("restartButton"));
  column->addWidget(_restart);
  _back = new HostPanelButton(QStringLiteral("Back to Scenarios"), {}, QColor::fromRgba(material::kGrey400),
                              HostPanelButton::Style::text, _actionColumn);
  _back->setObjectName(QStringLiteral("backToScenariosButton"));
  column->addWidget(_back);

  // The parent is the panel itself and not the column, since the tribute panel has to stay visible
  // while the column is hidden.
  _tribute = new TributeSelectionPanel(controller, TributeSelectionPanel::Form::compact, this);

  connect(_endTurn, &TapArea::tapped, this, [this] { _controller.endTurn(); });
  // The callback leads to the screen's restart, which gives up the view this panel was built for.
  // That is why the view is deleted later and not while this tap is still being handled.
  connect(_restart, &TapArea::tapped, this, [this] {
    if (_onRestart) _onRestart();
  });
  connect(_back, &TapArea::tapped, this, [this] {
    if (_onBack) _onBack();
  });
  // Runs last because it writes to the labels and buttons created above; it gives the panel its
  // first texts before a notification arrives.
  refresh();
}

bool ScenarioActionPanel::isShowingTribute() const {
  return _controller.state != nullptr && _controller.state->tributeCard != nullptr;
}

QString ScenarioActionPanel::nameText() const { return _name->text(); }

QString ScenarioActionPanel::turnText() const { return _turn->text(); }

QString ScenarioActionPanel::sunMoonText() const { return _sunMoon->text(); }

// Joins the two labels into the full line again; the blank between them is kept at the end of the
// first.
QString ScenarioActionPanel::phaseText() const { return _whose->text() + _phase->text(); }

QColor ScenarioActionPanel::sunMoonColor() const { return _sunMoonColor; }

QColor ScenarioActionPanel::whoseColor() const { return _whoseColor; }

// Brings the whole panel in line with the controller. It runs at construction, on a resize and on
// the match body's controllerChanged signal, so it must be able to run repeatedly without a change
// in between.
void ScenarioActionPanel::refresh() {
  _actionColumn->setGeometry(rect());
  _tribute->setGeometry(rect());
  const bool tribute = isShowingTribute();
  _tribute->setVisible(tribute);
  _actionColumn->setVisible(!tribute);
  // While a tribute is being chosen the column is hidden, so its labels are left as they are. They
  // catch up at the next refresh after the choice is over.
  if (tribute) {
    _tribute->refresh();
    return;
  }

  const GameState* match = _controller.gameState();
  // Without a match the label reads as turn 1, and the sun or moon is chosen for that turn as
  // well.
  const int turn = match != nullptr ? match->turnNumber : 1;
  _turn->setText(QStringLiteral("Turn %1").arg(turn));

  const bool sun = scenario_match::isSunTurn(turn);
  _sunMoon->setText(toQString(scenario_match::sunMoonLabel(turn)));
  _sunMoonColor = QColor::fromRgba(sun ? material::kAmber : material::kIndigo);
  // A tint of the colour under the label, so that the yellow sun and moon symbols stand out on it.
  const QColor edge = QColor::fromRgba(sun ? material::kAmber : material::kIndigo300);
  // The selector works through the object name given in the constructor; renaming the label there
  // would drop the box and its colours. HexArgb writes the alpha in front (#AARRGGBB), which style
  // sheets accept, so the fill stays translucent.
  _sunMoon->setStyleSheet(
      QStringLiteral("QLabel#sunMoonLabel { background: %1; border: 1px solid %2; border-radius: 6px; color: %3; "
                     "padding: 2px 10px; }")
          .arg(withAlpha(_sunMoonColor, sun ? 0.22 : 0.45).name(QColor::HexArgb), edge.name(),
               QColor::fromRgba(sun ? material::kAmber200 : material::kIndigo300).lighter(130).name()));

  const Player human = _controller.state->humanPlayer;
  const bool humanTurn = match != nullptr && match->currentPlayer == human;
  if (match != nullptr) {
    const std::string line = scenario_match::whosePhaseLine(match->currentPlayer, human, match->phase);
    // Splits the line after its first blank so that the first word can have its own colour: a line
    // like "Your Main Phase" gives "Your " and "Main Phase". With no blank, find returns npos and
    // npos + 1 wraps to 0, so the first label is empty and the second holds the whole line.
    const std::size_t blank = line.find(' ');
    _whose->setText(QString::fromStdString(line.substr(0, blank + 1)));
    _phase->setText(QString::fromStdString(line.substr(blank + 1)));
  } else {
    _whose->clear();
    _phase->clear();
  }
  _whoseColor = QColor::fromRgba(humanTurn ? material::kGreen : material::kRed);
  setLabelInk(_whose, _whoseColor);

  // The button shows in the human's own main phase. humanTurn is false without a match, so match
  // is not dereferenced when it is null.
  _endTurn->setVisible(humanTurn && match->phase == GamePhase::mainPhase);
}

void ScenarioActionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The children have no layout to follow, so they are given the new size here.
  refresh();
}

void ScenarioActionPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kScenarioPanelBackground));
}

// --- The screen ------------------------------------------------------------------------------------

GameModeConfig ScenarioGameplayScreen::configFor(const ScenarioRef& scenario) { return game_modes::scenario(scenario); }

ScenarioGameplayScreen::ScenarioGameplayScreen(ScreenContext& context, ScenarioRef scenario,
                                               ScenarioGameplaySources sources, QWidget* parent)
    : QWidget(parent), _context(context), _scenario(std::move(scenario)), _sources(std::move(sources)) {
  // Fills in just the sources the caller left empty, so a caller may replace one of them and keep
  // the others.
  const ScenarioGameplaySources shipped = ScenarioGameplaySources::shipped(context.scheduler);
  if (!_sources.cardPool) _sources.cardPool = shipped.cardPool;
  if (!_sources.makeController) _sources.makeController = shipped.makeController;
  if (!_sources.initialize) _sources.initialize = shipped.initialize;

  const HostScreenColumn column = setUpHostScreen(*this, QStringLiteral("scenarioGameplayScreen"));
  QVBoxLayout* layout = column.layout;
  _topBar = column.topBar;
  _topBar->setTitle(QStringLiteral("Scenario: ") + QString::fromStdString(_scenario->name));
  _pages = new QStackedWidget(this);
  _loadingPage = new HostLoadingView(context.frames, _pages);
  _pages->addWidget(_loadingPage);
  _errorPage = new HostMessageView({.primary = QStringLiteral("Retry"),
                                    .primaryIcon = "refresh",
                                    .primaryColor = QColor::fromRgba(material::kBlue700),
                                    .secondary = QStringLiteral("Back")},
                                   _pages);
  _errorPage->setObjectName(QStringLiteral("errorView"));
  _errorPage->setIcon("error", QColor::fromRgba(material::kRed));
  _pages->addWidget(_errorPage);
  _endPage = new HostMessageView({.primary = QStringLiteral("Retry"),
                                  .primaryIcon = "refresh",
                                  .primaryColor = QColor::fromRgba(material::kBlue700),
                                  .secondary = QStringLiteral("Back to Scenarios")},
                                 _pages);
  _endPage->setObjectName(QStringLiteral("endView"));
  _pages->addWidget(_endPage);
  layout->addWidget(_pages, 1);
  _notice = new SnackBar(this, context.scheduler);

  // Both message pages share these actions: the first button starts the scenario afresh, the
  // second leaves the screen.
  for (HostMessageView* page : {_errorPage, _endPage}) {
    connect(page->primaryButton(), &TapArea::tapped, this, [this] { restart(); });
    connect(page->secondaryButton(), &TapArea::tapped, this, [this] { back(); });
  }

  // The callback runs _rebuild, which uses the bar and the pages, so those are created first.
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { _rebuild(); });
  _rebuild();
  // The start gets the current generation by value; that copy lets it find out later whether a
  // restart has overtaken it.
  _tasks.spawn(_initializeScenario(_generation), "scenario start");
}

ScenarioGameplayScreen::~ScenarioGameplayScreen() {
  // The start is cancelled first, because its coroutine works on this screen's fields when it
  // resumes. The match follows, and then the object that calls _rebuild on a fullscreen change.
  _tasks.cancelAll();
  _disposeMatch();
  _fullscreen.reset();
}

// --- Starting --------------------------------------------------------------------------------------

Task<void> ScenarioGameplayScreen::_initializeScenario(std::uint64_t generation) {
  // Loading outranks the other states in _rebuild, so from here on the loading page shows until
  // the start finishes or fails.
  _loading = true;
  _errorText.reset();
  _rebuild();

  std::optional<std::string> failure;
  try {
    // The local pointer shares ownership of the controller. If a restart during an await resets
    // _controller, the object still lives until this coroutine lets go of it.
    std::shared_ptr<UnifiedGameController> built = _sources.makeController(configFor(_scenario));
    _controller = built;
    ++_starts;
    built->onError = [this](const std::string& text) { _showError(text); };
    // Every change of the match and of the selection state is followed by a notification of the
    // controller, which chooses the view again: the end view comes at game over by itself.
    _controllerListener = built->addListener([this] { _rebuild(); });
    // With the controller in place the loading page can show its status message instead of the
    // fixed text. The listener is set before the awaits, so notifications during them refresh that
    // page.
    _rebuild();

    std::vector<CardRef> cards = co_await _sources.cardPool();
    // A restart during the await has already disposed this match, and the fields now belong to the
    // newer start, so this one leaves without touching them. The same check follows the
    // initialization.
    if (generation != _generation) co_return;
    auto initializing = _sources.initialize(*built, std::move(cards));
    co_await std::move(initializing);
    if (generation != _generation) co_return;
    _loading = false;
    _rebuild();
    // An initialization can end without an exception and still leave an error message or no state.
    // There is no turn to process then, and the success line is not logged.
    if (built->errorMessage || built->state == nullptr) co_return;
    // The turn processing is handed to the controller and not awaited, so the start ends here
    // while the match goes on.
    built->startTask(built->startTurnProcessing(), "scenario turn processing");
    mirrorToManagement(log::Level::Info, scenarioLine("Started: " + _scenario->name));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // An exception from an overtaken start is dropped here too; otherwise its text would replace the
  // newer start's page with an error.
  if (!failure || generation != _generation) co_return;
  mirrorToManagement(log::Level::Error, scenarioLine("Failed to start: " + *failure));
  _loading = false;
  _errorText = *failure;
  _rebuild();
}

// The order matters: the generation is raised before the old match is torn down, so a start
// waiting on an await counts as overtaken from this moment.
void ScenarioGameplayScreen::restart() {
  // A start still under way finds its generation gone and stops.
  ++_generation;
  _disposeMatch();
  _errorText.reset();
  // With no controller and no error text the loading page is chosen even if _loading is still
  // false, so the old page is gone before the new start runs.
  _rebuild();
  _tasks.spawn(_initializeScenario(_generation), "scenario start");
}

void ScenarioGameplayScreen::back() { backOrFallback(this, kScenarioTestRoute); }

// Takes the match apart from the outside in. The listener and the error callback go first, so that
// disposing the controller cannot call back into this screen; the view goes next, as it refers to
// the controller, and the shared pointer last. With nothing built it does nothing harmful, so it
// may run again.
void ScenarioGameplayScreen::_disposeMatch() {
  _controllerListener = {};
  if (_controller) {
    _controller->onError = {};
    _controller->dispose();
  }
  if (_matchView != nullptr) {
    _matchView->dispose();
    _matchView->hide();
    // Deletion waits for the event loop, since the call may come from a button in the panel made
    // for this view. Until then the view is disposed and hidden.
    _matchView->deleteLater();
    _matchView = nullptr;
  }
  _controller.reset();
}

void ScenarioGameplayScreen::_showError(const std::string& text) {
  // A message that arrives while the screen is not on show is dropped and not kept for later.
  if (!isVisible()) return;
  _notice->showMessage(QString::fromStdString(text), QColor::fromRgba(material::kRed700), kNoticeMs);
}

// --- Views -----------------------------------------------------------------------------------------

QString ScenarioGameplayScreen::titleText() const { return _topBar->isHidden() ? QString() : _topBar->title(); }

std::optional<QColor> ScenarioGameplayScreen::titleTint() const { return _topBar->tint(); }

QString ScenarioGameplayScreen::statusText() const { return _loadingPage->status(); }

MatchScreenView* ScenarioGameplayScreen::matchView() const { return _matchView; }

ScenarioActionPanel* ScenarioGameplayScreen::actionPanel() const { return _actionPanel; }

// Chooses the page anew from the state on each call. Loading comes first, then an error of the
// start, then the controller's own state. A missing controller, or one still loading, keeps the
// loading page. After a failed start the controller may still exist, but _errorText is tested
// before it, so the error page shows.
void ScenarioGameplayScreen::_rebuild() {
  View next = View::loading;
  if (_loading)
    next = View::loading;
  else if (_errorText)
    next = View::error;
  else if (_controller != nullptr && !_controller->isLoading) {
    if (_controller->errorMessage)
      next = View::error;
    else if (scenario_match::hasEnded(*_controller))
      next = View::end;
    else
      next = View::match;
  }
  _view = next;

  switch (next) {
    case View::loading:
      _topBar->setTint(QColor::fromRgba(material::kTeal));
      _topBar->show();
      _loadingPage->setStatus(_controller != nullptr ? QString::fromStdString(_controller->statusMessage)
                                                     : QStringLiteral("Loading scenario..."));
      _pages->setCurrentWidget(_loadingPage);
      break;
    case View::error: {
      _topBar->setTint(QColor::fromRgba(material::kRed700));
      _topBar->show();
      std::string text = "Unknown error";
      // The start's own failure goes before the controller's message when both are set, in the
      // same order in which the view was chosen.
      if (_errorText)
        text = *_errorText;
      else if (_controller != nullptr && _controller->errorMessage)
        text = *_controller->errorMessage;
      _errorPage->setText(QString::fromStdString(text), QColor::fromRgba(material::kRed));
      _pages->setCurrentWidget(_errorPage);
      break;
    }
    case View::end:
      _showEndView();
      break;
    case View::match:
      // The match takes the bar's place too. The other views call show on the bar again, which
      // they need after a match.
      _topBar->hide();
      _showMatchView();
      break;
  }
}

// Reached from _rebuild when the controller exists and the match has ended. The outcome sets the
// bar's tint, the symbol and the text together. The match view is kept behind this page until a
// restart disposes it.
void ScenarioGameplayScreen::_showEndView() {
  const bool completed = scenario_match::isCompleted(*_controller);
  _topBar->setTint(QColor::fromRgba(completed ? material::kGreen700 : material::kRed700));
  _topBar->show();
  _endPage->setSymbol(completed ? QStringLiteral("✅") : QStringLiteral("❌"));
  _endPage->setText(completed ? QStringLiteral("Scenario Complete!") : QStringLiteral("Scenario Failed"),
                    QColor::fromRgba(completed ? material::kGreen : material::kRed), 28, true);
  _endPage->setDetail(QStringLiteral("Turns: %1").arg(_controller->turnCount));
  _pages->setCurrentWidget(_endPage);
}

void ScenarioGameplayScreen::_showMatchView() {
  // _rebuild comes here on the controller's notifications during a match, so a view already made
  // for this controller is just brought to the front. Building a new one each time would throw
  // away the view and its panel; comparing addresses detects a controller from a restart.
  if (_matchView != nullptr && &_matchView->controller() == _controller.get()) {
    _pages->setCurrentWidget(_matchView);
    return;
  }
  // The panel keeps plain references, so the builder captures the shared pointer to hold the
  // controller for as long as the builder exists. It also captures this screen, which therefore
  // has to outlive the panel's callbacks.
  ActionPanelBuilder builder = [this, controller = _controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new ScenarioActionPanel(
        *controller, _context.frames, QString::fromStdString(_scenario->name), [this] { restart(); },
        [this] { back(); }, request.parent);
    panel->resize(request.size);
    // The panel is the receiver of this connection, so Qt ends it when the panel is destroyed.
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &ScenarioActionPanel::refresh);
    _actionPanel = panel;
    return panel;
  };
  auto* view = new MatchScreenView(
      *_controller,
      MatchScreenViewServices{.frames = _context.frames, .settings = _context.settings, .notices = _notice},
      std::move(builder), MatchScreenBodyOptions{}, _pages);
  view->setObjectName(QStringLiteral("scenarioMatchView"));
  // _disposeMatch lets go of the screen's pointer at once while the view waits for its deletion,
  // so the shared controller is also handed to an object created with the view.
  new ControllerKeeper(_controller, view);
  _matchView = view;
  _pages->addWidget(view);
  _pages->setCurrentWidget(view);
  // Puts the notice bar on top of its sibling widgets again, so messages from the controller show
  // over the match.
  _notice->raise();
}

}  // namespace zv
