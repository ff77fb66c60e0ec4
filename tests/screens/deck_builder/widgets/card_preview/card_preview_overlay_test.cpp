/*
 * Checks the overlay that shows one card over a host window: which sections, chips and badges the
 * card's data brings out and in what order, how the footer counts copies, and how closing, focus
 * and sizing behave. A fixture test builds a card, hands it to open(), then finds parts of the
 * overlay by object name and reads their text, state or order. The overlays sit on one shared host
 * and report closing and adding through two counters of the fixture. The table test needs no
 * window, as it calls static lookups directly.
 */
#include "screens/deck_builder/widgets/card_preview/card_preview_overlay.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "game/deck/deck_draft.h"
#include "screens/deck_builder/widgets/deck_builder_look.h"
#include "support/art_images.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::unitCard;

// A spell with no stats, costs, texts or effects, so tests can add the one field they need or use
// it bare to show that a section stays away. Braced initialisers run from left to right, so the id
// is built from the name before the move takes it: "Spark" gives the id "spell_Spark".
CardModel previewSpell(std::string name = "Spark") {
  return CardModel{
      .id = "spell_" + name, .name = std::move(name), .type = "spell", .karma = "black", .rarity = "common"};
}

// The texts of a part's chips, in their order.
std::vector<QString> previewChipTexts(const QWidget* part) {
  std::vector<QString> texts;
  // A missing part yields an empty list, so the comparison in the test fails with readable values
  // instead of a crash.
  if (part == nullptr) return texts;
  // findChildren searches the whole subtree, so chips inside nested rows are listed as well.
  for (const DeckBuilderChip* chip : part->findChildren<DeckBuilderChip*>()) texts.push_back(chip->text());
  return texts;
}

// The object names of a layout's widgets, top to bottom.
std::vector<QString> previewOrder(const QWidget* parent) {
  std::vector<QString> names;
  // The parent must exist and have a layout; neither is checked here.
  QLayout* layout = parent->layout();
  // Only the direct items of this layout are visited. widget() is null for spacers and nested
  // layouts, and widgets without an object name are skipped, so neither affects the expected
  // order.
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* widget = layout->itemAt(i)->widget(); widget != nullptr && !widget->objectName().isEmpty())
      names.push_back(widget->objectName());
  return names;
}

// A host window to lay overlays over, with card art in an in-memory bundle.
class CardPreviewOverlayTest : public test::ScreenFixture {
 protected:
  // The bundle is installed and the shared art store cleared before a test can open an overlay, so
  // pictures from an earlier test do not carry over into this one.
  CardPreviewOverlayTest() {
    // The one picture in the bundle. The art test uses this path for its success cases and other
    // paths to reach the fallback.
    bundle->add("assets/cards/art/knight.png", test::solidImageBytes(Qt::red, 64));
    AssetBundle::setInstance(bundle);
    CardArtImages::instance().clear();
    host.resize(1280, 1000);
  }
  ~CardPreviewOverlayTest() override {
    // The overlays go first, while the bundle and the counters their callbacks capture are still
    // in place. The bundle and art store are global, so they are reset afterwards for the next
    // test.
    overlays.clear();
    AssetBundle::setInstance(nullptr);
    CardArtImages::instance().clear();
  }

  // Builds an overlay on the host without showing it; tests that need focus, real geometry or
  // routed clicks call show() themselves. A null draft stands for no deck, and without withAdd the
  // add action is an empty function.
  CardPreviewOverlay* open(CardRef card, const DeckDraft* draft = nullptr, bool withAdd = false) {
    // The add lambda is wrapped in std::function by hand because a lambda and nullptr have no
    // common type for the conditional operator.
    auto overlay = std::make_unique<CardPreviewOverlay>(
        std::move(card), draft, [this] { ++closed; }, withAdd ? std::function<void()>([this] { ++added; }) : nullptr,
        &host);
    // The fixture owns the overlay and the caller only borrows the pointer. It stays valid when
    // the vector grows, since growth moves the unique_ptrs and not the overlays they point to.
    overlays.push_back(std::move(overlay));
    return overlays.back().get();
  }

