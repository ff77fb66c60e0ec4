/*
 * Turns card definitions and their nested settings from JSON into plain records and back, and
 * answers questions about a finished card. CardModel::fromJson is the entry point for a whole
 * card: it reads its keys through a JsonReader, pulls in the nested records, and checks the effect
 * words before going on. A broken key or an unknown word throws, so the caller gets a complete
 * card or none. Each toJson is the mirror of its fromJson and must use the same key spellings. The
 * remaining methods are const questions worked out from the members on each call, with nothing
 * cached.
 */
#include "models/card_model.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "core/assets/safe_path.h"
#include "core/json/json_reader.h"

#include <fmt/format.h>

namespace zv {
namespace {

// A text found by following `keys` through nested objects of `config`; unset when any step is
// missing or not an object, or the last value is not a text.
std::optional<std::string> textAt(const std::optional<Json>& config, std::initializer_list<std::string_view> keys) {
  // A card without the configuration answers the same as one that lacks the key, so callers need
  // no check of their own.
  if (!config) return std::nullopt;
  // Walks by pointer into the existing tree, so no nested object is copied on the way; only the
  // final text is.
  const Json* node = &*config;
  for (std::string_view key : keys) {
    // Checked at each level before the lookup, because a text or number halfway down the path
    // cannot hold the next key and must end the search as "not found".
    if (!node->is_object()) return std::nullopt;
    const auto it = node->find(key);
    if (it == node->end()) return std::nullopt;
    node = &*it;
  }
  if (!node->is_string()) return std::nullopt;
  return node->get<std::string>();
}

// True when an "on_play" effect targets one of `targets`. Effects with other triggers never count.
bool playTargetsOneOf(const std::vector<CardEffect>& effects, std::initializer_list<EffectTarget> targets) {
  // Only the effects in the list itself are looked at; those in `chainedEffects` are not searched,
  // so a target that appears only in a chain does not make the card ask for one.
  return std::any_of(effects.begin(), effects.end(), [&](const CardEffect& effect) {
    // The test for a set target must stay ahead of `effect.target->kind()`, since reading an unset
    // optional is undefined.
    return effect.trigger == EffectTrigger::onPlay && effect.target &&
           std::find(targets.begin(), targets.end(), effect.target->kind()) != targets.end();
  });
}

// A word the rules would not know, in an effect or any effect it chains, refuses the card where
// it is read, naming the card, the field and the word.
void refuseUnknownWords(const std::string& record, const std::vector<CardEffect>& effects, const std::string& path) {
  // Goes depth first and throws at the first unknown word, so one error is reported per read even
  // when several words are wrong.
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const CardEffect& effect = effects[i];
    // The path grows with each level of nesting. An unknown target in the first chained effect of
    // the second effect is reported at "effects[1].chained_effects[0].target".
    const std::string at = fmt::format("{}[{}]", path, i);
    const auto refuse = [&](const char* field, const std::string& word) {
      throw JsonTypeError(record, at + "." + field, fmt::format("a known {} word", field), "\"" + word + "\"");
    };
    // Within one effect the order is trigger, effect, target, then the chain, so the outer word is
    // named before a nested one.
    if (!effect.trigger.listed()) refuse("trigger", effect.trigger);
    if (!effect.effect.listed()) refuse("effect", effect.effect);
    // A missing target is allowed; only one that is present must be a listed word.
    if (effect.target && !effect.target->listed()) refuse("target", *effect.target);
    if (effect.chainedEffects) refuseUnknownWords(record, *effect.chainedEffects, at + ".chained_effects");
  }
}

}  // namespace

// The fallback values here repeat the member defaults in the struct. Change both together, or a
// trap built in code and one read from an empty object would differ.
TrapConfig TrapConfig::fromJson(const Json& json) {
  const JsonReader r(json, "TrapConfig");
  TrapConfig out;
  out.trapType = r.text("trap_type", "mechanical");
  out.triggers = r.textList("triggers", {"on_move"});
  out.targetMode = r.text("target_mode", "opponent");
  out.allowedTiles = r.optionalTextList("allowed_tiles");
  out.persistsAfterTrigger = r.flag("persists_after_trigger", false);
  return out;
}

