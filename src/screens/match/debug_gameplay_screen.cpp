/*
 * Runs one match of a person against the computer, from loading its data to closing its route. A
 * start coroutine gathers cards, opponent, side and deck through replaceable source functions,
 * turns them into one configuration, and builds and readies a controller whose notifications drive
 * the rest. Each notification chooses the visible page again, tells a duel's story that set-up has
 * begun, and looks for the game over that closes a duel. A generation number ties each start to
 * its match: New Game raises it, tears the old match down and spawns another start, and the old
 * start gives up after its next await. Views, story objects and callbacks all lean on the
 * controller, so they are released together in one fixed order.
 */
#include "screens/match/debug_gameplay_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "config/build_settings.h"
#include "config/ui_settings.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/story/story_controller.h"
#include "game/story/story_game_bridge.h"
#include "game/story/story_variables.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/debug_gameplay_action_panel.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/story/widgets/dialogue_overlay.h"
#include "services/card_loader_service.h"
#include "services/management_log.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/local_avatar.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/snack_bar.h"

namespace zv {

namespace {

void hostLog(log::Level level, const std::string& message) { mirrorToManagement(level, message); }

std::string hostLine(std::string_view text) {
  return std::string(DebugGameplayScreen::kLogTag) + " " + std::string(text);
}

// Scans from the front, so the first of several cards sharing an id wins. Null entries in the pool
// are skipped, and an id without a match gives null, which callers treat as an absent part.
CardRef firstCardWithId(const std::vector<CardRef>& cards, const std::string& id) {
  const auto it = std::find_if(cards.begin(), cards.end(),
                               [&id](const CardRef& card) { return card != nullptr && card->id == id; });
  return it == cards.end() ? nullptr : *it;
}

std::string playerText(Player player) { return player == Player::player1 ? "Player.player1" : "Player.player2"; }

}  // namespace

// --- Sources ---------------------------------------------------------------------------------------

DebugGameplaySources DebugGameplaySources::shipped(Scheduler& scheduler) {
  // Each source is an independent function, so a caller can replace one and keep the others. The
  // controller factory holds the scheduler by reference, so the scheduler has to outlive these
  // sources.
  DebugGameplaySources sources;
  sources.cardPool = []() -> Task<std::vector<CardRef>> {
    // The service is a local of the coroutine, so it stays alive across both awaits. The load
    // comes first because the list is read from what it put into the catalogue.
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_await catalogue.loadAllCards();
    co_return co_await catalogue.getAllCards();
  };
  sources.deckById = [](std::int64_t deckId) -> Task<std::optional<SavedDeck>> {
    co_return co_await DatabaseHelper::instance().loadDeckById(deckId);
  };
  sources.enabledPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
    // The enabled list is asked for after the load has finished; read earlier, it could miss
    // personalities that were still loading.
    co_await AIPersonalityManager::instance().loadAll();
    co_return AIPersonalityManager::instance().enabled();
  };
  sources.localPlayerName = []() -> Task<std::optional<std::string>> {
    const std::optional<Json> row = co_await DatabaseHelper::instance().getLocalPlayer();
    // A missing row, a missing key and a value that is not text all count as no name, so the typed
    // read below cannot throw on a row of the wrong shape.
    if (!row || !row->contains("player_name") || !row->at("player_name").is_string()) co_return std::nullopt;
    co_return row->at("player_name").get<std::string>();
  };
  sources.makeController = [&scheduler](GameModeConfig config) {
    return std::make_shared<UnifiedGameController>(
        std::move(config), scheduler, UnifiedGameControllerOptions{.personalities = &AIPersonalityManager::instance()});
  };
  sources.initialize = [](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
    auto initializing = controller.initialize(std::move(cards));
    co_await std::move(initializing);
  };
  return sources;
}

// --- The screen ------------------------------------------------------------------------------------

