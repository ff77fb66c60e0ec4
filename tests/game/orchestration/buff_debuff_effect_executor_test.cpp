/*
 * Exercises the executor that turns a card effect's JSON value into changes on a unit: buffs,
 * debuffs, shields, cleansing, dispelling and damage immunity. Most tests use a shared fixture
 * that wires the executor to a test match, a recording effect player and an overlay store. They
 * cast an effect, then compare the unit's records with the last match message, the played effect
 * id and the overlay filed under the record's id. Refused or misconfigured casts are checked by
 * comparing whole match snapshots. One test runs without player or store, to show that the unit's
 * own state does not depend on them.
 */
#include "game/orchestration/buff_debuff_effect_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/game_state.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::RecordingVfxPlayer;
using test::unitCard;

// The optional duration argument fills the effect's own text field, which the immunity tests use.
// Buffs and debuffs carry their duration inside the JSON value instead, so a test that mixes up
// the two places would exercise a different path.
CardEffect buffDebuffEffectExecutorEffectOf(std::string keyword, Json value,
                                            std::optional<std::string> duration = std::nullopt) {
  CardEffect effect;
  effect.trigger = "on_play";
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  effect.duration = std::move(duration);
  return effect;
}

// The counter is static, so ids keep rising across all tests in the process and two records made
// here do not share one. Overlay keys contain the record's id, which makes that matter. Tests
// should read the id from the record and not expect a fixed number.
BuffDebuffInstance debuffOf(std::string name, BuffDebuffCategory category, bool dispellable = true) {
  static int counter = 0;
  return BuffDebuffInstance{.id = "test_debuff_" + std::to_string(++counter),
                            .type = BuffDebuffType::debuff,
                            .category = category,
                            .name = std::move(name),
                            .canBeDispelled = dispellable};
}

// Built on debuffOf, so the id still starts with "test_debuff_" and the record is dispellable; the
// type is the one field that changes.
BuffDebuffInstance buffOf(std::string name, BuffDebuffCategory category) {
  BuffDebuffInstance buff = debuffOf(std::move(name), category);
  buff.type = BuffDebuffType::buff;
  return buff;
}

