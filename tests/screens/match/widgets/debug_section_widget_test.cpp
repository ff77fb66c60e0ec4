/*
 * Tests the debug section of the match screen: the speed slider, the two cheat buttons, the player
 * line and the text dump of whatever is hovered. The slider and the speed chip share their state
 * with the AnimationConfig singleton, so the tests check both directions and reset it afterwards.
 * The dump is built by a static function from the gameplay state and a flag that says whether
 * hidden facts may appear, so most of its rules are tested on plain strings. The rest needs a
 * shown window, for clicks and for comparing pixels.
 */
#include "screens/match/widgets/debug_section_widget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "config/animation_config.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::unitCard;

TEST(DebugSpeedSlider, EachOfTheThirteenStopsGivesItsMultiplierAndLabel) {
  struct Stop {
    double multiplier;
    const char* label;
  };
  const Stop stops[] = {{0.0625, "16x Fast"},  {0.0834, "8x Fast"},   {0.1114, "8x Fast"},   {0.1487, "4x Fast"},
                        {0.1984, "4x Fast"},   {0.2649, "2x Fast"},   {0.3536, "2x Fast"},   {0.4719, "2x Fast"},
                        {0.6300, "1.6x Fast"}, {0.8409, "1.2x Fast"}, {1.1225, "0.9x Slow"}, {1.4983, "0.7x Slow"},
                        {2.0, "0.5x Slow"}};
  // The stops fit multiplier = 2^(5x - 4) with x = i / 12: x = 0 gives 0.0625, x = 1/12 gives
  // 0.0834 and x = 1 gives 2. The labels are coarser than the stops, so neighbours such as 0.0834
  // and 0.1114 both read 8x Fast.
  for (int i = 0; i <= kDebugSpeedDivisions; ++i) {
    const double m = DebugSectionWidget::_sliderToMultiplier(static_cast<double>(i) / kDebugSpeedDivisions);
    EXPECT_NEAR(m, stops[i].multiplier, 0.0001) << "stop " << i;
    AnimationConfig::instance().setSpeedMultiplier(m);
    EXPECT_EQ(AnimationConfig::instance().speedLabel(), stops[i].label) << "stop " << i;
  }
  AnimationConfig::resetInstance();
  // Normal speed sits at 0.8, between stops 9 and 10 of 12, so the loop above does not reach it.
  // Multipliers beyond the range are pinned to the slider's ends.
  EXPECT_EQ(DebugSectionWidget::_sliderToMultiplier(0.8), 1.0);
  EXPECT_NEAR(DebugSectionWidget::_multiplierToSlider(1.0), 0.8, 1e-12);
  EXPECT_EQ(DebugSectionWidget::_multiplierToSlider(0.01), 0.0);
  EXPECT_EQ(DebugSectionWidget::_multiplierToSlider(3.0), 1.0);
  EXPECT_EQ(DebugSectionWidget::_getSpeedColor(1.0), QColor::fromRgba(0xFFFB8C00));
  EXPECT_EQ(DebugSectionWidget::_getSpeedColor(0.0625), QColor::fromRgba(0xFF2E7D32));
  EXPECT_EQ(DebugSectionWidget::_getSpeedColor(2.0), QColor::fromRgba(0xFFE53935));
}

