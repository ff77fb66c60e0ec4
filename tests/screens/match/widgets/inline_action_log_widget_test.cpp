#include "screens/match/widgets/inline_action_log_widget.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/match_view/match_gameplay_state.h"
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
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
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

  ~InlineActionLogTest() override {
    widget.reset();
    scheduler.runUntilIdle();
  }

  InlineActionLogWidget& build(GameActionLog& log) {
    widget = std::make_unique<InlineActionLogWidget>(log, gameplay, frames);
    widget->resize(280, 160);
    EXPECT_TRUE(test::showExposed(*widget));
    return *widget;
  }

  static void addLines(GameActionLog& log, int count) {
    for (int i = 0; i < count; ++i)
      log.log(ActionCategory::movement, "Recruit moves to (" + std::to_string(i) + ", 3)", {.side = Player::player2});
  }

  // Lines that wrap differently at each width, some with pictures at the end of their row or under
  // it and some with details.
  void addVariedLines(GameActionLog& log, int count) const {
    for (int i = 0; i < count; ++i) {
      const std::size_t n = log.actions().size();
      if (n % 3 == 0)
        log.log(ActionCategory::summon, "Knight " + std::to_string(n) + " summoned", {.card = knight});
      else if (n % 3 == 1)
        log.log(ActionCategory::attack, "Recruit " + std::to_string(n) + " attacks the champion across the river",
                {.details = std::string("for 3 damage, the champion's shield holding"), .side = Player::player1});
      else
        log.log(ActionCategory::card, "Drew 2 cards", {.cards = std::vector<CardRef>{knight, knight}});
    }
  }

  test::ScreenMatch match;
  MatchGameplayState gameplay;
  CardRef knight = unitCard("Knight").build();
  std::unique_ptr<InlineActionLogWidget> widget;
};

TEST_F(InlineActionLogTest, AFifthLineRepaintsAndScrollsToTheEndFiftyMillisecondsLater) {
  GameActionLog log;
  InlineActionLogWidget& shown = build(log);
  EXPECT_EQ(shown.entryCount(), 0);
  EXPECT_FALSE(shown.list()->isVisible()) << "an empty log shows its notice alone";
  shown.resize(280, 110);
  addLines(log, 4);
  scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  QApplication::processEvents();

  PaintCounter paints(shown);
  QScrollBar* bar = shown.list()->verticalScrollBar();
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
  EXPECT_EQ(gameplay.viewingCard, listed);
  EXPECT_EQ(gameplay.viewingCardOwnerName, std::optional<std::string>("Archer"));
}

TEST_F(InlineActionLogTest, APictureNamesItsCardOnceThePointerHasRestedOnItFourHundredMilliseconds) {
  GameActionLog log;
  log.log(ActionCategory::summon, "Knight summoned", {.card = unitCard("Knight").build()});
  InlineActionLogWidget& shown = build(log);
  CardThumbnail* picture = shown.entry(0)->rowThumbnails().at(0);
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

  addLines(log, 1);
  widget.reset();
  addLines(log, 1);
  scheduler.runUntilIdle();  // the pending scroll went with the widget
}

