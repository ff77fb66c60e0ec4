#include "widgets/painting/text_painting.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>

namespace zv {
namespace {

// The width `text` takes in `font`, plus a hair so a box of exactly that width holds it.
double textWidthIn(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text) + 0.5; }

TEST(FittedLines, KeepTheSizeWhileTheTextFitsAndShrinkBeforeCutting) {
  const QFont base = viewFont(14, true);
  const QString name = QStringLiteral("Discard & End Phase");
  const double whole = textWidthIn(base, name);

  const FittedLines roomy = fittedLines(name, base, whole, 1, 10);
  EXPECT_EQ(roomy.font.pixelSize(), 14);
  EXPECT_EQ(roomy.lines, QStringList{name});

  // A box a fifth narrower: a smaller size holds the text whole, no ellipsis.
  const FittedLines narrow = fittedLines(name, base, 0.8 * whole, 1, 10);
  EXPECT_LT(narrow.font.pixelSize(), 14);
  EXPECT_GE(narrow.font.pixelSize(), 10);
  EXPECT_EQ(narrow.lines, QStringList{name});
  EXPECT_LE(QFontMetricsF(narrow.font).horizontalAdvance(name), 0.8 * whole);

  // Too narrow even at the smallest size: the smallest size, cut with an ellipsis.
  const FittedLines tight = fittedLines(name, base, 0.3 * whole, 1, 10);
  EXPECT_EQ(tight.font.pixelSize(), 10);
  ASSERT_EQ(tight.lines.size(), 1);
  EXPECT_TRUE(tight.lines.front().endsWith(QChar(0x2026))) << tight.lines.front().toStdString();
}

TEST(FittedLines, BreakBetweenWordsOverTheLinesAllowed) {
  const QFont base = viewFont(11, true);
  const QString name = QStringLiteral("Queen of Spades, Night Widow");
  // Each half fits a line at full size, so two lines hold the name without shrinking.
  const double line =
      std::max(textWidthIn(base, QStringLiteral("Queen of Spades,")), textWidthIn(base, QStringLiteral("Night Widow")));
  const FittedLines two = fittedLines(name, base, line, 2, 7);
  EXPECT_EQ(two.font.pixelSize(), 11);
  EXPECT_EQ(two.lines, (QStringList{QStringLiteral("Queen of Spades,"), QStringLiteral("Night Widow")}));

  // A word no line holds at full size ("Spades," alone is wider) makes the size drop instead of
  // breaking the word.
  const double slim = textWidthIn(base, QStringLiteral("Spades,")) - 2;
  const FittedLines shrunk = fittedLines(QStringLiteral("Spades, Widow"), base, slim, 2, 7);
  EXPECT_LT(shrunk.font.pixelSize(), 11);
  EXPECT_EQ(shrunk.lines, (QStringList{QStringLiteral("Spades,"), QStringLiteral("Widow")}));
}

TEST(FittedLines, EmptyTextOrNoRoomGivesNoLines) {
  const QFont base = viewFont(12);
  EXPECT_TRUE(fittedLines(QString(), base, 100, 2, 8).lines.isEmpty());
  EXPECT_TRUE(fittedLines(QStringLiteral("Hi"), base, 0, 2, 8).lines.isEmpty());
  EXPECT_TRUE(fittedLines(QStringLiteral("Hi"), base, 100, 0, 8).lines.isEmpty());
  EXPECT_EQ(fittedLines(QString(), base, 100, 2, 8).font.pixelSize(), 12);
}

// Writes `text` at `x` in `font` into a scratch image, so the glyph cache rasterises its glyphs at
// that fraction of a pixel.
void writeAt(const QFont& font, double x, const QString& text) {
  QImage scratch(200, 80, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  QPainter painter(&scratch);
  painter.setFont(font);
  painter.drawText(QPointF(x, 60), text);
}

// The outline of a text does not move with what was written before it in any size of the typeface
// (a size no other test writes in, at a quarter pixel, so that its glyphs are rasterised anew).
TEST(TextOutline, IsTheSamePathWhateverWasWrittenBefore) {
  const QFont font = viewFont(40, true);
  const QString text = QStringLiteral("Player");
  const QPainterPath first = textOutline(QPointF(2.5, 50), font, text);
  ASSERT_FALSE(first.isEmpty());
  writeAt(viewFont(37, true), 0.25, text);
  EXPECT_TRUE(textOutline(QPointF(2.5, 50), font, text) == first);
  writeAt(viewFont(37, true), 0.75, text);
  EXPECT_TRUE(textOutline(QPointF(2.5, 50), font, text) == first);
}

TEST(TextOutline, AGlyphPast64PixelsOnTheDeviceIsDrawnAsAnOutline) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  EXPECT_FALSE(drawsTextAsOutlines(painter, viewFont(64)));
  EXPECT_TRUE(drawsTextAsOutlines(painter, viewFont(65)));
  painter.scale(2, 2);
  EXPECT_FALSE(drawsTextAsOutlines(painter, viewFont(32)));
  EXPECT_TRUE(drawsTextAsOutlines(painter, viewFont(33)));
}

}  // namespace
}  // namespace zv
