/*
 * Pins down the JSON form, the equality and the one-line text of scripted AI steps, along with the
 * ready-made settings built from them. Reading tests turn JSON into values, and writing tests go
 * back through toJson(), where the order of the keys counts as much as their content. Bad input is
 * met in two ways: an unknown step type or target type gets a default, while a wrong JSON type in
 * the tabulated members fails the whole read and reports the path to the member. The parameterised
 * tables share one short test body each, so a new case is a new row.
 */
#include "scenarios/scenario_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

ScenarioAction readAction(std::string_view text) { return readRecord<ScenarioAction>(text); }

TEST(ScenarioAISettings, EmptySettingsReadAsUnscriptedAndWriteOnlyTheFourFixedKeys) {
  const auto settings = readRecord<ScenarioAISettings>("{}");
  EXPECT_FALSE(settings.useScriptedAI);
  EXPECT_EQ(settings.player1PersonalityId, std::nullopt);
  EXPECT_EQ(settings.player2PersonalityId, std::nullopt);
  EXPECT_TRUE(settings.player1Actions.empty());
  EXPECT_TRUE(settings.player2Actions.empty());
  EXPECT_FALSE(settings.loopActions);
  // Absent members do not simply become zero or false: the delay falls back to 300 and logging is
  // on.
  EXPECT_EQ(settings.actionDelayMs, 300);
  EXPECT_TRUE(settings.verboseLogging);
  // The personality ids and the action lists are left out when unset or empty, while the four
  // plain members are written even at their defaults.
  EXPECT_EQ(keysOf(settings.toJson()),
            (std::vector<std::string>{"useScriptedAI", "loopActions", "actionDelayMs", "verboseLogging"}));
}

TEST(ScenarioAISettings, FullSettingsWriteTheirKeysInFieldOrderAndReadBackEqual) {
  // The plain members differ here from their defaults, for instance a delay of 0 against 300 and
  // logging off against on. A member lost in writing would read back as its default and break the
  // equality below.
  const ScenarioAISettings settings{
      .useScriptedAI = true,
      .player1PersonalityId = "arcana_01_the_magician",
      .player2PersonalityId = "arcana_07_the_chariot",
      .player1Actions = {ScenarioAction::move({4, 4})},
      .player2Actions = {ScenarioAction::pass("Done"), ScenarioAction{.type = ScenarioActionType::wait, .waitMs = 200}},
      .loopActions = true,
      .actionDelayMs = 0,
      .verboseLogging = false,
  };
  // The vectors are compared element by element, so this fails on a changed order as well as on a
  // missing or extra key.
  EXPECT_EQ(keysOf(settings.toJson()),
            (std::vector<std::string>{"useScriptedAI", "player1PersonalityId", "player2PersonalityId", "player1Actions",
                                      "player2Actions", "loopActions", "actionDelayMs", "verboseLogging"}));
  EXPECT_EQ(roundTrip(settings), settings);
}

TEST(ScenarioAction, TypeNamesMatchExactlyAndAnythingElseIsAPass) {
  EXPECT_EQ(readAction(R"({"type": "castFromSocket"})").type, ScenarioActionType::castFromSocket);
  EXPECT_EQ(readAction(R"({"type": "wait"})").type, ScenarioActionType::wait);
  // Matching is case-sensitive, so the capital letter alone turns the attack into a pass.
  EXPECT_EQ(readAction(R"({"type": "Attack"})").type, ScenarioActionType::pass);
  // A number in place of the type name is not an error, unlike a wrong type in the members listed
  // in the malformed table below.
  EXPECT_EQ(readAction(R"({"type": 1})").type, ScenarioActionType::pass);
  EXPECT_EQ(readAction(R"({})").type, ScenarioActionType::pass);
}

