/*
 * Checks how the info panel presents a unit on the board, through the panel for own units and
 * through the one for enemies. The panel tests place a unit in the fixture's match, set its live
 * state before building a panel, and find widgets by object name to compare rows, texts and
 * colours. The enemy cases vary what player1 knows of the unit: its cell is in sight, an earlier
 * copy is remembered, or neither, and the subtitle, veil, rows and numbers follow from that. The
 * last test needs no panel and checks which attack manifests a unit yields.
 */
#include "screens/match/widgets/info_panel/unit_panels.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/match/widgets/info_panel/card_detail_sections.h"
#include "screens/match/widgets/info_panel/card_panels.h"
#include "screens/match/widgets/info_panel/core_stats_row.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"
#include "screens/match/widgets/info_panel/info_panel_utils.h"

namespace zv {
namespace {

using UnitPanelRows = std::vector<std::string>;

// A hero with every row a unit can have.
CardRef unitPanelsHeroCard() {
  // Two slots with a single listed kind leave the second slot without a kind of its own. The
  // fields set below fill rows that the stat-less Totem further down lacks, so dropping one here
  // breaks the full row lists.
  return test::unitCard("Queen of Tides").hero().itemSlots(2, {"weapon"}).card([](CardModel& card) {
    card.karma = "white";
    card.unitSubtypes = std::vector<std::string>{"queen"};
    card.effects = {CardEffect{.trigger = "on_play", .effect = "heal", .description = "Heal 2."}};
    // The builder's card must already hold stats, since they are dereferenced here and not
    // created.
    CardStats& stats = *card.stats;
    stats.zodiacSign = "pisces";
    stats.suit = "diamonds";
    stats.movementTerrain = std::vector<std::string>{"water"};
    stats.nightVision = true;
    stats.slashAtk = 3;
    stats.basicAttackManifests = {"slash"};
  });
}

// The type stays at its default, so a caller that wants a debuff has to set it. Without a source
// the instance has no sourceCardId.
BuffDebuffInstance unitPanelsBuff(std::string name, std::optional<std::string> source = std::nullopt) {
  BuffDebuffInstance buff;
  // The id has to be built before the name is moved away on the next line; "Rage" gives "bd_Rage".
  buff.id = "bd_" + name;
  buff.name = std::move(name);
  buff.sourceCardId = std::move(source);
  return buff;
}

// A unit with statuses, a shield, an aura, a buff and a debuff.
void unitPanelsAffect(UnitOnBoard& unit) {
  unit.statuses = {"berserk"};
  unit.shields = {ShieldInstance{.id = "shield_1", .currentValue = 2, .maxValue = 2}};
  // Both entries sit in the same list, yet the tests expect a buffsSection as well as an
  // auraEffectsSection. Only the second entry has a source, "aura:captain".
  unit.buffs = {unitPanelsBuff("Rage"), unitPanelsBuff("Offensive Aura", "aura:captain")};
  BuffDebuffInstance slow = unitPanelsBuff("Slow");
  slow.type = BuffDebuffType::debuff;
  unit.debuffs = {slow};
}

// The lookups dereference what they find, so they may only be used on panels that have the named
// header or badge.
class UnitPanels : public test::InfoPanelFixture {
 protected:
  // Searching inside nameHeader first keeps a label called "subtitle" elsewhere in the panel from
  // being picked up.
  QString subtitle(const QWidget& panel) const {
    return panel.findChild<QWidget*>(QStringLiteral("nameHeader"))->findChild<QLabel*>("subtitle")->text();
  }
  // Gives the label itself where a test needs its palette or font and not just the text.
  QLabel* subtitleLabel(const QWidget& panel) const {
    return panel.findChild<QWidget*>(QStringLiteral("nameHeader"))->findChild<QLabel*>("subtitle");
  }
  // Takes the badge's object name, such as "statHP", and reads the "value" label inside it.
  static QString stat(const QWidget& panel, const char* badge) {
    return labelText(*panel.findChild<QWidget*>(QString::fromLatin1(badge)), "value");
  }
};

// --- Own unit panel -------------------------------------------------------------------------------

TEST_F(UnitPanels, AnOwnHeroStacksEveryRowInOrder) {
  QWidget& parent = hostAt(1.0);
  UnitRef hero = match.placeUnit(unitPanelsHeroCard(), Player::player1, {10, 4});
  unitPanelsAffect(*hero);
  // An aura bonus beside the aura buff must still give a single auraEffectsSection, because the
  // exact list below would fail on a second one.
  hero->bonuses[BonusSource::aura].heal = 1;
  const OwnUnitPanel panel(*hero, gameplay, &parent);
  // Comparing the whole vector catches a missing, an extra and a misplaced row alike.
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (UnitPanelRows{"portrait", "nameHeader", "karmaSuitRow", "unitSubtypes", "levelSection", "zodiacBadge",
                           "coreStats", "terrainIndicators", "nightVision", "unitManifestStats", "attackTypes",
                           "statusEffects", "shieldsSection", "auraEffectsSection", "buffsSection", "debuffsSection",
                           "itemSlots", "effects"}));
  EXPECT_EQ(subtitle(panel), QStringLiteral("Your Unit"));
  EXPECT_EQ(subtitleLabel(panel)->palette().color(QPalette::WindowText).rgba(), kInfoPanelOwnColor);
  EXPECT_FALSE(subtitleLabel(panel)->font().italic());
}

// The unit's side decides the wording and colour, while the choice of panel decides the rows:
// level and item slots stay, which the enemy panel leaves out.
TEST_F(UnitPanels, AnotherSidesUnitThroughTheOwnPanelIsNamedAnEnemyAndKeepsEveryRow) {
  QWidget& parent = hostAt(1.0);
  UnitRef hero = match.placeUnit(unitPanelsHeroCard(), Player::player2, {2, 4});
  unitPanelsAffect(*hero);
  const OwnUnitPanel panel(*hero, gameplay, &parent);
  EXPECT_EQ(subtitle(panel), QStringLiteral("Enemy Unit"));
  EXPECT_EQ(subtitleLabel(panel)->palette().color(QPalette::WindowText).rgba(), kInfoPanelEnemyColor);
  const UnitPanelRows rows = names(panel.scrollable()->rows());
  for (const char* row : {"levelSection", "buffsSection", "itemSlots"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;

  // A unit without an owner is not the player's own either, so it falls on the enemy side of the
  // wording.
  UnitRef neutral = match.placeUnit(test::unitCard("Wolf"), std::nullopt, {7, 7});
  EXPECT_EQ(subtitle(OwnUnitPanel(*neutral, gameplay, &parent)), QStringLiteral("Enemy Unit"));
}

TEST_F(UnitPanels, AUnitWithoutStatsShowsZeroForTheCardsHitPointsAndNoCardRows) {
  QWidget& parent = hostAt(1.0);
  // Removing the stats takes the card's hit points with them, so the maximum reads 0 while the
  // live 6 is still shown. Rows that depend on stats disappear, and the description stays because
  // it belongs to the card itself.
  UnitRef totem = match.placeUnit(test::unitCard("Totem").card([](CardModel& card) {
    card.stats.reset();
    card.description = "It watches.";
  }),
                                  Player::player1, {10, 4});
  totem->hp = 6;
  const OwnUnitPanel panel(*totem, gameplay, &parent);
  EXPECT_EQ(stat(panel, "statHP"), QStringLiteral("6/0"));
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (UnitPanelRows{"portrait", "nameHeader", "karmaSuitRow", "coreStats", "description"}));
}

TEST_F(UnitPanels, TheOwnPanelShowsEffectiveNumbersAsPlainIntegers) {
  QWidget& parent = hostAt(1.0);
  UnitRef scout = match.placeUnit(test::unitCard("Scout").vision(120), Player::player1, {10, 4});
  scout->visionRange = 120;
  // The live value differs from the card's 10 so that the text proves which number stands on which
  // side of the slash.
  scout->hp = 7;
  const OwnUnitPanel panel(*scout, gameplay, &parent);
  EXPECT_EQ(stat(panel, "statHP"), QStringLiteral("7/10"));
  EXPECT_EQ(stat(panel, "statVIS"), QStringLiteral("120")) << "no ∞ for a unit the player knows";
}

// The maximum beside the current hit points is the unit's own: the champion's equipment raises both
// and a lasting gain the maximum, never the card's number alone ("22/20").
TEST_F(UnitPanels, TheOwnPanelsMaximumHitPointsRiseWithTheEquipmentAndLastingGains) {
  QWidget& parent = hostAt(1.0);
  UnitRef champion = match.placeUnit(test::unitCard("Wanderer").hero(), Player::player1, {10, 4});
  // The card's 10 plus 2 from equipment gives a maximum of 12, and the current hit points rise
  // along with it to 12.
  champion->applyEquipmentMods({{"hp", 2}}, {});
  EXPECT_EQ(stat(OwnUnitPanel(*champion, gameplay, &parent), "statHP"), QStringLiteral("12/12"));
  // A permanent bonus adds to the maximum only: 10 + 2 + 3 = 15. The current value is set by hand
  // to 9, giving "9/15".
  champion->bonuses[BonusSource::permanent].hp = 3;
  champion->hp = 9;
  EXPECT_EQ(stat(OwnUnitPanel(*champion, gameplay, &parent), "statHP"), QStringLiteral("9/15"));
}

// --- Enemy unit panel -----------------------------------------------------------------------------

class EnemyUnitPanels : public UnitPanels {
 protected:
  // The base fixture is complete before this body runs, so the match can already take units.
  // GoogleTest builds a new fixture for each test, so changes to this enemy do not reach the next
  // one.
  EnemyUnitPanels() {
    enemy = match.placeUnit(unitPanelsHeroCard(), Player::player2, {3, 6});
    unitPanelsAffect(*enemy);
  }

  UnitRef enemy;
};

TEST_F(EnemyUnitPanels, InSightTheEnemyIsLiveRedAndUnveiled) {
  QWidget& parent = hostAt(1.0);
  // The cell must be the one the enemy was placed on in the constructor; otherwise the unit would
  // not be in sight.
  sees(Player::player1, {{3, 6}});
  const EnemyUnitPanel panel(enemy, gameplay, &parent);
  EXPECT_EQ(panel.visibility(), UnitVisibilityState::visible);
  EXPECT_EQ(subtitle(panel), QStringLiteral("Enemy Unit (Visible)"));
  EXPECT_EQ(subtitleLabel(panel)->palette().color(QPalette::WindowText).rgba(), EnemyUnitPanel::kVisibleColor);
  EXPECT_FALSE(subtitleLabel(panel)->font().italic());
  EXPECT_EQ(panel.veil(), nullptr);
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (UnitPanelRows{"portrait", "nameHeader", "karmaSuitRow", "unitSubtypes", "zodiacBadge", "coreStats",
                           "terrainIndicators", "nightVision", "unitManifestStats", "attackTypes", "statusEffects",
                           "shieldsSection", "auraEffectsSection", "buffsSection", "debuffsSection", "effects"}))
      << "no level and never item slots";
}

TEST_F(EnemyUnitPanels, InFogTheLastCopyShowsUnderTheLighterVeilWithoutItsEffects) {
  QWidget& parent = hostAt(1.0);
  enemy->hp = 8;
  // The order matters: the memory is taken at 8 hit points and the live unit drops to 3
  // afterwards. A panel reading the live unit would show 3 in place of "8/10".
  remember(Player::player1, enemy);
  enemy->hp = 3;  // hit since it was last seen
  const EnemyUnitPanel panel(enemy, gameplay, &parent);
  EXPECT_EQ(panel.visibility(), UnitVisibilityState::fogged);
  EXPECT_EQ(subtitle(panel), QStringLiteral("Enemy Unit (Last Known)"));
  EXPECT_EQ(subtitleLabel(panel)->palette().color(QPalette::WindowText).rgba(), EnemyUnitPanel::kHiddenColor);
  EXPECT_TRUE(subtitleLabel(panel)->font().italic());
  ASSERT_NE(panel.veil(), nullptr);
  EXPECT_EQ(panel.veil()->accessibleName(), QStringLiteral("visibility_off"));
  EXPECT_EQ(stat(panel, "statHP"), QStringLiteral("8/10")) << "the remembered hit points";
  // The hero still carries its status, shield, buffs and debuff, but the sections for them are
  // gone. The "effects" row remains, as it comes from the card.
  EXPECT_EQ(names(panel.scrollable()->rows()),
            (UnitPanelRows{"portrait", "nameHeader", "karmaSuitRow", "unitSubtypes", "zodiacBadge", "coreStats",
                           "terrainIndicators", "nightVision", "unitManifestStats", "attackTypes", "effects"}));
}

TEST_F(EnemyUnitPanels, NeverSeenItShowsOnlyWhatTheCardPrints) {
  QWidget& parent = hostAt(1.0);
  // These live changes must not leak into the panel. If they did, the hit points would read 3 and
  // the speed 3 + 4 = 7, where the card prints 10 and 3.
  enemy->hp = 3;
  enemy->bonuses[BonusSource::buff].speed = 4;
  const EnemyUnitPanel panel(enemy, gameplay, &parent);
  EXPECT_EQ(panel.visibility(), UnitVisibilityState::unknown);
  EXPECT_EQ(subtitle(panel), QStringLiteral("Enemy Unit (Unknown)"));
  EXPECT_EQ(panel.veil()->accessibleName(), QStringLiteral("help_outline"));
  EXPECT_EQ(stat(panel, "statHP"), QStringLiteral("10"));
  EXPECT_EQ(stat(panel, "statSPD"), QStringLiteral("3"));
  for (const auto* badge : panel.findChildren<_StatBadgeWithModifier*>())
    EXPECT_EQ(badge->modification(), StatModification::none) << badge->objectName().toStdString();
  // The manifest row built from the card takes the place of the one built from the unit, so one
  // name must be present and the other absent.
  const UnitPanelRows rows = names(panel.scrollable()->rows());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "cardManifestStats"), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "unitManifestStats"), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "buffsSection"), rows.end());
}

