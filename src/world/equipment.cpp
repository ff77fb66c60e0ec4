/*
 * Reads equipment pieces from JSON and words their stats and abilities for display.
 * `loadEquipmentCatalog` passes the folder to the campaign catalogue reader with `EquipmentDef` as
 * the record type, and `modsSummary` turns a finished piece into one line through the
 * `equipment_text` helpers. Those helpers go by the spelling of a key alone, so a new stat key
 * gets a label without a change here.
 */
#include "world/equipment.h"

#include <cctype>
#include <exception>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "game/story/campaign_catalog.h"

namespace zv {
namespace {

constexpr std::string_view kEquipmentFolder = "assets/equipment/";

}  // namespace

namespace EquipmentSlots {

bool isValid(std::string_view kind) { return kind == weapon || kind == armor || kind == accessory; }

std::string_view kindOfSlot(int index) {
  if (index == 0) return weapon;
  if (index == 1) return armor;
  return accessory;
}

}  // namespace EquipmentSlots

EquipmentDef EquipmentDef::fromJson(const Json& json) {
  const JsonReader r(json, "EquipmentDef");
  // Tested for their kind like every other key, though the catalogue keeps neither.
  r.optionalText("description");
  r.optionalText("rarity");
  std::string slot = r.text("slot", std::string(EquipmentSlots::accessory));
  // A text that names no slot kind, such as "ring", becomes an accessory rather than an error.
  if (!EquipmentSlots::isValid(slot)) slot = std::string(EquipmentSlots::accessory);

  const Json mods = r.map("statMods");
  tsl::ordered_map<std::string, std::int64_t> statMods;
  // The amounts have a reader of their own that starts at the inner map, so its error is rethrown
  // with the outer record's name and key added.
  try {
    const JsonReader amounts(mods, "statMods");
    for (const auto& entry : mods.items()) statMods.insert_or_assign(entry.key(), amounts.requiredInt(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "statMods");
  }
  return EquipmentDef{
      .id = r.text("id", "?"),
      .name = r.text("name", "?"),
      .icon = r.text("icon", "❔"),
      .slot = std::move(slot),
      .statMods = std::move(statMods),
      .grantedAbilities = r.textList("grantedAbilities"),
  };
}

std::string EquipmentDef::modsSummary() const {
  std::string summary;
  const auto append = [&summary](const std::string& part) {
    if (!summary.empty()) summary += ", ";
    summary += part;
  };
  for (const auto& [key, amount] : statMods)
    append((amount >= 0 ? "+" : "") + std::to_string(amount) + " " + equipment_text::prettyStat(key));
  for (const std::string& ability : grantedAbilities) append("Ability: " + equipment_text::prettyAbility(ability));
  return summary.empty() ? "No effect" : summary;
}

Task<EquipmentCatalog> loadEquipmentCatalog() {
  try {
    co_return readCampaignCatalog<EquipmentDef>(AssetBundle::instance(), kEquipmentFolder);
  } catch (const std::exception&) {
    // An exception that escapes the reader ends as an empty catalogue, so an awaiting caller sees
    // no pieces instead of a failure.
    co_return EquipmentCatalog{};
  }
}

namespace equipment_text {

std::string cap(std::string_view text) {
  std::string out(text);
  // The inner cast keeps bytes above 127 within what `toupper` accepts; a negative `char` would be
  // undefined behaviour.
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string prettyStat(std::string_view key) {
  // Cuts the suffix and capitalises the rest: "voidAtk" less three characters is "void", then
  // "Void". Call it only after `ends_with` has matched, as the subtraction relies on it.
  const auto stem = [key](std::string_view suffix) { return cap(key.substr(0, key.size() - suffix.size())); };
  if (key.ends_with("Atk")) return stem("Atk") + " ATK";
  if (key.ends_with("Def")) return stem("Def") + " DEF";
  if (key.ends_with("Eff")) return stem("Eff") + " Effectiveness";
  if (key == "hp") return "HP";
  if (key == "move") return "Move";
  if (key == "speed") return "Speed";
  if (key == "visionRange") return "Vision";
  if (key == "attackRange") return "Range";
  return cap(key);
}

std::string prettyAbility(std::string_view id) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = id.find('_', start);
    // The test on `start` puts a space before later parts even when the earlier ones were empty:
    // "_a" gives " A".
    if (!out.empty() || start > 0) out += ' ';
    out += cap(id.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace equipment_text

}  // namespace zv
