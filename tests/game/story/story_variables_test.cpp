/*
 * Exercises the small language that stories use for variables: placeholders in text, the written
 * form of values, pronouns, assignments and conditions, plus the catalogue of variable
 * definitions. An assignment reads the old value from a story state, computes the new one, holds
 * it to the catalogue's bounds and returns the resulting state; conditions read variables and
 * flags from such a state. The catalogue is one process-wide instance, so fixtures that use it
 * reset it before and after each test. Catalogue files are served from memory, and the
 * asynchronous load is driven by a virtual scheduler.
 */
#include "game/story/story_variables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

// The player's name and gender sit in the same object as the story's own variables, under
// player_name and player_gender. Placeholders such as {Name} or {their} are worked out from those
// keys.
struct SubstitutionCase {
  const char* name;
  const char* text;
  Json variables;
  const char* expected;
  // Makes a failing row show its name in place of its pointers and JSON.
  friend void PrintTo(const SubstitutionCase& c, std::ostream* out) { *out << c.name; }
};

class StorySubstitution : public ::testing::TestWithParam<SubstitutionCase> {};

// A placeholder that cannot be resolved must come out character for character, so the expected
// text of such rows equals the input.
TEST_P(StorySubstitution, ReplacesWhatResolvesAndLeavesTheRestAsWritten) {
  EXPECT_EQ(substituteVars(GetParam().text, GetParam().variables), GetParam().expected);
}

