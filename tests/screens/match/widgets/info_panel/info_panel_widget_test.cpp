/*
 * Tests the order of rules that picks what the info panel shows, then the widget that shows it.
 * The first suite writes the selection and the match state directly and asks chooseInfoPanelView()
 * for its choice, with no widget involved. The second builds an InfoPanelWidget over the same
 * state and compares view pointers, build counts and scroll values before and after refresh(). The
 * fixture's gameplay callback only counts notifications, so a test that changes the selection has
 * to call refresh() itself, except where the screen body or a test's own callback does it.
 */
#include "screens/match/widgets/info_panel/info_panel_widget.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"
#include "screens/match/widgets/info_panel/info_panel_scaling.h"
#include "screens/match/widgets/info_panel/unit_panels.h"
#include "screens/match/widgets/unified_game_screen_body.h"

namespace zv {
namespace {

// A match in the main phase with one candidate for each rule: a castle card, hand cards and a
// knight on the board. The selection starts out empty, and each test sets the parts it needs.
class InfoPanelChoiceTest : public test::InfoPanelFixture {
 protected:
  InfoPanelChoiceTest() {
    match.toPhase(GamePhase::mainPhase, 2);
    match.state().player1.castleCard = test::castleCard("Sun Keep");
    // With these two added, hand indexes 0 and 1 are valid in each test.
    hand().push_back(test::unitCard("Hand Recruit"));
    hand().push_back(test::unitCard("Hand Archer"));
    unit = match.placeUnit(test::unitCard("Board Knight"), Player::player1, {10, 7});
  }

  // Hands out the live hand by reference, so pushes and size checks work on the match's own state.
  std::vector<CardRef>& hand() { return match.state().player1.hand; }

  // Writes the phase and the step directly instead of playing through set-up, so the hand, the
  // castle card and the knight stay as the constructor left them. Both values are needed, because
  // the step counts only while the phase is setup.
  void toSetup(SetupSubPhase step) {
    match.state().phase = GamePhase::setup;
    match.gameManager().setupExecutor->setupSubPhase = step;
  }

  // Everything selected at once, as the mutators never leave it but the rules must order it.
  void selectEverything() {
    // This is the knight's cell. Each of the four sources here could give a view by itself, so the
    // result shows which one ranks highest.
    gameplay.selectedPosition = Position{10, 7};
    gameplay.selectedHandIndex = 1;
    gameplay.viewingCard = test::unitCard("Viewed Card");
    gameplay.viewingCardOwnerName = "Bob";
    gameplay.selectedTilePosition = Position{4, 4};
  }

  // The knight at (10, 7). The test keeps this reference, so the unit can still be compared after
  // the board has let go of it.
  UnitRef unit;
};

// The champion prompt stands above all four selections. The label is carried in the choice and
// later fills the panel's banner.
TEST_F(InfoPanelChoiceTest, PlacingTheChampionShowsItsCardWhateverIsSelected) {
  toSetup(SetupSubPhase::placeChampion);
  selectEverything();
  const InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::championPrompt);
  EXPECT_EQ(choice.card, match.state().player1.championCard);
  EXPECT_EQ(choice.label, "Place Your Champion");
}

TEST_F(InfoPanelChoiceTest, PlacingTheCastleShowsItsCardWhenThereIsOne) {
  toSetup(SetupSubPhase::placeCastle);
  selectEverything();
  ASSERT_NE(match.state().player1.castleCard, nullptr);
  const InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::castlePrompt);
  EXPECT_EQ(choice.card, match.state().player1.castleCard);
  EXPECT_EQ(choice.label, "Place Your Castle");

  // The castle prompt needs a card to show. Without one the choice goes on to the usual ranking,
  // where the knight on the selected cell comes first.
  match.state().player1.castleCard = nullptr;
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::ownUnit) << "without a castle card the rules go on";
}

TEST_F(InfoPanelChoiceTest, OtherSetupStepsAndPhasesFollowTheSelection) {
  toSetup(SetupSubPhase::briefing);
  gameplay.selectedHandIndex = 0;
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::handCard);
  match.state().phase = GamePhase::mainPhase;
  // Leaves a placing step behind while the phase is already the main one. A rule that looked at
  // the step alone would show the champion prompt here.
  match.gameManager().setupExecutor->setupSubPhase = SetupSubPhase::placeChampion;
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::handCard) << "the sub-phase counts only in set-up";
}

