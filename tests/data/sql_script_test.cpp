/*
 * Table-driven checks of how splitSqlStatements cuts a script into statements. Each row holds a
 * script and the exact pieces expected from it, and one parameterised test compares the two.
 * Together the rows pin a splitter that goes by lines and does not parse SQL: a statement closes
 * where a line ends in a semicolon, so quotes and trailing comments get no special treatment. Text
 * still open at the end of the script is dropped.
 */
#include "data/sql_script.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct SplitCase {
  const char* name;
  const char* script;
  // Expected pieces keep their inner line breaks and end in a newline even where the script's last
  // line has none.
  std::vector<std::string> statements;
  // googletest finds this by argument-dependent lookup, so a failure shows the row's name and not
  // a dump of the struct's bytes.
  friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }
};

class SqlScriptSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SqlScriptSplit, FollowsTheLineRules) { EXPECT_EQ(splitSqlStatements(GetParam().script), GetParam().statements); }

// The lambda turns each row's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlScriptSplit,
    ::testing::Values(SplitCase{"MultiLineStatementKeepsItsLines",
                                "CREATE TABLE a (\n  x TEXT\n);\n",
                                {"CREATE TABLE a (\n  x TEXT\n);\n"}},
                      SplitCase{"CommentLinesAndBlankLinesAreSkipped",
                                "-- heading\n\nCREATE TABLE a (x);\n  -- indented note\nCREATE TABLE b (y);",
                                {"CREATE TABLE a (x);\n", "CREATE TABLE b (y);\n"}},
                      SplitCase{"LastStatementWithoutSemicolonIsDropped",
                                "CREATE TABLE a (x);\nCREATE TABLE b (y)",
                                {"CREATE TABLE a (x);\n"}},
                      SplitCase{"TrailingCommentKeepsTheStatementOpen",
                                "CREATE TABLE a (x); -- first\nCREATE TABLE b (y);\n",
                                {"CREATE TABLE a (x); -- first\nCREATE TABLE b (y);\n"}},
                      SplitCase{"TwoStatementsOnOneLineStayOne",
                                "CREATE TABLE a (x); CREATE TABLE b (y);",
                                {"CREATE TABLE a (x); CREATE TABLE b (y);\n"}},
                      SplitCase{"BlockCommentSpansLinesUntilALineEndingItsClose",
                                "/* start\n still comment; \n end */\nCREATE TABLE a (x);\n",
                                {"CREATE TABLE a (x);\n"}},
                      SplitCase{"OneLineBlockCommentLeavesTheFlagOff",
                                "/* note */\nCREATE TABLE a (x);\n",
                                {"CREATE TABLE a (x);\n"}},
                      SplitCase{"BlockOpenedAfterCodeIsNotRecognised",
                                "SELECT 1; /* not a block\nSELECT 2;\n",
                                {"SELECT 1; /* not a block\nSELECT 2;\n"}},
                      SplitCase{"SemicolonInsideQuotesAtLineEndStillEnds",
                                "INSERT INTO t VALUES ('a;\n');\n",
                                {"INSERT INTO t VALUES ('a;\n", "');\n"}},
                      SplitCase{"WindowsLineEndsAreTrimmedForTheTests",
                                "CREATE TABLE a (x);\r\nCREATE TABLE b (y);\r\n",
                                {"CREATE TABLE a (x);\r\n", "CREATE TABLE b (y);\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
