/*
 * Drives the hand strip through direct calls and mouse events, then checks the flags, looks,
 * geometry and callbacks that result. The fixture puts the strip alone in a window: the gameplay
 * state's notification callback refreshes it, and work put off until after a frame waits in a
 * queue that drawFrame runs. Double taps and held arrows run on the fixture's scheduler, which a
 * test advances by hand. A change made straight to the match state sends no notification, so such
 * tests call refresh themselves. The last test installs the widget in the screen body instead and
 * follows its notifications and frames.
 */
#include "screens/match/widgets/hand_area_widget.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "support/match_screen_fixture.h"
#include "support/paint_events.h"
#include "widgets/card_detail_dialog.h"
#include "widgets/game_card_preview.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/selected_glow.h"

namespace zv {
namespace {

using test::unitCard;

// A spell whose first effect aims at `target`.
CardRef spellAt(const std::string& target, int cost = 1) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = "deal_damage";
  // The target word is what the playability test varies; trigger and effect stay the same for
  // every spell built here.
  effect.target = target;
  return unitCard("Spell at " + target)
      .cost(cost)
      .card([](CardModel& card) {
        card.type = "spell";
        // Drops whatever stats the unit builder supplied, so the card no longer carries a unit's
        // numbers.
        card.stats.reset();
      })
      .effect(effect);
}

// Owns the gameplay state, the window and the strip separately. The strip is also a Qt child of
// the window, so both the window and the unique_ptr could delete it; that is why the order of
// release matters wherever these members are reset.
class HandAreaTest : public test::MatchScreenFixture {
 protected:
  HandAreaTest() { match.toPhase(GamePhase::mainPhase, 1); }
  ~HandAreaTest() override {
    // The strip goes first: a window deleted earlier would take its child along, and the pointer
    // in hand would then be deleted a second time. The gameplay state goes last because the strip
    // was built on a reference to it.
    hand.reset();
    window.reset();
    gameplay.reset();
  }

  PlayerState& alice() { return match.state().player1; }
  PlayerState& bob() { return match.state().player2; }

  // The hand strip alone in a window of that size.
  HandAreaWidget& build(QSize size = {900, 140}, bool storyMode = false) {
    hand.reset();
    window.reset();
    // The old state may be replaced only now that the strip built on it is gone. With that order
    // kept, a test can call build several times.
    gameplay = std::make_unique<MatchGameplayState>(
        match.gameManager(),
        [this] {
          ++notifications;
          // From the reset above until the new strip exists, hand is null; a notification in that
          // time is counted but refreshes nothing.
          if (hand) hand->refresh();
        },
        storyMode);
    window = std::make_unique<QWidget>();
    window->resize(size);
    // The callbacks write into fixture members, so what they collected stays readable after the
    // strip has been rebuilt.
    HandAreaInputs inputs{
        .onSelectedElementPositionChanged = [this](const QRect& rect) { reported.push_back(rect); },
        .onConfirmDiscardCostAndCast = [this] { match.recorder.record("confirmDiscardCostAndCast"); },
        .offersDiscard = [this] { return offersDiscard; },
        .afterFrame = [this](std::function<void()> step) { frameSteps.push_back(std::move(step)); },
    };
    hand = std::make_unique<HandAreaWidget>(*gameplay, frames, std::move(inputs), window.get());
    hand->setGeometry(QRect(QPoint(0, 0), size));
    window->show();
    QApplication::processEvents();
    // Runs the steps that building and first showing the strip left in the queue, so they don't
    // mix with those the test causes later.
    drawFrame();
    return *hand;
  }

  // The screen draws its next frame: what waited for it runs.
  void drawFrame() {
    // The queue is emptied before its steps run. A step that queues another one therefore doesn't
    // grow the vector being looped over, and the new step waits for the next drawFrame.
    std::vector<std::function<void()>> steps = std::exchange(frameSteps, {});
    for (const auto& step : steps) step();
  }

  // Starts a scroll and lets it run for the given time without stopping it. With 0 ms only the
  // step made at the press itself is seen; _stopScrolling must end the movement.
  void hold(int direction, std::int64_t ms) {
    hand->_startScrolling(direction);
    scheduler.advanceBy(ms);
  }

