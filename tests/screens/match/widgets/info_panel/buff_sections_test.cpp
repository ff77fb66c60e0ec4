/*
 * Checks how buffs, debuffs, auras and shields on a unit become labels, tooltips and chips. Small
 * builders make effects by hand, and the tests pass them either to the plain text functions or to
 * chip and section widgets whose child labels are looked up by object name. Tables of cases cover
 * the duration texts and the aura labels. The unit tests write bonus totals directly, so they
 * cover how a total is shown and not how the game arrives at it. Expected tooltips are mostly
 * compared line by line, which fixes their order as well as their content.
 */
#include "screens/match/widgets/info_panel/buff_sections.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/match/widgets/info_panel/info_panel_fixture.h"

namespace zv {
namespace {

using BuffSections = test::InfoPanelFixture;

// With the defaults the effect is permanent and has no count, so a test names only the properties
// it is about.
BuffDebuffInstance buffSectionsEffect(std::string name, DurationMode mode = DurationMode::permanent,
                                      std::optional<int> remaining = std::nullopt) {
  BuffDebuffInstance effect;
  // The id must be built before the next line moves the name away.
  effect.id = "bd_" + name;
  effect.name = std::move(name);
  effect.durationMode = mode;
  effect.remainingDuration = remaining;
  return effect;
}

// Builds on the plain effect and adds what an aura leaves on a unit. The source id starts with
// "aura:", and effects made this way are the ones the sorting test expects in the aura lists. The
// source name is Cleric whatever the description says.
BuffDebuffInstance buffSectionsAura(std::string name, std::string description) {
  BuffDebuffInstance effect = buffSectionsEffect(std::move(name));
  effect.description = std::move(description);
  effect.sourceCardId = "aura:cleric_1";
  effect.sourceName = "Cleric";
  return effect;
}

// Lets a test look for one whole line, so "Stacks: 2" can't match as the beginning of "Stacks:
// 2/5".
QStringList buffSectionsLines(const QString& tooltip) { return tooltip.split(QLatin1Char('\n')); }

// --- Durations ------------------------------------------------------------------------------------

struct BuffSectionsDurationCase {
  std::string name;
  DurationMode mode;
  std::optional<int> remaining;
  // Without a value the effect has no short label at all, which differs from an empty one; the
  // tooltip line is given for every case.
  std::optional<QString> label;
  QString line;
  // GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
  // the raw bytes of the struct.
  friend void PrintTo(const BuffSectionsDurationCase& c, std::ostream* out) { *out << c.name; }
};

class BuffDuration : public ::testing::TestWithParam<BuffSectionsDurationCase> {};

// Sends one effect through the short label, the duration line and the full tooltip, so the line in
// the tooltip can't drift from the one made alone.
TEST_P(BuffDuration, ShortLabelAndTooltipLine) {
  const BuffSectionsDurationCase& c = GetParam();
  const BuffDebuffInstance effect = buffSectionsEffect("Rage", c.mode, c.remaining);
  EXPECT_EQ(buffDurationLabel(effect), c.label);
  EXPECT_EQ(buffDurationLine(effect), c.line);
  EXPECT_EQ(buffSectionsLines(buffTooltip(effect)).last(), c.line) << "the duration closes the tooltip";
}

// The count changes both wording and label. A battle count of 1 reads as the end of the cycle
// while 2 gives "2B"; one turn is singular; stacking shares the T of turns; end of turn reads
// differently with and without a count. A permanent effect ignores its count of 4. The names
// become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, BuffDuration,
    ::testing::Values(BuffSectionsDurationCase{"BattleLastOne", DurationMode::battleBased, 1, QStringLiteral("EOC"),
                                               QStringLiteral("Duration: End of Cycle")},
                      BuffSectionsDurationCase{"BattleTwo", DurationMode::battleBased, 2, QStringLiteral("2B"),
                                               QStringLiteral("Duration: 2 (battle phases)")},
                      BuffSectionsDurationCase{"EndOfTurnWithoutCount", DurationMode::endOfTurn, std::nullopt,
                                               QStringLiteral("EOT"), QStringLiteral("Duration: End of Turn")},
                      BuffSectionsDurationCase{"EndOfTurn", DurationMode::endOfTurn, 1, QStringLiteral("EOT"),
                                               QStringLiteral("Duration: 1 (end of turn)")},
                      BuffSectionsDurationCase{"Turns", DurationMode::turnBased, 3, QStringLiteral("3T"),
                                               QStringLiteral("Duration: 3 (turns)")},
                      BuffSectionsDurationCase{"OneTurn", DurationMode::turnBased, 1, QStringLiteral("1T"),
                                               QStringLiteral("Duration: 1 (turn)")},
                      BuffSectionsDurationCase{"UntilAction", DurationMode::untilAction, 1, QStringLiteral("ACT"),
                                               QStringLiteral("Duration: 1 (until action)")},
                      BuffSectionsDurationCase{"Stacking", DurationMode::stacking, 2, QStringLiteral("2T"),
                                               QStringLiteral("Duration: 2 (stacking)")},
                      BuffSectionsDurationCase{"PermanentWithACount", DurationMode::permanent, 4, std::nullopt,
                                               QStringLiteral("Duration: Permanent")}),
    [](const auto& info) { return info.param.name; });

// --- Buff and debuff chips ------------------------------------------------------------------------

TEST_F(BuffSections, APoisonWithDamageOverTimeShowsTheFireAndItsTotal) {
  QWidget& parent = hostAt(1.0);
  BuffDebuffInstance poison = buffSectionsEffect("Venom", DurationMode::turnBased, 2);
  poison.category = BuffDebuffCategory::poison;
  // Damage per turn is multiplied by the stacks: 2 times 3 gives the "DOT: 6/turn" expected below,
  // while the badge shows the stacks alone as x3.
  poison.dotDamage = 2;
  poison.stacks = 3;
  const _BuffDebuffChip chip(poison, false, &parent);
  EXPECT_NE(chip.findChild<QLabel*>(QStringLiteral("dotIcon")), nullptr);
  EXPECT_NE(chip.findChild<QLabel*>(QStringLiteral("icon:science")), nullptr) << "the flask of poison";
  EXPECT_EQ(labelText(chip, "stacksText"), QStringLiteral("x3"));
  // The chip puts the short duration label in brackets: two turns are "2T" in the label and "(2T)"
  // here.
  EXPECT_EQ(labelText(chip, "duration"), QStringLiteral("(2T)"));
  EXPECT_TRUE(buffSectionsLines(chip.toolTip()).contains(QStringLiteral("DOT: 6/turn")));
  EXPECT_TRUE(buffSectionsLines(chip.toolTip()).contains(QStringLiteral("Stacks: 3")));
}

TEST_F(BuffSections, ASingleStackHasNoBadgeAndNoStacksLine) {
  QWidget& parent = hostAt(1.0);
  // A plain permanent effect: with no short duration label, no damage over time and no more than
  // one stack, the chip leaves these children out instead of creating them blank.
  const _BuffDebuffChip chip(buffSectionsEffect("Guard"), true, &parent);
  EXPECT_EQ(chip.findChild<QWidget*>(QStringLiteral("stacks")), nullptr);
  EXPECT_EQ(chip.findChild<QLabel*>(QStringLiteral("duration")), nullptr);
  EXPECT_EQ(chip.findChild<QLabel*>(QStringLiteral("dotIcon")), nullptr);
  EXPECT_FALSE(chip.toolTip().contains(QStringLiteral("Stacks:")));
}

TEST(BuffTooltip, ListsOnlyModifiersThatAreNotZeroWithTheirOwnSigns) {
  BuffDebuffInstance effect = buffSectionsEffect("Frailty");
  effect.description = "Weakened.";
  effect.sourceName = "Hex";
  // Zero entries are skipped one by one: atk disappears from the line while def stays with its
  // minus sign.
  effect.statModifiers = StatMap{{"atk", 0}, {"def", -1}};
  effect.manifestAtkModifiers = StatMap{{"slash", 2}};
  // The only entry is zero, so the whole line for DEF modifiers is missing from the expected list.
  effect.manifestDefModifiers = StatMap{{"fire", 0}};
  EXPECT_EQ(buffSectionsLines(buffTooltip(effect)), (QStringList{"Frailty", "Weakened.", "Source: Hex", "Stats: -1 Def",
                                                                 "ATK Mods: +2 slash", "Duration: Permanent"}));
}

TEST(BuffTooltip, AnEmptyDescriptionIsLeftOut) {
  BuffDebuffInstance effect = buffSectionsEffect("Rage");
  effect.description = "";
  EXPECT_EQ(buffSectionsLines(buffTooltip(effect)), (QStringList{"Rage", "Duration: Permanent"}));
}

// --- Derived Gold-scaling buffs -------------------------------------------------------------------

class BuffSectionsGold : public BuffSections {
 protected:
  // Places a unit whose passive turns Gold into slash attack, one point per 3 Gold. The key for
  // the cap is written only when a cap is given, so a unit without one has no such value instead
  // of a zero.
  UnitRef hoarder(std::optional<int> cap) {
    Json values = Json::object({{"manifest", "slash"}, {"gold_per_atk", 3}});
    if (cap) values["max_atk_bonus"] = *cap;
    return match.placeUnit(test::unitCard("Dragon Miser").passive("gold_scaling_atk", values), Player::player1,
                           {10, 4});
  }
};

TEST_F(BuffSectionsGold, AGoldBonusShowsAsOneHoardersGreedBuff) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = hoarder(5);
  // The bonus is set by hand, with no Gold counted. Its value of 2 becomes two stacks of +1, which
  // is why the tooltip below says "Stacks: 2/5" but "+1 slash" for the modifier.
  unit->bonuses[BonusSource::goldScaling].manifestAtk = StatMap{{"slash", 2}};
  const std::vector<BuffDebuffInstance> shown = getDisplayBuffs(*unit);
  ASSERT_EQ(shown.size(), 1U);
  const BuffDebuffInstance& greed = shown.front();
  // Unit and manifest are both part of the id, so buffs derived for different units or manifests
  // stay apart.
  EXPECT_EQ(greed.id, "derived_gold_scaling_" + unit->instanceId + "_slash");
  EXPECT_EQ(greed.sourceCardId, "passive:gold_scaling");
  EXPECT_FALSE(greed.canBeDispelled);
  // The derived buff is handed back in a separate list; storing it on the unit would turn a
  // display item into game state.
  EXPECT_TRUE(unit->buffs.empty()) << "made for display only";

