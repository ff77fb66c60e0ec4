#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace zv {

class AssetBundle;

// Card and unit art decoded once and kept, so a hand or a board that repaints every frame does
// not decode its pictures again. A picture that cannot be found or decoded is remembered as a
// null image and answered as one, without a log line (the views show their fallback instead).
class CardArtImages {
 public:
  static constexpr int kCacheLimit = 128;

  static CardArtImages& instance();

  // The image at an art record's `imagePath` in the process-wide asset bundle; null when the path
  // is refused (logged), missing or not a picture.
  QImage assetImage(std::string_view imagePath);
  // The image at `imagePath` in `bundle`.
  QImage assetImage(const AssetBundle& bundle, std::string_view imagePath);
  // Starts decoding the pictures at these paths of the process-wide bundle on other threads, one
  // each, so that a screen's first paint finds its art decoded; asked for meanwhile, a picture
  // waits for its own decoding. Pictures already kept or on their way are left alone.
  void prefetch(const std::vector<std::string>& imagePaths);
  // A picture on disk (the developer checkout's copy of an asset); null when unreadable.
  QImage fileImage(const std::filesystem::path& file);

  int size() const;
  // Forgets every picture, for a changed asset bundle or developer checkout.
  void clear();
};

// Draws `image` over the whole of `target`, scaled to cover it and cropped about its centre.
void drawImageCover(QPainter& painter, const QRectF& target, const QImage& image);

}  // namespace zv
