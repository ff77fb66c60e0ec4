/*
 * Hashes overlay picture keys and keeps finished pictures in a list ordered by last draw, with a
 * hash index into that list and a running byte total. The expected order is find, then on a miss
 * makeRoomFor, then keep. Whatever adds or drops an entry changes list, index and total together,
 * or the byte bound would drift.
 */
#include "vfx/painting/overlay_picture_cache.h"

#include <string>

#include "core/hash/hash_into.h"

namespace zv {

std::size_t OverlayPictureKeyHash::operator()(const OverlayPictureKey& key) const {
  std::size_t seed = static_cast<std::size_t>(key.type);
  hashInto(seed, key.value);
  hashInto(seed, key.maxValue);
  hashInto(seed, key.color);
  if (key.buffDebuffConfig) {
    const BuffDebuffOverlayConfig& config = *key.buffDebuffConfig;
    hashInto(seed, (config.isBuff ? 1 : 0) | (config.hasDot ? 2 : 0));
    hashInto(seed, config.pulseSpeed);
    if (config.category) hashInto(seed, *config.category);
    if (config.iconId) hashInto(seed, *config.iconId);
  }
  hashInto(seed, key.cellWidth);
  hashInto(seed, key.cellHeight);
  // Both sides go into one number: 2 by 3 cells give 2 * 64 + 3 = 131, while 3 by 2 give 194.
  hashInto(seed, key.footprintWidth * 64 + key.footprintHeight);
  hashInto(seed, key.phase);
  hashInto(seed, key.devicePixelRatio);
  hashInto(seed, key.subpixelX * 64 + key.subpixelY);
  return seed;
}

const OverlayPicture* OverlayPictureCache::find(const OverlayPictureKey& key, std::int64_t nowMillis) {
  const auto found = _index.find(key);
  if (found == _index.end()) return nullptr;
  found->second->drawnAtMillis = nowMillis;
  // Splicing relinks the node in place, so the iterator held by the index stays valid.
  _entries.splice(_entries.begin(), _entries, found->second);
  return &found->second->picture;
}

bool OverlayPictureCache::makeRoomFor(std::size_t bytes, std::int64_t nowMillis) {
  if (bytes > _mostBytes) return false;
  while (_bytes + bytes > _mostBytes) {
    const Entry& oldest = _entries.back();
    // An entry stamped later than nowMillis counts as old, so a clock set back cannot block
    // eviction.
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
