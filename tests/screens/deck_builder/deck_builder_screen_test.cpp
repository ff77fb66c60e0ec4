/*
 * Works the deck builder screen as a player would: its layouts, saving, loading, deleting, random
 * and new decks, and leaving. A test seeds the database with saved(), opens the screen through a
 * navigator with openBuilder(), presses buttons with click() and answers dialogs with choose(),
 * then compares the draft in the controller, the message bar and the stored decks. Dialog answers
 * and store work finish on the scheduler, so an action is followed by runMicrotasks() and settle()
 * before anything is read. The database lasts for the whole test while openBuilder() makes a new
 * screen, so later rounds of a loop see what earlier ones stored.
 */
#include "screens/deck_builder/deck_builder_screen.h"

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

#include "builders/deck_builder_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/deck_builder/widgets/card_browser/card_browser_panel.h"
#include "screens/deck_builder/widgets/card_browser/card_grid.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "screens/deck_builder/widgets/dialogs/load_deck_dialog.h"
#include "screens/deck_builder/widgets/dialogs/save_deck_dialog.h"
#include "services/localization.h"
#include "support/deck_panel_fixture.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/painting/card_tile_painter.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/tap_area.h"

namespace zv {
namespace {

using test::deckPanelCard;
using test::deckPanelStats;

// Virtual time allowed for a page transition and for the screen's first load; waiting it out costs
// no real time.
constexpr std::int64_t kBuilderTransitionMs = 1000;

// A unit any deck may hold a hundred of, another unit, a spell, a champion and a castle.
std::vector<Json> builderScreenCatalogue() {
  // The filler's limit of 200 lets a single card id fill a deck, so totals follow from one count.
  // The ids "hero" and "keep" are the ones saved() names as champion and castle.
  return {
      deckPanelCard("filler", "Filler", "unit", {{"cost", 2}, {"deck_limit", 200}, {"stats", deckPanelStats()}}),
      deckPanelCard("knight", "Knight", "unit", {{"cost", 3}, {"stats", deckPanelStats()}}),
      deckPanelCard("bolt", "Bolt", "spell", {{"cost", 1}}),
      deckPanelCard("hero", "Hero of Dawn", "unit",
                    {{"stats", deckPanelStats({{"isHeroUnit", true}, {"suit", "hearts"}, {"heroRank", "king"}})}}),
      deckPanelCard("keep", "Stone Keep", "unit", {{"stats", deckPanelStats({{"is_castle", true}})}}),
  };
}

// The deck builder as the game opens it: on its route over a stand-in main menu, over a private
// database with a small catalogue, on virtual time.
class DeckBuilderScreenTest : public test::DeckPanelFixture {
 protected:
  void SetUp() override {
    catalogue(builderScreenCatalogue());
    routes.add("/main-menu", [] {
      auto page = std::make_unique<QWidget>();
      // The page carries its route as object name, which is how the tests on leaving recognise the
      // menu.
      page->setObjectName(QStringLiteral("/main-menu"));
      return page;
    });
    DeckBuilderScreen::registerRoute(routes, context);
  }
  // The screen is torn down here, while the scheduler, the sandbox and the context it works with
  // still stand.
  void TearDown() override { navigator.reset(); }

  // A saved deck of `copies` fillers, with a champion and a castle.
  void saved(const std::string& name, int copies = 60) {
    DeckSaveRequest request;
    request.deckName = name;
    request.kingCardId = "hero";
    request.castleCardId = "keep";
    // The champion and castle are not part of these counts: 20 copies load as a deck of 20 cards.
    request.cardCounts["filler"] = copies;
    sandbox.run(door().saveDeck(std::move(request)));
    // Moves the clock 1.5 ms on, so decks saved one after another get different times even in
    // whole milliseconds. The newest-first order of the load dialog rests on this.
    sandbox.clock().advanceMicros(1500);
  }

  // The screen, pushed over the menu (or opened first) at `width` by `height`, its first load done
  // unless held.
  void openBuilder(int width = 1280, bool overMenu = true, bool load = true, int height = 800) {
    // A second call in the same test replaces the navigator and so destroys the earlier screen;
    // `screen` is set anew below.
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(width, height);
    navigator->show();
    if (overMenu) {
      navigator->openFirst("/main-menu");
      navigator->push(DeckBuilderScreen::kRoute);
    } else {
      navigator->openFirst(DeckBuilderScreen::kRoute);
    }
    screen = dynamic_cast<DeckBuilderScreen*>(navigator->currentPage());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(screen, nullptr);
    // Without this step the clock stands still and the screen stays in its loading view.
    if (load) scheduler.advanceBy(kBuilderTransitionMs);
    settle();
  }

