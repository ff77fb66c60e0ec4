#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "game/story/story_state.h"
#include "services/story_save_models.h"

namespace zv {

// What goes into the story save files: the autosave of the active profile, the numbered save
// slots, and two one-time conversions of older data (a pre-existing autosave moved to the demo
// profile, and the progress of the legacy story tables of the local database imported once). The
// progress service is its only caller.
//
// An autosave that does not read back never costs the player the last good copy: the damaged
// text is kept aside, the backup is restored when it reads, and only when nothing readable is
// left does the player start afresh; the load then leaves a warning for the story screens.
class StorySaveService {
 public:
  static constexpr std::string_view kStoryAutosave = "story_autosave.json";
  static constexpr std::string_view kDemoAutosave = "demo_autosave.json";
  // An autosave of no profile, from before the profiles; moved to the demo profile once.
  static constexpr std::string_view kUnprofiledAutosave = "autosave.json";
  static constexpr std::string_view kDemoSplitMarker = ".demo_split_done";
  static constexpr std::string_view kLegacyImportMarker = ".migrated_from_sqlite";

  // The file name of the active autosave: "story_autosave.json" at first.
  const std::string& autosaveFile() const { return _autosaveFile; }
  void setAutosaveFile(std::string name) { _autosaveFile = std::move(name); }

  // The active autosave's state. A missing, blank or unreadable autosave is replaced (see the
  // class comment); the file system's own read and write failures are raised.
  Task<StoryState> loadAutosave();
  Task<void> saveAutosave(StoryState state);
  // What the last loadAutosave did about an autosave that would not read back; none when it read.
  const std::optional<StorySaveWarning>& lastLoadWarning() const { return _lastLoadWarning; }
  void clearLoadWarning() { _lastLoadWarning.reset(); }

  // Every slot file, by id. A file that does not read is restored from its backup when that reads
  // (the damaged text kept aside, the slot's id remembered for takeRestoredSlots); without a good
  // backup it is listed as damaged.
  Task<std::vector<SaveSlot>> listSlots();
  // The slots restored since the last call, in the order they were restored; each is told once.
  std::vector<std::int64_t> takeRestoredSlots();
  // A new slot numbered one above every slot file in the folder, readable or not.
  Task<SaveSlot> createSlot(std::string name, StoryState state);
  // Writes the state into the slot; without a new name the slot keeps its name and creation time.
  Task<void> saveToSlot(std::int64_t id, StoryState state, std::optional<std::string> slotName);
  // A new name for an existing slot, its state and creation time kept; nothing for a missing slot.
  Task<void> renameSlot(std::int64_t id, std::string name);
  // Deletes the slot's file; its backup stays.
  Task<void> deleteSlot(std::int64_t id);
  // None when the slot does not exist; a slot that does not decode raises the decode error.
  Task<std::optional<StoryState>> loadSlot(std::int64_t id);

 private:
  // Slot file names by id, as the folder lists them ("slot_007.json" is slot 7). Where two names
  // give one id, the plain "slot_<id>.json" wins, else the first by name.
  Task<std::map<std::int64_t, std::string>> _slotFiles();
  // The file of slot `id`: the listed name, or "slot_<id>.json" for a new slot.
  Task<std::string> _slotFile(std::int64_t id);
  Task<void> _ensureDemoSplit();
  // Restores the autosave's backup when it reads; none when there is no readable backup.
  Task<std::optional<StoryState>> _restoreBackup(std::string reason);
  Task<std::optional<StoryState>> _importLegacyIfPresent();
  static Task<StoryState::TextSet> _unlockedIds(std::string_view table, std::string_view column);

  std::string _autosaveFile{kStoryAutosave};
  std::optional<StorySaveWarning> _lastLoadWarning;
  std::vector<std::int64_t> _restoredSlots;
};

}  // namespace zv