// A capital at the start of a placeholder raises just the first letter of the result: {NAME} with
// "mira vale" gives "Mira vale". The exact name is tried before its lower-case form, so {Gold}
// with Gold "big" and gold 4 gives "Big". The dollar form takes the longest name, so $gold_total
// reads 9 rather than gold followed by "_total". A null variable counts as missing, and a space
// after the brace or an unclosed brace leaves the text alone. Pronouns without a gender fall back
// to the "they" forms.
INSTANTIATE_TEST_SUITE_P(
    Table, StorySubstitution,
    ::testing::Values(
        SubstitutionCase{"PlainText", "Hello there!", Json::object(), "Hello there!"},
        SubstitutionCase{"CapitalisedName", "Hello {Name}!", Json{{"player_name", "mira"}}, "Hello Mira!"},
        SubstitutionCase{"NameMissing", "Hello {Name}!", Json::object(), "Hello {Name}!"},
        SubstitutionCase{"AllCapsRaisesOnlyTheFirstLetter", "{NAME}", Json{{"player_name", "mira vale"}}, "Mira vale"},
        SubstitutionCase{"PlayerNameAliases", "${playerName} / $player_name", Json{{"player_name", "Rook"}},
                         "Rook / Rook"},
        SubstitutionCase{"Gender", "{gender}", Json{{"player_gender", "female"}}, "female"},
        SubstitutionCase{"PossessiveInAnyCase", "{their} sword", Json{{"player_gender", "FeMaLe"}}, "her sword"},
        SubstitutionCase{"CapitalisedWithoutGender", "{Theirs}", Json::object(), "Theirs"},
        SubstitutionCase{"Reflexive", "{themselves}", Json{{"player_gender", "male"}}, "himself"},
        SubstitutionCase{"SubjectCapitalised", "{They} nod.", Json{{"player_gender", "female"}}, "She nod."},
        SubstitutionCase{"PronounWord", "$pronoun and {them}", Json{{"player_gender", "male"}}, "he and him"},
        SubstitutionCase{"DollarAndDigit", "$5 for {x} and ${x", Json::object(), "$5 for {x} and ${x"},
        SubstitutionCase{"BraceAndSpace", "{ gold} costs", Json{{"gold", 3}}, "{ gold} costs"},
        SubstitutionCase{"UnclosedBrace", "${gold", Json{{"gold", 3}}, "${gold"},
        SubstitutionCase{"IntegerVariable", "$gold coins", Json{{"gold", 12}}, "12 coins"},
        SubstitutionCase{"RealVariable", "$gold coins", Json{{"gold", 12.5}}, "12.5 coins"},
        SubstitutionCase{"WholeReal", "{gold}", Json{{"gold", 3.0}}, "3.0"},
        SubstitutionCase{"TextVariable", "$gold", Json{{"gold", "seven"}}, "seven"},
        SubstitutionCase{"GreedyName", "$gold_total and $gold.", Json{{"gold", 1}, {"gold_total", 9}}, "9 and 1."},
        SubstitutionCase{"LowerCaseFallback", "{Gold}", Json{{"gold", 4}}, "4"},
        SubstitutionCase{"ExactNameFirst", "{Gold}", Json{{"Gold", "big"}, {"gold", 4}}, "Big"},
        SubstitutionCase{"NullVariableIsNothing", "{gold}", Json{{"gold", nullptr}}, "{gold}"},
        SubstitutionCase{"EveryForm", "${a}$b{c}", Json{{"a", 1}, {"b", 2}, {"c", 3}}, "123"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ValueTextCase {
  const char* name;
  Json value;
  const char* expected;
  friend void PrintTo(const ValueTextCase& c, std::ostream* out) { *out << c.name; }
};

class StoryValueText : public ::testing::TestWithParam<ValueTextCase> {};

// Goes through storyValueText directly, which lets rows check numbers without a surrounding
// sentence.
TEST_P(StoryValueText, WritesNumbersInTheirOrdinaryForm) {
  EXPECT_EQ(storyValueText(GetParam().value), GetParam().expected);
}

// A whole real keeps its ".0", so 3.0 stays distinct from the integer 3. Reals use the fewest
// digits that read back to the same value, which is why 0.1 + 0.2 shows 0.30000000000000004. Fixed
// notation still holds at 1e20 and at 0.000001; 1e21 and 1.5e-7 switch to an exponent, written
// with a plus sign when positive and without zero padding.
INSTANTIATE_TEST_SUITE_P(Table, StoryValueText,
                         ::testing::Values(ValueTextCase{"Integer", -42, "-42"}, ValueTextCase{"WholeReal", 3.0, "3.0"},
                                           ValueTextCase{"Fraction", 2.5, "2.5"},
                                           ValueTextCase{"ShortestRoundTrip", 0.1, "0.1"},
                                           ValueTextCase{"SumOfTenths", 0.1 + 0.2, "0.30000000000000004"},
                                           ValueTextCase{"Zero", 0.0, "0.0"},
                                           ValueTextCase{"NegativeFraction", -0.75, "-0.75"},
                                           ValueTextCase{"LargeFixed", 1e20, "100000000000000000000.0"},
                                           ValueTextCase{"ExponentFromE21", 1e21, "1e+21"},
                                           ValueTextCase{"LargeWithDigits", 1.5e22, "1.5e+22"},
                                           ValueTextCase{"SmallFixed", 0.000001, "0.000001"},
                                           ValueTextCase{"ExponentBelowE6", 1.5e-7, "1.5e-7"},
                                           ValueTextCase{"NegativeSmall", -2e-9, "-2e-9"},
                                           ValueTextCase{"Text", "Mira", "Mira"}, ValueTextCase{"Flag", true, "true"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order is subject, object, possessive before a noun, possessive alone, reflexive. It matters
// because "his" and "her" each fill two places, so swapped fields would show for one gender and
// not the other. The gender is read without regard to case.
TEST(StoryPronouns, FollowThePlayersGender) {
  EXPECT_EQ(pronounsFor(Json{{"player_gender", "Male"}}), (Pronouns{"he", "him", "his", "his", "himself"}));
  EXPECT_EQ(pronounsFor(Json{{"player_gender", "female"}}), (Pronouns{"she", "her", "her", "hers", "herself"}));
  // This value gets the same forms as a state with no gender at all.
  EXPECT_EQ(pronounsFor(Json{{"player_gender", "nonbinary"}}),
            (Pronouns{"they", "them", "their", "theirs", "themself"}));
  EXPECT_EQ(pronounsFor(Json::object()), (Pronouns{"they", "them", "their", "theirs", "themself"}));
}

// Assignments and conditions against a state on an empty catalogue, so nothing is clamped unless a
// test loads definitions.
class StoryVariableLanguage : public ::testing::Test {
 protected:
  // Bounds left by an earlier test would otherwise clamp the numbers expected here.
  void SetUp() override { StoryVariablesCatalog::resetInstance(); }
  void TearDown() override { StoryVariablesCatalog::resetInstance(); }

  // Assignments return a new state and leave this one as it was, so several expressions in a test
  // can start from it.
  StoryState state = StoryState::initial();
};

TEST_F(StoryVariableLanguage, AssignmentsSetAddAndSubtractKeepingIntegersWhole) {
  // A variable not yet set counts as 0, so the result is 0 + 5 = 5.
  auto added = applyStorySetVar(state, "gold += 5");
  EXPECT_EQ(added.variables()["gold"], Json(5));
  // Checks the stored kind as well as the value, so a 5 kept as 5.0 would fail even where the two
  // compare equal.
  EXPECT_TRUE(added.variables()["gold"].is_number_integer());
  // One real operand is enough to make the result real: 5 - 2.5 = 2.5.
  auto halved = applyStorySetVar(added, "gold -= 2.5");
  EXPECT_EQ(halved.variables()["gold"], Json(2.5));
  // Spaces around the expression are ignored and none are needed beside the equals sign. A minus
  // sign belongs to the number.
  auto set = applyStorySetVar(halved, "  gold=-3  ");
  EXPECT_EQ(set.variables()["gold"], Json(-3));
  // A numeric text left by a question counts as its number.
  auto fromText = applyStorySetVar(state.withVariable("answer", "4"), "answer += 1");
  EXPECT_EQ(fromText.variables()["answer"], Json(5));
}

TEST_F(StoryVariableLanguage, AMalformedAssignmentIsLoggedAndChangesNothing) {
  // Each text breaks one rule: no assignment operator, a name starting with a digit, a word for a
  // number, a plus sign, an exponent, no digit before the point, an integer too large for 64 bits,
  // and nothing at all.
  for (const char* expression : {"gold + 5", "5 = gold", "gold = five", "gold = +5", "gold = 1e3", "gold = .5",
                                 "gold = 99999999999999999999", ""}) {
    // Created anew for each expression, so the log check below sees the lines of that expression
    // alone.
    log::ScopedCapture capture;
    const auto after = applyStorySetVar(state, expression);
    // Asks for the very same object, not an equal copy, so nothing may be rebuilt when the
    // assignment is refused.
    EXPECT_TRUE(after.isSameObject(state)) << expression;
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{fmt::format("[StoryController] Ignoring malformed setVar: \"{}\"", expression)});
  }
}

TEST_F(StoryVariableLanguage, AnAssignmentIsHeldToTheCataloguesBounds) {
  // Loads the definitions directly, without an asset or scheduler. Gold has both bounds, mood has
  // just a lower one.
  StoryVariablesCatalog::instance().loadFromMap(
      parseJson(R"({"variables": [{"id": "gold", "min": 0, "max": 100}, {"id": "mood", "min": -1.5}]})"));
  EXPECT_EQ(applyStorySetVar(state, "gold = -3").variables()["gold"], Json(0));
  EXPECT_EQ(applyStorySetVar(state, "gold = 250").variables()["gold"], Json(100));
  EXPECT_EQ(applyStorySetVar(state, "gold = 40").variables()["gold"], Json(40));
  // Mood starts at 0, so the sum gives -4, which is raised to the minimum of -1.5.
  EXPECT_EQ(applyStorySetVar(state, "mood -= 4").variables()["mood"], Json(-1.5));
  // Luck has no definition, so nothing holds it back.
  EXPECT_EQ(applyStorySetVar(state, "luck = -30").variables()["luck"], Json(-30));
}

struct ConditionCase {
  const char* name;
  const char* condition;
  Json variables;
  std::vector<std::string> flags;
  bool expected;
  friend void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.name; }
};

class StoryCondition : public ::testing::TestWithParam<ConditionCase> {};

// The state is built from the row alone, with no progress, so the flags and variables given there
// are all the condition can see.
TEST_P(StoryCondition, Holds) {
  StoryState::TextSet flags;
  for (const auto& flag : GetParam().flags) flags.insert(flag);
  const StoryState state(StoryState::ProgressMap{}, {.flags = flags, .variables = GetParam().variables});
  EXPECT_EQ(evaluateStoryCondition(GetParam().condition, state), GetParam().expected);
}

// A bare variable holds when it is not zero: 0 and a missing one fail, 0.5 passes. Numbers compare
// by value, so the text "3" equals 3 and 2 equals 2.0. An operator without a number, or a number
// without an operator, gives the answer of the bare variable. A malformed comparison is false even
// with gold at 40, and a leading "!" turns that into true. Flag names keep their spaces, so "flag:
// x" looks for " x". An unknown prefix or an empty condition holds.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryCondition,
    ::testing::Values(ConditionCase{"AtLeastBelow", "var:gold >= 10", Json{{"gold", 9}}, {}, false},
                      ConditionCase{"AtLeastReached", "var:gold >= 10", Json{{"gold", 10}}, {}, true},
                      ConditionCase{"AloneAtZero", "var:gold", Json{{"gold", 0}}, {}, false},
                      ConditionCase{"AloneMissing", "var:gold", Json::object(), {}, false},
                      ConditionCase{"NegatedMissing", "!var:gold", Json::object(), {}, true},
                      ConditionCase{"AloneSet", "var:gold", Json{{"gold", 0.5}}, {}, true},
                      ConditionCase{"NumericTextEquals", "var:answer == 3", Json{{"answer", "3"}}, {}, true},
                      ConditionCase{"IntegerEqualsReal", "var:gold == 2.0", Json{{"gold", 2}}, {}, true},
                      ConditionCase{"NotEqual", "var:gold != 2", Json{{"gold", 2}}, {}, false},
                      ConditionCase{"Below", "var:gold < -1", Json{{"gold", -2}}, {}, true},
                      ConditionCase{"Above", "var:gold > 1.5", Json{{"gold", 1.5}}, {}, false},
                      ConditionCase{"AtMost", "var: gold <= 3 ", Json{{"gold", 3}}, {}, true},
                      ConditionCase{"OperatorWithoutNumber", "var:gold >=", Json{{"gold", 4}}, {}, true},
                      ConditionCase{"NumberWithoutOperator", "var:gold 5", Json{{"gold", 0}}, {}, false},
                      ConditionCase{"Malformed", "var:gold >= ten", Json{{"gold", 40}}, {}, false},
                      ConditionCase{"NegatedMalformed", "!var:>= 2", Json::object(), {}, true},
                      ConditionCase{"FlagSet", "flag:x", Json::object(), {"x"}, true},
                      ConditionCase{"FlagUnset", "flag:x", Json::object(), {}, false},
                      ConditionCase{"NotFlagSet", "!flag:x", Json::object(), {"x"}, false},
                      ConditionCase{"NotFlagUnset", "!flag:x", Json::object(), {}, true},
                      ConditionCase{"FlagNameKeepsItsSpace", "flag: x", Json::object(), {"x"}, false},
                      ConditionCase{"FlagWithLeadingSpace", "flag: x", Json::object(), {" x"}, true},
                      ConditionCase{"UnknownPrefix", "mood:happy", Json::object(), {}, true},
                      ConditionCase{"Empty", "", Json::object(), {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// parseSetVar needs neither a state nor a catalogue here: the old value comes through a callback,
// which lets the test record what was asked.
TEST(StoryParseSetVar, ReadsTheCurrentValueThroughTheReader) {
  std::vector<std::string> asked;
  const StoryNumberReader read = [&asked](std::string_view name, StoryNumber fallback) {
    // Stores a copy, since the view need not outlive the call.
    asked.emplace_back(name);
    return name == "gold" ? StoryNumber(10) : fallback;
  };
  const auto result = parseSetVar("gold -= 4", read);
  // Stops the test before the result is dereferenced.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->name, "gold");
  // The reader supplies 10 for gold, so 10 - 4 = 6, and both operands being integers keeps it an
  // integer.
  EXPECT_EQ(result->value, StoryNumber(6));
  EXPECT_TRUE(result->value.isInteger());
  // Also proves that the old value is read exactly once.
  EXPECT_EQ(asked, std::vector<std::string>{"gold"});
  // A plain assignment does not read the old value.
  asked.clear();
  EXPECT_EQ(parseSetVar("gold = 1.5", read)->value, StoryNumber(1.5));
  EXPECT_TRUE(asked.empty());
}

// The catalogue over in-memory assets; the process-wide bundle and catalogue are restored afterwards.
class StoryVariablesCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before any load. The fixture keeps its own pointer to the same bundle, so files a
    // test adds later are visible to the catalogue.
    AssetBundle::setInstance(assets);
    StoryVariablesCatalog::resetInstance();
  }
  void TearDown() override {
    StoryVariablesCatalog::resetInstance();
    AssetBundle::setInstance(nullptr);
  }

  // Runs the scheduler until the load has finished, so a test can check the catalogue on the next
  // line.
  void load() { runToCompletion(scheduler, StoryVariablesCatalog::instance().ensureLoaded()); }
  // Looked up on each call, so no reference is held across resetInstance.
  StoryVariablesCatalog& catalog() { return StoryVariablesCatalog::instance(); }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(StoryVariablesCatalogTest, LoadsDefinitionsInFileOrderWithTheirDefaults) {
  // Gold is listed twice. The repeat yields one entry, still at the front, with the later default
  // of 20.
  assets->add(std::string(StoryVariablesCatalog::kAssetPath), R"({"variables": [
      {"id": "gold", "name": "Gold", "type": "integer", "defaultValue": 10, "min": 0, "max": 999,
       "category": "economy", "icon": "coin", "description": "Coins"},
      {"id": "mood", "defaultValue": 0.5},
      {"id": "gold", "defaultValue": 20}]})");
  log::ScopedCapture capture;
  load();
  EXPECT_TRUE(catalog().isLoaded());
  const auto defaults = catalog().defaults();
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_EQ(defaults.begin()->first, "gold");
  EXPECT_EQ(defaults.at("gold"), StoryNumber(20));
  EXPECT_TRUE(defaults.at("gold").isInteger());
  EXPECT_EQ(defaults.at("mood"), StoryNumber(0.5));
  // The later gold replaced the earlier one, bounds and all.
  EXPECT_EQ(catalog().clamp("gold", -5), StoryNumber(-5));
  // An entry without a type is taken as "integer", even though mood's default is 0.5.
  EXPECT_EQ(catalog().definitions().at("mood").type, "integer");
  // A repeated id is accepted silently.
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(StoryVariablesCatalogTest, ClampsToTheNearerBoundAndPassesUnknownNames) {
  // The lower bound is an integer and the upper a real, so the checks can tell which kind comes
  // back.
  catalog().loadFromMap(parseJson(R"({"variables": [{"id": "gold", "min": 0, "max": 10.5}]})"));
  EXPECT_EQ(catalog().clamp("gold", -1), StoryNumber(0));
  // A clamped value takes the kind of its bound: 0 was written as an integer and stays one.
  EXPECT_TRUE(catalog().clamp("gold", -1).isInteger());
  EXPECT_EQ(catalog().clamp("gold", 11), StoryNumber(10.5));
  EXPECT_EQ(catalog().clamp("gold", 7), StoryNumber(7));
  EXPECT_EQ(catalog().clamp("silver", -1000), StoryNumber(-1000));
}

TEST_F(StoryVariablesCatalogTest, BoundsWrittenTheWrongWayRoundAreLoggedAndSwapped) {
  log::ScopedCapture capture;
  catalog().loadFromMap(parseJson(R"({"variables": [{"id": "trust", "min": 10, "max": 0}]})"));
  // The message shows the bounds as written in the file, before the swap.
  EXPECT_EQ(capture.texts(),
            std::vector<std::string>{"[StoryVariables] Variable trust: min 10 is above max 0, bounds swapped"});
  EXPECT_EQ(catalog().clamp("trust", 12), StoryNumber(10));
  EXPECT_EQ(catalog().clamp("trust", -2), StoryNumber(0));
  // A value between the bounds must pass untouched. With min 10 and max 0 left as written, 4 would
  // lie outside both of them.
  EXPECT_EQ(catalog().clamp("trust", 4), StoryNumber(4));
}

// Entries are stored as they are read: gold is in place when the nameless entry fails, and mood is
// never reached.
TEST_F(StoryVariablesCatalogTest, AnEntryWithoutAnIdStopsTheLoadButKeepsTheEntriesBeforeIt) {
  assets->add(std::string(StoryVariablesCatalog::kAssetPath),
              R"({"variables": [{"id": "gold", "defaultValue": 1}, {"name": "Nameless"}, {"id": "mood"}]})");
  log::ScopedCapture capture;
  load();
  // A failed load still counts as loaded.
  EXPECT_TRUE(catalog().isLoaded());
  // Guards the indexing of the first line below.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(capture.lines()[0].text.starts_with("[StoryVariables] load failed: ")) << capture.lines()[0].text;
  // The message gives the path of the bad field with an index from zero, so the second entry is
  // variables[1].
  EXPECT_NE(capture.lines()[0].text.find("variables[1].id"), std::string::npos);
  EXPECT_EQ(catalog().definitions().size(), 1u);
  EXPECT_TRUE(catalog().definitions().contains("gold"));
}

struct BrokenCatalogueCase {
  const char* name;
  const char* file;  // null: no asset at all
  friend void PrintTo(const BrokenCatalogueCase& c, std::ostream* out) { *out << c.name; }
};

// Takes the parameter through WithParamInterface because the base fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class StoryVariablesCatalogBroken : public StoryVariablesCatalogTest,
                                    public ::testing::WithParamInterface<BrokenCatalogueCase> {};

TEST_P(StoryVariablesCatalogBroken, LogsOnceAndIsNotReadAgain) {
  // The row without a file must add nothing, and a null pointer cannot be turned into a string.
  if (GetParam().file != nullptr) assets->add(std::string(StoryVariablesCatalog::kAssetPath), GetParam().file);
  log::ScopedCapture capture;
  load();
  EXPECT_TRUE(catalog().isLoaded());
  EXPECT_EQ(capture.count("[StoryVariables] load failed: "), 1u);
  // Holds for the rows with a bad field too: an entry whose default or icon has the wrong type is
  // not stored in part.
  EXPECT_TRUE(catalog().defaults().empty());
  // Fixing the file does not matter any more: the catalogue is read once per run.
  assets->add(std::string(StoryVariablesCatalog::kAssetPath), R"({"variables": [{"id": "gold"}]})");
  load();
  EXPECT_TRUE(catalog().definitions().empty());
  // The count stays at one, so the second load neither repeated the message nor logged a new
  // failure.
  EXPECT_EQ(capture.count("[StoryVariables] load failed: "), 1u);
}

// The rows fail at successive depths: no asset, text that is not JSON, a root that is not an
// object, a list of the wrong type, an entry of the wrong type, and single fields of the wrong
// type.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryVariablesCatalogBroken,
    ::testing::Values(BrokenCatalogueCase{"Missing", nullptr}, BrokenCatalogueCase{"NotJson", "{variables"},
                      BrokenCatalogueCase{"NotAnObject", "[1, 2]"},
                      BrokenCatalogueCase{"ListNotAList", R"({"variables": {"id": "gold"}})"},
                      BrokenCatalogueCase{"EntryNotAnObject", R"({"variables": ["gold"]})"},
                      BrokenCatalogueCase{"DefaultNotANumber",
                                          R"({"variables": [{"id": "gold", "defaultValue": "1"}]})"},
                      BrokenCatalogueCase{"IconNotText", R"({"variables": [{"id": "gold", "icon": 3}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing list is valid and means an empty catalogue, unlike a list of the wrong type, which is
// logged as a failed load.
TEST_F(StoryVariablesCatalogTest, AFileWithoutAListHoldsNoVariables) {
  assets->add(std::string(StoryVariablesCatalog::kAssetPath), R"({"version": 1})");
  log::ScopedCapture capture;
  load();
  EXPECT_TRUE(catalog().isLoaded());
  EXPECT_TRUE(catalog().definitions().empty());
  // Counts the bare prefix, so any message from the catalogue would fail the test, not just a load
  // failure.
  EXPECT_EQ(capture.count("[StoryVariables]"), 0u);
}

}  // namespace
}  // namespace zv
