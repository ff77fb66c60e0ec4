/*
 * Runs the screen on which two computer opponents play each other while a spectator watches. The
 * spectator's setters write into one set of choices and then call `_rebuild`, which derives the
 * visible page from two flags and the held controller. A start resolves both personalities, builds
 * a controller and leaves the preparation to a coroutine, whose outcome reaches the screen through
 * the controller's fields and another `_rebuild`. New Game, Retry and the automatic restart
 * release the old match through `_disposeMatch` first, because page choice and late coroutine
 * steps both depend on which controller is held.
 */
#include "screens/match/ai_vs_ai_unified_screen.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "config/animation_config.h"
#include "config/build_settings.h"
#include "config/ui_settings.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/ai_vs_ai_control_panel.h"
#include "screens/match/ai_vs_ai_setup_page.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "services/card_loader_service.h"
#include "services/management_log.h"
#include "widgets/after_frame_queue.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/material_colors.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// Puts the log tag and one space in front, so "Failed to start: x" becomes "[AIvsAI] Failed to
// start: x".
std::string spectatorLine(std::string_view text) {
  return std::string(AIvsAIUnifiedScreen::kLogTag) + " " + std::string(text);
}

}  // namespace

// --- Sources ---------------------------------------------------------------------------------------

AIvsAISources AIvsAISources::shipped(Scheduler& scheduler) {
  // The match host's own way of building and readying a controller.
  const DebugGameplaySources host = DebugGameplaySources::shipped(scheduler);
  AIvsAISources sources;
  sources.enabledPersonalities = host.enabledPersonalities;
  sources.cardPool = []() -> Task<std::vector<CardRef>> {
    // The service lives in the coroutine's own frame and so survives both waits. The lambda
    // captures nothing, which lets the task run on without depending on the function object that
    // started it.
    CardLoaderService catalogue(DatabaseHelper::instance());
    // The card files are read again from scratch, unless start-up installed a card set of its own
    // (the developer card sync), which that would throw away.
    co_await catalogue.loadAllCards(!CardLoaderService::hasReplacedCatalogue());
    co_return co_await catalogue.getAllCards();
  };
  sources.makeController = host.makeController;
  sources.initialize = host.initialize;
  return sources;
}

// --- The screen ------------------------------------------------------------------------------------

