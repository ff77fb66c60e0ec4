#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// ASCII lower case; other bytes (UTF-8 included) pass unchanged.
std::string toLowerAscii(std::string_view text);
// Without the blanks, tabs and line breaks at both ends.
std::string_view trimWhitespace(std::string_view text);
// Every piece between separators, empty pieces included ("a,,b," gives a, "", b, "").
std::vector<std::string_view> splitText(std::string_view text, char separator);

}  // namespace zv