// Defaults are written out in full: a trap read from an empty object is saved with "mechanical",
// ["on_move"], "opponent" and false, and only `allowed_tiles` as null.
Json TrapConfig::toJson() const {
  Json j = Json::object();
  j["trap_type"] = trapType;
  j["triggers"] = triggers;
  j["target_mode"] = targetMode;
  j["allowed_tiles"] = jsonOrNull(allowedTiles);
  j["persists_after_trigger"] = persistsAfterTrigger;
  return j;
}

// No key is required. Plain members fall back to a value, while optional ones stay unset so that
// "not given" can be told from 0 or false. An item read from an empty object is not possessed,
// which is what CardModel::isEquipment needs.
ItemConfig ItemConfig::fromJson(const Json& json) {
  const JsonReader r(json, "ItemConfig");
  ItemConfig out;
  out.cooldownTurns = r.optionalInt("cooldown_turns");
  out.consumable = r.flag("consumable", false);
  out.uses = r.optionalInt("uses");
  out.equipCost = r.integer("equip_cost", 0);
  out.activateCost = r.optionalInt("activate_cost");
  out.slotType = r.optionalText("slot_type");
  out.unitRestrictions = r.optionalTextList("unit_restrictions");
  out.possessed = r.flag("possessed", false);
  out.possessedHp = r.optionalInt("possessed_hp");
  out.destructible = r.flag("destructible", true);
  out.sacrificeable = r.optionalFlag("sacrificeable");
  return out;
}

// An unset `uses` must go out as null and not as 0, since unset stands for no limit.
Json ItemConfig::toJson() const {
  Json j = Json::object();
  j["cooldown_turns"] = jsonOrNull(cooldownTurns);
  j["consumable"] = consumable;
  j["uses"] = jsonOrNull(uses);
  j["equip_cost"] = equipCost;
  j["activate_cost"] = jsonOrNull(activateCost);
  j["slot_type"] = jsonOrNull(slotType);
  j["unit_restrictions"] = jsonOrNull(unitRestrictions);
  j["possessed"] = possessed;
  j["possessed_hp"] = jsonOrNull(possessedHp);
  j["destructible"] = destructible;
  j["sacrificeable"] = jsonOrNull(sacrificeable);
  return j;
}

// A missing `one_shot` reads as true and a missing `speed` as 2, matching the struct's own
// defaults; the two limits stay unset.
ZephynSocketConfig ZephynSocketConfig::fromJson(const Json& json) {
  const JsonReader r(json, "ZephynSocketConfig");
  ZephynSocketConfig out;
  out.oneShot = r.flag("one_shot", true);
  out.speed = r.integer("speed", 2);
  out.triggersPerTurn = r.optionalInt("triggers_per_turn");
  out.ignitionCost = r.optionalInt("ignition_cost");
  return out;
}

Json ZephynSocketConfig::toJson() const {
  Json j = Json::object();
  j["one_shot"] = oneShot;
  j["speed"] = speed;
  j["triggers_per_turn"] = jsonOrNull(triggersPerTurn);
  j["ignition_cost"] = jsonOrNull(ignitionCost);
  return j;
}

// `imagePath` is the one required key, so an "art" object without it makes the read fail, and with
// it the read of the card that holds it.
CardIllustration CardIllustration::fromJson(const Json& json) {
  const JsonReader r(json, "CardIllustration");
  CardIllustration out;
  out.imagePath = r.requiredText("imagePath");
  out.isTemp = r.flag("isTemp", false);
  out.artist = r.optionalText("artist");
  out.variant = r.optionalText("variant");
  return out;
}

