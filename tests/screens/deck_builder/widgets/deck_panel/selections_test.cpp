/*
 * Checks the champion, castle and relic pickers of the deck panel, first as plain functions and
 * then as live widgets. The plain tests pass cards or keywords to static functions and compare the
 * texts, colours and icon names that come back, so they need no panel. The fixture tests load a
 * small catalogue, open the panel, tap it, and read the outcome from the draft, the controller and
 * the widgets. The catalogue has to be loaded before the panel opens. Tests that change the choice
 * by a list row or a new width call settle before they read the result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screens/deck_builder/widgets/deck_panel/castle_selection.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "screens/deck_builder/widgets/deck_panel/deck_panel_style.h"
#include "screens/deck_builder/widgets/deck_panel/hero_selection.h"
#include "screens/deck_builder/widgets/deck_panel/relic_selection.h"
#include "support/deck_panel_fixture.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::deckPanelCard;
using test::deckPanelStats;

// The keyword goes under "effect", the key whose value the icon lookup is tested with further
// down; the trigger is the same for all effects here.
Json selectionsEffect(const std::string& keyword, const std::string& description) {
  return {{"trigger", "passive"}, {"effect", keyword}, {"description", description}};
}

// Two champions, two castles (one without a vision range), a token champion the lists leave out,
// and two relics: one with effect texts and flavour, one with neither.
std::vector<Json> selectionsCatalogue() {
  // Tests pick cards by list position: champion row 1 is queen_spades, castle row 0 is citadel and
  // relic row 0 is chalice. Adding, renaming or moving a card here can shift those rows and break
  // taps that look unrelated.
  return {
      deckPanelCard(
          "king_hearts", "King of Hearts", "unit",
          {{"stats", deckPanelStats(
                         {{"isHeroUnit", true}, {"suit", "hearts"}, {"heroRank", "king"}, {"hp", 22}, {"speed", 3}})}}),
      deckPanelCard("queen_spades", "Queen of Spades, Night Widow", "unit",
                    {{"stats", deckPanelStats({{"isHeroUnit", true}, {"suit", "spades"}, {"heroRank", "queen"}})}}),
      deckPanelCard("token_hero", "Token Hero", "unit",
                    {{"rarity", "token"}, {"stats", deckPanelStats({{"isHeroUnit", true}})}}),
      deckPanelCard(
          "citadel", "Heartspring Citadel", "unit",
          {{"stats",
            deckPanelStats({{"is_castle", true}, {"suit", "hearts"}, {"heroRank", "king"}, {"visionRange", 4}})}}),
      deckPanelCard("spire", "Obsidian Spire", "unit", {{"stats", deckPanelStats({{"is_castle", true}})}}),
      deckPanelCard("chalice", "Blood Chalice", "relic",
                    {{"rarity", "RARE"},
                     {"karma", "WHITE"},
                     {"flavor_text", "It never empties."},
                     {"effects", Json::array({selectionsEffect("increase_max_flow", "+1 maximum Flow."),
                                              selectionsEffect("heal", ""),
                                              selectionsEffect("draw_cards", "Draw a card each turn.")})}}),
      deckPanelCard("ledger", "Merchant's Ledger", "relic",
                    {{"rarity", "epic"}, {"effects", Json::array({selectionsEffect("gain_gold", "")})}}),
  };
}

// Gives each test a freshly opened panel over the shared catalogue. Googletest builds a new
// fixture object per test, so a choice made in one test does not reach the next.
class SelectionsTest : public test::DeckPanelFixture {
 protected:
  // Loads the cards first, so that the pickers already have their offers when the panel opens.
  void SetUp() override {
    catalogue(selectionsCatalogue());
    open();
  }
  // These three accessors dereference the panel's pointers without a check, so they may be used
  // only once open has run. They ask the panel anew on each call instead of keeping a reference.
  HeroSelection& hero() { return *panel->heroSelection(); }
  CastleSelection& castle() { return *panel->castleSelection(); }
  RelicSelection& relic() { return *panel->relicSelection(); }
};

// --- Entries -------------------------------------------------------------------------------------

CardModel selectionsHero(std::string name, std::optional<std::string> suit, std::optional<std::string> rank,
                         bool withStats = true) {
  // The id is the same for every card built here, so these cards suit the static text functions
  // and not a catalogue, where ids tell cards apart.
  CardModel card{.id = "h", .name = std::move(name), .type = "unit"};
  // When withStats is false, the suit and rank passed in are dropped and the stats stay unset,
  // which is how the Wanderer case gets a card with nothing to read a suit from.
  if (withStats)
    card.stats = CardStats{.hp = 20, .isHeroUnit = true, .heroRank = std::move(rank), .suit = std::move(suit)};
  return card;
}

// Splits a name only when it is exactly its own rank and suit. "King of Hearts" with king and
// hearts gives the title "King" and the note "of Hearts"; "Irinya, King of Hearts" with the same
// stats keeps its whole name and gets "(K)".
TEST(HeroDropdownItem, NamesAPlainlyNamedChampionByRankAndSuitAndAnyOtherByNameAndRankLetter) {
  struct Case {
    CardModel card;
    QString symbol;
    QString title;
    QString note;
    // Held as a raw QRgb like the material constants and turned into a QColor through fromRgba, so
    // the comparison covers the alpha as well as the hue.
    QRgb colour;
  };
  // Suit and rank fall back separately: Coin Runner has no rank, so its note is "(?)", yet it
  // keeps the diamond and its cyan. With both absent the plain name to match is "? of Unknown",
  // and a card really called that is split like any other.
  const Case cases[] = {
      {selectionsHero("King of Hearts", "hearts", "king"), "\u2665", "King", "of Hearts", material::kRed},
      {selectionsHero("Irinya, King of Hearts", "hearts", "king"), "\u2665", "Irinya, King of Hearts", "(K)",
       material::kRed},
      {selectionsHero("Jack of Clubs", "clubs", "jack"), "\u2663", "Jack", "of Clubs", material::kGreen},
      {selectionsHero("Night Widow", "spades", "queen"), "\u2660", "Night Widow", "(Q)", material::kDeepPurple300},
      {selectionsHero("Coin Runner", "diamonds", std::nullopt), "\u2666", "Coin Runner", "(?)", material::kCyan},
      // Only the stored lower-case words match.
      {selectionsHero("King of Hearts", "Hearts", "King"), "?", "King of Hearts", "(?)", material::kGrey},
      {selectionsHero("? of Unknown", std::nullopt, std::nullopt), "?", "?", "of Unknown", material::kGrey},
      {selectionsHero("Wanderer", std::nullopt, std::nullopt, false), "?", "Wanderer", "(?)", material::kGrey},
  };
  for (const Case& c : cases) {
    // Adds the card's name to any failure inside this pass, since the line number alone would not
    // say which row failed.
    SCOPED_TRACE(c.card.name);
    const HeroDropdownItem::Texts texts = HeroDropdownItem::texts(c.card);
    EXPECT_EQ(texts.symbol, c.symbol);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.note, c.note);
    EXPECT_EQ(texts.suitColor, QColor::fromRgba(c.colour));
  }
}

// Unlike a champion, a castle keeps its full name even though the rank is shown as well, because
// the two are separate texts.
TEST(CastleDropdownItem, ShowsRankNameAndAVisionOfFiveWhenTheStatsNameNone) {
  const CardModel keep = selectionsHero("Heartspring Citadel", "hearts", "king");
  const CastleDropdownItem::Texts texts = CastleDropdownItem::texts(keep);
  EXPECT_EQ(texts.symbol, QStringLiteral("\u2665"));
  EXPECT_EQ(texts.rank, QStringLiteral("King"));
  EXPECT_EQ(texts.name, QStringLiteral("Heartspring Citadel"));
  // The helper sets no vision range, so this reads the fallback of 5, while the stored 3 below
  // comes through unchanged. A champion's speed falls back to 0 instead.
  EXPECT_EQ(CastleDropdownItem::shownVision(*keep.stats), 5);
  EXPECT_EQ(CastleDropdownItem::shownVision(CardStats{.visionRange = 3}), 3);
  EXPECT_EQ(HeroDropdownItem::shownSpeed(CardStats{}), 0);
}

// --- Champion and castle rows ---------------------------------------------------------------------

TEST_F(SelectionsTest, AnUnchosenChampionShowsTheHintAWarningAndAnOrangeBorder) {
  EXPECT_FALSE(hero().isChosen());
  EXPECT_EQ(hero().caption(), QStringLiteral("Champion:"));
  EXPECT_EQ(hero().dropdown()->hint(), QStringLiteral("Select champion..."));
  // A null field entry means that no card is chosen and the hint shows in its place, so code
  // reading the entry has to check it first.
  EXPECT_EQ(hero().dropdown()->fieldEntry(), nullptr);
  EXPECT_FALSE(hero().previewButton()->isVisible());
  EXPECT_FALSE(hero().clearButton()->isVisible());
  EXPECT_EQ(hero().statusIcon(), "warning");
  // The icon and the border use two different orange constants, so changing one does not cover the
  // other.
  EXPECT_EQ(hero().statusColor(), QColor::fromRgba(material::kOrange));
  EXPECT_EQ(hero().borderColor(), QColor::fromRgba(material::kOrange700));
  EXPECT_EQ(castle().dropdown()->hint(), QStringLiteral("Select castle..."));
  EXPECT_EQ(castle().borderColor(), QColor::fromRgba(material::kOrange700));
}

TEST_F(SelectionsTest, ChoosingAChampionFromTheListMarksItGreenWithPreviewAndClear) {
  // This reference is used before and after the choice, so the drop-down itself has to survive it;
  // only the opened list goes away.
  SelectionDropdown& list = *hero().dropdown();
  std::vector<std::string> offered;
  for (const CardRef& card : list.cards()) offered.push_back(card->id);
  // The token champion is missing because of its rarity, and the two castles because they are not
  // champions.
  EXPECT_EQ(offered, (std::vector<std::string>{"king_hearts", "queen_spades"}));

  tap(&list);
  // The list pointer is null while the list is closed, so the test has to stop here before it
  // reads the rows.
  ASSERT_NE(list.list(), nullptr);
  ASSERT_EQ(list.list()->rows().size(), 2u);
  // A tap at this point of the row chooses the card. The row's view button previews instead, as
  // the next test shows.
  tapAt(list.list()->rows()[1], {10, 10});
  settle();
  EXPECT_EQ(list.list(), nullptr);
  EXPECT_EQ(draft().selectedChampionId, "queen_spades");
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_TRUE(hero().isChosen());
  ASSERT_NE(list.fieldEntry(), nullptr);
  EXPECT_EQ(list.fieldEntry()->card()->id, "queen_spades");
  // The entry shown in the closed field has no view button, unlike entries in the list; the row's
  // own preview button does that work.
  EXPECT_EQ(list.fieldEntry()->viewButton(), nullptr);
  EXPECT_TRUE(hero().previewButton()->isVisible());
  EXPECT_EQ(hero().previewButton()->toolTip(), QStringLiteral("Preview"));
  EXPECT_EQ(hero().clearButton()->toolTip(), QStringLiteral("Clear"));
  EXPECT_EQ(hero().statusIcon(), "check_circle");
  EXPECT_EQ(hero().borderColor(), QColor::fromRgba(material::kGreen700));

  // The preview button passes through the controller, so both the visibility and the previewed
  // card are read there and not from the row.
  tap(hero().previewButton());
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard()->id, "queen_spades");
}

// Viewing and choosing share a list row but must stay apart: the preview opens and the list
// closes, while the draft keeps no castle and no unsaved change is recorded.
TEST_F(SelectionsTest, ViewInTheListPreviewsThatCardClosesTheListAndChoosesNothing) {
  SelectionDropdown& list = *castle().dropdown();
  list.openList();
  // The entry belongs to the open list, so it is not touched again once the tap has closed that
  // list.
  SelectionEntry* entry = list.list()->rows()[0]->entry();
  ASSERT_NE(entry->viewButton(), nullptr);
  tap(entry->viewButton());
  settle();
  EXPECT_EQ(list.list(), nullptr);
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard()->id, "citadel");
  EXPECT_FALSE(draft().selectedCastleId);
  EXPECT_FALSE(controller->hasUnsavedChanges());
}

TEST_F(SelectionsTest, ClearingTheChampionKeepsTheCastleAndTheRelic) {
  // After the empty card list come the champion, the castle and the relic. All three are set so
  // that clearing one can be seen to leave the others.
  deck({}, "king_hearts", "spire", "ledger");
  ASSERT_TRUE(hero().isChosen());
  tap(hero().clearButton());
  settle();
  EXPECT_FALSE(draft().selectedChampionId);
  EXPECT_EQ(draft().selectedCastleId, "spire");
  EXPECT_EQ(draft().selectedRelicId, "ledger");
  EXPECT_FALSE(hero().isChosen());
  EXPECT_TRUE(castle().isChosen());
  EXPECT_TRUE(relic().isChosen());
  // The castle goes next, with the champion already gone, to show that the relic depends on
  // neither of them.
  tap(castle().clearButton());
  EXPECT_FALSE(draft().selectedCastleId);
  EXPECT_EQ(draft().selectedRelicId, "ledger");
}

// --- Relic ---------------------------------------------------------------------------------------

TEST_F(SelectionsTest, APoolWithRelicsAlwaysShowsTheRelicBoxChosenOrNot) {
  EXPECT_TRUE(relic().isOffered());
  EXPECT_TRUE(relic().isVisible());
  EXPECT_FALSE(relic().isChosen());
  EXPECT_EQ(relic().dropdown()->hint(), QStringLiteral("Select relic (optional)..."));
  // A relic is optional, so an empty choice gets a neutral grey icon and border here, where the
  // champion and castle rows warn in orange.
  EXPECT_EQ(relic().statusIcon(), "radio_button_unchecked");
  EXPECT_EQ(relic().statusColor(), QColor::fromRgba(material::kGrey));
  EXPECT_EQ(relic().borderColor(), QColor::fromRgba(material::kGrey));
  EXPECT_DOUBLE_EQ(relic().borderWidth(), 1.0);
  EXPECT_TRUE(relic().glow().empty());
  EXPECT_FALSE(relic().removeButton()->isVisible());
  EXPECT_FALSE(relic().info()->isVisible());

  relic().dropdown()->openList();
  tapAt(relic().dropdown()->list()->rows()[0], {10, 10});
  settle();
  EXPECT_EQ(draft().selectedRelicId, "chalice");
  EXPECT_EQ(relic().statusIcon(), "check_circle");
  EXPECT_DOUBLE_EQ(relic().borderWidth(), 1.5);
  // The rgb call leaves the alpha out, so the hue is compared exactly here and the opacity on its
  // own below. The opacity needs a tolerance because QColor stores channels as integers and 0.6
  // does not come back exactly.
  EXPECT_EQ(relic().borderColor().rgb(), QColor::fromRgba(material::kAmber).rgb());
  EXPECT_NEAR(relic().borderColor().alphaF(), 0.6, 0.01);
  // The size is asserted before the first glow is indexed, as an empty vector would make the next
  // lines undefined.
  ASSERT_EQ(relic().glow().size(), 1u);
  EXPECT_DOUBLE_EQ(relic().glow()[0].blurRadius, 8);
  EXPECT_DOUBLE_EQ(relic().glow()[0].spreadRadius, 1);
  EXPECT_NEAR(relic().glow()[0].color.alphaF(), 0.08, 0.01);
  EXPECT_TRUE(relic().info()->isVisible());
  EXPECT_EQ(relic().removeButton()->toolTip(), QStringLiteral("Remove relic"));

  tap(relic().removeButton());
  // The draft loses the relic but the box stays, because its visibility follows the relics on
  // offer and not the choice.
  EXPECT_FALSE(draft().selectedRelicId);
  EXPECT_TRUE(relic().isVisible());
}

TEST_F(SelectionsTest, ARelicShowsItsEffectTextsAndFlavourOrOnlyItsClosingRow) {
  deck({}, "", std::nullopt, "chalice");
  // The chalice carries three effects but gives two lines: heal adds none, and the other two keep
  // their order.
  EXPECT_EQ(relic().info()->effectLines(), (std::vector<QString>{"+1 maximum Flow.", "Draw a card each turn."}));
  ASSERT_FALSE(relic().info()->flavourLines().isEmpty());
  // Only the opening of the first line is checked, since the flavour may be wrapped over several
  // lines. The quotation mark is added by the box; the card's text has none.
  EXPECT_TRUE(relic().info()->flavourLines().front().startsWith(QStringLiteral("\"It never")));
  // The height has to be read before the deck changes, because the same info box is then measured
  // again for the ledger.
  const int withTexts = relic().info()->height();
  deck({}, "", std::nullopt, "ledger");
  EXPECT_TRUE(relic().info()->effectLines().empty());
  EXPECT_TRUE(relic().info()->flavourLines().isEmpty());
  EXPECT_LT(relic().info()->height(), withTexts);
  EXPECT_GT(relic().info()->height(), 0);
}

// Letter case does not affect the colour: "RARE" and "rare" are both kBlue300. The rarity label
// only has its first letter raised, so "RARE" stays as it is and "rare" becomes "Rare". An unknown
// rarity such as mythic is still capitalised and turns grey.
TEST(RelicSelection, ChipsAndIconsFollowTheRarityKarmaAndKeyword) {
  const std::tuple<const char*, const char*, QRgb> rarities[] = {
      {"RARE", "RARE", material::kBlue300},          {"rare", "Rare", material::kBlue300},
      {"legendary", "Legendary", material::kOrange}, {"Epic", "Epic", material::kPurple300},
      {"uncommon", "Uncommon", material::kGreen300}, {"common", "Common", material::kGrey400},
      {"mythic", "Mythic", material::kGrey400}};
  for (const auto& [rarity, label, colour] : rarities) {
    const deck_panel::Chip chip = RelicSelection::rarityChip(rarity);
    EXPECT_EQ(chip.label, QString(label)) << rarity;
    EXPECT_EQ(chip.color, QColor::fromRgba(colour)) << rarity;
    EXPECT_DOUBLE_EQ(chip.washAlpha, 0.15);
    EXPECT_DOUBLE_EQ(chip.borderAlpha, 0.40);
  }
  // Karma labels follow another rule: known words get a fixed spelling, so "WHITE" becomes
  // "White", while an unknown word such as "chaos" is shown just as stored.
  const std::tuple<const char*, const char*, QRgb> karmas[] = {{"WHITE", "White", material::kYellow200},
                                                               {"black", "Black", material::kDeepPurple200},
                                                               {"Neutral", "Neutral", material::kGrey400},
                                                               {"chaos", "chaos", material::kGrey400}};
  for (const auto& [karma, label, colour] : karmas) {
    const deck_panel::Chip chip = RelicSelection::karmaChip(karma);
    EXPECT_EQ(chip.label, QString(label)) << karma;
    EXPECT_EQ(chip.color, QColor::fromRgba(colour)) << karma;
    EXPECT_DOUBLE_EQ(chip.washAlpha, 0.12);
  }
  EXPECT_EQ(RelicSelection::effectIcon("increase_max_flow"), "water_drop");
  EXPECT_EQ(RelicSelection::effectIcon("draw_cards"), "style");
  EXPECT_EQ(RelicSelection::effectIcon("heal"), "favorite");
  // Although gain_flow also speaks of flow, it does not share the water drop of increase_max_flow,
  // so the icon goes by the whole keyword.
  EXPECT_EQ(RelicSelection::effectIcon("gain_flow"), "auto_awesome");
}

// These karma colours differ on purpose of use from the relic chips: white is amber here but
// kYellow200 on a chip, and an unknown karma is blue here but kGrey400 there. One table cannot
// serve both.
TEST(DeckPanelStyle, KarmaAndSuitsTakeTheDeckBuildersColours) {
  EXPECT_EQ(deck_panel::karmaColor("white"), QColor::fromRgba(material::kAmber));
  EXPECT_EQ(deck_panel::karmaColor("black"), QColor::fromRgba(material::kPurple));
  EXPECT_EQ(deck_panel::karmaColor("neutral"), QColor::fromRgba(material::kGrey));
  EXPECT_EQ(deck_panel::karmaColor("chaos"), QColor::fromRgba(material::kBlue));
  EXPECT_EQ(deck_panel::suitLook("spades").color, QColor::fromRgba(material::kDeepPurple300));
  EXPECT_EQ(deck_panel::suitLook("diamonds").symbol, QStringLiteral("\u2666"));
}

// Has no SetUp of its own that opens the panel, so the test can put in its own catalogue first.
class SelectionsWithoutRelicsTest : public test::DeckPanelFixture {};

TEST_F(SelectionsWithoutRelicsTest, APoolWithoutRelicsHidesTheRelicBox) {
  // The pool does hold a relic, but a token one, and tokens do not count as an offer. The box must
  // therefore stay hidden even though a card of type relic exists.
  catalogue({deckPanelCard("knight", "Knight", "unit", {{"stats", deckPanelStats()}}),
             deckPanelCard("token_relic", "Token Relic", "relic", {{"rarity", "token"}})});
  open();
  EXPECT_FALSE(panel->relicSelection()->isOffered());
  EXPECT_FALSE(panel->relicSelection()->isVisible());
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// In the deck builder's narrowest side panel a chosen champion's drop-down would keep only a sliver
// beside the caption and its buttons; it moves under them instead, and back when there is room.
TEST_F(SelectionsTest, ANarrowPanelPutsTheDropDownUnderTheCaption) {
  deck({}, "king_hearts", "spire", "ledger");
  struct Case {
    int panelWidth;
    bool stacked;
  };
  // The narrow width comes twice so that the change is tested in both directions: 300 stacks the
  // row, 520 puts it back on one line, and 300 stacks it again.
  for (const Case& c : {Case{300, true}, Case{520, false}, Case{300, true}}) {
    SCOPED_TRACE(c.panelWidth);
    panel->resize(c.panelWidth, 900);
    settle();
    // The casts give both rows their common base type, which the braced list needs to hold them
    // together.
    for (CardChoiceRow* row : {static_cast<CardChoiceRow*>(&hero()), static_cast<CardChoiceRow*>(&castle())}) {
      EXPECT_EQ(row->isStacked(), c.stacked);
      EXPECT_EQ(row->height(), c.stacked ? CardChoiceRow::kStackedHeight : CardChoiceRow::kHeight);
      // The least width has to hold in both layouts, since keeping it is the reason for stacking.
      EXPECT_GE(row->dropdown()->width(), CardChoiceRow::kMinInlineDropdownWidth);
      // A widget's geometry is given in its parent's coordinates and rect in its own, so this
      // comparison relies on the drop-down being a direct child of the row.
      EXPECT_TRUE(row->rect().contains(row->dropdown()->geometry()));
      // The buttons stay on the caption's line, clear of the drop-down.
      EXPECT_FALSE(row->previewButton()->geometry().intersects(row->dropdown()->geometry()));
      EXPECT_FALSE(row->clearButton()->geometry().intersects(row->dropdown()->geometry()));
    }
  }
}

}  // namespace
}  // namespace zv
