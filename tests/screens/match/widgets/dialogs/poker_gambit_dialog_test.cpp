/*
 * Tests a dialog that compares two five-card hands: the rows turn up in steps, the hands are
 * named, the result appears, and the dialog then closes itself or lets a winning viewer pick three
 * cards. The first fixture opens the dialog over a bare window, moves a virtual clock to exact
 * times after the opening, and reads the outcome from a future it took at once. The second puts a
 * request on the match, and the match's body takes it, opens the dialog after its next frame and
 * answers through the request's own future. Time runs forward within a test, so the checks build
 * on one another.
 */
#include "screens/match/widgets/dialogs/poker_gambit_dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/match_builder.h"
#include "support/match_screen_fixture.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

using test::unitCard;

PokerCard pokerCard(int rank, std::string suit, std::string name) {
  return PokerCard{.rank = rank, .suit = std::move(suit), .card = unitCard(std::move(name)).build()};
}

// Player 1: a pair of tens; player 2: king high.
PokerGambitState gambitState(int comparison) {
  PokerGambitState state;
  state.player1Hand = {pokerCard(10, "hearts", "Ember Knight"), pokerCard(10, "clubs", "Ash Squire"),
                       pokerCard(3, "spades", "Moth"), pokerCard(5, "diamonds", "Lantern Imp"),
                       pokerCard(7, "clubs", "Warden")};
  // The ranks 13, 2, 4, 6 and 8 neither repeat nor follow on, so the king alone counts.
  state.player2Hand = {pokerCard(13, "spades", "Moon King"), pokerCard(2, "hearts", "Wisp"),
                       pokerCard(4, "clubs", "Pike"), pokerCard(6, "diamonds", "Crow"),
                       pokerCard(8, "stars", "Oddity")};
  // The results come from the real evaluator, so a test can compare the dialog's text with them
  // instead of repeating the wording.
  state.player1Result = evaluateHand(state.player1Hand);
  state.player2Result = evaluateHand(state.player2Hand);
  // The outcome is the caller's choice and is not worked out from the hands: gambitState(-1) lets
  // player 2 win although player 1 holds the pair. One pair of hands thus serves a win, a loss and
  // a tie.
  state.comparison = comparison;
  return state;
}

class PokerGambitDialogTest : public test::ScreenFixture {
 protected:
  // The dialog is deleted while its parent window still stands; the guarded pointer is null if the
  // dialog has already gone or was never opened, and deleting null does nothing. The scheduler
  // runs dry last, so that work queued by the closing ends before the fixture's members are
  // destroyed.
  ~PokerGambitDialogTest() override {
    delete dialog.data();
    window.reset();
    scheduler.runUntilIdle();
  }

  // Player 1 is the viewer here, so the comparison keeps its sign: 1 is the viewer's win, -1 a
  // loss, 0 a tie. The last argument of pokerGambitViewFor says that the viewer may choose, hence
  // the negated watchOnly.
  PokerGambitDialog& open(int comparison, bool watchOnly = false) {
    window = std::make_unique<QWidget>();
    window->resize(1280, 720);
    window->show();
    // Read just before the dialog is shown, so that at(0) is its opening and not the start of the
    // test.
    _openedAt = scheduler.now();
    PokerGambitView view = pokerGambitViewFor(gambitState(comparison), Player::player1, !watchOnly);
    dialog = PokerGambitDialog::show(window.get(), frames, std::move(view),
                                     [this](const CardRef& card) { viewed.push_back(card->name); });
    // Kept in the fixture because the tests read the outcome after the dialog has closed.
    result = dialog->result();
    return *dialog;
  }

  // Moves the virtual clock to `ms` after the dialog opened.
  void at(std::int64_t ms) { scheduler.advanceTo(_openedAt + ms); }

