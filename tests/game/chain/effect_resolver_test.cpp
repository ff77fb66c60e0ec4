/*
 * Checks how the resolver turns one chain link into a result, from the static helpers that read
 * values, names, contexts and visual effect ids up to a full resolve. The helpers are called
 * directly, several of them with tables of cases. The fixture cases send a link through resolve
 * and then look at four things: the result, the log lines, what onResolved reported and a JSON
 * snapshot of the match. A link that fizzles in these cases must leave the match as it was and
 * must not reach onResolved. The last test covers the lenient readers for effect settings, which
 * round differently from the resolver's own value reader.
 */
#include "game/chain/effect_resolver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/chain/effect_settings.h"
#include "game/game_state.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::LinkOptions;
using test::makeLink;
using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

// The label names the case in failure messages. GoogleTest finds PrintTo by argument-dependent
// lookup and so prints the label instead of the raw members.
struct IntValueCase {
  const char* label;
  Json value;
  std::optional<int> expected;
  friend void PrintTo(const IntValueCase& c, std::ostream* out) { *out << c.label; }
};

class EffectResolverIntValue : public testing::TestWithParam<IntValueCase> {};

TEST_P(EffectResolverIntValue, ReadsABareWholeNumberOrTheAmountOfAMap) {
  EXPECT_EQ(EffectResolver::getIntValue(GetParam().value), GetParam().expected) << GetParam().label;
}

// The reader is strict: text "3" is not parsed, 2.5 is not cut to 2, and 2 to the power of 40
// gives no value instead of a wrapped int. The same strictness holds for the number inside
// "amount". Negative whole numbers pass unchanged.
INSTANTIATE_TEST_SUITE_P(Values, EffectResolverIntValue,
                         testing::Values(IntValueCase{"whole number", 3, 3}, IntValueCase{"negative", -2, -2},
                                         IntValueCase{"amount", Json{{"amount", 4}}, 4},
                                         IntValueCase{"map without amount", Json::object(), std::nullopt},
                                         IntValueCase{"text", "3", std::nullopt},
                                         IntValueCase{"null", nullptr, std::nullopt},
                                         IntValueCase{"fraction", 2.5, std::nullopt},
                                         IntValueCase{"fractional amount", Json{{"amount", 2.5}}, std::nullopt},
                                         IntValueCase{"null amount", Json{{"amount", nullptr}}, std::nullopt},
                                         IntValueCase{"beyond int", Json(std::int64_t{1} << 40), std::nullopt}),
                         zv::test::printedName);

struct EffectResolverNameCase {
  std::string name;
  std::string expected;
  friend void PrintTo(const EffectResolverNameCase& c, std::ostream* out) { *out << c.name; }
};

class EffectResolverEnumName : public testing::TestWithParam<EffectResolverNameCase> {};

TEST_P(EffectResolverEnumName, TurnsSnakeCaseIntoEnumValueNames) {
  EXPECT_EQ(EffectResolver::normalizeEnumName(GetParam().name), GetParam().expected);
}

// An underscore is dropped and the letter after it is capitalised, so "end_of_turn" becomes
// "endOfTurn". Two underscores in a row count as one, a trailing one just vanishes, and a leading
// one capitalises the first letter. Names without underscores come back unchanged.
INSTANTIATE_TEST_SUITE_P(Names, EffectResolverEnumName,
                         testing::Values(EffectResolverNameCase{"turn_based", "turnBased"},
                                         EffectResolverNameCase{"end_of_turn", "endOfTurn"},
                                         EffectResolverNameCase{"battle__based", "battleBased"},
                                         EffectResolverNameCase{"permanent", "permanent"},
                                         EffectResolverNameCase{"turnBased", "turnBased"},
                                         // Deliberately not lower-cased: a capitalised mode matches no mode.
                                         EffectResolverNameCase{"Turn_based", "TurnBased"},
                                         EffectResolverNameCase{"until_", "until"},
                                         EffectResolverNameCase{"_action", "Action"}),
                         zv::test::printedName);

