/*
 * Exercises the deck panel through its widgets: a test sets a deck, then reads the header, the
 * list and the dialog, or taps them and reads the draft behind. Data runs from the catalogue
 * through the controller's draft to the panel, and a tap on a row button goes back through the
 * controller. Taps that change the deck are followed by settle() before the result is read. Rows
 * and groups that a change removes are gone from the list, so they are looked up again by id or
 * type.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"

#include <QScrollArea>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screens/deck_builder/widgets/deck_panel/castle_selection.h"
#include "screens/deck_builder/widgets/deck_panel/deck_list.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "screens/deck_builder/widgets/deck_panel/deck_stats.h"
#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"
#include "screens/deck_builder/widgets/deck_panel/relic_selection.h"
#include "support/deck_panel_fixture.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/painting/material_colors.h"
#include "widgets/progress_ring.h"

namespace zv {
namespace {

using test::deckPanelCard;
using test::deckPanelStats;

// Cards of every group the list knows and of some it does not, with names that sort by code
// unit, a card any deck may hold a hundred of, a champion, a castle and a relic.
std::vector<Json> deckPanelCatalogue() {
  // Zeta and alpha share cost 2 and differ in the case of their first letter, so their order shows
  // which comparison is in use. Filler's deck_limit of 200 leaves room for the hundred copies the
  // badge test asks for.
  return {
      deckPanelCard("knight", "Knight", "unit", {{"cost", 3}, {"karma", "white"}, {"stats", deckPanelStats()}}),
      deckPanelCard("archer", "Archer", "unit", {{"cost", 1}, {"stats", deckPanelStats()}}),
      deckPanelCard("zeta", "Zeta", "spell", {{"cost", 2}}),
      deckPanelCard("alpha", "alpha", "spell", {{"cost", 2}}),
      deckPanelCard("bolt", "Bolt", "spell", {{"cost", 1}}),
      deckPanelCard("gate", "Gate", "zephyn_socket", {{"cost", 2}}),
      deckPanelCard("mail", "Mail", "equipment", {{"cost", 2}}),
      deckPanelCard("potion", "Potion", "item", {{"cost", 1}}),
      deckPanelCard("snare", "Snare", "trap", {{"cost", 1}}),
      deckPanelCard("ward", "Ward", "socket", {{"cost", 1}}),
      deckPanelCard("filler", "Filler", "unit", {{"cost", 4}, {"deck_limit", 200}, {"stats", deckPanelStats()}}),
      deckPanelCard("filler_b", "Second Filler", "unit", {{"cost", 4}, {"stats", deckPanelStats()}}),
      deckPanelCard("hero", "Hero of Dawn", "unit",
                    {{"stats", deckPanelStats({{"isHeroUnit", true}, {"suit", "hearts"}, {"heroRank", "king"}})}}),
      deckPanelCard("keep", "Stone Keep", "unit", {{"stats", deckPanelStats({{"is_castle", true}})}}),
      deckPanelCard("crown", "Crown", "relic"),
  };
}

class DeckPanelTest : public test::DeckPanelFixture {
 protected:
  // The catalogue goes in before the panel opens, so the tests start from a known pool and an
  // empty deck. The empty-state test relies on that start and reads it before its first deck()
  // call.
  void SetUp() override {
    catalogue(deckPanelCatalogue());
    open();
  }

  DeckPanelHeader& header() { return *panel->header(); }
  DeckList& list() { return *panel->deckList(); }
};

TEST_F(DeckPanelTest, ShowsAProgressRingUntilTheControllerHasADraft) {
  // A second controller is left uninitialised, because the fixture's own already has a draft once
  // open() returns. It is declared before the panel that uses it: locals are destroyed in reverse
  // order, so it outlives the panel.
  DeckBuilderController waiting(Random(1), door());
  DeckPanel early(waiting, frames);
  early.resize(400, 600);
  early.show();
  EXPECT_TRUE(early.showsProgress());
  EXPECT_TRUE(early.progress()->isVisible());
  EXPECT_TRUE(early.progress()->isTurning());
  // The panel is not rebuilt here: the same object must drop its ring and show the header once the
  // draft arrives. That draft is empty, hence the 0 in the badge.
  sandbox.run(waiting.initialize());
  EXPECT_FALSE(early.showsProgress());
  EXPECT_FALSE(early.progress()->isTurning());
  EXPECT_TRUE(early.header()->isVisible());
  EXPECT_EQ(early.header()->badgeText(), QStringLiteral("0 / 60-100"));
}

// --- Header --------------------------------------------------------------------------------------

TEST_F(DeckPanelTest, TheBadgeIsGreenFromSixtyToAHundredCardsAndRedOutside) {
  // The totals sit on both sides of each limit, so both 60 and 100 count as inside the range. For
  // 101 the deck is 100 of filler and 1 of filler_b.
  const std::pair<int, QRgb> cases[] = {
      {59, material::kRed700}, {60, material::kGreen700}, {100, material::kGreen700}, {101, material::kRed700}};
  for (const auto& [total, colour] : cases) {
    SCOPED_TRACE(total);
    // A saved row holds at most 100 copies, so the hundred-and-first card is another one.
    if (total > 100)
      deck({{"filler", 100}, {"filler_b", total - 100}}, "hero", "keep", "crown");
    else
      deck({{"filler", total}}, "hero", "keep", "crown");
    EXPECT_EQ(header().badgeText(), QStringLiteral("%1 / 60-100").arg(total));
    EXPECT_EQ(header().badgeColor(), QColor::fromRgba(colour));
  }
}

TEST_F(DeckPanelTest, TheVerdictCountsErrorsOrElseNamesTheWarnings) {
  // copies is the number of filler units in the deck. An empty champion, or a null castle or
  // relic, means none is chosen. firstError is null for a deck that is valid.
  struct Case {
    const char* name;
    int copies;
    const char* champion;
    std::optional<std::string> castle;
    std::optional<std::string> relic;
    QString verdict;
    QString note;
    std::optional<QString> firstError;
  };
  // Filler is a unit, so these decks have no spells and the valid ones carry at least that
  // warning; leaving out the relic as well makes two. In TwoErrors the deck is short and has no
  // castle, and the size error is the one reported first.
  const Case cases[] = {
      {"OneError", 60, "", "keep", "crown", "1 issue to fix", "",
       "You must select a starting Hero (Champion) for your deck"},
      {"TwoErrors", 20, "hero", std::nullopt, "crown", "2 issues to fix", "",
       "Deck needs at least 60 cards (currently 20)"},
      // With errors the warnings (no relic, no spells) are not counted.
      {"ErrorsHideWarnings", 60, "", "keep", std::nullopt, "1 issue to fix", "",
       "You must select a starting Hero (Champion) for your deck"},
      {"OneWarning", 60, "hero", "keep", "crown", "Deck is valid and ready to play!", "(1 warning)", std::nullopt},
      {"TwoWarnings", 60, "hero", "keep", std::nullopt, "Deck is valid and ready to play!", "(2 warnings)",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deck({{"filler", c.copies}}, c.champion, c.castle, c.relic);
    EXPECT_EQ(header().verdictText(), c.verdict);
    // The expected flag is derived from the opening words of the expected verdict, so the flag and
    // the text are held to agree.
    EXPECT_EQ(header().isValid(), c.verdict.startsWith("Deck is valid"));
    EXPECT_EQ(header().warningNote(), c.note);
    EXPECT_EQ(header().firstError(), c.firstError);
  }
}

TEST_F(DeckPanelTest, TheErrorBoxGrowsTheHeaderWhileThereIsAnError) {
  deck({{"filler", 60}}, "hero", "keep", "crown");
  // This height must be kept before the next deck() call, since header() reads the live widget.
  // The error box has to add more than 20 pixels, so a slight shift in layout does not pass.
  const int valid = header().height();
  deck({{"filler", 60}}, "", "keep", "crown");
  EXPECT_GT(header().height(), valid + 20);
}

// --- Deck list -----------------------------------------------------------------------------------

std::vector<std::string> deckListTypes(const std::vector<DeckCardGroup>& groups) {
  // Reducing the groups to their types lets one comparison check both their order and that none is
  // missing or extra.
  std::vector<std::string> types;
  for (const DeckCardGroup& group : groups) types.push_back(group.type);
  return types;
}

std::vector<std::string> deckListIds(const DeckCardGroup& group) {
  // Entries hold pointers to cards, so the ids are what can be compared with a written list. The
  // order of the entries is kept.
  std::vector<std::string> ids;
  for (const auto& [card, count] : group.entries) ids.push_back(card->id);
  return ids;
}

TEST_F(DeckPanelTest, GroupsComeInTheFixedOrderThenByFirstAppearance) {
  // Potion comes first in the deck, yet its group is fifth: unit, spell, zephyn_socket and
  // equipment have fixed places, and item, trap, socket and relic follow as their first cards
  // appear. The id "missing" is not in the catalogue and forms no group, but its 5 copies are part
  // of the badge's 1+1+2+5+1+1+1+3+1 = 16.
  deck({{"potion", 1},
        {"mail", 1},
        {"snare", 2},
        {"missing", 5},
        {"knight", 1},
        {"ward", 1},
        {"zeta", 1},
        {"gate", 3},
        {"crown", 1}});
  const auto groups = DeckList::groupCards(draft());
  EXPECT_EQ(deckListTypes(groups), (std::vector<std::string>{"unit", "spell", "zephyn_socket", "equipment", "item",
                                                             "trap", "socket", "relic"}));
  // Index 2 is the zephyn_socket group. Its total counts copies, 3 of gate, not distinct cards.
  EXPECT_EQ(groups[2].total, 3);
  // The views follow the same order, each labelled and coloured by its type.
  ASSERT_EQ(list().groups().size(), groups.size());
  // The assertion above ends the test on unequal sizes, so the index stays in range for both
  // vectors.
  for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(list().groups()[i]->type(), groups[i].type);
  // The four types with fixed places have labels of their own; the others show their type name in
  // capitals. That keeps zephyn_socket ("Sockets") apart from socket ("SOCKET").
  const std::pair<const char*, const char*> labels[] = {
      {"unit", "Units"}, {"spell", "Spells"}, {"zephyn_socket", "Sockets"}, {"equipment", "Equipment"},
      {"item", "ITEM"},  {"trap", "TRAP"},    {"socket", "SOCKET"},         {"relic", "RELIC"}};
  for (const auto& [type, label] : labels) EXPECT_EQ(CardTypeGroupView::typeLabel(type), QString(label)) << type;
  EXPECT_EQ(CardTypeGroupView::typeColor("trap"), QColor::fromRgba(material::kGrey300));
  EXPECT_EQ(CardTypeGroupView::typeIcon("trap"), "help_outline");
  // The unknown id stays in the total.
  EXPECT_EQ(header().badgeText(), QStringLiteral("16 / 60-100"));
}

TEST_F(DeckPanelTest, AGroupRunsByCostThenByNameInCodeUnitOrder) {
  deck({{"alpha", 1}, {"zeta", 1}, {"bolt", 1}, {"knight", 1}, {"archer", 1}});
  const auto groups = DeckList::groupCards(draft());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(deckListIds(groups[0]), (std::vector<std::string>{"archer", "knight"}));
  // Bolt leads with cost 1. Zeta and alpha tie at 2, and code unit order puts capital Z (90)
  // before small a (97), where a sort that ignores case would reverse them.
  EXPECT_EQ(deckListIds(groups[1]), (std::vector<std::string>{"bolt", "zeta", "alpha"}));
  // The rows on screen are read as well, because a correct result from groupCards does not prove
  // that the view keeps its order.
  std::vector<std::string> shown;
  for (DeckCardEntry* row : list().group("spell")->rows()) shown.push_back(row->card()->id);
  EXPECT_EQ(shown, deckListIds(groups[1]));
}

TEST_F(DeckPanelTest, RemoveAllShowsOnlyOnAHoveredRowOfMoreThanOneCopy) {
  deck({{"knight", 3}, {"archer", 1}});
  DeckCardEntry* three = list().row("knight");
  DeckCardEntry* one = list().row("archer");
  ASSERT_NE(three, nullptr);
  EXPECT_FALSE(three->showsRemoveAll());
  EXPECT_FALSE(three->removeAllButton()->isVisible());
  EXPECT_EQ(three->groundColor(), QColor::fromRgba(material::kGrey800));
  // Only the pointer moves here, the deck stays the same. Hovering lightens the ground, reveals
  // the second button and turns the first one red on a disc; leaving must undo the button changes.
  enter(three);
  EXPECT_TRUE(three->isHovered());
  EXPECT_TRUE(three->removeAllButton()->isVisible());
  EXPECT_EQ(three->removeAllButton()->toolTip(), QStringLiteral("Remove all 3 copies"));
  EXPECT_EQ(three->groundColor(), QColor::fromRgba(material::kGrey700));
  EXPECT_EQ(three->removeButton()->color(), QColor::fromRgba(material::kRed));
  EXPECT_TRUE(three->removeButton()->disc().has_value());
  // Archer's button exists but stays hidden even under the pointer: with a single copy, the plain
  // remove button already takes them all.
  enter(one);
  EXPECT_FALSE(one->removeAllButton()->isVisible());
  leave(three);
  EXPECT_FALSE(three->removeAllButton()->isVisible());
  EXPECT_EQ(three->removeButton()->color(), QColor::fromRgba(material::kGrey));
  EXPECT_FALSE(three->removeButton()->disc().has_value());
}

TEST_F(DeckPanelTest, RowButtonsRemoveThroughTheControllerAndATapElsewherePreviews) {
  deck({{"knight", 3}, {"bolt", 1}});
  DeckCardEntry* knight = list().row("knight");
  enter(knight);
  // This tap must stay with the button. If it reached the row too, the preview would open, which
  // is checked below before the row itself is tapped.
  tap(knight->removeButton());
  settle();
  EXPECT_EQ(draft().getCardCount("knight"), 2);
  EXPECT_TRUE(controller->hasUnsavedChanges());
  // The same row, still under the pointer, shows the new count.
  ASSERT_EQ(list().row("knight"), knight);
  // The row has to be the same widget because the lines below go on using knight; a rebuilt row
  // would leave that pointer stale and lose the hover.
  EXPECT_TRUE(knight->isHovered());
  EXPECT_EQ(knight->removeAllButton()->toolTip(), QStringLiteral("Remove all 2 copies"));
  EXPECT_FALSE(controller->isPreviewVisible());

  // A point at x = 30 and half the row's height lies clear of both buttons, so the tap opens the
  // preview and leaves the 2 copies alone.
  tapAt(knight, {30, DeckCardEntry::kHeight / 2});
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard()->id, "knight");
  EXPECT_EQ(draft().getCardCount("knight"), 2);

  // Knight is the only unit, so removing its copies takes the row and its group as well. The
  // knight pointer must not be used after this tap has settled.
  tap(knight->removeAllButton());
  settle();
  EXPECT_EQ(draft().getCardCount("knight"), 0);
  EXPECT_EQ(list().row("knight"), nullptr);
  EXPECT_EQ(list().group("unit"), nullptr);
}

TEST_F(DeckPanelTest, RemovingTheLastCopyDropsTheRowThenTheEmptyGroup) {
  deck({{"bolt", 1}, {"zeta", 1}, {"knight", 1}});
  tap(list().row("bolt")->removeButton());
  settle();
  EXPECT_EQ(list().row("bolt"), nullptr);
  ASSERT_NE(list().group("spell"), nullptr);
  EXPECT_EQ(list().group("spell")->rows().size(), 1u);
  EXPECT_EQ(list().group("spell")->total(), 1);
  tap(list().row("zeta")->removeButton());
  settle();
  EXPECT_EQ(list().group("spell"), nullptr);
  EXPECT_EQ(list().groups().size(), 1u);
  // Searching the whole panel, not just the list's own record of rows, shows that dropped rows are
  // also gone as child widgets. Knight's row is the one left.
  EXPECT_EQ(panel->findChildren<DeckCardEntry*>().size(), 1u);
}

TEST_F(DeckPanelTest, AnEmptyDeckShowsTheEmptyStateWithoutClearAllOrStatistics) {
  EXPECT_TRUE(list().showsEmptyState());
  EXPECT_FALSE(list().clearAllButton()->isVisible());
  EXPECT_FALSE(panel->stats()->isVisible());
  deck({{"knight", 2}});
  EXPECT_FALSE(list().showsEmptyState());
  EXPECT_TRUE(list().clearAllButton()->isVisible());
  EXPECT_TRUE(panel->stats()->isVisible());
  // Ids the pool does not know show nothing in the list, while the header counts them.
  deck({{"lost_card", 4}});
  EXPECT_TRUE(list().showsEmptyState());
  EXPECT_FALSE(list().clearAllButton()->isVisible());
  EXPECT_EQ(header().badgeText(), QStringLiteral("4 / 60-100"));
}

// "Clear All" asks first; only its own "Clear All" empties the deck, and the choices stay.
TEST_F(DeckPanelTest, ClearAllEmptiesTheDeckOnlyWhenConfirmed) {
  // answer is a plain function pointer, to which lambdas without captures convert. They cannot
  // capture the test object, so the fixture is passed in for its tap helpers. clears tells whether
  // the answer should empty the deck.
  struct Case {
    const char* name;
    void (*answer)(test::DeckPanelFixture&, ConfirmDialog&);
    bool clears;
  };
  // Button 0 is Cancel and button 1 is Clear All. The point (3, 3) lies in the corner of the
  // dialog widget, beside the box it shows, and must act like Cancel.
  const Case cases[] = {
      {"Cancel", [](test::DeckPanelFixture& t, ConfirmDialog& d) { t.tap(d.buttons()[0]); }, false},
      {"Escape", [](test::DeckPanelFixture&, ConfirmDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {"TapBeside", [](test::DeckPanelFixture& t, ConfirmDialog& d) { t.tapAt(&d, QPoint(3, 3)); }, false},
      {"ClearAll", [](test::DeckPanelFixture& t, ConfirmDialog& d) { t.tap(d.buttons()[1]); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The deck is set again for each case, so every answer starts from the same 2 + 1 = 3 cards
    // whatever the case before it did.
    deck({{"knight", 2}, {"bolt", 1}}, "hero", "keep", "crown");
    tap(list().clearAllButton());
    // The search starts at the window rather than the panel, so it finds the dialog wherever below
    // the window it is parented.
    auto* dialog = panel->window()->findChild<ConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Clear All Cards?"));
    EXPECT_EQ(dialog->message(), QStringLiteral("This will remove all cards from your deck.\n\nYour Champion and "
                                                "Castle selections will be kept."));
    ASSERT_EQ(dialog->buttons().size(), 2u);
    EXPECT_EQ(dialog->buttons()[0]->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->buttons()[1]->label(), QStringLiteral("Clear All"));
    EXPECT_EQ(dialog->buttons()[1]->ink(), QColor::fromRgba(material::kRed));
    // Opening the dialog alone must not touch the deck; the cards may go only after the answer.
    EXPECT_EQ(draft().totalCards(), 3);
    c.answer(*this, *dialog);
    settle();
    // Whatever the answer, the dialog must also leave the window's children, so the dialog pointer
    // is not to be used after settle().
    EXPECT_EQ(panel->window()->findChild<ConfirmDialog*>(), nullptr);
    EXPECT_EQ(draft().totalCards(), c.clears ? 0 : 3);
    EXPECT_EQ(list().showsEmptyState(), c.clears);
    EXPECT_EQ(draft().selectedChampionId, "hero");
    EXPECT_EQ(draft().selectedCastleId, "keep");
    EXPECT_EQ(draft().selectedRelicId, "crown");
  }
}

TEST_F(DeckPanelTest, TheColumnHoldsTheSelectionsStatisticsAndListInOrder) {
  deck({{"knight", 2}}, "hero", "keep", "crown");
  // geometry() is relative to the parent widget, so these tops can be compared only among widgets
  // that share a parent. The deck has cards and all three choices are made, so the statistics are
  // showing when the order is read.
  const auto top = [](QWidget* widget) { return widget->geometry().top(); };
  EXPECT_LT(top(panel->heroSelection()), top(panel->castleSelection()));
  EXPECT_LT(top(panel->castleSelection()), top(panel->relicSelection()));
  EXPECT_LT(top(panel->relicSelection()), top(panel->stats()));
  EXPECT_LT(top(panel->stats()), top(panel->deckList()));
  // The header stays above the scrolling column.
  EXPECT_LE(panel->header()->geometry().bottom(), panel->scrollArea()->geometry().top());
}

}  // namespace
}  // namespace zv
