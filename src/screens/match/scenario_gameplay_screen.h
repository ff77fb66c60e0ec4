#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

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
#include "game/unified/game_mode_config.h"
#include "models/card_model.h"
#include "scenarios/definitions/scenario_base.h"

class QLabel;
class QStackedWidget;

namespace zv {

class FrameTicker;
class FullscreenAware;
class HostLoadingView;
class HostMessageView;
class HostPanelButton;
class HostTopBar;
class InlineActionLogWidget;
class MatchScreenView;
class SnackBar;
class TributeSelectionPanel;
class UnifiedGameController;
struct ScreenContext;

// Where the scenario host finds its cards and how it builds its match controller: the game's
// database and catalogue in the game, fixtures in tests.
struct ScenarioGameplaySources {
  // The catalogue after the card files were loaded into it, keeping the stored cards while the
  // card files' version is the stored one.
  std::function<Task<std::vector<CardRef>>()> cardPool;
  // A controller over the configuration on the screen's scheduler; the screen owns it.
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  // Builds the match and applies the scenario: the controller's own `initialize`.
  std::function<Task<void>(UnifiedGameController& controller, std::vector<CardRef> cards)> initialize;

  static ScenarioGameplaySources shipped(Scheduler& scheduler);
};

// The side panel of a scenario's match: the scenario's name, the turn, Sun or Moon, whose phase,
// END TURN in the person's main phase, the match log, Restart and Back to Scenarios. While a
// tribute summon waits for its sacrifices the compact tribute panel takes its place. Every
// `refresh` reads the controller again.
class ScenarioActionPanel final : public QWidget {
  Q_OBJECT

 public:
  // The controller and the frame ticker outlive the panel.
  ScenarioActionPanel(UnifiedGameController& controller, FrameTicker& frames, QString scenarioName,
                      std::function<void()> onRestart, std::function<void()> onBack, QWidget* parent = nullptr);

  void refresh();

  bool isShowingTribute() const;
  QString nameText() const;
  QString turnText() const;
  QString sunMoonText() const;
  QString phaseText() const;
  QColor sunMoonColor() const;
  QColor whoseColor() const;
  HostPanelButton* endTurnButton() const { return _endTurn; }
  InlineActionLogWidget* actionLog() const { return _log; }
  HostPanelButton* restartButton() const { return _restart; }
  HostPanelButton* backButton() const { return _back; }
  TributeSelectionPanel* tributePanel() const { return _tribute; }
  QWidget* actionColumn() const { return _actionColumn; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  UnifiedGameController& _controller;
  std::function<void()> _onRestart;
  std::function<void()> _onBack;
  QWidget* _actionColumn = nullptr;
  QLabel* _name = nullptr;
  QLabel* _turn = nullptr;
  QLabel* _sunMoon = nullptr;
  QColor _sunMoonColor;
  QLabel* _whose = nullptr;
  QLabel* _phase = nullptr;
  QColor _whoseColor;
  HostPanelButton* _endTurn = nullptr;
  InlineActionLogWidget* _log = nullptr;
  HostPanelButton* _restart = nullptr;
  HostPanelButton* _back = nullptr;
  TributeSelectionPanel* _tribute = nullptr;
};

// One prepared position played as a match: the person is player 1, the computer player 2. It shows
// a loading view while the match is built, an error view when that failed, the match with the
// scenario's side panel, and at game over an end view that says whether the scenario was
// completed, each with Retry, which plays the scenario afresh, and the way back to the browser.
class ScenarioGameplayScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kLogTag = "[Scenario]";
  static constexpr std::int64_t kNoticeMs = 3000;

  enum class View { loading, error, end, match };

  // Sources left unset are the game's own.
  ScenarioGameplayScreen(ScreenContext& context, ScenarioRef scenario, ScenarioGameplaySources sources = {},
                         QWidget* parent = nullptr);
  ScenarioGameplayScreen(const ScenarioGameplayScreen&) = delete;  // its controller and tasks point at it
  ScenarioGameplayScreen& operator=(const ScenarioGameplayScreen&) = delete;
  // Disposes of the match controller and stops following the settings.
  ~ScenarioGameplayScreen() override;

  // The match description of a scenario: the person against the computer, no personality given.
  static GameModeConfig configFor(const ScenarioRef& scenario);

  // --- The player's buttons ---
  // The panel's Restart and the Retry of the end and error views: the running controller goes,
  // the scenario starts again from its start position.
  void restart();
  void back();

  // --- What the screen shows ---
  View view() const { return _view; }
  const ScenarioRef& scenario() const { return _scenario; }
  bool isLoading() const { return _loading; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  UnifiedGameController* controller() const { return _controller.get(); }
  QString titleText() const;
  std::optional<QColor> titleTint() const;
  QString statusText() const;
  HostMessageView* errorView() const { return _errorPage; }
  HostMessageView* endView() const { return _endPage; }
  MatchScreenView* matchView() const;
  ScenarioActionPanel* actionPanel() const;
  SnackBar* notice() const { return _notice; }
  // How often the controller was built since the screen was.
  int startCount() const { return _starts; }

 private:
  Task<void> _initializeScenario(std::uint64_t generation);
  void _disposeMatch();
  void _showError(const std::string& text);
  void _rebuild();
  void _showMatchView();
  void _showEndView();

  ScreenContext& _context;
  ScenarioRef _scenario;
  ScenarioGameplaySources _sources;

  std::shared_ptr<UnifiedGameController> _controller;
  bool _loading = true;
  std::optional<std::string> _errorText;
  std::uint64_t _generation = 0;
  int _starts = 0;
  View _view = View::loading;

  HostTopBar* _topBar = nullptr;
  QStackedWidget* _pages = nullptr;
  HostLoadingView* _loadingPage = nullptr;
  HostMessageView* _errorPage = nullptr;
  HostMessageView* _endPage = nullptr;
  QPointer<MatchScreenView> _matchView;
  QPointer<ScenarioActionPanel> _actionPanel;
  SnackBar* _notice = nullptr;

  std::unique_ptr<FullscreenAware> _fullscreen;
  Subscription _controllerListener;
  TaskScope _tasks;
};

}  // namespace zv
