/*
 * Checks the cubic easing curves both at exact points and by their shape. A table pairs a curve
 * and an input with the value it must give to within 1e-6, and plain tests sample whole curves for
 * overshoot and for never falling.
 */
#include "widgets/painting/curves.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct CurveCase {
  const char* name;
  CubicCurve curve;
  double t;
  double expected;
  friend void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.name << " at " << c.t; }
};

class CubicCurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CubicCurveValues, MatchesTheStandardCurve) {
  const auto& c = GetParam();
  EXPECT_NEAR(c.curve.transform(c.t), c.expected, 1e-6) << c.name << " at " << c.t;
}

// The ease-in-out rows mirror about the middle: 0.1291619 at 0.25 and 0.8708381 at 0.75 add up to
// 1. The last two rows pass an input outside 0 to 1 and expect the value at the nearer end.
INSTANTIATE_TEST_SUITE_P(NamedCurves, CubicCurveValues,
                         ::testing::Values(CurveCase{"ease-in-out", curves::kEaseInOut, 0.0, 0.0},
                                           CurveCase{"ease-in-out", curves::kEaseInOut, 0.1, 0.0197225},
                                           CurveCase{"ease-in-out", curves::kEaseInOut, 0.25, 0.1291619},
                                           CurveCase{"ease-in-out", curves::kEaseInOut, 0.5, 0.5},
                                           CurveCase{"ease-in-out", curves::kEaseInOut, 0.75, 0.8708381},
                                           CurveCase{"ease-in-out", curves::kEaseInOut, 1.0, 1.0},
                                           CurveCase{"clamped below", curves::kEaseInOut, -0.5, 0.0},
                                           CurveCase{"clamped above", curves::kEaseOut, 1.5, 1.0}),
                         zv::test::printedName);

TEST(CubicCurve, EaseOutBackOvershootsBeforeSettling) {
  double peak = 0;
  // Dividing by 100.0 keeps the fraction; i / 100 would be 0 for each i below 100.
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, curves::kEaseOutBack.transform(i / 100.0));
  EXPECT_GT(peak, 1.05);
  EXPECT_DOUBLE_EQ(curves::kEaseOutBack.transform(1.0), 1.0);
}

TEST(CubicCurve, EaseInAndOutRiseSteadily) {
  for (const CubicCurve& curve : {curves::kEaseIn, curves::kEaseOut, curves::kEaseInOut}) {
    double previous = 0;
    // Equal neighbours pass, so a flat stretch is allowed but a fall is not.
    for (int i = 1; i <= 200; ++i) {
      const double value = curve.transform(i / 200.0);
      EXPECT_GE(value, previous);
      previous = value;
    }
  }
  EXPECT_LT(curves::kEaseIn.transform(0.5), 0.5);
  EXPECT_GT(curves::kEaseOut.transform(0.5), 0.5);
}

}  // namespace
}  // namespace zv
