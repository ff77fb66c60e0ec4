#include "widgets/painting/blur.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace zv {

namespace {

// Widths of three box filters whose sequence approximates a Gaussian of sigma.
std::array<int, 3> boxWidthsFor(double sigma) {
  constexpr int kPasses = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double mIdeal =
      (12.0 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) / (-4.0 * lower - 4.0);
  const int m = static_cast<int>(std::lround(mIdeal));
  std::array<int, 3> widths{};
  for (int i = 0; i < kPasses; ++i) widths[i] = i < m ? lower : upper;
  return widths;
}

// The rounded mean of a box's samples, (sum + width / 2) / width, as a multiply and a shift: exact
// for every sum of `width` 8-bit samples while 256 * width * width stays below 2^32; wider boxes
// divide.
class BoxMean {
 public:
  static constexpr std::uint32_t kWidestMultiplied = 4000;

  explicit BoxMean(int width)
      : _width(static_cast<std::uint32_t>(width)),
        _half(_width / 2),
        _factor(((std::uint64_t{1} << 32) + _width - 1) / _width) {}

  std::uint32_t operator()(std::uint32_t sum) const {
    if (_width > kWidestMultiplied) return ((sum + _half) / _width) & 0xFF;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(sum + _half) * _factor) >> 32) & 0xFF;
  }

 private:
  std::uint32_t _width;
  std::uint32_t _half;
  std::uint64_t _factor;
};

std::uint32_t channelOf(std::uint32_t px, int c) { return (px >> (24 - 8 * c)) & 0xFF; }

// One box pass along a row into `out`: each pixel becomes the mean of the `radius` pixels either
// side of it and itself, those past the ends counting as transparent.
void boxRow(const std::uint32_t* in, std::uint32_t* out, int count, int radius, const BoxMean& mean) {
  std::array<std::uint32_t, 4> sum{};
  for (int i = 0; i < std::min(radius, count); ++i)
    for (int c = 0; c < 4; ++c) sum[c] += channelOf(in[i], c);
  for (int i = 0; i < count; ++i) {
    const int enter = i + radius;
    const int leave = i - radius - 1;
    if (enter < count)
      for (int c = 0; c < 4; ++c) sum[c] += channelOf(in[enter], c);
    if (leave >= 0)
      for (int c = 0; c < 4; ++c) sum[c] -= channelOf(in[leave], c);
    out[i] = (mean(sum[0]) << 24) | (mean(sum[1]) << 16) | (mean(sum[2]) << 8) | mean(sum[3]);
  }
}

// The same pass down the columns, a band of neighbouring columns at a time so that each step reads
// whole runs of a row.
constexpr int kBlurBand = 32;

void boxColumns(std::uint32_t* pixels, int w, int h, std::ptrdiff_t stride, int radius, const BoxMean& mean,
                std::vector<std::uint32_t>& band) {
  band.resize(static_cast<std::size_t>(h) * kBlurBand);
  for (int x0 = 0; x0 < w; x0 += kBlurBand) {
    const int bw = std::min(kBlurBand, w - x0);
    std::uint32_t sum[4][kBlurBand] = {};
    const auto take = [&](int y, bool add) {
      const std::uint32_t* row = pixels + y * stride + x0;
      for (int c = 0; c < 4; ++c)
        for (int x = 0; x < bw; ++x) sum[c][x] += add ? channelOf(row[x], c) : 0u - channelOf(row[x], c);
    };
    for (int y = 0; y < std::min(radius, h); ++y) take(y, true);
    for (int y = 0; y < h; ++y) {
      if (y + radius < h) take(y + radius, true);
      if (y - radius - 1 >= 0) take(y - radius - 1, false);
      std::uint32_t* out = band.data() + static_cast<std::ptrdiff_t>(y) * kBlurBand;
      for (int x = 0; x < bw; ++x)
        out[x] = (mean(sum[0][x]) << 24) | (mean(sum[1][x]) << 16) | (mean(sum[2][x]) << 8) | mean(sum[3][x]);
    }
    for (int y = 0; y < h; ++y)
      std::copy_n(band.data() + static_cast<std::ptrdiff_t>(y) * kBlurBand, bw, pixels + y * stride + x0);
  }
}

}  // namespace