// Writes `imagePath` as it was authored and not the form from `assetPath`, so saving a card does
// not alter its path.
Json CardIllustration::toJson() const {
  Json j = Json::object();
  j["imagePath"] = imagePath;
  j["isTemp"] = isTemp;
  j["artist"] = jsonOrNull(artist);
  j["variant"] = jsonOrNull(variant);
  return j;
}

// Worked out from `imagePath` on each call, so a bad path does not stop the card from being read;
// it shows up here as nullopt, which callers must handle.
std::optional<std::string> CardIllustration::assetPath() const { return normalizeRelativePath(imagePath, "[CardArt]"); }

// Every member is optional because unset and zero differ: `has_ally_in_range` set to false is a
// stated condition, while a missing key states none.
AIConditions AIConditions::fromJson(const Json& json) {
  const JsonReader r(json, "AIConditions");
  AIConditions out;
  out.minEnemiesNearby = r.optionalInt("min_enemies_nearby");
  out.maxFriendlyHpPercent = r.optionalReal("max_friendly_hp_percent");
  out.enemyKingHpPercentBelow = r.optionalReal("enemy_king_hp_percent_below");
  out.hasAllyInRange = r.optionalFlag("has_ally_in_range");
  out.ownHpPercentBelow = r.optionalReal("own_hp_percent_below");
  out.minFlow = r.optionalInt("min_flow");
  out.minAllies = r.optionalInt("min_allies");
  out.maxAllies = r.optionalInt("max_allies");
  out.opponentHasSockets = r.optionalFlag("opponent_has_sockets");
  return out;
}

Json AIConditions::toJson() const {
  Json j = Json::object();
  j["min_enemies_nearby"] = jsonOrNull(minEnemiesNearby);
  j["max_friendly_hp_percent"] = jsonOrNull(maxFriendlyHpPercent);
  j["enemy_king_hp_percent_below"] = jsonOrNull(enemyKingHpPercentBelow);
  j["has_ally_in_range"] = jsonOrNull(hasAllyInRange);
  j["own_hp_percent_below"] = jsonOrNull(ownHpPercentBelow);
  j["min_flow"] = jsonOrNull(minFlow);
  j["min_allies"] = jsonOrNull(minAllies);
  j["max_allies"] = jsonOrNull(maxAllies);
  j["opponent_has_sockets"] = jsonOrNull(opponentHasSockets);
  return j;
}

// `use_when` is kept as a JSON map instead of being split into members, so this record does not
// check the keys inside it.
AIItemConfig AIItemConfig::fromJson(const Json& json) {
  const JsonReader r(json, "AIItemConfig");
  AIItemConfig out;
  out.equipPriorityTargets = r.optionalTextList("equip_priority_targets");
  out.useWhen = r.optionalMap("use_when");
  out.holdForCombat = r.optionalFlag("hold_for_combat");
  out.protectItem = r.optionalFlag("protect_item");
  out.activatePriority = r.optionalInt("activate_priority");
  return out;
}

Json AIItemConfig::toJson() const {
  Json j = Json::object();
  j["equip_priority_targets"] = jsonOrNull(equipPriorityTargets);
  j["use_when"] = jsonOrNull(useWhen);
  j["hold_for_combat"] = jsonOrNull(holdForCombat);
  j["protect_item"] = jsonOrNull(protectItem);
  j["activate_priority"] = jsonOrNull(activatePriority);
  return j;
}

// Role, movement, cast timing and target preferences are stored as the words given and turned into
// enums only by the methods below. That lets toJson write back the same words.
AITags AITags::fromJson(const Json& json) {
  const JsonReader r(json, "AITags");
  AITags out;
  out.role = r.optionalText("role");
  out.priority = r.optionalInt("priority");
  out.targetPreference = r.optionalTextList("target_preference");
  out.movement = r.optionalText("movement");
  out.threatLevel = r.optionalInt("threat_level");
  out.mustRemove = r.optionalFlag("must_remove");
  out.synergies = r.optionalTextList("synergies");
  out.comboWith = r.optionalText("combo_with");
  out.castTiming = r.optionalText("cast_timing");
  // The nested records are optional as a whole: with no "conditions" key the member is unset,
  // which differs from a present record whose members are all unset.
  out.conditions = r.optionalRecord<AIConditions>("conditions");
  out.setPriority = r.optionalInt("set_priority");
  out.activationConditions = r.optionalMap("activation_conditions");
  out.itemAi = r.optionalRecord<AIItemConfig>("item_ai");
  return out;
}