TEST(ScenarioAction, AnAbsentTargetTypeStaysUnsetWhileAnUnknownOneIsFixed) {
  const ScenarioAction absent = readAction(R"({"type": "attack", "targetPosition": {"row": 2, "col": 3}})");
  EXPECT_EQ(absent.targetType, std::nullopt);
  EXPECT_EQ(absent.targetPosition, (Position{2, 3}));
  // An explicit null counts as absent, whereas a name that matches no target type is read as
  // fixed. Unset and fixed are therefore two different results.
  EXPECT_EQ(readAction(R"({"targetType": null})").targetType, std::nullopt);
  EXPECT_EQ(readAction(R"({"targetType": "nearest"})").targetType, ScenarioTargetType::fixed);
  EXPECT_EQ(readAction(R"({"targetType": "lowestHpEnemy"})").targetType, ScenarioTargetType::lowestHpEnemy);
  // Written back as read: an unset target type is not turned into "fixed".
  EXPECT_FALSE(absent.toJson().contains("targetType"));
}

TEST(ScenarioAction, EveryFieldIsWrittenInFieldOrderWithScriptCellsColumnFirst) {
  // Every optional member is filled in, because an unset one would drop its key and the order
  // check could not see it. A new member of the step belongs here and in the key list below.
  const ScenarioAction action{
      .type = ScenarioActionType::socketCard,
      .unitId = "hero_king_clubs",
      .unitInstanceId = "p2_unit_3",
      .unitAtPosition = Position{1, 6},
      .cardId = "trap_snare",
      .targetPosition = Position{8, 2},
      .targetType = ScenarioTargetType::closestAlly,
      .targetUnitId = "unit_squire",
      .manifest = "stab",
      .socketSlot = 3,
      .waitMs = 250,
      .condition = ScenarioCondition{.unitAtPosition = Position{1, 6}, .minHp = 2},
      .fallbackAction = std::make_shared<const ScenarioAction>(ScenarioAction::pass("Give up")),
      .label = "Set the snare",
  };
  const Json json = action.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"type", "unitId", "unitInstanceId", "unitAtPosition", "cardId",
                                                    "targetPosition", "targetType", "targetUnitId", "manifest",
                                                    "socketSlot", "waitMs", "condition", "fallbackAction", "label"}));
  // Position{1, 6} is row 1, column 6, yet the script form puts col first. Comparing the dumped
  // text makes that order part of the check.
  EXPECT_EQ(json["unitAtPosition"].dump(), R"({"col":6,"row":1})");
  EXPECT_EQ(json["type"], "socketCard");
  EXPECT_EQ(json["targetType"], "closestAlly");
  // The fallback is read back into a new object, so this equality holds only because fallbacks are
  // compared by value.
  EXPECT_EQ(roundTrip(action), action);
}

TEST(ScenarioAction, AFallbackNestedThreeDeepReadsAndWritesBackUnchanged) {
  // The members are written in the order toJson() uses, with col before row in the cells, because
  // the dumped text is compared at the end. Reordering them here would break that comparison.
  const Json file = parseJson(R"({
    "type": "attack", "unitId": "hero_king_clubs", "targetPosition": {"col": 7, "row": 9},
    "condition": {"unitAtPosition": {"col": 7, "row": 9}, "maxHp": 4},
    "fallbackAction": {
      "type": "move", "targetType": "closestEnemy",
      "condition": {"requiredPhase": "battlePhase"},
      "fallbackAction": {
        "type": "wait", "waitMs": 100, "condition": {"minFlow": 3},
        "fallbackAction": {"type": "pass", "label": "Nothing left"}
      }
    }
  })");
  const ScenarioAction action = ScenarioAction::fromJson(file);
  // Each pointer is asserted before the next line follows it, so a chain that was cut short stops
  // the test instead of dereferencing null. The steps run attack, move, wait, pass.
  ASSERT_NE(action.fallbackAction, nullptr);
  ASSERT_NE(action.fallbackAction->fallbackAction, nullptr);
  ASSERT_NE(action.fallbackAction->fallbackAction->fallbackAction, nullptr);
  EXPECT_EQ(action.fallbackAction->fallbackAction->fallbackAction->label, "Nothing left");
  EXPECT_EQ(action.toJson(), file);
  // The line above compares the values, and this one compares the text, which also pins the order
  // in which the keys are written.
  EXPECT_EQ(action.toJson().dump(), file.dump());
}