TEST_F(InfoPanelChoiceTest, TheHumanSideDecidesThePromptsCard) {
  // A second selection state over the same game, played from the other side. The match itself is
  // unchanged, so only the human side can account for the different card.
  MatchGameplayState second(
      match.gameManager(), [] {}, false, Player::player2);
  toSetup(SetupSubPhase::placeChampion);
  EXPECT_EQ(chooseInfoPanelView(second).card, match.state().player2.championCard);
}

TEST_F(InfoPanelChoiceTest, AHandIndexPastTheEndFallsToTheViewingCardThenThePlaceholder) {
  // One past the last card, the smallest index that is out of range. It must count as no hand
  // selection and must not be used to read the hand.
  gameplay.selectedHandIndex = static_cast<int>(hand().size());
  gameplay.viewingCard = test::unitCard("Viewed Card");
  gameplay.viewingCardOwnerName = "Bob";
  gameplay.selectedTilePosition = Position{4, 4};
  InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::viewingCard);
  EXPECT_EQ(choice.card, gameplay.viewingCard);
  EXPECT_EQ(choice.label, "Bob");

  // Taking away one source at a time walks down the rest of the ranking: viewing card, then tile,
  // then the placeholder when nothing is left.
  gameplay.viewingCard = nullptr;
  choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::tile);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(choice.tile, (Position{4, 4}));
  gameplay.selectedTilePosition.reset();
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::placeholder);
}

TEST_F(InfoPanelChoiceTest, TheUnitOnTheSelectedCellBeatsTheHandAndViewingCards) {
  selectEverything();
  InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::ownUnit);
  EXPECT_EQ(choice.unit, unit);
  // The knight still belongs to player 1, so only the flag has changed.
  gameplay.isEnemy = true;
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::enemyUnit)
      << "the flag of the selection decides, not the owner";
}

TEST_F(InfoPanelChoiceTest, AViewingCardKeptBySelectingAUnitGivesWayToIt) {
  gameplay.setViewingCard(test::unitCard("Viewed Card"), std::nullopt);
  gameplay.selectUnit(unit);
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::ownUnit);
  // Selecting a tile gives up the unit but leaves the viewing card in place, so the viewing card
  // comes forward again and covers the tile just chosen.
  gameplay.selectTile({4, 4});
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::viewingCard) << "the viewing card beats the tile";
}

TEST_F(InfoPanelChoiceTest, ACellWhoseUnitLeftCountsAsNoUnit) {
  // The selection stores a cell, and the unit is looked up there each time a view is chosen. Once
  // the unit is removed the lookup finds nothing, and no stale panel remains.
  gameplay.selectUnit(unit);
  ASSERT_TRUE(match.state().removeUnit(unit));
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::placeholder);
}

// The order of steps matters: the copy is remembered while the tower stands, and the tower is
// removed before the choice, so only the memory can supply it. No sees() call comes first, so the
// test relies on (2, 2) being outside player 1's starting vision.
TEST_F(InfoPanelChoiceTest, AnEnemyCellOutOfSightShowsTheRememberedBuildingWhateverStandsThere) {
  UnitRef tower = match.placeUnit(test::unitCard("Watch Tower").structure(), Player::player2, {2, 2});
  rememberBuilding(Player::player1, tower);
  ASSERT_TRUE(match.state().removeUnit(tower));
  // Selects through a copy because the tower is off the board. The enemy flag goes with it and
  // leads to the enemy view.
  gameplay.selectUnit(tower->copyForFog(), true);
  InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::enemyUnit);
  ASSERT_NE(choice.rememberedBuilding, nullptr);
  EXPECT_EQ(choice.rememberedBuilding->card->name, "Watch Tower");

  // With the cell in sight, the real board counts and the memory no longer does. The copy is still
  // stored, but the cell is empty.
  sees(Player::player1, {{2, 2}});
  EXPECT_EQ(chooseInfoPanelView(gameplay).view, InfoPanelView::placeholder) << "in sight the cell is empty";
}

TEST_F(InfoPanelChoiceTest, TheSelectedHandCardBeatsTheViewingCard) {
  gameplay.viewingCard = test::unitCard("Viewed Card");
  gameplay.selectedHandIndex = 1;
  const InfoPanelChoice choice = chooseInfoPanelView(gameplay);
  EXPECT_EQ(choice.view, InfoPanelView::handCard);
  EXPECT_EQ(choice.card, hand()[1]);
}