double blurSigmaForRadius(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0; }

void gaussianBlur(QImage& image, double sigma) {
  if (sigma <= 0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width();
  const int h = image.height();
  const std::ptrdiff_t stride = image.bytesPerLine() / 4;
  auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
  std::vector<std::uint32_t> band;
  for (const int boxWidth : boxWidthsFor(sigma)) {
    const int radius = (boxWidth - 1) / 2;
    if (radius <= 0) continue;
    const BoxMean mean(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = pixels + y * stride;
      boxRow(row, line.data(), w, radius, mean);
      std::copy(line.begin(), line.end(), row);
    }
    boxColumns(pixels, w, h, stride, radius, mean, band);
  }
}

void BlurSprite::draw(QPainter& painter, QPointF at) const {
  if (image.isNull()) return;
  painter.drawImage(at + offset, image);
}

BlurSprite makeBlurredShape(const QPainterPath& shape, const QColor& color, double sigma) {
  const int pad = static_cast<int>(std::ceil(3.0 * std::max(0.0, sigma))) + 1;
  const QRectF bounds = shape.boundingRect();
  const QPoint origin(static_cast<int>(std::floor(bounds.left())) - pad,
                      static_cast<int>(std::floor(bounds.top())) - pad);
  const QSize size(static_cast<int>(std::ceil(bounds.right())) + pad - origin.x(),
                   static_cast<int>(std::ceil(bounds.bottom())) + pad - origin.y());
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-origin);
    p.fillPath(shape, QColor(color.red(), color.green(), color.blue()));
  }
  gaussianBlur(image, sigma);
  if (color.alpha() != 255) {
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    p.setOpacity(color.alphaF());
    p.drawImage(0, 0, image);
    p.end();
    image = faded;
  }
  return {image, QPointF(origin)};
}

namespace {

// Box-shadow sprites are opaque in colour; the shadow's alpha is applied as painter opacity, so a
// glow whose strength changes every frame reuses the same sprites.
struct SpriteKey {
  QRgb rgb;
  int width;  // 0 for a nine-piece sprite, which fits any larger box
  int height;
  int cornerQuarters;
  int sigmaQuarters;
  auto tie() const { return std::tie(rgb, width, height, cornerQuarters, sigmaQuarters); }
  bool operator<(const SpriteKey& other) const { return tie() < other.tie(); }
};

// What a sprite is made from. The shape is built where the sprite is made, so that a sprite can be
// made on another thread from these values alone.
struct SpriteRecipe {
  QRectF box;
  double radius;
  QColor color;
  double sigma;

  BlurSprite make() const { return makeBlurredShape(roundedBox(box, radius), color, sigma); }
};

// A sprite to be made once, by whichever thread takes it first.
struct SpriteJob {
  explicit SpriteJob(SpriteRecipe from) : recipe(std::move(from)), sprite(made.get_future().share()) {}

  // Whether this thread took it: then it must make it.
  bool take() { return !taken.exchange(true); }
  void make() { made.set_value(recipe.make()); }

  SpriteRecipe recipe;
  std::atomic<bool> taken{false};
  std::promise<BlurSprite> made;
  std::shared_future<BlurSprite> sprite;
};

// Sprites by key, each made or on its way from a spare thread. Only the UI thread reads or changes the
// maps; a pool thread only makes the picture an entry waits for.
struct SpriteCache {
  std::map<SpriteKey, std::shared_future<BlurSprite>> sprites;
  std::list<SpriteKey> age;  // oldest first
  // The sprites sent to the pool that no paint has needed yet.
  std::map<SpriteKey, std::shared_ptr<SpriteJob>> queued;

  const std::shared_future<BlurSprite>& add(const SpriteKey& key, std::shared_future<BlurSprite> sprite) {
    if (static_cast<int>(sprites.size()) >= kShadowSpriteCacheLimit) {
      sprites.erase(age.front());
      queued.erase(age.front());
      age.pop_front();
    }
    age.push_back(key);
    return sprites.emplace(key, std::move(sprite)).first->second;
  }

