/*
 * Pins how CardDetailDialog turns a card into widgets and how it closes. The first tests call its
 * static helpers directly; the rest open a real dialog over a fixture window and look up its parts
 * by object name, so those names are part of what is tested. The fixture installs process-wide
 * state (asset bundle, build settings, app mode, picture cache) before a dialog opens and resets
 * it afterwards. Closing only hides a dialog until its deferred deletion is delivered, and a look
 * for a picture on disk is answered only when the fixture's scheduler runs, so several tests drive
 * those two steps by hand.
 */
#include "widgets/card_detail_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "support/art_images.h"
#include "support/match_builder.h"
#include "support/param_names.h"
#include "support/screen_fixture.h"
#include "support/temp_folder.h"
#include "widgets/card_art_view.h"
#include "widgets/painting/card_art_images.h"
#include "widgets/temp_art_overlay.h"

namespace zv {
namespace {

using test::unitCard;

// --- Pure helpers ---------------------------------------------------------------------------------

struct SpeedCase {
  std::int64_t speed;
  const char* text;
  // GoogleTest finds this overload through the argument's namespace and uses it to print a case;
  // without it a failure would show the raw bytes of the struct.
  friend void PrintTo(const SpeedCase& c, std::ostream* out) { *out << "speed " << c.speed; }
};

// Holds no state of its own; it only hands each SpeedCase to the test body through GetParam().
class FormatSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FormatSpeed, ReadsThousandsToOneDecimal) {
  EXPECT_EQ(CardDetailDialog::_formatSpeed(GetParam().speed), QString::fromLatin1(GetParam().text));
}

// The cases sit on both sides of 1000, where the short form begins: 999 stays plain and 1000
// becomes "1k". 1234 is 1.234 thousand and reads "1.2k", while 1999 rounds to 2.0 and loses its
// ".0", giving "2k". A negative value such as -5 is below the threshold and is printed as it is.
INSTANTIATE_TEST_SUITE_P(Speeds, FormatSpeed,
                         ::testing::Values(SpeedCase{0, "0"}, SpeedCase{950, "950"}, SpeedCase{999, "999"},
                                           SpeedCase{1000, "1k"}, SpeedCase{1234, "1.2k"}, SpeedCase{1999, "2k"},
                                           SpeedCase{2000, "2k"}, SpeedCase{2500, "2.5k"}, SpeedCase{12340, "12.3k"},
                                           SpeedCase{-5, "-5"}),
                         zv::test::printedName);

TEST(CardDetailColours, KarmaAndRarityFollowTheirTables) {
  // rgba() packs the colour as alpha, red, green, blue, so the leading FF in each expected value
  // also checks that the colour is fully opaque.
  EXPECT_EQ(CardDetailDialog::karmaColor("white").rgba(), 0xFFFFC107u);
  EXPECT_EQ(CardDetailDialog::karmaColor("black").rgba(), 0xFF673AB7u);
  // Unlike the card tile, the detail shows any other karma in grey.
  EXPECT_EQ(CardDetailDialog::karmaColor("neutral").rgba(), 0xFF9E9E9Eu);
  EXPECT_EQ(CardDetailDialog::karmaColor("crimson").rgba(), 0xFF9E9E9Eu);
  EXPECT_EQ(CardDetailDialog::_getRarityColor("common").rgba(), 0xFFBDBDBDu);
  EXPECT_EQ(CardDetailDialog::_getRarityColor("uncommon").rgba(), 0xFF66BB6Au);
  EXPECT_EQ(CardDetailDialog::_getRarityColor("rare").rgba(), 0xFF42A5F5u);
  EXPECT_EQ(CardDetailDialog::_getRarityColor("epic").rgba(), 0xFFAB47BCu);
  EXPECT_EQ(CardDetailDialog::_getRarityColor("legendary").rgba(), 0xFFFFA726u);
  // A rarity outside the five named ones falls back to the same grey as an unlisted karma.
  EXPECT_EQ(CardDetailDialog::_getRarityColor("token").rgba(), 0xFF9E9E9Eu);
}

TEST(CardDetailText, CapitalizeRaisesOnlyTheFirstCharacter) {
  EXPECT_EQ(CardDetailDialog::_capitalize("slash"), QStringLiteral("Slash"));
  // The second word stays in lower case: this raises the first letter of the whole string, not of
  // each word.
  EXPECT_EQ(CardDetailDialog::_capitalize("healing weapon"), QStringLiteral("Healing weapon"));
  // An empty input must not be indexed. QString treats a null and an empty string as equal, so
  // either result passes.
  EXPECT_EQ(CardDetailDialog::_capitalize(""), QString());
}

TEST(CardDetailIcon, NamesTheArtIconByTheCardsKind) {
  EXPECT_EQ(CardDetailDialog::_getCardIcon(*unitCard().build()), "person");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(CardModel{.type = "spell"}), "auto_fix_high");
  // For sockets the config decides, not the type alone: one that is not one-shot gets the endless
  // icon, while the two below, with a default config or none, both get the bolt.
  EXPECT_EQ(CardDetailDialog::_getCardIcon(
                CardModel{.type = "zephyn_socket", .socketConfig = ZephynSocketConfig{.oneShot = false}}),
            "all_inclusive");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(CardModel{.type = "socket", .socketConfig = ZephynSocketConfig{}}), "bolt");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(CardModel{.type = "socket"}), "bolt");
  // Items and traps share the question mark with types the dialog has no icon for, such as
  // "relic", so this answer does not mean that the type is unknown.
  EXPECT_EQ(CardDetailDialog::_getCardIcon(*test::itemCard().build()), "help_outline");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(*test::trapCard().build()), "help_outline");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(CardModel{.type = "relic"}), "help_outline");
  EXPECT_EQ(CardDetailDialog::_getCardIcon(CardModel{.type = "token"}), "help_outline");
}

