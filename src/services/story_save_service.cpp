/*
 * Loads and stores the autosave and the numbered slots on top of the save folder's file functions.
 * An autosave that does not read falls back to its backup, then, for the demo autosave, to the
 * legacy database tables, and last to a new story. Slot operations look up the file by its number
 * first, so a file with an unusual spelling of that number is still found. Marker files record
 * that the demo split and the legacy import are finished. The current autosave name, the last
 * load's warning and the list of restored slots are the state that lasts between calls.
 */
#include "services/story_save_service.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/platform/file_system.h"
#include "core/text/text_utils.h"
#include "core/time/local_time.h"
#include "data/database_helper.h"
#include "data/database_tables.h"
#include "services/story_save_io.h"

namespace zv {
namespace {

using Recovery = StorySaveWarning::Recovery;

// The legacy tables hold the state JSON that the first story mode wrote: always a bare state.
StoryState readLegacyState(const Json& stateData) {
  // Comes before get_ref, which needs a string. For the main row the error ends the whole import;
  // for a slot row it costs that slot.
  if (!stateData.is_string()) throw JsonTypeError("story_state", "state_data", "text", jsonKindName(stateData));
  return StoryState::fromJson(parseJson(stateData.get_ref<const std::string&>()));
}

bool hasTable(const std::vector<std::string>& tables, std::string_view table) {
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// A missing column reads as null, so callers treat it the same as a stored null.
Json column(const Json& row, std::string_view name) {
  const auto it = row.find(name);
  return it == row.end() ? Json() : *it;
}

// The name and creation time a slot keeps when it is saved into again.
struct KeptSlotMeta {
  // Left empty when the old file has no usable name; saveToSlot then falls back to the default
  // name.
  std::optional<std::string> slotName;
  // Left empty when there is no usable date; encodeStorySave then takes the current time.
  std::optional<std::int64_t> createdAt;
};

KeptSlotMeta keptMetaOf(const std::optional<std::string>& text) {
  KeptSlotMeta kept;
  if (!text) return kept;
  // Picks the values out by hand instead of through slotMetaFrom, so one bad value costs only
  // itself: a "createdAt" of 5 is dropped while a good "slotName" beside it is kept, even when the
  // state no longer decodes.
  const auto json = tryParseJson(*text);
  if (!json || !json->is_object()) return kept;
  const auto meta = json->find("meta");
  if (meta == json->end() || !meta->is_object()) return kept;
  if (const auto name = meta->find("slotName"); name != meta->end() && name->is_string())
    kept.slotName = name->get<std::string>();
  if (const auto created = meta->find("createdAt"); created != meta->end() && created->is_string())
    kept.createdAt = parseIsoTimestamp(created->get_ref<const std::string&>());
  return kept;
}

// The slot's summary when its text reads as a save that loads; none when it is damaged.
std::optional<SaveSlot> readableSlot(std::int64_t id, const std::string& text) {
  // Both checks are needed: this one covers the state, and slotMetaFrom below throws on a summary
  // value of the wrong kind, which decoding the state does not look at.
  if (!isReadableStorySave(text)) return std::nullopt;
  try {
    const Json envelope = parseJson(text);
    return slotMetaFrom(id, envelope);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

Task<StoryState> StorySaveService::loadAutosave() {
  // Has to come before the autosave is read, because the split may be what creates the demo
  // autosave.
  co_await _ensureDemoSplit();
  _lastLoadWarning.reset();
  const std::string name = _autosaveFile;
  const auto text = co_await readStorySave(name);
  // Carries the error text out of the handler, since co_await is not allowed inside a catch block
  // and each recovery step below has to wait for files.
  std::optional<std::string> decodeError;
  if (text && !isBlankText(*text)) {
    try {
      co_return decodeStoryState(*text);
    } catch (const std::exception& e) {
      decodeError = e.what();
    }
  }

  // A missing file skips this block, so a first start is not taken for damage and does not look
  // for a backup.
  if (text) {
    // A blank or damaged autosave may still have a good copy behind it: the player keeps that
    // progress rather than starting over.
    const auto reason = decodeError ? fmt::format("unreadable ({})", *decodeError) : std::string("is blank");
    if (auto restored = co_await _restoreBackup(reason)) {
      _lastLoadWarning = StorySaveWarning{name, decodeError.value_or("the file is blank"), Recovery::restoredBackup};
      co_return std::move(*restored);
    }
    if (decodeError) log::warning("[StorySave] {} unreadable ({}) — reseeding", name, *decodeError);
  }

  // The import has already written the autosave when it answers a state, so nothing is saved here.
  if (name == kDemoAutosave) {
    if (auto imported = co_await _importLegacyIfPresent()) {
      if (decodeError) _lastLoadWarning = StorySaveWarning{name, *decodeError, Recovery::importedLegacy};
      co_return std::move(*imported);
    }
  }
  auto fresh = StoryState::initial();
  // Saved at once so that the next load finds a file. The warning is set after it, so a failed
  // write raises without leaving one behind.
  co_await saveAutosave(fresh);
  if (decodeError) _lastLoadWarning = StorySaveWarning{name, *decodeError, Recovery::startedFresh};
  co_return fresh;
}

Task<void> StorySaveService::saveAutosave(StoryState state) {
  // No name or creation time is passed, so an autosave has a null "slotName" and its "createdAt"
  // moves with each write.
  co_await writeStorySave(_autosaveFile, encodeStorySave(state));
}

Task<std::optional<StoryState>> StorySaveService::_restoreBackup(std::string reason) {
  const std::string name = _autosaveFile;
  const auto backup = co_await readStorySaveBackup(name);
  if (!backup) co_return std::nullopt;
  std::optional<StoryState> state;
  try {
    // Decoded before anything is written, so a backup that does not read leaves the autosave as it
    // was.
    state = decodeStoryState(*backup);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  log::warning("[StorySave] {} {} — restoring its backup", name, reason);
  // The damaged text does not read as a save, so this write keeps it aside and leaves the backup.
  co_await writeStorySave(name, *backup);
  co_return state;
}

Task<void> StorySaveService::_ensureDemoSplit() {
  // The marker counts by being there; its text is not looked at.
  if (co_await readStorySave(std::string(kDemoSplitMarker))) co_return;
  std::optional<std::string> failure;
  try {
    const auto unprofiled = co_await readStorySave(std::string(kUnprofiledAutosave));
    const auto demo = co_await readStorySave(std::string(kDemoAutosave));
    if (unprofiled && !isBlankText(*unprofiled) && !demo) {
      // Written before the old file is deleted, so a failure between the two steps still leaves
      // the progress in a file.
      co_await writeStorySave(std::string(kDemoAutosave), *unprofiled);
      co_await deleteStorySave(std::string(kUnprofiledAutosave));
      log::info("[StorySave] split pre-existing autosave → demo profile");
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) {
    // Without the marker the next load tries the split again.
    log::warning("[StorySave] demo split skipped: {}", *failure);
    co_return;
  }
  // Also written when there was nothing to move, so an unprofiled autosave that turns up later
  // stays where it is.
  co_await writeStorySave(std::string(kDemoSplitMarker), "done");
}

Task<std::optional<StoryState>> StorySaveService::_importLegacyIfPresent() {
  // None is the answer for an import already done, for no legacy save and for a failure; only the
  // failure leaves no marker, so a later call can try again.
  if (co_await readStorySave(std::string(kLegacyImportMarker))) co_return std::nullopt;
  std::string failure;
  try {
    auto& database = DatabaseHelper::instance();
    const auto tables = co_await database.listTables();
    // Stays null when the table, the row or the column is missing, so these cases all end in the
    // "no legacy save" branch below.
    Json legacyText;
    if (hasTable(tables, db::kStoryState)) {
      // Options are named values: g++ 12 miscompiles a braced or defaulted options argument
      // inside co_await.
      QueryOptions firstState{.where = "state_id = ?", .whereArgs = {1}, .limit = 1};
      const auto rows = co_await database.query(std::string(db::kStoryState), std::move(firstState));
      if (!rows.empty()) legacyText = column(rows.front(), "state_data");
    }
    // The view points into legacyText, which therefore has to stay unchanged until the check below
    // is done. Trimming lets " {} " count as empty too.
    const std::string_view trimmed =
        legacyText.is_string() ? trimWhitespace(legacyText.get_ref<const std::string&>()) : std::string_view{};
    if (legacyText.is_null() || (legacyText.is_string() && (trimmed.empty() || trimmed == "{}"))) {
      co_await writeStorySave(std::string(kLegacyImportMarker), "no legacy save");
      co_return std::nullopt;
    }

    // The achievements and gallery of the legacy tables replace whatever the state text held.
    auto achievements = co_await _unlockedIds(db::kStoryAchievements, "achievement_id");
    auto gallery = co_await _unlockedIds(db::kStoryGallery, "gallery_id");
    const auto state =
        readLegacyState(legacyText)
            .copyWith({.unlockedAchievements = std::move(achievements), .unlockedGallery = std::move(gallery)});
    co_await saveAutosave(state);

    if (hasTable(tables, db::kStorySaveSlots)) {
      QueryOptions allRows;
      const auto rows = co_await database.query(std::string(db::kStorySaveSlots), std::move(allRows));
      for (const auto& row : rows) {
        const Json slotId = column(row, "slot_id");
        const Json stateData = column(row, "state_data");
        if (slotId.is_null() || stateData.is_null()) continue;
        // Text and fractions are not accepted as slot numbers; they leave the id empty and the row
        // is skipped with the first problem text.
        const auto id = slotId.is_number_integer() ? jsonAsInt(slotId) : std::nullopt;
        std::optional<StoryState> slotState;
        std::string problem = "not a slot number";
        // A negative number would give a name such as "slot_-1.json", which slotIdFromFileName
        // refuses, so the slot could never be listed.
        if (id && *id >= 0) {
          try {
            slotState = readLegacyState(stateData);
          } catch (const std::exception& e) {
            problem = e.what();
          }
        }
        if (!slotState) {
          // One damaged row costs only that slot, never the rest of the player's saves.
          log::warning("[StorySave] legacy slot {} skipped: {}", slotId.dump(), problem);
          continue;
        }
        const Json slotName = column(row, "slot_name");
        const auto name = slotName.is_string() ? slotName.get<std::string>() : defaultSlotName(*id);
        // The creation time is left out, so an imported slot counts as created at the time of the
        // import.
        co_await writeStorySave(slotFileName(*id), encodeStorySave(*slotState, name));
      }
    }

    // Written last: an error anywhere above leaves no marker, and the next call starts the import
    // from the beginning.
    co_await writeStorySave(std::string(kLegacyImportMarker), "imported");
    log::info("[StorySave] imported legacy SQLite save → {}", _autosaveFile);
    co_return state;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  log::warning("[StorySave] legacy import skipped: {}", failure);
  co_return std::nullopt;
}

Task<StoryState::TextSet> StorySaveService::_unlockedIds(std::string_view table, std::string_view column) {
  StoryState::TextSet ids;
  bool failed = false;
  try {
    QueryOptions unlocked{.where = "is_unlocked = ?", .whereArgs = {1}};
    const auto rows = co_await DatabaseHelper::instance().query(std::string(table), std::move(unlocked));
    for (const auto& row : rows) {
      const auto value = row.find(column);
      if (value == row.end()) continue;
      // A row without an id names nothing; the others still count.
      if (value->is_string()) ids.insert(value->get<std::string>());
      // Numeric ids become their JSON text, so 12 is stored as "12".
      if (value->is_number()) ids.insert(value->dump());
    }
  } catch (const std::exception&) {
    failed = true;  // no such table: nothing was unlocked
  }
  // After a failure the answer is an empty set, not the ids gathered up to then.
  if (failed) co_return StoryState::TextSet{};
  co_return ids;
}

Task<std::map<std::int64_t, std::string>> StorySaveService::_slotFiles() {
  // Sorted by number, which gives listSlots its order and lets createSlot find the highest number
  // at the end.
  std::map<std::int64_t, std::string> files;
  for (auto& name : co_await listStorySaveFiles()) {
    const auto id = slotIdFromFileName(name);
    if (!id) continue;
    const bool plain = name == slotFileName(*id);
    const auto [it, inserted] = files.emplace(*id, name);
    // "slot_007.json" and "slot_7.json" both mean slot 7; the plain spelling wins whichever is
    // listed first. Between two padded names the first one listed stays.
    if (!inserted && plain) it->second = std::move(name);
  }
  co_return files;
}

Task<std::string> StorySaveService::_slotFile(std::int64_t id) {
  const auto files = co_await _slotFiles();
  const auto it = files.find(id);
  // A number without a file gets the plain name, so saving creates that file and loading finds
  // nothing.
  co_return it != files.end() ? it->second : slotFileName(id);
}

Task<std::vector<SaveSlot>> StorySaveService::listSlots() {
  std::vector<SaveSlot> slots;
  for (const auto& [id, name] : co_await _slotFiles()) {
    const auto text = co_await readStorySave(name);
    // The file went away between the listing and this read, so there is no slot to show.
    if (!text) continue;
    if (auto slot = readableSlot(id, *text)) {
      slots.push_back(std::move(*slot));
      continue;
    }
    // A damaged slot comes back from its last good copy; the damaged text is kept aside by the
    // write, which never backs up a file that does not read.
    const auto backup = co_await readStorySaveBackup(name);
    // The backup has to pass the same check as the slot file, so what is written back can also be
    // listed.
    auto restored = backup ? readableSlot(id, *backup) : std::nullopt;
    if (!restored) {
      log::warning("[StorySave] {} unreadable and without a good backup — listed as damaged", name);
      slots.push_back(SaveSlot{.id = id, .slotName = defaultSlotName(id), .damaged = true});
      continue;
    }
    log::warning("[StorySave] {} unreadable — restoring its backup", name);
    co_await writeStorySave(name, *backup);
    // Noted after the write, so a slot whose restore failed is not reported as restored; that
    // failure also ends the listing.
    _restoredSlots.push_back(id);
    slots.push_back(std::move(*restored));
  }
  co_return slots;
}

// Ids gather over several listings until they are taken, and taking them empties the list.
std::vector<std::int64_t> StorySaveService::takeRestoredSlots() { return std::exchange(_restoredSlots, {}); }

Task<SaveSlot> StorySaveService::createSlot(std::string name, StoryState state) {
  // Numbered above every slot file, readable or not, so a new slot never lands on a damaged one.
  const auto files = co_await _slotFiles();
  std::int64_t id = 1;
  if (!files.empty()) {
    const auto highest = files.rbegin()->first;
    // Adding 1 to the largest value would overflow, which is undefined for signed numbers.
    // Otherwise slots 1 and 4 give 5, and the gap at 2 and 3 stays open.
    if (highest == std::numeric_limits<std::int64_t>::max()) throw FileSystemError("No save slot number is left");
    id = highest + 1;
  }
  const auto file = slotFileName(id);
  co_await writeStorySave(file, encodeStorySave(state, name));
  // The summary is made from the text read back, so it matches what a later listing shows.
  const auto text = co_await readStorySave(file);
  if (!text) throw FileSystemError(fmt::format("Save slot {} vanished after it was written", id));
  co_return slotMetaFrom(id, parseJson(*text));
}

Task<void> StorySaveService::saveToSlot(std::int64_t id, StoryState state, std::optional<std::string> slotName) {
  const auto file = co_await _slotFile(id);
  // Read before the write below replaces the file. The name passed in wins, then the kept one,
  // then the default: a first save into slot 3 without a name becomes "Save 3".
  const auto kept = keptMetaOf(co_await readStorySave(file));
  const auto name = slotName ? *slotName : kept.slotName.value_or(defaultSlotName(id));
  co_await writeStorySave(file, encodeStorySave(state, name, kept.createdAt));
}

Task<void> StorySaveService::renameSlot(std::int64_t id, std::string name) {
  // Renaming rewrites the whole save, so "savedAt" moves to now while the creation time is kept. A
  // missing slot is left alone, and one that does not decode throws before anything is written.
  auto state = co_await loadSlot(id);
  if (state) co_await saveToSlot(id, std::move(*state), std::move(name));
}

// Deleting the highest slot frees its number, which createSlot then hands out again.
Task<void> StorySaveService::deleteSlot(std::int64_t id) { co_await deleteStorySave(co_await _slotFile(id)); }

Task<std::optional<StoryState>> StorySaveService::loadSlot(std::int64_t id) {
  const auto text = co_await readStorySave(co_await _slotFile(id));
  if (!text) co_return std::nullopt;
  // Unlike listSlots, this does not turn to the backup: text that does not decode throws to the
  // caller.
  co_return decodeStoryState(*text);
}

}  // namespace zv