  // Finds a dialog by its place among the window's descendants; null means that none has been
  // opened.
  CardDetailDialog* openDetail() const { return window->findChild<CardDetailDialog*>(); }

  std::unique_ptr<MatchGameplayState> gameplay;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<HandAreaWidget> hand;
  std::vector<std::function<void()>> frameSteps;
  std::vector<QRect> reported;
  bool offersDiscard = true;
  int notifications = 0;
};

TEST_F(HandAreaTest, AnEmptyHandSaysWhyAndTheTileSizeFollowsTheHeight) {
  alice().hand.clear();
  match.state().phase = GamePhase::setup;
  build();
  EXPECT_EQ(hand->emptyText(), "Place your King and Castle to begin");
  match.state().phase = GamePhase::mainPhase;
  // The phase was changed in the state directly, so nothing but this call tells the strip about
  // it.
  hand->refresh();
  EXPECT_EQ(hand->emptyText(), "No cards in hand");

  const HandTileSize size = handTileSize(100);
  EXPECT_DOUBLE_EQ(size.height, 100);
  // The width is 0.852 of the height, and the scale fits a card 160 wide: 85.2 / 160 = 0.5325.
  EXPECT_DOUBLE_EQ(size.width, 85.2);
  EXPECT_DOUBLE_EQ(size.scale, 0.5325);
  // Heights have a floor: a request for 40 still yields 55.
  EXPECT_DOUBLE_EQ(handTileSize(40).height, 55);
  // At 150 the ratio alone would give 127.8, but the width is held to 120.
  EXPECT_DOUBLE_EQ(handTileSize(150).width, 120);

  alice().hand = {unitCard("Recruit")};
  build({900, 116});
  ASSERT_NE(hand->preview(0), nullptr);
  // The band of 116 less 8 above and 8 below leaves 100; the width of 85.2 is rounded up to 86
  // whole pixels.
  EXPECT_EQ(hand->preview(0)->size(), QSize(86, 100)) << "100 high inside the 8 px margin";
}

// A taller band (the Card Focus layout gives the hand 35 % of the screen) shows larger cards that
// fill it, in the card's shape, at both window sizes, instead of the same cards in a wider gap.
constexpr double kHandTileAspectForTest = 0.852;

TEST_F(HandAreaTest, TheCardsGrowWithTheirBand) {
  alice().hand = {unitCard("Recruit")};
  struct Case {
    const char* name;
    QSize band;
  };
  // Works only because the bands are listed from low to high: each tile must be strictly taller
  // than the one before, about 99, 156, 235 and 361 pixels.
  double previousHeight = 0;
  for (const Case& each : {Case{"1280x720 balanced", {1078, 115}}, Case{"1920x1080 balanced", {1718, 172}},
                           Case{"1280x720 card focus", {1078, 251}}, Case{"1920x1080 card focus", {1718, 377}}}) {
    SCOPED_TRACE(each.name);
    build(each.band);
    ASSERT_NE(hand->preview(0), nullptr);
    const QSize tile = hand->preview(0)->size();
    EXPECT_NEAR(tile.height(), each.band.height() - 16, 1) << "the band's height inside its 8 px margin";
    EXPECT_GT(tile.height(), previousHeight);
    // Together with the next check this keeps the card's shape while allowing for whole pixels. A
    // tile 361 high must be between 254 and 308 wide.
    EXPECT_LE(tile.width(), std::ceil(kHandTileAspectForTest * tile.height()));
    EXPECT_GE(tile.width(), std::floor(120.0 / 170.0 * tile.height()));
    EXPECT_GE(CardTilePainter::namePixelSize(hand->preview(0)->look()), 11.0) << "the name stays readable";
    previousHeight = tile.height();
  }
}

// On the small tiles of a 1280 x 720 window a long name is cut short at a readable size and reads
// whole under the pointer; a name that fits says nothing more.
TEST_F(HandAreaTest, ANameCutShortReadsWholeUnderThePointer) {
  alice().hand = {unitCard("Queen of Spades, Night Widow of the Long Shadows"), unitCard("Imp")};
  build({1078, 115});
  // Both cards share one band, so only the length of the name can explain why one has a tooltip
  // and the other doesn't.
  EXPECT_EQ(hand->cardBox(0)->toolTip(), QStringLiteral("Queen of Spades, Night Widow of the Long Shadows"));
  EXPECT_EQ(hand->cardBox(1)->toolTip(), QString());
}

TEST_F(HandAreaTest, FirstEffectTargetsDecideWhetherACardIsPlayable) {
  // One unit of the human side on the board and no enemy in sight.
  for (const UnitRef& unit : match.state().getPlayerUnits(Player::player1))
    if (unit->category != UnitCategory::champion) match.state().removeUnit(unit);
  // The champion left on the board is the one possible target for the spells aimed at an ally or
  // at any unit.
  ASSERT_EQ(match.state().getPlayerUnits(Player::player1).size(), 1u);
  match.state().visiblePositions[Player::player1].clear();
  // Each spell costs 1, so flow never decides the result here; only the targets do.
  alice().flow = 10;
  alice().hand = {spellAt("target_enemy"), spellAt("ally_unit"), spellAt("all_visible_enemies"),
                  spellAt("some_new_word"), spellAt("any_unit")};
  build({900, 140}, true);
  EXPECT_FALSE(hand->flagsAt(0).playable);
  EXPECT_FALSE(hand->lookAt(0).glowActive) << "no story glow";
  EXPECT_FALSE(hand->flagsAt(0).showHint);
  EXPECT_TRUE(hand->flagsAt(1).playable);
  EXPECT_FALSE(hand->flagsAt(1).showHint) << "the hint waits for the first affordable card to be playable";
  EXPECT_FALSE(hand->flagsAt(2).playable);
  // A target word the rules don't know doesn't block the card: it counts as playable.
  EXPECT_TRUE(hand->flagsAt(3).playable);
  EXPECT_TRUE(hand->flagsAt(4).playable);

  // An enemy structure in sight is still no target for "all visible enemies".
  const UnitRef wall = match.placeUnit(unitCard("Wall").structure(), Player::player2, {5, 5});
  ASSERT_NE(wall, nullptr);
  // The positions in sight were cleared above, so the wall's own square has to be added before it
  // can count as seen.
  match.state().visiblePositions[Player::player1].insert(wall->position);
  hand->refresh();
  EXPECT_TRUE(hand->flagsAt(0).playable) << "a visible enemy of any kind for a single target";
  EXPECT_FALSE(hand->flagsAt(2).playable);
  EXPECT_TRUE(hand->flagsAt(0).showHint) << "the first affordable card, now playable";
  EXPECT_TRUE(hand->lookAt(0).glowActive) << "the story glow";
  hand->tapCard(3);
  EXPECT_FALSE(hand->flagsAt(0).showHint) << "gone for good after the first ordinary tap";
}

TEST_F(HandAreaTest, ADiscardCostMarksTheChosenCardsRedAndCastsOnTheLastOne) {
  alice().hand = {unitCard("A"), unitCard("B"), unitCard("C"), unitCard("D")};
  build();
  // Card 0 is the one being cast and two others must be given up for it.
  gameplay->startDiscardCostSelection(alice().hand[0], 0, 2);
  EXPECT_TRUE(hand->flagsAt(0).castingWithDiscard);
  EXPECT_EQ(hand->lookAt(0).background, withAlpha(QColor::fromRgba(0xFF424242), 0.7));
  EXPECT_EQ(hand->lookAt(1).glowColor, withAlpha(QColor::fromRgba(0xFFFF5252), 0.6)) << "selectable";

  // Taken after the selection has started, so that only notifications from the tap on the cast
  // card would show.
  const int before = notifications;
  hand->tapCard(0);
  EXPECT_EQ(notifications, before) << "the cast card changes and notifies nothing";
  EXPECT_TRUE(gameplay->selectedDiscardIndices.empty());

  hand->tapCard(2);
  EXPECT_EQ(hand->lookAt(2).accent, QColor::fromRgba(0xFFF44336));
  EXPECT_EQ(hand->lookAt(2).glowColor, QColor::fromRgba(0xFFF44336));
  EXPECT_TRUE(hand->glow(2)->isSelected());
  // One of two cards is chosen, so the cast hasn't been confirmed yet.
  EXPECT_TRUE(match.recorder.calls.empty());
  hand->tapCard(3);
  EXPECT_EQ(match.recorder.calls, (std::vector<std::string>{"confirmDiscardCostAndCast"}));
  // The indices are still there because the callback in this fixture only records its name and
  // doesn't carry out the cast.
  EXPECT_EQ(gameplay->selectedDiscardIndices, (std::vector<int>{2, 3}));
}

TEST_F(HandAreaTest, WhileAUnitWaitsForPlacementTapsDoNothingButADoubleTapOpensTheCard) {
  alice().hand = {unitCard("A"), unitCard("B")};
  build();
  gameplay->awaitingPlacement = true;
  const int before = notifications;
  hand->tapCard(1);
  EXPECT_EQ(notifications, before);
  EXPECT_EQ(gameplay->selectedHandIndex, std::nullopt);
  // A tap that is ignored doesn't use up the hint either.
  EXPECT_FALSE(hand->hintDismissed());

  QTest::mouseDClick(hand->cardBox(1), Qt::LeftButton);
  QApplication::processEvents();
  // Lets the whole double tap interval pass, so a single tap left pending by the first click would
  // have fired before the checks below.
  scheduler.advanceBy(HandAreaWidget::kDoubleTapMs);
  ASSERT_NE(openDetail(), nullptr);
  EXPECT_EQ(openDetail()->card(), alice().hand[1]);
  EXPECT_EQ(gameplay->selectedHandIndex, std::nullopt) << "the double tap is no single tap";
}

TEST_F(HandAreaTest, ATapSelectsReportsTheBoxAfterTheFrameAndASecondTapClearsTheSelection) {
  alice().hand = {unitCard("A"), unitCard("B"), unitCard("C")};
  build();
  QTest::mouseClick(hand->cardBox(1), Qt::LeftButton);
  EXPECT_EQ(gameplay->selectedHandIndex, std::nullopt) << "a single tap waits for a second one";
  scheduler.advanceBy(HandAreaWidget::kDoubleTapMs);
  EXPECT_EQ(gameplay->selectedHandIndex, 1);
  EXPECT_TRUE(hand->hintDismissed());
  EXPECT_EQ(hand->lookAt(1).accent, QColor::fromRgba(0xFFFFEB3B));
  EXPECT_EQ(hand->lookAt(1).glowColor, QColor::fromRgba(SelectedGlow::kDefaultColor));
  EXPECT_TRUE(reported.empty()) << "reported after the frame";
  drawFrame();
  ASSERT_EQ(reported.size(), 1u);
  HandCardBox* box = hand->cardBox(1);
  // The reported rectangle is in the window's coordinates, not in those of the strip or its row.
  EXPECT_EQ(reported[0], QRect(box->mapTo(window.get(), QPoint(0, 0)), box->size()));

  gameplay->viewingCard = alice().hand[2];
  // Calling tapCard acts at once, without the wait that a real click goes through.
  hand->tapCard(1);
  EXPECT_EQ(gameplay->selectedHandIndex, std::nullopt);
  EXPECT_EQ(gameplay->viewingCard, nullptr) << "the info panel's card goes too";

  // On the other side's turn a card is selected but not reported.
  match.state().currentPlayer = Player::player2;
  hand->refresh();
  EXPECT_DOUBLE_EQ(hand->rowOpacity(), 0.6);
  hand->tapCard(0);
  drawFrame();
  EXPECT_EQ(gameplay->selectedHandIndex, 0);
  // Still the one report from the first tap: neither the tap that cleared the selection nor this
  // one on the other side's turn added another.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(HandAreaTest, ASpectatorLooksAtTheShownHandWithoutSelectingOrHovering) {
  alice().hand = {unitCard("Alice's Card")};
  bob().hand = {unitCard("Bob's First"), unitCard("Bob's Second")};
  build();
  gameplay->enableSpectatorMode();
  gameplay->setVisionMode(SpectatorVisionMode::player2Vision);
  EXPECT_EQ(hand->shownPlayer(), Player::player2);
  EXPECT_EQ(hand->cardCount(), 2);
  hand->tapCard(1);
  // For a spectator a tap fills the viewed card and its owner's name, where a player's tap would
  // set the selected index.
  EXPECT_EQ(gameplay->viewingCard, bob().hand[1]);
  EXPECT_EQ(gameplay->viewingCardOwnerName, "Bob");
  EXPECT_EQ(gameplay->selectedHandIndex, std::nullopt);
  hand->hoverCard(1);
  EXPECT_EQ(gameplay->hoveredCardIndex, std::nullopt);

  // Both sides shown: the current player's hand, with no Discard in its detail.
  gameplay->setVisionMode(SpectatorVisionMode::showAll);
  EXPECT_EQ(hand->shownPlayer(), Player::player1);
  hand->_showCardDetail(0);
  ASSERT_NE(openDetail(), nullptr);
  EXPECT_EQ(openDetail()->findChild<QPushButton*>(QStringLiteral("discardButton")), nullptr);
}

TEST_F(HandAreaTest, TheDetailsDiscardOnTheOwnTurnSendsTheCardToTheScrapPileAndTellsThePeer) {
  alice().hand = {unitCard("A").id("card_a"), unitCard("B").id("card_b"), unitCard("C").id("card_c")};
  build();
  // The selected card sits behind the one to be discarded, so its index has to move from 2 to 1
  // for the selection to stay on C.
  gameplay->selectCard(2);
  hand->_showCardDetail(0);
  CardDetailDialog* detail = openDetail();
  ASSERT_NE(detail, nullptr);
  auto* discard = detail->findChild<QPushButton*>(QStringLiteral("discardButton"));
  ASSERT_NE(discard, nullptr);
  discard->click();
  QApplication::processEvents();
  EXPECT_EQ(alice().hand.size(), 2u);
  ASSERT_EQ(alice().scrapPile.size(), 1u);
  EXPECT_EQ(alice().scrapPile[0]->name, "A");
  EXPECT_EQ(gameplay->selectedCard()->name, "C") << "the selection follows its card";

  // Not on the other side's turn.
  match.state().currentPlayer = Player::player2;
  hand->refresh();
  hand->_showCardDetail(0);
  QApplication::processEvents();
  const auto details = window->findChildren<CardDetailDialog*>();
  ASSERT_FALSE(details.isEmpty());
  // The first dialog may still be among the window's children, so the check takes the last one,
  // which was added most recently.
  EXPECT_EQ(details.back()->findChild<QPushButton*>(QStringLiteral("discardButton")), nullptr);
}

TEST_F(HandAreaTest, SixCardsInANarrowStripScrollByTheArrowsAlone) {
  alice().hand = {unitCard("A"), unitCard("B"), unitCard("C"), unitCard("D"), unitCard("E"), unitCard("F")};
  build({300, 120});
  ASSERT_GT(hand->maxScrollExtent(), 0);
  EXPECT_FALSE(hand->canScrollLeft());
  EXPECT_TRUE(hand->canScrollRight());
  EXPECT_FALSE(hand->arrow(-1)->isVisible());
  EXPECT_TRUE(hand->arrow(1)->isVisible());
  EXPECT_EQ(hand->arrow(1)->objectName(), "hand_scroll_arrow_right");
  EXPECT_EQ(hand->arrow(-1)->objectName(), "hand_scroll_arrow_left");

  // The press itself moves 8 px, and every full 16 ms adds 8 more: 16 after 16 ms, no change after
  // 15 more, 24 one millisecond later.
  hold(1, 0);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), 8) << "one step at once";
  scheduler.advanceBy(16);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), 16);
  scheduler.advanceBy(15);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), 16);
  scheduler.advanceBy(1);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), 24);
  EXPECT_TRUE(hand->canScrollLeft());
  EXPECT_TRUE(hand->arrow(-1)->isVisible());

  // Two hundred further steps would come to 1600 px; the offset stops at the end of the row
  // instead.
  scheduler.advanceBy(16 * 200);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), hand->maxScrollExtent());
  EXPECT_FALSE(hand->arrow(1)->isVisible());
  EXPECT_TRUE(hand->arrow(-1)->isVisible());
  hand->_stopScrolling();

  // Pressing the left arrow moves back; its release stops it.
  QTest::mousePress(hand->arrow(-1), Qt::LeftButton);
  scheduler.advanceBy(16);
  QTest::mouseRelease(hand->arrow(-1), Qt::LeftButton);
  const double stopped = hand->scrollOffset();
  // Two steps of 8 px back from the end: one at the press and one after 16 ms.
  EXPECT_DOUBLE_EQ(stopped, hand->maxScrollExtent() - 16);
  scheduler.advanceBy(160);
  EXPECT_DOUBLE_EQ(hand->scrollOffset(), stopped);

  // A wide strip needs no arrows.
  window->resize(1600, 120);
  // No layout manages the strip in this window, so resizing the window alone would leave it at its
  // old width.
  hand->setGeometry(0, 0, 1600, 120);
  QApplication::processEvents();
  drawFrame();
  EXPECT_DOUBLE_EQ(hand->maxScrollExtent(), 0);
  EXPECT_FALSE(hand->arrow(-1)->isVisible());
  EXPECT_FALSE(hand->arrow(1)->isVisible());
}

