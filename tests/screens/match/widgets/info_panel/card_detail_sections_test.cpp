/*
 * Builds the detail sections of a card panel one by one on a host widget and checks what a player
 * would see: texts, tool tips, colours and which child widgets exist. The widgets are looked up by
 * their Qt object names, so renaming one in the panel code breaks these tests. Sections with
 * nothing to show are still built and report that through isEmpty(), which the tests ask before
 * reading labels. Rules that need no widget, such as the effect headline and the comparison of a
 * shown with a printed stat, are checked through tables of named cases. The portrait test swaps
 * process-wide art state and puts it back at its end.
 */
#include "screens/match/widgets/info_panel/card_detail_sections.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "screens/match/widgets/info_panel/core_stats_row.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"
#include "support/art_images.h"
#include "utils/zodiac_utils.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/temp_art_overlay.h"

namespace zv {
namespace {

using test::InfoPanelFixture;
using CardDetailSections = InfoPanelFixture;

// The entry texts and which of them carry the retaliation shield.
std::vector<std::pair<std::string, bool>> sectionsAttackEntries(const AttackTypesDisplay& display) {
  // Without a name findChildren returns every widget in the subtree, so the "attack_" prefix keeps
  // inner labels out. The result follows the widget tree, which lets callers index entries in the
  // order of the manifests.
  std::vector<std::pair<std::string, bool>> out;
  for (const QWidget* entry : display.findChildren<QWidget*>()) {
    if (!entry->objectName().startsWith(QStringLiteral("attack_"))) continue;
    // The accessible name holds the entry's whole text in one string, so nothing has to be pieced
    // together from labels. The shield counts wherever it lies below the entry, not just as a
    // direct child.
    out.emplace_back(entry->accessibleName().toStdString(),
                     entry->findChild<QLabel*>(QStringLiteral("retaliateShield")) != nullptr);
  }
  return out;
}

TEST_F(CardDetailSections, TheShieldStandsOnlyOnTheManifestTheUnitRetaliatesWith) {
  QWidget& parent = hostAt(1.0);
  // Fire is listed second and has the lower attack, so a shield placed by position or by strength
  // would land on the wrong entry. No range is configured, which is why both texts read Range 1.
  CardStats stats{.slashAtk = 3, .fireAtk = 2, .basicAttackManifests = {"slash", "fire"}, .retaliateManifest = "fire"};
  // The display lives on the stack although it has a parent. It dies before the host does, and Qt
  // then takes it off the parent's list of children, so it is not deleted twice.
  const AttackTypesDisplay display(stats.basicAttackManifests, nullptr, &stats, &parent);
  const auto entries = sectionsAttackEntries(display);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], std::make_pair(std::string("Slash (3⚔ Range 1)"), false));
  EXPECT_EQ(entries[1], std::make_pair(std::string("Fire (2⚔ Range 1)"), true));
  const auto* shield = display.findChild<QLabel*>(QStringLiteral("retaliateShield"));
  // This has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(shield->toolTip(), QStringLiteral("Auto-retaliate"));
}

TEST_F(CardDetailSections, AttacksReadTheConfiguredRangeAndZeroWithoutAPrintedAttack) {
  QWidget& parent = hostAt(1.0);
  CardStats stats{.stabAtk = 4, .basicAttackManifests = {"stab", "magic"}};
  // Just stab gets a configured range. Magic has neither an entry here nor an attack value in the
  // stats, so it exercises both defaults at once.
  stats.manifestAttackConfigs = TextKeyedMap<ManifestAttackConfig>{{"stab", ManifestAttackConfig{.range = 3}}};
  const AttackTypesDisplay display(stats.basicAttackManifests, nullptr, &stats, &parent);
  const auto entries = sectionsAttackEntries(display);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "Stab (4⚔ Range 3)");
  EXPECT_EQ(entries[1].first, "Magic (0⚔ Range 1)") << "no printed attack reads 0, the inferred range 1";
}

