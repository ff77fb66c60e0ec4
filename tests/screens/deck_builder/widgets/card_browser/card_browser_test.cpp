/*
 * Drives the card browser's widgets with simulated mouse and keyboard input and checks them
 * against the deck builder's controller. A test first opens a catalogue, which goes through the
 * card loader into a sandboxed database and from there into a new controller; the widgets are
 * built on that controller afterwards. Input on a tile, filter or sort button changes the
 * controller's state, and the widgets are then expected to show that state, also when it was
 * changed from elsewhere. Timed behaviour runs on the fixture's scheduler, which the tests advance
 * by hand, so long presses and messages need no real waiting.
 */
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builders/deck_builder_controller.h"
#include "core/random/random.h"
#include "data/database_helper.h"
#include "screens/deck_builder/widgets/card_browser/card_browser_panel.h"
#include "screens/deck_builder/widgets/card_browser/card_filter_bar.h"
#include "screens/deck_builder/widgets/card_browser/card_grid.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "services/card_loader_service.h"
#include "support/database_sandbox.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/painting/material_colors.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// The keys in extra replace the defaults or add to them.
Json browserTestCard(const std::string& id, const std::string& name, const std::string& type, Json extra = {}) {
  Json card = {{"id", id},
               {"name", name},
               {"type", type},
               {"karma", "neutral"},
               {"cost", 2},
               {"rarity", "common"},
               {"effects", Json::array()},
               {"description", ""},
               {"card_number", "CB-01"}};
  // The default argument {} makes a null value, not an empty object, so the merge is skipped
  // unless the caller really passed an object.
  if (extra.is_object())
    for (const auto& [key, value] : extra.items()) card[key] = value;
  return card;
}

Json browserTestStats() { return Json{{"hp", 5}, {"atk", 2}, {"def", 1}}; }

// A small catalogue: named cards of each kind the browser tells apart, then `filler` plain units
// to scroll through.
std::vector<Json> browserTestCatalogue(int filler) {
  // The values are picked so that each filter and sort gives a distinct answer: costs 3, 5, 1 and
  // 6 never tie, and the fillers keep the default 2. Tests rely on the exact names as well, for
  // instance that Spark alone contains an "s", so new cards here can change the expected lists.
  std::vector<Json> cards = {
      browserTestCard("knight", "Abc Knight", "unit", {{"cost", 3}, {"karma", "white"}, {"stats", browserTestStats()}}),
      browserTestCard("tower", "The Tower", "unit",
                      {{"cost", 5}, {"is_major_arcana", true}, {"rarity", "legendary"}, {"stats", browserTestStats()}}),
      browserTestCard("spark", "Spark", "spell", {{"cost", 1}, {"karma", "black"}, {"rarity", "rare"}}),
      browserTestCard("blade", "Blade", "equipment", {{"cost", 6}}),
  };
  for (int i = 0; i < filler; ++i) {
    // The padding to two digits makes the text order of the names equal to their numeric order,
    // for up to 100 fillers.
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    cards.push_back(browserTestCard("militia_" + number, "Militia " + number, "unit", {{"stats", browserTestStats()}}));
  }
  return cards;
}

// A deck builder over a private database, opened on a catalogue, with a host window and the
// screen's message bar for the browser's parts.
class CardBrowserTest : public test::ScreenFixture {
 protected:
  // The order matters: the cards are stored before the controller is initialised, because that is
  // when it gets its catalogue, and the host comes after the controller that its widgets will use.
  // It has to run before any of the helpers below, which dereference the controller or the host.
  void open(const std::vector<Json>& cards) {
    tsl::ordered_map<std::string, std::string> texts;
    // Keyed by id, so two cards with the same id would collapse into one, the later text winning.
    for (const Json& card : cards) texts[card.at("id").get<std::string>()] = card.dump();
    sandbox.run(CardLoaderService(DatabaseHelper::instance()).loadCardsFromJsonStrings(std::move(texts)));
    // A fixed seed keeps whatever the controller draws at random the same from run to run.
    controller = std::make_unique<DeckBuilderController>(Random(3));
    sandbox.run(controller->initialize());
    host = std::make_unique<QWidget>();
    host->resize(1000, 700);
    // The host is the parent and deletes the message bar, so the fixture keeps just a plain
    // pointer.
    messages = new SnackBar(host.get(), scheduler);
  }
  // Four named cards plus the fillers: 8 cards by default, the number several tests below expect.
  void openDefault(int filler = 4) { open(browserTestCatalogue(filler)); }

