/*
 * Turns the story controller's callbacks into plain values for the screen, such as the background,
 * the characters and the highlights, and passes saves, battle starts and the episode's end on to
 * the hooks. wire() connects both sides and close() cuts them apart again. A handler does nothing
 * once the state is closed; otherwise it updates its values and calls _changed() when the screen
 * has something new to draw. Hooks and controller calls can lead back into this object, so some
 * handlers check for closing a second time. A battle scene that arrives during another battle is
 * held until takeHeldBattleScene() is called.
 */
#include "game/story/session/story_gameplay_state.h"

#include <algorithm>
#include <utility>

#include "core/async/completer.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"

namespace zv {

namespace {

// Each figure runs from its base to base plus rise: opacity 0.3 to 0.8, spread 1 to 4, blur 8 to
// 20.
constexpr double kGlowOpacityBase = 0.3;
constexpr double kGlowOpacityRise = 0.5;
constexpr double kGlowSpreadBase = 1;
constexpr double kGlowSpreadRise = 3;
constexpr double kGlowBlurBase = 8;
constexpr double kGlowBlurRise = 12;

// The controller expects a future from an action, but the work here is finished by the time it
// returns, so the future is completed beforehand.
Future<void> storyActionDone() {
  Completer<void> done;
  done.complete();
  return done.future();
}

}  // namespace

// Case is ignored, so "FarLeft" and "far_left" mean the same place. An unknown or empty word
// stands in the center.
CharacterPosition parseStoryPosition(std::string_view word) {
  const std::string lower = toLowerAscii(word);
  if (lower == "left") return CharacterPosition::left;
  if (lower == "right") return CharacterPosition::right;
  if (lower == "farleft" || lower == "far_left") return CharacterPosition::farLeft;
  if (lower == "farright" || lower == "far_right") return CharacterPosition::farRight;
  return CharacterPosition::center;
}

CharacterDisplayConfig stageConfigOf(const CharacterState& character, const std::optional<std::string>& speaker) {
  // With no speaker the comparison is false for every character, so nobody is shown speaking.
  return CharacterDisplayConfig{.characterId = character.name,
                                .expression = character.expression,
                                .position = parseStoryPosition(character.position),
                                .isSpeaking = speaker == character.name};
}

EndTurnGlow EndTurnGlow::at(double v) {
  // Clamping keeps the glow within its range for any finite input. At 0.5 the opacity is 0.55, the
  // spread 2.5 and the blur 14.
  const double t = std::clamp(v, 0.0, 1.0);
  return EndTurnGlow{.opacity = kGlowOpacityBase + kGlowOpacityRise * t,
                     .spread = kGlowSpreadBase + kGlowSpreadRise * t,
                     .blur = kGlowBlurBase + kGlowBlurRise * t};
}

StoryGameplayState::StoryGameplayState(Scheduler& scheduler)
    : endTurnPulse(scheduler, kEndTurnPulseMs), _scheduler(scheduler) {}

void StoryGameplayState::wire(StoryController& controller, StoryGameplayHooks hooks) {
  // The callbacks below capture `this` and the controller is kept by address, so neither object
  // may move or be destroyed before close() has run.
  _controller = &controller;
  _hooks = std::move(hooks);
  controller.onBackgroundChanged = [this](const std::string& id) { showBackground(id); };
  controller.onStateChanged = [this] { storyStateChanged(); };
  controller.onEpisodeComplete = [this](const StoryEpisode& episode, bool victory) {
    episodeCompleted(episode, victory);
  };
  controller.onSceneComplete = [this](const StoryScene& scene) { battleSceneReady(scene); };
  controller.onAction = [this](const std::string& action, const std::optional<Json>& params) {
    // The action is carried out in full before the completed future is handed back, so the
    // controller has nothing to wait for.
    storyAction(action, params);
    return storyActionDone();
  };
  controller.onIllustration = [this](const std::string& path, const std::optional<std::string>& caption,
                                     const std::string& position, double scale, const std::string& transition,
                                     bool visible) {
    showIllustration(path, caption, position, scale, transition, visible);
  };
  controller.onCharacterChanged = [this](const std::string& name, const std::string& expression,
                                         const std::string& position,
                                         bool visible) { characterChanged(name, expression, position, visible); };
  controller.onGamePause = [this](bool paused) { gamePaused(paused); };
  controller.onQuestion = [this](const StoryBeat& beat) { askQuestion(beat); };
  controller.onHighlight = [this](const std::string& target, const std::optional<std::string>&, bool active) {
    highlight(target, active);
  };
}

void StoryGameplayState::close() {
  if (_closed) return;
  // Set before the teardown, so that a call arriving during the steps below is ignored.
  _closed = true;
  // The timer's callback captures `this` and must not fire after closing.
  _endTurnTimer.cancel();
  endTurnPulse.stop();
  // A state that was never wired has no controller to detach from.
  if (_controller != nullptr) {
    StoryController& story = *_controller;
    story.onBackgroundChanged = {};
    story.onStateChanged = {};
    story.onEpisodeComplete = {};
    story.onSceneComplete = {};
    story.onAction = {};
    story.onIllustration = {};
    story.onCharacterChanged = {};
    story.onGamePause = {};
    story.onQuestion = {};
    story.onHighlight = {};
  }
  _hooks = {};
}

void StoryGameplayState::_changed() {
  if (!_closed && _hooks.changed) _hooks.changed();
}

// --- The slots ---------------------------------------------------------------------------------

void StoryGameplayState::showBackground(const std::string& id) {
  if (_closed) return;
  background = id;
  _changed();
}

void StoryGameplayState::storyStateChanged() {
  if (_closed || _controller == nullptr) return;
  // The save hook runs before the characters are taken over, and it may close this state, hence
  // the second check after it.
  if (_hooks.saveState) _hooks.saveState(_controller->storyState());
  if (_closed) return;
  const auto& playback = _controller->playbackState();
  // The whole cast is replaced by the playback's, which overrides single changes made through
  // characterChanged(). Without a playback the stage is emptied.
  characters = playback ? playback->visibleCharacters : StoryCharacterMap{};
  _changed();
}

void StoryGameplayState::episodeCompleted(const StoryEpisode& episode, bool victory) {
  if (_closed || episodeCompleteHandled) return;
  // Set before the hook runs, so a repeated report, even one from inside the hook, is dropped.
  // takeHeldBattleScene() reads the flag too.
  episodeCompleteHandled = true;
  if (_hooks.episodeComplete) _hooks.episodeComplete(episode, victory);
}

void StoryGameplayState::battleSceneReady(const StoryScene& scene) {
  if (_closed) return;
  log::info("{} Scene complete: {}", kLogTag, scene.id);
  if (scene.type != SceneType::battle) return;
  // While battle "b1" runs, "b1" reported again is skipped and "b2" is held; a battle starts from
  // here only when none is in progress. `battleInProgress` and `battleSceneId` are read here but
  // not set.
  if (battleInProgress && scene.id == battleSceneId) {
    log::info("{} Battle already in progress, skipping", kLogTag);
    return;
  }
  if (battleInProgress) {
    // The battle before it is still being reported; its match goes first.
    log::info("{} Battle scene {} waits for the running battle to end", kLogTag, scene.id);
    // There is room for one scene, so a later one replaces the one held.
    heldBattleScene = scene;
    return;
  }
  if (_hooks.startBattle) _hooks.startBattle(scene);
}

void StoryGameplayState::storyAction(const std::string& action, const std::optional<Json>& params) {
  if (_closed) return;
  log::info("{} Action: {}, params: {}", kLogTag, action, params ? jsonLogText(*params) : std::string("null"));
  // Other actions are only logged here and cause no redraw.
  if (action != "begin_champion_placement") return;
  // The match is refreshed before the change is announced, so the redraw finds it up to date.
  if (_hooks.refreshMatch) _hooks.refreshMatch();
  _changed();
}

void StoryGameplayState::showIllustration(std::optional<std::string> path, std::optional<std::string> caption,
                                          std::string position, double scale, std::string transition, bool visible) {
  if (_closed) return;
  // The state is replaced as a whole, so no caption or scale of an earlier picture lingers. Hiding
  // takes the same way, with `visible` false.
  illustration = StoryIllustrationState{.path = std::move(path),
                                        .caption = std::move(caption),
                                        .position = std::move(position),
                                        .scale = scale,
                                        .transition = std::move(transition),
                                        .visible = visible};
  _changed();
}

void StoryGameplayState::characterChanged(const std::string& name, const std::string& expression,
                                          const std::string& position, bool visible) {
  if (_closed) return;
  // A hidden character leaves the map altogether, so the map holds just those on stage. The change
  // lasts until the next storyStateChanged().
  if (visible)
    characters.insert_or_assign(name, CharacterState{name, expression, position, true});
  else
    characters.erase(name);
  _changed();
}

void StoryGameplayState::gamePaused(bool paused) {
  if (_closed) return;
  // The pause is not copied into a value of this object, so there is nothing to redraw.
  log::info("{} Game pause: {}", kLogTag, paused ? "true" : "false");
}

void StoryGameplayState::askQuestion(const StoryBeat& beat) {
  if (_closed) return;
  // A copy of the beat is kept, so the question does not depend on the controller staying on that
  // beat.
  pendingQuestion = beat;
  _changed();
}

void StoryGameplayState::answerQuestion(std::string answer) {
  if (_closed || _controller == nullptr) return;
  _controller->submitQuestion(std::move(answer));
  // Submitting runs the controller, whose callbacks may have closed this state by now.
  if (_closed) return;
  pendingQuestion.reset();
  _changed();
}

// --- Highlights ----------------------------------------------------------------------------------

void StoryGameplayState::highlight(const std::string& target, bool active) {
  if (_closed) return;
  // The end-turn glow has its own timer and announces its own change; returning here avoids a
  // second announcement.
  if (target == "endTurnButton") {
    setEndTurnHighlight(active);
    return;
  }
  if (target == "playerFlow") {
    playerFlowHighlighted = active;
  } else if (std::ranges::find(kPanelTargets, target) != std::end(kPanelTargets)) {
    // One panel is lit at a time: a new target takes the place of the one before.
    if (active)
      highlightedPanel = target;
    else
      highlightedPanel.reset();
  } else if (target == "clearPanels") {
    // Clears the panel and the Flow highlight whatever `active` says; the end-turn glow is left to
    // its own timer.
    highlightedPanel.reset();
    playerFlowHighlighted = false;
  } else {
    // An unknown target changes nothing, so no redraw is asked for.
    return;
  }
  _changed();
}

void StoryGameplayState::setEndTurnHighlight(bool active) {
  if (_closed) return;
  if (active) {
    // A pulse that is already swinging goes on, so a repeated highlight does not make the glow
    // jump.
    if (endTurnPulse.mode() != AnimationDriver::Mode::repeatReverse) endTurnPulse.repeatReverse();
    endTurnHighlighted = true;
    // Each activation gives the glow its full time again.
    _endTurnTimer = Timer::oneShot(_scheduler, kEndTurnGlowMs, [this] { setEndTurnHighlight(false); });
  } else {
    // Reached both from a story call and from the timer itself; cancelling keeps an earlier timer
    // from ending a later highlight.
    _endTurnTimer.cancel();
    // At 0 EndTurnGlow::at() gives its base figures.
    endTurnPulse.reset(0.0);
    endTurnHighlighted = false;
  }
  _changed();
}

// --- A battle's course -------------------------------------------------------------------------

std::optional<StoryScene> StoryGameplayState::takeHeldBattleScene() {
  // The slot is emptied even when the scene is then withheld, so a held scene is given out at most
  // once and is dropped if the episode has ended.
  std::optional<StoryScene> held = std::exchange(heldBattleScene, {});
  if (episodeCompleteHandled) return std::nullopt;
  return held;
}

// --- What the screen shows ---------------------------------------------------------------------

std::optional<std::string> StoryGameplayState::activeSpeaker() const {
  if (_controller == nullptr) return std::nullopt;
  const StoryBeat* beat = _controller->currentBeat();
  if (beat == nullptr) return std::nullopt;
  return beat->speaker;
}

StageCharacters StoryGameplayState::stageCharacters() const {
  // Looked up once for the whole stage, so every character is compared with the same speaker.
  const std::optional<std::string> speaker = activeSpeaker();
  StageCharacters stage;
  for (const auto& [name, character] : characters) stage.insert_or_assign(name, stageConfigOf(character, speaker));
  return stage;
}

std::vector<std::string> StoryGameplayState::debugLines() const {
  std::vector<std::string> lines;
  const StoryPlaybackState* playback =
      _controller != nullptr && _controller->playbackState() ? &*_controller->playbackState() : nullptr;
  lines.push_back(playback != nullptr && playback->episode ? playback->episode->title : std::string("No episode"));
  if (playback != nullptr && playback->currentScene != nullptr)
    lines.push_back("Scene: " + playback->currentScene->id + " (" +
                    std::string(kSceneTypeTable.name(playback->currentScene->type)) + ")");
  // The index counts from 0 and the display from 1: index 2 in a queue of 5 reads "Beat: 3/5". A
  // missing queue counts as 0.
  if (playback != nullptr)
    lines.push_back("Beat: " + std::to_string(playback->beatIndex + 1) + "/" +
                    std::to_string(playback->beatQueue ? playback->beatQueue->size() : 0));
  if (battleInProgress) lines.push_back("IN BATTLE");
  // The story's background is left out during a battle, where "IN BATTLE" stands instead.
  if (background && !battleInProgress) lines.push_back("BG: " + *background);
  lines.push_back("Characters: " + std::to_string(characters.size()));
  return lines;
}

}  // namespace zv
