/*
 * Drives the story deck builder through simulated clicks, key presses and picker choices, then
 * checks what its widgets show, what its draft holds and what reaches storage. The fixture owns an
 * in-memory deck store and one screen; a test seeds the store first, since the saved decks are
 * read when open() builds the screen, and then acts through the helpers. Those helpers end in
 * settle() wherever the screen must catch up before the next check. Two plain tests need no
 * fixture: one checks the column arithmetic of the card grid, the other builds the screen through
 * the route table.
 */
#include "screens/story/story_deck_builder_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"
#include "screens/story/story_deck_list_panel.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/screen_fixture.h"
#include "support/story_deck_fixture.h"
#include "widgets/painting/material_colors.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {
namespace {

using test::MemoryStoryDeckStorage;

// The story deck builder on virtual time over story decks in memory, as the world map's card
// inventory pushes it: the catalogue and the owned ids.
class StoryDeckBuilderScreenTest : public test::ScreenFixture {
 protected:
  // Builds a new screen over whatever storage holds at that moment, so decks have to be seeded
  // before this call. Each extra card goes into both the catalogue and the owned ids, because the
  // screen offers only cards that are collected. Calling it again replaces the earlier screen.
  void open(int width = 1280, int height = 800, std::vector<CardRef> extra = {}) {
    StoryDeckBuilderInputs inputs{test::storyDeckCatalogue(), test::storyDeckOwned()};
    for (CardRef& card : extra) {
      // The id has to be read before the next line moves the reference away.
      inputs.ownedCardIds.insert(card->id);
      inputs.allCards.push_back(std::move(card));
    }
    screen = std::make_unique<StoryDeckBuilderScreen>(context, std::move(inputs), &storage);
    screen->resize(width, height);
    screen->show();
    settle();
  }
  // Lets finished asynchronous work run first, then delivers the Qt events it posted, such as
  // layout and repaint requests. It does not advance the virtual clock itself, which the test of
  // the message's exact duration depends on.
  void settle() {
    scheduler.runMicrotasks();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // A null widget fails here and returns, but ASSERT leaves only this helper, so the calling test
  // goes on. The widget is not touched after the click, since the click may cause it to be
  // replaced.
  void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, button, {}, widget->rect().center());
    settle();
  }
  // Searches the current chips on each call, so tests ask again after a click instead of keeping a
  // pointer that a rebuilt bar could leave dangling.
  StoryDeckChip* chip(const QString& name) const {
    for (StoryDeckChip* shown : screen->chips())
      if (shown->name() == name) return shown;
    return nullptr;
  }
  // Finds only tiles the grid has built. A card that is filtered out gives null, which click()
  // then reports as a failure.
  CardTile* tile(const std::string& id) const {
    for (const auto& [index, built] : screen->grid()->builtTiles())
      if (built->card()->id == id) return built;
    return nullptr;
  }
  TapArea* filterChip(const QString& label) const {
    for (TapArea* shown : screen->filterChips())
      if (shown->accessibleName() == label) return shown;
    return nullptr;
  }
  std::vector<std::string> gridIds() const {
    std::vector<std::string> ids;
    for (const CardRef& card : screen->grid()->cards()) ids.push_back(card->id);
    return ids;
  }
  // Gives an empty string while no message is showing, so comparing with QString() checks that the
  // screen stays silent.
  QString message() const { return screen->messages()->isShowing() ? screen->messages()->text() : QString(); }
  // Picks an entry as a user would. QComboBox emits activated only for user interaction, not for
  // setCurrentIndex, so the signal is emitted by hand. findText gives -1 for a missing entry,
  // which the assertion catches before anything is changed.
  void choose(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    settle();
  }
  // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the change
  // count as typing.
  void name(const QString& text) {
    screen->nameField()->setText(text);
    Q_EMIT screen->nameField()->textEdited(text);
  }