class DebugSectionTest : public test::ScreenFixture {
 protected:
  DebugSectionTest()
      : match(scheduler, 7,
              test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                       unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit")})),
        gameplay(match.gameManager(), nullptr, false, Player::player1) {
    match.toPhase(GamePhase::mainPhase, 3);
  }
  // The section works on gameplay and follows changes to AnimationConfig, so it is gone before the
  // configuration is reset. The scheduler is then drained while the match that was given it still
  // exists.
  ~DebugSectionTest() override {
    section.reset();
    AnimationConfig::resetInstance();
    scheduler.runUntilIdle();
  }

  // A second call destroys the section made before, so references from an earlier build are dead
  // afterwards. Without arguments the cheat buttons get empty functions, which means no action.
  DebugSectionWidget& build(std::function<void()> draw = nullptr, std::function<void()> flow = nullptr) {
    section = std::make_unique<DebugSectionWidget>(gameplay, std::move(draw), std::move(flow));
    section->resize(260, 360);
    EXPECT_TRUE(test::showExposed(*section));
    return *section;
  }

  static void setCounts(PlayerState& player, std::size_t hand, std::size_t deck) {
    player.hand.assign(hand, unitCard("Filler").build());
    player.deck.assign(deck, unitCard("Filler").build());
  }

  test::ScreenMatch match;
  MatchGameplayState gameplay;
  std::unique_ptr<DebugSectionWidget> section;
};

TEST_F(DebugSectionTest, TheSliderWritesTheSpeedAtAStopAndFollowsChangesMadeElsewhere) {
  DebugSectionWidget& shown = build();
  EXPECT_EQ(shown.speedChipText(), "Normal");
  EXPECT_NEAR(shown.speedSlider()->position(), 0.8, 1e-12);
  DebugSpeedSlider* slider = shown.speedSlider();
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, slider->height() / 2));
  EXPECT_EQ(AnimationConfig::instance().speedMultiplier(), 0.0625);
  EXPECT_EQ(shown.speedChipText(), "16x Fast");
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 1, slider->height() / 2));
  EXPECT_EQ(AnimationConfig::instance().speedMultiplier(), 2.0);
  EXPECT_EQ(shown.speedChipText(), "0.5x Slow");
  // No refresh is called here: the chip has to change because the section follows the
  // configuration by itself.
  AnimationConfig::instance().setSpeedMultiplier(1.0);
  EXPECT_EQ(shown.speedChipText(), "Normal");
}

TEST_F(DebugSectionTest, TheWrenchIsDrawnInOrange300) {
  DebugSectionWidget& shown = build();
  auto* wrench = shown.findChild<QLabel*>(QStringLiteral("debugWrench"));
  ASSERT_NE(wrench, nullptr);
  const QImage image = wrench->pixmap().toImage();
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Edge pixels are only partly covered and their stored colour may be rounded, so just the
      // nearly opaque ones are compared. The count afterwards keeps a blank picture from passing.
      if (pixel.alpha() < 250) continue;
      ++opaque;
      EXPECT_EQ(pixel.rgb(), QColor::fromRgba(material::kOrange300).rgb()) << x << ", " << y;
    }
  EXPECT_GT(opaque, 10) << "the sign is drawn";
}

TEST_F(DebugSectionTest, TheCheatsRunOnlyWithAnActionAndThePlayerLineNamesTheHumanSide) {
  DebugSectionWidget& idle = build();
  EXPECT_FALSE(idle.drawButton()->hasAction());
  QTest::mouseClick(idle.drawButton(), Qt::LeftButton);  // nothing to run

  int draws = 0;
  int flows = 0;
  DebugSectionWidget& shown = build([&draws] { ++draws; }, [&flows] { ++flows; });
  QTest::mouseClick(shown.drawButton(), Qt::LeftButton);
  QTest::mouseClick(shown.addFlowButton(), Qt::LeftButton);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(flows, 1);

  setCounts(match.state().player1, 5, 40);
  setCounts(match.state().player2, 6, 39);
  // Player 1 is listed first in both cases; only the names You and AI swap. The 5h and 40d are the
  // hand and deck sizes set above.
  EXPECT_EQ(DebugSectionWidget::_buildPlayerStatsText(match.state(), Player::player1), "You: 5h 40d | AI: 6h 39d");
  EXPECT_EQ(DebugSectionWidget::_buildPlayerStatsText(match.state(), Player::player2), "AI: 5h 40d | You: 6h 39d");
}