TEST(EffectResolverTable, ListsTheFiftyFourKeysInRegistrationOrder) {
  const auto keys = EffectResolver::actionKeys();
  ASSERT_EQ(keys.size(), 54u);
  EXPECT_EQ(keys.front(), "heal_adjacent");
  // A key from the middle is pinned too, so moving entries within the table fails here even when
  // both ends stay put.
  EXPECT_EQ(keys[23], "draw_cards");
  EXPECT_EQ(keys.back(), "immobilize");
  // A set drops duplicates, so equal sizes prove that no key is listed twice.
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(EffectResolverTable, KeepsBuiltHandlersInTableOrder) {
  const EffectResolver resolver;
  const auto keys = EffectResolver::actionKeys();
  auto next = keys.begin();
  for (const auto& [key, handler] : resolver.handlers()) {
    // The search resumes at the previous match instead of the start, which is what checks the
    // order: a handler whose key stands earlier in the table runs the search to the end and fails.
    // Table keys without a built handler are simply stepped over.
    next = std::find(next, keys.end(), key);
    ASSERT_NE(next, keys.end()) << key << " is missing or out of order";
    EXPECT_TRUE(handler) << key;
  }
}

TEST(EffectResolutionResult, FizzlePrefixesTheReasonAndCarriesNoData) {
  const auto fizzled = EffectResolutionResult::fizzled("Target no longer exists");
  EXPECT_FALSE(fizzled.success);
  EXPECT_EQ(fizzled.message, "Effect fizzled: Target no longer exists");
  EXPECT_TRUE(fizzled.data.is_null());

  const auto succeeded = EffectResolutionResult::succeeded("Done", Json{{"drawn", 2}});
  EXPECT_TRUE(succeeded.success);
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(succeeded.data, (Json{{"drawn", 2}}));
}

class EffectResolverFrame : public ResolverTest {
 protected:
  EffectResolverFrame() {
    // Records each report as "action: message". An empty list after a resolve therefore means that
    // the link was never reported, which is how the fizzle cases tell an early stop from a handler
    // that ran.
    resolver.onResolved = [this](const ChainLink& link, const EffectResolutionResult& result) {
      resolvedActions.push_back(link.effect->action + ": " + result.message);
    };
  }

  std::vector<std::string> resolvedActions;
};

TEST_F(EffectResolverFrame, UnknownActionFizzlesWithoutChangingTheMatch) {
  match.gold(Player::player1, 3);
  match.unit(Player::player1, {10, 4});
  // Taken after the gold and the unit are in place, so the later comparison sees only what
  // resolving changed.
  const Json before = matchSnapshot(match.state());

  const auto result = resolve("foo", 2);

  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Effect fizzled: Unknown effect action: foo");
  EXPECT_TRUE(result.data.is_null());
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(logged("[EffectResolver] WARNING: No handler for effect action: foo"));
  EXPECT_TRUE(resolvedActions.empty());
}

TEST_F(EffectResolverFrame, KeysMatchExactlyLetterCaseIncluded) {
  // Differs from the registered "gain_gold" in letter case alone. The message repeats the key as
  // it was given, and the gold stays at 0.
  const auto result = resolve("Gain_Gold", 2);
  EXPECT_EQ(result.message, "Effect fizzled: Unknown effect action: Gain_Gold");
  EXPECT_EQ(match.player(Player::player1).gold(), 0);
}

TEST_F(EffectResolverFrame, SourceAtZeroHitPointsStillOnTheBoardFizzlesBeforeItsHandler) {
  match.gold(Player::player2, 4);
  const UnitRef source = match.unit(Player::player1, {10, 4});
  // Hit points are set directly, so the unit keeps its cell. This separates the test for being
  // alive from the test for being on the board. Player 2 holds 4 gold, so a steal that ran anyway
  // would show up in the snapshot.
  source->hp = 0;
  const Json before = matchSnapshot(match.state());

  const auto result = resolve("steal_gold", 3, {.source = source});

  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Effect fizzled: Source unit no longer on field");
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(logged("Source unit " + source->instanceId + " no longer exists - effect fizzles"));
  EXPECT_TRUE(resolvedActions.empty());
}

TEST_F(EffectResolverFrame, SourceReplacedOnItsCellFizzles) {
  const UnitRef source = match.unit(Player::player1, {10, 4});
  ASSERT_TRUE(match->removeUnit(source));
  // The newcomer has the same owner and the same cell as the removed source. The check must
  // therefore compare the unit itself; asking whether the cell is occupied would wrongly let the
  // effect through.
  match.unit(Player::player1, {10, 4});

  const auto result = resolve("gain_gold", 2, {.source = source});

  EXPECT_EQ(result.message, "Effect fizzled: Source unit no longer on field");
  EXPECT_EQ(match.player(Player::player1).gold(), 0);
}

TEST_F(EffectResolverFrame, SourceThatMovedDuringTheChainIsStillFound) {
  const UnitRef source = match.unit(Player::player1, {10, 4});
  // The source is moved after it was created at {10, 4}, as an earlier link might do. The effect
  // must still find it at {9, 4} and pay out the 2 gold.
  ASSERT_TRUE(match->moveUnit(source, {9, 4}));

  const auto result = resolve("gain_gold", 2, {.source = source});

  EXPECT_TRUE(result.success) << result.message;
  EXPECT_EQ(match.player(Player::player1).gold(), 2);
}

TEST_F(EffectResolverFrame, LogsTheLinkAndItsResultAndReportsIt) {
  const auto result = resolve("gain_gold", 2, {.name = "Lucky Coin"});

  // Only the first and last lines are pinned, which leaves handlers free to log in between.
  EXPECT_EQ(logLines.front(), "[EffectResolver] Resolving: Lucky Coin (action: gain_gold)");
  EXPECT_EQ(logLines.back(), "[EffectResolver] Result: " + result.message);
  EXPECT_EQ(resolvedActions, (std::vector<std::string>{"gain_gold: Player 1 gained 2 Gold"}));
}

// The lookup and the existence test differ on purpose: at 0 hit points the lookup still returns
// the unit, while sourceUnitExists says no. Callers that need a living source have to use the
// second one.
TEST_F(EffectResolverFrame, CurrentUnitIsTheLiveUnitAtTheRecordedAnchor) {
  const UnitRef unit = match.unit(Player::player1, {10, 4});
  unit->hp = 0;
  EXPECT_EQ(EffectResolver::getCurrentUnit(unit, match.state()), unit) << "hit points are not tested";
  EXPECT_FALSE(EffectResolver::sourceUnitExists(unit, match.state()));
  EXPECT_EQ(EffectResolver::getCurrentUnit(nullptr, match.state()), nullptr);

  // Built outside the match with an id of its own but the same anchor as the real unit. The lookup
  // must return null for it, not the unit that happens to stand there.
  const UnitRef stranger = makeUnit(unitCard("Stranger"), "player1_unit_99", Player::player1, {10, 4});
  EXPECT_EQ(EffectResolver::getCurrentUnit(stranger, match.state()), nullptr);
}

TEST(EffectResolverContext, ReadsTheLinksDataBeforeTheEffects) {
  const ContextData fromLink{{"damage", Json(3)}};
  const ContextData fromEffect{{"damage", Json(5)}};
  const auto both = makeLink("prevent_damage", nullptr, {.linkContext = fromLink, .effectContext = fromEffect});
  const auto effectOnly = makeLink("prevent_damage", nullptr, {.effectContext = fromEffect});
  const auto none = makeLink("prevent_damage");

  // With 3 on the link and 5 on the effect, the link wins. The effect's data is used only when the
  // link has none, and with neither the result is a null pointer, so callers must test it before
  // dereferencing.
  EXPECT_EQ(contextJson(*EffectResolver::contextOf(both), "damage"), 3);
  EXPECT_EQ(contextJson(*EffectResolver::contextOf(effectOnly), "damage"), 5);
  EXPECT_EQ(EffectResolver::contextOf(none), nullptr);
}

TEST(EffectResolverVfx, TakesTheCardsPhaseIdOrTheFallback) {
  const CardRef card = unitCard("Seer").card([](CardModel& c) {
    // Only "trigger" has the expected shape. "apply" holds text instead of a map and "impact" is
    // absent, and both lead to the fallback, as does a null card.
    c.vfxConfig = Json{{"trigger", {{"vfx_id", "seer_glow"}}}, {"apply", "not a map"}};
  });
  EXPECT_EQ(EffectResolver::cardVfxId(card, "trigger", "holy_barrier"), "seer_glow");
  EXPECT_EQ(EffectResolver::cardVfxId(card, "apply", "holy_barrier"), "holy_barrier");
  EXPECT_EQ(EffectResolver::cardVfxId(card, "impact", "holy_barrier"), "holy_barrier");
  EXPECT_EQ(EffectResolver::cardVfxId(nullptr, "trigger", "holy_barrier"), "holy_barrier");
}

TEST(EffectSettings, ReadsSettingsOfTheirKindAndTreatsTheRestAsAbsent) {
  const Json settings = {{"duration", 2.9},
                         {"penalty", -2.9},
                         {"count", "3"},
                         {"mode", "turn_based"},
                         {"level", 3},
                         {"reveal", true},
                         {"stats", {{"atk", 2}, {"def", 1.7}, {"note", "x"}}}};
  // Fractions are cut towards zero here, unlike in getIntValue, which refuses them: 2.9 gives 2,
  // and -2.9 gives -2 where rounding down would give -3.
  EXPECT_EQ(settingInt(settings, "duration"), 2);
  EXPECT_EQ(settingInt(settings, "penalty"), -2);
  EXPECT_EQ(settingInt(settings, "count"), std::nullopt);
  EXPECT_EQ(settingInt(settings, "missing"), std::nullopt);
  EXPECT_EQ(settingText(settings, "mode"), "turn_based");
  // Text is the one lenient reader: the number 3 is turned into "3", yet the same value is not
  // accepted as a flag, and the text "3" is not accepted as a number.
  EXPECT_EQ(settingText(settings, "level"), "3");
  EXPECT_EQ(settingFlag(settings, "reveal"), true);
  EXPECT_EQ(settingFlag(settings, "level"), std::nullopt);
  EXPECT_EQ(settingMap(settings, "mode"), nullptr);
  // Entries are judged one by one: 1.7 is cut to 1 and the text under "note" is left out, without
  // spoiling the rest of the map.
  EXPECT_EQ(settingNumberMap(settings, "stats"), (StatMap{{"atk", 2}, {"def", 1}}));
  EXPECT_TRUE(settingNumberMap(settings, "mode").empty());
  EXPECT_EQ(settingInt(Json(3), "duration"), std::nullopt) << "a value that is not a map has no settings";
}

}  // namespace
}  // namespace zv