  // Takes a point in the dialog's own coordinates and goes through Qt's mouse handling, so the
  // dialog's hit test is part of what is checked; tap() below goes round it.
  void click(QPointF point) {
    QTest::mouseClick(dialog.data(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    QApplication::processEvents();
  }
  void tap(int row) { dialog->tapRow(PokerGambitHand::player, row); }

  std::unique_ptr<QWidget> window;
  QPointer<PokerGambitDialog> dialog;
  Future<PokerGambitResult> result;
  // One entry for each look at a card, in order, so looking twice at the same card counts twice.
  std::vector<std::string> viewed;

 private:
  std::int64_t _openedAt = 0;
};

TEST(PokerGambitView, APlayerTwoViewerSeesItsOwnHandAsYoursAndItsWinAsOne) {
  const PokerGambitState state = gambitState(1);
  const PokerGambitView first = pokerGambitViewFor(state, Player::player1, true);
  EXPECT_EQ(first.playerCards[0].card->name, "Ember Knight");
  EXPECT_EQ(first.comparison, 1);
  EXPECT_FALSE(first.watchOnly);

  // For player 2 the hands and results change sides and the sign turns: player 1's win, 1, becomes
  // -1. A positive value in a view therefore means that the viewer won.
  const PokerGambitView second = pokerGambitViewFor(state, Player::player2, false);
  EXPECT_EQ(second.playerCards[0].card->name, "Moon King");
  EXPECT_EQ(second.enemyCards[0].card->name, "Ember Knight");
  EXPECT_EQ(second.playerResult, state.player2Result);
  EXPECT_EQ(second.enemyResult, state.player1Result);
  EXPECT_EQ(second.comparison, -1);
  EXPECT_TRUE(second.watchOnly);

  PokerGambitState computers = state;
  // This flag makes the view watch-only even though the caller says the viewer may choose.
  computers.autoDismiss = true;
  EXPECT_TRUE(pokerGambitViewFor(computers, Player::player1, true).watchOnly);
}

TEST_F(PokerGambitDialogTest, RowsTurnInStepsThenTheNamesAndTheResultAndATieClosesItselfCancelled) {
  PokerGambitDialog& shown = open(0);
  // The whole timeline in milliseconds after opening: rows at 0, 400, 800, 1200 and 1600, names at
  // 2600, the result at 3400 and the closing at 5900. Each edge is checked from both sides, so a
  // shift of a few milliseconds fails.
  const std::vector<std::int64_t> turns{0, 400, 800, 1200, 1600};
  for (int row = 0; row < PokerGambitDialog::kRows; ++row) {
    // For row 0 this is a moment before the opening. The row must still be face down then: even
    // the first turn waits for the clock to move.
    at(turns[static_cast<std::size_t>(row)] - 1);
    EXPECT_FALSE(shown.isRowRevealed(PokerGambitHand::player, row)) << row;
    at(turns[static_cast<std::size_t>(row)] + 1);
    EXPECT_TRUE(shown.isRowRevealed(PokerGambitHand::player, row)) << row;
    EXPECT_TRUE(shown.isRowRevealed(PokerGambitHand::enemy, row)) << row;
  }
  at(2599);
  EXPECT_EQ(shown.handNameText(PokerGambitHand::player), "???");
  EXPECT_EQ(shown.handNameText(PokerGambitHand::enemy), "???");
  at(2600);
  EXPECT_EQ(shown.handNameText(PokerGambitHand::player).toStdString(), gambitState(0).player1Result.description);
  at(3399);
  EXPECT_TRUE(shown.resultBannerText().isEmpty());
  at(3400);
  EXPECT_EQ(shown.resultBannerText(), "IT'S A TIE! Both players draw 1 card.");
  EXPECT_FALSE(shown.hasActionButton());
  // Of this look the border width alone is compared; opacity and trophy are checked on their own,
  // and the colour just through the two columns being equal.
  const PokerGambitColumnLook neutral{QColor(255, 255, 255, 97), 1, 1, false};
  EXPECT_EQ(shown.columnLook(PokerGambitHand::player).opacity, 1);
  EXPECT_FALSE(shown.columnLook(PokerGambitHand::player).trophy);
  EXPECT_EQ(shown.columnLook(PokerGambitHand::player), shown.columnLook(PokerGambitHand::enemy));
  EXPECT_EQ(shown.columnLook(PokerGambitHand::player).borderWidth, neutral.borderWidth);

  at(5899);
  EXPECT_FALSE(result.isCompleted());
  at(5900);
  ASSERT_TRUE(result.isCompleted());
  // A tie counts as cancelled, while the enemy's win in the next test closes at the same 5900 ms
  // without the flag. Missing indices alone do not tell the two apart.
  EXPECT_EQ(result.value(), (PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = true}));
}

TEST_F(PokerGambitDialogTest, AnEnemyWinCrownsTheEnemyColumnDimsTheOtherAndClosesNotCancelled) {
  PokerGambitDialog& shown = open(-1);
  at(3000);
  // Before the result both columns look alike.
  EXPECT_EQ(shown.columnLook(PokerGambitHand::player), shown.columnLook(PokerGambitHand::enemy));
  at(3400);
  // A look lists colour, border width, opacity and trophy: the winner gets a border of 2 and the
  // trophy, the loser keeps a border of 1 at half opacity.
  EXPECT_EQ(shown.columnLook(PokerGambitHand::enemy),
            (PokerGambitColumnLook{QColor::fromRgba(0xFFFFCA28), 2, 1, true}));
  EXPECT_EQ(shown.columnLook(PokerGambitHand::player),
            (PokerGambitColumnLook{QColor::fromRgba(0xFFC62828), 1, 0.5, false}));
  EXPECT_EQ(shown.resultBannerText(), "ENEMY WINS! They add 3 cards to their hand.");
  at(5900);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.value(), (PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = false}));
}

