/*
 * Tests the announcement that pops up over the match screen when a phase begins: its texts, icons
 * and colours, its timeline, its completion callback and how little of the window it repaints. The
 * fixture's show() creates an overlay above a plain board widget and notes the time, and at() then
 * moves the shared scheduler to a moment of that overlay's run. Texts and colours are read from
 * accessors, while the painting tests render the overlay or count the paints of the board beneath
 * it.
 */
#include "screens/match/widgets/phase_announcement_overlay.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/animation_config.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

// The board fills the window below the overlay, so it can tell whether clicks get through and
// which parts are repainted.
class PhaseAnnouncementOverlayTest : public test::ScreenFixture {
 protected:
  PhaseAnnouncementOverlayTest() {
    window.resize(1280, 720);
    board = new QWidget(&window);
    board->setGeometry(window.rect());
    window.show();
  }
  ~PhaseAnnouncementOverlayTest() override {
    // Removing a running overlay calls its completion callback, which writes to completions, so it
    // must go while that member is alive and before the configuration it was given is reset. If
    // the test has already deleted it, the QPointer is null and the delete does nothing.
    delete overlay.data();
    AnimationConfig::resetInstance();
  }

  PhaseAnnouncementOverlay& show(PhaseAnnouncement announcement) {
    // The scheduler does not move between this line and the construction, so this is the start of
    // the overlay's timeline.
    _shownAt = scheduler.now();
    overlay = new PhaseAnnouncementOverlay(
        frames, AnimationConfig::instance(), std::move(announcement), [this] { ++completions; }, &window);
    overlay->show();
    return *overlay;
  }
  // Counts from the latest show() and not from the scheduler's zero, so several overlays in one
  // test can each use times from 0 on.
  void at(std::int64_t ms) { scheduler.advanceTo(_shownAt + ms); }

  QWidget window;
  QWidget* board = nullptr;
  QPointer<PhaseAnnouncementOverlay> overlay;
  int completions = 0;

 private:
  std::int64_t _shownAt = 0;
};

