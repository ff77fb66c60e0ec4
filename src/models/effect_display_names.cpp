/*
 * Turns the trigger and status keys of card data into text for the player. Two constant tables
 * hold the hand-written names; the `find...` functions report only what a table holds, while
 * `triggerDisplayName` and `statusDisplayName` fall back to a name built from the key itself, so
 * they give text for an unlisted key too. The tables are separate, so a key listed in one is not
 * found through the other. Nothing here changes after start-up, and no call depends on an earlier
 * one.
 */
#include "models/effect_display_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zv {
namespace {

using DisplayName = std::pair<std::string_view, std::string_view>;

// `std::to_array` counts the rows, so a new one needs no size change. The rows are in alphabetical
// order for the reader's sake; the lookup does not rely on it. Keys should stay unique, because
// the first match wins and a later duplicate would never be shown.
constexpr std::array kTriggerNames = std::to_array<DisplayName>({
    {"activated_ability", "Activated Ability"},
    {"battle_ability", "Battle Ability"},
    {"before_damage", "Before Damage"},
    {"counter", "Counter"},
    {"during_either_turn", "During Either Turn"},
    {"end_of_battle_phase", "End of Battle Phase"},
    {"end_of_turn", "End of Turn"},
    {"end_phase_reflection", "End Phase Reflection"},
    {"if_champion_wounded", "If Champion Wounded"},
    {"in_response", "In Response"},
    {"main_phase", "Main Phase"},
    {"negate_activation", "Negate Activation"},
    {"on_attack", "On Attack"},
    {"on_battle_phase_end", "Battle Phase End"},
    {"on_battle_phase_start", "Battle Phase Start"},
    {"on_cast", "On Cast"},
    {"on_damaged", "When Damaged"},
    {"on_death", "On Death"},
    {"on_equip", "On Equip"},
    {"on_equipped_unit_attacks", "When Equipped Unit Attacks"},
    {"on_equipped_unit_kills", "When Equipped Unit Kills"},
    {"on_game_start", "Game Start"},
    {"on_hit", "On Hit"},
    {"on_item_activate", "On Item Activation"},
    {"on_item_destroyed", "When Item Destroyed"},
    {"on_kill", "On Kill"},
    {"on_play", "On Play"},
    {"on_spirit_released", "On Spirit Release"},
    {"on_summon", "On Summon"},
    {"on_tribute", "On Tribute"},
    {"on_trigger", "On Trigger"},
    {"on_turn_start", "Turn Start"},
    {"on_unequip", "On Unequip"},
    {"passive", "Passive"},
    {"passive_while_equipped", "While Equipped"},
    {"quick_draw", "Quick: Draw"},
    {"quick_execution", "Quick: Execution"},
    {"quick_mend", "Quick: Mend"},
    {"quick_rally", "Quick: Rally"},
    {"quick_response", "Quick Response"},
    {"quick_strike", "Quick: Strike"},
    {"standby_blessing", "Standby Blessing"},
    {"start_of_turn", "Start of Turn"},
    {"when_ally_attacked", "When an Ally Is Attacked"},
    {"when_ally_dies_optional", "When an Ally Dies (Optional)"},
    {"when_attacked", "When Attacked"},
    {"when_champion_takes_damage", "When Champion Takes Damage"},
    {"when_champion_would_take_damage", "Before Champion Takes Damage"},
    {"when_destroyed", "When Destroyed"},
    {"when_king_takes_damage", "When King Takes Damage"},
    {"when_opponent_attacks", "When Opponent Attacks"},
    {"when_opponent_plays_spell", "When Opponent Casts a Spell"},
    {"when_opponent_summons", "When Opponent Summons"},
    {"when_summoned", "When Summoned"},
    {"when_unit_dies", "When a Unit Dies"},
    {"when_your_unit_dies", "When Your Unit Dies"},
    {"when_zephyn_socket_destroyed", "When a Socket Is Destroyed"},
});

// A unit's statuses are its card's passive keywords and the marks the rules set (berserk, feral,
// immobilized, waterlogged, stealthed ...). An aura's status reads as the aura it spreads.
constexpr std::array kStatusNames = std::to_array<DisplayName>({
    {"aura_atk", "Offensive Aura"},
    {"aura_atk_boost", "Offensive Aura"},
    {"aura_buff_all", "Commander Aura"},
    {"aura_buff_all_black", "Black Commander Aura"},
    {"aura_buff_all_white", "White Commander Aura"},
    {"aura_damage_reduction", "Protection Aura"},
    {"aura_def", "Defensive Aura"},
    {"aura_def_boost", "Defensive Aura"},
    {"aura_heal", "Healing Aura"},
    {"aura_manifest_all", "Commander Aura"},
    {"aura_manifest_atk", "War Banner"},
    {"aura_manifest_def", "Protective Aura"},
    {"aura_speed", "Haste Aura"},
    {"aura_speed_boost", "Haste Aura"},
    {"auto_nova", "Auto Nova"},
    {"berserk", "Berserk"},
    {"builder", "Builder"},
    {"cost_reduction", "Cost Reduction"},
    {"double_strike", "Double Strike"},
    {"enemy_atk_reduction", "Suppression Aura"},
    {"enemy_def_reduction", "Weakening Aura"},
    {"feral", "Feral"},
    {"first_strike", "First Strike"},
    {"flying", "Flying"},
    {"gold_scaling_atk", "Gold-Fed Attack"},
    {"grant_ability", "Grants an Ability"},
    {"grass_lurker", "Grass Lurker"},
    {"has_been_attacked", "Attacked"},
    {"hover", "Hover"},
    {"immobilized", "Immobilized"},
    {"immunity", "Immunity"},
    {"Invisible", "Invisible"},
    {"item_stat_bonus", "Item Bonus"},
    {"lifesteal", "Lifesteal"},
    {"modify_manifest_stats", "Manifest Bonus"},
    {"modify_stat", "Stat Bonus"},
    {"spell_cost_reduction", "Spell Discount"},
    {"Stealthed", "Stealthed"},
    {"summon_bonus_hp", "Summoning Vigour"},
    {"trap_immunity", "Trap Immunity"},
    {"waterlogged", "Waterlogged"},
});

// The template takes the row count from the argument, which lets one function serve both tables
// although their lengths differ.
template <std::size_t N>
std::optional<std::string_view> findIn(const std::array<DisplayName, N>& table, std::string_view key) {
  // A linear scan with exact, case-sensitive comparison. The status table has capitalised keys
  // such as "Stealthed", so looking up "stealthed" finds no row.
  const auto found =
      std::find_if(table.begin(), table.end(), [key](const DisplayName& row) { return row.first == key; });
  if (found == table.end()) return std::nullopt;
  // The returned view points into a string literal, which lives as long as the program, so it
  // stays valid after the call and does not depend on `key`.
  return found->second;
}

// Builds a readable name by turning underscores into spaces and raising the first character of
// each word: "on_big_hit" becomes "On Big Hit". Other characters keep their case, so "on_HIT"
// gives "On HIT". Every underscore yields its own space, so two in a row give two spaces, and an
// empty key gives an empty string.
std::string wordsOf(std::string_view key) {
  std::string words;
  bool startOfWord = true;
  for (const char c : key) {
    if (c == '_') {
      words += ' ';
      startOfWord = true;
      continue;
    }
    // `std::toupper` is defined only for values of `unsigned char` and EOF, so a negative `char`,
    // possible with non-ASCII text, has to be converted first. It returns an `int`; the outer cast
    // makes it a character again before it is appended.
    words += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    // Cleared after any character other than an underscore, even one without an upper case:
    // "2x_hit" becomes "2x Hit", not "2X Hit".
    startOfWord = false;
  }
  return words;
}

}  // namespace

// An empty result means the trigger has no row, which lets a caller choose its own fallback
// instead of the generated words.
std::optional<std::string_view> findTriggerDisplayName(std::string_view trigger) {
  return findIn(kTriggerNames, trigger);
}

std::optional<std::string_view> findStatusDisplayName(std::string_view status) { return findIn(kStatusNames, status); }

// The table comes first because its wording can differ from the key: "on_damaged" reads "When
// Damaged", where the fallback would give "On Damaged". The result is an owned string, since the
// generated words have no permanent storage that a view could point to.
std::string triggerDisplayName(std::string_view trigger) {
  const std::optional<std::string_view> name = findTriggerDisplayName(trigger);
  return name ? std::string(*name) : wordsOf(trigger);
}

// Same two steps over the status table: "aura_atk" reads "Offensive Aura" rather than "Aura Atk",
// while an unlisted "stone_skin" becomes "Stone Skin".
std::string statusDisplayName(std::string_view status) {
  const std::optional<std::string_view> name = findStatusDisplayName(status);
  return name ? std::string(*name) : wordsOf(status);
}

}  // namespace zv