  const BuffsSection section(shown, &parent);
  EXPECT_EQ(section.count(), 1);
  EXPECT_EQ(labelText(section, "count"), QStringLiteral("1"));
  // Required before front() is called on the list, which would be undefined if it were empty.
  ASSERT_EQ(section.chips().size(), 1);
  const QWidget& chip = *section.chips().front();
  EXPECT_EQ(labelText(chip, "name"), QStringLiteral("Hoarder's Greed"));
  EXPECT_EQ(labelText(chip, "stacksText"), QStringLiteral("x2"));
  EXPECT_EQ(buffSectionsLines(chip.toolTip()),
            (QStringList{"Hoarder's Greed", "+1 slash ATK per stack (1 stack per 3 Gold).", "Source: Dragon Miser",
                         "Stacks: 2/5", "ATK Mods: +1 slash", "Duration: Permanent"}));
}

TEST_F(BuffSectionsGold, WithoutItsOwnCapTheStacksShowNoMaximum) {
  UnitRef unit = hoarder(std::nullopt);
  unit->bonuses[BonusSource::goldScaling].manifestAtk = StatMap{{"slash", 2}};
  const std::vector<BuffDebuffInstance> derived = synthesizeDerivedBuffs(*unit);
  ASSERT_EQ(derived.size(), 1U);
  // With no cap in the passive the maximum stays unset, and the tooltip leaves out the slash and
  // the number after it.
  EXPECT_EQ(derived.front().maxStacks, std::nullopt);
  EXPECT_TRUE(buffSectionsLines(buffTooltip(derived.front())).contains(QStringLiteral("Stacks: 2")));
}