DebugGameplayScreen::DebugGameplayScreen(ScreenContext& context, DebugGameplayOptions options,
                                         DebugGameplaySources sources, QWidget* parent)
    : QWidget(parent),
      _context(context),
      _options(std::move(options)),
      _sources(std::move(sources)),
      _random(context.newRandom("debug gameplay")) {
  // Fills only the gaps: a source the caller supplied is kept, and an empty one takes the game's
  // own. After this block every source can be called without a check.
  const DebugGameplaySources shipped = DebugGameplaySources::shipped(context.scheduler);
  if (!_sources.cardPool) _sources.cardPool = shipped.cardPool;
  if (!_sources.deckById) _sources.deckById = shipped.deckById;
  if (!_sources.enabledPersonalities) _sources.enabledPersonalities = shipped.enabledPersonalities;
  if (!_sources.localPlayerName) _sources.localPlayerName = shipped.localPlayerName;
  if (!_sources.makeController) _sources.makeController = shipped.makeController;
  if (!_sources.initialize) _sources.initialize = shipped.initialize;

  const HostScreenColumn column = setUpHostScreen(*this, QStringLiteral("debugGameplayScreen"));
  QVBoxLayout* layout = column.layout;
  _topBar = column.topBar;
  // The stack is created before its pages because both page builders pass it as the parent. Both
  // pages must in turn exist before the first rebuild, which writes to the status label they
  // create.
  _pages = new QStackedWidget(this);
  _loadingPage = _buildLoadingPage();
  _errorPage = _buildErrorPage();
  _pages->addWidget(_loadingPage);
  _pages->addWidget(_errorPage);
  layout->addWidget(_pages, 1);
  _notice = new SnackBar(this, context.scheduler);

  // Registered once the widgets stand, since a rebuild touches the top bar, the labels and the
  // stack.
  _settingsListener = context.settings.addListener([this] { _rebuild(); });
  _rebuild();
  _tasks.spawn(_startGame(_generation), "debug gameplay start");
}

DebugGameplayScreen::~DebugGameplayScreen() {
  // Tasks go first so that no suspended start or post-battle wait resumes into a screen that is
  // being taken apart. The timer follows for the same reason, and then the match itself.
  _tasks.cancelAll();
  _popTimer.cancel();
  _disposeMatch();
  _settingsListener = {};
}

void DebugGameplayScreen::registerRoute(RouteTable& routes, ScreenContext& context) {
  routes.addWithArgument<GameModeSelection>(std::string(kRoute),
                                            [&context](std::optional<GameModeSelection> selection) {
                                              // A route opened this way sets only the selection,
                                              // so it has no story beats and does not close itself
                                              // at game over. The context is captured by reference
                                              // and must outlive the route table's use of this
                                              // builder.
                                              DebugGameplayOptions options;
                                              options.selection = std::move(selection);
                                              return std::make_unique<DebugGameplayScreen>(context, std::move(options));
                                            });
}

// --- The start -------------------------------------------------------------------------------------