  DeckBuilderController& builder() { return screen->controller(); }
  DeckBuilderTopBar& bar() { return *screen->topBar(); }
  void click(QAbstractButton* button) {
    // QAbstractButton::click() does nothing on a disabled button and needs no pointer position, so
    // it also reaches a button that lies under a dialog. The microtasks then run the continuations
    // without moving virtual time.
    button->click();
    scheduler.runMicrotasks();
    settle();
  }

  // The dialog of that kind showing now, unanswered; null when there is none.
  template <typename Dialog>
  Dialog* showing() const {
    // The search goes through all descendants of the navigator. An answered dialog can still be
    // among them while it closes, hence the second condition.
    for (Dialog* dialog : navigator->findChildren<Dialog*>())
      if (dialog->isVisible() && !dialog->isAnswered()) return dialog;
    return nullptr;
  }
  // The index follows the order that labels() returns: 0 is Cancel in these dialogs, and in the
  // three-button ones 1 discards and 2 saves first.
  void choose(ConfirmDialog& dialog, std::size_t index) {
    dialog.choose(index);
    scheduler.runMicrotasks();
    settle();
  }
  QStringList labels(const ConfirmDialog& dialog) const {
    QStringList shown;
    for (const DialogButtonView* button : dialog.buttons()) shown << button->label();
    return shown;
  }

  SnackBar& messages() { return *screen->messages(); }
  void expectMessage(const QString& text, QRgb colour) {
    EXPECT_TRUE(messages().isShowing());
    EXPECT_EQ(messages().text(), text);
    EXPECT_EQ(messages().background(), QColor::fromRgba(colour));
  }