// Members are constructed in declaration order: the overlay store needs the scheduler, and the
// executor is handed the addresses of the effect player and the store, so all three stay above it.
// The log callback is set in the constructor body, when logLines already exists.
class BuffDebuffExecutorTest : public test::MatchTest {
 protected:
  BuffDebuffExecutorTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
  }

  // Reads the match's message list, which is separate from the executor's log lines. The list must
  // not be empty, so call it after a cast that writes a line.
  const std::string& lastMessage() const { return match->messages.back(); }
  // Matches any part of a line, so callers can leave out whatever surrounds the text they look
  // for.
  bool logged(std::string_view text) const {
    for (const auto& line : logLines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Looks up the store by the same key function the store's entries are filed under: unit
  // instance, overlay type and record id. Buff records are found under the buff type and debuff
  // records under the status type; a wrong type gives null just like a missing overlay. The
  // pointer refers to the store's own entry, so fetch it again after an operation that may remove
  // overlays.
  const UnitOverlay* overlayOf(const UnitOnBoard& unit, UnitOverlayType type, const std::string& id) const {
    const auto found = overlays.overlays().find(UnitOverlay::makeKey(unit.instanceId, type, id));
    return found == overlays.overlays().end() ? nullptr : &found->second;
  }

  VirtualScheduler scheduler;
  UnitOverlayController overlays{scheduler};
  RecordingVfxPlayer vfx;
  BuffDebuffEffectExecutor executor{match.state(), &vfx, &overlays};
  std::vector<std::string> logLines;
  CardModel spell{.id = "spell_blessing", .name = "Blessing", .type = "spell"};
  // The tests cast as player1, which makes the knight the ally and the raider the enemy wherever
  // an operation checks sides.
  UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
};

// A buff without max_stacks, cast again under the same name, merges into the existing record: the
// id stays, stacks go from 1 to 2 and the duration starts over.
TEST_F(BuffDebuffExecutorTest, BuffCastTwiceKeepsOneRecordWithMoreStacksAndAFreshDuration) {
  const CardEffect might = buffDebuffEffectExecutorEffectOf(
      "buff_stats",
      Json{{"name", "Might"}, {"stats", {{"slashAtk", 2}}}, {"duration", 2}, {"duration_mode", "battle_based"}});

  executor.executeBuff(might, knight, spell);
  EXPECT_EQ(lastMessage(), "  → Applied Might to Knight (+2 Slash ATK) for 2 battle based");
  ASSERT_EQ(knight->buffs.size(), 1u);
  const std::string firstId = knight->buffs.front().id;
  EXPECT_EQ(knight->buffs.front().durationMode, DurationMode::battleBased);
  EXPECT_EQ(knight->buffs.front().sourceCardId, "spell_blessing");
  // Lowers the remaining duration from 2 to 1 before the second cast. Without this step the final
  // 2 could not tell a refreshed duration from one that was left alone.
  knight->tickBuffsDebuffsBattlePhase();
  ASSERT_EQ(knight->buffs.front().remainingDuration, 1);

  executor.executeBuff(might, knight, spell);
  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& buff = knight->buffs.front();
  EXPECT_EQ(buff.id, firstId);
  EXPECT_EQ(buff.stacks, 2);
  EXPECT_EQ(buff.remainingDuration, 2);

  // Deliberate: the overlay's count is the record's stacks and its cap the record's own count when
  // the buff has no maximum, whatever order the overlay operations are listed in elsewhere.
  const UnitOverlay* shown = overlayOf(*knight, UnitOverlayType::buff, firstId);
  ASSERT_NE(shown, nullptr);
  // The value follows the stacks to 2 while the cap remains 1, so code that reads this overlay has
  // to expect a value above its maximum.
  EXPECT_EQ(shown->value, 2);
  EXPECT_EQ(shown->maxValue, 1) << "the cap stays as the first sync set it";
  EXPECT_EQ(vfx.calls.back().effectId, "buff_apply");
  EXPECT_EQ(vfx.calls.back().target, knight->position);
}

TEST_F(BuffDebuffExecutorTest, BuffWithMaxStacksOneOnlyRefreshes) {
  const CardEffect ward =
      buffDebuffEffectExecutorEffectOf("apply_buff", Json{{"name", "Ward"}, {"max_stacks", 1}, {"duration", 3}});
  executor.executeBuff(ward, knight, spell);
  // Here max_stacks holds the second cast at one stack, where the uncapped buff in the test above
  // goes to 2. The overlay takes its cap from the same setting.
  executor.executeBuff(ward, knight, spell);
  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_EQ(knight->buffs.front().stacks, 1);
  const UnitOverlay* shown = overlayOf(*knight, UnitOverlayType::buff, knight->buffs.front().id);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->value, 1);
  EXPECT_EQ(shown->maxValue, 1);
}

