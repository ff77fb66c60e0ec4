/*
 * Maps icon ids and effect categories to icon entries, kept in two fixed tables that one linear
 * search serves. getIconOrCategoryFallback tries the id first and the category second, and a
 * lookup returns a copy of the entry or nullopt. The tables do not change at run time, so the
 * calls need no order.
 */
#include "vfx/buff_icon_registry.h"

#include <array>

namespace zv {
namespace {

// The element type is written out on each row so that std::array can deduce its length; a new row
// needs no count. Four rows give a second value, the others leave it at what BuffIconEntry
// provides. Ids must stay unique, because the search returns the first match.
constexpr std::array kIcons{
    NamedBuffIcon{"buff_burst_of_speed", {"speed"}},
    NamedBuffIcon{"buff_sharpen_blade", {"content_cut"}},
    NamedBuffIcon{"buff_celestial_blessing", {"auto_awesome"}},
    NamedBuffIcon{"buff_swift_charge", {"bolt"}},
    NamedBuffIcon{"buff_divine_judgment", {"gavel"}},
    NamedBuffIcon{"buff_divine_protection", {"shield"}},
    NamedBuffIcon{"buff_ambush", {"crisis_alert"}},
    NamedBuffIcon{"buff_battle_banner_atk", {"flag"}},
    NamedBuffIcon{"buff_rune_absorption", {"auto_fix_high"}},
    NamedBuffIcon{"debuff_frozen", {"ac_unit"}},
    NamedBuffIcon{"debuff_rooted", {"park"}},
    NamedBuffIcon{"debuff_curse_weakness", {"trending_down"}},
    NamedBuffIcon{"debuff_poison", {"science"}},
    NamedBuffIcon{"debuff_bleed", {"water_drop", 0xFFE53935}},
    NamedBuffIcon{"debuff_stun", {"star"}},
    NamedBuffIcon{"debuff_silence", {"volume_off"}},
    NamedBuffIcon{"debuff_blind", {"visibility_off"}},
    NamedBuffIcon{"aura_heal", {"favorite", 0xFF4CAF50}},
    NamedBuffIcon{"aura_atk", {"local_fire_department", 0xFFFF5722}},
    NamedBuffIcon{"buff_aura", {"radio_button_checked"}},
    NamedBuffIcon{"buff_regen", {"favorite", 0xFF4CAF50}},
    NamedBuffIcon{"buff_power", {"flash_on"}},
    NamedBuffIcon{"debuff_weak", {"trending_down"}},
    NamedBuffIcon{"buff_blessed", {"auto_awesome"}},
    NamedBuffIcon{"buff_shield", {"shield"}},
    NamedBuffIcon{"buff_speed", {"speed"}},
    NamedBuffIcon{"buff_defense", {"security"}},
    NamedBuffIcon{"buff_flying", {"air"}},
    NamedBuffIcon{"buff_invisible", {"visibility_off"}},
    NamedBuffIcon{"debuff_slow", {"hourglass_bottom"}},
    NamedBuffIcon{"debuff_root", {"park"}},
    NamedBuffIcon{"debuff_curse", {"remove_red_eye"}},
    NamedBuffIcon{"status_stealth", {"visibility_off"}},
    NamedBuffIcon{"status_flying", {"air"}},
    NamedBuffIcon{"status_waterlogged", {"water"}},
};

// Searched apart from the icon ids: "poison" is found only here, "debuff_poison" only above.
constexpr std::array kCategories{
    NamedBuffIcon{"physical", {"fitness_center"}}, NamedBuffIcon{"spiritual", {"self_improvement"}},
    NamedBuffIcon{"magical", {"auto_fix_high"}},   NamedBuffIcon{"poison", {"science"}},
    NamedBuffIcon{"disease", {"coronavirus"}},     NamedBuffIcon{"curse", {"remove_red_eye"}},
};

std::optional<BuffIconEntry> find(std::span<const NamedBuffIcon> table, std::string_view id) {
  for (const NamedBuffIcon& named : table) {
    if (named.id == id) return named.entry;
  }
  return std::nullopt;
}

}  // namespace

// The spans view constants of static storage, so they stay valid for the whole run.
std::span<const NamedBuffIcon> BuffIconRegistry::icons() { return kIcons; }
std::span<const NamedBuffIcon> BuffIconRegistry::categories() { return kCategories; }

std::optional<BuffIconEntry> BuffIconRegistry::getIcon(std::string_view iconId) { return find(kIcons, iconId); }

std::optional<BuffIconEntry> BuffIconRegistry::getCategoryFallback(std::string_view category) {
  return find(kCategories, category);
}

std::optional<BuffIconEntry> BuffIconRegistry::getIconOrCategoryFallback(const std::optional<std::string>& iconId,
                                                                         const std::optional<std::string>& category) {
  // An id that is given but unknown does not end the search: an unlisted id with category "curse"
  // gives "remove_red_eye".
  if (iconId) {
    if (auto entry = getIcon(*iconId)) return entry;
  }
  // An unknown category gives nullopt too, so the caller has to handle a missing icon.
  if (category) return getCategoryFallback(*category);
  return std::nullopt;
}

}  // namespace zv
