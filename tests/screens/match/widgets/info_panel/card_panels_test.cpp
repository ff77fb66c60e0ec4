/*
 * Checks the complete card panels, one for a card in hand and one for a card being viewed, by
 * comparing the object names of their rows, in order, with a written list. Two builder functions
 * supply the cards: a richly filled hero unit and a spell with or without effects. The viewing
 * panel also takes an owner's name and the match state, and the colour of its banner depends on
 * whether that owner is the human player. Further tests take the parts by themselves: type label,
 * badges and card icon. The last ones check the scaled margin and that a card too tall for its
 * panel scrolls.
 */
#include "screens/match/widgets/info_panel/card_panels.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"

namespace zv {
namespace {

using test::InfoPanelFixture;
using PanelRows = std::vector<std::string>;

// A hero unit card with every row a card can have.
CardRef panelsFullHeroCard() {
  // The callback edits the model of a ready-made unit card, so just the fields that bring up
  // additional rows need to be set here.
  return test::unitCard("Queen of Tides").card([](CardModel& card) {
    card.karma = "white";
    card.unitSubtypes = std::vector<std::string>{"queen", "mariner"};
    card.castCost = CastCost{.type = "pay_hp", .count = 2};
    card.flavorText = "The sea keeps what it takes.";
    card.description = "A queen of the coast.";
    card.effects = {CardEffect{.trigger = "on_play", .effect = "heal", .description = "Heal 2."}};
    // Relies on the builder giving its unit cards stats; dereferencing them would be undefined if
    // they were unset.
    CardStats& stats = *card.stats;
    stats.isHeroUnit = true;
    stats.zodiacSign = "pisces";
    stats.suit = "diamonds";
    stats.movementTerrain = std::vector<std::string>{"water"};
    stats.nightVision = true;
    // The attack value fills the manifest stats row, while the manifest listed below fills the row
    // of attack types. Leaving out either one loses a different row.
    stats.slashAtk = 3;
    stats.basicAttackManifests = {"slash"};
    stats.itemSlots = 2;
  });
}

// The flag changes the effects and nothing else. Description and flavour text are set either way,
// so a test can tell which of them a panel chooses to leave out.
CardRef panelsSpellCard(bool withEffects) {
  return makeCardRef(CardModel{
      .id = "spell_test",
      .name = "Ember Rain",
      .type = "spell",
      .karma = "black",
      .cost = 2,
      .effects = withEffects ? std::vector<CardEffect>{CardEffect{.trigger = "on_play", .effect = "burn"}}
                             : std::vector<CardEffect>{},
      .description = "Fire falls.",
      .flavorText = "Ash to ash.",
  });
}

using CardPanels = InfoPanelFixture;

TEST_F(CardPanels, AHandUnitCardStacksEveryRowInOrder) {
  QWidget& parent = hostAt(1.0);
  const HandCardPanel panel(panelsFullHeroCard(), &parent);
  // Comparing the full list checks presence, order and absence together, so an extra row fails
  // just as a missing one does. The card has a description too, but the hand panel drops it
  // because there are effects to show.
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (PanelRows{"portrait", "nameWithCost", "typeLabel", "castCost", "karmaSuitRow", "unitSubtypes", "cardLevel",
                       "zodiacBadge", "coreStats", "terrainIndicators", "nightVision", "cardManifestStats",
                       "attackTypes", "cardItemSlots", "flavorText", "effects"}));
}

TEST_F(CardPanels, AViewedUnitCardHasTheBannerAndDescriptionButNoSlotsOrFlavour) {
  QWidget& parent = hostAt(1.0);
  const ViewingCardPanel panel(panelsFullHeroCard(), "Bob", gameplay, &parent);
  // Same card as above: the banner comes first, the item slots are gone, and the description
  // stands where the flavour text was, even though the card has effects.
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (PanelRows{"ownerBanner", "portrait", "nameWithCost", "typeLabel", "castCost", "karmaSuitRow",
                       "unitSubtypes", "cardLevel", "zodiacBadge", "coreStats", "terrainIndicators", "nightVision",
                       "cardManifestStats", "attackTypes", "description", "effects"}));
}

