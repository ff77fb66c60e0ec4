/*
 * Turns a card's animation JSON into typed records and writes those records back as JSON. An
 * object passes one form check, then goes to a nested reader, which hands each sub-object to that
 * record's own fromJson, or to a flat reader, which fills records from plain id keys. A type error
 * thrown deep inside gains the enclosing record name and key at each level on its way out, and
 * tryFromJson turns it into a nullopt with a message. No state is kept between calls, so a read
 * depends on its input alone.
 */
#include "models/card_animation_config.h"

#include <array>

#include "core/json/json_reader.h"
#include "models/vfx_json_rules.h"

namespace zv {
namespace {

// Must equal the default of ImpactAnimation::screenFlashIntensity. The writer leaves out an
// intensity equal to this constant and the reader fills the gap from the member default, so if the
// two drifted apart an omitted value would read back changed.
constexpr double kDefaultFlashIntensity = 0.3;

// Keys whose mere presence selects the nested form.
constexpr std::array<std::string_view, 7> kNestedOnlyKeys = {"casting", "summon",  "attack", "death",
                                                             "socket",  "trigger", "passive"};

// Member order matters: the record readers unpack this by position, effect id first and sound id
// second.
struct Common {
  std::string vfxId;
  std::optional<std::string> sfxId;
};

// Braced initialisation runs left to right, so a record with both ids bad reports "vfx_id" first.
Common readCommon(const JsonReader& reader) { return {reader.requiredText("vfx_id"), reader.optionalText("sfx_id")}; }

// Starts every record's JSON. A missing sound leaves its key out instead of writing null, and the
// caller adds its own keys to the returned object.
Json commonJson(const std::string& vfxId, const std::optional<std::string>& sfxId) {
  Json out = Json::object();
  out["vfx_id"] = vfxId;
  if (sfxId) out["sfx_id"] = *sfxId;
  return out;
}

// The record under `key` when it holds an object; any other value counts as absent.
template <typename R>
std::optional<R> recordIfObject(const JsonReader& reader, std::string_view key) {
  // Absent, null and wrongly typed values all end here as nullopt, so a text under "casting" is no
  // error, while an object lacking "vfx_id" is one.
  const auto it = reader.object().find(key);
  if (it == reader.object().end() || !it->is_object()) return std::nullopt;
  try {
    return R::fromJson(*it);
  } catch (const JsonTypeError& e) {
    // Adds the outer record and key to the inner error. A bad "speed" in an attack's projectile
    // passes through here twice, once for "projectile" in AttackAnimation and once for "attack" in
    // CardAnimationConfig.
    throw e.nestedIn(reader.recordName(), std::string(key));
  }
}

// Object entries of the map under `key`, read as R in the map's order; other entries are skipped.
template <typename R>
tsl::ordered_map<std::string, R> recordMap(const JsonReader& reader, std::string_view key) {
  // Stays empty when the key is missing or holds no object, so callers cannot tell that from an
  // empty map; toJson omits both.
  tsl::ordered_map<std::string, R> out;
  const auto it = reader.object().find(key);
  if (it == reader.object().end() || !it->is_object()) return out;
  for (const auto& [name, value] : it->items()) {
    // Skipping concerns the entry's kind alone: an entry that is an object but fails to read
    // aborts the whole map.
    if (!value.is_object()) continue;
    try {
      out.insert_or_assign(name, R::fromJson(value));
    } catch (const JsonTypeError& e) {
      // The entry name joins the key with a dot, as in "ability.name", so the message tells which
      // entry of the map was bad.
      throw e.nestedIn(reader.recordName(), std::string(key) + "." + name);
    }
  }
  return out;
}

// The counterpart of recordMap: walks the records in insertion order and lets each write itself
// under its name.
template <typename R>
Json recordMapJson(const tsl::ordered_map<std::string, R>& records) {
  Json out = Json::object();
  for (const auto& [name, record] : records) out[name] = record.toJson();
  return out;
}

// Does not check the length itself. The caller must pass exactly eight characters, since a ninth
// would push the first digit out of the 32 bits and an empty text would give 0.
std::optional<std::uint32_t> eightHexDigits(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
    value = (value << 4) | digit;
  }
  return value;
}

// "screen_flash": a text of six (opaque) or eight (alpha first) hexadecimal digits after an
// optional "#". A non-text or another length gives no colour; six or eight non-hex digits fail.
std::optional<Argb> readScreenFlash(const JsonReader& reader) {
  const auto it = reader.object().find("screen_flash");
  if (it == reader.object().end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  std::string digits = text;
  // Removes the first "#" and no more. A second one stays and counts as a digit, so "##12345"
  // leaves six characters, passes the length test and then fails as non-hexadecimal.
  if (const auto mark = digits.find('#'); mark != std::string::npos) digits.erase(mark, 1);
  if (digits.size() == 6) {
    // Full alpha goes in front because the digits are read alpha first: "#336699" becomes
    // "FF336699", that is 0xFF336699.
    digits.insert(0, "FF");
  } else if (digits.size() != 8) {
    return std::nullopt;
  }
  const auto color = eightHexDigits(digits);
  if (!color) {
    // Quotes the text as the card holds it, not the padded digits, so that it can be found in the
    // data.
    throw JsonTypeError(reader.recordName(), "screen_flash", "a hexadecimal colour text", "\"" + text + "\"");
  }
  return *color;
}

// Decides between the two forms before any record is read, so a wrong choice would silently ignore
// the other form's keys. Even {"casting": null} is nested, although its casting then reads as
// absent.
bool isNestedForm(const Json& object) {
  for (const auto key : kNestedOnlyKeys) {
    if (object.contains(key)) return true;
  }
  // For these two, presence is not enough: {"projectile": null, "attack_vfx": "a"} stays flat and
  // its attack is still read.
  for (const auto key : {"projectile", "impact"}) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_object()) return true;
  }
  return false;
}