  CardRef card(const std::string& id) const { return controller->draft()->getCard(id); }
  // Reads the controller's filtered and sorted list, not the widgets, so it also covers cards
  // whose tiles are not built. Comparing it checks order as well as content.
  std::vector<std::string> shownIds() const {
    std::vector<std::string> ids;
    for (const CardRef& c : controller->filteredCards()) ids.push_back(c->id);
    return ids;
  }
  std::vector<std::string> shownNames() const {
    std::vector<std::string> names;
    for (const CardRef& c : controller->filteredCards()) names.push_back(c->name);
    return names;
  }

  // A grid on the shown host: it lays its cells out as the window gives it room.
  CardGrid* grid(int width = 800, int height = 600) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    if (!host->isVisible()) {
      EXPECT_TRUE(test::showExposed(*host));
    }
    // Owned by the host, like the message bar, so callers must not delete it.
    auto* made = new CardGrid(*controller, scheduler, *messages, host.get());
    made->resize(width, height);
    made->show();
    return made;
  }
  // Finds tiles that are currently built; a card scrolled out of view has none. A miss is recorded
  // as a failure but does not stop the test, which is why callers that go on to use the pointer
  // assert it themselves.
  CardTile* tileOf(const CardGrid* g, const std::string& id) {
    CardTile* tile = g->tileAt(indexOf(g, id));
    EXPECT_NE(tile, nullptr) << id;
    return tile;
  }
  // Searches the built tiles by card id and gives -1 when no tile carries it.
  static int indexOf(const CardGrid* g, const std::string& id) {
    for (const auto& [index, tile] : g->builtTiles())
      if (tile->card()->id == id) return index;
    return -1;
  }

  // First of the members, so it is destroyed last and the database outlasts the controller that
  // was loaded from it.
  test::DatabaseSandbox sandbox;
  std::unique_ptr<DeckBuilderController> controller;
  // Declared after the controller, so its parts stop listening first.
  std::unique_ptr<QWidget> host;
  // Belongs to the host and is null until open has run.
  SnackBar* messages = nullptr;
};

// --- Grid -----------------------------------------------------------------------------------------

TEST_F(CardBrowserTest, ColumnsFollowTheWidthWithinTwoToSix) {
  openDefault();
  CardGrid* g = grid();
  struct Case {
    int width;
    int columns;
  };
  // The widths fit one column per full 160 pixels, held between 2 and 6. 319 has room for one and
  // is raised to 2, 959 still gives 5 where 960 gives 6, and 1200 would give 7 but stops at 6.
  for (const Case c :
       {Case{100, 2}, Case{319, 2}, Case{480, 3}, Case{800, 5}, Case{959, 5}, Case{960, 6}, Case{1200, 6}}) {
    EXPECT_EQ(CardGrid::columnsFor(c.width), c.columns) << c.width;
    // Resizing the real grid checks that it lays itself out by the same rule as the static
    // function, and that its cells keep their proportions at each width.
    g->resize(c.width, 600);
    EXPECT_EQ(g->columns(), c.columns) << c.width;
    EXPECT_NEAR(g->cellSize().width() / g->cellSize().height(), CardGrid::kCellAspect, 1e-9) << c.width;
  }
}

