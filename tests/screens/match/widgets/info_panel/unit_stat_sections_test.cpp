/*
 * Checks the single sections that show a unit's stats in the info panel: level and experience,
 * item slots, statuses, core numbers and manifest values. Most tests place a unit of player1,
 * adjust its live level, equipment or bonuses, and build one section directly instead of a whole
 * panel. Results are read back from the widget tree by object name and dynamic property, so those
 * names belong to what the tests hold fixed. Where a live value is set against the card's printed
 * one, the mark tells whether it was raised or lowered.
 */
#include "screens/match/widgets/info_panel/unit_stat_sections.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/match/widgets/info_panel/core_stats_row.h"
#include "screens/match/widgets/info_panel/info_panel_fixture.h"

namespace zv {
namespace {

// Tests with one unit can rely on the default cell; a second unit in the same match would need a
// cell of its own.
class UnitStatSections : public test::InfoPanelFixture {
 protected:
  UnitRef place(const CardRef& card, Position cell = {10, 3}) { return match.placeUnit(card, Player::player1, cell); }

  // The object names of a row's entries with their marks.
  static std::vector<std::string> entries(const QWidget& row) {
    // Each string is the entry's shown text, followed by a space and its mark if there is one, as
    // in "Slash: 3 buffed" or plain "Fire: 2".
    std::vector<std::string> out;
    for (const QWidget* entry : row.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^entry_")))) {
      // An entry without the property yields an invalid variant, which turns into an empty string
      // and so into no mark.
      const QString mark = entry->property("modification").toString();
      out.push_back(entry->findChild<QLabel*>(QStringLiteral("text"))->text().toStdString() +
                    (mark.isEmpty() ? "" : " " + mark.toStdString()));
    }
    return out;
  }
};

// --- Level ----------------------------------------------------------------------------------------

TEST_F(UnitStatSections, AHeroBelowTheTopLevelShowsItsWayToTheNextLevel) {
  QWidget& parent = hostAt(1.0);
  // A printed level of 1 makes steps of 10: the third, 30, leads from level 2 to level 3.
  UnitRef hero = place(test::unitCard("Squire").hero().stats([](CardStats& stats) { stats.level = 1; }));
  hero->level = 2;
  // With 30 needed for the next level, 12 fills 12 / 30 = 0.4 of the bar.
  hero->exp = 12;
  const LevelSection section(*hero, &parent);
  EXPECT_EQ(labelText(section, "level"), QStringLiteral("Level: 2"));
  EXPECT_EQ(labelText(section, "maxLevel"), QStringLiteral("Max: 5"));
  EXPECT_NE(section.findChild<QLabel*>(QStringLiteral("icon:military_tech")), nullptr);
  const auto* bar = section.findChild<_ExpBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(labelText(*bar, "amount"), QStringLiteral("12 / 30"));
  EXPECT_DOUBLE_EQ(bar->fraction(), 0.4);
  EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("level"))->palette().color(QPalette::WindowText).rgba(),
            LevelSection::kHeroColor);
}

TEST_F(UnitStatSections, AHeroWhoseNextLevelNeedsNothingHasAFullBar) {
  QWidget& parent = hostAt(1.0);
  UnitRef hero = place(test::unitCard("Squire").hero());  // no printed level: no experience step
  hero->level = 3;
  // The experience is above a requirement of 0. The bar must count as full here without dividing
  // by that zero.
  hero->exp = 7;
  const LevelSection section(*hero, &parent);
  const auto* bar = section.findChild<_ExpBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(labelText(*bar, "amount"), QStringLiteral("7 / 0"));
  EXPECT_DOUBLE_EQ(bar->fraction(), 1.0);
}

TEST_F(UnitStatSections, AHeroAtTheTopLevelHasNoBar) {
  QWidget& parent = hostAt(1.0);
  UnitRef hero = place(test::unitCard("Squire").hero());
  // Level 5 equals the maximum, so there is no next level to measure against and the bar is left
  // out, while the maximum is still named.
  hero->level = 5;
  const LevelSection section(*hero, &parent);
  EXPECT_EQ(labelText(section, "maxLevel"), QStringLiteral("Max: 5"));
  EXPECT_EQ(section.findChild<_ExpBar*>(), nullptr);
}

TEST_F(UnitStatSections, AnyOtherUnitIsATealBoxWithoutBarOrMaximum) {
  QWidget& parent = hostAt(1.0);
  const LevelSection section(*place(test::unitCard("Recruit")), &parent);
  EXPECT_EQ(section.findChild<_ExpBar*>(), nullptr);
  EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("maxLevel")), nullptr);
  EXPECT_NE(section.findChild<QLabel*>(QStringLiteral("icon:grade")), nullptr);
  EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("level"))->palette().color(QPalette::WindowText).rgba(),
            LevelSection::kUnitColor);
}

