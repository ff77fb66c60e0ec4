#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Splits a migration script into statements, line by line. It knows nothing of SQL quoting, so
// the scripts follow its rules:
// - a statement ends only at a line whose trimmed text ends with ";" (several statements on one
//   line stay one text, and a line with a "--" comment after the code never ends a statement);
// - whole lines starting with "--" are skipped, and so are block comments that start a trimmed
//   line with "/*" and end at a line whose trimmed text ends with "*/";
// - text after the last ";" line is dropped, never executed.
// Each statement keeps its lines as written, each followed by "\n".
std::vector<std::string> splitSqlStatements(std::string_view script);

}  // namespace zv
