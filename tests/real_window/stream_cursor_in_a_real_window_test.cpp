#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/animation_config.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/unified_game_controller.h"
#include "real_window/real_window_fixture.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/tile_art_manager.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/stream_cursor_overlay.h"

// The stream cursor over a match in a real window on X, moved by the window system's pointer: what
// the window shows on the screen after each frame is held against a fresh drawing of the window,
// so a cursor that left a trail on the board would show as pixels that differ. Trails came at a
// fractional device pixel ratio, which the offscreen platform never has: ctest runs this suite
// once more with QT_SCALE_FACTOR=1.25.
namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

std::vector<CardRef> streamCursorCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i)
    cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)).hp(4).move(2));
  for (const char* name : {"Alder", "Birch"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(12).move(3));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  return cards;
}

// The smallest rectangle, in device pixels, that holds every pixel where the two pictures differ.
QRect differingArea(const QImage& a, const QImage& b) {
  QRect area;
  if (a.size() != b.size()) return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
  return area;
}

// A match of a person against the computer on virtual time, its whole screen inside the stream
// cursor's overlay as the app's window holds it, shown at 1280x720 on X with the cursor on.
class StreamCursorInARealWindow : public test::RealWindowFixture {
 protected:
  StreamCursorInARealWindow() {
    PlayerPortraitVfxController::configureInstance(scheduler);
    runToCompletion(scheduler, TileArtManager::instance().initialize());
    GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
    config.customMap = true;
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()}});
    controller->randomSeed = 7;
    runToCompletion(scheduler, controller->initialize(streamCursorCatalogue()));
    overlay = std::make_unique<StreamCursorOverlay>(frames, settings);
    view = new MatchScreenView(*controller, MatchScreenViewServices{frames, settings}, ActionPanelBuilder{});
    overlay->setContent(view);
  }
  ~StreamCursorInARealWindow() override {
    overlay.reset();
    controller->dispose();
    scheduler.runUntilIdle();
    AnimationConfig::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // Glides the pointer along `path` in each style, letting the drawn cursor catch up for a few
  // frames at each point, and counts the frames after which the screen shows something else than
  // a fresh drawing of the window.
  int staleFramesAlong(const std::vector<QPoint>& path) {
    int stale = 0;
    for (const CursorStyle style :
         {CursorStyle::arrow, CursorStyle::crosshair, CursorStyle::dot, CursorStyle::diamond}) {
      settings.setCursorStyle(style);
      for (const QPoint& point : path) {
        EXPECT_TRUE(pointer.glideTo(overlay->mapToGlobal(point), 3));
        for (int step = 0; step < 3 && stale < 3; ++step) {
          frame();
          const QImage shown = test::shownOnScreen(*overlay);
          const QImage fresh = test::drawnAfresh(*overlay);
          const test::PictureDifference difference = test::differenceOf(shown, fresh);
          if (difference.pixels == 0) continue;
          ++stale;
          const QRect area = differingArea(shown, fresh);
          const auto cursor = overlay->displayedPosition().value();
          ADD_FAILURE() << "at a pixel ratio of " << overlay->devicePixelRatioF() << ", style "
                        << static_cast<int>(style) << ", pointer at " << point.x() << "," << point.y()
                        << ", cursor drawn at " << (cursor ? cursor->x() : -1) << "," << (cursor ? cursor->y() : -1)
                        << ", frame " << step << ": " << difference.pixels << " pixels differ, by up to "
                        << difference.largest << ", within " << area.x() << "," << area.y() << " " << area.width()
                        << "x" << area.height() << " device pixels";
        }
      }
    }
    return stale;
  }

  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<StreamCursorOverlay> overlay;
  MatchScreenView* view = nullptr;
};

// The pointer crosses the board corner to corner, back along its other diagonal and over its
// edges, at every cursor style: each frame repaints where the cursor was and where it is now, and
// leaves no pixel of it anywhere else, also in the gutters between the cells.
TEST_F(StreamCursorInARealWindow, TheCursorLeavesNoTrailOnTheBoard) {
  ASSERT_TRUE(showWindow(*overlay));
  settings.setStreamCursorEnabled(true);
  // Past the match's intro and its mulligan, kept by pointer, to the board of the set-up.
  for (int i = 0; i < 200 && view->body().layerWidget(MatchLayer::mulliganBanner) == nullptr; ++i) advance(100);
  auto* mulligan = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(MatchLayer::mulliganBanner));
  ASSERT_NE(mulligan, nullptr);
  const std::optional<MatchBannerWidget::Button> keep = mulligan->button(MulliganBanner::kKeepHand);
  ASSERT_TRUE(keep);
  ASSERT_TRUE(pointer.moveOnto(*mulligan, keep->rect.center().toPoint()));
  pointer.click();
  advance(500);
  ASSERT_EQ(controller->gameManager->gameState->phase, GamePhase::setup);
  const GameBoardWidget* board = view->board();
  ASSERT_NE(board, nullptr);
  const QRect onBoard(board->mapTo(overlay.get(), QPoint(0, 0)), board->size());
  ASSERT_TRUE(QRect(QPoint(0, 0), overlay->size()).intersects(onBoard));
  std::vector<QPoint> path;
  for (int i = 1; i <= 7; ++i)
    path.emplace_back(onBoard.left() + onBoard.width() * i / 8, onBoard.top() + onBoard.height() * i / 8);
  for (int i = 1; i <= 7; ++i)
    path.emplace_back(onBoard.right() - onBoard.width() * i / 8, onBoard.top() + onBoard.height() * i / 8);
  // Over the board's own edges, where it meets its frame.
  path.emplace_back(onBoard.left() - 3, onBoard.center().y());
  path.emplace_back(onBoard.right() + 3, onBoard.center().y());
  path.emplace_back(onBoard.center().x(), onBoard.bottom() + 3);
  EXPECT_EQ(staleFramesAlong(path), 0);
  EXPECT_TRUE(overlay->displayedPosition().value().has_value()) << "the cursor is drawn";
}

}  // namespace
}  // namespace zv