TEST_F(CardPanels, ASpellWithEffectsShowsItsDescriptionOnlyWhenViewed) {
  QWidget& parent = hostAt(1.0);
  const HandCardPanel hand(panelsSpellCard(true), &parent);
  EXPECT_EQ(names(hand.scrollable()->rows()),
            (PanelRows{"portrait", "nameWithCost", "typeLabel", "karmaSuitRow", "flavorText", "effects"}));
  // No owner is given, yet the banner row is still there; it then reads as a preview, as the
  // NoOwner case below shows.
  const ViewingCardPanel viewed(panelsSpellCard(true), std::nullopt, gameplay, &parent);
  EXPECT_EQ(names(viewed.scrollable()->rows()), (PanelRows{"ownerBanner", "portrait", "nameWithCost", "typeLabel",
                                                           "karmaSuitRow", "description", "effects"}));
  // With no effects to speak for the card, the hand panel falls back to the description and puts
  // it after the flavour text.
  const HandCardPanel plain(panelsSpellCard(false), &parent);
  EXPECT_EQ(names(plain.scrollable()->rows()),
            (PanelRows{"portrait", "nameWithCost", "typeLabel", "karmaSuitRow", "flavorText", "description"}))
      << "without effects the hand shows the description";
}

TEST_F(CardPanels, AUnitCardWithoutStatsShowsNoStatRowsAndNoSuitChip) {
  QWidget& parent = hostAt(1.0);
  // The card names a suit itself but has no stats. Its karma is enough to bring up the row, while
  // the suit chip stays away.
  const CardRef card = makeCardRef(CardModel{.name = "Ghost", .type = "unit", .karma = "neutral", .suit = "hearts"});
  const HandCardPanel panel(card, &parent);
  EXPECT_EQ(names(panel.scrollable()->rows()), (PanelRows{"portrait", "nameWithCost", "typeLabel", "karmaSuitRow"}));
  EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("suitChip")), nullptr);
}

TEST_F(CardPanels, NameRowShowsThePrintedCost) {
  QWidget& parent = hostAt(1.0);
  const HandCardPanel panel(panelsSpellCard(true), &parent);
  const auto* badge = panel.findChild<QWidget*>(QStringLiteral("costBadge"));
  ASSERT_NE(badge, nullptr);
  // The badge carries the cost as its accessible name, so the number can be read without looking
  // for an inner label.
  EXPECT_EQ(badge->accessibleName(), QStringLiteral("2"));
  EXPECT_EQ(badge->width(), 28);
  EXPECT_EQ(labelText(panel, "name"), QStringLiteral("Ember Rain"));
}

struct PanelsTypeLabelCase {
  std::string name;
  std::string type;
  std::optional<std::string> slotType;
  std::string expected;
  friend void PrintTo(const PanelsTypeLabelCase& c, std::ostream* out) { *out << c.name; }
};

class CardTypeLabelText : public ::testing::TestWithParam<PanelsTypeLabelCase> {};

TEST_P(CardTypeLabelText, IsTheTypeInCapitalsWithAnItemsSlotKindFirst) {
  const PanelsTypeLabelCase& c = GetParam();
  CardModel card{.type = c.type};
  // Without a slot kind the whole item configuration stays unset, so ItemWithoutSlot covers a card
  // that has no configuration at all.
  if (c.slotType) card.itemConfig = ItemConfig{.slotType = c.slotType};
  EXPECT_EQ(_CardTypeLabel::text(card).toStdString(), c.expected);
}