Task<void> DebugGameplayScreen::_startGame(std::uint64_t generation) {
  // Clearing the old error and raising the loading flag together makes the rebuild below show the
  // loading page, also when this start is a Retry from the error page.
  _loading = true;
  _errorText.reset();
  _rebuild();

  // What this start built, so that a start overtaken by another (or by the screen closing) lets go
  // of it at its next step.
  std::shared_ptr<UnifiedGameController> built;
  // Called after each await that can let another start in. If start 0 is waiting for the pool when
  // New Game raises the generation to 1, the comparison 0 == 1 fails and start 0 ends. The
  // controller is captured by reference, so the same check works before it is built, when there is
  // nothing to dispose of, and afterwards.
  const auto stale = [this, generation, &built] {
    if (generation == _generation) return false;
    if (built) built->dispose();
    return true;
  };

  try {
    std::vector<CardRef> pool = co_await _sources.cardPool();
    if (stale()) co_return;

    std::vector<AIPersonalityRef> enabled = co_await _sources.enabledPersonalities();
    if (stale()) co_return;
    // Kept in a member as well as passed to the configuration, because the log line at the end
    // names it.
    _personality = _choosePersonality(enabled);

    const Player human = _chooseHumanPlayer();
    _humanPlayer = human;

    // Stays empty when no deck id was chosen or the deck could not be used; its empty parts then
    // pass into the choices as unset.
    LoadedDeck deck;
    if (_options.selection && _options.selection->deckId) {
      deck = co_await _loadDeckById(pool, *_options.selection->deckId, _options.selection->castleCardId);
      if (stale()) co_return;
    }

    GameModeConfig config;
    if (_options.config) {
      // A ready configuration bypasses the deck, side and personality worked out above: they are
      // still computed, but do not alter it.
      config = *_options.config;
    } else {
      DebugGameplayChoices choices;
      choices.personality = _personality;
      choices.humanPlayer = human;
      choices.selectedChampion = deck.champion;
      choices.selectedCastle = deck.castle;
      choices.selectedRelic = deck.relic;
      choices.selectedDeckCards = deck.cards;
      config = game_modes::debugGameplay(std::move(choices));
      // The person plays under the name of their row; a row that cannot be read leaves "Player".
      std::optional<std::string> name;
      // This read has its own handler because a missing name is no reason to lose the match;
      // without it, a storage error would reach the outer handler and show the error page.
      try {
        name = co_await _sources.localPlayerName();
      } catch (const std::exception& error) {
        hostLog(log::Level::Warning, hostLine(std::string("Local player name not read: ") + error.what()));
      }
      // Placed after the handler so that it covers both a name that arrived and a read that
      // failed.
      if (stale()) co_return;
      if (name && !name->empty()) config.username = std::move(name);
    }

    // The local and the member share one controller. The local lets this start dispose of its own
    // controller even after New Game has cleared or replaced the member.
    built = _sources.makeController(std::move(config));
    _controller = built;
    // These callbacks and the listener below capture the screen, so the teardown clears them
    // before it disposes of the controller.
    built->onError = [this](const std::string& text) { _showError(text); };
    // Every change of the selection state is followed by a notification of the controller, which
    // rebuilds; the screen rebuilds once per change. The controller also notifies on its own (a
    // game over outside any selection change), so the pop is looked for on both.
    built->onStateChanged = [this] { _maybePopOnGameOver(); };
    _controllerListener = built->addListener([this] {
      _rebuild();
      _announceSetup();
      _maybePopOnGameOver();
    });
    // The loading view shows the controller's status from now on.
    _rebuild();

    auto initializing = _sources.initialize(*built, pool);
    co_await std::move(initializing);
    if (stale()) co_return;

    // Needs the game manager, so it runs after initialization. It also has to come before the
    // loading flag drops, because the match view looks for the story controller once, when it is
    // created, to decide on the dialogue overlay.
    _attachDuelBeats();

    // Until this point the flag keeps the loading page up, whatever the controller reports about
    // itself. The rebuild that follows is the one that can first show the match.
    _loading = false;
    _rebuild();

    hostLog(log::Level::Info, hostLine("Game started - Human: " + playerText(human) +
                                       ", AI: " + (_personality ? _personality->character.name : std::string())));
  } catch (const std::exception& failure) {
    // A start that was overtaken and then failed leaves quietly, so its error does not cover the
    // newer match.
    if (stale()) co_return;
    hostLog(log::Level::Error, hostLine(std::string("Failed to start: ") + failure.what()));
    _loading = false;
    _errorText = failure.what();
    _rebuild();
  }
}

