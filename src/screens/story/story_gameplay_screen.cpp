/*
 * Plays one story episode in a single widget that switches between a loading page, an error page,
 * a dialogue stage and a battle board. Listeners on the settings, the story and the running match,
 * together with the hooks of _visit, lead to _refresh, which picks the view from the visit's state
 * and brings the layers in line with it. Long work runs as coroutines in _tasks, and most check
 * after a wait that the visit is still shown. A battle goes through _startBattle, _checkGameOver,
 * _completeBattle and _disposeBattle; the old match must be taken down before another can begin.
 */
#include "screens/story/story_gameplay_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "config/ui_settings.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/story/session/story_battle_rules.h"
#include "game/story/story_controller.h"
#include "game/story/story_game_bridge.h"
#include "game/story/story_variables.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/screen_context.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/player_panel_column.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/widgets/background_layer.h"
#include "screens/story/widgets/character_layer.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "screens/story/widgets/illustration_overlay.h"
#include "screens/story/widgets/parent_fill.h"
#include "screens/story/widgets/question_overlay.h"
#include "services/card_loader_service.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/local_avatar.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

// Colours are written 0xAARRGGBB, so the leading FF makes each of them opaque.
constexpr QRgb kStoryScreenBlack = 0xFF000000;
constexpr QRgb kStoryErrorBackground = 0xFF121212;
constexpr QRgb kStoryErrorBar = 0xFF1F1F1F;
constexpr int kStoryErrorBarHeight = 56;
constexpr int kStoryErrorIconSize = 64;
constexpr int kStoryLoadingRing = 48;

// A page in one colour that fills the screen.
QWidget* storyScreenPage(QWidget* parent, QRgb colour, const char* name) {
  auto* page = new QWidget(parent);
  page->setObjectName(QLatin1String(name));
  // A plain child widget paints no background of its own; with this flag Qt fills it with the
  // palette's Window colour set below.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(colour));
  page->setPalette(palette);
  new ParentFill(*page);
  return page;
}

// A plain full-size layer the stage's views stack in.
QWidget* storyScreenLayer(QWidget* parent, const char* name) {
  auto* layer = new QWidget(parent);
  layer->setObjectName(QLatin1String(name));
  new ParentFill(*layer);
  return layer;
}

// Linear search by id. Null entries in the pool are skipped rather than dereferenced, and an id
// that is not found gives a null card, so callers must be ready for one.
CardRef storyCardWithId(const std::vector<CardRef>& cards, const std::string& id) {
  const auto it = std::find_if(cards.begin(), cards.end(),
                               [&id](const CardRef& card) { return card != nullptr && card->id == id; });
  return it == cards.end() ? nullptr : *it;
}

// Keeps a match controller alive until the views over it have gone, however late they are deleted.
class StoryMatchKeeper final : public QObject {
 public:
  StoryMatchKeeper(std::shared_ptr<UnifiedGameController> controller, QObject* parent)
      : QObject(parent), _controller(std::move(controller)) {}

 private:
  // The keeper is a child of the view, and children are destroyed after the view's own destructor
  // body has run. This reference therefore still holds the match while that body executes.
  std::shared_ptr<UnifiedGameController> _controller;
};

}  // namespace

// --- Sources ---------------------------------------------------------------------------------------

StoryGameplaySources StoryGameplaySources::shipped(Scheduler& scheduler) {
  StoryGameplaySources sources;
  // The id is taken by value because a coroutine copies its parameters into its frame; a reference
  // could dangle once the caller has gone on.
  sources.loadEpisode = [](std::string episodeId) -> Task<std::shared_ptr<const StoryEpisode>> {
    co_return co_await StoryLoaderService::instance().loadEpisode(std::move(episodeId));
  };
  sources.cardPool = []() -> Task<std::vector<CardRef>> {
    // The catalogue is a local of the coroutine, so it lives in the frame across both waits. The
    // cards must be loaded before they can be read back.
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_await catalogue.loadAllCards();
    co_return co_await catalogue.getAllCards();
  };
  sources.personality = [](std::string personalityId) -> Task<AIPersonalityRef> {
    // Personalities are looked up by id only after loadAll has finished, since the lookup itself
    // does not wait for anything.
    co_await AIPersonalityManager::instance().loadAll();
    co_return AIPersonalityManager::instance().getPersonality(personalityId);
  };
  sources.reloadBattles = []() -> Task<void> { co_await ScenarioLibrary::loadJsonBattles(); };
  // The scheduler is captured by reference, so it must outlive these sources and the controllers
  // they make.
  sources.makeController = [&scheduler](GameModeConfig config) {
    return std::make_shared<UnifiedGameController>(
        std::move(config), scheduler, UnifiedGameControllerOptions{.personalities = &AIPersonalityManager::instance()});
  };
  // The controller comes in by reference and must stay alive until the task ends. _startBattle
  // sees to that with a shared pointer of its own held across the wait.
  sources.initialize = [](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
    auto initializing = controller.initialize(std::move(cards));
    co_await std::move(initializing);
  };
  return sources;
}

// --- The screen ------------------------------------------------------------------------------------

