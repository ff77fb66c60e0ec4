/*
 * Checks a view that zooms and pans over a larger board, first its clamping and centring math
 * alone, then a shown widget driven by wheel, key, drag and scrollbar input. The offset is where
 * the content's top left corner lies in the viewport, so it is zero or negative on an axis the
 * content overflows and positive only where short content is centred. The tests open a camera with
 * a viewport, a content size and a focus, send input and compare offset and zoom. The suites for
 * zoom, pan and bars are aliases of one fixture.
 */
#include "screens/match/widgets/board_camera_viewport.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

// --- The math ---------------------------------------------------------------------------------

struct CameraClampCase {
  const char* name;
  QPointF offset;
  // The size with the zoom already applied; the resize test passes the board's size times the
  // zoom.
  QSizeF content;
  QPointF expected;
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const CameraClampCase& c, std::ostream* out) { *out << c.name; }
};

class BoardCameraMathClamp : public ::testing::TestWithParam<CameraClampCase> {};

// In a 400 × 300 viewport, content of 800 × 600 may have an x from -400 to 0 and a y from -300 to
// 0. A shorter axis gets half the spare room, whatever offset was asked for.
TEST_P(BoardCameraMathClamp, KeepsLongContentOverTheViewportAndCentresShortContent) {
  const CameraClampCase& c = GetParam();
  EXPECT_EQ(BoardCameraMath::clamp(c.offset, QSizeF(400, 300), c.content), c.expected);
}

