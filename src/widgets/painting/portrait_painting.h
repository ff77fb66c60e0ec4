#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <string_view>

class QPainter;

namespace zv {

// A computer opponent's colour text read the way its portraits read it: the first "#" removed,
// "FF" put in front and the rest read as hexadecimal, its low 32 bits the ARGB colour. So six
// digits give an opaque colour and eight keep their own alpha. An empty text, or one that is not
// hexadecimal, gives none.
std::optional<QColor> parsePortraitColor(std::string_view text);

// The square portrait of a computer opponent's character, drawn from small pure pieces.
class AIPortraitPainter {
 public:
  static constexpr QRgb kPlaceholderFill = 0xFF424242;
  static constexpr QRgb kPlaceholderBorder = 0xFF757575;
  static constexpr QRgb kPlaceholderIcon = 0xFF9E9E9E;
  // A colour text the portrait cannot read.
  static constexpr QRgb kUnreadableColor = 0xFF9E9E9E;

  // Sizes as fractions of the side S.
  static constexpr double kBorderWidth = 0.04;
  static constexpr double kCornerRadius = 0.1;
  static constexpr double kPictureCornerRadius = 0.08;
  static constexpr double kGlowOpacity = 0.4;
  static constexpr double kGlowBlur = 0.15;
  static constexpr double kGlowSpread = 0.02;
  static constexpr double kPlaceholderIconSize = 0.5;
  static constexpr double kInitialSize = 0.5;

  // The colour of a text, grey when it cannot be read.
  static QColor colorOf(std::string_view text);
  // The first character of the name in upper case, "?" for an empty name.
  static QString initialOf(std::string_view name);

  // Without a personality: a grey tile with a robot, in `square`.
  static void paintPlaceholder(QPainter& painter, const QRectF& square);
  // Without a picture: the primary colour running from 30 % at the top left to 60 % at the bottom
  // right, the name's initial in the accent colour in the middle.
  static void paintColorFallback(QPainter& painter, const QRectF& square, const QString& initial, const QColor& primary,
                                 const QColor& accent);
  // The frame's border in the primary colour, round a portrait of side `side`.
  static void paintFrameBorder(QPainter& painter, double side, const QColor& primary);
};

}  // namespace zv
