/*
 * Tests the banners, strips and prompts that a match lays over its board, from the plain functions
 * that choose a scale, a place or a result up to real widgets shown in a window. The widget tests
 * share one path: a content or state struct with callbacks builds the widget, place() puts it into
 * the fixture's window, click() aims at the rectangle a button reports, and the callbacks append
 * words to calls for the test to compare. The shift overlay's entrance is driven by advancing the
 * scheduler, which fixes the moment a check looks at.
 */
#include "screens/match/widgets/match_screen_banners.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/match/widgets/ui_settings_overlay.h"
#include "support/screen_fixture.h"
#include "widgets/painting/blur.h"

namespace zv {
namespace {

TEST(MatchBannerFactors, FollowTheScreenSize) {
  // 1000 × 600: the height decides the centred factor; the strips use the width alone.
  EXPECT_NEAR(centredBannerScale({1000, 600}), 0.667, 0.001);
  EXPECT_DOUBLE_EQ(targetingStripScale(1000), 1.0);
  EXPECT_FALSE(isTargetingStripCompact(1000));
  EXPECT_FALSE(isMulliganBannerCompact({1000, 600}));
  // 480 wide: compact strips and mulligan banner, t = 0.6 and s at most 0.6.
  EXPECT_DOUBLE_EQ(targetingStripScale(480), 0.6);
  EXPECT_LE(centredBannerScale({480, 900}), 0.6);
  EXPECT_TRUE(isTargetingStripCompact(480));
  EXPECT_TRUE(isMulliganBannerCompact({480, 900}));
  // Either side can make the banner compact: 900 × 480 counts just as 480 × 900 does, while 1000 ×
  // 600 above does not.
  EXPECT_TRUE(isMulliganBannerCompact({900, 480}));
  // Shrinking in proportion to the height would give 0.667 × 200 / 600 = 0.22 here, so this pins
  // the floor of 0.5.
  EXPECT_DOUBLE_EQ(centredBannerScale({200, 200}), 0.5);
}

// A draw or an absent winner comes first, whoever plays. Otherwise the winner is compared with the
// side of this machine: with player 2 winning, a human on player 2 gets a victory and a human on
// player 1 a defeat. A local match of two computers has no side to lose, so any winner reads as a
// victory, but in a networked match humanPlayer names this machine's seat even when a computer
// plays it.
TEST(MatchResultKind, IsDecidedBySideNeverByName) {
  struct Case {
    const char* name;
    MatchResultSides sides;
    GameResultType expected;
  };
  const std::vector<Case> cases = {
      {"drawn, a player", {.isDraw = true, .player1IsHuman = true}, GameResultType::draw},
      {"drawn, a spectator of two computers", {.isDraw = true}, GameResultType::draw},
      {"no winning side", {.winner = std::nullopt, .player1IsHuman = true}, GameResultType::draw},
      {"the human side wins", {.winner = Player::player1, .player1IsHuman = true}, GameResultType::victory},
      {"the human plays player 2 and wins",
       {.winner = Player::player2, .player2IsHuman = true, .humanPlayer = Player::player2},
       GameResultType::victory},
      {"the human side loses", {.winner = Player::player2, .player1IsHuman = true}, GameResultType::defeat},
      {"two computers", {.winner = Player::player2}, GameResultType::victory},
      {"a computer on this machine's seat of a networked match loses",
       {.winner = Player::player2, .humanPlayer = Player::player1, .networked = true},
       GameResultType::defeat},
      {"a computer on this machine's seat of a networked match wins",
       {.winner = Player::player2, .humanPlayer = Player::player2, .networked = true},
       GameResultType::victory},
  };
  for (const Case& c : cases) EXPECT_EQ(gameResultTypeFor(c.sides), c.expected) << c.name;
}

// Holds the window that the banners are placed in and the log their callbacks write to. The base
// fixture is destroyed after these members, so what it owns outlives the banners still parented to
// the window.
class MatchBannerTest : public test::ScreenFixture {
 protected:
  MatchBannerTest() {
    window.resize(1280, 720);
    window.show();
  }
  // Hands the banner to the window, which deletes it at the end unless the test does so first. It
  // returns the concrete type, so a test can call the banner's own accessors.
  template <typename Banner>
  Banner& place(Banner* banner, QSize size) {
    // Setting a parent hides a widget, so show() has to come after it.
    banner->setParent(&window);
    banner->resize(size);
    banner->show();
    return *banner;
  }
  // Takes a point in the widget's own coordinates. The events are processed before it returns, so
  // a callback that was queued rather than called directly has also run when the test looks at
  // calls.
  void click(QWidget& widget, QPointF at) {
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QCoreApplication::processEvents();
  }