// A requested id is looked up among the enabled personalities only, so a disabled one counts as
// not found and falls through to the random draw with a warning.
AIPersonalityRef DebugGameplayScreen::_choosePersonality(const std::vector<AIPersonalityRef>& enabled) {
  if (_options.selection && _options.selection->aiPersonalityId) {
    const std::string& id = *_options.selection->aiPersonalityId;
    const auto it = std::find_if(enabled.begin(), enabled.end(),
                                 [&id](const AIPersonalityRef& personality) { return personality->id == id; });
    if (it != enabled.end()) return *it;
    hostLog(log::Level::Warning, hostLine("AI personality \"" + id + "\" not found (checked " +
                                          std::to_string(enabled.size()) + " loaded) — using random"));
  }
  // Must precede the draw, which uses its result as an index and needs at least one entry. The
  // built-in default keeps the match playable with no personalities enabled.
  if (enabled.empty()) return std::make_shared<const AIPersonality>(AIPersonality::defaultPersonality());
  return enabled[static_cast<std::size_t>(_random.nextInt(static_cast<std::int64_t>(enabled.size())))];
}

PlayerSide DebugGameplayScreen::sideFromSetting(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: std::tolower has undefined behaviour for negative values,
  // which a plain char can hold for bytes outside ASCII. Lowercasing makes "Sun" and "P2" match
  // "sun" and "p2" below.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "sun" || lower == "p1" || lower == "player1") return PlayerSide::sun;
  if (lower == "moon" || lower == "p2" || lower == "player2") return PlayerSide::moon;
  return PlayerSide::random;
}

// A selection decides alone, even when its side is random; the build setting is read only without
// one. Random leaves the switch and ends in the coin toss.
Player DebugGameplayScreen::_chooseHumanPlayer() {
  const PlayerSide side =
      _options.selection ? _options.selection->side : sideFromSetting(BuildSettings::instance().humanSide);
  switch (side) {
    case PlayerSide::sun:
      return Player::player1;
    case PlayerSide::moon:
      return Player::player2;
    case PlayerSide::random:
      break;
  }
  return _random.nextBool() ? Player::player1 : Player::player2;
}

Task<LoadedDeck> DebugGameplayScreen::_loadDeckById(const std::vector<CardRef>& cards, std::int64_t deckId,
                                                    std::optional<std::string> castleCardId) {
  constexpr std::string_view label = "Player";
  std::optional<SavedDeck> deck;
  std::optional<std::string> failure;
  try {
    // The size check shares the handler with the read, so a storage error and a rejected deck size
    // take the same path. A deck id that does not exist is no exception and is handled separately
    // below.
    deck = co_await _sources.deckById(deckId);
    if (deck) deck->requirePlayableSize();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    hostLog(log::Level::Warning, hostLine(std::string(label) + " deck (id=" + std::to_string(deckId) +
                                          ") load failed: " + *failure + " — using random"));
    // Only a failure is shown to the player; a deck that is simply absent is just logged. Both
    // return an empty deck and let the start go on.
    _showError(std::string(kDeckNotLoadedNotice));
    co_return LoadedDeck{};
  }
  if (!deck) {
    hostLog(log::Level::Warning,
            hostLine(std::string(label) + " deck id=" + std::to_string(deckId) + " not found in DB — using random"));
    co_return LoadedDeck{};
  }
  co_return _resolveDeckData(cards, *deck, label, castleCardId);
}

