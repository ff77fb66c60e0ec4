#include "vfx/painting/overlay_picture_cache.h"

#include <functional>
#include <string>

namespace zv {
namespace {

void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::size_t OverlayPictureKeyHash::operator()(const OverlayPictureKey& key) const {
  std::size_t seed = static_cast<std::size_t>(key.type);
  mix(seed, std::hash<int>{}(key.value));
  mix(seed, std::hash<int>{}(key.maxValue));
  mix(seed, std::hash<Argb>{}(key.color));
  if (key.buffDebuffConfig) {
    const BuffDebuffOverlayConfig& config = *key.buffDebuffConfig;
    mix(seed, std::hash<bool>{}(config.isBuff) ^ (std::hash<bool>{}(config.hasDot) << 1));
    mix(seed, std::hash<double>{}(config.pulseSpeed));
    if (config.category) mix(seed, std::hash<std::string>{}(*config.category));
    if (config.iconId) mix(seed, std::hash<std::string>{}(*config.iconId));
  }
  mix(seed, std::hash<double>{}(key.cellWidth));
  mix(seed, std::hash<double>{}(key.cellHeight));
  mix(seed, std::hash<int>{}(key.footprintWidth * 64 + key.footprintHeight));
  mix(seed, std::hash<int>{}(key.phase));
  mix(seed, std::hash<double>{}(key.devicePixelRatio));
  mix(seed, std::hash<int>{}(key.subpixelX * 64 + key.subpixelY));
  return seed;
}

const OverlayPicture* OverlayPictureCache::find(const OverlayPictureKey& key, std::int64_t nowMillis) {
  const auto found = _index.find(key);
  if (found == _index.end()) return nullptr;
  found->second->drawnAtMillis = nowMillis;
  _entries.splice(_entries.begin(), _entries, found->second);
  return &found->second->picture;
}

bool OverlayPictureCache::makeRoomFor(std::size_t bytes, std::int64_t nowMillis) {
  if (bytes > _mostBytes) return false;
  while (_bytes + bytes > _mostBytes) {
    const Entry& oldest = _entries.back();
    if (nowMillis - oldest.drawnAtMillis < kInUseMillis && nowMillis >= oldest.drawnAtMillis) return false;
    _bytes -= oldest.picture.bytes();
    _index.erase(oldest.key);
    _entries.pop_back();
  }
  return true;
}

const OverlayPicture& OverlayPictureCache::keep(const OverlayPictureKey& key, OverlayPicture picture,
                                                std::int64_t nowMillis) {
  if (const auto found = _index.find(key); found != _index.end()) {
    _bytes -= found->second->picture.bytes();
    _entries.erase(found->second);
    _index.erase(found);
  }
  _bytes += picture.bytes();
  _entries.push_front(Entry{key, std::move(picture), nowMillis});
  _index.emplace(key, _entries.begin());
  return _entries.front().picture;
}

void OverlayPictureCache::clear() {
  _index.clear();
  _entries.clear();
  _bytes = 0;
}

}  // namespace zv