// The slot kind is put in front for items and equipment alone: a spell with a weapon slot still
// reads "SPELL". Underscores become spaces in both parts, so item with two_handed gives "TWO
// HANDED ITEM".
INSTANTIATE_TEST_SUITE_P(
    Types, CardTypeLabelText,
    ::testing::Values(PanelsTypeLabelCase{"WeaponItem", "item", "weapon", "WEAPON ITEM"},
                      PanelsTypeLabelCase{"ArmorEquipment", "equipment", "armor", "ARMOR EQUIPMENT"},
                      PanelsTypeLabelCase{"ItemWithoutSlot", "item", std::nullopt, "ITEM"},
                      PanelsTypeLabelCase{"Spell", "spell", std::nullopt, "SPELL"},
                      PanelsTypeLabelCase{"SlotOnANonItem", "spell", "weapon", "SPELL"},
                      // A type of two words reads as two words, not as its key.
                      PanelsTypeLabelCase{"Socket", "zephyn_socket", std::nullopt, "ZEPHYN SOCKET"},
                      PanelsTypeLabelCase{"TwoHandedSlot", "item", "two_handed", "TWO HANDED ITEM"}),
    [](const auto& info) { return info.param.name; });

struct PanelsSocketCase {
  std::string name;
  // May be unset, and the socket then reads like a one-shot one; it takes an explicit oneShot =
  // false to make it continuous.
  std::optional<ZephynSocketConfig> config;
  std::string title;
  std::string subtitle;
  friend void PrintTo(const PanelsSocketCase& c, std::ostream* out) { *out << c.name; }
};

class CardPanelSocketBadge : public InfoPanelFixture, public ::testing::WithParamInterface<PanelsSocketCase> {};

TEST_P(CardPanelSocketBadge, SaysWhetherTheSocketFiresOnceOrHolds) {
  const PanelsSocketCase& c = GetParam();
  QWidget& parent = hostAt(1.0);
  // The type key here is "socket", while the next test uses "zephyn_socket"; the badge has to
  // accept both.
  const _SocketTypeBadge badge(CardModel{.type = "socket", .socketConfig = c.config}, &parent);
  ASSERT_FALSE(badge.isEmpty());
  EXPECT_EQ(labelText(badge, "title").toStdString(), c.title);
  EXPECT_EQ(labelText(badge, "subtitle").toStdString(), c.subtitle);
}

