/*
 * Tests three pieces of the match screen's status display: the panel with its turn line, phase
 * chip and mode line, the Sun and Moon bar inside it, and the spectator's vision toggle. The panel
 * takes its texts from the match state it is built over, so those tests change the state first and
 * then build a fresh panel for each check. The bar's flash runs on the fixture's scheduler, which
 * the tests advance by hand. The toggle writes the chosen vision into the gameplay state, and its
 * look is checked after refresh().
 */
#include "screens/match/widgets/game_status_panel.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/spectator_vision_toggle.h"
#include "screens/match/widgets/zephyn_phase_indicator.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::unitCard;

class GameStatusPanelTest : public test::ScreenFixture {
 protected:
  GameStatusPanelTest() {
    // The names show up in multiplayer's mode line in capitals: Anna becomes ANNA'S TURN.
    state.state().player1.name = "Anna";
    state.state().player2.name = "Bruno";
  }

  // Builds a new panel from the state as it is now and destroys the previous one, so a reference
  // from an earlier call must not be used again. A test may leave gameState null to get the
  // fixture's match. The height is the one the panel asks for at a width of 240.
  GameStatusPanel& panel(GameStatusInputs inputs = {}) {
    if (inputs.gameState == nullptr) inputs.gameState = &state.state();
    _panel = std::make_unique<GameStatusPanel>(frames, inputs);
    _panel->resize(240, _panel->heightForWidth(240));
    return *_panel;
  }

  test::TestMatch state;

 private:
  std::unique_ptr<GameStatusPanel> _panel;
};

TEST_F(GameStatusPanelTest, TheTurnLineCountsCyclesOfSixTurnsAndTheBarFollowsTheHalf) {
  struct Case {
    int turn;
    const char* line;
    bool sun;
  };
  // Each half lasts three turns: 1 to 3 are Sun, 4 opens the Moon half, and 7, the first turn
  // after six, starts cycle 2 in the Sun again.
  for (const Case c : {Case{1, "TURN 1 · CYCLE 1", true}, Case{3, "TURN 3 · CYCLE 1", true},
                       Case{4, "TURN 4 · CYCLE 1", false}, Case{7, "TURN 7 · CYCLE 2", true}}) {
    state->turnNumber = c.turn;
    GameStatusPanel& shown = panel();
    EXPECT_EQ(shown.turnLineText().toStdString(), c.line) << c.turn;
    EXPECT_EQ(shown.phaseIndicator()->isSun(), c.sun) << c.turn;
    EXPECT_EQ(shown.phaseIndicator()->label(), c.sun ? "SUN" : "MOON");
    EXPECT_EQ(shown.phaseIndicator()->symbol(), c.sun ? QStringLiteral("☀️") : QStringLiteral("🌙"));
  }
  // The state still holds turn 7 from the last case; compact leaves the cycle out.
  EXPECT_EQ(panel({.compact = true}).turnLineText(), "TURN 7");
}

TEST_F(GameStatusPanelTest, ThePhaseChipNamesEachPhaseInItsFamilyAndTheRestInGrey) {
  struct Case {
    GamePhase phase;
    const char* text;
    std::string_view icon;
    QRgb ink;
  };
  // Five phases have an icon and a colour of their own; the other five share grey and an empty
  // icon name. The label matches the enumerator's name split at its capitals, as in preCombatPhase
  // to PRE COMBAT PHASE.
  const Case cases[] = {
      {GamePhase::battlePhase, "BATTLE PHASE", "bolt", material::kRed200},
      {GamePhase::mainPhase, "MAIN PHASE", "sports_mma", material::kGreen200},
      {GamePhase::setup, "SETUP", "grid_on", material::kBlue200},
      {GamePhase::mulligan, "MULLIGAN", "swap_horiz", material::kTeal200},
      {GamePhase::gameOver, "GAME OVER", "emoji_events", material::kAmber200},
      {GamePhase::drawPhase, "DRAW PHASE", "", material::kGrey300},
      {GamePhase::standbyPhase, "STANDBY PHASE", "", material::kGrey300},
      {GamePhase::preCombatPhase, "PRE COMBAT PHASE", "", material::kGrey300},
      {GamePhase::postCombatPhase, "POST COMBAT PHASE", "", material::kGrey300},
      {GamePhase::endPhase, "END PHASE", "", material::kGrey300},
  };
  for (const Case& c : cases) {
    state->phase = c.phase;
    const GameStatusChip chip = panel().phaseChip();
    EXPECT_EQ(chip.text.toStdString(), c.text);
    EXPECT_EQ(chip.icon, c.icon) << c.text;
    EXPECT_EQ(chip.ink, QColor::fromRgba(c.ink)) << c.text;
  }
}