StoryGameplayScreen::StoryGameplayScreen(ScreenContext& context, std::string episodeId, bool skipDialogue,
                                         StoryGameplaySources sources, QWidget* parent)
    : QWidget(parent),
      _context(context),
      _episodeId(std::move(episodeId)),
      _skipDialogue(skipDialogue),
      _sources(std::move(sources)),
      _story(std::make_unique<StoryController>(context.scheduler, StoryVariablesCatalog::instance())),
      _visit(context.scheduler) {
  // A caller may supply some sources and leave the others empty. The gaps are filled here, before
  // the load at the end of the constructor calls the first of them, so later code can call a
  // source without testing it.
  const StoryGameplaySources shipped = StoryGameplaySources::shipped(context.scheduler);
  if (!_sources.loadEpisode) _sources.loadEpisode = shipped.loadEpisode;
  if (!_sources.cardPool) _sources.cardPool = shipped.cardPool;
  if (!_sources.personality) _sources.personality = shipped.personality;
  if (!_sources.reloadBattles) _sources.reloadBattles = shipped.reloadBattles;
  if (!_sources.makeController) _sources.makeController = shipped.makeController;
  if (!_sources.initialize) _sources.initialize = shipped.initialize;

  setObjectName(QStringLiteral("storyGameplayScreen"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kStoryScreenBlack));
  setPalette(palette);

  _buildLoadingPage();
  _buildErrorPage();
  _buildDialogueLayer();
  _debugPanel = new QLabel(this);
  _debugPanel->setObjectName(QStringLiteral("storyDebugPanel"));
  _debugPanel->setTextFormat(Qt::RichText);
  _debugPanel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  _debugPanel->setFont(weightedFont(11));
  // The panel lies over the stage and the board, so clicks have to pass through it to whatever is
  // underneath.
  _debugPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
  _debugPanel->setStyleSheet(
      QStringLiteral("QLabel#storyDebugPanel { background: rgba(0, 0, 0, 180); color: #E0E0E0; "
                     "border-radius: 6px; padding: 6px 8px; }"));
  _notice = new SnackBar(this, context.scheduler);

  // From here on a notification may call _refresh, which dereferences the pages, the debug panel
  // and the notice. All of them must therefore exist before the listeners and hooks are set.
  _settingsListener = context.settings.addListener([this] { _refresh(); });
  _storyListener = _story->addListener([this] { _refresh(); });
  _visit.wire(*_story,
              StoryGameplayHooks{
                  .changed = [this] { _refresh(); },
                  .saveState = [this](const StoryState& state) { _saveState(state); },
                  .episodeComplete =
                      [this](const StoryEpisode& episode, bool victory) {
                        // The hook hands over references, but _handleEpisodeComplete and
                        // _startBattle take their episode or scene by value, so the spawned task
                        // owns its copy however long it waits. Spawning through _tasks lets the
                        // destructor cancel it.
                        _tasks.spawn(_handleEpisodeComplete(episode, victory), "story episode complete");
                      },
                  .startBattle = [this](const StoryScene& scene) { _tasks.spawn(_startBattle(scene), "story battle"); },
                  .refreshMatch =
                      [this] {
                        if (_battleController) _battleController->notifyListeners();
                      },
              });
  _refresh();
  // The load is spawned last, when the views, listeners and hooks it works with are in place.
  _tasks.spawn(_loadEpisode(), "story episode load");
}

StoryGameplayScreen::~StoryGameplayScreen() {
  // Nothing this visit started runs on: the waits end where they are.
  _tasks.cancelAll();
  // The visit is closed and both listeners are dropped before the story and the battle are torn
  // down, so a notification sent during the teardown does not reach _refresh on a screen that is
  // coming apart.
  _visit.close();
  _settingsListener = {};
  _storyListener = {};
  // The autosave is written at once rather than 2 s from now.
  StoryProgressService& progress = StoryProgressService::instance();
  // The free spawn is used because _tasks has just been cancelled and dies with the screen. The
  // lambda captures nothing and takes the state as a parameter: parameters live in the coroutine's
  // frame, while captures would vanish with the lambda object.
  spawn(
      [](StoryProgressService& service, StoryState state) -> Task<void> {
        co_await service.updateState(std::move(state));
        co_await service.forceSave();
      }(progress, _story->storyState()),
      "story autosave on close");
  // Both overlays were built over *_story, so they are disposed before it.
  if (_dialogue != nullptr) _dialogue->dispose();
  if (_battleDialogue != nullptr) _battleDialogue->dispose();
  _story->dispose();
  _disposeBattle();
}

std::optional<Future<RouteResult>> StoryGameplayScreen::open(QWidget* from, ScreenContext& context,
                                                             std::string episodeId, bool skipDialogue, bool replace) {
  // Without a navigator above the given widget there is nowhere to put the route, and the caller
  // gets nullopt instead of a future.
  Navigator* navigator = findNavigator(from);
  if (navigator == nullptr) return std::nullopt;
  // The context is captured by reference and must outlive the route. The id is copied out of the
  // capture and not moved, so the builder can run more than once.
  auto route = std::make_unique<StandardPageRoute>(
      RouteSettings{std::string(), {}},
      [&context, episodeId = std::move(episodeId), skipDialogue](const RouteArgument&) -> std::unique_ptr<QWidget> {
        return std::make_unique<StoryGameplayScreen>(context, episodeId, skipDialogue);
      });
  if (replace) return navigator->replaceRoute(std::move(route), {});
  return navigator->pushRoute(std::move(route));
}

// --- Loading the episode ---------------------------------------------------------------------------

