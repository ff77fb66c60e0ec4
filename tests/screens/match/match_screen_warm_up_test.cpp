#include "screens/match/match_screen_warm_up.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/match_screen_view.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "support/small_card_pool.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

TEST(MatchScreenWarmUpTest, ReadiesAFewFontsATurnUntilAllAreReady) {
  VirtualScheduler scheduler;
  MatchScreenWarmUp warmUp(scheduler);
  const std::size_t total = MatchScreenWarmUp::fonts().size();
  ASSERT_GT(total, MatchScreenWarmUp::kFontsPerTurn);
  // Nothing in the turn that starts it.
  EXPECT_EQ(warmUp.warmedCount(), 0U);
  EXPECT_FALSE(warmUp.isDone());
  std::size_t turns = 0;
  while (!warmUp.isDone() && turns <= total) {
    const std::size_t before = warmUp.warmedCount();
    scheduler.advanceBy(MatchScreenWarmUp::kTurnGapMs);
    ++turns;
    EXPECT_LE(warmUp.warmedCount() - before, MatchScreenWarmUp::kFontsPerTurn);
  }
  EXPECT_TRUE(warmUp.isDone());
  EXPECT_EQ(warmUp.warmedCount(), total);
  EXPECT_EQ(turns, (total + MatchScreenWarmUp::kFontsPerTurn - 1) / MatchScreenWarmUp::kFontsPerTurn);
  // A finished warm-up waits for nothing.
  EXPECT_EQ(scheduler.pendingTimers(), 0U);
}

TEST(MatchScreenWarmUpTest, BeginsWhenItIsToldTo) {
  VirtualScheduler scheduler;
  constexpr std::int64_t kLater = 500;
  MatchScreenWarmUp warmUp(scheduler, kLater);
  scheduler.advanceBy(kLater - 1);
  EXPECT_EQ(warmUp.warmedCount(), 0U);
  scheduler.advanceBy(1);
  EXPECT_EQ(warmUp.warmedCount(), MatchScreenWarmUp::kFontsPerTurn);
}

TEST(MatchScreenWarmUpTest, DroppedMidwayLeavesNoTurnBehind) {
  VirtualScheduler scheduler;
  auto warmUp = std::make_unique<MatchScreenWarmUp>(scheduler);
  scheduler.advanceBy(MatchScreenWarmUp::kTurnGapMs);
  EXPECT_EQ(warmUp->warmedCount(), MatchScreenWarmUp::kFontsPerTurn);
  EXPECT_FALSE(warmUp->isDone());
  warmUp.reset();
  EXPECT_EQ(scheduler.pendingTimers(), 0U);
  EXPECT_TRUE(scheduler.runUntilIdle());
}

// Forgets every font engine the thread has loaded, as the first use of a font in a fresh process
// finds them: adding and removing an application font invalidates the font caches.
void forgetLoadedFonts() {
  const auto bytes = FileAssetBundle(test::buildRoot()).loadBytes(IconFont::kAssetPath);
  ASSERT_TRUE(bytes.has_value());
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
  ASSERT_GE(id, 0);
  QFontDatabase::removeApplicationFont(id);
}

constexpr int kInitialiseStepsMs = 10000;

struct WarmUpPictureCase {
  const char* name;
  QSize size;
  // How long after the screen is shown it is drawn: 0 for its first frame, later for the intro.
  std::int64_t afterMs;
  friend void PrintTo(const WarmUpPictureCase& c, std::ostream* out) { *out << c.name; }
};

// A match of the computer against itself on virtual time, as the spectator watches it; the screen is built over it
// twice, once with every font loaded by the screen itself and once after a warm-up.
class MatchScreenWarmUpPictureTest : public test::ScreenFixture,
                                     public ::testing::WithParamInterface<WarmUpPictureCase> {
 protected:
  MatchScreenWarmUpPictureTest() { PlayerPortraitVfxController::configureInstance(scheduler); }

  ~MatchScreenWarmUpPictureTest() override {
    AnimationConfig::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // The screen over a fresh match, as drawn `afterMs` after it is shown.
  QImage picture() {
    UnifiedGameController controller(
        game_modes::aiVsAi(false, nullptr, nullptr, 4.0), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()}});
    controller.randomSeed = 7;
    // Built as soon as the match is ready, before the intro it starts next has begun.
    bool ready = false;
    TaskScope tasks;
    tasks.spawn(
        [](UnifiedGameController& c, bool& done) -> Task<void> {
          co_await c.initialize(test::smallMatchPool());
          done = true;
        }(controller, ready),
        "initialize");
    for (int i = 0; !ready && i < kInitialiseStepsMs; ++i) scheduler.advanceBy(1);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(controller.errorMessage);
    QImage image;
    {
      MatchScreenView view(controller, MatchScreenViewServices{frames, settings}, ActionPanelBuilder{});
      view.resize(GetParam().size);
      EXPECT_TRUE(test::showExposed(view));
      QApplication::processEvents();
      for (std::int64_t ms = 0; ms < GetParam().afterMs; ms += FrameTicker::kFrameIntervalMs) {
        scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
        QApplication::processEvents();
      }
      // The later moment is the intro's, its "VS" disc up between the panels.
      const auto* intro = view.findChild<QWidget*>(QStringLiteral("preBattleOverlay"));
      EXPECT_EQ(intro != nullptr && intro->isVisible(), GetParam().afterMs > 0);
      image = test::renderWidget(view);
    }
    controller.dispose();
    scheduler.runUntilIdle();
    return image;
  }
};

TEST_P(MatchScreenWarmUpPictureTest, AScreenBuiltAfterTheWarmUpPaintsTheSamePicture) {
  forgetLoadedFonts();
  const QImage cold = picture();
  forgetLoadedFonts();
  {
    MatchScreenWarmUp warmUp(scheduler);
    while (!warmUp.isDone()) scheduler.advanceBy(MatchScreenWarmUp::kTurnGapMs);
  }
  const QImage warmed = picture();
  ASSERT_EQ(cold.size(), warmed.size());
  EXPECT_TRUE(cold == warmed);
}

INSTANTIATE_TEST_SUITE_P(FirstFramesAndIntro, MatchScreenWarmUpPictureTest,
                         ::testing::Values(WarmUpPictureCase{"firstFrame1280", QSize(1280, 800), 0},
                                           WarmUpPictureCase{"firstFrame1920", QSize(1920, 1080), 0},
                                           WarmUpPictureCase{"introVersus1920", QSize(1920, 1080), 1200}),
                         [](const ::testing::TestParamInfo<WarmUpPictureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zv