TEST(ScenarioAction, FallbacksCompareByValue) {
  // Each call allocates its own fallback, so two results never share a pointer. Equal labels can
  // then compare equal only if the comparison looks through the pointer.
  const auto withFallback = [](std::string label) {
    return ScenarioAction{.type = ScenarioActionType::attack,
                          .fallbackAction = std::make_shared<const ScenarioAction>(ScenarioAction::pass(label))};
  };
  EXPECT_EQ(withFallback("Wait"), withFallback("Wait"));
  EXPECT_NE(withFallback("Wait"), withFallback("Stop"));
  // A step with a fallback and one without must differ, so the comparison has to cope with null on
  // one side.
  EXPECT_NE(withFallback("Wait"), ScenarioAction{.type = ScenarioActionType::attack});
}

// Builds a step whose fallback chain holds `steps` actions in all.
Json fallbackChain(int steps) {
  Json action = {{"type", "pass"}, {"label", "last"}};
  // The chain grows from the inside out, with the last step built first and wrapped steps - 1
  // times. A count of 3 gives wait, wait, pass, and a count of 1 gives the bare pass. Moving the
  // chain into its new parent avoids copying it on each round.
  for (int i = 1; i < steps; ++i) action = Json{{"type", "wait"}, {"fallbackAction", std::move(action)}};
  return action;
}

TEST(ScenarioAction, AFallbackChainLongerThanTheNestingLimitIsATypeErrorNotADeepRecursion) {
  // The limit counts actions, not links: a chain of exactly kMaxJsonDepth actions, with one link
  // fewer, must still be read.
  const ScenarioAction longest = ScenarioAction::fromJson(fallbackChain(kMaxJsonDepth));
  int steps = 1;
  // The count starts at 1 for the outermost action and adds one per link followed. The raw
  // pointers own nothing and stay valid because the outermost action keeps the whole chain alive.
  for (const ScenarioAction* a = &longest; a->fallbackAction; a = a->fallbackAction.get()) ++steps;
  EXPECT_EQ(steps, kMaxJsonDepth);

  // A hand-written try block is used because the members of the caught error are checked as well
  // as its type. FAIL() leaves the test if nothing is thrown.
  try {
    ScenarioAction::fromJson(fallbackChain(kMaxJsonDepth + 1));
    FAIL() << "expected a type error";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(e.record(), "ScenarioAction");
    EXPECT_EQ(e.found(), "a longer chain");
  }
}

// One bad settings text and the path its error must report. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits. GoogleTest finds PrintTo through
// the argument type and shows the name on failure.
struct MalformedScript {
  const char* name;
  const char* settings;
  const char* path;
  friend void PrintTo(const MalformedScript& c, std::ostream* out) { *out << c.name; }
};

class ScenarioScriptMalformed : public ::testing::TestWithParam<MalformedScript> {};

TEST_P(ScenarioScriptMalformed, AWrongTypeFailsTheSettingsAtTheNamedMember) {
  // The lambda needs no capture because GetParam() is static. The read has to happen inside it, so
  // that typeErrorPath() can catch the error and answer with its path.
  EXPECT_EQ(typeErrorPath([] { readRecord<ScenarioAISettings>(GetParam().settings); }), GetParam().path);
}