  // The sprite, made here unless it is made already. The paint never waits for the pool: one the
  // pool has not finished is made here too, the same picture.
  const BlurSprite& get(const SpriteKey& key, const SpriteRecipe& recipe) {
    const auto it = sprites.find(key);
    if (it == sprites.end()) return add(key, madeHere(recipe)).get();
    if (const auto job = queued.find(key); job != queued.end()) {
      const std::shared_ptr<SpriteJob> pending = job->second;
      queued.erase(job);
      if (pending->take()) {
        pending->make();
      } else if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        it->second = madeHere(recipe);
      }
    }
    return it->second.get();
  }

  // Starts making the sprite on the pool unless it is made already or on its way.
  void prefetch(const SpriteKey& key, const SpriteRecipe& recipe) {
    if (sprites.contains(key)) return;
    auto job = std::make_shared<SpriteJob>(recipe);
    add(key, job->sprite);
    queued.emplace(key, job);
    pool().start([job] {
      if (job->take()) job->make();
    });
  }

 private:
  static std::shared_future<BlurSprite> madeHere(const SpriteRecipe& recipe) {
    std::promise<BlurSprite> made;
    made.set_value(recipe.make());
    return made.get_future().share();
  }

  // Two threads that run only while a processor would otherwise idle, so that on a busy machine
  // they never take time from the UI thread (which then makes what it needs itself). On a busy
  // machine they may still be drawing when the program ends: as the application goes, the sprites
  // not begun are dropped and those begun are waited for, since drawing needs Qt's shared pens and
  // brushes, which go with the program's other statics after it.
  static QThreadPool& pool() {
    static QThreadPool threads;
    static const bool configured = [] {
      threads.setMaxThreadCount(2);
      threads.setThreadPriority(QThread::IdlePriority);
      qAddPostRoutine([] {
        threads.clear();
        threads.waitForDone();
      });
      return true;
    }();
    (void)configured;
    return threads;
  }
};

SpriteCache& spriteCache() {
  static SpriteCache cache;
  return cache;
}

// The sprite a box shadow is drawn from. Blur and corner go in quarter-pixel steps, so a pulsing
// glow needs a few dozen sprites. A small box is blurred whole; a large one is drawn as nine
// stretched pieces of the sprite of the smallest box whose middle no longer depends on its corners
// or its far side, `reach` pixels from each edge.
struct ShadowSprite {
  SpriteKey key;
  SpriteRecipe recipe;
  QRect target;
  int reach = 0;  // 0 for a box blurred whole
};

std::optional<ShadowSprite> shadowSpriteFor(const QRectF& box, double cornerRadius, const BoxShadow& shadow) {
  if (shadow.color.alpha() == 0) return std::nullopt;
  const QRectF grown =
      box.translated(shadow.offset)
          .adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
  if (grown.width() <= 0 || grown.height() <= 0) return std::nullopt;
  const int sigmaQuarters = static_cast<int>(std::lround(blurSigmaForRadius(shadow.blurRadius) * 4.0));
  const double sigma = sigmaQuarters / 4.0;
  const double grownCorner = cornerRadius > 0 ? cornerRadius + shadow.spreadRadius : 0.0;
  const int cornerQuarters = static_cast<int>(std::lround(std::max(0.0, grownCorner) * 4.0));
  const double radius = cornerQuarters / 4.0;
  const QRgb rgb = shadow.color.rgb() | 0xFF000000u;
  const QColor opaque = QColor::fromRgb(rgb);
  const int reach = static_cast<int>(std::ceil(radius)) + static_cast<int>(std::ceil(3.0 * sigma)) + 1;
  const int minSide = 2 * reach + 1;
  const QRect target = grown.toAlignedRect();
  if (target.width() < minSide || target.height() < minSide) {
    return ShadowSprite{.key = {rgb, target.width(), target.height(), cornerQuarters, sigmaQuarters},
                        .recipe = {QRectF(0, 0, target.width(), target.height()), radius, opaque, sigma},
                        .target = target};
  }
  return ShadowSprite{.key = {rgb, 0, 0, cornerQuarters, sigmaQuarters},
                      .recipe = {QRectF(0, 0, minSide, minSide), radius, opaque, sigma},
                      .target = target,
                      .reach = reach};
}

}  // namespace

