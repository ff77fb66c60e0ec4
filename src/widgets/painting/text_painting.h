#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstddef>

class QPainter;

namespace zv {

// The typeface the card and unit views write in, at a whole number of logical pixels. Views that
// scale (the card tile) draw in their own design units on a scaled painter instead of asking for
// fractional sizes.
QFont viewFont(int pixelSize, bool bold = false, bool italic = false);
// The same typeface at any weight for the screens that scale their texts: the size is rounded to
// whole pixels and kept at `minimumPixels` or more.
QFont weightedFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false, int minimumPixels = 8);

// `text` broken into lines no wider than `width`, at most `maxLines` of them; when the text runs on,
// the last line ends in an ellipsis. A word too long for a line is broken as well.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines);

// A text set to fit a box: the font it is drawn in and its lines.
struct FittedLines {
  QFont font;
  QStringList lines;
};
// `text` in at most `maxLines` lines no wider than `width`, breaking only between words: in `font`
// when it fits, else in the largest smaller pixel size down to `minimumPixels` that holds it whole.
// Only a text too long even at that size is cut, as elidedLines cuts it.
FittedLines fittedLines(const QString& text, QFont font, double width, int maxLines, int minimumPixels);

// Qt's FreeType engine leaves on a font file's face the sub-pixel offset at which it last rasterised a
// glyph into its glyph cache, in any size of that file, and moves every outline it reads from the face
// afterwards by it: text drawn as a path (an outline of text, or glyphs too large for the glyph cache)
// would come out a fraction of a pixel apart depending on what was written before it. These read the
// outlines from a face with no offset left on it, the same path every time.

// Clears the offset on the face `font` is drawn from.
void clearGlyphOffset(const QFont& font);
// Whether `painter` draws `font` as outlines rather than from the glyph cache: Qt does for glyphs past
// 64 pixels square on the device.
bool drawsTextAsOutlines(const QPainter& painter, const QFont& font);
// `text` in `font` as a path, its baseline starting at `baseline`.
QPainterPath textOutline(QPointF baseline, const QFont& font, const QString& text);

inline constexpr std::size_t kTextShadowCacheLimit = 128;

// One line of text over a soft shadow: its glyphs blurred by `blurRadius`, moved by `shadowOffset`.
// The blurred glyphs are kept for the last kTextShadowCacheLimit lines drawn.
void paintShadowedText(QPainter& painter, const QFont& font, QPointF baseline, const QString& text, const QColor& color,
                       const QColor& shadow, QPointF shadowOffset, double blurRadius);

}  // namespace zv
