/*
 * Tests the card draw banner and the slot that holds it, from the timing arithmetic through
 * placement, theme and texts to the pixels painted. The first fixture builds banners directly on a
 * 1000 by 700 board and counts completions; the second goes through the slot, which decides
 * whether a notice keeps the running banner, replaces it or removes it. Time is virtual, so a test
 * shows a banner, moves the scheduler and then reads the state or renders a picture.
 */
#include "screens/match/widgets/card_draw_notification_overlay.h"

#include <QApplication>
#include <QPointer>
#include <QRegion>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

// The durationMs of 1500 does not set how long the banner runs: without a popupConfig the run
// lasts 1900 ms, the sum of the default fade and hold times.
DrawVfxInfo drawInfo(std::string effectId = "card_draw_blue", int count = 2,
                     std::optional<NotificationPopupConfig> config = std::nullopt,
                     std::optional<Position> anchor = std::nullopt) {
  return DrawVfxInfo{.vfxId = std::move(effectId),
                     .durationMs = 1500,
                     .cardCount = count,
                     .sourceCardName = "Scholar's Lamp",
                     .popupConfig = config,
                     .position = anchor};
}

// Cells of 60 px, one pixel apart, inside an 8 px margin.
QPointF drawTestCellToBoard(const Position& p) { return QPointF(p.col * 61.0 + 8, p.row * 61.0 + 8); }

class CardDrawNotificationOverlayTest : public test::ScreenFixture {
 protected:
  CardDrawNotificationOverlayTest() {
    board.resize(1000, 700);
    board.show();
  }
  ~CardDrawNotificationOverlayTest() override { delete banner.data(); }

  CardDrawNotificationOverlay& show(DrawVfxInfo info, QString name = QStringLiteral("Vessa")) {
    _shownAt = scheduler.now();
    banner = new CardDrawNotificationOverlay(
        frames, std::move(info), std::move(name), [this] { ++completions; }, drawTestCellToBoard, 60, &board);
    banner->show();
    return *banner;
  }
  void at(std::int64_t ms) { scheduler.advanceTo(_shownAt + ms); }

  QWidget board;
  QPointer<CardDrawNotificationOverlay> banner;
  int completions = 0;

 private:
  std::int64_t _shownAt = 0;
};

TEST(DrawNotificationTiming, TimesAreClampedAndWeightedInWholePerCent) {
  struct Case {
    const char* name;
    int fadeIn;
    int hold;
    int fadeOut;
    std::int64_t total;
    int inWeight;
    int holdWeight;
    int outWeight;
  };
  // The weights fit rounded percentages of the clamped total: 400 / 1900 gives 21 and 1200 / 1900
  // gives 63, and the fade-out takes what is left of 100 but at least 1. Hence 9 and not 8 in the
  // too long case (100 - 8 - 83), and a sum of 101 when the fade-in takes the whole 100. Fades
  // last at least 1 ms, while a hold may be 0.
  for (const Case& c :
       {Case{"defaults", 400, 1200, 300, 1900, 21, 63, 16}, Case{"no hold", 400, 0, 300, 700, 57, 0, 43},
        Case{"no fade-in", 0, 1200, 300, 1501, 0, 80, 20}, Case{"negative times", -50, -10, -1, 2, 50, 0, 50},
        Case{"too long", 90000, 900000, 90000, 720000, 8, 83, 9},
        Case{"everything in the fade-in", 60000, 0, 1, 60001, 100, 0, 1}}) {
    SCOPED_TRACE(c.name);
    NotificationPopupConfig config;
    config.fadeInMs = c.fadeIn;
    config.holdMs = c.hold;
    config.fadeOutMs = c.fadeOut;
    const DrawNotificationTiming timing = DrawNotificationTiming::of(config);
    EXPECT_EQ(timing.totalMs(), c.total);
    EXPECT_EQ(timing.fadeInWeight, c.inWeight);
    EXPECT_EQ(timing.holdWeight, c.holdWeight);
    EXPECT_EQ(timing.fadeOutWeight, c.outWeight);
  }
}