  QWidget window;
  std::vector<std::string> calls;
};

// The sprites are counted once after placing and again after rendering. An equal count means that
// the paint found what it needed in the cache; a higher one would mean that a sprite was made
// during the paint.
TEST_F(MatchBannerTest, TheMulliganCardsGlowIsMadeAheadOfItsFirstPaintAtEverySize) {
  struct Case {
    const char* what;
    MulliganBannerState state;
    QSize size;
  };
  const Case cases[] = {
      {"deciding, full size", {.affordable = true}, {1920, 1080}},
      {"deciding, 1280 x 720", {}, {1280, 720}},
      {"compact", {.affordable = true}, {460, 700}},
      {"the mulligan used", {.mulliganUsed = true}, {1280, 720}},
      {"waiting", {.waiting = true}, {1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cache outlives a banner, so without clearing it the sprites of an earlier case could
    // hide one that this case fails to make ahead.
    clearShadowSpriteCache();
    auto& banner = place(new MulliganBanner(c.state, nullptr), c.size);
    // place() processes no posted events, so this count is taken before the test renders the
    // banner.
    const int made = shadowSpriteCacheSize();
    EXPECT_GE(made, 1);
    test::renderWidget(banner);
    EXPECT_EQ(shadowSpriteCacheSize(), made) << "the paint needed no sprite that was not made ahead";
    // place() returned a reference to a heap object; deleting it also takes it out of the window's
    // children, so the next case starts without it.
    delete &banner;
  }
}

// The greyed button must still exist and have a rectangle, since it stays visible, but neither the
// pointer nor a direct press() may reach its callback.
TEST_F(MatchBannerTest, MulliganOffersBothButtonsAndGreysTheMulliganWithoutFlow) {
  MulliganBannerState state{.affordable = false,
                            .onKeepHand = [this] { calls.push_back("keep"); },
                            .onMulligan = [this] { calls.push_back("mulligan"); }};
  auto& banner = place(new MulliganBanner(state, nullptr), {1280, 720});
  EXPECT_EQ(banner.title(), QStringLiteral("Mulligan Phase"));
  EXPECT_EQ(banner.subtitle(), QString::fromUtf8("Review hand \u2022 1\u26A1 to redraw"));
  const auto mulligan = banner.button(MulliganBanner::kMulligan);
  ASSERT_TRUE(mulligan.has_value());
  EXPECT_FALSE(mulligan->enabled);
  click(banner, mulligan->rect.center());
  // press() skips the hit test, so this shows that the disabled state is checked there too and not
  // just in the mouse handling.
  banner.press(MulliganBanner::kMulligan);
  EXPECT_TRUE(calls.empty());
  const auto keep = banner.button(MulliganBanner::kKeepHand);
  ASSERT_TRUE(keep.has_value());
  // Side by side at full size.
  EXPECT_NEAR(keep->rect.center().y(), mulligan->rect.center().y(), 0.5);
  click(banner, keep->rect.center());
  EXPECT_EQ(calls, std::vector<std::string>{"keep"});
}

TEST_F(MatchBannerTest, MulliganWithFlowRunsTheMulligan) {
  MulliganBannerState state{.affordable = true, .onMulligan = [this] { calls.push_back("mulligan"); }};
  auto& banner = place(new MulliganBanner(state, nullptr), {1280, 720});
  click(banner, banner.button(MulliganBanner::kMulligan)->rect.center());
  EXPECT_EQ(calls, std::vector<std::string>{"mulligan"});
}

// Waiting outranks the other flags: although the mulligan is affordable, the banner offers no
// button at all, so no decision can be sent twice.
TEST_F(MatchBannerTest, MulliganUsedInANetworkedMatchOnlyWaits) {
  auto& banner =
      place(new MulliganBanner({.waiting = true, .mulliganUsed = true, .affordable = true}, nullptr), {1280, 720});
  EXPECT_EQ(banner.title(), QStringLiteral("Waiting for Opponent"));
  EXPECT_EQ(banner.subtitle(), QStringLiteral("Opponent is reviewing their hand..."));
  EXPECT_TRUE(banner.buttons().empty());
}

// The banner stands over the whole body, but the hand and board under it stay within reach: the
// player reviews the hand before deciding.
TEST_F(MatchBannerTest, MulliganTakesThePointerOnlyOverItsCard) {
  // The two sizes cover both layouts, the full one at 1280 wide and the compact one at 480.
  for (const QSize size : {QSize(1280, 720), QSize(480, 720)}) {
    // Created before the banner, so it lies below it among the window's children, and childAt()
    // reaches it just where the banner lets the pointer through.
    auto* under = new QWidget(&window);
    under->setObjectName(QStringLiteral("handUnderTheBanner"));
    under->setGeometry(0, 0, size.width(), size.height());
    under->show();
    auto& banner = place(new MulliganBanner({.affordable = true}, nullptr), size);
    const QRect card = banner.cardRect().toAlignedRect();
    EXPECT_EQ(window.childAt(card.center()), &banner) << size.width();
    EXPECT_EQ(window.childAt(banner.button(MulliganBanner::kKeepHand)->rect.center().toPoint()), &banner);
    // The hand row below the card and the board's corner beside it.
    EXPECT_EQ(window.childAt(QPoint(size.width() / 2, size.height() - 20)), under) << size.width();
    EXPECT_EQ(window.childAt(QPoint(10, 10)), under) << size.width();
    // The input area must hold the whole card, rounded outwards to full pixels, or its edge would
    // not react.
    EXPECT_TRUE(banner.inputArea().contains(card)) << "the glow around the card is drawn";
    delete &banner;
    delete under;
  }
}

TEST_F(MatchBannerTest, CompactMulliganStacksItsButtons) {
  auto& banner = place(new MulliganBanner({.affordable = true}, nullptr), {480, 720});
  EXPECT_TRUE(banner.isCompact());
  const auto keep = banner.button(MulliganBanner::kKeepHand);
  const auto mulligan = banner.button(MulliganBanner::kMulligan);
  // Both are dereferenced below, so the test has to stop here if one is missing.
  ASSERT_TRUE(keep && mulligan);
  EXPECT_LT(keep->rect.bottom(), mulligan->rect.top());
  EXPECT_DOUBLE_EQ(keep->rect.left(), mulligan->rect.left());
  // At most 90 % of the width, 432 px of 480, with half a pixel left for rounding.
  EXPECT_LE(banner.cardRect().width(), 480 * 0.9 + 0.5);
}

TEST_F(MatchBannerTest, TargetingStripsShowTheCountAndCancel) {
  // The strip takes the screen's width as an argument of its own, apart from the widget's size:
  // 1000 selects the full layout although the widget is 800 wide.
  auto& strip = place(new TargetingStrip(spellTargetingStripContent(QStringLiteral("Fireball"), 3,
                                                                    [this] { calls.push_back("cancel"); }),
                                         1000, nullptr),
                      {800, TargetingStrip::heightFor(1000)});
  EXPECT_EQ(strip.text(), QStringLiteral("TARGETING: Fireball"));
  EXPECT_EQ(strip.badgeText(), QStringLiteral("3 valid"));
  EXPECT_EQ(strip.cancelLabel(), QStringLiteral("CANCEL"));
  click(strip, strip.button(TargetingStrip::kCancel)->rect.center());
  EXPECT_EQ(calls, std::vector<std::string>{"cancel"});

  // The compact form is chosen by the 480 passed in, not by the widget's 400, and the scale of 0.6
  // follows from the same number. It keeps the bare name, drops the count and shortens the cancel
  // label.
  auto& compact =
      place(new TargetingStrip(battleAbilityStripContent(QStringLiteral("Archer"), 5, {}), 480, nullptr), {400, 40});
  EXPECT_EQ(compact.text(), QStringLiteral("Archer"));
  EXPECT_FALSE(compact.badgeText().has_value());
  EXPECT_EQ(compact.cancelLabel(), QStringLiteral("X"));
  EXPECT_DOUBLE_EQ(compact.scale(), 0.6);
}

// The unit's position picks the opposite quarter: {3, 10} puts the banner at the lower left and
// {12, 2} at the upper right. The gap to the bottom is the share 160 / (160 + 840) of the height,
// 0.16 × 720 = 115 px. On the right, the last argument's 200 px stay free, plus a margin of 8.
// QRect's right() and bottom() name the last pixel inside, hence the + 1.
TEST(BattlePhaseBannerPlacement, StandsInTheQuarterAwayFromTheUnit) {
  const QSize screen(1280, 720);
  const QSize banner(300, 60);
  // Hand area 16 of 100: 115 px from the bottom, within 60 … 200.
  const QRect upperRight = BattlePhaseBanner::placement(screen, banner, {3, 10}, 160, 840, 200);
  EXPECT_EQ(upperRight.left(), 8);
  EXPECT_EQ(upperRight.bottom() + 1, 720 - 115);
  const QRect lowerLeft = BattlePhaseBanner::placement(screen, banner, {12, 2}, 160, 840, 200);
  EXPECT_EQ(lowerLeft.top(), 8);
  EXPECT_EQ(lowerLeft.right() + 1, 1280 - 200 - 8);
  // The gap to the bottom is clamped to 60 … 200.
  EXPECT_EQ(BattlePhaseBanner::placement({1280, 2000}, banner, {3, 3}, 500, 500, 200).bottom() + 1, 2000 - 200);
}

// The upper left quarter holds the layout settings button: the banner stands beside it there, at
// both window sizes.
TEST(BattlePhaseBannerPlacement, LeavesTheLayoutSettingsButtonUncovered) {
  const QRect button = UISettingsButton::kPlace;
  for (const QSize screen : {QSize(1920, 1080), QSize(1280, 720)}) {
    SCOPED_TRACE(screen.width());
    const QSize banner(320, 64);
    const QRect upperLeft = BattlePhaseBanner::placement(screen, banner, {12, 10}, 160, 840, 200);
    EXPECT_FALSE(upperLeft.intersects(button));
    EXPECT_EQ(upperLeft.top(), 8);
    // The banner starts 8 px past the button's last pixel instead of at the usual left margin of
    // 8.
    EXPECT_EQ(upperLeft.left(), button.right() + 1 + 8);
    // These units send the banner to the other three quarters, where it must miss the button as
    // well.
    for (const Position unit : {Position{3, 10}, Position{12, 2}, Position{3, 2}})
      EXPECT_FALSE(BattlePhaseBanner::placement(screen, banner, unit, 160, 840, 200).intersects(button)) << unit;
  }
}

TEST_F(MatchBannerTest, HiddenEnemyUnitShowsNoSpeed) {
  BattleBannerContent content{.index = 2,
                              .count = 5,
                              .unitName = QStringLiteral("Enemy Unit"),
                              .ownerChip = QStringLiteral("Enemy"),
                              .hidden = true};
  auto& hidden = place(new BattlePhaseBanner(content, nullptr), {300, 60});
  EXPECT_EQ(hidden.headline(), QStringLiteral("BATTLE PHASE (2/5)"));
  content.hidden = false;
  // Same content apart from the flag, so the wider size hint can come only from what the hidden
  // form leaves out. No parent is needed, as it is measured and not shown.
  BattlePhaseBanner shown(content);
  EXPECT_GT(shown.sizeHint().width(), hidden.sizeHint().width());
}

// The flag false selects the moon. Turn 4 still belongs to cycle 1, while turn 7 opens cycle 2.
// The entrance takes 800 ms, so 400 ms is its middle.
TEST_F(MatchBannerTest, ShiftIntoTheMoonAtTurnFour) {
  auto& shift = place(new ZephynShiftOverlay(frames, false, 4, nullptr), {1280, 720});
  EXPECT_EQ(ZephynShiftOverlay::headline(), QString::fromUtf8("\u2726 ZEPHYN SHIFT \u2726"));
  EXPECT_EQ(shift.phaseTitle(), QStringLiteral("MOON PHASE"));
  EXPECT_EQ(shift.cycleText(), QStringLiteral("Cycle 1 begins"));
  EXPECT_TRUE(shift.testAttribute(Qt::WA_TransparentForMouseEvents));
  scheduler.advanceBy(400);
  EXPECT_NEAR(shift.entrance(), 0.5, 0.01);
  scheduler.advanceBy(400);
  EXPECT_DOUBLE_EQ(shift.entrance(), 1.0);
  EXPECT_EQ(ZephynShiftOverlay(frames, true, 7, nullptr).cycleText(), QStringLiteral("Cycle 2 begins"));
}

// In setupBannerContent() the first flag, waiting, wins over the second, which picks champion or
// castle.
TEST_F(MatchBannerTest, CentredBannersTakeNoInputAndReadTheirTexts) {
  const CenteredBannerContent champion = setupBannerContent(false, true);
  EXPECT_EQ(champion.title, QStringLiteral("Place Your CHAMPION"));
  EXPECT_EQ(setupBannerContent(false, false).title, QStringLiteral("Place Your CASTLE"));
  EXPECT_EQ(setupBannerContent(true, true).title, QStringLiteral("Waiting for Opponent"));
  EXPECT_EQ(unitPlacementBannerContent(QStringLiteral("Knight")).title, QStringLiteral("Place Knight"));
  auto& banner = place(new CenteredPhaseBanner(champion, nullptr), {1000, 600});
  EXPECT_TRUE(banner.testAttribute(Qt::WA_TransparentForMouseEvents));
  // The card scales with the banner's size: 260 × 0.667 = 173.4 px at 1000 × 600.
  EXPECT_NEAR(banner.cardRect().width(), 260 * 0.667, 0.2);
}

TEST_F(MatchBannerTest, ResponsePromptActivatesAnOfferOrPasses) {
  std::vector<int> activated;
  ResponsePromptContent content{.heading = QStringLiteral("RESPONSE WINDOW: PHASE"),
                                .offers = {{QStringLiteral("Quick Shield"), QStringLiteral("Grant a shield")},
                                           {QStringLiteral("Spark"), QStringLiteral("Deal 1 damage")}},
                                .onActivate = [&activated](int index) { activated.push_back(index); },
                                .onPass = [this] { calls.push_back("pass"); }};
  auto* prompt = new ResponsePrompt(content, nullptr);
  place(prompt, prompt->sizeHint());
  // Two offers and the pass button.
  ASSERT_EQ(prompt->buttons().size(), 3u);
  click(*prompt, prompt->button(ResponsePrompt::activateId(1))->rect.center());
  // The callback gets the index of the offer in the list, so the second offer reports 1.
  EXPECT_EQ(activated, std::vector<int>{1});
  click(*prompt, prompt->button(ResponsePrompt::kPass)->rect.center());
  EXPECT_EQ(calls, std::vector<std::string>{"pass"});

  auto* standby = new StandbyPrompt([this] { calls.push_back("continue"); }, nullptr);
  place(standby, standby->sizeHint());
  click(*standby, standby->button(StandbyPrompt::kContinue)->rect.center());
  // The log still holds "pass" from the prompt above, so only the last entry is compared.
  EXPECT_EQ(calls.back(), "continue");
}

// Releasing elsewhere lets a player back out of a press, so the callback must wait for the release
// and check its position.
TEST_F(MatchBannerTest, AButtonRunsOnlyWhenPressAndReleaseMeetOnIt) {
  auto& banner =
      place(new MulliganBanner({.affordable = true, .onKeepHand = [this] { calls.push_back("keep"); }}, nullptr),
            {1280, 720});
  const QRectF keep = banner.button(MulliganBanner::kKeepHand)->rect;
  QTest::mousePress(&banner, Qt::LeftButton, Qt::NoModifier, keep.center().toPoint());
  QTest::mouseRelease(&banner, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  // Lets a queued callback arrive, or the empty log would prove nothing.
  QCoreApplication::processEvents();
  EXPECT_TRUE(calls.empty());
}

// The shift's card grows in the middle of the screen: whatever a frame of its entrance draws lies
// inside the box a frame repaints.
TEST_F(MatchBannerTest, TheShiftDrawsOnlyInsideTheBoxItsFramesRepaint) {
  auto& shift = place(new ZephynShiftOverlay(frames, true, 7, nullptr), {1280, 720});
  const QRect box = shift.paintedBounds();
  // The box must stay below a third of the window, 307200 px, or confining the repaint would gain
  // little.
  EXPECT_LT(box.width() * box.height(), 1280 * 720 / 3);
  // Steps of 100 ms from 0 to 800 cover the entrance from its first moment to its end.
  for (int step = 0; step <= 8; ++step) {
    SCOPED_TRACE(step);
    const QImage image = test::renderWithoutBackground(shift);
    // Counts stray pixels, so a failure reports one number per step instead of one message per
    // pixel.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) outside += !box.contains(x, y) && qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(outside, 0);
    scheduler.advanceBy(100);
  }
}

}  // namespace
}  // namespace zv