struct LineCase {
  const char* name;
  const char* keyword;
  Json value;
  std::string line;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name in failure
  // output in place of the struct's raw bytes.
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class BuffDebuffLines : public BuffDebuffExecutorTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(BuffDebuffLines, WriteTheirLine) {
  const LineCase& c = GetParam();
  const CardEffect effect = buffDebuffEffectExecutorEffectOf(c.keyword, c.value);
  // Routing depends on the exact keyword: "buff_stats" goes to the buff path and anything else to
  // the debuff path. A new buff case written with another keyword would be cast as a debuff unless
  // this condition is extended.
  if (std::string_view(c.keyword) == "buff_stats") {
    executor.executeBuff(effect, knight, spell);
  } else {
    executor.executeDebuff(effect, knight, spell);
  }
  EXPECT_EQ(lastMessage(), c.line);
}

// The expected lines pin down the formatting rules. Stats that are zero or not numbers are left
// out, so atk 0 and speed "fast" vanish while magicDef 3 becomes "+3 Magic DEF". A numeric name is
// written as text, and a duration of 1.9 is cut to 1. Without a duration_mode the line says "turn
// based". Damage over time without a manifest is called "true" damage, and a dot_damage of 0 adds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    BuffDebuffEffectExecutor, BuffDebuffLines,
    ::testing::Values(LineCase{"BareBuff", "buff_stats", Json::object(), "  → Applied Buff to Knight"},
                      LineCase{"StatsAndAbilities", "buff_stats",
                               Json{{"name", "Ward"},
                                    {"stats", {{"def", -1}, {"atk", 0}, {"magicDef", 3}, {"speed", "fast"}}},
                                    {"abilities", {"flying", "first_strike"}}},
                               "  → Applied Ward to Knight (-1 def, +3 Magic DEF) [flying, first_strike]"},
                      LineCase{"NameInItsTextForm", "buff_stats", Json{{"name", 7}, {"duration", 1.9}},
                               "  → Applied 7 to Knight for 1 turn based"},
                      LineCase{"DebuffWithDamageOverTime", "debuff_stats",
                               Json{{"name", "Venom"},
                                    {"stats", {{"atk", -1}}},
                                    {"dot_damage", 2},
                                    {"dot_manifest", "poison"},
                                    {"duration", 3}},
                               "  → Applied Venom to Knight (-1 atk, 2 poison damage/tick) for 3 turn based"},
                      LineCase{
                          "DebuffWithoutManifestAndBlockedAbilities", "debuff_stats",
                          Json{{"name", "Hex"},
                               {"dot_damage", 1},
                               {"removed_abilities", {"flying", "hover"}},
                               {"duration", 2},
                               {"duration_mode", "end_of_turn"}},
                          "  → Applied Hex to Knight (1 true damage/tick, blocks: flying, hover) for 2 end of turn"},
                      LineCase{"BareDebuff", "debuff_stats", Json{{"dot_damage", 0}}, "  → Applied Debuff to Knight"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row has one thing wrong: the rows without a target carry a proper object, and the rows with
// a target carry a bare number or string. The message therefore shows which check answered. A
// value that is not an object gets the legacy line and creates no record.
TEST_F(BuffDebuffExecutorTest, BuffAndDebuffWithoutATargetOrAConfigurationOnlyWriteTheirLine) {
  const struct {
    std::string keyword;
    Json value;
    bool target;
    std::string line;
  } cases[] = {
      {"buff", Json{{"name", "Might"}}, false, "  → Buff fizzled: no valid target"},
      {"buff", 3, true, "  → Buff applied (legacy - effect not fully configured)"},
      {"debuff", Json{{"name", "Hex"}}, false, "  → Debuff fizzled: no valid target"},
      {"debuff", "weak", true, "  → Debuff applied (legacy - effect not fully configured)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Json before = matchSnapshot(match.state());
    const CardEffect effect = buffDebuffEffectExecutorEffectOf(c.keyword, c.value);
    const UnitRef target = c.target ? knight : nullptr;
    if (c.keyword == "buff") {
      executor.executeBuff(effect, target, spell);
    } else {
      executor.executeDebuff(effect, target, spell);
    }
    EXPECT_EQ(lastMessage(), c.line);
    // Adding the expected line to the earlier snapshot and comparing the whole state proves that
    // the message is the sole difference, including in fields this test does not name.
    before["messages"].push_back(c.line);
    EXPECT_EQ(matchSnapshot(match.state()), before);
  }
  EXPECT_EQ(overlays.overlayCount(), 0u);
  EXPECT_TRUE(vfx.calls.empty());
}

// Covers fields that are copied through and those that fall back. The unknown category "frost"
// becomes curse, and a missing duration leaves remainingDuration unset with the turn-based mode.
// The vfx_apply id is what gets played, while vfx_tick is merely stored on the record.
TEST_F(BuffDebuffExecutorTest, DebuffRecordCarriesItsConfiguration) {
  executor.executeDebuff(buffDebuffEffectExecutorEffectOf("apply_debuff", Json{{"name", "Frostbite"},
                                                                               {"category", "frost"},
                                                                               {"manifest_def", {{"fire", -2}}},
                                                                               {"dot_damage", 1},
                                                                               {"vfx_apply", "frost_apply"},
                                                                               {"vfx_tick", "frost_tick"},
                                                                               {"icon_id", "icon_frost"},
                                                                               {"removed_abilities", {"flying"}}}),
                         raider, spell);
  ASSERT_EQ(raider->debuffs.size(), 1u);
  const BuffDebuffInstance& debuff = raider->debuffs.front();
  EXPECT_EQ(debuff.category, BuffDebuffCategory::curse);
  EXPECT_EQ(debuff.durationMode, DurationMode::turnBased);
  EXPECT_FALSE(debuff.remainingDuration);
  EXPECT_EQ(debuff.tickVfxId, "frost_tick");
  EXPECT_EQ(debuff.removedAbilities, std::vector<std::string>{"flying"});
  // Asked through the unit and not the record, so this also shows that the negative modifier takes
  // part in the unit's own calculation.
  EXPECT_EQ(raider->getEffectiveManifestDef("fire"), -2);
  EXPECT_EQ(vfx.calls.back().effectId, "frost_apply");

  const UnitOverlay* shown = overlayOf(*raider, UnitOverlayType::status, debuff.id);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->buffDebuffConfig);
  EXPECT_EQ(shown->buffDebuffConfig->iconId, "icon_frost");
  EXPECT_FALSE(shown->buffDebuffConfig->hasDot) << "the marker is left unset here";
}

// Matching is exact and case-sensitive, and unmatched text falls back without an error. Buff
// categories fall back to spiritual, which is why both "poison" and "Physical" end there; debuff
// categories fall back to curse. Duration modes fall back to turn-based, so the camel-case
// "battleBased" does not select the battle mode.
TEST(BuffDebuffEffectExecutor, ParsesCategoriesAndDurationModesWithTheirFallbacks) {
  using E = BuffDebuffEffectExecutor;
  EXPECT_EQ(E::parseBuffCategory("physical"), BuffDebuffCategory::physical);
  EXPECT_EQ(E::parseBuffCategory("magical"), BuffDebuffCategory::magical);
  EXPECT_EQ(E::parseBuffCategory("poison"), BuffDebuffCategory::spiritual);
  EXPECT_EQ(E::parseBuffCategory("Physical"), BuffDebuffCategory::spiritual);
  // Feeds the names from the shared table back into the parser, so renaming a category in one
  // place alone makes this fail. Curse is not in the list because it would pass through the
  // fallback even if its name were not recognised.
  for (const auto category : {BuffDebuffCategory::physical, BuffDebuffCategory::spiritual, BuffDebuffCategory::magical,
                              BuffDebuffCategory::poison, BuffDebuffCategory::disease})
    EXPECT_EQ(E::parseDebuffCategory(kBuffDebuffCategoryTable.name(category)), category);
  EXPECT_EQ(E::parseDebuffCategory("frost"), BuffDebuffCategory::curse);

  EXPECT_EQ(E::parseDurationMode("permanent"), DurationMode::permanent);
  EXPECT_EQ(E::parseDurationMode("battle_based"), DurationMode::battleBased);
  EXPECT_EQ(E::parseDurationMode("end_of_turn"), DurationMode::endOfTurn);
  EXPECT_EQ(E::parseDurationMode("until_action"), DurationMode::untilAction);
  EXPECT_EQ(E::parseDurationMode("turn_based"), DurationMode::turnBased);
  EXPECT_EQ(E::parseDurationMode("battleBased"), DurationMode::turnBased);
  EXPECT_EQ(E::parseDurationMode("stacking"), DurationMode::turnBased);
}

TEST_F(BuffDebuffExecutorTest, BuffShieldGoesFirstWithItsTypeAndFilter) {
  // An existing shield is needed to see the order: the new one has to land in front of it, not
  // behind.
  knight->addShield(ShieldInstance{.id = "older", .currentValue = 1, .maxValue = 1});
  executor.executeBuff(
      buffDebuffEffectExecutorEffectOf(
          "buff_stats",
          Json{{"name", "Aegis"},
               {"shield",
                {{"amount", 3}, {"shield_type", "timed"}, {"duration", 2}, {"manifest_filter", {"fire", "shock"}}}}}),
      knight, spell);
  ASSERT_EQ(knight->shields.size(), 2u);
  const ShieldInstance& shield = knight->shields.front();
  EXPECT_EQ(shield.type, ShieldType::timed);
  EXPECT_EQ(shield.currentValue, 3);
  EXPECT_EQ(shield.maxValue, 3);
  EXPECT_EQ(shield.remainingDuration, 2);
  EXPECT_EQ(shield.manifestFilter, (std::vector<std::string>{"fire", "shock"}));
  EXPECT_EQ(shield.sourceCardId, "spell_blessing");
  // The shield is labelled with the card's name, "Blessing", and not with the buff's name,
  // "Aegis".
  EXPECT_EQ(shield.displayName, "Blessing");
  EXPECT_EQ(lastMessage(), "  → Also applied 3 shield");
  EXPECT_EQ(overlays.overlayCount(), 1u) << "only the buff's overlay; the shield's comes with the next sync";

  // Gives a duration but no shield_type, so the shield becomes permanent and the 4 is dropped. The
  // checks go through front() again because this cast puts Plate ahead of Aegis.
  executor.executeBuff(buffDebuffEffectExecutorEffectOf(
                           "buff_stats", Json{{"name", "Plate"}, {"shield", {{"amount", 2}, {"duration", 4}}}}),
                       knight, spell);
  EXPECT_EQ(knight->shields.front().type, ShieldType::permanent);
  EXPECT_FALSE(knight->shields.front().remainingDuration) << "a duration counts only for a timed shield";
  EXPECT_FALSE(knight->shields.front().manifestFilter);
}

// Zero, negative and text amounts all count as no shield; the string "5" is not converted to a
// number. The buff itself still applies, so its line stays the last message with no shield line
// after it. Repeated casts of Hollow write the same line, because the stack count is not part of
// it.
TEST_F(BuffDebuffExecutorTest, BuffShieldOfNoPointsAddsNothing) {
  for (const Json& amount : {Json(0), Json(-2), Json("5")}) {
    executor.executeBuff(
        buffDebuffEffectExecutorEffectOf("buff_stats", Json{{"name", "Hollow"}, {"shield", {{"amount", amount}}}}),
        knight, spell);
    EXPECT_TRUE(knight->shields.empty());
    EXPECT_EQ(lastMessage(), "  → Applied Hollow to Knight");
  }
}

// The limit is checked between categories and not between single debuffs. With max_removed 1, the
// poison category still loses both Venom and Toxin, giving 2 removed, and the limit then stops the
// cleanse before it reaches the curse Hex.
TEST_F(BuffDebuffExecutorTest, CleanseTakesWholeCategoriesUntilTheLimitIsReached) {
  knight->addDebuff(debuffOf("Venom", BuffDebuffCategory::poison));
  knight->addDebuff(debuffOf("Toxin", BuffDebuffCategory::poison));
  knight->addDebuff(debuffOf("Hex", BuffDebuffCategory::curse));
  knight->addDebuff(debuffOf("Rot", BuffDebuffCategory::disease, /*dispellable=*/false));

  executor.executeCleanse(buffDebuffEffectExecutorEffectOf("cleanse_debuffs", Json{{"max_removed", 1}}),
                          Player::player1, knight, spell);

  ASSERT_EQ(knight->debuffs.size(), 2u);
  EXPECT_EQ(knight->debuffs[0].name, "Hex");
  EXPECT_EQ(knight->debuffs[1].name, "Rot") << "an undispellable debuff is never cleansed";
  EXPECT_EQ(lastMessage(), "  → Cleansed 2 debuff(s) from Knight");
  EXPECT_EQ(vfx.calls.back().effectId, "cleanse_light");
  // Hex was put on the unit directly, without the executor and so without an overlay. Finding one
  // now shows that a cleanse also syncs overlays for the debuffs that remain.
  EXPECT_NE(overlayOf(*knight, UnitOverlayType::status, knight->debuffs[0].id), nullptr);

  // Rot is the one disease present and cannot be dispelled, so naming its category still removes
  // nothing and gives the "no debuffs" line.
  executor.executeCleanse(buffDebuffEffectExecutorEffectOf("cleanse_debuffs", Json{{"categories", {"disease"}}}),
                          Player::player1, knight, spell);
  EXPECT_EQ(knight->debuffs.size(), 2u);
  EXPECT_EQ(lastMessage(), "  → Knight had no debuffs to cleanse");
  EXPECT_EQ(vfx.calls.size(), 2u) << "the cleanse effect plays also when nothing was removed";
}

// A null value selects the default categories, which include physical, magical and spiritual. The
// card's impact_vfx_id replaces the standard dispel effect; the later casts use a card without
// that setting and play "dispel_dark".
TEST_F(BuffDebuffExecutorTest, DispelTakesEnemyAndNeutralBuffsWithTheCardsImpactEffect) {
  CardModel purge = spell;
  purge.vfxConfig = Json{{"impact_vfx_id", "purge_flash"}};
  raider->addBuff(buffOf("Haste", BuffDebuffCategory::physical));
  raider->addBuff(buffOf("Glow", BuffDebuffCategory::magical));
  raider->addBuff(buffOf("Hex", BuffDebuffCategory::curse));

  executor.executeDispel(buffDebuffEffectExecutorEffectOf("dispel_buffs", nullptr), Player::player1, raider, purge);
  ASSERT_EQ(raider->buffs.size(), 1u);
  EXPECT_EQ(raider->buffs.front().name, "Hex") << "a curse is not among the default categories";
  EXPECT_EQ(lastMessage(), "  → Dispelled 2 buff(s) from Raider");
  EXPECT_EQ(vfx.calls.back().effectId, "purge_flash");

  // A neutral unit counts as a valid dispel target for player1, although the same kind of unit is
  // refused by cleanse as not being an ally.
  const UnitRef wisp = match.neutral({7, 7}, unitCard("Wisp"));
  wisp->addBuff(buffOf("Veil", BuffDebuffCategory::spiritual));
  executor.executeDispel(buffDebuffEffectExecutorEffectOf("dispel_buffs", nullptr), Player::player1, wisp, spell);
  EXPECT_TRUE(wisp->buffs.empty());
  EXPECT_EQ(vfx.calls.back().effectId, "dispel_dark");

  executor.executeDispel(buffDebuffEffectExecutorEffectOf("dispel_buffs", nullptr), Player::player1, wisp, spell);
  EXPECT_EQ(lastMessage(), "  → Wisp had no buffs to dispel");
  EXPECT_EQ(vfx.calls.size(), 3u) << "the dispel effect plays also when nothing was removed";
}

TEST_F(BuffDebuffExecutorTest, CleanseDispelAndImmunityRefuseTheWrongTargetAndChangeNothing) {
  // The raider and the knight carry something that could be removed, so their refusals come from
  // the side check and not from having nothing to remove. The snapshot comparison would also catch
  // a record that was taken off despite the refusal.
  knight->addDebuff(debuffOf("Venom", BuffDebuffCategory::poison));
  raider->addDebuff(debuffOf("Venom", BuffDebuffCategory::poison));
  knight->addBuff(buffOf("Haste", BuffDebuffCategory::physical));
  const UnitRef wisp = match.neutral({7, 7}, unitCard("Wisp"));
  const CardEffect none = buffDebuffEffectExecutorEffectOf("any", nullptr);
  const struct {
    std::string operation;
    UnitRef target;
    std::string line;
  } cases[] = {
      {"cleanse", nullptr, "  → Cleanse fizzled: no valid target"},
      {"cleanse", raider, "  → Cleanse fizzled: can only cleanse allies"},
      {"cleanse", wisp, "  → Cleanse fizzled: can only cleanse allies"},
      {"dispel", nullptr, "  → Dispel fizzled: no valid target"},
      {"dispel", knight, "  → Dispel fizzled: can only dispel enemies"},
      {"immunity", nullptr, "  → Divine Intervention fizzled: no valid target"},
      {"immunity", raider, "  → Divine Intervention fizzled: can only target allies"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Json before = matchSnapshot(match.state());
    if (c.operation == "cleanse") executor.executeCleanse(none, Player::player1, c.target, spell);
    if (c.operation == "dispel") executor.executeDispel(none, Player::player1, c.target, spell);
    if (c.operation == "immunity") executor.executeGrantImmunity(none, Player::player1, c.target, spell);
    before["messages"].push_back(c.line);
    EXPECT_EQ(matchSnapshot(match.state()), before);
  }
  // A refused target plays no effect at all, unlike a valid target with nothing to remove, where
  // the effect still plays.
  EXPECT_TRUE(vfx.calls.empty());
}

// An unset turns value means that both the remaining and the maximum duration must be unset. The
// suffix is expected word for word in the match message as well as in the log line.
struct ImmunityCase {
  const char* name;
  std::optional<std::string> duration;
  DurationMode mode;
  std::optional<int> turns;
  std::string suffix;
  friend void PrintTo(const ImmunityCase& c, std::ostream* out) { *out << c.name; }
};

class GrantImmunity : public BuffDebuffExecutorTest, public ::testing::WithParamInterface<ImmunityCase> {};

TEST_P(GrantImmunity, LastsAsItsDurationSays) {
  const ImmunityCase& c = GetParam();
  executor.executeGrantImmunity(buffDebuffEffectExecutorEffectOf("grant_damage_immunity", nullptr, c.duration),
                                Player::player1, knight, spell);

  ASSERT_EQ(knight->buffs.size(), 1u);
  const BuffDebuffInstance& buff = knight->buffs.front();
  EXPECT_EQ(buff.name, "Divine Protection");
  EXPECT_EQ(buff.category, BuffDebuffCategory::spiritual);
  EXPECT_EQ(buff.iconId, "buff_divine_protection");
  EXPECT_EQ(buff.durationMode, c.mode);
  EXPECT_EQ(buff.remainingDuration, c.turns);
  EXPECT_EQ(buff.maxDuration, c.turns);
  EXPECT_TRUE(knight->hasAnyAbility("damage_immune"));
  // Raw damage of 4 must report 0 dealt and leave the unit at its 10 hp, so immunity is tested by
  // its result and not just by the ability's presence.
  EXPECT_EQ(knight->takeRawDamage(4), 0);
  EXPECT_EQ(knight->hp, 10);
  EXPECT_EQ(lastMessage(), "  → Knight gained Divine Protection (damage immunity" + c.suffix + ")");
  EXPECT_TRUE(logged("[DivineIntervention] Applied damage immunity to Knight" + c.suffix));
  EXPECT_EQ(vfx.calls.back().effectId, "divine_intervention");
  EXPECT_NE(overlayOf(*knight, UnitOverlayType::buff, buff.id), nullptr);
}

// Numeric text gives that many turns, and text that cannot be read gives one turn, with the
// singular "turn" in the line. No duration and "end_of_cycle" mean the same: battle-based with a
// count of 1. Permanent has no count and adds no suffix.
INSTANTIATE_TEST_SUITE_P(
    BuffDebuffEffectExecutor, GrantImmunity,
    ::testing::Values(ImmunityCase{"ThreeTurns", "3", DurationMode::turnBased, 3, " for 3 turns"},
                      ImmunityCase{"UnreadableText", "soon", DurationMode::turnBased, 1, " for 1 turn"},
                      ImmunityCase{"NoDuration", std::nullopt, DurationMode::battleBased, 1, " until end of cycle"},
                      ImmunityCase{"EndOfCycle", "end_of_cycle", DurationMode::battleBased, 1, " until end of cycle"},
                      ImmunityCase{"Permanent", "permanent", DurationMode::permanent, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuffDebuffExecutorTest, SecondImmunityRefreshesTheFirst) {
  const CardEffect grant = buffDebuffEffectExecutorEffectOf("grant_damage_immunity", nullptr, "2");
  executor.executeGrantImmunity(grant, Player::player1, knight, spell);
  // Ticking between the two grants matters: the final 2 then shows that the second grant restored
  // the duration instead of leaving the first one running.
  knight->tickBuffsDebuffsTurn();
  executor.executeGrantImmunity(grant, Player::player1, knight, spell);
  ASSERT_EQ(knight->buffs.size(), 1u);
  EXPECT_EQ(knight->buffs.front().remainingDuration, 2);
}

// Builds its own match because the fixture always supplies an effect player and an overlay store,
// and here both are null. The final counts follow the casts: Might and the immunity make two buffs
// on the knight, Venom is cleansed again, and the raider loses Haste.
TEST(BuffDebuffEffectExecutor, WithoutAnOverlayStoreEveryOperationStillChangesTheUnit) {
  test::TestMatch match;
  const UnitRef knight = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  const UnitRef raider = match.unit(Player::player2, {4, 7}, unitCard("Raider"));
  // Declared before the executor, whose callback captures it by reference, so it is destroyed
  // after the executor.
  std::vector<std::string> lines;
  BuffDebuffEffectExecutor executor(match.state(), nullptr, nullptr);
  executor.onLog = [&](const std::string& line) { lines.push_back(line); };
  const CardModel spell{.id = "spell_x", .name = "X", .type = "spell"};

  executor.executeBuff(buffDebuffEffectExecutorEffectOf("buff_stats", Json{{"name", "Might"}, {"stats", {{"atk", 1}}}}),
                       knight, spell);
  executor.executeDebuff(
      buffDebuffEffectExecutorEffectOf("debuff_stats", Json{{"name", "Venom"}, {"category", "poison"}}), knight, spell);
  executor.executeCleanse(buffDebuffEffectExecutorEffectOf("cleanse_debuffs", nullptr), Player::player1, knight, spell);
  raider->addBuff(buffOf("Haste", BuffDebuffCategory::physical));
  executor.executeDispel(buffDebuffEffectExecutorEffectOf("dispel_buffs", nullptr), Player::player1, raider, spell);
  executor.executeGrantImmunity(buffDebuffEffectExecutorEffectOf("grant_damage_immunity", nullptr), Player::player1,
                                knight, spell);

  EXPECT_EQ(knight->buffs.size(), 2u);
  EXPECT_EQ(knight->effectiveAtkWithItems(), 3);
  EXPECT_TRUE(knight->debuffs.empty());
  EXPECT_TRUE(raider->buffs.empty());
  EXPECT_TRUE(knight->isDamageImmune());
  // Compares whole lines, so the spacing inside the text has to match exactly, unlike the
  // substring search in the fixture.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[BuffDebuff]   -> Skipped: unitOverlayController is NULL"),
            lines.end());
}

TEST_F(BuffDebuffExecutorTest, ClearingAUnitsBuffOverlaysLeavesItsOtherOverlays) {
  executor.executeBuff(buffDebuffEffectExecutorEffectOf("buff_stats", Json{{"name", "Might"}}), knight, spell);
  executor.executeDebuff(buffDebuffEffectExecutorEffectOf("debuff_stats", Json{{"name", "Hex"}}), knight, spell);
  // Placed straight into the store, with no shield on the unit, to have a third kind of overlay on
  // the knight. Together with his buff, his debuff and the raider's buff this makes the four
  // counted next.
  overlays.updateShieldOverlay(knight->instanceId, "shield_1", 2, 2);
  executor.executeBuff(buffDebuffEffectExecutorEffectOf("buff_stats", Json{{"name", "Might"}}), raider, spell);
  ASSERT_EQ(overlays.overlayCount(), 4u);

  // Removes the knight's buff and status overlays, 4 down to 2. His shield overlay and the
  // raider's buff overlay must survive, so clearing has to go by both unit and type.
  clearBuffDebuffOverlays(&overlays, *knight);
  ASSERT_EQ(overlays.overlayCount(), 2u);
  EXPECT_NE(overlayOf(*knight, UnitOverlayType::shield, "shield_1"), nullptr);
  EXPECT_NE(overlayOf(*raider, UnitOverlayType::buff, raider->buffs.front().id), nullptr);
  // Passing a null store has to be accepted as a no-op; there is nothing to assert beyond the call
  // returning.
  clearBuffDebuffOverlays(nullptr, *raider);
}

}  // namespace
}  // namespace zv