TEST_F(CardDrawNotificationOverlayTest, ByDefaultItShowsSixtyBelowTheTopAndCompletesAfterNineteenHundredMs) {
  show(drawInfo());
  EXPECT_EQ(banner->anchorPoint(), QPointF(500, 60));
  EXPECT_NEAR(banner->bannerRect().center().x(), 500, 1e-9);
  EXPECT_NEAR(banner->bannerRect().top(), 60, 1e-9);
  at(0);
  EXPECT_NEAR(banner->scale(), 0.85, 1e-9);
  EXPECT_NEAR(banner->opacity(), 0.0, 1e-9);
  at(285);  // 15 % of the run: the peak of the pop
  EXPECT_NEAR(banner->scale(), 1.05, 1e-9);
  at(475);
  EXPECT_NEAR(banner->scale(), 1.0, 1e-9);
  EXPECT_NEAR(banner->opacity(), 1.0, 1e-9);
  at(1596);  // 84 %: the hold is over
  EXPECT_NEAR(banner->opacity(), 1.0, 1e-9);
  at(1899);
  EXPECT_EQ(completions, 0);
  EXPECT_LT(banner->opacity(), 0.01);
  at(1900);
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(banner->scale(), 0.95, 1e-9);
  delete banner.data();
  EXPECT_EQ(completions, 1);
}

TEST_F(CardDrawNotificationOverlayTest, AHoldOfZeroFadesInAndStraightOut) {
  NotificationPopupConfig config;
  config.holdMs = 0;
  show(drawInfo("card_draw_blue", 1, config));
  EXPECT_EQ(banner->durationMs(), 700);
  // The fade-in weighs 57 % of 700 ms, so it ends at 399 and the fade-out has just begun at 400;
  // the tolerance of 0.02 leaves room for that.
  at(400);
  EXPECT_NEAR(banner->opacity(), 1.0, 0.02);
  at(550);
  EXPECT_LT(banner->opacity(), 0.7);
}

TEST_F(CardDrawNotificationOverlayTest, AFadeInOfZeroStillTakesOneMillisecond) {
  NotificationPopupConfig config;
  config.fadeInMs = 0;
  show(drawInfo("card_draw_blue", 1, config));
  EXPECT_EQ(banner->timing().fadeInMs, 1);
  EXPECT_EQ(banner->durationMs(), 1501);
}

TEST_F(CardDrawNotificationOverlayTest, ANarrowBoardPutsTheMiddleAtTheLeftLimitWhateverTheAnchor) {
  board.resize(300, 700);
  for (const double anchorX : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(anchorX);
    NotificationPopupConfig config;
    config.anchorX = anchorX;
    show(drawInfo("card_draw_blue", 2, config));
    // The three anchors agree on 238, which lies right of the middle of the 300 px board, so the
    // lower bound overrides even centring.
    EXPECT_EQ(banner->anchorPoint().x(), 238);
    delete banner.data();
  }
}

TEST_F(CardDrawNotificationOverlayTest, AnAnchoredNoticeFollowsItsCellAndIsPulledUpNearTheBottom) {
  NotificationPopupConfig config;
  config.anchorOnUnit = true;
  config.offsetY = -20;
  show(drawInfo("card_draw_blue", 1, config, Position{2, 6}));
  // The x is the middle of the cell: 6 * 61 + 8 = 374 plus half of 60 makes 404. The y is the
  // cell's top edge, 130, moved by the offset to 110.
  EXPECT_EQ(banner->anchorPoint(), QPointF(6 * 61 + 8 + 30, 2 * 61 + 8 - 20));
  delete banner.data();

  config.offsetY = 60;
  show(drawInfo("card_draw_blue", 1, config, Position{10, 6}));
  // Row 10 starts at 618, and the offset of 60 would put the notice at 678. The limit is 88 px
  // above the bottom edge, so it ends up at 612.
  EXPECT_EQ(banner->anchorPoint().y(), 700 - 88);
  delete banner.data();

  // Without an anchor position the board's own placement holds.
  show(drawInfo("card_draw_blue", 1, config));
  EXPECT_EQ(banner->anchorPoint(), QPointF(500, 60));
}

TEST_F(CardDrawNotificationOverlayTest, TheEffectIdChoosesTheThemeGoldFirst) {
  struct Case {
    const char* id;
    QRgb accent;
    const char* icon;
  };
  // The first id holds both gold and dark and must get the gold look, so the order of the checks
  // matters. An id with neither word falls back to the plain card look.
  for (const Case& c : {Case{"card_draw_gold_dark", 0xFFFFD700, "monetization_on"},
                        Case{"dark_pact_draw", 0xFF9C27B0, "auto_awesome"}, Case{"card_draw", 0xFF4FC3F7, "style"}}) {
    SCOPED_TRACE(c.id);
    const _DrawNotificationTheme theme = CardDrawNotificationOverlay::_getTheme(c.id);
    EXPECT_EQ(theme.accent.rgba(), c.accent);
    EXPECT_EQ(theme.icon, c.icon);
    EXPECT_TRUE(IconFont::codepoint(theme.icon).has_value());
  }
}

