#include "screens/splash/soft_upscale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv::splash {

namespace {

constexpr std::uint64_t kUpscaleLanes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kUpscaleHalf = 0x0080008000800080ull;

// A pixel's four channels spread to 16 bits each, so each can be weighted by up to 256 at once.
std::uint64_t spreadChannels(std::uint32_t pixel) {
  const std::uint64_t p = pixel;
  return ((p & 0xFF000000ull) << 24) | ((p & 0x00FF0000ull) << 16) | ((p & 0x0000FF00ull) << 8) | (p & 0xFFull);
}

std::uint32_t gatherChannels(std::uint64_t lanes) {
  return static_cast<std::uint32_t>(((lanes >> 24) & 0xFF000000ull) | ((lanes >> 16) & 0x00FF0000ull) |
                                    ((lanes >> 8) & 0x0000FF00ull) | (lanes & 0xFFull));
}

// a and b weighted by 256 - w and w (w from 0 to 256), rounded.
std::uint64_t mixLanes(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
  return (((a * (256 - w) + b * w + kUpscaleHalf) >> 8) & kUpscaleLanes);
}

// Where output index i reads the source of `count` pixels: the two neighbours and the weight of
// the second, in 1/256.
struct UpscaleTap {
  int first;
  int second;
  std::uint64_t weight;
};

std::vector<UpscaleTap> upscaleTaps(int outputs, int factor, int count) {
  std::vector<UpscaleTap> taps(static_cast<std::size_t>(std::max(0, outputs)));
  for (int i = 0; i < outputs; ++i) {
    const double at = (i + 0.5) / factor - 0.5;
    const double below = std::floor(at);
    int first = static_cast<int>(below);
    int second = first + 1;
    auto weight = static_cast<std::uint64_t>(std::lround((at - below) * 256));
    if (first < 0) {
      first = 0;
      second = 0;
      weight = 0;
    }
    if (second > count - 1) second = count - 1;
    if (first > count - 1) first = count - 1;
    taps[static_cast<std::size_t>(i)] = {first, second, weight};
  }
  return taps;
}

#if defined(__SSE2__)
// Two pixels of a and b, each weighted by 256 - w and w lane by lane, rounded: the weights hold
// one value per pixel, repeated over its four channels.
__m128i mixPair(__m128i a, __m128i b, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i mixed =
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, weights)),
                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weights)),
                    half);
  return _mm_packus_epi16(_mm_srli_epi16(mixed, 8), zero);
}

__m128i pairOf(std::uint32_t first, std::uint32_t second) {
  return _mm_set_epi32(0, 0, static_cast<int>(second), static_cast<int>(first));
}

__m128i weightsOf(int first, int second) {
  return _mm_set_epi16(static_cast<short>(second), static_cast<short>(second), static_cast<short>(second),
                       static_cast<short>(second), static_cast<short>(first), static_cast<short>(first),
                       static_cast<short>(first), static_cast<short>(first));
}

// Four times as wide: output 4i + k lies (2k - 3) / 8 of a pixel from source pixel i, so it mixes
// i - 1 and i by 5/8 and 7/8, then i and i + 1 by 1/8 and 3/8.
void widenFourTimes(const std::uint32_t* line, int width, std::uint32_t* out, int outputs) {
  const __m128i early = weightsOf(160, 224);
  const __m128i late = weightsOf(32, 96);
  std::uint32_t four[4];
  for (int i = 0; i < width && 4 * i < outputs; ++i) {
    const std::uint32_t a = line[std::max(i - 1, 0)];
    const std::uint32_t b = line[i];
    const std::uint32_t c = line[std::min(i + 1, width - 1)];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(four), mixPair(pairOf(a, a), pairOf(b, b), early));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(four + 2), mixPair(pairOf(b, b), pairOf(c, c), late));
    std::memcpy(out + 4 * i, four, sizeof(std::uint32_t) * static_cast<std::size_t>(std::min(4, outputs - 4 * i)));
  }
  // Past the source's right edge the edge holds.
  for (int x = 4 * width; x < outputs; ++x) out[x] = line[width - 1];
}

// Row `upper` and row `lower` mixed by 256 - w and w, two pixels at a time.
void mixRows(const std::uint32_t* upper, const std::uint32_t* lower, int width, int w, std::uint32_t* out) {
  const __m128i weights = _mm_set1_epi16(static_cast<short>(w));
  int x = 0;
  for (; x + 2 <= width; x += 2) {
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + x));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + x));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), mixPair(a, b, weights));
  }
  for (; x < width; ++x)
    out[x] =
        gatherChannels(mixLanes(spreadChannels(upper[x]), spreadChannels(lower[x]), static_cast<std::uint64_t>(w)));
}
#endif

}  // namespace

QImage upscaleSoftImage(const QImage& source, int factor, QSize target) {
  QImage result;
  upscaleSoftImageInto(source, factor, target, result);
  return result;
}

void upscaleSoftImageInto(const QImage& source, int factor, QSize target, QImage& result) {
  const QSize pixels = target.expandedTo(QSize(1, 1));
  if (result.size() != pixels || result.format() != QImage::Format_ARGB32_Premultiplied)
    result = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || factor <= 0) {
    result.fill(Qt::transparent);
    return;
  }
  const QImage small = source.format() == QImage::Format_ARGB32_Premultiplied
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int width = small.width();
  const std::vector<UpscaleTap> columns = upscaleTaps(result.width(), factor, width);
  const std::vector<UpscaleTap> rows = upscaleTaps(result.height(), factor, small.height());
#if defined(__SSE2__)
  if (factor == 4) {
    std::vector<std::uint32_t> mixed(static_cast<std::size_t>(width));
    for (int y = 0; y < result.height(); ++y) {
      const UpscaleTap& row = rows[static_cast<std::size_t>(y)];
      mixRows(reinterpret_cast<const std::uint32_t*>(small.constScanLine(row.first)),
              reinterpret_cast<const std::uint32_t*>(small.constScanLine(row.second)), width,
              static_cast<int>(row.weight), mixed.data());
      widenFourTimes(mixed.data(), width, reinterpret_cast<std::uint32_t*>(result.scanLine(y)), result.width());
    }
    return;
  }
#endif
  std::vector<std::uint64_t> line(static_cast<std::size_t>(width));
  for (int y = 0; y < result.height(); ++y) {
    const UpscaleTap& row = rows[static_cast<std::size_t>(y)];
    const auto* upper = reinterpret_cast<const std::uint32_t*>(small.constScanLine(row.first));
    const auto* lower = reinterpret_cast<const std::uint32_t*>(small.constScanLine(row.second));
    for (int x = 0; x < width; ++x)
      line[static_cast<std::size_t>(x)] = mixLanes(spreadChannels(upper[x]), spreadChannels(lower[x]), row.weight);
    auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const UpscaleTap& column = columns[static_cast<std::size_t>(x)];
      out[x] = gatherChannels(mixLanes(line[static_cast<std::size_t>(column.first)],
                                       line[static_cast<std::size_t>(column.second)], column.weight));
    }
  }
}

}  // namespace zv::splash
