#include "server/security/user_names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "core/text/text_utils.h"

namespace zv::server::names {

namespace {

constexpr std::size_t kShortestUserName = 3;
constexpr std::size_t kLongestUserName = 32;

// A character no one sees, or one that changes how the text around it shows: controls (C0, DEL
// and C1 such as U+0085), format characters (U+200B, the bidirectional marks and overrides such
// as U+202E, U+FEFF), line and paragraph separators, private use, unassigned code points and
// anything else Unicode calls default-ignorable (joiners, variation selectors, fillers).
bool userNameHides(UChar32 character) {
  switch (u_charType(character)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    default:
      return u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
  }
}

// Whether `text` is UTF-8 whose every character passes `keep`.
template <typename Keep>
bool userNameUtf8Where(std::string_view text, Keep keep) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 character = 0;
    U8_NEXT(bytes, at, length, character);
    if (character < 0 || !keep(character)) return false;
  }
  return true;
}

bool userNameIsUtf8(std::string_view text) {
  return userNameUtf8Where(text, [](UChar32) { return true; });
}

std::string userNameNormalisedBy(const icu::Normalizer2* (*instance)(UErrorCode&), std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  if (U_FAILURE(status)) return std::string(text);
  const auto source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  const icu::UnicodeString normalised = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normalised.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string> nameRefusal(std::string_view name) {
  if (!userNameUtf8Where(name, [](UChar32 character) { return !userNameHides(character); }))
    return std::string("Username must not contain control, format or invisible characters");
  const std::string stored = normalisedName(name);
  const std::size_t length = utf16Length(stored);
  if (length < kShortestUserName || length > kLongestUserName)
    return std::string("Username must be 3 to 32 characters");
  if (trimWhitespace(stored).size() != stored.size()) return std::string("Username must not begin or end with a space");
  return std::nullopt;
}

std::string normalisedName(std::string_view name) {
  if (!userNameIsUtf8(name)) return std::string(name);
  return userNameNormalisedBy(&icu::Normalizer2::getNFKCInstance, name);
}

std::string nameKey(std::string_view name) {
  if (!userNameIsUtf8(name)) return toLowerAscii(name);
  return userNameNormalisedBy(&icu::Normalizer2::getNFKCCasefoldInstance, name);
}

}  // namespace zv::server::names