TEST_F(PokerGambitDialogTest, AWinningPlayerChoosesThreeWithTheEarliestDroppedAndConfirmsInChoiceOrder) {
  PokerGambitDialog& shown = open(1);
  at(3400);
  EXPECT_EQ(shown.resultBannerText(), "YOU WIN! Pick your spoils below.");
  EXPECT_TRUE(shown.showsHint(PokerGambitHand::player));
  EXPECT_FALSE(shown.showsHint(PokerGambitHand::enemy));
  at(60'000);
  EXPECT_FALSE(result.isCompleted()) << "a choosing player is never hurried";

  // Step i expects the state after i taps, the tap before it having chosen row i - 1. Step 0 has
  // no tap and checks that nothing is chosen beforehand.
  const std::vector<std::pair<std::vector<int>, std::string>> steps{
      {{}, "Select 3 more cards"},
      {{0}, "Select 2 more cards"},
      {{0, 1}, "Select 1 more card"},
      {{0, 1, 2}, "Add to Hand (3/3)"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) tap(static_cast<int>(i - 1));
    EXPECT_EQ(shown.selectedIndices(), steps[i].first);
    EXPECT_EQ(shown.actionButtonText().toStdString(), steps[i].second);
    EXPECT_EQ(shown.isActionEnabled(), i == 3);
  }
  // A fourth pick pushes out the oldest one: {0, 1, 2} and a tap on 4 give {1, 2, 4}.
  tap(4);
  EXPECT_EQ(shown.selectedIndices(), (std::vector<int>{1, 2, 4}));
  // Tapping a chosen row takes it out again, and with two left the button locks until a third is
  // chosen.
  tap(1);
  EXPECT_EQ(shown.selectedIndices(), (std::vector<int>{2, 4}));
  EXPECT_FALSE(shown.isActionEnabled());
  tap(0);
  // Three taps in the loop and then rows 4, 1 and 0; the tap that dropped a card counts as well.
  EXPECT_EQ(viewed.size(), 6u) << "every tap also shows the card";

  click(shown.actionButtonRect().center());
  ASSERT_TRUE(result.isCompleted());
  // The order is that of the picks, not of the rows: 2 and 4 were left over and 0 came last.
  EXPECT_EQ(result.value(), (PokerGambitResult{.selectedIndices = std::vector<int>{2, 4, 0}, .cancelled = false}));
}

TEST_F(PokerGambitDialogTest, TapsOnFaceDownRowsDoNothingAndEnemyRowsOnlyShowTheirCard) {
  PokerGambitDialog& shown = open(1);
  at(450);  // two rows up
  // Row 3 turns at 1200 ms, so at 450 it is still face down and the tap must not give its card
  // away.
  shown.tapRow(PokerGambitHand::enemy, 3);
  EXPECT_TRUE(viewed.empty());
  click(shown.rowRect(PokerGambitHand::enemy, 1).center());
  EXPECT_EQ(viewed, (std::vector<std::string>{"Wisp"}));
  at(3400);
  // The viewer has won and may choose by now, yet a tap on the enemy's side selects nothing.
  shown.tapRow(PokerGambitHand::enemy, 0);
  EXPECT_TRUE(shown.selectedIndices().empty());
  EXPECT_EQ(viewed.back(), "Moon King");
  // A click beside the panel closes nothing.
  click(QPointF(4, 4));
  EXPECT_FALSE(result.isCompleted());
}

TEST_F(PokerGambitDialogTest, AWatchOnlyWinOffersADisabledButtonAndClosesItself) {
  PokerGambitDialog& shown = open(1, /*watchOnly=*/true);
  at(3400);
  EXPECT_TRUE(shown.hasActionButton());
  EXPECT_FALSE(shown.isActionEnabled());
  EXPECT_FALSE(shown.showsHint(PokerGambitHand::player));
  // The same tap would choose a card for a viewer who may choose.
  tap(0);
  EXPECT_TRUE(shown.selectedIndices().empty());
  at(5900);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.value(), (PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = false}));
}

