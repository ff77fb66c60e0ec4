#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/scheduler.h"
#include "game/story/stage/scene_layout.h"
#include "game/story/story_controller.h"
#include "game/story/story_script.h"
#include "game/story/story_state.h"

namespace zv {

// The place word of a story character, in any case: "left", "right", "farleft" or "far_left",
// "farright" or "far_right"; anything else stands in the centre.
CharacterPosition parseStoryPosition(std::string_view word);

// A character on the story stage as the character layer draws it: its place parsed, speaking when
// it is `speaker`, neither entering nor leaving, at its own size.
CharacterDisplayConfig stageConfigOf(const CharacterState& character, const std::optional<std::string>& speaker);

// The illustration the story shows in front of its scene.
struct StoryIllustrationState {
  std::optional<std::string> path{};
  std::optional<std::string> caption{};
  std::string position = "center";
  double scale = 1.0;
  std::string transition = "fade";
  bool visible = false;
  bool operator==(const StoryIllustrationState&) const = default;
};

// The END TURN button's cyan glow at pulse value v (0 to 1).
struct EndTurnGlow {
  double opacity = 0;
  double spread = 0;
  double blur = 0;
  static EndTurnGlow at(double v);
};

// What the story's playback asks of the screen that hosts it.
struct StoryGameplayHooks {
  // Something the screen shows changed.
  std::function<void()> changed;
  // The story state changed and is to be saved (a debounced autosave).
  std::function<void(const StoryState& state)> saveState;
  // The episode ended; called once per visit.
  std::function<void(const StoryEpisode& episode, bool victory)> episodeComplete;
  // A battle scene's match is to start.
  std::function<void(const StoryScene& scene)> startBattle;
  // The story asked for champion placement: the match is to be shown afresh.
  std::function<void()> refreshMatch;
};

// One visit of the story gameplay screen without its widgets: what the story engine's callbacks
// have put on the stage (background, characters, illustration, question), the tutorial's
// highlights with the END TURN glow and its 4 s timer, the battle flags and the debug panel's
// lines. Once the screen has closed nothing changes it any more.
class StoryGameplayState {
 public:
  static constexpr std::string_view kLogTag = "[StoryGameplay]";
  static constexpr std::int64_t kEndTurnPulseMs = 800;
  static constexpr std::int64_t kEndTurnGlowMs = 4000;
  // The match screen regions a highlight may name.
  static constexpr std::string_view kPanelTargets[] = {"infoPanel", "gameBoard", "playerPanel", "handArea",
                                                       "actionPanel"};

  explicit StoryGameplayState(Scheduler& scheduler);
  StoryGameplayState(const StoryGameplayState&) = delete;  // its timer and the story's slots point at it
  StoryGameplayState& operator=(const StoryGameplayState&) = delete;

  // Fills the story controller's ten slots with this visit's handlers. The controller and the
  // hooks outlive the visit or are dropped with `close`.
  void wire(StoryController& controller, StoryGameplayHooks hooks);
  // The screen has closed: the glow stops, the slots are emptied and every later call changes nothing.
  void close();
  bool isShown() const { return !_closed; }

  // --- The slots' work, public for the suites ---
  void showBackground(const std::string& background);
  void storyStateChanged();
  void episodeCompleted(const StoryEpisode& episode, bool victory);
  void battleSceneReady(const StoryScene& scene);
  void storyAction(const std::string& action, const std::optional<Json>& params);
  void showIllustration(std::optional<std::string> path, std::optional<std::string> caption, std::string position,
                        double scale, std::string transition, bool visible);
  void characterChanged(const std::string& name, const std::string& expression, const std::string& position,
                        bool visible);
  void gamePaused(bool paused);
  void askQuestion(const StoryBeat& beat);
  void highlight(const std::string& target, bool active);
  void setEndTurnHighlight(bool active);
  // The question's answer goes to the story, and the question leaves the stage.
  void answerQuestion(std::string answer);

  // --- A battle's course ---
  // A later battle scene that became ready while the last battle was still being reported; the
  // screen starts it once that match is gone, unless the episode has ended meanwhile.
  std::optional<StoryScene> takeHeldBattleScene();

  // --- What the screen shows ---
  // The characters as the character layer takes them, the speaker of the beat on show speaking.
  StageCharacters stageCharacters() const;
  std::optional<std::string> activeSpeaker() const;
  // The debug panel's lines, top to bottom.
  std::vector<std::string> debugLines() const;
  EndTurnGlow endTurnGlow() const { return EndTurnGlow::at(endTurnPulse.value()); }
  bool isEndTurnGlowTimerRunning() const { return _endTurnTimer.isActive(); }

  bool isLoading = true;
  std::optional<std::string> error;
  std::optional<std::string> background;
  StoryCharacterMap characters;
  bool battleInProgress = false;
  bool battleCompleted = false;
  bool episodeCompleteHandled = false;
  bool endTurnHighlighted = false;
  AnimationDriver endTurnPulse;
  std::optional<std::string> highlightedPanel;
  bool playerFlowHighlighted = false;
  StoryIllustrationState illustration;
  std::optional<StoryBeat> pendingQuestion;
  bool playerFlowReapplied = false;
  bool opponentFlowReapplied = false;
  std::optional<StoryScene> heldBattleScene;
  // The scene of the battle in progress: the story may report it ready again while its match runs.
  std::optional<std::string> battleSceneId;

 private:
  void _changed();

  Scheduler& _scheduler;
  StoryController* _controller = nullptr;
  StoryGameplayHooks _hooks;
  Timer _endTurnTimer;
  bool _closed = false;
};

}  // namespace zv