// The axes are handled apart: a width of 200 gives x = (400 - 200) / 2 = 100, while y keeps its
// -20. A width of exactly 400 gives 0. The last argument turns the case names into test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Axes, BoardCameraMathClamp,
                         ::testing::Values(CameraClampCase{"inside", {-50, -20}, {800, 600}, {-50, -20}},
                                           CameraClampCase{"pastTheStart", {30, 10}, {800, 600}, {0, 0}},
                                           CameraClampCase{"pastTheEnd", {-900, -900}, {800, 600}, {-400, -300}},
                                           CameraClampCase{"narrowIsCentred", {-50, -20}, {200, 600}, {100, -20}},
                                           CameraClampCase{"bothFitCentred", {-50, -20}, {400, 100}, {0, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offset is half the viewport minus the point, then clamped. For (400, 300) that is (-200,
// -150); for (10, 10) it would be (190, 140), which is held at (0, 0).
TEST(BoardCameraMath, CentresOnAPointAsFarAsTheEdgesAllow) {
  EXPECT_EQ(BoardCameraMath::centerOn({400, 300}, {400, 300}, {800, 600}), QPointF(-200, -150));
  EXPECT_EQ(BoardCameraMath::centerOn({10, 10}, {400, 300}, {800, 600}), QPointF(0, 0));
  EXPECT_EQ(BoardCameraMath::centerOn({790, 590}, {400, 300}, {800, 600}), QPointF(-400, -300));
}

// --- The camera -------------------------------------------------------------------------------

class BoardCameraFixture : public test::ScreenFixture {
 protected:
  // The camera goes first, while the base's frames and scheduler still exist, and then the work
  // left on the scheduler is run.
  ~BoardCameraFixture() override {
    camera.reset();
    scheduler.runUntilIdle();
  }

  BoardCameraViewport& open(QSizeF viewport, QSizeF content, QPointF focus) {
    auto* child = new QWidget;
    camera = std::make_unique<BoardCameraViewport>(frames, viewport, content, focus, child);
    camera->resize(viewport.toSize());
    // Not a fatal assertion, since those work only in functions that return void.
    EXPECT_TRUE(test::showExposed(*camera));
    return *camera;
  }

  // Sent straight to the camera, so the key arrives whether or not the camera has the focus.
  void key(QEvent::Type type, int code, bool repeat = false) {
    QKeyEvent event(type, code, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(camera.get(), &event);
  }

  // Where the pointer meets the camera's content.
  QWidget* surface() const {
    return camera->findChild<QGraphicsView*>(QStringLiteral("boardCameraSurface"))->viewport();
  }

  // The buttons are those still held after the event: left for a press or a drag, none for a
  // release. A move has no button of its own that caused it.
  static void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  std::unique_ptr<BoardCameraViewport> camera;
};

using BoardCameraZoom = BoardCameraFixture;

// A 20 × 20 board in an area a 15 × 15 board fills: 770 px of cells, 20 of 51.33 px each.
constexpr double kCameraCell = 770.0 / 15;
// The 16 is a border of 8 px on both sides and the 19 are the 1 px gaps between 20 cells, which
// makes about 1061.67 px each way.
const QSizeF kTwentyBoard(20 * kCameraCell + 16 + 19, 20 * kCameraCell + 16 + 19);

TEST_F(BoardCameraZoom, OpensAtFullSizeOnTheFocusAndZoomsOutUntilOneAxisFits) {
  // The centre of the cell at column 10 and row 17, about (557, 923.3). Centring it needs an x of
  // -157, which is allowed, and a y of -523.3, beyond the limit of 800 - 1061.67 = -261.67.
  const QPointF champion(10 * (kCameraCell + 1) + 8 + kCameraCell / 2, 17 * (kCameraCell + 1) + 8 + kCameraCell / 2);
  open({800, 800}, kTwentyBoard, champion);
  EXPECT_NEAR(camera->coverZoom(), 800 / kTwentyBoard.width(), 1e-9);
  EXPECT_NEAR(camera->coverZoom(), 0.75, 0.01);
  EXPECT_DOUBLE_EQ(camera->zoom(), 1.0);
  EXPECT_NEAR(camera->contentToViewport(champion).x(), 400, 1e-9);
  EXPECT_DOUBLE_EQ(camera->offset().y(), 800 - kTwentyBoard.height());  // near the bottom: held at the edge

  // More steps than the way from 1.0 down to about 0.75 takes, so the zoom has to stop at the
  // cover zoom.
  for (int step = 0; step < 10; ++step) camera->_onPointerSignal(120);
  EXPECT_DOUBLE_EQ(camera->zoom(), camera->coverZoom());
  EXPECT_NEAR(kTwentyBoard.width() * camera->zoom(), 800, 1e-9);
  EXPECT_EQ(camera->offset(), QPointF(0, 0));
}

TEST_F(BoardCameraZoom, TheWheelKeepsTheCentrePointAndAZeroDeltaZoomsOut) {
  open({800, 800}, kTwentyBoard, {kTwentyBoard.width() / 2, kTwentyBoard.height() / 2});
  const QPointF centre(400, 400);
  // Undoes the mapping offset + point × zoom, which gives the content point under the viewport's
  // centre; that point must stay there after the zoom.
  const QPointF under = (centre - camera->offset()) / camera->zoom();
  camera->_onPointerSignal(-120);
  EXPECT_NEAR(camera->zoom(), 1.1, 1e-12);
  EXPECT_NEAR(camera->contentToViewport(under).x(), 400, 1e-9);
  EXPECT_NEAR(camera->contentToViewport(under).y(), 400, 1e-9);

  camera->_onPointerSignal(0);
  EXPECT_NEAR(camera->zoom(), 1.0, 1e-12);

  // Qt reports a turn away from the player as a positive angle, whereas _onPointerSignal() zooms
  // in on a negative delta, so the sign is reversed on the way.
  QWheelEvent wheel(QPointF(10, 10), camera->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(surface(), &wheel);
  EXPECT_NEAR(camera->zoom(), 1.1, 1e-12);  // a turn away from the player zooms in
}

TEST_F(BoardCameraZoom, NeverExceedsTwoAndAHalfEvenWhenCoveringWouldNeedMore) {
  open({800, 800}, {200, 100}, {100, 50});
  // Covering takes the larger of 800 / 200 = 4 and 800 / 100 = 8, and the limit cuts it to 2.5.
  // Lowest and highest zoom are then the same, so the wheel has no room to move.
  EXPECT_DOUBLE_EQ(camera->coverZoom(), 2.5);
  EXPECT_DOUBLE_EQ(camera->zoom(), 2.5);
  for (int step = 0; step < 5; ++step) camera->_onPointerSignal(-120);
  EXPECT_DOUBLE_EQ(camera->zoom(), 2.5);
}

TEST_F(BoardCameraZoom, AResizeKeepsTheOffsetClampedRaisesTheZoomAndDoesNotRecentre) {
  open({800, 800}, kTwentyBoard, {0, 0});
  camera->_onPanUpdate({-120, -60});
  EXPECT_EQ(camera->offset(), QPointF(-120, -60));
  camera->setFields({800, 800}, kTwentyBoard, {500, 500});  // the same sizes: a new focus is ignored
  EXPECT_EQ(camera->offset(), QPointF(-120, -60));

  camera->resize(1200, 900);
  camera->setFields({1200, 900}, kTwentyBoard, {500, 500});
  // Covering 1200 px takes a zoom of about 1.13, more than the current 1.0, so the zoom is raised.
  // The offset is not scaled with it, only clamped again.
  EXPECT_NEAR(camera->zoom(), 1200 / kTwentyBoard.width(), 1e-12);
  EXPECT_EQ(camera->offset(), BoardCameraMath::clamp({-120, -60}, {1200, 900}, kTwentyBoard * camera->zoom()));
  EXPECT_DOUBLE_EQ(camera->offset().x(), 0);  // the width now fits exactly
  EXPECT_DOUBLE_EQ(camera->offset().y(), -60);
}

// --- Panning ----------------------------------------------------------------------------------

using BoardCameraPan = BoardCameraFixture;

TEST_F(BoardCameraPan, HoldingDForASecondAtSixtyFramesMovesAtFiveHundredTwentyPixelsASecond) {
  // Leaves 2200 px to travel, so a second of panning does not meet the edge.
  const QSizeF wide(3000, 1000);
  open({800, 800}, wide, {0, 0});
  const double start = camera->offset().x();
  key(QEvent::KeyPress, Qt::Key_D);
  EXPECT_TRUE(camera->isKeyTickerRunning());
  for (int frame = 1; frame <= 60; ++frame) camera->_onKeyTick(frame / 60.0);
  // The first tick only sets the starting time, so 60 ticks make 59 steps, or about 511.3 px.
  EXPECT_NEAR(camera->offset().x() - start, -520.0 * 59 / 60, 1e-9);
  EXPECT_DOUBLE_EQ(camera->offset().y(), 0);

  // Another 340 steps would add about 2947 px, more than the 2200 px there are.
  for (int frame = 61; frame <= 400; ++frame) camera->_onKeyTick(frame / 60.0);
  EXPECT_DOUBLE_EQ(camera->offset().x(), 800 - wide.width());  // held at the right edge
  key(QEvent::KeyRelease, Qt::Key_D);
  EXPECT_FALSE(camera->isKeyTickerRunning());
}

TEST_F(BoardCameraPan, OppositeKeysCancelAndDiagonalsAreNotNormalised) {
  open({800, 800}, kTwentyBoard, {kTwentyBoard.width() / 2, kTwentyBoard.height() / 2});
  const QPointF start = camera->offset();
  key(QEvent::KeyPress, Qt::Key_A);
  key(QEvent::KeyPress, Qt::Key_D);
  for (int frame = 1; frame <= 10; ++frame) camera->_onKeyTick(frame / 60.0);
  EXPECT_EQ(camera->offset(), start);

  key(QEvent::KeyRelease, Qt::Key_D);
  key(QEvent::KeyPress, Qt::Key_W);
  // The last tick was at 10 / 60, so a sixth of a second has passed, but each axis moves only 520
  // / 30, about 17.3 px. Both go the full distance, as the diagonal is not shortened.
  camera->_onKeyTick(20 / 60.0);  // a long pause counts as one thirtieth of a second at most
  EXPECT_NEAR(camera->offset().x() - start.x(), 520.0 / 30, 1e-9);
  EXPECT_NEAR(camera->offset().y() - start.y(), 520.0 / 30, 1e-9);
}

TEST_F(BoardCameraPan, TheFirstFrameAfterAKeyPressMovesNothingAndRepeatsChangeNothing) {
  open({800, 800}, kTwentyBoard, {kTwentyBoard.width() / 2, kTwentyBoard.height() / 2});
  const QPointF start = camera->offset();
  key(QEvent::KeyPress, Qt::Key_Right);
  runFrames(1);
  EXPECT_EQ(camera->offset(), start);
  runFrames(1);
  EXPECT_NEAR(camera->offset().x() - start.x(), -520.0 * FrameTicker::kFrameIntervalMs / 1000, 1e-9);

  // The platform's repeats of a held key are neither presses nor releases.
  key(QEvent::KeyRelease, Qt::Key_Right, true);
  key(QEvent::KeyPress, Qt::Key_Right, true);
  EXPECT_TRUE(camera->isKeyTickerRunning());
  key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_FALSE(camera->isKeyTickerRunning());

  // Another key goes on to the parent.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
  EXPECT_FALSE(camera->_onKey(&other));
}

TEST_F(BoardCameraPan, LosingTheKeyboardStopsThePan) {
  open({800, 800}, kTwentyBoard, {0, 0});
  key(QEvent::KeyPress, Qt::Key_S);
  // No release is sent for the S key: after the focus is lost it may never arrive, so the camera
  // must forget the held key by itself.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(camera.get(), &out);
  EXPECT_FALSE(camera->isKeyTickerRunning());
}

TEST_F(BoardCameraPan, ADragPansAndAPressTakesTheKeyboard) {
  open({800, 800}, kTwentyBoard, {kTwentyBoard.width() / 2, kTwentyBoard.height() / 2});
  // Makes sure that the focus found below comes from the press.
  camera->clearFocus();
  QWidget* area = surface();
  const QPointF start = camera->offset();
  mouse(area, QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
  EXPECT_TRUE(camera->hasFocus());
  mouse(area, QEvent::MouseMove, {302, 301}, Qt::LeftButton);  // within the slop: still a tap
  EXPECT_EQ(camera->offset(), start);
  mouse(area, QEvent::MouseMove, {340, 320}, Qt::LeftButton);
  mouse(area, QEvent::MouseMove, {350, 330}, Qt::LeftButton);
  // The whole way from the press at (300, 300) counts, including the part inside the slop.
  EXPECT_EQ(camera->offset(), start + QPointF(50, 30));
  mouse(area, QEvent::MouseButtonRelease, {350, 330}, Qt::NoButton);
}

// --- The scrollbars ---------------------------------------------------------------------------

using BoardCameraBars = BoardCameraFixture;

TEST_F(BoardCameraBars, DraggingTheThumbEndToEndSpansTheContent) {
  open({800, 800}, kTwentyBoard, {0, 0});
  _PanScrollbar* bar = camera->horizontalBar();
  ASSERT_TRUE(bar->isShown());
  EXPECT_EQ(bar->geometry(), QRect(0, 800 - 1 - 9, 800, 9));
  EXPECT_EQ(camera->verticalBar()->geometry(), QRect(800 - 1 - 9, 0, 9, 800));
  // The thumb takes the share of the track that the viewport takes of the content: 800 × 800 /
  // 1061.67, about 602.8 px.
  EXPECT_NEAR(bar->thumbLength(), 800.0 * 800 / kTwentyBoard.width(), 1e-9);
  EXPECT_DOUBLE_EQ(bar->thumbStart(), 0);

  // The thumb can travel about 197.2 px, which has to stand for the whole 261.67 px of scrolling.
  const double track = 800 - bar->thumbLength();
  // Held by its middle, so that the press lands on the thumb and not on the track beside it.
  const double grip = bar->thumbLength() / 2;
  mouse(bar, QEvent::MouseButtonPress, {grip, 4}, Qt::LeftButton);
  for (int step = 1; step <= 10; ++step) mouse(bar, QEvent::MouseMove, {grip + track * step / 10, 4}, Qt::LeftButton);
  mouse(bar, QEvent::MouseButtonRelease, {grip + track, 4}, Qt::NoButton);
  EXPECT_NEAR(camera->offset().x(), 800 - kTwentyBoard.width(), 1e-6);
  EXPECT_NEAR(bar->thumbStart(), track, 1e-6);
  EXPECT_DOUBLE_EQ(camera->offset().y(), 0);  // the horizontal bar moves the view sideways only
}

TEST_F(BoardCameraBars, AnAxisWhoseContentFitsIsCentredAndHidesItsBar) {
  // Covering would need a zoom of 8; at the 2.5 limit the content is 2500 wide and 250 high.
  open({800, 800}, {1000, 100}, {0, 0});
  EXPECT_DOUBLE_EQ(camera->zoom(), 2.5);
  // The spare room is split evenly: (800 - 250) / 2 = 275.
  EXPECT_DOUBLE_EQ(camera->offset().y(), 275);
  EXPECT_FALSE(camera->verticalBar()->isShown());
  // A hidden bar must let the pointer through to the board beneath it.
  EXPECT_TRUE(camera->verticalBar()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(camera->horizontalBar()->isShown());
  // Scrolling an axis that fits has no effect, because the clamp centres it again.
  camera->_scrollAxis(Qt::Vertical, -50);
  EXPECT_DOUBLE_EQ(camera->offset().y(), 275);
}

TEST_F(BoardCameraBars, TheThumbIsNeverShorterThanItsMinimum) {
  // In proportion the thumb would be 300 × 300 / 9000 = 10 px long, so the minimum takes over.
  open({300, 300}, {300 * 30, 300}, {0, 0});
  EXPECT_DOUBLE_EQ(camera->horizontalBar()->thumbLength(), _PanScrollbar::kMinThumb);
}

}  // namespace
}  // namespace zv