TEST_F(CardBrowserTest, OnlyTheRowsInViewHaveTiles) {
  openDefault(56);  // 60 cards: 12 rows of five
  CardGrid* g = grid(800, 600);
  // Turns tile indexes into rows: with five columns, indexes 5 to 9 are row 1. The set drops the
  // repeats within a row.
  const auto rowsBuilt = [g] {
    std::set<int> rows;
    for (const auto& [index, tile] : g->builtTiles()) rows.insert(index / g->columns());
    return rows;
  };
  // Works out from the geometry alone which rows should exist, so that the grid's own bookkeeping
  // is compared with an independent answer.
  const auto rowsInView = [g] {
    std::set<int> rows;
    // The distance from the top of one row to the top of the next; the gap between rows is part of
    // it.
    const double pitch = g->cellSize().height() + CardGrid::kSpacing;
    const int top = g->scrollArea()->verticalScrollBar()->value();
    const int bottom = top + g->scrollArea()->viewport()->height();
    for (int row = 0; row < 12; ++row) {
      const double rowTop = CardGrid::kPadding + row * pitch;
      // A row counts when it overlaps the viewport at all. Both comparisons are strict, so a row
      // that merely touches an edge, or has just its spacing in view, is not expected to have
      // tiles.
      if (rowTop < bottom && rowTop + g->cellSize().height() > top) rows.insert(row);
    }
    return rows;
  };
  // The 12 rows in the loop above are 60 cards divided by five, so this has to hold before the
  // comparison means anything.
  ASSERT_EQ(g->columns(), 5);
  EXPECT_EQ(rowsBuilt(), rowsInView());
  // Guards against both sides agreeing on too much: fewer than 30 tiles is less than half of the
  // 60 cards.
  EXPECT_LT(g->builtTiles().size(), 30u);
  EXPECT_EQ(g->tileAt(0)->card()->id, controller->filteredCards()[0]->id);

  QScrollBar* bar = g->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_EQ(rowsBuilt(), rowsInView());
  // Scrolling away also removes tiles, so a tile pointer kept across a scroll may no longer be
  // valid.
  EXPECT_EQ(g->tileAt(0), nullptr);
  EXPECT_EQ(g->tileAt(59)->card()->id, controller->filteredCards()[59]->id);
  bar->setValue(bar->maximum() / 2);
  EXPECT_EQ(rowsBuilt(), rowsInView());
}

TEST_F(CardBrowserTest, TilesShowTheDecksCountAgainstTheLimit) {
  openDefault();
  CardGrid* g = grid();
  // The cards are added through the controller after the grid was made, so the badges can be right
  // just when existing tiles follow the draft's changes.
  controller->addCard(*card("knight"));
  controller->addCard(*card("knight"));
  controller->addCard(*card("tower"));
  CardTile* knight = tileOf(g, "knight");
  CardTile* tower = tileOf(g, "tower");
  CardTile* spark = tileOf(g, "spark");
  ASSERT_TRUE(knight != nullptr && tower != nullptr && spark != nullptr);
  EXPECT_EQ(knight->badgeText(), QStringLiteral("2/4"));
  EXPECT_EQ(knight->badgeColor().rgba(), material::kGreen);
  EXPECT_EQ(knight->hoverText(), QStringLiteral("Click to add"));
  // The Tower is a major arcana with a limit of 1, so a single copy already fills it: the badge
  // turns red and the hover text no longer offers a click. Knight, at 2 of 4, stays green, and a
  // card with no copies has an empty badge.
  EXPECT_EQ(tower->badgeText(), QStringLiteral("1/1"));
  EXPECT_EQ(tower->badgeColor().rgba(), material::kRed);
  EXPECT_EQ(tower->hoverText(), QStringLiteral("Max copies"));
  EXPECT_EQ(spark->badgeText(), QString());
  // A row scrolled into view later reads the count when it is built.
  controller->addCard(*card("spark"));
  // Looks the tile up again instead of reusing spark, so the check does not depend on the earlier
  // tile object still being the one on show.
  EXPECT_EQ(tileOf(g, "spark")->badgeText(), QStringLiteral("1/4"));
}