// Each part is resolved on its own, so one unknown card does not discard the rest of the deck. A
// part that is not matched stays null.
LoadedDeck DebugGameplayScreen::_resolveDeckData(const std::vector<CardRef>& cards, const SavedDeck& deck,
                                                 std::string_view label,
                                                 const std::optional<std::string>& castleOverrideId) {
  const std::string who(label);
  LoadedDeck loaded;
  if (!deck.kingCardId.empty()) {
    loaded.champion = firstCardWithId(cards, deck.kingCardId);
    if (loaded.champion != nullptr)
      hostLog(log::Level::Info,
              hostLine(who + " champion: " + loaded.champion->name + " (" + loaded.champion->id + ")"));
    else
      hostLog(log::Level::Warning, hostLine(who + " champion " + deck.kingCardId + " not in card pool"));
  }

  // An override replaces the saved castle as soon as it is present, even if its text is empty; the
  // deck's own castle is then not tried, and the castle stays unset.
  const std::optional<std::string>& castleId = castleOverrideId ? castleOverrideId : deck.castleCardId;
  if (castleId && !castleId->empty()) {
    loaded.castle = firstCardWithId(cards, *castleId);
    if (loaded.castle != nullptr)
      hostLog(log::Level::Info, hostLine(who + " castle: " + loaded.castle->name + " (" + loaded.castle->id + ")"));
  }

  if (deck.relicCardIds && !deck.relicCardIds->empty()) {
    loaded.relic = firstCardWithId(cards, *deck.relicCardIds);
    if (loaded.relic != nullptr)
      hostLog(log::Level::Info, hostLine(who + " relic: " + loaded.relic->name + " (" + loaded.relic->id + ")"));
    else
      hostLog(log::Level::Warning, hostLine(who + " relic " + *deck.relicCardIds + " not in card pool"));
  }

  // The list stays unset only when the deck has no counts. Otherwise each id is expanded into that
  // many references to the same card, and ids outside the pool are skipped: counts of 3 for a
  // known card and 2 for an unknown one give a list of 3. A count of zero or less adds nothing.
  if (!deck.cardCounts.empty()) {
    std::vector<CardRef> list;
    for (const auto& [id, count] : deck.cardCounts) {
      const CardRef card = firstCardWithId(cards, id);
      if (card == nullptr) continue;
      for (int i = 0; i < count; ++i) list.push_back(card);
    }
    hostLog(log::Level::Info, hostLine(who + " deck loaded: " + std::to_string(list.size()) + " cards (" +
                                       (deck.deckName.empty() ? std::string("?") : deck.deckName) + ")"));
    loaded.cards = std::move(list);
  }
  return loaded;
}

void DebugGameplayScreen::_attachDuelBeats() {
  // Without beats there is no story controller, and later code takes its absence as the sign of a
  // plain match: no overlay, no set-up announcement, and a timed close instead of post-battle
  // beats.
  if (_options.battleBeats.empty() && !_options.postBattleBeats) return;
  _storyController = std::make_shared<StoryController>(_context.scheduler, StoryVariablesCatalog::instance());

  StoryScene scene;
  scene.id = "duel_battle";
  scene.type = SceneType::battle;
  scene.battleBeats = _options.battleBeats;
  // The person's set-up placements reach the story as actions; one that no beat waits for would
  // pass every later line of the duel at once. These silent waits take them, after the duel's own.
  for (const auto& [trigger, action] :
       {std::pair{TriggerType::setupChampion, "placeChampion"}, std::pair{TriggerType::setupCastle, "placeCastle"}}) {
    // Gives one wait for the champion and one for the castle, each under its own set-up trigger.
    // Neither pauses the game or the computer, so play goes on while they stand.
    StoryBeat wait;
    wait.type = BeatType::waitForAction;
    wait.waitAction = action;
    BattleBeat setupWait;
    setupWait.id = std::string("duel_setup_") + action;
    setupWait.trigger = StoryTrigger{.type = trigger};
    setupWait.beats = {wait};
    setupWait.pausesGameFlow = false;
    setupWait.pausesAI = false;
    scene.battleBeats.push_back(std::move(setupWait));
  }
  scene.postBattleBeats = _options.postBattleBeats;
  StoryEpisode episode;
  episode.id = "duel";
  episode.title = "Duel";
  episode.description = "";
  episode.order = 0;
  episode.isDemoContent = false;
  episode.scenes.push_back(std::move(scene));
  _storyController->loadEpisode(std::move(episode));
  // The episode is loaded before the battle is marked ready, and the bridge is attached last, so
  // game events reach a story that already has its scene.
  _storyController->markBattleUiReady();

  GameManager& manager = *_controller->gameManager;
  _storyBridge = std::make_shared<StoryGameBridge>(manager, *manager.turnManager);
  _storyBridge->attach(*_storyController);
}

// --- Game over -------------------------------------------------------------------------------------

