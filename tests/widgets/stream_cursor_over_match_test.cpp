#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

#include "config/animation_config.h"
#include "screens/match/widgets/card_activation_announcement.h"
#include "screens/match/widgets/match_overlay_stack.h"
#include "support/match_builder.h"
#include "support/match_screen_fixture.h"
#include "widgets/beneath_picture.h"
#include "widgets/stream_cursor_overlay.h"

// The stream cursor over the match screen, as the app shows it: the screen is the overlay's content
// and the cursor is drawn above the board, the hand and the panels, which repaint only what changed.
namespace zv {
namespace {

class StreamCursorOverMatch : public test::MatchScreenFixture {
 protected:
  ~StreamCursorOverMatch() override {
    // The body belongs to the fixture, not to the overlay.
    if (body) body->setParent(nullptr);
    AnimationConfig::resetInstance();
  }

  // The body at 1280x720 with its overlays inside a shown overlay of the same size, the stream
  // cursor on.
  void showUnderTheCursor() {
    match.toPhase(GamePhase::mainPhase, 4);
    buildBody({}, QSize(1280, 720));
    new MatchOverlayStack(
        *body, MatchOverlayStack::Services{frames, AnimationConfig::instance(), settings, nullptr},
        [this] { return view; }, MatchOverlayActions{});
    overlay.resize(1280, 720);
    overlay.setContent(body.get());
    ASSERT_TRUE(test::showExposed(overlay));
    settings.setStreamCursorEnabled(true);
    advance(10 * FrameTicker::kFrameIntervalMs);
  }

  // A pointer move delivered as Qt delivers one: to the widget under the pointer.
  void moveTo(QPointF position) {
    QWidget* target = overlay.childAt(position.toPoint());
    if (target == nullptr) target = &overlay;
    const QPointF local = target->mapFrom(&overlay, position);
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }

  // Moves the pointer along `path` in each style, a few frames at each point, so the cursor is
  // caught between points too, and counts the frames after which the window differs from a fresh
  // render of it.
  int staleFramesAlong(const std::vector<QPointF>& path) {
    int stale = 0;
    for (const CursorStyle style :
         {CursorStyle::arrow, CursorStyle::crosshair, CursorStyle::dot, CursorStyle::diamond}) {
      settings.setCursorStyle(style);
      for (const QPointF& point : path) {
        moveTo(point);
        for (int frame = 0; frame < 3 && stale < 3; ++frame) {
          advance(FrameTicker::kFrameIntervalMs);
          const test::PictureDifference difference = test::differenceOf(shown(), test::drawnAfresh(overlay));
          if (difference.pixels == 0) continue;
          ++stale;
          ADD_FAILURE() << "style " << static_cast<int>(style) << ", pointer at " << point.x() << "," << point.y()
                        << ", frame " << frame << ": " << difference.pixels << " pixels differ, by up to "
                        << difference.largest;
        }
      }
    }
    return stale;
  }

  // Points over the board, from its top left towards its bottom right, at whole and fractional
  // pixels.
  std::vector<QPointF> acrossTheBoard() const {
    const QWidget* board = body->findChild<QWidget*>(QStringLiteral("gameBoard"));
    EXPECT_NE(board, nullptr);
    if (board == nullptr) return {};
    const QRectF onBoard(board->mapTo(&overlay, QPoint(0, 0)), board->size());
    std::vector<QPointF> path;
    for (int i = 0; i <= 8; ++i)
      path.emplace_back(onBoard.left() + onBoard.width() * (0.1 + 0.1 * i) + 0.5 * (i % 2),
                        onBoard.top() + onBoard.height() * (0.15 + 0.09 * i) + 0.25 * (i % 3));
    return path;
  }

  // The window's own pixels, at the screen's pixel ratio.
  QImage shown() {
    const QImage* image = windowBackingImage(overlay);
    if (image == nullptr) return test::shownOnScreen(overlay);
    return image->convertToFormat(QImage::Format_RGB32);
  }

  StreamCursorOverlay overlay{frames, settings};
  MatchOverlayView view;
};

// A frame repaints only where the cursor was and where it is now, so after every frame the window
// must hold what a fresh render of the whole window shows; a pixel the old cursor left outside the
// repainted area would stay on the board as a trail. The pointer crosses the board, the hand and
// the panels.
TEST_F(StreamCursorOverMatch, EveryFrameLeavesInTheWindowWhatAFreshRenderShows) {
  showUnderTheCursor();
  std::vector<QPointF> path = acrossTheBoard();
  path.emplace_back(640.5, 690.25);   // the hand
  path.emplace_back(100, 300);        // the player panel
  path.emplace_back(1200.75, 200.5);  // the info panel
  EXPECT_EQ(staleFramesAlong(path), 0);
}

// A played card's announcement stands over the board and repaints itself alone on its frames, over
// a picture of what lies beneath it: the cursor moving over it must neither stay in that picture
// nor vanish under the announcement's frames.
TEST_F(StreamCursorOverMatch, OverACardAnnouncementEveryFrameLeavesWhatAFreshRenderShows) {
  showUnderTheCursor();
  view.activation =
      CardActivationDisplayInfo{.card = test::unitCard("Recruit").build(), .type = CardActivationType::summon};
  view.activationPlayerName = QStringLiteral("Alice");
  view.activationKey = "recruit";
  match.facts.showActivationOverlay = true;
  match.facts.hasCurrentActivation = true;
  notifyAndDraw();
  ASSERT_NE(dynamic_cast<CardActivationAnnouncement*>(body->layerWidget(MatchLayer::cardActivation)), nullptr);
  EXPECT_EQ(staleFramesAlong(acrossTheBoard()), 0);
}

}  // namespace
}  // namespace zv