TEST_F(CardDrawNotificationOverlayTest, ItsTextsNameTheCardThePlayerAndTheCount) {
  show(drawInfo("card_draw_blue", 1));
  EXPECT_EQ(banner->title(), "Scholar's Lamp");
  EXPECT_EQ(banner->message(), "Vessa drew 1 card");
  EXPECT_EQ(banner->badgeText(), "+1 card");
  delete banner.data();

  DrawVfxInfo described = drawInfo("card_draw_gold", 0);
  described.description = "The castle's vault opens";
  show(described);
  EXPECT_EQ(banner->message(), "The castle's vault opens");
  EXPECT_EQ(banner->badgeText(), "+0 cards");
  EXPECT_EQ(CardDrawNotificationOverlay::countText(3), "3 cards");
  // The key is built from the effect id and the source card's name. Count and description are not
  // part of it, so two draws from one card can share a key and need the slot's serial to be told
  // apart.
  EXPECT_EQ(CardDrawNotificationOverlay::identityKey(described), "draw_card_draw_gold_Scholar's Lamp");
}

TEST_F(CardDrawNotificationOverlayTest, ItLetsClicksThroughToTheBoard) {
  auto* cells = new QWidget(&board);
  cells->setGeometry(board.rect());
  cells->show();
  show(drawInfo());
  banner->raise();
  // childAt passes over widgets that are transparent to the mouse, so it finds the cells even
  // though the banner is raised above them.
  EXPECT_EQ(board.childAt(banner->bannerRect().center().toPoint()), cells);
}

TEST_F(CardDrawNotificationOverlayTest, ItPaintsTheBannerAtItsPlace) {
  show(drawInfo());
  // 900 ms falls in the hold (399 to 1596), so the banner is painted at full strength. The second
  // pixel read is near the board's lower left corner, where the overlay must stay transparent.
  at(900);
  const QImage image = test::renderWidget(*banner);
  const QRectF box = banner->bannerRect();
  EXPECT_GT(image.pixelColor(QPointF(box.left() + 6, box.center().y()).toPoint()).alpha(), 200);
  EXPECT_EQ(image.pixelColor(5, 690).alpha(), 0);
}

// The banner moves on at the screen's frames, not at whatever moment a paint comes: a paint between
// two frames (the window's, of a part beside it, or a fresh render of the screen) shows what the last
// frame showed, so a test on virtual time and the screenshot tool see the picture the player saw.
TEST_F(CardDrawNotificationOverlayTest, BetweenFramesItShowsWhatItsLastFrameShowed) {
  std::int64_t lastFrame = -1;
  // lastFrame starts at -1, which cannot be the current time, so the loop below advances until a
  // frame really lands on the present millisecond. The comparison then starts exactly on a frame,
  // whatever the phase of the ticker.
  const Subscription frameSeen = frames.addFrameCallback([&](std::int64_t) { lastFrame = scheduler.now(); });
  show(drawInfo());
  at(90);
  while (lastFrame != scheduler.now()) scheduler.advanceBy(1);
  const QImage atTheFrame = test::renderWidget(*banner);
  // This stops four milliseconds short of the next frame. The opacity check makes sure the banner
  // is still in motion; in the hold, equal pictures would prove nothing.
  scheduler.advanceBy(FrameTicker::kFrameIntervalMs - 4);
  EXPECT_LT(banner->opacity(), 1.0) << "still fading in";
  EXPECT_EQ(test::renderWidget(*banner), atTheFrame);
  scheduler.advanceBy(4);
  EXPECT_NE(test::renderWidget(*banner), atTheFrame) << "the next frame moves it on";
}

class CardDrawNotificationSlotTest : public test::ScreenFixture {
 protected:
  CardDrawNotificationSlotTest() {
    board.resize(1000, 700);
    board.show();
  }

  void showNotice(std::optional<CardDrawNotificationSlot::Shown> shown) {
    slot.show(
        shown, [this] { ++completions; }, drawTestCellToBoard, 60);
  }

  QWidget board;
  CardDrawNotificationSlot slot{frames, &board};
  int completions = 0;
};