// The Tower reaches its limit with one copy, so the second click is the first refused one. The
// refusal leaves the count at 1 and shows a message naming the card.
TEST_F(CardBrowserTest, TappingATileAddsACopyAndAtTheLimitSaysSoForASecond) {
  openDefault();
  CardGrid* g = grid();
  CardTile* tower = tileOf(g, "tower");
  ASSERT_NE(tower, nullptr);
  QTest::mouseClick(tower, Qt::LeftButton);
  EXPECT_EQ(controller->draft()->getCardCount("tower"), 1);
  EXPECT_FALSE(messages->isShowing());

  QTest::mouseClick(tower, Qt::LeftButton);
  EXPECT_EQ(controller->draft()->getCardCount("tower"), 1);
  EXPECT_TRUE(messages->isShowing());
  EXPECT_EQ(messages->text(), QStringLiteral("Maximum copies of The Tower reached"));
  EXPECT_EQ(messages->background().rgba(), material::kOrange);
  // Checks both sides of the boundary: one millisecond before the time is up the message is still
  // there, and the last millisecond removes it.
  scheduler.advanceBy(CardGrid::kRefusalMs - 1);
  EXPECT_TRUE(messages->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(messages->isShowing());
  EXPECT_EQ(controller->draft()->totalCards(), 1);
}

TEST_F(CardBrowserTest, ARightClickOrALongPressAsksForThePreview) {
  openDefault();
  CardGrid* g = grid();
  CardTile* knight = tileOf(g, "knight");
  ASSERT_NE(knight, nullptr);
  QTest::mouseClick(knight, Qt::RightButton);
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard()->id, "knight");
  EXPECT_EQ(controller->draft()->totalCards(), 0);
  // Resets the preview so that the long press below has to open it again by itself.
  controller->hideCardPreview();

  CardTile* spark = tileOf(g, "spark");
  ASSERT_NE(spark, nullptr);
  QTest::mousePress(spark, Qt::LeftButton);
  // The scheduler is advanced in two steps to pin the moment: nothing happens at one millisecond
  // short of the threshold, and the preview opens exactly on it, while the button is still down.
  scheduler.advanceBy(CardTile::kLongPressMs - 1);
  EXPECT_FALSE(controller->isPreviewVisible());
  scheduler.advanceBy(1);
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard()->id, "spark");
  // The release that ends a long press adds nothing.
  QTest::mouseRelease(spark, Qt::LeftButton);
  EXPECT_EQ(controller->draft()->totalCards(), 0);

  // A press that drifts away is neither.
  controller->hideCardPreview();
  QTest::mousePress(spark, Qt::LeftButton, {}, QPoint(10, 10));
  // Moves ten pixels beyond the slop, which cancels the press. The full long-press time then
  // passes without a preview, and the release over the same tile does not count as a tap.
  QTest::mouseMove(spark, QPoint(10 + CardTile::kTouchSlop + 10, 10));
  scheduler.advanceBy(CardTile::kLongPressMs);
  QTest::mouseRelease(spark, Qt::LeftButton, {}, QPoint(10 + CardTile::kTouchSlop + 10, 10));
  EXPECT_FALSE(controller->isPreviewVisible());
  EXPECT_EQ(controller->draft()->totalCards(), 0);
}

TEST_F(CardBrowserTest, TheEmptyGridSaysWhyAndClearsTheFilters) {
  openDefault();
  ASSERT_TRUE(test::showExposed(*host));
  // The whole panel is needed here, because the search field and the grid have to meet through the
  // controller.
  auto* panel = new CardBrowserPanel(*controller, scheduler, *messages, host.get());
  panel->resize(1000, 700);
  panel->show();
  CardGrid* g = panel->grid();
  EXPECT_FALSE(g->emptyView()->isVisibleTo(g));
  // No name in the catalogue contains this text, so the list becomes empty through a filter and
  // not for lack of cards.
  QTest::keyClicks(panel->filterBar()->searchField(), "zzz");
  ASSERT_TRUE(controller->filteredCards().empty());
  EXPECT_TRUE(g->emptyView()->isVisibleTo(g));
  EXPECT_FALSE(g->scrollArea()->isVisibleTo(g));
  EXPECT_EQ(g->emptyView()->findChild<QLabel*>("emptyText")->text(), QStringLiteral("No cards match your filters"));
  auto* clear = g->emptyView()->findChild<QPushButton*>("emptyClearFilters");
  ASSERT_TRUE(clear->isVisibleTo(g));
  clear->click();
  // Clearing from inside the grid resets the search in the controller and also empties the text
  // field in the filter bar, so the two cannot disagree afterwards.
  EXPECT_EQ(controller->filteredCards().size(), 8u);
  EXPECT_EQ(panel->filterBar()->searchField()->text(), QString());
  EXPECT_FALSE(g->emptyView()->isVisibleTo(g));
  EXPECT_FALSE(g->builtTiles().empty());
}

// The database holds two cards, but a relic and a token are not offered in the browser, so the
// list is empty with no filter set. The wording differs from the filtered case, and the clear
// button stays hidden since there is nothing to clear.
TEST_F(CardBrowserTest, ACatalogueWithNothingToBrowseSaysSoWithoutAButton) {
  open({browserTestCard("relic", "Crown", "relic"),
        browserTestCard("token", "Wolf", "unit", {{"rarity", "token"}, {"stats", browserTestStats()}})});
  CardGrid* g = grid();
  EXPECT_TRUE(g->emptyView()->isVisibleTo(g));
  EXPECT_EQ(g->emptyView()->findChild<QLabel*>("emptyText")->text(), QStringLiteral("No cards available"));
  EXPECT_FALSE(g->emptyView()->findChild<QPushButton*>("emptyClearFilters")->isVisibleTo(g));
}