bool DebugGameplayScreen::hasSideFallen(const GameState& state, Player player) {
  // A unit that is not on the board does not count as fallen. During set-up, before either piece
  // is placed, the answer is therefore false rather than an early defeat.
  const PlayerState& side = state.getPlayerState(player);
  return (side.championUnit != nullptr && side.championUnit->hp <= 0) ||
         (side.castleUnit != nullptr && side.castleUnit->hp <= 0);
}

bool DebugGameplayScreen::isHumanVictory(const UnifiedGameController& controller) {
  // Without a state the human is taken to be player 1. A named winner settles the result before
  // any hit points are read.
  const Player human = controller.state != nullptr ? controller.state->humanPlayer : Player::player1;
  if (controller.winnerPlayer) return *controller.winnerPlayer == human;
  const GameState* state = controller.gameState();
  if (state == nullptr) return false;
  // If both sides have fallen at once the second half is false, so a double fall without a named
  // winner is not a victory for the human.
  return hasSideFallen(*state, opponentOf(human)) && !hasSideFallen(*state, human);
}

void DebugGameplayScreen::_announceSetup() {
  // Notifications that arrive during initialization find no bridge yet and return here without
  // using up the single announcement; a later one in the set-up phase makes it.
  if (_setupAnnounced || _storyBridge == nullptr || _controller == nullptr) return;
  const GameState* state = _controller->gameState();
  if (state == nullptr || state->phase != GamePhase::setup) return;
  // Set before the event goes out, so a notification caused by the event cannot announce a second
  // time. The teardown clears it for the next match.
  _setupAnnounced = true;
  _storyBridge->emitSetupChampionEvent();
}

void DebugGameplayScreen::_maybePopOnGameOver() {
  // The scheduled flag is not cleared by New Game, so a screen schedules at most one close in its
  // life. It also absorbs the repeated calls, since both the state callback and the listener come
  // here.
  if (!_options.popOnGameOver || _popScheduled || _controller == nullptr) return;
  const GameState* state = _controller->gameState();
  if (state == nullptr || state->phase != GamePhase::gameOver) return;
  _popScheduled = true;
  // The outcome is taken now and carried along as a value, because the controller may be gone or
  // replaced by the time the route closes.
  const bool victory = isHumanVictory(*_controller);
  if (_storyController == nullptr) {
    _popTimer = Timer::oneShot(_context.scheduler, kPopDelayMs, [this, victory] { _pop(victory); });
    return;
  }
  // The wait keeps the story controller: a New Game or a Retry during the beats disposes of it,
  // which ends the beats, and the duel still closes with the outcome decided here, once.
  auto afterBeats = [](DebugGameplayScreen* screen, std::shared_ptr<StoryController> story, bool won) -> Task<void> {
    auto beats = story->onBattleComplete(won);
    co_await std::move(beats);
    screen->_pop(won);
  };
  // The lambda has no captures and takes all it needs as parameters, which are copied into the
  // coroutine's own frame. Captures would live in the lambda object, which is gone when this
  // method returns while the beats are still running.
  _tasks.spawn(afterBeats(this, _storyController, victory), "duel post-battle beats");
}

void DebugGameplayScreen::_pop(bool victory) { _closeDuel(RouteResult(victory)); }

void DebugGameplayScreen::_closeDuel(std::any answer) {
  // A screen that was left waits hidden for its deletion; the route on top is another's.
  if (_duelClosed || !isVisible()) return;
  // Without a navigator the duel is not marked closed, so a later attempt can still succeed.
  Navigator* navigator = findNavigator(this);
  if (navigator == nullptr) return;
  // Marked before the pop so that anything the pop triggers cannot close a second route. The timer
  // is cancelled because the player may press Back during the delay after game over.
  _duelClosed = true;
  _popTimer.cancel();
  navigator->pop(std::move(answer));
}

// --- Buttons and messages --------------------------------------------------------------------------