// Keys are read in the order below and the first error ends the read, so a card with several bad
// records reports one of them and no half-filled configuration gets out.
CardAnimationConfig readNested(const JsonReader& reader) {
  CardAnimationConfig config;
  config.casting = recordIfObject<CastingAnimation>(reader, "casting");
  config.projectile = recordIfObject<ProjectileAnimation>(reader, "projectile");
  config.impact = recordIfObject<ImpactAnimation>(reader, "impact");
  config.summon = recordIfObject<SummonAnimation>(reader, "summon");
  config.attack = recordIfObject<AttackAnimation>(reader, "attack");
  config.death = recordIfObject<DeathAnimation>(reader, "death");
  config.levelUp = recordIfObject<LevelUpAnimation>(reader, "level_up");
  config.manifestAttacks = recordMap<AttackAnimation>(reader, "manifest_attacks");
  config.socket = recordIfObject<SocketAnimation>(reader, "socket");
  config.trigger = recordIfObject<TriggerAnimation>(reader, "trigger");
  config.passive = recordIfObject<PassiveAnimation>(reader, "passive");
  config.tether = recordIfObject<TetherAnimation>(reader, "tether");
  // Unlike the record keys above, a status id of the wrong kind throws instead of counting as
  // absent.
  config.statusVfxId = reader.optionalText("status_vfx");
  config.statusSfxId = reader.optionalText("status_sfx");
  config.ability = recordMap<AbilityAnimation>(reader, "ability");
  return config;
}

// The legacy form: plain effect and sound ids; each record exists only when its effect key is
// given, and then takes the record's default values.
CardAnimationConfig readFlat(const JsonReader& reader) {
  // A sound is looked up inside its effect's branch, so "cast_sfx" without "cast_vfx" is ignored
  // and its kind goes unchecked. For example, {"attack_vfx": "a", "attack_sfx": "s"} gives an
  // attack with both ids, 250 ms and no projectile.
  CardAnimationConfig config;
  if (auto vfx = reader.optionalText("cast_vfx"))
    config.casting = CastingAnimation{*vfx, reader.optionalText("cast_sfx")};
  if (auto vfx = reader.optionalText("projectile_vfx")) {
    config.projectile = ProjectileAnimation{.vfxId = *vfx, .sfxId = reader.optionalText("projectile_sfx")};
  }
  if (auto vfx = reader.optionalText("impact_vfx")) {
    config.impact = ImpactAnimation{.vfxId = *vfx, .sfxId = reader.optionalText("impact_sfx")};
  }
  if (auto vfx = reader.optionalText("summon_vfx")) {
    config.summon = SummonAnimation{.vfxId = *vfx, .sfxId = reader.optionalText("summon_sfx")};
  }
  if (auto vfx = reader.optionalText("attack_vfx")) {
    config.attack = AttackAnimation{.vfxId = *vfx, .sfxId = reader.optionalText("attack_sfx")};
  }
  if (auto vfx = reader.optionalText("death_vfx")) {
    config.death = DeathAnimation{.vfxId = *vfx, .sfxId = reader.optionalText("death_sfx")};
  }
  // The two status ids do not depend on each other: a status sound may stand without a status
  // effect.
  config.statusVfxId = reader.optionalText("status_vfx");
  config.statusSfxId = reader.optionalText("status_sfx");
  return config;
}

}  // namespace