  // Declared before context, which is initialised from it; members are built in order of
  // declaration.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(41)};
  MemoryStoryDeckStorage storage;
  // Declared last so that it is destroyed first, while the storage it points to and the context
  // still exist.
  std::unique_ptr<StoryDeckBuilderScreen> screen;
};

TEST_F(StoryDeckBuilderScreenTest, TheDeckListIsAColumnAboveSevenHundredTwentyWideAndABandOnTopUpToIt) {
  struct WidthCase {
    int width;
    bool wide;
  };
  // 721 and 720 sit on either side of the switch: 720 itself already gets the band on top.
  for (const WidthCase& layout : {WidthCase{1280, true}, WidthCase{721, true}, WidthCase{720, false}}) {
    SCOPED_TRACE(layout.width);
    open(layout.width);
    EXPECT_EQ(screen->isWide(), layout.wide);
    const QRect list = screen->deckList()->geometry();
    const QRect browser = screen->browser()->geometry();
    if (layout.wide) {
      EXPECT_EQ(list.width(), StoryDeckBuilderScreen::kListWidth);
      // QRect::right() is left + width - 1, so a list flush with the edge of a 1280 wide screen
      // ends at 1279. The same rule explains the + 1 in the checks that the two areas touch
      // without gap or overlap.
      EXPECT_EQ(list.right(), layout.width - 1);
      EXPECT_EQ(browser.right() + 1, list.left());
    } else {
      EXPECT_EQ(list.height(), StoryDeckBuilderScreen::kListBandHeight);
      EXPECT_EQ(list.top(), 0);
      EXPECT_EQ(browser.top(), list.bottom() + 1);
      EXPECT_EQ(list.width(), layout.width);
    }
    EXPECT_LE(screen->grid()->tileSize().width(), StoryCardGrid::kMaxTileWidth);
  }
}

TEST(StoryCardGridTest, ColumnsKeepEveryTileAtMost132Wide) {
  struct ColumnCase {
    int width;
    int columns;
  };
  // The pairs straddle the points where a column is added. With a gap of 8, 272 holds exactly two
  // tiles of 132, as 2 * 132 + 8 = 272, while at 273 two tiles would be 132.5 wide, so a third
  // column is needed. A width of 1 still gives one column, never zero.
  for (const ColumnCase& grid : {ColumnCase{1, 1}, ColumnCase{132, 1}, ColumnCase{133, 2}, ColumnCase{272, 2},
                                 ColumnCase{273, 3}, ColumnCase{1000, 8}}) {
    SCOPED_TRACE(grid.width);
    const int columns = StoryCardGrid::columnsFor(grid.width);
    EXPECT_EQ(columns, grid.columns);
    // n columns have n - 1 gaps between them. The division is done in double because whole numbers
    // would cut 132.5 down to 132 and let a tile that is too wide pass.
    const double tile = (grid.width - (columns - 1) * double(StoryCardGrid::kGap)) / columns;
    EXPECT_LE(tile, StoryCardGrid::kMaxTileWidth);
  }
}

TEST_F(StoryDeckBuilderScreenTest, OpeningShowsTheSavedDecksWithTheActiveOneStarredAndLoaded) {
  storage.storyDeck("Ember");
  storage.storyDeck("Tide", 3);
  // The active deck is the second one seeded, so a screen that simply loaded the first deck would
  // fail here.
  storage.decks.activeName = "Tide";
  open();
  ASSERT_EQ(screen->chips().size(), 2u);
  EXPECT_TRUE(screen->savedDecksBar()->isVisible());
  EXPECT_FALSE(chip("Ember")->isActive());
  // Only a deck that is not active has this button; the active chip returns null for it.
  EXPECT_NE(chip("Ember")->setActiveButton(), nullptr);
  EXPECT_TRUE(chip("Tide")->isActive());
  EXPECT_EQ(chip("Tide")->setActiveButton(), nullptr);
  EXPECT_EQ(screen->nameField()->text(), QStringLiteral("Tide"));
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("3 / 60"));
  EXPECT_EQ(screen->championPicker()->currentText(), QStringLiteral("King of Hearts"));
  // The saved deck has no castle, so the picker stays on no entry and shows its placeholder. The
  // relic picker differs: having no relic is a real entry, "none".
  EXPECT_EQ(screen->castlePicker()->currentIndex(), -1);
  EXPECT_EQ(screen->castlePicker()->placeholderText(), QStringLiteral("choose"));
  EXPECT_EQ(screen->relicPicker()->currentText(), QStringLiteral("none"));
  EXPECT_EQ(screen->statusLine()->text(), QStringLiteral("Deck needs at least 60 cards (currently 3)"));
  EXPECT_EQ(message(), QString()) << "the active deck loads without a message";
}