TEST_F(UnitStatSections, AUnitWithoutStatsHasNoLevelSection) {
  QWidget& parent = hostAt(1.0);
  // The level section depends on the card's stats; without them it stays empty even though the
  // unit itself is on the board.
  UnitRef token = place(test::unitCard("Totem").card([](CardModel& card) { card.stats.reset(); }));
  EXPECT_TRUE(LevelSection(*token, &parent).isEmpty());
}

// The calculation is static, so it needs neither a widget nor the fixture.
TEST(ExpBarFill, IsTheShareOfTheNextLevelAndFullWhenItNeedsNothing) {
  // 12 / 25 = 0.48 lies within the range and is returned unchanged.
  EXPECT_DOUBLE_EQ(_ExpBar::fillFraction(12, 25), 0.48);
  // 40 / 25 would be 1.6 and is capped at 1.
  EXPECT_DOUBLE_EQ(_ExpBar::fillFraction(40, 25), 1.0);
  // Negative experience would give -0.12 and is raised to 0.
  EXPECT_DOUBLE_EQ(_ExpBar::fillFraction(-3, 25), 0.0);
  // A requirement of 0 is settled before any division, so even 0 of 0 is full.
  EXPECT_DOUBLE_EQ(_ExpBar::fillFraction(0, 0), 1.0);
}

// --- Item slots -----------------------------------------------------------------------------------

TEST_F(UnitStatSections, SlotsBeyondTheListedKindsTakeAnyAndTellTheirKind) {
  QWidget& parent = hostAt(1.0);
  // Three slots but one listed kind: index 0 is the weapon slot, and indexes 1 and 2 fall back to
  // "any".
  UnitRef hero = place(test::unitCard("Squire").hero().itemSlots(3, {"weapon"}));
  const ItemSlotsDisplay display(*hero, &parent);
  const auto slots = display.findChildren<_ItemSlotIcon*>();
  // Stops the test before the indexing below if slots are missing.
  ASSERT_EQ(slots.size(), 3);
  EXPECT_EQ(slots[0]->objectName(), QStringLiteral("itemSlot_weapon"));
  EXPECT_EQ(slots[1]->objectName(), QStringLiteral("itemSlot_any"));
  EXPECT_EQ(slots[1]->toolTip(), QStringLiteral("Empty Any slot"));
  EXPECT_EQ(slots[0]->toolTip(), QStringLiteral("Empty Weapon slot"));
  EXPECT_EQ(labelText(display, "count"), QStringLiteral("0/3"));
}

TEST_F(UnitStatSections, AnItemWithoutArtShowsTheKindsIconAndItsNameAndDescription) {
  QWidget& parent = hostAt(1.0);
  UnitRef hero = place(test::unitCard("Squire").hero().itemSlots(2, {"weapon"}));
  // Index 0 is the weapon slot, which suits the blade. The rest of the test needs the item in
  // place, hence the assertion.
  ASSERT_TRUE(hero->equipItem(
      test::itemCard("Rusty Blade", "weapon").card([](CardModel& card) { card.description = "Better than nothing."; }),
      0));
  // An item recorded at a slot the card no longer has still counts.
  hero->equippedItems.insert({5, EquippedItem(test::itemCard("Lost Ring"))});
  const ItemSlotsDisplay display(*hero, &parent);
  // The first number counts the recorded items, not the filled icons: the blade at 0 and the ring
  // at 5 make 2, although the icon at index 1 is empty.
  EXPECT_EQ(labelText(display, "count"), QStringLiteral("2/2"));
  const auto slots = display.findChildren<_ItemSlotIcon*>();
  ASSERT_EQ(slots.size(), 2);
  EXPECT_TRUE(slots[0]->isFilled());
  EXPECT_FALSE(slots[0]->showsImage());
  // Name and description are joined by a line break.
  EXPECT_EQ(slots[0]->toolTip(), QStringLiteral("Rusty Blade\nBetter than nothing."));
  EXPECT_FALSE(slots[1]->isFilled());
}

// --- Statuses and core stats ----------------------------------------------------------------------

TEST_F(UnitStatSections, StatusesAreChipsOfTheirDisplayNames) {
  QWidget& parent = hostAt(1.0);
  // The input mixes forms on purpose: "aura_speed_boost" has a display name unlike its key, while
  // "some_new_mark" shows that a key can also be split at its underscores and capitalised word by
  // word.
  const StatusEffectsDisplay display({"Stealthed", "berserk", "aura_speed_boost", "gold_scaling_atk", "some_new_mark"},
                                     &parent);
  std::vector<std::string> words;
  for (const QWidget* chip : display.findChildren<QWidget*>(QStringLiteral("statusChip")))
    words.push_back(chip->findChild<QLabel*>(QStringLiteral("text"))->text().toStdString());
  EXPECT_EQ(words,
            (std::vector<std::string>{"Stealthed", "Berserk", "Haste Aura", "Gold-Fed Attack", "Some New Mark"}));
}