INSTANTIATE_TEST_SUITE_P(Sockets, CardPanelSocketBadge,
                         ::testing::Values(PanelsSocketCase{"Continuous", ZephynSocketConfig{.oneShot = false},
                                                            "CONTINUOUS", "Passive effect while socketed"},
                                           PanelsSocketCase{"Trigger", ZephynSocketConfig{.oneShot = true}, "TRIGGER",
                                                            "One-shot activation"},
                                           PanelsSocketCase{"NoConfiguration", std::nullopt, "TRIGGER",
                                                            "One-shot activation"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CardPanels, OnlySocketCardsHaveASocketBadge) {
  QWidget& parent = hostAt(1.0);
  // These temporaries have a parent but die at the end of the statement. Qt then removes them from
  // the parent's children, so they do not pile up or get deleted again.
  EXPECT_TRUE(_SocketTypeBadge(CardModel{.type = "spell"}, &parent).isEmpty());
  EXPECT_FALSE(_SocketTypeBadge(CardModel{.type = "zephyn_socket"}, &parent).isEmpty());
}

TEST_F(CardPanels, APossessedItemIsMarkedUniqueWithItsSpiritsHp) {
  // Hit points are mentioned when they are above zero. Both 0 and an unset value fall back to the
  // general wording, so the badge never reads "HP: 0".
  EXPECT_EQ(_PossessedItemBadge::subtitle(ItemConfig{.possessed = true, .possessedHp = 3}),
            QStringLiteral("HP: 3 - Unique"));
  EXPECT_EQ(_PossessedItemBadge::subtitle(ItemConfig{.possessed = true, .possessedHp = 0}),
            QStringLiteral("Unique equipped item"));
  EXPECT_EQ(_PossessedItemBadge::subtitle(ItemConfig{.possessed = true}), QStringLiteral("Unique equipped item"));
  QWidget& parent = hostAt(1.0);
  const CardModel possessed{.type = "equipment", .itemConfig = ItemConfig{.possessed = true, .possessedHp = 3}};
  const _PossessedItemBadge badge(possessed, &parent);
  ASSERT_FALSE(badge.isEmpty());
  EXPECT_EQ(labelText(badge, "title"), QStringLiteral("POSSESSED"));
  EXPECT_EQ(labelText(badge, "subtitle"), QStringLiteral("HP: 3 - Unique"));
  // Two ways to have no badge: an item whose configuration does not say possessed, and a possessed
  // configuration on a card that is not an item.
  EXPECT_TRUE(_PossessedItemBadge(CardModel{.type = "item", .itemConfig = ItemConfig{}}, &parent).isEmpty());
  EXPECT_TRUE(
      _PossessedItemBadge(CardModel{.type = "spell", .itemConfig = ItemConfig{.possessed = true}}, &parent).isEmpty());
  // The card sets no description, flavour text or item slots, the other rows in which the two
  // panels differ. One banner against one badge therefore leaves the row counts equal.
  EXPECT_EQ(
      names(ViewingCardPanel(makeCardRef(possessed), std::nullopt, gameplay, &parent).scrollable()->rows()).size(),
      names(HandCardPanel(makeCardRef(possessed), &parent).scrollable()->rows()).size())
      << "the viewing panel trades the possessed badge for its banner";
}

struct PanelsCardIconCase {
  std::string name;
  CardModel card;
  std::string icon;
  friend void PrintTo(const PanelsCardIconCase& c, std::ostream* out) { *out << c.name; }
};

class CardIcon : public ::testing::TestWithParam<PanelsCardIconCase> {};

TEST_P(CardIcon, NamesTheKindOfCard) { EXPECT_EQ(_getCardIcon(GetParam().card), GetParam().icon); }

// The hero flag in the stats turns a unit's "person" into "star"; a unit without stats is an
// ordinary one. A type with no icon of its own, such as trap, gets "help".
INSTANTIATE_TEST_SUITE_P(
    Kinds, CardIcon,
    ::testing::Values(PanelsCardIconCase{"Hero", CardModel{.type = "unit", .stats = CardStats{.isHeroUnit = true}},
                                         "star"},
                      PanelsCardIconCase{"Unit", CardModel{.type = "unit"}, "person"},
                      PanelsCardIconCase{"Spell", CardModel{.type = "spell"}, "auto_fix_high"},
                      PanelsCardIconCase{"Socket", CardModel{.type = "zephyn_socket"}, "offline_bolt"},
                      PanelsCardIconCase{"Item", CardModel{.type = "equipment"}, "inventory_2"},
                      PanelsCardIconCase{"Trap", CardModel{.type = "trap"}, "help"}),
    [](const auto& info) { return info.param.name; });

// --- The owner banner ----------------------------------------------------------------------------

struct PanelsBannerCase {
  std::string name;
  // Unset means that nobody owns the card, which gives the preview text instead of a possessive
  // one.
  std::optional<std::string> owner;
  std::string text;
  QRgb color;
  friend void PrintTo(const PanelsBannerCase& c, std::ostream* out) { *out << c.name; }
};

class ViewingBanner : public InfoPanelFixture, public ::testing::WithParamInterface<PanelsBannerCase> {};

TEST_P(ViewingBanner, NamesWhoseCardItIsInTheSidesColour) {
  const PanelsBannerCase& c = GetParam();
  QWidget& parent = hostAt(1.0);
  const ViewingCardPanel panel(panelsSpellCard(true), c.owner, gameplay, &parent);
  const auto* banner = panel.findChild<QWidget*>(QStringLiteral("ownerBanner"));
  // The banner must exist before its label is looked up through it, so a missing one ends the test
  // here.
  ASSERT_NE(banner, nullptr);
  const auto* text = banner->findChild<QLabel*>(QStringLiteral("text"));
  EXPECT_EQ(text->text().toStdString(), c.text);
  EXPECT_EQ(text->palette().color(QPalette::WindowText).rgba(), c.color);
}

// The own colour goes to a card without owner and to one whose owner has the human player's name,
// here Alice. Any other string counts as the other side, including "Neutral" and a setup prompt.
// The text does not tell them apart either: it appends "'s Card" to whatever it was given.
INSTANTIATE_TEST_SUITE_P(
    Owners, ViewingBanner,
    ::testing::Values(PanelsBannerCase{"NoOwner", std::nullopt, "Card Preview", ViewingCardPanel::kOwnBanner},
                      PanelsBannerCase{"HumanSide", "Alice", "Alice's Card", ViewingCardPanel::kOwnBanner},
                      PanelsBannerCase{"OtherSide", "Bob", "Bob's Card", ViewingCardPanel::kOtherBanner},
                      PanelsBannerCase{"Neutral", "Neutral", "Neutral's Card", ViewingCardPanel::kOtherBanner},
                      PanelsBannerCase{"SetupPrompt", "Place Your Champion", "Place Your Champion's Card",
                                       ViewingCardPanel::kOtherBanner}),
    [](const auto& info) { return info.param.name; });

class ViewingBannerForPlayer2 : public InfoPanelFixture {
 protected:
  // Makes player 2 the human side. The name Bob then belongs to the human, the reverse of the
  // table above, where Alice does.
  ViewingBannerForPlayer2() : InfoPanelFixture(Player::player2) {}
};

// Mended: the banner once compared with player 1's name, so a human player 2 saw its own cards
// in the enemy's red.
TEST_F(ViewingBannerForPlayer2, AHumanPlayer2SeesItsOwnCardInBlue) {
  QWidget& parent = hostAt(1.0);
  const ViewingCardPanel own(panelsSpellCard(true), "Bob", gameplay, &parent);
  EXPECT_EQ(labelText(*own.findChild<QWidget*>(QStringLiteral("ownerBanner")), "text"), QStringLiteral("Bob's Card"));
  // The colour is decided by comparing the owner's name with that of the human player, whichever
  // seat that is. Checking both names shows that the colours swap and that Bob has not merely been
  // added to the own side.
  EXPECT_EQ(ViewingCardPanel::bannerColor("Bob", gameplay.humanPlayerState()->name).rgba(),
            ViewingCardPanel::kOwnBanner);
  EXPECT_EQ(ViewingCardPanel::bannerColor("Alice", gameplay.humanPlayerState()->name).rgba(),
            ViewingCardPanel::kOtherBanner);
}

TEST_F(CardPanels, TheScrollColumnKeepsAMarginOfItsScaledPadding) {
  QWidget& parent = hostAt(0.85);
  const InfoPanelScrollable column(&parent);
  // The padding shrinks less than the scale does: 0.3 + 0.7 x 0.85 is 0.895, and 8 x 0.895 is
  // 7.16, which gives 7.
  const QMargins margins = column.content()->layout()->contentsMargins();
  EXPECT_EQ(margins.left(), 7) << "8 x (0.3 + 0.7 x 0.85), rounded";
  EXPECT_EQ(margins.top(), 7);
}

TEST_F(CardPanels, ATallCardScrollsInsteadOfSqueezing) {
  // At 300 high the host is far too low for the sixteen rows of the hero card.
  QWidget& parent = hostAt(1.0, 260, 300);
  // Created with new and never deleted here, because the parent owns it and deletes it along with
  // its other children.
  auto* panel = new HandCardPanel(panelsFullHeroCard(), &parent);
  panel->resize(260, 300);
  // A widget that was never shown has not been laid out yet. Showing the host and then handling
  // the pending events gives the rows their sizes and the scroll bar its range; without this the
  // checks below would read values from before the layout.
  host->show();
  QApplication::processEvents();
  // A maximum above 0 means that the content is taller than the viewport, so the rows kept their
  // height and were not pressed into 300 pixels.
  EXPECT_GT(panel->scrollable()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(panel->scrollable()->content()->width(), panel->scrollable()->viewport()->width())
      << "rows take the panel's width";
}

}  // namespace
}  // namespace zv
