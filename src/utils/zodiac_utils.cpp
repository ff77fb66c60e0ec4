/*
 * Finds a zodiac sign's display data in a fixed table of twelve, ignoring letter case. The symbol
 * and colour lookups both go through getData and put a question mark or grey in place of a sign it
 * does not know.
 */
#include "utils/zodiac_utils.h"

#include "core/text/text_utils.h"

namespace zv {

namespace {

// Keys must be lower case, since getData lowers the wanted sign but not the key; signs() exposes
// the rows in this order.
constexpr std::array<ZodiacData, 12> kSigns{{
    {"aries", "Aries", "\u2648", ZodiacElement::fire, 0xFFFF6B6B},
    {"taurus", "Taurus", "\u2649", ZodiacElement::earth, 0xFF4ECDC4},
    {"gemini", "Gemini", "\u264A", ZodiacElement::air, 0xFFFFE66D},
    {"cancer", "Cancer", "\u264B", ZodiacElement::water, 0xFFC0C0C0},
    {"leo", "Leo", "\u264C", ZodiacElement::fire, 0xFFFFD700},
    {"virgo", "Virgo", "\u264D", ZodiacElement::earth, 0xFF8B7355},
    {"libra", "Libra", "\u264E", ZodiacElement::air, 0xFFFFB6C1},
    {"scorpio", "Scorpio", "\u264F", ZodiacElement::water, 0xFF8B0000},
    {"sagittarius", "Sagittarius", "\u2650", ZodiacElement::fire, 0xFF9370DB},
    {"capricorn", "Capricorn", "\u2651", ZodiacElement::earth, 0xFF2F4F4F},
    {"aquarius", "Aquarius", "\u2652", ZodiacElement::air, 0xFF00CED1},
    {"pisces", "Pisces", "\u2653", ZodiacElement::water, 0xFF7B68EE},
}};

}  // namespace

const std::array<ZodiacData, 12>& ZodiacUtils::signs() { return kSigns; }

std::optional<ZodiacData> ZodiacUtils::getData(std::string_view sign) {
  const std::string key = toLowerAscii(sign);
  for (const auto& data : kSigns)
    if (data.key == key) return data;
  return std::nullopt;
}

std::string_view ZodiacUtils::getSymbol(std::string_view sign) {
  const auto data = getData(sign);
  // The view points at a literal, not into the local copy, so it stays valid after the return.
  return data ? data->symbol : kUnknownSymbol;
}

std::uint32_t ZodiacUtils::getColor(std::string_view sign) {
  const auto data = getData(sign);
  return data ? data->color : kUnknownColor;
}

}  // namespace zv