// The lines keep their heights by width: a log that was laid out at other widths and grew there
// puts every line where a log shown afresh at its last width does, and its lines' host is as tall
// (and as tall for the widths the scroll area asks about). Long lines wrap differently at each
// width; a picture row and details make some lines taller.
TEST_F(InlineActionLogTest, AfterWidthChangesAndNewLinesEveryLineStandsAsInALogShownAfresh) {
  struct Case {
    const char* name;
    std::vector<int> widths;  // the log's width before each batch of new lines
    int linesPerBatch;
  };
  const Case cases[] = {
      {"widened and narrowed", {180, 420, 240, 180, 280}, 9},
      {"back to a width it had", {280, 200, 280}, 5},
      {"narrow throughout", {150, 151, 150}, 7},
      {"one line at a time", {260, 300, 260, 300, 250}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameActionLog log;
    addVariedLines(log, 20);
    InlineActionLogWidget& resized = build(log);
    for (const int width : c.widths) {
      resized.resize(width, 160);
      QApplication::processEvents();
      addVariedLines(log, c.linesPerBatch);
      QApplication::processEvents();
    }
    InlineActionLogWidget fresh(log, gameplay, frames);
    fresh.resize(resized.size());
    ASSERT_TRUE(test::showExposed(fresh));
    QApplication::processEvents();

    ASSERT_EQ(resized.entryCount(), fresh.entryCount());
    const QWidget* resizedLines = resized.list()->widget();
    const QWidget* freshLines = fresh.list()->widget();
    EXPECT_EQ(resizedLines->size(), freshLines->size());
    for (const int width : {freshLines->width(), freshLines->width() + 6, 200})
      EXPECT_EQ(resizedLines->heightForWidth(width), freshLines->heightForWidth(width)) << "at " << width;
    for (int i = 0; i < fresh.entryCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(QRect(resized.entry(i)->mapTo(resizedLines, QPoint()), resized.entry(i)->size()),
                QRect(fresh.entry(i)->mapTo(freshLines, QPoint()), fresh.entry(i)->size()));
      EXPECT_TRUE(resized.entry(i)->isVisible());
    }
    // The last line ends the lines' host, which is no taller than the lines or the list's view.
    const QWidget* last = resized.entry(resized.entryCount() - 1);
    EXPECT_EQ(resizedLines->height(), std::max(last->geometry().bottom() + 1, resized.list()->viewport()->height()));
    scheduler.runUntilIdle();
  }
}

// Lines that overflow the list show its bar and leave it room, whether they were there before the
// log was shown or came while it was shown (by the end of the scroll that follows new lines, with no
// other events delivered in between, as when a picture of the screen is taken), or a resize made
// them overflow.
TEST_F(InlineActionLogTest, OverflowingLinesShowTheBarAndLeaveItRoom) {
  struct Case {
    const char* name;
    int linesBeforeShown;
    int linesAfter;
    QSize size;
    QSize resizedTo;
  };
  const Case cases[] = {
      {"built full, then shown", 9, 0, {200, 280}, {200, 280}},
      {"filled while shown", 0, 9, {200, 280}, {200, 280}},
      {"half before, half after", 4, 5, {200, 280}, {200, 280}},
      {"overflowing once shorter", 6, 0, {200, 600}, {200, 240}},
      {"fitting once taller", 6, 0, {200, 240}, {200, 900}},
  };
  const auto settle = [this] {
    scheduler.advanceBy(InlineActionLogWidget::kScrollDelayMs + InlineActionLogWidget::kScrollMs + 20);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameActionLog log;
    addVariedLines(log, c.linesBeforeShown);
    // Built apart and then put in its place, as a panel does.
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* shown = new InlineActionLogWidget(log, gameplay, frames);
    shown->setFixedSize(c.size);
    column->addWidget(shown);
    column->addStretch(1);
    page.resize(c.size + QSize(40, 700));
    page.show();
    column->activate();
    settle();
    addVariedLines(log, c.linesAfter);
    settle();
    shown->setFixedSize(c.resizedTo);
    QApplication::processEvents();  // the page's column lays the log out again

    const QScrollArea* list = shown->list();
    const QWidget* lines = list->widget();
    const QWidget* last = shown->entry(shown->entryCount() - 1);
    const bool overflows = last->geometry().bottom() + 1 > list->viewport()->height();
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), overflows);
    EXPECT_EQ(lines->width(), list->viewport()->width());
    EXPECT_EQ(lines->height(), std::max(last->geometry().bottom() + 1, list->viewport()->height()));
    EXPECT_EQ(list->verticalScrollBar()->maximum(), lines->height() - list->viewport()->height());
    scheduler.runUntilIdle();
  }
}

}  // namespace
}  // namespace zv