Task<void> StoryGameplayScreen::_loadEpisode() {
  // A failure is only noted inside the handler and dealt with after the try block, where the visit
  // is checked first.
  std::optional<std::string> failure;
  try {
    std::shared_ptr<const StoryEpisode> episode = co_await _sources.loadEpisode(_episodeId);
    // The screen may have been closed during the wait. The same test follows each of the waits for
    // data below, before any member is changed.
    if (!_visit.isShown()) co_return;
    // A null episode means that the id is unknown. This is not an exception, so it gets its own
    // message, such as "Episode not found: ep9" for the id "ep9".
    if (episode == nullptr) {
      _visit.isLoading = false;
      _visit.error = "Episode not found: " + _episodeId;
      _refresh();
      co_return;
    }
    _allCards = co_await _sources.cardPool();
    if (!_visit.isShown()) co_return;
    StoryState state = co_await StoryProgressService::instance().getState();
    if (!_visit.isShown()) co_return;
    // The stored progress goes into the story before the episode is loaded and played, so playback
    // starts from the saved state and not from an empty one.
    _story->setStoryState(std::move(state));
    _story->loadEpisode(episode);
    _visit.isLoading = false;
    // The first scene's background is set before the refresh, so the stage already has it when the
    // loading page goes. An episode without scenes gets none; front() on an empty list would be
    // undefined.
    _visit.background = episode->scenes.empty() ? std::nullopt : episode->scenes.front().background;
    _refresh();

    if (_skipDialogue) {
      const auto battle = std::find_if(episode->scenes.begin(), episode->scenes.end(),
                                       [](const StoryScene& scene) { return scene.type == SceneType::battle; });
      if (battle != episode->scenes.end()) {
        const auto index = battle - episode->scenes.begin();
        log::info("{} Skipping to first battle scene at index {}", kLogTag, index);
        // True when the battle is not the opening scene. With scenes dialogue, dialogue, battle
        // the index is 2, and _completeBattle will end the episode with the battle's result. With
        // the battle at index 0 it stays false and the result takes the usual way through the
        // story.
        _skippedToBattle = index != 0;
        _tasks.spawn(_startBattle(*battle), "story battle");
        // Playback is not started on this path; the battle task carries on alone.
        co_return;
      }
      log::info("{} No battle scene found, starting normal playback", kLogTag);
    }
    auto playing = _story->startPlayback();
    co_await std::move(playing);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // An exception out of startPlayback ends up here as well, not only one from loading. Since
  // _refresh tests the error before the battle and the dialogue, a failure in mid-episode replaces
  // whatever was on show. After the screen has closed the failure is dropped.
  if (failure && _visit.isShown()) {
    _visit.isLoading = false;
    _visit.error = "Error loading episode: " + *failure;
    _refresh();
  }
}

void StoryGameplayScreen::_saveState(const StoryState& state) {
  // Spawned outside _tasks, so the cancelAll in the destructor does not cut off a save that is
  // under way.
  spawn(StoryProgressService::instance().updateState(state), "story autosave");
}

// --- The episode's end and the way out -------------------------------------------------------------

Task<void> StoryGameplayScreen::_handleEpisodeComplete(StoryEpisode episode, bool victory) {
  // Completion is stored before the dialog appears, so it is kept even if the player closes the
  // screen without answering.
  StoryState completed = co_await StoryProgressService::instance().completeEpisode(episode.id, victory);
  if (!_visit.isShown()) co_return;
  // The story keeps the completion, so the save made when the screen closes does not undo it.
  _story->setStoryState(std::move(completed));
  co_await _showCompletionDialog(std::move(episode), victory);
}

Task<void> StoryGameplayScreen::_showCompletionDialog(StoryEpisode episode, bool victory) {
  DialogLook look;
  look.dismissible = false;
  look.titleInk = victory ? QColor::fromRgba(material::kAmber) : QColor(Qt::white);
  auto answer = ConfirmDialog::ask<bool>(
      this, victory ? QStringLiteral("Episode Complete!") : QStringLiteral("Episode Ended"),
      QStringLiteral("You have completed \"%1\".").arg(QString::fromStdString(episode.title)),
      {DialogChoice<bool>{DialogButton{.label = QStringLiteral("Continue"), .style = DialogButtonStyle::filled}, true}},
      look);
  co_await std::move(answer);
  // The episode is over whichever way the dialog closed.
  if (_visit.isShown()) toMainMenu();
}

void StoryGameplayScreen::showExitConfirmation() { _tasks.spawn(_exitConfirmation(), "story exit question"); }

Task<void> StoryGameplayScreen::_exitConfirmation() {
  // The answer is empty when the dialog closes without a choice. That counts as staying, just as a
  // refusal does.
  const std::optional<bool> leave = co_await ConfirmDialog::confirm(
      this, QStringLiteral("Exit Story?"), QStringLiteral("Your progress in this episode will be lost."),
      QStringLiteral("Exit"), DialogButtonStyle::destructiveText);
  if (leave.value_or(false) && _visit.isShown()) toMainMenu();
}

// The qualifier is needed: a plain toMainMenu(this) would find this member first, which takes no
// argument.
void StoryGameplayScreen::toMainMenu() { zv::toMainMenu(this); }

// --- Battles ---------------------------------------------------------------------------------------

Task<void> StoryGameplayScreen::_startBattle(StoryScene scene) {
  // Only one battle runs at a time. The flag is set before the first wait below, so a second call
  // that arrives during that wait is turned away here.
  if (_visit.battleInProgress) {
    log::info("{} Battle already in progress, skipping", kLogTag);
    co_return;
  }
  _visit.battleInProgress = true;
  _visit.battleSceneId = scene.id;
  // _completeBattle reads the rewards from this scenario. Clearing it keeps the previous battle's
  // rewards from being paid again when this battle has no scenario or fails early.
  _battleScenario = nullptr;
  // Left set from the battle before, this flag would make _completeBattle return at once and
  // _checkGameOver ignore the result. The two flow flags are cleared for the same reason: each
  // match has first turns of its own.
  _visit.battleCompleted = false;
  _visit.playerFlowReapplied = false;
  _visit.opponentFlowReapplied = false;
  log::info("{} Starting battle for scene: {}", kLogTag, scene.id);
  _refresh();

  if (!scene.battleConfig) {
    log::error("{} ERROR: Battle scene has no battleConfig", kLogTag);
    // A battle scene that cannot be played counts as won, so the story goes on instead of stopping
    // at it.
    co_await _completeBattle(true);
    co_return;
  }
  const BattleConfig config = *scene.battleConfig;
  const std::string personalityId = story_battle::personalityIdForOpponent(config.opponent);
  AIPersonalityRef personality = co_await _sources.personality(personalityId);
  if (!_visit.isShown()) co_return;

  if (config.battleId) {
    // The library is reloaded before the lookup. If the id is still unknown the scenario stays
    // null, and the branch below builds a standard story battle from the scene's own settings.
    co_await _sources.reloadBattles();
    if (!_visit.isShown()) co_return;
    _battleScenario = ScenarioLibrary::getById(*config.battleId);
    if (_battleScenario == nullptr)
      log::warning("{} WARNING: battleId \"{}\" not found in ScenarioLibrary — falling back to a standard story battle",
                   kLogTag, *config.battleId);
  }

  GameModeConfig mode;
  if (_battleScenario == nullptr) {
    const auto& playback = _story->playbackState();
    // The battle carries the episode's title, or "Battle" while the story has no playback or no
    // episode.
    const std::string battleName = playback && playback->episode ? playback->episode->title : std::string("Battle");
    mode = game_modes::storyMode(battleName, personality, config.singleTileUnits, config.skipSetup);
  } else {
    log::info("{} Loading battle scenario \"{}\" ({})", kLogTag, _battleScenario->id, _battleScenario->name);
    mode = game_modes::scenario(_battleScenario, personality);
  }

  // The local pointer does two jobs: it keeps the match alive across the wait below, and compared
  // with _battleController afterwards it tells whether this battle is still the current one.
  std::shared_ptr<UnifiedGameController> controller = _sources.makeController(std::move(mode));
  // The member is set before the match is ready, yet the board does not show: _refresh also asks
  // for _gameBridge, which is made only after initialisation has succeeded.
  _battleController = controller;
  controller->onError = [this](const std::string& text) {
    _notice->showMessage(QString::fromStdString(text), QColor::fromRgba(material::kRed700), kNoticeMs);
  };

  std::optional<std::string> failure;
  try {
    auto initializing = _sources.initialize(*controller, _allCards);
    co_await std::move(initializing);
    // During the wait the screen may have closed or the battle may have been disposed, which nulls
    // _battleController. This coroutine then stops without touching the shared battle state.
    if (!_visit.isShown() || controller != _battleController) co_return;
    // A match that could not be built has no engine to join the story to.
    if (controller->gameManager == nullptr || controller->gameManager->gameState == nullptr)
      throw std::runtime_error(controller->errorMessage.value_or("the match did not start"));
    GameManager& manager = *controller->gameManager;

    _gameBridge = std::make_shared<StoryGameBridge>(
        manager, *manager.turnManager,
        [this](std::string cardId) -> Task<CardRef> { co_return storyCardWithId(_allCards, cardId); });
    _gameBridge->attach(*_story);

    controller->onLocalAction = [this](const GameMessage& message) {
      // Local messages of other kinds fail the cast and are ignored; only game actions are
      // reported to the story.
      if (const auto* action = dynamic_cast<const GameActionMessage*>(&message))
        _story->onPlayerActionPerformed(action->action);
    };
    controller->isInputBlocked = [this] {
      // The facts are read afresh at each call, so the answer follows the story and the setup
      // phase without being stored. With no match there is nothing to block.
      if (_battleController == nullptr || _battleController->gameManager == nullptr) return false;
      return story_battle::isInputBlocked(
          story_battle::storyInputFacts(*_story, _battleController->gameManager->setupSubPhase()));
    };

    // The settings change the flow and hand of a match that already exists, so they come after
    // initialize and before any turn is processed.
    _applyBattleConfig(config);
    // Before the board is first drawn: a battle without a mulligan never shows its banner, not even
    // until the match's next notification.
    if (std::ranges::find(config.disableFeatures, "mulligan") != config.disableFeatures.end())
      manager.endMulliganPhase();
    // The briefing belongs to the setup phase, so a battle that skips setup does not enter it even
    // if the scene asks for one.
    if (config.briefing && !config.skipSetup) manager.setupExecutor->enterBriefing();
    // Must be in place before startTurnProcessing below, or the start of the first turn could pass
    // without the override.
    _hookTurnStartForFlowOverride(config);

    // Added once the match is configured, so a notification raised by the steps above does not run
    // the game-over check on a half-prepared match. _completeBattle drops this listener again.
    _battleListener = controller->addListener([this] {
      _checkGameOver();
      _refresh();
    });
    // Manager and bridge both exist now, so once the controller has stopped loading this refresh
    // can build the battle layer and show it.
    _refresh();

    // With setup, the story's setup event has to wait for the intro. Without it, turn processing
    // starts at once, and only the signal that the battle view is ready waits for the intro.
    if (!config.skipSetup) {
      _tasks.spawn(_waitForIntroThenEmitSetup(), "story battle intro");
    } else {
      _tasks.spawn(_waitForIntroThenMarkReady(), "story battle intro");
      controller->startTask(controller->startTurnProcessing(), "story battle turns");
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Handled outside the catch block because C++ does not allow co_await inside a handler, and
  // completing the battle has to be awaited.
  if (failure && _visit.isShown()) {
    log::error("{} Error initializing battle: {}", kLogTag, *failure);
    co_await _completeBattle(true);
  }
}

void StoryGameplayScreen::_applyBattleConfig(const BattleConfig& config) {
  // The pointers are used without tests: _startBattle calls this only after checking that the
  // manager and its game state exist.
  GameState& match = *_battleController->gameManager->gameState;
  if (config.playerFlow) story_battle::applyFlowOverride(match.player1, story_battle::flowOfScene(*config.playerFlow));
  if (config.opponentFlow)
    story_battle::applyFlowOverride(match.player2, story_battle::flowOfScene(*config.opponentFlow));
  // An empty list is treated like an absent one, so the hand that was dealt stays as it is.
  if (config.forceStartingHand && !config.forceStartingHand->empty()) {
    Random shuffle = story_battle::backfillRandom(match);
    story_battle::applyForcedStartingHand(*config.forceStartingHand, _allCards, match.player1, config.singleTileUnits,
                                          shuffle);
  }
  log::info("{} Applied battle config: playerFlow={}, opponentFlow={}", kLogTag,
            config.playerFlow ? std::to_string(*config.playerFlow) : std::string("null"),
            config.opponentFlow ? std::to_string(*config.opponentFlow) : std::string("null"));
}

void StoryGameplayScreen::_hookTurnStartForFlowOverride(const BattleConfig& config) {
  TurnManager& turns = *_battleController->gameManager->turnManager;
  // The hook below keeps this raw pointer. It stays valid only while the manager holds the same
  // GameState object, so the state must not be swapped out while the hook can still run.
  GameState* match = _battleController->gameManager->gameState.get();
  // The capture is initialised before the assignment takes place, so the old handler is moved into
  // the new one and not lost.
  turns.onTurnStartEffects = [this, match, playerFlow = config.playerFlow, opponentFlow = config.opponentFlow,
                              previous = std::move(turns.onTurnStartEffects)](Player player) {
    // The earlier handler runs first, so an override applied after it has the last word over any
    // change it makes to the flow.
    if (previous) previous(player);
    // Each side is overridden once, at the first start of its own turn. With turns player1,
    // player2, player1 the first sets playerFlow, the second sets opponentFlow, and the third
    // finds its flag set and leaves the flow alone. The flag is set even when the scene gives no
    // flow.
    if (player == Player::player1 && !_visit.playerFlowReapplied) {
      _visit.playerFlowReapplied = true;
      if (playerFlow) {
        story_battle::applyFlowOverride(match->player1, story_battle::flowOfScene(*playerFlow));
        log::info("{} Re-applied player flow: {}", kLogTag, *playerFlow);
      }
    } else if (player == Player::player2 && !_visit.opponentFlowReapplied) {
      _visit.opponentFlowReapplied = true;
      if (opponentFlow) {
        story_battle::applyFlowOverride(match->player2, story_battle::flowOfScene(*opponentFlow));
        log::info("{} Re-applied opponent flow: {}", kLogTag, *opponentFlow);
      }
    }
  };
}

Task<void> StoryGameplayScreen::_waitForPreBattleIntroToFinish(std::shared_ptr<UnifiedGameController> controller) {
  // A zero delay first lets work already queued on the scheduler run, which may create the intro's
  // completer.
  co_await _context.scheduler.delay(0);
  // The completer may appear late, so it is polled for, but for at most kIntroPollRounds rounds: a
  // match that never shows an intro must not hold the story up for good. Without autoStart the
  // loop is skipped altogether.
  for (int round = 0; round < kIntroPollRounds && !controller->preBattleIntroCompleter && controller->config.autoStart;
       ++round)
    co_await _context.scheduler.delay(kIntroPollMs);
  // Only an intro that is on show and not yet finished is awaited. In the other cases the
  // coroutine goes straight to the settling delay, which applies with or without an intro.
  if (controller->showingPreBattleIntro && controller->preBattleIntroCompleter &&
      !controller->preBattleIntroCompleter->isCompleted()) {
    log::info("{} Waiting for pre-battle intro to finish...", kLogTag);
    const Future<> intro = controller->preBattleIntroCompleter->future();
    co_await intro;
    log::info("{} Pre-battle intro finished", kLogTag);
  }
  co_await _context.scheduler.delay(kIntroSettleMs);
}

Task<void> StoryGameplayScreen::_waitForIntroThenMarkReady() {
  // This copy keeps the match alive during the wait and marks which battle the wait belongs to.
  std::shared_ptr<UnifiedGameController> controller = _battleController;
  if (controller == nullptr) co_return;
  co_await _waitForPreBattleIntroToFinish(controller);
  // The battle may have ended or been replaced meanwhile. Marking the view ready now would then
  // speak for a different battle.
  if (!_visit.isShown() || controller != _battleController) co_return;
  _story->markBattleUiReady();
}

Task<void> StoryGameplayScreen::_waitForIntroThenEmitSetup() {
  std::shared_ptr<UnifiedGameController> controller = _battleController;
  if (controller == nullptr) co_return;
  co_await _waitForPreBattleIntroToFinish(controller);
  if (!_visit.isShown() || controller != _battleController) co_return;
  // The story learns that the battle view is ready before the setup event goes out, so that event
  // does not arrive ahead of the ready mark.
  _story->markBattleUiReady();
  // The briefing and placement lines start on this event; a placement made before it would
  // count as done early and skip them.
  if (_gameBridge) _gameBridge->emitSetupChampionEvent();
}

void StoryGameplayScreen::_checkGameOver() {
  // Runs at each notification of the match, so it leaves early while there is no state to judge or
  // once the result has been taken.
  if (_battleController == nullptr || _visit.battleCompleted || _battleController->gameState() == nullptr) return;
  // An empty result means that the battle goes on. The bridge's forced outcome is passed along
  // with the board state and the controller's winner, so a battle can also be decided through the
  // story.
  const std::optional<bool> victory = story_battle::battleVictory(
      *_battleController->gameState(), _gameBridge ? _gameBridge->forcedOutcome() : std::nullopt,
      _battleController->winnerPlayer);
  if (!victory) return;
  _tasks.spawn(_completeBattle(*victory), "story battle result");
}

Task<void> StoryGameplayScreen::_completeBattle(bool victory) {
  // More than one completion may be spawned before the first has run, since notifications can
  // follow each other closely. Setting the flag before any wait makes the later ones end here, so
  // rewards are paid once.
  if (_visit.battleCompleted) co_return;
  _visit.battleCompleted = true;
  log::info("{} Battle complete: victory={}", kLogTag, victory ? "true" : "false");
  // Only a scenario with story data has rewards. They are applied before onBattleComplete, so the
  // scenes that follow already see the new flags and variables.
  if (_battleScenario != nullptr && _battleScenario->story) {
    const ScenarioStoryMeta& story = *_battleScenario->story;
    if (victory)
      _story->applyBattleRewards(story.onWinFlags, story.onWinVars);
    else
      _story->applyBattleRewards(story.onLoseFlags, story.onLoseVars);
  }
  // Dropped before the wait, so further notifications of the finished match neither check for a
  // result nor refresh the screen.
  _battleListener = {};
  auto reporting = _story->onBattleComplete(victory);
  co_await std::move(reporting);
  if (!_visit.isShown()) co_return;

  if (_gameBridge) _gameBridge->detach();
  // The order matters: the finished match is cleared away before a held one may start.
  // _startBattle returns while battleInProgress is set, and _refresh builds a battle layer only
  // when there is none, so a leftover layer would show the old match.
  _visit.battleInProgress = false;
  _disposeBattle();
  _refresh();

  // Skip mode played a battle the story was not on: its result ends the episode.
  if (_skippedToBattle) {
    _skippedToBattle = false;
    const auto& playback = _story->playbackState();
    if (playback && playback->episode) _visit.episodeCompleted(*playback->episode, victory);
    co_return;
  }
  // The story can reach its next battle scene while onBattleComplete is still being awaited, and
  // _startBattle would turn it away then. The visit hands such a scene back here, once the way is
  // clear.
  if (std::optional<StoryScene> held = _visit.takeHeldBattleScene()) {
    log::info("{} Starting the battle scene {} that waited", kLogTag, held->id);
    _tasks.spawn(_startBattle(std::move(*held)), "story battle");
  }
}

void StoryGameplayScreen::_endTurnPressed() {
  // The highlight goes as soon as the button is pressed, whether or not there is still a match to
  // end the turn in.
  _visit.setEndTurnHighlight(false);
  if (_battleController) _battleController->endTurn();
}

void StoryGameplayScreen::_disposeBattle() {
  // Runs after a battle and again from the destructor. The members it clears are null or empty on
  // a repeated call, so that call finds no match left to take down.
  _battleListener = {};
  _dropBattleLayer();
  // The member is nulled before the controller is disposed, so code that runs during the disposal
  // sees no current battle, and waiting coroutines notice the change when they compare pointers.
  std::shared_ptr<UnifiedGameController> controller = std::exchange(_battleController, nullptr);
  if (_gameBridge) _gameBridge->detach();
  if (controller) {
    // These callbacks capture the screen, but the controller can outlive it: the StoryMatchKeeper
    // holds it until the deferred deletion of the views. They are cleared so that the match cannot
    // call into a screen that has gone.
    controller->onError = {};
    controller->onLocalAction = {};
    controller->isInputBlocked = {};
    controller->dispose();
  }
  _gameBridge.reset();
}

// --- Views -----------------------------------------------------------------------------------------

void StoryGameplayScreen::_buildLoadingPage() {
  _loadingPage = storyScreenPage(this, kStoryScreenBlack, "storyLoadingPage");
  auto* column = new QVBoxLayout(_loadingPage);
  // Equal stretches here and at the end keep the ring and its text in the middle of the page.
  column->addStretch(1);
  column->addWidget(
      new ProgressRing(_context.frames, kStoryLoadingRing, QColor::fromRgba(material::kAmber), _loadingPage), 0,
      Qt::AlignHCenter);
  column->addSpacing(16);
  _loadingLabel = hostLabel(_loadingPage, weightedFont(16), QColor(0xFFBDBDBD));
  _loadingLabel->setText(QStringLiteral("Loading episode..."));
  column->addWidget(_loadingLabel);
  column->addStretch(1);
}

void StoryGameplayScreen::_buildErrorPage() {
  _errorPage = storyScreenPage(this, kStoryErrorBackground, "storyErrorPage");
  auto* column = new QVBoxLayout(_errorPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(_errorPage);
  bar->setObjectName(QStringLiteral("storyErrorBar"));
  bar->setFixedHeight(kStoryErrorBarHeight);
  bar->setAutoFillBackground(true);
  QPalette barPalette = bar->palette();
  barPalette.setColor(QPalette::Window, QColor::fromRgba(kStoryErrorBar));
  bar->setPalette(barPalette);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 16, 0);
  _errorTitleBack = new HostPanelButton(QString(), "arrow_back", Qt::white, HostPanelButton::Style::text, bar);
  _errorTitleBack->setObjectName(QStringLiteral("storyErrorTitleBack"));
  _errorTitleBack->setFixedSize(48, 48);
  row->addWidget(_errorTitleBack);
  auto* title = hostLabel(bar, weightedFont(20, QFont::DemiBold), Qt::white);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setText(QStringLiteral("Story Mode"));
  row->addWidget(title, 1);
  column->addWidget(bar);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(32, 32, 32, 32);
  body->addStretch(1);
  auto* icon = new QLabel(_errorPage);
  icon->setPixmap(IconFont::instance().pixmap("error", kStoryErrorIconSize, QColor::fromRgba(material::kRed)));
  icon->setFixedSize(kStoryErrorIconSize, kStoryErrorIconSize);
  body->addWidget(icon, 0, Qt::AlignHCenter);
  body->addSpacing(16);
  _errorLabel = hostLabel(_errorPage, weightedFont(16), Qt::white);
  _errorLabel->setObjectName(QStringLiteral("storyErrorText"));
  body->addWidget(_errorLabel);
  body->addSpacing(24);
  _errorBack = new HostPanelButton(QStringLiteral("Back"), {}, QColor::fromRgba(material::kBlue700),
                                   HostPanelButton::Style::filled, _errorPage);
  _errorBack->setObjectName(QStringLiteral("storyErrorBack"));
  _errorBack->setFixedWidth(180);
  body->addWidget(_errorBack, 0, Qt::AlignHCenter);
  body->addStretch(1);
  // The stretch factor gives the body all the height below the fixed bar, and the body's own
  // stretches centre its contents in that space.
  column->addLayout(body, 1);

  // The two ways back differ: this button leads to the main menu, while the arrow in the bar pops
  // a single route and does nothing when there is none to pop.
  connect(_errorBack, &TapArea::tapped, this, [this] { toMainMenu(); });
  connect(_errorTitleBack, &TapArea::tapped, this, [this] {
    if (Navigator* navigator = findNavigator(this); navigator != nullptr && navigator->canPop()) navigator->pop();
  });
}

void StoryGameplayScreen::_buildDialogueLayer() {
  _dialogueLayer = storyScreenLayer(this, "storyDialogueLayer");
  // Siblings stack in the order they are created, so the background lies lowest, then the
  // characters, the illustration and the dialogue. The back arrow comes last and stays reachable
  // above them.
  _background = new BackgroundLayer(std::nullopt, _context.frames, BackgroundTransition::fade,
                                    BackgroundLayer::kTransitionMs, _dialogueLayer);
  _characters = new CharacterLayer({}, std::nullopt, _context.frames, _dialogueLayer);
  _illustration = new IllustrationOverlay(_context.frames, _dialogueLayer);
  _dialogue = new DialogueOverlay(*_story, _context.frames, true, _dialogueLayer);
  // The character layer is the stage: the speaker stands there once, not again in the overlay.
  _dialogue->setPortraitsShown(false);
  _backArrow = new HostPanelButton(QString(), "arrow_back", Qt::white, HostPanelButton::Style::text, _dialogueLayer);
  _backArrow->setObjectName(QStringLiteral("storyBackArrow"));
  _backArrow->setFixedSize(48, 48);
  _backArrow->move(kDebugPanelMargin, kDebugPanelMargin);
  _backArrow->raise();
  connect(_backArrow, &TapArea::tapped, this, [this] { showExitConfirmation(); });
}

void StoryGameplayScreen::_buildBattleLayer() {
  _battleLayer = storyScreenLayer(this, "storyBattleLayer");
  // Needs a current battle; _refresh calls this only after choosing the battle view. The builder
  // captures this shared copy, so the controller is still there if the panel is built later.
  std::shared_ptr<UnifiedGameController> controller = _battleController;
  ActionPanelBuilder builder = [this, controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new StoryBattleActionPanel(
        *controller, _visit, _context.frames, [this] { _endTurnPressed(); }, [this] { showExitConfirmation(); },
        request.parent);
    panel->resize(request.size);
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &StoryBattleActionPanel::refresh);
    // Remembered because _syncLayers also refreshes the panel when the story changes, which the
    // body's controllerChanged signal need not report.
    _actionPanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  // The board's own back action leaves at once, whereas the exit in the action panel asks first.
  options.onBack = [this] { toMainMenu(); };
  // The story announces the outcome itself, through the scenes that follow or the completion
  // dialog.
  options.hideResultBanner = true;
  auto* view = new MatchScreenView(*controller,
                                   MatchScreenViewServices{.frames = _context.frames,
                                                           .settings = _context.settings,
                                                           .notices = _notice,
                                                           .buildLocalAvatar = localAvatarBuilder(_context.frames)},
                                   std::move(builder), std::move(options), _battleLayer);
  view->setObjectName(QStringLiteral("storyMatchView"));
  // The debug panel takes its place from this column in a battle, so the column's moves and
  // resizes are watched in eventFilter.
  if (view->playerPanel() != nullptr) view->playerPanel()->installEventFilter(this);
  // Needed because _dropBattleLayer only schedules the view's deletion, while _disposeBattle lets
  // go of the controller straight away.
  new StoryMatchKeeper(controller, view);
  new ParentFill(*view);
  _matchView = view;
  _battleCharacters = new CharacterLayer({}, std::nullopt, _context.frames, _battleLayer);
  // The characters and the illustration cover the whole board, so mouse events have to pass
  // through them to the match below.
  _battleCharacters->setAttribute(Qt::WA_TransparentForMouseEvents);
  _battleIllustration = new IllustrationOverlay(_context.frames, _battleLayer);
  _battleIllustration->setAttribute(Qt::WA_TransparentForMouseEvents);
  _battleDialogue = new DialogueOverlay(*_story, _context.frames, false, _battleLayer);
  _battleDialogue->setPortraitsShown(false);
  // Widgets created under a parent that is already visible stay hidden until they are shown.
  _battleLayer->show();
}

void StoryGameplayScreen::_dropBattleLayer() {
  // The overlay and the view let go of the story and the match here, while both still exist; their
  // deletion comes later.
  if (_battleDialogue != nullptr) _battleDialogue->dispose();
  if (_matchView != nullptr) _matchView->dispose();
  if (_battleLayer != nullptr) {
    _battleLayer->hide();
    // Deletion waits for the event loop, so a widget in this layer whose own handler led here is
    // not destroyed in the middle of its call. The pointers below are nulled at once, which lets
    // _refresh build a new layer for the next battle.
    _battleLayer->deleteLater();
  }
  _battleLayer = nullptr;
  _matchView = nullptr;
  _actionPanel = nullptr;
  _battleCharacters = nullptr;
  _battleIllustration = nullptr;
  _battleDialogue = nullptr;
}

void StoryGameplayScreen::_refresh() {
  // Loading comes before an error, an error before a battle, and the dialogue is what remains.
  // While a match is still being prepared the last test fails, so the dialogue stage stays up
  // until the board can be drawn.
  View next = View::dialogue;
  if (_visit.isLoading)
    next = View::loading;
  else if (_visit.error)
    next = View::error;
  else if (_visit.battleInProgress && _battleController != nullptr && !_battleController->isLoading &&
           _battleController->gameManager != nullptr && _gameBridge != nullptr)
    next = View::battle;
  _view = next;

  _loadingPage->setVisible(next == View::loading);
  _errorPage->setVisible(next == View::error);
  if (next == View::error) _errorLabel->setText(QString::fromStdString(*_visit.error));
  // Built on the first refresh that needs it and then reused for the rest of the battle. This has
  // to precede the sync calls, which fill this layer and may place a question in it.
  if (next == View::battle && _battleLayer == nullptr) _buildBattleLayer();
  if (_battleLayer != nullptr) _battleLayer->setVisible(next == View::battle);
  _dialogueLayer->setVisible(next == View::dialogue);
  _syncLayers();
  _syncQuestion();
  _placeDebugPanel();
  // Raised last, because the step before may lift the debug panel and messages must stay above it.
  _notice->raise();
}

void StoryGameplayScreen::_syncLayers() {
  const StageCharacters stage = _visit.stageCharacters();
  const std::optional<std::string> speaker = _visit.activeSpeaker();
  const StoryIllustrationState& shown = _visit.illustration;
  // Only the view on show is updated; the other catches up at the first refresh after it is
  // chosen.
  if (_view == View::dialogue) {
    _background->setBackgroundId(_visit.background);
    _characters->setCharacters(stage, speaker);
    _illustration->setIllustration(shown.path, shown.caption, shown.position, shown.scale, shown.transition,
                                   shown.visible);
  } else if (_view == View::battle && _battleLayer != nullptr) {
    // In a battle the characters appear only while the story waits for input, so they do not cover
    // the board during play.
    _battleCharacters->setVisible(_story->isWaitingForInput());
    _battleCharacters->setCharacters(stage, speaker);
    _battleIllustration->setIllustration(shown.path, shown.caption, shown.position, shown.scale, shown.transition,
                                         shown.visible);
    UnifiedGameScreenBody& body = _matchView->body();
    body.setTutorialHighlightTarget(_visit.highlightedPanel);
    body.setHighlightPlayerFlow(_visit.playerFlowHighlighted);
    body.setHideSetupBanner(_battleController->gameManager->setupSubPhase() == SetupSubPhase::briefing);
    if (_actionPanel != nullptr) _actionPanel->refresh();
  }
}

void StoryGameplayScreen::_syncQuestion() {
  const bool wanted = _visit.pendingQuestion.has_value() && (_view == View::dialogue || _view == View::battle);
  const StoryBeat* beat = wanted ? &*_visit.pendingQuestion : nullptr;
  // The overlay goes when no question is wanted or when it belongs to a different beat; otherwise
  // it is kept, so frequent refreshes do not rebuild it under the player's hands.
  if (_question != nullptr && (!wanted || _questionBeat != beat)) {
    _question->hide();
    // Answering runs a callback inside the overlay that can lead back here through _refresh, so
    // the widget is hidden now and deleted later.
    _question->deleteLater();
    _question = nullptr;
  }
  _questionBeat = beat;
  if (!wanted || _question != nullptr) return;
  // The question belongs to the layer on show, so it is hidden and deleted along with that layer.
  QWidget* layer = _view == View::battle ? _battleLayer.data() : _dialogueLayer;
  _question = new QuestionOverlay(
      *_visit.pendingQuestion, _story->storyState().variables(),
      [this](const std::string& answer) { _visit.answerQuestion(answer); }, _context.frames, layer);
  new ParentFill(*_question);
  _question->show();
  _question->raise();
}

void StoryGameplayScreen::_placeDebugPanel() {
  const bool shown = _view == View::dialogue || _view == View::battle;
  _debugPanel->setVisible(shown);
  if (!shown) return;
  QStringList lines;
  for (const std::string& line : _visit.debugLines()) {
    // The label shows rich text, so characters such as < in a line are escaped, or they would be
    // read as markup.
    const QString text = QString::fromStdString(line).toHtmlEscaped();
    lines.push_back(line == "IN BATTLE" ? QStringLiteral("<span style=\"color:#EF5350\">%1</span>").arg(text) : text);
  }
  _debugPanel->setText(lines.join(QStringLiteral("<br>")));
  // The size must be settled first, because the panel is placed by its right edge. If the screen
  // were 1000 wide, the margin 8 and the panel 200, its left edge would be at 1000 - 8 - 200 =
  // 792.
  _debugPanel->adjustSize();
  QPoint topRight(width() - kDebugPanelMargin, kDebugPanelMargin);
  // In a battle the panel stands in the board's corner beside the players' column, clear of their
  // portraits and of the action panel, whatever the window's size.
  if (const QWidget* players = _view == View::battle && _matchView != nullptr ? _matchView->playerPanel() : nullptr;
      players != nullptr && !players->size().isEmpty())
    topRight = players->mapTo(this, QPoint(0, 0)) + QPoint(-kDebugPanelMargin, kDebugPanelMargin);
  _debugPanel->move(topRight.x() - _debugPanel->width(), topRight.y());
  _debugPanel->raise();
}

void StoryGameplayScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeDebugPanel();
}

bool StoryGameplayScreen::eventFilter(QObject* watched, QEvent* event) {
  // The players' column settles its place after the screen's own resize: the debug panel follows.
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) &&
      _matchView != nullptr && watched == _matchView->playerPanel())
    _placeDebugPanel();
  // The event is only observed: the base class decides the result, and the column still gets its
  // resize or move.
  return QWidget::eventFilter(watched, event);
}

