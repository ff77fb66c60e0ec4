/*
 * Turns an AI opponent's colour and name texts into drawable values, and paints the parts of its
 * square portrait that need no picture: a grey robot tile, a gradient with an initial, and a
 * border ring. Colour text goes through parsePortraitColor to hexValue, and colorOf replaces a
 * failed parse with grey. The painting methods share no state: each scales its sizes from the side
 * it is given and wraps its painter changes in save and restore.
 */
#include "widgets/painting/portrait_painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <string>

#include "services/qt/qt_text.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Sixteen hexadecimal digits are the most a 64-bit number holds.
constexpr std::size_t kMaxDigits = 16;

// Each digit shifts the value four bits left, so "1F" gives 1, then 1 * 16 + 15 = 31. The length
// limit keeps leading digits from being shifted out, and one other character, even a space,
// rejects the whole text.
std::optional<std::uint64_t> hexValue(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<QColor> parsePortraitColor(std::string_view text) {
  std::string digits(text);
  // A second "#" stays in the text and makes hexValue fail.
  if (const auto mark = digits.find('#'); mark != std::string::npos) digits.erase(mark, 1);
  // Checked before the prefix goes on, since "FF" alone would parse as 255, a fully transparent
  // blue.
  if (digits.empty()) return std::nullopt;
  // "42A5F5" becomes FF42A5F5, which is opaque; "8042A5F5" becomes FF8042A5F5, and the mask below
  // drops the leading FF, leaving alpha 80.
  const auto value = hexValue("FF" + digits);
  if (!value) return std::nullopt;
  return QColor::fromRgba(static_cast<QRgb>(*value & 0xFFFFFFFFu));
}

QColor AIPortraitPainter::colorOf(std::string_view text) {
  return parsePortraitColor(text).value_or(QColor::fromRgba(kUnreadableColor));
}

QString AIPortraitPainter::initialOf(std::string_view name) {
  const QString text = toQString(name);
  if (text.isEmpty()) return QStringLiteral("?");
  // A character beyond the basic plane takes two units of the text.
  const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return text.left(length).toUpper();
}

void AIPortraitPainter::paintPlaceholder(QPainter& painter, const QRectF& square) {
  const double s = square.width();
  const double border = kBorderWidth * s;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kPlaceholderBorder));
  painter.drawRoundedRect(square, kCornerRadius * s, kCornerRadius * s);
  const QRectF inner = square.adjusted(border, border, -border, -border);
  // Taking the border off the outer radius keeps the band even round the corners: a side of 100
  // gives 10 - 4 = 6.
  const double innerRadius = std::max(0.0, kCornerRadius * s - border);
  painter.setBrush(QColor::fromRgba(kPlaceholderFill));
  painter.drawRoundedRect(inner, innerRadius, innerRadius);
  IconFont::instance().paint(painter, "smart_toy", square.center(), kPlaceholderIconSize * s,
                             QColor::fromRgba(kPlaceholderIcon));
  painter.restore();
}

void AIPortraitPainter::paintColorFallback(QPainter& painter, const QRectF& square, const QString& initial,
                                           const QColor& primary, const QColor& accent) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient diagonal(square.topLeft(), square.bottomRight());
  diagonal.setColorAt(0, withAlpha(primary, 0.3));
  diagonal.setColorAt(1, withAlpha(primary, 0.6));
  painter.fillRect(square, diagonal);
  // Adding 0.5 before the cast rounds to the nearest pixel: a side of 75 gives 37.5, so 38.
  const QFont font = viewFont(static_cast<int>(kInitialSize * square.width() + 0.5), true);
  painter.setFont(font);
  painter.setPen(accent);
  // The initial fills most of the square: past the glyph cache, it is drawn from its outline.
  if (drawsTextAsOutlines(painter, font)) clearGlyphOffset(font);
  drawBoxedText(painter, square, Qt::AlignCenter, initial);
  painter.restore();
}

// The ring starts at the painter's origin, so a caller translates there first.
void AIPortraitPainter::paintFrameBorder(QPainter& painter, double side, const QColor& primary) {
  const double width = kBorderWidth * side;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The border lies inside the square, its outer edge rounded by the frame's corner radius.
  QPainterPath ring;
  ring.addRoundedRect(QRectF(0, 0, side, side), kCornerRadius * side, kCornerRadius * side);
  const double inner = std::max(0.0, kCornerRadius * side - width);
  ring.addRoundedRect(QRectF(width, width, side - 2 * width, side - 2 * width), inner, inner);
  // Points inside both rectangles stay unfilled, which leaves the portrait visible; a winding fill
  // would cover it.
  ring.setFillRule(Qt::OddEvenFill);
  painter.fillPath(ring, primary);
  painter.restore();
}

}  // namespace zv