Json AITags::toJson() const {
  Json j = Json::object();
  j["role"] = jsonOrNull(role);
  j["priority"] = jsonOrNull(priority);
  j["target_preference"] = jsonOrNull(targetPreference);
  j["movement"] = jsonOrNull(movement);
  j["threat_level"] = jsonOrNull(threatLevel);
  j["must_remove"] = jsonOrNull(mustRemove);
  j["synergies"] = jsonOrNull(synergies);
  j["combo_with"] = jsonOrNull(comboWith);
  j["cast_timing"] = jsonOrNull(castTiming);
  j["conditions"] = jsonOrNull(conditions);
  j["set_priority"] = jsonOrNull(setPriority);
  j["activation_conditions"] = jsonOrNull(activationConditions);
  j["item_ai"] = jsonOrNull(itemAi);
  return j;
}

// An unset role answers attacker, so the result alone does not show whether the card named a role;
// test `role` itself for that.
AIRole AITags::roleEnum() const { return role ? AIRoleExtension::fromString(*role) : AIRole::attacker; }

AIMovementStyle AITags::movementEnum() const {
  return movement ? AIMovementStyleExtension::fromString(*movement) : AIMovementStyle::aggressive;
}

// Without a word the answer is `any`. A word that is present goes to fromString, which alone
// decides what it maps to.
AICastTiming AITags::castTimingEnum() const {
  return castTiming ? AICastTimingExtension::fromString(*castTiming) : AICastTiming::any;
}

// Gives one entry per word, keeping order and repeats, so index i here matches index i of
// `targetPreference`.
std::vector<AITargetPreference> AITags::targetPreferenceEnums() const {
  std::vector<AITargetPreference> out;
  if (!targetPreference) return out;
  for (const std::string& word : *targetPreference) out.push_back(targetPreferenceFromWord(word));
  return out;
}

// Keys are read in a fixed order and the first failure throws, so that order decides which problem
// is reported. A caller that loads many cards must catch the error for each card if one bad card
// should not stop the rest.
CardModel CardModel::fromJson(const Json& json) {
  const JsonReader r(json, "CardModel");
  CardModel out;
  out.id = r.requiredText("id");
  out.name = r.requiredText("name");
  out.type = r.requiredText("type");
  out.subtype = r.optionalText("subtype");
  out.unitSubtypes = r.optionalTextList("unit_subtypes");
  out.karma = r.requiredText("karma");
  out.cost = r.requiredInt("cost");
  out.rarity = r.requiredText("rarity");
  out.suit = r.optionalText("suit");
  out.stats = r.optionalRecord<CardStats>("stats");
  out.effects = r.requiredRecordList<CardEffect>("effects");
  // Must follow the reads of `id` and `effects`, as it uses the id to name the card. Running
  // before the later keys means an unknown effect word is reported ahead of, say, a missing
  // description. Cards built directly in code do not pass through this check.
  refuseUnknownWords(fmt::format("CardModel \"{}\"", out.id), out.effects, "effects");
  out.description = r.requiredText("description");
  out.flavorText = r.optionalText("flavor_text");
  out.artist = r.optionalText("artist");
  out.cardNumber = r.requiredText("card_number");
  out.isMajorArcana = r.optionalFlag("is_major_arcana");
  out.specialCondition = r.optionalMap("special_condition");
  out.lore = r.optionalText("lore");
  out.strategyNotes = r.optionalTextList("strategy_notes");
  out.deckLimit = r.optionalInt("deck_limit");
  out.isStartingUnit = r.optionalFlag("is_starting_unit");
  out.aiTags = r.optionalRecord<AITags>("ai_tags");
  out.vfxConfig = r.optionalMap("vfx_config");
  out.art = r.optionalRecord<CardIllustration>("art");
  out.socketConfig = r.optionalRecord<ZephynSocketConfig>("socket_config");
  out.itemConfig = r.optionalRecord<ItemConfig>("item_config");
  out.castCost = r.optionalRecord<CastCost>("cast_cost");
  out.material = r.optionalText("material");
  out.basicAttackManifests = r.optionalTextList("basicAttackManifests");
  out.trapConfig = r.optionalRecord<TrapConfig>("trap_config");
  return out;
}

