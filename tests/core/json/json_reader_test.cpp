/*
 * Checks how typed reads of a parsed JSON document treat wrong kinds, out-of-range numbers, nulls
 * and missing members. The reader tests parse a literal, wrap it in a JsonReader under a record
 * name and read members by key, where a refusal surfaces as a JsonTypeError. The later tests turn
 * to parsing itself: malformed text gives a JsonParseError, while nesting past the depth limit
 * gives a JsonTypeError. tryParseJson reports both as an empty result plus an error text.
 */
#include "core/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

// Smallest record for the nested reads and writes below. Its reader calls itself Inner, yet the
// expected messages of the kind cases say Record, so an error inside it must come out under the
// outer reader's name, with the full path.
struct Inner {
  std::int64_t hp = 0;
  static Inner fromJson(const Json& json) {
    JsonReader r(json, "Inner");
    return Inner{r.integer("hp", 0)};
  }
  Json toJson() const { return Json{{"hp", hp}}; }
};

TEST(JsonReader, IntegersTruncateTowardZeroAndRejectOutOfRangeNumbers) {
  // 1e300 is a valid double but far past any 64-bit integer, and 18446744073709551615 is 2^64 - 1,
  // beyond the signed range. Both must throw instead of wrapping to some other number.
  const Json doc = parseJson(R"({"a": 2.9, "b": -2.9, "c": 7, "big": 1e300, "huge": 18446744073709551615})");
  JsonReader r(doc, "Record");
  EXPECT_EQ(r.requiredInt("a"), 2);
  EXPECT_EQ(r.requiredInt("b"), -2);
  EXPECT_EQ(r.requiredInt("c"), 7);
  EXPECT_THROW(r.requiredInt("big"), JsonTypeError);
  EXPECT_THROW(r.requiredInt("huge"), JsonTypeError);
}

TEST(JsonReader, WholeIntegersTakeOnlyJsonIntegersAndListsNameTheFailingElement) {
  // The kind as written decides here, not the value: 3.0 is refused although it is whole, whereas
  // requiredInt above turns 2.9 into 2.
  const Json doc = parseJson(R"({"a": 7, "b": 3.0, "n": null, "huge": 18446744073709551615,
                                 "list": [3, 7], "badList": [3, 7.5], "notList": 3})");
  JsonReader r(doc, "Record");
  EXPECT_EQ(r.wholeInt("a", 0), 7);
  EXPECT_EQ(r.wholeInt("n", 4), 4);
  EXPECT_EQ(r.optionalWholeInt("missing"), std::nullopt);
  EXPECT_THROW(r.wholeInt("b", 0), JsonTypeError);
  EXPECT_THROW(r.optionalWholeInt("huge"), JsonTypeError);
  EXPECT_EQ(r.requiredWholeInt("a"), 7);
  EXPECT_THROW(r.requiredWholeInt("b"), JsonTypeError);
  EXPECT_THROW(r.requiredWholeInt("n"), JsonTypeError);
  EXPECT_THROW(r.requiredWholeInt("missing"), JsonTypeError);
  EXPECT_EQ(r.wholeIntList("list"), (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(r.wholeIntList("missing", {1}), std::vector<std::int64_t>{1});
  try {
    // The 3 passes and 7.5 fails, so the path counts from zero: badList[1].
    r.wholeIntList("badList");
    FAIL() << "expected a type error";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(e.path(), "badList[1]");
    EXPECT_EQ(e.found(), "real");
  }
  EXPECT_THROW(r.wholeIntList("notList"), JsonTypeError);
}

// The key does double duty: it names the member in the document and picks the reader method in the
// test body. A key that the test body does not compare against reads nothing and ends in FAIL.
struct KindCase {
  const char* document;
  const char* key;
  const char* expectedMessage;
  friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.key << " in " << c.document; }
};

class JsonReaderKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(JsonReaderKinds, AValueOfAnotherKindIsATypeErrorNamingTheKey) {
  const auto& param = GetParam();
  const Json doc = parseJson(param.document);
  JsonReader r(doc, "Record");
  try {
    std::string key = param.key;
    if (key == "text") r.text(key, "");
    if (key == "int") r.integer(key, 0);
    if (key == "real") r.real(key, 0);
    if (key == "flag") r.flag(key, false);
    if (key == "list") r.textList(key);
    if (key == "map") r.map(key);
    if (key == "record") r.record<Inner>(key, Inner{});
    if (key == "records") r.recordList<Inner>(key);
    FAIL() << "expected a type error";
  } catch (const JsonTypeError& e) {
    EXPECT_EQ(std::string(e.what()), param.expectedMessage);
  }
}

// The test name is the key plus the case's index from 0. Two cases read "records", and the index
// keeps them apart as records7 and records8, since GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    Members, JsonReaderKinds,
    ::testing::Values(
        KindCase{R"({"text": 3})", "text", R"(Type error in Record at "text": expected text, found integer)"},
        KindCase{R"({"int": "2"})", "int", R"(Type error in Record at "int": expected integer, found text)"},
        KindCase{R"({"real": true})", "real", R"(Type error in Record at "real": expected real, found flag)"},
        KindCase{R"({"flag": "true"})", "flag", R"(Type error in Record at "flag": expected flag, found text)"},
        KindCase{R"({"list": ["a", 1]})", "list", R"(Type error in Record at "list[1]": expected text, found integer)"},
        KindCase{R"({"map": []})", "map", R"(Type error in Record at "map": expected map, found list)"},
        KindCase{R"({"record": {"hp": "x"}})", "record",
                 R"(Type error in Record at "record.hp": expected integer, found text)"},
        KindCase{R"({"records": [{"hp": 1}, 5]})", "records",
                 R"(Type error in Record at "records[1]": expected map, found integer)"},
        KindCase{R"({"records": [{"hp": 1}, {"hp": []}]})", "records",
                 R"(Type error in Record at "records[1].hp": expected integer, found list)"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.key + std::to_string(info.index); });

TEST(JsonReader, RequiredOptionalAndDefaultMembersTreatMissingAndNullAlike) {
  const Json doc = parseJson(R"({"nulled": null, "empty": [], "name": "x"})");
  JsonReader r(doc, "Record");
  EXPECT_THROW(r.requiredText("missing"), JsonTypeError);
  EXPECT_THROW(r.requiredText("nulled"), JsonTypeError);
  EXPECT_EQ(r.optionalText("missing"), std::nullopt);
  EXPECT_EQ(r.optionalText("nulled"), std::nullopt);
  EXPECT_EQ(r.text("nulled", "d"), "d");
  // The list is present, though empty, so the default must not replace it.
  EXPECT_EQ(r.textList("empty", {"default"}), std::vector<std::string>{});
  EXPECT_TRUE(r.any("nulled").is_null());
  EXPECT_TRUE(r.any("missing").is_null());
  EXPECT_EQ(r.requiredText("name"), "x");
}

TEST(JsonReader, RealsAcceptIntegersAndWritersKeepIntegersApartFromReals) {
  const Json doc = parseJson(R"({"r": 2})");
  JsonReader r(doc, "Record");
  EXPECT_DOUBLE_EQ(r.requiredReal("r"), 2.0);
  Json out;
  out["int"] = std::int64_t{2};
  // A real holding 2 is written as 2.0, so that reading the text back gives a real again and not
  // an integer.
  out["real"] = 2.0;
  out["unset"] = jsonOrNull(std::optional<int>{});
  out["record"] = jsonOrNull(std::optional<Inner>{Inner{4}});
  EXPECT_EQ(out.dump(), R"({"int":2,"real":2.0,"unset":null,"record":{"hp":4}})");
}