TEST_F(EnemyUnitPanels, AVisionOf99ReadsInfiniteOnlyWhenNeverSeen) {
  QWidget& parent = hostAt(1.0);
  UnitRef watcher = match.placeUnit(test::unitCard("Watcher").vision(99), Player::player2, {2, 2});
  watcher->visionRange = 99;
  EXPECT_EQ(stat(EnemyUnitPanel(watcher, gameplay, &parent), "statVIS"), QStringLiteral("∞"));
  // Visibility is read when a panel is built, so the same unit gets a second panel after its cell
  // comes into sight, and the same 99 is then written as a number.
  sees(Player::player1, {{2, 2}});
  EXPECT_EQ(stat(EnemyUnitPanel(watcher, gameplay, &parent), "statVIS"), QStringLiteral("99"));
}

TEST_F(EnemyUnitPanels, NeverSeenAndWithoutStatsEveryNumberIsAQuestionMark) {
  QWidget& parent = hostAt(1.0);
  UnitRef champion = match.placeUnit(test::unitCard("Shade").card([](CardModel& card) { card.stats.reset(); }),
                                     Player::player2, {2, 9});
  // The category is set on the placed unit, and the star icon must follow from it even though the
  // unit was never seen.
  champion->category = UnitCategory::champion;
  const EnemyUnitPanel panel(champion, gameplay, &parent);
  for (const char* badge : {"statHP", "statSPD", "statMOV", "statVIS"})
    EXPECT_EQ(stat(panel, badge), QStringLiteral("?")) << badge;
  EXPECT_EQ(panel.findChild<InfoPanelPortrait*>()->fallbackIcon(), "star") << "a champion's star, also unknown";
}

