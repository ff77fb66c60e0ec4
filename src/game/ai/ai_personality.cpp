/*
 * Reads the computer opponent's personality from JSON, writes it back, and answers the questions
 * derived from it, such as the phase of a turn or the controller's settings.
 * AIPersonality::fromJson picks a reader by file version; both readers share one path for the
 * tuning groups and differ in how they fill identity, character and catalogue data. Nested records
 * parse and write themselves, filling gaps from defaults. Writing uses the second version's
 * layout, so an older record that is read and saved comes back with its inferred values spelled
 * out.
 */
#include "game/ai/ai_personality.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/text/text_utils.h"
#include "core/time/local_time.h"

namespace zv {
namespace {

constexpr const char* kAiPersonalityRecord = "AIPersonality";

// The first file version names no archetype, difficulty or tags; the five personalities that
// shipped with it get theirs from this table, every other id the middle of the road.
struct LegacyPersonality {
  // Views of string literals, which live as long as the program, so the table owns no copies of
  // the ids.
  std::string_view id;
  CharacterArchetype archetype;
  std::int64_t difficulty;
  std::vector<std::string> tags;
};

// Built on the first call and constant from then on, so the pointers that findLegacy hands out
// stay valid.
const std::vector<LegacyPersonality>& legacyPersonalities() {
  static const std::vector<LegacyPersonality> table = {
      {"aggressive_rush", CharacterArchetype::hotBloodedAttacker, 2, {"rush", "early_game", "high_risk"}},
      {"balanced_standard", CharacterArchetype::coolStrategist, 3, {"balanced", "adaptive", "beginner_friendly"}},
      {"castle_siege", CharacterArchetype::patientSiegeMaster, 4, {"siege", "late_game", "patient"}},
      {"defensive_turtle", CharacterArchetype::stoicGuardian, 3, {"defensive", "safe", "counter"}},
      {"king_hunter", CharacterArchetype::coldAssassin, 4, {"assassin", "focused", "finisher"}},
  };
  return table;
}

// Exact, case-sensitive match on the id; null for an id outside the table, which the three infer
// functions turn into their own fallback.
const LegacyPersonality* findLegacy(std::string_view id) {
  const auto& table = legacyPersonalities();
  const auto it = std::find_if(table.begin(), table.end(), [id](const auto& entry) { return entry.id == id; });
  return it == table.end() ? nullptr : &*it;
}

CharacterArchetype inferArchetype(std::string_view id) {
  const auto* legacy = findLegacy(id);
  return legacy ? legacy->archetype : CharacterArchetype::coolStrategist;
}

// "castle_siege" gives 4, an id outside the table 3.
std::int64_t inferDifficulty(std::string_view id) {
  const auto* legacy = findLegacy(id);
  return legacy ? legacy->difficulty : 3;
}

// Returns a copy, so the personality can own and change its tags without touching the shared
// table.
std::vector<std::string> inferTags(std::string_view id) {
  const auto* legacy = findLegacy(id);
  return legacy ? legacy->tags : std::vector<std::string>{};
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Reals are written as reals, so 1 is written 1.0 and reads back as the same kind.
Json real(double value) { return Json(value); }

// The tuning groups, read the same way by both file versions.
struct TuningGroups {
  StrategyConfig strategy;
  TargetingConfig targeting;
  PositioningConfig positioning;
  EconomyConfig economy;
  CardPreferencesConfig cardPreferences;
  RiskToleranceConfig riskTolerance;
  TimingConfig timing;
  TerritoryConfig territory;
};

// Seven groups are required; territory alone may be absent and then takes its defaults. The
// members of a braced list are evaluated in the order written, so the groups are read from
// strategy down to territory. A new group has to be added to TuningGroups, here and in
// applyTuningGroups.
TuningGroups readTuningGroups(const JsonReader& r) {
  TuningGroups groups{
      .strategy = r.requiredRecord<StrategyConfig>("strategy"),
      .targeting = r.requiredRecord<TargetingConfig>("targeting"),
      .positioning = r.requiredRecord<PositioningConfig>("positioning"),
      .economy = r.requiredRecord<EconomyConfig>("economy"),
      .cardPreferences = r.requiredRecord<CardPreferencesConfig>("cardPreferences"),
      .riskTolerance = r.requiredRecord<RiskToleranceConfig>("riskTolerance"),
      .timing = r.requiredRecord<TimingConfig>("timing"),
      .territory = r.record<TerritoryConfig>("territory", TerritoryConfig{}),
  };
  return groups;
}

// Takes the groups by value so that callers can move them in. Touches nothing but the eight tuning
// members; the id, character and catalogue data set by the version readers stay as they are.
void applyTuningGroups(AIPersonality& personality, TuningGroups groups) {
  personality.strategy = std::move(groups.strategy);
  personality.targeting = std::move(groups.targeting);
  personality.positioning = std::move(groups.positioning);
  personality.economy = std::move(groups.economy);
  personality.cardPreferences = std::move(groups.cardPreferences);
  personality.riskTolerance = std::move(groups.riskTolerance);
  personality.timing = std::move(groups.timing);
  personality.territory = std::move(groups.territory);
}

// The first file version: a flat record with a name and a description beside the tuning groups.
// Character and catalogue keys of the later version are ignored here even when present.
AIPersonality readVersion1(const JsonReader& r) {
  AIPersonality personality;
  personality.id = r.requiredText("id");
  // A record without a name shows its id instead, unlike the later version, where AICharacter
  // falls back to "Unknown".
  const std::string name = r.text("name", personality.id);
  const std::string description = r.text("description", "");
  personality.author = r.text("author", "system");
  personality.enabled = r.flag("enabled", true);
  TuningGroups groups = readTuningGroups(r);

  personality.character.name = name;
  // From here on the later version's fields are filled from the id alone. "king_hunter" becomes a
  // coldAssassin of difficulty 4 with three tags, while an id outside the table becomes a
  // coolStrategist of difficulty 3 without tags.
  personality.character.archetype = inferArchetype(personality.id);
  // The old flat description has its place in the later layout as the short biography.
  personality.character.lore.shortBio = description;
  personality.meta.difficulty = inferDifficulty(personality.id);
  personality.meta.tags = inferTags(personality.id);
  // Older files predate stat accuracy: their opponents keep the middle setting whatever the
  // inferred difficulty.
  personality.meta.statAccuracy = 0.6;
  applyTuningGroups(personality, std::move(groups));
  return personality;
}

// Unlike the first version, nothing is inferred from the id here: a record without a character or
// catalogue part gets default-constructed ones, even when its id is in the legacy table.
AIPersonality readVersion2(const JsonReader& r) {
  AIPersonality personality;
  personality.id = r.requiredText("id");
  personality.author = r.text("author", "system");
  personality.enabled = r.flag("enabled", true);
  // Stays unset when the record has none; toJson then fills in the time of writing.
  personality.createdAt = r.optionalText("createdAt");
  // Checked for its kind only: the writer stamps a fresh one every time.
  (void)r.optionalText("updatedAt");
  personality.character = r.record<AICharacter>("character", AICharacter{});
  personality.meta = r.record<AIPersonalityMeta>("meta", AIPersonalityMeta{});
  applyTuningGroups(personality, readTuningGroups(r));
  return personality;
}

}  // namespace

// A missing text and an unknown word end in the same archetype, the one inferArchetype also falls
// back to, so a misspelt archetype does not stop the personality from loading.
CharacterArchetype CharacterArchetypeJson::fromJson(const std::optional<std::string>& text) {
  if (!text) return CharacterArchetype::coolStrategist;
  return kCharacterArchetypeTable.parseOr(*text, CharacterArchetype::coolStrategist);
}

CharacterAppearance CharacterAppearance::fromJson(const Json& json) {
  const JsonReader r(json, "CharacterAppearance");
  // A default object supplies the fallbacks, so they are stated once, in the member initialisers
  // of the type. The other readers below that declare a d work the same way.
  const CharacterAppearance d;
  return CharacterAppearance{
      .avatarPath = r.text("avatarPath", d.avatarPath),
      .portraitPath = r.text("portraitPath", d.portraitPath),
      .primaryColor = r.text("primaryColor", d.primaryColor),
      .secondaryColor = r.text("secondaryColor", d.secondaryColor),
      .accentColor = r.text("accentColor", d.accentColor),
      .isTemp = r.flag("isTemp", d.isTemp),
  };
}

// The keys must match those in fromJson letter for letter. Defaults are written out too, so a
// saved record no longer follows a later change of the defaults.
Json CharacterAppearance::toJson() const {
  return Json{{"avatarPath", avatarPath},         {"portraitPath", portraitPath}, {"primaryColor", primaryColor},
              {"secondaryColor", secondaryColor}, {"accentColor", accentColor},   {"isTemp", isTemp}};
}

// The fallback for speechStyle is written here and not taken from a default object. A missing
// "personality" record uses the type's own initialisers instead, so a changed default has to be
// changed in both places.
CharacterPersonalityTraits CharacterPersonalityTraits::fromJson(const Json& json) {
  const JsonReader r(json, "CharacterPersonalityTraits");
  return CharacterPersonalityTraits{
      .traits = r.textList("traits"),
      .likes = r.textList("likes"),
      .dislikes = r.textList("dislikes"),
      .speechStyle = r.text("speechStyle", "neutral"),
  };
}

Json CharacterPersonalityTraits::toJson() const {
  return Json{{"traits", traits}, {"likes", likes}, {"dislikes", dislikes}, {"speechStyle", speechStyle}};
}

// As with the traits, these fallbacks stand apart from the type's initialisers, which apply when
// the whole "lore" record is missing.
CharacterLore CharacterLore::fromJson(const Json& json) {
  const JsonReader r(json, "CharacterLore");
  return CharacterLore{
      .shortBio = r.text("shortBio", ""),
      .backstory = r.text("backstory", ""),
      .motivation = r.text("motivation", ""),
      .faction = r.text("faction", "neutral"),
  };
}

Json CharacterLore::toJson() const {
  return Json{{"shortBio", shortBio}, {"backstory", backstory}, {"motivation", motivation}, {"faction", faction}};
}

// A new occasion for speech needs its member, a line here and one in toJson; a key left out of
// toJson would lose its lines when the personality is saved.
CharacterVoiceLines CharacterVoiceLines::fromJson(const Json& json) {
  const JsonReader r(json, "CharacterVoiceLines");
  return CharacterVoiceLines{
      .greeting = r.textList("greeting"),
      .turnStart = r.textList("turnStart"),
      .attacking = r.textList("attacking"),
      .takingDamage = r.textList("takingDamage"),
      .winning = r.textList("winning"),
      .losing = r.textList("losing"),
      .thinking = r.textList("thinking"),
      .taunt = r.textList("taunt"),
      .lowHealth = r.textList("lowHealth"),
      .killConfirm = r.textList("killConfirm"),
  };
}

Json CharacterVoiceLines::toJson() const {
  return Json{{"greeting", greeting},         {"turnStart", turnStart}, {"attacking", attacking},
              {"takingDamage", takingDamage}, {"winning", winning},     {"losing", losing},
              {"thinking", thinking},         {"taunt", taunt},         {"lowHealth", lowHealth},
              {"killConfirm", killConfirm}};
}

// "Default" with the title "The Balanced" gives "Default, The Balanced"; without a title there is
// no trailing comma.
std::string AICharacter::fullName() const { return title.empty() ? name : name + ", " + title; }

AICharacter AICharacter::fromJson(const Json& json) {
  const JsonReader r(json, "AICharacter");
  return AICharacter{
      .name = r.text("name", "Unknown"),
      .title = r.text("title", ""),
      .archetype = CharacterArchetypeJson::fromJson(r.optionalText("archetype")),
      .gender = r.text("gender", "neutral"),
      .age = r.text("age", "adult"),
      .appearance = r.record<CharacterAppearance>("appearance", CharacterAppearance{}),
      .personality = r.record<CharacterPersonalityTraits>("personality", CharacterPersonalityTraits{}),
      .lore = r.record<CharacterLore>("lore", CharacterLore{}),
      .voiceLines = r.record<CharacterVoiceLines>("voiceLines", CharacterVoiceLines{}),
  };
}

// The archetype goes out through the counterpart of the converter that fromJson uses, and the
// nested parts through their own toJson, so a change to one part's layout stays within that part.
Json AICharacter::toJson() const {
  return Json{{"name", name},
              {"title", title},
              {"archetype", CharacterArchetypeJson::toJson(archetype)},
              {"gender", gender},
              {"age", age},
              {"appearance", appearance.toJson()},
              {"personality", personality.toJson()},
              {"lore", lore.toJson()},
              {"voiceLines", voiceLines.toJson()}};
}

AIPersonalityMeta AIPersonalityMeta::fromJson(const Json& json) {
  const JsonReader r(json, "AIPersonalityMeta");
  // Filled member by member and not in one braced list, because the fallback for statAccuracy
  // needs the difficulty already read.
  AIPersonalityMeta meta;
  meta.difficulty = r.wholeInt("difficulty", 3);
  meta.recommendedFor = r.textList("recommendedFor");
  meta.counters = r.textList("counters");
  meta.counteredBy = r.textList("counteredBy");
  meta.tags = r.textList("tags");
  meta.unlockCondition = r.optionalText("unlockCondition");
  meta.isUnlocked = r.flag("isUnlocked", true);
  meta.storyChapter = r.optionalWholeInt("storyChapter");
  // Without a value of its own the accuracy follows the difficulty: 3 gives 0.6, 4 gives 0.8.
  // toJson writes the result, so once saved it no longer moves when the difficulty is edited.
  meta.statAccuracy = r.real("statAccuracy", static_cast<double>(meta.difficulty) / 5.0);
  return meta;
}

// The two optional fields keep their keys when unset, with null as the value, so the set of keys
// is the same for all personalities.
Json AIPersonalityMeta::toJson() const {
  return Json{{"difficulty", difficulty},
              {"recommendedFor", recommendedFor},
              {"counters", counters},
              {"counteredBy", counteredBy},
              {"tags", tags},
              {"unlockCondition", jsonOrNull(unlockCondition)},
              {"isUnlocked", isUnlocked},
              {"storyChapter", jsonOrNull(storyChapter)},
              {"statAccuracy", real(statAccuracy)}};
}

// Case does not matter: "Aggressive" reads as aggressive. "advancing" has no test of its own and
// shares the last line with unknown words and an empty text. The member itself keeps the text as
// read, and toJson writes that text back unchanged.
StrategicStance StrategyConfig::preferredStanceEnum() const {
  const std::string stance = toLowerAscii(preferredStance);
  if (stance == "aggressive") return StrategicStance::aggressive;
  if (stance == "defensive") return StrategicStance::defensive;
  return StrategicStance::advancing;
}

StrategyConfig StrategyConfig::fromJson(const Json& json) {
  const JsonReader r(json, "StrategyConfig");
  const StrategyConfig d;
  return StrategyConfig{
      .aggressionLevel = r.real("aggressionLevel", d.aggressionLevel),
      .retreatHealthThreshold = r.real("retreatHealthThreshold", d.retreatHealthThreshold),
      .structureHealthThreshold = r.real("structureHealthThreshold", d.structureHealthThreshold),
      .preferredStance = r.text("preferredStance", d.preferredStance),
      .adaptiveStance = r.flag("adaptiveStance", d.adaptiveStance),
      .championProtection = r.real("championProtection", d.championProtection),
      .threatMapAwareness = r.real("threatMapAwareness", d.threatMapAwareness),
      .stealthPlanningWeight = r.real("stealthPlanningWeight", d.stealthPlanningWeight),
      .goalPersistence = r.real("goalPersistence", d.goalPersistence),
      // Any number, truncated toward zero; one beyond the integer range is a type error.
      .goalMaxTurns = r.integer("goalMaxTurns", d.goalMaxTurns),
  };
}

// Numbers with a fraction go through real, while goalMaxTurns is written as an integer, matching
// the way fromJson reads them.
Json StrategyConfig::toJson() const {
  return Json{{"aggressionLevel", real(aggressionLevel)},
              {"retreatHealthThreshold", real(retreatHealthThreshold)},
              {"structureHealthThreshold", real(structureHealthThreshold)},
              {"preferredStance", preferredStance},
              {"adaptiveStance", adaptiveStance},
              {"championProtection", real(championProtection)},
              {"threatMapAwareness", real(threatMapAwareness)},
              {"stealthPlanningWeight", real(stealthPlanningWeight)},
              {"goalPersistence", real(goalPersistence)},
              {"goalMaxTurns", goalMaxTurns}};
}

TargetingConfig TargetingConfig::fromJson(const Json& json) {
  const JsonReader r(json, "TargetingConfig");
  const TargetingConfig d;
  // The value also goes by the key "kingPriority", which is consulted when "championPriority" is
  // absent. With 2.0 under the champion key and 1.5 under the king key the result is 2.0; with
  // neither, the second read yields the default.
  return TargetingConfig{
      .championPriority = r.has("championPriority") ? r.real("championPriority", d.championPriority)
                                                    : r.real("kingPriority", d.championPriority),
      .castlePriority = r.real("castlePriority", d.castlePriority),
      .unitPriority = r.real("unitPriority", d.unitPriority),
      .lowHpBonus = r.real("lowHpBonus", d.lowHpBonus),
      .highThreatBonus = r.real("highThreatBonus", d.highThreatBonus),
      .killSecureBonus = r.real("killSecureBonus", d.killSecureBonus),
  };
}

// The champion's priority is written under both keys so that a reader knowing just the king key
// still finds it. Reading back prefers the champion key, so editing the king key alone in a saved
// record changes nothing.
Json TargetingConfig::toJson() const {
  return Json{{"championPriority", real(championPriority)},
              {"kingPriority", real(championPriority)},
              {"castlePriority", real(castlePriority)},
              {"unitPriority", real(unitPriority)},
              {"lowHpBonus", real(lowHpBonus)},
              {"highThreatBonus", real(highThreatBonus)},
              {"killSecureBonus", real(killSecureBonus)}};
}

PositioningConfig PositioningConfig::fromJson(const Json& json) {
  const JsonReader r(json, "PositioningConfig");
  const PositioningConfig d;
  return PositioningConfig{
      .forwardBias = r.real("forwardBias", d.forwardBias),
      .flankingBonus = r.real("flankingBonus", d.flankingBonus),
      .clusterPenalty = r.real("clusterPenalty", d.clusterPenalty),
      .championProximityWeight = r.has("championProximityWeight")
                                     ? r.real("championProximityWeight", d.championProximityWeight)
                                     : r.real("kingProximityWeight", d.championProximityWeight),
      .safetyWeight = r.real("safetyWeight", d.safetyWeight),
      .stealthPositionBonus = r.real("stealthPositionBonus", d.stealthPositionBonus),
  };
}

// Writes the proximity weight under both keys, from one member, so the two cannot disagree in a
// record written here.
Json PositioningConfig::toJson() const {
  return Json{{"forwardBias", real(forwardBias)},
              {"flankingBonus", real(flankingBonus)},
              {"clusterPenalty", real(clusterPenalty)},
              {"championProximityWeight", real(championProximityWeight)},
              {"kingProximityWeight", real(championProximityWeight)},
              {"safetyWeight", real(safetyWeight)},
              {"stealthPositionBonus", real(stealthPositionBonus)}};
}

// preferCheapUnits reaches further than the economy: AIPersonality::toAIConfig also takes the
// number of units per turn from it.
EconomyConfig EconomyConfig::fromJson(const Json& json) {
  const JsonReader r(json, "EconomyConfig");
  const EconomyConfig d;
  return EconomyConfig{
      .flowEfficiencyTarget = r.real("flowEfficiencyTarget", d.flowEfficiencyTarget),
      .saveForBigUnits = r.flag("saveForBigUnits", d.saveForBigUnits),
      .maxFlowToHold = r.wholeInt("maxFlowToHold", d.maxFlowToHold),
      .preferCheapUnits = r.flag("preferCheapUnits", d.preferCheapUnits),
  };
}

Json EconomyConfig::toJson() const {
  return Json{{"flowEfficiencyTarget", real(flowEfficiencyTarget)},
              {"saveForBigUnits", saveForBigUnits},
              {"maxFlowToHold", maxFlowToHold},
              {"preferCheapUnits", preferCheapUnits}};
}

// Roles are kept as the words read from the record and compared by the role's table name, exactly.
// A word that names no role is kept and written back but matches nothing. The preferred and
// avoided lists are tested apart, so a role listed in both answers yes to both questions.
bool CardPreferencesConfig::isPreferredRole(AIRole role) const {
  return contains(preferredRoles, kAIRoleTable.name(role));
}

bool CardPreferencesConfig::isAvoidedRole(AIRole role) const { return contains(avoidedRoles, kAIRoleTable.name(role)); }

// The role words are taken as they stand, without a check against the role table; an unknown one
// shows itself just by never matching.
CardPreferencesConfig CardPreferencesConfig::fromJson(const Json& json) {
  const JsonReader r(json, "CardPreferencesConfig");
  const CardPreferencesConfig d;
  return CardPreferencesConfig{
      .unitPriority = r.real("unitPriority", d.unitPriority),
      .spellPriority = r.real("spellPriority", d.spellPriority),
      .trapPriority = r.real("trapPriority", d.trapPriority),
      .preferredRoles = r.textList("preferredRoles"),
      .avoidedRoles = r.textList("avoidedRoles"),
  };
}

Json CardPreferencesConfig::toJson() const {
  return Json{{"unitPriority", real(unitPriority)},
              {"spellPriority", real(spellPriority)},
              {"trapPriority", real(trapPriority)},
              {"preferredRoles", preferredRoles},
              {"avoidedRoles", avoidedRoles}};
}

// A missing number falls back on its own, so a record may set one tolerance and leave the other
// two at their defaults.
RiskToleranceConfig RiskToleranceConfig::fromJson(const Json& json) {
  const JsonReader r(json, "RiskToleranceConfig");
  const RiskToleranceConfig d;
  return RiskToleranceConfig{
      .suicideAttackThreshold = r.real("suicideAttackThreshold", d.suicideAttackThreshold),
      .tradeWillingness = r.real("tradeWillingness", d.tradeWillingness),
      .counterAttackTolerance = r.real("counterAttackTolerance", d.counterAttackTolerance),
  };
}

Json RiskToleranceConfig::toJson() const {
  return Json{{"suicideAttackThreshold", real(suicideAttackThreshold)},
              {"tradeWillingness", real(tradeWillingness)},
              {"counterAttackTolerance", real(counterAttackTolerance)}};
}

// Both thresholds belong to the phase they close: with 3 and 8, turns up to 3 are early, 4 to 8
// mid, and 9 onwards late. With fewer than two entries the whole match counts as mid, and entries
// past the second are ignored. The early test comes first, so it wins if the thresholds are out of
// order.
AITimingPhase TimingConfig::getPhaseForTurn(std::int64_t turn) const {
  if (turnThresholds.size() < 2) return AITimingPhase::mid;
  if (turn <= turnThresholds[0]) return AITimingPhase::early;
  if (turn > turnThresholds[1]) return AITimingPhase::late;
  return AITimingPhase::mid;
}

double TimingConfig::getAggressionForTurn(std::int64_t turn) const {
  switch (getPhaseForTurn(turn)) {
    case AITimingPhase::early:
      return earlyGameAggression;
    case AITimingPhase::late:
      return lateGameAggression;
    // Leaves the switch so that the mid value is the return at the end, which gives the function a
    // result on all paths while the switch still names each phase.
    case AITimingPhase::mid:
      break;
  }
  return midGameAggression;
}

// The number and order of the thresholds are not checked here; getPhaseForTurn deals with a short
// list when it is asked.
TimingConfig TimingConfig::fromJson(const Json& json) {
  const JsonReader r(json, "TimingConfig");
  const TimingConfig d;
  return TimingConfig{
      .earlyGameAggression = r.real("earlyGameAggression", d.earlyGameAggression),
      .midGameAggression = r.real("midGameAggression", d.midGameAggression),
      .lateGameAggression = r.real("lateGameAggression", d.lateGameAggression),
      .turnThresholds = r.wholeIntList("turnThresholds", d.turnThresholds),
  };
}

Json TimingConfig::toJson() const {
  return Json{{"earlyGameAggression", real(earlyGameAggression)},
              {"midGameAggression", real(midGameAggression)},
              {"lateGameAggression", real(lateGameAggression)},
              {"turnThresholds", turnThresholds}};
}

// An empty "territory" record and a missing one come to the same result, since both end in a
// default-constructed TerritoryConfig.
TerritoryConfig TerritoryConfig::fromJson(const Json& json) {
  const JsonReader r(json, "TerritoryConfig");
  const TerritoryConfig d;
  return TerritoryConfig{
      .territoryWeight = r.real("territoryWeight", d.territoryWeight),
      .visionWeight = r.real("visionWeight", d.visionWeight),
      .antiTurtleWeight = r.real("antiTurtleWeight", d.antiTurtleWeight),
      .centerControlWeight = r.real("centerControlWeight", d.centerControlWeight),
      .earlyDeploymentUrgency = r.real("earlyDeploymentUrgency", d.earlyDeploymentUrgency),
      .minDeploymentRatio = r.real("minDeploymentRatio", d.minDeploymentRatio),
      .stealthAwareness = r.real("stealthAwareness", d.stealthAwareness),
      .invisibilityAwareness = r.real("invisibilityAwareness", d.invisibilityAwareness),
  };
}

// Written in full even when the record read had no territory part, so a saved personality carries
// all eight groups.
Json TerritoryConfig::toJson() const {
  return Json{{"territoryWeight", real(territoryWeight)},
              {"visionWeight", real(visionWeight)},
              {"antiTurtleWeight", real(antiTurtleWeight)},
              {"centerControlWeight", real(centerControlWeight)},
              {"earlyDeploymentUrgency", real(earlyDeploymentUrgency)},
              {"minDeploymentRatio", real(minDeploymentRatio)},
              {"stealthAwareness", real(stealthAwareness)},
              {"invisibilityAwareness", real(invisibilityAwareness)}};
}

AIPersonality AIPersonality::fromJson(const Json& json) {
  const JsonReader r(json, kAiPersonalityRecord);
  // A record without a version counts as the first. Anything below 2 goes to the older reader and
  // anything from 2 up to the newer, so a record marked 3 is read as if it were version 2.
  const std::int64_t version = r.wholeInt("version", 1);
  return version < 2 ? readVersion1(r) : readVersion2(r);
}

Json AIPersonality::toJson() const {
  // Taken once, so that a personality without a creation time gets the same stamp for both dates.
  // The stamp is not stored in the object: as long as createdAt is unset, a later call writes a
  // later creation time.
  const std::string now = nowLocalIsoTimestamp();
  return Json{{"id", id},
              {"version", 2},
              {"author", author},
              {"enabled", enabled},
              {"createdAt", createdAt.value_or(now)},
              {"updatedAt", now},
              {"character", character.toJson()},
              {"meta", meta.toJson()},
              {"strategy", strategy.toJson()},
              {"targeting", targeting.toJson()},
              {"positioning", positioning.toJson()},
              {"economy", economy.toJson()},
              {"cardPreferences", cardPreferences.toJson()},
              {"riskTolerance", riskTolerance.toJson()},
              {"timing", timing.toJson()},
              {"territory", territory.toJson()}};
}

// Needs no file, so it can serve when no record is at hand. Just the id and the character's texts
// are set; the tuning values are the member initialisers, the same ones that fill gaps in a record
// that is read.
AIPersonality AIPersonality::defaultPersonality() {
  AIPersonality personality;
  personality.id = "default";
  personality.character.name = "Default";
  personality.character.title = "The Balanced";
  personality.character.lore.shortBio = "Fallback balanced personality";
  return personality;
}

AIConfig AIPersonality::toAIConfig() const {
  // Starts from the controller's defaults, so settings not assigned below keep those values
  // whatever the personality says.
  AIConfig config = AIConfig::controllerDefaults();
  // Derived from the delay already in the defaults, not from the personality: a delay of 1000
  // gives 500 for thinking.
  config.thinkDelayMs = config.delayMs / 2;
  // The strategy's overall level; the aggression by phase of the match is not part of this config
  // and comes from TimingConfig::getAggressionForTurn.
  config.aggression = strategy.aggressionLevel;
  // Cheap units leave Flow for one more in a turn, hence 3 instead of 2.
  config.maxUnitsPerTurn = economy.preferCheapUnits ? 3 : 2;
  config.retreatThreshold = strategy.retreatHealthThreshold;
  config.structureThreshold = strategy.structureHealthThreshold;
  return config;
}

// The default personality prints as "AIPersonality(default: Default, The Balanced)".
std::string AIPersonality::toString() const { return fmt::format("AIPersonality({}: {})", id, character.fullName()); }

}  // namespace zv
