#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace zv {

// How the buff and shield lines name a manifest stat ("slashAtk" reads "Slash ATK"); any other key
// is shown as it is written.
inline std::string statDisplayName(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kStatDisplayNames = {{
      {"slashAtk", "Slash ATK"},
      {"stabAtk", "Stab ATK"},
      {"strikeAtk", "Strike ATK"},
      {"shockAtk", "Shock ATK"},
      {"magicAtk", "Magic ATK"},
      {"slashDef", "Slash DEF"},
      {"stabDef", "Stab DEF"},
      {"strikeDef", "Strike DEF"},
      {"shockDef", "Shock DEF"},
      {"magicDef", "Magic DEF"},
  }};
  for (const auto& [stat, shown] : kStatDisplayNames)
    if (stat == key) return std::string(shown);
  return std::string(key);
}

}  // namespace zv
