/*
 * Serves decoded pictures through futures, from the held pictures, a load under way or a new
 * posted load, in that order. Each posted step carries the generation it was made in, and a reset
 * raises the generation so that older steps fall away.
 */
#include "widgets/painting/avatar_image_cache.h"

#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/assets/safe_path.h"
#include "core/async/scheduler.h"

namespace zv {

namespace {

// The first frame of the picture at "assets/" + `path`, null on any failure.
QImage decodeAsset(const std::string& path) {
  const auto bytes = AssetBundle::instance().loadBytes("assets/" + path);
  if (!bytes || bytes->empty()) return {};
  QImage image;
  if (!image.loadFromData(bytes->data(), static_cast<int>(bytes->size()))) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Future<QImage> settled(QImage image) {
  Completer<QImage> done;
  done.complete(std::move(image));
  return done.future();
}

}  // namespace

AvatarImageCache& AvatarImageCache::instance() {
  static AvatarImageCache cache;
  return cache;
}

Future<QImage> AvatarImageCache::request(std::string_view rawPath, Scheduler& scheduler) {
  const auto path = normalizeRelativePath(rawPath, "[AvatarImageCache]");
  if (!path) return settled({});
  if (const auto it = _images.find(*path); it != _images.end()) return settled(it->second);
  if (const auto it = _inFlight.find(*path); it != _inFlight.end()) return it->second.future();
  Completer<QImage> load;
  // The map's completer and this one share a state, so finishing the stored one settles the future
  // returned here.
  _inFlight.emplace(*path, load);
  scheduler.post([this, key = *path, generation = _generation] { finishLoad(key, generation); });
  return load.future();
}

Task<QImage> AvatarImageCache::loadImage(std::string path, Scheduler& scheduler) {
  co_return co_await request(path, scheduler);
}

void AvatarImageCache::finishLoad(const std::string& path, std::uint64_t generation) {
  // After a reset the same path may be in flight again; a step from generation 0 must not finish
  // the load of generation 1.
  if (generation != _generation) return;
  const auto it = _inFlight.find(path);
  if (it == _inFlight.end()) return;
  QImage image = decodeAsset(path);
  ++_decodes;
  Completer<QImage> load = std::move(it->second);
  // The entry goes before the waiters are told, so one that asks again finds the held picture or,
  // after a failure, starts a new load.
  _inFlight.erase(it);
  if (!image.isNull()) _images.emplace(path, image);
  load.complete(std::move(image));
}

void AvatarImageCache::reset() {
  ++_generation;
  _images.clear();
  _decodes = 0;
  std::vector<Completer<QImage>> waiting;
  // The loads are moved out first, so a waiter that makes a new request cannot change the map
  // during this loop.
  for (auto& [path, load] : _inFlight) waiting.push_back(std::move(load));
  _inFlight.clear();
  for (Completer<QImage>& load : waiting) load.complete(QImage());
}

}  // namespace zv