// ----- Records -----

template <typename Kind>
TimedAnimation<Kind> TimedAnimation<Kind>::fromJson(const Json& object) {
  // Kind supplies the name used in errors and the fallback duration, so a level-up record without
  // "duration_ms" gets 600 where a casting record gets 300.
  const JsonReader reader(object, Kind::kRecordName);
  auto [vfxId, sfxId] = readCommon(reader);
  return {std::move(vfxId), std::move(sfxId),
          vfx_json::integer<std::int64_t>(reader, "duration_ms", Kind::kDefaultDurationMs)};
}

template <typename Kind>
Json TimedAnimation<Kind>::toJson() const {
  // The duration is written even when it equals the default, which keeps written data unchanged if
  // a kind's default is altered later.
  Json out = commonJson(vfxId, sfxId);
  out["duration_ms"] = durationMs;
  return out;
}

// The member templates are defined in this source file, so other files can link only against the
// kinds instantiated here. A new kind needs its own line, or its users fail to link.
template struct TimedAnimation<CastingKind>;
template struct TimedAnimation<LevelUpKind>;
template struct TimedAnimation<SocketKind>;
template struct TimedAnimation<TriggerKind>;

ProjectileAnimation ProjectileAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "ProjectileAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  // Built with its member defaults first, then each read passes the current member as fallback.
  // The defaults thus live in the struct alone; the record readers below follow the same pattern.
  ProjectileAnimation record{std::move(vfxId), std::move(sfxId)};
  record.speed = reader.real("speed", record.speed);
  record.arcHeight = reader.optionalReal("arc_height");
  record.homing = reader.flag("homing", record.homing);
  return record;
}

Json ProjectileAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["speed"] = vfx_json::real(speed);
  // Arc height and homing are written only when set, matching what the reader assumes for a
  // missing key: no arc and no homing.
  if (arcHeight) out["arc_height"] = vfx_json::real(*arcHeight);
  if (homing) out["homing"] = true;
  return out;
}

ImpactAnimation ImpactAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "ImpactAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  ImpactAnimation record{std::move(vfxId), std::move(sfxId)};
  record.screenShake = reader.flag("screen_shake", record.screenShake);
  record.screenFlash = readScreenFlash(reader);
  record.screenFlashIntensity = reader.real("screen_flash_intensity", record.screenFlashIntensity);
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  return record;
}

Json ImpactAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  if (screenShake) out["screen_shake"] = true;
  // Alpha is lost here: a flash read from "80FF0000" is written as "#ff0000" and comes back as
  // 0xFFFF0000.
  if (screenFlash) out["screen_flash"] = vfx_json::rgbText(*screenFlash);
  // An exact comparison of reals works because the default and a parsed 0.3 are the same double;
  // 0.31 differs and is written.
  if (screenFlashIntensity != kDefaultFlashIntensity)
    out["screen_flash_intensity"] = vfx_json::real(screenFlashIntensity);
  out["duration_ms"] = durationMs;
  return out;
}

SummonAnimation SummonAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "SummonAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  SummonAnimation record{std::move(vfxId), std::move(sfxId)};
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  // Neither time is checked against the other, so a spawn delay longer than the duration is kept
  // as given.
  record.spawnDelayMs = vfx_json::integer<std::int64_t>(reader, "spawn_delay_ms", record.spawnDelayMs);
  return record;
}

Json SummonAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["duration_ms"] = durationMs;
  out["spawn_delay_ms"] = spawnDelayMs;
  return out;
}

AttackAnimation AttackAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "AttackAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  AttackAnimation record{std::move(vfxId), std::move(sfxId)};
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  // Goes through recordIfObject, so an attack whose "projectile" is a bare id text loads without a
  // projectile instead of failing.
  record.projectile = recordIfObject<ProjectileAnimation>(reader, "projectile");
  return record;
}

Json AttackAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["duration_ms"] = durationMs;
  if (projectile) out["projectile"] = projectile->toJson();
  return out;
}

DeathAnimation DeathAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "DeathAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  DeathAnimation record{std::move(vfxId), std::move(sfxId)};
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  // A second effect id beside the required one; when absent it is left out on writing too.
  record.corpseVfxId = reader.optionalText("corpse_vfx_id");
  return record;
}

Json DeathAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["duration_ms"] = durationMs;
  if (corpseVfxId) out["corpse_vfx_id"] = *corpseVfxId;
  return out;
}

PassiveAnimation PassiveAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "PassiveAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  PassiveAnimation record{std::move(vfxId), std::move(sfxId)};
  record.loop = reader.flag("loop", record.loop);
  return record;
}