// A path joins member names with dots and puts list positions, counted from 0, in brackets: the
// bad second action is player2Actions[1]. A missing member is reported under the path it would
// have had, as for the cell without col. Whole numbers must be written as such, so 300.0 is
// refused just like 250.5, and 3000000000 is refused because it exceeds 2147483647, the largest
// 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioScriptMalformed,
    ::testing::Values(
        MalformedScript{"TextSwitch", R"({"useScriptedAI": "true"})", "useScriptedAI"},
        MalformedScript{"FractionalDelay", R"({"actionDelayMs": 250.5})", "actionDelayMs"},
        MalformedScript{"RealDelay", R"({"actionDelayMs": 300.0})", "actionDelayMs"},
        MalformedScript{"DelayBeyondIntRange", R"({"actionDelayMs": 3000000000})", "actionDelayMs"},
        MalformedScript{"NumericLogging", R"({"verboseLogging": 1})", "verboseLogging"},
        MalformedScript{"NumericPersonality", R"({"player2PersonalityId": 7})", "player2PersonalityId"},
        MalformedScript{"MapAsActionList", R"({"player1Actions": {"type": "pass"}})", "player1Actions"},
        MalformedScript{"NumberAsAction", R"({"player2Actions": [{"type": "pass"}, 3]})", "player2Actions[1]"},
        MalformedScript{"FractionalCellRow", R"({"player2Actions": [{"unitAtPosition": {"row": 2.0, "col": 1}}]})",
                        "player2Actions[0].unitAtPosition.row"},
        MalformedScript{"CellWithoutCol", R"({"player2Actions": [{"targetPosition": {"row": 2}}]})",
                        "player2Actions[0].targetPosition.col"},
        MalformedScript{"ListAsCell", R"({"player2Actions": [{"targetPosition": [2, 1]}]})",
                        "player2Actions[0].targetPosition"},
        MalformedScript{"FractionalSlot", R"({"player2Actions": [{"socketSlot": 1.5}]})",
                        "player2Actions[0].socketSlot"},
        MalformedScript{"TextWait", R"({"player2Actions": [{"waitMs": "500"}]})", "player2Actions[0].waitMs"},
        MalformedScript{"FlagLabel", R"({"player2Actions": [{"label": false}]})", "player2Actions[0].label"},
        MalformedScript{"TextCondition", R"({"player2Actions": [{"condition": "low"}]})",
                        "player2Actions[0].condition"},
        MalformedScript{"FractionalMinHp", R"({"player2Actions": [{"condition": {"minHp": 2.5}}]})",
                        "player2Actions[0].condition.minHp"},
        MalformedScript{"FractionalConditionCell",
                        R"({"player2Actions": [{"condition": {"targetExists": {"row": 1, "col": 0.5}}}]})",
                        "player2Actions[0].condition.targetExists.col"},
        MalformedScript{"NumericPhase", R"({"player2Actions": [{"condition": {"requiredPhase": 6}}]})",
                        "player2Actions[0].condition.requiredPhase"},
        MalformedScript{"TextFallback", R"({"player2Actions": [{"fallbackAction": "pass"}]})",
                        "player2Actions[0].fallbackAction"},
        MalformedScript{"FractionalWaitInNestedFallback",
                        R"({"player2Actions": [{"fallbackAction": {"fallbackAction": {"waitMs": 1.5}}}]})",
                        "player2Actions[0].fallbackAction.fallbackAction.waitMs"}),
    [](const auto& info) { return std::string(info.param.name); });

// One step and the exact text expected for it. The name serves as the test's name and as the
// printed form of the parameter.
struct ActionText {
  const char* name;
  ScenarioAction action;
  const char* text;
  friend void PrintTo(const ActionText& c, std::ostream* out) { *out << c.name; }
};

class ScenarioActionText : public ::testing::TestWithParam<ActionText> {};

TEST_P(ScenarioActionText, TheOneLineTextNamesWhatTheStepDoes) {
  EXPECT_EQ(GetParam().action.toString(), GetParam().text);
}

