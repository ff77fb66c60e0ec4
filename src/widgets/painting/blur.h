#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zv {

// The screens' one blur. Soft shadows, glows and cursor shadows are blurred once into sprites that
// are cached and drawn each frame; nothing blurs a whole picture per frame.

// The Gaussian sigma of a shadow's blur radius (the usual box-shadow convention), 0 for none.
double blurSigmaForRadius(double blurRadius);

// Blurs a premultiplied ARGB image in place with an approximate Gaussian of `sigma` (three box
// passes each way). Pixels beyond the edges count as transparent, so leave a margin of 3 sigma.
void gaussianBlur(QImage& image, double sigma);

// A shape filled with one colour and blurred, with the offset at which its image lies relative to
// the shape's own coordinates.
struct BlurSprite {
  QImage image;
  QPointF offset;

  void draw(QPainter& painter, QPointF at = {}) const;
};

BlurSprite makeBlurredShape(const QPainterPath& shape, const QColor& color, double sigma);

// A box's outline with corners rounded by `radius`, or square ones at 0.
QPainterPath roundedBox(const QRectF& box, double radius);

struct BoxShadow {
  QColor color;
  double spreadRadius = 0;
  double blurRadius = 0;
  // How far the shadow lies from the box (a drop shadow falls a little below it).
  QPointF offset{};

  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// Paints a soft shadow of the rounded box: the box moved by the offset, grown by the spread, blurred
// by the blur radius, in the colour (its alpha included). Sprites are cached per colour, corner and
// blur step; large boxes are drawn as nine stretched pieces of one sprite.
void paintBoxShadow(QPainter& painter, const QRectF& box, double cornerRadius, const BoxShadow& shadow);

// Starts making the sprite that `paintBoxShadow` would draw that shadow from on threads that run
// while a processor idles, unless it is made already or on its way; a paint that needs it before
// it is done makes it itself. UI thread only, like the painting itself.
void prefetchBoxShadow(const QRectF& box, double cornerRadius, const BoxShadow& shadow);

// Sprites the box shadows hold at most; the oldest is dropped past it. A region's border glow
// alone takes about a hundred over its rise and fall.
inline constexpr int kShadowSpriteCacheLimit = 256;
int shadowSpriteCacheSize();
void clearShadowSpriteCache();

}  // namespace zv
