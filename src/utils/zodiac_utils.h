#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/enum_table.h"

namespace zv {

enum class ZodiacElement { fire, earth, air, water };
inline constexpr auto kZodiacElementTable =
    makeEnumTable<ZodiacElement>("ZodiacElement", std::array<std::pair<ZodiacElement, std::string_view>, 4>{{
                                                      {ZodiacElement::fire, "fire"},
                                                      {ZodiacElement::earth, "earth"},
                                                      {ZodiacElement::air, "air"},
                                                      {ZodiacElement::water, "water"},
                                                  }});

// How one zodiac sign is shown on cards and units: its name, its one-character symbol (UTF-8, no
// variation selector, so it stays a text glyph), its element and its colour (0xAARRGGBB).
struct ZodiacData {
  std::string_view key;
  std::string_view name;
  std::string_view symbol;
  ZodiacElement element;
  std::uint32_t color;

  friend bool operator==(const ZodiacData&, const ZodiacData&) = default;
};

// The zodiac sign written on a card or unit, looked up by its English name in any letter case.
class ZodiacUtils {
 public:
  static constexpr std::string_view kUnknownSymbol = "?";
  static constexpr std::uint32_t kUnknownColor = 0xFF9E9E9E;

  // The twelve signs, in the order of the year from Aries.
  static const std::array<ZodiacData, 12>& signs();
  static std::optional<ZodiacData> getData(std::string_view sign);
  static std::string_view getSymbol(std::string_view sign);
  static std::uint32_t getColor(std::string_view sign);
};

}  // namespace zv
