#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "core/json/json.h"
#include "core/text/enum_table.h"

namespace zv {

namespace detail {
// A flag is not a number, even though C++ counts it as an integer.
template <typename T>
concept StoryInteger = std::integral<T> && !std::same_as<T, bool>;
}  // namespace detail

// A numeric story variable. Integers stay integers until a real joins them (gold += 5 on 2 gives
// 7, gold += 0.5 gives 7.5), so a script's counters are written back as the integers they were.
class StoryNumber {
 public:
  constexpr StoryNumber() = default;
  // Implicit on purpose: scripts' numbers are plain numbers wherever they are passed.
  template <detail::StoryInteger I>
  constexpr StoryNumber(I value) : _value(static_cast<std::int64_t>(value)) {}
  template <std::floating_point F>
  constexpr StoryNumber(F value) : _value(static_cast<double>(value)) {}

  bool isInteger() const { return std::holds_alternative<std::int64_t>(_value); }
  // The integer itself; only for an integer.
  std::int64_t integer() const { return std::get<std::int64_t>(_value); }
  // The value as a real, an integer converted.
  double real() const;
  bool isZero() const { return real() == 0.0; }

  // A JSON number keeps its kind; anything else gives nullopt.
  static std::optional<StoryNumber> fromJson(const Json& value);
  // Text that holds a decimal number, blanks around it allowed: "12" is an integer, "12.5" and
  // "1e3" are reals. Anything else gives nullopt.
  static std::optional<StoryNumber> parse(std::string_view text);
  Json toJson() const;

  // Integer arithmetic that would overflow goes over to reals rather than wrap.
  friend StoryNumber operator+(const StoryNumber& a, const StoryNumber& b);
  friend StoryNumber operator-(const StoryNumber& a, const StoryNumber& b);
  // Numeric comparison: 2 equals 2.0.
  friend bool operator==(const StoryNumber& a, const StoryNumber& b);
  friend std::partial_ordering operator<=>(const StoryNumber& a, const StoryNumber& b);

 private:
  std::variant<std::int64_t, double> _value{std::int64_t{0}};
};

// Where the player is in an episode. Only starting an episode makes one, at its first beat;
// callers use its episode id.
struct StoryPosition {
  std::string episodeId;
  std::int64_t sceneIndex = 0;
  std::int64_t beatIndex = 0;
  bool inBattle = false;

  static StoryPosition fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StoryPosition&) const = default;
};

enum class EpisodeStatus { locked, unlocked, inProgress, completed };

inline constexpr auto kEpisodeStatusTable =
    makeEnumTable<EpisodeStatus, 4>("EpisodeStatus", {{{EpisodeStatus::locked, "locked"},
                                                       {EpisodeStatus::unlocked, "unlocked"},
                                                       {EpisodeStatus::inProgress, "inProgress"},
                                                       {EpisodeStatus::completed, "completed"}}});

// What a copy of an episode's progress changes besides its status; a field left out keeps its value.
struct EpisodeProgressChanges {
  std::optional<std::int64_t> startedAt{};
  std::optional<std::int64_t> completedAt{};
  std::optional<std::int64_t> playCount{};
  std::optional<bool> victoryAchieved{};
};

// One episode's progress. Times are microseconds since the epoch, written as local date-times.
struct EpisodeProgress {
  std::string episodeId;
  EpisodeStatus status = EpisodeStatus::locked;
  std::optional<std::int64_t> startedAt{};
  std::optional<std::int64_t> completedAt{};
  std::int64_t playCount = 0;
  bool victoryAchieved = false;

  using Changes = EpisodeProgressChanges;
  // The episode id never changes.
  EpisodeProgress copyWith(EpisodeStatus newStatus, const Changes& changes = {}) const;

  // "status" is matched exactly ("in_progress" reads as locked); a missing "episodeId", a value
  // of the wrong kind or a malformed date-time fails with a JsonTypeError.
  static EpisodeProgress fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EpisodeProgress&) const = default;
};

using StoryProgressMap = tsl::ordered_map<std::string, EpisodeProgress>;
using StoryTextSet = tsl::ordered_set<std::string>;

// A story state's fields besides the episode progress, by name. Collections left out start
// empty; a `lastPlayedAt` left out is the time of construction.
struct StoryStateFields {
  std::optional<StoryPosition> currentPosition{};
  StoryTextSet flags{};
  // A JSON object: numbers, and the texts that question beats store.
  Json variables = Json::object();
  StoryTextSet triggeredBattleBeats{};
  StoryTextSet unlockedAchievements{};
  StoryTextSet unlockedGallery{};
  std::optional<std::int64_t> lastPlayedAt{};
};