// Over its steady dimmed backdrop, every frame of the reveal and every choice repaints the panel
// and its glow alone, not the screen beneath; and what the window shows after each frame is what a
// fresh render of it shows.
TEST_F(PokerGambitDialogTest, FramesAndChoicesRepaintThePanelAloneAndLeaveWhatAFreshRenderShows) {
  PokerGambitDialog& shown = open(1);
  // Paint events are counted below, so the window must really be on the screen, which open() does
  // not check.
  ASSERT_TRUE(test::showExposed(*window));
  // Its first frame draws it over the screen whole.
  at(FrameTicker::kFrameIntervalMs);
  QApplication::processEvents();
  // These are the bounds before the result. The later, larger ones are added at the end, as frames
  // may repaint within either.
  QRegion panel(shown.panelBounds());
  QRegion repainted;
  int stale = 0;
  // One step of the show, what it repainted of the screen beneath, and now and then a look at the
  // window (a fresh render paints the screen whole, so it is taken after the count).
  const auto step = [&](const std::function<void()>& move, const std::string& when, bool lookNow) {
    {
      test::PaintEvents beneath(*window);
      move();
      // Updates are delivered by the event loop, so it must run before the painted region is read.
      QApplication::processEvents();
      repainted += beneath.region;
    }
    if (!lookNow) return;
    const test::PictureDifference difference =
        test::differenceOf(test::shownOnScreen(*window), test::drawnAfresh(*window));
    // The first three pictures that differ are reported and the rest pass in silence, so one
    // lasting fault does not flood the log.
    if (difference.pixels == 0 || ++stale > 3) return;
    ADD_FAILURE() << when << ": " << difference.pixels << " pixels differ from a fresh render";
  };
  // The first interval was drawn above, so this starts at the second and runs past the result at
  // 3400 ms. The remainder drops below one interval about once in 200 ms, which keeps the slow
  // picture comparisons few.
  for (std::int64_t ms = 2 * FrameTicker::kFrameIntervalMs; ms <= 3800; ms += FrameTicker::kFrameIntervalMs)
    step([&] { at(ms); }, "at " + std::to_string(ms) + " ms", ms % 200 < FrameTicker::kFrameIntervalMs);
  // The taps fill the choice with 4, 0 and 2, and the second tap on 0 takes it out, so the button
  // is painted both enabled and locked.
  for (const int row : {4, 0, 2, 0}) step([&] { tap(row); }, "after a tap on row " + std::to_string(row), true);
  panel += shown.panelBounds();  // grown by the result's banner and button
  EXPECT_FALSE(repainted.isEmpty()) << "the panel's frames repaint what lies beneath it";
  // Subtracting the panel leaves what was painted outside it; a single pixel there fails the test.
  EXPECT_TRUE((repainted - panel).isEmpty())
      << "repainted beside the panel: " << (repainted - panel).boundingRect().width() << "x"
      << (repainted - panel).boundingRect().height();
}

TEST_F(PokerGambitDialogTest, ClosingMidRevealStopsTheShowAndAnswersCancelled) {
  PokerGambitDialog& shown = open(-1);
  // Three rows are up and two are still to come. Closing now counts as cancelled although the
  // comparison already names a winner.
  at(900);
  shown.close();
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.value(), (PokerGambitResult{.selectedIndices = std::nullopt, .cancelled = true}));
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u) << "both timers are cancelled";
}

TEST(PokerGambitDialogLooks, SuitColoursAndButtonLabels) {
  EXPECT_EQ(PokerGambitDialog::_getSuitColor("hearts"), QColor::fromRgba(0xFFE57373));
  EXPECT_EQ(PokerGambitDialog::_getSuitColor("diamonds"), QColor::fromRgba(0xFFE57373));
  EXPECT_EQ(PokerGambitDialog::_getSuitColor("spades"), QColor(Qt::white));
  // Alpha is stored with fewer bits than a double holds, so 0.7 is compared with a tolerance.
  EXPECT_NEAR(PokerGambitDialog::_getSuitColor("stars").alphaF(), 0.7, 0.01);
  EXPECT_EQ(pokerCard(10, "hearts", "A").display(), "10♥");
  EXPECT_EQ(pokerCard(13, "spades", "B").display(), "K♠");
}