void DebugGameplayScreen::newGame() {
  // Raised before the teardown, so a start still waiting finds a different number when it resumes
  // and does not install its results over the new match.
  ++_generation;
  _disposeMatch();
  _tasks.spawn(_startGame(_generation), "debug gameplay start");
}

void DebugGameplayScreen::retry() { newGame(); }

void DebugGameplayScreen::backToMenu() {
  if (!_options.popOnGameOver) {
    toMainMenu(this);
    return;
  }
  // A duel goes back to the screen that opened it, never past it: with its outcome once the match
  // has ended, with nothing (a loss to the world) while it still runs.
  const GameState* state = _controller != nullptr ? _controller->gameState() : nullptr;
  if (state != nullptr && state->phase == GamePhase::gameOver) {
    _closeDuel(RouteResult(isHumanVictory(*_controller)));
    return;
  }
  _closeDuel(RouteResult());
}

void DebugGameplayScreen::_showError(const std::string& text) {
  _notice->showMessage(QString::fromStdString(text), QColor::fromRgba(material::kRed700), kNoticeMs);
}

// Works at any stage of a start, because each part is checked before use; the error page's Retry
// can come here with no controller or view at all.
void DebugGameplayScreen::_disposeMatch() {
  if (_storyBridge) _storyBridge->detach();
  if (_dialogueOverlay != nullptr) _dialogueOverlay->dispose();
  if (_storyController) _storyController->dispose();
  // The listener and both callbacks are dropped before the controller is disposed of, so a
  // notification sent during disposal cannot rebuild the screen around a half-dismantled match.
  _controllerListener = {};
  if (_controller) {
    _controller->onError = {};
    _controller->onStateChanged = {};
    _controller->dispose();
  }
  if (_matchView != nullptr) {
    _matchView->dispose();
    // New Game can be pressed on a button inside this very view, so it is hidden at once but
    // deleted later by the event loop; deleting it here would destroy the button while its handler
    // is still running.
    _matchView->hide();
    _matchView->deleteLater();
    _matchView = nullptr;
  }
  // The shared pointers are released only after everything has been detached and disposed of. A
  // wait for post-battle beats may still hold its own reference to the story controller.
  _storyBridge.reset();
  _storyController.reset();
  _controller.reset();
  _setupAnnounced = false;
}

// --- Views -----------------------------------------------------------------------------------------

QString DebugGameplayScreen::titleText() const { return _topBar->isHidden() ? QString() : _topBar->title(); }

MatchScreenView* DebugGameplayScreen::matchView() const { return _matchView; }

DebugGameplayActionPanel* DebugGameplayScreen::actionPanel() const { return _actionPanel; }

DialogueOverlay* DebugGameplayScreen::dialogueOverlay() const { return _dialogueOverlay; }

QString DebugGameplayScreen::statusText() const { return _status->text(); }

QString DebugGameplayScreen::errorViewText() const { return _errorLabel->text(); }

void DebugGameplayScreen::_rebuild() {
  ++_rebuilds;
  // Loading is also the fallback: with no error and either no controller or one still loading, no
  // branch below changes it. The loading flag outranks an error, and an error of the start
  // outranks the controller's state.
  View next = View::loading;
  if (_loading)
    next = View::loading;
  else if (_errorText)
    next = View::error;
  else if (_controller != nullptr && !_controller->isLoading)
    next = _controller->errorMessage ? View::error : View::match;
  _view = next;

  switch (next) {
    case View::loading:
      _topBar->setTitle(QStringLiteral("Debug Gameplay"));
      _topBar->show();
      _status->setText(_controller != nullptr ? QString::fromStdString(_controller->statusMessage)
                                              : QStringLiteral("Loading..."));
      _pages->setCurrentWidget(_loadingPage);
      break;
    case View::error: {
      _topBar->setTitle(QStringLiteral("Debug Gameplay - Error"));
      _topBar->show();
      std::string text = "Unknown error";
      // The screen's own error comes first, because it can explain a failed start for which no
      // controller exists.
      if (_errorText)
        text = *_errorText;
      else if (_controller != nullptr && _controller->errorMessage)
        text = *_controller->errorMessage;
      _errorLabel->setText(QString::fromStdString(text));
      _pages->setCurrentWidget(_errorPage);
      break;
    }
    case View::match:
      _topBar->hide();
      _showMatchView();
      break;
  }
}

