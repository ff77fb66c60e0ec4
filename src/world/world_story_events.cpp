/*
 * Turns the JSON files of one asset folder into a list of story events sorted by id. The loader
 * lists the bundle, parses each file and hands the document to fromJson with its path as the spare
 * id. A throw while reading one file costs that file alone, a throw from the listing ends the
 * loop.
 */
#include "world/world_story_events.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "world/world_beats.h"

namespace zv::world {
namespace {

constexpr std::string_view kStoryEventFolder = "assets/story_events/";

}  // namespace

StoryEvent StoryEvent::fromJson(const Json& json, const std::string& assetPath) {
  const JsonReader r(json, "StoryEvent");
  return StoryEvent{
      .id = r.text("id", assetPath),
      .when = r.optionalText("when"),
      .beats = readBeats(r, "beats"),
      .once = r.flag("once", true),
  };
}

Task<std::vector<StoryEvent>> loadStoryEvents() {
  std::vector<StoryEvent> events;
  try {
    const AssetBundle& assets = AssetBundle::instance();
    for (const std::string& path : assets.listAssets(kStoryEventFolder)) {
      if (!path.starts_with(kStoryEventFolder) || !path.ends_with(".json")) continue;
      try {
        const std::optional<std::string> text = assets.loadText(path);
        if (!text) continue;
        const std::optional<Json> document = tryParseJson(*text);
        if (!document) continue;
        events.push_back(StoryEvent::fromJson(*document, path));
      } catch (const std::exception&) {
        continue;
      }
    }
  } catch (const std::exception&) {
    // The listing failed: the events read so far stand.
  }
  // Ids compare as text, so "event10" comes before "event2"; two files with one id both stay in
  // the list.
  std::stable_sort(events.begin(), events.end(), [](const StoryEvent& a, const StoryEvent& b) { return a.id < b.id; });
  co_return events;
}

}  // namespace zv::world