// --- The frame ------------------------------------------------------------------------------------

class InfoPanelFrame : public InfoPanelChoiceTest {
 protected:
  // Showing the panel and running the pending events delivers the resize and the layout, so sizes
  // and scroll ranges are real when a test reads them. A second call would destroy the first
  // panel.
  InfoPanelWidget& buildPanel(QSize size = {250, 900}) {
    panel = std::make_unique<InfoPanelWidget>(gameplay, nullptr);
    panel->resize(size);
    panel->show();
    QApplication::processEvents();
    return *panel;
  }

  // The panel reads the fixture's gameplay, so it must be gone before the base class runs the
  // scheduler idle and its members are destroyed.
  ~InfoPanelFrame() override { panel.reset(); }

  std::unique_ptr<InfoPanelWidget> panel;
};

TEST_F(InfoPanelFrame, ThePlaceholderAsksForASelectionOnThePanelsGrey) {
  buildPanel();
  ASSERT_EQ(panel->view()->objectName(), QStringLiteral("placeholder"));
  EXPECT_EQ(labelText(*panel->view(), "title"), QStringLiteral("Select a unit or card"));
  EXPECT_EQ(labelText(*panel->view(), "hint"), QStringLiteral("Right-click tile for info"));
  EXPECT_NE(panel->view()->findChild<QLabel*>(QStringLiteral("icon:touch_app")), nullptr);
  // Paints the panel into an image. The sampled point lies near the corner, away from the
  // placeholder's texts and icon.
  const QImage image = test::renderWidget(*panel);
  EXPECT_EQ(image.pixelColor(3, 3).rgba(), InfoPanelWidget::kBackground);
  EXPECT_EQ(panel->view()->geometry(), panel->rect()) << "the view fills the panel";
}

struct WidgetFrameScaleCase {
  std::string name;
  QSize size;
  double expected;
  friend void PrintTo(const WidgetFrameScaleCase& c, std::ostream* out) { *out << c.name; }
};

// The frame fixture is already a GoogleTest class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class InfoPanelFrameScale : public InfoPanelFrame, public ::testing::WithParamInterface<WidgetFrameScaleCase> {};