  // Order matters: the context is built from the texts, and the navigator comes after the routes
  // it uses, so it is destroyed before them.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(31)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  // Borrowed from the navigator, which owns its pages. It is dead once the page has been popped or
  // the navigator replaced, and the helpers above that go through it need an open screen.
  DeckBuilderScreen* screen = nullptr;
};

// --- Body and top bar --------------------------------------------------------------------------

TEST_F(DeckBuilderScreenTest, BeforeTheFirstLoadTheBarShowsAnEmptyNewDeckThatCannotBeSaved) {
  openBuilder(1280, true, false);
  EXPECT_EQ(screen->currentView(), screen->loadingView());
  EXPECT_EQ(bar().badge()->name(), QStringLiteral("New Deck"));
  EXPECT_EQ(bar().badge()->countText(), QStringLiteral("0 cards"));
  EXPECT_EQ(bar().badge()->countColor(), QColor::fromRgba(material::kOrange));
  EXPECT_FALSE(bar().badge()->isValid());
  EXPECT_FALSE(bar().saveButton()->isEnabled());
  EXPECT_FALSE(bar().saveAsButton()->isEnabled());
  EXPECT_TRUE(bar().newButton()->isEnabled());
  EXPECT_EQ(bar().backButton()->toolTip(), QStringLiteral("Back to Menu"));

  // The same screen is read again after its load, which shows that the save buttons were off only
  // because no deck was ready yet.
  scheduler.advanceBy(kBuilderTransitionMs);
  settle();
  EXPECT_EQ(screen->currentView(), screen->body());
  EXPECT_TRUE(bar().saveButton()->isEnabled());
  EXPECT_TRUE(bar().saveAsButton()->isEnabled());
}

TEST_F(DeckBuilderScreenTest, TheBodyIsSplitByItsWidth) {
  struct Case {
    int width;
    DeckBuilderBody::Layout layout;
    int panelWidth;  // 0: on a tab of its own
    bool compactBar;
  };
  // The widths sit on both sides of each change of layout: 1000 and 999, 700 and 699. In the
  // split, one pixel goes to the divider and two fifths of the remaining 999 make 399 for the
  // panel, which leaves 600 for the browser: 600 + 1 + 399 = 1000.
  const Case cases[] = {
      {1000, DeckBuilderBody::Layout::split, 999 * 2 / 5, false},
      {999, DeckBuilderBody::Layout::sidePanel, 300, false},
      {700, DeckBuilderBody::Layout::sidePanel, 300, true},
      {699, DeckBuilderBody::Layout::tabs, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    openBuilder(c.width);
    DeckBuilderBody& body = *screen->body();
    EXPECT_EQ(body.width(), c.width);
    EXPECT_EQ(body.layout(), c.layout);
    // Too narrow for the whole title, the badge and the words, the actions keep only their icons.
    EXPECT_EQ(bar().isCompact(), c.compactBar);
    EXPECT_EQ(bar().saveAsButton()->text(), c.compactBar ? QString() : QStringLiteral("SAVE AS"));
    EXPECT_EQ(bar().saveAsButton()->toolTip(), QStringLiteral("SAVE AS"));
    if (c.panelWidth > 0) {
      EXPECT_EQ(body.deckPanel()->width(), c.panelWidth);
      // The 1 is the divider; at 999 the panel's 300 leaves 698 for the browser.
      EXPECT_EQ(body.browser()->width() + 1 + body.deckPanel()->width(), c.width);
      EXPECT_TRUE(body.browser()->isVisible());
      EXPECT_TRUE(body.deckPanel()->isVisible());
      EXPECT_FALSE(body.tabBar()->isVisible());
      continue;
    }
    // Only the 699 case gets here. The tabs show one half at a time, beginning with the browser,
    // and the deck panel takes the full width once its tab is tapped.
    ASSERT_TRUE(body.tabBar()->isVisible());
    EXPECT_EQ(body.tabBar()->tab(0)->accessibleName(), QStringLiteral("Browse"));
    EXPECT_EQ(body.tabBar()->tab(1)->accessibleName(), QStringLiteral("Deck"));
    EXPECT_TRUE(body.browser()->isVisible());
    EXPECT_FALSE(body.deckPanel()->isVisible());
    tap(body.tabBar()->tab(1));
    EXPECT_FALSE(body.browser()->isVisible());
    EXPECT_TRUE(body.deckPanel()->isVisible());
    EXPECT_EQ(body.deckPanel()->width(), c.width);
  }
}

// In the smallest window the game supports and in a full-HD one, the browser shows at least two
// whole rows of cards, and every name on them, the longest too, is written at 11 px or more.
TEST_F(DeckBuilderScreenTest, TheBrowserShowsTwoWholeRowsOfReadableCardsFrom1280By720) {
  std::vector<Json> more;
  // Even and odd cards alternate two long names, so the check of the name size meets them among
  // the tiles on show.
  for (int index = 0; index < 16; ++index)
    more.push_back(deckPanelCard("extra" + std::to_string(index),
                                 index % 2 == 0 ? "King of Diamonds, Gold Sovereign" : "Queen of Spades, Night Widow",
                                 "unit", {{"cost", 1}, {"stats", deckPanelStats()}}));
  catalogue(more);
  for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)}) {
    SCOPED_TRACE(window.width());
    openBuilder(window.width(), true, true, window.height());
    CardGrid& grid = *screen->body()->browser()->grid();
    const QRect view = grid.scrollArea()->viewport()->rect();
    int whole = 0;
    for (const auto& [index, tile] : grid.builtTiles()) {
      // The tile's place is mapped into the viewport's coordinates, so a tile cut by an edge, or
      // built but scrolled out of view, does not count as whole.
      const QRect shown(tile->mapTo(grid.scrollArea()->viewport(), QPoint(0, 0)), tile->size());
      if (view.contains(shown)) ++whole;
      const CardTileLook look{.card = tile->card(), .width = double(tile->width()), .height = double(tile->height())};
      EXPECT_GE(CardTilePainter::namePixelSize(look), 11.0) << tile->card()->name;
    }
    // Two full rows are twice the columns. The fixed floor of 8 matters when there are fewer than
    // four: three columns would pass here with 6 tiles but fail the next check.
    EXPECT_GE(whole, 2 * grid.columns());
    EXPECT_GE(whole, 8);
    navigator.reset();
  }
}

// Nothing the deck builder writes is cut or spills out of its box, in the smallest window and a
// full-HD one: the top bar and its badge over the longest deck name, the browser, the deck panel,
// the load dialog, a card's preview and the longest message.
TEST_F(DeckBuilderScreenTest, NoTextOverflowsItsBoxFrom1280By720) {
  saved("Small", 20);
  // Saved last, the long name is the deck that the builder opens with, so the badge has to fit it.
  saved("Moonlit Court of the Twelve Houses, Second Draft");
  for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)}) {
    SCOPED_TRACE(window.width());
    // The watch must exist before the screen opens and paints. Each grab() below renders the
    // window at once, which brings the state just reached under the watch.
    TextOverflowWatch watch;
    openBuilder(window.width(), true, true, window.height());
    (void)navigator->grab();
    click(bar().saveButton());
    (void)navigator->grab();
    messages().showMessage(
        QStringLiteral("Deck \"Moonlit Court of the Twelve Houses, Second Draft\" saved successfully"));
    (void)navigator->grab();
    click(bar().loadButton());
    ASSERT_NE(showing<LoadDeckDialog>(), nullptr);
    (void)navigator->grab();
    // A row cuts a long name short on purpose and reads it whole under the pointer.
    for (const LoadDeckRow* row : showing<LoadDeckDialog>()->rows()) EXPECT_EQ(row->toolTip(), row->name());
    showing<LoadDeckDialog>()->dismiss();
    settle();
    builder().showCardPreview(builder().draft()->getCard("hero"));
    settle();
    (void)navigator->grab();
    // The collected lines serve only as the failure text, so that a failing run shows which text
    // did not fit.
    std::string found;
    for (const std::string& line : watch.lines()) found += "\n  " + line;
    EXPECT_TRUE(watch.overflows().empty()) << found;
    navigator.reset();
  }
}