AIvsAIUnifiedScreen::AIvsAIUnifiedScreen(ScreenContext& context, AIvsAISources sources, QWidget* parent)
    : QWidget(parent), _context(context), _sources(std::move(sources)), _random(context.newRandom("ai vs ai")) {
  const AIvsAISources shipped = AIvsAISources::shipped(context.scheduler);
  // Each source is checked by itself, so a caller can replace the card pool alone and still get
  // the other three.
  if (!_sources.enabledPersonalities) _sources.enabledPersonalities = shipped.enabledPersonalities;
  if (!_sources.cardPool) _sources.cardPool = shipped.cardPool;
  if (!_sources.makeController) _sources.makeController = shipped.makeController;
  if (!_sources.initialize) _sources.initialize = shipped.initialize;

  const HostScreenColumn column = setUpHostScreen(*this, QStringLiteral("aiVsAiScreen"));
  QVBoxLayout* layout = column.layout;
  _topBar = column.topBar;
  setFocusPolicy(Qt::StrongFocus);
  connect(_topBar->addBackButton(), &TapArea::tapped, this, [this] { back(); });
  _pages = new QStackedWidget(this);
  _loadingPage = new HostLoadingView(context.frames, _pages);
  _pages->addWidget(_loadingPage);
  _setupPage = new AIvsAISetupPage(_pages);
  _pages->addWidget(_setupPage);
  _errorPage = new HostMessageView({.primary = QStringLiteral("Retry"),
                                    .primaryIcon = "refresh",
                                    .primaryColor = QColor::fromRgba(material::kBlue700),
                                    .secondary = QStringLiteral("Back to Menu")},
                                   _pages);
  _errorPage->setObjectName(QStringLiteral("errorView"));
  _errorPage->setIcon("error", QColor::fromRgba(material::kRed));
  _pages->addWidget(_errorPage);
  layout->addWidget(_pages, 1);
  _notice = new SnackBar(this, context.scheduler);
  // `paintEvent` uses this queue without a null check, so it has to exist before the first paint.
  _afterFrame = std::make_unique<AfterFrameQueue>(context.scheduler, *this);

  connect(_errorPage->primaryButton(), &TapArea::tapped, this, [this] { retry(); });
  connect(_errorPage->secondaryButton(), &TapArea::tapped, this, [this] { backToMenu(); });
  connect(_setupPage, &AIvsAISetupPage::personalityChosen, this,
          [this](Player side, AIPersonalityRef personality) { setPersonality(side, std::move(personality)); });
  connect(_setupPage, &AIvsAISetupPage::randomChanged, this,
          [this](Player side, bool random) { setRandom(side, random); });
  connect(_setupPage, &AIvsAISetupPage::gameSpeedChanged, this, [this](double speed) { setGameSpeed(speed); });
  connect(_setupPage, &AIvsAISetupPage::autoRestartChanged, this, [this](bool on) { setAutoRestart(on); });
  connect(_setupPage, &AIvsAISetupPage::visionModeChosen, this,
          [this](SpectatorVisionMode mode) { setVisionMode(mode); });
  connect(_setupPage, &AIvsAISetupPage::startRequested, this, [this] { startBattle(); });

  // Created after the pages, because its callback runs `_rebuild`, which dereferences the top bar
  // and the pages.
  _fullscreen = std::make_unique<FullscreenAware>(this, context.settings, [this] { _rebuild(); });
  _rebuild();
  _tasks.spawn(_loadPersonalities(), "ai vs ai personalities");
}

AIvsAIUnifiedScreen::~AIvsAIUnifiedScreen() {
  *_alive = false;
  // The flag is cleared first, so a restart step already posted finds the screen gone. Tasks and
  // queued callbacks, which also use `this`, are stopped before the match they work on is taken
  // apart.
  _tasks.cancelAll();
  _afterFrame->dispose();
  _disposeMatch();
  _fullscreen.reset();
}

void AIvsAIUnifiedScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  // The factory keeps a reference to the context, which must therefore outlive the route table's
  // use of it.
  routes.add(std::string(kRoute), [&context] { return std::make_unique<AIvsAIUnifiedScreen>(context); });
}

// --- Opening ---------------------------------------------------------------------------------------

