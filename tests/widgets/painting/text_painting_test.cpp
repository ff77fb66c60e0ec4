#include "widgets/painting/text_painting.h"

#include <QFontMetricsF>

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

}  // namespace
}  // namespace zv