// --- What the screen shows -------------------------------------------------------------------------

QString StoryGameplayScreen::loadingText() const {
  // isHidden asks only whether the page itself was hidden, unlike isVisible, which is also false
  // while a parent is not shown. The text can thus be read before the screen appears.
  return _loadingPage->isHidden() ? QString() : _loadingLabel->text();
}

QString StoryGameplayScreen::errorText() const { return _errorPage->isHidden() ? QString() : _errorLabel->text(); }

QStringList StoryGameplayScreen::debugPanelLines() const {
  QStringList lines;
  // Taken from the visit and not from the label, so the lines come without markup, even while the
  // panel is hidden.
  for (const std::string& line : _visit.debugLines()) lines.push_back(QString::fromStdString(line));
  return lines;
}

QRect StoryGameplayScreen::debugPanelGeometry() const { return _debugPanel->geometry(); }

MatchScreenView* StoryGameplayScreen::matchView() const { return _matchView; }

CharacterLayer* StoryGameplayScreen::characterLayer() const {
  // Follows the view chosen by the last refresh. The battle pointer is null once its layer has
  // been dropped, so between that and the next refresh the result can be null.
  return _view == View::battle ? _battleCharacters.data() : _characters;
}

IllustrationOverlay* StoryGameplayScreen::illustrationOverlay() const {
  return _view == View::battle ? _battleIllustration.data() : _illustration;
}

DialogueOverlay* StoryGameplayScreen::dialogueOverlay() const {
  return _view == View::battle ? _battleDialogue.data() : _dialogue;
}

}  // namespace zv
