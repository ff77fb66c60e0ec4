/*
 * Hands out one hand-kept list of effect ids for tests to compare against. Nothing here reads the
 * effect database, so an effect added, removed or moved there has to be changed here as well.
 */
#pragma once

#include <string>
#include <vector>

namespace zv::test {

// The ids of the effect database's built-in catalogue, in registration order.
inline const std::vector<std::string>& builtInEffectIds() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and callers share one vector. A new id belongs at its place in the order, not simply at the
  // end, or a comparison element by element fails.
  static const std::vector<std::string> ids = {
      "default_damage",
      "default_heal",
      "default_projectile",
      "dark_bolt",
      "holy_light",
      "shadow_nova",
      "attack_slash",
      "attack_stab",
      "attack_crush",
      "attack_fire",
      "attack_ice",
      "attack_arrow",
      "attack_ranged_arrow",
      "attack_magic_bolt",
      "attack_melee_strike",
      "summon_white",
      "summon_black",
      "summon_neutral",
      "socket_trigger_white",
      "socket_trigger_black",
      "socket_trigger_neutral",
      "socket_trigger",
      "zephyn_severance",
      "planar_swap",
      "socket_destroy",
      "execute_gleam",
      "target_indicator",
      "attack_windup",
      "damage_received",
      "movement_step",
      "movement_trail",
      "movement_destination",
      "ability_cast_white",
      "ability_cast_black",
      "ability_cast_neutral",
      "ability_heal_small",
      "ability_heal_large",
      "ability_heal_beam",
      "ability_heal_projectile",
      "ability_buff",
      "ability_debuff",
      "freeze_projectile",
      "freeze_apply",
      "ability_damage_small",
      "ability_damage_large",
      "ability_damage_beam",
      "ability_damage_projectile",
      "ability_drain",
      "ability_aoe_damage",
      "ability_aoe_heal",
  };
  return ids;
}

}  // namespace zv::test
