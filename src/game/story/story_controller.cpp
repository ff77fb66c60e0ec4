/*
 * Plays a story episode as coroutines on the scheduler: _runPlayback walks the current beat queue,
 * _processBeat handles one beat, and a beat that needs input suspends on a completer which the
 * player's or the match's calls complete. Playback state is replaced as a whole value, while
 * lasting progress lives in _storyState and is announced through onStateChanged. Match events are
 * compared with the battle scene's triggers, and the beats of a match are spliced into the same
 * queue. stopPlayback raises _generation before it releases the waits, so a step that wakes
 * afterwards sees the mismatch and leaves. An episode has to be loaded before startPlayback; a
 * battle scene then idles after its opening beats until onBattleComplete, with events buffered
 * until markBattleUiReady.
 */
#include "game/story/story_controller.h"

#include <algorithm>
#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/assets/safe_path.h"
#include "core/async/subscription.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "game/story/story_trigger.h"

namespace zv {

namespace {

constexpr std::string_view kStoryControllerTag = "[StoryController]";
constexpr std::size_t kFastForwardTextLength = 40;

// Waits for a future and resumes on a later scheduler step, so whoever completes a wait finishes
// its own step first: a forced battle beat inserts its beats while the beat it interrupted is
// still the one in progress. A coroutine destroyed while it waits is never resumed.
template <typename T>
class ResumeLater {
 public:
  ResumeLater(Scheduler& scheduler, Future<T> future) : _scheduler(scheduler), _future(std::move(future)) {}
  ResumeLater(const ResumeLater&) = delete;  // holds a registration on the future
  ResumeLater& operator=(const ResumeLater&) = delete;

