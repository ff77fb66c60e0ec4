/*
 * Keeps a player's story progress as immutable snapshots, along with the numbers that scripts
 * calculate with and the JSON form of both. A change copies the shared body into a local Data,
 * edits that copy and wraps it with make, so holders of the old state see no difference.
 * startEpisode and completeEpisode frame one play: the first sets the position and clears the
 * fired beats, the second drops the position, and both build on getEpisodeProgress. Loading
 * collects checked values into Fields and ends in the public constructor. Times are microseconds
 * in memory and ISO text in JSON.
 */
#include "game/story/story_state.h"

#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "core/json/json_reader.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"

namespace zv {
namespace {

// initial() inserts these in this order, and the ordered map keeps it. An episode not listed gets
// no entry, so getEpisodeProgress reports it as locked.
constexpr std::string_view kInitialEpisodes[] = {"ep_00_test", "ep_01_awakening", "ep_demo_tutorial"};

std::int64_t now() { return Clock::instance().epochMicros(); }

Json dateOrNull(const std::optional<std::int64_t>& micros) {
  return micros ? Json(localIsoTimestamp(*micros)) : Json(nullptr);
}

// Throws instead of returning an empty value, so a malformed date is not mistaken for an absent
// one. The error carries the key and the offending text in quotes.
std::int64_t readDate(const JsonReader& r, std::string_view key, const std::string& text) {
  const auto micros = parseIsoTimestamp(text);
  if (!micros) throw JsonTypeError(r.recordName(), std::string(key), "ISO-8601 date-time", "\"" + text + "\"");
  return *micros;
}

std::optional<std::int64_t> optionalDate(const JsonReader& r, std::string_view key) {
  const auto text = r.optionalText(key);
  if (!text) return std::nullopt;
  return readDate(r, key, *text);
}

Json setToJson(const StoryState::TextSet& set) {
  // Starts as an explicit array so that an empty set is written as [] and not as null.
  Json out = Json::array();
  for (const auto& entry : set) out.push_back(entry);
  return out;
}

// Entries go in by list order, so a saved set comes back in the same order. A duplicate is dropped
// and the first occurrence keeps its place.
StoryState::TextSet readSet(const JsonReader& r, std::string_view key) {
  StoryState::TextSet set;
  for (auto& entry : r.textList(key)) set.insert(std::move(entry));
  return set;
}

}  // namespace

// The kind is tested first because std::get throws on the alternative that is not held. Integers
// beyond 2^53 may be rounded by the conversion.
double StoryNumber::real() const {
  return isInteger() ? static_cast<double>(std::get<std::int64_t>(_value)) : std::get<double>(_value);
}

// Booleans, texts and null are not JSON numbers and give nullopt; getVar handles texts itself
// through parse.
std::optional<StoryNumber> StoryNumber::fromJson(const Json& value) {
  if (value.is_number_float()) return StoryNumber(value.get<double>());
  if (value.is_number_integer()) {
    if (const auto integer = jsonAsInt(value)) return StoryNumber(*integer);
    return StoryNumber(value.get<double>());  // beyond the 64-bit range: kept as the nearest real
  }
  return std::nullopt;
}

// Checks the whole grammar by hand before converting, which keeps out forms such as "inf" and
// "nan" that from_chars would take. For "-12.5e3" pos moves to 1 after the sign, 3 after the whole
// part, 5 after the fraction and 7 after the exponent, which is the full length, and the result is
// the real -12500.
std::optional<StoryNumber> StoryNumber::parse(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return std::nullopt;
  // Decimal digits only: an optional sign, digits with an optional fraction, an optional exponent.
  std::size_t pos = 0;
  if (trimmed[pos] == '+' || trimmed[pos] == '-') ++pos;
  // Counts the digits from start without moving pos, giving 0 at the end of the text. The cast
  // matters because isdigit is undefined for negative char values.
  const auto digitsFrom = [&](std::size_t start) {
    std::size_t end = start;
    while (end < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[end]))) ++end;
    return end - start;
  };
  const std::size_t whole = digitsFrom(pos);
  pos += whole;
  bool isReal = false;
  std::size_t fraction = 0;
  if (pos < trimmed.size() && trimmed[pos] == '.') {
    isReal = true;
    fraction = digitsFrom(++pos);
    pos += fraction;
  }
  // One side of the point may be empty, so "5." and ".5" pass as reals, while "." or a lone sign
  // has no digits and fails.
  if (whole + fraction == 0) return std::nullopt;
  if (pos < trimmed.size() && (trimmed[pos] == 'e' || trimmed[pos] == 'E')) {
    isReal = true;
    ++pos;
    if (pos < trimmed.size() && (trimmed[pos] == '+' || trimmed[pos] == '-')) ++pos;
    const std::size_t exponent = digitsFrom(pos);
    if (exponent == 0) return std::nullopt;
    pos += exponent;
  }
  // Leftover characters reject the text as a whole: "12abc" gives nullopt, not 12.
  if (pos != trimmed.size()) return std::nullopt;

  // from_chars takes no leading plus sign.
  const std::string_view digits = trimmed.front() == '+' ? trimmed.substr(1) : trimmed;
  // An integer too large for 64 bits is not an error: "9223372036854775808" fails here with out of
  // range and is read again below as a real.
  if (!isReal) {
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    if (error == std::errc() && end == digits.data() + digits.size()) return StoryNumber(integer);
  }
  double real = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), real);
  // A real outside the range of double, such as "1e999", ends here as nullopt.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return StoryNumber(real);
}

