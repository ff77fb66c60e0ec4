/*
 * Puts an inline action log widget over GameActionLog objects and checks what it lists, paints,
 * scrolls to and opens. A test fills a log, shows the widget over it with build(), then drives two
 * things by hand: scheduler.advanceBy() moves virtual time for delays and animations, while
 * QApplication::processEvents() delivers Qt's own paint and layout events. A step that needs both
 * has to call both, since neither does the other's work. Clicks on pictures are read back from the
 * gameplay state that the fixture shares with the widget.
 */
#include "screens/debug/widgets/inline_action_log_widget.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "screens/debug/debug_gameplay_state.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/frame_ticker.h"

namespace zv {
namespace {

using test::unitCard;

// Counts the paints a widget gets while it lives.
struct PaintCounter final : QObject {
  // Qt removes an event filter when the filter object dies, so a counter on the stack sees only
  // the paints between its declaration and the end of its scope.
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  // Returning false lets the event go on to the widget; true would swallow the paint and the
  // widget would never draw.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

class InlineActionLogTest : public test::ScreenFixture {
 protected:
  InlineActionLogTest()
      : match(scheduler, 7,
              test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                       unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit")})),
        gameplay(match.gameManager(), nullptr, false, Player::player1) {}

  // The destructor body runs before the members are destroyed, so the widget must be reset by hand
  // here. Otherwise runUntilIdle() would run the leftover callbacks against a widget that is still
  // alive.
  ~InlineActionLogTest() override {
    widget.reset();
    scheduler.runUntilIdle();
  }

  // The size is set before showing, so the first layout already uses it. The check is an EXPECT
  // because GoogleTest's ASSERT macros need a function that returns void.
  InlineActionLogWidget& build(GameActionLog& log) {
    widget = std::make_unique<InlineActionLogWidget>(log, gameplay, frames);
    widget->resize(280, 160);
    EXPECT_TRUE(test::showExposed(*widget));
    return *widget;
  }

  // Numbering restarts at 0 with each call: four lines and then one more log (0, 3) to (3, 3) and
  // (0, 3) again. Tests therefore tell lines apart by count, not by text.
  static void addLines(GameActionLog& log, int count) {
    for (int i = 0; i < count; ++i)
      log.log(ActionCategory::movement, "Recruit moves to (" + std::to_string(i) + ", 3)", {.side = Player::player2});
  }

  // The match must be declared before the gameplay state, which is built from its game manager.
  test::ScreenMatch match;
  DebugGameplayState gameplay;
  std::unique_ptr<InlineActionLogWidget> widget;
};

TEST_F(InlineActionLogTest, AFifthLineRepaintsAndScrollsToTheEndFiftyMillisecondsLater) {
  GameActionLog log;
  InlineActionLogWidget& shown = build(log);
  EXPECT_EQ(shown.entryCount(), 0);
  EXPECT_FALSE(shown.list()->isVisible()) << "an empty log shows its notice alone";
  // The lower height makes five lines overflow; without overflow the bar's maximum is 0 and no
  // scroll could be seen.
  shown.resize(280, 110);
  addLines(log, 4);
  // Lets the scroll started by the first four lines run out, with 20 ms to spare, so what follows
  // is the fifth line's scroll alone.
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  QApplication::processEvents();

  PaintCounter paints(shown);
  QScrollBar* bar = shown.list()->verticalScrollBar();
  // Starts from the top, so that a move to the end shows in the bar's value.
  bar->setValue(0);
  addLines(log, 1);
  QApplication::processEvents();  // the screen's event loop paints and lays out the new entry
  EXPECT_EQ(shown.entryCount(), 5);
  EXPECT_EQ(shown.lastActionCount(), 5);
  EXPECT_GT(paints.count, 0);
  ASSERT_GT(bar->maximum(), 0) << "five lines overflow the panel";
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs - 1);
  EXPECT_FALSE(shown.isScrolling()) << "not yet at 49 ms";
  EXPECT_EQ(bar->value(), 0);
  scheduler.advanceBy(1);
  EXPECT_TRUE(shown.isScrolling()) << "the list moves at 50 ms";
  // The extra frame interval gives the animation a tick at or after its end, where it settles on
  // the last value.
  scheduler.advanceBy(InlineActionLogWidget::kScrollMs + FrameTicker::kFrameIntervalMs);
  EXPECT_FALSE(shown.isScrolling());
  EXPECT_EQ(bar->value(), bar->maximum());