  // A future that has already settled does not suspend at all, so the move to a later scheduler
  // step applies only to waits still open when co_await is reached.
  bool await_ready() const noexcept { return _future.isCompleted(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    // The awaiter lives in the coroutine's frame, so this flag dies with the frame. The posted
    // step holds only a weak reference: if the frame is destroyed between settling and that step,
    // lock() fails and the dangling handle is not resumed.
    _alive = std::make_shared<bool>(true);
    _settled = _future.onSettled([scheduler = &_scheduler, waiting, alive = std::weak_ptr<bool>(_alive)] {
      scheduler->post([waiting, alive] {
        if (alive.lock()) waiting.resume();
      });
    });
  }
  // An error on the future is thrown again inside the waiting coroutine, so a failed wait looks to
  // the beat like a failed call.
  T await_resume() {
    if (_future.hasError()) std::rethrow_exception(_future.error());
    if constexpr (!std::is_void_v<T>) return _future.value();
  }

 private:
  Scheduler& _scheduler;
  Future<T> _future;
  std::shared_ptr<bool> _alive;
  Subscription _settled;
};

// Copies of a completer share one state. The input methods rely on this: they complete a copy
// taken from a member field, and the future obtained here from the beat's own copy settles.
template <typename T>
ResumeLater<T> later(Scheduler& scheduler, const Completer<T>& completer) {
  return ResumeLater<T>(scheduler, completer.future());
}

// substr stops at the end of a shorter text, and an absent text gives an empty string, so neither
// needs a special case in the log line.
std::string shortened(const std::optional<std::string>& text) {
  return text ? text->substr(0, kFastForwardTextLength) : std::string();
}

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "null"; }

bool hasUsableChoices(const StoryBeat& beat) { return beat.choices && !beat.choices->empty(); }

}  // namespace

// An unset change means "keep", so this cannot clear an optional field: a background or an awaited
// action type, once set, stays until another value replaces it. Sets and maps are emptied by
// passing an empty container, which is different from passing none.
StoryPlaybackState StoryPlaybackState::copyWith(const Changes& changes) const {
  StoryPlaybackState next = *this;
  if (changes.currentScene != nullptr) next.currentScene = changes.currentScene;
  if (changes.sceneIndex) next.sceneIndex = *changes.sceneIndex;
  if (changes.beatIndex) next.beatIndex = *changes.beatIndex;
  if (changes.beatQueue) next.beatQueue = changes.beatQueue;
  if (changes.isWaitingForAction) next.isWaitingForAction = *changes.isWaitingForAction;
  if (changes.waitingForActionType) next.waitingForActionType = changes.waitingForActionType;
  if (changes.activeHighlights) next.activeHighlights = *changes.activeHighlights;
  if (changes.currentBackground) next.currentBackground = changes.currentBackground;
  if (changes.visibleCharacters) next.visibleCharacters = *changes.visibleCharacters;
  return next;
}

StoryController::StoryController(Scheduler& scheduler, StoryVariablesCatalog& variables)
    : _scheduler(scheduler), _variables(variables), _storyState(StoryState::initial()) {}

StoryController::~StoryController() {
  // The sequences and actions go first: their frames hold waits on the fields below.
  _actions.cancelAll();
  _sequences.cancelAll();
}

// Silent once dispose has set its flag, so an input call that comes later no longer reaches the
// listeners.
void StoryController::_notify() {
  if (!_disposed) notifyListeners();
}

// The new state is in place before the callback runs, so a host that reads it there gets the new
// values. Listeners are not notified here; callers that need a redraw call _notify themselves.
void StoryController::_commitState(StoryState state) {
  _storyState = std::move(state);
  if (onStateChanged) onStateChanged();
}

void StoryController::_replacePlayback(const StoryPlaybackChanges& changes) {
  if (_playbackState) _playbackState = _playbackState->copyWith(changes);
}

// Null when nothing is loaded and also when the index is one past the last beat, where it rests
// after a queue has played out. The pointer reaches into the queue held by the playback state, so
// it must not be kept across a change of queue.
const StoryBeat* StoryController::currentBeat() const {
  if (!_playbackState || !_playbackState->beatQueue) return nullptr;
  const auto& beats = _playbackState->beats();
  return _playbackState->beatIndex < beats.size() ? &beats[_playbackState->beatIndex] : nullptr;
}

// A lock set at time t holds from t up to, but not including, t + kInputLockMs. This only reports
// it: advanceDialogue and selectChoice do not consult it, which leaves the gating to the caller.
bool StoryController::isStoryInputLocked() const { return _inputLockedUntil && _scheduler.now() < *_inputLockedUntil; }

// ---------------------------------------------------------------------------------------------
// Loading and the beat loop

void StoryController::loadEpisode(StoryEpisode episode) {
  // Shared ownership lets the playback state point at scenes and beat lists inside the episode
  // instead of copying them.
  loadEpisode(std::make_shared<const StoryEpisode>(std::move(episode)));
}

// Resets what belongs to a single play-through and places playback on the first scene, but starts
// nothing. An absent episode or one without scenes is logged and leaves the current one as it was.
void StoryController::loadEpisode(std::shared_ptr<const StoryEpisode> episode) {
  if (!episode || episode->scenes.empty()) {
    log::warning("{} Episode has no scenes: {}", kStoryControllerTag, episode ? episode->id : std::string());
    return;
  }
  _isBattleUiReady = false;
  _isGameFlowPaused = false;
  _joinedPause = false;
  _firstBloodSent = false;
  _bufferedEvents.clear();
  _pendingBattleBeats.clear();
  _preCompletedActions.clear();
  _isFastForwarding = false;
  _inputLockedUntil.reset();

  const StoryScene& scene = episode->scenes.front();
  StoryPlaybackState state;
  state.episode = episode;
  // A raw pointer into the episode, valid because the same state also holds the episode's shared
  // pointer.
  state.currentScene = &scene;
  state.beatQueue = _getSceneBeats(scene);
  state.currentBackground = scene.background;
  _playbackState = std::move(state);

  _storyState = _storyState.startEpisode(episode->id);
  log::info("{} Loaded episode: {}", kStoryControllerTag, episode->title);
  _notify();
  if (onStateChanged) onStateChanged();
}

// Chooses the beats that open a scene. For a battle these are only the ones before the match; the
// lists for victory and defeat are put in later by onBattleComplete.
StoryBeatQueue StoryController::_getSceneBeats(const StoryScene& scene) const {
  // A copy per scene: battle beats are inserted into it while the script stays as it was read.
  if (scene.type == SceneType::battle) {
    log::info("{} Battle scene {}: {} pre-battle beats", kStoryControllerTag, scene.id, scene.preBattleBeats.size());
    return std::make_shared<const StoryBeatList>(scene.preBattleBeats);
  }
  log::info("{} Dialogue scene {}: {} beats", kStoryControllerTag, scene.id, scene.beats.size());
  return std::make_shared<const StoryBeatList>(scene.beats);
}

Task<void> StoryController::startPlayback() {
  if (!_playbackState) {
    log::warning("{} No episode loaded", kStoryControllerTag);
    co_return;
  }
  // The catalogue comes before the first beat because beat conditions and setVar expressions may
  // depend on variables whose defaults it supplies.
  co_await _variables.ensureLoaded();
  _seedVariableDefaults();
  _isPlaying = true;
  _notify();
  // loadEpisode only stored the first background, so it is announced here. The playback state is
  // tested again because other code may have run during the await above.
  if (_playbackState && _playbackState->currentBackground && onBackgroundChanged)
    onBackgroundChanged(*_playbackState->currentBackground);
  co_await _runPlayback();
}

// Fills gaps only, and values the player already has win. With defaults courage = 1 and coins = 0
// and a state that holds courage = 5, the result is courage = 5 and coins = 0.
void StoryController::_seedVariableDefaults() {
  const auto defaults = _variables.defaults();
  if (defaults.empty()) return;
  StoryState working = _storyState;
  const std::size_t before = working.variables().size();
  for (const auto& [id, value] : defaults) {
    if (!working.variables().contains(id)) working = working.withVariable(id, value.toJson());
  }
  // Seeding can only add entries, so a larger count is proof of a change. In the example above it
  // goes from 1 to 2 and is committed; a second start adds nothing and raises no callback.
  if (working.variables().size() > before) _commitState(std::move(working));
}

// One driver from scene to scene: it plays the queue, and when a scene is done and the next one
// loaded it goes round again instead of starting a loop inside the last one.
Task<void> StoryController::_runPlayback() {
  // _isPlaying alone cannot tell runs apart: after a stop and a fresh start it is true again. The
  // saved number still differs, so the old driver ends instead of playing beside the new one.
  const auto generation = _generation;
  while (true) {
    while (generation == _generation && _isPlaying && _playbackState &&
           _playbackState->beatIndex < _playbackState->beats().size()) {
      // The queue is held here so the beat stays alive whatever replaces the playback state.
      const StoryBeatQueue queue = _playbackState->beatQueue;
      const StoryBeat& beat = (*queue)[_playbackState->beatIndex];
      // A beat whose condition fails is passed over completely: its flag, its variable and its
      // game pause are skipped along with its content.
      if (!beat.condition || evaluateStoryCondition(*beat.condition, _storyState)) {
        // The flag and then the variable are applied before the beat is shown, so the variable
        // expression and the beat itself already work on the updated story state.
        if (beat.setFlag) {
          _storyState = _storyState.withFlag(*beat.setFlag);
          if (onStateChanged) onStateChanged();
        }
        if (beat.setVar) {
          _storyState = applyStorySetVar(_storyState, *beat.setVar, _variables);
          if (onStateChanged) onStateChanged();
        }
        if (beat.pauseGame && onGamePause) onGamePause(true);
        co_await _processBeat(beat);
        // Leaves before the index is moved, because after a stop the playback state may belong to
        // a different run.
        if (generation != _generation) co_return;
      }
      // Read again: a battle beat may have extended the queue while this beat waited.
      if (_playbackState) _replacePlayback({.beatIndex = _playbackState->beatIndex + 1});
    }
    if (generation != _generation || !_isPlaying || !_playbackState) co_return;
    if (!_handleSceneComplete()) co_return;
  }
}

// The beat is taken by value so that the coroutine frame owns its copy while suspended. Kinds that
// only change state return at once and the loop goes straight on to the next beat; the others hold
// the queue until their wait ends.
Task<void> StoryController::_processBeat(StoryBeat beat) {
  switch (beat.type) {
    case BeatType::dialogue:
      co_await _processDialogue(std::move(beat), false);
      break;
    case BeatType::narrator:
      co_await _processDialogue(std::move(beat), true);
      break;
    case BeatType::choice:
      co_await _processChoice(std::move(beat));
      break;
    case BeatType::action:
      co_await _processAction(std::move(beat));
      break;
    case BeatType::tutorialHighlight:
      _processHighlight(beat);
      break;
    case BeatType::waitForAction:
      co_await _processWaitForAction(std::move(beat));
      break;
    case BeatType::sceneTransition:
      _processSceneTransition(beat);
      break;
    case BeatType::characterEnter:
      _processCharacterEnter(beat);
      break;
    case BeatType::characterExit:
      _processCharacterExit(beat);
      break;
    case BeatType::effect:
      co_await _processEffect(std::move(beat));
      break;
    case BeatType::illustration:
      co_await _processIllustration(std::move(beat));
      break;
    case BeatType::cameraFocus:
      // This kind and the two below only hold the queue for a time, and hold it not at all when
      // their main field is missing. Fast-forwarding does not shorten them: the flag is read only
      // by dialogue, choice, question and illustration beats.
      if (beat.focusTarget) co_await _waitMs(beat.focusDurationMs.value_or(kDefaultFocusMs));
      break;
    case BeatType::battleCommentary:
      if (beat.text) co_await _waitMs(beat.displayDurationMs.value_or(kDefaultCommentaryMs));
      break;
    case BeatType::emoteBubble:
      if (beat.emoteType) co_await _waitMs(beat.displayDurationMs.value_or(kDefaultEmoteMs));
      break;
    case BeatType::question:
      co_await _processQuestion(std::move(beat));
      break;
  }
}

// Returns true only when another scene has been loaded and the driver should go round again. A
// battle scene ends twice: first after its opening beats, when it goes idle for the match, and
// again after the beats that follow the result, when _battleCompleted lets it advance.
bool StoryController::_handleSceneComplete() {
  if (!_playbackState) return false;
  const StoryScene& scene = *_playbackState->currentScene;
  const bool isBattle = scene.type == SceneType::battle;
  if (!isBattle || _battleCompleted) {
    // An episode that ends on a battle reports that battle's result, whether or not beats
    // followed it: a lost finale must not count as won.
    const bool victory = isBattle ? _battleVictory : true;
    // Cleared before moving on, otherwise a battle in the next scene would count as decided as
    // soon as its opening beats were done.
    _battleCompleted = false;
    // With three scenes, index 1 gives 2 < 3 and advances, while index 2 gives 3 < 3 and ends the
    // episode.
    if (_playbackState->sceneIndex + 1 < _playbackState->episode->scenes.size()) return _advanceToNextScene();
    _handleEpisodeComplete(victory);
    return false;
  }
  // Being idle is what lets _queueBattleBeats start a sequence of its own during the match. Such a
  // sequence ends here as well, so onSceneComplete can be called more than once for one battle.
  _isPlaying = false;
  const StoryScene sceneCopy = scene;  // the host may load another episode from its callback
  if (onSceneComplete) onSceneComplete(sceneCopy);
  log::info("{} Battle scene - waiting for battle result", kStoryControllerTag);
  return false;
}

bool StoryController::_advanceToNextScene() {
  const std::size_t next = _playbackState->sceneIndex + 1;
  log::info("{} Advancing to scene {}", kStoryControllerTag, next);
  // This shared copy keeps the episode, and the scene reference taken from it, alive through the
  // callbacks below even if a host replaces the playback state.
  const auto episode = _playbackState->episode;
  if (next >= episode->scenes.size()) {
    _handleEpisodeComplete(true);
    return false;
  }
  const StoryScene& scene = episode->scenes[next];
  log::info("{} Next scene: {} ({})", kStoryControllerTag, scene.id, kSceneTypeTable.name(scene.type));
  // Visible characters and highlights are not named here and therefore carry over into the new
  // scene. So does the background when the new scene has none of its own, in which case the
  // callback below is skipped too.
  _replacePlayback({.currentScene = &scene,
                    .sceneIndex = next,
                    .beatIndex = 0,
                    .beatQueue = _getSceneBeats(scene),
                    .currentBackground = scene.background});
  if (scene.background && onBackgroundChanged) onBackgroundChanged(*scene.background);
  _notify();
  return true;
}

// Progress is recorded and playback marked idle before the host hears of the end, so its callback
// sees a finished episode. The local shared pointer keeps the callback's argument alive should the
// host load another one there.
void StoryController::_handleEpisodeComplete(bool victory) {
  if (!_playbackState) return;
  const auto episode = _playbackState->episode;
  _storyState = _storyState.completeEpisode(episode->id, victory);
  _isPlaying = false;
  if (onEpisodeComplete) onEpisodeComplete(*episode, victory);
  _isWaitingForInput = false;
  log::info("{} Episode complete: {} (victory: {})", kStoryControllerTag, episode->title, victory);
  _notify();
  if (onStateChanged) onStateChanged();
}

// Takes the match result, lets any running battle beats finish, then plays the beats for victory
// or defeat, or moves on directly when there are none. Calls outside a battle scene are ignored.
Task<void> StoryController::onBattleComplete(bool victory) {
  if (!_playbackState || _playbackState->currentScene->type != SceneType::battle) co_return;
  const auto generation = _generation;
  // A loop, because the end of one sequence may start the next. _onBattleBeatSequenceComplete
  // completes its completer and at once queues a pending battle beat, which installs a new one;
  // this coroutine wakes a step later, finds that one pending and waits again.
  while (_isPending(_sequenceCompleter)) {
    const Completer<void> sequence = *_sequenceCompleter;
    co_await later(_scheduler, sequence);
    if (generation != _generation) co_return;
  }
  if (!_playbackState || _playbackState->currentScene->type != SceneType::battle) co_return;
  const StoryScene& scene = *_playbackState->currentScene;
  // Set before the closing beats run, so that _handleSceneComplete takes the end of that queue as
  // the end of the battle and not of its opening.
  _battleCompleted = true;
  _battleVictory = victory;
  log::info("{} onBattleComplete: victory={}, postBeats exists={}", kStoryControllerTag, victory,
            scene.postBattleBeats.has_value());
  if (scene.postBattleBeats) {
    // The reference points into the episode. The queue built from it below shares ownership of the
    // episode while pointing at this list, so the list stays alive without being copied.
    const StoryBeatList& list = victory ? scene.postBattleBeats->victory : scene.postBattleBeats->defeat;
    log::info("{} Post-battle beats count: {}", kStoryControllerTag, list.size());
    if (!list.empty()) {
      // The script's own list, shared: inserting battle beats copies it first.
      _replacePlayback({.beatIndex = 0, .beatQueue = StoryBeatQueue(_playbackState->episode, &list)});
      _isPlaying = true;
      co_await _runPlayback();
      co_return;
    }
  }
  // Without closing beats _handleSceneComplete is not reached, so the flag it would have cleared
  // is cleared here.
  _battleCompleted = false;
  if (_playbackState->sceneIndex + 1 < _playbackState->episode->scenes.size()) {
    // Scene completion left playback idle for the match; the story goes on with the next scene.
    _isPlaying = true;
    if (_advanceToNextScene()) co_await _runPlayback();
  } else {
    _handleEpisodeComplete(victory);
  }
}

// Flags go first and variables follow in list order, so each expression works on the result of
// those before it. Entries are trimmed and blank ones dropped. The whole set is committed once,
// which gives the host one state change instead of one for each reward.
void StoryController::applyBattleRewards(const std::vector<std::string>& flags,
                                         const std::vector<std::string>& setVars) {
  if (flags.empty() && setVars.empty()) return;
  StoryState next = _storyState;
  for (const auto& flag : flags) {
    const std::string trimmed = std::string(trimWhitespace(flag));
    if (!trimmed.empty()) next = next.withFlag(trimmed);
  }
  for (const auto& expression : setVars) {
    const std::string trimmed = std::string(trimWhitespace(expression));
    if (!trimmed.empty()) next = applyStorySetVar(next, trimmed, _variables);
  }
  _commitState(std::move(next));
  log::info("{} Applied battle rewards: flags=[{}] vars=[{}]", kStoryControllerTag, fmt::join(flags, ", "),
            fmt::join(setVars, ", "));
}

// Ends every open wait and returns the match-related state to idle, while the loaded episode and
// the story progress stay. The wait fields are emptied before their completers are completed, so
// code that runs on completion finds no pending wait there.
void StoryController::stopPlayback() {
  ++_generation;
  _isPlaying = false;
  _isWaitingForInput = false;
  _autoAdvanceTimer.cancel();
  // Released, not failed: a step resumed by a release sees the new generation and applies nothing.
  if (auto wait = std::exchange(_dialogueCompleter, std::nullopt); wait && !wait->isCompleted()) wait->complete();
  // -1 only wakes the coroutine. _processChoice compares generations before it uses the index, so
  // the value never reaches the list of choices.
  if (auto wait = std::exchange(_choiceCompleter, std::nullopt); wait && !wait->isCompleted()) wait->complete(-1);
  if (auto wait = std::exchange(_actionCompleter, std::nullopt); wait && !wait->isCompleted()) wait->complete();
  if (auto wait = std::exchange(_questionCompleter, std::nullopt); wait && !wait->isCompleted())
    wait->complete(std::string());
  if (auto wait = std::exchange(_sequenceCompleter, std::nullopt); wait && !wait->isCompleted()) wait->complete();
  _releaseWaits();
  _isGameFlowPaused = false;
  _joinedPause = false;
  _isBattleUiReady = false;
  _bufferedEvents.clear();
  _pendingBattleBeats.clear();
  _preCompletedActions.clear();
  _isFastForwarding = false;
  _inputLockedUntil.reset();
  // Sent whether or not a pause was in force, so the host has to accept a resume it did not need.
  if (onGamePause) onGamePause(false);
  _notify();
}

// The flag is set after the stop so that the stop's own notification still reaches the listeners.
void StoryController::dispose() {
  stopPlayback();
  _disposed = true;
}

// ---------------------------------------------------------------------------------------------
// Waits that stopPlayback releases

Task<void> StoryController::_waitMs(std::int64_t ms) {
  // The timer's callback carries this id and not the completer. If stopPlayback has already
  // emptied the map, _finishWait finds no entry and does nothing.
  const auto id = _nextWaitId++;
  Completer<void> done;
  _waits.emplace(id, ReleasableWait{done, Timer::oneShot(_scheduler, ms, [this, id] { _finishWait(id); })});
  co_await later(_scheduler, done);
}

// The host's future cannot be ended from here, so the loop waits on a relay completer kept in
// _waits: the host's result settles the relay, or _releaseWaits does. A future that has already
// settled is passed through at once, its error included.
Task<void> StoryController::_waitForHost(Future<void> future) {
  if (future.isCompleted()) {
    if (future.hasError()) std::rethrow_exception(future.error());
    co_return;
  }
  const auto id = _nextWaitId++;
  Completer<void> done;
  _waits.emplace(id, ReleasableWait{done, Timer()});
  // The id is looked up when the host settles, because a stop may have released the wait long
  // before. An error is handed on through the relay and surfaces in the beat that awaits it.
  auto settled = future.onSettled([this, id, future] {
    const auto it = _waits.find(id);
    if (it == _waits.end()) return;
    Completer<void> relay = it->second.completer;
    _waits.erase(it);
    if (future.hasError())
      relay.fail(future.error());
    else
      relay.complete();
  });
  co_await later(_scheduler, done);
}

// The completer is copied out because erasing the entry destroys it, and completed last so that
// whatever runs on completion no longer sees this wait in the map.
void StoryController::_finishWait(std::uint64_t id) {
  const auto it = _waits.find(id);
  if (it == _waits.end()) return;
  Completer<void> done = it->second.completer;
  _waits.erase(it);
  done.complete();
}

// Works on a map that has been taken out of the field, so a wait added while these are being
// released neither disturbs the iteration nor is released by accident.
void StoryController::_releaseWaits() {
  auto waits = std::exchange(_waits, {});
  for (auto& [id, wait] : waits) {
    wait.timer.cancel();
    if (!wait.completer.isCompleted()) wait.completer.complete();
  }
}

// ---------------------------------------------------------------------------------------------
// Beat processors

Task<void> StoryController::_processDialogue(StoryBeat beat, bool narrator) {
  // onActionPerformed raises this flag and the next waitForAction beat lowers it. Until then a
  // line is skipped entirely, including its change of expression.
  if (_isFastForwarding) {
    log::info("{} Fast-forwarding {}: {}...", kStoryControllerTag, narrator ? "narrator" : "dialogue",
              shortened(beat.text));
    co_return;
  }
  const auto generation = _generation;
  _isWaitingForInput = true;
  // A narrator line leaves the characters alone even when its beat names a speaker.
  if (!narrator && beat.speaker) _updateCharacterExpression(*beat.speaker, beat.expression.value_or("neutral"));
  _notify();
  const Completer<void> wait;
  _dialogueCompleter = wait;
  // A missing, zero or negative time means that the line waits for the player.
  if (beat.autoAdvanceMs && *beat.autoAdvanceMs > 0) {
    // The timer ends only the wait this beat opened, and only while it is still pending.
    _autoAdvanceTimer = Timer::oneShot(_scheduler, *beat.autoAdvanceMs, [this, own = wait]() mutable {
      if (own.isCompleted()) return;
      _isWaitingForInput = false;
      own.complete();
      _notify();
    });
  }
  co_await later(_scheduler, wait);
  // Checked before the timer and the completer fields are touched: after a stop they may already
  // serve a new run.
  if (generation != _generation) co_return;
  // With an auto-advance of 3000 ms and a tap at 1000 ms, the timer still has 2000 ms to go and is
  // cancelled here. Should it fire before this step runs, its own check for a completed wait makes
  // it do nothing.
  _autoAdvanceTimer.cancel();
  _dialogueCompleter.reset();
}

Task<void> StoryController::_processChoice(StoryBeat beat) {
  std::optional<StoryChoice> chosen;
  if (_isFastForwarding) {
    // The first choice, whatever its condition: skipping ahead must not depend on the panel.
    log::info("{} Fast-forwarding choice, auto-selecting first", kStoryControllerTag);
    if (!hasUsableChoices(beat)) co_return;
    chosen = beat.choices->front();
  } else {
    if (!hasUsableChoices(beat)) {
      log::warning("{} Choice beat has no choices", kStoryControllerTag);
      co_return;
    }
    const auto generation = _generation;
    _isWaitingForInput = true;
    _notify();
    const Completer<int> wait;
    _choiceCompleter = wait;
    // Kept beside the completer so that selectChoice can test an index without access to the beat.
    // That test is what makes the unchecked lookup below valid.
    _choiceCount = beat.choices->size();
    const int index = co_await later(_scheduler, wait);
    if (generation != _generation) co_return;
    _choiceCompleter.reset();
    chosen = (*beat.choices)[static_cast<std::size_t>(index)];
  }
  // The two effects are committed one after the other, so the expression sees the new flag, and a
  // choice that has both calls onStateChanged twice.
  if (chosen->setFlag) _commitState(_storyState.withFlag(*chosen->setFlag));
  if (chosen->setVar) _commitState(applyStorySetVar(_storyState, *chosen->setVar, _variables));
}

// The answer is stored under the beat's variable, so a beat without one has nowhere to put it and
// is skipped before anything is asked.
Task<void> StoryController::_processQuestion(StoryBeat beat) {
  if (!beat.questionVariable) {
    log::warning("{} question beat missing questionVariable — skipping", kStoryControllerTag);
    co_return;
  }
  if (_isFastForwarding) {
    // Skipping ahead still has to fill the variable: a question of kind "choice" takes its first
    // option's value, or an empty string if it has no options, and every other kind takes this
    // name.
    std::string answer = "Player";
    if (beat.questionKind == "choice")
      answer = beat.questionOptions && !beat.questionOptions->empty() ? beat.questionOptions->front().value : "";
    _commitState(_storyState.withVariable(*beat.questionVariable, answer));
    co_return;
  }
  const auto generation = _generation;
  if (onQuestion) onQuestion(beat);
  _notify();
  const Completer<std::string> wait;
  _questionCompleter = wait;
  std::string answer = co_await later(_scheduler, wait);
  if (generation != _generation) co_return;
  _questionCompleter.reset();
  _commitState(_storyState.withVariable(*beat.questionVariable, std::move(answer)));
  _notify();
}

// A weak reference is handed over, so setting the hooks does not keep them alive. An action under
// way runs on its own copy of the executor and is not affected by a replacement.
void StoryController::setGameHooks(std::weak_ptr<StoryGameHooks> hooks) { _actionExecutor.emplace(std::move(hooks)); }

// The completer is completed after a caught exception as well, so an action that fails is logged
// and the beat loop goes on instead of waiting for it.
Task<void> StoryController::_runStoryAction(StoryActionExecutor executor, StoryBeat beat, Completer<void> done) {
  try {
    co_await executor.executeFromBeat(std::move(beat));
  } catch (const std::exception& error) {
    log::error("{} Action execution error: {}", kStoryControllerTag, error.what());
  }
  done.complete();
}

Task<void> StoryController::_processAction(StoryBeat beat) {
  if (!beat.action) co_return;
  // The executor and the onAction callback are not alternatives: with both set, the executor runs
  // first and the host is asked only after it has finished. The generation check between them
  // keeps a stopped run from calling the host.
  if (_actionExecutor) {
    // The action runs beside the beat loop, which waits for it as for the host, so a stop
    // releases the loop even while a match operation is still on its way.
    const auto generation = _generation;
    Completer<void> done;
    _actions.spawn(_runStoryAction(*_actionExecutor, beat, done), "story action");
    co_await _waitForHost(done.future());
    if (generation != _generation) co_return;
  }
  if (!onAction) co_return;
  Future<void> done = onAction(*beat.action, beat.actionParams);
  co_await _waitForHost(std::move(done));
}

// Effects travel through onAction under the name "effect". With type "shake" and parameters
// {"power": 2} the host receives {"type": "shake", "power": 2}. The parameters are copied last, so
// a "type" among them replaces the beat's; parameters that are not an object are ignored.
Task<void> StoryController::_processEffect(StoryBeat beat) {
  if (!beat.effectType || !onAction) co_return;
  Json params = Json{{"type", *beat.effectType}};
  if (beat.effectParams && beat.effectParams->is_object()) {
    for (const auto& [key, value] : beat.effectParams->items()) params[key] = value;
  }
  const std::optional<Json> effect = std::move(params);
  Future<void> done = onAction("effect", effect);
  co_await _waitForHost(std::move(done));
}

// Targets add up over several beats, since this one does not wait, and remain lit until a
// waitForAction beat clears them together.
void StoryController::_processHighlight(const StoryBeat& beat) {
  if (!beat.target || !_playbackState) return;
  StoryTextSet highlights = _playbackState->activeHighlights;
  highlights.insert(*beat.target);
  _replacePlayback({.activeHighlights = std::move(highlights)});
  if (onHighlight) onHighlight(*beat.target, beat.filter, true);
  _notify();
}

void StoryController::_clearHighlights() {
  if (!_playbackState) return;
  // A copy, because a callback in the loop may lead to the playback state being replaced.
  const StoryTextSet highlights = _playbackState->activeHighlights;
  if (onHighlight) {
    for (const auto& target : highlights) onHighlight(target, std::nullopt, false);
  }
  // The empty set has to be passed explicitly: leaving the field unset would keep the old
  // highlights.
  _replacePlayback({.activeHighlights = StoryTextSet{}});
}

Task<void> StoryController::_processWaitForAction(StoryBeat beat) {
  if (!beat.waitAction) co_return;
  const std::string action = *beat.waitAction;
  log::info("{} Processing waitForAction: {}", kStoryControllerTag, action);
  // Fast-forwarding ends at the first waitForAction reached, whichever action it names.
  _isFastForwarding = false;
  // The action came before the script asked for it. The entry is used up, so a later wait for the
  // same word needs a new performance.
  if (_preCompletedActions.contains(action)) {
    _preCompletedActions.erase(action);
    log::info("{} Action already performed, skipping wait: {}", kStoryControllerTag, action);
    _isWaitingForInput = false;
  } else {
    const auto generation = _generation;
    _isWaitingForInput = false;
    _replacePlayback({.isWaitingForAction = true, .waitingForActionType = action});
    _notify();
    const Completer<void> wait;
    _actionCompleter = wait;
    co_await later(_scheduler, wait);
    if (generation != _generation) co_return;
    _actionCompleter.reset();
    // Only the flag is lowered. The action type keeps its last word, so it means something only
    // while the flag is set.
    _replacePlayback({.isWaitingForAction = false});
  }
  _clearHighlights();
  _notify();
}

void StoryController::_processSceneTransition(const StoryBeat& beat) {
  if (!beat.background) return;
  _replacePlayback({.currentBackground = beat.background});
  if (onBackgroundChanged) onBackgroundChanged(*beat.background);
  _notify();
}

void StoryController::_processCharacterEnter(const StoryBeat& beat) {
  if (!beat.character || !_playbackState) return;
  const CharacterState entering{*beat.character, beat.expression.value_or("neutral"), beat.position.value_or("center"),
                                true};
  StoryCharacterMap characters = _playbackState->visibleCharacters;
  // Keyed by name: a character who enters again is given the new expression and position instead
  // of appearing twice.
  characters.insert_or_assign(entering.name, entering);
  _replacePlayback({.visibleCharacters = std::move(characters)});
  if (onCharacterChanged) onCharacterChanged(entering.name, entering.expression, entering.position, true);
  _notify();
}

void StoryController::_processCharacterExit(const StoryBeat& beat) {
  if (!beat.character || !_playbackState) return;
  StoryCharacterMap characters = _playbackState->visibleCharacters;
  // Removing a character who is not on the stage changes nothing, but the host is still told of
  // the exit.
  characters.erase(*beat.character);
  _replacePlayback({.visibleCharacters = std::move(characters)});
  if (onCharacterChanged) onCharacterChanged(*beat.character, "neutral", beat.position.value_or("center"), false);
  _notify();
}

// A character on the stage keeps their place and changes only the expression; a speaker who never
// entered is added in the centre. Listeners are not notified here because both callers do so right
// afterwards.
void StoryController::_updateCharacterExpression(const std::string& name, const std::string& expression) {
  if (!_playbackState) return;
  StoryCharacterMap characters = _playbackState->visibleCharacters;
  CharacterState shown{name, expression, "center", true};
  if (const auto it = characters.find(name); it != characters.end()) shown = it->second.copyWith(expression);
  characters.insert_or_assign(name, shown);
  _replacePlayback({.visibleCharacters = std::move(characters)});
  if (onCharacterChanged) onCharacterChanged(name, expression, shown.position, true);
}

Task<void> StoryController::_processIllustration(StoryBeat beat) {
  if (!beat.illustrationPath) co_return;
  if (_isFastForwarding) {
    log::info("{} Fast-forwarding illustration", kStoryControllerTag);
    co_return;
  }
  // Image paths come from episode files: one that leaves the asset folder is never shown, but
  // the beat still waits so the script keeps its pace.
  const auto path = normalizeRelativePath(*beat.illustrationPath, kStoryControllerTag);
  if (path && onIllustration) {
    std::optional<std::string> caption;
    // Variables are put into the caption when the picture is shown, so a change made later does
    // not alter it.
    if (beat.illustrationCaption) caption = substituteVars(*beat.illustrationCaption, _storyState.variables());
    onIllustration(*path, caption, beat.illustrationPosition, beat.illustrationScale.value_or(1.0),
                   beat.illustrationTransition, true);
  }
  if (beat.text && !beat.text->empty() && beat.speaker)
    _updateCharacterExpression(*beat.speaker, beat.expression.value_or("neutral"));
  const auto generation = _generation;
  _isWaitingForInput = true;
  _notify();
  const Completer<void> wait;
  // Shares the dialogue's completer, so whatever ends a line of dialogue also ends the
  // illustration: a tap, a forced battle beat or an action performed early.
  _dialogueCompleter = wait;
  co_await later(_scheduler, wait);
  if (generation != _generation) co_return;
  _dialogueCompleter.reset();
  if (path && onIllustration) onIllustration(*path, std::nullopt, "center", 1.0, "fade", false);
}

// ---------------------------------------------------------------------------------------------
// The player's input

void StoryController::advanceDialogue() {
  // The first tap completes the wait, so a second one before the loop moves on is ignored instead
  // of skipping the next line.
  if (!_isPending(_dialogueCompleter)) return;
  _isWaitingForInput = false;
  Completer<void> wait = *_dialogueCompleter;
  // This only schedules the coroutine, so the notification below still shows the current beat,
  // with its input closed.
  wait.complete();
  _notify();
}

// With three choices, indices 0 to 2 are accepted. An index outside the range leaves the wait
// open, so the player can still choose.
void StoryController::selectChoice(int index) {
  if (!_choiceCompleter || _choiceCompleter->isCompleted()) return;
  if (index < 0 || static_cast<std::size_t>(index) >= _choiceCount) {
    log::warning("{} Ignored choice {}: the beat offers {} choices", kStoryControllerTag, index, _choiceCount);
    return;
  }
  _isWaitingForInput = false;
  Completer<int> wait = *_choiceCompleter;
  wait.complete(index);
  _notify();
}

// No notification is sent here; _processQuestion sends one after it has stored the answer.
void StoryController::submitQuestion(std::string answer) {
  if (!_questionCompleter || _questionCompleter->isCompleted()) return;
  Completer<std::string> wait = *_questionCompleter;
  wait.complete(std::move(answer));
}

// Closes a line early when its beat names exactly this action; an unset name matches none. Unlike
// onActionPerformed it neither remembers the action nor starts fast-forwarding.
void StoryController::onPlayerActionPerformed(const std::string& action) {
  const StoryBeat* beat = currentBeat();
  if (beat == nullptr || beat->dismissOnAction != action || !_isWaitingForInput || !_isPending(_dialogueCompleter))
    return;
  log::info("{} Dismissing dialogue on player action: {}", kStoryControllerTag, action);
  _isWaitingForInput = false;
  Completer<void> wait = *_dialogueCompleter;
  wait.complete();
  _notify();
}

// ---------------------------------------------------------------------------------------------
// The match

void StoryController::onActionPerformed(const std::string& action) {
  log::info("{} onActionPerformed: {} (waiting={}, waitType={})", kStoryControllerTag, action,
            _playbackState ? (_playbackState->isWaitingForAction ? "true" : "false") : "null",
            _playbackState ? textOrNull(_playbackState->waitingForActionType) : "null");
  // Only a wait still pending takes the action; a repeat is kept for the next wait.
  if (_playbackState && _playbackState->isWaitingForAction && _playbackState->waitingForActionType == action &&
      _isPending(_actionCompleter)) {
    log::info("{} Completing active waitForAction: {}", kStoryControllerTag, action);
    Completer<void> wait = *_actionCompleter;
    wait.complete();
    return;
  }
  log::info("{} Pre-completing action (beat not waiting yet): {}", kStoryControllerTag, action);
  // For example, "move" arrives while two lines still stand before its wait: it is remembered, the
  // open line is ended, the second is skipped, and the waitForAction beat finds the word and does
  // not wait. As this is a set, several early repeats count once.
  _preCompletedActions.insert(action);
  _isFastForwarding = true;
  // Only dialogue and illustration waits are cut short. A choice or question already open still
  // needs the player's answer.
  if (_isPending(_dialogueCompleter)) {
    log::info("{} Force-advancing dialogue to reach waitForAction", kStoryControllerTag);
    _isWaitingForInput = false;
    Completer<void> wait = *_dialogueCompleter;
    wait.complete();
    _notify();
  }
}

void StoryController::markBattleUiReady() {
  if (_isBattleUiReady) return;
  // Raised before the flush, otherwise onGameEvent would put each event straight back into the
  // buffer. The events then run in the order in which they arrived.
  _isBattleUiReady = true;
  log::info("{} Battle UI marked ready — flushing {} buffered events", kStoryControllerTag, _bufferedEvents.size());
  const auto events = std::exchange(_bufferedEvents, {});
  for (const auto& event : events) onGameEvent(event);
}

void StoryController::onGameEvent(const StoryGameEvent& event) {
  if (!_playbackState || _playbackState->currentScene->type != SceneType::battle) return;
  const auto typeName = kTriggerTypeTable.name(event.type);
  if (!_isBattleUiReady) {
    log::info("{} Game event buffered (UI not ready): {}", kStoryControllerTag, typeName);
    _bufferedEvents.push_back(event);
    return;
  }
  log::info("{} Game event: {}", kStoryControllerTag, typeName);
  // The first death also yields a firstBlood event, which is checked before the death itself. This
  // happens once per loaded episode, since only loadEpisode clears the flag.
  if (!_firstBloodSent && event.type == TriggerType::unitDeath) {
    _firstBloodSent = true;
    _checkBattleBeatsForEvent(StoryGameEvent::firstBlood(event.player.value_or(Player::player1),
                                                         event.unitId.value_or(""), event.dataText("killerUnitId"),
                                                         event.dataPlayer("killerOwner")));
  }
  _checkBattleBeatsForEvent(event);
}

void StoryController::_checkBattleBeatsForEvent(const StoryGameEvent& event) {
  if (!_playbackState) return;
  // The scene's battle beats are copied: a state change may lead the host to load another episode.
  const auto episode = _playbackState->episode;
  const StoryScene& scene = *_playbackState->currentScene;
  std::vector<BattleBeat> matched;
  for (const auto& battleBeat : scene.battleBeats) {
    if (battleBeat.oneShot && _storyState.triggeredBattleBeats().contains(battleBeat.id)) continue;
    if (!TriggerMatcher::matches(battleBeat.trigger, event)) continue;
    log::info("{} Trigger matched: {}", kStoryControllerTag, battleBeat.id);
    // Recorded when the trigger matches and not when the beats play, so a one-shot beat still
    // waiting its turn cannot be matched by the next event.
    StoryTextSet triggered = _storyState.triggeredBattleBeats();
    triggered.insert(battleBeat.id);
    _storyState = _storyState.copyWith({.triggeredBattleBeats = std::move(triggered)});
    if (onStateChanged) onStateChanged();
    matched.push_back(battleBeat);
  }
  // Higher priority comes first and equal ones keep the script's order: priorities 1, 5, 5 are
  // queued as second, third, first.
  std::stable_sort(matched.begin(), matched.end(),
                   [](const BattleBeat& a, const BattleBeat& b) { return a.priority > b.priority; });
  for (const auto& battleBeat : matched) _queueBattleBeats(battleBeat);
}

// Does one of three things: a beat that is not forced waits in the pending list while playback
// runs, a forced one is inserted into the running queue, and on idle playback either kind starts a
// sequence of its own.
void StoryController::_queueBattleBeats(const BattleBeat& battleBeat) {
  if (!_playbackState || battleBeat.beats.empty()) return;
  if (_isPlaying && !battleBeat.forceAdvance) {
    _pendingBattleBeats.push_back(battleBeat);
    return;
  }
  if (battleBeat.forceAdvance && _isPending(_dialogueCompleter)) {
    _isWaitingForInput = false;
    Completer<void> wait = *_dialogueCompleter;
    wait.complete();
  }
  // Remembered now because _isPlaying is raised further down, and the steps between depend on
  // whether playback was idle on entry.
  const bool running = _isPlaying;
  if (battleBeat.pausesGameFlow) {
    _isGameFlowPaused = true;
    // The running sequence may belong to a battle beat that does not pause the game. This flag
    // tells its completion to lift the pause that joined it.
    if (running) _joinedPause = true;
    if (onGamePause) onGamePause(true);
  }
  if (!running) _sequenceCompleter = Completer<void>();
  if (battleBeat.pausesGameFlow) _inputLockedUntil = _scheduler.now() + kInputLockMs;

  // Idle playback starts at the insertion point; running playback plays them right after the
  // beat in progress.
  StoryBeatList queue = _playbackState->beats();
  // Running at index 2 of 5 gives position 3, just behind the beat in progress. Idle with all 5
  // played, the index is 5 and the beats go to the end. The minimum keeps the position inside the
  // list.
  const std::size_t at = std::min(queue.size(), _playbackState->beatIndex + (running ? 1 : 0));
  queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), battleBeat.beats.begin(), battleBeat.beats.end());
  _replacePlayback({.beatQueue = std::make_shared<const StoryBeatList>(std::move(queue))});

  if (!running) {
    // Raised before the sequence is spawned, so a further battle beat that arrives during its
    // delay is treated as coming into running playback.
    _isPlaying = true;
    _sequences.spawn(_runBattleBeatSequence(battleBeat), "story battle beats");
  }
}

