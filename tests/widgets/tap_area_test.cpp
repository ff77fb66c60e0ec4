/*
 * Runs a table of press and release pairs against a TapArea laid over a parent that counts
 * presses, checking how many taps are emitted and how many presses fall through to the parent.
 */
#include "widgets/tap_area.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace zv {
namespace {

// The part below a tap area, counting the presses that reach it.
class TapAreaTestParent final : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(TapArea, TapsOnlyOnAPressAndReleaseInsideAndAnUntappableOneKeepsOrPassesOnThePress) {
  struct Case {
    const char* name;
    TapArea::WhenUntappable whenUntappable;
    bool tappable;
    bool releaseInside;
    int taps;
    int pressesBelow;
  };
  const Case cases[] = {
      {"tappable", TapArea::WhenUntappable::swallow, true, true, 1, 0},
      {"released outside", TapArea::WhenUntappable::swallow, true, false, 0, 0},
      {"disabled, swallowing", TapArea::WhenUntappable::swallow, false, true, 0, 0},
      {"inert, passing on", TapArea::WhenUntappable::passOn, false, true, 0, 1},
      {"tappable, passing on when inert", TapArea::WhenUntappable::passOn, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapAreaTestParent parent;
    parent.resize(200, 200);
    auto* area = new TapArea(&parent, c.whenUntappable);
    area->setGeometry(50, 50, 100, 100);
    area->setTappable(c.tappable);
    parent.show();
    int taps = 0;
    QObject::connect(area, &TapArea::tapped, [&taps] { ++taps; });
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The area counts as pressed whenever it keeps the press, even if it cannot be tapped: the
    // disabled, swallowing row has no press below, so isPressed() must be true there although no
    // tap follows.
    EXPECT_EQ(area->isPressed(), c.pressesBelow == 0);
    // Points are in the area's own coordinates and it is 100 pixels wide, so x = 20 is inside and
    // x = 150 outside.
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, c.releaseInside ? QPoint(20, 20) : QPoint(150, 20));
    EXPECT_FALSE(area->isPressed());
    EXPECT_EQ(taps, c.taps);
    EXPECT_EQ(parent.presses, c.pressesBelow);
  }
}

}  // namespace
}  // namespace zv
