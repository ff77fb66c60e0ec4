/*
 * Reads story episodes from the asset bundle as JSON and caches the parsed records under the ids
 * they were asked for. loadEpisode takes one id through the name check, the document and
 * StoryEpisode::fromJson; getAllEpisodes sends each id of the manifest through it, so both use the
 * same cache. Problems travel as exceptions inside a method, which catches and logs them and goes
 * on with a null episode or a shorter list.
 */
#include "services/story_loader_service.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"

namespace zv {
namespace {

constexpr std::string_view kStoryLoaderServiceTag = "[StoryLoaderService]";

std::unique_ptr<StoryLoaderService>& installedService() {
  static std::unique_ptr<StoryLoaderService> service;
  return service;
}

// Episode ids come from the manifest and from callers and become file names: an id that could
// leave the episode folder (a separator, "..", a drive) or names no file is refused.
bool isPlainName(std::string_view id) {
  if (id.empty() || id.find("..") != std::string_view::npos) return false;
  // The length 4 makes the NUL one of the refused characters; built from the pointer alone, the
  // view would end before it.
  return id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Json loadDocument(std::string_view path) {
  const auto text = AssetBundle::instance().loadText(path);
  if (!text) throw std::runtime_error(fmt::format("Unable to load asset: {}", path));
  return parseJson(*text);
}

}  // namespace

StoryLoaderService& StoryLoaderService::instance() {
  auto& service = installedService();
  if (!service) service.reset(new StoryLoaderService());
  return *service;
}

// Destroys the previous service, so references taken from instance() earlier become invalid and
// none of its tasks may still be suspended.
void StoryLoaderService::resetInstance() { installedService().reset(new StoryLoaderService()); }

std::string StoryLoaderService::episodePath(std::string_view episodeId) {
  return fmt::format("{}{}.json", kEpisodeFolder, episodeId);
}

Task<StoryEpisodeRef> StoryLoaderService::loadEpisode(std::string episodeId) {
  if (const auto it = _cache.find(episodeId); it != _cache.end()) co_return it->second;
  try {
    if (!isPlainName(episodeId)) throw std::invalid_argument("the id is not a plain episode name");
    const Json document = loadDocument(episodePath(episodeId));
    if (!document.is_object()) throw JsonTypeError("episode file", "", "map", jsonKindName(document));
    auto episode = std::make_shared<const StoryEpisode>(StoryEpisode::fromJson(document));
    _cache.insert_or_assign(episodeId, episode);
    log::info("{} Loaded episode: {}", kStoryLoaderServiceTag, episode->title);
    co_return episode;
  } catch (const std::exception& e) {
    log::error("{} Error loading episode {}: {}", kStoryLoaderServiceTag, episodeId, e.what());
  }
  co_return nullptr;
}

Task<StoryEpisodeListRef> StoryLoaderService::getAllEpisodes() {
  if (_episodes) co_return _episodes;
  std::vector<std::string> ids;
  // Tells an unreadable manifest from one that lists nothing: the first leads to the test episode,
  // the second to an empty list that is kept. The fallback sits after the catch block because
  // co_await is not allowed inside a handler.
  bool manifestRead = false;
  try {
    const Json manifest = loadDocument(kManifestPath);
    const JsonReader r(manifest, "episode manifest");
    ids = r.requiredTextList("episodes");
    manifestRead = true;
  } catch (const std::exception& e) {
    log::error("{} Error loading episode manifest: {}", kStoryLoaderServiceTag, e.what());
  }

  if (!manifestRead) {
    auto fallback = co_await loadEpisode(std::string(kTestEpisodeId));
    if (!fallback) co_return std::make_shared<const StoryEpisodeList>();
    _episodes = std::make_shared<const StoryEpisodeList>(StoryEpisodeList{std::move(fallback)});
    co_return _episodes;
  }

  // One after another, in manifest order: a broken file only drops its own episode.
  StoryEpisodeList episodes;
  // An id listed twice puts the same cached record into the list twice.
  for (auto& id : ids)
    if (auto episode = co_await loadEpisode(std::move(id))) episodes.push_back(std::move(episode));
  // Orders 2, 1, 2 for episodes A, B, C give B, A, C.
  std::stable_sort(episodes.begin(), episodes.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
  _episodes = std::make_shared<const StoryEpisodeList>(std::move(episodes));
  co_return _episodes;
}

}  // namespace zv
