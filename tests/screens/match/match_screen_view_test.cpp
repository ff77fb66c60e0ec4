/*
 * Drives the whole match screen with synthetic mouse clicks over a real controller and checks the
 * outcome in the widgets, the controller's state and the engine. The fixture initialises the match
 * in its constructor, and a test then calls build() to put a view over it; the helpers that
 * advance to the mulligan or click use that view, so they come after build(). Time is virtual:
 * timers move when a test advances the scheduler, and Qt's events are pumped separately, so most
 * steps do both before they check anything. The engine and the view share one controller, which
 * lets a test change the match directly and look for the result on screen.
 */
#include "screens/match/match_screen_view.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/animation_config.h"
#include "core/async/wait.h"
#include "game/card_activation.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/card_activation_announcement.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/hand_area_widget.h"
#include "screens/match/widgets/info_panel/info_panel_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/match/widgets/player_info_card.h"
#include "screens/match/widgets/player_panel_column.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/player_portrait_frame.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

// Builds the card pool the match is initialised with: 25 plain units with ids unit_0 to unit_24,
// two heroes, one castle and one relic, 29 cards in all.
std::vector<CardRef> matchViewCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i)
    cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)).hp(4).move(2));
  for (const char* name : {"Alder", "Birch"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(12).move(3));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  // The relic starts from the unit builder, so the hook has to change its type and drop the stats
  // that builder gives it.
  cards.push_back(unitCard("Orb").id("relic_orb").card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  }));
  return cards;
}

// A seeded match of a person against the computer, initialised on virtual time, with the whole
// match screen over it at 1280 × 800.
class MatchScreenViewTest : public test::ScreenFixture {
 protected:
  // The portrait effects' shared instance is given this fixture's scheduler before any view
  // exists, so its timing follows the same virtual clock as the match. The random seed is set
  // before initialize() runs, so that the match is set up from it.
  MatchScreenViewTest() {
    PlayerPortraitVfxController::configureInstance(scheduler);
    GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
    config.customMap = true;
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()}});
    controller->randomSeed = 7;
    runToCompletion(scheduler, controller->initialize(matchViewCatalogue()));
    EXPECT_FALSE(controller->errorMessage);
  }

  // Order matters here: the view goes first because it was built over the controller, then the
  // controller is disposed, and the scheduler is drained while the controller object still exists,
  // since members are destroyed only after this body. The shared instances are reset last, so the
  // next test doesn't inherit settings or a scheduler that has gone.
  ~MatchScreenViewTest() override {
    view.reset();
    controller->dispose();
    scheduler.runUntilIdle();
    AnimationConfig::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // Replaces the current view. The new one is constructed before the assignment drops the old one,
  // so a test that builds twice resets `view` in between to avoid having two screens over one
  // controller.
  MatchScreenView& build(QSize size = {1280, 800}) {
    view =
        std::make_unique<MatchScreenView>(*controller, MatchScreenViewServices{frames, settings}, ActionPanelBuilder{});
    view->resize(size);
    EXPECT_TRUE(test::showExposed(*view));
    QApplication::processEvents();
    return *view;
  }

  // Moves virtual time in slices of at most one frame and pumps Qt's events after each, so that
  // frames are handled one by one instead of in a single jump. The last slice takes the remainder:
  // with a 16 ms frame, 100 ms would go as six slices of 16 and one of 4. Zero or less does
  // nothing.
  void advance(std::int64_t ms) {
    while (ms > 0) {
      const std::int64_t step = std::min<std::int64_t>(ms, FrameTicker::kFrameIntervalMs);
      scheduler.advanceBy(step);
      QApplication::processEvents();
      ms -= step;
    }
  }

  // Runs until the intro has gone and the mulligan banner stands.
  void pastTheIntro() {
    // The bound of 1000 steps, 100 s of virtual time, keeps a banner that never appears from
    // hanging the test.
    for (int i = 0; i < 1000 && view->body().layerWidget(MatchLayer::mulliganBanner) == nullptr; ++i) advance(100);
  }

  // Clicks the centre of a cell, then runs the work the click queued on the scheduler and Qt's own
  // events, without advancing the clock. A failed ASSERT returns from this helper only; the
  // calling test carries on.
  void clickCell(const Position& at) {
    BoardCell* cell = view->board()->grid()->cellAt(at);
    ASSERT_NE(cell, nullptr) << at;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }

  // The button is looked up as a rectangle inside the banner, not as a child widget, so the click
  // goes to the banner itself at that rectangle's centre. The cast gives null both for an empty
  // layer and for a widget of another kind, and either one fails the first ASSERT.
  void pressBanner(MatchLayer layer, std::string_view button) {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view->body().layerWidget(layer));
    ASSERT_NE(banner, nullptr);
    const std::optional<MatchBannerWidget::Button> found = banner->button(button);
    ASSERT_TRUE(found);
    const QPoint at = found->rect.center().toPoint();
    QTest::mouseClick(banner, Qt::LeftButton, {}, at);
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }

  GameManager& engine() { return *controller->gameManager; }

  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<MatchScreenView> view;
};