// The text starts with the type and the quoted label, if there is one, and then lists the members
// that are set. The first row also pins what attack() fills in by itself: the unit, the manifest
// and the label. A fixed target type is not printed, so the last row, which has no cell either,
// shrinks to the bare type.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioActionText,
    ::testing::Values(
        ActionText{"FixedCrushAttack", ScenarioAction::attack({9, 7}),
                   "ScenarioAction(attack \"Attack with crush\", unit: hero_king_clubs, target: Position(9, 7), "
                   "manifest: crush)"},
        ActionText{"LabelledPass", ScenarioAction::pass("Done"), "ScenarioAction(pass \"Done\")"},
        ActionText{"UnlabelledWait", ScenarioAction{.type = ScenarioActionType::wait, .waitMs = 500},
                   "ScenarioAction(wait, wait: 500ms)"},
        ActionText{"DynamicAttack",
                   ScenarioAction::attackDynamic("Hit", ScenarioTargetType::enemyCastle, "unit_archer"),
                   "ScenarioAction(attack \"Hit\", unit: unit_archer, targetType: enemyCastle)"},
        // Neither the instance id, the equip target, the slot, the condition nor the fallback show.
        ActionText{"HiddenFields",
                   ScenarioAction{.type = ScenarioActionType::castCard,
                                  .unitInstanceId = "p2_unit_1",
                                  .unitAtPosition = Position{3, 4},
                                  .cardId = "spell_fireball",
                                  .targetUnitId = "unit_squire",
                                  .socketSlot = 2,
                                  .condition = ScenarioCondition{.minFlow = 3},
                                  .fallbackAction = std::make_shared<const ScenarioAction>()},
                   "ScenarioAction(castCard, unitAt: Position(3, 4), card: spell_fireball)"},
        ActionText{"FixedWithoutCell",
                   ScenarioAction{.type = ScenarioActionType::move, .targetType = ScenarioTargetType::fixed},
                   "ScenarioAction(move)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioAction, EnumsPrintAsTypeAndValueName) {
  // Here the enum's name is put in front, while the JSON form holds the bare value name, such as
  // castFromSocket.
  EXPECT_EQ(toString(ScenarioActionType::castFromSocket), "ScenarioActionType.castFromSocket");
  EXPECT_EQ(toString(ScenarioTargetType::highestThreatEnemy), "ScenarioTargetType.highestThreatEnemy");
}

// One factory for ready-made settings, with the search and the label its attack must carry. The
// factory is stored uncalled, so the settings are built inside the test and not while the table is
// set up.
struct ReadyMade {
  const char* name;
  std::function<ScenarioAISettings()> make;
  ScenarioTargetType target;
  const char* label;
  friend void PrintTo(const ReadyMade& c, std::ostream* out) { *out << c.name; }
};

class ScenarioReadyMadeSettings : public ::testing::TestWithParam<ReadyMade> {};

TEST_P(ScenarioReadyMadeSettings, PlayerTwoLoopsOneDynamicAttackThenTheSharedWait) {
  const ScenarioAISettings settings = GetParam().make();
  EXPECT_TRUE(settings.useScriptedAI);
  EXPECT_TRUE(settings.player1Actions.empty());
  ASSERT_EQ(settings.player2Actions.size(), 2U);
  // The expected step comes from the same factory function with its unit argument left at the
  // default, so the ready-made scripts may not name a unit of their own.
  EXPECT_EQ(settings.player2Actions[0], ScenarioAction::attackDynamic(GetParam().label, GetParam().target));
  EXPECT_EQ(settings.player2Actions[1], ScenarioAction::pass("Wait"));
  EXPECT_TRUE(settings.loopActions);
  // These scripts pause for 500 ms, not for the 300 ms that settings get when they are read
  // without a delay.
  EXPECT_EQ(settings.actionDelayMs, 500);
  EXPECT_TRUE(settings.verboseLogging);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenarioReadyMadeSettings,
                         ::testing::Values(ReadyMade{"FocusLowHp", ScenarioAISettings::focusLowHp,
                                                     ScenarioTargetType::lowestHpEnemy, "Attack lowest HP enemy"},
                                           ReadyMade{"AttackPlayerChampion", ScenarioAISettings::attackPlayerChampion,
                                                     ScenarioTargetType::enemyChampion, "Attack enemy champion"},
                                           ReadyMade{"AttackAdjacent", ScenarioAISettings::attackAdjacent,
                                                     ScenarioTargetType::adjacentEnemy, "Attack adjacent enemy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioAISettings, ScriptedAndPersonalitySettingsTakeTheirOwnDelays) {
  // The second argument switches looping on, and the delay of 500 is set by the factory itself.
  const ScenarioAISettings scripted = ScenarioAISettings::scriptedP2({ScenarioAction::move({5, 5})}, true);
  EXPECT_TRUE(scripted.useScriptedAI);
  EXPECT_EQ(scripted.player2Actions, std::vector<ScenarioAction>{ScenarioAction::move({5, 5})});
  EXPECT_TRUE(scripted.loopActions);
  EXPECT_EQ(scripted.actionDelayMs, 500);

  // Called without arguments, this picks a personality for player 2, leaves scripting off and
  // keeps the general delay of 300.
  const ScenarioAISettings personality = ScenarioAISettings::withPersonality();
  EXPECT_FALSE(personality.useScriptedAI);
  EXPECT_EQ(personality.player2PersonalityId, "arcana_07_the_chariot");
  EXPECT_TRUE(personality.player2Actions.empty());
  EXPECT_EQ(personality.actionDelayMs, 300);
}

}  // namespace
}  // namespace zv
