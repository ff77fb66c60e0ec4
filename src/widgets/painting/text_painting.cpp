#include "widgets/painting/text_painting.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <utility>

#include "widgets/painting/blur.h"

namespace zv {

namespace {

// A blurred line of glyphs is the same picture for the same text, font, place, colour and blur:
// a tile or a banner that repaints every frame blurs its shadows once and then only copies them.
struct TextShadowKey {
  QString text;
  QFont font;
  QPointF at;
  QColor color;
  double sigma;

  bool operator==(const TextShadowKey& other) const {
    return text == other.text && font == other.font && at == other.at && color == other.color && sigma == other.sigma;
  }
};

struct TextShadowKeyHash {
  std::size_t operator()(const TextShadowKey& key) const {
    return qHashMulti(0, key.text, key.font, key.at.x(), key.at.y(), quint64(key.color.rgba64()), key.sigma);
  }
};

class TextShadowCache {
 public:
  const BlurSprite& get(const TextShadowKey& key) {
    if (const auto found = _index.find(key); found != _index.end()) {
      _recent.splice(_recent.begin(), _recent, found->second);
      return found->second->second;
    }
    _recent.emplace_front(key, makeBlurredShape(textOutline(key.at, key.font, key.text), key.color, key.sigma));
    _index.emplace(key, _recent.begin());
    if (_recent.size() > kTextShadowCacheLimit) {
      _index.erase(_recent.back().first);
      _recent.pop_back();
    }
    return _recent.front().second;
  }

 private:
  using Entry = std::pair<TextShadowKey, BlurSprite>;
  std::list<Entry> _recent;  // the most recently drawn first
  std::unordered_map<TextShadowKey, std::list<Entry>::iterator, TextShadowKeyHash> _index;
};

TextShadowCache& textShadowCache() {
  static TextShadowCache cache;
  return cache;
}

}  // namespace

void clearGlyphOffset(const QFont& font) {
  const QRawFont face = QRawFont::fromFont(font);
  if (!face.isValid()) return;
  // A glyph rasterised under a transform its engine holds no glyphs for is loaded afresh, at no
  // offset, which the face then keeps. An engine holds glyphs for its last ten transforms: each
  // engine takes turns among twelve scales a little over 1, so the load always happens.
  constexpr int kScales = 12;
  static std::unordered_map<std::size_t, int> turns;
  int& turn = turns[qHash(face)];
  turn = turn % kScales + 1;
  const double scale = 1.0 + turn / 1024.0;
  face.alphaMapForGlyph(0, QRawFont::PixelAntialiasing, QTransform::fromScale(scale, scale));
}

bool drawsTextAsOutlines(const QPainter& painter, const QFont& font) {
  constexpr double kLargestCachedGlyph = 64;
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  const QTransform device = painter.deviceTransform();
  if (device.type() >= QTransform::TxProject) return true;
  return static_cast<double>(pixels) * pixels * std::abs(device.determinant()) >
         kLargestCachedGlyph * kLargestCachedGlyph;
}

QPainterPath textOutline(QPointF baseline, const QFont& font, const QString& text) {
  clearGlyphOffset(font);
  QPainterPath outline;
  outline.addText(baseline, font, text);
  return outline;
}

QFont viewFont(int pixelSize, bool bold, bool italic) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont weightedFont(double pixelSize, QFont::Weight weight, bool italic, int minimumPixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(minimumPixels, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(weight);
  font.setItalic(italic);
  return font;
}

QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || maxLines <= 0 || width <= 0) return lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() + 1 == maxLines) {
      // The last line allowed takes the rest of the text, shortened to fit.
      lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

namespace {

// Whether `text` wraps at word boundaries into at most `maxLines` lines, none wider than `width`.
bool wrapsWholeWithin(const QString& text, const QFont& font, double width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  int count = 0;
  bool fits = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // A single word wider than the line still makes a line of its own, wider than allowed.
    if (++count > maxLines || line.naturalTextWidth() > width + 0.01) {
      fits = false;
      break;
    }
  }
  layout.endLayout();
  return fits;
}

}  // namespace

FittedLines fittedLines(const QString& text, QFont font, double width, int maxLines, int minimumPixels) {
  if (!text.isEmpty() && maxLines > 0 && width > 0 && font.pixelSize() > 0) {
    for (int size = font.pixelSize(); size > std::max(1, minimumPixels); --size) {
      if (wrapsWholeWithin(text, font, width, maxLines)) break;
      font.setPixelSize(size - 1);
    }
  }
  return {font, elidedLines(text, font, width, maxLines)};
}

void paintShadowedText(QPainter& painter, const QFont& font, QPointF baseline, const QString& text, const QColor& color,
                       const QColor& shadow, QPointF shadowOffset, double blurRadius) {
  if (text.isEmpty()) return;
  if (shadow.alpha() > 0) {
    textShadowCache().get({text, font, baseline + shadowOffset, shadow, blurSigmaForRadius(blurRadius)}).draw(painter);
  }
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(baseline, text);
  painter.restore();
}

}  // namespace zv