// The beats are already in the queue when this starts, so the delay holds back only the playing.
// The generation is checked after each await, so a stop during the delay or the beats ends it
// without the completion step.
Task<void> StoryController::_runBattleBeatSequence(BattleBeat battleBeat) {
  const auto generation = _generation;
  if (battleBeat.delayMs && *battleBeat.delayMs > 0) {
    co_await _waitMs(*battleBeat.delayMs);
    if (generation != _generation) co_return;
  }
  co_await _runPlayback();
  if (generation != _generation) co_return;
  _onBattleBeatSequenceComplete(battleBeat);
}

void StoryController::_onBattleBeatSequenceComplete(const BattleBeat& battleBeat) {
  if (battleBeat.pausesGameFlow || _joinedPause) {
    _isGameFlowPaused = false;
    _joinedPause = false;
    if (onGamePause) onGamePause(false);
  }
  if (_sequenceCompleter) {
    Completer<void> sequence = *_sequenceCompleter;
    if (!sequence.isCompleted()) sequence.complete();
    // Emptied before a pending battle beat is queued below, because that one installs a completer
    // of its own.
    _sequenceCompleter.reset();
  }
  _notify();
  if (!_pendingBattleBeats.empty()) {
    // Copied and removed first, since _queueBattleBeats may add to the same list. Only one is
    // taken: the scene's end has left playback idle, so it starts a new sequence, whose completion
    // fetches the next.
    const BattleBeat next = _pendingBattleBeats.front();
    _pendingBattleBeats.erase(_pendingBattleBeats.begin());
    _queueBattleBeats(next);
  }
}

}  // namespace zv
