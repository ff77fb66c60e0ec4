#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/random/random.h"
#include "data/saved_deck.h"
#include "game/ai/ai_personality.h"
#include "game/core/models/game_enums.h"
#include "game/story/story_script.h"
#include "game/unified/game_mode_config.h"
#include "match_setup/game_mode_selection.h"
#include "models/card_model.h"

class QLabel;
class QStackedWidget;

namespace zv {

class DebugGameplayActionPanel;
class DialogueOverlay;
class GameState;
class HostPanelButton;
class HostTopBar;
class MatchScreenView;
class RouteTable;
class SnackBar;
class StoryController;
class StoryGameBridge;
class UnifiedGameController;
struct ScreenContext;

// What the match host is opened with, fixed for the screen's life. The route gives only the
// selection; a world-map duel gives its own ready configuration, asks for the pop at game over and
// hands over the duel's story beats.
struct DebugGameplayOptions {
  // The game mode dialog's choices; none: a random opponent, side and deck.
  std::optional<GameModeSelection> selection{};
  // Used unchanged in place of the configuration built from the selection.
  std::optional<GameModeConfig> config{};
  // The screen closes itself after the match, handing back whether the human won.
  bool popOnGameOver = false;
  std::vector<BattleBeat> battleBeats{};
  std::optional<PostBattleBeats> postBattleBeats{};
};

// Where the host finds its card pool, saved decks and opponents, and how it builds its match
// controller: the game's database, catalogue and personality files in the game, fixtures in tests.
struct DebugGameplaySources {
  // The whole catalogue, after the card files were loaded into it.
  std::function<Task<std::vector<CardRef>>()> cardPool;
  // The saved deck of that id, none when there is none; a storage failure raises.
  std::function<Task<std::optional<SavedDeck>>(std::int64_t deckId)> deckById;
  // The enabled personalities in catalogue order, once the catalogue is loaded.
  std::function<Task<std::vector<AIPersonalityRef>>()> enabledPersonalities;
  // The name on the local player's row, the one the person's side carries; none without a row.
  std::function<Task<std::optional<std::string>>()> localPlayerName;
  // A controller over the configuration on the screen's scheduler; the screen owns it.
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // Readies the controller just built with the card pool: the controller's own `initialize`.
  std::function<Task<void>(UnifiedGameController& controller, std::vector<CardRef> cards)> initialize;

  static DebugGameplaySources shipped(Scheduler& scheduler);
};

// The parts of a saved deck that matched the card pool; an absent part is left to chance.
struct LoadedDeck {
  CardRef champion{};
  CardRef castle{};
  CardRef relic{};
  std::optional<std::vector<CardRef>> cards{};
};

// The match of a person against the computer: it loads the card pool and the opponents, works out
// the opponent, the person's side and deck, builds one match controller and shows the match screen
// with its own side panel; a duel's story beats play over the match. It shows a loading view while
// the match is built, an error view when that failed (with Retry), and the match itself.
class DebugGameplayScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/debug-gameplay";
  static constexpr std::string_view kLogTag = "[DebugGameplay]";
  // A duel without post-battle beats closes this long after its game over.
  static constexpr std::int64_t kPopDelayMs = 1400;
  static constexpr std::int64_t kNoticeMs = 3000;
  // Shown when the chosen saved deck cannot be read or breaks the deck rules.
  static constexpr std::string_view kDeckNotLoadedNotice =
      "Your saved deck could not be loaded — playing a random deck";

  enum class View { loading, error, match };

  // Sources left unset are the game's own.
  explicit DebugGameplayScreen(ScreenContext& context, DebugGameplayOptions options = {},
                               DebugGameplaySources sources = {}, QWidget* parent = nullptr);
  DebugGameplayScreen(const DebugGameplayScreen&) = delete;  // its controller and tasks point at it
  DebugGameplayScreen& operator=(const DebugGameplayScreen&) = delete;
  // Detaches the story bridge, disposes of the story controller, then of the match controller, and
  // stops following the layout settings.
  ~DebugGameplayScreen() override;