// The tests above pass printed stats and no unit; here it is the other way round, and the numbers
// have to come from the unit with its bonuses.
TEST_F(CardDetailSections, AUnitsAttacksReadItsEffectiveValues) {
  QWidget& parent = hostAt(1.0);
  const CardRef card = test::unitCard("Duellist").stats([](CardStats& s) {
    s.slashAtk = 2;
    s.basicAttackManifests = {"slash"};
  });
  UnitRef unit = makeUnit(card, "u1", Player::player1, {7, 7});
  // The printed slash is 2 and the buff adds 3, so the entry must read 5. A display that went back
  // to the card's printed value would show 2.
  unit->bonuses[BonusSource::buff].manifestAtk["slash"] = 3;
  // Settles the sum in the game rules first, so that a failure further down points at the display
  // and not at the bonus arithmetic.
  ASSERT_EQ(unit->getEffectiveManifestAtk("slash"), 5);
  const AttackTypesDisplay display(unit->basicAttackManifests, unit.get(), nullptr, &parent);
  const auto entries = sectionsAttackEntries(display);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "Slash (5⚔ Range 1)") << "the bonus shows";
}

struct SectionsHeadlineCase {
  std::string name;
  std::string trigger;
  std::string keyword;
  std::string expected;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in a
  // failure; without it the struct would appear as raw bytes.
  friend void PrintTo(const SectionsHeadlineCase& c, std::ostream* out) { *out << c.name; }
};

// The headline is a static function that returns text, so a plain parameterised test will do and
// no host widget is needed.
class EffectHeadline : public ::testing::TestWithParam<SectionsHeadlineCase> {};

TEST_P(EffectHeadline, JoinsTheTriggersDisplayNameAndTheKeywordAsWords) {
  const SectionsHeadlineCase& c = GetParam();
  const CardEffect effect{.trigger = c.trigger, .effect = c.keyword};
  EXPECT_EQ(EffectsSection::headline(effect).toStdString(), c.expected);
}

