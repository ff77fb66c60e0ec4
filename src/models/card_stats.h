#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "models/json_maps.h"

namespace zv {

// The nine damage kinds, in the order every per-manifest list of the game uses. "physical" (the
// plain attack of a unit without manifest attacks) is deliberately not among them.
inline constexpr std::array<std::string_view, 9> kManifests = {"slash", "stab",    "crush", "fire",  "shock",
                                                               "magic", "psychic", "void",  "poison"};

// Whether the word names one of the nine manifests (exact, lower case).
constexpr bool isManifest(std::string_view word) {
  for (const std::string_view manifest : kManifests)
    if (manifest == word) return true;
  return false;
}

// How one manifest's attack reaches and looks. Only `range` takes part in the rules; the rest is
// carried for the views.
struct ManifestAttackConfig {
  std::int64_t range = 1;
  bool isProjectile = false;
  std::string gfxType{};
  std::optional<std::string> soundType{};

  static ManifestAttackConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ManifestAttackConfig&) const = default;
};

// The largest side of any board. A footprint is read from 1 to this many cells wide and tall: a
// larger one could never stand on a board, and building its cells would exhaust memory.
inline constexpr std::int64_t kMaxFootprintSide = 32;

// A card's numbers and unit flags (the card's "stats"). Unset numbers are turned into unit defaults
// by the unit record (attack and defence 0, move 2, vision 5, attack range 1, level 1, speed 0).
struct CardStats {
  std::optional<std::int64_t> atk{};
  std::optional<std::int64_t> def{};
  std::optional<std::int64_t> slashAtk{};
  std::optional<std::int64_t> stabAtk{};
  std::optional<std::int64_t> crushAtk{};
  std::optional<std::int64_t> fireAtk{};
  std::optional<std::int64_t> shockAtk{};
  std::optional<std::int64_t> magicAtk{};
  std::optional<std::int64_t> psychicAtk{};
  std::optional<std::int64_t> voidAtk{};
  std::optional<std::int64_t> poisonAtk{};
  std::optional<std::int64_t> slashDef{};
  std::optional<std::int64_t> stabDef{};
  std::optional<std::int64_t> crushDef{};
  std::optional<std::int64_t> fireDef{};
  std::optional<std::int64_t> shockDef{};
  std::optional<std::int64_t> magicDef{};
  std::optional<std::int64_t> psychicDef{};
  std::optional<std::int64_t> voidDef{};
  std::optional<std::int64_t> poisonDef{};
  std::optional<std::int64_t> healingEffectiveness{};
  std::optional<std::int64_t> weaponEffectiveness{};
  std::optional<std::int64_t> slashEffectiveness{};
  std::optional<std::int64_t> stabEffectiveness{};
  std::optional<std::int64_t> crushEffectiveness{};
  std::optional<std::int64_t> fireEffectiveness{};
  std::optional<std::int64_t> shockEffectiveness{};
  std::optional<std::int64_t> magicEffectiveness{};
  std::optional<std::int64_t> psychicEffectiveness{};
  std::optional<std::int64_t> voidEffectiveness{};
  std::optional<std::int64_t> poisonEffectiveness{};
  std::int64_t hp = 0;
  std::optional<std::int64_t> speed{};
  std::optional<std::int64_t> move{};
  std::optional<std::int64_t> visionRange{};
  std::optional<std::int64_t> attackRange{};
  std::optional<std::int64_t> level{};
  bool isStructure = false;
  bool skipBattlePhaseTurn = false;
  bool autoNova = false;
  bool canMove = false;
  // Tile type value names the unit may enter (off wood bridges); unset means ordinary movement.
  std::optional<std::vector<std::string>> movementTerrain{};
  // Tile type value names the card may be summoned on, next to a builder; unset means the
  // deployment zone.
  std::optional<std::vector<std::string>> placementTerrain{};
  bool isCastle = false;
  bool isHeroUnit = false;
  std::optional<std::string> heroRank{};
  std::optional<std::string> zodiacSign{};
  std::optional<std::string> suit{};
  std::vector<std::string> basicAttackManifests{};
  std::optional<std::string> retaliateManifest{};
  std::int64_t itemSlots = 0;
  std::vector<std::string> itemSlotTypes{};
  bool usesProjectile = false;
  std::optional<std::string> meleeAttackType{};
  std::optional<std::string> projectileAttackType{};
  std::optional<TextKeyedMap<ManifestAttackConfig>> manifestAttackConfigs{};
  std::int64_t highVision = 0;
  // For a structure: unset or true blocks sight, false lets it through.
  std::optional<bool> blocksVision{};
  bool stealth = false;
  std::int64_t stealthVisionRange = 0;
  std::int64_t invisibilityVisionRange = 0;
  bool nightVision = false;
  std::int64_t width = 1;
  std::int64_t height = 1;
  bool canRotate = false;
  std::int64_t goldOnKill = 0;

  static CardStats fromJson(const Json& json);
  Json toJson() const;

  // The attack configuration of one manifest: the configured one when `manifestAttackConfigs` has
  // it (even when it is not a basic-attack manifest); else one inferred from the unit's range and
  // attack types when `manifest` is a basic-attack manifest; else null (callers use range 1).
  std::optional<ManifestAttackConfig> getAttackConfig(std::string_view manifest) const;

  // Per-manifest attacks and defences that are set and above 0, in manifest order.
  TextKeyedMap<std::int64_t> manifestAtk() const;
  TextKeyedMap<std::int64_t> manifestDef() const;
  // "healing", "weapon", then the manifests: the effectiveness values set and above 0.
  TextKeyedMap<double> effectiveness() const;
  bool hasWaterMovement() const;
  bool hasPlacementTerrain() const;
  // The visual effect id of the basic attack animation.
  std::string effectiveAttackVfxId() const;
  // The experience a hero needs per level step: its level x 10; 0 for a non-hero or a hero whose
  // card gives no level.
  std::int64_t expToLevel() const;
  // What a hero gains per level ({"atk": 1, "def": 1, "hp": 2}); null for other units.
  std::optional<TextKeyedMap<std::int64_t>> getGainsForLevel() const;

  bool operator==(const CardStats&) const = default;

 private:
  ManifestAttackConfig _inferAttackConfig(std::string_view manifest) const;
};

}  // namespace zv