// --- Tile on its own ------------------------------------------------------------------------------

TEST_F(CardBrowserTest, ATileOfAnotherHostShowsItsCountAndItsHoverStrip) {
  // Here the tile gets its card, count, limit and scheduler directly, without a grid, which shows
  // that it can be used under another owner.
  openDefault();
  CardTile tile(card("knight"), 0, 4, scheduler);
  tile.resize(160, 222);
  EXPECT_EQ(tile.badgeText(), QString());
  EXPECT_EQ(tile.hoverText(), QStringLiteral("Click to add"));
  const QImage plain = test::renderWidget(tile);
  // Sent by hand, so hovering does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
  QCoreApplication::sendEvent(&tile, &enter);
  EXPECT_TRUE(tile.isHovered());
  // The strip lies along the bottom edge only.
  const QImage hovered = test::renderWidget(tile);
  // The tile is 222 pixels high, so the last 22 rows must change while the top 150 stay identical.
  // The stretch between is left unchecked.
  EXPECT_NE(hovered.copy(0, 200, 160, 22), plain.copy(0, 200, 160, 22));
  EXPECT_EQ(hovered.copy(0, 0, 160, 150), plain.copy(0, 0, 160, 150));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&tile, &leave);
  EXPECT_FALSE(tile.isHovered());
  // A pixel-for-pixel match: leaving must not keep any trace of the hover state.
  EXPECT_EQ(test::renderWidget(tile), plain);
  // The tile checks no limit: a tap is always reported.
  tile.setCount(4, 4);
  // With 4 of 4 copies the tile is full and still emits tapped. Whoever listens has to enforce the
  // limit, as the grid does with its refusal message.
  int taps = 0;
  QObject::connect(&tile, &CardTile::tapped, [&taps] { ++taps; });
  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

// --- Filter bar -----------------------------------------------------------------------------------

TEST_F(CardBrowserTest, TheSearchRefiltersOnEveryKeystrokeAndClears) {
  openDefault();
  CardFilterBar bar(*controller);
  QLineEdit* field = bar.searchField();
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Search cards by name or description..."));
  // isVisibleTo asks whether the button would appear if the bar were shown, so these checks work
  // although the bar itself is never put on screen.
  EXPECT_FALSE(bar.clearSearchButton()->isVisibleTo(&bar));
  QTest::keyClick(field, 's');
  EXPECT_EQ(controller->filters().searchQuery, "s");
  EXPECT_TRUE(bar.clearSearchButton()->isVisibleTo(&bar));
  // Spark is the one name with an "s", and the match ignores case or the test would depend on how
  // the name is written elsewhere.
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"spark"}));
  QTest::keyClick(field, 'p');
  EXPECT_EQ(controller->filters().searchQuery, "sp");
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  // Deleting the text by hand ends in the same state as the clear button: an empty query and no
  // button.
  EXPECT_EQ(controller->filters().searchQuery, "");
  EXPECT_FALSE(bar.clearSearchButton()->isVisibleTo(&bar));

  QTest::keyClicks(field, "tow");
  bar.clearSearchButton()->click();
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(controller->filters().searchQuery, "");
  EXPECT_FALSE(bar.clearSearchButton()->isVisibleTo(&bar));
  EXPECT_EQ(controller->filteredCards().size(), 8u);
}

TEST_F(CardBrowserTest, TheDropdownsOfferTheirTablesInOrder) {
  openDefault();
  CardFilterBar bar(*controller);
  // Looks a drop-down up by its label, which serves as its key in the bar.
  const auto options = [&bar](const char* label) { return bar.dropdown(QString::fromLatin1(label))->options(); };
  // The position in each list is what choose takes, and position 0 is the entry that removes the
  // filter, so reordering a table also changes what the index-based tests below select.
  EXPECT_EQ(options("Type"), (QStringList{"All Types", "Unit", "Spell", "Socket", "Item"}));
  EXPECT_EQ(options("Karma"),
            (QStringList{"All Karma", QStringLiteral("\u2600\uFE0F White"), QStringLiteral("\U0001F319 Black"),
                         QStringLiteral("\u2696\uFE0F Neutral")}));
  EXPECT_EQ(options("Suit"),
            (QStringList{"All Suits", QStringLiteral("\u2666 Diamonds"), QStringLiteral("\u2663 Clubs"),
                         QStringLiteral("\u2660 Spades"), QStringLiteral("\u2665 Hearts")}));
  EXPECT_EQ(options("Cost"), (QStringList{"All Costs", "0", "1", "2", "3", "4", "5+"}));
  EXPECT_EQ(options("Rarity"), (QStringList{"All Rarities", "Common", "Uncommon", "Rare", "Epic", "Legendary"}));
}

