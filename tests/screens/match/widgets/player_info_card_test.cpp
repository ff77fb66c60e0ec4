/*
 * Tests how a player's info card, relic indicator and Flow display turn player state, box size and
 * time into text, colours and geometry. The fixture keeps one card at a time on the live state of
 * a match in its main phase, so a test changes that state and asks the card again. Size and look
 * rules are checked through static functions that need no widget, with values next to the points
 * where the result changes. Pulses and animations run on the fixture's scheduler, so a test must
 * run or advance it before reading what they did.
 */
#include "screens/match/widgets/player_info_card.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/game_state.h"
#include "screens/match/widgets/animated_relic_indicator.h"
#include "screens/match/widgets/flow_display.h"
#include "support/match_screen_fixture.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"
#include "widgets/player_portrait_frame.h"

namespace zv {
namespace {

using test::unitCard;

class PlayerInfoCardTest : public test::MatchScreenFixture {
 protected:
  PlayerInfoCardTest() { match.toPhase(GamePhase::mainPhase, 1); }
  // The card is handed pointers to the player state and to the broadcast, so it goes while both
  // still exist.
  ~PlayerInfoCardTest() override { owned.reset(); }

  // A reference into the live match: what a test writes here is what the card and the Flow
  // displays read.
  PlayerState& alice() { return match.state().player1; }

  // Destroys the card of an earlier call before it builds the next, so a reference kept from that
  // call dangles. Tests that go on using the card reach it through owned.
  PlayerInfoCard& card(QSize size, Player side = Player::player1) {
    owned.reset();
    PlayerInfoCardInputs inputs{.player = &match.state().getPlayerState(side),
                                .isPlayer2 = side == Player::player2,
                                .onScrapTap = [this] { ++scrapTaps; },
                                .label = "P1"};
    owned = std::make_unique<PlayerInfoCard>(std::move(inputs), nullptr, frames, &pulses);
    // The size is set before the card is shown, and the waiting events are run so that show and
    // resize are handled before a test asks for rectangles, tooltips or clicks.
    owned->resize(size);
    owned->show();
    QApplication::processEvents();
    return *owned;
  }

