/*
 * Provides byte-wise ASCII helpers and UTF-16 measuring of UTF-8 text. Both UTF-16 functions walk
 * the text through utf8Step, so a length and a cut agree on every character. The functions that
 * return views point into the caller's text, which must outlive them.
 */
#include "core/text/text_utils.h"

#include <utility>

namespace zv {
namespace {

// The byte length of the UTF-8 sequence at `at` and its UTF-16 length; a stray byte is one of each.
std::pair<std::size_t, std::size_t> utf8Step(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t bytes = 1;
  // The lead byte alone picks the length. Continuation bytes, 0xC0, 0xC1 and bytes above 0xF4
  // cannot start a sequence and keep length 1.
  if (lead >= 0xF0 && lead <= 0xF4) {
    bytes = 4;
  } else if (lead >= 0xE0) {
    bytes = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC2) {
    bytes = 2;
  }
  // A sequence cut off by the end of the text counts as a stray byte, which also keeps the loop
  // below in bounds.
  if (at + bytes > text.size()) return {1, 1};
  for (std::size_t i = 1; i < bytes; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return {1, 1};
  }
  return {bytes, bytes == 4 ? 2 : 1};
}

}  // namespace

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimWhitespace(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // The rest is pushed even when empty, so an empty text gives one empty piece.
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [bytes, width] = utf8Step(utf8, at);
    at += bytes;
    units += width;
  }
  return units;
}

std::string_view utf16Prefix(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto [bytes, width] = utf8Step(utf8, at);
    // With a limit of 2, "a" followed by an emoji stops at "a": 1 + 2 exceeds 2.
    if (units + width > maxUnits) break;
    at += bytes;
    units += width;
  }
  return utf8.substr(0, at);
}

}  // namespace zv
