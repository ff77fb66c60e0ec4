#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/story/story_script.h"
#include "game/story/story_state.h"
#include "services/story_save_models.h"

namespace zv {

struct BuildSettings;

// What the story menus decide without drawing anything: when a player has progress, what the
// home's Continue says, how an episode card looks and what it offers, the save slots' texts, and
// the developer launch settings of the episode list.
namespace story_menu {

inline constexpr std::string_view kFirstEpisodeId = "ep_01_awakening";

// --- Progress ---
// The home's test: an episode in progress, or one that is not locked and was played at least once.
bool homeHasProgress(const StoryState& state);
// The new game screen's test: an episode in progress, or any episode played, whatever its status.
bool newGameHasProgress(const StoryState& state);
// Episode titles by id, as the episode files give them.
using EpisodeTitles = std::map<std::string, std::string, std::less<>>;
EpisodeTitles titlesOf(const std::vector<std::shared_ptr<const StoryEpisode>>& episodes);
// The episode's title, or its id when no episode file names it.
std::string episodeName(const EpisodeTitles& titles, const std::string& episodeId);

// The Continue card's subtitle: "Resume: <episode title>" ("choose an episode" without a current
// position) when there is progress, else "No saved progress yet".
std::string continueSubtitle(const StoryState& state, const EpisodeTitles& titles);

// --- Episode cards ---
// How a card of that status is drawn: the circle's icon and colour (shade 700 of grey, orange,
// blue and green), and whether it takes taps at all.
struct EpisodeStatusLook {
  std::string_view icon;
  std::uint32_t color;
  bool playable;
};
EpisodeStatusLook statusLook(EpisodeStatus status);
// "Completed 1 time", "Completed 3 times"; none for a play count of 0 or less.
std::optional<std::string> completionLine(std::int64_t playCount);
// Only a completed first episode offers "Skip to Battle" and the "More options" button.
bool offersSkipToBattle(std::string_view episodeId, EpisodeStatus status);
// "Replay from the beginning" for a completed episode, else "Start the story".
std::string_view playSubtitle(EpisodeStatus status);
// The episodes a demo build lists, in their order.
std::vector<std::shared_ptr<const StoryEpisode>> demoEpisodes(
    const std::vector<std::shared_ptr<const StoryEpisode>>& episodes);

// --- Save slots ---
// "<year>-<month>-<day> <hour>:<minute>", every part but the year with two digits.
std::string slotDateText(const std::tm& local);
// The same for a time in microseconds since the epoch, in local time.
std::string slotDateText(std::int64_t epochMicros);
// "<episode title>  ·  <n> completed  ·  <date>", without the episode part when the slot has none;
// a damaged slot says that it cannot be loaded.
std::string slotDetailLine(const SaveSlot& slot, const std::string& date, const EpisodeTitles& titles);
// The name the new-save prompt suggests with `listed` slots on show: "Save <listed + 1>".
std::string suggestedSlotName(std::size_t listed);
// A name prompt's answer: trimmed, and none when nothing but blanks is left.
std::optional<std::string> givenName(const std::optional<std::string>& answer);

// --- Developer launch ---
// The three launch settings of the episode list: a save slot, flags and variables.
struct DevLaunch {
  std::optional<std::int64_t> slot{};
  std::vector<std::string> flags{};
  Json vars = Json::object();

  bool isEmpty() const { return !slot && flags.empty() && vars.empty(); }
  // "[StoryDev] auto-launch slot=2 flags=a,b vars=gold=5".
  std::string logLine() const;
  // The build's settings; a slot that is not a whole number is left out.
  static DevLaunch fromBuild(const BuildSettings& build);
};
// The state with every flag added and every variable set to its value as `clamp` bounds it.
StoryState applyLaunchFlagsAndVars(StoryState state, const DevLaunch& launch,
                                   const std::function<StoryNumber(std::string_view, StoryNumber)>& clamp);

}  // namespace story_menu
}  // namespace zv
