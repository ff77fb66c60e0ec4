#include "widgets/painting/blur.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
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

// One box pass over `count` samples spaced `stride` apart into a packed line, for the four
// channels of each pixel.
void boxLine(const std::uint32_t* in, std::uint32_t* out, int count, int stride, int radius) {
  const int width = 2 * radius + 1;
  std::array<std::int64_t, 4> sum{};
  const auto add = [&](std::uint32_t px, int sign) {
    sum[0] += sign * static_cast<std::int64_t>((px >> 24) & 0xFF);
    sum[1] += sign * static_cast<std::int64_t>((px >> 16) & 0xFF);
    sum[2] += sign * static_cast<std::int64_t>((px >> 8) & 0xFF);
    sum[3] += sign * static_cast<std::int64_t>(px & 0xFF);
  };
  for (int i = 0; i < std::min(radius, count); ++i) add(in[i * stride], 1);
  for (int i = 0; i < count; ++i) {
    const int enter = i + radius;
    const int leave = i - radius - 1;
    if (enter < count) add(in[enter * stride], 1);
    if (leave >= 0) add(in[leave * stride], -1);
    const auto channel = [&](int c) { return static_cast<std::uint32_t>((sum[c] + width / 2) / width) & 0xFF; };
    out[i] = (channel(0) << 24) | (channel(1) << 16) | (channel(2) << 8) | channel(3);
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
  const int stride = static_cast<int>(image.bytesPerLine() / 4);
  auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  for (const int boxWidth : boxWidthsFor(sigma)) {
    const int radius = (boxWidth - 1) / 2;
    if (radius <= 0) continue;
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      boxLine(row, line.data(), w, 1, radius);
      std::copy(line.begin(), line.begin() + w, row);
    }
    for (int x = 0; x < w; ++x) {
      std::uint32_t* column = pixels + x;
      boxLine(column, line.data(), h, stride, radius);
      for (int y = 0; y < h; ++y) column[static_cast<std::ptrdiff_t>(y) * stride] = line[y];
    }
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

struct SpriteCache {
  std::map<SpriteKey, BlurSprite> sprites;
  std::list<SpriteKey> age;  // oldest first

  const BlurSprite& get(const SpriteKey& key, const QPainterPath& shape, const QColor& color, double sigma) {
    if (const auto it = sprites.find(key); it != sprites.end()) return it->second;
    if (static_cast<int>(sprites.size()) >= kShadowSpriteCacheLimit) {
      sprites.erase(age.front());
      age.pop_front();
    }
    age.push_back(key);
    return sprites.emplace(key, makeBlurredShape(shape, color, sigma)).first->second;
  }
};

SpriteCache& spriteCache() {
  static SpriteCache cache;
  return cache;
}

QPainterPath roundedBox(const QRectF& rect, double radius) {
  QPainterPath path;
  if (radius > 0) {
    path.addRoundedRect(rect, radius, radius);
  } else {
    path.addRect(rect);
  }
  return path;
}

}  // namespace

int shadowSpriteCacheSize() { return static_cast<int>(spriteCache().sprites.size()); }
void clearShadowSpriteCache() {
  spriteCache().sprites.clear();
  spriteCache().age.clear();
}

void paintBoxShadow(QPainter& painter, const QRectF& box, double cornerRadius, const BoxShadow& shadow) {
  if (shadow.color.alpha() == 0) return;
  const QRectF grown =
      box.translated(shadow.offset)
          .adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
  if (grown.width() <= 0 || grown.height() <= 0) return;
  // Blur and corner go in quarter-pixel steps: a pulsing glow then needs a few dozen sprites.
  const int sigmaQuarters = static_cast<int>(std::lround(blurSigmaForRadius(shadow.blurRadius) * 4.0));
  const double sigma = sigmaQuarters / 4.0;
  const double grownCorner = cornerRadius > 0 ? cornerRadius + shadow.spreadRadius : 0.0;
  const int cornerQuarters = static_cast<int>(std::lround(std::max(0.0, grownCorner) * 4.0));
  const double radius = cornerQuarters / 4.0;
  const QRgb rgb = shadow.color.rgb() | 0xFF000000u;
  const QColor opaque = QColor::fromRgb(rgb);

  // Past `reach` from an edge the blurred picture no longer depends on the corners or the far side.
  const int reach = static_cast<int>(std::ceil(radius)) + static_cast<int>(std::ceil(3.0 * sigma)) + 1;
  const int minSide = 2 * reach + 1;
  const QRect target = grown.toAlignedRect();

  painter.save();
  painter.setOpacity(painter.opacity() * shadow.color.alphaF());
  if (target.width() < minSide || target.height() < minSide) {
    const SpriteKey key{rgb, target.width(), target.height(), cornerQuarters, sigmaQuarters};
    const QRectF local(0, 0, target.width(), target.height());
    spriteCache().get(key, roundedBox(local, radius), opaque, sigma).draw(painter, target.topLeft());
    painter.restore();
    return;
  }

  const SpriteKey key{rgb, 0, 0, cornerQuarters, sigmaQuarters};
  const BlurSprite& sprite = spriteCache().get(key, roundedBox(QRectF(0, 0, minSide, minSide), radius), opaque, sigma);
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
  const auto piece = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    if (dw > 0 && dh > 0) painter.drawImage(QRect(dx, dy, dw, dh), img, QRect(sx, sy, sw, sh));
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
