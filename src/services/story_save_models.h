#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/story/story_state.h"

namespace zv {

// Whose autosave the story plays on: the full story mode, or the demo's episode list.
enum class StorySaveProfile { storyMode, demo };

// The summary of one save slot, as the save slot screen lists it. Times are microseconds since the
// epoch. A damaged slot is a file that does not read and had no good backup: it is named after its
// number and can only be deleted.
struct SaveSlot {
  std::int64_t id = 0;
  std::string slotName;
  std::optional<std::string> currentEpisodeId{};
  std::int64_t episodesCompleted = 0;
  std::int64_t lastPlayedAt = 0;
  // When the slot was last written: the envelope's "savedAt", else now.
  std::int64_t savedAt = 0;
  bool damaged = false;

  bool operator==(const SaveSlot&) const = default;
};

// What a load did about an autosave that would not read back, so the story screens can tell the
// player that their progress came from elsewhere.
struct StorySaveWarning {
  enum class Recovery { restoredBackup, importedLegacy, startedFresh };

  std::string fileName;
  std::string error;
  Recovery recovery = Recovery::startedFresh;

  // The sentence the story screens show.
  std::string message() const;
  bool operator==(const StorySaveWarning&) const = default;
};

// The save file format: one JSON envelope around a story state.
//   { "schemaVersion": 2, "savedAt": <date-time>,
//     "meta": { "slotName", "currentEpisodeId", "episodesCompleted", "createdAt", "lastPlayedAt" },
//     "state": <StoryState> }
// written with an indent of two spaces and UTF-8 text as it is. A bare story state without the
// envelope reads as well.
inline constexpr std::int64_t kStorySaveSchemaVersion = 2;

// The envelope text, stamped now; `createdAt` left out is now as well.
std::string encodeStorySave(const StoryState& state, const std::optional<std::string>& slotName = std::nullopt,
                            std::optional<std::int64_t> createdAt = std::nullopt);
// The state a save holds: its "state" object when it has one, otherwise the whole object as a bare
// state. Malformed JSON, a document that is not an object and a state that fails to read throw.
StoryState decodeStoryState(std::string_view text);
// Whether the text decodes as a story save, blank text included as not.
bool isReadableStorySave(std::string_view text);
// The slot summary of an envelope (an object). Missing values fall back ("Save <id>", no episode,
// none completed, the save time, else now); a value of the wrong kind throws a JsonTypeError.
SaveSlot slotMetaFrom(std::int64_t id, const Json& envelope);

// "Slot 2 was damaged and has been restored from its backup", or the same of several slots.
std::string restoredSlotsMessage(const std::vector<std::int64_t>& ids);

// "slot_<id>.json".
std::string slotFileName(std::int64_t id);
// The slot number of a "slot_<digits>.json" name (leading zeros allowed); nullopt for any other
// name or a number beyond the 64-bit range.
std::optional<std::int64_t> slotIdFromFileName(std::string_view name);
// "Save <id>", the name of a slot that was never given one.
std::string defaultSlotName(std::int64_t id);

// Only white space, or nothing at all.
bool isBlankText(std::string_view text);

}  // namespace zv