// What a copy of a story state replaces; everything left out is kept.
struct StoryStateChanges {
  std::optional<StoryPosition> currentPosition{};
  std::optional<StoryProgressMap> episodeProgress{};
  std::optional<StoryTextSet> flags{};
  std::optional<Json> variables{};
  std::optional<StoryTextSet> triggeredBattleBeats{};
  std::optional<StoryTextSet> unlockedAchievements{};
  std::optional<StoryTextSet> unlockedGallery{};
  std::optional<std::int64_t> lastPlayedAt{};
};

// The persistent progress of one story player: episodes, flags and variables, the battle beats
// fired in the current episode, achievements, gallery and the episode being played. A state is an
// immutable value: every change returns a new state and leaves the old one as it was, so states
// may be handed around and shared across threads freely. Copies of a state share one body.
class StoryState {
 public:
  static constexpr std::int64_t kSchemaVersion = 2;

  using ProgressMap = StoryProgressMap;
  using TextSet = StoryTextSet;

  using Fields = StoryStateFields;
  using Changes = StoryStateChanges;

  explicit StoryState(ProgressMap episodeProgress, Fields fields = {});

  // A fresh player: the three shipped episodes unlocked, nothing else.
  static StoryState initial();

  std::int64_t schemaVersion() const { return kSchemaVersion; }
  const std::optional<StoryPosition>& currentPosition() const { return _data->currentPosition; }
  const ProgressMap& episodeProgress() const { return _data->episodeProgress; }
  const TextSet& flags() const { return _data->flags; }
  const Json& variables() const { return _data->variables; }
  const TextSet& triggeredBattleBeats() const { return _data->triggeredBattleBeats; }
  const TextSet& unlockedAchievements() const { return _data->unlockedAchievements; }
  const TextSet& unlockedGallery() const { return _data->unlockedGallery; }
  std::int64_t lastPlayedAt() const { return _data->lastPlayedAt; }

  StoryState copyWith(const Changes& changes) const;

  // The stored progress, or a locked one for an episode the state does not know (not stored).
  EpisodeProgress getEpisodeProgress(std::string_view episodeId) const;
  bool hasFlag(std::string_view flag) const;
  // The variable as a number: a number as it is, a text holding a number as that number, and
  // anything else, a missing variable included, as `fallback`.
  StoryNumber getVar(std::string_view name, StoryNumber fallback = 0) const;
  bool isAchievementUnlocked(std::string_view id) const;

  StoryState withFlag(const std::string& flag) const;
  // `value` is a number or a text.
  StoryState withVariable(const std::string& name, Json value) const;
  StoryState withEpisodeProgress(const EpisodeProgress& progress) const;
  // The episode in progress with one more play (its first start time kept), the position at its
  // start and no battle beats fired yet.
  StoryState startEpisode(const std::string& episodeId) const;
  // The episode completed now, a victory kept once won; no current position.
  StoryState completeEpisode(const std::string& episodeId, bool victory) const;
  // The same state, sharing its body, when the achievement is already unlocked.
  StoryState withUnlockedAchievement(const std::string& id) const;

  Json toJson() const;
  // Fails with a JsonTypeError on a value of the wrong kind, a missing "episodeId" or a malformed
  // date-time; nothing partial is returned.
  static StoryState fromJson(const Json& json);

  // Whether both share one body: the result of a change that changed nothing.
  bool isSameObject(const StoryState& other) const { return _data == other._data; }
  friend bool operator==(const StoryState& a, const StoryState& b) {
    return a._data == b._data || *a._data == *b._data;
  }

 private:
  struct Data {
    std::optional<StoryPosition> currentPosition;
    ProgressMap episodeProgress;
    TextSet flags;
    Json variables;
    TextSet triggeredBattleBeats;
    TextSet unlockedAchievements;
    TextSet unlockedGallery;
    std::int64_t lastPlayedAt = 0;
    bool operator==(const Data&) const = default;
  };
  explicit StoryState(std::shared_ptr<const Data> data) : _data(std::move(data)) {}
  Data copyData() const { return *_data; }
  static StoryState make(Data data) { return StoryState(std::make_shared<const Data>(std::move(data))); }

  std::shared_ptr<const Data> _data;
};

}  // namespace zv
