/*
 * Collects script lines in a buffer and hands it over as one statement at each closing semicolon.
 */
#include "data/sql_script.h"

#include "core/text/text_utils.h"

namespace zv {

std::vector<std::string> splitSqlStatements(std::string_view script) {
  std::vector<std::string> statements;
  std::string buffer;
  bool inBlockComment = false;
  for (auto line : splitText(script, '\n')) {
    const auto trimmed = trimWhitespace(line);
    if (trimmed.starts_with("/*")) inBlockComment = true;
    if (inBlockComment) {
      if (trimmed.ends_with("*/")) inBlockComment = false;
      continue;
    }
    if (trimmed.empty() || trimmed.starts_with("--")) continue;
    buffer.append(line);
    buffer.push_back('\n');
    if (trimmed.ends_with(';')) {
      statements.push_back(std::move(buffer));
      buffer.clear();
    }
  }
  return statements;
}

}  // namespace zv