TEST_F(MatchScreenViewTest, TheRegionsHoldTheirPartsOverTheController) {
  build();
  UnifiedGameScreenBody& body = view->body();
  EXPECT_EQ(body.geometry(), view->rect());
  EXPECT_EQ(body.regionFrame(MatchRegion::gameBoard)->content(), view->board());
  EXPECT_EQ(body.regionFrame(MatchRegion::infoPanel)->content(), view->infoPanel());
  EXPECT_EQ(body.regionFrame(MatchRegion::handArea)->content(), view->hand());
  EXPECT_EQ(body.regionFrame(MatchRegion::playerPanel)->content(), view->playerPanel());
  ASSERT_NE(view->board()->grid(), nullptr);
  EXPECT_EQ(view->hand()->cardCount(), static_cast<int>(engine().gameState->player1.hand.size()));
  EXPECT_NE(view->playerPanel()->infoCard(Player::player2), nullptr);
  // The view follows its size.
  view->resize(1600, 900);
  QApplication::processEvents();
  EXPECT_EQ(body.geometry(), QRect(0, 0, 1600, 900));
}

// In the smallest window the game supports and in a full-HD one, each side's portrait writes its
// player's name, and every other text of the frame, in 11 px or more, a computer opponent's
// title included; a name too long for the frame is cut short there and reads whole under the
// pointer.
TEST_F(MatchScreenViewTest, EachPortraitNamesItsPlayerInElevenPixelsOrMoreFrom1280By720) {
  const std::string longName = "Alexandrina of the Northern Marches";
  // Set before the view is built, so the portraits have the long name from their first frame.
  engine().gameState->player1.name = longName;
  for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)}) {
    build(window);
    advance(100);
    for (const Player side : {Player::player1, Player::player2}) {
      SCOPED_TRACE(testing::Message() << window.width() << " " << kPlayerTable.name(side));
      const PlayerInfoCard* card = view->playerPanel()->infoCard(side);
      ASSERT_NE(card, nullptr);
      const PlayerPortraitFrame* frame = card->portraitFrame();
      ASSERT_TRUE(frame != nullptr && frame->isVisible()) << "the card is " << card->height() << " px high";
      const PlayerPortraitFrameLook& look = frame->look();
      EXPECT_TRUE(look.showName) << "the portrait is " << look.height << " px high";
      EXPECT_GE(PlayerPortraitFramePainter::namePixelSize(look), 11);
      EXPECT_GE(PlayerPortraitFramePainter::smallestTextPixelSize(look), 11) << "title, turn badge and side label";
      // The whole name under the pointer: the person's, or the computer opponent's own.
      EXPECT_EQ(card->toolTip(), PlayerPortraitFramePainter::nameOf(look));
      // Only the person's name was chosen by this test, so only that side is compared with a fixed
      // text.
      if (side == Player::player1) {
        EXPECT_EQ(card->toolTip(), QString::fromStdString(longName));
      }
    }
    view.reset();
  }
}

// The layout settings' aspect lock keeps the board's cells square; unlocked, the board width and
// height percents shape them, and each change reaches the board at once.
TEST_F(MatchScreenViewTest, TheBoardKeepsTheCellShapeTheLayoutSettingsAskFor) {
  build();
  // Fetches the geometry afresh on each call, so every check sees the current cells. No events are
  // pumped between a setter and its check: the new shape must be in place when the setter returns.
  const auto shape = [&] {
    const BoardGeometry& cells = view->board()->boardGeometry();
    return cells.cellWidth / cells.cellHeight;
  };
  ASSERT_TRUE(settings.lockAspectRatio());
  EXPECT_NEAR(shape(), 1.0, 0.01);
  settings.setLockAspectRatio(false);
  settings.setBoardHeightPercent(75);
  EXPECT_NEAR(shape(), settings.boardWidthPercent() / 75, 0.01);
  settings.setLockAspectRatio(true);
  EXPECT_NEAR(shape(), 1.0, 0.01);
}