TEST_F(DeckBuilderScreenTest, AFailedCatalogueShowsItsErrorUntilRetryFindsItAgain) {
  // Renaming the table makes queries on it fail while its rows are kept, so renaming it back lets
  // Retry succeed with the same cards. Other tests do the same to the deck table to make saves and
  // deletions fail.
  sandbox.run(door().database())->execute("ALTER TABLE local_card_definitions RENAME TO cards_away");
  openBuilder();
  ASSERT_EQ(screen->currentView(), screen->failedView());
  EXPECT_TRUE(screen->errorText()->text().startsWith(QStringLiteral("Failed to load cards: ")));
  sandbox.run(door().database())->execute("ALTER TABLE cards_away RENAME TO local_card_definitions");
  click(screen->retryButton());
  EXPECT_EQ(screen->currentView(), screen->body());
}

TEST_F(DeckBuilderScreenTest, APreviewedCardLiesOverTheLayoutUntilClosed) {
  openBuilder();
  builder().showCardPreview(builder().filteredCards().front());
  ASSERT_NE(screen->previewOverlay(), nullptr);
  // The overlay is a child of the body and fills exactly that, so the top bar stays uncovered.
  EXPECT_EQ(screen->previewOverlay()->parentWidget(), screen->body());
  EXPECT_EQ(screen->previewOverlay()->geometry(), screen->body()->rect());
  builder().hideCardPreview();
  settle();
  EXPECT_EQ(screen->previewOverlay(), nullptr);
}

// --- Save and save as --------------------------------------------------------------------------

TEST_F(DeckBuilderScreenTest, SaveAsStoresTheTrimmedNameAndAnEmptyNameKeepsTheDialogOpen) {
  openBuilder();
  click(bar().saveAsButton());
  SaveDeckDialog* dialog = showing<SaveDeckDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("New Deck"));
  EXPECT_EQ(dialog->focusWidget(), dialog->nameField());
  // Three blanks trim to an empty name, so submitting must leave the dialog open and unanswered.
  dialog->nameField()->setText(QStringLiteral("   "));
  dialog->submit();
  EXPECT_FALSE(dialog->isAnswered());

  dialog->nameField()->setText(QStringLiteral(" My Deck "));
  // Return in the field submits the dialog. Key events do not go through click(), so the
  // microtasks and settling are done by hand.
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  scheduler.runMicrotasks();
  settle();
  EXPECT_EQ(showing<SaveDeckDialog>(), nullptr);
  EXPECT_TRUE(sandbox.run(door().loadDeck("My Deck")).has_value());
  // Looking up the untrimmed name finds nothing, which proves that the blanks were removed before
  // storing and not only for display.
  EXPECT_FALSE(sandbox.run(door().loadDeck(" My Deck ")).has_value());
  EXPECT_EQ(builder().draft()->deckName, "My Deck");
  EXPECT_FALSE(builder().hasUnsavedChanges());
  expectMessage(QStringLiteral("Deck \"My Deck\" saved successfully"), material::kGreen);
  // One millisecond short of its time the message still shows, and the next one ends it.
  scheduler.advanceBy(DeckBuilderScreen::kMessageMs - 1);
  EXPECT_TRUE(messages().isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(messages().isShowing());
}

TEST_F(DeckBuilderScreenTest, CancellingSaveAsChangesNothing) {
  openBuilder();
  click(bar().saveAsButton());
  ASSERT_NE(showing<SaveDeckDialog>(), nullptr);
  // Escape is sent to the name field, which has the focus, and has to reach the dialog from there.
  QTest::keyClick(showing<SaveDeckDialog>()->nameField(), Qt::Key_Escape);
  scheduler.runMicrotasks();
  settle();
  EXPECT_EQ(showing<SaveDeckDialog>(), nullptr);
  EXPECT_TRUE(sandbox.run(door().getAllDecks()).empty());
  EXPECT_FALSE(messages().isShowing());
}

