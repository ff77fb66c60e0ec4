#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/ai/ai_personality.h"
#include "game/story/session/story_gameplay_state.h"
#include "game/story/story_script.h"
#include "game/unified/game_mode_config.h"
#include "models/card_model.h"
#include "navigation/page_route.h"
#include "scenarios/definitions/scenario_base.h"

class QLabel;

namespace zv {

class BackgroundLayer;
class CharacterLayer;
class ConfirmDialog;
class DialogueOverlay;
class HostPanelButton;
class IllustrationOverlay;
class MatchScreenView;
class QuestionOverlay;
class SnackBar;
class StoryBattleActionPanel;
class StoryController;
class StoryGameBridge;
class UnifiedGameController;
struct ScreenContext;

// Where the story screen finds its episode, cards, opponents and prepared battles, and how it
// builds a battle's match controller: the game's own in the game, fixtures in tests.
struct StoryGameplaySources {
  std::function<Task<std::shared_ptr<const StoryEpisode>>(std::string episodeId)> loadEpisode;
  // The whole catalogue, read once per visit.
  std::function<Task<std::vector<CardRef>>()> cardPool;
  // The personality of that id once the catalogue is loaded; null when it lacks it.
  std::function<Task<AIPersonalityRef>(std::string personalityId)> personality;
  // Rereads the battle files of the scenario library.
  std::function<Task<void>()> reloadBattles;
  std::function<std::shared_ptr<UnifiedGameController>(GameModeConfig config)> makeController;
  std::function<Task<void>(UnifiedGameController& controller, std::vector<CardRef> cards)> initialize;

  static StoryGameplaySources shipped(Scheduler& scheduler);
};

// Plays one story episode from its first scene to its end: the scene's background, characters,
// illustration and lines in the dialogue layer, and a battle scene's match with the story's lines
// over it in the battle layer, its result reported back to the story. The episode's end is saved
// to the story progress and announced in a dialog; every exit leads to the main menu. The screen
// has no route of its own: the story menus open it over themselves with an episode id.
class StoryGameplayScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kLogTag = StoryGameplayState::kLogTag;
  static constexpr int kDebugPanelMargin = 8;
  static constexpr std::int64_t kIntroPollMs = 50;
  static constexpr int kIntroPollRounds = 10;
  static constexpr std::int64_t kIntroSettleMs = 200;
  static constexpr std::int64_t kNoticeMs = 3000;

  enum class View { loading, error, dialogue, battle };

  // Sources left unset are the game's own.
  StoryGameplayScreen(ScreenContext& context, std::string episodeId, bool skipDialogue = false,
                      StoryGameplaySources sources = {}, QWidget* parent = nullptr);
  StoryGameplayScreen(const StoryGameplayScreen&) = delete;  // its controllers and tasks point at it
  StoryGameplayScreen& operator=(const StoryGameplayScreen&) = delete;
  // Saves the story at once, then disposes of the story controller and of a running match.
  ~StoryGameplayScreen() override;

  // Opens the screen over the one that holds `from` (or in its place), with the game's sources.
  static std::optional<Future<RouteResult>> open(QWidget* from, ScreenContext& context, std::string episodeId,
                                                 bool skipDialogue = false, bool replace = false);

  // --- The player's ways out ---
  // The back arrow and "Exit Story": asks first.
  void showExitConfirmation();
  void toMainMenu();

  // --- What the screen shows ---
  View view() const { return _view; }
  const StoryGameplayState& visit() const { return _visit; }
  StoryGameplayState& visit() { return _visit; }
  StoryController& storyController() const { return *_story; }
  UnifiedGameController* battleController() const { return _battleController.get(); }
  StoryGameBridge* gameBridge() const { return _gameBridge.get(); }
  const ScenarioRef& battleScenario() const { return _battleScenario; }
  QString loadingText() const;
  QString errorText() const;
  HostPanelButton* errorBackButton() const { return _errorBack; }
  HostPanelButton* errorTitleBackButton() const { return _errorTitleBack; }
  HostPanelButton* backArrow() const { return _backArrow; }
  QStringList debugPanelLines() const;
  QRect debugPanelGeometry() const;
  BackgroundLayer* backgroundLayer() const { return _background; }
  // The layer on show: the dialogue layer's, or the battle layer's while it shows.
  CharacterLayer* characterLayer() const;
  IllustrationOverlay* illustrationOverlay() const;
  DialogueOverlay* dialogueOverlay() const;
  QuestionOverlay* questionOverlay() const { return _question; }
  MatchScreenView* matchView() const;
  StoryBattleActionPanel* actionPanel() const { return _actionPanel; }
  SnackBar* notice() const { return _notice; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Task<void> _loadEpisode();
  Task<void> _handleEpisodeComplete(StoryEpisode episode, bool victory);
  Task<void> _showCompletionDialog(StoryEpisode episode, bool victory);
  Task<void> _exitConfirmation();
  void _saveState(const StoryState& state);

  // --- Battles ---
  Task<void> _startBattle(StoryScene scene);
  void _applyBattleConfig(const BattleConfig& config);
  void _hookTurnStartForFlowOverride(const BattleConfig& config);
  Task<void> _waitForPreBattleIntroToFinish(std::shared_ptr<UnifiedGameController> controller);
  Task<void> _waitForIntroThenMarkReady();
  Task<void> _waitForIntroThenEmitSetup();
  void _checkGameOver();
  Task<void> _completeBattle(bool victory);
  void _endTurnPressed();
  void _disposeBattle();

  // --- Views ---
  void _refresh();
  void _buildLoadingPage();
  void _buildErrorPage();
  void _buildDialogueLayer();
  void _buildBattleLayer();
  void _dropBattleLayer();
  void _syncQuestion();
  void _syncLayers();
  void _placeDebugPanel();

  ScreenContext& _context;
  std::string _episodeId;
  bool _skipDialogue = false;
  StoryGameplaySources _sources;

  std::unique_ptr<StoryController> _story;
  StoryGameplayState _visit;
  std::vector<CardRef> _allCards;
  std::shared_ptr<UnifiedGameController> _battleController;
  std::shared_ptr<StoryGameBridge> _gameBridge;
  ScenarioRef _battleScenario;
  // The battle skip mode started while playback stayed on another scene: its result ends the episode.
  bool _skippedToBattle = false;
  View _view = View::loading;

  QWidget* _loadingPage = nullptr;
  QLabel* _loadingLabel = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _errorBack = nullptr;
  HostPanelButton* _errorTitleBack = nullptr;

  QWidget* _dialogueLayer = nullptr;
  BackgroundLayer* _background = nullptr;
  CharacterLayer* _characters = nullptr;
  IllustrationOverlay* _illustration = nullptr;
  DialogueOverlay* _dialogue = nullptr;
  HostPanelButton* _backArrow = nullptr;

  QPointer<QWidget> _battleLayer;
  QPointer<MatchScreenView> _matchView;
  QPointer<StoryBattleActionPanel> _actionPanel;
  QPointer<CharacterLayer> _battleCharacters;
  QPointer<IllustrationOverlay> _battleIllustration;
  QPointer<DialogueOverlay> _battleDialogue;

  QPointer<QuestionOverlay> _question;
  const StoryBeat* _questionBeat = nullptr;
  QLabel* _debugPanel = nullptr;
  SnackBar* _notice = nullptr;

  Subscription _settingsListener;
  Subscription _storyListener;
  Subscription _battleListener;
  TaskScope _tasks;
};

}  // namespace zv
