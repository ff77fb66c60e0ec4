/*
 * Reads and writes the numbers and traits of a card's stats, and derives attack settings, value
 * maps and levelling figures from them. Three constant tables tie JSON keys to members, and the
 * reader, the writer and the map builders all loop over them, so these agree on which stats exist.
 * Footprint sides are range checked while reading, and a bad one throws like any other broken key.
 * The derived answers are computed afresh on each call and leave the stats unchanged.
 */
#include "models/card_stats.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/math/saturating.h"

namespace zv {
namespace {

using OptionalStat = std::optional<std::int64_t> CardStats::*;
using KeyedStat = std::pair<std::string_view, OptionalStat>;

// The per-manifest members in manifest order, with their keys.
constexpr std::array<KeyedStat, 9> kManifestAtkKeys = {{
    {"slashAtk", &CardStats::slashAtk},
    {"stabAtk", &CardStats::stabAtk},
    {"crushAtk", &CardStats::crushAtk},
    {"fireAtk", &CardStats::fireAtk},
    {"shockAtk", &CardStats::shockAtk},
    {"magicAtk", &CardStats::magicAtk},
    {"psychicAtk", &CardStats::psychicAtk},
    {"voidAtk", &CardStats::voidAtk},
    {"poisonAtk", &CardStats::poisonAtk},
}};

// An entry's position matters, not just its key: positiveManifestValues pairs entry i with
// `kManifests[i]`. Swapping two entries would still compile and read correctly, but would file
// each value under the other's manifest in the resulting map.
constexpr std::array<KeyedStat, 9> kManifestDefKeys = {{
    {"slashDef", &CardStats::slashDef},
    {"stabDef", &CardStats::stabDef},
    {"crushDef", &CardStats::crushDef},
    {"fireDef", &CardStats::fireDef},
    {"shockDef", &CardStats::shockDef},
    {"magicDef", &CardStats::magicDef},
    {"psychicDef", &CardStats::psychicDef},
    {"voidDef", &CardStats::voidDef},
    {"poisonDef", &CardStats::poisonDef},
}};

// Keys, members and the words of the `effectiveness` map.
struct EffectivenessKey {
  // The JSON key, which differs from `word`: "fireEffectiveness" is read from the card, while
  // "fire" is the key in the map that effectiveness() returns.
  std::string_view key;
  OptionalStat member;
  std::string_view word;
};

// Each entry carries its own word, because healing and weapon have no counterpart in the attack
// and defence tables. Order therefore does not affect which word a value gets.
constexpr std::array<EffectivenessKey, 11> kEffectivenessKeys = {{
    {"healingEffectiveness", &CardStats::healingEffectiveness, "healing"},
    {"weaponEffectiveness", &CardStats::weaponEffectiveness, "weapon"},
    {"slashEffectiveness", &CardStats::slashEffectiveness, "slash"},
    {"stabEffectiveness", &CardStats::stabEffectiveness, "stab"},
    {"crushEffectiveness", &CardStats::crushEffectiveness, "crush"},
    {"fireEffectiveness", &CardStats::fireEffectiveness, "fire"},
    {"shockEffectiveness", &CardStats::shockEffectiveness, "shock"},
    {"magicEffectiveness", &CardStats::magicEffectiveness, "magic"},
    {"psychicEffectiveness", &CardStats::psychicEffectiveness, "psychic"},
    {"voidEffectiveness", &CardStats::voidEffectiveness, "void"},
    {"poisonEffectiveness", &CardStats::poisonEffectiveness, "poison"},
}};

// Builds a map from manifest word to value, leaving out what is unset, zero or negative. With
// slashAtk 3, stabAtk 0 and the rest unset, the map has one entry, 3, under the first manifest
// word. `kManifests` must have at least N entries.
template <std::size_t N>
TextKeyedMap<std::int64_t> positiveManifestValues(const CardStats& stats, const std::array<KeyedStat, N>& keys) {
  TextKeyedMap<std::int64_t> out;
  for (std::size_t i = 0; i < N; ++i) {
    // Indexing and `.second` bind before `.*`, so this picks the member pointer from the table and
    // then applies it to `stats`.
    const std::optional<std::int64_t>& value = stats.*keys[i].second;
    if (value && *value > 0) out.emplace(std::string(kManifests[i]), *value);
  }
  return out;
}

std::string lowerCase(std::string_view word) {
  std::string out(word);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be. Bytes are handled one by one, so this suits plain ASCII words.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A missing side is 1, so a card that says nothing takes up a single tile. A side of 0, a negative
// one or one above `kMaxFootprintSide` throws the same error type as a value of the wrong kind,
// naming the key and the number found.
std::int64_t footprintSide(const JsonReader& reader, std::string_view key) {
  const std::int64_t side = reader.integer(key, 1);
  if (side < 1 || side > kMaxFootprintSide) {
    throw JsonTypeError(reader.recordName(), std::string(key), fmt::format("integer from 1 to {}", kMaxFootprintSide),
                        std::to_string(side));
  }
  return side;
}

}  // namespace

// `gfx_type` has no fallback here, so an authored entry must name it; only the settings built by
// _inferAttackConfig can fill it in from other stats.
ManifestAttackConfig ManifestAttackConfig::fromJson(const Json& json) {
  const JsonReader r(json, "ManifestAttackConfig");
  ManifestAttackConfig out;
  out.range = r.integer("range", 1);
  out.isProjectile = r.flag("is_projectile", false);
  out.gfxType = r.requiredText("gfx_type");
  out.soundType = r.optionalText("sound_type");
  return out;
}

Json ManifestAttackConfig::toJson() const {
  Json j = Json::object();
  j["range"] = range;
  j["is_projectile"] = isProjectile;
  j["gfx_type"] = gfxType;
  j["sound_type"] = jsonOrNull(soundType);
  return j;
}

// `hp` is the only key read as required directly here; a stats object without it is refused. Flags
// that are missing read as false, and optional numbers stay unset so that they can be told from an
// explicit 0.
CardStats CardStats::fromJson(const Json& json) {
  const JsonReader r(json, "CardStats");
  CardStats out;
  out.atk = r.optionalInt("atk");
  out.def = r.optionalInt("def");
  // A new manifest stat needs its member and a table entry; this loop, the one in toJson and the
  // map builder then pick it up.
  for (const auto& [key, member] : kManifestAtkKeys) out.*member = r.optionalInt(key);
  for (const auto& [key, member] : kManifestDefKeys) out.*member = r.optionalInt(key);
  // `.` binds before `.*`, so this writes to the member that `entry.member` points at.
  for (const auto& entry : kEffectivenessKeys) out.*entry.member = r.optionalInt(entry.key);
  out.hp = r.requiredInt("hp");
  out.speed = r.optionalInt("speed");
  out.move = r.optionalInt("move");
  out.visionRange = r.optionalInt("visionRange");
  out.attackRange = r.optionalInt("attackRange");
  out.level = r.optionalInt("level");
  out.isStructure = r.flag("is_structure", false);
  out.skipBattlePhaseTurn = r.flag("skipBattlePhaseTurn", false);
  out.autoNova = r.flag("autoNova", false);
  out.canMove = r.flag("canMove", false);
  out.movementTerrain = r.optionalTextList("movementTerrain");
  out.placementTerrain = r.optionalTextList("placementTerrain");
  out.isCastle = r.flag("is_castle", false);
  out.isHeroUnit = r.flag("isHeroUnit", false);
  out.heroRank = r.optionalText("heroRank");
  out.zodiacSign = r.optionalText("zodiacSign");
  out.suit = r.optionalText("suit");
  // A plain list with no unset state: when it is empty, CardModel falls back to the card-level
  // list.
  out.basicAttackManifests = r.textList("basicAttackManifests");
  out.retaliateManifest = r.optionalText("retaliateManifest");
  out.itemSlots = r.integer("item_slots", 0);
  out.itemSlotTypes = r.textList("item_slot_types");
  out.usesProjectile = r.flag("uses_projectile", false);
  out.meleeAttackType = r.optionalText("melee_attack_type");
  out.projectileAttackType = r.optionalText("projectile_attack_type");
  out.manifestAttackConfigs = json_maps::optionalRecordMap<ManifestAttackConfig>(r, "manifestAttackConfigs");
  out.highVision = r.integer("highVision", 0);
  out.blocksVision = r.optionalFlag("blocksVision");
  out.stealth = r.flag("stealth", false);
  out.stealthVisionRange = r.integer("stealthVisionRange", 0);
  out.invisibilityVisionRange = r.integer("invisibilityVisionRange", 0);
  out.nightVision = r.flag("nightVision", false);
  // Both sides go through the range check, so stats that were read have a width and height of at
  // least 1. Stats built in code skip it.
  out.width = footprintSide(r, "width");
  out.height = footprintSide(r, "height");
  out.canRotate = r.flag("canRotate", false);
  out.goldOnKill = r.integer("gold_on_kill", 0);
  return out;
}

// Writes keys in the order fromJson reads them, including the three table loops. Plain members are
// written even at their default, so the output is fuller than a sparse input.
Json CardStats::toJson() const {
  Json j = Json::object();
  j["atk"] = jsonOrNull(atk);
  j["def"] = jsonOrNull(def);
  for (const auto& [key, member] : kManifestAtkKeys) j[std::string(key)] = jsonOrNull(this->*member);
  for (const auto& [key, member] : kManifestDefKeys) j[std::string(key)] = jsonOrNull(this->*member);
  for (const auto& entry : kEffectivenessKeys) j[std::string(entry.key)] = jsonOrNull(this->*entry.member);
  j["hp"] = hp;
  j["speed"] = jsonOrNull(speed);
  j["move"] = jsonOrNull(move);
  j["visionRange"] = jsonOrNull(visionRange);
  j["attackRange"] = jsonOrNull(attackRange);
  j["level"] = jsonOrNull(level);
  j["is_structure"] = isStructure;
  j["skipBattlePhaseTurn"] = skipBattlePhaseTurn;
  j["autoNova"] = autoNova;
  j["canMove"] = canMove;
  j["movementTerrain"] = jsonOrNull(movementTerrain);
  j["placementTerrain"] = jsonOrNull(placementTerrain);
  j["is_castle"] = isCastle;
  j["isHeroUnit"] = isHeroUnit;
  j["heroRank"] = jsonOrNull(heroRank);
  j["zodiacSign"] = jsonOrNull(zodiacSign);
  j["suit"] = jsonOrNull(suit);
  j["basicAttackManifests"] = basicAttackManifests;
  j["retaliateManifest"] = jsonOrNull(retaliateManifest);
  j["item_slots"] = itemSlots;
  j["item_slot_types"] = itemSlotTypes;
  j["uses_projectile"] = usesProjectile;
  j["melee_attack_type"] = jsonOrNull(meleeAttackType);
  j["projectile_attack_type"] = jsonOrNull(projectileAttackType);
  j["manifestAttackConfigs"] = json_maps::toJson(manifestAttackConfigs);
  j["highVision"] = highVision;
  j["blocksVision"] = jsonOrNull(blocksVision);
  j["stealth"] = stealth;
  j["stealthVisionRange"] = stealthVisionRange;
  j["invisibilityVisionRange"] = invisibilityVisionRange;
  j["nightVision"] = nightVision;
  j["width"] = width;
  j["height"] = height;
  j["canRotate"] = canRotate;
  j["gold_on_kill"] = goldOnKill;
  return j;
}

// An authored entry wins outright and is not mixed with inferred values, even for a manifest
// outside the basic attack list. Otherwise the manifest must be in the stats' own list, matched
// exactly, to get inferred settings; anything else is nullopt.
std::optional<ManifestAttackConfig> CardStats::getAttackConfig(std::string_view manifest) const {
  if (manifestAttackConfigs) {
    const auto it = manifestAttackConfigs->find(std::string(manifest));
    if (it != manifestAttackConfigs->end()) return it->second;
  }
  if (std::find(basicAttackManifests.begin(), basicAttackManifests.end(), manifest) != basicAttackManifests.end())
    return _inferAttackConfig(manifest);
  return std::nullopt;
}

// Fills in settings from the general attack stats. With attackRange 3 the attack is a projectile
// even if `usesProjectile` is false; with no range given it is 1 and the attack is melee unless
// that flag is set. `soundType` stays unset.
ManifestAttackConfig CardStats::_inferAttackConfig(std::string_view manifest) const {
  const std::int64_t range = attackRange.value_or(1);
  ManifestAttackConfig out;
  out.range = range;
  out.isProjectile = usesProjectile || range > 1;
  // Chosen by the result just computed and not by the raw flag, so the graphics match the range.
  // With no type for that kind, manifest "Fire" gives "fire".
  const std::optional<std::string>& attackType = out.isProjectile ? projectileAttackType : meleeAttackType;
  out.gfxType = attackType ? *attackType : lowerCase(manifest);
  return out;
}

TextKeyedMap<std::int64_t> CardStats::manifestAtk() const { return positiveManifestValues(*this, kManifestAtkKeys); }

TextKeyedMap<std::int64_t> CardStats::manifestDef() const { return positiveManifestValues(*this, kManifestDefKeys); }

// Values are converted to double but not scaled: 150 becomes 150.0, not 1.5. Unset, zero and
// negative ones are left out, so a missing word means no value was given or it was not positive.
TextKeyedMap<double> CardStats::effectiveness() const {
  TextKeyedMap<double> out;
  for (const auto& entry : kEffectivenessKeys) {
    const std::optional<std::int64_t>& value = this->*entry.member;
    if (value && *value > 0) out.emplace(std::string(entry.word), static_cast<double>(*value));
  }
  return out;
}

// Tests only that the list has an entry; the terrain words themselves are not looked at. Unset and
// empty both answer false.
bool CardStats::hasWaterMovement() const { return movementTerrain && !movementTerrain->empty(); }

bool CardStats::hasPlacementTerrain() const { return placementTerrain && !placementTerrain->empty(); }

// Goes by the flag alone and does not consider range. A projectile type "arrow" gives
// "attack_arrow"; without types the result is "attack_generic" or "attack_slash".
std::string CardStats::effectiveAttackVfxId() const {
  if (usesProjectile) return "attack_" + projectileAttackType.value_or("generic");
  return "attack_" + meleeAttackType.value_or("slash");
}

// Ten times the level, so a hero at level 3 needs 30. Units that are not heroes, and heroes with
// no level, get 0, which callers should take as "no threshold" and not as one already reached.
std::int64_t CardStats::expToLevel() const {
  if (!isHeroUnit || !level) return 0;
  // The level a unit can hold is an int, so the threshold never passes the 64-bit range.
  return std::int64_t{saturateToInt(*level)} * 10;
}

// The gains are the same at every level, since `level` is not consulted. Nullopt marks a unit that
// is not a hero, so check it before reading the map.
std::optional<TextKeyedMap<std::int64_t>> CardStats::getGainsForLevel() const {
  if (!isHeroUnit) return std::nullopt;
  return TextKeyedMap<std::int64_t>{{"atk", 1}, {"def", 1}, {"hp", 2}};
}

}  // namespace zv
