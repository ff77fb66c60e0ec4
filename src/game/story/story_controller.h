#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/change_notifier.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "game/story/story_event.h"
#include "game/story/story_script.h"
#include "game/story/story_state.h"
#include "game/story/story_variables.h"

namespace zv {

// One character on screen during a story scene.
struct CharacterState {
  std::string name;
  std::string expression;
  std::string position;
  bool visible = true;

  // The same character in the same place with a new expression, shown.
  CharacterState copyWith(std::string newExpression) const { return {name, std::move(newExpression), position, true}; }
  bool operator==(const CharacterState&) const = default;
};

using StoryBeatList = std::vector<StoryBeat>;
using StoryBeatQueue = std::shared_ptr<const StoryBeatList>;
using StoryCharacterMap = tsl::ordered_map<std::string, CharacterState>;

// What a copy of a playback state replaces; everything left out is kept, so nothing can be set
// back to none.
struct StoryPlaybackChanges {
  const StoryScene* currentScene = nullptr;
  std::optional<std::size_t> sceneIndex{};
  std::optional<std::size_t> beatIndex{};
  StoryBeatQueue beatQueue{};
  std::optional<bool> isWaitingForAction{};
  std::optional<std::string> waitingForActionType{};
  std::optional<StoryTextSet> activeHighlights{};
  std::optional<std::string> currentBackground{};
  std::optional<StoryCharacterMap> visibleCharacters{};
};

// Where playback of an episode stands. An immutable value: the controller replaces it through
// copyWith and never changes a collection in place. The scene points into the episode, which the
// state keeps alive; the beat queue is shared with the script until battle beats are inserted.
struct StoryPlaybackState {
  std::shared_ptr<const StoryEpisode> episode;
  const StoryScene* currentScene = nullptr;
  std::size_t sceneIndex = 0;
  std::size_t beatIndex = 0;
  StoryBeatQueue beatQueue;
  bool isWaitingForAction = false;
  std::optional<std::string> waitingForActionType{};
  StoryTextSet activeHighlights{};
  std::optional<std::string> currentBackground{};
  StoryCharacterMap visibleCharacters{};

  using Changes = StoryPlaybackChanges;
  StoryPlaybackState copyWith(const Changes& changes) const;
  const StoryBeatList& beats() const { return *beatQueue; }
};

// Plays one story episode: walks its scenes' beats, waits where a beat needs the player, hands a
// battle scene to its host, plays the post-battle beats for the result and reports the end of the
// episode. During a battle it buffers match events until the battle screen is ready and plays the
// battle beats whose triggers they fire, one sequence at a time. It keeps the story progress the
// beats change and reports every change through `onStateChanged`, so the host can save it.
//
// Everything runs on one scheduler thread. A completed wait resumes the beat that waits on a later
// step, never inside the call that completed it. The host owns the controller, keeps it alive
// while a task it returned runs, and disposes of it with its screen.
class StoryController : public ChangeNotifier {
 public:
  static constexpr std::int64_t kInputLockMs = 1500;
  static constexpr std::int64_t kDefaultEmoteMs = 1500;
  static constexpr std::int64_t kDefaultFocusMs = 1500;
  static constexpr std::int64_t kDefaultCommentaryMs = 2000;

  StoryController(Scheduler& scheduler, StoryVariablesCatalog& variables);
  StoryController(const StoryController&) = delete;  // its waits and timers point back at it
  StoryController& operator=(const StoryController&) = delete;
  ~StoryController() override;

  // --- The host's slots; an empty slot is skipped. ---
  std::function<void(const std::string& name, const std::string& expression, const std::string& position, bool visible)>
      onCharacterChanged;
  std::function<void(const std::string& background)> onBackgroundChanged;
  std::function<void(const std::string& target, const std::optional<std::string>& filter, bool on)> onHighlight;
  std::function<void(const std::string& path, const std::optional<std::string>& caption, const std::string& position,
                     double scale, const std::string& transition, bool show)>
      onIllustration;
  // An action or effect beat; the beat loop waits for the returned future.
  std::function<Future<void>(const std::string& action, const std::optional<Json>& params)> onAction;
  std::function<void(bool paused)> onGamePause;
  // A battle scene's beats are done and its result is awaited: the host starts the match.
  std::function<void(const StoryScene& scene)> onSceneComplete;
  std::function<void(const StoryEpisode& episode, bool victory)> onEpisodeComplete;
  std::function<void()> onStateChanged;
  std::function<void(const StoryBeat& beat)> onQuestion;

