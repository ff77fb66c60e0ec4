/*
 * Tests the end-of-phase discard from two sides. The first fixture opens the dialog on a window of
 * its own and records its answers and the reported card ids, covering the choice, the confirm and
 * back buttons, scrolling and early removal. The second puts a request into the match and lets the
 * screen's body pick it up, open the dialog after a frame and complete the request's future. The
 * rule running through both is that whoever asked gets one answer: true after a discard, false if
 * the dialog or the body goes away first.
 */
#include "screens/match/widgets/dialogs/discard_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/models/player_state.h"
#include "support/match_builder.h"
#include "support/match_screen_fixture.h"
#include "support/screen_fixture.h"
#include "widgets/painting/card_list_row.h"

namespace zv {
namespace {

using test::unitCard;

// A side holding `count` cards named "Card 0", "Card 1" ..., with ids "card_0" ...
PlayerState sideWithHand(int count) {
  PlayerState side(Player::player1, "Alice", nullptr, nullptr, {});
  for (int i = 0; i < count; ++i)
    side.hand.push_back(unitCard("Card " + std::to_string(i)).id("card_" + std::to_string(i)).build());
  return side;
}

std::vector<std::string> namesOf(const std::vector<CardRef>& cards) {
  std::vector<std::string> names;
  for (const CardRef& card : cards) names.push_back(card->name);
  return names;
}

class DiscardDialogTest : public test::ScreenFixture {
 protected:
  // A dialog deleted before it has answered calls back with false, so it goes while answers is
  // still alive, and ahead of the window it was opened on.
  ~DiscardDialogTest() override {
    delete dialog.data();
    window.reset();
  }

  DiscardDialog& open(int handSize, bool mayGoBack = true) {
    // The dialog works on this very PlayerState and moves its cards on confirming, so the fixture
    // keeps the side for as long as the dialog may use it.
    side = std::make_unique<PlayerState>(sideWithHand(handSize));
    window = std::make_unique<QWidget>();
    window->resize(1280, 720);
    window->show();
    dialog = DiscardDialog::show(
        window.get(), *side, [this](bool discarded) { answers.push_back(discarded); },
        [this](const std::vector<int>&, const std::vector<std::string>& ids) { reported.push_back(ids); }, mayGoBack);
    return *dialog;
  }