Json StoryNumber::toJson() const { return isInteger() ? Json(integer()) : Json(std::get<double>(_value)); }

StoryNumber operator+(const StoryNumber& a, const StoryNumber& b) {
  if (a.isInteger() && b.isInteger()) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a.integer(), b.integer(), &sum)) return StoryNumber(sum);
  }
  return StoryNumber(a.real() + b.real());
}

StoryNumber operator-(const StoryNumber& a, const StoryNumber& b) {
  if (a.isInteger() && b.isInteger()) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a.integer(), b.integer(), &difference)) return StoryNumber(difference);
  }
  return StoryNumber(a.real() - b.real());
}

// Built on the ordering so that the two always agree across kinds. A NaN is unordered and
// therefore equals nothing, itself included.
bool operator==(const StoryNumber& a, const StoryNumber& b) { return (a <=> b) == std::partial_ordering::equivalent; }

std::partial_ordering operator<=>(const StoryNumber& a, const StoryNumber& b) {
  // Two integers are compared directly because as doubles 9007199254740992 and 9007199254740993
  // would round to the same value.
  if (a.isInteger() && b.isInteger()) return a.integer() <=> b.integer();
  return a.real() <=> b.real();
}

StoryPosition StoryPosition::fromJson(const Json& json) {
  const JsonReader r(json, "StoryPosition");
  return StoryPosition{
      .episodeId = r.requiredText("episodeId"),
      .sceneIndex = r.wholeInt("sceneIndex", 0),
      .beatIndex = r.wholeInt("beatIndex", 0),
      .inBattle = r.flag("inBattle", false),
  };
}

Json StoryPosition::toJson() const {
  return Json{{"episodeId", episodeId}, {"sceneIndex", sceneIndex}, {"beatIndex", beatIndex}, {"inBattle", inBattle}};
}

// An empty optional means "keep", so this can set or replace a time but cannot clear one.
EpisodeProgress EpisodeProgress::copyWith(EpisodeStatus newStatus, const Changes& changes) const {
  EpisodeProgress copy = *this;
  copy.status = newStatus;
  if (changes.startedAt) copy.startedAt = changes.startedAt;
  if (changes.completedAt) copy.completedAt = changes.completedAt;
  if (changes.playCount) copy.playCount = *changes.playCount;
  if (changes.victoryAchieved) copy.victoryAchieved = *changes.victoryAchieved;
  return copy;
}

EpisodeProgress EpisodeProgress::fromJson(const Json& json) {
  const JsonReader r(json, "EpisodeProgress");
  EpisodeProgress progress;
  progress.episodeId = r.requiredText("episodeId");
  const auto status = r.optionalText("status");
  // A missing status and an unknown one both end as locked, so neither makes the load fail.
  progress.status = status ? kEpisodeStatusTable.parseOr(*status, EpisodeStatus::locked) : EpisodeStatus::locked;
  progress.startedAt = optionalDate(r, "startedAt");
  progress.completedAt = optionalDate(r, "completedAt");
  progress.playCount = r.wholeInt("playCount", 0);
  progress.victoryAchieved = r.flag("victoryAchieved", false);
  return progress;
}

