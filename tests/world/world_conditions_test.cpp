/*
 * Pins down how a condition string is judged against flags, variables and a day. A string is split
 * at && into clauses, and it holds when no clause fails; a clause is a flag test, an integer
 * comparison, or text of neither form. Each test fills the fixture's flags and variables first,
 * then evaluates strings against that state, so the setup has to come before the checks.
 */
#include "world/world_conditions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zv::world {
namespace {

struct ConditionCase {
  const char* condition;
  bool holds;
};

// GoogleTest builds a new fixture for each test, so flags and vars start empty and nothing carries
// over between tests.
class WorldCondition : public ::testing::Test {
 protected:
  bool holds(const std::optional<std::string>& condition, std::int64_t day = 0) const {
    return evalWorldCondition(condition, flags, vars, day);
  }
  void expectAll(std::initializer_list<ConditionCase> cases, std::int64_t day = 0) const {
    for (const ConditionCase& c : cases) EXPECT_EQ(holds(std::string(c.condition), day), c.holds) << c.condition;
  }

  WorldFlags flags;
  WorldVars vars;
};

TEST_F(WorldCondition, NoneBlankAndEmptyClausesHold) {
  EXPECT_TRUE(holds(std::nullopt));
  expectAll({{"", true}, {"   ", true}, {"&&", true}, {" && && ", true}});
}

TEST_F(WorldCondition, FlagsJoinedWithADayHoldFromThatDayWhileTheFlagsAreRight) {
  const std::string condition = "flag:a && day>=3 && !flag:b";
  flags.insert("a");
  EXPECT_TRUE(holds(condition, 3));
  EXPECT_TRUE(holds(condition, 40));
  EXPECT_FALSE(holds(condition, 2));
  flags.insert("b");
  EXPECT_FALSE(holds(condition, 3));
  // With b gone the negated clause holds again, so the last check fails on the missing a alone.
  flags.erase("a");
  flags.erase("b");
  EXPECT_FALSE(holds(condition, 3));
}

// Space around a clause and after the colon is dropped, while the space inside "met zephyr" is
// part of the name.
TEST_F(WorldCondition, FlagNamesAreTrimmedButTheFormIsExact) {
  flags.insert("met zephyr");
  expectAll({
      {"flag:met zephyr", true},
      {"flag:  met zephyr  ", true},
      {"  !flag: met zephyr", false},
      {"!flag:stranger", true},
      {"flag:stranger", false},
      // Not a flag form: an unknown clause, which holds.
      {"Flag:stranger", true},
      {"! flag:stranger", true},
  });
}

TEST_F(WorldCondition, AVariableNeverSetComparesAsZero) {
  expectAll({{"x==1", false}, {"x>=0", true}, {"x=0", true}, {"x<0", false}, {"x != 0", false}});
}

// 2.9 is cut to 2 before comparing, so >=3 fails and ==2 holds. In "debt<-3" the minus belongs to
// the number, not the operator.
TEST_F(WorldCondition, EveryOperatorComparesTheTruncatedVariable) {
  vars["link.cipher"] = 2.9;
  vars["debt"] = -4;
  expectAll({
      {"link.cipher>=2", true},
      {"link.cipher>=3", false},
      {"link.cipher<=2", true},
      {"link.cipher<2", false},
      {"link.cipher>1", true},
      {"link.cipher==2", true},
      {"link.cipher=2", true},
      {"link.cipher!=2", false},
      {"debt<-3", true},
      {"debt == -4", true},
      {"debt>= -4", true},
      {"debt >-4", false},
  });
}

TEST_F(WorldCondition, TheDayIsComparedForTheNameDayOnly) {
  // The variable is set to 100 and the day passed is 5; "day==5" holding shows that the variable
  // is ignored.
  vars["day"] = 100;
  vars["days"] = 100;
  expectAll({{"day==5", true}, {"day>5", false}, {"days==100", true}}, 5);
}

TEST_F(WorldCondition, AVariableThatIsNoNumberReadsAsZero) {
  vars["mood"] = "sunny";
  // A true boolean counts as 0 here, not as 1.
  vars["gift"] = true;
  vars["bag"] = Json::array({1, 2});
  expectAll({{"mood==0", true}, {"gift==0", true}, {"bag==0", true}});
}

TEST_F(WorldCondition, AHugeVariableSaturatesAtThe64BitBounds) {
  vars["stars"] = 1e300;
  vars["void"] = -1e300;
  // 2^64 - 1 does not fit a signed 64-bit integer; it must stop at the maximum, not wrap to -1.
  vars["wide"] = Json(std::uint64_t{18446744073709551615u});
  expectAll({
      {"stars==9223372036854775807", true},
      {"void==-9223372036854775808", true},
      {"wide==9223372036854775807", true},
  });
  EXPECT_EQ(worldVarAsInt(vars, "stars"), INT64_MAX);
  EXPECT_EQ(worldVarAsInt(vars, "void"), INT64_MIN);
  EXPECT_EQ(worldVarAsInt(vars, "missing"), 0);
}

// Deliberate: a clause that matches no form is no error and holds, so a typo never hides content.
TEST_F(WorldCondition, AClauseOfNoFormHolds) {
  // With x at 0, reading "x>=1.5" or "x>=1 apples" as x>=1 would give false, so true proves the
  // whole clause was rejected.
  vars["x"] = 0;
  expectAll({
      {"x>=1.5", true},
      {"foo:bar", true},
      {"x=>1", true},
      {"x<>1", true},
      {"x ++ 1", true},
      {"x>=", true},
      {">=1", true},
      {"x>=1 apples", true},
      {"x==-", true},
      {"name-with-dash==1", true},
  });
}

// An oversized literal is not clamped: 5 is not below the 64-bit minimum, yet
// "x<-9223372036854775809" holds as a clause of no form. The two bounds themselves still parse and
// compare.
TEST_F(WorldCondition, ANumberTooLargeFor64BitsMakesAClauseOfNoForm) {
  vars["x"] = 5;
  expectAll({
      {"x==99999999999999999999", true},
      {"x<-9223372036854775809", true},
      {"x>9223372036854775807", false},
      {"x>-9223372036854775808", true},
      {"x==9223372036854775808 && flag:absent", false},
  });
}

// A clause of no form holds only for itself, so "x>2 && foo:bar" still fails when x is 2.
TEST_F(WorldCondition, EveryClauseMustHold) {
  vars["x"] = 2;
  expectAll({{"x==2&&x>1", true}, {"x==2 && x>2", false}, {"x>2 && foo:bar", false}, {"foo:bar && x==2", true}});
}

}  // namespace
}  // namespace zv::world