  void click(QPointF point) {
    QTest::mouseClick(dialog.data(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    QApplication::processEvents();
  }

  std::unique_ptr<PlayerState> side;
  std::unique_ptr<QWidget> window;
  QPointer<DiscardDialog> dialog;
  std::vector<bool> answers;
  std::vector<std::vector<std::string>> reported;
};

TEST_F(DiscardDialogTest, AHandOfSevenAsksForOneCardAndASecondTapMovesTheChoice) {
  DiscardDialog& d = open(7);
  // The number to discard is what exceeds six cards: 7 asks for 1, 8 for 2 and 9 for 3.
  EXPECT_EQ(d.requiredCount(), 1);
  EXPECT_EQ(d.subtitleText(), "Select 1 card to discard");
  EXPECT_EQ(d.counterText(), "Selected: 0 / 1");
  d._toggleSelection(2);
  d._toggleSelection(5);
  EXPECT_EQ(d.selectedIndices(), (std::vector<int>{5}));
  EXPECT_EQ(d.counterText(), "Selected: 1 / 1");
  EXPECT_EQ(d.counterTextColor(), QColor::fromRgba(0xFF81C784)) << "green once complete";
  EXPECT_EQ(d.confirmText(), "Discard & End Phase");
  EXPECT_TRUE(d.isConfirmEnabled());
}

TEST_F(DiscardDialogTest, AHandOfNineKeepsAtMostThreeDroppingTheEarliest) {
  DiscardDialog& d = open(9);
  EXPECT_EQ(d.subtitleText(), "Select 3 cards to discard");
  d._toggleSelection(0);
  EXPECT_EQ(d.confirmText(), "Select 2 More");
  EXPECT_FALSE(d.isConfirmEnabled());
  EXPECT_EQ(d.counterTextColor(), QColor::fromRgba(0xFFE57373)) << "red while short";
  // Card 0 is already chosen, so 4 and 6 fill the three places and 8 pushes out the oldest, 0.
  for (const int index : {4, 6, 8}) d._toggleSelection(index);
  EXPECT_EQ(d.selectedIndices(), (std::vector<int>{4, 6, 8}));
  d._toggleSelection(6);
  EXPECT_EQ(d.selectedIndices(), (std::vector<int>{4, 8})) << "a chosen card taps off";
  EXPECT_FALSE(d.isConfirmEnabled());
  // Called directly, past the disabled button: the method itself has to refuse an incomplete
  // choice.
  d._confirmDiscard();
  EXPECT_TRUE(answers.empty()) << "nothing happens before the choice is complete";
  EXPECT_EQ(side->hand.size(), 9u);
}

TEST_F(DiscardDialogTest, ConfirmingMovesTheCardsFromTheHighestIndexDownReportsThemThenAnswersTrue) {
  DiscardDialog& d = open(8);
  const Future<void> closed = d.closed();
  d._toggleSelection(2);
  d._toggleSelection(5);
  d._confirmDiscard();
  ASSERT_EQ(reported.size(), 1u);
  // Removing index 5 first leaves index 2 valid; in the other order the card wanted at 5 would
  // have slipped to 4. The scrap pile fills in the same order as the report.
  EXPECT_EQ(reported[0], (std::vector<std::string>{"card_5", "card_2"}));
  EXPECT_EQ(namesOf(side->scrapPile), (std::vector<std::string>{"Card 5", "Card 2"}));
  EXPECT_EQ(namesOf(side->hand),
            (std::vector<std::string>{"Card 0", "Card 1", "Card 3", "Card 4", "Card 6", "Card 7"}));
  EXPECT_EQ(answers, (std::vector<bool>{true}));
  EXPECT_TRUE(closed.isCompleted());
  EXPECT_TRUE(d.isClosed());
  d._confirmDiscard();
  EXPECT_EQ(answers.size(), 1u) << "answered once";
}

TEST_F(DiscardDialogTest, BackToGameChangesNothingAndAnswersFalse) {
  DiscardDialog& d = open(8);
  d._toggleSelection(1);
  click(d.backButtonRect().center());
  EXPECT_EQ(answers, (std::vector<bool>{false}));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(side->hand.size(), 8u);
  EXPECT_TRUE(side->scrapPile.empty());
}

// A networked match has heard the main phase end: the dialog offers only the discard, across the
// whole row, and a tap where the way back would be goes nowhere.
TEST_F(DiscardDialogTest, WithoutAWayBackOnlyTheDiscardIsOfferedAcrossTheRow) {
  DiscardDialog& d = open(7, false);
  EXPECT_TRUE(d.backButtonRect().isEmpty());
  const QRectF confirm = d.confirmButtonRect();
  click(QPointF(confirm.left() + 4, confirm.center().y()));
  EXPECT_TRUE(answers.empty()) << "nothing chosen yet: the discard waits";
  click(d.tileRect(0).center());
  click(QPointF(confirm.left() + 4, confirm.center().y()));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(DiscardDialogTest, TapsOnTilesChooseAndATapBesideThePanelDoesNothing) {
  DiscardDialog& d = open(7);
  click(QPointF(5, 5));
  EXPECT_FALSE(d.isClosed());
  EXPECT_TRUE(answers.empty());
  click(d.tileRect(3).center());
  EXPECT_EQ(d.selectedIndices(), (std::vector<int>{3}));
  click(d.confirmButtonRect().center());
  EXPECT_EQ(answers, (std::vector<bool>{true}));
  EXPECT_EQ(namesOf(side->scrapPile), (std::vector<std::string>{"Card 3"}));
}

TEST_F(DiscardDialogTest, ALongHandScrollsSoEveryTileCanBeReached) {
  DiscardDialog& d = open(12);
  EXPECT_GT(d.maxScrollOffset(), 0);
  EXPECT_TRUE(d.tileRect(11).isNull()) << "below the list's view";
  // Twenty notches of 120 are more than this list can scroll, so the offset must stop at its
  // maximum. tileRect gives a null rectangle for a tile outside the view, so a non-null one
  // afterwards shows that tile 11 can be reached.
  QWheelEvent wheel(d.tileRect(0).center(), d.mapToGlobal(d.tileRect(0).center()), QPoint(), QPoint(0, -120 * 20),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&d, &wheel);
  EXPECT_DOUBLE_EQ(d.scrollOffset(), d.maxScrollOffset());
  EXPECT_FALSE(d.tileRect(11).isNull());
}

TEST_F(DiscardDialogTest, ADialogRemovedBeforeItAnsweredAnswersFalse) {
  open(7);
  // Whoever waits for the dialog gets an answer even when it is taken away, and false stands for
  // not having discarded.
  delete dialog.data();
  EXPECT_EQ(answers, (std::vector<bool>{false}));
}

TEST(CardListRowLooks, StatsTagTypeLineAndIcons) {
  const CardRef unit = unitCard("Knight").atk(3).def(2).hp(9).build();
  EXPECT_EQ(CardListRow::statsText(*unit), "3/2/9");
  CardModel spell;
  spell.type = "spell";
  spell.karma = "white";
  // A card without stats has no stats text at all, unlike one with partly set stats, where dashes
  // fill the gaps.
  EXPECT_FALSE(CardListRow::statsText(spell).has_value());
  EXPECT_EQ(CardListRow::typeLine(spell), "SPELL • WHITE");
  // The second argument is the icon a trap gets; a spell and a unit have their own and ignore it.
  EXPECT_EQ(CardListRow::typeIcon(spell, "warning"), "auto_fix_high");
  EXPECT_EQ(CardListRow::typeIcon(*unit, "warning"), "person");
  CardModel trap;
  trap.type = "trap";
  EXPECT_EQ(CardListRow::typeIcon(trap, "warning"), "warning");
  CardModel bare;
  bare.type = "unit";
  bare.stats = CardStats{};
  bare.stats->hp = 4;
  EXPECT_EQ(CardListRow::statsText(bare), "-/-/4") << "an attack and defence left unset read as a dash";
  EXPECT_EQ(DiscardDialog::karmaColor("white"), QColor::fromRgba(0xFFFFC107));
  EXPECT_EQ(DiscardDialog::karmaColor("black"), QColor::fromRgba(0xFF673AB7));
  EXPECT_EQ(DiscardDialog::karmaColor("purple"), QColor::fromRgba(0xFF9E9E9E));
}

// --- The body's side: the controller's request -------------------------------------------------------

class DiscardRequestTest : public test::MatchScreenFixture {
 protected:
  Future<bool> request(PlayerState& side) {
    DiscardRequest pending{.player = &side,
                           .answer = {},
                           .onDiscarded = [this](const std::vector<int>&, const std::vector<std::string>& ids) {
                             broadcast.push_back(ids);
                           }};
    // The future is taken before pending is moved into the match, since pending must not be relied
    // on afterwards. Completing the answer there completes this future, which the tests look at.
    Future<bool> answer = pending.answer.future();
    match.discardRequest = std::move(pending);
    return answer;
  }

  DiscardDialog* openDialog() const { return body->findChild<DiscardDialog*>(); }
  // Painting comes first because the dialog opens only after a frame; the microtasks then run what
  // waited for it, and processEvents delivers the events Qt has queued.
  void nextFrame() {
    body->repaint();
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }

  std::vector<std::vector<std::string>> broadcast;
};

TEST_F(DiscardRequestTest, IsTakenOnceOpensAfterTheFrameAndItsAnswerCompletesTheRequest) {
  buildBody();
  PlayerState side = sideWithHand(7);
  const Future<bool> answer = request(side);
  match.notify();
  EXPECT_FALSE(match.discardRequest.has_value()) << "taken at the first notification";
  EXPECT_EQ(openDialog(), nullptr) << "opened only after the frame";
  // The request was taken by the first notification, so a second one before the frame must not
  // open another dialog; the single child found below confirms it.
  match.notify();
  nextFrame();
  ASSERT_EQ(body->findChildren<DiscardDialog*>().size(), 1);
  DiscardDialog* dialog = openDialog();
  dialog->_toggleSelection(6);
  dialog->_confirmDiscard();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_TRUE(answer.value());
  EXPECT_EQ(broadcast, (std::vector<std::vector<std::string>>{{"card_6"}}));
  EXPECT_EQ(side.hand.size(), 6u);
}

TEST_F(DiscardRequestTest, ABodyLeavingTheScreenSendsThePlayerBackToTheMainPhase) {
  // One side serves the three cases because none of them discards: the hand still has 7 cards at
  // the end.
  PlayerState side = sideWithHand(7);
  // Before the dialog opens.
  buildBody();
  const Future<bool> waiting = request(side);
  match.notify();
  body->dispose();
  ASSERT_TRUE(waiting.isCompleted());
  EXPECT_FALSE(waiting.value());

  // Off the screen when the step comes.
  body.reset();
  buildBody();
  // The frame step is left out for the hidden body, so the request has to be answered with false
  // from the microtasks alone, and no dialog may appear.
  body->hide();
  const Future<bool> hidden = request(side);
  match.notify();
  scheduler.runMicrotasks();
  ASSERT_TRUE(hidden.isCompleted());
  EXPECT_FALSE(hidden.value());
  EXPECT_EQ(openDialog(), nullptr);
  body->show();

  // With the dialog open.
  body.reset();
  buildBody();
  const Future<bool> open = request(side);
  match.notify();
  nextFrame();
  ASSERT_NE(openDialog(), nullptr);
  // Disposing of the body has to settle the request at once, even with the dialog open and nothing
  // chosen in it.
  body->dispose();
  ASSERT_TRUE(open.isCompleted());
  EXPECT_FALSE(open.value());
  EXPECT_EQ(side.hand.size(), 7u);
}

}  // namespace
}  // namespace zv