// Follows the person's answers through the phases: keeping the hand moves mulligan to setup, and
// there the champion must be placed before the castle is asked for.
TEST_F(MatchScreenViewTest, TheMulliganAndTheSetUpAreAnsweredOnTheScreen) {
  build();
  pastTheIntro();
  ASSERT_EQ(engine().gameState->phase, GamePhase::mulligan);

  pressBanner(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand);
  ASSERT_EQ(engine().gameState->phase, GamePhase::setup);
  advance(100);
  ASSERT_EQ(engine().setupSubPhase(), SetupSubPhase::placeChampion);
  clickCell(engine().getValidChampionPositions().front());
  ASSERT_EQ(engine().setupSubPhase(), SetupSubPhase::placeCastle);
  clickCell(engine().getValidCastlePositions().front());
  int placed = 0;
  // Adds one for each piece of the person's that isn't an ordinary unit, so the champion and the
  // castle give 2; the opponent's pieces don't count.
  for (const UnitRef& unit : engine().gameState->allUnits())
    placed += unit->owner == Player::player1 && unit->category != UnitCategory::unit;
  EXPECT_EQ(placed, 2);
}

TEST_F(MatchScreenViewTest, ASecondaryTapSelectsTheTileAndTheInfoPanelShowsIt) {
  build();
  pastTheIntro();
  const Position at{7, 7};
  BoardCell* cell = view->board()->grid()->cellAt(at);
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(controller->state->selectedTilePosition, at);
}

TEST_F(MatchScreenViewTest, TheComputersActivationEndsItsDisplayWithTheOverlay) {
  build();
  pastTheIntro();
  const CardRef card = unitCard("Flare").id("spell_flare").card([](CardModel& model) {
    model.type = "spell";
    model.stats.reset();
  });
  // Started straight on the engine for the second player, so the test needn't wait for the
  // computer to choose a card.
  engine().activationManager->startActivation(Player::player2, card, CardActivationType::spell, {});
  QApplication::processEvents();
  advance(FrameTicker::kFrameIntervalMs);
  ASSERT_TRUE(controller->showActivationOverlay);
  auto* overlay = dynamic_cast<CardActivationAnnouncement*>(view->body().layerWidget(MatchLayer::cardActivation));
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(engine().activationManager->hasOpenDisplay());
  // The overlay's own end, well before the engine's five seconds, releases the computer's wait.
  advance(overlay->durationMs() + 2 * FrameTicker::kFrameIntervalMs);
  EXPECT_FALSE(engine().activationManager->hasOpenDisplay());
}

TEST_F(MatchScreenViewTest, AnOverlayReplacedByTheNextActivationLeavesTheNextOnesDisplayOpen) {
  build();
  pastTheIntro();
  const auto spell = [](const std::string& name) -> CardRef {
    return unitCard(name).id("spell_" + name).card([](CardModel& model) {
      model.type = "spell";
      model.stats.reset();
    });
  };
  CardActivationManager& activations = *engine().activationManager;
  activations.startActivation(Player::player2, spell("first"), CardActivationType::spell, {});
  // Started while the first is still current, so it becomes the current activation only once the
  // first has resolved.
  activations.startActivation(Player::player2, spell("second"), CardActivationType::spell, {});
  QApplication::processEvents();
  advance(FrameTicker::kFrameIntervalMs);
  auto* first = dynamic_cast<CardActivationAnnouncement*>(view->body().layerWidget(MatchLayer::cardActivation));
  ASSERT_NE(first, nullptr);
  // The first resolves at once: its overlay goes, and the second's display stays open.
  engine().resolveCurrentActivation();
  // Pumps events without advancing the clock, so no timer's expiry can account for the state
  // checked next.
  QApplication::processEvents();
  ASSERT_TRUE(controller->currentActivation);
  EXPECT_EQ(controller->currentActivation->card->name, "second");
  EXPECT_TRUE(activations.hasOpenDisplay());
}

}  // namespace
}  // namespace zv
