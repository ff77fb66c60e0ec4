#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "game/story/story_script.h"

namespace zv {

using StoryEpisodeRef = std::shared_ptr<const StoryEpisode>;
using StoryEpisodeList = std::vector<StoryEpisodeRef>;
using StoryEpisodeListRef = std::shared_ptr<const StoryEpisodeList>;

// Finds the story episodes among the data assets and keeps them for the rest of the run: one file
// "assets/story/episodes/<id>.json" per episode, listed by "assets/story/episodes/manifest.json".
// Every caller receives the same shared, read-only records and the same list. Failures are logged
// and come back as no episode; nothing throws.
class StoryLoaderService {
 public:
  static constexpr std::string_view kEpisodeFolder = "assets/story/episodes/";
  static constexpr std::string_view kManifestPath = "assets/story/episodes/manifest.json";
  // What the list falls back to when the manifest cannot be read.
  static constexpr std::string_view kTestEpisodeId = "ep_00_test";

  StoryLoaderService(const StoryLoaderService&) = delete;  // one cache per process
  StoryLoaderService& operator=(const StoryLoaderService&) = delete;

  // Created empty on first use. App-only: the story screens' episode cache; no match reads it.
  static StoryLoaderService& instance();
  // Tests: replaces the process-wide service with a fresh one, its cache and list empty.
  static void resetInstance();

  // The episode cached under `episodeId`, or read from its file and cached under that id (not the
  // file's own id). Null when it cannot be loaded: an id that is not a plain file name, a missing
  // file, malformed JSON or a record that fails to read. A failure caches nothing, so a later
  // call reads the file again.
  Task<StoryEpisodeRef> loadEpisode(std::string episodeId);
  // Every loadable episode of the manifest, sorted by `order` (equal orders keep manifest order),
  // built once. A manifest that cannot be read gives the test episode alone, or an empty list
  // (not kept) when that does not load either.
  Task<StoryEpisodeListRef> getAllEpisodes();

  // "assets/story/episodes/<id>.json".
  static std::string episodePath(std::string_view episodeId);

 private:
  StoryLoaderService() = default;

  tsl::ordered_map<std::string, StoryEpisodeRef> _cache;
  StoryEpisodeListRef _episodes;
};

}  // namespace zv