  // --- State the host and the views read. ---
  const StoryState& storyState() const { return _storyState; }
  // The host replaces the progress with the loaded one before loadEpisode; reports nothing.
  void setStoryState(StoryState state) { _storyState = std::move(state); }
  const std::optional<StoryPlaybackState>& playbackState() const { return _playbackState; }
  bool isPlaying() const { return _isPlaying; }
  bool isWaitingForInput() const { return _isWaitingForInput; }
  bool battleCompleted() const { return _battleCompleted; }
  bool isFastForwarding() const { return _isFastForwarding; }
  const StoryTextSet& preCompletedActions() const { return _preCompletedActions; }
  const std::optional<std::int64_t>& inputLockedUntil() const { return _inputLockedUntil; }
  bool isGameFlowPaused() const { return _isGameFlowPaused; }
  // Present while a battle-beat sequence plays; it completes when the sequence has ended.
  const std::optional<Completer<void>>& sequenceCompleter() const { return _sequenceCompleter; }
  const std::vector<BattleBeat>& pendingBattleBeats() const { return _pendingBattleBeats; }
  bool firstBloodSent() const { return _firstBloodSent; }
  bool isBattleUiReady() const { return _isBattleUiReady; }
  const std::vector<StoryGameEvent>& bufferedEvents() const { return _bufferedEvents; }

  // The beat in progress; null when nothing is loaded or the queue is used up. Valid until the
  // playback state next changes.
  const StoryBeat* currentBeat() const;
  // Whether the match's input is locked by a battle-beat sequence that paused the game flow.
  bool isStoryInputLocked() const;

  // --- Flow. ---
  // Places playback on the episode's first scene and first beat; an episode without scenes is
  // refused with a log line and nothing changes.
  void loadEpisode(std::shared_ptr<const StoryEpisode> episode);
  void loadEpisode(StoryEpisode episode);
  // Seeds the variables' defaults and plays; completes when the episode has ended, when a battle
  // scene waits for its result, or when playback was stopped.
  Task<void> startPlayback();
  // The current battle scene's match ended: plays the post-battle beats for the result, then
  // moves on. Waits first for a battle-beat sequence that is still playing.
  Task<void> onBattleComplete(bool victory);
  // A battle's result flags and variable changes; blank entries are skipped.
  void applyBattleRewards(const std::vector<std::string>& flags, const std::vector<std::string>& setVars);
  // Ends playback: every pending wait is released without applying anything, every timer cancelled.
  void stopPlayback();
  void dispose();

  // A match is attached: action beats from now on act on it through these hooks, before the host
  // hears of them. Never cleared, so post-battle beats still reach the bridge while its host keeps it.
  void setGameHooks(std::weak_ptr<StoryGameHooks> hooks);
  const std::optional<StoryActionExecutor>& actionExecutor() const { return _actionExecutor; }

  // --- The player's input. Each does nothing unless its wait is pending. ---
  void advanceDialogue();
  // An index outside the shown choice beat's choices is ignored and the choice stays.
  void selectChoice(int index);
  void submitQuestion(std::string answer);
  // Ends a dialogue whose dismissOnAction names the action the player just performed.
  void onPlayerActionPerformed(const std::string& action);

  // --- The match. ---
  // Ends the waitForAction beat that waits for it, or records it for the one that will, skipping
  // the dialogue in between.
  void onActionPerformed(const std::string& action);
  void onGameEvent(const StoryGameEvent& event);
  // The battle screen is ready: events held until now are handled in arrival order.
  void markBattleUiReady();

