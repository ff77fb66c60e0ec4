/*
 * Looks up a manifest key in one fixed table and returns its name, icon or colour, with a separate
 * fallback for each when the key is absent.
 */
#include "utils/manifest_display.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace zv {

namespace {

struct ManifestLook {
  std::string_view key;
  std::string_view name;
  std::string_view icon;
  std::uint32_t color;
};

// Keys must stay unique: the search stops at the first match, so a second row with the same key
// would never show.
constexpr std::array<ManifestLook, 10> kLooks{{
    {"slash", "Slash", "content_cut", 0xFFBDBDBD},
    {"stab", "Stab", "arrow_upward", 0xFF78909C},
    {"crush", "Crush", "fitness_center", 0xFF8D6E63},
    {"fire", "Fire", "local_fire_department", 0xFFFB8C00},
    {"shock", "Shock", "bolt", 0xFFFDD835},
    {"magic", "Magic", "auto_fix_high", 0xFFAB47BC},
    {"psychic", "Psychic", "psychology", 0xFFF06292},
    {"void", "Void", "dark_mode", 0xFF512DA8},
    {"poison", "Poison", "science", 0xFF43A047},
    {"physical", "Physical", "sports_mma", 0xFF9E9E9E},
}};

constexpr std::string_view kUnknownIcon = "help_outline";
constexpr std::uint32_t kUnknownColor = 0xFFBDBDBD;

std::optional<ManifestLook> lookOf(std::string_view key) {
  const auto it =
      std::find_if(kLooks.begin(), kLooks.end(), [key](const ManifestLook& look) { return look.key == key; });
  if (it == kLooks.end()) return std::nullopt;
  return *it;
}

}  // namespace

std::string getManifestDisplayName(std::string_view key) {
  if (const auto look = lookOf(key)) return std::string(look->name);
  std::string name(key);
  // An empty key stays empty. The cast to unsigned char is needed because toupper is undefined for
  // negative char values; "frost" becomes "Frost".
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string_view getManifestIcon(std::string_view key) {
  const auto look = lookOf(key);
  // The look is a local copy, but its icon views a string literal, so the returned view outlives
  // the call.
  return look ? look->icon : kUnknownIcon;
}

std::uint32_t getManifestColor(std::string_view key) {
  const auto look = lookOf(key);
  return look ? look->color : kUnknownColor;
}

}  // namespace zv