Json PassiveAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  // Written for both values, because a missing "loop" reads as true: leaving out false would turn
  // a one-time effect into a looping one.
  out["loop"] = loop;
  return out;
}

TetherAnimation TetherAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "TetherAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  TetherAnimation record{std::move(vfxId), std::move(sfxId)};
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  record.staggerMs = vfx_json::integer<std::int64_t>(reader, "stagger_ms", record.staggerMs);
  return record;
}

Json TetherAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["duration_ms"] = durationMs;
  // Both times are written even at their defaults, so the output states the full timing of the
  // record.
  out["stagger_ms"] = staggerMs;
  return out;
}

AbilityAnimation AbilityAnimation::fromJson(const Json& object) {
  const JsonReader reader(object, "AbilityAnimation");
  auto [vfxId, sfxId] = readCommon(reader);
  AbilityAnimation record{std::move(vfxId), std::move(sfxId)};
  // Any text is accepted and kept as it stands; a missing key gives "self". Words unknown to the
  // player of the animation are not caught here.
  record.targets = reader.text("targets", record.targets);
  record.projectile = recordIfObject<ProjectileAnimation>(reader, "projectile");
  record.impact = recordIfObject<ImpactAnimation>(reader, "impact");
  record.durationMs = vfx_json::integer<std::int64_t>(reader, "duration_ms", record.durationMs);
  return record;
}

Json AbilityAnimation::toJson() const {
  Json out = commonJson(vfxId, sfxId);
  out["targets"] = targets;
  if (projectile) out["projectile"] = projectile->toJson();
  if (impact) out["impact"] = impact->toJson();
  out["duration_ms"] = durationMs;
  return out;
}

// ----- CardAnimationConfig -----

CardAnimationConfig CardAnimationConfig::fromJson(const Json& object) {
  // Comes before the JsonReader is made, so null or a list gives the empty configuration rather
  // than an error.
  if (!object.is_object() || object.empty()) return {};
  const JsonReader reader(object, "CardAnimationConfig");
  return isNestedForm(object) ? readNested(reader) : readFlat(reader);
}

// Having no JSON at all and having a JSON null end in the same empty configuration.
CardAnimationConfig CardAnimationConfig::fromJson(const std::optional<Json>& object) {
  return object ? fromJson(*object) : CardAnimationConfig{};
}

// nullopt means a failed read, while an absent or empty map succeeds with an empty configuration.
// Only JsonTypeError is caught; other exceptions still reach the caller.
std::optional<CardAnimationConfig> CardAnimationConfig::tryFromJson(const std::optional<Json>& object,
                                                                    std::string* error) {
  try {
    return fromJson(object);
  } catch (const JsonTypeError& e) {
    // `error` is written on failure alone. After a success it keeps its former content, so callers
    // must judge by the return value.
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

// An empty configuration becomes {}, which reads back as empty.
Json CardAnimationConfig::toJson() const {
  Json out = Json::object();
  if (casting) out["casting"] = casting->toJson();
  if (projectile) out["projectile"] = projectile->toJson();
  if (impact) out["impact"] = impact->toJson();
  if (summon) out["summon"] = summon->toJson();
  if (attack) out["attack"] = attack->toJson();
  if (death) out["death"] = death->toJson();
  if (levelUp) out["level_up"] = levelUp->toJson();
  if (!manifestAttacks.empty()) out["manifest_attacks"] = recordMapJson(manifestAttacks);
  if (socket) out["socket"] = socket->toJson();
  if (trigger) out["trigger"] = trigger->toJson();
  if (passive) out["passive"] = passive->toJson();
  if (tether) out["tether"] = tether->toJson();
  // With nothing but status ids set, the output is read back through the flat reader, which takes
  // the same two keys and gives the same result.
  if (statusVfxId) out["status_vfx"] = *statusVfxId;
  if (statusSfxId) out["status_sfx"] = *statusSfxId;
  if (!ability.empty()) out["ability"] = recordMapJson(ability);
  return out;
}

std::optional<AttackAnimation> CardAnimationConfig::getAttackForManifest(
    std::optional<std::string_view> manifest) const {
  if (manifest) {
    // The name must match exactly. A match is returned as a copy and replaces the plain attack
    // whole: fields it lacks, such as a sound, are not filled in from `attack`.
    const auto it = manifestAttacks.find(std::string(*manifest));
    if (it != manifestAttacks.end()) return it->second;
  }
  return attack;
}

// Compares with a fresh configuration through the defaulted operator==, so a newly added member is
// covered without a change here.
bool CardAnimationConfig::isEmpty() const { return *this == CardAnimationConfig{}; }

}  // namespace zv