TEST_F(BuffSectionsGold, ABonusOfZeroMakesNoBuff) {
  UnitRef unit = hoarder(5);
  // The entry exists but is zero, so the test covers the value and not a missing key.
  unit->bonuses[BonusSource::goldScaling].manifestAtk = StatMap{{"slash", 0}};
  EXPECT_TRUE(synthesizeDerivedBuffs(*unit).empty());
}

// --- Sorting and auras ----------------------------------------------------------------------------

TEST_F(BuffSections, AuraMadeEffectsGoToTheAuraSectionOnly) {
  UnitRef unit = match.placeUnit(test::unitCard("Squire"), Player::player1, {10, 5});
  EXPECT_FALSE(hasAuraEffects(*unit));
  // Each list mixes one aura effect with one ordinary effect, in opposite order, so that position
  // can't be what sorts them.
  unit->buffs = {buffSectionsEffect("Rage"), buffSectionsAura("Offensive Aura", "From Cleric")};
  unit->debuffs = {buffSectionsAura("Weakening Aura", "From Witch"), buffSectionsEffect("Slow")};
  // Having a source card isn't enough to count as an aura: this id lacks the "aura:" beginning,
  // and Slow stays among the ordinary debuffs.
  unit->debuffs.back().sourceCardId = "spell_slow";
  // Reduces a list to its names, which keeps the comparisons short and still checks the order.
  const auto names = [](const std::vector<BuffDebuffInstance>& list) {
    std::vector<std::string> out;
    for (const BuffDebuffInstance& effect : list) out.push_back(effect.name);
    return out;
  };
  EXPECT_EQ(names(getAuraBuffs(*unit)), (std::vector<std::string>{"Offensive Aura"}));
  EXPECT_EQ(names(getNonAuraBuffs(*unit)), (std::vector<std::string>{"Rage"}));
  EXPECT_EQ(names(getAuraDebuffs(*unit)), (std::vector<std::string>{"Weakening Aura"}));
  EXPECT_EQ(names(getNonAuraDebuffs(*unit)), (std::vector<std::string>{"Slow"}));
  EXPECT_TRUE(hasAuraEffects(*unit));

  unit->buffs.clear();
  unit->debuffs.clear();
  // Both lists are empty now, so the aura's bonus total is the only thing left that can make the
  // answer true.
  unit->bonuses[BonusSource::aura].damageReduction = 1;
  EXPECT_TRUE(hasAuraEffects(*unit)) << "a total alone counts";
}

