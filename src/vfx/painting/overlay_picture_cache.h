#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/color/argb.h"
#include "vfx/unit_overlay.h"

namespace zv {

// Everything that changes how one unit overlay looks in one step of its loop, and where its
// picture lands within a device pixel: two overlays with equal keys draw the same pixels.
struct OverlayPictureKey {
  UnitOverlayType type = UnitOverlayType::buff;
  int value = 0;
  int maxValue = 0;
  Argb color = 0;
  std::optional<BuffDebuffOverlayConfig> buffDebuffConfig{};
  double cellWidth = 0;
  double cellHeight = 0;
  int footprintWidth = 1;
  int footprintHeight = 1;
  int phase = 0;
  double devicePixelRatio = 1;
  // The origin's offset within its device pixel, in 4096ths.
  int subpixelX = 0;
  int subpixelY = 0;

  bool operator==(const OverlayPictureKey&) const = default;
};

struct OverlayPictureKeyHash {
  std::size_t operator()(const OverlayPictureKey& key) const;
};

// A part of a kept picture laid over what the picture left, in its own composition mode, in
// device pixels like the picture.
struct OverlayPictureLayer {
  QImage image;
  QPoint at;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

// The finished picture of one overlay in device pixels, placed from the device pixel its origin
// falls in. Everything in it is drawn source-over, so copied over any background it leaves what its
// strokes would; strokes that add light go into layers of their own, laid over it in order with
// the addition (which gives the same sum however it is grouped, short of white).
struct OverlayPicture {
  QImage image;
  QPoint at;
  std::vector<OverlayPictureLayer> layers{};

  std::size_t bytes() const {
    std::size_t total = static_cast<std::size_t>(image.sizeInBytes());
    for (const OverlayPictureLayer& layer : layers) total += static_cast<std::size_t>(layer.image.sizeInBytes());
    return total;
  }
};

// Kept overlay pictures, bounded by bytes: past the bound the picture drawn longest ago goes first.
// A picture drawn in the last few seconds is never pushed out for a new one: while more pictures
// are in use than fit, the new one is not kept and its overlay is drawn stroke by stroke, so a
// board with many looks never makes a picture at every frame only to throw it away.
class OverlayPictureCache {
 public:
  static constexpr std::size_t kDefaultMostBytes = 32u << 20;
  static constexpr std::int64_t kInUseMillis = 4000;

  explicit OverlayPictureCache(std::size_t mostBytes = kDefaultMostBytes) : _mostBytes(mostBytes) {}
  OverlayPictureCache(const OverlayPictureCache&) = delete;  // painters hold it by pointer
  OverlayPictureCache& operator=(const OverlayPictureCache&) = delete;

  // The kept picture, marked as drawn at `nowMillis`; null when none is kept.
  const OverlayPicture* find(const OverlayPictureKey& key, std::int64_t nowMillis);
  // Makes room for a picture of `bytes` by letting go of pictures not drawn lately; false when
  // that is not enough.
  bool makeRoomFor(std::size_t bytes, std::int64_t nowMillis);
  // Keeps the picture (after makeRoomFor said there is room) and answers the kept copy.
  const OverlayPicture& keep(const OverlayPictureKey& key, OverlayPicture picture, std::int64_t nowMillis);
  void clear();

  std::size_t size() const { return _index.size(); }
  std::size_t bytes() const { return _bytes; }
  std::size_t mostBytes() const { return _mostBytes; }

 private:
  struct Entry {
    OverlayPictureKey key;
    OverlayPicture picture;
    std::int64_t drawnAtMillis;
  };
  using Entries = std::list<Entry>;  // the most recently drawn first

  std::size_t _mostBytes;
  std::size_t _bytes = 0;
  Entries _entries;
  std::unordered_map<OverlayPictureKey, Entries::iterator, OverlayPictureKeyHash> _index;
};

}  // namespace zv