// A member added to the struct needs a line both here and in fromJson; left out here, it would be
// lost without any error when a card is saved and read again.
Json CardModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = name;
  j["type"] = type;
  j["subtype"] = jsonOrNull(subtype);
  j["unit_subtypes"] = jsonOrNull(unitSubtypes);
  j["karma"] = karma;
  j["cost"] = cost;
  j["rarity"] = rarity;
  j["suit"] = jsonOrNull(suit);
  j["stats"] = jsonOrNull(stats);
  j["effects"] = recordListToJson(effects);
  j["description"] = description;
  j["flavor_text"] = jsonOrNull(flavorText);
  j["artist"] = jsonOrNull(artist);
  j["card_number"] = cardNumber;
  j["is_major_arcana"] = jsonOrNull(isMajorArcana);
  j["special_condition"] = jsonOrNull(specialCondition);
  j["lore"] = jsonOrNull(lore);
  j["strategy_notes"] = jsonOrNull(strategyNotes);
  j["deck_limit"] = jsonOrNull(deckLimit);
  j["is_starting_unit"] = jsonOrNull(isStartingUnit);
  j["ai_tags"] = jsonOrNull(aiTags);
  j["vfx_config"] = jsonOrNull(vfxConfig);
  j["art"] = jsonOrNull(art);
  j["socket_config"] = jsonOrNull(socketConfig);
  j["item_config"] = jsonOrNull(itemConfig);
  j["cast_cost"] = jsonOrNull(castCost);
  j["material"] = jsonOrNull(material);
  j["basicAttackManifests"] = jsonOrNull(basicAttackManifests);
  j["trap_config"] = jsonOrNull(trapConfig);
  return j;
}

// The second case ignores `type`, so the kinds can overlap: a major arcana card of type "item"
// that has stats is both a unit and an item.
bool CardModel::isUnit() const { return type == "unit" || (isMajorArcana.value_or(false) && stats); }

bool CardModel::isItem() const { return type == "item" || type == "equipment"; }

// The type word alone is not enough. A card of type "equipment" with no item configuration answers
// true to isItem but false here.
bool CardModel::isEquipment() const { return isItem() && itemConfig && !itemConfig->possessed; }

bool CardModel::isTrap() const { return type == "trap"; }

bool CardModel::isSocket() const { return type == "socket" || type == "zephyn_socket"; }

bool CardModel::isRelic() const { return type == "relic"; }

// Decided by rarity and not by type, so a token can also be a unit.
bool CardModel::isToken() const { return rarity == "token"; }

// Any word counts, known or not, so a card can have a suit and still get "?" from suitSymbol.
bool CardModel::hasSuit() const { return suit || (stats && stats->suit); }

bool CardModel::hasUnitSubtypes() const { return unitSubtypes && !unitSubtypes->empty(); }

std::string CardModel::suitSymbol() const {
  // The stats are asked only when the card has no suit at all. A card suit of "stars" over a stats
  // suit of "hearts" gives "?", not "♥".
  std::optional<std::string> word = suit;
  if (!word && stats) word = stats->suit;
  if (!word) return "?";
  if (*word == "diamonds") return "♦";
  if (*word == "clubs") return "♣";
  if (*word == "spades") return "♠";
  if (*word == "hearts") return "♥";
  return "?";
}

