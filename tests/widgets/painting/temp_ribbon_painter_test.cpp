#include "widgets/painting/temp_ribbon_painter.h"
#include "support/param_names.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace zv {
namespace {

struct SpaceCase {
  QRectF space;
  double m;
  friend void PrintTo(const SpaceCase& c, std::ostream* out) { *out << c.space.width() << "x" << c.space.height(); }
};

class TempRibbonGeometryTable : public ::testing::TestWithParam<SpaceCase> {};

// The text size is 0.15 of the smaller side: a tall narrow space follows its width, a wide low
// one its height.
TEST_P(TempRibbonGeometryTable, SizesItselfByTheSmallerSide) {
  const auto& c = GetParam();
  const TempRibbonGeometry g = TempRibbonPainter::geometryFor(c.space);
  EXPECT_DOUBLE_EQ(g.m, c.m);
  EXPECT_DOUBLE_EQ(g.cornerRadius, 0.2 * c.m);
  EXPECT_DOUBLE_EQ(g.letterSpacing, 0.1 * c.m);
  EXPECT_DOUBLE_EQ(g.angle, -0.3);
  EXPECT_NEAR(g.box.center().x(), c.space.center().x(), 1e-9);
  EXPECT_NEAR(g.box.center().y(), c.space.center().y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Spaces, TempRibbonGeometryTable,
                         ::testing::Values(SpaceCase{QRectF(0, 0, 100, 400), 15}, SpaceCase{QRectF(0, 0, 400, 100), 15},
                                           SpaceCase{QRectF(0, 0, 200, 200), 30},
                                           SpaceCase{QRectF(50, 20, 60, 300), 9}),
                         zv::test::printedName);

TEST(TempRibbonBox, PadsTheTextByItsOwnSize) {
  const TempRibbonGeometry small = TempRibbonPainter::geometryFor(QRectF(0, 0, 100, 100));
  const TempRibbonGeometry large = TempRibbonPainter::geometryFor(QRectF(0, 0, 300, 300));
  // 0.8 m at each side, 0.3 m above and below: the box grows in step with m.
  EXPECT_NEAR(large.box.width(), 3 * small.box.width(), 1e-6);
  EXPECT_NEAR(large.box.height(), 3 * small.box.height(), 1e-6);
  const QFontMetricsF metrics(TempRibbonPainter::textFont());
  EXPECT_NEAR(small.box.height(), metrics.height() * small.m / 100 + 0.6 * small.m, 1e-6);
  EXPECT_GT(small.box.width(), 1.6 * small.m);
}

}  // namespace
}  // namespace zv
