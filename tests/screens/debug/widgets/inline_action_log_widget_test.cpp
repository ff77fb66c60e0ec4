#include "screens/debug/widgets/inline_action_log_widget.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "screens/debug/debug_gameplay_state.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

using test::unitCard;

class InlineActionLogTest : public test::ScreenFixture {
 protected:
  InlineActionLogTest()
      : match(scheduler, 7,
              test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                       unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit")})),
        gameplay(match.gameManager(), nullptr, false, Player::player1) {}

  ~InlineActionLogTest() override {
    widget.reset();
    scheduler.runUntilIdle();
  }

  InlineActionLogWidget& build(GameActionLog& log) {
    widget = std::make_unique<InlineActionLogWidget>(log, gameplay, frames);
    widget->resize(280, 160);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    return *widget;
  }

  static void addLines(GameActionLog& log, int count) {
    for (int i = 0; i < count; ++i)
      log.log(ActionCategory::movement, "Recruit moves to (" + std::to_string(i) + ", 3)", {.side = Player::player2});
  }

  test::ScreenMatch match;
  DebugGameplayState gameplay;
  std::unique_ptr<InlineActionLogWidget> widget;
};

TEST_F(InlineActionLogTest, AGrowingLogScrollsToTheEndFiftyMillisecondsLaterAndAShorterOneDoesNot) {
  GameActionLog log;
  InlineActionLogWidget& shown = build(log);
  EXPECT_EQ(shown.entryCount(), 0);
  EXPECT_FALSE(shown.list()->isVisible()) << "an empty log shows its notice alone";

  addLines(log, 12);
  QApplication::processEvents();  // the screen's event loop lays the new entries out
  EXPECT_EQ(shown.entryCount(), 12);
  EXPECT_EQ(shown.lastActionCount(), 12);
  QScrollBar* bar = shown.list()->verticalScrollBar();
  bar->setValue(0);
  scheduler.advanceBy(49);
  EXPECT_EQ(bar->value(), 0);
  scheduler.advanceBy(1 + InlineActionLogWidget::kScrollMs + 20);
  ASSERT_GT(bar->maximum(), 0) << "twelve lines overflow the panel";
  EXPECT_EQ(bar->value(), bar->maximum());

  // Another log, shorter: shown afresh, not scrolled.
  GameActionLog shorter;
  addLines(shorter, 3);
  bar->setValue(0);
  shown.setActionLog(shorter);
  EXPECT_EQ(shown.entryCount(), 3);
  EXPECT_FALSE(shown.isScrollPending());
  // The old log is no longer heard.
  addLines(log, 1);
  EXPECT_EQ(shown.entryCount(), 3);
}

TEST_F(InlineActionLogTest, PicturesEndTheRowForAtMostOneListedCardAndMoreGoOnAnIndentedRow) {
  const CardRef own = unitCard("Knight").build();
  const CardRef listed = unitCard("Archer").build();
  GameActionLog log;
  log.log(ActionCategory::spell, "Mass Heal heals", {.card = own, .cards = std::vector<CardRef>{listed}});
  log.log(ActionCategory::card, "Drew 3 cards",
          {.cards = std::vector<CardRef>{own, listed, unitCard("").build()}, .details = std::string("from the deck")});
  log.log(ActionCategory::trap, "A trap is set");
  InlineActionLogWidget& shown = build(log);
  ASSERT_EQ(shown.entryCount(), 3);
  EXPECT_EQ(shown.entry(0)->rowThumbnails().size(), 2u);
  EXPECT_EQ(shown.entry(0)->rowThumbnails()[1]->card(), listed);
  EXPECT_TRUE(shown.entry(0)->listThumbnails().empty());
  EXPECT_TRUE(shown.entry(1)->rowThumbnails().empty());
  ASSERT_EQ(shown.entry(1)->listThumbnails().size(), 3u);
  EXPECT_EQ(shown.entry(1)->listThumbnails()[0]->fallbackText(), "K") << "a card without art shows its letter";
  EXPECT_EQ(shown.entry(1)->listThumbnails()[2]->fallbackText(), "?");

  // A trap line, missing from the table of marks, takes the log's colour of the line.
  EXPECT_EQ(actionLogCategoryLook(shown.entry(2)->action()).color, QColor::fromRgba(shown.entry(2)->action().color()));

  // A picture opens its card in the info panel.
  QTest::mouseClick(shown.entry(0)->rowThumbnails()[1], Qt::LeftButton);
  EXPECT_EQ(gameplay.viewingCard, listed);
  EXPECT_EQ(gameplay.viewingCardOwnerName, std::optional<std::string>("Archer"));
}

TEST_F(InlineActionLogTest, BuiltMidMatchItStartsAtTheEndAndAGoneLogWidgetIgnoresItsScroll) {
  GameActionLog log;
  addLines(log, 15);
  InlineActionLogWidget& shown = build(log);
  EXPECT_EQ(shown.lastActionCount(), 15);
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  QScrollBar* bar = shown.list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  addLines(log, 1);
  widget.reset();
  addLines(log, 1);
  scheduler.runUntilIdle();  // the pending scroll went with the widget
}

}  // namespace
}  // namespace zv