// One aura effect and the label expected for it. The name serves as the test's name and as its
// printed form.
struct BuffSectionsAuraLabelCase {
  std::string name;
  BuffDebuffInstance effect;
  QString label;
  friend void PrintTo(const BuffSectionsAuraLabelCase& c, std::ostream* out) { *out << c.name; }
};

class AuraBuffLabel : public ::testing::TestWithParam<BuffSectionsAuraLabelCase> {};

TEST_P(AuraBuffLabel, SaysWhatTheAuraDoes) { EXPECT_EQ(auraBuffLabel(GetParam().effect), GetParam().label); }

// The description holds no amount, so a number in the label can only come from the three modifier
// maps. Maps left out are empty.
BuffDebuffInstance buffSectionsWithModifiers(StatMap stats, StatMap atk = {}, StatMap def = {}) {
  BuffDebuffInstance effect = buffSectionsAura("Commander Aura", "From Captain");
  effect.statModifiers = std::move(stats);
  effect.manifestAtkModifiers = std::move(atk);
  effect.manifestDefModifiers = std::move(def);
  return effect;
}

// The healing and protection effects have no modifiers, so their amounts come from the
// description: "+2 HP per turn from Cleric" shortens to "+2 HP/turn". Otherwise the modifiers are
// listed with manifest attack first, then manifest defence, then plain stats. When all of them are
// zero or there is nothing to read, the aura's name is the label.
INSTANTIATE_TEST_SUITE_P(
    Auras, AuraBuffLabel,
    ::testing::Values(
        BuffSectionsAuraLabelCase{"Healing", buffSectionsAura("Healing Aura", "+2 HP per turn from Cleric"),
                                  QStringLiteral("+2 HP/turn")},
        BuffSectionsAuraLabelCase{"Protection", buffSectionsAura("Protection Aura", "-1 damage taken from Cleric"),
                                  QStringLiteral("-1 DMG taken")},
        BuffSectionsAuraLabelCase{"Stats", buffSectionsWithModifiers({{"atk", 2}, {"def", 2}}),
                                  QStringLiteral("+2 Atk, +2 Def")},
        BuffSectionsAuraLabelCase{"ManifestsFirst",
                                  buffSectionsWithModifiers({{"atk", -1}}, {{"slash", 2}}, {{"fire", 1}}),
                                  QStringLiteral("+2 Slash ATK, +1 Fire DEF, -1 Atk")},
        BuffSectionsAuraLabelCase{"ZerosFallToTheName", buffSectionsWithModifiers({{"atk", 0}}),
                                  QStringLiteral("Commander Aura")},
        BuffSectionsAuraLabelCase{"NoDescription", buffSectionsEffect("Mystery Aura"), QStringLiteral("Mystery Aura")}),
    [](const auto& info) { return info.param.name; });