TEST(PhaseAnnouncementInfo, EveryPhaseHasATitleAnIconTheFontKnowsAndItsColours) {
  struct Case {
    GamePhase phase;
    const char* title;
    const char* subtitle;  // nullptr: none
    QRgb primary;
    QRgb secondary;
  };
  const std::vector<Case> cases = {
      {GamePhase::mulligan, "MULLIGAN PHASE", "Review hand before placement (1\u26A1 to redraw)", 0xFF7B1FA2,
       0xFF311B92},
      {GamePhase::setup, "SETUP", "Place your King and Castle", 0xFF0097A7, 0xFF006064},
      {GamePhase::standbyPhase, "STANDBY PHASE", "Prepare for battle", 0xFF7B1FA2, 0xFF4A148C},
      {GamePhase::drawPhase, "DRAW PHASE", "Draw a card", 0xFF1976D2, 0xFF0D47A1},
      {GamePhase::mainPhase, "MAIN PHASE", "Play cards from hand", 0xFF388E3C, 0xFF1B5E20},
      {GamePhase::preCombatPhase, "PRE-COMBAT", "Quick spells & traps", 0xFFF57C00, 0xFFE65100},
      {GamePhase::battlePhase, "BATTLE PHASE", "Units act in speed order", 0xFFD32F2F, 0xFFB71C1C},
      {GamePhase::postCombatPhase, "POST-COMBAT", "Triggered effects resolve", 0xFF00796B, 0xFF004D40},
      {GamePhase::endPhase, "END PHASE", "Turn concludes", 0xFFF57C00, 0xFFE65100},
      {GamePhase::gameOver, "GAME OVER", nullptr, 0xFFFFA000, 0xFFFF6F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // No player is named, so the information describes the phase alone, which is why the cycle
    // icon must be absent below.
    const _PhaseDisplayInfo info = PhaseAnnouncementOverlay::_getPhaseInfo(PhaseAnnouncement{.phase = c.phase});
    EXPECT_EQ(info.title, QString::fromUtf8(c.title));
    if (c.subtitle == nullptr) {
      EXPECT_FALSE(info.subtitle.has_value());
    } else {
      EXPECT_EQ(info.subtitle, QString::fromUtf8(c.subtitle));
    }
    // rgba() includes the alpha, so the 0xFF in the table also requires opaque colours.
    EXPECT_EQ(info.primaryColor.rgba(), c.primary);
    EXPECT_EQ(info.secondaryColor.rgba(), c.secondary);
    // The icon is looked up by name, and a name without a codepoint would leave nothing to draw.
    EXPECT_TRUE(IconFont::codepoint(info.icon).has_value()) << info.icon;
    EXPECT_FALSE(info.cycleIcon.has_value());
  }
}

TEST_F(PhaseAnnouncementOverlayTest, AMainPhaseWithoutAPlayerShowsTheTitleLargeAndNoCycleRow) {
  show(PhaseAnnouncement{.phase = GamePhase::mainPhase});
  EXPECT_EQ(overlay->largeLine(), "MAIN PHASE");
  EXPECT_EQ(overlay->smallLine(), "Play cards from hand");
  EXPECT_FALSE(overlay->showsCycleRow());
}

// A named player changes the layout: the turn takes the large line, the phase title moves down to
// the small one in place of the subtitle, and the cycle row appears.
TEST_F(PhaseAnnouncementOverlayTest, APlayerTwoTurnInTheMoonShowsTheMoonRowInBlueAndTheNameLarge) {
  show(PhaseAnnouncement{.phase = GamePhase::mainPhase,
                         .playerName = QStringLiteral("Vessa"),
                         .announcedPlayer = Player::player2,
                         .isSunPhase = false});
  ASSERT_TRUE(overlay->showsCycleRow());
  EXPECT_EQ(overlay->displayInfo().cycleIcon, "nightlight_round");
  EXPECT_EQ(overlay->displayInfo().playerLabel, "P2");
  EXPECT_EQ(overlay->cycleIconColor().rgba(), material::kBlue200);
  EXPECT_EQ(overlay->cycleLabelColor().rgba(), material::kBlue200);
  EXPECT_EQ(overlay->largeLine(), "Vessa's Turn");
  EXPECT_EQ(overlay->smallLine(), "MAIN PHASE");
}

TEST_F(PhaseAnnouncementOverlayTest, APlayerOneTurnInTheSunShowsTheSunInAmber) {
  show(PhaseAnnouncement{.phase = GamePhase::mainPhase,
                         .playerName = QStringLiteral("Orin"),
                         .announcedPlayer = Player::player1,
                         .isSunPhase = true});
  EXPECT_EQ(overlay->displayInfo().cycleIcon, "wb_sunny");
  EXPECT_EQ(overlay->displayInfo().playerLabel, "P1");
  // In the sun the icon is one shade deeper than its label, unlike the moon, where both share one
  // blue.
  EXPECT_EQ(overlay->cycleIconColor().rgba(), material::kAmber300);
  EXPECT_EQ(overlay->cycleLabelColor().rgba(), material::kAmber200);
}

TEST_F(PhaseAnnouncementOverlayTest, GameOverShowsOnlyTheTrophyAndTheTitle) {
  show(PhaseAnnouncement{.phase = GamePhase::gameOver});
  EXPECT_EQ(overlay->largeLine(), "GAME OVER");
  EXPECT_FALSE(overlay->smallLine().has_value());
  EXPECT_EQ(overlay->displayInfo().icon, "emoji_events");
}

// The base length of 1200 ms is multiplied by the setting: 1200 × 0.0625 = 75 and 1200 × 2 = 2400.
TEST_F(PhaseAnnouncementOverlayTest, ItsLengthFollowsTheSpeedSetting) {
  struct Case {
    double multiplier;
    std::int64_t durationMs;
  };
  for (const Case c : {Case{0.0625, 75}, Case{1.0, 1200}, Case{2.0, 2400}}) {
    SCOPED_TRACE(c.multiplier);
    // Set before show(), so the overlay is built with this speed.
    AnimationConfig::instance().setSpeedMultiplier(c.multiplier);
    completions = 0;
    show(PhaseAnnouncement{.phase = GamePhase::battlePhase});
    EXPECT_EQ(overlay->durationMs(), c.durationMs);
    // One millisecond early nothing may be reported yet, which pins the length from both sides.
    at(c.durationMs - 1);
    EXPECT_EQ(completions, 0);
    at(c.durationMs);
    EXPECT_EQ(completions, 1);
    delete overlay.data();
    // The run has already completed, so removing the overlay must not report it a second time.
    EXPECT_EQ(completions, 1);
  }
}

// The opacity rises over the first 240 ms, holds until 960 and falls to 0 at 1200. The scale goes
// from 0.8 to 1.1 in 180 ms, settles at 1.0 by 300 and shrinks to 0.9 from 1080 on. For example,
// at 120 ms it is 0.8 + 0.3 × 120 / 180 = 1.0, and at 1140 halfway between 1.0 and 0.9.
TEST_F(PhaseAnnouncementOverlayTest, ItPopsInHoldsAndFadesOutOnItsTimeline) {
  show(PhaseAnnouncement{.phase = GamePhase::battlePhase});
  struct Point {
    std::int64_t ms;
    double opacity;
    double scale;
  };
  for (const Point p : {Point{0, 0.0, 0.8}, Point{120, 0.5, 1.0}, Point{180, 0.75, 1.1}, Point{240, 1.0, 1.05},
                        Point{300, 1.0, 1.0}, Point{960, 1.0, 1.0}, Point{1080, 0.5, 1.0}, Point{1140, 0.25, 0.95}}) {
    SCOPED_TRACE(p.ms);
    at(p.ms);
    EXPECT_NEAR(overlay->opacity(), p.opacity, 1e-9);
    EXPECT_NEAR(overlay->scale(), p.scale, 1e-9);
  }
  at(1200);
  EXPECT_NEAR(overlay->opacity(), 0.0, 1e-9);
  EXPECT_NEAR(overlay->scale(), 0.9, 1e-9);
}

// Whoever waits for the callback must hear of it even when the overlay is taken away early, but
// the time that was left may not trigger it again.
TEST_F(PhaseAnnouncementOverlayTest, RemovedHalfwayItCompletesOnceOnRemovalAndNotLater) {
  show(PhaseAnnouncement{.phase = GamePhase::drawPhase});
  at(600);
  EXPECT_EQ(completions, 0);
  delete overlay.data();
  EXPECT_EQ(completions, 1);
  at(5000);
  EXPECT_EQ(completions, 1);
}

TEST_F(PhaseAnnouncementOverlayTest, ClicksOnTheBoardPassThroughIt) {
  show(PhaseAnnouncement{.phase = GamePhase::mainPhase});
  overlay->raise();
  at(600);
  // childAt() passes over widgets that are transparent to the mouse, so it finds the board
  // although the overlay was raised above it.
  EXPECT_EQ(window.childAt(overlay->panelRect().center().toPoint()), board);
}

TEST_F(PhaseAnnouncementOverlayTest, ItPaintsThePanelInTheMiddleAtFullStrength) {
  show(PhaseAnnouncement{.phase = GamePhase::setup});
  // The middle of the hold, with opacity and scale both at 1.
  at(600);
  const QImage image = test::renderWidget(*overlay);
  const QRectF panel = overlay->panelRect();
  const QColor inside = image.pixelColor(QPointF(panel.left() + 20, panel.center().y()).toPoint());
  EXPECT_GT(inside.alpha(), 200);
  EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

// The overlay lies over the whole screen but repaints only the panel's box: whatever the panel
// draws through its run, at its largest, lies inside that box, the board beneath repaints only
// there, and while the panel holds nothing repaints at all.
TEST_F(PhaseAnnouncementOverlayTest, AFrameRepaintsThePanelsBoxAndTheHoldNothing) {
  show(PhaseAnnouncement{.phase = GamePhase::mainPhase,
                         .playerName = QStringLiteral("Vessa"),
                         .announcedPlayer = Player::player1,
                         .isSunPhase = true});
  // Read once before the run: the box has to cover the panel at all its sizes, not just the
  // current one.
  const QRect box = overlay->paintedBounds();
  EXPECT_TRUE(window.rect().contains(box));
  EXPECT_LT(box.width() * box.height(), window.width() * window.height() / 4);
  // The times include 180 ms, when the scale peaks at 1.1 and the panel reaches furthest out.
  for (const std::int64_t ms : {0, 60, 120, 180, 240, 300, 600, 960, 1080, 1140, 1190}) {
    SCOPED_TRACE(ms);
    at(ms);
    const QImage image = test::renderWidget(*overlay);
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) outside += !box.contains(x, y) && qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(outside, 0);
  }

  show(PhaseAnnouncement{.phase = GamePhase::drawPhase});
  // Delivers the paints caused by showing the overlay before counting starts, so they are not
  // taken for those of a frame.
  QApplication::processEvents();
  test::PaintEvents beneath(*board);
  at(120);
  QApplication::processEvents();
  EXPECT_GT(beneath.count, 0) << "the panel pops in";
  EXPECT_TRUE(QRegion(overlay->paintedBounds()).contains(beneath.region.boundingRect()));
  // The pop-in ended at 300 ms, so its last repaint is delivered here and the count that follows
  // is a settled base. The step to 800 stays inside the hold, which lasts until 960.
  at(600);
  QApplication::processEvents();
  const int popped = beneath.count;
  at(800);
  QApplication::processEvents();
  EXPECT_EQ(beneath.count, popped) << "the hold";
}

// The clock moves on between frames, but the panel changes only at a frame, which asks for its
// repaint: a paint in between (the window's, of another part, or a fresh render of the screen)
// shows what the last frame showed, so the window never holds another picture than a fresh one.
TEST_F(PhaseAnnouncementOverlayTest, BetweenFramesItShowsWhatItsLastFrameShowed) {
  // No clock time equals -1, so the loop below cannot stop before a frame has been seen.
  std::int64_t lastFrame = -1;
  // The subscription is kept in a variable, so that it lasts as long as the test needs the
  // callback.
  const Subscription frameSeen = frames.addFrameCallback([&](std::int64_t) { lastFrame = scheduler.now(); });
  show(PhaseAnnouncement{.phase = GamePhase::drawPhase});
  // At 90 of 240 ms the panel is still fading in, so two frames differ visibly. The loop then goes
  // on by single milliseconds until a frame falls exactly on the current time.
  at(90);
  while (lastFrame != scheduler.now()) scheduler.advanceBy(1);
  const QImage atTheFrame = test::renderWidget(*overlay);
  // Stops 4 ms short of the next frame; the last step of 4 then lands on it.
  scheduler.advanceBy(FrameTicker::kFrameIntervalMs - 4);
  // Guards the comparison below: once the hold is reached, equal pictures would prove nothing.
  EXPECT_LT(overlay->opacity(), 1.0) << "still popping in";
  EXPECT_EQ(test::renderWidget(*overlay), atTheFrame);
  scheduler.advanceBy(4);
  EXPECT_NE(test::renderWidget(*overlay), atTheFrame) << "the next frame moves it on";
}

}  // namespace
}  // namespace zv