TEST_F(DebugSectionTest, TheDumpShowsTheHoveredCardFirstThenTheCellAndItsUnit) {
  EXPECT_EQ(DebugSectionWidget::_buildDebugInfo(gameplay, true), "Hover over a tile or card");

  const Position empty{7, 2};
  gameplay.hoveredPosition = empty;
  const std::string tileOnly = DebugSectionWidget::_buildDebugInfo(gameplay, true);
  // rfind with position 0 can match only at the start, so it works as a starts-with test.
  EXPECT_EQ(tileOnly.rfind("=== TILE ===\nPosition: (7, 2)\nType: ", 0), 0u) << tileOnly;
  EXPECT_NE(tileOnly.find("Highlighted: false\n"), std::string::npos);
  EXPECT_EQ(tileOnly.find("=== UNIT ==="), std::string::npos);

  // A 2 by 2 unit placed at (6, 9) covers rows 6 and 7 and columns 9 and 10, so hovering (7, 10)
  // points at a cell other than the one it was placed on.
  const UnitRef giant = match.placeUnit(unitCard("Giant").hp(9).size(2, 2), Player::player2, {6, 9});
  ASSERT_NE(giant, nullptr);
  gameplay.hoveredPosition = Position{7, 10};  // inside the footprint
  const std::string withUnit = DebugSectionWidget::_buildDebugInfo(gameplay, true);
  EXPECT_NE(withUnit.find("\n\n=== UNIT ===\nName: Giant\n"), std::string::npos) << withUnit;
  EXPECT_NE(withUnit.find("Owner: player2\n"), std::string::npos);
  EXPECT_NE(withUnit.find("HP: 9/9\n"), std::string::npos);

  // A hovered hand card wins over the cell.
  match.state().player1.hand = {unitCard("Lantern Imp").cost(3).build()};
  gameplay.hoveredCardIndex = 0;
  const std::string card = DebugSectionWidget::_buildDebugInfo(gameplay, true);
  EXPECT_EQ(card.rfind("=== CARD ===\nName: Lantern Imp\n", 0), 0u) << card;
  EXPECT_NE(card.find("Cost: 3\n"), std::string::npos);
}

// A window repaints only what changed: a dump whose label counted as opaque while painting no
// background of its own left the old text under the new one on screen, though a fresh render of
// the section (all the other suites look at) was clean.
TEST_F(DebugSectionTest, AChangedDumpReplacesTheOldTextInTheWindow) {
  DebugSectionWidget& shown = build();
  gameplay.hoveredPosition = Position{7, 2};
  shown.refresh(nullptr, nullptr);
  // The first text has to reach the window before it changes, or there would be no old picture for
  // the new one to be painted over.
  QApplication::processEvents();
  gameplay.hoveredPosition = Position{11, 13};
  shown.refresh(nullptr, nullptr);
  QApplication::processEvents();

  QScreen* screen = shown.screen();
  ASSERT_NE(screen, nullptr);
  // grabWindow reads what the window shows, while grab paints the section anew, so a leftover of
  // the old text makes them differ. Both become RGB32 so that alpha does not matter in the
  // comparison.
  const QImage onScreen = screen->grabWindow(shown.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage fresh = shown.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(onScreen.size(), fresh.size());
  EXPECT_EQ(onScreen, fresh);
}

TEST_F(DebugSectionTest, OutsideTheDeveloperBuildTheDumpKeepsToWhatTheHumanSideKnows) {
  const Position cell{3, 3};
  Tile* tile = match.state().editTile(cell);
  ASSERT_NE(tile, nullptr);
  // This trap leaves isRevealed at its default and the next one sets it, which is what separates
  // the trap the human side may not read about from the one it may.
  tile->traps.push_back(TileTrap{.cardId = "trap_hidden", .cardName = "Snare", .owner = Player::player2});
  tile->traps.push_back(
      TileTrap{.cardId = "trap_seen", .cardName = "Pit", .owner = Player::player2, .isRevealed = true});
  ASSERT_NE(match.placeUnit(unitCard("Scout"), Player::player2, cell), nullptr);
  // Sight is worked out anew once the scout stands there, because the check further down asks what
  // player 1 can see.
  match.state().calculateVision(Player::player1);
  gameplay.hoveredPosition = cell;

  const std::string everything = DebugSectionWidget::_buildDebugInfo(gameplay, true);
  EXPECT_NE(everything.find("Snare"), std::string::npos);
  EXPECT_NE(everything.find("=== UNIT ==="), std::string::npos);

  const std::string known = DebugSectionWidget::_buildDebugInfo(gameplay, false);
  EXPECT_EQ(known.find("Snare"), std::string::npos) << known;
  EXPECT_NE(known.find("Pit (mechanical)"), std::string::npos) << known;
  // The last check means something only if the cell is out of sight, so that is asserted first.
  const bool seen = match.state().getVisiblePositions(Player::player1).contains(cell);
  ASSERT_FALSE(seen) << "the scout stands beyond player 1's sight";
  EXPECT_EQ(known.find("=== UNIT ==="), std::string::npos) << "a unit only where the board shows one";
}

}  // namespace
}  // namespace zv