TEST_F(DeckBuilderScreenTest, SaveReportsWhetherTheWriteHappened) {
  saved("Dawn");
  openBuilder();
  builder().addCard(*builder().draft()->getCard("knight"));
  click(bar().saveButton());
  expectMessage(QStringLiteral("Deck \"Dawn\" saved"), material::kGreen);
  // Two counts are the fillers and the knight; the deck had one before the save.
  EXPECT_EQ(sandbox.run(door().loadDeck("Dawn"))->cardCounts.size(), 2u);

  // The save above cleared the unsaved state, so another knight is needed for the failing save to
  // have something to lose.
  builder().addCard(*builder().draft()->getCard("knight"));
  sandbox.run(door().database())->execute("ALTER TABLE local_decks RENAME TO decks_away");
  click(bar().saveButton());
  expectMessage(QStringLiteral("Failed to save deck"), material::kRed);
  EXPECT_TRUE(builder().hasUnsavedChanges());
  sandbox.run(door().database())->execute("ALTER TABLE decks_away RENAME TO local_decks");
}

// --- Load and delete ---------------------------------------------------------------------------

TEST_F(DeckBuilderScreenTest, LoadWithoutSavedDecksSaysSoAndOpensNoDialog) {
  openBuilder();
  click(bar().loadButton());
  EXPECT_EQ(showing<LoadDeckDialog>(), nullptr);
  expectMessage(QStringLiteral("No saved decks found"), material::kOrange);
}

TEST_F(DeckBuilderScreenTest, LoadListsTheDecksNewestFirstAndOpensTheOneTapped) {
  saved("Small", 20);
  saved("Full");
  openBuilder();
  // With saved decks present the builder opens the one saved last.
  EXPECT_EQ(builder().draft()->deckName, "Full");
  click(bar().loadButton());
  LoadDeckDialog* dialog = showing<LoadDeckDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->rows().size(), 2u);
  const LoadDeckRow& full = *dialog->rows()[0];
  const LoadDeckRow& small = *dialog->rows()[1];
  EXPECT_EQ(full.name(), QStringLiteral("Full"));
  EXPECT_TRUE(full.isValid());
  EXPECT_EQ(full.countText(), QStringLiteral("60 cards"));
  EXPECT_EQ(full.countColor(), QColor::fromRgba(material::kGreen));
  // Only a few milliseconds of the sandbox's clock have passed since the save.
  EXPECT_EQ(full.age(), QStringLiteral("Just now"));
  EXPECT_EQ(small.name(), QStringLiteral("Small"));
  EXPECT_FALSE(small.isValid());
  EXPECT_EQ(small.countColor(), QColor::fromRgba(material::kOrange));
  EXPECT_EQ(small.deleteButton()->toolTip(), QStringLiteral("Delete deck"));

  tap(dialog->rows()[1]);
  scheduler.runMicrotasks();
  settle();
  EXPECT_EQ(showing<LoadDeckDialog>(), nullptr);
  // Picking a row must close the dialog alone and leave the builder as the current page.
  ASSERT_EQ(navigator->currentPage(), screen);
  ASSERT_NE(builder().draft(), nullptr);
  EXPECT_EQ(builder().draft()->deckName, "Small");
  EXPECT_EQ(builder().draft()->totalCards(), 20);
  expectMessage(QStringLiteral("Deck \"Small\" loaded"), material::kGreen);
}