TEST(ParseJson, RefusesNestingDeeperThan128) {
  // nested(3) gives [[[]]], so the outermost list counts as level 1: 128 levels pass and 129 fail.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(parseJson(nested(128)));
  EXPECT_THROW(parseJson(nested(129)), JsonTypeError);
  EXPECT_THROW(parseJson("{\"a\": "), JsonParseError);
  std::string error;
  EXPECT_FALSE(tryParseJson(nested(5000), &error).has_value());
  EXPECT_NE(error.find("nesting"), std::string::npos);
}

// The shape a hostile frame or body takes to make a depth check rescan its parent at every small
// object's end: 64 KiB of empty objects in one list, or each in a list of its own. The document
// reads whole, and the depth limit still holds inside such a list.
TEST(ParseJson, ALongListOfSmallContainersReadsWholeAndKeepsTheDepthLimit) {
  // Joins as many copies of the item as fit into the given bytes; the 2 leaves room for a comma
  // and the closing bracket. With {} the text is 3n bytes long after n items, so the last is added
  // at 65,532 + 4 = 65,536, which makes 21,845 items.
  const auto listOf = [](std::string_view item, std::size_t bytes) {
    std::string text = "[";
    while (text.size() + item.size() + 2 <= bytes) {
      if (text.size() > 1) text += ',';
      text += item;
    }
    return text + "]";
  };
  const std::string empties = listOf("{}", 64 * 1024);
  const Json read = parseJson(empties);
  ASSERT_TRUE(read.is_array());
  EXPECT_EQ(read.size(), 21'845u);
  EXPECT_TRUE(read.back().is_object() && read.back().empty());
  EXPECT_EQ(parseJson(listOf(R"({"a":[{}]})", 64 * 1024)).size(), 5'957u);

  const std::string deepItem = std::string(127, '[') + std::string(127, ']');
  EXPECT_NO_THROW(parseJson(listOf(deepItem, 16 * 1024))) << "127 levels inside the list: 128 in all";
  const std::string tooDeepItem = std::string(128, '[') + std::string(128, ']');
  EXPECT_THROW(parseJson("[{}," + tooDeepItem + "]"), JsonTypeError);
  // deepItem is within the limit even inside this list, so reading goes on to the malformed end
  // and reports that. The line above has one level more, 129 with the outer list, and fails on
  // depth.
  EXPECT_THROW(parseJson("[{}," + deepItem + ",{]"), JsonParseError);
}

struct RefusedText {
  const char* name;
  std::string text;
  friend void PrintTo(const RefusedText& c, std::ostream* out) { *out << c.name; }
};

class ParseJsonRefusal : public ::testing::TestWithParam<RefusedText> {};

// Whatever the parser itself refuses reaches callers as the one documented error.
TEST_P(ParseJsonRefusal, IsAParseError) {
  EXPECT_THROW(parseJson(GetParam().text), JsonParseError);
  std::string error;
  EXPECT_FALSE(tryParseJson(GetParam().text, &error).has_value());
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseJsonRefusal,
                         ::testing::Values(RefusedText{"NumberBeyondADouble", "1e400"},
                                           RefusedText{"NegativeNumberBeyondADouble", "[-1e400]"},
                                           RefusedText{"NestedNumberBeyondADouble", R"({"cost": 1e400})"},
                                           RefusedText{"TextThatIsNotUtf8", "\"\xff\xfe\""},
                                           RefusedText{"LoneSurrogateEscape", R"("\ud800")"}, RefusedText{"Empty", ""},
                                           RefusedText{"Truncated", R"({"a": )"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLogText, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  // The one byte FF comes out as the three bytes EF BF BD, which are U+FFFD in UTF-8.
  EXPECT_EQ(jsonLogText(Json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
  EXPECT_EQ(jsonLogText(Json{{"id", 5}}), R"({"id":5})");
}

TEST(ParseJson, KeepsKeyOrder) { EXPECT_EQ(parseJson(R"({"z": 1, "a": 2, "m": 3})").dump(), R"({"z":1,"a":2,"m":3})"); }

}  // namespace
}  // namespace zv