TEST_F(EnemyUnitPanels, FogWithoutAnOwnCopyReadsAsNeverSeen) {
  QWidget& parent = hostAt(1.0);
  // The memory holds the unit's id but no copy of it.
  match.state().lastKnownUnitStates[Player::player1].insert_or_assign(enemy->instanceId, nullptr);
  // Confirms the premise: the match state itself calls the unit fogged. The panel must
  // nevertheless answer unknown, since there is no copy to show.
  ASSERT_EQ(match.state().getUnitVisibilityState(*enemy, Player::player1), UnitVisibilityState::fogged);
  enemy->hp = 2;
  const EnemyUnitPanel panel(enemy, gameplay, &parent);
  EXPECT_EQ(panel.visibility(), UnitVisibilityState::unknown);
  EXPECT_EQ(stat(panel, "statHP"), QStringLiteral("10")) << "the card's number, never the live one";
}

TEST_F(EnemyUnitPanels, AnotherSidesMemoryIsNotTheHumanSides) {
  QWidget& parent = hostAt(1.0);
  // The memory is filed under player2, while the panel goes by what player1 remembers, so nothing
  // is known here.
  remember(Player::player2, enemy);
  EXPECT_EQ(EnemyUnitPanel(enemy, gameplay, &parent).visibility(), UnitVisibilityState::unknown);
}

// --- Effective attack manifests -------------------------------------------------------------------

TEST_F(UnitPanels, AttackManifestsComeFromTheListElseFromTheAtkMapAboveZero) {
  UnitRef unit = match.placeUnit(test::unitCard("Brawler"), Player::player1, {10, 4});
  // The order differs from none of the expected output: a filled list is returned as it stands,
  // and the attack map is not consulted.
  unit->basicAttackManifests = {"crush", "slash"};
  EXPECT_EQ(_getEffectiveAttackManifests(*unit), (std::vector<std::string>{"crush", "slash"}));
  unit->basicAttackManifests.clear();
  // With the list empty the map decides, with bonuses added in. Fire has 2 and stays, stab has 0
  // and drops out, and shock gets in through the bonus alone with 0 + 1 = 1.
  unit->manifestAtk = StatMap{{"fire", 2}, {"stab", 0}};
  unit->bonuses[BonusSource::buff].manifestAtk = StatMap{{"shock", 1}};
  EXPECT_EQ(_getEffectiveAttackManifests(*unit), (std::vector<std::string>{"fire", "shock"}));
}

}  // namespace
}  // namespace zv