// Loading over unsaved work asks first: Cancel keeps the deck and its changes, "Discard & Load"
// loads the deck picked.
TEST_F(DeckBuilderScreenTest, LoadOverUnsavedChangesAsksBeforeReplacingTheDeck) {
  saved("Small", 20);
  saved("Full");
  openBuilder();
  // One more filler makes 61 cards, the number expected again after Cancel.
  builder().addCard(*builder().draft()->getCard("filler"));
  ASSERT_TRUE(builder().hasUnsavedChanges());
  const auto pickSmall = [this] {
    click(bar().loadButton());
    LoadDeckDialog* dialog = showing<LoadDeckDialog>();
    ASSERT_NE(dialog, nullptr);
    // Row 1 is "Small", because "Full" was saved later and is listed first.
    tap(dialog->rows()[1]);
    scheduler.runMicrotasks();
    settle();
  };

  pickSmall();
  ConfirmDialog* question = showing<ConfirmDialog>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title(), QStringLiteral("Discard unsaved changes to Full?"));
  EXPECT_EQ(question->message(), QStringLiteral("Loading \"Small\" replaces the deck you are building."));
  EXPECT_EQ(labels(*question), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Discard & Load")}));
  choose(*question, 0);
  EXPECT_EQ(builder().draft()->deckName, "Full");
  EXPECT_EQ(builder().draft()->totalCards(), 61);
  EXPECT_TRUE(builder().hasUnsavedChanges());
  EXPECT_FALSE(messages().isShowing());

  // Asking a second time also shows that Cancel left the unsaved changes in place, since without
  // them no question would come.
  pickSmall();
  question = showing<ConfirmDialog>();
  ASSERT_NE(question, nullptr);
  choose(*question, 1);
  EXPECT_EQ(builder().draft()->deckName, "Small");
  EXPECT_EQ(builder().draft()->totalCards(), 20);
  EXPECT_FALSE(builder().hasUnsavedChanges());
  expectMessage(QStringLiteral("Deck \"Small\" loaded"), material::kGreen);
}

TEST_F(DeckBuilderScreenTest, DeletingTheOnlyRowClosesTheDialogAndKeepsTheDeck) {
  saved("Solo");
  openBuilder();
  click(bar().loadButton());
  LoadDeckDialog* dialog = showing<LoadDeckDialog>();
  ASSERT_NE(dialog, nullptr);
  // The button lies inside a row that loads its deck when tapped; here the tap has to bring up the
  // question instead.
  tap(dialog->rows()[0]->deleteButton());
  scheduler.runMicrotasks();
  settle();
  ConfirmDialog* question = showing<ConfirmDialog>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title(), QStringLiteral("Delete Deck?"));
  EXPECT_EQ(question->message(), QStringLiteral("Are you sure you want to delete \"Solo\"?\n\nThis cannot be undone."));
  EXPECT_EQ(labels(*question), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));
  EXPECT_EQ(question->buttons()[1]->style(), DialogButtonStyle::destructiveText);
  choose(*question, 1);
  EXPECT_EQ(showing<LoadDeckDialog>(), nullptr);
  EXPECT_TRUE(sandbox.run(door().getAllDecks()).empty());
  // The draft lives in the controller apart from the store, so it keeps its name and its 60 cards
  // after the saved copy is gone.
  EXPECT_EQ(builder().draft()->deckName, "Solo");
  EXPECT_EQ(builder().draft()->totalCards(), 60);
  EXPECT_FALSE(messages().isShowing());
}

// A deletion that fails keeps its row, so the list never shows a deck as gone that is still there.
TEST_F(DeckBuilderScreenTest, AFailedDeleteKeepsItsRowAndSaysSoInRed) {
  saved("First");
  saved("Second");
  openBuilder();
  click(bar().loadButton());
  LoadDeckDialog* dialog = showing<LoadDeckDialog>();
  ASSERT_NE(dialog, nullptr);
  // The table goes away only after the dialog has listed its rows, so the listing succeeds and the
  // deletion alone fails.
  sandbox.run(door().database())->execute("ALTER TABLE local_decks RENAME TO decks_away");
  // Row 0 is "Second", the newer deck, which is why "First" is the one left at the end.
  dialog->requestDelete(0);
  scheduler.runMicrotasks();
  settle();
  ASSERT_NE(showing<ConfirmDialog>(), nullptr);
  choose(*showing<ConfirmDialog>(), 1);
  // Comparing pointers shows that this is the same dialog still open, not a new one.
  EXPECT_EQ(showing<LoadDeckDialog>(), dialog);
  EXPECT_EQ(dialog->rows().size(), 2u);
  // The failure is told in the dialog's own message bar, not in the screen's.
  ASSERT_TRUE(dialog->messages()->isShowing());
  EXPECT_EQ(dialog->messages()->text(), QStringLiteral("Failed to delete deck"));
  EXPECT_EQ(dialog->messages()->background(), QColor::fromRgba(material::kRed));
  sandbox.run(door().database())->execute("ALTER TABLE decks_away RENAME TO local_decks");

  // Once the store answers again the same row goes, and the other stays listed.
  dialog->requestDelete(0);
  scheduler.runMicrotasks();
  settle();
  choose(*showing<ConfirmDialog>(), 1);
  ASSERT_EQ(dialog->rows().size(), 1u);
  EXPECT_EQ(dialog->rows()[0]->name(), QStringLiteral("First"));
}

// --- Random and new deck -----------------------------------------------------------------------

