#include "widgets/stream_cursor_overlay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/param_names.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

class StreamCursorOverlayTest : public test::ScreenFixture {
 protected:
  StreamCursorOverlayTest() : overlay(frames, settings) {
    overlay.resize(320, 240);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    button = new QPushButton(QStringLiteral("Play"), content);
    button->setGeometry(200, 150, 100, 60);
    overlay.setContent(content);
    overlay.show();
    trail = overlay.displayedPosition().addListener([this] { shown.push_back(overlay.displayedPosition().value()); });
  }
  ~StreamCursorOverlayTest() override { trail.cancel(); }

  // A pointer move delivered the way Qt delivers one: to the widget under the pointer.
  void moveTo(QWidget* widget, QPointF position) {
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
  void moveTo(QPointF position) { moveTo(&overlay, position); }
  void leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&overlay, &event);
  }
  std::optional<QPointF> drawnAt() const { return overlay.displayedPosition().value(); }
  QColor pixel(int x, int y) { return test::renderWidget(overlay).pixelColor(x, y); }

  StreamCursorOverlay overlay;
  QPushButton* button;
  std::vector<std::optional<QPointF>> shown;
  Subscription trail;
};

TEST(StreamCursorFollowStep, CoversFortyFivePercentAndSnapsWithinHalfAPixel) {
  EXPECT_EQ(StreamCursorOverlay::followStep(std::nullopt, QPointF(7, 9)), QPointF(7, 9));
  EXPECT_EQ(StreamCursorOverlay::followStep(QPointF(0, 0), QPointF(100, 0)), QPointF(45, 0));
  EXPECT_EQ(StreamCursorOverlay::followStep(QPointF(0, 0), QPointF(0.3, 0.3)), QPointF(0.3, 0.3));
  EXPECT_EQ(StreamCursorOverlay::followStep(QPointF(0, 0), QPointF(0.5, 0)), QPointF(0.225, 0));
}

TEST_F(StreamCursorOverlayTest, AHundredPixelJumpEasesInThenSnapsAndStopsRepainting) {
  settings.setStreamCursorEnabled(true);
  moveTo(QPointF(100, 100));
  runFrames(1);
  ASSERT_EQ(drawnAt(), QPointF(100, 100));
  shown.clear();

  moveTo(QPointF(200, 100));
  runFrames(20);

  const std::vector<double> expected{45,        24.75,     13.6125,   7.486875, 4.11778125,
                                     2.2647797, 1.2456288, 0.6850958, 0.3768027};
  ASSERT_EQ(shown.size(), expected.size() + 1);
  double x = 100;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(shown[i].has_value());
    EXPECT_NEAR(shown[i]->x() - x, expected[i], 1e-6);
    EXPECT_DOUBLE_EQ(shown[i]->y(), 100);
    x = shown[i]->x();
  }
  EXPECT_GT(200 - x, 0.45);  // the last step snaps over what is left
  EXPECT_EQ(shown.back(), QPointF(200, 100));
}

// A cursor at rest wakes nothing: the frames run only while it catches up with the pointer or
// goes with it.
TEST_F(StreamCursorOverlayTest, TheFramesRunOnlyWhileTheCursorCatchesUp) {
  settings.setStreamCursorEnabled(true);
  EXPECT_FALSE(frames.isRunning());
  moveTo(QPointF(100, 100));
  EXPECT_TRUE(frames.isRunning());
  runFrames(1);
  EXPECT_FALSE(frames.isRunning()) << "the first frame puts the cursor on the pointer";
  moveTo(QPointF(200, 100));
  runFrames(5);
  EXPECT_TRUE(frames.isRunning());
  EXPECT_LT(drawnAt()->x(), 200);
  runFrames(10);
  EXPECT_EQ(drawnAt(), QPointF(200, 100));
  EXPECT_FALSE(frames.isRunning());
  leave();
  runFrames(1);
  EXPECT_FALSE(drawnAt().has_value());
  EXPECT_FALSE(frames.isRunning());
}

TEST_F(StreamCursorOverlayTest, FollowsPointerMovesOverTheContentsOwnControls) {
  settings.setStreamCursorEnabled(true);
  moveTo(button, QPointF(10, 20));
  runFrames(1);
  EXPECT_EQ(drawnAt(), QPointF(210, 170));
  EXPECT_TRUE(overlay.hidesSystemCursor());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
}

TEST_F(StreamCursorOverlayTest, ThePointerLeavingRemovesTheCursorAtTheNextFrame) {
  settings.setStreamCursorEnabled(true);
  moveTo(QPointF(50, 50));
  runFrames(1);
  leave();
  EXPECT_TRUE(drawnAt().has_value());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  runFrames(1);
  EXPECT_FALSE(drawnAt().has_value());
  EXPECT_EQ(pixel(50, 52), QColor(Qt::white));
}

TEST_F(StreamCursorOverlayTest, TurningTheSettingOffClearsTheCursorAtOnceAndRestoresTheSystemOne) {
  settings.setStreamCursorEnabled(true);
  moveTo(QPointF(50, 50));
  runFrames(1);
  settings.setStreamCursorEnabled(false);
  EXPECT_FALSE(drawnAt().has_value());
  EXPECT_FALSE(overlay.hidesSystemCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Off, the frames and the pointer are ignored; on again, the cursor waits for the next move.
  moveTo(QPointF(80, 80));
  runFrames(3);
  EXPECT_FALSE(drawnAt().has_value());
  settings.setStreamCursorEnabled(true);
  runFrames(3);
  EXPECT_FALSE(drawnAt().has_value());
  moveTo(QPointF(80, 80));
  runFrames(1);
  EXPECT_EQ(drawnAt(), QPointF(80, 80));
}

// A control that paints every pixel of its own, as the board's cells and panels do: nothing is
// painted beneath it.
class OpaqueTile final : public QWidget {
 public:
  explicit OpaqueTile(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x21, 0x21, 0x21));
  }
};