  // Declared before owned because members are destroyed in reverse order: the broadcast outlives
  // the card that holds its address.
  Broadcast<PlayerPulseEvent> pulses{scheduler};
  std::unique_ptr<PlayerInfoCard> owned;
  // Counts the taps of every card built in one test; building a new card does not set it back.
  int scrapTaps = 0;
};

// --- The info card ---------------------------------------------------------------------------------

TEST_F(PlayerInfoCardTest, HitPointBadgesTurnToTheLowColourAtTheThreshold) {
  // Stops the test on a missing unit, since the loop below writes through both pointers.
  ASSERT_NE(alice().championUnit, nullptr);
  ASSERT_NE(alice().castleUnit, nullptr);
  card({240, 160});
  struct Case {
    int hp;
    bool champion;
    QRgb fill;
  };
  // The threshold itself counts as low: a champion is red at 5 and green at 6, a castle orange at
  // 10 and blue at 11. Order matters too, as the second case leaves the champion at 6 hit points,
  // which the check after the loop reads as 6/20.
  for (const Case c : {Case{5, true, material::kRed700}, Case{6, true, material::kGreen700},
                       Case{10, false, material::kOrange700}, Case{11, false, material::kBlue700}}) {
    SCOPED_TRACE(c.hp);
    (c.champion ? alice().championUnit : alice().castleUnit)->hp = c.hp;
    // The badges are asked again without a refresh or a new card, so they must follow the unit's
    // present hit points.
    const HpBadgeLook look = c.champion ? owned->championBadge() : owned->castleBadge();
    EXPECT_EQ(look.fill, QColor::fromRgba(c.fill));
    EXPECT_TRUE(look.text.startsWith(QString::number(c.hp) + "/"));
  }
  // The card definition's hit points, not a buffed maximum.
  EXPECT_EQ(owned->championBadge().text, QStringLiteral("6/20"));

  // A null unit takes neither of the two colours passed in: it gets the dashes, the grey fill and
  // text at 38% opacity. The tolerance allows for an alpha kept in whole steps, such as 97/255 =
  // 0.3804.
  const HpBadgeLook unplaced = HpBadgeLook::of(nullptr, kChampionLowHp, material::kGreen700, material::kRed700);
  EXPECT_EQ(unplaced.text, QStringLiteral("--"));
  EXPECT_EQ(unplaced.fill, QColor::fromRgba(PlayerInfoCard::kUnplacedGrey));
  EXPECT_NEAR(unplaced.textColor.alphaF(), 0.38, 0.01);
}

TEST_F(PlayerInfoCardTest, AHandAboveSixIsAWarning) {
  card({240, 160});
  // handIsOverLimit reads the player's real hand while handText only formats the count it is
  // given, so both the hand and the argument change from 7 to 6. Exactly six is still within the
  // limit.
  alice().hand.assign(7, unitCard("Recruit"));
  EXPECT_EQ(PlayerInfoCard::handText(7), QStringLiteral("7/6"));
  EXPECT_TRUE(owned->handIsOverLimit());
  alice().hand.resize(6);
  EXPECT_EQ(PlayerInfoCard::handText(6), QStringLiteral("6/6"));
  EXPECT_FALSE(owned->handIsOverLimit());
}

// Calls the layout function alone. Two limits bear on the portrait and the smaller wins: a box of
// 100 x 160 has 118 px left by height, but its width allows only 0.75 × (100 − 8) = 69.
TEST(PlayerInfoCardLayoutTest, TheFormFollowsTheBox) {
  struct Case {
    QSizeF size;
    PlayerInfoCardForm form;
    bool castle;
    bool tiny;
  };
  // Height picks the form: 39 to 40 adds the bar, 69 to 70 the portrait. Width acts apart from it:
  // at 179 the castle is gone and at 59 the bar is tiny, while the form stays portrait.
  for (const Case c : {Case{{240, 39}, PlayerInfoCardForm::nameOnly, true, false},
                       Case{{240, 40}, PlayerInfoCardForm::nameAndBar, true, false},
                       Case{{240, 69}, PlayerInfoCardForm::nameAndBar, true, false},
                       Case{{240, 70}, PlayerInfoCardForm::portrait, true, false},
                       Case{{179, 120}, PlayerInfoCardForm::portrait, false, false},
                       Case{{59, 120}, PlayerInfoCardForm::portrait, false, true}}) {
    // Packs both sides into one number for the failure message: 240 x 39 reads as 240039.
    SCOPED_TRACE(c.size.width() * 1000 + c.size.height());
    const PlayerInfoCardLayout layout = PlayerInfoCardLayout::of(c.size, false);
    EXPECT_EQ(layout.form, c.form);
    EXPECT_EQ(layout.showsCastle, c.castle);
    EXPECT_EQ(layout.tinyBar, c.tiny);
  }
  // H − B − R − 2P − 2: at 160 high, 160 − 32 − 0 − 8 − 2; a relic takes 16 more.
  EXPECT_DOUBLE_EQ(PlayerInfoCardLayout::of({240, 160}, false).portraitHeight, 118);
  EXPECT_DOUBLE_EQ(PlayerInfoCardLayout::of({240, 160}, true).portraitHeight, 102);
  EXPECT_TRUE(PlayerInfoCardLayout::of({240, 160}, true).showsRelic);
  // At 69 high the card is in its name and bar form, which leaves the relic strip out even for a
  // player who has a relic.
  EXPECT_FALSE(PlayerInfoCardLayout::of({240, 69}, true).showsRelic);
  // Never wider than the box: 0.75 × (W − 2P).
  EXPECT_DOUBLE_EQ(PlayerInfoCardLayout::of({100, 160}, false).portraitHeight, 69);
  EXPECT_TRUE(PlayerInfoCardLayout::of({240, 101}, false).frameShowsName);
  EXPECT_FALSE(PlayerInfoCardLayout::of({240, 100}, false).frameShowsName);
}

TEST_F(PlayerInfoCardTest, TheTinyBarHasNoScrapBadgeAndALowBoxOnlyTheName) {
  // Widths 59 and 179 are the tiny and the castle-less bar of the layout test, and height 39 the
  // form with the name only. An empty rectangle stands for a badge that is not there.
  card({59, 120});
  EXPECT_TRUE(owned->scrapBadgeRect().isEmpty());
  card({179, 120});
  EXPECT_FALSE(owned->scrapBadgeRect().isEmpty());
  // Clicks the card at the centre of the rectangle it reports, so the reported place and the place
  // that takes the tap must agree.
  QTest::mouseClick(owned.get(), Qt::LeftButton, {}, owned->scrapBadgeRect().center().toPoint());
  EXPECT_EQ(scrapTaps, 1);
  card({240, 39});
  EXPECT_TRUE(owned->scrapBadgeRect().isEmpty());
  // The card may have made no frame at all or may keep a hidden one; both count as showing no
  // portrait.
  EXPECT_TRUE(owned->portraitFrame() == nullptr || !owned->portraitFrame()->isVisible());
}

// Every form of the card, the tiny bar's two lines of figures among them, writes its texts at
// 11 px or more inside their boxes.
TEST_F(PlayerInfoCardTest, EveryFormWritesItsTextsAtElevenPixelsInsideTheirBoxes) {
  // In order: name only, name and bar, portrait with castle, portrait without castle, and portrait
  // with the tiny bar.
  for (const QSize size : {QSize(240, 34), QSize(240, 60), QSize(240, 150), QSize(150, 120), QSize(56, 120)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    // Stands before the card is built and painted, so no text escapes it. A new watch for each
    // size keeps one size's overflows out of the next one's report.
    TextOverflowWatch watch;
    watch.setSmallestTextPx(kSmallestTextPx);
    (void)card(size).grab();
    EXPECT_TRUE(watch.overflows().empty()) << testing::PrintToString(watch.lines());
  }
}

// On the small cards of a 1280x720 window the name keeps a line of at least 11 px, and a name cut
// short there reads whole under the pointer, in each form of the card.
TEST_F(PlayerInfoCardTest, TheNameKeepsElevenPixelsAndReadsWholeUnderThePointer) {
  // Measured from the font, since a line is taller than the font's pixel size and its height
  // depends on the font in use.
  const double elevenPixelLine = QFontMetricsF(viewFont(11, true)).height();
  for (const QSizeF size : {QSizeF(60, 30), QSizeF(60, 50)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    EXPECT_GE(PlayerInfoCardLayout::of(size, false).name.height(), elevenPixelLine - 0.01);
  }
  alice().name = "Alexandrina of the Northern Marches";
  for (const QSize size : {QSize(60, 30), QSize(60, 50), QSize(120, 90)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    // The name has 35 characters, so even 120 px would leave under 3.5 px for each on one line.
    // The tooltip must carry it uncut in the name, bar and portrait forms alike.
    EXPECT_EQ(card(size).toolTip(), QStringLiteral("Alexandrina of the Northern Marches"));
  }
}

TEST_F(PlayerInfoCardTest, APulseForThisPlayerRunsWithItsDurationAndLabel) {
  card({240, 160});
  // The other side's pulse comes first, while the card still has its starting values, so a value
  // of 0 and no label prove that it was ignored.
  pulses.emit(PlayerPulseEvent{.player = Player::player2, .color = 0xFFFFD700, .durationMs = 700, .label = "-3 Gold"});
  scheduler.runUntilIdle();
  EXPECT_EQ(owned->pulseValue(), 0.0);
  EXPECT_FALSE(owned->pulseLabel());

  pulses.emit(PlayerPulseEvent{.player = Player::player1, .color = 0xFFFFD700, .durationMs = 700, .label = "+3 Gold"});
  scheduler.runUntilIdle();
  EXPECT_EQ(owned->pulseDurationMs(), 700);
  EXPECT_EQ(owned->pulseLabel(), std::optional<std::string>("+3 Gold"));
  // 175 of 700 ms is a quarter of the run, where the intensity is near 1. The 525 ms that follow
  // complete the 700 and bring the value to exactly 1.
  scheduler.advanceBy(175);
  EXPECT_NEAR(PlayerInfoCard::pulseIntensity(owned->pulseValue()), 1.0, 0.01);
  scheduler.advanceBy(525);
  EXPECT_DOUBLE_EQ(owned->pulseValue(), 1.0);

  // A hidden card lets the pulse pass.
  owned->hide();
  // The 900 differs from the 700 of the last pulse, so an unchanged duration shows that this event
  // was not taken.
  pulses.emit(PlayerPulseEvent{.player = Player::player1, .durationMs = 900});
  scheduler.runUntilIdle();
  EXPECT_EQ(owned->pulseDurationMs(), 700);
}

// --- The relic strip -------------------------------------------------------------------------------

TEST_F(PlayerInfoCardTest, ARelicIndicatorFlashesPulsesAndRestsOnTheFlagsEdges) {
  const CardRef relic = unitCard("Old Crown").card([](CardModel& card) { card.description = "Gain 1 Flow."; });
  const CardRef plain = unitCard("Bare Crown");
  EXPECT_EQ(AnimatedRelicIndicator::hintFor(*relic), QStringLiteral("Old Crown: Gain 1 Flow."));
  EXPECT_EQ(AnimatedRelicIndicator::hintFor(*plain), QStringLiteral("Bare Crown"));

  // Built with the flag already set, the indicator flashes at once and needs no later change of
  // the flag.
  AnimatedRelicIndicator activating(relic, true, frames);
  EXPECT_TRUE(activating.isFlashing());
  EXPECT_TRUE(activating.isPulsing());
  EXPECT_EQ(activating.toolTip(), QStringLiteral("Old Crown: Gain 1 Flow."));
  scheduler.advanceBy(200);
  // Clearing the flag stops flash and pulse at once: the scheduler does not move between this call
  // and the checks.
  activating.setInputs(relic, false);
  EXPECT_FALSE(activating.isFlashing());
  EXPECT_FALSE(activating.isPulsing());
  const RelicIndicatorLook resting = activating.look();
  EXPECT_EQ(resting.borderWidth, 0.5);
  EXPECT_FALSE(resting.glow);
  EXPECT_EQ(resting.text, QColor::fromRgba(material::kAmber300));

  AnimatedRelicIndicator idle(relic, false, frames);
  EXPECT_FALSE(idle.isPulsing());
  // Repeating the same flag is no edge and starts nothing; only the change to true below does.
  idle.setInputs(relic, false);
  EXPECT_FALSE(idle.isPulsing());
  idle.setInputs(relic, true);
  EXPECT_TRUE(idle.isFlashing());
  // The flash runs out by itself within 400 ms, but the pulse goes on for as long as the flag
  // stays set.
  scheduler.advanceBy(400);
  EXPECT_FALSE(idle.isFlashing());
  EXPECT_TRUE(idle.isPulsing());
  const RelicIndicatorLook pulsing = idle.look();
  EXPECT_EQ(pulsing.borderWidth, 1.5);
  EXPECT_EQ(pulsing.text, QColor::fromRgba(0xFFFFECB3));
  ASSERT_TRUE(pulsing.glow);
  // The exact scale depends on where the pulse stands at this moment, so only growth is checked
  // here.
  EXPECT_GT(pulsing.scale, 1.0);
}

TEST(RelicIndicatorLookTest, TheFlashWidensTheBorderToThreeAndSettlesAtOneAndAHalf) {
  EXPECT_NEAR(RelicIndicatorLook::at(true, true, 0, 0).borderWidth, 0.5, 1e-9);
  // The eased time reaches 0.3 a little before a third of the flash; the width peaks there.
  double widest = 0;
  // Samples 101 points of the flash. The peak may fall between two of them, hence the wide
  // tolerance of 0.05.
  for (int i = 0; i <= 100; ++i)
    widest = std::max(widest, RelicIndicatorLook::at(true, true, i / 100.0, 0).borderWidth);
  EXPECT_NEAR(widest, 3.0, 0.05);
  EXPECT_NEAR(RelicIndicatorLook::at(true, true, 1, 0).borderWidth, 1.5, 1e-9);
  EXPECT_EQ(RelicIndicatorLook::at(true, true, 1, 0).text, QColor::fromRgba(0xFFFFECB3));
  EXPECT_DOUBLE_EQ(RelicIndicatorLook::at(true, false, 0, 1).scale, 1.08);
}

// --- The Flow display ------------------------------------------------------------------------------

TEST(FlowDisplayMetricsTest, ChipSizeAndFormFollowTheBox) {
  // With the last argument held at 9, a width of 176 gives a size between the limits, 400 stops at
  // 18 and 60 at 12.
  EXPECT_DOUBLE_EQ(FlowDisplayMetrics::of(176, 60.0, 9).chipSize, 16);
  EXPECT_DOUBLE_EQ(FlowDisplayMetrics::of(400, 60.0, 9).chipSize, 18);
  EXPECT_DOUBLE_EQ(FlowDisplayMetrics::of(60, 60.0, 9).chipSize, 12);
  EXPECT_TRUE(FlowDisplayMetrics::of(149, 60.0, 5).compact);
  EXPECT_DOUBLE_EQ(FlowDisplayMetrics::of(149, 60.0, 5).headerSize, 10);
  EXPECT_FALSE(FlowDisplayMetrics::of(150, 60.0, 5).compact);
  // Both widths change form at the same a. From single line to header it is 18: 28 − 8 − 2 at
  // width 200, 26 − 6 − 2 at the compact width 100. The full form starts at 34, from 44 − 8 − 2.
  struct Case {
    double width;
    double height;
    FlowDisplayForm form;
  };
  // a = H − (6 compact, else 8) − 2.
  for (const Case c : {Case{200, 27, FlowDisplayForm::singleLine}, Case{200, 28, FlowDisplayForm::headerOnly},
                       Case{100, 25, FlowDisplayForm::singleLine}, Case{100, 26, FlowDisplayForm::headerOnly},
                       Case{200, 43, FlowDisplayForm::headerOnly}, Case{200, 44, FlowDisplayForm::full}}) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    EXPECT_EQ(FlowDisplayMetrics::of(c.width, c.height, 5).form, c.form);
  }
  // Without a height there is nothing to run short of, so the full form is used.
  EXPECT_EQ(FlowDisplayMetrics::of(200, std::nullopt, 5).form, FlowDisplayForm::full);
  // The bolt starts at exactly 14, one size before the border doubles, so a chip of 14 has a bolt
  // and a thin border.
  EXPECT_TRUE(flowChipHasBolt(14));
  EXPECT_FALSE(flowChipHasBolt(13.9));
  EXPECT_EQ(flowChipBorderWidth(14), 1);
  EXPECT_EQ(flowChipBorderWidth(15), 2);
}

TEST_F(PlayerInfoCardTest, FlowShowsBothNumbersAndGoldOnlyOnTheOwnSide) {
  alice().maxFlow = 0;
  alice().flow = 0;
  FlowDisplay own(alice(), false, false, false);
  own.resize(200, 60);
  EXPECT_EQ(own.flowText(), QStringLiteral("0/0"));
  EXPECT_EQ(own.chipCount(), 0);
  EXPECT_FALSE(own.showsGold());

  // Flow may exceed its maximum: the text shows 6/4 as it is, but the lit chips stop at 4.
  alice().maxFlow = 4;
  alice().flow = 6;
  EXPECT_EQ(own.flowText(), QStringLiteral("6/4"));
  EXPECT_EQ(own.litChipCount(), 4);
  alice().addGold(3);
  EXPECT_TRUE(own.showsGold());
  EXPECT_EQ(own.singleLineText(), QStringLiteral("⚡6/4  🪙3"));

  // Shows the same player, who now has 3 gold, so the missing gold comes from the display's side
  // and not from an empty purse.
  FlowDisplay opponent(alice(), true, true, false);
  EXPECT_FALSE(opponent.showsGold());
  EXPECT_EQ(opponent.singleLineText(), QStringLiteral("⚡6/4"));
  EXPECT_EQ(opponent.accent(), QColor::fromRgba(0xFFEF5350));
  EXPECT_EQ(own.accent(), QColor::fromRgba(0xFF42A5F5));
}

}  // namespace
}  // namespace zv
