/*
 * Turns story state, episode lists, save slots and build settings into the texts and decisions the
 * story menus show. The functions keep no state of their own, so they can be called in any order.
 * The title map from titlesOf feeds episodeName, and both continueSubtitle and slotDetailLine go
 * through that lookup, so an episode without a title shows its id in either place. For a developer
 * launch, fromBuild parses the settings into a DevLaunch, which logLine prints and
 * applyLaunchFlagsAndVars folds into a story state.
 */
#include "game/story/session/story_menu_rules.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>

#include "config/build_settings.h"
#include "config/launch_config.h"
#include "core/text/text_utils.h"

namespace zv::story_menu {

namespace {

constexpr std::uint32_t kStatusGrey700 = 0xFF616161;
constexpr std::uint32_t kStatusOrange700 = 0xFFF57C00;
constexpr std::uint32_t kStatusBlue700 = 0xFF1976D2;
constexpr std::uint32_t kStatusGreen700 = 0xFF388E3C;
constexpr std::string_view kSlotSeparator = "  \u00B7  ";

}  // namespace

// A current position settles it at once; otherwise one matching episode is enough. A locked
// episode with a play count of 3 does not count here but does in newGameHasProgress, so the two
// tests are not interchangeable.
bool homeHasProgress(const StoryState& state) {
  if (state.currentPosition()) return true;
  for (const auto& [id, progress] : state.episodeProgress())
    if (progress.status != EpisodeStatus::locked && progress.playCount >= 1) return true;
  return false;
}

bool newGameHasProgress(const StoryState& state) {
  if (state.currentPosition()) return true;
  for (const auto& [id, progress] : state.episodeProgress())
    if (progress.playCount > 0) return true;
  return false;
}

// Null entries and empty titles are left out, so episodeName falls back to the id instead of
// showing a blank. If an id occurs twice, emplace keeps the first title.
EpisodeTitles titlesOf(const std::vector<std::shared_ptr<const StoryEpisode>>& episodes) {
  EpisodeTitles titles;
  for (const auto& episode : episodes)
    if (episode && !episode->title.empty()) titles.emplace(episode->id, episode->title);
  return titles;
}

std::string episodeName(const EpisodeTitles& titles, const std::string& episodeId) {
  const auto it = titles.find(episodeId);
  return it != titles.end() ? it->second : episodeId;
}

std::string continueSubtitle(const StoryState& state, const EpisodeTitles& titles) {
  if (!homeHasProgress(state)) return "No saved progress yet";
  // Progress can come from played episodes alone, with no current position, so the position still
  // has to be tested here.
  const auto& position = state.currentPosition();
  return "Resume: " + (position ? episodeName(titles, position->episodeId) : std::string("choose an episode"));
}

EpisodeStatusLook statusLook(EpisodeStatus status) {
  switch (status) {
    case EpisodeStatus::unlocked:
      return {"lock_open", kStatusOrange700, true};
    case EpisodeStatus::inProgress:
      return {"play_arrow", kStatusBlue700, true};
    case EpisodeStatus::completed:
      return {"check", kStatusGreen700, true};
    // Locked leaves the switch for the return below it, the one look that refuses taps. Having no
    // default case lets the compiler warn when a new status is not handled.
    case EpisodeStatus::locked:
      break;
  }
  return {"lock", kStatusGrey700, false};
}

std::optional<std::string> completionLine(std::int64_t playCount) {
  if (playCount <= 0) return std::nullopt;
  return fmt::format("Completed {} time{}", playCount, playCount >= 2 ? "s" : "");
}

bool offersSkipToBattle(std::string_view episodeId, EpisodeStatus status) {
  return status == EpisodeStatus::completed && episodeId == kFirstEpisodeId;
}

std::string_view playSubtitle(EpisodeStatus status) {
  return status == EpisodeStatus::completed ? "Replay from the beginning" : "Start the story";
}

// Null entries are dropped as well. The result shares ownership of the episodes with the input
// list; no episode is copied.
std::vector<std::shared_ptr<const StoryEpisode>> demoEpisodes(
    const std::vector<std::shared_ptr<const StoryEpisode>>& episodes) {
  std::vector<std::shared_ptr<const StoryEpisode>> kept;
  for (const auto& episode : episodes)
    if (episode != nullptr && episode->isDemoContent) kept.push_back(episode);
  return kept;
}

std::string slotDateText(const std::tm& local) {
  // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
  // 2024-01.
  return fmt::format("{}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min);
}

std::string slotDateText(std::int64_t epochMicros) {
  std::time_t seconds = static_cast<std::time_t>(epochMicros / 1'000'000);
  // Integer division rounds toward zero, so a time before the epoch with a fraction needs one more
  // step back: -1,500,000 gives -1 and becomes -2, while -2,000,000 divides evenly and stays -2.
  if (epochMicros < 0 && epochMicros % 1'000'000 != 0) --seconds;
  std::tm local{};
  // localtime_r writes into the caller's own struct, so no static buffer is shared between
  // threads.
  localtime_r(&seconds, &local);
  return slotDateText(local);
}

// The damaged test comes first, so none of the slot's other fields is read for a damaged save. The
// date arrives already formatted, as slotDateText makes it.
std::string slotDetailLine(const SaveSlot& slot, const std::string& date, const EpisodeTitles& titles) {
  if (slot.damaged) return "Damaged: this save cannot be loaded";
  std::string line;
  if (slot.currentEpisodeId) line += episodeName(titles, *slot.currentEpisodeId) + std::string(kSlotSeparator);
  line += fmt::format("{} completed", slot.episodesCompleted);
  line += std::string(kSlotSeparator) + date;
  return line;
}

// The number comes from the count of slots alone, not from their names: with 2 slots listed it is
// "Save 3", even if a slot already has that name.
std::string suggestedSlotName(std::size_t listed) { return fmt::format("Save {}", listed + 1); }

// A missing answer and a blank one give the same result, so the caller cannot tell them apart.
std::optional<std::string> givenName(const std::optional<std::string>& answer) {
  if (!answer) return std::nullopt;
  const std::string_view trimmed = trimWhitespace(*answer);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string DevLaunch::logLine() const {
  std::vector<std::string> assignments;
  for (const auto& [name, value] : vars.items()) assignments.push_back(name + "=" + value.dump());
  return fmt::format("[StoryDev] auto-launch slot={} flags={} vars={}", slot ? std::to_string(*slot) : "none",
                     flags.empty() ? "none" : fmt::format("{}", fmt::join(flags, ",")),
                     assignments.empty() ? "none" : fmt::format("{}", fmt::join(assignments, ",")));
}

DevLaunch DevLaunch::fromBuild(const BuildSettings& build) {
  DevLaunch launch;
  const std::string_view slotText = trimWhitespace(build.launchSlot);
  std::int64_t slot = 0;
  const auto* end = slotText.data() + slotText.size();
  if (!slotText.empty()) {
    const auto [stop, error] = std::from_chars(slotText.data(), end, slot);
    // Both tests are needed. The error code catches text that does not start with a number or
    // overflows 64 bits, while the end test catches leftovers: "2x" parses as 2 but stops at the
    // x, so the slot stays unset.
    if (error == std::errc() && stop == end) launch.slot = slot;
  }
  launch.flags = LaunchConfig::parseFlags(build.launchFlags);
  launch.vars = LaunchConfig::parseVars(build.launchVars);
  return launch;
}

// The state is taken by value and replaced by the result of each step, with flags applied before
// variables. A variable whose value StoryNumber cannot read is skipped and the rest still apply.
// `clamp` receives the name too, so bounds can differ by variable; it must hold a callable,
// because calling an empty std::function throws.
StoryState applyLaunchFlagsAndVars(StoryState state, const DevLaunch& launch,
                                   const std::function<StoryNumber(std::string_view, StoryNumber)>& clamp) {
  for (const std::string& flag : launch.flags) state = state.withFlag(flag);
  for (const auto& [name, value] : launch.vars.items()) {
    const std::optional<StoryNumber> number = StoryNumber::fromJson(value);
    if (!number) continue;
    state = state.withVariable(name, clamp(name, *number).toJson());
  }
  return state;
}

}  // namespace zv::story_menu