// Each frame repaints only where the cursor was and where it is now, so what the window holds after
// the cursor moved must be what a fresh render of the whole window shows: a pixel the old cursor
// left outside the repainted area stays on the screen as a trail. Over plain content and over a
// control that paints every pixel of its own, for each style, at whole and fractional points.
TEST_F(StreamCursorOverlayTest, AMovedCursorLeavesInTheWindowWhatAFreshRenderShows) {
  auto* tile = new OpaqueTile(overlay.content());
  tile->setGeometry(0, 0, 160, 120);
  tile->show();
  ASSERT_TRUE(test::showExposed(overlay));
  settings.setStreamCursorEnabled(true);
  const std::vector<QPointF> path{{60, 60}, {100.5, 80.25}, {140, 90}, {30.75, 20.5}, {250, 200}, {120, 110}};
  for (const CursorStyle style : {CursorStyle::arrow, CursorStyle::crosshair, CursorStyle::dot, CursorStyle::diamond}) {
    settings.setCursorStyle(style);
    for (const QPointF& point : path) {
      SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(style) << " at " << point.x() << ","
                                      << point.y());
      moveTo(point);
      runFrames(2);
      QApplication::processEvents();
      const test::PictureDifference difference =
          test::differenceOf(test::shownOnScreen(overlay), test::drawnAfresh(overlay));
      EXPECT_EQ(difference.pixels, 0) << "largest " << difference.largest;
    }
  }
}

TEST_F(StreamCursorOverlayTest, LetsThePointerThroughToTheContent) {
  settings.setStreamCursorEnabled(true);
  EXPECT_EQ(overlay.childAt(QPoint(250, 180)), button);
}

struct StyleSample {
  CursorStyle style;
  int dx;
  int dy;
  enum Ink { white, dark, shaded, clear } ink;
  friend void PrintTo(const StyleSample& c, std::ostream* out) {
    *out << kCursorStyleTable.name(c.style) << " at " << c.dx << "," << c.dy;
  }
};

class StreamCursorStyles : public StreamCursorOverlayTest, public ::testing::WithParamInterface<StyleSample> {};

// The pointer rests at (60, 60); each sample is a pixel offset from it and what it must show.
TEST_P(StreamCursorStyles, DrawsEachShapeAroundThePointer) {
  const auto& sample = GetParam();
  settings.setCursorStyle(sample.style);
  settings.setStreamCursorEnabled(true);
  moveTo(QPointF(60, 60));
  runFrames(1);
  const QColor color = pixel(60 + sample.dx, 60 + sample.dy);
  switch (sample.ink) {
    case StyleSample::white:
      EXPECT_GT(color.lightness(), 230) << color.name().toStdString();
      break;
    case StyleSample::dark:
      EXPECT_LT(color.lightness(), 100) << color.name().toStdString();
      break;
    case StyleSample::shaded:
      EXPECT_LT(color.lightness(), 160) << color.name().toStdString();
      break;
    case StyleSample::clear:
      EXPECT_EQ(color, QColor(Qt::white));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(FourStyles, StreamCursorStyles,
                         ::testing::Values(
                             // The arrow's tip is the corner point (x - 1, y - 1): the pixel below and right of it is
                             // half outline and half fill, the one above and left is the outline's round join, and the
                             // pixel beyond that is untouched.
                             StyleSample{CursorStyle::arrow, -1, -1, StyleSample::shaded},
                             StyleSample{CursorStyle::arrow, -2, -2, StyleSample::dark},
                             StyleSample{CursorStyle::arrow, -3, -3, StyleSample::clear},
                             StyleSample{CursorStyle::arrow, 2, 8, StyleSample::white},
                             StyleSample{CursorStyle::arrow, -2, 8, StyleSample::dark},
                             StyleSample{CursorStyle::crosshair, 6, 0, StyleSample::white},
                             StyleSample{CursorStyle::crosshair, 0, -7, StyleSample::white},
                             StyleSample{CursorStyle::crosshair, 6, 1, StyleSample::dark},
                             StyleSample{CursorStyle::crosshair, 6, 6, StyleSample::clear},
                             StyleSample{CursorStyle::dot, 0, 0, StyleSample::white},
                             StyleSample{CursorStyle::dot, 5, 0, StyleSample::dark},
                             StyleSample{CursorStyle::dot, -9, -9, StyleSample::clear},
                             StyleSample{CursorStyle::diamond, 0, 0, StyleSample::white},
                             StyleSample{CursorStyle::diamond, 0, -11, StyleSample::dark},
                             StyleSample{CursorStyle::diamond, -9, -9, StyleSample::clear}),
                         zv::test::printedName);

TEST_F(StreamCursorOverlayTest, ChangingTheStyleRepaintsAtOnceInTheNewShape) {
  settings.setStreamCursorEnabled(true);
  moveTo(QPointF(60, 60));
  runFrames(1);
  // Below the crosshair's right arm lies its dark outline; the arrow leaves that pixel alone.
  EXPECT_GT(pixel(66, 61).lightness(), 245);
  settings.setCursorStyle(CursorStyle::crosshair);
  EXPECT_LT(pixel(66, 61).lightness(), 100);
  EXPECT_EQ(shown.size(), 1u);  // the point did not move
}

}  // namespace
}  // namespace zv
