/*
 * Keeps the current story state in memory and writes it to the autosave, either at once or after a
 * delay. updateState replaces the state and sets a timer, and the changes made before it fires
 * share one save of the latest state. replaceState, resetAllProgress and a change of profile go
 * through forceSave, which cancels the timer and writes immediately. getState loads the autosave
 * first if that has not happened yet. configureInstance must come before the first call of
 * instance, which builds the service on the given scheduler.
 */
#include "services/story_progress_service.h"

#include <cassert>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"

namespace zv {
namespace {

struct StoryProgressServiceProcessWide {
  // Borrowed: the scheduler must outlive the service built on it.
  Scheduler* scheduler = nullptr;
  std::unique_ptr<StoryProgressService> service;
};

StoryProgressServiceProcessWide& storyProgressServiceProcessWide() {
  static StoryProgressServiceProcessWide state;
  return state;
}

}  // namespace

StoryProgressService::StoryProgressService(Scheduler& scheduler) : _scheduler(scheduler) {}

StoryProgressService::~StoryProgressService() { dispose(); }

StoryProgressService& StoryProgressService::instance() {
  auto& state = storyProgressServiceProcessWide();
  if (!state.service) {
    assert(state.scheduler != nullptr && "configureInstance before the first use");
    state.service.reset(new StoryProgressService(*state.scheduler));
  }
  return *state.service;
}

void StoryProgressService::configureInstance(Scheduler& scheduler) {
  // Read when the service is built; an existing service keeps the scheduler it has.
  storyProgressServiceProcessWide().scheduler = &scheduler;
}

void StoryProgressService::resetInstance() {
  auto& state = storyProgressServiceProcessWide();
  if (state.service) state.service->dispose();
  state.service.reset();
  // The scheduler is forgotten too, so configureInstance is needed again before the next
  // instance().
  state.scheduler = nullptr;
}

void StoryProgressService::dispose() {
  // The timer's callback captures this and could start another save, so it is cancelled before the
  // saves under way. A change still waiting for the timer is dropped, not written; whoever wants
  // it kept awaits forceSave first.
  _saveTimer.cancel();
  _dirty = false;
  _timedSaves.cancelAll();
}

Task<void> StoryProgressService::_load() {
  _currentState = co_await _saveService.loadAutosave();
  // Set after the load, so if the first one throws, the next initialize tries again.
  _initialized = true;
}

Task<void> StoryProgressService::initialize() {
  if (_initialized) co_return;
  co_await _load();
  log::info("[StoryProgress] Initialized: {} episodes tracked", _currentState->episodeProgress().size());
}

Task<void> StoryProgressService::useProfile(StorySaveProfile profile) {
  // Before the first load a matching profile is no reason to stop, because the autosave still has
  // to be read.
  if (_initialized && profile == _activeProfile) co_return;
  // The profile being left keeps everything played on it.
  if (_initialized) co_await forceSave();
  // Switched only after the save above, which must still go to the file of the profile being left.
  _activeProfile = profile;
  _saveService.setAutosaveFile(std::string(profile == StorySaveProfile::demo ? StorySaveService::kDemoAutosave
                                                                             : StorySaveService::kStoryAutosave));
  co_await _load();
}

Task<StoryState> StoryProgressService::getState() {
  if (!_initialized) co_await initialize();
  co_return _currentState ? *_currentState : StoryState::initial();
}

// Adds the achievements already unlocked to those of the new state. With {a, b} unlocked and {b,
// c} coming in, the set grows from 2 to 3 and a copy with {a, b, c} is returned; {a, b, c} coming
// in stays at 3 and is returned as it is.
StoryState StoryProgressService::_keepingAchievements(StoryState state) const {
  if (!_currentState) return state;
  auto achievements = state.unlockedAchievements();
  const auto before = achievements.size();
  for (const auto& id : _currentState->unlockedAchievements()) achievements.insert(id);
  if (achievements.size() == before) return state;
  return state.copyWith({.unlockedAchievements = std::move(achievements)});
}

// Finishes once the state in memory is replaced and the save is queued; it does not wait for the
// write, and a failure of that write does not reach the caller.
Task<void> StoryProgressService::updateState(StoryState state) {
  _currentState = _keepingAchievements(std::move(state));
  _queueSave();
  co_return;
}

Task<void> StoryProgressService::replaceState(StoryState state) {
  // The autosave being replaced may hold achievements that the new state must keep.
  if (!_initialized) co_await initialize();
  _currentState = _keepingAchievements(std::move(state));
  co_await forceSave();
}

Task<void> StoryProgressService::forceSave() {
  _saveTimer.cancel();
  // Cleared before the write, so a change made while it runs marks the state dirty again and gets
  // a save of its own.
  _dirty = false;
  if (_currentState) co_await _saveService.saveAutosave(*_currentState);
}

void StoryProgressService::_queueSave() {
  _dirty = true;
  _saveTimer = Timer::oneShot(_scheduler, kSaveDelayMs, [this] { _onSaveTimer(); });
}

void StoryProgressService::_onSaveTimer() {
  // A timer that fires when the latest change has already been written finds _dirty false and does
  // nothing.
  if (!_dirty || !_currentState) return;
  _dirty = false;
  // The task receives its own copy of the state, so changes made during the write do not alter
  // what is written.
  _timedSaves.spawn(_timedSave(*_currentState), "story autosave");
}

// Nobody awaits this task, so it catches and logs its own failure, whereas forceSave lets one
// reach its caller.
Task<void> StoryProgressService::_timedSave(StoryState state) {
  std::string failure;
  try {
    co_await _saveService.saveAutosave(std::move(state));
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Not retried: the state stays in memory and the next change queues a new save.
  log::error("[StoryProgress] Timed save failed: {}", failure);
}

Task<StoryState> StoryProgressService::completeEpisode(std::string episodeId, bool victory) {
  const auto state = co_await getState();
  co_await updateState(state.completeEpisode(episodeId, victory));
  if (victory) {
    // Each unlock reads the state afresh and so builds on the step before. A victory in
    // kTutorialEpisode therefore ends with both kFirstVictory and kTutorialComplete unlocked.
    co_await unlockAchievement(std::string(kFirstVictory));
    if (episodeId == kTutorialEpisode) co_await unlockAchievement(std::string(kTutorialComplete));
    if (episodeId.find("fool") != std::string::npos) co_await unlockAchievement(std::string(kFoolDefeated));
  }
  // The local state predates the updates above, so the result is taken from the member, which
  // updateState has set.
  co_return *_currentState;
}

Task<void> StoryProgressService::unlockAchievement(std::string id) {
  const auto state = co_await getState();
  // Returns before updateState, so unlocking twice queues no needless save.
  if (state.isAchievementUnlocked(id)) co_return;
  co_await updateState(state.withUnlockedAchievement(id));
  log::info("[StoryProgress] Achievement unlocked: {}", id);
}

Task<void> StoryProgressService::resetAllProgress() {
  // Assigned directly: going through updateState or replaceState would merge the old achievements
  // back in.
  _currentState = StoryState::initial();
  co_await forceSave();
  log::info("[StoryProgress] All progress reset");
}

Task<std::vector<SaveSlot>> StoryProgressService::getSaveSlots() { co_return co_await _saveService.listSlots(); }

Task<StoryState> StoryProgressService::loadSaveSlot(std::int64_t id) {
  auto state = co_await _saveService.loadSlot(id);
  // Thrown before anything changes, so a missing slot leaves the current state and the autosave as
  // they were.
  if (!state) throw std::runtime_error(fmt::format("Save slot not found: {}", id));
  co_await replaceState(std::move(*state));
  // May hold more than the slot did, since replaceState keeps the achievements unlocked so far.
  co_return *_currentState;
}

Task<void> StoryProgressService::saveToSlot(std::int64_t id) {
  // The slot receives the state in memory, including changes whose autosave is still pending.
  auto state = co_await getState();
  co_await _saveService.saveToSlot(id, std::move(state), std::nullopt);
}

Task<SaveSlot> StoryProgressService::createSaveSlot(std::string name) {
  auto state = co_await getState();
  co_return co_await _saveService.createSlot(std::move(name), std::move(state));
}

Task<void> StoryProgressService::renameSaveSlot(std::int64_t id, std::string name) {
  co_await _saveService.renameSlot(id, std::move(name));
}

Task<void> StoryProgressService::deleteSaveSlot(std::int64_t id) { co_await _saveService.deleteSlot(id); }

}  // namespace zv
