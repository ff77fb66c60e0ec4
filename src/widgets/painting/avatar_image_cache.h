#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace zv {

class Scheduler;

// The avatar pictures decoded for the process: bodies, items and masks, by their path relative to
// the asset folder. Every renderer shares them, so opening the avatar builder after a match, or
// drawing the portrait again, decodes nothing again; a picture asked for while it is still being
// decoded is decoded once for all who wait. Nothing is ever dropped but by `reset`.
class AvatarImageCache {
 public:
  static AvatarImageCache& instance();

  AvatarImageCache() = default;
  AvatarImageCache(const AvatarImageCache&) = delete;  // waiters hold on to its loads in flight
  AvatarImageCache& operator=(const AvatarImageCache&) = delete;

  // The picture at "assets/" + `path` from the process-wide asset bundle: at once when decoded
  // before, else from the load in flight for it, else from a new load run as a step on `scheduler`.
  // A null image when the path is refused (logged), the asset is missing or it is no picture; a
  // failure is not remembered, so the next request tries again.
  Future<QImage> request(std::string_view path, Scheduler& scheduler);
  Task<QImage> loadImage(std::string path, Scheduler& scheduler);

  // Decodes since the last reset, decoded pictures held, loads in flight.
  int decodeCount() const { return _decodes; }
  std::size_t size() const { return _images.size(); }
  std::size_t inFlightCount() const { return _inFlight.size(); }

  // Forgets every picture, for a test that swaps the asset bundle. Loads in flight give their
  // waiters a null image at once; their steps, when they run, do nothing.
  void reset();

 private:
  void finishLoad(const std::string& path, std::uint64_t generation);

  std::unordered_map<std::string, QImage> _images;
  std::unordered_map<std::string, Completer<QImage>> _inFlight;
  std::uint64_t _generation = 0;
  int _decodes = 0;
};

}  // namespace zv