TEST_F(UnitStatSections, ASpeedAboveTheCardsIsMarkedButHitPointsNeverAre) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = place(test::unitCard("Courier").speed(2));
  // Effective speed is 2 + 1 = 3 against the printed 2, hence the raised mark. The hit points
  // stand at 4 of 10 and must stay unmarked all the same.
  unit->bonuses[BonusSource::buff].speed = 1;
  unit->hp = 4;
  const CardStats& stats = *unit->card->stats;
  const CoreStatsRow row("4/10", "3", "2", "3", &stats, unit.get(), &parent);
  const auto* speed = row.findChild<_StatBadgeWithModifier*>(QStringLiteral("statSPD"));
  EXPECT_EQ(speed->modification(), StatModification::buffed);
  EXPECT_EQ(speed->shownColor().rgba(), 0xFF81C784);
  EXPECT_NE(speed->findChild<QLabel*>(QStringLiteral("icon:arrow_upward")), nullptr);
  EXPECT_EQ(row.findChild<_StatBadgeWithModifier*>(QStringLiteral("statHP"))->modification(), StatModification::none);

  // Works on a copy, so the placed unit's card keeps its speed. With no printed speed there is
  // nothing to compare with, and the same bonus then gives no mark.
  CardStats unset = stats;
  unset.speed.reset();
  const CoreStatsRow noBase("4/10", "3", "2", "3", &unset, unit.get(), &parent);
  EXPECT_EQ(noBase.findChild<_StatBadgeWithModifier*>(QStringLiteral("statSPD"))->modification(),
            StatModification::none);
}

// --- Manifests ------------------------------------------------------------------------------------

TEST_F(UnitStatSections, ManifestEntriesAreMarkedAgainstThePrintedValues) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = place(test::unitCard("Duelist").stats([](CardStats& stats) {
    stats.slashAtk = 2;
    stats.fireAtk = 4;
  }));
  // All three totals come to 3, so only the mark tells them apart: slash 2 + 1 is raised, fire 4 -
  // 1 is lowered, and stab 0 + 3 is raised from a value the card does not print.
  unit->bonuses[BonusSource::buff].manifestAtk = StatMap{{"slash", 1}, {"fire", -1}, {"stab", 3}};
  const UnitManifestStats section(*unit, &*unit->card->stats, &parent);
  const auto* atk = section.findChild<_ManifestRowWithModifiers*>(QStringLiteral("manifestRowATK"));
  ASSERT_NE(atk, nullptr);
  EXPECT_EQ(entries(*atk), (std::vector<std::string>{"Slash: 3 buffed", "Fire: 3 debuffed", "Stab: 3 buffed"}));
}

TEST_F(UnitStatSections, AnEntryOfZeroIsNotListedAndAMapOfZerosKeepsTheBoxAndGap) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = place(test::unitCard("Duelist").stats([](CardStats& stats) {
    stats.slashAtk = 1;
    stats.fireDef = 2;
  }));
  // The bonus cancels the printed value, 1 - 1 = 0. The slash entry then drops out and takes the
  // whole ATK row with it.
  unit->bonuses[BonusSource::buff].manifestAtk = StatMap{{"slash", -1}};
  const UnitManifestStats section(*unit, &*unit->card->stats, &parent);
  EXPECT_FALSE(section.isEmpty());
  EXPECT_EQ(section.findChild<_ManifestRowWithModifiers*>(QStringLiteral("manifestRowATK")), nullptr);
  const auto* def = section.findChild<_ManifestRowWithModifiers*>(QStringLiteral("manifestRowDEF"));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(entries(*def), (std::vector<std::string>{"Fire: 2"}));
  // The first layout item must be a spacer: the ATK map is not empty, only zero, so its gap is
  // still laid out before the DEF row.
  const auto* column = section.findChild<QWidget*>(QStringLiteral("box"))->layout();
  EXPECT_EQ(column->itemAt(0)->spacerItem() != nullptr, true) << "the gap of the ATK map stays before DEF";
}

TEST_F(UnitStatSections, WithoutCardStatsEveryEntryCountsAsRaised) {
  QWidget& parent = hostAt(1.0);
  UnitRef token = place(test::unitCard("Totem").card([](CardModel& card) { card.stats.reset(); }));
  token->manifestAtk = StatMap{{"crush", 2}};
  // Passing null for the card's stats makes each printed value count as 0, so the unit's own 2
  // reads as raised.
  const UnitManifestStats section(*token, nullptr, &parent);
  const auto* atk = section.findChild<_ManifestRowWithModifiers*>(QStringLiteral("manifestRowATK"));
  ASSERT_NE(atk, nullptr);
  EXPECT_EQ(entries(*atk), (std::vector<std::string>{"Crush: 2 buffed"}));
}

TEST_F(UnitStatSections, NoManifestValuesDrawNothing) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = place(test::unitCard("Pacifist"));
  // All three maps must be truly empty. A map that holds only zeros would still keep the box, as
  // the test with the cancelled slash value shows.
  unit->manifestAtk.clear();
  unit->manifestDef.clear();
  unit->effectiveness.clear();
  EXPECT_TRUE(UnitManifestStats(*unit, &*unit->card->stats, &parent).isEmpty());
}

}  // namespace
}  // namespace zv