Json EpisodeProgress::toJson() const {
  return Json{{"episodeId", episodeId},
              {"status", kEpisodeStatusTable.name(status)},
              {"startedAt", dateOrNull(startedAt)},
              {"completedAt", dateOrNull(completedAt)},
              {"playCount", playCount},
              {"victoryAchieved", victoryAchieved}};
}

StoryState::StoryState(ProgressMap episodeProgress, Fields fields)
    : _data(std::make_shared<const Data>(Data{
          .currentPosition = std::move(fields.currentPosition),
          .episodeProgress = std::move(episodeProgress),
          .flags = std::move(fields.flags),
          .variables = std::move(fields.variables),
          .triggeredBattleBeats = std::move(fields.triggeredBattleBeats),
          .unlockedAchievements = std::move(fields.unlockedAchievements),
          .unlockedGallery = std::move(fields.unlockedGallery),
          .lastPlayedAt = fields.lastPlayedAt.value_or(now()),
      })) {}

StoryState StoryState::initial() {
  ProgressMap progress;
  for (const auto id : kInitialEpisodes)
    progress.insert_or_assign(std::string(id),
                              EpisodeProgress{.episodeId = std::string(id), .status = EpisodeStatus::unlocked});
  return StoryState(std::move(progress));
}

// Each given collection replaces the old one whole, without merging. An empty currentPosition
// means "keep", which is why completeEpisode resets the position on the Data itself.
StoryState StoryState::copyWith(const Changes& changes) const {
  Data data = copyData();
  if (changes.currentPosition) data.currentPosition = changes.currentPosition;
  if (changes.episodeProgress) data.episodeProgress = *changes.episodeProgress;
  if (changes.flags) data.flags = *changes.flags;
  if (changes.variables) data.variables = *changes.variables;
  if (changes.triggeredBattleBeats) data.triggeredBattleBeats = *changes.triggeredBattleBeats;
  if (changes.unlockedAchievements) data.unlockedAchievements = *changes.unlockedAchievements;
  if (changes.unlockedGallery) data.unlockedGallery = *changes.unlockedGallery;
  if (changes.lastPlayedAt) data.lastPlayedAt = *changes.lastPlayedAt;
  return make(std::move(data));
}

EpisodeProgress StoryState::getEpisodeProgress(std::string_view episodeId) const {
  // The map is keyed by std::string, so the view is turned into one for the lookup.
  const auto it = _data->episodeProgress.find(std::string(episodeId));
  if (it != _data->episodeProgress.end()) return it->second;
  return EpisodeProgress{.episodeId = std::string(episodeId), .status = EpisodeStatus::locked};
}

bool StoryState::hasFlag(std::string_view flag) const { return _data->flags.contains(std::string(flag)); }

// With a fallback of 0, a stored " 12 " gives the integer 12, while "abc", true or a missing name
// gives 0. The stored value itself is not converted.
StoryNumber StoryState::getVar(std::string_view name, StoryNumber fallback) const {
  const auto it = _data->variables.find(name);
  if (it == _data->variables.end()) return fallback;
  if (const auto number = StoryNumber::fromJson(*it)) return *number;
  if (it->is_string()) return StoryNumber::parse(it->get_ref<const std::string&>()).value_or(fallback);
  return fallback;
}

bool StoryState::isAchievementUnlocked(std::string_view id) const {
  return _data->unlockedAchievements.contains(std::string(id));
}

// A flag already present leaves the set unchanged, yet the result still has a new body: equal to
// the old state, but not the same object.
StoryState StoryState::withFlag(const std::string& flag) const {
  Data data = copyData();
  data.flags.insert(flag);
  return make(std::move(data));
}

StoryState StoryState::withVariable(const std::string& name, Json value) const {
  Data data = copyData();
  data.variables[name] = std::move(value);
  return make(std::move(data));
}

// The key is taken from the record, so the two agree. An existing record is replaced whole and a
// new one is added at the end.
StoryState StoryState::withEpisodeProgress(const EpisodeProgress& progress) const {
  Data data = copyData();
  data.episodeProgress.insert_or_assign(progress.episodeId, progress);
  return make(std::move(data));
}