TEST_F(StoryDeckBuilderScreenTest, WithoutStoryDecksThereIsNoSavedDecksBarAndTheListAsksForCards) {
  open();
  EXPECT_TRUE(screen->chips().empty());
  EXPECT_FALSE(screen->savedDecksBar()->isVisible());
  EXPECT_TRUE(screen->deckList()->emptyText()->isVisible());
  EXPECT_EQ(screen->deckList()->emptyText()->text(), QStringLiteral("Tap cards to add them."));
  EXPECT_FALSE(screen->deckList()->clearButton()->isVisible());
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("0 / 60"));
  EXPECT_EQ(screen->statusLine()->text(), QStringLiteral("Deck needs at least 60 cards (currently 0)"));
}

TEST_F(StoryDeckBuilderScreenTest, ClickingTilesAddsUpToTheLimitThenSaysSoForAMomentAndAndHalf) {
  open();
  // Four clicks reach the limit without a message; only the fifth, which is refused, brings one up
  // and leaves the count at 4.
  for (int i = 0; i < 4; ++i) click(tile("archer"));
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 4);
  EXPECT_EQ(tile("archer")->badgeText(), QStringLiteral("4/4"));
  EXPECT_EQ(message(), QString());
  click(tile("archer"));
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 4);
  EXPECT_EQ(message(), QStringLiteral("Archer is at its copy limit (4)."));
  // Stops one millisecond short of the end, so the two checks pin the duration exactly.
  scheduler.advanceBy(StoryDeckBuilderScreen::kMessageMs - 1);
  EXPECT_TRUE(screen->messages()->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(screen->messages()->isShowing());
}

TEST_F(StoryDeckBuilderScreenTest, TheFilterChipsPickTheTypesAndAnEmptyTypeSaysNothingIsCollected) {
  open();
  ASSERT_EQ(screen->filterChips().size(), 4u);
  QStringList labels;
  for (TapArea* shown : screen->filterChips()) labels << shown->accessibleName();
  EXPECT_EQ(labels, (QStringList{"All", "Units", "Spells", "Items"}));
  click(filterChip(QStringLiteral("Items")));
  EXPECT_EQ(gridIds(), (std::vector<std::string>{"blade", "mail"}));
  click(filterChip(QStringLiteral("Units")));
  // The champion counts as a unit, and the items from the previous click are gone: choosing a type
  // replaces the last choice instead of adding to it.
  EXPECT_EQ(gridIds(), (std::vector<std::string>{"hero_king", "archer", "brute"}));
  EXPECT_FALSE(screen->emptyBrowserText()->isVisible());

  // A player who has collected no item yet.
  std::set<std::string> owned = test::storyDeckOwned();
  owned.erase("blade");
  owned.erase("mail");
  // Built by hand because open() always starts from the full set of owned cards. The catalogue
  // still lists both items, so the empty result comes from ownership alone.
  screen = std::make_unique<StoryDeckBuilderScreen>(context, StoryDeckBuilderInputs{test::storyDeckCatalogue(), owned},
                                                    &storage);
  screen->resize(1280, 800);
  screen->show();
  settle();
  click(filterChip(QStringLiteral("Items")));
  EXPECT_TRUE(screen->emptyBrowserText()->isVisible());
  EXPECT_EQ(screen->emptyBrowserText()->text(), QStringLiteral("No collected cards of this type."));
  EXPECT_FALSE(screen->grid()->isVisible());
}