TEST(AuraBuffTooltip, NamesItsSourceWhenThereIsOne) {
  EXPECT_EQ(auraBuffTooltip(buffSectionsAura("Protection Aura", "-1 damage taken from Cleric")),
            QStringLiteral("Protection Aura\nFrom: Cleric"));
  // With no source the second line is empty, but the line break after the name remains.
  EXPECT_EQ(auraBuffTooltip(buffSectionsEffect("Protection Aura")), QStringLiteral("Protection Aura\n"));
}

TEST_F(BuffSections, ANamedHealingAuraSuppressesTheHealTotal) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = match.placeUnit(test::unitCard("Squire"), Player::player1, {10, 5});
  unit->buffs = {buffSectionsAura("Healing Aura", "+2 HP per turn from Cleric")};
  // The healing aura is already listed by name, so showing this total too would count the same 2
  // HP twice. The damage reduction has no named aura here and keeps its summary.
  unit->bonuses[BonusSource::aura].heal = 2;
  unit->bonuses[BonusSource::aura].damageReduction = 1;
  EXPECT_EQ(auraSummaryTexts(*unit), (std::vector<QString>{QStringLiteral("-1 DMG taken")}));
  const AuraEffectsSection section(*unit, &parent);
  // One chip for the remaining total and one for the named aura.
  EXPECT_EQ(section.count(), 2);
  ASSERT_EQ(section.chips().size(), 2);
  EXPECT_EQ(section.chips()[0]->objectName(), QStringLiteral("auraSummaryChip")) << "the totals come first";
  EXPECT_EQ(labelText(*section.chips()[1], "label"), QStringLiteral("+2 HP/turn"));
  EXPECT_EQ(section.chips()[1]->toolTip(), QStringLiteral("Healing Aura\nFrom: Cleric"));

  // With the named aura gone, the heal total has to speak for itself, and a damage reduction of 0
  // adds no text.
  unit->buffs.clear();
  unit->bonuses[BonusSource::aura].heal = 3;
  unit->bonuses[BonusSource::aura].damageReduction = 0;
  EXPECT_EQ(auraSummaryTexts(*unit), (std::vector<QString>{QStringLiteral("+3 HP/turn")}));
}