  // A narrower panel wraps the lines anew; the list stays at its end.
  const int before = bar->maximum();
  shown.resize(150, 110);
  QApplication::processEvents();
  EXPECT_GT(bar->maximum(), before);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(InlineActionLogTest, AShorterLogInItsPlaceRepaintsWithoutScrolling) {
  GameActionLog log;
  addLines(log, 12);
  InlineActionLogWidget& shown = build(log);
  // The scroll of the first twelve lines has to finish here, or it could be taken for one caused
  // by the shorter log.
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  QApplication::processEvents();

  GameActionLog shorter;
  addLines(shorter, 8);
  PaintCounter paints(shown);
  shown.setActionLog(shorter);
  QApplication::processEvents();
  EXPECT_EQ(shown.entryCount(), 8);
  EXPECT_EQ(shown.lastActionCount(), 8);
  EXPECT_GT(paints.count, 0);
  QScrollBar* bar = shown.list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "eight lines still overflow the panel";
  // With the bar at the top and the whole delay and scroll time let pass, a value still at 0
  // proves that the swap started no scroll.
  bar->setValue(0);
  EXPECT_FALSE(shown.isScrollPending());
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  EXPECT_EQ(bar->value(), 0);
  // The old log is no longer heard.
  addLines(log, 1);
  EXPECT_EQ(shown.entryCount(), 8);
}

// Each category's mark and colour; trap and item lines, which the table of marks leaves out, take
// the log's own colour of the line.
TEST_F(InlineActionLogTest, EachCategoryHasItsMarkAndColour) {
  struct Case {
    ActionCategory category;
    std::string_view icon;
    // Written as 0xAARRGGBB; the comparison through fromRgba() covers the alpha as well.
    QRgb color;
  };
  const Case cases[] = {
      {ActionCategory::summon, "person_add", 0xFF4CAF50},    {ActionCategory::movement, "open_with", 0xFF2196F3},
      {ActionCategory::attack, "gps_fixed", 0xFFFF9800},     {ActionCategory::effect, "flash_on", 0xFFF44336},
      {ActionCategory::death, "close", 0xFFB71C1C},          {ActionCategory::spell, "auto_fix_high", 0xFF9C27B0},
      {ActionCategory::card, "style", 0xFF009688},           {ActionCategory::flow, "water_drop", 0xFF00BCD4},
      {ActionCategory::socket, "electric_bolt", 0xFF3F51B5}, {ActionCategory::victory, "emoji_events", 0xFFFFEB3B},
      {ActionCategory::other, "info", 0xFF9E9E9E},           {ActionCategory::trap, "warning", 0xFF9E9E9E},
      {ActionCategory::item, "backpack", 0xFFFFC107},
  };
  GameActionLog log;
  for (const Case& c : cases) log.log(c.category, std::string(kActionCategoryTable.name(c.category)));
  InlineActionLogWidget& shown = build(log);
  // Entries are matched to cases by index, so a wrong count has to stop the test before cases[i]
  // is read.
  ASSERT_EQ(shown.entryCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < shown.entryCount(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(kActionCategoryTable.name(c.category));
    const ActionLogCategoryLook look = actionLogCategoryLook(shown.entry(i)->action());
    EXPECT_EQ(look.icon, c.icon);
    EXPECT_EQ(look.color, QColor::fromRgba(c.color));
  }
}

TEST_F(InlineActionLogTest, PicturesEndTheRowForAtMostOneListedCardAndMoreGoOnAnIndentedRow) {
  const CardRef own = unitCard("Knight").build();
  const CardRef listed = unitCard("Archer").build();
  GameActionLog log;
  // One own card and one listed card make two pictures on the row, the own card first. The next
  // line lists three cards, so its row stays bare and all three go into the list below.
  log.log(ActionCategory::spell, "Mass Heal heals", {.card = own, .cards = std::vector<CardRef>{listed}});
  log.log(ActionCategory::card, "Drew 3 cards",
          {.cards = std::vector<CardRef>{own, listed, unitCard("").build()}, .details = std::string("from the deck")});
  InlineActionLogWidget& shown = build(log);
  ASSERT_EQ(shown.entryCount(), 2);
  EXPECT_EQ(shown.entry(0)->rowThumbnails().size(), 2u);
  EXPECT_EQ(shown.entry(0)->rowThumbnails()[1]->card(), listed);
  EXPECT_TRUE(shown.entry(0)->listThumbnails().empty());
  EXPECT_TRUE(shown.entry(1)->rowThumbnails().empty());
  ASSERT_EQ(shown.entry(1)->listThumbnails().size(), 3u);
  EXPECT_EQ(shown.entry(1)->listThumbnails()[0]->fallbackText(), "K") << "a card without art shows its letter";
  EXPECT_EQ(shown.entry(1)->listThumbnails()[2]->fallbackText(), "?");

  // A picture opens its card in the info panel.
  QTest::mouseClick(shown.entry(0)->rowThumbnails()[1], Qt::LeftButton);
  // The click writes to the fixture's gameplay state, with the card's own name as the owner name.
  EXPECT_EQ(gameplay.viewingCard, listed);
  EXPECT_EQ(gameplay.viewingCardOwnerName, std::optional<std::string>("Archer"));
}

TEST_F(InlineActionLogTest, APictureNamesItsCardOnceThePointerHasRestedOnItFourHundredMilliseconds) {
  GameActionLog log;
  log.log(ActionCategory::summon, "Knight summoned", {.card = unitCard("Knight").build()});
  InlineActionLogWidget& shown = build(log);
  CardThumbnail* picture = shown.entry(0)->rowThumbnails().at(0);
  // The pointer's entry is sent as an event built by hand, so the test does not depend on where
  // the real cursor is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(picture->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(picture, &enter);
  EXPECT_TRUE(picture->isNamePending());
  scheduler.advanceBy(CardThumbnail::kNameDelayMs - 1);
  EXPECT_FALSE(picture->isNameShown());
  EXPECT_FALSE(QToolTip::isVisible());
  scheduler.advanceBy(1);
  EXPECT_TRUE(picture->isNameShown());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Knight"));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(picture, &leave);
  EXPECT_FALSE(picture->isNameShown());
  // Left before the delay: no name.
  QApplication::sendEvent(picture, &enter);
  scheduler.advanceBy(CardThumbnail::kNameDelayMs / 2);
  QApplication::sendEvent(picture, &leave);
  EXPECT_FALSE(picture->isNamePending());
  // A full delay after leaving shows that the first half's wait was cancelled and not merely
  // paused.
  scheduler.advanceBy(CardThumbnail::kNameDelayMs);
  EXPECT_FALSE(picture->isNameShown());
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

  // This line leaves a scroll pending when the widget is destroyed, and the next one is logged
  // with no widget left to hear it. Draining the scheduler would then run a callback that had
  // outlived its widget.
  addLines(log, 1);
  widget.reset();
  addLines(log, 1);
  scheduler.runUntilIdle();  // the pending scroll went with the widget
}

}  // namespace
}  // namespace zv