TEST_F(StoryDeckBuilderScreenTest, PickersOfferOnlyOwnedChampionsCastlesAndRelicsAfterNone) {
  open();
  ASSERT_EQ(screen->relicPicker()->count(), 2);
  EXPECT_EQ(screen->relicPicker()->itemText(0), QStringLiteral("none"));
  EXPECT_EQ(screen->relicPicker()->itemText(1), QStringLiteral("Orb"));
  // One entry only, because the castle picker has no "none"; an unchosen castle is index -1
  // instead.
  EXPECT_EQ(screen->castlePicker()->count(), 1);
  choose(screen->championPicker(), QStringLiteral("King of Hearts"));
  choose(screen->castlePicker(), QStringLiteral("Keep"));
  choose(screen->relicPicker(), QStringLiteral("Orb"));
  EXPECT_EQ(screen->model().draft().selectedChampionId, "hero_king");
  EXPECT_EQ(screen->model().draft().selectedCastleId, "castle_keep");
  EXPECT_EQ(screen->model().draft().selectedRelicId, "relic_orb");
  choose(screen->relicPicker(), QStringLiteral("none"));
  // Choosing "none" clears the id to nullopt rather than storing the entry's text.
  EXPECT_EQ(screen->model().draft().selectedRelicId, std::nullopt);
}

TEST_F(StoryDeckBuilderScreenTest, EnterInTheNameFieldSavesTheDeckAsTheActiveOne) {
  open();
  choose(screen->championPicker(), QStringLiteral("King of Hearts"));
  click(tile("zeal"));
  // The surrounding spaces must be gone from the message, the chip and the storage key, which all
  // read "Ember". The deck holds a single card, so saving does not wait for the 60 that a legal
  // deck needs.
  name(QStringLiteral("  Ember  "));
  QTest::keyClick(screen->nameField(), Qt::Key_Return);
  settle();
  EXPECT_EQ(message(), QStringLiteral("Saved \"Ember\" — now your active deck."));
  // The whole message shows, on one line, inside the screen.
  EXPECT_EQ(screen->messages()->shownLines(), QStringList{message()});
  EXPECT_TRUE(screen->rect().contains(screen->messages()->geometry()));
  ASSERT_EQ(screen->chips().size(), 1u);
  EXPECT_TRUE(chip("Ember")->isActive());
  EXPECT_EQ(storage.decks, (StoryDecks{{"Ember"}, "Ember"}));
  EXPECT_EQ(storage.rows.at("Ember").cardCounts.at("zeal"), 1);
}

TEST_F(StoryDeckBuilderScreenTest, ChipButtonsSetTheActiveDeckLoadItAndDeleteIt) {
  storage.storyDeck("Ember", 1);
  storage.storyDeck("Tide", 3);
  storage.decks.activeName = "Tide";
  open();
  click(chip("Ember")->setActiveButton());
  EXPECT_EQ(message(), QStringLiteral("\"Ember\" is now your active deck."));
  EXPECT_TRUE(chip("Ember")->isActive());
  EXPECT_FALSE(chip("Tide")->isActive());
  // The three copies come from "Tide", which was loaded on opening.
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 3) << "setting a deck active does not load it";

  click(chip("Ember")->nameArea());
  EXPECT_EQ(message(), QStringLiteral("Loaded \"Ember\"."));
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 1);

  click(chip("Ember")->deleteButton());
  EXPECT_EQ(message(), QStringLiteral("Deleted \"Ember\"."));
  ASSERT_EQ(screen->chips().size(), 1u);
  EXPECT_FALSE(chip("Tide")->isActive());
  EXPECT_NE(chip("Tide")->setActiveButton(), nullptr);
  // Deleting the active deck leaves no deck active; the remaining "Tide" is not promoted in its
  // place.
  EXPECT_EQ(storage.decks, (StoryDecks{{"Tide"}, std::nullopt}));
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 1) << "the deck in the editor stays";
}

