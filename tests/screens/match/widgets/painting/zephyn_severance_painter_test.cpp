/*
 * Tests an effect computed in two stages: SeveranceFrame::at() turns a progress from 0 to 1 and a
 * slot size into shapes and colours, and the painter draws the effect for the same progress. Most
 * checks read the frame's values, which is more exact than reading pixels; one also renders to an
 * image.
 */
#include "screens/match/widgets/painting/zephyn_severance_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ZephynSeverancePainter, NothingShowsAtTheStartAndAtTheEnd) {
  for (const double progress : {0.0, 1.0}) {
    SCOPED_TRACE(progress);
    const SeveranceFrame frame = SeveranceFrame::at(progress, {60, 84});
    for (const QColor& color : frame.paintedColors()) EXPECT_EQ(color.alpha(), 0);
    EXPECT_FALSE(frame.ring);
    EXPECT_TRUE(frame.cracks.empty());
    QImage image(60, 84, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before an empty picture can be
    // recognised.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ZephynSeverancePainter(progress).paint(painter, {60, 84});
    // Painting has to be finished before the pixels are read.
    painter.end();
    bool anyPixel = false;
    for (int y = 0; y < image.height() && !anyPixel; ++y)
      for (int x = 0; x < image.width() && !anyPixel; ++x) anyPixel = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_FALSE(anyPixel);
  }
}

TEST(ZephynSeverancePainter, HalfwayTheBackdropIsFullAndTheFlashIsOver) {
  const SeveranceFrame frame = SeveranceFrame::at(0.5, {60, 84});
  EXPECT_NEAR(frame.backdrop.alphaF(), 0.95, 0.01);
  EXPECT_TRUE(frame.ring);
  EXPECT_TRUE(frame.rift);
  EXPECT_EQ(frame.cracks.size(), 8u);
  EXPECT_EQ(frame.sparks.size(), 14u);
  EXPECT_FALSE(frame.flash);
  EXPECT_TRUE(SeveranceFrame::at(0.3, {60, 84}).flash);
}

// The same progress must give the same shapes, or the cracks would jitter on each repaint.
TEST(ZephynSeverancePainter, TheCracksAndSparksHoldStillFromFrameToFrame) {
  const SeveranceFrame first = SeveranceFrame::at(0.4, {60, 84});
  const SeveranceFrame second = SeveranceFrame::at(0.4, {60, 84});
  ASSERT_EQ(first.cracks.size(), second.cracks.size());
  for (std::size_t i = 0; i < first.cracks.size(); ++i) {
    EXPECT_EQ(first.cracks[i].from, second.cracks[i].from);
    EXPECT_EQ(first.cracks[i].to, second.cracks[i].to);
    EXPECT_EQ(first.cracks[i].color, second.cracks[i].color);
  }
  for (std::size_t i = 0; i < first.sparks.size(); ++i) EXPECT_EQ(first.sparks[i].at, second.sparks[i].at);
  // A later frame moves the same cracks outwards along the same directions.
  const SeveranceFrame later = SeveranceFrame::at(0.5, {60, 84});
  const QPointF a = first.cracks[3].to - first.centre;
  const QPointF b = later.cracks[3].to - later.centre;
  // The cross product of the two offsets from the centre is zero when they lie on one line,
  // whatever their lengths.
  EXPECT_NEAR(a.x() * b.y() - a.y() * b.x(), 0, 1e-6);

  ZephynSeverancePainter previous(0.4);
  EXPECT_FALSE(ZephynSeverancePainter(0.4).shouldRepaint(previous));
  EXPECT_TRUE(ZephynSeverancePainter(0.41).shouldRepaint(previous));
}

TEST(ZephynSeverancePainter, AWideSlotTakesItsRadiusFromTheHeight) {
  // The progress is 0.08 + 0.41 = 0.49. The radius is half the shorter side, 20, giving half axes
  // of 0.8 × 20 = 16 and 0.6 × 20 = 12; taken from the width, it would be 50.
  const SeveranceFrame frame = SeveranceFrame::at(0.08 + 0.82 * 0.5, {100, 40});
  ASSERT_TRUE(frame.rift);
  // Grown fully: the rift is 80 % of the height; R = 20.
  EXPECT_NEAR(frame.rift->halfHeight, 16, 1e-9);
  EXPECT_NEAR(frame.rift->halfWidth, 12, 1e-9);
}

}  // namespace
}  // namespace zv