void DebugGameplayScreen::_showMatchView() {
  // Rebuilds are frequent, so the view is kept as long as it belongs to the current controller.
  // Comparing addresses is enough to notice that a new match has taken its place.
  if (_matchView != nullptr && &_matchView->controller() == _controller.get()) {
    _pages->setCurrentWidget(_matchView);
    return;
  }
  // Holds a shared reference to the controller rather than reading the member, so a panel is built
  // for this view's match even if the member has since changed.
  ActionPanelBuilder builder = [this, controller = _controller](const ActionPanelRequest& request) -> QWidget* {
    auto* panel = new DebugGameplayActionPanel(
        *controller, _context.frames, [this] { newGame(); }, [this] { backToMenu(); }, request.parent);
    panel->resize(request.size);
    // The panel reads the controller only when refreshed, so without this connection its buttons
    // and status would stay as they were when it was built.
    connect(&request.body, &UnifiedGameScreenBody::controllerChanged, panel, &DebugGameplayActionPanel::refresh);
    _actionPanel = panel;
    return panel;
  };
  MatchScreenBodyOptions options;
  options.onNewGame = [this] { newGame(); };
  options.onBack = [this] { backToMenu(); };
  auto* view = new MatchScreenView(*_controller,
                                   MatchScreenViewServices{.frames = _context.frames,
                                                           .settings = _context.settings,
                                                           .notices = _notice,
                                                           .buildLocalAvatar = localAvatarBuilder(_context.frames)},
                                   std::move(builder), std::move(options), _pages);
  view->setObjectName(QStringLiteral("debugGameplayMatchView"));
  // The view works on a plain reference to the controller and is deleted late, after the screen
  // has let go of its own pointer. The keeper is therefore given a shared pointer of its own,
  // along with the view.
  new ControllerKeeper(_controller, view);
  // A duel's battle and post-battle beats show over the board, which keeps its clicks around them.
  if (_storyController != nullptr)
    _dialogueOverlay = new DialogueOverlay(*_storyController, _context.frames, false, view);
  _matchView = view;
  _pages->addWidget(view);
  _pages->setCurrentWidget(view);
  // The notice is a sibling of the page stack; raising it keeps messages drawn above the board.
  _notice->raise();
}

QWidget* DebugGameplayScreen::_buildLoadingPage() {
  auto* page = new HostLoadingView(_context.frames, _pages);
  // The label belongs to the page; the screen keeps a plain pointer to it, valid as long as the
  // page, so each rebuild can write the controller's status there.
  _status = page->statusLabel();
  return page;
}

QWidget* DebugGameplayScreen::_buildErrorPage() {
  auto* page = new HostMessageView({.primary = QStringLiteral("Retry"),
                                    .primaryIcon = "refresh",
                                    .primaryColor = QColor::fromRgba(material::kBlue700),
                                    .secondary = QStringLiteral("Back to Menu")},
                                   _pages);
  page->setObjectName(QStringLiteral("errorView"));
  page->setIcon("error", QColor::fromRgba(material::kRed));
  page->textLabel()->setObjectName(QStringLiteral("errorText"));
  // The label and buttons are borrowed from the page in the same way. The error text is filled in
  // by the rebuild, not here.
  _errorLabel = page->textLabel();
  _retry = page->primaryButton();
  _errorBack = page->secondaryButton();
  connect(_retry, &TapArea::tapped, this, [this] { retry(); });
  connect(_errorBack, &TapArea::tapped, this, [this] { backToMenu(); });
  return page;
}

}  // namespace zv