// --- The body's side: the controller's request -------------------------------------------------------

class PokerGambitRequestTest : public test::MatchScreenFixture {
 protected:
  Future<PokerGambitDialogResult> request(Player viewer, bool takesChoice, int comparison) {
    PokerGambitRequest pending{.gambit = gambitState(comparison),
                               .answer = {},
                               .viewer = viewer,
                               .takesChoice = takesChoice,
                               .viewCard = [this](const CardRef& card) { viewed.push_back(card->name); }};
    // The future must be taken before the next line moves the request, and its answer with it,
    // into the match.
    Future<PokerGambitDialogResult> answer = pending.answer.future();
    match.pokerGambitRequest = std::move(pending);
    return answer;
  }

  PokerGambitDialog* openDialog() const { return body->findChild<PokerGambitDialog*>(); }
  // The body draws its next frame and runs what waited for it.
  void nextFrame() {
    // repaint() paints at once instead of queueing, so work put off until after the frame is due
    // when the microtasks run.
    body->repaint();
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }

  std::vector<std::string> viewed;
};

TEST_F(PokerGambitRequestTest, IsTakenOnceAndOpensAfterTheFrameAndItsAnswerCompletesTheRequest) {
  buildBody();
  const Future<PokerGambitDialogResult> answer = request(Player::player1, true, 1);
  match.notify();
  EXPECT_FALSE(match.pokerGambitRequest.has_value()) << "taken at the first notification";
  EXPECT_EQ(openDialog(), nullptr) << "opened only after the frame";
  match.notify();  // a second notification opens nothing more
  nextFrame();
  ASSERT_EQ(body->findChildren<PokerGambitDialog*>().size(), 1);
  PokerGambitDialog* dialog = openDialog();
  // The result comes 3400 ms after the opening, and the choice with it.
  scheduler.advanceBy(3400);
  for (const int row : {4, 0, 2}) dialog->tapRow(PokerGambitHand::player, row);
  EXPECT_EQ(viewed.size(), 3u);
  // Confirms by calling the method; the click on the button is covered further up.
  dialog->_confirmSelection();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(answer.value().selectedIndices, (std::vector<int>{4, 0, 2}));
  EXPECT_FALSE(answer.value().cancelled);
}

TEST_F(PokerGambitRequestTest, APlayerTwoViewerWatchesItsOwnHandWin) {
  buildBody();
  // -1 is player 2's win, and as player 2 is the viewer, the dialog's view turns it into a win.
  const Future<PokerGambitDialogResult> answer = request(Player::player2, false, -1);
  match.notify();
  nextFrame();
  PokerGambitDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->view().playerCards[0].card->name, "Moon King");
  scheduler.advanceBy(3400);
  EXPECT_EQ(dialog->resultBannerText(), "YOU WIN! Pick your spoils below.");
  EXPECT_FALSE(dialog->selectionOpen());
  // 3400 + 2500 = 5900 ms, the moment at which a watched result closes itself.
  scheduler.advanceBy(2500);
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_FALSE(answer.value().selectedIndices.has_value());
  EXPECT_FALSE(answer.value().cancelled);
}

TEST_F(PokerGambitRequestTest, ABodyLeavingTheScreenAnswersNothingChosenCancelled) {
  // Before the dialog opens.
  buildBody();
  const Future<PokerGambitDialogResult> waiting = request(Player::player1, true, 1);
  match.notify();
  // The request has been taken but no dialog exists yet, so nothing but the body can complete it;
  // without that the asker would wait for ever.
  body->dispose();
  ASSERT_TRUE(waiting.isCompleted());
  EXPECT_EQ(waiting.value().selectedIndices, std::nullopt);
  EXPECT_TRUE(waiting.value().cancelled);

  // With the dialog open.
  body.reset();
  buildBody();
  const Future<PokerGambitDialogResult> open = request(Player::player1, true, 1);
  match.notify();
  nextFrame();
  ASSERT_NE(openDialog(), nullptr);
  // This time a dialog is open, and the answer must still arrive.
  body->dispose();
  ASSERT_TRUE(open.isCompleted());
  EXPECT_TRUE(open.value().cancelled);
}

}  // namespace
}  // namespace zv