TEST_F(StoryDeckBuilderScreenTest, DeckRowsGoByCostThenNameAndAClickRemovesOneCopy) {
  open(1280, 400);
  // Cards are added in a different order from the one expected below, so a list kept in order of
  // adding would fail. Five clicks give four rows, as the two archers share one.
  for (const char* id : {"blade", "brute", "archer", "archer", "fool"}) click(tile(id));
  std::vector<QString> order;
  for (StoryDeckListRow* row : screen->deckList()->rows()) order.push_back(row->nameText());
  EXPECT_EQ(order, (std::vector<QString>{"The Fool", "Archer", "Brute", "Blade"}));
  EXPECT_EQ(screen->deckList()->rows()[1]->countText(), QStringLiteral("×2"));
  // The list scrolls over all its rows.
  const QWidget* rows = screen->deckList()->findChild<QWidget*>(QStringLiteral("storyDeckRows"));
  ASSERT_NE(rows, nullptr);
  // The window is only 400 high, so this checks that the rows keep their full height inside the
  // scroll area instead of being squeezed to fit.
  EXPECT_GE(rows->height(), 4 * StoryDeckListRow::kHeight);
  EXPECT_GE(rows->height(), rows->minimumSizeHint().height());
  click(screen->deckList()->rows()[1]);
  // The row stood for two copies, and one click takes away just one.
  EXPECT_EQ(screen->model().draft().getCardCount("archer"), 1);
  click(screen->deckList()->clearButton());
  EXPECT_TRUE(screen->deckList()->rows().empty());
  EXPECT_TRUE(screen->deckList()->emptyText()->isVisible());
}

TEST_F(StoryDeckBuilderScreenTest, TheListBadgesTakeTheKarmaColours) {
  // QColor ignores the alpha byte when built from a QRgb value, so these expected colours are
  // opaque and only the last six digits matter.
  EXPECT_EQ(StoryDeckListPanel::karmaColor("white"), QColor(0xFFFFE08A));
  EXPECT_EQ(StoryDeckListPanel::karmaColor("black"), QColor(0xFFB388FF));
  EXPECT_EQ(StoryDeckListPanel::karmaColor("neutral"), QColor(0xFF90A4AE));
  EXPECT_EQ(StoryDeckListPanel::karmaColor(""), QColor(0xFF90A4AE));
}

TEST_F(StoryDeckBuilderScreenTest, ARightClickPreviewsTheCardAndItsAddButtonAddsAndCloses) {
  open();
  click(tile("fool"), Qt::RightButton);
  CardPreviewOverlay* preview = screen->previewOverlay();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->card()->id, "fool");
  EXPECT_EQ(preview->geometry(), screen->rect());
  EXPECT_TRUE(preview->canAdd());
  const auto buttons = preview->findChildren<QPushButton*>();
  QPushButton* add = nullptr;
  // The button is found by part of its text, so the label may carry more than these words.
  for (QPushButton* button : buttons)
    if (button->text().contains(QStringLiteral("Add to Deck"))) add = button;
  ASSERT_NE(add, nullptr);
  add->click();
  settle();
  EXPECT_EQ(screen->model().draft().getCardCount("fool"), 1);
  // The overlay is asked for again because preview and add may no longer be valid once the card
  // has been added.
  EXPECT_EQ(screen->previewOverlay(), nullptr);
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("1 / 60"));
}

