#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/random/random.h"
#include "game/ai/ai_personality.h"
#include "game/unified/game_mode_config.h"
#include "match_setup/ai_vs_ai_setup.h"
#include "models/card_model.h"

class QStackedWidget;

namespace zv {

class AIvsAIControlPanel;
class AIvsAISetupPage;
class AfterFrameQueue;
class FullscreenAware;
class HostLoadingView;
class HostMessageView;
class HostTopBar;
class MatchScreenView;
class RouteTable;
class SnackBar;
class UnifiedGameController;
struct ScreenContext;

// Where the spectator's host finds its opponents and cards and how it builds its match controller:
// the game's personality files, database and catalogue in the game, fixtures in tests.
struct AIvsAISources {
  // The enabled personalities in catalogue order, once the catalogue is loaded; may raise.
  std::function<Task<std::vector<AIPersonalityRef>>()> enabledPersonalities;
  // The whole catalogue, after the card files were loaded into it again.
  std::function<Task<std::vector<CardRef>>()> cardPool;
  // A controller over the configuration on the screen's scheduler; the screen owns it.
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // Readies the controller just built with the card pool: the controller's own `initialize`.
  std::function<Task<void>(UnifiedGameController& controller, std::vector<CardRef> cards)> initialize;

  static AIvsAISources shipped(Scheduler& scheduler);
};

// The match between two computer opponents, watched by a spectator: a setup page for both sides'
// personalities, the game speed, auto-restart and the spectator's vision, then the match screen
// with the spectator's side panel. Matches may follow one another by themselves, every process-log
// line of a match goes, time-stamped, into its battle log, and the build can preset the choices and
// start the first match without any input.
class AIvsAIUnifiedScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/ai-vs-ai";
  static constexpr std::string_view kLogTag = "[AIvsAI]";
  static constexpr std::int64_t kNoticeMs = 3000;

  enum class View { loading, setup, error, match };

  // Sources left unset are the game's own.
  explicit AIvsAIUnifiedScreen(ScreenContext& context, AIvsAISources sources = {}, QWidget* parent = nullptr);
  AIvsAIUnifiedScreen(const AIvsAIUnifiedScreen&) = delete;  // its controller and tasks point at it
  AIvsAIUnifiedScreen& operator=(const AIvsAIUnifiedScreen&) = delete;
  // Disposes of the match controller (its countdown with it) and stops following the settings.
  ~AIvsAIUnifiedScreen() override;

  // Adds "/ai-vs-ai", which takes no argument.
  static void registerRoute(RouteTable& routes, ScreenContext& context);

  // --- The spectator's choices and buttons ---
  void setPersonality(Player side, AIPersonalityRef personality);
  void setRandom(Player side, bool random);
  void setGameSpeed(double speed);
  void setAutoRestart(bool on);
  void setVisionMode(SpectatorVisionMode mode);
  // START BATTLE: a match with the choices, unless a side has no personality.
  void startBattle();
  // The panel's New Game and the banner's RESTART: back to the setup page, the choices kept.
  void newGame();
  // The error view's Retry: the failed match goes, a new one starts with the choices.
  void retry();
  void backToMenu();
  // The top bar's back arrow and Escape outside the match: back to the screen the host was opened
  // from, or to the main menu when it was the first.
  void back();

  // --- What the screen shows ---
  View view() const { return _view; }
  const AIvsAIChoices& choices() const { return _choices; }
  UnifiedGameController* controller() const { return _controller.get(); }
  QString titleText() const;
  QString statusText() const;
  QString errorViewText() const;
  AIvsAISetupPage* setupPage() const { return _setupPage; }
  HostMessageView* errorView() const { return _errorPage; }
  MatchScreenView* matchView() const;
  AIvsAIControlPanel* controlPanel() const;
  SnackBar* notice() const { return _notice; }
  // The personalities the last match was played by.
  const AIPersonalityRef& lastPlayer1() const { return _lastPlayer1; }
  const AIPersonalityRef& lastPlayer2() const { return _lastPlayer2; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Task<void> _loadPersonalities();
  // Builds the match's controller and runs its start steps without waiting for them.
  void _startGame();
  Task<void> _runStartSteps(std::shared_ptr<UnifiedGameController> controller);
  void _autoRestartGame();
  // The vision the spectator switched to during the match stays the choice.
  void _keepVisionMode();
  void _disposeMatch();
  void _showError(const std::string& text);
  void _rebuild();
  void _showMatchView();

  ScreenContext& _context;
  AIvsAISources _sources;
  Random _random;
  AIvsAIChoices _choices;
  bool _loadingPersonalities = true;
  bool _setupShown = true;
  std::shared_ptr<UnifiedGameController> _controller;
  // The held match has had the spectator's vision applied.
  bool _visionApplied = false;
  AIPersonalityRef _lastPlayer1;
  AIPersonalityRef _lastPlayer2;
  AIvsAILogCapture _capture;
  View _view = View::loading;

  HostTopBar* _topBar = nullptr;
  QStackedWidget* _pages = nullptr;
  HostLoadingView* _loadingPage = nullptr;
  AIvsAISetupPage* _setupPage = nullptr;
  HostMessageView* _errorPage = nullptr;
  QPointer<MatchScreenView> _matchView;
  QPointer<AIvsAIControlPanel> _controlPanel;
  SnackBar* _notice = nullptr;

  std::unique_ptr<FullscreenAware> _fullscreen;
  std::unique_ptr<AfterFrameQueue> _afterFrame;
  Subscription _controllerListener;
  TaskScope _tasks;
  // Tells a step posted for later whether the screen still exists.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zv