// --- The dialog -----------------------------------------------------------------------------------

CardRef castleCardWith(std::optional<std::string> material = "stone", std::int64_t highVision = 2) {
  // The defaults give a castle that earns all its chips. Passing std::nullopt as material and 0 as
  // high vision takes away the material and tower chips and leaves the castle itself.
  return test::castleCard("Heartspring Citadel")
      .cost(10)
      .card([material](CardModel& c) {
        c.karma = "white";
        c.material = material;
      })
      .stats([highVision](CardStats& s) { s.highVision = highVision; });
}

std::vector<QString> chipTexts(const QWidget* section) {
  std::vector<QString> texts;
  // Only direct children count as chips; a recursive search would also return the widgets nested
  // inside a chip. The result follows child order, so tests can compare the whole row at once,
  // including its order.
  for (const QWidget* chip : section->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    texts.push_back(chip->accessibleName());
  return texts;
}

// A window to open dialogs over, with card art in an in-memory bundle.
class CardDetailDialogTest : public test::ScreenFixture {
 protected:
  CardDetailDialogTest() {
    bundle->add("assets/cards/art/hero.png", test::solidImageBytes(Qt::red));
    AssetBundle::setInstance(bundle);
    // Pictures decoded in an earlier test would otherwise be answered from the cache instead of
    // from this test's bundle.
    CardArtImages::instance().clear();
    useCheckout("");
    window.resize(1280, 800);
    // A child widget reports itself visible only while its ancestors are shown, so every
    // isVisible() check on a dialog depends on this call.
    window.show();
  }
  ~CardDetailDialogTest() override {
    // These globals outlive the test, so each is put back for the next one. The destructor body
    // runs before the members are destroyed, so the window and any dialog still in it are alive
    // during these resets.
    AssetBundle::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    CardArtImages::instance().clear();
  }

  // Installs debug settings that point at the given folder, then initializes the app mode. The
  // order matters, because the mode has to be set up from the new settings, and it must happen
  // before the dialog under test is opened.
  static void useCheckout(const std::string& folder) {
    BuildSettings settings;
    settings.appMode = "debug";
    settings.devCheckout = folder;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }

  // Returns a plain pointer that stays usable after the dialog closes, since deletion is deferred;
  // tests rely on this to ask a closed dialog whether it is visible. Once deferred deletions have
  // been sent the pointer dangles, so tests that go that far hold a QPointer instead.
  CardDetailDialog* open(CardRef card, CardDetailActions actions = {}) {
    CardDetailDialog* dialog = CardDetailDialog::show(&window, scheduler, std::move(card), std::move(actions));
    opened.push_back(dialog);
    return dialog;
  }

  // Searches the whole widget tree under the dialog and returns null if no widget has both that
  // name and type T. Tests use the null to prove that a section was left out, and assert against
  // it before looking inside a section they need.
  template <typename T = QWidget>
  static T* part(const CardDetailDialog* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }

  static std::vector<QString> labels(const QWidget* section) {
    std::vector<QString> texts;
    // Takes labels at any depth and skips empty ones, so a label that holds only a picture or
    // serves as a spacer does not disturb the comparison. The section must exist, as it is
    // dereferenced at once.
    for (const QLabel* label : section->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts.push_back(label->text());
    return texts;
  }

  // A hero with every part of a unit's stats.
  static CardRef hero() {
    // Many expectations below are derived from these values, so a change here reaches several
    // tests. The card carries both a description and effects, to show which one wins, and only its
    // second effect has a condition.
    return unitCard("Irinya")
        .cost(5)
        .hp(22)
        .speed(1234)
        .move(3)
        .attackRange(2)
        .hero("king")
        .card([](CardModel& c) {
          c.karma = "white";
          c.rarity = "legendary";
          c.cardNumber = "H13-001";
          c.description = "The lady of the spring.";
          c.flavorText = "The spring answers to her alone.";
          c.art = CardIllustration{.imagePath = "assets/cards/art/hero.png"};
          c.effects = {CardEffect{.trigger = "battle_ability", .description = "Mend allies."},
                       CardEffect{.trigger = "on_cast", .description = "Heal nearby.", .condition = "spell_cost_3"}};
        })
        .stats([](CardStats& s) {
          s.suit = "hearts";
          s.zodiacSign = "Leo";
          // Magic comes before crush here on purpose: the attack type list keeps this order, while
          // the ATK row sorts the same two by manifest and puts crush first.
          s.basicAttackManifests = {"magic", "crush"};
          s.magicAtk = 3;
          s.crushAtk = 2;
          // A stat that is present but zero, which must not produce an entry in the ATK row.
          s.slashAtk = 0;
          s.psychicDef = 2;
          s.healingEffectiveness = 2;
        });
  }

  std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
  // Parent of the dialogs opened here. Destroying it also deletes any dialog a test has left open.
  QWidget window;
  std::vector<QPointer<CardDetailDialog>> opened;
};

TEST_F(CardDetailDialogTest, OpensOverTheWholeWindowWithAPanel350Wide) {
  CardDetailDialog* dialog = open(hero());
  EXPECT_EQ(dialog->parentWidget(), &window);
  // Geometry is relative to the parent, so matching the window's own rect means the dialog starts
  // at its top left corner and covers all of it.
  EXPECT_EQ(dialog->geometry(), window.rect());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->panel()->width(), 350);
  EXPECT_LE(dialog->panel()->height(), 600);
  EXPECT_EQ(dialog->panel()->geometry().center().x(), window.rect().center().x());
  // The barrier dims what lies behind.
  EXPECT_LT(test::renderWidget(window).pixelColor(10, 10).lightness(), 128);
}

TEST_F(CardDetailDialogTest, TallContentScrollsInsideTheLimit) {
  // Both buttons add height to a hero card that is already long, so the panel reaches its cap of
  // 600.
  CardDetailDialog* dialog = open(hero(), {.showDiscard = true, .showPlay = true});
  EXPECT_EQ(dialog->panel()->height(), 600);
  // A scroll bar maximum above zero means the content is taller than the area that shows it.
  EXPECT_GT(dialog->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(CardDetailDialogTest, ShortContentSizesThePanelToItself) {
  CardModel plain{.id = "spell_test", .name = "Spark", .type = "spell", .karma = "black", .rarity = "common"};
  // The window is made taller than the usual 800 so that its height cannot be what limits the
  // panel.
  window.resize(1280, 1200);
  CardDetailDialog* dialog = open(makeCardRef(std::move(plain)));
  // Header, art square, badges: a panel shorter than the limit, nothing to scroll.
  EXPECT_LT(dialog->panel()->height(), 600);
  EXPECT_EQ(dialog->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(CardDetailDialogTest, FollowsTheWindowWhenItResizes) {
  CardDetailDialog* dialog = open(hero());
  // The window changes after the dialog has opened, so these checks pass only if the dialog
  // follows its parent rather than keeping the size it had at the start.
  window.resize(900, 700);
  EXPECT_EQ(dialog->geometry(), window.rect());
  EXPECT_EQ(dialog->panel()->geometry().center().x(), window.rect().center().x());
  EXPECT_LE(dialog->panel()->height(), 700 - 48);
}

TEST_F(CardDetailDialogTest, TheHeaderShowsCostNameAndTypeLine) {
  CardDetailDialog* dialog = open(castleCardWith());
  // The cost is read through the accessible name, as chips are elsewhere in these tests, and not
  // through the text of a label.
  EXPECT_EQ(part<QWidget>(dialog, "costDisc")->accessibleName(), QStringLiteral("10"));
  EXPECT_EQ(part<QLabel>(dialog, "nameLabel")->text(), QStringLiteral("Heartspring Citadel"));
  EXPECT_EQ(part<QLabel>(dialog, "typeLabel")->text(), QStringLiteral("UNIT"));
  // The separator, with its leading space and bullet, belongs to the subtype label, so it goes
  // away together with the subtype.
  EXPECT_EQ(part<QLabel>(dialog, "subtypeLabel")->text(), QStringLiteral(" \u2022 castle"));
}

TEST_F(CardDetailDialogTest, AUnitShowsItsStatsChipsAndRows) {
  CardDetailDialog* dialog = open(hero());
  QWidget* stats = part(dialog, "statsBlock");
  ASSERT_NE(stats, nullptr);
  // Looks up the column first and its value second. Each column has a child named "value", so
  // searching the whole block for that name would find the first column's every time.
  const auto value = [&](const char* column) {
    return stats->findChild<QWidget*>(QString::fromLatin1(column))->findChild<QLabel*>(QStringLiteral("value"))->text();
  };
  EXPECT_EQ(value("statHP"), QStringLiteral("22"));
  EXPECT_EQ(value("statSPD"), QStringLiteral("1.2k"));
  EXPECT_EQ(value("statMOV"), QStringLiteral("3"));
  EXPECT_EQ(value("statRNG"), QStringLiteral("2"));
  // Both chips put a symbol before the name and raise the name to capitals: "hearts" becomes a
  // heart and HEARTS, and "Leo" becomes the zodiac sign and LEO.
  EXPECT_EQ(part(dialog, "suitChip")->accessibleName(), QStringLiteral("\u2665 HEARTS"));
  EXPECT_EQ(part(dialog, "zodiacChip")->accessibleName(), QStringLiteral("\u264C LEO"));
  // Only the entries above 0, in manifest order.
  EXPECT_EQ(labels(part(dialog, "manifestATK")), (std::vector<QString>{"Crush: 2", "Magic: 3"}));
  EXPECT_EQ(labels(part(dialog, "manifestDEF")), (std::vector<QString>{"Psychic: 2"}));
  EXPECT_EQ(labels(part(dialog, "manifestEFF")), (std::vector<QString>{"Healing: 2"}));
  // This list follows the card's own order, so magic leads here although crush leads in the ATK
  // row above.
  EXPECT_EQ(part<QLabel>(dialog, "attackTypeList")->text(), QStringLiteral("magic, crush"));
  EXPECT_EQ(part(dialog, "structureChips"), nullptr);
  EXPECT_EQ(part(dialog, "waterMovement"), nullptr);
}

TEST_F(CardDetailDialogTest, AbsentStatsReadZeroAndAbsentRowsAreLeftOut) {
  CardModel bare{.id = "unit_bare", .name = "Bare", .type = "unit", .karma = "neutral", .rarity = "common"};
  // Speed, move and range are not set, and their columns still appear and read 0. The zero slash
  // attack is set, yet must not bring up an ATK row.
  bare.stats = CardStats{.slashAtk = 0, .hp = 4};
  CardDetailDialog* dialog = open(makeCardRef(std::move(bare)));
  QWidget* stats = part(dialog, "statsBlock");
  for (const char* column : {"statSPD", "statMOV", "statRNG"})
    EXPECT_EQ(stats->findChild<QWidget*>(QString::fromLatin1(column))->findChild<QLabel*>("value")->text(),
              QStringLiteral("0"))
        << column;
  for (const char* name : {"suitChip", "zodiacChip", "manifestATK", "manifestDEF", "manifestEFF", "attackType"})
    EXPECT_EQ(part(dialog, name), nullptr) << name;
}

TEST_F(CardDetailDialogTest, TheZodiacChipIsForHeroesOnly) {
  // The sign is present but the unit is no hero, so the missing chip is due to that alone. The
  // trailing underscore is needed because "signed" is a keyword.
  const CardRef signed_ = unitCard("Seer").stats([](CardStats& s) { s.zodiacSign = "aries"; });
  EXPECT_EQ(part(open(signed_), "zodiacChip"), nullptr);
  const CardRef unknownSuit = unitCard("Odd").stats([](CardStats& s) { s.suit = "stars"; });
  // A suit without a known symbol is not dropped: it shows a question mark and its name in
  // capitals.
  EXPECT_EQ(part(open(unknownSuit), "suitChip")->accessibleName(), QStringLiteral("? STARS"));
}

TEST_F(CardDetailDialogTest, WaterUnitsSayWhereTheyMoveAndStand) {
  // Movement and placement are separate facts about a unit and each has its own row, so the card
  // has to set both to get both notes.
  const CardRef boat = unitCard("Ferry").waterMovement().stats(
      [](CardStats& s) { s.placementTerrain = std::vector<std::string>{"water"}; });
  CardDetailDialog* dialog = open(boat);
  EXPECT_EQ(labels(part(dialog, "waterMovement")), (std::vector<QString>{"Water Movement Only"}));
  EXPECT_EQ(labels(part(dialog, "waterPlacement")),
            (std::vector<QString>{"Must be placed on water (requires builder)"}));
}

TEST_F(CardDetailDialogTest, AStructureShowsItsKindMaterialAndTower) {
  // Each chip has its own source: CASTLE comes from the kind of unit, STONE from the material and
  // TOWER from a high vision of 2.
  EXPECT_EQ(chipTexts(part(open(castleCardWith()), "structureChips")),
            (std::vector<QString>{"CASTLE", "STONE", "TOWER"}));
  // Without a material and with a high vision of 0, only the kind remains.
  EXPECT_EQ(chipTexts(part(open(castleCardWith(std::nullopt, 0)), "structureChips")), (std::vector<QString>{"CASTLE"}));
  const CardRef wall = unitCard("Wall").structure().card([](CardModel& c) { c.material = "obsidian"; });
  // A structure that is not a castle gets the general word, and a wall without high vision gets no
  // tower chip.
  EXPECT_EQ(chipTexts(part(open(wall), "structureChips")), (std::vector<QString>{"STRUCTURE", "OBSIDIAN"}));
}

TEST_F(CardDetailDialogTest, ACardWithoutStatsHasNoStatsBlockOrChipsWhateverItsType) {
  // The type says unit but no stats are set, which shows that the stats block depends on the stats
  // and not on the type. The header, art and badges need none, so they remain.
  CardModel noStats{.id = "unit_ghost", .name = "Ghost", .type = "unit", .karma = "black", .rarity = "rare"};
  CardDetailDialog* dialog = open(makeCardRef(std::move(noStats)));
  EXPECT_EQ(part(dialog, "statsBlock"), nullptr);
  EXPECT_EQ(part(dialog, "structureChips"), nullptr);
  EXPECT_NE(part(dialog, "header"), nullptr);
  EXPECT_NE(part(dialog, "artBox"), nullptr);
  EXPECT_NE(part(dialog, "badgeRow"), nullptr);
}

TEST_F(CardDetailDialogTest, TheBadgesNameKarmaRarityAndNumber) {
  // The order is fixed as karma, rarity, card number.
  EXPECT_EQ(chipTexts(part(open(hero()), "badgeRow")), (std::vector<QString>{"WHITE", "LEGENDARY", "H13-001"}));
}

TEST_F(CardDetailDialogTest, EffectsTakeThePlaceOfTheDescription) {
  CardDetailDialog* dialog = open(hero());
  // The hero does have a description, so its absence here is caused by the effects.
  EXPECT_EQ(part(dialog, "description"), nullptr);
  QWidget* effects = part(dialog, "effects");
  ASSERT_NE(effects, nullptr);
  // Each effect block reuses the same child names, so the search goes through "effect0" first. The
  // stored trigger "battle_ability" is shown with a space and in capitals.
  EXPECT_EQ(effects->findChild<QWidget*>("effect0")->findChild<QWidget*>("trigger")->accessibleName(),
            QStringLiteral("BATTLE ABILITY"))
      << "the trigger reads as its display name";
  EXPECT_EQ(effects->findChild<QWidget*>("effect0")->findChild<QLabel*>("condition"), nullptr);
  QWidget* second = effects->findChild<QWidget*>("effect1");
  // Unlike the trigger, the condition is not turned into a display name; it follows the prefix
  // exactly as stored.
  EXPECT_EQ(second->findChild<QLabel*>("condition")->text(), QStringLiteral("IF: spell_cost_3"));
  EXPECT_EQ(second->findChild<QLabel*>("effectDescription")->text(), QStringLiteral("Heal nearby."));
  // The quotation marks are added by the dialog and are not part of the card's text.
  EXPECT_EQ(part<QLabel>(dialog, "flavorText")->text(), QStringLiteral("\"The spring answers to her alone.\""));
}

TEST_F(CardDetailDialogTest, TheDescriptionShowsOnlyWithoutEffectsAndWhenNotEmpty) {
  CardModel told{.id = "spell_told",
                 .name = "Told",
                 .type = "spell",
                 .karma = "white",
                 .rarity = "common",
                 .description = "Heal 3."};
  // Passed without a move, because the same card is changed and opened again below.
  CardDetailDialog* dialog = open(makeCardRef(told));
  EXPECT_EQ(part<QLabel>(dialog, "description")->text(), QStringLiteral("Heal 3."));
  EXPECT_EQ(part(dialog, "effects"), nullptr);
  told.description.clear();
  // A flavour text that is set but empty counts as none, so no pair of bare quotation marks
  // appears.
  told.flavorText = "";
  dialog = open(makeCardRef(told));
  EXPECT_EQ(part(dialog, "description"), nullptr);
  EXPECT_EQ(part(dialog, "effects"), nullptr);
  EXPECT_EQ(part(dialog, "flavorText"), nullptr);
}

TEST_F(CardDetailDialogTest, APossessedItemShowsOneBannerByWhetherItIsEquipped) {
  const CardRef possessed = test::itemCard("Spirit Blade").item([](ItemConfig& c) { c.possessed = true; });
  CardDetailDialog* loose = open(possessed);
  EXPECT_NE(part(loose, "possessedBanner"), nullptr);
  EXPECT_EQ(part(loose, "alreadyEquippedBanner"), nullptr);
  // The card is the same as before; only the action flag differs. The two banners exclude each
  // other, so being equipped replaces the first one instead of adding a second.
  CardDetailDialog* bound = open(possessed, {.alreadyEquipped = true});
  EXPECT_EQ(part(bound, "possessedBanner"), nullptr);
  ASSERT_NE(part(bound, "alreadyEquippedBanner"), nullptr);
  EXPECT_EQ(labels(part(bound, "alreadyEquippedBanner")),
            (std::vector<QString>{"ALREADY EQUIPPED", "This possessed item is bound to a unit on the field"}));
  EXPECT_EQ(part(open(test::itemCard("Plain Sword")), "possessedBanner"), nullptr);
}

TEST_F(CardDetailDialogTest, WithoutButtonsThereIsNoButtonRow) { EXPECT_EQ(part(open(hero()), "buttons"), nullptr); }

TEST_F(CardDetailDialogTest, PlayNeedsToBeAffordable) {
  int played = 0;
  // The callback is set although the card can't be paid for, so a count of 0 proves that the
  // disabled button held the click back, not that there was nothing to call.
  CardDetailDialog* dialog = open(hero(), {.canAfford = false, .onPlay = [&] { ++played; }, .showPlay = true});
  auto* play = part<QPushButton>(dialog, "playButton");
  EXPECT_EQ(play->text(), QStringLiteral("Can't Afford"));
  EXPECT_FALSE(play->isEnabled());
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(played, 0);
  // A refused click must not close the dialog either.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(part(dialog, "discardButton"), nullptr);
}

TEST_F(CardDetailDialogTest, ActionButtonsCloseTheDialogBeforeTheirCallback) {
  std::vector<std::string> events;
  CardDetailDialog* dialog = nullptr;
  // Builds a callback that records whether the dialog was still visible when it ran. The dialog is
  // captured by reference because the callbacks are made before it is opened, while the label is
  // copied because the parameter is gone by the time of the click.
  const auto visibleWhenCalled = [&](const char* what) {
    return
        [&events, &dialog, what] { events.push_back(std::string(what) + (dialog->isVisible() ? " open" : " closed")); };
  };
  dialog = open(hero(), {.canAfford = true,
                         .onDiscard = visibleWhenCalled("discard"),
                         .onPlay = visibleWhenCalled("play"),
                         .showDiscard = true,
                         .showPlay = true});
  QSignalSpy closed(dialog, &CardDetailDialog::closed);
  auto* play = part<QPushButton>(dialog, "playButton");
  EXPECT_EQ(play->text(), QStringLiteral("Play"));
  QTest::mouseClick(play, Qt::LeftButton);
  // The callback still reads the dialog here, which works because closing hides it and leaves the
  // deletion for later.
  EXPECT_EQ(events, (std::vector<std::string>{"play closed"}));
  EXPECT_EQ(closed.count(), 1);

  // Being unable to pay blocks only playing; discarding still works. The event list keeps its
  // first entry, so the next check expects both.
  dialog = open(hero(),
                {.canAfford = false, .onDiscard = visibleWhenCalled("discard"), .showDiscard = true, .showPlay = true});
  QTest::mouseClick(part<QPushButton>(dialog, "discardButton"), Qt::LeftButton);
  EXPECT_EQ(events, (std::vector<std::string>{"play closed", "discard closed"}));
}

TEST_F(CardDetailDialogTest, DiscardWithoutACallbackOnlyCloses) {
  // No onDiscard is given, so the dialog has to check for a callback before calling it and must
  // still close.
  CardDetailDialog* dialog = open(hero(), {.showDiscard = true});
  QSignalSpy closed(dialog, &CardDetailDialog::closed);
  QTest::mouseClick(part<QPushButton>(dialog, "discardButton"), Qt::LeftButton);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CardDetailDialogTest, TheCloseButtonCallsNothing) {
  int called = 0;
  // Both callbacks feed one counter, so a call to either would show up.
  CardDetailDialog* dialog = open(
      hero(), {.onDiscard = [&] { ++called; }, .onPlay = [&] { ++called; }, .showDiscard = true, .showPlay = true});
  QTest::mouseClick(part<QToolButton>(dialog, "closeButton"), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(called, 0);
}

TEST_F(CardDetailDialogTest, AClickOnTheBarrierClosesButOneOnThePanelDoesNot) {
  CardDetailDialog* dialog = open(hero());
  // This point is measured from the panel's corner, not the window's, and lies well inside its
  // width of 350.
  QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, QPoint(100, 300));
  EXPECT_TRUE(dialog->isVisible());
  // A panel 350 wide centred in a window of 1280 starts at (1280 - 350) / 2 = 465, so a point at
  // 20, 20 lies on the barrier.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CardDetailDialogTest, EscapeCloses) {
  CardDetailDialog* dialog = open(hero());
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CardDetailDialogTest, AClosedDialogDeletesItself) {
  QPointer<CardDetailDialog> dialog = open(hero());
  dialog->close();
  // Qt delivers deferred deletions from an event loop, and none is running here, so they are sent
  // explicitly. The QPointer turns null once the object is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

// --- The art --------------------------------------------------------------------------------------

TEST_F(CardDetailDialogTest, WithoutArtTheBoxShowsTheCardsIcon) {
  CardModel spell{.id = "spell_x", .name = "X", .type = "spell", .karma = "black", .rarity = "common"};
  auto* art = part<CardArtView>(open(makeCardRef(std::move(spell))), "artImage");
  // The art view exists even for a card without a picture; only its source differs.
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->source(), CardArtView::Source::icon);
}

TEST_F(CardDetailDialogTest, ArtComesFromTheBundleAndAMissingPictureShowsTheIcon) {
  EXPECT_EQ(part<CardArtView>(open(hero()), "artImage")->source(), CardArtView::Source::asset);
  // The card names a picture that was never added to the bundle, so loading fails and the view
  // falls back to the icon instead of staying blank.
  const CardRef lost = unitCard("Lost").card(
      [](CardModel& c) { c.art = CardIllustration{.imagePath = "assets/cards/art/nowhere.png"}; });
  EXPECT_EQ(part<CardArtView>(open(lost), "artImage")->source(), CardArtView::Source::icon);
}

TEST_F(CardDetailDialogTest, TemporaryArtWearsTheRibbon) {
  // Uses the same picture as the hero, so the temporary flag is the only difference in the art of
  // the two cards compared below.
  const CardRef draft = unitCard("Draft").card(
      [](CardModel& c) { c.art = CardIllustration{.imagePath = "assets/cards/art/hero.png", .isTemp = true}; });
  CardDetailDialog* dialog = open(draft);
  auto* overlay = dialog->findChild<TempArtOverlay*>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_NE(overlay->ribbon(), nullptr);
  EXPECT_EQ(dialog->findChildren<TempArtOverlay*>().size(), 1);
  EXPECT_EQ(open(hero())->findChild<TempArtOverlay*>(), nullptr);
}

// Adds a folder on disk that plays the developer's checkout. The base constructor has already
// installed settings with another folder, and this one replaces them before any dialog opens.
class CardDetailCheckout : public CardDetailDialogTest {
 protected:
  CardDetailCheckout() {
    std::filesystem::create_directories(checkout.path() / "assets/cards/art");
    useCheckout(checkout.path().string());
  }
  // Writes to the same relative path that the hero's art has in the bundle, so both sources
  // compete for one picture. Binary mode keeps the image bytes from being altered by newline
  // translation, and the temporary stream closes at the end of the statement, so the file is
  // complete on return.
  void writeCopy(const std::string& bytes) {
    std::ofstream(checkout.path() / "assets/cards/art/hero.png", std::ios::binary) << bytes;
  }
  test::TempFolder checkout;
};

TEST_F(CardDetailCheckout, TheDevelopersCopyReplacesTheBundledArtOnceFound) {
  // Green on disk against red in the bundle lets a single pixel tell which picture is shown.
  writeCopy(test::solidImageBytes(Qt::green));
  auto* art = part<CardArtView>(open(hero()), "artImage");
  // The look on disk waits for the scheduler: until then the bundled picture shows.
  EXPECT_EQ(art->source(), CardArtView::Source::asset);
  EXPECT_EQ(art->image().pixelColor(2, 2).rgb(), QColor(Qt::red).rgb());
  scheduler.runUntilIdle();
  EXPECT_EQ(art->source(), CardArtView::Source::checkout);
  EXPECT_EQ(art->image().pixelColor(2, 2).rgb(), QColor(Qt::green).rgb());
}

TEST_F(CardDetailCheckout, WithoutACopyTheBundledArtStays) {
  auto* art = part<CardArtView>(open(hero()), "artImage");
  // The look on disk has to finish before the check; otherwise this would pass simply because no
  // answer had come yet.
  scheduler.runUntilIdle();
  EXPECT_EQ(art->source(), CardArtView::Source::asset);
}

TEST_F(CardDetailCheckout, ACopyThatIsNoPictureShowsTheIcon) {
  // A copy that exists but can't be decoded is not treated like a missing one: the view goes to
  // the icon and does not return to the bundled picture.
  writeCopy("not a picture");
  auto* art = part<CardArtView>(open(hero()), "artImage");
  scheduler.runUntilIdle();
  EXPECT_EQ(art->source(), CardArtView::Source::icon);
}

TEST_F(CardDetailCheckout, OnlyADebugBuildLooksInTheCheckout) {
  writeCopy(test::solidImageBytes(Qt::green));
  BuildSettings settings;
  // The copy exists and the settings point at its folder, so the mode is all that keeps the
  // bundled art in place.
  settings.appMode = "release";
  settings.devCheckout = checkout.path().string();
  BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
  AppModeConfig::initialize();
  auto* art = part<CardArtView>(open(hero()), "artImage");
  scheduler.runUntilIdle();
  EXPECT_EQ(art->source(), CardArtView::Source::asset);
}

TEST_F(CardDetailCheckout, AClosedDialogIgnoresTheLateAnswer) {
  writeCopy(test::solidImageBytes(Qt::green));
  // Opening the dialog leaves the look on disk waiting in the scheduler, and the dialog is then
  // destroyed before that work runs.
  QPointer<CardDetailDialog> dialog = open(hero());
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Stops the test if the dialog is still alive, since the late answer would then reach a living
  // view and prove nothing.
  ASSERT_TRUE(dialog.isNull());
  scheduler.runUntilIdle();  // must not touch the deleted view
}

}  // namespace
}  // namespace zv