TEST_F(HandAreaTest, AnUnaffordableCardIsDimmedAndStillSelectable) {
  alice().flow = 0;
  alice().hand = {unitCard("Costly").cost(5)};
  build();
  EXPECT_FALSE(hand->flagsAt(0).canAfford);
  // Lack of flow changes the look and the playable flag, but doesn't stop the tap below from
  // selecting the card.
  EXPECT_TRUE(hand->lookAt(0).dimmed);
  EXPECT_FALSE(hand->flagsAt(0).playable);
  hand->tapCard(0);
  EXPECT_EQ(gameplay->selectedHandIndex, 0);
}

// Every notification of the controller refreshes the hand; a card whose tile did not change must
// not be painted again, nor the strip under it.
TEST_F(HandAreaTest, ARefreshRepaintsOnlyTheCardsThatChanged) {
  alice().hand = {unitCard("A"), unitCard("B"), unitCard("C")};
  build();
  QApplication::processEvents();
  const QList<GameCardPreview*> tiles = window->findChildren<GameCardPreview*>();
  ASSERT_EQ(tiles.size(), 3);
  // The counters are attached after the pending events have been handled, so the first painting of
  // the strip isn't counted.
  test::PaintEvents strip(*hand);
  test::PaintEvents first(*tiles.front());

  hand->refresh();
  QApplication::processEvents();
  EXPECT_EQ(strip.count, 0);
  EXPECT_EQ(first.count, 0) << "nothing changed";

  hand->tapCard(2);
  QApplication::processEvents();
  EXPECT_EQ(gameplay->selectedHandIndex, 2);
  // A tile's geometry is relative to its parent, so it is moved by the parent's position before
  // being compared with the region painted on the strip.
  EXPECT_FALSE(strip.region.intersects(tiles.front()->geometry().translated(tiles.front()->parentWidget()->pos())))
      << "only the selected card's glow repaints the strip";
  EXPECT_EQ(first.count, 0) << "another card was selected";

  alice().hand.push_back(unitCard("D"));
  hand->refresh();
  QApplication::processEvents();
  EXPECT_EQ(hand->cardCount(), 4);
  // Qt doesn't show a child added to a parent that is already visible, so the new tile needs to be
  // shown explicitly.
  EXPECT_TRUE(window->findChildren<GameCardPreview*>().back()->isVisible());

  alice().hand.clear();
  hand->refresh();
  QApplication::processEvents();
  EXPECT_GT(strip.count, 0) << "the empty hand's words";
}

TEST_F(HandAreaTest, InTheScreenBodyItFollowsTheControllersNotifications) {
  alice().hand = {unitCard("A")};
  buildBody();
  MatchGameplayState state(
      match.gameManager(), [this] { match.notify(); }, false);
  HandAreaWidget* installed = HandAreaWidget::install(*body, state, frames, {});
  QApplication::processEvents();
  EXPECT_EQ(body->regionFrame(MatchRegion::handArea)->content(), installed);
  EXPECT_EQ(installed->cardCount(), 1);
  alice().hand.push_back(unitCard("B"));
  EXPECT_EQ(installed->cardCount(), 1) << "read again only at the notification";
  match.notify();
  EXPECT_EQ(installed->cardCount(), 1) << "and at the frame after it";
  runFrames(1);
  EXPECT_EQ(installed->cardCount(), 2);
  // The body belongs to the fixture and would outlive the local state that the installed hand
  // works on, so it is destroyed while that state still exists.
  body.reset();
}

}  // namespace
}  // namespace zv
