#include "widgets/painting/card_art_images.h"

#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <list>
#include <memory>
#include <unordered_map>

#include "core/assets/asset_bundle.h"
#include "core/assets/safe_path.h"

namespace zv {

namespace {

// Oldest first; the map points into the list.
struct ArtCache {
  std::list<std::pair<QString, QImage>> entries;
  std::unordered_map<QString, std::list<std::pair<QString, QImage>>::iterator> index;
};

ArtCache& artCache() {
  static ArtCache cache;
  return cache;
}

// Pictures being decoded on other threads, by their cache key; only the UI thread reads or
// changes the map.
std::unordered_map<QString, std::future<QImage>>& artOnItsWay() {
  static std::unordered_map<QString, std::future<QImage>> pending;
  return pending;
}

QString assetKey(const AssetBundle& bundle, const std::string& path) {
  // The bundle is part of the key: tests and tools swap bundles that hold different pictures.
  return QStringLiteral("asset:%1:%2").arg(reinterpret_cast<quintptr>(&bundle)).arg(QString::fromStdString(path));
}

QImage decode(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes || bytes->empty()) return {};
  QImage image;
  image.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

template <typename Load>
QImage cachedImage(const QString& key, const Load& load) {
  ArtCache& cache = artCache();
  if (const auto it = cache.index.find(key); it != cache.index.end()) {
    cache.entries.splice(cache.entries.end(), cache.entries, it->second);
    return it->second->second;
  }
  QImage image;
  if (const auto coming = artOnItsWay().find(key); coming != artOnItsWay().end()) {
    image = coming->second.get();
    artOnItsWay().erase(coming);
  } else {
    image = load();
  }
  if (static_cast<int>(cache.entries.size()) >= CardArtImages::kCacheLimit) {
    cache.index.erase(cache.entries.front().first);
    cache.entries.pop_front();
  }
  cache.entries.emplace_back(key, image);
  cache.index.emplace(key, std::prev(cache.entries.end()));
  return image;
}

// Art drawn small is scaled once per picture and size, then only copied: a board repaints its unit
// tiles every frame, and sampling a large picture down each time costs more than the rest of the
// tile.
struct ScaledCover {
  qint64 image;
  QRect source;
  QSize size;
  bool operator==(const ScaledCover&) const = default;
};

struct ScaledCoverHash {
  std::size_t operator()(const ScaledCover& key) const {
    return qHashMulti(0, key.image, key.source.x(), key.source.y(), key.source.width(), key.source.height(),
                      key.size.width(), key.size.height());
  }
};

constexpr std::size_t kScaledCoverLimit = 256;

const QImage& scaledCover(const QImage& image, const QRect& source, QSize size) {
  static std::unordered_map<ScaledCover, QImage, ScaledCoverHash> scaled;
  const ScaledCover key{image.cacheKey(), source, size};
  auto found = scaled.find(key);
  if (found == scaled.end()) {
    if (scaled.size() >= kScaledCoverLimit) scaled.clear();
    found = scaled.emplace(key, image.copy(source).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)).first;
  }
  return found->second;
}

}  // namespace

CardArtImages& CardArtImages::instance() {
  static CardArtImages images;
  return images;
}

QImage CardArtImages::assetImage(std::string_view imagePath) { return assetImage(AssetBundle::instance(), imagePath); }

QImage CardArtImages::assetImage(const AssetBundle& bundle, std::string_view imagePath) {
  const auto path = normalizeRelativePath(imagePath, "[CardArt]");
  if (!path) return {};
  return cachedImage(assetKey(bundle, *path), [&] { return decode(bundle.loadBytes(*path)); });
}

void CardArtImages::prefetch(const std::vector<std::string>& imagePaths) {
  const AssetBundle& bundle = AssetBundle::instance();
  for (const std::string& imagePath : imagePaths) {
    const auto path = normalizeRelativePath(imagePath, "[CardArt]");
    if (!path) continue;
    QString key = assetKey(bundle, *path);
    if (artCache().index.count(key) != 0 || artOnItsWay().count(key) != 0) continue;
    // On Qt's pool, as the other pictures drawn aside are, not a thread of its own each.
    auto decoded = std::make_shared<std::promise<QImage>>();
    artOnItsWay().emplace(std::move(key), decoded->get_future());
    QThreadPool::globalInstance()->start([decoded, &bundle, file = *path] {
      try {
        decoded->set_value(decode(bundle.loadBytes(file)));
      } catch (...) {
        decoded->set_exception(std::current_exception());
      }
    });
  }
}

QImage CardArtImages::fileImage(const std::filesystem::path& file) {
  const QString name = QString::fromStdString(file.string());
  return cachedImage(QStringLiteral("file:") + name, [&] {
    QFile in(name);
    if (!in.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray data = in.readAll();
    QImage image = QImage::fromData(data);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  });
}

int CardArtImages::size() const { return static_cast<int>(artCache().entries.size()); }

void CardArtImages::clear() {
  // Waits for the pictures still on their way: they read the bundle they were asked of.
  for (auto& [key, coming] : artOnItsWay()) coming.wait();
  artOnItsWay().clear();
  artCache().entries.clear();
  artCache().index.clear();
}

void drawImageCover(QPainter& painter, const QRectF& target, const QImage& image) {
  if (image.isNull() || target.isEmpty()) return;
  const double scale = std::max(target.width() / image.width(), target.height() / image.height());
  const QSizeF shown(target.width() / scale, target.height() / scale);
  const QRectF source((image.width() - shown.width()) / 2.0, (image.height() - shown.height()) / 2.0, shown.width(),
                      shown.height());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawn smaller than the picture without a turn: the scaled copy, one device pixel per pixel.
  const QTransform& device = painter.deviceTransform();
  const QSize deviceSize(static_cast<int>(std::lround(target.width() * std::abs(device.m11()))),
                         static_cast<int>(std::lround(target.height() * std::abs(device.m22()))));
  const QRect wholeSource = source.toAlignedRect().intersected(image.rect());
  if (device.type() <= QTransform::TxScale && deviceSize.width() > 0 && deviceSize.height() > 0 &&
      deviceSize.width() < wholeSource.width() && deviceSize.height() < wholeSource.height()) {
    painter.drawImage(target, scaledCover(image, wholeSource, deviceSize));
  } else {
    painter.drawImage(target, image, source);
  }
  painter.restore();
}

}  // namespace zv