TEST_F(DeckBuilderScreenTest, RandomOnAnEmptyDeckBuildsAtOnce) {
  openBuilder();
  click(bar().randomButton());
  EXPECT_EQ(showing<ConfirmDialog>(), nullptr);
  const DeckDraft& built = *builder().draft();
  EXPECT_EQ(built.deckName, "Random Deck");
  // The exact number is left to the builder; the message is then checked against the total that
  // was really built.
  EXPECT_GE(built.totalCards(), 60);
  expectMessage(QStringLiteral("Random deck built with %1 cards").arg(built.totalCards()), material::kOrange);
}

TEST_F(DeckBuilderScreenTest, RandomAndNewOnASavedUnchangedDeckAskFirst) {
  struct Case {
    // A pointer to the getter rather than to a button, because openBuilder() creates a new top bar
    // for each case.
    QPushButton* (DeckBuilderTopBar::*button)() const;
    QString title;
    QString message;
    QString confirm;
    const char* deckAfter;
  };
  const Case cases[] = {
      {&DeckBuilderTopBar::randomButton, QStringLiteral("Build Random Deck?"),
       QStringLiteral("This will replace your current deck with a randomly generated one. You can load \"Dawn\" "
                      "again later from the LOAD menu."),
       QStringLiteral("Build Random"), "Random Deck"},
      {&DeckBuilderTopBar::newButton, QStringLiteral("Create New Deck?"),
       QStringLiteral("Start a new empty deck? You can load \"Dawn\" again later from the LOAD menu."),
       QStringLiteral("Create New"), "New Deck"},
  };
  // One save is enough for both cases: neither answer writes to the store, so reopening the
  // builder brings "Dawn" back unchanged.
  saved("Dawn");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirm.toStdString());
    openBuilder();
    click((bar().*c.button)());
    ConfirmDialog* question = showing<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), c.title);
    EXPECT_EQ(question->message(), c.message);
    EXPECT_EQ(labels(*question), (QStringList{QStringLiteral("Cancel"), c.confirm}));
    // Cancel comes first, to show that the deck stays and that the same button can ask again.
    choose(*question, 0);
    EXPECT_EQ(builder().draft()->deckName, "Dawn");
    click((bar().*c.button)());
    choose(*showing<ConfirmDialog>(), 1);
    EXPECT_EQ(builder().draft()->deckName, c.deckAfter);
  }
}

TEST_F(DeckBuilderScreenTest, UnsavedChangesOfferToDiscardOrSaveFirst) {
  struct Case {
    QPushButton* (DeckBuilderTopBar::*button)() const;
    QString title;
    QString message;
    QStringList labels;
    const char* deckAfter;
  };
  const Case cases[] = {
      {&DeckBuilderTopBar::randomButton,
       QStringLiteral("Build Random Deck?"),
       QStringLiteral("Your deck \"Dawn\" has unsaved changes. Building a random deck will replace it."),
       {QStringLiteral("Cancel"), QStringLiteral("Discard & Randomize"), QStringLiteral("Save & Randomize")},
       "Random Deck"},
      {&DeckBuilderTopBar::newButton,
       QStringLiteral("Unsaved Changes"),
       QStringLiteral("Your deck \"Dawn\" has unsaved changes. What would you like to do?"),
       {QStringLiteral("Cancel"), QStringLiteral("Discard & Create New"), QStringLiteral("Save & Create New")},
       "New Deck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    // "Dawn" is stored afresh in each round. The case before saved it with a knight, and that copy
    // would satisfy the check for two counts even if this round saved nothing.
    saved("Dawn");
    openBuilder();
    // The knight is both the unsaved change that brings up the three-button question and the mark
    // by which the saved copy is recognised.
    builder().addCard(*builder().draft()->getCard("knight"));
    click((bar().*c.button)());
    ConfirmDialog* question = showing<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), c.title);
    EXPECT_EQ(question->message(), c.message);
    EXPECT_EQ(labels(*question), c.labels);
    choose(*question, 2);
    EXPECT_EQ(builder().draft()->deckName, c.deckAfter);
    EXPECT_EQ(sandbox.run(door().loadDeck("Dawn"))->cardCounts.size(), 2u) << "saved with the knight first";
    // With a new deck nothing is announced after the save, so the save's own message is the one
    // still showing.
    if (c.button == &DeckBuilderTopBar::newButton) {
      expectMessage(QStringLiteral("Deck \"Dawn\" saved"), material::kGreen);
    } else {
      // The random deck's notice follows the save's and clears it.
      expectMessage(QStringLiteral("Random deck built with %1 cards").arg(builder().draft()->totalCards()),
                    material::kOrange);
    }
  }
}