  // Adds "/debug-gameplay", whose argument is an optional `GameModeSelection`.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // --- The start's rules, public for the suites ---
  // The build's side text for a screen opened without a selection: "sun", "p1", "player1" are the
  // Sun, "moon", "p2", "player2" the Moon, anything else chance.
  static PlayerSide sideFromSetting(std::string_view text);
  // Matches the saved deck's ids against the pool, the first card of an id winning, and reports
  // each part found or missed.
  static LoadedDeck _resolveDeckData(const std::vector<CardRef>& cards, const SavedDeck& deck, std::string_view label,
                                     const std::optional<std::string>& castleOverrideId);
  // The duel's outcome for the human: the controller's winner side when it names one, else the
  // human's champion and castle standing while the opponent's champion or castle has fallen.
  static bool isHumanVictory(const UnifiedGameController& controller);
  // The fallen-side rule alone.
  static bool hasSideFallen(const GameState& state, Player player);

  // --- The player's buttons ---
  // Disposes of the running controller and starts again.
  void newGame();
  // The error view's Retry: the same.
  void retry();
  // The main menu; a duel goes back to what opened it instead.
  void backToMenu();

  // --- What the screen shows ---
  View view() const { return _view; }
  bool isLoading() const { return _loading; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  UnifiedGameController* controller() const { return _controller.get(); }
  StoryController* storyController() const { return _storyController.get(); }
  StoryGameBridge* storyBridge() const { return _storyBridge.get(); }
  const DebugGameplayOptions& options() const { return _options; }
  bool isPopScheduled() const { return _popScheduled; }
  // How often the screen has chosen its view since it was built.
  std::uint64_t rebuildCount() const { return _rebuilds; }
  QString titleText() const;
  QString statusText() const;
  QString errorViewText() const;
  HostPanelButton* retryButton() const { return _retry; }
  HostPanelButton* errorBackButton() const { return _errorBack; }
  MatchScreenView* matchView() const;
  DebugGameplayActionPanel* actionPanel() const;
  SnackBar* notice() const { return _notice; }
  // A duel's beats over the match, undimmed; null without beats.
  DialogueOverlay* dialogueOverlay() const;
  // The human player of the last start's side choice.
  std::optional<Player> chosenHumanPlayer() const { return _humanPlayer; }
  const AIPersonalityRef& chosenPersonality() const { return _personality; }

 private:
  Task<void> _startGame(std::uint64_t generation);
  Task<LoadedDeck> _loadDeckById(const std::vector<CardRef>& cards, std::int64_t deckId,
                                 std::optional<std::string> castleCardId);
  AIPersonalityRef _choosePersonality(const std::vector<AIPersonalityRef>& enabled);
  Player _chooseHumanPlayer();
  void _attachDuelBeats();
  // A duel's story hears that the set-up has begun, once per match, so its set-up waits stand
  // before the person places anything.
  void _announceSetup();
  void _maybePopOnGameOver();
  void _pop(bool victory);
  // Closes a duel's route with the answer, once.
  void _closeDuel(std::any answer);
  void _showError(const std::string& text);
  // Drops the story link, the story controller and the match controller, in that order.
  void _disposeMatch();
  void _rebuild();
  void _showMatchView();
  QWidget* _buildLoadingPage();
  QWidget* _buildErrorPage();

  ScreenContext& _context;
  DebugGameplayOptions _options;
  DebugGameplaySources _sources;
  Random _random;

  std::shared_ptr<UnifiedGameController> _controller;
  bool _loading = true;
  std::optional<std::string> _errorText;
  // Shared with the wait for the post-battle beats, which outlives a New Game.
  std::shared_ptr<StoryController> _storyController;
  std::shared_ptr<StoryGameBridge> _storyBridge;
  bool _popScheduled = false;
  bool _duelClosed = false;
  bool _setupAnnounced = false;
  std::optional<Player> _humanPlayer;
  AIPersonalityRef _personality;
  std::uint64_t _generation = 0;
  View _view = View::loading;
  std::uint64_t _rebuilds = 0;

  HostTopBar* _topBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _loadingPage = nullptr;
  QLabel* _status = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _retry = nullptr;
  HostPanelButton* _errorBack = nullptr;
  QPointer<MatchScreenView> _matchView;
  QPointer<DebugGameplayActionPanel> _actionPanel;
  QPointer<DialogueOverlay> _dialogueOverlay;
  SnackBar* _notice = nullptr;

  Subscription _settingsListener;
  Subscription _controllerListener;
  Timer _popTimer;
  TaskScope _tasks;
};

}  // namespace zv