 private:
  struct ReleasableWait {
    Completer<void> completer;
    Timer timer;
  };

  void _notify();
  void _commitState(StoryState state);
  void _replacePlayback(const StoryPlaybackChanges& changes);

  Task<void> _runPlayback();
  Task<void> _processBeat(StoryBeat beat);
  StoryBeatQueue _getSceneBeats(const StoryScene& scene) const;
  // Scene completion; true when the next scene is loaded and the loop goes on.
  bool _handleSceneComplete();
  bool _advanceToNextScene();
  void _handleEpisodeComplete(bool victory);
  void _seedVariableDefaults();

  Task<void> _processDialogue(StoryBeat beat, bool narrator);
  Task<void> _processChoice(StoryBeat beat);
  Task<void> _processQuestion(StoryBeat beat);
  Task<void> _processAction(StoryBeat beat);
  Task<void> _runStoryAction(StoryActionExecutor executor, StoryBeat beat, Completer<void> done);
  Task<void> _processEffect(StoryBeat beat);
  void _processHighlight(const StoryBeat& beat);
  Task<void> _processWaitForAction(StoryBeat beat);
  void _processSceneTransition(const StoryBeat& beat);
  void _processCharacterEnter(const StoryBeat& beat);
  void _processCharacterExit(const StoryBeat& beat);
  Task<void> _processIllustration(StoryBeat beat);
  void _updateCharacterExpression(const std::string& name, const std::string& expression);
  void _clearHighlights();

  // A timer wait that stopPlayback releases.
  Task<void> _waitMs(std::int64_t ms);
  // The host's completion, released by stopPlayback too.
  Task<void> _waitForHost(Future<void> future);
  void _finishWait(std::uint64_t id);
  void _releaseWaits();

  void _checkBattleBeatsForEvent(const StoryGameEvent& event);
  void _queueBattleBeats(const BattleBeat& battleBeat);
  Task<void> _runBattleBeatSequence(BattleBeat battleBeat);
  void _onBattleBeatSequenceComplete(const BattleBeat& battleBeat);

  bool _isPending(const std::optional<Completer<void>>& wait) const { return wait && !wait->isCompleted(); }

  Scheduler& _scheduler;
  StoryVariablesCatalog& _variables;

  StoryState _storyState;
  std::optional<StoryPlaybackState> _playbackState;
  bool _isPlaying = false;
  bool _isWaitingForInput = false;
  bool _battleCompleted = false;
  // The result of the battle whose post-battle beats play, for an episode that ends on them.
  bool _battleVictory = true;
  std::optional<Completer<void>> _dialogueCompleter;
  std::optional<Completer<int>> _choiceCompleter;
  std::size_t _choiceCount = 0;
  std::optional<Completer<void>> _actionCompleter;
  std::optional<Completer<std::string>> _questionCompleter;
  StoryTextSet _preCompletedActions;
  bool _isFastForwarding = false;
  std::optional<std::int64_t> _inputLockedUntil;
  bool _isGameFlowPaused = false;
  // A forced battle beat that paused the game flow joined the running loop; the sequence that
  // loop belongs to ends the pause.
  bool _joinedPause = false;
  std::optional<Completer<void>> _sequenceCompleter;
  std::vector<BattleBeat> _pendingBattleBeats;
  bool _firstBloodSent = false;
  bool _isBattleUiReady = false;
  std::vector<StoryGameEvent> _bufferedEvents;
  bool _disposed = false;

  // Advanced by stopPlayback: a step resumed after a stop sees a new generation and ends.
  std::uint64_t _generation = 0;
  Timer _autoAdvanceTimer;
  std::map<std::uint64_t, ReleasableWait> _waits;
  std::uint64_t _nextWaitId = 1;
  std::optional<StoryActionExecutor> _actionExecutor;
  // Last, so that battle-beat sequences and story actions end before the state they use goes.
  TaskScope _sequences;
  TaskScope _actions;
};

}  // namespace zv