// Checks both ends of the path: the scale the panel worked out from its size, and the one a view
// finds by looking upwards. For 225 by 810 both ratios are 0.9; for 200 by 1000 the width gives
// 0.8, which is raised to 0.85.
TEST_P(InfoPanelFrameScale, TheViewGetsTheScaleOfThePanelsSize) {
  buildPanel(GetParam().size);
  EXPECT_DOUBLE_EQ(panel->scale(), GetParam().expected);
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleOf(panel->view()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InfoPanelFrameScale,
                         ::testing::Values(WidgetFrameScaleCase{"Narrow", {200, 1000}, 0.85},
                                           WidgetFrameScaleCase{"Middle", {225, 810}, 0.9},
                                           WidgetFrameScaleCase{"Large", {300, 1200}, 1.0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(InfoPanelFrame, ShowsTheSelectedCardAndFollowsTheSelection) {
  buildPanel();
  gameplay.selectCard(0);
  // The selection has changed, but the panel reads it again only here.
  panel->refresh();
  auto* hand = qobject_cast<HandCardPanel*>(panel->view());
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->card(), this->hand()[0]);

  // A selected hand card would outrank the viewing card, so the new view also shows that
  // setViewingCard() gave up the hand selection.
  gameplay.setViewingCard(test::unitCard("Viewed Card"), "Bob");
  panel->refresh();
  auto* viewed = qobject_cast<ViewingCardPanel*>(panel->view());
  ASSERT_NE(viewed, nullptr);
  EXPECT_EQ(labelText(*viewed->findChild<QWidget*>(QStringLiteral("ownerBanner")), "text"),
            QStringLiteral("Bob's Card"));
}

TEST_F(InfoPanelFrame, ASetupPromptShowsTheCardUnderItsRedBanner) {
  // Comes before the panel is built, so the very first view is already the prompt and no refresh
  // is needed.
  toSetup(SetupSubPhase::placeChampion);
  buildPanel();
  auto* viewed = qobject_cast<ViewingCardPanel*>(panel->view());
  ASSERT_NE(viewed, nullptr);
  EXPECT_EQ(viewed->card(), match.state().player1.championCard);
  const auto* banner = viewed->findChild<QWidget*>(QStringLiteral("ownerBanner"));
  const auto* text = banner->findChild<QLabel*>(QStringLiteral("text"));
  // A prompt shares the viewing panel and passes its label where an owner's name would stand, so
  // the banner adds the same ending to it.
  EXPECT_EQ(text->text(), QStringLiteral("Place Your Champion's Card"));
  EXPECT_EQ(text->palette().color(QPalette::WindowText).rgba(), ViewingCardPanel::kOtherBanner);
}

TEST_F(InfoPanelFrame, AnUnchangedSelectionKeepsTheViewAndItsScrollPosition) {
  gameplay.selectCard(0);
  buildPanel({250, 200});  // lower than the card's rows, so the view scrolls
  auto* hand = qobject_cast<HandCardPanel*>(panel->view());
  ASSERT_NE(hand, nullptr);
  const int builds = panel->scaling()->buildCount();
  QScrollBar* bar = hand->scrollable()->verticalScrollBar();
  // With a range of 0 the bar would rest at its maximum whatever happened, and the later scroll
  // check would prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());

  gameplay.setHoveredCardIndex(1);  // a notification that changes nothing the panel shows
  panel->refresh();
  EXPECT_EQ(panel->view(), hand);
  EXPECT_EQ(panel->scaling()->buildCount(), builds);
  EXPECT_EQ(bar->value(), bar->maximum());

  gameplay.selectCard(1);
  panel->refresh();
  // The old view is freed only by a deferred delete, so it still exists here and the new one
  // cannot have taken its address.
  EXPECT_NE(panel->view(), hand);
  EXPECT_EQ(panel->scaling()->buildCount(), builds + 1);
}

// At 260 by 950 the ratios are 1.04 and about 1.06, and both are held at 1, the scale it had
// before. At 225 wide the ratio drops to 0.9, and the resize alone builds the view once more,
// without a refresh.
TEST_F(InfoPanelFrame, ANewScaleRebuildsTheViewAndAnEqualOneDoesNot) {
  gameplay.selectCard(0);
  buildPanel({250, 900});
  const int builds = panel->scaling()->buildCount();
  panel->resize(260, 950);  // still full size
  QApplication::processEvents();
  EXPECT_EQ(panel->scaling()->buildCount(), builds);
  panel->resize(225, 950);
  QApplication::processEvents();
  EXPECT_EQ(panel->scaling()->buildCount(), builds + 1);
  EXPECT_DOUBLE_EQ(InfoPanelScaling::scaleOf(panel->view()), 0.9);
}

// Here the panel sits in the real screen body, which refreshes it, so the test makes no refresh()
// call.
TEST_F(InfoPanelFrame, InTheScreenBodyItFollowsTheControllersNotifications) {
  UnifiedGameScreenBody body(match, frames, settings, {}, {});
  body.resize(1280, 800);
  body.show();
  InfoPanelWidget* installed = InfoPanelWidget::install(body, gameplay);
  QApplication::processEvents();
  EXPECT_EQ(body.regionFrame(MatchRegion::infoPanel)->content(), installed);
  EXPECT_EQ(installed->choice().view, InfoPanelView::placeholder);
  // The frame has a border on both sides, so its width counts twice in each direction.
  const int border = 2 * MatchRegionFrame::kBorderWidth;
  const MatchRegionFrame* frame = body.regionFrame(MatchRegion::infoPanel);
  // Makes sure the size check below really covers the inset; at 0 it would pass for a panel that
  // ignored it.
  EXPECT_GT(frame->contentTopInset(), 0) << "the layout settings button stands over the region's corner";
  EXPECT_EQ(installed->size(), frame->size() - QSize(border, border + frame->contentTopInset()))
      << "the panel fills its region inside the frame, below the layout settings button";

  gameplay.selectCard(0);
  EXPECT_EQ(installed->choice().view, InfoPanelView::placeholder) << "read again only at the notification";
  // The fixture's gameplay callback does not reach the screen. The match's own notification does,
  // and one frame is run before the panel is read again.
  match.notify();
  runFrames(1);
  EXPECT_EQ(installed->choice().view, InfoPanelView::handCard);
  EXPECT_NE(qobject_cast<HandCardPanel*>(installed->view()), nullptr);
}

TEST_F(InfoPanelFrame, ShowsTheUnitAndTilePanels) {
  buildPanel();
  gameplay.selectUnit(unit);
  panel->refresh();
  EXPECT_EQ(panel->view()->objectName(), QStringLiteral("ownUnitPanel"));
  // The same unit with the enemy flag set, so the panel's kind changes while the unit and its cell
  // do not.
  gameplay.selectUnit(unit, true);
  panel->refresh();
  EXPECT_EQ(panel->view()->objectName(), QStringLiteral("enemyUnitPanel"));
  gameplay.selectTile({6, 6});
  panel->refresh();
  EXPECT_EQ(panel->view()->objectName(), QStringLiteral("tilePanel"));
}

TEST_F(InfoPanelFrame, AUnitViewFollowsTheMatchAndKeepsItsScrollPosition) {
  unit->statuses = {"Stealthed", "berserk", "flying"};
  gameplay.selectUnit(unit);
  buildPanel({250, 200});  // lower than the unit's rows, so the view scrolls
  QWidget* first = panel->view();
  auto* area = first->findChild<InfoPanelScrollable*>();
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  // A scroll bar limits a value to its range, so the range must reach past 40 for the position to
  // be kept as set.
  ASSERT_GT(bar->maximum(), 40);
  bar->setValue(40);

  gameplay.setHoveredCardIndex(0);  // nothing the panel shows
  panel->refresh();
  EXPECT_EQ(panel->view(), first);

  // Written straight into the unit, with the selection untouched. The refresh has to notice the
  // change in what is shown, not just a different cell.
  unit->hp = 3;
  panel->refresh();
  ASSERT_NE(panel->view(), first) << "built again for the new hit points";
  // The new view's rows get their layout here. Before that its scroll range may be too short to
  // hold the old position.
  QApplication::processEvents();
  EXPECT_EQ(labelText(*panel->view()->findChild<QWidget*>(QStringLiteral("statHP")), "value"), QStringLiteral("3/10"));
  EXPECT_EQ(panel->view()->findChild<InfoPanelScrollable*>()->verticalScrollBar()->value(), 40);

  gameplay.selectTile({6, 6});
  panel->refresh();
  QApplication::processEvents();
  EXPECT_EQ(panel->view()->findChild<InfoPanelScrollable*>()->verticalScrollBar()->value(), 0)
      << "another subject starts at the top";
}

TEST_F(InfoPanelFrame, TappingTheTilesUnitStripOpensTheUnitInPlaceOfTheTile) {
  // The panel follows the selection at once, as the screen body does at each notification, so the
  // strip's own tap replaces the view it stands in.
  InfoPanelWidget* shown = nullptr;
  // The callback holds a reference to the pointer because the panel needs this state first and
  // cannot exist yet. The pointer must be set before anything notifies.
  MatchGameplayState following(
      match.gameManager(), [&shown] { shown->refresh(); }, false);
  // Set as a field, which notifies nobody. A mutator would call the callback while the pointer is
  // still null.
  following.selectedTilePosition = Position{10, 7};
  InfoPanelWidget frame(following, nullptr);
  shown = &frame;
  frame.resize(250, 900);
  frame.show();
  QApplication::processEvents();
  ASSERT_EQ(frame.view()->objectName(), QStringLiteral("tilePanel"));
  // Becomes null by itself when the view is destroyed, so the test can ask about it afterwards
  // without touching freed memory.
  QPointer<QWidget> tileView = frame.view();
  // The click selects the unit, the callback refreshes, and the view is replaced while its own
  // child is still handling the mouse event. The old view therefore has to outlive the click.
  QTest::mouseClick(frame.view()->findChild<QWidget*>(QStringLiteral("tileUnitPreview")), Qt::LeftButton);
  EXPECT_EQ(frame.view()->objectName(), QStringLiteral("ownUnitPanel"));
  QApplication::processEvents();
  // processEvents() leaves deferred deletes queued when no event loop runs, so they are sent by
  // hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(tileView.isNull()) << "the tile's view went once the tap had returned";
}

TEST_F(InfoPanelFrame, ChangesNothingInTheSelection) {
  gameplay.selectCard(1);
  gameplay.viewingCard = test::unitCard("Viewed Card");
  // Counted after the selection is set, so just the notifications from building and refreshing the
  // panel would show. A panel that notified from its own refresh could set itself off again.
  const int before = notifications;
  buildPanel();
  panel->refresh();
  EXPECT_EQ(notifications, before);
  EXPECT_EQ(gameplay.selectedHandIndex, 1);
  EXPECT_NE(gameplay.viewingCard, nullptr);
}

}  // namespace
}  // namespace zv