TEST_F(GameStatusPanelTest, TheModeLineSaysWhoseTurnItIsOrWhatIsWatched) {
  const QColor green = QColor::fromRgba(material::kGreen);
  const QColor orange = QColor::fromRgba(material::kOrange);
  struct Case {
    GameStatusMode mode;
    std::optional<Player> human;
    Player current;
    const char* text;
    QColor ink;
    GamePhase phase = GamePhase::mainPhase;
  };
  // Against the AI the line is YOUR TURN when the current player is the human one; with no human
  // set it stays on the AI text. Multiplayer names the current player either way, and the ink
  // tells the cases apart: green for one's own turn, orange for the other's.
  const Case cases[] = {
      {GameStatusMode::playerVsAi, Player::player1, Player::player1, "YOUR TURN", green},
      {GameStatusMode::playerVsAi, Player::player1, Player::player2, "AI THINKING...", orange},
      {GameStatusMode::playerVsAi, std::nullopt, Player::player1, "AI THINKING...", orange},
      {GameStatusMode::multiplayer, Player::player1, Player::player1, "ANNA'S TURN", green},
      {GameStatusMode::multiplayer, Player::player2, Player::player1, "ANNA'S TURN", orange},
      {GameStatusMode::aiVsAi, std::nullopt, Player::player2, "SPECTATING", QColor::fromRgba(material::kBlue300)},
      {GameStatusMode::storyMode, Player::player1, Player::player2, "STORY MODE", Qt::white},
      // After the end nobody's turn is named; watching and the story go on being true.
      {GameStatusMode::playerVsAi, Player::player1, Player::player2, "", QColor(), GamePhase::gameOver},
      {GameStatusMode::playerVsAi, Player::player1, Player::player1, "", QColor(), GamePhase::gameOver},
      {GameStatusMode::multiplayer, Player::player2, Player::player1, "", QColor(), GamePhase::gameOver},
      {GameStatusMode::aiVsAi, std::nullopt, Player::player2, "SPECTATING", QColor::fromRgba(material::kBlue300),
       GamePhase::gameOver},
      {GameStatusMode::storyMode, Player::player1, Player::player2, "STORY MODE", Qt::white, GamePhase::gameOver},
  };
  for (const Case& c : cases) {
    state->currentPlayer = c.current;
    state->phase = c.phase;
    const GameStatusChip chip = panel({.mode = c.mode, .humanPlayer = c.human}).modeChip();
    EXPECT_EQ(chip.text.toStdString(), c.text);
    EXPECT_EQ(chip.ink, c.ink) << c.text;
  }
}

TEST(GameStatusMetrics, ShrinkWithTheScaleToTheirFloorsAndNeverGrow) {
  // The turn text is 16 times the scale, kept between 10 and 16: 0.8 gives 12.8, 0.5 would give 8
  // and is raised to 10, and 2.0 stays at 16.
  EXPECT_EQ(GameStatusMetrics::at(0.5).turnText, 10);
  EXPECT_EQ(GameStatusMetrics::at(0.5).phaseChipPaddingX, 6);
  EXPECT_EQ(GameStatusMetrics::at(0.8).turnText, 12.8);
  EXPECT_EQ(GameStatusMetrics::at(2.0).turnText, 16);
  const ZephynPhaseIndicatorMetrics floor = ZephynPhaseIndicatorMetrics::at(0.25);
  EXPECT_EQ(floor.paddingX, 4);
  EXPECT_EQ(floor.paddingY, 2);
  EXPECT_EQ(floor.symbolSize, 12);
  EXPECT_EQ(floor.gap, 4);
  EXPECT_EQ(floor.labelSize, 8);
  EXPECT_EQ(floor.labelSpacing, 0.5);
}

TEST_F(GameStatusPanelTest, TheBarFlashesOnlyWhenALaterUpdateChangesTheHalf) {
  ZephynPhaseIndicator bar(frames, /*isSun=*/false, 1.0);
  bar.setHalf(false, 1.0);  // the first update: nothing to compare with
  EXPECT_EQ(bar.flashOpacity(), 0);
  bar.setHalf(false, 1.0);
  EXPECT_EQ(bar.flashOpacity(), 0) << "no change, no flash";

  bar.setHalf(true, 1.0);
  EXPECT_EQ(bar.accentColor(), QColor::fromRgba(material::kAmber));
  // One millisecond in, the flash is about at its peak of 0.7. At 301 ms it has fallen below half
  // of that, and by 601 ms it has ended.
  scheduler.advanceBy(1);
  EXPECT_NEAR(bar.flashOpacity(), 0.7, 0.02);
  scheduler.advanceBy(300);
  EXPECT_GT(bar.flashOpacity(), 0);
  EXPECT_LT(bar.flashOpacity(), 0.35);
  scheduler.advanceBy(300);
  EXPECT_EQ(bar.flashOpacity(), 0);
  EXPECT_FALSE(bar.isFlashing());

  bar.setHalf(false, 1.0);
  EXPECT_EQ(bar.accentColor(), QColor::fromRgba(material::kBlue300));
  EXPECT_EQ(bar.deepColor(), QColor::fromRgba(material::kIndigo900));
  EXPECT_TRUE(bar.isFlashing());

  // A panel built in the Moon shows it without a flash.
  state->turnNumber = 4;
  EXPECT_FALSE(panel().phaseIndicator()->isFlashing());
}