TEST_F(CardBrowserTest, AChoiceSetsItsFilterAndNoneClearsIt) {
  openDefault();
  CardFilterBar bar(*controller);
  BrowserDropdown* type = bar.dropdown("Type");
  EXPECT_EQ(type->shownText(), QStringLiteral("Type"));
  EXPECT_FALSE(type->isHighlighted());
  EXPECT_FALSE(bar.clearFiltersChip()->isVisibleTo(&bar));

  // The filter's value is "item" while the matching card's type is "equipment", so the filter
  // works on a group of types and not on equality with the card's type.
  type->choose(4);  // "Item" admits equipment
  EXPECT_EQ(controller->filters().type, "item");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"blade"}));
  EXPECT_EQ(type->shownText(), QStringLiteral("Item"));
  EXPECT_TRUE(type->isHighlighted());
  EXPECT_TRUE(bar.clearFiltersChip()->isVisibleTo(&bar));
  type->choose(0);
  // Back to no value at all, not to an empty string; the label then stands in for the choice.
  EXPECT_EQ(controller->filters().type, std::nullopt);
  EXPECT_EQ(type->shownText(), QStringLiteral("Type"));
  EXPECT_FALSE(bar.clearFiltersChip()->isVisibleTo(&bar));

  // Entry 6 stores the number 5, and 5 means "five or more": The Tower at 5 and Blade at 6 both
  // pass, in ascending order of cost.
  bar.dropdown("Cost")->choose(6);  // "5+"
  EXPECT_EQ(controller->filters().cost, 5);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"tower", "blade"}));
  // These choices pile up on top of the cost filter, so the checks read each stored value and not
  // the remaining cards.
  bar.dropdown("Karma")->choose(2);
  EXPECT_EQ(controller->filters().karma, "black");
  bar.dropdown("Rarity")->choose(3);
  EXPECT_EQ(controller->filters().rarity, "rare");
  bar.dropdown("Suit")->choose(4);
  EXPECT_EQ(controller->filters().suit, "hearts");
  // A filter set elsewhere shows in its drop-down.
  controller->setKarmaFilter("white");
  // The drop-down was not touched here, so its text comes from the controller's state and not from
  // its last own choice.
  EXPECT_EQ(bar.dropdown("Karma")->shownText(), QStringLiteral("\u2600\uFE0F White"));
}

TEST_F(CardBrowserTest, ClearFiltersAlsoEmptiesTheSearchField) {
  openDefault();
  CardFilterBar bar(*controller);
  // Sets a search and a type together, so the chip has to undo both kinds of filter in one click.
  QTest::keyClicks(bar.searchField(), "a");
  bar.dropdown("Type")->choose(1);
  ASSERT_TRUE(bar.clearFiltersChip()->isVisibleTo(&bar));
  bar.clearFiltersChip()->click();
  EXPECT_FALSE(controller->filters().hasActiveFilters());
  EXPECT_EQ(bar.searchField()->text(), QString());
  EXPECT_EQ(bar.dropdown("Type")->shownText(), QStringLiteral("Type"));
  EXPECT_FALSE(bar.clearFiltersChip()->isVisibleTo(&bar));
}

TEST_F(CardBrowserTest, ADropdownListOpensUnderItAndTakesAClickedChoice) {
  openDefault();
  // Placed on the host and given a real size, since this test clicks at screen positions and needs
  // the bar to be laid out and exposed.
  auto* bar = new CardFilterBar(*controller, host.get());
  bar->resize(1000, 160);
  ASSERT_TRUE(test::showExposed(*host));
  BrowserDropdown* type = bar->dropdown("Type");
  QTest::mouseClick(type, Qt::LeftButton);
  QWidget* list = type->list();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(test::showExposed(*list));
  // The list is a window of its own, so its geometry is in screen coordinates and the drop-down's
  // lower edge has to be mapped to them first. The click below lands at y = 4 + 32 + 16 = 52: past
  // the upper margin and the first row, then half a row into the second.
  EXPECT_GE(list->geometry().top(), type->mapToGlobal(QPoint(0, type->height())).y());
  // The rows lie under one another, "All Types" first: the second is "Unit".
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 4 + 32 + 16));
  EXPECT_EQ(controller->filters().type, "unit");
  // The closed list is deleted later, through a posted event. No event loop runs in the test, so
  // the event is delivered here by hand; without this the list would still exist at the next
  // check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(type->list(), nullptr);
}