TEST_F(StoryDeckBuilderScreenTest, TheCountTurnsGreenAndTheStatusSaysLegalOnceTheDeckIsValid) {
  // Works on a copy of the card, so raising its limit does not alter the one the helper returned.
  CardModel swarm = *test::storyDeckCard("swarm", "Swarm", "unit", 1);
  // A limit of 60 lets this one card fill the whole deck.
  swarm.deckLimit = 60;
  open(1280, 800, {makeCardRef(swarm)});
  const QString amber = QColor::fromRgba(material::kAmber).name();
  const QString green = QColor::fromRgba(material::kGreen).name();
  choose(screen->championPicker(), QStringLiteral("King of Hearts"));
  // Adds straight to the model, without tiles; the label and status must follow the model's
  // changes after a single settle().
  for (int i = 0; i < 60; ++i) screen->model().add(swarm);
  settle();
  EXPECT_EQ(screen->countLabel()->text(), QStringLiteral("60 / 60"));
  // Sixty cards are not enough for green: the castle is still missing, so the deck is not yet
  // valid.
  EXPECT_TRUE(screen->countLabel()->styleSheet().contains(amber));
  EXPECT_EQ(screen->statusLine()->text(), QStringLiteral("You must select a Castle for your deck"));
  choose(screen->castlePicker(), QStringLiteral("Keep"));
  EXPECT_TRUE(screen->countLabel()->styleSheet().contains(green));
  EXPECT_EQ(screen->statusLine()->text(), QStringLiteral("Deck is legal — ready to save."));
}

// A save still under way when the player leaves is stored all the same; only its message goes.
TEST_F(StoryDeckBuilderScreenTest, ASaveThatEndsAfterTheScreenHasGoneIsStoredWithoutAMessage) {
  open();
  choose(screen->championPicker(), QStringLiteral("King of Hearts"));
  name(QStringLiteral("Ember"));
  // Holds the save open until the test completes it, so the click below starts a save that cannot
  // finish yet.
  storage.gate = std::make_shared<Completer<void>>();
  click(screen->saveButton());
  EXPECT_EQ(message(), QString());
  // The screen has to go before the gate opens; what runs after the save must then manage without
  // it.
  screen.reset();
  storage.gate->complete();
  // Runs what was waiting on the gate, so the checks below see the finished save.
  scheduler.runUntilIdle();
  EXPECT_EQ(storage.saves, 1);
  EXPECT_EQ(storage.decks, (StoryDecks{{"Ember"}, "Ember"}));
}

TEST(StoryDeckBuilderRouteTest, TheRouteOpensTheScreenWithTheInventorysInputs) {
  // The route is given no in-memory storage, unlike the fixture's screens. Declared first, the
  // sandbox outlives the page and everything else in this test.
  test::DatabaseSandbox sandbox;
  VirtualScheduler scheduler;
  FrameTicker frames{scheduler};
  UISettings settings;
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(41)};
  RouteTable routes;
  StoryDeckBuilderScreen::registerRoute(routes, context);
  const PageBuilder* build = routes.find(StoryDeckBuilderScreen::kRoute);
  ASSERT_NE(build, nullptr);
  std::unique_ptr<QWidget> page =
      (*build)(RouteArgument(StoryDeckBuilderInputs{test::storyDeckCatalogue(), {"archer", "hero_king"}}));
  auto* screen = dynamic_cast<StoryDeckBuilderScreen*>(page.get());
  ASSERT_NE(screen, nullptr);
  // The owned cards are checked only after the pending microtasks have run.
  scheduler.runMicrotasks();
  ASSERT_EQ(screen->model().owned().size(), 2u);
  // The owned cards follow the catalogue's order, not that of the ids, where "archer" would come
  // first.
  EXPECT_EQ(screen->model().owned()[0]->id, "hero_king");
  // An argument of the wrong type throws instead of opening a screen without its inputs.
  EXPECT_THROW((*build)(RouteArgument(42)), RouteArgumentError);
}

}  // namespace
}  // namespace zv