// An unknown episode begins from the locked default and gains an entry with a play count of 1. On
// a replay the count goes from 1 to 2, while the first start time, the last completion time and an
// earlier victory survive.
StoryState StoryState::startEpisode(const std::string& episodeId) const {
  const EpisodeProgress progress = getEpisodeProgress(episodeId);
  Data data = copyData();
  data.episodeProgress.insert_or_assign(
      episodeId, progress.copyWith(EpisodeStatus::inProgress, {.startedAt = progress.startedAt.value_or(now()),
                                                               .playCount = progress.playCount + 1}));
  data.currentPosition = StoryPosition{.episodeId = episodeId};
  // Beats fired in an earlier play would otherwise still be listed as triggered in this one.
  data.triggeredBattleBeats.clear();
  return make(std::move(data));
}

StoryState StoryState::completeEpisode(const std::string& episodeId, bool victory) const {
  const EpisodeProgress progress = getEpisodeProgress(episodeId);
  // The clock is read once so that the episode's completion time and lastPlayedAt are identical.
  const std::int64_t completedAt = now();
  Data data = copyData();
  data.episodeProgress.insert_or_assign(
      episodeId, progress.copyWith(EpisodeStatus::completed, {.completedAt = completedAt,
                                                              .victoryAchieved = progress.victoryAchieved || victory}));
  // The position is dropped whichever episode it points to; the fired beats stay until the next
  // startEpisode.
  data.currentPosition.reset();
  data.lastPlayedAt = completedAt;
  return make(std::move(data));
}

StoryState StoryState::withUnlockedAchievement(const std::string& id) const {
  // Returning *this copies only the shared pointer, so isSameObject reveals that nothing was
  // unlocked.
  if (isAchievementUnlocked(id)) return *this;
  Data data = copyData();
  data.unlockedAchievements.insert(id);
  return make(std::move(data));
}

Json StoryState::toJson() const {
  // An explicit object, so that a state without episodes writes {} and not null.
  Json progress = Json::object();
  for (const auto& [id, entry] : _data->episodeProgress) progress[id] = entry.toJson();
  return Json{{"schemaVersion", kSchemaVersion},
              {"currentPosition", jsonOrNull(_data->currentPosition)},
              {"episodeProgress", std::move(progress)},
              {"flags", setToJson(_data->flags)},
              {"variables", _data->variables},
              {"triggeredBattleBeats", setToJson(_data->triggeredBattleBeats)},
              {"unlockedAchievements", setToJson(_data->unlockedAchievements)},
              {"unlockedGallery", setToJson(_data->unlockedGallery)},
              {"lastPlayedAt", localIsoTimestamp(_data->lastPlayedAt)}};
}

StoryState StoryState::fromJson(const Json& json) {
  const JsonReader r(json, "StoryState");
  ProgressMap progress;
  // items() only refers to the object it walks, so that object needs a name that outlives the
  // loop.
  const Json progressObject = r.map("episodeProgress");
  for (const auto& [id, entry] : progressObject.items()) {
    const std::string path = "episodeProgress." + id;
    if (!entry.is_object()) r.fail(path, "map", entry);
    try {
      progress.insert_or_assign(id, EpisodeProgress::fromJson(entry));
    } catch (const JsonTypeError& e) {
      // Adds where the bad entry sits, for example episodeProgress.ep_01_awakening. The entries
      // read so far live in a local map and are dropped with the exception.
      throw e.nestedIn("StoryState", path);
    }
  }
  Fields fields{
      .currentPosition = r.optionalRecord<StoryPosition>("currentPosition"),
      .flags = readSet(r, "flags"),
      .variables = r.map("variables"),
      .triggeredBattleBeats = readSet(r, "triggeredBattleBeats"),
      .unlockedAchievements = readSet(r, "unlockedAchievements"),
      .unlockedGallery = readSet(r, "unlockedGallery"),
      .lastPlayedAt = optionalDate(r, "lastPlayedAt"),
  };
  // When lastPlayedAt is absent from the JSON, the constructor fills in the time of loading.
  return StoryState(std::move(progress), std::move(fields));
}

}  // namespace zv