QPainterPath roundedBox(const QRectF& rect, double radius) {
  QPainterPath path;
  if (radius > 0) {
    path.addRoundedRect(rect, radius, radius);
  } else {
    path.addRect(rect);
  }
  return path;
}

int shadowSpriteCacheSize() { return static_cast<int>(spriteCache().sprites.size()); }
void clearShadowSpriteCache() {
  spriteCache().sprites.clear();
  spriteCache().queued.clear();
  spriteCache().age.clear();
}

void prefetchBoxShadow(const QRectF& box, double cornerRadius, const BoxShadow& shadow) {
  if (const std::optional<ShadowSprite> sprite = shadowSpriteFor(box, cornerRadius, shadow))
    spriteCache().prefetch(sprite->key, sprite->recipe);
}

void paintBoxShadow(QPainter& painter, const QRectF& box, double cornerRadius, const BoxShadow& shadow) {
  const std::optional<ShadowSprite> shadowSprite = shadowSpriteFor(box, cornerRadius, shadow);
  if (!shadowSprite) return;
  const QRect& target = shadowSprite->target;
  const int reach = shadowSprite->reach;
  const BlurSprite& sprite = spriteCache().get(shadowSprite->key, shadowSprite->recipe);

  painter.save();
  painter.setOpacity(painter.opacity() * shadow.color.alphaF());
  if (reach == 0) {
    sprite.draw(painter, target.topLeft());
    painter.restore();
    return;
  }
  // The sprite's image spans the box plus a margin m on every side; its middle row and column
  // are the straight-edge profile, stretched along the box's sides.
  const int m = static_cast<int>(-sprite.offset.x());
  const int corner = m + reach;
  const QImage& img = sprite.image;
  const QRect outer = target.adjusted(-m, -m, m, m);
  const int midW = outer.width() - 2 * corner;
  const int midH = outer.height() - 2 * corner;
  const int right = outer.right() + 1 - corner;
  const int bottom = outer.bottom() + 1 - corner;
  const int srcRight = img.width() - corner;
  const int srcBottom = img.height() - corner;
  // A piece the clip leaves out entirely (the middle under a box that hides it, a side that never
  // shows) draws nothing, but the painter would still go over its whole area. Only a clip in whole
  // pixels of the pieces' own grid tells that exactly.
  const QTransform& world = painter.transform();
  const bool clipped = painter.hasClipping() && world.type() <= QTransform::TxTranslate &&
                       std::floor(world.dx()) == world.dx() && std::floor(world.dy()) == world.dy();
  const QRegion clip = clipped ? painter.clipRegion() : QRegion();
  const auto piece = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    const QRect onto(dx, dy, dw, dh);
    if (dw <= 0 || dh <= 0 || (clipped && !clip.intersects(onto))) return;
    painter.drawImage(onto, img, QRect(sx, sy, sw, sh));
  };
  piece(outer.left(), outer.top(), corner, corner, 0, 0, corner, corner);
  piece(right, outer.top(), corner, corner, srcRight, 0, corner, corner);
  piece(outer.left(), bottom, corner, corner, 0, srcBottom, corner, corner);
  piece(right, bottom, corner, corner, srcRight, srcBottom, corner, corner);
  piece(outer.left() + corner, outer.top(), midW, corner, corner, 0, 1, corner);
  piece(outer.left() + corner, bottom, midW, corner, corner, srcBottom, 1, corner);
  piece(outer.left(), outer.top() + corner, corner, midH, 0, corner, corner, 1);
  piece(right, outer.top() + corner, corner, midH, srcRight, corner, corner, 1);
  piece(outer.left() + corner, outer.top() + corner, midW, midH, corner, corner, 1, 1);
  painter.restore();
}

}  // namespace zv