// --- The spectator's vision toggle ----------------------------------------------------------------------

class SpectatorVisionToggleTest : public test::ScreenFixture {
 protected:
  SpectatorVisionToggleTest()
      : match(scheduler, 7,
              test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                       unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit")})),
        gameplay(
            match.gameManager(), [this] { ++notifications; }, false, Player::player1) {}

  // Declared before gameplay, which is built from this match's game manager and so needs it to
  // exist first.
  test::ScreenMatch match;
  MatchGameplayState gameplay;
  int notifications = 0;
};

TEST_F(SpectatorVisionToggleTest, OutsideSpectatorModeItTakesNoRoomInItsHostsColumn) {
  // A vision is already chosen, so the toggle is hidden because spectator mode is off and not for
  // want of a choice.
  gameplay.visionMode = SpectatorVisionMode::player2Vision;
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* above = new QWidget;
  above->setFixedHeight(20);
  auto* toggle = new SpectatorVisionToggle(gameplay);
  auto* below = new QWidget;
  below->setFixedHeight(20);
  column->addWidget(above);
  column->addWidget(toggle);
  column->addWidget(below);
  // Takes up the spare height, so the widgets sit at the top and the gaps between them are exact.
  column->addStretch(1);
  host.resize(200, 200);
  ASSERT_TRUE(test::showExposed(host));
  EXPECT_FALSE(toggle->isVisible());
  // geometry().bottom() is y + height - 1, hence the + 1: 19 + 1 + 10 = 30. A hidden toggle that
  // kept its place would cost a second spacing of 10.
  EXPECT_EQ(below->y(), above->geometry().bottom() + 1 + 10) << "one spacing between its neighbours, as without it";

  gameplay.enableSpectatorMode();
  // refresh() makes the toggle read the changed mode, and processEvents() lets the layout move the
  // widgets before they are measured.
  toggle->refresh();
  QApplication::processEvents();
  EXPECT_TRUE(toggle->isVisible());
  EXPECT_GT(toggle->height(), 0);
  EXPECT_EQ(below->y(), toggle->geometry().bottom() + 1 + 10);

  gameplay.spectatorMode = false;
  toggle->refresh();
  QApplication::processEvents();
  EXPECT_FALSE(toggle->isVisible());
  EXPECT_EQ(below->y(), above->geometry().bottom() + 1 + 10);
}

TEST_F(SpectatorVisionToggleTest, AllIsChosenFirstAndEachTapSetsItsVision) {
  // Starting from player 2's vision shows that enableSpectatorMode() puts it back to showing
  // everything.
  gameplay.visionMode = SpectatorVisionMode::player2Vision;
  SpectatorVisionToggle toggle(gameplay);
  EXPECT_EQ(toggle.sizeHint(), QSize(0, 0));
  EXPECT_TRUE(toggle.isHidden());

  gameplay.enableSpectatorMode();
  toggle.refresh();
  // The size hint was empty while the toggle was hidden, so it is taken after refresh() to give
  // the buttons room.
  toggle.resize(toggle.sizeHint());
  ASSERT_TRUE(test::showExposed(toggle));
  EXPECT_TRUE(toggle.buttons()[0]->isSelected()) << "a spectated match starts with everything shown";
  EXPECT_FALSE(toggle.buttons()[1]->isSelected());
  EXPECT_FALSE(toggle.buttons()[2]->isSelected());
  EXPECT_EQ(toggle.buttons()[0]->fillColor(), QColor::fromRgba(material::kGreen700));

  // Enabling spectator mode may have notified already, so the click is measured against the count
  // at this point.
  const int before = notifications;
  QTest::mouseClick(toggle.buttons()[2], Qt::LeftButton);
  EXPECT_EQ(gameplay.visionMode, SpectatorVisionMode::player2Vision);
  EXPECT_EQ(gameplay.actionLog->viewerPerspective(), Player::player2);
  EXPECT_GT(notifications, before);
  toggle.refresh();
  EXPECT_TRUE(toggle.buttons()[2]->isSelected());
  EXPECT_FALSE(toggle.buttons()[0]->isSelected());
  EXPECT_EQ(toggle.buttons()[2]->fillColor(), QColor::fromRgba(material::kRed700));
  EXPECT_EQ(toggle.buttons()[0]->fillColor(), QColor::fromRgba(material::kGrey800));

  // Chosen again: the same mode once more.
  QTest::mouseClick(toggle.buttons()[2], Qt::LeftButton);
  EXPECT_EQ(gameplay.visionMode, SpectatorVisionMode::player2Vision);
  QTest::mouseClick(toggle.buttons()[0], Qt::LeftButton);
  EXPECT_EQ(gameplay.visionMode, SpectatorVisionMode::showAll);
  // With everything shown the log follows no single player, so its perspective is empty.
  EXPECT_EQ(gameplay.actionLog->viewerPerspective(), std::nullopt);
}

}  // namespace
}  // namespace zv
