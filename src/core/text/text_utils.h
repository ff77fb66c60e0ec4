#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// ASCII lower case; other bytes (UTF-8 included) pass unchanged.
std::string toLowerAscii(std::string_view text);
// Whether `part` occurs anywhere in `text`.
inline bool containsText(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
// Without the blanks, tabs and line breaks at both ends.
std::string_view trimWhitespace(std::string_view text);
// Every piece between separators, empty pieces included ("a,,b," gives a, "", b, "").
std::vector<std::string_view> splitText(std::string_view text, char separator);

// Lengths and cuts counted in UTF-16 code units, as the peers' own texts count characters: a
// character beyond the Basic Multilingual Plane counts two. A cut never splits a character: one
// that would straddle the limit is left out. Bytes that are no valid UTF-8 count one each.
std::size_t utf16Length(std::string_view utf8);
std::string_view utf16Prefix(std::string_view utf8, std::size_t maxUnits);

}  // namespace zv