TEST_F(BuffSections, SectionsWithNothingToListAreEmpty) {
  QWidget& parent = hostAt(1.0);
  UnitRef unit = match.placeUnit(test::unitCard("Squire"), Player::player1, {10, 5});
  // Each section is a temporary with the host as its parent; it is destroyed at the end of its
  // statement and leaves the host's children again.
  EXPECT_TRUE(BuffsSection({}, &parent).isEmpty());
  EXPECT_TRUE(DebuffsSection({}, &parent).isEmpty());
  EXPECT_TRUE(ShieldsSection({}, &parent).isEmpty());
  // The freshly placed unit has neither aura effects nor aura totals, and the section needs both
  // to be missing to be empty.
  EXPECT_TRUE(AuraEffectsSection(*unit, &parent).isEmpty());
}

// --- Shields --------------------------------------------------------------------------------------

TEST_F(BuffSections, ATimedShieldWithAFilterShowsPointsPhasesAndTheFilter) {
  QWidget& parent = hostAt(1.0);
  // Designated initializers must follow the order in which the struct declares its members, so a
  // new field has to be put in its proper place.
  ShieldInstance shield{.id = "shield_1",
                        .type = ShieldType::timed,
                        .currentValue = 3,
                        .maxValue = 5,
                        .remainingDuration = 2,
                        .manifestFilter = std::vector<std::string>{"fire"},
                        .displayName = "Ember Ward"};
  const ShieldsSection section({shield}, &parent);
  ASSERT_EQ(section.chips().size(), 1);
  const QWidget& chip = *section.chips().front();
  EXPECT_EQ(labelText(chip, "points"), QStringLiteral("3/5"));
  // Shields use the same bracketed form as effects, here for a remaining duration of 2.
  EXPECT_EQ(labelText(chip, "duration"), QStringLiteral("(2T)"));
  EXPECT_NE(chip.findChild<QLabel*>(QStringLiteral("filterIcon")), nullptr);
  EXPECT_NE(chip.findChild<QLabel*>(QStringLiteral("icon:timer")), nullptr);
  // The filter is stored as "fire" and shown with a capital; the remaining time appears on the
  // chip but not in these lines.
  EXPECT_EQ(buffSectionsLines(chip.toolTip()),
            (QStringList{"Shield: 3/5", "Type: Timed", "Blocks: Fire", "Source: Ember Ward"}));
}

TEST_F(BuffSections, APermanentShieldShowsNoDurationAndAnUnfilteredOneNoFilter) {
  QWidget& parent = hostAt(1.0);
  // The duration of 3 is there on purpose: the permanent type outweighs it, so no label is made.
  const ShieldInstance shield{
      .id = "shield_2", .type = ShieldType::permanent, .currentValue = 4, .maxValue = 4, .remainingDuration = 3};
  EXPECT_EQ(shieldDurationLabel(shield), std::nullopt);
  const _ShieldChip chip(shield, &parent);
  EXPECT_EQ(chip.findChild<QLabel*>(QStringLiteral("duration")), nullptr);
  EXPECT_EQ(chip.findChild<QLabel*>(QStringLiteral("filterIcon")), nullptr);
  // No filter was set, so there is no "Blocks" line between the type and the source.
  EXPECT_EQ(buffSectionsLines(chip.toolTip()), (QStringList{"Shield: 4/4", "Type: Permanent", "Source: Shield"}))
      << "a shield without a name is named by what it is";
}

}  // namespace
}  // namespace zv