// Unset and empty both come back as an empty list; read `unitSubtypes` where the difference
// matters.
std::vector<std::string> CardModel::effectiveUnitSubtypes() const {
  return unitSubtypes.value_or(std::vector<std::string>{});
}

// The two lists are never merged. With ["fire"] in the stats and ["slash"] on the card the result
// is ["fire"]; the card's list is used when the stats are missing or theirs is empty.
std::vector<std::string> CardModel::effectiveBasicAttackManifests() const {
  if (stats && !stats->basicAttackManifests.empty()) return stats->basicAttackManifests;
  return basicAttackManifests.value_or(std::vector<std::string>{});
}

// Takes the first effect whatever its trigger, unlike the requires... methods. If the first effect
// has no target and the second is an "on_play" one aimed at a unit, this is unset while
// requiresUnitTarget is true.
std::optional<std::string> CardModel::targetingRequirement() const {
  if (effects.empty()) return std::nullopt;
  return effects.front().target;
}

// This id and the two after it sit at the top level of the configuration, so the path has a single
// key.
std::optional<std::string> CardModel::impactVfxId() const { return textAt(vfxConfig, {"impact_vfx_id"}); }

std::optional<std::string> CardModel::equipVfxId() const { return textAt(vfxConfig, {"equip_vfx_id"}); }

std::optional<std::string> CardModel::unequipVfxId() const { return textAt(vfxConfig, {"unequip_vfx_id"}); }

// Nested three deep: {"ability": {"activated": {"vfx_id": "spark"}}} gives "spark", and a break at
// any level gives unset.
std::optional<std::string> CardModel::activatedAbilityVfxId() const {
  return textAt(vfxConfig, {"ability", "activated", "vfx_id"});
}

// Covers the words that pick one unit; the word for two units belongs to requiresSwapTarget. These
// answers do not exclude each other, since a card with several "on_play" effects can satisfy more
// than one.
bool CardModel::requiresUnitTarget() const {
  return playTargetsOneOf(
      effects, {EffectTarget::unit, EffectTarget::enemyUnit, EffectTarget::allyUnit, EffectTarget::targetEnemy,
                EffectTarget::targetAlly, EffectTarget::targetEnemyUnit, EffectTarget::targetAllyUnit,
                EffectTarget::anyNonChampionUnit, EffectTarget::equippedUnit});
}

// The word for any visible tile is left out here and has its own question below.
bool CardModel::requiresTilePlacement() const {
  return playTargetsOneOf(effects, {EffectTarget::emptyTileDeployOrBuilder, EffectTarget::riverTileUnitAdjacent,
                                    EffectTarget::grassTileAdjacent, EffectTarget::emptyTileInVision});
}

bool CardModel::requiresVisibleTileTarget() const {
  return playTargetsOneOf(effects, {EffectTarget::targetVisibleTile});
}

// Matches its one word only: a card aimed at a face-up socket or at two sockets answers false here
// and true in the matching method below.
bool CardModel::requiresZephynSocketTarget() const {
  return playTargetsOneOf(effects, {EffectTarget::targetZephynSocket});
}

bool CardModel::requiresFaceUpZephynSocketTarget() const {
  return playTargetsOneOf(effects, {EffectTarget::targetFaceUpZephynSocket});
}

bool CardModel::requiresDualZephynSocketTarget() const {
  return playTargetsOneOf(effects, {EffectTarget::targetTwoZephynSockets});
}

bool CardModel::requiresSwapTarget() const {
  return playTargetsOneOf(effects, {EffectTarget::targetTwoNonChampionUnits});
}

// A cost record that is present but free counts as no cost, so this can be false while `castCost`
// is set.
bool CardModel::hasCastCost() const { return castCost && !castCost->isFreeCost(); }

// Tests for the record first because most of the work is done by CastCost, which cannot be asked
// when it is unset.
bool CardModel::requiresTribute() const { return castCost && castCost->requiresUnitSacrifice(); }

bool CardModel::requiresDiscard() const { return castCost && castCost->requiresDiscard(); }

}  // namespace zv