Task<void> AIvsAIUnifiedScreen::_loadPersonalities() {
  // This flag outranks the others in `_rebuild`, so the setup page cannot appear before its
  // choices are filled in.
  _loadingPersonalities = true;
  _rebuild();
  std::vector<AIPersonalityRef> enabled;
  std::optional<std::string> failure;
  try {
    enabled = co_await _sources.enabledPersonalities();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // A failed load does not end in the error view. The choices are built from an empty list and the
  // setup page opens, where `canStart` still decides whether a battle can begin.
  if (failure) {
    mirrorToManagement(log::Level::Error, spectatorLine("Failed to load personalities: " + *failure));
    enabled.clear();
  }
  const BuildSettings& build = BuildSettings::instance();
  _choices = ai_vs_ai::openingChoices(std::move(enabled), build);
  _loadingPersonalities = false;
  _rebuild();

  // The order of the two tests matters: when the build asks for no launch, `claimAutoLaunch` is
  // not called at all.
  if (!ai_vs_ai::isAutoLaunchRequested(build) || !ai_vs_ai::claimAutoLaunch()) co_return;
  mirrorToManagement(log::Level::Info, ai_vs_ai::autoLaunchLine(_choices));
  // The launch waits for the queue that `paintEvent` drives. Visibility is tested when the
  // callback runs, not when it is queued, since the screen may have been covered in between.
  _afterFrame->schedule([this] {
    if (isVisible()) _startGame();
  });
}

// --- The spectator's choices -----------------------------------------------------------------------

void AIvsAIUnifiedScreen::setPersonality(Player side, AIPersonalityRef personality) {
  (side == Player::player1 ? _choices.player1 : _choices.player2) = std::move(personality);
  _rebuild();
}

void AIvsAIUnifiedScreen::setRandom(Player side, bool random) {
  (side == Player::player1 ? _choices.randomPlayer1 : _choices.randomPlayer2) = random;
  _rebuild();
}

void AIvsAIUnifiedScreen::setGameSpeed(double speed) {
  // Only the choice changes here. The speed reaches a match through `matchConfig`, when the next
  // controller is built.
  _choices.gameSpeed = speed;
  _rebuild();
}

void AIvsAIUnifiedScreen::setAutoRestart(bool on) {
  _choices.autoRestart = on;
  _rebuild();
}

void AIvsAIUnifiedScreen::setVisionMode(SpectatorVisionMode mode) {
  _choices.visionMode = mode;
  _rebuild();
}

void AIvsAIUnifiedScreen::startBattle() { _startGame(); }

void AIvsAIUnifiedScreen::newGame() {
  // The vision is read from the controller's state, so this has to come before `_disposeMatch`,
  // which lets the controller go.
  _keepVisionMode();
  _disposeMatch();
  _setupShown = true;
  _rebuild();
}

void AIvsAIUnifiedScreen::retry() {
  // The failed controller must go first: it still carries its error message, and the `_rebuild` at
  // the head of `_startGame` would pick the error view again instead of the loading page.
  _disposeMatch();
  _startGame();
}

void AIvsAIUnifiedScreen::backToMenu() { toMainMenu(this); }

void AIvsAIUnifiedScreen::back() { backOrFallback(this, kMainMenuRoute); }

void AIvsAIUnifiedScreen::keyPressEvent(QKeyEvent* event) {
  // During a match the spectator's panel leaves; Escape there stays with the match screen.
  if (event->key() == Qt::Key_Escape && _view != View::match) {
    back();
    // Returning without the base call leaves the key event accepted, so Qt does not pass the same
    // Escape on to the parent widget.
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- A match ---------------------------------------------------------------------------------------

void AIvsAIUnifiedScreen::_startGame() {
  // This guards every way into a match, the automatic ones included. It returns before
  // `_setupShown` changes, so a refused start from the setup page stays there.
  if (!_choices.canStart()) return;
  _setupShown = false;
  _rebuild();

  // Both sides are resolved at each start, not once for the screen, so an automatic restart goes
  // through the random choice again.
  _lastPlayer1 =
      ai_vs_ai::_resolvePersonality(_choices.randomPlayer1, _choices.player1, _choices.personalities, _random);
  _lastPlayer2 =
      ai_vs_ai::_resolvePersonality(_choices.randomPlayer2, _choices.player2, _choices.personalities, _random);
  std::shared_ptr<UnifiedGameController> built =
      _sources.makeController(ai_vs_ai::matchConfig(_choices, _lastPlayer1, _lastPlayer2));
  _controller = built;
  _visionApplied = false;
  // The callbacks hold a bare `this`; `_disposeMatch` empties them before the controller is
  // disposed, so none can reach the screen from a match it has dropped.
  built->onError = [this](const std::string& text) { _showError(text); };
  built->onAutoRestart = [this] { _autoRestartGame(); };
  // Every change of the selection state is followed by a notification of the controller, which
  // chooses the view again; so does every change of the match.
  _controllerListener = built->addListener([this] { _rebuild(); });
  // The log is emptied before the capture takes hold, and the capture is in place before the start
  // steps run, so lines written while the match is being prepared belong to it.
  built->consoleLog.clear();
  _capture.hold(built);
  _rebuild();
  // The coroutine receives its own shared pointer, which keeps the controller valid across its
  // waits even if the screen lets go of it meanwhile.
  _tasks.spawn(_runStartSteps(built), "ai vs ai start");
}

Task<void> AIvsAIUnifiedScreen::_runStartSteps(std::shared_ptr<UnifiedGameController> controller) {
  // The steps act on the screen's current match only: a New Game meanwhile leaves them nothing.
  const auto current = [this, &controller] { return _controller == controller && !controller->isDisposed; };
  std::optional<std::string> failure;
  try {
    std::vector<CardRef> pool = co_await _sources.cardPool();
    // Tested after each wait, because the match can be replaced while the coroutine is suspended.
    // Here it keeps a disposed controller from being initialized.
    if (!current()) co_return;
    auto initializing = _sources.initialize(*controller, std::move(pool));
    co_await std::move(initializing);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // This test comes before the failure is handled, so an error from an abandoned match is neither
  // logged nor shown.
  if (!current()) co_return;
  if (failure) {
    // The catalogue could not be read: the error view says so instead of an endless spinner.
    mirrorToManagement(log::Level::Error, spectatorLine("Failed to start: " + *failure));
    controller->errorMessage = *failure;
    // `_rebuild` looks at the error message only once loading is over, so both fields have to be
    // set for the error view to appear.
    controller->isLoading = false;
    _rebuild();
    co_return;
  }
  // Initialization can also end without raising and leave an error message or no state. Setup and
  // turn processing need a ready state, so the steps stop here.
  if (controller->errorMessage || controller->state == nullptr) {
    _rebuild();
    co_return;
  }
  controller->state->setVisionMode(_choices.visionMode);
  // Until now the state held a vision of its own. Setting the flag only after the choice is
  // applied keeps `_keepVisionMode` from overwriting the spectator's choice when a match is
  // dropped during loading.
  _visionApplied = true;
  ai_vs_ai::runSetup(*controller);
  // The turn processing is handed to the controller rather than to `_tasks`, and this coroutine
  // ends without waiting for it.
  controller->startTask(controller->startTurnProcessing(), "ai vs ai turn processing");
  _rebuild();
}

void AIvsAIUnifiedScreen::_autoRestartGame() {
  if (!isVisible()) return;
  _keepVisionMode();
  _disposeMatch();
  // With the setup flag off and no controller held, `_rebuild` shows the loading page between two
  // matches instead of flashing the setup page.
  _setupShown = false;
  _rebuild();
  // The next match starts as a step of its own, after the countdown's tick that called here.
  _context.scheduler.post([this, alive = _alive] {
    if (*alive) _startGame();
  });
}

void AIvsAIUnifiedScreen::_keepVisionMode() {
  if (_controller != nullptr && _visionApplied && _controller->state != nullptr)
    _choices.visionMode = _controller->state->visionMode;
}

void AIvsAIUnifiedScreen::_disposeMatch() {
  // Capture, listener and callbacks are detached before `dispose`, so whatever it announces cannot
  // call `_rebuild` on a half-released match. Calling this with no match held is harmless, since
  // each later step tests its pointer.
  _capture.release();
  _controllerListener = {};
  if (_controller) {
    _controller->onError = {};
    _controller->onStateChanged = {};
    _controller->onAutoRestart = {};
    _controller->dispose();
  }
  if (_matchView != nullptr) {
    _matchView->dispose();
    _matchView->hide();
    // Deletion is deferred because this can run inside a tap on the view's own New Game button,
    // whose widget must survive its signal. The pointer is cleared at once, so the next match does
    // not pick up the old view.
    _matchView->deleteLater();
    _matchView = nullptr;
  }
  _controller.reset();
  _visionApplied = false;
}

void AIvsAIUnifiedScreen::_showError(const std::string& text) {
  if (!isVisible()) return;
  _notice->showMessage(QString::fromStdString(text), QColor::fromRgba(material::kRed700), kNoticeMs);
}

// --- Views -----------------------------------------------------------------------------------------

QString AIvsAIUnifiedScreen::titleText() const { return _topBar->isHidden() ? QString() : _topBar->title(); }

QString AIvsAIUnifiedScreen::statusText() const { return _loadingPage->status(); }

QString AIvsAIUnifiedScreen::errorViewText() const { return _errorPage->text(); }

MatchScreenView* AIvsAIUnifiedScreen::matchView() const { return _matchView; }

AIvsAIControlPanel* AIvsAIUnifiedScreen::controlPanel() const { return _controlPanel; }

// Chooses the page afresh from the current fields, so it can be called after any change. The order
// is a priority: loading personalities, then setup, then the controller. With setup off and no
// controller, or one still loading, the loading page stays; after that an error message decides
// between error and match.
void AIvsAIUnifiedScreen::_rebuild() {
  View next = View::loading;
  if (_loadingPersonalities)
    next = View::loading;
  else if (_setupShown)
    next = View::setup;
  else if (_controller != nullptr && !_controller->isLoading)
    next = _controller->errorMessage ? View::error : View::match;
  // Stored because `keyPressEvent` uses it to decide whether Escape leaves the screen.
  _view = next;

  switch (next) {
    case View::loading:
      _topBar->setTitle(QStringLiteral("AI vs AI"));
      _topBar->show();
      _loadingPage->setStatus(_controller != nullptr && !_loadingPersonalities
                                  ? QString::fromStdString(_controller->statusMessage)
                                  : QStringLiteral("Loading..."));
      _pages->setCurrentWidget(_loadingPage);
      break;
    case View::setup:
      _topBar->setTitle(QStringLiteral("AI vs AI - Setup"));
      _topBar->show();
      _setupPage->setChoices(_choices);
      _pages->setCurrentWidget(_setupPage);
      break;
    case View::error:
      _topBar->setTitle(QStringLiteral("AI vs AI - Error"));
      _topBar->show();
      _errorPage->setText(QString::fromStdString(_controller->errorMessage.value_or("Unknown error")),
                          QColor::fromRgba(material::kRed));
      _pages->setCurrentWidget(_errorPage);
      break;
    case View::match:
      _topBar->hide();
      _showMatchView();
      break;
  }
}

void AIvsAIUnifiedScreen::_showMatchView() {
  // `_rebuild` runs on every controller notification, so the view is kept as long as it belongs to
  // the held controller. Only a different controller gets a new one.
  if (_matchView != nullptr && &_matchView->controller() == _controller.get()) {
    _pages->setCurrentWidget(_matchView);
    return;
  }
  // The builder captures the shared pointer by value, so the controller it dereferences is still
  // there whenever the view asks for a panel.
  ActionPanelBuilder builder = [this, controller = _controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new AIvsAIControlPanel(
        *controller, _context.frames, AnimationConfig::instance(), [this] { newGame(); }, [this] { backToMenu(); },
        request.parent);
    panel->resize(request.size);
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &AIvsAIControlPanel::refresh);
    _controlPanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  options.onNewGame = [this] { newGame(); };
  options.onBack = [this] { backToMenu(); };
  // No person plays here: neither side shows the player's own avatar.
  auto* view = new MatchScreenView(
      *_controller,
      MatchScreenViewServices{.frames = _context.frames, .settings = _context.settings, .notices = _notice},
      std::move(builder), std::move(options), _pages);
  view->setObjectName(QStringLiteral("aiVsAiMatchView"));
  // The view works on a plain reference and is deleted later than `_controller` is reset. The
  // keeper, parented to the view, is given the shared pointer for that interval.
  new ControllerKeeper(_controller, view);
  _matchView = view;
  _pages->addWidget(view);
  _pages->setCurrentWidget(view);
  // The notice is a sibling of the page stack, so it is raised to stay above the match view.
  _notice->raise();
}

void AIvsAIUnifiedScreen::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Tells the queue that a frame was painted; the automatic launch is scheduled there.
  _afterFrame->framePainted();
}

}  // namespace zv
