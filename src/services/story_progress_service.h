#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/story/story_state.h"
#include "services/story_save_models.h"
#include "services/story_save_service.h"

namespace zv {

// Owns the process-wide story state of the active save profile: loads it from the profile's
// autosave on first use, hands it to the story screens, takes back every change and saves it
// (2 s after the last change, or at once), completes episodes, unlocks achievements and passes
// the save slot operations through to the save service.
//
// An unlocked achievement is never taken back by a later change: a state handed back by the
// playback controller keeps every achievement unlocked meanwhile. Only resetAllProgress clears
// them, and a switch of profile, which is another player's progress.
class StoryProgressService {
 public:
  static constexpr std::int64_t kSaveDelayMs = 2000;
  static constexpr std::string_view kFirstVictory = "first_victory";
  static constexpr std::string_view kTutorialComplete = "tutorial_complete";
  static constexpr std::string_view kFoolDefeated = "fool_defeated";
  static constexpr std::string_view kTutorialEpisode = "ep_01_awakening";

  StoryProgressService(const StoryProgressService&) = delete;  // one story state per process
  StoryProgressService& operator=(const StoryProgressService&) = delete;
  ~StoryProgressService();

  // The process-wide service, made on first use over the scheduler `configureInstance` gave.
  static StoryProgressService& instance();
  static void configureInstance(Scheduler& scheduler);
  // Tests: disposes of the process-wide service (a timed save not yet due is dropped) and
  // forgets it and its scheduler.
  static void resetInstance();

  // Loads the active profile's autosave, once.
  Task<void> initialize();
  // Switches to `profile`: the old profile's autosave receives the current state first, then the
  // new profile's autosave is loaded. Nothing happens for the profile already active.
  Task<void> useProfile(StorySaveProfile profile);
  // The current state, loading it first when needed.
  Task<StoryState> getState();
  // Makes `state` the current one and saves it 2 s after the last of a burst of changes.
  Task<void> updateState(StoryState state);
  // Makes `state` the current one and saves it at once.
  Task<void> replaceState(StoryState state);
  // Saves the current state at once; a timed save not yet due is cancelled.
  Task<void> forceSave();
  // Completes the episode and unlocks what it earned; answers the state with those achievements.
  Task<StoryState> completeEpisode(std::string episodeId, bool victory);
  Task<void> unlockAchievement(std::string id);
  // A fresh story for the active profile, achievements included, saved at once.
  Task<void> resetAllProgress();

  Task<std::vector<SaveSlot>> getSaveSlots();
  // The slots that the last listings restored from their backups, each handed out once.
  std::vector<std::int64_t> takeRestoredSlots() { return _saveService.takeRestoredSlots(); }
  // Makes the slot's state the current one and saves it to the autosave at once. A missing slot
  // raises "Save slot not found: <id>" and changes nothing.
  Task<StoryState> loadSaveSlot(std::int64_t id);
  // Writes the current state into the slot, which keeps its name and creation time.
  Task<void> saveToSlot(std::int64_t id);
  Task<SaveSlot> createSaveSlot(std::string name);
  Task<void> renameSaveSlot(std::int64_t id, std::string name);
  Task<void> deleteSaveSlot(std::int64_t id);

  StorySaveProfile activeProfile() const { return _activeProfile; }
  bool isInitialized() const { return _initialized; }
  // Set when the last load found the autosave unreadable and had to restore, import or start
  // afresh; the story screens tell the player and then dismiss it.
  const std::optional<StorySaveWarning>& loadWarning() const { return _saveService.lastLoadWarning(); }
  void dismissLoadWarning() { _saveService.clearLoadWarning(); }
  const StorySaveService& saveService() const { return _saveService; }

  // Cancels the pending timed save and ends a timed save that is still writing.
  void dispose();

 private:
  // Only `instance` makes one.
  explicit StoryProgressService(Scheduler& scheduler);

  // The state handed back, with every achievement the current state has unlocked meanwhile.
  StoryState _keepingAchievements(StoryState state) const;
  Task<void> _load();
  void _queueSave();
  void _onSaveTimer();
  Task<void> _timedSave(StoryState state);

  Scheduler& _scheduler;
  StorySaveService _saveService;
  std::optional<StoryState> _currentState;
  bool _initialized = false;
  StorySaveProfile _activeProfile = StorySaveProfile::storyMode;
  Timer _saveTimer;
  bool _dirty = false;
  TaskScope _timedSaves;
};

}  // namespace zv