  template <typename T = QWidget>
  static T* part(const CardPreviewOverlay* overlay, const char* name) {
    // Matches on type and name at any depth, and gives null when either does not fit. Tests rely
    // on that null to show that a part was left out.
    return overlay->findChild<T*>(QString::fromLatin1(name));
  }
  // The text of a label or a chip; "<none>" when there is no part of that name.
  static QString labelText(const CardPreviewOverlay* overlay, const char* name) {
    // A label is looked for first and a chip second. A part with empty text returns an empty
    // string, which keeps it distinct from a missing one.
    if (const auto* label = part<QLabel>(overlay, name)) return label->text();
    if (const auto* chip = part<DeckBuilderChip>(overlay, name)) return chip->text();
    return QStringLiteral("<none>");
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  // Must be declared before the overlays. Members are destroyed in reverse order, and a host that
  // died first would delete its child overlays, which the unique_ptrs would then delete a second
  // time.
  QWidget host;
  std::vector<std::unique_ptr<CardPreviewOverlay>> overlays;
  // Number of times the overlay asked to be closed. The callback only counts, so the overlay stays
  // open and one test can try several ways of closing.
  int closed = 0;
  int added = 0;
};

// --- What each card shows -------------------------------------------------------------------------

TEST_F(CardPreviewOverlayTest, SectionsFollowTheirConditionsForEachKindOfCard) {
  struct Case {
    const char* what;
    CardRef card;
    const char* name;  // a label's object name
    const char* text;  // its text, "<none>" when it must be missing
  };
  const std::vector<Case> cases = {
      {"an item's slot type before its subtype", test::itemCard("Edge", "weapon").subtype("sword"), "subtypeBadge",
       "Weapon"},
      {"a unit without a level", unitCard("Squire"), "levelText", "Level: 1"},
      {"a hero's starting level", unitCard("Queen").hero("queen").stats([](CardStats& s) { s.level = 3; }), "levelText",
       "Starting Level: 3"},
      {"a hero's top level", unitCard("Queen").hero("queen"), "maxLevel", "Max Level: 5"},
      {"a hero of a known rank", unitCard("Queen").hero("queen"), "heroText", "Hero Unit (Queen)"},
      {"a hero without a rank", unitCard("Nameless").hero(), "heroText", "Hero Unit (?)"},
      {"a hero of an unknown rank", unitCard("Ace").hero("ace"), "heroText", "Hero Unit (?)"},
      {"no hero box for others", unitCard("Squire"), "heroText", "<none>"},
      {"no level for a spell", makeCardRef(previewSpell()), "levelText", "<none>"},
      {"a socket without a configuration", makeCardRef(CardModel{.id = "s", .name = "S", .type = "zephyn_socket"}),
       "socketTitle", "Continuous Socket"},
      {"a continuous socket",
       makeCardRef(
           CardModel{.id = "s", .name = "S", .type = "socket", .socketConfig = ZephynSocketConfig{.oneShot = false}}),
       "socketLine", "Provides ongoing effect while socketed"},
      {"a trigger socket",
       makeCardRef(
           CardModel{.id = "s", .name = "S", .type = "socket", .socketConfig = ZephynSocketConfig{.oneShot = true}}),
       "socketTitle", "Trigger Socket"},
      {"no socket box for a spell", makeCardRef(previewSpell()), "socketTitle", "<none>"},
      {"a tribute", makeCardRef([] {
         // The card is built in a lambda called on the spot, because a field has to be set on top
         // of previewSpell() inside an initialiser. The count ends up in the text: 2 gives
         // "Tribute 2 units".
         CardModel card = previewSpell();
         card.castCost = CastCost{.type = "sacrifice_units", .count = 2};
         return card;
       }()),
       "castCostText", "Tribute 2 units"},
      {"no section for a cost of none", makeCardRef([] {
         CardModel card = previewSpell();
         // A cost that is present but of type "none" counts as no cost, so testing the optional
         // alone would not be enough.
         card.castCost = CastCost{.type = "none"};
         return card;
       }()),
       "castCostText", "<none>"},
      {"no section for a count of 0", makeCardRef([] {
         CardModel card = previewSpell();
         // Here the type is a real one and the count alone hides the section.
         card.castCost = CastCost{.type = "pay_hp", .count = 0};
         return card;
       }()),
       "castCostText", "<none>"},
      {"the description", makeCardRef([] {
         CardModel card = previewSpell();
         card.description = "Burn a foe.";
         return card;
       }()),
       "description", "Burn a foe."},
      {"the flavour text", makeCardRef([] {
         CardModel card = previewSpell();
         card.flavorText = "It was warm once.";
         return card;
       }()),
       "flavorText", "It was warm once."},
      {"no flavour without one", makeCardRef(previewSpell()), "flavorText", "<none>"},
  };
  for (const Case& c : cases) {
    // Earlier overlays stay on the host, but each lookup starts from its own overlay, so equal
    // object names do not get mixed up.
    CardPreviewOverlay* overlay = open(c.card);
    EXPECT_EQ(labelText(overlay, c.name), QString::fromUtf8(c.text)) << c.what;
  }
}

// Fills every section of the body at once, since an order can only be checked between sections
// that are present.
TEST_F(CardPreviewOverlayTest, TheBodyKeepsItsOrder) {
  CardModel socket{
      .id = "socket_all", .name = "All Of It", .type = "zephyn_socket", .karma = "white", .rarity = "rare"};
  socket.description = "Everything at once.";
  socket.flavorText = "And then some.";
  socket.castCost = CastCost{.type = "discard_cards", .count = 1};
  // One stat is enough to bring out the stats section.
  socket.stats = CardStats{.hp = 3};
  socket.effects = {CardEffect{.trigger = "on_socket", .description = "Glow."}};
  CardPreviewOverlay* overlay = open(makeCardRef(socket));
  EXPECT_EQ(previewOrder(part(overlay, "content")),
            (std::vector<QString>{"artSection", "description", "flavorText", "castCostSection", "statsSection",
                                  "effectsSection", "socketSection"}));

  // The art section remains for a card without art, because it then holds the fallback; the other
  // sections need data of their own.
  CardPreviewOverlay* plain = open(makeCardRef(previewSpell()));
  EXPECT_EQ(previewOrder(part(plain, "content")), (std::vector<QString>{"artSection"}));
}

TEST_F(CardPreviewOverlayTest, TheStatsBlocksKeepTheirOrder) {
  // One card that meets the condition of every stats block: hero rank and sign for the hero
  // blocks, terrain and movement for the water lines, one attack and one defence for the manifest
  // rows.
  const CardRef everything = unitCard("Lighthouse")
                                 .hero("king")
                                 .structure()
                                 .waterMovement()
                                 .itemSlots(1)
                                 .card([](CardModel& c) {
                                   c.material = "stone";
                                   // The subtypes are split between two rows. "Tower" is a
                                   // building word and joins the structure chips, while "Beacon"
                                   // is not and gets a subtype chip.
                                   c.unitSubtypes = std::vector<std::string>{"Tower", "Beacon"};
                                 })
                                 .stats([](CardStats& s) {
                                   s.placementTerrain = std::vector<std::string>{"water"};
                                   s.slashAtk = 2;
                                   s.fireDef = 1;
                                   s.zodiacSign = "Leo";
                                   s.highVision = 2;
                                 });
  CardPreviewOverlay* overlay = open(everything);
  // Compares the complete list, so a block added to, dropped from or moved within the section
  // makes this fail.
  EXPECT_EQ(previewOrder(part(overlay, "statsSection")),
            (std::vector<QString>{"title", "structureChips", "unitSubtypeChips", "statItems", "waterMovement",
                                  "waterPlacement", "attackManifests", "defenseManifests", "zodiacBadge", "levelBox",
                                  "heroBox", "itemSlots"}));
  EXPECT_EQ(previewChipTexts(part(overlay, "structureChips")), (std::vector<QString>{"STRUCTURE", "STONE", "TOWER"}));
  EXPECT_EQ(previewChipTexts(part(overlay, "unitSubtypeChips")), (std::vector<QString>{"BEACON"}));
}

TEST_F(CardPreviewOverlayTest, BuildingSubtypesAloneShowNoSubtypeChips) {
  // Building words are recognised whatever their case, and they are kept out of the subtype chips
  // even when the unit is not flagged as a structure. With that flag missing there is no structure
  // row either, so these four words show nowhere.
  const CardRef tower = unitCard("Watch").card([](CardModel& c) {
    c.unitSubtypes = std::vector<std::string>{"Structure", "Tower", "CASTLE", "building"};
  });
  CardPreviewOverlay* overlay = open(tower);
  EXPECT_EQ(part(overlay, "unitSubtypeChips"), nullptr);
  EXPECT_EQ(part(overlay, "structureChips"), nullptr);
  // With the structure flag set, a building word given as the single subtype does show, in the
  // structure row.
  const CardRef keep = unitCard("Guard").subtype("keep").structure();
  EXPECT_EQ(previewChipTexts(part(open(keep), "structureChips")), (std::vector<QString>{"KEEP"}));
}

TEST_F(CardPreviewOverlayTest, StatItemsFillInWhatTheCardLeavesOut) {
  CardModel bare{.id = "unit_bare", .name = "Bare", .type = "unit", .karma = "neutral", .rarity = "common"};
  // Only the hit points are given. Speed and movement then read 0, but vision reads 5, so a
  // missing value is not simply shown as zero.
  bare.stats = CardStats{.hp = 7};
  CardPreviewOverlay* overlay = open(makeCardRef(bare));
  std::vector<QString> items;
  // The stat is read from the accessible name, which carries label and value together, as in "HP:
  // 7". The parts must exist, since the pointer is used unchecked.
  for (const char* name : {"statHP", "statSPD", "statMOV", "statVIS"})
    items.push_back(part(overlay, name)->accessibleName());
  EXPECT_EQ(items, (std::vector<QString>{"HP: 7", "SPD: 0", "MOV: 0", "VIS: 5"}));
  for (const char* name : {"waterMovement", "waterPlacement", "attackManifests", "defenseManifests", "zodiacBadge",
                           "heroBox", "itemSlots", "suitBadge"})
    EXPECT_EQ(part(overlay, name), nullptr) << name;
  // Without stats there is no stats section at all.
  EXPECT_EQ(part(open(makeCardRef(previewSpell())), "statsSection"), nullptr);
}

TEST_F(CardPreviewOverlayTest, AttackChipsNameTheRangeOfBasicAttacksOnly) {
  // Stab and fire are basic attacks. Fire has a configured range of 5, while stab has none and
  // takes the card's attack range of 3. Poison has a value but is not basic, so its chip names no
  // range, and slash at 0 gets no chip.
  const CardRef archer = unitCard("Archer").attackRange(3).stats([](CardStats& s) {
    s.basicAttackManifests = {"stab", "fire"};
    s.manifestAttackConfigs = TextKeyedMap<ManifestAttackConfig>{{"fire", ManifestAttackConfig{.range = 5}}};
    s.poisonAtk = 1;
    s.stabAtk = 2;
    s.fireAtk = 4;
    s.slashAtk = 0;
    s.voidDef = 3;
  });
  CardPreviewOverlay* overlay = open(archer);
  EXPECT_EQ(
      previewChipTexts(part(overlay, "attackManifests")),
      (std::vector<QString>{QStringLiteral("\U0001F5E1\uFE0F stab: 2 (Range 3)"),
                            QStringLiteral("\U0001F525 fire: 4 (Range 5)"), QStringLiteral("\u2620\uFE0F poison: 1")}));
  EXPECT_EQ(previewChipTexts(part(overlay, "defenseManifests")),
            (std::vector<QString>{QStringLiteral("\U0001F300 void: 3")}));

  // With neither an attack range nor a configuration, a basic attack falls back to range 1. A
  // manifest that is not basic has no range at all, which is nullopt and not 0.
  CardStats noRange{.hp = 1};
  noRange.basicAttackManifests = {"crush"};
  EXPECT_EQ(CardPreviewOverlay::manifestRange(noRange, "crush"), 1);
  EXPECT_EQ(CardPreviewOverlay::manifestRange(noRange, "slash"), std::nullopt);
}

TEST_F(CardPreviewOverlayTest, TheZodiacBadgeShowsAKnownSignOfAHero) {
  // The sign is given in capitals on purpose: the lookup ignores case, and the badge shows its own
  // spelling, "Leo".
  const CardRef leo = unitCard("Lion").hero("king").stats([](CardStats& s) { s.zodiacSign = "LEO"; });
  CardPreviewOverlay* overlay = open(leo);
  EXPECT_EQ(labelText(overlay, "zodiacSymbol"), QStringLiteral("\u264C"));
  EXPECT_EQ(labelText(overlay, "zodiacName"), QStringLiteral("Leo"));
  EXPECT_EQ(labelText(overlay, "zodiacElement"), QStringLiteral("Fire"));
  // A hero with a sign outside the table gets no badge, rather than one with a placeholder.
  const CardRef unknown = unitCard("Odd").hero("king").stats([](CardStats& s) { s.zodiacSign = "ophiuchus"; });
  EXPECT_EQ(part(open(unknown), "zodiacBadge"), nullptr);
  // The sign is valid here, so only the missing hero status keeps the badge away.
  const CardRef notHero = unitCard("Seer").stats([](CardStats& s) { s.zodiacSign = "leo"; });
  EXPECT_EQ(part(open(notHero), "zodiacBadge"), nullptr);
}

TEST_F(CardPreviewOverlayTest, ItemSlotsFillMissingKindsWithAny) {
  // Three slots but two named kinds: the first two icons take the kinds in order and the third
  // becomes "Any".
  CardPreviewOverlay* overlay = open(unitCard("Bearer").itemSlots(3, {"weapon", "armor"}));
  EXPECT_EQ(labelText(overlay, "itemSlotsText"), QStringLiteral("Item Slots: 3"));
  std::vector<QString> tips;
  for (const QWidget* slot : part(overlay, "slotIcons")->findChildren<QWidget*>(QStringLiteral("slotIcon")))
    tips.push_back(slot->toolTip());
  EXPECT_EQ(tips, (std::vector<QString>{"Weapon", "Armor", "Any"}));
}

TEST_F(CardPreviewOverlayTest, EffectsShowTriggerCostAndDescription) {
  CardModel card = previewSpell("Ritual");
  // A cost may be absent, a number or a text. Both forms follow the same "Cost: " prefix, and an
  // absent cost leaves the label out instead of showing 0.
  card.effects = {CardEffect{.trigger = "on_play", .description = "Deal 2."},
                  CardEffect{.trigger = "battle_ability", .description = "Heal.", .cost = 3},
                  CardEffect{.trigger = "on_death", .description = "Haunt.", .cost = "2 flow"}};
  CardPreviewOverlay* overlay = open(makeCardRef(card));
  QWidget* effects = part(overlay, "effectsSection");
  // Effects sit in boxes named by their index from 0. Lookups start from the box because the names
  // inside it, such as "trigger", repeat in each effect.
  const auto box = [&](int i) { return effects->findChild<QWidget*>(QStringLiteral("effect%1").arg(i)); };
  // The trigger is shown in capitals with its underscore turned into a space: "on_play" becomes
  // "ON PLAY".
  EXPECT_EQ(box(0)->findChild<DeckBuilderChip*>("trigger")->text(), QStringLiteral("ON PLAY"));
  EXPECT_EQ(box(1)->findChild<DeckBuilderChip*>("trigger")->text(), QStringLiteral("BATTLE ABILITY"));
  EXPECT_EQ(box(0)->findChild<QLabel*>("effectCost"), nullptr);
  EXPECT_EQ(box(0)->findChild<QLabel*>("effectDescription")->text(), QStringLiteral("Deal 2."));
  EXPECT_EQ(box(1)->findChild<QLabel*>("effectCost")->text(), QStringLiteral("Cost: 3"));
  EXPECT_EQ(box(2)->findChild<QLabel*>("effectCost")->text(), QStringLiteral("Cost: 2 flow"));
}

TEST_F(CardPreviewOverlayTest, TheHeaderShowsCostNameAndBadges) {
  const CardRef knight = unitCard("Dawn Knight")
                             .cost(3)
                             .subtype("knight")
                             .card([](CardModel& c) { c.karma = "white"; })
                             .stats([](CardStats& s) { s.suit = "hearts"; });
  CardPreviewOverlay* overlay = open(knight);
  // The circle's number is read through its accessible name, not through a label's text.
  EXPECT_EQ(part(overlay, "costCircle")->accessibleName(), QStringLiteral("3"));
  EXPECT_EQ(labelText(overlay, "nameLabel"), QStringLiteral("Dawn Knight"));
  // The order is type, subtype, karma, suit. Type and karma are in capitals, while the subtype
  // only gets a capital first letter.
  EXPECT_EQ(previewChipTexts(part(overlay, "badges")),
            (std::vector<QString>{"UNIT", "Knight", QStringLiteral("\u2600\uFE0F WHITE"), QStringLiteral("\u2665")}));
  // A card whose stats name no suit has no suit badge, and one with neither subtype nor slot type
  // no subtype badge.
  CardPreviewOverlay* spell = open(makeCardRef(previewSpell()));
  EXPECT_EQ(previewChipTexts(part(spell, "badges")),
            (std::vector<QString>{"SPELL", QStringLiteral("\U0001F319 BLACK")}));
}

// Covers known values next to unknown ones, as card data holds plain strings and every lookup has
// to return something for a value it does not list.
TEST(CardPreviewTables, MapEveryValueAndFallBackOnTheLastRow) {
  EXPECT_EQ(CardPreviewOverlay::_getTypeLabel("zephyn_socket"), QStringLiteral("SOCKET"));
  EXPECT_EQ(CardPreviewOverlay::_getTypeLabel("equipment"), QStringLiteral("ITEM"));
  EXPECT_EQ(CardPreviewOverlay::_getTypeLabel("trap"), QStringLiteral("TRAP"));
  EXPECT_EQ(CardPreviewOverlay::_getTypeLabel("socket"), QStringLiteral("SOCKET"));
  // "socket" and "zephyn_socket" share a label but not a colour, nor an icon further down, so the
  // two types cannot be merged in these tables.
  EXPECT_EQ(CardPreviewOverlay::_getTypeColor("socket").rgba(), material::kGrey300);
  EXPECT_EQ(CardPreviewOverlay::_getTypeColor("zephyn_socket").rgba(), material::kCyan300);
  EXPECT_EQ(CardPreviewOverlay::_getKarmaColor("white").rgba(), material::kAmber);
  EXPECT_EQ(CardPreviewOverlay::_getKarmaColor("black").rgba(), material::kPurple);
  EXPECT_EQ(CardPreviewOverlay::_getKarmaColor("neutral").rgba(), material::kGrey);
  // An unknown karma is blue, not the grey of "neutral", so the fallback stays distinct from a
  // real value.
  EXPECT_EQ(CardPreviewOverlay::_getKarmaColor("crimson").rgba(), material::kBlue);
  EXPECT_EQ(CardPreviewOverlay::_getKarmaSymbol("crimson"), QStringLiteral("\u2696\uFE0F"));
  EXPECT_EQ(CardPreviewOverlay::_getSuitSymbol("stars"), QStringLiteral("?"));
  EXPECT_EQ(CardPreviewOverlay::_getTypeIcon("zephyn_socket"), "electric_bolt");
  EXPECT_EQ(CardPreviewOverlay::_getTypeIcon("equipment"), "inventory_2");
  EXPECT_EQ(CardPreviewOverlay::_getTypeIcon("socket"), "help_outline");
  EXPECT_EQ(CardPreviewOverlay::_getMaterialIcon("obsidian"), "category");
  EXPECT_EQ(CardPreviewOverlay::_getManifestIcon("chaos"), QStringLiteral("\u2753"));
  EXPECT_EQ(CardPreviewOverlay::_getSlotTypeIcon("ring"), "inventory_2");
  EXPECT_EQ(CardPreviewOverlay::castCostIcon("sacrifice_units"), "group_remove");
  EXPECT_EQ(CardPreviewOverlay::castCostColor("pay_hp").rgba(), material::kPink);
  EXPECT_EQ(CardPreviewOverlay::castCostColor("tithe").rgba(), material::kYellow);
  EXPECT_EQ(CardPreviewOverlay::_formatSubtype(""), QString());
  EXPECT_EQ(CardPreviewOverlay::slotTooltip("any"), QStringLiteral("Any"));
  EXPECT_EQ(CardPreviewOverlay::slotTooltip("ring"), QStringLiteral("Ring"));
  // An empty slot type and an empty subtype show no badge.
  EXPECT_EQ(CardPreviewOverlay::subtypeBadgeText(*test::itemCard("Blank", "").subtype("charm").build()),
            QStringLiteral("Charm"));
  // An empty subtype counts as none and gives nullopt, so no blank badge appears. In the check
  // before it, an empty slot type likewise gives way to the subtype.
  EXPECT_EQ(CardPreviewOverlay::subtypeBadgeText(*unitCard("Plain").subtype("").build()), std::nullopt);
}

// --- Art ------------------------------------------------------------------------------------------

TEST_F(CardPreviewOverlayTest, ArtShowsThePictureWithItsTagsOrTheFallback) {
  const auto withArt = [](CardIllustration art) {
    return unitCard("Painted").card([art](CardModel& c) { c.art = art; });
  };
  CardPreviewOverlay* painted =
      open(withArt({.imagePath = "assets/cards/art/knight.png", .isTemp = true, .artist = "Ilse"}));
  // Asserted rather than expected, because the next line uses the pointer.
  ASSERT_NE(part(painted, "artImage"), nullptr);
  EXPECT_EQ(part(painted, "artImage")->height(), CardPreviewOverlay::kArtHeight);
  EXPECT_EQ(part<DeckBuilderChip>(painted, "tempArtTag")->text(), QStringLiteral("TEMP ART"));
  EXPECT_EQ(part<DeckBuilderChip>(painted, "artistTag")->text(), QStringLiteral("\U0001F3A8 Ilse"));
  EXPECT_EQ(part(painted, "artFallback"), nullptr);

  // The same picture without the temporary flag or an artist: each tag depends on its own field.
  CardPreviewOverlay* untagged = open(withArt({.imagePath = "assets/cards/art/knight.png"}));
  EXPECT_EQ(part(untagged, "tempArtTag"), nullptr);
  EXPECT_EQ(part(untagged, "artistTag"), nullptr);

  log::ScopedCapture capture;
  // A path missing from the bundle, one that climbs out with "..", and an absolute one. Each must
  // end in the fallback with no image widget left behind.
  for (const char* path : {"assets/cards/art/missing.png", "../assets/cards/art/knight.png", "/etc/knight.png"}) {
    CardPreviewOverlay* fallback = open(withArt({.imagePath = path}));
    EXPECT_EQ(part(fallback, "artImage"), nullptr) << path;
    ASSERT_NE(part(fallback, "artFallback"), nullptr) << path;
    EXPECT_EQ(part(fallback, "artFallback")->height(), CardPreviewOverlay::kFallbackHeight);
  }
  // A card with no art at all also gets the fallback, with an icon chosen by its type, here a
  // spell.
  CardPreviewOverlay* none = open(makeCardRef(previewSpell()));
  EXPECT_EQ(part(none, "fallbackIcon")->accessibleName(), QStringLiteral("auto_fix_high"));
}

// --- Footer ---------------------------------------------------------------------------------------

TEST_F(CardPreviewOverlayTest, TheFooterCountsAgainstTheCopyLimit) {
  // The limits come from three places: a major arcana allows 1 copy, an explicit deckLimit of 2
  // allows 2, and a card with neither allows 4.
  const CardRef arcana = unitCard("The Tower").card([](CardModel& c) { c.isMajorArcana = true; });
  const CardRef pair = unitCard("Twin").card([](CardModel& c) { c.deckLimit = 2; });
  const CardRef plain = unitCard("Footman");
  DeckDraft draft({arcana, pair, plain});
  // The counts are written straight into the map, keyed by card id, to put each card at a chosen
  // distance from its limit: 1 of 1, 2 of 2 and 3 of 4.
  draft.cardCounts = {{arcana->id, 1}, {pair->id, 2}, {plain->id, 3}};
  struct Case {
    CardRef card;
    const char* inDeck;
    bool enabled;
  };
  for (const Case& c : {Case{arcana, "In deck: 1 / 1", false}, Case{pair, "In deck: 2 / 2", false},
                        Case{plain, "In deck: 3 / 4", true}}) {
    CardPreviewOverlay* overlay = open(c.card, &draft, true);
    EXPECT_EQ(labelText(overlay, "inDeck"), QString::fromLatin1(c.inDeck));
    auto* add = part<QPushButton>(overlay, "addToDeckButton");
    ASSERT_NE(add, nullptr);
    // The overlay is never shown in this test, so isVisible() would be false. isVisibleTo() asks
    // whether the button would appear once the overlay does.
    EXPECT_TRUE(add->isVisibleTo(overlay));
    EXPECT_EQ(add->isEnabled(), c.enabled) << c.inDeck;
    // Each button is clicked, disabled ones too. A disabled button emits no click, so the total
    // after the loop shows which were really live.
    QTest::mouseClick(add, Qt::LeftButton);
  }
  // Only the card below its limit was added, and nothing closed.
  EXPECT_EQ(added, 1);
  EXPECT_EQ(closed, 0);
}

TEST_F(CardPreviewOverlayTest, TheAddButtonIsGreenBelowTheLimitAndGreyAtIt) {
  const CardRef plain = unitCard("Footman");
  DeckDraft draft({plain});
  CardPreviewOverlay* overlay = open(plain, &draft, true);
  auto* add = part<QPushButton>(overlay, "addToDeckButton");
  // The button has not been laid out, as nothing was shown, so it needs a size before it can be
  // rendered and sampled.
  add->resize(add->sizeHint());
  // Renders again on each call and samples near the left edge at half height, to hit the fill and
  // not the text. It keeps the same button pointer, so setDeckDraft() has to update the button and
  // not replace it.
  const auto fill = [add] { return test::renderWidget(*add).pixelColor(5, add->height() / 2).rgba(); };
  EXPECT_EQ(fill(), material::kGreen700);
  draft.cardCounts[plain->id] = 4;
  // The draft does not announce its changes. Passing the same pointer again must still refresh the
  // footer, so an early return for an unchanged pointer would break this.
  overlay->setDeckDraft(&draft);
  EXPECT_EQ(fill(), material::kGrey700);
  EXPECT_EQ(labelText(overlay, "inDeck"), QStringLiteral("In deck: 4 / 4"));
}

TEST_F(CardPreviewOverlayTest, TheHostsRebuildCountsTheDeckAgain) {
  const CardRef plain = unitCard("Footman");
  // The drafts here are locals that end before the fixture destroys the overlay, so the overlay
  // must not read its draft while it is being destroyed.
  DeckDraft draft({plain});
  CardPreviewOverlay* overlay = open(plain, &draft, true);
  EXPECT_EQ(labelText(overlay, "inDeck"), QStringLiteral("In deck: 0 / 4"));
  draft.addCard(*plain);
  overlay->setDeckDraft(&draft);
  EXPECT_EQ(labelText(overlay, "inDeck"), QStringLiteral("In deck: 1 / 4"));
  // A new deck is another draft.
  DeckDraft fresh({plain});
  // The count has to come from the draft passed in: the old one still holds 1 copy, the new one
  // none.
  overlay->setDeckDraft(&fresh);
  EXPECT_EQ(labelText(overlay, "inDeck"), QStringLiteral("In deck: 0 / 4"));
}

TEST_F(CardPreviewOverlayTest, WithoutADeckOrAnAddActionTheFooterHoldsOnlyClose) {
  CardPreviewOverlay* overlay = open(unitCard("Wanderer"));
  EXPECT_EQ(part(overlay, "inDeck"), nullptr);
  EXPECT_EQ(part(overlay, "addToDeckButton"), nullptr);
  ASSERT_NE(part(overlay, "closeFooterButton"), nullptr);
  // An add action without a deck counts against the usual four, from none.
  CardPreviewOverlay* adding =
      open(unitCard("Wanderer").card([](CardModel& c) { c.isMajorArcana = true; }), nullptr, true);
  EXPECT_EQ(part(adding, "inDeck"), nullptr);
  EXPECT_TRUE(part<QPushButton>(adding, "addToDeckButton")->isEnabled());
  // The card is a major arcana, which a deck would limit to 1. Without a deck that rule is not
  // applied and the general limit holds.
  EXPECT_EQ(adding->copyLimit(), CardPreviewOverlay::kLimitWithoutDeck);
}

// --- Frame and dismissal --------------------------------------------------------------------------

TEST_F(CardPreviewOverlayTest, EveryWayOfClosingAsksOnceAndThePanelKeepsItsClicks) {
  ASSERT_TRUE(test::showExposed(host));
  CardPreviewOverlay* overlay = open(unitCard("Knight"), nullptr, true);
  overlay->show();
  // Taken after show(), when the layout has placed the panel. The rectangle is in the overlay's
  // coordinates, while clicks sent to the panel use the panel's own.
  const QRect panel = overlay->panel()->geometry();

  // The add action is wired in this test so that a click on the panel which wrongly triggered it
  // would show in the added counter.
  QTest::mouseClick(overlay->panel(), Qt::LeftButton, {}, QPoint(panel.width() / 2, panel.height() / 2));
  EXPECT_EQ(closed, 0);
  QTest::keyClick(overlay, Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
  QTest::keyClick(overlay, Qt::Key_A);
  EXPECT_EQ(closed, 1);
  // Halfway between the overlay's left edge and the panel, so the click lands on the backdrop.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(panel.left() / 2, 10));
  EXPECT_EQ(closed, 2);
  QTest::mouseClick(part<QToolButton>(overlay, "closeButton"), Qt::LeftButton);
  EXPECT_EQ(closed, 3);
  QTest::mouseClick(part<QPushButton>(overlay, "closeFooterButton"), Qt::LeftButton);
  EXPECT_EQ(closed, 4);
  // A press on the panel that ends on the backdrop is no tap on the backdrop.
  QTest::mousePress(overlay->panel(), Qt::LeftButton, {}, QPoint(10, 10));
  // The release alone reaches the backdrop. The overlay must therefore remember where the press
  // began, or dragging out of the panel would close the preview.
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(closed, 4);
  EXPECT_EQ(added, 0);
  // It never removes itself.
  EXPECT_TRUE(overlay->isVisible());
}

TEST_F(CardPreviewOverlayTest, ItTakesTheFocusAtEachBuild) {
  ASSERT_TRUE(test::showExposed(host));
  auto* other = new QPushButton(QStringLiteral("Elsewhere"), &host);
  other->show();
  other->setFocus();
  CardPreviewOverlay* overlay = open(unitCard("Knight"));
  overlay->show();
  // focusWidget() of the host names the child that last took the focus within that window, so the
  // check does not need the window to be active.
  EXPECT_EQ(host.focusWidget(), overlay);
  other->setFocus();
  // The host's rebuild must bring the focus back after another widget took it, or Escape would no
  // longer reach the overlay. A null draft is enough to trigger it.
  overlay->setDeckDraft(nullptr);
  EXPECT_EQ(host.focusWidget(), overlay);
}

TEST_F(CardPreviewOverlayTest, ThePanelIsCentredWithinItsLimitsOverTheDimmedHost) {
  ASSERT_TRUE(test::showExposed(host));
  // More than the panel can hold: a long effect text.
  std::string text;
  // 150 repeats of 7 characters give 1050, enough to make the content taller than the small panel
  // further down.
  for (int i = 0; i < 150; ++i) text += "onward ";
  CardPreviewOverlay* overlay =
      open(unitCard("Knight").hero("king").itemSlots(3).effect(CardEffect{.trigger = "on_play", .description = text}));
  overlay->show();
  EXPECT_EQ(overlay->geometry(), host.rect());
  EXPECT_EQ(overlay->panel()->width(), CardPreviewOverlay::kMaxPanelWidth);
  EXPECT_LE(overlay->panel()->height(), CardPreviewOverlay::kMaxPanelHeight);
  // A tolerance of 1 pixel, because centres are whole numbers and an odd and an even size cannot
  // share one exactly.
  EXPECT_NEAR(overlay->panel()->geometry().center().x(), host.rect().center().x(), 1);
  EXPECT_NEAR(overlay->panel()->geometry().center().y(), host.rect().center().y(), 1);

  // Only the host is resized; the overlay has to follow by itself. Both sides are now below the
  // panel's maximum, so its size becomes the host's less a margin on either side.
  host.resize(420, 300);
  EXPECT_EQ(overlay->geometry(), host.rect());
  EXPECT_EQ(overlay->panel()->width(), 420 - 2 * CardPreviewOverlay::kMargin);
  EXPECT_EQ(overlay->panel()->height(), 300 - 2 * CardPreviewOverlay::kMargin);
  // The body scrolls what the panel cannot hold.
  EXPECT_GT(overlay->body()->verticalScrollBar()->maximum(), 0);
  // Black at 80% over whatever lies beneath.
  QPalette white = host.palette();
  white.setColor(QPalette::Window, Qt::white);
  host.setPalette(white);
  // The host must paint its white background, as the expected shade depends on what lies under the
  // dimming.
  host.setAutoFillBackground(true);
  const QColor corner = test::renderWidget(host).pixelColor(2, 2);
  // Black at 80% lets 20% of the white through: 255 × 0.2 = 51, with a little room for rounding.
  // The pixel at (2, 2) lies in the margin outside the panel.
  EXPECT_NEAR(corner.red(), 51, 3);
}

}  // namespace
}  // namespace zv