TEST_F(CardBrowserTest, TheSortRowTogglesTheCurrentKeyAndStartsAnotherAscending) {
  // No fillers, so the expected orders can be written out in full as four names.
  openDefault(0);
  CardFilterBar bar(*controller);
  // Gives null for an unknown key; the keys used below all have a button.
  const auto button = [&bar](const std::string& key) {
    for (SortButton* b : bar.sortButtons())
      if (b->key() == key) return b;
    return static_cast<SortButton*>(nullptr);
  };
  EXPECT_TRUE(button("cost")->isCurrent());
  EXPECT_EQ(button("cost")->arrowIcon(), "arrow_upward");
  EXPECT_EQ(button("name")->arrowIcon(), "");

  QTest::mouseClick(button("name"), Qt::LeftButton);
  EXPECT_EQ(controller->filters().sortKey, "name");
  EXPECT_TRUE(controller->filters().ascending);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Abc Knight", "Blade", "Spark", "The Tower"}));
  // The second click on the same key reverses the direction and keeps the key.
  QTest::mouseClick(button("name"), Qt::LeftButton);
  EXPECT_FALSE(controller->filters().ascending);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"The Tower", "Spark", "Blade", "Abc Knight"}));
  EXPECT_TRUE(button("name")->isCurrent());
  EXPECT_EQ(button("name")->arrowIcon(), "arrow_downward");
  EXPECT_FALSE(button("cost")->isCurrent());

  // The name sort was descending at this point. Changing to cost starts ascending again, which
  // gives 1, 3, 5, 6, so the old direction is not carried over.
  QTest::mouseClick(button("cost"), Qt::LeftButton);
  EXPECT_EQ(controller->filters().sortKey, "cost");
  EXPECT_TRUE(controller->filters().ascending);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Spark", "Abc Knight", "The Tower", "Blade"}));
  EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("4 cards"));
}

// --- Panel ----------------------------------------------------------------------------------------

TEST_F(CardBrowserTest, TheHeaderCountsAndItsSortKeepsTheDirection) {
  openDefault();
  CardBrowserPanel panel(*controller, scheduler, *messages);
  EXPECT_EQ(panel.headerCount()->text(), QStringLiteral("8 cards"));
  EXPECT_EQ(panel.findChild<QLabel*>("headerHint")->text(), QStringLiteral("Right-click to view details"));
  EXPECT_TRUE(panel.findChild<QLabel*>("headerHint")->font().italic());
  EXPECT_EQ(panel.sortDropdown()->shownText(), QStringLiteral("Cost"));
  EXPECT_EQ(panel.sortDropdown()->options(), (QStringList{"Cost", "Name", "Type", "Rarity"}));
  EXPECT_EQ(panel.directionButton()->toolTip(), QStringLiteral("Ascending"));

  // Turned to descending first, so that the next step can tell a kept direction from a reset one.
  panel.directionButton()->click();
  EXPECT_FALSE(controller->filters().ascending);
  EXPECT_EQ(panel.directionButton()->toolTip(), QStringLiteral("Descending"));
  // Picking another key here leaves the direction as it was, unlike the buttons of the sort row,
  // which go back to ascending.
  panel.sortDropdown()->choose(2);
  EXPECT_EQ(controller->filters().sortKey, "type");
  EXPECT_FALSE(controller->filters().ascending);
  EXPECT_EQ(panel.sortDropdown()->shownText(), QStringLiteral("Type"));

  // Set on the controller directly: the header and the filter bar each have a count label, and
  // both must follow. The word stays plural for a single card.
  controller->setTypeFilter("spell");
  EXPECT_EQ(panel.headerCount()->text(), QStringLiteral("1 cards"));
  EXPECT_EQ(panel.filterBar()->countLabel()->text(), QStringLiteral("1 cards"));
}

}  // namespace
}  // namespace zv