// The trigger is replaced by a display name, while a keyword such as deal_damage just has its
// underscore turned into a space, unless it has a name of its own, as gold_scaling_atk does. The
// colon depends on the keyword alone: an empty trigger still gives ": burn", an empty keyword
// gives "Passive" with no colon. The name of quick_draw contains a colon itself, hence the two in
// "Quick: Draw: draw cards".
INSTANTIATE_TEST_SUITE_P(
    Effects, EffectHeadline,
    ::testing::Values(SectionsHeadlineCase{"Both", "on_play", "deal_damage", "On Play: deal damage"},
                      SectionsHeadlineCase{"EmptyTrigger", "", "burn", ": burn"},
                      SectionsHeadlineCase{"EmptyKeyword", "passive", "", "Passive"},
                      SectionsHeadlineCase{"PassiveStatus", "passive", "gold_scaling_atk", "Passive: Gold-Fed Attack"},
                      SectionsHeadlineCase{"QuickTrigger", "quick_draw", "draw_cards", "Quick: Draw: draw cards"},
                      SectionsHeadlineCase{"Neither", "", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(CardDetailSections, AnEffectBoxShowsOnlyTheLinesItHas) {
  QWidget& parent = hostAt(1.0);
  const std::vector<CardEffect> effects = {
      CardEffect{.trigger = "on_play", .effect = "heal", .description = "Heal 3."},
      CardEffect{.description = "Only words."},
  };
  const EffectsSection section(effects, &parent);
  const auto boxes = section.findChildren<QWidget*>(QStringLiteral("effectBox"));
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(test::InfoPanelFixture::labelText(*boxes[0], "effectHeadline"), QStringLiteral("On Play: heal"));
  // With neither trigger nor keyword the headline is empty, as in the Neither case above, and the
  // box leaves the label out instead of keeping a blank line.
  EXPECT_EQ(boxes[1]->findChild<QLabel*>(QStringLiteral("effectHeadline")), nullptr);
  EXPECT_EQ(test::InfoPanelFixture::labelText(*boxes[1], "effectDescription"), QStringLiteral("Only words."));
}

TEST_F(CardDetailSections, ItemSlotsBeyondTheListedKindsTakeAny) {
  CardStats stats{.itemSlots = 3, .itemSlotTypes = {"weapon", "armor"}};
  // The slot count sets the length of the list: three slots with two listed kinds are filled up
  // with one "any".
  EXPECT_EQ(CardItemSlotsPreview::slotTypes(stats), (std::vector<std::string>{"weapon", "armor", "any"}));
  QWidget& parent = hostAt(1.0);
  const CardItemSlotsPreview preview(stats, &parent);
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_EQ(labelText(preview, "title"), QStringLiteral("Item Slots: 3"));
  const auto icons = preview.findChildren<_CardSlotIcon*>();
  ASSERT_EQ(icons.size(), 3);
  EXPECT_EQ(icons[2]->toolTip(), QStringLiteral("Any"));
  EXPECT_EQ(icons[0]->toolTip(), QStringLiteral("Weapon"));
  EXPECT_EQ(icons[0]->width(), 32);

  // The count wins over the kinds here too: a listed weapon with zero slots gives no section.
  const CardItemSlotsPreview none(CardStats{.itemSlots = 0, .itemSlotTypes = {"weapon"}}, &parent);
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(CardDetailSections, FixedSidesScaleWithThePanel) {
  QWidget& parent = hostAt(0.85);
  // 32 x 0.85 is 27.2, and the width is a whole number of pixels.
  const _CardSlotIcon slot("weapon", &parent);
  EXPECT_EQ(slot.width(), 27) << "32 x 0.85";
}

struct SectionsCastCostCase {
  std::string name;
  std::string type;
  int count;
  std::optional<std::string> description;
  std::optional<std::string> expected;  // unset: no section
  // Compared only when a text is expected, so the rows without a section leave it 0. The others
  // are 0xAARRGGBB values with full opacity in the first byte.
  QRgb color;
  friend void PrintTo(const SectionsCastCostCase& c, std::ostream* out) { *out << c.name; }
};

// The panel fixture already brings in testing::Test, so only the parameter interface is added.
// TestWithParam would bring a second copy of that base and make it ambiguous.
class CastCostSection : public InfoPanelFixture, public ::testing::WithParamInterface<SectionsCastCostCase> {};

TEST_P(CastCostSection, ShowsTheCostTextInTheColourOfItsKind) {
  const SectionsCastCostCase& c = GetParam();
  QWidget& parent = hostAt(1.0);
  const CardModel card{.type = "spell",
                       .castCost = CastCost{.type = c.type, .count = c.count, .description = c.description}};
  const _CastCostSection section(card, &parent);
  // An unset expectation means the section must be empty. The test ends there, as there is no
  // label to read and no colour to compare.
  if (!c.expected) {
    EXPECT_TRUE(section.isEmpty());
    return;
  }
  ASSERT_FALSE(section.isEmpty());
  EXPECT_EQ(labelText(section, "text").toStdString(), *c.expected);
  // The colour is looked up from the cost's type alone, so a card with its own description keeps
  // the colour of its kind: "Bleed for it" is still in the pay_hp pink.
  EXPECT_EQ(_CastCostSection::colorOf(c.type).rgba(), c.color);
}

// The count chooses between "card" and "cards" and hides the section at 0; the type "none" hides
// it even with a count of 2. A kind without wording of its own falls back to its key and count, as
// in "pay_gold: 4". A description on the cost replaces the built text altogether.
INSTANTIATE_TEST_SUITE_P(
    Costs, CastCostSection,
    ::testing::Values(
        SectionsCastCostCase{"DiscardOne", "discard_cards", 1, std::nullopt, "Discard 1 card", 0xFFFF9800},
        SectionsCastCostCase{"DiscardTwo", "discard_cards", 2, std::nullopt, "Discard 2 cards", 0xFFFF9800},
        SectionsCastCostCase{"DiscardNone", "discard_cards", 0, std::nullopt, std::nullopt, 0},
        SectionsCastCostCase{"TributeTwo", "sacrifice_units", 2, std::nullopt, "Tribute 2 units", 0xFFF44336},
        SectionsCastCostCase{"PayHp", "pay_hp", 3, std::nullopt, "Pay 3 HP", 0xFFE91E63},
        SectionsCastCostCase{"NoneType", "none", 2, std::nullopt, std::nullopt, 0},
        SectionsCastCostCase{"OtherKind", "pay_gold", 4, std::nullopt, "pay_gold: 4", 0xFFFFEB3B},
        SectionsCastCostCase{"OwnDescription", "pay_hp", 2, "Bleed for it", "Bleed for it", 0xFFE91E63}),
    [](const auto& info) { return info.param.name; });

TEST_F(CardDetailSections, ACardWithoutCastCostShowsNoSection) {
  QWidget& parent = hostAt(1.0);
  // Here the cost itself is unset, unlike the DiscardNone and NoneType rows, where a cost exists
  // but leaves nothing to show.
  EXPECT_TRUE(_CastCostSection(CardModel{.type = "spell"}, &parent).isEmpty());
}

TEST_F(CardDetailSections, NeutralKarmaIsAGreyChipWithAMoon) {
  QWidget& parent = hostAt(1.0);
  const KarmaSuitRow row("neutral", std::nullopt, std::nullopt, &parent);
  const auto* chip = row.findChild<QWidget*>(QStringLiteral("karmaChip"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(labelText(*chip, "text"), QStringLiteral("NEUTRAL"));
  const auto* text = chip->findChild<QLabel*>(QStringLiteral("text"));
  // The text colour is read from the label's palette, so nothing has to be painted.
  EXPECT_EQ(text->palette().color(QPalette::WindowText).rgba(), 0xFF9E9E9Eu);
  EXPECT_NE(chip->findChild<QLabel*>(QStringLiteral("icon:nightlight_round")), nullptr);
  EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("suitChip")), nullptr) << "no suit, no chip";
}

TEST_F(CardDetailSections, WhiteKarmaIsASunAndASuitGetsItsChip) {
  QWidget& parent = hostAt(1.0);
  // The symbol is handed in ready to show, whereas the suit's key is put into capitals for its
  // label.
  const KarmaSuitRow row("white", std::string("diamonds"), QStringLiteral("♦"), &parent);
  EXPECT_NE(row.findChild<QLabel*>(QStringLiteral("icon:wb_sunny")), nullptr);
  const auto* suit = row.findChild<QWidget*>(QStringLiteral("suitChip"));
  ASSERT_NE(suit, nullptr);
  EXPECT_EQ(labelText(*suit, "symbol"), QStringLiteral("♦"));
  EXPECT_EQ(labelText(*suit, "text"), QStringLiteral("DIAMONDS"));
  const KarmaSuitRow empty("black", std::string(), std::nullopt, &parent);
  EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("suitChip")), nullptr) << "an empty suit is none";
}

TEST_F(CardDetailSections, AManifestMapOfOnlyZeroesShowsNoRow) {
  QWidget& parent = hostAt(1.0);
  // A zero that was set explicitly counts as no value, so the whole section is empty and not a row
  // of zeroes.
  const CardManifestStats zeroes(CardStats{.slashAtk = 0}, &parent);
  EXPECT_TRUE(zeroes.isEmpty());
  // The same rule holds for single entries: slash at 0 is dropped from the attack row while fire
  // at 2 stays. No effectiveness is set, so that row is missing entirely.
  const CardManifestStats some(CardStats{.slashAtk = 0, .fireAtk = 2, .stabDef = 1}, &parent);
  ASSERT_FALSE(some.isEmpty());
  EXPECT_NE(some.findChild<QWidget*>(QStringLiteral("manifestRowATK")), nullptr);
  EXPECT_NE(some.findChild<QWidget*>(QStringLiteral("manifestRowDEF")), nullptr);
  EXPECT_EQ(some.findChild<QWidget*>(QStringLiteral("manifestRowEFF")), nullptr);
  EXPECT_EQ(labelText(some, "entry_fire"), QStringLiteral("Fire: 2"));
  EXPECT_EQ(some.findChild<QLabel*>(QStringLiteral("entry_slash")), nullptr);
}

TEST_F(CardDetailSections, EffectivenessIsShownAsWholeNumbers) {
  QWidget& parent = hostAt(1.0);
  const CardManifestStats stats(CardStats{.healingEffectiveness = 2}, &parent);
  ASSERT_NE(stats.findChild<QWidget*>(QStringLiteral("manifestRowEFF")), nullptr);
  EXPECT_EQ(labelText(stats, "entry_healing"), QStringLiteral("Healing: 2"));
}

TEST_F(CardDetailSections, TerrainNotesFollowTheLists) {
  QWidget& parent = hostAt(1.0);
  // An unset list and an empty one must behave alike, so each is tried in turn.
  EXPECT_TRUE(TerrainIndicators(CardStats{}, &parent).isEmpty());
  EXPECT_TRUE(TerrainIndicators(CardStats{.movementTerrain = std::vector<std::string>{}}, &parent).isEmpty());
  const TerrainIndicators both(CardStats{.movementTerrain = std::vector<std::string>{"lava"},
                                         .placementTerrain = std::vector<std::string>{"ocean"}},
                               &parent);
  EXPECT_NE(both.findChild<QWidget*>(QStringLiteral("waterMovement")), nullptr) << "whatever the list names";
  EXPECT_NE(both.findChild<QWidget*>(QStringLiteral("waterPlacement")), nullptr);
}

TEST_F(CardDetailSections, LevelReadsAHerosStartingLevelAndItsMaximum) {
  QWidget& parent = hostAt(1.0);
  // The hero flag changes the wording to "Starting Level" and adds the chip for the maximum.
  // Default stats, below, read as level 1 and get neither.
  const CardLevelDisplay hero(CardStats{.level = 2, .isHeroUnit = true}, &parent);
  EXPECT_EQ(labelText(hero, "text"), QStringLiteral("Starting Level: 2"));
  EXPECT_NE(hero.findChild<QWidget*>(QStringLiteral("maxLevelChip")), nullptr);
  const CardLevelDisplay plain(CardStats{}, &parent);
  EXPECT_EQ(labelText(plain, "text"), QStringLiteral("Level: 1"));
  EXPECT_EQ(plain.findChild<QWidget*>(QStringLiteral("maxLevelChip")), nullptr);
}

TEST_F(CardDetailSections, ZodiacBadgeShowsTheSignsSymbolAndName) {
  QWidget& parent = hostAt(1.0);
  const ZodiacBadge badge("leo", &parent);
  // The expected symbol is taken from ZodiacUtils, so a change of glyph there does not break this
  // test; what is checked is that the badge shows that very symbol.
  EXPECT_EQ(labelText(badge, "symbol").toStdString(), std::string(ZodiacUtils::getSymbol("leo")));
  EXPECT_EQ(labelText(badge, "sign"), QStringLiteral("LEO"));
}

TEST_F(CardDetailSections, SubtypesAreChipsInCapitals) {
  QWidget& parent = hostAt(1.0);
  EXPECT_TRUE(UnitSubtypesDisplay({}, &parent).isEmpty());
  const UnitSubtypesDisplay subtypes({"knight", "undead"}, &parent);
  const auto chips = subtypes.findChildren<QWidget*>(QStringLiteral("subtypeChip"));
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips[1]->findChild<QLabel*>()->text(), QStringLiteral("UNDEAD"));
}

TEST_F(CardDetailSections, APortraitFallsBackToItsIconAndStampsTemporaryArt) {
  auto bundle = std::make_shared<MemoryAssetBundle>();
  bundle->add("assets/cards/art/hero_king_hearts.jpg", test::solidImageBytes(Qt::red));
  // The bundle and the picture cache are shared by the whole process. The bundle must be in place
  // and the cache cleared before the first portrait is built, or a picture kept from an earlier
  // test could answer instead.
  AssetBundle::setInstance(bundle);
  CardArtImages::instance().clear();
  QWidget& parent = hostAt(1.0);
  const InfoPanelPortrait missing(Qt::red, "star",
                                  CardIllustration{.imagePath = "assets/cards/art/no_such_picture.jpg"}, &parent);
  EXPECT_FALSE(missing.showsImage());
  EXPECT_FALSE(missing.showsTempStamp());
  const InfoPanelPortrait shipped(
      Qt::red, "star", CardIllustration{.imagePath = "assets/cards/art/hero_king_hearts.jpg", .isTemp = true}, &parent);
  EXPECT_TRUE(shipped.showsImage());
  EXPECT_TRUE(shipped.showsTempStamp());
  EXPECT_NE(shipped.findChild<TempArtOverlay*>(), nullptr);
  const InfoPanelPortrait climbing(Qt::red, "star", CardIllustration{.imagePath = "../../etc/passwd"}, &parent);
  EXPECT_FALSE(climbing.showsImage()) << "a path out of the assets is refused";
  EXPECT_EQ(shipped.heightForWidth(260), 200);
  // Later tests must not find this bundle or its pictures. The checks above are all EXPECTs, so a
  // failed one still gets as far as this cleanup.
  AssetBundle::setInstance(nullptr);
  CardArtImages::instance().clear();
}

// A picture 260 wide wants 200 high; on screen it takes at most its share of the panel's height,
// down to half its own, so in a 720 px window the rows under it (a unit's buffs among them) stay
// in view.
TEST_F(CardDetailSections, APortraitGivesUpHeightOnlyInALowPanelOnScreen) {
  struct Case {
    int panelHeight;
    bool shown;
    int expected;
  };
  // The limit is 0.18 of the panel's height: 1200 gives 216, more than the picture's own 200, so
  // 200 stands; 600 gives 108. For 300 it would be 54, but the floor is half of 200, so the result
  // is 100.
  const Case cases[] = {
      {1200, true, 200},  // a tall panel leaves the picture its own height
      {600, true, 108},   // 0.18 of 600
      {600, false, 200},  // a panel not on screen has no height to go by yet
      {300, true, 100},   // never under half its own height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panelHeight << " px high, shown " << c.shown);
    // The scale here is 0.85, yet a width of 260 still asks for 200 as it did at 1.0 above: the
    // height follows from the width given, not from the scale.
    QWidget& parent = hostAt(0.85, 300, c.panelHeight);
    if (c.shown) host->show();
    const InfoPanelPortrait portrait(Qt::red, "star", std::nullopt, &parent);
    EXPECT_EQ(portrait.heightForWidth(260), c.expected);
  }
}

struct SectionsStatMarkCase {
  std::string name;
  // Either value may be unset. Then there is nothing to compare and the mark is none, even if the
  // other value is present.
  std::optional<int> current;
  std::optional<int> base;
  // Turns the mark off whatever the values are: 1 against 5 would otherwise count as debuffed.
  bool ignore;
  StatModification expected;
  friend void PrintTo(const SectionsStatMarkCase& c, std::ostream* out) { *out << c.name; }
};

class StatMark : public ::testing::TestWithParam<SectionsStatMarkCase> {};

TEST_P(StatMark, ComparesTheShownValueWithThePrintedOne) {
  const SectionsStatMarkCase& c = GetParam();
  EXPECT_EQ(statModification(c.current, c.base, c.ignore), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Badges, StatMark,
    ::testing::Values(SectionsStatMarkCase{"Above", 3, 2, false, StatModification::buffed},
                      SectionsStatMarkCase{"Below", 1, 2, false, StatModification::debuffed},
                      SectionsStatMarkCase{"Equal", 2, 2, false, StatModification::none},
                      SectionsStatMarkCase{"NoUnit", std::nullopt, 2, false, StatModification::none},
                      SectionsStatMarkCase{"NoBase", 3, std::nullopt, false, StatModification::none},
                      SectionsStatMarkCase{"Ignored", 1, 5, true, StatModification::none}),
    [](const auto& info) { return info.param.name; });

TEST_F(CardDetailSections, CoreStatsWithoutAUnitAreNeverMarked) {
  QWidget& parent = hostAt(1.0);
  const CardStats stats{.hp = 7, .speed = 2};
  // The four texts come ready made, and the null stands where a unit would be passed. With no unit
  // there is no current value to set against the printed one, so no badge may carry a mark.
  const CoreStatsRow row("7", "2", "0", "5", &stats, nullptr, &parent);
  for (const auto* badge : row.findChildren<_StatBadgeWithModifier*>())
    EXPECT_EQ(badge->modification(), StatModification::none) << badge->objectName().toStdString();
  EXPECT_EQ(labelText(*row.findChild<QWidget*>(QStringLiteral("statVIS")), "value"), QStringLiteral("5"));
}

}  // namespace
}  // namespace zv