TEST_F(DeckBuilderScreenTest, SaveAndCreateNewStillStartsTheNewDeckWhenTheSaveFails) {
  saved("Dawn");
  openBuilder();
  builder().addCard(*builder().draft()->getCard("knight"));
  // The store is broken before the question is answered, so the save that "Save & Create New"
  // starts is the one to fail.
  sandbox.run(door().database())->execute("ALTER TABLE local_decks RENAME TO decks_away");
  click(bar().newButton());
  ASSERT_NE(showing<ConfirmDialog>(), nullptr);
  choose(*showing<ConfirmDialog>(), 2);
  EXPECT_EQ(builder().draft()->deckName, "New Deck");
  EXPECT_EQ(builder().draft()->totalCards(), 0);
  // Neither a success nor a failure message is showing once the new deck has started.
  EXPECT_FALSE(messages().isShowing());
  sandbox.run(door().database())->execute("ALTER TABLE decks_away RENAME TO local_decks");
  // One count is the filler alone: the stored deck is as it was and the added knight is in neither
  // place.
  EXPECT_EQ(sandbox.run(door().loadDeck("Dawn"))->cardCounts.size(), 1u);
}

// --- Leaving -----------------------------------------------------------------------------------

TEST_F(DeckBuilderScreenTest, AfterASaveBackLeavesAtOnceAndAfterAnotherCardItAsks) {
  openBuilder();
  builder().addCard(*builder().draft()->getCard("filler"));
  click(bar().saveButton());
  click(bar().backButton());
  EXPECT_EQ(showing<ConfirmDialog>(), nullptr);
  scheduler.advanceBy(kBuilderTransitionMs);
  EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("/main-menu"));

  // The first page is gone after Back, so a new one is pushed and `screen` has to be fetched again
  // before builder() or bar() can be used.
  navigator->push(DeckBuilderScreen::kRoute);
  scheduler.advanceBy(kBuilderTransitionMs);
  screen = dynamic_cast<DeckBuilderScreen*>(navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  builder().addCard(*builder().draft()->getCard("filler"));
  click(bar().backButton());
  ConfirmDialog* question = showing<ConfirmDialog>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title(), QStringLiteral("Leave Deck Builder?"));
  EXPECT_EQ(question->message(), QStringLiteral("You have unsaved changes. Are you sure you want to leave?"));
  EXPECT_EQ(labels(*question), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Leave")}));
  choose(*question, 0);
  // A full transition is let pass after Cancel, so a departure that had started anyway would show.
  scheduler.advanceBy(kBuilderTransitionMs);
  EXPECT_EQ(navigator->currentPage(), screen);
  click(bar().backButton());
  choose(*showing<ConfirmDialog>(), 1);
  scheduler.advanceBy(kBuilderTransitionMs);
  EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("/main-menu"));
}

TEST_F(DeckBuilderScreenTest, OpenedFirstItLeavesForTheMainMenu) {
  // Opened first, the builder has no page beneath it, so Back has to go to the menu by its route
  // instead of returning to it.
  openBuilder(1280, false);
  click(bar().backButton());
  scheduler.advanceBy(kBuilderTransitionMs);
  settle();
  ASSERT_NE(navigator->currentPage(), nullptr);
  EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("/main-menu"));
}

TEST_F(DeckBuilderScreenTest, AnAnswerAfterTheScreenClosedIsDropped) {
  openBuilder();
  builder().addCard(*builder().draft()->getCard("filler"));
  click(bar().backButton());
  ConfirmDialog* leave = showing<ConfirmDialog>();
  ASSERT_NE(leave, nullptr);
  // This opens a second dialog while the leave question is still waiting, so two answers are
  // outstanding when the page is popped.
  click(bar().saveAsButton());
  SaveDeckDialog* name = showing<SaveDeckDialog>();
  ASSERT_NE(name, nullptr);
  navigator->pop();
  scheduler.advanceBy(kBuilderTransitionMs);
  settle();
  ASSERT_EQ(navigator->currentPage()->objectName(), QStringLiteral("/main-menu"));

  // Both answers arrive when the menu is already current. The name must store no deck, and
  // agreeing to leave must not take the menu away as well.
  name->nameField()->setText(QStringLiteral("Late"));
  name->submit();
  leave->choose(1);
  scheduler.advanceBy(kBuilderTransitionMs);
  settle();
  EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("/main-menu"));
  EXPECT_TRUE(sandbox.run(door().getAllDecks()).empty());
}

}  // namespace
}  // namespace zv