TEST_F(CardDrawNotificationSlotTest, TheSameNotificationTwiceInARowIsShownTwice) {
  showNotice(CardDrawNotificationSlot::Shown{.info = drawInfo(), .serial = 1, .playerName = "Vessa"});
  CardDrawNotificationOverlay* first = slot.banner();
  ASSERT_NE(first, nullptr);
  // The first banner has run out, but the slot has not been told to clear it. Showing the same
  // contents with serial 2 must start a fresh run, seen by an opacity back near zero.
  scheduler.advanceBy(1900);
  EXPECT_EQ(completions, 1);
  // The controller makes the very same notice active again before the board saw it cleared.
  showNotice(CardDrawNotificationSlot::Shown{.info = drawInfo(), .serial = 2, .playerName = "Vessa"});
  ASSERT_NE(slot.banner(), nullptr);
  EXPECT_FALSE(slot.banner()->isCompleted());
  EXPECT_LT(slot.banner()->opacity(), 0.01);
  scheduler.advanceBy(1900);
  EXPECT_EQ(completions, 2);
}

TEST_F(CardDrawNotificationSlotTest, ARebuildKeepsTheRunningBannerAndAClearRemovesIt) {
  const CardDrawNotificationSlot::Shown shown{.info = drawInfo(), .serial = 4, .playerName = ""};
  showNotice(shown);
  QPointer<CardDrawNotificationOverlay> banner = slot.banner();
  EXPECT_EQ(banner->message(), "Opponent drew 2 cards");
  scheduler.advanceBy(500);
  // The same info and serial mean nothing new was announced, so the slot keeps the banner object
  // instead of starting over.
  showNotice(shown);
  EXPECT_EQ(slot.banner(), banner.data());
  // Clearing deletes the banner at 500 of its 1900 ms, and its removal counts as the one
  // completion; the 5000 ms afterwards show that the old end no longer fires.
  showNotice(std::nullopt);
  EXPECT_TRUE(banner.isNull());
  EXPECT_EQ(completions, 1);
  scheduler.advanceBy(5000);
  EXPECT_EQ(completions, 1);
}

TEST_F(CardDrawNotificationSlotTest, ANotificationWithAnotherKeyReplacesTheBannerAndCompletesTheOldOne) {
  showNotice(CardDrawNotificationSlot::Shown{.info = drawInfo("card_draw_blue"), .serial = 1, .playerName = "A"});
  QPointer<CardDrawNotificationOverlay> first = slot.banner();
  scheduler.advanceBy(300);
  showNotice(CardDrawNotificationSlot::Shown{.info = drawInfo("card_draw_gold"), .serial = 2, .playerName = "A"});
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(slot.banner()->theme().icon, "monetization_on");
}

// The banner lies over the whole board but repaints only its own box: whatever it draws through
// its run, at its largest, lies inside that box, the board beneath repaints only there, and while
// it holds nothing repaints at all.
TEST_F(CardDrawNotificationOverlayTest, AFrameRepaintsTheBannersBoxAndTheHoldNothing) {
  show(drawInfo("card_draw_gold", 3));
  const QRect box = banner->paintedBounds();
  EXPECT_LT(box.width() * box.height(), board.width() * board.height() / 4);
  // The moments cover the parts of the run: the fade-in, the peak of the scale at 285, the hold
  // and the fade-out after 1596. One box has to hold them all, since repaints are limited to it.
  for (const std::int64_t ms : {0, 100, 285, 475, 1000, 1700, 1850}) {
    SCOPED_TRACE(ms);
    at(ms);
    const QImage image = test::renderWithoutBackground(*banner);
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) outside += !box.contains(x, y) && qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(outside, 0);
  }

  // This widget is created before the second banner, so it lies under it, and a translucent banner
  // makes Qt repaint what is below. Counting paints here therefore shows how much of the board a
  // frame touches.
  auto* beneath = new QWidget(&board);
  beneath->setGeometry(board.rect());
  beneath->show();
  show(drawInfo());
  QApplication::processEvents();
  test::PaintEvents painted(*beneath);
  at(100);
  QApplication::processEvents();
  EXPECT_GT(painted.count, 0) << "the banner pops in";
  EXPECT_TRUE(QRegion(banner->paintedBounds()).contains(painted.region.boundingRect()));
  at(700);
  QApplication::processEvents();
  const int shown = painted.count;
  at(1200);
  QApplication::processEvents();
  EXPECT_EQ(painted.count, shown) << "the hold";
}

}  // namespace
}  // namespace zv
