/*
 * Converts story states to the text of a save file and back, and works out slot numbers, slot
 * names and the messages shown to the player. Encoding puts a summary beside the state, so that a
 * slot can be listed from the summary while loading reads the state alone. The check for a
 * readable save runs the same decoding as a load, so both agree on what counts as damaged. Nothing
 * is kept between calls; the clock is the one outside input.
 */
#include "services/story_save_models.h"

#include <charconv>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"

namespace zv {
namespace {

constexpr std::string_view kSlotPrefix = "slot_";
constexpr std::string_view kSlotSuffix = ".json";

std::int64_t completedEpisodes(const StoryState& state) {
  std::int64_t count = 0;
  for (const auto& [id, progress] : state.episodeProgress())
    if (progress.status == EpisodeStatus::completed) ++count;
  return count;
}

// A date-time of the envelope: text when present, read when it parses.
std::optional<std::int64_t> envelopeDate(const JsonReader& r, std::string_view key) {
  // A missing date and one that does not parse both come out as none, so callers need a single
  // fallback; a value that is not text throws instead.
  const auto text = r.optionalText(key);
  if (!text) return std::nullopt;
  return parseIsoTimestamp(*text);
}

}  // namespace

std::string StorySaveWarning::message() const {
  switch (recovery) {
    case Recovery::restoredBackup:
      return "Your story autosave could not be read, so its previous copy was restored.";
    case Recovery::importedLegacy:
      return "Your story autosave could not be read, so your progress was brought over from the older save data.";
    case Recovery::startedFresh:
      break;
  }
  return "Your story autosave could not be read and no earlier copy was usable, so the story starts afresh.";
}

std::string encodeStorySave(const StoryState& state, const std::optional<std::string>& slotName,
                            std::optional<std::int64_t> createdAt) {
  // Read once, so a save without an earlier creation time carries the same moment in "createdAt"
  // and "savedAt".
  const std::int64_t now = Clock::instance().epochMicros();
  const auto& position = state.currentPosition();
  Json meta = Json::object();
  meta["slotName"] = slotName ? Json(*slotName) : Json(nullptr);
  meta["currentEpisodeId"] = position ? Json(position->episodeId) : Json(nullptr);
  meta["episodesCompleted"] = completedEpisodes(state);
  meta["createdAt"] = localIsoTimestamp(createdAt.value_or(now));
  meta["lastPlayedAt"] = localIsoTimestamp(state.lastPlayedAt());
  Json envelope = Json::object();
  // Neither decodeStoryState nor slotMetaFrom looks at this number, so raising it alone does not
  // change how a file is read.
  envelope["schemaVersion"] = kStorySaveSchemaVersion;
  envelope["savedAt"] = localIsoTimestamp(now);
  envelope["meta"] = std::move(meta);
  envelope["state"] = state.toJson();
  // Names and answers the player typed stay readable in the file; text that is not UTF-8 (never
  // from our own reader) is written as replacement characters rather than failing the save.
  return envelope.dump(2, ' ', false, Json::error_handler_t::replace);
}

StoryState decodeStoryState(std::string_view text) {
  const Json json = parseJson(text);
  if (!json.is_object()) throw JsonTypeError("StorySave", "", "map", jsonKindName(json));
  const auto state = json.find("state");
  // A "state" that is not an object does not count as an envelope: the whole document is then read
  // as a bare state, and any error comes from there.
  if (state != json.end() && state->is_object()) {
    try {
      return StoryState::fromJson(*state);
    } catch (const JsonTypeError& e) {
      throw e.nestedIn("StorySave", "state");
    }
  }
  return StoryState::fromJson(json);
}

bool isReadableStorySave(std::string_view text) {
  if (isBlankText(text)) return false;
  try {
    // Parsing alone would not do: "[]" is valid JSON but holds no state, so the full decoding runs
    // and its result is dropped.
    decodeStoryState(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

SaveSlot slotMetaFrom(std::int64_t id, const Json& envelope) {
  const JsonReader r(envelope, "StorySave");
  const Json metaObject = r.map("meta");
  const JsonReader meta(metaObject, "StorySave.meta");
  // Worked out before the summary because "lastPlayedAt" falls back to it; an envelope without
  // dates gets the current time for both.
  const std::int64_t savedAt = envelopeDate(r, "savedAt").value_or(Clock::instance().epochMicros());
  static_cast<void>(meta.optionalText("createdAt"));  // not kept, but it must be text like every other date-time
  return SaveSlot{.id = id,
                  .slotName = meta.text("slotName", defaultSlotName(id)),
                  .currentEpisodeId = meta.optionalText("currentEpisodeId"),
                  .episodesCompleted = meta.integer("episodesCompleted", 0),
                  .lastPlayedAt = envelopeDate(meta, "lastPlayedAt").value_or(savedAt),
                  .savedAt = savedAt};
}

std::string restoredSlotsMessage(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  if (ids.size() == 1) return fmt::format("Slot {} was damaged and has been restored from its backup", ids.front());
  std::string listed = fmt::format("{}", ids.front());
  // Stops before the last id, which the final sentence joins with "and": 2, 5, 7 gives "Slots 2, 5
  // and 7", and for two ids the loop does not run.
  for (std::size_t i = 1; i + 1 < ids.size(); ++i) listed += fmt::format(", {}", ids[i]);
  return fmt::format("Slots {} and {} were damaged and have been restored from their backups", listed, ids.back());
}

std::string slotFileName(std::int64_t id) { return fmt::format("{}{}{}", kSlotPrefix, id, kSlotSuffix); }

std::optional<std::int64_t> slotIdFromFileName(std::string_view name) {
  if (!name.starts_with(kSlotPrefix) || !name.ends_with(kSlotSuffix)) return std::nullopt;
  // The subtraction cannot wrap: the prefix and suffix share no characters that could overlap, so
  // a name with both has at least 10. "slot_12.json" has 12, which leaves the 2 digits "12".
  const auto digits = name.substr(kSlotPrefix.size(), name.size() - kSlotPrefix.size() - kSlotSuffix.size());
  if (digits.empty()) return std::nullopt;
  // from_chars would take a leading minus, so "slot_-3.json" has to be turned away here.
  for (const char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

std::string defaultSlotName(std::int64_t id) { return fmt::format("Save {}", id); }

bool isBlankText(std::string_view text) { return trimWhitespace(text).empty(); }

}  // namespace zv
